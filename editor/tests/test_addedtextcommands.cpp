// The commands over added objects and their attribute texts: the light lines that replace a text,
// the physics pivots, springs and links appended with the selected vertices; the merge of added
// objects, the metaball kinds made plain, the flat drawing, the texts cleared, the selection-context
// line and the highlight dialogs' light choice.
#include "editor/tests/meshcommandtests.h"

#include "editor/attributekeywords.h"
#include "editor/guitextures.h"
#include "modelling/bumprelief.h"
#include "modelling/highlight.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct AddedTextCommands : MeshCommandTest {
    CRGBA savedColour = LIGHTCOLOR;
    int savedSlot = TEXTURE_NT;
    void TearDown() override
    {
        LIGHTCOLOR = savedColour;
        TEXTURE_NT = savedSlot;
        MeshCommandTest::TearDown();
    }
    static std::string text(const CObject3D* o) { return o->KeyNames ? o->KeyNames : "(null)"; }
    static void setText(CObject3D* o, const std::string& t)
    {
        std::free(o->KeyNames);
        o->KeyNames = (char*)std::malloc(t.size() + 1);
        std::memcpy(o->KeyNames, t.c_str(), t.size() + 1);
    }
    // Three added cubes, the added list active, cube `current` current and cube 0 the previous one.
    static void cubes(int current)
    {
        for (int i = 0; i < 3; i++) Added(Box(vmake((float)(3 * i), 0, 0), 0, "cube"));
        TOGGLE_ADDED = 1;
        Scene.CurrentWorldObject = current;
        Scene.PreviousWorldObject = 0;
    }
};

// Every light command's text, formatted from the light colour; the spot maps name the current
// texture slot, or slot 0 when there is none.
TEST_F(AddedTextCommands, LightTexts)
{
    cubes(1);
    LIGHTCOLOR = {1.0f, 0.5f, 0.25f, 0.0f};
    TEXTURE_NT = 7;
    const struct {
        int id;
        const char* text;
    } rows[] = {
        {15201, "INIT : LIGHT TOP 1.00 0.50 0.25 RANGE 16.0 MEDIUMD PENUMBRA2"},
        {15203, "INIT : LIGHT CENTER 1.00 0.50 0.25 RANGE 16.0 MEDIUMD PENUMBRA2"},
        {15205, "INIT : SELFLIGHT BOTTOM 1.00 0.50 0.25 RANGE 16.0 MEDIUMD PENUMBRA2"},
        {15209, "INIT : LIGHT CENTER 1.00 0.50 0.25 RANGE 16.0 LOWD PENUMBRA2"},
        {15211, "INIT : SPOTLIGHT BOTTOM 1.00 0.50 0.25 RANGE 16.0 MEDIUMD PENUMBRA2"},
        {15212, "INIT : SPOTLIGHT TOP 1.00 0.50 0.25 RANGE 16.0 LOWD PENUMBRA2"},
        {15214, "INIT : SELFSPOTLIGHT TOP 1.00 0.50 0.25 RANGE 16.0 MEDIUMD PENUMBRA2"},
        {15217, "INIT : SELFSPOTLIGHT BOTTOM 1.00 0.50 0.25 RANGE 16.0 LOWD PENUMBRA2"},
        {15218, "INIT : SPOTMAP 1.00 0.50 0.25 RAD 1.0 NT 7 RANGE 16.0 MEDIUMD PENUMBRA2"},
        {15219, "INIT : SPOTMAP 1.00 0.50 0.25 RAD 1.0 NT 7 RANGE 16.0 LOWD PENUMBRA2"},
    };
    for (const auto& r : rows) {
        run(r.id);
        EXPECT_EQ(text(added(1)), r.text) << r.id;
    }
    TEXTURE_NT = -1;
    run(15218);
    EXPECT_EQ(text(added(1)), "INIT : SPOTMAP 1.00 0.50 0.25 RAD 1.0 NT 0 RANGE 16.0 MEDIUMD PENUMBRA2");
    EXPECT_EQ(text(added(0)), "(null)");
    EXPECT_EQ(text(added(2)), "(null)");
}

