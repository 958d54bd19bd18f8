// The floating tool windows drawn over the 3D view: the three-slot stack that orders them and
// gives the front one the focus, the protocol they share (frame, title, close glyph, drag, front
// request), the toolbar buttons of a tool window, dashed screen lines, and the "Spray Colors"
// (tag 2) and "Action List" (tag 1) windows. Each window is one immediate-mode function that
// draws and handles its mouse input once per frame. Main thread, inside the frame.
#pragma once

#include "core/list.h"
#include "core/vector.h"

// The stack: slot 0 the front window (drawn last, with the focus), -1 an empty slot; tags 0
// "Mapping Edition", 1 "Action List", 2 "Spray Colors". A pending front request (-1 none), the
// focus of the window being drawn, the mouse at the previous frame of a drag.
extern int Window_tag[3];
extern int TAG_FRONT_WINDOW, FRONT_WINDOW;
extern int XM, YM;
extern int SPRAYEDIT_MANIA_MOVE_WINDOW, UNDOEDIT_MANIA_MOVE_WINDOW;
// Scale of the tool windows' title texts (1 at start).
extern float FONT2_SCALE;

// A tag already stacked changes nothing; else the stack shifts back (a full stack drops its back
// entry) and the tag goes in front.
void AddWindow(int tag);
// The slots behind the tag move up; the back slot empties.
void DeleteWindow(int tag);
void FrontWindow(int tag);
// The pending request exchanges its tag's slot with the front slot; the request is cleared.
void ProceedFrontWindow();
// The frame's steps: the windows drawn back to front, the stack updated from the open flags, the
// front request.
void DrawToolWindows();
void UpdateToolWindowStack();

// Toolbar buttons of a tool window, cell k of the row at (x, y), 25 x 22 pixels of a 1080-line
// screen each: TB_Button draws the texture (and the highlight under the mouse) and is true when
// the left button is down over it with the mouse over the 3D view; TB_ButtonText draws a text
// instead; TB_ButtonSelect draws nothing and ignores the view area.
bool TB_Button(float x, float y, int texture, int index);
bool TB_ButtonText(float x, float y, const char* text, int index);
bool TB_ButtonSelect(float x, float y, int index);

// The dashes of the line from (x1, y1) to (x2, y2) clipped to the rectangle (left, top, right,
// bottom): n = clipped length / 12 equal pieces, the even ones drawn, a piece beyond one edge
// skipped. Each dash is four floats x1, y1, x2, y2.
struct Dash {
    float x1, y1, x2, y2;
};
int DashedLine(float x1, float y1, float x2, float y2, const float clip[4], Dash* out, int capacity);
// The dashes queued as lines of the render device, clipped to its viewport; the dash count.
int DrawLinePointilles(float x1, float y1, float x2, float y2, float r, float g, float b);
// A red octagon outline of that centre and radius.
void drawredcircle(float x, float y, float radius);

// ------------------------------------------------------------------ Spray Colors
// The spray colour, the picker cursor (screen pixels), the brightness marker (pixels from the
// bar's left end), the colour last picked in the scene, the picker's first-use defaults given,
// the tool's accumulator (-1 idle) and the texture slots painted since the window opened.
extern CRGBA SPRAY_COLOR, ColorPicked;
extern CVector2 SPRAY_POS;
extern float SPRAY_POSGRADIANTX;
extern unsigned char SPRAY_PICKER_READY;
extern float SPRAY_acc;
extern CList<int> ListUpdateTextures;
// The end of spray painting: the painted textures encoded again (ListUpdateTextures emptied), the
// spray histories freed, the mode and the tool's hold on the selection off.
void EndSprayPainting();

// The colour under the cursor in the picker's three triangles (red, blue at the top corners,
// yellow, cyan at the bottom ones, green at the bottom point); unchanged outside them.
void CalcSprayColor();
// A colour picked in the scene (8-bit channels): the spray colour, the picked swatch, and the
// cursor and marker moved to match.
void PickColorRGB(int r, int g, int b);
void Window_SprayMania();

// ------------------------------------------------------------------ Action List
// The newest entries of the undo history by name (at most 32).
void Window_UndoMania();
// One line of the list for a command type: "NAME(TYPE)", or the placeholder name when the type
// has none.
void UndoLine(int type, char* out, int size);

// ------------------------------------------------------------------ Mapping Edition
// The mapping tool's boxes on screen (the edited vertices' box, the scaling box), its scaling and
// rotating states and angle, its moving state, and the button textures made once.
extern CVector2 MAPPEREDIT_MINBOX, MAPPEREDIT_MAXBOX, MAPPEREDIT_SCALE1, MAPPEREDIT_SCALE2;
extern int MAPPEREDIT_SCALEMIN, MAPPEREDIT_SCALEMAX, MAPPEREDIT_ROTATEMIN, MAPPEREDIT_ROTATEMAX;
extern float MAPPEREDIT_ANGLE;
extern int MOVING_MAPPING_MAPPEREDIT, loadgfxmappermania_tag;
// The button textures 1096 to 1099 and 1102 to 1106 from the built-in "Graphics" images.
void LoadGfxMapperMania();
// The mouse inside the texture view of the open window (also while the window is invisible).
bool Window_MapperMania_IN();
void Window_MapperMania();
// The status line for the mouse at mapping (u, v) over a texture of width x height pixels
// (null: no status line): the box of the marked vertices' mapping while the right Shift key is
// held, else the position, the texel and its colour in hexadecimal with the Control or Shift
// suffix.
void MapperStatusText(float u, float v, const unsigned char* pixels, int width, int height, const float box[4],
                      char* out, int size);
// The keys a click on button k (0 to 14) of the window's row presses, 0-terminated, and its
// tooltip (null: none).
const int* MapperButtonKeys(int k, const char** tooltip);
