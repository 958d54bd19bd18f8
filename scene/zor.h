// The scene class ZOR: everything one scene file describes and that the editor, the renderer and
// the game script work on, in fixed-capacity tables addressed by index.
//
// Tables. World object n is valid for 0 <= n < NbWorldObjects, added object n for 0 <= n <
// NbAddedObjects; every per-object table has 8192 entries and an entry past its count is null or
// stale. -1 means none in index fields, null an empty entry. The per-object tables, the clone
// records and the other large tables are allocated zeroed, once, by the constructor (Nodes alone
// is 8192 x 1024 pointers); only the 448-slot texture tables lie inside the object. A ZOR is
// therefore small enough for the stack, and its big tables cost address space rather than
// resident memory until they are written.
//
// Ownership. The scene owns every mesh, vertex buffer, tree and buffer a table points to, unless
// the table is a reference. Deleting a mesh is CObject3D::Free then delete (the destructor frees
// the embedded physics body's trees); releasing a buffer is CVertexBuffer::Release then delete;
// a tree is freed with CTree::Free and deleted. Two added objects may share one AddedVB or
// AddedEdgesVB: before one is released the others are searched and, if one holds the same
// pointer, only this entry is cleared. While an added mesh's ImpostorGroup is 0 or more its
// AddedVB and AddedEdgesVB belong to the impostor group and are only cleared, never released.
//
// Threads. Loader threads (textures, bump maps, packed objects, lightmaps) write into the tables
// while the main thread waits for them; PNG compression jobs write one slot's PNG copy each. The
// flags they hand work over with are atomics (compression flags, pending updates, the buffers'
// in-use marker); everything else here runs on the main thread.
#pragma once

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "core/list.h"
#include "core/maths.h"
#include "render/effect.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CObject3D;
class CFace;
class CVertexBuffer;
class CPhysicJoint;
class C3DAPIBASE;
class CPhysicObject;
class CBSPLight;
class CGenerator;
class CContextEffectParameters;
class CLightAPI;
class CPhysic;
class CTriangles;
class CVegetal;
class Fonction;
class SecondaryScene;
class MyFILE;
struct LZPool;

constexpr int SCENE_OBJECTS = 8192;     // world objects, added objects, plants
constexpr int SCENE_ENV_CREATION = 32768;  // bytes of the physics environments' creation table
constexpr int SCENE_TEXTURES = 448;     // texture slots, and bump slots in parallel
constexpr int SCENE_CLONES = 16384;
constexpr int SCENE_LINKS = 256;
constexpr int LINK_CHILDREN = 32;
constexpr int SCENE_LIGHT_BSPS = 256;
constexpr int SCENE_WORKERS = 32;       // per-worker light trees and generators
constexpr int SCENE_MATERIALS = 4096;
constexpr int SCENE_USER_SHADERS = 64;
constexpr int SCENE_LIGHT_OPTIONS = 1024;
constexpr int SCENE_EFFECT_SLOTS = 173;
constexpr int SCENE_SEGMENTS = 2048;
constexpr int FIX_BONES = 32;           // bone references Fix_bugs counts (ids below this)
constexpr int FIX_NEIGHBOURS = 125;     // neighbours per vertex Fix_bugs collects
constexpr int SCENE_SHADOW_LISTS = 128;
constexpr int SCENE_FILE_HEADER = 360;
constexpr int SCENE_WORK_BUFFER = 262144;
constexpr int SCENE_LZ_JOBS = 16384;
constexpr int SCENE_DEFORMABLES = 1024;  // deformables of the script's physics
constexpr int SCENE_TABLE_BLOCKS = 96;  // blocks of the fixed tables (zor.cpp), with room for more

// Render texture numbers of slot s (see InfoTexture).
constexpr int TEXTURE_GLOW = 2048;      // 2048 + s: glow texture
constexpr int TEXTURE_LIT = 2944;       // 2944 + s: lit copy
constexpr int TEXTURE_BUMP = 448;       // 448 + s: bump texture (normal map)
constexpr int TEXTURE_RELIEF = 2496;    // 2496 + s: relief texture
constexpr int TEXTURE_HORIZON = 1120;   // 1120 + s: horizon texture

// A file kept inside a scene: its name as added, its bytes (malloc, owned) and their count.
struct ZORFile {
    char name[1024];
    char* data;
    int size;
    char text[1024];  // second text, empty at creation

    // Frees the old bytes and reads the whole file; false (no bytes) when it cannot be read.
    bool loadfromdisk(const char* path);
};

// One texture slot or bump slot. A bump slot uses used, pixels (one height byte per pixel),
// pixels512, width, height, png/jp2 with their sizes, normalMap, status and fullSize. The slot
// owns pixels, pixels512, png, jp2, glowPixels and normalMap.
struct InfoTexture {
    uint8_t used = 0;
    uint8_t alpha = 0;                 // the image carries its own alpha
    unsigned char* pixels = nullptr;   // RGBA, row-major (bump: width x height heights)
    unsigned char* pixels512 = nullptr;  // 512 x 512 reduced copy
    int32_t width = 0, height = 0;
    uint8_t opacity = 100;             // percent; images without alpha get opacity x 255 / 100
    uint8_t glowMode = 0;              // 0 none, 1 cube, 2 square, 3 per-channel gains
    uint16_t glowValue = 0;            // mode 3 gains: red bits 0-3, green 4-7, blue 8-11
    unsigned char* png = nullptr;      // colour: a PNG file image; bump: heights packed by LZ
    unsigned char* jp2 = nullptr;      // JPEG 2000 codestream, used instead of png when present
    int32_t pngSize = 0;
    int32_t jp2Size = 0;
    int32_t kind = 0;                  // 0 plain, 1 animated, 2 light-emitting
    int32_t kindValue = 0;
    uint8_t generated = 0;             // filled by the program rather than from an image
    unsigned char* glowPixels = nullptr;  // glow copy made while decoding, released by the upload
    unsigned char* normalMap = nullptr;   // bump: prepared normal map, consumed by CreateBumpMap
    uint16_t status = 0;               // bit 0 keep compressed, switchable; bit 1 no peek
    uint8_t fullSize = 1;              // the render texture shows the full-size image
    uint32_t averageColor = 0;         // written when the scene is saved
};

// One link record: a parent object carrying up to 32 children with their offsets.
struct LinkRecord {
    int16_t Parent;
    int16_t Children[LINK_CHILDREN];
    CVector Offsets[LINK_CHILDREN];
    int32_t WorldLink;                 // 0 added objects, else world objects
    int16_t NbChildren;
};

// One clone: an entry of the clone table that draws an object of the scene again.
struct InfoClone {
    CVector Position, Rotation, Scale, TagPosition;
    unsigned char TagDirty, Drawn;
    int16_t WO;                        // copied object, -1 free record
    int8_t Type;                       // 0 world, 1 world ghost, 2 added, 3 added with morphs
    unsigned char Shadow;
    int16_t Key1, Key2;
    float T1;
    int16_t SndKey1, SndKey2;
    float T2, T;
    unsigned char TwoAnims, PivotMode, OnGround;
    int16_t ShaderNumber, ShadowedShaderNumber;
    Fonction* ShaderFunction;
    Fonction* ShadowedShaderFunction;
    Fonction* PreShader;
    Fonction* PreShaderShadows;
    Fonction* GenerateFunction;
    Fonction* MethodFunction;
    CMatrix WorldMatrix;
    CMatrix* Pivots;                   // owned (new[])
    int16_t Tag;
    int16_t DeformableData[2];
    unsigned char Visible, NearVisible, DrawEnviro, ExteriorPending, OnlyShadow;
    int DrawStatus;
    CVector4 VSParams, PSParams;
    int Values[4];
    float FloatValues[4];
    int Param;
    int OptimizedOcclusion;
    float OcclusionRadius;
    CVector OcclusionOffset;
    float Height;
    CPhysicObject* Physics;            // owned
};

// One extra transform of an added object (getPositionAdded1..4 and their family).
struct AddedTransform {
    CVector Position, Rotation, Scale;
};

// Occlusion data of an added object for its clones (setCloneOptimizedOclusion).
struct AddedOcclusionRecord {
    int Computed;
    float Radius;
    CVector Centre;
};

// Impostor record of addPropImpostor: the added object it shows (Source) at its own placement
// (Euler degrees), its radius, and its physics body (owned, with the body's Mesh).
struct ImpostorProperties {
    CPhysicObject* Body = nullptr;
    CVector Position = {0, 0, 0}, Rotation = {0, 0, 0};
    int16_t Source = -1;
    float Radius = 1.5f;
};

// One shadow-map pass list.
struct ShadowMapList {
    CList<int> Objects;
};

// One bone segment of the last tree listed: a bone from a node to one of its children, or a
// point segment (A = B, NodeB -1) at a node without children.
struct BoneSegment {
    CVector A, B;                       // start, end
    int16_t NodeA;                      // first node id
    int16_t NodeB;                      // second node id, -1 for a point segment
    float Weight;                       // the first node's child count for a bone, 1 for a point
};

// The link list of one world object: the world objects it touches or holds (CalcLinks).
struct ZoneLinks {
    int16_t Neighbours[64];
    int8_t NbNeighbours;
};

// One directed outline edge of a portion of occluding faces, in the generator's numbering.
struct PortionEdge {
    CVector A, B;                       // corners, in the winding of their face
    int Neighbour;                      // generator face across the edge, -1 none
    int IndexA, IndexB;                 // generator vertex indices of A and B
    int Used;                           // 1 once a contour took the edge
};

// A key and the index that travels with it (ZOR::QuickSort orders by descending key).
struct sort_value {
    float key;
    int32_t index;
};

class ZOR;
// Holds a scene's mark walks for the calling thread while it lives: link, partition, visibility
// and shadow-tree builds write marks into the shared objects, so a second thread's build on the
// same scene is refused (Held() false, with a message) instead of mixing its marks in. Nested
// walks of the holding thread pass.
class SceneWalk {
public:
    SceneWalk(ZOR* scene, const char* what);
    ~SceneWalk();
    bool Held() const { return held; }
    SceneWalk(const SceneWalk&) = delete;
    SceneWalk& operator=(const SceneWalk&) = delete;

private:
    ZOR* z;
    bool held, outer;
};

// Releases a plant record of the scene (CVegetal::clean on the plant, its parameter block when it
// owns one, then the plant); set by the plant generator's library, null until it is linked. A
// scene can hold plants only once that library made them.
extern void (*VEGETAL_RELEASE)(CVegetal* plant, bool ownsParameters);
// True when the plant's first 32-bit field is 0 (the shared loading frees only such plants).
extern bool (*VEGETAL_FREEABLE)(CVegetal* plant);
// CVegetal::freeUnusefullStuffs: frees a plant's build data that drawing does not need.
extern void (*VEGETAL_FREE_UNUSEFUL)(CVegetal* plant);

// One page a lightmap worker computed, waiting for the upload: size code (1 quarter, 2 half,
// 4 full size) and its texels (4 bytes each, malloc, owned by the node).
struct PendingLightmap {
    int Size;
    unsigned char* Pixels;
};

// A world object's lit copy in the making: the copy it starts from (turned the right way round
// when Turned), whole or, when many objects stand in or on it, cut into the cells of a grid whose
// parts are baked apart (each part's shadow trees then stay those that reach it) and joined in
// part order, so that the copy is the same whichever thread bakes which part and in what order.
struct LitCopy {
    std::vector<CObject3D*> Parts;      // owned: the parts to bake, then baked
    std::vector<unsigned char> Failed;  // by part: 1 when a re-triangulation failed there
    bool Turned = false;
    std::atomic<int> Left{0};           // parts not baked yet, counted down by the workers

    LitCopy() = default;
    LitCopy(const LitCopy&) = delete;
    LitCopy& operator=(const LitCopy&) = delete;
    ~LitCopy();
};

// The lightmap work of one world object: the chart frames of its reservation (new[], until its
// charts are computed), its first reserved number (moved past its charts once they are), its chart
// count, and the pages waiting for the upload (8 per chart at the chart's place, made ready by the
// reservation: masks 1 to 7, then the direction map).
struct LightmapSurface;  // the faces and corner normals of smooth charts (scene/lightmaps.cpp)
struct ObjectLightmaps {
    CVector* Charts = nullptr;
    std::shared_ptr<const LightmapSurface> Surface;  // null when every chart is planar
    int FirstLightmap = 0;
    int ChartCount = 0;
    std::vector<PendingLightmap> Pending;
    std::vector<int> Density;  // by chart (from 1): the density its pages were made at

    ObjectLightmaps() = default;
    ObjectLightmaps(ObjectLightmaps&& o) noexcept
        : Charts(o.Charts), Surface(std::move(o.Surface)), FirstLightmap(o.FirstLightmap), ChartCount(o.ChartCount),
          Pending(std::move(o.Pending)), Density(std::move(o.Density)) {
        o.Charts = nullptr;
        o.Pending.clear();
    }
    ObjectLightmaps(const ObjectLightmaps&) = delete;
    ObjectLightmaps& operator=(const ObjectLightmaps&) = delete;
    ~ObjectLightmaps() { Release(); }
    // Frees the chart frames and the pending pages.
    void Release();
};

// What the frame preparation writes for one object each frame (ZOR::SetFrame).
struct ObjectFrame {
    int FrameVisible = 0;               // drawn in this frame
    int FrameInView = 0;                // counts for lighting and shadows in this frame
    int ContainerWO = -1;               // static world object whose box holds it, -1 none
    int NearestWO = -1;                 // exterior added objects outside every box: nearest world object
    int Lights[3] = {-1, -1, -1};       // its three lights, nearest first; -666 first: the day light
    unsigned char DrawMark = 0;         // reached or drawn in the current pass
    unsigned char RecursionMark = 0;    // made visible by the mirror recursion
    unsigned char SlotDone[3] = {0, 0, 0};  // the slot's light has been added this frame
    unsigned char TreeDrawn = 0;        // world objects: drawn as a bone tree; added: day-lit
    unsigned char ExteriorDrawn = 0;    // added: the ambient layer took the exterior draw
    unsigned char ShadowReceiver = 0;   // receives the shadow of the current map
    unsigned char ShadowReach = 0;      // added: within the range of the last four-map light
};

// The kind of light pass the script hooks see (-666 a day-light pass, 1 a point-light pass of a
// frame); written by the shadowed light passes only.
extern int globalActualLight;

// A light of the shadow-map frames' light lists: the world objects it reaches.
struct wolight {
    CList<int> Objects;
};

// One mirror plane of a frame: the world objects whose reflection planes lie in it (the first
// gave the plane), and the blur count and step of its reflected view.
struct refl {
    std::vector<int> Objects;
    int Index = -1;
    CPlane Plane = {0, 0, 0, 0};
    int Blur = 0;
    float Step = 0;
};

// One light of a light group of the stencil frame: the world objects that take it in the
// group's slot, with its receivers.
struct LightGroupNode {
    int Light;
    std::vector<int> Objects;
};

class CTextureAPIContainer;
class CLightmap;

class ZOR {
public:
    ZOR();
    ~ZOR();
    ZOR(const ZOR&) = delete;
    ZOR& operator=(const ZOR&) = delete;

    // ---------------------------------------------------------------- camera, view and lighting
    CVector SceneCamera, SceneTarget;   // not set by the constructor
    int SurfaceMode;
    int Glow;                           // glow strength
    int ToggleAdded;                    // this scene's copy of TOGGLE_ADDED
    int GroupMasks[4];                  // bit k: objects of group k drawn while group is current
    int GroupSelected[4];               // per group, the selected object when another became current
    unsigned char GroupAdded[4];        // per group, TOGGLE_ADDED then
    unsigned char* LoaderBuffer;        // malloc, kept by the loader, freed by a clean
    BoneSegment* Segments;              // 2048 (bone segments of the last tree listed)
    CVector HitPoint, ClosestPoint;
    int NbSegments;
    float Fog[3];
    int FogMode;
    unsigned char SegmentsLeafEnds;
    CRGBA UnderwaterColor;
    CRGBA Ambient;
    CRGBA AmbientSecond;
    float DaylightColor[3];
    CVector DaylightPosition;           // normalised
    float DaylightScale;
    float BoxParameter;                 // box, light-BSP and lightmap computations
    unsigned char SegmentsFromReference;
    float NodeSize;
    C3DAPIBASE* RenderDevice;
    int LightmapSize;
    int EditorViewValues[2];
    CList<int> RecordList;              // the scene's embedded record list
    CList<SecondaryScene*> SecondaryScenes;  // registered secondary scenes (not owned)
    CGenerator* LightGenerator;
    CGenerator* WorkerGenerators[SCENE_WORKERS];
    char FileHeader[SCENE_FILE_HEADER];

