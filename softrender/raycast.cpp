// Scene preparation, ray queries and shading of the raytracer.
#include "softrender/raytrace.h"
#include "softrender/hierarchy.h"

#include "animation/bones/tree.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/reorder.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <atomic>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// A face's corners, its edge planes as PrecomputeSides stores them in the face, their lengths and
// the first edge's length (objIntersectFace tests the face on them).
struct FaceEdges {
    CVector T[3], S[3];
    float length[3], size;
};
// A face as the ray walk reads it, gathered in the hierarchy's leaf order so that the faces of a
// leaf lie side by side, three vectors of four floats each (FourFaces takes four faces apart into
// lanes): its normal and corners. The test makes the rest from them by the very operations that
// made it (the plane's product with the first corner, the edge planes of PrecomputeSides, their
// lengths): the same values from less than half the bytes.
struct FaceCorners {
    CVector n, T[3];
};

struct RayMesh {
    FaceHierarchy bvh;
    // By slot of the hierarchy's faces, each written by a gathering job.
    std::vector<FaceCorners, Unwritten<FaceCorners>> corners;
    // While the preparation runs: the vertices' world positions side by side (written by the
    // jobs that make them), and the faces' normals and corners by face number (written by the box
    // jobs, read by the gathering).
    std::vector<CVector, Unwritten<CVector>> positions;
    std::vector<FaceCorners, Unwritten<FaceCorners>> byFace;
    CPOB* pob = nullptr;
    bool boxOff = false;
    bool skinned = false;  // posed by its bone tree: tested on the faces turned along the ray
    bool cameraRays = true;  // camera rays see it (video frames leave hidden objects to shadows)
    ~RayMesh() { delete pob; }
};

FaceEdges EdgesOf(const CFace& F) {
    FaceEdges e;
    for (int k = 0; k < 3; k++) e.T[k] = F.vp[k]->Calc;
    e.S[0] = F.Center;
    e.S[1] = vmake(F.mp0.x, F.mp0.y, F.mp1.x);
    e.S[2] = vmake(F.mp1.y, F.mp2.x, F.mp2.y);
    for (int k = 0; k < 3; k++) e.length[k] = std::sqrt(vdot(e.S[k], e.S[k]));
    e.size = std::sqrt(vdist2(F.vp[0]->Calc, F.vp[1]->Calc));
    return e;
}

// The triangle test of objIntersectFace on a face's plane and edges: t on the segment below best
// and the point inside the edge planes; the hit into `hit`.
bool FaceTest(RayHit& hit, const CVector& n, float nT0, const FaceEdges& e, const CVector& A, const CVector& B, int face,
              float best) {
    const float dA = vdot(n, A) - nT0, dB = vdot(n, B) - nT0;
    // Written to refuse a NaN too: a face of no area may carry a NaN normal, whose NaN t would
    // otherwise be kept as the nearest and hide every real hit after it.
    if (!(dA * dB < 0.0f)) return false;
    const float t = dA / (dA - dB);
    if (!(t < best)) return false;
    CVector P = vadd(A, vscale(vsub(B, A), t));
    // The face's edge planes (PrecomputeSides), a point on an edge inside and a rounding's width
    // beyond it too: a ray through the edge (or the corner) faces share meets one of them rather
    // than slipping between all, whose edge planes are each rounded their own way.
    for (int k = 0; k < 3; k++) {
        const CVector q = vsub(P, e.T[k]);
        const float side = vdot(q, e.S[k]);
        if (side > 0.0f && side > 1e-5f * e.length[k] * (std::sqrt(vdot(q, q)) + e.size)) return false;
    }
    hit.face = face;
    hit.point = P;
    hit.t = t;
    hit.normal = n;
    return true;
}

// a . b of three lanes' vectors, in the order of vdot.
inline __m128 Dot(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}

// What a gathered face's tests found: t and the point of each lane's face.
struct FourHits {
    alignas(16) float t[4], x[4], y[4], z[4];
};

// The facing test (n.(B - A) below 0 for sense above 0, else above 0) and FaceTest without its
// bound on t of the gathered faces c[0 .. lanes), four at once: each lane makes the operations of
// the one-face tests on the same values (the plane's product with the first corner, the edge
// planes of PrecomputeSides and their lengths, from the normal and corners), so that each comes
// out the same. A mask of the faces that pass, their t and points into `out`. c[lanes .. 4) are
// read and ignored.
int FourFaces(const FaceCorners* c, int lanes, const CVector& A, const CVector& B, const CVector& d, float sense,
              FourHits& out) {
    static_assert(sizeof(FaceCorners) == 48, "a face is three vectors of four");
    const float* f = &c->n.x;
    __m128 r[3][4];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) r[j][i] = _mm_loadu_ps(f + 12 * i + 4 * j);
    _MM_TRANSPOSE4_PS(r[0][0], r[0][1], r[0][2], r[0][3]);  // n.x, n.y, n.z, T0.x
    _MM_TRANSPOSE4_PS(r[1][0], r[1][1], r[1][2], r[1][3]);  // T0.y, T0.z, T1.x, T1.y
    _MM_TRANSPOSE4_PS(r[2][0], r[2][1], r[2][2], r[2][3]);  // T1.z, T2.x, T2.y, T2.z
    const __m128 nx = r[0][0], ny = r[0][1], nz = r[0][2];
    const __m128 T[3][3] = {{r[0][3], r[1][0], r[1][1]}, {r[1][2], r[1][3], r[2][0]}, {r[2][1], r[2][2], r[2][3]}};
    const __m128 dx = _mm_set1_ps(d.x), dy = _mm_set1_ps(d.y), dz = _mm_set1_ps(d.z);
    const __m128 zero = _mm_setzero_ps();
    const __m128 facing = Dot(nx, ny, nz, dx, dy, dz);
    __m128 pass = sense > 0.0f ? _mm_cmplt_ps(facing, zero) : _mm_cmpgt_ps(facing, zero);
    const __m128 nT0 = Dot(nx, ny, nz, T[0][0], T[0][1], T[0][2]);
    const __m128 ax = _mm_set1_ps(A.x), ay = _mm_set1_ps(A.y), az = _mm_set1_ps(A.z);
    const __m128 dA = _mm_sub_ps(Dot(nx, ny, nz, ax, ay, az), nT0);
    const __m128 dB = _mm_sub_ps(Dot(nx, ny, nz, _mm_set1_ps(B.x), _mm_set1_ps(B.y), _mm_set1_ps(B.z)), nT0);
    pass = _mm_and_ps(pass, _mm_cmplt_ps(_mm_mul_ps(dA, dB), zero));
    const __m128 t = _mm_div_ps(dA, _mm_sub_ps(dA, dB));
    const __m128 P[3] = {_mm_add_ps(ax, _mm_mul_ps(dx, t)), _mm_add_ps(ay, _mm_mul_ps(dy, t)), _mm_add_ps(az, _mm_mul_ps(dz, t))};
    const __m128 e0[3] = {_mm_sub_ps(T[0][0], T[1][0]), _mm_sub_ps(T[0][1], T[1][1]), _mm_sub_ps(T[0][2], T[1][2])};
    const __m128 size = _mm_sqrt_ps(Dot(e0[0], e0[1], e0[2], e0[0], e0[1], e0[2]));
    const __m128 width = _mm_set1_ps(1e-5f);
    for (int k = 0; k < 3; k++) {
        const __m128* a = T[k];
        const __m128* b = T[k == 2 ? 0 : k + 1];
        const __m128 ex = _mm_sub_ps(b[0], a[0]), ey = _mm_sub_ps(b[1], a[1]), ez = _mm_sub_ps(b[2], a[2]);
        // vcross(n, e)
        const __m128 sx = _mm_sub_ps(_mm_mul_ps(ny, ez), _mm_mul_ps(nz, ey));
        const __m128 sy = _mm_sub_ps(_mm_mul_ps(nz, ex), _mm_mul_ps(nx, ez));
        const __m128 sz = _mm_sub_ps(_mm_mul_ps(nx, ey), _mm_mul_ps(ny, ex));
        const __m128 qx = _mm_sub_ps(P[0], a[0]), qy = _mm_sub_ps(P[1], a[1]), qz = _mm_sub_ps(P[2], a[2]);
        const __m128 side = Dot(qx, qy, qz, sx, sy, sz);
        const __m128 length = _mm_sqrt_ps(Dot(sx, sy, sz, sx, sy, sz));
        const __m128 reach = _mm_mul_ps(_mm_mul_ps(width, length), _mm_add_ps(_mm_sqrt_ps(Dot(qx, qy, qz, qx, qy, qz)), size));
        pass = _mm_andnot_ps(_mm_and_ps(_mm_cmpgt_ps(side, zero), _mm_cmpgt_ps(side, reach)), pass);
    }
    _mm_store_ps(out.t, t);
    _mm_store_ps(out.x, P[0]);
    _mm_store_ps(out.y, P[1]);
    _mm_store_ps(out.z, P[2]);
    return _mm_movemask_ps(pass) & ((1 << lanes) - 1);
}

