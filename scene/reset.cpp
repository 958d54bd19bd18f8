// Clearing and resetting a scene: which operations free what the tables hold (as the clean flags
// allow), which only drop pointers, and the save and restore of the trees a script may replace.
#include "scene/zor.h"

#include "collision/bsplight.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void DeleteLightTree(CBSPLight*& t) {
    if (!t) return;
    t->Free();
    delete t;
    t = nullptr;
}

void DeleteGenerator(CGenerator*& g) {
    delete g;  // its destructor frees the two arrays
    g = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------- slots held

// A block of 4096 bytes of one value, a table's clean entries compared against it.
template <unsigned char V>
static const unsigned char* CleanBlock() {
    static const std::array<unsigned char, 4096> block = [] {
        std::array<unsigned char, 4096> b;
        b.fill(V);
        return b;
    }();
    return block.data();
}

// One past the last of the n entries (of `size` bytes each) of a table that is not clean, every
// byte of a clean entry being V; 0 when all are clean. Compared a block at a time from the end:
// a scene holds its first slots, and the untouched pages of a zeroed table read as one page.
template <unsigned char V>
static int LastHeld(const void* table, int n, size_t size) {
    const unsigned char* t = static_cast<const unsigned char*>(table);
    const unsigned char* clean = CleanBlock<V>();
    for (size_t end = (size_t)n * size; end > 0;) {
        const size_t start = end > 4096 ? end - 4096 : 0;
        if (std::memcmp(t + start, clean, end - start) != 0) {
            while (t[end - 1] == V) end--;
            return (int)((end - 1) / size + 1);
        }
        end = start;
    }
    return 0;
}

// One past the last object slot that any per-object table the resets walk holds something in (or
// a count reaches). Past it every entry is as a clean leaves it, so the resets walk the slots
// below it only, with the same result (the collision shapes past it are set in one go). Worked out
// from the tables themselves, which the editor, the loaders and the scripts write directly: a
// scene of a few objects costs a compare of the tables' untouched pages, not a walk of all 8192
// slots of each, over 6,000 of which every new scene's clean went.
static int SlotsHeld(const ZOR* z) {
    int held = std::max({z->NbWorldObjects, z->NbAddedObjects, 0});
    auto pointers = [&](const void* table) { held = std::max(held, LastHeld<0>(table, SCENE_OBJECTS, sizeof(void*))); };
    for (const void* t : {(const void*)z->ImpostorProps, (const void*)z->AddedVB, (const void*)z->AddedEditVB,
                          (const void*)z->AddedObjects, (const void*)z->AddedDiffuseVB, (const void*)z->AddedEdgesVB,
                          (const void*)z->SavedWorldTrees, (const void*)z->WorldTrees, (const void*)z->WorldObjects,
                          (const void*)z->WorldParts, (const void*)z->WorldSecondParts, (const void*)z->PhysicEnvObjects,
                          (const void*)z->PhysicEnvObjectsVoid, (const void*)z->PhysicEnvAdded, (const void*)z->WorldBonesVB,
                          (const void*)z->PointCloudVB, (const void*)z->WorldDynamicVB, (const void*)z->WorldEdgesVB,
                          (const void*)z->WorldMorphVB, (const void*)z->LightMaps, (const void*)z->VegetalShadowMaps,
                          (const void*)z->VegetalShadowMapData})
        pointers(t);
    held = std::max(held, LastHeld<0>(z->AddedTransforms, SCENE_OBJECTS, sizeof(z->AddedTransforms[0])));
    held = std::max(held, LastHeld<0>(z->NbNodes, SCENE_OBJECTS, sizeof(z->NbNodes[0])));
    held = std::max(held, LastHeld<6>(z->AddedCollisionShape, SCENE_OBJECTS, 1));
    held = std::max(held, LastHeld<1>(z->WorldSmoothing, SCENE_OBJECTS, 1));
    for (int s = SCENE_OBJECTS - 1; s >= held; s--)
        if (z->AddedOcclusion[s].Computed) {
            held = s + 1;
            break;
        }
    return std::min(held, SCENE_OBJECTS);
}

// ---------------------------------------------------------------------------- shared steps

void ZOR::CleanAdded(int n) {
    if (n < 0 || n >= NbAddedObjects || !AddedVB[n]) return;
    for (int j = 0; j < NbAddedObjects; j++)
        if (j != n && AddedVB[j] == AddedVB[n]) {
            AddedVB[n] = nullptr;
            return;
        }
}

void ZOR::CleanAddedEdgesDG(int n) {
    if (n < 0 || n >= NbAddedObjects || !AddedEdgesVB[n]) return;
    for (int j = 0; j < NbAddedObjects; j++)
        if (j != n && AddedEdgesVB[j] == AddedEdgesVB[n]) {
            AddedEdgesVB[n] = nullptr;
            return;
        }
}

void ZOR::CleanImpostors() {
    for (int n = 0; n < NbAddedObjects; n++) {
        CObject3D* o = AddedObjects[n];
        if (o && o->Rare->ImpostorGroup >= 0) {
            AddedEdgesVB[n] = nullptr;
            AddedVB[n] = nullptr;
            o->Rare->ImpostorGroup = -1;
        }
    }
}

// The impostor records of the slots below `held`.
static void FreeImpostorProps(ZOR* z, int held) {
    for (int s = 0; s < held; s++) {
        ImpostorProperties* p = z->ImpostorProps[s];
        if (!p) continue;
        if (p->Body) {
            DeleteSceneMesh(p->Body->Mesh);
            delete p->Body;  // its destructor frees the oriented-box tree, sphere tree and third block
        }
        delete p;
        z->ImpostorProps[s] = nullptr;
    }
}

void ZOR::CleanImpostorsClones() { FreeImpostorProps(this, LastHeld<0>(ImpostorProps, SCENE_OBJECTS, sizeof(void*))); }

void ZOR::SRCleanWO(int n) {
    if (n < 0 || n >= SCENE_OBJECTS) return;
    ReleaseSceneBuffer(WorldDynamicVB[n]);
    if (WorldEdgesVB[n] == WorldBonesVB[n]) {
        WorldEdgesVB[n] = nullptr;
        ReleaseSceneBuffer(WorldBonesVB[n]);
    } else {
        ReleaseSceneBuffer(WorldEdgesVB[n]);
        ReleaseSceneBuffer(WorldBonesVB[n]);
    }
    ReleaseSceneBuffer(WorldMorphVB[n]);
}

void ZOR::SRCleanWOAdded(int i) {
    if (i < 0 || i >= SCENE_OBJECTS || !AddedObjects[i] || AddedObjects[i]->ImpostorIndex >= 0) return;
    ReleaseSceneBuffer(AddedEdgesVB[i]);
    ReleaseSceneBuffer(AddedVB[i]);
    ReleaseSceneBuffer(AddedEditVB[i]);
    ReleaseSceneBuffer(AddedDiffuseVB[i]);
}

// Added slot s: shared-buffer tests, then the buffers this entry still holds.
static void ReleaseAddedBuffers(ZOR* z, int s) {
    z->CleanAdded(s);
    z->CleanAddedEdgesDG(s);
    ReleaseSceneBuffer(z->AddedEdgesVB[s]);
    ReleaseSceneBuffer(z->AddedVB[s]);
}

// The added-object part of a slot's freeing after its shared buffers, the mesh excepted.
static void FreeAddedSlotData(ZOR* z, int s) {
    ReleaseSceneBuffer(z->AddedEditVB[s]);
    ReleaseSceneBuffer(z->AddedDiffuseVB[s]);
    for (AddedTransform*& t : z->AddedTransforms[s])
        if (t) {
            delete t;
            t = nullptr;
        }
    z->AddedCollisionShape[s] = 0;
}

// Row s of the node table may hold nodes: a row is the skeleton of world object s, so only the
// rows of slots holding a world object (or a node count) are read. Reading all 8192 rows (64 MB)
// on every reset was most of a scene load's time, and mapped the untouched table.
static bool RowMayHoldNodes(const ZOR* z, int s) {
    return z->WorldObjects[s] || z->NbNodes[s] != 0 || s < z->NbWorldObjects;
}

// The world-object part of a slot's freeing, the mesh excepted.
static void FreeWorldSlotData(ZOR* z, int s) {
    ReleaseSceneBuffer(z->WorldDynamicVB[s]);
    ReleaseSceneBuffer(z->PointCloudVB[s]);
    if (z->WorldEdgesVB[s] == z->WorldBonesVB[s]) {
        z->WorldEdgesVB[s] = nullptr;
        ReleaseSceneBuffer(z->WorldBonesVB[s]);
    } else {
        ReleaseSceneBuffer(z->WorldEdgesVB[s]);
        ReleaseSceneBuffer(z->WorldBonesVB[s]);
    }
    DeleteSceneMesh(z->WorldParts[s]);
    DeleteSceneMesh(z->WorldSecondParts[s]);
    if (z->SavedWorldTrees[s]) {
        // A script run is in progress: the saved tree is the object's own.
        DeleteSceneTree(z->SavedWorldTrees[s]);
        z->WorldTrees[s] = nullptr;
    } else {
        DeleteSceneTree(z->WorldTrees[s]);
    }
    // Written only where a node exists, so the untouched rows of the table cost no memory.
    CNode** row = z->Nodes[s];
    if (RowMayHoldNodes(z, s))
        for (int k = 0; k < 1024; k++)
            if (row[k]) {
                delete row[k];
                row[k] = nullptr;
            }
    z->NbNodes[s] = 0;
    ReleaseSceneBuffer(z->WorldMorphVB[s]);
    DeleteSceneMesh(z->PhysicEnvObjects[s]);
    DeleteSceneMesh(z->PhysicEnvObjectsVoid[s]);
    DeleteSceneMesh(z->PhysicEnvAdded[s]);
}

static void FreeLightTrees(ZOR* z) {
    for (CBSPLight*& t : z->LightBSPs) DeleteLightTree(t);
    DeleteLightTree(z->BaseBSP);
}

// Plant p: both models (the first owns the parameter block) and its parameter record.
static void FreePlant(ZOR* z, int p) {
    if (!VEGETAL_RELEASE) {
        fprintf(stderr, "scene: plants to free but the plant generator is not linked\n");
        abort();
    }
    free(z->VegetalRecords[p]);
    z->VegetalRecords[p] = nullptr;
    for (int k = 0; k < 2; k++) {
        if (z->Vegetals[p][k]) VEGETAL_RELEASE(z->Vegetals[p][k], k == 0);
        z->Vegetals[p][k] = nullptr;
    }
}

// ---------------------------------------------------------------------------- freeing

// The levels of detail of the objects that go, each once (objects may share one); one that an
// object staying also carries, or that is itself an object of the scene, stays.
static void FreeLods(ZOR* z, bool added, bool world, int held) {
    std::vector<CObject3D*> going, kept;
    for (int s = 0; s < held; s++)
        for (CObject3D* o : {z->AddedObjects[s], z->WorldObjects[s]}) {
            if (!o) continue;
            kept.push_back(o);
            if (!o->Lod) continue;
            const bool goes = o == z->AddedObjects[s] ? added : world;
            (goes ? going : kept).push_back(o->Lod);
            if (goes) o->Lod = nullptr;
        }
    std::sort(kept.begin(), kept.end());
    std::sort(going.begin(), going.end());
    going.erase(std::unique(going.begin(), going.end()), going.end());
    for (CObject3D* lod : going)
        if (!std::binary_search(kept.begin(), kept.end(), lod)) DeleteSceneMesh(lod);
}

// CleanAll_Obj_Vb over the slots below `held` (SlotsHeld).
static void FreeObjectsAndBuffers(ZOR* z, int held) {
    FreeLods(z, z->CleanAddedObjects == 1, z->CleanWorldObjects == 1, held);
    DeleteSceneMesh(z->VoxelMesh);
    ReleaseSceneBuffer(z->VoxelVB);
    DeleteSceneMesh(z->WaterVoxelMesh);
    z->CleanImpostors();
    z->RecordList.Free();
    for (int s = 0; s < held; s++) {
        if (z->CleanAddedObjects == 1) {
            ReleaseAddedBuffers(z, s);
            DeleteSceneMesh(z->AddedObjects[s]);
            FreeAddedSlotData(z, s);
        }
        if (z->CleanWorldObjects == 1) {
            FreeWorldSlotData(z, s);
            DeleteSceneMesh(z->WorldObjects[s]);
        }
        ReleaseSceneBuffer(z->LightMaps[s]);
        if (z->CleanVegetals == 1) {
            ReleaseSceneBuffer(z->VegetalShadowMaps[s]);
            free(z->VegetalShadowMapData[s]);
            z->VegetalShadowMapData[s] = nullptr;
        }
    }
    // The slot freeing's collision shape of every slot past them too (a later clean sets 6).
    if (z->CleanAddedObjects == 1) memset(z->AddedCollisionShape + held, 0, (size_t)(SCENE_OBJECTS - held));
    FreeLightTrees(z);
    if (z->CleanWorldObjects == 1) {
        z->NbWorldObjects = 0;
        z->FreePVS();
    }
    if (z->CleanAddedObjects == 1) z->NbAddedObjects = 0;
    z->CurrentWorldObject = z->SecondSelectedObject = -1;
}

void ZOR::CleanAll_Obj_Vb() { FreeObjectsAndBuffers(this, SlotsHeld(this)); }

// Texture part of a reset: the slot's data freed (pixels only in raw-retention modes 0 and,
// when pixels555 is set, 555), its fields emptied and its render textures released.
void ZOR::EmptyTextureSlot(int s, bool pixels555) {
    InfoTexture& t = Textures[s];
    free(t.png);
    free(t.jp2);
    if (RawRetention == 0 || (pixels555 && RawRetention == 555)) {
        free(t.pixels);
        t.pixels = nullptr;
    }
    free(t.pixels512);
    t.pixels512 = nullptr;
    free(t.glowPixels);  // the slot owns its pending glow copy
    FullSizeTexturePixels[s] = nullptr;
    t.used = 0;
    t.generated = 0;
    t.glowMode = 0;
    t.glowValue = 0;
    t.kind = 0;
    t.kindValue = 0;
    t.status = 0;
    t.png = nullptr;
    t.jp2 = nullptr;
    t.pngSize = 0;
    t.jp2Size = 0;
    t.glowPixels = nullptr;
    t.opacity = 100;
    t.fullSize = 1;
    if (RenderDevice) {
        RenderDevice->FreeTexture(s);
        RenderDevice->FreeTexture(TEXTURE_GLOW + s);
        if (LitCopies) RenderDevice->FreeTexture(TEXTURE_LIT + s);
    }
}

void ZOR::EmptyBumpSlot(int s) {
    InfoTexture& b = Bumps[s];
    if (RawRetention == 0) {
        free(b.pixels);
        b.pixels = nullptr;
    }
    free(b.pixels512);
    b.pixels512 = nullptr;
    free(b.normalMap);  // the slot owns its prepared normal map
    b.normalMap = nullptr;
    FullSizeBumpPixels[s] = nullptr;
    free(b.png);
    free(b.jp2);
    b.png = nullptr;
    b.jp2 = nullptr;
    b.pngSize = 0;
    b.jp2Size = 0;
    b.used = 0;
    b.glowMode = 0;
    b.glowValue = 0;
    b.kind = 0;
    b.kindValue = 0;
    b.status = 0;
    b.opacity = 100;
    b.fullSize = 1;
    if (RenderDevice) {
        RenderDevice->FreeTexture(TEXTURE_BUMP + s);
        RenderDevice->FreeTexture(TEXTURE_RELIEF + s);
        RenderDevice->FreeTexture(TEXTURE_HORIZON + s);
    }
}

static void FreeAllSlots(ZOR* z, bool pixels555) {
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (z->Textures[s].used == 1) z->EmptyTextureSlot(s, pixels555);
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (z->Bumps[s].used == 1) z->EmptyBumpSlot(s);
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        z->Textures[s].used = 0;
        z->Bumps[s].used = 0;
    }
    z->FreeBackupTextures();
}