    // ---------------------------------------------------------------- texture and bump slots
    InfoTexture Textures[SCENE_TEXTURES];
    InfoTexture Bumps[SCENE_TEXTURES];
    // Full-size pixels of slots that show their 512 x 512 copy; cleared when the pixels go.
    unsigned char* FullSizeTexturePixels[SCENE_TEXTURES];
    unsigned char* FullSizeBumpPixels[SCENE_TEXTURES];
    // Change marks (pending updates): set to 1 by any thread when a slot's content is replaced;
    // the script texture pass uploads the pixels or rebuilds the bump map and clears them.
    std::atomic<int> TextureUpdate[SCENE_TEXTURES];
    std::atomic<int> BumpUpdate[SCENE_TEXTURES];
    // 1 while a PNG compression job of the slot runs (its worker clears it).
    std::atomic<int> CompressionPending[SCENE_TEXTURES];
    std::thread CompressionThreads[SCENE_TEXTURES];  // joined by WaitThreads
    int TextureStatus[SCENE_TEXTURES];  // from the attribute text (StatusIT)
    int BumpStatus[SCENE_TEXTURES];
    unsigned char Unpacked[SCENE_TEXTURES];  // 1 once UnpackTexture decoded the slot
    int StatusOff;                      // 1: status keywords ignored (until a load clears it)
    int16_t TextureDetail[SCENE_TEXTURES];       // texture-detail pass and compression
    // The scripts' detail streaming of each slot's texture and bump map: 0 idle, -1 a decode
    // runs, 1 decoded and waiting for its upload.
    int16_t TextureDetailState[SCENE_TEXTURES];
    int16_t BumpDetailState[SCENE_TEXTURES];
    int16_t TextureHundred[SCENE_TEXTURES];       // 100 each
    InfoTexture BackupTextures[SCENE_TEXTURES];
    InfoTexture BackupBumps[SCENE_TEXTURES];

    // ---------------------------------------------------------------- counts
    int NbLights;
    int NbWorldObjects;
    int NbAddedObjects;
    // The added count when the running script started (or the scene was loaded as a secondary
    // scene): objects from this index on were made by the script.
    int BaseAddedCount = 0;

    // Auto-saving parameters (SetAutoSavingParameters).
    char* AutoSaveName;
    unsigned char AutoSaveA;
    int AutoSaveB;
    unsigned char AutoSaveC;
    int AutoSaveD;

    CObject3D** MaterialContexts;       // 4096: material meshes of the effect contexts (owned)

    // ---------------------------------------------------------------- per-object switches
    unsigned char* AddedVisible;
    unsigned char* WorldVisible;
    unsigned char* AddedShadowsToggle;
    unsigned char* WorldShadowsToggle;
    unsigned char* AddedAnimated;
    unsigned char* WorldAnimated;
    AddedOcclusionRecord* AddedOcclusion;

    anim_class* AnimContainer;          // the scene's keyframe record (Anim for the edited scene)
    unsigned char AnimLoaded;

    CList<ZORFile> InsideFiles;

    InfoClone* Clones;                  // 16384
    ImpostorProperties** ImpostorProps; // 8192 (owned)
    CVertexBuffer* UserShaders[SCENE_USER_SHADERS];
    char UserShaderNames[SCENE_USER_SHADERS][128];
    // The vertex format each shader slot was created for (-1 the file's own, 0 normal, 1 morph,
    // 2 tree, 55 quads): the check of a saved shader compiles it behind that format's header.
    int UserShaderKinds[SCENE_USER_SHADERS];
    int* WorldMethods;
    int* AddedMethods;
    unsigned char* WorldSmoothing;

    // ---------------------------------------------------------------- world objects
    CTree** WorldTrees;
    CTree** SavedWorldTrees;
    CVector* SavedWorldPositions;
    CVector* SavedWorldRotations;
    CNode* (*Nodes)[1024];              // 8192 x 1024: the object's skeleton in walk order
    int16_t* NbNodes;
    CObject3D** WorldObjects;
    CObject3D** WorldParts;
    CObject3D** WorldSecondParts;
    CObject3D** AddedObjects;
    // Meshes of the script's physics environments, owned (the scene's clean-up frees them):
    // PhysicEnvObjects[i] and PhysicEnvAdded[i] the collision copies of world object i and of added
    // object i (freed by the script's stop), PhysicEnvObjectsVoid[i] the fixed mesh of environment
    // i (kept from one run to the next until a creation on the same number replaces it).
    CObject3D** PhysicEnvObjects;
    CObject3D** PhysicEnvObjectsVoid;
    CObject3D** PhysicEnvAdded;
    int* PhysicEnvAddedMesh;            // the collision-mesh number of PhysicEnvAdded[i] in its world
    CObject3D* WaterVoxelMesh;
    CVertexBuffer** AddedEdgesVB;
    CVertexBuffer** WorldBonesVB;
    CVertexBuffer** WorldDynamicVB;
    CVertexBuffer** WorldEdgesVB;
    CVertexBuffer** AddedVB;
    CVertexBuffer** WorldMorphVB;
    CVertexBuffer** AddedEditVB;
    CVertexBuffer** AddedDiffuseVB;
    CVertexBuffer** PointCloudVB;
    CVertexBuffer** VegetalShadowMaps;
    CVertexBuffer** LightMaps;
    unsigned char** VegetalShadowMapData;
    int16_t* VegetalShadowMapSizes;

    LinkRecord Links[SCENE_LINKS];
    int NbLinks;

    // Clean flags (1 = clean): what the resets free.
    int CleanWorldObjects, CleanAddedObjects, CleanLights, CleanVegetals, CleanTextures;
    int CleanInsideFiles, ReleaseDataBlocks;

    unsigned char* AddedCollisionShape;  // 0 box tree, 4 sphere, 6 full mesh; 1, 2, 3, 5 mesh
    CBSPLight* BaseBSP;
    CBSPLight* LightBSPs[SCENE_LIGHT_BSPS];
    CBSPLight* (*WorkerLightBSPs)[SCENE_LIGHT_BSPS];  // 32 x 256
    CBSPLight* WorkerBaseBSPs[SCENE_WORKERS];
    CList<int> LightListBSP, LightListSearch;
    unsigned char* WorkBuffer;          // 262,144 bytes, lightmap computation
    // Polar-mapping tetrahedra of the effects (FreeTetra); borrowed from another scene when set.
    CVertexBuffer* PolarTetraVB[4];
    CObject3D* PolarTetraMesh[4];
    CVertexBuffer* PolarTetraEffect;
    unsigned char PolarTetraBorrowed;

    // ---------------------------------------------------------------- editor state
    int ViewAngleA, ViewAngleB;         // editor view orbit, 1/4096 turn
    float ViewDistance;
    int CurrentWorldObject;             // selection of the editor's current mode, -1 none
    int SecondSelectedObject;
    int PreviousWorldObject = -1;       // the editor's previous current object
    int RememberedSelections[4] = {-1, -1, -1, -1};  // four selections the editor keeps (-1 none)
    CVector Cursor3D = {0, 0, 0};       // the editor's 3D cursor
    unsigned char ImpostorsOn = 1;      // impostors drawn (the information panel says "No Imps" when 0)
    int RenderMode = 0;                 // the editor's view: 0 editing, 1 rendered (lighting computed)
    int SuperRenderMode = 0;
    int FaceCreationMode = 0;           // the editor builds faces from clicked vertices
    int AddedAnimationState[8192];      // per added object, -666 while an animation starts
    int SceneId;                        // current scene group 0-3
    int BoundsFromStorage;
    int LightBulbs;                     // light-bulb display switch
    int EditorState3;
    AddedTransform* (*AddedTransforms)[4];  // 8192 x 4 (owned)
    CVegetal* (*Vegetals)[2];           // 8192 x 2: first and second model of each plant
    unsigned char** VegetalRecords;     // 8192 parameter records (malloc, owned)
    int NbVegetals;

    // ---------------------------------------------------------------- render parameters
    float ShadowVolumeLength;
    float ZFar, ZFarShadows, ZFar3;     // view and shadow-casting far distances
    int ShadowMapSizes[2];
    int EnvironmentTexture;
    int BumpMapping;                    // normal maps from the heights
    int Displacement;                   // relief and horizon textures
    int Overglow;                       // colour textures also get glow textures
    int TextureShift;                   // texture-number offset of the scene's draws (the device's follows it)
    float ParticlesFar;                 // far distance of the particle systems' draws
    unsigned char DrawingStarted;       // 1 once a played frame started drawing the scene
    int LitCopies;                      // lit copies made (set by the video set-up)
    int RawRetention;                   // 0 frees play-unneeded pixels; 555 also drops heights
    int LightmapsOn;
    int HighPrecision;
    int VegetalShadowTexture;           // first texture number of the plant shadow maps
    char RawSwapPath[1024];             // raw swap file; empty: none
    int RawSwapState;                   // 1 pixels in memory, 0 on disk
    unsigned char DaylightOn, LightsOn; // daylight and lights switches of the render passes
    int LightSearch[3];
    // Script hooks of the light passes (null: none), run with Fonction::intExecute: before the
    // day light's and a point light's pass, after the self-shadowed clones, after the added
    // objects, after the pass; PreShaderDynamic and AfterShaderDynamic around dynamic lights.
    // Before a hook runs the pass publishes the light it draws in the four PreShader* ints.
    Fonction *PreShaderExterior, *PreShaderLighting, *PreShaderDynamic;
    Fonction* PreShaderAfterClones = nullptr;
    Fonction* PreShaderAfterTime = nullptr;
    Fonction* AfterShaderExterior = nullptr;
    Fonction* AfterShaderLighting = nullptr;
    Fonction* AfterShaderDynamic = nullptr;
    int PreShaderLightIndex = 0, PreShaderShadowing = 0, PreShaderDetails = 0, PreShaderLightType = 0;
    int EditorPanelInts[4];
    unsigned char EditorPanelBytes[4];
    unsigned char KeepLights;           // set by the loader just before ResetWorldObjectsAnd
    unsigned char DrawPassLights;       // while set, resets keep the device's light count
    int NbRestore;                      // objects to restore
    char EditorBlock[4096];             // cleared by Clean
    unsigned char EffectReferences[1024];
    unsigned char RegisteredShaders[512];
    int KeyframeSuspend, PlayState, ImportMode;

    CContextEffectParameters EffectContexts[7];  // parameter sets of the built-in effects
    CVertexBuffer* EffectSlots[SCENE_EFFECT_SLOTS];
    char* ScriptTexts[4];               // malloc
    char* Comment;                      // the scene's comment text (malloc)
    int AnimHeaderKind;                 // the animation byte of the file header (1: camera kind)
    int VertexSelection;                // the editor's vertex-selection mode (tools act on marked vertices)
    int FaceSelectionMode;              // the editor's face-selection mode (tools act on marked faces)
    int PickViewWidth, PickViewHeight;
    CVector SceneBaseRotation, SceneBaseTranslation;
    CMatrix SceneBaseMatrix;
    int NbClones;
    // Clone records prepared by resetClone so far (the records from it on are still the zeroes of
    // a new scene's table, which no one reads: a clone record is prepared before it is used).
    int ClonesPrepared = 0;
    unsigned char ClonesOn;             // the referent manager rebuilds virtual-object clones (1)
    int ReferentCount;                  // virtual objects using this scene as referent scene
    float* SoftPenumbra;                // 1024, 0.042
    int* LightShadowOptions;            // 1024
    // The body of added object i in the script's physics and the environment it is a body of
    // (-666: none; every script start and stop sets -666).
    CPhysicObject** AddedPhysicBodies;
    int* AddedPhysicSlot;               // -666; negative: not in the physics environment
    // The script's physics environments, SCENE_OBJECTS of them by environment number (by
    // convention a world object's): their worlds (owned: made by the script's physics built-ins,
    // destroyed by the script's stop and by the scene's destructor), the frame time each one's
    // sub-step mode accumulated and its key time, what its fixed mesh follows (-1 nothing, a world
    // object, 666 an added object), the script function run after each of its steps (null: none);
    // the creation table of the environments (SCENE_ENV_CREATION bytes, emptied by every script
    // start) and whether a script steps physics now.
    CPhysic** EnvPhysic;
    float* EnvSubstepTime;
    float* EnvKeyTime;
    int* EnvTransformationWO;
    Fonction** EnvCollisionFunction;
    unsigned char* EnvCreation;
    unsigned char PhysicsRunning = 0;
    // Environment e's world gone: once no step of it runs, its bodies, meshes, planes, joints and
    // particles are let go, its workers stopped and joined, the world deleted and the entry
    // emptied. Nothing for a number outside the table or without a world.
    void DestroyEnvPhysic(int e);
    // The script's deformables: bone trees of world objects (or of clones) turned into jointed
    // sphere bodies, SCENE_DEFORMABLES of them, numbered 0 to DeformableCount - 1. Per
    // deformable: its spheres (added objects first to end - 1), its environment, the world
    // object it was made from, its range of the world's base joints, the object's Euler angles
    // at conversion, and its mode (1 plain, 0 spring, fixed-up or smooth); per world object the
    // deformable made from it. Emptied by every script stop.
    struct DeformableRange {
        int first, end;
    };
    int DeformableCount = 0;
    DeformableRange* DeformableAdded;
    int* DeformableEnv;
    int* DeformableWO;
    DeformableRange* DeformableJoints;
    CVector* DeformableEulers;
    int* DeformableMode;
    int* WODeformable;                  // SCENE_OBJECTS
    // Per added object: the first joint of the joints its link text and the link built-ins
    // attached to it (a record of its environment's world, not owned), null none.
    CPhysicJoint** AddedJointChain;
    int* TextureCollision;              // 8192, 1
    CObject3D* VoxelMesh;
    CVertexBuffer* VoxelVB;
    ShadowMapList* ShadowMapLists;      // 128
    int* WorldTags;
    int* AddedTags;
    int* AddedLinkIndex;  // per added object: the added object it is linked to, -1 none
    int PointCloudSize;
    int PointCloudTexture;
    // Material walks of a draw the device makes from a buffer's twin (its LowDetail buffer while
    // the device's LOD switch is on) tag the twin's groups (1; the script start sets it).
    unsigned char SameShaderForLOD;
    int InverseCulling;                 // the current pass draws mirrored geometry (culling inverted)
    float IntensityTable[256];          // 50 x sqrt(i / 255)
    int* RandomShadowTable;             // new[] by RandomShadows
    int LZJobCount, LZThreads;          // packed-object jobs of the loader: started, worker budget
    std::atomic<unsigned char>* LZBusy; // 16384
    LZPool* LZJobs = nullptr;           // their records and workers (made by the first job)
    const char* LZHeader = nullptr;     // the file header the jobs' records follow (else FileHeader)
    int LoadedLightmaps = 0;            // lightmaps the last load's block held (kept by the device or dropped)
    // The blocks the fixed tables above live in, released together by the destructor.
    void* TableBlocks[SCENE_TABLE_BLOCKS] = {};
    size_t TableBytes[SCENE_TABLE_BLOCKS] = {};
    int TableCount = 0;

