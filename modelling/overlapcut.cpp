// Cutting overlapping faces (see overlapcut.h).
#include "modelling/overlapcut.h"

#include "collision/bspvolumic.h"
#include "collision/tribox.h"
#include "mesh/object3d.h"
#include "mesh/rebuildsettings.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Splits the faces of one mesh along the planes of the cutter faces they collide with, then keeps
// the pieces that lie wholly in front of at least one of those planes. TreatmentFacesOverlap
// drives it: a grid over the cutter's face boxes yields candidates, collision tests reduce them to
// hits, and the work arrays are cut by each hit plane in turn. A face's tag carries the state
// throughout, 1 for live and 0 for replaced or dropped, so indices stay valid until the kept faces
// are gathered at the end. Distances use world positions and normals, which must be calculated
// beforehand.
struct Plane {
    CVector n;
    float d;
    float at(const CVector& p) const { return vdot(n, p) - d; }
};

Plane planeOf(CObject3D* cutter, int e)
{
    const CFace& F = cutter->Faces[e];
    return {F.NormCalc, vdot(F.NormCalc, cutter->Vertices[F.v0].Calc)};
}

// A mesh being cut, in growing arrays (faces by index; pointers are set at the end).
struct Work {
    std::vector<CVertex> v;
    std::vector<CFace> f;

    // Weight t belongs to b: 0 gives a and 1 gives b. Colour is taken from a, not blended, and
    // fields not assigned here stay zero, normals included.
    CVertex between(int a, int b, float t) const
    {
        CVertex n;
        std::memset(static_cast<void*>(&n), 0, sizeof n);
        const CVertex &A = v[(size_t)a], &B = v[(size_t)b];
        n.Stok = vadd(vscale(B.Stok, t), vscale(A.Stok, 1 - t));
        n.Calc = vadd(vscale(B.Calc, t), vscale(A.Calc, 1 - t));
        n.Map.Init(B.Map.x * t + A.Map.x * (1 - t), B.Map.y * t + A.Map.y * (1 - t));
        n.Diffuse = A.Diffuse;
        return n;
    }

    // The cut of face i by plane P with the threshold; the corners' distances go to their coef.
    void cut(int i, const Plane& P, float threshold)
    {
        const int c[3] = {f[(size_t)i].v0, f[(size_t)i].v1, f[(size_t)i].v2};
        float d[3];
        int count = 0;
        for (int k = 0; k < 3; k++) {
            d[k] = P.at(v[(size_t)c[k]].Calc);
            // Vertices are shared, so coef holds only the distance from the latest cut that
            // touched the corner.
            v[(size_t)c[k]].coef = d[k];
            count += d[k] > threshold;
        }
        // With 0 or 3 corners above the threshold the plane does not split the face, and nothing
        // but coef has changed.
        if (count != 1 && count != 2) return;
        // Finds the corner that stands alone on its side: the one above when count is 1, the one
        // below when it is 2. The loop runs downwards so that the lowest index wins a tie.
        int a = 0;
        for (int k = 2; k >= 0; k--)
            if (count == 1 ? d[k] >= threshold : d[k] <= threshold) a = k;
        // Taking the corners cyclically from the lone one preserves the winding of the face.
        const int A = c[a], B = c[(a + 1) % 3], C = c[(a + 2) % 3];
        const float dA = d[a], dB = d[(a + 1) % 3], dC = d[(a + 2) % 3];
        const int N1 = (int)v.size();
        // The weight places the new vertex where the distance is 0, on the plane itself and not at
        // the threshold. With dA = 3 and dB = -1 it is 3 / 4, three quarters of the way from A to
        // B.
        v.push_back(between(A, B, dA / (dA - dB)));
        const int N2 = (int)v.size();
        v.push_back(between(A, C, dA / (dA - dC)));
        // A copy, not a reference, because the push_back calls below may move the array.
        CFace base = f[(size_t)i];
        f[(size_t)i].tag = 0;
        // N1 lies on A-B and N2 on A-C. The first triangle is the lone corner's side, the other
        // two share the quad N1, B, C, N2, and all three turn the same way as the original.
        const int tri[3][3] = {{A, N1, N2}, {N2, N1, B}, {N2, B, C}};
        for (const auto& t : tri) {
            CFace n;
            std::memset(static_cast<void*>(&n), 0, sizeof n);
            n.Init(t[0], t[1], t[2]);
            n.tag = 1;
            n.nT = base.nT;
            n.nT2 = base.nT2;
            f.push_back(n);
        }
    }
};

