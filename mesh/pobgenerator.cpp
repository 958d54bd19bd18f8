#include "mesh/pobgenerator.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <climits>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

float offDiagonal(const CMatrix& A)
{
    float s = 0.0f;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (i != j) s += A.m[i][j] * A.m[i][j];
    return s;
}

// One Jacobi rotation of A about the pivot (p, q); V and A are updated in place. Returns true
// when the off-diagonal part has vanished.
//
// Two mends keep the iteration from stalling short of the eigenvectors:
// - the float products leave A a few ulps away from symmetric, and a lower element larger than
//   its mirror by more than the 1e-8 pivot tolerance left no pivot at all; A is made symmetric
//   again after each rotation (lower elements copied from the upper ones);
// - a pivot whose diagonal gap is within eps (equal variances along two axes, or every variance
//   of a small mesh) was never rotated, leaving the axes of a bar lying at 45 degrees axis
//   aligned; the angle is then taken from atan2, which needs no division.
bool rotate(CMatrix& A, CMatrix& V, int p, int q, float eps)
{
    CMatrix R;
    R.Id();
    if (p >= 0) {
        float d = A.m[q][q] - A.m[p][p];
        float th = 0.0f;
        if (f_abs(d) > eps) th = 0.5f * std::atan(2.0f * A.m[p][q] / d);
        else if (A.m[p][q] != 0.0f) th = 0.5f * std::atan2(2.0f * A.m[p][q], d);
        float c = std::cos(th), s = std::sin(th);
        R.m[p][p] = c;
        R.m[q][q] = c;
        R.m[p][q] = s;
        R.m[q][p] = -s;
    }
    CMatrix Rt;
    Rt.Transpose(R);
    V = Rt * V;
    A = Rt * (A * R);
    A.m[1][0] = A.m[0][1];
    A.m[2][0] = A.m[0][2];
    A.m[2][1] = A.m[1][2];
    return offDiagonal(A) < 1e-8f;
}

// How one box is fitted; the builders differ only in these choices.
struct FitRule {
    bool byTexture = false;    // faces whose nT differs from key, instead of faces whose tag is key
    int key = 0;
    bool world = false;        // world positions (Calc) instead of local ones (Stok)
    bool markVertices = true;  // tag the corners 1 (all others 0) and take extents over them
    bool boundsCentre = false; // reference point: centre of the corners' bounds, not their mean
    bool weighted = false;     // covariance weighted by 0.5 + 0.5 * normal y per face
    enum Axes { JacobiUnlessEmpty, AlwaysJacobi, WorldAxes } axes = JacobiUnlessEmpty;
    float start = 10000.0f;    // hi starts at -start, lo at +start
    enum Extents { HalfRange, FromMean, Raw } extents = HalfRange;
};

