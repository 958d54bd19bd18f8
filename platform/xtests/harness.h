// The editor under test, in-process, in the test's own X server: the program's start-up (its
// user data folder in the test's scratch folder), then the main loop a turn at a time, events
// pushed through SDL. Tests of later parts of the editor reuse it: start, push, turn, look.
#pragma once

#include "platform/app.h"

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

class EditorHarness {
public:
    // Starts the editor with a new user data folder under the current (scratch) folder (a first
    // start); false with a test failure when it cannot. run.shot selects a headless window.
    bool Start(const EditRun& run = EditRun());
    // Runs n turns of the main loop; true when the loop asked to end.
    bool Turn(int n = 1);
    // Turns until done() holds; false when it still does not after `turns` turns and two minutes
    // by the clock, whichever ends later: what the test waits for often comes through the X
    // server or another program (xdotool, xclip, a second editor), which keep their own pace on a
    // loaded machine, so a count of this loop's turns alone is no bound for it.
    bool TurnUntil(const std::function<bool()>& done, int turns = 500);
    // A key pressed and released (both events queued for the next pump).
    void PressKey(SDL_Keycode key);
    // The end of the run (options saved, the editor's kill function, the window closed).
    void Stop();
    ~EditorHarness() { Stop(); }

    std::string scratch;     // the folder the test started in
    std::string userFolder;  // parentdir: scratch/xdg/QVX/Kestomar
private:
    bool running = false;
};

// F12's picture of the next frame (top row first, RGBA), also written to
// $KESTOMAR_TEST_SHOTS/NAME.png when that folder is set, to be looked at; empty with a test
// failure when none was written.
struct Shot {
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
};
Shot CaptureFrame(EditorHarness& h, const char* name);
// The cyan pixels of a shot (green and blue both over red by more than 40) in the box of
// half-side r round (x, y): the placing tools' shaded previews.
int CyanAround(const Shot& s, int x, int y, int r);

// The editor's window resized to w x h window pixels (the menu bar's rows included), turned until
// the editor's size follows and three turns more; false when it did not. A test whose checks need
// no large view draws its frames in a small one.
bool ResizeWindow(EditorHarness& h, int w, int hh);

// The output of a shell command, stdout only.
std::string ShellOutput(const std::string& command);

// The names in a folder, those starting with a dot left out; none when it cannot be read.
std::vector<std::string> FilesIn(const std::string& folder);

// Runs `xdotool ARGUMENTS` on the test's X server; true when it succeeded.
bool Xdotool(const std::string& arguments);

// The xdotool words of a click of `button` where the pointer is: its press and release, sent
// together as xdotool's click always sends them, without the pause between repeated clicks
// (100 ms) that xdotool's click also takes after its last one.
std::string Click(int button = 1);

// The xdotool words that move the pointer to view pixel (x, y) of the editor's window (below the
// menu bar and the toolbar) and wait until it is there; MoveToWindow to pixel (x, y) of the window.
std::string MoveTo(int x, int y);
std::string MoveToWindow(int x, int y);

class WPanel;
// The panel so titled, script panels too (the last of that title); null when none.
WPanel* PanelTitled(const char* title);
// The panel opened (or folded) by a click on its title bar, the movement run to rest.
bool TogglePanel(EditorHarness& h, WPanel* p, bool opened);
// Clicks part `part` (0 for one-part rows) of row `row` of an open panel, once the panel takes a
// click (its debounce after the last one has run out).
bool ClickPanelPart(EditorHarness& h, WPanel* p, int row, int part);

class CObject3D;
// A cube of side 2 and kind 0 at the origin, unturned, appended to the world objects and made the
// current object (world-object mode, no multi-selection); null with a test failure when the table
// is full.
CObject3D* AddCurrentCube();
// The editor started, three turns run, and AddCurrentCube's cube into *cube: the start of most
// window tests (a fatal failure when the editor does not start or no cube is added).
void StartWithCube(EditorHarness& h, CObject3D** cube);
// The folder scenes of the test's scratch folder, emptied, made the file browsers' current folder;
// its path.
std::string FreshSceneFolder(const EditorHarness& h);
// A floor 10 x 0.2 x 10 (its top at y = -0.1), current, seen from above at an angle; null (with a
// failure) when the world objects are full.
CObject3D* AddCurrentFloor();
class CTree;
// World object n skinned to a chain of `bones` bones (ids 0 up, identity palette), every vertex
// on bone 0 with weight 1; the tree is set as the object's, the mesh marked changed.
CTree* SkinOnOneBone(int n, int bones);
// The render device's matrices as the frame drew the view with them (world identity, the view's
// viewport and projection, MVIEW), for projecting world points to view pixels.
void LoadViewOfTheFrame();
