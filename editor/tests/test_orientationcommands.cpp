// The pointing, twist, same-centre and fixed alteration commands: their scopes, refusals and
// results against the operations they call.
#include "editor/tests/meshcommandtests.h"

#include "core/matrix.h"
#include "editor/scriptcommand.h"
#include "modelling/relief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct OrientationCommands : MeshCommandTest {
    static std::vector<float> positions(const CObject3D* o)
    {
        std::vector<float> p;
        for (int v = 0; v < o->nVertices; v++) p.insert(p.end(), {o->Vertices[v].Stok.x, o->Vertices[v].Stok.y, o->Vertices[v].Stok.z});
        return p;
    }
    // The object's axis k in the scene's axes, from its Euler angles.
    static CVector axis(const CObject3D* o, int k)
    {
        CMatrix R;
        R.Id();
        R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        CVector a = vmake(0, 0, 0);
        (&a.x)[k] = 1;
        return vmulDir(a, R);
    }
};

// "Point /x", "/y", "/z" turn that axis of the current object toward the previous object, in
// both lists, and undo turns it back; the same object current and previous, or two objects at
// one place, are refused.
TEST_F(OrientationCommands, PointAtPrevious)
{
    for (int added : {0, 1})
        for (int k = 0; k < 3; k++) {
            SetUp();
            TOGGLE_ADDED = added;
            auto put = [&](CObject3D* o) { return added ? Added(o) : World(o); };
            put(Box(vmake(1, 2, 3)));
            put(Box(vmake(4, -2, 3)));
            put(Box(vmake(1, 2, 3)));
            Scene.CurrentWorldObject = 0;
            Scene.PreviousWorldObject = 1;
            CObject3D* o = nullptr;
            for (bool undone : {true, false}) {
                run(15317 + k);
                EXPECT_EQ(std::string(str_Attention), "");
                if (!undone) break;
                // Undo gives back the rotation the object had.
                run(40086);
                o = added ? Scene.AddedObjects[0] : Scene.WorldObjects[0];
                EXPECT_EQ(std::vector<float>({o->Rot.x, o->Rot.y, o->Rot.z}), std::vector<float>({0, 0, 0})) << "axis " << k << " added " << added;
            }
            o = added ? Scene.AddedObjects[0] : Scene.WorldObjects[0];
            const CVector a = axis(o, k), d = vmake(0.6f, -0.8f, 0);
            EXPECT_NEAR(vdot(a, d), 1, 1e-4) << "axis " << k << " added " << added;
            EXPECT_NEAR(o->Coo.x, 1, 0) << "the position stays";

            for (int previous : {0, 2}) {
                const CVector before = o->Rot;
                Scene.PreviousWorldObject = previous;
                run(15317 + k);
                EXPECT_EQ(std::string(str_Attention), NOTHING) << "previous " << previous;
                EXPECT_EQ(std::vector<float>({before.x, before.y, before.z}), std::vector<float>({o->Rot.x, o->Rot.y, o->Rot.z}));
            }
            Scene.PreviousWorldObject = 7;
            run(15317 + k);
            EXPECT_EQ(std::string(str_Attention), NOTHING);
        }
}

// A twist in multi-selection over objects 2 and 5 twists those two, marks them modified and
// leaves 5 current; the others stay as they were. The "+-25" rows turn by 20 at both ends.
TEST_F(OrientationCommands, TwistSelectedObjects)
{
    for (int id = 15797; id <= 15805; id++) {
        SetUp();
        for (int i = 0; i < 7; i++) World(Ball(1, 8, vmake((float)i * 3, 0, 0)));
        for (int i = 0; i < 7; i++) world(i)->Modified = 0;
        const std::vector<float> start = positions(world(0));
        TOGGLE_SELECTION = 1;
        WorldObjectSelected[2] = WorldObjectSelected[5] = 1;
        Scene.CurrentWorldObject = 0;
        run(id);
        EXPECT_EQ(Scene.CurrentWorldObject, 5) << id;
        // The same twist on a ball of the test's own.
        World(Ball(1, 8));
        Scene.CurrentWorldObject = 7;
        const float a = id <= 15799 ? 90 : id <= 15802 ? 45 : 20, b = id <= 15802 ? 0 : 20;
        CVector ax = vmake(0, 0, 0);
        (&ax.x)[(id - 15797) % 3] = 1;
        Twist(a, b, ax);
        for (int i = 0; i < 7; i++) {
            const bool chosen = i == 2 || i == 5;
            EXPECT_EQ(world(i)->Modified != 0, chosen) << id << " object " << i;
            EXPECT_EQ(positions(world(i)) == start, !chosen) << id << " object " << i;
            if (chosen) {
                EXPECT_EQ(positions(world(i)), positions(world(7))) << id << " object " << i;
            }
        }
    }
}

