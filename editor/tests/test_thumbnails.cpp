// The thumbnail panels: one bank object drawn in the middle of a panel two cells wide, plain
// white when its textures are not in the scene; clicks counting only after 100 frames; "Clean"
// deleting the files of the banks that held an object; Escape closing the panel with its
// thumbnails released; the replicates' panel without a message when empty.
#include "editor/thumbnails.h"

#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "effects/builtins.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "editor/viewframe.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "render/vertexbuffer.h"
#include "modelling/replicate.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

constexpr int PREVIEW = 256;  // the secondary surface's side

struct Thumbnails : Overlay {
    char kept[1024];
    CObject3D* keptReplicates[4];
    void SetUp() override {
        Overlay::SetUp();
        ASSERT_TRUE(Render.setupRenderTexture(0, PREVIEW, PREVIEW));
        // Effects an earlier test left in the scene's slots (a run's restore puts back its backup)
        // belong to a context gone with that test: built again in this one.
        Scene.shaders_null();
        Scene.shaders_init();
        std::memcpy(kept, ExecutablePath, sizeof kept);
        char cwd[1024];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", cwd);
        CObject3D** r[4] = {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4};
        for (int k = 0; k < 4; k++) {
            keptReplicates[k] = *r[k];
            *r[k] = nullptr;
        }
        wait_draw_rep_bank = 0;
        TabKeys[27] = 0;
    }
    void TearDown() override {
        ReleaseThumbnails();
        for (CObject3D*& b : Bank_Object) {
            memoryscene::FreeObject(b);
            b = nullptr;
        }
        CObject3D** r[4] = {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4};
        for (int k = 0; k < 4; k++) *r[k] = keptReplicates[k];
        std::memcpy(ExecutablePath, kept, sizeof kept);
        VIEW_BANK_OBJECTS = 0;
        TabKeys[27] = 0;
        Overlay::TearDown();
    }
    // A box whose faces name texture slot 77, which the scene does not hold.
    static CObject3D* bankBox() {
        CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 77;
        return o;
    }
    bool panel() {
        bool closed = false;
        frame([&] { closed = ViewBankObjects(); });
        return closed;
    }
};

TEST_F(Thumbnails, OneBankInTheMiddleTwoCellsWide) {
    Bank_Object[3] = bankBox();
    EXPECT_FALSE(panel());
    EXPECT_EQ(wait_draw_rep_bank, 99);
    ASSERT_NE(vbsshow[3], nullptr);
    // n = 1: the panel (W - 2c) / 2 to (W + 2c) / 2, the thumbnail t wide in its middle.
    const float W = (float)Overlay::W, H = (float)Overlay::H, c = 0.14666667f * W, t = 0.13333334f * W,
                h = 0.07333334f * W;
    const float x0 = (W - 2 * c) / 2, tx = (W - c) / 2;
    // The thumbnail shows the box lit, not the panel's black body; beside it the black body.
    const std::array<int, 3> thumb = at((int)(tx + t / 2), (int)(H / 2 - h + t / 2));
    EXPECT_GT(thumb[0], 100);
    EXPECT_TRUE(thumb[0] == thumb[1] && thumb[1] == thumb[2]);  // plain white, lit
    const std::array<int, 3> body = at((int)(tx + t + 6), (int)(H / 2 - h + t / 2));
    EXPECT_LT(body[0], 60);
    EXPECT_LT(at((int)(x0 - 3), (int)(H / 2))[0], 5);  // outside the panel
    EXPECT_GT(at((int)(x0 + 2 * c - 3), (int)(H / 2 - h - 0.008f * W))[0], 150);  // the title bar
}