static void ClearLinks(ZOR* z) {
    for (LinkRecord& l : z->Links) {
        l.WorldLink = 0;
        l.NbChildren = 0;
    }
    z->NbLinks = 0;
}

static void ClearTextureSideTables(ZOR* z) {
    memset(z->TextureDetail, 0, sizeof(z->TextureDetail));
    memset(z->TextureDetailState, 0, sizeof(z->TextureDetailState));
    memset(z->BumpDetailState, 0, sizeof(z->BumpDetailState));
}

static void ResetLightCount(ZOR* z) {
    if (!z->DrawPassLights && z->RenderDevice) z->RenderDevice->NumberOfLights = 0;
    z->NbLights = 0;
}

static void ResetLightmapsAndEditorState(ZOR* z) {
    z->LightmapSize = DEF_SIZE_LIGHTMAP_INIT;
    if (z->RenderDevice) z->InitLightmaps();
    z->BoundsFromStorage = 0;
    z->LightBulbs = 0;
    z->EditorState3 = 0;
}

static void ClearOcclusion(ZOR* z, int held) {
    for (int i = 0; i < held; i++)
        if (z->AddedOcclusion[i].Computed) z->AddedOcclusion[i].Computed = 0;
}

// ResetWorldObjectsAndTextures over the object slots below `held` (SlotsHeld).
static void ResetObjectsAndTextures(ZOR* z, int held) {
    z->Glow = 0;
    ClearTextureSideTables(z);
    ClearOcclusion(z, held);
    FreeImpostorProps(z, held);
    const int materials = LastHeld<0>(z->MaterialContexts, SCENE_MATERIALS, sizeof(void*));
    for (int m = 0; m < materials; m++)
        if (z->MaterialContexts[m]) {
            delete z->MaterialContexts[m];  // physics parts with the object; the meshes hold no arrays
            z->MaterialContexts[m] = nullptr;
        }
    if (z->CleanInsideFiles) z->DeleteAllInsideFiles();
    ClearLinks(z);
    z->SecondaryScenes.Free();
    ResetLightmapsAndEditorState(z);
    FreeObjectsAndBuffers(z, held);
    if (z->NbVegetals > 0 && z->CleanVegetals == 1) {
        for (int p = 0; p < z->NbVegetals; p++) FreePlant(z, p);
        z->NbVegetals = 0;
    }
    if (z->CleanLights) ResetLightCount(z);
    if (z->CleanWorldObjects) z->NbWorldObjects = 0;
    if (z->CleanAddedObjects) z->NbAddedObjects = 0;
    if (z->CleanTextures == 1) FreeAllSlots(z, true);
    if (z->ReleaseDataBlocks) {
        for (int n = 0; n < z->NbWorldObjects; n++) {
            CObject3D* o = z->WorldObjects[n];
            if (!o || z->WorldSmoothing[n] != 0 || z->WorldTrees[n] || z->NbNodes[n] != 0 || o->nKeys > 0) continue;
            for (CDataBlock* b = o->DataBlocks; b;) {
                CDataBlock* next = b->next;
                free(b->data);
                delete b;
                b = next;
            }
            o->DataBlocks = nullptr;
        }
    }
}

