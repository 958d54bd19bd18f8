// The mesh rebuild families run as the frame runs them (RunCommand(666, id, 0)) on scenes built
// in memory: the degenerate face elimination and the pack preparation, the curved patches, the
// tessellations and extrusion, the reductions and optimisers, the linearisations and clean-ups,
// with their refusals, variants and lines; and the reductions over the libcgal-demo meshes.
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/vector.h"
#include "editor/commands.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macroanswers.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/meshcommandtests.h"
#include "editor/tests/savedhooks.h"
#include "editor/undo.h"
#include "io/textureload.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/simplify.h"
#include "modelling/welding.h"
#include "pointcloud/heightfield.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace rebuildtests {

using namespace memoryscene;
using namespace meshcommandtests;

const std::string NO_FACES = "You must select faces before applying such an operations.";

// An object of the given positions and faces.
CObject3D* Mesh(const std::vector<CVector>& p, const std::vector<std::array<int, 3>>& f, const char* name = "mesh")
{
    CObject3D* o = new CObject3D;
    o->Init((int)p.size(), (int)f.size());
    for (size_t v = 0; v < p.size(); v++) {
        std::memset(&o->Vertices[v], 0, sizeof(CVertex));
        o->Vertices[v].Stok = p[v];
    }
    for (size_t k = 0; k < f.size(); k++) {
        std::memset(&o->Faces[k], 0, sizeof(CFace));
        o->Faces[k].Init(f[k][0], f[k][1], f[k][2]);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    return o;
}

void SelectFaces(CObject3D* o, std::initializer_list<int> faces)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    for (int f : faces) o->Faces[f].tag2 = 1;
}

struct MeshCommands : meshcommandtests::MeshCommandTest {
    static std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        for (int i = 0; i < ScriptEdit_Log.count; i++) out.push_back(ScriptEdit_Log.lines[i]);
        return out;
    }
};

// ------------------------------------------------------------------ degenerate faces, packing
TEST_F(MeshCommands, DegenerateFacesGoAndFacelessObjectsFollowTheMode)
{
    // A cube with a sliver on one edge (its three corners on a line) and a face folded back onto
    // the top face.
    CObject3D* cube = Box(vmake(1, 2, 3), 0, "kept name");
    const int n0 = cube->nFaces;
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> f;
    for (int v = 0; v < cube->nVertices; v++) p.push_back(cube->Vertices[v].Stok);
    for (int k = 0; k < cube->nFaces; k++) f.push_back({cube->Faces[k].v0, cube->Faces[k].v1, cube->Faces[k].v2});
    const CVector a = p[f[0][0]], b = p[f[0][1]];
    p.push_back(vmake((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2));
    f.push_back({f[0][0], (int)p.size() - 1, f[0][1]});
    FreeObject(cube);
    CObject3D* slivered = Mesh(p, f, "kept name");
    slivered->Coo = vmake(1, 2, 3);
    World(slivered);
    // Nothing but a line: three points on the x axis.
    World(Mesh({vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0)}, {{0, 1, 2}}, "line"));
    World(Mesh({vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0)}, {{0, 1, 2}}, "line2"));

    Scene.CurrentWorldObject = 0;
    run(302);
    EXPECT_EQ(world(0)->nFaces, n0);
    EXPECT_STREQ(world(0)->Name, "kept name");
    EXPECT_EQ(world(0)->Coo.y, 2.0f);
    EXPECT_TRUE(SoundObject(world(0)));
    // The line names the current object: a replay does no other.
    EXPECT_EQ(logged("DEGEN 0"), 1);
    EXPECT_EQ(logged("DEGEN"), 0);
    EXPECT_STREQ(tooltipmsgstr, "D.E.F.");

    // Alone, the line object stays, without faces; in a selection it goes.
    Scene.CurrentWorldObject = 1;
    run(302);
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_EQ(world(1)->nFaces, 0);
    EXPECT_STREQ(world(1)->Name, "line");
    EXPECT_EQ(logged("DEGEN 1"), 1);
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    ScriptEditClear();
    run(302);
    ASSERT_EQ(Scene.NbWorldObjects, 1);  // the faceless one and the selected line
    EXPECT_STREQ(world(0)->Name, "kept name");
    // The line names the objects done, then removes as the command did, so that a replay does
    // those alone.
    ASSERT_EQ(ScriptEdit_Log.count, 2);
    EXPECT_STREQ(ScriptEdit_Log.lines[0], "DEGEN 0 2");
    EXPECT_STREQ(ScriptEdit_Log.lines[1], "DEGEN REMOVE");

    // Added objects in multi-selection: refused.
    Added(Box(vmake(0, 0, 0)));
    TOGGLE_ADDED = 1;
    WorldObjectSelected[0] = 1;
    str_Attention[0] = 0;
    ScriptEditClear();
    run(302);
    EXPECT_EQ(str_Attention, NOTHING);
    EXPECT_EQ(logged("DEGEN"), 0);

    // Outside multi-selection the current added object alone, named in its list; without a
    // current object nothing is done and no line stays.
    TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 0;
    ScriptEditClear();
    run(302);
    EXPECT_EQ(logged("DEGEN ADDED 0"), 1);
    EXPECT_EQ(ScriptEdit_Log.count, 1);
    Scene.CurrentWorldObject = -1;
    ScriptEditClear();
    run(302);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
}

