// The information label of the current object: its lines for world and added objects, where
// "TEXTURE PROBLEM" goes, the count of distinct textures, and when a request is served.
#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/infolabel.h"
#include "editor/picking.h"
#include "editor/tests/memoryscene.h"
#include "editor/viewframe.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

// Splits the label text at each "\r\n". What follows the last separator is always pushed too, so
// an empty label gives one empty string and Lines()[0] can be read without a size check.
std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::string s = str_context_help_warning;
    size_t start = 0;
    for (size_t at; (at = s.find("\r\n", start)) != std::string::npos; start = at + 2) out.push_back(s.substr(start, at - start));
    out.push_back(s.substr(start));
    return out;
}

// The label is built from global state, so SetUp resets the globals that these tests depend on,
// and the video mode is set before a texture is asked for. That one texture goes on every face of
// the test boxes, which makes the expected count 1 until a test changes a face.
struct InfoLabel : GLTest {
    int texture = -1;
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
        static unsigned char texels[4 * 4 * 4] = {};
        texture = Render.AddTexture(4, 4, texels, 4, 4, 0);
        ASSERT_TRUE(Render.IsActiveTexture(texture));
        TOGGLE_ADDED = 0;
        // This is the 3 of the expected "nT:3" lines. The -1 in the second pointer leaves out the
        // "/7" part that the first table case turns on.
        TEXTURE_FACE_POINTER = 3;
        TEXTURE_FACE_POINTER2 = -1;
        SAVE_ANIM_DIRECTX_RENDERING = 0;
        str_context_help_warning[0] = 0;
        // With -1 in its entry an added object reads "NO NAV", unless an object it refers to has a
        // mesh.
        for (int& n : AddedNavMesh) n = -1;
    }
    void TearDown() override {
        Clear();
        GLTest::TearDown();
    }
    CObject3D* Textured(const char* name) {
        CObject3D* o = Box(vmake(0, 0, 0), 0, name);
        o->Status = 0;  // solid, dynamic
        o->Status2 = 0;      // interior shading, casting shadows
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)texture;
        return o;
    }
    // Raises the request flag and runs the label once. The same index is looked up among the added
    // or the world objects, depending on the flag passed.
    static void Ask(int current, int added) {
        Scene.CurrentWorldObject = current;
        TOGGLE_ADDED = added;
        TAG_DRAW_TOOLTIP = 1;
        InformationLabel();
    }
};

TEST_F(InfoLabel, WorldObjectInSevenLines) {
    CObject3D* o = Textured("rock");
    // For a world object the value 1 reads "PLAIN"; for an added one the same value reads
    // "UNBREAKABLE", as a later test shows.
    o->Status = 1;
    World(o);
    Ask(0, 0);
    const std::vector<std::string> expect = {"(0) \"rock\" ", "WORLD", "VERTS:8 FACES:12", "PLAIN",
                                              "LIGHTMAPS", "nT:3 of 1", "FIRST SCENE"};
    EXPECT_EQ(Lines(), expect);
    EXPECT_EQ(TAG_DRAW_TOOLTIP, 0);
    EXPECT_EQ(ToolTipShown, std::string(str_context_help_warning));
}

