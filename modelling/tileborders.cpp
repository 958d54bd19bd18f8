#include "modelling/tileborders.h"

#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/flatten.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

const char* const NOT_A_GRID = "Cannot make raccordable other sort of grid mesh.";
// The match search starts from a difference of 10000: wider meshes would be matched wrongly.
constexpr float MATCH_START = 10000.0f;

void say(const char* text)
{
    if (POK_INFO) POK_INFO(text);
}

int closest(const CVector* list, int n, float v, float CVector::*key, float start)
{
    float best = start;
    int k = -1;
    for (int i = 0; i < n; i++) {
        const float d = std::fabs(list[i].*key - v);
        if (d < best) {
            best = d;
            k = i;
        }
    }
    return k;
}

void sortBy(CVector* list, int n, float CVector::*key)
{
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            if (list[j].*key < list[i].*key) std::swap(list[i], list[j]);
}

using Triangle = std::array<CVector, 3>;

// The first maximum of a score (only strictly larger scores replace it, from 0).
struct Best {
    float score = 0;
    bool set = false;
    CVector p{};
    void offer(const CVector& q, float s) {
        if (s > score) {
            score = s;
            p = q;
            set = true;
        }
    }
};

// One strip beyond the dense side, its rim at `out` along the across axis holding copies of the
// sparse side. along: the key the lists are sorted by (x for the z strip); across: the other.
// highSide: the strip lies beyond the high side of across. zStrip picks the windings of the z
// strip (the x strip's are the other way for the same side). rim receives every outer vertex
// placed, dense every dense vertex used.
void strip(const std::vector<CVector>& dense, const std::vector<CVector>& sparse, float out, float CVector::*along,
           float CVector::*across, bool highSide, bool zStrip, std::vector<Triangle>& faces,
           std::vector<CVector>& rim, std::vector<CVector>& denseUsed)
{
    auto outer = [&](int k) {
        CVector s = sparse[(size_t)k];
        s.*across = out;
        rim.push_back(s);
        return s;
    };
    // The z strip beyond its high side and the x strip beyond its low side share one winding.
    const bool first = highSide == zStrip;
    auto mainFace = [&](const CVector& d0, const CVector& d1, const CVector& s) {
        faces.push_back(first ? Triangle{d0, d1, s} : Triangle{d0, s, d1});
    };
    auto fill = [&](const CVector& d0, int from, int to) {
        for (int k = from; k < to; k++) {
            const CVector a = outer(k), b = outer(k + 1);
            faces.push_back(first ? Triangle{d0, b, a} : Triangle{d0, a, b});
        }
    };
    const int nd = (int)dense.size(), ns = (int)sparse.size();
    int previous = -1;
    for (int i = 0; i + 1 < nd; i++) {
        const CVector& d0 = dense[(size_t)i];
        const CVector& d1 = dense[(size_t)i + 1];
        denseUsed.push_back(d0);
        denseUsed.push_back(d1);
        int j = 0;
        if (i > 0) {
            j = closest(sparse.data(), ns, d1.*along, along, MATCH_START);
            if (j < 0) j = 0;
        }
        mainFace(d0, d1, outer(j));
        if (previous >= 0 && previous < j) fill(d0, previous, j);
        previous = j;
    }
    // The rest of the sparse side, fanned from the last dense vertex: a fan from the last pair's
    // first vertex would overlap that pair's triangle and leave the corner by its second open.
    if (previous >= 0 && previous < ns - 1) fill(dense[(size_t)nd - 1], previous, ns - 1);
}

}  // namespace

int FER_closestX(CVector* list, int n, CVector& p) { return closest(list, n, p.x, &CVector::x, MATCH_START); }
int FER_closestZ(CVector* list, int n, CVector& p) { return closest(list, n, p.z, &CVector::z, MATCH_START); }
int indexTabSupX(CVector& p, CVector* list, int n) { return closest(list, n, p.x, &CVector::x, 1000.0f); }
int indexTabSupZ(CVector& p, CVector* list, int n) { return closest(list, n, p.z, &CVector::z, 1000.0f); }
void sortVX(CVector* list, int n) { sortBy(list, n, &CVector::x); }
void sortVZ(CVector* list, int n) { sortBy(list, n, &CVector::z); }

