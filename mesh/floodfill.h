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
    explicit CoplanarFills(CObject3D* o);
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
