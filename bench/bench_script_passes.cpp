// The scripts' passes: CalculateEnvMapFromProbe making the 256 x 256 and 512 x 512 latitude-
// longitude maps from a cross of 256-texel tiles (no installed program builds this map: its times
// are reported alone); and eight drawLightWithRange passes over the frame benchmarks' scene at
// 1024 x 768 on llvmpipe (headless EGL) against the same eight lights drawn by Mesa as one forward
// pass of a plain GLSL program over the same meshes. LP_NUM_THREADS sets llvmpipe's thread count.
// Each reports litPixels, the frame's pixels brighter than the ambient: both light the floor,
// the rooms and the added objects with the eight lights (the passes' ambient is darker, so fewer
// pixels pass the mark); KESTOMAR_BENCH_SHOTS=DIR keeps both frames.
#include "benchscene.h"
#include "image/png.h"
#include "render/gl.h"
#include "script/variable.h"
#include "scriptlib/probecross.h"
#include "scriptlib/script_lights.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace benchscene;

// ---------------------------------------------------------------- the map from a cross

void BM_EnvMapFromProbe(benchmark::State& state) {
    const int n = 256, size = (int)state.range(0);
    std::vector<unsigned char> cross(4 * (size_t)(3 * n) * (4 * n));
    for (size_t i = 0; i < cross.size(); i++) cross[i] = (unsigned char)(i * 7 + i / 4096);
    probic = {cross.data(), 3 * n, 4 * n, 0, 0};
    size_probic = n;
    for (auto _ : state) {
        unsigned char* map = CalculateEnvMapFromProbe(size);
        benchmark::DoNotOptimize(map);
        std::free(map);
    }
    probic = {nullptr, 0, 0, 0, 0};
    state.SetItemsProcessed(state.iterations() * (int64_t)size * size);
}
BENCHMARK(BM_EnvMapFromProbe)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- eight lights

const CVector LIGHTS[8] = {{-40, -4, -10}, {-20, -4, 10}, {0, -4, -10}, {20, -4, 10},
                           {40, -4, -10}, {-30, -4, 35}, {0, -4, 38}, {30, -4, 35}};
const float ATTENUATION = 0.2f, RANGE = 25.0f;

// A script vector argument holding v (its block owned by the record).
void VectorArg(Variable& a, CVector v) {
    a.type = VAR_BLOCK;
    a.structIndex = 0;
    a.floatData = new float[3]{v.x, v.y, v.z};
    a.ownsData = 0;
}

struct Scene {
    std::unique_ptr<ZOR> z;
    bool ok = false;
    Scene() {
        z = Build(false);
        ok = z != nullptr;
        if (!ok) return;
        z->NbClones = 0;  // the meshes the forward pass draws too
        // The passes reach a world object by its radius, as a loaded scene has it.
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldObjects[i]->Radius = z->WorldObjects[i]->CalculateRadius();
        // The faces' texture slot 0 white with its flat bump map, as a loaded scene has them.
        unsigned char* white = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        std::memset(white, 255, 4 * 4 * 4);
        z->UploadTexture(0, white, 4, 4);
        z->BumpMapVoid(0);
    }
    ~Scene() {
        if (!z) return;
        Render.NumberOfLights = 0;
        z->RenderDevice = nullptr;
        z->Clean();
    }
    // The ambient frame the light passes add to.
    void Base() {
        SetFrameView(*z, EYE, TARGET, W, H);
        for (int i = 0; i < z->NbWorldObjects; i++) z->WorldFrame[i].FrameVisible = 1;
        Render.BEGIN();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1.0f);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, (float)W, (float)H, 0, false, false, false, false, 0, false);
    }
};

// The frame's pixels brighter than the ambient floor (the frame just drawn, read back); kept as
// DIR/NAME.png (rows from the bottom) when KESTOMAR_BENCH_SHOTS=DIR is set.
double LitPixels(const char* name) {
    std::vector<unsigned char> rgba(4 * (size_t)W * H);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (const char* dir = std::getenv("KESTOMAR_BENCH_SHOTS")) {
        IMAGE_DATAS image = {rgba.data(), W, H, 1, 0};
        QUICKSAVE_PNG((std::string(dir) + "/" + name + ".png").c_str(), &image, 0);
    }
    double n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] > 80;
    return n;
}

Scene& TheScene() {
    static Scene s;
    return s;
}

