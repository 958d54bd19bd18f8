// Procedural generation: the byte-volume iso-surface (CVolum) against VTK's vtkMarchingCubes on
// libcgal-demo's liver and on a smooth 256^3 volume, as time per output triangle; metaballs of 100
// and 1,000 balls, a formula surface at cell 0.5, a terrain of 1024^2 and a flat mesh of a 4096^2
// mask on their own.
// The scattering and derived-mesh tools, no peer doing the same: population of a 100,000-face
// terrain (and of a quarter of it, for the growth), dense grass on it, the probe panorama
// (3,145,728 rays), the collapse medial axis of spheres, and the replicate covering of a
// 10,000-face sphere by factors 1 to 3.
#include "core/framestate.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "procedural/grass.h"
#include "procedural/medialaxis.h"
#include "procedural/population.h"
#include "procedural/probe.h"
#include "procedural/voxelate.h"
#include "scene/zor.h"
#include "procedural/tests/heightgrid.h"
#include "cgalmesh.h"
#include "procedural/landscape.h"
#include "procedural/marching2d.h"
#include "procedural/metaballs.h"
#include "procedural/surfaces.h"
#include "procedural/volum.h"
#ifdef KESTOMAR_BENCH_VTK
#include "peer_vtk.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Volume {
    std::vector<unsigned char> voxels;
    int n = 0;
    float level = 0;
};

// libcgal-demo's liver labels (438 x 353 x 165 bytes) padded into a cube with a border of zeros;
// empty when the archive is not installed.
const Volume& liver()
{
    static Volume v = [] {
        Volume r;
        FILE* p = popen("tar -xzOf /usr/share/doc/libcgal-dev/data.tar.gz data/images/liver.inr.gz | gzip -dc", "r");
        if (!p) return r;
        std::vector<char> raw;
        char buf[1 << 16];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, p)) > 0) raw.insert(raw.end(), buf, buf + k);
        pclose(p);
        const std::string head(raw.begin(), raw.begin() + std::min<size_t>(raw.size(), 4096));
        const size_t end = head.find("##}\n");
        const int dim[3] = {438, 353, 165};
        if (end == std::string::npos || raw.size() != end + 4 + (size_t)dim[0] * dim[1] * dim[2]) return r;
        r.n = dim[0] + 2;
        r.level = 0.5f;
        r.voxels.assign((size_t)r.n * r.n * r.n, 0);
        const unsigned char* src = (const unsigned char*)raw.data() + end + 4;
        for (int z = 0; z < dim[2]; z++)
            for (int y = 0; y < dim[1]; y++)
                std::memcpy(&r.voxels[(size_t)r.n * ((y + 1) + (size_t)r.n * (z + 1)) + 1], src + (size_t)dim[0] * (y + (size_t)dim[1] * z),
                            (size_t)dim[0]);
        return r;
    }();
    return v;
}

// Sum of 24 seeded Gaussian blobs in 256^3 bytes, zero on the border.
const Volume& smooth()
{
    static Volume v = [] {
        Volume r;
        r.n = 256;
        r.level = 100.3f;
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        struct Blob {
            float x, y, z, s, a;
        };
        std::vector<Blob> blobs;
        for (int i = 0; i < 24; i++) blobs.push_back({40 + 176 * u(rng), 40 + 176 * u(rng), 40 + 176 * u(rng), 12 + 20 * u(rng), 120 + 120 * u(rng)});
        r.voxels.assign((size_t)r.n * r.n * r.n, 0);
        for (int z = 1; z < r.n - 1; z++)
            for (int y = 1; y < r.n - 1; y++)
                for (int x = 1; x < r.n - 1; x++) {
                    float f = 0;
                    for (const Blob& b : blobs) {
                        const float d2 = (x - b.x) * (x - b.x) + (y - b.y) * (y - b.y) + (z - b.z) * (z - b.z);
                        if (d2 < 9 * b.s * b.s) f += b.a * std::exp(-d2 / (2 * b.s * b.s));
                    }
                    r.voxels[(size_t)x + r.n * (y + (size_t)r.n * z)] = (unsigned char)std::min(255.0f, f);
                }
        return r;
    }();
    return v;
}

