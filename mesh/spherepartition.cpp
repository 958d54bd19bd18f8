// Collision preparation of a mesh: per-face bounding spheres, boxes and edge ownership, and the
// division of the object's box into at most 4 x 4 x 4 cells covered by spheres.
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/pointhash.h"

void CObject3D::CalculateSphereFaceOnCoef1()
{
    Calculate();
    for (int i = 0; i < nFaces; i++) {
        CFace& f = Faces[i];
        const CVertex* v[3] = {&Vertices[f.v0], &Vertices[f.v1], &Vertices[f.v2]};
        CVector c = {(v[0]->Stok.x + v[1]->Stok.x + v[2]->Stok.x) / 3.0f,
                     (v[0]->Stok.y + v[1]->Stok.y + v[2]->Stok.y) / 3.0f,
                     (v[0]->Stok.z + v[1]->Stok.z + v[2]->Stok.z) / 3.0f};
        float r2 = 0.0f;
        for (int k = 0; k < 3; k++) {
            CVector d = {v[k]->Stok.x - c.x, v[k]->Stok.y - c.y, v[k]->Stok.z - c.z};
            float l2 = d.Norme2();
            if (l2 > r2) r2 = l2;
        }
        f.coef = r2 > 0.0f ? std::sqrt(r2) : 0.0f;
        float W[3], half[3];
        for (int axis = 0; axis < 3; axis++) {
            float p[3];
            for (int k = 0; k < 3; k++) p[k] = (&v[k]->Calc.x)[axis];
            W[axis] = (p[0] + p[1] + p[2]) / 3.0f;
            float lo = W[axis], hi = W[axis];
            for (int k = 0; k < 3; k++) {
                if (p[k] < lo) lo = p[k];
                if (p[k] > hi) hi = p[k];
            }
            half[axis] = W[axis] - lo > hi - W[axis] ? W[axis] - lo : hi - W[axis];
        }
        f.mp0.x = W[0];
        f.mp0.y = W[1];
        f.mp1.x = W[2];
        f.mp1.y = half[0];
        f.mp2.x = half[1];
        f.mp2.y = half[2];
    }

    if (EdgesD) {
        EdgesD->Free();
        delete EdgesD;
    }
    EdgesD = new EdgeListD();
    EdgesD->Init(3 * nFaces);

    // Weld classes on local positions; the last (highest) representative within reach wins.
    // The candidates come from a point hash (every vertex within reach is among them, in index
    // order), so the classes are those of a comparison with every earlier vertex.
    std::vector<int> cls(nVertices > 0 ? nVertices : 0);
    const float sm = SMALLF;
    PointHash hash;
    if (nVertices > 0 && sm > 0.0f) hash.Build(&Vertices[0].Stok, sizeof(CVertex), nVertices, std::sqrt(sm));
    std::vector<int> cand;
    for (int i = 0; i < nVertices; i++) {
        cls[i] = i;
        cand.clear();
        hash.Query(Vertices[i].Stok, 0, i, cand);
        for (auto it = cand.rbegin(); it != cand.rend(); ++it) {
            const int j = *it;
            if (cls[j] != j) continue;
            CVector d = {Vertices[i].Stok.x - Vertices[j].Stok.x, Vertices[i].Stok.y - Vertices[j].Stok.y,
                         Vertices[i].Stok.z - Vertices[j].Stok.z};
            if (d.Norme2() < sm) {
                cls[i] = j;
                break;
            }
        }
    }
    // Every distinct edge once, in the direction it is first met (AddEdge3 of every face edge),
    // found through a hash of its two ends; a face owns an edge met first in its own direction.
    auto pairKey = [](int a, int b) {
        uint32_t lo = (uint32_t)(a < b ? a : b), hi = (uint32_t)(a < b ? b : a);
        return ((uint64_t)lo << 32) | hi;
    };
    std::unordered_map<uint64_t, int> firstFrom;  // unordered pair -> the start of its record
    firstFrom.reserve(3 * (size_t)(nFaces > 0 ? nFaces : 0));
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        const int c[3] = {cls[f.v0], cls[f.v1], cls[f.v2]};
        for (int e = 0; e < 3; e++) {
            const int a = c[e], b = c[(e + 1) % 3];
            if (firstFrom.emplace(pairKey(a, b), a).second) EdgesD->AddEdge0(a, b, 0);
        }
    }
    auto owned = [&](int a, int b) {
        // A loop edge (a, a) is open in both readings of its one record.
        auto it = firstFrom.find(pairKey(a, b));
        return it != firstFrom.end() && it->second == a ? 1 : 0;
    };
    for (int i = 0; i < nFaces; i++) {
        CFace& f = Faces[i];
        f.f01 = owned(cls[f.v0], cls[f.v1]);
        f.f12 = owned(cls[f.v1], cls[f.v2]);
        f.f20 = owned(cls[f.v2], cls[f.v0]);
    }
}

