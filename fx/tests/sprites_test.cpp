// Sprites: the list through the built-in entries, the bent sprite's quarter circle, and sprites
// read back from a headless window.
#include "fx/script_fx.h"
#include "fx/sprites.h"
#include "mesh/object3d.h"
#include "render/tests/renderdevice.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Call records: a name first (when given), then numbers.
struct Call {
    std::vector<Variable> v;
    std::string name;
    Call(const char* text, std::initializer_list<double> values) : v(values.size() + (text ? 1 : 0)), name(text ? text : "") {
        size_t i = 0;
        if (text) v[i++].text = &name[0];
        for (double x : values) {
            v[i].intValue = (int)x;
            v[i].floatValue = (float)x;
            i++;
        }
    }
    ~Call() {
        for (Variable& x : v) x.text = nullptr;
    }
    Variable* operator()() { return v.data(); }
};

}  // namespace

TEST(Sprites, List) {
    script_sprite_reset(Call(nullptr, {})());
    EXPECT_EQ(script_sprite_add(Call("star", {3, 0, 0, 0.5, 0.25})()), 0);
    EXPECT_EQ(script_sprite_add(Call("star", {4, 0, 0, 1, 1})()), 1);
    EXPECT_EQ(script_sprite_add(Call("sta", {5, 0, 0, 1, 1})()), 2);
    EXPECT_EQ(script_sprite_get_id(Call("star", {})()), 0);
    EXPECT_EQ(script_sprite_get_id(Call("sta", {})()), 2);
    EXPECT_EQ(script_sprite_get_id(Call("moon", {})()), -1);
    EXPECT_EQ(script_sprite_get_w(Call("star", {})()), 0.5f);
    EXPECT_EQ(script_sprite_get_h(Call("moon", {})()), 0.0f);
    EXPECT_EQ(script_sprite_get_w_id(Call(nullptr, {-1})()), 0.0f);
    EXPECT_EQ(script_sprite_get_h_id(Call(nullptr, {3})()), 0.0f);
    EXPECT_EQ(script_sprite_draw(Call("moon", {0, 0, 1, 1, 1, 1, 1, 1})()), -1);
    EXPECT_EQ(script_sprite_draw_rot_id(Call(nullptr, {7, 0, 0, 1, 1, 0, 1, 1, 1, 1})()), -1);
    // A name that does not fit, and additions past the list's 1,024.
    EXPECT_EQ(script_sprite_add(Call(std::string(64, 'x').c_str(), {1, 0, 0, 1, 1})()), -1);
    while (nSpriteList < SPRITES_MAX) spriteAdd("more", 1, 0, 0, 1, 1);
    EXPECT_EQ(script_sprite_add(Call("last", {1, 0, 0, 1, 1})()), -1);
    EXPECT_EQ(nSpriteList, SPRITES_MAX);
    script_sprite_reset(Call(nullptr, {})());
    EXPECT_EQ(nSpriteList, 0);
}

TEST(Sprites, BentQuarterCircle) {
    // Angle 90, 4 segments, R 100, wide 20 at (300, 200): from the base (290..310, 200) to the
    // top of a quarter circle about (200, 200), the end's outer edge at (200, 90), inner (200, 110).
    float q[8];
    bentCorners(300, 200, 3, 4, 100, 20, 90, 0, q);
    EXPECT_NEAR(q[0], 200, 1e-3);  // left edge (inner) at the end
    EXPECT_NEAR(q[1], 110, 1e-3);
    EXPECT_NEAR(q[2], 200, 1e-3);  // right edge (outer)
    EXPECT_NEAR(q[3], 90, 1e-3);
    bentCorners(300, 200, 0, 4, 100, 20, 90, 0, q);
    EXPECT_NEAR(q[6], 290, 1e-3);  // base, left
    EXPECT_NEAR(q[7], 200, 1e-3);
    EXPECT_NEAR(q[4], 310, 1e-3);  // base, right
    // -90 mirrors the arc about x = 300 (the base's left end, the first and fourth corners, is
    // then on the outer circle: the mirror swaps each left corner with its right one); every
    // corner stays on its circle.
    float m[8];
    for (int k = 0; k < 4; k++) {
        bentCorners(300, 200, k, 4, 100, 20, 90, 0, q);
        bentCorners(300, 200, k, 4, 100, 20, -90, 0, m);
        for (int i = 0; i < 4; i++) {
            const int j = i ^ 1;
            EXPECT_NEAR(m[2 * i], 600 - q[2 * j], 1e-3);
            EXPECT_NEAR(m[2 * i + 1], q[2 * j + 1], 1e-3);
        }
        const float r = std::hypot(q[0] - 200, q[1] - 200);
        EXPECT_NEAR(r, 90, 1e-3);
    }
    // Turned by 90 degrees about (300, 200): the base lies along y.
    bentCorners(300, 200, 0, 4, 100, 20, 90, 90, q);
    EXPECT_NEAR(q[6], 300, 1e-3);
    EXPECT_NEAR(q[7], 210, 1e-3);
}

