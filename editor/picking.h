// Picking under the mouse in the 3D view. The mouse ray runs from the camera (Camera) through the
// point one unit deep under the mouse (the render device's PickVecteur at xMouse, yMouse over
// the RENDERX x RENDERY view); its test segment ends 1000 ray lengths out. A face is hit when it
// faces the ray (world normal . ray direction times the object's facing sign below 0: +1 for
// kind 0 and added objects, -1 for other kinds and posed skinned objects) and the segment
// crosses it; the nearest hit wins, ties keeping what was met first (world objects before added
// ones, lower indices first; lower face indices within an object). Main thread.
#pragma once

#include "core/vector.h"

class CFace;
class CObject3D;

// Results of the last object pick (Pointer, the placement point, is modelling/replicate.h's).
extern int FACE;                          // face hit in the picked object, -1 none
extern CVector PointerDecalage;           // hit point minus the picked object's position
extern CVector PointerDecalageWorld;      // the hit point
extern unsigned char PointerDecalageWorldActive;  // 1 when an object was picked
extern int TEXTURE_FACE_POINTER, TEXTURE_FACE_POINTER2;  // texture numbers of the face hit, -1 none
extern int FACE_NT, FACE_NT2;
// Toolbar filters: objects of kind 2 are pickable while FILTER_FULL is set, others while
// FILTER_VOID is (both 1 at start).
extern int FILTER_FULL, FILTER_VOID;
// The hit point of IntersectFace2.
extern CVector Intersection;

// The layer filter of the view's drawing and picks: the object's group (layer) 0 to 3 is shown
// while its bit is set in the current group's mask; other groups pass, and with exemptMetaballs
// the metaball kinds 666 and 667 too.
class ZOR;
bool LayerShown(const ZOR& z, const CObject3D* o, bool exemptMetaballs);
// The mouse ray: camera C, direction D (not unit), far end E = C + 1000 D.
struct MouseRay {
    CVector C, D, E;
};
MouseRay GetMouseRay();
// Distance of q from the ray's line.
float lineDistance(const MouseRay& r, const CVector& q);
// The face search of every pick: the faces of obj (world positions and normals current) in index
// order that face the ray with the sign, skipping those of texture number skip (NO_SKIP: none)
// and the hits that accept refuses; a hit whose measure (|H - C|, or its square) is strictly below
// *best becomes the best (*best and *hit updated). The face of the last new best, -1 none.
// firstOnly: the first face hit ends the search, whether or not it beat *best.
constexpr int NO_SKIP = -100000;
int FaceSearch(const MouseRay& ray, CObject3D* obj, float sign, float* best, CVector* hit, bool squared = false,
               int skip = NO_SKIP, bool (*accept)(CObject3D* obj, int face, CVector& hit) = nullptr,
               bool firstOnly = false);
// The nearest face of obj that the ray hits with the facing sign (bound 100000); -1 none. On a
// hit *distance and *hit take the distance from C and the point.
int NearestFaceHit(const MouseRay& ray, CObject3D* obj, float sign, float* distance, CVector* hit);

// The object under the mouse: its index in the world or the added objects, -1 none. With flag
// non-zero TOGGLE_ADDED tells afterwards which list the index belongs to (switched to the kind of
// object hit, "TOGGLE ADDED" recorded when it changed); with 0 the mode stays and only the list
// the mode allows is returned. Writes FACE, the pointer and texture results above.
int GetObjectMouseCloser(int flag);
int GetObjectMouseCloser();
// The quick variant: no display flags, group test or line-sphere test; skinned world objects as
// last posed (sign -1), added objects by their own kind; the first face hit of each object is
// its hit. The index is in the world or the added list (not told; TOGGLE_ADDED unchanged).
int QuickGetObjectMouseCloser();
// The surface under the mouse for placing: the object (world or added; its list not told) whose
// first face hit along the ray is nearest, Pointer its hit point whatever the slope, FACE and the
// texture numbers as above; -1 none. Skinned objects are taken as last posed; with
// TAG_DONTDRAWIMP set, clones are passed over. The NOADD form searches the world objects only.
extern int TAG_DONTDRAWIMP;
int GetObjectMouseCloserPOZ();
int GetObjectMouseCloserPOZNOADD();
// Plants by click: each plant (its first model) wrapped in a temporary box, the middle half of its
// level meshes' extent enlarged by 1.05 about its position; the plant whose box's first face hit
// is nearest, -1 none (FACE set on a hit, Pointer on steep faces). CubeVegetal makes the box (the
// caller frees it).
class CVegetal;
CObject3D* CubeVegetal(CVegetal* plant);
int GetVegetalMouseCloser();
// The bone palettes of every skinned world object from its placement.
void Precalcs();
// Segment a-b against the object's faces whose tag differs from tag (world positions from the
// object's placement; normals untouched): true on the first hit.
bool IntersectObjet(CVector a, CVector b, CObject3D* object, int tag);
// Segment a-b against the face's local positions and normal, hits in front of a only (t > 0);
// the hit point goes to Intersection.
bool IntersectFace2(CVector a, CVector b, CFace* face);
// 1 when segment a-b crosses the plane of face f of o (world positions Calc and normal NormCalc
// current) strictly from one side to the other inside the triangle, seen from its front for
// side > 0, from its back otherwise; the hit point, the segment parameter and the face's normal
// then go to o's HitPoint, HitFraction and HitNorm. 0 otherwise, the record left as it was.
int IntersectFaceSigned(CObject3D* o, float side, CVector& a, CVector& b, CFace* f);
