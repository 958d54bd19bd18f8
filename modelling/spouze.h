// Spouze projection: every vertex of a copy is shot along a direction onto a target surface and
// put back at its own height above the hit point, so that the copy follows the relief.
#pragma once

#include "core/maths.h"

class CObject3D;

// Target face hit by the last successful SpouzeVertice.
extern int face_spouze_vertices;

// Shoots the segment w + 100 s .. w - 100 s against the target's faces whose third tag is non-zero
// and whose world normal points against s; the distance from w to the nearest hit (written into
// hit, its face into face_spouze_vertices), 1,000,000 when nothing is hit.
float SpouzeVertice(CVector& w, CVector s, CObject3D* target, CVector* hit);
// Projects the copy (placed by placement) onto the target along direction; when some vertex
// misses, the faces with a missing or far vertex are cut away. point is not read.
void SpouzeFormObjectNormal(CObject3D* copy, CObject3D* target, CVector point, CVector direction, CMatrix placement);
// The projection that keeps clear of the replicas already posed: as SpouzeFormObjectNormal (a
// vertex's local height in its colour's alpha, its hit in its second position), then, when some
// vertex missed, the collecting object at POZADDED_SINGLE_START (none: no obstacle) sampled into
// a blurred field over the copy's box: vertices inside it are kept only within sqrt(18) H (H the
// copy's height) of a kept vertex, lifted towards the copy's top; faces whose corners are all kept
// and hit one target face or neighbouring ones stay, the rest go (all of them when nothing was
// hit). point is not read.
void SpouzeFormObjectAvoid(CObject3D* copy, CObject3D* target, CVector point, CVector direction, CMatrix placement);
// A copy in which every face has its own three vertices (the face's texture number and flag
// kept, tags cleared), with o's placement and carried settings; the caller owns it.
CObject3D* FacesVertices(CObject3D* o);
// The avoiding variant when the X key is held, "Group Single" is on and a collecting object
// exists; else the plain projection.
void SpouzeFormObject(CObject3D* copy, CObject3D* target, CVector point, CVector direction, CMatrix placement);
