#include "mesh/object3d.h"
#include "mesh/weld.h"
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void release(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// Two triangles sharing the edge (1,0,0)-(0,1,0) through duplicated corners 1-3 and 2-4.
CObject3D* seam()
{
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                  {{0, 2, 1}, {3, 4, 5}});
    o->CalculateNormals(-1);
    return o;
}

}  // namespace

TEST(Weld, SeamWeldedOrKeptByEachMember)
{
    struct Case {
        const char* what;
        CObject3D* (*run)(CObject3D*);
        bool mapSeam;  // corners 3 and 4 get another mapping
        int tag1;      // tag of the second face
        int nv, nf;
    };
    const Case cases[] = {
        {"Map2", [](CObject3D* o) { return o->ConvertLinearMap2(1.0f); }, false, 0, 4, 2},
        {"Map2 other tag", [](CObject3D* o) { return o->ConvertLinearMap2(1.0f); }, false, 1, 6, 2},
        {"Map2 seam", [](CObject3D* o) { return o->ConvertLinearMap2(1.0f); }, true, 0, 6, 2},
        {"Map2 x 0", [](CObject3D* o) { return o->ConvertLinearMap2(0.0f); }, false, 0, 6, 2},
        {"NTLV", [](CObject3D* o) { return o->ConvertLinearNTLV(1.0f); }, false, 0, 4, 2},
        {"NTLV seam", [](CObject3D* o) { return o->ConvertLinearNTLV(1.0f); }, true, 0, 6, 2},
        {"Simple seam", [](CObject3D* o) { return o->ConvertLinearSimple(1.0f); }, true, 0, 4, 2},
        {"Simple_m seam", [](CObject3D* o) { return o->ConvertLinearSimple_m(0.01f, 0.01f); }, true, 0, 6, 2},
        {"Simple_m", [](CObject3D* o) { return o->ConvertLinearSimple_m(0.01f, 0.01f); }, false, 0, 4, 2},
        {"FullNorm", [](CObject3D* o) { return o->ConvertLinearFullNorm(0.01f, 0.01f); }, false, 0, 4, 2},
        {"FullNorm any map", [](CObject3D* o) { return o->ConvertLinearFullNorm(0.01f, -1.0f); }, true, 0, 4, 2},
        {"Connerie", [](CObject3D* o) { return ConvertConnerie(o); }, false, 0, 4, 2},
        {"Connerie seam", [](CObject3D* o) { return ConvertConnerie(o); }, true, 0, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObject3D* o = seam();
        std::strcpy(o->Name, "seam");
        o->Ref = 5;
        if (c.mapSeam) {
            o->Vertices[3].Map.Init(0.5f, 0.5f);
            o->Vertices[4].Map.Init(0.5f, 0.5f);
        }
        o->Faces[1].tag = c.tag1;
        if (std::strncmp(c.what, "FullNorm", 8) == 0) o->Faces[1].tag = 0;
        CObject3D* r = c.run(o);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nVertices, c.nv);
        EXPECT_EQ(r->nFaces, c.nf);
        for (int i = 0; i < r->nFaces; i++) {
            const CFace& f = r->Faces[i];
            EXPECT_TRUE(f.v0 < r->nVertices && f.v1 < r->nVertices && f.v2 < r->nVertices);
            EXPECT_EQ(f.vp[0], &r->Vertices[f.v0]);
        }
        if (std::strncmp(c.what, "Map2", 4) == 0) {
            EXPECT_STREQ(r->Name, "seam");
            EXPECT_EQ(r->Ref, 5);
        }
        release(r);
        release(o);
    }
}

TEST(Weld, ChainsAndSlivers)
{
    // Three vertices on a line, spacing s with s*s below SMALLF*x and (2s)^2 above it.
    CObject3D* o = fixtures::make({{0, 0, 0}, {0.002f, 0, 0}, {0.004f, 0, 0}, {0, 1, 0}},
                                  {{0, 3, 1}, {1, 3, 2}});
    CObject3D* r = o->ConvertLinearMap2(1.0f);  // SMALLF * 1 = 1e-5 > 4e-6, < 1.6e-5
    EXPECT_EQ(r->nVertices, 2);                 // 1 joins 0; 2 joins 0 through 1
    EXPECT_EQ(r->nFaces, 0);                    // both faces collapsed
    release(r);
    release(o);

    o = fixtures::make({{0, 0, 0}, {0.002f, 0, 0}, {0.004f, 0, 0}, {0, 1, 0}}, {{0, 3, 1}, {1, 3, 2}});
    r = o->ConvertLinearSimple(300.0f);  // 0.003: the second joins the first, the third stays
    EXPECT_EQ(r->nVertices, 3);
    EXPECT_EQ(r->nFaces, 1);
    release(r);
    release(o);

    // FullNorm and Connerie keep a face with a repeated corner.
    o = fixtures::make({{0, 0, 0}, {0.00001f, 0, 0}, {0, 1, 0}}, {{0, 2, 1}});
    o->CalculateNormals(-1);
    r = ConvertConnerie(o);
    EXPECT_EQ(r->nVertices, 2);
    EXPECT_EQ(r->nFaces, 1);
    release(r);
    release(o);
}

