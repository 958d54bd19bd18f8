#include "modelling/subdivision.h"

#include "collision/bspvolumic.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"
#include "modelling/cleanup.h"
#include "modelling/highlight.h"
#include "modelling/welding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace {

bool commandCancelled() { return COMMAND_CANCEL.load(std::memory_order_relaxed); }

bool cancelled() { return SubdivisionCancelled(); }

// What a subdivision changes in its source (the order of its vertices, faces and morph keys, the
// faces' tags and coefficients), kept to be put back when a cancel stops it part-way: the object
// the user cancelled on stays as it was, as the command's log line and a replay of it say.
class SourceKept {
public:
    explicit SourceKept(CObject3D* s)
        : s(s), at(s->Vertices), vertices(s->Vertices, s->Vertices + s->nVertices), faces(s->Faces, s->Faces + s->nFaces)
    {
        for (int k = 0; k < s->nKeys && k < 1024; k++)
            if (s->Keys[k]) keys.emplace_back(k, std::vector<float>(s->Keys[k], s->Keys[k] + (size_t)s->nVertices * 6));
    }
    void putBack()
    {
        std::copy(vertices.begin(), vertices.end(), s->Vertices);
        std::copy(faces.begin(), faces.end(), s->Faces);
        for (const auto& key : keys) std::copy(key.second.begin(), key.second.end(), s->Keys[key.first]);
        // The kept faces point into the array the reordering freed.
        if (s->Vertices != at) s->SetFaces();
    }

private:
    CObject3D* s;
    const CVertex* at;
    std::vector<CVertex> vertices;
    std::vector<CFace> faces;
    std::vector<std::pair<int, std::vector<float>>> keys;
};

// The subdivision of s by run, which gives null when cancelled: s then as it was.
template <class Run>
CObject3D* keptOnCancel(CObject3D* s, Run run)
{
    if (cancelled()) return nullptr;
    SourceKept kept(s);
    CObject3D* r = run(s);
    if (!r) kept.putBack();
    return r;
}