class SpriteDraw : public RenderDeviceTest {};

TEST_F(SpriteDraw, SpritesCoverTheirQuads) {
    unsigned char px[4 * 4 * 4];
    for (unsigned char& c : px) c = 255;
    const int white = Render.AddTexture(4, 4, px, 4, 4, 1);
    nSpriteList = 0;
    spriteAdd("white", white, 0, 0, 1, 1);
    struct Case {
        const char* name;
        int x0, y0, x1, y1;  // the lit box, inclusive (the rotated quad turned a quarter turn; the bent
                             // one a quarter circle about (100, 200), radii 90 to 110)
    } cases[] = {{"plain", 40, 50, 99, 79}, {"rotated", 70, 30, 109, 89}, {"bent", 100, 90, 209, 200}};
    for (const Case& c : cases) {
        BeginWindowFrame();
        Render.SetParams(6, 0);
        const std::string which = c.name;
        if (which == "plain") script_sprite_draw(Call("white", {40, 50, 60, 30, 1, 1, 1, 1})());
        else if (which == "rotated") script_sprite_draw_rot(Call("white", {90, 60, 30, 20, 90, 1, 1, 1, 1})());
        else script_sprite_draw_bend(Call("white", {200, 200, 16, 100, 20, 90, 1, 1, 1, 1})());
        Render.Flush();
        Render.END();
        const std::vector<unsigned char> img = gltest_read_rgba(0, 0, WIDTH, HEIGHT);
        int x0 = WIDTH, y0 = HEIGHT, x1 = -1, y1 = -1;
        for (int y = 0; y < HEIGHT; y++)
            for (int x = 0; x < WIDTH; x++)
                if (img[4 * ((HEIGHT - 1 - y) * WIDTH + x)] > 0) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        EXPECT_NEAR(x0, c.x0, 1) << c.name;
        EXPECT_NEAR(y0, c.y0, 1) << c.name;
        EXPECT_NEAR(x1, c.x1, 1) << c.name;
        EXPECT_NEAR(y1, c.y1, 1) << c.name;
    }
    nSpriteList = 0;
    Render.FreeTexture(white);
}

TEST(SceneIds, GroupNumbersAndRefusedNumbers) {
    CObject3D world, added;
    world.SceneGroup = 2;
    added.SceneGroup = 3;
    ZOR* z = ActualScene;
    z->WorldObjects[0] = &world;
    z->NbWorldObjects = 1;
    z->AddedObjects[0] = &added;
    z->NbAddedObjects = 1;
    struct Case {
        int (*entry)(Variable*);
        int n;
        int result;
        const char* error;  // null: none raised
    } cases[] = {
        {script_world_scene_id, 0, 2, nullptr},
        {script_added_scene_id, 0, 3, nullptr},
        {script_world_scene_id, 1, 0, "Number of -World Objects- is overpassed."},
        {script_world_scene_id, -1, 0, "Number of -World Objects- is overpassed."},
        {script_added_scene_id, 1, 0, "Number of -Additionnals- is overpassed."},
    };
    for (const Case& c : cases) {
        ClearScriptRuntimeError();
        EXPECT_EQ(c.entry(Call(nullptr, {(double)c.n})()), c.result) << c.n;
        const char* e = SCRIPT_RUNTIME_ERROR.load();
        if (c.error) {
            ASSERT_NE(e, nullptr);
            EXPECT_STREQ(e, c.error);
        } else {
            EXPECT_EQ(e, nullptr);
        }
    }
    ClearScriptRuntimeError();
    z->WorldObjects[0] = z->AddedObjects[0] = nullptr;
    z->NbWorldObjects = z->NbAddedObjects = 0;
}
