#include "modelling/boxes.h"

#include "modelling/tests/modelfixtures.h"

#include "core/framestate.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using mfix::release;

// A horizontal square of side 10 at height y (faces hit from either side).
CObject3D* plane(float y)
{
    CObject3D* o = new CObject3D;
    o->Init(4, 4);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 4);
    const float p[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    for (int i = 0; i < 4; i++) o->Vertices[i].Stok.Init(p[i][0], y, p[i][1]);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    o->Faces[2].Init(0, 2, 1);
    o->Faces[3].Init(0, 3, 2);
    o->SetFaces();
    o->CalculateNormals(-1);
    return mfix::placed(o);
}

}  // namespace

TEST(Boxes, HeightsAndSelection)
{
    CObject3D* c = mfix::cube(1);
    CVector mn, mx;
    // y = 0.5 is not below 0.5: only the upper four vertices.
    BoxY(c, mn, mx, 0.5f);
    EXPECT_FLOAT_EQ(mx.y, -0.5f);
    BoxYP(c, mn, mx, -0.5f);
    EXPECT_FLOAT_EQ(mn.y, 0.5f);
    BoxCalcSel(c, mn, mx);
    EXPECT_GT(mn.x, mx.x);  // nothing selected: the start corners
    for (int i = 0; i < c->nVertices; i++) c->Vertices[i].tag2 = c->Vertices[i].Stok.y > 0 ? 1 : 0;
    SetToUpper(c);
    for (int i = 0; i < c->nVertices; i++) EXPECT_FLOAT_EQ(c->Vertices[i].Stok.y, -0.5f);
    release(c);
}

TEST(Boxes, ResetToGround)
{
    // A box of half-height 1 above ground planes at y = 5 and y = 7: the plane whose face comes
    // last in scan order decides; without a link nothing moves.
    CObject3D* box = new CObject3D;
    box->Cube(2, 2, 2);
    box->Coo.Init(0, 0, 0);
    box->Rot.Init(0, 0, 0);
    CObject3D* g5 = plane(5);
    CObject3D* g7 = plane(7);
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    Scene.WorldObjects[0] = g5;
    Scene.WorldObjects[1] = g7;
    Scene.NbWorldObjects = 2;
    Scene.AddedObjects[0] = box;
    Scene.NbAddedObjects = 1;
    Scene.CurrentWorldObject = 0;
    ResetToGround(box);
    EXPECT_FLOAT_EQ(box->Coo.y, 4.0f);
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    box->Coo.y = 0;
    ResetToGround(box);
    EXPECT_FLOAT_EQ(box->Coo.y, 6.0f);
    TOGGLE_SELECTION = 0;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 0;
    box->Coo.y = 0;
    ResetToGround();
    EXPECT_FLOAT_EQ(box->Coo.y, 0.0f);
    // Linked to itself: it settles on the current world object.
    Scene.AddedLinkIndex[0] = 0;
    ResetToGround();
    EXPECT_FLOAT_EQ(box->Coo.y, 4.0f);
    Scene.AddedLinkIndex[0] = -1;
    Scene.WorldObjects[0] = Scene.WorldObjects[1] = nullptr;
    Scene.AddedObjects[0] = nullptr;
    Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
    release(box);
    release(g5);
    release(g7);
}
