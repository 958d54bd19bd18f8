// The boundary walk shared by the lightmap charts and the planar mapping: the open edges of a
// face group, the hull edge that the whole boundary lies behind, and the group's rectangle.
#pragma once

#include "core/maths.h"
#include "mesh/edges.h"

class CObject3D;

struct ChartCorner {
    int a, b, c;  // the hull edge a -> b and the end c of the boundary edge that follows it
};

// Open edges (the boundary) of the m faces whose tag is g, added in face order into el
// (initialised here for 3m + 3 edges; the caller frees it).
void ChartBoundary(CObject3D* o, int g, int m, EdgeListD& el);
// The same for the m faces of list, in its order.
void ChartBoundary(CObject3D* o, const int* list, int m, EdgeListD& el);

// Hull edge of the boundary for the normal N: with best, the qualifying edge of greatest
// |ab| + |ac| (earlier edges win ties), otherwise the first qualifying edge. An edge with no
// following boundary edge at b is skipped. False when none qualifies.
bool ChartCornerSearch(CObject3D* o, EdgeListD& el, const CVector& N, bool best, ChartCorner& k);

// Rectangle of the boundary in the axes U, V from the reference vertex b: corner O and sides W, H.
void ChartRectangle(CObject3D* o, EdgeListD& el, int b, const CVector& U, const CVector& V, CVector& O, float& W,
                    float& H);
