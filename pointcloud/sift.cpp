/*
 * Finds scale-invariant keypoints in an 8-bit grey image, describes them by 128 floats and pairs
 * the keypoints of two images. sift_cpu runs the stages in a fixed order: octaves, Gaussian
 * pyramid, differences of neighbouring layers, gradient and angle images, detection with
 * refinement and orientation, then descriptors. The pyramids are flat arrays in which layer j of
 * octave o sits at o * layers + j, and each stage reads what the earlier ones filled. The settings
 * are globals without locking, so they must be set before a run and stay unchanged during it.
 * match_keypoints works afterwards on two finished lists and reads nothing but positions and
 * descriptors.
 */
#include "pointcloud/sift.h"
#include "pointcloud/reciprocal.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ezsift {

bool SIFT_IMG_DBL = false;
// The contrast threshold is in grey levels of the 0 to 255 image, since the pyramid is built from
// unscaled bytes. The curvature threshold is the ratio of the larger to the smaller principal
// curvature from which a point counts as lying on an edge.
float SIFT_CONTR_THR = 8.0f;
float SIFT_CURV_THR = 10.0f;

namespace {

// Two intervals per octave need four difference layers, because an extremum is compared with the
// layer below and the one above (so layers 1 and 2 are searched), and four differences need five
// Gaussian layers.
const int SIFT_INTVLS = 2;
const int GPYR_LAYERS = SIFT_INTVLS + 3;  // 5
const int DOG_LAYERS = SIFT_INTVLS + 2;   // 4
const float SIFT_SIGMA = 1.6f;
const int SIFT_MAX_INTERP_STEPS = 5;
const int SIFT_ORI_HIST_BINS = 36;
const float SIFT_ORI_PEAK_RATIO = 0.8f;
const float TWO_PI = 6.28318548f;

}  // namespace

// Estimates 1 / sqrt(x) from the float's bit pattern, sharpens it by two Newton steps and
// multiplies by x. Anything below 1e-8, negative values included, gives 0. The result is
// approximate, so replacing it by the exact root would slightly change descriptors and matches.
float fast_sqrt_f(float x)
{
    if ((double)x < 1e-8) return 0.0f;
    float xhalf = 0.5f * x;
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    i = 0x5f3759df - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    y = y * (1.5f - xhalf * y * y);
    y = y * (1.5f - xhalf * y * y);
    return x * y;
}

// Polynomial arc tangent giving about 0 to 2 pi, not -pi to pi. The angle is worked out for |y|
// and mirrored for negative y; for y = 1, x = 1, r is 0 and the result 0.785. The small term added
// to |y| prevents 0 / 0: a zero gradient gives about pi / 2, which is harmless because its
// magnitude is 0. Rounding can put the result a hair outside the range, which the histogram code
// allows for.
float fast_atan2_f(float y, float x)
{
    float absy = std::fabs(y) + 1.1920929e-7f;
    float r, angle;
    if (x >= 0.0f) {
        r = (x - absy) / (x + absy);
        angle = 0.785398185f;
    } else {
        r = (x + absy) / (absy - x);
        angle = 2.3561945f;
    }
    angle += (0.182099998f * r * r - 0.967499971f) * r;
    return y < 0.0f ? TWO_PI - angle : angle;
}

void double_original_image(bool doubleFirstOctave) { SIFT_IMG_DBL = doubleFirstOctave; }

// The fourth argument is ignored. Layer count, base blur and the orientation peak ratio are
// constants and cannot be set from here.
void init_sift_parameters(bool doubleFirstOctave, float contrastThreshold, float edgeRatio, float)
{
    SIFT_IMG_DBL = doubleFirstOctave;
    SIFT_CONTR_THR = contrastThreshold;
    SIFT_CURV_THR = edgeRatio;
}

template <typename T>
Image<T> Image<T>::upsample_2x() const
{
    // Output pixel X samples the input at X / 2, so even pixels are copies and odd ones are means
    // of their neighbours. A neighbour beyond the right or bottom edge is replaced by s00. For
    // bytes the mean is truncated: between 10 and 13 it is 11.5, stored as 11.
    Image<T> out(width * 2, height * 2);
    for (int Y = 0; Y < out.height; Y++)
        for (int X = 0; X < out.width; X++) {
            const int x0 = (int)(X * 0.5f), y0 = (int)(Y * 0.5f);
            const float dx = X * 0.5f - x0, dy = Y * 0.5f - y0;
            const float s00 = (float)at(y0, x0);
            const float s10 = x0 + 1 < width ? (float)at(y0, x0 + 1) : s00;
            const float s01 = y0 + 1 < height ? (float)at(y0 + 1, x0) : s00;
            const float s11 = x0 + 1 < width && y0 + 1 < height ? (float)at(y0 + 1, x0 + 1) : s00;
            out.at(Y, X) = (T)((s00 * (1 - dy) + s01 * dy) * (1 - dx) + (s10 * (1 - dy) + s11 * dy) * dx);
        }
    return out;
}

