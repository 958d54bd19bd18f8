/*
 * Writes texture mapping that wraps an object's tagged geometry around an axis. OrientedNorms uses
 * a single axis, that of the longest extent, and takes u from the corner normals; it works on face
 * corners and copies them back to the vertices at the end. OrientedCyli takes boxes from a box
 * tree, each with its own axis, stacks them as bands in v and writes the vertices directly.
 */
#include "modelling/mapping.h"
#include "modelling/mappingsteps.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const float TWO_PI = 6.2831855f;

}  // namespace

float modulo(float a, float b)
{
    // In either case the loops might not end. The two ends are not alike: modulo(6, 3) gives 3,
    // modulo(-3, 3) gives 0.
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
    bool any = TagMappedFaces(o, true);
    CVector C = TaggedCentre(o, any);
    o->SetMappingFacesFromVertices();
    CVector ext = TaggedExtent(o, C);
    float ex = ext.x, ey = ext.y, ez = ext.z;
    // The strictly largest extent; on a tie the first of the tied axes.
    CVector A = vmake(1, 0, 0);
    if (ey > ex && ey >= ez) A = vmake(0, 1, 0);
    if (ez > ex && ez > ey) A = vmake(0, 0, 1);
    float tmin, tmax;
    TaggedHeightRange(o, C, A, tmin, tmax);
    CMatrix F;
    F.Id();
    F.Orientation_z(vmake(0, 0, 0), A);
    CMatrix G = F.Inverse4x4();
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            // In the frame whose z is A, the normal's x and y give its angle around the axis.
            CVector n = vmulDir(f.vp[k]->Norm, G);
            float h = vdot(vsub(f.vp[k]->Stok, C), A);
            FaceCorner(f, k)->Init(MappingAzimuth(n.x, n.y) / TWO_PI, RangeFraction(h, tmin, tmax));
        }
    }
    float u0, u1, v0, v1;
    RepairSeams(o, u0, u1, v0, v1);
    // A second pass, because the ranges are known only once RepairSeams has run.
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        if (f.tag == 0) continue;
        for (int k = 0; k < 3; k++) {
            CVector2* m = FaceCorner(f, k);
            m->Init(RangeFraction(m->x, u0, u1), RangeFraction(m->y, v0, v1));
        }
    }
    o->SetMappingVerticesFromFaces();
    o->Full = 1;
    o->Modified = 1;
}

void OrientedCyli(CObject3D* o, int depth, bool keepU)
{
    TagMappedFaces(o, true);
    CPOBGenerator gen;
    CPOB* root = gen.POBFrom2zero(o, 1, depth + 1);
    TagMappedFaces(o, true);
    if (UploadVertexBufferPOB) UploadVertexBufferPOB(0, o, root);
    const float* h = root->upper;
    CVector A = root->axis1;
    // On a tie the later axis wins: extents 3, 3, 1 choose axis2.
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
    // Share of v per box: up to four grandchildren at depth 1 or more, otherwise up to two
    // children.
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
    // The pointers in boxes must not be used from here on; what the mapping needs was copied into
    // bx.
    o->Physic->FreePob(root);
    std::stable_sort(bx.begin(), bx.end(),
                     [&](const Box& a, const Box& b) { return vdot(vsub(a.c, P), A) < vdot(vsub(b.c, P), A); });
    // coef holds the distance to the nearest box axis so far. A vertex that no box accepts keeps
    // its old mapping.
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag) o->Vertices[i].coef = 1000.0f;
    for (size_t k = 0; k < bx.size(); k++) {
        const Box& b = bx[k];
        float th0 = SeamAngle(o, b.c, b.U, b.V);
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            if (!v.tag) continue;
            CVector d = vsub(v.Stok, b.c);
            float hh = vdot(d, b.A), r = vcross(d, b.A).Norme();
            // Reaches a tenth of the half length past each end, so along can run from -0.05 to
            // 1.05.
            if (!(std::fabs(hh) < 1.1f * b.e) || !(r < v.coef)) continue;
            float u = v.Map.x;
            if (!keepU) {
                float t = MappingAngle(vdot(d, b.U), vdot(d, b.V)) - th0;
                // With th0 a quarter turn and the vertex at angle 0, t is minus a quarter turn and
                // wraps to u = 0.75.
                if (t < 0) t += TWO_PI;
                u = t / TWO_PI;
            }
            // A box without length along its axis: the low end of its band.
            float along = b.e > 0.0f ? (hh + b.e) / (2 * b.e) : 0.0f;
            // Halfway along the third box (k = 2) at depth 1, v is (2 + 0.5) * 0.25 = 0.625.
            v.Map.Init(u, ((float)k + along) * S);
            v.coef = r;
        }
    }
    o->Full = 1;
    o->Modified = 1;
}
