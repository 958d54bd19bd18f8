// Vertex buffers: the one vertex-and-index container of the render layer. Every drawable (meshes,
// particles, fonts, the render object's batches, shadow-volume edge buffers) is one, and an effect
// is a vertex buffer that also holds a compiled program.
//
// Each per-vertex stream exists twice: its CPU array, which the setters write and the unlocks copy
// to the GL array buffer, and its draw reference, which the draw path hands to OpenGL (the CPU
// array itself in client mode, the byte offset of the stream's block in the GL array buffer in GL
// mode). Indices are 32-bit, three per triangle.
#pragma once

#include "core/list.h"
#include "core/matrix.h"
#include "core/vector.h"
#include "core/waitable.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class C3DAPIBASE;
class CObject3D;
class CRGBA;
class CVertexProgram;
class CProgramParameter;
class EdgeList;
struct VisibleTriangles;

// Format flag bits (set by the creator before Init).
enum : uint32_t {
    VB_POSITIONS = 0x1,
    VB_COLORS = 0x2,
    VB_TEXCOO0 = 0x4,
    VB_NORMALS = 0x8,
    VB_TEXCOO1 = 0x40,
    VB_MAPPING_PER_VERTEX = 0x80,   // mesh conversion: mapping per vertex, not per face corner
    VB_WORLD = 0x100,               // mesh conversion: world positions and normals
    VB_TEXCOO1_LAYOUT6 = 0x200,
    VB_TEXCOO2 = 0x400,
    VB_TEXCOO1_COLORS = 0x800,
    VB_EXTRA_VECTORS = 0x1000,
    VB_EFFECT = 0x4000,
    VB_SKINNING = 0x8000,
    VB_TEXCOO3 = 0x40000,
    VB_MORPH = 0x80000,
    VB_GL = 0x200000,
    VB_MORPH_PER_KEY = 0x1000000,   // mesh conversion: one morph stream per morph key
    VB_CLIENT_ALL = 0x2000000,      // layout 10: colours, positions, texture sets 0 to 3, client memory
    VB_COLORS_FROM_SECOND = 0x8000000,
    VB_LAYOUT8 = 0x10000000,
};

// One draw group of a grouped buffer: an index range with its textures, layer and selector.
class CIndicesSE {
public:
    int32_t First = 0;        // first entry of the index array
    int32_t End = 0;          // one past the last entry; a group with End <= First is skipped
    int32_t LowVertex = 0;    // smallest vertex used minus 1, not below 0
    int32_t HighVertex = 0;   // largest vertex used plus 1, not above the vertex count
    int32_t Unused[2] = {-1, -1};
    int16_t Texture = 0;      // a negative number in any group skips the whole buffer
    int16_t Texture2 = 0;
    int16_t Texture3 = 0;     // the group's lightmap
    int16_t Texture4 = 0;     // its second lightmap
    int16_t Layer = 0;
    int16_t Extra = 0;        // handed to the texture callback with the four numbers
    int32_t Selector = -1;    // compared with the render object's group selector
    int32_t Zero = 0;
};

// The value memory of one named parameter that scripts set, replayed when the effect is rebuilt.
class ShaderElement {
public:
    int32_t Kind = 0;         // 1 float, 2 vector, 3 matrix, 4/5 arrays, 6/7 textures, 8 to 12 computed matrices
    char Name[64] = {0};
    float Float = 0.0f;
    CVector4 Vector = {0, 0, 0, 0};
    CMatrix Matrix;
    CVector4 VectorArray[256];
    CMatrix MatrixArray[256];
    int32_t TextureVS = 0;
    int32_t Texture = 0;
    int32_t HighestIndex = 0;

    ShaderElement();
};

class CVertexBuffer {
public:
    uint32_t Type = 0;                   // format flags
    int32_t nVertices = 0;
    int32_t nIndices = 0;
    CVertexBuffer* Companion = nullptr;  // attached by the edge builders, released with this one
    CVertexBuffer* LowDetail = nullptr;  // drawn instead while the render object's LOD flag is on
    unsigned char Grouped = 0;           // drawn group by group from Groups
    int32_t nVerticesActif = 0;          // vertices drawn and counted
    int32_t nIndicesActif = 0;           // indices drawn by an ungrouped draw
    int32_t Layout = 0;                  // vertex layout code 0 to 10, chosen by Init
    CList<CIndicesSE> Groups;
    CObject3D* Source = nullptr;         // the mesh a Phong buffer was made from

