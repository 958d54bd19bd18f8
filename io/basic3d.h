// BASIC3D, the intermediate model between model files and the scene: every model reader fills
// one, the import front end copies meshes, textures, skeletons and keys from it into the scene,
// every model writer reads one.
//
// A model holds meshes keyed by an integer (each with its CObject3D, its transform, its keys, its
// skin clusters and the limbs it is bound to), the limbs (bones) of all meshes, the textures and
// materials of the file, and the post-import options of DoStuffs (io/poststuffs.cpp).
//
// Numbering. A face of a mesh names its material by its texture number nT. DoStuffs takes that
// number, and a material's textureIndex, as positions in the lists; the import into the scene
// takes them as the `id` fields. Readers number textures and materials 0, 1, 2... in the order
// they append them, so both readings agree.
//
// Ownership. The model owns each mesh's name, object, vertex buffers, keys (with their rotation
// and position), per-frame keys, clusters and tree, each limb with its channels, and each
// texture's name. Free releases all of it; a mesh's limbRefs point into the model's limbs.
//
// Lifecycle. Readers add to a model and never empty it first: the front end frees a model before
// the next file is read into it. Lookups walk their lists from the first node, so a walk leaves a
// list's current node where it stopped. One import, one export and one macro command use the
// three global models, each on one thread at a time; nothing here locks.
#pragma once

#include "core/list.h"
#include "core/maths.h"

#include <cstdint>

class CObject3D;
class CVertexBuffer;
class CTree;
class CNode;
class C3DAPIBASE;

constexpr int LIMB_CHILDREN = 1024;  // child limbs of one limb
constexpr int MESH_NODES = 1024;     // bone-tree nodes a mesh can name by number
constexpr int LIMB_CHANNELS = 9;     // TX, TY, TZ, RX, RY, RZ, SX, SY, SZ
constexpr int MODEL_TAKES = 32;      // animation takes of a model and of a limb's channels
constexpr int MESH_MATRICES = 12;
constexpr int KEYS_COLLECTED = 2048;  // keys SetKeys interpolates between, per pass

// One key of a limb channel.
struct ANM {
    float time;
    float value;
};

// One key of a mesh: an owned rotation and position (null when the key has none) at a frame.
struct BASIC3D_Key {
    CQuaternion* rotation = nullptr;
    CVector* position = nullptr;
    int unused[2] = {0, 0};
    int frame = 0;
};

// One per-frame key of the readers that bake animation.
struct BASIC3D_FrameKey {
    CQuaternion rotation;
    CVector position;
};

// One skin cluster of a mesh, as the FBX readers give it.
struct BASIC3D_Cluster {
    int index = 0;          // position in its mesh's list when made
    char name[1024] = {0};
    int indexCount = 0;     // vertex indices of the file's cluster
    CMatrix transform[3];   // Transform, TransformLink, bind matrix (identity at construction)
    int64_t id = 0;
    int hasLink = 0;        // the file gave a TransformLink

    BASIC3D_Cluster();
};

// One limb (bone). Channels hold the animation keys per channel (TX, TY, TZ, RX, RY, RZ, SX, SY,
// SZ) and take.
class BASIC3D_Limb {
public:
    CVector translation;    // rest translation (the file's local translation)
    CVector rotation;       // rest rotation, Euler degrees
    CVector scaling;        // rest scaling
    CVector pivot;          // world position of the pivot, computed after reading
    char name[1024];
    int nodeIndex;
    // 0 to 2: the bound cluster's Transform, TransformLink and bind matrix; 3: the pose matrix;
    // 4: the world matrix along the limb chain (3 x the parent's 4), whose translation is pivot.
    CMatrix matrices[5];
    BASIC3D_Limb* children[LIMB_CHILDREN];
    BASIC3D_Limb* parent;   // null for a root
    CVector fallbackPivot;  // pivot when the computed one is shorter than 0.01
    int modelIndex;
    int childCount;
    int clusterIndex;       // skin cluster bound to the limb, -1 none
    int oldClusterIndex;    // clusterIndex before a renumbering
    int clusterSize;
    int clusterHasLink;
    int64_t id;
    CList<ANM> channels[LIMB_CHANNELS][MODEL_TAKES];
    CVector restPosition;   // the default translation the animation take gives
    bool active;
    bool searchable;
    bool merged;
    int treeNode;           // bone-tree node made for the limb's model
    int depth;              // below the root limb
    bool childrenRefused;   // a child was refused for want of room (said once)