void boxOf(const CVertex& a, const CVertex& b, const CVertex& c, CVector& lo, CVector& hi)
{
    // Corners beyond these start values still end up inside the box, which is then larger than the
    // face: x values all at 12000 give 10000 to 12000.
    lo = vmake(10000, 10000, 10000);
    hi = vmake(-10000, -10000, -10000);
    for (const CVertex* p : {&a, &b, &c}) {
        lo = vmake(std::fmin(lo.x, p->Calc.x), std::fmin(lo.y, p->Calc.y), std::fmin(lo.z, p->Calc.z));
        hi = vmake(std::fmax(hi.x, p->Calc.x), std::fmax(hi.y, p->Calc.y), std::fmax(hi.z, p->Calc.z));
    }
}

// Cutter faces binned by their boxes on a uniform grid, so that a face's candidates come from the
// cells its box covers instead of a scan of every cutter face; they are then taken in cutter
// face order, as the scan would give them.
class CutterGrid {
public:
    CutterGrid(const std::vector<CVector>& lo, const std::vector<CVector>& hi, const std::vector<char>& usable)
        : lo_(lo), hi_(hi)
    {
        const int n = (int)lo.size();
        bmin = vmake(1e30f, 1e30f, 1e30f);
        bmax = vmake(-1e30f, -1e30f, -1e30f);
        double size = 0;
        int used = 0;
        for (int e = 0; e < n; e++) {
            if (!usable[(size_t)e]) continue;
            bmin = vmake(std::fmin(bmin.x, lo[(size_t)e].x), std::fmin(bmin.y, lo[(size_t)e].y), std::fmin(bmin.z, lo[(size_t)e].z));
            bmax = vmake(std::fmax(bmax.x, hi[(size_t)e].x), std::fmax(bmax.y, hi[(size_t)e].y), std::fmax(bmax.z, hi[(size_t)e].z));
            size += std::fmax(hi[(size_t)e].x - lo[(size_t)e].x, std::fmax(hi[(size_t)e].y - lo[(size_t)e].y, hi[(size_t)e].z - lo[(size_t)e].z));
            used++;
        }
        // Without a usable face cells stays empty, which candidates takes as no result.
        if (used == 0) return;
        // Cells about the size of a face, but no more cells than twice the faces: a thin shell in
        // a large box would otherwise make mostly empty cells.
        cell = (float)std::fmax(size / used, 1e-6);
        // Coarsens the cells until their number fits. Ten faces allow 28 cells: a flat 10 x 10 x 0
        // extent with cell 2 gives 6 x 6 x 1 = 36, then cell 2.5 gives 5 x 5 x 1 = 25 and the loop
        // ends.
        for (;;) {
            double total = 1;
            for (int k = 0; k < 3; k++) {
                const float ext = (&bmax.x)[k] - (&bmin.x)[k];
                dim[k] = std::max(1, std::min(1024, (int)(ext / cell) + 1));
                // A flat axis gets scale 0, so every position on it falls in cell 0 and nothing is
                // divided by zero.
                scale[k] = ext > 0 ? (float)dim[k] / ext : 0;
                total *= dim[k];
            }
            if (total <= 2.0 * used + 8) break;
            cell *= 1.25f;
        }
        cells.assign((size_t)dim[0] * dim[1] * dim[2], {});
        for (int e = 0; e < n; e++)
            if (usable[(size_t)e]) each(lo[(size_t)e], hi[(size_t)e], [&](std::vector<int>& c) { c.push_back(e); });
    }

