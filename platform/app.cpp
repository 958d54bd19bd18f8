#include "platform/app.h"

#include "editor/sceneload.h"

#include "ai/navmesh.h"
#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/environment.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/modules.h"
#include "editor/options.h"
#include "editor/prog.h"
#include "editor/unsaved.h"
#include "image/image.h"
#include "image/png.h"
#include "media/animexport.h"
#include "modelling/scenehooks.h"
#include "net/http.h"
#include "platform/dialogs/dialogs.h"
#include "platform/menus/chrome.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/menus.h"
#include "platform/shell/clipboard.h"
#include "platform/shell/clock.h"
#include "platform/shell/events.h"
#include "platform/shell/gamepad.h"
#include "platform/shell/keyboard.h"
#include "platform/shell/userfolder.h"
#include "platform/shell/window.h"
#include "pointcloud/hooks.h"
#include "procedural/reliefmesh.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/zor.h"

#include "script/runtime_error.h"
#include "scriptlib/script_clones.h"
#include "scriptlib/secondaryscenes.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

int oldKESTOMAR_FULL_ON_RETINA = 1;
bool started = false, killed = true;
// The folder the process was in before the start entered the user data folder, returned to at the
// end: a later command of the same process (the tests run many) finds its relative paths again.
std::string callerFolder;

// The watch of the main loop: a script that runs on, on the main thread, pumps no events, so no
// key, close or quit signal is seen. While the loop's turns stand still for a second the watch
// sets the main thread's look flag every quarter of a second; the script's next loop turn then
// looks at the window and the quit (ShellStopAsked) and stops the script when they ask for it.
// After a quit signal a quarter of a second standing still will do: the process ends anyway, and
// a script that runs on spends the wait spinning.
struct LoopWatch {
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    bool end = false;
    std::atomic<uint32_t> turns{0};
    int32_t* mainLook = nullptr;
    void stop() {
        {
            std::lock_guard<std::mutex> hold(lock);
            end = true;
        }
        wake.notify_all();
        thread.join();
    }
    // A process that exits without AppKill (a benchmark's end, a caller's early return) stops the
    // watch here: a joinable thread destroyed would end it with an abort.
    ~LoopWatch() {
        if (thread.joinable()) stop();
    }
} loopWatch;

void watchLoop() {
    using clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> hold(loopWatch.lock);
    uint32_t seen = loopWatch.turns.load();
    clock::time_point since = clock::now();
    while (!loopWatch.wake.wait_for(hold, std::chrono::milliseconds(250), [] { return loopWatch.end; })) {
        const uint32_t now = loopWatch.turns.load();
        if (now != seen) {
            seen = now;
            since = clock::now();
        } else if (ShellQuit.load() == QUIT_AT_ONCE || clock::now() - since >= std::chrono::seconds(1)) {
            __atomic_store_n(loopWatch.mainLook, 1, __ATOMIC_RELAXED);
        }
    }
}

void lookAtTheWindow() {
    if (ShellStopAsked()) StopScript();
}

void startLoopWatch() {
    if (loopWatch.thread.joinable()) return;
    loopWatch.end = false;
    loopWatch.mainLook = ScriptLookFlag();
    ScriptLookHook = lookAtTheWindow;
    loopWatch.thread = std::thread(watchLoop);
}

void stopLoopWatch() {
    if (!loopWatch.thread.joinable()) return;
    loopWatch.stop();
    ScriptLookHook = nullptr;
    __atomic_store_n(loopWatch.mainLook, 0, __ATOMIC_RELAXED);
}

}  // namespace

void ProgramHooks() {
    ModellingSceneHooks();
    NavigationSceneHooks();
    PointCloudHooks();
    ProceduralHooks();
    MediaIoHooks();
    ScriptSecondarySceneHooks();
    ScriptCloneHooks();
    // The editor's dialogs and message windows are drawn by the in-window toolkit.
    DialogHooks();
    MenusHooks();
    DialogOpenURL = MenuOpenURL;  // the update notice's page, as the menus open theirs
}