template <typename T>
Image<T> Image<T>::downsample_2x() const
{
    // Keeps every second pixel without smoothing, so the input must already be blurred enough to
    // avoid aliasing. An odd last row or column is dropped: width 5 becomes 2, made of columns 0
    // and 2.
    Image<T> out(width >> 1, height >> 1);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) out.at(y, x) = at(2 * y, 2 * x);
    return out;
}

// The member templates are defined in this source file, so other sources can link against them
// just for the pixel types instantiated here.
template class Image<unsigned char>;
template class Image<float>;

int build_octaves(const Image<unsigned char>& image, CArray<Image<unsigned char>>& octaves, bool doubled,
                  int nOctaves)
{
    // With doubling, octave 0 is the enlarged image and octave 1 a plain copy of the original,
    // which avoids resampling it twice. build_gaussian_pyramid takes its pixels from octave 0
    // alone and derives the lower octaves from blurred layers.
    octaves.resize(nOctaves);
    for (int o = 0; o < nOctaves; o++) {
        if (o == 0 && doubled) {
            octaves[0] = image.upsample_2x();
        } else if (o == 0 || (o == 1 && doubled)) {
            Image<unsigned char> copy(image.width, image.height);
            if (copy.data) std::memcpy(copy.data, image.data, (size_t)image.width * image.height);
            octaves[o] = std::move(copy);
        } else {
            octaves[o] = octaves[o - 1].downsample_2x();
        }
    }
    return 0;
}

void compute_gaussian_coefs(CArray<CArray<float>>& coefs, int nGpyrLayers)
{
    coefs.resize(nGpyrLayers);
    // k is the blur ratio of neighbouring layers, the square root of 2 for five layers, so that
    // the blur doubles after two steps. The layer count must be above 3, or the exponent divides
    // by zero.
    const float k = std::pow(2.0f, 1.0f / (float)(nGpyrLayers - 3));
    // The blur the input is taken to have already: 0.5 pixel, or 1 once enlarged. Layer 0 adds
    // just the rest, as variances add: sqrt(1.6 * 1.6 - 0.5 * 0.5) = 1.52, which gives a half
    // width of 5 and a kernel of 11 taps.
    const float p = SIFT_IMG_DBL ? 1.0f : 0.5f;
    for (int i = 0; i < nGpyrLayers; i++) {
        float sigma;
        if (i == 0) {
            sigma = std::sqrt(SIFT_SIGMA * SIFT_SIGMA - p * p);
        } else {
            // Later layers are blurred from the layer before, not from the image, so the kernel
            // holds just the difference of the variances. Layer 1 goes from 1.6 to 2.26 and needs
            // sqrt(5.12 - 2.56) = 1.6. This keeps the kernels short.
            float prev = SIFT_SIGMA * std::pow(k, (float)(i - 1));
            float cur = prev * k;
            sigma = std::sqrt(cur * cur - prev * prev);
        }
        const int g = 3.0f * sigma > 1.0f ? (int)std::ceil(3.0f * sigma) : 1;
        CArray<float>& c = coefs[i];
        c.resize(2 * g + 1);
        float sum = 0.0f;
        for (int j = 0; j <= 2 * g; j++) {
            float x = (float)(j - g) / sigma;
            // The second factor grows by a thousandth per tap, so mirrored taps are not equal;
            // folding the filter as if it were symmetric would change the results.
            c[j] = std::exp(-0.5f * x * x) * (1.0f + 0.001f * (float)j);
            sum += c[j];
        }
        // Taps summing to 1 keep the grey level of flat areas, so the contrast threshold means the
        // same on every layer.
        for (int j = 0; j <= 2 * g; j++) c[j] /= sum;
    }
}

// Filters the rows and writes the result transposed, so that a second call with w and h swapped
// filters the columns and turns the image upright again. Rows are extended by g copies of their
// end pixels, which spares the inner loop any edge test. src and dst must not overlap, and w must
// be at least 1.
void row_filter_transpose(const float* src, float* dst, int w, int h, const float* coef, int g)
{
    std::vector<float> row((size_t)w + 2 * (size_t)g);
    for (int y = 0; y < h; y++) {
        const float* s = src + (size_t)y * w;
        for (int k = 0; k < g; k++) {
            row[k] = s[0];
            row[(size_t)g + w + k] = s[w - 1];
        }
        std::memcpy(row.data() + g, s, sizeof(float) * (size_t)w);
        for (int x = 0; x < w; x++) {
            const float* r = row.data() + x;  // pixel x - g + k is r[k]
            float v = 0.0f;
            for (int k = 0; k <= 2 * g; k++) v += coef[k] * r[k];
            dst[(size_t)x * h + y] = v;
        }
    }
}

void gaussian_blur(const Image<float>& in, Image<float>& out, const CArray<float>& coef)
{
    const int w = in.width, h = in.height, g = (coef.count - 1) / 2;
    // The output is sized before the input is read, so in and out must be different images. coef
    // must have an odd count, 2 * g + 1.
    out.init(w, h);
    if (!w || !h) return;
    std::vector<float> tmp((size_t)w * h);
    row_filter_transpose(in.data, tmp.data(), w, h, coef.data, g);
    row_filter_transpose(tmp.data(), out.data, h, w, coef.data, g);
}