CVector2 lerp2(const CVector2& a, const CVector2& b, float t)
{
    CVector2 r;
    r.Init(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    return r;
}

// The carry-over of both levels onto a result built from scratch.
void carry(CObject3D* r, CObject3D* s)
{
    std::memcpy(r->Name, s->Name, sizeof r->Name);
    CarryRebuildSettings(r, s, CARRY_STATUS2);
    r->VertexBufferFlag = s->VertexBufferFlag;
    r->Mode = s->Mode;
}

CObject3D* emptyResult(CObject3D* s)
{
    CObject3D* r = new CObject3D;
    carry(r, s);
    return r;
}

// The intermediate mesh: source vertices, edge points in edge-list order (two per edge at 1/3 and
// 2/3, or one midpoint), face centres (nine-way only), then the pieces of every kept face.
CObject3D* splitFaces(CObject3D* S, bool nine, int kept)
{
    const int nv = S->nVertices, E = EDGELIST_nList, per = nine ? 2 : 1;
    const long long total = (long long)nv + (long long)per * E + (nine ? kept : 0);
    const long long faces = (long long)(nine ? 9 : 4) * kept;
    if (total > 0x7fffffff || faces > 0x7fffffff) return nullptr;
    CObject3D* I = new CObject3D;
    I->Init((int)total, (int)faces);
    std::memcpy(static_cast<void*>(I->Vertices), S->Vertices, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(I->Vertices + nv), 0, sizeof(CVertex) * (size_t)(total - nv));
    for (int e = 0; e < E; e++) {
        const CVertex &a = S->Vertices[EDGELIST_List[e].a], &b = S->Vertices[EDGELIST_List[e].b];
        const CVector d = vsub(b.Stok, a.Stok);
        if (nine) {
            // Each point from the edge's lower end by position, so that the entries (a, b) and
            // (b, a), and those of the copies of an edge at a seam, give the same bits and the
            // weld joins them at any scale.
            const bool forward = std::make_tuple(a.Stok.x, a.Stok.y, a.Stok.z, EDGELIST_List[e].a) <
                                 std::make_tuple(b.Stok.x, b.Stok.y, b.Stok.z, EDGELIST_List[e].b);
            const CVertex &lo = forward ? a : b, &hi = forward ? b : a;
            const CVector dl = forward ? d : vsub(a.Stok, b.Stok);
            const float t[2] = {1.0f / 3.0f, 2.0f / 3.0f};
            for (int k = 0; k < 2; k++) {
                CVertex& v = I->Vertices[nv + 2 * e + k];
                const float tl = forward ? t[k] : t[1 - k];
                v.Stok = vadd(lo.Stok, vscale(dl, tl));
                v.Map = lerp2(lo.Map, hi.Map, tl);
                const CVertex& near = k == 0 ? a : b;
                v.Diffuse = near.Diffuse;
                std::memcpy(v.Index, near.Index, sizeof v.Index);
            }
        } else {
            CVertex& v = I->Vertices[nv + e];
            v.Stok = vscale(vadd(a.Stok, b.Stok), 0.5f);
            CVector2 m;
            m.Init((a.Map.x + b.Map.x) * 0.5f, (a.Map.y + b.Map.y) * 0.5f);
            v.Map = m;
            v.Diffuse = a.Diffuse;
            std::memcpy(v.Index, a.Index, sizeof v.Index);
        }
    }
    int centre = nv + per * E, out = 0;
    for (int j = 0; j < S->nFaces; j++) {
        if ((j & 4095) == 0 && cancelled()) {
            ReleaseObject(I);
            return nullptr;
        }
        const CFace& f = S->Faces[j];
        if (f.tag != 1) continue;
        const int A = f.v0, B = f.v1, C = f.v2;
        const int eab = EDGELIST_WitchEdge(A, B), ebc = EDGELIST_WitchEdge(B, C), eca = EDGELIST_WitchEdge(C, A);
        int tri[9][3];
        int n;
        if (nine) {
            const int ab1 = nv + 2 * eab, ab2 = ab1 + 1, bc1 = nv + 2 * ebc, bc2 = bc1 + 1;
            const int ca1 = nv + 2 * eca, ca2 = ca1 + 1, M = centre++;
            const CVertex &a = S->Vertices[A], &b = S->Vertices[B], &c = S->Vertices[C];
            CVertex& m = I->Vertices[M];
            m.Stok = vscale(vadd(vadd(a.Stok, b.Stok), c.Stok), 1.0f / 3.0f);
            m.Map.Init((a.Map.x + b.Map.x + c.Map.x) * (1.0f / 3.0f), (a.Map.y + b.Map.y + c.Map.y) * (1.0f / 3.0f));
            m.Diffuse = a.Diffuse;
            std::memcpy(m.Index, a.Index, sizeof m.Index);
            const int t[9][3] = {{A, ab1, ca2},   {ca2, ab1, M},   {M, ab1, ab2},  {M, ab2, bc1}, {bc1, ab2, B},
                                 {ca2, M, ca1},   {ca1, M, bc2},   {bc2, M, bc1},  {bc2, C, ca1}};
            std::memcpy(tri, t, sizeof t);
            n = 9;
        } else {
            const int mab = nv + eab, mbc = nv + ebc, mca = nv + eca;
            const int t[4][3] = {{A, mab, mca}, {mab, B, mbc}, {mbc, C, mca}, {mab, mbc, mca}};
            std::memcpy(tri, t, sizeof t);
            n = 4;
        }
        for (int k = 0; k < n; k++) {
            CFace& g = I->Faces[out++];
            g = f;
            g.Init(tri[k][0], tri[k][1], tri[k][2]);
        }
    }
    I->SetFaces();
    I->SetMappingFacesFromVertices();
    return I;
}

// Two in-place passes moving every interior vertex (selection mark 1) to the mean of its
// neighbour list; border vertices stay.
void smooth(CObject3D* R)
{
    R->SetF012();
    const int nv = R->nVertices;
    for (int i = 0; i < nv; i++) {
        R->Vertices[i].Stok2 = R->Vertices[i].Stok;
        R->Vertices[i].tag2 = 1;
    }
    for (int j = 0; j < R->nFaces; j++) {
        const CFace& f = R->Faces[j];
        if (f.f01 < 0) R->Vertices[f.v0].tag2 = R->Vertices[f.v1].tag2 = 0;
        if (f.f12 < 0) R->Vertices[f.v1].tag2 = R->Vertices[f.v2].tag2 = 0;
        if (f.f20 < 0) R->Vertices[f.v2].tag2 = R->Vertices[f.v0].tag2 = 0;
    }
    // Neighbour lists in face order, each face listing its two other corners at each corner (a
    // neighbour shared by two faces appears twice). One block for all lists, so a vertex with
    // any number of faces around it fits.
    std::vector<int> start((size_t)nv + 1, 0), refs((size_t)R->nFaces * 6);
    for (int j = 0; j < R->nFaces; j++) {
        const CFace& f = R->Faces[j];
        start[(size_t)f.v0 + 1] += 2;
        start[(size_t)f.v1 + 1] += 2;
        start[(size_t)f.v2 + 1] += 2;
    }
    for (int i = 0; i < nv; i++) start[(size_t)i + 1] += start[(size_t)i];
    std::vector<MEDIUM2_NEIGHBOURS> table((size_t)nv);
    for (int i = 0; i < nv; i++) {
        table[(size_t)i].list = refs.data() + start[(size_t)i];
        table[(size_t)i].count = 0;
    }
    auto push = [&](int v, int a, int b) {
        MEDIUM2_NEIGHBOURS& t = table[(size_t)v];
        t.list[t.count++] = a;
        t.list[t.count++] = b;
    };
    for (int j = 0; j < R->nFaces; j++) {
        const CFace& f = R->Faces[j];
        push(f.v0, f.v1, f.v2);
        push(f.v1, f.v0, f.v2);
        push(f.v2, f.v0, f.v1);
    }
    // Rows of vertex indices by height, which medium2 checks each vertex against.
    yminmedium2 = 1e7f;
    ymaxmedium2 = -1e7f;
    for (int i = 0; i < nv; i++) {
        const float y = R->Vertices[i].Stok.y;
        if (y < yminmedium2) yminmedium2 = y;
        if (y > ymaxmedium2) ymaxmedium2 = y;
    }
    yminmedium2 -= SMALLF2;
    ymaxmedium2 += SMALLF2;
    for (auto& row : medium2listverticesyrows) {
        row[0] = nv;
        row[1] = 0;
    }
    for (int i = 0; i < nv; i++) {
        int r = (int)((R->Vertices[i].Stok.y - yminmedium2) * 127.0f / (ymaxmedium2 - yminmedium2));
        if (r < 0) r = 0;
        if (r > 127) r = 127;
        if (i < medium2listverticesyrows[r][0]) medium2listverticesyrows[r][0] = i;
        if (i + 1 > medium2listverticesyrows[r][1]) medium2listverticesyrows[r][1] = i + 1;
    }
    medium2listvertices = table.data();
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; i < nv; i++)
            if (R->Vertices[i].tag2 == 1) medium2(R, i, R->Vertices[i].Stok);
    medium2listvertices = nullptr;
}

