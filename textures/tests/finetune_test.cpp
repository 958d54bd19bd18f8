// Lighting baked into the textures of exterior objects, the saved colours, and the rebuild of
// edited added objects' buffers in the enhanced rendering.
#include "textures/enhancedrefresh.h"
#include "textures/finetune.h"

#include "fixtures.h"
#include "render/tests/renderdevice.h"

namespace {

// One textured triangle on slot `slot`, status word and property flags `kind`.
CObject3D* Triangle(int slot, int kind)
{
    CObject3D* o = new CObject3D();
    o->Init(3, 1);
    o->Vertices[0].Stok.Init(0, 0, 0);
    o->Vertices[1].Stok.Init(1, 0, 0);
    o->Vertices[2].Stok.Init(0, 1, 0);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].nT = (short)slot;
    o->SetFaces();
    // Both words start equal; a test that needs to tell them apart changes one afterwards.
    o->Status = o->Status2 = kind;
    return o;
}

class FineTune : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three light settings get distinct values so that a test can see which one was used,
        // replaced or left alone.
        Scene.Ambient.Init(0.1f, 0.1f, 0.1f, 1.0f);
        Scene.AmbientSecond.Init(0.3f, 0.2f, 0.1f, 1.0f);
        Scene.DaylightColor[0] = Scene.DaylightColor[1] = Scene.DaylightColor[2] = 0.5f;
    }
    void TearDown() override
    {
        for (int i = 0; i < Scene.NbWorldObjects; i++) ObjectDeleter()(Scene.WorldObjects[i]), Scene.WorldObjects[i] = nullptr;
        for (int i = 0; i < Scene.NbAddedObjects; i++) ObjectDeleter()(Scene.AddedObjects[i]), Scene.AddedObjects[i] = nullptr;
        Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
        // Pixels belong to the slots rather than to the objects, so they are released separately.
        EmptySlots();
    }
    // The scene takes over the object and TearDown deletes it, so callers keep no ownership. There
    // is no bound check, which suits the few objects used here.
    static void World(CObject3D* o) { Scene.WorldObjects[Scene.NbWorldObjects++] = o; }
    static void Added(CObject3D* o) { Scene.AddedObjects[Scene.NbAddedObjects++] = o; }
};

TEST_F(FineTune, BakesExteriorTexturesOnceAndSetsTheFixedColours)
{
    SetSlot(0, Plain(4, 4, 200, 100, 1, 77));  // exterior world object and interior one
    SetSlot(1, Plain(4, 4, 200, 100, 1, 77));  // interior only
    SetSlot(2, Plain(4, 4, 200, 100, 1, 77));  // exterior added object
    World(Triangle(0, 2));
    // Slot 0 is shared with an interior object; one exterior user is enough for the texture to be
    // baked.
    World(Triangle(0, 1));
    World(Triangle(1, 1));
    Added(Triangle(2, 2));
    Added(Triangle(1, 1));  // status 2 on an added object is not its property flags
    // Status says 2 while Status2 stays 1. Slot 1 must remain unbaked, which shows that added
    // objects are judged by Status2.
    Scene.AddedObjects[1]->Status = 2;
    ASSERT_TRUE(FineTuneTexturesLight());
    // Daylight 0.5 turns 200 into 100, 100 into 50 and 1 into 0 by truncation. Baking slot 0 once
    // per user would give 50 instead of 100, and the alpha of 77 must survive.
    const struct {
        int slot;
        unsigned char r, g, b;
    } expected[] = {{0, 100, 50, 0}, {1, 200, 100, 1}, {2, 100, 50, 0}};
    for (const auto& e : expected) {
        const unsigned char* p = Scene.Textures[e.slot].pixels;
        ASSERT_NE(p, nullptr) << e.slot;
        for (int k = 0; k < 16; k++) {
            EXPECT_EQ(p[4 * k], e.r) << e.slot;
            EXPECT_EQ(p[4 * k + 1], e.g) << e.slot;
            EXPECT_EQ(p[4 * k + 2], e.b) << e.slot;
            EXPECT_EQ(p[4 * k + 3], 77) << e.slot;
        }
    }
    EXPECT_FLOAT_EQ(Scene.Ambient.r, 0.1f);
    // The daylight is now in the pixels, so the live colour is replaced by fixed values; the
    // ambient colour keeps its setting.
    EXPECT_FLOAT_EQ(Scene.DaylightColor[0], 1.0f);
    EXPECT_FLOAT_EQ(Scene.DaylightColor[1], 1.0f);
    EXPECT_FLOAT_EQ(Scene.DaylightColor[2], 0.9f);
    EXPECT_FLOAT_EQ(Scene.AmbientSecond.r, 0.3f);  // untouched
}

TEST_F(FineTune, OnlyInteriorObjectsChangeNothing)
{
    SetSlot(0, Plain(2, 2, 200, 100, 1));
    World(Triangle(0, 1));
    EXPECT_FALSE(FineTuneTexturesLight());
    EXPECT_EQ(Scene.Textures[0].pixels[0], 200);
    // When nothing is baked the daylight must stay too, or the scene would be lit by the fixed
    // colours without the matching textures.
    EXPECT_FLOAT_EQ(Scene.DaylightColor[0], 0.5f);
}

