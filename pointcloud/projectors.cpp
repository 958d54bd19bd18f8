/*
 * Turns the pictures held by the scene's added objects into texel colours on a target surface.
 * RayTriangle walks a triangle's texels, interpolates a world point for each and asks XYMRay for
 * the colour there, which Pset writes to the texel and its neighbours. XYMRay tests the segment
 * from each projector's first vertex to the point with ObjIntersectFace, FaceColorieXYMRays and
 * the voxel walk, then blends the nearest hits. START_VOXEL ties them together: RayTriangle resets
 * it for its own thread, UpdateStartVoxel lowers it and XYMRay reads it.
 */
#include "pointcloud/projectors.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/cancel.h"
#include "pointcloud/occupancy.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

int IntersectVolumQuadsXYMRays = 1;
// Zero in every new thread, and UpdateStartVoxel cannot lower a zero, so the entries mean
// something only once RayTriangle has filled them on the same thread.
thread_local int START_VOXEL[PROJECTOR_OBJECTS];

namespace {

// Bounds the scene's count to 0 ... PROJECTOR_OBJECTS, so that a loop index up to it stays inside
// START_VOXEL; added objects past that number are ignored.
int addedCount() { return std::min(std::max(Scene.NbAddedObjects, 0), PROJECTOR_OBJECTS); }

// Column or row of a repeating coordinate in a side of n texels.
int wrapTexel(float t, int n)
{
    // NaN, infinities and values too large for the casts to int below give -1, which faceColour
    // takes as no texel.
    if (!std::isfinite(t) || std::fabs(t) > 1e6f) return -1;
    if (t >= 0) return (int)((float)n * (t - (float)(int)t));
    // Negative coordinates count back from the last texel: with n = 100, t = -0.25 and t = -1.25
    // both give -25 + 99 = 74. The sum stays above -1, so truncation never yields a negative
    // index.
    return (int)((float)n * ((float)(int)(-t) + t) + (float)(n - 1));
}

// The weights of point = w0 A + w1 B + w2 C (summing to 1). By the inverse of the matrix of the
// three positions (the central projection of the point from the origin onto the face's plane),
// unless the plane passes through the origin, where that matrix has no inverse and the weights
// are those of the point in the plane. False for a face without area.
bool faceWeights(const CVector& A, const CVector& B, const CVector& C, const CVector& point, double w[3])
{
    const double m[3][3] = {{A.x, B.x, C.x}, {A.y, B.y, C.y}, {A.z, B.z, C.z}};
    auto det3 = [](const double a[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    auto norm2 = [](const CVector& p) { return (double)p.x * p.x + (double)p.y * p.y + (double)p.z * p.z; };
    const double d = det3(m);
    // |d| against |A| |B| |C|, squared.
    if (d * d > 1e-18 * norm2(A) * norm2(B) * norm2(C) && std::fabs(d) > 1e-30) {
        // Cramer's rule: weight k is the determinant with column k replaced by the point, over the
        // determinant of the three positions.
        const double p[3] = {point.x, point.y, point.z};
        for (int k = 0; k < 3; k++) {
            double mk[3][3];
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) mk[i][j] = j == k ? p[i] : m[i][j];
            w[k] = det3(mk) / d;
        }
        // Dividing by the sum moves the point along its line through the origin onto the face's
        // plane. With corners on the three unit axes, the point (1, 1, 2) has sum 4 and weights
        // 0.25, 0.25, 0.5. A sum near zero means that line runs parallel to the plane.
        const double s = w[0] + w[1] + w[2];
        if (!(std::fabs(s) > 1e-30)) return false;
        for (int k = 0; k < 3; k++) w[k] /= s;
        return true;
    }
    const double e1[3] = {(double)B.x - A.x, (double)B.y - A.y, (double)B.z - A.z};
    const double e2[3] = {(double)C.x - A.x, (double)C.y - A.y, (double)C.z - A.z};
    const double q[3] = {(double)point.x - A.x, (double)point.y - A.y, (double)point.z - A.z};
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double d00 = dot(e1, e1), d01 = dot(e1, e2), d11 = dot(e2, e2), d20 = dot(q, e1), d21 = dot(q, e2);
    // Solves the 2 x 2 system for the weights of the two edges from A; any part of q off the plane
    // drops out of the dot products. An edge of zero length makes both sides of the next test
    // zero, which it refuses.
    const double den = d00 * d11 - d01 * d01;
    if (!(den > 1e-12 * d00 * d11)) return false;  // |e1 x e2|^2 against |e1|^2 |e2|^2
    w[1] = (d11 * d20 - d01 * d21) / den;
    w[2] = (d00 * d21 - d01 * d20) / den;
    w[0] = 1 - w[1] - w[2];
    return true;
}

// The colour of the face's picture at the point and the mapping there; -1 (u and v untouched)
// when the face's slot holds no picture, -1 with the mapping written when the texel falls outside.
int faceColour(CObject3D* object, int face, CVector point, float& u, float& v)
{
    if (!object || face < 0 || face >= object->nFaces) return -1;
    const CFace& F = object->Faces[face];
    // An empty slot first: a face without a picture leaves the mapping an earlier face gave.
    if (F.nT < 0 || F.nT >= SCENE_TEXTURES) return -1;
    const InfoTexture& t = Scene.Textures[F.nT];
    if (!t.used || !t.pixels || t.width < 1 || t.height < 1) return -1;
    double w[3];
    if (!faceWeights(F.p0->Calc, F.p1->Calc, F.p2->Calc, point, w)) return -1;
    u = (float)(w[0] * F.p0->Map.x + w[1] * F.p1->Map.x + w[2] * F.p2->Map.x);
    v = (float)(w[0] * F.p0->Map.y + w[1] * F.p1->Map.y + w[2] * F.p2->Map.y);
    const int x = wrapTexel(u, t.width), y = wrapTexel(v, t.height);
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) return -1;
    const unsigned char* c = t.pixels + ((size_t)y * t.width + x) * 4;
    // Red goes in the high byte here, the reverse of the packing ColorMapping2 uses in
    // recombine.cpp.
    return (c[0] << 16) + (c[1] << 8) + c[2];
}

}  // namespace

