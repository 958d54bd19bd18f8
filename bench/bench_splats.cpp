// Splat ordering and bank opening. Ordering 1,000,000 Gaussian splats farthest first with the
// scene's sorter (keys by squared distance in the cloud's placement, stable merge sort) against
// std::sort of the same distances; opening an object bank whose first two objects use 2 or 8
// textures (decoded by as many threads before the bank opens) against decoding those textures one
// after the other on the calling thread.
#include "gui/bankadded.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/headless/headless.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/banks.h"
#include "scene/scenefile.h"
#include "scene/textureslots.h"
#include "scene/zor.h"
#include "animation/bones/animclass.h"
#include "core/log.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int SPLATS = 1000000;

// One scene holding a cloud of SPLATS splats at random places, its buffer sized for them.
struct Cloud {
    std::unique_ptr<ZOR> z{new ZOR};
    CVertexBuffer vb;
    CObject3D* o = new CObject3D;
    Cloud() {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> u(-100, 100);
        o->Init(3 * SPLATS, SPLATS);
        for (int i = 0; i < SPLATS; i++) {
            const CVector p = vmake(u(random), u(random), u(random));
            for (int k = 0; k < 3; k++) {
                o->Vertices[3 * i + k].Stok = p;
                o->Vertices[3 * i + k].Norm = vmake(0.01f, 0.01f, 0.01f);
            }
        }
        o->Status = 88;
        z->AddedObjects[0] = o;
        z->NbAddedObjects = 1;
        vb.nIndices = 3 * SPLATS;
    }
    ~Cloud() {
        z->AddedObjects[0] = nullptr;
        z->NbAddedObjects = 0;
        o->Free();
        delete o;
    }
};

Cloud& cloud() {
    static Cloud c;
    return c;
}

void BM_SplatOrder(benchmark::State& state) {
    Cloud& c = cloud();
    CMatrix id;
    id.Id();
    for (auto _ : state) {
        state.PauseTiming();
        // From the identity order each time: random keys, as after the cloud was read.
        delete[] c.vb.SplatOrder;
        c.vb.SplatOrder = nullptr;
        c.vb.SortState.store(-1);
        state.ResumeTiming();
        c.z->SortingGaussianSplats(&c.vb, 0, vmake(0, 0, -300), vmake(0, 0, 1), id);
        benchmark::DoNotOptimize(c.vb.SplatOrder[0]);
    }
    state.SetItemsProcessed(state.iterations() * SPLATS);
}
BENCHMARK(BM_SplatOrder)->Unit(benchmark::kMillisecond);

// The peer: the same squared distances (the farther end of each splat) sorted by std::sort.
void BM_SplatOrderStdSort(benchmark::State& state) {
    Cloud& c = cloud();
    const CVector camera = vmake(0, 0, -300);
    struct Key {
        float d;
        int i;
    };
    std::vector<Key> keys((size_t)SPLATS);
    for (auto _ : state) {
        for (int i = 0; i < SPLATS; i++) {
            const CVertex& v = c.o->Vertices[3 * i];
            const float da = vdist2(vsub(v.Stok, v.Norm), camera), db = vdist2(vadd(v.Stok, v.Norm), camera);
            keys[(size_t)i] = {da > db ? da : db, i};
        }
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.d > b.d; });
        benchmark::DoNotOptimize(keys[0].i);
    }
    state.SetItemsProcessed(state.iterations() * SPLATS);
}
BENCHMARK(BM_SplatOrderStdSort)->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------------ banks
bool context() {
    static const bool ok = [] {
        if (!CreateHeadlessContext(256, 256, false)) return false;
        return Render.InitVideoWindowed(256, 256, 0) == 1;
    }();
    return ok;
}

// The bank folder of the run: banks whose first two objects use 2 or 8 textures of 512 x 512.
const std::string& folder() {
    static const std::string dir = [] {
        const std::string d = (fs::temp_directory_path() / ("bench-splats-" + std::to_string(getpid()))).string();
        fs::create_directories(d + "/Banks");
        for (int textures : {2, 8}) {
            std::unique_ptr<ZOR> z(new ZOR);
            std::unique_ptr<anim_class> anim(new anim_class());
            std::memset(anim.get(), 0, sizeof(anim_class));
            z->AnimContainer = anim.get();
            std::mt19937 random((unsigned)textures);
            for (int k = 0; k < 2; k++) {
                CObject3D* o = new CObject3D;
                o->Cube(2, 2, 2);
                // Each object's faces spread over its half of the textures.
                for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)(k * textures / 2 + f % (textures / 2));
                z->WorldObjects[z->NbWorldObjects++] = o;
            }
            for (int s = 0; s < textures; s++) {
                std::vector<unsigned char> px((size_t)512 * 512 * 4);
                for (unsigned char& b : px) b = (unsigned char)(random() & 0x3f);
                InfoTexture& t = z->Textures[s];
                t.used = 1;
                t.width = t.height = 512;
                t.pixels = (unsigned char*)malloc(px.size());
                std::memcpy(t.pixels, px.data(), px.size());
                int length = 0;
                t.png = EncodeSlotPNG(px.data(), 512, 512, true, 0, &length);
                t.pngSize = length;
            }
            z->Save((d + "/Banks/bank" + std::to_string(textures) + ".zor").c_str(), false, 0, false, 0);
            z->Clean();
        }
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", d.c_str());
        return d;
    }();
    return dir;
}

void BM_BankOpen(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    BANK bank;
    std::snprintf(bank.path, sizeof bank.path, "%s/Banks/bank%d.zor", folder().c_str(), (int)state.range(0));
    for (auto _ : state) {
        if (!bank.load()) {
            state.SkipWithError("the bank does not load");
            return;
        }
        state.PauseTiming();
        bank.free();
        state.ResumeTiming();
    }
    state.counters["decoders"] = (double)state.range(0);
}
BENCHMARK(BM_BankOpen)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same bank's scene loaded, its textures decoded one after the other here.
void BM_BankOpenSerial(benchmark::State& state) {
    if (!context()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    BANK bank;
    std::snprintf(bank.path, sizeof bank.path, "%s/Banks/bank%d.zor", folder().c_str(), (int)state.range(0));
    for (auto _ : state) {
        std::unique_ptr<ZOR> z(new ZOR);
        z->RenderDevice = &Render;
        z->AnimContainer = &anim_container_by_default_bank;
        z->Load(bank.path, SCENE_LOAD_KEEP_RESOURCES | SCENE_LOAD_STOP_AFTER_BUMPS | SCENE_LOAD_KEEP_LIGHTS |
                               SCENE_LOAD_DEFERRED | SCENE_LOAD_NO_DEFERRED_START);
        for (int s = 0; s < (int)state.range(0); s++) z->UnpackTexture(s);
        state.PauseTiming();
        z->Clean();
        z.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BankOpenSerial)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
