// The circle gizmo buffer, the spray undo's texture marks, the view-offset marker and the
// rotation rings, the last two drawn and read back.
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/hoveroutline.h"
#include "editor/init.h"
#include "editor/litarrows.h"
#include "editor/projection.h"
#include "editor/quickedit.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/tests/bonechain.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct Gizmos : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(GLTest::WIDTH, GLTest::HEIGHT, 0), 1);
        savedFocal = Render.Focal;
        savedDistance = Scene.ViewDistance;
        TOGGLE_ADDED = 0;
        SELECTED_PIVOT = -1;
        Decalage = vmake(0, 0, 0);
    }
    void TearDown() override {
        memoryscene::Clear();
        Decalage = vmake(0, 0, 0);
        TOGGLE_ADDED = 0;
        Render.Focal = savedFocal;
        Scene.ViewDistance = savedDistance;
        GLTest::TearDown();
    }
    float savedFocal = 0, savedDistance = 0;
    // The pixels of one colour channel (0 red, 1 green, 2 blue) drawn since the last clear: their
    // count, box and mean, in window coordinates (y down).
    struct Seen {
        int n = 0;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, mx = 0, my = 0;
    };
    static Seen Channel(int c) {
        Render.Flush();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        Seen s;
        for (int row = 0; row < GLTest::HEIGHT; row++)
            for (int x = 0; x < GLTest::WIDTH; x++) {
                const unsigned char* p = &px[4 * (row * GLTest::WIDTH + x)];
                if (!(p[c] > 30 && p[(c + 1) % 3] < p[c] / 3 && p[(c + 2) % 3] < p[c] / 3)) continue;
                const float y = (float)(GLTest::HEIGHT - 1 - row);
                s.n++;
                s.x0 = std::min(s.x0, (float)x), s.x1 = std::max(s.x1, (float)x);
                s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
                s.mx += (float)x, s.my += y;
            }
        if (s.n) s.mx /= (float)s.n, s.my /= (float)s.n;
        return s;
    }
    // The solid colours, the arrow mesh and a camera 10 units away looking along its axis.
    static void View(CVector eye, CVector target) {
        const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
        for (int t = 0; t < 4; t++) {
            std::vector<unsigned char> px(16 * 16 * 4, 255);
            for (int i = 0; i < 256; i++) std::copy(colours[t], colours[t] + 3, &px[4 * i]);
            Render.CreateTexture(t == 3 ? 1023 : 1090 + t, 16, px.data(), 16, 0);  // 1023: the ribbons' white
        }
        InitArrowMesh();
        RENDERX = GLTest::WIDTH;
        RENDERY = GLTest::HEIGHT;
        Render.Focal = 0.4f * GLTest::WIDTH;
        Scene.ViewDistance = 10;
        SizePrimitive3D = 1;
        memoryscene::Look(eye, target);
        Render.LoadWorldMatrixId();
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    }
};

TEST_F(Gizmos, CircleBufferRings) {
    const struct {
        float r1, r2;
    } cases[] = {{2, 3}, {1.5f, 1.5f}};
    GenereCercles();
    for (const auto& c : cases) {
        PatchVB_cercle2(c.r1, c.r2, 1, 0, 0, 0.5f, 0, 0, 1, 1);
        ASSERT_NE(Cercle2, nullptr);
        ASSERT_GE(Cercle2->nVertices, 64);
        const float* p = Cercle2->Positions;
        const float* k = Cercle2->Colors;
        EXPECT_FLOAT_EQ(p[0], c.r1);
        EXPECT_NEAR(p[1], 0, 1e-6);
        EXPECT_NEAR(p[8 * 3], 0, 1e-6);  // a quarter turn at vertex 8
        EXPECT_NEAR(p[8 * 3 + 1], c.r1, 1e-6);
        EXPECT_FLOAT_EQ(p[32 * 3], c.r2);
        EXPECT_NEAR(p[40 * 3 + 1], c.r2, 1e-6);
        for (int i = 0; i < 64; i++) EXPECT_EQ(p[i * 3 + 2], 0);
        EXPECT_EQ(k[3], 0.5f);
        EXPECT_EQ(k[32 * 4 + 2], 1);
        if (c.r1 == c.r2) {
            for (int i = 0; i < 32 * 3; i++) EXPECT_EQ(p[i], p[i + 32 * 3]);
        }
    }
}

TEST(SprayUndo, TextureUpdateMarks) {
    const struct {
        int bump, slot;
        bool marked;
    } cases[] = {{0, 5, true}, {1, 6, true}, {0, 448, false}, {1, -1, false}};
    for (const auto& c : cases) {
        for (int i = 0; i < SCENE_TEXTURES; i++) Scene.TextureUpdate[i] = Scene.BumpUpdate[i] = 0;
        TAG_BUMP_TEXTURE = c.bump;
        EXPECT_EQ(AddNT(c.slot), c.slot);
        int textures = 0, bumps = 0;
        for (int i = 0; i < SCENE_TEXTURES; i++) textures += Scene.TextureUpdate[i], bumps += Scene.BumpUpdate[i];
        EXPECT_EQ(textures, c.marked && !c.bump ? 1 : 0);
        EXPECT_EQ(bumps, c.marked && c.bump ? 1 : 0);
        if (c.marked) { EXPECT_EQ((c.bump ? Scene.BumpUpdate : Scene.TextureUpdate)[c.slot], 1); }
    }
    TAG_BUMP_TEXTURE = 0;
}

