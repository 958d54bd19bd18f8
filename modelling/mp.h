// The mapping relaxation engine: a copy of one mesh's vertex mapping that spreads apart the
// mapping edges much shorter than the longest and pulls too long ones back, group by group of
// faces, then fits a group into a rectangle. Used as a value for one tool call.
#pragma once

#include "core/maths.h"

#include <vector>

class CObject3D;

class MP {
public:
    float L = 0.0f;          // longest mapping edge of the group being processed
    int nVertices = 0;
    int nFaces = 0;
    std::vector<float> V;    // per vertex x, y, z, u, v and one spare float
    std::vector<int> G;      // per vertex: group of the last face using it, 0 for none
    std::vector<int> F;      // per face: three vertex indices and the group

    // From the object's vertices and faces, the face tag as group (init2: the selection mark).
    void init(CObject3D* o);
    void init2(CObject3D* o);
    // passes x (one spreading pass at 0.9 L, then `relaxations` shrinking passes at L) on the
    // faces of `group`; group >= 1 then fits its vertices into (left, top)-(right, bottom). A
    // group with no spread along u (v) gets left (top) there.
    void act(int passes, int relaxations, int group, float left, float top, float right, float bottom);
    // Edges shorter than length push the group's vertices beyond them by (length - |PQ|) * factor.
    void linear(float length, float factor, int group);
    // Edges longer than length get the length length * factor, keeping direction.
    void iterrelax(float length, float factor, int group);
    // Every vertex of the group with u above min(a.u, b.u) + SMALLF moves by amount in u; the
    // same in v.
    void decal(CVector2 a, CVector2 b, float amount, int group);
    // Writes the mapping back to o's vertices (all, or with grouped only those of a group),
    // centred on the mean over all vertices; nothing without vertices.
    void storeCentred(CObject3D* o, bool grouped);

    float& u(int i) { return V[(size_t)i * 6 + 3]; }
    float& v(int i) { return V[(size_t)i * 6 + 4]; }

private:
    void fill(CObject3D* o, bool selection);
    std::vector<int> members_;  // vertices of the group of the running act
    int membersOf_ = -1;
    void collect(int group);
};

// Relaxes the mapping of the faces whose selection mark is 1 into the unit square and centres
// the marked vertices' mapping on the mean of all; face and vertex tags become 0.
void MappingParadizePartial(CObject3D* o);