void ZOR::ResetWorldObjectsAndTextures() { ResetObjectsAndTextures(this, SlotsHeld(this)); }

void ZOR::ResetWorldObjectsAnd(int withTextures) {
    const int held = SlotsHeld(this);
    Glow = 0;
    ClearTextureSideTables(this);
    DeleteAllInsideFiles();
    FreeImpostorProps(this, held);
    ClearLinks(this);
    SecondaryScenes.Free();
    ResetLightmapsAndEditorState(this);
    FreeObjectsAndBuffers(this, held);
    for (int p = 0; p < NbVegetals; p++) {
        CVegetal* first = Vegetals[p][0];
        if (first && VEGETAL_FREEABLE && VEGETAL_FREEABLE(first)) {
            FreePlant(this, p);
        } else {
            Vegetals[p][0] = nullptr;
            Vegetals[p][1] = nullptr;
        }
    }
    NbVegetals = 0;
    if (KeepLights) KeepLights = 0;
    else ResetLightCount(this);
    NbWorldObjects = 0;
    NbAddedObjects = 0;
    if (withTextures) FreeAllSlots(this, false);
}

static void DropObjectTables(ZOR* z, int held);

// SetToNull over the object slots below `held` (SlotsHeld).
static void NullAll(ZOR* z, int held) {
    z->NullSettings();
    DropObjectTables(z, held);
    FreeLightTrees(z);
}

