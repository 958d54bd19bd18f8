// Filling vertex buffers from meshes: the whole mesh or its faces of one tag, morph streams from
// morph keys or through an edge buffer's maps, processor lighting and morphing into the streams,
// and the unit cube every effect buffer starts with.
#include "render/vertexbuffer.h"

#include "mesh/object3d.h"
#include "render/gl.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Bone weights from the four diffuse floats and bone indices from the low bytes of the four
// 16-bit indices; each packed value ends as 2 x index + weight.
void skin(CVertexBuffer* vb, int i, const CVertex& v) {
    for (int k = 0; k < 4; k++) {
        vb->SetWeights(i, k, v.Weights[k]);
        vb->SetMatrixIndex(i, k, v.Index[k] & 255);
    }
}

void copyIndicesToGL(CVertexBuffer* vb) { vb->UnlockIndices(); }

}  // namespace

void CVertexBuffer::CreateFrom2(CObject3D* mesh, int flags) {
    if (!mesh) return;
    Grouped = 0;
    Type = (uint32_t)flags;
    int streams = 0;
    // Per-key morphing takes one stream for each mesh key and wins over the plain form, which gets
    // a single stream and only when normals are present too.
    if (flags & VB_MORPH_PER_KEY) streams = mesh->nKeys;
    else if ((flags & VB_MORPH) && (flags & VB_NORMALS)) streams = 1;
    InitFilled(mesh->nVertices, 3 * mesh->nFaces, streams);  // uploaded once, filled, below
    // -1 selects the base arrays; 0 and up select a morph stream for the setters.
    Locked = -1;
    // Written in place: every vertex is in range and no morph stream is locked, so these are the
    // values SetVertex, SetTexCoo, SetNormal and SetColor write, without a call and its checks
    // for each (a rebuild of a brushed 75,000-face object spent a sixth of its time in them).
    const bool world = flags & VB_WORLD, perVertex = flags & VB_MAPPING_PER_VERTEX, second = flags & VB_TEXCOO1;
    const bool normals = flags & VB_NORMALS, colours = (flags & VB_COLORS) && Colors;
    const bool fromSecond = flags & VB_COLORS_FROM_SECOND;
    auto put3 = [](float* a, size_t i, const CVector& p) {
        a[3 * i] = p.x;
        a[3 * i + 1] = p.y;
        a[3 * i + 2] = p.z;
    };
    for (int i = 0; i < nVertices; i++) {
        const CVertex& v = mesh->Vertices[i];
        const size_t k = (size_t)i;
        // The array tests matter because the writes bypass the setters: a stream this buffer does
        // not have is skipped.
        if (Positions) put3(Positions, k, world ? v.Calc : v.Stok);
        if (perVertex) {
            if (TexCoo[0]) TexCoo[0][2 * k] = v.Map.x, TexCoo[0][2 * k + 1] = v.Map.y;
            if (second && TexCoo[1]) TexCoo[1][2 * k] = v.Map2.x, TexCoo[1][2 * k + 1] = v.Map2.y;
        }
        if (normals) {
            const CVector& n = world ? v.NormCalc : v.Norm;
            if (Normals) put3(Normals, k, n);
            if (BaseNormals) put3(BaseNormals, k, n);
        }
        if (colours) {
            float* c = Colors + 4 * k;
            // In this mode the colour stream carries no colour: it transports the second position
            // in rgb and the vertex coefficient in alpha.
            if (fromSecond) c[0] = v.Stok2.x, c[1] = v.Stok2.y, c[2] = v.Stok2.z, c[3] = v.coef;
            else c[0] = v.Diffuse.r, c[1] = v.Diffuse.g, c[2] = v.Diffuse.b, c[3] = v.Diffuse.a;
        }
        if (flags & VB_SKINNING) skin(this, i, v);
    }
    if (flags & VB_MORPH_PER_KEY) {
        // Bounded by both counts, so a buffer with fewer streams than the mesh has keys takes just
        // the first ones.
        for (int k = 0; k < mesh->nKeys && k < nMorphStreams; k++) {
            Locked = k;
            const float* key = mesh->Keys[k];
            // A key stores six floats per vertex, position then normal, so vertex 2 starts at
            // float 12. A null key writes nothing, but its stream is still unlocked below.
            for (int i = 0; key && i < mesh->nVertices; i++) {
                SetNormal(i, key[6 * i + 3], key[6 * i + 4], key[6 * i + 5]);
                SetVertex(i, key[6 * i], key[6 * i + 1], key[6 * i + 2]);
            }
            UnlockStream();
        }
    }
    const bool perCorner = !(flags & VB_MAPPING_PER_VERTEX) && (flags & VB_TEXCOO0);
    for (int j = 0; j < mesh->nFaces; j++) {
        const CFace& f = mesh->Faces[j];
        if (Indices) {  // 3 nFaces indices: every face in range
            uint32_t* t = Indices + 3 * (size_t)j;
            t[0] = (uint32_t)f.v0, t[1] = (uint32_t)f.v1, t[2] = (uint32_t)f.v2;
        }
        if (perCorner) {
            // Corner coordinates are stored per vertex, so where faces share a vertex the last
            // face in mesh order decides. A texture seam survives only where the mesh has separate
            // vertices along it.
            SetTexCoo(f.v0, f.mp0);
            SetTexCoo(f.v1, f.mp1);
            SetTexCoo(f.v2, f.mp2);
        }
    }
    // Unlocking comes after the face loop because that loop may still write texture coordinates
    // into the vertex data.
    UnlockVertices();
    copyIndicesToGL(this);
}

