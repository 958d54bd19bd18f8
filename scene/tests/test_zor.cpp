// The scene class: construction defaults, the slot numbering, and what the resets free and keep.
// Freeing is checked by AddressSanitizer (a double release or a leak fails the sanitizer run).
#include <gtest/gtest.h>

#include "collision/bsplight.h"
#include "mesh/object3d.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Vertex v lies at (v, 0, 0) and each face is (0, 1, 2), so the default mesh has its points at x =
// 0, 1 and 2 and a face of no area. With a face asked for, nv must be at least 3 or the indices
// point past the vertices. The caller owns the result until it is stored in a scene table.
CObject3D* Mesh(int nv = 3, int nf = 1) {
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    for (int v = 0; v < nv; v++) o->Vertices[v].Stok.Init((float)v, 0, 0);
    for (int f = 0; f < nf; f++) o->Faces[f].Init(0, 1, 2);
    return o;
}

// The tree is flat: node 0 is the root and nodes 1 to nodes - 1 hang directly under it, so Tree(3)
// is a root with two children. Palette and Reference get one matrix per node. The root is made
// whatever the count, so nodes should be 1 or more to keep the arrays in step with it.
CTree* Tree(int nodes) {
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    for (int i = 1; i < nodes; i++) t->Root->Add(new CNode(t->Root, i));
    t->Palette = new CMatrix[nodes];
    t->Reference = new CMatrix[nodes];
    return t;
}

// Each block is pushed at the head of the list, so blocks already there stay linked behind it. The
// 64 bytes come from malloc and the block itself from new, so they are released with free and
// delete respectively.
void AddData(CObject3D* o, int n) {
    for (int i = 0; i < n; i++) o->DataBlocks = new CDataBlock{malloc(64), o->DataBlocks};
}

struct SceneTest : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    // Runs after each test body, even one stopped by a failed ASSERT, and releases what the test
    // left in the tables. Clean obeys the scene's keep switches, so a test that sets one to 0 has
    // to put it back to 1 before it ends.
    void TearDown() override { z->Clean(); }
};

}  // namespace