    // ---------------------------------------------------------------- render options and frame state
    // The options and what sets them (SetParams codes, SetMode values):
    //   LightmapSingleSlot       1 -> 1, 2 -> 0     only the first light slot goes into lightmaps
    //   LightmapSingleSlotLoad   5 -> 1, 2 -> 0     read by scene loading
    //   RandomShadowGrid         3 -> 0, 4 -> 1     random occlusion grid of the lightmaps
    //   LitCopies                6 -> 1             bump maps made for textures
    //   AddedObjectsOn           7 -> 0, 8 -> 1     the shadow passes draw added objects
    //   VegetalShadowQuality     9 -> 1, 10 -> 0, 13 -> -1
    //   RawRetention             11 -> 1, 12 -> 0, 29 -> 555   texture pixels kept in RawSwapPath
    //   DeferredTextures         14 -> 1, 15 -> 0
    //   DynamicLighting          16 -> 1, 26 -> 0   shadow-caster buffers and the dynamic lights
    //   VegetalShadowMode        17 -> 0, 18 -> 666, 21 -> 1332   0: only leaves cast
    //   SkipFirstPass            19 -> 1, 20 -> 0   no plain first pass over world objects
    //   CoarseVegetalShadowTest  22 -> 0, 23 -> 1   plants tested by box, not by shadow map
    //   WorldBuffers             24 -> 1, 25 -> 0   read by scene loading
    //   ConeCapTest              27 -> 1, 28 -> 0   shadow volumes skip caps outside the cone
    //   WaterEffect, WaterEffectBump   30 -> (1, 0), 31 -> (0, 0), 36 -> (1, 1)
    //   DaylightSpot             32 -> 1, 33 -> 0
    //   ShowAddedCopies          34 -> 0, 35 -> 1
    //   LightmapResolutionMode   SetMode 666 -> 1, 667 -> 0
    //   Reflections              SetMode 668 -> 1, 669 -> 0 (mirror buffers)
    //   RenderMode               SetMode, any other value (the editor's view, above)
    // The day light is DaylightPosition (the direction it travels), DaylightColor and DaylightOn;
    // the drawing surface SurfaceMode; the dump file of texture pixels RawSwapPath.
    int LightmapSingleSlot, LightmapSingleSlotLoad, RandomShadowGrid, AddedObjectsOn;
    int VegetalShadowQuality, DeferredTextures, DynamicLighting, VegetalShadowMode, SkipFirstPass;
    int CoarseVegetalShadowTest, WorldBuffers, ConeCapTest;
    unsigned char WaterEffect, WaterEffectBump, DaylightSpot, ShowAddedCopies;
    int LightmapResolutionMode, Reflections;
    unsigned char ReflectionPlaneActive;  // a script reflection plane is set
    // The exterior reflection of the editor's rendered view: the mirror world object (-1 none);
    // the options that give the reflection its own surface (no object left out of it), draw its
    // pass in low detail and show the day-light sprite in it.
    int MirrorObject = -1;
    unsigned char ReflectionSurface = 0, ReflectionLOD = 0, DaylightSprite = 0;
    int EnviroTexture;                  // precalculated environment map, -1 none
    char* Thumbnail;                    // owned (malloc) from SetThumb on
    int ThumbnailSize;
    int VideoMode;                      // -1 until InitVideo, then 1
    CMatrix CameraViewMatrix;           // view of SceneCamera towards SceneTarget, times EyeMatrix
    CMatrix EyeMatrix;                  // per-eye matrix of the stereo view, identity by default

    // ---------------------------------------------------------------- occlusion (occlusion.cpp)
    float Clipping;                     // half-extent of the screen square a volume must touch
    float ExteriorReflectionOcclusion;  // Clipping of OcclusionWO's mode 666
    float ShadowOrthoSize;              // orthographic light view being drawn, 0 none

    // ---------------------------------------------------------------- light choice (lightselect.cpp)
    int VisibleLightCount;
    int VisibleLights[1024];            // nearest the camera first
    CVector4 VisibleLightSpheres[1024]; // position and 1.2 x range squared
    unsigned char LightTaken[1024];     // TabLight's walk: light already found
    CList<int> FoundLights;             // TabLight's keys (depth, distance, light)
    std::vector<unsigned char> LightWalkVisited;  // TabLight's walk: world object visited
    // LightSearch[2] is the deepest link level TabLight searches (4).

    // ---------------------------------------------------------------- partition and links
    // BoxParameter is the reach of a light (12): links and reach tests use it.
    ZoneLinks* ZoneNeighbours;          // 8192, CalcLinks
    int16_t (*LightCandidates)[15];     // 8192 x 15 gathered lights per object slot
    int16_t (*LightCandidateKeys)[15];
    int8_t* NbLightCandidates;          // 8192
    int* AddedVBKind;                   // 8192: the kind of an added object's main buffer
    int LinkPath[8];                    // TagWorldObjects' path
    // The mark walks of this scene: owner thread (none when free) and nesting depth.
    std::atomic<std::thread::id> WalkOwner;
    int WalkDepth;

    // ---------------------------------------------------------------- PVS and shadowing grid
    unsigned char* PVS;                 // PVSSize x PVSSize bytes, null when none
    int PVSSize;                        // world objects it was built or loaded for
    unsigned char* ShadowGrid;          // nx x ny x nz bytes, x fastest; null when none
    int ShadowGridSize[3];              // -1 when there is no grid
    float ShadowGridScale[3];           // cells per unit
    CVector ShadowGridMin, ShadowGridMax;

    // ---------------------------------------------------------------- light shadow trees
    // BaseBSP is the day light's set, LightBSPs[n] light n's (256), LightGenerator the scratch
    // builder (150,000 vertices, 50,000 faces) the builds fill and release.
    CList<PortionEdge> PortionEdges;

    // ---------------------------------------------------------------- resets (reset.cpp)
    void Clean();
    void ResetWorldObjectsAndTextures();
    void ResetWorldObjectsAnd(int withTextures);
    void CleanAll_Obj_Vb();
    void SetToNull();
    // SetToNull in two halves: the settings, counts and texture slots, then the per-object
    // pointer tables (a walk over every entry, 64 MB of node rows among them, which a new scene's
    // zeroed tables skip).
    void NullSettings();
    void NullObjectTables();
    void CleanRRD();
    void ResetWorldObjectsAndTexturesSuperRendu();
    void CleanAllExceptObjects();
    void SRCleanWO(int n);
    void SRCleanWOAdded(int i);
    void CleanImpostors();
    void CleanKeepTextures();
    void CleanAdded(int n);
    void CleanAddedEdgesDG(int n);
    void CleanImpostorsClones();
    void StartTreePropsDuplicates();
    void ResetTreePropsDuplicates();
    void CleanGenerators();

    // ---------------------------------------------------------------- links (links.cpp)
    // Links b under a with the offset (a record made here is an added-link record, or of the
    // kind given); false, and nothing linked, when a 257th record or a 33rd child would be needed.
    bool setlink(int a, int b, CVector offset);
    bool setlink(int a, int b, CVector offset, float kind);
    // 0 nothing found, 1 a child removed (or b no child) and the record stays, 666 record removed.
    int unlink(int a, int b);
    int unlinkWorld(int a, int b);
    int SingleUpdateLinks(int n);
    int SingleUpdateLinksWorld(int n);
    void CleanHierarchicalLinksAdded(int n);
    void CleanHierarchicalLinks(int n);
    // Before object n is deleted: its links go and the indices above it move down; count - 1.
    int UpdateLinks(int n);
    int UpdateLinksWorld(int n);
    void ReplaceHierarchicalLinksAdded(int from, int to);
    void ReplaceHierarchicalLinks(int from, int to);
    // Writes link depths into the added meshes below n (only into meshes still at depth 0).
    void TagAddedLink(int depth, int n);

    // ---------------------------------------------------------------- inside files (insidefiles.cpp)
    // The first file whose file-name part equals name exactly, or null.
    ZORFile* LoadingInsideFile(const char* name);
    bool IsInsideFile(const char* name);
    bool DeleteInsideFile(const char* name);
    void SavingInsideFile(const char* name, const char* data, int size);
    void DeleteAllInsideFiles();
    void GetAllScriptInsideFiles(const char* text);

    // ---------------------------------------------------------------- slots (textureslots.cpp)
    int GetIndexTextureNotUsed();
    void InitTexture(int slot, const unsigned char* pixels, int w, int h);
    void InitBump(int slot, const unsigned char* heights, int w, int h);
    void EraseTexture(int slot);
    void EraseBump(int slot);
    void FreeTexture(int slot);
    void FreeRenderSideTexture(int slot);
    void FreeBackupTexture(int slot);
    void FreeBackupTextures();
    void InitBackupTextures();
    void SaveBackupTexture(int slot);
    void LoadBackupTexture(int slot);
    void UploadTexture(int slot, unsigned char* pixels, int w, int h);
    void UpdateTextureFromRaw(int slot);
    void CompleteBumpMap();
    double GetTexturesUsage(int mode);
    void WaitThreads();
    // Empties a slot's texture (withBump: also the bump) with its render textures; the shared
    // part of the resets, EraseTexture, EraseBump and FreeTexture.
    void EmptyTextureSlot(int slot, bool rawMode555Frees);
    void EmptyBumpSlot(int slot);

    // ---------------------------------------------------------------- decoding (textureloader.cpp)
    void StatusIT(CObject3D* obj);
    int UnpackTexture(int slot);
    int UnpackTexture(int slot, unsigned int flags);

    // ---------------------------------------------------------------- reloads (texturereload.cpp)
    void ShiftTexture(bool on);
    void ReloadTextureAndBumpMap(int slot);
    void ReloadTextures();
    void ReloadTexturesSnd();
    void ShadowMapsVegetalsReload();
    void SetTextureTo(int slot, int mode);
    void SetBumpTo(int slot, int mode);
    void BlankBumpMap(int slot, int w, int h);
    // A flat 16 x 16 bump map for the slot when it has none.
    void BumpMapVoid(int slot);
    // The rest of a load asked to finish later (SCENE_LOAD_NO_RESET, as the on-the-fly loader
    // loads): the textures left packed (16 x 16 placeholders, decoded by the deferred workers),
    // the missing effects, flat bump maps, the skinned and clone buffers of the world objects.
    void FinishLoad();
    // Added object i's buffers for such a scene, without the normals' preparation.
    void FinishLoadAdded(int i);
    // Frees what only editing needs once the scene is to be played: compressed copies (of slots
    // not shown reduced), glow images, pixels and heights by RawRetention, texture backups, the
    // world objects' lit copies, plant build data; the raw pixels go to RawSwapPath when set.
    void FreeRessourcesForRealtime();
    void FreeRessourcesForRealtimeExceptRawTexture();
    void FreeRessourcesForRealtimeNoPeek();
    void FreeRessourceForRealtimeNoPeek(int slot);
    void FreeRessourcesForRealtimeWorldParts();
    int RawData(int read);
    void FreeRessourcesTextureSingleForRealtime(int slot);
    // The glow texture of a slot from an image: OverglowTexture's remap, or a clone of colour
    // texture slot when there is none.
    void MakeGlowTexture(int slot, const unsigned char* image, int w, int h);

    // ---------------------------------------------------------------- normal maps (normalmaps.cpp)
    unsigned char* CreateRawNormalMap(const unsigned char* heights, int w, int h);
    void CreateBumpMap(int slot, const unsigned char* heights, int w, int h);
    void CreateBumpMapMinima(int slot, const unsigned char* heights, int w, int h);
    void FreeBumpMap(int slot);
    void GenerateFakeBumpTexture(int slot, const unsigned char* heights, int w, int h);
    unsigned char* FakeTexture(int slot, const unsigned char* heights, int w, int h);
    void FastBumpMap(int slot, const unsigned char* heights, int x0, int y0, int rw, int rh);

    // ---------------------------------------------------------------- kernels (imagekernels.cpp)
    void Smooth(unsigned char* image, int w, int h);
    void Conv(int* image, int w, int h);
    unsigned char* CalculateBumpMap(int slot);
    unsigned char* StrechRGBATo512(const unsigned char* image, int w, int h);
    unsigned char* StrechGrayTo512(const unsigned char* image, int w, int h);

    // ---------------------------------------------------------------- picking (picking.cpp)
    // The segment a-b crosses the face's triangle (world positions, seen through its world
    // normal, scaled by s in the Sc form); HitPoint gets the crossing point on true only.
    bool IntersectFace(CVector a, CVector b, CFace* face);
    bool IntersectFaceSc(CVector a, CVector b, CFace* face, float s);
    // ClosestPoint := the foot of p on the line a-b; true when it lies at 0 <= t < 1.
    bool IntSegment(CVector a, CVector b, CVector p);
    // The picking ray through screen point (x, y) from origin hits the object's computed faces.
    bool GetObject(CObject3D* object, float x, float y, CVector origin);
    // The same ray against a box sx x sy x sz centred at position.
    bool TestCube(CVector position, float sx, float sy, float sz, float x, float y, CVector origin);
    // Screen point (x, y) lies strictly inside the circle of projected p, radius size x focal /
    // depth.
    bool TestCubeVect(CVector p, float size, int x, int y);

    // ---------------------------------------------------------------- material overrides,
    // statistics and point clouds (overrides.cpp, pointclouds.cpp)
    // MaterialContexts[material] when material is a number of the table (0 to 4095) with an
    // entry set, else obj.
    CObject3D* GetMaterialObject(CObject3D* obj, int material);
    // Tags the material groups of vb (or of its twin, see SameShaderForLOD): a group whose
    // material (texture number) has an entry in MaterialContexts gets its place k in out, the
    // others -1; out[0] is -1. Returns the number of entries written (1 when nothing is
    // overridden, vb is null or has no groups); out holds one entry per group plus one.
    int GetMaterialRelatives(CVertexBuffer* vb, int* out);
    // Tags every material group of vb (or of its twin) -1.
    void Resetnfo(CVertexBuffer* vb);
    // Every object's RadiusCalc from its radius; an added object of an impostor group takes the
    // radius of the group's added object.
    void SetRadiusCalc();
    // CTree::Centers on every world object's tree.
    void TreesCenters();
    // Adds byte estimates to the six sums: world meshes, added meshes, world buffers, added
    // buffers, second meshes of added objects, added meshes that have one.
    void GetObjectsUsage(double& a, double& b, double& c, double& d, double& e, double& f);
    // Draws world object n, when it has no faces, as a point cloud: light is a light number of
    // the render device, -666 the daylight, -777 the ambient; lit chooses the lit effects.
    void DrawPointClouds(int n, int light, int lit);
    // Draws world object n's points, when it has no faces, into the current shadow map.
    void DrawPointCloudShadowMaps(int n);

    // ---------------------------------------------------------------- bones and skins (skintools.cpp)
    // Lists the segments of node's subtree into Segments (NbSegments of them, at most
    // SCENE_SEGMENTS: a tree that yields more keeps the first 2048 in walk order). From the root
    // with inner 0 the palette is first set: the tree's Reference matrices while
    // SegmentsFromReference is set, else the pose. Bones are drawn in the parent's pose; m is
    // not used.
    void CalcSegmentsNode(CTree* tree, CNode* node, CMatrix m, int inner);
    void CalcSegmentsNode(CTree* tree, CNode* node, CMatrix m);
    int SegmentsNodes = 0;              // node count (palette size) of the tree listed last
    CTree* SegmentsTree = nullptr;      // that tree
    // The id of the node picked at screen point (x, y) with the ray from origin: the first
    // segment in walk order whose cube (side NodeSize x size, at the segment's start placed by
    // m) the ray touches; -1 for none. Leaves SegmentsLeafEnds and SegmentsFromReference at 0.
    int SelectNode(CTree* tree, CMatrix m, CVector, CVector, float x, float y, CVector origin, float size);
    // A yellow marker circle at each node (through DrawCircle); returns 0.
    int AfficheTreeNodes(CTree* tree, CMatrix m);
    // A screen circle around the projected centre, outlined in black, in the device's line
    // batch; nothing for a point at or behind the viewer.
    void DrawCircle(CVector centre, float radius, float r, float g, float b, float depthShift);
    void DrawCircle(CVector centre, float radius, float r, float g, float b);
    // Every vertex of object gets the three nearest nodes (model positions against pivots) as
    // bone references 0 to 2 with weights 0.6, 0.3, 0.1 (reference 3: node 0, weight 0). A tree
    // of one or two nodes repeats the nearest one, so the weights still add up to 1.
    void AffectationWeights2(CObject3D* object, CTree* tree, CMatrix m);
    // A vertex's first bone reference becomes the one most neighbours hold when three or more
    // hold it. Counted: references below FIX_BONES, the first FIX_NEIGHBOURS distinct
    // neighbours. True when a vertex changed.
    bool Fix_bugs(CObject3D* object);
    // BoxLength, BoxRadius and BoxAxis of every node from the vertices whose first or second
    // reference it is (world positions from the object's own placement, nodes placed by their
    // palette matrix and m).
    void CalcApproxCubes(CTree* tree, CMatrix m, CObject3D* object, float factor);
    // Prepares object for the cloth simulation: pin flags (tag2), heights below the top (coef),
    // rotation baked into the model positions, Cloth and Cloth2, and the edge table Edges with
    // each edge's rest length. Edges is made with new here and belongs to the cloth code (the
    // mesh does not free it); a second preparation replaces the table the first one made.
    void MakeObjectDoingLikeClothe(CObject3D* object);

    // ---------------------------------------------------------------- secondary scenes (secondary.cpp)
    // Appends s to SecondaryScenes (twice if registered twice).
    void registerSecondaryScene(SecondaryScene* s);
    // Removes the first occurrence of s from SecondaryScenes (the record stays).
    void deleteSecondaryScene(SecondaryScene* s);

