// Vertex buffer streams, their GL buffer objects, the lock/unlock protocol and the setters.
//
// GL array buffer layouts (V = vertex count, byte offsets):
//   1: positions 0, texture set 0 12V (20V)         2: positions 0, colours 12V (28V)
//   3: positions, colours 12V, texture set 0 28V (36V)
//   4, 6: positions, colours 12V, sets 0 and 1 at 28V, 36V (44V)
//   5: positions, normals 12V, set 0 24V (32V); with morph streams 24V more per stream (positions
//      of stream i at 32V + 24Vi, normals 12V further); with skinning 48V: positions, packed bone
//      values 12V, normals 28V, set 0 40V
//   7: positions, colours 12V, sets 0 to 2 at 28V, 36V, 44V (52V)
//   8: positions, normals 12V, colours 24V, sets 0 and 1 at 40V, 48V (56V)
//   9: positions, colours 12V, normals 28V, sets 0 to 3 at 40V to 64V (72V)
//   0 and 10: no array store (10 keeps every stream in client memory).
#include "render/vertexbuffer.h"

#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "render/visibletriangles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Keeps vertex streams in CPU arrays and, in GL mode, a second copy in a buffer object. InitFilled
// allocates both from the Type flags, the setters write the CPU arrays, and the unlock calls
// upload them, so a change shows in GL mode only after its unlock. Draws read the Ref members,
// which hold CPU addresses in client mode and byte offsets in GL mode. Locked steers the setters:
// -1 means the base streams, a number from 0 up a morph stream. Purge drops CPU copies once they
// are uploaded; Release frees everything and leaves an empty object.
ShaderElement::ShaderElement() {
    Matrix.Id();
    std::memset(VectorArray, 0, sizeof(VectorArray));
    for (CMatrix& m : MatrixArray) m.Id();
}

// Stores the address of FreeVB in a global hook, through which code that holds no more than a
// pointer can free a buffer. Repeated construction writes the same value again.
CVertexBuffer::CVertexBuffer() { OBJECT3D_FREE_VB = FreeVB; }

// FreeVB has already called Release when it deletes, so Release must stand being run twice. It
// does so by nulling the pointers it frees and zeroing the counts.
CVertexBuffer::~CVertexBuffer() { Release(); }

namespace {

// The first match wins, so the order of the tests is part of the result. Sets 2 and 3 with normals
// give 9, which has to be tested before set 2 alone gives 7; normals with set 1 give 5 and never
// reach the test for 4.
int layoutOf(uint32_t f) {
    if (f & VB_CLIENT_ALL) return 10;
    if (f & VB_LAYOUT8) return 8;
    if ((f & VB_TEXCOO2) && (f & VB_NORMALS) && (f & VB_TEXCOO3)) return 9;
    if (f & VB_TEXCOO2) return 7;
    if (f & VB_TEXCOO1_LAYOUT6) return 6;
    if (f & VB_NORMALS) return 5;
    if (f & VB_TEXCOO1) return 4;
    if ((f & VB_TEXCOO0) && (f & VB_COLORS)) return 3;
    if (f & VB_TEXCOO0) return 1;
    if (f & VB_COLORS) return 2;
    return 0;
}

// The cast comes before the product, so the size is computed in size_t and not in int. calloc
// supplies the zeros that the streams start with; for 0 vertices it may return null or an empty
// block.
float* floats(int vertices, int perVertex) { return (float*)std::calloc((size_t)vertices * perVertex, sizeof(float)); }

// With a buffer object bound, GL takes the pointer argument of an attribute as a byte offset into
// that buffer, hence the number dressed as an address.
void* offset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

// Upload stamps: never 0, never the same twice for any two uploads of the process's buffers.
uint32_t nextUpload() {
    static uint32_t last = 0;
    if (++last == 0) ++last;
    return last;
}

}  // namespace

// InitFilled reserves the GL store without contents, so its data is undefined until an upload. The
// starting values are uploaded here for skinned or coloured buffers; others must be filled and
// unlocked before a draw, and so must morph streams.
void CVertexBuffer::Init(int vertexCount, int indexCount, int morphStreamCount) {
    InitFilled(vertexCount, indexCount, morphStreamCount);
    if (Type & VB_SKINNING) {
        Locked = -1;
        UnlockVertices();  // the bone streams start at zero (calloc)
    } else if (Colors) {
        Locked = -1;
        UnlockVertices();
    }
}

