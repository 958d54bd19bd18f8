// The virtual-object commands over an added object that stands for an object of a second scene:
// the proxies (box, cylinder, approximation) keeping the added object's name, placement, flags,
// attribute text and reference; the referent's copies into a bank and the replicate history; the
// refusals.
#include "editor/tests/meshcommandtests.h"

#include "editor/viewaids.h"
#include "modelling/replicate.h"
#include "scene/banks.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

constexpr int SLOT = 9;

struct VirtualObjectCommands : MeshCommandTest {
    SecondaryScene* second = nullptr;
    // The second scene holding `referent` as its added object "rock", and added object 0 of the
    // edited scene standing for it, current in the added mode.
    void referTo(CObject3D* referent)
    {
        second = new SecondaryScene;
        second->Index = SLOT;
        second->Scene = new ZOR;
        second->Ready = 1;
        second->TextureContainer = second->LightmapContainer = nullptr;
        std::snprintf(referent->Name, sizeof referent->Name, "rock");
        second->Scene->AddedObjects[second->Scene->NbAddedObjects++] = referent;
        SCENES[SLOT] = second;
        VirtualObject& row = OnTheFlyObjects[0];
        row = VirtualObject{};
        std::snprintf(row.ReferentName, sizeof row.ReferentName, "rock");
        row.ReferentKind = 1;
        row.ReferentIndex = 0;
        row.ReferentScene = second->Scene;
        row.SceneSlot = SLOT;
        row.Scale = 1;
        row.CloneIndex = -1;
        nbOnTheFlyObjects = 1;
        CObject3D* stand = Box(vmake(5, 6, 7), 0, "stand");
        stand->Rot = vmake(0, 90, 0);
        stand->Status2 = 8 | 1;
        const char* text = "ZOR \"second.zor\"\nREF \"rock\"\nSCALE 1.000\n";
        stand->KeyNames = (char*)std::malloc(std::strlen(text) + 1);
        std::memcpy(stand->KeyNames, text, std::strlen(text) + 1);
        stand->VirtualObject = 0;
        Added(stand);
        TOGGLE_ADDED = 1;
        Scene.CurrentWorldObject = 0;
    }
    void TearDown() override
    {
        for (CObject3D*& b : Bank_Object) {
            FreeObject(b);
            b = nullptr;
        }
        for (CObject3D** r : {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4}) {
            FreeObject(*r);
            *r = nullptr;
        }
        nbOnTheFlyObjects = 0;
        SCENES[SLOT] = nullptr;
        if (second) {
            second->Scene->Clean();
            delete second->Scene;
            delete second;
        }
        MeshCommandTest::TearDown();
    }
    // A 2 x 4 x 6 box centred at (1, 2, 3) in its own coordinates.
    static CObject3D* shiftedBox()
    {
        CObject3D* o = new CObject3D;
        o->Cube(2, 4, 6);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vadd(o->Vertices[v].Stok, vmake(1, 2, 3));
        o->Coo = o->Rot = vmake(0, 0, 0);
        return o;
    }
    // What the proxy keeps of the added object.
    static void kept(const CObject3D* o)
    {
        EXPECT_STREQ(o->Name, "stand");
        EXPECT_EQ(o->Coo.x, 5.0f);
        EXPECT_EQ(o->Coo.z, 7.0f);
        EXPECT_EQ(o->Rot.y, 90.0f);
        EXPECT_EQ(o->Status2, 9);
        EXPECT_EQ(o->VirtualObject, 0);
        ASSERT_TRUE(o->KeyNames);
        EXPECT_EQ(std::string(o->KeyNames), "ZOR \"second.zor\"\nREF \"rock\"\nSCALE 1.000\n");
    }
    static CVector centre(const CObject3D* o)
    {
        CVector lo = o->Vertices[0].Stok, hi = lo;
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& p = o->Vertices[v].Stok;
            lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        return vmake((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    }
};

// "Replace with Bounding Box" on a 2 x 4 x 6 referent centred at (1, 2, 3): the cube of sizes
// -1.8, -3.6, -5.4 moved to (1, 2, 3), with the added object's name, placement, flags, text and
// reference; the proxy still stands for the referent, and undo gives the old mesh back.
TEST_F(VirtualObjectCommands, BoxProxy)
{
    referTo(shiftedBox());
    const int before = added(0)->nVertices;
    run(16784);
    CObject3D* p = added(0);
    kept(p);
    const CVector e = Extents(p), c = centre(p);
    EXPECT_NEAR(e.x, 1.8f, 1e-5f);
    EXPECT_NEAR(e.y, 3.6f, 1e-5f);
    EXPECT_NEAR(e.z, 5.4f, 1e-5f);
    EXPECT_NEAR(c.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 2.0f, 1e-5f);
    EXPECT_NEAR(c.z, 3.0f, 1e-5f);
    CObject3D expected;
    expected.Cube(-1.8f, -3.6f, -5.4f);
    ASSERT_EQ(p->nVertices, expected.nVertices);
    for (int v = 0; v < p->nVertices; v++) {
        const CVector d = vsub(p->Vertices[v].Stok, vadd(expected.Vertices[v].Stok, vmake(1, 2, 3)));
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 0.0f, 1e-10f) << v;
    }
    expected.Free();
    Owned again(VirtualObjectReferent(0));
    EXPECT_TRUE(again.o);
    run(40086);
    EXPECT_EQ(added(0)->nVertices, before);
    EXPECT_STREQ(added(0)->Name, "stand");
}

// "Replace with Bounding Cylinder": height min.y - max.y, radius 0.3 of the box's horizontal
// diagonal, centred on the box.
TEST_F(VirtualObjectCommands, CylinderProxy)
{
    referTo(shiftedBox());
    run(16785);
    CObject3D* p = added(0);
    kept(p);
    CObject3D expected;
    expected.Cylindre2(-4.0f, 0.3f * std::sqrt(40.0f), 5);
    ASSERT_EQ(p->nVertices, expected.nVertices);
    ASSERT_EQ(p->nFaces, expected.nFaces);
    for (int v = 0; v < p->nVertices; v++) {
        const CVector d = vsub(p->Vertices[v].Stok, vadd(expected.Vertices[v].Stok, vmake(1, 2, 3)));
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 0.0f, 1e-10f) << v;
    }
    expected.Free();
}

