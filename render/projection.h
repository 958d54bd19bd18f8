// Shared machinery of the projected shadows and light textures (internal to render/): the cutting
// work records lent to a CBSPVolumicOld, the marks kept beside them, the projection buffer writer
// with its capacity checks, and small vector helpers.
//
// Capacities. The work arrays hold the caster's (or grid's, or emitter's) records and faces plus
// 20000 more of each for the cutting, and the index map one entry per record (it was 5000 entries
// for up to 20000 records). The projection buffer is written with a check at every append: a
// vertex that does not fit is not written, and a triangle is written only when its three vertices
// were and the index array has room, so no triangle names an unwritten vertex.
#pragma once

#include "collision/bspold.h"
#include "collision/bsportho.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <cmath>
#include <vector>

namespace projection {

constexpr int CUT_ROOM = 20000;

inline CVector unit(CVector v) {
    float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 0.0f ? vscale(v, 1.0f / n) : v;
}

inline float length(const CVector& v) {
    float s = v.x * v.x + v.y * v.y + v.z * v.z;
    return s == 0.0f ? 0.0f : std::sqrt(s);
}

inline CVector centre(const CVector& a, const CVector& b, const CVector& c) {
    return vscale(vadd(vadd(a, b), c), 0.33333334f);
}

// The work records of one call.
class Work {
public:
    std::vector<CCutVertex> records;
    std::vector<CShortFaceMap> faces;
    std::vector<int> map;             // record -> written buffer vertex, -1 when not written
    std::vector<unsigned char> inside;
    std::vector<unsigned char> reach;
    std::vector<float> distance;
    std::vector<CVector> projected;   // the projected point of each inside record

    Work(int baseRecords, int baseFaces)
        : records((size_t)baseRecords + CUT_ROOM), faces((size_t)baseFaces + CUT_ROOM), map(records.size(), -1),
          inside(records.size(), 0), reach(records.size(), 0), distance(records.size(), 0.0f),
          projected(records.size()) {}

    int recordCapacity() const { return (int)records.size(); }
    int faceCapacity() const { return (int)faces.size(); }

    // Lends the arrays to a volume: nRecords records and nFaces short faces in use.
    void lend(CBSPVolumicOld& v, int nRecords, int nFaces) {
        v.Vertices = records.data();
        v.MaxVertices = recordCapacity();
        v.NbVertices = nRecords;
        v.FaceMaps = faces.data();
        v.MaxFaceMaps = faceCapacity();
        v.NbFaces = nFaces;
        v.Overflow = false;
    }
    static void unlend(CBSPVolumicOld& v) {
        v.Vertices = nullptr;
        v.FaceMaps = nullptr;
        v.NbVertices = v.NbFaces = v.MaxVertices = v.MaxFaceMaps = 0;
    }

    // Short face i over records a, b, c (inside mark and origin cleared; origin face in nL).
    void shortFace(int i, int a, int b, int c, int origin) {
        CShortFaceMap& f = faces[(size_t)i];
        f.v0 = a;
        f.v1 = b;
        f.v2 = c;
        f.vp[0] = &records[(size_t)a];
        f.vp[1] = &records[(size_t)b];
        f.vp[2] = &records[(size_t)c];
        f.nT = f.nT2 = 0;
        f.nL = origin;
        f.state = 0;
        f.Cut = 0;
        f.flag = 0;
    }
    int index(const CShortFaceMap& f, int k) const { return k == 0 ? f.v0 : (k == 1 ? f.v1 : f.v2); }
    void markInside(const CShortFaceMap& f) {
        inside[(size_t)f.v0] = inside[(size_t)f.v1] = inside[(size_t)f.v2] = 1;
    }
};

// Writes vertices and triangles into the projection buffer (locked by the caller).
class Writer {
public:
    CVertexBuffer* vb;
    int c, t;

