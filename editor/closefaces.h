// The close-face brush of the vertex mode: around the face under the mouse, the connected faces
// within a radius that continue its surface without a sharp concave fold, their vertices marked
// and, on a click, selected (deselected with C) or painted with the weight of the bone chosen in
// the bone editor. Main thread, inside the frame function.
#pragma once

class CObject3D;

// A click paints bone weights instead of selecting (switched from the bone-editing panel).
extern int TOGGLE_PAINTWEIGHTS;

// The faces close to face f of object within radius r (local units) of f's centroid G, grown from
// f across convex edges and nearly flat ones (cosine above 0.9985, or 0.99 with Q held, Q also
// asking |normal . main axis| >= 0.5; W: faces turned to the camera only; X: across every edge),
// each with a vertex within r of G: face tags 1 on the set, vertex tags 1 on its vertices within
// r (with Q: on every vertex of a face touching one). Writes only the tags (and with Q the faces'
// third tags). The neighbour table f01, f12, f20 must be valid; s is the facing sign.
// When every link of the table is returned (n lists i whenever i lists n) the set is found by a
// flood from f, else by passes over the faces in index order until one accepts no face; both give
// the same tags. The brush runs every frame: the flood visits only the faces it tags and their
// neighbours.
void TagCloseToCloseFacesVertexSelect(CObject3D* object, int f, float r, float s);
// The passes alone, whatever the table.
void TagCloseToCloseFacesByPasses(CObject3D* object, int f, float r, float s);

// One vertex painted with bone `bone` by a brush of half-size `half` pixels centred on the mouse
// (mx, my): the vertex's window position is its Stok2.
void PaintBoneWeight(CObject3D* object, int vertex, int bone, float half, float mx, float my);

// The brush, once per frame: radius keys, the quad under the mouse, the tags, the markers and
// the click. Nothing without a face of the current object under the mouse.
void DrawSelectClose();
