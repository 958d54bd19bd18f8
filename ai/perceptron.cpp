// Multi-layer perceptrons, their sets and the memory side of script file handles.
#include "ai/perceptron.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Evaluates, trains and stores fully connected networks, and accepts or refuses an input by
// comparing network outputs with learned bounds. A network keeps its neurons in one array, layer
// after layer with the outputs last. A forward pass leaves the sum and output of each neuron
// there, and the training step reads them, so a pass has to come first. A set asks its networks
// for values, widens its bounds from samples and later tests new inputs against them. Loading goes
// through a handle that hides whether the bytes come from a file or from memory.
MultiLayersPerceptronMultiple MLPs[MLP_SETS];

WARPFILE* WARPfopenMem(const void* data, const char* mode, long size)
{
    (void)mode;
    WARPFILE* wf = new WARPFILE;
    wf->data = static_cast<const unsigned char*>(data);
    wf->size = size < 0 ? 0 : size;
    return wf;
}

namespace {

// Bytes actually read into dst.
long readSome(void* dst, long bytes, WARPFILE* wf)
{
    if (bytes <= 0) return 0;
    if (wf->file) {
        // Bytes read ahead lie before the stream's own position, so they go out first and fread
        // supplies the rest: 10 wanted with 4 ahead takes 4 from the buffer and 6 from the stream.
        long n = wf->aheadEnd - wf->ahead < bytes ? wf->aheadEnd - wf->ahead : bytes;
        if (n > 0) std::memcpy(dst, wf->buffer + wf->ahead, (size_t)n);
        wf->ahead += n;
        if (n < bytes) n += (long)std::fread(static_cast<unsigned char*>(dst) + n, 1, (size_t)(bytes - n), wf->file);
        return n;
    }
    const long left = wf->data && wf->position < wf->size ? wf->size - wf->position : 0;
    const long n = bytes < left ? bytes : left;
    // what lies past the image is not read: dst keeps those bytes, as at the end of a file
    if (n > 0) std::memcpy(dst, wf->data + wf->position, (size_t)n);
    wf->position += n;
    return n;
}

bool readInt(WARPFILE* wf, int32_t* v) { return WARPreadExactly(v, 4, wf); }

// Whether a memory image still holds bytes; a file is trusted until it ends.
bool holds(WARPFILE* wf, long long bytes)
{
    return wf->file || (bytes >= 0 && bytes <= (long long)(wf->size - wf->position));
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

void normalise(Neuron& n)
{
    // The last weight is left out of the length but is scaled with the others: 3, 4, 10 has length
    // 5 and becomes 0.6, 0.8, 2.
    float len = 0.0f;
    for (int k = 0; k + 1 < n.count; k++) len += n.weights[k] * n.weights[k];
    len = std::sqrt(len);
    if (!(len > 0.0f)) return;  // every weight 0: nothing to scale
    for (int k = 0; k < n.count; k++) n.weights[k] /= len;
}

bool shapeOk(int inputs, int size, int layers, int outputs)
{
    if (layers < 1 || layers > MLP_MAX_LAYERS || inputs < 2 || size < 2 || outputs < 1) return false;
    if (inputs > MLP_MAX_WIDTH || size > MLP_MAX_WIDTH || outputs > MLP_MAX_WIDTH) return false;
    // The widths are limited before this, which keeps the 64-bit products from overflowing. Inputs
    // 10, size 20, 2 layers and 3 outputs give 200 + 400 + 60 = 660 weights.
    const long long weights = (long long)inputs * size + (long long)size * size * (layers - 1) + (long long)size * outputs;
    return weights <= MLP_MAX_WEIGHTS;
}

}  // namespace

long WARPfread(void* dst, long size, long n, WARPFILE* wf)
{
    if (size <= 0 || n <= 0 || !wf) return 0;
    readSome(dst, size * n, wf);
    return size * n;
}

void WARPfclose(WARPFILE* wf)
{
    if (!wf) return;
    if (wf->file) std::fclose(wf->file);
    // The read-ahead buffer goes back through std::free, so it has to come from malloc or be null.
    // A memory image's data is not released.
    std::free(wf->buffer);
    delete wf;
}

bool WARPreadExactly(void* dst, long bytes, WARPFILE* wf) { return readSome(dst, bytes, wf) == bytes; }

// ---------------------------------------------------------------------------------- neurons

bool Neuron::init(int n)
{
    free();
    if (n < 2) return false;
    weights = new float[(size_t)n];
    count = n;
    for (int k = 0; k < n; k++) weights[k] = 0.002f * (float)(std::rand() % 1000) - 1.0f;
    weights[n - 1] = 0.0f;
    normalise(*this);
    return true;
}

bool Neuron::load(WARPFILE* wf, int expected)
{
    free();
    int32_t n = 0;
    // The count has to match the shape before it sizes the allocation; expected is at least 2
    // after shapeOk, which also rules out zero and negative counts.
    if (!readInt(wf, &n) || n != expected || !holds(wf, 4LL * n)) return false;
    weights = new float[(size_t)n];
    count = n;
    if (!WARPreadExactly(weights, 4L * n, wf)) {
        free();
        return false;
    }
    return true;
}

void Neuron::free()
{
    delete[] weights;
    weights = nullptr;
    count = 0;
}

// ---------------------------------------------------------------------------------- networks

bool MultiLayersPerceptron::init(int in, int sz, int ly, int out)
{
    free();
    if (!shapeOk(in, sz, ly, out)) return false;
    inputs = in, size = sz, layers = ly, outputs = out;
    // Neuron j of hidden layer L is at L * size + j and the outputs start at size * layers. With
    // size 3, 2 layers and 1 output, the hidden layers take 0 to 2 and 3 to 5, the output 6.
    neurons = new Neuron[(size_t)(sz * ly + out)];
    owned = 0;
    for (int j = 0; j < count(); j++) neurons[j].init(j < sz ? in : sz);
    return true;
}

void MultiLayersPerceptron::forward(const float* in)
{
    auto fire = [](Neuron& n, const float* x) {
        float s = 0.0f;
        for (int k = 0; k < n.count; k++) s += n.weights[k] * x[k];
        n.sum = s;
        n.output = sigmoid(s);
    };
    for (int j = 0; j < size; j++) fire(neurons[j], in);
    std::vector<float> work((size_t)size);
    for (int L = 1; L <= layers; L++) {
        // A copy of the previous layer's outputs. The round with L equal to layers fires the
        // output neurons, which take size inputs like the later hidden layers.
        for (int j = 0; j < size; j++) work[(size_t)j] = neurons[(L - 1) * size + j].output;
        const int first = L * size, n = L < layers ? size : outputs;
        for (int j = 0; j < n; j++) fire(neurons[first + j], work.data());
    }
}

float MultiLayersPerceptron::result(const float* in)
{
    if (!neurons) return 0.0f;
    forward(in);
    // The raw sum is not limited to 0 to 1 as the values of results() are, so the bounds of a
    // one-output set are on another scale.
    return neurons[size * layers].sum;
}

void MultiLayersPerceptron::results(const float* in, float* out)
{
    if (!neurons) return;
    forward(in);
    for (int k = 0; k < outputs; k++) out[k] = neurons[size * layers + k].output;
}

void MultiLayersPerceptron::step(float rate, const float* targets, bool one)
{
    if (!neurons) return;
    const int top = size * layers;
    // The error terms are worked out from the last forward pass and the old weights. Weights
    // change only in the loops after them, or earlier layers would be given errors passed back
    // through updated weights.
    std::vector<float> d((size_t)count());
    for (int k = 0; k < outputs; k++) {
        const float o = neurons[top + k].output, t = one ? targets[0] : targets[k];
        // Both factors are turned round, so this equals (o - t) * o * (1 - o), negative when the
        // output is too low. For t 1 and o 0.5 it is -0.125, and subtracting it at a positive rate
        // raises the weights.
        d[(size_t)(top + k)] = (t - o) * o * (o - 1.0f);
    }
    const int L = layers - 1;
    for (int j = 0; j < size; j++) {
        const float o = neurons[L * size + j].output;
        float e;
        if (outputs == 1) {
            e = d[(size_t)top];  // one output: its connecting weight does not enter
        } else {
            e = 0.0f;
            for (int k = 0; k < outputs; k++) e += d[(size_t)(top + k)] * neurons[top + k].weights[j];
        }
        d[(size_t)(L * size + j)] = e * o * (1.0f - o);
    }
    // Runs from the last hidden layer but one back to the first, since each layer needs the error
    // terms of the one after it. With one hidden layer it does nothing.
    for (int l = layers - 2; l >= 0; l--)
        for (int j = 0; j < size; j++) {
            float e = 0.0f;
            for (int i = 0; i < size; i++) e += d[(size_t)((l + 1) * size + i)] * neurons[(l + 1) * size + i].weights[j];
            const float o = neurons[l * size + j].output;
            d[(size_t)(l * size + j)] = e * o * (1.0f - o);
        }
    for (int j = 0; j < top; j++) {
        Neuron& n = neurons[j];
        const float delta = rate * d[(size_t)j] * n.output;
        for (int k = 0; k < n.count; k++) n.weights[k] -= delta;
    }
    for (int k = 0; k < outputs; k++) {
        Neuron& n = neurons[top + k];
        const float delta = kf * rate * d[(size_t)(top + k)] * n.output;
        for (int w = 0; w < n.count; w++) n.weights[w] -= delta;
    }
    // Comes after the changes, to bring each neuron back to unit length over its weights but the
    // last.
    for (int j = 0; j < count(); j++) normalise(neurons[j]);
}

void MultiLayersPerceptron::correction(float rate, float target) { step(rate, &target, true); }
void MultiLayersPerceptron::corrections(float rate, const float* targets) { step(rate, targets, false); }

bool MultiLayersPerceptron::save(FILE* f) const
{
    if (!neurons || !f) return false;
    const int32_t head[4] = {size, layers, inputs, outputs};
    bool ok = std::fwrite(head, 4, 4, f) == 4;
    for (int j = 0; j < count() && ok; j++) {
        const int32_t n = neurons[j].count;
        ok = std::fwrite(&n, 4, 1, f) == 1 && std::fwrite(neurons[j].weights, 4, (size_t)n, f) == (size_t)n;
    }
    return ok;
}

bool MultiLayersPerceptron::load(WARPFILE* wf)
{
    free();
    int32_t head[4];
    if (!WARPreadExactly(head, 16, wf)) return false;
    const int sz = head[0], ly = head[1], in = head[2], out = head[3];
    if (!shapeOk(in, sz, ly, out)) return false;
    // Every neuron is a count and its weights: the image must hold them all.
    const long long bytes = 4LL * (in * (long long)sz + (long long)sz * sz * (ly - 1) + (long long)sz * out) +
                            4LL * ((long long)sz * ly + out);
    // With inputs 10, size 20, 2 layers and 3 outputs this is 4 * 660 bytes of weights and 4 * 43
    // of counts, 2812 in all. A shorter image is refused before the array is allocated.
    if (!holds(wf, bytes)) return false;
    size = sz, layers = ly, inputs = in, outputs = out;
    neurons = new Neuron[(size_t)(sz * ly + out)];
    owned = 0;
    for (int j = 0; j < count(); j++)
        if (!neurons[j].load(wf, j < sz ? in : sz)) {
            free();
            return false;
        }
    return true;
}

void MultiLayersPerceptron::free()
{
    if (owned == 0 && neurons) {
        // Neuron has no destructor, so its weights go before the array. Afterwards neurons is
        // null, which makes count() 0 and a second call harmless.
        for (int j = 0; j < size * layers + outputs; j++) neurons[j].free();
        delete[] neurons;
    }
    neurons = nullptr;
    layers = 0;
    size = 0;
}

// ---------------------------------------------------------------------------------- sets

bool MultiLayersPerceptronMultiple::init(int n, int in, int sz, int ly, int out)
{
    free();
    if (n < 1 || n > MLP_MAX_NETWORKS || !shapeOk(in, sz, ly, out) ||
        (long long)n * ((long long)in * sz + (long long)sz * sz * ly + (long long)sz * out) > 4 * MLP_MAX_WEIGHTS)
        return false;
    networks = new MultiLayersPerceptron[(size_t)n];
    lower = new float[(size_t)n * out];
    upper = new float[(size_t)n * out];
    nb = n;
    outputs = out;
    for (int i = 0; i < n; i++) networks[i].init(in, sz, ly, out);
    reset();  // the bounds start unset: nothing is accepted before fixing
    return true;
}

void MultiLayersPerceptronMultiple::free()
{
    if (networks)
        for (int i = nb - 1; i >= 0; i--) networks[i].free();
    delete[] networks;
    delete[] lower;
    delete[] upper;
    networks = nullptr;
    lower = upper = nullptr;
    nb = 0;
    outputs = 1;
}

bool MultiLayersPerceptronMultiple::load(WARPFILE* wf)
{
    free();
    int32_t head[2];
    if (!WARPreadExactly(head, 8, wf)) return false;
    const int n = head[0], out = head[1];
    if (n < 1 || n > MLP_MAX_NETWORKS || out < 1 || out > MLP_MAX_WIDTH || !holds(wf, 8LL * n * out)) return false;
    networks = new MultiLayersPerceptron[(size_t)n];
    lower = new float[(size_t)n * out];
    upper = new float[(size_t)n * out];
    // Set before the networks are read, so that free() covers those already loaded when a later
    // one fails.
    nb = n;
    outputs = out;
    bool ok = true;
    // A network with more outputs than the set would write past the vector that values() fills.
    for (int i = 0; i < n && ok; i++) ok = networks[i].load(wf) && networks[i].outputs == out;
    ok = ok && WARPreadExactly(lower, 4L * n * out, wf) && WARPreadExactly(upper, 4L * n * out, wf);
    if (!ok) free();
    return ok;
}

bool MultiLayersPerceptronMultiple::save(FILE* f) const
{
    if (!f || nb < 1) return false;
    const int32_t head[2] = {nb, outputs};
    bool ok = std::fwrite(head, 4, 2, f) == 2;
    for (int i = 0; i < nb && ok; i++) ok = networks[i].save(f);
    const size_t m = (size_t)nb * outputs;
    return ok && std::fwrite(lower, 4, m, f) == m && std::fwrite(upper, 4, m, f) == m;
}

void MultiLayersPerceptronMultiple::reset()
{
    for (int i = 0; i < nb; i++) reset(i);
}

void MultiLayersPerceptronMultiple::reset(int n)
{
    if (n < 0 || n >= nb) return;
    for (int k = 0; k < outputs; k++) {
        // Lower above upper is an empty interval; the first value between the two that bornes()
        // sees replaces both.
        lower[n * outputs + k] = 10000.0f;
        upper[n * outputs + k] = -10000.0f;
    }
}

void MultiLayersPerceptronMultiple::values(int n, const float* in, float* v)
{
    if (outputs == 1) v[0] = networks[n].result(in);
    else networks[n].results(in, v);
}

bool MultiLayersPerceptronMultiple::is(const float* in)
{
    for (int n = 0; n < nb; n++)
        if (!is(in, n)) return false;
    return nb > 0;
}

bool MultiLayersPerceptronMultiple::is(const float* in, int n)
{
    if (n < 0 || n >= nb) return false;
    std::vector<float> v((size_t)outputs);
    values(n, in, v.data());
    // Written as a negated inside test so that a NaN output is refused. The bounds themselves
    // count as inside.
    for (int k = 0; k < outputs; k++)
        if (!(v[(size_t)k] >= lower[n * outputs + k] && v[(size_t)k] <= upper[n * outputs + k])) return false;
    return true;
}

bool MultiLayersPerceptronMultiple::is(const float* in, int n, int k)
{
    if (n < 0 || n >= nb || k < 0 || k >= outputs) return false;
    std::vector<float> v((size_t)outputs);
    values(n, in, v.data());
    return v[(size_t)k] >= lower[n * outputs + k] && v[(size_t)k] <= upper[n * outputs + k];
}

void MultiLayersPerceptronMultiple::bornes(const float* in)
{
    for (int n = 0; n < nb; n++) bornes(n, in);
}

void MultiLayersPerceptronMultiple::bornes(int n, const float* in)
{
    if (n < 0 || n >= nb) return;
    std::vector<float> v((size_t)outputs);
    values(n, in, v.data());
    for (int k = 0; k < outputs; k++) {
        float& lo = lower[n * outputs + k];
        float& hi = upper[n * outputs + k];
        // Two separate tests, because the first value after a reset has to set both ends. Samples
        // giving 0.3 and then 0.7 leave an interval that accepts 0.5 and refuses 0.8.
        if (v[(size_t)k] < lo) lo = v[(size_t)k];
        if (v[(size_t)k] > hi) hi = v[(size_t)k];
    }
}
