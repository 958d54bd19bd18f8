// The window's OpenGL context as the shell makes it, and the buffer swap that presents it.
#pragma once

// Makes a headless width x height window (EGL surfaceless Mesa, a pbuffer) current and bridges
// the render layer's frame presentation (SwapBufferC) to SwapBuffers. False, with a message on
// stderr, when no context can be made.
bool OpenHeadlessWindow(int width, int height);

// Presents the back buffer of the window's context, whatever made it.
void SwapBuffers();