TEST_F(Gizmos, OffsetMarker) {
    memoryscene::World(memoryscene::Box(vmake(1, 2, 3)));
    memoryscene::Added(memoryscene::Box(vmake(-5, 0, 0)));
    Scene.CurrentWorldObject = 0;
    const struct {
        const char* name;
        int added;
        float offset;
        bool drawn;
        CVector marker;  // the current object's position plus the offset
    } cases[] = {{"offset 1.0", 0, 1.0f, false, {}},
                 {"offset 1.01", 0, 1.01f, true, {2.01f, 2, 3}},
                 {"added object", 1, 2, true, {-3, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        View(vadd(c.marker, vmake(0, 0, -3)), c.marker);
        TOGGLE_ADDED = c.added;
        Decalage = vmake(c.offset, 0, 0);
        DrawDecalage();
        // Red, green and blue arrows out of the marker, each axis a thick one 1.5 long toward
        // its positive end and a thin one 0.75 long toward its negative end.
        const WindowPoint m = ProjectToWindow(Render, c.marker);
        const float unit = std::fabs(ProjectToWindow(Render, vadd(c.marker, vmake(1, 0, 0))).x - m.x);
        for (int channel = 0; channel < 3; channel++) {
            const Seen s = Channel(channel);
            EXPECT_EQ(s.n > 0, c.drawn) << channel;
            if (!s.n) continue;
            EXPECT_LE(s.x0, m.x + 2);
            EXPECT_GE(s.x1, m.x - 2);
            EXPECT_LE(s.y0, m.y + 2);
            EXPECT_GE(s.y1, m.y - 2);
            if (channel == 0) { EXPECT_NEAR(s.x1 - s.x0, 2.25f * unit, 8); }  // the two tips a few pixels short
            if (channel == 1) { EXPECT_NEAR(s.y1 - s.y0, 2.25f * unit, 8); }  // the two tips a few pixels short
        }
    }
    Scene.CurrentWorldObject = 5;  // no such object
    TOGGLE_ADDED = 0;
    Decalage = vmake(2, 0, 0);
    View(vmake(3, 2, 0), vmake(3, 2, 3));
    DrawDecalage();
    EXPECT_EQ(Channel(0).n + Channel(1).n + Channel(2).n, 0);
}

// Seen from above (-y), the ring about the object's turned x axis (Rot (0, 90, 0): the world z)
// is edge-on along x, the one about y faces the camera, the one about z (onto x) is edge-on along
// z; they meet at the object or at its tree's selected pivot.
TEST_F(Gizmos, RotationRingsTurnWithTheObject) {
    CObject3D* o = memoryscene::Box(vmake(10, 0, 0));
    o->Rot = vmake(0, 90, 0);
    const int n = memoryscene::World(o);
    Scene.CurrentWorldObject = n;
    auto check = [&](CVector centre) {
        const WindowPoint c = ProjectToWindow(Render, centre);
        const WindowPoint xs = ProjectToWindow(Render, vadd(centre, vmake(1, 0, 0)));
        const bool xAcross = std::fabs(xs.x - c.x) > std::fabs(xs.y - c.y);  // world x along screen x
        const Seen red = Channel(0), green = Channel(1), blue = Channel(2);
        ASSERT_GT(red.n, 30);
        ASSERT_GT(green.n, 30);
        ASSERT_GT(blue.n, 30);
        auto along = [&](const Seen& s) { return xAcross ? s.x1 - s.x0 : s.y1 - s.y0; };
        auto across = [&](const Seen& s) { return xAcross ? s.y1 - s.y0 : s.x1 - s.x0; };
        EXPECT_GT(along(red), 2 * across(red));    // in the x-y plane: a line along x
        EXPECT_GT(across(blue), 2 * along(blue));  // in the y-z plane: a line along z
        EXPECT_GT(along(green), 20);               // in the x-z plane: facing the camera
        EXPECT_GT(across(green), 20);
        // The lines cross at the centre.
        EXPECT_NEAR(xAcross ? red.my : red.mx, xAcross ? c.y : c.x, 3);
        EXPECT_NEAR(xAcross ? blue.mx : blue.my, xAcross ? c.x : c.y, 3);
    };
    View(vmake(10, -10, 0.01f), vmake(10, 0, 0));
    DrawRotation();
    check(vmake(10, 0, 0));
    // Centred on the selected pivot of its bone tree (the palette as it stands), turned with it:
    // (2, 0, 0) turned onto the z axis.
    CTree* t = BoneChain(2);
    Scene.WorldTrees[n] = t;
    t->Node(1)->Pivot = vmake(2, 0, 0);
    SELECTED_PIVOT = 1;
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    const CVector pivot = vadd(vmulDir(vmake(2, 0, 0), M), o->Coo);
    ASSERT_NEAR(std::fabs(pivot.z), 2, 1e-4);
    View(vmake(10, -10, 0.01f), vmake(10, 0, 0));
    DrawRotation();
    check(pivot);
    // A pivot that names no node: the object's position. In added mode never a tree.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        SELECTED_PIVOT = mode ? 1 : 7;
        TOGGLE_ADDED = mode;
        if (mode) {
            CObject3D* a = memoryscene::Box(vmake(-4, 0, 0));
            a->Rot = vmake(0, 90, 0);
            memoryscene::Added(a);
        }
        Scene.CurrentWorldObject = 0;
        const CVector at = vmake(mode ? -4.0f : 10.0f, 0, 0);
        View(vadd(at, vmake(0, -10, 0.01f)), at);
        DrawRotation();
        check(at);
    }
}

}  // namespace
