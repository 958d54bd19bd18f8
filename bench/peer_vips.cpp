/*
 * Times two libvips operations on an RGBA image held in memory. Each benchmark starts the library
 * if needed, wraps the caller's pixels once outside the loop, and in each iteration builds a lazy
 * pipeline that finish() evaluates and releases. The pixels are not copied, so they must stay
 * valid throughout.
 */
#include "peer_vips.h"

#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool started()
{
    // A static local: the library is started once, and later calls reuse the result.
    static const bool ok = VIPS_INIT("bench_texture_commands") == 0;
    return ok;
}

// Writes `out` to memory (the whole pipeline runs) and releases both.
bool finish(VipsImage* out)
{
    size_t size = 0;
    void* bytes = vips_image_write_to_memory(out, &size);
    g_object_unref(out);
    if (!bytes) return false;
    benchmark::DoNotOptimize(bytes);
    g_free(bytes);
    return true;
}

}  // namespace

void VipsGaussBlur(benchmark::State& state, const unsigned char* rgba, int w, int h, int radius)
{
    if (!started()) return state.SkipWithError("libvips does not start");
    VipsImage* in = vips_image_new_from_memory(rgba, (size_t)w * h * 4, w, h, 4, VIPS_FORMAT_UCHAR);
    if (!in) return state.SkipWithError("libvips refused the image");
    // Solves exp(-r² / (2 sigma²)) = 0.2 for sigma: radius 10 gives about 10 / 1.794 = 5.57.
    const double sigma = radius / std::sqrt(-2.0 * std::log(0.2));
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_gaussblur(in, &out, sigma, "min_ampl", 0.2, nullptr) != 0 || !finish(out)) {
            state.SkipWithError("vips_gaussblur failed");
            break;
        }
    }
    g_object_unref(in);
    state.counters["texels"] = (double)w * h;
}

void VipsLinear(benchmark::State& state, const unsigned char* rgba, int w, int h, float k, const float mean[3])
{
    if (!started()) return state.SkipWithError("libvips does not start");
    VipsImage* in = vips_image_new_from_memory(rgba, (size_t)w * h * 4, w, h, 4, VIPS_FORMAT_UCHAR);
    if (!in) return state.SkipWithError("libvips refused the image");
    // With k 0.5 and mean 100, b is 50 and a byte of 200 becomes 150; alpha gets factor 1 and
    // offset 0.
    double a[4] = {k, k, k, 1.0}, b[4] = {(1 - k) * mean[0], (1 - k) * mean[1], (1 - k) * mean[2], 0.0};
    for (auto _ : state) {
        VipsImage *lin = nullptr, *out = nullptr;
        if (vips_linear(in, &lin, a, b, 4, nullptr) != 0 || vips_cast_uchar(lin, &out, nullptr) != 0) {
            // lin is set when only the cast failed.
            if (lin) g_object_unref(lin);
            state.SkipWithError("vips_linear failed");
            break;
        }
        g_object_unref(lin);
        if (!finish(out)) {
            state.SkipWithError("vips_linear failed");
            break;
        }
    }
    g_object_unref(in);
    state.counters["texels"] = (double)w * h;
}