TEST_F(InfoLabel, Table) {
    // A missingFace or secondPointer of -1 means none. Scene groups count from 0, so 3 is expected
    // as "FOURTH SCENE".
    const struct {
        const char* name;
        bool added;
        int kind, sceneGroup, missingFace, secondPointer;
        const char* attributes;
        std::vector<std::string> expect;
    } cases[] = {
        {"world, a missing texture last", false, 666, 1, 0, 7, nullptr,
         {"(0) \"obj\" ", "WORLD", "VERTS:8 FACES:12", "ADD METABALL", "LIGHTMAPS", "nT:3/7 of 2",
          "SECOND SCENE", "TEXTURE PROBLEM"}},
        {"added, no attributes, no navigation mesh", true, 0, 0, -1, -1, nullptr,
         {"(0) \"obj\" ", "ADDED", "VERTS:8 FACES:12", "INTERIOR SHADING", "DYNAMIC", "CAST SHADOWS",
          "nT:3 of 1", "FIRST SCENE", "OVERCLASS INTERIOR", "NO NAV", "NORMAL"}},
        {"added, attributes quoted, missing texture after the overclass", true, 0, 3, 2, -1, "SOUND x",
         {"(0) \"obj\" ", "ADDED", "VERTS:8 FACES:12", "INTERIOR SHADING", "\"SOUND x\"", "DYNAMIC",
          "CAST SHADOWS", "nT:3 of 2", "FOURTH SCENE", "OVERCLASS INTERIOR", "TEXTURE PROBLEM", "NO NAV",
          "NORMAL"}},
        {"added, empty attribute text: no quoted line", true, 0, 0, -1, -1, "",
         {"(0) \"obj\" ", "ADDED", "VERTS:8 FACES:12", "INTERIOR SHADING", "DYNAMIC", "CAST SHADOWS",
          "nT:3 of 1", "FIRST SCENE", "OVERCLASS INTERIOR", "NO NAV", "NORMAL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the scene first makes the new object number 0, the one asked for below.
        Clear();
        CObject3D* o = Textured("obj");
        o->Status = c.kind;
        o->SceneGroup = c.sceneGroup;
        // One face gets a number with no texture loaded while the other 11 keep the real one, so
        // two distinct numbers are counted ("of 2") and the problem line appears.
        if (c.missingFace >= 0) o->Faces[c.missingFace].nT = (short)(texture + 100);
        if (c.attributes) {
            // An empty text still gets its one byte for the terminator, so that case tests a
            // non-null but empty string, apart from the null of the case without attributes.
            o->KeyNames = (char*)std::malloc(std::strlen(c.attributes) + 1);
            std::strcpy(o->KeyNames, c.attributes);
        }
        TEXTURE_FACE_POINTER2 = c.secondPointer;
        c.added ? Added(o) : World(o);
        Ask(0, c.added);
        EXPECT_EQ(Lines(), c.expect);
    }
}

TEST_F(InfoLabel, AddedFlagsNavigationAndDetail) {
    // Object 0 is the one described, object 1 lends it a navigation mesh and object 2 serves as
    // its detail level.
    for (int k = 0; k < 3; k++) Added(Textured("obj"));
    CObject3D* o = Scene.AddedObjects[0];
    o->Status = 4 | 2;       // glass, fixed
    o->Status2 = 8 | 2;           // no shadows, exterior
    o->AddedReference = 1;        // refers to an object with a navigation mesh and no detail levels
    AddedNavMesh[1] = 2;
    Ask(0, 1);
    std::vector<std::string> l = Lines();
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[3], "GLASS");
    EXPECT_EQ(l[4], "FIXED");
    EXPECT_EQ(l[5], "DO NOT CAST SHADOWS");
    EXPECT_EQ(l[8], "OVERCLASS EXTERIOR");
    EXPECT_EQ(l[9], "IMP NAV MESHED");
    EXPECT_EQ(l[10], "NORMAL");
    o->Status = 1;           // unbreakable; environment mapping
    o->Env = 1;
    o->Lod = Scene.AddedObjects[2];
    // Object 0 now has its own entry while its reference to object 1 still stands: its own mesh
    // wins, and the "IMP" prefix goes.
    AddedNavMesh[0] = 2;
    Ask(0, 1);
    l = Lines();
    EXPECT_EQ(l[3], "ENV MAPPING");
    EXPECT_EQ(l[4], "UNBREAKABLE");
    EXPECT_EQ(l[9], "NAV MESHED");
    EXPECT_EQ(l[10], "WITH L.O.D.");
    // Object 2 is also in the added list, so this second pointer to it is dropped before TearDown
    // clears the scene.
    o->Lod = nullptr;
}

// Texture numbers outside 0 to 447 are neither counted nor used as indexes.
TEST_F(InfoLabel, TextureNumbersOutOfRange) {
    CObject3D* o = Textured("obj");
    // 448 is the first number past the range. The nine untouched faces share one texture, hence
    // "of 1", yet the three bad numbers still bring the problem line.
    o->Faces[0].nT = 448;
    o->Faces[1].nT = -3;
    o->Faces[2].nT = 32000;
    World(o);
    Ask(0, 0);
    const std::vector<std::string> l = Lines();
    ASSERT_EQ(l.size(), 8u);
    EXPECT_EQ(l[5], "nT:3 of 1");
    EXPECT_EQ(l[7], "TEXTURE PROBLEM");
}

TEST_F(InfoLabel, ServedOncePerRequest) {
    World(Textured("first"));
    World(Textured("second"));
    SAVE_ANIM_DIRECTX_RENDERING = 1;  // rendering frames out: the request waits
    Ask(0, 0);
    EXPECT_EQ(TAG_DRAW_TOOLTIP, 1);
    EXPECT_STREQ(str_context_help_warning, "");
    SAVE_ANIM_DIRECTX_RENDERING = 0;
    // Called directly rather than through Ask, to show that the request left pending above is the
    // one served.
    InformationLabel();
    EXPECT_EQ(Lines()[0], "(0) \"first\" ");
    Scene.CurrentWorldObject = 1;
    InformationLabel();  // no new request: unchanged
    EXPECT_EQ(Lines()[0], "(0) \"first\" ");
    Ask(1, 0);
    EXPECT_EQ(Lines()[0], "(1) \"second\" ");
    Ask(5, 0);  // no such object: nothing built, the request served
    EXPECT_EQ(TAG_DRAW_TOOLTIP, 0);
    EXPECT_EQ(Lines()[0], "(1) \"second\" ");
}

}  // namespace
