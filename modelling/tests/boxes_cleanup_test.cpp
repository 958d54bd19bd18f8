#include "modelling/boxes.h"
#include "modelling/cleanup.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A unit cube centred on the origin: eight vertices, twelve faces.
CObject3D* cube()
{
    CObject3D* o = new CObject3D;
    o->Init(8, 12);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 8);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 12);
    for (int i = 0; i < 8; i++) o->Vertices[i].Stok.Init(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    const int f[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                          {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (int i = 0; i < 12; i++) o->Faces[i].Init(f[i][0], f[i][1], f[i][2]);
    o->SetFaces();
    return o;
}

void destroy(CObject3D* o)
{
    o->Free();
    delete o;
}

}  // namespace

TEST(Boxes, LocalWorldAndTagged)
{
    CObject3D* o = cube();
    CVector mn, mx;
    EXPECT_EQ(Box(o, mn, mx), 8);
    EXPECT_EQ(mn.x, -0.5f);
    EXPECT_EQ(mx.z, 0.5f);
    o->Coo.Init(10, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    EXPECT_EQ(BoxCalc(o, mn, mx), 8);
    EXPECT_FLOAT_EQ(mn.x, 9.5f);
    EXPECT_FLOAT_EQ(mx.x, 10.5f);
    EXPECT_FLOAT_EQ(mn.y, -0.5f);
    for (int i = 0; i < 8; i++) o->Vertices[i].tag = 0;
    BoxTag(o, mn, mx);
    EXPECT_EQ(mn.x, 10000000.0f);
    EXPECT_EQ(mx.x, -10000000.0f);
    o->Vertices[3].tag = 1;
    BoxTag(o, mn, mx);
    EXPECT_EQ(mn.x, 0.5f);
    EXPECT_EQ(mn.y, 0.5f);
    EXPECT_EQ(mn.z, -0.5f);
    CObject3D empty;
    EXPECT_EQ(Box(&empty, mn, mx), 0);
    EXPECT_EQ(mn.y, 10000000.0f);
    destroy(o);
}

TEST(CleanNaN, Repairs)
{
    {
        CObject3D* o = cube();
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        CVertex* before = o->Vertices;
        EXPECT_EQ(CleanNaN(o), 0);
        EXPECT_EQ(o->Vertices, before);
        for (int i = 0; i < 8; i++) EXPECT_EQ(o->Vertices[i].tag, 1);
        for (int i = 0; i < 12; i++) EXPECT_EQ(o->Faces[i].tag, 1);
        destroy(o);
    }
    {
        // A NaN v only: zeroed, result 1, arrays rebuilt (all vertices are used here).
        CObject3D* o = cube();
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, NAN, 0);
        o->Vertices[2].Map.y = NAN;
        EXPECT_EQ(CleanNaN(o), 1);
        EXPECT_EQ(o->nVertices, 8);
        EXPECT_EQ(o->nFaces, 12);
        EXPECT_EQ(o->Rot.y, 0.0f);
        for (int i = 0; i < 8; i++) EXPECT_FALSE(std::isnan(o->Vertices[i].Map.y));
        destroy(o);
    }
    {
        // A NaN position removes its faces and the vertex.
        CObject3D* o = cube();
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        o->Vertices[7].Stok.x = NAN;
        // The kept vertices and faces keep their own scalar slots.
        std::vector<float> faceCoefs;
        for (int i = 0; i < 8; i++) o->Vertices[i].coef = 10.0f + (float)i;
        for (int i = 0; i < 12; i++) {
            const CFace& f = o->Faces[i];
            o->Faces[i].coef = 100.0f + (float)i;
            if (f.v0 != 7 && f.v1 != 7 && f.v2 != 7) faceCoefs.push_back(o->Faces[i].coef);
        }
        EXPECT_EQ(CleanNaN(o), 1);
        EXPECT_EQ(o->nVertices, 7);
        EXPECT_EQ(o->nFaces, 9);  // vertex 7 has three faces
        for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].coef, 10.0f + (float)i);
        for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].coef, faceCoefs[(size_t)i]);
        for (int i = 0; i < o->nVertices; i++) EXPECT_FALSE(std::isnan(o->Vertices[i].Stok.x));
        for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].p0, &o->Vertices[o->Faces[i].v0]);
        destroy(o);
    }
    {
        // Every face has a NaN corner: the arrays stay, every face tag 0.
        CObject3D* o = cube();
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        for (int i = 0; i < 8; i += 7) o->Vertices[i].Stok.y = NAN;
        for (int i = 1; i < 7; i++) o->Vertices[i].Stok.z = NAN;
        EXPECT_EQ(CleanNaN(o), 1);
        EXPECT_EQ(o->nFaces, 12);
        for (int i = 0; i < 12; i++) EXPECT_EQ(o->Faces[i].tag, 0);
        destroy(o);
    }
}

namespace {
int asked = 0, stopAt = -1;
bool countedStop() { return ++asked == stopAt; }
}  // namespace

