// The main window and its OpenGL view. On a display the window is an SDL2 window with a
// compatibility context (depth 24, stencil 8, double buffer, adaptive vertical sync where the
// driver offers it, else swap interval 1); without one (a
// headless run: ShellHeadless set before OpenWindowC, or OpenHeadlessWindow) the "window" is an
// EGL surfaceless pbuffer of the size asked for. The render layer presents frames through
// SwapBufferC, which points at SwapBuffers once a window exists. Main thread.
#pragma once

struct SDL_Window;

// The main window on the display; null headless or before OpenWindowC.
extern SDL_Window* AppWnd;

// 1 to make OpenWindowC open a headless window of exactly the size asked for (no display, no
// events, screen measures of that size at 96 dpi); 0 (default) for a window on the display.
extern int ShellHeadless;

// Factor from window points to drawing pixels: 1.0 for the whole run.
extern float retina;
// The drawing size in pixels (1024 x 768 before a window exists), written by OpenWindowC and
// GetWindowSizeC; the engine reads it.
extern int WX, WY;
// Rows of the window above the engine's view (the menu bar and the toolbar, platform/menus): the
// view, WX x WY, is the rest of the window; GetWindowSizeC and the mouse coordinates exclude them.
// 0 (the default): the view is the whole window.
extern int ViewTop;
// Draws what the window shows around the view (the menu bar, the toolbar and open menus) over the
// frame just before it is presented; null: nothing.
extern void (*WindowChromeDraw)();
// DARK_MODE (a dark desktop theme) is in core/framestate.h.
// Screen measures, computed when the window is made (the scripts' density and size built-ins):
// Inches_w, Inches_h half the horizontal and vertical dots per inch (96 when the display tells
// none), Inches from them and the screen size, DesktopScale the larger screen side / 1920.
extern float Inches_w, Inches_h, Inches, DesktopScale;
// Window-frame colour that the panels follow in dark mode (61/255, 64/255, 65/255 at start).
extern float windowframe_r, windowframe_g, windowframe_b;

// The desktop size in pixels (SDL_GetDesktopDisplayMode); 0 x 0 without a display. Headless: the
// size of the window asked for.
extern int ScreenWidth, ScreenHeight;

// The number of windows opened so far in this process (each with an OpenGL context of its own):
// GL names kept by a layer are valid only while it stays the one they were made under.
extern unsigned WindowSerial;

// Opens the window: x, y are the view's origin inside it (0, 0); *width, *height the size wanted
// in points, -1 for the default (92 % by 85 % of the screen), made even and centred on the
// screen; on return the size in pixels. False, with a message on stderr, when there is no display
// or no context (nothing is left open then). The fifth argument is not used.
bool OpenWindowC(int x, int y, int* width, int* height, bool unused);
// Closes the window and its context (headless or not); the process may open another.
void CloseWindowC();
// The view's size in pixels: the window's less ViewTop rows (0 x 0 before the window exists).
void GetWindowSizeC(int* width, int* height);
// The window's position on the screen (0, 0 headless or before the window exists).
void GetWindowPositionC(int* x, int* y);
// Sets the title; 0, title unchanged, for a null text or "(null)", else 1.
int WindowNameC(const char* text);
// The full-resolution switch changed: the window and view are refreshed (nothing to do here).
void SwitchRetinaC(bool on);
// Resets the window-frame colour to 64/255 in each channel (after every turn of the main loop).
void UpdateColorTitleBar();
// Brings the window to the front with the keyboard focus.
void RaiseWindowC();

// Presents the back buffer of the window's context, whatever made it.
void SwapBuffers();

// Makes a headless width x height window (EGL surfaceless Mesa, a pbuffer) current and bridges
// SwapBufferC to SwapBuffers, for the commands that draw without the editor. False, with a
// message on stderr, when no context can be made.
bool OpenHeadlessWindow(int width, int height);

// The idle sleeps that pace the event pump and the frames for the person at the window (the
// start-up pumps, dialog frames, the settle after the start, a view drawn faster than it needs):
// `microseconds` on a display or before any window exists, none while the frames go to a headless
// pbuffer, which nobody watches (command-line runs, tests), so those go straight on.
void IdleSleep(unsigned microseconds);
// The end of a frame drawn to a window on the display: with `quiet` (nothing on it moves, no input
// for a while: the caller tells), it waits for the next event, at most QUIET_FRAME_MS; otherwise it
// holds the frames to the display's refresh rate (60 Hz when it tells none), measured from the
// end of the previous call, which a swap that waited for the refresh has already spent. Never waits
// while the frames go to a headless pbuffer (command-line runs, the macro runs' stepping clock);
// QuietFrameWaits 0 leaves out the quiet wait (the window tests' turns, which wait for states).
constexpr int QUIET_FRAME_MS = 250;
extern int QuietFrameWaits;
extern unsigned QuietFrames;  // the quiet waits since the start
void PaceFrame(bool quiet);
