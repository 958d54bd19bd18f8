// Realtime secondary probes: the warp tables against their rule (counts, first rows, seams, the
// pole), and the cube and tetrahedral probes of a room whose six walls have six colours, drawn
// into a destination surface and read back: each wall's colour where its direction lands in the
// map, the +y face's halves the right way round, the meshes built once, the state put back.
#include "core/log.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/probes.h"
#include "editor/realtimeprobe.h"
#include "editor/renderscene.h"
#include "editor/tests/capturestate.h"
#include "editor/tests/memoryscene.h"
#include "editor/vertexbuffers.h"
#include "effects/builtins.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
// The script reader names a member TEST, which is gtest's macro here.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#include "script/program.h"
#pragma pop_macro("TEST")
#include "script/runtime_error.h"
#include "scene/zor.h"
#include "scriptlib/script_run.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace realtimeprobe_tests {

const double PI = 3.14159265358979323846;

// The rule, from (u, v) of face f: where the point lands in the map (x taken modulo 1).
void rule(int f, double u, double v, double* x, double* y) {
    const double a = 2 * u - 1, b = 2 * v - 1;
    double d[3];
    switch (f) {
    case 0: d[0] = -a, d[1] = b, d[2] = -1; break;
    case 1: d[0] = 1, d[1] = b, d[2] = -a; break;
    case 2: d[0] = a, d[1] = b, d[2] = 1; break;
    case 3: d[0] = -1, d[1] = b, d[2] = a; break;
    case 4: d[0] = -a, d[1] = 1, d[2] = b; break;
    default: d[0] = a, d[1] = -1, d[2] = b; break;
    }
    *x = 0.5 + std::atan2(d[0], -d[2]) / (2 * PI);
    *y = 0.5 + std::asin(d[1] / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])) / PI;
}

TEST(WarpTables, AgreeWithTheirRule) {
    WarpPolaris();
    ASSERT_EQ(nv_warp_polaris, 14628);
    ASSERT_EQ(nf_warp_polaris, 4876);
    const float first[2][4] = {{0.375f, 0.69591f, 1.0f, 0.0f}, {0.38337f, 0.70346f, 0.95f, 0.0f}};
    for (int k = 0; k < 2; k++)
        for (int c = 0; c < 4; c++) EXPECT_NEAR(verts_warp_polaris[4 * k + c], first[k][c], 1e-6) << k << " " << c;
    EXPECT_EQ(faces_warp_polaris[0], 0);
    EXPECT_EQ(faces_warp_polaris[1], 1);
    EXPECT_EQ(faces_warp_polaris[2], 2);
    EXPECT_EQ(faces_warp_polaris[3], 4);
    int count[6] = {0}, wrong = 0, poles = 0, wide = 0, shifted = 0;
    for (int k = 0; k < nf_warp_polaris; k++) {
        const int* t = faces_warp_polaris + 4 * k;
        ASSERT_TRUE(t[3] >= 0 && t[3] < 6);
        count[t[3]]++;
        float lo = 9, hi = -9;
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(t[c], 3 * k + c);
            const float* v = verts_warp_polaris + 4 * t[c];
            double x, y;
            rule(t[3], v[2], v[3], &x, &y);
            const bool pole = std::fabs(y - 1) < 1e-9 || std::fabs(y) < 1e-9;
            if (pole) {
                poles++;
                wrong += v[0] != 0.5f;
            } else {
                // x agrees with the rule modulo one width.
                const double dx = std::fabs(v[0] - x);
                wrong += std::fabs(dx - std::round(dx)) > 1.5e-5;
            }
            wrong += std::fabs(v[1] - y) > 1.5e-5;
            lo = std::min(lo, v[0]);
            hi = std::max(hi, v[0]);
        }
        if (hi - lo > 0.5f + 1e-5f) {  // a triangle smeared across the map
            wide++;
            ADD_FAILURE() << "triangle " << k << " of face " << t[3] << " spans " << lo << " to " << hi << ": "
                          << testing::PrintToString(std::vector<float>(verts_warp_polaris + 12 * k, verts_warp_polaris + 12 * k + 12));
        }
        EXPECT_GE(lo, -0.125f - 1e-5f);
        EXPECT_LE(hi, 1.125f + 1e-5f);
        // A copy shifted left: the triangle before it one width to the right, the same mappings.
        bool copy = k > 0;
        for (int c = 0; c < 12 && copy; c++) {
            const float a = verts_warp_polaris[12 * k + c], b = verts_warp_polaris[12 * (k - 1) + c];
            copy = std::fabs((c % 4 == 0 ? a + 1 : a) - b) < 1e-6f;
        }
        shifted += copy;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wide, 0);
    EXPECT_EQ(poles, 12);  // six triangles at each pole
    EXPECT_EQ(shifted, 40 + 18 + 18);
    const int want[6] = {800, 800, 840, 800, 818, 818};
    for (int f = 0; f < 6; f++) EXPECT_EQ(count[f], want[f]) << f;
}