    // ---------------------------------------------------------------- built-in effects (builtineffects.cpp)
    // EffectSlots holds the 173 effect slots, indexed by EffectSlot (effects/builtins.h).
    CVertexBuffer** effectRegistry[128] = {};   // slot of each effect number; 123 to 127 stay null
    CVertexBuffer* effectBackup[128] = {};      // what each registered slot held when last saved
    int32_t effectReplacement[128];             // -1, or the script effect standing in
    unsigned char effectsComplete = 0;          // every effect of the highest method built
    int32_t shadowMethod = 0;                   // 0 stencil edges, 1 shadow mapping, 2 full maps, 3 soft
    int32_t shadowMethodInterior = 0, shadowMethodDynamic = 0;
    unsigned char shadowMethodBuilt[4] = {};
    int32_t bumpSource = 0;                     // "Bump from:" 0 heightmaps, 1 texture + 1
    unsigned char IsSecondaryScene = 0;         // loaded as a secondary scene
    std::vector<CVertexBuffer*> OwnedEffects;   // every effect this scene built, in creation order
    std::vector<ZOR*> EffectBorrowers;          // scenes whose slots hold effects of this one
    std::vector<ZOR*> EffectLenders;            // scenes whose effects this one holds

    // Builds every missing effect of shadowMethod, then registers, backs up, points the current
    // slots at the unshadowed variants and sets the lighting vectors and sampler stages.
    void shaders_init();
    // shaders_init for method 3 (shadowMethod kept), then the effects are lent to the secondary
    // scenes (not by a secondary scene).
    void full_shaders_init();
    // Releases the effects this scene built (emptying borrowers' slots that hold them), empties
    // the slots, the registry and the backups; the next shaders_init builds everything again.
    void shaders_kill();
    void RegisterShaders();
    void BackupShaders();
    void RestoreShaders();
    void MultiShaders();
    void TextureNTplusONEorBump(int bumpFromTexture);
    void UpdateShadersOf(ZOR* other);
    // The polar-mapping tetrahedra (polartetra.cpp): four buffers (PolarTetraVB[t], the faces of
    // tetrahedron face t at their polar coordinates (u, v, 0.5), mapped into that face's map) and
    // the effect that draws them; nothing when the effect exists. Duplicate lends other's set
    // (PolarTetraBorrowed: FreeTetra then only forgets it) and returns this scene.
    void CreatePolarMappingTetra();
    ZOR* DuplicatePolarMappingTetra(ZOR* other);
    // Every script shader slot freed (FreeUserShader), every object's shader contexts cleared and
    // the material records deleted; the slots' names and kinds stay.
    void clean_shaders();
    // Releases and deletes the effect of slot n (0 to 63) and empties the slot, after clearing
    // every reference to it (RepointUserShader to null) so that it is never drawn through one.
    void FreeUserShader(int n);
    // Every reference of the scene to the effect `from` pointed at `to`: the nine lighting and
    // three depth and edge contexts of the world and added objects and the material records, the
    // built-in effects it stands in for and the devices' quad override. With `to` null the
    // contexts are cleared (their slot numbers too), the built-in effects put back and the quad
    // override removed. A recompiled slot (the shader editor's save) moves its users this way.
    void RepointUserShader(const CVertexBuffer* from, CVertexBuffer* to);
    // The script swap of a registered effect: 0, or one of the SHADER_REFERENCE_ failures.
    int setShaderReference(int ref, int shd);
    int restoreShaderReference(int ref);
    // The registry, backups, replacement markers and owned effects of a new scene.
    void effects_null();
    // Row `row` of the creation table when its slot is empty; true when it built it.
    bool BuildBuiltinEffect(int row);
    void ReleaseBuiltinEffects();

    // ---------------------------------------------------------------- services of later parts
    // (sceneservices.cpp): what the constructor and the resets call of the effects, lighting,
    // clone and loader code; functions of those parts that are not built yet fail loudly.
    void shaders_null();
    void init_shaders();
    void SetLowPrecision();
    // The empty clone record n (before a clone is made in it), and every prepared record.
    void resetClone(int n);
    void resetClones();
    int InitLZ();
    // Packed-object jobs (scenefile.cpp). LZGetAdded hands one packed frame (frameLength bytes at
    // frame, kept by the caller until the wait) to the workers, which decode it into `object` as
    // record `recordNumber` of `kind` (0 plain added, 1 compact added, 22 secondary: the object's
    // shadow tag set beforehand; 30 world, with its radius; 31 precalculated copy) and make its
    // vertex pointers and normals. Workers start (up to the budget) as the frames' raw bytes pass
    // multiples of SCENE_LOAD_GRAIN and stay until the wait, which decodes what is left. Returns
    // 0, or -1 when a worker could not start. Past 16384 jobs it waits first. The caller must
    // not touch `object` before WaitLZ, which returns the budget the table starts again with.
    int LZGetAdded(int recordNumber, CObject3D* object, int kind, const char* frame, int frameLength);
    bool isLZ();
    int WaitLZ();
    void FreeLZ();  // waits, then releases the job records (destructor)
    void CleanUpdates();
    void FreeTetra();

    // ---------------------------------------------------------------- frame preparation (frame.cpp)
    // What the frame driver marks before a frame (WorldShown, AddedShown: the object is shown;
    // for added objects exactly 1) and what SetFrame writes for every object (ObjectFrame). The
    // tables hold SCENE_OBJECTS entries once Frames() made them.
    std::vector<unsigned char> WorldShown, AddedShown;
    std::vector<ObjectFrame> WorldFrame, AddedFrame;
    unsigned char DayLightFlag = 0;     // the day light reaches every object whose slots mark it
    // Makes the tables of the frame (nothing when they exist).
    void Frames();
    // Visibility, containers, three nearest lights and matrices of every object for the coming
    // frame; the shown bytes and the world objects' FrameVisible are set by the frame driver
    // first (a static world object's FrameVisible is only ever cleared here).
    void SetFrame();
    // The same for added object n alone (no distance limit, no light sort); nothing for a number
    // outside the added objects.
    void SetFrame(int n);
    // The sphere lies in the device's current view (90 degree vertical field, the projection's
    // aspect but at least 1); the radius is scaled by SC_VR_SCALINGFACTOR.
    bool OcclusionSimple(CVector& centre, float radius);
    // The nearest static world object (added object) whose 1.1 radius reaches the point, -1.
    int WO_Close(CVector point);
    int ADD_Close(CVector point);
    // The three lights of object n this frame (world objects: their stored slots).
    const int* FrameLights(bool added, int n);

    // ---------------------------------------------------------------- the scene frame (stencilframe.cpp)
    // Draw is the one call that draws the scene for a camera: it prepares what every pass reads,
    // hands the frame to the pass of the scene's shadow method (shadowMethod, or
    // ForcedShadowMethod while that is 0 or more) and restores what it changed. Only the stencil
    // frame is drawn here; the shadow-map frames and the fixed lights of secondary scenes are
    // empty members until their passes exist.
    int ShadowMapPrecision = 0;         // 0, 1 or 2 (coarsest)
    int ForcedShadowMethod = -1;
    // The scripts' choice of the dynamic lights' method (renderDrawChooseMethodDynamic, -1 none);
    // the dynamic-light passes keep their own switches and do not read it.
    int DynamicLightsMethod = -1;
    int InteriorOnly = 1;               // the last frame held no exterior object
    CVector ViewEye = {0, 0, 0};
    CVector ViewCorners[4] = {};        // far corners of the last view (screen corners in order)
    CVector SoftMulti = {0, 0, 0};
    unsigned char DrawingCloneShadows = 0;
    // Scripts set it (setSelfShadowedClones); nothing in the drawing reads it.
    int SelfShadowedClones = 0;
    int CloneCull = 0;
    // The day light (DaylightOn) and the point lights (LightsOn) take part in the light passes;
    // AmbientOnly is 1 outside a frame.
    unsigned char AmbientOnly = 1;
    int CurrentLightSlot = -1;          // -1 all of an object's lights, 0 ambient, 1-3 one light
    int UseLightSlots = 0;
    unsigned char StencilClean = 1;
    // Per light pass, in draw order: (light number, -666 the day light; 1 when stencil marks were
    // drawn). Rewritten by every frame.
    std::vector<std::pair<int, int>> LightPassLog;
    std::vector<int> LightPassDone;     // entry 0 the day light, n + 1 light n
    std::vector<sort_value> AddedSortList;
    // Mirror planes, water and decals of the frame. ReflectionMode 0 draws the mirrored views
    // inside the mirrors' stencil marks; 1 and more into surface ReflectionSurfaceState (texture
    // ReflectionTexture), composed back into the marks with 1 only. WaterEffect makes reflecting
    // exterior objects water, drawn with WaterReflectionTexture (NO_WATER_TEXTURE: none, and the
    // water objects are left to the caller's own water pass).
    static constexpr int NO_WATER_TEXTURE = -666;
    static constexpr size_t REFLECTORS = 128;
    std::vector<refl> ReflectionPlanes;  // at most REFLECTORS
    int ReflectionMode = 0, ReflectionSurfaceState = 50038, ReflectionTexture = -1, ReflectionWindowSize = 0;
    int WaterReflectionTexture = NO_WATER_TEXTURE;
    float WaterScale[3] = {1, 1, 1};
    CVector4 WaterParams = {0, 0, 0, 0}, WaterParams2 = {0, 0, 0, 0}, WaterParams3 = {0, 0, 0, 0};
    int DecalTag = 0;
    unsigned char NoPartitionLookup = 0;  // secondary scenes' objects are held by no world object
    unsigned char AddedInShadowMaps = 0;  // the shadow-map frame draws the added objects into its maps
    std::vector<LightGroupNode> LightGroups[3];
    // The device's containers when Draw began, given back after each secondary scene's objects.
    CTextureAPIContainer* SavedTextureContainer = nullptr;
    CTextureAPIContainer* SavedLightmapContainer = nullptr;
    CList<CLightmap>* SavedLightmaps = nullptr;
    CContextEffectParameters ContextTexBump, ContextTex, ContextLight1, ContextLight2, ContextLight3, ContextAmbient;
    void Draw(CVector eye, CVector target, float width, float height, int spareInt, bool spareFlag, bool reflectors,
              bool shadows, bool drawReflections, int shadowLevel, bool degrade);
    void DrawSTENCIL(CVector eye, CVector target, float width, float height, int spareInt, bool spareFlag,
                     bool reflections, bool stencilShadows, bool stencilReflections, int lightSlotsThreshold);
    // The frames with shadow maps (shadowmapframe.cpp): the stencil frame's steps with the lights'
    // maps in place of the stencil volumes. Method 1 (DrawSHDMAP) marks each light's receivers in
    // the stencil buffer and adds the light where no mark is; methods 2 (DrawDIRECTSHDMAP) and 3
    // (DrawSOFTSHDMAP) add it through the lighting effects that read the maps, hard and soft.
    // With FourtyProbeSurface the directional and soft frames gather a point light's four maps
    // into it and read them from there; with DynamicShadowMode 2 the soft frame's point lights
    // take the hard four-map effects.
    void DrawSHDMAP(CVector eye, CVector target, float width, float height, int spareInt, bool spareFlag, bool reflectors,
                    bool shadows, bool drawReflections, int shadowLevel);
    void DrawDIRECTSHDMAP(CVector eye, CVector target, float width, float height, int spareInt, bool spareFlag,
                          bool reflections, bool stencilShadows, bool stencilReflections, int lightSlotsThreshold);
    void DrawSOFTSHDMAP(CVector eye, CVector target, float width, float height, int spareInt, bool spareFlag,
                        bool reflections, bool stencilShadows, bool stencilReflections, int lightSlotsThreshold);

private:
    // The frame of technique 0 (stencil volumes) to 3 (soft maps); the map frames' working slots
    // by column (0 start, 1 day light, 2 point light, 3 after the lights), their views, maps and
    // light loop.
    void DrawFrame(int technique, CVector eye, CVector target, float width, float height, bool reflections,
                   bool stencilShadows, bool stencilReflections, int lightSlotsThreshold);
    void MapFrameSlots(int technique, int column);
    void MapFrameViews();
    void MapEffectsOf(bool four);
    bool MapLightMaps(int technique, int g, wolight* lit, int light, CMatrix view, int surface);
    void MapLightPasses(int technique, CMatrix view, int surface);

public:
    // Added object n in the frame's ambient layer, at its own matrix without reflection: the
    // exterior draw (DrawAddedExt, the day light lent to the device light past those in use)
    // when `scene` has exterior objects (ExteriorNeeded), the object stands in no world object
    // or in an exterior one, its flags make it day-lit and the day light reaches its centre;
    // else DrawAdded. Under the shadow-map levels (ShadowLevel 2 or more) the exterior case is
    // only marked: those frames light it themselves.
    void DrawAddedNormal(int n, ZOR* scene);
    int ExteriorNeeded = 1;             // the frame has exterior world objects or large added ones
    // The mirror planes of the world objects in view (near-equal planes merged, planes facing
    // away from the view left out) into ReflectionPlanes.
    void GatherReflectionPlanes(CVector eye, CVector target);
    // The scene seen in mirror plane v through reflection M, into the target the caller bound
    // (the mirror's stencil marks, or a secondary surface): the world, added and boned objects
    // in front of the plane, within reach of the view (rad: its least reach), the script's
    // mirror function, the quick light passes (ReflectionDynamicLights), the last layer, and a
    // glow over every light in front of the plane and of the camera. Without a mirror object
    // (a script's plane) the first added layer is drawn on both sides of the plane. sx and sy
    // change nothing.
    void DrawSecondReality(refl* v, CObject3D* mirror, CMatrix M, float sx, float sy);
    void DrawSecondReality(refl* v, CObject3D* mirror, CMatrix M, float rad, float sx, float sy);
    Fonction* ReflectionInteriorFunction = nullptr;  // run inside every mirror view
    int ReflectionDynamicLights = 1, ReflectionSecondaries = 0, ReflectionClones = 0;
    // Non-zero while DrawSecondReality draws: its reflection turns the winding over, so the draws
    // that pick their own front faces (boned objects, clones, key-morph objects) turn them too.
    int MirrorViewDrawing = 0;
    // The front faces of this scene's objects drawn for scene `drawn` are turned over: by the
    // culling inversion of its pass, or by the mirror view `drawn` is drawing (not both).
    bool TurnedCulling(const ZOR* drawn) const;
    // The per-slot done marks of added object n at the start of the light passes of `drawn`.
    void AddedSlotMarks(int n, ZOR* drawn);
    // The object lies below drawn's water line (always while there is none).
    static bool UnderWaterLine(const CObject3D* o, ZOR* drawn);

private:
    void MarkReflectionPlane(const refl& v);
    void DrawReflectionPlanes(float width, float height);
    void BonedObjectsAmbient(bool mirrored);
    void PrepareSecondaryScenes();
    void SortSecondaryAdded(SecondaryScene* s);
    void SecondaryScenesAmbient(bool mirrored);
    bool BonedVolumes(ZOR* S, int light);
    void BonedLit(ZOR* S, int light, bool stencil);
    bool SecondaryVolumes(int light, int slot);
    void SecondaryLit(int light, bool stencil, int late);
    void AddedAfterLights(ZOR* S);
    void SecondaryAfterLights();
    LightGroupNode& LightGroupOf(int group, int light);
    void BuildLightGroups();
    void StencilLightPasses();
    // The additive pass of a light of a light group whose shadows are drawn: where the stencil
    // holds no mark (maps 0: volumes, 1: the receivers of maps), or through the lighting effects
    // that read its maps (maps 2: the day map, 4: a set of four).
    void ShadowedLightPass(const LightGroupNode& node, int L, int maps);
    void PlainLightPasses();

public:

