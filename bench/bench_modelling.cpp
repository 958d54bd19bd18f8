// The modelling tools on spheres of about 100,000 and 1,000,000 faces: the weld (also at 5,600,
// 50,000 and 200,000; against meshoptimizer's vertex remap of the same face soup, alone, followed
// by the face and vertex normals the weld also makes, and after the untimed copy of the records
// that comes before each of the weld's timed iterations; and beside the floor of its record copies
// alone; also the soups of libcgal-demo's refined_elephant, elephant, bunny00 and armadillo; each
// row runs once untimed first, page_faults counts a timed iteration's fresh pages, and the weld's
// label is a hash of its result), Degen, the plane split (against CGAL's clip by the same plane),
// the open plane cut, the removal of repeated faces, and the 3-iteration fracture on all workers
// and on one.
// meshoptimizer and CGAL are benchmark-only dependencies.
#include "collision/bspvolumic.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "modelling/artefacts.h"
#include "modelling/cutgrid.h"
#include "modelling/degen.h"
#include "modelling/fracture.h"
#include "modelling/split.h"
#include "modelling/welding.h"

#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include "cgalmesh.h"
#include "peer_cgal.h"
#include "peersoup.h"

#include <sys/resource.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The program's heap settings (its main sets them), under which ours and the peers run.
[[maybe_unused]] const bool HEAP_SET = (KeepFreedMemory(), true);

// A sphere of about `faces` faces (the primitive makes 2 n (n - 1)), placed at the origin.
CObject3D* sphere(int faces)
{
    int n = (int)std::lround(std::sqrt(faces / 2.0)) + 1;
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, n);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

// The process's minor page faults so far: the fresh pages a timed step touched.
long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Every face with its own three vertices.
CObject3D* soup(const CObject3D* o)
{
    CObject3D* r = new CObject3D;
    r->Init(o->nFaces * 3, o->nFaces);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            CVertex& d = r->Vertices[3 * j + k];
            std::memset(static_cast<void*>(&d), 0, sizeof d);
            d.Stok = o->Vertices[v[k]].Stok;
            d.Map = o->Vertices[v[k]].Map;
        }
        r->Faces[j] = f;
        r->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
    }
    r->SetFaces();
    return r;
}

// A 64-bit FNV-1a hash of the weld's result as its users read it: the counts, each vertex's
// position, mapping, normal, colour, bone indices, tag and coef, each face's corners, normal,
// corner mappings and carried fields; the label that shows a change of the weld's results.
uint64_t weldHash(const CObject3D* r)
{
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* p, size_t n) {
        const unsigned char* c = static_cast<const unsigned char*>(p);
        for (size_t k = 0; k < n; k++) h = (h ^ c[k]) * 1099511628211ull;
    };
    if (!r) return h;
    add(&r->nVertices, sizeof r->nVertices);
    add(&r->nFaces, sizeof r->nFaces);
    for (int i = 0; i < r->nVertices; i++) {
        const CVertex& v = r->Vertices[i];
        add(&v.Stok, sizeof v.Stok);
        add(&v.Map, sizeof v.Map);
        add(&v.Norm, sizeof v.Norm);
        add(&v.Diffuse, sizeof v.Diffuse);
        add(&v.Index, sizeof v.Index);
        add(&v.tag, sizeof v.tag);
        add(&v.coef, sizeof v.coef);
    }
    for (int j = 0; j < r->nFaces; j++) {
        const CFace& f = r->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        add(c, sizeof c);
        add(&f.Norm, sizeof f.Norm);
        add(&f.mp0, sizeof f.mp0);
        add(&f.mp1, sizeof f.mp1);
        add(&f.mp2, sizeof f.mp2);
        const int fields[4] = {f.tag, f.nL, f.nLV, (int)f.nT << 16 | (unsigned short)f.nT2};
        add(fields, sizeof fields);
        add(&f.coef, sizeof f.coef);
        add(&f.tag2, sizeof f.tag2);
        add(&f.flag, sizeof f.flag);
        add(&f.Flag, sizeof f.Flag);
    }
    return h;
}

