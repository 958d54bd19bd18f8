#include "platform/headless/headless.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

EGLDisplay display = EGL_NO_DISPLAY;
EGLConfig config = nullptr;
EGLContext context = EGL_NO_CONTEXT;
EGLSurface surface = EGL_NO_SURFACE;
int surfaceWidth = 0, surfaceHeight = 0;
bool contextDebug = false;
bool releaseWithoutFlush = false;  // the display offers EGL_KHR_context_flush_control
// DestroyHeadlessContext left the context, its pbuffer and the display for the next
// CreateHeadlessContext or the process's exit to free.
bool ended = false;

bool fail(const char* what) {
    std::fprintf(stderr, "headless GL: %s (EGL error 0x%04x)\n", what, (unsigned)eglGetError());
    return false;
}

bool open_display() {
    // The surfaceless platform needs no X server and no environment variable.
    auto getDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getDisplay) return fail("eglGetPlatformDisplayEXT is missing");
    display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) return fail("no surfaceless display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        display = EGL_NO_DISPLAY;
        return fail("eglInitialize failed");
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    releaseWithoutFlush = (" " + std::string(extensions ? extensions : "") + " ").find(" EGL_KHR_context_flush_control ") !=
                          std::string::npos;
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                 EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1)
        return fail("no RGBA8 config with 24-bit depth and 8-bit stencil");
    return true;
}

bool make_context(bool debug) {
    if (!eglBindAPI(EGL_OPENGL_API)) return fail("desktop OpenGL is not available");
    EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                           EGL_CONTEXT_OPENGL_DEBUG, debug ? EGL_TRUE : EGL_FALSE, EGL_NONE, EGL_NONE, EGL_NONE};
    // A release that flushes makes the driver draw every frame it holds (a pbuffer's swap draws
    // nothing): only a read of the pbuffer needs them, and a read draws them first.
    if (releaseWithoutFlush) {
        attributes[8] = EGL_CONTEXT_RELEASE_BEHAVIOR_KHR;
        attributes[9] = EGL_CONTEXT_RELEASE_BEHAVIOR_NONE_KHR;
    }
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) return fail("no compatibility context");
    contextDebug = debug;
    return true;
}

// Drops the context and its pbuffer; the display stays for the next context.
void release_context() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    context = EGL_NO_CONTEXT;
    surface = EGL_NO_SURFACE;
    surfaceWidth = surfaceHeight = 0;
}

bool make_surface(int width, int height) {
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface s = eglCreatePbufferSurface(display, config, attributes);
    if (s == EGL_NO_SURFACE) return fail("no pbuffer of that size");
    if (!eglMakeCurrent(display, s, s, context)) {
        eglDestroySurface(display, s);
        return fail("eglMakeCurrent failed");
    }
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    surface = s;
    surfaceWidth = width;
    surfaceHeight = height;
    return true;
}

// Frees the context, its pbuffer and the display; the driver draws the frames the context still
// holds, into the pbuffer it frees.
void close_display() {
    ended = false;
    release_context();
    eglTerminate(display);
    display = EGL_NO_DISPLAY;
}

// At the exit, the ended context is made current again: the display's teardown then leaves it
// (and the frames it holds) to the process instead of drawing them.
void leave_ended_to_exit() {
    if (ended) eglMakeCurrent(display, surface, surface, context);
}

}  // namespace

bool CreateHeadlessContext(int width, int height, bool debug) {
    if (width < 1 || height < 1) {
        std::fprintf(stderr, "headless GL: bad window size %d x %d\n", width, height);
        return false;
    }
    if (ended) close_display();
    if (display == EGL_NO_DISPLAY) {
        if (!open_display()) return false;
        // After the EGL library's own exit call (made at its first display), so it runs first.
        static const bool exitRegistered = std::atexit(leave_ended_to_exit) == 0;
        (void)exitRegistered;
    }
    // A debug context and a plain one are not interchangeable: the tests' context reports errors
    // through its debug callback, and a plain one carries whatever state its last user left.
    if (context != EGL_NO_CONTEXT && contextDebug != debug) release_context();
    if (context == EGL_NO_CONTEXT) {
        if (!make_context(debug)) return false;
        PinGLDriver();
    }
    if (surface != EGL_NO_SURFACE && width == surfaceWidth && height == surfaceHeight)
        return eglMakeCurrent(display, surface, surface, context) ? true : fail("eglMakeCurrent failed");
    return make_surface(width, height);
}

bool HeadlessContextCurrent() {
    return context != EGL_NO_CONTEXT && eglGetCurrentContext() == context;
}

void HeadlessWindowSize(int* width, int* height) {
    const bool current = HeadlessContextCurrent();
    *width = current ? surfaceWidth : 0;
    *height = current ? surfaceHeight : 0;
}

void ReleaseHeadlessContext() {
    if (display != EGL_NO_DISPLAY) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void SwapHeadlessContext() {
    if (surface == EGL_NO_SURFACE) return;
    eglSwapBuffers(display, surface);
    // A pbuffer's swap hands nothing to the driver, which holds every frame's commands and the
    // vertex data they read until it draws them: unflushed, a play's frames piled up (a third of
    // a megabyte each). The flush gives each frame to the driver's threads, as a window's swap
    // does; what the frame took is released once it is drawn. Every 16th frame waits for them,
    // so that however busy the machine, no more frames than that wait in the driver.
    static int frames = 0;
    if (++frames % 16 == 0) glFinish();
    else glFlush();
}

void DestroyHeadlessContext() {
    if (display == EGL_NO_DISPLAY || ended) return;
    if (!releaseWithoutFlush) {
        close_display();
        return;
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    ended = true;
}

void KeepGLDriverLoaded() {
    // RTLD_NOLOAD finds the driver already mapped (the loader chose it); RTLD_NODELETE then keeps
    // it to the end. The driver's name depends on its search path, not on a path of ours.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            const size_t n = name ? std::strlen(name) : 0;
            if (n > 7 && std::strcmp(name + n - 7, "_dri.so") == 0) dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

void PinGLDriver() {
#if defined(__SANITIZE_ADDRESS__)
    KeepGLDriverLoaded();
#endif
}

bool ArbProgramLoads(unsigned kind, const std::string& text, std::string* log) {
    GLuint id = 0;
    glGenProgramsARB(1, &id);
    glBindProgramARB(kind, id);
    while (glGetError() != GL_NO_ERROR) {
    }
    glProgramStringARB(kind, GL_PROGRAM_FORMAT_ASCII_ARB, (GLsizei)text.size(), text.c_str());
    GLint position = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    const bool ok = glGetError() == GL_NO_ERROR && position == -1;
    if (!ok) {
        const char* message = (const char*)glGetString(GL_PROGRAM_ERROR_STRING_ARB);
        *log = "at " + std::to_string(position) + ": " + (message ? message : "");
    }
    glDeleteProgramsARB(1, &id);
    return ok;
}
