// Packing and unpacking throughput of the own DEFLATE coder beside zlib (levels 1 and 6) on the
// same corpus: text, RGBA pixels, mesh-like float records and random bytes. Counters: MB/s of raw
// data and the packed size in bytes.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// BM_DecodeBeside/K: the own decoder, zlib's uncompress and libdeflate's zlib decompressor on
// one zlib stream (level 6) of corpus K (0 to 3 as above, 4 MB each; 4: a 10 MB stream of text,
// pixels and float records, 4 + 4 + 2 MB). One decode of each first, then 5 of each alternated
// (the order turned each round), each timed by its thread's processor time; own_ms, zlib_ms and
// libdeflate_ms are the medians, ratio_to_zlib (goal: at most 0.6) and ratio_to_libdeflate (goal:
// at most 1.2) ours over theirs; all three must give the raw bytes back.
const Bytes& decodeInput(int kind) {
    static const Bytes mixed = [] {
        Bytes m = corpus::text(4 << 20), p = corpus::pixels(4 << 20), f = corpus::floats(2 << 20);
        m.insert(m.end(), p.begin(), p.end());
        m.insert(m.end(), f.begin(), f.end());
        return m;
    }();
    return kind < 4 ? data(kind) : mixed;
}

double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_DecodeBeside(benchmark::State& st) {
    const int kind = (int)st.range(0);
    const Bytes& in = decodeInput(kind);
    const Bytes z = zlibPack(in, 6);
    Bytes own(in.size()), zl(in.size()), ld(in.size());
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    LZCOMPRESS lz;
    bool ok = true;
    auto timed = [](auto&& f) {
        const double t0 = threadSeconds();
        f();
        return threadSeconds() - t0;
    };
    auto ours = [&] {
        return timed([&] {
            lz.expectedLength = (uint32_t)in.size();
            lz.inputLength = (uint32_t)z.size();
            lz.DEFLATE_zlibBlock((const char*)z.data(), (char*)own.data(), 0);
        });
    };
    auto zlib = [&] {
        return timed([&] {
            uLongf n = zl.size();
            ok = uncompress(zl.data(), &n, z.data(), z.size()) == Z_OK && n == in.size() && ok;
        });
    };
    auto deflate = [&] {
        return timed([&] {
            size_t n = 0;
            ok = libdeflate_zlib_decompress(d, z.data(), z.size(), ld.data(), ld.size(), &n) == LIBDEFLATE_SUCCESS &&
                 n == in.size() && ok;
        });
    };
    std::vector<double> o, zs, ls;
    for (auto _ : st) {
        ours(), zlib(), deflate();
        for (int round = 0; round < 5; round++) {
            if (round % 3 == 0) o.push_back(ours()), zs.push_back(zlib()), ls.push_back(deflate());
            else if (round % 3 == 1) zs.push_back(zlib()), ls.push_back(deflate()), o.push_back(ours());
            else ls.push_back(deflate()), o.push_back(ours()), zs.push_back(zlib());
        }
    }
    libdeflate_free_decompressor(d);
    st.SetLabel(kind < 4 ? kindName(kind) : "mixed 10 MB");
    st.counters["own_ms"] = 1000 * median(o);
    st.counters["zlib_ms"] = 1000 * median(zs);
    st.counters["libdeflate_ms"] = 1000 * median(ls);
    st.counters["ratio_to_zlib"] = median(o) / median(zs);
    st.counters["ratio_to_libdeflate"] = median(o) / median(ls);
    st.counters["packed"] = (double)z.size();
    if (!ok) st.SkipWithError("a peer failed");
    else if (own != in || zl != in || ld != in) st.SkipWithError("the decoded bytes differ");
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
BENCHMARK(BM_DecodeBeside)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);
