// Shadow-volume edge buffers: the four builders' counts, texture coordinates, normals, maps, caps
// and morph streams; the hashed edge discovery's rules beside the old table and list paths; the
// failure result; the built-in stencil effects compile.
#include "render/tests/rendertest.h"

#include "mesh/edges.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/builtin.h"
#include "shader/builtin_sources.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

struct Mesh {
    CObject3D* o = new CObject3D;
    ~Mesh() {
        o->Free();
        delete o;
    }
};

void vertices(CObject3D* o, const float (*p)[3]) {
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Stok.Init(p[i][0], p[i][1], p[i][2]);
        o->Vertices[i].Norm.Init(0, 0, 1);
        o->Vertices[i].Diffuse.Init(0.25f, 0.75f, 0, 0);
        for (int k = 0; k < 4; k++) o->Vertices[i].Index[k] = (unsigned short)(0x100 + i);
    }
}

void faces(CObject3D* o, const int (*f)[3]) {
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].Init(f[j][0], f[j][1], f[j][2]);
        o->Faces[j].tag = 0;
    }
    o->SetFaces();
    for (int j = 0; j < o->nFaces; j++) FaceNormalePrecalcBase(&o->Faces[j], o);
}

void tetrahedron(CObject3D* o) {
    static const float P[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    static const int F[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    o->Init(4, 4);
    vertices(o, P);
    faces(o, F);
}

void triangle(CObject3D* o) {
    static const float P[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    static const int F[1][3] = {{0, 1, 2}};
    o->Init(3, 1);
    vertices(o, P);
    faces(o, F);
}

bool same(const float* a, const CVector& b) { return a[0] == b.x && a[1] == b.y && a[2] == b.z; }

}  // namespace

TEST_F(RenderTest, EdgeBufferOfTetrahedron) {
    Mesh m;
    tetrahedron(m.o);
    CVertexBuffer vb;
    ASSERT_TRUE(vb.CreateDegeneratedEdgesDynamicMerged(m.o));
    EXPECT_EQ(vb.Type, 4109u);
    EXPECT_EQ(vb.nVertices, 36);
    EXPECT_EQ(vb.nIndices, 48);
    EXPECT_EQ(vb.SideTriangles, 12);
    EXPECT_EQ(vb.Grouped, 0);
    EXPECT_EQ(vb.Locked, -1);
    for (int i = 0; i < 36; i++) {
        EXPECT_EQ(vb.TexCoo[0][2 * i], 1.0f);
        EXPECT_EQ(vb.TexCoo[0][2 * i + 1], i < 24 ? 0.0f : 1.0f);
    }
    // Edge 0 is 0 -> 2 of face 0; its other side carries face 2's normal.
    EXPECT_TRUE(same(&vb.Positions[0], m.o->Vertices[0].Stok));
    EXPECT_TRUE(same(&vb.Positions[3], m.o->Vertices[2].Stok));
    EXPECT_TRUE(same(&vb.Normals[0], m.o->Faces[0].Norm));
    EXPECT_TRUE(same(&vb.Normals[6], m.o->Faces[2].Norm));
    EXPECT_TRUE(same(&vb.BaseNormals[6], m.o->Faces[2].Norm));
    // Caps: opposite normals, reversed winding.
    EXPECT_FLOAT_EQ(vb.Normals[3 * 24], -m.o->Faces[0].Norm.x);
    EXPECT_EQ(vb.Indices[36], 24u);
    EXPECT_EQ(vb.Indices[37], 26u);
    EXPECT_EQ(vb.Indices[38], 25u);
    // Side quads (0, 2, 1) (0, 3, 2).
    const unsigned q[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; i++) EXPECT_EQ(vb.Indices[i], q[i]);
    EXPECT_EQ(vb.EdgeVertexMap, nullptr);

    // The facing builder: the caps in an owned companion, with the faces' own normals.
    CVertexBuffer facing;
    ASSERT_TRUE(facing.CreateDegeneratedEdgesDynamicFacing(m.o));
    EXPECT_EQ(facing.nVertices, 24);
    ASSERT_NE(facing.Companion, nullptr);
    EXPECT_EQ(facing.Companion->nVertices, 12);
    EXPECT_TRUE(same(&facing.Companion->Normals[3 * 3], m.o->Faces[1].Norm));
    EXPECT_EQ(facing.Companion->EdgeFaceMap[3], 1);
    EXPECT_EQ(facing.Companion->Indices[4], 4u);
    EXPECT_EQ(facing.EdgeFaceMap[2], 2);
    facing.Release();  // frees the companion too (checked by the leak sanitizer)
    EXPECT_EQ(facing.Companion, nullptr);
}

TEST_F(RenderTest, EdgeBufferOfOneTriangle) {
    Mesh m;
    triangle(m.o);
    CVertexBuffer vb;
    ASSERT_TRUE(vb.CreateDegeneratedEdgesDynamicMerged(m.o, 4109 | 0x2000));
    EXPECT_EQ(vb.nVertices, 15);
    EXPECT_EQ(vb.nIndices, 21);
    EXPECT_EQ(vb.SideTriangles, 6);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(vb.TexCoo[0][2 * (4 * k + 2)], 0.0f);
        EXPECT_EQ(vb.TexCoo[0][2 * (4 * k + 3)], 0.0f);
        EXPECT_FLOAT_EQ(vb.Normals[3 * (4 * k + 2) + 2], -m.o->Faces[0].Norm.z);
        EXPECT_EQ(vb.EdgeFaceMap[4 * k + 2], -1);
    }
    EXPECT_EQ(vb.EdgeFaceMap[12], -1);
    EXPECT_EQ(vb.EdgeVertexMap[13], 1);

    CVertexBuffer open;
    open.SideTriangles = 77;
    ASSERT_TRUE(open.CreateDegeneratedEdgesDynamicMerged(m.o, 4109 | 0x100000));
    EXPECT_EQ(open.nVertices, 12);
    EXPECT_EQ(open.nIndices, 18);
    EXPECT_EQ(open.SideTriangles, 77);

    // The plain builder settles border edges: the missing side takes the opposite normal.
    CVertexBuffer plain;
    ASSERT_TRUE(plain.CreateDegeneratedEdges(m.o));
    EXPECT_EQ(plain.nVertices, 12);
    EXPECT_FLOAT_EQ(plain.Normals[3 * 2 + 2], -m.o->Faces[0].Norm.z);
    EXPECT_EQ(plain.TexCoo[0][2 * 2], 1.0f);
    EXPECT_EQ(plain.TexCoo[0][2 * 2 + 1], 1.0f);
    EXPECT_EQ(plain.Indices[1], 1u);
}

// The table rule keeps the first face in each direction; the list rule (more than 16383
// vertices) takes the last later face that shares the edge.
TEST_F(RenderTest, EdgeBufferSharedEdgeRules) {
    static const int F[3][3] = {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}};
    Mesh small, large;
    small.o->Init(5, 3);
    large.o->Init(16384, 3);
    for (CObject3D* o : {small.o, large.o}) {
        for (int i = 0; i < o->nVertices; i++) {
            o->Vertices[i].Stok.Init((float)(i % 7), (float)(i % 3), (float)(i % 5));
            o->Vertices[i].Norm.Init(0, 0, 1);
        }
        faces(o, F);
    }
    CVertexBuffer a, b;
    ASSERT_TRUE(a.CreateDegeneratedEdgesDynamicMerged(small.o, 4109 | 0x2000));
    ASSERT_TRUE(b.CreateDegeneratedEdgesDynamicMerged(large.o, 4109 | 0x2000));
    EXPECT_EQ(a.EdgeFaceMap[2], 1);
    EXPECT_EQ(b.EdgeFaceMap[2], 2);
    EXPECT_EQ(a.nVertices, 4 * 7 + 9);  // edges 0-1, 1-2, 2-0, 0-3, 3-1, 1-4, 4-0
    EXPECT_EQ(b.nVertices, 4 * 7 + 9);
}