    // ---------------------------------------------------------------- dynamic lights (dynamiclights.cpp)
    // One additive pass of device light n over everything it reaches (world, added and boned
    // objects, clones, the secondary scenes' objects), after the frame's ambient layer. With
    // shadows, DynamicShadowMode (ForcedDynamicShadowMode while 0 or more) gives them: 0 stencil
    // volumes, 1 four maps (a spot: its one map) turned into stencil marks, 2 and 3 the maps
    // sampled by the hard or soft receiving effects. A spot pass takes its one map along
    // `direction`; a spot-map pass also projects texture `map` along it. The index forms aim
    // along the local y axis of added object |k| - 1 (negated for negative k; k = 0 does nothing).
    struct CarriedLight {
        int Shadowing = -1;              // the only caster's index, -666 tag shadow, -1 all
        int Details = 0;                 // shadow-map precision, + 8 always on
        float FallOff = 0.042f;
        int ShadowValue = 0;             // the pass's shadow argument when near enough
        int Carrier = 0;                 // 0 point light; spot: +-(carrier index + 1) by its axis
        unsigned char Map = 0, Secondary = 0;
        float MapRadius = 1.0f;
        CObject3D* Object = nullptr;
        int MapTexture = 0;
        int Index = -1;                  // the carrying object's number (a clone's: its source's)
    };
    int DynamicShadowMode = 0, ForcedDynamicShadowMode = -1;
    int SoleShadowCaster = -1;          // the only added object that casts volumes, -1 all
    unsigned char FullDrawDynamicLight = 0, CloneLighting = 0;
    int NiterRecursDynamicLight = 2;
    int FourtyProbeSurface = 0;         // surface gathering a point light's four maps, 0 none
    int FourMapPassMode = 0;            // 1 while the dynamic lighting driver runs its passes, 2 a frame's four maps
    std::vector<CarriedLight> CarriedLights;  // by device light number, during the driver's call
    // Per pass of the driver's last call, in order: (carrying object's number, 1 when the pass
    // drew shadows).
    std::vector<std::pair<int, int>> DynamicPassLog;
    unsigned char UserShaderSpotMap[SCENE_USER_SHADERS] = {};  // slot used as a spot-map context
    void DrawDynamicLight(int n, int shadows);
    void DrawSpotLight(int n, CVector direction, int shadows);
    void DrawSpotLight(int n, CObject3D* object, int sign, int shadows);
    void DrawSpotLight(int n, int k, int shadows);
    void DrawSpotLightMap(int n, CVector direction, int shadows, int map);
    void DrawSpotLightMap(int n, CObject3D* object, int sign, int shadows, int map);
    void DrawSpotLightMap(int n, int k, int shadows, int map);
    // Gathers the lights carried by the added objects (of the scene, its clones, its secondary
    // scenes) that matter for the view into the device lights past those in use, at most up to
    // the device's capacity, and draws one pass each between the script's dynamic hooks.
    void DrawDynamicLighting(bool shadows);
    void SetFallOff(float f);
    // The quick passes of mirror views (quicklights.cpp): the lights carried by the added objects
    // near the eye gathered past the device's lights in use (every zone with anyZone; the first
    // light always when always on), at most up to its capacity, and one additive pass each
    // through reflection M, without shadows, hooks or material passes: a projecting spot by its
    // map, every other light as a point light. Returns the device's light count plus the lights
    // gathered (left in the device's table, the count given back); the floats change nothing.
    // secondaries also lights the added objects of the secondary scenes, clones the clones and
    // boned objects.
    int DrawQuickDynamicLighting(CMatrix M, int secondaries, int clones, float, float, bool anyZone);
    void DrawQuickDynamicLight(int n, CMatrix M, int secondaries, int clones);
    void DrawQuickSpotLightMap(int n, CMatrix M, CVector direction, int map, int secondaries, int clones);
    // Aimed along the carrier of code (added object |code| - 1, its local y axis by the sign).
    void DrawQuickSpotLightMap(int n, CMatrix M, int code, int map, int secondaries, int clones);
    std::vector<CarriedLight> QuickLights;  // by device light number, during the quick driver's call
    // The shadows of one light for a script that draws it with effects of its own
    // (lightshadowing.cpp): device light n, or a directional light (a pseudo light far along
    // `direction` from the view's target, in use for the call). The added objects it reaches are
    // marked; with `stencil` its casters' shadows are drawn by DynamicShadowMode: 0 stencil
    // volumes into a cleared stencil, 1 its maps turned into stencil marks (a directional light
    // none), 2 and 3 its maps bound for sampling (details chooses their surfaces: 0 to 2, else the
    // current ones). The device is left for the lit pass (where the stencil holds no mark, or with
    // the maps); 1 when a shadow was drawn, else 0 (always without `stencil`).
    int DrawDynamicLightShadowing(int n, bool stencil, int details);
    int DrawDynamicLightShadowingOne(CVector direction, CVector colour, bool stencil, int details);
    // The four directions of a point light's four maps.
    static void FourMapDirections(CVector out[4]);

private:
    void LightPass(int n, int kind, CVector direction, int shadows, int map);
    int LightShadowing(int n, const CLightAPI& light, bool directional, CVector direction, bool stencil, int details);
    void EnviroView(CVector target, CVector eye, int depth, int probe);
    void SetDynamicShadowMode(int mode);
    void GatherFourMaps();

public:

    // ---------------------------------------------------------------- boned world objects (bonedraw.cpp)
    // World object n with a bone tree, drawn at `position` under the world matrix already loaded,
    // for one pass: mode -1 one lit draw of `light`; 0 by ref's CurrentLightSlot (-1 ambient and
    // its three sorted lights, 0 ambient, 1 to 3 that slot's light when it is `light`); 1 and 2
    // its stencil volume for `light` (1: only when it is the object's first light, or another of
    // its three while ref's MultiLightObjects is set; returns 1 when drawn). Light -666 is the
    // day light, lent the device light past those in use. root 0 poses the tree under the world
    // matrix (unless a driver holds it), 2 multiplies the palette by the world matrix. zone is the
    // world object of ref it stands in (-1 none). A tree past the palette (192 entries) is skinned
    // on the processor. Nothing for an object without tree, beyond the far distance, or whose
    // tree is not skinned.
    int MultiLightObjects = 0;
    int WorldObjectTreeDrawing(int light, int n, int zone, CVector position, int mode, int root, ZOR* ref);
    void PrecalcBonesTrees(int n);
    // The rest positions, normals, weights and bone indices back into every boned buffer.
    void ResetTreesVertexBuffer();

    // ---------------------------------------------------------------- key-morph draws (keymorph.cpp)
    // Object obj drawn with its buffer vb blending keys key1 and key2 by t (keys outside the
    // object's keep the buffer's own, t is drawn anyway), group by group, for one pass: mode -1
    // one lit draw of `light`; 0 by ref's CurrentLightSlot (-1 ambient and the sorted lights, 0
    // ambient, 1-3 that slot's light when it is `light`); 1 and 2 the stencil volume of `volume`
    // for `light` (returns 1 when drawn). Light -666 is the day light, lent the device light past
    // those in use (not drawn when every light is in use). The wrappers draw world object or
    // added object n: front faces, the working morph effect (KeyMorphEffect), and no day light
    // for a non-exterior object outside every zone.
    CVertexBuffer* KeyMorphEffect = nullptr;
    int DrawKeyMorph(int light, int n, int zone, CVector position, int key1, int key2, float t, int mode, CVertexBuffer* vb,
                     CVertexBuffer* volume, CObject3D* obj, ZOR* ref);
    int DrawKeyMorphObject(int light, int n, int zone, CVector position, int key1, int key2, float t, int mode, ZOR* ref);
    int DrawKeyMorphObjectAdded(int light, int n, int zone, CVector position, int key1, int key2, float t, int mode,
                                ZOR* ref);
    int DrawKeyMorphOf(int light, int n, int zone, CVector position, int key1, int key2, float t, int mode,
                       CVertexBuffer* vb, CVertexBuffer* volume, CObject3D* o, bool turnedOver, ZOR* ref);

    // ---------------------------------------------------------------- added-object draws (addeddraw.cpp)
    // The draws of added object n of this scene into `scene` (the drawn scene, whose
    // CurrentLightSlot and UseLightSlots choose the draw: -1 ambient and its three lights, 0
    // ambient only, 1 to 3 one light). Material group by material group, each with its material
    // object's own context or the pass's effect; a missing buffer or effect draws nothing. An
    // object that only casts shadows is left out while OnlyShadowsActive is set (the clone passes
    // clear it). DrawAdded returns 1 when a plain material group was drawn.
    int OnlyShadowsActive = 1;
    // While OnlyShadowsActive is set: added object n (world object n) casts shadows but the lit
    // passes leave it out, marked by its byte of AddedShadowsToggle (WorldShadowsToggle; the
    // scripts' toggleAddedOnlyShadows, toggleWorldOnlyShadows) or by its ONLYSHADOW attribute.
    bool AddedShadowOnly(int n) const;
    bool WorldShadowOnly(int n) const;
    int LodShownObject = -1;            // drawn with its low-detail buffers, -1 none
    int AddedPassMode = 0;              // environment-mapped draws: 0 ambient, 1 one light, 2 additive
    unsigned char EnvMappingInLight = 0;  // environment-mapped objects take single-light draws
    int SpotPassKind = 0;               // single-light draws: 0 point, 1 spot, 2 spot with a map
    unsigned char ExteriorOnAll = 0;    // day-light passes reach added objects of every kind
    // The splat effects, made on the first splat draw and released with the scene.
    CVertexBuffer* SplatEffects[2] = {nullptr, nullptr};
    int DrawAdded(int n, CVector position, CMatrix world, CMatrix reflection, int excludedLight, int, int,
                  int glassEnviro, CMatrix* palette, ZOR* scene);
    // The same without a matrix palette (enviro.cpp).
    int DrawAdded(int n, CVector position, CMatrix world, CMatrix reflection, int excludedLight, int, int,
                  int glassEnviro, ZOR* scene);
    // The exterior pass: the day light (lent to device light dayLight; negative none) as a
    // directional light with the ambient term and the object's one point light. Returns 0.
    int DrawAddedExt(int n, int dayLight, CVector, CMatrix world, CMatrix reflection, int excludedLight,
                     int glassEnviro, int, CMatrix* palette, ZOR* scene);
    void DrawAddedSingleLight(int n, CVector, CMatrix world, int lightNumber);
    void DrawAddedAmbient(int n, CVector, CMatrix world, int lightNumber);
    int DrawAddedFlat(int n, bool lastLayer, ZOR*);
    // Every added object drawn flat, in the last layer (after a view's passes).
    void DrawFlatAtEnd();
    // The scene seen from added object n (never drawn itself) or from `eye`, toward `target`,
    // into the current drawing surface as a 256 x 256 view (enviro.cpp): the world objects the
    // region walk reaches (depth 1 from an object) with their ambient and stored lights, the
    // lights carried by the added objects within them, the added objects (from an object those in
    // empty interiors; from a point those the frame shows), and a glow over each light and the
    // sun. The device's light count, focal, projection and reflection are given back; the view
    // and viewport stay those of the map.
    void DrawEnviro(CVector target, int n);
    void DrawEnviro(CVector target, CVector eye, int depth);
    // The environment-lit effects (plain, morph, basic) given the device's view-projection as
    // "VIEWPROJ" and its reflection matrix as "REFLEC" (after a script's environment pass).
    void EnviroEffectsView();
    // The object whose morph keys n draws with (its reference object, else itself); n has keys.
    CObject3D* AddedKeySource(int n);
    bool AddedIsMorph(int n);
    CVertexBuffer* SplatEffect(bool gaussian);
    void FreeSplatEffects();

private:
    void AddedDrawLights(int n, CVector position, ZOR* scene, int out[3]);
    int DrawAddedSplats(int n, CMatrix world, const int lights[3], ZOR* scene);
    void DrawAddedEnvMapped(int n, CObject3D* material, CMatrix world, CMatrix reflection, const int lights[3],
                            ZOR* scene);

public:

    // ---------------------------------------------------------------- clone passes (clones.cpp)
    // The passes walk the first CloneCount() records (NbClones, which scripts set, held to 0 to
    // 16,384); a free record, or one past those prepared, is passed over, and an object number
    // outside the scene's objects draws nothing. DrawnClone is the clone in hand (-1 outside the
    // passes); its pre-shader hook may withdraw it (DrawActualClone 0) or draw another object
    // (ActualCloneWO).
    unsigned char DrawClones = 1;       // toggleDrawClones
    unsigned char SceneReady = 1;       // the scene may be drawn
    unsigned char AggressiveOcclusion = 1;  // a clone's own occlusion radius replaces its object's
    unsigned char OptimizationsShadowsOne = 1;
    int NoExteriorObjects = 0;          // no object of the scene takes the day light
    float WaterLevel = -666.0f;
    CPlane ScriptReflectionPlane = {};
    float LightDrawThreshold = 4.9f;    // over a light's attenuation: its reach for clones
    unsigned char DrawEachEnviro = 0;
    CVector ActualClonePosition = {0, 0, 0}, ActualCloneRotation = {0, 0, 0};
    unsigned char DrawActualClone = 0;
    int ActualCloneWO = -1, ActualCloneCull = 0;
    int CloneCount() const;
    const InfoClone* CloneInUse(int i) const;
    CMatrix SceneBase() const;
    void ClonesDrawing(ZOR* drawn);
    void ClonesDrawingSingleLight(int light, float range, ZOR* drawn);
    // Poses world object wo's bone tree at clone n's animation (one or two blended).
    void CloneAnimWoInterpolateTree(int n, int wo);
    // The shadow volumes of the visible clones for light `light` (all of them, or those whose
    // position lies nearer than range to the light); true when one was drawn. Added-object
    // clones cast only with Shadow 1, the others always.
    bool ClonesStencilBufferShadowing(int light, ZOR* drawn);
    bool ClonesStencilBufferShadowingSingleLight(int light, float range, ZOR* drawn);
    // The lit draw of the visible clones for which `light` is one of their three lights, inside
    // a shadowed light pass (only where the stencil is 0 with `stencil`).
    void ClonesDrawingSelfShadows(int light, bool stencil, ZOR* drawn);

private:
    bool CloneTest(const InfoClone& c, CVector p, float r, bool farPlane);
    CObject3D* CloneObject(const InfoClone& c, int wo);
    void DrawAddedClone(InfoClone& c, int w, CVector centre, ZOR* drawn);
    void DrawFrameClone(int i, InfoClone& c, const CMatrix& base, float savedFar, ZOR* drawn);
    void ClonePivots(const InfoClone& c, int w);
    void PoseCloneTree(int i, const InfoClone& c, int w);
    // The draw of a world-object, ghost or added-morph clone for one pass (mode and light as the
    // object draws take them); the object draw's result.
    int CloneTypedDraw(int i, InfoClone& c, int w, CVector centre, int mode, int light, ZOR* drawn);
    // The clone in hand published, its hook run; false when the hook withdrew it.
    bool CloneInHand(int i, InfoClone& c, bool loadMatrix);
    // f(index, clone, object drawn, position point) for each visible clone its hook leaves in,
    // between a save and a reload of the device's stage textures.
    // (Defined and used in clones.cpp.)
    template <class F>
    void EachCloneInHand(F f);
    void EndClonePass(ZOR* drawn);
    void ViewPyramidOf(ZOR* drawn);
    void ShadowProjectionsOf(ZOR* drawn);
    void CloneLights(const InfoClone& c, CObject3D* o, CVector centre, ZOR* drawn, int l[3]);
    void SelfShadowedAddedClone(InfoClone& c, int w, CVector centre, int light, const int o[3], bool stencil,
                                const CMatrix& reflection, ZOR* drawn);

public:
    // ---------------------------------------------------------------- common effect parameters (effectsetup.cpp)
    // Script effects sit in UserShaders; the passes do not know which parameters they read, so
    // every slot effect in use is handed the common set by name (undeclared names are ignored).
    // UserShaderMarks: -666 when a script creates the effect, 1 once put into a lighting context,
    // 77 once put only into a material's depth or edge context. UserShaderActive: the slot takes
    // the common parameters this frame (recomputed by SetupBaseEffectsSingle).
    int UserShaderMarks[SCENE_USER_SHADERS] = {};
    unsigned char UserShaderActive[SCENE_USER_SHADERS] = {};
    unsigned char LightVarsOn = 0;      // setVarsLights: x and z of LightVars replace the defaults
    CVector LightVars = {0, 0, 0};
    std::string ShadowMapSizeVarName;   // empty: no size parameter
    int ShadowMapSizeOne = -1, ShadowMapSizeFourty = -1;  // last single and four-map sizes drawn
    unsigned char HasPointClouds = 0;   // a world object without faces
    void SetupVarsShadowMapping(int);
    void SetupBaseEffectsSingle();
    void SetupBaseEffects();
    void SetupDynamicLightEffectsSingle(int n);
    void SetupDynamicLightEffects(int n);
    void SetupSecondarySceneSizeValueSingle(int n);
    void SetupSecondarySceneSizeValue(int n);
    void SetupShadersRefsSingle(const char* name, const CVector& lightpos);
    void SetupShadersFalloffSingle(const CVector& v);
    void SetupShadersFalloff(const CVector& v);
    void PointCloudTest();
    void SetupPointClouds();
    // The name of the first active slot effect that declares "AMBIENT" without "Ambient" or
    // "COLOR" without "Color" (names are now mixed case), null when none.
    const char* CheckIfVariableNameShadersAreOk();

