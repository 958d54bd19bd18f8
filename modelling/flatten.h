// Edge flattening of thin meshes (terrain-like grid patches, patches replicated onto a surface):
// the open border is pulled onto one side of the bounding box along the thinnest axis, and the
// interior within a falloff radius R of the border bends toward it by 1 - distance / R.
//
// Every routine works in place on local positions. The object comes back welded (ConvertLinear,
// SMALLF, mapping tolerance 100, with each vertex's mapping on its face corners, then split again
// where corners differ), with the border vertices found left selected (tag2, a copy of the work
// mark tag) and its rebuild flag set. An object the weld leaves without faces is not changed.
// Without a thin axis (the two smallest extents equal) or without a border nothing moves.
//
// The thin axis is z, y or x when that extent is strictly smaller than both others (tested in that
// order). The side is the box minimum along it when the faces' normals along it are positive on
// average, else the maximum: a surface facing the world up (0, -1, 0) has its border taken to the
// bottom of its box. With the free-border filter an open edge is border only when CheckFaceEdge
// says it is free (not lying against a reversed edge of another part).
#pragma once

#include "core/vector.h"

class CObject3D;

// Falloff fractions of the bounding-box diagonal.
constexpr float FLATTEN_FALLOFF = 0.075f;
constexpr float FLATTEN_FALLOFF_SHORT = 0.015f;

// Border onto the side, R = factor x 0.075 x diagonal; the filter when mode is exactly 1.
void FlattenEdges(CObject3D* o, float factor, int mode);
void FlattenEdges(CObject3D* o, int mode);  // factor 1
// The same with R = factor x 0.015 x diagonal.
void FlattenEdgesShort(CObject3D* o, float factor, int mode);
void FlattenEdgesShort(CObject3D* o, int mode);  // factor 1
// Each border coordinate c moves to c + t (side - c); the falloff then bends an interior vertex
// toward the last border vertex in index order within R.
void FlattenEdgesT(CObject3D* o, float factor, int mode, float t);
// Only faces whose three vertices have a diffuse red above 0.9 take part (tag border edges and
// count in the normal sum, which is still divided by the full face count); the filter when mode
// is not 0. R = 0.075 (Short: 0.015) x diagonal.
void FlattenEdgesZero(CObject3D* o, int mode);
void FlattenEdgesShortZero(CObject3D* o, int mode);
// Border to the box centre along the axis (third = 0), or a third of the way to it: c becomes
// (2c + mid) x 0.3333333. R = 0.075 x diagonal; the filter when mode is not 0.
void FlattenEdgesAverage(CObject3D* o, int third, int mode);
// FlattenEdges(o, 1, mode) in the frame of the mesh's oriented box (CPOBGenerator::POBFrom2 of
// every face, tagged 1 for it; every vertex tag is set to 1 first).
void FlattenEdgesPob(CObject3D* o, int mode);
// True when the edge from a to b of face `face` is a free border: false only when another face
// touching one of its ends (squared distance below SMALLF) has an edge longer than SMALLF
// running back along it (unit directions' dot below -0.99, or not a number) with both its ends
// on the edge's line (squared distance below SMALLF). True for an edge of length SMALLF or less.
// Reads local positions only.
bool CheckFaceEdge(CObject3D* o, CVector& a, CVector& b, int face);
