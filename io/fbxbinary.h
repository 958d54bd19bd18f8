// FBXBinary, the working store of the FBX import, and the binary FBX reader that fills it.
//
// A binary FBX file is a 27-byte header ("Kaydara FBX Binary  ", 0x00, 0x1A, 0x00, uint32
// version) followed by a tree of records. A record is: end offset, property count, property list
// length (uint32 each, or uint64 each in the 64-bit layout of version 7500 and later), uint8 name
// length, the name, the typed properties, the child records and, when it has children, a null
// record (a header of zeros). The reader walks the tree once and keeps what the import needs:
// models, geometries compiled into CObject3D meshes, materials, textures, embedded files, skins
// and clusters, animation curves and the links between them (fbxrecords.cpp walks the records,
// fbxstore.cpp handles them, fbxgeometry.cpp compiles meshes and clusters, fbxanim.cpp reads keys,
// fbxload.cpp post-processes the tables).
//
// Capacities. Models, geometries, curves, curve nodes and embedded files: 32,768 each; materials
// and textures 128; skins 32; takes 32; 64 curve slots per channel of a model; 256 children per
// limb. Records past a capacity are dropped. Records and key lists are made when first used, so
// the capacities cost nothing until a file fills them.
//
// Damaged input: every read is checked against the file's size; the walk stops (keeping what it
// read) at a short read, an unknown property type, an end offset that does not move forward or
// lies past the file, an array whose size overflows or does not inflate, and records below 16
// levels of nesting are skipped whole.
//
// Ownership: the store owns every object, record and list in it until Reset or destruction. One
// import at a time; nothing here locks.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"
#include "io/basic3d.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CObject3D;

constexpr int FBX_MODELS = 32768;      // models, geometries, curves, curve nodes, embedded files
constexpr int FBX_MATERIALS = 128;     // materials, textures
constexpr int FBX_SKINS = 32;
constexpr int FBX_TAKES = 32;
constexpr int FBX_SLOTS = 64;          // curve slots per channel of a model
constexpr int FBX_CHANNELS = 9;        // TX, TY, TZ, RX, RY, RZ, SX, SY, SZ
constexpr int FBX_LIMB_CHILDREN = 256;
constexpr int FBX_LEVELS = 16;         // record nesting the reader follows
constexpr int FBX_NAME = 128;          // model, geometry, skin, cluster and path names (127 + 0)
constexpr int FBX_IDS = 16;            // "L" properties kept per record
constexpr int FBX_STRINGS = 8;         // "S" properties kept per record
constexpr int FBX_TEXT = 257;          // a kept text: at most 256 bytes + 0
constexpr int FBX_RANDOM_IDS = 16384;

// Diagnostic lines of the reader (io/fbxlog.cpp), written to the render log only while LOGING
// is set: "%s(%s)", "%s(%d)", "%s(%3.3f)", "%s(%3.3f)(%3.3f)", "%s: %d %d %d", "%s: %d %d", vectors
// as "%s(%3.3f,%3.3f,%3.3f)", a matrix as four rows.
void LOG2(const char* label, const char* text);
void LOGINT(const char* label, int v);
void LOGFLOAT(const char* label, float v);
void LOGFLOAT2(const char* label, float a, float b);
void LOGN(const char* label, int a, int b, int c);
void LOGI(const char* label, int a, int b);
void LOGVECTOR(const char* label, const CVector& v);
void LOGVECTOR4(const char* label, const CVector4& v);
void LOG2VECTOR(const char* label, const CVector& a, const char* label2, const CVector& b);
void LOGMATRIX(const char* label, const CMatrix& m);
void LOGANM(const std::vector<ANM>& keys);  // one "%.0f %3.3f" line (time, value) per key
char* space(int n);                   // n tabs (at most 127), in a static buffer
bool strchar(const char* text, char c);  // c occurs in text

// Header of one record while it is read.
struct FBXnode {
    uint32_t endOffset = 0;     // 0: the null record closing a list of records
    uint32_t propertyCount = 0;
    uint32_t propertyLength = 0;
    uint8_t nameLength = 0;
    char name[256] = {0};
};

// One key list slot of a channel: the curve's default value and its keys.
struct FBXChannelSlot {
    float defaultValue = 0;
    std::vector<ANM> keys;
};

