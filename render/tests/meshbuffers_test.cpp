// Filling vertex buffers from meshes: whole meshes, tagged faces, morph streams, edge maps,
// processor lighting and morphing.
#include "render/tests/rendertest.h"

#include "mesh/object3d.h"

#include <memory>

namespace {

// Builds small cubes, writes recognisable values straight into their faces and vertices, converts
// them into vertex buffers and compares the resulting flat arrays with the source. CreateFrom2
// takes the whole mesh and CreateFrom only the faces with a given tag, while the stream tests set
// Type and call Init by hand before filling. Some calls also write back to the mesh, such as the
// group marks and the calculated normals, so the order of steps within a test matters. The holder
// calls Free on its object before deleting it.
struct Mesh {
    CObject3D* o = new CObject3D;
    ~Mesh() {
        o->Free();
        delete o;
    }
};

}  // namespace

TEST(MeshBuffers, WholeMeshAndCornerMappings) {
    Mesh m;
    m.o->Cube(1, 1, 1);
    ASSERT_EQ(m.o->nVertices, 8);
    for (int j = 0; j < m.o->nFaces; j++) {
        // Using the face number as u makes each mapping show which face wrote it.
        m.o->Faces[j].mp0.Init((float)j, 0.0f);
        m.o->Faces[j].mp1.Init((float)j, 1.0f);
        m.o->Faces[j].mp2.Init((float)j, 2.0f);
    }
    for (int i = 0; i < 8; i++) m.o->Vertices[i].Diffuse.Init(0.25f, 0.5f, 0.75f, 0.5f);
    CVertexBuffer vb;
    vb.CreateFrom2(m.o, VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_NORMALS);
    EXPECT_EQ(vb.nVertices, 8);
    EXPECT_EQ(vb.nIndices, 36);
    EXPECT_EQ(vb.Layout, 5);
    // Positions are packed three floats to a vertex, so this is y of vertex 5; colours take four,
    // which makes Colors[3] the alpha of vertex 0.
    EXPECT_EQ(vb.Positions[3 * 5 + 1], m.o->Vertices[5].Stok.y);
    EXPECT_EQ(vb.Colors[3], 0.5f);
    EXPECT_EQ(vb.BaseNormals[0], m.o->Vertices[0].Norm.x);
    // A corner shared by several faces keeps the mapping of the last face that uses it.
    int last = -1;
    for (int j = 0; j < m.o->nFaces; j++)
        if (m.o->Faces[j].v0 == 0 || m.o->Faces[j].v1 == 0 || m.o->Faces[j].v2 == 0) last = j;
    EXPECT_EQ(vb.TexCoo[0][0], (float)last);
    // Whole-mesh conversion keeps the mesh's own vertex numbers and the corner order of each face.
    for (int j = 0; j < m.o->nFaces; j++) EXPECT_EQ((int)vb.Indices[3 * j + 1], m.o->Faces[j].v1);

    // One morph stream from 0x80008 without 0x1000000, left unfilled.
    CVertexBuffer morph;
    morph.CreateFrom2(m.o, VB_POSITIONS | VB_NORMALS | VB_MORPH);
    EXPECT_EQ(morph.nMorphStreams, 1);
    EXPECT_EQ(morph.MorphPositions[0][0], 0.0f);

    // World positions and normals with 0x100, colours from the second position with 0x8000000.
    CMatrix M, R;
    M.Id();
    M.Translation(10, 0, 0);
    R.Id();
    // Calculate has to run before the conversion, because the world positions read below come from
    // its result.
    m.o->Calculate(&M, &R);
    for (int i = 0; i < 8; i++) {
        m.o->Vertices[i].Stok2.Init(0.1f, 0.2f, 0.3f);
        m.o->Vertices[i].coef = 0.4f;
    }
    CVertexBuffer world;
    world.CreateFrom2(m.o, VB_POSITIONS | VB_COLORS | VB_WORLD | VB_COLORS_FROM_SECOND);
    EXPECT_EQ(world.Positions[0], m.o->Vertices[0].Stok.x + 10);
    // Alpha comes from coef, while red, green and blue come from x, y and z of Stok2.
    EXPECT_FLOAT_EQ(world.Colors[3], 0.4f);
    EXPECT_FLOAT_EQ(world.Colors[1], 0.2f);
}

TEST(MeshBuffers, TaggedFacesAndSkinning) {
    Mesh m;
    m.o->Cube(1, 1, 1);
    for (int j = 0; j < m.o->nFaces; j++) m.o->Faces[j].tag = j < 2 ? 7 : 0;
    for (int i = 0; i < 8; i++) {
        m.o->Vertices[i].Weights[0] = 0.25f;
        // The high byte is there to show that it is dropped: 0x103 & 0xFF is bone 3.
        m.o->Vertices[i].Index[0] = 0x103;  // the low byte is the bone
    }
    CVertexBuffer none;
    none.CreateFrom(m.o, 99, VB_POSITIONS);
    EXPECT_EQ(none.nVertices, 0);  // no face with that tag: untouched
    for (int i = 0; i < 8; i++) EXPECT_EQ(m.o->Vertices[i].group, 0);
    CVertexBuffer vb;
    vb.CreateFrom(m.o, 7, VB_POSITIONS | VB_SKINNING | VB_NORMALS | VB_WORLD);
    EXPECT_EQ(vb.nIndices, 6);
    int marked = 0;
    for (int i = 0; i < 8; i++) marked += m.o->Vertices[i].group;
    // The conversion sets group to 1 on the vertices it uses, so the sum counts a vertex shared by
    // both faces once.
    EXPECT_EQ(vb.nVertices, marked);
    // The kept vertices are renumbered from 0, so indices have to stay below the reduced count
    // rather than the mesh's 8.
    for (int k = 0; k < 6; k++) EXPECT_LT((int)vb.Indices[k], vb.nVertices);
    // Bone and weight share one float: 2 * 3 + 0.25 = 6.25.
    EXPECT_EQ(vb.Packed[0], 6.25f);
    EXPECT_EQ(vb.BoneIndices[0], 3);
    EXPECT_EQ(vb.Normals[0], m.o->Vertices[vb.Indices[0] == 0 ? 0 : 0].Norm.x);  // local normals with 0x100
}

