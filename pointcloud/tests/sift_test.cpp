#include "pointcloud/sift.h"

#include "cloud_fixtures.h"
#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace ezsift;

namespace {

std::vector<SiftKeypoint> keypointsOf(const Image<unsigned char>& img, bool doubled, bool descriptors = true)
{
    double_original_image(doubled);
    CList<SiftKeypoint> list;
    sift_cpu(img, list, descriptors);
    std::vector<SiftKeypoint> v;
    for (CElement<SiftKeypoint>* e = list.first; e; e = e->next) v.push_back(e->data);
    return v;
}

// A quarter turn clockwise: pixel (r, c) goes to (c, H - 1 - r).
Image<unsigned char> turned(const Image<unsigned char>& a)
{
    Image<unsigned char> b(a.height, a.width);
    for (int r = 0; r < a.height; r++)
        for (int c = 0; c < a.width; c++) b.at(c, a.height - 1 - r) = a.at(r, c);
    return b;
}

// Half size by 2 x 2 averages: pixel centre (r, c) goes to ((r - 0.5) / 2, (c - 0.5) / 2).
Image<unsigned char> halved(const Image<unsigned char>& a)
{
    Image<unsigned char> b(a.width / 2, a.height / 2);
    for (int r = 0; r < b.height; r++)
        for (int c = 0; c < b.width; c++)
            b.at(r, c) = (unsigned char)((a.at(2 * r, 2 * c) + a.at(2 * r + 1, 2 * c) + a.at(2 * r, 2 * c + 1) +
                                          a.at(2 * r + 1, 2 * c + 1) + 2) / 4);
    return b;
}

// Share of the keypoints that come back within dist pixels and 20 % of scale after mapping.
template <class Map>
float repeatability(const std::vector<SiftKeypoint>& a, const std::vector<SiftKeypoint>& b, Map map,
                    float scaleFactor, float minScale, float dist)
{
    int total = 0, found = 0;
    for (const SiftKeypoint& k : a) {
        if (k.scale < minScale) continue;
        total++;
        float r, c;
        map(k.row, k.col, r, c);
        const float s = k.scale * scaleFactor;
        for (const SiftKeypoint& m : b)
            if (std::fabs(m.row - r) <= dist && std::fabs(m.col - c) <= dist &&
                (m.row - r) * (m.row - r) + (m.col - c) * (m.col - c) <= dist * dist && std::fabs(m.scale - s) <= 0.2f * s) {
                found++;
                break;
            }
    }
    return total ? (float)found / (float)total : 0.0f;
}

}  // namespace

TEST(Sift, FastFunctionsAndKernels)
{
    EXPECT_EQ(fast_sqrt_f(0.0f), 0.0f);
    EXPECT_EQ(fast_sqrt_f(5e-9f), 0.0f);
    for (float x : {1e-4f, 0.5f, 2.0f, 100.0f, 65025.0f}) EXPECT_NEAR(fast_sqrt_f(x), std::sqrt(x), 1e-5f * std::sqrt(x));
    for (int i = 0; i < 64; i++) {
        float a = (float)i * 0.0981748f;
        float got = fast_atan2_f(std::sin(a), std::cos(a));
        float d = std::fabs(got - a);
        EXPECT_LT(std::min(d, 6.2831853f - d), 0.0065f) << a;  // the approximation's own error
        EXPECT_GE(got, -2e-6f);  // at angle 0 the formula lands a hair below 0
        EXPECT_LT(got, 6.2831855f);
    }

    double_original_image(false);
    CArray<CArray<float>> coefs;
    compute_gaussian_coefs(coefs, 5);
    const int radii[5] = {5, 5, 7, 10, 14};
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(coefs[i].count, 2 * radii[i] + 1) << i;
        float sum = 0;
        for (int j = 0; j < coefs[i].count; j++) sum += coefs[i][j];
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        EXPECT_GT(coefs[i][coefs[i].count - 1], coefs[i][0]);  // heavier on the right
    }
    double_original_image(true);
    compute_gaussian_coefs(coefs, 5);
    EXPECT_EQ(coefs[0].count, 9);  // sigma 1.249, radius 4
}

