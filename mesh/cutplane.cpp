// Plane cut and the square portion built from four cuts.
#include "mesh/cutplane.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

inline CVector lerp(const CVector& a, const CVector& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}
inline CVector2 lerp2(const CVector2& a, const CVector2& b, float t)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

}  // namespace

CObject3D CutPlane(CObject3D obj, float a, float b, float c, float d)
{
    CObject3D res;
    // Plane values in double precision: far from the origin the four products of a float sum
    // cancel, and the crossing points are taken from these values alone.
    const double sm = SMALLF;
    auto value = [&](const CVertex& v) {
        return (double)a * v.Stok.x + (double)b * v.Stok.y + (double)c * v.Stok.z + (double)d;
    };
    std::vector<double> s(obj.nVertices > 0 ? obj.nVertices : 0);
    for (int i = 0; i < obj.nVertices; i++) s[i] = value(obj.Vertices[i]);
    std::vector<int> mark(s.size(), 0);

    // What a face becomes: 0 dropped, 1 whole, 2 split with one kept corner, 3 split in two.
    std::vector<unsigned char> kind(obj.nFaces > 0 ? obj.nFaces : 0, 0);
    int reserved = 0, newVerts = 0;
    for (int f = 0; f < obj.nFaces; f++) {
        const CFace& F = obj.Faces[f];
        int idx[3] = {F.v0, F.v1, F.v2};
        int k = 0;
        for (int j = 0; j < 3; j++) k += s[idx[j]] > 0.0;
        if (k == 3) continue;
        if (k == 0) {
            for (int j = 0; j < 3; j++) mark[idx[j]] = 1;
            kind[f] = 1;
            reserved++;
            continue;
        }
        double sigma = k == 1 ? 1.0 : -1.0;
        int L = -1;
        for (int j = 0; j < 3 && L < 0; j++)
            if (sigma * s[idx[j]] > 0.0) L = j;
        if (L < 0) continue;  // k = 2 with the third corner exactly on the plane: no area kept
        int A = idx[(L + 1) % 3], B = idx[(L + 2) % 3];
        const double sL = s[idx[L]];
        // The two other corners lie on the plane within tolerance: both crossings would fall
        // within SMALLF of their edge's length from A and B. The face then lies wholly on the
        // side of the lone corner: kept whole when that corner is kept, else dropped. The
        // tolerance is relative to the face's own span across the plane, so the cut keeps its
        // area at every scale.
        if (std::fabs(s[A]) <= sm * std::fabs(sL - s[A]) && std::fabs(s[B]) <= sm * std::fabs(sL - s[B])) {
            if (k == 2) {
                for (int j = 0; j < 3; j++) mark[idx[j]] = 1;
                kind[f] = 1;
                reserved++;
            }
            continue;
        }
        if (k == 1) {
            mark[A] = mark[B] = 1;
            kind[f] = 3;
            reserved += 2;
        } else {
            mark[idx[L]] = 1;
            kind[f] = 2;
            reserved += 1;
        }
        newVerts += 2;
    }

    std::vector<int> num(s.size(), -1);
    int kept = 0;
    for (size_t i = 0; i < s.size(); i++)
        if (mark[i]) num[i] = kept++;
    if (!res.Init(kept + newVerts, 2 * reserved)) return res;
    std::memset(res.Vertices, 0, sizeof(CVertex) * (kept + newVerts));
    if (res.Faces) std::memset(res.Faces, 0, sizeof(CFace) * 2 * reserved);

    for (size_t i = 0; i < s.size(); i++) {
        if (num[i] < 0) continue;
        const CVertex& src = obj.Vertices[i];
        CVertex& dst = res.Vertices[num[i]];
        dst.Stok = src.Stok;
        dst.Norm = src.Norm;
        dst.Diffuse = src.Diffuse;
        dst.tag = src.tag;
        dst.tag2 = src.tag2;
        dst.group = src.group;
    }

    int nv = kept, nf = 0;
    // The crossing on the edge from the lone corner L to X, from the corners' own plane values
    // (they lie on both sides, so t is within the edge; the clamp only guards rounding).
    auto cutVertex = [&](int L, int X, float& t) {
        const CVertex& vl = obj.Vertices[L];
        const CVertex& vx = obj.Vertices[X];
        double td = s[L] / (s[L] - s[X]);
        td = td < 0.0 ? 0.0 : (td > 1.0 ? 1.0 : td);
        t = (float)td;
        CVertex& o = res.Vertices[nv];
        o.Stok.Init((float)(vl.Stok.x + td * ((double)vx.Stok.x - vl.Stok.x)),
                    (float)(vl.Stok.y + td * ((double)vx.Stok.y - vl.Stok.y)),
                    (float)(vl.Stok.z + td * ((double)vx.Stok.z - vl.Stok.z)));
        o.Norm = lerp(vl.Norm, vx.Norm, t);
        o.Norm.Normalise();
        for (int j = 0; j < 4; j++) o.Diffuse[j] = vl.Diffuse[j] + t * (vx.Diffuse[j] - vl.Diffuse[j]);
        o.tag = vl.tag;
        o.tag2 = vl.tag2;
        o.group = vl.group;
        return nv++;
    };
    auto emit = [&](const CFace& src, int i0, int i1, int i2, CVector2 m0, CVector2 m1, CVector2 m2) {
        CFace& o = res.Faces[nf++];
        o.v0 = i0;
        o.v1 = i1;
        o.v2 = i2;
        o.mp0 = m0;
        o.mp1 = m1;
        o.mp2 = m2;
        o.nT = src.nT;
        o.tag = src.tag;
        o.tag2 = src.tag2;
    };

    for (int f = 0; f < obj.nFaces; f++) {
        if (!kind[f]) continue;
        const CFace& F = obj.Faces[f];
        int idx[3] = {F.v0, F.v1, F.v2};
        CVector2 mp[3] = {F.mp0, F.mp1, F.mp2};
        if (kind[f] == 1) {
            emit(F, num[idx[0]], num[idx[1]], num[idx[2]], mp[0], mp[1], mp[2]);
            continue;
        }
        double sigma = kind[f] == 3 ? 1.0 : -1.0;
        int L = 0;
        while (!(sigma * s[idx[L]] > 0.0)) L++;
        int iL = idx[L], iA = idx[(L + 1) % 3], iB = idx[(L + 2) % 3];
        CVector2 mL = mp[L], mA = mp[(L + 1) % 3], mB = mp[(L + 2) % 3];
        float t1, t2;
        int n1 = cutVertex(iL, iA, t1);
        int n2 = cutVertex(iL, iB, t2);
        CVector2 m1 = lerp2(mL, mA, t1), m2 = lerp2(mL, mB, t2);
        if (kind[f] == 2) {
            emit(F, num[iL], n1, n2, mL, m1, m2);
        } else {
            emit(F, num[iB], n2, num[iA], mB, m2, mA);
            emit(F, num[iA], n2, n1, mA, m2, m1);
        }
    }
    res.nVertices = nv;
    res.nFaces = nf;
    res.SetFaces();
    return res;
}

CObject3D CObject3D::PortionCarree(float x0, float y0, float x1, float y1, int n, float du, float dv)
{
    CObject3D r1 = CutPlane(*this, 1.0f, 0.0f, 0.0f, -x1);
    CObject3D r2 = CutPlane(r1, 0.0f, 1.0f, 0.0f, -y1);
    r1.Free();
    CObject3D r3 = CutPlane(r2, -1.0f, 0.0f, 0.0f, x0);
    r2.Free();
    CObject3D r4 = CutPlane(r3, 0.0f, -1.0f, 0.0f, y0);
    r3.Free();
    for (int i = 0; i < r4.nFaces; i++) {
        CFace& f = r4.Faces[i];
        f.nT = (short)n;
        f.mp0.Mod1(du, dv);
        f.mp1.Mod1(du, dv);
        f.mp2.Mod1(du, dv);
    }
    return r4;
}
