// The forms' booleans and the greedy Delaunay triangulation beside their peers.
//
// BM_FormUnion / BM_FormSubtract: two 1,000-point star outlines (radii 40 and 30 alternating
// about 35 and 28 with the inner points' phase shifted, the second turned by 0.17 rad and moved by
// (9, 4)), our Boolean into Result against Clipper 6.4's Execute (ctUnion, ctDifference, non-zero
// fills, coordinates times 2^20) on the same outlines; counter points_out, and area_out (ours:
// the traced outline; Clipper's: its outer outline).
//
// BM_FormDelaunay/N: the greedy triangulation of N random points of the square 100 x 100 (seed
// 155), the triangles of passes that test every triple, as the built-in makes them, against CGAL's
// Delaunay_triangulation_2 of the same points (peer_cgaldelaunay.cpp); counter triangles. Ours
// grows as N^3 (every triple's circle once, then a walk over the few that pass), CGAL's about as
// N log N.
#include <benchmark/benchmark.h>

#include "peer_cgaldelaunay.h"

#include "core/vector.h"
#include "scriptlib/form.h"
#include "scriptlib/script_forms.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double SCALE = 1 << 20;

CForm star(double r1, double r2, double turn, double dx, double dy) {
    CForm f;
    f.nb = 1000;
    f.tag = 0;
    for (int i = 0; i < f.nb; i++) {
        const double a = 2 * M_PI * i / f.nb + turn;
        const double r = (i % 2 ? r2 : r1) + 5.0 * std::sin(7 * a);
        f.pt[i].Init((float)(dx + r * std::cos(a)), (float)(dy + r * std::sin(a)));
    }
    return f;
}

const CForm& first() {
    static const CForm f = star(40, 35, 0.0, 0, 0);
    return f;
}
const CForm& second() {
    static const CForm f = star(30, 28, 0.17, 9, 4);
    return f;
}

ClipperLib::Path pathOf(const CForm& f) {
    ClipperLib::Path p;
    for (int i = 0; i < f.nb; i++)
        p.push_back({(ClipperLib::cInt)std::llround(f.pt[i].x * SCALE), (ClipperLib::cInt)std::llround(f.pt[i].y * SCALE)});
    return p;
}

double areaOf(const CForm& f) {
    double a = 0;
    for (int i = 0; i < f.nb; i++) {
        const CVector2& p = f.pt[i];
        const CVector2& q = f.pt[(i + 1) % f.nb];
        a += (double)p.x * q.y - (double)q.x * p.y;
    }
    return 0.5 * a;
}

void ours(benchmark::State& state, uint8_t mode) {
    CForm a = first(), b = second();
    for (auto _ : state) {
        BOOLEAN_ADD = mode;
        Boolean(&a, &b);
        benchmark::DoNotOptimize(Result.nb);
    }
    BOOLEAN_ADD = 1;
    state.counters["points_out"] = Result.nb;
    state.counters["area_out"] = areaOf(Result);
}

void clipper(benchmark::State& state, ClipperLib::ClipType type) {
    const ClipperLib::Path a = pathOf(first()), b = pathOf(second());
    ClipperLib::Paths r;
    for (auto _ : state) {
        ClipperLib::Clipper c;
        c.AddPath(a, ClipperLib::ptSubject, true);
        c.AddPath(b, ClipperLib::ptClip, true);
        c.Execute(type, r, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        benchmark::DoNotOptimize(r.data());
    }
    double points = 0, outer = 0;
    for (const ClipperLib::Path& p : r) {
        points += p.size();
        const double area = ClipperLib::Area(p) / (SCALE * SCALE);
        if (area > outer) outer = area;
    }
    state.counters["points_out"] = points;
    state.counters["area_out"] = outer;
}

void BM_FormUnion(benchmark::State& state) { ours(state, 1); }
void BM_FormUnionClipper(benchmark::State& state) { clipper(state, ClipperLib::ctUnion); }
void BM_FormSubtract(benchmark::State& state) { ours(state, 0); }
void BM_FormSubtractClipper(benchmark::State& state) { clipper(state, ClipperLib::ctDifference); }
BENCHMARK(BM_FormUnion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormUnionClipper)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormSubtract)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormSubtractClipper)->Unit(benchmark::kMicrosecond);

std::vector<float> randomPoints(int n) {
    std::mt19937 rng(155);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    std::vector<float> xy;
    for (int i = 0; i < 2 * n; i++) xy.push_back(u(rng));
    return xy;
}

void BM_FormDelaunay(benchmark::State& state) {
    const int n = (int)state.range(0);
    const std::vector<float> xy = randomPoints(n);
    std::vector<CVector> P(n);
    for (int i = 0; i < n; i++) P[i].Init(xy[2 * i], xy[2 * i + 1], 0.0f);
    std::vector<int> out(3 * 4 * n);
    int count = 0;
    for (auto _ : state) {
        count = DelaunayTriangles(P.data(), n, out.data(), 4 * n);
        benchmark::DoNotOptimize(count);
    }
    state.counters["triangles"] = count;
}
void BM_FormDelaunayCgal(benchmark::State& state) { CgalDelaunay2(state, randomPoints((int)state.range(0))); }
BENCHMARK(BM_FormDelaunay)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormDelaunayCgal)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
