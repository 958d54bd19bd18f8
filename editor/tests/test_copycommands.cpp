// The copy, piece, pair and link commands run as the frame runs them (RunCommand(666, id, 0)) on
// scenes built in memory, and the keyword lines that replay them.
#include "animation/objectlinks.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "editor/commands.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/scriptcommand.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

const auto run = RunLine;

// Copies the recorded script lines into strings so that a whole log compares with one vector. A
// null entry becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::vector<std::string> logLines()
{
    std::vector<std::string> out;
    for (int i = 0; i < ScriptEdit_Log.count; i++) out.push_back(ScriptEdit_Log.lines[i] ? ScriptEdit_Log.lines[i] : "");
    return out;
}

// Shared ground for the tests: an empty scene, cleared selection modes and an empty script log.
// The hooks member is constructed before SetUp and destroyed after TearDown, so its lifetime
// encloses every reset() and with it every assignment of ADDSCRIPT_LINE.
struct Copies : ::testing::Test {
    SavedEditorHooks saved;
    void SetUp() override
    {
        reset();
        MemoryStrReset();
    }
    void TearDown() override { reset(); }
    // Also called inside the tests, between the cases of a loop. It empties the scene, so object
    // pointers taken before the call must not be used after it.
    void reset()
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        // Both indices start at 0, an equal pair. A test of a command that works on two objects
        // has to set them apart itself.
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
        Scene.VertexSelection = Scene.FaceSelectionMode = 0;
        Scene.NbLinks = 0;
        ScriptEditClear();
        str_Attention[0] = 0;
        // Routes the lines that commands record into ScriptEdit_Log, which is where logLines()
        // reads them.
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
    }
    // Clears both tag fields of every face and vertex, so that the tag2 marks a test sets
    // afterwards are the whole selection and the expected counts follow from them alone.
    static void untag(CObject3D* o)
    {
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2 = 0;
    }
};

TEST_F(Copies, DuplicateOneUnitUp)
{
    for (int added : {0, 1}) {
        reset();
        CObject3D* o = Box(vmake(1, 2, 3), 0, "source");
        if (added) Added(o);
        else World(o);
        TOGGLE_ADDED = added;
        RunCommand(666, 40165, 0);
        const int n = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        ASSERT_EQ(n, 2) << added;
        CObject3D* copy = (added ? Scene.AddedObjects : Scene.WorldObjects)[1];
        EXPECT_STREQ(copy->Name, "source");
        // The source stands at y 2, so a copy one unit higher reads 3.
        EXPECT_FLOAT_EQ(copy->Coo.y, 3) << added;
        EXPECT_EQ(copy->nFaces, o->nFaces);
        EXPECT_EQ(Scene.CurrentWorldObject, 1) << added;
        EXPECT_EQ(Scene.PreviousWorldObject, 0) << added;
    }
    // A selection: each selected object copied in place.
    reset();
    for (const char* n : {"a", "b", "c"}) World(Box(vmake(0, 0, 0), 0, n));
    TOGGLE_SELECTION = 1;
    // Selects the first and third of three objects. Their copies are appended in list order at 3
    // and 4, which gives five objects, and the unselected "b" gets no copy.
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    RunCommand(666, 40165, 0);
    ASSERT_EQ(Scene.NbWorldObjects, 5);
    EXPECT_STREQ(Scene.WorldObjects[3]->Name, "a");
    EXPECT_STREQ(Scene.WorldObjects[4]->Name, "c");
    // Unlike the single duplicate above, a copy made from a selection is not lifted: y stays 0.
    EXPECT_FLOAT_EQ(Scene.WorldObjects[4]->Coo.y, 0);
}

