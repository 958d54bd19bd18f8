// Oriented, cylindrical and upright mapping of one face group (see groupframes.h).
#include "modelling/groupframes.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr float TWO_PI = 6.2831853f;
constexpr float MARGIN = 0.001f;   // SMALLF2: widens every projected range on both sides
constexpr float K_CYL = 1.8006326f;  // 4 sqrt(2) / pi

// Starts inverted so that the first value added sets both ends; this holds for coordinates within
// 1e7 of zero. A range that received nothing stays inverted and unit answers 0.5.
struct Range {
    float lo = 1e7f, hi = -1e7f;
    void add(float x)
    {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    // x stretched over the range; the mid value for a range of no width.
    float unit(float x) const { return hi > lo ? (x - lo) / (hi - lo) : 0.5f; }
    // Keeps results just inside 0 and 1: a range of 0 to 1 maps 0 to about 0.001. A flat extent
    // becomes 0.002 wide, so its points land in the middle.
    void widen()
    {
        lo -= MARGIN;
        hi += MARGIN;
    }
};

// The group's box, freed with the object that holds it.
struct GroupBox {
    // Making the box also sets the vertex tags that planarMap and the v range of
    // OrientedMappingTag read, so it has to come before them. The callers check that the group has
    // a face first.
    GroupBox(CObject3D* o, int g)
    {
        CPOBGenerator gen;
        box.reset(gen.POBFrom2(o, g, 0));
        axis[0] = box->axis1;
        axis[1] = box->axis2;
        axis[2] = box->axis3;
        for (int k = 0; k < 3; k++) half[k] = box->upper[k];
    }
    // The axis of the smallest (largest) half size, a later axis winning ties.
    int smallest() const
    {
        int n = 0;
        for (int k = 0; k < 3; k++)
            if (half[k] <= half[(k + 1) % 3] && half[k] <= half[(k + 2) % 3]) n = k;
        return n;
    }
    // With three equal half sizes both searches answer axis 2; with 2, 1, 1 the smallest is axis 2
    // and the largest axis 0.
    int largest() const
    {
        int n = 0;
        for (int k = 0; k < 3; k++)
            if (half[k] >= half[(k + 1) % 3] && half[k] >= half[(k + 2) % 3]) n = k;
        return n;
    }
    std::unique_ptr<CPOB> box;
    CVector axis[3];
    float half[3];
};

CVector basis(const CVector& n, int index)
{
    CVector b;
    b.Base(n, index);
    return b;
}

// The mapping is written per face corner, not per vertex, so a vertex shared by two groups can
// have different coordinates in each.
CVector2* corners(CFace& F, int k) { return k == 0 ? &F.mp0 : k == 1 ? &F.mp1 : &F.mp2; }

inline int cornerVertex(const CFace& F, int k) { return k == 0 ? F.v0 : k == 1 ? F.v1 : F.v2; }

// Planar mapping of the group's corners by the coordinates along a and b about the box centre,
// over the ranges of the tagged vertices.
void planarMap(CObject3D* o, int g, const CVector& C, const CVector& a, const CVector& b)
{
    // The ranges have to be complete before any corner is written, hence the two loops. The tagged
    // vertices are the group's own, so each corner falls inside the ranges.
    Range r1, r2;
    for (int v = 0; v < o->nVertices; v++) {
        if (!o->Vertices[v].tag) continue;
        const CVector d = vsub(o->Vertices[v].Stok, C);
        r1.add(vdot(d, a));
        r2.add(vdot(d, b));
    }
    r1.widen();
    r2.widen();
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        if (F.tag != g) continue;
        for (int k = 0; k < 3; k++) {
            const CVector d = vsub(o->Vertices[cornerVertex(F, k)].Stok, C);
            corners(F, k)->Init(r1.unit(vdot(d, a)), r2.unit(vdot(d, b)));
        }
    }
}

inline float safeHalf(float h) { return h > SMALLF ? h : SMALLF; }

// For example (0.2, 0.3) becomes (0.7, 0.2); four turns bring a pair back.
void quarterTurn(CVector2& m) { m.Init(1 - m.y, m.x); }

bool hasGroup(const CObject3D* o, int g)
{
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag == g) return true;
    return false;
}

}  // namespace

