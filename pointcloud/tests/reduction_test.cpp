// Reduction and re-texturing of scanned meshes, and the bit-grid and generator-face tests.
#include "pointcloud/reduction.h"

#include "bake_fixtures.h"
#include "core/messages.h"
#include "mesh/generator.h"
#include "pointcloud/colorref.h"
#include "pointcloud/lightcopies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Told;

class Reduction : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = POK_INFO;
        Told.clear();
        POK_INFO = [](const char* t) { Told.push_back(t); };
        CalculateBumpMapColorRef = 0;
    }
    void TearDown() override
    {
        POK_INFO = saved;
        ReleaseSlots();
        CalculateBumpMapColorRef = 1;
    }
    void (*saved)(const char*) = nullptr;
};

// A sphere of radius 1 (24 rings) moved by `shift` along x, mapped onto the slot, with a vertex
// no face uses 40 units further along x: the patches stay a few texels wide whatever the budget,
// and the box is longest along x.
ObjectPtr Reference(int slot, float shift)
{
    ObjectPtr s(new CObject3D());
    s->Sphere(1.0f, 24);
    for (int v = 0; v < s->nVertices; v++) s->Vertices[v].Stok.x += shift;
    ObjectPtr m = SphericallyMapped(s.get(), slot);
    return WithFarPoint(m.get(), shift + 40, 0, 0);
}

// A small picture: budgets from the reference's texels stay small.
const RgbaPicture& Small() { return Picture("logo: -resize 64x48"); }

}  // namespace

TEST_F(Reduction, ReductionsAreRetexturedFromTheSource)
{
    const int slot = PictureSlot(Small());
    ObjectPtr ref = Reference(slot, 0);
    std::strcpy(ref->Name, "SCAN");
    ref->Group = 3;
    ref->Status = 2;
    ref->Coo.Init(1, 2, 3);
    for (int f = 0; f < ref->nFaces; f++) ref->Faces[f].tag2 = 1;
    struct Case {
        int percent, mode;
        bool fewer;
    } cases[] = {{30, 0, true}, {30, 1, true}, {-666, 0, false}};
    for (const Case& c : cases) {
        CalculateBumpMapColorRef = 1;
        ObjectPtr r(ReModelizeObjectReduce(ref.get(), c.percent, c.mode));
        EXPECT_EQ(c.fewer, r->nFaces < ref->nFaces * 2 / 3) << c.percent << " " << c.mode;
        if (c.percent == -666) {
            EXPECT_EQ(CalculateBumpMapColorRef, 0);  // the re-apply path turns bumps off
        }
        EXPECT_STREQ(r->Name, "SCAN");
        EXPECT_EQ(r->Group, 3);
        EXPECT_EQ(r->Status, 2);
        EXPECT_EQ(r->Coo.z, 3);
        const int s = r->Faces[0].nT;
        ASSERT_NE(s, slot);
        ASSERT_NE(Scene.Textures[s].pixels, nullptr);
        for (int f = 0; f < ref->nFaces; f++) ASSERT_EQ(ref->Faces[f].tag2, 0);  // cleared on the source
        EXPECT_TRUE(Told.empty());
    }
}

TEST_F(Reduction, HalvesSplitAtTheOrigin)
{
    // A sphere wholly on the positive side of x, the longest axis: every face in the second half;
    // reduced and appended all the same.
    const int slot = PictureSlot(Small());
    ObjectPtr ref = Reference(slot, 5);
    const int nf = ref->nFaces;
    ObjectPtr r(ReModelizeObjectReduceTwice(ref.get(), 50, 0));
    for (int f = 0; f < nf; f++) EXPECT_EQ(ref->Faces[f].tag, 2);
    EXPECT_LT(r->nFaces, nf);
    EXPECT_GT(r->nFaces, nf / 4);
    // Selected halves: the faces with a selection mark are reduced and re-textured, the others
    // kept as they were in front.
    ObjectPtr centred = Reference(slot, 0);
    for (int f = 0; f < centred->nFaces; f++) centred->Faces[f].tag2 = centred->Faces[f].p0->Stok.x > 0.3f;
    int selected = 0;
    for (int f = 0; f < centred->nFaces; f++) selected += centred->Faces[f].tag2 != 0;
    ObjectPtr t(ReModelizeObjectReduceTwiceSelected(centred.get(), 50, 0));
    EXPECT_LT(t->nFaces, centred->nFaces);
    EXPECT_GT(t->nFaces, centred->nFaces - selected);
    EXPECT_GT(selected, 0);
    for (int f = 0; f < t->nFaces - selected; f++) EXPECT_EQ(t->Faces[f].nT, slot) << f;  // kept as they were
    EXPECT_NE(t->Faces[t->nFaces - 1].nT, slot);  // the re-textured ones
}

