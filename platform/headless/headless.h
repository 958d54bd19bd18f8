// The headless OpenGL context: EGL on Mesa's surfaceless platform, a compatibility context with
// 8-bit RGBA, 24-bit depth and 8-bit stencil, drawing into a pbuffer that stands for the window.
// A leaf of the build (it needs none of our folders), so the program and every folder's tests
// can make their context through it.
#pragma once

#include <string>

// Makes the context current with a width x height pbuffer as its window. With debug set the
// context is a debug context (KHR_debug messages flow). A second call with the same debug choice
// keeps the context and its GL objects and only replaces the pbuffer when the size differs; the
// other choice replaces the context with a new one. False, with a message on stderr, when there is
// no EGL display, config or context.
bool CreateHeadlessContext(int width, int height, bool debug);

// True while a headless context is current.
bool HeadlessContextCurrent();

// The size of the headless window (its pbuffer) while the context is current; 0 x 0 otherwise.
void HeadlessWindowSize(int* width, int* height);

// Leaves no context current; the context and its objects stay for the next CreateHeadlessContext.
void ReleaseHeadlessContext();

// Presents the pbuffer (EGL swaps of a pbuffer change nothing but are valid).
void SwapHeadlessContext();

// Ends the headless window: no context is current after it. Where the driver can release a
// context without drawing what it holds, the context, its pbuffer and the display are freed by
// the next CreateHeadlessContext, or left to the process's exit: freeing them draws every frame
// the driver still holds, which nobody can read any more (most of a short headless run's frames).
void DestroyHeadlessContext();

// Keeps the loaded Mesa driver (its *_dri.so) in the process until it ends: a display opened
// later finds it mapped and linked. Call once a display was opened.
void KeepGLDriverLoaded();
// KeepGLDriverLoaded under the AddressSanitizer build only: the driver allocates a few blocks once
// per process (its processor topology, on some processors) and keeps their addresses in its own
// globals, so unloading it with the last display turns them into leaks at exit. Call after a
// context was made.
void PinGLDriver();

// Loads an ARB program text (kind GL_VERTEX_PROGRAM_ARB or GL_FRAGMENT_PROGRAM_ARB) on the current
// context and deletes it again: true when the driver reports no error position; else false with
// the position and the driver's message in *log.
bool ArbProgramLoads(unsigned kind, const std::string& text, std::string* log);
