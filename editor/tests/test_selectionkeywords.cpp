// The selection, tagging, pick and face-creation keywords and the macro placement of new objects,
// run through script_command on scenes built in memory.
#include "core/framestate.h"
#include "editor/hooks.h"
#include "editor/scriptcommand.h"
#include "editor/selectionkeywords.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/genparams.h"
#include "modelling/mapping.h"
#include "modelling/orientedboxes.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

const auto run = RunLine;

struct Keywords : ::testing::Test {
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    void reset()
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = 0;
        Scene.VertexSelection = Scene.FaceSelectionMode = 0;
        InitPG(&PGActif);
        InitPG(&PGEdit);
        ClearStandInLog();
    }
    static int selectedVertices(const CObject3D* o)
    {
        int n = 0;
        for (int v = 0; v < o->nVertices; v++) n += o->Vertices[v].tag2 != 0;
        return n;
    }
    static int taggedFaces(const CObject3D* o)
    {
        int n = 0;
        for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag2 != 0;
        return n;
    }
    static int selectedObjects(int count)
    {
        int n = 0;
        for (int i = 0; i < count; i++) n += WorldObjectSelected[i] != 0;
        return n;
    }
};

// A grid of 2 x 2 quads (9 vertices, 8 faces) in the x-z plane; faces 0 and 1 share an edge.
CObject3D* Grid()
{
    CObject3D* o = new CObject3D;
    o->Init(9, 8);
    for (int z = 0; z < 3; z++)
        for (int x = 0; x < 3; x++) o->Vertices[z * 3 + x].Stok = vmake((float)x, 0, (float)z);
    int f = 0;
    for (int z = 0; z < 2; z++)
        for (int x = 0; x < 2; x++) {
            const int a = z * 3 + x;
            o->Faces[f].v0 = a, o->Faces[f].v1 = a + 1, o->Faces[f].v2 = a + 4, o->Faces[f].nT = (short)(f + 1), f++;
            o->Faces[f].v0 = a, o->Faces[f].v1 = a + 4, o->Faces[f].v2 = a + 3, o->Faces[f].nT = (short)(f + 1), f++;
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = o->Vertices[v].tag2 = 0;
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].tag = o->Faces[k].tag2 = 0;
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "grid");
    return o;
}

TEST_F(Keywords, CurrentObjectAndEditModes)
{
    World(Box(vmake(0, 0, 0)));
    World(Box(vmake(4, 0, 0)));
    EXPECT_TRUE(run("SELECTED 1"));
    EXPECT_TRUE(run("SELECTED 3"));
    EXPECT_EQ(Scene.PreviousWorldObject, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 3);

    // Two modes that exclude each other; twice the same toggle ends with both off.
    EXPECT_TRUE(run("FACES SELECT"));
    EXPECT_EQ(Scene.FaceSelectionMode, 1);
    EXPECT_TRUE(run("FACES SELECT"));
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    EXPECT_EQ(Scene.VertexSelection, 0);
}

TEST_F(Keywords, TheSelectionCarriesAcrossTheModes)
{
    CObject3D* g = Grid();
    World(g);
    Scene.CurrentWorldObject = 0;
    // Faces 0 and 1 share the edge 0-4: their corners are vertices 0, 1, 3 and 4.
    EXPECT_TRUE(run("FACES SELECT"));
    EXPECT_TRUE(run("TAG 0 1"));
    EXPECT_EQ(taggedFaces(g), 2);
    EXPECT_TRUE(run("VERTICES SELECT"));
    EXPECT_EQ(Scene.VertexSelection, 1);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    EXPECT_EQ(selectedVertices(g), 4);
    for (int v : {0, 1, 3, 4}) EXPECT_EQ(g->Vertices[v].tag2, 1) << v;

    // Back to faces: every face touching one of them.
    EXPECT_TRUE(run("FACES SELECT"));
    EXPECT_EQ(Scene.VertexSelection, 0);
    int touching = 0;
    for (int f = 0; f < g->nFaces; f++) {
        const CFace& face = g->Faces[f];
        bool t = false;
        for (int c : {face.v0, face.v1, face.v2}) t = t || c == 0 || c == 1 || c == 3 || c == 4;
        touching += t;
        EXPECT_EQ(face.tag2 != 0, t) << f;
    }
    EXPECT_EQ(taggedFaces(g), touching);

    // In multi-selection the mode switch carries nothing.
    TOGGLE_SELECTION = 1;
    for (int f = 0; f < g->nFaces; f++) g->Faces[f].tag2 = 0;
    g->Faces[7].tag2 = 1;
    EXPECT_TRUE(run("VERTICES SELECT"));
    EXPECT_EQ(selectedVertices(g), 4);
}