// Built by Tags on the render's thread; read by every worker.
std::unordered_map<const CObject3D*, std::unique_ptr<RayMesh>> MESHES;

const RayMesh* MeshOf(const CObject3D* o) {
    auto it = MESHES.find(o);
    return it == MESHES.end() ? nullptr : it->second.get();
}

// The meshes of the scene's world (0) and added (1) objects by index, found once when the scene
// is prepared: each ray asks for every object's mesh.
struct Indexed {
    const CObject3D* o;
    const RayMesh* mesh;
};
std::vector<Indexed> SCENE_MESHES[2];

const RayMesh* MeshOf(int kind, int i, const CObject3D* o) {
    const std::vector<Indexed>& list = SCENE_MESHES[kind];
    return (size_t)i < list.size() && list[(size_t)i].o == o ? list[(size_t)i].mesh : MeshOf(o);
}

// A world object posed by a clone record (bones or morph keys) for the shadow rays: its own
// copy of the posed world positions and face normals, with its own hierarchy.
struct PosedMesh {
    const CObject3D* o = nullptr;
    std::vector<CVector> corners;  // 3 per face
    std::vector<CVector> normals;  // per face
    FaceHierarchy bvh;
    bool turned = false;  // tested on the faces turned along the ray
    float radius = 0;     // about the record's position, reaching every posed corner
};
// The posed copies (each in its object's own frame), the copy of each clone record (-1 none) and
// the matrix taking world points into the record's frame.
std::vector<std::unique_ptr<PosedMesh>> POSED;
std::vector<int> POSED_OF;
std::vector<CMatrix> POSED_BACK;


// The skinning of a world object by its bone tree: each vertex by its first two bone links (four
// times a palette index), weighted 0.92 and 0.08, then placed by M (positions with its
// translation when `translate`, normals by its rotation). False when the tree has no palette.
// The tree's palette size, 0 when it cannot pose (no palette or no node).
int PaletteEntries(CTree* tree) {
    if (!tree || !tree->Palette) return 0;
    int entries = 0;
    tree->GetNbEntries(tree->Root, &entries);
    return std::max(0, entries);
}

bool Skin(CObject3D* o, CTree* tree, const CMatrix& M, bool translate) {
    const int entries = PaletteEntries(tree);
    if (entries <= 0) return false;
    tree->MatrixPalette();
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        // Links outside the palette (a damaged record) fall back on the first matrix.
        const int b1 = v.Index[0] / 4 < entries ? v.Index[0] / 4 : 0, b2 = v.Index[1] / 4 < entries ? v.Index[1] / 4 : 0;
        const CMatrix &B1 = tree->Palette[b1], &B2 = tree->Palette[b2];
        const CVector p = vadd(vscale(vmulPoint(v.Stok, B1), 0.92f), vscale(vmulPoint(v.Stok, B2), 0.08f));
        const CVector n = vadd(vscale(vmulDir(v.Norm, B1), 0.92f), vscale(vmulDir(v.Norm, B2), 0.08f));
        v.Calc = translate ? vmulPoint(p, M) : vmulDir(p, M);
        v.NormCalc = vmulDir(n, M);
    }
    o->CalculateFaceNormalsCalc();
    return true;
}

// World objects posed by their bone tree at their own rotation (no translation).
bool Skin(CObject3D* o, CTree* tree) {
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    return Skin(o, tree, R, false);
}

CObject3D* WorldObject(int i) {
    return i >= 0 && i < Scene.NbWorldObjects && i < SCENE_OBJECTS ? Scene.WorldObjects[i] : nullptr;
}
CObject3D* AddedObject(int i) {
    return i >= 0 && i < Scene.NbAddedObjects && i < SCENE_OBJECTS ? Scene.AddedObjects[i] : nullptr;
}
CTree* TreeOf(int i) { return WorldObject(i) && Scene.WorldTrees ? Scene.WorldTrees[i] : nullptr; }

// The added object whose mesh this added object shows, or null.
CObject3D* ReferenceOf(const CObject3D* o) {
    CObject3D* r = AddedObject(o->AddedReference);
    return r && r != o && r->AddedReference < 0 ? r : nullptr;
}

// The placement matrix of position and rotation (degrees).
CMatrix Placement(const CVector& position, const CVector& rotation) {
    CMatrix M;
    M.Id();
    M.RotationDegre(rotation.x, rotation.y, rotation.z);
    M.Translation(position.x, position.y, position.z);
    return M;
}

// Vertices or faces that one preparation job computes.
constexpr int PREPARE_CHUNK = 8192;

// Bone trees pose one object at a time: two objects may share a tree.
std::mutex SKINNING;

