// Bounds, containment, centring and radii of a mesh, measured in its own frame.
#include "mesh/bounds.h"
#include "mesh/object3d.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>

// Starting value for the box searches: the lower corner begins at BIG and the upper at -BIG, so
// the first vertex replaces both. Coordinates have to lie within 10000000 of the origin for this
// to hold.
static const float BIG = 10000000.0f;

// Measures the box anew from Stok at each call and stores nothing itself. Without vertices the box
// stays inside out, with mn at 10000000 and mx at -10000000. A coordinate that is not a number
// fails both comparisons and is passed over.
void StokBox(const CObject3D* o, CVector& mn, CVector& mx) {
    mn = vmake(BIG, BIG, BIG);
    mx = vmake(-BIG, -BIG, -BIG);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        if (p.x < mn.x) mn.x = p.x;
        if (p.y < mn.y) mn.y = p.y;
        if (p.z < mn.z) mn.z = p.z;
        if (p.x > mx.x) mx.x = p.x;
        if (p.y > mx.y) mx.y = p.y;
        if (p.z > mx.z) mx.z = p.z;
    }
}

// Refreshes the stored box that placed_box, and through it each InsideBounds overload, reads.
// After the vertices move, those tests answer for the old shape until this runs again.
void CObject3D::Bounds() { StokBox(this, Rare->BoundsMin, Rare->BoundsMax); }

// The axis-aligned box of the eight stored corners placed by M.
static void placed_box(const CObject3D* o, const CMatrix& M, CVector& mn, CVector& mx) {
    mn = vmake(BIG, BIG, BIG);
    mx = vmake(-BIG, -BIG, -BIG);
    for (int c = 0; c < 8; c++) {
        // The low three bits of c choose the corner: c = 5 (binary 101) takes the largest x, the
        // smallest y and the largest z. The corners must be placed before the minimum is taken,
        // since a rotation can turn a former minimum corner into a maximum one.
        CVector p = vmake((c & 1) ? o->Rare->BoundsMax.x : o->Rare->BoundsMin.x,
                          (c & 2) ? o->Rare->BoundsMax.y : o->Rare->BoundsMin.y,
                          (c & 4) ? o->Rare->BoundsMax.z : o->Rare->BoundsMin.z);
        CVector q = vmulPoint(p, M);
        if (q.x < mn.x) mn.x = q.x;
        if (q.y < mn.y) mn.y = q.y;
        if (q.z < mn.z) mn.z = q.z;
        if (q.x > mx.x) mx.x = q.x;
        if (q.y > mx.y) mx.y = q.y;
        if (q.z > mx.z) mx.z = q.z;
    }
}

// The placement used by the overloads that are given no matrix, rebuilt from Rot and Coo at each
// call so that it follows the object's present position.
static CMatrix own_placement(const CObject3D* o) {
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    M.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    return M;
}

// The ball is tested through its own axis-aligned box, one axis at a time, and touching counts:
// with mx.x = 1 and r = 1, a centre at x = 2 still passes on that axis.
bool CObject3D::InsideBounds(CVector P, float r, CMatrix M) {
    CVector mn, mx;
    placed_box(this, M, mn, mx);
    return mn.x <= P.x + r && P.x - r <= mx.x && mn.y <= P.y + r && P.y - r <= mx.y &&
           mn.z <= P.z + r && P.z - r <= mx.z;
}

bool CObject3D::InsideBounds(CVector P, CMatrix M) {
    CVector mn, mx;
    placed_box(this, M, mn, mx);
    return mn.x <= P.x && P.x <= mx.x && mn.y <= P.y && P.y <= mx.y && mn.z <= P.z &&
           P.z <= mx.z;
}

bool CObject3D::InsideBounds(CVector P, float r) { return InsideBounds(P, r, own_placement(this)); }

bool CObject3D::InsideBounds(CVector P) { return InsideBounds(P, own_placement(this)); }

// Points on a face of the box are outside here, whereas the single-point InsideBounds counts them
// as inside.
static bool strictly_inside(const CVector& p, const CVector& mn, const CVector& mx) {
    return mn.x < p.x && p.x < mx.x && mn.y < p.y && p.y < mx.y && mn.z < p.z && p.z < mx.z;
}

