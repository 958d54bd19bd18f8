// The point-cloud commands of the executor: meshing (grid, ball pivoting, marching cubes, the
// surfaces pivoted again), the conversion of an object into a cloud, the point editing (deletion,
// thinning, inversions, selections by normal, averages), the Delaunay remodellings and the
// impostor and navigation-mesh rows; on clouds sampled on a sphere and a box, with their normals.
#include "editor/tests/meshcommandtests.h"

#include "editor/dialogbridges.h"
#include "editor/mirrorfaces.h"
#include "mesh/generator.h"
#include "pointcloud/meshingfrontends.h"
#include "pointcloud/marchingcubes.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/patchatlas.h"
#include "pointcloud/projectors.h"
#include "pointcloud/retriangulate.h"
#include "scene/banks.h"
#include "scene/textureslots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

// n x n points on each face of a cube of half side h, normals outwards; colours by height.
CObject3D* BoxCloud(int n = 8, float h = 1.0f)
{
    CObject3D* o = new CObject3D;
    o->Init(6 * n * n, 0);
    int k = 0;
    for (int axis = 0; axis < 3; axis++)
        for (int side = -1; side <= 1; side += 2)
            for (int i = 0; i < n; i++)
                for (int j = 0; j < n; j++) {
                    const float a = h * (-1 + 2 * (i + 0.5f) / n), b = h * (-1 + 2 * (j + 0.5f) / n);
                    CVertex& v = o->Vertices[k++];
                    v = CVertex{};
                    float p[3], q[3] = {0, 0, 0};
                    p[axis] = side * h;
                    p[(axis + 1) % 3] = a;
                    p[(axis + 2) % 3] = b;
                    q[axis] = (float)side;
                    v.Stok.Init(p[0], p[1], p[2]);
                    v.Norm.Init(q[0], q[1], q[2]);
                    const float c = 0.5f + 0.5f * p[1] / h;
                    v.Diffuse.Init(c, c, c, 1);
                }
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "cloud");
    return o;
}

// The vertices of a ball, its faces dropped: points on a sphere with outward normals.
CObject3D* SphereCloud(int n = 16, float r = 1.0f)
{
    CObject3D* o = Ball(r, n);
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& p = o->Vertices[v];
        const float l = p.Stok.Norme();
        if (l > 0) p.Norm = vscale(p.Stok, 1.0f / l);
        p.Diffuse.Init(1, 1, 1, 1);
    }
    delete[] o->Faces;
    o->Faces = nullptr;
    o->nFaces = 0;
    return o;
}

// Edges used by one face only.
int OpenEdges(const CObject3D* o)
{
    std::map<std::pair<int, int>, int> uses;
    for (int f = 0; f < o->nFaces; f++) {
        const int v[3] = {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2};
        for (int e = 0; e < 3; e++) uses[std::minmax(v[e], v[(e + 1) % 3])]++;
    }
    int open = 0;
    for (const auto& u : uses) open += u.second == 1;
    return open;
}

int Selected(const CObject3D* o)
{
    int n = 0;
    for (int v = 0; v < o->nVertices; v++) n += o->Vertices[v].tag2 != 0;
    return n;
}

// The texture slots the meshing commands fill (their vertex colours) emptied again at the end of
// a test, so that later tests of the process find the table as it was; no render device meanwhile,
// so that the GL state of the process's other tests is left alone.
struct NewSlotsFreed {
    C3DAPIBASE* device = Scene.RenderDevice;
    std::vector<unsigned char> used;
    NewSlotsFreed() : used(SCENE_TEXTURES)
    {
        Scene.RenderDevice = nullptr;
        for (int s = 0; s < SCENE_TEXTURES; s++) used[s] = Scene.Textures[s].used;
    }
    ~NewSlotsFreed()
    {
        Scene.WaitThreads();
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (!used[s] && Scene.Textures[s].used) {
                Scene.FreeTexture(s);
                Scene.Textures[s].used = 0;
                Scene.Bumps[s].used = 0;
            }
        Scene.RenderDevice = device;
    }
};

// Points a side of the meshed boxes: spaced finer than the cells of the low levels (30 across).
constexpr int DENSE = 32;
// The refined row's box under the thread sanitizer: a little sparser than the cells, still meshed
// (its patch workers' surfaces at 32 took 17 s there).
#if defined(__SANITIZE_THREAD__)
constexpr int REFINED_DENSE = 24;
#else
constexpr int REFINED_DENSE = DENSE;
#endif

std::vector<std::pair<int, int>> buttons;

