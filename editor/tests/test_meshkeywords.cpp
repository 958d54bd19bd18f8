// The single face collapse and case rules, the mesh editing keywords of the first group and the
// refinement keywords, run through script_command on scenes built in memory.
#include "editor/mergesingle.h"
#include "editor/meshkeywords.h"
#include "editor/scriptcommand.h"
#include "editor/tests/meshcommandtests.h"
#include "mesh/tests/cgalmeshes.h"
#include "modelling/simplify.h"
#include "procedural/grass.h"
#include "textures/bumpmaps.h"
#include "modelling/welding.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;
using namespace meshcommandtests;

const auto line = RunLine;

using MeshKeywords = MeshCommandTest;

// A closed, welded cube of 192 faces (each side cut into 32), 2 units wide.
CObject3D* FineCube()
{
    CObject3D* c = Box(vmake(0, 0, 0));
    for (int k = 0; k < 2; k++) {
        CObject3D* t = c->Tesselate2();
        FreeObject(c);
        c = t;
    }
    CObject3D* w = ConvertLinear(c);
    FreeObject(c);
    return w;
}

// Face f's corners drawn to 0.02 of their distance from its centre (edges of about 0.01, longer
// than the weld of the collapse, SMALLF2).
void shrink(CObject3D* o, int f)
{
    const CFace& face = o->Faces[f];
    const int v[3] = {face.v0, face.v1, face.v2};
    CVector c = vmake(0, 0, 0);
    for (int k : v) c = vadd(c, o->Vertices[k].Stok);
    c = vscale(c, 1.0f / 3.0f);
    for (int k : v) o->Vertices[k].Stok = vadd(c, vscale(vsub(o->Vertices[k].Stok, c), 0.02f));
}

int farFace(CObject3D* o, int from)
{
    // A face sharing no corner with face `from` and none of its neighbours'.
    const CFace& a = o->Faces[from];
    for (int f = o->nFaces - 1; f >= 0; f--) {
        const CFace& b = o->Faces[f];
        bool near = false;
        for (int x : {a.v0, a.v1, a.v2})
            for (int y : {b.v0, b.v1, b.v2}) near = near || vdist2(o->Vertices[x].Stok, o->Vertices[y].Stok) < 1.0f;
        if (!near) return f;
    }
    return -1;
}

// The alpha tessellations' lines replay the commands that record them: "ALPHATESS" that of 57000,
// "ALPHATESSHIGH" that of 57001 (the high one, a pass more), on the same selected faces.
TEST_F(MeshKeywords, AlphaTessellationLinesReplayTheirCommands)
{
    const struct {
        int id;
        const char* line;
    } cases[] = {{57000, "ALPHATESS"}, {57001, "ALPHATESSHIGH"}};
    int faces[2] = {0, 0};
    for (int c = 0; c < 2; c++) {
        int made[2] = {0, 0};
        for (int replay = 0; replay < 2; replay++) {
            Clear();
            CObject3D* o = Ball(1, 6);
            for (int f = 0; f < 4; f++) o->Faces[f].tag = o->Faces[f].tag2 = 1;
            Scene.CurrentWorldObject = World(o);
            if (replay) EXPECT_TRUE(line(cases[c].line));
            else run(cases[c].id);
            ASSERT_NE(Scene.WorldObjects[0], o) << cases[c].line;
            made[replay] = Scene.WorldObjects[0]->nFaces;
        }
        EXPECT_EQ(made[1], made[0]) << cases[c].line;
        faces[c] = made[0];
    }
    EXPECT_GT(faces[1], faces[0]);
}