void ZOR::SetToNull() { NullAll(this, SlotsHeld(this)); }

void ZOR::NullSettings() {
    Glow = 0;
    CurrentWorldObject = SecondSelectedObject = -1;
    SceneId = 0;
    VoxelMesh = nullptr;
    VoxelVB = nullptr;
    WaterVoxelMesh = nullptr;
    PreShaderExterior = PreShaderLighting = PreShaderDynamic = nullptr;
    PreShaderAfterClones = PreShaderAfterTime = AfterShaderExterior = AfterShaderLighting = AfterShaderDynamic = nullptr;
    for (int& g : GroupMasks) g = 15;
    for (int& g : GroupSelected) g = -1;
    for (unsigned char& g : GroupAdded) g = 0;
    memset(EditorPanelInts, 0, sizeof(EditorPanelInts));
    memset(EditorPanelBytes, 0, sizeof(EditorPanelBytes));
    if (CleanWorldObjects) NbWorldObjects = 0;
    if (CleanAddedObjects) NbAddedObjects = 0;
    NbClones = 0;
    NbRestore = 0;
    // Past the last slot holding a computed record there is none to clear.
    int occluded = SCENE_OBJECTS;
    while (occluded > 0 && !AddedOcclusion[occluded - 1].Computed) occluded--;
    ClearOcclusion(this, occluded);
    for (int i = 0; i < SCENE_USER_SHADERS; i++) {
        UserShaders[i] = nullptr;
        UserShaderNames[i][0] = 0;
        UserShaderKinds[i] = -1;
    }
    const int materials = LastHeld<0>(MaterialContexts, SCENE_MATERIALS, sizeof(void*));
    for (int m = 0; m < materials; m++)
        if (MaterialContexts[m]) MaterialContexts[m] = nullptr;
    ClearTextureSideTables(this);
    if (CleanTextures == 1) {
        for (int s = 0; s < SCENE_TEXTURES; s++) {
            unsigned char* keep = RawRetention != 0 ? Textures[s].pixels : nullptr;
            unsigned char* keepBump = RawRetention != 0 ? Bumps[s].pixels : nullptr;
            Textures[s] = InfoTexture();
            Bumps[s] = InfoTexture();
            Textures[s].pixels = keep;
            Bumps[s].pixels = keepBump;
        }
        InitBackupTextures();
    }
}