// One model (mesh, limb or other node).
struct FBXModel {
    CVector LclTranslation{0, 0, 0};
    CVector LclScaling{1, 1, 1};
    CVector LclRotation{0, 0, 0};       // degrees
    CVector PreRotation{0, 0, 0};       // degrees
    CVector GeometricTranslation{0, 0, 0};
    CVector GeometricRotation{0, 0, 0};
    CVector GeometricScaling{1, 1, 1};
    CVector bindPosition{0, 0, 0};      // Lcl Scaling x the pose translation, per component
    int mesh = -1;                      // objects table index; -1 for every model without a mesh
    char name[FBX_NAME] = {0};
    char idText[FBX_NAME] = {0};        // text files: what connections call the model
    bool textGeometry = false;          // text files: a "Geometry:" block (the mesh of a model)
    bool textPlaceholder = false;       // text files: a model block without vertices (a cube)
    int64_t id = -1;
    CMatrix linkTransform;              // TransformLink of the cluster bound to this limb
    CMatrix clusterTransform;           // Transform of that cluster
    CMatrix bindPose;                   // matrix of the limb's pose node
    bool hasBindPose = false;
    int curveCount[3] = {0, 0, 0};      // slots used by scaling, rotation, translation nodes
    CVector takeDefaultTranslation{0, 0, 0};
    std::vector<int> materials;         // material indices linked to this mesh model
    std::vector<int> textureNumbers;    // text files: texture ids its faces' numbers map to (128)
    int limb = -1;                      // number among the limbs, -1 none
    std::vector<int> children;          // limbs linked under this limb (at most 256)
    int compiled = -1;                  // 1: the placeholder cube; 2: the compiled skin model
    int hasCluster = 0;
    int tree = -1;                      // transform tree node, -1 none
    int takeCounter = 0;                // text files: take blocks read for this limb
    // Working fields of the conversion into the import model.
    int nodeNumber = -1;                // bone-tree node, -1 none
    bool rootMark = false;              // has children and is nobody's child
    int mergeCount = 0;                 // leaves the tree reduction merged into this limb

    FBXModel();
    // Keys of a channel (0 TX ... 8 SZ) in a slot; empty when the slot was never used.
    const std::vector<ANM>& Keys(int channel, int slot) const;
    float Default(int channel, int slot) const;
    // The slot, made when first used (slot below FBX_SLOTS).
    FBXChannelSlot& Slot(int channel, int slot);
    int SlotCount(int channel) const { return (int)channels[channel].size(); }

private:
    std::vector<FBXChannelSlot> channels[FBX_CHANNELS];
};

// One connection. The first id pair is what the tree builder reads, the second what the
// material, cluster, skin and animation passes read.
struct FBXLink {
    char childName[FBX_NAME] = {0};
    char parentName[FBX_NAME] = {0};
    int64_t parentId = -1;
    int64_t childId = -1;
    int64_t childId2 = -1;
    int64_t parentId2 = -1;
    int kind = 0;               // 0 object link, 1 texture on a diffuse property, 2 on "TransparencyFactor"
    CVector poseTranslation{0, 0, 0};
    int pose = -1;              // 666 for a pose entry
};

struct FBXCluster {
    int number = 0;             // position in the cluster list, then the limb number bound to it
    char name[FBX_NAME] = {0};
    int64_t id = -1;
    int indexCount = 0;         // set when compiled
    CMatrix transform, transformLink, bind;  // bind: TransformLink, moved for several skins
    std::vector<int> indexes;
    std::vector<float> weights;
    int hasLink = 0;

    FBXCluster();
};

struct FBXTexture {
    int64_t id = -1;
    char name[FBX_TEXT] = {0};
    char fileName[FBX_TEXT] = {0};
    int64_t parentId = -1;
    int use = 0;
};

struct FBXMaterial {
    int64_t id = -1;
    char name[FBX_TEXT] = {0};
    int texture = -1;
};

// A file embedded in a "Video" record.
struct FBXVideo {
    char name[FBX_TEXT] = {0};
    char fileName[FBX_TEXT] = {0};
    std::vector<unsigned char> content;
};

struct FBXCurve {
    int64_t id = -1;
    float defaultValue = 0;
    std::vector<double> times;  // the file's time unit
    std::vector<float> values;
};

struct FBXCurveNode {
    int64_t id = -1;
    int64_t target = -1;        // animated model's id
    int kind = 0;               // 1 translation, 2 rotation, 3 scaling; 0 until linked
    int64_t curve[3] = {-1, -1, -1};
};

// Transform tree node of one model.
struct FBXElement {
    int model = -1;
    CMatrix local;
    int parent = -1;            // node index, -1 root
    std::vector<int> children;  // node indices
};

// One geometry slot: the compiled mesh with the file's name and id of its geometry.
struct FBXGeometry {
    int64_t id = -1;
    char name[FBX_NAME] = {0};
    CObject3D* object = nullptr;  // owned
    bool skinned = false;         // the skin pass wrote weights into it
    bool normalsLeftOut = false;  // compiled without normals (remakesNormals); the skin pass makes them
    // Every face was compiled with the same material slot and texture id (the file gave one of
    // each, or lists of zeros): the material pass maps one face's and copies the result.
    bool uniformFaces = false;
    // Every face's mark (tag) is still the 1 that CompileMesh gives it: the texture pass, which
    // starts by marking every face, need not write them again.
    bool facesMarked = false;
};