    BASIC3D_Limb();
    BASIC3D_Limb(const BASIC3D_Limb&) = delete;
    BASIC3D_Limb& operator=(const BASIC3D_Limb&) = delete;

    // Appends a child limb (its parent is not set). A limb holds at most 1,024 children: past
    // that the child is refused with a message (once per limb) and false is returned.
    bool AddChild(BASIC3D_Limb* child);
};

class BASIC3D_Mesh {
public:
    char* name;             // owned (malloc); meshes are found by it
    // Bits: 1 a plain object; 2 the key transform acts in the frame of the pivot's rotation and
    // position without the mesh's own local transform; 4 skinned through its object's weight
    // records; 8 the chunk file's mesh carries no geometry; 16 a compiled whole that repeats the
    // geometry of the model's other meshes (what counts a model's meshes skips it).
    int flags;
    int parent;             // key of the parent mesh; 0 or -1: none
    int fileIndex;          // a number some readers give the mesh
    CObject3D* object;      // owned
    CVertexBuffer* vertexBuffer;   // owned
    CVertexBuffer* vertexBuffer2;  // owned
    CList<BASIC3D_Key> keys;
    BASIC3D_FrameKey* frameKeys;   // owned (new[]), frameKeyCount of them
    int frameKeyCount;
    // Posing (io/posing.cpp): 0 key, 1 key rotation, 2 result in the scene's axes, 3 its
    // rotation, 4 translation to pivot, 5 rotation by pivotRotation, 6 local, 7 local rotation,
    // 8 accumulated local, 9 world at the frame, 10 world rotation, 11 root's key.
    CMatrix matrices[MESH_MATRICES];
    CVector position;
    CQuaternion rotation;
    CVector scale;
    CVector pivot;
    CQuaternion pivotRotation;
    CVector pivotScale;
    int extra[2];           // copies of the model's first two info values (chunk file)
    int level;              // hierarchy pass in which ComputeFrame finished the mesh, 0 not yet
    int animNamesLength;
    int animFrames;
    bool secondTexture;     // a face uses a second texture (vertex buffer format 0x800)
    int64_t id;             // the file's object id (FBX), 0 when none
    CList<BASIC3D_Limb*> limbRefs;  // the limbs that deform this mesh (not owned)
    CList<BASIC3D_Cluster> clusters;
    CVector filePosition, fileScale, fileRotation, preRotation;  // the file model's own transform
    bool pivotPlaced;       // the FBX reader moved the vertices to the mesh's position
    CTree* tree;            // owned, null when none
    CNode* nodes[MESH_NODES];  // nodes of tree by node number (not owned)

    BASIC3D_Mesh();
    BASIC3D_Mesh(const BASIC3D_Mesh&) = delete;
    BASIC3D_Mesh& operator=(const BASIC3D_Mesh&) = delete;

    BASIC3D_Cluster* GetCluster(const char* name);
    BASIC3D_Cluster* GetClusterById(int64_t id);
    BASIC3D_Limb* GetLimb(const char* name);
    BASIC3D_Limb* GetLimbById(int64_t id);
    // Stores node as node number n; numbers outside 0 to 1,023 are refused with a message.
    bool SetNode(int n, CNode* node);

    // Completes the keys so that every frame between two keys has one (io/posing.cpp).
    void SetKeys();
    // The key of that frame, or the last key when none has it (null without keys).
    BASIC3D_Key* KeyAtFrame(int frame);
    // Releases the keys with their rotations and positions, and the per-frame keys.
    void FreeKeys();
};

struct BASIC3D_TEXTURE {
    int id = 0;
    char* name = nullptr;   // owned (malloc), as the model file gives it
    int number = 0;         // render texture number (DoStuffs) or scene slot (import)
    bool alpha = false;
    int tiling[2] = {1, 1};
    float mapping[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    CMatrix uvMatrix;       // identity; transforms mapping coordinates
    char fileName[128] = {0};  // a second name some readers make (cut to 127 characters)
    int used = 0;           // 999: the front end opens name as given
    int needed = 0;         // a selected mesh uses the texture

    BASIC3D_TEXTURE() { uvMatrix.Id(); }
};

// 52 bytes, stored whole by the chunk file.
struct BASIC3D_MATERIAL {
    int32_t id = 0;
    int32_t textureIndex = -1;   // position of the texture in textures, -1 none
    int32_t textureIndex2 = -1;  // second (specular) texture, -1 none
    int32_t textureIndex3 = -1;  // bump texture, -1 none; read by nobody
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    float diffuse[3] = {1.0f, 1.0f, 1.0f};
    float specular[3] = {1.0f, 1.0f, 1.0f};
};
static_assert(sizeof(BASIC3D_MATERIAL) == 52, "the chunk file stores the material record whole");

class BASIC3D {
public:
    bool smoothing = false;  // chunk-file meshes: smoothing-group normals of the second kind
    C3DAPIBASE* render = nullptr;  // receives textures, materials and vertex buffers
    CList<BASIC3D_MATERIAL> materials;
    CList<BASIC3D_TEXTURE> textures;
    CMap<int, BASIC3D_Mesh> meshes;
    CList<BASIC3D_Limb> limbs;
    int info[3] = {0, 0, 0};
    int defaultTexture = 0;  // white texture made by DoStuffs, 0 when textures are not loaded
    // 0 load textures, 1 map faces to textures, 2 make render materials; 3 to 7 kept only.
    char options[8] = {1, 1, 1, 0, 0, 0, 0, 0};
    char group[512] = {0};   // texture group of the model's render textures
    float takeEnd[MODEL_TAKES] = {0};
    int takeCount = 0;

