/*
 * Turns an object's face selection into tags, measures the tagged vertices for a projection and
 * repairs the projected corners at the seam. TagMappedFaces has to run first: the centre, extent,
 * height range and seam angle read the vertex tags it writes, and RepairSeams reads the face tags.
 * If faces are marked but markVertices is false, no vertex is tagged and the measures return their
 * starting values.
 */
#include "modelling/mappingsteps.h"

#include "mesh/vecops.h"

#include <cmath>

namespace {

const float TWO_PI = 6.28318531f;
const float PI = 3.14159265f;

}  // namespace

bool TagMappedFaces(CObject3D* o, bool markVertices)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    bool any = false;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.tag = (int)f.tag2;
        if (f.tag == 0) continue;
        any = true;
        if (markVertices) o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
    }
    if (!any) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    }
    return any;
}

CVector TaggedCentre(CObject3D* o, bool any)
{
    CVector C = vmake(0, 0, 0);
    if (!any) return C;
    int n = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag == 1) {
            vaccum(C, o->Vertices[i].Stok);
            n++;
        }
    // n stays 0 when faces are marked but their vertices were not tagged; the test avoids a
    // division by zero.
    if (n > 0) C = vscale(C, 1.0f / n);
    return C;
}

CVector TaggedExtent(CObject3D* o, const CVector& C)
{
    CVector mn = vmake(10000000.0f, 10000000.0f, 10000000.0f), mx = vmake(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag != 1) continue;
        CVector d = vsub(o->Vertices[i].Stok, C);
        mn = vmake(std::fmin(mn.x, d.x), std::fmin(mn.y, d.y), std::fmin(mn.z, d.z));
        mx = vmake(std::fmax(mx.x, d.x), std::fmax(mx.y, d.y), std::fmax(mx.z, d.z));
    }
    // Without a tagged vertex each range comes out as -20,000,000, so a negative extent means
    // nothing was measured.
    return vmake(mx.x - mn.x, mx.y - mn.y, mx.z - mn.z);
}

void TaggedHeightRange(CObject3D* o, const CVector& C, const CVector& A, float& lo, float& hi)
{
    lo = 10000000.0f;
    hi = -10000000.0f;
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag != 1) continue;
        // h is a distance only if A has unit length; otherwise the range is scaled by the length
        // of A.
        float h = vdot(vsub(o->Vertices[i].Stok, C), A);
        lo = std::fmin(lo, h);
        hi = std::fmax(hi, h);
    }
}

float MappingAngle(float a, float b)
{
    float t;
    if (b > 0) {
        // For a = -1, b = 1 the arctangent is -0.785 and the result 5.498; for a = 1, b = -1 the
        // other branch gives 3.142 - 0.785 = 2.356.
        t = std::atan(a / b);
        if (t < 0) t += TWO_PI;
    } else if (b < 0) {
        t = PI - std::atan(a / -b);
    } else {
        t = a > 0 ? PI * 0.5f : PI * 1.5f;
    }
    return t;
}

float MappingAzimuth(float a, float b)
{
    float r = std::sqrt(a * a + b * b);
    // Rounding can push a / r just past 1, where acos has no value, hence the clamp.
    float th = r > 0.0f ? std::acos(std::fmax(-1.0f, std::fmin(1.0f, a / r))) : 0.0f;
    if (b < 0) th = TWO_PI - th;
    if (std::fabs(a) < SMALLF) th = b > 0 ? PI * 0.5f : PI * 1.5f;
    return th;
}

float SeamAngle(CObject3D* o, const CVector& C, const CVector& U, const CVector& V)
{
    float best = 0.0f, angle = 0.0f;
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag != 1) continue;
        CVector d = vsub(o->Vertices[i].Stok, C);
        float b = vdot(d, V);
        if (b > best) {
            best = b;
            angle = MappingAngle(vdot(d, U), b);
        }
    }
    return angle;
}

void RepairSeams(CObject3D* o, float& u0, float& u1, float& v0, float& v1)
{
    u0 = 10000;
    u1 = -10000;
    v0 = 10000;
    v1 = -10000;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        float hi = -1000, lo = 1000;
        for (int k = 0; k < 3; k++) {
            hi = std::fmax(hi, FaceCorner(f, k)->x);
            lo = std::fmin(lo, FaceCorner(f, k)->x);
        }
        // Corners at u 0.95, 0.02 and 0.05 spread over 0.93, so they straddle the seam and become
        // 0.95, 1.02 and 1.05. Without this the face would run backwards across nearly the whole
        // texture.
        if (hi - lo > 0.9f)
            for (int k = 0; k < 3; k++)
                if (FaceCorner(f, k)->x < 0.5f) FaceCorner(f, k)->x += 1.0f;
        // The bounds are taken after the shift, so u1 can exceed 1. With no tagged face they stay
        // inverted, u0 above u1.
        for (int k = 0; k < 3; k++) {
            const CVector2* m = FaceCorner(f, k);
            u0 = std::fmin(u0, m->x);
            u1 = std::fmax(u1, m->x);
            v0 = std::fmin(v0, m->y);
            v1 = std::fmax(v1, m->y);
        }
    }
}
