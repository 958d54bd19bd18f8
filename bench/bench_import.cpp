// The import front end against Assimp, and the posing and post-import set-up of a large model.
//
// BM_PreLoadImport / BM_Assimp: the largest real 3DS file on the system (fels.3ds of
// assimp-testmodels, 768 triangles) read into the import model and released again, against
// Assimp::Importer::ReadFile with aiProcess_Triangulate on a fresh importer (Assimp runs first);
// ratio_to_assimp is ours over Assimp's time per read (goal: at most 1).
//
// BM_ChunkLoad / BM_PcbLoad against BM_AssimpObj, per model (fels.3ds, and a sphere of
// 1,000,000 faces): the model as a world object of the scene, written once (not timed) as our
// chunk file (format 0), as PCB (format 3) and as the OBJ that format 27 writes; BASIC3D::Load
// and LOAD_PCB into a fresh model against Assimp::Importer::ReadFile(OBJ, aiProcess_Triangulate);
// ratio_to_assimp is ours over Assimp's time (goal: at most 1).
//
// BM_AssimpFbx / BM_FbxLoad, per model (0: animation_with_skeleton.fbx, the largest real binary
// FBX of assimp-testmodels that reads whole, 2,112 triangles; 1: the 1,000,000-face sphere written
// once by ExportFBX, not timed): FBXBinary::Load against Assimp::Importer::ReadFile with
// aiProcess_Triangulate; ratio_to_assimp is ours over Assimp's time (goal: at most 1).
// BM_AssimpFbxFile / BM_FBX_Load: FBX_Load (the whole conversion into a fresh import model) of
// the binary animation_with_skeleton.fbx (0) and the largest text FBX file,
// embedded_ascii/box_embedded_texture_fragmented.fbx (1), against Assimp::Importer::ReadFile with
// aiProcess_Triangulate; ratio_to_assimp as above (goal: at most 1).
// BM_AssimpExportFbx / BM_ExportFBX: the sphere scene written as FBX by Assimp::Exporter ("fbx",
// from Assimp's own import of our file, not timed) and by ExportFBX (textures not written);
// ratio_to_assimp as above.
//
// BM_AssimpReader / BM_Reader: the largest real file of each of the other readers (Testwuson.X,
// COLLADA.dae, WusonOBJ.obj, and sorceress/upper.md3 unpacked from OpenArena's pak0.pk3), copied
// once into /tmp/bench_import_readers (the readers write beside their models), read through
// PreLoadImport and released, against Assimp::Importer::ReadFile(path, aiProcess_Triangulate);
// ratio_to_assimp as above (goal: at most 1). The MD3 reader keeps every frame of the first surface
// as a morph key (182 here), Assimp reads frame 0 of every surface. Also box.blend, the largest
// Blender file of assimp-testmodels, and its Ogre model Mesh.mesh.xml made binary by
// OgreXMLConverter and taken to the v1.8 layout by OgreMeshUpgrader (as thing.mesh); pond.0.ply
// (70,051 points, LOAD_PLY) and Testwuson.X written as glTF by Debian's `assimp export -fgltf2`
// (wuson.gltf, GLTF_Load).
//
// BM_DumpERL: the ERL volume of the fels scene at 96 and 256 rays a side.
//
// BM_ComputeFrameDoStuffs: a model of 100 meshes of 200,000 faces each (a 316 x 316 grid of
// quads, 100,806 vertices; about 4 GB in all, built once, not timed) posed at rest and set up as
// the import stages do (options 0 and 2 cleared: the face step of DoStuffs, then ComputeFrame).
#include <benchmark/benchmark.h>

#include "peer_assimp.h"
#include "core/messages.h"
#include "core/framestate.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/exportfile.h"
#include "io/fbxbinary.h"
#include "io/import.h"
#include "io/read3ds.h"
#include "io/readers.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program's heap settings (its main sets them), under which both readers run.
[[maybe_unused]] const bool HEAP_SET = (KeepFreedMemory(), true);

const char* const LARGEST_3DS = "/usr/share/assimp/models/3DS/fels.3ds";
constexpr int MESHES = 100;
constexpr int GRID = 316;  // 2 x 316 x 316 = 199,712 faces; one more row's worth makes 200,000
constexpr int FACES = 200000;

double AssimpSeconds = 0;

void BM_Assimp(benchmark::State& state) {
    size_t triangles = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) triangles = AssimpReadTriangles(LARGEST_3DS);
    AssimpSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                    (double)state.iterations();
    state.counters["triangles"] = (double)triangles;
    if (!triangles) state.SkipWithError("Assimp refused the file");
}
BENCHMARK(BM_Assimp)->Unit(benchmark::kMicrosecond);

