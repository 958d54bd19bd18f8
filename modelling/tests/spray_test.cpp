// Spray preparation and the procedural mesh action on the current object.
#include "modelfixtures.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "modelling/edgetable.h"
#include "modelling/spray.h"
#include "scene/banks.h"
#include "scene/zor.h"

using namespace mfix;

namespace {

std::vector<std::string> infoMessages;
// POK_INFO is a plain function pointer and can carry no state, so the texts go to a
// namespace-level list, which SetUp empties for each test.
void captureInfo(const char* text) { infoMessages.push_back(text); }

// Each test starts with one cube in world slot 0, made current, with tag2 set to 1 on its faces so
// that a later clearing to 0 shows. The scene, banks and hooks are globals, so TearDown puts them
// back for the tests that follow.
struct SprayScene : ::testing::Test {
    void (*savedInfo)(const char*) = nullptr;
    void SetUp() override
    {
        TOGGLE_ADDED = 0;
        CObject3D* o = cube(2);
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 1;
        std::strcpy(o->Name, "PAINTED");
        o->Group = 2;
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        SPRAY_MANIA = 0;
        savedInfo = POK_INFO;
        POK_INFO = captureInfo;
        infoMessages.clear();
        ClearEditorServiceLog();
    }
    void TearDown() override
    {
        // Releases whatever the slot holds by now: a test may have had the cube replaced, so the
        // pointer made in SetUp is not kept for this.
        release(Scene.WorldObjects[0]);
        Scene.WorldObjects[0] = nullptr;
        Scene.NbWorldObjects = 0;
        Scene.CurrentWorldObject = -1;
        for (CObject3D*& b : Bank_Object) {
            release(b);
            b = nullptr;
        }
        ProceduralMeshHook = nullptr;
        SPRAY_MANIA = 0;
        POK_INFO = savedInfo;
    }
    // Searches everything logged since SetUp cleared the log, so a check that a line is absent has
    // to come before the call that writes it.
    static bool logged(const std::string& line)
    {
        for (const std::string& l : EditorServiceLog())
            if (l == line) return true;
        return false;
    }
};

}  // namespace

TEST_F(SprayScene, SprayInit)
{
    CObject3D* o = Scene.WorldObjects[0];
    const int nf = o->nFaces;
    SPRAY_INIT(0, 0, 0);
    EXPECT_EQ(Scene.WorldObjects[0], o);
    EXPECT_EQ(o->nFaces, nf);
    EXPECT_EQ(o->Faces[0].tag2, 1);
    EXPECT_EQ(SPRAY_MANIA, 1);
    EXPECT_TRUE(logged("update vertex buffers"));

    for (int adding : {0, 1}) {
        // Asked before the call, this gives the slot SPRAY_INIT is expected to take; nothing may
        // claim a texture in between.
        const int c = Scene.GetIndexTextureNotUsed();
        ASSERT_GE(c, 0);
        SPRAY_INIT(1, 1, adding);
        CObject3D* w = Scene.WorldObjects[0];
        valid(w);
        EXPECT_STREQ(w->Name, "PAINTED");
        EXPECT_EQ(w->Group, 2);
        EXPECT_EQ(w->painting, 1);
        EXPECT_EQ(CountOpenEdges(w), 0);
        for (int j = 0; j < w->nFaces; j++) {
            EXPECT_EQ(w->Faces[j].tag2, 0);
            EXPECT_EQ(w->Faces[j].nT, c);
        }
        EXPECT_TRUE(Scene.Textures[c].used);
        EXPECT_TRUE(Scene.Bumps[c].used);
        EXPECT_EQ(Scene.Bumps[c].width, adding ? 1024 : 16);
        // Frees both slots, as the scene outlives the test. The second pass then works on the
        // object the first one left.
        Scene.EraseTexture(c);
        Scene.EraseBump(c);
    }

    // Every texture slot in use: refused before anything changes.
    std::vector<uint8_t> used(SCENE_TEXTURES);
    // The comma keeps both assignments in the loop body and saves the old flag before it is
    // overwritten.
    for (int s = 0; s < SCENE_TEXTURES; s++) used[(size_t)s] = Scene.Textures[s].used, Scene.Textures[s].used = 1;
    CObject3D* before = Scene.WorldObjects[0];
    SPRAY_MANIA = 0;
    SPRAY_INIT(1, 1, 0);
    EXPECT_EQ(Scene.WorldObjects[0], before);
    EXPECT_EQ(SPRAY_MANIA, 0);
    // The list is emptied only in SetUp, so a count of one also shows that the earlier calls
    // reported nothing.
    EXPECT_EQ(infoMessages.size(), 1u);
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = used[(size_t)s];

    // No current object: nothing.
    Scene.CurrentWorldObject = 3;
    SPRAY_INIT(0, 0, 0);
    EXPECT_EQ(SPRAY_MANIA, 0);
    Scene.CurrentWorldObject = 0;
}

TEST_F(SprayScene, ProceduralMeshThroughTheHook)
{
    CObject3D* o = Scene.WorldObjects[0];
    ApplyProceduralMesh(0);  // empty bank
    Bank_Object[1] = sphere(0.5f);
    ApplyProceduralMesh(-1);
    ApplyProceduralMesh(4);
    EXPECT_FALSE(logged("tooltip PROCEDURAL MESH WITH BANK 2"));
    ApplyProceduralMesh(1);  // no generator linked: nothing changes
    // The message counts banks from 1, so index 1 reads as BANK 2.
    EXPECT_TRUE(logged("tooltip PROCEDURAL MESH WITH BANK 2"));
    EXPECT_EQ(Scene.WorldObjects[0], o);
    ProceduralMeshHook = [](CObject3D* obj, CObject3D* part) {
        CObject3D* r = part->Duplicate2();
        r->Coo = obj->Coo;
        return r;
    };
    ApplyProceduralMesh(1);
    CObject3D* r = Scene.WorldObjects[0];
    EXPECT_NE(r, o);
    EXPECT_STREQ(r->Name, "PAINTED");
    EXPECT_EQ(r->nVertices, Bank_Object[1]->nVertices);
    valid(r);
}
