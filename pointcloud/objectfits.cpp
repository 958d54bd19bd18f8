/*
 * Finds by iterative closest points the motion that brings one point set onto another. The object
 * fits gather world positions from copies, make the larger set the fitter's model, and turn the
 * fitted motion into a new placement or position for A. The selection and array fits take their
 * points directly and hand back a matrix instead. Matrices are chained left to right, so a
 * placement comes first and the motion after it. A separate walk over a fitter's neighbours makes
 * the normals of a cloud agree.
 */
#include "pointcloud/objectfits.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "pointcloud/icp.h"
#include "pointcloud/icpfit.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct ObjectDeleter {
    void operator()(CObject3D* o) const
    {
        if (!o) return;
        o->Free();
        delete o;
    }
};
using ObjectPtr = std::unique_ptr<CObject3D, ObjectDeleter>;

ObjectPtr workingCopy(CObject3D* o, int nOther) { return ObjectPtr(IcpWorkingCopy(o, nOther)); }

// World positions of the vertices used by faces (only selected faces with selectedOnly), in
// vertex order, 3 floats each.
std::vector<float> faceVertexPoints(CObject3D* o, bool selectedOnly)
{
    // The tags serve as marks, so a vertex shared by several faces is gathered once. They are
    // overwritten, which is why the callers pass copies.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        if (selectedOnly && F.tag2 == 0) continue;
        o->Vertices[F.v0].tag = o->Vertices[F.v1].tag = o->Vertices[F.v2].tag = 1;
    }
    o->Calculate();
    std::vector<float> p;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (v.tag) p.insert(p.end(), {v.Calc.x, v.Calc.y, v.Calc.z});
    }
    return p;
}

// The prepared point sets of A and B for the object fits.
void preparedPoints(CObject3D* A, CObject3D* B, bool selectedOnly, std::vector<float>& pa, std::vector<float>& pb)
{
    // Both tests use the counts of the originals, not of the copies, so at most one of the two
    // objects is tessellated.
    ObjectPtr ca = workingCopy(A, B->nVertices);
    ObjectPtr cb = workingCopy(B, A->nVertices);
    pa = faceVertexPoints(ca.get(), selectedOnly);
    pb = faceVertexPoints(cb.get(), selectedOnly);
}

int count(const std::vector<float>& p) { return (int)(p.size() / 3); }

// A's placement followed by the inverse of the fit.
CMatrix fittedPlacement(const CObject3D* A, const Matrix& R, const Matrix& t)
{
    CMatrix Rr, Tn;
    FitterMatrices(R, t, Rr, Tn);
    return ObjectPlacement(A) * Rr * Tn;
}

// A's placement after a fit of the points of A (pa) and B (pb) of the overlap alone (the trimmed
// fit): the larger set is the model and the smaller the template, whose share of the overlap is
// the larger, which the trim estimates well (a template of which an eighth overlapped was taken
// for three quarters, and the fit turned its scan by fifty degrees). make(model, count) builds
// the fitter.
template <class Make>
CMatrix overlapFit(const CObject3D* A, const std::vector<float>& pa, const std::vector<float>& pb, Make make)
{
    const bool aModel = count(pa) >= count(pb);
    const std::vector<float>& model = aModel ? pa : pb;
    const std::vector<float>& tmpl = aModel ? pb : pa;
    auto icp = make(model.data(), count(model));
    // Without a search tree no fit is possible, and A's present placement is the result. As the
    // model is the larger set, the other one is at least as small.
    if (!icp->modelTree) return ObjectPlacement(A);
    icp->trimToOverlap = true;
    Matrix R = Matrix::eye(3), t(3, 1);
    icp->fit(tmpl.data(), count(tmpl), R, t, -1.0f);
    // With A as the model the fit carried B onto A, and FitterMatrices already gives the inverse
    // motion that A needs. In the other case that inverse has to be inverted back.
    if (aModel) return fittedPlacement(A, R, t);
    // The fit carried A onto B: A's placement followed by that motion.
    CMatrix Rr, Tn;
    FitterMatrices(R, t, Rr, Tn);
    return ObjectPlacement(A) * (Rr * Tn).Inverse4x4();
}

void fitRigid(CObject3D* A, CObject3D* B, bool selectedOnly)
{
    std::vector<float> pa, pb;
    preparedPoints(A, B, selectedOnly, pa, pb);
    const CMatrix N = overlapFit(A, pa, pb, [](const float* m, int n) {
        std::unique_ptr<IcpPointToPlane> icp(new IcpPointToPlane(m, n, 3));
        // The normals need the search tree, which fewer than 5 model points do not get.
        if (icp->modelTree) icp->normals = icp->computeNormals(10, 5.0f);
        return icp;
    });
    // The rotation is written back as angles in degrees, the form in which ObjectPlacement reads
    // it again.
    N.EulersDegrees(&A->Rot.x, &A->Rot.y, &A->Rot.z);
    A->Coo = N.getTranslation();
}

