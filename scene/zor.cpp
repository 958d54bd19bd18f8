// Construction and destruction of the scene, its globals and the shared release helpers.
#include "scene/groupcallbacks.h"
#include "scene/zor.h"

#include "collision/bsplight.h"
#include "core/zerotable.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "render/3d_api_base.h"
#include "render/effect.h"
#include "scene/loadstate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds and tears down a scene: it reserves the large fixed tables, fills in the defaults that
// zeroed memory cannot give, and releases in the destructor what the scene holds. The constructor
// first maps the tables through Table and TableBlock, which record each block in the scene,
// because the later steps write through those pointers. The destructor waits for worker threads
// first and unmaps the tables near the end, since the physics worlds are still looked up in one of
// them. The Delete and Release helpers take a pointer by reference and null it, so repeating a
// release through the same variable does nothing. The globals defined here include the edited
// scene itself, so its constructor runs during program start-up.
ZOR Scene;
// Both pointers begin at the edited scene. They are address constants, so they are valid even
// before the constructor of Scene has run.
ZOR* ActualScene = &Scene;
ZOR* ActualTextureScene = &Scene;
CMatrix MATRIXROTATIONLIGHTFOURTY = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
anim_class anim_container_by_default;
anim_class anim_container_by_default_void;
// Scene's constructor reads this value although it is defined further down: a constant initialiser
// is applied before any constructor of a global runs, so LightmapSize gets 16 and not 0.
int DEF_SIZE_LIGHTMAP_INIT = 16;
// Null here is a constant initialiser, in place before any dynamic start-up code, so it cannot
// wipe a function that such code stores. Test the pointer before a call.
void (*VEGETAL_RELEASE)(CVegetal* plant, bool ownsParameters) = nullptr;
bool (*VEGETAL_FREEABLE)(CVegetal* plant) = nullptr;

// The fixed tables: zeroed memory for n records of plain data, allocated once and released with
// the scene. Each table is a mapping of its own (core/zerotable.h), whose pages the kernel gives on
// first touch, so a new scene pays nothing for the pages nobody writes; many of them hold
// pointers, so every one is shown to LeakSanitizer.
static void* TableBlock(ZOR* z, size_t bytes) {
    void* p = nullptr;
    // The constructor takes 73 of the 96 block entries. With the list full, p stays null and the
    // program stops below with the same message as for failed memory, so raise SCENE_TABLE_BLOCKS
    // before adding tables past that number.
    if (z->TableCount < SCENE_TABLE_BLOCKS) p = MapZeroedTable(bytes, true);
    if (!p) {
        fprintf(stderr, "scene: no memory for a table of %zu bytes\n", bytes);
        abort();
    }
    // The address and the byte count go in at the same index, because unmapping needs both.
    // TableCount moves on only after a successful mapping, so the entries below it are all real
    // blocks.
    z->TableBlocks[z->TableCount] = p;
    z->TableBytes[z->TableCount++] = bytes;
    return p;
}

// No constructor or destructor runs for the records, so T must be a type for which all-zero bytes
// are a usable value. A type with members that need construction belongs in new[], as
// ShadowMapLists does.
template <class T>
static T* Table(ZOR* z, size_t n) {
    return static_cast<T*>(TableBlock(z, n * sizeof(T)));
}

// Gives back the memory of the tables only; nothing their entries point to is released. The typed
// members such as WorldObjects keep their old addresses, so whatever reads a table has to run
// earlier. With the count back at 0, a second call does nothing.
static void FreeTables(ZOR* z) {
    for (int i = 0; i < z->TableCount; i++) {
        UnmapZeroedTable(z->TableBlocks[i], z->TableBytes[i], true);
        z->TableBlocks[i] = nullptr;
    }
    z->TableCount = 0;
}

void ZOR::DestroyEnvPhysic(int e) {
    // The range tests come first so that EnvPhysic is never read outside its 8192 entries; an
    // empty entry ends the call as well.
    if (e < 0 || e >= SCENE_OBJECTS || !EnvPhysic[e]) return;
    CPhysic* w = EnvPhysic[e];
    // A threaded step may still run on a worker: it ends before the world is touched.
    w->Ready.waitUntil([](bool ready) { return ready; });
    w->Reset();
    w->Free();
    w->KillTHs();
    delete w;
    // Emptying the entry lets the destructor go over every environment number without deleting a
    // world twice when one was destroyed earlier.
    EnvPhysic[e] = nullptr;
}

