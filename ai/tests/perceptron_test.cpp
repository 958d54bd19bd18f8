/*
 * Tests the perceptron from a single neuron through one network to a set of networks with
 * acceptance bounds, and the in-memory file reader that sets are loaded from. Tests that build
 * networks seed std::rand first, so that a run can be repeated. The set test saves through a real
 * file, reads the bytes back and loads them from memory, then feeds damaged copies of the same
 * bytes to the loader.
 */
#include "ai/perceptron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string scratch(const char* name) { return std::string(KESTOMAR_TEST_SCRATCH) + "/mlp_" + name; }

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> bytesOf(const std::string& path)
{
    std::vector<unsigned char> v;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return v;
    // An int, because a char could not tell the byte 0xFF from EOF.
    int c;
    while ((c = std::getc(f)) != EOF) v.push_back((unsigned char)c);
    std::fclose(f);
    return v;
}

TEST(Perceptron, NeuronStartsNormalised)
{
    std::srand(87);
    Neuron n;
    ASSERT_TRUE(n.init(3));
    // The last of the three weights starts at 0, and the other two form a vector of length 1.
    EXPECT_EQ(n.weights[2], 0.0f);
    EXPECT_NEAR(n.weights[0] * n.weights[0] + n.weights[1] * n.weights[1], 1.0f, 1e-6f);
    n.free();
    EXPECT_FALSE(n.init(1));  // one weight: no length to normalise by
    EXPECT_EQ(n.weights, nullptr);
}

TEST(Perceptron, RefusedShapes)
{
    struct Case {
        const char* name;
        int inputs, size, layers, outputs;
    };
    const Case cases[] = {
        {"no hidden layer", 3, 4, 0, 1}, {"one input", 1, 4, 1, 1}, {"one neuron a layer", 3, 1, 2, 1},
        {"no output", 3, 4, 1, 0},       {"absurd size", 3, 1 << 20, 2, 1},
    };
    for (const Case& c : cases) {
        MultiLayersPerceptron m;
        EXPECT_FALSE(m.init(c.inputs, c.size, c.layers, c.outputs)) << c.name;
        // A refused shape must leave no neuron array behind.
        EXPECT_EQ(m.neurons, nullptr) << c.name;
    }
}

TEST(Perceptron, ResultIsTheSumAndResultsItsSigmoid)
{
    std::srand(3);
    MultiLayersPerceptron m;
    ASSERT_TRUE(m.init(3, 4, 2, 1));
    const float in[3] = {0.5f, -2.0f, 1.5f};
    // result gives the output neuron's raw sum, while results writes the value after the sigmoid:
    // a sum of 0 would come out as 0.5.
    const float sum = m.result(in);
    float out = 0;
    m.results(in, &out);
    EXPECT_NEAR(out, 1.0f / (1.0f + std::exp(-sum)), 1e-6f);
}

TEST(Perceptron, TrainingMovesTheOutputTowardTheTarget)
{
    std::srand(11);
    MultiLayersPerceptron m;
    ASSERT_TRUE(m.init(2, 3, 1, 1));
    const float in[2] = {1.0f, 0.25f};
    // The hidden neurons come first in the array, so with 3 neurons in 1 layer the output neuron
    // is at index 3.
    Neuron& top = m.neurons[m.size * m.layers];
    // The forward pass comes first, because the output it leaves in the neuron is used for the
    // target and for the expected step.
    m.result(in);
    // A copy is needed, as correction changes the weights in place.
    std::vector<float> before(top.weights, top.weights + top.count);
    const float o = top.output;
    m.correction(0.5f, o + 0.2f);
    // d = (t - o) o (o - 1) < 0: each weight grew by the same amount, then all were divided by
    // one length: w' = (w + c) / L for one c and one L.
    const float c = (0.5f * m.kf) * (0.2f * o * (1 - o)) * o;
    // L is solved from weight 0, so the check at k = 0 holds by construction; the other weights
    // are the ones that prove a common c and L.
    const float L = (before[0] + c) / top.weights[0];
    for (int k = 0; k < top.count; k++) EXPECT_NEAR((before[(size_t)k] + c) / L, top.weights[k], 1e-5f) << k;
}

