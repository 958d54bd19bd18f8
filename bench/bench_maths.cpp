// Inner-loop costs of the geometry types: 4x4 products and inverses, quaternion interpolation
// and the fast inverse square root against the library one.
#include "core/maths.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Seed 0.3 gives angles of 3, -6 and 9 degrees and a translation of (0.3, 0.6, -0.3).
CMatrix sample_matrix(float seed)
{
    CMatrix m;
    m.Id();
    m.RotationDegre(seed * 10.0f, seed * -20.0f, seed * 30.0f);
    m.Scaling(1.5f, 0.5f, 2.0f);
    m.Translation(seed, 2.0f * seed, -seed);
    return m;
}

void BM_MatrixMul(benchmark::State &state)
{
    CMatrix a = sample_matrix(0.3f), b = sample_matrix(0.7f);
    for (auto _ : state) {
        // Makes the compiler treat a as possibly changed, so it can't compute the product once and
        // reuse it.
        benchmark::DoNotOptimize(a);
        // Mul is called on a copy so that a stays the same in every iteration; the copy is timed
        // too.
        CMatrix r = a;
        r.Mul(b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_MatrixMul);

void BM_Inverse4x4(benchmark::State &state)
{
    CMatrix a = sample_matrix(0.3f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        CMatrix r;
        r.Inverse4x4(a);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Inverse4x4);

void BM_QuaternionSlerp(benchmark::State &state)
{
    CQuaternion a, b, r;
    a.SetEuler(10, 20, 30);
    b.SetEuler(-40, 75, 5);
    float t = 0.0f;
    for (auto _ : state) {
        // A moving t gives successive calls different work; it restarts at 0 after about 1,000
        // steps, staying within 0 to 1.
        t += 0.001f;
        if (t > 1.0f) t = 0.0f;
        r.Slerp(&a, &b, t);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_QuaternionSlerp);

std::vector<float> sqrt_inputs()
{
    std::vector<float> v(1024);
    // Runs from 0.01 to about 378.52; starting above zero keeps every inverse root finite.
    for (size_t i = 0; i < v.size(); i++) v[i] = 0.01f + 0.37f * (float)i;
    return v;
}

void BM_FastInvSqrt(benchmark::State &state)
{
    std::vector<float> in = sqrt_inputs();
    for (auto _ : state) {
        float s = 0.0f;
        // Summing uses every result, so no call can be dropped as dead code.
        for (float x : in) s += _M_invsqrtf(x);
        benchmark::DoNotOptimize(s);
    }
    // Counts 1,024 roots per iteration, so the rate is per root.
    state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_FastInvSqrt);

void BM_LibraryInvSqrt(benchmark::State &state)
{
    std::vector<float> in = sqrt_inputs();
    for (auto _ : state) {
        float s = 0.0f;
        // Same inputs and summation as BM_FastInvSqrt, so the two differ only in the root.
        for (float x : in) s += 1.0f / std::sqrt(x);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(BM_LibraryInvSqrt);

}  // namespace