struct CloudCommands : MeshCommandTest {
    NewSlotsFreed slots;
    void (*savedSend)(int, int, int, int) = SendMessage;
    int savedPoints = SPLAT_COMMAND_POINTS;
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        buttons.clear();
        SendMessage = [](int a, int b, int id, int state) {
            if (a == 1 && b == 12) buttons.emplace_back(id, state);
        };
        IntersectVolumQuadsXYMRays = 0;
        // The projected textures kept small.
        ATLAS_LARGEST_SIDE = 512;
    }
    void TearDown() override
    {
        SendMessage = savedSend;
        SPLAT_COMMAND_POINTS = savedPoints;
        ATLAS_LARGEST_SIDE = 16384;
        Bank_Object[1] = nullptr;
        MeshCommandTest::TearDown();
    }
};

// The meshing rows give what their operation gives with the row's constants: the ultra ball is
// 160 cells and the low one 30; "Projection" is "Convert" with colour 1; the result takes the
// slot with its normals by smoothing groups, and the tooltip is the row's.
struct MeshingCase {
    int id;
    CObject3D* (*direct)(CObject3D*);
    const char* tooltip;
};

void MeshingRowsRun(MeshCommandTest& t, std::initializer_list<MeshingCase> cases, int side = DENSE)
{
    for (const MeshingCase& c : cases) {
        t.SetUp();
        Owned copy(BoxCloud(side));
        Owned direct(c.direct(copy.o));
        Scene.CurrentWorldObject = World(BoxCloud(side));
        MeshCommandTest::run(c.id);
        CObject3D* made = Scene.WorldObjects[0];
        EXPECT_EQ(made->nFaces, direct->nFaces) << c.id;
        EXPECT_EQ(made->nVertices, direct->nVertices) << c.id;
        EXPECT_EQ(Scene.NbWorldObjects, 1);
        // 160 cells leave this box's points apart: nothing is made and the cloud stays in its slot.
        if (c.id == 16561) {
            EXPECT_EQ(made->nFaces, 0);
            EXPECT_STREQ(tooltipmsgstr, "") << c.id;
            continue;
        }
        EXPECT_GT(made->nFaces, 20) << c.id;
        EXPECT_TRUE(SoundObject(made)) << c.id;
        EXPECT_EQ(made->SceneValues[5], 1) << c.id;
        EXPECT_STREQ(tooltipmsgstr, c.tooltip) << c.id;
    }
}

// One test a row: each row meshes the dense box twice, which takes seconds under the thread
// sanitizer.
TEST_F(CloudCommands, BallPivotingLowRowRunsItsOperation)
{
    MeshingRowsRun(*this, {
        {16524, [](CObject3D* c) { return ModelizePointCloudBPA(c, 30, 0, 1); }, "MODELIZE POINT CLOUD BALL PIVOTING"},
    });
}

TEST_F(CloudCommands, BallPivotingLowColouredRowRunsItsOperation)
{
    MeshingRowsRun(*this, {
        {16525, [](CObject3D* c) { return ModelizePointCloudBPA(c, 30, 1, 1); }, "MODELIZE POINT CLOUD BALL PIVOTING"},
    });
}

TEST_F(CloudCommands, BallPivotingUltraRowRunsItsOperation)
{
    MeshingRowsRun(*this, {
        {16561, [](CObject3D* c) { return ModelizePointCloudBPA(c, 160, 0, 1); }, "MODELIZE POINT CLOUD BALL PIVOTING"},
    });
}

TEST_F(CloudCommands, RefinedRowRunsItsOperation)
{
    MeshingRowsRun(*this, {
        {16550, [](CObject3D* c) { return ModelizePointCloudBPANZ(c, 30, 1); }, "MODELIZE POINT CLOUD BALL PIVOTING"},
    }, REFINED_DENSE);
}

TEST_F(CloudCommands, GridRowRunsItsOperation)
{
    MeshingRowsRun(*this, {
        {16509, [](CObject3D* c) { return ModelizePointCloudGrid(c, 30, 0); }, "MODELIZE POINT CLOUD"},
    });
}

// Marching cubes at its coarsest level closes the box; its results keep their own normals.
TEST_F(CloudCommands, MarchingCubesClosesTheBox)
{
    Scene.CurrentWorldObject = World(BoxCloud(DENSE));
    run(16518);
    EXPECT_GT(world(0)->nFaces, 0);
    EXPECT_EQ(OpenEdges(world(0)), 0);
    EXPECT_EQ(world(0)->SceneValues[5], 0);
}