SPHERE_PARTITION* CObject3D::CreateSpherePartition(int a)
{
    SPHERE_PARTITION* sp = new SPHERE_PARTITION();
    CVector mn, mx;
    StokBox(this, mn, mx);
    if (nVertices <= 0) mn = mx = CVector{0.0f, 0.0f, 0.0f};  // no box: one empty cell at the origin
    float e[3] = {mx.x - mn.x, mx.y - mn.y, mx.z - mn.z};
    float emax = e[0];
    if (e[1] > emax) emax = e[1];
    if (e[2] > emax) emax = e[2];
    // A box of no extent (all vertices at one point) has one cell; the scale would divide by 0.
    float s = emax > 0.0f ? (float)a / emax : 0.0f;
    int cnt[3];
    for (int k = 0; k < 3; k++) {
        float q = e[k] * s;
        int c = q >= 1.0f ? (q >= 4.0f ? 4 : (int)std::floor(q)) : 1;
        cnt[k] = c;
    }
    sp->nx = cnt[0];
    sp->ny = cnt[1];
    sp->nz = cnt[2];
    int N;
    float E;
    if (cnt[2] > cnt[0] && cnt[2] > cnt[1]) {
        N = cnt[2];
        E = e[2];
    } else if (cnt[1] > cnt[0]) {
        N = cnt[1];
        E = e[1];
    } else {
        N = cnt[0];
        E = e[0];
    }
    float radius = 2.0f * E / (float)N;
    for (int c = 0; c < 64; c++) sp->cells[c].used = 0;
    for (int k = 0; k < cnt[2]; k++)
        for (int j = 0; j < cnt[1]; j++)
            for (int i = 0; i < cnt[0]; i++) {
                SPHERE_PARTITION_CELL& cell = sp->cells[i + 4 * j + 16 * k];
                cell.centre = {mn.x + ((float)i + 0.5f) * e[0] / (float)cnt[0],
                               mn.y + ((float)j + 0.5f) * e[1] / (float)cnt[1],
                               mn.z + ((float)k + 0.5f) * e[2] / (float)cnt[2]};
                cell.radius = radius;
                cell.used = 1;
            }
    auto cellOf = [](float x, float lo, float ext, int n) {
        if (!(ext > 0.0f)) return 0;
        float q = (x - lo) * (float)(n - 1) / ext;
        int c = (int)q;  // toward zero
        if (c < 0) c = 0;
        if (c > 3) c = 3;
        return c;
    };
    for (int i = 0; i < nVertices; i++) {
        const CVector& p = Vertices[i].Stok;
        int cx = cellOf(p.x, mn.x, e[0], cnt[0]);
        int cy = cellOf(p.y, mn.y, e[1], cnt[1]);
        int cz = cellOf(p.z, mn.z, e[2], cnt[2]);
        Vertices[i].group = (short)(cz * 16 + cy * 4 + cx);
    }
    for (int i = 0; i < nFaces; i++) {
        CFace& f = Faces[i];
        int g0 = Vertices[f.v0].group, g1 = Vertices[f.v1].group, g2 = Vertices[f.v2].group;
        int g = (g2 == g0 || g2 == g1) ? g2 : (g0 == g1 ? g1 : g0);
        f.cell = (unsigned char)(g & 0xFF);
    }
    return sp;
}
