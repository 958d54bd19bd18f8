// The OFF and STL mesh readers (LOAD_OFF, LOAD_STL, io/readers.h): one mesh named after the file
// (an ASCII STL: after its solid), polygons cut into fans, corners turned from the files'
// counter-clockwise order to the engine's winding, coordinates as they stand (the import turns
// them into the scene's axes, the STL export turns them back). STL corners at the same position
// become one vertex.
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/mappedtext.h"
#include "io/readers.h"
#include "io/scannumbers.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::string Stem(const char* path) {
    const char* name = std::strrchr(path, '/');
    std::string s = name ? name + 1 : path;
    const size_t dot = s.find_last_of('.');
    if (dot != std::string::npos && dot > 0) s.resize(dot);
    return s.empty() ? std::string("Mesh") : s;
}

// Positions, triangles in the engine's winding and optional corner colours (4 floats each) into
// one object added to the model; false when there is nothing to add or the counts do not fit.
bool AddMesh(BASIC3D* model, const std::string& name, const std::vector<CVector>& xyz,
             const std::vector<TriangleCorners>& tri, const std::vector<float>& rgba) {
    return xyz.size() >= 3 && ADD2BASIC3DCOMPACT(model, 0, name.c_str(), xyz, tri, rgba) != nullptr;
}

// The lines of an OFF file without comments and blank lines.
struct Lines {
    const char *at, *end;
    bool next(const char*& s, const char*& e) {
        while (at < end) {
            const char* a = at;
            const char* b = static_cast<const char*>(std::memchr(a, '\n', (size_t)(end - a)));
            b = b ? b : end;
            at = b < end ? b + 1 : end;
            const char* hash = static_cast<const char*>(std::memchr(a, '#', (size_t)(b - a)));
            const char* stop = hash ? hash : b;
            while (a < stop && std::isspace((unsigned char)*a)) a++;
            if (a == stop) continue;
            s = a;
            e = stop;
            return true;
        }
        return false;
    }
};

// Up to max numbers of the line [s, e); how many were read.
int Numbers(const char* s, const char* e, double* out, int max) {
    std::string line(s, e);
    const char* p = line.c_str();
    int n = 0;
    while (n < max) {
        char* q = nullptr;
        const double v = std::strtod(p, &q);
        if (q == p) break;
        out[n++] = v;
        p = q;
    }
    return n;
}

}  // namespace

