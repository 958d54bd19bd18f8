#include "modelling/melt.h"

#include "modelling/booleans.h"
#include "modelling/welding.h"
#include "modelling/tests/modelfixtures.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mfix::release;

std::vector<std::string> messages;
void keepMessage(const char* text) { messages.push_back(text); }

CObject3D* sphereAt(float r, float x, const char* name)
{
    CObject3D* o = mfix::sphere(r, 12);
    o->Coo.Init(x, 0, 0);
    o->Calculate();
    std::strcpy(o->Name, name);
    o->Status = 0;  // the primitive's winding classifies as kind 0
    return o;
}

CObject3D* cubeJunction() { return mfix::cube(0.1f); }

void setPair(CObject3D* a, CObject3D* b)
{
    Scene.WorldObjects[0] = a;
    Scene.WorldObjects[1] = b;
    Scene.NbWorldObjects = 2;
    Scene.CurrentWorldObject = 0;
    Scene.SecondSelectedObject = 1;
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 0;
    FUSIONMERGE_OPTION = 0;
}

void clearWorld()
{
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        release(Scene.WorldObjects[i]);
        Scene.WorldObjects[i] = nullptr;
    }
    Scene.NbWorldObjects = 0;
}

}  // namespace

TEST(Melt, Measures)
{
    CObject3D* c = mfix::cube(1);
    EXPECT_NEAR(MeltShortSize(c), 1.0f, 1e-6);
    EXPECT_NEAR(MeltLargeSize(c), std::sqrt(2.0f), 1e-6);
    EXPECT_NEAR(MeltAverageSize(c), (2 + std::sqrt(2.0f)) / 3, 1e-5);
    EXPECT_TRUE(MeltShort(c, 1.2f));
    EXPECT_FALSE(MeltShort(c, 1.5f));
    const CFace& f = c->Faces[0];
    EXPECT_EQ(MeltOther(c, 0, f.v1, f.v0), f.v2);
    EXPECT_EQ(MeltOther(c, 0, f.v0, f.v0), -1);
    c->SetF012();
    EXPECT_EQ(MeltOpen(c, 0), 0);
    for (int j = 0; j < c->nFaces; j++) c->Faces[j].tag = 5;
    EXPECT_EQ(MeltChiasseMolle(c, 0, 5), 3);
    EXPECT_EQ(MeltTag(c, 5), c->nFaces);
    // A segment through the middle of a face crosses it; one beside it does not.
    CFace* face = &c->Faces[0];
    CVector m = vscale(vadd(vadd(face->p0->Calc, face->p1->Calc), face->p2->Calc), 1.0f / 3);
    CVector p = vadd(m, vscale(face->NormCalc, 0.1f)), q = vsub(m, vscale(face->NormCalc, 0.1f));
    EXPECT_TRUE(MeltIntersectFace(p, q, face));
    CVector p2 = vadd(p, vmake(5, 5, 5)), q2 = vadd(q, vmake(5, 5, 5));
    EXPECT_FALSE(MeltIntersectFace(p2, q2, face));
    release(c);
    CObject3D* e = new CObject3D;
    EXPECT_EQ(MeltShortSize(e), 10000.0f);
    EXPECT_EQ(MeltAverageSize(e), 0.0f);
    EXPECT_EQ(MeltLargeSize(e), 0.0f);
    release(e);
}

TEST(Melt, FusionMergeJunctionOrRestore)
{
    void (*oldInfo)(const char*) = POK_INFO;
    POK_INFO = keepMessage;
    // Without a junction builder both objects come back as they were.
    CObject3D* a = sphereAt(1, 0, "A");
    CObject3D* b = sphereAt(1, 1.2f, "B");
    setPair(a, b);
    messages.clear();
    ClearEditorServiceLog();
    EXPECT_FALSE(BooleanFunctions(15806, 0));
    EXPECT_EQ(Scene.WorldObjects[0], a);
    EXPECT_EQ(Scene.WorldObjects[1], b);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Junction function failed. Object can not fit this way.");
    EXPECT_EQ(EditorServiceLog()[2], "undo 111777 0");
    // With one, both objects are melted and the junction is appended.
    JunctionEdgesClose = cubeJunction;
    const int fa = a->nFaces;
    EXPECT_TRUE(BooleanFunctions(15806, 0));
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_LT(Scene.WorldObjects[0]->nFaces, fa);
    mfix::valid(Scene.WorldObjects[0], false);
    mfix::valid(Scene.WorldObjects[1], false);
    clearWorld();
    // The sawtooth clean-up of the kept borders (left Shift).
    setPair(sphereAt(1, 0, "A"), sphereAt(1, 1.2f, "B"));
    FUSIONMERGE_OPTION = 1;
    EXPECT_TRUE(BooleanFunctions(15806, 0));
    for (int i = 0; i < Scene.NbWorldObjects; i++) mfix::valid(Scene.WorldObjects[i], false);
    FUSIONMERGE_OPTION = 0;
    clearWorld();
    // Object 2 inside object 1: nothing of it is kept.
    setPair(sphereAt(2, 0, "OUTER"), sphereAt(0.5f, 0, "INNER"));
    messages.clear();
    EXPECT_FALSE(BooleanFunctions(15806, 0));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "The association is insufficient. Maybe you must tesselate relative meshes.");
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    clearWorld();
    JunctionEdgesClose = [] { return static_cast<CObject3D*>(nullptr); };
    POK_INFO = oldInfo;
}
