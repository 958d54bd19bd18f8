// `kestomar fx shot`: a particle effect emitted, stepped on workers and drawn on a headless window.
#include "platform/cli.h"

#include "fx/particleengine.h"
#include "fx/particles.h"
#include "fx/quickballdraw.h"
#include "fx/quickballs.h"
#include "fx/thunder.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

const char* const FX_USAGE = "usage: kestomar fx shot EFFECT COUNT STEPS SEED OUT.png\n"
                             "       EFFECT: fire, rain, chaos, groove, clouds, thunder or balls\n";
const int SHOT_SIZE = 512;
const int MAX_COUNT = 1000000;
const int MAX_STEPS = 100000;
const float FAR = 1000.0f;
const float CLEAR[3] = {0.05f, 0.05f, 0.1f};

// A whole decimal number in [lo, hi].
bool parse_long(const char* text, long lo, long hi, long* value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || v < lo || v > hi) return false;
    *value = v;
    return true;
}

// A uniform number in [0, 1) from the system's own generator.
float unit(particules& s) { return (float)s.rnd() / 32768.0f; }

const char* const EFFECTS[] = {"fire", "rain", "chaos", "groove", "clouds", "thunder", "balls"};

// COUNT emissions of the effect, in front of a camera at the origin looking along +z (y down).
void emit(const std::string& effect, particules& s, int count, int texture) {
    if (effect == "fire") {
        for (int i = 0; i < count; i++)
            s.addfire(unit(s) * 10 - 5, 10 + unit(s) * 2, 60 + unit(s) * 4, 1.0f, 0.6f, 0.2f, texture);
    } else if (effect == "rain") {
        for (int i = 0; i < count; i++)
            s.addpart(unit(s) * 60 - 30, -30 + unit(s) * 10, 50 + unit(s) * 50, 0.6f, 0.7f, 1.0f, 0, 2, 0, 1, texture);
    } else if (effect == "chaos") {
        s.start = {0, 0, 60};
        for (int i = 0; i < count; i++)
            s.addfiredt2(unit(s) * 4 - 2, unit(s) * 4 - 2, 58 + unit(s) * 4, 1.0f, 0.4f, 0.1f, 1.0f, texture);
    } else if (effect == "clouds") {
        // A layer of puffs overhead, baked into a static system when the window exists.
        s.secondPass = 1;
        for (int i = 0; i < count; i++)
            s.addClouds(unit(s) * 120 - 60, -20 + unit(s) * 4, 40 + unit(s) * 100, 0.9f, 0.9f, 1.0f, 6.0f, texture);
    } else {
        for (int i = 0; i < count; i++)
            s.addgroovy2(unit(s) * 30 - 15, unit(s) * 30 - 15, 60 + unit(s) * 10, 0.3f, 1.0f, 0.5f, 2.0f, texture);
    }
}

// A white disc fading to transparent at its rim.
int blob_texture() {
    const int N = 32;
    unsigned char px[N * N * 4];
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            const float dx = (x + 0.5f) / N * 2 - 1, dy = (y + 0.5f) / N * 2 - 1;
            const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            unsigned char* p = px + 4 * (y * N + x);
            p[0] = p[1] = p[2] = 255;
            p[3] = (unsigned char)std::lround(255.0f * a);
        }
    return Render.AddTexture(N, N, px, N, N, 1);
}

// 64-bit FNV-1a of the given points' coordinates, in order.
struct Fnv {
    unsigned long long h = 14695981039346656037ull;
    void add(const CVector& p) {
        const float v[3] = {p.x, p.y, p.z};
        unsigned char bytes[sizeof(v)];
        std::memcpy(bytes, v, sizeof(v));
        for (unsigned char b : bytes) {
            h ^= b;
            h *= 1099511628211ull;
        }
    }
};

// The live records' positions, in record order.
unsigned long long checksum(const particules& s) {
    Fnv sum;
    for (int i = 0; i < s.count; i++) sum.add(s.items[i].pos);
    return sum.h;
}

// The headless window and the render device on it; false with a message when there is none.
bool open_window() {
    if (!OpenHeadlessWindow(SHOT_SIZE, SHOT_SIZE)) {
        std::fprintf(stderr, "kestomar fx: no OpenGL context (EGL surfaceless Mesa)\n");
        return false;
    }
    if (Render.InitVideoWindowed(SHOT_SIZE, SHOT_SIZE, 0) != 1) {
        std::fprintf(stderr, "kestomar fx: the render device could not start\n");
        return false;
    }
    return true;
}

