// The spray painting tool: a circular brush that paints the current object's textures (or, with
// TAG_BUMP_TEXTURE, its bump maps' heights) under the mouse, spreading to the faces around the
// hit face, with the colour picker, straight strokes (W), the coplanar flood (space), the
// coplanar mask (left Shift), the additive (X) and alpha (left Control) blends and the camera
// orbit on the right button. The input dispatcher calls Spraymania once a frame while SPRAY_MANIA
// is 1; the painted slots are flagged for upload (UPDATEMEGAZOB) and recorded in their spray
// undo history (editor/undo.h's undo_spray_mgr), which Command-Z replays. Main thread.
#pragma once

#include "core/list.h"

class CFace;
class CObject3D;
class CVector;
struct CVector2;

// Tool state: 1 in a frame whose painting is recorded at its end; the slots painted by the last
// application; the straight-stroke anchor (-1: none); the depth of the face spreading (8).
extern unsigned char SPRAY_UPDATE;
extern CList<int> ListTEX;
extern int K_ITER_SPRAY;
// The brush's working globals: the object whose face is painted, the slot's size, the face whose
// share is painted, the object hit (source of the coplanar mask), the last bump slot painted.
extern CObject3D* TAG_BUMP_COLOR_SPRAY_OBJ;
extern int TAG_BUMP_COLOR_SPRAY_W, TAG_BUMP_COLOR_SPRAY_H, TAG_BUMP_COLOR_SPRAY_FACE;
extern CObject3D* TAG_BUMP_COLOR_SPRAY_BASE_OBJECT;
extern int NT_NUM_BUMPMAP;

// One frame of the tool (reads the frame's mouse, buttons and keys).
void Spraymania();
// One brush application at window pixel (x, y) on object `object` of the mode's array: the face
// under the mouse, the faces that receive the brush (neighbours within K_ITER_SPRAY steps, or the
// coplanar region with space), then the brush or the flood. The object index, or -1 when no face
// was hit (nothing painted, ListTEX empty).
int CalcSprayApply(int object, int x, int y);
// The spray colour taken from the texel under (x, y) (PickColorRGB); the left button and both C
// entries cleared. Nothing without a hit or without pixels in the hit face's slot.
void PickObjectRGB(int object, int x, int y);
// Depth-first spreads across shared edges from face f, at most K_ITER_SPRAY deep, each face
// marked once: the second tag (near faces) or the work mark (coplanar faces, whose local normal
// is within SMALLF2 of face ref's, or degenerate).
void SPRAYTagNearToNearFaces(int depth, CObject3D* obj, int f, int passed, int value);
void SPRAYTagCoplanarFaces(int depth, CObject3D* obj, int f, int ref, int value);

// The brush on texture slot `slot` (RGBA) or bump slot `slot` (heights) centred on mapping point
// (u, v) (wrapped like a repeated texture), radius SPRAY_WIDTH texels, opacity SPRAY_OPACITY;
// each texel cut by the face test and the coplanar mask. The region is saved in the slot's
// history first; the slot is flagged for its update. The further floats are not read.
void PatchTexture(int slot, float u, float v, float = 0, float = 0, float = 0, float = 0, float = 0, float = 0);
int PatchBumpMap(int slot, float u, float v, float = 0, float = 0, float = 0, float = 0, float = 0, float = 0);
// Every face with a work mark filled with the spray colour in its slot (alpha kept), inside its
// mapping triangle; the filled box saved first. The floats are not read.
void FloodTexture(CObject3D* obj, float = 0, float = 0);
// Texel tests: the face test (near face TAG_BUMP_COLOR_SPRAY_FACE's mapping triangle, with a
// margin) and the coplanar mask (left Shift: inside a work-marked face's mapping triangle).
bool test_bound_face(int col, int row);
bool test_bound_single_face(int col, int row);
// The mapping point of the world point p within face f: the barycentric weights of its world
// corners applied to their mappings (the first corner's for a face without area). The spray's
// hit and the texture projection's paired faces take it.
CVector2 FaceMappingAt(const CFace& f, CVector p);
// Without left Shift true; with it, whether p lies strictly inside the face's mapping triangle.
bool InsideTri(CObject3D* obj, int face, CVector2& p);
// The segment's per-row extremes for a scan-line fill (rows outside 0 to rows - 1 skipped).
void line(int x0, int y0, int x1, int y1, int* xmin, int* xmax, int rows);
// Every face's slot re-uploaded from its pixels (once per face).
void UpdateObjTextureSpray(CObject3D* obj);

// Texture slot n's encoded copies (PNG, JPEG 2000) dropped after its pixels were painted: a scene
// save writes them when present, and they show the image before painting. The slot is listed for
// the Spray window's close, which encodes it again (ListUpdateTextures).
void DropEncodedCopies(int n);

// Command-Z in spray mode: one step undone on every slot's texture history, or bump history.
void SprayUndoAll(bool bump);
// Every spray history freed (the Spray window's close, the editor's undo clean-up).
void ReleaseSprayUndo();
