// Plane cuts of a mesh into two closed parts. Each cut works on a copy brought into the object's
// unit box (placement baked in, box centre at the origin, each axis scaled to size 1; an axis
// along which the object is flat keeps scale 1), splits it with one large triangle lying in the
// plane through the solid BSP tree, closes the section of each part with a cap and brings the
// parts back: vertices in the source's world units, position at their mean, rotation zero. The
// source is never changed; the results belong to the caller.
//
// out1 is the part on the back side of the cutting triangle, closed with the cap; out2 the other,
// closed with the cap turned inside out. When the cut cannot be made, out1 is an unchanged copy of
// the source and out2 null. A part that is empty after cleaning stays null.
#pragma once

#include "core/vector.h"

class CObject3D;

// When non-zero, SplitObject moves its working copy by +0.2 along y in the unit box before the
// cut, and the parts keep that shift. Set by the fracture during its first two passes, and only
// while no worker cuts.
extern int SplitObjectDown;
// The cleaning of CuttingPlane's pieces: non-zero (the start value, 1) welds each closed side and
// re-triangulates its flat regions; 0 keeps each face group's vertices apart (ConvertLinearTag on
// the groups), so the cap keeps a hard edge against the surface it closes.
extern int SplitObjectMethod;

// The cut the fracture makes: o by the plane through its origin with normal (a, b, c) in its local
// frame (d is not used). out1 the side where the plane value is 0 or less, out2 the other, each
// closed over its own section by a cap (the texture number and flag byte of o's last face) and
// cleaned as SplitObjectMethod says; every face of both takes the second texture number of o's last
// face; each has its origin at the mean of its vertices and stands where that part of o stands
// (the mean turned by o's rotation, added to o's position), with o's rotation, name, kind and
// added kind. When the plane misses o, has no
// normal or leaves no section to close, out1 is a copy of o and out2 null; a side left without
// faces is null. o is only read; the cut keeps no shared state.
void CuttingPlane(CObject3D* o, float a, float b, float c, float d, CObject3D** out1, CObject3D** out2);

// Cut through the box centre: the normal is the centroid direction of face `face` of the unit-box
// copy, turned by the angles (degrees), times -sign. Both results null when the copy or the cutting
// triangle has no face.
void SplitObject(CObject3D* o, int face, float sign, float rx, float ry, float rz, CObject3D** out1, CObject3D** out2);
// Cut through point p (source world units) with normal n x sign taken as it is in the unit box.
void SplitObjectPN(CObject3D* o, CVector p, CVector n, float sign, CObject3D** out1, CObject3D** out2);
// Cut by the plane a x + b y + c z + d = 0 in o's local units (o stands at the origin for it; o
// is not changed): out1 the side where the plane value is 0 or less, out2 the other, placed as
// SplitObjectPN places them. A plane that misses the object gives out1 a copy of o and out2
// null; one without a normal gives both null.
void SplitObjectPlane(CObject3D* o, float a, float b, float c, float d, CObject3D** out1, CObject3D** out2);
// The sculpting cut: the cap is the part of a larger cutting triangle inside the object; both parts
// are rebuilt at scale 2 and repeat-optimised; positions stay at the origin with o's rotation and
// name. False when the section reaches a corner of the cutting triangle.
bool SplitObjectPNTest(CObject3D* o, CVector p, CVector n, float sign, CObject3D** out1, CObject3D** out2);
// a's vertices and faces followed by b's (AddObjsI: a's faces turned inside out).
CObject3D* AddObjs(CObject3D* a, CObject3D* b);
CObject3D* AddObjsI(CObject3D* a, CObject3D* b);
// Weld and coplanar re-triangulation repeated while they remove faces; a pass that would add faces
// ends with the welded copy. The scene id (Group) is copied.
CObject3D* OptimizeCPX(CObject3D* o);
// The object without degenerate and folded faces (welded, re-triangulated); kind and scene id copied.
CObject3D* DEGEN(CObject3D* o);
float absf(float x);