// The weld's input mesh: a sphere of about range(0) faces when it is positive, else a mesh of
// libcgal-demo: 0 refined_elephant (88,928 faces), -1 elephant (5,558), -2 bunny00 (75,408), -3
// armadillo (52,000).
CObject3D* weldSource(benchmark::State& state)
{
    if (state.range(0) > 0) return sphere((int)state.range(0));
    static const char* const names[] = {"refined_elephant.off", "elephant.off", "bunny00.off", "armadillo.off"};
    const long which = -state.range(0);
    if (which < 0 || which > 3) return nullptr;
    CObject3D* e = benchmesh::cgalMesh(names[which]);
    if (!e) state.SkipWithError("a mesh of libcgal-demo's data archive is missing");
    return e;
}

void Weld(benchmark::State& state)
{
    CObject3D* s = weldSource(state);
    if (!s) return;
    CObject3D* sp = soup(s);
    // One weld before the timed ones: they find made the scratch and result pages it touched, as
    // a program's repeated welds do (the peer's rows run once untimed too).
    {
        CObject3D* c = sp->Duplicate2();
        CObject3D* r = ConvertLinear(c, SMALLF, SMALLF2, 1);
        if (r) ReleaseObject(r);
        ReleaseObject(c);
    }
    int kept = 0;
    long faults = 0;
    uint64_t hash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* c = sp->Duplicate2();
        const long before = minorFaults();
        state.ResumeTiming();
        CObject3D* r = ConvertLinear(c, SMALLF, SMALLF2, 1);
        state.PauseTiming();
        faults += minorFaults() - before;
        kept = r ? r->nVertices : 0;
        hash = weldHash(r);
        if (r) ReleaseObject(r);
        ReleaseObject(c);
        state.ResumeTiming();
    }
    state.counters["faces"] = sp->nFaces;
    state.counters["vertices_out"] = kept;
    state.counters["page_faults"] = benchmark::Counter((double)faults, benchmark::Counter::kAvgIterations);
    char label[32];
    std::snprintf(label, sizeof label, "hash %016llx", (unsigned long long)hash);
    state.SetLabel(label);
    ReleaseObject(sp);
    ReleaseObject(s);
}