TEST_F(MeshKeywords, SingleFaceCollapse)
{
    // Long edges only: nothing qualifies, nothing changes.
    Owned cube(FineCube());
    const int nf = cube->nFaces, nv = cube->nVertices;
    EXPECT_EQ(MergeSingle(cube.o, 0.01f), -1);
    EXPECT_EQ(cube->nFaces, nf);
    EXPECT_EQ(cube->nVertices, nv);
    for (int f = 0; f < nf; f++) EXPECT_TRUE(insideobject(cube.o, f)) << f;

    // Two small inner faces far apart: one a pass, then none; each pass leaves a sound closed mesh
    // that keeps its place and name.
    shrink(cube.o, 10);
    const int other = farFace(cube.o, 10);
    ASSERT_GE(other, 0);
    shrink(cube.o, other);
    cube->Coo = vmake(1, 2, 3);
    std::snprintf(cube->Name, sizeof cube->Name, "kept");
    CObject3D* address = cube.o;
    int passes = 0;
    while (MergeSingle(cube.o, 0.05f) >= 0) {
        passes++;
        ASSERT_LE(passes, 2);
        EXPECT_TRUE(SoundObject(cube.o));
    }
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(cube.o, address);
    EXPECT_EQ(cube->Coo.y, 2.0f);
    EXPECT_STREQ(cube->Name, "kept");
    EXPECT_LT(cube->nFaces, nf);
    EXPECT_EQ(cube->nVertices, nv - 4);

    // An open grid: a small face on its border (or next to it) never collapses.
    CObject3D* g = new CObject3D;
    g->Init(9, 8);
    for (int z = 0; z < 3; z++)
        for (int x = 0; x < 3; x++) g->Vertices[z * 3 + x].Stok = vmake((float)x, 0, (float)z);
    int f = 0;
    for (int z = 0; z < 2; z++)
        for (int x = 0; x < 2; x++) {
            const int a = z * 3 + x;
            g->Faces[f++].Init(a, a + 1, a + 4);
            g->Faces[f++].Init(a, a + 4, a + 3);
        }
    g->SetFaces();
    Owned grid(g);
    shrink(grid.o, 0);
    for (int k = 0; k < grid->nFaces; k++) EXPECT_FALSE(insideobject(grid.o, k)) << k;
    EXPECT_EQ(MergeSingle(grid.o, 0.5f), -1);
    EXPECT_EQ(grid->nFaces, 8);
    // A face whose corners repeat or leave the array is no face to collapse.
    grid->Faces[3].v1 = grid->Faces[3].v0;
    grid->Faces[4].v2 = 99;
    EXPECT_FALSE(insideobject(grid.o, 3));
    EXPECT_FALSE(insideobject(grid.o, 4));
    EXPECT_FALSE(insideobject(grid.o, 40));
}

TEST_F(MeshKeywords, CaseRules)
{
    struct Case {
        const char* in;
        const char* maj;
        const char* form;
    } cases[] = {
        {"l_Hand", "L_HAND", "L_hand"},      {"bone_01", "BONE_01", "bone_01"}, {"HEAD", "HEAD", "head"},
        {"a_B_C9", "A_B_C9", "A_b_c9"},      {"", "", ""},                      {"x", "X", "x"},
        {"Ab_Cd", "AB_CD", "ab_cd"},
    };
    for (const Case& c : cases) {
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%s", c.in);
        std::snprintf(b, sizeof b, "%s", c.in);
        MAJ(a);
        FORM(b);
        EXPECT_STREQ(a, c.maj) << c.in;
        EXPECT_STREQ(b, c.form) << c.in;
    }
}