// Adds the jobs preparing a mesh for rays. First its world data (from its position and rotation,
// or its stored matrices), its face tags cleared; then its bone pose and radius; then its edge
// planes, hierarchy, box tree and (`view`) each vertex's view-space position side by side. Jobs
// that run side by side write different fields: the box tree reads local positions, face tags and
// corner numbers and rewrites vertex tags, which nothing else here touches. Only meshes whose rays
// test the root box get a box tree: the others would never read theirs (on a large scan its
// fitting, pass after pass over the faces, took as long as the hierarchy on eight threads).
void Prepare(RayJobs& jobs, CObject3D* o, bool added, CTree* tree = nullptr, bool seen = true, bool stored = false,
             bool view = false) {
    if (MESHES.count(o)) return;  // a clone's level meshes are its source's
    std::unique_ptr<RayMesh> m(new RayMesh);
    RayMesh* mesh = m.get();
    // World objects are entered by their faces alone, but for those turned inside out; added
    // objects test their root box first.
    m->boxOff = !added && InvertedFaces(o) == 0;
    m->cameraRays = seen;
    MESHES[o] = std::move(m);
    const CMatrix M = stored ? o->MatrixObj : Placement(o->Coo, o->Rot), R = stored ? o->Rare->MatrixObj2 : M;
    const CMatrix V = Render.View;
    // The bounding radius as CalculateRadius takes it (the largest squared length of a local
    // position, then its root), each vertex chunk's largest square found beside its world data.
    const int vertexChunks = (o->nVertices + PREPARE_CHUNK - 1) / PREPARE_CHUNK;
    std::shared_ptr<std::vector<float>> far = std::make_shared<std::vector<float>>((size_t)vertexChunks, 0.0f);
    auto placed = [&jobs, o, mesh, tree, view, V, far] {
        {
            std::lock_guard<std::mutex> hold(SKINNING);
            mesh->skinned = Skin(o, tree);
        }
        if (mesh->skinned)  // posed anew: the positions side by side follow
            for (int i = 0; i < o->nVertices; i++) mesh->positions[(size_t)i] = o->Vertices[i].Calc;
        float r2 = 0.0f;
        for (float d : *far)
            if (d > r2) r2 = d;
        o->Radius = std::sqrt(r2);
        // The faces gathered in the hierarchy's order, by the jobs that put them in their places
        // in it (their normals and corners are final by now).
        const int n = o->nFaces;
        if (n > 0) {
            // Three faces more than there are, of zeros: the four-face test reads past a leaf.
            mesh->corners.resize((size_t)n + 3);
            for (int i = n; i < n + 3; i++) mesh->corners[(size_t)i] = FaceCorners();
        }
        // The box jobs read each face's record and corners once for the three of them: its box,
        // its edge planes and its copy by face number, from which the gathering reads one line a
        // face where the face's record and its three corners took five, at random. The corners
        // come from the positions side by side (twelve bytes a vertex, where its record holds 108).
        mesh->byFace.resize((size_t)n);
        mesh->bvh.Build(jobs, n, [o, mesh](int f, CVector* p) {
            CFace& F = o->Faces[f];
            FaceCorners& c = mesh->byFace[(size_t)f];
            c.n = F.NormCalc;
            for (int k = 0; k < 3; k++) p[k] = c.T[k] = mesh->positions[(size_t)(F.vp[k] - o->Vertices)];
            StoreFaceSides(F, c.n, c.T[0], c.T[1], c.T[2]);
        }, [mesh](int first, int count) {
            for (int i = first; i < first + count; i++) mesh->corners[(size_t)i] = mesh->byFace[(size_t)mesh->bvh.faces[(size_t)i]];
        });
        if (o->nFaces > 0 && !mesh->boxOff)
            jobs.Add([o, mesh] {
                CPOBGenerator gen;
                mesh->pob = gen.POBFrom2(o, 0, 0);
            });
        if (view)
            for (int first = 0; first < o->nVertices; first += PREPARE_CHUNK)
                jobs.Add([o, first, V] {
                    for (int v = first; v < std::min(o->nVertices, first + PREPARE_CHUNK); v++) {
                        const CVector p = o->Vertices[v].Calc;
                        const float w = p.x * V.m[0][3] + p.y * V.m[1][3] + p.z * V.m[2][3] + V.m[3][3];
                        const CVector q = vmulPoint(p, V);
                        o->Vertices[v].Stok2 = w != 0.0f ? vscale(q, 1.0f / w) : q;
                    }
                });
    };
    const int chunks = (o->nVertices + PREPARE_CHUNK - 1) / PREPARE_CHUNK + (o->nFaces + PREPARE_CHUNK - 1) / PREPARE_CHUNK;
    if (chunks == 0) {
        jobs.Add(placed);
        return;
    }
    mesh->positions.resize((size_t)o->nVertices);
    // The last chunk done goes on.
    std::shared_ptr<std::atomic<int>> left = std::make_shared<std::atomic<int>>(chunks);
    auto done = [&jobs, left, placed] {
        if (left->fetch_sub(1, std::memory_order_acq_rel) == 1) jobs.Add(placed);
    };
    for (int first = 0; first < o->nVertices; first += PREPARE_CHUNK)
        jobs.Add([o, mesh, M, R, first, done, far] {
            o->CalculateVertices(M, R, first, first + PREPARE_CHUNK);
            float r2 = 0.0f;
            for (int i = first; i < std::min(o->nVertices, first + PREPARE_CHUNK); i++) {
                const float d = vdot(o->Vertices[i].Stok, o->Vertices[i].Stok);
                if (d > r2) r2 = d;
                mesh->positions[(size_t)i] = o->Vertices[i].Calc;
            }
            (*far)[(size_t)(first / PREPARE_CHUNK)] = r2;
            done();
        });
    for (int first = 0; first < o->nFaces; first += PREPARE_CHUNK)
        jobs.Add([o, R, first, done] {
            o->CalculateFaces(R, first, first + PREPARE_CHUNK);
            for (int f = first; f < std::min(o->nFaces, first + PREPARE_CHUNK); f++) o->Faces[f].tag = 0;
            done();
        });
}

// Weights of P in the face's corners, from the areas P makes with each edge in the face's plane;
// false for a face of no area. (Solving P = a T0 + b T1 + c T2 by the matrix of the corners
// fails for every face whose plane passes through the world origin, which would leave such
// faces without texture or mapping.)
bool Weights(const CFace& F, CVector P, float w[3]) {
    const CVector T0 = F.vp[0]->Calc, T1 = F.vp[1]->Calc, T2 = F.vp[2]->Calc;
    const CVector n = vcross(vsub(T1, T0), vsub(T2, T0));
    const double area = vdot(n, n);
    if (!(area > 1e-30)) return false;
    const double a = vdot(vcross(vsub(T1, P), vsub(T2, P)), n), b = vdot(vcross(vsub(T2, P), vsub(T0, P)), n);
    w[0] = (float)(a / area);
    w[1] = (float)(b / area);
    w[2] = 1.0f - w[0] - w[1];
    return true;
}

// Texel index of coordinate u on n texels, repeating.
int Texel(float u, int n) {
    if (u > 0.0f) return (int)std::fmod((double)u * n, (double)n);
    const int k = (int)std::fmod(-(double)u * n, (double)n);
    return n - k - 1;
}

// Bilinear RGBA of a texture slot at (u, v); false when the slot holds no image.
bool Sample(const InfoTexture& t, float u, float v, int out[4]) {
    if (!t.used || !t.pixels || t.width <= 0 || t.height <= 0) return false;
    const int w = t.width, h = t.height;
    const int i = Texel(u, w), j = Texel(v, h), i1 = (i + 1) % w, j1 = (j + 1) % h;
    const float fu = u * w - std::trunc(u * w), fv = v * h - std::trunc(v * h);
    auto px = [&](int x, int y) { return t.pixels + ((size_t)y * w + x) * 4; };
    for (int k = 0; k < 4; k++) {
        const int c00 = px(i, j)[k], c10 = px(i1, j)[k], c01 = px(i, j1)[k], c11 = px(i1, j1)[k];
        const int top = (int)(c00 + (c10 - c00) * fu), bottom = (int)(c01 + (c11 - c01) * fu);
        out[k] = (int)(top + (bottom - top) * fv);
    }
    return true;
}

CObject3D* ObjectOf(int added, int object) {
    if (added) return object >= 0 && object < Scene.NbAddedObjects ? Scene.AddedObjects[object] : nullptr;
    return object >= 0 && object < Scene.NbWorldObjects ? Scene.WorldObjects[object] : nullptr;
}

// Plant k's first variant, or null.
CVegetal* PlantOf(int k) {
    if (k < 0 || k >= Scene.NbVegetals || !Scene.Vegetals) return nullptr;
    CVegetal* v = Scene.Vegetals[k][0];
    return v && v->Params ? v : nullptr;
}


// What shading needs of a hit: the mesh, its face, weights and the normal before bumps.
struct Surface {
    CObject3D* o = nullptr;  // the mesh hit (a referenced added object's own mesh for its instances)
    const CFace* face = nullptr;
    bool weights = false;
    float w[3] = {0, 0, 0};
    float u = 0, v = 0;
    CVector n0 = {0, 0, 1};
    CVector corners[3];  // the face's world corners
    int texture = -1, bump = -1;  // slots: the face's, or the plant level's
};

// The mesh an added object shows and the matrix taking world points of the object into that
// mesh's world frame (identity without a reference).
CObject3D* ShownMesh(CObject3D* o, CMatrix* into) {
    into->Id();
    CObject3D* r = ReferenceOf(o);
    if (!r) return o;
    *into = Placement(o->Coo, o->Rot).Inverse4x4() * Placement(r->Coo, r->Rot);
    return r;
}