// The box fitted to the corners of the selected faces: reference point, covariance axes and
// extents. An empty face set keeps the origin as its reference point and the identity axes
// (a zero covariance also gives the identity from Jacobi); its extents keep their start
// values, so nothing divides by the zero count.
CPOB* fit(CObject3D* o, const FitRule& r, CVector& mean)
{
    auto selected = [&](const CFace& f) { return r.byTexture ? f.nT != r.key : f.tag == r.key; };
    auto pos = [&](int v) -> const CVector& { return r.world ? o->Vertices[v].Calc : o->Vertices[v].Stok; };

    if (r.markVertices)
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    int n = 0;
    CVector sum = vmake(0, 0, 0);
    CVector bmin = vmake(10000, 10000, 10000), bmax = vmake(-10000, -10000, -10000);
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        if (!selected(f)) continue;
        n++;
        for (int v : {f.v0, f.v1, f.v2}) {
            if (r.markVertices) o->Vertices[v].tag = 1;
            const CVector& p = pos(v);
            sum = vadd(sum, p);
            bmin = vmake(std::fmin(bmin.x, p.x), std::fmin(bmin.y, p.y), std::fmin(bmin.z, p.z));
            bmax = vmake(std::fmax(bmax.x, p.x), std::fmax(bmax.y, p.y), std::fmax(bmax.z, p.z));
        }
    }
    const float inv = n > 0 ? 1.0f / (float)(3 * n) : 0.0f;
    mean = r.boundsCentre ? vscale(vadd(bmin, bmax), 0.5f) : vscale(sum, inv);

    CMatrix axes;
    axes.Id();
    if (r.axes != FitRule::WorldAxes && !(r.axes == FitRule::JacobiUnlessEmpty && n == 0)) {
        CMatrix C;
        C.Id();
        const float m[3] = {mean.x, mean.y, mean.z};
        float sumW = 0.0f;
        if (r.weighted)
            for (int k = 0; k < o->nFaces; k++)
                if (selected(o->Faces[k])) sumW += 0.5f + 0.5f * o->Faces[k].Norm.y;
        // Faces whose normals all point down weigh nothing: the covariance is then zero rather
        // than 0 / 0.
        const float denom = sumW * (float)(3 * n);
        // The nine sums in one pass over the faces: each sum takes its terms in face order, as
        // nine passes would, so the covariance is the same to the last bit.
        float s[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        for (int k = 0; k < o->nFaces; k++) {
            const CFace& f = o->Faces[k];
            if (!selected(f)) continue;
            float sf[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            for (int v : {f.v0, f.v1, f.v2}) {
                const CVector& p = pos(v);
                const float P[3] = {p.x, p.y, p.z};
                for (int i = 0; i < 3; i++)
                    for (int j = 0; j < 3; j++) {
                        const float prod = (P[j] - m[j]) * (P[i] - m[i]);
                        if (r.weighted) sf[i][j] += prod;
                        else s[i][j] += prod;
                    }
            }
            if (r.weighted)
                for (int i = 0; i < 3; i++)
                    for (int j = 0; j < 3; j++) s[i][j] += (0.5f + 0.5f * f.Norm.y) * sf[i][j];
        }
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                if (r.weighted) C.m[i][j] = denom != 0.0f ? s[i][j] / denom : 0.0f;
                else C.m[i][j] = s[i][j] * inv;
            }
        axes = Jacobi(C);
    }

    CPOB* b = new CPOB;
    b->axis1 = axes.row(0);
    b->axis2 = axes.row(1);
    b->axis3 = axes.row(2);
    b->axis1.Normalise();
    b->axis2.Normalise();
    b->axis3.Normalise();
    const CVector* A[3] = {&b->axis1, &b->axis2, &b->axis3};
    float hi[3], lo[3];
    for (int k = 0; k < 3; k++) {
        hi[k] = -r.start;
        lo[k] = r.start;
    }
    auto extend = [&](const CVector& p) {
        CVector d = vsub(p, mean);
        for (int k = 0; k < 3; k++) {
            float s = vdot(d, *A[k]);
            hi[k] = std::fmax(hi[k], s);
            lo[k] = std::fmin(lo[k], s);
        }
    };
    if (r.markVertices) {
        for (int i = 0; i < o->nVertices; i++)
            if (o->Vertices[i].tag != 0) extend(pos(i));
    } else {
        for (int i = 0; i < o->nFaces; i++) {
            const CFace& f = o->Faces[i];
            if (!selected(f)) continue;
            for (int v : {f.v0, f.v1, f.v2}) extend(pos(v));
        }
    }
    b->centre = mean;
    for (int k = 0; k < 3; k++) {
        switch (r.extents) {
        case FitRule::HalfRange:
            b->upper[k] = (hi[k] - lo[k]) * 0.5f;
            b->lower[k] = -b->upper[k];
            break;
        case FitRule::FromMean:
            b->upper[k] = hi[k];
            b->lower[k] = -hi[k];
            break;
        case FitRule::Raw:
            b->upper[k] = hi[k];
            b->lower[k] = lo[k];
            break;
        }
        if (r.extents != FitRule::Raw) b->centre = vadd(b->centre, vscale(*A[k], (hi[k] + lo[k]) * 0.5f));
    }
    b->type = 2;
    b->child0 = b->child1 = b->child2 = nullptr;
    b->number = 0;
    return b;
}

// The split axis: axis3 when its half size is strictly the largest, else axis2 when it is,
// else axis1 (ties between the two largest fall back on axis1).
CVector longestAxis(const CPOB* b)
{
    if (b->upper[2] > b->upper[0] && b->upper[2] > b->upper[1]) return b->axis3;
    if (b->upper[1] > b->upper[0] && b->upper[1] > b->upper[2]) return b->axis2;
    return b->axis1;
}

