// Rendering on the processor. The rasteriser drawing a lit sphere of about 100,000 triangles at
// 512 x 512 (`render soft`'s draw: triangles and pixels per second) against the same draw by the
// render device on llvmpipe with one thread (LP_NUM_THREADS=1 unless set). The raytracer's
// primary rays of `render ray` (one per pixel, 512 x 512) on libcgal-demo's bunny00 and on a
// sphere of about 1,000,000 faces: raycast_intersect alone and the whole colour render (2 x 2
// samples, shading, shadow rays), on 2 and 8 workers, against Embree 3's rtcIntersect1 on the same
// rays and workers. Rates are rays (or triangles) per second of wall time. The preparation of the
// rays (the hierarchy build) beside Embree's scene build.
#include "peer_embree.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"
#include "softrender/shot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// llvmpipe reads its thread count when the context starts.
const bool ONE_LLVMPIPE_THREAD = [] { return setenv("LP_NUM_THREADS", "1", 0) == 0; }();

CObject3D* SphereOf(int segments) {
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, segments);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

// libcgal-demo's bunny00.off (unpacked once into /tmp), triangles as listed, normals computed.
CObject3D* Bunny() {
    const std::string dir = "/tmp/kestomar_bench_cgal";
    const std::string path = dir + "/data/meshes/bunny00.off";
    if (!std::ifstream(path)) {
        const std::string cmd = "mkdir -p " + dir + " && tar -xzf /usr/share/doc/libcgal-dev/data.tar.gz -C " + dir +
                                " data/meshes/bunny00.off";
        if (std::system(cmd.c_str()) != 0) return nullptr;
    }
    std::ifstream in(path);
    std::string magic;
    int nv = 0, nf = 0, ne = 0;
    if (!(in >> magic >> nv >> nf >> ne) || magic != "OFF" || nv <= 0 || nf <= 0) return nullptr;
    std::vector<CVector> p((size_t)nv);
    for (CVector& v : p) in >> v.x >> v.y >> v.z;
    std::vector<int> tris;
    for (int f = 0; f < nf; f++) {
        int n = 0;
        in >> n;
        std::vector<int> c((size_t)n);
        for (int& k : c) in >> k;
        for (int k = 1; k + 1 < n; k++) tris.insert(tris.end(), {c[0], c[(size_t)k + 1], c[(size_t)k]});
    }
    CObject3D* o = new CObject3D;
    o->Init(nv, (int)tris.size() / 3);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * tris.size() / 3);
    for (int i = 0; i < nv; i++) o->Vertices[i].Stok = p[(size_t)i];
    for (size_t j = 0; j < tris.size() / 3; j++) o->Faces[j].Init(tris[3 * j], tris[3 * j + 1], tris[3 * j + 2]);
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

void Release(CObject3D* o) {
    if (!o) return;
    o->Free();
    delete o;
}

// ---------------------------------------------------------------------------------------------
// Rasteriser.

