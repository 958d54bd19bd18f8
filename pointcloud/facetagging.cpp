/*
 * Marks the faces and vertices of a scan mesh in place, using their tag and tag2 fields both as
 * results and as working state. TagWithNormals cuts a mesh into smooth regions by calling
 * TagFacesNormals from each face still at 0, and SelectVerticesOnContours runs it on a welded copy
 * and brings the outcome back to the source vertices. The two voxel functions are meant for two
 * calls on one grid held by the caller: a filling call with test 0, then a query with the same box
 * and dimensions. Where edge neighbours are followed here, an index outside the face array counts
 * as an open border.
 */
#include "pointcloud/facetagging.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/frustumtags.h"
#include "modelling/welding.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

namespace {

// Edge k runs from corner k to the next one (0: v0-v1, 1: v1-v2, 2: v2-v0); the corners table in
// Tag2VerticesWithSelected relies on this order.
int neighbour(const CFace& f, int k) { return k == 0 ? f.f01 : k == 1 ? f.f12 : f.f20; }

// The cell of a sample, each index clamped into the grid (a sample outside the box counts in
// the border cell).
int cellOf(const CVector& p, int nx, int ny, int nz, const CVector& min, const CVector& max)
{
    auto axis = [](float v, float lo, float hi, int n) {
        const float span = hi - lo;
        // The factor n - 1 puts lo in cell 0 and hi in cell n - 1, rounding down between them:
        // with n = 11 over [0, 10], 3.7 gives 3, and inside the box only 10 itself gives 10. An
        // axis without extent uses index 0, which avoids a division by zero.
        int i = span > 0.0f ? (int)((v - lo) * (float)(n - 1) / span) : 0;
        if (!(i >= 0)) i = 0;  // also a NaN
        return std::min(i, n - 1);
    };
    const int ix = axis(p.x, min.x, max.x, nx), iy = axis(p.y, min.y, max.y, ny), iz = axis(p.z, min.z, max.z, nz);
    return ix + nx * (iy + ny * iz);
}

// Calls at(sample) for the 13 x 13 samples of a face (world positions).
template <class F>
bool allSamples(const CFace& face, F at)
{
    // Calc must already be up to date: neither this nor the voxel functions call Calculate.
    const CVector v0 = face.p0->Calc, v1 = face.p1->Calc, v2 = face.p2->Calc;
    for (int a = 0; a <= 12; a++)
        for (int b = 0; b <= 12; b++) {
            const float u = a / 12.0f, w = b / 12.0f;
            // u runs from v0 to the opposite edge and w along that edge, so u = w = 0.5 gives 0.5
            // v0 + 0.25 v1 + 0.25 v2. At u = 0 all 13 values of w land on v0, which weights that
            // corner 13 times when samples are summed.
            const CVector P = vadd(v0, vscale(vadd(vsub(v1, v0), vscale(vsub(v2, v1), w)), u));
            // A query stops at its first miss; a filling callback has to return true to reach
            // every sample.
            if (!at(P)) return false;
        }
    return true;
}

}  // namespace

void TagFacesObjectInside(CObject3D* A, CObject3D* B)
{
    CVector frustum[5];
    FrustumOfInterest(B, frustum, 1.0f);
    A->Calculate();
    for (int f = 0; f < A->nFaces; f++) A->Faces[f].tag = InsideFrustum(&A->Faces[f], frustum, 0.0f) ? 1 : 0;
}

void TagFacesNormals(CObject3D* A, int start, int value)
{
    if (start < 0 || start >= A->nFaces) return;
    // A start face that already has a tag is not grown from, but the dilation below still runs on
    // the faces holding value.
    if (A->Faces[start].tag == 0) {
        // value must not be 0: the tag doubles as the visited mark, set before a face is queued so
        // that it enters the queue only once.
        A->Faces[start].tag = value;
        std::deque<int> queue{start};
        while (!queue.empty()) {
            const int f = queue.front();
            queue.pop_front();
            for (int k = 0; k < 3; k++) {
                const int g = neighbour(A->Faces[f], k);
                if (g < 0 || g >= A->nFaces || A->Faces[g].tag != 0) continue;
                // The comparison is with the adjacent face, not with start, so a region can follow
                // a gentle curve through a large total angle. For unit normals 0.94 is about 20
                // degrees.
                if (A->Faces[g].Norm.dot(A->Faces[f].Norm) > 0.94f) {
                    A->Faces[g].tag = value;
                    queue.push_back(g);
                }
            }
        }
    }
    for (int f = 0; f < A->nFaces; f++) {
        if (A->Faces[f].tag != value) continue;
        for (int k = 0; k < 3; k++) {
            const int g = neighbour(A->Faces[f], k);
            // There is no test for 0 here, so the dilation also takes faces over from other
            // regions.
            if (g >= 0 && g < A->nFaces) A->Faces[g].tag = value;
        }
    }
}

