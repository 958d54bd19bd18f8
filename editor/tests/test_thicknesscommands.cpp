// The thickness, smoothing group, subdivision, vertex layout, alteration and exchange commands:
// their scopes, refusals, variants and results, on spheres, grids and the closed meshes of the
// libcgal-demo archive.
#include "editor/tests/meshcommandtests.h"

#include "animation/bones/animclass.h"
#include "core/messages.h"
#include "editor/scriptcommand.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/recordbytes.h"
#include "modelling/subdivision.h"
#include "modelling/thickness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

struct ThicknessCommands : MeshCommandTest {
    // The textures these commands make or rebuild stay in their slots: no render device, so the GL
    // state of the process's other tests is left alone.
    struct NoDevice {
        C3DAPIBASE* device = Scene.RenderDevice;
        NoDevice() { Scene.RenderDevice = nullptr; }
        ~NoDevice() { Scene.RenderDevice = device; }
    } noDevice;
    static std::vector<float> positions(const CObject3D* o)
    {
        std::vector<float> p;
        for (int v = 0; v < o->nVertices; v++) p.push_back(o->Vertices[v].Stok.x), p.push_back(o->Vertices[v].Stok.y), p.push_back(o->Vertices[v].Stok.z);
        return p;
    }
};

// "Add Thickness to Object x2" in multi-selection says so, then thickens the current object.
TEST_F(ThicknessCommands, ThicknessInSelection)
{
    CObject3D* g = MappedGrid(3, 3, 0);
    const int faces = g->nFaces;
    Scene.CurrentWorldObject = World(g);
    TOGGLE_SELECTION = 1;
    run(15887);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_GT(world(0)->nFaces, faces);
    EXPECT_TRUE(SoundObject(world(0)));
}

// 16258 to 16260 do what 16255 to 16257 do; Shift turns the scan thickness's last argument to 1;
// multi-selection refuses them.
TEST_F(ThicknessCommands, ScanThickness)
{
    for (int k = 0; k < 3; k++)
        for (bool shiftHeld : {false, true}) {
            std::vector<float> got[2];
            for (int copy = 0; copy < 2; copy++) {
                SetUp();
                Scene.CurrentWorldObject = World(Ball(1, 8));
                run((copy ? 16258 : 16255) + k, shiftHeld ? std::initializer_list<int>{329} : std::initializer_list<int>{});
                got[copy] = positions(world(0));
            }
            EXPECT_EQ(got[0], got[1]) << k;
            Owned direct(Ball(1, 8));
            MakeThicknessScan(direct.o, k, shiftHeld ? 1 : 0);
            EXPECT_EQ(positions(direct.o), got[0]) << k << " shift " << shiftHeld;
        }
    SetUp();
    Scene.CurrentWorldObject = World(Ball(1, 8));
    const std::vector<float> before = positions(world(0));
    TOGGLE_SELECTION = 1;
    run(16256);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(positions(world(0)), before);
}

// "Dissociate Group": an object with morph keys is refused before its faces are looked at;
// without a tagged face the message; with one the tagged faces get vertices of their own.
TEST_F(ThicknessCommands, SmoothingGroup)
{
    CObject3D* g = MappedGrid(3, 3, 0);
    Scene.CurrentWorldObject = World(g);
    g->nKeys = 1;
    run(57204);
    EXPECT_STREQ(str_Attention, "Cannot apply to morph object.");
    g->nKeys = 0;
    run(57204);
    EXPECT_STREQ(str_Attention, "You must select a group of Faces.");
    const int vertices = g->nVertices;
    for (int f = 0; f < 6; f++) g->Faces[f].tag2 = 1;
    run(57204);
    EXPECT_GT(world(0)->nVertices, vertices);
    EXPECT_TRUE(SoundObject(world(0)));
}

// "Tesselate Faces": the message without tagged faces; the tagged faces cut in four, the faces
// beside them at the midpoints they share, the tags of the result cleared, the placement kept.
TEST_F(ThicknessCommands, TesselateFaces)
{
    CObject3D* g = MappedGrid(3, 3, 0);
    g->Coo = vmake(1, 2, 3);
    Scene.CurrentWorldObject = World(g);
    run(57009);
    EXPECT_STREQ(str_Attention, "You must select faces before applying such an operations.");
    for (int f = 0; f < 4; f++) g->Faces[f].tag2 = 1;
    run(57009);
    const CObject3D* r = world(0);
    // The faces beside them are cut at the midpoints they share: three pieces more.
    EXPECT_EQ(r->nFaces, 18 + 4 * 3 + 3);
    EXPECT_FLOAT_EQ(r->Coo.z, 3.0f);
    for (int f = 0; f < r->nFaces; f++) EXPECT_EQ(r->Faces[f].tag2, 0);
    EXPECT_TRUE(SoundObject(r));
}