bool CObject3D::InsideBounds(CVector A, CVector B, CVector C, CMatrix M) {
    CVector mn, mx;
    placed_box(this, M, mn, mx);
    // C takes part only in this test; the span tests below compare A and B alone, in both
    // directions along each axis.
    if (strictly_inside(C, mn, mx) || strictly_inside(A, mn, mx) || strictly_inside(B, mn, mx))
        return true;
    // Ends beyond opposite faces along one axis.
    if (A.x < mn.x && B.x > mx.x) return true;
    if (A.y < mn.y && B.y > mx.y) return true;
    if (A.z < mn.z && B.z > mx.z) return true;
    if (B.x < mn.x && A.x > mx.x) return true;
    if (B.y < mn.y && A.y > mx.y) return true;
    if (B.z < mn.z && A.z > mx.z) return true;
    return false;
}

bool CObject3D::InsideBounds(CVector A, CVector B, CVector C) {
    return InsideBounds(A, B, C, own_placement(this));
}

// The middle of the box, not the mean of the vertices: x values 0, 0 and 6 give 3 here, while
// average_stok gives 2. It is measured from the vertices, so the stored bounds need not be
// current.
CVector CObject3D::BoundingCenter() {
    if (nVertices <= 0) return vmake(0, 0, 0);
    CVector mn, mx;
    StokBox(this, mn, mx);
    return vmake((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, (mn.z + mx.z) / 2);
}

// Extent along x, y or z for axis 0, 1 or 2. Another axis gives -1, but a negative result can also
// come from an object without vertices, whose inverted box yields -20000000.
float CObject3D::Bounding(int axis) {
    CVector mn, mx;
    StokBox(this, mn, mx);
    switch (axis) {
    case 0: return mx.x - mn.x;
    case 1: return mx.y - mn.y;
    case 2: return mx.z - mn.z;
    default: return -1.0f;
    }
}

// Moves the vertices and every morph key position by -offset; a non-number offset (an object
// without vertices) moves nothing and gives (0, 0, 0).
static CVector shift_by(CObject3D* o, CVector offset) {
    if (__nanish(offset.x) || __nanish(offset.y) || __nanish(offset.z)) return vmake(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.x -= offset.x;
        p.y -= offset.y;
        p.z -= offset.z;
    }
    // The keys hold positions in the same frame as Stok, so they must move by the same offset or
    // the morphs would pull the mesh back towards its former place.
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        float* key = o->Keys[k];
        if (!key) continue;
        for (int i = 0; i < o->nVertices; i++) {
            // A key block has six floats per vertex with the position in the first three, so
            // vertex 2 is at 12, 13 and 14. The other three are no position and stay unchanged.
            key[6 * i] -= offset.x;
            key[6 * i + 1] -= offset.y;
            key[6 * i + 2] -= offset.z;
        }
    }
    // Adding the returned offset to the vertices undoes the move, up to rounding.
    return offset;
}

// Needs at least one vertex: a count of zero would give zero times infinity, which is not a
// number. The callers check this first.
static CVector average_stok(const CObject3D* o) {
    CVector s = vmake(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++) vaccum(s, o->Vertices[i].Stok);
    float k = 1.0f / (float)o->nVertices;
    return vscale(s, k);
}

CVector CObject3D::Centered() {
    Modified = 1;
    if (nVertices <= 0) return vmake(0, 0, 0);
    return shift_by(this, average_stok(this));
}

CVector CObject3D::BoundingCentered() {
    Modified = 1;
    if (nVertices <= 0) return vmake(0, 0, 0);
    return shift_by(this, BoundingCenter());
}

void CObject3D::BoundingCenteredCoo() {
    Modified = 1;
    if (nVertices <= 0) return;
    CVector c = BoundingCenter();
    // shift_by would refuse such a centre too, but Coo would still receive it below.
    if (__nanish(c.x) || __nanish(c.y) || __nanish(c.z)) return;
    shift_by(this, c);
    // Coo is replaced, not added to: with no rotation, the placed vertices land on the coordinates
    // they had in Stok before the call.
    Coo = c;
}

// Centres x and z on the vertex average but y on an extreme. With y from 2 to 10, top subtracts 2
// and leaves 0 to 8; otherwise 10 is subtracted, leaving -8 to 0.
CVector CObject3D::CenteredVertical(bool top) {
    Modified = 1;
    if (nVertices <= 0) return vmake(0, 0, 0);
    CVector avg = average_stok(this);
    float y = top ? 1000000.0f : -1000000.0f;
    for (int i = 0; i < nVertices; i++) {
        float v = Vertices[i].Stok.y;
        if (top ? v < y : v > y) y = v;
    }
    return shift_by(this, vmake(avg.x, y, avg.z));
}

