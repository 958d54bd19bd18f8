// The sphere tree of a mesh: spheres inside the solid, centred midway between pairs of vertices
// and sized by the nearest vertex, kept from large to small when their centre and six probes are
// inside and no kept sphere is too near; then grouped by CSphereTree::Recurs. The inside tests
// need the solid tree, so the builder lives here, above the mesh library that declares it.
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>
#include <xmmintrin.h>

namespace {

const int TREE_NODES = 15000;
// Leaves kept at most: Recurs appends up to one parent fewer than the leaves, so the array holds
// the grouping of 7,500 leaves.
const int MAX_LEAVES = 7500;
// Vertices sampled at most (the pair loop is quadratic in them).
const int MAX_SAMPLED = 650;

void release(CObject3D*& o)
{
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}

// Numbers the faces by coplanar region from 1; returns the next unused number.
int numberRegions(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 0;
    int r = 1;
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].tag != 0) continue;
        o->TagCoplanarFaces(f, f, r);
        o->Faces[f].tag = r;
        r++;
    }
    return r;
}

// The root by the processor's reciprocal square-root estimate refined once: x e (3 - x e^2) / 2.
float estimateSqrt(float x)
{
    if (!(x > 0.0f)) return 0.0f;
    float e = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return x * e * (3.0f - x * e * e) * 0.5f;
}

struct Sample {
    CVector p;
    uint32_t tag;
    bool crease;
};

// At most MAX_SAMPLED of the samples, one per cell of a grid over their box whose cell grows until
// few enough cells are occupied (the first sample of each cell is kept, in sample order).
std::vector<Sample> reduce(const std::vector<Sample>& all)
{
    if ((int)all.size() <= MAX_SAMPLED) return all;
    CVector lo = all[0].p, hi = all[0].p;
    for (const Sample& s : all) {
        lo.Init(std::fmin(lo.x, s.p.x), std::fmin(lo.y, s.p.y), std::fmin(lo.z, s.p.z));
        hi.Init(std::fmax(hi.x, s.p.x), std::fmax(hi.y, s.p.y), std::fmax(hi.z, s.p.z));
    }
    float extent = std::fmax(hi.x - lo.x, std::fmax(hi.y - lo.y, hi.z - lo.z));
    for (int cells = 64; cells >= 1; cells--) {
        const float size = extent > 0.0f ? extent / (float)cells : 1.0f;
        std::unordered_map<int64_t, int> seen;
        std::vector<Sample> kept;
        for (const Sample& s : all) {
            int64_t ix = (int64_t)((s.p.x - lo.x) / size), iy = (int64_t)((s.p.y - lo.y) / size),
                    iz = (int64_t)((s.p.z - lo.z) / size);
            int64_t key = ix + 65 * (iy + 65 * iz);
            if (seen.emplace(key, 1).second) kept.push_back(s);
        }
        if ((int)kept.size() <= MAX_SAMPLED) return kept;
    }
    return std::vector<Sample>(all.begin(), all.begin() + MAX_SAMPLED);
}

}  // namespace