// A light line replaces the whole text, physics lines included; in multi-selection every selected
// added object gets it and the others keep theirs. Outside the added mode the command refuses with
// the message, and with no current added object it ends silently.
TEST_F(AddedTextCommands, LightReplacesTextAndScope)
{
    cubes(1);
    LIGHTCOLOR = {0.5f, 0.5f, 0.5f, 0.0f};
    const std::string light = "INIT : LIGHT TOP 0.50 0.50 0.50 RANGE 16.0 MEDIUMD PENUMBRA2";
    run(15570);
    run(243);
    ASSERT_EQ(text(added(1)), "INIT : [0] DPIVOTX ()\r\nINIT : SLINK ()");
    run(15201);
    EXPECT_EQ(text(added(1)), light);
    // The selected ones, not the current one.
    setText(added(1), "KEEP");
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    run(15201);
    EXPECT_EQ(text(added(0)), light);
    EXPECT_EQ(text(added(1)), "KEEP");
    EXPECT_EQ(text(added(2)), light);
    // The refusals.
    TOGGLE_SELECTION = 0;
    TOGGLE_ADDED = 0;
    run(15202);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(text(added(1)), "KEEP");
    TOGGLE_ADDED = 1;
    for (int c : {-1, 3}) {
        Scene.CurrentWorldObject = c;
        run(15202);
        EXPECT_EQ(std::string(str_Attention), "") << c;
    }
    EXPECT_EQ(text(added(1)), "KEEP");
}

// The physics lines: the previous object as the partner, the selected vertices each as a blank and
// its index, empty parentheses without any; two commands leave two lines, the older first. Only the
// current object changes, whatever the multi-selection; outside the added mode or without a current
// added object nothing changes and nothing is said.
TEST_F(AddedTextCommands, PhysicsLines)
{
    cubes(2);
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = 1;
    run(15573);
    EXPECT_EQ(text(added(2)), "INIT : [0] DSPRING (1.0) ()");
    added(2)->Vertices[2].tag2 = 1;
    added(2)->Vertices[5].tag2 = 1;
    run(244);
    EXPECT_EQ(text(added(2)), "INIT : [0] DSPRING (1.0) ()\r\nINIT : [0] DLINK ( 2 5)");
    EXPECT_EQ(text(added(0)), "(null)");
    const struct {
        int id;
        const char* line;
    } rows[] = {
        {15570, "INIT : [0] DPIVOTX ( 2 5)"}, {15571, "INIT : [0] DPIVOTY ( 2 5)"},
        {15572, "INIT : [0] DPIVOTZ ( 2 5)"}, {15574, "INIT : SPIVOTX ( 2 5)"},
        {15575, "INIT : SPIVOTY ( 2 5)"},     {15576, "INIT : SPIVOTZ ( 2 5)"},
        {15577, "INIT : SSPRING (1.0) ( 2 5)"}, {243, "INIT : SLINK ( 2 5)"},
    };
    for (const auto& r : rows) {
        setText(added(1), "OLD");
        Scene.CurrentWorldObject = 1;
        added(1)->Vertices[2].tag2 = added(1)->Vertices[5].tag2 = 1;
        run(r.id);
        EXPECT_EQ(text(added(1)), std::string("OLD\r\n") + r.line) << r.id;
    }
    const std::string kept = text(added(1));
    TOGGLE_ADDED = 0;
    run(15570);
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 3;
    run(15570);
    EXPECT_EQ(text(added(1)), kept);
    EXPECT_EQ(std::string(str_Attention), "");
}

// A text that the line would take past 1,024 bytes is refused with a message and kept as it was;
// one that reaches 1,023 characters with the line is taken.
TEST_F(AddedTextCommands, PhysicsTextRoom)
{
    cubes(1);
    const std::string line = "\r\nINIT : SLINK ()";
    const std::string fits(1023 - line.size(), 'x');
    setText(added(1), fits);
    run(243);
    EXPECT_EQ(text(added(1)), fits + line);
    EXPECT_EQ(std::string(str_Attention), "");
    const std::string full(1024 - line.size(), 'x');
    setText(added(1), full);
    run(243);
    EXPECT_EQ(text(added(1)), full);
    EXPECT_EQ(std::string(str_Attention), ATTRIBUTE_TEXT_FULL);
}