// Mend: face numbers above 32767 did not fit the 16-bit table.
TEST_F(RenderTest, EdgeBufferFaceNumbersAbove32767) {
    Mesh m;
    m.o->Init(6, 40000);
    for (int i = 0; i < 6; i++) {
        m.o->Vertices[i].Stok.Init((float)i, (float)(i % 2), 0);
        m.o->Vertices[i].Norm.Init(0, 0, 1);
    }
    for (int j = 0; j < 40000; j++) {
        m.o->Faces[j].Init(j == 39999 ? 3 : 0, j == 39999 ? 4 : 1, j == 39999 ? 5 : 2);
        m.o->Faces[j].Norm.Init(0, 0, 1);
    }
    m.o->SetFaces();
    CVertexBuffer vb;
    ASSERT_TRUE(vb.CreateDegeneratedEdgesDynamicMerged(m.o, 4109 | 0x2000 | 0x100000));
    EXPECT_EQ(vb.nVertices, 24);
    EXPECT_EQ(vb.EdgeFaceMap[4 * 3], 39999);
    EXPECT_EQ(vb.EdgeFaceMap[4 * 3 + 2], -40000);
}

TEST_F(RenderTest, EdgeBufferBadFacesGiveAnEmptyBuffer) {
    Mesh m;
    triangle(m.o);
    m.o->Faces[0].v2 = 99;
    CVertexBuffer vb;
    EXPECT_FALSE(vb.CreateDegeneratedEdgesDynamicMerged(m.o));
    EXPECT_EQ(vb.nVertices, 0);
    EXPECT_EQ(vb.nIndices, 0);
    EXPECT_FALSE(vb.CreateDegeneratedEdgesDynamicFacing(m.o));
    EXPECT_EQ(vb.Companion, nullptr);
    EXPECT_FALSE(vb.CreateDegeneratedEdges(m.o));
    EXPECT_FALSE(vb.CreateDegeneratedEdgesDynamic(m.o));
    EXPECT_EQ(vb.nVertices, 0);
}