    Writer(CVertexBuffer* buffer, int c0, int t0) : vb(buffer), c(c0), t(t0) {}
    bool vertexRoom() const { return c < vb->nVertices; }
    // The next vertex, or -1 when the buffer is full.
    int vertex(const CVector& p) {
        if (!vertexRoom()) return -1;
        vb->SetVertex(c, p);
        return c++;
    }
    bool triangle(int a, int b, int d) {
        if (a < 0 || b < 0 || d < 0 || 3 * (t + 1) > vb->nIndices) return false;
        vb->SetIndices(t++, a, b, d);
        return true;
    }
};

// The index group record of the projections (the fields the projections do not use keep
// their fixed values).
inline CIndicesSE* appendGroup(CVertexBuffer* vb, int first, int end, int low, int high, int texture, int texture2,
                               int texture3, int texture4, int layer) {
    CIndicesSE* g = vb->Groups.InsertLast();
    g->First = first;
    g->End = end;
    g->LowVertex = low;
    g->HighVertex = high;
    g->Unused[0] = g->Unused[1] = -1;
    g->Texture = (int16_t)texture;
    g->Texture2 = (int16_t)texture2;
    g->Texture3 = (int16_t)texture3;
    g->Texture4 = (int16_t)texture4;
    g->Layer = (int16_t)layer;
    g->Extra = 0;
    g->Selector = -1;
    g->Zero = 0;
    return g;
}

// Empties the buffer's index groups and clears its grouped flag.
inline void emptyGroups(CVertexBuffer* vb) {
    vb->Groups.Free();
    vb->Groups.cached_index = -1;
    vb->Grouped = 0;
}

// The placement point of a shadow query: C + D unit(K - L).
inline CVector farPoint(const CVector& C, const CVector& K, const CVector& L, float D) {
    return vadd(C, vscale(unit(vsub(K, L)), D));
}

// The five points of a shadow query pyramid: the apex a beyond C towards the light, then the far
// points D beyond C through the corners of the square of half size h across the light's direction.
inline void pyramid(const CVector& C, const CVector& L, float a, float h, float D, CVector* out) {
    CVector d = unit(vsub(L, C));
    CVector B0, B1;
    B0.Base(d, 0);
    B1.Base(d, 1);
    out[0] = vadd(C, vscale(d, a));
    const CVector K[4] = {vadd(C, vscale(vadd(B1, B0), h)), vadd(C, vscale(vsub(B0, B1), h)),
                          vadd(C, vscale(vsub(vscale(B0, -1.0f), B1), h)), vadd(C, vscale(vsub(B1, B0), h))};
    for (int k = 0; k < 4; k++) out[k + 1] = farPoint(C, K[k], L, D);
}

// (P, 1) x S divided by its fourth component; false when that component is 0.
inline bool project(const CMatrix& S, const CVector& P, CVector* out) {
    float v[4];
    for (int c = 0; c < 4; c++) v[c] = P.x * S.m[0][c] + P.y * S.m[1][c] + P.z * S.m[2][c] + S.m[3][c];
    if (v[3] == 0.0f) return false;
    *out = vmake(v[0] / v[3], v[1] / v[3], v[2] / v[3]);
    return true;
}

// The shadow projection onto the plane through V0 with normal N, from the light L.
inline CMatrix shadowMatrix(const CVector& N, const CVector& V0, const CVector& L, bool normalise) {
    CPlane plane;
    plane.Init(N.x, N.y, N.z, -vdot(N, V0));
    if (normalise) plane.Normalise();
    CVector4 L4;
    L4.Init(L.x, L.y, L.z, 1.0f);
    CMatrix S;
    S.ShadowProjection(L4, plane);
    return S;
}

// The face frame of receiver mappings: the mapping at point Q of the face V0, V1, V2.
class FaceFrame {
public:
    CVector V0, V1, V2, A, B;
    CVector2 T0, T1, T2;

    FaceFrame(const CObject3D* o, const CFace& f) {
        V0 = o->Vertices[f.v0].Calc;
        V1 = o->Vertices[f.v1].Calc;
        V2 = o->Vertices[f.v2].Calc;
        const CVector& N = f.NormCalc;
        A = unit(vcross(vsub(V1, V0), N));
        B = unit(vcross(vsub(V2, V0), N));
        T0 = o->Vertices[f.v0].Map;
        T1 = o->Vertices[f.v1].Map;
        T2 = o->Vertices[f.v2].Map;
    }
    void coefficients(const CVector& Q, float* alpha, float* beta) const {
        *alpha = vdot(vsub(Q, V0), B) / vdot(vsub(V1, V0), B);
        *beta = vdot(vsub(Q, V0), A) / vdot(vsub(V2, V0), A);
    }
    CVector2 mapping(const CVector& Q) const {
        float a, b;
        coefficients(Q, &a, &b);
        CVector2 m;
        m.Init(T0.x + a * (T1.x - T0.x) + b * (T2.x - T0.x), T0.y + a * (T1.y - T0.y) + b * (T2.y - T0.y));
        return m;
    }
};

}  // namespace projection