// Builds its own scene instead of using the fixture, so the values are read before any Clean has
// run and can only come from construction.
TEST(Zor, NewSceneDefaults) {
    std::unique_ptr<ZOR> z(new ZOR);
    EXPECT_EQ(z->NbWorldObjects, 0);
    EXPECT_EQ(z->NbAddedObjects, 0);
    EXPECT_EQ(z->NbLights, 0);
    EXPECT_EQ(z->CurrentWorldObject, -1);
    EXPECT_EQ(z->SecondSelectedObject, -1);
    // The seven switches are added up, so the sum is 7 when each starts at 1. A failure here shows
    // the total but not which switch differs.
    EXPECT_EQ(z->CleanWorldObjects + z->CleanAddedObjects + z->CleanLights + z->CleanVegetals + z->CleanTextures +
                  z->CleanInsideFiles + z->ReleaseDataBlocks,
              7);
    // ASSERT stops at the first wrong slot, where EXPECT would print a message for each of the
    // SCENE_OBJECTS slots.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        ASSERT_EQ(z->WorldObjects[i], nullptr);
        ASSERT_EQ(z->AddedObjects[i], nullptr);
        ASSERT_EQ(z->WorldVisible[i], 1);
        ASSERT_EQ(z->AddedVisible[i], 1);
        ASSERT_EQ(z->WorldAnimated[i], 1);
        ASSERT_EQ(z->AddedAnimated[i], 1);
        ASSERT_EQ(z->AddedPhysicSlot[i], -666);
        ASSERT_EQ(z->TextureCollision[i], 1);
        ASSERT_EQ(z->AddedCollisionShape[i], 6);
    }
    EXPECT_EQ(z->Nodes[8191][1023], nullptr);
    // Clone records are prepared when a clone is made in them.
    EXPECT_EQ(z->NbClones, 0);
    // ClonesPrepared counts records up to the highest one prepared, not calls: one resetClone(5)
    // on a new scene takes it from 0 to 6, covering indices 0 to 5.
    EXPECT_EQ(z->ClonesPrepared, 0);
    z->resetClone(5);
    EXPECT_EQ(z->ClonesPrepared, 6);
    EXPECT_EQ(z->Clones[5].WO, -1);
    EXPECT_EQ(z->Clones[5].Height, 1.5f);
    EXPECT_EQ(z->Clones[5].WorldMatrix.m[3][3], 1.0f);
    EXPECT_EQ(z->Clones[5].Drawn, 1);
    EXPECT_EQ(z->SoftPenumbra[1023], 0.042f);
    EXPECT_EQ(z->FogMode, 1023);
    EXPECT_EQ(z->SurfaceMode, 13);
    EXPECT_EQ(z->ShadowVolumeLength, 4.0f);
    EXPECT_EQ(z->ViewAngleB, -512);
    EXPECT_EQ(z->GroupMasks[3], 15);
    EXPECT_EQ(z->EnvironmentTexture, 50038);
    EXPECT_EQ(z->RegisteredShaders[511], 0xFF);
    // The length is compared with a tolerance because scaling a vector to unit length in floats
    // can miss 1 by a rounding step.
    EXPECT_NEAR(z->DaylightPosition.Norme(), 1.0f, 1e-6f);
    EXPECT_EQ(z->Ambient.r, 0.1f);
    EXPECT_EQ(z->AmbientSecond.g, 0.1f);
    EXPECT_EQ(z->LightmapSize, DEF_SIZE_LIGHTMAP_INIT);
    EXPECT_EQ(z->AnimContainer, nullptr);
    // Intensity entry i = 50 sqrt(i / 255).
    EXPECT_EQ(z->IntensityTable[0], 0.0f);
    EXPECT_FLOAT_EQ(z->IntensityTable[255], 50.0f);
    // The curve rises fast at the low end: entry 64 is 50 * sqrt(64 / 255), about 25.05, so a
    // quarter of the index range already gives half of the full 50.
    for (int i = 0; i < 256; i++) EXPECT_FLOAT_EQ(z->IntensityTable[i], 50.0f * std::sqrt(i / 255.0f)) << i;
    // Empty slots.
    for (const InfoTexture* t : {&z->Textures[0], &z->Bumps[447]}) {
        EXPECT_EQ(t->used, 0);
        EXPECT_EQ(t->opacity, 100);
        EXPECT_EQ(t->fullSize, 1);
        EXPECT_EQ(t->pixels, nullptr);
        EXPECT_EQ(t->png, nullptr);
        EXPECT_EQ(t->normalMap, nullptr);
    }
    // Building another ZOR must not move these two globals, which still have to point at the
    // global Scene.
    EXPECT_EQ(ActualScene, &Scene);
    EXPECT_EQ(ActualTextureScene, &Scene);
}

TEST(Zor, SlotTextureNumbers) {
    // Slot s owns s, 2048 + s, 2944 + s, 448 + s, 2496 + s and 1120 + s; the ranges never meet.
    int s = 5;
    int owned[6] = {s, TEXTURE_GLOW + s, TEXTURE_LIT + s, TEXTURE_BUMP + s, TEXTURE_RELIEF + s, TEXTURE_HORIZON + s};
    int expect[6] = {5, 2053, 2949, 453, 2501, 1125};
    for (int i = 0; i < 6; i++) EXPECT_EQ(owned[i], expect[i]);
    // One cell per texture number, -1 while unclaimed. The highest range starts at 2944, so with
    // 448 slots the last number used is 3391, inside the 4096 cells.
    std::vector<int> owner(4096, -1);
    const int bases[6] = {0, TEXTURE_GLOW, TEXTURE_LIT, TEXTURE_BUMP, TEXTURE_RELIEF, TEXTURE_HORIZON};
    for (int b : bases)
        for (int k = 0; k < SCENE_TEXTURES; k++) {
            // A cell already claimed means two ranges overlap. The closest bases, such as 0 and
            // 448 or 2048 and 2496, are 448 apart, so raising SCENE_TEXTURES above 448 fails here
            // unless the bases move too.
            ASSERT_EQ(owner[b + k], -1) << b + k;
            owner[b + k] = k;
        }
}