// The links f01, f12 and f20 must be filled before the call, or the growth has nothing valid to
// follow.
int TagWithNormals(CObject3D* A)
{
    const int nf = A->nFaces;
    for (int f = 0; f < nf; f++) A->Faces[f].tag = 0;
    int g = 1;
    for (int f = 0; f < nf; f++)
        if (A->Faces[f].tag == 0) TagFacesNormals(A, f, g++);
    const int G = g - 1;
    // count and order indexed from 1, as the groups are numbered.
    std::vector<int> count((size_t)G + 1, 0), order((size_t)G + 1);
    // Sizes are counted only after the last region, because each dilation can shrink earlier ones,
    // even down to 0 faces.
    for (int f = 0; f < nf; f++) {
        const int t = A->Faces[f].tag;
        if (t >= 1 && t <= G) count[(size_t)t]++;
    }
    for (int j = 0; j <= G; j++) order[(size_t)j] = j;
    // Sorts the region numbers in order[1..G] by falling size; slot 0 plays no part.
    for (int p = 1; p <= G; p++)
        for (int q = p + 1; q <= G; q++)
            if (count[(size_t)order[(size_t)q]] > count[(size_t)order[(size_t)p]]) std::swap(order[(size_t)p], order[(size_t)q]);
    // Without a cut every region counts as large.
    int cut = G + 1;
    // Starting at 2 keeps the biggest region large in every case. With nf = 1300 and sizes 900,
    // 300, 60 and 40, the tests 900 > 1200 and 300 < 81 fail, then 300 > 240 holds, so cut = 3 and
    // two regions are large.
    for (int j = 2; j <= G; j++) {
        const int before = count[(size_t)order[(size_t)j - 1]], here = count[(size_t)order[(size_t)j]];
        if (before > 4 * here || here < nf / 16) {
            cut = j;
            break;
        }
    }
    std::vector<char> large((size_t)G + 1, 0);
    for (int j = 1; j < cut; j++) large[(size_t)order[(size_t)j]] = 1;
    for (int f = 0; f < nf; f++) {
        const int t = A->Faces[f].tag;
        A->Faces[f].tag2 = (t >= 1 && t <= G && large[(size_t)t]) ? 1 : 0;
    }
    return G;
}

void SelectVerticesOnContours(CObject3D* A)
{
    // Each vertex carries its index through the weld (exact in a float up to 2^24 vertices).
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].coef = (float)i;
    std::unique_ptr<CObject3D, void (*)(CObject3D*)> W(ConvertLinear(A, SMALLF, 100.0f, 1), [](CObject3D* o) {
        if (!o) return;
        o->Free();
        delete o;
    });
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag2 = 0;
    if (W) {
        // The links must exist before TagWithNormals grows over them.
        W->SetF012();
        TagWithNormals(W.get());
        for (int i = 0; i < W->nVertices; i++) W->Vertices[i].tag = 0;
        for (int f = 0; f < W->nFaces; f++) {
            const CFace& F = W->Faces[f];
            // One face of a small region is enough, so vertices that a large region shares with a
            // small one are marked too.
            if (F.tag2 == 0) W->Vertices[F.v0].tag = W->Vertices[F.v1].tag = W->Vertices[F.v2].tag = 1;
        }
        for (int i = 0; i < W->nVertices; i++) {
            const float c = W->Vertices[i].coef;
            // The range is tested before the cast, so a coef that is not an index of A is ignored.
            // Vertices of A that no welded vertex names keep the 0 set above.
            const int k = c >= 0.0f && c < (float)A->nVertices ? (int)c : -1;
            if (k >= 0) A->Vertices[k].tag2 = W->Vertices[i].tag;
        }
    }
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].coef = 0.0f;
}

int TagGroupCloseToCloseObject(CObject3D* A)
{
    A->SetF012();
    for (int f = 0; f < A->nFaces; f++) A->Faces[f].tag = 0;
    int g = 1;
    // Tag 0 means not yet grouped, hence the clearing above and the numbering from 1; after groups
    // 1 to 3 the result is 4.
    for (int f = 0; f < A->nFaces; f++)
        if (A->Faces[f].tag == 0) A->TagCloseToCloseFaces2(f, f, g++);
    return g;
}