// The camera at the origin looking along +z, on the whole window.
void setup_camera() {
    C3DAPI& R = Render;
    R.SetParams(9, SURFACE_WINDOW);
    R.WindowWidth = R.WindowHeight = SHOT_SIZE;
    CMatrix view;
    view.Id();
    view.View(CVector{0, 0, 0}, CVector{0, 0, 1}, 0.0f);
    R.Focal = 0.5f * (float)SHOT_SIZE;
    R.Near = 0.5f;
    R.Far = FAR;
    R.LoadViewMatrix(view);
    R.LoadWorldMatrixId();
    R.SetViewport(0, 0, SHOT_SIZE, SHOT_SIZE);
    R.SetProjection();
}

// The window read back and written to out; the pixels not of the clear colour, or -1 (with a
// message) when it cannot be read or written.
long finish_shot(const char* out) {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    unsigned char* pixels = Render.GetScreenRAW(&image);
    if (!pixels) {
        std::fprintf(stderr, "kestomar fx: the window could not be read back\n");
        return -1;
    }
    unsigned char bg[3];
    for (int c = 0; c < 3; c++) bg[c] = (unsigned char)std::lround(CLEAR[c] * 255.0f);
    long lit = 0;
    for (long i = 0; i < (long)image.X * image.Y; i++) {
        const unsigned char* p = pixels + 4 * i;
        if (p[0] != bg[0] || p[1] != bg[1] || p[2] != bg[2]) lit++;
    }
    // The writer replaces the file whole through a temporary one; its report tells a failure (a
    // folder of that name exists, and answered as the file).
    IMAGE_ClearReport();
    QUICKSAVE_PNG(out, &image, 1);
    std::free(pixels);
    if (IMAGE_LastReport().kind == IMAGE_NOT_WRITTEN || !FichierExistant(out)) {
        std::fprintf(stderr, "kestomar fx: cannot write '%s'\n", out);
        return -1;
    }
    return lit;
}

// The shot's four lines; 0.
int report(const char* effect, int alive, unsigned long long sum, long lit) {
    std::printf("effect %s\n", effect);
    std::printf("alive %d\n", alive);
    std::printf("checksum %016llx\n", sum);
    std::printf("pixels %ld\n", lit);
    return 0;
}

// COUNT bolts (a bank holds 512) hanging from points across the top of the view to points below
// it, reshaped STEPS times (each reshaping moves a bolt along its random sequence), then drawn.
int thunder_shot(int count, int steps, unsigned seed, const char* out) {
    if (!open_window()) return 1;
    C3DAPI& R = Render;
    GenereThunderBolt();
    const uint32_t engineSeed = ParticleSeed;
    ParticleSeed = seed;  // the banks' thick spots follow the shot's seed
    ResetAllBankThunders();
    ParticleSeed = engineSeed;
    particules placement(0);  // only its generator: the bolts' ends
    placement.seed(particleSeed(seed, 0, 0));
    const int texture = blob_texture();
    ThunderBoltBank& bank = currentThunderBank();
    for (int i = 0; i < count; i++) {
        const CVector a = {unit(placement) * 60 - 30, -25 + unit(placement) * 5, 60 + unit(placement) * 20};
        const CVector b = {a.x + unit(placement) * 20 - 10, 20 + unit(placement) * 5, a.z};
        bank.AddThunder(a, b, texture);
    }
    const CVector axis = {0, 0, 1};
    CliProgress progress("kestomar fx shot", steps);
    for (int t = 0; t < steps; t++) {
        for (int n = 0; n < bank.count; n++) {
            Position_random = bank.bolts[n].randomPosition;
            ThunderBoltAnim(bank, bank.bolts[n].A, bank.bolts[n].B, axis);
            bank.bolts[n].randomPosition = Position_random;
        }
        progress.step(t + 1);
    }
    setup_camera();
    R.BEGIN();
    R.ClearVideoAndZBuffer(CLEAR[0], CLEAR[1], CLEAR[2], 1.0f);
    bank.AffThunderBolts();
    R.END();
    Fnv sum;
    for (int n = 0; n < bank.count; n++) {
        sum.add(bank.bolts[n].A);
        sum.add(bank.bolts[n].B);
    }
    const int alive = bank.count;
    ResetAllBankThunders();
    R.FreeTexture(texture);
    const long lit = finish_shot(out);
    if (lit < 0) return 1;
    return report("thunder", alive, sum.h, lit);
}