// The surface at a hit; `interpolate` says whether the normal comes from the corners (smooth).
Surface SurfaceAt(int added, int level, int object, int face, const CVector& point, bool forNormals = false) {
    Surface s;
    CVector P = point;
    CVegetal* plant = level >= 0 ? PlantOf(object) : nullptr;
    CMatrix into, out;
    into.Id();
    out.Id();
    CObject3D* hitObject = nullptr;
    if (level >= 0) {
        // Plant meshes hold local positions: the point moves into the plant's frame.
        s.o = plant && level <= plant->lastLevel() ? plant->Levels[level] : nullptr;
        if (plant) P = vsub(P, plant->position);
    } else {
        hitObject = ObjectOf(added, object);
        s.o = hitObject && added ? ShownMesh(hitObject, &into) : hitObject;
        if (s.o != hitObject) {
            P = vmulPoint(P, into);
            out = into.Inverse4x4();
        }
    }
    if (!s.o || face < 0 || face >= s.o->nFaces) return s;
    s.face = &s.o->Faces[face];
    for (int c = 0; c < 3; c++) s.corners[c] = vmulPoint(s.face->vp[c]->Calc, out);
    s.texture = plant ? plant->Textures[level] : s.face->nT;
    s.bump = plant ? plant->Bumps[level] : s.face->nT;
    s.weights = Weights(*s.face, P, s.w);
    if (s.weights) {
        s.u = s.v = 0;
        for (int c = 0; c < 3; c++) {
            s.u += s.w[c] * s.face->vp[c]->Map.x;
            s.v += s.w[c] * s.face->vp[c]->Map.y;
        }
    }
    const RayMesh* mesh = MeshOf(s.o);
    const bool skinned = level < 0 && mesh && mesh->skinned;
    // The normal routine interpolates on added objects and skinned meshes only; shading also on
    // world objects with the smooth-shading flag.
    const bool smooth = level < 0 && (added || skinned ||
                                      (!forNormals && Scene.WorldSmoothing && object < SCENE_OBJECTS &&
                                       Scene.WorldSmoothing[object]));
    // Smooth surfaces interpolate the corners' normals; without weights the face's own normal
    // stands in (there is nothing to interpolate with).
    if (smooth && s.weights) {
        CVector n = {0, 0, 0};
        for (int c = 0; c < 3; c++) n = vadd(n, vscale(s.face->vp[c]->NormCalc, s.w[c]));
        const float len = n.Norme();
        s.n0 = len > 0.0f ? vscale(n, 1.0f / len) : s.face->NormCalc;
    } else {
        s.n0 = s.face->NormCalc;
    }
    s.n0 = vmulDir(s.n0, out);
    if (!added && hitObject && InvertedFaces(hitObject)) s.n0 = vscale(s.n0, -1.0f);
    return s;
}

// The bump map of the surface's slot, or null when the texture or the bump map is missing.
const InfoTexture* BumpOf(const Surface& s) {
    const int nT = s.texture, nB = s.bump;
    if (!s.weights || nT < 0 || nT >= SCENE_TEXTURES || !Scene.Textures[nT].used || nB < 0 || nB >= SCENE_TEXTURES)
        return nullptr;
    const InfoTexture& b = Scene.Bumps[nB];
    return b.used == 1 && b.pixels && b.width > 0 && b.height > 0 ? &b : nullptr;
}

// The bump normal of the face's texture at (u, v), or (0, 0, 1).
CVector BumpNormal(const Surface& s) {
    const InfoTexture* bp = BumpOf(s);
    if (!bp) return vmake(0, 0, 1);
    const InfoTexture& b = *bp;
    const int w = b.width, h = b.height, i = Texel(s.u, w), j = Texel(s.v, h);
    auto at = [&](int x, int y) { return (int)b.pixels[(size_t)((y % h + h) % h) * w + (x % w + w) % w]; };
    CVector n = vmake((float)(at(i + 1, j) - at(i - 1, j)), (float)(at(i, j + 1) - at(i, j - 1)), 16.0f);
    n.Normalise();
    return n;
}

// The normal image's own bump normal: slopes summed over a 2 x 2 block of texels, steeper.
CVector BumpNormalOfNormals(const Surface& s) {
    const InfoTexture* bp = BumpOf(s);
    if (!bp) return vmake(0, 0, 1);
    const InfoTexture& b = *bp;
    const int w = b.width, h = b.height;
    // The texel of (u, v) shifted by 100 maps; coordinates below -100 still land in the map.
    auto wrap = [](double x, int n) { return (int)(((long long)std::floor(x) % n + n) % n); };
    const int i = wrap((double)s.u * w + 100.0 * w, w), j = wrap((double)s.v * h + 100.0 * h, h);
    auto at = [&](int x, int y) { return (int)b.pixels[(size_t)((y % h + h) % h) * w + (x % w + w) % w]; };
    int sx = 0, sy = 0;
    for (int k = 0; k < 2; k++) {
        sx += (at(i - 1, j + k) - at(i + 1, j + k)) + (at(i, j + k) - at(i + 2, j + k));
        sy += (at(i + k, j - 1) - at(i + k, j + 1)) + (at(i + k, j) - at(i + k, j + 2));
    }
    CVector n = vmake((float)(-(sx / 4)), (float)(-(sy / 4)), 45.0f);
    n.Normalise();
    return n;
}

// The shading normal: the bump normal turned into the frame whose z axis is n0.
CVector ShadingNormal(const Surface& s, const CVector& bump) {
    if (bump.x == 0.0f && bump.y == 0.0f) return s.n0;
    CMatrix frame;
    frame.Id();
    frame.Orientation_z(vmake(0, 0, 0), s.n0);
    CVector n = vmulDir(bump, frame);
    n.Normalise();
    return n;
}

}  // namespace

int ALPHA_LEAVES = 150;
int RAY_LAMP_BASE = 32;
size_t RAY_POSED_CORNERS = (size_t)1 << 24;

bool test_sphere(const CVector* A, const CVector* B, float cx, float cy, float cz, float r) {
    const CVector d = vsub(*B, *A), m = vsub(*A, vmake(cx, cy, cz));
    const float b = 2.0f * vdot(d, m);
    return b * b - 4.0f * vdot(d, d) * (vdot(m, m) - r * r) >= 0.0f;
}

bool intersectABCD(const CVector& A, const CVector& B, const CVector& P1, const CVector& P2, const CVector& P3,
                   const CVector& P4, const CVector& n) {
    const float da = vdot(n, vsub(A, P1)), db = vdot(n, vsub(B, P1));
    if (da * db >= 0.0f) return false;
    const CVector X = vadd(A, vscale(vsub(B, A), da / (da - db)));
    const CVector P[4] = {P1, P2, P3, P4};
    for (int k = 0; k < 4; k++)
        if (vdot(vcross(vsub(X, P[k]), vsub(P[(k + 1) % 4], P[k])), n) < 0.0f) return false;
    return true;
}

namespace {

// Tags and TagsAnim: video frames leave hidden objects to the shadows and place added objects of
// placement mode 512 by their stored matrices.
void PrepareScene(RayJobs& jobs, bool frames) {
    MESHES.clear();  // the posed copies are made just before
    for (int i = 0; i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i])
            Prepare(jobs, Scene.WorldObjects[i], false, Scene.WorldTrees ? Scene.WorldTrees[i] : nullptr,
                    !frames || !Scene.WorldVisible || Scene.WorldVisible[i] != 0, false, true);
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (CObject3D* o = Scene.AddedObjects[i])
            Prepare(jobs, o, true, nullptr, !frames || !Scene.AddedVisible || Scene.AddedVisible[i] != 0,
                    frames && o->Mode == 512);
    // Plants' levels in their own frame: the rays move to the plant (no box test).
    for (int k = 0; k < Scene.NbVegetals; k++)
        if (CVegetal* v = PlantOf(k))
            for (int l = 0; l <= v->lastLevel(); l++)
                if (CObject3D* o = v->Levels[l]) {
                    o->Coo = vmake(0, 0, 0);
                    o->Rot = vmake(0, 0, 0);
                    Prepare(jobs, o, false);
                }
}

// Instances of a referenced added object: its mesh placed at theirs, so its radius.
void ReferencedRadii() {
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (CObject3D* o = AddedObject(i))
            if (const CObject3D* r = ReferenceOf(o)) o->Radius = r->Radius;
}

}  // namespace

