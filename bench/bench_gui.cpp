// The script GUI toolkit on llvmpipe (headless EGL): one frame of a 1280 x 800 dialog of 128
// controls whose list box holds 16,384 rows (goal under 16 ms), and a file list over a folder of
// 10,000 files against glibc's scandir with alphasort and the same extension filter (goal within
// twice its time); the browser model of the editor's file dialogs listing and sorting the same
// 10,000 files against scandir with versionsort (goal within 2x), and the editor's dialog of 40
// controls drawn over the kept frame against Dear ImGui 1.86 drawing a window of the same 40
// controls over the same picture on the same context (goal within 1.5x).
#include "core/framestate.h"
#include "editor/filesystemnode.h"
#include "peer_imgui.h"
#include "platform/dialogs/dialogs.h"
#include "gui/dialog.h"
#include "gui/filectrl.h"
#include "gui/textctrl.h"
#include "gui/toolkit.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each benchmark times one loop body and leaves its set-up outside the loop. The drawing cases
// share one GL context and the listing cases share one scratch folder, both built on first use and
// kept for the whole process. A toolkit case must pass toolkitReady before it builds a dialog, and
// ends with GI.Free so that the next one can call GI.Init again. The file cases need no context,
// so they still run where the drawing cases are skipped.
constexpr int W = 1280, H = 800;

// The static initializer runs once, so a failure is remembered too: later callers get the same
// false without another attempt.
bool context() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(W, H, false)) return false;
        return Render.InitVideoWindowed(W, H, 0) == 1;
    }();
    return ok;
}

const std::string& scratch() {
    static const std::string dir = [] {
        const std::string d = (fs::temp_directory_path() / ("bench-gui-" + std::to_string(getpid()))).string();
        fs::create_directories(d + "/files");
        // With an error code given, a link that can't be made doesn't throw, and the folder is
        // still usable for the file listings.
        std::error_code ec;
        fs::create_directory_symlink("/usr/share/fonts/truetype/dejavu", d + "/Fonts", ec);
        // Even numbers become .txt and odd ones .png (file0.txt, file1.png), so an extension
        // filter has 5,000 files to keep and 5,000 to drop. Each stream is a temporary, closed at
        // once, which keeps the number of open files at one.
        for (int i = 0; i < 10000; i++)
            std::ofstream(d + "/files/file" + std::to_string(i) + (i % 2 ? ".png" : ".txt"));
        // The handler works the path out again instead of using dir: atexit takes a plain
        // function, so nothing can be captured, and dir, whose construction ends after this
        // registration, is destroyed before the handler runs.
        std::atexit([] { fs::remove_all((fs::temp_directory_path() / ("bench-gui-" + std::to_string(getpid())))); });
        return d;
    }();
    return dir;
}

// The toolkit on the headless context, its fonts from the scratch folder and the skin texture
// (1023) white; false (the benchmark skipped) without a context.
bool toolkitReady(benchmark::State& state) {
    // SkipWithError only marks the run and doesn't leave the function, hence the false that makes
    // the caller return.
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return false;
    }
    std::snprintf(parentdir, sizeof parentdir, "%s", scratch().c_str());
    static std::vector<unsigned char> white(64, 255);
    Render.CreateTexture(1023, 4, 4, white.data(), 4, 4, 1);
    GI.Init("DejaVuSans.ttf", 1.0f, 96.0f, 1.0f);
    return true;
}

