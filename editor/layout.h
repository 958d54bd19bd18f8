// The window's layout around and over the 3D view, drawn by the frame function in its order: the
// mapping window's hold on the mouse and the tool windows' first places, the panel column and its
// slide while playing, the measuring line, the spray cursor, the bend and taper guides, the script
// and shader panes with their fades, the vertex under the mouse, the region selection, the command
// line, the object list and the bank browser, the debug mark, the undo and warning lines, the
// pictures and sounds scripts show on the fly, and the module bar. Screen pixels, origin top left,
// y down; W and H the render device's size. Main thread, inside the frame.
#pragma once

#include "core/vector.h"

// The tool windows take their first places at the next frame while set (1 at start).
extern int load_position;
// Vertical scroll of the panel column (20 at its top).
extern float pos_right_window;
// The spray tool's held point (-1: none); the spray tool sets it while a stroke is held.
extern int MAINTAIN_SPRAY_MANIA_X, MAINTAIN_SPRAY_MANIA_Y;
// The script runs through its debugging bytecode: "DEBUG MODE" is shown.
// The secondary scenes' last warning (empty: none).
extern char warning_secondary_scene[1024];
// Pictures, movies and sounds that scripts show over the view: states (0 none; pictures 1 to
// read, 2 shown; movies -1 to load, -2 playing; sounds 1 and 2 the two frames shown), the names,
// the picture's size and the movie's frame counter.
extern int ONTHEFLY_PLAY_SOUND, ONTHEFLY_SHOW_IMAGE;
extern char ONTHEFLY_PLAY_SOUND_STR[1024], ONTHEFLY_SHOW_IMAGE_STR[1024];
extern int ONTHEFLY_SHOW_IMAGEX, ONTHEFLY_SHOW_IMAGEY, ONTHEFLY_SHOW_IMAGE_N;
// The module bar: how far it has slid in (0 to 1), the module's name, the bar's colour.
extern float present;
extern char module_name[1024];
extern CRGBA color_window;
// What the vertex under the mouse shows ("%d " or the posed form with bones and weights).
extern char str_flyvertices[1024];

// The accent colour of an icon family: 0 orange, 1 green, 2 violet, any other grey.
CRGBA AccentColour(int family);

// The frame's steps of the layout, in the frame's order.
// While the mapping window is in front and the mouse lies strictly inside its square, the buttons
// are kept aside and cleared; GiveBackMapperMouse puts them back just before that window draws.
void CaptureMapperMouse();
void GiveBackMapperMouse();
void ToolWindowPositions();
// The panel column's width, its slide out while playing (31 pixels each 1/60 s) and the view's
// width that goes with it.
void PanelColumn();
void DrawMeasure();
void DrawSprayCursor();
// The render states of the face-picking tools' cursor quads (the spray's rings, the brushing's
// spot): blended over the view, no depth test, the cursor texture 1026.
void CursorQuadStates();
// The states the view draws in again after a cursor quad: alpha test off, no blending, depth on.
void EndCursorQuadStates();
// The yellow spot, a quad of 2 half pixels a side about the projected point s, in the cursor
// quads' states, the view's put back after it.
struct WindowPoint;
void DrawCursorSpot(const WindowPoint& s, float half);
void DrawBendTaperGuides();
// The script and shader panes with their fades (while no module runs).
void DrawEditorPanes();
// The opacities of the shader and script panes for fade counters a (shader) and t (script),
// N steps, with the panes' open states.
struct PaneOpacity {
    float shader, script;
};
PaneOpacity EditorPaneOpacity(int a, int t, int N, bool shaderOpen, bool editorOpen);
void DrawVertexInfo();
void DrawRegionSelection();
void DrawCommandLineBar();
void ObjectListAndBanks();
void DrawDebugMark();
// The undo line and the warning line: rows (in units of Rfont2's line height above RENDERY) of
// each, 0 when it is not drawn.
struct StatusRows {
    int undo, warning;
};
StatusRows StatusLineRows(bool undo, bool warning);
void DrawStatusLines();
void OnTheFlyOverlays();
// The sound overlay's picture, 256 x 256 RGBA: white, a translucent right-pointing triangle in a
// disc, clear outside the disc.
void SoundOverlayPicture(unsigned char* rgba);
// The picture overlay's rectangles for a picture of sx x sy in a view of rx x ry: the picture is
// half the view wide, centred; the frame 4 pixels around it.
struct PictureRects {
    int x, y, w, h;                  // the picture
    int frameX, frameY, frameW, frameH;
};
PictureRects PictureOverlayRects(int rx, int ry, int sx, int sy);
void DrawModuleBar();