    BASIC3D() = default;
    ~BASIC3D() { Free(); }
    BASIC3D(const BASIC3D&) = delete;
    BASIC3D& operator=(const BASIC3D&) = delete;

    // Lookups: exact, case-sensitive names. Meshes and limbs give the first match, materials and
    // textures the last one in list order; null when nothing matches.
    BASIC3D_Mesh* GetMesh(const char* name);
    BASIC3D_MATERIAL* GetMaterial(int id);
    BASIC3D_TEXTURE* GetTexture(int id);
    BASIC3D_Limb* GetLimb(const char* name);
    BASIC3D_Limb* GetLimbById(int64_t id);
    BASIC3D_Mesh* GetMeshFromLimb(const char* name);
    // The mesh of that key, or null (the first one when two share it).
    BASIC3D_Mesh* GetMeshByKey(int key);
    // The mesh of that key, appended at the end of the map when there is none.
    BASIC3D_Mesh* MeshWithKey(int key);

    // Releases everything the model holds and leaves it empty; options, group, smoothing, info,
    // render and the take fields survive. Returns null.
    BASIC3D* Free();
    void SetFlag(int n, int value);  // n outside 0 to 7 is ignored
    void ToggleSmoothing() { smoothing = !smoothing; }
    void ToggleSmoothing(bool on) { smoothing = on; }

    // Posing (io/posing.cpp). frame < 1 poses at rest; blend (0 to 1) mixes a frame's key with
    // the next frame's.
    void ComputeFrame(int frame, float blend);
    void SetKeyframer();
    BASIC3D_Mesh* CalculateVertexBuffers(unsigned flags);
    void UpdateVertexBuffers();
    void FreeVertexBuffers();

    // Post-import texture and material set-up (io/poststuffs.cpp). folder is put before texture
    // file names and ends with a path separator (null: none).
    void DoStuffs(int group, const char* folder);
    void DoStuffs(const char* group, const char* folder);
    void UndoStuffs();

    // The model's own chunk file (io/chunkfile.cpp). Save: flags bit 1 packs at zlib's level 1,
    // bit 2 leaves out the morph frames, bit 4 the meshes, textures and materials; written
    // through a temporary file and a rename, false (with a message) when it could not be.
    bool Save(const char* path, int flags);
    bool Save(const char* path) { return Save(path, 0); }
    // Reads a chunk file, or one of the older raw single-mesh files, into the model. A file
    // that cannot be read, or is damaged anywhere, leaves the model as it was; false then.
    bool Load(const char* path);
    // The chunk file alone (a file with another signature is ignored).
    bool LoadBASIC3D(const char* path);

    // Writers of other programs' formats (io/modelwriters.cpp), every mesh with an object in map
    // order; false, with a message, when the file could not be written or the model does not
    // fit the format.
    bool Save3DS(const char* path);
    bool SaveASC(const char* path);
    bool SaveX(const char* path);
};

// A malloc'd copy of the text ("" for null), as the model's names and texts are held.
char* BASIC3D_CopyText(const char* text);

// n right-aligned in four characters ("   7", "  12", "12345"), in BASIC3D_temp_str.
extern char BASIC3D_temp_str[64];
const char* spaces_number(int n);
// 1 when the file opens and its bytes 3 to 8 are not "3Dv1.1" (an older raw file), else 0.
int testobj3Dold(const char* path);

// The import front end's model, the export front end's and the macro language's.
extern BASIC3D Import;
extern BASIC3D Export;
extern BASIC3D ActualBASIC3D;
