// What the editor's window does at once, without a click: an object added from a bank (Right
// Shift + digit) is drawn in the very next frame (it waited for the next click anywhere, which
// alone set the objects' draw flags); F12 with a file in the way of the captures folder says why
// nothing was written; SIGHUP (the terminal closed) ends the run by the quit path, which writes
// the banks.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "image/image.h"
#include "image/tga.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Bank n holds a cube of side 2 at the origin, as Shift + digit leaves a stored object.
void bankCube(int n) {
    if (Bank_Object[n]) {
        Bank_Object[n]->Free();
        delete Bank_Object[n];
    }
    CObject3D* cube = new CObject3D;
    cube->Cube(2, 2, 2);
    cube->Coo = cube->Rot = vmake(0, 0, 0);
    cube->Status = 0;
    Bank_Object[n] = cube;
}

// A key event as the window gives it, with the modifiers held.
void push(Uint32 type, SDL_Keycode key, Uint16 mod) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

void pushText(const char* text) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

// F12's picture of the next frame: its pixels (RGBA, top row first) and size.
struct Shot {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
};
Shot capture(EditorHarness& h, const std::string& captures) {
    Shot s;
    const size_t before = FilesIn(captures).size();
    h.PressKey(SDLK_F12);
    if (!h.TurnUntil([&] { return FilesIn(captures).size() > before; }, 50)) {
        ADD_FAILURE() << "F12 wrote no screenshot";
        return s;
    }
    char name[64];
    std::snprintf(name, sizeof name, "/screenshot%04d.tga", (int)before);
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_TGA((captures + name).c_str(), &image, 0);
    if (!image.data) {
        ADD_FAILURE() << "the screenshot " << name << " cannot be read";
        return s;
    }
    s.w = image.X;
    s.h = image.Y;
    s.rgba.assign(image.data, image.data + (size_t)image.X * image.Y * 4);
    std::free(image.data);
    return s;
}

TEST(EditView, AnObjectAddedFromABankIsDrawnInTheNextFrame) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    const std::string captures = h.userFolder + "/captures";
    bankCube(0);
    // The pointer over the view (the camera follows it only there), away from its middle.
    ASSERT_TRUE(Xdotool(MoveTo(RENDERX - 30, 30)));
    h.Turn(5);
    const Shot before = capture(h, captures);
    ASSERT_GT(before.w, 0);
    ASSERT_EQ(Scene.NbWorldObjects, 0);
    // Right Shift + 1, on a layout where that types the digit.
    push(SDL_KEYDOWN, SDLK_RSHIFT, KMOD_RSHIFT);
    push(SDL_KEYDOWN, SDLK_1, KMOD_RSHIFT);
    pushText("1");
    ASSERT_TRUE(h.TurnUntil([] { return Scene.NbWorldObjects == 1; }, 100));
    push(SDL_KEYUP, SDLK_1, KMOD_RSHIFT);
    push(SDL_KEYUP, SDLK_RSHIFT, 0);
    // Its centre on the screen, through the view's matrices as the frame set them.
    LoadViewOfTheFrame();
    const CVector2 c = Render.Project2D(Scene.WorldObjects[0]->Coo);
    ASSERT_GT(c.x, 40);
    ASSERT_LT(c.x, RENDERX - 40);
    ASSERT_GT(c.y, 40);
    ASSERT_LT(c.y, RENDERY - 40);
    const Shot after = capture(h, captures);
    ASSERT_EQ(after.w, before.w);
    ASSERT_EQ(after.h, before.h);
    // The pixels round its centre are the cube's now, not the background's.
    int changed = 0, pixels = 0;
    for (int y = (int)c.y - 6; y <= (int)c.y + 6; y++)
        for (int x = (int)c.x - 6; x <= (int)c.x + 6; x++, pixels++) {
            const size_t at = ((size_t)y * before.w + x) * 4;
            int d = 0;
            for (int k = 0; k < 3; k++) d += std::abs(before.rgba[at + k] - after.rgba[at + k]);
            changed += d > 24;
        }
    EXPECT_GT(changed, pixels * 3 / 4) << changed << " of " << pixels << " pixels at " << c.x << ", " << c.y;
    h.Stop();
}

TEST(EditView, F12IntoAFileSaysWhyAndSIGHUPEndsByTheQuitPath) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    // A file where the captures folder was: nothing can be written, and the editor says why.
    const std::string captures = h.userFolder + "/captures";
    std::filesystem::remove_all(captures);
    FILE* f = std::fopen(captures.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not a folder", f);
    std::fclose(f);
    str_Attention[0] = 0;
    testing::internal::CaptureStderr();
    h.PressKey(SDLK_F12);
    const bool said = h.TurnUntil([] { return str_Attention[0] != 0; }, 50);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(said);
    EXPECT_EQ(std::string(str_Attention), "The screenshot is not saved: " + captures + " is a file, not a folder.");
    EXPECT_NE(err.find("kestomar: The screenshot is not saved: " + captures + " is a file, not a folder."),
              std::string::npos) << err;

    // The terminal closes: the loop ends as on SIGTERM, and the end of the run writes bank 1.
    bankCube(0);
    const std::string bank = std::string(ExecutablePath) + "/bank0.tmp";
    std::remove(bank.c_str());
    ASSERT_EQ(std::raise(SIGHUP), 0);
    bool ended = false;
    for (int i = 0; i < 50 && !ended; i++) ended = h.Turn();
    EXPECT_TRUE(ended);
    h.Stop();
    struct stat st;
    EXPECT_EQ(stat(bank.c_str(), &st), 0);
}

}  // namespace
