// Difference relief and twist (the vertex clean-up CleanVertices is in modelling/cleanup.h): how far one object lies from another over the
// second one's texture space (a grey image "relief.png" in the work folder), nearest-point and
// crossing queries that report through the object's hit record, unused vertices dropped, and the
// current object twisted about an axis.
#pragma once

#include "core/maths.h"

class CObject3D;

// Side of the relief image and of its two work grids, and the samples per side of a face.
constexpr int RELIEF_SIZE = 1024;
constexpr int RELIEF_FACE_STEPS = 128;

// Writes "<ExecutablePath>/relief.png" (through a temporary file and a rename): per texture cell
// of B, the distance from B's surface along its face normals to A, stretched over 0..255 (a
// relief of one distance everywhere gives the mid grey). False when the image could not be
// written. A is not changed; B gets its world positions and normals.
bool SubstractDiff(CObject3D* A, CObject3D* B);

// The nearest crossing (lowest fraction) of the segment P - 0.01 D .. P + 10 D with the faces
// whose centre lies within 5 r of P, stored in the object's HitPoint; unchanged without one.
// Face centres and world positions must be current.
void CalcTagCloser(CObject3D* o, CVector P, CVector D, float r);
// The vertex nearest P (world positions; the first of equals): its position and world normal go
// to HitPoint and HitNorm. True.
bool CalcCloser(CObject3D* o, CVector P);
// The index of the nearest vertex whose tag is 0, or -1.
int CalcCloser2(CObject3D* o, CVector P);
// Whether the segment from P to P + D times the object's radius field crosses a face.
bool CalcIntersection(CObject3D* o, CVector P, CVector D);
// A's vertices moved vertically after B's nearest vertices (see relief.cpp); A marked modified.
void SubstractDiffy(CObject3D* A, CObject3D* B);

// Twists the current object about axis: the vertex at the smallest axis coordinate turned by b
// degrees, the one at the largest by a, those between blended linearly (coef keeps the axis
// coordinate). TwistSel: only the selected vertices take part and move. When every taking-part
// vertex has one coordinate the blend is half way. Nothing without a current object.
void Twist(float a, float b, CVector axis);
void TwistSel(float a, float b, CVector axis);
