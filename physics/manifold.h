// Contact manifolds of boxes: box against box (separating axes of the faces and edges, then the
// incident face clipped on the reference face), box against a one-sided triangle and box against
// a sphere. Every manifold carries one normal, from the second solid toward the first, and its
// points with their penetration depths; a contact on a face border, or two solids that only
// touch, counts.
#pragma once

#include "core/maths.h"

// An oriented box: centre, unit axes and half sizes, all in world coordinates.
struct BoxShape {
    CVector c;
    CVector u[3];
    float h[3];
};

struct ContactManifold {
    static constexpr int MAX = 16;
    CVector normal;  // unit, from the second solid toward the first
    int count = 0;
    CVector point[MAX];
    float depth[MAX];  // 0 or more
};

// Box a against box b: false when an axis separates them.
bool BoxBoxContacts(const BoxShape& a, const BoxShape& b, ContactManifold& m);
// Whether an axis separates box a from box b (the test of BoxBoxContacts without contacts).
bool BoxBoxApart(const BoxShape& a, const BoxShape& b);
// Box a against the triangle v[3] of unit normal n, solid behind its plane, for a box that reaches
// the plane from the front (a box wholly behind it is beyond the face): the points of the box face
// that looks most against n lying over the triangle and behind its plane; the normal is n.
bool BoxTriangleContacts(const BoxShape& a, const CVector v[3], const CVector& n, ContactManifold& m);
// Box a against the sphere (s, r): one contact at the box's surface point nearest the centre
// (its deepest face when the centre is inside); false when they are apart.
bool BoxSphereContact(const BoxShape& a, const CVector& s, float r, ContactManifold& m);
// A cylinder: centre, unit axis, radius and half length, in world coordinates.
struct CylinderShape {
    CVector c, u;
    float R, h;
};

// Cylinder a against cylinder b: false when an axis separates them. The normal is the axis of
// least overlap among the two cylinders' axes, the line between their axes' closest points, the
// cross product of the axes and the lines between their rims; the points come from clipping the
// feature each presents along it (a cap disc, a side line, or a rim point) on the other's, so
// that cylinders stacked end to end rest on their discs as boxes on their faces.
bool CylinderCylinderContacts(const CylinderShape& a, const CylinderShape& b, ContactManifold& m);
// Chooses at most `keep` of n points spread over a contact area of the given normal: the
// deepest, the farthest from it, the one widest off their line, then the widest on the other side.
// Writes their indices into `chosen` and returns how many.
int SpreadPoints(const CVector* p, const float* depth, int n, const CVector& normal, int keep, int* chosen);
// Keeps at most `keep` points of a manifold, chosen by SpreadPoints.
void ReduceManifold(ContactManifold& m, int keep);
