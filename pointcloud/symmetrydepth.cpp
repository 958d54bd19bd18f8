/*
 * Turns a mesh into a square depth image along one axis and pushes its vertices along that axis by
 * an amount read from the image. Vertex tags are settled first, because they decide who moves and
 * how strongly; then the faces are drawn, the depths eroded and smoothed, and the vertices
 * displaced. The search for near-zero cells is shared with the standalone measure at the end. The
 * object's tag values are overwritten on the way, while tag2 is only read.
 */
#include "pointcloud/symmetrydepth.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/softrenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

constexpr int SIDE = 512;

// Sum over the eight directions of the first step (1 to n - 1) onto a cell of the field below
// 0.001 inside it.
int edgeSteps(const float* field, int size, int x, int y, int n)
{
    int sum = 0;
    for (int k = 0; k < 8; k++) {
        const float a = (float)k * (float)M_PI / 4;
        const float c = std::cos(a), s = std::sin(a);
        for (int j = 1; j < n; j++) {
            const int cx = (int)((float)x + (float)j * c), cy = (int)((float)y + (float)j * s);
            // Cells outside the image are skipped, not counted as an edge: a direction that meets
            // no low cell before n adds 0. The start cell itself is not read, so x or y may equal
            // size.
            if (cx < 0 || cy < 0 || cx >= size || cy >= size) continue;
            if (field[(size_t)cy * size + cx] < 0.001f) {
                sum += j;
                break;
            }
        }
    }
    return sum;
}

// Spreads the tags `value` of vertices, in vertex order, onto every vertex within sqrt(SMALLF)
// (a vertex tagged on the way spreads when its turn comes), through a hash of cells of that size.
void spread(CObject3D* o, int value)
{
    const float r2 = SMALLF, cell = std::sqrt(SMALLF);
    auto key = [cell](const CVector& p, int dx, int dy, int dz) {
        const int64_t x = (int64_t)std::floor(p.x / cell) + dx, y = (int64_t)std::floor(p.y / cell) + dy,
                      z = (int64_t)std::floor(p.z / cell) + dz;
        // Two distant cells may share a key; the distance test in the loop below sorts their
        // vertices out.
        return (uint64_t)(x * 73856093) ^ (uint64_t)(y * 19349663) ^ (uint64_t)(z * 83492791);
    };
    std::unordered_map<uint64_t, std::vector<int>> cells;
    for (int v = 0; v < o->nVertices; v++) cells[key(o->Vertices[v].Stok, 0, 0, 0)].push_back(v);
    for (int v = 0; v < o->nVertices; v++) {
        if (o->Vertices[v].tag != value) continue;
        const CVector p = o->Vertices[v].Stok;
        for (int dx = -1; dx <= 1; dx++)
            for (int dy = -1; dy <= 1; dy++)
                for (int dz = -1; dz <= 1; dz++) {
                    auto it = cells.find(key(p, dx, dy, dz));
                    if (it == cells.end()) continue;
                    for (int w : it->second)
                        if (vdist2(o->Vertices[w].Stok, p) < r2) o->Vertices[w].tag = value;
                }
    }
}

}  // namespace