void Tag2VerticesWithSelected(CObject3D* A)
{
    for (int i = 0; i < A->nVertices; i++) A->Vertices[i].tag2 = 0;
    // Linking by position clears the face tags this reads.
    std::vector<int> tags((size_t)A->nFaces);
    for (int f = 0; f < A->nFaces; f++) tags[(size_t)f] = A->Faces[f].tag;
    A->SetF012Near();
    for (int f = 0; f < A->nFaces; f++) A->Faces[f].tag = tags[(size_t)f];
    // Pass 0 takes tagged faces with an untagged neighbour, pass 1 the reverse. Faces linked by
    // position may have separate vertices on the same edge, so both sides are visited to mark both
    // copies.
    for (int pass = 0; pass < 2; pass++) {
        for (int f = 0; f < A->nFaces; f++) {
            const CFace& F = A->Faces[f];
            if ((pass == 0) != (F.tag != 0)) continue;
            const int corners[3][2] = {{F.v0, F.v1}, {F.v1, F.v2}, {F.v2, F.v0}};
            for (int k = 0; k < 3; k++) {
                const int g = neighbour(F, k);
                if (g < 0 || g >= A->nFaces) continue;
                const bool across = pass == 0 ? A->Faces[g].tag == 0 : A->Faces[g].tag != 0;
                if (across) A->Vertices[corners[k][0]].tag2 = A->Vertices[corners[k][1]].tag2 = 1;
            }
        }
    }
}

void patchvoxel(CObject3D* A, CObject3D*, char* grid, int nx, int ny, int nz, int test, CVector& min, CVector& max)
{
    // Filling only sets cells and never clears them, so the caller supplies a zeroed grid of nx *
    // ny * nz cells and can add several objects to it. A null grid or an empty dimension leaves
    // the tags as they were.
    if (!grid || nx < 1 || ny < 1 || nz < 1) return;
    for (int f = 0; f < A->nFaces; f++) {
        CFace& F = A->Faces[f];
        if (test) {
            F.tag = 1;
            if (allSamples(F, [&](const CVector& P) { return grid[cellOf(P, nx, ny, nz, min, max)] != 0; })) F.tag = 0;
        } else {
            allSamples(F, [&](const CVector& P) {
                grid[cellOf(P, nx, ny, nz, min, max)] = 1;
                return true;
            });
        }
    }
}

void patchvoxel2(CObject3D* A, CObject3D*, CVector* grid, int nx, int ny, int nz, int test, CVector& min, CVector& max)
{
    if (!grid || nx < 1 || ny < 1 || nz < 1) return;
    for (int f = 0; f < A->nFaces; f++) {
        CFace& F = A->Faces[f];
        const CVector n = F.NormCalc;
        if (test) {
            F.tag = 1;
            // The cell holds a plain sum, so 0.2 is no fixed angle limit: 13 samples of one unit
            // normal at a cosine of 0.1 add up to 1.3 and pass. An empty cell gives 0 and fails.
            if (allSamples(F, [&](const CVector& P) { return n.dot(grid[cellOf(P, nx, ny, nz, min, max)]) > 0.2f; }))
                F.tag = 0;
        } else {
            allSamples(F, [&](const CVector& P) {
                CVector& c = grid[cellOf(P, nx, ny, nz, min, max)];
                c = vadd(c, n);
                return true;
            });
        }
    }
}

void BoxCalcFace(CObject3D* A, CVector& min, CVector& max)
{
    // The inverted start lets the first vertex set both corners; without faces, min stays above
    // max.
    min.Init(10000000.0f, 10000000.0f, 10000000.0f);
    max.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int f = 0; f < A->nFaces; f++)
        for (CVertex* v : A->Faces[f].vp) {
            min.Init(std::fmin(min.x, v->Calc.x), std::fmin(min.y, v->Calc.y), std::fmin(min.z, v->Calc.z));
            max.Init(std::fmax(max.x, v->Calc.x), std::fmax(max.y, v->Calc.y), std::fmax(max.z, v->Calc.z));
        }
}

void UnitMesh(CObject3D* A)
{
    for (int i = 0; i < A->nVertices; i++) {
        // p is a copy, so Stok keeps its length.
        CVector p = A->Vertices[i].Stok;
        p.Normalise();
        A->Vertices[i].Calc = p;
    }
}

float fnvoc(float x) { return std::fabs(x); }
