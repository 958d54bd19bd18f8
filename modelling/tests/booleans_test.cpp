#include "modelling/booleans.h"

#include "modelling/tests/modelfixtures.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mfix::release;
using mfix::setWorld;

// A cube of side a at (x, 0, 0), named, outward.
CObject3D* cubeAt(float a, float x, const char* name)
{
    CObject3D* o = mfix::cube(a);
    if (mfix::volume(o) < 0) o->InverseOrientation();
    o->CalculateNormals(-1);
    o->Coo.Init(x, 0, 0);
    o->Calculate();
    std::strcpy(o->Name, name);
    o->Status = 1;
    return o;
}

bool logged(const std::string& line)
{
    for (const std::string& l : EditorServiceLog())
        if (l == line) return true;
    return false;
}

}  // namespace

TEST(Booleans, ChecksRefuse)
{
    // Bounding spheres that only touch: disjoint.
    const float r = std::sqrt(0.75f);
    setWorld({cubeAt(1, 0, "A"), cubeAt(1, 2 * r, "B")}, 0, 1);
    EXPECT_TRUE(DisjointObject(0, 1));
    EXPECT_FALSE(BooleanFunctions(40034, 0));
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    setWorld({cubeAt(1, 0, "A"), cubeAt(1, 0.5f, "B")}, 0, 0);
    EXPECT_FALSE(BooleanFunctions(40034, 0));
    Scene.SecondSelectedObject = -1;
    EXPECT_FALSE(BooleanFunctions(40035, 0));
    Scene.SecondSelectedObject = 1;
    TOGGLE_ADDED = 1;
    for (int id : {40034, 40035, 324, 16242, 16360}) EXPECT_FALSE(BooleanFunctions(id, 0)) << id;
    TOGGLE_ADDED = 0;
    // Cut selected with selected faces on one object only.
    Scene.WorldObjects[0]->Faces[0].tag2 = 1;
    EXPECT_FALSE(BooleanFunctions(16242, 0));
    EXPECT_FALSE(IfBooleanFunctions(40036, 0));
    EXPECT_TRUE(IfBooleanFunctions(15806, 0));
    setWorld({}, -1, -1);
}

TEST(Booleans, AddSubSplit)
{
    // Plain unit cubes overlapping by half. Each object keeps its own faces outside (add), or
    // outside and the other's inside (sub) the other: together the results close the union (1.5)
    // or the difference (0.5); the split leaves object 1's two open parts (with object 2 they fill
    // both cubes, 2).
    struct Case {
        int id;
        double volume;
        int count;
    };
    const Case cases[] = {{40034, 1.5, 2}, {16358, 1.5, 2}, {40035, 0.5, 2}, {16359, 0.5, 2}, {324, 2.0, 3}, {16360, 2.0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        setWorld({cubeAt(1, 0, "A"), cubeAt(1, 0.5f, "B")}, 0, 1);
        ClearEditorServiceLog();
        ASSERT_TRUE(BooleanFunctions(c.id, 0));
        ASSERT_EQ(Scene.NbWorldObjects, c.count);
        CObject3D* all = new CObject3D;
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            mfix::valid(Scene.WorldObjects[i], false);
            CObject3D* w = Scene.WorldObjects[i]->Duplicate2();
            w->Calculate();
            for (int k = 0; k < w->nVertices; k++) w->Vertices[k].Stok = w->Vertices[k].Calc;
            all->Add(w);
            release(w);
        }
        EXPECT_EQ(mfix::openEdgesSplit(all, 1e-4f), 0);
        EXPECT_NEAR(mfix::volume(all), c.volume, 1e-3);
        release(all);
        EXPECT_STREQ(Scene.WorldObjects[0]->Name, "A");
        EXPECT_STREQ(Scene.WorldObjects[Scene.NbWorldObjects - 1]->Name, c.count == 3 ? "A" : "B");
        if (c.id == 40034) {
            EXPECT_TRUE(logged("undo 111666 0"));
            EXPECT_TRUE(logged("undo replaced 1 1"));
            EXPECT_TRUE(logged("undo replaced 2 1"));
            EXPECT_NE(Scene.WorldObjects[0]->Reduced, nullptr);  // the ghost of its first shape
        }
        EXPECT_EQ(boolean_full, 0);
    }
    setWorld({}, -1, -1);
}

TEST(Booleans, EmptyFirstResultFollowsTheMovedObject)
{
    // A small cube inside a large one against its +x face, the large one last in the array: the
    // add leaves nothing of the small one, which leaves the array; the large one, moved into its
    // slot, is the one then replaced by its own result.
    setWorld({cubeAt(1, 0.5f, "SMALL"), cubeAt(1, 3, "OTHER"), cubeAt(2, 0, "LARGE")}, 0, 2);
    ClearEditorServiceLog();
    ASSERT_TRUE(BooleanFunctions(40034, 0));
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_TRUE(logged("undo replaced 1 0"));
    EXPECT_TRUE(logged("undo replaced 2 1"));
    EXPECT_STREQ(Scene.WorldObjects[0]->Name, "LARGE");
    EXPECT_STREQ(Scene.WorldObjects[1]->Name, "OTHER");
    EXPECT_EQ(Scene.SecondSelectedObject, 0);
    setWorld({}, -1, -1);
}

TEST(Booleans, SeparateAndPostBool)
{
    CObject3D* c = mfix::cube();
    CObject3D* s = Separate(c);
    EXPECT_EQ(s->nVertices, 3 * c->nFaces);
    EXPECT_NEAR(mfix::volume(s), mfix::volume(c), 1e-6);
    CObject3D* p = PostBool(s);
    ASSERT_NE(p, nullptr);
    mfix::valid(p);
    mfix::closed(p);
    release(p);
    release(s);
    release(c);
}