void perTriangle(benchmark::State& state, long long triangles)
{
    state.counters["triangles"] = (double)triangles;
    state.counters["time_per_triangle"] =
        benchmark::Counter((double)triangles * (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ours(benchmark::State& state, const Volume& v)
{
    if (v.voxels.empty()) {
        state.SkipWithError("volume not available");
        return;
    }
    std::vector<unsigned char> voxels = v.voxels;
    long long triangles = 0;
    for (auto _ : state) {
        CVolum m;
        m.SetVolum(voxels.data(), v.n);
        m.SetEquipotentielle(v.level, 0.0f);
        m.step = 1.0f;
        m.Init();
        m.Calculate();
        triangles = m.Object.nFaces;
        m.Free();
    }
    perTriangle(state, triangles);
}

void BM_VolumLiver(benchmark::State& state) { ours(state, liver()); }
void BM_VolumSmooth256(benchmark::State& state) { ours(state, smooth()); }
BENCHMARK(BM_VolumLiver)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_VolumSmooth256)->Unit(benchmark::kMillisecond)->Iterations(2);

#ifdef KESTOMAR_BENCH_VTK
void peer(benchmark::State& state, const Volume& v)
{
    if (v.voxels.empty()) {
        state.SkipWithError("volume not available");
        return;
    }
    long long triangles = 0;
    for (auto _ : state) triangles = VtkMarchingCubes(v.voxels.data(), v.n, v.level).triangles;
    perTriangle(state, triangles);
}
void BM_VtkLiver(benchmark::State& state) { peer(state, liver()); }
void BM_VtkSmooth256(benchmark::State& state) { peer(state, smooth()); }
BENCHMARK(BM_VtkLiver)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_VtkSmooth256)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

// Seeded balls of radius 0.3 to 0.8 in a cube of side 2 * cbrt(balls), at level 1, cell 0.1.
void BM_Metaballs(benchmark::State& state)
{
    const int balls = (int)state.range(0);
    std::mt19937 rng(3);
    const float side = 2.0f * std::cbrt((float)balls);
    std::uniform_real_distribution<float> pos(-side / 2, side / 2), rad(0.3f, 0.8f);
    std::vector<float> b;
    for (int i = 0; i < balls; i++) b.insert(b.end(), {pos(rng), pos(rng), pos(rng), rad(rng)});
    long long triangles = 0;
    for (auto _ : state) {
        CMetaballs* m = new CMetaballs;
        m->VertexBuffer = 0;
        m->SetEquipotentielle(1.0f, 1.0f);
        m->cell = 0.1f;
        for (int i = 0; i < balls; i++) m->AddMetaball(CVector{b[4 * i], b[4 * i + 1], b[4 * i + 2]}, b[4 * i + 3]);
        m->Calculate();
        triangles = m->Object.nFaces;
        m->Free();
        delete m;
    }
    perTriangle(state, triangles);
}
BENCHMARK(BM_Metaballs)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Three spheres' inverse distances at cell 0.5, 0.125 and the finest cell of 2^27 samples (64^3,
// 256^3 and 510^3 cells of the cube from -16 to 16); the argument is the cell in ten-thousandths.
void BM_SurfacesCell(benchmark::State& state)
{
    long long triangles = 0;
    for (auto _ : state) {
        CSurfaces s;
        s.SetEquipotentielle(0.21f, 0.1f);
        s.cell = (float)state.range(0) / 10000.0f;
        s.Init("1/((x-5)*(x-5)+y*y+z*z+0.01)+1/((x+5)*(x+5)+(y-2)*(y-2)+z*z+0.01)+1/(x*x+(y+6)*(y+6)+(z-3)*(z-3)+0.01)", "");
        s.VertexBuffer = 0;
        s.Calculate();
        triangles = s.Object.nFaces;
        s.Free();
    }
    perTriangle(state, triangles);
}
BENCHMARK(BM_SurfacesCell)->Arg(5000)->Arg(1250)->Arg(626)->Unit(benchmark::kMillisecond)->Iterations(1);

// A terrain of 1024^2 plasma-like hills (sums of sines), seeded rain, no colour map.
void BM_Terrain1024(benchmark::State& state)
{
    const int n = 1024;
    std::vector<unsigned char> heights((size_t)4 * n * n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const int h = 128 + (int)(60 * std::sin(x / 37.0) * std::cos(y / 53.0) + 50 * std::sin((x + y) / 91.0));
            unsigned char* p = &heights[4 * ((size_t)y * n + x)];
            p[0] = p[1] = p[2] = (unsigned char)h;
            p[3] = 255;
        }
    long long triangles = 0;
    for (auto _ : state) {
        std::vector<unsigned char> image = heights;
        std::srand(1);
        landscape_generator g;
        g.image.data = image.data();
        g.image.X = g.image.Y = n;
        CObject3D* o = g.generate(0, 1, 2, 0);
        triangles = o->nFaces;
        o->Free();
        delete o;
    }
    perTriangle(state, triangles);
}
BENCHMARK(BM_Terrain1024)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 4096^2 mask of discs on a grid of 8 pixels, flat (relief 0).
void BM_Marching2D4096(benchmark::State& state)
{
    const int n = 4096;
    std::vector<char> mask((size_t)4 * n * n, 0);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const int cx = x % 512 - 256, cy = y % 512 - 256;
            if (cx * cx + cy * cy < 200 * 200) mask[4 * ((size_t)y * n + x)] = (char)255;
        }
    long long triangles = 0;
    for (auto _ : state) {
        CObject3D* o = Marching2D(mask.data(), n, n, 8, 0, 0);
        triangles = o ? o->nFaces : 0;
        if (o) {
            o->Free();
            delete o;
        }
    }
    perTriangle(state, triangles);
}
BENCHMARK(BM_Marching2D4096)->Unit(benchmark::kMillisecond)->Iterations(2);