// NullObjectTables over the object slots below `held` (SlotsHeld).
static void DropObjectTables(ZOR* z, int held) {
    // Pointers are written only where set: the untouched pages of the tables stay unbacked.
    auto drop = [](auto& p) {
        if (p) p = nullptr;
    };
    for (int s = 0; s < held; s++) {
        drop(z->ImpostorProps[s]);
        if (z->CleanAddedObjects == 1) {
            for (AddedTransform*& t : z->AddedTransforms[s]) drop(t);
            if (z->AddedCollisionShape[s] != 6) z->AddedCollisionShape[s] = 6;
            drop(z->AddedVB[s]);
            drop(z->AddedEditVB[s]);
            drop(z->AddedObjects[s]);
            drop(z->AddedDiffuseVB[s]);
        }
        if (z->CleanWorldObjects == 1) {
            drop(z->SavedWorldTrees[s]);
            drop(z->WorldTrees[s]);
            CNode** row = z->Nodes[s];
            if (RowMayHoldNodes(z, s))
                for (int k = 0; k < 1024; k++) drop(row[k]);
            if (z->NbNodes[s]) z->NbNodes[s] = 0;
            drop(z->WorldObjects[s]);
            drop(z->WorldParts[s]);
            drop(z->WorldSecondParts[s]);
            drop(z->PhysicEnvObjects[s]);
            drop(z->PhysicEnvObjectsVoid[s]);
            drop(z->PhysicEnvAdded[s]);
            drop(z->AddedEdgesVB[s]);
            drop(z->WorldBonesVB[s]);
            drop(z->PointCloudVB[s]);
            drop(z->WorldDynamicVB[s]);
            drop(z->WorldEdgesVB[s]);
            drop(z->WorldMorphVB[s]);
        }
        drop(z->LightMaps[s]);
        if (z->CleanVegetals == 1) {
            drop(z->VegetalShadowMaps[s]);
            drop(z->VegetalShadowMapData[s]);
        }
    }
    if (z->CleanAddedObjects == 1) memset(z->AddedCollisionShape + held, 6, (size_t)(SCENE_OBJECTS - held));
}