void CVertexBuffer::CreateFrom(CObject3D* mesh, int tag, int flags) {
    if (!mesh) return;
    // The mesh's own group fields serve as scratch space: earlier values are lost, and the 0 and 1
    // marks remain after the call.
    for (int i = 0; i < mesh->nVertices; i++) mesh->Vertices[i].group = 0;  // the mark
    // Maps mesh vertex numbers to buffer numbers. Entries of unmarked vertices stay 0 but are
    // never read, since each face of the tag marks its three corners.
    std::vector<int> remap((size_t)mesh->nVertices, 0);
    int faces = 0, vertices = 0;
    for (int j = 0; j < mesh->nFaces; j++) {
        CFace& f = mesh->Faces[j];
        if (f.tag != tag) continue;
        faces++;
        mesh->Vertices[f.v0].group = mesh->Vertices[f.v1].group = mesh->Vertices[f.v2].group = 1;
    }
    // Counted from the marks rather than from the faces, so a vertex shared by several faces
    // counts once.
    for (int i = 0; i < mesh->nVertices; i++)
        if (mesh->Vertices[i].group == 1) vertices++;
    // With no face of this tag the buffer keeps its former contents and Type, so the test must
    // come before both are changed.
    if (faces == 0 || vertices == 0) return;
    Type = (uint32_t)flags;
    Init(vertices, 3 * faces, 0);
    Locked = -1;
    int l = 0;
    for (int i = 0; i < mesh->nVertices; i++) {
        const CVertex& v = mesh->Vertices[i];
        if (v.group != 1) continue;
        SetVertex(l, (flags & VB_WORLD) ? v.Calc : v.Stok);
        if (flags & VB_MAPPING_PER_VERTEX) {
            SetTexCoo(l, v.Map.x, v.Map.y);
            if (flags & VB_TEXCOO1) SetTexCoo2(l, v.Map2.x, v.Map2.y);
        }
        if (flags & VB_NORMALS) SetNormal(l, v.Norm);
        if (flags & VB_COLORS) SetColor(l, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b, v.Diffuse.a);
        if (flags & VB_SKINNING) skin(this, l, v);
        // Marked vertices are packed in mesh order: if only 2, 5 and 7 are used, they become 0, 1
        // and 2.
        remap[(size_t)i] = l++;
    }
    int c = 0;
    for (int j = 0; j < mesh->nFaces; j++) {
        const CFace& f = mesh->Faces[j];
        if (f.tag != tag) continue;
        // c counts the kept faces, not the mesh's, so the index triples stay contiguous when faces
        // of other tags lie between. The corners go through remap because the buffer holds only
        // the packed vertices.
        SetIndices(c++, remap[(size_t)f.v0], remap[(size_t)f.v1], remap[(size_t)f.v2]);
        if (!(flags & VB_MAPPING_PER_VERTEX) && (flags & VB_TEXCOO0)) {
            SetTexCoo(remap[(size_t)f.v0], f.mp0);
            SetTexCoo(remap[(size_t)f.v1], f.mp1);
            SetTexCoo(remap[(size_t)f.v2], f.mp2);
        }
    }
    UnlockVertices();
    copyIndicesToGL(this);
}