// The refusals and silent ends of the meshing rows.
TEST_F(CloudCommands, MeshingRefusals)
{
    struct Case {
        int id;
        int addedMode, addedObjects, selection;
        bool message;
    };
    const Case cases[] = {
        {16524, 0, 0, 1, true},   // multi-selection, with a valid current object
        {16524, 1, 0, 0, true},   // added mode without added objects
        {16524, 1, 1, 0, false},  // added mode: nothing
        {16586, 0, 0, 0, true},   // the snapped pivoting without an added object
        {16602, 0, 0, 0, true},   // the quads marching cubes likewise
        {16509, 1, 1, 0, false},  {16518, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        SetUp();
        Scene.CurrentWorldObject = World(BoxCloud(4));
        CObject3D* cloud = world(0);
        for (int k = 0; k < c.addedObjects; k++) Added(BoxCloud(2));
        TOGGLE_ADDED = c.addedMode;
        TOGGLE_SELECTION = c.selection;
        WorldObjectSelected[0] = 1;
        if (c.addedMode) Scene.CurrentWorldObject = 0;
        run(c.id);
        EXPECT_EQ(std::string(str_Attention), c.message ? NOTHING : "") << c.id;
        EXPECT_EQ(world(0), cloud) << c.id;
        EXPECT_EQ(cloud->nFaces, 0) << c.id;
    }
}

// The quads projections: the ball pivoting uses the occupancy voxels unless Shift is held, the
// marching cubes only while it is; the voxels never outlive the command.
TEST_F(CloudCommands, QuadsProjectionOcclusionFollowsShift)
{
    struct Case {
        int id;
        bool shift;
        int flag;
    };
    for (const Case& c : {Case{16598, false, 1}, Case{16598, true, 0}, Case{16602, false, 0}, Case{16602, true, 1}}) {
        SetUp();
        Added(BoxCloud(2, 3.0f));
        Scene.CurrentWorldObject = World(BoxCloud(8));
        run(c.id, c.shift ? std::initializer_list<int>{329} : std::initializer_list<int>{});
        EXPECT_EQ(IntersectVolumQuadsXYMRays, c.flag) << c.id << " " << c.shift;
        EXPECT_EQ(occvoxel, nullptr) << c.id;
        EXPECT_TRUE(SoundObject(world(0))) << c.id;
    }
}

// "Remodelize Surfaces": a world object without faces is refused with the tooltip still set; a
// mesh is pivoted again in place; an added splat set too; an added object without inner points
// stays.
TEST_F(CloudCommands, RemodelSurfaces)
{
    Scene.CurrentWorldObject = World(SphereCloud());
    run(16539);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_STREQ(tooltipmsgstr, "RE-MODELIZE BALL PIVOTING");
    EXPECT_EQ(world(0)->nFaces, 0);

    SetUp();
    CObject3D* ball = Ball(1, 24);
    Scene.CurrentWorldObject = World(ball);
    run(16540);
    EXPECT_NE(world(0), ball);
    EXPECT_GT(world(0)->nFaces, 0);
    EXPECT_TRUE(SoundObject(world(0)));

    // Too few points for the finest pivoting: "The Point Cloud is not enough defined.", and the
    // mesh stays as it was (the copy that the failure returns took its place, its faces marked).
    SetUp();
    CObject3D* coarse = Ball(1, 8);
    const int faces = coarse->nFaces;
    for (int f = 0; f < faces; f++) coarse->Faces[f].tag = f % 2;
    Scene.CurrentWorldObject = World(coarse);
    run(16613);
    ASSERT_EQ(world(0), coarse);
    EXPECT_EQ(coarse->nFaces, faces);
    for (int f = 0; f < faces; f++) EXPECT_EQ(coarse->Faces[f].tag, f % 2) << f;

    SetUp();
    CObject3D* splats = BoxCloud(16);
    splats->Status = 88;
    Scene.CurrentWorldObject = Added(splats);
    TOGGLE_ADDED = 1;
    run(16539);
    EXPECT_NE(added(0), splats);
    EXPECT_GT(added(0)->nFaces, 0);

    SetUp();
    CObject3D* shell = Ball(1, 8);
    Scene.CurrentWorldObject = Added(shell);
    TOGGLE_ADDED = 1;
    run(16542);
    EXPECT_EQ(added(0), shell);  // every point lies on the radius: none is kept
}

// "Convert to Point Cloud": the faces go, every vertex stays coloured from the texture; an object
// of kind 0 faces the other way, another keeps its normals and becomes kind 0.
TEST_F(CloudCommands, ConversionToPointCloud)
{
    InfoTexture& t = Scene.Textures[3];
    std::vector<unsigned char> pixels(4 * 4 * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 255, pixels[i + 3] = 255;  // red
    t.pixels = pixels.data();
    t.width = t.height = 4;
    t.used = 1;
    for (int kind : {0, 1}) {
        SetUp();
        CObject3D* o = Ball(1, 8);
        o->Status = kind;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 3;
        const int vertices = o->nVertices;
        const CVector n0 = o->Vertices[5].Norm;
        Scene.CurrentWorldObject = World(o);
        run(16534);
        EXPECT_EQ(o->nFaces, 0);
        EXPECT_EQ(o->Faces, nullptr);
        EXPECT_EQ(o->nVertices, vertices);
        EXPECT_EQ(o->Status, 0);
        const float sign = kind == 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(o->Vertices[5].Norm.x, sign * n0.x, 1e-5f) << kind;
        EXPECT_NEAR(o->Vertices[5].Norm.y, sign * n0.y, 1e-5f) << kind;
        EXPECT_NEAR(o->Vertices[5].Diffuse.r, 1.0f, 1e-3f);
        EXPECT_NEAR(o->Vertices[5].Diffuse.g, 0.0f, 1e-3f);
        EXPECT_STREQ(tooltipmsgstr, "CONVERT TO POINT CLOUD");
    }
    t.pixels = nullptr;
    t.used = 0;
    t.width = t.height = 0;
    // The selecting rows press the vertex-selection button alone.
    SetUp();
    Scene.CurrentWorldObject = World(SphereCloud());
    Scene.FaceSelectionMode = 1;
    run(16538);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0], std::make_pair(40202, 3));
    EXPECT_EQ(Scene.VertexSelection, 1);
}

