// Stencil shadow volumes of the render object: the silhouette of an object seen from a light,
// extruded on the processor and counted into the stencil buffer in two passes; the back-face walls
// of an object counted in two groups; and the flat-coloured quad in space both draw through.
//
// The neighbour search (Face_01 and its siblings: the first other face, in face order, holding
// the reverse directed edge) and the silhouette's duplicate test run through hashes of vertex
// pairs, with the same result as the linear searches. The shadow-volume buffer holds 20000
// vertices and indices: silhouette edges beyond the 3333 that fit are dropped whole.
#include "render/3d_api_base.h"

#include "render/builtin.h"
#include "render/placement.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

inline uint64_t directed(int a, int b) { return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b; }

CVector sub(const CVector& a, const CVector& b) { return CVector{a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The first two faces, in face order, that hold each directed edge.
struct DirectedEdges {
    std::unordered_map<uint64_t, std::pair<int, int>> faces;

    explicit DirectedEdges(const CObject3D* o) {
        faces.reserve((size_t)o->nFaces * 3);
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            const int v[3] = {f.v0, f.v1, f.v2};
            for (int k = 0; k < 3; k++) {
                auto r = faces.emplace(directed(v[k], v[(k + 1) % 3]), std::make_pair(j, -1));
                if (!r.second && r.first->second.second < 0 && r.first->second.first != j) r.first->second.second = j;
            }
        }
    }
    // The first face other than i that holds the edge q to p (i holds p to q).
    int neighbour(int i, int p, int q) const {
        auto r = faces.find(directed(q, p));
        if (r == faces.end()) return -1;
        if (r->second.first != i) return r->second.first;
        return r->second.second;
    }
};

}  // namespace

void C3DAPI::DrawShadowVolume(int light, CObject3D* object) {
    if (!DrawingEnabled || !StencilAvailable || !object || !validLight(light)) return;
    CMatrix I;
    I.Id();
    LoadWorldMatrix(I);
    CMatrix M, R;
    objectPlacement(object, &M, &R, true);
    object->Calculate(&M, &R);
    const CVector L = Lights[light].Position;
    for (int j = 0; j < object->nFaces; j++) {
        CFace& f = object->Faces[j];
        CVector s = f.p0->Calc;
        s = CVector{(s.x + f.p1->Calc.x + f.p2->Calc.x) * 0.33333334f, (s.y + f.p1->Calc.y + f.p2->Calc.y) * 0.33333334f,
                    (s.z + f.p1->Calc.z + f.p2->Calc.z) * 0.33333334f};
        f.tag = dot(sub(L, s), f.NormCalc) >= 0.0f ? 1 : 0;
    }
    DirectedEdges edges(object);
    std::vector<std::pair<int, int>> silhouette;
    std::unordered_set<uint64_t> listed;
    for (int j = 0; j < object->nFaces; j++) {
        const CFace& f = object->Faces[j];
        if (f.tag != 1) continue;
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            int a = v[k], b = v[(k + 1) % 3];
            int n = edges.neighbour(j, a, b);
            if (n < 0 || object->Faces[n].tag != 0) continue;
            if (!listed.insert(a < b ? directed(a, b) : directed(b, a)).second) continue;
            silhouette.emplace_back(a, b);
        }
    }
    CVertexBuffer& vb = WorkBuffers[0];
    const int fit = std::min(vb.nVertices / 4, vb.nIndices / 6);
    const int E = std::min((int)silhouette.size(), fit);  // the edges beyond are dropped whole
    vb.LockVertices();
    vb.LockIndices();
    for (int k = 0; k < E; k++) {
        const CVector& A = object->Vertices[silhouette[(size_t)k].first].Calc;
        const CVector& B = object->Vertices[silhouette[(size_t)k].second].Calc;
        CVector A2{A.x + 5.0f * (A.x - L.x), A.y + 5.0f * (A.y - L.y), A.z + 5.0f * (A.z - L.z)};
        CVector B2{B.x + 5.0f * (B.x - L.x), B.y + 5.0f * (B.y - L.y), B.z + 5.0f * (B.z - L.z)};
        const CVector P[4] = {A, B, B2, A2};
        for (int i = 0; i < 4; i++) {
            vb.SetVertex(4 * k + i, P[i]);
            vb.SetColor(4 * k + i, 1.0f, 1.0f, 1.0f, 1.0f);
        }
        vb.SetIndices(2 * k, 4 * k, 4 * k + 1, 4 * k + 2);
        vb.SetIndices(2 * k + 1, 4 * k, 4 * k + 2, 4 * k + 3);
    }
    vb.nVerticesActif = 4 * E;
    vb.nIndicesActif = 6 * E;
    vb.UnlockVertices();
    vb.UnlockIndices();
    if (E <= 0) return;
    SetParams(9, 19);
    SetParams(12, 22);
    SetParams(4, 4);
    SetVertexBuffer(&vb);
    DrawVertexBuffer();
    SetParams(12, 23);
    SetParams(4, 5);
    SetVertexBuffer(&vb);
    DrawVertexBuffer();
    SetParams(4, 4);
}