void CVertexBuffer::FillMorphStream(int stream, CObject3D* mesh, int key) {
    // An invalid or empty key returns before anything is locked, leaving the stream as it was.
    if (!mesh || key < 0 || key >= mesh->nKeys || !mesh->Keys[key]) return;
    // Stream 0 is the base data and morph streams count from 1, so stream 0 gives -1 and stream 1
    // gives index 0. The unlock below must make the same distinction.
    Locked = stream - 1;
    const float* k = mesh->Keys[key];
    for (int i = 0; i < mesh->nVertices && i < nVertices; i++) {
        SetVertex(i, k[6 * i], k[6 * i + 1], k[6 * i + 2]);
        // Normals are copied only if the buffer was built with them; Type holds the flags of its
        // last fill.
        if (Type & VB_NORMALS) SetNormal(i, k[6 * i + 3], k[6 * i + 4], k[6 * i + 5]);
    }
    if (stream != 0) UnlockStream();
    else UnlockVertices();
}

namespace {

// Positions and normals of an edge buffer's stream through its vertex and face maps.
void fillEdges(CVertexBuffer* vb, int stream, CObject3D* mesh, bool world) {
    // Only a buffer with both edge maps can be filled this way; otherwise the call does nothing.
    if (!mesh || !vb->EdgeVertexMap || !vb->EdgeFaceMap) return;
    vb->Locked = stream - 1;
    for (int i = 0; i < vb->nVertices; i++) {
        int v = vb->EdgeVertexMap[i];
        int f = vb->EdgeFaceMap[i];
        bool flip = f < 0;
        // The sign of the face entry carries the flip, and the offset of one lets face 0 have a
        // flipped form: -1 means face 0 reversed, -4 means face 3 reversed.
        if (flip) f = -f - 1;
        // An entry outside the mesh leaves that buffer vertex with its earlier values, while the
        // rest are still filled.
        if (v < 0 || v >= mesh->nVertices || f >= mesh->nFaces) continue;
        vb->SetVertex(i, world ? mesh->Vertices[v].Calc : mesh->Vertices[v].Stok);
        // The normal comes from the face, not the vertex, so buffer vertices at one position can
        // carry the normals of different faces.
        CVector n = world ? mesh->Faces[f].NormCalc : mesh->Faces[f].Norm;
        if (flip) n.Init(-n.x, -n.y, -n.z);
        vb->SetNormal(i, n);
    }
    if (stream != 0) vb->UnlockStream();
    else vb->UnlockVertices();
}

}  // namespace

void CVertexBuffer::FillMorphStreamEDGESDG(int stream, CObject3D* mesh) { fillEdges(this, stream, mesh, false); }

// Takes the computed positions and face normals, so those must be current in the mesh before the
// call.
void CVertexBuffer::FillMorphStreamEDGESDGCalc(int stream, CObject3D* mesh) { fillEdges(this, stream, mesh, true); }

void CVertexBuffer::PhongVertexBuffer(CObject3D* mesh) {
    if (!mesh) return;
    for (int i = 0; i < mesh->nVertices; i++) {
        CVertex& v = mesh->Vertices[i];
        // The original mapping moves to the second set first, because the next line overwrites
        // Map. The mesh itself is changed, not only the buffer.
        v.Map2 = v.Map;
        // Moves normal components from -1..1 to 0..1: a normal along z reads the middle of the
        // texture at (0.5, 0.5), and one along +x its edge at (1, 0.5).
        v.Map.Init(0.5f * v.Norm.x + 0.5f, 0.5f * v.Norm.y + 0.5f);
        // Normals facing away in z would give a negative grey, so they become black.
        float z = v.Norm.z > 0.0f ? v.Norm.z : 0.0f;
        v.Diffuse.Init(z, z, z);
    }
    CreateFrom2(mesh, 0xC7);
    Source = mesh;
}