TEST(Perceptron, SetsReadBackBitForBit)
{
    std::srand(5);
    MultiLayersPerceptronMultiple s;
    ASSERT_TRUE(s.init(3, 4, 5, 2, 2));
    const float in[4] = {0.1f, 0.2f, -0.3f, 0.4f};
    s.bornes(in);
    // A value other than the default 0.01, so that the check after loading can tell a stored kf
    // from a fresh one.
    for (int i = 0; i < s.nb; i++) s.networks[i].kf = 0.5f;
    const std::string path = scratch("set.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(s.save(f));
    std::fclose(f);
    const std::vector<unsigned char> bytes = bytesOf(path);

    MultiLayersPerceptronMultiple r;
    WARPFILE* wf = WARPfopenMem(bytes.data(), "rb", (long)bytes.size());
    ASSERT_TRUE(r.load(wf));
    // The loader must use up the image exactly, with no bytes left over.
    EXPECT_EQ(wf->position, (long)bytes.size());
    WARPfclose(wf);
    ASSERT_EQ(r.nb, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(r.networks[i].kf, 0.01f);  // not stored
        for (int j = 0; j < s.networks[i].count(); j++)
            EXPECT_EQ(std::memcmp(r.networks[i].neurons[j].weights, s.networks[i].neurons[j].weights,
                                  4 * (size_t)s.networks[i].neurons[j].count),
                      0);
    }
    // Three networks with two outputs each make six floats per bound.
    EXPECT_EQ(std::memcmp(r.lower, s.lower, 4 * 6), 0);
    EXPECT_EQ(std::memcmp(r.upper, s.upper, 4 * 6), 0);
    EXPECT_TRUE(r.is(in));

    // Damaged images: every truncation, and counts that do not fit the shape or the image.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        WARPFILE* w = WARPfopenMem(bytes.data(), "rb", (long)cut);
        EXPECT_FALSE(r.load(w)) << cut;
        // A failed load also empties the set, which held three networks before the first cut.
        EXPECT_EQ(r.nb, 0);
        WARPfclose(w);
    }
    struct Patch {
        const char* name;
        size_t offset;
        int32_t value;
    };
    const Patch patches[] = {
        {"2^30 networks", 0, 1 << 30},  {"negative outputs", 4, -2},  {"layers 0", 12, 0},
        {"huge size", 8, 1 << 28},      {"weight count", 8 + 16, 9}, {"outputs unlike the set", 8 + 12, 1},
    };
    for (const Patch& p : patches) {
        // Each case starts from the intact bytes, so only one count is wrong at a time. The set's
        // own two counts fill bytes 0 to 7, and the first network starts at byte 8.
        std::vector<unsigned char> b = bytes;
        std::memcpy(&b[p.offset], &p.value, 4);
        WARPFILE* w = WARPfopenMem(b.data(), "rb", (long)b.size());
        EXPECT_FALSE(r.load(w)) << p.name;
        WARPfclose(w);
    }
}

TEST(Perceptron, BoundsAcceptWhatWasFixed)
{
    // One network, one output: the tested value is the output's sum.
    std::srand(9);
    MultiLayersPerceptronMultiple s;
    ASSERT_TRUE(s.init(1, 2, 3, 1, 1));
    const float a[2] = {1, 0}, b[2] = {0, 1};
    EXPECT_FALSE(s.is(a));  // unset bounds accept nothing
    // After one sample the lower and upper bound are the same value, so accepting it again shows
    // that the bounds are inclusive.
    s.bornes(a);
    EXPECT_TRUE(s.is(a));
    EXPECT_FALSE(s.is(a, 1));  // no network 1
    EXPECT_FALSE(s.is(a, 0, 1));
    // A second sample widens the interval to span both values instead of replacing it.
    s.bornes(b);
    const float va = s.networks[0].result(a), vb = s.networks[0].result(b);
    EXPECT_EQ(s.lower[0], std::fmin(va, vb));
    EXPECT_EQ(s.upper[0], std::fmax(va, vb));
    s.reset();
    EXPECT_FALSE(s.is(a));
}

TEST(Perceptron, MemoryReadsStopAtTheEnd)
{
    const unsigned char image[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    WARPFILE* wf = WARPfopenMem(image, "rb", 24);
    wf->position = 10;
    unsigned char out[12];
    // The return value counts bytes, not items: 4 * 3 = 12. Starting at position 10, the first
    // byte read is 11.
    EXPECT_EQ(WARPfread(out, 4, 3, wf), 12);
    EXPECT_EQ(wf->position, 22);
    EXPECT_EQ(out[0], 11);
    // Only 23 and 24 are copied, yet the result is still 12; out[2] to out[11] keep 13 to 22 from
    // the first read.
    EXPECT_EQ(WARPfread(out, 4, 3, wf), 12);  // two bytes left: the rest keeps its bytes
    EXPECT_EQ(wf->position, 24);
    EXPECT_EQ(out[1], 24);
    EXPECT_EQ(out[2], 13);
    EXPECT_EQ(out[11], 22);
    WARPfclose(wf);
}

}  // namespace
