// The object pick under the mouse (GetObjectMouseCloser) over 500 spheres of about 200 triangles
// each (about 100,000 in all) in a 25 x 20 grid facing the camera, against a brute-force loop of
// Moller-Trumbore ray-triangle tests over every triangle (world positions computed once, outside
// the timing: the peer is favoured). Each iteration picks at 64 fixed mouse positions; both find
// the same object at each (checked once). Headless context for the render device's matrices.
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/picking.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int SIZE = 512, OBJECTS = 500, COLUMNS = 25, PICKS = 64;

struct Setup {
    bool ok = false;
    int triangles = 0;
    std::vector<CVector> world;  // three corners per triangle, for the peer
    std::vector<int> owner;      // object of each triangle
    int mouse[PICKS][2];
};

Setup& setup() {
    static Setup s = [] {
        Setup s;
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        (void)err;
        if (!OpenHeadlessWindow(SIZE, SIZE) || Render.InitVideoWindowed(SIZE, SIZE, 0) != 1) return s;
        RENDERX = RENDERY = SIZE;
        // The sphere detail closest to 200 triangles.
        int detail = 4, bestGap = 1 << 30;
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
            o->Coo = vmake(4.0f * (float)(i % COLUMNS - COLUMNS / 2), 4.0f * (float)(i / COLUMNS - 10), 0);
            o->Rot = vmake(0, 0, 0);
            o->Radius = o->CalculateRadius();
            o->BoundingRadius = o->Radius;
            Scene.WorldObjects[i] = o;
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
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1.0f / det;
        const CVector q = vsub(c, p0);
        const float u = dot(q, p) * inv;
        if (u < 0 || u > 1) continue;
        const CVector r = vcross(q, e1);
        const float v = dot(d, r) * inv;
        if (v < 0 || u + v > 1) continue;
        const float along = dot(e2, r) * inv;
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

BENCHMARK(BM_GetObjectMouseCloser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteForceRayTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
