// The welders of the refinement and lighting code: coincident vertices merged into one, faces
// re-indexed and the collapsed ones dropped, each member with its own rule of what must agree.
// Candidates are searched in a window of 2 W vertices before each vertex along the ReorderY
// order, W being the fullest slice, so near-coincident vertices always meet.
#include "mesh/weld.h"

#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/refine.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace refine;

namespace {

enum class Member { Map2, NTLV, Simple, SimpleM, FullNorm, Connerie };

struct Rule {
    Member m;
    float a, b;  // the member's arguments
};

// Does candidate k match vertex j?
bool matches(const Rule& r, const CVertex& j, const CVertex& k)
{
    switch (r.m) {
    case Member::Map2:
        return k.group == j.group && vdist2(j.Stok, k.Stok) < SMALLF * r.a && vdist2(j.Map, k.Map) < SMALLF2 &&
               vdist2(j.Map2, k.Map2) < SMALLF2;
    case Member::NTLV: {
        float t = r.a * SMALLF;
        return k.tag2 == j.tag2 && vdist2(j.Stok, k.Stok) < t * t && vdist2(j.Map, k.Map) < SMALLF2 &&
               vdist2(j.Map2, k.Map2) < SMALLF2;
    }
    case Member::Simple:
        return std::sqrt(vdist2(j.Stok, k.Stok)) < SMALLF * r.a;
    case Member::SimpleM:
        return vdist2(j.Stok, k.Stok) < r.a * r.a && vdist2(j.Map, k.Map) < r.b * r.b;
    case Member::FullNorm:
        return vdist2(j.Stok, k.Stok) < r.a * r.a && vdot(k.Norm, j.Norm) > 0.7f &&
               vdist2(j.Map, k.Map) < (r.b < 0.0f ? 1000000.0f : r.b * r.b);
    case Member::Connerie:
        return vsub(j.Stok, k.Stok).Norme() < 0.0001f && vdist2(j.Map, k.Map) < 0.0001f;
    }
    return false;
}

// The farthest two positions can lie apart and still match under the rule; 0 when the bound is
// not a positive finite distance (the window is then searched vertex by vertex).
float reach(const Rule& r)
{
    float d = 0.0f;
    switch (r.m) {
    case Member::Map2: d = SMALLF * r.a > 0.0f ? std::sqrt(SMALLF * r.a) : 0.0f; break;
    case Member::NTLV: d = std::fabs(r.a * SMALLF); break;
    case Member::Simple: d = SMALLF * r.a; break;
    case Member::SimpleM:
    case Member::FullNorm: d = std::fabs(r.a); break;
    case Member::Connerie: d = 0.0001f; break;
    }
    return d > 0.0f && std::isfinite(d) ? d : 0.0f;
}

// The matching pass; fills remap (-1 kept, else the root) and the vertex tag and coef marks.
void matchVertices(CObject3D* o, const Rule& r, int W, std::vector<int>& remap, const std::vector<char>& weldable)
{
    const int n = o->nVertices;
    remap.assign((size_t)n, -1);
    const bool onlyKept = r.m != Member::Map2 && r.m != Member::FullNorm;
    // Candidates by cell: without them every vertex is compared with the whole window, and the
    // window of a mesh of many copies of each corner (the lighting code's cut pieces) grows with
    // the mesh. The first match among the candidates in index order is the window's first match.
    const float d = reach(r);
    PointHash near;
    if (d > 0.0f && n > 0) near.Build(&o->Vertices[0].Stok, sizeof(CVertex), n, d, 16.0);
    std::vector<int> cand;
    for (int j = 0; j < n; j++) {
        CVertex& vj = o->Vertices[j];
        vj.tag = 1;
        if (r.m == Member::FullNorm && !weldable[(size_t)j]) {
            vj.tag = 0;  // not selected: kept as it is
            continue;
        }
        int from = r.m == Member::Connerie ? 0 : (j - 2 * W > 0 ? j - 2 * W : 0);
        auto test = [&](int k) {
            const CVertex& vk = o->Vertices[k];
            return !(onlyKept && vk.tag != 1) && matches(r, vj, vk);
        };
        int k = -1;
        if (d > 0.0f) {
            cand.clear();
            near.Query(vj.Stok, from, j, cand);
            for (size_t c = 0; c < cand.size() && k < 0; c++)
                if (test(cand[c])) k = cand[c];
        } else
            for (int c = from; c < j && k < 0; c++)
                if (test(c)) k = c;
        if (k < 0) continue;
        vj.tag = 0;
        // A kept candidate is its own root; a welded one (allowed by two members) hands on its
        // root, so chains of close vertices collapse onto the earliest.
        const CVertex& vk = o->Vertices[k];
        int root = onlyKept || coefInt(vk) == -1 ? k : coefInt(vk);
        if (r.m != Member::Connerie) setCoefInt(vj, root);
        remap[(size_t)j] = root;
    }
}

// Kept vertices in order: their result index in tag2 (Index), remap[l] = l for them.
std::vector<int> keptVertices(CObject3D* o, std::vector<int>& remap)
{
    std::vector<int> kept;
    for (int l = 0; l < o->nVertices; l++)
        if (remap[(size_t)l] == -1) {
            o->Vertices[l].tag2 = (int)kept.size();
            kept.push_back(l);
            remap[(size_t)l] = l;
        }
    return kept;
}

inline int resultIndex(CObject3D* o, const std::vector<int>& remap, int v)
{
    return o->Vertices[remap[(size_t)v]].tag2;
}

// Carries the key arrays (kept vertices' records) and, when the source has keys, the key
// normals of the result and its base shape from key 0.
void carryKeys(CObject3D* r, CObject3D* s, const std::vector<int>& kept, bool recomputeEach)
{
    int nk = s->nKeys < 1024 ? s->nKeys : 1024;
    if (nk <= 0) return;
    for (int k = 0; k < nk; k++) {
        r->Keys[k] = new float[(kept.empty() ? 1 : kept.size()) * 6];
        for (size_t i = 0; i < kept.size(); i++) {
            if (s->Keys[k]) std::memcpy(r->Keys[k] + i * 6, s->Keys[k] + (size_t)kept[i] * 6, sizeof(float) * 6);
            else std::memset(r->Keys[k] + i * 6, 0, sizeof(float) * 6);
        }
    }
    if (recomputeEach) {
        for (int k = 0; k < nk; k++) {
            for (int i = 0; i < r->nVertices; i++) r->Vertices[i].Stok = keyPos(r, k, i);
            r->CalculateNormals(-1);
            for (int i = 0; i < r->nVertices; i++) setKeyRecord(r, k, i, keyPos(r, k, i), r->Vertices[i].Norm);
        }
        for (int i = 0; i < r->nVertices; i++) r->Vertices[i].Stok = keyPos(r, 0, i);
        r->CalculateNormals(-1);
    }
    r->nKeys = nk;
    if (s->KeyNames) r->KeyNames = CopyKeyNames(s);
}

CObject3D* weld(CObject3D* s, const Rule& rule)
{
    const bool sorted = rule.m != Member::Connerie;
    int W = sorted ? s->ReorderY() : s->nVertices;
    s->SetFaces();
    std::vector<char> weldable((size_t)(s->nVertices > 0 ? s->nVertices : 1), 1);
    if (rule.m == Member::Map2)
        for (int i = 0; i < s->nFaces; i++) {
            const CFace& f = s->Faces[i];
            short g = (short)(f.tag & 0xffff);
            s->Vertices[f.v0].group = g;
            s->Vertices[f.v1].group = g;
            s->Vertices[f.v2].group = g;
        }
    if (rule.m == Member::NTLV) {
        // Lightmap key: the nL of the faces around the vertex, in face order, 1024 apart.
        for (int i = 0; i < s->nVertices; i++) s->Vertices[i].tag2 = 0;
        for (int i = 0; i < s->nFaces; i++) {
            const CFace& f = s->Faces[i];
            for (int v : {f.v0, f.v1, f.v2})
                s->Vertices[v].tag2 = (int)((uint32_t)s->Vertices[v].tag2 * 1024u + (uint32_t)f.nL);
        }
    }
    if (rule.m == Member::FullNorm) {
        bool any = false;
        for (int i = 0; i < s->nFaces; i++)
            if (s->Faces[i].tag != 0) any = true;
        if (any) {
            std::fill(weldable.begin(), weldable.end(), 0);
            for (int i = 0; i < s->nFaces; i++)
                if (s->Faces[i].tag != 0) {
                    weldable[(size_t)s->Faces[i].v0] = 1;
                    weldable[(size_t)s->Faces[i].v1] = 1;
                    weldable[(size_t)s->Faces[i].v2] = 1;
                }
        }
    }
    if (rule.m != Member::Connerie)
        for (int i = 0; i < s->nVertices; i++) setCoefInt(s->Vertices[i], -1);

    std::vector<int> remap;
    matchVertices(s, rule, W, remap, weldable);
    std::vector<int> kept = keptVertices(s, remap);

    // Faces kept: all of them for the last two members, the others drop collapsed ones.
    const bool keepAll = rule.m == Member::FullNorm || rule.m == Member::Connerie;
    std::vector<int> faces;
    for (int i = 0; i < s->nFaces; i++) {
        const CFace& f = s->Faces[i];
        int a = resultIndex(s, remap, f.v0), b = resultIndex(s, remap, f.v1), c = resultIndex(s, remap, f.v2);
        if (!keepAll && (a == c || a == b || c == b)) continue;
        faces.push_back(i);
    }
    if (rule.m == Member::FullNorm && faces.empty()) return nullptr;

    CObject3D* r = new CObject3D;
    allocate(r, (int)kept.size(), (int)faces.size());
    for (size_t i = 0; i < kept.size(); i++) {
        const CVertex& v = s->Vertices[kept[i]];
        CVertex& d = r->Vertices[i];
        if (rule.m == Member::FullNorm) {
            d.Stok = v.Stok;
            d.Norm = v.Norm;
            d.Map = v.Map;
            d.tag = v.tag;
            d.tag2 = v.tag2;
            d.group = v.group;
            for (int k = 0; k < 4; k++) d.Weights[k] = v.Weights[k];
            d.Map2 = v.Map2;  // Bones
        } else if (rule.m == Member::Connerie) {
            d.Stok = v.Stok;
            d.Norm = v.Norm;
            d.Map = v.Map;
            d.Map2 = v.Map2;
            for (int k = 0; k < 4; k++) d.Weights[k] = v.Weights[k];
        } else {
            d = v;
        }
    }
    for (size_t i = 0; i < faces.size(); i++) {
        const CFace& f = s->Faces[faces[i]];
        CFace& d = r->Faces[i];
        int a = resultIndex(s, remap, f.v0), b = resultIndex(s, remap, f.v1), c = resultIndex(s, remap, f.v2);
        if (rule.m == Member::FullNorm) {
            d.Norm = f.Norm;
            d.tag = f.tag;
            d.coef = f.coef;
            d.mp0 = f.mp0;
            d.mp1 = f.mp1;
            d.mp2 = f.mp2;
            d.nT = f.nT;
            d.nT2 = f.nT2;
            d.flag = f.flag;
            d.nL = f.nL;
            d.nLV = f.nLV;
            d.tag2 = f.tag2;
            d.Flag = f.Flag;
            d.tag3 = f.tag3;
        } else if (rule.m == Member::Connerie) {
            d.Norm = f.Norm;
            d.nT = f.nT;
            d.flag = f.flag;
            d.tag = 0;
            d.nL = 0;
        } else {
            d = f;
            if (rule.m != Member::Map2) {
                d.mp0.Init(0, 0);
                d.mp1.Init(0, 0);
                d.mp2.Init(0, 0);
            }
        }
        d.Init(a, b, c);
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    switch (rule.m) {
    case Member::Map2:
        carrySettings(r, s, CARRY_SETTINGS_MARK | CARRY_SETTINGS_REF);
        CopyObjectName(r, s);
        break;
    case Member::NTLV:
        carrySettings(r, s, CARRY_SETTINGS_REF);
        break;
    case Member::Simple:
    case Member::SimpleM:
        carryKeys(r, s, kept, true);
        carrySettings(r, s, CARRY_SETTINGS_MARK | CARRY_SETTINGS_REF);
        CopyObjectName(r, s);
        break;
    case Member::FullNorm:
        carryKeys(r, s, kept, false);
        free(r->KeyNames);
        r->KeyNames = s->KeyNames;  // the names move to the result
        s->KeyNames = nullptr;
        r->CalculateNormals(-1);
        carrySettings(r, s);
        std::memcpy(r->Name, s->Name, sizeof r->Name);
        break;
    case Member::Connerie:
        carrySettings(r, s, 0);
        break;
    }
    return r;
}

}  // namespace

CObject3D* CObject3D::ConvertLinearMap2(float x) { return weld(this, {Member::Map2, x, 0}); }
CObject3D* CObject3D::ConvertLinearNTLV(float x) { return weld(this, {Member::NTLV, x, 0}); }
CObject3D* CObject3D::ConvertLinearSimple(float x) { return weld(this, {Member::Simple, x, 0}); }
CObject3D* CObject3D::ConvertLinearSimple_m(float a, float b) { return weld(this, {Member::SimpleM, a, b}); }
CObject3D* CObject3D::ConvertLinearFullNorm(float a, float b) { return weld(this, {Member::FullNorm, a, b}); }
CObject3D* ConvertConnerie(CObject3D* o) { return weld(o, {Member::Connerie, 0, 0}); }