// Type must be set before the call: it selects the arrays, the layout and the mode. Old pointers
// are overwritten without being freed, so a buffer in use needs Release first, and as Release
// clears Type, the flags must then be set again.
void CVertexBuffer::InitFilled(int vertexCount, int indexCount, int morphStreamCount) {
    if (vertexCount < 0) vertexCount = 0;
    if (indexCount < 0) indexCount = 0;
    if (morphStreamCount < 0) morphStreamCount = 0;
    if (!API) API = TheClass3DAPI;
    PositionsNormalsOnly = 0;
    SortState.store(0);
    Interpolant = 0.0f;
    Morph1 = Morph2 = 0;
    nMorphStreams = morphStreamCount;
    VertexBufferContainer.New(this);

    nVertices = nVerticesActif = vertexCount;
    nIndices = nIndicesActif = indexCount;
    ExtraVectors = nullptr;
    ColorsRef = PositionsRef = NormalsRef = WeightsRef = PackedRef = BoneIndicesRef = nullptr;
    for (void*& r : TexCooRef) r = nullptr;

    // At least one element is allocated, so that an empty index list is not confused with the null
    // that Purge leaves.
    Indices = (uint32_t*)std::calloc(indexCount ? indexCount : 1, sizeof(uint32_t));
    IndexRef = Indices;
    GLMode = (Type & VB_GL) ? 1 : 0;
    Grouped = 0;
    Layout = layoutOf(Type);
    int V = vertexCount;

    // Client mode with positions, colours and four texture sets, whatever the other stream flags
    // say; no normals are made. GLMode is cleared so that the GL section below is skipped.
    if (Type & VB_CLIENT_ALL) {
        Colors = floats(V, 4);
        Positions = floats(V, 3);
        for (float*& t : TexCoo) t = floats(V, 2);
        GLMode = 0;
    } else {
        if (Type & (VB_POSITIONS)) Positions = floats(V, 3);
        if (Type & (VB_COLORS | VB_TEXCOO1_COLORS)) Colors = floats(V, 4);
        if (Type & VB_TEXCOO0) TexCoo[0] = floats(V, 2);
        if (Type & (VB_TEXCOO1 | VB_TEXCOO1_LAYOUT6 | VB_TEXCOO1_COLORS)) TexCoo[1] = floats(V, 2);
        if (Type & VB_TEXCOO2) TexCoo[2] = floats(V, 2);
        if (Type & VB_TEXCOO3) TexCoo[3] = floats(V, 2);
        // BaseNormals is a second CPU copy. SetNormal writes both, and Purge frees Normals but
        // leaves this one.
        if (Type & VB_NORMALS) {
            Normals = floats(V, 3);
            BaseNormals = floats(V, 3);
        }
        if (Type & VB_EXTRA_VECTORS) ExtraVectors = floats(V, 3);
    }
    if (Type & VB_MORPH) {
        MorphPositions = (float**)std::calloc(nMorphStreams ? nMorphStreams : 1, sizeof(float*));
        MorphNormals = (float**)std::calloc(nMorphStreams ? nMorphStreams : 1, sizeof(float*));
        MorphPositionRefs = (void**)std::calloc(nMorphStreams ? nMorphStreams : 1, sizeof(void*));
        MorphNormalRefs = (void**)std::calloc(nMorphStreams ? nMorphStreams : 1, sizeof(void*));
        // The references start as the CPU arrays; with a morph layout in GL mode they are replaced
        // by offsets further down.
        for (int i = 0; i < nMorphStreams; i++) {
            MorphPositionRefs[i] = MorphPositions[i] = floats(V, 3);
            MorphNormalRefs[i] = MorphNormals[i] = floats(V, 3);
        }
    }
    // Four bone slots per vertex: a byte index, a weight and the packed float that combines the
    // two. The GL layout holds the packed value, not the index or the weight.
    if (Type & VB_SKINNING) {
        BoneIndices = (unsigned char*)std::calloc((size_t)V ? V : 1, 4);
        Weights = floats(V, 4);
        Packed = floats(V, 4);
    }
    // Every reference first points to its CPU array. In GL mode the switch below replaces the ones
    // its layout stores; a stream outside the layout keeps its CPU address.
    ColorsRef = Colors;
    PositionsRef = Positions;
    for (int k = 0; k < 4; k++) TexCooRef[k] = TexCoo[k];
    NormalsRef = Normals;
    WeightsRef = Weights;
    PackedRef = Packed;
    BoneIndicesRef = BoneIndices;

    // Morph and skinning streams have a GL layout only beside normals (layout 5); with any other
    // layout the buffer stays in client mode from the start, with no GL name made.
    if (GLMode && (Type & (VB_MORPH | VB_SKINNING)) && Layout != 5) GLMode = 0;

    if (GLMode) {
        // Null stands for offset 0 in the element buffer.
        IndexRef = nullptr;
        GLuint names[2] = {0, 0};
        glGenBuffersARB(1, &names[0]);
        glGenBuffersARB(1, &names[1]);
        GLElements = names[0];
        GLArray = names[1];
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLElements);
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)nIndices * 4, nullptr, GL_STATIC_DRAW_ARB);
        size_t v = (size_t)V, size = 0;
        // Each stream is one contiguous block, not interleaved, so a vertex range of a stream can
        // be updated with a single call. For layout 3 and 100 vertices, positions start at 0,
        // colours at 1200 and texture set 0 at 2800, 3600 bytes in all. The steps must agree with
        // the element sizes used in UnlockVertices: 12, 16 and 8.
        switch (Layout) {
        case 1:
            PositionsRef = offset(0);
            TexCooRef[0] = offset(12 * v);
            size = 20 * v;
            break;
        case 2:
            PositionsRef = offset(0);
            ColorsRef = offset(12 * v);
            size = 28 * v;
            break;
        case 3:
            PositionsRef = offset(0);
            ColorsRef = offset(12 * v);
            TexCooRef[0] = offset(28 * v);
            size = 36 * v;
            break;
        case 4:
        case 6:
            PositionsRef = offset(0);
            ColorsRef = offset(12 * v);
            TexCooRef[0] = offset(28 * v);
            TexCooRef[1] = offset(36 * v);
            size = 44 * v;
            break;
        case 5:
            // Morphing is tested before skinning, as in UnlockVertices; the two must agree on the
            // layout. With 100 vertices and two streams, stream 1 has its positions at 3200 + 2400
            // = 5600 and its normals at 6800, and the store is 8000 bytes.
            if (Type & VB_MORPH) {
                PositionsRef = offset(0);
                NormalsRef = offset(12 * v);
                TexCooRef[0] = offset(24 * v);
                for (int i = 0; i < nMorphStreams; i++) {
                    MorphPositionRefs[i] = offset(32 * v + 24 * v * i);
                    MorphNormalRefs[i] = offset(32 * v + 24 * v * i + 12 * v);
                }
                size = 32 * v + 24 * v * nMorphStreams;
            } else if (Type & VB_SKINNING) {
                PositionsRef = offset(0);
                PackedRef = offset(12 * v);
                NormalsRef = offset(28 * v);
                TexCooRef[0] = offset(40 * v);
                size = 48 * v;
            } else {
                PositionsRef = offset(0);
                NormalsRef = offset(12 * v);
                TexCooRef[0] = offset(24 * v);
                size = 32 * v;
            }
            break;
        case 7:
            PositionsRef = offset(0);
            ColorsRef = offset(12 * v);
            TexCooRef[0] = offset(28 * v);
            TexCooRef[1] = offset(36 * v);
            TexCooRef[2] = offset(44 * v);
            size = 52 * v;
            break;
        case 8:
            PositionsRef = offset(0);
            NormalsRef = offset(12 * v);
            ColorsRef = offset(24 * v);
            TexCooRef[0] = offset(40 * v);
            TexCooRef[1] = offset(48 * v);
            size = 56 * v;
            break;
        case 9:
            PositionsRef = offset(0);
            ColorsRef = offset(12 * v);
            NormalsRef = offset(28 * v);
            for (int k = 0; k < 4; k++) TexCooRef[k] = offset(40 * v + 8 * v * k);
            size = 72 * v;
            break;
        default: break;
        }
        if (Layout != 0) {
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLArray);
            glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)size, nullptr, GL_STATIC_DRAW_ARB);
        }
        // Left bound, this buffer would make GL read later client-memory pointers as offsets into
        // it.
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        Uploads = nextUpload();
    }

    // Colours start opaque white. This happens after the store was reserved and without an upload:
    // Init makes the upload, while a direct caller of InitFilled has to unlock.
    if (!(Type & VB_SKINNING) && Colors)
        for (int i = 0; i < 4 * V; i++) Colors[i] = 1.0f;
}