void ZOR::NullObjectTables() { DropObjectTables(this, SlotsHeld(this)); }

void ZOR::Clean() {
    // A loader thread may still be filling an added object's buffer: wait for all of them.
    // Sorts start on this thread, so none starts meanwhile: each buffer is waited for in turn.
    for (int i = 0; i < NbAddedObjects; i++)
        for (CVertexBuffer* vb : {AddedEditVB[i], AddedVB[i]})
            if (vb) vb->SortState.waitUntil([](int32_t s) { return s >= 0; });
    Glow = 0;
    CurrentWorldObject = SecondSelectedObject = -1;
    SceneId = 0;
    for (int& g : GroupMasks) g = 15;
    memset(EditorPanelInts, 0, sizeof(EditorPanelInts));
    memset(EditorPanelBytes, 0, sizeof(EditorPanelBytes));
    CleanImpostors();
    DeleteGenerator(LightGenerator);
    for (CGenerator*& g : WorkerGenerators) DeleteGenerator(g);
    free(LoaderBuffer);
    LoaderBuffer = nullptr;
    memset(EditorBlock, 0, sizeof(EditorBlock));
    // Every entry past `held` is as the reset leaves it, and the reset writes none there.
    const int held = SlotsHeld(this);
    ResetObjectsAndTextures(this, held);
    NullAll(this, held);
    if (CleanWorldObjects == 1)
        for (int i = 0; i < held; i++) WorldSmoothing[i] = 1;
    for (int i = 0; i < SCENE_LIGHT_OPTIONS; i++) {
        SoftPenumbra[i] = 0.042f;
        LightShadowOptions[i] = 0;
    }
    DrawPassLights = 0;
}