// meshoptimizer's remap of the same soup: exact duplicates of position and mapping. Our weld also
// gives each face and vertex its normal (WeldMeshoptimizerNormals adds that work to the peer's).
// With `copied`, each timed pass follows the untimed steps of the weld's row: a fresh copy of the
// soup's records (whose writes can push the last pass's arrays out of the caches), here also packed
// into the peer's input; without, the passes follow each other and find their arrays, about
// 12 MB at 100,000 faces, in the last-level cache.
void weldMeshoptimizer(benchmark::State& state, bool normals, bool copied)
{
    CObject3D* s = weldSource(state);
    if (!s) return;
    CObject3D* sp = soup(s);
    std::vector<float> attr((size_t)sp->nVertices * 5);
    // The peer's input: each record's position and mapping.
    auto pack = [&attr](const CObject3D* from) {
        for (int i = 0; i < from->nVertices; i++) {
            const CVertex& v = from->Vertices[i];
            const float a[5] = {v.Stok.x, v.Stok.y, v.Stok.z, v.Map.x, v.Map.y};
            std::memcpy(&attr[(size_t)i * 5], a, sizeof a);
        }
    };
    pack(sp);
    std::vector<unsigned int> remap((size_t)sp->nVertices), out;
    size_t kept = 0;
    // The remap (and the normals) of the soup into out; kept: the vertices kept.
    auto pass = [&] {
        kept = meshopt_generateVertexRemap(remap.data(), nullptr, (size_t)sp->nVertices, attr.data(), (size_t)sp->nVertices,
                                           5 * sizeof(float));
        std::vector<float> verts(kept * 5);
        meshopt_remapVertexBuffer(verts.data(), attr.data(), (size_t)sp->nVertices, 5 * sizeof(float), remap.data());
        out.resize((size_t)sp->nFaces * 3);
        std::vector<unsigned int> idx((size_t)sp->nFaces * 3);
        for (size_t k = 0; k < idx.size(); k++) idx[k] = (unsigned)k;
        meshopt_remapIndexBuffer(out.data(), idx.data(), idx.size(), remap.data());
        if (normals) {
            // Each face's unit normal added to its corners', then each vertex's made unit.
            std::vector<float> faceNormals((size_t)sp->nFaces * 3), vertexNormals(kept * 3, 0.0f);
            for (size_t j = 0; j < (size_t)sp->nFaces; j++) {
                const float* p[3];
                for (int k = 0; k < 3; k++) p[k] = &verts[(size_t)out[3 * j + (size_t)k] * 5];
                const float e[2][3] = {{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]},
                                       {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]}};
                float n[3] = {e[0][1] * e[1][2] - e[0][2] * e[1][1], e[0][2] * e[1][0] - e[0][0] * e[1][2],
                              e[0][0] * e[1][1] - e[0][1] * e[1][0]};
                const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (l <= 0.0f) continue;
                for (int c = 0; c < 3; c++) {
                    n[c] /= l;
                    faceNormals[3 * j + (size_t)c] = n[c];
                }
                for (int k = 0; k < 3; k++)
                    for (int c = 0; c < 3; c++) vertexNormals[(size_t)out[3 * j + (size_t)k] * 3 + (size_t)c] += n[c];
            }
            for (size_t v = 0; v < kept; v++) {
                float* n = &vertexNormals[v * 3];
                const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (l > 0.0f)
                    for (int c = 0; c < 3; c++) n[c] /= l;
            }
            benchmark::DoNotOptimize(faceNormals.data());
            benchmark::DoNotOptimize(vertexNormals.data());
        }
        benchmark::DoNotOptimize(out.data());
    };
    // Once untimed, as the weld's row does.
    pass();
    long faults = 0;
    if (copied) {
        // The faults counted as the weld's row counts them, outside the timed part.
        for (auto _ : state) {
            state.PauseTiming();
            CObject3D* c = sp->Duplicate2();
            pack(c);
            const long before = minorFaults();
            state.ResumeTiming();
            pass();
            state.PauseTiming();
            faults += minorFaults() - before;
            ReleaseObject(c);
            state.ResumeTiming();
        }
    } else {
        const long before = minorFaults();
        for (auto _ : state) pass();
        faults = minorFaults() - before;
    }
    state.counters["faces"] = sp->nFaces;
    state.counters["vertices_out"] = (double)kept;
    state.counters["page_faults"] = benchmark::Counter((double)faults, benchmark::Counter::kAvgIterations);
    ReleaseObject(sp);
    ReleaseObject(s);
}

void WeldMeshoptimizer(benchmark::State& state) { weldMeshoptimizer(state, false, false); }
void WeldMeshoptimizerNormals(benchmark::State& state) { weldMeshoptimizer(state, true, false); }
void WeldMeshoptimizerCopied(benchmark::State& state) { weldMeshoptimizer(state, false, true); }