// A rolling terrain of 2 n^2 faces over 100 x 100 units in XZ.
CObject3D* terrain(int n)
{
    return heightGrid(n, 100.0f, [](float x, float z) { return 3.0f * std::sin(0.1f * x) * std::cos(0.13f * z); });
}

// The edited scene holding o as its only world object, current; added objects cleared.
void sceneWith(CObject3D* o)
{
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    Scene.Clean();
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
}

void dropAdded()
{
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        Scene.AddedObjects[i]->Free();
        delete Scene.AddedObjects[i];
        Scene.AddedObjects[i] = nullptr;
    }
    Scene.NbAddedObjects = 0;
}

// Copies of a 0.5-unit cube over terrains of 25,088 and 100,352 faces: 250 x 250 rays.
void BM_PopulateTerrain(benchmark::State& state)
{
    static CObject3D* ground[2] = {terrain(112), terrain(224)};
    CObject3D* t = ground[state.range(0)];
    CObject3D* cube = new CObject3D;
    cube->Cube(1, 1, 1);
    long long faces = 0;
    for (auto _ : state) {
        sceneWith(t);
        initrandom();
        GeneratePopulated(0, 0, cube);
        faces = Scene.AddedObjects[0]->nFaces;
        dropAdded();
    }
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    state.counters["target_faces"] = t->nFaces;
    state.counters["copies"] = (double)faces / cube->nFaces;
    cube->Free();
    delete cube;
}
BENCHMARK(BM_PopulateTerrain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// Grass of density 400 over the 100,352-face terrain, split in 16 chunks.
void BM_GrassTerrain(benchmark::State& state)
{
    static CObject3D* t = terrain(224);
    long long faces = 0;
    for (auto _ : state) {
        sceneWith(t);
        Scene.Textures[0].width = Scene.Textures[0].height = 64;
        CreateGrass(0, 4, 8, 400, 2, 1, 1, 0, 1);
        faces = 0;
        for (int i = 0; i < Scene.NbAddedObjects; i++) faces += Scene.AddedObjects[i]->nFaces;
        dropAdded();
        Scene.Textures[0].width = Scene.Textures[0].height = 0;
    }
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    state.counters["blade_faces"] = (double)faces;
}
BENCHMARK(BM_GrassTerrain)->Unit(benchmark::kMillisecond)->Iterations(2);

// The 2048 x 1536 panorama of six 512-pixel faces.
void BM_ProbePanorama(benchmark::State& state)
{
    IMAGE_DATAS faces[6];
    for (int k = 0; k < 6; k++) {
        faces[k] = IMAGE_DATAS{(unsigned char*)std::malloc((size_t)512 * 512 * 4), 512, 512, 0, 0};
        std::memset(faces[k].data, 40 * k, (size_t)512 * 512 * 4);
    }
    std::vector<unsigned char> pano((size_t)PROBE_PANORAMA_WIDTH * PROBE_PANORAMA_HEIGHT * 4);
    for (auto _ : state) ProbePanorama(faces, PROBE_PANORAMA_WIDTH, PROBE_PANORAMA_HEIGHT, pano.data());
    for (IMAGE_DATAS& f : faces) std::free(f.data);
    state.counters["rays"] = (double)PROBE_PANORAMA_WIDTH * PROBE_PANORAMA_HEIGHT;
}
BENCHMARK(BM_ProbePanorama)->Unit(benchmark::kMillisecond)->Iterations(2);

// The collapse medial axis, with the merge, of spheres of about 800, 3,200 and 12,800 faces (the
// growth) and of libcgal-demo's bunny00 (75,408 faces).
void medialAxis(benchmark::State& state, CObject3D* o)
{
    for (auto _ : state) {
        sceneWith(nullptr);
        Scene.NbWorldObjects = 0;
        ObjectMedialAxis2(o, 1, true);
        dropAdded();
    }
    state.counters["faces"] = o->nFaces;
    state.counters["segments"] = nSegmentsMedialAxis;
}

void BM_MedialAxisSphere(benchmark::State& state)
{
    CObject3D* ball = new CObject3D;
    ball->Sphere(1.0f, (int)state.range(0));
    medialAxis(state, benchmesh::placed(ball));
    ball->Free();
    delete ball;
}
BENCHMARK(BM_MedialAxisSphere)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MedialAxisBunny(benchmark::State& state)
{
    CObject3D* bunny = benchmesh::cgalMesh("bunny00.off");
    if (!bunny) {
        state.SkipWithError("bunny00 not readable");
        return;
    }
    medialAxis(state, benchmesh::placed(bunny));
    bunny->Free();
    delete bunny;
}
BENCHMARK(BM_MedialAxisBunny)->Unit(benchmark::kMillisecond)->Iterations(1);

// Size replicates of a 0.2-unit cube over a 10,000-face sphere of radius 1, factors 1 to 3.
void BM_VoxelateSphere(benchmark::State& state)
{
    static CObject3D* ball = [] {
        CObject3D* o = new CObject3D;
        o->Sphere(1.0f, 72);  // 2 n (n - 1) = 10,224 faces
        return benchmesh::placed(o);
    }();
    CObject3D* r = new CObject3D;
    r->Cube(0.2f, 0.2f, 0.2f);
    long long copies = 0;
    for (auto _ : state) {
        sceneWith(ball);
        std::srand(1);
        CreatePopulateVoxelScale(r, nullptr, nullptr, nullptr, (int)state.range(0));
        copies = Scene.NbAddedObjects;
        dropAdded();
    }
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    state.counters["copies"] = (double)copies;
    r->Free();
    delete r;
}
BENCHMARK(BM_VoxelateSphere)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
