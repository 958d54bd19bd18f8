#include "pointcloud/delaunaycorrections.h"

#include "mesh/edges.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

void dispose(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// Face f is (x, y, z) up to rotation.
bool isRotationOf(const CFace& f, int x, int y, int z)
{
    return (f.v0 == x && f.v1 == y && f.v2 == z) || (f.v0 == y && f.v1 == z && f.v2 == x) ||
           (f.v0 == z && f.v1 == x && f.v2 == y);
}

// The corner of g off its edge that runs from `from` to `to`, or -1 when no edge of g runs so.
int cornerOffDirected(const CFace& g, int from, int to)
{
    if (g.v0 == from && g.v1 == to) return g.v2;
    if (g.v1 == from && g.v2 == to) return g.v0;
    if (g.v2 == from && g.v0 == to) return g.v1;
    return -1;
}

// The neighbour of g across its edge joining p and q (in either direction), -1 when none.
int neighbourAcross(const CFace& g, int p, int q)
{
    auto is = [&](int x, int y) { return (x == p && y == q) || (x == q && y == p); };
    if (is(g.v0, g.v1)) return g.f01;
    if (is(g.v1, g.v2)) return g.f12;
    if (is(g.v2, g.v0)) return g.f20;
    return -1;
}

}  // namespace

CObject3D* DelaunayDoublesCorrections(CObject3D* object, int orientation)
{
    CObject3D* W = object ? ConvertLinear(object, SMALLF, 100.0f, 1) : nullptr;
    dispose(object);
    if (!W) return nullptr;
    W->SetF012();

    std::vector<std::vector<int>> facesOf(W->nVertices);
    for (int j = 0; j < W->nFaces; j++) {
        const CFace& f = W->Faces[j];
        facesOf[f.v0].push_back(j);
        facesOf[f.v1].push_back(j);
        facesOf[f.v2].push_back(j);
        W->Faces[j].tag = 0;
    }

    const bool forward = orientation >= 0;
    for (int j = 0; j < W->nFaces; j++) {
        const CFace f = W->Faces[j];
        const int corners[3] = {f.v0, f.v1, f.v2};
        const int across[3] = {f.f01, f.f12, f.f20};
        for (int k = 0; k < 3; k++) {
            const int p = corners[k], q = corners[(k + 1) % 3], r = corners[(k + 2) % 3];
            const int N = across[k];
            if (N < 0) continue;
            const CFace& n = W->Faces[N];
            const int B = cornerOffDirected(n, q, p);
            if (B < 0) continue;
            // The quad p, B, q, r covered again by its other diagonal B-r.
            for (int F : facesOf[q]) {
                if (F == j || F == N) continue;
                const CFace& g = W->Faces[F];
                if (forward ? isRotationOf(g, B, q, r) : isRotationOf(g, B, r, q)) W->Faces[F].tag = 1;
            }
            // A face spanning the fan j, N, K around p.
            int K = -1;
            if (cornerOffDirected(n, p, B) >= 0) K = neighbourAcross(n, p, B);
            if (K < 0) continue;
            const int O = cornerOffDirected(W->Faces[K], B, p);
            if (O < 0) continue;
            for (int F : facesOf[p]) {
                if (F == K || F == j || F == N) continue;
                const CFace& g = W->Faces[F];
                if (forward ? isRotationOf(g, r, p, O) : isRotationOf(g, r, O, p)) W->Faces[F].tag = 1;
            }
        }
    }

    CObject3D* result = W->DuplicateSelected2(0);
    dispose(W);
    // The extraction leaves these as the allocation left them (what was on the heap before):
    // cleared, so that the same cloud gives the same record.
    if (result) {
        for (int i = 0; i < result->nVertices; i++) {
            result->Vertices[i].coef = 0;
            result->Vertices[i].tag = 0;
        }
        for (int j = 0; j < result->nFaces; j++) {
            CFace& f = result->Faces[j];
            f.Center = vmake(0, 0, 0);
            f.coef = 0;
            f.Flag = 0;
        }
    }
    return result;
}

void CompleteEdgesFaces(CObject3D* object)
{
    if (!object || object->nFaces <= 0) return;
    object->SetF012();
    EdgeListD table;
    table.Init(3 * object->nFaces);
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& f = object->Faces[j];
        if (f.f01 < 0) table.AddEdge2(f.v1, f.v0);
        if (f.f12 < 0) table.AddEdge2(f.v2, f.v1);
        if (f.f20 < 0) table.AddEdge2(f.v0, f.v2);
    }
    const int n = table.nList;
    // The records are copied: the marks are ours. Edges are found by their start through an
    // index (in table order, so the scans meet them in the same order as a walk of the table).
    std::vector<EDGED> edges(table.List, table.List + n);
    table.Free();
    std::unordered_map<int, std::vector<int>> from;
    for (int e = 0; e < n; e++) from[edges[e].a].push_back(e);
    static const std::vector<int> none;
    auto leaving = [&](int v) -> const std::vector<int>& {
        auto it = from.find(v);
        return it == from.end() ? none : it->second;
    };
    std::vector<char> used(n, 0);
    std::vector<int> added;
    for (int j = 0; j < n; j++) {
        if (used[j]) continue;
        const int a = edges[j].a, b = edges[j].b;
        for (int k : leaving(b)) {
            if (k == j || used[k]) continue;
            const int c = edges[k].b;
            for (int l : leaving(c)) {
                if (used[l]) continue;
                added.insert(added.end(), {a, b, c});
                used[l] = used[k] = used[j] = 1;
            }
        }
    }
    if (added.empty()) return;
    // One reallocation for all the new faces (adding them one by one would copy the face array
    // once per face); the normals come out as after the last of single additions.
    const int nf = object->nFaces, na = (int)added.size() / 3;
    CFace* faces = new CFace[nf + na];
    std::memcpy(static_cast<void*>(faces), object->Faces, sizeof(CFace) * (size_t)nf);
    std::memset(static_cast<void*>(faces + nf), 0, sizeof(CFace) * (size_t)na);
    for (int i = 0; i < na; i++) faces[nf + i].Init(added[3 * i], added[3 * i + 1], added[3 * i + 2]);
    delete[] object->Faces;
    object->Faces = faces;
    object->nFaces = nf + na;
    object->SetFaces();
    object->CalculateNormals(-1);
    object->Modified = 1;
}

bool IntersectFaceVector(CVector& p, CVector& q, CVector& a, CVector& b, CVector& c, CVector& n)
{
    const float da = vdot(n, a), dp = vdot(n, p), dq = vdot(n, q);
    if (!((dq - da) * (dp - da) < 0.0f)) return false;
    const float t = (dp - da) / (dp - dq);
    const CVector I = vadd(p, vscale(vsub(q, p), t));
    return vdot(n, vcross(vsub(I, a), vsub(b, a))) >= 0 && vdot(n, vcross(vsub(I, b), vsub(c, b))) >= 0 &&
           vdot(n, vcross(vsub(I, c), vsub(a, c))) >= 0;
}