void BM_Dialog128ControlsFrame(benchmark::State& state) {
    if (!toolkitReady(state)) return;
    bwDialog d("Settings", 20, 20, W - 40, H - 60);
    std::vector<std::unique_ptr<DialogItem>> controls;
    static std::vector<std::string> rows;
    for (int i = 0; i < LISTBOX_MAX_ROWS; i++) rows.push_back("row number " + std::to_string(i));
    auto list = std::make_unique<bwListBox>(d.panel, 1, bwPoint{W - 400, 10}, bwSize{340, H - 120});
    for (const std::string& r : rows) list->AddRow(r.c_str());
    // Counting starts at 1 because the list box already takes one of the panel's places.
    for (int i = 1; i < DIALOG_MAX_CHILDREN; i++) {
        // Four columns 200 apart and rows 20 apart: i = 5 gives column 1, row 1, at (210, 30). The
        // last column ends at 610 + 180 = 790, left of the list box at W - 400 = 880.
        const bwPoint at{10 + (i % 4) * 200, 10 + (i / 4) * 20};
        const bwSize size{180, 18};
        switch (i % 5) {
        case 0: controls.push_back(std::make_unique<bwControl>(DIALOG_BUTTON, d.panel, 100 + i, "Apply", at, size)); break;
        case 1: controls.push_back(std::make_unique<bwControl>(DIALOG_CHECK, d.panel, 100 + i, "Shadows", at, size)); break;
        case 2: controls.push_back(std::make_unique<bwSlider>(d.panel, 100 + i, 0, 9, 4, at, size)); break;
        case 3: controls.push_back(std::make_unique<bwStaticText>(d.panel, "Quality of the scene", at, size)); break;
        default: controls.push_back(std::make_unique<bwTextCtrl>(d.panel, 100 + i, "name", at, size)); break;
        }
    }
    // The pointer rests in the window's corner, outside the dialog, with the button up, so every
    // frame gets the same input.
    xMouse = yMouse = 0;
    Bouton[0] = 0;
    Render.SetParams(9, SURFACE_WINDOW);
    Render.SetViewport(0, 0, W, H);
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        GI.DrawDialog(&d);
        GI.Step();
        Render.Flush();
        // Waits until the drawing is done; without it the loop could time little more than the
        // queuing of commands.
        glFinish();
    }
    GI.Free();
}
BENCHMARK(BM_Dialog128ControlsFrame)->Unit(benchmark::kMillisecond);

void BM_FileList10000Files(benchmark::State& state) {
    const std::string folder = scratch() + "/files";
    auto list = std::make_unique<bwFileCtrl>(nullptr, 1, bwPoint{0, 0}, bwSize{400, 400});
    list->SetWildcard("Images|*.png");
    for (auto _ : state) {
        list->SetDirectory(folder.c_str());
        benchmark::DoNotOptimize(list->files.count);
    }
    state.counters["files"] = list->files.count;
}
BENCHMARK(BM_FileList10000Files)->Unit(benchmark::kMillisecond);

// Compares from the last dot, ignoring case: file1.png passes, file0.txt doesn't, and a name
// without a dot is refused.
int pngOnly(const dirent* e) {
    const char* dot = std::strrchr(e->d_name, '.');
    return dot && strcasecmp(dot, ".png") == 0;
}

// glibc's listing of the PNG files, sorted by the order given.
void scandirFiles(benchmark::State& state, int (*order)(const dirent**, const dirent**)) {
    const std::string folder = scratch() + "/files";
    int n = 0;
    for (auto _ : state) {
        // scandir allocates the array and each entry, so both are freed in every pass and that
        // cost is part of the time. On failure n is -1, the loop frees nothing, and the counter
        // shows -1.
        dirent** names = nullptr;
        n = scandir(folder.c_str(), &names, pngOnly, order);
        for (int i = 0; i < n; i++) std::free(names[i]);
        std::free(names);
        benchmark::DoNotOptimize(n);
    }
    state.counters["files"] = n;
}

void BM_ScandirAlphasort10000Files(benchmark::State& state) { scandirFiles(state, alphasort); }
BENCHMARK(BM_ScandirAlphasort10000Files)->Unit(benchmark::kMillisecond);

