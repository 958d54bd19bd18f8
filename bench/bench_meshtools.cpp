// Mesh tools on spheres of about 100,000 and 1,000,000 faces: the face selection by texture
// colour over the whole object on three workers and on one, the skin weights from the biped
// tree, the face groups through shared vertices, the seams with their packed texture, the vertex
// ring, and the trimming of one sphere by another (against CGAL's split of the same pair); the
// painting charts ("Mapping for Painting") on bumpy spheres of 20,000 and 100,000 faces, where
// every face is a chart of its own.
#include "animation/bones/tree.h"
#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/colourselect.h"
#include "modelling/overlapcut.h"
#include "modelling/ringselect.h"
#include "modelling/seams.h"
#include "modelling/skinweights.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include "peer_cgal.h"
#include "peersoup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A sphere of about `faces` faces (the primitive makes 2 n (n - 1)) at c, radius r.
CObject3D* sphere(int faces, float r = 1, CVector c = vmake(0, 0, 0))
{
    const int n = (int)std::lround(std::sqrt(faces / 2.0)) + 1;
    CObject3D* o = new CObject3D;
    o->Sphere(r, n);
    o->Coo = c;
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

PeerSoup toPeer(CObject3D* o)
{
    o->Calculate();
    return SoupOf(o, &CVertex::Calc);
}

// Slot 0: a 64 x 64 texture of eight colours in blocks; the sphere mapped by longitude and
// latitude onto it, its first faces selected.
CObject3D* colouredSphere(int faces)
{
    Scene.Clean();
    InfoTexture& t = Scene.Textures[0];
    t.width = t.height = 64;
    t.pixels = static_cast<unsigned char*>(std::malloc(64 * 64 * 4));
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const int c = (x / 8 + y / 8) % 8;
            unsigned char* p = t.pixels + (y * 64 + x) * 4;
            p[0] = (unsigned char)(c * 30);
            p[1] = (unsigned char)(255 - c * 30);
            p[2] = (unsigned char)(c & 1 ? 200 : 20);
            p[3] = 255;
        }
    t.used = 1;
    CObject3D* o = sphere(faces);
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        o->Vertices[v].Map.Init(std::atan2(p.z, p.x) / 6.2831853f + 0.5f, std::acos(std::fmax(-1.0f, std::fmin(1.0f, p.y))) / 3.14159265f);
    }
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].nT = 0;
        o->Faces[f].tag2 = f < 64 ? 1 : 0;
    }
    return o;
}

void BM_SelectColouredThreads(benchmark::State& state)
{
    CObject3D* o = colouredSphere((int)state.range(0));
    for (auto _ : state) {
        for (int f = 64; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
        SelectColoured(o, 1, 1);
    }
    state.counters["faces"] = o->nFaces;
    ReleaseObject(o);
    Scene.Clean();
}

// The same work on the calling thread: neighbours, the cube of the selection, every face tested.
void BM_SelectColouredOneThread(benchmark::State& state)
{
    CObject3D* o = colouredSphere((int)state.range(0));
    for (auto _ : state) {
        o->SetF012Near();
        COLORDATA cd;
        for (int f = 0; f < 64; f++) {
            const CFace& F = o->Faces[f];
            const InfoTexture& t = Scene.Textures[0];
            const CVector2& m = F.p0->Map;
            const int x = (int)(m.x * 64) & 63, y = (int)(m.y * 64) & 63;
            const unsigned char* p = t.pixels + (y * 64 + x) * 4;
            cd.Mark({p[0], p[1], p[2]});
        }
        FaceTheSameColorStrict = 0;
        int n = 0;
        for (int f = 0; f < o->nFaces; f++) n += FaceTheSameColorCD(o, f, &cd, 0, vmake(0, 1, 0));
        benchmark::DoNotOptimize(n);
    }
    state.counters["faces"] = o->nFaces;
    ReleaseObject(o);
    Scene.Clean();
}

void BM_CalculateWeightsTree(benchmark::State& state)
{
    Scene.Clean();
    CObject3D* o = sphere((int)state.range(0));
    // Into the biped's height: y from -4 to 30.
    for (int v = 0; v < o->nVertices; v++) {
        CVector& p = o->Vertices[v].Stok;
        p = vmake(p.x * 12, p.y * 17 + 13, p.z * 4);
    }
    o->CalculateNormals(-1);
    CTree tree;
    tree.MakeEmpty();
    tree.Biped();
    for (int id = 0; id < 17; id++) tree.GetNodeById(tree.Root, &Scene.Nodes[0][id], id);
    Scene.NbNodes[0] = 17;
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    for (auto _ : state) {
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            o->Faces[f].tag2 = vdist2(o->Vertices[F.v0].Stok, Scene.Nodes[0][0]->Pivot) < 9 ? 1 : 0;
        }
        benchmark::DoNotOptimize(CalculateWeightsTree(0));
    }
    state.counters["faces"] = o->nFaces;
    for (int id = 0; id < 17; id++) {
        delete Scene.Nodes[0][id];
        Scene.Nodes[0][id] = nullptr;
    }
    Scene.NbNodes[0] = 0;
    delete[] tree.Palette;
    delete[] tree.Reference;
    Scene.Clean();
}

