// The object pick under the mouse (GetObjectMouseCloser) over 500 spheres of about 200 triangles
// each (about 100,000 in all) in a 25 x 20 grid facing the camera, against a brute-force loop of
// Moller-Trumbore ray-triangle tests over every triangle (world positions computed once, outside
// the timing: the peer is favoured). Each iteration picks at 64 fixed mouse positions; both find
// the same object at each (checked once). Headless context for the render device's matrices.
// The view's hover pick (TempGetObjectMouseCloser) over libcgal-demo's meshes, copies of about
// twenty scans and CAD parts laid out in a grid facing the camera until they hold 500,000
// triangles, against Embree 3 casting the same 64 rays into the same triangles on one thread (its
// scene built outside the timing, as the pick's box trees are: made by the first picks).
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hoverpick.h"
#include "editor/picking.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include "cgalmesh.h"
#include "peer_embree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Two cached scenes are built on first use and shared by four benchmarks: a grid of spheres left
// in the engine's global scene, and a grid of real meshes swapped in only for as long as a
// benchmark needs it. The same 64 mouse positions drive both, written to the global xMouse and
// yMouse before a pick or a ray is made. The sphere pair compares the engine's pick with a plain
// triangle loop, the mesh pair compares the hover pick with Embree. The mesh scene needs the
// sphere setup first, because that opens the headless context and sets the viewport and
// projection.
constexpr int SIZE = 512, OBJECTS = 500, COLUMNS = 25, PICKS = 64;

// Triangle t has its corners at world[3t] to world[3t + 2] and its object at owner[t], so the two
// lists must grow together. The ok flag stays false unless the context opened and the scene was
// completed.
struct Setup {
    bool ok = false;
    int triangles = 0;
    std::vector<CVector> world;  // three corners per triangle, for the peer
    std::vector<int> owner;      // object of each triangle
    int mouse[PICKS][2];
};

// Runs its body once, on the first call; later calls return the same object, a failed one
// included, so a missing context isn't tried again.
Setup& setup() {
    static Setup s = [] {
        Setup s;
        // Redirects stderr for the rest of the process, not just for the opening of the window.
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        (void)err;
        if (!OpenHeadlessWindow(SIZE, SIZE) || Render.InitVideoWindowed(SIZE, SIZE, 0) != 1) return s;
        RENDERX = RENDERY = SIZE;
        // The sphere detail closest to 200 triangles.
        int detail = 4, bestGap = 1 << 30;
        // The strict comparison below keeps the smallest detail when two are equally close to 200
        // faces.
        for (int n = 3; n < 20; n++) {
            CObject3D probe;
            probe.Sphere(1, n);
            int gap = std::abs(probe.nFaces - 200);
            if (gap < bestGap) bestGap = gap, detail = n;
            probe.Free();
        }
        for (int i = 0; i < OBJECTS; i++) {
            CObject3D* o = new CObject3D;
            o->Sphere(1.6f, detail);
            // Columns run from -12 to 12 and rows from -10 to 9, so object 0 stands at (-48, -40)
            // and object 499 at (48, 36).
            o->Coo = vmake(4.0f * (float)(i % COLUMNS - COLUMNS / 2), 4.0f * (float)(i / COLUMNS - 10), 0);
            o->Rot = vmake(0, 0, 0);
            o->Radius = o->CalculateRadius();
            o->BoundingRadius = o->Radius;
            Scene.WorldObjects[i] = o;
            // Must come after the placement and before the loop below, which reads the Calc
            // positions for the brute force.
            o->Calculate();
            for (int f = 0; f < o->nFaces; f++) {
                const CFace& face = o->Faces[f];
                s.world.push_back(o->Vertices[face.v0].Calc);
                s.world.push_back(o->Vertices[face.v1].Calc);
                s.world.push_back(o->Vertices[face.v2].Calc);
                s.owner.push_back(i);
            }
            s.triangles += o->nFaces;
        }
        Scene.NbWorldObjects = OBJECTS;
        Scene.NbAddedObjects = 0;
        for (int& g : Scene.GroupMasks) g = 15;
        Camera = vmake(0, 0, 90);
        MVIEW.Id();
        MVIEW.View(Camera, vmake(0, 0, -1), 0);
        Render.SetViewport(0, 0, SIZE, SIZE);
        Render.SetProjection(SIZE, SIZE);
        Render.LoadViewMatrix(MVIEW);
        for (int k = 0; k < PICKS; k++) {
            // Positions stay 40 pixels or more inside the 512 pixel window: the remainder by 432
            // gives 40 to 471. For k = 9, 477 % 432 = 45 gives x = 85, and 873 % 432 = 9 gives y =
            // 49. Neither multiplier shares a factor with 432, so no x or y value repeats within
            // the 64.
            s.mouse[k][0] = 40 + (k * 53) % (SIZE - 80);
            s.mouse[k][1] = 40 + (k * 97) % (SIZE - 80);
        }
        s.ok = true;
        return s;
    }();
    return s;
}

