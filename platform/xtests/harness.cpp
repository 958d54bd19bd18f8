#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/panels.h"
#include "image/image.h"
#include "image/png.h"
#include "image/tga.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "platform/menus/menus.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/tests/bonechain.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// The leak checker's switches, present in the address-checked build only.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

bool EditorHarness::Start(const EditRun& run) {
    char here[1024];
    if (!getcwd(here, sizeof here)) return false;
    scratch = here;
    std::string xdg = scratch + "/xdg";
    std::error_code ec;
    std::filesystem::remove_all(xdg, ec);  // a first start each time
    setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    userFolder = xdg + "/QVX/Kestomar";
    // The turns wait for states, not for the next event of a quiet view.
    QuietFrameWaits = 0;
    // The menu bar's and the toolbar's refreshes, as the program sets them at its start.
    MenusHooks();
    if (!AppStart(run) || !AppInit()) {
        ADD_FAILURE() << "the editor did not start";
        AppKill();
        return false;
    }
    running = true;
    return true;
}

// Mesa's software driver keeps two small blocks of a frame's fixed-function drawing past the
// context's end, allocated where the leak checker can neither unwind nor name the driver: what a
// frame allocates is left out of the leak check here (start-up and shutdown stay in it, and the
// editor's frame code is leak-checked by its own tests).
bool EditorHarness::Turn(int n) {
    bool end = false;
    if (__lsan_disable) __lsan_disable();
    for (int i = 0; i < n && !end; i++) end = AppTurn();
    if (__lsan_enable) __lsan_enable();
    return end;
}

bool EditorHarness::TurnUntil(const std::function<bool()>& done, int turns) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (int i = 0; !done(); i++) {
        if (i >= turns && std::chrono::steady_clock::now() > end) return done();
        Turn();
    }
    return true;
}

void EditorHarness::PressKey(SDL_Keycode key) {
    SDL_Event e;
    SDL_memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
}

void EditorHarness::Stop() {
    if (!running) return;
    running = false;
    AppKill();
    if (chdir(scratch.c_str()) != 0) ADD_FAILURE() << "cannot return to " << scratch;
}

std::string ShellOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

bool Xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

bool ResizeWindow(EditorHarness& h, int w, int hh) {
    if (!AppWnd) return false;
    SDL_SetWindowSize(AppWnd, w, hh);
    return h.TurnUntil([&] { return WX == w && WY + ViewTop == hh; }) && !h.Turn(3);
}

std::string Click(int button) { return "click --delay 0 " + std::to_string(button); }

std::string MoveTo(int x, int y) { return MoveToWindow(x, y + ViewTop); }

std::string MoveToWindow(int x, int y) {
    int wx, wy;
    GetWindowPositionC(&wx, &wy);
    // A move --sync onto where the pointer already is waits for a motion that never comes (xdotool
    // gives up after fifteen seconds). The server says where the pointer is.
    int px = -1, py = -1;
    std::sscanf(ShellOutput("xdotool getmouselocation --shell").c_str(), "X=%d Y=%d", &px, &py);
    const bool there = px == wx + x && py == wy + y;
    return std::string(there ? "mousemove " : "mousemove --sync ") + std::to_string(wx + x) + " " +
           std::to_string(wy + y);
}

WPanel* PanelTitled(const char* title) {
    WPanel* found = nullptr;
    for (CElement<WPanel>* e = Panels.first; e; e = e->next)
        if (e->data.title && std::strcmp(e->data.title, title) == 0) found = &e->data;
    return found;
}

namespace {

float columnWidth() { return 0.994f * SIZE_RIGHT_WINDOW; }

bool settled(EditorHarness& h, WPanel* p) {
    return h.TurnUntil([p] { return p->click_delay == 0 && p->press_state == 0 && p->double_click == 0; });
}

}  // namespace

bool TogglePanel(EditorHarness& h, WPanel* p, bool opened) {
    if (!settled(h, p)) return false;
    const int x = Render.GetWidth() - (int)(0.5f * SIZE_RIGHT_WINDOW);
    if (!Xdotool(MoveTo(x, (int)(p->y + 30.0f) + 6) + " " + Click())) return false;
    return h.TurnUntil([p, opened] { return p->expanded == opened && p->anim == -666.0f; });
}