// One open level of a build: its node, tag and remaining depth, and its split.
struct Level {
    CPOB* node;
    int T, D;
    CVector axis;  // plane normal (or world axis of POBFrom1)
    float offset;  // plane value of the reference point along axis
    int stage;     // 0 while the first child is built, 1 for the second
};

// Keeps T + 1 .. T + D inside the int range: the scratch tags of a deeper build would overflow.
int clampDepth(int T, int D)
{
    if (D > 0 && T > INT_MAX - D) return INT_MAX - T;
    return D;
}

void retag(CObject3D* o, int from, int to)
{
    for (int i = 0; i < o->nFaces; i++)
        if (o->Faces[i].tag == from) o->Faces[i].tag = to;
}

// Drives a tree build without recursion. B provides:
//   bool open(int T, int D, Level&)  fits the node; true when it splits, with the first child's
//                                    faces already moved to T + 1
//   CPOB*& first(Level&), CPOB*& second(Level&)  the child links in build order
//   void between(Level&)             gives the tags back and moves the second child's faces
//   void close(Level&)               finishing touch once the level is complete
// The calls come in the order of the recursive description, so counters and tags evolve alike.
template <class B>
CPOB* buildTree(B& b, int T, int D)
{
    std::vector<Level> path;
    Level top;
    if (!b.open(T, D, top)) {
        b.close(top);
        return top.node;
    }
    path.push_back(top);
    CPOB* done = nullptr;
    for (;;) {
        Level& L = path.back();
        if (done) {
            if (L.stage == 0) {
                b.first(L) = done;
                b.between(L);
                L.stage = 1;
                done = nullptr;
            } else {
                b.second(L) = done;
                retag(b.obj, L.T + 1, L.T);
                b.close(L);
                done = L.node;
                path.pop_back();
                if (path.empty()) return done;
                continue;
            }
        }
        const int T1 = L.T + 1, D1 = L.D - 1;
        Level c;
        if (b.open(T1, D1, c)) path.push_back(c);  // L is not used past this point
        else {
            b.close(c);
            done = c.node;
        }
    }
}

// Corner tests against a split plane.
bool anyCorner(const CObject3D* o, const CFace& f, const CVector& a, float off, bool below)
{
    for (int v : {f.v0, f.v1, f.v2}) {
        float s = vdot(o->Vertices[v].Stok, a) - off;
        if (below ? s <= 0.0f : s >= 0.0f) return true;
    }
    return false;
}
bool allCorners(const CObject3D* o, const CFace& f, const CVector& a, float off, bool above)
{
    for (int v : {f.v0, f.v1, f.v2}) {
        float s = vdot(o->Vertices[v].Stok, a) - off;
        if (above ? !(s > 0.0f) : !(s < 0.0f)) return false;
    }
    return true;
}

// Moves the faces of tag T that pass the test to T + 1 and returns how many stay at T.
template <class Test>
int moveFaces(CObject3D* o, int T, Test test)
{
    int stay = 0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        if (f.tag != T) continue;
        if (test(f)) f.tag = T + 1;
        else stay++;
    }
    return stay;
}

FitRule tagRule(int T)
{
    FitRule r;
    r.key = T;
    return r;
}

// Split below and above a plane through the corner mean; a face crossing it is in both.
struct From2Builder {
    CObject3D* obj;
    CPOBGenerator* g;
    bool open(int T, int D, Level& L)
    {
        if (T == 0) g->count = 0;
        CVector m;
        L = Level{fit(obj, tagRule(T), m), T, D, vmake(0, 0, 0), 0.0f, 0};
        if (D < 1) {
            g->count++;
            return false;
        }
        L.node->type = 1;
        L.axis = longestAxis(L.node);
        L.offset = vdot(m, L.axis);
        int remaining = moveFaces(obj, T, [&](const CFace& f) { return anyCorner(obj, f, L.axis, L.offset, true); });
        if (remaining <= 1) {
            retag(obj, T + 1, T);
            L.node->type = 2;
            g->count++;
            g->depth = D;
            return false;
        }
        return true;
    }
    CPOB*& first(Level& L) { return L.node->child1; }
    CPOB*& second(Level& L) { return L.node->child2; }
    void between(Level& L)
    {
        retag(obj, L.T + 1, L.T);
        moveFaces(obj, L.T, [&](const CFace& f) { return anyCorner(obj, f, L.axis, L.offset, false); });
    }
    void close(Level& L)
    {
        if (L.T == 0) L.node->number = g->count;
    }
};