int LOAD_OFF(const char* path, BASIC3D* model) {
    const MappedText text(path);
    if (!text.ok()) return 1;
    Lines lines{text.data(), text.data() + text.size()};
    const char *s, *e;
    if (!lines.next(s, e)) return 1;
    // The keyword: OFF with the optional prefixes for corner colours (C) and normals (N).
    const char* k = s;
    while (k < e && !std::isspace((unsigned char)*k)) k++;
    const std::string key(s, k);
    if (key.size() < 3 || key.compare(key.size() - 3, 3, "OFF") != 0) return 1;
    const std::string prefix = key.substr(0, key.size() - 3);
    if (prefix != "" && prefix != "C" && prefix != "N" && prefix != "NC" && prefix != "CN") return 1;
    const bool colours = prefix.find('C') != std::string::npos, normals = prefix.find('N') != std::string::npos;
    double counts[3];
    int got = Numbers(k, e, counts, 3);
    if (got == 0) {
        if (!lines.next(s, e)) return 1;
        got = Numbers(s, e, counts, 3);
    }
    // Every vertex and face takes at least six bytes of text: larger counts are not this file's.
    const double limit = (double)text.size() / 6;
    if (got < 2 || !(counts[0] >= 3 && counts[0] <= limit) || !(counts[1] >= 1 && counts[1] <= limit)) return 1;
    const size_t nv = (size_t)counts[0], nf = (size_t)counts[1];
    std::vector<CVector> xyz(nv);
    std::vector<float> rgba;
    if (colours) rgba.resize(4 * nv);
    for (size_t i = 0; i < nv; i++) {
        double v[10];
        if (!lines.next(s, e)) return 1;
        const int need = 3 + (normals ? 3 : 0) + (colours ? 3 : 0);
        const int n = Numbers(s, e, v, 10);
        if (n < need) return 1;
        xyz[i].Init((float)v[0], (float)v[1], (float)v[2]);
        if (colours) {
            const double* c = v + (normals ? 6 : 3);
            const int m = n - (normals ? 6 : 3);
            // Colours as 0 to 1 or as bytes.
            const bool bytes = c[0] > 1 || c[1] > 1 || c[2] > 1 || (m > 3 && c[3] > 1);
            for (int a = 0; a < 4; a++) rgba[4 * i + a] = a < m ? (float)(bytes ? c[a] / 255 : c[a]) : 1.0f;
        }
    }
    std::vector<TriangleCorners> tri;
    std::vector<double> corners;
    for (size_t j = 0; j < nf; j++) {
        if (!lines.next(s, e)) return 1;
        double n0;
        if (Numbers(s, e, &n0, 1) != 1 || !(n0 >= 0 && n0 <= 65536)) return 1;
        const int n = (int)n0;
        corners.resize((size_t)n + 1);
        if (Numbers(s, e, corners.data(), n + 1) != n + 1) return 1;
        for (int c = 1; c <= n; c++)
            if (!(corners[c] >= 0 && corners[c] < (double)nv) || corners[c] != (double)(int)corners[c]) return 1;
        // A fan from the first corner, each triangle turned to the engine's winding.
        for (int c = 2; c + 1 <= n; c++) {
            const int a = (int)corners[1], b = (int)corners[c], d = (int)corners[c + 1];
            if (a == b || b == d || a == d) continue;
            tri.push_back({a, d, b});
        }
    }
    return AddMesh(model, Stem(path), xyz, tri, rgba) ? 0 : 1;
}

namespace {

// One vertex per distinct position (bit for bit), in order of first appearance, in two steps that
// keep their tables in the caches. While the facets are read, a corner is looked up in a small
// table of the positions met last (facets come in the order of the surface, so a corner mostly
// repeats one met a few thousand corners before); one it misses gets a provisional number of its
// own, even when its position had one before. At the end the provisional vertices go into a
// table of their own (split by their hash into parts when there are many, so that each part's
// table stays in the cache), positions met again take the first number given to their position,
// and the vertices are numbered in that order. A table over every vertex, probed for each corner
// the small one misses, spent most of a read waiting for memory.
class Welder {
public:
    // The recent table holds about a quarter of the vertices expected, 4,096 to 16,384 of them: a
    // larger one than that costs more in cache misses than the corners it keeps from being
    // numbered again save in the finishing pass.
    explicit Welder(size_t expected) {
        xyz.reserve(expected);
        size_t size = 4096;
        shift = 52;
        while (size < 16384 && 2 * size <= expected / 4) size <<= 1, shift--;
        recent.assign(size, Key{{0, 0, 0}, -1});
    }

    // The provisional number of a finite corner.
    int add(const float* q) {
        Key k;
        const float p[3] = {q[0] + 0.0f, q[1] + 0.0f, q[2] + 0.0f};  // -0 and 0 are one position
        std::memcpy(k.bits, p, 12);
        return add(k);
    }

#if defined(__SSE2__)
    // The same of a finite corner in the first three lanes of p, -0 already made 0. The slot is
    // compared and written from the register: a key made in memory by its fields and read back
    // whole waits for their stores to land.
    int add(__m128 p) {
        const __m128i b = _mm_castps_si128(p);
        const uint64_t xy = (uint64_t)_mm_cvtsi128_si64(b);
        const uint64_t x = xy ^ ((uint64_t)(uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(b, 8)) << 19);
        Key& r = recent[((x ^ (x >> 29)) * 0x9E3779B97F4A7C15ull) >> shift];
        const __m128i same = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&r)), b);
        if (r.vertex >= 0 && (_mm_movemask_ps(_mm_castsi128_ps(same)) & 7) == 7) return r.vertex;
        const int vertex = (int)xyz.size();
        CVector& v = xyz.emplace_back();
        std::memcpy(&v, &p, 12);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&r), b);
        r.vertex = vertex;
        return vertex;
    }
