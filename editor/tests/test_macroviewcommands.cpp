// The macro log shown in the macro editor, the objects rebuilt (on the command worker, cancelled
// between objects), the alpha tessellation of the selected faces and the empty kind of added
// objects.
#include "editor/tests/meshcommandtests.h"

#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/init.h"
#include "editor/undo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

std::vector<std::string> shown;

struct MacroViewCommands : MeshCommandTest {
    void (*savedEdit)(const char*) = ScriptEditC;
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        shown.clear();
        ScriptEditC = [](const char* text) { shown.push_back(text); };
    }
    void TearDown() override
    {
        ScriptEditC = savedEdit;
        MeshCommandTest::TearDown();
    }
};

// An empty log opens the macro editor on an empty text; two lines come each with carriage return
// and line feed.
TEST_F(MacroViewCommands, TheLogInTheMacroEditor)
{
    run(40002);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "");
    ScriptEditAppend("ADD CUBE 4.000 4.000 4.000");
    ScriptEditAppend("SELECTED 0");
    run(40002);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "ADD CUBE 4.000 4.000 4.000\r\nSELECTED 0\r\n");
    EXPECT_EQ(ScriptEdit_Log.cursor, 2);
}

// The rebuilds: refused on an empty list, the current object replaced with its tooltip, and with
// the selection on and nothing selected the line recorded though nothing changes; each strength
// records its scale.
TEST_F(MacroViewCommands, Rebuilds)
{
    run(304);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(logged("OEF 7"), 0);
    World(Ball(1, 8));
    World(Ball(1, 8, vmake(3, 0, 0)));
    Scene.CurrentWorldObject = 0;
    CObject3D* before = world(0);
    run(315);
    EXPECT_NE(world(0), before);
    EXPECT_TRUE(SoundObject(world(0)));
    EXPECT_EQ(std::string(tooltipmsgstr), "O.E.F.");
    EXPECT_EQ(logged("OEF 15"), 1);
    TOGGLE_SELECTION = 1;
    CObject3D* kept[2] = {world(0), world(1)};
    run(316);
    EXPECT_EQ(world(0), kept[0]);
    EXPECT_EQ(world(1), kept[1]);
    EXPECT_EQ(logged("OEF 50"), 1);
    // Added mode without added objects is refused.
    TOGGLE_SELECTION = 0;
    TOGGLE_ADDED = 1;
    run(304);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

// A rebuild over a selection cancelled at its third progress call (after the first object) has rebuilt the first selected
// object and left the other as it was, and its line names the one rebuilt; undo gives back both.
TEST_F(MacroViewCommands, CancelledRebuildKeepsWhatWasDone)
{
    for (int i = 0; i < 3; i++) World(Ball(1, 8, vmake(3.0f * (float)i, 0, 0)));
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    Owned first(world(0)->Duplicate2()), third(world(2)->Duplicate2());
    CObject3D* was[3] = {world(0), world(1), world(2)};
    InitProgressBar = InitProgressBarEditor;
    SetValueProgressBar = SetValueProgressBarEditor;
    EndProgressBar = EndProgressBarEditor;
    CancelAtProgressCall = 3;
    run(304);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_NE(world(0), was[0]);
    EXPECT_EQ(world(1), was[1]);
    EXPECT_EQ(world(2), was[2]);
    EXPECT_EQ(logged("OEF 7 0"), 1);
    EXPECT_EQ(logged("OEF 7"), 0);
    run(40086);
    for (int i : {0, 2}) {
        const CObject3D* a = world(i);
        const CObject3D* b = i == 0 ? first.o : third.o;
        ASSERT_EQ(a->nVertices, b->nVertices) << i;
        ASSERT_EQ(a->nFaces, b->nFaces) << i;
        for (int v = 0; v < a->nVertices; v++) EXPECT_EQ(a->Vertices[v].Stok.x, b->Vertices[v].Stok.x) << i << " " << v;
    }
}

namespace {
void cancelledRecord(int id, int param)
{
    COMMAND_CANCEL.store(true, std::memory_order_release);
    backup_undo_editor(id, param);
}
}  // namespace

// A rebuild cancelled as its undo record copies the objects (a cloud, a mesh, a selection of two)
// ends before it changes anything: the objects in their slots as they were, and its record gone;
// the next undo takes back the rebuild before it.
TEST_F(MacroViewCommands, CancelledWhileRecordedChangesNothing)
{
    for (int c = 0; c < 3; c++) {
        SetUp();
        CObject3D* first = c == 0 ? new CObject3D : Ball(1, 8);
        if (c == 0) {
            first->Init(300, 0);
            for (int v = 0; v < 300; v++) {
                std::memset(static_cast<void*>(&first->Vertices[v]), 0, sizeof(CVertex));
                first->Vertices[v].Stok.Init((float)v * 0.01f, std::sin((float)v), 0);
            }
            first->Coo = first->Rot = vmake(0, 0, 0);
        }
        World(first);
        CObject3D* second = Ball(1, 8, vmake(3, 0, 0));
        World(second);
        const int secondFaces = second->nFaces;
        Scene.CurrentWorldObject = 1;
        run(304);
        ASSERT_EQ(nb_Undo, 1) << c;
        ASSERT_NE(world(1), second) << c;
        Scene.CurrentWorldObject = 0;
        TOGGLE_SELECTION = c == 2;
        WorldObjectSelected[0] = WorldObjectSelected[1] = c == 2;
        CObject3D* was[2] = {world(0), world(1)};
        const int vertices = world(0)->nVertices;
        backup_undo = cancelledRecord;
        run(304);
        backup_undo = backup_undo_editor;
        EXPECT_TRUE(LastCommandCancelled) << c;
        EXPECT_FALSE(COMMAND_CANCEL.load()) << c;
        EXPECT_EQ(world(0), was[0]) << c;
        EXPECT_EQ(world(1), was[1]) << c;
        EXPECT_EQ(world(0)->nVertices, vertices) << c;
        ASSERT_EQ(nb_Undo, 1) << c;
        TOGGLE_SELECTION = 0;
        run(40086);
        EXPECT_NE(world(1), was[1]) << c;
        EXPECT_EQ(world(1)->nFaces, secondFaces) << c;
        EXPECT_EQ(nb_Undo, 0) << c;
    }
}

// Alpha tessellation: without a selected face no object comes back, the object stays with its
// face tags equal to its selection marks; with faces selected the new object keeps the placement,
// kind and flag word and its faces are unmarked.
TEST_F(MacroViewCommands, AlphaTessellation)
{
    CObject3D* o = Ball(1, 6);
    o->Coo = vmake(1, 2, 3);
    o->Status = 1;
    o->Status2 = 9;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 5;
    Scene.CurrentWorldObject = World(o);
    run(57000);
    EXPECT_EQ(world(0), o);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag, 0) << f;
    EXPECT_EQ(std::string(tooltipmsgstr), "ALPHA TESS FACE(S)");
    for (int f = 0; f < 4; f++) o->Faces[f].tag2 = 1;
    const int faces = o->nFaces;
    run(57000);
    CObject3D* r = world(0);
    ASSERT_NE(r, o);
    EXPECT_GT(r->nFaces, faces - 4);
    EXPECT_EQ(r->Coo.y, 2);
    EXPECT_EQ(r->Status, 1);
    EXPECT_EQ(r->Status2, 9);
    for (int f = 0; f < r->nFaces; f++) {
        EXPECT_EQ(r->Faces[f].tag, 0) << f;
        EXPECT_EQ(r->Faces[f].tag2, 0) << f;
    }
    // Undo gives the object back.
    run(40086);
    EXPECT_EQ(world(0)->nFaces, faces);
}

// The empty kind: refused outside added mode, a tag cube keeps its kind, the others get 0.
TEST_F(MacroViewCommands, EmptyAddedObjects)
{
    Added(Box(vmake(0, 0, 0), 2));
    Added(Box(vmake(2, 0, 0), 2, "TAG"));
    run(46000);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(added(0)->Status, 2);
    TOGGLE_ADDED = TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    run(46000);
    EXPECT_EQ(added(0)->Status, 0);
    EXPECT_EQ(added(1)->Status, 2);
    EXPECT_EQ(std::string(tooltipmsgstr), "SET EMPTY");
}

}  // namespace