    // ---------------------------------------------------------------- scene files (scenefile.cpp)
    // The scene file: a 360-byte header (FileHeader is the scene's copy: word k the int32 at
    // offset 260 + 4k, flag byte k the byte at 324 + k; a block's value 0 means it is absent)
    // followed by blocks in a fixed order, each present by its header value. The options are the
    // SCENE_SAVE_ and SCENE_LOAD_ bits of scene/scenefile.h.
    //
    // Writes the scene whole through a temporary file and a rename (the previous file is first
    // copied to RepertoireZORTemporaire/temporary_backup.zor when that folder is set). False with
    // a message on stderr when nothing was written: the path cannot be written, or the scene
    // holds content whose blocks this version does not write yet.
    bool Save(const char* path, bool lighting, int textureForm, bool lightmapForm, int options);
    // All or nothing: the input (data and size when size > 0, else the redirect buffer while it
    // is set, else the file) is read once and checked whole before the scene changes. On failure
    // the scene, its device and the loader's globals are untouched, loadError says why and the
    // result is false. True when loaded (no precalculated world is read yet).
    bool Load(const char* path, const char* data, int size, unsigned int options);
    bool Load(const char* path, unsigned int options);
    bool Load(const char* path);
    static void SaveHeader(const void* header, FILE* f);
    // Reads the 360 header bytes field by field through the stream's rules; a short stream
    // leaves the remaining fields as they were.
    static void ReadHeader(void* header, MyFILE* f);
    // The header of the next save, from the scene and the options (Save's third argument goes
    // to flag byte 0, lighting and lightmapForm decide words 10 and 11).
    void FillHeader(bool lighting, int textureForm, bool lightmapForm, int options);

    char Name[1024] = {};               // path of the last load
    unsigned int LoadOptions = 0;       // options of the current load, for the loader's workers
    unsigned int DefaultLoadOptions = 0;  // options of Load(path)
    void (*LoadProgress)(const char* caption, float value) = nullptr;
    void (*SaveProgress)(float value) = nullptr;
    char RepertoireZORTemporaire[1024] = {};  // folder of the backup copy; empty: none
    std::string loadError;              // why the last load failed
    int ScriptParameters[16] = {};
    int ShadowLevel = 0, ShadowLevelMapPass = 0, ShadowLevelLight = 0;
    unsigned char TwoCopies = 0;        // the precalculated world keeps two copies of each object
    unsigned char PlantShadowMapMode = 0;
    unsigned char LightmapPrecision = 0;
    unsigned char RenderSettings = 0;   // two 4-bit render settings
    unsigned char KeepTextures = 0;     // a load keeps the texture slots
    int AnimationState = 0;             // non-zero while objects stand in poses set by playback
    int RefreshNeeded = 0;              // the editor recompiles and rebuilds after a load
    CRGBA PresetColour{0.3f, 0.3f, 0.3f, 1.0f};
    // View block fields that no other part of the scene keeps.
    int EditMode = 0, AnimPanelChoice = 0, MetaballsPercent = 0, MetaballsPotential = 0;
    int MetaballPlants = 0;             // plants get metaball trunks
    float DaylightAlpha = 0;            // fourth component of the daylight colour (DaylightColor)
    CRGBA ExtraColour{0, 0, 0, 0};                // the environment's fourth colour
    // The scene's copy of its lights, the writer's source while the scene has no render device.
    CLightAPI* LightRecords;            // 1024 (new[])
    // Keyframe files: the scene's keyframes alone, binary (the keyframes record with all 8192
    // tags) or text (one tagged value a line). False with a message, the container unchanged,
    // when the file cannot be opened or is refused.
    bool SaveAnimANM(const char* path);
    bool LoadAnimANM(const char* path);
    bool SaveAnim(const char* path);
    bool SaveAnimSingle(const char* path);
    bool LoadAnim(const char* path);
    bool LoadAnimSingle(const char* path);
    unsigned char SingleKeys = 0;       // the text key files hold the selected added object only

    // ---------------------------------------------------------------- world-object buffers (worldbuffers.cpp)
    // WorldParts[n] is world object n's lit, regrouped copy (WorldSecondParts[n] its copy with
    // its own normals, with Displacement and smoothing 0); WorldBonesVB[n] its main buffer,
    // WorldEdgesVB[n] its mirror buffer or the main buffer's pointer (for an object with morph keys
    // or a bone tree: its shadow-volume edge buffer), WorldDynamicVB[n] its shadow-caster buffer.
    // LightGenerator is the builder the regrouping uses. A rebuild releases the buffers it
    // replaces; an object too large for LightGenerator is regrouped by a builder of its size.
    unsigned char BuildBuffersNow = 1;  // 0: CreateVertexBuffer stops after WorldParts (workers)
    unsigned char WorldMirror[SCENE_OBJECTS] = {};  // 1: WorldEdgesVB[n] is a mirror buffer of its own
    unsigned char& MirrorMark(CObject3D* drawn);
    // Mode 1 bakes the light shadow trees into the face tags; another mode only copies.
    int CreateVertexBuffer(int n, int mode);
    int CreateVertexBuffer(int n, int mode, CBSPLight** lights, CBSPLight* dayLight, CGenerator** generator);
    // Mode 1 in three steps, which the vertex-buffer workers run apart: the copy world object n's
    // lit copy starts from, cut into parts (false, nothing made, for an object without one: with
    // morph keys it then gets its clone buffers when BuildBuffersNow is set); the lights of one
    // part (any thread, with its own trees; the part's re-triangulation failures are kept in
    // c.Failed); the parts joined in order into WorldParts[n] (and the buffers when
    // BuildBuffersNow is set).
    bool BeginLitCopy(int n, LitCopy& c);
    void BakeLitPart(int n, LitCopy& c, int part, CBSPLight** lights, CBSPLight* dayLight);
    void EndLitCopy(int n, LitCopy& c, CGenerator** generator);
    void FinalizeVertexBuffer(int n);
    void CalculateVertexBufferWorldClones(int n);
    // The mirror buffer of a reflecting drawn copy (faces with a vertex above its plane 0), else vb.
    CVertexBuffer* CreateReflectVB(CObject3D* drawn, CVertexBuffer* vb);
    CVertexBuffer* CreateReflectVBSM(CObject3D* drawn, CVertexBuffer* vb);
    // WorldParts[n] from a lit copy the caller made and keeps (mode 1 only), without buffers.
    void CreateVertexBufferc(int n, int mode, CObject3D* lit);
    void SetWordObjectDynamicDataRenderStuffs(int n, int unused);
    void FreeWordObjectDynamicDataRenderStuffs(int n);
    // CreateBumpMap again for every bump slot in use, in slot order.
    void ReloadBumpMaps();
    uint32_t LitFormat() const;
    void BuildWorldBuffers(int n);
    CVertexBuffer* CasterBuffer(CObject3D* o, uint32_t format);
    // A new shadow-volume edge buffer of o (winding reversed around the build when asked) sharing
    // effect's program when effect is set.
    CVertexBuffer* NewEdgeBuffer(CObject3D* o, uint32_t format, bool reverse, CVertexBuffer* effect);

    // ---------------------------------------------------------------- added-object buffers (addedbuffers.cpp)
    // AddedVB[n] is added object n's main buffer (its LowDetail buffer the lower level of
    // detail), AddedEdgesVB[n] its shadow-volume edge buffer with the stencil method (a copy holds
    // its source's). Building overwrites the slots: release them first (KillAddedVB).
    unsigned char AddedSmoothingGroups = 0;   // added objects follow their smoothing-groups flag
    CObject3D* AddedEdgesOwner[SCENE_OBJECTS] = {};   // the object an edge buffer was built for
    float AddedExteriorInInterior[SCENE_OBJECTS] = {};  // -1: exterior object inside an interior
    unsigned char AddedNormalsGrouped[SCENE_OBJECTS] = {};  // normals follow smoothing groups now
    // Modes: 0 normal, 1 faces without second texture, -1 mesh re-centred first, 666 local format.
    void CreateVertexBufferAdded(int n);
    void CreateVertexBufferAdded(int n, int mode);
    // Frees added object n's mesh, then its buffers as KillAddedVB.
    void KillAdded(int n);
    // Releases added object n's buffers, forgetting (not releasing) those another holds.
    void KillAddedVB(int n);

    // ---------------------------------------------------------------- boned world objects (bonebuffers.cpp)
    // The skinned buffer of world object n (WorldBonesVB, sharing the bones effect slot's program)
    // and, with the stencil method, its shadow-volume edge buffer with skinning data
    // (WorldEdgesVB). A tree of more than BONE_PALETTE_LIMIT entries binds every vertex to matrix
    // 0. The old main buffer is released; the old edge buffer only when a new one replaces it.
    void CalculateBonesDrawingVertexBuffer(int n);
    // The same built from copy (a duplicate of world object n with its vertex count) with n's
    // tree and smoothing flag.
    void CalculateBonesDrawingVertexBuffer(int n, CObject3D* copy);

    // ---------------------------------------------------------------- stencil shadow volumes (shadowvolumes.cpp)
    // With the stencil method every caster owns an edge buffer (a degenerate quad per edge, then
    // its faces): added objects in AddedEdgesVB (a copy holds its source's), world objects with
    // morph keys or a bone tree in WorldEdgesVB. Buffers exist while ShadowsOn is 1 and the method
    // is 0. The drawing operations draw one object's volume for one light, at most once, and do
    // nothing without a buffer; `position` is accepted and not used.
    int ShadowsOn = 1;
    int DrawnClone = -1;                // clone being drawn by the clone passes, -1 none
    CVector4 DrawnCloneVSParams = {0, 0, 0, 0}, DrawnClonePSParams = {0, 0, 0, 0};
    CVertexBuffer* AddedEdgeEffect[SCENE_OBJECTS] = {};  // an added object's own volume effect, null none
    void InitEdgesVertexBuffers(ZOR* fx);
    static void FreeEdgesVertexBuffers(ZOR* s);
    void CreateFullEdgesBuffers();
    void DeleteFullEdgesBuffers();
    void DrawObjShadowVolume(CVertexBuffer* vb, CObject3D* o, CVector position, CVector light, float length);
    void DrawAddedShadowVolume(int n, int light, CMatrix world);
    void DrawAddedShadowVolumeConic(int n, int light, CObject3D* o, CMatrix world, ZOR* options);
    void DrawObjMorphShadowVolume(CVertexBuffer* vb, CObject3D* o, CVector position, CVector light, float length);
    void DrawObjTreeShadowVolume(int n, CVector position, CVector light, float length);
    void DrawAddedWeightedShadowVolume(int n, CVector position, CMatrix* palette, int light, float length);
    // The plane 0.1 past the near plane, turned to face the light, as the projection matrix that
    // flattens a volume onto it; z gets the plane's distance.
    CMatrix NearPlaneProjection(CVector light, float* z);
    CVertexBuffer* EdgeEffectOf(CObject3D* o);

    // ---------------------------------------------------------------- shadow-method switch (shadowvolumes.cpp)
    // Switch all three methods (effects rebuilt, edge buffers built or freed, secondary scenes
    // following), the interior one or the dynamic one (effects only).
    void UpdateVertexBufferInChangeOfShadowsMethod(int m);
    void UpdateVertexBufferInChangeOfShadowsMethodInterior(int m);
    void UpdateVertexBufferInChangeOfShadowsMethodDynamic(int m);

    // ---------------------------------------------------------------- splat ordering (splats.cpp)
    // The splats (three vertices each) of added object n ordered farthest from the camera first,
    // on a thread of the caller's; the index buffer is rewritten on the main thread afterwards
    // (UpdateGaussianIndicesAfterSort, only in sort state 1). AddedSortBusy[n] is 1 while a sort
    // of object n runs.
    std::atomic<int> AddedSortBusy[SCENE_OBJECTS];
    sort_value* SplatMergeLeft[SCENE_OBJECTS] = {};
    sort_value* SplatMergeRight[SCENE_OBJECTS] = {};
    void SortingGaussianSplats(CVertexBuffer* vb, int n, CVector camera, CVector view, CMatrix placement);
    void UpdateGaussianIndicesAfterSort(CVertexBuffer* vb, CObject3D* object);
    void MergeSortB(int n, sort_value* values, int first, int last);
    void MergeSort(int n, sort_value* values, int first, int last);
    void mergesorting(int n, sort_value* values, int first, int middle, int last);

    // ---------------------------------------------------------------- render options (renderoptions.cpp)
    // Codes outside 1 to 36 do nothing (table above).
    void SetParams(int code);
    void SetMode(int mode);
    void SetInverseCulling(bool on);
    int ReflectionPlane();
    // The plane of a mirror object: its first face in its placement, the normal on the side the
    // face looks to by its winding; false for an object without a proper first face.
    bool MirrorPlaneOf(const CObject3D* mirror, CPlane* plane) const;
    // The exterior reflection (reflection.cpp), off while ExteriorReflectionsOff is set. The
    // mirror is the first world object in view of the exterior kind with a reflection plane near
    // enough to the camera's target; with the eye on its plane's positive side the mirrors are
    // drawn plainly and the answer is false. True: the reflection matrix through the plane is
    // loaded and the device draws into the water surface (WaterEffect; texture WaterTexture,
    // sampled as WaterSurface) or inside the mirrors' stencil marks, their depth pushed back
    // (without a stencil buffer: anywhere); the caller draws the scene with the culling inverted,
    // loads the identity reflection and closes. MirrorObject, MirrorPlane (normalised) and
    // MirrorBoxMin/Max describe the mirror.
    bool IsExteriorReflection();
    // Ends the reflected view: with WaterEffect the water surface is blurred by its plane's blur
    // (through surface WATER_BLUR_TEXTURE) and drawing returns to the surface current at the
    // opening.
    void CloseGrugeReflection();
    // Object o's world box overlaps the mirror's box (the top of o is not compared).
    bool MiniMaxiRefl(CObject3D* o);
    // The six contexts of the smoothing groups reset with their group callbacks.
    void ResetSmoothingContexts();
    static constexpr int WATER_BLUR_TEXTURE = 50044;
    int ExteriorReflectionsOff = 0;
    CPlane MirrorPlane;
    CVector MirrorBoxMin = {10000000.0f, 10000000.0f, 10000000.0f}, MirrorBoxMax = {-10000000.0f, -10000000.0f, -10000000.0f};
    int WaterTexture = 50043, WaterSurface = -6, WaterReturnSurface = 13, ForceScale = 0;
    unsigned char WaterPassDrawn = 0;  // the opening drew into the water surface
    // Ordinary drawing after the stencil passes (drawing surface 20).
    void DrawingSurface();
    // Drawing surface 20; with inverse culling surface 21 and stencil state 26.
    void SetRenderTarget();
    // Surface n; the screen (13) gets its viewport and projection back.
    void BackToDrawingSurface(int n);
    // The context value of every registered effect.
    void resetContexts(int value);
    void SetCamera(CVector eye, CVector target);
    // Starts the render device for the scene (full screen or windowed); the device's result.
    int InitVideo(int width, int height, float ratio);
    int InitVideoWindowed(int width, int height, float ratio);
    void InitEffects();
    void Kill();
    void SetFog(int mode, float a, float b, float c);
    int SetSurface(int n);
    void SetShadowVolumeLength(float length);
    void SetEnviroPrecalc(int texture);
    // Takes ownership of data (malloc), freeing the previous thumbnail.
    void SetThumb(char* data, int size);
    // Copies at most 1,023 characters.
    void SetDumpName(const char* name);
    void SetAutoSavingFileName(char* name);
    void SetAutoSavingParameters(bool a, int b, bool c, int d);
    // One water plane from the first exterior mirror; false when there is none.
    bool SetEnvPhysicWater(CPhysic* physics);
    // Poses world object n by its bone tree's palette (one bone per vertex).
    void DOFrame(int n);

    // ---------------------------------------------------------------- occlusion (occlusion.cpp)
    // True: the volume may be visible in the device's current view; false: certainly hidden.
    bool Occlusion(CVector& c, float r);
    bool OcclusionFr(CVector& c, float r);
    bool OcclusionNoZFAR(CVector& c, float r);
    bool OcclusionShd(CVector& c, float r);
    bool OcclusionSpe(CVector& c, float r, float rc);
    bool OcclusionSpeNoZFAR(CVector& c, float r, float rc);
    bool Occlusion(CVector& lo, CVector& hi);
    bool OcclusionNoZFAR(CVector& lo, CVector& hi);
    bool OcclusionWO(int n, int mode);
    bool OcclusionADDED(int n, int mode);
    bool OcclusionM(CObject3D* obj, int mode);
    bool OcclusionShadows(CVector& p, CMatrix& M);

