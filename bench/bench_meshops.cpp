// The mesh operations at scale: quadric reduction to 10 % of libcgal-demo's bunny00,
// refined_elephant and armadillo and of spheres of 10,000 to 1,000,000 faces against
// meshoptimizer's meshopt_simplify at the same face count (time, and the mean distance of the
// source's vertices to the result's surface; each reduction row runs once untimed first, and
// page_faults counts a timed iteration's fresh pages); the four-way subdivision smoothing against
// CGAL's Loop subdivision of the same mesh; close-vertex merging, the full position weld, the
// outside-face selection and the vertex moves along normals at 100,000 and 1,000,000 faces; the
// exterior face selection (`mesh exterior`) on real scans of 31,682 to 75,408 faces. meshoptimizer
// and CGAL are benchmark-only dependencies.
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/doubles.h"
#include "modelling/exterior.h"
#include "modelling/rings.h"
#include "modelling/simplify.h"
#include "modelling/subdivision.h"
#include "modelling/vertexmoves.h"
#include "modelling/welding.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <meshoptimizer.h>

#include "peer_cgal.h"
#include "peersoup.h"
#include "cgalmesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using benchmesh::cgalMesh;
using benchmesh::placed;

// The program's heap settings (its main sets them), under which ours and the peers run.
[[maybe_unused]] const bool HEAP_SET = (KeepFreedMemory(), true);

// A sphere of about `faces` faces (the primitive makes 2 n (n - 1)).
CObject3D* sphere(int faces)
{
    const int n = (int)std::lround(std::sqrt(faces / 2.0)) + 1;
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, n);
    return placed(o);
}


// The reduction's inputs: 0 bunny00 (75,408 faces), 1 a sphere of 1,000,000 faces, 2
// refined_elephant (88,928), 3 armadillo (52,000), 4 and 5 spheres of 10,000 and 100,000.
const int SOURCES = 6;

CObject3D* source(int which)
{
    static CObject3D* made[SOURCES] = {};
    static const char* const names[SOURCES] = {"bunny00.off", nullptr, "refined_elephant.off", "armadillo.off", nullptr, nullptr};
    static const int spheres[SOURCES] = {0, 1000000, 0, 0, 10000, 100000};
    if (which < 0 || which >= SOURCES) return nullptr;
    if (!made[which]) made[which] = names[which] ? cgalMesh(names[which]) : sphere(spheres[which]);
    return made[which];
}

// Mean distance of points to the surface of a mesh: the triangles filed in a uniform grid, each
// point's nearest triangle searched in growing shells of cells.
class SurfaceDistance {
public:
    explicit SurfaceDistance(const CObject3D* o) : o(o)
    {
        CVector lo, hi;
        StokBox(o, lo, hi);
        origin = lo;
        double edge = 0;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            edge += std::sqrt(vdist2(o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok));
        }
        cell = (float)std::max(2.0 * edge / std::max(1, o->nFaces), 1e-6);
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            CVector a = o->Vertices[f.v0].Stok, b = o->Vertices[f.v1].Stok, c = o->Vertices[f.v2].Stok;
            const long long x0 = index(std::min({a.x, b.x, c.x}) - origin.x), x1 = index(std::max({a.x, b.x, c.x}) - origin.x);
            const long long y0 = index(std::min({a.y, b.y, c.y}) - origin.y), y1 = index(std::max({a.y, b.y, c.y}) - origin.y);
            const long long z0 = index(std::min({a.z, b.z, c.z}) - origin.z), z1 = index(std::max({a.z, b.z, c.z}) - origin.z);
            for (long long x = x0; x <= x1; x++)
                for (long long y = y0; y <= y1; y++)
                    for (long long z = z0; z <= z1; z++) cells[key(x, y, z)].push_back(j);
        }
    }
    double mean(const CObject3D* r) const
    {
        double sum = 0;
        for (int i = 0; i < r->nVertices; i++) sum += std::sqrt(nearest2(r->Vertices[i].Stok));
        return r->nVertices ? sum / r->nVertices : 0;
    }