    // Lighting state kept per buffer by the draw path.
    CVector RefPosition = {0, 0, 0};
    CVector LightDirection = {0, 0, 0};
    int32_t StencilLight = -1;
    float LightParameter = 0.0f;

    int32_t* EdgeVertexMap = nullptr;    // mesh vertex each buffer vertex takes its position from
    int32_t* EdgeFaceMap = nullptr;      // f >= 0: normal of face f; f < 0: opposite of face -f-1

    CVertexProgram* Program = nullptr;   // compiled effect (shared by clones)
    int32_t builtinEffectId = -666;      // effect number of a scene's built-in effect
    int32_t ContextValue = 0;            // effects: the scene passes' context mark (ZOR::resetContexts)
    C3DAPIBASE* API = nullptr;           // set by Init from TheClass3DAPI while empty
    char* AssociationNames[18] = {nullptr};  // sampler names of the texture slots (owned)
    int32_t Lights[3] = {0, 0, 0};
    int32_t Locked = -1;                 // -1 base streams, n morph stream n
    float Interpolant = 0.0f;            // morph blend weight

    // Effect sharing.
    CVertexBuffer* ProgramSource = nullptr;  // the buffer whose compiled effect this one shares
    int32_t SharesProgram = 0;
    int32_t SharedByOthers = 0;

    int32_t SideTriangles = 0;           // edge buffers with caps: side triangles before the caps
    int32_t Morph1 = -1;                 // first and second morph stream drawn
    int32_t Morph2 = 0;
    unsigned char AllLayers = 1;
    int32_t PositionsNormalsOnly = 0;    // skinned layout 5: the next unlock uploads two streams

    // Effect values and matrices.
    unsigned char ParametersChanged = 0;
    unsigned char ValueCoef = 0;
    CMatrix LastViewProj;
    CList<ShaderElement> Elements;
    int32_t SampleLevel[2] = {0, 0};
    CProgramParameter* FirstLetter[256] = {nullptr};
    int32_t StageTextures[16] = {0};     // non-GLSL effects
    int32_t PassPrograms[2][16] = {{0}};  // non-GLSL effects
    uint32_t PassProgram[16] = {0};      // GL program object of each pass
    uint32_t PassVertexShader[16] = {0};
    uint32_t PassFragmentShader[16] = {0};
    unsigned char PassBytes[16] = {0};   // non-GLSL effects
    char* PassVertexText[16] = {nullptr};    // the compiler's texts, freed by the owner
    char* PassFragmentText[16] = {nullptr};  // null for a pass without fragment program
    CProgramParameter* AssociationRecords[18] = {nullptr};

    // Splat draw order of a point-cloud buffer, rewritten by the scene's sorter on a worker while
    // SortState is -1 (1 when it has finished, 0 after Init); a release waits for it asleep.
    int32_t* SplatOrder = nullptr;
    Waitable<int32_t> SortState{0};

    uint32_t GLArray = 0;                // GL buffer of the vertex streams
    uint32_t GLElements = 0;             // GL buffer of the indices
    unsigned char GLMode = 0;
    uint32_t Uploads = 0;                // a new number at each upload into the GL buffers
    VisibleTriangles* Visible = nullptr; // the draws' kept triangles (render/visibletriangles.h)

    void** MorphPositionRefs = nullptr;  // draw references of the morph streams
    void** MorphNormalRefs = nullptr;
    float** MorphPositions = nullptr;    // CPU arrays of the morph streams, 3 floats per vertex
    float** MorphNormals = nullptr;
    int32_t nMorphStreams = 0;

    void* IndexRef = nullptr;
    uint32_t* Indices = nullptr;

    // Draw references, then the CPU arrays in the same order.
    void* ColorsRef = nullptr;
    void* PositionsRef = nullptr;
    void* TexCooRef[4] = {nullptr, nullptr, nullptr, nullptr};
    void* NormalsRef = nullptr;
    void* WeightsRef = nullptr;
    void* PackedRef = nullptr;
    void* BoneIndicesRef = nullptr;
    float* Colors = nullptr;             // r, g, b, a
    float* Positions = nullptr;          // x, y, z
    float* TexCoo[4] = {nullptr, nullptr, nullptr, nullptr};  // u, v
    float* Normals = nullptr;            // x, y, z
    float* Weights = nullptr;            // four bone weights
    float* Packed = nullptr;             // four values 2 x bone index + weight
    unsigned char* BoneIndices = nullptr;  // four bone indices

    float* BaseNormals = nullptr;        // copy of the base normals for processor lighting
    float* ExtraVectors = nullptr;       // flag 0x1000; allocated and freed only