#endif

    // Provisional numbers to final ones, xyz then holding one position per final vertex; empty
    // when no position was given two numbers (the provisional ones are then the final ones).
    std::vector<int> finish() {
        const size_t n = xyz.size();
        // The first number of each number's position where it had one before (always a smaller
        // number), -1 where it is the first; `again` counts the former.
        std::vector<int> number(n, -1);
        size_t again = 0;
        // Up to 65,536 vertices in one table of 4-byte places, which stays in the cache; more in
        // parts of at most about 4,096 by the hash's top bits, each with a table of its own.
        int bits = 0;
        if (n > 65536)
            while (bits < 20 && (n >> bits) > 4096) bits++;
        std::vector<uint32_t> table;
        // Keys 0 to count - 1 (position key(j), hash low(j)) into the table in order, their places
        // + 1 (0: empty); found(j, f) for each whose position key f before it had.
        auto insert = [&table](size_t count, auto key, auto low, auto found) {
            size_t size = 16;
            while (size < 2 * count) size <<= 1;
            table.assign(size, 0);
            const size_t mask = size - 1;
            for (size_t j = 0; j < count; j++) {
                const Bits k = key(j);
                for (size_t s = low(j) & mask;; s = (s + 1) & mask) {
                    const uint32_t t = table[s];
                    if (t == 0) {
                        table[s] = (uint32_t)j + 1;
                        break;
                    }
                    const Bits f = key(t - 1);
                    if (f.b[0] == k.b[0] && f.b[1] == k.b[1] && f.b[2] == k.b[2]) {
                        found(j, t - 1);
                        break;
                    }
                }
            }
        };
        const CVector* p = xyz.data();
        auto position = [p](size_t v) {
            Bits k;
            std::memcpy(k.b, &p[v], 12);
            return k;
        };
        if (bits == 0) {
            insert(
                n, position, [&position](size_t v) { return Hash(position(v).b); },
                [&number, &again](size_t v, size_t f) { number[v] = (int)f, again++; });
        } else {
            const size_t parts = (size_t)1 << bits;
            std::vector<uint32_t> start(parts + 1, 0);
            // Uncleared: every place is written before it is read.
            const std::unique_ptr<uint64_t[]> hashes(new uint64_t[n]);
            for (size_t v = 0; v < n; v++) {
                hashes[v] = Hash(position(v).b);
                start[(size_t)(hashes[v] >> (64 - bits)) + 1]++;
            }
            for (size_t i = 0; i < parts; i++) start[i + 1] += start[i];
            // By part, in provisional order inside each, each with its hash's low bits beside it.
            const std::unique_ptr<Key[]> sorted(new Key[n]);
            const std::unique_ptr<uint32_t[]> low(new uint32_t[n]);
            {
                std::vector<uint32_t> at(start.begin(), start.end() - 1);
                for (size_t v = 0; v < n; v++) {
                    const size_t j = at[(size_t)(hashes[v] >> (64 - bits))]++;
                    std::memcpy(sorted[j].bits, &p[v], 12);
                    sorted[j].vertex = (int)v;
                    low[j] = (uint32_t)hashes[v];
                }
            }
            for (size_t i = 0; i < parts; i++) {
                const Key* part = sorted.get() + start[i];
                const uint32_t* partLow = low.get() + start[i];
                insert(
                    start[i + 1] - start[i],
                    [part](size_t j) {
                        Bits k;
                        std::memcpy(k.b, part[j].bits, 12);
                        return k;
                    },
                    [partLow](size_t j) { return partLow[j]; },
                    [&number, &again, part](size_t j, size_t f) { number[(size_t)part[j].vertex] = part[f].vertex, again++; });
            }
        }
        if (again == 0) return {};
        // Final numbers in order of first appearance; the positions packed to match.
        size_t next = 0;
        for (size_t v = 0; v < n; v++) {
            if (number[v] >= 0) {
                number[v] = number[(size_t)number[v]];
            } else {
                xyz[next] = xyz[v];
                number[v] = (int)next++;
            }
        }
        xyz.resize(next);
        return number;
    }

    std::vector<CVector> xyz;  // by provisional number until finish, then by vertex

