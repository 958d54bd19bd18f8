// The selection transforms of the macro language and the transform commands (step, fixed,
// centring, baking, alignment) run as the frame runs them, on scenes built in memory.
#include "editor/selectiontransforms.h"

#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/pathkeys.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/savedhooks.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/shaping.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace transformtests {

using namespace memoryscene;

// Messages caught by the POK_INFO hook that SetUp installs, oldest first. SetUp empties the list,
// so its size counts the messages of the running test alone.
std::vector<std::string> infos;

// The edit modes are globals that outlive a test, so they go back to a neutral state here: no mode
// on, index -1 for no shape, light or object, and no object selected. A test then switches on just
// what it needs. The light and frame counts are not reset here; tests that change them put them
// back themselves.
void resetModes()
{
    TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_GREEN = TOGGLE_AMPOULES = TOGGLE_TREEEDIT = 0;
    TOGGLE_SELECTSHAPE = TOGGLE_SELECTPATHS = 0;
    SELECTSHAPE = -1;
    SelectedLight = -1;
    Scene.VertexSelection = Scene.FaceSelectionMode = Scene.FaceCreationMode = 0;
    Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
    Scene.RenderMode = 0;
    std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
    // Held keys, by their index in TabKeys. In the tests below 32 is Space, 329 Shift, 332 Ctrl,
    // 335 Option and 118 the V key. A test that holds another key has to be matched by an entry
    // here, or a failed assertion could leave the key down for the next test.
    for (int k : {32, 86, 118, 329, 332, 335}) TabKeys[k] = 0;
    str_Attention[0] = 0;
}

// Fixture that gives a test an empty scene, neutral modes, an empty undo history and an empty
// macro log, with the editor's own undo functions hooked in. Commands can then be checked by their
// effect, their logged line and their undo.
struct Transforms : ::testing::Test {
    SavedEditorHooks saved;
    // Initialised when the fixture is constructed, before SetUp replaces POK_INFO, so it holds the
    // handler that TearDown has to put back.
    void (*savedInfo)(const char*) = POK_INFO;
    void SetUp() override
    {
        Clear();
        resetModes();
        FreeUndo();
        InitUndo();
        MemoryStrReset();
        ScriptEditClear();
        // A lambda without captures converts to a plain function pointer, which the hook needs.
        // The lines therefore land in the global ScriptEdit_Log, where logLines reads them.
        ADDSCRIPT_LINE = [](const char* line) { ScriptEditAppend(line); };
        // The undo hooks point at the real editor functions, so that execute_undo has a recorded
        // state to return to in the step test.
        backup_undo = backup_undo_editor;
        backup_undo_replaced = backup_undo_replaced_editor;
        infos.clear();
        // Building a std::string from a null pointer is undefined, so a null message is kept as an
        // empty string.
        POK_INFO = [](const char* t) { infos.push_back(t ? t : ""); };
    }
    void TearDown() override
    {
        Clear();
        resetModes();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        POK_INFO = savedInfo;
    }
};

// Full widths along the axes, not half widths: a box from -2 to 2 gives 4. Tests that reason in
// half widths divide by two.
CVector extentsOf(const CObject3D* o) { return Extents(o); }

// Copies the local positions (Stok), before Coo and Rot apply. Being a copy, the list stays as it
// was while a command rewrites the vertices in place, so it can serve as the "before" picture.
std::vector<CVector> positions(const CObject3D* o)
{
    std::vector<CVector> p;
    for (int v = 0; v < o->nVertices; v++) p.push_back(o->Vertices[v].Stok);
    return p;
}

// Largest distance between vertices of equal index; a small result means that no compared vertex
// moved noticeably. Indices beyond the shorter list are not compared, and two empty lists give 0.
float farthest(const std::vector<CVector>& a, const std::vector<CVector>& b)
{
    float d = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) d = std::fmax(d, vsub(a[i], b[i]).Norme());
    return d;
}

// Copies the macro log in order, with an empty string for a null slot, so that a whole log can be
// compared with one expected list. Such a comparison also catches surplus lines.
std::vector<std::string> logLines()
{
    std::vector<std::string> out;
    for (int i = 0; i < ScriptEdit_Log.count; i++) out.push_back(ScriptEdit_Log.lines[i] ? ScriptEdit_Log.lines[i] : "");
    return out;
}

CTree* biped()
{
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Biped();
    return t;
}

// A flat 4 x 4 quad in the x-z plane (y 0), two faces.
CObject3D* flatQuad()
{
    CObject3D* o = Box(vmake(0, 0, 0));
    // The box corners lie at 1 on either side of the centre, so doubling x and z gives the width
    // of 4. Zeroing y leaves an extent of exactly 0, the case in which a scale factor cannot be
    // found by dividing by the extent.
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Stok.x *= 2;
        o->Vertices[v].Stok.z *= 2;
        o->Vertices[v].Stok.y = 0;
    }
    return o;
}