void BM_PreLoadImport(benchmark::State& state) {
    long long faces = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!PreLoadImport(LARGEST_3DS)) {
            state.SkipWithError("the file was refused");
            return;
        }
        faces = 0;
        for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext()) faces += m->object->nFaces;
        Import.Free();
        Loaded = false;
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        (double)state.iterations();
    state.counters["triangles"] = (double)faces;
    if (AssimpSeconds > 0) state.counters["ratio_to_assimp"] = ours / AssimpSeconds;
}
BENCHMARK(BM_PreLoadImport)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------------------------ other readers
const char* const READER_FILES[] = {"Testwuson.X", "COLLADA.dae", "WusonOBJ.obj", "upper.md3",
                                    "box.blend",   "thing.mesh",  "pond.0.ply",   "wuson.gltf"};
constexpr int READERS = 8;
const int POINT_FILE = 6;  // pond.0.ply holds points only: no triangles on either side
double ReaderAssimpSeconds[READERS] = {};

std::string ReaderFile(int i) {
    static bool copied = false;
    const std::string dir = "/tmp/bench_import_readers";
    if (!copied) {
        copied = true;
        const std::string cmd = "mkdir -p " + dir + " && cp /usr/share/assimp/models/X/Testwuson.X "
                                "/usr/share/assimp/models/Collada/COLLADA.dae /usr/share/assimp/models/OBJ/WusonOBJ.obj " +
                                dir + " && cd " + dir + " && python3 -c \"import zipfile; zipfile.ZipFile("
                                "'/usr/share/games/openarena/baseoa/pak0.pk3').extract('models/players/sorceress/upper.md3', '.')\""
                                " && cp models/players/sorceress/upper.md3 . && cp /usr/share/assimp/models/BLEND/box.blend . && "
                                "cp /usr/share/assimp/models/Ogre/TheThing/Mesh.mesh.xml thing.mesh.xml && (OgreXMLConverter "
                                "thing.mesh.xml thing.mesh && OgreMeshUpgrader -V 1.8 thing.mesh) > /dev/null 2>&1 && "
                                "cp /usr/share/assimp/models/PLY/pond.0.ply . && "
                                "assimp export Testwuson.X wuson.gltf -fgltf2 > /dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "bench_import: could not copy the reader files\n");
    }
    return dir + "/" + READER_FILES[i];
}

void BM_AssimpReader(benchmark::State& state) {
    const std::string path = ReaderFile((int)state.range(0));
    size_t triangles = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) triangles = AssimpReadTriangles(path.c_str());
    ReaderAssimpSeconds[state.range(0)] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (double)state.iterations();
    state.counters["triangles"] = (double)triangles;
    state.SetLabel(READER_FILES[state.range(0)]);
    if (!triangles && state.range(0) != POINT_FILE) state.SkipWithError("Assimp refused the file");
}
BENCHMARK(BM_AssimpReader)->DenseRange(0, READERS - 1)->Unit(benchmark::kMillisecond);