// The caller's own pointer is cleared, for instance a table entry passed directly. Another copy of
// the same pointer is not, and must not be used afterwards.
void DeleteSceneMesh(CObject3D*& obj) {
    if (!obj) return;
    obj->Free();
    delete obj;
    obj = nullptr;
}

// Nothing here checks whether another entry shares the buffer. For a shared AddedVB or
// AddedEdgesVB the caller has to settle that first and call this for the last holder only.
void ReleaseSceneBuffer(CVertexBuffer*& vb) {
    if (!vb) return;
    vb->Release();
    delete vb;
    vb = nullptr;
}

// Palette and Reference are read from the tree after its Free and before the tree itself goes, so
// this order must stay. A tree without one of the arrays is fine, as delete[] ignores null.
void DeleteSceneTree(CTree*& tree) {
    if (!tree) return;
    tree->Free();
    delete[] tree->Palette;
    delete[] tree->Reference;
    delete tree;
    tree = nullptr;
}

// The order matters: tables, then scalar defaults, then the calls that reset effects, settings and
// updates. A default placed above the mapping of its table would write through a pointer that is
// not set yet.
ZOR::ZOR() {
    // Draws outside a frame (scripts, the clone passes) bind each group's colour and bump maps.
    ContextTexBump.setContextFunction(smoothing_set00);
    // The big tables, zeroed (null pointers, zero counts).
    Segments = Table<BoneSegment>(this, SCENE_SEGMENTS);
    MaterialContexts = Table<CObject3D*>(this, SCENE_MATERIALS);
    AddedVisible = Table<unsigned char>(this, SCENE_OBJECTS);
    WorldVisible = Table<unsigned char>(this, SCENE_OBJECTS);
    AddedShadowsToggle = Table<unsigned char>(this, SCENE_OBJECTS);
    WorldShadowsToggle = Table<unsigned char>(this, SCENE_OBJECTS);
    AddedAnimated = Table<unsigned char>(this, SCENE_OBJECTS);
    WorldAnimated = Table<unsigned char>(this, SCENE_OBJECTS);
    AddedOcclusion = Table<AddedOcclusionRecord>(this, SCENE_OBJECTS);
    Clones = Table<InfoClone>(this, SCENE_CLONES);
    ImpostorProps = Table<ImpostorProperties*>(this, SCENE_OBJECTS);
    WorldMethods = Table<int>(this, SCENE_OBJECTS);
    AddedMethods = Table<int>(this, SCENE_OBJECTS);
    WorldSmoothing = Table<unsigned char>(this, SCENE_OBJECTS);
    WorldTrees = Table<CTree*>(this, SCENE_OBJECTS);
    SavedWorldTrees = Table<CTree*>(this, SCENE_OBJECTS);
    SavedWorldPositions = Table<CVector>(this, SCENE_OBJECTS);
    SavedWorldRotations = Table<CVector>(this, SCENE_OBJECTS);
    // One block holds all rows, so Nodes[n][k] is pointer n x 1024 + k of it. With 8-byte pointers
    // a row takes 8 KB and the 8192 rows 64 MB of address space.
    Nodes = static_cast<CNode* (*)[1024]>(TableBlock(this, SCENE_OBJECTS * sizeof(CNode * [1024])));
    NbNodes = Table<int16_t>(this, SCENE_OBJECTS);
    WorldObjects = Table<CObject3D*>(this, SCENE_OBJECTS);
    WorldParts = Table<CObject3D*>(this, SCENE_OBJECTS);
    WorldSecondParts = Table<CObject3D*>(this, SCENE_OBJECTS);
    AddedObjects = Table<CObject3D*>(this, SCENE_OBJECTS);
    PhysicEnvObjects = Table<CObject3D*>(this, SCENE_OBJECTS);
    PhysicEnvObjectsVoid = Table<CObject3D*>(this, SCENE_OBJECTS);
    PhysicEnvAdded = Table<CObject3D*>(this, SCENE_OBJECTS);
    PhysicEnvAddedMesh = Table<int>(this, SCENE_OBJECTS);
    AddedEdgesVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    WorldBonesVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    WorldDynamicVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    WorldEdgesVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    AddedVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    WorldMorphVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    AddedEditVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    AddedDiffuseVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    PointCloudVB = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    VegetalShadowMaps = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    LightMaps = Table<CVertexBuffer*>(this, SCENE_OBJECTS);
    VegetalShadowMapData = Table<unsigned char*>(this, SCENE_OBJECTS);
    VegetalShadowMapSizes = Table<int16_t>(this, SCENE_OBJECTS);
    AddedCollisionShape = Table<unsigned char>(this, SCENE_OBJECTS);
    // A row per worker and a column per light: 32 x 256 = 8192 pointers, with [worker][light] as
    // the index order.
    WorkerLightBSPs = static_cast<CBSPLight* (*)[SCENE_LIGHT_BSPS]>(
        TableBlock(this, SCENE_WORKERS * sizeof(CBSPLight * [SCENE_LIGHT_BSPS])));
    AddedTransforms = static_cast<AddedTransform* (*)[4]>(TableBlock(this, SCENE_OBJECTS * sizeof(AddedTransform * [4])));
    Vegetals = static_cast<CVegetal* (*)[2]>(TableBlock(this, SCENE_OBJECTS * sizeof(CVegetal * [2])));
    VegetalRecords = Table<unsigned char*>(this, SCENE_OBJECTS);
    SoftPenumbra = Table<float>(this, SCENE_LIGHT_OPTIONS);
    LightShadowOptions = Table<int>(this, SCENE_LIGHT_OPTIONS);
    AddedPhysicBodies = Table<CPhysicObject*>(this, SCENE_OBJECTS);
    AddedPhysicSlot = Table<int>(this, SCENE_OBJECTS);
    EnvPhysic = Table<CPhysic*>(this, SCENE_OBJECTS);
    EnvSubstepTime = Table<float>(this, SCENE_OBJECTS);
    EnvKeyTime = Table<float>(this, SCENE_OBJECTS);
    EnvTransformationWO = Table<int>(this, SCENE_OBJECTS);
    EnvCollisionFunction = Table<Fonction*>(this, SCENE_OBJECTS);
    EnvCreation = Table<unsigned char>(this, SCENE_ENV_CREATION);
    DeformableAdded = Table<DeformableRange>(this, SCENE_DEFORMABLES);
    DeformableEnv = Table<int>(this, SCENE_DEFORMABLES);
    DeformableWO = Table<int>(this, SCENE_DEFORMABLES);
    DeformableJoints = Table<DeformableRange>(this, SCENE_DEFORMABLES);
    DeformableEulers = Table<CVector>(this, SCENE_DEFORMABLES);
    DeformableMode = Table<int>(this, SCENE_DEFORMABLES);
    WODeformable = Table<int>(this, SCENE_OBJECTS);
    AddedJointChain = Table<CPhysicJoint*>(this, SCENE_OBJECTS);
    TextureCollision = Table<int>(this, SCENE_OBJECTS);
    // Allocated with new[] and not as a table because each record contains a CList, whose
    // constructor has to run; the destructor pairs it with delete[].
    ShadowMapLists = new ShadowMapList[SCENE_SHADOW_LISTS];
    WorldTags = Table<int>(this, SCENE_OBJECTS);
    AddedTags = Table<int>(this, SCENE_OBJECTS);
    AddedLinkIndex = Table<int>(this, SCENE_OBJECTS);
    // Zero is a valid object number, so the zeroed table would say that every added object is
    // linked to object 0.
    for (int i = 0; i < SCENE_OBJECTS; i++) AddedLinkIndex[i] = -1;
    LZBusy = new std::atomic<unsigned char>[SCENE_LZ_JOBS];
    ZoneNeighbours = Table<ZoneLinks>(this, SCENE_OBJECTS);
    LightCandidates = Table<int16_t[15]>(this, SCENE_OBJECTS);
    LightCandidateKeys = Table<int16_t[15]>(this, SCENE_OBJECTS);
    NbLightCandidates = Table<int8_t>(this, SCENE_OBJECTS);
    AddedVBKind = Table<int>(this, SCENE_OBJECTS);

    // 2. Link records, light lists (empty by construction). The clone records stay the table's
    // zeroes until resetClone prepares one: touching all 16,384 would page in 4 MB.
    for (LinkRecord& l : Links) {
        l.Parent = 0;
        l.WorldLink = 0;
        l.NbChildren = 0;
    }
    for (CContextEffectParameters& c : EffectContexts) c.reset();

    // 3. The packed-object job table.
    InitLZ();

    // 4. Scalar defaults.
    SurfaceMode = 13;
    Glow = 0;
    ToggleAdded = 0;
    // 15 is binary 1111, one bit for each of the four groups, so whichever group is current, the
    // objects of all four are drawn.
    for (int& g : GroupMasks) g = 15;
    for (int& g : GroupSelected) g = -1;
    for (unsigned char& g : GroupAdded) g = 0;
    LoaderBuffer = nullptr;
    HitPoint.Init(0, 0, 0);
    ClosestPoint.Init(0, 0, 0);
    NbSegments = 0;
    Fog[0] = Fog[1] = Fog[2] = 0.0f;
    FogMode = 1023;
    SegmentsLeafEnds = 0;
    UnderwaterColor.Init(0.35f, 0.35f, 0.8f);
    Ambient.Init(0.1f, 0.1f, 0.1f, 1.0f);
    AmbientSecond = Ambient;
    DaylightColor[0] = 1.0f;
    DaylightColor[1] = 1.0f;
    DaylightColor[2] = 0.9f;
    DaylightPosition.Init(1.2f, 1.0f, -1.3f);
    DaylightScale = 1.0f;
    BoxParameter = 12.0f;
    SegmentsFromReference = 1;
    NodeSize = 0.3f;
    RenderDevice = nullptr;
    // Copied once: a later change of the global affects scenes constructed after it, not this one.
    LightmapSize = DEF_SIZE_LIGHTMAP_INIT;
    EditorViewValues[0] = 27;
    EditorViewValues[1] = 35;
    LightGenerator = nullptr;
    for (CGenerator*& g : WorkerGenerators) g = nullptr;
    memset(FileHeader, 0, sizeof(FileHeader));
    // sizeof covers the whole array here because these arrays lie inside the object. For a mapped
    // table the member is a plain pointer and sizeof would give only the pointer's size.
    memset(FullSizeTexturePixels, 0, sizeof(FullSizeTexturePixels));
    memset(FullSizeBumpPixels, 0, sizeof(FullSizeBumpPixels));
    // Relaxed order is enough, as this store hands no other data over to another thread.
    for (std::atomic<int>& b : AddedSortBusy) b.store(0, std::memory_order_relaxed);
    for (int s = 0; s < SCENE_TEXTURES; s++) {
        TextureUpdate[s] = 0;
        BumpUpdate[s] = 0;
        CompressionPending[s] = 0;
        TextureHundred[s] = 100;
    }
    memset(TextureStatus, 0, sizeof(TextureStatus));
    memset(BumpStatus, 0, sizeof(BumpStatus));
    memset(Unpacked, 0, sizeof(Unpacked));
    StatusOff = 1;
    AutoSaveName = nullptr;
    AutoSaveA = 0;
    AutoSaveB = 0;
    AutoSaveC = 0;
    AutoSaveD = 0;
    AnimContainer = nullptr;
    AnimLoaded = 0;
    NbLinks = 0;
    ViewAngleA = 0;
    // Angles count 4096 to a turn, so -512 is an eighth of a turn, -45 degrees.
    ViewAngleB = -512;
    ViewDistance = 500000.0f;
    CurrentWorldObject = -1;
    SecondSelectedObject = -1;
    SceneId = 0;
    BoundsFromStorage = 0;
    LightBulbs = 0;
    EditorState3 = 0;
    NbVegetals = 0;
    ShadowVolumeLength = 4.0f;
    ZFar = ZFarShadows = ZFar3 = 10000.0f;
    ShadowMapSizes[0] = ShadowMapSizes[1] = -1;
    EnvironmentTexture = 50038;
    BumpMapping = 1;
    Displacement = 0;
    Overglow = 0;
    TextureShift = 0;
    ParticlesFar = 10000.0f;
    DrawingStarted = 0;
    LitCopies = 0;
    RawRetention = 0;
    LightmapsOn = 0;
    HighPrecision = 0;
    VegetalShadowTexture = 1700;
    RawSwapPath[0] = 0;
    RawSwapState = 1;
    DaylightOn = 1;
    LightsOn = 1;
    LightSearch[0] = 3;
    LightSearch[1] = 5;
    LightSearch[2] = 4;
    PreShaderExterior = PreShaderLighting = PreShaderDynamic = nullptr;
    PreShaderAfterClones = PreShaderAfterTime = AfterShaderExterior = AfterShaderLighting = AfterShaderDynamic = nullptr;
    memset(EditorPanelInts, 0, sizeof(EditorPanelInts));
    memset(EditorPanelBytes, 0, sizeof(EditorPanelBytes));
    KeepLights = 0;
    DrawPassLights = 0;
    NbRestore = 0;
    memset(EditorBlock, 0, sizeof(EditorBlock));
    KeyframeSuspend = PlayState = ImportMode = 0;
    for (char*& t : ScriptTexts) t = nullptr;
    Comment = nullptr;
    AnimHeaderKind = 0;
    VertexSelection = 0;
    FaceSelectionMode = 0;
    PickViewWidth = PickViewHeight = -1;
    SceneBaseRotation.Init(0, 0, 0);
    SceneBaseTranslation.Init(0, 0, 0);
    SceneBaseMatrix.Id();
    NbClones = 0;
    ClonesOn = 1;
    ReferentCount = 0;
    VoxelMesh = nullptr;
    VoxelVB = nullptr;
    WaterVoxelMesh = nullptr;
    PointCloudSize = 0;
    PointCloudTexture = 0;
    SameShaderForLOD = 1;
    InverseCulling = 0;
    RandomShadowTable = nullptr;
    // Kept apart from the per-object loop below because these two tables have 1024 entries, not
    // 8192; merging the loops would write past their end.
    for (int i = 0; i < SCENE_LIGHT_OPTIONS; i++) {
        SoftPenumbra[i] = 0.042f;
        LightShadowOptions[i] = 0;
    }
    // Entries whose neutral value is not 0. Left zeroed, AddedPhysicSlot would place each added
    // object in environment 0, and EnvTransformationWO would make each fixed mesh follow world
    // object 0.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        TextureCollision[i] = 1;
        AddedPhysicSlot[i] = -666;
        EnvTransformationWO[i] = -1;
    }
    // A square-root curve from 0 to 50 that lifts low values: entry 0 gives 0, entry 64 about 25
    // and entry 255 gives 50. The cast to float matters, since i / 255 in integers would be 0 for
    // all entries but the last.
    for (int i = 0; i < 256; i++) IntensityTable[i] = 50.0f * sqrtf((float)i / 255.0f);
    memset(EffectReferences, 0, sizeof(EffectReferences));
    memset(RegisteredShaders, 0xFF, sizeof(RegisteredShaders));

    // Render options, camera, occlusion, light choice and visibility tables.
    LightmapSingleSlot = LightmapSingleSlotLoad = 0;
    RandomShadowGrid = 1;
    AddedObjectsOn = 1;
    VegetalShadowQuality = 1;
    DeferredTextures = 0;
    DynamicLighting = 1;
    VegetalShadowMode = 0;
    SkipFirstPass = 0;
    CoarseVegetalShadowTest = 0;
    WorldBuffers = 1;
    ConeCapTest = 1;
    WaterEffect = WaterEffectBump = DaylightSpot = 0;
    ShowAddedCopies = 1;
    LightmapResolutionMode = 0;
    Reflections = 1;
    ReflectionPlaneActive = 0;
    EnviroTexture = -1;
    Thumbnail = nullptr;
    // The trailing () value-initialises the records. The array comes from new[], so it has to be
    // released with delete[], as the destructor does.
    LightRecords = new CLightAPI[NUMBER_OF_LIGHTS]();
    ThumbnailSize = 0;
    VideoMode = -1;
    CameraViewMatrix.Id();
    EyeMatrix.Id();
    // A scene stands at the origin until a secondary scene's placement is copied in; the frame
    // preparation multiplies every object's matrix by this base.
    SceneBaseMatrix.Id();
    SceneBaseRotation = vmake(0, 0, 0);
    SceneBaseTranslation = vmake(0, 0, 0);
    Clipping = 1.0f;
    ExteriorReflectionOcclusion = 1.0f;
    ShadowOrthoSize = 0.0f;
    VisibleLightCount = 0;
    memset(LightTaken, 0, sizeof(LightTaken));
    memset(LinkPath, 0, sizeof(LinkPath));
    // A default-constructed thread id stands for no thread, which marks the scene's walks as free.
    WalkOwner.store(std::thread::id());
    WalkDepth = 0;
    PVS = nullptr;
    PVSSize = 0;
    ShadowGrid = nullptr;
    ShadowGridSize[0] = ShadowGridSize[1] = ShadowGridSize[2] = -1;
    ShadowGridScale[0] = ShadowGridScale[1] = ShadowGridScale[2] = 0.0f;
    ShadowGridMin.Init(0, 0, 0);
    ShadowGridMax.Init(0, 0, 0);

    // 5. The lightmap work buffer.
    WorkBuffer = static_cast<unsigned char*>(malloc(SCENE_WORK_BUFFER));

    // 6. Light trees and the per-worker copies.
    for (int t = 0; t < 4; t++) {
        PolarTetraVB[t] = nullptr;
        PolarTetraMesh[t] = nullptr;
    }
    PolarTetraEffect = nullptr;
    // Zero means the tetrahedra belong to this scene, so FreeTetra releases them instead of only
    // forgetting them.
    PolarTetraBorrowed = 0;
    BaseBSP = nullptr;
    for (CBSPLight*& b : LightBSPs) b = nullptr;
    for (CBSPLight*& b : WorkerBaseBSPs) b = nullptr;

    // 7. Texture and bump slots (their member initialisers give the empty values).
    InitBackupTextures();

    // 8. Per-object switches.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        // These switches must start on, and zeroed memory means off. All 8192 entries are set, not
        // just those in use, so an object added later starts visible, animated and, for a world
        // object, smoothed.
        WorldSmoothing[i] = 1;
        WorldVisible[i] = 1;
        AddedVisible[i] = 1;
        WorldAnimated[i] = 1;
        AddedAnimated[i] = 1;
    }

    // 9. Clean flags, precision, effects, counts.
    CleanWorldObjects = CleanAddedObjects = CleanLights = CleanVegetals = CleanTextures = 1;
    CleanInsideFiles = ReleaseDataBlocks = 1;
    SetLowPrecision();
    shaders_null();
    effects_null();
    // The direction set above has a length of about 2.03; this makes it the unit vector (0.59,
    // 0.49, -0.64), which the field is declared to hold.
    DaylightPosition.Normalise();
    NbLights = NbWorldObjects = NbAddedObjects = 0;

    // 10. Pointer tables, pending updates, script effects. The tables are zeroed already: only
    // the collision shapes start at 6 (none).
    NullSettings();
    // memset can write the value 6 only because an entry is a single byte, which also makes the
    // entry count the byte count. Wider entries would need a loop.
    memset(AddedCollisionShape, 6, SCENE_OBJECTS);
    CleanUpdates();
    init_shaders();
}