TEST(MeshBuffers, MorphFillsAndEdgeMaps) {
    Mesh m;
    m.o->Cube(1, 1, 1);
    m.o->nKeys = 1;
    // A key stores six floats per vertex, the position and then the normal, so vertex 1 starts at
    // value 6 and its normal at 9.
    m.o->Keys[0] = new float[8 * 6];
    for (int i = 0; i < 8 * 6; i++) m.o->Keys[0][i] = (float)i;
    CVertexBuffer vb;
    // Init is given no flags, so Type has to be set first for it to know which arrays to create.
    vb.Type = VB_POSITIONS | VB_NORMALS | VB_MORPH;
    vb.Init(8, 36, 2);
    // Stream 0 is the base position and normal arrays, so stream 2 lands in morph slot 1.
    vb.FillMorphStream(2, m.o, 0);
    EXPECT_EQ(vb.MorphPositions[1][3], 6.0f);
    EXPECT_EQ(vb.MorphNormals[1][3], 9.0f);
    vb.FillMorphStream(0, m.o, 0);
    EXPECT_EQ(vb.Positions[3], 6.0f);
    EXPECT_EQ(vb.BaseNormals[3], 9.0f);
    vb.FillMorphStream(1, m.o, 5);  // no such key: nothing

    CVertexBuffer edges;
    edges.Type = VB_POSITIONS | VB_NORMALS;
    edges.Init(2, 3);
    edges.EdgeVertexMap = new int32_t[2]{3, 4};
    // Entries from 0 up name a face whose normal is copied. Zero cannot carry a sign, so the
    // opposite of face 0 is written as -1.
    edges.EdgeFaceMap = new int32_t[2]{1, -1};
    edges.FillMorphStreamEDGESDG(0, m.o);
    EXPECT_EQ(edges.Positions[0], m.o->Vertices[3].Stok.x);
    EXPECT_EQ(edges.Normals[3], -m.o->Faces[0].Norm.x);  // -1: the opposite normal of face 0
    EXPECT_EQ(edges.Normals[0], m.o->Faces[1].Norm.x);
}

TEST(MeshBuffers, ProcessorLightingAndMorphing) {
    Mesh m;
    m.o->Cube(1, 1, 1);
    m.o->Vertices[0].Norm.Init(0, 0, 1);
    m.o->Vertices[1].Norm.Init(0, 0, -1);
    CVertexBuffer vb;
    vb.CreateFrom2(m.o, VB_POSITIONS | VB_COLORS | VB_TEXCOO0 | VB_MAPPING_PER_VERTEX);
    CMatrix id;
    id.Id();
    vb.ApplyPhong(id, m.o);
    // A normal along +z gets 0.5 and one along -z gets the full 1.0.
    EXPECT_EQ(vb.Colors[0], 0.5f);
    EXPECT_EQ(vb.Colors[4], 1.0f);
    // Both normals have x = y = 0, which maps to the middle of the texture; index 3 is v of vertex
    // 1.
    EXPECT_EQ(vb.TexCoo[0][0], 0.5f);
    EXPECT_EQ(vb.TexCoo[0][3], 0.5f);
    // Lighting also stores the transformed normal in the mesh, not just in the buffer.
    EXPECT_EQ(m.o->Vertices[1].NormCalc.z, -1.0f);
    vb.ApplyPhong(id, m.o, 0.5f);
    EXPECT_EQ(vb.Colors[4], 0.5f);
    vb.ApplyWhitePhong(id, m.o, 1.0f);
    EXPECT_EQ(vb.Colors[0], 1.0f);
    EXPECT_EQ(vb.TexCoo[0][0], 0.5f);

    Mesh b;
    b.o->Cube(2, 2, 2);
    // Weight 0 gives the first mesh and 1 the second; both are cubes, so their vertices correspond
    // by number.
    vb.ApplyMorph(m.o, b.o, 0.0f);
    EXPECT_EQ(vb.Positions[0], m.o->Vertices[0].Stok.x);
    vb.ApplyMorph(m.o, b.o, 1.0f);
    EXPECT_EQ(vb.Positions[0], b.o->Vertices[0].Stok.x);

    CVertexBuffer phong;
    phong.PhongVertexBuffer(m.o);
    // The buffer keeps a pointer to the mesh. Locals are destroyed in reverse order, so the buffer
    // goes before the mesh it points to.
    EXPECT_EQ(phong.Source, m.o);
    EXPECT_EQ(phong.Layout, 4);
    EXPECT_EQ(m.o->Vertices[0].Diffuse.r, 1.0f);

    CVertexBuffer cube;
    cube.BasicEffect();
    EXPECT_EQ(cube.nVertices, 8);
    EXPECT_EQ(cube.nIndices, 36);
    EXPECT_EQ(cube.GLMode, 0);
}