TEST_F(MeshCommands, DegenerateEliminationCancelledKeepsWhatItReplaced)
{
    for (int i = 0; i < 4; i++) World(Ball(1, 6, vmake((float)i * 3, 0, 0)));
    CObject3D* before[4];
    for (int i = 0; i < 4; i++) before[i] = world(i);
    TOGGLE_SELECTION = 1;
    for (int i = 0; i < 4; i++) WorldObjectSelected[i] = 1;
    // Calls: the bar's opening, then one per object: cancelled after the second object.
    InitProgressBar = InitProgressBarEditor;
    SetValueProgressBar = SetValueProgressBarEditor;
    EndProgressBar = EndProgressBarEditor;
    CancelAtProgressCall = 3;
    run(302);
    EXPECT_TRUE(LastCommandCancelled);
    EXPECT_NE(world(0), before[0]);
    EXPECT_NE(world(1), before[1]);
    EXPECT_EQ(world(2), before[2]);
    EXPECT_EQ(world(3), before[3]);
    // The line names the objects replaced, so that a replay does those alone.
    EXPECT_EQ(logged("DEGEN 0 1"), 1);
    EXPECT_EQ(logged("DEGEN"), 0);
    execute_undo();
    EXPECT_EQ(Scene.NbWorldObjects, 4);
}