TEST_F(MeshKeywords, FirstGroup)
{
    // Without a current object: nothing, and the line is still known.
    for (const char* l : {"BEVEL", "SORTING", "APPLY", "REMESH", "VERTICES MERGE", "ALTER X OBJECT", "MERGEVERTICES"})
        EXPECT_TRUE(line(l)) << l;

    // VERTICES MERGE with every vertex selected, or none: nothing changes.
    World(FineCube());
    Scene.CurrentWorldObject = 0;
    CObject3D* o = Scene.WorldObjects[0];
    for (int all : {0, 1}) {
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = all;
        EXPECT_TRUE(line("VERTICES MERGE"));
        EXPECT_EQ(Scene.WorldObjects[0], o) << all;
    }
    // Three selected: they meet, welded into one.
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = v < 3;
    const int nv = o->nVertices;
    EXPECT_TRUE(line("VERTICES MERGE"));
    EXPECT_NE(Scene.WorldObjects[0], o);
    EXPECT_EQ(Scene.WorldObjects[0]->nVertices, nv - 2);
    EXPECT_TRUE(SoundObject(Scene.WorldObjects[0]));

    // SORTING without tagged faces: the faces keep their order.
    o = Scene.WorldObjects[0];
    std::vector<int> before;
    for (int f = 0; f < o->nFaces; f++) before.push_back(o->Faces[f].v0);
    EXPECT_TRUE(line("SORTING"));
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].v0, before[(size_t)f]);

    // ALTER X OBJECT on one selected object: a whole multiple, -10 to 9, of 0.025 times its
    // smallest extent along x; the same line from the same start, the same move.
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = 1;
    o->Coo = vmake(0, 0, 0);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.z *= 0.5f;  // the smallest extent: 1
    float moved[2];
    for (float& m : moved) {
        o->Coo = vmake(0, 0, 0);
        EXPECT_TRUE(line("ALTER X OBJECT"));
        m = o->Coo.x;
        const float steps = m / 0.025f;
        EXPECT_NEAR(steps, std::round(steps), 1e-3f);
        EXPECT_GE(steps, -10.5f);
        EXPECT_LE(steps, 9.5f);
        EXPECT_EQ(o->Coo.y, 0.0f);
    }
    EXPECT_EQ(moved[0], moved[1]);
    TOGGLE_SELECTION = 0;
    WorldObjectSelected[0] = 0;

    // APPLY: the placement baked into the vertices, which stay where they were in the world.
    o->Coo = vmake(5, 0, 0);
    o->Rot = vmake(0, 90, 0);
    o->Calculate();
    const CVector world = o->Vertices[7].Calc;
    EXPECT_TRUE(line("APPLY"));
    EXPECT_EQ(o->Rot.y, 0.0f);
    o->Calculate();
    EXPECT_NEAR(vdist2(o->Vertices[7].Calc, world), 0.0f, 1e-8f);

    // DEGEN on a scene whose only world object is nothing but degenerate faces: none left.
    Clear();
    CObject3D* flat = new CObject3D;
    flat->Init(3, 1);
    flat->Vertices[0].Stok = vmake(0, 0, 0);
    flat->Vertices[1].Stok = vmake(1, 0, 0);
    flat->Vertices[2].Stok = vmake(2, 0, 0);
    flat->Faces[0].Init(0, 1, 2);
    flat->SetFaces();
    World(flat);
    World(FineCube());
    Scene.CurrentWorldObject = 1;
    EXPECT_TRUE(line("DEGEN"));
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_TRUE(SoundObject(Scene.WorldObjects[0]));
    EXPECT_GT(Scene.WorldObjects[0]->nFaces, 0);
}

TEST_F(MeshKeywords, SevenFixedAlterLinesRepeat)
{
    // The lines the alteration commands run, twice from the same start of three selected cubes.
    const char* lines[] = {"ALTER Y DIV",   "ALTER Y MUL",   "ALTER SCALE OBJECT", "ALTER SCALE DIV",
                           "ALTER SCALE MUL", "ALTER SCALEY OBJECT", "ALTER SCALEY DIV"};
    for (const char* l : lines) {
        std::vector<float> seen[2];
        for (auto& s : seen) {
            Clear();
            modes();
            for (int i = 0; i < 3; i++) World(Box(vmake((float)i * 3, 0, 0)));
            TOGGLE_SELECTION = 1;
            WorldObjectSelected[0] = WorldObjectSelected[1] = WorldObjectSelected[2] = 1;
            EXPECT_TRUE(line(l)) << l;
            for (int i = 0; i < 3; i++) {
                CObject3D* o = Scene.WorldObjects[i];
                s.insert(s.end(), {o->Coo.x, o->Coo.y, o->Coo.z, o->Vertices[0].Stok.x, o->Vertices[0].Stok.y, o->Vertices[0].Stok.z});
            }
        }
        EXPECT_EQ(seen[0], seen[1]) << l;
        for (float x : seen[0]) EXPECT_TRUE(std::isfinite(x)) << l;
    }
}

