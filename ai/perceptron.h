// Multi-layer perceptrons of the scripts' learning built-ins: fully connected hidden layers of
// equal size and an output layer of sigmoid neurons, random initial weights normalised per
// neuron, a back-propagation step with a gain on the output layer, and sets of networks with an
// acceptance interval per output.
//
// Network block (little-endian int32 and float32): size, layers, inputs, outputs, then for each
// neuron in order (hidden layer 0, 1, ..., the outputs) its weight count and its weights. A set
// file: nb, outputs, nb network blocks, nb x outputs lower bounds, nb x outputs upper bounds.
// Readers check every count against the shape (layer 0 neurons take `inputs` weights, every
// other `size`) and against what is left of a memory image before allocating or reading: a
// truncated or inconsistent block is refused and the network or set is left empty.
#pragma once

#include <cstdio>

// A script file handle: a file, or a memory image read from a position.
struct WARPFILE {
    FILE* file = nullptr;
    const unsigned char* data = nullptr;
    long position = 0;
    long size = 0;
    // A file's bytes read ahead by the text readers (scriptlib/script_files.h): buffer[ahead] to
    // buffer[aheadEnd - 1] come next, before the stream's own position. Every read of the handle
    // takes them first; telling counts them and a seek or a write drops them.
    unsigned char* buffer = nullptr;
    long ahead = 0, aheadEnd = 0;
};
constexpr long WARP_AHEAD_BYTES = 65536;

// A handle over size bytes of data (the mode is ignored); data stays the caller's.
WARPFILE* WARPfopenMem(const void* data, const char* mode, long size);
// fread on a file; from memory, the bytes that are left (the rest of dst keeps its bytes, as at
// the end of a file) and the position advanced past them. Returns size x n in both cases.
long WARPfread(void* dst, long size, long n, WARPFILE* wf);
// Closes the file when there is one and deletes the handle.
void WARPfclose(WARPFILE* wf);
// Reads exactly bytes into dst; false (dst unchanged past what was read) when the file or image
// ends first.
bool WARPreadExactly(void* dst, long bytes, WARPFILE* wf);

// Limits of what init and the readers accept.
constexpr int MLP_MAX_WIDTH = 65536;            // inputs, size, outputs
constexpr int MLP_MAX_LAYERS = 1024;
constexpr long long MLP_MAX_WEIGHTS = 1LL << 26;  // all the weights of a network
constexpr int MLP_SETS = 256;
constexpr int MLP_MAX_NETWORKS = 4096;

class Neuron {
public:
    float* weights = nullptr;
    float sum = 0.0f;
    float output = 0.0f;
    int count = 0;

    // n weights 0.002 x (rand() % 1000) - 1, the last one 0, all divided by the length of the
    // first n - 1. False (no weights) for n < 2: the length would be 0.
    bool init(int n);
    // Reads the count and the weights; false (no weights) when the count is not `expected` or
    // the data ends.
    bool load(WARPFILE* wf, int expected);
    void free();
};

class MultiLayersPerceptron {
public:
    int size = 0;
    int layers = 0;
    int inputs = 0;
    int outputs = 0;
    int owned = -1;
    Neuron* neurons = nullptr;
    float kf = 0.01f;

    MultiLayersPerceptron() = default;
    ~MultiLayersPerceptron() { free(); }
    MultiLayersPerceptron(const MultiLayersPerceptron&) = delete;
    MultiLayersPerceptron& operator=(const MultiLayersPerceptron&) = delete;

    // False (nothing allocated) with fewer than one hidden layer, fewer than two weights for a
    // neuron (inputs or size below 2), no output or sizes past the limits above.
    bool init(int inputs, int size, int layers, int outputs);
    int count() const { return neurons ? size * layers + outputs : 0; }
    // Forward pass over `inputs` values: the sum (before the sigmoid) of output 0.
    float result(const float* in);
    // Forward pass; the sigmoid of every output into out.
    void results(const float* in, float* out);
    // One back-propagation step after a forward pass: target for every output, or one each.
    void correction(float rate, float target);
    void corrections(float rate, const float* targets);
    bool save(FILE* f) const;
    // Replaces the network by a block read from wf; false (network empty) when it is refused.
    bool load(WARPFILE* wf);
    void free();

private:
    void forward(const float* in);
    void step(float rate, const float* targets, bool one);
};

class MultiLayersPerceptronMultiple {
public:
    MultiLayersPerceptron* networks = nullptr;
    float* lower = nullptr;
    float* upper = nullptr;
    int outputs = 1;
    int nb = 0;

    ~MultiLayersPerceptronMultiple() { free(); }

    // nb networks of one shape (a used set is freed first); false, set empty, when refused.
    bool init(int nb, int inputs, int size, int layers, int outputs);
    void free();
    bool load(WARPFILE* wf);
    bool save(FILE* f) const;
    // Bounds no value satisfies, for every network or for network n.
    void reset();
    void reset(int n);
    // Whether the outputs for in lie within the bounds: of every network, of network n, of
    // output k of network n. Numbers out of range: false.
    bool is(const float* in);
    bool is(const float* in, int n);
    bool is(const float* in, int n, int k);
    // Widens the bounds to the outputs for in: of every network, of network n.
    void bornes(const float* in);
    void bornes(int n, const float* in);

private:
    // The tested values of network n for in: result() with one output, results() with several.
    void values(int n, const float* in, float* v);
};

extern MultiLayersPerceptronMultiple MLPs[MLP_SETS];