void ZOR::CleanRRD() {
    CleanImpostors();
    for (int s = 0; s < SCENE_OBJECTS; s++) {
        ReleaseSceneBuffer(WorldDynamicVB[s]);
        if (WorldEdgesVB[s] == WorldBonesVB[s]) {
            WorldEdgesVB[s] = nullptr;
            ReleaseSceneBuffer(WorldBonesVB[s]);
        } else {
            ReleaseSceneBuffer(WorldEdgesVB[s]);
            ReleaseSceneBuffer(WorldBonesVB[s]);
        }
        ReleaseAddedBuffers(this, s);
        DeleteSceneMesh(WorldParts[s]);
        DeleteSceneMesh(WorldSecondParts[s]);
        ReleaseSceneBuffer(WorldMorphVB[s]);
        ReleaseSceneBuffer(AddedEditVB[s]);
        ReleaseSceneBuffer(AddedDiffuseVB[s]);
        DeleteSceneMesh(PhysicEnvObjects[s]);
        DeleteSceneMesh(PhysicEnvObjectsVoid[s]);
        DeleteSceneMesh(PhysicEnvAdded[s]);
        ReleaseSceneBuffer(LightMaps[s]);
        ReleaseSceneBuffer(VegetalShadowMaps[s]);
        free(VegetalShadowMapData[s]);
        VegetalShadowMapData[s] = nullptr;
    }
    DeleteLightTree(BaseBSP);
    for (CBSPLight*& t : LightBSPs) DeleteLightTree(t);
    for (CBSPLight*& t : WorkerBaseBSPs) DeleteLightTree(t);
    int lights = RenderDevice ? RenderDevice->NumberOfLights : 0;
    for (int l = 0; l < lights && l < SCENE_LIGHT_BSPS; l++)
        for (int w = 0; w < SCENE_WORKERS; w++) DeleteLightTree(WorkerLightBSPs[w][l]);
    DeleteGenerator(LightGenerator);
    for (CGenerator*& g : WorkerGenerators) DeleteGenerator(g);
}