private:
    const CObject3D* o;
    CVector origin;
    float cell;
    std::unordered_map<unsigned long long, std::vector<int>> cells;
    long long index(float v) const { return (long long)std::floor(v / cell); }
    static unsigned long long key(long long x, long long y, long long z)
    {
        return (unsigned long long)(x * 73856093LL) ^ (unsigned long long)(y * 19349663LL) ^ (unsigned long long)(z * 83492791LL);
    }
    // Squared distance from p to triangle abc (the closest point by regions).
    static double triangle2(const CVector& p, const CVector& a, const CVector& b, const CVector& c)
    {
        const CVector ab = vsub(b, a), ac = vsub(c, a), ap = vsub(p, a);
        const float d1 = vdot(ab, ap), d2 = vdot(ac, ap);
        if (d1 <= 0 && d2 <= 0) return vdist2(p, a);
        const CVector bp = vsub(p, b);
        const float d3 = vdot(ab, bp), d4 = vdot(ac, bp);
        if (d3 >= 0 && d4 <= d3) return vdist2(p, b);
        const float vc = d1 * d4 - d3 * d2;
        if (vc <= 0 && d1 >= 0 && d3 <= 0) return vdist2(p, vadd(a, vscale(ab, d1 / (d1 - d3))));
        const CVector cp = vsub(p, c);
        const float d5 = vdot(ab, cp), d6 = vdot(ac, cp);
        if (d6 >= 0 && d5 <= d6) return vdist2(p, c);
        const float vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0) return vdist2(p, vadd(a, vscale(ac, d2 / (d2 - d6))));
        const float va = d3 * d6 - d5 * d4;
        if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
            return vdist2(p, vadd(b, vscale(vsub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)))));
        const float denom = 1.0f / (va + vb + vc);
        return vdist2(p, vadd(a, vadd(vscale(ab, vb * denom), vscale(ac, vc * denom))));
    }
    double nearest2(const CVector& p) const
    {
        double best = 1e30;
        const long long x = index(p.x - origin.x), y = index(p.y - origin.y), z = index(p.z - origin.z);
        for (int shell = 0; shell < 64; shell++) {
            for (long long dx = -shell; dx <= shell; dx++)
                for (long long dy = -shell; dy <= shell; dy++)
                    for (long long dz = -shell; dz <= shell; dz++) {
                        if (std::max({std::llabs(dx), std::llabs(dy), std::llabs(dz)}) != shell) continue;
                        auto it = cells.find(key(x + dx, y + dy, z + dz));
                        if (it == cells.end()) continue;
                        for (int j : it->second) {
                            const CFace& f = o->Faces[j];
                            best = std::min(best, triangle2(p, o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok, o->Vertices[f.v2].Stok));
                        }
                    }
            const double reach = (double)shell * cell;
            if (best <= reach * reach) break;
        }
        return best;
    }
};

// The process's minor page faults so far: the fresh pages a timed step touched.
long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The reduced face count of the engine, so meshoptimizer aims at the same count.
int& reducedFaces(int which)
{
    static int faces[SOURCES] = {};
    return faces[which];
}

void Reduce(benchmark::State& state)
{
    const int which = (int)state.range(0);
    CObject3D* s = source(which);
    if (!s) {
        state.SkipWithError("libcgal-demo's data archive is missing");
        return;
    }
    // Once untimed first, as a program's repeated reductions find their pages made.
    CObject3D* first = s->Duplicate2();
    CObject3D* r = ReduceSimplyfier(first, 10);
    ReleaseObject(first);
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (r) ReleaseObject(r);
        CObject3D* c = s->Duplicate2();
        const long before = minorFaults();
        state.ResumeTiming();
        r = ReduceSimplyfier(c, 10);
        state.PauseTiming();
        faults += minorFaults() - before;
        ReleaseObject(c);
        state.ResumeTiming();
    }
    reducedFaces(which) = r->nFaces;
    // The result's positions and corners, hashed: a speed change shows it kept the same mesh.
    uint32_t hash = 2166136261u;
    const auto mix = [&hash](const void* data, size_t n) {
        for (size_t k = 0; k < n; k++) hash = (hash ^ static_cast<const unsigned char*>(data)[k]) * 16777619u;
    };
    for (int i = 0; i < r->nVertices; i++) mix(&r->Vertices[i].Stok, sizeof(CVector));
    for (int j = 0; j < r->nFaces; j++) {
        const int v[3] = {r->Faces[j].v0, r->Faces[j].v1, r->Faces[j].v2};
        mix(v, sizeof v);
    }
    state.counters["hash"] = hash;
    state.counters["faces"] = s->nFaces;
    state.counters["faces_out"] = r->nFaces;
    state.counters["page_faults"] = benchmark::Counter((double)faults, benchmark::Counter::kAvgIterations);
    state.counters["mean_distance"] = SurfaceDistance(r).mean(s);
    ReleaseObject(r);
}