TEST_F(Keywords, TagListsAndResets)
{
    CObject3D* g = Grid();
    World(g);
    struct Case {
        const char* name;
        int vertexMode, faceMode;
        std::vector<std::string> lines;
        int vertices, faces;
    };
    const Case cases[] = {
        {"TAG without index", 0, 1, {"TAG"}, 0, 0},
        {"TAG faces, one outside", 0, 1, {"TAG 2 5 99 -1"}, 0, 2},
        {"TAG vertices", 1, 0, {"TAG 0 8 9"}, 2, 0},
        {"TAG with both modes off", 0, 0, {"TAG 0 1"}, 0, 0},
        {"UNTAG", 0, 1, {"TAGALL", "UNTAG 0 1"}, 0, 6},
        {"UNTAG outside face mode", 1, 0, {"TAGALL", "UNTAG 0 1"}, 9, 0},
        {"TAGALL vertices", 1, 0, {"TAGALL"}, 9, 0},
        {"TAGS RESET", 0, 1, {"TAGALL", "TAGS RESET"}, 0, 0},
    };
    for (const Case& c : cases) {
        for (int v = 0; v < g->nVertices; v++) g->Vertices[v].tag2 = 0;
        for (int f = 0; f < g->nFaces; f++) g->Faces[f].tag2 = g->Faces[f].tag = 0;
        Scene.VertexSelection = c.vertexMode;
        Scene.FaceSelectionMode = c.faceMode;
        for (const std::string& l : c.lines) EXPECT_TRUE(run(l)) << c.name << ": " << l;
        EXPECT_EQ(selectedVertices(g), c.vertices) << c.name;
        EXPECT_EQ(taggedFaces(g), c.faces) << c.name;
    }
}

TEST_F(Keywords, TagCloseTagsTheConnectedPart)
{
    // Two boxes apart in one object: the part that holds the face is tagged, the second tags set
    // before stay; a face of the other part whose working tag is 1 brings that part along
    // (through shared vertices only: the positions form rebuilds the working tags first).
    CObject3D* a = Box(vmake(0, 0, 0), 0, "two");
    CObject3D* b = Box(vmake(5, 0, 0), 0, "other");
    const int per = a->nFaces;
    for (int v = 0; v < b->nVertices; v++) b->Vertices[v].Stok.x += 5;
    a->Add(b);
    DeleteSceneMesh(b);
    World(a);
    struct Case {
        const char* line;
        int seed;  // a face of the second part with working tag 1, or -1
        int tagged;  // faces with second tag 1 after the line
    };
    const Case cases[] = {
        {"TAGCLOSE 3", -1, per + 1},
        {"TAGCLOSE 3", per + 2, 2 * per},
        {"FULLTAGCLOSE 3", per + 2, per + 1},
        {"TAGCLOSE 99999", -1, 1},
    };
    for (const Case& c : cases) {
        for (int f = 0; f < a->nFaces; f++) a->Faces[f].tag = a->Faces[f].tag2 = 0;
        a->Faces[per + 5].tag2 = 1;  // kept: the line never clears a second tag
        if (c.seed >= 0) a->Faces[c.seed].tag = 1;
        EXPECT_TRUE(run(c.line)) << c.line;
        EXPECT_EQ(taggedFaces(a), c.tagged) << c.line << " seed " << c.seed;
        EXPECT_EQ(a->Faces[per + 5].tag2, 1) << c.line;
    }
}

