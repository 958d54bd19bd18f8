// The mesh of the whole system: CObject3D with its vertex record CVertex, face record CFace and
// the small record CShortVertex (the colour CRGBA is in core/vector.h).
//
// One header for every user of meshes. The class is plain data with public fields and
// non-virtual members; its members are declared below in one commented block per family of
// operations, each family implemented in its own file of mesh/ (named in the block). Add the
// members of a new family as a new block.
//
// Lifecycle: `new CObject3D` (constructor sets the defaults) -> `Init(nv, nf)` or a tool that
// builds the arrays -> use -> `Free()` -> `delete`. Copying an object by value (assignment,
// `Duplicate()`) copies the fields only: the copy shares its source's arrays and exactly one of
// the two may later be freed.
//
// Ownership: the object owns `Vertices`, `Faces` (new[]), every key block below `nKeys` (new[]),
// `KeyNames` (malloc), `Cloth`, `Cloth2`, `WeightRecords` (new[]), `EdgesD` (new), `Child`,
// `Child2`, `Child3`, `SubObject`, `Reduced`, `Subdivided` (new), `Block` (malloc) and the vertex
// buffers `Buffer`, `Buffer2`, `BoneEdges`.
// It does not own `pMatrix`, `EdgeBuffer`, `Edges`, `Effects`, `Grid` or `mcv`.
//
// Some engine code names fields differently; the aliases kept here are unions over the same
// storage, the others are noted beside the field:
//   vertex  Diffuse = Weights; Index = Bones = Map2; the refinement code's scalar `Index` is tag2
//   face    p0..p2 = vp[3]; Center = Centre; ref = flag; Tag3 = tag3; the 16-bit field after
//           tag2 is `visited`
//   object  Planes = Params (24 floats); nPlanes = ParamsInt; Env = Mark; Modified = touched;
//           the refinement code's `Edges` (the owned directed table) is EdgesD here, while
//           `Edges` is the cloth code's undirected table; their `Status`[0..3] are Status to
//           Status4; `Ref` is the integer every rebuilding operation carries
#pragma once

#include "core/maths.h"
#include "mesh/edges.h"
#include "mesh/ondemand.h"
#include "mesh/physicobject.h"

#include <atomic>
#include <cstdint>

class CVertexBuffer;
struct SleepPacking;
class GridObject3D;
class CDataContainer;
class CDataReader;

// Lightmap side in texels, 16 at start; read at call time by the lightmap mapping.
extern int SIZE_LIGHTMAPS;
void SetLightMapSize(int n);

// A light vertex: position and normal.
class CShortVertex {
public:
    CVector Stok;
    CVector Norm;

    void InitStok(float x, float y, float z) { Stok.Init(x, y, z); }
    void InitNorm(float x, float y, float z) { Norm.Init(x, y, z); }
};

// One mesh vertex. Records are copied whole (memcpy-able); nothing is set by construction:
// CObject3D's Init and Init2 give records of zero bytes.
class CVertex {
public:
    CVector Stok;      // local position; stored
    CVector Stok2;     // second position slot (matrix face test); not stored
    CVector Calc;      // world position written by Calculate; save slot of CalculateNormals
    CVector Norm;      // local normal; stored
    CVector NormCalc;  // world normal written by Calculate
    CVector2 Map;      // texture mapping u, v; stored
    union {
        CRGBA Diffuse;     // colour r, g, b, a; stored
        float Weights[4];  // the same four floats as bone weights of skinned meshes
    };
    union {
        unsigned short Index[4];  // bone indices that go with the four weights; stored
        unsigned short Bones[4];
        CVector2 Map2;  // the same eight bytes read as the second (lightmap) mapping
    };
    int tag;     // selection / scratch mark; stored as 16 bits
    int tag2;    // second mark (selection value); stored as 16 bits
    short group; // welding merges only vertices of equal group; 0 from Init
    float coef;  // per-vertex scalar, also an integer slot of several operations; stored

    void SetDiffuse(float r, float g, float b, float a) { Diffuse.Init(r, g, b, a); }
};

// One triangle. Records are copied whole; CObject3D's Init and Init2 give records of zero bytes.
class CFace {
public:
    int v0, v1, v2;  // vertex indices; stored
    union {
        struct {
            CVertex* p0;
            CVertex* p1;
            CVertex* p2;
        };
        CVertex* vp[3];
    };  // the same vertices inside Vertices; rebuilt by SetFaces after every reallocation
    CVector Norm;      // unit (v2 - v0) x (v1 - v0); stored
    CVector NormCalc;  // world normal
    int tag;           // face tag; stored as 16 bits
    float coef;        // per-face scalar / scratch; stored
    union {
        CVector Center;  // face centre; stored (PrecomputeSides overwrites it)
        CVector Centre;
    };
    int f01, f12, f20;  // neighbour faces across v0-v1, v1-v2, v2-v0, -1 none; not stored
    CVector2 mp0, mp1, mp2;  // per-corner mapping pairs; stored
    short nT;    // texture number; stored
    short nT2;   // second texture number; stored
    union {
        unsigned char ref;  // reflection / environment mark; stored as 16 bits; 0 from Init
        unsigned char flag;
    };
    unsigned char cell;  // sphere-partition cell 0..63; not stored
    int nL;              // lightmap number (group number of some tools); stored
    int nLV;             // second lightmap value; stored
    short tag2;          // second face tag (editor selection); stored
    short visited;       // scratch mark of face walks; 0 from Init; not stored
    unsigned char Flag;  // per-face byte; stored as 16 bits
    unsigned char Flag2; // second per-face byte; not stored
    union {
        short Tag3;  // third tag (visit mark of painting tools); not stored
        short tag3;
    };

    void Init(int a, int b, int c) { v0 = a; v1 = b; v2 = c; }
    void InitNorm(float x, float y, float z) { Norm.Init(x, y, z); }
    void SetDiffuse(float, float, float, float) {}  // faces carry no colour
    // Point inside the three edge-side planes stored by PrecomputeSides (raytests.cpp).
    bool Inside(CVector& P);
};