void BM_SoftRaster100kTriangles(benchmark::State& state) {
    CObject3D* o = SphereOf(224);
    ShotDevice(Render, ShotCameraOf(o, vmake(0, 0, -1)));
    std::vector<unsigned char> pixels((size_t)SHOT_SIZE * SHOT_SIZE * 4);
    SoftShotResult r;
    for (auto _ : state) r = SoftShot(o, Render, pixels.data());
    state.counters["triangles_per_s"] = benchmark::Counter((double)r.triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels_per_s"] = benchmark::Counter((double)r.covered, benchmark::Counter::kIsIterationInvariantRate);
    Render.NumberOfLights = 0;
    Release(o);
}
BENCHMARK(BM_SoftRaster100kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LlvmpipeRaster100kTriangles(benchmark::State& state) {
    static const bool started = ONE_LLVMPIPE_THREAD && CreateHeadlessContext(SHOT_SIZE, SHOT_SIZE, false) &&
                                Render.InitVideoWindowed(SHOT_SIZE, SHOT_SIZE, 0) == 1;
    if (!started) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CObject3D* o = SphereOf(224);
    const ShotCamera cam = ShotCameraOf(o, vmake(0, 0, -1));
    CVertexBuffer vb;
    vb.CreateFrom2(o, VB_POSITIONS | VB_TEXCOO0 | VB_NORMALS | VB_WORLD | VB_GL);
    Render.Focal = cam.focal;
    Render.Near = cam.znear;
    Render.Far = cam.zfar;
    Render.LoadViewMatrix(cam.view);
    Render.LoadWorldMatrixId();
    Render.SetViewport(0, 0, SHOT_SIZE, SHOT_SIZE);
    Render.SetProjection();
    Render.SetParams(10, 1);
    Render.SetParams(15, 0);
    Render.SetAmbient(SHOT_AMBIENT, SHOT_AMBIENT, SHOT_AMBIENT);
    Render.SetLightPoint(0, cam.eye, 1, 1, 1, 1, 100.0f * cam.radius);
    Render.EnableLight(0);
    Render.NumberOfLights = 1;
    for (auto _ : state) {
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(SHOT_CLEAR[0], SHOT_CLEAR[1], SHOT_CLEAR[2], 1.0f);
        Render.SetVertexBuffer(&vb);
        Render.SetEffect(nullptr);
        Render.DrawVertexBuffer();
        Render.END();
        glFinish();
    }
    state.counters["triangles_per_s"] = benchmark::Counter((double)o->nFaces, benchmark::Counter::kIsIterationInvariantRate);
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
    Render.NumberOfLights = 0;
    vb.Release();
    Release(o);
}
BENCHMARK(BM_LlvmpipeRaster100kTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------------------------------------
// Raytracer.

// The meshes: 0 bunny00, 1 a sphere of about 1,000,000 faces (708 segments).
CObject3D* MeshOf(int which) { return which == 0 ? Bunny() : SphereOf(708); }
const char* NameOf(int which) { return which == 0 ? "bunny00" : "sphere1M"; }

// The shot's window, projection and view, which the primary rays are cast through.
void ShotView() {
    Render.WindowWidth = Render.WindowHeight = SHOT_SIZE;
    Render.SetProjection();
    Render.LoadViewMatrix(MVIEW);
}

// The primary rays of the shot's camera, one per pixel, as the raytracer's rows cast them.
void PrimaryRays(std::vector<float>& origins, std::vector<float>& directions) {
    origins.clear();
    directions.clear();
    for (int y = 0; y < SHOT_SIZE; y++)
        for (int x = 0; x < SHOT_SIZE; x++) {
            const CVector P = Render.PickVecteur((float)x, (float)y);
            CVector d = vsub(P, Camera);
            d.Normalise();
            origins.insert(origins.end(), {Camera.x, Camera.y, Camera.z});
            directions.insert(directions.end(), {d.x, d.y, d.z});
        }
}

// The mesh's world positions (Calc) and corner numbers as Embree takes them.
void PeerArrays(const CObject3D* o, std::vector<float>& v, std::vector<int>& t) {
    v.resize((size_t)o->nVertices * 3);
    t.resize((size_t)o->nFaces * 3);
    for (int i = 0; i < o->nVertices; i++) std::memcpy(&v[3 * (size_t)i], &o->Vertices[i].Calc, 3 * sizeof(float));
    for (int f = 0; f < o->nFaces; f++) {
        t[3 * (size_t)f] = o->Faces[f].v0;
        t[3 * (size_t)f + 1] = o->Faces[f].v1;
        t[3 * (size_t)f + 2] = o->Faces[f].v2;
    }
}

PeerRayScene* PeerSceneOf(const CObject3D* o) {
    std::vector<float> v;
    std::vector<int> t;
    PeerArrays(o, v, t);
    return PeerRaySceneOf(v.data(), o->nVertices, t.data(), o->nFaces);
}

// raycast_intersect over the primary rays, rows dealt out to `threads` workers as Embree's are
// (the segment 100 long); returns the rays that hit.
long OurCast(const std::vector<float>& org, const std::vector<float>& dir, int threads) {
    std::vector<std::thread> workers;
    std::vector<long> own((size_t)threads, 0);
    for (int w = 0; w < threads; w++)
        workers.emplace_back([&, w] {
            RAYCAST rc;
            rc.index = w;
            long met = 0;  // counted here: the workers' entries of `own` share a cache line
            for (int y = w; y < SHOT_SIZE; y += threads)
                for (int x = 0; x < SHOT_SIZE; x++) {
                    const size_t i = (size_t)y * SHOT_SIZE + x;
                    const CVector A = vmake(org[3 * i], org[3 * i + 1], org[3 * i + 2]);
                    const CVector B = vadd(A, vmake(100 * dir[3 * i], 100 * dir[3 * i + 1], 100 * dir[3 * i + 2]));
                    int added, level, object, face;
                    CVector P;
                    met += rc.raycast_intersect(A, B, &added, &level, &object, &face, &P, 0);
                }
            own[(size_t)w] = met;
        });
    for (std::thread& t : workers) t.join();
    long hits = 0;
    for (long h : own) hits += h;
    return hits;
}

// raycast_intersect alone over the primary rays, rows dealt out to the workers.
void BM_RaycastIntersect(benchmark::State& state) {
    const int which = (int)state.range(0), threads = (int)state.range(1);
    CObject3D* o = MeshOf(which);
    if (!o) {
        state.SkipWithError("bunny00.off not available (libcgal-demo)");
        return;
    }
    {
        RayShot scene(o);
        ShotView();
        Tags();
        std::vector<float> org, dir;
        PrimaryRays(org, dir);
        long hits = 0;
        for (auto _ : state) hits = OurCast(org, dir, threads);
        RayRelease();
        state.counters["rays_per_s"] =
            benchmark::Counter((double)SHOT_SIZE * SHOT_SIZE, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["hits"] = (double)hits;
        state.counters["faces"] = (double)o->nFaces;
        state.counters["cores"] = (double)std::thread::hardware_concurrency();
        state.SetLabel(NameOf(which));
    }
    Release(o);
}
BENCHMARK(BM_RaycastIntersect)->ArgsProduct({{0, 1}, {2, 8}})->ArgNames({"mesh", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();

// Embree's rtcIntersect1 on the same rays, workers and segment length.
void BM_EmbreeIntersect(benchmark::State& state) {
    const int which = (int)state.range(0), threads = (int)state.range(1);
    CObject3D* o = MeshOf(which);
    if (!o) {
        state.SkipWithError("bunny00.off not available (libcgal-demo)");
        return;
    }
    {
        RayShot scene(o);
        ShotView();
        o->Calculate();
        PeerRayScene* peer = PeerSceneOf(o);
        if (!peer) {
            state.SkipWithError("Embree refused the scene");
        } else {
            std::vector<float> org, dir;
            PrimaryRays(org, dir);
            long hits = 0;
            for (auto _ : state) hits = PeerRayCast(peer, org.data(), dir.data(), SHOT_SIZE * SHOT_SIZE, SHOT_SIZE, 100.0f, threads);
            PeerRaySceneFree(peer);
            state.counters["rays_per_s"] =
                benchmark::Counter((double)SHOT_SIZE * SHOT_SIZE, benchmark::Counter::kIsIterationInvariantRate);
            state.counters["hits"] = (double)hits;
            state.SetLabel(NameOf(which));
        }
    }
    Release(o);
}
BENCHMARK(BM_EmbreeIntersect)->ArgsProduct({{0, 1}, {2, 8}})->ArgNames({"mesh", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime();

// Both casts over the same rays in one process, alternated pass by pass (21 passes each), so
// that the load of a shared machine falls on both alike: the medians of wall time and of the
// process's processor time a pass, and their ratios. Fails when the hits differ.
void BM_RaysBesideEmbree(benchmark::State& state) {
    const int which = (int)state.range(0), threads = (int)state.range(1);
    CObject3D* o = MeshOf(which);
    if (!o) {
        state.SkipWithError("bunny00.off not available (libcgal-demo)");
        return;
    }
    {
        RayShot scene(o);
        ShotView();
        o->Calculate();
        PeerRayScene* peer = PeerSceneOf(o);
        Tags();
        std::vector<float> org, dir;
        PrimaryRays(org, dir);
        // Wall and processor seconds of f().
        auto timed = [](auto f) {
            timespec c0, c1;
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
            const auto t0 = std::chrono::steady_clock::now();
            f();
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
            return std::make_pair(wall, (double)(c1.tv_sec - c0.tv_sec) + 1e-9 * (double)(c1.tv_nsec - c0.tv_nsec));
        };
        std::vector<double> ourWall, ourCpu, peerWall, peerCpu;
        long ours = 0, theirs = 0;
        for (auto _ : state)
            for (int pass = 0; pass < 21 && peer; pass++) {
                auto a = timed([&] { ours = OurCast(org, dir, threads); });
                auto b = timed([&] { theirs = PeerRayCast(peer, org.data(), dir.data(), SHOT_SIZE * SHOT_SIZE, SHOT_SIZE, 100.0f, threads); });
                ourWall.push_back(a.first);
                ourCpu.push_back(a.second);
                peerWall.push_back(b.first);
                peerCpu.push_back(b.second);
            }
        RayRelease();
        PeerRaySceneFree(peer);
        if (!peer) {
            state.SkipWithError("Embree refused the scene");
        } else {
            auto median = [](std::vector<double> v) {
                std::sort(v.begin(), v.end());
                return v[v.size() / 2];
            };
            if (ours != theirs) state.SkipWithError("the hits differ from Embree's");
            state.counters["ms"] = median(ourWall) * 1e3;
            state.counters["embree_ms"] = median(peerWall) * 1e3;
            state.counters["ratio"] = median(ourWall) / median(peerWall);
            state.counters["cpu_ms"] = median(ourCpu) * 1e3;
            state.counters["embree_cpu_ms"] = median(peerCpu) * 1e3;
            state.counters["cpu_ratio"] = median(ourCpu) / median(peerCpu);
            state.counters["hits"] = (double)ours;
            state.SetLabel(NameOf(which));
        }
    }
    Release(o);
}
BENCHMARK(BM_RaysBesideEmbree)
    ->ArgsProduct({{0, 1}, {2}})
    ->ArgNames({"mesh", "threads"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The raytracer's preparation (Tags: world data, the mesh's hierarchy and box tree) on `workers`
// render workers beside Embree's scene build (rtcNewScene to rtcCommitScene, its own threads) of
// the same triangles: five rounds, alternated, medians compared. Run under taskset with as many
// processors as workers, so that Embree's threads get the same.
void BM_HierarchyBesideEmbree(benchmark::State& state) {
    const int which = (int)state.range(0), workers = (int)state.range(1);
    CObject3D* o = MeshOf(which);
    if (!o) {
        state.SkipWithError("bunny00.off not available (libcgal-demo)");
        return;
    }
    {
        RayShot scene(o);
        o->Calculate();
        std::vector<float> v;
        std::vector<int> t;
        PeerArrays(o, v, t);
        const int before = RAY_NBTH.load();
        RAY_NBTH.store(workers);
        auto seconds = [](auto f) {
            const auto t0 = std::chrono::steady_clock::now();
            f();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        std::vector<double> ours, theirs;
        bool refused = false;
        for (auto _ : state) {
            for (int round = 0; round < 5; round++) {
                ours.push_back(seconds([] { Tags(); }));
                RayRelease();
                PeerRayScene* peer = nullptr;
                theirs.push_back(seconds([&] { peer = PeerRaySceneOf(v.data(), o->nVertices, t.data(), o->nFaces); }));
                refused = refused || !peer;
                PeerRaySceneFree(peer);
            }
        }
        RAY_NBTH.store(before);
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        if (refused) state.SkipWithError("Embree refused the scene");
        state.counters["ms"] = ours[ours.size() / 2] * 1e3;
        state.counters["embree_ms"] = theirs[theirs.size() / 2] * 1e3;
        state.counters["ratio_to_embree"] = ours[ours.size() / 2] / theirs[theirs.size() / 2];
        state.counters["faces"] = (double)o->nFaces;
        state.SetLabel(NameOf(which));
    }
    Release(o);
}
BENCHMARK(BM_HierarchyBesideEmbree)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->ArgNames({"mesh", "workers"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole colour render of `render ray` as its seconds count it: the shot's scene made (the
// mesh placed, the scene set up), 2 x 2 samples per pixel, shading, shadow rays, the PNG.
void BM_ColourRender(benchmark::State& state) {
    const int which = (int)state.range(0), threads = (int)state.range(1);
    CObject3D* o = MeshOf(which);
    if (!o) {
        state.SkipWithError("bunny00.off not available (libcgal-demo)");
        return;
    }
    RAY_NBTH = threads;
    for (auto _ : state) {
        RayShot scene(o);
        if (!function_raytracing_rendering("/tmp/kestomar_bench_ray.png")) state.SkipWithError("not written");
    }
    state.counters["rays_per_s"] = benchmark::Counter((double)RAY_CAST_COUNT.load(), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(NameOf(which));
    std::remove("/tmp/kestomar_bench_ray.png");
    Release(o);
}
BENCHMARK(BM_ColourRender)->ArgsProduct({{0, 1}, {2, 8}})->ArgNames({"mesh", "threads"})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