void BM_Reader(benchmark::State& state) {
    const std::string path = ReaderFile((int)state.range(0));
    long long faces = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!PreLoadImport(path.c_str())) {
            state.SkipWithError("the file was refused");
            return;
        }
        faces = MD2_OBJECT ? MD2_OBJECT->nFaces : 0;
        for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext())
            faces += m->object ? m->object->nFaces : 0;
        Import.Free();
        Loaded = false;
        DeleteSceneMesh(MD2_OBJECT);
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        (double)state.iterations();
    state.counters["triangles"] = (double)faces;
    state.SetLabel(READER_FILES[state.range(0)]);
    if (ReaderAssimpSeconds[state.range(0)] > 0) state.counters["ratio_to_assimp"] = ours / ReaderAssimpSeconds[state.range(0)];
}
BENCHMARK(BM_Reader)->DenseRange(0, READERS - 1)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------------ chunk file and PCB
// A UV sphere of 2 x rings x segments faces.
CObject3D* Sphere(int rings, int segments) {
    CObject3D* o = new CObject3D;
    o->Init((rings + 1) * (segments + 1), 2 * rings * segments);
    for (int r = 0; r <= rings; r++)
        for (int c = 0; c <= segments; c++) {
            const float t = 3.14159265f * r / rings, p = 6.2831853f * c / segments;
            CVertex& v = o->Vertices[r * (segments + 1) + c];
            v.Stok.Init(10 * std::sin(t) * std::cos(p), 10 * std::cos(t), 10 * std::sin(t) * std::sin(p));
            v.Map.Init((float)c / segments, (float)r / rings);
        }
    int f = 0;
    for (int r = 0; r < rings; r++)
        for (int c = 0; c < segments; c++) {
            const int a = r * (segments + 1) + c, b = a + segments + 1;
            o->Faces[f].Init(a, b, a + 1);
            o->Faces[f++].nT = 0;
            o->Faces[f].Init(a + 1, b, b + 1);
            o->Faces[f++].nT = 0;
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// The model's files, written once per model: 0 fels, 1 the sphere.
std::string ModelFile(int model, const char* ext) {
    static bool written[2] = {false, false};
    const std::string base = "/tmp/bench_import_" + std::to_string(model);
    if (!written[model]) {
        written[model] = true;
        Scene.Clean();
        if (model == 0) {
            Read3DS(LARGEST_3DS);
            for (int i = 0; i < READ3DS_nObjects; i++) {
                Scene.WorldObjects[Scene.NbWorldObjects++] = READ3DS_Objects[i];
                READ3DS_Objects[i] = nullptr;
            }
            Free3DS();
        } else {
            Scene.WorldObjects[Scene.NbWorldObjects++] = Sphere(500, 1000);
        }
        for (int format : {0, 3, 27}) {
            export_file_format = format;
            doExportFile((base + "." + GetExtensionExport()).c_str());
        }
        Scene.Clean();
    }
    return base + "." + ext;
}

double AssimpObjSeconds[2] = {0, 0};

void BM_AssimpObj(benchmark::State& state) {
    const int model = (int)state.range(0);
    const std::string path = ModelFile(model, "obj");
    size_t triangles = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) triangles = AssimpReadTriangles(path.c_str());
    AssimpObjSeconds[model] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                              (double)state.iterations();
    state.counters["triangles"] = (double)triangles;
}
BENCHMARK(BM_AssimpObj)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

template <bool PCB>
void LoadOurs(benchmark::State& state) {
    const int model = (int)state.range(0);
    const std::string path = ModelFile(model, PCB ? "pcb" : "3d");
    long long faces = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        BASIC3D m;
        const bool ok = PCB ? LOAD_PCB(path.c_str(), &m) == 0 : m.Load(path.c_str());
        if (!ok) {
            state.SkipWithError("the file was refused");
            return;
        }
        faces = 0;
        for (BASIC3D_Mesh* e = m.meshes.GetFirst(); e; e = m.meshes.GetNext()) faces += e->object ? e->object->nFaces : 0;
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        (double)state.iterations();
    state.counters["triangles"] = (double)faces;
    if (AssimpObjSeconds[model] > 0) state.counters["ratio_to_assimp"] = ours / AssimpObjSeconds[model];
}
void BM_ChunkLoad(benchmark::State& state) { LoadOurs<false>(state); }
void BM_PcbLoad(benchmark::State& state) { LoadOurs<true>(state); }
BENCHMARK(BM_ChunkLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PcbLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

const char* const LARGEST_FBX = "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx";
const char* const SPHERE_FBX = "/tmp/bench_import_sphere.fbx";

// The sphere scene (1,000,000 faces) as the only world object.
void SphereScene() {
    Scene.Clean();
    Scene.WorldObjects[Scene.NbWorldObjects++] = Sphere(500, 1000);
}

std::string FbxFile(int model) {
    static bool written = false;
    if (model == 0) return LARGEST_FBX;
    if (!written) {
        written = true;
        SphereScene();
        ExportFBX(SPHERE_FBX, &Scene, false);
        Scene.Clean();
    }
    return SPHERE_FBX;
}

double AssimpFbxSeconds[2] = {0, 0};

void BM_AssimpFbx(benchmark::State& state) {
    const int model = (int)state.range(0);
    const std::string path = FbxFile(model);
    size_t triangles = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) triangles = AssimpReadTriangles(path.c_str());
    AssimpFbxSeconds[model] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                              (double)state.iterations();
    state.counters["triangles"] = (double)triangles;
    if (!triangles) state.SkipWithError("Assimp refused the file");
}
BENCHMARK(BM_AssimpFbx)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FbxLoad(benchmark::State& state) {
    const int model = (int)state.range(0);
    const std::string path = FbxFile(model);
    long long faces = 0;
    FBXBinary* fbx = new FBXBinary;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fbx->Load(path.c_str());
        faces = 0;
        for (const FBXModel& m : fbx->models)
            if (m.mesh >= 0 && m.compiled != 1 && m.mesh < (int)fbx->geometries.size())
                faces += fbx->geometries[m.mesh].object->nFaces;
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        (double)state.iterations();
    delete fbx;
    state.counters["triangles"] = (double)faces;
    if (AssimpFbxSeconds[model] > 0) state.counters["ratio_to_assimp"] = ours / AssimpFbxSeconds[model];
}
BENCHMARK(BM_FbxLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The files FBX_Load is timed on, copied once into /tmp/bench_import_fbx (the driver writes
// embedded files beside its model): 0 the binary animation_with_skeleton.fbx, 1 the largest text
// file, embedded_ascii/box_embedded_texture_fragmented.fbx.
std::string DriverFile(int model) {
    static const char* const sources[] = {"animation_with_skeleton.fbx", "embedded_ascii/box_embedded_texture_fragmented.fbx"};
    const std::string folder = "/tmp/bench_import_fbx";
    const std::string out = folder + "/" + std::to_string(model) + ".fbx";
    static bool copied[2] = {false, false};
    if (!copied[model]) {
        const std::string cmd = "mkdir -p " + folder + " && cp '/usr/share/assimp/models/FBX/" + sources[model] + "' " + out;
        copied[model] = std::system(cmd.c_str()) == 0;
    }
    return out;
}

double AssimpDriverSeconds[2] = {0, 0};

void BM_AssimpFbxFile(benchmark::State& state) {
    const int model = (int)state.range(0);
    const std::string path = DriverFile(model);
    size_t triangles = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) triangles = AssimpReadTriangles(path.c_str());
    AssimpDriverSeconds[model] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / (double)state.iterations();
    state.counters["triangles"] = (double)triangles;
    if (!triangles) state.SkipWithError("Assimp refused the file");
}
BENCHMARK(BM_AssimpFbxFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// FBX_Load into a fresh import model (conversion, bone tree and baking included), released after
// each read.
void BM_FBX_Load(benchmark::State& state) {
    const int model = (int)state.range(0);
    const std::string path = DriverFile(model);
    long long faces = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        BASIC3D* m = new BASIC3D;
        if (FBX_Load(path.c_str(), m) == 4) state.SkipWithError("no mesh");
        faces = 0;
        for (BASIC3D_Mesh* mesh = m->meshes.GetFirst(); mesh; mesh = m->meshes.GetNext())
            if (mesh->object) faces += mesh->object->nFaces;
        delete m;
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        (double)state.iterations();
    state.counters["triangles"] = (double)faces;
    if (AssimpDriverSeconds[model] > 0) state.counters["ratio_to_assimp"] = ours / AssimpDriverSeconds[model];
}
BENCHMARK(BM_FBX_Load)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double AssimpExportSeconds = 0;

void BM_AssimpExportFbx(benchmark::State& state) {
    void* held = AssimpHold(FbxFile(1).c_str());
    if (!held) {
        state.SkipWithError("Assimp refused the file");
        return;
    }
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!AssimpExport(held, "fbx", "/tmp/bench_import_assimp.fbx")) state.SkipWithError("Assimp did not export");
    AssimpExportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                          (double)state.iterations();
    AssimpRelease(held);
}
BENCHMARK(BM_AssimpExportFbx)->Unit(benchmark::kMillisecond);

void BM_ExportFBX(benchmark::State& state) {
    SphereScene();
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!ExportFBX("/tmp/bench_import_ours.fbx", &Scene, false)) state.SkipWithError("the export failed");
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                        (double)state.iterations();
    Scene.Clean();
    if (AssimpExportSeconds > 0) state.counters["ratio_to_assimp"] = ours / AssimpExportSeconds;
}
BENCHMARK(BM_ExportFBX)->Unit(benchmark::kMillisecond);

void BM_DumpERL(benchmark::State& state) {
    Scene.Clean();
    Read3DS(LARGEST_3DS);
    for (int i = 0; i < READ3DS_nObjects; i++) {
        Scene.WorldObjects[Scene.NbWorldObjects++] = READ3DS_Objects[i];
        READ3DS_Objects[i] = nullptr;
    }
    Free3DS();
    for (auto _ : state) DUMP_ERL("/tmp/bench_import.erl", (int)state.range(0));
    Scene.Clean();
}
BENCHMARK(BM_DumpERL)->Arg(96)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

// A grid of quads in the x-z plane with its mapping, cut to exactly `faces` triangles.
CObject3D* Grid(int faces) {
    const int side = GRID + 1, rows = GRID + 1;
    CObject3D* o = new CObject3D;
    o->Init(side * (rows + 1), faces);
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c < side; c++) {
            CVertex& v = o->Vertices[r * side + c];
            v.Stok.Init((float)c, 0, (float)r);
            v.Norm.Init(0, -1, 0);
            v.Map.Init((float)c / GRID, (float)r / GRID);
        }
    int f = 0;
    for (int r = 0; r <= rows && f < faces; r++)
        for (int c = 0; c < GRID && f < faces; c++) {
            const int a = r * side + c;
            o->Faces[f].Init(a, a + side, a + 1);
            o->Faces[f++].nT = 0;
            if (f < faces) {
                o->Faces[f].Init(a + 1, a + side, a + side + 1);
                o->Faces[f++].nT = 1;
            }
        }
    o->SetFaces();
    return o;
}

