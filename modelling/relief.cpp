// Difference relief, vertex clean-up and twist (see relief.h).
#include "modelling/relief.h"

#include "collision/bspvolumic.h"
#include "core/log.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/current.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

inline int wrapCell(float t)
{
    // The wrap is done in double before the integer conversion, so a huge coordinate cannot
    // overflow it. A t of 1.25 gives 1280 and cell 256; -0.25 gives -256 and, after adding the
    // size, 768. NaN and infinity go to cell 0.
    const double c = std::trunc((double)t * RELIEF_SIZE);
    if (!std::isfinite(c)) return 0;
    long long k = (long long)std::fmod(c, (double)RELIEF_SIZE);
    if (k < 0) k += RELIEF_SIZE;
    return (int)k;
}

// Nearest vertex by world position among those `take` accepts; -1 when none is nearer than 1e7.
template <class Take>
int nearestVertex(const CObject3D* o, const CVector& P, Take take)
{
    float best = 10000000.0f;
    int at = -1;
    for (int v = 0; v < o->nVertices; v++) {
        if (!take(v)) continue;
        const float d = std::sqrt(vdist2(o->Vertices[v].Calc, P));
        if (d < best) {
            best = d;
            at = v;
        }
    }
    return at;
}

void twist(float a, float b, CVector axis, bool selectedOnly)
{
    CObject3D* o = CurrentObject();
    if (!o) return;
    auto takes = [&](const CVertex& V) { return !selectedOnly || V.tag2 != 0; };
    float lo = 10000000.0f, hi = -10000000.0f;
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& V = o->Vertices[v];
        if (!takes(V)) continue;
        // All coordinates must be known before a vertex moves, since the blend weight needs both
        // ends of the range. The axis length cancels out in that weight.
        V.coef = vdot(axis, V.Stok);
        lo = std::fmin(lo, V.coef);
        hi = std::fmax(hi, V.coef);
    }
    CMatrix Ra, Rb;
    Ra.Id();
    Rb.Id();
    Ra.RotationAngleVecteurDegre(axis, a);
    Rb.RotationAngleVecteurDegre(axis, b);
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& V = o->Vertices[v];
        if (!takes(V)) continue;
        // One coordinate for all: no end to measure from, so every vertex turns half way.
        const float w = hi > lo ? (V.coef - lo) / (hi - lo) : 0.5f;
        const CVector q0 = vmulDir(V.Stok, Rb), q1 = vmulDir(V.Stok, Ra);
        // The blend follows the straight line between the two turned positions, not the arc, so a
        // wide difference of angles pulls the middle inwards: with b = 0 and a = 180 a vertex half
        // way along ends on the axis.
        V.Stok = vadd(q0, vscale(vsub(q1, q0), w));
    }
    o->CalculateNormals(-1);
    o->Modified = 1;
}

}  // namespace

void CalcTagCloser(CObject3D* o, CVector P, CVector D, float r)
{
    float best = 10000;
    // The hit record is shared by all the face tests, so the nearest point is kept apart and
    // written back at the end. Without a crossing this restores the point the caller had put
    // there.
    CVector keep = o->Rare->HitPoint;
    CVector A = vsub(P, vscale(D, 0.01f)), B = vadd(P, vscale(D, 10));
    const float reach2 = 25 * r * r;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        if (vdist2(F.Centre, P) >= reach2) continue;
        if (o->IntersectFaceApprox(A, B, &F) && o->Rare->HitFraction < best) {
            keep = o->Rare->HitPoint;
            best = o->Rare->HitFraction;
        }
    }
    o->Rare->HitPoint = keep;
}

bool CalcCloser(CObject3D* o, CVector P)
{
    const int v = nearestVertex(o, P, [](int) { return true; });
    if (v >= 0) {
        o->Rare->HitPoint = o->Vertices[v].Calc;
        o->Rare->HitNorm = o->Vertices[v].NormCalc;
    }
    return true;
}

int CalcCloser2(CObject3D* o, CVector P)
{
    return nearestVertex(o, P, [o](int v) { return o->Vertices[v].tag == 0; });
}

bool CalcIntersection(CObject3D* o, CVector P, CVector D)
{
    // The Radius field sets how far the segment reaches, so it must be up to date before the call.
    CVector B = vadd(P, vscale(D, o->Radius));
    for (int f = 0; f < o->nFaces; f++)
        if (o->IntersectFace(P, B, &o->Faces[f])) return true;
    return false;
}