TEST(Sift, ImagesPyramidsAndEmptyCases)
{
    // Up- and downsampling of a small image.
    Image<unsigned char> a(2, 2);
    a.at(0, 0) = 0;
    a.at(0, 1) = 100;
    a.at(1, 0) = 200;
    a.at(1, 1) = 40;
    Image<unsigned char> up = a.upsample_2x();
    ASSERT_EQ(up.width, 4);
    EXPECT_EQ(up.at(0, 1), 50);
    EXPECT_EQ(up.at(1, 1), 85);
    EXPECT_EQ(up.at(0, 3), 100);   // past the last column: the lower corner's value
    EXPECT_EQ(up.at(3, 3), 40);
    Image<unsigned char> down = up.downsample_2x();
    EXPECT_EQ(down.at(1, 0), 200);

    // A row filter writes transposed, with the ends padded.
    const float src[3] = {1, 2, 3}, tap[3] = {0.25f, 0.5f, 0.25f};
    float dst[3];
    row_filter_transpose(src, dst, 3, 1, tap, 1);
    EXPECT_FLOAT_EQ(dst[0], 1.25f);
    EXPECT_FLOAT_EQ(dst[2], 2.75f);

    // Uniform pictures and pictures under 16 pixels (8 doubled) give nothing.
    Image<unsigned char> flat(64, 64);
    std::memset(flat.data, 128, 64 * 64);
    EXPECT_TRUE(keypointsOf(flat, false).empty());
    EXPECT_TRUE(keypointsOf(flat, true).empty());
    RgbaPicture logo = MagickPicture("logo:");
    Image<unsigned char> g = GreyOf(logo);
    Image<unsigned char> tiny(15, 40);
    for (int r = 0; r < 40; r++)
        for (int c = 0; c < 15; c++) tiny.at(r, c) = g.at(200 + r, 300 + c);
    EXPECT_TRUE(keypointsOf(tiny, false).empty());
}

TEST(Sift, KeypointsOnRealPictures)
{
    SKIP_HEAVY_UNDER_TSAN();
    RgbaPicture logo = MagickPicture("logo:");
    ASSERT_EQ(logo.width, 640);
    Image<unsigned char> g = GreyOf(logo);
    std::vector<SiftKeypoint> k = keypointsOf(g, true);
    ASSERT_GT(k.size(), 100u);
    int twoPeaks = 0;
    for (size_t i = 0; i < k.size(); i++) {
        const SiftKeypoint& p = k[i];
        // Positions in the input image from the octave's own ones.
        const float norm = std::pow(2.0f, (float)p.octave - 1.0f);
        EXPECT_FLOAT_EQ(p.row, p.layer_row * norm);
        EXPECT_TRUE(p.layer == 1 || p.layer == 2);
        EXPECT_GE(p.orientation, 0.0f);
        EXPECT_LT(p.orientation, 6.2831855f);
        float n = 0;
        for (float d : p.descriptor) {
            EXPECT_GE(d, 0.0f);
            n += d * d;
        }
        EXPECT_NEAR(std::sqrt(n), 512.0f, 1.0f);
        if (i > 0 && k[i - 1].row == p.row && k[i - 1].col == p.col && k[i - 1].orientation != p.orientation) twoPeaks++;
    }
    EXPECT_GT(twoPeaks, 0);  // one location, several orientations
}