bool ObjIntersectFace(CObject3D*, CVector& a, CVector& b, CFace* face, float& t, CVector& hit, CVector& normal)
{
    const CVector& V0 = face->p0->Calc;
    const CVector& V1 = face->p1->Calc;
    const CVector& V2 = face->p2->Calc;
    const CVector ab = vsub(b, a);
    const float L = ab.Norme();
    if (!(L > 0)) return false;
    // With D of unit length, tt below is a distance in world units, comparable to L; t is turned
    // back into a fraction at the end.
    const CVector D = vscale(ab, 1.0f / L);
    const CVector E1 = vsub(V1, V0), E2 = vsub(V2, V0);
    const CVector P = vcross(D, E2);
    const float det = vdot(E1, P);
    // The sign of det is not looked at, so both sides of a face can be hit. Its size grows with
    // the face's area as well as with the angle, so very small faces are refused along with
    // edge-on ones; the negated test also refuses NaN.
    if (!(std::fabs(det) >= SMALLF)) return false;
    const CVector T = vsub(a, V0);
    const float u = vdot(T, P) / det;
    if (u < 0 || u > 1) return false;
    const CVector Q = vcross(T, E1);
    const float v = vdot(D, Q) / det;
    if (v < 0 || u + v > 1) return false;
    const float tt = vdot(E2, Q) / det;
    // Both ends of the segment count as hits. The outputs are written only after this last test,
    // so a miss leaves t, hit and normal as they were.
    if (tt < 0 || tt > L) return false;
    hit = vadd(a, vscale(D, tt));
    t = tt / L;
    normal = face->NormCalc;
    return true;
}

int FaceColorieXYMRays(CObject3D* object, int face, CVector point, float& u, float& v)
{
    return faceColour(object, face, point, u, v);
}

int FaceColorieXYM(CObject3D* object, int face, CVector point, float& u, float& v)
{
    const int c = faceColour(object, face, point, u, v);
    return c < 0 ? 0xFFFFFF : c;
}