int IsPlanarTag(CObject3D* obj, int g)
{
    float lo[3] = {100000, 100000, 100000}, hi[3] = {-100000, -100000, -100000};
    for (int f = 0; f < obj->nFaces; f++) {
        const CFace& F = obj->Faces[f];
        if (F.tag != g) continue;
        // Face centres are measured along the object's own axes, not along an oriented box. With a
        // radius of 10 the limit is 0.5, so a single triangle counts as planar. A group without
        // faces leaves a negative span and also answers 1.
        const CVector c = vscale(vadd(vadd(obj->Vertices[F.v0].Stok, obj->Vertices[F.v1].Stok), obj->Vertices[F.v2].Stok), 1.0f / 3);
        const float p[3] = {c.x, c.y, c.z};
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    const float h = 0.05f * obj->Radius;
    for (int k = 0; k < 3; k++)
        if (hi[k] - lo[k] < h) return 1;
    return 0;
}

void CylindricalMapping(CObject3D* obj, int g, const CMatrix& M)
{
    Range ru;
    ru.lo = 1000;
    ru.hi = -1000;
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        if (F.tag != g) continue;
        float u[3];
        for (int k = 0; k < 3; k++) {
            const CVector p = vmulPoint(obj->Vertices[cornerVertex(F, k)].Stok, M);
            const float X = p.x, Z = p.z;
            float t;
            // The angle runs from +z toward +x over a full turn: x = 1, z = 1 gives 45 degrees, x
            // = 1, z = -1 gives 135, and x = -1, z = 1 gives 315, which is u = 0.875. With z = 0
            // the division is avoided; a point on the axis itself takes 270 degrees, u = 0.75.
            if (Z > 0) {
                t = std::atan(X / Z);
                if (t < 0) t += TWO_PI;
            } else if (Z < 0) {
                t = 3.14159265f - std::atan(X / (-Z));
            } else {
                t = X > 0 ? 1.5707963f : 4.712389f;
            }
            u[k] = t * 0.15915494f;
        }
        // A face across the seam has corners near 0 and near 1: its low ones go round once more.
        if (std::fabs(u[0] - u[1]) > 0.9f || std::fabs(u[1] - u[2]) > 0.9f || std::fabs(u[0] - u[2]) > 0.9f)
            for (float& x : u)
                if (x < 0.15f) x += 1;
        // With corners at 0.95, 0.02 and 0.97 the 0.02 has become 1.02 by now, so the face spans
        // 0.07 instead of nearly the whole texture. The range must see these lifted values.
        for (int k = 0; k < 3; k++) {
            corners(F, k)->x = u[k];
            ru.add(u[k]);
        }
    }
    // A second pass, because the stretch needs the range of the whole group.
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        if (F.tag != g) continue;
        for (int k = 0; k < 3; k++) corners(F, k)->x = ru.unit(corners(F, k)->x);
    }
}