void ZOR::ResetWorldObjectsAndTexturesSuperRendu() {
    Glow = 0;
    CleanRRD();
    if (RenderDevice) InitLightmaps();  // the pages are render textures
}

void ZOR::CleanAllExceptObjects() {
    CleanImpostors();
    for (int s = 0; s < SCENE_OBJECTS; s++) {
        ReleaseAddedBuffers(this, s);
        FreeAddedSlotData(this, s);
        FreeWorldSlotData(this, s);
        SavedWorldTrees[s] = nullptr;
        ReleaseSceneBuffer(LightMaps[s]);
        ReleaseSceneBuffer(VegetalShadowMaps[s]);
        free(VegetalShadowMapData[s]);
        VegetalShadowMapData[s] = nullptr;
    }
    FreeLightTrees(this);
}

void ZOR::CleanKeepTextures() {
    CleanImpostors();
    ResetWorldObjectsAnd(0);
}

void ZOR::CleanGenerators() {
    DeleteGenerator(LightGenerator);
    for (CGenerator*& g : WorkerGenerators) DeleteGenerator(g);
    for (int w = 0; w < SCENE_WORKERS; w++) {
        DeleteLightTree(WorkerBaseBSPs[w]);
        for (CBSPLight*& t : WorkerLightBSPs[w]) DeleteLightTree(t);
    }
}

// ---------------------------------------------------------------------------- tree props

void ZOR::StartTreePropsDuplicates() {
    for (int s = 0; s < SCENE_OBJECTS; s++) {
        SavedWorldTrees[s] = WorldTrees[s];
        if (WorldObjects[s]) {
            SavedWorldPositions[s] = WorldObjects[s]->Coo;
            SavedWorldRotations[s] = WorldObjects[s]->Rot;
        }
    }
}

void ZOR::ResetTreePropsDuplicates() {
    for (int s = 0; s < SCENE_OBJECTS; s++) {
        CTree* saved = SavedWorldTrees[s];
        if (!saved) continue;
        CObject3D* o = WorldObjects[s];
        if (o) {
            o->Coo = SavedWorldPositions[s];
            o->Rot = SavedWorldRotations[s];
            o->TreePropPlaced = 0;
            o->Rare->CurrentKeyPose = 0;
        }
        if (WorldTrees[s] != saved) {
            WorldTrees[s] = saved;
            if (o) {
                for (int v = 0; v < o->nVertices; v++) {
                    CVertex& x = o->Vertices[v];
                    for (int k = 0; k < 4; k++) x.Index[k] = 0;
                    x.Diffuse.Init(1, 0, 0, 0);
                }
            }
            // The edge buffer may be the bone buffer itself: it goes with it.
            if (WorldEdgesVB[s] == WorldBonesVB[s]) WorldEdgesVB[s] = nullptr;
            ReleaseSceneBuffer(WorldBonesVB[s]);
            CalculateBonesDrawingVertexBuffer(s);
            CVertexBuffer* vb = WorldBonesVB[s];
            if (vb && o) {
                vb->LockVertices();
                for (int v = 0; v < o->nVertices; v++)
                    for (int k = 0; k < 4; k++) {
                        vb->SetWeights(v, k, k == 0 ? 1.0f : 0.0f);
                        vb->SetMatrixIndex(v, k, 0);
                    }
                vb->UnlockVertices();
            }
        }
        SavedWorldTrees[s] = nullptr;
    }
}