TEST_F(Copies, DetachAndExtract)
{
    struct Case {
        const char* name;
        int id;
        int tagged;  // faces tagged (the first ones)
        int objects;  // world objects after
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"detach without faces", 264, 0, 1, {}},
        {"detach", 264, 4, 2, {"DETACH"}},
        {"extract without faces", 687, 0, 1, {}},
        {"extract", 687, 4, 2, {"EXTRACT"}},
    };
    for (const Case& c : cases) {
        reset();
        CObject3D* o = Box(vmake(1, 0, 0), 1, "source");
        untag(o);
        // Taken before the command runs, because detaching lowers the source's own count.
        const int faces = o->nFaces;
        for (int f = 0; f < c.tagged; f++) o->Faces[f].tag2 = 1;
        World(o);
        RunCommand(666, c.id, 0);
        EXPECT_EQ(Scene.NbWorldObjects, c.objects) << c.name;
        EXPECT_EQ(logLines(), c.log) << c.name;
        if (c.objects == 1) {
            // Compares the pointer, not only the count: with no tagged face the very same object
            // must still be in the list.
            EXPECT_EQ(Scene.WorldObjects[0], o) << c.name;
            continue;
        }
        CObject3D* piece = Scene.WorldObjects[1];
        EXPECT_EQ(piece->nFaces, c.tagged) << c.name;
        // Detaching moves the tagged faces out of the source, which is left with four fewer;
        // extracting copies them and leaves the source's count as it was.
        EXPECT_EQ(Scene.WorldObjects[0]->nFaces, c.id == 264 ? faces - c.tagged : faces) << c.name;
        EXPECT_EQ(Scene.CurrentWorldObject, 1) << c.name;
        EXPECT_EQ(Scene.PreviousWorldObject, 0) << c.name;
        if (c.id == 264) {
            EXPECT_EQ(piece->Status, 1) << c.name;
        }
    }
    // The line replays the command: the same objects from the same start.
    std::vector<int> faces;
    for (bool keyword : {false, true}) {
        reset();
        CObject3D* o = Box(vmake(1, 0, 0), 1, "source");
        untag(o);
        for (int f = 0; f < 5; f++) o->Faces[f].tag2 = 1;
        World(o);
        if (keyword) EXPECT_TRUE(run("DETACH"));
        else RunCommand(666, 264, 0);
        // Stops the test here unless both objects exist, since the next lines read index 1.
        ASSERT_EQ(Scene.NbWorldObjects, 2);
        faces.push_back(Scene.WorldObjects[0]->nFaces);
        faces.push_back(Scene.WorldObjects[1]->nFaces);
        faces.push_back(Scene.WorldObjects[1]->Status);
    }
    // The vector holds six numbers: source faces, piece faces and piece status from the menu
    // command, then the same three from the keyword. The first half must equal the second.
    EXPECT_EQ(std::vector<int>(faces.begin(), faces.begin() + 3), std::vector<int>(faces.begin() + 3, faces.end()));
}

TEST_F(Copies, AddToSelectedKeepsTheWorldPlaceAndSwapsTheIndices)
{
    CObject3D* c = Box(vmake(5, 0, 0), 0, "current");
    // A quarter turn gives the two objects different axes, so vertices taken over without
    // conversion between the frames would miss the place checked below.
    c->Rot = vmake(0, 90, 0);
    CObject3D* p = Box(vmake(0, 3, 0), 0, "previous");
    World(p);
    World(c);
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = 1;
    RunCommand(666, 285, 0);  // equal indices: nothing
    EXPECT_EQ(c->nVertices, p->nVertices);
    p->Calculate();
    // Kept by value before the merge: the place of the previous object's first vertex as
    // Calculate() left it.
    const CVector corner = p->Vertices[0].Calc;
    const int nv = c->nVertices;
    Scene.PreviousWorldObject = 0;
    RunCommand(666, 285, 0);
    ASSERT_EQ(c->nVertices, 2 * nv);
    c->Calculate();
    // The added vertices follow the object's own, so index nv is the previous object's vertex 0.
    // The limit is on the squared distance: 1e-8 means closer than 0.0001.
    EXPECT_LT(vdist2(c->Vertices[nv].Calc, corner), 1e-8f);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(Scene.PreviousWorldObject, 1);
    // The keyword does the same.
    EXPECT_TRUE(run("ADDTOSELECTED"));
    // The swap made p the current object, so this time c is added to p: nv of its own plus the 2 *
    // nv that c now holds.
    EXPECT_EQ(p->nVertices, 3 * nv);
}

TEST_F(Copies, CloseSnapsTheLastSelectedVertex)
{
    for (bool keyword : {false, true}) {
        reset();
        CObject3D* b = Box(vmake(10, 0, 0), 0, "b");
        CObject3D* a = Box(vmake(0, 0, 0), 0, "a");
        untag(a);
        World(b);
        World(a);
        Scene.CurrentWorldObject = 1;
        Scene.PreviousWorldObject = 0;
        // No selected vertex: the message, nothing moved (the command); nothing (the line).
        if (keyword) EXPECT_TRUE(run("CLOSECLOSE"));
        else RunCommand(666, 325, 0);
        EXPECT_FLOAT_EQ(a->Coo.x, 0);
        if (!keyword) {
            EXPECT_STREQ(str_Attention, "You can not apply such operation without select vertices.");
        }
        // The last of two selected vertices lands on b's nearest vertex.
        int last = -1;
        // Keeps the highest index whose x is positive, a vertex on the side that faces b.
        for (int v = 0; v < a->nVertices; v++)
            if (a->Vertices[v].Stok.x > 0) last = v;
        // Vertex 0 is selected as well, so the check at the end shows which of two selected
        // vertices the command snaps.
        a->Vertices[0].tag2 = 1;
        a->Vertices[last].tag2 = 1;
        if (keyword) EXPECT_TRUE(run("CLOSECLOSE"));
        else RunCommand(666, 325, 0);
        a->Calculate();
        b->Calculate();
        float nearest = 1e9f;
        // Takes the smallest distance over all of b's vertices, so the test does not depend on
        // which of them is the nearest.
        for (int v = 0; v < b->nVertices; v++) nearest = std::min(nearest, vdist2(a->Vertices[last].Calc, b->Vertices[v].Calc));
        EXPECT_LT(nearest, 1e-8f) << keyword;
    }
}

