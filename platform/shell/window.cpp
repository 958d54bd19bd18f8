#include "platform/shell/window.h"

#include "core/framestate.h"
#include "platform/headless/headless.h"
#include "platform/shell/events.h"
#include "platform/shell/mouse.h"
#include "render/3d_api_base.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

SDL_Window* AppWnd = nullptr;
int ShellHeadless = 0;
float retina = 1.0f;
int WX = 1024, WY = 768;
int ViewTop = 0;
void (*WindowChromeDraw)() = nullptr;
float Inches_w = 0, Inches_h = 0, Inches = 0, DesktopScale = 0;
float windowframe_r = 61.0f / 255.0f, windowframe_g = 64.0f / 255.0f, windowframe_b = 65.0f / 255.0f;
int ScreenWidth = 0, ScreenHeight = 0;
unsigned WindowSerial = 0;

namespace {

SDL_GLContext context = nullptr;

// The screen measures from its size in points and its dots per inch.
void measureScreen(int sw, int sh, float hdpi, float vdpi) {
    ScreenWidth = sw;
    ScreenHeight = sh;
    // Pixels per millimetre times 12.7, as the measures are defined: half the dots per inch.
    Inches_w = hdpi * 0.5f;
    Inches_h = vdpi * 0.5f;
    float a = (float)sw / Inches_w, b = (float)sh / Inches_h;
    float d = a * a + b * b;
    Inches = d > 0.0f ? 0.5f * std::sqrt(d) : 0.0f;
    DesktopScale = (float)(sw > sh ? sw : sh) * 0.00052083336f;
}

bool openOnDisplay(int* width, int* height) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            std::fprintf(stderr, "kestomar: no display (DISPLAY is not set)\n");
            return false;
        }
        // Without this SDL falls back to its offscreen driver, which has no events.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "kestomar: no display (%s)\n", SDL_GetError());
        return false;
    }
    SDL_DisplayMode mode;
    int sw = 0, sh = 0;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        sw = mode.w;
        sh = mode.h;
    }
    float ddpi = 0, hdpi = 0, vdpi = 0;
    // A display that tells no density counts as 96 dpi.
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) != 0 || !(hdpi > 0) || !(vdpi > 0)) hdpi = vdpi = 96.0f;
    measureScreen(sw, sh, hdpi, vdpi);

    int w = *width, h = *height;
    if (w == -1 || h == -1) {
        w = (int)((float)sw * 0.92f);
        h = (int)((float)sh * 0.85f);
    }
    w &= ~1;
    h &= ~1;
    if (w < 2 || h < 2) {
        std::fprintf(stderr, "kestomar: the screen is too small for a window (%d x %d)\n", sw, sh);
        return false;
    }
    int x = (int)((float)(sw - w) * 0.5f), y = (int)((float)(sh - h) * 0.5f);

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    AppWnd = SDL_CreateWindow("", x, y, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!AppWnd) {
        std::fprintf(stderr, "kestomar: cannot open the window (%s)\n", SDL_GetError());
        return false;
    }
    context = SDL_GL_CreateContext(AppWnd);
    if (!context) {
        std::fprintf(stderr, "kestomar: no OpenGL context for the window (%s)\n", SDL_GetError());
        SDL_DestroyWindow(AppWnd);
        AppWnd = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(AppWnd, context);
    PinGLDriver();
    // The swap waits for the display's refresh, adaptively where the driver offers it.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    // Typed characters come as text events (a video subsystem started again has them off).
    SDL_StartTextInput();
    *width = w;
    *height = h;
    return true;
}

}  // namespace

bool OpenWindowC(int, int, int* width, int* height, bool) {
    bool made;
    if (ShellHeadless) {
        int w = *width, h = *height;
        made = w > 0 && h > 0 && OpenHeadlessWindow(w, h);
        if (made) measureScreen(w, h, 96.0f, 96.0f);
    } else {
        made = openOnDisplay(width, height);
    }
    if (!made) return false;
    WindowSerial++;
    retina = 1.0f;
    SwapBufferC = SwapBuffers;
    ResetInputRecord();
    *width = (int)((float)*width * retina);
    *height = (int)((float)*height * retina);
    return true;
}