// Deleting and thinning: every point selected leaves the cloud as it is, half of them go; the
// reductions keep their share; "Reduce 2K" keeps clouds below its limit whole; an object with
// faces is refused by both.
TEST_F(CloudCommands, DeleteAndReduce)
{
    CObject3D* cloud = BoxCloud(10);  // 600 points
    Scene.CurrentWorldObject = World(cloud);
    Scene.VertexSelection = 1;
    for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].tag2 = 1;
    run(16508);
    EXPECT_EQ(cloud->nVertices, 600);
    EXPECT_EQ(Scene.VertexSelection, 0);
    for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].tag2 = v % 2;
    Scene.VertexSelection = 1;
    run(16508);
    EXPECT_EQ(cloud->nVertices, 300);
    EXPECT_EQ(Selected(cloud), 0);
    EXPECT_STREQ(tooltipmsgstr, "DELETE VERTICES");

    struct Case {
        int id, kept;
    };
    for (const Case& c : {Case{16511, 450}, Case{16512, 300}, Case{16513, 199}, Case{16522, 120}, Case{16545, 60}}) {
        SetUp();
        Scene.CurrentWorldObject = World(BoxCloud(10));
        run(c.id);
        EXPECT_EQ(world(0)->nVertices, c.kept) << c.id;
        EXPECT_STREQ(tooltipmsgstr, "REDUCE");
    }
    // The limits by the splat limit (lowered): 99 points kept of 600, a cloud of 99 kept whole.
    SPLAT_COMMAND_POINTS = 100;
    for (int n : {600, 99}) {
        SetUp();
        CObject3D* c = BoxCloud(10);
        c->nVertices = n;
        Scene.CurrentWorldObject = World(c);
        run(16722);
        EXPECT_EQ(world(0)->nVertices, 99) << n;
    }
    // The normal-density selection thins a cloud above the limit only.
    for (int n : {100, 101}) {
        SetUp();
        CObject3D* c = BoxCloud(10);
        c->nVertices = n;
        Scene.CurrentWorldObject = World(c);
        run(16704);
        EXPECT_EQ(world(0)->nVertices, 100) << n;
    }
    // An object with faces.
    for (int id : {16508, 16512}) {
        SetUp();
        CObject3D* b = Ball(1, 8);
        const int v = b->nVertices;
        for (int k = 0; k < v; k += 2) b->Vertices[k].tag2 = 1;
        Scene.CurrentWorldObject = World(b);
        Scene.VertexSelection = 1;
        run(id);
        EXPECT_EQ(std::string(str_Attention), NOTHING) << id;
        EXPECT_EQ(b->nVertices, v) << id;
        EXPECT_TRUE(SoundObject(b));
    }
}