private:
    struct Key {
        uint32_t bits[3];
        int vertex;  // -1: empty
    };
    struct Bits {
        uint32_t b[3];
    };

    // A slot of the recent table needs only a hash that spreads positions (a poor one costs
    // provisional vertices, never results): one multiply, where the finishing pass's takes four.
    int add(Key& k) {
        const uint64_t x = ((uint64_t)k.bits[1] << 32 | k.bits[0]) ^ ((uint64_t)k.bits[2] << 19);
        Key& r = recent[((x ^ (x >> 29)) * 0x9E3779B97F4A7C15ull) >> shift];
        if (r.vertex >= 0 && Same(r, k)) return r.vertex;
        k.vertex = (int)xyz.size();
        CVector& v = xyz.emplace_back();
        std::memcpy(&v, k.bits, 12);
        r = k;
        return k.vertex;
    }

    static bool Same(const Key& a, const Key& b) {
        return a.bits[0] == b.bits[0] && a.bits[1] == b.bits[1] && a.bits[2] == b.bits[2];
    }

    static uint64_t Hash(const uint32_t* b) {
        uint64_t h = (b[0] * 0x9E3779B97F4A7C15ull) ^ (b[1] * 0xC2B2AE3D27D4EB4Full) ^ (b[2] * 0x165667B19E3779F9ull);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 32);
    }

    std::vector<Key> recent;
    int shift;  // 64 - log2 of its size
};

// Triangles of provisional numbers, turned to the engine's winding.
void AddTriangle(Welder& w, std::vector<TriangleCorners>& tri, const float* a, const float* b, const float* c) {
    for (const float* p : {a, b, c})
        for (int k = 0; k < 3; k++)
            if (!(p[k] - p[k] == 0)) return;  // an infinite or undefined corner
    const int i = w.add(a), j = w.add(b), k = w.add(c);
    if (i == j || j == k || i == k) return;
    // Written field by field in place: a triangle made aside and copied is read back before its
    // stores have landed.
    TriangleCorners& t = tri.emplace_back();
    t.v0 = i;
    t.v1 = k;
    t.v2 = j;
}

// The triangles in final numbers, without those whose corners met at one vertex.
void FinishWeld(Welder& w, std::vector<TriangleCorners>& tri) {
    const std::vector<int> number = w.finish();
    if (number.empty()) return;  // the loop left out the triangles whose corners met
    size_t kept = 0;
    for (const TriangleCorners& t : tri) {
        const TriangleCorners f{number[(size_t)t.v0], number[(size_t)t.v1], number[(size_t)t.v2]};
        if (f.v0 == f.v1 || f.v1 == f.v2 || f.v0 == f.v2) continue;
        tri[kept++] = f;
    }
    tri.resize(kept);
}