TEST_F(Reduction, RetexturingFromAReferenceOrFromTheScene)
{
    const int slot = PictureSlot(Small());
    ObjectPtr ref = Reference(slot, 0);
    ObjectPtr sphere(new CObject3D());
    sphere->Sphere(1.0f, 16);
    sphere->CalculateNormals(-1);
    ObjectPtr o = WithFarPoint(sphere.get(), 0, 0, 40);
    std::strcpy(o->Name, "REBUILT");
    ObjectPtr w(ReModelizeObjectPrev(o.get(), ref.get()));
    EXPECT_STREQ(w->Name, "REBUILT");
    EXPECT_NE(w->Faces[0].nT, slot);
    EXPECT_TRUE(Told.empty());
    // Without a reference and without projectors: no patch sees a colour, the texture is made
    // all the same and the projection mode ends at 0.
    Scene.NbAddedObjects = 0;
    ObjectPtr v(ReModelizeObjectPrev(o.get(), nullptr));
    EXPECT_EQ(POINTCLOUD_PROJECT_ADDITIONNALS, 0);
    EXPECT_EQ(v->nFaces, o->nFaces);
    // A mesh without faces: the transfer fails and says so; the copy comes back.
    ObjectPtr empty(new CObject3D());
    empty->Init(3, 0);
    ObjectPtr e(ReModelizeObjectPrev(empty.get(), ref.get()));
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0], "Object is obsolete with this triangulation");
}

// A cancel raised (the command worker's) gives no rebuilt object, with or without a reference,
// for a mesh and for a cloud: nothing said, the object untouched, the projection mode back at 0.
TEST_F(Reduction, RetexturingCancelledGivesNothing)
{
    const int slot = PictureSlot(Small());
    ObjectPtr ref = Reference(slot, 0);
    ObjectPtr sphere(new CObject3D());
    sphere->Sphere(1.0f, 16);
    sphere->CalculateNormals(-1);
    sphere->Coo.Init(1, 2, 3);
    ObjectPtr cloud(new CObject3D());
    cloud->Init(50, 0);
    cloud->Coo.Init(0, 0, 0);
    for (int i = 0; i < 50; i++) {
        std::memset(static_cast<void*>(&cloud->Vertices[i]), 0, sizeof(CVertex));
        cloud->Vertices[i].Stok.Init((float)i, 1, 0);
    }
    Scene.NbAddedObjects = 0;
    for (CObject3D* o : {sphere.get(), cloud.get()})
        for (CObject3D* reference : {ref.get(), (CObject3D*)nullptr}) {
            std::vector<CVector> before;
            for (int v = 0; v < o->nVertices; v++) before.push_back(o->Vertices[v].Stok);
            COMMAND_CANCEL = true;
            CObject3D* made = ReModelizeObjectPrev(o, reference);
            COMMAND_CANCEL = false;
            EXPECT_EQ(made, nullptr) << o->nFaces << " " << (reference != nullptr);
            for (int v = 0; v < o->nVertices; v++)
                ASSERT_TRUE(o->Vertices[v].Stok.x == before[(size_t)v].x && o->Vertices[v].Stok.y == before[(size_t)v].y &&
                            o->Vertices[v].Stok.z == before[(size_t)v].z)
                    << v;
            EXPECT_EQ(o->Coo.y, o == sphere.get() ? 2.0f : 0.0f);
            EXPECT_EQ(POINTCLOUD_PROJECT_ADDITIONNALS, 0);
        }
    EXPECT_TRUE(Told.empty());
}

TEST(ReductionHelpers, BitGridsAndGeneratorFaces)
{
    unsigned char bits[2] = {0, 0};
    HASHSET(bits, 3, 3, 4);
    EXPECT_EQ(HASHGET(bits, 3, 3, 4), 1);
    EXPECT_EQ(bits[1], 0x80);  // bit 15
    HASHSET(bits, 3, 3, 4);    // set again: unchanged
    EXPECT_EQ(bits[1], 0x80);
    EXPECT_EQ(HASHGET(bits, 2, 3, 4), 0);
    EXPECT_EQ(HASHGET(bits, 0, 4, 4), 666);
    HASHSET(bits, 0, 4, 4);  // outside: nothing
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(HASHGET(bits, 0, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFull), 666);  // no overflow

    CGenerator g(16, 8);
    g.nFaces = 2;
    g.Faces[0].Init(0, 1, 2);
    g.Faces[1].Init(2, 3, 4);
    EXPECT_TRUE(SommetCommun(&g, 9, 9, 4));
    EXPECT_FALSE(SommetCommun(&g, 9, 9, 4, 1));
    EXPECT_FALSE(SommetCommun(&g, 5, 6, 7));
    EXPECT_FALSE(SommetCommunDisjoint(&g, 0, 1, 0));  // only in face 0
    g.Faces[1].Init(1, 3, 4);
    g.nFaces = 3;
    g.Faces[2].Init(3, 5, 6);
    EXPECT_TRUE(SommetCommunDisjoint(&g, 0, 1, 3));  // faces 0, 1 and 2
}