bool IntersectObjectApprox(CObject3D* obj, CVector& a, CVector& b)
{
    for (int j = 0; j < obj->nFaces; j++)
        if (obj->IntersectFaceApprox(a, b, &obj->Faces[j])) return true;
    return false;
}

void FlattenEdgesRaccordable(CObject3D* obj, int invert, int mode)
{
    CObject3D* o = obj;
    // 1. The segment tests read the world positions: the local shape.
    CVector mn, mx;
    Box(o, mn, mx);
    const float dx = mx.x - mn.x, dz = mx.z - mn.z;
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Calc = o->Vertices[i].Stok;
        o->Vertices[i].NormCalc = o->Vertices[i].Norm;
    }
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].NormCalc = o->Faces[j].Norm;
    // 2. The grid test: 44 vertical probes over the box.
    if (o->nFaces <= 0 || !(dx <= MATCH_START) || !(dz <= MATCH_START)) {
        say(NOT_A_GRID);
        return;
    }
    for (int k = 1; k <= 11; k++) {
        const float t = (float)k / 12.0f;
        const float at[4][2] = {{mn.x + t * dx, mn.z + dz / 6.0f},
                                {mn.x + t * dx, mn.z + 5.0f * dz / 6.0f},
                                {mn.x + dx / 6.0f, mn.z + t * dz},
                                {mn.x + 5.0f * dx / 6.0f, mn.z + t * dz}};
        for (const auto& p : at) {
            CVector a = vmake(p[0], mn.y - 2.0f, p[1]), b = vmake(p[0], mx.y + 2.0f, p[1]);
            if (!IntersectObjectApprox(o, a, b)) {
                say(NOT_A_GRID);
                return;
            }
        }
    }
    // 3. The border.
    o->SetF012Near();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    auto edgeEnds = [&](int j, int k) -> std::pair<CVertex*, CVertex*> {
        const CFace& f = o->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        return {&o->Vertices[c[k]], &o->Vertices[c[(k + 1) % 3]]};
    };
    auto open = [&](int j, int k) {
        const CFace& f = o->Faces[j];
        const int nb[3] = {f.f01, f.f12, f.f20};
        return nb[k] < 0;
    };
    for (int j = 0; j < o->nFaces; j++)
        for (int k = 0; k < 3; k++) {
            if (!open(j, k)) continue;
            auto [a, b] = edgeEnds(j, k);
            if (mode != 0 && !CheckFaceEdge(o, a->Stok, b->Stok, j)) continue;
            a->tag = b->tag = 1;
        }
    // 4. The centre of the border.
    int nb = 0;
    double sx = 0, sz = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag) {
            nb++;
            sx += o->Vertices[i].Stok.x;
            sz += o->Vertices[i].Stok.z;
        }
    if (nb == 0) {
        say("nb==0");
        return;
    }
    const float cx = (float)(sx / nb), cz = (float)(sz / nb);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    // 5. The sides, by each free border edge's dominant direction.
    const short texture = o->Faces[0].nT;
    double length = 0;
    int nd = 0;
    for (int j = 0; j < o->nFaces; j++)
        for (int k = 0; k < 3; k++) {
            if (!open(j, k)) continue;
            auto [a, b] = edgeEnds(j, k);
            if (!CheckFaceEdge(o, a->Stok, b->Stok, j)) continue;
            const CVector e = vsub(b->Stok, a->Stok);
            length += e.Norme();
            nd++;
            int bit = 0;
            if (std::fabs(e.x) > std::fabs(e.z)) {
                if (a->Stok.z < cz) bit = 1;
                else if (a->Stok.z > cz) bit = 2;
            } else if (std::fabs(e.z) > std::fabs(e.x)) {
                if (a->Stok.x < cx) bit = 8;
                else if (a->Stok.x > cx) bit = 4;
            }
            a->tag |= bit;
            b->tag |= bit;
        }
    if (nd == 0) {
        say("nd==0");
        return;
    }
    const float L = (float)(length / nd);
    // 6. Straightening, and the four side lists.
    double sum[4] = {0, 0, 0, 0};
    int count[4] = {0, 0, 0, 0};
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        const int bits[4] = {1, 2, 4, 8};
        for (int s = 0; s < 4; s++)
            if (v.tag & bits[s]) {
                sum[s] += s < 2 ? v.Stok.z : v.Stok.x;
                count[s]++;
            }
    }
    auto mean = [&](int s) { return count[s] ? (float)(sum[s] / count[s]) : 0.0f; };
    const float z1 = mean(0), z2 = mean(1), x4 = mean(2), x8 = mean(3);
    std::vector<CVector> lowZ, highZ, highX, lowX;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (v.tag & 1) {
            v.Stok.z = z1;
            lowZ.push_back(v.Stok);
        }
        if (v.tag & 2) {
            v.Stok.z = z2;
            highZ.push_back(v.Stok);
        }
        if (v.tag & 4) {
            v.Stok.x = x4;
            highX.push_back(v.Stok);
        }
        if (v.tag & 8) {
            v.Stok.x = x8;
            lowX.push_back(v.Stok);
        }
    }
    sortVX(lowZ.data(), (int)lowZ.size());
    sortVX(highZ.data(), (int)highZ.size());
    sortVZ(highX.data(), (int)highX.size());
    sortVZ(lowX.data(), (int)lowX.size());
    // 7. Where the strips go: beyond the side with more vertices.
    const bool zHigh = highZ.size() > lowZ.size(), xHigh = highX.size() > lowX.size();
    const float zOut = zHigh ? z2 + L : z1 - L, xOut = xHigh ? x4 + L : x8 - L;
    const std::vector<CVector>& zDense = zHigh ? highZ : lowZ;
    const std::vector<CVector>& zSparse = zHigh ? lowZ : highZ;
    const std::vector<CVector>& xDense = xHigh ? highX : lowX;
    const std::vector<CVector>& xSparse = xHigh ? lowX : highX;
    // 8, 9. The strips; a side pair without two vertices on its dense side and one on the other
    // has none.
    std::vector<Triangle> faces;
    std::vector<CVector> zRim, xRim, zDenseUsed, xDenseUsed;
    const bool zOk = zDense.size() >= 2 && !zSparse.empty(), xOk = xDense.size() >= 2 && !xSparse.empty();
    if (zOk) strip(zDense, zSparse, zOut, &CVector::x, &CVector::z, zHigh, true, faces, zRim, zDenseUsed);
    if (xOk) strip(xDense, xSparse, xOut, &CVector::z, &CVector::x, xHigh, false, faces, xRim, xDenseUsed);
    // 10. The corner between them.
    if (zOk && xOk) {
        Best P1, P2, P3;
        for (const CVector& p : zDenseUsed) P1.offer(p, (p.x - cx) * (xOut - cx));
        for (const CVector& p : zRim) P2.offer(p, (p.x - cx) * (xOut - cx));
        for (const CVector& p : xRim) P3.offer(p, (p.z - cz) * (zOut - cz));
        const std::vector<CVector>& opposite = xOut > cx ? lowX : highX;
        if (P1.set && P2.set && P3.set && !opposite.empty()) {
            const float h = zOut > cz ? opposite.front().y : opposite.back().y;
            const CVector P4 = vmake(xOut, h, zOut);
            faces.push_back(Triangle{P1.p, P3.p, P2.p});
            faces.push_back(Triangle{P2.p, P3.p, P4});
        }
    }
    // 11. The strip object, appended unwelded.
    if (!faces.empty()) {
        const int n = (int)faces.size();
        CObject3D* s = new CObject3D();
        if (!s->Init(3 * n, n)) {
            delete s;
            say("Not enough memory for the tile's strips.");
            return;
        }
        for (int f = 0; f < n; f++) {
            for (int k = 0; k < 3; k++) {
                CVertex& v = s->Vertices[3 * f + k];
                v.Stok = faces[(size_t)f][(size_t)k];
                v.Map.x = v.Map.y = 0;
                v.Diffuse.Init(0, 0, 0, 0);
                v.tag = v.tag2 = 0;
            }
            CFace& F = s->Faces[f];
            F.Init(3 * f, 3 * f + 1, 3 * f + 2);
            F.nT = texture;
            F.tag = F.tag2 = 0;
            F.Flag = 0;
        }
        s->SetFaces();
        s->CalculateNormals(-1);
        if (invert) s->InverseOrientation();
        o->Add(s);
        ReleaseObject(s);
    }
    o->Modified = 1;
}
