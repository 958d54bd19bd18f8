// Grouped vertex buffers from meshes: the single-group shortcut, the ordered and tag-split
// conversions with their group order, lightmap coordinates and handedness, the widened group key,
// point-cloud buffers and strips.
#include "render/tests/rendertest.h"

#include "mesh/object3d.h"

#include <vector>

namespace {

struct Mesh {
    CObject3D* o = new CObject3D;
    ~Mesh() {
        o->Free();
        delete o;
    }
};

// A strip of n separate triangles along x, face j over vertices 3j to 3j+2.
void triangles(CObject3D* o, int n) {
    o->Init(3 * n, n);
    for (int j = 0; j < n; j++) {
        for (int k = 0; k < 3; k++) {
            CVertex& v = o->Vertices[3 * j + k];
            v.Stok.Init((float)j + (k == 1 ? 1.0f : 0.0f), k == 2 ? 1.0f : 0.0f, 0.0f);
            v.Norm.Init(0, 0, -1);
            v.Map.Init(k == 1 ? 1.0f : 0.0f, k == 2 ? 1.0f : 0.0f);
            v.Map2.Init(0.5f, 0.25f);
            v.Diffuse.Init(1, 1, 1, 1);
            v.tag = 0;
        }
        CFace& f = o->Faces[j];
        f.Init(3 * j, 3 * j + 1, 3 * j + 2);
        f.tag = 0;
        f.nT = 0;
        f.nT2 = 0;
        f.ref = 0;
        f.nL = 0;
        f.nLV = 0;
    }
    o->SetFaces();
}

std::vector<int> textures(CVertexBuffer* vb) {
    std::vector<int> t;
    for (CElement<CIndicesSE>* e = vb->Groups.first; e; e = e->next) t.push_back(e->data.Texture);
    return t;
}

}  // namespace

TEST_F(RenderTest, MultiGroupShortcutMakesOneGroupThroughCreateFrom2) {
    Mesh m;
    m.o->Cube(1, 1, 1);
    for (int j = 0; j < m.o->nFaces; j++) {
        m.o->Faces[j].nT = 7;
        m.o->Faces[j].ref = 0;
    }
    CVertexBuffer* vb = Render.CreateMultiGroupFrom(m.o, 0x800000 | 0x8D);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->Type, 0x8Du);
    EXPECT_EQ(vb->Grouped, 1);
    ASSERT_EQ(vb->Groups.count, 1);
    CIndicesSE* g = vb->Groups.Get(0);
    EXPECT_EQ(g->First, 0);
    EXPECT_EQ(g->End, 36);
    EXPECT_EQ(g->LowVertex, 0);
    EXPECT_EQ(g->HighVertex, 8);
    EXPECT_EQ(g->Texture, 7);
    EXPECT_EQ(vb->AllLayers, 1);
    FreeVB(vb);

    // One face of another texture: the ordered conversion, two groups.
    m.o->Faces[5].nT = 2;
    vb = Render.CreateMultiGroupFrom(m.o, 0x800000 | 0x8D);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->Groups.count, 2);
    EXPECT_EQ(vb->AllLayers, 0);
    EXPECT_EQ(vb->nVertices, 8);
    FreeVB(vb);

    Mesh empty;
    EXPECT_EQ(Render.CreateMultiGroupFrom(empty.o, 0x800000 | 0x8D), nullptr);
}

