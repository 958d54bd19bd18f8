// Rendering the real modules of Debian's game data: our player (GenerateSoundFromBuffer) against
// libopenmpt (read_interleaved_stereo, 44100 Hz, interpolation filter length 2), 10 s each.
// Items are output frames.
#include "media/modplayer.h"
#include "media/modsong.h"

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

}  // namespace