// ------------------------------------------------------------------ the selection transforms
TEST_F(Transforms, MoveGoesToTheFirstTargetOfTheModes)
{
    World(Box(vmake(1, 2, 3)));
    Render.Lights[0].Position = vmake(5, 5, 5);
    // Each row gives the modes and where the object and the light must stand after a move of 1
    // along x. The object starts at (1, 2, 3) and the light at (5, 5, 5), so whichever of them is
    // the target shows 1 more in x.
    struct Case {
        const char* name;
        int current, lights, tree;
        CVector object, light;
    } cases[] = {
        {"the current object", 0, 0, 0, {2, 2, 3}, {5, 5, 5}},
        {"light editing: the light only", 0, 1, 0, {1, 2, 3}, {6, 5, 5}},
        {"no current object: not even the light", -1, 1, 0, {1, 2, 3}, {5, 5, 5}},
        {"tree editing: the tree only", 0, 0, 1, {1, 2, 3}, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        // Both placements are set afresh for every row, because a move adds to what the row before
        // left.
        Scene.WorldObjects[0]->Coo = vmake(1, 2, 3);
        Render.Lights[0].Position = vmake(5, 5, 5);
        Scene.CurrentWorldObject = c.current;
        TOGGLE_AMPOULES = c.lights;
        SelectedLight = c.lights ? 0 : -1;
        TOGGLE_TREEEDIT = c.tree;
        Scene.WorldTrees[0] = c.tree ? biped() : nullptr;
        const CVector t0 = c.tree ? Scene.WorldTrees[0]->Root->Translation : vmake(0, 0, 0);
        script_MoveSelectedWO(&Scene, 1, 0, 0);
        EXPECT_LT(vsub(Scene.WorldObjects[0]->Coo, c.object).Norme(), 1e-6) << c.name;
        EXPECT_LT(vsub(Render.Lights[0].Position, c.light).Norme(), 1e-6) << c.name;
        FreeTree(Scene.WorldTrees[0]);
        (void)t0;
    }
    resetModes();
    // A displacement that is not a number changes nothing.
    Scene.CurrentWorldObject = 0;
    Scene.WorldObjects[0]->Coo = vmake(1, 2, 3);
    script_MoveSelectedWO(&Scene, NAN, 0, 0);
    // Had the NaN reached Coo, the norm would be NaN too, and a comparison with NaN is false, so
    // the check would fail as wanted.
    EXPECT_LT(vsub(Scene.WorldObjects[0]->Coo, vmake(1, 2, 3)).Norme(), 1e-6);
}

TEST_F(Transforms, PlantEditingWinsOverLightEditing)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    // Plant and light modes are both on and a light is selected. The move must stop at the plant
    // branch even though that branch finds nothing to move, and must not fall through to the light
    // or the object.
    TOGGLE_GREEN = 1;
    TOGGLE_AMPOULES = 1;
    SelectedLight = 0;
    Render.Lights[0].Position = vmake(5, 5, 5);
    script_MoveSelectedWO(&Scene, 1, 0, 0);
    // No plant in the slot: nothing at all moves, the light least of all.
    EXPECT_LT(vsub(Render.Lights[0].Position, vmake(5, 5, 5)).Norme(), 1e-6);
    EXPECT_LT(vsub(Scene.WorldObjects[0]->Coo, vmake(0, 0, 0)).Norme(), 1e-6);
}

TEST_F(Transforms, RotationOfSelectedVertices)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    Scene.CurrentWorldObject = 0;
    Scene.VertexSelection = 1;
    const std::vector<CVector> before = positions(o);
    // A lone vertex is its own centroid.
    o->Vertices[3].tag2 = 1;
    script_RotSelectedWO(&Scene, 0, 90, 0);
    EXPECT_LT(farthest(positions(o), before), 1e-5);
    // Two vertices turn about their middle, the others stay.
    o->Vertices[0].tag2 = 1;
    // A turn about the midpoint of two points leaves that midpoint in place whatever the angle.
    // Comparing the midpoints before and after therefore tests the centre of rotation without
    // working out the new positions.
    const CVector mid = vscale(vadd(o->Vertices[0].Stok, o->Vertices[3].Stok), 0.5f);
    script_RotSelectedWO(&Scene, 0, 180, 0);
    const CVector m2 = vscale(vadd(o->Vertices[0].Stok, o->Vertices[3].Stok), 0.5f);
    EXPECT_LT(vsub(mid, m2).Norme(), 1e-4);
    for (int v = 0; v < o->nVertices; v++)
        if (!o->Vertices[v].tag2) {
            EXPECT_LT(vsub(o->Vertices[v].Stok, before[(size_t)v]).Norme(), 1e-6) << v;
        }
    // Outside vertex mode the angles go to the object's rotation.
    Scene.VertexSelection = 0;
    script_RotSelectedWO(&Scene, 10, 20, 30);
    EXPECT_LT(vsub(o->Rot, vmake(10, 20, 30)).Norme(), 1e-6);
}