    // ---------------------------------------------------------------- light choice (lightselect.cpp)
    // Light l of the render device: 0 <= l < the device's light count, else null.
    const CLightAPI* DeviceLight(int l);
    int DeviceLightCount();
    void QuickSort(sort_value* values, int first, int last);
    void QuickSortB(sort_value* values, int first, int last);
    void CalcVisibleLights();
    void LightSort(CObject3D* obj, CVector p, int wo, int* l0, int* l1, int* l2, ZOR* scene, int extra);
    void LightSort(CObject3D* obj, CVector p, int wo, int* l0, int* l1, int* l2, ZOR* scene);
    void LightSortExt(CObject3D* obj, CVector p, int wo, int* l0, int* l1, int* l2, ZOR* scene);
    int GetLightAdded(int n, CVector p);
    int GetLightAddedSnd(int n, CVector p);
    bool TrivialTestAddedLightWO(int n, int light);
    bool PrimaryLight(int wo, int light);
    void TabLight(int wo, int* out);
    void Recurs_FindLights(int from, int wo, int depth, int target);
    bool ExteriorLighted(CVector& p);
    bool ArrayBoxesLighted(CVector p);
    bool ArrayBoxesLightedLightWO(int wo, CVector p, int light);
    bool ArrayBoxesLightedLight(CVector p, int light);

    // ---------------------------------------------------------------- partition (partition.cpp)
    void Boxes();
    // -1: every world and added object; n >= 0: the added objects from n on.
    void Boxes(int n);
    // The box of the object's local vertex positions.
    void CalcBox(CObject3D* object);
    void BoxesAdded(int n);
    void BoxesAddedSingle(int n);
    void AddAddedToScene(int n);

    // ---------------------------------------------------------------- links (worldlinks.cpp)
    void CalcLinks();
    bool LinkOk(int a, int b);
    int DistanceLinkWO(int from, int a, int b, int depth);
    int TagWorldObjects(int from, int a, int b, int mask, int depth);
    bool Inclusion(CObject3D* A, CObject3D* B);
    bool ObjectInclusion(CObject3D* A, CObject3D* B, float margin);
    void Recurs_MergeObjectsLight(int holder, CVector position, float radius, int depth);
    void Recurs_MergeObjectsLightAdded(int holder, CVector position, float radius, int unused);
    void Recurs_MergeObjectsLightGen(int holder, CVector position, float radius, int depth);
    void RecursCoplanarFaces(int tag, int group, int face, int reference, CGenerator* generator);
    // Appends b to a's link list and a to b's, each only while the list has room.
    void AddLink(int a, int b);

    // ---------------------------------------------------------------- locating (locate.cpp)
    int WO_w(CVector point);
    int WO_w_added(CVector point);

    // ---------------------------------------------------------------- visibility (visibility.cpp)
    void Recurs_CheckVisibility(int from, int n, int depth, int maxdepth);
    void Recurs_CheckVisibilityPVS(int from, int n, int depth, int maxdepth);
    void Recurs_pPVS(int from, int n, int depth, int maxdepth);
    void CreatePVS();
    void CreatePVS(int depth, float length);
    void CreateArrayForShadowing();
    int WOBetween(int a, int b);
    PortionEdge* Suivante(int a);

    // ---------------------------------------------------------------- PVS files (pvsfiles.cpp)
    // name.pvs and name.shd, the extension of name replaced (PVSFileName); returns 1 when the
    // .pvs was written plus 2 when the .shd was.
    int SavePVS(const char* name);
    bool LoadPVS(const char* name);
    void FreePVS();
    void FreeArrayForShadowing();

    // ---------------------------------------------------------------- static lighting (lightmaps.cpp)
    // Lightmap numbers: the fixed pages 0 to 7 (InitLightmaps), then eight consecutive numbers per
    // chart of a world object (b: slot 0 lit, b + 1: direction map, b + 2 to b + 7: slot masks 2
    // to 7). LightmapSize is the side of a full page, 2 to 256 (WorkBuffer holds one full page).
    unsigned char ShadowsInLightmap = 1;  // 1: shadows go into the lightmaps, 0: into vertex colours
    int LightingStep = 0;               // counter of the step-by-step computation
    int NextLightmap = 8;               // next lightmap number the reservations hand out
    float AttenuationScale = 1.0f;      // scales every point light's attenuation in the lightmaps
    std::vector<ObjectLightmaps> WorldLightmaps;  // per world object (reservation and worker pages)
    // Runs step index of the static lighting; true once index is past the last step or the
    // lighting is off (ShadowsOn != 1).
    bool Step(int index);
    void Init_CalculateLighting();
    bool Do_CalculateLighting();
    // Re-creates the render device's lightmap cache with the fixed pages (nothing without a
    // started device; a LightmapSize outside 2 to 256 is refused with a message).
    void InitLightmaps();
    void InitLightmapsLoad();
    // Creates and fills the lightmaps of the pages the workers left, in object and chart order.
    void UploadLightmapWorldObjects();
    // Copies of a full page at full, half or quarter size: into WorkBuffer (main thread), or into
    // a new malloc buffer the caller frees (any thread).
    unsigned char* scale1(const unsigned char* page);
    unsigned char* scale2(const unsigned char* page);
    unsigned char* scale4(const unsigned char* page);
    unsigned char* scale1mt(const unsigned char* page);
    unsigned char* scale2mt(const unsigned char* page);
    unsigned char* scale4mt(const unsigned char* page);
    // The lightmaps of world object n, created at once on the render device (main thread).
    void CreateLightmapWorldObject(int n);
    // Reservation of world object n's lightmap numbers before the workers start (main thread).
    void CreateLightmapWorldObject1(int n);
    // The lightmaps of reserved world object n as pending pages, with worker w's tree copies.
    void CreateLightmapWorldObject2(int worker, int n);
    // Charts, densities, numbers and coordinates of world object n from number first, without
    // pages; returns the next free number.
    int CreateLightmapWorldObject_precalc(int first, int n);
    // World objects that get lightmaps from the worker road and the upload: faces, smoothing
    // mode other than 1, no bone tree and no morph keys.
    bool LightmapEligible(int n);
    // The whole static lighting of the lightmaps: cache, shadow trees, then every eligible
    // object's lightmaps on `workers` threads (0: serially on this thread), then the upload.
    // False, with a message, when LightmapSize is refused, there is no started device or another
    // worker run is in progress.
    bool CalculateLightmaps(int workers);
    // The lightmaps of every eligible object from the shadow trees already computed, on
    // `workers` threads (0: serially on this thread), then the upload; a cancel (non-zero) stops
    // the work between objects (the jobs already handed to workers finished first) and uploads
    // nothing. False, with a message, as CalculateLightmaps.
    bool BakeLightmaps(int workers, const std::atomic<int>* cancel);
    // Gives each of the 32 lightmap workers its own trees sharing the day light's and every
    // light's (WorkerBaseBSPs, WorkerLightBSPs).
    void DuplicateBaseBSP();
    // World object n's buffers on this thread, as the last steps of the lighting build them:
    // bone tree, morph keys or the lit copy (shadows baked unless ShadowsInLightmap is set).
    void CreateWorldObjectBuffers(int n);
    // Every world object's buffers from the light trees already computed. With `workers` > 0
    // and ShadowsInLightmap off, the lit copies are made on that many threads (each with its own
    // tree copies and WorkerGenerators slot, BuildBuffersNow cleared) and the buffers are then
    // built here by FinalizeVertexBuffer; otherwise all on this thread. A cancel (non-zero) stops
    // between objects (those handed to workers are finished first) and builds no buffer after;
    // `failed` receives, in increasing order, the objects whose re-triangulation failed. False,
    // with a message, without a started device or while another worker run is in progress.
    bool CalculateWorldBuffers(int workers, const std::atomic<int>* cancel = nullptr, std::vector<int>* failed = nullptr);

    // ---------------------------------------------------------------- emittance (emittance.cpp)
    // Texture number of the object's first face (in face order) with a light-emitting texture, -1.
    int DetectFacesEmitances(CObject3D* object);
    // The colour (0 to 1) an emitting object gives a point: its emitting faces' texel where the
    // way from the point towards the day light crosses the object; black when it crosses none.
    // Reads the object's world vertices, which the caller computes first.
    void CalcLightingEmitance(CObject3D* object, CVector point, float* r, float* g, float* b);
    // The 128 x 128 random occlusion grid (RandomShadowTable, cells 700 or 0) when there is none,
    // drawn from RandomShadowSeed; on `workers` threads (at most 0 or 1: this one), the same grid.
    void RandomShadows(int workers = 0);
    unsigned RandomShadowSeed = 1;
    // The plant shadow mask of a chart (origin P0, axes e1, e2 of object o, placed by M): (2n)^2
    // samples, P0 + (m / (2n - 1)) e1 + (q / (2n - 1)) e2 at mask[2n q + m], 255 unless the way from
    // the sample towards the day light, through an occluding cell of the random grid, crosses the
    // leaves (last level) of a plant within 20 of o's box on x and z whose box it enters; then 0.
    // Reads the plants' boxes (BoxVegetal, computed by the caller) and writes nothing shared.
    void TraceVegetalShadows(const CObject3D* o, CVector P0, CVector e1, CVector e2, const CMatrix& M, int n, int* mask) const;

    // ---------------------------------------------------------------- plant maps (vegetalshadows.cpp)
    // The plant's world box (box_min, box_max, box_centre; box_done 1): its levels' vertices
    // scaled by 1.5 around its position.
    int BoxVegetal(CVegetal* v);
    // Plant k's coverage map of W x H bytes (1 to 1024 a side), its foliage drawn with the one-byte
    // texture alpha (tw x th; null: drawn solid): the last level seen from above when
    // VegetalShadowMode is 0, else every level seen from the sun, stored turned (render texel
    // (x, y) at (H - 1 - y) + x H). A new malloc buffer the caller frees; null for bad arguments.
    unsigned char* PrecalcShadowMapVegetal(int k, int W, int H, const unsigned char* alpha, int tw, int th);
    // A new box object (CObject3D::Cube) around the plant's levels scaled by 1.05, placed at the
    // box's centre; box_done is left as it was. The caller owns it.
    CObject3D* CubeVegetal(CVegetal* v);
    // Every plant's map (VegetalShadowMapData, VegetalShadowMapSizes) and map texture
    // (VegetalShadowTexture + k: white or the ambient colour, the map in alpha), then per exterior
    // world object (not named exactly "UNDERWATER") the plants' maps projected from the sun onto
    // its faces that are no mirrors, into VegetalShadowMaps[i] (null when nothing lands). Callers
    // free the previous set with ShadowMapsVegetalsKill first.
    void ShadowMapsVegetalsInit();
    void ShadowMapsVegetalsKill();
    // The texture of plant k's map from VegetalShadowMapData[k] (nothing without a map or device).
    void UploadVegetalShadowMap(int k);

    // ---------------------------------------------------------------- projector meshes (lightmapmeshes.cpp)
    // A light projector is a world object of attribute 55: light from one unit behind its origin
    // (against the mean of its face normals) through its first face's texture. LightMapsInit gives
    // every other world object (but one named exactly "NOEMITANCE") the projectors' light on its
    // faces in LightMaps[j], null when none lands; nothing at all without a projector.
    void LightMapsInit();
    void LightMapsKill();
    // The meshes of the world objects this frame's visibility walk reached (VisitMark), blended
    // over the frame with the lightmap effect.
    void DrawLightMaps();

    // ---------------------------------------------------------------- sun sprites (daylightsprites.cpp)
    // The day light's glowing sprite where the sun stands (SceneCamera - 100 DaylightPosition),
    // coloured DaylightColor, its alpha how straight the camera looks at it, sized DaylightScale
    // (and by the screen width); a smaller near sprite unless a reflection is drawn, two larger
    // white quads when one is. Nothing is queued for a sun point behind the camera.
    void DrawDayLight();
    // The same far sprite towards point p (no near sprite, no screen-width term).
    void DrawLightVector(CVector p);
    // Draws every plant of the table from eye with the light (-25, -20, -25), the world matrix a
    // translation to its position: the detailed variant nearer than 25, the coarse one farther.
    // Nothing without the plant generator (VEGETAL_DRAW), which made the plants.
    void DrawGreen(CVector eye);

    // ---------------------------------------------------------------- silhouettes (silhouettes.cpp)
    // A light stand-in of o: three vertical cards crossing at 120 degrees about its vertical axis,
    // each the outline of o seen across the card as a stack of eight bands; placed like o, owned
    // by the caller. Built in LightGenerator (made on first use).
    CObject3D* Create3DSilhouette(CObject3D* o);
    // One card: o seen through m (the band outline in m's x, y plane, brought back by m's inverse).
    CObject3D* Create3DSilhouettePartial(CObject3D* o, CMatrix m);
    // Widens bands minimums/maximums (8 each) along the edge a-b of o's quantised second
    // positions (x in whole units, y the band number); bands outside 0..7 are ignored.
    void SilhouetteLine(CObject3D* o, int a, int b, int* minimums, int* maximums);

    // ---------------------------------------------------------------- plant decals (vegetaldecals.cpp)
    // The projected plant shadows of the world objects this frame's visibility walk reached
    // (VisitMark), drawn over the lit scene with the alpha test; Dec: last object first.
    void DrawShadowMaps();
    void DrawShadowMapsDec();
    // With fn, the decals are drawn with the plant-shadow effect and fn as its context callback;
    // with null, through the fixed pipeline.
    void SetDynamicShadowsForVegetals(bool (*fn)(CVertexBuffer*, int, int, int));
    int VegetalShadowEffectOn = 0;
    CContextEffectParameters* VegetalShadowContext = nullptr;  // owned; made by the first set
    // Segment a-b strictly crossing the plane of the convex quad p0..p3 (normal n) inside it
    // (edges included within SMALLF).
    bool IntersectQuad(CVector a, CVector b, CVector p0, CVector p1, CVector p2, CVector p3, CVector n);
    // Whether p is shaded from the sun by plant k: its leaf box crosses the sun segment (Gruge),
    // and (fine test) the map texel under p, the map's footprint being 2 size wide across the sun
    // through the leaf centre, is above 128.
    bool ShadowedByVegetalsGruge(int k, CVector p, float size);
    bool ShadowedByVegetals(int k, CVector p, float size);

    // ---------------------------------------------------------------- shadow maps of one light (shadowmaps.cpp)
    // What every shadow-map pass reads and writes. Light -666 is the day light (directional, no
    // device entry); a map is the secondary surface n, rendered into as texture 50038 + n and
    // sampled as surface code 50037 - (50038 + n); a pass returns 1 when it drew a caster. The
    // shadow distance is ZFarShadows, the camera's shadow pyramid ViewEye and ViewCorners (Draw
    // writes them), the precision ShadowMapPrecision.
    CMatrix ShadowCameraView;           // camera view given to the last pass
    int ShadowMapTexture = 0;           // render target of the current map (SetParams(9, ...))
    int ShadowMapSurface = 0;           // the same surface as a sampler code
    int ShadowMapSize = 0;              // single-map surface width
    int ShadowMapSizeFour = 0;          // width of a four-map set's and of the spot map's surfaces
    CVector ShadowLightVector = {0, 0, 0};  // light vector given to the last pass
    CVector ExteriorShadowVector = {0, 0, 0};  // the day light's shadow constants of the last scripted day pass
    CVector ShadowLightEye = {0, 0, 0};     // "LIGHTPOS" of the effects
    CVector ShadowLightDir = {0, 0, 1};     // unit direction of the light view
    float ShadowDepthRange = 1000.0f;   // 1000 for day-light maps, else the light's range
    CMatrix ShadowLightViewProj;        // "REF" after a single-map pass
    CMatrix ShadowRefMatrices[4];       // "REF" of each map of a four-map set (0 also the spot map)
    CVector ShadowLastLightPos = {0, 0, 0};
    int ShadowMapDirty = 0;             // the single map holds casters: cleared before its next use
    int ShadowMapsDirty[4] = {};        // the same per map of a four-map set
    int ShadowStencilCleared = 0;       // the drawing surface's stencil was cleared this frame
    float ShadowDistanceUsed = 0.0f;    // ZFarShadows at the last day map
    float ShadowForcedSize = -1.0f;     // lower bound of the day map's orthographic size
    float ShadowFixedSize = -1.0f;      // 0 or more: orthographic size of the generic map
    float ShadowFov = 135.0f, ShadowAspect = 1.0f;  // perspective light views (ANGLE_FOURTY)
    int ShadowsFrozen = 0;              // 1: the day map is not rendered again
    int ShadowMapLastResult = 0;        // result of the last day map
    CMatrix ShadowSunView;              // day light's view of the last day map
    int ShadowSingleAdded = -1;         // the only added object of four-map and spot maps, -1 all
    int ShadowPassKind = 0;             // 1 dynamic lighting, 2 soft or directional map frame
    int StoredLightsMode = 0;           // casters matched through the lights kept with them
    unsigned char ClonesCastShadows = 1, ClonesCastShadowsFour = 1;
    // Receiver effects a frame copies in before calling a pass (plain, morph, bone tree).
    CVertexBuffer *ShadowMapEffect = nullptr, *ShadowMapEffectMorph = nullptr, *ShadowMapEffectTree = nullptr;
    int CloneInDrawing = -1;            // clone being drawn, -1 none: its parameters replace the object's
    CVector4 CloneVSParams = {0, 0, 0, 0}, ClonePSParams = {0, 0, 0, 0};
    unsigned char ScenePlaying = 0;     // the script animation runs
    // The shadow distance (ZFarShadows 10000), ShadowForcedSize (-1) and ShadowsFrozen (0) as the
    // scene's script finds them at its start and leaves them at its stop.
    void ShadowMapScriptDefaults();
    // False only when a plane tangent to the sphere (centre, radius) along `axis` proves that its
    // shadow column misses the camera's shadow pyramid; true for a sphere behind the eye along
    // ShadowLightDir.
    bool BallShadowVisible(CVector& axis, CVector& centre, float radius);
    // The part of radius r of the sphere at v (the device's view, its focal) left on screen: r
    // unless the sphere is cut both across and along, 0 off screen.
    float DistanceFromView(CVector& v, float r);
    // Whether the sphere can appear in the light's view (the device's current view): not behind
    // ShadowLightEye along ShadowLightDir, within 1.2 of the view's ratios (at least those of a
    // perspective map's own field), or across its eye plane.
    bool OcclusionShadowMap(CVector& c, float r);

