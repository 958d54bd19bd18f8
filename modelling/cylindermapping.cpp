#include "modelling/mapping.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const float TWO_PI = 6.2831855f;
const float PI = 3.14159265f;

// Vertex tags from the face selection (face tag = mark); everything when nothing is marked.
bool selectFaces(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    bool any = false;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        f.tag = (int)f.tag2;
        if (f.tag == 0) continue;
        any = true;
        o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
    }
    if (!any) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
    }
    return any;
}

CVector2* corner(CFace& f, int k) { return k == 0 ? &f.mp0 : k == 1 ? &f.mp1 : &f.mp2; }

float angleAB(float a, float b)
{
    float t;
    if (b > 0) {
        t = std::atan(a / b);
        if (t < 0) t += TWO_PI;
    } else if (b < 0) {
        t = PI - std::atan(a / -b);
    } else {
        t = a > 0 ? PI * 0.5f : PI * 1.5f;
    }
    return t;
}

}  // namespace

float modulo(float a, float b)
{
    if (!(b > 0.0f) || !std::isfinite(a)) return a;
    if (a < 0) {
        while (a < 0) a += b;
    } else {
        while (a > b) a -= b;
    }
    return a;
}

void OrientedNorms(CObject3D* o)
{
    bool any = selectFaces(o);
    CVector C = vmake(0, 0, 0);
    if (any) {
        int n = 0;
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag) {
                vaccum(C, o->Vertices[i].Stok);
                n++;
            }
        if (n > 0) C = vscale(C, 1.0f / n);
    }
    o->SetMappingFacesFromVertices();
    CVector mn = vmake(10000000, 10000000, 10000000), mx = vmake(-10000000, -10000000, -10000000);
    for (int i = 0; i < o->nVertices; i++) {
        if (!o->Vertices[i].tag) continue;
        CVector d = vsub(o->Vertices[i].Stok, C);
        mn = vmake(std::fmin(mn.x, d.x), std::fmin(mn.y, d.y), std::fmin(mn.z, d.z));
        mx = vmake(std::fmax(mx.x, d.x), std::fmax(mx.y, d.y), std::fmax(mx.z, d.z));
    }
    float ex = mx.x - mn.x, ey = mx.y - mn.y, ez = mx.z - mn.z;
    // The strictly largest extent; on a tie the first of the tied axes.
    CVector A = vmake(1, 0, 0);
    if (ey > ex && ey >= ez) A = vmake(0, 1, 0);
    if (ez > ex && ez > ey) A = vmake(0, 0, 1);
    float tmin = 10000000.0f, tmax = -10000000.0f;
    for (int i = 0; i < o->nVertices; i++) {
        if (!o->Vertices[i].tag) continue;
        float t = vdot(vsub(o->Vertices[i].Stok, C), A);
        tmin = std::fmin(tmin, t);
        tmax = std::fmax(tmax, t);
    }
    CMatrix F;
    F.Id();
    F.Orientation_z(vmake(0, 0, 0), A);
    CMatrix G = F.Inverse4x4();
    float u0 = 10000, u1 = -10000, v0 = 10000, v1 = -10000;
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector n = vmulDir(f.vp[k]->Norm, G);
            float r = std::sqrt(n.x * n.x + n.y * n.y);
            float th = r > 0.0f ? std::acos(std::fmax(-1.0f, std::fmin(1.0f, n.x / r))) : 0.0f;
            if (n.y < 0) th = TWO_PI - th;
            if (std::fabs(n.x) < SMALLF) th = n.y > 0 ? PI * 0.5f : PI * 1.5f;
            float h = vdot(vsub(f.vp[k]->Stok, C), A);
            corner(f, k)->Init(th / TWO_PI, tmax > tmin ? (h - tmin) / (tmax - tmin) : 0.0f);
        }
        float hi = -1000, lo = 1000;
        for (int k = 0; k < 3; k++) {
            hi = std::fmax(hi, corner(f, k)->x);
            lo = std::fmin(lo, corner(f, k)->x);
        }
        if (hi - lo > 0.9f)
            for (int k = 0; k < 3; k++)
                if (corner(f, k)->x < 0.5f) corner(f, k)->x += 1.0f;
        for (int k = 0; k < 3; k++) {
            u0 = std::fmin(u0, corner(f, k)->x);
            u1 = std::fmax(u1, corner(f, k)->x);
            v0 = std::fmin(v0, corner(f, k)->y);
            v1 = std::fmax(v1, corner(f, k)->y);
        }
    }
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector2* m = corner(f, k);
            m->Init(u1 > u0 ? (m->x - u0) / (u1 - u0) : 0.0f, v1 > v0 ? (m->y - v0) / (v1 - v0) : 0.0f);
        }
    }
    o->SetMappingVerticesFromFaces();
    o->Full = 1;
    o->Modified = 1;
}

