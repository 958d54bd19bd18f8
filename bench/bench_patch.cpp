// The patch image of the patch projection: PatchouliTexture rendering a textured sphere of 20,000
// faces from above into its 1024 x 1024 processor surface (colour and depth), against Mesa's
// llvmpipe on the headless context (one thread, LP_NUM_THREADS=1 unless set) drawing the same
// triangles, textured and depth-tested, into a 1024 x 1024 surface and reading its colour and
// depth back. Rates are faces per second of wall time.
#include "mesh/object3d.h"
#include "modelling/patchouli.h"
#include "platform/headless/headless.h"
#include "render/gl.h"
#include "scene/zor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const bool ONE_LLVMPIPE_THREAD = [] { return setenv("LP_NUM_THREADS", "1", 0) == 0; }();
constexpr int SIDE = 1024, TEXTURE = 5, TEXELS = 256;

// A sphere of 2 x 100 x 100 faces mapped by its generator, its faces on a 256 x 256 checker slot.
CObject3D* Reference() {
    InfoTexture& s = Scene.Textures[TEXTURE];
    if (!s.pixels) {
        s.pixels = (unsigned char*)std::malloc((size_t)TEXELS * TEXELS * 4);
        for (int j = 0; j < TEXELS; j++)
            for (int i = 0; i < TEXELS; i++) {
                unsigned char* p = s.pixels + 4 * ((size_t)j * TEXELS + i);
                const unsigned char c = ((i / 16 + j / 16) % 2) ? 230 : 40;
                p[0] = c, p[1] = (unsigned char)(255 - c), p[2] = 128, p[3] = 255;
            }
        s.width = s.height = TEXELS;
        s.used = 1;
    }
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, 100);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = TEXTURE;
    return o;
}

void BM_PatchImage20kFaces(benchmark::State& state) {
    CObject3D* o = Reference();
    for (auto _ : state) {
        __patchouli = nullptr;  // rendered again each time
        PatchouliTexture(o, SIDE, SIDE);
        benchmark::DoNotOptimize(patchouli.GetValue(SIDE / 2, SIDE / 2));
    }
    state.counters["faces_per_s"] = benchmark::Counter((double)o->nFaces, benchmark::Counter::kIsIterationInvariantRate);
    PatchouliTexture(nullptr, -1, -1);
    o->Free();
    delete o;
}
BENCHMARK(BM_PatchImage20kFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LlvmpipePatchImage20kFaces(benchmark::State& state) {
    static const bool started = ONE_LLVMPIPE_THREAD && CreateHeadlessContext(SIDE, SIDE, false);
    if (!started) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CObject3D* o = Reference();
    // The same screen mapping as the patch image: x and z over the surface, y into depth.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < o->nVertices; i++) {
        const float p[3] = {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z};
        for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
    std::vector<float> xyz, uv;
    for (int f = 0; f < o->nFaces; f++)
        for (int c : {o->Faces[f].v0, o->Faces[f].v2, o->Faces[f].v1}) {
            const CVertex& v = o->Vertices[c];
            xyz.insert(xyz.end(), {(v.Stok.x - lo[0]) / (hi[0] - lo[0]) * 2 - 1, (v.Stok.z - lo[2]) / (hi[2] - lo[2]) * 2 - 1,
                                   (v.Stok.y - lo[1]) / (hi[1] - lo[1]) * 2 - 1});
            uv.insert(uv.end(), {v.Map.x, v.Map.y});
        }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, TEXELS, TEXELS, 0, GL_RGBA, GL_UNSIGNED_BYTE, Scene.Textures[TEXTURE].pixels);
    glViewport(0, 0, SIDE, SIDE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glTexCoordPointer(2, GL_FLOAT, 0, uv.data());
    std::vector<unsigned char> colour((size_t)SIDE * SIDE * 4);
    std::vector<float> depth((size_t)SIDE * SIDE);
    for (auto _ : state) {
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(xyz.size() / 3));
        glReadPixels(0, 0, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
        glReadPixels(0, 0, SIDE, SIDE, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        benchmark::DoNotOptimize(colour[SIDE * SIDE * 2]);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDeleteTextures(1, &tex);
    state.counters["faces_per_s"] = benchmark::Counter((double)o->nFaces, benchmark::Counter::kIsIterationInvariantRate);
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
    o->Free();
    delete o;
}
BENCHMARK(BM_LlvmpipePatchImage20kFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