TEST_F(MeshCommands, PackPreparationRemovesFacelessObjectsAndSnapsToTheGrid)
{
    World(Ball(1.3f, 10, vmake(0, 1, 0)));
    for (int k = 0; k < 3; k++) World(Mesh({vmake(0, 0, 0)}, {}, "empty"));
    // A flat object: its y stays.
    World(Mesh({vmake(0, 0.25f, 0), vmake(1, 0.25f, 0), vmake(0, 0.25f, 1.7f)}, {{0, 1, 2}}, "flat"));
    Added(Mesh({vmake(0, 0, 0)}, {}, "empty added"));
    Added(Ball(0.7f, 6));
    std::vector<CVector> lo, hi;
    auto box = [&](const CObject3D* o) {
        CVector mn = vmake(1e6f, 1e6f, 1e6f), mx = vmake(-1e6f, -1e6f, -1e6f);
        for (int v = 0; v < o->nVertices; v++) {
            const CVector& q = o->Vertices[v].Stok;
            mn = vmake(std::fmin(mn.x, q.x), std::fmin(mn.y, q.y), std::fmin(mn.z, q.z));
            mx = vmake(std::fmax(mx.x, q.x), std::fmax(mx.y, q.y), std::fmax(mx.z, q.z));
        }
        const CVector d = vmake((mx.x - mn.x) * 0.005f, (mx.y - mn.y) * 0.005f, (mx.z - mn.z) * 0.005f);
        lo.push_back(vmake(mn.x - d.x, mn.y - d.y, mn.z - d.z));
        hi.push_back(vmake(mx.x + d.x, mx.y + d.y, mx.z + d.z));
    };
    box(world(0));
    box(world(4));
    box(Scene.AddedObjects[1]);
    run(614);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_STREQ(world(1)->Name, "flat");
    const CObject3D* objects[3] = {world(0), world(1), Scene.AddedObjects[0]};
    for (int k = 0; k < 3; k++)
        for (int v = 0; v < objects[k]->nVertices; v++) {
            const CVector& q = objects[k]->Vertices[v].Stok;
            const float c[3] = {q.x, q.y, q.z}, l[3] = {lo[k].x, lo[k].y, lo[k].z}, h[3] = {hi[k].x, hi[k].y, hi[k].z};
            for (int a = 0; a < 3; a++) {
                if (h[a] == l[a]) {
                    EXPECT_EQ(c[a], l[a]);
                    continue;
                }
                const double s = ((double)c[a] - l[a]) / ((double)h[a] - l[a]) * 65535.0;
                EXPECT_NEAR(s, std::round(s), 0.02) << k << " " << v << " " << a;
                EXPECT_GE(s, -0.02);
                EXPECT_LE(s, 65535.02);
            }
        }
}

// ------------------------------------------------------------------ rebuilds
TEST_F(MeshCommands, CurvedPatchesOnTheWholeObjectOrItsSelectedFaces)
{
    World(Box(vmake(1, 2, 3)));
    Owned source(Box(vmake(0, 0, 0)));
    Owned whole(source->RTPatch2(-1.0f));
    Scene.CurrentWorldObject = 0;
    run(704);
    EXPECT_EQ(world(0)->nFaces, whole->nFaces);
    EXPECT_EQ(world(0)->Coo.z, 3.0f);
    EXPECT_TRUE(SoundObject(world(0)));
    EXPECT_EQ(logged("RTPATCH"), 1);  // the frame's: a second would patch twice on replay

    Clear();
    World(Box(vmake(1, 2, 3)));
    SelectFaces(world(0), {0, 1});
    CObject3D* copy = Box(vmake(0, 0, 0));
    SelectFaces(copy, {0, 1});
    for (int f = 0; f < copy->nFaces; f++) copy->Faces[f].tag = copy->Faces[f].tag2;
    Owned part(copy->RTPatchSelected2(1, -1.0f));
    FreeObject(copy);
    run(704);
    EXPECT_EQ(world(0)->nFaces, part->nFaces);
    EXPECT_LT(part->nFaces, whole->nFaces);
    for (int f = 0; f < world(0)->nFaces; f++) EXPECT_EQ(world(0)->Faces[f].tag2, 0);
}

TEST_F(MeshCommands, RoundTessellationCancelledOrWithAHeightImage)
{
    World(Ball(1, 6));
    Scene.CurrentWorldObject = 0;
    CObject3D* before = world(0);
    run(40210);  // no answer: the dialog is cancelled
    EXPECT_EQ(world(0), before);
    EXPECT_TRUE(lines().empty());

    QueueMacroAnswer("1400");
    run(40210);
    EXPECT_EQ(logged("TESSELATEROUND 0.200"), 1);
    EXPECT_NE(world(0), before);

    // A height image of one byte value: the line carries 0 and every vertex of the tessellated
    // object moves along its normal by (byte / 255 - 0.5) k + 1, k = 400 x 0.00125.
    static unsigned char byte;
    TessRoundC = [] {
        pv_var = 1;
        pv_var_scale = 1400;
        InfosRaw_x = InfosRaw_y = 2;
        InfosRaw_raw = (unsigned char*)std::malloc(4);
        std::memset(InfosRaw_raw, byte, 4);
        TessRoundDialog = 0;
    };
    for (int b : {128, 0, 255}) {
        SCOPED_TRACE(b);
        byte = (unsigned char)b;
        Clear();
        World(Ball(1, 6));
        Owned plain(world(0)->TesselateInf2(-0.0f));
        ScriptEditClear();
        run(40210);
        EXPECT_EQ(logged("TESSELATEROUND 0.000"), 1);
        const float d = ((float)b / 255.0f - 0.5f) * 0.5f + 1.0f;
        ASSERT_EQ(world(0)->nVertices, plain->nVertices);
        for (int v = 0; v < plain->nVertices; v += 7) {
            const CVertex& p = plain->Vertices[v];
            const CVector expected = vadd(p.Stok, vscale(p.Norm, d));
            EXPECT_LT(std::sqrt(vdist2(world(0)->Vertices[v].Stok, expected)), 1e-4f) << v;
        }
    }
}