// Nothing is mapped or waited for: locking selects the base streams as the target of SetVertex,
// SetNormal and SetTexCoo.
void CVertexBuffer::LockVertices() { Locked = -1; }

// Sends SetVertex and SetNormal to morph stream n and makes SetTexCoo do nothing. The number is
// not checked here; the setters and UnlockStream ignore one out of range.
void CVertexBuffer::LockStream(int n) { Locked = n; }

void CVertexBuffer::uploadBlock(void* ref, const void* data, int elementSize, int first, int end) {
    if (!data) return;  // a stream the flags did not create, or one freed by Purge
    // The caller must have bound the array buffer. The same displacement applies to the store and
    // to the CPU array: colours at offset 1200 with first 10 and end 20 copy 160 bytes from byte
    // 160 of the array to byte 1360 of the store.
    const size_t at = (size_t)first * (size_t)elementSize;
    glBufferSubDataARB(GL_ARRAY_BUFFER_ARB, (GLintptrARB)(reinterpret_cast<size_t>(ref) + at),
                       (GLsizeiptrARB)(end - first) * elementSize, static_cast<const char*>(data) + at);
}

void CVertexBuffer::UnlockVertices() { UnlockVertices(0, nVertices); }

void CVertexBuffer::UnlockVertices(int first, int end) {
    // With 100 vertices, -5 to 250 becomes 0 to 100, and a reversed range such as 80 to 20 becomes
    // the empty range 80 to 80. The byte count can therefore not be negative.
    first = std::min(std::max(first, 0), (int)nVertices);
    end = std::max(std::min(end, (int)nVertices), first);
    // Each stream's elements [first, end).
    auto block = [&](void* ref, const void* data, int elementSize) { uploadBlock(ref, data, elementSize, first, end); };
    // Layout 0 has no store and layout 10 lives in client memory, so there is nothing to upload
    // for them; the lock state is still reset at the end.
    if (GLMode && Layout != 0 && Layout != 10 && !((Type & VB_SKINNING) && Layout != 5)) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLArray);
        if ((Type & VB_SKINNING) && !(Type & VB_MORPH)) {
            block(PositionsRef, Positions, 12);
            // PositionsNormalsOnly spares the upload of bone values and mappings when just the
            // skinned shape changed. It holds for one unlock, being cleared below, and the other
            // branch does not consult it.
            if (!PositionsNormalsOnly) block(PackedRef, Packed, 16);
            block(NormalsRef, Normals, 12);
            if (!PositionsNormalsOnly) block(TexCooRef[0], TexCoo[0], 8);
        } else {
            switch (Layout) {
            case 1:
                block(PositionsRef, Positions, 12);
                block(TexCooRef[0], TexCoo[0], 8);
                break;
            case 2:
                block(PositionsRef, Positions, 12);
                block(ColorsRef, Colors, 16);
                break;
            case 3:
                block(PositionsRef, Positions, 12);
                block(ColorsRef, Colors, 16);
                block(TexCooRef[0], TexCoo[0], 8);
                break;
            case 4:
            case 6:
                block(PositionsRef, Positions, 12);
                block(ColorsRef, Colors, 16);
                block(TexCooRef[0], TexCoo[0], 8);
                block(TexCooRef[1], TexCoo[1], 8);
                break;
            // The base shape alone; morph streams go up one at a time through UnlockStream.
            case 5:
                block(PositionsRef, Positions, 12);
                block(NormalsRef, Normals, 12);
                block(TexCooRef[0], TexCoo[0], 8);
                break;
            case 7:
                block(PositionsRef, Positions, 12);
                block(ColorsRef, Colors, 16);
                for (int k = 0; k < 3; k++) block(TexCooRef[k], TexCoo[k], 8);
                break;
            case 8:
                block(PositionsRef, Positions, 12);
                block(ColorsRef, Colors, 16);
                block(NormalsRef, Normals, 12);
                block(TexCooRef[0], TexCoo[0], 8);
                block(TexCooRef[1], TexCoo[1], 8);
                break;
            case 9:
                block(PositionsRef, Positions, 12);
                block(ColorsRef, Colors, 16);
                block(NormalsRef, Normals, 12);
                for (int k = 0; k < 4; k++) block(TexCooRef[k], TexCoo[k], 8);
                break;
            default: break;
            }
        }
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        Uploads = nextUpload();
    }
    Locked = -1;
    PositionsNormalsOnly = 0;
}