// The least a weld of these records can cost: one pass that reads every vertex and face record of
// the soup in order and writes as many vertex records as the weld keeps (every kept-th record)
// and every face record, past the caches, into a fresh result, as the weld's own passes do; no
// grouping, no look-ups, no normals. The weld's row against this one shows what its grouping and
// look-ups add to the copies alone, and the peer's row what the copies alone cost against it.
void WeldCopyFloor(benchmark::State& state)
{
    CObject3D* s = weldSource(state);
    if (!s) return;
    CObject3D* sp = soup(s);
    int kept = sp->nVertices;
    {
        CObject3D* c = sp->Duplicate2();
        CObject3D* r = ConvertLinear(c, SMALLF, SMALLF2, 1);
        if (r) {
            kept = r->nVertices;
            ReleaseObject(r);
        }
        ReleaseObject(c);
    }
    const int every = std::max(1, (int)std::lround((double)sp->nVertices / std::max(1, kept)));
    // One record's 16-byte units (its last, partial one read from the record's end), their xor
    // added to sum so that every load is made; stored past the caches where `to` is 16-byte aligned.
    auto copyRecord = [](const void* from, void* to, size_t bytes, bool store, __m128i sum) {
        const char* f = static_cast<const char*>(from);
        const bool streamed = ((uintptr_t)to & 15) == 0;
        for (size_t u = 0; u + 16 <= bytes; u += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + u));
            sum = _mm_xor_si128(sum, x);
            __m128i* d = reinterpret_cast<__m128i*>(static_cast<char*>(to) + u);
            if (store && streamed) _mm_stream_si128(d, x);
            else if (store) _mm_storeu_si128(d, x);
        }
        if (bytes % 16) sum = _mm_xor_si128(sum, _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + bytes - 16)));
        return sum;
    };
    auto pass = [&](CObject3D* c) {
        CObject3D* r = new CObject3D;
        const int nv = c->nVertices, nf = c->nFaces;
        r->InitUncleared((nv + every - 1) / every, nf);
        __m128i sum = _mm_setzero_si128();
        // Whole 16-byte units of the written vertex records: 108-byte records go four at a time.
        alignas(16) CVertex block[4];
        int out = 0, inBlock = 0, left = 0;
        for (int i = 0; i < nv; i++) {
            const CVertex& v = c->Vertices[i];
            __builtin_prefetch(reinterpret_cast<const char*>(&v) + 4096, 0, 0);
            __builtin_prefetch(reinterpret_cast<const char*>(&v) + 4096 + 64, 0, 0);
            sum = copyRecord(&v, nullptr, sizeof(CVertex), false, sum);
            if (left-- > 0) continue;
            left = every - 1;
            std::memcpy(static_cast<void*>(&block[inBlock]), &v, sizeof v);
            if (++inBlock == 4) {
                sum = copyRecord(block, &r->Vertices[out], sizeof block, true, sum);
                out += 4;
                inBlock = 0;
            }
        }
        for (int k = 0; k < inBlock; k++) std::memcpy(static_cast<void*>(&r->Vertices[out + k]), &block[k], sizeof(CVertex));
        for (int j = 0; j < nf; j++) {
            const CFace& f = c->Faces[j];
            __builtin_prefetch(reinterpret_cast<const char*>(&f) + 4096, 0, 0);
            __builtin_prefetch(reinterpret_cast<const char*>(&f) + 4096 + 64, 0, 0);
            __builtin_prefetch(reinterpret_cast<const char*>(&f) + 4096 + 128, 0, 0);
            sum = copyRecord(&f, &r->Faces[j], sizeof(CFace), true, sum);
        }
        _mm_sfence();
        __m128i seen = sum;
        benchmark::DoNotOptimize(seen);
        return r;
    };
    // Once untimed, as the weld's row does.
    {
        CObject3D* c = sp->Duplicate2();
        ReleaseObject(pass(c));
        ReleaseObject(c);
    }
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* c = sp->Duplicate2();
        const long before = minorFaults();
        state.ResumeTiming();
        CObject3D* r = pass(c);
        state.PauseTiming();
        faults += minorFaults() - before;
        ReleaseObject(r);
        ReleaseObject(c);
        state.ResumeTiming();
    }
    state.counters["faces"] = sp->nFaces;
    state.counters["vertices_out"] = (double)((sp->nVertices + every - 1) / every);
    state.counters["page_faults"] = benchmark::Counter((double)faults, benchmark::Counter::kAvgIterations);
    ReleaseObject(sp);
    ReleaseObject(s);
}