void SymetryDepthField(CObject3D* object, int axis)
{
    if (axis < 0 || axis > 2 || object->nVertices < 1) return;
    CVector lo = vmake(10000, 10000, 10000), hi = vmake(-10000, -10000, -10000);
    for (int v = 0; v < object->nVertices; v++) {
        const CVector& p = object->Vertices[v].Stok;
        lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const CVector ext = vsub(hi, lo);
    // Nothing has been written to the object yet, so a rejected mesh keeps its tags and its
    // Modified value.
    if (!(ext.x > 0) || !(ext.y > 0) || !(ext.z > 0)) return;  // a flat box gives no projection
    // Screen x, screen y and depth coordinates of each axis.
    static const int KEYS[3][3] = {{1, 2, 0}, {0, 2, 1}, {0, 1, 2}};
    const int* K = KEYS[axis];
    auto comp = [](const CVector& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; };
    // Stretches the box to the full image whatever its proportions, with depth from 0 to 1. With a
    // low side of 2 and an extent of 4, a coordinate of 3 lands on 128.
    auto projected = [&](const CVector& p) {
        return vmake((comp(p, K[0]) - comp(lo, K[0])) * SIDE / comp(ext, K[0]),
                     (comp(p, K[1]) - comp(lo, K[1])) * SIDE / comp(ext, K[1]),
                     (comp(p, K[2]) - comp(lo, K[2])) / comp(ext, K[2]));
    };

    for (int v = 0; v < object->nVertices; v++) object->Vertices[v].tag = object->Vertices[v].tag2;
    for (int f = 0; f < object->nFaces; f++) {
        const CFace& F = object->Faces[f];
        if (F.p0->tag2 != 1 && F.p1->tag2 != 1 && F.p2->tag2 != 1) continue;
        for (CVertex* v : F.vp)
            if (v->tag == 0) v->tag = 2;
    }
    // Tag 1 must spread first: it claims rim vertices lying on a selected one, which would
    // otherwise spread 2 over that selected vertex.
    spread(object, 1);
    spread(object, 2);

    CSoftwareRenderer r;
    r.SetScreen(SIDE, SIDE);
    r.AddSurface();
    r.SetRenderTarget(0);
    r.Clear(0, 666.0f);
    r.SetParams(1, 0);
    for (int f = 0; f < object->nFaces; f++) {
        const CFace& F = object->Faces[f];
        CVector a = projected(F.p0->Stok), b = projected(F.p1->Stok), c = projected(F.p2->Stok);
        // Drawn in both windings, so that coverage does not depend on which way a face is turned.
        r.PrimitiveFlatZ(a, b, c, -1);
        r.PrimitiveFlatZ(a, c, b, -1);
    }
    std::vector<float> depth((size_t)SIDE * SIDE), E((size_t)SIDE * SIDE), F((size_t)SIDE * SIDE);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            const float z = r.GetZ(x, y);
            // Real depths end at 1, so anything above 10 is the clear value of an uncovered pixel
            // and becomes empty.
            depth[(size_t)y * SIDE + x] = z > 10 ? 0.0f : z;
        }
    r.Free();
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            // The 9 x 9 minimum pulls the silhouette in by 4 cells wherever it borders on empty
            // pixels.
            float m = 1.0f;
            for (int j = std::max(y - 4, 0); j <= std::min(y + 4, SIDE - 1); j++)
                for (int i = std::max(x - 4, 0); i <= std::min(x + 4, SIDE - 1); i++) m = std::min(m, depth[(size_t)j * SIDE + i]);
            E[(size_t)y * SIDE + x] = m;
        }
    float weight[13][13];
    for (int j = -6; j <= 6; j++)
        for (int i = -6; i <= 6; i++) weight[j + 6][i + 6] = std::max(1.0f - std::sqrt((float)(i * i + j * j)) / 36.0f, 0.0f);
    for (int y = 0; y < SIDE; y++)
        for (int x = 0; x < SIDE; x++) {
            float s = 0, w = 0;
            for (int j = std::max(y - 6, 0); j <= std::min(y + 6, SIDE - 1); j++)
                for (int i = std::max(x - 6, 0); i <= std::min(x + 6, SIDE - 1); i++) {
                    const float k = weight[j - y + 6][i - x + 6];
                    s += k * E[(size_t)j * SIDE + i];
                    w += k;
                }
            // Dividing by the weights actually used keeps windows cut by the image border at the
            // same level as whole ones.
            F[(size_t)y * SIDE + x] = w > 0 ? s / w : 0.0f;
        }
    const float L = 0.333f * std::sqrt(comp(ext, K[0]) * comp(ext, K[0]) + comp(ext, K[1]) * comp(ext, K[1]));
    const float e = comp(ext, K[2]);
    for (int v = 0; v < object->nVertices; v++) {
        CVertex& V = object->Vertices[v];
        if (V.tag != 0 && V.tag != 2) continue;
        const CVector p = projected(V.Stok);
        const int h = 288 + edgeSteps(F.data(), SIDE, (int)p.x, (int)p.y, 288);
        const float c = V.tag == 0 ? -0.0378f : -0.0225f;
        // With screen extents 3 and 4, L is 1.665; a step sum of 0 leaves h at 288 and moves a tag
        // 0 vertex by about -0.0354, a sum of 800 by about -0.134.
        const float move = (float)h * L / (512.0f * e) * c * e;
        if (K[2] == 0) V.Stok.x += move;
        else if (K[2] == 1) V.Stok.y += move;
        else V.Stok.z += move;
    }
    object->Modified = 1;
}

float weigthSDF(float* field, int x, int y, float, int size, int n, float d)
{
    // For n = 10, a sum of 40 and d = 2 the result is 50 x 0.333 / 2 x 0.09, about 0.749.
    const int sum = n > 1 ? edgeSteps(field, size, x, y, n) : 0;
    return ((float)n + (float)sum) * 0.333f / d * 0.09f;
}