    // The cutter faces whose cells meet the box, in increasing order, once each.
    void candidates(const CVector& lo, const CVector& hi, std::vector<int>& out)
    {
        out.clear();
        if (cells.empty()) return;
        each(lo, hi, [&](std::vector<int>& c) { out.insert(out.end(), c.begin(), c.end()); });
        // A face binned in several cells comes up several times, and unique removes only adjacent
        // duplicates. The order matters too, since each cut changes the pieces that the next plane
        // meets.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    template <class Visit>
    void each(const CVector& lo, const CVector& hi, Visit visit)
    {
        // Both ends are inclusive. As index never decreases along an axis, two boxes that overlap
        // always share a cell, so no overlapping pair is missed.
        int a[3], b[3];
        for (int k = 0; k < 3; k++) {
            a[k] = index(k, (&lo.x)[k]);
            b[k] = index(k, (&hi.x)[k]);
        }
        for (int z = a[2]; z <= b[2]; z++)
            for (int y = a[1]; y <= b[1]; y++)
                for (int x = a[0]; x <= b[0]; x++) visit(cells[(size_t)x + (size_t)dim[0] * ((size_t)y + (size_t)dim[1] * (size_t)z)]);
    }
    int index(int k, float t) const
    {
        const float u = (t - (&bmin.x)[k]) * scale[k];
        // Positions below the grid go to the first cell and those at or past its end to the last.
        // A box outside the grid can therefore still get candidates, which the caller's box test
        // must reject.
        if (!(u > 0)) return 0;
        return std::min(dim[k] - 1, (int)u);
    }

    const std::vector<CVector>& lo_;
    const std::vector<CVector>& hi_;
    CVector bmin, bmax;
    float cell = 1;
    int dim[3] = {1, 1, 1};
    float scale[3] = {0, 0, 0};
    std::vector<std::vector<int>> cells;
};

bool hasArea(const Work& w, const CFace& F)
{
    const CVector &a = w.v[(size_t)F.v0].Calc, &b = w.v[(size_t)F.v1].Calc, &c = w.v[(size_t)F.v2].Calc;
    const CVector n = vcross(vsub(c, a), vsub(b, a));
    const float e2 = std::fmax(vdist2(a, b), std::fmax(vdist2(b, c), vdist2(c, a)));
    // The cross product's length is longest edge times height, so this compares height with edge
    // length, whatever the scale. For a longest edge of 10 the height must exceed 0.0001; three
    // coincident corners give 0 > 0 and fail.
    return vdot(n, n) > 1e-10f * e2 * e2;
}

CObject3D* toObject(const Work& w)
{
    CObject3D* o = new CObject3D;
    o->Init((int)w.v.size(), (int)w.f.size());
    std::memcpy(static_cast<void*>(o->Vertices), w.v.data(), w.v.size() * sizeof(CVertex));
    if (!w.f.empty()) std::memcpy(static_cast<void*>(o->Faces), w.f.data(), w.f.size() * sizeof(CFace));
    // The copied faces still hold the corner pointers of their source mesh, so they must be set
    // again for the new vertex array.
    o->SetFaces();
    return o;
}

}  // namespace

// Reads the corners through p0, p1 and p2, so the face's pointers must be set already.
void TBoxObj(CFace* face, CVector* min, CVector* max) { boxOf(*face->p0, *face->p1, *face->p2, *min, *max); }

int TBoxBox(CVector& min1, CVector& max1, CVector& min2, CVector& max2) { return _BoxBox(min1, max1, min2, max2) ? 1 : 0; }

int NbCountFacesTag(CObject3D* obj, int value)
{
    int n = 0;
    for (int f = 0; f < obj->nFaces; f++) n += obj->Faces[f].tag == value;
    return n;
}