void fitTranslate(CObject3D* A, CObject3D* B, bool selectedOnly, float x, float y, float z)
{
    std::vector<float> pa, pb;
    preparedPoints(A, B, selectedOnly, pa, pb);
    A->Coo = overlapFit(A, pa, pb, [&](const float* m, int n) {
                 std::unique_ptr<IcpPointTranslate> icp(new IcpPointTranslate(m, n, 3));
                 // A direction of (0, 0, 0) falls below the threshold, so the shift is then left
                 // free.
                 if (std::sqrt(x * x + y * y + z * z) > SMALLF) icp->setupGlobalDir(x, y, z);
                 return icp;
             }).getTranslation();
}

std::vector<float> packed(const CVector* p, int n)
{
    std::vector<float> out;
    out.reserve(3 * (size_t)n);
    for (int i = 0; i < n; i++) out.insert(out.end(), {p[i].x, p[i].y, p[i].z});
    return out;
}

CMatrix identity()
{
    CMatrix I;
    I.Id();
    return I;
}

}  // namespace

CMatrix ObjectPlacement(const CObject3D* A)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(A->Rot.x, A->Rot.y, A->Rot.z);
    M.Translation(A->Coo.x, A->Coo.y, A->Coo.z);
    return M;
}

void ICP_FIT(CObject3D* A, CObject3D* B) { fitRigid(A, B, false); }
void ICP_FIT_SEL(CObject3D* A, CObject3D* B) { fitRigid(A, B, true); }
void ICP_FIT2(CObject3D* A, CObject3D* B, float x, float y, float z) { fitTranslate(A, B, false, x, y, z); }
void ICP_FIT2_SEL(CObject3D* A, CObject3D* B, float x, float y, float z) { fitTranslate(A, B, true, x, y, z); }

CVector ICP_FIT_TRANSLATE(CObject3D* A, CObject3D* B)
{
    ObjectPtr ca(A->Duplicate2()), cb(B->Duplicate2());
    std::vector<float> pa = faceVertexPoints(ca.get(), false);
    std::vector<float> pb = faceVertexPoints(cb.get(), false);
    return overlapFit(A, pa, pb, [](const float* m, int n) {
               return std::unique_ptr<IcpPointTranslate>(new IcpPointTranslate(m, n, 3));
           }).getTranslation();
}

CMatrix IcpFitVerticesSel(CObject3D* A, CObject3D* B)
{
    int na = 0, nb = 0;
    for (int i = 0; i < A->nVertices; i++) na += A->Vertices[i].tag2 != 0;
    for (int i = 0; i < B->nVertices; i++) nb += B->Vertices[i].tag2 != 0;
    // Returns before Calculate, so an empty selection leaves the world positions of both objects
    // as they were.
    if (na == 0 || nb == 0) return identity();
    A->Calculate();
    B->Calculate();
    auto gather = [](CObject3D* o) {
        std::vector<float> p;
        for (int i = 0; i < o->nVertices; i++) {
            const CVertex& v = o->Vertices[i];
            if (v.tag2) p.insert(p.end(), {v.Calc.x, v.Calc.y, v.Calc.z});
        }
        return p;
    };
    std::vector<float> pa = gather(A), pb = gather(B);
    CMatrix Rr, Tn;
    ICP_FIT_ARRAY(pa.data(), count(pa), pb.data(), count(pb), Rr, Tn);
    // A is the model, so the fit itself carries B onto A; the matrices hold its inverse, which
    // carries A onto B.
    return Rr * Tn;
}

CMatrix ICP_FIT_VECTORS(CVector* M, int nM, CVector* T, int nT, float x)
{
    if (nM <= 0 || nT <= 0) return identity();
    std::vector<float> pm = packed(M, nM), pt = packed(T, nT);
    CMatrix Rr, Tn;
    ICP_FIT_ARRAY(pm.data(), nM, pt.data(), nT, Rr, Tn);
    // Only the sign of x matters here, and 0 counts as the translation case.
    return x < 0.0f ? Rr * Tn : Tn;
}