// After a quarter turn 60 % of the keypoints come back within 2 pixels and 20 % of scale; after
// halving, 40 % of those of scale 3 pixels and more; matches follow the known turn.
TEST(Sift, RepeatabilityAndMatching)
{
    SKIP_HEAVY_UNDER_TSAN();
    std::vector<const char*> names = {"wizard:", "logo:"};
    if (FIXTURE_SCALE > 1) names.pop_back();  // one picture under the sanitizers
    for (const char* name : names) {
        Image<unsigned char> g = GreyOf(MagickPicture(name));
        ASSERT_GT(g.width, 0);
        const int H = g.height;
        std::vector<SiftKeypoint> a = keypointsOf(g, true), b = keypointsOf(turned(g), true);
        float turn = repeatability(a, b, [H](float r, float c, float& R, float& C) { R = c; C = (float)(H - 1) - r; },
                                   1.0f, 0.0f, 2.0f);
        EXPECT_GE(turn, 0.6f) << name;
        std::vector<SiftKeypoint> h = keypointsOf(halved(g), true);
        float half = repeatability(a, h, [](float r, float c, float& R, float& C) { R = (r - 0.5f) * 0.5f; C = (c - 0.5f) * 0.5f; },
                                   0.5f, 3.0f, 2.0f);
        EXPECT_GE(half, 0.4f) << name;
        std::printf("%s: %zu keypoints, turn %.2f, half %.2f\n", name, a.size(), turn, half);

        CList<SiftKeypoint> la, lb;
        for (auto& k : a) la.Add(k);
        for (auto& k : b) lb.Add(k);
        CList<MatchPair> matches;
        match_keypoints(la, lb, matches);
        int good = 0;
        for (CElement<MatchPair>* e = matches.first; e; e = e->next) {
            const MatchPair& m = e->data;
            if (std::abs(m.r2 - m.c1) <= 2 && std::abs(m.c2 - (H - 1 - m.r1)) <= 2) good++;
        }
        ASSERT_GT(matches.count, 20) << name;
        EXPECT_GE((float)good / (float)matches.count, 0.8f) << name;
        std::printf("%s: %d matches, %d fit the turn\n", name, matches.count, good);
    }
}

TEST(Sift, MatchingRules)
{
    CList<SiftKeypoint> first, none, one;
    SiftKeypoint k{};
    k.row = 10.7f;
    k.col = 3.2f;
    for (int i = 0; i < 128; i++) k.descriptor[i] = (float)i;
    first.Add(k);
    CList<MatchPair> m;
    match_keypoints(first, none, m);
    EXPECT_EQ(m.count, 0);  // nothing to match
    SiftKeypoint o = k;
    o.row = 5.9f;
    o.col = 8.1f;
    o.descriptor[0] += 30.0f;
    one.Add(o);
    match_keypoints(first, one, m);
    ASSERT_EQ(m.count, 1);  // a single candidate passes the ratio test
    EXPECT_TRUE(same_match_pair(m.first->data, MatchPair{10, 3, 5, 8}));
    // Two equal candidates: the ratio is 1 and there is no match.
    one.Add(o);
    CList<MatchPair> m2;
    match_keypoints(first, one, m2);
    EXPECT_EQ(m2.count, 0);
}

// An angle in the first half-bin splits its vote between bins 35 and 0.
TEST(Sift, OrientationHistogramWrapsAround)
{
    Image<float> grd(30, 30), rot(30, 30);
    for (int i = 0; i < 900; i++) {
        grd.data[i] = 1.0f;
        rot.data[i] = 0.05f;  // f = -0.21: 79 % to bin 0, 21 % to bin 35
    }
    SiftKeypoint k{};
    k.layer_row = k.layer_col = 15;
    k.layer_scale = 1.6f;
    float hist[36];
    float max = compute_orientation_hist_with_gradient(grd, rot, k, hist);
    EXPECT_EQ(max, hist[0]);
    EXPECT_EQ(k.orientation, 0.0f);
    EXPECT_GT(hist[35], 0.0f);
    EXPECT_GT(hist[0], hist[35]);
    EXPECT_GT(hist[35], hist[2]);  // the smoothing does not wrap: bin 35 keeps only its own side
    for (float h : hist) EXPECT_GE(h, 0.0f);
}

// A window without gradients gives a zero descriptor, not 0 / 0.
TEST(Sift, DescriptorOfAFlatWindow)
{
    CArray<Image<float>> grd, rot;
    grd.resize(5);
    rot.resize(5);
    grd[1].init(40, 40);
    rot[1].init(40, 40);
    CList<SiftKeypoint> list;
    SiftKeypoint k{};
    k.layer = 1;
    k.layer_row = k.layer_col = 20;
    k.layer_scale = 2;
    list.Add(k);
    extract_descriptor(grd, rot, 1, 5, list);
    for (float d : list.first->data.descriptor) EXPECT_EQ(d, 0.0f);
}