namespace {
// The corner off the directed edge b -> a, or -1.
int thirdCorner(const CFace& F, int a, int b)
{
    const int c[3] = {F.v0, F.v1, F.v2};
    // Neighbours with the same winding run along a shared edge in opposite directions, hence b
    // before a. In face (4, 7, 9), a = 7 and b = 4 give 9, while a = 4 and b = 7 give -1.
    for (int k = 0; k < 3; k++)
        if (c[k] == b && c[(k + 1) % 3] == a) return c[(k + 2) % 3];
    return -1;
}
}  // namespace

CVector FaceCompletion(CObject3D* obj, int face, int a, int b)
{
    const int v = thirdCorner(obj->Faces[face], a, b);
    return v < 0 ? vmake(0, 0, 0) : obj->Vertices[v].Stok;
}

CVector2 FaceCompletionMap(CObject3D* obj, int face, int a, int b)
{
    const int v = thirdCorner(obj->Faces[face], a, b);
    CVector2 m;
    m.Init(0, 0);
    return v < 0 ? m : obj->Vertices[v].Map;
}

// Does not calculate world positions itself: both objects must have theirs up to date. A negative
// factor moves the threshold behind the plane.
bool InOutFaceObject(CObject3D* obj, int face, CObject3D* cutter, int cutterFace, float factor)
{
    const Plane P = planeOf(cutter, cutterFace);
    const float t = SMALLF * factor;
    const CFace& F = obj->Faces[face];
    return P.at(obj->Vertices[F.v0].Calc) > t && P.at(obj->Vertices[F.v1].Calc) > t && P.at(obj->Vertices[F.v2].Calc) > t;
}

void CutFaceObject(CObject3D* obj, int face, CObject3D* cutter, int cutterFace, float factor)
{
    Work w;
    w.v.assign(obj->Vertices, obj->Vertices + obj->nVertices);
    w.f.assign(obj->Faces, obj->Faces + obj->nFaces);
    const size_t nf = w.f.size();
    w.cut(face, planeOf(cutter, cutterFace), SMALLF * factor);
    // No split: only the three distances go back, and the object's arrays stay where they are.
    // After a split, by contrast, pointers into the old arrays are no longer valid.
    if (w.f.size() == nf) {
        for (int k = 0; k < 3; k++) obj->Vertices[(&obj->Faces[face].v0)[k]].coef = w.v[(size_t)(&w.f[(size_t)face].v0)[k]].coef;
        return;
    }
    delete[] obj->Vertices;
    delete[] obj->Faces;
    obj->Vertices = new CVertex[w.v.size()];
    obj->Faces = new CFace[w.f.size()];
    std::memcpy(static_cast<void*>(obj->Vertices), w.v.data(), w.v.size() * sizeof(CVertex));
    std::memcpy(static_cast<void*>(obj->Faces), w.f.data(), w.f.size() * sizeof(CFace));
    obj->nVertices = (int)w.v.size();
    obj->nFaces = (int)w.f.size();
    obj->SetFaces();
}

