// Two crossed quads per bone, bound to the bone, with a copy of the object's bone tree.
#include "textures/bonestars.h"

#include "animation/bones/tree.h"
#include "core/messages.h"
#include "fixtures.h"
#include "textures/cloudhooks.h"

namespace {

// Builds a small boned box in slot 0 of the global Scene, calls StarImpostorBonesTexture on it and
// inspects the impostor appended in slot 1: its extent, bone indices, faces and bone tree. Body
// fills the scene and TearDown frees whatever NbWorldObjects covers, so a test that alters the
// count or a tree pointer must put it back before it ends. Told is the list shared with
// InfoCapture, which the fixture's infos member clears for each test.
std::vector<std::string>& Told = InfoCapture::Texts();

class BoneStars : public ::testing::Test {
protected:
    void SetUp() override
    {
    }
    void TearDown() override
    {
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            ObjectDeleter()(Scene.WorldObjects[i]);
            Scene.WorldObjects[i] = nullptr;
            if (Scene.WorldTrees[i]) {
                Scene.WorldTrees[i]->Free();
                // Both objects' trees pass through here, so an impostor tree sharing the source's
                // Palette array would be deleted twice; the copy needs its own.
                delete[] Scene.WorldTrees[i]->Palette;  // the tree's owner keeps its matrices
                delete[] Scene.WorldTrees[i]->Reference;
                delete Scene.WorldTrees[i];
                Scene.WorldTrees[i] = nullptr;
            }
        }
        Scene.NbWorldObjects = 0;
        // The bake hook is global; left set, it would make the next test bake instead of leaving
        // faces untextured.
        GenerateTextureFromVerticesColorRefTotal = nullptr;
    }
    InfoCapture infos;

    // A 2 x 4 x 6 box centred on (1, 2, 3) as world object 0 named "BODY", its vertices on
    // bone 0 or, with `split`, those with x > 1 on bone 2 (bone 1 has none); a two-node tree.
    static CObject3D* Body(bool split)
    {
        CObject3D* o = new CObject3D();
        o->Cube(2, 4, 6);
        // Shifting the vertices by (1, 2, 3) makes the box run from 0 to 2, 0 to 4 and 0 to 6, the
        // bounds checked later.
        for (int v = 0; v < o->nVertices; v++) {
            CVertex& x = o->Vertices[v];
            x.Stok.Init(x.Stok.x + 1, x.Stok.y + 2, x.Stok.z + 3);
            // The test reads x after the shift, where corners lie at 0 or 2, so the threshold 1
            // splits them evenly.
            x.Index[0] = (unsigned short)(split && x.Stok.x > 1 ? 2 : 0);
        }
        std::strcpy(o->Name, "BODY");
        Scene.WorldObjects[0] = o;
        CTree* t = new CTree;
        t->MakeEmpty();
        t->Root = new CNode(nullptr, 0);
        t->Root->Add(new CNode(t->Root, 1));
        t->Palette = new CMatrix[2];
        Scene.WorldTrees[0] = t;
        Scene.NbWorldObjects = 1;
        return o;
    }
};

int Baked = 0;
int CountBake(CObject3D*, CObject3D*, int size)
{
    Baked = size;
    // The hook reports -1 and the caller still returns impostor 1, so a bake that yields no
    // texture does not cancel the geometry.
    return -1;
}

TEST_F(BoneStars, OneBoneGivesAxisAlignedQuadsSpanningTheBox)
{
    CObject3D* o = Body(false);
    const int i = StarImpostorBonesTexture(0, o, 512);
    ASSERT_EQ(i, 1);
    CObject3D* imp = Scene.WorldObjects[1];
    EXPECT_STREQ(imp->Name, "IMPBODY");
    // Two plain quads would need 8 vertices and 4 triangles; each bone gets twice that.
    EXPECT_EQ(imp->nVertices, 16);
    EXPECT_EQ(imp->nFaces, 8);
    EXPECT_EQ(imp->Status, 2);
    EXPECT_EQ(imp->Status2, 10);
    CVector lo, hi;
    lo.Init(1e9f, 1e9f, 1e9f);
    hi.Init(-1e9f, -1e9f, -1e9f);
    for (int v = 0; v < 16; v++) {
        const CVector& p = imp->Vertices[v].Stok;
        lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        EXPECT_EQ(imp->Vertices[v].Index[0], 0);
    }
    EXPECT_NEAR(lo.x, 0, 1e-5f);
    EXPECT_NEAR(hi.x, 2, 1e-5f);
    EXPECT_NEAR(lo.y, 0, 1e-5f);
    EXPECT_NEAR(hi.y, 4, 1e-5f);
    EXPECT_NEAR(lo.z, 0, 1e-5f);
    EXPECT_NEAR(hi.z, 6, 1e-5f);
    for (int f = 0; f < 8; f++) EXPECT_EQ(imp->Faces[f].nT, -1);  // no bake hook: untextured
    ASSERT_NE(Scene.WorldTrees[1], nullptr);
    ASSERT_NE(Scene.WorldTrees[1], Scene.WorldTrees[0]);
    int nodes = 0;
    Scene.WorldTrees[1]->GetNbEntries(Scene.WorldTrees[1]->Root, &nodes);
    EXPECT_EQ(nodes, 2);
}

TEST_F(BoneStars, BonesWithoutVerticesAreSkippedAndTheHookBakes)
{
    GenerateTextureFromVerticesColorRefTotal = CountBake;
    CObject3D* o = Body(true);
    const int i = StarImpostorBonesTexture(0, o, 1536);
    ASSERT_EQ(i, 1);
    CObject3D* imp = Scene.WorldObjects[1];
    ASSERT_EQ(imp->nVertices, 32);  // bones 0 and 2
    EXPECT_EQ(imp->Vertices[0].Index[0], 0);
    // Each bone takes 16 vertices, so the second part starts at 16. It carries bone number 2, not
    // its position 1 among the parts built.
    EXPECT_EQ(imp->Vertices[16].Index[0], 2);
    EXPECT_EQ(Baked, 1536);
}

TEST_F(BoneStars, RefusalsBuildNothing)
{
    CObject3D* o = Body(false);
    CTree* tree = Scene.WorldTrees[0];
    Scene.WorldTrees[0] = nullptr;
    EXPECT_EQ(StarImpostorBonesTexture(0, o, 256), -1);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0], "This processing can be done only on Bones Tree Meshes.");
    // The tree goes back into its slot so that TearDown can find and free it.
    Scene.WorldTrees[0] = tree;
    Scene.NbWorldObjects = SCENE_OBJECTS;  // a full table
    EXPECT_EQ(StarImpostorBonesTexture(0, o, 256), -1);
    // The count must return to 1 before TearDown, which would otherwise walk the whole table.
    Scene.NbWorldObjects = 1;
    EXPECT_EQ(Told.size(), 2u);
    // A mesh whose vertices belong to no face yields no part.
    CObject3D loose;
    loose.Init(3, 0);
    for (int v = 0; v < 3; v++) loose.Vertices[v].Index[0] = 0;
    EXPECT_EQ(StarImpostorBonesTexture(0, &loose, 256), -1);
    // This object lives on the stack and never enters the scene, so its arrays are freed by hand.
    loose.Free();
    EXPECT_EQ(Scene.NbWorldObjects, 1);
}

}  // namespace