// One element of an object's list of data blocks: a malloc buffer the element owns.
struct CDataBlock {
    void* data;
    CDataBlock* next;
};

// The skin of one vertex of a model being imported, where a vertex follows several meshes of
// the model (the importers' bones): per influence the vertex's position in the influencing
// mesh's space, its weight and that mesh's key.
constexpr int WEIGHT_INFLUENCES = 32;
struct CWeightInfluence {
    CVector Position;
    float Weight;
    uint16_t Key;    // mesh key of the influencing mesh
    uint16_t Index;  // a second number kept by the readers
};
struct CVertexWeights {
    uint16_t Count;  // influences in use, at most WEIGHT_INFLUENCES
    CWeightInfluence Influences[WEIGHT_INFLUENCES];
};

// The placement a model had before the import scaling.
struct CRestore {
    CVector Coo;
    CVector Rot;
    float Scale[3];
};

// One of the two lights an added object's attribute text attaches to it.
struct CObjectLight {
    CVector Position;             // relative to the object
    CRGBA Color;
    float Attenuation = -1.0f;    // -1 no light
    float Range = 12.0f;
    int32_t Kind = 0;             // 0 point, 1 spot light, 666 spot map; negated under the object
    unsigned char Self = 1;       // also lights its own object
    unsigned char Quality = 1;    // 0 high, 1 medium, 2 low; +8 distant (light 1)
    float Penumbra = 0.042f;
    float Scale = 1.0f;           // spot maps
    int32_t Shadows = 1;
    unsigned char AllCasters = 1; // 0: the carrying object is the light's only shadow caster
    int16_t Anchor = 0;           // 1 top, 2 centre, 3 bottom
    int16_t PenumbraIndex = 0;
    int32_t Texture = 1023;       // spot maps
};