void BM_ComputeFrameDoStuffs(benchmark::State& state) {
    BASIC3D model;
    CObject3D* grid = Grid(FACES);
    CMatrix id;
    id.Id();
    for (int m = 0; m < MESHES; m++) {
        const std::string name = "mesh" + std::to_string(m);
        BASIC3D_Mesh* mesh = ADD2BASIC3D(&model, m, name.c_str(), grid, id);
        mesh->parent = m > 0 ? m - 1 : 0;  // a chain: every hierarchy level in turn
    }
    grid->Free();
    delete grid;
    ADD2BASIC3DMATERIAL(&model, 0, "a.png");
    ADD2BASIC3DMATERIAL(&model, 1, "b.png");
    model.SetFlag(2, 0);
    model.SetFlag(0, 0);
    for (auto _ : state) {
        model.DoStuffs(0, nullptr);
        model.ComputeFrame(-1, 0.0f);
    }
    state.counters["faces"] = (double)MESHES * FACES;
    model.Free();
}
BENCHMARK(BM_ComputeFrameDoStuffs)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// ------------------------------------------------------------------------ formats at three sizes
// BM_FormatSizes/F/S: format F (0 binary STL, 1 ASCII STL, 2 binary PLY, 3 ASCII PLY, 4 glTF with
// its buffer beside it, 5 binary FBX, 6 OBJ, 7 text DirectX X) of a torus of S faces (10,000, 100,000 or 1,000,000: no
// degenerate face, no two corners at one place, so every reader keeps every face), written (not
// timed) under /tmp/bench_import_sizes when missing or different. The reader (LOAD_STL, LOAD_PLY,
// GLTF_Load, FBX_Load, OBJ_Load, X_Load) into a fresh import model, released after each read, against
// Assimp::Importer::ReadFile with no post-processing; one read of each first (the file in the page
// cache), then 5 reads of each alternated (ours first in even rounds, Assimp's in odd ones), so
// that load from elsewhere falls on both alike; each read is timed by the processor time of the
// process, so that the machine's other work does not show as time, and by the wall clock. ours_ms
// and assimp_ms are the medians, ratio_to_assimp ours over Assimp's (goal: at most 1), and the
// same of the wall times; faces and assimp_faces must be equal. A read's time depends on
// what the allocator holds from earlier reads (whether its arrays come from memory the process
// already has or from fresh pages), so the figures of one case run after another depend on the
// order: bench/import-sizes runs each case in a process of its own. The process has the program's
// heap settings (KeepFreedMemory).
//
// BM_ModelFiles/N: model files read the same way beside Assimp::Importer::ReadFile with no
// post-processing, each in its own process through bench/import-sizes too: 0 Collada/teapots.DAE
// (LOAD_DAE), 1 a sphere of 100,800 faces (CObject3D::Sphere(1, 225)) written by our glTF writer
// SaveGLTF (GLTF_Load), 2 glTF2/2CylinderEngine.glb (GLTF_Load), copied (or written) once into
// /tmp/bench_import_sizes. Faces are counted where they are placed on both sides: ours over the
// meshes but the compiled whole, Assimp's over its nodes (a mesh two nodes show counted twice, as
// we place a copy at each); the counts must be equal.
namespace sizes {

const char* const FORMAT_NAMES[] = {"stl", "stl-ascii", "ply", "ply-ascii", "gltf", "fbx", "obj", "x"};
const int SIZES[][2] = {{50, 100}, {200, 250}, {500, 1000}};  // rings x segments, 2 faces a quad

struct Torus {
    std::vector<float> xyz;
    std::vector<uint32_t> tri;
};

Torus MakeTorus(int rings, int segments) {
    Torus t;
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++) {
            const double u = 6.283185307179586 * r / rings, v = 6.283185307179586 * s / segments;
            const double w = 10 + 3 * std::cos(v);
            t.xyz.insert(t.xyz.end(), {(float)(w * std::cos(u)), (float)(3 * std::sin(v)), (float)(w * std::sin(u))});
        }
    for (int r = 0; r < rings; r++)
        for (int s = 0; s < segments; s++) {
            const uint32_t a = r * segments + s, b = ((r + 1) % rings) * segments + s;
            const uint32_t c = r * segments + (s + 1) % segments, d = ((r + 1) % rings) * segments + (s + 1) % segments;
            t.tri.insert(t.tri.end(), {a, b, c, c, b, d});
        }
    return t;
}

