// The forked batches of this program (KESTOMAR_FORK_PER_TEST, cmake/test_main.cpp) run each test
// in a process forked from one that has run none. A third of the tests open the headless GL
// display, and its first opening in a process loads and links the GL driver: about 25 ms of
// processor time a test, more under the sanitizers. The batch's process opens the surfaceless
// display once before its first fork, keeps the driver loaded and closes the display again, so
// that each test's opening finds the driver in place. It makes no context (a context starts the
// driver's threads, which a forked child would lack), and a test starts with no display open, as
// in a process of its own. The address-checked build does not: there every child's leak check at
// its exit reads the writable data of the driver's libraries and the blocks their start allocated,
// and their destructors run at every exit, about 25 ms of processor time in each of the two thirds
// of the tests that never draw, more than the load saves the others.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>

#include "cmake/test_paths.h"
#include "platform/headless/headless.h"

namespace {

const bool preloaded = [] {
    if (KESTOMAR_ADDRESS_CHECKED || !std::getenv("KESTOMAR_FORK_PER_TEST") || !std::getenv("GTEST_SHARD_INDEX")) return false;
    const auto getDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getDisplay) return false;
    const EGLDisplay display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) return false;
    KeepGLDriverLoaded();
    eglTerminate(display);
    return true;
}();

}  // namespace
