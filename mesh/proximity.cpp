// Proximity queries: contact of two objects, collinear edges and coarse position codes.
#include "mesh/object3d.h"
#include "mesh/refine.h"

#include <cmath>
#include <limits>
#include <vector>

bool CObject3D::Linked(CObject3D* other)
{
    const float m = 0.1f;
    const float* A = Rare->BoxMinMax;
    const float* B = other->Rare->BoxMinMax;
    auto within = [m](float v, float lo, float hi) { return lo - m < v && v < hi + m; };
    bool pass = within(B[0], A[0], A[1]) || within(B[2], A[2], A[3]) || within(B[4], A[4], A[5]) ||
                within(A[0], B[0], B[1]) || within(A[2], B[2], B[3]) || within(A[4], B[4], B[5]);
    if (!pass) return false;
    // Only a vertex within m of the other object's vertex box can lie within m of one of its
    // vertices (the margin a little wider than m for the distance's rounding): the pairs tested
    // are those of the two objects' facing parts, not every vertex of one against every of the other.
    const float w = 1.001f * m;
    auto boxOf = [](const CObject3D* o, float b[6]) {
        b[0] = b[2] = b[4] = std::numeric_limits<float>::infinity();
        b[1] = b[3] = b[5] = -std::numeric_limits<float>::infinity();
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Calc;
            if (p.x < b[0]) b[0] = p.x;
            if (p.x > b[1]) b[1] = p.x;
            if (p.y < b[2]) b[2] = p.y;
            if (p.y > b[3]) b[3] = p.y;
            if (p.z < b[4]) b[4] = p.z;
            if (p.z > b[5]) b[5] = p.z;
        }
    };
    auto near = [w](const CObject3D* o, const float b[6], std::vector<int>& out) {
        out.clear();
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Calc;
            if (b[0] - w <= p.x && p.x <= b[1] + w && b[2] - w <= p.y && p.y <= b[3] + w && b[4] - w <= p.z &&
                p.z <= b[5] + w)
                out.push_back(i);
        }
    };
    float boxA[6], boxB[6];
    boxOf(this, boxA);
    boxOf(other, boxB);
    std::vector<int> mine, theirs;
    near(this, boxB, mine);
    if (mine.empty()) return false;
    near(other, boxA, theirs);
    // The square root is correctly rounded and increasing: the distance is below m exactly when
    // its square is at most the largest float whose root is still below m.
    static const float below = [m] {
        float t = m * m;
        while (std::sqrt(t) >= m) t = std::nextafter(t, 0.0f);
        while (std::sqrt(std::nextafter(t, m)) < m) t = std::nextafter(t, m);
        return t;
    }();
    for (int i : mine) {
        const CVector& p = Vertices[i].Calc;
        for (int j : theirs) {
            const CVector d = vsub(p, other->Vertices[j].Calc);
            if (d.x * d.x + d.y * d.y + d.z * d.z <= below) return true;
        }
    }
    return false;
}

bool CObject3D::EdgeConfondue(CVector a, CVector b, CVector c, CVector d)
{
    CVector u = vsub(b, a), w = vsub(d, c);
    u.Normalise();
    w.Normalise();
    if (!(f_abs(vdot(u, w)) > 0.9f)) return false;
    float den = vdot(c, u) - vdot(d, u);
    // A second edge without extent along u (degenerate) lies on no line with the first.
    if (den == 0.0f) return false;
    float t = (vdot(c, u) - vdot(a, u)) / den;
    CVector p = vadd(vsub(c, a), vscale(vsub(d, c), t));
    return p.Norme() < 0.1f;
}

float CObject3D::SetTagTopo()
{
    if (nVertices == 0) return std::numeric_limits<float>::infinity();
    float R2 = 0.0f;
    for (int i = 0; i < nVertices; i++) {
        float d = Vertices[i].Stok.Norme2();
        if (d > R2) R2 = d;
    }
    float s = 256.0f / std::sqrt(R2);
    for (int i = 0; i < nVertices; i++) {
        const CVector& p = Vertices[i].Stok;
        // Every vertex at the origin has no scale: all take the centre code.
        int qx = 256, qy = 256, qz = 256;
        if (R2 > 0.0f) {
            qx = (int)(256.0f + s * p.x);
            qy = (int)(256.0f + s * p.y);
            qz = (int)(256.0f + s * p.z);
        }
        Vertices[i].tag2 = qx + 512 * qy + 262144 * qz;
    }
    return s;
}