TEST_F(Thumbnails, ClicksWaitAHundredFramesAndCleanDeletesTheFilesOfHeldBanks) {
    Bank_Object[1] = bankBox();
    for (int k : {1, 2}) std::ofstream("bank" + std::to_string(k) + ".tmp") << "x";
    const float W = (float)Overlay::W, H = (float)Overlay::H;
    const float x0 = (W - 2 * 0.14666667f * W) / 2, h = 0.07333334f * W, b = 0.016666668f * W;
    xMouse = (int)(x0 + 5);
    yMouse = (int)(H / 2 - h - b / 2);  // on "Clean"
    Bouton[0] = 1;
    for (int frameNumber = 0; frameNumber < 99; frameNumber++) {
        EXPECT_FALSE(panel());
        EXPECT_EQ(Bouton[0], 1) << frameNumber;  // not consumed while waiting
    }
    EXPECT_TRUE(panel());
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(Bank_Object[1], nullptr);
    EXPECT_FALSE(std::ifstream("bank1.tmp").good());  // the bank that held an object
    EXPECT_TRUE(std::ifstream("bank2.tmp").good());   // an empty bank's file stays
    EXPECT_EQ(vbsshow[1], nullptr);
}

TEST_F(Thumbnails, EscapeAndNothingToShow) {
    Bank_Object[0] = bankBox();
    EXPECT_FALSE(panel());
    ASSERT_NE(vbsshow[0], nullptr);
    TabKeys[27] = 1;
    VIEW_BANK_OBJECTS = 1;
    EXPECT_TRUE(panel());
    EXPECT_EQ(VIEW_BANK_OBJECTS, 0);
    EXPECT_EQ(vbsshow[0], nullptr);  // released, so the other panel shows no stale picture
    EXPECT_NE(Bank_Object[0], nullptr);
    TabKeys[27] = 0;
    // Empty banks: the message; empty replicates: none.
    memoryscene::FreeObject(Bank_Object[0]);
    Bank_Object[0] = nullptr;
    void (*const keptInfo)(const char*) = POK_INFO;
    POK_INFO = POK_INFO_Editor;
    str_Attention[0] = 0;
    EXPECT_TRUE(panel());
    EXPECT_STREQ(str_Attention, "No Bank Objects in memory.");
    str_Attention[0] = 0;
    bool closed = false;
    frame([&] { closed = ViewReplicatesAdded(); });
    EXPECT_TRUE(closed);
    EXPECT_STREQ(str_Attention, "");
    POK_INFO = keptInfo;
}

// The previews on the secondary surface: the framing, the picture, the turn and what the device is
// left with.
struct Previews : Thumbnails {
    float keptAngle = 0, keptFocal = 0;
    CMatrix keptView;
    void SetUp() override {
        Thumbnails::SetUp();
        keptAngle = angle;
        keptView = MVIEW;
        keptFocal = Render.Focal;
        angle = 0;
        Render.Focal = 0.4f * (float)W;  // the editor's focal length for its window
        MVIEW.Id();
        MVIEW.View(vmake(3, -2, 9), vmake(-3, 2, -9), 0);
    }
    void TearDown() override {
        angle = keptAngle;
        MVIEW = keptView;
        Render.Focal = keptFocal;
        Thumbnails::TearDown();
    }
    // The surface after draw, rows from the bottom, RGBA; with KESTOMAR_TEST_SHOTS kept there.
    std::vector<unsigned char> surface(const std::function<void()>& draw) {
        EXPECT_TRUE(Render.BEGIN());
        draw();
        Render.SetParams(9, 50038);
        std::vector<unsigned char> p = gltest_read_rgba(0, 0, PREVIEW, PREVIEW);
        Render.SetParams(9, 13);
        Render.END();
        if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS")) {
            std::vector<unsigned char> rows(p.size());
            for (int y = 0; y < PREVIEW; y++)
                std::copy(&p[4 * (size_t)(PREVIEW - 1 - y) * PREVIEW], &p[4 * (size_t)(PREVIEW - y) * PREVIEW],
                          &rows[4 * (size_t)y * PREVIEW]);
            IMAGE_DATAS image = {rows.data(), PREVIEW, PREVIEW, 1, 0};
            char path[2048];
            std::snprintf(path, sizeof path, "%s/%s-surface-%d.png", folder,
                          ::testing::UnitTest::GetInstance()->current_test_info()->name(), shots++);
            QUICKSAVE_PNG(path, &image, 0);
        }
        return p;
    }
    static int lit(const std::vector<unsigned char>& p, int x, int y) {
        const unsigned char* q = &p[4 * ((size_t)y * PREVIEW + x)];
        return q[0] + q[1] + q[2];
    }
    // An outward-facing box of half sides (a, b, c).
    static CObject3D* model(float a, float b, float c) {
        CObject3D* o = memoryscene::Box(vmake(0, 0, 0));
        for (int i = 0; i < o->nVertices; i++) {
            CVector& p = o->Vertices[i].Stok;
            p = vmake(p.x * a, p.y * b, p.z * c);
            o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
        }
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 1023;
        o->SetFaces();
        o->CalculateNormals(-1);
        return o;
    }
    // The device as the view left it: primary surface, the view's viewport, projection and view,
    // no blending, no effect.
    void expectViewRestored() {
        EXPECT_TRUE(Render.IsPrimarySurface());
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], RENDERX);
        EXPECT_EQ(viewport[3], RENDERY);
        const CMatrix projection = Render.Projection;
        Render.SetProjection(RENDERX, RENDERY);
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                EXPECT_FLOAT_EQ(projection.m[i][j], Render.Projection.m[i][j]) << i << j;
                EXPECT_FLOAT_EQ(Render.View.m[i][j], MVIEW.m[i][j]) << i << j;
            }
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(Render.CurrentEffect, nullptr);
        EXPECT_EQ(Render.EffectContext, nullptr);
    }
};