CObject3D* TreatmentFacesOverlap(CObject3D* obj, CObject3D* cutter)
{
    obj->Calculate();
    cutter->Calculate();
    Work w;
    // Room for the cuts of a fifth of the faces before the arrays grow.
    w.v.reserve((size_t)obj->nVertices + (size_t)obj->nVertices / 4 + 16);
    w.f.reserve((size_t)obj->nFaces + (size_t)obj->nFaces / 4 + 16);
    w.v.assign(obj->Vertices, obj->Vertices + obj->nVertices);
    w.f.assign(obj->Faces, obj->Faces + obj->nFaces);
    cutter->SetF012();
    const int nc = cutter->nFaces;
    std::vector<CVector> clo((size_t)nc), chi((size_t)nc);
    std::vector<char> closed((size_t)nc);
    std::vector<Plane> planes((size_t)nc);
    for (int e = 0; e < nc; e++) {
        CFace& E = cutter->Faces[e];
        TBoxObj(&E, &clo[(size_t)e], &chi[(size_t)e]);
        // Only cutter faces with a neighbour on all three edges cut; those on an open border are
        // left out of the grid.
        closed[(size_t)e] = E.f01 >= 0 && E.f12 >= 0 && E.f20 >= 0;
        planes[(size_t)e] = planeOf(cutter, e);
    }
    CutterGrid grid(clo, chi, closed);
    std::vector<int> near, hit;
    // Collisions are tested on obj's own faces, which stay unchanged while w.f grows, so the hits
    // are found once for the whole face and not again for its pieces.
    const int n0 = obj->nFaces;
    for (int i = 0; i < n0; i++) {
        w.f[(size_t)i].tag = 1;
        CVector lo, hi;
        TBoxObj(&obj->Faces[i], &lo, &hi);
        grid.candidates(lo, hi, near);
        hit.clear();
        for (int e : near)
            if (TBoxBox(lo, hi, clo[(size_t)e], chi[(size_t)e]) &&
                (CalcFacesCollision(&obj->Faces[i], &cutter->Faces[e]) || CalcFacesCollision(&cutter->Faces[e], &obj->Faces[i])))
                hit.push_back(e);
        if (hit.empty()) continue;
        // Pieces of face i are appended from here on, so the range from first holds no other
        // face's pieces.
        const int first = (int)w.f.size();
        for (int e : hit) {
            if (w.f[(size_t)i].tag == 1) w.cut(i, planes[(size_t)e], -SMALLF);
            // Taken after face i's own cut and before the loop: its new pieces meet this same
            // plane again, but pieces made inside the loop wait for the next one.
            const int count = (int)w.f.size();
            for (int j = first; j < count; j++)
                if (w.f[(size_t)j].tag == 1) w.cut(j, planes[(size_t)e], -SMALLF);
        }
        // Starts at the pieces, so a face that was hit but split by no plane keeps tag 1 and stays
        // whole.
        for (int j = first; j < (int)w.f.size(); j++) {
            CFace& F = w.f[(size_t)j];
            if (F.tag != 1) continue;
            // One plane is enough: a piece behind the first hit plane but in front of the second
            // is kept.
            bool front = false;
            for (size_t k = 0; k < hit.size() && !front; k++) {
                const Plane& P = planes[(size_t)hit[k]];
                front = P.at(w.v[(size_t)F.v0].Calc) > -SMALLF && P.at(w.v[(size_t)F.v1].Calc) > -SMALLF && P.at(w.v[(size_t)F.v2].Calc) > -SMALLF;
            }
            // Pieces of no area (the re-cuts along the plane make them) are left out too.
            F.tag = front && hasArea(w, F) ? 1 : 0;
        }
    }
    // The kept faces and the vertices they use, in their order, straight from the work arrays.
    std::vector<int> at(w.v.size(), -1);
    Work kept;
    for (const CFace& F : w.f) {
        if (F.tag != 1) continue;
        CFace G = F;
        for (int* v : {&G.v0, &G.v1, &G.v2}) {
            if (at[(size_t)*v] < 0) at[(size_t)*v] = 0;
        }
        kept.f.push_back(G);
    }
    // Here every face has tag 0. The result still contains them all, with no normals pass and no
    // settings carried over.
    if (kept.f.empty()) return toObject(w);
    // Turns the marks into new indices in vertex order: if 2, 5 and 6 are used they become 0, 1
    // and 2. Each entry is visited once, so the new index 0 is not mistaken for a mark.
    int n = 0;
    for (size_t v = 0; v < at.size(); v++)
        if (at[v] == 0) {
            at[v] = n++;
            kept.v.push_back(w.v[v]);
        }
    for (CFace& F : kept.f) F.Init(at[(size_t)F.v0], at[(size_t)F.v1], at[(size_t)F.v2]);
    CObject3D* r = toObject(kept);
    // Needed because cut and between leave the normals of new faces and vertices at zero.
    r->CalculateNormals(-1);
    r->Modified = 1;
    CarryRebuildSettings(r, obj, CARRY_ALL);
    r->Mode = obj->Mode;
    return r;
}
