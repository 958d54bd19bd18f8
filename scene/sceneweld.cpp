#include "scene/sceneweld.h"

#include "animation/bones/tree.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"

#include <cstring>
#include <vector>

char tempstrpushpop[2048];

namespace {

// The weld of _ConvertLinear, steps that build the new object: o's vertex tags are scratch (1
// kept, 0 merged), nothing else of o changes. Faces keep their order and tags; collapsed ones
// are dropped. Only the arrays are set on the result.
CObject3D* weldArrays(CObject3D* o, float d, float uv)
{
    const int n = o->nVertices;
    std::vector<int> twin((size_t)n, -1);
    for (int i = 0; i < n; i++) o->Vertices[i].tag = 1;
    // Candidates within d come from a hash of the positions; each is tested in index order, so
    // the first match is the one a scan of every earlier vertex would take.
    PointHash hash;
    if (n > 0) hash.Build(&o->Vertices[0].Stok, sizeof(CVertex), n, d);
    std::vector<int> cand;
    const float d2 = d * d;
    for (int j = 1; j < n; j++) {
        cand.clear();
        hash.Query(o->Vertices[j].Stok, 0, j, cand);
        const CVertex& b = o->Vertices[j];
        for (int k : cand) {
            const CVertex& a = o->Vertices[k];
            if (a.tag != 1) continue;
            if (!(vdist2(a.Stok, b.Stok) < d2) || !(vdist2(a.Map, b.Map) < uv)) continue;
            o->Vertices[j].tag = 0;
            twin[(size_t)j] = k;
            break;
        }
    }
    CObject3D* r = new CObject3D;
    r->Init(2 * (n > 0 ? n : 1), 2 * (o->nFaces > 0 ? o->nFaces : 1));
    std::vector<int> index((size_t)n, -1);
    int nv = 0;
    for (int i = 0; i < n; i++) {
        if (twin[(size_t)i] >= 0) continue;
        const CVertex& s = o->Vertices[i];
        CVertex& t = r->Vertices[nv];
        std::memset(&t, 0, sizeof(CVertex));
        t.Stok = s.Stok;
        t.Norm = s.Norm;
        t.Map = s.Map;
        t.Diffuse = s.Diffuse;
        for (int c = 0; c < 4; c++) t.Index[c] = s.Index[c];
        index[(size_t)i] = nv++;
    }
    auto newIndex = [&](int v) { return index[(size_t)(twin[(size_t)v] >= 0 ? twin[(size_t)v] : v)]; };
    int nf = 0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& s = o->Faces[i];
        int a = newIndex(s.v0), b = newIndex(s.v1), c = newIndex(s.v2);
        if (a == b || b == c || a == c) continue;
        CFace& f = r->Faces[nf++];
        std::memset(&f, 0, sizeof(CFace));
        f.Init(a, b, c);
        f.Norm = s.Norm;
        f.tag = s.tag;
        f.ref = s.ref;
        f.cell = s.cell;
        f.nT = s.nT;
        f.nT2 = s.nT2;
        f.nL = s.nL;
        f.nLV = s.nLV;
        f.f01 = f.f12 = f.f20 = -1;
    }
    r->nVertices = nv;
    r->nFaces = nf;
    r->SetFaces();
    r->CalculateNormals(-1);
    return r;
}

// a, b, c and the same three in another order: +1 a rotation, -1 an odd permutation, 0 neither.
int permutation(const CFace& A, const CFace& B)
{
    const int a[3] = {A.v0, A.v1, A.v2}, b[3] = {B.v0, B.v1, B.v2};
    for (int s = 0; s < 3; s++) {
        if (a[0] == b[s] && a[1] == b[(s + 1) % 3] && a[2] == b[(s + 2) % 3]) return 1;
        if (a[0] == b[s] && a[1] == b[(s + 2) % 3] && a[2] == b[(s + 1) % 3]) return -1;
    }
    return 0;
}

}  // namespace

CObject3D* _ConvertLinear(CObject3D* o, float d, float uv)
{
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0;
    for (int i = 0; i < o->nVertices; i++)
        for (int c = 0; c < 4; c++) o->Vertices[i].Index[c] = 0;
    if (o->nKeys > 0) return o->ConvertLinearSimple_m(d, uv);
    CObject3D* r = weldArrays(o, d, uv);
    CarryRebuildSettings(r, o, 0);
    CopyObjectName(r, o);
    r->KeyNames = o->KeyNames;
    o->KeyNames = nullptr;
    return r;
}

CObject3D* _ConvertLinear(CObject3D* o) { return _ConvertLinear(o, SMALLF, 0.001f); }