TEST(BoxesAndCleanNaN, AskingTheirStop)
{
    // A strip of 150,000 vertices (several of the stop's strides), one with a NaN position in the
    // last stride and one with a NaN mapping: with a stop that never answers true each form gives
    // what its plain form gives; answered true at any of its askings it gives -1, and the clean-up
    // leaves the arrays, the position and the rotation as they were.
    const int n = 150000;
    auto place = [](CObject3D* o) {
        o->Coo.Init(1, 2, 3);
        o->Rot.Init(NAN, 0, 0);
    };
    CObject3D* made = new CObject3D;
    made->Init(n, n - 2);
    std::memset(static_cast<void*>(made->Vertices), 0, sizeof(CVertex) * n);
    std::memset(static_cast<void*>(made->Faces), 0, sizeof(CFace) * (n - 2));
    for (int i = 0; i < n; i++) made->Vertices[i].Stok.Init((float)(i / 2), (float)(i % 2), std::sin((float)i));
    for (int i = 0; i < n - 2; i++) made->Faces[i].Init(i, i + 1, i + 2);
    made->SetFaces();
    made->Vertices[140000].Stok.y = NAN;
    made->Vertices[30].Map.x = NAN;
    place(made);
    made->Calculate();
    // Each form's object: the strip's records copied (a strip of its own made and placed for each of
    // some hundred askings was most of the test's time), its faces linked to its own vertices.
    auto refill = [&](CObject3D* o) {
        std::memcpy(static_cast<void*>(o->Vertices), made->Vertices, sizeof(CVertex) * n);
        std::memcpy(static_cast<void*>(o->Faces), made->Faces, sizeof(CFace) * (n - 2));
        o->SetFaces();
        place(o);
    };
    auto strip = [&] {
        CObject3D* o = new CObject3D;
        o->Init(n, n - 2);
        refill(o);
        return o;
    };
    // The strip's records afresh for the next use, into the arrays the last use left when they
    // are of the strip's size (fresh arrays of 150,000 records for each of the some twenty uses
    // were most of the test's time under the thread checker, in their pages made and cleared).
    auto renew = [&](CObject3D*& o) {
        if (o && o->nVertices == n && o->nFaces == n - 2) {
            refill(o);
            return;
        }
        if (o) destroy(o);
        o = strip();
    };
    using Form = int (*)(CObject3D*);
    using Asking = int (*)(CObject3D*, bool (*)());
    const struct {
        const char* what;
        Form plain;
        Asking asking;
    } forms[] = {
        {"Box", [](CObject3D* o) { CVector a, b; return Box(o, a, b) + (int)a.y + (int)b.x; },
         [](CObject3D* o, bool (*s)()) { CVector a, b; const int r = Box(o, a, b, s); return r < 0 ? r : r + (int)a.y + (int)b.x; }},
        {"BoxCalc", [](CObject3D* o) { CVector a, b; return BoxCalc(o, a, b) + (int)a.z + (int)b.x; },
         [](CObject3D* o, bool (*s)()) { CVector a, b; const int r = BoxCalc(o, a, b, s); return r < 0 ? r : r + (int)a.z + (int)b.x; }},
        {"CleanNaN", [](CObject3D* o) { return CleanNaN(o); }, [](CObject3D* o, bool (*s)()) { return CleanNaN(o, s); }},
    };
    CObject3D *a = nullptr, *b = nullptr, *o = nullptr;
    for (const auto& f : forms) {
        renew(a);
        renew(b);
        const int plain = f.plain(a);
        asked = 0;
        stopAt = -1;
        EXPECT_EQ(f.asking(b, countedStop), plain) << f.what;
        const int calls = asked;
        EXPECT_GE(calls, 3) << f.what;
        ASSERT_EQ(b->nVertices, a->nVertices) << f.what;
        ASSERT_EQ(b->nFaces, a->nFaces) << f.what;
        EXPECT_EQ(std::memcmp(b->Vertices, a->Vertices, sizeof(CVertex) * (size_t)a->nVertices), 0) << f.what;
        for (int j = 0; j < a->nFaces; j++)
            ASSERT_TRUE(a->Faces[j].v0 == b->Faces[j].v0 && a->Faces[j].v1 == b->Faces[j].v1 && a->Faces[j].v2 == b->Faces[j].v2)
                << f.what << " " << j;
        for (stopAt = 1; stopAt <= calls; stopAt++) {
            renew(o);
            CVertex* vertices = o->Vertices;
            CFace* faces = o->Faces;
            asked = 0;
            EXPECT_EQ(f.asking(o, countedStop), -1) << f.what << " stopped at asking " << stopAt;
            EXPECT_TRUE(o->Vertices == vertices && o->Faces == faces && o->nVertices == n && o->nFaces == n - 2) << f.what;
            EXPECT_TRUE(std::isnan(o->Vertices[140000].Stok.y) && std::isnan(o->Rot.x)) << f.what;
        }
    }
    for (CObject3D* x : {a, b, o}) destroy(x);
    destroy(made);
}