void build_gaussian_pyramid(CArray<Image<unsigned char>>& octaves, CArray<Image<float>>& gpyr, int nOctaves,
                            int nGpyrLayers)
{
    CArray<CArray<float>> coefs;
    compute_gaussian_coefs(coefs, nGpyrLayers);
    // Sized once before the loops, so that the references taken to its elements stay valid while
    // the layers are filled.
    gpyr.resize(nOctaves * nGpyrLayers);
    for (int o = 0; o < nOctaves; o++)
        for (int j = 0; j < nGpyrLayers; j++) {
            Image<float>& dst = gpyr[o * nGpyrLayers + j];
            if (o == 0 && j == 0) {
                const Image<unsigned char>& src = octaves[0];
                Image<float> f(src.width, src.height);
                for (size_t i = 0; i < (size_t)src.width * src.height; i++) f.data[i] = (float)src.data[i];
                gaussian_blur(f, dst, coefs[0]);
            } else if (j == 0) {
                // Layer SIFT_INTVLS has twice the base blur, 3.2 pixels; at half the resolution
                // that is 1.6 again, just what layer 0 of the new octave needs. The previous
                // octave must therefore be complete.
                dst = gpyr[(o - 1) * nGpyrLayers + SIFT_INTVLS].downsample_2x();
            } else {
                gaussian_blur(gpyr[o * nGpyrLayers + j - 1], dst, coefs[j]);
            }
        }
    // The byte images are no longer needed once the float pyramid stands, so the caller's array is
    // emptied.
    octaves.resize(0);
}

void build_dog_pyr(CArray<Image<float>>& gpyr, CArray<Image<float>>& dogPyr, int nOctaves, int nDogLayers)
{
    const int nGpyrLayers = nDogLayers + 1;
    dogPyr.resize(nOctaves * nDogLayers);
    for (int o = 0; o < nOctaves; o++)
        for (int j = 0; j < nDogLayers; j++) {
            const Image<float>& a = gpyr[o * nGpyrLayers + j + 1];
            const Image<float>& b = gpyr[o * nGpyrLayers + j];
            Image<float>& d = dogPyr[o * nDogLayers + j];
            // Both layers belong to one octave and have the same size. The difference is the more
            // blurred layer minus the less blurred one, so a bright blob gives a negative extremum
            // and a dark one a positive.
            d.init(a.width, a.height);
            for (size_t i = 0; i < (size_t)a.width * a.height; i++) d.data[i] = a.data[i] - b.data[i];
        }
}

void build_grd_rot_pyr(CArray<Image<float>>& gpyr, CArray<Image<float>>& grdPyr, CArray<Image<float>>& rotPyr,
                       int nOctaves, int nLayers)
{
    // The arrays use the same indexing as gpyr, but just layers 1 to nLayers are filled: those are
    // the layers a keypoint can lie on. Reading another layer here would find no gradients.
    const int nGpyrLayers = nLayers + 3;
    grdPyr.resize(nOctaves * nGpyrLayers);
    rotPyr.resize(nOctaves * nGpyrLayers);
    for (int o = 0; o < nOctaves; o++)
        for (int l = 1; l <= nLayers; l++) {
            const Image<float>& I = gpyr[o * nGpyrLayers + l];
            const int w = I.width, h = I.height;
            Image<float>& grd = grdPyr[o * nGpyrLayers + l];
            Image<float>& rot = rotPyr[o * nGpyrLayers + l];
            grd.init(w, h);
            rot.init(w, h);
            for (int r = 0; r < h; r++)
                for (int c = 0; c < w; c++) {
                    // Central differences are not halved, and at the image edge they become
                    // one-sided. The constant factor does no harm, as orientation peaks are judged
                    // relative to the largest bin and descriptors are normalised.
                    float dx = I.at(r, c + 1 < w ? c + 1 : w - 1) - I.at(r, c - 1 > 0 ? c - 1 : 0);
                    float dy = I.at(r + 1 < h ? r + 1 : h - 1, c) - I.at(r - 1 > 0 ? r - 1 : 0, c);
                    grd.at(r, c) = fast_sqrt_f(dx * dx + dy * dy);
                    rot.at(r, c) = fast_atan2_f(dy, dx);
                }
        }
}

namespace {

// The derivatives at one integer position and the offsets (xc, xr, xs) to the extremum of the
// quadratic fitted there. They are kept together so that the checks after the loop use values from
// one and the same position.
struct Evaluation {
    int r, c;
    float D, dx, dy, ds, dxx, dyy, dxy;
    float xc, xr, xs;
};

inline float clampedAt(const Image<float>& I, int r, int c)
{
    r = r < 0 ? 0 : (r >= I.height ? I.height - 1 : r);
    c = c < 0 ? 0 : (c >= I.width ? I.width - 1 : c);
    return I.at(r, c);
}

}  // namespace

