// The closed-mesh check of mesh/tests/shapecheck.h, compiled once and optimised with the archive
// meshes' helpers (cgalmeshes): its hash of positions and sort of directed edges ran at -O0 in
// every test source that swept meshes through it.
#include "mesh/tests/shapecheck.h"

namespace shapecheck {

// Closed and consistently wound, comparing positions (regions may have their own vertex copies):
// every directed edge is met once and its reverse once. Positions are numbered through a hash of
// their bits and the directed edges sorted, so large meshes are checked in about linear time.
void checkClosed(CObject3D* o)
{
    struct Bits {
        uint32_t v[3];
        bool operator==(const Bits& b) const { return v[0] == b.v[0] && v[1] == b.v[1] && v[2] == b.v[2]; }
    };
    struct Hash {
        size_t operator()(const Bits& b) const
        {
            return (size_t)(((uint64_t)b.v[0] * 0x9E3779B97F4A7C15ull) ^ ((uint64_t)b.v[1] * 0xC2B2AE3D27D4EB4Full) ^
                            ((uint64_t)b.v[2] * 0x165667B19E3779F9ull));
        }
    };
    std::unordered_map<Bits, uint32_t, Hash> ids;
    std::vector<uint32_t> id((size_t)o->nVertices);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};  // -0 and 0 are one position
        Bits b;
        std::memcpy(b.v, c, sizeof b.v);
        id[(size_t)i] = ids.emplace(b, (uint32_t)ids.size()).first->second;
    }
    std::vector<uint64_t> edges;
    edges.reserve((size_t)o->nFaces * 3);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const uint32_t v[3] = {id[(size_t)f.v0], id[(size_t)f.v1], id[(size_t)f.v2]};
        for (int e = 0; e < 3; e++) edges.push_back((uint64_t)v[e] << 32 | v[(e + 1) % 3]);
    }
    std::sort(edges.begin(), edges.end());
    int open = 0;
    for (size_t i = 0; i < edges.size();) {
        size_t k = i;
        while (k < edges.size() && edges[k] == edges[i]) k++;
        const uint64_t rev = edges[i] << 32 | edges[i] >> 32;
        auto r = std::equal_range(edges.begin(), edges.end(), rev);
        if ((size_t)(r.second - r.first) != k - i) open++;
        i = k;
    }
    EXPECT_EQ(open, 0) << "open edges (directed edges without a matching reverse)";
}

}  // namespace shapecheck