void DegenSphere(benchmark::State& state)
{
    CObject3D* s = sphere((int)state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CObject3D* c = s->Duplicate2();
        state.ResumeTiming();
        CObject3D* r = Degen(c);
        state.PauseTiming();
        if (r) ReleaseObject(r);
        ReleaseObject(c);
        state.ResumeTiming();
    }
    state.counters["faces"] = s->nFaces;
    ReleaseObject(s);
}

void Split(benchmark::State& state)
{
    CObject3D* s = sphere((int)state.range(0));
    CVector p, n;
    p.Init(0.1f, 0.05f, 0);
    n.Init(1, 0.3f, 0.2f);
    int faces = 0;
    for (auto _ : state) {
        CObject3D *a = nullptr, *b = nullptr;
        SplitObjectPN(s, p, n, 1.0f, &a, &b);
        faces = (a ? a->nFaces : 0) + (b ? b->nFaces : 0);
        if (a) ReleaseObject(a);
        if (b) ReleaseObject(b);
    }
    state.counters["faces"] = s->nFaces;
    state.counters["faces_out"] = faces;
    ReleaseObject(s);
}

// CGAL's clip of the same sphere by the same plane (one side kept, closed), on a copy each time.
void SplitCgal(benchmark::State& state)
{
    CObject3D* s = sphere((int)state.range(0));
    const PeerSoup soup = SoupOf(s);
    // The plane through (0.1, 0.05, 0) with normal (1, 0.3, 0.2).
    const double plane[4] = {1, 0.3, 0.2, -(0.1 + 0.3 * 0.05)};
    CgalClip(state, soup, plane);
    ReleaseObject(s);
}

// The open cut by the same plane (no BSP tree, no cap).
void CutPlaneOpen(benchmark::State& state)
{
    CObject3D* s = sphere((int)state.range(0));
    int faces = 0;
    for (auto _ : state) {
        CObject3D* r = CutPlane(s, 1, 0.3f, 0.2f, -(0.1f + 0.3f * 0.05f));
        faces = r ? r->nFaces : 0;
        if (r) ReleaseObject(r);
    }
    state.counters["faces"] = s->nFaces;
    state.counters["faces_out"] = faces;
    ReleaseObject(s);
}

void EraseBuggy(benchmark::State& state)
{
    CObject3D* s = sphere((int)state.range(0));
    for (auto _ : state) {
        CObject3D* r = EraseBuggyFacesObject(s);
        ReleaseObject(r);
    }
    state.counters["faces"] = s->nFaces;
    ReleaseObject(s);
}

// The 3-iteration fracture (16 pieces); range(1) workers, 0 for one per processor.
void Fracture(benchmark::State& state)
{
    CObject3D* s = sphere((int)state.range(0));
    BrokenNBTH = state.range(1) > 0 ? (int)state.range(1) : -1;
    size_t pieces = 0;
    for (auto _ : state) {
        std::vector<CObject3D*> out;
        BrokenPieces(s, 3, 0, out);
        pieces = out.size();
        for (CObject3D* o : out) ReleaseObject(o);
    }
    state.counters["faces"] = s->nFaces;
    state.counters["pieces"] = (double)pieces;
    state.counters["workers"] = BrokenNBTH;
    ReleaseObject(s);
}

}  // namespace

BENCHMARK(Weld)->Arg(-1)->Arg(-2)->Arg(-3)->Arg(0)->Arg(5600)->Arg(50000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WeldMeshoptimizer)->Arg(-1)->Arg(-2)->Arg(-3)->Arg(0)->Arg(5600)->Arg(50000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WeldMeshoptimizerCopied)->Arg(-1)->Arg(-2)->Arg(-3)->Arg(0)->Arg(5600)->Arg(50000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WeldCopyFloor)->Arg(-1)->Arg(-2)->Arg(-3)->Arg(0)->Arg(5600)->Arg(50000)->Arg(100000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WeldMeshoptimizerNormals)->Arg(0)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DegenSphere)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Split)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SplitCgal)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CutPlaneOpen)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EraseBuggy)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Fracture)->Args({100000, 0})->Args({100000, 1})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
