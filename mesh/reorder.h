// The orders of CObject3D::ReorderY, for callers that read an object in that order without
// moving its arrays.
#pragma once

#include "core/vector.h"

#include <functional>
#include <vector>

class CObject3D;
class CFace;
struct TriangleCorners;

// The orders ReorderY gives (new position -> old index) and the face centroids on the axis that
// it leaves in each face's coef, without changing o; both orders are empty when it would move
// nothing (the centroids are empty too below 256 vertices). Returns what ReorderY returns.
int ReorderYOrders(const CObject3D* o, std::vector<int>& faceOrder, std::vector<int>& vertexOrder,
                   std::vector<float>& faceCoef);
// Runs task(r) once for every r in [0, ranges), in any order and on any threads, and returns
// once all have run.
using ReorderRunner = std::function<void(int ranges, const std::function<void(int)>& task)>;
// The same from a copy of the vertex positions (n of them) and the faces, its passes in `ranges`
// fixed ranges run by `run` (the same orders for any number of ranges).
int ReorderYOrders(const CVector* positions, int n, const CFace* faces, int nFaces, std::vector<int>& faceOrder,
                   std::vector<int>& vertexOrder, std::vector<float>& faceCoef, int ranges, const ReorderRunner& run);
// The edge-side vectors of face f with normal n and corners p0..p2, as PrecomputeSides stores them
// in the face (Center, mp0..mp2), for a caller that has the corners at hand.
void StoreFaceSides(CFace& f, const CVector& n, const CVector& p0, const CVector& p1, const CVector& p2);
// A vertex as a caller reads the vertices in the vertex order: its position, its pair and its index.
struct SortedVertex {
    CVector p;
    CVector2 m;
    int index;
};
// The slices along the axis that the orders sort into.
constexpr int REORDER_SLICES = 512;
// The caller's room for the orders (n entries for the vertices' arrays, nFaces for the faces'),
// left uncleared: the ranges write every entry, so the threads that fill them make their pages.
struct ReorderArrays {
    int* vertexOrder;
    int* faceOrder;
    float* faceCoef;
    int* vertexSlice;  // working room; once the orders are made, each vertex's slice (the vertex
                       // order lists them slice after slice, each slice's by index)
    int* faceSlice;    // working room
    float* faceCoefSorted = nullptr;  // when given, the centroids in the face order (with the orders)
    int* vertexSliceStart = nullptr;  // when given, REORDER_SLICES entries: where each slice's
                                      // vertices begin in the vertex order (with the orders)
    // When given, the box of the positions (low, high), made with the orders' comparisons (a
    // coordinate that is not a number changes nothing) from infinite bounds: the orders then skip
    // their own pass over the positions for it.
    const CVector* box = nullptr;
    // When both are given, each vertex's position, pair (of the caller's n pairs) and index in
    // the vertex order (n entries, with the orders), written in place of vertexOrder, which is
    // left as it was: one array, placed in one pass, for the caller that reads its values in
    // that order.
    const CVector2* pairs = nullptr;
    SortedVertex* sortedVertices = nullptr;
    bool coefMade = false;    // faceCoef filled (else left as it was)
    bool ordersMade = false;  // both orders filled (else the input's order stands)
    // When given, asked from the ranges' threads as the passes go: once it answered true, the
    // pass under way leaves its range's rest and its end returns, nothing made (the arrays'
    // entries as they came to be written) and stopped set.
    std::function<bool()> stop = nullptr;
    bool stopped = false;
};
// The same into the caller's arrays.
int ReorderYOrders(const CVector* positions, int n, const CFace* faces, int nFaces, ReorderArrays& out, int ranges,
                   const ReorderRunner& run);
// The same from a copy of the faces' corners (the face records are not read).
int ReorderYOrders(const CVector* positions, int n, const TriangleCorners* corners, int nFaces, ReorderArrays& out,
                   int ranges, const ReorderRunner& run);
// The positions as an array for each coordinate (n entries each): the passes that go by the axis
// then read only its array, a third of the bytes.
struct PositionArrays {
    const float* x;
    const float* y;
    const float* z;
};
// The same from the positions' arrays (the same orders as from the positions side by side).
int ReorderYOrders(const PositionArrays& positions, int n, const TriangleCorners* corners, int nFaces,
                   ReorderArrays& out, int ranges, const ReorderRunner& run);
// For a caller that groups the vertices before it orders them: the axis and the vertices' slice
// range the orders take from the box (low, high) of the positions (made as ReorderArrays::box),
// and the slice of a coordinate in that range.
struct ReorderSlicing {
    int axis;
    float lo, hi;
};
ReorderSlicing ReorderYSlicing(const CVector& low, const CVector& high);
// Anything outside 0..511, a non-number included, goes to 256.
inline int ReorderYSlice(float c, float lo, float hi)
{
    const float s = (c - lo) * 511.0f / (hi - lo);
    if (!(s >= 0.0f && s < 512.0f)) return 256;
    return (int)s;
}
// The face order from the faces' centroids on the axis (as ReorderArrays::faceCoef), whose least
// and greatest (from 10000000 and -10000000) are given, into faceOrder and faceCoefSorted (nFaces
// entries each; faceSlice is working room): the orders' face order and sorted coefs. False, with
// nothing written, when the centroids' range is not above SMALLF2 (the orders then move nothing).
bool ReorderYFaceOrder(const float* coefs, int nFaces, float least, float greatest, int* faceSlice, int* faceOrder,
                       float* faceCoefSorted);