bool XYMRay(CVector& point, CVector& direction, int& r, int& g, int& b)
{
    ProjectorHit hits[5];
    for (ProjectorHit& h : hits) h = {0, 0, 0, 0, 100000.0f, 0, 0, 0};
    const int n = addedCount();
    for (int i = 0; i < n; i++) {
        CObject3D* o = Scene.AddedObjects[i];
        // Two vertices are needed: vertex 0 is the projection centre and vertex 1 fixes the plane
        // that distances are measured to.
        if (!o || o->nVertices < 2 || !o->Vertices || !o->Faces) continue;
        CVector E = o->Vertices[0].Calc;
        const CVector V1 = o->Vertices[1].Calc;
        for (int j = 0; j < o->nFaces; j++) {
            CFace* F = &o->Faces[j];
            const CVector& nrm = F->NormCalc;
            if (!(vdot(direction, nrm) < 0)) continue;
            float t;
            CVector H, hn;
            if (!ObjIntersectFace(o, E, point, F, t, H, hn)) continue;
            // Distance from the point to the plane through vertex 1 along this face's normal, not
            // to the hit itself. It must be positive, and it ranks the hits below.
            const float distance = vdot(vsub(V1, point), nrm);
            if (!(distance > 0)) continue;
            float u, v;
            const int c = FaceColorieXYMRays(o, j, H, u, v);
            if (c < 0) continue;
            const float uu = 2 * (u - 0.5f), vv = 2 * (v - 0.5f);
            const float rho = uu == 0 && vv == 0 ? 0.0f : std::sqrt(uu * uu + vv * vv);
            const float a = std::min(rho * 0.70710677f, 1.0f);
            // Picture weight by distance from the centre: a = 0 gives 1, a = 0.25 gives 1.75 cut
            // to 1, a = 0.5 gives 0.5, and a = 0.75 gives -0.75 cut to 0.
            const float s = std::min(std::max((1 - a) + std::sin(2 * (float)M_PI * a), 0.0f), 1.0f);
            // The voxel walk runs only for hits that passed all the tests above; a step of 0 or
            // more means something blocks the view.
            if (IntersectVolumQuadsXYMRays && IntersectPrecalcVoxel(E, point, START_VOXEL[i]) >= 0) continue;
            // Insertion into a list sorted by distance. On equal distances the earlier hit stays
            // ahead, and a hit no nearer than the fifth is dropped. Several faces of one object
            // can each take an entry.
            int k = 0;
            while (k < 5 && !(hits[k].distance > distance)) k++;
            if (k == 5) continue;
            for (int m = 4; m > k; m--) hits[m] = hits[m - 1];
            hits[k] = {(c >> 16) & 255, (c >> 8) & 255, c & 255, s, distance, uu, vv, rho};
        }
    }
    // The list is sorted, so the first entry decides for all: at 10000 or more it is either empty
    // or too far to count.
    if (!(hits[0].distance < 10000)) return false;
    float base[5] = {0.6f, 0.3f, 0.2f, 0.1f, 0.1f}, gain[5] = {0.4f, 0.3f, 0.3f, 0.1f, 0.1f};
    auto counts = [&](int k) { return hits[k].distance < 10000; };
    // Each of these cases scales base and gain to four tenths. The base is only a floor under s:
    // with s = 1 the first hit's weight goes from 1.4 to 1.16, not to 0.4.
    if (counts(0) && counts(1) && hits[0].rho < hits[1].rho) base[0] = 0.24f, gain[0] = 0.16f;
    if (counts(1) && counts(2) && hits[1].rho < hits[2].rho) base[1] = 0.12f, gain[1] = 0.12f;
    if (counts(2) && counts(3) && hits[2].rho < hits[3].rho) base[2] = 0.08f, gain[2] = 0.12f;
    if (counts(3) && counts(4) && hits[3].rho < hits[4].rho) base[3] = 0.04f, gain[3] = 0.04f;
    float W = 0, sum[3] = {0, 0, 0};
    for (int k = 0; k < 5 && W < 1.5f && counts(k); k++) {
        float w = std::max(base[k], hits[k].s) + hits[k].s * gain[k];
        // The weights stop at 1.5 in total: two central hits would give 1.4 and 1.3, so the second
        // is cut to about 0.1 and later ones add next to nothing. Dividing by W afterwards
        // restores the colour range.
        if (W + w > 1.5f) w = 1.5f - W;
        w = std::max(w, 0.0f);
        sum[0] += w * (float)hits[k].r;
        sum[1] += w * (float)hits[k].g;
        sum[2] += w * (float)hits[k].b;
        W += w;
    }
    if (!(W > 0)) return false;
    auto channel = [&](float s) { return std::min(std::max((int)(s / W), 0), 255); };
    r = channel(sum[0]);
    g = channel(sum[1]);
    b = channel(sum[2]);
    return true;
}

void Pset(char* pixels, int& w, int& h, int x, int y, int& r, int& g, int& b)
{
    // RayTriangle relies on this test when it paints the neighbours of texels on the buffer's
    // border.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = reinterpret_cast<unsigned char*>(pixels) + ((size_t)y * w + x) * 4;
    p[0] = (unsigned char)r;
    p[1] = (unsigned char)g;
    p[2] = (unsigned char)b;
    p[3] = 255;
}