void Meshopt(benchmark::State& state)
{
    const int which = (int)state.range(0);
    CObject3D* s = source(which);
    if (!s) {
        state.SkipWithError("libcgal-demo's data archive is missing");
        return;
    }
    // The same welded input the engine reduces.
    CObject3D* copy = s->Duplicate2();
    CObject3D* w = ConvertLinear(copy, SMALLF, 100.0f, 1);
    std::vector<float> xyz;
    for (int i = 0; i < w->nVertices; i++) xyz.insert(xyz.end(), {w->Vertices[i].Stok.x, w->Vertices[i].Stok.y, w->Vertices[i].Stok.z});
    std::vector<unsigned int> idx;
    for (int j = 0; j < w->nFaces; j++)
        idx.insert(idx.end(), {(unsigned)w->Faces[j].v0, (unsigned)w->Faces[j].v1, (unsigned)w->Faces[j].v2});
    const size_t target = 3 * (size_t)(reducedFaces(which) ? reducedFaces(which) : w->nFaces / 10);
    std::vector<unsigned int> out(idx.size());
    size_t n = 0;
    for (auto _ : state) {
        n = meshopt_simplify(out.data(), idx.data(), idx.size(), xyz.data(), xyz.size() / 3, 12, target, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    CObject3D* r = new CObject3D;
    r->Init((int)xyz.size() / 3, (int)(n / 3));
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * xyz.size() / 3);
    for (size_t i = 0; i < xyz.size() / 3; i++) r->Vertices[i].Stok.Init(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    for (size_t j = 0; j < n / 3; j++) r->Faces[j].Init((int)out[3 * j], (int)out[3 * j + 1], (int)out[3 * j + 2]);
    state.counters["faces"] = s->nFaces;
    state.counters["faces_out"] = (double)(n / 3);
    state.counters["mean_distance"] = SurfaceDistance(r).mean(s);
    ReleaseObject(r);
    ReleaseObject(w);
    ReleaseObject(copy);
}

void SubdivideFour(benchmark::State& state)
{
    CObject3D* s = source(0);
    if (!s) {
        state.SkipWithError("libcgal-demo's data archive is missing");
        return;
    }
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* c = s->Duplicate2();
        state.ResumeTiming();
        CObject3D* r = levelnurbslow(c);
        state.PauseTiming();
        faces = r->nFaces;
        ReleaseObject(r);
        ReleaseObject(c);
        state.ResumeTiming();
    }
    state.counters["faces"] = s->nFaces;
    state.counters["faces_out"] = faces;
}

void CgalLoopBunny(benchmark::State& state)
{
    CObject3D* s = source(0);
    if (!s) {
        state.SkipWithError("libcgal-demo's data archive is missing");
        return;
    }
    CgalLoop(state, SoupOf(s));
}

// The operations at 100,000 and 1,000,000 faces, each on a fresh copy of a sphere.
template <class F>
void OnSphere(benchmark::State& state, F op)
{
    CObject3D* s = sphere((int)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* c = s->Duplicate2();
        placed(c);
        state.ResumeTiming();
        op(c);
        state.PauseTiming();
        ReleaseObject(c);
        state.ResumeTiming();
    }
    state.counters["faces"] = s->nFaces;
    ReleaseObject(s);
}

void MergeCloseBench(benchmark::State& state) { OnSphere(state, [](CObject3D* c) { MergeClose(c); }); }

void FullConvertLinearBench(benchmark::State& state)
{
    OnSphere(state, [](CObject3D* c) {
        CObject3D* r = FullConvertLinear(c, SMALLF);
        if (r) ReleaseObject(r);
    });
}

void SelectDoublonsDiscrimBench(benchmark::State& state) { OnSphere(state, [](CObject3D* c) { SelectDoublonsDiscrim(c, 1.0f); }); }

void MoveVerticesNBench(benchmark::State& state)
{
    OnSphere(state, [](CObject3D* c) {
        // A tenth of the faces selected with their vertices, pushed out along their normals.
        for (int i = 0; i < c->nVertices; i++) c->Vertices[i].tag2 = 0;
        for (int j = 0; j < c->nFaces; j++) {
            CFace& f = c->Faces[j];
            f.tag2 = j % 10 == 0;
            if (f.tag2) c->Vertices[f.v0].tag2 = c->Vertices[f.v1].tag2 = c->Vertices[f.v2].tag2 = 1;
        }
        MoveVerticesN(c, vmake(0, 0.01f, 0));
    });
}

// The exterior selection on a real scan: bunny00 (75,408 faces), armadillo (52,000), fandisk_large
// (31,682). It rewrites only marks, centres and neighbour links, so one copy serves every run.
void SelectExteriorScan(benchmark::State& state)
{
    static const char* const names[] = {"bunny00.off", "armadillo.off", "fandisk_large.off"};
    CObject3D* s = cgalMesh(names[state.range(0)]);
    if (!s) {
        state.SkipWithError("libcgal-demo's data archive is missing");
        return;
    }
    int selected = 0;
    for (auto _ : state) {
        SelectExterior(s);
        state.PauseTiming();
        selected = 0;
        for (int j = 0; j < s->nFaces; j++) selected += s->Faces[j].tag2 != 0;
        state.ResumeTiming();
    }
    state.counters["faces"] = s->nFaces;
    state.counters["exterior"] = selected;
    ReleaseObject(s);
}

}  // namespace

BENCHMARK(Reduce)->DenseRange(0, SOURCES - 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Meshopt)->DenseRange(0, SOURCES - 1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SubdivideFour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CgalLoopBunny)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MergeCloseBench)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(FullConvertLinearBench)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SelectDoublonsDiscrimBench)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(MoveVerticesNBench)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(SelectExteriorScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