TEST_F(Transforms, TwoRotatedObjectsBakedAboutTheirCommonBox)
{
    World(Box(vmake(-3, 0, 0), 0, "a"));
    World(Box(vmake(3, 0, 0), 0, "b"));
    Scene.WorldObjects[0]->Rot = vmake(0, 0, 30);
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    std::vector<std::vector<CVector>> world;
    for (int i = 0; i < 2; i++) {
        // Calculate fills Calc with the vertices as placed by Rot and Coo. It has to run before
        // the command, since these world positions are the input of the expected result.
        Scene.WorldObjects[i]->Calculate();
        std::vector<CVector> w;
        for (int v = 0; v < Scene.WorldObjects[i]->nVertices; v++) w.push_back(Scene.WorldObjects[i]->Vertices[v].Calc);
        world.push_back(w);
    }
    // The bounds start inverted, so the first point replaces them. Turned 30 degrees about z, box
    // a reaches 1.366 from its centre, to x -4.366, while box b ends at x 4. The common centre is
    // then at x -0.183, not 0, which tells a turn about the common box from one about the origin.
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f);
    for (const auto& w : world)
        for (const CVector& p : w)
            lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)),
                hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    const CVector c = vscale(vadd(lo, hi), 0.5f);
    script_RotSelectedWOm(&Scene, 0, 90, 0);
    // Reference transform, built in the order in which a point passes through it: the common
    // centre goes to the origin, the turn is made, and the centre goes back. Another order would
    // turn about a different point.
    CMatrix M;
    M.Id();
    M.Translation(vscale(c, -1));
    M.RotationDegre(0, 90, 0);
    M.Translation(c);
    for (int i = 0; i < 2; i++) {
        CObject3D* o = Scene.WorldObjects[i];
        EXPECT_LT(o->Rot.Norme(), 1e-6) << i;
        std::vector<CVector> now;
        // With Rot checked to be zero just above, a vertex's world position is simply its local
        // position plus Coo.
        for (int v = 0; v < o->nVertices; v++) now.push_back(vadd(o->Vertices[v].Stok, o->Coo));
        std::vector<CVector> want;
        for (const CVector& p : world[(size_t)i]) want.push_back(vmulPoint(p, M));
        EXPECT_LT(farthest(now, want), 1e-4) << i;
    }
    // The object's own position must travel round the common centre as well, not just its
    // vertices.
    EXPECT_LT(vsub(Scene.WorldObjects[0]->Coo, vmulPoint(vmake(-3, 0, 0), M)).Norme(), 1e-4);
}

TEST_F(Transforms, ScaleByIncrements)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    // Dividing by the size of x brings each corner from 1 to 2 on every axis, so the box is 4 wide
    // and its half width is 2, which keeps the expected factors simple.
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vscale(o->Vertices[v].Stok, 2.0f / std::fabs(o->Vertices[v].Stok.x));
    World(o);
    World(flatQuad());
    Scene.CurrentWorldObject = 0;
    ASSERT_NEAR(extentsOf(o).x, 4, 1e-5);
    script_ScaleSelectedWO(&Scene, 1, 0, 0);
    EXPECT_NEAR(extentsOf(o).x, 6, 1e-4);  // 2 grows to 3: x 1.5
    EXPECT_NEAR(extentsOf(o).y, 4, 1e-4);
    // A flat object keeps y factor 1.
    Scene.CurrentWorldObject = 1;
    script_ScaleSelectedWO(&Scene, 0, 5, 0);
    // An increment of 5 on a half extent of 0 has no finite factor. With factor 1 the heights stay
    // 0 instead of turning into NaN.
    EXPECT_NEAR(extentsOf(Scene.WorldObjects[1]).y, 0, 1e-6);
    // Light editing: the first distance factor times x * y * z.
    TOGGLE_AMPOULES = 1;
    SelectedLight = 2;
    Render.SetLightPoint(2, vmake(0, 1, 0), 1, 1, 1, 2.0f, 50);
    script_ScaleSelectedWO(&Scene, 2, 3, 1);
    // The light was set with a distance factor of 2.0, and 2.0 * (2 * 3 * 1) = 12.
    EXPECT_NEAR(Render.Lights[2].Attenuation, 12.0f, 1e-4);
}

TEST_F(Transforms, FactorScaleRefusesTreesAndTouchesKeySlotsBelow256)
{
    World(Box(vmake(0, 0, 0), 0, "a"));
    World(Box(vmake(0, 0, 0), 0, "b"));
    // A tree on object 0 is enough for the factor scale to leave its vertices alone.
    Scene.WorldTrees[0] = biped();
    Scene.CurrentWorldObject = 0;
    const std::vector<CVector> a0 = positions(Scene.WorldObjects[0]);
    script_ScaleSelectedWOa(&Scene, 2, 2, 2);
    EXPECT_LT(farthest(positions(Scene.WorldObjects[0]), a0), 1e-6);
    // Without a tree: the node list's pivots and key slots 0 to 255.
    CNode node;
    node.Pivot = vmake(1, 1, 1);
    for (CVector& k : node.KeyTranslation) k = vmake(1, 1, 1);
    Scene.Nodes[1][0] = &node;
    Scene.NbNodes[1] = 1;
    Scene.CurrentWorldObject = 1;
    script_ScaleSelectedWOa(&Scene, 2, 3, 4);
    EXPECT_LT(vsub(node.Pivot, vmake(2, 3, 4)).Norme(), 1e-6);
    EXPECT_LT(vsub(node.KeyTranslation[0], vmake(2, 3, 4)).Norme(), 1e-6);
    EXPECT_LT(vsub(node.KeyTranslation[255], vmake(2, 3, 4)).Norme(), 1e-6);
    // Slot 256 is the first one beyond the scaled range. It was filled with 1 like the others, so
    // a loop running one slot too far would show here.
    EXPECT_LT(vsub(node.KeyTranslation[256], vmake(1, 1, 1)).Norme(), 1e-6);
    // Object 0 was refused its scale above and still has the original size, so it serves as the
    // measure for object 1, whose z factor is 4.
    EXPECT_NEAR(extentsOf(Scene.WorldObjects[1]).z, 4 * extentsOf(Scene.WorldObjects[0]).z, 1e-4);
    // The node is a local variable and dies when the test body ends, before TearDown runs Clear.
    // The slot and the count must be emptied first, or the scene would keep a pointer to a dead
    // node.
    Scene.Nodes[1][0] = nullptr;
    Scene.NbNodes[1] = 0;
}