TEST_F(RenderTest, EdgeBufferCreasesOfASplitCube) {
    Mesh m;
    m.o->Cube2(1, 1, 1);
    ASSERT_EQ(m.o->nVertices, 24);
    for (int j = 0; j < m.o->nFaces; j++) FaceNormalePrecalcBase(&m.o->Faces[j], m.o);
    CVertexBuffer vb;
    ASSERT_TRUE(vb.CreateDegeneratedEdgesDynamic(m.o));
    EXPECT_EQ(vb.nVertices, 48);
    EXPECT_EQ(vb.nIndices, 72);
    ASSERT_NE(vb.EdgeFaceMap, nullptr);
    EXPECT_EQ(vb.TexCoo[0][2 * 2], 1.0f);
    EXPECT_EQ(vb.TexCoo[0][2 * 2 + 1], 1.0f);

    // Mend: far coordinates overflowed the weld grid's cell numbers (undefined behaviour the
    // sanitizer reports); they still weld, and a non-finite vertex welds with nothing.
    for (int i = 0; i < m.o->nVertices; i++)
        m.o->Vertices[i].Stok = vadd(m.o->Vertices[i].Stok, vmake(3e6f, -3e6f, 2e6f));
    CVertexBuffer far;
    ASSERT_TRUE(far.CreateDegeneratedEdgesDynamic(m.o));
    EXPECT_EQ(far.nVertices, 48);
    m.o->Vertices[0].Stok.x = std::numeric_limits<float>::infinity();
    m.o->Vertices[1].Stok.y = std::numeric_limits<float>::quiet_NaN();
    CVertexBuffer odd;
    EXPECT_TRUE(odd.CreateDegeneratedEdgesDynamic(m.o));
}