TEST_F(MeshKeywords, Refinement)
{
    World(FineCube());
    World(Box(vmake(4, 0, 0)));
    Scene.CurrentWorldObject = 0;
    CObject3D* o = Scene.WorldObjects[0];
    o->Coo = vmake(1, 2, 3);

    // FACES DEL without tagged faces: an identical copy in its place.
    EXPECT_TRUE(line("FACES DEL"));
    CObject3D* copy = Scene.WorldObjects[0];
    EXPECT_NE(copy, o);
    EXPECT_EQ(copy->nFaces, 192);
    EXPECT_EQ(copy->Coo.y, 2.0f);
    // Two tagged: EXTRACT makes them an object of their own, current, the source whole; FACES DEL
    // then takes them off the source.
    copy->Faces[5].tag2 = copy->Faces[6].tag2 = 1;
    EXPECT_TRUE(line("EXTRACT"));
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    EXPECT_EQ(Scene.CurrentWorldObject, 2);
    EXPECT_EQ(Scene.PreviousWorldObject, 0);
    EXPECT_EQ(Scene.WorldObjects[2]->nFaces, 2);
    EXPECT_EQ(Scene.WorldObjects[0]->nFaces, 192);
    Scene.CurrentWorldObject = 0;
    EXPECT_TRUE(line("FACES DEL"));
    EXPECT_EQ(Scene.WorldObjects[0]->nFaces, 190);

    // TESSELATEROUND 2 refines as the rounded refinement at -2; TESSELATE quadruples the faces.
    Owned expect(Scene.WorldObjects[1]->TesselateInf2(-2.0f));
    Scene.CurrentWorldObject = 1;
    EXPECT_TRUE(line("TESSELATEROUND 2"));
    EXPECT_EQ(Scene.WorldObjects[1]->nFaces, expect->nFaces);
    EXPECT_EQ(Scene.WorldObjects[1]->nVertices, expect->nVertices);
    const int faces = Scene.WorldObjects[1]->nFaces;
    EXPECT_TRUE(line("TESSELATE"));
    EXPECT_EQ(Scene.WorldObjects[1]->nFaces, 4 * faces);

    // INVNORMALS in multi-selection: every selected object whole, whatever is tagged.
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[2] = 1;
    CObject3D* a = Scene.WorldObjects[0];
    a->Faces[0].tag2 = 1;
    const int v1 = a->Faces[1].v1, v2 = a->Faces[1].v2;
    EXPECT_TRUE(line("INVNORMALS"));
    EXPECT_EQ(a->Faces[1].v1, v2);
    EXPECT_EQ(a->Faces[1].v2, v1);
    TOGGLE_SELECTION = 0;

    // RECENTERVERTICES outside vertex mode: nothing; in it the selected vertices' centre comes to
    // the position (CLOSE: the object stays where it is).
    Scene.CurrentWorldObject = 0;
    for (int v = 0; v < a->nVertices; v++) a->Vertices[v].tag2 = v == 0;
    const CVector p0 = a->Vertices[0].Stok, coo = a->Coo;
    EXPECT_TRUE(line("RECENTERVERTICES"));
    EXPECT_EQ(a->Vertices[0].Stok.x, p0.x);
    Scene.VertexSelection = 1;
    EXPECT_TRUE(line("RECENTERVERTICESCLOSE"));
    EXPECT_NEAR(a->Vertices[0].Stok.x, 0.0f, 1e-6f);
    EXPECT_NEAR(a->Coo.x, coo.x + p0.x, 1e-5f);
    Scene.VertexSelection = 0;

    // A length that is no length refines nothing.
    CObject3D* before = Scene.WorldObjects[0];
    for (const char* l : {"TESSELATELENGTH", "TESSELATELENGTH 0", "TESSELATELENGTH nan"}) {
        EXPECT_TRUE(line(l)) << l;
        EXPECT_EQ(Scene.WorldObjects[0], before) << l;
    }
}