// Fits a quadratic to the 3 x 3 x 3 neighbourhood and steps to the neighbouring pixel while the
// fitted extremum lies too far off. Row and column move, the layer never does, so it must have a
// layer on both sides. kpt is written just when the point passes every test; on false it is
// unchanged.
bool refine_local_extrema(CArray<Image<float>>& dogPyr, int, int nDogLayers, SiftKeypoint& kpt)
{
    const int octave = kpt.octave, layer = kpt.layer;
    const Image<float>& lo = dogPyr[octave * nDogLayers + layer - 1];
    const Image<float>& cur = dogPyr[octave * nDogLayers + layer];
    const Image<float>& hi = dogPyr[octave * nDogLayers + layer + 1];
    const int w = cur.width, h = cur.height;
    int r = (int)kpt.layer_row, c = (int)kpt.layer_col;

    Evaluation used{};
    bool have = false;
    for (int evals = 1;; evals++) {
        Evaluation e{};
        e.r = r;
        e.c = c;
        const float D = clampedAt(cur, r, c);
        e.D = D;
        e.dx = (clampedAt(cur, r, c + 1) - clampedAt(cur, r, c - 1)) * 0.5f;
        e.dy = (clampedAt(cur, r + 1, c) - clampedAt(cur, r - 1, c)) * 0.5f;
        e.ds = (clampedAt(hi, r, c) - clampedAt(lo, r, c)) * 0.5f;
        e.dxx = clampedAt(cur, r, c + 1) + clampedAt(cur, r, c - 1) - 2.0f * D;
        e.dyy = clampedAt(cur, r + 1, c) + clampedAt(cur, r - 1, c) - 2.0f * D;
        const float dss = clampedAt(hi, r, c) + clampedAt(lo, r, c) - 2.0f * D;
        e.dxy = (clampedAt(cur, r + 1, c + 1) - clampedAt(cur, r + 1, c - 1) - clampedAt(cur, r - 1, c + 1) +
                 clampedAt(cur, r - 1, c - 1)) * 0.25f;
        const float dxs = (clampedAt(hi, r, c + 1) - clampedAt(hi, r, c - 1) - clampedAt(lo, r, c + 1) +
                           clampedAt(lo, r, c - 1)) * 0.25f;
        const float dys = (clampedAt(hi, r + 1, c) - clampedAt(hi, r - 1, c) - clampedAt(lo, r + 1, c) +
                           clampedAt(lo, r - 1, c)) * 0.25f;
        // H = [[dxx dxy dxs] [dxy dyy dys] [dxs dys dss]], inverted by cofactors.
        const float c00 = e.dyy * dss - dys * dys, c01 = dxs * dys - e.dxy * dss, c02 = e.dxy * dys - e.dyy * dxs;
        // The matrix is symmetric, so six cofactors give the whole inverse, and the first three
        // also give the determinant.
        const float det = e.dxx * c00 + e.dxy * c01 + dxs * c02;
        if (std::fabs(det) < 1.17549435e-38f) {
            // Singular: the previous evaluation stands (the integer position at the first).
            if (!have) used = e;
            break;
        }
        const float c11 = e.dxx * dss - dxs * dxs, c12 = e.dxy * dxs - e.dxx * dys;
        const float c22 = e.dxx * e.dyy - e.dxy * e.dxy;
        const float inv = 1.0f / det;
        e.xc = -(c00 * e.dx + c01 * e.dy + c02 * e.ds) * inv;
        e.xr = -(c01 * e.dx + c11 * e.dy + c12 * e.ds) * inv;
        e.xs = -(c02 * e.dx + c12 * e.dy + c22 * e.ds) * inv;
        used = e;
        have = true;
        int nr = r, nc = c;
        // The step starts at 0.6 rather than at half a pixel, so an extremum midway between two
        // pixels does not make the position swing back and forth. The bounds keep the position at
        // least one pixel inside the image, where all neighbours exist.
        if (e.xc >= 0.6f && c < w - 2) nc++;
        else if (e.xc <= -0.6f && c > 1) nc--;
        if (e.xr >= 0.6f && r < h - 2) nr++;
        else if (e.xr <= -0.6f && r > 1) nr--;
        if (nr == r && nc == c) break;
        // A point that still wants to move after the fifth evaluation has not settled and is
        // dropped.
        if (evals >= SIFT_MAX_INTERP_STEPS) return false;
        r = nr;
        c = nc;
    }

    // Offsets can still be large here, since the layer is never stepped and a move at the border
    // is refused. From 1.5 on the fit is an extrapolation too far from its samples to be used.
    if (std::fabs(used.xc) >= 1.5f || std::fabs(used.xr) >= 1.5f || std::fabs(used.xs) >= 1.5f) return false;
    const float layer_row = (float)used.r + used.xr, layer_col = (float)used.c + used.xc;
    const float sub_layer = (float)layer + used.xs;
    if (sub_layer < 0.0f || sub_layer > (float)nDogLayers) return false;
    if (layer_row < 0.0f || layer_row > (float)(h - 1) || layer_col < 0.0f || layer_col > (float)(w - 1))
        return false;
    // The value of the quadratic at its extremum, not at the pixel. It must reach the full
    // threshold, whereas detect_keypoints lets candidates in from 0.8 of it, because the fit can
    // raise the value.
    const float contrast = used.D + 0.5f * (used.dx * used.xc + used.dy * used.xr + used.ds * used.xs);
    if (std::fabs(contrast) < SIFT_CONTR_THR) return false;
    const float trace = used.dxx + used.dyy;
    const float det2 = used.dxx * used.dyy - used.dxy * used.dxy;
    // A determinant of zero or less means curvatures of opposite sign or a flat direction, hence
    // no peak; leaving here also keeps the division below to positive values. With a ratio of 10
    // the limit is 11 * 11 / 10 = 12.1.
    if (det2 <= 0.0f) return false;
    const float R = SIFT_CURV_THR;
    if (trace * trace * ReciprocalNewton(det2) >= (R + 1.0f) * (R + 1.0f) * ReciprocalNewton(R)) return false;

    kpt.layer_row = layer_row;
    kpt.layer_col = layer_col;
    kpt.sub_layer = sub_layer;
    // The factor 0.5 is 1 / SIFT_INTVLS and must change with it. Sub-layer 2 gives 1.6 * 2 = 3.2
    // pixels of the octave.
    kpt.layer_scale = SIFT_SIGMA * std::pow(2.0f, sub_layer * 0.5f);
    // Converts octave pixels to pixels of the input image. Octave 2 has a factor of 4, so row 40
    // becomes 160; with doubling, octave 0 has a factor of 0.5 and octave 1 a factor of 1.
    const float norm = std::pow(2.0f, (float)(SIFT_IMG_DBL ? octave - 1 : octave));
    kpt.row = layer_row * norm;
    kpt.col = layer_col * norm;
    kpt.scale = kpt.layer_scale * norm;
    return true;
}