// The posed copies of the clone records posed by bones (kind 0) or morph keys (kind 1): each
// world object posed and placed as its record says, its world data copied, then given back its
// own pose and placement.
static void PreparePosed(RayJobs& jobs) {
    POSED.clear();
    POSED_OF.clear();
    POSED_BACK.clear();
    if (!Scene.Clones) return;
    const int records = std::max(0, std::min({Scene.NbClones, SCENE_CLONES, RAY_POSED_RECORDS}));
    POSED_OF.assign((size_t)records, -1);
    POSED_BACK.resize((size_t)records);
    // Records of one object in one pose share the copy, posed in the object's own frame; each
    // record moves the segment into it.
    std::map<std::tuple<int, int, int, int, float>, int> shared;
    size_t corners = 0;
    bool refused = false;
    for (int c = 0; c < records; c++) {
        const InfoClone& k = Scene.Clones[c];
        CObject3D* o = WorldObject(k.WO);
        if (!o || o->nFaces <= 0 || (k.Type != 0 && k.Type != 1)) continue;
        // A tree that cannot pose would leave the copy with world data of no pose.
        if (k.Type == 0 && PaletteEntries(TreeOf(k.WO)) <= 0) continue;
        if (k.Type == 1 &&
            (k.Key1 < 0 || k.Key1 >= o->nKeys || k.Key2 < 0 || k.Key2 >= o->nKeys || !o->Keys[k.Key1] || !o->Keys[k.Key2]))
            continue;
        POSED_BACK[(size_t)c] = Placement(k.Position, k.Rotation).Inverse4x4();
        const auto key = std::make_tuple((int)k.WO, (int)k.Type, (int)k.Key1, (int)k.Key2, k.T1);
        const auto found = shared.find(key);
        if (found != shared.end()) {
            POSED_OF[(size_t)c] = found->second;
            continue;
        }
        // The copies' memory is bounded whatever the records ask for.
        if (corners + (size_t)o->nFaces * 3 > RAY_POSED_CORNERS) {
            refused = true;
            continue;
        }
        corners += (size_t)o->nFaces * 3;
        CMatrix I;
        I.Id();
        if (k.Type == 0) {
            SaveBonesObject(k.WO);
            SetBonesObject(k.WO, k.Key1, k.Key2, k.T1, I);
            RestoreBonesObject(k.WO);
        } else {
            SetMorphObject(k.WO, k.Key1, k.Key2, k.T1, I);
            // The pose leaves the face normals as they were (another placement's, or none yet):
            // the copy's faces face where the posed corners say.
            o->CalculateFaceNormalsCalc();
        }
        std::unique_ptr<PosedMesh> p(new PosedMesh);
        p->o = o;
        p->turned = k.Type == 0 || InvertedFaces(o) != 0;
        p->corners.resize((size_t)o->nFaces * 3);
        p->normals.resize((size_t)o->nFaces);
        // A pose may reach beyond the object's own radius (keys apart, bones stretched): the
        // sphere test takes the farthest posed corner.
        float far2 = 0.0f;
        for (int f = 0; f < o->nFaces; f++) {
            for (int v = 0; v < 3; v++) {
                const CVector& q = o->Faces[f].vp[v]->Calc;
                p->corners[(size_t)f * 3 + v] = q;
                far2 = std::max(far2, vdot(q, q));
            }
            p->normals[(size_t)f] = o->Faces[f].NormCalc;
        }
        p->radius = std::sqrt(far2);
        PosedMesh* q = p.get();
        p->bvh.Build(jobs, o->nFaces, [q](int f, CVector* c) {
            for (int v = 0; v < 3; v++) c[v] = q->corners[(size_t)f * 3 + v];
        });
        shared[key] = POSED_OF[(size_t)c] = (int)POSED.size();
        POSED.push_back(std::move(p));
        // Back to the object's own world data (the preparation that follows recomputes them).
        o->Calculate();
    }
    if (refused) POK_INFO("Some posed copies are too large to cast shadows in the raytraced image.");
}

// The posed copies, then the scene; the box trees and hierarchies are built by jobs on the
// render's worker count once every mesh holds its world data.
static void PrepareAll(bool frames) {
    int threads = RAY_NBTH.load();
    if (threads <= 0) threads = getNumCores();
    RayJobs jobs(std::max(1, std::min(threads, RAY_MAX_THREADS)));
    PreparePosed(jobs);
    PrepareScene(jobs, frames);
    jobs.Run();
    ReferencedRadii();
    for (auto& m : MESHES) {
        m.second->bvh.Finish();
        decltype(m.second->positions)().swap(m.second->positions);
        decltype(m.second->byFace)().swap(m.second->byFace);
    }
    for (auto& p : POSED) p->bvh.Finish();
    for (int kind = 0; kind < 2; kind++) {
        const int count = std::max(0, std::min(kind ? Scene.NbAddedObjects : Scene.NbWorldObjects, SCENE_OBJECTS));
        SCENE_MESHES[kind].resize((size_t)count);
        for (int i = 0; i < count; i++) {
            const CObject3D* o = kind ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
            SCENE_MESHES[kind][(size_t)i] = {o, o ? MeshOf(o) : nullptr};
        }
    }
}

void Tags() { PrepareAll(false); }
void TagsAnim() { PrepareAll(true); }

void RayRelease() {
    for (std::vector<Indexed>& list : SCENE_MESHES) list.clear();
    MESHES.clear();
    POSED.clear();
    POSED_OF.clear();
    POSED_BACK.clear();
}

void SetMorphObject(int object, int key_a, int key_b, float t, CMatrix M) {
    CObject3D* o = WorldObject(object);
    if (!o || key_a < 0 || key_b < 0 || key_a >= o->nKeys || key_b >= o->nKeys || key_a >= 1024 || key_b >= 1024)
        return;
    const float* a = o->Keys[key_a];
    const float* b = o->Keys[key_b];
    if (!a || !b) return;
    for (int i = 0; i < o->nVertices; i++) {
        const float* ka = a + (size_t)i * 6;
        const float* kb = b + (size_t)i * 6;
        const CVector p = vmake((1 - t) * ka[0] + t * kb[0], (1 - t) * ka[1] + t * kb[1], (1 - t) * ka[2] + t * kb[2]);
        CVector n = vmake((1 - t) * ka[3] + t * kb[3], (1 - t) * ka[4] + t * kb[4], (1 - t) * ka[5] + t * kb[5]);
        n.Normalise();
        o->Vertices[i].Calc = vmulPoint(p, M);
        o->Vertices[i].NormCalc = vmulDir(n, M);
    }
}

void SetBonesObject(int object, int key_a, int key_b, float t, CMatrix M) {
    CObject3D* o = WorldObject(object);
    CTree* tree = TreeOf(object);
    if (!o || !tree) return;
    tree->InterpolateKeys(key_a, key_b, t);
    Skin(o, tree, M, true);
}

void SetAddedObject(int object, CMatrix M) {
    CObject3D* o = AddedObject(object);
    if (!o) return;
    CMatrix R = M;
    R.m[3][0] = R.m[3][1] = R.m[3][2] = 0.0f;
    o->Calculate(&M, &R);
}

void RestoreAddedObject(int object) {
    if (CObject3D* o = AddedObject(object)) o->Calculate();
}

void SaveBonesObject(int object) {
    if (CTree* tree = TreeOf(object)) tree->BackupKey();
}

void RestoreBonesObject(int object) {
    if (CTree* tree = TreeOf(object)) tree->RestoreKey();
}

void SaveMorphObject(int object) {
    if (CObject3D* o = WorldObject(object))
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2 = o->Vertices[i].Stok;
}

void RestoreMorphObject(int object) {
    if (CObject3D* o = WorldObject(object))
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = o->Vertices[i].Stok2;
}

void PobCalc(CObject3D* o) {
    if (!o) return;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    auto it = MESHES.find(o);
    if (it == MESHES.end() || o->nFaces <= 0) return;
    CPOBGenerator gen;
    CPOB* pob = gen.POBFrom2(o, 0, 0);
    delete it->second->pob;
    it->second->pob = pob;
}