TEST(Weld, OppositeNormalsAndSelection)
{
    CObject3D* o = seam();
    o->Vertices[3].Norm.Init(0, 0, -1);
    o->Vertices[1].Norm.Init(0, 0, 1);
    CObject3D* r = o->ConvertLinearFullNorm(0.01f, 0.01f);
    EXPECT_EQ(r->nVertices, 5);  // 3 stays apart from 1, 4 joins 2
    release(r);
    release(o);

    o = seam();
    o->Faces[0].tag = 1;  // only the first face's vertices may be welded: they have no earlier twin
    r = o->ConvertLinearFullNorm(0.01f, 0.01f);
    EXPECT_EQ(r->nVertices, 6);
    release(r);
    release(o);

    CObject3D* v = fixtures::make({{0, 0, 0}}, {});
    EXPECT_EQ(v->ConvertLinearFullNorm(0.1f, 0.1f), nullptr);
    r = v->ConvertLinearMap2(1.0f);
    EXPECT_EQ(r->nVertices, 1);
    EXPECT_EQ(r->nFaces, 0);
    release(r);
    release(v);
}

TEST(Weld, KeysCarriedAndBaseFromKeyZero)
{
    CObject3D* o = seam();
    o->Vertices[3].Map.Init(0.5f, 0.5f);  // a mapping seam that Simple_m keeps
    o->nKeys = 2;
    for (int k = 0; k < 2; k++) {
        o->Keys[k] = new float[6 * 6];
        for (int i = 0; i < 6; i++) {
            float* rec = o->Keys[k] + i * 6;
            rec[0] = o->Vertices[i].Stok.x + (float)k;
            rec[1] = o->Vertices[i].Stok.y;
            rec[2] = o->Vertices[i].Stok.z + 1.0f;
            rec[3] = rec[4] = rec[5] = 0;
        }
    }
    o->KeyNames = static_cast<char*>(std::calloc(8, 1));
    std::memcpy(o->KeyNames, "a\0b", 4);
    CObject3D* r = o->ConvertLinearSimple_m(0.01f, 0.01f);
    ASSERT_EQ(r->nKeys, 2);
    EXPECT_EQ(r->nVertices, 5);
    EXPECT_EQ(r->Vertices[0].Stok.z, 1.0f);  // base shape = key 0
    EXPECT_NEAR(r->Keys[1][2], 1.0f, 0);
    EXPECT_NEAR(std::fabs(r->Keys[1][5]), 1.0f, 1e-5);  // key normals recomputed
    ASSERT_NE(r->KeyNames, nullptr);
    EXPECT_NE(r->KeyNames, o->KeyNames);
    EXPECT_STREQ(r->KeyNames + 2, "b");
    release(r);
    release(o);
}

TEST(Weld, LargeMeshThroughTheWindow)
{
    CObject3D s;
    s.OpenSphere(1, 40);  // seam copies and pole rings
    CObject3D* r = s.ConvertLinearSimple(10.0f);
    // The seam copies (one per ring) are merged: n - 1 rings of n, plus the poles.
    EXPECT_EQ(r->nVertices, 39 * 40 + 2);
    release(r);
    s.Free();
}

// More than 50,000 faces: the all-pairs welder sizes its result by the source.
TEST(Weld, ConnerieBeyondFiftyThousandFaces)
{
    CObject3D o;
    o.Init(4, 50001);
    std::memset(static_cast<void*>(o.Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(o.Faces), 0, sizeof(CFace) * 50001);
    o.Vertices[1].Stok.Init(1, 0, 0);
    o.Vertices[2].Stok.Init(0, 1, 0);
    o.Vertices[3].Stok.Init(1, 0, 0);  // a duplicate of vertex 1
    for (int i = 0; i < 50001; i++) o.Faces[i].Init(0, 2, i % 2 ? 1 : 3);
    o.SetFaces();
    CObject3D* r = ConvertConnerie(&o);
    EXPECT_EQ(r->nVertices, 3);
    EXPECT_EQ(r->nFaces, 50001);
    EXPECT_EQ(r->Faces[50000].v2, 1);
    release(r);
    o.Free();
}