// The frame's scene pass, then drawLightWithRange(position, white, 0.2, 25, 0) for each light,
// as a script's frame draws them.
void BM_EightScriptLightPasses(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL context with a stencil buffer");
        return;
    }
    ZOR* kept = ActualScene;
    ActualScene = s.z.get();
    Render.NumberOfLights = 0;
    Variable args[5];
    Variable colour;
    VectorArg(colour, vmake(1, 1, 1));
    args[2].type = args[3].type = VAR_FLOAT;
    args[2].floatValue = ATTENUATION;
    args[3].floatValue = RANGE;
    args[4].type = VAR_INT;
    args[4].intValue = 0;
    args[1] = colour;
    std::vector<Variable> positions(8);
    for (int k = 0; k < 8; k++) VectorArg(positions[k], LIGHTS[k]);
    auto frame = [&] {
        s.Base();
        for (int k = 0; k < 8; k++) {
            args[0] = positions[k];
            script_draw_light_range(args);
        }
        glFinish();
    };
    frame();  // first use compiles the effects
    Render.END();
    for (auto _ : state) {
        frame();
        Render.END();
    }
    frame();
    state.counters["litPixels"] = LitPixels("passes");
    Render.END();
    ActualScene = kept;
    delete[] colour.floatData;
    for (Variable& p : positions) delete[] p.floatData;
    for (Variable& a : args) a.floatData = nullptr;
}
BENCHMARK(BM_EightScriptLightPasses)->Unit(benchmark::kMillisecond);

// The peer: the scene's world and added meshes in world coordinates in one vertex buffer, drawn
// once by a GLSL program summing the eight lights per pixel with the passes' attenuation and range
// fall-off (1/att over the distance, faded linearly from 0.7 range to the range).
const char* const VERTEX = R"(#version 120
attribute vec3 position;
attribute vec3 normal;
uniform mat4 viewProj;
varying vec3 p;
varying vec3 n;
void main() {
    p = position;
    n = normal;
    gl_Position = viewProj * vec4(position, 1.0);
}
)";
const char* const FRAGMENT = R"(#version 120
uniform vec3 lights[8];
uniform vec3 range;
uniform float attenuation;
varying vec3 p;
varying vec3 n;
void main() {
    vec3 c = vec3(0.2);
    vec3 N = normalize(n);
    for (int k = 0; k < 8; k++) {
        vec3 L = lights[k] - p;
        float d = length(L);
        float a = attenuation / d;
        if (d > range.y) a *= d > range.x ? 0.0 : (range.x - d) * range.z;
        c += max(dot(N, L / d), 0.0) * 2.0 * a * vec3(1.0);
    }
    gl_FragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

GLuint Compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    return ok ? s : 0;
}

struct Forward {
    GLuint program = 0, buffer = 0;
    GLsizei vertices = 0;
    bool ok = false;
    explicit Forward(ZOR& z) {
        std::vector<float> data;
        auto mesh = [&](CObject3D* o, CVector at) {
            if (!o) return;
            for (int f = 0; f < o->nFaces; f++) {
                const int v[3] = {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2};
                for (int k : v) {
                    const CVector& q = o->Vertices[k].Stok;
                    const CVector& m = o->Vertices[k].Norm;
                    data.insert(data.end(), {q.x + at.x, q.y + at.y, q.z + at.z, m.x, m.y, m.z});
                }
            }
        };
        for (int i = 0; i < z.NbWorldObjects; i++) mesh(z.WorldObjects[i], z.WorldObjects[i]->Coo);
        for (int i = 0; i < z.NbAddedObjects; i++) mesh(z.AddedObjects[i], z.AddedObjects[i]->Coo);
        vertices = (GLsizei)(data.size() / 6);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        const GLuint vs = Compile(GL_VERTEX_SHADER, VERTEX), fs = Compile(GL_FRAGMENT_SHADER, FRAGMENT);
        if (!vs || !fs) return;
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glBindAttribLocation(program, 0, "position");
        glBindAttribLocation(program, 1, "normal");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        ok = linked != 0;
    }
    ~Forward() {
        if (program) glDeleteProgram(program);
        if (buffer) glDeleteBuffers(1, &buffer);
    }
    void Draw(const CMatrix& viewProj) {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "viewProj"), 1, GL_FALSE, &viewProj.m[0][0]);
        float l[24];
        for (int k = 0; k < 8; k++) {
            l[3 * k] = LIGHTS[k].x;
            l[3 * k + 1] = LIGHTS[k].y;
            l[3 * k + 2] = LIGHTS[k].z;
        }
        glUniform3fv(glGetUniformLocation(program, "lights"), 8, l);
        glUniform3f(glGetUniformLocation(program, "range"), RANGE, 0.7f * RANGE, 3.333333f / RANGE);
        glUniform1f(glGetUniformLocation(program, "attenuation"), 1.0f / ATTENUATION);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (const void*)(3 * sizeof(float)));
        glDrawArrays(GL_TRIANGLES, 0, vertices);
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glFinish();
    }
};

void BM_OneForwardPassEightLights(benchmark::State& state) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL context with a stencil buffer");
        return;
    }
    Forward f(*s.z);
    if (!f.ok) {
        state.SkipWithError("the forward program does not compile");
        return;
    }
    SetFrameView(*s.z, EYE, TARGET, W, H);
    const CMatrix viewProj = Render.GLView * Render.GLProjection;
    f.Draw(viewProj);
    for (auto _ : state) f.Draw(viewProj);
    state.counters["vertices"] = (double)f.vertices;
    state.counters["litPixels"] = LitPixels("forward");
}
BENCHMARK(BM_OneForwardPassEightLights)->Unit(benchmark::kMillisecond);

}  // namespace