CObject3D* level(CObject3D* S, bool nine)
{
    S->ReorderY();
    if (cancelled()) return nullptr;
    EDGELIST_Init(S, S->nFaces > 0x2aaaaaaa ? 0x7ffffffe : 3 * S->nFaces);
    // The weld joins the copies of one point, which are equal to the bit (source vertices at one
    // place, edge points made from the same end): its distance is a billionth of the mesh's box
    // diagonal, at most SMALLF, so that no two points that are not copies come together: a point
    // made on one edge lies as near a point of another as the mesh's slivers bring them (a
    // millionth joined points of neighbouring faces of man, whose edges then had three and four
    // faces). A face is kept when its edges are long enough for the points that split them (a
    // third of an edge apart) to stay farther apart than that distance: a face is dropped only
    // when it has next to no edge, whatever the mesh's scale.
    float weld = SMALLF;
    if (S->nVertices > 0) {
        CVector lo, hi;
        StokBox(S, lo, hi);
        const float diagonal = std::sqrt(vdist2(lo, hi));
        if (diagonal > 0 && std::isfinite(diagonal)) weld = std::min(SMALLF, 1e-9f * diagonal);
    }
    const float minEdge2 = 9.0f * weld * weld;
    int kept = 0;
    for (int j = 0; j < S->nFaces; j++) {
        if ((j & 4095) == 0 && cancelled()) {
            EDGELIST_Free();
            return nullptr;
        }
        CFace& f = S->Faces[j];
        f.tag = 0;
        const CVector &a = S->Vertices[f.v0].Stok, &b = S->Vertices[f.v1].Stok, &c = S->Vertices[f.v2].Stok;
        if (vdist2(a, b) > minEdge2 && vdist2(b, c) > minEdge2 && vdist2(c, a) > minEdge2) {
            f.tag = 1;
            kept++;
            EDGELIST_AddEdge(f.v0, f.v1);
            EDGELIST_AddEdge(f.v1, f.v2);
            EDGELIST_AddEdge(f.v2, f.v0);
        }
    }
    CObject3D* I = kept ? splitFaces(S, nine, kept) : nullptr;
    EDGELIST_Free();
    if (cancelled()) {
        if (I) ReleaseObject(I);
        return nullptr;
    }
    if (!I) return emptyResult(S);
    CObject3D* R = ConvertLinear(I, weld, 100.0f, 1);
    ReleaseObject(I);
    if (R && cancelled()) {
        ReleaseObject(R);
        return nullptr;
    }
    if (!R) return emptyResult(S);
    smooth(R);
    if (cancelled()) {
        ReleaseObject(R);
        return nullptr;
    }
    for (int i = 0; i < R->nVertices; i++) R->Vertices[i].tag = 1;
    for (int j = 0; j < R->nFaces; j++) R->Faces[j].tag = R->Faces[j].tag2 = 0;
    R->SetMappingVerticesFromFaces();
    for (int j = 0; j < R->nFaces; j++) R->Faces[j].tag = R->Faces[j].tag2 = 0;
    ReleaseKeys(R);
    carry(R, S);
    R->Modified = 1;
    return R;
}