TEST_F(Transforms, RawMirrorKeepsTheWinding)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    Scene.CurrentWorldObject = 0;
    std::vector<int> faces;
    // The corners are stored flat, with face f at 3 * f to 3 * f + 2, which is the indexing of the
    // checks below.
    for (int f = 0; f < o->nFaces; f++) faces.insert(faces.end(), {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2});
    const std::vector<CVector> before = positions(o);
    script_ScaleSelectedWOraw(&Scene, -1, 1, 1);
    for (int f = 0; f < o->nFaces; f++) {
        EXPECT_EQ(o->Faces[f].v0, faces[(size_t)3 * f]);
        EXPECT_EQ(o->Faces[f].v1, faces[(size_t)3 * f + 1]);
        EXPECT_EQ(o->Faces[f].v2, faces[(size_t)3 * f + 2]);
    }
    // A single negative factor mirrors the shape, so with the corner order unchanged the faces
    // point the other way round. The raw scale leaves it at that; turning the winding is the work
    // of InvSelectedWOaa, tested next.
    for (int v = 0; v < o->nVertices; v++) EXPECT_FLOAT_EQ(o->Vertices[v].Stok.x, -before[(size_t)v].x);
}

TEST_F(Transforms, ReWindingTaggedOrEveryFace)
{
    for (int tagged : {0, 1}) {
        Clear();
        CObject3D* o = Box(vmake(0, 0, 0));
        World(o);
        Scene.CurrentWorldObject = 0;
        if (tagged) o->Faces[4].tag2 = 1;
        std::vector<int> v1;
        for (int f = 0; f < o->nFaces; f++) v1.push_back(o->Faces[f].v1);
        InvSelectedWOaa(&Scene);
        int swapped = 0;
        // Reversing a triangle exchanges two of its corners. A changed v1 is taken as the sign of
        // it, so the sum counts the reversed faces.
        for (int f = 0; f < o->nFaces; f++) swapped += o->Faces[f].v1 != v1[(size_t)f];
        // One tagged face limits the command to that face; with no tag at all it takes every face
        // of the object.
        EXPECT_EQ(swapped, tagged ? 1 : o->nFaces) << tagged;
        if (tagged) {
            EXPECT_NE(o->Faces[4].v1, v1[4]);
        }
    }
}

TEST_F(Transforms, GroupScaleMovesPositionsOnlyWhenAsked)
{
    CObject3D* o = Box(vmake(2, 0, 0));
    World(o);
    Scene.CurrentWorldObject = 0;
    const std::vector<CVector> before = positions(o);
    // The last argument is 1: the position moves away from the centre and the vertices keep their
    // size. On y and z the increment is 0, giving (0 + 4) / 4 = 1, so nothing changes there.
    script_ScaleSelectedWOmulti(&Scene, 4, 0, 0, 4, 4, 4, vmake(0, 0, 0), 1);
    EXPECT_LT(farthest(positions(o), before), 1e-6);
    EXPECT_NEAR(o->Coo.x, 4, 1e-5);  // factor (4 + 4) / 4 = 2 away from the centre
    // With 0 as last argument the vertices scale too. Height has factor 1, so the y extent still
    // shows the original size, and the x extent must be twice that.
    script_ScaleSelectedWOmulti(&Scene, 4, 0, 0, 4, 4, 4, vmake(0, 0, 0), 0);
    EXPECT_NEAR(extentsOf(o).x, 2 * extentsOf(Scene.WorldObjects[0]).y, 1e-4);
    // A centre that is not a number changes nothing.
    const CVector p = o->Coo;
    script_ScaleSelectedWOmulti(&Scene, 4, 0, 0, 4, 4, 4, vmake(NAN, 0, 0), 0);
    EXPECT_LT(vsub(o->Coo, p).Norme(), 1e-6);
}

TEST_F(Transforms, VertexStretchAlongAnAxis)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 1;
    // Delta 0: the vertices stay, normals and flag still done.
    const std::vector<CVector> before = positions(o);
    // Cleared beforehand so that the check below proves that this very call sets the flag, even
    // though a delta of 0 moves no vertex.
    o->Modified = 0;
    script_ScaleVertices(o, vmake(1, 0, 0), 0);
    EXPECT_LT(farthest(positions(o), before), 1e-6);
    EXPECT_EQ(o->Modified, 1);
    // Delta R doubles the x extent about the centroid.
    const float R = o->CalculateRadius();
    script_ScaleVertices(o, vmake(1, 0, 0), R);
    EXPECT_NEAR(extentsOf(o).x, 2 * extentsOf(o).y, 1e-3);
    // A NaN centroid: the message and nothing else.
    o->Vertices[0].Stok.x = NAN;
    // Cleared again, so that a refused stretch can be seen to return before it marks the object as
    // modified.
    o->Modified = 0;
    script_ScaleVertices(o, vmake(1, 0, 0), 1);
    // The count covers the whole test so far, so it also shows that the two valid stretches above
    // gave no message. ASSERT stops the test here if the list is empty, since infos[0] would then
    // be out of range.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0], "Nan found in vertices, can not proceed. Clean the mesh.");
    EXPECT_EQ(o->Modified, 0);
    // An axis that is not a number changes nothing.
    o->Vertices[0].Stok.x = -1;
    // A new snapshot is needed, because the stretch has widened the box and vertex 0 was just
    // given a finite x by hand. The NaN axis is then the only bad input left.
    const std::vector<CVector> kept = positions(o);
    script_ScaleVertices(o, vmake(NAN, 0, 0), 1);
    EXPECT_LT(farthest(positions(o), kept), 1e-6);
}

