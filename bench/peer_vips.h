// libvips's side of the texture commands' benchmark, behind plain arrays (its headers pull in
// GLib's): the Gaussian blur and the linear transform of an RGBA image in memory, each forced to
// write its result into memory (libvips computes lazily).
#pragma once

#include <benchmark/benchmark.h>

// Times vips_gaussblur of the w x h RGBA image with the sigma whose mask (minimum amplitude 0.2)
// reaches `radius` texels; counter "texels".
void VipsGaussBlur(benchmark::State& state, const unsigned char* rgba, int w, int h, int radius);
// Times vips_linear (k x + (1 - k) mean per colour band, alpha kept) cast back to bytes; counter
// "texels".
void VipsLinear(benchmark::State& state, const unsigned char* rgba, int w, int h, float k, const float mean[3]);