// libcgal-demo's knot1 mapped by oriented cylinders (`mesh map` mode cylinder), whose charts have
// vertices of their own along the seams: through coinciding positions the whole knot is one part, through shared vertices
// only the start face's chart.
TEST_F(Keywords, TagCloseOnAMappedScan)
{
    CObject3D* o = cgalmesh::Load("knot1");
    ASSERT_NE(o, nullptr);
    o->Coo = o->Rot = vmake(0, 0, 0);
    const int points = o->nVertices;
    World(o);
    OrientedCyl(o, false);
    ClearMappingPOB();  // the mapping shows its boxes in the view's display slots
    ASSERT_GT(o->nVertices, points);  // the seams split
    ASSERT_TRUE(run("FULLTAGCLOSE 0"));
    EXPECT_EQ(taggedFaces(o), o->nFaces);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
    ASSERT_TRUE(run("TAGCLOSE 0"));
    const int chart = taggedFaces(o);
    EXPECT_GT(chart, 0);
    EXPECT_LT(chart, o->nFaces);
    // Every face of the chart reaches face 0 through faces sharing two vertex indices.
    o->SetF012();
    std::vector<int> seen((size_t)o->nFaces, 0), todo = {0};
    seen[0] = 1;
    while (!todo.empty()) {
        const int f = todo.back();
        todo.pop_back();
        for (int h : {o->Faces[f].f01, o->Faces[f].f12, o->Faces[f].f20})
            if (h >= 0 && !seen[(size_t)h]) seen[(size_t)h] = 1, todo.push_back(h);
    }
    int reached = 0;
    for (int f = 0; f < o->nFaces; f++) {
        reached += seen[(size_t)f];
        if (o->Faces[f].tag2) {
            EXPECT_TRUE(seen[(size_t)f]) << f;
        }
    }
    EXPECT_EQ(reached, chart);
}

TEST_F(Keywords, ObjectSelections)
{
    World(Box(vmake(0, 0, 0), 0, "wall_a"));
    World(Box(vmake(1, 0, 0), 2, "floor"));
    World(Box(vmake(2, 0, 0), 1, "wall_b"));
    Scene.WorldObjects[1]->Faces[3].nT = 7;
    Added(Box(vmake(0, 0, 0), 0, "door"));
    Added(Box(vmake(0, 0, 0), 0, "door"));
    Added(Box(vmake(0, 0, 0), 0, "lamp"));
    Added(Box(vmake(0, 0, 0), 0, "crate"));
    Scene.AddedObjects[2]->KeyNames = strdup("INIT : LIGHT\n");
    Scene.AddedObjects[3]->KeyNames = strdup("ROTATE\n");
    struct Case {
        const char* name;
        int added;  // TOGGLE_ADDED before the line
        const char* line;
        std::vector<int> selected;  // of the list the line chose
        int selection, mode, current;  // TOGGLE_SELECTION, TOGGLE_ADDED, current index after (-9: as before)
    };
    const Case cases[] = {
        {"names", 0, "SELECTBYNAMES wall", {0, 2}, 1, 0, -9},
        {"no name matches", 0, "SELECTBYNAMES tower", {}, 1, 0, -9},
        {"added names", 1, "SELECTADDEDBYNAMES oo", {0, 1}, 1, 1, -9},
        {"texture", 0, "SELECTBYTEXTURE 7", {1}, 1, 0, -9},
        {"strict, two matches", 1, "SELECTADDEDSTRICT door", {0, 1}, 1, 1, 1},
        {"strict, one match", 1, "SELECTADDEDSTRICT lamp", {}, 0, 1, 2},
        {"by script", 0, "SELECTADDEDBYSCRIPT LIGHT", {2}, 1, 1, 2},
        {"by script, less", 0, "SELECTADDEDBYSCRIPTLESS LIGHT", {3}, 1, 1, 3},
        {"without script", 0, "SELECTADDEDWITHOUTSCRIPT", {0, 1}, 1, 1, 1},
        {"all world", 1, "ALLWORLD", {0, 1, 2}, 1, 0, -9},
        {"all interior", 1, "ALLINTERIOR", {0, 2}, 1, 0, -9},
        {"all added", 0, "ALLADDED", {0, 1, 2, 3}, 1, 1, -9},
        {"invert nothing selected", 1, "INVSELECTION", {0, 1, 2, 3}, 1, 1, -9},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        TOGGLE_SELECTION = 0;
        TOGGLE_ADDED = c.added;
        Scene.CurrentWorldObject = 0;
        EXPECT_TRUE(run(c.line)) << c.name;
        const int count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        std::vector<int> got;
        for (int i = 0; i < count; i++)
            if (WorldObjectSelected[i]) got.push_back(i);
        EXPECT_EQ(got, c.selected) << c.name;
        EXPECT_EQ(TOGGLE_SELECTION, c.selection) << c.name;
        EXPECT_EQ(TOGGLE_ADDED, c.mode) << c.name;
        if (c.current != -9) {
            EXPECT_EQ(Scene.CurrentWorldObject, c.current) << c.name;
        }
    }
    // The base of an impostor, in added mode only.
    Scene.AddedObjects[3]->ImpostorIndex = 1;
    TOGGLE_ADDED = 0;
    Scene.CurrentWorldObject = 3;
    EXPECT_TRUE(run("SELECTADDEDBASE"));
    EXPECT_EQ(Scene.CurrentWorldObject, 3);
    TOGGLE_ADDED = 1;
    EXPECT_TRUE(run("SELECTADDEDBASE"));
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_TRUE(run("SELECTADDEDBASE"));  // object 1 has no base
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
}