// Locked tells which stream to upload, so LockStream must come first and no LockVertices or
// UnlockVertices in between, since both reset it to -1. The whole stream is sent, positions and
// normals.
void CVertexBuffer::UnlockStream() {
    if (GLMode && Locked >= 0 && Locked < nMorphStreams) {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, GLArray);
        if ((Type & VB_MORPH) && Layout == 5) {
            uploadBlock(MorphPositionRefs[Locked], MorphPositions[Locked], 12, 0, nVertices);
            uploadBlock(MorphNormalRefs[Locked], MorphNormals[Locked], 12, 0, nVertices);
        }
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        Uploads = nextUpload();
    }
    Locked = -1;
}

// Empty because SetIndices and SetIndice write the CPU array directly; the work is in
// UnlockIndices.
void CVertexBuffer::LockIndices() {}

void CVertexBuffer::UnlockIndices() {
    // After Purge there is no CPU list to send, and the indices already in the element buffer stay
    // in force.
    if (!GLMode || !Indices) return;
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLElements);
    glBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0, (GLsizeiptrARB)nIndices * 4, Indices);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    Uploads = nextUpload();
}

// ---------------------------------------------------------------------------------------------
// Setters.

void CVertexBuffer::SetVertex(int v, float x, float y, float z) {
    if (v < 0 || v >= nVertices) return;
    float* p = Positions;
    // With a morph stream locked, a number beyond the streams gives null and the write is dropped
    // instead of falling back to the base positions.
    if (Locked >= 0) p = Locked < nMorphStreams && MorphPositions ? MorphPositions[Locked] : nullptr;
    if (!p) return;
    p[3 * v] = x;
    p[3 * v + 1] = y;
    p[3 * v + 2] = z;
}