TEST_F(Transforms, PrincipalAxisOfVerticesAlongX)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Stok = vmake((float)v, 0, 0);
        o->Vertices[v].tag2 = 1;
    }
    CalculateAxisVertexCloud(o);
    float best = 0;
    // Which of the three axes receives the main direction, and with which sign, is left open. It
    // is enough that one of them has an x component of size 1.
    for (const CVector& a : {AxisX, AxisY, AxisZ}) best = std::fmax(best, std::fabs(a.x));
    EXPECT_NEAR(best, 1, 1e-4);
    // The object was never handed to the scene, so the test frees it itself.
    FreeObject(o);
}

TEST_F(Transforms, VertexMoveOfAQuarterWithKeysFollowing)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    o->nKeys = 1;
    // A morph key holds six floats for each vertex, position then normal, with vertex v starting
    // at 6 * v. The copy below makes the key equal to the base shape, so key and base can be
    // compared directly after the move.
    o->Keys[0] = new float[6 * (size_t)o->nVertices]();
    for (int v = 0; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        const CVector& n = o->Vertices[v].Norm;
        float* r = o->Keys[0] + 6 * v;
        r[0] = p.x, r[1] = p.y, r[2] = p.z, r[3] = n.x, r[4] = n.y, r[5] = n.z;
    }
    o->Vertices[0].tag2 = 1;
    const CVector p0 = o->Vertices[0].Stok;
    script_MoveVertices(o, vmake(4, 0, 0));
    // The vertex goes a quarter of the vector given: 4 along x moves it by 1.
    EXPECT_LT(vsub(o->Vertices[0].Stok, vadd(p0, vmake(1, 0, 0))).Norme(), 1e-5);
    // The key's normal equals the base one: the key moves the same.
    EXPECT_LT(vsub(vmake(o->Keys[0][0], o->Keys[0][1], o->Keys[0][2]), o->Vertices[0].Stok).Norme(), 1e-4);
    EXPECT_LT(vsub(o->Vertices[1].Stok, positions(o)[1]).Norme(), 1e-6);
}

// ------------------------------------------------------------------ the step commands
TEST_F(Transforms, StepsTheirCoarseFormsAndKeyLines)
{
    // A row holds the command, the keys held, the placement expected from a start at zero and the
    // macro line. The plain position step is 0.05; Space makes it 1 and Option 4. Ctrl with Space
    // adds its word to the line but leaves the step at 1. A turn goes from 1 degree to 10 with
    // Space. TPOSX lowers x and TNEGX raises it.
    struct Case {
        int id;
        std::vector<int> keys;
        CVector coo, rot;
        const char* line;
    } cases[] = {
        {40045, {}, {-0.05f, 0, 0}, {0, 0, 0}, "TPOSX"},
        {40045, {32}, {-1, 0, 0}, {0, 0, 0}, "TPOSX SPACE"},
        {40045, {32, 332}, {-1, 0, 0}, {0, 0, 0}, "TPOSX SPACE CTRL"},
        {40051, {}, {0.05f, 0, 0}, {0, 0, 0}, "TNEGX"},
        {40047, {335}, {0, -4, 0}, {0, 0, 0}, "TPOSY"},
        {40062, {}, {0, 0, 0}, {-1, 0, 0}, "RPOSX"},
        {40067, {32}, {0, 0, 0}, {0, 0, 10}, "RNEGZ SPACE"},
    };
    for (const Case& c : cases) {
        Clear();
        // Undo history and log start empty in each row, because the row expects exactly one logged
        // line and takes it back with exactly one undo.
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        World(Box(vmake(0, 0, 0)));
        Scene.CurrentWorldObject = 0;
        for (int k : c.keys) TabKeys[k] = 1;
        RunCommand(666, c.id, 0);
        for (int k : c.keys) TabKeys[k] = 0;
        const CObject3D* o = Scene.WorldObjects[0];
        EXPECT_LT(vsub(o->Coo, c.coo).Norme(), 1e-5) << c.line;
        EXPECT_LT(vsub(o->Rot, c.rot).Norme(), 1e-4) << c.line;
        EXPECT_EQ(logLines(), std::vector<std::string>{c.line});
        // One undo gives the placement back and drops the line.
        execute_undo();
        // The object is read from its slot again instead of through o, so the check does not rely
        // on undo keeping the same object. Both norms are non-negative, so a sum near 0 means that
        // position and rotation are both back.
        EXPECT_LT(Scene.WorldObjects[0]->Coo.Norme() + Scene.WorldObjects[0]->Rot.Norme(), 1e-6) << c.line;
        EXPECT_EQ(ScriptEdit_Log.count, 0) << c.line;
    }
    // Scale: 0.1 of the extent's increment, a full one with Space.
    for (int space : {0, 1}) {
        Clear();
        World(Box(vmake(0, 0, 0)));
        Scene.CurrentWorldObject = 0;
        // The increment works on the half width, hence the division by two: from 1 the box goes to
        // 1.1, or to 2 with Space.
        const float e = extentsOf(Scene.WorldObjects[0]).x / 2;
        TabKeys[32] = space;
        RunCommand(666, 40075, 0);
        TabKeys[32] = 0;
        EXPECT_NEAR(extentsOf(Scene.WorldObjects[0]).x / 2, e + (space ? 1.0f : 0.1f), 1e-4) << space;
    }
}