bool ClickPanelPart(EditorHarness& h, WPanel* p, int row, int part) {
    if (!settled(h, p)) return false;
    static float offsets[PANEL_ITEMS], heights[PANEL_ITEMS];
    p->layout(columnWidth(), true, offsets, heights);
    float x0[3], x1[3];
    char labels[3][256];
    const int n = p->buttonSpans(p->items[row], columnWidth(), false, x0, x1, labels);
    if (part >= n) return false;
    const float origin = (float)Render.GetWidth() - columnWidth();
    const int x = (int)(origin + 0.5f * (x0[part] + x1[part]));
    const int y = (int)(p->rowTop(p->y + 30.0f, offsets[row]) + heights[row] / 2.0f);
    return Xdotool(MoveTo(x, y) + " " + Click());
}

CObject3D* AddCurrentCube() {
    if (WorldObjectsFull()) {
        ADD_FAILURE() << "the world objects are full";
        return nullptr;
    }
    CObject3D* cube = new CObject3D;
    cube->Cube(2, 2, 2);
    cube->Coo = vmake(0, 0, 0);
    cube->Rot = vmake(0, 0, 0);
    cube->Status = 0;
    cube->Status5 = 1;
    AppendWorldObject(cube);
    Scene.CurrentWorldObject = Scene.NbWorldObjects - 1;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    return cube;
}

void StartWithCube(EditorHarness& h, CObject3D** cube) {
    ASSERT_TRUE(h.Start());
    h.Turn(3);
    *cube = AddCurrentCube();
    ASSERT_NE(*cube, nullptr);
}

std::string FreshSceneFolder(const EditorHarness& h) {
    const std::string folder = h.scratch + "/scenes";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::snprintf(current_path, sizeof current_path, "%s", folder.c_str());
    return folder;
}

CObject3D* AddCurrentFloor() {
    CObject3D* floor = AddCurrentCube();
    if (!floor) return nullptr;
    for (int v = 0; v < floor->nVertices; v++) {
        CVector& p = floor->Vertices[v].Stok;
        p = vmake(p.x * 5, p.y * 0.1f, p.z * 5);
    }
    floor->CalculateNormals(-1);
    floor->Modified = 1;
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -300;
    Scene.ViewDistance = 14;
    Decalage = vmake(0, 0, 0);
    return floor;
}

CTree* SkinOnOneBone(int n, int bones) {
    CObject3D* o = Scene.WorldObjects[n];
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        x.Weights[0] = 1;
        x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
        for (unsigned short& i : x.Index) i = 0;
    }
    CTree* tree = BoneChain(bones);
    tree->Skinned = 1;
    Scene.WorldTrees[n] = tree;
    o->Modified = 1;
    return tree;
}

void LoadViewOfTheFrame() {
    Render.LoadWorldMatrixId();
    Render.SetViewport(0, 0, RENDERX, RENDERY);
    Render.SetProjection(RENDERX, RENDERY);
    Render.LoadViewMatrix(MVIEW);
}

// LeakSanitizer's suppressions for this program (platform/xtests/lsan.supp for the program run
// from outside): SDL's X11 start-up asks D-Bus about the session, and libdbus keeps a buffer until
// the process ends when it has no address of one (the tests' X server gives one that refuses,
// xserver.sh, so this is for a run in another session).
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

Shot CaptureFrame(EditorHarness& h, const char* name) {
    Shot s;
    const std::string captures = h.userFolder + "/captures";
    const size_t before = FilesIn(captures).size();
    h.PressKey(SDLK_F12);
    if (!h.TurnUntil([&] { return FilesIn(captures).size() > before; }, 50)) {
        ADD_FAILURE() << "F12 wrote no screenshot";
        return s;
    }
    char file[64];
    std::snprintf(file, sizeof file, "/screenshot%04d.tga", (int)before);
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    READ_TGA((captures + file).c_str(), &image, 0);
    if (!image.data) {
        ADD_FAILURE() << "the screenshot " << file << " cannot be read";
        return s;
    }
    s.w = image.X;
    s.h = image.Y;
    s.rgba.assign(image.data, image.data + (size_t)image.X * image.Y * 4);
    if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS")) {
        const std::string path = std::string(folder) + "/" + name + ".png";
        QUICKSAVE_PNG(path.c_str(), &image, 0);
    }
    std::free(image.data);
    return s;
}

int CyanAround(const Shot& s, int x, int y, int r) {
    int n = 0;
    for (int j = std::max(0, y - r); j <= std::min(s.h - 1, y + r); j++)
        for (int i = std::max(0, x - r); i <= std::min(s.w - 1, x + r); i++) {
            const unsigned char* p = &s.rgba[((size_t)j * s.w + i) * 4];
            n += p[1] > p[0] + 40 && p[2] > p[0] + 40;
        }
    return n;
}
