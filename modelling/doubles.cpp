/*
 * Finds doubled sheets and hidden faces by working on a welded copy in place of the caller's mesh.
 * weldedCopy stamps every face with its index before FullConvertLinear merges the vertices, so
 * copySelectionBack can carry the finished marks home by that index. In between, the face tags are
 * shared scratch space: they hold view hits first and group numbers later, so a result must be
 * moved to tag2 before numberGroups clears them. The neighbour links have to be set by SetF012Cull
 * before groups are numbered, and the copy is released once its marks are back.
 */
#include "modelling/doubles.h"

#include "collision/bspvolumic.h"
#include "core/matrix.h"
#include "mesh/object3d.h"
#include "mesh/pointhash.h"
#include "mesh/vecops.h"
#include "modelling/cleanup.h"
#include "modelling/facedistances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Side of the square depth buffer in pixels; doubling it makes the buffer four times as large.
const int VIEW = 2048;

// The three rotations of a triangle share one key: its smallest index first.
uint64_t rotationKey(int a, int b, int c)
{
    // Starting at the smallest index keeps the winding while removing the choice of first corner:
    // (5, 2, 9) and (9, 5, 2) both become (2, 9, 5), while the reversed (5, 9, 2) becomes (2, 5,
    // 9) and gets a key of its own.
    int v[3] = {a, b, c};
    int s = 0;
    if (v[1] < v[s]) s = 1;
    if (v[2] < v[s]) s = 2;
    const uint64_t x = (uint32_t)v[s], y = (uint32_t)v[(s + 1) % 3], z = (uint32_t)v[(s + 2) % 3];
    return (x * 0x9E3779B97F4A7C15ull) ^ (y * 0xC2B2AE3D27D4EB4Full) ^ (z * 0x165667B19E3779F9ull) ^ (x << 40) ^ (y << 20) ^ z;
}

bool sameRotation(const CFace& f, int a, int b, int c)
{
    return (f.v0 == a && f.v1 == b && f.v2 == c) || (f.v0 == b && f.v1 == c && f.v2 == a) ||
           (f.v0 == c && f.v1 == a && f.v2 == b);
}

// Faces by the rotation class of their vertex triple, each list in face order: the reversed
// twins of (a, b, c) are the faces of class (a, c, b).
class TwinIndex {
public:
    // The index keeps o's pointer and reads its faces again on lookup, so o must outlive it and
    // its vertex indices must not change meanwhile. Tags and selection marks may change freely.
    explicit TwinIndex(CObject3D* o) : o(o)
    {
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            faces[rotationKey(f.v0, f.v1, f.v2)].push_back(j);
        }
    }
    // Calls f on the reversed twins of face (a, b, c) in face order until f returns true.
    template <class F>
    void twins(int a, int b, int c, F f) const
    {
        // Swapping two corners reverses the winding, and the key ignores rotation, so one lookup
        // covers all three reversed forms: for (1, 2, 3) the face (3, 2, 1) is filed under (1, 3,
        // 2). Different triples can share a key, hence the exact comparison before f is called.
        auto it = faces.find(rotationKey(a, c, b));
        if (it == faces.end()) return;
        for (int j : it->second)
            if (sameRotation(o->Faces[j], a, c, b) && f(j)) return;
    }

private:
    CObject3D* o;
    std::unordered_map<uint64_t, std::vector<int>> faces;
};

// Connected groups numbered 1.. in the face tags (tags cleared first); the group count.
int numberGroups(CObject3D* w)
{
    // Zero means not yet reached, so the numbers start at 1 and callers size their per-group
    // arrays G + 1.
    for (int j = 0; j < w->nFaces; j++) w->Faces[j].tag = 0;
    int g = 0;
    for (int j = 0; j < w->nFaces; j++)
        if (w->Faces[j].tag == 0) w->TagCloseToCloseFaces2(j, j, ++g);
    return g;
}

// Reorders the object and records each face's index in its source-index field, then welds.
CObject3D* weldedCopy(CObject3D* obj)
{
    obj->ReorderY();
    for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].nL = j;
    return FullConvertLinear(obj, SMALLF);
}

// Faces that collapsed in the weld have no counterpart in w, so their marks in obj stay as they
// were.
void copySelectionBack(CObject3D* obj, CObject3D* w)
{
    for (int j = 0; j < w->nFaces; j++) {
        const int s = w->Faces[j].nL;
        if (s >= 0 && s < obj->nFaces) obj->Faces[s].tag2 = w->Faces[j].tag2;
    }
}