void CloseWindowC() {
    if (SwapBufferC == SwapBuffers) SwapBufferC = nullptr;
    if (AppWnd) {
        SDL_GL_MakeCurrent(AppWnd, nullptr);
        if (context) SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(AppWnd);
        context = nullptr;
        AppWnd = nullptr;
        FreeCursors();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (HeadlessContextCurrent()) DestroyHeadlessContext();
}

void GetWindowSizeC(int* width, int* height) {
    int w = 0, h = 0;
    if (AppWnd) {
        SDL_GL_GetDrawableSize(AppWnd, &w, &h);
    } else {
        // The headless window is the current headless context's pbuffer, whoever made it.
        HeadlessWindowSize(&w, &h);
    }
    *width = (int)((float)w * retina);
    *height = (int)((float)h * retina);
    if (*height > 0 && ViewTop > 0) *height = std::max(*height - ViewTop, 1);
}

void GetWindowPositionC(int* x, int* y) {
    *x = *y = 0;
    if (AppWnd) SDL_GetWindowPosition(AppWnd, x, y);
}

int WindowNameC(const char* text) {
    if (!text || std::strcmp(text, "(null)") == 0) return 0;
    if (AppWnd) SDL_SetWindowTitle(AppWnd, text);
    return 1;
}

void SwitchRetinaC(bool) {}

void UpdateColorTitleBar() { windowframe_r = windowframe_g = windowframe_b = 64.0f / 255.0f; }

void RaiseWindowC() {
    if (AppWnd) SDL_RaiseWindow(AppWnd);
}

void SwapBuffers() {
    if (WindowChromeDraw) WindowChromeDraw();
    if (AppWnd) {
        SDL_GL_SwapWindow(AppWnd);
    } else if (HeadlessContextCurrent()) {
        SwapHeadlessContext();
    }
}

void IdleSleep(unsigned microseconds) {
    if (!HeadlessContextCurrent()) usleep(microseconds);
}

int QuietFrameWaits = 1;
unsigned QuietFrames = 0;

void PaceFrame(bool quiet) {
    using clock = std::chrono::steady_clock;
    static clock::time_point last;
    static unsigned serial = 0;
    static double period = 1.0 / 60;
    if (!AppWnd || HeadlessContextCurrent()) return;
    if (serial != WindowSerial) {
        // The display's refresh; a display that tells none counts as 60 Hz.
        serial = WindowSerial;
        SDL_DisplayMode mode;
        const int display = SDL_GetWindowDisplayIndex(AppWnd);
        period = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0
                     ? 1.0 / mode.refresh_rate
                     : 1.0 / 60;
        last = clock::now();
    }
    if (quiet && QuietFrameWaits) {
        // Nothing moves: the next frame comes with the next event, or after a quarter second. (The
        // queue is looked at every 5 ms, and the quit flag that SIGTERM raises with it.)
        QuietFrames++;
        const clock::time_point start = clock::now(), end = start + std::chrono::milliseconds(QUIET_FRAME_MS);
        for (;;) {
            SDL_PumpEvents();
            if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || clock::now() >= end ||
                ShellQuit.load() != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The wait is no frame's time: the frame that follows it (the event's) moves things on
        // by its own length, not by the idle quarter second (a wheel notch jumped 12 to 29).
        if (FrameClock == getRealTime) prevdt += std::chrono::duration<double>(clock::now() - start).count();
    } else {
        // Where the swap waited for the refresh this is past already (no vertical sync: Xvfb,
        // some remote displays).
        const clock::time_point next = last + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(period));
        const clock::time_point now = clock::now();
        if (now < next) std::this_thread::sleep_for(next - now);
    }
    last = clock::now();
}

bool OpenHeadlessWindow(int width, int height) {
    if (!CreateHeadlessContext(width, height, false)) return false;
    SwapBufferC = SwapBuffers;
    return true;
}