float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The nearest triangle along the ray (origin c, direction d), its object; -1 none.
int bruteForce(const Setup& s, const CVector& c, const CVector& d) {
    float best = 1e30f;
    int hit = -1;
    for (int t = 0; t < s.triangles; t++) {
        const CVector& p0 = s.world[3 * t];
        const CVector e1 = vsub(s.world[3 * t + 1], p0), e2 = vsub(s.world[3 * t + 2], p0);
        const CVector p = vcross(d, e2);
        const float det = dot(e1, p);
        // A determinant near zero means a ray parallel to the triangle's plane or a triangle
        // without area; skipping it avoids the division below. Taking the absolute value lets both
        // facings of a triangle count as hits.
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1.0f / det;
        const CVector q = vsub(c, p0);
        const float u = dot(q, p) * inv;
        if (u < 0 || u > 1) continue;
        const CVector r = vcross(q, e1);
        const float v = dot(d, r) * inv;
        // Both weights can be in range and the point still lie outside: u = 0.7 and v = 0.5 sum to
        // 1.2, past the edge opposite p0.
        if (v < 0 || u + v > 1) continue;
        const float along = dot(e2, r) * inv;
        // Drops hits behind the origin; at equal distance the earlier triangle keeps the hit.
        if (along > 0 && along < best) {
            best = along;
            hit = s.owner[t];
        }
    }
    return hit;
}

void BM_GetObjectMouseCloser(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no headless context");
        return;
    }
    // Once: the same object as the brute force at every position.
    int agree = 0;
    // Runs before the timed loop, so work done only by a first pick stays out of the figures. Full
    // agreement shows as 64 in the agree counter.
    for (int k = 0; k < PICKS; k++) {
        xMouse = s.mouse[k][0];
        yMouse = s.mouse[k][1];
        const MouseRay r = GetMouseRay();
        agree += GetObjectMouseCloser(1) == bruteForce(s, r.C, r.D);
    }
    for (auto _ : state)
        for (int k = 0; k < PICKS; k++) {
            xMouse = s.mouse[k][0];
            yMouse = s.mouse[k][1];
            benchmark::DoNotOptimize(GetObjectMouseCloser(1));
        }
    state.counters["triangles"] = s.triangles;
    state.counters["agree"] = agree;
    state.SetItemsProcessed(state.iterations() * PICKS);
}

void BM_BruteForceRayTriangles(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("no headless context");
        return;
    }
    // The rays are made ahead of the timed loop, which then measures the triangle tests alone.
    std::vector<MouseRay> rays;
    for (int k = 0; k < PICKS; k++) {
        xMouse = s.mouse[k][0];
        yMouse = s.mouse[k][1];
        rays.push_back(GetMouseRay());
    }
    for (auto _ : state)
        for (const MouseRay& r : rays) benchmark::DoNotOptimize(bruteForce(s, r.C, r.D));
    state.counters["triangles"] = s.triangles;
    state.SetItemsProcessed(state.iterations() * PICKS);
}

// ---------------------------------------------------------------- the hover pick on real meshes
constexpr int MESH_TRIANGLES = 500000;

// Holds the mesh copies for the rest of the process, together with Embree's scene of the same
// triangles and the eye position that frames the grid.
struct MeshScene {
    bool ok = false;
    int triangles = 0;
    std::vector<CObject3D*> objects;
    PeerRayScene* peer = nullptr;
    std::vector<float> origins, directions;  // the 64 mouse rays
    CVector camera;
};