CSphereTree* CObject3D::CalculateSphereTree()
{
    CSphereTree* tree = new CSphereTree;
    tree->nodes = (CSphereTreeNode*)std::calloc(TREE_NODES, sizeof(CSphereTreeNode));
    if (!tree->nodes) return tree;
    tree->nMax = TREE_NODES;

    // The tree is in the object's own frame, centred: the copies are not placed in the world.
    CObject3D* centred = Duplicate2();
    centred->Coo.Init(0, 0, 0);
    centred->Rot.Init(0, 0, 0);
    centred->Centered();
    for (int i = 0; i < centred->nFaces; i++) centred->Faces[i].tag = 0;
    CObject3D* W = centred->Regroupe2(SMALLF2);
    if (!W) {
        release(centred);
        tree->nLevels = tree->Recurs(0, 1);
        return tree;
    }
    W->CalculateNormals(-1);
    numberRegions(W);
    float R2 = 0.0f;
    for (int i = 0; i < W->nVertices; i++) R2 = std::fmax(R2, W->Vertices[i].Stok.Norme2());
    const float R = R2 > 0.0f ? std::sqrt(R2) : 0.0f;
    const float rmin = R * 0.014285714f;

    // The sampled mesh: small meshes are tessellated until they have more than 500 vertices.
    CObject3D* M = W;
    CObject3D* tess[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    int mode = 2;
    if (W->nVertices < 101) {
        const float L = R * 0.05f;
        CObject3D* prev = W;
        int found = -1;
        for (int k = 0; k < 4 && found < 0; k++) {
            tess[k] = prev->TesselateLength2(L);
            if (!tess[k]) break;
            if (tess[k]->nVertices > 500) found = k;
            prev = tess[k];
        }
        if (found == 0) {
            M = W;
            mode = 2;
        } else if (found > 0) {
            M = tess[found];
            mode = 3;
        } else if (tess[3]) {
            tess[4] = tess[3]->TesselateLength2(L);
            M = tess[4] ? tess[4] : tess[3];
            mode = 1;
        }
    }

    // The solid tree is built from the faces whose tag is 0: the region numbers are cleared first,
    // or the tree would hold no face and nothing would ever be inside.
    for (int i = 0; i < W->nFaces; i++) W->Faces[i].tag = 0;
    CBSPVolumic bsp;
    bsp.Build(W, 1.0f, 1.0f);
    M->CalculateNormals(-1);
    const int N = numberRegions(M);

    // Region marks of the vertices: a vertex of several regions is a crease vertex.
    std::vector<uint32_t> tag((size_t)M->nVertices, 0);
    for (int f = 0; f < M->nFaces; f++) {
        const CFace& F = M->Faces[f];
        const uint32_t region = (uint32_t)F.tag;
        for (int v : {F.v0, F.v1, F.v2}) {
            if (v < 0 || v >= M->nVertices || tag[v] == region) continue;
            tag[v] = tag[v] == 0 ? region : tag[v] * 256u + region;
        }
    }
    std::vector<Sample> all((size_t)M->nVertices);
    for (int i = 0; i < M->nVertices; i++) all[i] = {M->Vertices[i].Stok, tag[i], tag[i] >= (uint32_t)N};
    // A welded copy of more than 650 vertices is sampled through a grid reduction of its vertices;
    // the inside tests stay on the whole solid.
    const std::vector<Sample> S = reduce(all);
    const int V = (int)S.size();

    int kept = 0;
    auto inside = [&](CVector p) { return bsp.Inside(p); };
    // The kept spheres by a grid over the mesh's ball, of cells a little wider than the crowding
    // distance (4 r_min): a sphere that crowds a candidate lies in the candidate's cell or a cell
    // beside it, whatever the rounding.
    const float crowd = 4.04f * rmin;
    const float cellSize = std::fmax(crowd, 2.0f * R / 48.0f);
    const int side = R > 0.0f ? std::max(1, std::min(64, (int)(2.0f * R / cellSize) + 1)) : 1;
    auto cellAlong = [&](float x) {
        const float q = (x + R) / cellSize;
        if (!(q >= 0.0f)) return 0;
        return q >= (float)(side - 1) ? side - 1 : (int)q;
    };
    std::vector<std::vector<int>> keptIn((size_t)side * side * side);
    auto crowdedBy = [&](const CVector& c) {
        const int cx = cellAlong(c.x), cy = cellAlong(c.y), cz = cellAlong(c.z);
        for (int z = std::max(0, cz - 1); z <= std::min(side - 1, cz + 1); z++)
            for (int y = std::max(0, cy - 1); y <= std::min(side - 1, cy + 1); y++)
                for (int x = std::max(0, cx - 1); x <= std::min(side - 1, cx + 1); x++)
                    for (int n : keptIn[((size_t)z * side + y) * side + x])
                        if (vdist2(tree->nodes[n].pos, c) < 16.0f * rmin * rmin) return true;
        return false;
    };
    if (V >= 2 && R > 0.0f) {
        const float step = (R - rmin) * 0.1f;
        for (int k = 9; k >= 0 && kept < MAX_LEAVES; k--) {
            const float lo = rmin + (float)k * step, hi = rmin + (float)(k + 1) * step;
            for (int a = 0; a < V - 1 && kept < MAX_LEAVES; a++) {
                if (mode == 1 && S[a].crease) continue;
                for (int b = a + 1; b < V && kept < MAX_LEAVES; b++) {
                    if (S[a].tag == S[b].tag) continue;
                    if (mode != 2 && S[b].crease) continue;
                    const CVector c = vscale(vadd(S[a].p, S[b].p), 0.5f);
                    const float h = std::sqrt(vdist2(c, S[a].p));
                    if (!(h > lo && h < hi)) continue;
                    // A kept sphere too near (within 4 r_min) rules the candidate out whatever else
                    // holds: tested first, before the inside test and the scan of the vertices.
                    if (crowdedBy(c) || !inside(c)) continue;
                    float r2 = h * h;
                    for (int i = 0; i < V; i++) {
                        if (mode != 2 && S[i].crease) continue;
                        r2 = std::fmin(r2, vdist2(c, S[i].p));
                    }
                    const float r = estimateSqrt(r2);
                    if (!(r > rmin)) continue;
                    const float p = 0.8f * r;
                    if (!inside(vmake(c.x + p, c.y, c.z)) || !inside(vmake(c.x - p, c.y, c.z)) ||
                        !inside(vmake(c.x, c.y + p, c.z)) || !inside(vmake(c.x, c.y - p, c.z)) ||
                        !inside(vmake(c.x, c.y, c.z + p)) || !inside(vmake(c.x, c.y, c.z - p)))
                        continue;
                    CSphereTreeNode& node = tree->nodes[tree->nNodes++];
                    node.pos = c;
                    node.radius = r;
                    node.child[0] = node.child[1] = node.child[2] = -1;
                    node.level = 0;
                    keptIn[((size_t)cellAlong(c.z) * side + cellAlong(c.y)) * side + cellAlong(c.x)].push_back(tree->nNodes - 1);
                    kept++;
                }
            }
        }
    }
    bsp.Free();
    tree->nLevels = tree->Recurs(0, 1);
    for (CObject3D*& t : tess) release(t);
    release(W);
    release(centred);
    return tree;
}