// Real meshes: FACES DEL takes exactly the tagged faces off and leaves a sound mesh in place;
// MERGEVERTICES on them (long edges against a small welding distance) leaves them sound.
TEST_F(MeshKeywords, RealMeshes)
{
    for (const char* name : {"3torus", "P", "anchor", "cactus", "blobby"}) {
        Clear();
        modes();
        World(cgalmesh::Load(name));
        Scene.CurrentWorldObject = 0;
        CObject3D* o = Scene.WorldObjects[0];
        o->Coo = vmake(0, 5, 0);
        const int n = o->nFaces;
        int tagged = 0;
        for (int f = 0; f < n; f++) tagged += (o->Faces[f].tag2 = f % 3 == 0) ? 1 : 0;
        EXPECT_TRUE(line("FACES DEL")) << name;
        CObject3D* r = Scene.WorldObjects[0];
        EXPECT_EQ(r->nFaces, n - tagged) << name;
        EXPECT_EQ(r->Coo.y, 5.0f) << name;
        EXPECT_TRUE(SoundObject(r)) << name;
        SCALING_FACTOR = 0.001f;
        EXPECT_TRUE(line("MERGEVERTICES")) << name;
        SCALING_FACTOR = 1.0f;
        EXPECT_TRUE(SoundObject(Scene.WorldObjects[0])) << name;
    }
}

TEST_F(MeshKeywords, SecondGroup)
{
    // The reductions: 85 per cent, the MORE forms 50, of the welded copy.
    struct Case {
        const char* line;
        CObject3D* (*reducer)(CObject3D*, int);
        int percent;
    } cases[] = {
        {"REDUCE", ReduceSimplyfier, 85},           {"REDUCE EDGES", ReduceSimplyfierEdges, 85},
        {"REDUCE MORE", ReduceSimplyfier, 50},      {"REDUCE MORE EDGES", ReduceSimplyfierEdges, 50},
        {"REDUCE EDGES MORE", ReduceSimplyfierEdges, 50}, {"REDUCE AGGRESSIVE", ReduceSimplyfierAgressive, 50},
    };
    for (const Case& c : cases) {
        Clear();
        modes();
        World(cgalmesh::Load("cactus"));
        Scene.CurrentWorldObject = 0;
        Owned welded(ConvertLinear(Scene.WorldObjects[0]));
        Owned expect(c.reducer(welded.o, c.percent));
        EXPECT_TRUE(line(c.line)) << c.line;
        EXPECT_EQ(Scene.WorldObjects[0]->nFaces, expect->nFaces) << c.line;
        EXPECT_LT(Scene.WorldObjects[0]->nFaces, welded->nFaces) << c.line;
        EXPECT_TRUE(SoundObject(Scene.WorldObjects[0])) << c.line;
    }

    // LOD HALF: none for a copy of another object; one of about half the faces otherwise.
    Clear();
    modes();
    TOGGLE_ADDED = 1;
    Added(Ball(1, 16));
    Scene.CurrentWorldObject = 0;
    CObject3D* a = Scene.AddedObjects[0];
    a->Referent = 0;
    EXPECT_TRUE(line("LOD HALF"));
    EXPECT_EQ(a->Lod, nullptr);
    a->Referent = -1;
    EXPECT_TRUE(line("LOD HALF"));
    ASSERT_NE(a->Lod, nullptr);
    EXPECT_LT(a->Lod->nFaces, a->nFaces);
    // LOD DELETEALL in world multi-selection: nothing; outside it every added object's.
    TOGGLE_ADDED = 0;
    TOGGLE_SELECTION = 1;
    EXPECT_TRUE(line("LOD DELETEALL"));
    EXPECT_NE(a->Lod, nullptr);
    TOGGLE_SELECTION = 0;
    EXPECT_TRUE(line("LOD DELETEALL"));
    EXPECT_EQ(a->Lod, nullptr);

    // FLATTEN over a ground under half of the draped object: vertices over the ground lie on it
    // (n thousandths above); the others go to 100 above, less the same offset.
    Clear();
    modes();
    CObject3D* ground = new CObject3D;
    ground->Init(4, 2);
    ground->Vertices[0].Stok = vmake(-10, 0, -10);
    ground->Vertices[1].Stok = vmake(0, 0, -10);
    ground->Vertices[2].Stok = vmake(0, 0, 10);
    ground->Vertices[3].Stok = vmake(-10, 0, 10);
    ground->Faces[0].Init(0, 1, 2);
    ground->Faces[1].Init(0, 2, 3);
    ground->SetFaces();
    World(ground);
    World(Box(vmake(0, 5, 0)));
    Scene.PreviousWorldObject = 0;
    Scene.CurrentWorldObject = 1;
    EXPECT_TRUE(line("FLATTEN 20"));
    CObject3D* draped = Scene.WorldObjects[1];
    draped->Calculate();
    for (int v = 0; v < draped->nVertices; v++) {
        const CVector p = draped->Vertices[v].Calc;
        if (p.x < 0) {
            EXPECT_NEAR(p.y, 0.0f, 1e-4f) << v;
        }
    }
    // The vertices without a crossing: from their height, 100 up, less 0.001 x 20 (the box's
    // corners lie at heights 4 and 6).
    for (int v = 0; v < draped->nVertices; v++) {
        const CVector p = draped->Vertices[v].Calc;
        if (p.x > 0) {
            EXPECT_TRUE(std::fabs(p.y - 103.98f) < 1e-3f || std::fabs(p.y - 105.98f) < 1e-3f) << v << " " << p.y;
        }
    }

    // WARP reads the first letter only; without an outline nothing moves.
    const CVector before = draped->Vertices[0].Stok;
    EXPECT_TRUE(line("WARP Yes"));
    EXPECT_TRUE(line("WARP"));
    EXPECT_EQ(draped->Vertices[0].Stok.x, before.x);
}

