// Rendering the real modules of Debian's game data: our player (GenerateSoundFromBuffer) against
// libopenmpt (read_interleaved_stereo, 44100 Hz, interpolation filter length 2), 10 s each.
// Items are output frames.
//
// The decomposition by silences of 9.5 minutes (a sound's limit is ten) of espeak-ng speech (a WAV made once in the
// working folder) against sox's silence effect over the same file, as a process each run (sox
// reads, cuts at every silence and writes; ours loads, resamples and cuts). The animation exports
// of a 20,000-face sphere turning in 10 keys (60 triangle-file frames, 50 SWF frames), written.
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "media/animexport.h"
#include "media/decompose.h"
#include "media/modplayer.h"
#include "media/modsong.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const MODULES[] = {
    "/usr/share/games/tecnoballz/musics/tecnoballz.mod",
    "/usr/share/games/circuslinux/data/music/klovninarki.mod",
    "/usr/share/games/bomberclone/music/cerror-bobmberclone.xm",
    "/usr/share/games/bomberclone/music/slice_me_nice.xm",
    "/usr/share/games/njam/data/dali.xm",
    "/usr/share/games/njam/data/satisfy.xm",
    "/usr/share/games/njam/data/ritam.s3m",
    "/usr/share/games/penguin-command/sound/datajack.s3m",
};
const int SECONDS = 10;

struct Image {
    unsigned char* data = nullptr;
    int length = 0;
};

const Image& Load(int i) {
    static Image images[sizeof(MODULES) / sizeof(MODULES[0])];
    if (!images[i].data) images[i].data = ReadWholeFile(MODULES[i], &images[i].length);
    return images[i];
}

void Name(benchmark::State& state, int i) {
    std::string n = MODULES[i];
    state.SetLabel(n.substr(n.rfind('/') + 1));
}

void BM_Ours(benchmark::State& state) {
    int i = (int)state.range(0);
    const Image& img = Load(i);
    if (!img.data) {
        state.SkipWithError("module missing: run scripts/install-deps");
        return;
    }
    std::vector<int16_t> out((size_t)SECONDS * 44100 * 2);
    for (auto _ : state) benchmark::DoNotOptimize(GenerateSoundFromBuffer(img.data, img.length, 0, out.data(), SECONDS, 1));
    state.SetItemsProcessed(state.iterations() * SECONDS * 44100);
    Name(state, i);
}

void BM_Libopenmpt(benchmark::State& state) {
    int i = (int)state.range(0);
    const Image& img = Load(i);
    if (!img.data) {
        state.SkipWithError("module missing: run scripts/install-deps");
        return;
    }
    std::vector<int16_t> out((size_t)SECONDS * 44100 * 2);
    for (auto _ : state) {
        // Loading is part of the run, as ours reads the image each time.
        openmpt_module* m = openmpt_module_create_from_memory2(img.data, (size_t)img.length, nullptr, nullptr, nullptr,
                                                               nullptr, nullptr, nullptr, nullptr);
        openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 2);
        openmpt_module_set_repeat_count(m, -1);
        benchmark::DoNotOptimize(openmpt_module_read_interleaved_stereo(m, 44100, (size_t)SECONDS * 44100, out.data()));
        openmpt_module_destroy(m);
    }
    state.SetItemsProcessed(state.iterations() * SECONDS * 44100);
    Name(state, i);
}

BENCHMARK(BM_Ours)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libopenmpt)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Ten minutes of speech with pauses, made once: "speech.wav".
const Image& Speech() {
    static Image image;
    if (!image.data) {
        FILE* f = std::fopen("speech.txt", "w");
        for (int i = 0; i < 95; i++) std::fprintf(f, "one two three, the quick brown fox jumps over the lazy dog. ");
        std::fclose(f);
        if (std::system("espeak-ng -g 20 -f speech.txt -w speech.wav 2>/dev/null") == 0)
            image.data = ReadWholeFile("speech.wav", &image.length);
    }
    return image;
}

void BM_SoundSplit(benchmark::State& state) {
    const Image& speech = Speech();
    if (!speech.data) {
        state.SkipWithError("espeak-ng missing: run scripts/install-deps");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(LoadWavMemoryImage(0, speech.data, speech.length, 1));
    state.counters["pieces"] = getNumPlages(0);
    state.counters["seconds_of_sound"] = Compos[0].count / 44100.0;
    freeWavMemory(0);
}

void BM_SoxSilence(benchmark::State& state) {
    if (!Speech().data || std::system("command -v sox >/dev/null") != 0) {
        state.SkipWithError("espeak-ng or sox missing: run scripts/install-deps");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system("sox speech.wav pieces.wav silence 1 0.02 0.05% 1 0.023 0.05% : newfile : restart 2>/dev/null"));
    std::system("rm -f pieces*.wav");
}

// A sphere of about 20,000 faces as world object 0 turning in 10 keys at speed 100.
void Spinning() {
    static CObject3D* sphere = nullptr;
    if (sphere) return;
    sphere = new CObject3D;
    sphere->Sphere(10.0f, 100);
    Render.SecondaryActive = -1;
    Render.WindowWidth = 320;
    Render.WindowHeight = 200;
    Render.Focal = 128;
    Render.Near = 0.5f;
    Render.Far = 1000;
    Scene.Clean();
    Scene.WorldObjects[0] = sphere;
    Scene.NbWorldObjects = 1;
    Scene.WorldAnimated[0] = 1;
    Camera.Init(0, 0, -30);
    Target.Init(0, 0, 0);
    TAG_ANIM_EXECUTESCRIPT = 0;
    ANIM_SetNbFrames(10);
    Anim.speed = 100;
    for (int k = 0; k <= 10; k++) Anim.rotationKeys[0][k].Init(0, 36.0f * (float)k, 0);
}

void BM_TriExport(benchmark::State& state) {
    Spinning();
    for (auto _ : state) benchmark::DoNotOptimize(ANIM_ExportPretADrawing("bench.tri", 320, 200));
    state.counters["faces"] = Scene.WorldObjects[0]->nFaces;
    state.counters["frames"] = ANIM_EXPORT_STATS.frames;
    state.counters["triangles"] = (double)ANIM_EXPORT_STATS.triangles;
}

void BM_SwfExport(benchmark::State& state) {
    Spinning();
    for (auto _ : state) benchmark::DoNotOptimize(ANIM_ExportPretADrawingSWF("bench.swf", 320, 200));
    state.counters["faces"] = Scene.WorldObjects[0]->nFaces;
    state.counters["frames"] = ANIM_EXPORT_STATS.frames;
    state.counters["triangles"] = (double)ANIM_EXPORT_STATS.triangles;
}

BENCHMARK(BM_SoundSplit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SoxSilence)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TriExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SwfExport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
