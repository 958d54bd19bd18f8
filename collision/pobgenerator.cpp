/*
 * Builds a binary tree of oriented boxes over the tagged faces of a mesh. Each node is fitted
 * through the covariance of its face corners, whose eigenvectors, found by Jacobi rotations,
 * become the box axes. The recursion then splits the set at the mean along a box axis and marks
 * each half in turn with the next tag before descending. The face tags are state shared between
 * levels, so one half must be built and its tags restored before the other is marked.
 */
#include "collision/pobgenerator.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <initializer_list>

namespace {

float offDiagonal(const CMatrix& A)
{
    float s = 0.0f;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (i != j) s += A.m[i][j] * A.m[i][j];
    return s;
}

// The box fitted to the corners of the faces of tag T: mean, covariance axes and extents.
// An empty face set keeps the origin as its mean and the identity axes; its extents keep their
// start values (negative half sizes), so nothing divides by the zero count.
CPOB* fit(CObject3D* o, int T, CVector& mean)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    int n = 0;
    CVector sum = vmake(0, 0, 0);
    // Corners are summed per face, so a shared vertex weighs more: two triangles with a common
    // edge give n = 2 and a divisor of 6, with both edge vertices added twice. The vertex tag lets
    // the extent loop visit each one once.
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        if (f.tag != T) continue;
        n++;
        for (int v : {f.v0, f.v1, f.v2}) {
            o->Vertices[v].tag = 1;
            sum = vadd(sum, o->Vertices[v].Stok);
        }
    }
    const float inv = n > 0 ? 1.0f / (float)(3 * n) : 0.0f;
    mean = vscale(sum, inv);
    CMatrix C;
    C.Id();
    const float m[3] = {mean.x, mean.y, mean.z};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            float s = 0.0f;
            for (int k = 0; k < o->nFaces; k++) {
                const CFace& f = o->Faces[k];
                if (f.tag != T) continue;
                for (int v : {f.v0, f.v1, f.v2}) {
                    const CVector& p = o->Vertices[v].Stok;
                    const float P[3] = {p.x, p.y, p.z};
                    s += (P[j] - m[j]) * (P[i] - m[i]);
                }
            }
            C.m[i][j] = s * inv;
        }
    CMatrix axes;
    if (n == 0) axes.Id();
    else axes = Jacobi(C);
    CPOB* b = new CPOB;
    b->axis1 = axes.row(0);
    b->axis2 = axes.row(1);
    b->axis3 = axes.row(2);
    b->axis1.Normalise();
    b->axis2.Normalise();
    b->axis3.Normalise();
    const CVector* A[3] = {&b->axis1, &b->axis2, &b->axis3};
    float hi[3] = {-10000.0f, -10000.0f, -10000.0f}, lo[3] = {10000.0f, 10000.0f, 10000.0f};
    for (int i = 0; i < o->nVertices; i++) {
        if (o->Vertices[i].tag != 1) continue;
        CVector d = vsub(o->Vertices[i].Stok, mean);
        for (int k = 0; k < 3; k++) {
            float s = vdot(d, *A[k]);
            hi[k] = std::fmax(hi[k], s);
            lo[k] = std::fmin(lo[k], s);
        }
    }
    b->centre = mean;
    // The mean need not lie midway, so the centre shifts along each axis until the extents are
    // symmetric: hi = 5 and lo = -1 give a half size of 3 and a shift of 2.
    for (int k = 0; k < 3; k++) {
        b->upper[k] = (hi[k] - lo[k]) * 0.5f;
        b->lower[k] = -b->upper[k];
        b->centre = vadd(b->centre, vscale(*A[k], (hi[k] + lo[k]) * 0.5f));
    }
    b->type = 2;
    b->child0 = b->child1 = b->child2 = nullptr;
    b->number = 0;
    return b;
}

}  // namespace

CMatrix Jacobi(CMatrix A)
{
    CMatrix V;
    V.Id();
    for (int iter = 0; iter < 500; iter++) {
        float mx = 0.0f;
        for (float e : {A.m[0][1], A.m[0][2], A.m[1][0], A.m[1][2], A.m[2][0], A.m[2][1]}) mx = std::fmax(mx, f_abs(e));
        int p = -1, q = -1;
        if (f_abs(f_abs(A.m[1][2]) - mx) <= 1e-8f) p = 1, q = 2;
        else if (f_abs(f_abs(A.m[0][2]) - mx) <= 1e-8f) p = 0, q = 2;
        else if (f_abs(f_abs(A.m[0][1]) - mx) <= 1e-8f) p = 0, q = 1;
        CMatrix R;
        R.Id();
        if (p >= 0) {
            float d = A.m[q][q] - A.m[p][p];
            // This angle zeroes the chosen element: diagonal entries 1 and 3 with 1 off the
            // diagonal give d = 2 and th = atan(1) / 2, or 22.5 degrees.
            float th = f_abs(d) > SMALLF ? 0.5f * std::atan(2.0f * A.m[p][q] / d) : 0.0f;
            float c = std::cos(th), s = std::sin(th);
            R.m[p][p] = c;
            R.m[q][q] = c;
            R.m[p][q] = s;
            R.m[q][p] = -s;
        }
        CMatrix Rt;
        Rt.Transpose(R);
        // Multiplying by Rt on the left gathers the eigenvectors as rows, which is how fit reads
        // them.
        V = Rt * V;
        A = Rt * (A * R);
        if (offDiagonal(A) < 1e-8f) break;
    }
    return V;
}

CPOB* CPOBGenerator::POBFrom2(CObject3D* obj, int T, int D)
{
    if (T == 0) count = 0;
    CVector m;
    CPOB* node = fit(obj, T, m);
    if (D >= 1) {
        node->type = 1;
        const CVector* a = &node->axis1;
        if (node->upper[2] > node->upper[0] && node->upper[2] > node->upper[1]) a = &node->axis3;
        else if (node->upper[1] > node->upper[0] && node->upper[1] > node->upper[2]) a = &node->axis2;
        const CVector axis = *a;
        const float ma = vdot(m, axis);
        // One corner on the plane or beyond it is enough, so a face that straddles the plane goes
        // to both children.
        auto side = [&](const CFace& f, bool below) {
            for (int v : {f.v0, f.v1, f.v2}) {
                float s = vdot(obj->Vertices[v].Stok, axis) - ma;
                if (below ? s <= 0.0f : s >= 0.0f) return true;
            }
            return false;
        };
        // Turns every T + 1 face back to T, so a face that bore T + 1 before the build would join
        // this set.
        auto restore = [&]() {
            for (int i = 0; i < obj->nFaces; i++)
                if (obj->Faces[i].tag == T + 1) obj->Faces[i].tag = T;
        };
        int remaining = 0;
        for (int i = 0; i < obj->nFaces; i++) {
            CFace& f = obj->Faces[i];
            if (f.tag != T) continue;
            if (side(f, true)) f.tag = T + 1;
            else remaining++;
        }
        // Here remaining counts the faces wholly above the plane. Ten faces with nine touching the
        // lower side leave 1, so the node stays a leaf.
        if (remaining <= 1) {
            restore();
            node->type = 2;
            count++;
            depth = D;
        } else {
            node->child1 = POBFrom2(obj, T + 1, D - 1);
            restore();
            for (int i = 0; i < obj->nFaces; i++) {
                CFace& f = obj->Faces[i];
                if (f.tag == T && side(f, false)) f.tag = T + 1;
            }
            node->child2 = POBFrom2(obj, T + 1, D - 1);
            restore();
        }
    } else {
        count++;
    }
    if (T == 0) node->number = count;
    return node;
}
