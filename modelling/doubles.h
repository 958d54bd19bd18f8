// Clean-up of scanned and imported meshes holding doubled sheets and faces nobody can see: faces
// visible from outside, back-to-back pairs, selections grown over a welded copy, the position
// weld they work on, and a compacted rebuild. The selection tools leave their result in the
// faces' selection marks (tag2).
#pragma once

class CMatrix;
class CObject3D;

// Tag 1 on the faces visible under the view M (a rotation; the view looks along +y, depth y),
// drawn into a 2048 x 2048 depth buffer with the faces pushed 0.001 x t along their normals; a
// face counts as hidden when it faces away (its screen area times t is positive) or when more
// than 90 % of its pixels lie behind the buffer. Other tags stay. Overwrites the vertices' world
// and second positions and the faces' world normals. A view without extent along an axis maps
// that axis to 0.
void SelectView(CObject3D* obj, CMatrix& M, float t);
// Selects the faces seen from outside under 54 views (on the welded copy), whole groups by
// majority, less one face of each back-to-back pair (the later one, when its neighbours are less
// selected). t is the cull sign (-1 for an object whose kind is not 0).
void SelectDoublonsDiscrim(CObject3D* obj, float t);
// Of every pair of back-to-back groups the larger stays unselected (by the diagonal of their box,
// each vertex pushed out 0.05 radius); groups without twin are selected whole.
void SelectDoublonsDiscrimGroups(CObject3D* obj, float ignored);
// Grows the face selection over everything connected to it on the welded copy (neighbours whose
// normals agree beyond 0.8); false, changing nothing, when no face is selected.
bool SelectDoublonsSel(CObject3D* obj, float ignored);
// The first face whose vertices are (a, b, c) in the reversed winding ((a, c, b), (b, a, c) or
// (c, b, a)); -1 when none.
int FaceGroupWithDouble(CObject3D* obj, int a, int b, int c);
// The diagonal of the box of the faces of tag g, each vertex pushed by d along its face's normal.
float RadiusGroup(CObject3D* obj, int g, float d);
// A new object with the vertices closer than x merged by position alone (each into the first
// earlier one of its sorted window, chains resolved), morph keys following, collapsed faces
// dropped; null when no face is left. Repairs NaN values of obj and reorders it; the old
// vertices' selection marks receive their new indices.
CObject3D* FullConvertLinear(CObject3D* obj, float x);
// A copy holding every face and only the vertices they use.
CObject3D* Rebuild(CObject3D* obj);