// Split through the box centre; faces touching the plane belong to no child.
struct From2zeroBuilder {
    CObject3D* obj;
    CPOBGenerator* g;
    bool open(int T, int D, Level& L)
    {
        if (T == 0) g->count = 0;
        CVector m;
        L = Level{fit(obj, tagRule(T), m), T, D, vmake(0, 0, 0), 0.0f, 0};
        if (D < 1) {
            g->count++;
            return false;
        }
        L.node->type = 1;
        L.axis = longestAxis(L.node);
        L.offset = vdot(L.node->centre, L.axis);
        int notAbove = moveFaces(obj, T, [&](const CFace& f) { return allCorners(obj, f, L.axis, L.offset, true); });
        if (notAbove < 8) {
            retag(obj, T + 1, T);
            L.node->type = 2;
            g->count++;
            g->depth = D;
            return false;
        }
        return true;
    }
    CPOB*& first(Level& L) { return L.node->child2; }
    CPOB*& second(Level& L) { return L.node->child1; }
    void between(Level& L)
    {
        retag(obj, L.T + 1, L.T);
        moveFaces(obj, L.T, [&](const CFace& f) { return allCorners(obj, f, L.axis, L.offset, false); });
    }
    void close(Level& L)
    {
        if (L.T == 0) L.node->number = g->count;
    }
};

// Full tree about the centre of the bounds, numbered leaves.
struct From2FBuilder {
    CObject3D* obj;
    CPOBGenerator* g;
    bool open(int T, int D, Level& L)
    {
        FitRule r = tagRule(T);
        r.boundsCentre = true;
        r.axes = FitRule::AlwaysJacobi;
        r.start = 10.0f;
        CVector m;
        L = Level{fit(obj, r, m), T, D, vmake(0, 0, 0), 0.0f, 0};
        if (D < 1) {
            L.node->number = g->count;
            g->depth = D;
            g->count++;
            return false;
        }
        L.node->type = 1;
        L.axis = longestAxis(L.node);
        L.offset = vdot(m, L.axis);
        moveFaces(obj, T, [&](const CFace& f) { return anyCorner(obj, f, L.axis, L.offset, true); });
        return true;
    }
    CPOB*& first(Level& L) { return L.node->child1; }
    CPOB*& second(Level& L) { return L.node->child2; }
    void between(Level& L)
    {
        retag(obj, L.T + 1, L.T);
        moveFaces(obj, L.T, [&](const CFace& f) { return anyCorner(obj, f, L.axis, L.offset, false); });
    }
    void close(Level&) {}
};

// Axis-aligned boxes split by face centroids against the corner mean.
struct From1Builder {
    CObject3D* obj;
    static CVector centroid(const CObject3D* o, const CFace& f)
    {
        CVector s = vadd(vadd(o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok), o->Vertices[f.v2].Stok);
        return vscale(s, 0.33333334f);
    }
    bool open(int T, int D, Level& L)
    {
        FitRule r = tagRule(T);
        r.markVertices = false;
        r.axes = FitRule::WorldAxes;
        CVector m;
        L = Level{fit(obj, r, m), T, D, vmake(0, 0, 0), 0.0f, 0};
        if (D <= 0) return false;
        L.node->type = 1;
        int c[3] = {0, 0, 0};
        for (int i = 0; i < obj->nFaces; i++) {
            const CFace& f = obj->Faces[i];
            if (f.tag != T) continue;
            CVector g = centroid(obj, f);
            if (g.x > m.x) c[0]++;
            if (g.y > m.y) c[1]++;
            if (g.z > m.z) c[2]++;
        }
        // c / (F - c); when every face of the mesh lies above (rounding of a single face, or
        // no face at all) the ratio is taken as the largest value, or 0 for no face, instead of
        // dividing by zero.
        float ratio[3];
        for (int k = 0; k < 3; k++) {
            int rest = obj->nFaces - c[k];
            ratio[k] = rest > 0 ? (float)c[k] / (float)rest : (c[k] > 0 ? 3.4e38f : 0.0f);
        }
        int k = 0;
        if (ratio[2] > ratio[0] && ratio[2] > ratio[1]) k = 2;
        else if (ratio[1] > ratio[0] && ratio[1] > ratio[2]) k = 1;
        L.axis = vmake(k == 0 ? 1.0f : 0.0f, k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f);
        L.offset = vdot(m, L.axis);
        moveFaces(obj, T, [&](const CFace& f) { return vdot(centroid(obj, f), L.axis) > L.offset; });
        return true;
    }
    CPOB*& first(Level& L) { return L.node->child1; }
    CPOB*& second(Level& L) { return L.node->child2; }
    void between(Level& L)
    {
        retag(obj, L.T + 1, L.T);
        moveFaces(obj, L.T, [&](const CFace& f) { return vdot(centroid(obj, f), L.axis) < L.offset; });
    }
    void close(Level&) {}
};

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
        if (rotate(A, V, p, q, SMALLF)) break;
    }
    return V;
}