// SelectView drawing into `depth`, kept by the caller between views: a fresh buffer of 16 MB a
// view had its pages made anew, a page fault every 4 KB.
void selectView(CObject3D* obj, CMatrix& M, float t, std::vector<float>& depth)
{
    const int nv = obj->nVertices;
    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    for (int i = 0; i < nv; i++) {
        CVertex& v = obj->Vertices[i];
        v.Calc = vmulPoint(v.Stok, M);
        lo.Init(std::fmin(lo.x, v.Calc.x), std::fmin(lo.y, v.Calc.y), std::fmin(lo.z, v.Calc.z));
        hi.Init(std::fmax(hi.x, v.Calc.x), std::fmax(hi.y, v.Calc.y), std::fmax(hi.z, v.Calc.z));
    }
    for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].NormCalc = vmulPoint(obj->Faces[j].Norm, M);
    // A view without extent along x or z puts everything in column or row 0.
    const float sx = hi.x - lo.x > 0 ? (VIEW - 1) / (hi.x - lo.x) : 0, sz = hi.z - lo.z > 0 ? (VIEW - 1) / (hi.z - lo.z) : 0;
    // Refilled for each view with the largest depth of the object, so that nothing from the
    // previous view hides a face. Smaller y is nearer.
    depth.assign((size_t)VIEW * VIEW, hi.y);
    // The push separates coincident sheets: two faces in the same place with opposite normals end
    // up 0.002 apart when t is 1 or -1, so one can hide the other.
    const float o = -SMALLF2 * t;
    for (int j = 0; j < obj->nFaces; j++) {
        CFace& f = obj->Faces[j];
        const CVector& n = f.NormCalc;
        for (int v : {f.v0, f.v1, f.v2}) {
            CVertex& x = obj->Vertices[v];
            const CVector& w = x.Calc;
            x.Stok2.Init((w.x + o * n.x - lo.x) * sx, (w.z + o * n.z - lo.z) * sz, w.y + o * n.y);
        }
        TriZ(f.p0->Stok2, f.p1->Stok2, f.p2->Stok2, depth.data(), VIEW, 0, t);
    }
    // Testing needs the buffer complete, hence a second pass after all faces are drawn. It only
    // ever sets tags, so hits add up when several views run in a row.
    for (int j = 0; j < obj->nFaces; j++) {
        CFace& f = obj->Faces[j];
        if (!TriZ(f.p0->Stok2, f.p1->Stok2, f.p2->Stok2, depth.data(), VIEW, -2, t)) f.tag = 1;
    }
}

}  // namespace

void SelectView(CObject3D* obj, CMatrix& M, float t)
{
    std::vector<float> depth;
    selectView(obj, M, t, depth);
}

void SelectDoublonsDiscrim(CObject3D* obj, float t)
{
    CObject3D* W = weldedCopy(obj);
    if (!W) return;
    for (int j = 0; j < W->nFaces; j++) {
        CFace& f = W->Faces[j];
        f.Center = vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 0.33333334f);
        f.tag = 0;
    }
    std::vector<float> depth;
    // Nine tilts (-72 to 72) times six turns (0 to 300) give the 54 views. The tags were cleared
    // once before the loop, so one view that sees a face is enough.
    for (int a = -72; a <= 72; a += 18)
        for (int b = 0; b < 360; b += 60) {
            CMatrix M;
            M.Id();
            M.RotationDegre(0, (float)b, (float)a);
            selectView(W, M, t, depth);
        }
    // The view result moves to tag2 here because numberGroups reuses tag.
    for (int j = 0; j < W->nFaces; j++) W->Faces[j].tag2 = (short)(W->Faces[j].tag & 0xffff);
    // Each group seen by the majority of its faces is selected whole, else not at all.
    W->SetF012Cull(0.9f);
    const int G = numberGroups(W);
    std::vector<int> seen((size_t)G + 1, 0), size((size_t)G + 1, 0);
    for (int j = 0; j < W->nFaces; j++) {
        size[(size_t)W->Faces[j].tag]++;
        if (W->Faces[j].tag2 == 1) seen[(size_t)W->Faces[j].tag]++;
    }
    // The majority is strict: in a group of four faces, three seen select the whole group, two
    // seen clear it.
    for (int j = 0; j < W->nFaces; j++) {
        const int g = W->Faces[j].tag;
        W->Faces[j].tag2 = 2 * seen[(size_t)g] > size[(size_t)g] ? 1 : 0;
    }
    W->SetF012Cull(0);
    // Back-to-back pairs among the selected faces: the later twin goes when its neighbours are
    // less selected.
    std::vector<int> listed, position((size_t)W->nFaces, -1);
    for (int j = 0; j < W->nFaces; j++)
        if (W->Faces[j].tag2) {
            position[(size_t)j] = (int)listed.size();
            listed.push_back(j);
        }
    // Counts 0 to 3 from the current marks, so a twin dropped earlier in the loop below already
    // lowers the count of its neighbours.
    auto neighbourMarks = [&](int j) {
        const CFace& f = W->Faces[j];
        int m = 0;
        for (int n : {f.f01, f.f12, f.f20})
            if (n >= 0) m += W->Faces[n].tag2;
        return m;
    };
    const TwinIndex twins(W);
    for (size_t at = 0; at < listed.size(); at++) {
        const int j = listed[at];
        const CFace& f = W->Faces[j];
        const int m = neighbourMarks(j);
        int k = -1;
        size_t kAt = listed.size();
        // Unselected faces have position -1 and never pass the test. Returning false walks the
        // whole list, leaving k as the nearest later selected twin.
        twins.twins(f.v0, f.v1, f.v2, [&](int c) {
            const int p = position[(size_t)c];
            if (p > (int)at && (size_t)p < kAt) {
                kAt = (size_t)p;
                k = c;
            }
            return false;
        });
        // With three marked neighbours against one, the later twin is dropped; on a tie, or when
        // the later twin has more, both stay selected.
        if (k >= 0 && m > neighbourMarks(k)) W->Faces[k].tag2 = 0;
    }
    copySelectionBack(obj, W);
    ReleaseObject(W);
    obj->Modified = 1;
}