void OrientedMappingTag(CObject3D* obj, int g, int planar, float* s1, float* s2)
{
    *s1 = *s2 = 0;
    if (!hasGroup(obj, g)) return;
    const GroupBox box(obj, g);
    const float R = obj->Radius, S = 4 * R;
    const float* H = box.half;
    int n = box.smallest();
    // a goes with *s1 and b with *s2: thinnest axis 0 gives 1 and 2, axis 1 gives 0 and 2, axis 2
    // gives 1 and 0.
    const int a = n == 2 ? 1 : (n == 0 ? 1 : 0), b = n == 2 ? 0 : 2;  // the table's order of the others
    float f1, f2;
    if (planar) {
        f1 = S / safeHalf(H[a]);
        f2 = S / safeHalf(H[b]);
    } else {
        // With a radius of 10 and cross-section halves of 3 and 4, the diagonal is 5 and f1 about
        // 3.6. f2 follows the half size along the axis.
        f1 = K_CYL * R / safeHalf(std::sqrt(H[a] * H[a] + H[b] * H[b]));
        f2 = S / safeHalf(H[n]);
        bool facing = false;
        // Looks for a face within about 37 degrees of the axis. Unrolled around that axis, such a
        // face would be nearly edge-on and squeezed in v, so the longest axis takes over. Norm has
        // to be up to date and of unit length.
        for (int f = 0; f < obj->nFaces && !facing; f++)
            facing = obj->Faces[f].tag == g && std::fabs(vdot(obj->Faces[f].Norm, box.axis[n])) > 0.8f;
        if (facing) {
            n = box.largest();
            const float p = H[(n + 1) % 3], q = H[(n + 2) % 3];
            f1 = S / safeHalf(H[n]);
            f2 = K_CYL * R / safeHalf(std::sqrt(p * p + q * q));
        }
    }
    *s1 = f1;
    *s2 = f2;
    const CVector N = box.axis[n], B0 = basis(N, 0), B1 = basis(N, 1);
    const CVector C = box.box->centre;
    if (planar) {
        planarMap(obj, g, C, B0, B1);
        return;
    }
    Range rt;
    for (int v = 0; v < obj->nVertices; v++)
        if (obj->Vertices[v].tag) rt.add(vdot(vsub(obj->Vertices[v].Stok, C), N));
    CMatrix F;
    F.Id();
    // N is the second row because CylindricalMapping measures its angle around y; the inverse
    // turns object coordinates into this frame.
    const CVector rows[3] = {B0, N, B1};
    for (int r = 0; r < 3; r++) {
        F.m[r][0] = rows[r].x;
        F.m[r][1] = rows[r].y;
        F.m[r][2] = rows[r].z;
    }
    CylindricalMapping(obj, g, F.Inverse4x4());
    // CylindricalMapping wrote only the x of the pairs, so y is filled here. Unlike the planar
    // ranges, rt is not widened, and v reaches 0 and 1 exactly.
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& Fc = obj->Faces[f];
        if (Fc.tag != g) continue;
        for (int k = 0; k < 3; k++)
            corners(Fc, k)->y = rt.unit(vdot(vsub(obj->Vertices[cornerVertex(Fc, k)].Stok, C), N));
    }
}

void OrientedMappingTagUp(CObject3D* obj, int g, int flag)
{
    if (!hasGroup(obj, g)) return;
    const GroupBox box(obj, g);
    if (!flag) return;
    const CVector N = box.axis[box.largest()];
    // N is passed as the second direction, so v runs along the longest axis, which the test
    // against 0.8 below depends on.
    planarMap(obj, g, box.box->centre, basis(N, 0), N);
    CVector Q = vmake(0, 0, 0);
    int count = 0;
    for (int f = 0; f < obj->nFaces; f++) {
        const CFace& F = obj->Faces[f];
        if (F.tag != g) continue;
        // Q is a mean over face corners, so a vertex used by several faces weighs more.
        for (int k = 0; k < 3; k++) vaccum(Q, obj->Vertices[cornerVertex(F, k)].Stok);
        count += 3;
    }
    if (count == 0) return;
    Q = vscale(Q, 1.0f / (float)count);
    // The largest quarter turn about N that leaves every corner near the mapping's top above Q.
    int chosen = 0;
    // A turn is refused once a corner with v above 0.8 gets a negative y relative to Q. Later
    // turns replace earlier ones: if 0 and 2 pass, 2 is taken; if none passes, 0 remains. The
    // mapping itself stays unturned until the choice is made.
    for (int D = 0; D < 4; D++) {
        CMatrix A;
        A.Id();
        A.RotationAngleVecteurDegre(N, 90.0f * (float)D);
        bool violates = false;
        for (int f = 0; f < obj->nFaces && !violates; f++) {
            CFace& F = obj->Faces[f];
            if (F.tag != g) continue;
            for (int k = 0; k < 3 && !violates; k++)
                violates = corners(F, k)->y > 0.8f && vmulDir(vsub(obj->Vertices[cornerVertex(F, k)].Stok, Q), A).y < 0;
        }
        if (!violates) chosen = D;
    }
    for (int f = 0; f < obj->nFaces; f++) {
        CFace& F = obj->Faces[f];
        if (F.tag != g) continue;
        for (int k = 0; k < 3; k++) rotateMap(*corners(F, k), chosen);
    }
}

void rotateMap(CVector2& m, int a)
{
    if (a < 0) return;
    // The count is one more than a: 0 makes one quarter turn, 1 turns (u, v) into (1 - u, 1 - v),
    // and 3 makes four turns and changes nothing beyond rounding. The mask keeps the count below
    // 8, so a = 7 makes none.
    for (int t = (a + 1) & 7; t > 0; t--) quarterTurn(m);
}

CVector Upie(CVector v) { return v.y <= 0 ? v : vmake(-v.x, -v.y, -v.z); }