MeshScene& meshScene() {
    static MeshScene m = [] {
        MeshScene m;
        // The context must exist, and the spheres must already be in the scene, before anything
        // here is built.
        if (!setup().ok) return m;
        static const char* const names[] = {
            "elephant.off",   "bunny00.off",   "armadillo.off",       "diplodocus.off", "man.off",
            "fandisk_large.off", "refined_elephant.off", "bear.off", "camel.off",   "ChineseDragon-10kv.off",
            "mannequin-devil.off", "blade.off", "turbine.off",        "cheese.off",     "polygon_mesh.off",
            "bear_bis.off",   "anchor.off",    "cow.off",             "sphere.off",     "mushroom.off"};
        std::vector<CObject3D*> loaded;
        for (const char* n : names)
            if (CObject3D* o = benchmesh::cgalMesh(n)) loaded.push_back(o);
        if (loaded.empty()) return m;
        // Each mesh about the origin, half diagonal 1.6.
        for (CObject3D* o : loaded) {
            CVector lo = o->Vertices[0].Stok, hi = lo;
            for (int k = 0; k < o->nVertices; k++) {
                const CVector& p = o->Vertices[k].Stok;
                lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
            const CVector c = vscale(vadd(lo, hi), 0.5f);
            const float half = 0.5f * vsub(hi, lo).Norme();
            // A mesh with extents 4, 0 and 3 has a diagonal of 5, so half is 2.5 and the scale
            // 0.64. A mesh shrunk to one point keeps scale 1 instead of dividing by zero. With a
            // half diagonal of 1.6, neighbours 4 apart can't overlap.
            const float k = half > 0 ? 1.6f / half : 1.0f;
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vscale(vsub(o->Vertices[v].Stok, c), k);
        }
        // Copies in turn until the triangles are there.
        for (size_t k = 0; m.triangles < MESH_TRIANGLES; k++) {
            const CObject3D* src = loaded[k % loaded.size()];
            CObject3D* o = new CObject3D;
            o->Init(src->nVertices, src->nFaces);
            for (int v = 0; v < src->nVertices; v++) o->Vertices[v] = src->Vertices[v];
            for (int f = 0; f < src->nFaces; f++) o->Faces[f].Init(src->Faces[f].v0, src->Faces[f].v1, src->Faces[f].v2);
            o->SetFaces();
            o->CalculateNormals(-1);
            m.objects.push_back(o);
            m.triangles += o->nFaces;
        }
        // The sources can go only now, since each copy above reads its vertices and faces from
        // them.
        for (CObject3D* o : loaded) {
            o->Free();
            delete o;
        }
        const int n = (int)m.objects.size(), columns = (int)std::ceil(std::sqrt((float)n));
        std::vector<float> vertices;
        std::vector<int> triangles;
        for (int i = 0; i < n; i++) {
            CObject3D* o = m.objects[(size_t)i];
            // Centres the columns on the origin: with 10 of them, x runs from -18 to 18. Rows
            // start from the same lowest value, so a last row that isn't needed leaves the grid
            // short at the top.
            o->Coo = vmake(4.0f * (float)(i % columns) - 2.0f * (float)(columns - 1), 4.0f * (float)(i / columns) - 2.0f * (float)(columns - 1), 0);
            o->Rot = vmake(0, 0, 0);
            o->Status = 0;
            o->Calculate();
            o->Radius = o->CalculateRadius();
            o->BoundingRadius = o->Radius;
            o->Modified = 0;  // as after the view's first frame took the meshes into its buffers
            for (int f = 0; f < o->nFaces; f++) {
                const CFace& face = o->Faces[f];
                for (int c : {face.v0, face.v1, face.v2}) {
                    const CVector& p = o->Vertices[c].Calc;
                    // Each corner becomes a vertex of its own, so the index is the number of
                    // vertices stored before this one is added. Taking Calc gives Embree the
                    // placed positions, not the mesh's own.
                    triangles.push_back((int)vertices.size() / 3);
                    vertices.insert(vertices.end(), {p.x, p.y, p.z});
                }
            }
        }
        m.peer = PeerRaySceneOf(vertices.data(), (int)vertices.size() / 3, triangles.data(), (int)triangles.size() / 3);
        // Keeps the sphere view's proportion, a distance of 90 for a grid 100 wide: 10 columns are
        // 40 wide and give 36.
        m.camera = vmake(0, 0, 90.0f * (4.0f * (float)columns) / 100.0f);
        m.ok = m.peer != nullptr;
        return m;
    }();
    return m;
}

// The mesh scene in the edited scene's lists while a benchmark runs, the spheres put back after.
struct InScene {
    std::vector<CObject3D*> saved;
    int savedCount;
    CVector savedCamera;
    explicit InScene(MeshScene& m) : savedCount(Scene.NbWorldObjects), savedCamera(Camera) {
        saved.assign(Scene.WorldObjects, Scene.WorldObjects + savedCount);
        for (size_t i = 0; i < m.objects.size(); i++) Scene.WorldObjects[i] = m.objects[i];
        Scene.NbWorldObjects = (int)m.objects.size();
        look(m.camera);
    }
    ~InScene() {
        // Slots past the saved count may keep mesh pointers, but the restored count leaves them
        // out of the scene.
        for (int i = 0; i < SCENE_OBJECTS && i < (int)saved.size(); i++) Scene.WorldObjects[i] = saved[(size_t)i];
        Scene.NbWorldObjects = savedCount;
        look(savedCamera);
    }
    // The camera position, the view matrix and the renderer's copy of it have to change together,
    // or rays would be made for the old view. Viewport and projection stay as the setup left them.
    static void look(CVector eye) {
        Camera = eye;
        MVIEW.Id();
        MVIEW.View(Camera, vmake(0, 0, -1), 0);
        Render.LoadViewMatrix(MVIEW);
    }
};

void BM_TempGetObjectMouseCloser(benchmark::State& state) {
    MeshScene& m = meshScene();
    if (!m.ok) {
        state.SkipWithError("no headless context, libcgal-demo's meshes or Embree");
        return;
    }
    InScene in(m);
    // Already built through meshScene, so this call only returns the cached positions and doesn't
    // put the spheres back over the meshes.
    const Setup& s = setup();
    int hits = 0;
    // This untimed pass counts the positions that hit an object and makes the first picks, so that
    // the box trees exist before timing.
    for (int k = 0; k < PICKS; k++) {
        xMouse = s.mouse[k][0];
        yMouse = s.mouse[k][1];
        hits += TempGetObjectMouseCloser() >= 0;
    }
    for (auto _ : state)
        for (int k = 0; k < PICKS; k++) {
            xMouse = s.mouse[k][0];
            yMouse = s.mouse[k][1];
            benchmark::DoNotOptimize(TempGetObjectMouseCloser());
        }
    state.counters["triangles"] = m.triangles;
    state.counters["objects"] = (double)m.objects.size();
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * PICKS);
}

