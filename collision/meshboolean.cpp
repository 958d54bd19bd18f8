// Union, difference and intersection of two closed meshes from the one-sided booleans: each
// operand is cut by the other's solid, the kept halves are joined, welded by position and
// closed again where the two cuttings left vertices on one side of an edge only.
#include "collision/bspvolumic.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace {

// A copy placed in the world: Stok = world position, no rotation, no offset.
CObject3D* worldCopy(CObject3D* o)
{
    CObject3D* w = o->Duplicate2();
    w->Calculate();
    for (int i = 0; i < w->nVertices; i++) w->Vertices[i].Stok = w->Vertices[i].Calc;
    w->Coo.Init(0, 0, 0);
    w->Rot.Init(0, 0, 0);
    w->nKeys = 0;  // the morph keys stay in the copy's source space; the boolean ignores them
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        delete[] w->Keys[k];
        w->Keys[k] = nullptr;
    }
    w->CalculateNormals(-1);
    w->Calculate();
    return w;
}

float diagonal(const CObject3D* o)
{
    if (o->nVertices <= 0) return 0.0f;
    CVector mn = o->Vertices[0].Stok, mx = mn;
    for (int i = 1; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        mn.x = std::min(mn.x, p.x);
        mn.y = std::min(mn.y, p.y);
        mn.z = std::min(mn.z, p.z);
        mx.x = std::max(mx.x, p.x);
        mx.y = std::max(mx.y, p.y);
        mx.z = std::max(mx.z, p.z);
    }
    return vsub(mx, mn).Norme();
}

// Distance of p from the segment a-b and its parameter along it.
float segmentDistance(const CVector& p, const CVector& a, const CVector& b, float* t)
{
    CVector ab = vsub(b, a);
    float l2 = vdot(ab, ab);
    if (!(l2 > 0.0f)) {
        *t = 0.0f;
        return vsub(p, a).Norme();
    }
    *t = vdot(vsub(p, a), ab) / l2;
    CVector q = vadd(a, vscale(ab, *t));
    return vsub(p, q).Norme();
}

// Drops faces that repeat a vertex or have no area, then splits every face along whose edge
// other vertices of the mesh lie (T-junctions left by the two cuttings), until every directed
// edge has its opposite or nothing more can be split.
void closeSeams(CObject3D* o, float tol)
{
    struct Tri {
        int v[3];
        CFace src;
    };
    std::vector<Tri> tris;
    const float area2 = tol * tol;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        if (f.v0 == f.v1 || f.v1 == f.v2 || f.v2 == f.v0) continue;
        const CVector& a = o->Vertices[f.v0].Stok;
        const CVector& b = o->Vertices[f.v1].Stok;
        const CVector& c = o->Vertices[f.v2].Stok;
        CVector n = vcross(vsub(b, a), vsub(c, a));
        float longest = std::max(vsub(b, a).Norme(), std::max(vsub(c, b).Norme(), vsub(a, c).Norme()));
        if (!(n.Norme() > area2 + tol * longest)) continue;  // collinear corners: the repair rejoins it
        tris.push_back({{f.v0, f.v1, f.v2}, f});
    }
    for (int pass = 0; pass < 16; pass++) {
        std::map<std::pair<int, int>, int> count;
        for (const Tri& t : tris)
            for (int k = 0; k < 3; k++) count[{t.v[k], t.v[(k + 1) % 3]}]++;
        std::vector<char> onOpen(o->nVertices, 0);
        bool open = false;
        for (const auto& e : count) {
            auto it = count.find({e.first.second, e.first.first});
            int back = it == count.end() ? 0 : it->second;
            if (e.second > back) {
                onOpen[e.first.first] = onOpen[e.first.second] = 1;
                open = true;
            }
        }
        if (!open) break;
        std::vector<int> candidates;
        for (int i = 0; i < o->nVertices; i++)
            if (onOpen[i]) candidates.push_back(i);
        std::vector<Tri> next;
        bool changed = false;
        for (const Tri& t : tris) {
            int split = -1;
            std::vector<std::pair<float, int>> on;
            for (int k = 0; k < 3 && split < 0; k++) {
                int a = t.v[k], b = t.v[(k + 1) % 3];
                auto it = count.find({b, a});
                if (it != count.end() && it->second >= count[{a, b}]) continue;
                const CVector& A = o->Vertices[a].Stok;
                const CVector& B = o->Vertices[b].Stok;
                float len = vsub(B, A).Norme();
                if (!(len > 0.0f)) continue;
                for (int v : candidates) {
                    if (v == a || v == b) continue;
                    float s;
                    float d = segmentDistance(o->Vertices[v].Stok, A, B, &s);
                    if (d < tol && s * len > tol && (1.0f - s) * len > tol) on.push_back({s, v});
                }
                if (!on.empty()) split = k;
            }
            if (split < 0) {
                next.push_back(t);
                continue;
            }
            std::sort(on.begin(), on.end());
            int a = t.v[split], b = t.v[(split + 1) % 3], c = t.v[(split + 2) % 3];
            int prev = a;
            for (const auto& p : on) {
                if (p.second == prev) continue;
                next.push_back({{prev, p.second, c}, t.src});
                prev = p.second;
            }
            next.push_back({{prev, b, c}, t.src});
            changed = true;
        }
        tris.swap(next);
        if (!changed) break;
    }
    // Rewrite the faces.
    CFace* faces = new CFace[tris.empty() ? 1 : tris.size()];
    for (size_t i = 0; i < tris.size(); i++) {
        faces[i] = tris[i].src;
        faces[i].Init(tris[i].v[0], tris[i].v[1], tris[i].v[2]);
    }
    delete[] o->Faces;
    o->Faces = faces;
    o->nFaces = (int)tris.size();
    o->SetFaces();
}