    // Casters and receivers of one object (shadowmapdraws.cpp). An object's own depth effect is
    // its ShadowBuffers[0], its own receiver effect ShadowBuffers[1] (null: the scene's). The
    // caller loads the object's world matrix; the receiver forms expect the receiver state.
    static constexpr int SHADOW_GROUP_TABLE = 4096;  // material groups one draw lists at most
    float LODDistance = -1.0f;          // casters farther from the camera use their low detail; <0 off
    unsigned char DayShadowsLOD = 0;    // day-light casters always use their low detail
    unsigned char InteriorShadowsLOD = 0;  // the same for the device lights' maps
    void DrawShadowMapping(CVertexBuffer* vb, CObject3D* obj, int light);
    void DrawMorphShadowMapping(CVertexBuffer* vb, CObject3D* obj, int light);
    void DrawShadowMappingStencil(CVertexBuffer* vb, CObject3D* obj, int light);
    void DrawMorphShadowMappingStencil(CVertexBuffer* vb, CObject3D* obj, int light);
    // Morph keys of added object n (its key source's).
    int HasKeys(int n);
    // Added object n's keys (KeyA, KeyB kept within its key count) and KeyT into its buffers.
    void SetMorph(int n);
    // The objects' own shadow effects get the light's view-projection ("REF", or "REF1" to
    // "REF4" for k 0 to 3), "LIGHTPOS" and "MULTI"; SetupVBZs also on the secondary scenes.
    void SetupVBZsSingle(int k, CVector& eye);
    void SetupVBZs(int n, CVector& position);

    // Clones and bone-tree world objects in shadow maps (shadowmapcasters.cpp). The clone
    // passes run only while the scene plays on a device with a stencil buffer; the caster form
    // is true when a clone was drawn, the receiver form always false. The tree draws read only n
    // and mode (0 own animation, 1 bones in world space, 2 bones times the world matrix).
    int CloneShadowObject = -1;         // added object a plain clone casts instead of its own
    bool ClonesStencilBufferShadowMapping(int light, ZOR* caller);
    bool ClonesStencilBufferShadowMappingStencil(int light, ZOR* caller);
    int WorldObjectTreeDrawingShadowMapping(int, int n, int, CVector, int mode, ZOR*);
    int WorldObjectTreeDrawingShadowMappingStencil(int, int n, int, CVector, int mode, ZOR*);

    // The single map of one light (shadowmapsingle.cpp): light -666 the day light, else a device
    // light along direction; 1 when a caster was drawn and the receivers were marked in the
    // stencil buffer of `surface`, 0 otherwise; the device is back on `surface` with `view`.
    int SingleShadowMapping(CMatrix& view, int light, CVector& direction, int surface);
    // The same for a direction of the caller's (an orthographic view from behind the camera
    // target whatever the light), into map slot `details` (0: 50055, 1: 50051, 2: 50047, other:
    // the previous pass's surface), cleared on every call; its size ShadowFixedSize when 0 or more.
    int SingleShadowMappingGeneric(CMatrix& view, int light, CVector& direction, int surface, int details);
    // The receivers of maps another pass rendered (the four maps of a set on stages 0 to 3 from
    // ShadowMapSurface down, a single map on stage 0) marked in the stencil buffer of the current
    // surface, whose view the caller has loaded; the stencil is cleared only when
    // ShadowStencilCleared is 0. Added objects excluded from the maps receive too; clones only
    // while ClonesCastShadowsFour is set.
    void SingleShadowMappingStencil(CMatrix& view, int light, CVector& vector, int surface);

    // The day light's map of the shadow-map frames (shadowmapday.cpp): light -666, the world
    // objects of lit's list as its static casters and receivers; 1 when a caster was drawn (the
    // frozen map: the result of the last rendered one). The device is back on `surface` with
    // `view` loaded. AffectRefsEffectsOne gives the map's matrix and eye to the lighting effects
    // of shadow levels 2 and 3, SetupShadersRefs to the shader slots in use.
    int MainSingleShadowMapping(int rank, CMatrix& view, wolight* lit, int light, CVector& lightVector, int surface);
    void AffectRefsEffectsOne(CVector& eye);
    void SetupShadersRefs(const char* name, CVector& eye);
    // The shadow level of the pass under way: ShadowLevelMapPass while the directional and soft
    // frames draw (ShadowPassKind 2), ShadowLevelLight while the dynamic lighting does (1), else
    // ShadowLevel (1 receivers marked in the stencil, 2 and 3 hard and soft lighting effects).
    int PassShadowLevel() const;

    // Four maps of one light and the spot map (shadowmapfour.cpp). Map k (0 to 3; another k
    // renders nothing) of a set of four consecutive secondary surfaces: texture
    // ShadowMapTexture + k, sampled as ShadowMapSurface - k, the set chosen by ShadowMapPrecision
    // (0: 50047, 1: 50051, other: 50055), cleared when ShadowMapsDirty[k] is 1, seen from device
    // light `light` along `direction` through ShadowFov and ShadowAspect (the day light -666: an
    // orthographic view along the day light). Casters only: 1 when one was drawn; the device is
    // left on the map with the light's view, for the caller to return to its surface. Objects
    // marked " NOTTHIS" never cast here; ShadowSingleAdded 0 or more: that added object alone.
    int SingleShadowMappingFourty(int k, CMatrix& view, int light, CVector& direction, int surface);
    // The same with the set chosen by `details` (2: 50047, 1: 50051, 0: 50055, other: the
    // previous set), cleared on every call, the single map's range tests, the map's matrix kept
    // whatever the level, and the world objects holding casters marked as receivers.
    int SingleShadowMappingFourtyGeneric(int k, CMatrix& view, int light, CVector& direction, int surface, int details);
    // The four-map lighting effects of the pass's shadow level get the current view-projection as
    // "REF1" to "REF4" ("REF1" for k outside 1 to 3) and "LIGHTPOS"; then SetupShadersRefs.
    void AffectRefsEffectsFourty(int k, CVector& eye);
    // Spot light `light`'s map: map 0 of the set, a perspective of ANGLE_FOURTY degrees along
    // `direction`; the spot effects get its matrix unless `projected` (or at shadow level 1).
    int SingleShadowMappingSpot(CMatrix& view, int light, CVector& direction, int surface, int projected);
    void AffectRefsEffectsSpot(CVector& eye);
    // The projecting spot's effects get the current view-projection ("REF") and eye.
    void AffectRefsEffectsSpotMap(CVector& eye);
    // The frames' map k of device light `light`: the set by ShadowMapPrecision and the light's
    // detail (LightShadowOptions), casters matched to the light by rank as in the day map, the
    // world objects of lit's list drawn after a dynamic caster. Casters only, as above.
    int MainSingleShadowMappingFourty(int k, int rank, CMatrix& view, wolight* lit, int light, CVector& lightVector,
                                      int surface);
    // The receivers of a set just rendered marked in the stencil buffer of the current surface
    // (cleared first, whatever ShadowStencilCleared holds); always 0.
    int MainSingleShadowMappingStencil(int rank, CMatrix& view, wolight* lit, int light, CVector& lightVector,
                                       int surface);

private:
    bool DayAttached(int c);
    bool DayLightMatch(CObject3D* o, const ObjectFrame& f, int c, int rank, int light, bool sorted, bool secondary);
    void DaySize(CVector eye);
    void DrawCasterGroups(CVertexBuffer* vb, CObject3D* obj, int light, bool morph);
    void DrawReceiverGroups(CVertexBuffer* vb, CObject3D* obj, bool morph);
    void BindMaps(CVertexBuffer* e);
    void StageMaps();
    void MapSurfaces(int first, int count);
    bool MapSurfaceReady(int t);
    int TreeShadowDraw(int n, int mode, bool receiver);
    bool CloneShadowPass(int light, ZOR* caller, bool receiver);
    int ShadowPassLight = -666;         // light of the map being drawn
    bool InLightReach(int light, CVector p, float r);
    CVertexBuffer* WorldShadowVB(int i);
    bool AddedCasts(int n, CMatrix& view, bool excluded);
    int SingleMapPass(CMatrix& view, int light, CVector& direction, int surface, int details, bool generic);
    void ReceiverPass(int light, CMatrix& view, int offset, bool excluded, bool four);
    void DrawAddedForMap(int n, int light, bool receiver);
    bool SecondaryAddedCasts(ZOR* S, int n, CMatrix& view, bool excluded, bool occluded);
    void DrawWorldReceiver(int i, bool offset);
    float CasterOrthoSize(int light);
    CVector MapLightFrame(int light, const CLightAPI* L, CVector& direction, bool spot, float* R, const CVector* along = nullptr,
                          float fixed = -1.0f);
    template <class F>
    void MapEffectParams(int k, int own, const char* ref, CVector eye, F&& lighting);
    void MapPointCloudParams(int k, CVector eye, bool single);
    bool InReach(int light, CVector p, float r, float R);
    bool ContainerInView(int c);
    bool TreeLightOf(ZOR* S, int i, int light, bool any);
    void DrawAddedOf(ZOR* S, int n, int light, bool receiver);
    void DrawCameraWorld(bool water, bool all);
    int FourMapPass(int k, CMatrix& view, int light, CVector& direction, int details, int form, int projected);

public:

    // ---------------------------------------------------------------- shadow trees (lightbsp.cpp)
    void CalculeBSPLight(int n, float rebuild, float rangeScale);
    void CalculeBSPLight(int n);
    void CalculeBSPLight(int n, float rebuild);
    void CalculeBSPDayLight(int mode);
    void CalculeBSPDayLight();
    void AddPortion(CList<CTriangles>* list, CVector light);
    void AddPortionDirectionnal(CList<CTriangles>* list);
    PortionEdge* GetEdge();
    void SetHighPrecision();
    void BSPHighPrecision();
    void BSPLowPrecision();
};

// The visibility file of a scene file: name without its extension (the last '.' of the part after
// the last '/', unless it begins that part), then extension (".pvs" or ".shd"), into out of
// capacity bytes; false when it does not fit.
bool PVSFileName(const char* name, const char* extension, char* out, int capacity);

// The edited scene, and the scene engine functions and script built-ins address (the edited
// scene except while a secondary scene is drawn or run).
extern ZOR Scene;
extern ZOR* ActualScene;
// The scene whose texture slots the texture built-ins use.
extern ZOR* ActualTextureScene;

extern CMatrix MATRIXROTATIONLIGHTFOURTY;
// Spare keyframe records for scenes read by the scene loader.
extern anim_class anim_container_by_default;
extern anim_class anim_container_by_default_void;

// The lighting vector "MULTI" of the shadow-mapped effects (x depth scale, y penumbra, z bias).
extern CVector VECTOR_MULTI;
// Distance from the camera target back to the daylight's eye (160).
extern float LIGHTDIST;
// Scales every distance limit of the frame preparation and the radius of OcclusionSimple (1).
extern float SC_VR_SCALINGFACTOR;
// Day map's orthographic size: its start reach (16) and upper bound (768).
extern float DIST_MIN_SHADOWMAPPING_DAYLIGHT;
extern float MAX_DIST_SHADOWMAPPING;
// Field of view of the four-map and spot maps (135); the soft four-map perspective (120, 0.8).
extern float ANGLE_FOURTY;
extern float PROBE_VALUE_FOV;
extern float PROBE_VALUE_ASPECT;
// Divides the far distance in the choice of the exterior reflection's mirror (1.5).
extern float MUL_ZFAR_REFL;
// Dynamic light passes drawn, and those that drew shadows; the polygon offset of those passes.
extern int DRAWDYNAMICLIGHTS_NB, DRAWDYNAMICLIGHTSSHADOWS_NB;
extern int dyn_zbias_value;
// Failures of ZOR::setShaderReference / restoreShaderReference.
constexpr int SHADER_REFERENCE_NOT_A_SHADER = 1;   // "Error not a shader."
constexpr int SHADER_REFERENCE_NOT_LOADED = 2;     // "Error shader not loaded."
constexpr int SHADER_REFERENCE_BAD_ENTRY = 3;      // no registered effect of that number
// Polar coordinates of direction p, its longitude turned by offset radians: u = longitude / 2 pi,
// v = latitude / pi + 0.5.
CVector2 ConvertCoo(CVector p, float offset);
// Lends src's effects to dst (every slot but the per-frame marker slot and one never built).
void MOVZORSHADERS(ZOR* dst, ZOR* src);

// The cone a sphere of radius r at c casts from apex a along d: false when c lies behind a;
// otherwise true when c is inside the cone and the sphere reaches past |d|, or outside it and
// beyond |d|. Overwrites d with its unit vector times the projection of c - a.
bool Conic(CVector& a, CVector& d, CVector& c, float r);
// True exactly for a NaN.
bool IsNan(float x);

// Added objects' meshes are replaced by their lower level of detail when their buffers are built
// (0 at start); edge buffers of added objects are built while TAG_VERTEXBUFFER_SHADOWS_MERGED is 1.
extern int DOWNGRADEOBJECTSTOLODS;
extern int TAG_VERTEXBUFFER_SHADOWS_MERGED;

// Side of a plant's coverage map for the quality (-1, 0, 1; others 64) and the plant's size.
int VegetalShadowMapSize(int quality, float size);
// The plant size of placement p: its record's float at byte 36 (0 without a record).
float VegetalPlantSize(const ZOR& z, int p);
// A new w x h buffer (malloc) of the alpha bytes of an RGBA image (texel i: rgba[4 i + 3]), with w and
// h stored; null for a null image.
unsigned char* shadowmapalphatexture(int* w_out, int* h_out, const char* rgba, int w, int h);
// a mod b in 0 to b - 1 for b > 0 (0 for b <= 0).
int modulo(int a, int b);

// The global default lightmap size (16).
extern int DEF_SIZE_LIGHTMAP_INIT;

// Deleting a mesh: CObject3D::Free, then the object (its destructor frees the physics parts);
// the pointer becomes null. Null is ignored.
void DeleteSceneMesh(CObject3D*& obj);
// Releasing a vertex buffer: Release, then delete; the pointer becomes null.
void ReleaseSceneBuffer(CVertexBuffer*& vb);
// Freeing a bone tree: CTree::Free, the palette and reference arrays, then the tree.
void DeleteSceneTree(CTree*& tree);

// The spot-map effects of `scene` (the projecting ones of its shadow mode: plain, sampled, soft)
// take "Radius" = (1 / range, -1 / range, 0), the reach of the projected texture; a range of 0
// gives zeros.
void UpdateShaderSpot(ZOR* scene, float range);