constexpr int RT_CAPTURE = PROBE_SURFACE, RT_DESTINATION = PROBE_SURFACE + 1;

// The walls' colours: +x red, -x blue, +y (the ceiling) green where x > 0 and yellow where
// x < 0, -y grey, +z magenta, -z cyan.
struct Wall {
    const char* name;
    unsigned char rgb[3];
};
const Wall RED = {"+x", {255, 0, 0}}, BLUE = {"-x", {0, 0, 255}}, GREEN = {"+y, x > 0", {0, 255, 0}},
           YELLOW = {"+y, x < 0", {255, 255, 0}}, GREY = {"-y", {128, 128, 128}}, MAGENTA = {"+z", {255, 0, 255}},
           CYAN = {"-z", {0, 255, 255}};

struct RealtimeProbe : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        if (!Scene.EffectSlots[effect_AMBIENT]) Scene.shaders_init();
        for (int k : {RT_CAPTURE, RT_DESTINATION}) Render.cleanRenderTexture(k - SURFACE_SECONDARY);
        ASSERT_TRUE(Render.setupRenderTexture(RT_CAPTURE - SURFACE_SECONDARY, 64, 64));
        ASSERT_TRUE(Render.setupRenderTexture(RT_DESTINATION - SURFACE_SECONDARY, 128, 64));
        savedFocal = Render.Focal;
        savedCamera = Camera;
        savedTarget = Target;
        ANIM = 1;
        const Wall* walls[7] = {&RED, &BLUE, &GREEN, &YELLOW, &GREY, &MAGENTA, &CYAN};
        for (int k = 0; k < 7; k++) {
            std::vector<unsigned char> px(16 * 16 * 4, 255);
            for (int i = 0; i < 256; i++) std::memcpy(&px[4 * i], walls[k]->rgb, 3);
            Render.CreateTexture(TEXTURE + k, 16, 16, px.data(), 16, 16, 0);
        }
        memoryscene::World(Room());
        Scene.WorldObjects[0]->Status = 2;  // exterior: lit by the ambient light alone
        Scene.WorldSmoothing[0] = 1;
        UpdateSceneVertexBuffers();
        Scene.RenderMode = 1;
        Scene.Ambient.Init(1, 1, 1);
    }
    void TearDown() override {
        for (int k : {RT_CAPTURE, RT_DESTINATION}) Render.cleanRenderTexture(k - SURFACE_SECONDARY);
        // Later tests of the process take these numbers for missing textures.
        for (int k = 0; k < 7; k++) Render.FreeTexture(TEXTURE + k);
        memoryscene::Clear();
        Scene.RenderMode = 0;
        ANIM = 0;
        retina = 1;
        ROLL = 0;
        Render.Focal = savedFocal;
        Camera = savedCamera;
        Target = savedTarget;
        GLTest::TearDown();
    }
    // The room: a 20-unit box seen from inside, each wall a 2 x 2 grid of squares (the ceiling's
    // halves apart) with its wall's texture, its faces turned inwards.
    static CObject3D* Room() {
        static const int TRIANGLES[2][3] = {{0, 1, 2}, {0, 2, 3}};
        CObject3D* o = new CObject3D;
        o->Init(6 * 4 * 6, 6 * 4 * 2);
        int nv = 0, nf = 0;
        for (int axis = 0; axis < 3; axis++)
            for (int side : {1, -1})
                for (int i = 0; i < 2; i++)
                    for (int j = 0; j < 2; j++) {
                        // The square's corners on the wall at 10 * side along axis.
                        CVector c[4];
                        for (int k = 0; k < 4; k++) {
                            float p[3];
                            p[axis] = 10.0f * side;
                            p[(axis + 1) % 3] = 10.0f * (i + (k == 1 || k == 2) - 1);
                            p[(axis + 2) % 3] = 10.0f * (j + (k >= 2) - 1);
                            c[k] = vmake(p[0], p[1], p[2]);
                        }
                        const CVector centre = vscale(vadd(c[0], c[2]), 0.5f);
                        int wall = 4;
                        if (axis == 0) wall = side > 0 ? 0 : 1;
                        else if (axis == 1 && side > 0) wall = centre.x > 0 ? 2 : 3;
                        else if (axis == 2) wall = side > 0 ? 5 : 6;
                        for (const auto& t : TRIANGLES) {
                            CVector a = c[t[0]], b = c[t[1]], d = c[t[2]];
                            // Inwards: (v2 - v0) x (v1 - v0) against the wall's outward axis.
                            if (vdot(vcross(vsub(d, a), vsub(b, a)), centre) > 0) std::swap(b, d);
                            for (const CVector& q : {a, b, d}) {
                                o->Vertices[nv].Stok = q;
                                o->Vertices[nv].Map.Init(0.5f, 0.5f);
                                nv++;
                            }
                            o->Faces[nf].Init(nv - 3, nv - 2, nv - 1);
                            o->Faces[nf].nT = (short)(TEXTURE + wall);
                            nf++;
                        }
                    }
        o->SetFaces();
        o->CalculateNormals(-1);
        o->Coo = vmake(0, 0, 0);
        o->Rot = vmake(0, 0, 0);
        o->Status5 = 1;
        return o;
    }
    // The destination read back (its rows top first: y = 1 - row / height).
    struct Map {
        std::vector<unsigned char> px;
        int w = 0, h = 0;
        const unsigned char* at(double x, double y) const {
            const int i = std::min(w - 1, (int)(x * w)), j = std::min(h - 1, (int)((1 - y) * h));
            return &px[4 * ((size_t)j * w + i)];
        }
    };
    static Map Read() {
        Map m;
        unsigned char* px = nullptr;
        Render.GetDataSecondary(RT_DESTINATION, &px, &m.w, &m.h);
        if (px) m.px.assign(px, px + (size_t)m.w * m.h * 4);
        std::free(px);
        return m;
    }
    static void Expect(const Map& m, double x, double y, const Wall& wall) {
        const unsigned char* p = m.at(x, y);
        EXPECT_TRUE(std::abs(p[0] - wall.rgb[0]) < 40 && std::abs(p[1] - wall.rgb[1]) < 40 && std::abs(p[2] - wall.rgb[2]) < 40)
            << wall.name << " at (" << x << ", " << y << "): " << (int)p[0] << " " << (int)p[1] << " " << (int)p[2];
    }
    static constexpr int TEXTURE = 300;
    float savedFocal = 0;
    CVector savedCamera, savedTarget;
};

