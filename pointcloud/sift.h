// Scale-invariant keypoints of an 8-bit grey image: position, scale and orientation, each with a
// 128-float descriptor, and their matching between two images.
//
// The detector's choices fix which keypoints come out: two intervals per octave (5 Gaussian and
// 4 difference-of-Gaussian layers), base sigma 1.6, a one-pixel detection border, contrast and
// edge thresholds from the globals below, kernels slightly heavier on their right side, and fast
// approximations of the square root and the arctangent in the gradient, histogram and
// descriptor loops. Everything runs on the calling thread in single precision; the settings are
// process-wide, so one run at a time.
#pragma once

#include "core/list.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace ezsift {

extern bool SIFT_IMG_DBL;      // first octave from the input doubled in size; false at start
extern float SIFT_CONTR_THR;   // contrast threshold in grey levels of 0..255; 8 at start
extern float SIFT_CURV_THR;    // edge ratio of the principal curvatures; 10 at start

// One image: width x height pixels, row-major, owned.
template <typename T>
class Image {
public:
    int32_t width = 0;
    int32_t height = 0;
    T* data = nullptr;

    Image() = default;
    Image(int w, int h) { init(w, h); }
    ~Image() { delete[] data; }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& o) noexcept { take(o); }
    Image& operator=(Image&& o) noexcept {
        if (this != &o) {
            delete[] data;
            take(o);
        }
        return *this;
    }

    // w x h zero pixels (none when a side is not positive).
    void init(int w, int h) {
        delete[] data;
        width = w > 0 ? w : 0;
        height = h > 0 ? h : 0;
        data = width && height ? new T[(size_t)width * height]() : nullptr;
    }
    T& at(int r, int c) { return data[(size_t)r * width + c]; }
    const T& at(int r, int c) const { return data[(size_t)r * width + c]; }

    // The image at twice the size, bilinear (fractions 0 or 0.5); samples past the last row or
    // column take the value of the sample at the lower corner.
    Image upsample_2x() const;
    // Every second pixel of every second row: (width >> 1) x (height >> 1).
    Image downsample_2x() const;

private:
    void take(Image& o) {
        width = o.width;
        height = o.height;
        data = o.data;
        o.width = o.height = 0;
        o.data = nullptr;
    }
};

// A fixed-size array of owned elements.
template <typename T>
class CArray {
public:
    T* data = nullptr;
    int32_t count = 0;

    CArray() = default;
    explicit CArray(int n) { resize(n); }
    ~CArray() { delete[] data; }
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;
    CArray(CArray&& o) noexcept : data(o.data), count(o.count) {
        o.data = nullptr;
        o.count = 0;
    }
    CArray& operator=(CArray&& o) noexcept {
        if (this != &o) {
            delete[] data;
            data = o.data;
            count = o.count;
            o.data = nullptr;
            o.count = 0;
        }
        return *this;
    }

    // Keeps the first min(count, n) elements (moved), new ones value-initialised, dropped ones
    // released.
    void resize(int n) {
        if (n < 0) n = 0;
        T* d = n > 0 ? new T[n]() : nullptr;
        for (int i = 0; i < n && i < count; i++) d[i] = std::move(data[i]);
        delete[] data;
        data = d;
        count = n;
    }
    T& operator[](int i) { return data[i]; }
    const T& operator[](int i) const { return data[i]; }
};

struct SiftKeypoint {
    int32_t octave;     // 0 for the first octave (the doubled image when doubling is on)
    int32_t layer;      // difference-of-Gaussian layer of the extremum (1 or 2)
    float sub_layer;    // refined layer
    float row, col;     // refined position in pixels of the input image
    float scale;        // in pixels of the input image
    float layer_row, layer_col;  // refined position in the octave's own image
    float layer_scale;  // 1.6 * 2^(sub_layer / 2)
    float orientation;  // radians in [0, 2 pi)
    float magnitude;    // smoothed histogram value of the orientation peak
    float descriptor[128];  // 4 x 4 cells x 8 orientations
};

// One match: the truncated row and col of a keypoint of the first list and of the second.
struct MatchPair {
    int32_t r1, c1, r2, c2;
};

// Fast approximations whose results are part of the detector's behaviour.
float fast_sqrt_f(float x);             // 0 below 1e-8
float fast_atan2_f(float y, float x);   // in [0, 2 pi)

void double_original_image(bool doubleFirstOctave);
void init_sift_parameters(bool doubleFirstOctave, float contrastThreshold, float edgeRatio, float unused);

// Appends the keypoints of image to the list and, when asked, computes the descriptor of every
// keypoint of the list. Returns 0. Images whose smaller side is under 16 pixels (8 with
// doubling) give no keypoint.
int sift_cpu(const Image<unsigned char>& image, CList<SiftKeypoint>& keypoints, bool extract_descriptors);

// Appends one match per keypoint of first whose nearest descriptor in second is clearly nearer
// than the second nearest (ratio test on the squared distances). Returns 0.
int match_keypoints(CList<SiftKeypoint>& first, CList<SiftKeypoint>& second, CList<MatchPair>& matches);
bool same_match_pair(const MatchPair& a, const MatchPair& b);

// The steps of sift_cpu (pyramids indexed octave x layers per octave + layer).
int build_octaves(const Image<unsigned char>& image, CArray<Image<unsigned char>>& octaves, bool doubled,
                  int nOctaves);
void compute_gaussian_coefs(CArray<CArray<float>>& coefs, int nGpyrLayers);
void build_gaussian_pyramid(CArray<Image<unsigned char>>& octaves, CArray<Image<float>>& gpyr, int nOctaves,
                            int nGpyrLayers);
void gaussian_blur(const Image<float>& in, Image<float>& out, const CArray<float>& coef);
// Filters every row of the w x h image src with the 2g + 1 taps (ends padded with copies of the
// end pixels) and writes the result transposed into dst (h x w).
void row_filter_transpose(const float* src, float* dst, int w, int h, const float* coef, int g);
void build_dog_pyr(CArray<Image<float>>& gpyr, CArray<Image<float>>& dogPyr, int nOctaves, int nDogLayers);
void build_grd_rot_pyr(CArray<Image<float>>& gpyr, CArray<Image<float>>& grdPyr, CArray<Image<float>>& rotPyr,
                       int nOctaves, int nLayers);
void detect_keypoints(CArray<Image<float>>& dogPyr, CArray<Image<float>>& grdPyr, CArray<Image<float>>& rotPyr,
                      int nOctaves, int nDogLayers, CList<SiftKeypoint>& keypoints);
bool refine_local_extrema(CArray<Image<float>>& dogPyr, int nOctaves, int nDogLayers, SiftKeypoint& kpt);
// The 36-bin orientation histogram of the keypoint on its gradient layer, smoothed into hist;
// returns its maximum and sets the keypoint's orientation to the first bin holding it.
float compute_orientation_hist_with_gradient(const Image<float>& grdImage, const Image<float>& rotImage,
                                             SiftKeypoint& kpt, float* hist);
// The same histogram from a Gaussian layer.
float compute_orientation_hist(const Image<float>& image, SiftKeypoint& kpt, float* hist);
void extract_descriptor(CArray<Image<float>>& grdPyr, CArray<Image<float>>& rotPyr, int nOctaves,
                        int nGpyrLayers, CList<SiftKeypoint>& keypoints);

}  // namespace ezsift