// 16821 with 0 in the scale dialog ends without the tooltip; in multi-selection the message.
TEST_F(ThicknessCommands, AlterInside)
{
    Scene.CurrentWorldObject = World(Ball(1, 8));
    QueueMacroAnswer("values 0");
    run(16821);
    EXPECT_STRNE(tooltipmsgstr, "ALTERATION INSIDE");
    TOGGLE_SELECTION = 1;
    run(16821);
    EXPECT_STREQ(str_Attention, "Only applies to a single object.");
}

// "Exchange Added Object Index" on itself leaves the list, marks every object and records XCHG;
// on two objects they change places; refused in multi-selection.
TEST_F(ThicknessCommands, Exchange)
{
    CObject3D* a = Box(vmake(0, 0, 0), 0, "a");
    CObject3D* b = Box(vmake(3, 0, 0), 0, "b");
    World(a);
    World(b);
    a->Modified = b->Modified = 0;
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = 1;
    run(57278);
    EXPECT_EQ(world(0), a);
    EXPECT_EQ(world(1), b);
    EXPECT_EQ(a->Modified, 1);
    EXPECT_EQ(b->Modified, 1);
    EXPECT_EQ(logged("XCHG"), 1);
    Scene.PreviousWorldObject = 0;
    run(57278);
    EXPECT_EQ(world(0), b);
    EXPECT_EQ(world(1), a);
    TOGGLE_SELECTION = 1;
    run(57278);
    EXPECT_STREQ(str_Attention, "Can not be applied to selection.");
    EXPECT_EQ(world(0), b);
    TOGGLE_SELECTION = 0;

    // With keyframes, the tracks follow their objects: the base placement and every key.
    std::unique_ptr<anim_class> anim(new anim_class());
    ANIM_AllocateTracks(anim.get(), 4);
    anim->active = 1;
    anim->frame = 3;
    for (int k = 0; k < 2; k++) {
        anim->startPosition[k] = vmake((float)k, 0, 0);
        for (int f = 0; f < 4; f++) anim->positionKeys[k][f] = vmake((float)k, (float)f, 0);
    }
    anim_class* saved = Scene.AnimContainer;
    Scene.AnimContainer = anim.get();
    run(57278);
    Scene.AnimContainer = saved;
    EXPECT_EQ(world(0), a);
    EXPECT_FLOAT_EQ(anim->startPosition[0].x, 1.0f);
    for (int f = 0; f < 4; f++) {
        EXPECT_FLOAT_EQ(anim->positionKeys[0][f].x, 1.0f) << f;
        EXPECT_FLOAT_EQ(anim->positionKeys[1][f].x, 0.0f) << f;
    }
    ANIM_ReleaseTracks(anim.get());
}