// An array property kept as stored (still encoded), for the pose matrix of a record.
struct FBXRecordArray {
    bool present = false;
    uint32_t count = 0;
    uint32_t encoding = 0;
    std::vector<unsigned char> bytes;
};

// The per-record stores of one level of the walk, cleared when a record starts.
struct FBXRecord {
    int64_t ids[FBX_IDS];
    int idCount = 0;
    char strings[FBX_STRINGS][FBX_TEXT];
    int stringCount = 0;
    char lastText[FBX_TEXT] = {0};
    std::vector<float> floats;  // "D" (narrowed) and "F" properties
    std::vector<int> ints;      // "Y" and "I" properties
    FBXRecordArray floatArray, doubleArray;
    int vectorSelected = -1;    // model vector that three floats set (Lcl Translation ...)

    void Clear();
    // The record's matrix: identity, then its last "f" array, then its last "d" array.
    CMatrix Matrix() const;
};

// A triangle of the geometry being read.
struct FBXTriangle {
    int v[3];
    int uv[3];
    float map[3][2];
};

class FBXBinary {
public:
    FBXBinary();
    ~FBXBinary();
    FBXBinary(const FBXBinary&) = delete;
    FBXBinary& operator=(const FBXBinary&) = delete;

    // Resets the store, reads the file and post-processes the tables. True when the file gave at
    // most one geometry and no model name had to be made unique. A file that does not open leaves
    // the store empty.
    bool Load(const char* path);
    // The same from a binary document held in memory, read as the file at path.
    bool LoadBytes(const std::vector<unsigned char>& data, const char* path);
    // The same for bytes held elsewhere (Load's mapping of the file).
    bool LoadSpan(const unsigned char* data, size_t size, const char* path);
    void Reset();
    // Set by a caller that makes every unskinned geometry's normals again from its final
    // positions before anything reads them (FBX_Load): the compile then leaves them out, and the
    // skin pass makes them for the skinned geometries it places (kept across Reset).
    bool remakesNormals = false;

    // ---- what Load leaves
    std::vector<FBXModel> models;
    std::vector<FBXGeometry> geometries;
    std::unique_ptr<FBXTexture> textures[FBX_MATERIALS];
    int textureCount = 0;
    std::unique_ptr<FBXMaterial> materials[FBX_MATERIALS];
    int materialCount = 0;
    std::vector<FBXLink> links;
    std::vector<std::unique_ptr<FBXCluster>> clusters;
    std::vector<std::unique_ptr<FBXCurve>> curves;
    std::vector<std::unique_ptr<FBXCurveNode>> curveNodes;
    std::vector<std::unique_ptr<FBXVideo>> videos;  // complete embedded files only
    std::vector<FBXElement> trees;
    int64_t skinIds[FBX_SKINS];
    char skinNames[FBX_SKINS][FBX_NAME];
    int skinCount = 0;
    int takeCount = 0;
    float takeEnd[FBX_TAKES];
    int meshCount = 0;
    int limbCount = 0;
    int nullModel = -1;
    int version = 0;
    int upAxis = -1;  // GlobalSettings: 1 y up, 2 z up; -1 not given
    bool nameChanged = false;
    bool layout64 = false;       // the file's record headers are 64-bit
    char sceneRoot[FBX_NAME] = {0};
    bool placeholder = false;    // Load made the "Tree without Object" model

    // ---- lookups (linear, first match wins)
    int GetModel(const char* name) const;   // among models with a mesh number
    int GetLimb(const char* name) const;    // among models without
    int GetModelById(int64_t id, const char* name) const;
    int GetLimbById(int64_t id) const;
    const char* NamedFromId(int64_t id) const;
    FBXCurve* CurveFromId(int64_t id) const;
    FBXCurveNode* CurveNodeFromId(int64_t id) const;
    const char* ClusterNamedFromId(int64_t id) const;
    int GetCluster(const char* name) const;
    int GetClusterById(int64_t id) const;
    // A link between two limbs, or from a limb to a cluster.
    bool isLink(const char* child, const char* parent) const;
    bool isLinkById(int64_t child, int64_t parent) const;
    int GetMaterial(const char* name) const;
    int GetTexture(const char* name) const;
    int GetMaterialById(int64_t id, const char* name) const;
    int GetTextureById(int64_t id, const char* name) const;
    int GetTextureLayeredById(int64_t id) const;

    // ---- transform trees
    int CreateTree(int index);               // node index, -1 when the model already has one
    CMatrix CalcMatrixAncestor(int node) const;
    int GetAncestor(int node) const;         // model index of the node's root
    const char* ValidName(const char* name); // the unique-name rule, into the name buffer