TEST_F(RenderTest, EdgeBufferCreaseTests) {
    Mesh m;
    tetrahedron(m.o);
    int weld[4] = {0, 1, 2, 3};
    EXPECT_TRUE(CDED_Valid(m.o, 0, 2, weld));
    // Welding vertex 3 onto 1 leaves no face holding 0 -> 3.
    int merged[4] = {0, 1, 2, 1};
    EXPECT_FALSE(CDED_Valid(m.o, 0, 3, merged));
    // Two coplanar triangles: their shared edge is no crease.
    Mesh q;
    static const float P[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    static const int F[2][3] = {{0, 1, 2}, {0, 2, 3}};
    q.o->Init(4, 2);
    vertices(q.o, P);
    faces(q.o, F);
    EXPECT_FALSE(CDED_Valid(q.o, 0, 2, weld));
    EdgeList list;
    list.Init(4);
    list.AddEdge(0, 2);
    list.AddEdge(2, 3);
    EXPECT_EQ(CDED_WitchEdge(&list, weld, 3, 2), 1);
    EXPECT_EQ(CDED_WitchEdge(&list, weld, 1, 1), -1);
    EXPECT_EQ(CDED_WitchEdge(&list, merged, 0, 3), -1);
}

TEST_F(RenderTest, EdgeBufferMorphStreamsFromKeys) {
    Mesh m;
    tetrahedron(m.o);
    m.o->nKeys = 3;
    for (int k = 0; k < 3; k++) {
        m.o->Keys[k] = new float[6 * 4]();
        for (int i = 0; i < 4; i++) {
            m.o->Keys[k][6 * i] = m.o->Vertices[i].Stok.x;
            m.o->Keys[k][6 * i + 1] = m.o->Vertices[i].Stok.y;
            m.o->Keys[k][6 * i + 2] = m.o->Vertices[i].Stok.z * (float)(k + 2);
        }
    }
    CVector before = m.o->Vertices[3].Stok, normal = m.o->Faces[1].Norm;
    CVertexBuffer vb;
    ASSERT_TRUE(vb.CreateDegeneratedEdgesDynamicMerged(m.o, 0xd | 0x1000 | 0x1000000 | 0x200000 | 0x80000));
    ASSERT_EQ(vb.nMorphStreams, 3);
    // Edge 3 of the buffer is 0 -> 3 of face 1 (after 0-2, 2-1, 1-0): its second vertex is 3.
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(vb.MorphPositions[k][3 * 13 + 2], (float)(k + 2));
    // Normals recomputed from the key: face 3 (1, 2, 3), the second side of edge 1, turns as z
    // stretches.
    CVector n3{vb.MorphNormals[0][3 * 6], vb.MorphNormals[0][3 * 6 + 1], vb.MorphNormals[0][3 * 6 + 2]};
    EXPECT_NEAR(n3.Norme(), 1.0f, 1e-5f);
    EXPECT_NE(n3.x, vb.MorphNormals[2][3 * 6]);
    EXPECT_TRUE(same(&vb.Positions[3 * 13], before));
    EXPECT_EQ(m.o->Vertices[3].Stok.z, before.z);
    EXPECT_EQ(m.o->Faces[1].Norm.y, normal.y);
    EXPECT_EQ(m.o->Vertices[3].Calc.z, before.z);  // the world slots hold copies of the local data
}

TEST_F(RenderTest, StencilEffectsCompile) {
    const char* sources[4] = {script_hll_stencil_simple, script_hll_stencil_alternative,
                              script_hll_stencil_simple_morph, script_hll_stencil_alternative_morph};
    for (const char* s : sources) {
        CVertexBuffer e;
        e.BasicEffect();
        char* message = e.SetVertexProgram(s);
        EXPECT_EQ(message, nullptr) << message;
        std::free(message);
        e.Release();
    }
}