TEST_F(Transforms, VKeyMovesAcrossTheView)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    // The camera stands above its target, so the view tilts down. The step must nevertheless stay
    // level, which is why y is checked to be 0.
    Camera = vmake(0, 5, 10);
    Target = vmake(0, 0, 0);
    TabKeys[118] = 1;
    RunCommand(666, 40045, 0);
    TabKeys[118] = 0;
    // The view looks along -z: x moves along (t.z, 0, -t.x) = (-1, 0, 0) times -0.05.
    const CVector c = Scene.WorldObjects[0]->Coo;
    EXPECT_NEAR(c.x, 0.05f, 1e-5);
    EXPECT_NEAR(c.y, 0, 1e-6);
    EXPECT_NEAR(c.z, 0, 1e-6);
    // The camera on its target: no view direction, no move, nothing for the tail to repair.
    Camera = Target = vmake(0, 0, 0);
    // Emptied so that the last check reads the outcome of this command alone. A view vector of
    // length 0 cannot be normalised, and dividing by its length would put NaN into the position.
    str_Attention[0] = 0;
    TabKeys[118] = 1;
    RunCommand(666, 40049, 0);
    TabKeys[118] = 0;
    EXPECT_LT(vsub(Scene.WorldObjects[0]->Coo, c).Norme(), 1e-6);
    EXPECT_STREQ(str_Attention, "");
}

TEST_F(Transforms, TurningNoSelectedVertexIsRefusedWithTheNaNMessage)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    World(o);
    Scene.CurrentWorldObject = 0;
    Scene.VertexSelection = 1;
    const std::vector<CVector> before = positions(o);
    RunCommand(666, 40062, 0);
    // Here the message arrives in str_Attention, whereas the direct call of script_ScaleVertices
    // reports through POK_INFO.
    EXPECT_STREQ(str_Attention, "Nan found in vertices, can not proceed. Clean the mesh.");
    EXPECT_LT(farthest(positions(o), before), 1e-6);
    // Two selected vertices turn one degree about their mean.
    o->Vertices[o->Faces[0].v0].tag2 = o->Vertices[o->Faces[0].v2].tag2 = 1;
    RunCommand(666, 40062, 0);
    EXPECT_GT(farthest(positions(o), before), 1e-4);
    // The tag survives the turn, so a repeated step acts on the same vertices.
    EXPECT_EQ(o->Vertices[o->Faces[0].v0].tag2, 1);
}

TEST_F(Transforms, StepsOfPathKeysAndShapingPoints)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    // The vectors own the keys and Anim merely borrows their storage. Each has five entries for an
    // nbFrames of 4.
    std::vector<CVector> camera(5, vmake(0, 0, 0)), decal(5, vmake(0, 0, 0)), target(5, vmake(0, 0, 0));
    Anim.cameraKeys = camera.data();
    Anim.decalKeys = decal.data();
    Anim.targetKeys = target.data();
    Anim.nbFrames = 4;
    std::fill(std::begin(tag_anim_camera), std::end(tag_anim_camera), 0);
    tag_anim_camera[1] = tag_anim_camera[3] = 1;
    TOGGLE_SELECTPATHS = 1;
    TabKeys[32] = 1;
    RunCommand(666, 40045, 0);
    TabKeys[32] = 0;
    // Two tagged keys moved 0.5 along x, the others and the object not.
    for (int k = 0; k < 5; k++) {
        // With Space a path key moves by 0.5, half of what an object gets. The absolute value
        // leaves the direction of the step open.
        EXPECT_NEAR(std::fabs(camera[(size_t)k].x), (k == 1 || k == 3) ? 0.5f : 0.0f, 1e-6) << k;
        EXPECT_NEAR(camera[(size_t)k].y, 0, 1e-6);
    }
    // Path selection takes the step instead of the current object, which must stay at the origin
    // although it is current.
    EXPECT_LT(Scene.WorldObjects[0]->Coo.Norme(), 1e-6);
    EXPECT_EQ(logLines(), std::vector<std::string>{"TPOSX SPACE"});
    std::fill(std::begin(tag_anim_camera), std::end(tag_anim_camera), 0);
    // The vectors are destroyed when the test ends, so the global pointers have to be cleared
    // before that.
    Anim.cameraKeys = Anim.decalKeys = Anim.targetKeys = nullptr;
    Anim.nbFrames = 0;
}

// ------------------------------------------------------------------ fixed transforms
TEST_F(Transforms, HalfScaleOfThreeSelectedWithAndWithoutShift)
{
    for (int shift : {0, 1}) {
        Clear();
        for (float x : {-4.0f, 0.0f, 8.0f}) World(Box(vmake(x, 0, 0)));
        const float e = extentsOf(Scene.WorldObjects[0]).x;
        TOGGLE_SELECTION = 1;
        WorldObjectSelected[0] = WorldObjectSelected[1] = WorldObjectSelected[2] = 1;
        TabKeys[329] = shift;
        RunCommand(666, 661, 0);
        TabKeys[329] = 0;
        for (int i = 0; i < 3; i++) EXPECT_NEAR(extentsOf(Scene.WorldObjects[i]).x, e / 2, 1e-4) << shift;
        // Without Shift the positions close in on their mean (4/3).
        const float want = shift ? -4.0f : 4.0f / 3 + (-4.0f - 4.0f / 3) * 0.5f;
        EXPECT_NEAR(Scene.WorldObjects[0]->Coo.x, want, 1e-4) << shift;
        EXPECT_EQ(Scene.CurrentWorldObject, 2);
    }
}