TEST_F(MeshCommands, ExtrusionRefusalsAndModes)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    const int records = nb_Undo;
    run(608);
    EXPECT_EQ(str_Attention, NO_FACES);
    EXPECT_EQ(nb_Undo, records);  // no further record
    EXPECT_EQ(world(0)->nFaces, 12);

    SelectFaces(world(0), {2, 3});
    Scene.FaceSelectionMode = 1;
    run(608);
    EXPECT_GT(world(0)->nFaces, 12);
    EXPECT_TRUE(SoundObject(world(0)));
    EXPECT_EQ(nb_Undo, records + 1);
    EXPECT_EQ(Scene.VertexSelection, 1);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    EXPECT_EQ(logged("EXTRUSION"), 1);
    EXPECT_STREQ(tooltipmsgstr, "EXTRUDE FACES");
}

// ------------------------------------------------------------------ reductions, optimisers
TEST_F(MeshCommands, ReductionsShiftAndTheSelectionLine)
{
    TOGGLE_SELECTION = 1;
    World(Ball(1, 12));
    CObject3D* before = world(0);
    run(297);  // nothing selected: the line still
    EXPECT_EQ(world(0), before);
    EXPECT_EQ(logged("REDUCE"), 1);
    TOGGLE_SELECTION = 0;
    Scene.CurrentWorldObject = 0;
    for (bool shift : {false, true}) {
        Clear();
        World(Ball(1, 12));
        Owned expected(ReduceSimplyfier(world(0), shift ? 95 : 85));
        if (shift) run(297, {329});
        else run(297);
        EXPECT_EQ(world(0)->nFaces, expected->nFaces) << shift;
        EXPECT_TRUE(SoundObject(world(0)));
    }
}