// The smoothing subdivision: the current object replaced, its placement kept and its tags cleared;
// a cancel at the first progress call leaves the object as it was, and undo gives back the scene.
// Over a selection cancelled after two objects, those stay replaced and the line names them.
TEST_F(ThicknessCommands, Subdivision)
{
    CObject3D* s = Ball(1, 8);
    s->Coo = vmake(0, 4, 0);
    Scene.CurrentWorldObject = World(s);
    const int faces = s->nFaces;
    run(57013);
    EXPECT_FALSE(LastCommandCancelled);
    EXPECT_EQ(world(0)->nFaces, 4 * faces);
    EXPECT_FLOAT_EQ(world(0)->Coo.y, 4.0f);
    EXPECT_EQ(logged("NURBSLOW"), 1);
    CObject3D* was = world(0);
    // The editor's progress functions, whose calls the cancel counts (the fixture's saved hooks
    // put the test's back).
    InitProgressBar = InitProgressBarEditor;
    SetValueProgressBar = SetValueProgressBarEditor;
    EndProgressBar = EndProgressBarEditor;
    CancelAtProgressCall = 1;
    run(57011);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_EQ(world(0), was);
    EXPECT_EQ(world(0)->nFaces, 4 * faces);
    run(40086);
    run(40086);
    EXPECT_EQ(world(0)->nFaces, faces);

    for (int i = 1; i < 4; i++) World(Ball(1, 8, vmake(3.0f * (float)i, 0, 0)));
    CObject3D* before[4];
    for (int i = 0; i < 4; i++) before[i] = world(i);
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = WorldObjectSelected[3] = 1;
    ScriptEditClear();
    // Calls: the bar's opening, then one after each selected object.
    CancelAtProgressCall = 3;
    run(57013);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_NE(world(0), before[0]);
    EXPECT_EQ(world(1), before[1]);
    EXPECT_NE(world(2), before[2]);
    EXPECT_EQ(world(3), before[3]);
    EXPECT_EQ(logged("NURBSLOW 0 2"), 1);
    EXPECT_EQ(logged("NURBSLOW"), 0);
    run(40086);
    for (int i = 0; i < 4; i++) EXPECT_EQ(world(i)->nFaces, faces) << i;

    // The log without room for the command's line: the line before it, an older command's, stays.
    ScriptEditClear();
    while (ScriptEditAppend("NURBSLOW")) {
    }
    const int lines = ScriptEdit_Log.count;
    CObject3D* first = world(0);
    CancelAtProgressCall = 3;
    run(57013);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_NE(world(0), first);
    ASSERT_EQ(ScriptEdit_Log.count, lines);
    EXPECT_STREQ(ScriptEdit_Log.lines[lines - 1], "NURBSLOW");
}

// A subdivision of tagged faces logs a line that keeps the tags, as the plain one resets them
// first: "NURBS TAGGED" on the current object, the objects done named over a selection.
TEST_F(ThicknessCommands, SubdivisionOfTaggedFacesLogsALineKeepingThem)
{
    const struct {
        int id;
        bool selection;
        const char* line;
    } cases[] = {
        {57011, false, "NURBS TAGGED"},
        {57013, false, "NURBSLOW TAGGED"},
        {57011, true, "NURBS 0 2"},
        {57013, true, "NURBSLOW 0 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SetUp();
        for (int i = 0; i < 3; i++) World(Ball(1, 8, vmake(3.0f * (float)i, 0, 0)));
        const int faces = world(0)->nFaces;
        world(0)->Faces[0].tag2 = world(0)->Faces[1].tag2 = 1;
        Scene.CurrentWorldObject = 0;
        if (c.selection) {
            TOGGLE_SELECTION = 1;
            WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
        }
        ScriptEditClear();
        run(c.id);
        EXPECT_FALSE(LastCommandCancelled);
        EXPECT_LT(world(0)->nFaces, 2 * faces);  // the two tagged faces alone subdivided
        ASSERT_EQ(ScriptEdit_Log.count, 1);
        EXPECT_STREQ(ScriptEdit_Log.lines[0], c.line);
    }
}

// The subdivision's cancel polls on the command worker, and the one at which the test raises the
// command's cancel (as Escape would while that object is subdivided), 0 for none. Read by the test
// after the worker is joined.
int polls = 0, cancelAtPoll = 0;
bool cancelAtChosenPoll()
{
    if (++polls == cancelAtPoll) COMMAND_CANCEL.store(true, std::memory_order_release);
    return COMMAND_CANCEL.load(std::memory_order_acquire);
}

// The smoothing subdivision over a selection of three meshes of the archive, cancelled at each of
// the polls of the second one's subdivision: the first (small: it has only to be done before the
// cancel) stays subdivided, the second (reordered and tagged by a run) and the third stay byte for
// byte as they were, and the line "NURBS 0" replayed on the three meshes gives the cancelled scene
// (replayed once: the replay cancels nothing, so it is the same for every poll).
TEST_F(ThicknessCommands, SubdivisionCancelledInsideAnObject)
{
    const char* names[] = {"eight", "elephant", "knot1"};
    auto load = [&names] {
        for (const char* name : names) World(cgalmesh::Load(name));
        TOGGLE_SELECTION = 1;
        for (int i = 0; i < 3; i++) WorldObjectSelected[i] = 1;
    };
    auto scene = [] { return std::vector<std::vector<char>>{testsupport::RecordBytes(world(0)), testsupport::RecordBytes(world(1)), testsupport::RecordBytes(world(2))}; };
    struct Hooked {
        bool (*saved)() = SubdivisionCancelled;
        Hooked() { SubdivisionCancelled = cancelAtChosenPoll; }
        ~Hooked() { SubdivisionCancelled = saved; }
    } hooked;
    // The polls of the first object's subdivision and of the second's.
    int first = 0, second = 0;
    for (int* counted : {&first, &second}) {
        Owned o(cgalmesh::Load(names[counted == &first ? 0 : 1]));
        ASSERT_NE(o.o, nullptr);
        polls = cancelAtPoll = 0;
        Owned r(nurbs(o.o));
        *counted = polls;
    }
    ASSERT_GE(second, 4);
    SetUp();
    load();
    ASSERT_NE(world(2), nullptr);
    const std::vector<std::vector<char>> before = scene();
    memoryscene::Clear();
    modes();
    load();
    TOGGLE_SELECTION = 0;
    char line[] = "NURBS 0";
    EXPECT_TRUE(script_command(line, &Scene));
    const std::vector<std::vector<char>> replayed = scene();
    for (int at = first + 1; at <= first + second; at++) {
        SCOPED_TRACE(at - first);
        SetUp();
        load();
        CObject3D* was[3] = {world(0), world(1), world(2)};
        polls = 0;
        cancelAtPoll = at;
        run(57011);
        cancelAtPoll = 0;
        EXPECT_TRUE(LastCommandCancelled);
        EXPECT_NE(world(0), was[0]);
        const std::vector<std::vector<char>> cancelled = scene();
        for (int i : {1, 2}) {
            EXPECT_EQ(world(i), was[i]) << i;
            EXPECT_TRUE(cancelled[(size_t)i] == before[(size_t)i]) << i;
        }
        EXPECT_EQ(logged("NURBS 0"), 1);
        for (int i = 0; i < 3; i++) EXPECT_TRUE(cancelled[(size_t)i] == replayed[(size_t)i]) << i;
    }
}

// The subdivision and the thickness of scans on the closed meshes of the archive: sound objects
// without NaN.
TEST_F(ThicknessCommands, RealMeshes)
{
    const int limit = cgalmesh::SANITIZED ? 800 : 3000;
    int checked = 0;
    for (const auto& group : cgalmesh::ClosedGroups(limit, 1, cgalmesh::SANITIZED ? 6 : 3))
        for (const std::string& name : group) {
            SCOPED_TRACE(name);
            for (int id : {57013, 57009, 16256, 57204}) {
                SetUp();
                CObject3D* o = cgalmesh::Load(name);
                ASSERT_NE(o, nullptr);
                Scene.CurrentWorldObject = World(o);
                for (int f = 0; f < o->nFaces; f += 3) o->Faces[f].tag2 = 1;
                run(id);
                EXPECT_TRUE(SoundObject(world(0))) << id;
                EXPECT_FALSE(cgalmesh::HasNaN(world(0))) << id;
            }
            checked++;
        }
    EXPECT_GE(checked, cgalmesh::SANITIZED ? 4 : 8);
}

}  // namespace