// The seldom used values of an object record (CObject3D::Rare), made on their first use through
// a non-const object; a const object reads these defaults without making them. Copies of the
// object copy them whole.
struct CObjectRareFields {
    CObjectRareFields();  // the matrices start as the identity
    int Unused0 = 0;
    CMatrix MatrixObj2;
    int RenderValues[7] = {0, 0, 0, 0, 0, 0, 0};
    float RenderFloats[2] = {-1.0f, -1.0f};
    int RenderInt = 1;
    int RenderFlags[4] = {0, 0, 0, 0};
    CMatrix* pMatrix = nullptr;   // owned elsewhere
    void* EdgeBuffer = nullptr;   // edge vertex buffer of the scene (not owned)
    int Unused1 = 0;
    int LoaderValue = 0;
    float SceneBoxValue = 10000000.0f;
    // Per reflection plane: the blur count and step of its reflected view (setReflectionParameter).
    int PlaneBlurCount[6] = {0, 0, 0, 0, 0, 0};
    float PlaneBlurStep[6] = {0, 0, 0, 0, 0, 0};
    int EnvFactor = 0;            // 0 to 255: strength of the environment map of a skinned world object
    unsigned char ExportFlag = 0;
    int LightValue = 0;
    int FreedPartsIndex = -1;     // freed-parts index of the scene
    float AddedVBValue = -666.0f;
    float LightFloat = 0.0f;
    int SceneNumber = -1;         // set by the scene loader and the added-object built-ins
    int ShadowFlags[3] = {0, 0, 0};
    int CoplanarFaceRange[2] = {0, 0};     // face range of TagObjetCoplanarFacesTag
    unsigned char PlacementBytes[12] = {};
    float PlacementFloats[3] = {0, 0, 0};
    unsigned char BoneMappingBytes[24] = {};
    CMatrix MatrixObj3;
    CMatrix MatrixObj4;
    int SceneSaveValues[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CRestore Restore = {};            // placement before the import scaling
    short SecondRealityFlags[4] = {0, 0, 0, 0};
    int RenderInt2 = 0;
    float RenderScale = 1.0f;
    float RenderFloat3 = 0.0f;
    CVector4 ParamVS = {};            // vertex and pixel program parameters set by the script
    CVector4 ParamPS = {};
    void* PhysicLinkProperties = nullptr;
    float LinkFloat = 1.0f;
    float LinkFloat2 = -1.0f;
    int SmoothingValue = -1;
    int DetailValue = -1;
    int DetailValue2 = 0;
    CVector OccCenter = {};           // vertex centroid stored by OptimizedOcc
    float OccRadius = -1.0f;
    int SleepValues[2] = {0, 0};
    int ReferentValue = 0;
    float ReferentScale = 1.0f;
    int MorphState[3] = {0, 0, 0};  // the three morph state words that follow the key count
    // The object's own point-cloud effects (not owned); null: the scene's default effect.
    CVertexBuffer* PointCloudShader = nullptr;          // plain drawing
    CVertexBuffer* PointCloudShaderDaylight = nullptr;  // lit by the daylight
    CVertexBuffer* PointCloudShaderLight = nullptr;     // lit by one light
    CVertexBuffer* PointCloudShaderShadows = nullptr;   // drawn into a shadow map
    float HitDistance = 0.0f;     // segment parameter of the last face hit test
    int HitFace = -1;             // result of the last ray test
    CVector HitPoint = {};
    float HitFraction = 0.0f;
    CVector HitNorm = {};
    unsigned char ShadowBytes[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    CVector BoundsMin = {}, BoundsMax = {};  // bounds of the local positions (Bounds)
    float BoxMinMax[6] = {0, 0, 0, 0, 0, 0};  // xmin, xmax, ymin, ymax, zmin, zmax of the modelling box routine
    int KeySelected = 0;
    int KeyA = 0, KeyB = 0;       // the two morph keys blended (collision mesh and pose code)
    float KeyT = 0.0f;            // blend factor from KeyA (0) to KeyB (1)
    int ImpostorGroup = -1;       // added object standing for the object's impostor group, -1 none
    int ImpostorMark = 0;
    int CurrentKeyPose = 0;       // key pose shown; cleared when a saved tree is restored
    unsigned char Underwater = 0; // the name holds "UNDERWATER"
    unsigned char SecondTexture = 0;  // added objects: faces carry a second texture number
    int LinkDepth = 0;            // depth below the object a link walk started from
    unsigned char Morphed = 0;    // 1 once DoMorphAdded set the morph this frame
    unsigned char InPhysics = 0;  // world objects: 1 while in the script's physics environment
    int16_t DrawOrder = 0;        // 1 drawn after the others, -1 before them
    int16_t NoWriteZ = 0;
    int16_t DrawFlat = 0;
    int16_t NoCollide = 0;
    float NoLodDraw = -1.0f;      // 1 with NOLODDRAW
    int16_t OnlyShadow = 0;
    int16_t NotThis = 0;
    int BumpInAlpha = 0;
    float LodDistance = 1.0f;
    float ObjectScale = 1.0f;
    unsigned char Emitting = 0;   // world objects: a face uses an emitting texture
    float RadiusCalc = -1.0f;     // radius the scene's calculations use (ZOR::SetRadiusCalc)
    union {
        CPlane Planes[6];         // set by the macro command language; stored
        float Params[24] = {};
    };
    union {
        int nPlanes = 0;          // Planes in use; stored
        int ParamsInt;
    };
};

class CObject3D {
public:
    // ---------------------------------------------------------------- fields
    // Unnamed values of the render, scene and editor code are kept with their widths and defaults
    // under descriptive names; the code that uses them may rename them.
    char Name[128];       // NUL-terminated; stored as 128 raw bytes
    int Mode = 0;         // 512: object placed by the script's physics built-ins
    int nVertices = 0;
    int nFaces = 0;
    CVector Coo;          // position
    CVector Rot;          // Euler angles, degrees
    CVertex* Vertices = nullptr;
    CFace* Faces = nullptr;
    CMatrix MatrixObj;    // world matrix of the object
    float Radius = -1.0f;  // cached bounding radius; negative: not computed; stored
    float Volume;
    EdgeListD* EdgesD = nullptr;  // the object's own edge table (owned)
    CPhysicBodySlot Physic;       // the mesh's body with its box tree and sphere tree, made on use
    void* mcv = nullptr;          // vertex-to-faces table of the normal routines
    CObject3D* Child = nullptr;   // owned; boolean operations keep their second operand here
    CObject3D* Child2 = nullptr;  // owned
    CObject3D* Child3 = nullptr;  // owned
    EdgeList* Edges = nullptr;    // the cloth code's edge list (not owned)
    OnDemandTable<int, 32, -1> Attribut;  // -1 each until written; stored             // -1 each; stored
    CVector BoxMin, BoxMax;       // box of the local positions (CalculateOptimalRadius)
    // Morph key k: nVertices records of 6 floats (position, normal); the table of 1024 pointers
    // is made on its first use.
    OnDemandTable<float*, 1024> Keys;
    int nKeys = 0;
    int painting = 0;             // 1 once the object carries a painting mapping
    int Status = 0;               // kind; 88: normals never recomputed; stored
    int Status2 = 2;              // added kind; bit 1 read by shadows, low bits by drawing; stored
    int Status3 = 0;              // 1 once reflection buffers are built; stored
    int Status4;                  // current morph key of the light passes; stored
    int Status5;                  // written by the draw passes, read by picking; stored
    OnDemandTable<int, 9> SceneValues;
    OnDemandTable<int, 12> LoaderValues;
    int NoDynamicLights = 0;      // added objects: the carried lights are left out of the dynamic lights
    unsigned char NeighboursValid = 0;  // 1 once f01, f12, f20 are built
    OnDemandTable<int, 256> RayTracerTable;  // made on its first use
    OnDemandRecord<CObjectRareFields> Rare;  // made on its first use
    CObject3D* SubObject = nullptr;  // owned; kept by sleeping and packing
    union {
        unsigned char Modified = 1;  // set by every operation that changes geometry
        unsigned char touched;
    };
    union {
        unsigned char Env = 0;    // has an environment map; stored as a 32-bit 0/1
        unsigned char Mark;
    };
    unsigned char VertexBufferFlag = 0;
    int Ref = 0;                  // carried unchanged by every rebuilding operation
    char* KeyNames = nullptr;     // nKeys NUL-terminated names end to end (malloc, owned); stored
    CVector* Cloth = nullptr;     // per-vertex arrays of the cloth code (new[], owned)
    CVector* Cloth2 = nullptr;
    void* Block = nullptr;        // image of a slept or packed object (malloc, owned)
    // Slept by sleepLater while the sleep worker packs its image (owned); Block is null meanwhile
    // and every use of the image first takes it back (waiting for or stopping the worker).
    SleepPacking* Packing = nullptr;
    unsigned char Full = 1;       // the stored record carries its optional parts
    CVector BoxCenter;            // centre of BoxMin/BoxMax
    int RefObject = -1;           // world object this one refers to, -1 none
    int Group = 0;                // group number carried by rebuilding operations
    CVertexBuffer* Buffer = nullptr;   // owned, released through OBJECT3D_FREE_VB
    CVertexBuffer* Buffer2 = nullptr;  // owned, released through OBJECT3D_FREE_VB
    // ambient, light, spot map, daylight, light-and-ambient, one, forty, spotlight, spot
    OnDemandTable<CVertexBuffer*, 9> Effects;
    OnDemandTable<short, 9, -1> EffectIds;
    OnDemandTable<CVertexBuffer*, 3> ShadowBuffers;
    int SmoothingGroup = -1;      // smoothing-group rule of the all-smoothing normal routines
    // Added objects: the streamable texture slots their faces use, in increasing order (the
    // scripts' detail streaming builds it; the table is made on its first use), and their count,
    // below 0 while the list is not built.
    OnDemandTable<short, 256> DetailTextureList;
    int32_t DetailTextureCount = -1;
    GridObject3D* Grid = nullptr; // spatial grid of the grid normal routine (not owned)
    int TempId = -1;              // number of the temporary file of a slept object, -1 none
    int Asleep = 0;               // 1 while slept or packed
    int Referent = -1;            // referent object number of the scene
    // Added for the refinement and boolean tools.
    CObject3D* Reduced = nullptr; // simplified copy made by edge reduction (owned)
    // Read and written by the scene model (scene/); plain data, copied with the object.
    int Placed = 0;               // 512: placed by the keyframes or the placement built-ins
    // 1 while a script's placed prop binding holds the object at the origin with its placement
    // baked into its skinned buffer (a save then writes its recorded placement). Not stored.
    int TreePropPlaced = 0;
    int AddedReference = -1;      // the added object this one refers to, -1 none
    CDataBlock* DataBlocks = nullptr;  // the object's data blocks (owned; released by the scene)
    // Results of an added object's attribute text (scene/attributetext.cpp), reset by each run.
    OnDemandTable<CObjectLight, 2> ObjectLights;
    int ImpostorIndex = -1;       // impostor base (an added object), -1 none
    int VirtualObject = -1;       // row of the object's virtual object, -1 none
    // Light slots of the object: a light number, -666 the daylight, other negatives none.
    OnDemandTable<int, 32, -1> LightSlots;
    int SceneGroup = 0;           // 0 to 3
    // Visibility and light choice (scene/): LightSlots 0 to 15 are the object's light list and 16
    // to 31 an added object's own list; BoxMinMax is the partition box in world coordinates,
    // RefObject the world object holding the object (-1 none), BoxCenter with BoundingRadius the
    // local vertex box's centre and half diagonal.
    int VisitMark = 0;            // reached by the current link walk or visibility build
    int SeenMark = 0;             // depth + 1 of a region walk; seen from the source of a PVS build
    float BoundingRadius = 0.0f;
    CObject3D* Lod = nullptr;     // level-of-detail mesh of an added object (not owned)
    // One skin record per vertex (nVertices of them) while the object is a skinned mesh of a
    // model being imported; null otherwise. Duplicate2 copies them, Free releases them.
    CVertexWeights* WeightRecords = nullptr;
    // The editor view's drawing of the object.
    int NoAlphaTest = 0;          // nonzero: drawn without the alpha test
    int Subdivision = 0;          // 0 none; 1 and 2 the two subdivision levels
    CObject3D* Subdivided = nullptr;   // the mesh of that level (owned)
    // Lines of every face edge coloured by the faces' bones (owned, released by Free; the vertex
    // buffer update releases it when the mesh changes).
    CVertexBuffer* BoneEdges = nullptr;

    // ---------------------------------------------------------------- lifecycle (object3d.cpp)
    CObject3D();
    ~CObject3D() = default;  // releases the physics body with its trees and partition; call Free first
    // Field copies sharing the arrays (the tables made on use are copied, what they point at is
    // shared). The physics body's trees and partition stay with the object that owns them: a copy
    // starts without them, an assigned object keeps its own.
    CObject3D(const CObject3D& o) = default;
    CObject3D& operator=(const CObject3D& o) = default;
    int Init(int nv, int nf);
    int Init2(int nv, int nf, int n);
    // Init for a caller that writes every vertex and face record whole before any is read: the
    // arrays are left as allocated (no clearing pass over memory the caller fills anyway).
    int InitUncleared(int nv, int nf);
    void Free();
    CObject3D* Duplicate2();
    // Duplicate2 asking `stop` between pieces of a few megabytes of its records (a large cloud's
    // copy takes long): null, and nothing left allocated, once it answers true.
    CObject3D* Duplicate2(bool (*stop)());
    // Duplicate2 that also hashes the vertex and face records it copies (ArrayDigest of each
    // array, when both are given), each piece just after copying it, while it is in the cache;
    // stop may be null. Without links the faces' corner pointers are left unset, for a copy that
    // is stored at once (its caller sets them, SetFaces, if the storing fails).
    CObject3D* Duplicate2(bool (*stop)(), uint64_t* vertexDigest, uint64_t* faceDigest, bool links = true);
    CObject3D Duplicate();
    CObject3D* SetFaces();
    void FillTexture(int n);

    // ---------------------------------------------------------------- record (record.cpp)
    void store(CDataContainer* c);
    // The bytes store() writes.
    int64_t storedSize();
    // Reads one record into this freshly constructed or freed object. Returns false, with the
    // object left as it was, when the record is not a complete, well-formed one.
    bool read(CDataReader* r);

    // ---------------------------------------------------------------- sleeping (sleep.cpp)
    int sleep();
    // The same sleep with its packing on the sleep worker: the image is stored plain at once
    // (returns its size with the 8-byte head, 0 without faces), packed behind the caller's back,
    // and wakes to the same object whether or not the packing was done. In a temporary file
    // (the protocol on) it is sleep().
    int sleepLater();
    // A sleepLater image back in Block, plain or packed: with `stop` the packing is stopped (the
    // worker ends its current stretch of 64 KB first), else waited for; nothing without Packing.
    void settlePacking(bool stop = true);
    int pack();
    int awake();
    int SetForm(int form);

    // ---------------------------------------------------------------- normals (normals.cpp)
    // Face and vertex normals; tags act as smoothing groups. Face routines: mesh/normals.h.
    void CalculateNormals(int tag);       // -1 all faces; other: faces of that tag only
    // The same asking `stop` between stretches of 65,536 records: false once it says so, the
    // normals then part-made.
    bool CalculateNormals(int tag, bool (*stop)());
    void CalculateNormalsSimple(int t);   // -1: zero, accumulate, normalise
    void CalculateNormalsBasic(int t);    // -1: one group, seams smoothed across coincident vertices
    void CalculateNormalsQuick();         // area-weighted
    void CalculateNormalsSmoothingGroups();
    int CalculateNormalsSmoothingGroups2();  // 0 at once for Status 88
    void CalculateNormals2a(int t);
    void CalculateFaceNormals();
    void CalculateFaceNormalsCalc();
    void InvertNormals();
    void CreateMCV();                     // mcv: 32 ints per vertex, coincident vertices, -1 ended
    void MCVSet(int j, int k);
    int MCVGet(int j, int n);
    void FreeMCV();

    // ---------------------------------------------------------------- transforms (transform.cpp)
    // World passes, baking, winding, appending and morph keys.
    CMatrix* Calculate(CMatrix* M, CMatrix* R);
    void Calculate();
    // Calculate(M, R) on the vertices [first, end) (positions by M, normals by R) or on the faces
    // [first, end) (normals by R), for parts of a large object computed side by side.
    void CalculateVertices(const CMatrix& M, const CMatrix& R, int first, int end);
    void CalculateFaces(const CMatrix& R, int first, int end);
    void Apply(CMatrix& M, CMatrix& R);
    void Set();
    CObject3D* InverseOrientation(int flag);
    void InverseOrientation();
    void Carrei(int n, int a, int b, int c, int d);
    void OptimizedOcc();
    CVector Center();
    void Add(CObject3D* obj);
    void AddFirst(CObject3D* obj);
    void AddSelected(CObject3D* obj, int t);
    void AddOnSelected(CObject3D* obj, int t);
    void AddTri(int a, int b, int c);
    void AddTriV(CVector& A, CVector& B, CVector& C);
    void AddAsKey(CObject3D* obj);
    void AddCalcAsKey(CObject3D* obj);

    // ---------------------------------------------------------------- smoothing groups (smoothgroups.cpp)
    void SmoothingGroupFaces();

    // ---------------------------------------------------------------- neighbours (neighbours.cpp)
    // Faces across edges 0 (v0-v1), 1 (v1-v2), 2 (v2-v0) into f01, f12, f20; -1 for none.
    void SetF012();
    // The same asking `stop` every 65,536 faces: false once it says so, the neighbours then
    // part-made (NeighboursValid 0).
    bool SetF012(bool (*stop)());
    void SetF012Inv();
    void SetWF012();
    void SetF012Cull(float x);
    void SetF012Near();
    // The same asking `stop` as it goes: false once it says so, the neighbours then unset
    // (NeighboursValid 0).
    bool SetF012Near(bool (*stop)());
    void SetF012MapNear();
    void SetF012NearInv();
    int Face_01(int i);
    int Face_12(int i);
    int Face_20(int i);
    int FaceClose_01(int i);
    int FaceClose_12(int i);
    int FaceClose_20(int i);
    int Face_01QZ(int i, int lo, int hi);
    int Face_12QZ(int i, int lo, int hi);
    int Face_20QZ(int i, int lo, int hi);

    // ---------------------------------------------------------------- flood fills (floodfill.cpp)
    // Each fill writes region number t (non-zero) into the faces it reaches from face f.
    void TagCoplanarFaces2(int f, int r, int t);
    void TagNearToNearFaces(int f, int r, int t);
    void TagGroupFaces(int f, int r, int t);
    void TagHCoplanarFaces(int f, int r, int t);
    void TagSetHCoplanarFaces(int f, int r, int t);
    void TagCoplanarFaces(int f, int r, int t);
    void TagCoplanarFacesSet(int f, int r, int t);
    void TagCoplanarFacesCool(int f, int r, int t);
    void TagCoplanarFacesCool2(int f, int p, int t);
    void TagCoplanarFaces_nTnLTag3(int f, int r, int t);
    void TagCoplanarFaces_nT(int f, int r, int t);
    void TagObjetCoplanarFacesTag(int f, int r, int t, int s);
    void TagCloseToCloseFaces2(int f, int r, int t);
    void TagMappingCoordiantesFaces(int f, int r, int t);
    void TagCoplanarFacesMC(int f, int r, int t);
    void TagCloseToCloseFaces(int f, int r, int t);
    void TagCloseToCloseFaces(int f);
    int TagGroupCloseToClose();
    void TagCoplanarOnlyFaces(int f, int t);
    void Tag2CoplanarOnlyFaces(int f, int t);
    bool ChecFaceMapCoord(int g, CVector2 A, CVector2 B);
    CObject3D* PlanarOptimize();
    CObject3D* ReMeshByMapping();

    // ---------------------------------------------------------------- welding (welding.cpp)
    CObject3D* ConvertLinear(float x);
    CObject3D* ConvertLinearFull(float a, float b);
    CObject3D* Regroupe2(float x);
    CObject3D* Regroupe2();
    CObject3D Regroupe();
    CObject3D* Dedouble2();
    CObject3D Dedouble();
    CObject3D* Triangles();
    CObject3D* Minimal();
    CObject3D* ReArr();
    int search_value_in_tab(int* tab, int n, int v);

    // ---------------------------------------------------------------- ray tests (raytests.cpp)
    // Segment tests read Calc (Stok2 for the matrix form) and leave their results in the Hit fields.
    bool FaceApprox(CVector& P, CFace* face);
    bool IntersectFace(CVector& A, CVector& B, CFace* face);
    bool IntersectFaceApprox(CVector& A, CVector& B, CFace* face);
    bool IntersectFaceMatrix(CVector& A, CVector& B, CFace* face, CVector& N);
    bool IntersectObjet(CVector& A, CVector& B, CVector& P);
    bool IntersectObjetApprox(CVector& A, CVector& B, CVector& P);
    CVector2 CalculateMappingFromPointAndFace(int i, CVector& P);

    // ---------------------------------------------------------------- bounds (bounds.cpp)
    // Measures of the local positions Stok (the ...Calc members read Calc). Minimum searches
    // start at 10000000, maximum searches at -10000000.
    void Bounds();  // BoundsMin, BoundsMax; the InsideBounds tests read them
    // Placed box: the eight corners of the bounds through M, or through the object's own
    // placement (RotationDegre(Rot), then Translation(Coo)).
    bool InsideBounds(CVector P, float r, CMatrix M);
    bool InsideBounds(CVector P, CMatrix M);
    bool InsideBounds(CVector P, float r);
    bool InsideBounds(CVector P);
    bool InsideBounds(CVector A, CVector B, CVector C, CMatrix M);
    bool InsideBounds(CVector A, CVector B, CVector C);
    CVector BoundingCenter();
    float Bounding(int axis);
    CVector BoundingCentered();
    void BoundingCenteredCoo();
    CVector Centered();
    CVector CenteredVertical(bool top);
    CVector CenterCalc();
    float Yup();
    float Ydown();
    float CalculateRadius();
    float CalculatePlanarRadius();
    float CalculateOptimalRadius();  // BoxMin, BoxMax, BoxCenter
    float CalculateMinimalRadius();
    float CalculateVolum();
    float CalculateAverageFaceLength();
    float CalculateShortestFaceLength();
    float CalculateLargestFaceLength();
    void CalculateFaceCenter();
    void CalculateFaceCenterCalc();
    CObject3D* Normalize2();
    CObject3D Normalize();
    CObject3D* SphereDerivate2();  // refinement operations
    CObject3D SphereDerivate();    // spherederivate.cpp
    void Extend();
    void Scaling(float f);
    void Scaling(float x, float y, float z);
    void Rotation(float a, float b, float c);  // degrees

    // ---------------------------------------------------------------- extraction (extract.cpp)
    // New objects made of part of this one; the forms ending in 2 return a heap object the
    // caller owns, the others the same result by value. Face extractions leave vertex tag 1 on
    // the vertices of the kept faces, 0 elsewhere.
    CObject3D* DuplicateSelected2(int t);     // null when no face has tag t
    CObject3D DuplicateSelected(int t);       // empty object when no face has tag t
    CObject3D* DuplicateSelectedNot2(int t);
    CObject3D DuplicateSelectedNot(int t);
    CObject3D* DuplicateSelected_nT2(int n);  // n >= 0: nT == n; n < 0: nT != -n - 1
    CObject3D DuplicateSelected_nT(int n);
    CObject3D* DuplicateVerticesSelected(int t);  // vertices only; null when none
    CObject3D* Inverse2();                    // every face turned over
    CObject3D* Inverse2(bool (*stop)());      // the same asking `stop` as it goes: null once it says so
    CObject3D Inverse();

    // ---------------------------------------------------------------- edge counts (edgecount.cpp)
    // Open and closed counts of the directed edge table (EdgeListD::AddEdge of every face's
    // edges v0-v1, v1-v2, v2-v0, in face order), computed in linear time.
    void CountEdgesD(int* open, int* closed);

    // ---------------------------------------------------------------- reordering (reorder.cpp)
    // Sorts faces and vertices in place into 512 slices along the longest axis; face and vertex
    // indices held elsewhere are stale afterwards.
    int ReorderY();       // size of the fullest vertex slice, or nVertices when nothing moved
    int ReorderYFaces();  // neighbour window size, or nVertices when nothing moved
    CObject3D* PrecomputeSides();  // edge-side vectors of CFace::Inside into Center, mp0..mp2
    void PrecomputeSides(int first, int end);  // the same on the faces [first, end)

    // ---------------------------------------------------------------- cuts (cutplane.cpp)
    // The part with x0 <= x <= x1 and y0 <= y <= y1, faces given texture n and mapping - (du, dv).
    CObject3D PortionCarree(float x0, float y0, float x1, float y1, int n, float du, float dv);

    // ---------------------------------------------------------------- bevel (bevel.cpp)
    CObject3D* ApplyBevel2(float x);  // new heap object, owned by the caller
    CObject3D ApplyBevel(float x);

    // ---------------------------------------------------------------- re-triangulation (retriangulate.cpp)
    CObject3D* OptimizeMeshBoolean();
    CObject3D* OptimizeMeshBoolean_simple();
    // The same asking `stop` between its steps and every 4,096 regions: null once it says so.
    CObject3D* OptimizeMeshBoolean_simple(bool (*stop)());
    // Null when a triangulation failed. With keepSlivers, the faces without a usable normal that
    // no region takes (slivers along creases, left by a boolean's cut) are written as they are,
    // and their points kept by the regions around them, rather than left out: on a boolean's half
    // the refusal cannot tell the slit that leaves from the open seam.
    CObject3D* OptimizeMeshBooleanTag(int n, bool coloursOff, bool keepSlivers = false);
    CObject3D* OptimizeMeshBooleanPreserveTag2();

    // ---------------------------------------------------------------- sphere partition (spherepartition.cpp)
    void CalculateSphereFaceOnCoef1();
    SPHERE_PARTITION* CreateSpherePartition(int a);  // new record, owned by the caller
    // A new sphere tree of spheres inside the solid (the caller releases it with Free and
    // delete); defined in collision/spheretreebuild.cpp, as its inside tests need the solid tree.
    CSphereTree* CalculateSphereTree();

    // ================================================================ refinement, primitives and
    // mapping. Refinements and welds return a new heap object the caller owns (Free, then
    // delete); the forms without the trailing 2/42/32 return the same object by value. Marks an
    // operation leaves in the source (tag, tag2, vertex tag/Index/coef) are noted per member.
    // Vertex "Index" of these operations is the vertex's tag2.

    // ---------------------------------------------------------------- midpoint subdivision (tesselate.cpp)
    // Source unchanged; midpoint of edge k (QuickEdges order) is vertex nVertices + k.
    CObject3D* Tesselate2();                // every face in four; result face tag, tag2 0
    CObject3D* Tesselate2full();            // also Calc and NormCalc of the midpoints
    CObject3D* TesselateSelected2(int tag); // faces whose tag equals tag; face tags kept
    CObject3D* SplitEdges2();               // edges between two vertices of non-zero tag (via vp)
    CObject3D Tesselate();
    CObject3D TesselateSelected(int tag);
    CObject3D SplitEdges();

    // ---------------------------------------------------------------- curved patches (patches.cpp)
    // RTPatchSelected2 writes the source's face corner mappings and may reorder the source (weld).
    CObject3D* RTPatchSelected2(int tag, float x);  // tag -1: every face
    CObject3D* RTPatch2(float x);
    CObject3D RTPatch(float x);
    CObject3D RTPatchSelected(int tag, float x);
    CObject3D* RTPatchSelected2Basic(int tag, float x);  // no weld, no mapping transfer

    // ---------------------------------------------------------------- mapping transfer (mappingtransfer.cpp)
    CObject3D* SetMappingFacesFromVertices();  // corner k = Map of vp[k]; returns this
    // Vertices split where their corners disagree; vertex tag = corners using it; normals redone.
    int SetMappingVerticesFromFaces();

    // ---------------------------------------------------------------- length-driven subdivision (tesselatelength.cpp)
    // One pass; the source faces' tag2 receive the split marks 0, 1, 2 (TesselateLength42: tag 0/1).
    CObject3D* TesselateLength2(float x);
    CObject3D* TesselateLength2Map2(float x);
    CObject3D* TesselateLengthSelected2(int t, float x);
    CObject3D* TesselateLengthNb2(float x, int n);
    CObject3D* TesselateLength42(float x);
    CObject3D TesselateLength(float x);
    CObject3D TesselateLengthSelected(int t, float x);
    CObject3D TesselateLengthNb(float x, int n);
    CObject3D TesselateLength4(float x);

    // ---------------------------------------------------------------- centroid subdivision (tesselate3.cpp)
    CObject3D* Tesselate3();
    CObject3D* TesselateSelected3(int t);
    CObject3D* TesselateLength32(float x);  // source face tag = split mark 0/1
    CObject3D TesselateLength3(float x);

    // ---------------------------------------------------------------- lightmap charts (lightmapcharts.cpp)
    // Face tag = chart number 1..G; Map2 of charted vertices; returns (G + 2) * K frame vectors
    // (K = 6 when mode != 0, else 4), new[], owned by the caller. Vertex tag left as scratch.
    CVector* CalculateLightmapCoordinates(int mode);
    CVector* CalculateLightmapCoordinates();
    CVector* CalculateLightmapCoordinatesAvg(int mode);

    // ---------------------------------------------------------------- painting charts (paintingcharts.cpp)
    // Map of every chart packed into one texture; painting = 1; face tag, tag2, vertex tag and
    // Index cleared. The Avg form returns a 2048 x 2048 RGBA preview (new[], owned by the caller).
    void PlanarMappingBoundPainting(int width, int height);
    unsigned char* PlanarMappingBoundPaintingAvg(int width, int height);

    // ---------------------------------------------------------------- texture numbers and blending (texturenumbers.cpp)
    void SetRefTexture();
    void SetTexture(int t);
    void SetTexture2(int t);
    void SetBlend(int channel, char axis);  // axis 'R', 'X', 'Y' or 'Z'
    void ApplyBlending(int unused, CMatrix M1, CMatrix M2);

    // ---------------------------------------------------------------- measures (measures.cpp)
    float MinimalDistance();
    float MaximalDistance();
    void CalculateVertexMasses();  // vertex coef = summed length of the face edges at it
    void GravityCenter();

    // ---------------------------------------------------------------- primitive frame and boxes (primitives.cpp)
    // Builders rebuild the object in place and do not release arrays it already holds: call them
    // on a fresh object or after Free. Counts below the sensible minimum are clamped to it.
    void Carre(int n, int a, int b, int c, int d);
    void Carre2(int n, int a, int b, int c, int d);
    void Triangle(int n, int a, int b, int c);
    int SetTag(unsigned int flags);
    int Cube(float a, float b, float c);
    int CubeWorld(float x0, float y0, float z0, float x1, float y1, float z1);
    int Pyramid(float a, float b, float c);
    int Cube2(float a, float b, float c);
    int Cube2i(float a, float b, float c);  // ends with every face and vertex tag 1
    int Prism(float a, float b);
    int Plane(float x);
    int EquiTriangle(float x);
    int Quad(CVector A, CVector B, CVector C, CVector D);
    int DoubleQuad(CVector A, CVector B, CVector C, CVector D);
    // The flat grid builder that the tools call Grid (that name is the field above).
    int FlatGrid(float a, float b, int n);
    int Bone(float x);

    // ---------------------------------------------------------------- round primitives (roundprimitives.cpp)
    int Disk(float r, int len, int n);
    int Cone(float h, float r, int n);
    int Cylindre(float h, float r, int c);
    int Cylindre2(float h, float r, int n);
    int Cylindre2pair(float h, float r, int n);  // ends with every face and vertex tag 1
    int Cylindre3(float h, float r1, float r2, int d);
    void Cylindre3void(float h, float r1, float r2, int d);  // no vp, no normals
    int Arrow(float l, float r, int n);
    int CorDeChasse(float l, float r1, float r2, int d);
    void CorDeChassevoid(float l, float r1, float r2, int d);  // no vp, no normals
    int Tore(float a, float b, int c);
    int Arc(float a, float b, int n);
    int Arc1(float a, float b, float c, int n);
    int Arc0(float a, float b, int n);

    // ---------------------------------------------------------------- stairs and tunnels (stairs.cpp)
    int Escalier(float L, float T, float W, float H, int n, float R, float alpha);
    int Escalier2(float L, float T, float W, float H, int n, float R, float alpha);
    int Tunnel(float a, float b, float c, int n);
    int Tunnel2(float a, float b, float c, int n);  // keeps the name

    // ---------------------------------------------------------------- spheres and domes (spheres.cpp)
    int Sphere(float x, int n);
    int OpenSphere(float x, int n);
    int OpenSphereTri(float x, int n);
    int OpenSphere2(float x, int n, int mirror);
    int OpenSphere2(float x, int n);
    int OpenSphere3(float x, int n, int mirror);
    int OpenSphere3(float x, int n);
    int Dome(float x, int n);
    // Vertex normals smoothed across coincident vertices; vertex tag, tag2 and coef are scratch.
    int CalculateNormals2(int tag);

    // ---------------------------------------------------------------- planar mapping (planarmapping.cpp)
    // Map of the selected faces' vertices (tag2 selection, none = all); tag2 becomes 1/0.
    void PlanarMapping();
    void PlanarMappingClose();
    void PlanarMappingRadial();
    void PlanarMappingCloseRadial();

    // ---------------------------------------------------------------- box projection (boxmapping.cpp)
    void MappingBoundsFixed(int type);  // leaves the selection tags set
    void PlanarMappingBound();
    void PlanarMappingBound2();         // clears tag2
    void PlanarMappingBoundXYZ(CVector min, CVector max);  // reads Calc; clears tag2
    void PlanarMappingBoundOrtho();

    // ---------------------------------------------------------------- cylindrical and spherical mapping (cylindricalmapping.cpp)
    void SphericalMapping();
    void CylindricalMapping();
    void CylindricalMappingOrtho();
    void CylindricalMappingCenter();

    // ---------------------------------------------------------------- mapping transforms and face groups (mappingtransforms.cpp)
    // Transforms act on the vertices of the selected faces and leave the selection in face and
    // vertex tag.
    void InvertXMap();
    void InvertYMap();
    void RotateLeftMap();
    void RotateRightMap();
    void MappingScale(float a, float b);
    void InvertXMapL();
    void InvertYMapL();
    void RotateLeftMapL();
    void RotateRightMapL();
    void RotateMapL(float degrees);
    void ScaleMappingCoordinate(float a, float b);  // every vertex
    int TagSelectingFacesClose();      // group numbers 1..G in face tag; returns G + 1
    int TagSelectingFacesCloseNear();  // also face nL = own index

    // ---------------------------------------------------------------- vertex welding (weld.cpp)
    // The source is a work area: reordered by ReorderY, vertex tag (kept 1 / welded 0), coef (root
    // index as an int), tag2 (result index); ConvertLinearMap2 also leaves face-tag groups in group.
    CObject3D* ConvertLinearMap2(float x);
    CObject3D* ConvertLinearNTLV(float x);
    CObject3D* ConvertLinearSimple(float x);
    CObject3D* ConvertLinearSimple_m(float a, float b);
    CObject3D* ConvertLinearFullNorm(float a, float b);  // null when the result has no face

    // ---------------------------------------------------------------- displaced subdivision (displace.cpp)
    // TesselateInf2 leaves vertex tag 1 on vertices that are their own representative, else 0;
    // TesselateInfSelected2 leaves tag 1 on every source vertex.
    CObject3D* TesselateInf2(float x);
    CObject3D* TesselateInfSelected2(float x);
    CObject3D TesselateInf(float x);
    CObject3D TesselateInfSelected(float x);
    void Displace(float x);

    // ---------------------------------------------------------------- proximity (proximity.cpp)
    bool Linked(CObject3D* other);  // reads BoxMinMax and Calc
    bool EdgeConfondue(CVector a, CVector b, CVector c, CVector d);
    float SetTagTopo();  // vertex tag2 = position code
};

// True when A and B lie closer than SMALLF2 (neighbours.cpp).
bool ABClose(CVector& A, CVector& B);
// Scale of the tolerance of the coplanar fill TagObjetCoplanarFacesTag; 1.0 at start (floodfill.cpp).
extern float COEF_MUL_OPTIMIZEFROM;

// Byte length of the key-name block: the nKeys names and the NULs between them.
int anim_stringlen(CObject3D* obj);
// Copies an object name; one of 128 characters or more becomes "OBJ" (result 128).
int naming(char* dst, const char* src);
// True for every NaN of either sign, false for the infinities.
bool __nanish(float x);
// Clears the face tag, the second tag and the face byte Flag of every face (settag.cpp).
void CleanTags(CObject3D* o);

// Copies of the rebuilding operations: the name by the rule of naming; the settings Duplicate2
// carries after the arrays (CarryRebuildSettings with CARRY_ALL, mesh/rebuildsettings.h); a
// fresh copy of the key-name block (malloc, null for none).
void CopyObjectName(CObject3D* d, const CObject3D* s);
void CopyCarriedSettings(CObject3D* d, const CObject3D* s);
char* CopyKeyNames(const CObject3D* s);
// Copies of all the morph keys of s (its nKeys, up to 1024 arrays of nVertices records) into d.
void CopyKeys(CObject3D* d, const CObject3D* s);
// Rebuilds every key block of o for its current vertex set after an operation replaced the
// vertices in place: record i comes from old vertex origin[i] of the blocks (which still hold the
// old vertex set), or from vertex i's own position and normal when origin[i] is negative.
void RemapKeys(CObject3D* o, const int* origin);
// Releases the morph keys and their names (nKeys 0).
void ReleaseKeys(CObject3D* o);
// Box of the vertex positions Stok; with no vertex mn is (1e7, 1e7, 1e7) and mx its opposite.
void StokBox(const CObject3D* o, CVector& mn, CVector& mx);
// Moves the placement into the mesh: Stok and the normals in world units (Set), Coo and Rot zero.
void BakePlacement(CObject3D* o);
// The by-value form of a heap result: the value takes over its arrays and the shell is released
// (a null result gives an empty object).
CObject3D ObjectByValue(CObject3D* p);

// Release of the vertex buffers a mesh owns (Buffer, Buffer2). Vertex buffers are made by the
// render layer, which sets this to its FreeVB whenever it makes one (render/vertexbuffer.h);
// Free calls it for each buffer that is not null.
extern void (*OBJECT3D_FREE_VB)(CVertexBuffer* vb);

// Temporary-file store of slept objects (sleep.cpp).
// Next temporary file number, -1 while the protocol is off; sleeping runs on worker threads too.
extern std::atomic<int> ID_TEMPORARY_FILES;
// Folder of the temporary files, ending with a slash: the "temporary" folder inside the user
// data folder, set once by the application shell (platform/) when it prepares that folder.
// Empty until then, and the protocol stays off while it is empty.
extern char TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK[1024];
void InitTemporaryFilesProtocol();
void FreeTemporaryFilesProtocol();
bool TemporaryFilesProtocol();

// Segment AB against the face's world triangle (Calc positions) by the rule of
// IntersectFaceApprox; *hit receives the crossing point. Nothing is stored in the object.
bool SegmentCrossesFace(const CVector& A, const CVector& B, const CFace* face, CVector* hit);