// Closes the small holes the two cuttings can leave where a sliver of a cell falls on different
// sides for the two operands: every loop of open edges whose area is a tiny part of the surface
// gets a fan of faces. Larger loops are left open: they are real defects, not seams.
void fillSlivers(CObject3D* o)
{
    std::multimap<int, int> open;  // a -> b for directed edges without their reverse
    std::map<std::pair<int, int>, int> count;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) count[{v[k], v[(k + 1) % 3]}]++;
    }
    for (const auto& e : count) {
        auto it = count.find({e.first.second, e.first.first});
        int extra = e.second - (it == count.end() ? 0 : it->second);
        for (int k = 0; k < extra; k++) open.insert({e.first.first, e.first.second});
    }
    if (open.empty()) return;
    double total = 0.0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        const CVector& a = o->Vertices[f.v0].Stok;
        total += 0.5 * vcross(vsub(o->Vertices[f.v1].Stok, a), vsub(o->Vertices[f.v2].Stok, a)).Norme();
    }
    std::vector<std::array<int, 3>> added;
    while (!open.empty()) {
        std::vector<int> loop;
        int start = open.begin()->first;
        int cur = start;
        bool closed = false;
        for (size_t guard = 0; guard <= count.size(); guard++) {
            auto it = open.find(cur);
            if (it == open.end()) break;
            loop.push_back(cur);
            cur = it->second;
            open.erase(it);
            if (cur == start) {
                closed = true;
                break;
            }
        }
        if (!closed || loop.size() < 3) continue;
        CVector area = vmake(0, 0, 0);
        const CVector& p0 = o->Vertices[loop[0]].Stok;
        for (size_t i = 1; i + 1 < loop.size(); i++)
            area = vadd(area, vcross(vsub(o->Vertices[loop[i]].Stok, p0), vsub(o->Vertices[loop[i + 1]].Stok, p0)));
        if (!(0.5 * area.Norme() < 1e-4 * total)) continue;
        for (size_t i = 1; i + 1 < loop.size(); i++) added.push_back({loop[0], loop[i + 1], loop[i]});
    }
    if (added.empty()) return;
    CFace* faces = new CFace[o->nFaces + added.size()];
    std::memcpy(static_cast<void*>(faces), o->Faces, sizeof(CFace) * (size_t)o->nFaces);
    for (size_t i = 0; i < added.size(); i++) {
        CFace& f = faces[o->nFaces + i];
        f = o->nFaces > 0 ? o->Faces[0] : CFace();
        f.Init(added[i][0], added[i][1], added[i][2]);
    }
    delete[] o->Faces;
    o->Faces = faces;
    o->nFaces += (int)added.size();
    o->SetFaces();
}

}  // namespace

CObject3D* MeshBoolean(CObject3D* a, CObject3D* b, int kind)
{
    CObject3D* A = worldCopy(a);
    CObject3D* B = worldCopy(b);
    // Faces shared by the two surfaces are kept once: the tolerance sign decides on which side
    // of a coplanar face of the other operand a piece falls.
    int opA = kind == MESH_INTERSECT ? 1 : 2;
    int opB = kind == MESH_UNION ? 2 : 1;
    float cA = kind == MESH_UNION ? -1.0f : 1.0f;
    float cB = kind == MESH_UNION ? 1.0f : -1.0f;
    // Both halves by Boolean2Parts: its pieces are classified against the tree of the whole
    // other operand, so faces far from the touching region fall on the right side.
    CObject3D* P1 = nullptr;
    CObject3D* P2 = nullptr;
    CObject3D* rest = nullptr;
    {
        CBSPVolumic t;
        t.Coplanar = true;
        t.Boolean2Parts(A, B, opA, 1.0f, cA, &P1, &rest);
        ReleaseObject(rest);
    }
    {
        CBSPVolumic t;
        t.Coplanar = true;
        t.Boolean2Parts(B, A, opB, 1.0f, cB, &P2, &rest);
        ReleaseObject(rest);
    }
    float diag = std::max(diagonal(A), diagonal(B));
    ReleaseObject(A);
    ReleaseObject(B);
    if (!P1 && !P2) return nullptr;
    if (P2 && kind == MESH_SUBTRACT) P2->InverseOrientation(1);
    CObject3D* R = P1 ? P1 : P2;
    if (P1 && P2) {
        R->Add(P2);
        ReleaseObject(P2);
    }
    for (int i = 0; i < R->nFaces; i++) R->Faces[i].tag = 0;
    float tol = std::max(diag * 2e-5f, 1e-6f);
    CObject3D* W = R->ConvertLinearFull(tol, -1.0f);
    ReleaseObject(R);
    if (!W) return nullptr;
    closeSeams(W, tol);
    fillSlivers(W);
    CopyObjectName(W, a);
    W->Coo.Init(0, 0, 0);
    W->Rot.Init(0, 0, 0);
    W->CalculateNormals(-1);
    W->Calculate();
    return W;
}