TEST_F(Keywords, PickTogglesTheSelectionFlag)
{
    for (int i = 0; i < 4; i++) World(Box(vmake((float)i, 0, 0)));
    for (int start : {0, 1}) {
        WorldObjectSelected[3] = start;
        Scene.WorldObjects[3]->Modified = 0;
        EXPECT_TRUE(run("WOS 3"));
        EXPECT_EQ(WorldObjectSelected[3], 1 - start);
        EXPECT_EQ(Scene.WorldObjects[3]->Modified, 1);
        EXPECT_TRUE(run("WOS 3"));
        EXPECT_EQ(WorldObjectSelected[3], start);
        EXPECT_EQ(selectedObjects(4), start);
    }
}

TEST_F(Keywords, CreateFace)
{
    // A turned box; its previous object stands elsewhere.
    CObject3D* a = Box(vmake(10, 0, 0));
    const int nv = a->nVertices, nf = a->nFaces;
    a->Rot = vmake(0, 90, 0);
    for (int f = 0; f < a->nFaces; f++) a->Faces[f].nT = (short)f;
    CObject3D* b = Box(vmake(-3, 2, 1));
    World(b);
    World(a);
    Scene.PreviousWorldObject = 0;
    Scene.CurrentWorldObject = 1;
    a->Vertices[2].tag2 = b->Vertices[1].tag2 = 1;
    EXPECT_TRUE(run("CREATEFACE 0 1 2"));
    CObject3D* n = Scene.WorldObjects[1];
    ASSERT_EQ(n->nVertices, nv);
    ASSERT_EQ(n->nFaces, nf + 1);
    EXPECT_EQ(n->Faces[nf].v0, 0);
    EXPECT_EQ(n->Faces[nf].v1, 1);
    EXPECT_EQ(n->Faces[nf].v2, 2);
    EXPECT_EQ(n->Faces[nf].nT, nf - 1);
    EXPECT_EQ(selectedVertices(n) + selectedVertices(b), 0);
    EXPECT_FLOAT_EQ(n->Coo.x, 10);
    EXPECT_FLOAT_EQ(n->Rot.y, 90);

    // A negative corner copies the previous object's vertex at the same world place.
    EXPECT_TRUE(run("CREATEFACE 0 1 -1"));
    n = Scene.WorldObjects[1];
    ASSERT_EQ(n->nVertices, nv + 1);
    ASSERT_EQ(n->nFaces, nf + 2);
    EXPECT_EQ(n->Faces[nf + 1].v2, nv);
    n->Calculate();
    b->Calculate();
    EXPECT_LT(vdist2(n->Vertices[nv].Calc, b->Vertices[0].Calc), 1e-8f);

    // Corners that name no vertex: false, nothing changed.
    for (const std::string& line : {"CREATEFACE 0 1 " + std::to_string(nv + 1),
                                     "CREATEFACE 0 1 -" + std::to_string(b->nVertices + 1), std::string("CREATEFACE 0 1")}) {
        EXPECT_FALSE(run(line)) << line;
        EXPECT_EQ(Scene.WorldObjects[1], n) << line;
        EXPECT_EQ(n->nFaces, nf + 2) << line;
    }
    Scene.PreviousWorldObject = 5;
    EXPECT_FALSE(run("CREATEFACE 0 1 -1"));
    EXPECT_EQ(n->nVertices, nv + 1);

    // An object without faces: the new face takes texture 0.
    CObject3D* cloud = new CObject3D;
    cloud->Init(3, 0);
    cloud->Vertices[1].Stok = vmake(1, 0, 0);
    cloud->Vertices[2].Stok = vmake(0, 0, 1);
    cloud->Coo = cloud->Rot = vmake(0, 0, 0);
    Scene.CurrentWorldObject = World(cloud);
    EXPECT_TRUE(run("CREATEFACE 0 1 2"));
    ASSERT_EQ(Scene.WorldObjects[2]->nFaces, 1);
    EXPECT_EQ(Scene.WorldObjects[2]->Faces[0].nT, 0);
}