ZOR::~ZOR() {
    ReleaseLoadState(*this);
    // Has to come before the members are destroyed: a std::thread in CompressionThreads that is
    // still joinable at its destruction ends the program, and a running job still writes into a
    // texture slot.
    WaitThreads();
    ReleaseBuiltinEffects();
    FreeSplatEffects();
    FreeTetra();
    CleanGenerators();
    delete[] RandomShadowTable;
    delete VegetalShadowContext;
    // Holds 262,144 bytes, which is one full lightmap page at the largest side: 256 x 256 texels
    // of 4 bytes. It comes from malloc, hence free and not delete[].
    free(WorkBuffer);
    // Texts never set are null, which free accepts.
    for (char*& t : ScriptTexts) {
        free(t);
        t = nullptr;
    }
    free(Comment);
    DeleteSceneMesh(VoxelMesh);
    ReleaseSceneBuffer(VoxelVB);
    DeleteSceneMesh(WaterVoxelMesh);
    FreePVS();
    free(Thumbnail);
    DeleteAllInsideFiles();  // the embedded files' bytes
    delete[] LightRecords;
    PortionEdges.Free();
    FoundLights.Free();
    // Worlds a script left (a scene freed while its script runs).
    for (int i = 0; i < SCENE_OBJECTS; i++) DestroyEnvPhysic(i);

    // Must stay after the loop above, because DestroyEnvPhysic reads and clears EnvPhysic, which
    // lives in one of these blocks.
    FreeTables(this);
    delete[] ShadowMapLists;
    // Waits for the packed-object jobs before releasing their records, so the LZBusy flags may be
    // deleted only after it.
    FreeLZ();
    delete[] LZBusy;
}