void BM_TagGroupsFull(benchmark::State& state)
{
    CObject3D* o = sphere((int)state.range(0));
    o->SetF012();
    for (auto _ : state) benchmark::DoNotOptimize(TagGroupCloseToCloseObjectTagFull(o));
    state.counters["faces"] = o->nFaces;
    ReleaseObject(o);
}

void BM_MappingCoordsSeams(benchmark::State& state)
{
    CObject3D* base = sphere((int)state.range(0));
    int groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scene.Clean();
        CObject3D* o = base->Duplicate2();
        state.ResumeTiming();
        groups = MappingCoordsSeams(o, 0.95f, false);
        state.PauseTiming();
        ReleaseObject(o);
        state.ResumeTiming();
    }
    state.counters["faces"] = base->nFaces;
    state.counters["groups"] = groups;
    ReleaseObject(base);
    Scene.Clean();
}

void BM_SelectVerticesRing(benchmark::State& state)
{
    CObject3D* o = sphere((int)state.range(0));
    // A vertex on the equator.
    int p = 0;
    for (int v = 0; v < o->nVertices; v++)
        if (std::fabs(o->Vertices[v].Stok.y) < std::fabs(o->Vertices[p].Stok.y)) p = v;
    for (auto _ : state) {
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
        SelectVerticesRing(o, p);
    }
    state.counters["faces"] = o->nFaces;
    state.counters["ring"] = maxring;
    ReleaseObject(o);
}

void BM_TreatmentFacesOverlap(benchmark::State& state)
{
    CObject3D* a = sphere((int)state.range(0));
    CObject3D* b = sphere((int)state.range(0), 1, vmake(1, 0.1f, 0.05f));
    int out = 0;
    for (auto _ : state) {
        CObject3D* r = TreatmentFacesOverlap(a, b);
        out = r->nFaces;
        state.PauseTiming();
        ReleaseObject(r);
        state.ResumeTiming();
    }
    state.counters["faces"] = a->nFaces;
    state.counters["faces_out"] = out;
    ReleaseObject(a);
    ReleaseObject(b);
}

void BM_CgalSplit(benchmark::State& state)
{
    CObject3D* a = sphere((int)state.range(0));
    CObject3D* b = sphere((int)state.range(0), 1, vmake(1, 0.1f, 0.05f));
    const PeerSoup pa = toPeer(a), pb = toPeer(b);
    ReleaseObject(a);
    ReleaseObject(b);
    CgalSplit(state, pa, pb);
}

void BM_PaintingCharts(benchmark::State& state)
{
    // Each radius moved by up to 1 % (a fixed sequence): no two faces are coplanar, so every
    // face is a chart of its own, as on a scan.
    CObject3D* o = sphere((int)state.range(0));
    for (int v = 0; v < o->nVertices; v++)
        o->Vertices[v].Stok = vscale(o->Vertices[v].Stok, 1.0f + 0.01f * (float)((v * 7919) % 101) / 101.0f);
    int charts = 0;
    for (auto _ : state) {
        o->PlanarMappingBoundPainting(-1, -1);
        state.PauseTiming();
        charts = 0;
        CVector* frames = o->CalculateLightmapCoordinates(1);
        for (int i = 0; i < o->nFaces; i++) charts = std::max(charts, o->Faces[i].tag);
        delete[] frames;
        state.ResumeTiming();
    }
    state.counters["faces"] = o->nFaces;
    state.counters["charts"] = charts;
    ReleaseObject(o);
}

}  // namespace

BENCHMARK(BM_PaintingCharts)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectColouredThreads)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectColouredOneThread)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CalculateWeightsTree)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TagGroupsFull)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MappingCoordsSeams)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SelectVerticesRing)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TreatmentFacesOverlap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CgalSplit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