// The framing by local bounds and stored radius: the eye half a unit above the vertical centre,
// its distance from the horizontal diagonal, at least 2 for an object flat in x and z.
TEST_F(Previews, FramingByBoundsAndRadius) {
    struct Case {
        const char* name;
        CVector half;  // half sides of the box (0 in x and z: a vertical pole)
        float dy;      // the box lifted by dy (up is -y)
        float diag;
    };
    const Case cases[] = {
        {"cube", vmake(1, 1, 1), 0, std::sqrt(8.0f)},
        {"tall and thin", vmake(0.2f, 3, 0.1f), -2, 2},
        {"pole", vmake(0, 1, 0), 0, 2},
        {"wide", vmake(4, 0.5f, 3), 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D* o = model(c.half.x, c.half.y, c.half.z);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok.y += c.dy;
        o->Radius = o->CalculateRadius();
        CVector eye, target;
        PreviewCamera(o, eye, target);
        EXPECT_NEAR(target.y, c.dy, 1e-5f);  // the vertical centre
        EXPECT_NEAR(eye.y, c.dy - 0.5f, 1e-5f);
        EXPECT_EQ(eye.x, 0.0f);
        EXPECT_EQ(target.z, 0.0f);
        EXPECT_NEAR(eye.z, 0.5f * (0.8333333f * o->Radius + c.half.y + c.diag), 1e-4f);
        memoryscene::FreeObject(o);
    }
}

// A cube fills the surface's middle and leaves its corners clear; the same object a second time
// gives the same picture; turned by angle it gives the picture of the object turned beforehand;
// the bank thumbnails' function draws the same picture from a kept buffer; an object without
// vertices only clears the surface. After each, the device is back on the view.
TEST_F(Previews, PictureTurnAndRestore) {
    CObject3D* cube = model(1, 1, 1);
    std::vector<unsigned char> p = surface([&] { ReplicateDrawSecondary(cube); });
    expectViewRestored();
    EXPECT_NEAR(cube->Radius, std::sqrt(3.0f), 1e-4f);
    EXPECT_GT(lit(p, PREVIEW / 2, PREVIEW / 2), 150);
    for (int x : {2, PREVIEW - 3})
        for (int y : {2, PREVIEW - 3}) EXPECT_EQ(lit(p, x, y), 0) << x << " " << y;
    // A long bar, asymmetric under a quarter turn, and the same bar's vertices turned beforehand.
    CObject3D* bar = model(1.5f, 0.5f, 0.4f);
    CObject3D* turned = model(1.5f, 0.5f, 0.4f);
    CMatrix quarterTurn;
    quarterTurn.Id();
    quarterTurn.RotationDegre(0, 90, 0);
    for (int i = 0; i < turned->nVertices; i++)
        turned->Vertices[i].Stok = vmulPoint(turned->Vertices[i].Stok, quarterTurn);
    turned->CalculateNormals(-1);
    const std::vector<unsigned char> first = surface([&] { ReplicateDrawSecondary(bar); });
    EXPECT_EQ(surface([&] { ReplicateDrawSecondary(bar); }), first);
    angle = 90;
    const std::vector<unsigned char> quarter = surface([&] { ReplicateDrawSecondary(bar); });
    angle = 0;
    const std::vector<unsigned char> beforehand = surface([&] { ReplicateDrawSecondary(turned); });
    int differs = 0, changed = 0;
    for (size_t i = 0; i < quarter.size(); i += 4) {
        differs += std::abs(quarter[i] - beforehand[i]) > 8;
        changed += std::abs(quarter[i] - first[i]) > 8;
    }
    EXPECT_GT(changed, 2000);   // the turn shows
    EXPECT_LT(differs, 300);    // and is the only difference (edges rasterised apart)
    // The kept buffer of the bank thumbnails: the same picture.
    CVertexBuffer* vb = Render.CreateMultiGroupFrom(bar, 141);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(surface([&] { QuickDrawSecondary(bar, vb); }), first);
    expectViewRestored();
    vb->Release();
    delete vb;
    // Nothing to preview: the surface cleared, the view restored.
    CObject3D empty;
    p = surface([&] { ReplicateDrawSecondary(&empty); });
    expectViewRestored();
    int any = 0;
    for (size_t i = 0; i < p.size(); i += 4) any += p[i] + p[i + 1] + p[i + 2] > 0;
    EXPECT_EQ(any, 0);
    p = surface([&] { QuickDrawSecondary(cube, nullptr); });
    for (size_t i = 0; i < p.size(); i += 4) any += p[i] + p[i + 1] + p[i + 2] > 0;
    EXPECT_EQ(any, 0);
    for (CObject3D* o : {cube, bar, turned}) memoryscene::FreeObject(o);
}

// A real scan about its own centre, as objects are: its middle drawn, the corners clear, the view
// restored.
TEST_F(Previews, RealScanFramed) {
    CObject3D* bunny = cgalmesh::Load("bunny00");
    ASSERT_NE(bunny, nullptr);
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < bunny->nVertices; i++) {
        const CVector& q = bunny->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
        hi = vmake(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
    const CVector centre = vscale(vadd(lo, hi), 0.5f);
    for (int i = 0; i < bunny->nVertices; i++) {
        bunny->Vertices[i].Stok = vsub(bunny->Vertices[i].Stok, centre);
        bunny->Vertices[i].Diffuse.Init(1, 1, 1, 1);
    }
    for (int f = 0; f < bunny->nFaces; f++) bunny->Faces[f].nT = 1023;
    bunny->CalculateNormals(-1);
    const std::vector<unsigned char> p = surface([&] { ReplicateDrawSecondary(bunny); });
    expectViewRestored();
    int drawn = 0;
    for (int y = PREVIEW / 4; y < 3 * PREVIEW / 4; y++)
        for (int x = PREVIEW / 4; x < 3 * PREVIEW / 4; x++) drawn += lit(p, x, y) > 0;
    EXPECT_GT(drawn, PREVIEW * PREVIEW / 16);  // a quarter of the middle at least
    for (int x : {2, PREVIEW - 3})
        for (int y : {2, PREVIEW - 3}) EXPECT_EQ(lit(p, x, y), 0) << x << " " << y;
    memoryscene::FreeObject(bunny);
}

}  // namespace
