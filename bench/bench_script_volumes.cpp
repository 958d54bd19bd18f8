// The scripts' generated geometry against its references: volumSmooth of a 128^3 volume of 40
// seeded random balls against OpenVDB's tools::Filter::gaussian (half-width 3, the ball kernel's
// reach; one iteration, one thread) on the same grid, every voxel active; the unit ball's field
// 1 - r^2 in the box of side 4 polygonised by the implicit surfaces' polygoniser at cell 0.05 (as
// newNurbs sets it up; newNurbs itself takes cells of 7 x div, at least 0.1, so it is timed at
// 0.1) against CGAL 5.5's make_surface_mesh of the same implicit function with Delaunay balls of
// radius 0.05 and 0.1. Reports the times per call and the faces each makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/peer_cgalsurface.h"
#include "bench/peer_openvdb.h"
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_surfaces.h"
#include "scriptlib/script_volumes.h"
#include "scriptlib/tests/callargs.h"

namespace {

constexpr int N = 128;

// Volume 0 at 128 with the balls in it, as a script makes it with volumNew and volumSphere.
std::shared_ptr<std::vector<unsigned char>> balls() {
    ResetVolumes();
    script_init_volum(CallArgs()());
    script_new_volum(CallArgs().i(0, 0).i(1, N)());
    std::mt19937 random(55);
    std::uniform_int_distribution<int> at(16, N - 16), size(4, 14);
    for (int k = 0; k < 40; k++) {
        CallArgs a;
        a.i(0, 0).vec(1, (float)at(random), (float)at(random), (float)at(random)).i(2, size(random)).i(3, 255);
        script_ball_volum(a());
    }
    return erls[0].data;
}

void BM_VolumSmooth(benchmark::State& state) {
    const auto solid = balls();
    for (auto _ : state) {
        erls[0].data = solid;  // the same solid each time (the smoothing makes a new block)
        benchmark::DoNotOptimize(script_smooth_volum(CallArgs().i(0, 0)()));
    }
    state.counters["voxels"] = (double)N * N * N;
    ResetVolumes();
}
BENCHMARK(BM_VolumSmooth)->Unit(benchmark::kMillisecond);

void BM_OpenVdbGaussian(benchmark::State& state) {
    const auto solid = balls();
    for (auto _ : state) {
        state.PauseTiming();
        VdbDense* grid = VdbMakeDense(solid->data(), N);
        state.ResumeTiming();
        VdbGaussian(grid, 3);
        state.PauseTiming();
        benchmark::DoNotOptimize(VdbValue(grid, N / 2, N / 2, N / 2));
        VdbFree(grid);
        state.ResumeTiming();
    }
    state.counters["voxels"] = (double)N * N * N;
    ResetVolumes();
}
BENCHMARK(BM_OpenVdbGaussian)->Unit(benchmark::kMillisecond);

// The field script compiled into the running function, in a scene of its own.
struct FieldScript {
    ZOR scene;
    ZOR* previous = ActualScene;
    Program program;
    bool ok = false;
    FieldScript() {
        ActualScene = &scene;
        InitTranslate();
        const std::string text =
            "void ball()\n{\nFXYZ = 1.0 - (X * X + Y * Y + Z * Z);\n}\n"
            "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n";
        ok = CompileSceneScript(&program, text).empty();
        function_in_execution = program.loopFunction;
        script_borneinf(CallArgs().f(0, -2).f(1, -2).f(2, -2)());
        script_bornesup(CallArgs().f(0, 2).f(1, 2).f(2, 2)());
    }
    ~FieldScript() {
        for (int k = 0; k < scene.NbAddedObjects; k++) {
            scene.AddedObjects[k]->Free();
            delete scene.AddedObjects[k];
        }
        scene.NbAddedObjects = 0;
        CSS.Free();
        CSS.fonction = nullptr;
        function_in_execution = nullptr;
        ActualScene = previous;
    }
};

// newNurbs at its finest cells (0.1).
void BM_NewNurbs(benchmark::State& state) {
    FieldScript field;
    if (!field.ok) {
        state.SkipWithError("the field script does not compile");
        return;
    }
    long long faces = 0;
    for (auto _ : state) {
        const int n = script_new_nurbs(CallArgs().f(0, 0.1f / 7.0f).f(1, 0).s(2, "ball")());
        state.PauseTiming();
        if (n < 0) {
            state.SkipWithError("newNurbs made nothing");
            break;
        }
        faces = field.scene.AddedObjects[n]->nFaces;
        field.scene.AddedObjects[n]->Free();
        delete field.scene.AddedObjects[n];
        field.scene.NbAddedObjects = 0;
        state.ResumeTiming();
    }
    state.counters["faces"] = (double)faces;
    state.counters["cell"] = CSS.cell;
}
BENCHMARK(BM_NewNurbs)->Unit(benchmark::kMillisecond);

// The same polygonisation at cell 0.05.
void BM_ImplicitCell005(benchmark::State& state) {
    FieldScript field;
    if (!field.ok) {
        state.SkipWithError("the field script does not compile");
        return;
    }
    Fonction* f = field.program.loopFunction->FonctionAt(field.program.loopFunction->QuelleFonction("ball"));
    long long faces = 0;
    for (auto _ : state) {
        CSS.fonction = f;
        CSS.cell = 0.05f;
        CSS.SetEquipotentielle(0.0f, 0.0001f);
        CSS.tolerance = 0.000001f;
        CSS.search = CTetraPolygoniser::BISECTION;
        CSS.firstCallQuads = true;
        CSS.Calculate();
        faces = CSS.Object.nFaces;
        state.PauseTiming();
        CSS.Free();
        state.ResumeTiming();
    }
    state.counters["faces"] = (double)faces;
}
BENCHMARK(BM_ImplicitCell005)->Unit(benchmark::kMillisecond);

void BM_CgalSurfaceMesh(benchmark::State& state) { CgalSphereSurface(state, (double)state.range(0) / 100.0); }
BENCHMARK(BM_CgalSurfaceMesh)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