// Vertex-selection mode without multi-selection twists the selected vertices alone; otherwise the
// current object is twisted whole.
TEST_F(OrientationCommands, TwistVerticesOrObject)
{
    World(Ball(1, 8));
    World(Ball(1, 8));
    for (int v = 0; v < world(0)->nVertices; v++) world(0)->Vertices[v].tag2 = world(1)->Vertices[v].tag2 = v % 3 == 0;
    const std::vector<float> start = positions(world(0));
    Scene.VertexSelection = 1;
    Scene.CurrentWorldObject = 0;
    run(15798);
    Scene.CurrentWorldObject = 1;
    TwistSel(90, 0, vmake(0, 1, 0));
    EXPECT_EQ(positions(world(0)), positions(world(1)));
    EXPECT_NE(positions(world(0)), start);
    const std::vector<float> twisted = positions(world(0));
    for (int v = 0; v < world(0)->nVertices; v++) {
        if (world(0)->Vertices[v].tag2) continue;
        for (int c = 0; c < 3; c++) EXPECT_EQ(twisted[3 * v + c], start[3 * v + c]) << "vertex " << v;
    }

    Scene.VertexSelection = 0;
    Scene.CurrentWorldObject = 0;
    run(15804);
    Scene.CurrentWorldObject = 1;
    Twist(20, 20, vmake(0, 1, 0));
    EXPECT_EQ(positions(world(0)), positions(world(1)));
    EXPECT_TRUE(SoundObject(world(0)));
}

// "Set Same Center" needs multi-selection; there the selected objects are placed by
// CenterGroupObjects and the tooltip says so.
TEST_F(OrientationCommands, SameCenter)
{
    for (int i = 0; i < 3; i++) World(Box(vmake((float)i * 4, (float)i, 0)));
    Scene.CurrentWorldObject = 0;
    run(16003);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(world(1)->Coo.x, 4);

    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    run(16003);
    EXPECT_EQ(std::string(tooltipmsgstr), "CENTER SIMILI");
    EXPECT_EQ(std::string(str_Attention), "");
    EXPECT_NEAR(world(0)->Coo.x, world(2)->Coo.x, 1e-5);
    EXPECT_NEAR(world(0)->Coo.y, world(2)->Coo.y, 1e-5);
    EXPECT_NEAR(world(0)->Coo.x, 4, 1e-5) << "the mean of both boxes' vertices";
    EXPECT_NEAR(world(0)->Coo.y, 1, 1e-5);
    EXPECT_EQ(world(1)->Coo.x, 4) << "an object not selected stays";
}

// 16270 to 16281 do what their fixed "ALTER" lines do from the same start.
TEST_F(OrientationCommands, FixedAlterLines)
{
    const char* lines[] = {"ALTER XYZ OBJECT", "ALTER XYZ DIV",      "ALTER XYZ MUL",       "ALTER Y OBJECT",
                           "ALTER Y DIV",      "ALTER Y MUL",        "ALTER SCALE OBJECT",  "ALTER SCALE DIV",
                           "ALTER SCALE MUL",  "ALTER SCALEY OBJECT", "ALTER SCALEY DIV",   "ALTER SCALEY MUL"};
    for (int k = 0; k < 12; k++) {
        std::vector<float> seen[2];
        for (int way = 0; way < 2; way++) {
            SetUp();
            // The frame keeps the placed coordinates, which the position alterations measure.
            for (int i = 0; i < 3; i++) world(World(Box(vmake((float)i * 3, 0, 0))))->Calculate();
            TOGGLE_SELECTION = 1;
            WorldObjectSelected[0] = WorldObjectSelected[1] = WorldObjectSelected[2] = 1;
            if (way == 0) {
                run(16270 + k);
            } else {
                char line[64];
                std::snprintf(line, sizeof line, "%s", lines[k]);
                EXPECT_TRUE(script_command(line, &Scene)) << lines[k];
            }
            for (int i = 0; i < 3; i++) {
                CObject3D* o = world(i);
                seen[way].insert(seen[way].end(), {o->Coo.x, o->Coo.y, o->Coo.z});
                const std::vector<float> p = positions(o);
                seen[way].insert(seen[way].end(), p.begin(), p.end());
            }
        }
        EXPECT_EQ(seen[0], seen[1]) << lines[k];
        SetUp();
        for (int i = 0; i < 3; i++) World(Box(vmake((float)i * 3, 0, 0)));
        TOGGLE_SELECTION = 1;
        WorldObjectSelected[0] = WorldObjectSelected[1] = WorldObjectSelected[2] = 1;
        std::vector<float> unchanged;
        for (int i = 0; i < 3; i++) {
            const std::vector<float> p = positions(world(i));
            unchanged.insert(unchanged.end(), {world(i)->Coo.x, world(i)->Coo.y, world(i)->Coo.z});
            unchanged.insert(unchanged.end(), p.begin(), p.end());
        }
        EXPECT_NE(seen[0], unchanged) << lines[k] << " alters nothing";
    }
}

}  // namespace
