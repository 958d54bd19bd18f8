/*
 * Times OpenCV's filter2D on a byte map. The kernel is normalised to floats and the output
 * allocated before the timed loop, which leaves only the filter inside it.
 */
#include "peer_opencv.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

void OpenCVFilter2D(benchmark::State& state, const unsigned char* map, int w, int h, const int kernel[7][7], int sum)
{
    cv::setNumThreads(1);
    // Wraps the caller's bytes without a copy, so they must outlive the loop.
    const cv::Mat src(h, w, CV_8UC1, const_cast<unsigned char*>(map));
    cv::Mat k(7, 7, CV_32F);
    for (int i = 0; i < 7; i++)
        for (int j = 0; j < 7; j++) k.at<float>(i, j) = (float)kernel[i][j] / (float)sum;
    cv::Mat dst(h, w, CV_8UC1);
    for (auto _ : state) {
        cv::filter2D(src, dst, -1, k);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["texels"] = (double)w * h;
}