// Selections: "Intensity 0.55" holds what "Intensity 0.1" selected; the normal directions with
// and without Shift; the vertex mode with the full refresh even without a current object.
TEST_F(CloudCommands, Selections)
{
    CObject3D* cloud = BoxCloud(8);
    Scene.CurrentWorldObject = World(cloud);
    run(16576);
    const int low = Selected(cloud);
    std::vector<int> before;
    for (int v = 0; v < cloud->nVertices; v++) before.push_back(cloud->Vertices[v].tag2);
    run(16579);
    EXPECT_GT(Selected(cloud), low);
    for (int v = 0; v < cloud->nVertices; v++) EXPECT_TRUE(!before[v] || cloud->Vertices[v].tag2) << v;

    struct Case {
        int id;
        bool shift;
        int selected;  // of 384 points, 64 a side
    };
    const Case cases[] = {{16689, false, 64}, {16690, true, 64}, {16694, false, 64}, {16695, false, 256}, {16695, true, 256}};
    for (const Case& c : cases) {
        SetUp();
        CObject3D* b = BoxCloud(8);
        // One point a side tilted: 0.8 along its axis is above 0.7, not above 0.9.
        for (int v = 0; v < b->nVertices; v += 64) b->Vertices[v].Norm = vscale(b->Vertices[v].Norm, 0.8f);
        Scene.CurrentWorldObject = World(b);
        run(c.id, c.shift ? std::initializer_list<int>{329} : std::initializer_list<int>{});
        const int expected = c.id == 16695 ? c.selected : c.shift ? c.selected - 1 : c.selected;
        EXPECT_EQ(Selected(b), expected) << c.id << " " << c.shift;
        EXPECT_STREQ(tooltipmsgstr, "SELECT NORMALS");
        EXPECT_EQ(Scene.VertexSelection, 1);
        EXPECT_EQ(buttons.size(), 5u);
    }
    SetUp();
    run(16691);
    EXPECT_STREQ(tooltipmsgstr, "");
    EXPECT_EQ(Scene.VertexSelection, 1);
    EXPECT_EQ(buttons.size(), 5u);
}

