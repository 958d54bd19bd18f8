// The toolbar's tool switches run as the frame runs them: light and plant editing, plant and
// added-object pasting, spray painting with and without the object's painting mapping, the boolean
// tools' full and ghost modes with their macro lines, the rendered view refused over a world mesh
// of more than 4096 faces, and the bump maps.
#include "editor/tests/meshcommandtests.h"

#include "editor/editmodes.h"
#include "editor/hooks.h"
#include "editor/objectkeywords.h"
#include "editor/toolwindows.h"
#include "modelling/booleans.h"
#include "modelling/replicate.h"
#include "modelling/spray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct ToolToggles : MeshCommandTest {
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        BIDULE_SELECTED = TOGGLE_AMPOULES = TOGGLE_GREEN = TOGGLE_POZGREEN = TOGGLE_POZADDED = SPRAY_MANIA = 0;
        Scene.LightBulbs = 0;
        VEGETAL_SELECTED = -1;
        POZADDED_SINGLE_START = -666;
        ClearStandInLog();
    }
    void TearDown() override
    {
        BIDULE_SELECTED = TOGGLE_AMPOULES = TOGGLE_GREEN = TOGGLE_POZGREEN = TOGGLE_POZADDED = SPRAY_MANIA = 0;
        Scene.LightBulbs = 0;
        Scene.NbVegetals = 0;
        Scene.RenderMode = 0;
        VEGETAL_SELECTED = -1;
        MeshCommandTest::TearDown();
    }
    // An object of n faces (all on its first three vertices), no morph keys.
    static CObject3D* Faces(int n)
    {
        CObject3D* o = new CObject3D;
        o->Init(3, n);
        o->Vertices[1].Stok = vmake(1, 0, 0);
        o->Vertices[2].Stok = vmake(0, 1, 0);
        for (int f = 0; f < n; f++) o->Faces[f].Init(0, 1, 2);
        o->SetFaces();
        o->Coo = o->Rot = vmake(0, 0, 0);
        return o;
    }
    static bool logs(const std::string& call)
    {
        for (const std::string& l : StandInLog())
            if (l.rfind(call, 0) == 0) return true;
        return false;
    }
};

// Light editing flips with the scene's light display, outside multi-selection only.
TEST_F(ToolToggles, LightEditing)
{
    run(40154);
    EXPECT_EQ(TOGGLE_AMPOULES, 1);
    EXPECT_EQ(BIDULE_SELECTED, 1);
    EXPECT_EQ(Scene.LightBulbs, 1);
    EXPECT_EQ(std::string(tooltipmsgstr), "MODIFY LIGHTS");
    TOGGLE_SELECTION = 1;
    run(40154);
    EXPECT_EQ(TOGGLE_AMPOULES, 1);
    TOGGLE_SELECTION = 0;
    run(40154);
    EXPECT_EQ(TOGGLE_AMPOULES, 0);
    EXPECT_EQ(BIDULE_SELECTED, 0);
    EXPECT_EQ(Scene.LightBulbs, 0);
}

// Plant editing needs plants; plant pasting needs a picked plant, and ends plant editing.
TEST_F(ToolToggles, PlantEditingAndPasting)
{
    run(40204);
    EXPECT_EQ(TOGGLE_GREEN, 0);
    run(40304);
    EXPECT_EQ(TOGGLE_POZGREEN, 0) << "no plant picked";
    Scene.NbVegetals = 1;
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    world(0)->Modified = 0;
    run(40204);
    EXPECT_EQ(TOGGLE_GREEN, 1);
    EXPECT_EQ(BIDULE_SELECTED, 1);
    EXPECT_EQ(world(0)->Modified, 1);
    EXPECT_EQ(std::string(tooltipmsgstr), "GREEN SELECTION");
    VEGETAL_SELECTED = 0;
    run(40304);
    EXPECT_EQ(TOGGLE_POZGREEN, 1);
    EXPECT_EQ(TOGGLE_GREEN, 0);
    EXPECT_EQ(BIDULE_SELECTED, 0);
    EXPECT_EQ(std::string(tooltipmsgstr), "PASTE GREEN");
    run(40304);
    EXPECT_EQ(TOGGLE_POZGREEN, 0);
}