    // Every buffer is made through here, which hands FreeVB to the meshes (OBJECT3D_FREE_VB,
    // mesh/object3d.h) so that CObject3D::Free can release the buffers it owns.
    CVertexBuffer();
    ~CVertexBuffer();
    CVertexBuffer(const CVertexBuffer&) = delete;
    CVertexBuffer& operator=(const CVertexBuffer&) = delete;

    void Init(int vertexCount, int indexCount, int morphStreamCount);
    void Init(int vertexCount, int indexCount) { Init(vertexCount, indexCount, 0); }
    // Init for a caller that fills every stream and then unlocks the vertices itself: the streams'
    // first contents (colours of 1, bones of 0) are not sent to GL before the caller's own upload.
    void InitFilled(int vertexCount, int indexCount, int morphStreamCount);
    void LockVertices();
    void LockStream(int n);
    void UnlockVertices();
    // The same for the vertices [first, end) alone (clamped to the buffer): what a caller that
    // rewrote only those sends, the rest of the GL buffer kept.
    void UnlockVertices(int first, int end);
    void UnlockStream();
    void LockIndices();
    void UnlockIndices();

    // Setters: the vertex index first. Writes outside the streams the flags created, or outside
    // the vertex, index or bone-slot ranges, do nothing.
    void SetVertex(int v, float x, float y, float z);
    void SetVertex(int v, const CVector& p) { SetVertex(v, p.x, p.y, p.z); }
    void SetNormal(int v, float x, float y, float z);
    void SetNormal(int v, const CVector& n) { SetNormal(v, n.x, n.y, n.z); }
    void SetColor(int v, float r, float g, float b, float a);
    void SetColor(int v, float r, float g, float b) { SetColor(v, r, g, b, 1.0f); }
    void SetColor(int v, const CRGBA& c);
    void SetColor(int v, unsigned int c);
    void SetTexCoo(int v, float x, float y);
    void SetTexCoo(int v, const CVector2& t) { SetTexCoo(v, t.x, t.y); }
    void SetTexCoo(int v, const UCVector2& t) { SetTexCoo(v, t.x, t.y); }
    void SetTexCoo2(int v, float x, float y);
    void SetTexCoo2(int v, const CVector2& t) { SetTexCoo2(v, t.x, t.y); }
    void SetTexCoo2(int v, const UCVector2& t) { SetTexCoo2(v, t.x, t.y); }
    void SetTexCoo3(int v, float x, float y);
    void SetTexCoo3(int v, const CVector2& t) { SetTexCoo3(v, t.x, t.y); }
    void SetTexCoo4(int v, float x, float y);
    void SetTexCoo4(int v, const CVector2& t) { SetTexCoo4(v, t.x, t.y); }
    void SetWeights(int v, int k, float w);
    void SetMatrixIndex(int v, int k, int i);
    void InitWeights(int v, int k);
    void InitMatrixIndex(int v, int k);
    void SetIndices(int f, int a, int b, int c);
    void SetIndice(int i, int x);

    // Effects: compile (or share) an effect source; null on success, else a message the caller
    // owns. Kind: -1 or 0 static, 1 morph, 2 skinned.
    char* SetVertexProgram(const char* source) { return SetVertexProgram(source, -1); }
    char* SetVertexProgram(const char* source, int kind);
    int CloneVertexProgram(CVertexBuffer* lender);
    // An effect compiled on first use (a scene's built-in effects: most are never drawn in a
    // run, and compiling them all made a quarter of an editor start): SetVertexProgram(source)
    // is kept with the compile switches of now (the strict check, sharing) and made by Realize.
    // The parameter setters called meanwhile are kept and played in their order after the
    // compile; every path that reads the compiled effect (the draw, the setters that read it or
    // the device's state, sharing, SetVertexProgram) realizes it first. The source (static text)
    // must outlive the buffer; Release drops a compile not yet made.
    void DeferVertexProgram(const char* source);
    void Realize();
    bool Deferred() const { return (bool)PendingCompile; }

