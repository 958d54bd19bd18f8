#include "mesh/object3d.h"
#include "mesh/weld.h"
#include "mesh_fixtures.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

namespace {

// Every face of a real mesh with its own three corners: copies at the corner, copies moved by
// half the weld distance (welded) or by twice it (kept), a few with their own mapping (kept).
CObject3D* soup(const CObject3D* m, float reach)
{
    CObject3D* o = new CObject3D;
    o->Init(3 * m->nFaces, m->nFaces);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3 * (size_t)m->nFaces);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)m->nFaces);
    for (int j = 0; j < m->nFaces; j++) {
        const CFace& f = m->Faces[j];
        const int c[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            CVertex& v = o->Vertices[3 * j + k];
            v.Stok = m->Vertices[c[k]].Stok;
            const int kind = (7 * j + k) % 11;
            if (kind == 1) v.Stok.x += 0.5f * reach;
            if (kind == 2) v.Stok.y -= 2.0f * reach;
            v.Map.Init(v.Stok.x, v.Stok.z);
            if (kind == 3) v.Map.Init(v.Stok.x + 1.0f, v.Stok.z);
        }
        o->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
        o->Faces[j].tag = j % 3 == 0 ? 1 : 0;  // two weld groups
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// The weld as first written: every vertex compared with each earlier one of its window in turn.
struct PlainWeld {
    std::vector<CVector> points;       // kept vertices, in order
    std::vector<std::vector<CVector>> faces;  // corners of the faces kept
};
PlainWeld plainWeld(CObject3D* o, int W, bool map2, float a)
{
    const int n = o->nVertices;
    std::vector<int> group((size_t)n, 0), root((size_t)n, -1), index((size_t)n, -1);
    std::vector<char> kept((size_t)n, 1);
    for (int i = 0; i < o->nFaces; i++)
        for (int v : {o->Faces[i].v0, o->Faces[i].v1, o->Faces[i].v2}) group[(size_t)v] = o->Faces[i].tag & 0xffff;
    for (int j = 0; j < n; j++) {
        const CVertex& vj = o->Vertices[j];
        for (int k = j - 2 * W > 0 ? j - 2 * W : 0; k < j; k++) {
            const CVertex& vk = o->Vertices[k];
            const float d2 = vdist2(vj.Stok, vk.Stok);
            const bool match = map2 ? group[(size_t)k] == group[(size_t)j] && d2 < SMALLF * a &&
                                          vdist2(vj.Map, vk.Map) < SMALLF2 && vdist2(vj.Map2, vk.Map2) < SMALLF2
                                    : kept[(size_t)k] && std::sqrt(d2) < SMALLF * a;
            if (!match) continue;
            kept[(size_t)j] = 0;
            root[(size_t)j] = !map2 || root[(size_t)k] < 0 ? k : root[(size_t)k];
            break;
        }
    }
    PlainWeld r;
    for (int j = 0; j < n; j++)
        if (kept[(size_t)j]) {
            index[(size_t)j] = (int)r.points.size();
            r.points.push_back(o->Vertices[j].Stok);
        }
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        int c[3];
        int k = 0;
        for (int v : {f.v0, f.v1, f.v2}) c[k++] = index[(size_t)(root[(size_t)v] < 0 ? v : root[(size_t)v])];
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;
        r.faces.push_back({r.points[(size_t)c[0]], r.points[(size_t)c[1]], r.points[(size_t)c[2]]});
    }
    return r;
}

}  // namespace

// The candidates found by cell give the window search's result exactly: the same vertices kept in
// the same order and the same faces, for the lighting weld (mapping groups, roots handed on) and
// the plain one (kept vertices only), at a distance that welds only copies and at one that welds
// moved copies and chains of neighbours too.
TEST(Weld, CellSearchKeepsTheWindowResult)
{
    struct Case {
        const char* mesh;
        bool map2;
        float a;
    };
    const float s = SMALLF;
    const Case cases[] = {
        {"sphere", true, s * s}, {"sphere", true, 1.0f},   {"sphere", false, 100.0f},
        {"cactus", true, 1.0f},  {"cactus", false, 1e4f}, {"elephant", true, s * s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mesh) + (c.map2 ? " map2 " : " simple ") + std::to_string(c.a));
        CObject3D* m = cgalmesh::Load(c.mesh);
        if (!m) continue;
        const float reach = c.map2 ? std::sqrt(SMALLF * c.a) : SMALLF * c.a;
        CObject3D* o = soup(m, reach);
        // The weld orders the vertices first; ordering again leaves them as they are.
        const int W = o->ReorderY();
        std::vector<CVector> before;
        for (int i = 0; i < o->nVertices; i++) before.push_back(o->Vertices[i].Stok);
        PlainWeld want = plainWeld(o, W, c.map2, c.a);
        CObject3D* r = c.map2 ? o->ConvertLinearMap2(c.a) : o->ConvertLinearSimple(c.a);
        for (int i = 0; i < o->nVertices; i++) ASSERT_EQ(vdist2(before[(size_t)i], o->Vertices[i].Stok), 0.0f) << i;
        EXPECT_LT(want.points.size(), (size_t)o->nVertices);
        ASSERT_EQ(r->nVertices, (int)want.points.size());
        ASSERT_EQ(r->nFaces, (int)want.faces.size());
        for (int i = 0; i < r->nVertices; i++) ASSERT_EQ(vdist2(r->Vertices[i].Stok, want.points[(size_t)i]), 0.0f) << i;
        for (int i = 0; i < r->nFaces; i++) {
            const CFace& f = r->Faces[i];
            int k = 0;
            for (int v : {f.v0, f.v1, f.v2}) ASSERT_EQ(vdist2(r->Vertices[v].Stok, want.faces[(size_t)i][(size_t)k++]), 0.0f) << i;
        }
        release(r);
        release(o);
        cgalmesh::Release(m);
    }
}