TEST_F(RenderTest, MultiGroupABAGivesTwoGroupsInFaceOrder) {
    Mesh m;
    triangles(m.o, 3);
    m.o->Faces[0].nT = 1;
    m.o->Faces[1].nT = 2;
    m.o->Faces[2].nT = 1;
    CVertexBuffer* vb = Render.CreateMultiGroupFrom(m.o, 0x800000 | VB_POSITIONS | VB_TEXCOO0);
    ASSERT_NE(vb, nullptr);
    ASSERT_EQ(textures(vb), (std::vector<int>{1, 2}));
    CIndicesSE* a = vb->Groups.Get(0);
    EXPECT_EQ(a->First, 0);
    EXPECT_EQ(a->End, 6);
    EXPECT_EQ(vb->Indices[0], 0u);
    EXPECT_EQ(vb->Indices[3], 6u);  // the second A face follows the first
    EXPECT_EQ(a->LowVertex, 0);
    EXPECT_EQ(a->HighVertex, 9);
    EXPECT_EQ(vb->Groups.Get(1)->LowVertex, 2);
    EXPECT_EQ(vb->Groups.Get(1)->HighVertex, 6);
    EXPECT_EQ(vb->Groups.Get(1)->Selector, -1);
    EXPECT_EQ(vb->Groups.Get(1)->Texture2, -1);  // not selected by the flags
    // Drawn, each group names the driver its last vertex, not one past it: the A group reaches
    // the buffer's last vertex, and its client arrays end there.
    glshim_reset();
    Render.SetVertexBuffer(vb);
    Render.SetEffect(nullptr);
    Render.DrawVertexBuffer();
    EXPECT_EQ(glshim_count("glDrawRangeElements(0x4,0,8,6)"), 1);
    EXPECT_EQ(glshim_count("glDrawRangeElements(0x4,2,6,3)"), 1);
    EXPECT_EQ(glshim_count("glDrawRangeElements"), 2);
    FreeVB(vb);
}

TEST_F(RenderTest, MultiGroupKeysFiveThreeFourGiveFourFiveThree) {
    Mesh m;
    triangles(m.o, 3);
    m.o->Faces[0].nT = 5;
    m.o->Faces[1].nT = 3;
    m.o->Faces[2].nT = 4;
    CVertexBuffer* vb = Render.CreateMultiGroupFrom(m.o, 0x800000 | VB_POSITIONS);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(textures(vb), (std::vector<int>{4, 5, 3}));
    FreeVB(vb);
}

TEST_F(RenderTest, MultiGroupTagSplitDuplicatesSharedVertices) {
    Mesh m;
    triangles(m.o, 2);
    // Face 1 reuses vertex 0 and has tag 1.
    m.o->Faces[1].v0 = 0;
    m.o->Faces[1].tag = 1;
    m.o->SetFaces();
    CVertexBuffer* vb = Render.CreateMultiGroupFrom(m.o, VB_POSITIONS | VB_COLORS | 0x2000);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->nVertices, 6);  // vertex 0 once per tag, vertex 3 in no face
    ASSERT_EQ(vb->Groups.count, 2);
    EXPECT_EQ(vb->Groups.Get(0)->Extra, 0);
    EXPECT_EQ(vb->Groups.Get(1)->Extra, 1);
    ASSERT_NE(vb->EdgeVertexMap, nullptr);
    EXPECT_EQ(vb->EdgeVertexMap[3], 0);  // tag 1's copy of vertex 0
    EXPECT_EQ(vb->Indices[3], 3u);
    EXPECT_EQ(vb->Groups.Get(1)->HighVertex, 6);
    FreeVB(vb);
}

TEST_F(RenderTest, MultiGroupHandednessAndLightmapCoordinates) {
    Mesh m;
    triangles(m.o, 2);
    // Face 1 mirrored: u of its second and third corners swapped.
    m.o->Vertices[4].Map.Init(0, 1);
    m.o->Vertices[5].Map.Init(1, 0);
    m.o->Faces[0].nL = 1;
    m.o->Faces[1].nL = 9;  // beyond the list: lightmap 0's tile
    CList<CLightmap> list;
    CLightmap* l0 = list.InsertLast();
    l0->TileX = 2;
    l0->TileY = 3;
    l0->Width = 4;
    CLightmap* l1 = list.InsertLast();
    l1->TileX = 1;
    l1->TileY = 0;
    l1->OffsetX = 2;
    l1->Width = 1;
    CList<CLightmap>* saved = Render.LightmapList;
    Render.LightmapList = &list;
    CVertexBuffer* vb = Render.CreateMultiGroupFrom(m.o, 0x800000 | VB_POSITIONS | 0x200 | 0x40000);
    Render.LightmapList = saved;
    ASSERT_NE(vb, nullptr);
    const float r = 16.0f / 128.0f, q = 0.25f * r;
    // Face 0, record 1, (s, t) = (0.5, 0.25).
    EXPECT_FLOAT_EQ(vb->TexCoo[1][0], r * 1 + q * 2 + 0.5f * q * 1);
    EXPECT_FLOAT_EQ(vb->TexCoo[1][1], 0.25f * q);
    // Face 1, record 0.
    EXPECT_FLOAT_EQ(vb->TexCoo[1][2 * 3], r * 2 + 0.5f * q * 4);
    EXPECT_FLOAT_EQ(vb->TexCoo[1][2 * 3 + 1], r * 3 + 0.25f * q * 4);
    EXPECT_EQ(vb->TexCoo[3][0], 1.0f);
    EXPECT_EQ(vb->TexCoo[3][2 * 3], -1.0f);
    EXPECT_EQ(vb->TexCoo[3][2 * 3 + 1], 1.0f);
    ASSERT_EQ(vb->Groups.count, 2);
    EXPECT_EQ(vb->Groups.Get(0)->Texture3, 1);
    EXPECT_EQ(vb->Groups.Get(1)->Texture3, 9);
    FreeVB(vb);
}