namespace {

// The smoothing of the raw histogram t into hist (ends clamped, no wrap-around).
float smoothHistogram(const float* t, float* hist, float& orientation)
{
    const int n = SIFT_ORI_HIST_BINS;
    auto T = [&](int i) { return t[i < 0 ? 0 : (i >= n ? n - 1 : i)]; };
    float best = 0.0f;
    int bestBin = 0;
    for (int i = 0; i < n; i++) {
        // Binomial weights 1, 4, 6, 4, 1 over 16; they sum to 1, so the histogram keeps its scale.
        hist[i] = (T(i - 2) + T(i + 2)) * 0.0625f + (T(i - 1) + T(i + 1)) * 0.25f + T(i) * 0.375f;
        if (i == 0 || hist[i] > best) {
            best = hist[i];
            bestBin = i;
        }
    }
    orientation = (float)bestBin * 0.174532935f;
    return best;
}

// Shares a vote between the two nearest of 36 bins of 10 degrees, whose centres lie at 5, 15, 25
// degrees and so on. An angle of 0 gives f = -0.5 and b = -1, so bins 35 and 0 get half each.
// Adding the bin count before the remainder keeps the index from going negative.
void voteAngle(float* t, float angle, float value)
{
    const float f = angle * 5.72957802f - 0.5f;
    const int b = (int)std::floor(f);
    const float frac = f - (float)b;
    t[(b + SIFT_ORI_HIST_BINS) % SIFT_ORI_HIST_BINS] += value * (1.0f - frac);
    t[(b + 1) % SIFT_ORI_HIST_BINS] += value * frac;
}

}  // namespace

float compute_orientation_hist_with_gradient(const Image<float>& grdImage, const Image<float>& rotImage,
                                             SiftKeypoint& kpt, float* hist)
{
    const int w = grdImage.width, h = grdImage.height;
    const int ri = (int)(kpt.layer_row + 0.5f), ci = (int)(kpt.layer_col + 0.5f);
    const float fr = kpt.layer_row - (float)ri, fc = kpt.layer_col - (float)ci;
    // The Gaussian weight has a sigma of 1.5 times the keypoint's scale and the window reaches
    // three sigmas, hence 4.5; the factor below is -1 / (2 * 1.5 * 1.5) over the squared scale. A
    // scale of 2.26 gives a radius of 10.
    const int R = (int)(4.5f * kpt.layer_scale);
    const float factor = -0.222222224f / (kpt.layer_scale * kpt.layer_scale);
    float t[SIFT_ORI_HIST_BINS] = {};
    for (int i = -R; i <= R; i++) {
        const int y = ri + i;
        // The outermost rows and columns are left out, as their gradients are one-sided.
        if (y <= 0 || y >= h - 1) continue;
        for (int j = -R; j <= R; j++) {
            const int x = ci + j;
            if (x <= 0 || x >= w - 1) continue;
            const float dj = (float)j - fc, di = (float)i - fr;
            const float weight = std::exp(factor * (dj * dj + di * di));
            voteAngle(t, rotImage.at(y, x), grdImage.at(y, x) * weight);
        }
    }
    return smoothHistogram(t, hist, kpt.orientation);
}

