// The keys of the animation paths on the headless context (640 x 480, camera on +z looking at the
// origin): the rectangle that tags them (corners in any order, strict borders, the current
// object's kind, the camera offset, the object's up direction, a longer animation than the tags)
// and the move commands that shift the tagged keys.
#include "animation/anim.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/guitextures.h"
#include "editor/pathkeys.h"
#include "editor/tests/memoryscene.h"
#include "mesh/vecops.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace memoryscene;

constexpr int W = 640, H = 480;

struct PathKeys : GLTest {
    // Tracks of N + 1 keys: the camera's eye, offset and target, world object 0 and added object 0.
    std::vector<CVector> camera, decal, target, position, rotation, positionAdded, rotationAdded;

    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(W, H));
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        Camera = vmake(0, 0, 10);
        MVIEW.Id();
        MVIEW.View(Camera, vmake(0, 0, -10), 0);
        Render.SetViewport(0, 0, W, H);
        Render.SetProjection(W, H);
        Render.LoadViewMatrix(MVIEW);
        std::fill(TabKeys, TabKeys + 512, 0);
        World(Box(vmake(0, 0, 0)));
        Added(Box(vmake(0, 0, 0)));
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = 0;
        Keys(5);
    }
    void TearDown() override {
        // The frame's end draws what the test left queued, in this test's context (a later test
        // without one flushed it, and the effect's uniform locations were looked up in none).
        Render.END();
        Anim.cameraKeys = Anim.decalKeys = Anim.targetKeys = nullptr;
        Anim.positionKeys[0] = Anim.rotationKeys[0] = nullptr;
        Anim.positionAddedKeys[0] = Anim.rotationAddedKeys[0] = nullptr;
        Anim.nbFrames = 0;
        Clear();
        Scene.CurrentWorldObject = -1;
        TOGGLE_ADDED = 0;
        std::fill(TabKeys, TabKeys + 512, 0);
        for (int* tags : {tag_anim_camera, tag_anim_target, tag_anim_world, tag_anim_added})
            std::fill(tags, tags + PATH_TAG_SLOTS, 0);
        GLTest::TearDown();
    }
    // n keys, all at the origin (no offset, no rotation), the record pointing at them.
    void Keys(int n) {
        for (auto* t : {&camera, &decal, &target, &position, &rotation, &positionAdded, &rotationAdded})
            t->assign((size_t)n, vmake(0, 0, 0));
        Anim.cameraKeys = camera.data();
        Anim.decalKeys = decal.data();
        Anim.targetKeys = target.data();
        Anim.positionKeys[0] = position.data();
        Anim.rotationKeys[0] = rotation.data();
        Anim.positionAddedKeys[0] = positionAdded.data();
        Anim.rotationAddedKeys[0] = rotationAdded.data();
        Anim.nbFrames = n - 1;
    }
    static CVector2 At(const CVector& p) { return Render.Project2D(p); }
    static std::vector<int> Tagged(const int* tags, int n = 5) { return std::vector<int>(tags, tags + n); }
};