// Averages Calc instead of Stok and moves nothing, so the result is only as current as the Calc
// positions.
CVector CObject3D::CenterCalc() {
    // No vertex, no average: the origin.
    if (nVertices <= 0) return vmake(0, 0, 0);
    CVector s = vmake(0, 0, 0);
    for (int i = 0; i < nVertices; i++) vaccum(s, Vertices[i].Calc);
    return vscale(s, 1.0f / (float)nVertices);
}

// The smallest stored y, or 1000000 when there are no vertices.
float CObject3D::Yup() {
    float y = 1000000.0f;
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].Stok.y < y) y = Vertices[i].Stok.y;
    return y;
}

// The largest stored y, or -1000000 when there are no vertices.
float CObject3D::Ydown() {
    float y = -1000000.0f;
    for (int i = 0; i < nVertices; i++)
        if (Vertices[i].Stok.y > y) y = Vertices[i].Stok.y;
    return y;
}

// The largest squared distance to the origin of vertices [first, end), r2 the largest so far.
static float farthest2(const CVertex* v, int first, int end, float r2) {
    // Comparing squares leaves a single square root for the caller, and passing r2 in lets a
    // search be continued over several ranges.
    for (int i = first; i < end; i++) {
        float d = vdot(v[i].Stok, v[i].Stok);
        if (d > r2) r2 = d;
    }
    return r2;
}

float CObject3D::CalculateRadius() { return std::sqrt(farthest2(Vertices, 0, nVertices, 0.0f)); }

// Gives the member function's result, but asks stop before each piece of vertices. With 150000
// vertices it asks three times, and the last piece holds 18928. A radius cannot be negative, so -1
// clearly means stopped.
float CalculateRadius(const CObject3D* o, bool (*stop)()) {
    constexpr int PIECE = 65536;
    float r2 = 0.0f;
    for (int i = 0; i < o->nVertices; i += PIECE) {
        if (stop && stop()) return -1.0f;
        r2 = farthest2(o->Vertices, i, i + std::min(PIECE, o->nVertices - i), r2);
    }
    return std::sqrt(r2);
}

// Leaves y out, giving the radius of an upright cylinder around the y axis that holds all the
// vertices.
float CObject3D::CalculatePlanarRadius() {
    float r2 = 0.0f;
    for (int i = 0; i < nVertices; i++) {
        const CVector& p = Vertices[i].Stok;
        float d = p.x * p.x + p.z * p.z;
        if (d > r2) r2 = d;
    }
    return std::sqrt(r2);
}

// Half the box's diagonal, to be used around BoxCenter and not the origin: a box of 2 by 4 by 4
// gives 3. BoxMin, BoxMax and BoxCenter are overwritten on the way.
float CObject3D::CalculateOptimalRadius() {
    StokBox(this, BoxMin, BoxMax);
    BoxCenter = vmake((BoxMin.x + BoxMax.x) / 2, (BoxMin.y + BoxMax.y) / 2,
                      (BoxMin.z + BoxMax.z) / 2);
    return std::sqrt(vdist2(BoxMax, BoxCenter));
}

float CObject3D::CalculateMinimalRadius() {
    float r = 16777216.0f;
    for (int i = 0; i < nFaces; i++) {
        // Distance from the origin to the face's plane, not to the triangle itself; any corner
        // would serve as the point on the plane. Norm must have unit length and p0 must be set.
        float d = std::fabs(vdot(Faces[i].Norm, Faces[i].p0->Stok));
        if (d < r) r = d;
    }
    return r;
}

// Volume of the bounding box, not of the solid within it.
float CObject3D::CalculateVolum() {
    CVector mn, mx;
    StokBox(this, mn, mx);
    return (mx.x - mn.x) * (mx.y - mn.y) * (mx.z - mn.z);
}

// Averages over face sides, so an edge shared by two faces weighs twice.
float CObject3D::CalculateAverageFaceLength() {
    if (nFaces <= 0) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        sum += std::sqrt(vdist2(f.p0->Stok, f.p1->Stok));
        sum += std::sqrt(vdist2(f.p1->Stok, f.p2->Stok));
        sum += std::sqrt(vdist2(f.p2->Stok, f.p0->Stok));
    }
    return sum / (float)(3 * nFaces);
}

// Compares squared lengths and takes one root at the end. Without faces the result is the root of
// the starting value, about 3162.3.
float CObject3D::CalculateShortestFaceLength() {
    float m = 10000000.0f;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        float d[3] = {vdist2(f.p0->Stok, f.p1->Stok), vdist2(f.p1->Stok, f.p2->Stok),
                      vdist2(f.p2->Stok, f.p0->Stok)};
        for (float v : d)
            if (v < m) m = v;
    }
    return std::sqrt(m);
}

