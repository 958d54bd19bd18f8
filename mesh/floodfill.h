// Repeated flood fills over one mesh.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "mesh/object3d.h"

// The coplanar fill of CObject3D::TagCoplanarFaces for many regions of one mesh whose faces do
// not change between the fills (only their tags): the directed-edge table that answers Face_01,
// Face_12 and Face_20 is built once instead of once per region, with the same answers.
class CoplanarFills {
public:
    // `stop` (null: never asked) is asked while the table is built (every 65,536 faces and in its
    // sort); once it says so, `stopped` is set and the fills find no neighbour.
    explicit CoplanarFills(CObject3D* o, bool (*stop)() = nullptr);
    CoplanarFills(const CoplanarFills&) = delete;
    CoplanarFills& operator=(const CoplanarFills&) = delete;
    ~CoplanarFills();
    bool stopped = false;
    // Set by a caller that a stop may end: the table (16 bytes an edge) is then freed behind its
    // return (FreeLargeLater).
    bool freedLater = false;
    // With tagged, also lists the faces it tagged (in the order it reached them).
    void TagCoplanarFaces(int f, int r, int t, std::vector<int>* tagged = nullptr);
    // The region of a free face as TagCoplanarFaces(seed, seed, t) and then tagging the seed
    // itself make it (a seed without a usable normal is a region of its own), in face order.
    void Region(int seed, int t, std::vector<int>& region);

private:
    CObject3D* o;
    std::vector<std::pair<uint64_t, int>> edges;
    std::vector<std::pair<int, int>> stack;  // the fill's, kept between fills
};

// The fill of CObject3D::TagObjetCoplanarFacesTag(f, r, t, s): faces turned as r is, and faces
// without a usable normal (which the normal test lets in whatever their plane) only with each
// corner within `distance` of the plane of face r through r's first corner and no neighbour with
// a normal in another plane. A sliver reaching out of the plane would carry points of other
// planes into the region; one along a crease belongs to neither side. With tagged, also lists the
// faces it tagged (in the order it reached them).
void TagFlatCoplanarFacesTag(CObject3D* o, int f, int r, int t, int s, float distance,
                             std::vector<int>* tagged = nullptr);
// The distance of that test for a region grown from face r: 5e-5 times the square root of r's
// area (a region flat within it changes volume by less than the 1e-4 area^1.5 that the
// re-triangulation's check allows), or a millionth of `scale` (the rounding of cut points at
// those coordinates), the larger.
float FlatDistance(const CObject3D* o, int r, float scale);
// The diagonal of the box of o's vertices plus the largest coordinate's magnitude: the size that
// the rounding of its positions goes with.
float MeshScale(const CObject3D* o);