CObject3D* subdivideSelection(CObject3D* s, bool nine)
{
    int marked = 0;
    for (int j = 0; j < s->nFaces; j++)
        if (s->Faces[j].tag2) marked++;
    CObject3D* r;
    if (s->nFaces == 0 || marked == 0 || marked == s->nFaces) {
        r = level(s, nine);
        if (!r) return nullptr;
    } else {
        for (int j = 0; j < s->nFaces; j++) s->Faces[j].tag = s->Faces[j].tag2;
        CObject3D* U = s->DuplicateSelected2(0);
        CObject3D* P = s->DuplicateSelected2(1);
        if (P) {
            CObject3D* sub = level(P, nine);
            ReleaseObject(P);
            if (!sub) {
                ReleaseObject(U);
                return nullptr;
            }
            U->Add(sub);
            ReleaseObject(sub);
        }
        carry(U, s);
        r = U;
    }
    CleanNaN(r);
    // Vertices no face uses (source vertices of no kept face) have no neighbour to move to.
    std::vector<char> used((size_t)r->nVertices, 0);
    for (int j = 0; j < r->nFaces; j++)
        used[(size_t)r->Faces[j].v0] = used[(size_t)r->Faces[j].v1] = used[(size_t)r->Faces[j].v2] = 1;
    for (char u : used)
        if (!u) {
            CleanVertices(r);
            break;
        }
    return r;
}

}  // namespace

bool (*SubdivisionCancelled)() = commandCancelled;

CObject3D* levelnurbs(CObject3D* source)
{
    return keptOnCancel(source, [](CObject3D* s) { return level(s, true); });
}
CObject3D* levelnurbslow(CObject3D* source)
{
    return keptOnCancel(source, [](CObject3D* s) { return level(s, false); });
}
CObject3D* SmoothedCopy(CObject3D* source, int shown)
{
    if ((shown != 1 && shown != 2) || cancelled()) return nullptr;
    CObject3D* copy = source->Duplicate2();
    CObject3D* r = level(copy, shown == 1);
    ReleaseObject(copy);
    // What the result carries is the source's own (a copy starts without some of its fields).
    if (r) carry(r, source);
    return r;
}
CObject3D* nurbs(CObject3D* source)
{
    return keptOnCancel(source, [](CObject3D* s) { return subdivideSelection(s, true); });
}
CObject3D* nurbslow(CObject3D* source)
{
    return keptOnCancel(source, [](CObject3D* s) { return subdivideSelection(s, false); });
}