namespace {

using meshcommandtests::Ball;
using meshcommandtests::Owned;
using meshcommandtests::SoundObject;

// The subdivision leaves by its failure path when a cancel stands, and the source stays whole, in
// its order: a small sphere, and the archive's elephant, large enough to be reordered before the
// subdivision.
TEST(SubdivisionCancel, NullAndTheSourceKept)
{
    for (auto level : {nurbs, nurbslow})
        for (bool large : {false, true}) {
            Owned o(large ? cgalmesh::Load("elephant") : Ball(1, 8));
            ASSERT_NE(o.o, nullptr);
            Owned was(o->Duplicate2());
            COMMAND_CANCEL = true;
            CObject3D* r = level(o.o);
            COMMAND_CANCEL = false;
            EXPECT_EQ(r, nullptr);
            ASSERT_EQ(o->nFaces, was->nFaces);
            ASSERT_EQ(o->nVertices, was->nVertices);
            EXPECT_TRUE(SoundObject(o.o));
            int moved = 0;
            for (int v = 0; v < o->nVertices; v++) moved += std::memcmp(&o->Vertices[v].Stok, &was->Vertices[v].Stok, sizeof(CVector)) != 0;
            for (int f = 0; f < o->nFaces; f++) {
                const CFace &a = o->Faces[f], &b = was->Faces[f];
                moved += a.v0 != b.v0 || a.v1 != b.v1 || a.v2 != b.v2 || a.tag != b.tag || a.tag2 != b.tag2;
            }
            EXPECT_EQ(moved, 0) << large;
        }
}

}  // namespace
