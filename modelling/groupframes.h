// Mapping of one face group (the faces whose tag is g) from the group's own oriented box: planar
// across a flat group, unrolled around the box's axis otherwise, and upright for body parts. The
// coordinates go into the faces' corner mapping pairs (mp0, mp1, mp2), in [0, 1].
//
// The box is CPOBGenerator::POBFrom2(obj, g, 0), which leaves the vertex tag set on exactly the
// group's vertices; the callers fill the object's Radius (from CObject3D::CalculateRadius) first.
// A group without faces is left alone (OrientedMappingTag then gives scales of 0: no tile).
#pragma once

#include "core/maths.h"

class CObject3D;

// 1 when the centres of the group's faces span less than 0.05 of the radius along x, y or z.
int IsPlanarTag(CObject3D* obj, int g);

// Maps group g: planar across its box's thinnest axis when `planar`, else unrolled around that
// axis (or around the longest one when some face looks along the thinnest, as a tube's ends do).
// *s1 and *s2 receive the scale factors that size the group's tile (4 radius per box half size,
// or 4 sqrt(2) / pi radius per cross-section diagonal around a cylinder); half sizes below
// SMALLF count as SMALLF so that no factor is infinite. A v range of zero gives v = 0.5.
void OrientedMappingTag(CObject3D* obj, int g, int planar, float* s1, float* s2);

// u of the group's corners from the angle around M's second axis (p transformed by M, atan of
// x over z), a face crossing the seam lifted by one turn, then stretched over [0, 1] for the
// group (0.5 when all are equal).
void CylindricalMapping(CObject3D* obj, int g, const CMatrix& M);

// Maps group g onto the plane of its box's longest axis and turns the result upright (the
// mapping top toward -y); with flag 0 only the box is made and freed.
void OrientedMappingTagUp(CObject3D* obj, int g, int flag);

// Turns a mapping pair (a + 1) & 7 quarter turns, (u, v) -> (1 - v, u) each; nothing for a < 0.
void rotateMap(CVector2& m, int a);

// The vector when its y is at most 0, else its negation: pointing up (the world's up is -y).
CVector Upie(CVector v);