// Facets [0, n) at `facets` (50 bytes each). Where `last`, the last of them ends the input: its
// corners go the plain way (four floats read where its last corner stands would pass the end).
void AddFacets(Welder& w, std::vector<TriangleCorners>& tri, const char* facets, uint32_t n, bool last) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // Each corner read as four floats where it stands; the fourth lane is not used.
    const __m128 zero = _mm_setzero_ps();
    for (const uint32_t simd = last && n > 0 ? n - 1 : n; i < simd; i++) {
        const char* f = facets + 50 * (size_t)i + 12;
        const __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(f)),
                     b = _mm_loadu_ps(reinterpret_cast<const float*>(f + 12)),
                     c = _mm_loadu_ps(reinterpret_cast<const float*>(f + 24));
        // x - x is 0 for a finite x alone.
        const int finite = _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(a, a), zero)) &
                           _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(b, b), zero)) &
                           _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(c, c), zero));
        if ((finite & 7) != 7) continue;
        // -0 and 0 are one position.
        const int j0 = w.add(_mm_add_ps(a, zero)), j1 = w.add(_mm_add_ps(b, zero)), j2 = w.add(_mm_add_ps(c, zero));
        if (j0 == j1 || j1 == j2 || j0 == j2) continue;
        TriangleCorners& t = tri.emplace_back();
        t.v0 = j0;
        t.v1 = j2;
        t.v2 = j1;
    }
#endif
    for (; i < n; i++) {
        float p[9];
        std::memcpy(p, facets + 50 * (size_t)i + 12, 36);
        AddTriangle(w, tri, p, p + 3, p + 6);
    }
}

// The triangles welded into the model's mesh; false when nothing is left to add.
bool FinishBinarySTL(Welder& w, std::vector<TriangleCorners>& tri, const std::string& name, BASIC3D* model) {
    FinishWeld(w, tri);
    return AddMesh(model, name, w.xyz, tri, {});
}

// Closed meshes have about half as many vertices as facets, and a few more provisional ones
// (growing the array would copy it).
uint32_t WeldRoom(uint32_t count) { return count / 2 + count / 8 + 16; }

// A binary file's count facets at `facets` (50 bytes each); false when nothing is left to add.
bool ReadBinarySTL(const char* facets, uint32_t count, const std::string& name, BASIC3D* model) {
    Welder w(WeldRoom(count));
    std::vector<TriangleCorners> tri;
    tri.reserve(count);
    AddFacets(w, tri, facets, count, true);
    return FinishBinarySTL(w, tri, name, model);
}

// The count facets of a regular file open at fd, past its 84 bytes of header, read a run at a
// time into a buffer that stays in the caches. Mapped, the file's pages each took a page-table
// entry made and then removed again (a tenth of the read of a million facets); read, they are
// copied once, into the caches the welder reads them from. 0 when read, 1 when the file is
// refused or ends early (it changed meanwhile).
int ReadBinarySTLFile(int fd, uint32_t count, const std::string& name, BASIC3D* model) {
    // 200 KB of facets, with room for a corner read as four floats past the last of them.
    constexpr uint32_t RUN = 4096;
    const uint32_t room = count < RUN ? count : RUN;
    std::unique_ptr<char[]> buffer(new char[50 * (size_t)room + 16]);
    std::memset(buffer.get() + 50 * (size_t)room, 0, 16);
    Welder w(WeldRoom(count));
    std::vector<TriangleCorners> tri;
    tri.reserve(count);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < RUN ? count - done : RUN;
        const size_t bytes = 50 * (size_t)n;
        for (size_t got = 0; got < bytes;) {
            const ssize_t r = ::read(fd, buffer.get() + got, bytes - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return 1;
            got += (size_t)r;
        }
        done += n;
        AddFacets(w, tri, buffer.get(), n, done == count);
    }
    return FinishBinarySTL(w, tri, name, model) ? 0 : 1;
}

}  // namespace

