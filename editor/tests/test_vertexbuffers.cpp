// The scene's vertex buffers on the headless context: the baked day-light shade and selection
// tint, the splat and sprite corners, the name rule, which objects a selection change rebuilds,
// the idle frame, the multiple-selection switch.
#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/prog.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/spray.h"
#include "editor/tests/memoryscene.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/tests/bonechain.h"
#include "scene/zor.h"

#include "editor/tests/savedhooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

struct VertexBuffers : GLTest {
    // The buffer hook set below, and the editor's hooks a test sets, put back for the later
    // tests of the process (the commands of a later test without a device built buffers through it).
    SavedEditorHooks saved;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        Scene.RenderDevice = &Render;
        Scene.DaylightPosition = vmake(0, 0, -1);  // travelling towards -z
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        Scene.SuperRenderMode = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = 0;
        lastWO = lastsWO = -1;
        last_toggle = 0;
        toggle_added_nb = toggle_world_nb = 0;
        lodie = -1;
        std::memset(WorldObjectSelected, 0, sizeof(int) * 8192);
        UpdateVertexBuffers = UpdateSceneVertexBuffers;
    }
    void TearDown() override {
        Clear();
        GLTest::TearDown();
    }
    // One triangle whose three vertex normals are n.
    static CObject3D* Triangle(CVector n, const char* name = "tri") {
        CObject3D* o = new CObject3D;
        o->Init(3, 1);
        o->Vertices[0].Stok = vmake(-1, -1, 0);
        o->Vertices[1].Stok = vmake(1, -1, 0);
        o->Vertices[2].Stok = vmake(0, 1, 0);
        for (int v = 0; v < 3; v++) {
            o->Vertices[v].Norm = n;
            o->Vertices[v].Stok2 = vmake(5, 6, 7);
            o->Vertices[v].Map = CVector2{0, 0};
        }
        o->Faces[0].Init(0, 1, 2);
        o->Faces[0].tag = 0;
        o->Faces[0].nT = 0;
        o->SetFaces();
        o->Faces[0].Norm = n;
        o->Coo = o->Rot = vmake(0, 0, 0);
        std::snprintf(o->Name, sizeof o->Name, "%s", name);
        return o;
    }
    // The first vertex colour of a buffer.
    static std::vector<float> Colour(const CVertexBuffer* vb) {
        if (!vb || !vb->Colors) return {};
        return {vb->Colors[0], vb->Colors[1], vb->Colors[2], vb->Colors[3]};
    }
};

}  // namespace