TEST_F(FineTune, TheBackupBakeUsesTheSavedColoursAndRestoreBringsThemBack)
{
    BackupColors();  // daylight 0.5, ambient 0.1
    // The live colours change after the backup, so a bake that read them would leave red at 200
    // instead of 100.
    Scene.DaylightColor[0] = Scene.DaylightColor[1] = Scene.DaylightColor[2] = 1.0f;
    Scene.Ambient.Init(0.9f, 0.9f, 0.9f, 1.0f);
    SetSlot(0, Plain(2, 2, 200, 100, 1));
    World(Triangle(0, 2));
    ASSERT_TRUE(FineTuneTexturesBackup());
    EXPECT_EQ(Scene.Textures[0].pixels[0], 100);
    EXPECT_EQ(Scene.Textures[0].pixels[2], 0);
    RestoreColors();
    EXPECT_FLOAT_EQ(Scene.DaylightColor[1], 0.5f);
    // The second ambient colour was not altered in this test; the check shows that restoring
    // brings back the value saved for it.
    EXPECT_FLOAT_EQ(Scene.AmbientSecond.g, 0.2f);
    // A floor above the scaled value lifts it: trunc(10 x 0.5) = 5 < 40.
    SetSlot(4, Plain(2, 2, 10, 10, 10));
    CRGBA floor, gain;
    // The floor is on the 0 to 255 scale of the pixels, while the gain is a factor. Red becomes
    // the larger of 5 and 40; green has a floor of 0 and stays at 5.
    FinetuneTex(4, floor.Init(40, 0, 0), gain.Init(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Scene.Textures[4].pixels[0], 40);
    EXPECT_EQ(Scene.Textures[4].pixels[1], 5);
    FinetuneTex(5, floor, gain);  // free slot: nothing
    EXPECT_EQ(Scene.Textures[5].pixels, nullptr);
}

class EnhancedRefresh : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would go on without a working device.
        if (HasFatalFailure()) return;
        Scene.RenderDevice = &Render;
        Scene.SuperRenderMode = 1;
        for (int i = 0; i < 4; i++) {
            Scene.AddedObjects[i] = Triangle(0, 2);
            // Object 0 is a base (-1); the other three are instances whose index points back to
            // it.
            Scene.AddedObjects[i]->ImpostorIndex = i == 0 ? -1 : 0;
        }
        Scene.NbAddedObjects = 4;
    }
    void TearDown() override
    {
        // Slots 1 to 3 hold the same buffers as slot 0. Clearing them before the clean-up leaves a
        // single path to the shared set, so it cannot be released twice.
        for (int i = 1; i < 4; i++) Scene.AddedVB[i] = Scene.AddedEdgesVB[i] = Scene.AddedDiffuseVB[i] = nullptr;
        Scene.AddedObjects[0]->ImpostorIndex = -1;
        Scene.SRCleanWOAdded(0);
        for (int i = 0; i < 4; i++) ObjectDeleter()(Scene.AddedObjects[i]), Scene.AddedObjects[i] = nullptr;
        Scene.NbAddedObjects = 0;
        Scene.SuperRenderMode = 0;
        Scene.RenderDevice = nullptr;
        RenderDeviceTest::TearDown();
    }
};

TEST_F(EnhancedRefresh, AnEditedBaseSharesOneNewSetWithItsThreeInstances)
{
    // Only the base is marked, so any buffers found in slots 1 to 3 come from the rebuild of
    // object 0.
    for (int i = 0; i < 4; i++) Scene.AddedObjects[i]->Modified = i == 0;
    UpdateAddedSuperRendu();
    ASSERT_NE(Scene.AddedVB[0], nullptr);
    for (int i = 1; i < 4; i++) {
        EXPECT_EQ(Scene.AddedVB[i], Scene.AddedVB[0]) << i;
        EXPECT_EQ(Scene.AddedEdgesVB[i], Scene.AddedEdgesVB[0]) << i;
        EXPECT_EQ(Scene.AddedDiffuseVB[i], Scene.AddedDiffuseVB[0]) << i;
    }
    EXPECT_EQ(Scene.AddedObjects[0]->Modified, 0);
    // An edited instance of an unchanged base keeps its buffers and loses its mark.
    CVertexBuffer* kept = Scene.AddedVB[2];
    // Geometry is shared with the base, so marking an instance alone gives no reason to rebuild:
    // the pointers stay and only the mark is cleared.
    Scene.AddedObjects[2]->Modified = 1;
    UpdateAddedSuperRendu();
    EXPECT_EQ(Scene.AddedVB[2], kept);
    EXPECT_EQ(Scene.AddedVB[0], kept);
    EXPECT_EQ(Scene.AddedObjects[2]->Modified, 0);
}

TEST_F(EnhancedRefresh, WithTheSwitchOffMarksStayAndNothingIsBuilt)
{
    Scene.SuperRenderMode = 0;
    Scene.AddedObjects[0]->Modified = 1;
    UpdateAddedSuperRendu();
    // The mark survives, so the edit is still recorded for a later update made with the mode on.
    EXPECT_EQ(Scene.AddedObjects[0]->Modified, 1);
    EXPECT_EQ(Scene.AddedVB[0], nullptr);
}

}  // namespace