void UpdateStartVoxel(CVector& point)
{
    const int n = addedCount();
    for (int i = 0; i < n; i++) {
        CObject3D* o = Scene.AddedObjects[i];
        if (!o || o->nVertices < 1 || !o->Vertices) continue;
        const int c = IntersectPrecalcVoxel(o->Vertices[0].Calc, point);
        // Keeps the minimum, so calls for several points leave the earliest blocked step among
        // them. RayTriangle's reset discards it, so lowering has to follow that reset to have an
        // effect.
        if (c >= 0 && c < START_VOXEL[i]) START_VOXEL[i] = c;
    }
}

void RayTriangle(char* pixels, int w, int h, CVector& direction, CVector& p0, CVector& p1, CVector& p2, CVector2& t0,
                 CVector2& t1, CVector2& t2)
{
    if (IntersectVolumQuadsXYMRays) {
        const int start = (int)((float)DIMVOXEL * 0.2f);
        for (int i = 0; i < PROJECTOR_OBJECTS; i++) START_VOXEL[i] = start;
    }
    struct Corner {
        float x, y;
        CVector p;
    };
    // Corners snap to whole texels; the bound keeps the cast to int defined, and a coordinate that
    // is not finite becomes 0.
    auto whole = [](float f) { return std::isfinite(f) ? (float)(int)std::max(std::min(f, 1e8f), -1e8f) : 0.0f; };
    Corner c[3] = {{whole(t0.x), whole(t0.y), p0}, {whole(t1.x), whole(t1.y), p1}, {whole(t2.x), whole(t2.y), p2}};
    std::sort(c, c + 3, [](const Corner& a, const Corner& b) { return a.y < b.y; });
    // The point and column of edge P-Q at row y (the edge's line, also beyond its ends).
    auto along = [](const Corner& P, const Corner& Q, float y, float& x, CVector& p) {
        // Not limited to 0 ... 1, so rows in the margin above and below continue the edge's line.
        // A horizontal edge gives t = 0, which is P itself.
        const float t = Q.y != P.y ? (y - P.y) / (Q.y - P.y) : 0.0f;
        x = P.x + t * (Q.x - P.x);
        p = vadd(P.p, vscale(vsub(Q.p, P.p), t));
    };
    auto span = [&](const Corner& A, const Corner& B, const Corner& longA, const Corner& longB) {
        // Rows from four above the part's top while below four past its bottom. A row casts a ray
        // per texel at every added face: a cancel is polled at each, and the caller drops the
        // patch it left unfinished.
        for (int y = std::max((int)(A.y - 4), 0); (float)y < B.y + 4 && y < h; y++) {
            if (CloudCancelled()) return;
            float x1, x2;
            CVector q1, q2;
            along(A, B, (float)y, x1, q1);
            along(longA, longB, (float)y, x2, q2);
            int l = (int)x1, r = (int)x2;
            if (l > r) {
                std::swap(l, r);
                // The world points must change sides with the columns, or the interpolation along
                // the row would run backwards.
                std::swap(q1, q2);
            }
            const CVector step = r > l ? vscale(vsub(q2, q1), 1.0f / (float)(r - l)) : CVector{0, 0, 0};
            for (int x = std::max(l - 4, -1); x <= r + 3 && x < w; x++) {
                if (x < 0) continue;
                CVector q = vadd(q1, vscale(step, (float)(x - l)));
                unsigned char* t = reinterpret_cast<unsigned char*>(pixels) + ((size_t)y * w + x) * 4;
                int cr = t[0], cg = t[1], cb = t[2];
                if (!XYMRay(q, direction, cr, cg, cb)) continue;
                // The last write wins: a neighbour painted here is repainted if its own ray finds
                // a colour later in the scan, while neighbours to the left and above were already
                // visited and take this colour.
                Pset(pixels, w, h, x, y, cr, cg, cb);
                Pset(pixels, w, h, x - 1, y, cr, cg, cb);
                Pset(pixels, w, h, x + 1, y, cr, cg, cb);
                Pset(pixels, w, h, x, y - 1, cr, cg, cb);
                Pset(pixels, w, h, x, y + 1, cr, cg, cb);
            }
        }
    };
    // The middle corner splits the triangle in two, and both parts share the long edge from top to
    // bottom. A cancel leaves only the current part; the second call polls again at its first row.
    span(c[0], c[1], c[0], c[2]);
    span(c[1], c[2], c[0], c[2]);
}