void C3DAPI::DrawShadowVolumeExotic(int light, CObject3D* object, CMatrix placement, CMatrix orientation,
                                    CVector point, float length) {
    if (!DrawingEnabled || !object || !validLight(light)) return;
    CVector L = Lights[light].Position;
    const float len = std::fabs(length);
    object->Calculate(&placement, &orientation);
    CMatrix I;
    I.Id();
    LoadWorldMatrix(I);
    for (int j = 0; j < object->nFaces; j++) {
        CFace& f = object->Faces[j];
        f.tag = 0;
        const CVector& N = f.NormCalc;
        if (dot(sub(f.p0->Calc, L), N) >= 0.0f && dot(sub(f.p2->Calc, L), N) >= 0.0f &&
            dot(sub(f.p1->Calc, L), N) >= 0.0f && object->IntersectFaceApprox(L, point, &f))
            f.tag = 1;
    }
    auto walls = [&](int tag) {
        for (int j = 0; j < object->nFaces; j++) {
            const CFace& f = object->Faces[j];
            if (f.tag != tag) continue;
            const CVector P[3] = {f.p0->Calc, f.p1->Calc, f.p2->Calc};
            CVector C{(P[0].x + P[1].x + P[2].x) * 0.33333334f, (P[0].y + P[1].y + P[2].y) * 0.33333334f,
                      (P[0].z + P[1].z + P[2].z) * 0.33333334f};
            CVector u = sub(C, L);
            u.Normalise();
            const float s = dot(u, f.NormCalc) > 0.0f ? 1.0f : 0.0f;
            auto out = [&](const CVector& p) {
                CVector d = sub(p, L);
                d.Normalise();
                return CVector{p.x + len * s * d.x, p.y + len * s * d.y, p.z + len * s * d.z};
            };
            for (int k = 0; k < 3; k++) {
                const CVector& a = P[k];
                const CVector& b = P[(k + 1) % 3];
                Quad_Flat(a, b, out(b), out(a), 1.0f, 1.0f, 1.0f);
            }
        }
    };
    auto pass = [&](int tag) {
        SetParams(1, 1);
        SetParams(1, 17);
        SetParams(9, 19);
        SetParams(12, 22);
        SetParams(4, 4);
        walls(tag);
        SetParams(1, 1);
        SetParams(1, 17);
        SetParams(9, 19);
        SetParams(12, 23);
        SetParams(4, 5);
        walls(tag);
    };
    pass(1);
    SetParams(1, 0);
    SetParams(9, 19);
    SetParams(12, 89);
    Quad(0, 0, (float)GetWidth(), (float)GetHeight(), 0, 0, 0, 0, 1, 1, 1);
    pass(0);
}

void C3DAPI::Quad_Flat(CVector p0, CVector p1, CVector p2, CVector p3, float r, float g, float b) {
    if (!DrawingEnabled) return;
    if (QuadCount > 0) Flush();
    if (SecondQuadCount > 0) Flush();
    CVertexBuffer& q = SingleQuadC;
    q.LockVertices();
    const CVector P[4] = {p0, p1, p2, p3};
    for (int k = 0; k < 4; k++) {
        q.SetColor(k, r, g, b, 1.0f);
        q.SetVertex(k, P[k]);
    }
    q.nIndicesActif = 6;
    q.UnlockVertices();
    BatchDrawing = 1;
    CVertexBuffer* savedVB = CurrentVB;
    CVertexBuffer* savedEffect = CurrentEffect;
    effect_hll_diffuse_nomap.setMatrixWorldViewProj("MODEL");
    SetEffect(&effect_hll_diffuse_nomap);
    SetVertexBuffer(&q);
    DrawVertexBuffer();
    CurrentVB = savedVB;
    CurrentEffect = savedEffect;
    BatchDrawing = 0;
}
