/*
 * Puts the headless context behind the window calls; a swap while that context isn't current does
 * nothing.
 */
#include "platform/glwindow.h"

#include "platform/headless/headless.h"
#include "render/3d_api_base.h"

bool OpenHeadlessWindow(int width, int height) {
    if (!CreateHeadlessContext(width, height, false)) return false;
    SwapBufferC = SwapBuffers;
    return true;
}

void SwapBuffers() {
    if (HeadlessContextCurrent()) SwapHeadlessContext();
}