// The fur dialog's OK and the line it records grow the same fur from the same start, along one
// axis and along four.
TEST_F(MeshKeywords, FurAndItsLine)
{
    for (int four : {0, 1}) {
        std::vector<CVector> grown[2];
        std::string recorded;
        for (int side = 0; side < 2; side++) {
            Clear();
            modes();
            ScriptEditClear();
            World(Ball(1, 8));
            Scene.WorldObjects[0]->Status = 1;
            Scene.CurrentWorldObject = 0;
            if (side == 0) {
                ASSERT_TRUE(FurDialogOk(vmake(0, 1, 0), 3, 100, 100, 400, 100, 100, four));
                ASSERT_EQ(ScriptEdit_Log.count, 1);
                recorded = ScriptEdit_Log.lines[0];
            } else {
                EXPECT_TRUE(line(recorded)) << recorded;
            }
            for (int i = 0; i < Scene.NbAddedObjects; i++)
                for (int v = 0; v < Scene.AddedObjects[i]->nVertices; v++) grown[side].push_back(Scene.AddedObjects[i]->Vertices[v].Stok);
        }
        ASSERT_FALSE(grown[0].empty()) << recorded;
        ASSERT_EQ(grown[0].size(), grown[1].size()) << recorded;
        EXPECT_EQ(std::memcmp(grown[0].data(), grown[1].data(), sizeof(CVector) * grown[0].size()), 0) << recorded;
    }
    EXPECT_EQ(furdens, 100);
    EXPECT_EQ(furdensity, 400);
}

// TESSELATEBUMP 3 50 1: the relief of three levels at depth 0.5, sunk into a world object of kind
// 0, with its open edges kept (the third number), of the whole object when no face is tagged.
TEST_F(MeshKeywords, ReliefReadsLevelsDepthAndBorders)
{
    World(Ball(1, 8));
    Scene.CurrentWorldObject = 0;
    CObject3D* o = Scene.WorldObjects[0];
    Owned copy(o->Duplicate2());
    for (int f = 0; f < copy->nFaces; f++) copy->Faces[f].tag = 1;
    Owned expect(TextureBump(3, -0.5f, copy.o, 1));
    ASSERT_NE(expect.o, nullptr);
    EXPECT_TRUE(line("TESSELATEBUMP 3 50 1"));
    CObject3D* r = Scene.WorldObjects[0];
    ASSERT_EQ(r->nFaces, expect->nFaces);
    ASSERT_EQ(r->nVertices, expect->nVertices);
    EXPECT_GT(r->nFaces, copy->nFaces);
    for (int v = 0; v < r->nVertices; v++) EXPECT_EQ(vdist2(r->Vertices[v].Stok, expect->Vertices[v].Stok), 0.0f) << v;
}

}  // namespace