namespace {

// The root-box test of AP on the object's prepared mesh.
bool RootBoxMet(const RayMesh* m, const CObject3D* o, const CVector& A, const CVector& B) {
    if (!m || m->boxOff || !m->pob) return true;
    static const float CUBE[8][3] = {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
    const CPOB& b = *m->pob;
    CMatrix R;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    CVector c[8];
    for (int k = 0; k < 8; k++) {
        const CVector local = vadd(b.centre, vadd(vscale(b.axis1, CUBE[k][0] * b.upper[0]),
                                                  vadd(vscale(b.axis2, CUBE[k][1] * b.upper[1]), vscale(b.axis3, CUBE[k][2] * b.upper[2]))));
        c[k] = vadd(vmulDir(local, R), o->Coo);
    }
    const CVector a1 = vmulDir(b.axis1, R), a2 = vmulDir(b.axis2, R), a3 = vmulDir(b.axis3, R);
    // The six faces: +z, -z, +x, -x, +y, -y of the box's own axes.
    const int quads[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {1, 5, 6, 2}, {0, 4, 7, 3}, {0, 1, 5, 4}, {3, 2, 6, 7}};
    const CVector normals[6] = {a3, vscale(a3, -1), a1, vscale(a1, -1), a2, vscale(a2, -1)};
    for (int f = 0; f < 6; f++) {
        const int* q = quads[f];
        // Either turn of the quad: the edge tests must agree with its normal.
        if (intersectABCD(A, B, c[q[0]], c[q[1]], c[q[2]], c[q[3]], normals[f]) ||
            intersectABCD(A, B, c[q[3]], c[q[2]], c[q[1]], c[q[0]], normals[f]))
            return true;
    }
    return false;
}

}  // namespace

bool RAYCAST::AP(CObject3D* o, CVector& A, CVector& B) { return RootBoxMet(MeshOf(o), o, A, B); }

bool RAYCAST::objIntersectFace(CObject3D* o, CVector& A, CVector& B, int face, float best) {
    const CFace& F = o->Faces[face];
    const float nT0 = vdot(F.NormCalc, F.vp[0]->Calc);
    // FaceTest's plane tests on their own first: the edges (four square roots) are made only for
    // a face whose plane the segment crosses below best, most faces of a scan go no further.
    const float dA = vdot(F.NormCalc, A) - nT0, dB = vdot(F.NormCalc, B) - nT0;
    if (!(dA * dB < 0.0f) || !(dA / (dA - dB) < best)) return false;
    return FaceTest(hit, F.NormCalc, nT0, EdgesOf(F), A, B, face, best);
}

// The nearest face of the mesh's hierarchy on the segment with t below best that faces the ray
// (n.(B - A) < 0 for sense above 0, else the opposite) and that `counts`; ties keep the earlier face.
// std::nextafter(x, 1e30f), without the library's call for the values the face tests pass: the
// next float up for an x above 0 and below 1e30.
inline float NextUp(float x) {
    if (!(x > 0.0f && x < 1e30f)) return std::nextafter(x, 1e30f);
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    bits++;
    std::memcpy(&x, &bits, 4);
    return x;
}

template <class Counts>
bool Nearest(RAYCAST& rc, const RayMesh* m, const CVector& A, const CVector& B, float& best, float sense, Counts counts) {
    if (!m) return false;
    const CVector d = vsub(B, A);
    bool found = false;
    int bestFace = -1;
    RayHit kept;
    Walk(m->bvh, A, B, best, [&](int first, int count) {
        for (int g = first; g < first + count; g += 4) {
            FourHits h;
            // The faces in their order, each tested with the best of those before it: t < best
            // after the others, as FaceTest takes it; equal t: the earlier face, as a scan in face
            // order keeps it.
            for (int lanes = FourFaces(&m->corners[(size_t)g], std::min(4, first + count - g), A, B, d, sense, h); lanes;
                 lanes &= lanes - 1) {
                const int i = __builtin_ctz((unsigned)lanes);
                if (!(h.t[i] < NextUp(best))) continue;
                const int f = m->bvh.faces[(size_t)(g + i)];
                rc.hit.face = f;
                rc.hit.point = vmake(h.x[i], h.y[i], h.z[i]);
                rc.hit.t = h.t[i];
                rc.hit.normal = m->corners[(size_t)(g + i)].n;
                if ((rc.hit.t < best || (found && rc.hit.t == best && f < bestFace)) && counts(f, rc.hit.point)) {
                    best = rc.hit.t;
                    bestFace = f;
                    kept = rc.hit;
                    found = true;
                }
            }
        }
    }, [m](int slot) {
        // The leaf's first faces (four take three lines).
        const char* p = reinterpret_cast<const char*>(&m->corners[(size_t)slot]);
        _mm_prefetch(p, _MM_HINT_T0);
        _mm_prefetch(p + 64, _MM_HINT_T0);
        _mm_prefetch(p + 128, _MM_HINT_T0);
        // and their face numbers, which a face that passes reads
        _mm_prefetch(reinterpret_cast<const char*>(&m->bvh.faces[(size_t)slot]), _MM_HINT_T0);
    });
    if (found) rc.hit = kept;
    return found;
}

namespace {

// _intersection (sense above 0) or _intersection_m on the object's prepared mesh.
bool MeshNearest(RAYCAST& rc, const RayMesh* m, const CObject3D* o, const CVector& A, const CVector& B, float& best,
                 float sense) {
    if (!RootBoxMet(m, o, A, B)) return false;
    return Nearest(rc, m, A, B, best, sense, [](int, const CVector&) { return true; });
}

}  // namespace

bool RAYCAST::_intersection(CObject3D* o, CVector& A, CVector& B, float& best) {
    return MeshNearest(*this, MeshOf(o), o, A, B, best, 1.0f);
}

bool RAYCAST::_intersection_m(CObject3D* o, CVector& A, CVector& B, float& best) {
    return MeshNearest(*this, MeshOf(o), o, A, B, best, -1.0f);
}

int RAYCAST::test_alpha(CObject3D* o, int face, CVector P, int texture) {
    if (face < 0 || face >= o->nFaces || texture < 0 || texture >= SCENE_TEXTURES) return 0;
    const InfoTexture& t = Scene.Textures[texture];
    if (!t.used || !t.pixels || t.width <= 0 || t.height <= 0) return 0;
    float w[3];
    const CFace& F = o->Faces[face];
    if (!Weights(F, P, w)) return 0;
    float u = 0, v = 0;
    for (int c = 0; c < 3; c++) {
        u += w[c] * F.vp[c]->Map.x;
        v += w[c] * F.vp[c]->Map.y;
    }
    return t.pixels[((size_t)Texel(v, t.height) * t.width + Texel(u, t.width)) * 4 + 3];
}

bool RAYCAST::intersection_leaves(CObject3D* o, CVector& A, CVector& B, int texture, float sense) {
    float best = 10000000.0f;
    return Nearest(*this, MeshOf(o), A, B, best, sense,
                   [&](int f, const CVector& P) { return test_alpha(o, f, P, texture) > ALPHA_LEAVES; });
}

namespace {

// An added object's nearest face: its own mesh, or the mesh it shows placed at it (the segment
// moves into that mesh's frame, so workers share no placement); the hit point is given back in
// the world.
bool AddedNearest(RAYCAST& rc, const RayMesh* m, CObject3D* o, CVector& A, CVector& B, float& best) {
    CMatrix into;
    CObject3D* mesh = ShownMesh(o, &into);
    if (mesh == o) return MeshNearest(rc, m, o, A, B, best, 1.0f);
    CVector a = vmulPoint(A, into), b = vmulPoint(B, into);
    if (!rc._intersection(mesh, a, b, best)) return false;
    const CMatrix out = into.Inverse4x4();
    rc.hit.point = vmulPoint(rc.hit.point, out);
    rc.hit.normal = vmulDir(rc.hit.normal, out);
    return true;
}

// The nearest face of a posed copy with t below best, facing the ray or (turned) along it; the
// inside test from the copy's own corners.
bool PosedNearest(RAYCAST& rc, const PosedMesh& p, const CVector& A, const CVector& B, float& best) {
    const CVector d = vsub(B, A);
    bool found = false;
    auto face = [&](int f) {
        const CVector& N = p.normals[(size_t)f];
        const float facing = vdot(N, d);
        if (p.turned ? !(facing > 0.0f) : !(facing < 0.0f)) return;
        const CVector* T = &p.corners[(size_t)f * 3];
        const float dA = vdot(N, vsub(A, T[0])), dB = vdot(N, vsub(B, T[0]));
        if (!(dA * dB < 0.0f)) return;
        const float t = dA / (dA - dB);
        if (!(t < best)) return;
        const CVector P = vadd(A, vscale(d, t));
        // Inside: the three edge products on one side (either winding), within a rounding.
        float side[3];
        for (int k = 0; k < 3; k++) side[k] = vdot(vcross(vsub(P, T[k]), vsub(T[(k + 1) % 3], T[k])), N);
        const float tol = 1e-6f * vdot(vsub(T[1], T[0]), vsub(T[1], T[0])) * std::sqrt(vdot(N, N));
        const bool in = (side[0] >= -tol && side[1] >= -tol && side[2] >= -tol) ||
                        (side[0] <= tol && side[1] <= tol && side[2] <= tol);
        if (!in) return;
        best = t;
        rc.hit.face = f;
        rc.hit.point = P;
        rc.hit.t = t;
        rc.hit.normal = N;
        found = true;
    };
    Walk(p.bvh, A, B, best, [&](int first, int count) {
        for (int i = first; i < first + count; i++) face(p.bvh.faces[(size_t)i]);
    });
    return found;
}

}  // namespace

bool RAYCAST::raycast_intersect(CVector A, CVector B, int* added, int* level, int* object, int* face, CVector* point,
                                int depth) {
    float best = 10000000.0f;
    bool any = false;
    for (int kind = 0; kind < 2; kind++) {
        const int count = kind ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        for (int i = 0; i < count; i++) {
            CObject3D* o = kind ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
            if (!o || !test_sphere(&A, &B, o->Coo.x, o->Coo.y, o->Coo.z, o->Radius)) continue;
            float t = best;
            const RayMesh* m = MeshOf(kind, i, o);
            if (depth == 0 && m && !m->cameraRays) continue;
            const bool turned = !kind && m && (m->skinned || InvertedFaces(o) != 0);
            const bool met = kind ? AddedNearest(*this, m, o, A, B, t) : MeshNearest(*this, m, o, A, B, t, turned ? -1.0f : 1.0f);
            if (met && t < best) {
                best = t;
                any = true;
                *added = kind;
                *level = -1;
                *object = i;
                *face = hit.face;
                *point = hit.point;
            }
        }
    }
    // Plants: trunk and branch levels, then the leaves, each in the plant's frame (the ray moves
    // into it, so workers share no placement).
    for (int pass = 0; pass < 2; pass++)
        for (int k = 0; k < Scene.NbVegetals; k++) {
            CVegetal* v = PlantOf(k);
            if (!v) continue;
            const int c = v->lastLevel();
            CVector a = vsub(A, v->position), b = vsub(B, v->position);
            for (int l = pass == 0 ? 0 : c; l <= (pass == 0 ? c - 1 : c); l++) {
                CObject3D* o = v->Levels[l];
                if (!o || !test_sphere(&A, &B, v->position.x, v->position.y, v->position.z, o->Radius)) continue;
                float t = best;
                const bool met = pass == 0 ? _intersection(o, a, b, t) : intersection_leaves(o, a, b, v->Textures[c], 1.0f);
                if (met && hit.t < best) {
                    best = hit.t;
                    any = true;
                    *added = 0;
                    *level = l;
                    *object = k;
                    *face = hit.face;
                    *point = vadd(hit.point, v->position);
                }
            }
        }
    if (any && depth == 0) cameraHits++;
    return any;
}

bool RAYCAST::test_intersect_raytracing(CVector& A, CVector& B, int origin_is_added, int origin_object, int origin_face) {
    float best = 10000000.0f;
    for (int kind = 0; kind < 2; kind++) {
        const int count = kind ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        for (int i = 0; i < count; i++) {
            CObject3D* o = kind ? Scene.AddedObjects[i] : Scene.WorldObjects[i];
            if (!o || !test_sphere(&A, &B, o->Coo.x, o->Coo.y, o->Coo.z, o->Radius)) continue;
            const RayMesh* m = MeshOf(kind, i, o);
            const bool turned = !kind && m && (m->skinned || InvertedFaces(o) != 0);
            const bool met =
                kind ? AddedNearest(*this, m, o, A, B, best) : MeshNearest(*this, m, o, A, B, best, turned ? -1.0f : 1.0f);
            if (!met) continue;
            // The starting surface does not shadow the point it starts from.
            const bool own = kind == origin_is_added && (i == origin_object || hit.face == origin_face);
            if (!own) return true;
        }
    }
    // Plants (never discounted): trunk and branches share the best value, the leaves keep their own.
    for (int k = 0; k < Scene.NbVegetals; k++) {
        CVegetal* v = PlantOf(k);
        if (!v) continue;
        const int c = v->lastLevel();
        CVector a = vsub(A, v->position), b = vsub(B, v->position);
        for (int l = 0; l <= c; l++) {
            CObject3D* o = v->Levels[l];
            if (!o || !test_sphere(&A, &B, v->position.x, v->position.y, v->position.z, o->Radius)) continue;
            if (l < c ? _intersection(o, a, b, best) : intersection_leaves(o, a, b, v->Textures[c], 1.0f)) return true;
        }
    }
    // Posed instances (the clone records): world objects posed by bones or morph keys through the
    // copies Tags made, added objects by moving the segment into the object's own placement (no
    // worker places a shared mesh). Free records (object -1) are skipped.
    const int records = Scene.Clones ? std::min({Scene.NbClones, SCENE_CLONES, RAY_POSED_RECORDS}) : 0;
    for (int c = 0; c < records; c++) {
        const InfoClone& k = Scene.Clones[c];
        if (k.WO < 0) continue;
        bool met = false;
        if (k.Type == 2) {
            CObject3D* o = AddedObject(k.WO);
            const RayMesh* m = o ? MeshOf(o) : nullptr;
            if (!m || !test_sphere(&A, &B, k.Position.x, k.Position.y, k.Position.z, o->Radius)) continue;
            const CMatrix back = Placement(k.Position, k.Rotation).Inverse4x4() * Placement(o->Coo, o->Rot);
            CVector a = vmulPoint(A, back), b = vmulPoint(B, back);
            met = AddedNearest(*this, m, o, a, b, best);  // its own mesh, or the one it shows
        } else if ((size_t)c < POSED_OF.size() && POSED_OF[(size_t)c] >= 0) {
            const PosedMesh& p = *POSED[(size_t)POSED_OF[(size_t)c]];
            if (!test_sphere(&A, &B, k.Position.x, k.Position.y, k.Position.z, p.radius)) continue;
            const CMatrix& back = POSED_BACK[(size_t)c];
            met = PosedNearest(*this, p, vmulPoint(A, back), vmulPoint(B, back), best);
        }
        if (met && k.WO != origin_object && hit.face != origin_face) return true;
    }
    return false;
}

RayProbe probe;

const unsigned char* ProbePixels(const RayProbe& p) {
    if (p.pixels || !p.maker) return p.pixels;
    return p.maker->pixels();
}

void Environment(CVector direction, int* r, int* g, int* b) {
    *r = *g = *b = 0;
    if (probe.width == 0 || probe.height == 0) return;
    const unsigned char* pixels = ProbePixels(probe);
    if (!pixels) return;
    CVector d = direction;
    d.Normalise();
    const double pi = 3.14159265358979, invPi = 0.31830987;
    const double theta = std::acos(std::max(-1.0, std::min(1.0, (double)d.z)));
    const double xy = std::sqrt((double)d.x * d.x + (double)d.y * d.y);
    // Straight up or down the longitude is undefined: 0.
    double phi = xy > 0.0 ? std::acos(std::max(-1.0, std::min(1.0, d.x / xy))) : 0.0;
    if (d.y < 0.0f) phi = 2.0 * pi - phi;
    const unsigned W = probe.width, H = probe.height;
    const unsigned i = (unsigned)(int)((phi + 1.0) * W * invPi) % W;
    const unsigned j = (unsigned)(int)((theta + 2.5707965) * H * invPi) % H;
    // The row from the longitude and the column from the latitude, each kept inside the image.
    const unsigned char* t = pixels + ((size_t)std::min(i, H - 1) * W + std::min(j, W - 1)) * 4;
    *r = t[0];
    *g = t[1];
    *b = t[2];
}

namespace {

// What a ray that meets nothing shows: black, but for camera rays with the probe switched on.
void Background(int depth, const CVector& A, const CVector& B, int* r, int* g, int* b) {
    *r = *g = *b = 0;
    if (depth != 0 || !TAG_ANIM_DRAWENV) return;
    CVector d = vsub(B, A);
    d.Normalise();
    CMatrix turn;
    turn.Id();
    turn.RotationDegre(90, 0, 0);
    Environment(vmulDir(d, turn), r, g, b);
}

}  // namespace

void RAYCAST::function_calculate_color(int depth, CVector A, CVector B, CVector dir, int* r, int* g, int* b) {
    int added = 0, level = -1, object = -1, face = -1;
    CVector P;
    if (!raycast_intersect(A, B, &added, &level, &object, &face, &P, depth)) {
        Background(depth, A, B, r, g, b);
        return;
    }
    const Surface s = face >= 0 ? SurfaceAt(added, level, object, face, P) : Surface();
    if (!s.face) {
        *r = *g = *b = 0;
        return;
    }
    int tex[4] = {0, 0, 0, 0};
    const int nT = s.texture;
    if (s.weights && nT >= 0 && nT < SCENE_TEXTURES) Sample(Scene.Textures[nT], s.u, s.v, tex);
    const CVector N = ShadingNormal(s, BumpNormal(s));

    const bool world = !added && level < 0;
    const CObject3D* hitObject = level < 0 ? ObjectOf(added, object) : nullptr;
    // The object whose light list lights the hit: a world object itself, the world object whose
    // box holds an added object, none for plants.
    const CObject3D* O = world ? hitObject : nullptr;
    int env[3] = {0, 0, 0};
    if (added && hitObject) {
        O = WorldObject(Scene.WO_w(hitObject->Coo));
        // Environment mapping: the face's second texture, looked up by the reflected view.
        const int nE = s.face->nT2;
        if (hitObject->Env && nE >= 0 && nE < SCENE_TEXTURES) {
            CVector V = vsub(vscale(vadd(vadd(s.corners[0], s.corners[1]), s.corners[2]), 1.0f / 3.0f), A);
            V.Normalise();
            CMatrix M;
            M.Id();
            M.View(vmake(0, 0, 0), vscale(V, -1.0f), 0.0f);
            CVector S = vadd(vscale(s.n0, 2.0f), V);
            S.Normalise();
            const CVector G = vmulDir(S, M);
            const float ue = 0.5f + 0.15f * (M.m[3][0] - G.x), ve = 0.5f + 0.15f * (M.m[3][1] - G.y);
            int e[4];
            if (Sample(Scene.Textures[nE], ue, ve, e))
                for (int c = 0; c < 3; c++) env[c] = e[c];
        }
    }

    // One mirror bounce from reflective faces of world objects that allow reflections.
    int a = 255, refl[3] = {0, 0, 0};
    if (world && depth == 0 && s.face->ref && hitObject && hitObject->Status3 >= 1) {
        CVector I = vsub(P, A);
        I.Normalise();
        CVector R = vsub(I, vscale(s.n0, 2.0f * vdot(I, s.n0)));
        R.Normalise();
        function_calculate_color(depth + 1, P, vadd(P, vscale(R, 10.0f)), dir, &refl[0], &refl[1], &refl[2]);
        a = tex[3];
    }
    // Added objects outside (either low property bit) take the ambient and the daylight; the
    // others the interior ambient and no daylight.
    const bool outside = !added || (hitObject && (hitObject->Status2 & 3) != 0);
    const CRGBA& ambient = outside ? Scene.Ambient : Scene.AmbientSecond;
    float sum[3];
    for (int k = 0; k < 3; k++) sum[k] = ambient[k];
    float highlight = 0.0f;
    CVector D = Scene.DaylightPosition;
    const bool sun = Scene.DaylightOn != 0 && outside;
    // Device light k at E, unless something stands between: its colour and its highlight.
    auto pointLight = [&](int k, const CVector& E) {
        CVector toE = vsub(E, P);
        toE.Normalise();
        CVector Q = vadd(P, vscale(toE, SMALLF)), e = E;
        if (test_intersect_raytracing(e, Q, added, object, face)) return;
        float lr, lg, lb;
        Render.Light(k, P, N, &lr, &lg, &lb);
        sum[0] += lr;
        sum[1] += lg;
        sum[2] += lb;
        CVector Dl = vsub(P, E);
        Dl.Normalise();
        CVector Rl = vsub(Dl, vscale(N, 2.0f * vdot(Dl, N)));
        Rl.Normalise();
        highlight += std::pow(std::max(0.0f, -vdot(Rl, dir)), 8.0f);
    };
    if (O) {
        for (int slot = 0; slot < 6; slot++) {
            const int k = O->LightSlots[slot];
            if (k == -666 && sun) {
                CVector L = D;
                L.Normalise();
                CVector Q = vsub(P, vscale(L, SMALLF));
                CVector far = vsub(Q, vscale(L, 50.0f));
                if (!test_intersect_raytracing(far, Q, added, object, face)) {
                    const float f = std::max(0.0f, -vdot(N, D));
                    for (int c = 0; c < 3; c++) sum[c] += f * Scene.DaylightColor[c];
                }
            } else if (k >= 0 && k < NUMBER_OF_LIGHTS) {
                pointLight(k, Render.Lights[k].Position);
            }
        }
    } else if (sun) {
        CVector L = D;
        L.Normalise();
        const float f = std::max(0.0f, -vdot(N, L));
        for (int c = 0; c < 3; c++) sum[c] += f * Scene.DaylightColor[c];
    }
    // Lamps: added objects whose first attached light has an intensity, each put in this worker's
    // own light slot of the device.
    const int slot = RAY_LAMP_BASE + index;
    for (int i = 0; i < Scene.NbAddedObjects && slot < NUMBER_OF_LIGHTS; i++) {
        const CObject3D* lamp = Scene.AddedObjects[i];
        if (!lamp || !(lamp->ObjectLights[0].Attenuation > 0.0f)) continue;
        const CObjectLight& L = lamp->ObjectLights[0];
        const CVector E = vadd(lamp->Coo, L.Position);
        Render.SetLightPoint(slot, E, L.Color.r, L.Color.g, L.Color.b, L.Attenuation, L.Range);
        pointLight(slot, E);
    }
    int out[3];
    for (int c = 0; c < 3; c++) {
        const int base = std::min(255, std::max(0, tex[c] + env[c]));
        const float l = std::min(1.0f, sum[c]);
        out[c] = (int)((float)(base + 255) * 0.1f * highlight + (float)(int)((float)base * l));
    }
    if (depth == 0) {
        const float k = (float)a / 255.0f;
        for (int c = 0; c < 3; c++) out[c] = (int)((float)out[c] * k + (float)refl[c] * (1.0f - k));
    }
    *r = out[0];
    *g = out[1];
    *b = out[2];
}

void RAYCAST::function_calculate_color_single(int depth, CVector A, CVector B, CVector, int* r, int* g, int* b) {
    int added = 0, level = -1, object = -1, face = -1;
    CVector P;
    if (!raycast_intersect(A, B, &added, &level, &object, &face, &P, depth)) {
        Background(depth, A, B, r, g, b);
        return;
    }
    *r = *g = *b = 0;
    if (face < 0) return;
    const Surface s = SurfaceAt(added, level, object, face, P);
    int tex[4];
    const int nT = s.texture;
    if (s.face && s.weights && nT >= 0 && nT < SCENE_TEXTURES && Sample(Scene.Textures[nT], s.u, s.v, tex)) {
        *r = tex[0];
        *g = tex[1];
        *b = tex[2];
    }
}

void RAYCAST::function_calculate_normal(int depth, CVector A, CVector B, CVector, float* x, float* y, float* z) {
    int added = 0, level = -1, object = -1, face = -1;
    CVector P;
    *x = 0;
    *y = 0;
    *z = 1;
    if (!raycast_intersect(A, B, &added, &level, &object, &face, &P, depth) || face < 0) return;
    const Surface s = SurfaceAt(added, level, object, face, P, true);
    if (!s.face) return;
    const CVector n = ShadingNormal(s, BumpNormalOfNormals(s));
    *x = n.x;
    *y = n.y;
    *z = n.z;
}

void RAYCAST::function_calculate_mapping(int depth, CVector A, CVector B, CVector, float* u, float* v, int* texture) {
    int added = 0, level = -1, object = -1, face = -1;
    CVector P;
    *u = *v = 0;
    *texture = 255;
    if (!raycast_intersect(A, B, &added, &level, &object, &face, &P, depth) || face < 0) return;
    const Surface s = SurfaceAt(added, level, object, face, P);
    if (!s.face || !s.weights) return;
    *u = s.u;
    *v = s.v;
    *texture = s.face->nT;
}
