// Packing and unpacking throughput of the own DEFLATE coder beside zlib (levels 1 and 6) on the
// same corpus: text, RGBA pixels, mesh-like float records and random bytes. Counters: MB/s of raw
// data and the packed size in bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "scene/stream/lzcompress.h"
#include "scene/stream/tests/corpus.h"

namespace {

using Bytes = std::vector<unsigned char>;
const size_t SIZE = 4 << 20;

const Bytes& data(int kind) {
    static const Bytes d[4] = {corpus::text(SIZE), corpus::pixels(SIZE), corpus::floats(SIZE),
                               corpus::random(SIZE)};
    return d[kind];
}
const char* kindName(int kind) {
    static const char* n[] = {"text", "pixels", "floats", "random"};
    return n[kind];
}

void report(benchmark::State& st, size_t packed, int kind) {
    st.SetLabel(kindName(kind));
    st.counters["MB/s"] = benchmark::Counter((double)SIZE * st.iterations() / 1e6, benchmark::Counter::kIsRate);
    st.counters["packed"] = (double)packed;
}

// Own encoder, normal mode, no filter.
void BM_OwnPack(benchmark::State& st) {
    int kind = (int)st.range(0);
    const Bytes& in = data(kind);
    size_t packed = 0;
    for (auto _ : st) {
        char* out = TheClassForCompatibility.LZ77_Huffman((const char*)in.data(), (unsigned)in.size());
        packed = (size_t)TheClassForCompatibility.packedLength;
        benchmark::DoNotOptimize(out);
        free(out);
    }
    report(st, packed, kind);
}

// Own encoder, quick mode.
void BM_OwnPackQuick(benchmark::State& st) {
    int kind = (int)st.range(0);
    const Bytes& in = data(kind);
    size_t packed = 0;
    for (auto _ : st) {
        char* out = TheClassForCompatibility.QuickLZ77_Huffman((const char*)in.data(), (unsigned)in.size());
        packed = (size_t)TheClassForCompatibility.packedLength;
        benchmark::DoNotOptimize(out);
        free(out);
    }
    report(st, packed, kind);
}

// Own decoder on the own encoder's stream (DeflateDatas, filter 0).
void BM_OwnUnpackOwnStream(benchmark::State& st) {
    int kind = (int)st.range(0);
    const Bytes& in = data(kind);
    char* s = TheClassForCompatibility.LZ77_Huffman((const char*)in.data(), (unsigned)in.size());
    Inflate rec{0, TheClassForCompatibility.packedLength, (uint32_t)in.size(), s};
    for (auto _ : st) {
        char* out = DeflateDatas(&rec);
        benchmark::DoNotOptimize(out);
        free(out);
    }
    report(st, (size_t)rec.packedLength, kind);
    free(s);
}

Bytes zlibPack(const Bytes& in, int level) {
    uLongf n = compressBound(in.size());
    Bytes out(n);
    compress2(out.data(), &n, in.data(), in.size(), level);
    out.resize(n);
    return out;
}

void BM_ZlibPack(benchmark::State& st) {
    int kind = (int)st.range(0), level = (int)st.range(1);
    const Bytes& in = data(kind);
    Bytes out(compressBound(in.size()));
    size_t packed = 0;
    for (auto _ : st) {
        uLongf n = out.size();
        compress2(out.data(), &n, in.data(), in.size(), level);
        packed = n;
    }
    report(st, packed, kind);
}

void BM_ZlibUncompress(benchmark::State& st) {
    int kind = (int)st.range(0), level = (int)st.range(1);
    const Bytes& in = data(kind);
    Bytes z = zlibPack(in, level);
    Bytes out(in.size());
    for (auto _ : st) {
        uLongf n = out.size();
        uncompress(out.data(), &n, z.data(), z.size());
        benchmark::DoNotOptimize(out.data());
    }
    report(st, z.size(), kind);
}

// The own decoder on the same zlib stream (header skipped, as DeflateDatasZLIB's fallback).
void BM_OwnUnpackZlibStream(benchmark::State& st) {
    int kind = (int)st.range(0), level = (int)st.range(1);
    const Bytes& in = data(kind);
    Bytes z = zlibPack(in, level);
    Bytes out(in.size());
    LZCOMPRESS lz;
    for (auto _ : st) {
        lz.expectedLength = (uint32_t)in.size();
        lz.inputLength = (uint32_t)z.size();
        lz.DEFLATE_zlibBlock((const char*)z.data(), (char*)out.data(), 0);
        benchmark::DoNotOptimize(out.data());
    }
    report(st, z.size(), kind);
}

void kinds(benchmark::internal::Benchmark* b) {
    for (int k = 0; k < 4; k++) b->Args({k});
}
void kindsAndLevels(benchmark::internal::Benchmark* b) {
    for (int k = 0; k < 4; k++)
        for (int level : {1, 6}) b->Args({k, level});
}

}  // namespace

BENCHMARK(BM_OwnPack)->Apply(kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnPackQuick)->Apply(kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnUnpackOwnStream)->Apply(kinds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibPack)->Apply(kindsAndLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Apply(kindsAndLevels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnUnpackZlibStream)->Apply(kindsAndLevels)->Unit(benchmark::kMillisecond);
