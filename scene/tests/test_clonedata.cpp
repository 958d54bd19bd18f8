// Clone data of secondary scenes sharing one scene object: placement always exchanged, clones only
// for records with their own; pop then push unchanged keeps the clones slot for slot; a freed slot
// comes back free; a push before any pop makes the saved array; copyAnim shares the tracks.
#include "animation/bones/animclass.h"
#include "scene/tests/bonechain.h"
#include "scene/secondary.h"
#include "mesh/object3d.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void Clone(ZOR* z, int i, int wo, float x) {
    z->resetClone(i);
    z->Clones[i].WO = (int16_t)wo;
    z->Clones[i].Position = vmake(x, 0, 0);
    if (z->NbClones < i + 1) z->NbClones = i + 1;
}

}  // namespace

TEST(CloneData, PlacementAndOwnClones) {
    std::unique_ptr<ZOR> z{new ZOR};
    SecondaryScene s;
    s.Scene = z.get();
    s.BaseTranslation = vmake(1, 2, 3);
    Clone(z.get(), 0, 4, 10);
    Clone(z.get(), 1, 5, 20);
    // Without own clones: only the placement moves, the clones are never touched.
    popDataClones(&s);
    EXPECT_FLOAT_EQ(z->SceneBaseTranslation.y, 2);
    z->SceneBaseTranslation = vmake(7, 7, 7);
    pushDataClones(&s);
    EXPECT_FLOAT_EQ(s.BaseTranslation.x, 7);
    EXPECT_EQ(s.SavedClones, nullptr);

    // Own clones: the first pop makes the array and leaves the clones; the push takes them over.
    s.Duplicated = 1;
    popDataClones(&s);
    ASSERT_NE(s.SavedClones, nullptr);
    EXPECT_EQ(z->Clones[1].WO, 5);
    pushDataClones(&s);
    EXPECT_EQ(s.SavedCloneCount, 2);
    ASSERT_NE(s.SavedClones[0], nullptr);
    ASSERT_NE(s.SavedClones[1], nullptr);
    // Another user changes the scene object; the pop brings this record's clones back.
    z->Clones[0].Position = vmake(99, 0, 0);
    z->Clones[1].WO = -1;  // freed meanwhile by someone else
    popDataClones(&s);
    EXPECT_FLOAT_EQ(z->Clones[0].Position.x, 10);
    EXPECT_EQ(z->Clones[1].WO, 5);
    // Pop then push unchanged: the saved clones equal the scene object's, slot for slot.
    pushDataClones(&s);
    popDataClones(&s);
    EXPECT_EQ(z->Clones[0].WO, 4);
    EXPECT_FLOAT_EQ(z->Clones[1].Position.x, 20);
    // A slot freed between pop and push becomes a null entry; the next pop frees it again.
    z->Clones[1].WO = -1;
    pushDataClones(&s);
    EXPECT_EQ(s.SavedClones[1], nullptr);
    z->Clones[1].WO = 5;
    popDataClones(&s);
    EXPECT_EQ(z->Clones[1].WO, -1);
}

TEST(CloneData, PushBeforeAnyPopMakesTheArray) {
    std::unique_ptr<ZOR> z{new ZOR};
    SecondaryScene s;
    s.Scene = z.get();
    s.Duplicated = 1;
    Clone(z.get(), 0, 3, 1);
    pushDataClones(&s);
    ASSERT_NE(s.SavedClones, nullptr);
    ASSERT_NE(s.SavedClones[0], nullptr);
    EXPECT_EQ(s.SavedCloneCount, 1);
}

// Two duplicates of one scene pose clone 0 of a boned object each with pivots of their own: each
// pop brings back its own pose, even after the other reset the record (which freed the pivots the
// scene object held); the sanitizer build sees any pivots freed twice or read after their free.
TEST(CloneData, EachDuplicateKeepsItsOwnPivots) {
    std::unique_ptr<ZOR> z{new ZOR};
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    z->WorldObjects[0] = o;
    z->WorldTrees[0] = BoneChain(3);
    z->NbWorldObjects = 1;
    SecondaryScene a, b;
    a.Scene = b.Scene = z.get();
    a.Duplicated = b.Duplicated = 1;
    auto pose = [&](float x) {
        Clone(z.get(), 0, 0, 0);
        z->Clones[0].PivotMode = 2;
        z->Clones[0].Pivots = new CMatrix[3];
        for (int k = 0; k < 3; k++) {
            z->Clones[0].Pivots[k].Id();
            z->Clones[0].Pivots[k].m[3][0] = x + k;
        }
    };
    popDataClones(&a);
    pose(10);
    pushDataClones(&a);
    popDataClones(&b);
    z->resetClone(0);  // b takes the record over: the scene object's pivots are freed
    pose(20);
    pushDataClones(&b);
    for (int round = 0; round < 2; round++) {
        popDataClones(&a);
        ASSERT_NE(z->Clones[0].Pivots, nullptr);
        EXPECT_FLOAT_EQ(z->Clones[0].Pivots[2].m[3][0], 12.0f);
        pushDataClones(&a);
        popDataClones(&b);
        ASSERT_NE(z->Clones[0].Pivots, nullptr);
        EXPECT_FLOAT_EQ(z->Clones[0].Pivots[1].m[3][0], 21.0f);
        pushDataClones(&b);
    }
    z->resetClones();
    z->Clean();
}

TEST(CloneData, CopyAnimSharesTheTracks) {
    std::unique_ptr<anim_class> a{new anim_class()}, b{new anim_class()};
    CVector track[2] = {vmake(0, 0, 0), vmake(1, 1, 1)};
    a->positionKeys[3] = track;
    a->key = 5;
    EXPECT_EQ(copyAnim(b.get(), a.get()), b.get());
    EXPECT_EQ(b->key, 5);
    b->positionKeys[3][1].x = 42;
    EXPECT_FLOAT_EQ(a->positionKeys[3][1].x, 42);
}

// A clone's physics body belongs to the scene record: duplicates exchange their clones around it,
// so a reset that frees it leaves no saved copy pointing at it (the sanitizer build sees a body
// freed twice or read after its free).
TEST(CloneData, TheBodyStaysWithTheSceneRecord) {
    std::unique_ptr<ZOR> z{new ZOR};
    SecondaryScene a, b;
    a.Scene = b.Scene = z.get();
    a.Duplicated = b.Duplicated = 1;
    popDataClones(&a);
    Clone(z.get(), 0, 2, 10);
    z->Clones[0].Physics = new CPhysicObject;
    pushDataClones(&a);
    popDataClones(&b);
    EXPECT_NE(z->Clones[0].Physics, nullptr);
    z->resetClone(0);  // frees the body
    Clone(z.get(), 0, 3, 20);
    pushDataClones(&b);
    popDataClones(&a);
    EXPECT_FLOAT_EQ(z->Clones[0].Position.x, 10);
    EXPECT_EQ(z->Clones[0].Physics, nullptr);
    pushDataClones(&a);
    z->resetClones();
}
