// Hierarchical links and group placement.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/placement.h"
#include "scene/zor.h"

#include <memory>

namespace {

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// The scene is created anew for each test and lives on the heap. TearDown runs before the fixture
// is destroyed, so Clean still works on a live ZOR and the unique_ptr deletes it afterwards.
struct Links : ::testing::Test {
    std::unique_ptr<ZOR> z{new ZOR};
    void TearDown() override { z->Clean(); }
};

// Builds a box from two opposite corners. The caller takes ownership: it must either hand the
// object to a scene or call Free and delete on it.
CObject3D* Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    CObject3D* o = new CObject3D;
    o->CubeWorld(x0, y0, z0, x1, y1, z1);
    return o;
}

}  // namespace

TEST_F(Links, LinkAndUnlink) {
    EXPECT_TRUE(z->setlink(1, 2, V(1, 0, 0)));
    EXPECT_TRUE(z->setlink(1, 2, V(5, 0, 0)));  // once
    // The repeated call reports success yet adds no second entry and leaves the first offset
    // alone, so x stays 1 and does not become 5.
    EXPECT_EQ(z->Links[0].NbChildren, 1);
    EXPECT_EQ(z->Links[0].Offsets[0].x, 1.0f);
    z->setlink(1, 3, V(2, 0, 0));
    z->setlink(1, 4, V(3, 0, 0));
    // A result of 1 means the record still has children. Children 2, 3, 4 close up to 2, 4, and
    // the offsets must shift with them, or child 4 would inherit the 2 of child 3.
    EXPECT_EQ(z->unlink(1, 3), 1);  // middle child: the others keep their offsets
    EXPECT_EQ(z->Links[0].Children[1], 4);
    EXPECT_EQ(z->Links[0].Offsets[1].x, 3.0f);
    EXPECT_EQ(z->Links[0].Children[0], 2);
    EXPECT_EQ(z->Links[0].Offsets[0].x, 1.0f);
    EXPECT_EQ(z->unlink(1, 9), 1);  // not a child: the record stays
    z->unlink(1, 2);
    EXPECT_EQ(z->unlink(1, 4), 666);  // last child: the record goes
    EXPECT_EQ(z->NbLinks, 0);
    // With no record left for parent 1 the result is 0, distinct from the 1 given for a child that
    // is not in an existing record.
    EXPECT_EQ(z->unlink(1, 4), 0);

    // Removing a whole record: the last one moves into its place, children and offsets intact.
    z->setlink(5, 6, V(1, 1, 1));
    z->setlink(7, 8, V(2, 2, 2));
    z->setlink(7, 9, V(3, 3, 3));
    // A child of -1 stands for the whole record, so the result is 666 as when a last child goes.
    EXPECT_EQ(z->unlink(5, -1), 666);
    EXPECT_EQ(z->Links[0].Parent, 7);
    EXPECT_EQ(z->Links[0].NbChildren, 2);
    EXPECT_EQ(z->Links[0].Offsets[1].z, 3.0f);

    // A world link and an added link of one parent index are two records; unlink sees the added.
    z->setlink(11, 1, V(0, 0, 0), 1.0f);
    z->Links[z->NbLinks - 1].Parent = 12;
    z->setlink(12, 2, V(0, 0, 0));  // a record of parent 12 exists (world): the child joins it
    // The record was made with a fourth argument of 1, so unlink passes over it and returns 0.
    // unlinkWorld finds it and returns 1 because child 1 remains.
    EXPECT_EQ(z->unlink(12, 2), 0);
    EXPECT_EQ(z->unlinkWorld(12, 2), 1);
}

TEST_F(Links, RoomIsChecked) {
    for (int c = 0; c < 32; c++) EXPECT_TRUE(z->setlink(0, 100 + c, V(0, 0, 0)));
    EXPECT_FALSE(z->setlink(0, 200, V(0, 0, 0)));  // 33rd child
    EXPECT_EQ(z->Links[0].NbChildren, 32);
    // Parent 0 already holds one record, so parents 1 to 255 bring the total to 256.
    for (int r = 1; r < 256; r++) EXPECT_TRUE(z->setlink(r, 1, V(0, 0, 0)));
    EXPECT_FALSE(z->setlink(1000, 1, V(0, 0, 0)));  // 257th record
    EXPECT_EQ(z->NbLinks, 256);
}