void CVertexBuffer::SetNormal(int v, float x, float y, float z) {
    if (v < 0 || v >= nVertices) return;
    if (Locked >= 0) {
        float* n = Locked < nMorphStreams && MorphNormals ? MorphNormals[Locked] : nullptr;
        if (!n) return;
        n[3 * v] = x;
        n[3 * v + 1] = y;
        n[3 * v + 2] = z;
        return;
    }
    // The copies are tested one by one: after Purge, Normals is null while BaseNormals still takes
    // the new value.
    if (Normals) {
        Normals[3 * v] = x;
        Normals[3 * v + 1] = y;
        Normals[3 * v + 2] = z;
    }
    if (BaseNormals) {
        BaseNormals[3 * v] = x;
        BaseNormals[3 * v + 1] = y;
        BaseNormals[3 * v + 2] = z;
    }
}

void CVertexBuffer::SetColor(int v, float r, float g, float b, float a) {
    // Locked is not consulted: morph streams have no colours, so the write goes to the base
    // colours even while one is locked.
    if (v < 0 || v >= nVertices || !Colors) return;
    Colors[4 * v] = r;
    Colors[4 * v + 1] = g;
    Colors[4 * v + 2] = b;
    Colors[4 * v + 3] = a;
}

// The alpha of c is dropped and 1 stored; the four-float form sets another alpha.
void CVertexBuffer::SetColor(int v, const CRGBA& c) { SetColor(v, c.r, c.g, c.b, 1.0f); }