CMatrix JacobiNew(CMatrix A)
{
    static const int cells[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
    CMatrix V;
    V.Id();
    for (int iter = 0; iter < 500; iter++) {
        int p = -1, q = -1;
        float mx = 0.0f;
        for (const auto& c : cells) {
            float e = f_abs(A.m[c[0]][c[1]]);
            if (e > mx) {
                mx = e;
                p = c[0];
                q = c[1];
            }
        }
        if (rotate(A, V, p, q, 1e-8f)) break;
    }
    return V;
}

CPOB* CPOBGenerator::POBFrom2(CObject3D* obj, int T, int D)
{
    From2Builder b{obj, this};
    return buildTree(b, T, clampDepth(T, D));
}

CPOB* CPOBGenerator::POBFrom2zero(CObject3D* obj, int T, int D)
{
    From2zeroBuilder b{obj, this};
    return buildTree(b, T, clampDepth(T, D));
}

CPOB* CPOBGenerator::POBFrom2F(CObject3D* obj, int T, int D)
{
    From2FBuilder b{obj, this};
    return buildTree(b, T, clampDepth(T, D));
}

CPOB* CPOBGenerator::POBFrom1(CObject3D* obj, int T, int D)
{
    From1Builder b{obj};
    return buildTree(b, T, clampDepth(T, D));
}

CPOB* CPOBGenerator::POBFrom2Topo(CObject3D* obj, int T)
{
    if (T == 0) count = 0;
    FitRule r = tagRule(T);
    r.extents = FitRule::FromMean;
    CVector m;
    return fit(obj, r, m);
}

CPOB* CPOBGenerator::POBFromEvictNT(CObject3D* obj, int N)
{
    FitRule r;
    r.byTexture = true;
    r.key = N;
    r.world = true;
    r.axes = FitRule::AlwaysJacobi;
    r.start = 1000.0f;
    r.extents = FitRule::Raw;
    CVector m;
    return fit(obj, r, m);
}

CPOB* CPOBGenerator::POBFromPoints(CObject3D* obj, int T)
{
    FitRule r = tagRule(T);
    r.weighted = true;
    r.axes = FitRule::AlwaysJacobi;
    r.start = 10.0f;
    CVector m;
    return fit(obj, r, m);
}

CPOB* CPOBGenerator::POBFrom(CObject3D* obj, int D)
{
    // The refinement marks the faces of the mesh it reads; the given mesh keeps its tags.
    std::vector<int> tags((size_t)(obj->nFaces > 0 ? obj->nFaces : 0));
    for (int i = 0; i < obj->nFaces; i++) tags[(size_t)i] = obj->Faces[i].tag;
    const float len = 0.05f * obj->CalculateRadius();
    CObject3D copies[5];
    for (int k = 0; k < 5; k++) copies[k] = (k == 0 ? obj : &copies[k - 1])->TesselateLength4(len);
    for (int i = 0; i < obj->nFaces; i++) obj->Faces[i].tag = tags[(size_t)i];
    CObject3D& last = copies[4];
    for (int i = 0; i < last.nFaces; i++) last.Faces[i].tag = 0;
    CPOB* tree = POBFrom2(&last, 0, D);
    for (CObject3D& c : copies) c.Free();
    return tree;
}