// Which keys a rectangle tags: the camera keys by eye plus offset, the target keys, the current
// object's keys a quarter unit along its up direction; corners in any order; borders outside.
TEST_F(PathKeys, RectangleTagsKeysStrictlyInside) {
    // The origin projects onto the view's centre pixel exactly: a border can pass through it.
    ASSERT_EQ(At(vmake(0, 0, 0)).x, W / 2.0f);
    ASSERT_EQ(At(vmake(0, 0, 0)).y, H / 2.0f);
    for (int k = 0; k < 5; k++) {
        camera[(size_t)k] = vmake((float)k - 2, 0, 0);
        target[(size_t)k] = vmake(0, (float)k - 2, 0);
        position[(size_t)k] = vmake((float)k - 2, 0, 0);
    }
    decal[4] = vmake(-2, 0, 0);  // eye 2 plus offset -2: at the origin
    // Key 3 of the object turned upside down: its point lies a quarter unit along +y, not -y.
    rotation[3] = vmake(0, 0, 180);
    const CVector2 up = At(vmake(1, 0.25f, 0)), down = At(vmake(1, -0.25f, 0));
    ASSERT_GT(std::fabs(up.y - down.y), 8.0f);
    const int cx = W / 2, cy = H / 2;
    const struct {
        const char* name;
        int x1, y1, x2, y2;
        std::vector<int> camera, target, world;
    } cases[] = {
        // Around the origin only: eye 2 and eye 4 with its offset, target 2; object key 2's point is
        // a quarter unit off the origin, still within 20 pixels.
        {"around the centre", cx - 20, cy - 20, cx + 20, cy + 20, {0, 0, 1, 0, 1}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
        {"dragged up and left", cx + 20, cy + 20, cx - 20, cy - 20, {0, 0, 1, 0, 1}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
        {"left border through the centre", cx, cy - 20, cx + 20, cy + 20, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"object key turned over", (int)up.x - 3, (int)up.y - 3, (int)up.x + 4, (int)up.y + 4, {0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}},
        {"its point when not turned", (int)down.x - 3, (int)down.y - 3, (int)down.x + 4, (int)down.y + 4,
         {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"zero size", cx, cy, cx, cy, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(tag_anim_added, tag_anim_added + 5, 1);
        SelectVerticesPaths(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(Tagged(tag_anim_camera), c.camera);
        EXPECT_EQ(Tagged(tag_anim_target), c.target);
        EXPECT_EQ(Tagged(tag_anim_world), c.world);
        EXPECT_EQ(Tagged(tag_anim_added), std::vector<int>(5, 0));  // cleared, not filled
    }
}

// The rectangle is drawn as it is dragged, grey with a white outline, also when dragged back.
TEST_F(PathKeys, RectangleDrawnDraggedBack) {
    MAIN_INIT_SCENE_TEXTURES();
    ASSERT_TRUE(Render.BEGIN());
    Render.SetParams(9, SURFACE_WINDOW);
    Render.SetViewport(0, 0, W, H);
    Render.ClearVideoAndZBuffer();
    Render.SetProjection(W, H);
    SelectVerticesPaths(300, 200, 100, 100);
    Render.Flush();
    const std::vector<unsigned char> px = gltest_read_rgba(0, 0, W, H);
    Render.END();
    auto rgb = [&](int x, int y) {
        const unsigned char* p = &px[4 * ((size_t)(H - 1 - y) * W + x)];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> inside = rgb(200, 150);
    EXPECT_TRUE(inside[0] > 40 && inside[0] < 200 && inside[0] == inside[1] && inside[1] == inside[2]);
    bool edge = false;
    for (int y = 99; y <= 101; y++) edge = edge || rgb(200, y) == std::vector<int>{255, 255, 255};
    EXPECT_TRUE(edge);
    EXPECT_EQ(rgb(400, 300), (std::vector<int>{0, 0, 0}));
}

// Without tracks nothing is tagged or drawn; a negative frame count tags nothing; without a current
// object its keys stay untagged while the camera's are tagged.
TEST_F(PathKeys, MissingTracksObjectOrFrames) {
    const int cx = W / 2, cy = H / 2;
    std::fill(tag_anim_camera, tag_anim_camera + 5, 1);
    Anim.cameraKeys = nullptr;
    SelectVerticesPaths(cx - 20, cy - 20, cx + 20, cy + 20);
    EXPECT_EQ(Tagged(tag_anim_camera), std::vector<int>(5, 1));
    DoACTPaths(1, 0);
    Anim.cameraKeys = camera.data();
    EXPECT_EQ(camera[0].x, 0.0f);

    Anim.nbFrames = -1;
    SelectVerticesPaths(cx - 20, cy - 20, cx + 20, cy + 20);
    EXPECT_EQ(Tagged(tag_anim_camera), std::vector<int>(5, 0));

    Anim.nbFrames = 4;
    Scene.CurrentWorldObject = 7;  // no such object
    SelectVerticesPaths(cx - 20, cy - 20, cx + 20, cy + 20);
    EXPECT_EQ(Tagged(tag_anim_camera), std::vector<int>(5, 1));
    EXPECT_EQ(Tagged(tag_anim_world), std::vector<int>(5, 0));
    DoACTPaths(1, 0);
    EXPECT_FLOAT_EQ(camera[0].x, 0.05f);
    EXPECT_EQ(position[0].x, 0.0f);
}

// The move commands: the axis by action pairs, the steps with and without Space, rotations only on
// the object's keys, untagged keys and the offset track never moved, tags of one kind never
// moving the other kind's keys.
TEST_F(PathKeys, MoveCommandsShiftTaggedKeys) {
    const struct {
        const char* name;
        int action, times;
        bool space;
        CVector camera, target, position, rotation;
    } cases[] = {
        {"x minus", 0, 1, false, {-0.05f, 0, 0}, {-0.05f, 0, 0}, {-0.05f, 0, 0}, {0, 0, 0}},
        {"y plus twice with Space", 3, 2, true, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}},
        {"z plus twice", 5, 2, false, {0, 0, 0.1f}, {0, 0, 0.1f}, {0, 0, 0.1f}, {0, 0, 0}},
        {"angle x plus", 7, 1, false, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {"angle z minus with Space", 10, 1, true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, -10}},
        {"no such action", 12, 1, true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"negative action", -1, 1, true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Keys(5);
        for (int* tags : {tag_anim_camera, tag_anim_target, tag_anim_world}) {
            std::fill(tags, tags + 5, 0);
            tags[1] = 1;
        }
        TabKeys[32] = c.space;
        for (int t = 0; t < c.times; t++) DoACTPaths(c.action, 99);
        TabKeys[32] = 0;
        auto near = [](const CVector& a, const CVector& b) { return vsub(a, b).Norme() < 1e-5f; };
        EXPECT_TRUE(near(camera[1], c.camera));
        EXPECT_TRUE(near(target[1], c.target));
        EXPECT_TRUE(near(position[1], c.position));
        EXPECT_TRUE(near(rotation[1], c.rotation));
        for (size_t k : {0u, 2u})
            EXPECT_TRUE(near(camera[k], {0, 0, 0}) && near(position[k], {0, 0, 0}) && near(rotation[k], {0, 0, 0}));
        EXPECT_TRUE(near(decal[1], {0, 0, 0}));
        EXPECT_TRUE(near(positionAdded[1], {0, 0, 0}));
    }
    // A rectangle tags the world keys; in the added mode the same move leaves every object key.
    SelectVerticesPaths(W / 2 - 20, H / 2 - 20, W / 2 + 20, H / 2 + 20);
    Keys(5);
    ASSERT_EQ(tag_anim_world[0], 1);
    TOGGLE_ADDED = 1;
    DoACTPaths(1, 0);
    EXPECT_EQ(positionAdded[0].x, 0.0f);
    EXPECT_EQ(position[0].x, 0.0f);
    EXPECT_FLOAT_EQ(camera[0].x, 0.05f);
}

// An animation longer than the tags: its keys beyond them are neither tagged nor moved.
TEST_F(PathKeys, KeysBeyondTheTagsStayUntagged) {
    Keys(PATH_TAG_SLOTS + 100);
    SelectVerticesPaths(W / 2 - 20, H / 2 - 20, W / 2 + 20, H / 2 + 20);
    EXPECT_EQ(tag_anim_camera[PATH_TAG_SLOTS - 1], 1);
    DoACTPaths(1, 0);
    EXPECT_FLOAT_EQ(camera[PATH_TAG_SLOTS - 1].x, 0.05f);
    EXPECT_EQ(camera[PATH_TAG_SLOTS].x, 0.0f);
    EXPECT_EQ(camera.back().x, 0.0f);
}

}  // namespace