// The same histogram taken directly from a Gaussian layer, for use without gradient images. The
// border test is essential here, because the differences read one pixel to each side.
float compute_orientation_hist(const Image<float>& image, SiftKeypoint& kpt, float* hist)
{
    const int w = image.width, h = image.height;
    const int ri = (int)(kpt.layer_row + 0.5f), ci = (int)(kpt.layer_col + 0.5f);
    const float fr = kpt.layer_row - (float)ri, fc = kpt.layer_col - (float)ci;
    const int R = (int)(4.5f * kpt.layer_scale);
    const float factor = -0.222222224f / (kpt.layer_scale * kpt.layer_scale);
    float t[SIFT_ORI_HIST_BINS] = {};
    for (int i = -R; i <= R; i++) {
        const int y = ri + i;
        if (y <= 0 || y >= h - 1) continue;
        for (int j = -R; j <= R; j++) {
            const int x = ci + j;
            if (x <= 0 || x >= w - 1) continue;
            const float dx = image.at(y, x + 1) - image.at(y, x - 1);
            const float dy = image.at(y + 1, x) - image.at(y - 1, x);
            const float dj = (float)j - fc, di = (float)i - fr;
            const float weight = std::exp(factor * (dj * dj + di * di));
            voteAngle(t, fast_atan2_f(dy, dx), fast_sqrt_f(dx * dx + dy * dy) * weight);
        }
    }
    return smoothHistogram(t, hist, kpt.orientation);
}

void detect_keypoints(CArray<Image<float>>& dogPyr, CArray<Image<float>>& grdPyr, CArray<Image<float>>& rotPyr,
                      int nOctaves, int nDogLayers, CList<SiftKeypoint>& keypoints)
{
    // Cheap first test at 0.8 of the contrast threshold, 6.4 by default, which spares most pixels
    // the 26 comparisons.
    const float threshold = 0.8f * SIFT_CONTR_THR;
    const int nGpyrLayers = nDogLayers + 1;
    float hist[SIFT_ORI_HIST_BINS];
    for (int o = 0; o < nOctaves; o++)
        for (int j = 1; j < nDogLayers - 1; j++) {
            const Image<float>& below = dogPyr[o * nDogLayers + j - 1];
            const Image<float>& cur = dogPyr[o * nDogLayers + j];
            const Image<float>& above = dogPyr[o * nDogLayers + j + 1];
            const int w = cur.width, h = cur.height;
            for (int r = 1; r < h - 1; r++)
                for (int c = 1; c < w - 1; c++) {
                    const float v = cur.at(r, c);
                    const bool high = v >= threshold, low = v <= -threshold;
                    if (!high && !low) continue;
                    bool extremum = true;
                    for (int l = 0; l < 3 && extremum; l++) {
                        const Image<float>& L = l == 0 ? below : (l == 1 ? cur : above);
                        for (int dr = -1; dr <= 1 && extremum; dr++)
                            for (int dc = -1; dc <= 1; dc++) {
                                if (l == 1 && dr == 0 && dc == 0) continue;
                                const float n = L.at(r + dr, c + dc);
                                // The comparison is strict, so a neighbour of equal value rejects
                                // the point and a plateau yields no keypoint. Written as a
                                // negation, it also rejects a neighbour that is not a number.
                                if (high ? !(v > n) : !(v < n)) {
                                    extremum = false;
                                    break;
                                }
                            }
                    }
                    if (!extremum) continue;
                    SiftKeypoint kpt{};
                    kpt.octave = o;
                    kpt.layer = j;
                    kpt.layer_row = (float)r;
                    kpt.layer_col = (float)c;
                    if (!refine_local_extrema(dogPyr, nOctaves, nDogLayers, kpt)) continue;
                    const float max = compute_orientation_hist_with_gradient(
                        grdPyr[o * nGpyrLayers + kpt.layer], rotPyr[o * nGpyrLayers + kpt.layer], kpt, hist);
                    const float limit = SIFT_ORI_PEAK_RATIO * max;
                    for (int m = 0; m < SIFT_ORI_HIST_BINS; m++) {
                        const float hl = hist[m == 0 ? SIFT_ORI_HIST_BINS - 1 : m - 1];
                        const float hr = hist[m == SIFT_ORI_HIST_BINS - 1 ? 0 : m + 1];
                        // Every local peak above 0.8 of the largest bin gives a keypoint of its
                        // own, so one position can enter the list several times with different
                        // orientations. An all-zero histogram gives none.
                        if (hist[m] > limit && hist[m] > hl && hist[m] > hr) {
                            // Vertex of the parabola through the three bins, plus 0.5 for the bin
                            // centre. The middle bin is the largest, so the divisor is below zero.
                            // For m = 3 and the values 8, 10, 6 the shift is 1 / -6 = -0.17 and p
                            // = 3.33, or 33 degrees.
                            float p = (float)m + 0.5f * (hl - hr) / (hl - 2.0f * hist[m] + hr) + 0.5f;
                            if (p < 0.0f) p += (float)SIFT_ORI_HIST_BINS;
                            else if (p >= (float)SIFT_ORI_HIST_BINS) p -= (float)SIFT_ORI_HIST_BINS;
                            kpt.orientation = p * 0.174532935f;
                            kpt.magnitude = hist[m];
                            keypoints.Add(kpt);
                        }
                    }
                }
        }
}