void Normal(const Torus& t, size_t f, float n[3]) {
    const float* p[3];
    for (int k = 0; k < 3; k++) p[k] = &t.xyz[3 * (size_t)t.tri[3 * f + k]];
    const float e[2][3] = {{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]},
                           {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]}};
    n[0] = e[0][1] * e[1][2] - e[0][2] * e[1][1];
    n[1] = e[0][2] * e[1][0] - e[0][0] * e[1][2];
    n[2] = e[0][0] * e[1][1] - e[0][1] * e[1][0];
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; k++) n[k] = l > 0 ? n[k] / l : 0;
}

const char* const FOLDER = "/tmp/bench_import_sizes";

// The file's name (a glTF's buffer is beside it, its name ending in .bin in place of .gltf).
std::string Name(int format, int size) {
    static const char* const ext[] = {"stl", "stl", "ply", "ply", "gltf", "fbx", "obj", "x"};
    return std::string(FORMAT_NAMES[format]) + "_" + std::to_string(size) + "." + ext[format];
}

std::string Path(int format, int size) { return std::string(FOLDER) + "/" + Name(format, size); }

// The case's file (and a glTF's buffer) into the folder dir.
void WriteFile(int format, int size, const std::string& dir) {
    const Torus t = MakeTorus(SIZES[size][0], SIZES[size][1]);
    const size_t nv = t.xyz.size() / 3, nf = t.tri.size() / 3;
    const std::string path = dir + "/" + Name(format, size);
    if (format == 5) {
        Scene.Clean();
        CObject3D* o = new CObject3D;
        o->Init((int)nv, (int)nf);
        for (size_t i = 0; i < nv; i++) {
            o->Vertices[i].Stok.Init(t.xyz[3 * i], t.xyz[3 * i + 1], t.xyz[3 * i + 2]);
            o->Vertices[i].Map.Init(0, 0);
        }
        for (size_t f = 0; f < nf; f++) {
            o->Faces[f].Init((int)t.tri[3 * f], (int)t.tri[3 * f + 1], (int)t.tri[3 * f + 2]);
            o->Faces[f].nT = 0;
        }
        o->SetFaces();
        o->CalculateNormals(-1);
        Scene.WorldObjects[Scene.NbWorldObjects++] = o;
        ExportFBX(path.c_str(), &Scene, false);
        Scene.Clean();
        return;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (format == 0) {
        char header[80] = "binary torus";
        std::fwrite(header, 1, 80, f);
        const uint32_t count = (uint32_t)nf;
        std::fwrite(&count, 4, 1, f);
        for (size_t i = 0; i < nf; i++) {
            float rec[12];
            Normal(t, i, rec);
            for (int k = 0; k < 3; k++) std::memcpy(rec + 3 + 3 * k, &t.xyz[3 * (size_t)t.tri[3 * i + k]], 12);
            const uint16_t attr = 0;
            std::fwrite(rec, 4, 12, f);
            std::fwrite(&attr, 2, 1, f);
        }
    } else if (format == 1) {
        std::fprintf(f, "solid torus\n");
        for (size_t i = 0; i < nf; i++) {
            float n[3];
            Normal(t, i, n);
            std::fprintf(f, "  facet normal %e %e %e\n    outer loop\n", n[0], n[1], n[2]);
            for (int k = 0; k < 3; k++) {
                const float* p = &t.xyz[3 * (size_t)t.tri[3 * i + k]];
                std::fprintf(f, "      vertex %e %e %e\n", p[0], p[1], p[2]);
            }
            std::fprintf(f, "    endloop\n  endfacet\n");
        }
        std::fprintf(f, "endsolid torus\n");
    } else if (format == 2 || format == 3) {
        std::fprintf(f, "ply\nformat %s 1.0\nelement vertex %zu\nproperty float x\nproperty float y\nproperty float z\n"
                        "element face %zu\nproperty list uchar int vertex_indices\nend_header\n",
                     format == 2 ? "binary_little_endian" : "ascii", nv, nf);
        for (size_t i = 0; i < nv; i++) {
            if (format == 2) std::fwrite(&t.xyz[3 * i], 4, 3, f);
            else std::fprintf(f, "%f %f %f\n", t.xyz[3 * i], t.xyz[3 * i + 1], t.xyz[3 * i + 2]);
        }
        for (size_t i = 0; i < nf; i++) {
            if (format == 2) {
                const unsigned char three = 3;
                std::fwrite(&three, 1, 1, f);
                std::fwrite(&t.tri[3 * i], 4, 3, f);
            } else {
                std::fprintf(f, "3 %u %u %u\n", t.tri[3 * i], t.tri[3 * i + 1], t.tri[3 * i + 2]);
            }
        }
    } else if (format == 6) {
        std::fprintf(f, "# torus\no torus\n");
        for (size_t i = 0; i < nv; i++) std::fprintf(f, "v %f %f %f\n", t.xyz[3 * i], t.xyz[3 * i + 1], t.xyz[3 * i + 2]);
        for (size_t i = 0; i < nf; i++) std::fprintf(f, "f %u %u %u\n", t.tri[3 * i] + 1, t.tri[3 * i + 1] + 1, t.tri[3 * i + 2] + 1);
    } else if (format == 7) {
        std::fprintf(f, "xof 0303txt 0032\n\nMesh torus {\n %zu;\n", nv);
        for (size_t i = 0; i < nv; i++)
            std::fprintf(f, " %f;%f;%f;%s\n", t.xyz[3 * i], t.xyz[3 * i + 1], t.xyz[3 * i + 2], i + 1 < nv ? "," : ";");
        std::fprintf(f, " %zu;\n", nf);
        for (size_t i = 0; i < nf; i++)
            std::fprintf(f, " 3;%u,%u,%u;%s\n", t.tri[3 * i], t.tri[3 * i + 1], t.tri[3 * i + 2], i + 1 < nf ? "," : ";");
        std::fprintf(f, "}\n");
    } else {
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < nv; i++)
            for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], t.xyz[3 * i + k]), hi[k] = std::max(hi[k], t.xyz[3 * i + k]);
        const std::string bin = path.substr(0, path.size() - 5) + ".bin";
        FILE* b = std::fopen(bin.c_str(), "wb");
        if (b) {
            std::fwrite(t.xyz.data(), 4, t.xyz.size(), b);
            std::fwrite(t.tri.data(), 4, t.tri.size(), b);
            std::fclose(b);
        }
        const size_t posBytes = t.xyz.size() * 4, idxBytes = t.tri.size() * 4;
        std::fprintf(f,
                     "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
                     "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1,\"mode\":4}]}],"
                     "\"buffers\":[{\"uri\":\"%s\",\"byteLength\":%zu}],"
                     "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":%zu,\"target\":34962},"
                     "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu,\"target\":34963}],"
                     "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":%zu,\"type\":\"VEC3\","
                     "\"min\":[%.9g,%.9g,%.9g],\"max\":[%.9g,%.9g,%.9g]},"
                     "{\"bufferView\":1,\"componentType\":5125,\"count\":%zu,\"type\":\"SCALAR\"}]}\n",
                     bin.substr(bin.find_last_of('/') + 1).c_str(), posBytes + idxBytes, posBytes, posBytes, idxBytes, nv,
                     lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], t.tri.size());
    }
    std::fclose(f);
}