// Processor lighting: the normal turned by m as a point (translation included) into the
// vertex's world normal, texture set 0 from it, and a grey level of at least 0.5.
namespace {

enum PhongKind { PHONG, PHONG_K, PHONG_WHITE };

// k is the brightness factor for PHONG_K and the share of white for PHONG_WHITE; PHONG ignores it.
void phong(CVertexBuffer* vb, const CMatrix& m, CObject3D* mesh, PhongKind kind, float k) {
    if (!mesh) return;
    vb->Locked = -1;
    for (int i = 0; i < vb->nVertices && i < mesh->nVertices; i++) {
        CVertex& v = mesh->Vertices[i];
        const CVector& n = v.Norm;
        CVector t;
        t.Init(n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0] + m.m[3][0],
               n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1] + m.m[3][1],
               n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2] + m.m[3][2]);
        // The turned normal is also left in the mesh, where a later CreateFrom2 with world data
        // would read it. It is not normalised, so a scale in m carries into the coordinates and
        // the grey.
        v.NormCalc = t;
        float u = 0.5f * t.x + 0.5f, w = 0.5f * t.y + 0.5f;
        // Brightness grows as the normal turns towards -z: t.z = -0.8 gives 0.8, while -0.3 and
        // every positive value stay at 0.5.
        float g = t.z > -0.5f ? 0.5f : -t.z;
        if (kind == PHONG_WHITE) {
            // k draws the coordinates towards the texture centre while the grey rises to white. At
            // k = 1 all vertices read (0.5, 0.5) in full white; at k = 0.5 a grey of 0.5 becomes
            // 0.75.
            vb->SetTexCoo(i, u * (1.0f - k) + 0.5f * k, w * (1.0f - k) + 0.5f * k);
            float c = g * (1.0f - k) + k;
            vb->SetColor(i, c, c, c, 1.0f);
        } else {
            vb->SetTexCoo(i, u, w);
            // The factor applies after the 0.5 floor, so k below 1 can darken past it, and k = 0
            // gives black.
            float c = kind == PHONG_K ? g * k : g;
            vb->SetColor(i, c, c, c, 1.0f);
        }
    }
    vb->UnlockVertices();
}

}  // namespace

void CVertexBuffer::ApplyPhong(const CMatrix& m, CObject3D* mesh) { phong(this, m, mesh, PHONG, 1.0f); }

void CVertexBuffer::ApplySimplePhong(const CMatrix& m, CObject3D* mesh) { phong(this, m, mesh, PHONG, 1.0f); }

void CVertexBuffer::ApplyPhong(const CMatrix& m, CObject3D* mesh, float k) { phong(this, m, mesh, PHONG_K, k); }

void CVertexBuffer::ApplyWhitePhong(const CMatrix& m, CObject3D* mesh, float w) { phong(this, m, mesh, PHONG_WHITE, w); }

void CVertexBuffer::ApplyMorph(CObject3D* a, CObject3D* b, float t) {
    if (!a || !b) return;
    Locked = -1;
    // The smallest of the three counts limits the loop, so meshes of unequal size are blended only
    // over their common vertices.
    for (int i = 0; i < nVertices && i < a->nVertices && i < b->nVertices; i++) {
        const CVector& p = a->Vertices[i].Stok;
        const CVector& q = b->Vertices[i].Stok;
        // t = 0 gives a and t = 1 gives b; 2 and 6 at t = 0.25 give 3. t is not clamped, so values
        // outside 0 to 1 extrapolate. Only positions change, and the normals stay as last filled.
        SetVertex(i, p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t);
    }
    UnlockVertices();
}

void CVertexBuffer::BasicEffect() {
    CObject3D* cube = new CObject3D;
    cube->Cube(1.0f, 1.0f, 1.0f);
    CreateFrom2(cube, 0x87);
    // The cube can go now because the fill copied its values into the buffer's arrays. Its
    // contents and those of its Physic are released before the object itself, as Physic is reached
    // through it.
    cube->Free();
    cube->Physic->Free();
    delete cube;
}