TEST_F(Transforms, HundredthScaleIgnoresOption)
{
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    const float e = extentsOf(Scene.WorldObjects[0]).x;
    // Option enlarges the position step to 4 in the step test; here it must change neither the
    // factor of 0.01 nor the logged line.
    TabKeys[335] = 1;
    RunCommand(666, 40124, 0);
    TabKeys[335] = 0;
    EXPECT_NEAR(extentsOf(Scene.WorldObjects[0]).x, e * 0.01f, 1e-5);
    EXPECT_EQ(logLines(), std::vector<std::string>{"SCALE MUL 0.01"});
}

TEST_F(Transforms, Flips)
{
    // Vertex mode: the nothing-to-do message.
    World(Box(vmake(0, 0, 0)));
    Scene.CurrentWorldObject = 0;
    Scene.VertexSelection = 1;
    const std::vector<CVector> before = positions(Scene.WorldObjects[0]);
    RunCommand(666, 246, 0);
    EXPECT_STREQ(str_Attention, "There is nothing to do with your selection.");
    EXPECT_LT(farthest(positions(Scene.WorldObjects[0]), before), 1e-6);
    // A tree: the tree scales, the vertices are left to its update.
    Scene.VertexSelection = 0;
    Scene.WorldTrees[0] = biped();
    CNode* root = Scene.WorldTrees[0]->Root;
    const CVector pivot = root->Pivot;
    RunCommand(666, 247, 0);
    // Command 247 mirrors y, so the root's pivot changes sign in y alone.
    EXPECT_LT(vsub(root->Pivot, vmake(pivot.x, -pivot.y, pivot.z)).Norme(), 1e-5);
    FreeTree(Scene.WorldTrees[0]);
    // Otherwise the box face on the side of the vertices' mean stays in place.
    CObject3D* o = Scene.WorldObjects[0];
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.x += 3;  // x 2 .. 4
    // The vertices run from x 2 to 4. Mirroring about the face at x 2 takes x to 4 - x: 2 stays 2
    // and 4 becomes 0, so the box ends up between 0 and 2 with its width unchanged.
    RunCommand(666, 246, 0);
    float lo = 1e9f, hi = -1e9f;
    for (int v = 0; v < o->nVertices; v++) lo = std::fmin(lo, o->Vertices[v].Stok.x), hi = std::fmax(hi, o->Vertices[v].Stok.x);
    EXPECT_NEAR(hi - lo, 2, 1e-5);
    // The face at x 2 (the mean's side of the box middle is not below it) stays where it was.
    EXPECT_NEAR(hi, 2, 1e-5);
    EXPECT_NEAR(lo, 0, 1e-5);
}

// ------------------------------------------------------------------ centring, baking, alignment
TEST_F(Transforms, BoundInVertexModeWithoutSelectionOnlyBakesTheRotation)
{
    CObject3D* o = Box(vmake(1, 2, 3));
    o->Rot = vmake(0, 90, 0);
    World(o);
    Scene.CurrentWorldObject = 0;
    Scene.VertexSelection = 1;
    // Vertex mode without a tagged vertex gives no points to centre on, so the position stays. The
    // rotation is baked all the same, and the command still logs its line and shows its tooltip.
    RunCommand(666, 486, 0);
    EXPECT_LT(o->Rot.Norme(), 1e-6);
    EXPECT_LT(vsub(o->Coo, vmake(1, 2, 3)).Norme(), 1e-5);
    EXPECT_EQ(logLines(), std::vector<std::string>{"BOUNDING CENTER"});
    EXPECT_STREQ(tooltipmsgstr, "BOUND CENTER");
}

TEST_F(Transforms, CentreInVertexModeWithoutSelectionIsRefused)
{
    CObject3D* o = Box(vmake(1, 2, 3));
    o->Rot = vmake(0, 90, 0);
    World(o);
    Scene.CurrentWorldObject = 0;
    Scene.VertexSelection = 1;
    RunCommand(666, 40089, 0);
    EXPECT_STREQ(str_Attention, "You can not apply such operation without select vertices.");
    EXPECT_LT(vsub(o->Rot, vmake(0, 90, 0)).Norme(), 1e-6);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    // A refusal has to come before the undo record and the log line; otherwise an undo would step
    // back over a command that did nothing.
    EXPECT_EQ(UndoRecordCount(), 0);
    // With two selected vertices the pivot goes to their mean.
    o->Vertices[0].tag2 = o->Vertices[1].tag2 = 1;
    Scene.VertexSelection = 1;
    RunCommand(666, 40089, 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"CENTERED", "CENTER"}));
    // The sum of two points is zero exactly when their mean is, so this places the pivot, the
    // local origin, at the mean.
    EXPECT_LT(vadd(o->Vertices[0].Stok, o->Vertices[1].Stok).Norme(), 1e-4);
}

