// Opening a scene in the editor: LOAD_ZOR of a scene file of 100 world and 100 added objects
// (spheres, no textures), the whole load with its resets, the check of the file, the
// object preparation and the tab's save, against Assimp 5 reading the same scene converted to
// glTF by `kestomar model convert`. The ratio ours / Assimp is reported (below 1: ours is faster).
// A tab switch (save the live state, restore another tab) is timed beside it.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "animation/keyframes.h"
#include "core/log.h"
#include "editor/onglet.h"
#include "editor/sceneload.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "peer_assimp.h"
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

extern char** environ;

namespace {

int run(std::vector<const char*> argv) {
    argv.push_back(nullptr);
    pid_t pid;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void clearScene() {
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        if (z.WorldObjects[i]) z.WorldObjects[i]->Free();
        delete z.WorldObjects[i];
        z.WorldObjects[i] = nullptr;
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        if (z.AddedObjects[i]) z.AddedObjects[i]->Free();
        delete z.AddedObjects[i];
        z.AddedObjects[i] = nullptr;
    }
    z.NbWorldObjects = z.NbAddedObjects = 0;
}

CObject3D* sphere(float x, float y, const char* name) {
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, 16);
    o->Coo = vmake(x, y, 0);
    o->Rot = vmake(0, 0, 0);
    o->Status = 1;
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return o;
}

struct Files {
    std::string zor, gltf, written;  // written: where the conversion put the glTF file
    bool made = false;
};

const Files& files() {
    static Files f = [] {
        Files r;
        const std::string base = std::string("/tmp/bench_scene_tabs_") + std::to_string(getpid());
        r.zor = base + ".zor";
        r.gltf = base + ".gltf";
        clearScene();
        for (int i = 0; i < 100; i++) {
            Scene.WorldObjects[Scene.NbWorldObjects++] = sphere(3.0f * (i % 10), 3.0f * (i / 10), "ground");
            Scene.AddedObjects[Scene.NbAddedObjects++] = sphere(3.0f * (i % 10), 3.0f * (i / 10) + 40, "crate");
        }
        for (int i = 0; i < Scene.NbWorldObjects; i++)
            for (int k = 0; k < Scene.WorldObjects[i]->nFaces; k++) Scene.WorldObjects[i]->Faces[k].nT = -1;
        for (int i = 0; i < Scene.NbAddedObjects; i++)
            for (int k = 0; k < Scene.AddedObjects[i]->nFaces; k++) Scene.AddedObjects[i]->Faces[k].nT = -1;
        const bool saved = Scene.Save(r.zor.c_str(), false, 0, false, 0);
        clearScene();
        // The conversion writes a folder named as OUT without its extension: scene.gltf in it.
        r.written = base + "/scene.gltf";
        r.made = saved && run({KESTOMAR_PROGRAM, "model", "convert", r.zor.c_str(), r.gltf.c_str()}) == 0;
        return r;
    }();
    return f;
}

void BM_LoadSceneBesideAssimp(benchmark::State& state) {
    const Files& f = files();
    if (!f.made) {
        state.SkipWithError("the scene or its glTF copy could not be written");
        return;
    }
    StopScriptAnim = [](int) {};
    ChangePanelScriptOptions = [](int) {};
    InitSceneOnglet(0);
    SaveSceneOnglet(0);
    double ours = 0, assimp = 0;
    size_t triangles = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        LOAD_ZOR(f.zor.c_str());
        const auto t1 = std::chrono::steady_clock::now();
        triangles = AssimpReadTriangles(f.written.c_str());
        const auto t2 = std::chrono::steady_clock::now();
        ours = std::chrono::duration<double>(t1 - t0).count();
        assimp = std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(ours);
        if (!LoadZORFailed.empty() || Scene.NbWorldObjects != 100 || Scene.NbAddedObjects != 100) {
            state.SkipWithError("the scene did not load");
            return;
        }
    }
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["assimp_ms"] = assimp * 1e3;
    state.counters["assimp_triangles"] = (double)triangles;
    state.counters["ratio_ours_assimp"] = assimp > 0 ? ours / assimp : 0;
}
BENCHMARK(BM_LoadSceneBesideAssimp)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One switch between two tabs: the live state saved, the other tab restored.
void BM_TabSwitch(benchmark::State& state) {
    StopScriptAnim = [](int) {};
    InitSceneOnglet(0);
    SaveSceneOnglet(0);
    InitSceneOnglet(1);
    SaveSceneOnglet(0);
    NUM_SCN_ONGLETS = 1;
    LoadSceneOnglet(1, 0);
    NewScene();
    SaveSceneOnglet(1);
    for (auto _ : state) {
        const int to = 1 - NUM_SCN_ONGLETS;
        SaveSceneOnglet(NUM_SCN_ONGLETS);
        NUM_SCN_ONGLETS = to;
        LoadSceneOnglet(to, 1);
    }
}
BENCHMARK(BM_TabSwitch)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