// Mend: the 10-bit key fields merged (texture 0, lightmap 2048) with (texture 1, lightmap 0) and
// drew texture 1024 as texture 0.
TEST_F(RenderTest, MultiGroupWideKeysNeverMerge) {
    Mesh m;
    triangles(m.o, 3);
    m.o->Faces[0].nT = 0;
    m.o->Faces[0].nL = 2048;
    m.o->Faces[1].nT = 1;
    m.o->Faces[1].nL = 0;
    m.o->Faces[2].nT = 1024;
    m.o->Faces[2].nL = 0;
    CLightmap record;
    std::vector<CLightmap*> table(4096, &record);
    CVertexBuffer* vb = Render.CreateMultiGroupFrom(m.o, 0x800000 | VB_POSITIONS | 0x200, table.data());
    ASSERT_NE(vb, nullptr);
    ASSERT_EQ(vb->Groups.count, 3);
    EXPECT_EQ(textures(vb), (std::vector<int>{0, 1, 1024}));
    EXPECT_EQ(vb->Groups.Get(0)->Texture3, 2048);
    EXPECT_EQ(vb->Groups.Get(1)->Texture3, 0);
    FreeVB(vb);
}

TEST_F(RenderTest, PointCloudBufferAndStrips) {
    Mesh m;
    m.o->Init(2, 0);
    m.o->Vertices[0].Stok.Init(1, 2, 3);
    m.o->Vertices[1].Stok.Init(4, 5, 6);
    m.o->Vertices[0].Diffuse.Init(1, 0, 0, 1);
    m.o->Vertices[1].Diffuse.Init(0, 1, 0, 1);
    CVertexBuffer* vb = Render.CreatePointCloudVertexBuffer(m.o, 0);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(vb->nVertices, 6);
    EXPECT_EQ(vb->Type, 0x200087u);
    EXPECT_EQ(vb->Grouped, 0);
    const unsigned expected[6] = {0, 2, 1, 3, 5, 4};
    for (int i = 0; i < 6; i++) EXPECT_EQ(vb->Indices[i], expected[i]);
    EXPECT_FLOAT_EQ(vb->TexCoo[0][0], 0.5f);
    EXPECT_FLOAT_EQ(vb->TexCoo[0][1], 0.5f);
    EXPECT_FLOAT_EQ(vb->TexCoo[0][2], 1.3660254f);
    EXPECT_FLOAT_EQ(vb->TexCoo[0][3], 1.0f);
    EXPECT_FLOAT_EQ(vb->TexCoo[0][4], -0.3660254f);
    EXPECT_EQ(vb->Positions[3 * 4 + 2], 6.0f);
    EXPECT_EQ(vb->Colors[4 * 5 + 1], 1.0f);
    FreeVB(vb);

    // Two triangles sharing the edge 1-2: 0, 1, 2, 3.
    Mesh s;
    s.o->Init(4, 2);
    s.o->Faces[0].Init(0, 1, 2);
    s.o->Faces[1].Init(2, 1, 3);
    for (int j = 0; j < 2; j++) {
        s.o->Faces[j].tag = 0;
        s.o->Faces[j].f01 = s.o->Faces[j].f12 = s.o->Faces[j].f20 = -1;
    }
    s.o->Faces[0].f12 = 1;
    s.o->Faces[1].f01 = 0;
    int out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(GetListIndexGroupStrip(s.o, out, 0), 4);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(s.o->Faces[1].tag, 1);
    // A visited face starts nothing and writes nothing.
    out[0] = -7;
    EXPECT_EQ(GetListIndexGroupStrip(s.o, out, 0), 0);
    EXPECT_EQ(out[0], -7);
}
