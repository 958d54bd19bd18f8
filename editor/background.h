// What the editor's 3D view draws under and over the scene: the background image over the whole
// surface before anything else, the fog layers as textured screen quads at chosen depths, and the
// ground grid with its coloured axes and arrow ticks. Main thread.
#pragma once

#include "core/vector.h"

class CVertexBuffer;

// The background: drawn while BACKGROUND is non-zero (1 at start); SETBACKGROUND (editor/
// renderscene.h) -1 draws the image of NameOfBackGroundImage (platform/shell/userfolder.h), a
// texture number of 0 or more draws that texture instead. NameOfBackGroundImagePrev holds the name
// last loaded; init_back is set once an image has loaded, BACKsx and BACKsy the primary surface's
// size then. The image lives in texture 900 of the render device.
constexpr int BACKGROUND_TEXTURE = 900;
extern int BACKGROUND;
extern char NameOfBackGroundImagePrev[1024];
extern unsigned char init_back;
extern int BACKsx, BACKsy;

// Loads the background image into texture 900 when its name changed: a name of a file that does
// not exist or does not decode is put back to the previous one, the texture kept.
void InitBack();
// Reloads the background image unconditionally.
void LoadBack();
// Draws the background over the whole current surface (nothing while BACKGROUND is 0).
void DrawBack();
// Frees texture 900 while BACKGROUND is non-zero.
void FreeBack();

// The heading of the direction from `from` to `to` in the x-z plane, in radians, in -pi to pi
// (a vertical direction gives pi / 2).
float angle_rotation(CVector from, CVector to);
// One fog layer at a view distance over width x height with texture `texture` (passed as it is),
// colour r, g, b and alpha a, turning with the camera's heading and wrapping once round the
// horizon over two texture widths; the texture offset is 0 meanwhile. The scripts' drawBrouillard.
void DrawBrouillard(float width, float height, float distance, int texture, float r, float g, float b, float a);
// The renderer's layer: the fog texture FOG_nt (scriptlib/fogvars.h), the fog colour in hundredths
// and alpha 0.15 FOG_alpha. The fourth argument is not read.
void DrawBrouillard(float width, float height, float distance, float unused = 0.0f);

// The ground grid (TOGGLE_GRID), not drawn while the scene's script plays with TAG_ANIM_SHOWGRID 0:
// a dark plane 256 units wide at the bottom of the world (y 0, or the largest box maximum y of the
// world objects while no world lighting is computed), 48 minor and 16 major lines and one axis each
// way (the z axis blue, the x axis red) and blue and red arrow ticks every 4 units along them.
void DrawGrid();
// The flat coloured triangles the grid's ticks and Tri_Flat (editor/overlays.h) fill: 1024
// triangles of fixed indices (3k, 3k + 1, 3k + 2), built on the grid's first draw (inittriflat).
constexpr int TRIFLAT_TRIANGLES = 1024;
extern CVertexBuffer triflatvb;
extern bool inittriflat;
// Builds triflatvb once (the grid's first draw does).
void InitTriFlat();