TEST_F(Keywords, PlacementOfNewObjects)
{
    // One object spanning y from -2 to 6 at (1, 0, 1); another at (3, 4, 5).
    CObject3D* tall = Box(vmake(1, 0, 1));
    for (int v = 0; v < tall->nVertices; v++) tall->Vertices[v].Stok.y = tall->Vertices[v].Stok.y > 0 ? 6.0f : -2.0f;
    World(tall);
    World(Box(vmake(3, 4, 5)));
    struct Case {
        const char* name;
        int current, mode, dy;
        CVector expected;
    };
    const Case cases[] = {
        {"mode 0", 1, 0, 4, vmake(3, 4, 5)},
        {"mode 1, on the largest y", 0, 1, 5, vmake(1, 4, 1)},
        {"mode 2, on the smallest y", 0, 2, 5, vmake(1, 0, 1)},
        {"another mode", 0, 7, 5, vmake(0, 0, 0)},
        {"current index outside the list", 5, 0, 4, vmake(0, 0, 0)},
        {"negative current index", -1, 0, 4, vmake(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Scene.CurrentWorldObject = c.current;
        PGEdit.application = c.mode;
        PGEdit.dy = c.dy;
        tall->Rare->BoxMinMax[2] = 77;
        const CVector p = ProcessGenerateParametersSWorld();
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(p.z, c.expected.z) << c.name;
        if (c.current == 0) {
            EXPECT_FLOAT_EQ(tall->Rare->BoxMinMax[2], -2) << c.name << ": bounds rewritten";
        }
    }
    // The added form looks at the added objects only; the mode's form follows TOGGLE_ADDED.
    Scene.CurrentWorldObject = 1;
    PGEdit.application = 0;
    EXPECT_FLOAT_EQ(ProcessGenerateParametersSAdded().x, 0);
    Added(Box(vmake(8, 0, 0)));
    Added(Box(vmake(9, 0, 0)));
    TOGGLE_ADDED = 1;
    EXPECT_FLOAT_EQ(ProcessGenerateParametersS().x, 9);
    TOGGLE_ADDED = 0;
    EXPECT_FLOAT_EQ(ProcessGenerateParametersS().x, 3);
    Clear();
    EXPECT_FLOAT_EQ(ProcessGenerateParametersSWorld().x, 0);
}

}  // namespace