// Inversions and averages: no selected point inverts every normal, a selection only its own;
// the components change sign; an average brings the selected points halfway to their mean.
TEST_F(CloudCommands, InversionsAndAverages)
{
    CObject3D* cloud = BoxCloud(4);
    Scene.CurrentWorldObject = World(cloud);
    const CVector n0 = cloud->Vertices[0].Norm, n1 = cloud->Vertices[1].Norm;
    run(16523);
    EXPECT_EQ(cloud->Vertices[0].Norm.x, -n0.x);
    EXPECT_EQ(cloud->Vertices[1].Norm.x, -n1.x);
    cloud->Vertices[0].tag2 = 1;
    run(16523);
    EXPECT_EQ(cloud->Vertices[0].Norm.x, n0.x);
    EXPECT_EQ(cloud->Vertices[1].Norm.x, -n1.x);
    EXPECT_STREQ(tooltipmsgstr, "INVERT POINT CLOUD NORMALS");

    const CVector p = cloud->Vertices[7].Stok;
    run(16583);
    run(16585);
    EXPECT_EQ(cloud->Vertices[7].Stok.x, -p.x);
    EXPECT_EQ(cloud->Vertices[7].Stok.z, -p.z);
    EXPECT_STREQ(tooltipmsgstr, "INV VERTICES Z");

    for (int v = 0; v < cloud->nVertices; v++) cloud->Vertices[v].tag2 = v < 2;
    const float a = cloud->Vertices[0].Stok.y, b = cloud->Vertices[1].Stok.y, far = cloud->Vertices[5].Stok.y;
    run(16697);
    const float m = (a + b) / 2;
    EXPECT_FLOAT_EQ(cloud->Vertices[0].Stok.y, (a + m) / 2);
    EXPECT_FLOAT_EQ(cloud->Vertices[1].Stok.y, (b + m) / 2);
    EXPECT_EQ(cloud->Vertices[5].Stok.y, far);
    TOGGLE_ADDED = 1;
    Added(BoxCloud(2));
    run(16697);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

// "Average Vertices Planar Figure": the selected points of a rough sheet end on the fitted
// figure, nearer their plane.
TEST_F(CloudCommands, PlanarFigureFlattensTheSelection)
{
    CObject3D* c = new CObject3D;
    c->Init(400, 0);
    for (int i = 0; i < 20; i++)
        for (int j = 0; j < 20; j++) {
            CVertex& v = c->Vertices[20 * i + j];
            v = CVertex{};
            v.Stok.Init(0.1f * i, 0.02f * std::sin(3.0f * i + 5.0f * j), 0.1f * j);
            v.Norm.Init(0, 1, 0);
            v.tag2 = 1;
        }
    c->Coo = vmake(1, 2, 3);
    c->Rot = vmake(0, 0, 0);
    auto spread = [c] {
        float lo = 1e9f, hi = -1e9f;
        for (int v = 0; v < c->nVertices; v++) lo = std::fmin(lo, c->Vertices[v].Stok.y), hi = std::fmax(hi, c->Vertices[v].Stok.y);
        return hi - lo;
    };
    const float before = spread();
    Scene.CurrentWorldObject = World(c);
    run(16737);
    EXPECT_LT(spread(), before);
    for (int v = 0; v < c->nVertices; v++) EXPECT_TRUE(std::isfinite(c->Vertices[v].Stok.y));
}

// The Delaunay remodellings: a world cloud refused with the tooltip, an added splat set refused,
// a mesh re-triangulated as the operation does it with the row's cells and texture mode.
TEST_F(CloudCommands, DelaunayRemodels)
{
    Scene.CurrentWorldObject = World(SphereCloud());
    run(16300);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_STREQ(tooltipmsgstr, "RE-MODELIZE DELAUNAY");

    SetUp();
    CObject3D* splats = SphereCloud();
    splats->Status = 88;
    Scene.CurrentWorldObject = Added(splats);
    TOGGLE_ADDED = 1;
    run(16304);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(added(0), splats);

    struct Case {
        int id, cells, mode;
    };
    for (const Case& c : {Case{16397, 60, 0}, Case{16301, 20, 0}}) {
        SetUp();
        Owned copy(Ball(1, 10));
        Owned direct(ReModelizeObjectTriangulateMesh(copy.o, c.cells, c.mode, 0));
        Scene.CurrentWorldObject = World(Ball(1, 10));
        run(c.id);
        EXPECT_EQ(world(0)->nFaces, direct->nFaces) << c.id;
        EXPECT_TRUE(SoundObject(world(0))) << c.id;
    }
    // The combined textures need a chosen texture.
    SetUp();
    Scene.CurrentWorldObject = World(Ball(1, 6));
    SELECTED_TEXTURE = -1;
    run(16497);
    EXPECT_EQ(std::string(str_Attention), "You must select a texture to combine.");
}

// "Select Low Opacity" on a splat set: the faint splats and their faces, the vertex mode.
TEST_F(CloudCommands, LowOpacitySplats)
{
    CObject3D* s = Ball(1, 6);
    s->Status = 88;
    for (int v = 0; v < s->nVertices; v++) s->Vertices[v].Diffuse.Init(1, 1, 1, v % 3 == 0 ? 0.1f : 0.9f);
    Scene.CurrentWorldObject = Added(s);
    TOGGLE_ADDED = 1;
    run(16746);
    int faint = 0;
    for (int v = 0; v < s->nVertices; v++) faint += v % 3 == 0;
    EXPECT_EQ(Selected(s), faint);
    EXPECT_EQ(Scene.VertexSelection, 1);
    EXPECT_EQ(buttons.front(), std::make_pair(40202, 3));
    s->Status = 0;
    run(16746);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

int meshImp = 0, meshImpS = 0, flattens = 0;

// The bank impostor dialogs: an empty bank refuses and leaves the dialog's settings; a filled
// bank sets them, then refuses an invalid current object or opens its dialog.
TEST_F(CloudCommands, BankImpostorDialogsAndFlatten)
{
    void (*a)() = MeshImpC;
    void (*b)() = MeshImpSC;
    void (*f)() = FlattenC;
    MeshImpC = [] { meshImp++; };
    MeshImpSC = [] { meshImpS++; };
    FlattenC = [] { flattens++; };
    meshImp = meshImpS = flattens = 0;
    CG_BANK = -1;
    impostors_vertical = 0;
    run(15607);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(CG_BANK, -1);
    EXPECT_EQ(impostors_vertical, 0);
    Owned rock(Ball(0.1f, 4));
    Bank_Object[1] = rock.o;
    run(15617);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(CG_BANK, 1);
    EXPECT_EQ(impostors_vertical, 666);
    Scene.CurrentWorldObject = World(Ball(1, 6));
    run(15607);
    EXPECT_EQ(impostors_vertical, 1);
    EXPECT_EQ(meshImp, 1);
    EXPECT_EQ(meshImpS, 0);
    run(15617);
    EXPECT_EQ(meshImpS, 1);
    // Flatten: the current index equal to the previous one does nothing.
    Scene.PreviousWorldObject = Scene.CurrentWorldObject;
    run(16450);
    EXPECT_EQ(flattens, 0);
    Scene.PreviousWorldObject = World(Ball(1, 6));
    run(16450);
    EXPECT_EQ(flattens, 1);
    MeshImpC = a;
    MeshImpSC = b;
    FlattenC = f;
    CG_BANK = -1;
    impostors_vertical = 0;
}

// The triangulated navigation mesh: a new world object "NAVMESH" of kind 2, the current object
// kept; an instance gives its base object's mesh at its own place.
TEST_F(CloudCommands, TriangulatedNavigationMesh)
{
    CObject3D* base = Box(vmake(0, 0, 0));
    CObject3D* instance = Box(vmake(0, 0, 0));
    Added(base);
    instance->AddedReference = 0;
    instance->Coo = vmake(20, 0, 0);
    // The instance's own mesh is far away: only its base's shows.
    for (int v = 0; v < instance->nVertices; v++) instance->Vertices[v].Stok.y += 100;
    Added(instance);
    Scene.CurrentWorldObject = 5;
    run(16775);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    CObject3D* nav = world(0);
    EXPECT_STREQ(nav->Name, "NAVMESH");
    EXPECT_EQ(nav->Status, 2);
    EXPECT_EQ(Scene.CurrentWorldObject, 5);
    EXPECT_TRUE(SoundObject(nav));
    float xmax = -1e9f, ymax = -1e9f;
    for (int v = 0; v < nav->nVertices; v++) {
        const CVector p = vadd(nav->Vertices[v].Stok, nav->Coo);
        xmax = std::fmax(xmax, p.x), ymax = std::fmax(ymax, p.y);
    }
    EXPECT_GT(xmax, 19.0f);
    EXPECT_LT(ymax, 10.0f);
    EXPECT_EQ(TabKeys[32], 0);
    // A second run adds a second one; an empty scene has nothing to walk on.
    run(16775);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    SetUp();
    run(16774);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(Scene.NbWorldObjects, 0);
}

// The oriented-box navigation meshes refuse the vertex-selection mode; the probe refuses an empty
// list and a multi-selection with nothing selected.
TEST_F(CloudCommands, NavigationAndProbeRefusals)
{
    Scene.CurrentWorldObject = World(Box(vmake(0, 0, 0)));
    Scene.VertexSelection = 1;
    run(15819);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    Scene.VertexSelection = 0;
    TOGGLE_SELECTION = 1;
    run(15109);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
    SetUp();
    run(15109);
    EXPECT_EQ(std::string(str_Attention), NOTHING);
}

}  // namespace

namespace {

using namespace meshcommandtests;
using namespace memoryscene;

// What a scene holds, for the comparisons after a cancel and an undo: every object's counts, a
// sum of its vertex positions, its position and its rotation.
std::string SceneState()
{
    std::string s;
    for (int list = 0; list < 2; list++) {
        const int n = list ? Scene.NbAddedObjects : Scene.NbWorldObjects;
        for (int i = 0; i < n; i++) {
            const CObject3D* o = (list ? Scene.AddedObjects : Scene.WorldObjects)[i];
            double sum = 0;
            for (int v = 0; v < o->nVertices; v++) sum += o->Vertices[v].Stok.x + 2.0 * o->Vertices[v].Stok.y + 3.0 * o->Vertices[v].Stok.z;
            const auto weighed = [](const CVector& p) { return p.x + 2.0 * p.y + 3.0 * p.z; };
            char line[160];
            std::snprintf(line, sizeof line, "%d:%d %d %d %.4f %.4f %.4f;", list, i, o->nVertices, o->nFaces, sum,
                          weighed(o->Coo), weighed(o->Rot));
            s += line;
        }
    }
    return s;
}

struct CloudCancel : MeshCommandTest {
    NewSlotsFreed slots;
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        // The editor's progress functions, whose calls the cancel counts (the saved hooks put the
        // test's back).
        InitProgressBar = InitProgressBarEditor;
        SetValueProgressBar = SetValueProgressBarEditor;
        EndProgressBar = EndProgressBarEditor;
    }
};

struct CancelCase {
    int id;
    int current;  // 0 the first world object (the cloud), 1 the mesh
    bool selection;
    bool meshes = false;  // the first world object a second, offset mesh in place of the cloud
};

// The progress calls of the command, from any thread.
std::atomic<int> progressCalls{0};

// The command cancelled at its first and at its fifth progress call: it sees the cancel within
// two more progress calls (a command that ran on to its end would make its every call), the first
// ends it as cancelled, the worker ends, the scene's objects are sound, and one undo gives back the
// scene as it was before the command.
void CancelledCleanly(MeshCommandTest& t, std::initializer_list<CancelCase> cases)
{
    ATLAS_LARGEST_SIDE = 512;
    for (const CancelCase& c : cases)
        for (int k : {1, 5}) {
            t.SetUp();
            progressCalls = 0;
            InitProgressBar = [](const char* caption) { progressCalls++; InitProgressBarEditor(caption); };
            SetValueProgressBar = [](float v) { progressCalls++; SetValueProgressBarEditor(v); };
            EndProgressBar = [] { progressCalls++; EndProgressBarEditor(); };
            World(c.meshes ? Ball(1, 8, vmake(0.3f, 0.1f, 0)) : BoxCloud(16));
            World(Ball(1, 8));
            Added(Box(vmake(0, 0, -6)));
            Scene.CurrentWorldObject = c.current;
            Scene.PreviousWorldObject = 1 - c.current;
            if (c.selection) {
                TOGGLE_SELECTION = 1;
                WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
            }
            const std::string before = SceneState();
            CancelAtProgressCall = k;
            MeshCommandTest::run(c.id);
            if (k == 1) {
                EXPECT_TRUE(LastCommandCancelled) << c.id;
            }
            EXPECT_LE(progressCalls.load(), k + 2) << c.id << " cancelled at progress call " << k;
            TOGGLE_SELECTION = 0;
            for (int i = 0; i < Scene.NbWorldObjects; i++) EXPECT_TRUE(SoundObject(Scene.WorldObjects[i])) << c.id << " @" << k;
            for (int i = 0; i < Scene.NbAddedObjects; i++) EXPECT_TRUE(SoundObject(Scene.AddedObjects[i])) << c.id << " @" << k;
            EXPECT_FALSE(COMMAND_CANCEL.load()) << c.id;
            TOGGLE_ADDED = 0;
            MeshCommandTest::run(40086);
            EXPECT_EQ(SceneState(), before) << c.id << " cancelled at " << k << (LastCommandCancelled ? "" : " (ended)");
        }
    ATLAS_LARGEST_SIDE = 16384;
}

// Every threaded command of the point-cloud menus, by group.
TEST_F(CloudCancel, MeshingCommands)
{
    CancelledCleanly(*this, {{16509, 0, false}, {16514, 0, false}, {16598, 0, false}, {16524, 0, false},
                             {16525, 0, false}, {16549, 0, false}, {16550, 0, false}, {16586, 0, false},
                             {16518, 0, false}, {16602, 0, false}, {16539, 1, false}, {16613, 1, false}});
}

// In three: twelve commands cancelled twice each pass 20 s under the thread sanitizer; the
// texture from quads (16601) takes as long as the others together.
TEST_F(CloudCancel, RemodellingCommands)
{
    CancelledCleanly(*this, {{16300, 1, false}, {16304, 1, false}, {16308, 1, false}, {16312, 1, false},
                             {16452, 1, false}, {16458, 1, false}, {16480, 1, false}, {16235, 1, false}});
}

TEST_F(CloudCancel, RemodellingCommandsMore)
{
    CancelledCleanly(*this, {{16287, 1, false}, {16316, 1, false}, {16634, 1, false}, {16490, 1, false}});
}

TEST_F(CloudCancel, TextureFromQuadsCommand)
{
    CancelledCleanly(*this, {{16601, 1, false}});
}

TEST_F(CloudCancel, SplatAndFitCommands)
{
    CancelledCleanly(*this, {{16684, 0, false}, {16703, 0, false}, {16293, 0, true},
                             {16294, 0, true, true}, {16481, 0, true}});
}

// Every fit, run on two offset balls (the first current, the second previous; multi-selection of
// both, or of the first alone for the fits of the selected onto the others), is taken back whole
// by one undo; those that surely move the first ball are seen to.
TEST_F(CloudCommands, FitsAreUndone)
{
    struct FitCase {
        int id;
        int selected;  // 0 none (the current and previous objects), 1 the first ball, 2 both
        bool moves;
    };
    const FitCase cases[] = {{16243, 0, true},   {16292, 0, true},   {16295, 0, false}, {16296, 0, false},
                             {16750, 0, false},  {16751, 0, false},  {16753, 0, false}, {16293, 2, true},
                             {16294, 2, true},   {16481, 2, false},  {16726, 2, false}, {16727, 2, false},
                             {16728, 2, false},  {16729, 2, false},  {16730, 2, false}, {16731, 1, false},
                             {16732, 1, false},  {16733, 1, false},  {16734, 1, false}, {16752, 2, false},
                             {16754, 2, true},   {16755, 2, false},  {16756, 2, false}, {16757, 2, false},
                             {16758, 2, false}};
    for (const FitCase& c : cases) {
        SetUp();
        World(Ball(1, 8, vmake(0.3f, 0.1f, 0)));
        World(Ball(1, 8));
        Scene.CurrentWorldObject = 0;
        Scene.PreviousWorldObject = 1;
        TOGGLE_SELECTION = c.selected > 0;
        WorldObjectSelected[0] = c.selected > 0;
        WorldObjectSelected[1] = c.selected > 1;
        const std::string before = SceneState();
        run(c.id);
        if (c.moves) {
            EXPECT_NE(SceneState(), before) << c.id;
        }
        TOGGLE_SELECTION = 0;
        run(40086);
        EXPECT_EQ(SceneState(), before) << c.id;
    }
}

}  // namespace