void OrientedCyli(CObject3D* o, int depth, bool keepU)
{
    selectFaces(o);
    CPOBGenerator gen;
    CPOB* root = gen.POBFrom2zero(o, 1, depth + 1);
    selectFaces(o);
    if (UploadVertexBufferPOB) UploadVertexBufferPOB(0, o, root);
    const float* h = root->upper;
    CVector A = root->axis1;
    if (h[1] >= h[0]) A = root->axis2;
    if (h[2] >= h[0] && h[2] >= h[1]) A = root->axis3;
    A.Normalise();
    CVector P = vsub(root->centre, A);
    std::vector<CPOB*> boxes;
    if (depth >= 1) {
        for (CPOB* c : {root->child1, root->child2})
            if (c) {
                if (c->child1) boxes.push_back(c->child1);
                if (c->child2) boxes.push_back(c->child2);
            }
    } else {
        if (root->child1) boxes.push_back(root->child1);
        if (root->child2) boxes.push_back(root->child2);
    }
    float S = depth >= 1 ? 0.25f : 0.5f;
    struct Box {
        CVector c, A, U, V;
        float e;
    };
    std::vector<Box> bx;
    for (size_t k = 0; k < boxes.size(); k++) {
        CPOB* b = boxes[k];
        if (UploadVertexBufferPOB) UploadVertexBufferPOB((int)k + 1, o, b);
        const CVector ax[3] = {b->axis1, b->axis2, b->axis3};
        int best = 0;
        for (int a = 1; a < 3; a++)
            if (vdot(ax[a], A) > vdot(ax[best], A)) best = a;  // ties: the first axis
        Box x;
        x.c = b->centre;
        x.A = ax[best];
        x.e = b->upper[best];
        if (vdot(x.A, A) < 0) x.A = vscale(x.A, -1.0f);
        x.U.Base(x.A, 0);
        x.V.Base(x.A, 1);
        bx.push_back(x);
    }
    o->Physic.FreePob(root);
    std::stable_sort(bx.begin(), bx.end(),
                     [&](const Box& a, const Box& b) { return vdot(vsub(a.c, P), A) < vdot(vsub(b.c, P), A); });
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag) o->Vertices[i].coef = 1000.0f;
    for (size_t k = 0; k < bx.size(); k++) {
        const Box& b = bx[k];
        float th0 = 0.0f, bmax = 0.0f;
        for (int i = 0; i < o->nVertices; i++) {
            if (!o->Vertices[i].tag) continue;
            CVector d = vsub(o->Vertices[i].Stok, b.c);
            float bb = vdot(d, b.V);
            if (bb > bmax) {
                bmax = bb;
                th0 = angleAB(vdot(d, b.U), bb);
            }
        }
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (!v.tag) continue;
            CVector d = vsub(v.Stok, b.c);
            float hh = vdot(d, b.A), r = vcross(d, b.A).Norme();
            if (!(std::fabs(hh) < 1.1f * b.e) || !(r < v.coef)) continue;
            float u = v.Map.x;
            if (!keepU) {
                float t = angleAB(vdot(d, b.U), vdot(d, b.V)) - th0;
                if (t < 0) t += TWO_PI;
                u = t / TWO_PI;
            }
            // A box without length along its axis: the low end of its band.
            float along = b.e > 0.0f ? (hh + b.e) / (2 * b.e) : 0.0f;
            v.Map.Init(u, ((float)k + along) * S);
            v.coef = r;
        }
    }
    o->Full = 1;
    o->Modified = 1;
}