// Undo gives back the texts a light line replaced and the one a physics line grew.
TEST_F(AddedTextCommands, Undo)
{
    cubes(1);
    setText(added(1), "FIRST");
    run(15201);
    run(15570);
    EXPECT_NE(text(added(1)), "FIRST");
    run(40086);
    run(40086);
    EXPECT_EQ(text(added(1)), "FIRST");
}

// An instance merged with its base object: two copies of the base mesh, one at each placement, in
// one added object "MERGED" of kind 2 placed at the centre of its vertices; the unselected object
// stays, the selection ends.
TEST_F(AddedTextCommands, MergeInstanceWithBase)
{
    Added(Box(vmake(0, 0, 0), 0, "base"));
    // The instance's own mesh, which the merge leaves out for its base's.
    CObject3D* instance = Ball(0.5f, 6, vmake(10, 0, 0));
    std::snprintf(instance->Name, sizeof instance->Name, "instance");
    setText(instance, "IMPOSTOR 0");
    Added(instance);
    Added(Box(vmake(-20, 0, 0), 0, "other"));
    const int baseVertices = added(0)->nVertices, baseFaces = added(0)->nFaces;
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 1;
    Scene.PreviousWorldObject = 0;
    run(15669);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_STREQ(added(0)->Name, "other");
    CObject3D* m = added(1);
    EXPECT_STREQ(m->Name, "MERGED");
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_EQ(m->nVertices, 2 * baseVertices);
    EXPECT_EQ(m->nFaces, 2 * baseFaces);
    EXPECT_EQ(m->Status, 2);
    EXPECT_NEAR(m->Coo.x, 5.0f, 1e-4f);
    EXPECT_NEAR(m->Coo.y, 0.0f, 1e-4f);
    EXPECT_NEAR(m->Rot.x + m->Rot.y + m->Rot.z, 0.0f, 1e-6f);
    const CVector e = Extents(m);
    EXPECT_NEAR(e.x, 12.0f, 1e-4f);
    EXPECT_NEAR(e.y, 2.0f, 1e-4f);
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(WorldObjectSelected[i], 0);
    EXPECT_TRUE(SoundObject(m));
    // Undo gives the three objects back.
    run(40086);
    ASSERT_EQ(Scene.NbAddedObjects, 3);
    EXPECT_STREQ(added(1)->Name, "instance");
}

// The merge of a multi-selection takes the selected added objects in order; the refusals: without
// multi-selection the current and previous objects must be two valid added objects (silently),
// with multi-selection one must be selected (the message), and the world list's indices are no
// added objects.
TEST_F(AddedTextCommands, MergeSelectionAndRefusals)
{
    for (int i = 0; i < 4; i++) Added(Box(vmake((float)(4 * i), 0, 0), 0, "cube"));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = 2;
    run(15669);
    EXPECT_EQ(Scene.NbAddedObjects, 4);
    EXPECT_EQ(std::string(str_Attention), "");
    Scene.PreviousWorldObject = 4;
    run(15669);
    EXPECT_EQ(Scene.NbAddedObjects, 4);
    TOGGLE_SELECTION = 1;
    run(15669);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(Scene.NbAddedObjects, 4);
    TOGGLE_ADDED = 0;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    run(15669);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(Scene.NbAddedObjects, 4);
    TOGGLE_ADDED = 1;
    WorldObjectSelected[3] = 1;
    run(15669);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_STREQ(added(1)->Name, "MERGED");
    EXPECT_EQ(added(1)->nVertices, 3 * added(0)->nVertices);
    // Centre of the cubes at 0, 4 and 12.
    EXPECT_NEAR(added(1)->Coo.x, 16.0f / 3.0f, 1e-4f);
}