// Red is the lowest byte, then green, then blue; the top byte is ignored. 0x00FF8000 gives red 0,
// green 128 / 255, about 0.502, and blue 1.
void CVertexBuffer::SetColor(int v, unsigned int c) {
    const float k = 0.003921569f;  // the float nearest 1/255
    SetColor(v, (float)(c & 255) * k, (float)((c >> 8) & 255) * k, (float)((c >> 16) & 255) * k, 1.0f);
}

namespace {

void set2(float* t, int v, int n, float x, float y) {
    if (!t || v < 0 || v >= n) return;
    t[2 * v] = x;
    t[2 * v + 1] = y;
}

}  // namespace

void CVertexBuffer::SetTexCoo(int v, float x, float y) {
    if (Locked < 0) set2(TexCoo[0], v, nVertices, x, y);
}

// Sets 1 to 3 are written whatever is locked, unlike set 0 above.
void CVertexBuffer::SetTexCoo2(int v, float x, float y) { set2(TexCoo[1], v, nVertices, x, y); }

void CVertexBuffer::SetTexCoo3(int v, float x, float y) { set2(TexCoo[2], v, nVertices, x, y); }

void CVertexBuffer::SetTexCoo4(int v, float x, float y) { set2(TexCoo[3], v, nVertices, x, y); }

// Each bone slot's packed value carries 2 x bone index + weight in one float.
void CVertexBuffer::SetWeights(int v, int k, float w) {
    if (v < 0 || v >= nVertices || k < 0 || k > 3 || !Weights || !Packed || !BoneIndices) return;
    Weights[4 * v + k] = w;
    // Bone 7 with weight 0.25 packs to 14.25: half of it rounded down gives 7 back, and the rest
    // over 14 is the weight. This works for weights from 0 up to, but not including, 2.
    Packed[4 * v + k] = 2.0f * (float)BoneIndices[4 * v + k] + w;
}

void CVertexBuffer::SetMatrixIndex(int v, int k, int i) {
    if (v < 0 || v >= nVertices || k < 0 || k > 3 || !Weights || !Packed || !BoneIndices) return;
    // The index is cut to a byte, so 256 becomes 0 and -1 becomes 255. Packing again from the
    // stored weight lets SetWeights and SetMatrixIndex be called in either order.
    BoneIndices[4 * v + k] = (unsigned char)(i & 255);
    Packed[4 * v + k] = 2.0f * (float)BoneIndices[4 * v + k] + Weights[4 * v + k];
}

// Clears the weight and the packed value but not the stored bone index, which a later SetWeights
// packs again. InitMatrixIndex is the counterpart that clears the index and keeps the weight.
void CVertexBuffer::InitWeights(int v, int k) {
    if (v < 0 || v >= nVertices || k < 0 || k > 3 || !Weights || !Packed) return;
    Weights[4 * v + k] = 0.0f;
    Packed[4 * v + k] = 0.0f;
}

void CVertexBuffer::InitMatrixIndex(int v, int k) {
    if (v < 0 || v >= nVertices || k < 0 || k > 3 || !BoneIndices || !Packed) return;
    BoneIndices[4 * v + k] = 0;
    Packed[4 * v + k] = 0.0f;
}

void CVertexBuffer::SetIndices(int f, int a, int b, int c) {
    // The product is taken in 64 bits, so a huge f cannot wrap round to a valid place. With 6
    // indices f = 1 ends at 5 and is accepted, f = 2 ends at 8 and is ignored. The vertex numbers
    // themselves are not checked.
    if (f < 0 || !Indices || (int64_t)3 * f + 2 >= nIndices) return;
    Indices[3 * f] = (uint32_t)a;
    Indices[3 * f + 1] = (uint32_t)b;
    Indices[3 * f + 2] = (uint32_t)c;
}

void CVertexBuffer::SetIndice(int i, int x) {
    if (i < 0 || i >= nIndices || !Indices) return;
    Indices[i] = (uint32_t)x;
}

// ---------------------------------------------------------------------------------------------
// Purge and release.