// The push tells apart two sheets with the same points. For a cube of side 2 and d = 0.1, outward
// normals widen the box to 2.2 (diagonal 3.81), while inward ones leave it at 2 (3.46), since the
// side faces still reach the old bounds. A tag that no face carries gives a huge value, about
// 3.5e7, from the starting bounds.
float RadiusGroup(CObject3D* obj, int g, float d)
{
    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    for (int j = 0; j < obj->nFaces; j++) {
        const CFace& f = obj->Faces[j];
        if (f.tag != g) continue;
        for (int v : {f.v0, f.v1, f.v2}) {
            const CVector p = vadd(obj->Vertices[v].Stok, vscale(f.Norm, d));
            lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
    }
    const CVector s = vsub(hi, lo);
    return std::sqrt(vdot(s, s));
}

// Scans all faces on each call and returns a face index, not a group number; TwinIndex answers the
// same question for repeated lookups.
int FaceGroupWithDouble(CObject3D* obj, int a, int b, int c)
{
    for (int j = 0; j < obj->nFaces; j++)
        if (sameRotation(obj->Faces[j], a, c, b)) return j;
    return -1;
}

void SelectDoublonsDiscrimGroups(CObject3D* obj, float)
{
    const float r = obj->CalculateRadius();
    CObject3D* W = weldedCopy(obj);
    if (!W) return;
    W->SetF012Cull(0);
    const int G = numberGroups(W);
    for (int j = 0; j < W->nFaces; j++) W->Faces[j].tag2 = 0;
    std::vector<int> first((size_t)G + 1, -1);
    // Running backwards leaves the lowest face index of each group in place.
    for (int j = W->nFaces - 1; j >= 0; j--) first[(size_t)W->Faces[j].tag] = j;
    std::vector<char> handled((size_t)G + 1, 0);
    std::vector<std::vector<int>> members((size_t)G + 1);
    for (int j = 0; j < W->nFaces; j++) members[(size_t)W->Faces[j].tag].push_back(j);
    auto select = [&](int g) {
        for (int j : members[(size_t)g]) W->Faces[j].tag2 = 1;
    };
    const TwinIndex twins(W);
    // Only the first face of a group is tried for a twin, so that one face decides for the whole
    // group.
    for (int l = 1; l <= G; l++) {
        if (handled[(size_t)l]) continue;
        handled[(size_t)l] = 1;
        const CFace& A = W->Faces[first[(size_t)l]];
        int twin = -1;
        twins.twins(A.v0, A.v1, A.v2, [&](int c) {
            twin = c;
            return true;
        });
        if (twin < 0) {
            select(l);
            continue;
        }
        // The group with the smaller pushed box is selected, and a tie selects g. If the twin lies
        // in group l itself, both sizes are equal and l is selected. Marking g as handled keeps
        // the pair from being judged again from the other side.
        const int g = W->Faces[twin].tag;
        if (RadiusGroup(W, g, 0.05f * r) > RadiusGroup(W, l, 0.05f * r))
            select(l);
        else
            select(g);
        handled[(size_t)g] = 1;
    }
    copySelectionBack(obj, W);
    ReleaseObject(W);
    obj->Modified = 1;
}

bool SelectDoublonsSel(CObject3D* obj, float)
{
    bool any = false;
    for (int j = 0; j < obj->nFaces && !any; j++) any = obj->Faces[j].tag2 != 0;
    if (!any) return false;
    obj->ReorderY();
    obj->CalculateNormals(-1);
    CObject3D* W = weldedCopy(obj);
    if (!W) return true;
    W->SetF012Cull(0.8f);
    for (int j = 0; j < W->nFaces; j++) W->Faces[j].tag = 0;
    // The weld copies tag2 along with the faces, so the selected faces of W serve as seeds. All of
    // them spread the same tag 1, which then becomes the new selection.
    for (int j = 0; j < W->nFaces; j++)
        if (W->Faces[j].tag2) W->TagCloseToCloseFaces2(j, j, 1);
    for (int j = 0; j < W->nFaces; j++) W->Faces[j].tag2 = (short)(W->Faces[j].tag & 0xffff);
    copySelectionBack(obj, W);
    ReleaseObject(W);
    return true;
}

CObject3D* FullConvertLinear(CObject3D* obj, float x)
{
    // NaN values are repaired first because the reordering and the distance tests both depend on
    // comparing coordinates.
    CleanNaN(obj);
    const int w = obj->ReorderY();
    const int nv = obj->nVertices;
    for (int i = 0; i < nv; i++) obj->Vertices[i].tag = 1;
    // Representative of each merged vertex (-1: kept), found in the window of 2w vertices before
    // it: the first one closer than x, followed to the root of its chain.
    std::vector<int> map((size_t)nv, -1), root((size_t)nv, -1);
    PointHash hash;
    if (x > 0 && nv > 0) hash.Build(&obj->Vertices[0].Stok, sizeof(CVertex), nv, x);
    std::vector<int> near;
    const float x2 = x * x;
    for (int j = 0; j < nv && !hash.Empty(); j++) {
        near.clear();
        // With w = 3, vertex 10 is compared with vertices 4 to 9 only.
        hash.Query(obj->Vertices[j].Stok, std::max(0, j - 2 * w), j, near);
        for (int k : near)
            if (vdist2(obj->Vertices[j].Stok, obj->Vertices[k].Stok) < x2) {
                obj->Vertices[j].tag = 0;
                // Pointing at the root keeps every map entry on a kept vertex. Merging therefore
                // chains: with x = 1 and points at 0, 0.9 and 1.8, the third joins the second and
                // lands on the first, although 1.8 away from it.
                map[(size_t)j] = root[(size_t)k] >= 0 ? root[(size_t)k] : k;
                root[(size_t)j] = map[(size_t)j];
                break;
            }
    }
    std::vector<int> origin;
    for (int i = 0; i < nv; i++)
        if (map[(size_t)i] < 0) {
            // Kept vertices are numbered without gaps: if vertex 1 of three merges into 0,
            // vertices 0 and 2 get 0 and 1, and newIndex sends 1 to 0 through map.
            obj->Vertices[i].tag2 = (int)origin.size();
            origin.push_back(i);
        }
    auto newIndex = [&](int v) { return obj->Vertices[map[(size_t)v] < 0 ? v : map[(size_t)v]].tag2; };
    std::vector<CFace> faces;
    for (int j = 0; j < obj->nFaces; j++) {
        // The face is copied whole before its corners are renumbered, which is how the source
        // index and selection mark reach the welded object.
        CFace f = obj->Faces[j];
        f.Init(newIndex(f.v0), newIndex(f.v1), newIndex(f.v2));
        if (f.v0 != f.v1 && f.v1 != f.v2 && f.v0 != f.v2) faces.push_back(f);
    }
    if (faces.empty()) return nullptr;
    CObject3D* r = new CObject3D;
    r->Init((int)origin.size(), (int)faces.size());
    for (size_t i = 0; i < origin.size(); i++) r->Vertices[i] = obj->Vertices[origin[i]];
    std::memcpy(static_cast<void*>(r->Faces), faces.data(), sizeof(CFace) * faces.size());
    for (int k = 0; k < obj->nKeys && k < 1024; k++) {
        // Each vertex has six floats per key, so old vertex 7 is read from float 42. The array
        // starts zeroed, so a key absent in obj becomes zeros here instead of a null entry.
        r->Keys[k] = new float[origin.size() * 6]();
        if (!obj->Keys[k]) continue;
        for (size_t i = 0; i < origin.size(); i++)
            std::memcpy(r->Keys[k] + 6 * i, obj->Keys[k] + 6 * (size_t)origin[i], sizeof(float) * 6);
    }
    r->nKeys = obj->nKeys;
    r->SetFaces();
    r->CalculateNormals(-1);
    CopyObjectName(r, obj);
    CopyCarriedSettings(r, obj);
    r->KeyNames = CopyKeyNames(obj);
    r->VertexBufferFlag = obj->VertexBufferFlag;
    r->Mode = obj->Mode;
    return r;
}

CObject3D* Rebuild(CObject3D* obj)
{
    // Clearing the tags makes every face match the 0 passed to DuplicateSelected2, at the cost of
    // whatever tags obj held. If that yields nothing, a plain duplicate is returned.
    for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].tag = 0;
    CObject3D* r = obj->DuplicateSelected2(0);
    if (!r) return obj->Duplicate2();
    CopyCarriedSettings(r, obj);
    return r;
}