TEST_F(Links, RenumberingForDeletion) {
    z->NbAddedObjects = 5;
    z->setlink(4, 3, V(0, 0, 0));
    z->setlink(0, 1, V(0, 0, 0));
    z->setlink(2, 0, V(0, 0, 0));
    EXPECT_EQ(z->UpdateLinks(2), 4);
    // Object 2's record is gone; 4 -> 3 became 3 -> 2; 0 -> 1 unchanged.
    ASSERT_EQ(z->NbLinks, 2);
    bool moved = false, kept = false;
    // The records are searched by content, not by index, because removing one moves the last into
    // its place.
    for (int r = 0; r < z->NbLinks; r++) {
        if (z->Links[r].Parent == 3 && z->Links[r].Children[0] == 2) moved = true;
        if (z->Links[r].Parent == 0 && z->Links[r].Children[0] == 1) kept = true;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(kept);
    z->NbAddedObjects = 1;
    z->setlink(0, 5, V(0, 0, 0));
    z->UpdateLinks(0);
    for (int r = 0; r < z->NbLinks; r++) EXPECT_NE(z->Links[r].Parent, 0);

    z->setlink(7, 8, V(0, 0, 0));
    // Child 8 of parent 7 becomes 9 in place. Taking 9 out then empties that record, hence the 666
    // below.
    z->ReplaceHierarchicalLinksAdded(8, 9);
    EXPECT_EQ(z->Links[z->NbLinks - 1].Children[0], 9);
    EXPECT_EQ(z->SingleUpdateLinks(9), 666);
}

TEST_F(Links, LinkDepths) {
    z->NbAddedObjects = 4;
    for (int i = 0; i < 4; i++) z->AddedObjects[i] = new CObject3D;
    z->setlink(0, 1, V(0, 0, 0));
    z->setlink(1, 2, V(0, 0, 0));
    z->setlink(2, 1, V(0, 0, 0));  // a cycle ends
    // The walk gives object 0 depth 0, object 1 depth 1 and object 2 depth 2. The link from 2 back
    // to 1 must not raise object 1 to 3, and object 3, which has no link, stays at 0.
    z->TagAddedLink(0, 0);
    EXPECT_EQ(z->AddedObjects[0]->Rare->LinkDepth, 0);
    EXPECT_EQ(z->AddedObjects[1]->Rare->LinkDepth, 1);
    EXPECT_EQ(z->AddedObjects[2]->Rare->LinkDepth, 2);
    EXPECT_EQ(z->AddedObjects[3]->Rare->LinkDepth, 0);
}

TEST(Placement, GroupsAndFrames) {
    // The placement functions take no scene argument: they work on the global Scene and the global
    // selection flags. This test therefore resets the flags and cleans the scene itself.
    ZOR& z = Scene;
    TOGGLE_ADDED = 0;
    z.NbWorldObjects = 2;
    z.WorldObjects[0] = Box(-1, 0, -1, 1, 2, 1);
    z.WorldObjects[1] = Box(-1, 2, -1, 1, 4, 1);  // resting 2 units lower
    z.WorldObjects[1]->Coo.Init(5, 0, 0);
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    // Calc holds the world vertices derived from the origin and rotation, so it must be computed
    // before it is read, and again after a move.
    for (int i = 0; i < 2; i++) z.WorldObjects[i]->Calculate();
    CVector before = z.WorldObjects[1]->Vertices[0].Calc;
    GroundGroupObjects();
    EXPECT_EQ(z.WorldObjects[0]->Coo.y, 4.0f);  // the lowest point (y down)
    // Both objects end up with one common origin. Their vertices are shifted the opposite way,
    // which is why the world positions below must not change.
    EXPECT_EQ(z.WorldObjects[1]->Coo.x, z.WorldObjects[0]->Coo.x);
    z.WorldObjects[1]->Calculate();
    CVector after = z.WorldObjects[1]->Vertices[0].Calc;
    EXPECT_NEAR(after.x, before.x, 1e-5f);
    EXPECT_NEAR(after.y, before.y, 1e-5f);

    // Centring one rotated object: rotation 0, world vertices unchanged; its tree follows.
    WorldObjectSelected[1] = 0;
    CObject3D* o = z.WorldObjects[0];
    o->Rot.Init(0, 30, 0);
    o->Calculate();
    CVector w = o->Vertices[3].Calc;
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    t->Root->SetPivot(1, 1, 1);
    z.WorldTrees[0] = t;
    CVector oldCoo = o->Coo;
    CenterGroupObjects();
    EXPECT_EQ(o->Rot.y, 0.0f);
    o->Calculate();
    EXPECT_NEAR(o->Vertices[3].Calc.x, w.x, 1e-5f);
    // The pivot is relative to the object's origin, so it moves by the old origin minus the new
    // one. oldCoo has to be saved before the call for this.
    EXPECT_NEAR(t->Root->Pivot.x, 1 + oldCoo.x - o->Coo.x, 1e-5f);
    WorldObjectSelected[0] = 0;

    CObject3D* b = Box(-1, 7, 2, 3, 9, 4);
    CVector c = BoundingCenterH(b);
    EXPECT_EQ(c.x, 1.0f);
    // The centre is horizontal: x is (-1 + 3) / 2 = 1 and z is (2 + 4) / 2 = 3, but y is 0 and not
    // 8.
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 3.0f);
    BoundingCenteredH(b);
    EXPECT_EQ(BoundingCenterH(b).x, 0.0f);
    for (int f = 0; f < b->nFaces; f++) b->Faces[f].nT = 3;
    // Faces with the given texture are left out. Here that is the whole box, so the bounds keep
    // their starting extremes; with 5 no face is left out and the largest y is 9.
    BoundsDown(b, 3);
    EXPECT_EQ(b->Rare->BoundsMin.x, 1e7f);
    EXPECT_EQ(b->Rare->BoundsMax.y, -1e7f);
    BoundsDown(b, 5);
    EXPECT_EQ(b->Rare->BoundsMax.y, 9.0f);

    CMatrix m;
    m.Id();
    m.RotationDegre(0, 0, 45);
    CVector e;
    ConvertMatrixToEulersVector(m, &e);
    EXPECT_NEAR(e.z, 45.0f, 1e-3f);

    CObject3D* box = Box(-3, -2, -1, 3, 2, 1);
    CVector ax, bx, cx;
    CalcJacobiAxes(box, ax, bx, cx);
    // b the longest axis of the fitted box, the three orthogonal.
    EXPECT_GE(bx.Norme(), cx.Norme());
    EXPECT_GE(bx.Norme(), ax.Norme());
    // The half lengths of the box are 3, 2 and 1, so a bound of 2.5 singles out the longest with
    // room for fitting error.
    EXPECT_GT(bx.Norme(), 2.5f);
    EXPECT_NEAR(bx.dot(cx), 0.0f, 1e-3f);
    EXPECT_NEAR(bx.dot(ax), 0.0f, 1e-3f);
    // These two boxes were not handed to the scene, so Clean will not reach them.
    for (CObject3D* x : {b, box}) {
        x->Free();
        delete x;
    }
    z.Clean();
}