void GLClean() {
    ReadEvents(0);
    glClearColor(0.82f, 0.82f, 0.82f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (SwapBufferC) SwapBufferC();
    ReadEvents(0);
}

bool AppStart(const EditRun& run) {
    InstallQuitSignals();
    ShellQuit.store(0);
    startLoopWatch();
    MainFrame = 0;
    char here[PATH_MAX];
    callerFolder = getcwd(here, sizeof here) ? here : "";
    if (!InitWindowC()) return false;
    char options[1100];
    std::snprintf(options, sizeof options, "%s/3d_kestomar.cfg", parentdir);
    if (!fexist(options)) {
        KESTOMAR_FULL_ON_RETINA = 0;
        retina = 1.0f;
    }
    LoadLEVELEDITConfig();
    Poll();
    const bool headless = run.shot || run.headless;
    ShellHeadless = headless ? 1 : 0;
    // A headless run decodes the environment at its first frame's hand-over, if it draws one.
    ENVWaitForDecode = headless;
    ENVLoadTexture2(1024, 128, &ptr_enviro);
    LOAD_ZOR_DEFERRED_TEXTURES = headless ? 0 : 1;
    WX = headless ? run.width : SIZE_MAINWINDOW_X;
    WY = headless ? run.height : SIZE_MAINWINDOW_Y;
    // A reproducible frame: every TimeGet of a headless run reads exactly 1.0.
    UseSteppingFrameClock(headless);
    // The menu bar is built before the window opens; the window shows it and the toolbar above
    // the view, except in a macro run, whose frames are the view alone.
    if (!run.headless) ChromeOpen();
    if (!OpenWindowC(0, 0, &WX, &WY, false)) return false;
    // SDL knows the keyboard's map once its video runs, that is with the window.
    KEYBOARD_LAYOUT = DetectKeyboardLayout();
    SetupGamepad();
    Poll();
    return true;
}

bool AppInit() {
    std::memset(timelapse, 0, sizeof timelapse);
    std::memset(TabKeys, 0, sizeof(int) * 512);
    ResetInputRecord();
    GLClean();
    if (WX < 0) SaveLEVELEDITConfig();
    WindowNameC("");
    GetWindowSizeC(&WX, &WY);
    started = true;
    killed = false;
    if (!GAMES_PROGRAMME_PRINCIPAL_INIT()) {
        // Without its editor initialisation the editor would only pump events until a Quit.
        std::fprintf(stderr, "kestomar: the editor could not start: the render device has no secondary surfaces\n");
        return false;
    }
    oldKESTOMAR_FULL_ON_RETINA = KESTOMAR_FULL_ON_RETINA;
    // The update notice, once the toolkit can draw it: only for a user at a window, when the
    // check is on and the maker's service (a setting) reports a newer version.
    if (!ShellHeadless && !DISABLE_WEBUPDATE_KESTOMAR && isThereANewVersionOfKestomar()) UpdateNoticeC();
    return true;
}

bool AppTurn() {
    // A turn: the watch sees the loop move, and a look it asked for in an earlier wait is stale.
    loopWatch.turns.fetch_add(1);
    if (loopWatch.mainLook) __atomic_store_n(loopWatch.mainLook, 0, __ATOMIC_RELAXED);
    GetWindowSizeC(&WX, &WY);
    bool last = false;
    if (MainFrame == 0)
        Poll();
    else
        last = GAMES_PROGRAMME_PRINCIPAL_PLAY() == 1;
    if (KESTOMAR_FULL_ON_RETINA != oldKESTOMAR_FULL_ON_RETINA) {
        oldKESTOMAR_FULL_ON_RETINA = KESTOMAR_FULL_ON_RETINA;
        SwitchRetinaC(KESTOMAR_FULL_ON_RETINA != 0);
    }
    UpdateColorTitleBar();
    UpdateClipBoard();
    // A quit of the user asks first about changes not saved (editor/unsaved.h).
    return last || QuitNow();
}

void AppKill() {
    if (started && !killed) {
        SaveLEVELEDITConfig();
        GAMES_PROGRAMME_PRINCIPAL_KILL();
        killed = true;
    }
    stopLoopWatch();  // after the kill, which may run the script's end
    ENVRelease();  // the start-up's decode, also when the editor never started
    ChromeClose();
    CloseWindowC();
    // The window's GL context is gone: a later command of the same process (the tests run many)
    // must not upload the scene's textures through the device of the run that ended.
    if (Scene.RenderDevice == &Render) Scene.RenderDevice = nullptr;
    UseSteppingFrameClock(false);
    if (!callerFolder.empty() && chdir(callerFolder.c_str()) != 0)
        std::fprintf(stderr, "kestomar: cannot return to the folder '%s'\n", callerFolder.c_str());
    callerFolder.clear();
}

bool AppWriteShot(const char* path, const char* command) {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    // The whole window: the view and the rows above it.
    Render.WindowHeight += ViewTop;
    unsigned char* pixels = Render.GetScreenRAW(&image);
    Render.WindowHeight -= ViewTop;
    if (!pixels) {
        std::fprintf(stderr, "kestomar %s: the window could not be read back\n", command);
        return false;
    }
    image.Alpha = 0;
    // The writer replaces the file whole through a temporary one; its report tells a failure (a
    // folder of that name exists, and answered as the file).
    IMAGE_ClearReport();
    QUICKSAVE_PNG(path, &image, 1);
    std::free(pixels);
    if (IMAGE_LastReport().kind == IMAGE_NOT_WRITTEN || !fexist(path)) {
        std::fprintf(stderr, "kestomar %s: cannot write '%s'\n", command, path);
        return false;
    }
    return true;
}

int RunEditor(const EditRun& run) {
    if (!AppStart(run)) {
        AppKill();
        return 1;
    }
    if (!AppInit()) {
        AppKill();
        return 1;
    }
    RaiseWindowC();
    if (run.scene && run.shot) {
        // The shot's one frame shows the scene: it is loaded before it, as a first frame would.
        if (!LoadSceneAction(run.scene)) {
            std::fprintf(stderr, "kestomar edit: %s: %s\n", run.scene, LoadZORFailed.c_str());
            AppKill();
            return 1;
        }
    } else if (run.scene) {
        command_act = 41;
        std::snprintf(command_str, sizeof command_str, "%s", run.scene);
    }
    if (run.module) {
        // Posted as the modules menu posts it: the frame starts it before it draws.
        MODULE* m = GetModuleApp(run.module);
        if (!m) {
            std::fprintf(stderr, "kestomar edit: no module named '%s' in %s/Modules\n", run.module, ExecutablePath);
            AppKill();
            return 1;
        }
        do_EXEC = (int)(m - ModulesApp);
    }
    if (run.menu) {
        if (!MenuOpenPath(MenuPathOf(run.menu))) {
            std::fprintf(stderr, "kestomar edit: the menu bar has no menu '%s'\n", run.menu);
            AppKill();
            return 1;
        }
    }
    if (run.shot) {
        GAMES_PROGRAMME_PRINCIPAL_PLAY();
        const int width = Render.WindowWidth, height = Render.WindowHeight + ViewTop;
        bool written = AppWriteShot(run.shot, "edit");
        AppKill();
        if (!written) return 1;
        std::printf("size %d %d\n", width, height);
        return 0;
    }
    while (!AppTurn()) {
    }
    AppKill();
    return 0;
}