TEST_F(Transforms, ApplyBakesThePlacementAndKeepsThePositionOfMorphedObjects)
{
    for (int keys : {0, 1}) {
        Clear();
        ScriptEditClear();
        CObject3D* o = Box(vmake(5, 0, 0));
        o->Rot = vmake(0, 0, 90);
        if (keys) {
            o->nKeys = 1;
            // A zero-filled key suffices, since it is the presence of a key that makes the object
            // count as morphed.
            o->Keys[0] = new float[6 * (size_t)o->nVertices]();
        }
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.x += 1;  // centre off the pivot
        World(o);
        Scene.CurrentWorldObject = 0;
        o->Calculate();
        std::vector<CVector> world;
        // World positions taken before the command are the reference: baking may share them out
        // differently between vertices and Coo, but must not move them.
        for (int v = 0; v < o->nVertices; v++) world.push_back(o->Vertices[v].Calc);
        RunCommand(666, 40150, 0);
        EXPECT_LT(o->Rot.Norme(), 1e-6) << keys;
        // Only the morphed object is held to its old position. For the other one the pivot may
        // move, and the world positions below are what counts.
        if (keys) {
            EXPECT_LT(vsub(o->Coo, vmake(5, 0, 0)).Norme(), 1e-5);
        }
        std::vector<CVector> now;
        for (int v = 0; v < o->nVertices; v++) now.push_back(vadd(o->Vertices[v].Stok, o->Coo));
        EXPECT_LT(farthest(now, world), 1e-4) << keys;
        EXPECT_EQ(logLines(), (std::vector<std::string>{"APPLY"}));  // one line a command
    }
}

TEST_F(Transforms, EmptySceneCentringReSetsTheLights)
{
    Scene.NbLights = Render.NumberOfLights = 1;
    Render.SetLightPoint(0, vmake(1, 2, 3), 0.5f, 0.25f, 1, 7, 9);
    // With no object in the scene the command sets the light again: position and colour survive,
    // while the distance factor goes from 7 to 0.4.
    RunCommand(666, 667, 0);
    EXPECT_LT(vsub(Render.Lights[0].Position, vmake(1, 2, 3)).Norme(), 1e-6);
    EXPECT_FLOAT_EQ(Render.Lights[0].Color[0], 0.5f);
    EXPECT_FLOAT_EQ(Render.Lights[0].Color[1], 0.25f);
    EXPECT_FLOAT_EQ(Render.Lights[0].Attenuation, 0.4f);
    // With objects the box of both lists goes to the origin.
    World(Box(vmake(4, 0, 0)));
    Added(Box(vmake(10, 2, 0)));
    RunCommand(666, 667, 0);
    // Together the boxes span x 3 to 11 and y -1 to 3, so their centre is (7, 1, 0). Subtracting
    // it takes x 4 to -3 and x 10 to 3, and the added object's y from 2 to 1.
    EXPECT_NEAR(Scene.WorldObjects[0]->Coo.x, -3, 1e-5);
    EXPECT_NEAR(Scene.AddedObjects[0]->Coo.x, 3, 1e-5);
    EXPECT_NEAR(Scene.AddedObjects[0]->Coo.y, 1, 1e-5);
    // The light counts are globals that resetModes does not touch, so they are put back here.
    Scene.NbLights = Render.NumberOfLights = 0;
}

TEST_F(Transforms, Alignment)
{
    World(Box(vmake(0, 0, 0), 0, "a"));
    World(Box(vmake(0, 5, 0), 0, "b"));
    const float h = extentsOf(Scene.WorldObjects[0]).y / 2;
    const char* refused = "You can not apply this without overpassing face and vertex limitation.";
    // The previous object (b) is moved and the current one (a) stays as the reference. Object b
    // starts with its lowest point at 5 - h; aligned with a, whose lowest point is -h, it ends
    // there too. A refused row keeps 5 - h.
    struct Case {
        const char* name;
        int id, current, previous, tree, selection;
        float bLow;  // world y of B's lowest vertex after
        const char* message;
    } cases[] = {
        {"equal indices change nothing", 40226, 0, 0, 0, 0, 5 - h, ""},
        {"Axis Y with a tree is refused", 40226, 0, 1, 1, 0, 5 - h, refused},
        {"multi-selection is refused", 40226, 0, 1, 0, 1, 5 - h, refused},
        {"Axis Y aligns the minima", 40226, 0, 1, 0, 0, -h, ""},
        {"Axis - Y with a tree is not refused", 348, 0, 1, 1, 0, -h, ""},
    };
    for (const Case& c : cases) {
        // Object b is built anew for each row, because a successful alignment moves it and the
        // next row expects it at y 5 again.
        FreeObject(Scene.WorldObjects[1]);
        Scene.WorldObjects[1] = Box(vmake(0, 5, 0), 0, "b");
        CObject3D* b = Scene.WorldObjects[1];
        Scene.CurrentWorldObject = c.current;
        Scene.PreviousWorldObject = c.previous;
        Scene.WorldTrees[0] = c.tree ? biped() : nullptr;
        TOGGLE_SELECTION = c.selection;
        str_Attention[0] = 0;
        RunCommand(666, c.id, 0);
        float low = 1e9f;
        // The boxes are not rotated, so local y plus Coo.y is the world height.
        for (int v = 0; v < b->nVertices; v++) low = std::fmin(low, b->Vertices[v].Stok.y + b->Coo.y);
        EXPECT_NEAR(low, c.bLow, 1e-4) << c.name;
        EXPECT_STREQ(str_Attention, c.message) << c.name;
        FreeTree(Scene.WorldTrees[0]);
        TOGGLE_SELECTION = 0;
    }
}

}  // namespace transformtests
