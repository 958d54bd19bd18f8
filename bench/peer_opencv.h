// OpenCV's side of the second panels' benchmark, behind plain arrays (its headers are slow to
// compile): filter2D of a one-byte map with an integer kernel.
#pragma once

#include <benchmark/benchmark.h>

// Times cv::filter2D of the w x h byte map with the 7 x 7 kernel divided by `sum` (its border
// mirrored, OpenCV's default), on one thread; counter "texels".
void OpenCVFilter2D(benchmark::State& state, const unsigned char* map, int w, int h, const int kernel[7][7], int sum);