// The cube probe: each wall where its direction lands (longitude atan2(x, -z), latitude), the
// ceiling's halves on their sides (the +y face mirrored both ways), every pixel covered over the
// black of the one clear; a second call builds nothing; the state is put back.
TEST_F(RealtimeProbe, CubeProbeOfAColouredRoom) {
    CaptureStateCheck state;
    state.Set();
    for (int call = 0; call < 2; call++) {
        SCOPED_TRACE(call);
        CVertexBuffer* built[7];
        for (int f = 0; f < 6; f++) built[f] = vb_rt_probe[f];
        built[6] = vb_shader_rt_probe;
        EXPECT_EQ(DrawSecondaryProbe(RT_DESTINATION, RT_CAPTURE, vmake(0, 0, 0), nullptr), 0);
        if (call == 1) {
            for (int f = 0; f < 6; f++) EXPECT_EQ(vb_rt_probe[f], built[f]) << f;
            EXPECT_EQ(vb_shader_rt_probe, built[6]);
        }
        state.ExpectPutBack();
        const Map m = Read();
        ASSERT_EQ(m.w, 128);
        ASSERT_EQ(m.h, 64);
        Expect(m, 0.5, 0.5, CYAN);      // longitude 0: -z
        Expect(m, 0.75, 0.5, RED);      // +x
        Expect(m, 0.25, 0.5, BLUE);     // -x
        Expect(m, 0.02, 0.5, MAGENTA);  // +z, by the seam
        Expect(m, 0.98, 0.5, MAGENTA);
        Expect(m, 0.75, 0.9, GREEN);    // the ceiling over +x
        Expect(m, 0.25, 0.9, YELLOW);   // over -x
        Expect(m, 0.5, 0.05, GREY);
        // The black of the clear shows only round the poles, where the six triangles at the pole
        // fan out from x = 0.5.
        int black = 0;
        for (int j = 0; j < m.h; j++)
            for (int i = 0; i < m.w; i++) {
                const unsigned char* p = &m.px[4 * ((size_t)j * m.w + i)];
                const double y = 1 - (j + 0.5) / m.h;
                black += y > 0.04 && y < 0.96 && p[0] + p[1] + p[2] == 0;
            }
        EXPECT_EQ(black, 0);
    }
}