// COUNT quick balls (the store keeps 65,536) in a column before the camera, rising STEPS times,
// drawn as one surface with the plain composite.
int balls_shot(int count, int steps, unsigned seed, const char* out) {
    if (!open_window()) return 1;
    C3DAPI& R = Render;
    if (!R.setupRenderTexture(6, SHOT_SIZE, SHOT_SIZE)) {
        std::fprintf(stderr, "kestomar fx: the density surface could not be made\n");
        return 1;
    }
    particules placement(0);  // only its generator: the balls' places
    placement.seed(particleSeed(seed, 0, 0));
    quickballReset();
    for (int i = 0; i < count && nQuickBalls < QUICKBALLS_MAX; i++) {
        const float a = unit(placement) * 6.2831855f, r = unit(placement) * 6;
        quickballAdd(r * std::cos(a), unit(placement) * 30 - 15, 50 + r * std::sin(a), 1 + unit(placement) * 2);
    }
    CliProgress progress("kestomar fx shot", steps);
    for (int t = 0; t < steps; t++) {
        for (int i = 0; i < nQuickBalls; i++) QuickBalls[i][1] -= 0.1f * QuickBalls[i][3];
        progress.step(t + 1);
    }
    const int texture = blob_texture();
    setup_camera();
    R.BEGIN();
    R.ClearVideoAndZBuffer(CLEAR[0], CLEAR[1], CLEAR[2], 1.0f);
    shaderQZ_value = 0;
    INIT_QUICKBALLS();
    DRAW_QUICKBALLS(texture, 1.0f, CVector{0.4f, -0.4f, 0.8f});
    R.END();
    Fnv sum;
    for (int i = 0; i < nQuickBalls; i++) sum.add(CVector{QuickBalls[i][0], QuickBalls[i][1], QuickBalls[i][2]});
    const int alive = nQuickBalls;
    nQuickBalls = 0;
    FREE_QUICKBALLS();
    R.FreeTexture(texture);
    R.cleanRenderTexture(6);
    const long lit = finish_shot(out);
    if (lit < 0) return 1;
    return report("balls", alive, sum.h, lit);
}

int fx_shot(const std::string& effect, int count, int steps, unsigned seed, const char* out) {
    if (effect == "thunder") return thunder_shot(count, steps, seed, out);
    if (effect == "balls") return balls_shot(count, steps, seed, out);
    auto s = std::make_unique<particules>(count);
    s->seed(particleSeed(seed, 0, 0));
    emit(effect, *s, count, 0);
    const CVector camera = {0, 0, 0};
    CliProgress progress("kestomar fx shot", steps);
    for (int t = 0; t < steps; t++) {
        // Each step on a worker of its own, awaited before the next one starts.
        std::thread worker([&s, &camera] { s->anim(1.0f, camera, -1.0f); });
        worker.join();
        progress.step(t + 1);
    }

    if (!open_window()) return 1;
    C3DAPI& R = Render;
    const int texture = blob_texture();
    for (int i = 0; i < s->count; i++) s->items[i].texture = texture;
    if (effect == "clouds") {
        SetEffectForParticules();
        makeParticleSystemStatic(s.get());
    }
    setup_camera();

    R.BEGIN();
    R.ClearVideoAndZBuffer(CLEAR[0], CLEAR[1], CLEAR[2], 1.0f);
    CMatrix id;
    id.Id();
    drawParticleSystem(s.get(), camera, FAR, id);
    R.END();
    s->unsetStatic();
    FreeEffectForParticules();
    R.FreeTexture(texture);

    const long lit = finish_shot(out);
    if (lit < 0) return 1;
    return report(effect.c_str(), s->count, checksum(*s), lit);
}

}  // namespace

int cli_fx(int argc, char** argv) {
    if (argc != 7 || std::strcmp(argv[1], "shot") != 0) {
        std::fputs(FX_USAGE, stderr);
        return 2;
    }
    bool known = false;
    for (const char* e : EFFECTS) known = known || std::strcmp(argv[2], e) == 0;
    if (!known) {
        std::fprintf(stderr, "kestomar fx: unknown effect '%s' (fire, rain, chaos, groove, clouds, thunder or balls)\n", argv[2]);
        return 1;
    }
    long count = 0, steps = 0, seed = 0;
    if (!parse_long(argv[3], 0, MAX_COUNT, &count) || !parse_long(argv[4], 0, MAX_STEPS, &steps) ||
        !parse_long(argv[5], 0, 4294967295L, &seed)) {
        std::fprintf(stderr, "kestomar fx: COUNT (0 to %d), STEPS (0 to %d) and SEED (0 to 4294967295) are whole numbers, not '%s %s %s'\n",
                     MAX_COUNT, MAX_STEPS, argv[3], argv[4], argv[5]);
        return 1;
    }
    return fx_shot(argv[2], (int)count, (int)steps, (unsigned)seed, argv[6]);
}
