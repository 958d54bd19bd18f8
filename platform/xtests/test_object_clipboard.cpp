// The object clipboard through the X clipboard: Command+C in the editor under test puts its
// textured cube there (xclip reads the line); Command+V in another pastes such a line (a textured
// cube's line as the editor wrote it) that xclip holds, and its Command+C gives the same line
// back. Two tests, one editor start each (a start is each test's main cost).
#include "platform/xtests/harness.h"

#include "editor/clipboard.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "image/image.h"
#include "mesh/object3d.h"
#include "platform/shell/clipboard.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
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
    h.TurnUntil([] { return exists("clip.txt"); });
    return ShellOutput("cat clip.txt");
}

// The Command key's chord (Ctrl on Linux) held over turns of the editor under test until done,
// then released.
bool chord(EditorHarness& h, const std::string& window, const char* key, const std::function<bool()>& done)
{
    // No window manager: the window is raised and given the keyboard.
    if (!Xdotool("windowraise " + window + " windowfocus " + window)) return false;
    h.Turn(5);
    if (!Xdotool(std::string("keydown ctrl keydown ") + key)) return false;
    const bool ok = h.TurnUntil(done);
    Xdotool(std::string("keyup ") + key + " keyup ctrl");
    h.Turn(2);
    return ok;
}

TEST(ObjectClipboard, CommandCPutsATexturedCubeOnTheXClipboard)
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

    std::string copied;
    ASSERT_TRUE(chord(h, mine, "c", [&] {
        copied = xclipText(h);
        return copied.rfind("VAZUVIRADOVE", 0) == 0;
    }));
    const std::vector<char> sent = payloadOf(copied);
    ASSERT_FALSE(sent.empty()) << copied.substr(0, 80);
    EXPECT_EQ(intAt(sent, 4), 1);   // one object
    EXPECT_EQ(intAt(sent, 76), 8);  // a cube's vertices
    // The line the next test pastes is this one, as a file of its own.
    std::ifstream in(std::string(KESTOMAR_TEST_DATA) + "/textured_cube.clip", std::ios::binary);
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ(copied, stored.str()) << "the editor's line for this cube changed: the pasting test's file is out of date";
}

// The editor under test pastes the line another program (xclip) holds, and its own copy of the
// pasted cube gives the same line back.
TEST(ObjectClipboard, ALineFromAnotherProgramIsPastedAndCopiedBack)
{
    std::ifstream in(std::string(KESTOMAR_TEST_DATA) + "/textured_cube.clip", std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string line = read.str();
    ASSERT_EQ(intAt(payloadOf(line), 4), 1) << "not a one-object line";
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    const std::string lineFile = h.scratch + "/line.txt";
    {
        std::ofstream out(lineFile, std::ios::binary);
        out << line;
    }
    h.Turn(3);
    const std::string self = ShellOutput("xdotool search --pid " + std::to_string(getpid()) + " | head -1");
    ASSERT_FALSE(self.empty());
    const std::string mine = self.substr(0, self.find('\n'));
    const int before = Scene.NbWorldObjects;
    // A paste waits for the owner's answer only so long (the window library's own limit), and one
    // that comes later pastes nothing (the editor then holds an empty clipboard): xclip offers the
    // line again and the paste is tried again.
    for (int round = 0; round < 20 && Scene.NbWorldObjects == before; round++) {
        ASSERT_EQ(std::system(("xclip -i -selection clipboard '" + lineFile + "'").c_str()), 0);
        ToolTipShown.clear();
        // The paste's tooltip is not shown while a key is still held (the chord's own keys on a
        // loaded machine, whose events may come a frame apart): the pasted object ends it too.
        ASSERT_TRUE(chord(h, mine, "v", [&] { return ToolTipShown == "PASTE" || Scene.NbWorldObjects != before; }))
            << "no paste";
    }
    ASSERT_EQ(Scene.NbWorldObjects, before + 1);
    CObject3D* pasted = Scene.WorldObjects[before];
    ASSERT_NE(pasted, nullptr);
    EXPECT_STREQ(pasted->Name, "textured cube");
    EXPECT_EQ(pasted->nVertices, 8);
    // Another text first, so that the copy shows.
    ASSERT_EQ(std::system("printf placeholder | xclip -i -selection clipboard"), 0);
    std::string copied;
    ASSERT_TRUE(chord(h, mine, "c", [&] {
        copied = xclipText(h);
        return copied != "placeholder" && !copied.empty();
    }));
    // The same cube with the same texture, byte for byte.
    EXPECT_EQ(copied, line);
}

}  // namespace