void BM_EmbreeMouseRays(benchmark::State& state) {
    MeshScene& m = meshScene();
    if (!m.ok) {
        state.SkipWithError("no headless context, libcgal-demo's meshes or Embree");
        return;
    }
    std::vector<float> origins, directions;
    {
        InScene in(m);
        const Setup& s = setup();
        for (int k = 0; k < PICKS; k++) {
            xMouse = s.mouse[k][0];
            yMouse = s.mouse[k][1];
            const MouseRay r = GetMouseRay();
            origins.insert(origins.end(), {r.C.x, r.C.y, r.C.z});
            directions.insert(directions.end(), {r.D.x, r.D.y, r.D.z});
        }
    }
    long hits = 0;
    for (auto _ : state) {
        // Overwritten on each iteration, so the counter reports one pass over the 64 rays, not a
        // sum.
        hits = PeerRayCast(m.peer, origins.data(), directions.data(), PICKS, PICKS, 1000.0f, 1);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["triangles"] = m.triangles;
    state.counters["hits"] = (double)hits;
    state.SetItemsProcessed(state.iterations() * PICKS);
}

BENCHMARK(BM_GetObjectMouseCloser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceRayTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TempGetObjectMouseCloser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeMouseRays)->Unit(benchmark::kMillisecond);

}  // namespace