void CVertexBuffer::Purge() {
    // In client mode the draws read these very arrays, so they must stay.
    if (!GLMode) return;
    std::free(Colors);
    std::free(Positions);
    for (float*& t : TexCoo) {
        std::free(t);
        t = nullptr;
    }
    std::free(Normals);
    std::free(BoneIndices);
    std::free(Weights);
    std::free(Packed);
    std::free(Indices);
    // The nulls make later setters and uploads skip these streams and let Release call free on
    // them again without effect. What was not uploaded before this point is lost.
    Colors = Positions = Normals = Weights = Packed = nullptr;
    BoneIndices = nullptr;
    Indices = nullptr;
}

void CVertexBuffer::Release() {
    SortState.waitUntil([](int32_t s) { return s >= 0; });  // a worker is rewriting the splat order

    releaseEffect();
    VertexBufferContainer.Del(this);
    // With the flags cleared, a later unlock or Init finds no streams until Type is set again.
    Type = 0;
    ReleaseVisibleTriangles(this);

    // Client-mode draw references are the CPU arrays themselves: clear both together.
    std::free(Indices);
    std::free(Colors);
    for (float*& t : TexCoo) {
        std::free(t);
        t = nullptr;
    }
    std::free(Positions);
    std::free(ExtraVectors);
    std::free(Normals);
    std::free(BaseNormals);
    std::free(BoneIndices);
    std::free(Weights);
    std::free(Packed);
    Indices = nullptr;
    Colors = Positions = ExtraVectors = Normals = BaseNormals = Weights = Packed = nullptr;
    BoneIndices = nullptr;
    IndexRef = ColorsRef = PositionsRef = NormalsRef = WeightsRef = PackedRef = BoneIndicesRef = nullptr;
    for (void*& r : TexCooRef) r = nullptr;

    // GL names exist only if GLMode was still set at the end of InitFilled. Deleting them calls
    // GL, so a current context is needed at this point.
    if (GLMode) {
        GLuint a = GLArray, e = GLElements;
        // Arrays still enabled on this buffer would be read from its offsets as plain addresses
        // once it is gone: the next draw enables what it needs again.
        if (a) {
            GLint bound = 0;
            for (GLuint k = 0; k < 16; k++) {
                glGetVertexAttribivARB(k, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING_ARB, &bound);
                if ((GLuint)bound == a) glDisableVertexAttribArrayARB(k);
            }
        }
        if (a) glDeleteBuffersARB(1, &a);
        if (e) glDeleteBuffersARB(1, &e);
    }
    GLArray = GLElements = 0;
    GLMode = 0;

    // nMorphStreams bounds this loop, so it is zeroed only after the streams and their tables are
    // gone.
    if (MorphPositions || MorphNormals) {
        for (int i = 0; i < nMorphStreams; i++) {
            if (MorphPositions) std::free(MorphPositions[i]);
            if (MorphNormals) std::free(MorphNormals[i]);
        }
    }
    std::free(MorphPositions);
    std::free(MorphNormals);
    std::free(MorphPositionRefs);
    std::free(MorphNormalRefs);
    MorphPositions = MorphNormals = nullptr;
    MorphPositionRefs = MorphNormalRefs = nullptr;
    nMorphStreams = 0;

    Groups.Free();
    delete[] EdgeVertexMap;
    delete[] EdgeFaceMap;
    EdgeVertexMap = EdgeFaceMap = nullptr;
    FreeVB(Companion);  // the edge builders' cap buffer belongs to this one
    if (LowDetail) LowDetail->Release();
    LowDetail = nullptr;
    delete[] SplatOrder;
    SplatOrder = nullptr;
    Companion = nullptr;
    // With the counts at zero the setters refuse every vertex and index, so a released object can
    // still be called.
    nVertices = nIndices = nVerticesActif = nIndicesActif = 0;
    Layout = 0;
    Grouped = 0;
    Locked = -1;
}

// Accepts null, which lets Release pass on an absent Companion. The object must come from new and
// must not be used afterwards.
void FreeVB(CVertexBuffer* vb) {
    if (!vb) return;
    vb->Release();
    delete vb;
}