    int64_t fbxrandomize();

    // ---- the walk (public for the record tests)
    struct Stream {
        const unsigned char* data = nullptr;
        size_t size = 0;
        size_t pos = 0;
        bool Read(void* out, size_t n);
        bool Seek(size_t offset);
        bool AtEnd() const { return pos >= size; }
    };
    // Detects the header layout and walks the records of a whole file held in memory.
    void ReadBuffer(const unsigned char* data, size_t size);
    bool ReadNode(Stream& f, FBXnode& node);
    // Reads an array property whose type byte was consumed: data points at its count elements,
    // inside the file when they are stored plain, else decoded into scratch; false on a short,
    // oversized or undecodable array (the walk then stops).
    bool ReadData(Stream& f, size_t elementSize, std::vector<unsigned char>& scratch, const unsigned char*& data,
                  uint32_t& count);
    // Steps over one property whose type byte was consumed; false when it runs past the file or
    // the type is unknown.
    bool SkipProperty(Stream& f, char type);
    bool walkStopped = false;    // the last walk ended at damage

    // ---- geometry and skin (fbxgeometry.cpp)
    CObject3D* CompileMesh();
    void FreeTemp();
    static void CompileCluster(FBXCluster& cluster, CObject3D* object, const std::vector<int>& first,
                               const std::vector<int>& last);
    static void InsertWeightIndex(CObject3D* object, int vertex, int bone, float weight);
    static void ReplaceTextureObj(CObject3D* object, int a, int b);
    // Zeroes the fields that carry skin weights, cluster numbers and influence counts.
    static void ClearSkinFields(CObject3D* object);

    // Geometry scratch, public for the geometry tests.
    std::vector<int> polygonVertices;
    std::vector<int> materialList;
    std::vector<int> textureList;
    std::vector<int> polygonEnds;
    std::vector<FBXTriangle> triangles;
    std::vector<float> vertices;   // x, y, z
    std::vector<float> coords;     // u, v
    int leadingPolygons = 0;       // polygons without triangles before the first triangle
    bool verticesRead = false;
    bool byPolygonVertex = true;
    void SetFaces(const std::vector<int>& values);    // what a "PolygonVertexIndex" child does
    void SetUVIndex(const std::vector<int>& values);  // what a "UVIndex" child does

private:
    using Record = FBXRecord;
    void ReadNodes(int level, Stream& f, FBXnode& node);
    bool ReadProperties(Stream& f, const FBXnode& node, Record& r, int level);
    int ReadChild(Stream& f, const FBXnode& child, int level);
    void OnId(const FBXnode& node, Record& r, int64_t id, uint32_t property);
    void OnText(const FBXnode& node, Record& r, const char* text);
    void OnRaw(const FBXnode& node, const unsigned char* bytes, size_t n);
    void BeforeProperties(const FBXnode& node);
    void AfterProperties(const FBXnode& node, Record& r, int level, Stream& f);
    void BeforeChildren(const FBXnode& node, Record& r, int level);
    void AfterChildren(const FBXnode& node, Record& r, int level);
    bool CommitGeometry();
    int MakeNode(int index, int parent);
    CObject3D* ModelObject(int model) const;  // the compiled mesh of a model, null none
    void CommitModel(Record& r);
    bool ReadTake(Stream& f, const FBXnode& child);
    void AddLinks(Record& r);
    void AnimationPass();
    void MaterialPass(const char* path);
    int FacesToVisit(int model) const;
    void SkinPass();
    bool TakeModelSet() const { return takeModel[0] != 0; }

    char path[FBX_LEVELS + 1][FBX_NAME];
    std::unique_ptr<Record[]> records;  // one per level, 0 to FBX_LEVELS
    FBXModel pending;                   // the model being read
    bool limbCandidate = false;
    int64_t pendingGeometryId = -1;
    char pendingGeometryName[FBX_NAME] = {0};
    FBXCluster* currentCluster = nullptr;
    FBXCurve* currentCurve = nullptr;
    FBXCurveNode* currentCurveNode = nullptr;
    std::unique_ptr<FBXVideo> currentVideo;
    int64_t poseNode = -1, poseNode2 = -1;
    char takeModel[FBX_TEXT] = {0};
    int takeKind = 0, takeAxis = 0;
    bool takeFull = false;              // a take past FBX_TAKES: its keys are dropped
    bool firstLimbScaling = false;
    CVector limbScaling{1, 1, 1};
    char nameBuffer[1024] = {0};
    std::unordered_set<std::string> meshNames;  // names of the committed models with a mesh
    int randomCursor = 0;  // next of the default ids (the same fixed table for every store)
};