    // Effect parameters by name. Names longer than 23 characters and array indices outside 0 to
    // 255 are refused; every setter needs a compiled effect (or one deferred).
    void setFloat(const char* name, float f);
    void setVector(const char* name, const CVector& v);
    void setPoint(const char* name, const CVector& v);
    void setVector4(const char* name, const CVector4& v);
    void setRGB(const char* name, const CRGBA& c);
    void setRGB(const char* name, float r, float g, float b);
    void setRGBA(const char* name, float r, float g, float b, float a);
    void setMatrix(const char* name, const CMatrix& m);
    void setMatrixViewProj(const char* name);
    void setMatrixViewProjTex(const char* name);
    void setMatrixWorldViewProj(const char* name);
    void setMatrixWorld(const char* name);
    void setMatrixArrayElement(const char* name, int k, const CMatrix& m);
    void setVector4ArrayElement(const char* name, int k, const CVector4& v);
    void setVectorArrayElement(const char* name, int k, const CVector& v);
    void setDword(const char*, unsigned) {}
    void setTexture(const char* name, int n);
    void setTextureVS(const char* name, int n);
    void setLightmap(const char* name, int n);
    void setDepthTexture(const char* name, int n);
    void setTextureAssociation(const char* name, int slot);
    void resetAssignation();
    void ResetVariablesVertexProgram();
    ShaderElement* getName(const char* name);

    // Filling from meshes.
    void CreateFrom2(CObject3D* mesh, int flags);
    void CreateFrom(CObject3D* mesh, int tag, int flags);
    void FillMorphStream(int stream, CObject3D* mesh, int key);
    void FillMorphStreamEDGESDG(int stream, CObject3D* mesh);
    void FillMorphStreamEDGESDGCalc(int stream, CObject3D* mesh);
    void PhongVertexBuffer(CObject3D* mesh);
    void ApplyPhong(const CMatrix& m, CObject3D* mesh);
    void ApplySimplePhong(const CMatrix& m, CObject3D* mesh);
    void ApplyPhong(const CMatrix& m, CObject3D* mesh, float k);
    void ApplyWhitePhong(const CMatrix& m, CObject3D* mesh, float w);
    void ApplyMorph(CObject3D* a, CObject3D* b, float t);
    void BasicEffect();

    // Shadow-volume edge buffers (edges.cpp): one degenerate quad per mesh edge, vertices 4k to
    // 4k + 3 at the edge's ends a, b, b, a carrying the normals of its first and second face. The
    // one-argument forms use the flags 4109. The merged builder adds caps (opposite face normals,
    // reversed winding) after the side quads and records SideTriangles; the facing builder puts
    // its caps in a Companion buffer that this one owns. A builder replaces the buffer's whole
    // content (a buffer that held streams or an effect is released first). False, with an empty
    // buffer, for a mesh whose faces name vertices outside its array or whose buffer would pass
    // 16,777,216 vertices or indices (the merged builder leaves a mesh without faces or vertices
    // alone and returns false). The merged builder with 0x1000000 and 0x80000 fills one morph
    // stream per morph key, overwriting the mesh's world positions and normals and its faces'
    // world normals with copies of the local ones.
    bool CreateDegeneratedEdgesDynamicMerged(CObject3D* mesh, unsigned flags);
    bool CreateDegeneratedEdgesDynamicMerged(CObject3D* mesh);
    bool CreateDegeneratedEdgesDynamic(CObject3D* mesh, unsigned flags);
    bool CreateDegeneratedEdgesDynamic(CObject3D* mesh);
    bool CreateDegeneratedEdgesDynamicFacing(CObject3D* mesh, unsigned flags);
    bool CreateDegeneratedEdgesDynamicFacing(CObject3D* mesh);
    bool CreateDegeneratedEdges(CObject3D* mesh, unsigned flags);
    bool CreateDegeneratedEdges(CObject3D* mesh);

    void Purge();
    void Release();
    int SizeVB(int) { return 0; }
    void SetAPI(void*) {}

private:
    std::function<void(CVertexBuffer*)> PendingCompile;
    std::vector<std::function<void(CVertexBuffer*)>> PendingCalls;
    // Keeps a setter's call while the compile waits (true: kept, the caller returns).
    bool keep(std::function<void(CVertexBuffer*)> call);
    void uploadBlock(void* ref, const void* data, int elementSize, int first, int end);
    CProgramParameter* parameter(const char* name, int kind, bool firstLetter);
    void sampler(const char* name, int kind, uint32_t handle);
    void releaseEffect();
    void destroyProgram();
};

// Releases a vertex buffer, then deletes it; null is ignored.
void FreeVB(CVertexBuffer* vb);

// Crease test of the edge a to b in welded vertex numbers (weld[v] for every face vertex v):
// the first faces holding a to b and b to a both exist and are not nearly coplanar (dot product
// of their normals at most 1 - SMALLF2).
bool CDED_Valid(CObject3D* mesh, int a, int b, int* weld);
// The first record of the list whose welded ends are weld[a] and weld[b] in either order, or -1
// (also when a equals b).
int CDED_WitchEdge(EdgeList* list, int* weld, int a, int b);