// "Replace with Approximate": the voxel remesh reduced towards 45,000 faces (50 % at 90,000
// faces, 150 at 30,000, which keeps them all), welded; a sound closed mesh round the referent.
TEST_F(VirtualObjectCommands, ApproximateProxy)
{
    EXPECT_EQ(ApproximationPercent(90000), 50);
    EXPECT_EQ(ApproximationPercent(30000), 150);
    EXPECT_EQ(ApproximationPercent(45001), 99);
    referTo(Ball(2, 16, vmake(0, 0, 0)));
    run(16786);
    CObject3D* p = added(0);
    kept(p);
    EXPECT_GT(p->nFaces, 100);
    EXPECT_TRUE(SoundObject(p));
    const CVector e = Extents(p);
    EXPECT_NEAR(e.x, 4.0f, 0.5f);
    EXPECT_NEAR(e.y, 4.0f, 0.5f);
}

// The referent's copy into bank 2 (the entry's object replaced, at the origin), and into the
// replicate history: a fifth copy lets the oldest go.
TEST_F(VirtualObjectCommands, BankAndReplicates)
{
    referTo(shiftedBox());
    run(16789);
    EXPECT_EQ(BANK_OBJ_NUMBER, 2);
    ASSERT_TRUE(Bank_Object[2]);
    run(16789);
    ASSERT_TRUE(Bank_Object[2]);
    EXPECT_EQ(Bank_Object[2]->Coo.x, 0.0f);
    EXPECT_NEAR(centre(Bank_Object[2]).z, 3.0f, 1e-5f);
    EXPECT_EQ(Bank_Object[2]->nVertices, second->Scene->AddedObjects[0]->nVertices);
    CObject3D* pushed[5];
    for (CObject3D*& p : pushed) {
        run(16791);
        p = ReplicateAdded;
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Coo.x, 0.0f);
    }
    EXPECT_EQ(ReplicateAdded, pushed[4]);
    EXPECT_EQ(ReplicateAdded2, pushed[3]);
    EXPECT_EQ(ReplicateAdded3, pushed[2]);
    EXPECT_EQ(ReplicateAdded4, pushed[1]);
    EXPECT_EQ(NTREP, -1);
    EXPECT_EQ(NFACESREP, -1);
}

// Outside the added mode or without a current added object: the shared refusal; an added object
// that stands for nothing: "You must select a vritual object."; nothing changes.
TEST_F(VirtualObjectCommands, Refusals)
{
    referTo(shiftedBox());
    const int before = added(0)->nVertices;
    for (int id : {16784, 16785, 16786, 16787, 16791}) {
        TOGGLE_ADDED = 0;
        run(id);
        EXPECT_EQ(std::string(str_Attention), NOTHING) << id;
        TOGGLE_ADDED = 1;
        Scene.CurrentWorldObject = -1;
        run(id);
        EXPECT_EQ(std::string(str_Attention), NOTHING) << id;
        Scene.CurrentWorldObject = 0;
        added(0)->VirtualObject = -1;
        run(id);
        EXPECT_EQ(std::string(str_Attention), "You must select a vritual object.") << id;
        added(0)->VirtualObject = 0;
        EXPECT_EQ(added(0)->nVertices, before);
    }
    EXPECT_FALSE(Bank_Object[0]);
    EXPECT_FALSE(ReplicateAdded);
}

}  // namespace