bool SubstractDiff(CObject3D* A, CObject3D* B)
{
    // The work is done on a copy because its radius, face centres and hit record are overwritten.
    // The placement is set on it again before Calculate, so that both objects are compared in
    // world space.
    CObject3D* W = A->Status != 0 ? A->Inverse2() : A->Duplicate2();
    W->Coo = A->Coo;
    W->Rot = A->Rot;
    W->Calculate();
    B->Calculate();
    W->Radius = W->CalculateRadius();
    float E = 0;
    for (int f = 0; f < W->nFaces; f++) {
        CFace& F = W->Faces[f];
        const CVector &a = W->Vertices[F.v0].Calc, &b = W->Vertices[F.v1].Calc, &c = W->Vertices[F.v2].Calc;
        F.Centre = vscale(vadd(vadd(a, b), c), 1.0f / 3);
        // E becomes the longest world edge of the copy. CalcTagCloser passes over faces whose
        // centre is 5 E or more away, so a crossing well beyond that is not found.
        E = std::fmax(E, std::sqrt(std::fmax(vdist2(a, b), std::fmax(vdist2(b, c), vdist2(c, a)))));
    }
    std::vector<float> dist((size_t)RELIEF_SIZE * RELIEF_SIZE, 0.0f);
    std::vector<char> seen((size_t)RELIEF_SIZE * RELIEF_SIZE, 0);
    for (int f = 0; f < B->nFaces; f++) {
        const CFace& F = B->Faces[f];
        const CVector P0 = B->Vertices[F.v0].Calc, P1 = B->Vertices[F.v1].Calc, P2 = B->Vertices[F.v2].Calc;
        const CVector2 m0 = B->Vertices[F.v0].Map, m1 = B->Vertices[F.v1].Map, m2 = B->Vertices[F.v2].Map;
        const CVector D = B->Status != 0 ? vscale(F.NormCalc, -1) : F.NormCalc;
        for (int i = 0; i < RELIEF_FACE_STEPS; i++)
            for (int j = 0; j < RELIEF_FACE_STEPS; j++) {
                const float s = (float)i / RELIEF_FACE_STEPS, t = (float)j / RELIEF_FACE_STEPS;
                // s runs from P0 towards the opposite edge and t along that edge; s = t = 0.5
                // gives half of P0 and a quarter each of P1 and P2. The mapping below uses the
                // same weights, so each point is matched with its own texel. Both stop at 127/128.
                const CVector X = vadd(P0, vscale(vadd(vsub(P1, P0), vscale(vsub(P2, P1), t)), s));
                const float U = m0.x + s * ((m1.x - m0.x) + t * (m2.x - m1.x));
                const float V = m0.y + s * ((m1.y - m0.y) + t * (m2.y - m1.y));
                const size_t cell = (size_t)wrapCell(V) * RELIEF_SIZE + (size_t)wrapCell(U);
                // The first sample to reach a cell decides its value. Cells without a sample keep
                // distance 0 and still count towards the range of greys.
                if (seen[cell]) continue;
                // Starting the hit point at X makes a sample without a crossing come out as
                // distance 0.
                W->Rare->HitPoint = X;
                CalcTagCloser(W, X, D, E);
                dist[cell] = std::sqrt(vdist2(W->Rare->HitPoint, X));
                seen[cell] = 1;
            }
    }
    ReleaseObject(W);
    float lo = 10000, hi = -10000;
    for (float d : dist) {
        lo = std::fmin(lo, d);
        hi = std::fmax(hi, d);
    }
    std::vector<unsigned char> grey(dist.size());
    for (size_t k = 0; k < dist.size(); k++) {
        // A relief of one distance has no scale: the mid grey.
        const float m = hi > lo ? (dist[k] - lo) / (hi - lo) : 0.5f;
        grey[k] = (unsigned char)(int)(m * 255);
    }
    IMAGE_DATAS im = {grey.data(), RELIEF_SIZE, RELIEF_SIZE, 0, 1};
    const std::string path = std::string(ExecutablePath) + "/relief.png", tmp = path + ".tmp";
    SAVE_PNG(tmp.c_str(), &im, 0);
    // Reopening the temporary file is how a failed save is noticed. The rename comes last, so a
    // failure before it leaves an existing relief.png untouched.
    FILE* f = std::fopen(tmp.c_str(), "rb");
    const bool written = f != nullptr;
    if (f) std::fclose(f);
    if (!written || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

void SubstractDiffy(CObject3D* A, CObject3D* B)
{
    A->Radius = A->CalculateRadius();
    B->Radius = B->CalculateRadius();
    A->Calculate();
    B->Calculate();
    CVector lo, hi;
    BoxCalc(A, lo, hi);
    for (int v = 0; v < A->nVertices; v++) {
        CVertex& V = A->Vertices[v];
        const int n = nearestVertex(B, V.Calc, [](int) { return true; });
        if (n < 0) {
            // Without a vertex to follow, the vertex keeps its world position.
            V.Stok2 = V.Calc;
            continue;
        }
        B->Rare->HitPoint = B->Vertices[n].Calc;
        B->Rare->HitNorm = B->Vertices[n].NormCalc;
        const float dy = V.Calc.y - B->Vertices[n].Calc.y;
        // Heights are measured from the top of A's world box. With that top at 10, a vertex 4
        // above its nearest one goes to 10 - 1 = 9, and one 4 below goes to 10 + 4 = 14.
        V.Stok2 = vmake(V.Calc.x, hi.y + (dy >= 0 ? -0.25f * dy : -dy), V.Calc.z);
    }
    // The targets are world positions, so the inverse placement takes them back to A's own
    // coordinates.
    const CMatrix inv = PlacementMatrix(A).Inverse4x4();
    for (int v = 0; v < A->nVertices; v++) A->Vertices[v].Stok = vmulPoint(A->Vertices[v].Stok2, inv);
    A->Modified = 1;
}

void Twist(float a, float b, CVector axis) { twist(a, b, axis, false); }

void TwistSel(float a, float b, CVector axis) { twist(a, b, axis, true); }