int LOAD_STL(const char* path, BASIC3D* model) {
    std::string name = Stem(path);
    {
        // A regular binary file (its size decides, since some binary files begin with "solid"
        // as well) is read a run at a time; anything else is read whole below.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 1;
        struct stat st;
        unsigned char head[84];
        uint32_t count = 0;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 84 &&
            (uint64_t)st.st_size <= MappedText::MOST_BYTES && ::pread(fd, head, 84, 0) == 84) {
            std::memcpy(&count, head + 80, 4);
            if ((uint64_t)st.st_size == 84 + 50 * (uint64_t)count && ::lseek(fd, 84, SEEK_SET) == 84) {
                const int rc = ReadBinarySTLFile(fd, count, name, model);
                ::close(fd);
                return rc;
            }
        }
        ::close(fd);
    }
    const MappedText text(path);
    if (!text.ok()) return 1;
    // Binary: an 80-byte header, a count and 50 bytes a facet; the size decides, since some
    // binary files begin with "solid" as well. Files past 2 GiB are refused, as the text ones.
    uint32_t count = 0;
    if (text.size() >= 84) std::memcpy(&count, text.data() + 80, 4);
    if (text.size() >= 84 && (uint64_t)text.size() == 84 + 50 * (uint64_t)count)
        return ReadBinarySTL(text.data() + 84, count, name, model) ? 0 : 1;
    std::vector<TriangleCorners> tri;
    // ASCII: "solid NAME", then facets whose loops list "vertex X Y Z"; a loop of more than three
    // corners is cut into a fan. Words are ranges of the text (which ends in a NUL), split at the C
// locale's blanks.
    const char* p = text.data();
    const char* end = p + text.size();
    const char *a = p, *b = p;  // the last word read
    auto word = [&]() {
        while (p < end && ScanBlank(*p)) p++;
        a = p;
        while (p < end && !ScanBlank(*p)) p++;
        b = p;
        return a < b;
    };
    auto is = [&](const char* w, size_t n) { return (size_t)(b - a) == n && std::memcmp(a, w, n) == 0; };
    if (!word() || !is("solid", 5)) return 1;
    {
        const char* from = p;
        while (p < end && *p != '\n') p++;
        std::string n(from, p);
        while (!n.empty() && std::isspace((unsigned char)n.back())) n.pop_back();
        size_t lead = 0;
        while (lead < n.size() && std::isspace((unsigned char)n[lead])) lead++;
        if (lead < n.size()) name = n.substr(lead, 100);
    }
    // About 250 bytes of text a facet (and vertices as for a binary file).
    Welder w(text.size() / 400 + 16);
    tri.reserve(text.size() / 240);
    std::vector<float> loop;
    bool inLoop = false, ended = false;
    while (word()) {
        if (is("outer", 5)) {
            loop.clear();
            inLoop = true;
        } else if (is("vertex", 6)) {
            if (!inLoop) return 1;
            for (int k = 0; k < 3; k++) {
                // The whole word is the number, as strtof reads it. A plain decimal number of the
                // exact case that a blank or the end of the text follows converts in place;
                // other words are split off first, the common forms converted without the
                // library's call.
                while (p < end && ScanBlank(*p)) p++;
                float v;
                const char* after = p < end ? ScanPlainFloat(p, v) : nullptr;
                if (after && (after == end || ScanBlank(*after))) {
                    p = after;
                    loop.push_back(v);
                    continue;
                }
                if (!word()) return 1;
                const std::from_chars_result r = std::from_chars(a, b, v);
                if (r.ec != std::errc() || r.ptr != b) {
                    char* q = nullptr;
                    v = std::strtof(a, &q);
                    if (q != b && *q != 0) return 1;  // a NUL inside the word ends the number
                }
                loop.push_back(v);
            }
        } else if (is("endloop", 7)) {
            if (!inLoop || loop.size() < 9) return 1;
            for (size_t c = 3; c + 3 < loop.size(); c += 3) AddTriangle(w, tri, &loop[0], &loop[c], &loop[c + 3]);
            inLoop = false;
        } else if (is("endsolid", 8) || is("solid", 5)) {
            // The rest of the line is the solid's name, whatever its words.
            ended = b - a == 8;
            while (p < end && *p != '\n') p++;
        }
    }
    // A text cut between facets (a copy or download that stopped) has no endsolid after its
    // last solid: its facets would pass for the whole model.
    if (inLoop || !ended) return 1;
    FinishWeld(w, tri);
    return AddMesh(model, name, w.xyz, tri, {}) ? 0 : 1;
}
