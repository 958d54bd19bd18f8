// The object clipboard between two editors on one X server: Command+C in the editor under test
// puts its textured cube on the X clipboard (xclip reads the line), Command+V in a second
// `kestomar edit` pastes it there, and that editor's Command+C gives the cube back.
#include "platform/xtests/harness.h"

#include "editor/clipboard.h"
#include "editor/globals.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "platform/shell/clipboard.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The payload of a clipboard text, or nothing when it is not one.
std::vector<char> payloadOf(const std::string& text)
{
    if (text.size() < 31 || text.compare(0, 12, "VAZUVIRADOVE") != 0 || text.compare(text.size() - 3, 3, "END") != 0)
        return {};
    std::vector<unsigned char> block((text.size() - 15) / 2);
    for (size_t i = 0; i < block.size(); i++) block[i] = (unsigned char)std::stoi(text.substr(12 + 2 * i, 2), nullptr, 16);
    int32_t P, L;
    std::memcpy(&P, block.data(), 4);
    std::memcpy(&L, block.data() + 4, 4);
    std::vector<char> raw((size_t)L);
    uLongf got = (uLongf)L;
    if (uncompress((Bytef*)raw.data(), &got, block.data() + 8, (uLong)P) != Z_OK) return {};
    return raw;
}

int32_t intAt(const std::vector<char>& raw, size_t at)
{
    int32_t v = 0;
    if (at + 4 <= raw.size()) std::memcpy(&v, raw.data() + at, 4);
    return v;
}

// The X clipboard's text as xclip reads it, while the editor under test keeps answering.
std::string xclipText(EditorHarness& h)
{
    std::remove("clip.txt");
    if (std::system("(xclip -o -selection clipboard > clip.txt.part 2>/dev/null; mv clip.txt.part clip.txt) &") != 0)
        return "";
    h.TurnUntil([] { return exists("clip.txt"); }, 3000);
    return ShellOutput("cat clip.txt");
}

// The Command key's chord (Ctrl on Linux) held over turns of the editor under test until done,
// then released.
bool chord(EditorHarness& h, const std::string& window, const char* key, const std::function<bool()>& done)
{
    // No window manager: the window is raised and given the keyboard (the two overlap).
    if (!Xdotool("windowraise " + window + " windowfocus " + window)) return false;
    h.Turn(5);
    if (!Xdotool(std::string("keydown ctrl keydown ") + key)) return false;
    const bool ok = h.TurnUntil(done, 3000);
    Xdotool(std::string("keyup ") + key + " keyup ctrl");
    h.Turn(2);
    return ok;
}

TEST(ObjectClipboard, ATexturedCubeGoesFromOneEditorToAnother)
{
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    CObject3D* cube = AddCurrentCube();
    ASSERT_TRUE(cube);
    std::snprintf(cube->Name, sizeof cube->Name, "textured cube");
    std::vector<unsigned char> pixels(16 * 16 * 4);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (unsigned char)(i * 37);
    IMAGE_DATAS image = {pixels.data(), 16, 16, 1, 0};
    ASSERT_EQ(LoadTextureIM(1, &image, 100, 0, 0, 0, 0), 0);
    for (int f = 0; f < cube->nFaces; f++) cube->Faces[f].nT = 1;
    h.Turn(3);
    const std::string self = ShellOutput("xdotool search --pid " + std::to_string(getpid()) + " | head -1");
    ASSERT_FALSE(self.empty());
    const std::string mine = self.substr(0, self.find('\n'));

    // Command+C in this editor: the line on the X clipboard.
    std::string copied;
    ASSERT_TRUE(chord(h, mine, "c", [&] {
        copied = xclipText(h);
        return copied.rfind("VAZUVIRADOVE", 0) == 0;
    }));
    const std::vector<char> sent = payloadOf(copied);
    ASSERT_FALSE(sent.empty()) << copied.substr(0, 80);
    EXPECT_EQ(intAt(sent, 4), 1);   // one object
    EXPECT_EQ(intAt(sent, 76), 8);  // a cube's vertices

    // A second editor: Command+V, then its own Command+C hands the pasted cube back.
    char self_path[1024];
    const ssize_t n = readlink("/proc/self/exe", self_path, sizeof self_path - 1);
    ASSERT_GT(n, 0);
    self_path[n] = 0;
    std::string kestomar = self_path;
    kestomar = kestomar.substr(0, kestomar.rfind('/')) + "/kestomar";
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        setenv("XDG_DATA_HOME", (h.scratch + "/xdg-second").c_str(), 1);
        execl(kestomar.c_str(), kestomar.c_str(), "edit", (char*)nullptr);
        _exit(127);
    }
    std::string second;
    h.TurnUntil([&] {
        second = ShellOutput("xdotool search --pid " + std::to_string(other) + " 2>/dev/null | head -1");
        return !second.empty();
    }, 100000);
    ASSERT_FALSE(second.empty()) << "the second editor opened no window";
    second = second.substr(0, second.find('\n'));
    // Its window comes before its frames: F12 until its first screenshot says it takes keys.
    const std::string shot = h.scratch + "/xdg-second/QVX/Kestomar/captures/screenshot0000.tga";
    ASSERT_TRUE(h.TurnUntil([&] {
        Xdotool("windowraise " + second + " windowfocus " + second + " key F12");
        return exists(shot);
    }, 100000)) << "the second editor took no key";
    // Its frames may lag this one's: a paste that came too late gives a copy without the cube,
    // and the round is tried again from this editor's copy (three times at most).
    std::string returned;
    for (int round = 0; round < 3 && intAt(payloadOf(returned), 4) != 1; round++) {
        if (round > 0) {
            ASSERT_TRUE(chord(h, mine, "c", [&] { return xclipText(h) == copied; }));
        }
        int turns = 0;
        // The paste asks this editor for the text: these turns answer while the keys are down.
        chord(h, second, "v", [&turns] { return ++turns > 200; });
        // This editor's clipboard holds another text, so that the second's copy shows.
        SetClipBoard("placeholder");
        h.Turn(2);
        EXPECT_TRUE(chord(h, second, "c", [&] {
            char* text = GetClipBoard();
            returned = text ? text : "";
            std::free(text);
            return returned != "placeholder" && !payloadOf(returned).empty();
        }));
    }
    kill(other, SIGTERM);
    waitpid(other, nullptr, 0);
    // The same cube with the same texture, byte for byte.
    EXPECT_EQ(returned, copied);
}

}  // namespace
