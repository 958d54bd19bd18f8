// Splitting (elements, quadrants), extrusion, shell selection, fins, hole closing and the brush tool's sphere growth on
// grass patches (separate two-triangle blades) and closed spheres of about 100,000 and 1,000,000
// faces; the quadratic shell selection, faces-behind query and fins at 10,000 and 100,000 faces
// (the largest only where a run stays short); hole closing over holes of 1,000 to 100,000 edges;
// the sphere growth at 10,000 and 30,000 faces only: its windows cover every candidate for faces far
// from the seed, so it grows with the square of the face count.
// The element split is compared with CGAL's connected_components on the same indexed mesh. Each
// iteration works on a fresh copy; the copy is not timed.
#include <benchmark/benchmark.h>

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/brushes.h"
#include "modelling/exterior.h"
#include "modelling/extrusion.h"
#include "modelling/highlight.h"
#include "modelling/holes.h"
#include "modelling/parts.h"
#include "modelling/placement.h"
#include "modelling/welding.h"
#include "core/random.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

CObject3D* grass(int faces)
{
    int n = faces / 2;
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> pos(-100, 100), ang(0, 6.2831853f);
    CObject3D* o = new CObject3D;
    o->Init(4 * n, 2 * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4 * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2 * n);
    for (int b = 0; b < n; b++) {
        float a = ang(rng), x = pos(rng), z = pos(rng), cx = 0.2f * std::cos(a), cz = 0.2f * std::sin(a);
        const float c[4][3] = {{x - cx, 0, z - cz}, {x + cx, 0, z + cz}, {x + cx, -2, z + cz}, {x - cx, -2, z - cz}};
        for (int k = 0; k < 4; k++) o->Vertices[4 * b + k].Stok.Init(c[k][0], c[k][1], c[k][2]);
        o->Faces[2 * b].Init(4 * b, 4 * b + 2, 4 * b + 1);
        o->Faces[2 * b + 1].Init(4 * b, 4 * b + 3, 4 * b + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

CObject3D* sphere(int faces)
{
    int n = (int)std::sqrt(faces / 2.0) + 1;
    CObject3D* o = new CObject3D;
    o->Sphere(10.0f, n);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

CObject3D* mesh(int kind, int faces) { return kind == 0 ? grass(faces) : sphere(faces); }

void release(CObject3D* o)
{
    o->Free();
    delete o;
}

void BM_SplitIntoElements(benchmark::State& st)
{
    CObject3D* src = mesh((int)st.range(0), (int)st.range(1));
    for (auto _ : st) {
        std::vector<CObject3D*> parts = SplitIntoElements(src);
        st.PauseTiming();
        st.counters["parts"] = (double)parts.size();
        for (CObject3D* p : parts) release(p);
        st.ResumeTiming();
    }
    st.counters["faces"] = src->nFaces;
    release(src);
}

// The part of the element split that compares with connected_components: the weld and the
// numbering of the elements (NumberedElements), without building one object per element.
void BM_ElementNumbering(benchmark::State& st)
{
    CObject3D* src = mesh((int)st.range(0), (int)st.range(1));
    for (auto _ : st) {
        int k = 0;
        CObject3D* w = NumberedElements(src, &k);
        st.PauseTiming();
        st.counters["parts"] = k;
        release(w);
        st.ResumeTiming();
    }
    st.counters["faces"] = src->nFaces;
    release(src);
}

// The floor that the object record sets under the element split: one object built and sized
// per element of the grass (4 vertices, 2 faces), nothing copied into it. Its time and memory
// against BM_SplitIntoElements show how much of the split is the record itself.
void BM_ElementObjectsOnly(benchmark::State& st)
{
    const int n = (int)st.range(0) / 2;
    for (auto _ : st) {
        std::vector<CObject3D*> parts((size_t)n);
        for (CObject3D*& p : parts) {
            p = new CObject3D;
            p->Init(4, 2);
        }
        st.PauseTiming();
        for (CObject3D* p : parts) release(p);
        st.ResumeTiming();
    }
    st.counters["bytes_per_object"] = (double)sizeof(CObject3D);
}

void BM_QuadrantsOf(benchmark::State& st)
{
    CObject3D* src = mesh((int)st.range(0), (int)st.range(1));
    for (auto _ : st) {
        std::vector<CObject3D*> parts = QuadrantsOf(src);
        st.PauseTiming();
        for (CObject3D* p : parts) release(p);
        st.ResumeTiming();
    }
    st.counters["faces"] = src->nFaces;
    release(src);
}

void BM_CgalConnectedComponents(benchmark::State& st)
{
    CObject3D* src = mesh((int)st.range(0), (int)st.range(1));
    Mesh m;
    std::vector<Mesh::Vertex_index> v;
    for (int i = 0; i < src->nVertices; i++) {
        const CVector& p = src->Vertices[i].Stok;
        v.push_back(m.add_vertex(Kernel::Point_3(p.x, p.y, p.z)));
    }
    for (int j = 0; j < src->nFaces; j++) m.add_face(v[src->Faces[j].v0], v[src->Faces[j].v1], v[src->Faces[j].v2]);
    for (auto _ : st) {
        auto fcc = m.add_property_map<Mesh::Face_index, std::size_t>("f:cc").first;
        const std::size_t n = CGAL::Polygon_mesh_processing::connected_components(m, fcc);
        st.counters["parts"] = (double)n;
        m.remove_property_map(fcc);
    }
    st.counters["faces"] = src->nFaces;
    release(src);
}

void BM_ExtrudeEdges(benchmark::State& st)
{
    CObject3D* src = mesh((int)st.range(0), (int)st.range(1));
    for (auto _ : st) {
        st.PauseTiming();
        CObject3D* o = src->Duplicate2();
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag2 = (i % 3) != 0;
        st.ResumeTiming();
        ExtrudeEdges(o);
        st.PauseTiming();
        release(o);
        st.ResumeTiming();
    }
    st.counters["faces"] = src->nFaces;
    release(src);
}

void BM_DissociateFacesSpheres(benchmark::State& st)
{
    CObject3D* src = mesh((int)st.range(0), (int)st.range(1));
    for (auto _ : st) {
        st.PauseTiming();
        for (int j = 0; j < src->nFaces; j++) src->Faces[j].tag = 0;
        st.ResumeTiming();
        DissociateFacesSpheres(src, src->nFaces / 2, 1);
    }
    st.counters["faces"] = src->nFaces;
    release(src);
}

void BM_SelectExterior(benchmark::State& st)
{
    CObject3D* src = sphere((int)st.range(0));
    for (auto _ : st) SelectExterior(src);
    st.counters["faces"] = src->nFaces;
    release(src);
}

void BM_SingleOccurent(benchmark::State& st)
{
    CObject3D* src = sphere((int)st.range(0));
    CVector p = vmake(0, 0, 0), d = vmake(0, 1, 0);
    for (auto _ : st) {
        st.PauseTiming();
        for (int j = 0; j < src->nFaces; j++) src->Faces[j].tag = src->Faces[j].NormCalc.y > 0;
        st.ResumeTiming();
        SingleOccurent(src, p, d, 1);
    }
    st.counters["faces"] = src->nFaces;
    release(src);
}

void BM_GenHighlightObj(benchmark::State& st)
{
    CObject3D* src = sphere((int)st.range(0));
    Scene.DaylightPosition = vmake(0.3f, 0.9f, 0.1f);
    Scene.DaylightPosition.Normalise();
    for (auto _ : st) {
        CObject3D* r = GenHighlightObj(src, 666, 0.5f);
        st.PauseTiming();
        if (r) release(r);
        st.ResumeTiming();
    }
    st.counters["faces"] = src->nFaces;
    release(src);
}

// An open tube of n segments: one hole of n edges at each end; the top ring selected. The radius
// grows with n so that the border edges stay longer than the hole tool's minimum.
CObject3D* tube(int n)
{
    const float r = 0.02f * (float)n;
    CObject3D* o = new CObject3D;
    o->Init(2 * n, 2 * n);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 2 * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 2 * n);
    for (int k = 0; k < n; k++) {
        const float a = 6.2831853f * k / n;
        o->Vertices[k].Stok.Init(r * std::cos(a), 0, r * std::sin(a));
        o->Vertices[n + k].Stok.Init(r * std::cos(a), -5, r * std::sin(a));
        o->Vertices[n + k].tag2 = 1;
        const int k1 = (k + 1) % n;
        o->Faces[2 * k].Init(k, n + k, k1);
        o->Faces[2 * k + 1].Init(k1, n + k, n + k1);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

void BM_CloseObjectSelectedVertex(benchmark::State& st)
{
    CObject3D* src = tube((int)st.range(0));
    for (auto _ : st) {
        st.PauseTiming();
        CObject3D* o = src->Duplicate2();
        st.ResumeTiming();
        CloseObjectSelectedVertex(o, 1, false);
        st.PauseTiming();
        st.counters["faces_out"] = o->nFaces;
        release(o);
        st.ResumeTiming();
    }
    release(src);
}

}  // namespace

// POPULATED with its defaults (8 points per axis, 10 %): the shuffle's 66,977,792 draws and 51
// copies of a sphere (22 segments) taken from a bank.
void BM_Populated(benchmark::State& st)
{
    CObject3D* src = new CObject3D;
    src->Sphere(1.0f, 22);
    Bank_Object[0] = src;
    BANK_OBJ_NUMBER = 0;
    for (auto _ : st) {
        initrandom();
        POPULATED();
        st.PauseTiming();
        for (int i = 0; i < Scene.NbWorldObjects; i++) release(Scene.WorldObjects[i]);
        Scene.NbWorldObjects = 0;
        Scene.CurrentWorldObject = -1;
        st.ResumeTiming();
    }
    Bank_Object[0] = nullptr;
    BANK_OBJ_NUMBER = -1;
    release(src);
}

BENCHMARK(BM_Populated)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SplitIntoElements)->Args({0, 100000})->Args({0, 1000000})->Args({1, 100000})->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ElementNumbering)->Args({0, 100000})->Args({0, 1000000})->Args({1, 100000})->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ElementObjectsOnly)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QuadrantsOf)->Args({0, 100000})->Args({0, 1000000})->Args({1, 100000})->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalConnectedComponents)->Args({0, 100000})->Args({0, 1000000})->Args({1, 100000})->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtrudeEdges)->Args({0, 100000})->Args({0, 1000000})->Args({1, 100000})->Args({1, 1000000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DissociateFacesSpheres)->Args({0, 10000})->Args({0, 30000})->Args({1, 10000})->Args({1, 30000})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectExterior)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SingleOccurent)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GenHighlightObj)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CloseObjectSelectedVertex)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