// Builds a 4 x 4 grid of 8-bin gradient histograms, turned to the keypoint's orientation and
// scaled to its size. It walks the whole list, so every element must belong to the image these
// pyramids were built from.
void extract_descriptor(CArray<Image<float>>& grdPyr, CArray<Image<float>>& rotPyr, int, int nGpyrLayers,
                        CList<SiftKeypoint>& keypoints)
{
    // 6 x 6 cells (the 4 x 4 inner ones with a border for the trilinear spread) x 10 bins (bin 8
    // is bin 0 of the next turn).
    float acc[6][6][10];
    for (CElement<SiftKeypoint>* el = keypoints.first; el; el = el->next) {
        SiftKeypoint& kpt = el->data;
        const Image<float>& grd = grdPyr[kpt.octave * nGpyrLayers + kpt.layer];
        const Image<float>& rot = rotPyr[kpt.octave * nGpyrLayers + kpt.layer];
        const int w = grd.width, h = grd.height;
        const float s = 3.0f * kpt.layer_scale;
        // Half the diagonal of five cells of three scales each, 3 * 2.5 * sqrt(2) = 10.6: the
        // inner four cells plus half a cell of spread on each side, at any rotation.
        const int W = (int)(kpt.layer_scale * 10.6066017f + 0.5f);
        const int ri = (int)(kpt.layer_row + 0.5f), ci = (int)(kpt.layer_col + 0.5f);
        // Dividing by s here makes the rotation also convert pixels into cell units.
        const float cos_t = std::cos(kpt.orientation) / s, sin_t = std::sin(kpt.orientation) / s;
        std::memset(acc, 0, sizeof acc);
        // Clips the window so that samples stay off the outermost pixels of the image, with no
        // test inside the loops.
        const int i0 = -W > 1 - ri ? -W : 1 - ri, i1 = W < h - 2 - ri ? W : h - 2 - ri;
        const int j0 = -W > 1 - ci ? -W : 1 - ci, j1 = W < w - 2 - ci ? W : w - 2 - ci;
        for (int i = i0; i <= i1; i++)
            for (int j = j0; j <= j1; j++) {
                const float rr = (float)i + ((float)ri - kpt.layer_row);
                const float cc = (float)j + ((float)ci - kpt.layer_col);
                // rrot runs along the keypoint's orientation and crot across it. Swapping them
                // would reorder the descriptor and make it incomparable with ones computed before.
                const float rrot = cos_t * cc + sin_t * rr, crot = cos_t * rr - sin_t * cc;
                const float rbin = rrot + 1.5f, cbin = crot + 1.5f;
                // Bins between -1 and 4 floor to -1 to 3; with the shift by 1 and the upper
                // neighbour the indices are 0 to 5, just the size of acc.
                if (rbin <= -1.0f || rbin >= 4.0f || cbin <= -1.0f || cbin >= 4.0f) continue;
                float a = rot.at(ri + i, ci + j) - kpt.orientation;
                if (a < 0.0f) a += TWO_PI;
                const float obin = a * 1.27323949f;
                // Samples fade with distance from the centre by a Gaussian of two cells' sigma,
                // half the width of the grid, so small shifts of the window matter less.
                const float value = grd.at(ri + i, ci + j) * std::exp(-0.125f * (rrot * rrot + crot * crot));
                const int r0 = (int)std::floor(rbin), c0 = (int)std::floor(cbin), o0 = (int)std::floor(obin);
                const float fr = rbin - (float)r0, fc = cbin - (float)c0, fo = obin - (float)o0;
                if (o0 < 0 || o0 > 8) continue;  // an angle that is not a number
                for (int dr = 0; dr < 2; dr++) {
                    const float vr = value * (dr ? fr : 1.0f - fr);
                    for (int dc = 0; dc < 2; dc++) {
                        const float vc = vr * (dc ? fc : 1.0f - fc);
                        for (int dor = 0; dor < 2; dor++)
                            acc[r0 + 1 + dr][c0 + 1 + dc][o0 + dor] += vc * (dor ? fo : 1.0f - fo);
                    }
                }
            }
        float* d = kpt.descriptor;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                // Folds the wrapped bin back into bin 0 before copying. The border cells are not
                // copied; they just caught the share of samples falling outside the grid.
                acc[r + 1][c + 1][0] += acc[r + 1][c + 1][8];
                for (int o = 0; o < 8; o++) d[(r * 4 + c) * 8 + o] = acc[r + 1][c + 1][o];
            }
        float sum = 0.0f;
        for (int k = 0; k < 128; k++) sum += d[k] * d[k];
        // Capping values at 0.2 of the length limits the effect of a few strong gradients, such as
        // those from uneven lighting. The length is then taken anew, so that the final descriptor
        // has length 512.
        const float limit = 0.2f * fast_sqrt_f(sum);
        sum = 0.0f;
        for (int k = 0; k < 128; k++) {
            if (d[k] > limit) d[k] = limit;
            sum += d[k] * d[k];
        }
        const float n2 = fast_sqrt_f(sum);
        // A window without any gradient: a zero descriptor rather than 0 / 0.
        const float scale = n2 > 0.0f ? 512.0f / n2 : 0.0f;
        for (int k = 0; k < 128; k++) d[k] *= scale;
    }
}