namespace {

// The day light travels towards -z: a normal (0, 0, -1) points along it (l = 1), (0, 0, 1)
// against it (l = -1).
TEST_F(VertexBuffers, DaylightShadeAndSelectionTint) {
    const CVector along = vmake(0, 0, -1), against = vmake(0, 0, 1);
    const CVector slanted = vmake(0, 0.9165151f, 0.4f);  // l = -0.4
    const struct {
        const char* name;
        bool added, skinned, selected;
        int kind;
        const char* objectName;
        CVector normal;
        float red, green, alpha;
    } cases[] = {
        {"plain, along the light", false, false, false, 0, "box", along, 0.3f, 0.3f, 1},
        {"plain, against the light", false, false, false, 0, "box", against, 1, 1, 1},
        {"plain, slanted", false, false, false, 0, "box", slanted, 0.4f, 0.4f, 1},
        // A skinned buffer carries no colours: its shade is the kind's, below.
        {"kind 1, against the light", false, false, false, 1, "box", against, 0.3f, 0.3f, 1},
        {"kind 1, along the light", false, false, false, 1, "box", along, 1, 1, 1},
        {"selected", false, false, true, 0, "box", against, 0, 1, 1},
        {"NAV, selected: not tinted", false, false, true, 0, "NAVMESH", against, 1, 1, 0.5f},
        {"added, along the light", true, false, false, 0, "box", along, 0.3f, 0.3f, 1},
        {"added, selected", true, false, true, 0, "box", against, 0, 1, 1},
        {"added NAV", true, false, false, 0, "NAV1", slanted, 0.4f, 0.4f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CObject3D* o = Triangle(c.normal, c.objectName);
        o->Status = c.kind;
        (void)c.skinned;
        const int i = c.added ? Added(o) : World(o);
        if (c.skinned) Scene.WorldTrees[i] = BoneChain(2);
        TOGGLE_ADDED = c.added;
        TOGGLE_SELECTION = c.selected;
        WorldObjectSelected[i] = c.selected;
        UpdateSceneVertexBuffers();
        EXPECT_EQ(o->Modified, 0);
        const std::vector<float> rgba = Colour(c.added ? Scene.AddedVB[i] : Scene.WorldBonesVB[i]);
        ASSERT_EQ(rgba.size(), 4u);
        EXPECT_NEAR(rgba[0], c.red, 1e-4);
        EXPECT_NEAR(rgba[1], c.green, 1e-4);
        EXPECT_NEAR(rgba[2], c.green, 1e-4);
        EXPECT_NEAR(rgba[3], c.alpha, 1e-4);
        // The second position slot is given back after the build.
        EXPECT_EQ(o->Vertices[0].Stok2.y, 6.0f);
    }
}

// The script built-in's rebuild of one added object shades with the thresholds 0.5.
TEST_F(VertexBuffers, OneAddedObjectOnRequest) {
    const struct {
        const char* name;
        CVector normal;
        const char* objectName;
        bool selected, flagged;
        float red, green, alpha;
    } cases[] = {
        {"slanted: the threshold is 0.5", vmake(0, 0.9165151f, 0.4f), "box", false, true, 0.5f, 0.5f, 1},
        {"against the light", vmake(0, 0, 1), "box", false, true, 1, 1, 1},
        {"NAV selected: tinted here", vmake(0, 0, 1), "NAV", true, true, 0, 1, 0.5f},
        {"not flagged: no buffer", vmake(0, 0, 1), "box", false, false, -1, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CObject3D* o = Triangle(c.normal, c.objectName);
        o->Modified = c.flagged;
        const int i = Added(o);
        TOGGLE_ADDED = 1;
        TOGGLE_SELECTION = c.selected;
        WorldObjectSelected[i] = c.selected;
        const int built = Render.BuffersBuilt;
        UpdateVertexBufferAdded(i);
        if (!c.flagged) {
            EXPECT_EQ(Render.BuffersBuilt, built);
            EXPECT_EQ(Scene.AddedVB[i], nullptr);
            continue;
        }
        const std::vector<float> rgba = Colour(Scene.AddedVB[i]);
        ASSERT_EQ(rgba.size(), 4u);
        EXPECT_NEAR(rgba[0], c.red, 1e-4);
        EXPECT_NEAR(rgba[1], c.green, 1e-4);
        EXPECT_NEAR(rgba[3], c.alpha, 1e-4);
    }
    UpdateVertexBufferAdded(-1);    // out of range: nothing
    UpdateVertexBufferAdded(8192);
}

TEST_F(VertexBuffers, SplatsAndSprites) {
    // Ten splats sharing vertices: each ends with three of its own.
    CObject3D* splats = new CObject3D;
    splats->Init(12, 10);
    for (int v = 0; v < 12; v++) splats->Vertices[v].Stok = vmake((float)v, 0, 0);
    for (int f = 0; f < 10; f++) {
        splats->Faces[f].Init(f, f + 1, f + 2);
        splats->Faces[f].nT2 = 7;
    }
    splats->SetFaces();
    splats->Status = 88;
    const int i = Added(splats);
    UpdateSceneVertexBuffers();
    ASSERT_EQ(splats->nVertices, 30);
    for (int f = 0; f < 10; f++) {
        SCOPED_TRACE(f);
        EXPECT_EQ(splats->Faces[f].v0, 3 * f);
        EXPECT_EQ(splats->Faces[f].v2, 3 * f + 2);
        EXPECT_EQ(splats->Faces[f].p1, &splats->Vertices[3 * f + 1]);
        EXPECT_EQ(splats->Faces[f].nT2, 0);
        EXPECT_EQ(splats->Vertices[3 * f + 1].Stok.x, (float)(f + 1));  // the face's own corner
    }
    EXPECT_NEAR(splats->Vertices[4].Map2.x, 1.7320508f, 1e-6);
    EXPECT_EQ(splats->Vertices[3].Map2.y, -2.0f);
    EXPECT_NE(Scene.AddedVB[i], nullptr);
    // Sprites: five corners per sprite.
    CObject3D* sprites = new CObject3D;
    sprites->Init(10, 6);
    for (int f = 0; f < 6; f++) sprites->Faces[f].Init(f / 3 * 5, f / 3 * 5 + 1 + f % 3, f / 3 * 5 + 2 + f % 3);
    sprites->SetFaces();
    sprites->Status = 89;
    Added(sprites);
    UpdateSceneVertexBuffers();
    EXPECT_EQ(sprites->Vertices[7].Map2.x, 1.0f);
    EXPECT_EQ(sprites->Vertices[7].Map2.y, -1.0f);
    EXPECT_EQ(sprites->Vertices[9].Map2.x, -1.0f);
}

TEST_F(VertexBuffers, NameRule) {
    std::string unterminated(60, 'a');
    const struct {
        const char* name;
        std::string objectName;
        bool added;
        const char* expect;
    } cases[] = {
        {"letters, digits, space, - and _", "Stone wall-2_b", false, "Stone wall-2_b"},
        {"number sign", "Tree #1", false, "WORLD"},
        {"accented letter", "caf\xc3\xa9", false, "WORLD"},
        {"added object", "lamp.1", true, "ADDED"},
        {"47 characters", std::string(47, 'x'), false, nullptr},
        {"no terminator within 48", unterminated, false, "WORLD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObject3D o;
        std::memset(o.Name, 0, sizeof o.Name);
        std::memcpy(o.Name, c.objectName.data(), c.objectName.size());
        EXPECT_EQ(c.added ? aNameCorrect(&o) : NameCorrect(&o), &o);
        EXPECT_STREQ(o.Name, c.expect ? c.expect : c.objectName.c_str());
    }
    EXPECT_EQ(NameCorrect(nullptr), nullptr);
}

// The device's build counter and the buffers' addresses show what a frame rebuilt.
TEST_F(VertexBuffers, SelectionChangeRebuildsTheOldAndNewObjectsOnly) {
    for (int k = 0; k < 4; k++) World(Box(vmake(3.0f * k, 0, 0)));
    for (int k = 0; k < 2; k++) Added(Box(vmake(0, 3.0f * k, 0)));
    int built = Render.BuffersBuilt;
    UpdateSceneVertexBuffers();
    EXPECT_EQ(Render.BuffersBuilt - built, 6);
    auto buffer = [](int k) { return k < 4 ? Scene.WorldBonesVB[k] : Scene.AddedVB[k - 4]; };
    const struct {
        const char* name;
        int current, previous, mode;
        std::vector<int> rebuilt;  // 0-3 world, 4-5 added
    } steps[] = {
        {"idle", -1, -1, 0, {}},
        {"object 1 current", 1, -1, 0, {1}},
        {"idle again", 1, -1, 0, {}},
        {"object 3 current after 1", 3, 1, 0, {1, 3}},
        {"added mode", 1, 3, 1, {5}},  // in added mode only the added objects at those indexes
        {"idle in added mode", 1, 3, 1, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        Scene.CurrentWorldObject = s.current;
        Scene.PreviousWorldObject = s.previous;
        TOGGLE_ADDED = s.mode;
        // A mark in each buffer's colours: a rebuilt buffer has fresh ones (its address may be reused).
        for (int k = 0; k < 6; k++) buffer(k)->Colors[0] = -7;
        std::snprintf(str_comment_kestomar, sizeof str_comment_kestomar, "kept");
        built = Render.BuffersBuilt;
        UpdateSceneVertexBuffers();
        EXPECT_EQ(Render.BuffersBuilt - built, (int)s.rebuilt.size());
        for (int k = 0; k < 6; k++) {
            const bool expectNew = std::find(s.rebuilt.begin(), s.rebuilt.end(), k) != s.rebuilt.end();
            ASSERT_NE(buffer(k), nullptr);
            EXPECT_EQ(buffer(k)->Colors[0] != -7, expectNew) << "object " << k;
        }
        EXPECT_STREQ(str_comment_kestomar, "kept");
    }
    // An emptied slot loses its buffer.
    FreeObject(Scene.WorldObjects[2]);
    Scene.WorldObjects[2] = nullptr;
    UpdateSceneVertexBuffers();
    EXPECT_EQ(Scene.WorldBonesVB[2], nullptr);
}

// A changed world object's buffers go, its mirror buffer with them; where the lit build left the
// smooth buffer as the mirror buffer too (the object has no mirror part), it goes once.
TEST_F(VertexBuffers, AChangedObjectsMirrorBufferGoesWithIt) {
    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared" : "its own");
        TearDown();
        SetUp();
        const int i = World(Box(vmake(0, 0, 0)));
        UpdateSceneVertexBuffers();
        ASSERT_NE(Scene.WorldBonesVB[i], nullptr);
        Scene.WorldEdgesVB[i] = shared ? Scene.WorldBonesVB[i] : Render.CreateMultiGroupFrom(Scene.WorldObjects[i], 0x8A00087);
        Scene.WorldObjects[i]->Modified = 1;
        UpdateSceneVertexBuffers();
        EXPECT_EQ(Scene.WorldEdgesVB[i], nullptr);
        EXPECT_NE(Scene.WorldBonesVB[i], nullptr) << "built again";
    }
}

// A world object shown smoothed keeps the copy the view draws, made at its level from the mesh
// as the rebuild finds it (nine faces for one at the full level, four at the low one); shown
// plain, it has none.
TEST_F(VertexBuffers, ASmoothedObjectKeepsItsSmoothedCopy) {
    CObject3D* o = Box(vmake(0, 0, 0));
    const int i = World(o);
    const struct {
        int level, perFace;
    } levels[] = {{1, 9}, {2, 4}, {0, 0}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        o->Subdivision = l.level;
        o->Modified = 1;
        UpdateSceneVertexBuffers();
        EXPECT_NE(Scene.WorldBonesVB[i], nullptr);
        if (l.level == 0) {
            EXPECT_EQ(o->Subdivided, nullptr);
        } else {
            ASSERT_NE(o->Subdivided, nullptr);
            EXPECT_EQ(o->Subdivided->nFaces, l.perFace * o->nFaces);
            EXPECT_EQ(o->Subdivided->Coo.x, o->Coo.x);
        }
    }
}

int toolbarState = -1;
void recordToolbar(int a, int b, int id, int state) {
    if (a == 1 && b == 12 && id == 40179) toolbarState = state;
}

TEST_F(VertexBuffers, LeavingTheMultipleSelection) {
    const struct {
        const char* name;
        bool requested;
        int mode;
        std::vector<int> selected;
        int expectSelection, expectCurrent, expectToolbar;
    } cases[] = {
        {"one selected becomes current", true, 0, {2}, 0, 2, 1},
        {"one added object", true, 1, {1}, 0, 1, 1},
        {"none selected", true, 0, {}, 0, -1, 1},
        {"two stay selected", true, 0, {0, 2}, 1, -1, -1},
        {"not requested", false, 0, {2}, 1, -1, -1},
    };
    void (*saved)(int, int, int, int) = SendMessage;
    SendMessage = recordToolbar;
    for (int k = 0; k < 3; k++) World(Box(vmake(0, 0, 0)));
    for (int k = 0; k < 2; k++) Added(Box(vmake(0, 0, 0)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(WorldObjectSelected, 0, sizeof(int) * 8192);
        for (int i : c.selected) WorldObjectSelected[i] = 1;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        toolbarState = -1;
        TOGGLE_ADDED = c.mode;
        PREV_TOGGLE_SELECTION = 0;
        TOGGLE_SELECTION = 1;
        UPDATE_SELECTION = 0;
        if (c.requested) SET_TOGGLE_SELECTION();
        UPDATE_TOGGLE_SELECTION();
        EXPECT_EQ(TOGGLE_SELECTION, c.expectSelection);
        EXPECT_EQ(Scene.CurrentWorldObject, c.expectCurrent);
        EXPECT_EQ(Scene.PreviousWorldObject, c.expectCurrent);
        EXPECT_EQ(toolbarState, c.expectToolbar);
        if (c.selected.size() == 1 && c.requested) {
            EXPECT_EQ(WorldObjectSelected[c.selected[0]], 0);
        }
        EXPECT_EQ(UPDATE_SELECTION, 0);
    }
    SendMessage = saved;
}

// With the editor's hooks set, the spray tool's start rebuilds its object's buffer only and the
// stand-in log of the buffer update stays empty.
TEST_F(VertexBuffers, SprayInitRebuildsItsObjectOnly) {
    EditorHooks();
    for (int k = 0; k < 3; k++) World(Box(vmake(3.0f * k, 0, 0)));
    UpdateVertexBuffers();
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = 1;
    UpdateVertexBuffers();
    CVertexBuffer* other[2] = {Scene.WorldBonesVB[0], Scene.WorldBonesVB[2]};
    ClearEditorServiceLog();
    const int built = Render.BuffersBuilt;
    SPRAY_INIT(0, 0, 0);
    SPRAY_MANIA = 0;
    EXPECT_EQ(Render.BuffersBuilt - built, 1);
    EXPECT_EQ(Scene.WorldBonesVB[0], other[0]);
    EXPECT_EQ(Scene.WorldBonesVB[2], other[1]);
    for (const std::string& line : EditorServiceLog()) EXPECT_NE(line, "update vertex buffers");
}

}  // namespace