// With CleanWorldObjects at 0, Clean still drops the added objects but leaves world meshes, trees
// and nodes. Of the kept meshes, only one that nothing animates or smooths loses its data blocks,
// so the three slots differ in just that respect.
TEST_F(SceneTest, CleanKeepsWorldObjectsWhenAsked) {
    z->NbWorldObjects = 2;
    z->WorldObjects[0] = Mesh();
    z->WorldObjects[1] = Mesh();
    z->WorldTrees[0] = Tree(3);
    z->Nodes[1][0] = new CNode(nullptr, 0);
    z->NbNodes[1] = 1;
    // Smoothing starts at 1 in a new scene and is turned off here, so that the tree in slot 0 and
    // the nodes in slot 1 are the only reasons left for keeping their blocks.
    z->WorldSmoothing[0] = z->WorldSmoothing[1] = 0;
    AddData(z->WorldObjects[0], 2);  // has a tree: keeps its blocks
    AddData(z->WorldObjects[1], 2);  // has nodes: keeps them
    z->NbAddedObjects = 3;
    for (int i = 0; i < 3; i++) z->AddedObjects[i] = Mesh();
    z->WorldObjects[2] = Mesh();  // past the count: still owned, freed by the full clean
    // The count is raised before Clean runs, so slot 2 is a counted world object like the other
    // two when its blocks are judged.
    z->NbWorldObjects = 3;
    z->WorldSmoothing[2] = 0;
    AddData(z->WorldObjects[2], 3);  // no tree, no nodes, no smoothing, no keys: blocks go

    z->CleanWorldObjects = 0;
    z->Clean();
    // Put back at once, so that the second Clean below and the one in TearDown free the world
    // objects.
    z->CleanWorldObjects = 1;
    EXPECT_EQ(z->NbWorldObjects, 3);
    EXPECT_NE(z->WorldObjects[0], nullptr);
    EXPECT_NE(z->WorldTrees[0], nullptr);
    EXPECT_NE(z->Nodes[1][0], nullptr);
    EXPECT_NE(z->WorldObjects[0]->DataBlocks, nullptr);
    EXPECT_NE(z->WorldObjects[1]->DataBlocks, nullptr);
    EXPECT_EQ(z->WorldObjects[2]->DataBlocks, nullptr);
    EXPECT_EQ(z->NbAddedObjects, 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(z->AddedObjects[i], nullptr);
    EXPECT_EQ(z->WorldSmoothing[0], 0);  // kept with the world objects
    // The full clean frees the rest, data blocks included (the leak check sees them).
    for (int n = 0; n < 2; n++)
        for (CDataBlock* b = z->WorldObjects[n]->DataBlocks; b;) {
            // The link is read before the block is deleted, since b->next can't be read
            // afterwards.
            CDataBlock* next = b->next;
            free(b->data);
            delete b;
            b = next;
        }
    // The lists were just released by hand, so both heads are cleared before Clean can follow them
    // into freed memory.
    z->WorldObjects[0]->DataBlocks = z->WorldObjects[1]->DataBlocks = nullptr;
    z->Clean();
    EXPECT_EQ(z->NbWorldObjects, 0);
    EXPECT_EQ(z->WorldTrees[0], nullptr);
    EXPECT_EQ(z->Nodes[1][0], nullptr);
    EXPECT_EQ(z->WorldSmoothing[0], 1);
}

// What the tables hold at their first and last slots, and past the counts after removals there,
// is freed and emptied by every clean, the second one after the first too (the leak check sees
// what a clean leaves).
TEST_F(SceneTest, CleanEmptiesTheTablesEnds) {
    const int last = SCENE_OBJECTS - 1;
    // Puts an entry in many per-slot tables at once but leaves NbWorldObjects and NbAddedObjects
    // alone. The caller sets the counts afterwards, which decides whether the slot is inside or
    // past them.
    auto fill = [&](int s) {
        z->WorldObjects[s] = Mesh();
        z->AddedObjects[s] = Mesh();
        z->WorldTrees[s] = Tree(2);
        z->Nodes[s][1023] = new CNode(nullptr, 0);
        z->NbNodes[s] = 1;
        z->WorldParts[s] = Mesh();
        z->PhysicEnvObjectsVoid[s] = Mesh();
        z->ImpostorProps[s] = new ImpostorProperties{new CPhysicObject};
        // Ownership is nested three deep: the properties hold a body and the body holds a mesh.
        // Clean has to release all three, and a mesh left behind shows up only in the leak check.
        z->ImpostorProps[s]->Body->Mesh = Mesh();
        for (CVertexBuffer** t : {z->AddedVB, z->AddedEditVB, z->WorldMorphVB, z->LightMaps, z->VegetalShadowMaps})
            t[s] = new CVertexBuffer;
        z->AddedTransforms[s][3] = new AddedTransform{};
        z->VegetalShadowMapData[s] = static_cast<unsigned char*>(malloc(16));
        // These three values differ from the defaults of 6, 1 and 0, so the later check proves
        // that Clean wrote them back and not that they were never changed.
        z->AddedCollisionShape[s] = 2;
        z->WorldSmoothing[s] = 0;
        z->AddedOcclusion[s].Computed = 1;
    };
    auto expectEmpty = [&](int s) {
        EXPECT_EQ(z->WorldObjects[s], nullptr) << s;
        EXPECT_EQ(z->AddedObjects[s], nullptr) << s;
        EXPECT_EQ(z->WorldTrees[s], nullptr) << s;
        EXPECT_EQ(z->Nodes[s][1023], nullptr) << s;
        EXPECT_EQ(z->NbNodes[s], 0) << s;
        EXPECT_EQ(z->WorldParts[s], nullptr) << s;
        EXPECT_EQ(z->PhysicEnvObjectsVoid[s], nullptr) << s;
        EXPECT_EQ(z->ImpostorProps[s], nullptr) << s;
        for (CVertexBuffer** t : {z->AddedVB, z->AddedEditVB, z->WorldMorphVB, z->LightMaps, z->VegetalShadowMaps})
            EXPECT_EQ(t[s], nullptr) << s;
        EXPECT_EQ(z->AddedTransforms[s][3], nullptr) << s;
        EXPECT_EQ(z->VegetalShadowMapData[s], nullptr) << s;
        EXPECT_EQ(z->AddedCollisionShape[s], 6) << s;
        EXPECT_EQ(z->WorldSmoothing[s], 1) << s;
        EXPECT_EQ(z->AddedOcclusion[s].Computed, 0) << s;
    };
    // Both ends in use within the counts.
    fill(0);
    fill(last);
    // The counts equal the table size, so the last slot, SCENE_OBJECTS - 1, is the last one
    // counted. A loop that stops one short would leave it filled.
    z->NbWorldObjects = z->NbAddedObjects = SCENE_OBJECTS;
    z->Clean();
    expectEmpty(0);
    expectEmpty(last);
    // The last slots removed from the counts (their entries stay behind), the first ones alone
    // counted; then a slot in the middle the same way.
    for (int s : {0, last - 1, last}) fill(s);
    // Only slot 0 is counted now. The two last slots can be emptied only if Clean looks past the
    // counts.
    z->NbWorldObjects = z->NbAddedObjects = 1;
    z->Clean();
    for (int s : {0, last - 1, last}) expectEmpty(s);
    fill(SCENE_OBJECTS / 2);
    z->NbWorldObjects = z->NbAddedObjects = 0;
    z->Clean();
    expectEmpty(SCENE_OBJECTS / 2);
    // Each table alone at the last slot, nothing counted.
    const struct {
        // One row per table: put fills that table alone and empty tells whether Clean reset it.
        // With no mesh and no other entry in the slot, a Clean that found its work through a
        // neighbouring table would miss it. A new per-slot table needs a row here.
        const char* name;
        std::function<void()> put;
        std::function<bool()> empty;
    } alone[] = {
        {"mesh", [&] { z->WorldObjects[last] = Mesh(); }, [&] { return !z->WorldObjects[last]; }},
        {"added", [&] { z->AddedObjects[last] = Mesh(); }, [&] { return !z->AddedObjects[last]; }},
        {"nodes", [&] { z->Nodes[last][0] = new CNode(nullptr, 0), z->NbNodes[last] = 1; },
         [&] { return !z->Nodes[last][0] && !z->NbNodes[last]; }},
        {"tree", [&] { z->WorldTrees[last] = Tree(2); }, [&] { return !z->WorldTrees[last]; }},
        {"part", [&] { z->WorldParts[last] = Mesh(); }, [&] { return !z->WorldParts[last]; }},
        {"fixed environment", [&] { z->PhysicEnvObjectsVoid[last] = Mesh(); }, [&] { return !z->PhysicEnvObjectsVoid[last]; }},
        {"impostor", [&] { z->ImpostorProps[last] = new ImpostorProperties{}; }, [&] { return !z->ImpostorProps[last]; }},
        {"shadow map data", [&] { z->VegetalShadowMapData[last] = static_cast<unsigned char*>(malloc(16)); },
         [&] { return !z->VegetalShadowMapData[last]; }},
        {"saved tree", [&] { z->SavedWorldTrees[last] = Tree(2); }, [&] { return !z->SavedWorldTrees[last]; }},
        {"second part", [&] { z->WorldSecondParts[last] = Mesh(); }, [&] { return !z->WorldSecondParts[last]; }},
        {"environment", [&] { z->PhysicEnvAdded[last] = Mesh(); }, [&] { return !z->PhysicEnvAdded[last]; }},
        {"collision copy", [&] { z->PhysicEnvObjects[last] = Mesh(); }, [&] { return !z->PhysicEnvObjects[last]; }},
        {"edges", [&] { z->AddedEdgesVB[last] = new CVertexBuffer; }, [&] { return !z->AddedEdgesVB[last]; }},
        {"diffuse", [&] { z->AddedDiffuseVB[last] = new CVertexBuffer; }, [&] { return !z->AddedDiffuseVB[last]; }},
        {"bones", [&] { z->WorldBonesVB[last] = z->WorldEdgesVB[last] = new CVertexBuffer; },
         [&] { return !z->WorldBonesVB[last] && !z->WorldEdgesVB[last]; }},
        {"caster", [&] { z->WorldDynamicVB[last] = new CVertexBuffer; }, [&] { return !z->WorldDynamicVB[last]; }},
        {"points", [&] { z->PointCloudVB[last] = new CVertexBuffer; }, [&] { return !z->PointCloudVB[last]; }},
        {"transform", [&] { z->AddedTransforms[last][0] = new AddedTransform{}; }, [&] { return !z->AddedTransforms[last][0]; }},
        {"shape", [&] { z->AddedCollisionShape[last] = 0; }, [&] { return z->AddedCollisionShape[last] == 6; }},
        {"smoothing", [&] { z->WorldSmoothing[last] = 0; }, [&] { return z->WorldSmoothing[last] == 1; }},
        {"occlusion", [&] { z->AddedOcclusion[last].Computed = 1; }, [&] { return !z->AddedOcclusion[last].Computed; }},
        {"material", [&] { z->MaterialContexts[SCENE_MATERIALS - 1] = new CObject3D; },
         [&] { return !z->MaterialContexts[SCENE_MATERIALS - 1]; }},
    };
    for (const auto& a : alone) {
        // Each row starts from an emptied scene because the Clean of the row before it has run, so
        // the rows don't depend on their order.
        a.put();
        z->Clean();
        EXPECT_TRUE(a.empty()) << a.name;
    }
    // The five buffer tables that fill() handles in a loop get the same test, one table at a time.
    for (CVertexBuffer** t : {z->AddedVB, z->AddedEditVB, z->WorldMorphVB, z->LightMaps, z->VegetalShadowMaps}) {
        t[last] = new CVertexBuffer;
        z->Clean();
        EXPECT_EQ(t[last], nullptr);
    }
}

// Several slots may hold the same buffer pointer, with no owner marked. The cleaning code must
// notice the other holders, or the buffer would be released once for each slot.
TEST_F(SceneTest, SharedBuffersReleasedOnce) {
    CVertexBuffer* shared = new CVertexBuffer;
    CVertexBuffer* edges = new CVertexBuffer;
    z->NbAddedObjects = 3;
    for (int i = 0; i < 3; i++) z->AddedObjects[i] = Mesh();
    // Slots 0 and 2 share one buffer, slots 1 and 2 the other, so slot 2 takes part in both pairs
    // and slot 0 can be cleaned without touching the edges.
    z->AddedVB[0] = z->AddedVB[2] = shared;
    z->AddedEdgesVB[1] = z->AddedEdgesVB[2] = edges;
    // Cleaning one holder keeps the buffer for the other.
    z->CleanAdded(0);
    EXPECT_EQ(z->AddedVB[0], nullptr);
    EXPECT_EQ(z->AddedVB[2], shared);
    z->CleanAdded(2);  // the last holder keeps it
    EXPECT_EQ(z->AddedVB[2], shared);
    // The pointer goes back into slot 0 so that the full Clean below meets the same buffer twice.
    z->AddedVB[0] = shared;
    // A world object whose edge buffer is its bone buffer.
    z->NbWorldObjects = 1;
    z->WorldObjects[0] = Mesh();
    // Here the sharing is between two tables for one slot, not between slots of one table, so
    // comparing slots within a table isn't enough to catch it.
    z->WorldBonesVB[0] = z->WorldEdgesVB[0] = new CVertexBuffer;
    z->Clean();  // each buffer released exactly once (ASan)
    EXPECT_EQ(z->AddedVB[2], nullptr);
    EXPECT_EQ(z->WorldEdgesVB[0], nullptr);

    // Slot 3 has no mesh and lies past the count, so SRCleanWO must work from the buffer tables
    // alone. TearDown cleans the slot again, so an alias still pointing at the released buffer
    // would be caught there.
    z->WorldBonesVB[3] = z->WorldEdgesVB[3] = new CVertexBuffer;
    z->WorldDynamicVB[3] = new CVertexBuffer;
    z->SRCleanWO(3);
    EXPECT_EQ(z->WorldBonesVB[3], nullptr);
    EXPECT_EQ(z->WorldDynamicVB[3], nullptr);
}

// Object 0 borrows the buffer in slot 1. CleanImpostors must clear the borrowed pointer and set
// the group to -1 without releasing the buffer, which slot 1 still holds until TearDown.
TEST_F(SceneTest, ImpostorBuffersAreTheGroups) {
    CVertexBuffer* group = new CVertexBuffer;
    z->NbAddedObjects = 2;
    z->AddedObjects[0] = Mesh();
    z->AddedObjects[1] = Mesh();
    z->AddedVB[1] = group;  // the impostor group's own buffer
    z->AddedVB[0] = group;
    z->AddedObjects[0]->Rare->ImpostorGroup = 1;
    z->CleanImpostors();
    EXPECT_EQ(z->AddedVB[0], nullptr);
    EXPECT_EQ(z->AddedObjects[0]->Rare->ImpostorGroup, -1);
    EXPECT_EQ(z->AddedVB[1], group);
    // The properties go in slot 7, where there is no added object and the count of 2 doesn't
    // reach, so CleanImpostorsClones has to search the table itself.
    ImpostorProperties* p = new ImpostorProperties{new CPhysicObject};
    p->Body->Mesh = Mesh();
    z->ImpostorProps[7] = p;
    z->CleanImpostorsClones();
    EXPECT_EQ(z->ImpostorProps[7], nullptr);
}

// Start records the tree and placement of the world objects, and Reset puts them back and ends the
// run. Reset without a Start before it must change nothing, or it would restore a state that was
// never saved.
TEST_F(SceneTest, TreePropDuplicates) {
    z->NbWorldObjects = 1;
    z->WorldObjects[0] = Mesh();
    z->WorldObjects[0]->Coo.Init(1, 2, 3);
    CTree* t = Tree(2);
    z->WorldTrees[0] = t;
    z->ResetTreePropsDuplicates();  // no start: nothing
    EXPECT_EQ(z->WorldObjects[0]->Coo.x, 1.0f);
    z->StartTreePropsDuplicates();
    EXPECT_EQ(z->SavedWorldTrees[0], t);
    // Position, rotation and key pose are all changed during the run. Position goes from (1, 2, 3)
    // to (7, 7, 7), so reading y = 2 afterwards shows the saved value came back and not a zeroed
    // one.
    z->WorldObjects[0]->Coo.Init(7, 7, 7);
    z->WorldObjects[0]->Rot.Init(0, 90, 0);
    z->WorldObjects[0]->Rare->CurrentKeyPose = 4;
    z->ResetTreePropsDuplicates();
    EXPECT_EQ(z->WorldObjects[0]->Coo.y, 2.0f);
    EXPECT_EQ(z->WorldObjects[0]->Rot.y, 0.0f);
    EXPECT_EQ(z->WorldObjects[0]->Rare->CurrentKeyPose, 0);
    EXPECT_EQ(z->SavedWorldTrees[0], nullptr);
    // Comparing pointers shows that the very same tree is back in its slot, not a copy of it.
    EXPECT_EQ(z->WorldTrees[0], t);
    // During a run the saved tree is the one the clean frees.
    z->StartTreePropsDuplicates();
    z->Clean();
    EXPECT_EQ(z->WorldTrees[0], nullptr);
}

// The two resets decide differently: ResetWorldObjectsAnd goes by its argument for textures, while
// ResetWorldObjectsAndTextures goes by the scene's switches. Each step changes one of these, so
// the order of the calls matters.
TEST_F(SceneTest, ResetsAndTextures) {
    const unsigned char px[16] = {0};
    z->InitTexture(3, px, 2, 2);
    z->InitBump(3, px, 4, 4);
    z->CleanTextures = 0;
    z->ResetWorldObjectsAnd(0);
    EXPECT_EQ(z->Textures[3].used, 1);
    z->ResetWorldObjectsAndTextures();  // CleanTextures 0: kept
    EXPECT_EQ(z->Textures[3].used, 1);
    // CleanTextures is still 0 here, so only the argument 1 can cause the textures and bumps to be
    // freed.
    z->ResetWorldObjectsAnd(1);  // ignores CleanTextures
    z->CleanTextures = 1;
    EXPECT_EQ(z->Textures[3].used, 0);
    EXPECT_EQ(z->Bumps[3].used, 0);
    EXPECT_EQ(z->Textures[3].pixels, nullptr);
    EXPECT_EQ(z->Textures[3].png, nullptr);
    EXPECT_EQ(z->Textures[3].opacity, 100);

    // Inside files: ResetWorldObjectsAnd frees them always, the other reset as its flag says.
    z->SavingInsideFile("a.txt", "abc", 3);
    // The file is tried with the switch off under both resets: the first must keep it, the second
    // must drop it all the same.
    z->CleanInsideFiles = 0;
    z->ResetWorldObjectsAndTextures();
    EXPECT_TRUE(z->IsInsideFile("a.txt"));
    z->ResetWorldObjectsAnd(0);
    z->CleanInsideFiles = 1;
    EXPECT_FALSE(z->IsInsideFile("a.txt"));

    // The keep-lights switch keeps the count once and is cleared.
    z->NbLights = 3;
    z->KeepLights = 1;
    // This reset uses up the switch: the count stays 3 and KeepLights falls to 0, so the next
    // identical call takes the count to 0.
    z->ResetWorldObjectsAnd(0);
    EXPECT_EQ(z->NbLights, 3);
    EXPECT_EQ(z->KeepLights, 0);
    z->ResetWorldObjectsAnd(0);
    EXPECT_EQ(z->NbLights, 0);
}

// SetToNull forgets the meshes without releasing them but does release the light trees. It suits a
// scene whose meshes belong to someone else; called on one that owns them, it would lose them.
TEST_F(SceneTest, SetToNullFreesOnlyLightTrees) {
    CObject3D* o = Mesh();
    z->NbWorldObjects = 1;
    z->WorldObjects[0] = o;
    z->LightBSPs[4] = new CBSPLight;
    z->BaseBSP = new CBSPLight;
    z->SetToNull();
    EXPECT_EQ(z->NbWorldObjects, 0);
    EXPECT_EQ(z->WorldObjects[0], nullptr);
    EXPECT_EQ(z->LightBSPs[4], nullptr);
    EXPECT_EQ(z->BaseBSP, nullptr);
    o->Free();  // dropped, not freed: still ours
    // The scene's slot is null by now, so TearDown can't reach this mesh and o is the only pointer
    // left to it.
    delete o;
}

// A clone owns its pivot array, its body and the body's mesh. resetClones must release these
// before it returns the record to its defaults, since clearing the pointers first would lose them.
TEST_F(SceneTest, ClonesReset) {
    z->resetClone(9);  // a clone is made in a prepared record
    z->Clones[9].WO = 3;
    z->Clones[9].Pivots = new CMatrix[4];
    z->Clones[9].Physics = new CPhysicObject;
    z->Clones[9].Physics->Mesh = Mesh();
    // The count is one more than the highest index in use, so 10 makes record 9 the last one
    // counted and tests the end of the range.
    z->NbClones = 10;
    z->resetClones();
    EXPECT_EQ(z->NbClones, 0);
    EXPECT_EQ(z->Clones[9].WO, -1);
    EXPECT_EQ(z->Clones[9].Pivots, nullptr);
    EXPECT_EQ(z->Clones[9].Physics, nullptr);
}
