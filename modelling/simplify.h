// Quadric mesh simplification: edge collapses chosen by quadric error in passes under a rising
// error threshold, carrying the mapping, colours, bone indices and texture numbers through.
//
// Every front function receives the object by pointer and never frees it; the new object it
// returns belongs to the caller, who puts it in the source's place. The source keeps its
// geometry, but its faces' mapping pairs are set from its vertices' mapping and the weld may
// reorder it. A null result (a source whose weld leaves no face) means nothing was done.
#pragma once

#include "core/vector.h"

#include <vector>

class CObject3D;

// Working records of the simplifier.
struct SimplifyierVertex {
    CVector p;
    int tstart;   // first reference; compact_mesh: the vertex's new index
    int tcount;   // reference count; compact_mesh: the used mark
    float q[10];  // symmetric 4 x 4 error quadric: a11 a12 a13 a14 a22 a23 a24 a33 a34 a44
    int border;   // 1 on an open border of the mesh
    unsigned short bones[4];
    float colour[4];
};

struct SimplifyierTriangle {
    int v[3];
    float err[4];  // collapse errors of the edges v0-v1, v1-v2, v2-v0 and their smallest
    int deleted;
    int dirty;
    CVector n;
    CVector uvs[3];  // corner mappings (u, v, 0)
    int texture;
    int texture2;
    int locked;  // touches an open border (load mode 1): never a collapse candidate
    int reflection;
    // Per edge: the collapse count when its collapse last folded a face (-1: never). The fold
    // test gives the same answer until a collapse moves a vertex around either end.
    int folded[3];
};

struct SimplifyierRef {
    int tid;
    int tvertex;
};

class Simplifyier {
public:
    // The arrays start sized from the loaded object (twice its faces and vertices, sixteen
    // references per vertex) and grow when a reduction needs more, so nothing is written past
    // them.
    std::vector<SimplifyierTriangle> triangles;
    std::vector<SimplifyierVertex> vertices;
    std::vector<SimplifyierRef> refs;

    // Fills the arrays from the object; mode 1 locks the faces with an open edge.
    void load(CObject3D* object, int mode);
    // Collapses edges until at most target triangles are left or 100 passes have run, then
    // compacts the arrays.
    void simplify_mesh(int target, float aggressiveness);
    // A new object of the arrays; a vertex used with different mappings (farther than SMALLF2)
    // is split into copies.
    CObject3D* get();

    void update_mesh(int pass);
    float calculate_error(int a, int b, CVector& point);
    bool flipped(const CVector& p, int i0, int i1, SimplifyierVertex& v0, SimplifyierVertex& v1, std::vector<int>& deleted);
    void update_uvs(int i0, const SimplifyierVertex& v, const CVector& p, std::vector<int>& deleted);
    void update_triangles(int i0, SimplifyierVertex& v, std::vector<int>& deleted, int& deleted_triangles);
    void compact_mesh();
};

// Barycentric coordinates (u, v, w) of p in the triangle a, b, c (u = 1 - v - w).
CVector barycentric(const CVector& p, const CVector& a, const CVector& b, const CVector& c);
// The attributes attrs[0..2] of the corners weighted by the barycentric coordinates of p.
CVector interpolate(const CVector& p, const CVector& a, const CVector& b, const CVector& c, const CVector attrs[3]);
float f_min(float a, float b);

// About percent % of the faces (of the position-welded copy) are kept. ReduceSimplyfier:
// faces with an open edge never collapse, aggressiveness 7; Agressive: the same at 10; Edges:
// open borders may collapse, aggressiveness 10. Percent is taken in 0..100.
CObject3D* ReduceSimplyfier(CObject3D* object, int percent);
CObject3D* ReduceSimplyfierAgressive(CObject3D* object, int percent);
CObject3D* ReduceSimplyfierEdges(CObject3D* object, int percent);
// The selected faces (tag2) reduced, the others kept. Without faces, or without selected face,
// the message "You must select faces in this edition mode." and: null (no face), the unselected
// faces (no selection).
CObject3D* ReduceSimplyfierSelect(CObject3D* object, int percent);
CObject3D* ReduceSimplyfierAggressiveSelect(CObject3D* object, int percent);
// The same with open borders collapsing; without selection the unreduced copy re-welded.
CObject3D* ReduceSimplyfierEdgesSelect(CObject3D* object, int percent);
// In the scene's face-selection mode the selection variants, otherwise the whole object.
CObject3D* ReduceSimplyfierAgressiveEdgesSelect(CObject3D* object, int percent);
CObject3D* ReduceSimplyfierAgressiveSelect(CObject3D* object, int percent);
// Welds the object in place at SMALLF, merging only vertices whose mapping lies within 0.0005
// (0.04 while the left Shift key is held): texture seams survive, everything else is shared.
// An object whose weld would leave no face is left as it is.
void LinearMappingApprox(CObject3D* object);