float CObject3D::CalculateLargestFaceLength() {
    float m = 0.0f;
    for (int i = 0; i < nFaces; i++) {
        const CFace& f = Faces[i];
        float d[3] = {vdist2(f.p0->Stok, f.p1->Stok), vdist2(f.p1->Stok, f.p2->Stok),
                      vdist2(f.p2->Stok, f.p0->Stok)};
        for (float v : d)
            if (v > m) m = v;
    }
    return std::sqrt(m);
}

static CVector centroid(const CVector& a, const CVector& b, const CVector& c) {
    return vscale(vadd(vadd(a, b), c), 0.33333334f);
}

// Writes the same Center field as CalculateFaceCenterCalc, so whichever of the two ran last
// decides whether it refers to Stok or Calc.
void CObject3D::CalculateFaceCenter() {
    for (int i = 0; i < nFaces; i++)
        Faces[i].Center = centroid(Faces[i].p0->Stok, Faces[i].p1->Stok, Faces[i].p2->Stok);
}

void CObject3D::CalculateFaceCenterCalc() {
    for (int i = 0; i < nFaces; i++)
        Faces[i].Center = centroid(Faces[i].p0->Calc, Faces[i].p1->Calc, Faces[i].p2->Calc);
}

// Pushes the vertices out along their directions onto a sphere around the origin that passes
// through the farthest one: with R = 5, (0, 3, 0) becomes (0, 5, 0). The source is unchanged and
// the new object is the caller's to delete.
CObject3D* CObject3D::Normalize2() {
    float R = CalculateRadius();
    CObject3D* d = new CObject3D;
    CopyObjectName(d, this);
    d->Init(nVertices, nFaces);
    for (int i = 0; i < d->nVertices; i++) {
        d->Vertices[i] = Vertices[i];
        CVector& p = d->Vertices[i].Stok;
        float len = std::sqrt(vdot(p, p));
        // A vertex at the origin has no direction: it stays where it is.
        if (len > 0.0f) p = vscale(p, R / len);
    }
    for (int i = 0; i < d->nFaces; i++) d->Faces[i] = Faces[i];
    // The copied faces still point at the source's vertices; this ties them to the copy's own.
    d->SetFaces();
    CopyCarriedSettings(d, this);
    return d;
}

CObject3D CObject3D::Normalize() { return ObjectByValue(Normalize2()); }

// Gives every face three vertices of its own, so none is shared and vertices without a face
// disappear. Face 2, for instance, gets vertices 6, 7 and 8.
void CObject3D::Extend() {
    int nv = nFaces > 0 ? 3 * nFaces : 0;
    CVertex* nvx = nv > 0 ? new CVertex[nv] : nullptr;
    // Each new vertex takes the morph key records of the vertex it copies, so every key block
    // keeps one record per vertex (blocks of the old count would be read past their end).
    std::vector<int> origin((size_t)nv);
    for (int i = 0; i < nFaces; i++) {
        CFace& f = Faces[i];
        // The old indices are saved first because the face's fields are overwritten below, while
        // the copies and origin still need them.
        const int old[3] = {f.v0, f.v1, f.v2};
        for (int c = 0; c < 3; c++) {
            nvx[3 * i + c] = Vertices[old[c]];
            origin[(size_t)(3 * i + c)] = old[c];
        }
        f.v0 = 3 * i;
        f.v1 = 3 * i + 1;
        f.v2 = 3 * i + 2;
    }
    // The old array can go only after the copying loop. From here until SetFaces, the faces'
    // vertex pointers refer to freed memory.
    delete[] Vertices;
    Vertices = nvx;
    nVertices = nv;
    RemapKeys(this, origin.data());
    SetFaces();
    CalculateNormals(-1);
}

// Changes Stok only, so a box stored earlier by Bounds() keeps its former size until it is
// measured again.
void CObject3D::Scaling(float f) {
    for (int i = 0; i < nVertices; i++) Vertices[i].Stok = vscale(Vertices[i].Stok, f);
}

void CObject3D::Scaling(float x, float y, float z) {
    for (int i = 0; i < nVertices; i++) {
        CVector& p = Vertices[i].Stok;
        p.x *= x;
        p.y *= y;
        p.z *= z;
    }
}

// Turns the stored positions themselves about the origin. Rot stays as it was, so own_placement
// still applies its rotation on top of this one.
void CObject3D::Rotation(float a, float b, float c) {
    CMatrix M;
    M.Id();
    M.RotationDegre(a, b, c);
    for (int i = 0; i < nVertices; i++) Vertices[i].Stok = vmulPoint(Vertices[i].Stok, M);
}