// Without two world objects, the current one and another previous one, the close is refused in
// words and moves nothing: a lone object (its vertex selected) would snap onto itself.
TEST_F(Copies, CloseWantsTwoWorldObjects)
{
    struct Case {
        const char* name;
        bool added;
        int current, previous;
        const char* message;
    } cases[] = {
        {"one object", false, 0, 0, "This apply to two objects."},
        {"no previous object", false, 1, -1, "This apply to two objects."},
        {"previous past the list", false, 1, 2, "This apply to two objects."},
        {"added objects", true, 1, 0, "You cannot apply this operation with added objects."},
    };
    for (const Case& c : cases) {
        reset();
        CObject3D* b = Box(vmake(10, 0, 0), 0, "b");
        CObject3D* a = Box(vmake(0, 0, 0), 0, "a");
        untag(a);
        untag(b);
        // Both objects have a selected vertex, so a refusal cannot come from a missing selection,
        // which has a message of its own.
        a->Vertices[0].tag2 = b->Vertices[0].tag2 = 1;
        if (c.added) {
            Added(b);
            Added(a);
        } else {
            World(b);
            World(a);
        }
        TOGGLE_ADDED = c.added ? 1 : 0;
        Scene.CurrentWorldObject = c.current;
        // With two objects the valid indices are 0 and 1, so -1 and 2 lie just outside the list at
        // either end.
        Scene.PreviousWorldObject = c.previous;
        RunCommand(666, 325, 0);
        EXPECT_STREQ(str_Attention, c.message) << c.name;
        EXPECT_FLOAT_EQ(a->Coo.x, 0) << c.name;
        EXPECT_FLOAT_EQ(b->Coo.x, 10) << c.name;
    }
}

TEST_F(Copies, LinkAndUnlink)
{
    Added(Box(vmake(0, 0, 0), 0, "parent"));
    CObject3D* child = Box(vmake(4, 0, 0), 0, "child");
    untag(child);
    Added(child);
    TOGGLE_ADDED = 1;
    Scene.PreviousWorldObject = 0;
    Scene.CurrentWorldObject = 1;
    struct Case {
        const char* name;
        int vertexMode, selected;
        const char* message;
        int links;
    };
    const Case cases[] = {
        {"outside vertex mode", 0, 1, "You can not link/unlink those objects, you must select vertices.", 0},
        {"no selected vertex", 1, 0, "You can not apply such operation without select vertices.", 0},
        {"linked", 1, 1, "", 1},
        {"linked again", 1, 1, "You can not link/unlink those objects.", 1},
    };
    // The cases run in order on one scene without a reset: the last is refused because the third
    // has already made the link.
    for (const Case& c : cases) {
        // A successful link writes no message, so text left by the case before would fail the
        // comparison with the empty string.
        str_Attention[0] = 0;
        Scene.VertexSelection = c.vertexMode;
        child->Vertices[0].tag2 = c.selected;
        RunCommand(666, 45100, 0);
        EXPECT_STREQ(str_Attention, c.message) << c.name;
        EXPECT_EQ(Scene.NbLinks, c.links) << c.name;
    }
    EXPECT_EQ(Ancestor(1), 0);
    // Four runs leave one line: the refused ones record nothing.
    ASSERT_EQ(ScriptEdit_Log.count, 1);
    child->Calculate();
    char expected[128];
    // The recorded vector is the selected vertex's calculated position, to three decimals, and the
    // objects are named by index, parent first.
    std::snprintf(expected, sizeof expected, "LINK OBJS 0 1 VECTOR %.3f %.3f %.3f", child->Vertices[0].Calc.x,
                  child->Vertices[0].Calc.y, child->Vertices[0].Calc.z);
    EXPECT_STREQ(ScriptEdit_Log.lines[0], expected);
    // Unlinking twice still records both lines.
    RunCommand(666, 45101, 0);
    RunCommand(666, 45101, 0);
    EXPECT_EQ(Ancestor(1), -1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{expected, "UNLINK OBJS 0 1", "UNLINK OBJS 0 1"}));
    // Equal indices or world mode: refused.
    Scene.PreviousWorldObject = 1;
    str_Attention[0] = 0;
    RunCommand(666, 45101, 0);
    EXPECT_STREQ(str_Attention, "You can not link/unlink those objects.");
}

}  // namespace