TEST_F(MeshCommands, OptimisersOnEmptyAndFullFaceSelectionsKeepTheName)
{
    World(Box(vmake(0, 0, 0), 0, "named"));
    Scene.CurrentWorldObject = 0;
    Scene.FaceSelectionMode = 1;
    CObject3D* before = world(0);
    run(16608);
    EXPECT_EQ(str_Attention, std::string("You must selct faces in order to optimize."));
    EXPECT_EQ(world(0), before);

    SelectFaces(world(0), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    run(16608);
    EXPECT_EQ(world(0)->nFaces, 12);
    EXPECT_EQ(world(0)->nVertices, 36);  // every face its own corners: the object is the result
    EXPECT_STREQ(world(0)->Name, "named");

    Clear();
    World(Box(vmake(0, 0, 0), 0, "named"));
    SelectFaces(world(0), {0, 1});
    run(16608);
    EXPECT_EQ(world(0)->nFaces, 12);
    EXPECT_STREQ(world(0)->Name, "named");
    EXPECT_TRUE(SoundObject(world(0)));
    for (int id : {16062, 40085}) {
        Scene.FaceSelectionMode = 0;
        run(id);
        EXPECT_STREQ(world(0)->Name, "named") << id;
        EXPECT_TRUE(SoundObject(world(0))) << id;
    }
}

// ------------------------------------------------------------------ linearisation, clean-ups
TEST_F(MeshCommands, LinearisationsLeaveMorphKeyedObjects)
{
    for (bool multi : {false, true})
        for (int id : {40153, 265, 263, 16297, 16298, 16607}) {
            Clear();
            Owned cube(Box(vmake(0, 0, 0)));
            CObject3D* o = cube->Triangles();
            o->AddAsKey(o);
            World(o);
            Scene.CurrentWorldObject = 0;
            TOGGLE_SELECTION = multi;
            WorldObjectSelected[0] = 1;
            run(id);
            EXPECT_EQ(world(0), o) << id << " " << multi;
            EXPECT_EQ(world(0)->nVertices, 36) << id << " " << multi;
        }
}

TEST_F(MeshCommands, LinearisationVariants)
{
    // Two corners 0.005 apart: welded at SMALLF3 (Shift), not at SMALLF.
    auto split = [] {
        Clear();
        Owned cube(Box(vmake(0, 0, 0)));
        CObject3D* o = cube->Triangles();
        o->Vertices[0].Stok.x += 0.005f;
        World(o);
        Scene.CurrentWorldObject = 0;
    };
    split();
    run(265);
    const int plain = world(0)->nVertices;
    split();
    run(265, {329});
    EXPECT_EQ(world(0)->nVertices, plain - 1);
    // The same in face selection, all faces selected (the weld of the current object whatever the
    // mode).
    split();
    Scene.FaceSelectionMode = 1;
    SelectFaces(world(0), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    run(265, {329});
    EXPECT_EQ(world(0)->nVertices, plain - 1);
    // An added object's face selection welds at SMALLF, Shift or not.
    Clear();
    {
        Owned cube(Box(vmake(0, 0, 0)));
        CObject3D* o = cube->Triangles();
        o->Vertices[0].Stok.x += 0.005f;
        Added(o);
    }
    TOGGLE_ADDED = 1;
    SelectFaces(Scene.AddedObjects[0], {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    run(265, {329});
    EXPECT_EQ(Scene.AddedObjects[0]->nVertices, plain);
    TOGGLE_ADDED = 0;
    Scene.FaceSelectionMode = 0;

    // The face variant welds the selected faces' corners only.
    Clear();
    Owned cube(Box(vmake(0, 0, 0)));
    World(cube->Triangles());
    Scene.CurrentWorldObject = 0;
    Scene.FaceSelectionMode = 1;
    SelectFaces(world(0), {0, 1});
    Owned expected(ConvertLinearSel(world(0), SMALLF, SMALLF2 * 0.1f));
    run(40153);
    EXPECT_EQ(world(0)->nVertices, expected->nVertices);
    EXPECT_LT(world(0)->nVertices, 36);
    EXPECT_GT(world(0)->nVertices, 8);
    EXPECT_EQ(logged("LINEAR"), 1);  // the frame's: a second would weld twice on replay

    // Command and Shift on "Linear Approx": 0.99 x the smallest face edge, 10 x SMALLF2.
    Clear();
    World(Ball(1, 8));
    Owned approx(ConvertLinear(world(0), 0.99f * minDistanceVerticesFaces(world(0)), 10 * SMALLF2));
    Scene.FaceSelectionMode = 0;
    run(263, {329, 338});
    EXPECT_EQ(world(0)->nVertices, approx->nVertices);
    EXPECT_EQ(logged("LINEARAPPROX"), 1);

    // "Linearize Approximate More" with Command: the mapping threshold 80 x SMALLF3, not 8 x (a
    // corner whose mapping lies 0.5 from its coincident ones welds only at the looser one).
    Clear();
    {
        Owned cube(Box(vmake(0, 0, 0)));
        CObject3D* o = cube->Triangles();
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.x = o->Vertices[v].Map.y = 0;
        o->Vertices[0].Map.x = 0.5f;
        World(o);
    }
    Owned more(ConvertLinear(world(0), SMALLF, 80 * SMALLF3));
    Owned plainMore(ConvertLinear(world(0), SMALLF, 8 * SMALLF3));
    run(16298, {338});
    EXPECT_EQ(world(0)->nVertices, more->nVertices);
    EXPECT_NE(more->nVertices, plainMore->nVertices);
    EXPECT_EQ(logged("LINEARIZE"), 1);
}

TEST_F(MeshCommands, FaceDeletionAndCleanUps)
{
    World(Box(vmake(4, 5, 6), 2));
    Scene.CurrentWorldObject = 0;
    run(40152);
    EXPECT_EQ(str_Attention, NO_FACES);
    SelectFaces(world(0), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    run(40152);
    EXPECT_EQ(str_Attention, std::string("Too much faces selected."));
    EXPECT_EQ(world(0)->nFaces, 12);
    SelectFaces(world(0), {3, 7});
    run(40152);
    EXPECT_EQ(world(0)->nFaces, 10);
    EXPECT_EQ(world(0)->Coo.x, 4.0f);
    EXPECT_EQ(world(0)->Status, 2);
    for (int f = 0; f < 10; f++) EXPECT_EQ(world(0)->Faces[f].tag2, 0);
    EXPECT_EQ(logged("FACES DEL"), 1);  // the refused runs leave no line

    // "Until None" on a mesh without doubled edges: one pass, nothing removed.
    run(16042);
    EXPECT_EQ(world(0)->nFaces, 10);
    EXPECT_STREQ(tooltipmsgstr, "DELETE DOUBLE EDGES FULL");
    TOGGLE_SELECTION = 1;
    for (int id : {16041, 16042, 16043}) {
        str_Attention[0] = 0;
        run(id);
        EXPECT_EQ(str_Attention, NOTHING) << id;
    }
}

// Every command of these families on closed fixtures (a cube, a sphere) leaves sound objects.
TEST_F(MeshCommands, EveryCommandLeavesSoundObjects)
{
    const int ids[] = {302, 704, 305, 40151, 297, 16045, 16062, 40085, 16608, 40153, 265, 263, 16297, 16298,
                       16607, 40152, 16041, 16042, 16043, 57001};
    for (int id : ids)
        for (int face : {0, 1}) {
            Clear();
            World(Box(vmake(0, 0, 0)));
            World(Ball(1, 8));
            for (int i = 0; i < 2; i++) SelectFaces(world(i), {0, 3, 5});
            Scene.FaceSelectionMode = face;
            for (int i = 0; i < 2; i++) {
                Scene.CurrentWorldObject = i;
                run(id);
                EXPECT_TRUE(SoundObject(world(i))) << id << " face mode " << face << " object " << i;
            }
        }
}

// The reductions, the weld and the degenerate elimination over the closed meshes of the
// libcgal-demo archive: sound results, fewer faces for the reductions.
TEST_F(MeshCommands, RealMeshes)
{
    const int limit = cgalmesh::SANITIZED ? 1500 : 6000;
    int checked = 0, reduced = 0;
    for (const auto& group : cgalmesh::ClosedGroups(limit, 1, cgalmesh::SANITIZED ? 4 : 2))
        for (const std::string& name : group) {
            SCOPED_TRACE(name);
            for (int id : {297, 16045, 302, 40153}) {
                Clear();
                CObject3D* o = cgalmesh::Load(name);
                ASSERT_NE(o, nullptr);
                const int faces = o->nFaces;
                World(o);
                Scene.CurrentWorldObject = 0;
                run(id);
                EXPECT_TRUE(SoundObject(world(0))) << id;
                if (id == 297 || id == 16045) {
                    EXPECT_LE(world(0)->nFaces, faces) << id;
                    reduced += world(0)->nFaces < faces;
                }
                if (id == 302 || id == 40153) {
                    EXPECT_GT(world(0)->nFaces, faces / 2) << id;
                }
            }
            checked++;
        }
    EXPECT_GE(checked, 10);
    EXPECT_GE(reduced, checked);  // of the two reductions, at least one per mesh on the whole
}

}  // namespace rebuildtests