bool SameBytes(const std::string& a, const std::string& b) {
    FILE* fa = std::fopen(a.c_str(), "rb");
    FILE* fb = fa ? std::fopen(b.c_str(), "rb") : nullptr;
    bool same = fa && fb;
    std::vector<char> x(1 << 16), y(1 << 16);
    while (same) {
        const size_t n = std::fread(x.data(), 1, x.size(), fa), m = std::fread(y.data(), 1, y.size(), fb);
        same = n == m && std::memcmp(x.data(), y.data(), n) == 0;
        if (n < x.size()) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

// The files `write` puts into the folder it is given (names, in the order they are moved), each
// then moved over the one in FOLDER only when that is missing or differs: a run leaves the files of
// earlier runs as they are (their pages in the cache), and a process reading one meanwhile reads a
// whole file, old or new.
template <class Write>
bool MakeFiles(const std::vector<std::string>& names, Write write) {
    const std::string dir = std::string(FOLDER) + "/new-" + std::to_string(getpid());
    std::system(("mkdir -p " + dir).c_str());
    write(dir);
    bool ok = true;
    for (const std::string& n : names) {
        const std::string made = dir + "/" + n, kept = std::string(FOLDER) + "/" + n;
        if (access(made.c_str(), R_OK) != 0) {
            ok = false;
            continue;
        }
        if (!SameBytes(made, kept) && std::rename(made.c_str(), kept.c_str()) != 0) ok = false;
        std::remove(made.c_str());  // left when it was the same or could not be moved
    }
    rmdir(dir.c_str());
    return ok;
}

bool MakeFiles(int format, int size) {
    std::vector<std::string> names = {Name(format, size)};
    if (format == 4) names.insert(names.begin(), names[0].substr(0, names[0].size() - 5) + ".bin");  // the buffer first
    return MakeFiles(names, [&](const std::string& dir) { WriteFile(format, size, dir); });
}

// make() run once in a child process, so that the writer's allocations leave this process's
// allocator as they found it (a read's time depends on what memory the allocator holds).
template <class Make>
bool MadeApart(Make make) {
    const pid_t child = fork();
    if (child == 0) _exit(make() ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Our reader of the format into a fresh model, released again; the faces of the model's meshes
// (compiled wholes that repeat the others skipped), -1 when the file was refused.
long long ReadOurs(int format, const char* path) {
    BASIC3D* m = new BASIC3D;
    int refused = 0;
    switch (format) {
    case 0: case 1: refused = LOAD_STL(path, m); break;
    case 2: case 3: refused = LOAD_PLY(path, m); break;
    case 4: GLTF_Load(path, m); break;
    case 5: refused = FBX_Load(path, m) == 4; break;
    case 6: OBJ_Load(path, m); break;
    default: X_Load(path, m); break;
    }
    long long faces = 0;
    for (BASIC3D_Mesh* mesh = m->meshes.GetFirst(); mesh; mesh = m->meshes.GetNext())
        if (mesh->object && !(mesh->flags & 16)) faces += mesh->object->nFaces;
    delete m;
    return refused ? -1 : faces;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The process's processor time of f() (page faults included; the threads of a reader that runs
// workers together) and its wall time: a read that another program's thread pushes off its core
// is not charged for the wait in the first.
struct Times {
    double processor, wall;
};
template <class F>
Times Seconds(F f) {
    timespec t0, t1, w0, w1;
    clock_gettime(CLOCK_MONOTONIC, &w0);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    f();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    clock_gettime(CLOCK_MONOTONIC, &w1);
    const auto span = [](const timespec& a, const timespec& b) {
        return (double)(b.tv_sec - a.tv_sec) + 1e-9 * (double)(b.tv_nsec - a.tv_nsec);
    };
    return {span(t0, t1), span(w0, w1)};
}

// One read of each (the file in the page cache), then 5 of each alternated, ours first in even
// rounds; the medians of the processor times as ours_ms, assimp_ms and ratio_to_assimp, of the
// wall times as ours_wall_ms, assimp_wall_ms and wall_ratio (the one that counts for a reader
// that runs workers on a machine of several processors).
template <class Ours, class Theirs>
void Alternate(benchmark::State& state, Ours ours, Theirs theirs) {
    std::vector<double> mine, peer, mineWall, peerWall;
    for (auto _ : state) {
        ours();
        theirs();
        for (int round = 0; round < 5; round++) {
            const auto a = [&] {
                const Times t = Seconds(ours);
                mine.push_back(t.processor);
                mineWall.push_back(t.wall);
            };
            const auto b = [&] {
                const Times t = Seconds(theirs);
                peer.push_back(t.processor);
                peerWall.push_back(t.wall);
            };
            if (round % 2 == 0) a(), b();
            else b(), a();
        }
    }
    state.counters["ours_ms"] = 1000 * Median(mine);
    state.counters["assimp_ms"] = 1000 * Median(peer);
    state.counters["ratio_to_assimp"] = Median(mine) / Median(peer);
    state.counters["ours_wall_ms"] = 1000 * Median(mineWall);
    state.counters["assimp_wall_ms"] = 1000 * Median(peerWall);
    state.counters["wall_ratio"] = Median(mineWall) / Median(peerWall);
}

void BM_FormatSizes(benchmark::State& state) {
    const int format = (int)state.range(0), size = (int)state.range(1);
    static bool made[8][3] = {};
    if (!made[format][size] && !MadeApart([&] { return MakeFiles(format, size); })) {
        state.SkipWithError("the file could not be written");
        return;
    }
    made[format][size] = true;
    const std::string path = Path(format, size);
    long long faces = 0;
    size_t theirs = 0;
    Alternate(state, [&] { faces = ReadOurs(format, path.c_str()); }, [&] { theirs = AssimpReadFaces(path.c_str()); });
    state.counters["faces"] = (double)faces;
    state.counters["assimp_faces"] = (double)theirs;
    state.SetLabel(std::string(FORMAT_NAMES[format]) + " " + std::to_string(2 * SIZES[size][0] * SIZES[size][1]));
    if (faces < 0) state.SkipWithError("our reader refused the file");
    else if (!theirs) state.SkipWithError("Assimp refused the file");
    else if ((size_t)faces != theirs) state.SkipWithError("the face counts differ");
}
BENCHMARK(BM_FormatSizes)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2}})->Iterations(1)->Unit(benchmark::kMillisecond);

const char* const MODEL_FILES[] = {"teapots.DAE", "sphere.gltf", "2CylinderEngine.glb"};
const char* const MODEL_SOURCES[] = {"Collada/teapots.DAE", nullptr, "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb"};

// The file of case `file` into the folder dir: a copy of assimp's model, or the sphere of 100,800
// faces (CObject3D::Sphere(1, 225)) written by SaveGLTF as dir/sphere/scene.gltf and scene.bin,
// then moved to dir/sphere.gltf and dir/scene.bin (the name the document gives its buffer).
bool WriteModelFile(int file, const std::string& dir) {
    if (MODEL_SOURCES[file])
        return std::system(("cp '/usr/share/assimp/models/" + std::string(MODEL_SOURCES[file]) + "' " + dir).c_str()) == 0;
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, 225);
    const bool written = SaveGLTF((dir + "/sphere.gltf").c_str(), o, nullptr);
    o->Free();
    delete o;
    return written && std::rename((dir + "/sphere/scene.gltf").c_str(), (dir + "/sphere.gltf").c_str()) == 0 &&
           std::rename((dir + "/sphere/scene.bin").c_str(), (dir + "/scene.bin").c_str()) == 0 &&
           std::system(("rm -rf " + dir + "/sphere").c_str()) == 0;
}

// Our reader of case `file` into a fresh model, released again; the faces of the model's meshes
// (the compiled whole that repeats the others skipped), -1 when the file was refused.
long long ReadModelFile(int file, const char* path) {
    BASIC3D* m = new BASIC3D;
    int refused = 0;
    if (file == 0) refused = LOAD_DAE(path, m);
    else GLTF_Load(path, m);
    long long faces = 0;
    for (BASIC3D_Mesh* mesh = m->meshes.GetFirst(); mesh; mesh = m->meshes.GetNext())
        if (mesh->object && !(mesh->flags & 16)) faces += mesh->object->nFaces;
    delete m;
    return refused ? -1 : faces;
}

void BM_ModelFiles(benchmark::State& state) {
    const int file = (int)state.range(0);
    static bool made[3] = {};
    std::vector<std::string> names = {MODEL_FILES[file]};
    if (!MODEL_SOURCES[file]) names.insert(names.begin(), "scene.bin");
    if (!made[file] && !MadeApart([&] { return MakeFiles(names, [&](const std::string& d) { WriteModelFile(file, d); }); })) {
        state.SkipWithError("the file could not be written");
        return;
    }
    made[file] = true;
    const std::string path = std::string(FOLDER) + "/" + MODEL_FILES[file];
    long long faces = 0;
    size_t theirs = 0;
    Alternate(state, [&] { faces = ReadModelFile(file, path.c_str()); }, [&] { theirs = AssimpReadPlacedFaces(path.c_str()); });
    state.counters["faces"] = (double)faces;
    state.counters["assimp_faces"] = (double)theirs;
    state.SetLabel(MODEL_FILES[file]);
    if (faces < 0) state.SkipWithError("our reader refused the file");
    else if (!theirs) state.SkipWithError("Assimp refused the file");
    else if ((size_t)faces != theirs) state.SkipWithError("the face counts differ");
}
BENCHMARK(BM_ModelFiles)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace sizes