// "Reset all Added scripts": the current object's text cleared, a current tag cube's kept; in
// multi-selection the selected objects' texts; refused outside the added mode.
TEST_F(AddedTextCommands, ResetScripts)
{
    cubes(1);
    for (int i = 0; i < 3; i++) setText(added(i), "INIT : DRAWFLAT");
    std::snprintf(added(2)->Name, sizeof added(2)->Name, "TAG");
    run(513);
    EXPECT_EQ(text(added(1)), "(null)");
    EXPECT_EQ(std::string(tooltipmsgstr), "RESET SCRIPT");
    Scene.CurrentWorldObject = 2;
    run(513);
    EXPECT_EQ(text(added(2)), "INIT : DRAWFLAT");
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = 1;
    run(513);
    EXPECT_EQ(text(added(0)), "(null)");
    EXPECT_EQ(text(added(2)), "INIT : DRAWFLAT");
    setText(added(0), "X");
    TOGGLE_ADDED = 0;
    run(513);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(text(added(0)), "X");
}

// "Selection Context" with the flags of world objects 2 and 5 set: "INIT : CONTEXT (2 5)" and a
// carriage return and line feed, after the old text when there is one; a text that would pass
// 1,024 bytes is refused; nothing outside the added mode.
TEST_F(AddedTextCommands, SelectionContext)
{
    for (int i = 0; i < 6; i++) World(Box(vmake((float)(3 * i), 0, 0)));
    cubes(0);
    WorldObjectSelected[2] = WorldObjectSelected[5] = 1;
    run(354);
    EXPECT_EQ(text(added(0)), "INIT : CONTEXT (2 5)\r\n");
    Scene.CurrentWorldObject = 1;
    setText(added(1), "OLD");
    run(354);
    EXPECT_EQ(text(added(1)), "OLD\r\nINIT : CONTEXT (2 5)\r\n");
    // Every world index selected: a list of any length is built whole before the room is tested.
    std::fill(WorldObjectSelected, WorldObjectSelected + 6, 1);
    setText(added(1), std::string(990, 'x'));
    run(354);
    EXPECT_EQ(text(added(1)), std::string(990, 'x') + "\r\nINIT : CONTEXT (0 1 2 3 4 5)\r\n");
    setText(added(1), std::string(1000, 'x'));
    run(354);
    EXPECT_EQ(text(added(1)), std::string(1000, 'x'));
    EXPECT_EQ(std::string(str_Attention), ATTRIBUTE_TEXT_FULL);
    TOGGLE_ADDED = 0;
    Scene.CurrentWorldObject = 2;
    run(354);
    EXPECT_EQ(text(added(2)), "(null)");
}

// The metaball kinds of the targets become 2 and the metaballs are computed again; the flat
// drawing keyword toggles in the current object's text; the highlight dialogs choose their light.
TEST_F(AddedTextCommands, MetaballsFlatDrawingAndHighlight)
{
    for (int kind : {666, 667, 1}) World(Box(vmake(0, 0, 0), kind));
    TOGGLE_SELECTION = 1;
    std::fill(WorldObjectSelected, WorldObjectSelected + 3, 1);
    CALC_METABALLS = 0;
    run(16333);
    EXPECT_EQ(world(0)->Status, 2);
    EXPECT_EQ(world(1)->Status, 2);
    EXPECT_EQ(world(2)->Status, 1);
    EXPECT_EQ(CALC_METABALLS, 1);
    EXPECT_EQ(std::string(tooltipmsgstr), "CONVERT FROM METABALLS");
    TOGGLE_SELECTION = 0;
    std::fill(WorldObjectSelected, WorldObjectSelected + 3, 0);
    cubes(1);
    run(16299);
    EXPECT_NE(text(added(1)).find("DRAWFLAT"), std::string::npos);
    run(16299);
    EXPECT_EQ(text(added(1)).find("DRAWFLAT"), std::string::npos);
    EXPECT_EQ(std::string(tooltipmsgstr), "TOGGLE DRAW FLAT");
    for (const auto& c : {std::make_pair(15631, 0), std::make_pair(15632, 1), std::make_pair(15630, 666)}) {
        run(c.first);
        EXPECT_EQ(CHOOSE_LIGHT_FOR_HIGHLIGHT, c.second) << c.first;
    }
    TOGGLE_ADDED = 0;
    run(15631);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

}  // namespace