// The tetrahedral probe draws its four faces through the polar-mapping tetrahedra: the same map
// as the cube probe's turned by half a turn (-z at the seam, +z in the middle).
TEST_F(RealtimeProbe, TetrahedralProbeOfAColouredRoom) {
    CaptureStateCheck state;
    state.Set();
    EXPECT_EQ(DrawSecondaryProbe4(RT_DESTINATION, RT_CAPTURE, vmake(0, 0, 0), nullptr), 0);
    state.ExpectPutBack();
    const Map m = Read();
    ASSERT_EQ(m.w, 128);
    // Along the middle row the four side walls one after another (the faces' 120-degree views
    // stretch them unevenly), the floor below, the ceiling above.
    const Wall* sides[4] = {&CYAN, &BLUE, &MAGENTA, &RED};
    std::string order;
    for (int i = 0; i < m.w; i++) {
        const unsigned char* p = m.at((i + 0.5) / m.w, 0.5);
        for (int k = 0; k < 4; k++)
            if (std::abs(p[0] - sides[k]->rgb[0]) < 40 && std::abs(p[1] - sides[k]->rgb[1]) < 40 &&
                std::abs(p[2] - sides[k]->rgb[2]) < 40 && (order.empty() || order.back() != "cbmr"[k]))
                order += "cbmr"[k];
    }
    EXPECT_EQ(order, "cbmrc");
    Expect(m, 0.5, 0.05, GREY);
    const unsigned char* top = m.at(0.5, 0.95);
    EXPECT_TRUE(top[1] > 200 && top[2] < 40) << (int)top[0] << " " << (int)top[1] << " " << (int)top[2];
    // Refused surfaces draw nothing and still answer 0.
    EXPECT_EQ(DrawSecondaryProbe4(50000, RT_CAPTURE, vmake(0, 0, 0), nullptr), 0);
    EXPECT_EQ(DrawSecondaryProbe(RT_DESTINATION, 50100, vmake(0, 0, 0), nullptr), 0);
}

// A hook that fails at run time (a recursion past the limit) neither stops a capture nor keeps it
// from putting everything back; the error is left for the script's run to report.
TEST_F(RealtimeProbe, AHooksRunTimeErrorStillPutsTheStateBack) {
    std::unique_ptr<Program> p(new Program);
    const std::vector<std::string> m =
        CompileSceneScript(p.get(), "void hook()\n{\n    hook();\n}\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    ASSERT_TRUE(m.empty());
    Fonction* hook = nullptr;
    for (Fonction* g = p->functions; g && !hook; g = g->next)
        if (g->builtinKind == 0 && g->name && std::string(g->name) == "hook") hook = g;
    ASSERT_NE(hook, nullptr);
    ActualTextureScene = &Scene;
    for (int kind = 0; kind < 3; kind++) {
        SCOPED_TRACE(kind);
        CaptureStateCheck state;
        state.Set();
        int slot = 0;
        if (kind == 0) slot = CreateNewTextureProbe(-1, vmake(0, 0, 0), hook);
        if (kind == 1) slot = CreateNewTextureReflection(-1, vmake(0, 0, 0), vmake(1, 0, 0), hook, 0);
        if (kind == 2) {
            EXPECT_EQ(DrawSecondaryProbe(RT_DESTINATION, RT_CAPTURE, vmake(0, 0, 0), hook), 0);
        }
        state.ExpectPutBack();
        const char* e = SCRIPT_RUNTIME_ERROR.load();
        EXPECT_STREQ(e ? e : "", "Recursion too deep.");
        ClearScriptRuntimeError();
        ASSERT_GE(slot, 0);
        if (kind < 2) Scene.EraseTexture(slot);
    }
}

}  // namespace realtimeprobe_tests