// Pasting of added objects: switched off with Shift over the collecting object, that object keeps
// its place in the world with its rotation baked and the current object's pivot.
TEST_F(ToolToggles, PastingAddedObjectsBakesTheCollectingObject)
{
    TOGGLE_ADDED = 1;
    Added(Box(vmake(3, 0, 0)));
    CObject3D* s = Box(vmake(-2, 1, 4));
    s->Rot = vmake(0, 90, 0);
    Added(s);
    Scene.CurrentWorldObject = 0;
    s->Calculate();
    std::vector<CVector> before;
    for (int v = 0; v < s->nVertices; v++) before.push_back(s->Vertices[v].Calc);
    run(40305);
    EXPECT_EQ(TOGGLE_POZADDED, 1);
    EXPECT_EQ(std::string(tooltipmsgstr), "PASTE IMPOSTOR/ADDED");
    POZADDED_SINGLE_START = 1;
    run(40305, {329});
    EXPECT_EQ(TOGGLE_POZADDED, 0);
    EXPECT_EQ(POZADDED_SINGLE_START, -666);
    EXPECT_EQ(RADIUS_IMPOSTORS_PATCH, 1.0f);
    s = added(1);
    EXPECT_EQ(s->Rot.y, 0);
    EXPECT_EQ(s->Coo.x, 3);
    s->Calculate();
    for (int v = 0; v < s->nVertices; v++) {
        EXPECT_NEAR(s->Vertices[v].Calc.x, before[v].x, 1e-4) << v;
        EXPECT_NEAR(s->Vertices[v].Calc.y, before[v].y, 1e-4) << v;
        EXPECT_NEAR(s->Vertices[v].Calc.z, before[v].z, 1e-4) << v;
    }
}

// Spraying on an object without its painting mapping opens the spray dialog first (cancelled
// here: the tool stays off); with it, the tool goes on at once. Without a face selected, every
// face is painted.
TEST_F(ToolToggles, SprayingWithAndWithoutThePaintingMapping)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    run(40230);
    EXPECT_TRUE(logs("SprayC"));
    EXPECT_EQ(SPRAY_MANIA, 0);
    EXPECT_EQ(BIDULE_SELECTED, 0);
    for (int f = 0; f < world(0)->nFaces; f++) EXPECT_EQ(world(0)->Faces[f].tag + world(0)->Faces[f].tag2, 2) << f;
    ClearStandInLog();
    world(0)->painting = 1;
    world(0)->Faces[2].tag2 = 0;
    run(40230);
    EXPECT_FALSE(logs("SprayC"));
    EXPECT_EQ(SPRAY_MANIA, 1);
    EXPECT_EQ(BIDULE_SELECTED, 1);
    EXPECT_EQ(std::string(tooltipmsgstr), "SPRAY FUNCTION");
    EXPECT_EQ(world(0)->Faces[2].tag, 0) << "the selection kept";
    // The second press ends the painting.
    run(40230);
    EXPECT_EQ(SPRAY_MANIA, 0);
    EXPECT_EQ(BIDULE_SELECTED, 0);
}

// The boolean tools' modes flip and record their lines.
TEST_F(ToolToggles, FullBooleanAndGhost)
{
    const int full = FULLBOOL_MANIA, ghost = GHOST_MANIA;
    run(40211);
    run(40209);
    EXPECT_EQ(FULLBOOL_MANIA, 1 - full);
    EXPECT_EQ(GHOST_MANIA, 1 - ghost);
    EXPECT_EQ(std::string(tooltipmsgstr), "GHOST TOGGLE");
    EXPECT_EQ(logged("FULLBOOL"), 1);
    EXPECT_EQ(logged("GHOST"), 1);
    run(40211);
    run(40209);
    EXPECT_EQ(FULLBOOL_MANIA, full);
    EXPECT_EQ(GHOST_MANIA, ghost);
}

// The rendered view: refused over a world mesh of 4097 faces without morph keys or bone tree,
// computed over 4096 faces or a keyed mesh; switched off, every object's tags cleared.
TEST_F(ToolToggles, RenderingRefusesHugeWorldMeshes)
{
    const char* const HUGE = "Huge processing, please, convert big meshes into Added.";
    const struct {
        int faces;
        bool keyed;
        bool computes;
    } cases[] = {{4097, false, false}, {4096, false, true}, {4097, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faces);
        Clear();
        ClearStandInLog();
        CObject3D* o = Faces(c.faces);
        if (c.keyed) {
            o->Keys[0] = new float[6 * 3]();
            o->nKeys = 1;
        }
        World(o);
        Scene.RenderMode = 0;
        run(40115);
        EXPECT_EQ(std::string(tooltipmsgstr), "RENDERING");
        EXPECT_EQ(std::string(str_Attention), c.computes ? "" : HUGE);
        EXPECT_EQ(logs("CalculateC"), c.computes);
    }
    world(0)->Faces[0].tag = 5;
    world(0)->Modified = 0;
    Scene.RenderMode = 1;
    run(40115);
    EXPECT_EQ(Scene.RenderMode, 0);
    EXPECT_EQ(world(0)->Faces[0].tag, 0);
    EXPECT_EQ(world(0)->Modified, 1);
}

TEST_F(ToolToggles, BumpMaps)
{
    const int bumps = Scene.BumpMapping;
    run(40182);
    EXPECT_EQ(Scene.BumpMapping, bumps ? 0 : 1);
    run(40182);
    EXPECT_EQ(Scene.BumpMapping, bumps);
}

}  // namespace