CObject3D* _Optimize(CObject3D* o)
{
    CObject3D* cur = o->Duplicate2();
    for (int round = 0; round < 2; round++) {
        CObject3D* w = _ConvertLinear(cur, SMALLF, 0.001f);
        cur->Free();
        delete cur;
        for (int i = 0; i < w->nFaces; i++) {
            w->Faces[i].tag2 = 0;
            w->Faces[i].tag = 0;
        }
        cur = w->OptimizeMeshBooleanTag(1, false);
        if (!cur) cur = w->Duplicate2();
        w->Free();
        delete w;
    }
    return cur;
}

bool confou(CObject3D* o, int i, int j)
{
    const CFace& A = o->Faces[i];
    const CFace& B = o->Faces[j];
    const int a[3] = {A.v0, A.v1, A.v2}, b[3] = {B.v0, B.v1, B.v2};
    // A face with a repeated index is no copy of a proper face, though three of the nine
    // comparisons may hold ((0, 0, 1) against (0, 1, 2)).
    if (a[0] == a[1] || a[1] == a[2] || a[0] == a[2] || b[0] == b[1] || b[1] == b[2] || b[0] == b[2]) return false;
    int equal = 0;
    for (int x : a)
        for (int y : b) equal += x == y;
    return equal == 3;
}

bool doublons(CObject3D* o, int i, int j)
{
    if (confou(o, i, j)) return true;
    const CFace& A = o->Faces[i];
    const CFace& B = o->Faces[j];
    int pairs = 0;
    for (int k = 0; k < 3; k++)
        for (int l = 0; l < 3; l++) {
            const CVertex* p = B.vp[k];
            const CVertex* q = A.vp[l];
            if (p->group == q->group && vdist2(p->Stok, q->Stok) < SMALLF) pairs++;
        }
    return pairs == 3;
}

void SelectDoublonsVertical(CObject3D* o, int reversed)
{
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = i;
    // Our own weld keeps the faces' order and tags and drops the collapsed ones, as the
    // positional weld asked for here does (mapping tolerance 100: positions decide).
    CObject3D* w = weldArrays(o, SMALLF, 100.0f);
    w->Coo = o->Coo;
    w->Rot = o->Rot;
    // The face of o behind each face of w: partners found in w are named in o through it, so a
    // face dropped by the weld shifts nothing.
    std::vector<int> orig((size_t)w->nFaces);
    for (int i = 0; i < w->nFaces; i++) orig[(size_t)i] = w->Faces[i].tag;
    std::vector<std::vector<int>> uses((size_t)w->nVertices);
    for (int i = 0; i < w->nFaces; i++) {
        CFace& f = w->Faces[i];
        f.Center = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f);
        f.tag2 = 1;
        uses[(size_t)f.v0].push_back(i);
        uses[(size_t)f.v1].push_back(i);
        uses[(size_t)f.v2].push_back(i);
    }
    std::vector<int> partner((size_t)w->nFaces, -1);
    for (const std::vector<int>& list : uses)
        for (int A : list)
            for (int B : list) {
                if (A == B) continue;
                int p = permutation(w->Faces[A], w->Faces[B]);
                if (reversed ? p != -1 : p != 1) continue;
                w->Faces[A].tag2 = w->Faces[B].tag2 = 0;
                partner[(size_t)A] = B;
                partner[(size_t)B] = A;
            }
    w->Calculate();
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0;
    for (int f = 0; f < w->nFaces; f++) {
        int p = partner[(size_t)f];
        if (w->Faces[f].tag2 != 0 || p < 0 || w->Faces[p].tag2 != 0) continue;
        if (reversed && !(w->Faces[f].NormCalc.y < 0)) w->Faces[f].tag2 = 1;
        else w->Faces[p].tag2 = 1;
    }
    for (int k = 0; k < w->nFaces; k++) {
        int target = partner[(size_t)k] >= 0 ? orig[(size_t)partner[(size_t)k]] : orig[(size_t)k];
        o->Faces[target].tag2 = (short)(1 - w->Faces[k].tag2);
    }
    w->Free();
    delete w;
}

void ZORFREENODEARRAY(CNode** nodes)
{
    for (int i = 0; i < 1024; i++) {
        delete nodes[i];
        nodes[i] = nullptr;
    }
}

float floatrand() { return (float)(staticrandom() % 10000) * 0.0001f; }

void pushstr(char* s)
{
    std::strncpy(tempstrpushpop, s, sizeof(tempstrpushpop) - 1);
    tempstrpushpop[sizeof(tempstrpushpop) - 1] = 0;
}

void popstr(char* s) { std::strcpy(s, tempstrpushpop); }
