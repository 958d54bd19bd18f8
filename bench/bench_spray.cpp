// One spray dab: PatchTexture of radius 64 at the middle of a 4096 x 4096 texture slot (its face
// test passing everywhere, no key held), against SDL2's SDL_BlitSurface of a 129 x 129 dab of one
// colour with the same radial alpha (SDL_BLENDMODE_BLEND) onto a 4096 x 4096 RGBA surface. The
// dab's undo bookkeeping (its history's save) is part of every run, as in the tool (the first dab
// takes the slot's image, before the runs; the same square never grows the region past the
// record threshold, so no record piles up).
#include "core/framestate.h"
#include "editor/shortcuts.h"
#include "editor/tool_spray.h"
#include "editor/toolwindows.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int SIZE = 4096, SLOT = 400, RADIUS = 64;

// One triangle mapped over (0, 0), (2, 0), (0, 2): the face test passes on the whole texture.
void prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    InfoTexture& t = Scene.Textures[SLOT];
    t.used = 1;
    t.width = t.height = SIZE;
    t.pixels = static_cast<unsigned char*>(std::calloc((size_t)SIZE * SIZE, 4));
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    const float map[3][2] = {{0, 0}, {2, 0}, {0, 2}};
    for (int k = 0; k < 3; k++) {
        o->Vertices[k] = CVertex();
        o->Vertices[k].Stok = vmake(map[k][0], map[k][1], 0);
        o->Vertices[k].Map.Init(map[k][0], map[k][1]);
    }
    o->Faces[0] = CFace();
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].nT = SLOT;
    o->SetFaces();
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 0;
    TAG_BUMP_COLOR_SPRAY_FACE = 0;
    TAG_BUMP_COLOR_SPRAY_BASE_OBJECT = o;
    SPRAY_COLOR.Init(0.2f, 0.6f, 0.9f);
    SPRAY_WIDTH = RADIUS;
    SPRAY_OPACITY = 0.5f;
    std::fill(TabKeys, TabKeys + 512, 0);
    // The first dab takes the slot's first image for its history (a copy of 64 MB), once.
    PatchTexture(SLOT, 0.5f, 0.5f);
}

void BM_PatchTexture(benchmark::State& state) {
    prepare();
    for (auto _ : state) PatchTexture(SLOT, 0.5f, 0.5f);
    benchmark::DoNotOptimize(Scene.Textures[SLOT].pixels[(SIZE / 2 * SIZE + SIZE / 2) * 4]);
    state.counters["texels"] = (double)(2 * RADIUS + 1) * (2 * RADIUS + 1);
}
BENCHMARK(BM_PatchTexture)->Unit(benchmark::kMicrosecond);

void BM_SDLBlitDab(benchmark::State& state) {
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, SIZE, SIZE, 32, SDL_PIXELFORMAT_RGBA32);
    const int side = 2 * RADIUS + 1;
    SDL_Surface* dab = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGBA32);
    if (!target || !dab) {
        state.SkipWithError("no SDL surface");
        return;
    }
    std::memset(target->pixels, 0, (size_t)target->pitch * SIZE);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            unsigned char* p = static_cast<unsigned char*>(dab->pixels) + y * dab->pitch + x * 4;
            const float d = std::hypot((float)(x - RADIUS), (float)(y - RADIUS));
            const float f = 1.0f - std::min(d / RADIUS, 1.0f);
            p[0] = 51;
            p[1] = 153;
            p[2] = 229;
            p[3] = (unsigned char)(255 * 0.5f * f);
        }
    SDL_SetSurfaceBlendMode(dab, SDL_BLENDMODE_BLEND);
    for (auto _ : state) {
        SDL_Rect at = {SIZE / 2 - RADIUS, SIZE / 2 - RADIUS, side, side};
        SDL_BlitSurface(dab, nullptr, target, &at);
    }
    benchmark::DoNotOptimize(static_cast<unsigned char*>(target->pixels)[0]);
    SDL_FreeSurface(dab);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_SDLBlitDab)->Unit(benchmark::kMicrosecond);

}  // namespace
