// Scene objects: deleting 1,000 of 8,000 added objects one by one (every later slot of every
// parallel table moves down each time), and FSM_Execute over the attribute texts of 8,000 added
// objects.
#include "core/messages.h"
#include "mesh/object3d.h"
#include "scene/attributetext.h"
#include "scene/deletion.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

const int OBJECTS = 8000;

// Writes over the first OBJECTS slots without freeing what they held, so callers empty the scene
// first. Objects stand on a grid 97 wide: i = 100 lands at x = 3, z = 1.
void Fill(ZOR& z, bool texts) {
    for (int i = 0; i < OBJECTS; i++) {
        CObject3D* o = new CObject3D;
        o->Coo.Init((float)(i % 97), 0, (float)(i / 97));
        snprintf(o->Name, sizeof o->Name, "obj%d", i);
        if (texts) {
            const char* t = "INIT: SPOTLIGHT TOP 1 0.8 0.6 RANGE 20 ATT 0.7 PENUMBRA3\nDRAWAFTER\nNOCOLLIDE\n"
                            "LOD: 40\nSCALE 1.5\nHEALTH 100\n";
            o->KeyNames = strdup(t);
        }
        z.AddedObjects[i] = o;
        z.AddedTransforms[i][0] = new AddedTransform;
    }
    z.NbAddedObjects = OBJECTS;
}

void BM_DeleteAdded1000Of8000(benchmark::State& state) {
    ZOR& z = Scene;
    for (auto _ : state) {
        // Refilling stays out of the timing, and is needed because an iteration leaves only 7,000
        // objects.
        state.PauseTiming();
        z.Clean();
        ResetVirtualObjects();
        Fill(z, false);
        state.ResumeTiming();
        // The modulus is the count still present, so the index stays valid as the table shrinks,
        // and 7919 scatters the picks: k = 1 deletes slot 7919 of 7,999, k = 2 slot 7840 of 7,998.
        for (int k = 0; k < 1000; k++) DeleteAddedbyNum((k * 7919) % (OBJECTS - k));
        benchmark::DoNotOptimize(z.NbAddedObjects);
    }
    z.Clean();
}
BENCHMARK(BM_DeleteAdded1000Of8000)->Unit(benchmark::kMillisecond);

void BM_FSMExecute8000(benchmark::State& state) {
    ZOR& z = Scene;
    z.Clean();
    Fill(z, true);
    // Filled once, so later iterations run over objects whose texts were already executed.
    for (auto _ : state)
        for (int i = 0; i < OBJECTS; i++) FSM_Execute(&z, i, 0);
    z.Clean();
}
BENCHMARK(BM_FSMExecute8000)->Unit(benchmark::kMillisecond);

}  // namespace