CMatrix ICP_FIT_VECTORS_VIEW(CVector* M, int nM, CVector* T, int nT, float x, CMatrix& V)
{
    if (nM <= 0 || nT <= 0) return identity();
    double depth = 0.0;
    auto viewDepth = [&](const CVector& p) { return p.x * V.m[0][2] + p.y * V.m[1][2] + p.z * V.m[2][2] + V.m[3][2]; };
    for (int i = 0; i < nT; i++) depth += viewDepth(T[i]);
    for (int i = 0; i < nM; i++) depth += viewDepth(M[i]);
    // The mean runs over the points of both sets, not over the two sets' means: one point at depth
    // 10 and three at 20 give 17.5. With this one depth everywhere, the fit sees only differences
    // across the view.
    const float zmean = (float)(depth / (nM + nT));
    auto flat = [&](const CVector* p, int n) {
        std::vector<float> out;
        out.reserve(3 * (size_t)n);
        for (int i = 0; i < n; i++) {
            const CVector& q = p[i];
            out.push_back(q.x * V.m[0][0] + q.y * V.m[1][0] + q.z * V.m[2][0] + V.m[3][0]);
            out.push_back(q.x * V.m[0][1] + q.y * V.m[1][1] + q.z * V.m[2][1] + V.m[3][1]);
            out.push_back(zmean);
        }
        return out;
    };
    std::vector<float> pm = flat(M, nM), pt = flat(T, nT);
    Matrix R = Matrix::eye(3), t(3, 1);
    // Here x is a factor as well as a switch: 0.5 takes half of the found shift. The shift is
    // negated because the fit carries T onto M.
    if (x >= 0.0f) {
        IcpPointTranslate icp(pm.data(), nM, 3);
        icp.fit(pt.data(), nT, R, t, -1.0f);
        const CMatrix Vinv = V.Inverse4x4();
        CMatrix D;
        D.Id();
        const CVector s = vmulPoint(vmake(-x * t(0, 0), -x * t(1, 0), -x * t(2, 0)), Vinv);
        D.m[3][0] = s.x;
        D.m[3][1] = s.y;
        D.m[3][2] = s.z;
        return D;
    }
    IcpPointToPoint icp(pm.data(), nM, 3);
    icp.fit(pt.data(), nT, R, t, -1.0f);
    CMatrix Rr, Tn;
    FitterMatrices(R, t, Rr, Tn);
    return Rr * Tn;
}

void recursOrientationNormalsICP(IcpPointToPlane& icp, CObject3D* A, CVector n, int i)
{
    constexpr int K = 32, FOLLOWED = 8;
    int untagged = 0;
    // Counted once, then kept up to date by visit, so that the stopping test costs nothing per
    // step.
    for (int k = 0; k < A->nVertices; k++) untagged += A->Vertices[k].tag == 0;
    // One frame per visit: the neighbours still to descend into, in order.
    struct Frame {
        int next[FOLLOWED];
        int count = 0, cursor = 0;
    };
    std::vector<Frame> stack;
    auto visit = [&](const CVector& normal, int index) {
        Frame fr;
        // An empty frame ends this branch. Once the count is below 32 every later visit returns
        // here too, so the stack just unwinds, and the up to 31 vertices left keep tag 0 and their
        // normals.
        if (untagged < K) return fr;
        int idx[K];
        float dist[K];
        icp.GetPointsClose(index, idx, dist, K);
        // Farthest first, by the exchanges of a selection order.
        for (int p = 0; p < K; p++)
            for (int q = p + 1; q < K; q++)
                if (dist[q] > dist[p]) {
                    std::swap(dist[p], dist[q]);
                    std::swap(idx[p], idx[q]);
                }
        // All 32 neighbours are tagged and turned if needed, but only the first 8 new ones are
        // descended into. After the sort these are the farthest, which carries the walk outwards
        // quickly.
        for (int p = 0; p < K; p++) {
            const int j = idx[p];
            if (j < 0 || j >= A->nVertices) continue;
            CVertex& v = A->Vertices[j];
            if (v.tag != 0) continue;
            v.tag = 1;
            untagged--;
            // The margin spares normals nearly at right angles to the visitor's: for unit normals,
            // 95 degrees gives about -0.09 and is kept, 120 degrees gives -0.5 and is turned.
            if (normal.dot(v.Norm) < -0.2f) v.Norm = vscale(v.Norm, -1.0f);
            if (fr.count < FOLLOWED) fr.next[fr.count++] = j;
        }
        return fr;
    };
    stack.push_back(visit(n, i));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.cursor >= top.count) {
            stack.pop_back();
            continue;
        }
        // The cursor must advance before the push below, which may move the stack's storage and
        // leave top dangling. Vertex j is already tagged, so its normal, passed by reference,
        // cannot be turned during its own visit.
        const int j = top.next[top.cursor++];
        Frame child = visit(A->Vertices[j].Norm, j);
        stack.push_back(child);
    }
}

// Leaves every vertex selected for IcpFitVerticesSel and unvisited for the orientation walk.
void Calc(CObject3D* A)
{
    A->Calculate();
    for (int i = 0; i < A->nVertices; i++) {
        A->Vertices[i].tag = 0;
        A->Vertices[i].tag2 = 1;
    }
}

CObject3D* IcpWorkingCopy(CObject3D* o, int nOther)
{
    const int n = o->nVertices;
    // The stricter test comes first, as a count below an eighth is also below a quarter. Against
    // 1000 vertices, 100 is tessellated twice (below 125), 200 once (below 250) and 300 is only
    // duplicated.
    if (n < nOther / 8) {
        ObjectPtr once(o->Tesselate2());
        return once->Tesselate2();
    }
    if (n < nOther / 4) return o->Tesselate2();
    return o->Duplicate2();
}