void BM_BrowserModel10000Files(benchmark::State& state) {
    const std::string folder = scratch() + "/files";
    size_t n = 0;
    for (auto _ : state) {
        // A new node in each pass, so nothing stored in it by one listing can shorten the next.
        FileSystemNode node;
        node.path = folder;
        node.folder = true;
        n = NodeChildren(node, {"png"}).size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["files"] = (double)n;
}
BENCHMARK(BM_BrowserModel10000Files)->Unit(benchmark::kMillisecond);

// versionsort compares digit runs as numbers, so file3.png comes before file11.png; alphasort puts
// them the other way round.
void BM_ScandirVersionsort10000Files(benchmark::State& state) { scandirFiles(state, versionsort); }
BENCHMARK(BM_ScandirVersionsort10000Files)->Unit(benchmark::kMillisecond);

// The kept frame: a full-window picture in a GL texture of its own.
unsigned keptPicture() {
    // Made on the first call, which needs a current context; both dialog benchmarks then draw the
    // same texture.
    static unsigned t = [] {
        std::vector<unsigned char> rgb((size_t)W * H * 3);
        // A fixed pattern of values 0 to 250, the same in every run: i = 35 gives 245, i = 36
        // wraps to 1.
        for (size_t i = 0; i < rgb.size(); i++) rgb[i] = (unsigned char)(i * 7 % 251);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps, so without
        // this line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, W, H, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return (unsigned)name;
    }();
    return t;
}

void BM_Dialog40ControlsOverKeptFrame(benchmark::State& state) {
    if (!toolkitReady(state)) return;
    GI.dialogTextScale = GI.menuTextScale = 1.0f;
    bwDialog d("Settings", 100, 60, 820, 600);
    std::vector<std::unique_ptr<bwControl>> controls;
    for (int i = 0; i < 40; i++) {
        const bwPoint at{10 + (i % 4) * 200, 10 + (i / 4) * 26};
        const bwSize size{180, 22};
        switch (i % 5) {
        case 0: controls.push_back(std::make_unique<bwControl>(DIALOG_BUTTON, d.panel, 100 + i, "Apply", at, size)); break;
        case 1: controls.push_back(std::make_unique<bwControl>(DIALOG_CHECK, d.panel, 100 + i, "Shadows", at, size)); break;
        case 2: controls.push_back(std::make_unique<bwSlider>(d.panel, 100 + i, 0, 9, 4, at, size)); break;
        case 3: controls.push_back(std::make_unique<bwStaticText>(d.panel, "Quality of the scene", at, size)); break;
        default: controls.push_back(std::make_unique<bwTextCtrl>(d.panel, 100 + i, "name", at, size)); break;
        }
    }
    const unsigned picture = keptPicture();
    xMouse = yMouse = 0;
    Bouton[0] = 0;
    Render.SetParams(9, SURFACE_WINDOW);
    for (auto _ : state) {
        Render.BEGIN();
        DrawKeptFrameTexture(picture, W, H);
        // Set again in each pass, after the picture, so the dialog doesn't depend on the state
        // that drawing the picture leaves.
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection();
        Render.SetParams(1, 0);
        Render.SetParams(6, 1);
        GI.DrawDialog(&d);
        GI.Step();
        Render.Flush();
        Render.END();
        glFinish();
    }
    GI.Free();
}
BENCHMARK(BM_Dialog40ControlsOverKeptFrame)->Unit(benchmark::kMillisecond);

void BM_Imgui40ControlsOverPicture(benchmark::State& state) {
    // The order matters: the ImGui back end is tried only once there is a context.
    if (!context() || !ImguiPeerInit(W, H)) {
        state.SkipWithError("no headless GL context or ImGui back end");
        return;
    }
    const unsigned picture = keptPicture();
    for (auto _ : state) {
        glViewport(0, 0, W, H);
        ImguiPeerDialog(picture, W, H, 40);
        glFinish();
    }
}
BENCHMARK(BM_Imgui40ControlsOverPicture)->Unit(benchmark::kMillisecond);

}  // namespace
