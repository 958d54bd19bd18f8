// The circle gizmo buffer, the spray undo's texture marks, the view-offset marker and the
// rotation rings (drawn through the gizmo drawing's stand-ins, whose calls are logged).
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/gizmos.h"
#include "editor/hoveroutline.h"
#include "editor/hooks.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/tests/bonechain.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Gizmos : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(GLTest::WIDTH, GLTest::HEIGHT, 0), 1);
        TOGGLE_ADDED = 0;
        SELECTED_PIVOT = -1;
        Decalage = vmake(0, 0, 0);
        ClearStandInLog();
    }
    void TearDown() override {
        memoryscene::Clear();
        Decalage = vmake(0, 0, 0);
        TOGGLE_ADDED = 0;
        GLTest::TearDown();
    }
    // The logged calls of one stand-in, their arguments read as floats.
    static std::vector<std::vector<float>> Calls(const char* name) {
        std::vector<std::vector<float>> out;
        const std::string prefix = std::string(name) + " ";
        for (const std::string& l : StandInLog()) {
            if (l.rfind(prefix, 0) != 0) continue;
            std::vector<float> v(7, 0);
            std::sscanf(l.c_str() + prefix.size(), "%f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                        &v[6]);
            out.push_back(v);
        }
        return out;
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
        size_t arrows;
        float x;  // the marker's x
    } cases[] = {{"offset 1.0", 0, 1.0f, 0, 0}, {"offset 1.01", 0, 1.01f, 6, 2.01f}, {"added object", 1, 2, 6, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearStandInLog();
        TOGGLE_ADDED = c.added;
        Decalage = vmake(c.offset, 0, 0);
        DrawDecalage();
        const auto thick = Calls("DrawArrow2aa"), thin = Calls("DrawArrow2");
        EXPECT_EQ(thick.size() + thin.size(), c.arrows);
        if (!c.arrows) continue;
        EXPECT_NEAR(thick[0][0], c.x, 1e-3);  // every arrow starts at the marker
        EXPECT_NEAR(thick[0][3], c.x + 0.2f, 1e-3);
        EXPECT_NEAR(thin[1][4], thin[1][1] - 0.2f, 1e-3);  // the thin ones toward the negative axes
        EXPECT_EQ((int)thick[2][6], 1092);
    }
    Scene.CurrentWorldObject = 5;  // no such object
    ClearStandInLog();
    DrawDecalage();
    EXPECT_TRUE(StandInLog().empty());
}

TEST_F(Gizmos, RotationRingsTurnWithTheObject) {
    CObject3D* o = memoryscene::Box(vmake(10, 0, 0));
    o->Rot = vmake(0, 90, 0);
    const int n = memoryscene::World(o);
    Scene.CurrentWorldObject = n;
    DrawRotation();
    auto rings = Calls("DrawCircle3D");
    ASSERT_EQ(rings.size(), 3u);
    // The red ring's axis is the object's x axis, turned onto the world z axis.
    EXPECT_NEAR(std::fabs(rings[0][5]), 1, 1e-4);
    EXPECT_NEAR(rings[0][3], 0, 1e-4);
    EXPECT_NEAR(std::fabs(rings[1][4]), 1, 1e-4);
    EXPECT_NEAR(rings[0][0], 10, 1e-4);
    // Centred on the selected pivot of its bone tree (the palette as it stands), turned with it.
    CTree* t = BoneChain(2);
    Scene.WorldTrees[n] = t;
    t->Node(1)->Pivot = vmake(2, 0, 0);
    SELECTED_PIVOT = 1;
    ClearStandInLog();
    DrawRotation();
    rings = Calls("DrawCircle3D");
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_NEAR(rings[0][0], 10, 1e-4);
    EXPECT_NEAR(std::fabs(rings[0][2]), 2, 1e-4);
    // A pivot that names no node: the object's position. In added mode never a tree.
    for (int mode : {0, 1}) {
        SELECTED_PIVOT = mode ? 1 : 7;
        TOGGLE_ADDED = mode;
        if (mode) memoryscene::Added(memoryscene::Box(vmake(-4, 0, 0)));
        Scene.CurrentWorldObject = 0;
        ClearStandInLog();
        DrawRotation();
        rings = Calls("DrawCircle3D");
        ASSERT_EQ(rings.size(), 3u);
        EXPECT_NEAR(rings[0][0], mode ? -4 : 10, 1e-4);
        EXPECT_NEAR(rings[0][2], 0, 1e-4);
    }
}

}  // namespace