// Appends to keypoints without clearing it, so pass an empty list when descriptors are wanted. The
// return value is 0 in every case; an empty or too small image simply adds nothing.
int sift_cpu(const Image<unsigned char>& image, CList<SiftKeypoint>& keypoints, bool extract_descriptors)
{
    const int side = image.width < image.height ? image.width : image.height;
    if (side < 1 || !image.data) return 0;
    // log2 of the shorter side, less 3, leaves at least 16 pixels in the last octave: 480 gives 8
    // - 3 = 5 octaves, down to 30 pixels, and a side below 16 gives none. Rounding to float first
    // keeps an exact power of two from being truncated to the number below. Doubling adds one
    // octave.
    int nOctaves = (int)(float)(std::log((double)side) * 1.4426950408889634) - 3;
    if (SIFT_IMG_DBL) nOctaves += 1;
    if (nOctaves < 1) return 0;
    CArray<Image<unsigned char>> octaves;
    CArray<Image<float>> gpyr, dogPyr, grdPyr, rotPyr;
    build_octaves(image, octaves, SIFT_IMG_DBL, nOctaves);
    build_gaussian_pyramid(octaves, gpyr, nOctaves, GPYR_LAYERS);
    build_dog_pyr(gpyr, dogPyr, nOctaves, DOG_LAYERS);
    build_grd_rot_pyr(gpyr, grdPyr, rotPyr, nOctaves, SIFT_INTVLS);
    detect_keypoints(dogPyr, grdPyr, rotPyr, nOctaves, DOG_LAYERS, keypoints);
    if (extract_descriptors) extract_descriptor(grdPyr, rotPyr, nOctaves, GPYR_LAYERS, keypoints);
    return 0;
}

int match_keypoints(CList<SiftKeypoint>& first, CList<SiftKeypoint>& second, CList<MatchPair>& matches)
{
    // The second list's descriptors side by side: the exhaustive search reads them once per
    // keypoint of the first.
    std::vector<const SiftKeypoint*> others;
    others.reserve(second.count > 0 ? second.count : 0);
    for (CElement<SiftKeypoint>* e = second.first; e; e = e->next) others.push_back(&e->data);
    std::vector<float> desc(others.size() * 128);
    for (size_t b = 0; b < others.size(); b++) std::memcpy(&desc[b * 128], others[b]->descriptor, 128 * sizeof(float));
    for (CElement<SiftKeypoint>* e = first.first; e; e = e->next) {
        const float* a = e->data.descriptor;
        // Both start at the largest float, which settles the short lists: with an empty second
        // list the ratio is 1 and nothing matches, while a single candidate leaves secondBest
        // there, so the ratio is near 0 and it is accepted.
        float best = FLT_MAX, secondBest = FLT_MAX;
        int r2 = 0, c2 = 0;
        for (size_t b = 0; b < others.size(); b++) {
            const float* d = &desc[b * 128];
            float dist = 0.0f;
            for (int k = 0; k < 128; k++) {
                const float diff = a[k] - d[k];
                dist += diff * diff;
            }
            if (dist < best) {
                secondBest = best;
                best = dist;
                r2 = (int)others[b]->row;
                c2 = (int)others[b]->col;
            } else if (dist < secondBest) {
                // A distance equal to the best lands here as well, so two equally good candidates
                // give a ratio of 1 and no match.
                secondBest = dist;
            }
        }
        const float q = best / secondBest;
        // Distances are squared, hence the root: 4000 against 10000 gives 0.4, whose root 0.63
        // passes. If both are 0 the ratio is not a number and the match is refused. The search
        // goes one way, so several keypoints of the first list may share a partner.
        if ((double)q < 1e-8 || fast_sqrt_f(q) < 0.649999976f)
            matches.Add({(int32_t)e->data.row, (int32_t)e->data.col, r2, c2});
    }
    return 0;
}

// Compares whole-pixel positions, so pairs from keypoints that share a position but differ in
// orientation count as the same.
bool same_match_pair(const MatchPair& a, const MatchPair& b)
{
    return a.r1 == b.r1 && a.c1 == b.c1 && a.r2 == b.r2 && a.c2 == b.c2;
}

}  // namespace ezsift
