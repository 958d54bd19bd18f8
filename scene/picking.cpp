// Picking and intersection tests of the scene: a segment against a face, the foot of a point on a
// segment, the picking ray against a mesh or a box, and a projected point's screen circle.
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/viewpoints.h"
#include "scene/zor.h"

#include <cmath>

namespace {

float Dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

CVector Cross(const CVector& a, const CVector& b) {
    return vmake(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The crossing of a-b with the face seen through normal n (HitPoint on true).
bool Crosses(ZOR* z, const CVector& a, const CVector& b, const CFace* f, const CVector& n) {
    const CVector& q0 = f->vp[0]->Calc;
    const CVector& q1 = f->vp[1]->Calc;
    const CVector& q2 = f->vp[2]->Calc;
    // Written so that a position or normal that is not a number fails every test.
    const float da = Dot(n, a) - Dot(n, q0), db = Dot(n, b) - Dot(n, q0);
    if (!(da * db < 0)) return false;
    const float t = da / (Dot(n, a) - Dot(n, b));
    const CVector p = vadd(a, vscale(vsub(b, a), t));
    if (!(Dot(Cross(vsub(p, q2), vsub(q0, q2)), n) >= 0)) return false;
    if (!(Dot(Cross(vsub(p, q0), vsub(q1, q0)), n) >= 0)) return false;
    if (!(Dot(Cross(vsub(p, q1), vsub(q2, q1)), n) >= 0)) return false;
    z->HitPoint = p;
    return true;
}

}  // namespace

bool ZOR::IntersectFace(CVector a, CVector b, CFace* face) {
    if (!face || !face->vp[0] || !face->vp[1] || !face->vp[2]) return false;
    return Crosses(this, a, b, face, face->NormCalc);
}

bool ZOR::IntersectFaceSc(CVector a, CVector b, CFace* face, float s) {
    if (!face || !face->vp[0] || !face->vp[1] || !face->vp[2]) return false;
    return Crosses(this, a, b, face, vscale(face->NormCalc, s));
}

bool ZOR::IntSegment(CVector a, CVector b, CVector p) {
    CVector u = vsub(b, a);
    u.Normalise();
    const float t = (Dot(u, a) - Dot(u, p)) / (Dot(u, a) - Dot(u, b));
    ClosestPoint = vadd(a, vscale(vsub(b, a), t));
    return t >= 0 && t < 1;
}

bool ZOR::GetObject(CObject3D* object, float x, float y, CVector origin) {
    if (!object || !RenderDevice) return false;
    CVector v = PickViewWidth > 0 ? RenderDevice->PickVecteur(x, y, PickViewWidth, PickViewHeight)
                                  : RenderDevice->PickVecteur(x, y);
    CVector end = vadd(origin, vscale(vsub(v, origin), 1000));
    CVector start = origin;
    return object->IntersectObjet(start, end, origin);
}

bool ZOR::TestCube(CVector position, float sx, float sy, float sz, float x, float y, CVector origin) {
    CObject3D box;
    box.Cube(sx, sy, sz);
    CMatrix M, R;
    M.Id();
    M.Translation(position);
    R.Id();
    box.Calculate(&M, &R);
    bool hit = GetObject(&box, x, y, origin);
    box.Free();
    return hit;
}

bool ZOR::TestCubeVect(CVector p, float size, int x, int y) {
    C3DAPIBASE* r = RenderDevice;
    if (!r) return false;
    const CVector4 s = r->Project(p);
    // The point's depth in the view: world then view transform, without the projection.
    const CMatrix& W = r->EffectiveWorld;
    const CMatrix& V = r->View;
    CVector4 v{p.x, p.y, p.z, 1.0f};
    v = ThroughMatrix(ThroughMatrix(v, W), V);
    if (v.z == 0) return false;  // at the eye: no circle (a point behind it has a negative radius)
    const float radius = size * r->Focal / v.z;
    const float dx = (float)x - s.x, dy = (float)y - s.y;
    return sqrtf(dx * dx + dy * dy) < radius;
}
