/*
 * Exercises the building of navigation boxes, impostor hulls and sprite stacks against the
 * process-wide scene. Objects are made by hand or loaded, stored in the scene's world or added
 * array, and then built from by index. A successful build returns the slot of the new mesh in the
 * added array, where its vertices, faces and name are measured. The mesh's name carries its
 * source's index, so the deletion test follows names as the arrays close up. Scene, toggles and
 * message hook are shared state, which the fixture resets around each test.
 */
#include "ai/navmesh.h"
#include "ai/pobnav.h"
#include "ai/voxelnav.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/pobgenerator.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "scene/deletion.h"
#include "scene/zor.h"
#include "textures/cloudhooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Last text sent through POK_INFO while the fixture's hook is in place; clear it before a call
// whose own message is to be checked.
std::string lastMessage;
void keep(const char* text) { lastMessage = text; }

// The texture painter's calls: hull name, source and size.
struct Painted {
    std::string hull;
    CObject3D* source = nullptr;
    int size = 0;
} painted;
int paint(CObject3D* object, CObject3D* reference, int size)
{
    // The name is copied at the moment of the call, so the test sees what the hull was called when
    // painting began, not what it may be called later.
    painted = {object->Name, reference, size};
    // ImpostorHull must still return its slot after this -1: the test expects a valid one.
    return -1;
}

struct NavScene : ::testing::Test {
    void (*saved)(const char*) = nullptr;
    void SetUp() override
    {
        Scene.Clean();
        // With both toggles at 0 the tests start on the world array; one that sets TOGGLE_ADDED
        // relies on the teardown to put it back.
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        for (int& s : WorldObjectSelected) s = 0;
        saved = POK_INFO;
        POK_INFO = keep;
        lastMessage.clear();
        NavigationSceneHooks();
    }
    void TearDown() override
    {
        Scene.Clean();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        Scene.CurrentWorldObject = -1;
        // Put back so that messages sent after the test no longer land in lastMessage.
        POK_INFO = saved;
    }
    // The sizes are full edge lengths, not halves: a floor made 10 wide gives an 8 wide box at 80
    // %.
    static CObject3D* box(float sx, float sy, float sz, CVector at = vmake(0, 0, 0))
    {
        CObject3D* o = new CObject3D();
        o->Cube(sx, sy, sz);
        o->Coo = at;
        o->Rot.Init(0, 0, 0);
        return o;
    }
    static int world(CObject3D* o)
    {
        // From here on the object is left to the scene; the tests release only objects that never
        // enter one of its arrays.
        Scene.WorldObjects[Scene.NbWorldObjects] = o;
        return Scene.NbWorldObjects++;
    }
    static int added(CObject3D* o)
    {
        Scene.AddedObjects[Scene.NbAddedObjects] = o;
        return Scene.NbAddedObjects++;
    }
};

// Local extents of an object's vertices.
void extent(const CObject3D* o, CVector& lo, CVector& hi)
{
    // The limits start inside out so that the first vertex replaces both. Stok is read, so the
    // object's position and rotation have no effect on the result.
    lo = vmake(1e30f, 1e30f, 1e30f);
    hi = vmake(-1e30f, -1e30f, -1e30f);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
        hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
}

TEST_F(NavScene, BoxModesOnTheElephant)
{
    CObject3D* e = cgalmesh::Load("elephant");
    ASSERT_NE(e, nullptr);
    e->Coo.Init(3, 1, -2);
    e->Rot.Init(0, 30, 0);
    world(e);
    CVector lo, hi;
    extent(e, lo, hi);
    const CVector size = vsub(hi, lo);

    // -666: exactly the local extent; -777 (oriented box of the walkable faces) and -5: 80 %.
    struct Case {
        int mode;
        float fraction;  // of the extent, per axis, for the axis-aligned modes
    };
    // -777 is left out because its box need not lie along the object's axes, which makes a
    // comparison per axis meaningless; the tilted cuboid covers it.
    for (const Case& c : {Case{-666, 1.0f}, Case{-5, 0.8f}}) {
        const int slot = NavMesh(0, 0, c.mode);
        ASSERT_GE(slot, 0) << c.mode;
        CObject3D* n = Scene.AddedObjects[slot];
        EXPECT_STREQ(n->Name, "NAV0");
        EXPECT_EQ(n->nFaces, 12);
        CVector nlo, nhi;
        extent(n, nlo, nhi);
        const float f[3] = {nhi.x - nlo.x, nhi.y - nlo.y, nhi.z - nlo.z};
        const float s[3] = {size.x, size.y, size.z};
        for (int k = 0; k < 3; k++) EXPECT_NEAR(f[k], c.fraction * s[k], 1e-4f * s[k]) << c.mode << " axis " << k;
        // The sum of the two limits is twice the centre, so equal sums mean equal centres.
        EXPECT_NEAR(nlo.x + nhi.x, lo.x + hi.x, 1e-4f);  // centred on the extent
        EXPECT_EQ(n->Coo.x, 3.0f);
        EXPECT_EQ(n->Rot.y, 30.0f);
        for (int i = 0; i < n->nFaces; i++) EXPECT_EQ(n->Faces[i].nT, 1023);
    }
}

TEST_F(NavScene, OrientedBoxOfATiltedCuboid)
{
    // A 4 x 2 x 1 cuboid turned in its own vertices: -777 keeps 80 % of its oriented box (about
    // the cuboid) along the box's axes, wherever the object stands.
    CObject3D* o = box(4, 2, 1);
    CMatrix M;
    M.Id();
    M.RotationDegre(25, 40, -15);
    o->Apply(M, M);
    o->Coo.Init(5, 0, 2);
    o->Rot.Init(0, 70, 0);
    world(o);
    o->Calculate();
    CVector centre = vmake(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++) centre = vadd(centre, vscale(o->Vertices[i].Calc, 1.0f / o->nVertices));

    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 1;
    CPOBGenerator gen;
    CPOB* b = gen.POBFrom2zero(o, 1, 0);
    // Copied out because the box is deleted on the next line. For the 4 x 2 x 1 cuboid the half
    // sizes are about 2, 1 and 0.5 in some order, whose product is 1.
    const float h[3] = {b->upper[0], b->upper[1], b->upper[2]};
    delete b;
    EXPECT_NEAR(h[0] * h[1] * h[2], 1.0f, 0.2f);  // about the cuboid's own half sizes

    const int slot = NavMesh(0, 0, -777);
    ASSERT_GE(slot, 0);
    CObject3D* n = Scene.AddedObjects[slot];
    n->Calculate();
    ASSERT_EQ(n->nVertices, 8);
    CVector mid = vmake(0, 0, 0);
    for (int i = 0; i < 8; i++) mid = vadd(mid, vscale(n->Vertices[i].Calc, 0.125f));
    EXPECT_NEAR(std::sqrt(vdist2(mid, centre)), 0.0f, 1e-4f);
    float lo = 1e30f, hi = 0;
    // Distances from one corner to the other seven need no vertex order: the shortest is the box's
    // shortest edge, the longest its space diagonal. With half sizes 2, 1 and 0.5 that gives about
    // 0.8 and 3.67 after the 80 %.
    for (int i = 1; i < 8; i++) {
        const float d = std::sqrt(vdist2(n->Vertices[0].Calc, n->Vertices[i].Calc));
        lo = std::fmin(lo, d);
        hi = std::fmax(hi, d);
    }
    EXPECT_NEAR(lo, 0.8f * 2 * std::fmin(h[0], std::fmin(h[1], h[2])), 1e-4f);
    EXPECT_NEAR(hi, 0.8f * 2 * std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]), 1e-4f);
}

TEST_F(NavScene, WalkableFacesChooseTheBox)
{
    // A floor with a tall pillar: only the floor's faces carry a second tag.
    CObject3D* o = box(10, 0.2f, 10);
    CObject3D* pillar = box(1, 8, 1, vmake(0, 4, 0));
    pillar->Calculate();
    // Moves the offset of 4 into the vertices themselves, so the pillar spans y 0 to 8 in local
    // coordinates before it is merged.
    for (int i = 0; i < pillar->nVertices; i++) pillar->Vertices[i].Stok = pillar->Vertices[i].Calc;
    // Must come before Add: afterwards the loop would also run over the pillar's faces and mark
    // them walkable.
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 1;
    o->Add(pillar);
    ReleaseObject(pillar);
    world(o);
    const int slot = NavMesh(0, 0, -777);
    ASSERT_GE(slot, 0);
    CVector lo, hi;
    extent(Scene.AddedObjects[slot], lo, hi);
    // The floor alone gives 0.8 * 0.2 = 0.16; with the pillar the height would be above 6.
    EXPECT_LT(hi.y - lo.y, 0.2f);  // the pillar's faces were not walkable
    EXPECT_NEAR(std::fmax(hi.x - lo.x, hi.z - lo.z), 8.0f, 1e-3f);
}

TEST_F(NavScene, DeletionKeepsNamesInStep)
{
    for (int i = 0; i < 3; i++) world(box(1, 1, 1, vmake((float)i * 5, 0, 0)));
    ASSERT_GE(NavMesh(0, 0, -666), 0);
    ASSERT_GE(NavMesh(0, 2, -666), 0);
    // An added object with its own mesh, and the one after it.
    added(box(1, 1, 1));
    added(box(1, 1, 1));
    ASSERT_GE(NavMesh(1, 3, -666), 0);  // "NAVADD3" for added object 3

    // Object 0 goes, so object 2 becomes 1 and its mesh NAV2 becomes NAV1. The mesh of the deleted
    // object stays in its slot, renamed TRASH with the old index.
    Scene.CurrentWorldObject = 0;
    DeleteWorldSelected();
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_STREQ(Scene.AddedObjects[0]->Name, "TRASH0");
    EXPECT_STREQ(Scene.AddedObjects[1]->Name, "NAV1");
    EXPECT_STREQ(Scene.AddedObjects[4]->Name, "NAVADD3");

    // Slots 3 and 4 move down to 2 and 3, so the mesh has to follow in both its own slot and the
    // index in its name.
    DeleteAddedbyNum(2);  // an added object before the one with a mesh
    EXPECT_STREQ(Scene.AddedObjects[3]->Name, "NAVADD2");
    DeleteAddedbyNum(2);  // the object itself
    EXPECT_STREQ(Scene.AddedObjects[2]->Name, "TRASH2");
}

TEST_F(NavScene, RefusedBuilds)
{
    world(box(1, 1, 1));
    Scene.NbAddedObjects = SCENE_OBJECTS;  // a full array (slots past the real ones stay null)
    EXPECT_EQ(NavMesh(0, 0, -666), -1);
    EXPECT_NE(lastMessage.find("8192"), std::string::npos) << lastMessage;
    EXPECT_EQ(CreateNavMeshPOB(0, Scene.WorldObjects[0], 0, 0), -1);
    // Back to 0 before the index checks, which would otherwise be refused for the full array and
    // prove nothing about the index.
    Scene.NbAddedObjects = 0;

    EXPECT_EQ(NavMesh(0, 1, -666), -1);  // no such object
    EXPECT_EQ(NavMesh(0, -1, -666), -1);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    Scene.CurrentWorldObject = 4;
    // Emptied so that the text compared below can only come from this call.
    lastMessage.clear();
    NavigationMeshes(-666);
    EXPECT_EQ(lastMessage, "There is nothing to do with your selection.");
    EXPECT_EQ(SpriteStack(0, Scene.WorldObjects[0], 2, 1, 0), -1);
    EXPECT_EQ(SpriteStack(0, Scene.WorldObjects[0], 2, 1, -3), -1);
    EXPECT_EQ(Scene.NbAddedObjects, 0);
}

TEST_F(NavScene, NearestObject)
{
    world(box(1, 1, 1, vmake(0, 0, 0)));
    world(box(1, 1, 1, vmake(4, 0, 0)));
    // Squared distances are 9 to object 0 and 1 to object 1; from x = 2 both are 4.
    EXPECT_EQ(WorldObjectNearest(0, vmake(3, 0, 0)), 1);
    EXPECT_EQ(WorldObjectNearest(0, vmake(2, 0, 0)), 0);  // a tie keeps the lower index
    TOGGLE_ADDED = 1;
    added(box(1, 1, 1));
    EXPECT_EQ(WorldObjectNearest(0, vmake(0, 0, 0)), -1);  // a single added object, skipped
    added(box(1, 1, 1, vmake(9, 0, 0)));
    // Object 0 stands on the point itself and object 1 is 9 away, yet 1 is the answer: the added
    // search leaves index 0 out, while the world search above could return it.
    EXPECT_EQ(WorldObjectNearest(0, vmake(0, 0, 0)), 1);
}

TEST_F(NavScene, OrientedBoxesAndImpostors)
{
    CObject3D* e = cgalmesh::Load("elephant");
    ASSERT_NE(e, nullptr);
    world(e);
    struct Case {
        int level;
        int maxBoxes;
    };
    for (const Case& c : {Case{0, 4}, Case{1, 16}}) {
        const int slot = CreateNavMeshPOB(0, e, c.level, 0);
        ASSERT_GE(slot, 0);
        CObject3D* n = Scene.AddedObjects[slot];
        EXPECT_STREQ(n->Name, "NAV0");
        EXPECT_EQ(n->Status2, 10);
        // Twelve triangles make one box, so the count divided by 12 is the number of boxes.
        EXPECT_EQ(n->nFaces % 12, 0);
        EXPECT_LE(n->nFaces / 12, c.maxBoxes) << c.level;
        EXPECT_GE(n->nFaces / 12, 1) << c.level;
    }
    const int meta = CreateNavMeshPOB(0, e, 2, 0);
    ASSERT_GE(meta, 0);
    EXPECT_GT(Scene.AddedObjects[meta]->nFaces, 100);

    // The star fills the object's box: +-2 of the template reaches its faces; it is painted from
    // the object once named.
    GenerateTextureFromVerticesColorRefTotal = paint;
    const int star = ImpostorHull(0, e, 2, 256);
    // The hook is set for this one call only, so later builds do not reach the test's painter.
    GenerateTextureFromVerticesColorRefTotal = nullptr;
    EXPECT_EQ(painted.hull, "IMPTEX");
    EXPECT_EQ(painted.source, e);
    EXPECT_EQ(painted.size, 256);
    ASSERT_GE(star, 0);
    CObject3D* s = Scene.AddedObjects[star];
    EXPECT_STREQ(s->Name, "IMPTEX");
    EXPECT_EQ(s->nFaces, 16);
    CVector lo, hi, slo, shi;
    extent(e, lo, hi);
    extent(s, slo, shi);
    EXPECT_NEAR(slo.y, lo.y, 1e-5f);
    EXPECT_NEAR(shi.y, hi.y, 1e-5f);
    EXPECT_NEAR(shi.x, hi.x, 1e-5f);

    // 32 slices: 33 two-sided quads evenly spaced from the bottom to the top.
    const int stack = SpriteStack(0, e, 2, 1, 32);
    ASSERT_GE(stack, 0);
    CObject3D* q = Scene.AddedObjects[stack];
    EXPECT_STREQ(q->Name, "STACK");
    // Two triangles a side and two sides make 4 faces a quad; 32 intervals need 33 quads.
    EXPECT_EQ(q->nFaces, 33 * 4);
    std::vector<float> ys;
    // Each quad has 8 vertices, 4 a side, so a step of 8 reads one height per quad, from the
    // bottom up.
    for (int i = 0; i < q->nVertices; i += 8) ys.push_back(q->Vertices[i].Stok.y);
    ASSERT_EQ(ys.size(), 33u);
    for (int k = 0; k < 33; k++) EXPECT_NEAR(ys[(size_t)k], lo.y + (hi.y - lo.y) * k / 32.0f, 1e-5f) << k;
}

TEST_F(NavScene, BoxMeshScale)
{
    CObject3D* o = box(1, 1, 1);
    CPOB b;
    b.type = 2;
    b.centre.Init(0, 0, 0);
    b.axis1.Init(1, 0, 0);
    b.axis2.Init(0, 1, 0);
    b.axis3.Init(0, 0, 1);
    b.upper[0] = 1, b.upper[1] = 2, b.upper[2] = 3;
    b.lower[0] = -1, b.lower[1] = -2, b.lower[2] = -3;
    // Half sizes 1, 2 and 3 give edges of 2, 4 and 6 unscaled, and 1.5, 3 and 4.5 scaled, three
    // quarters of the full box.
    for (int scaled : {0, 1}) {
        genpobmeshscale = (unsigned char)scaled;
        CObject3D* m = genPOBMesh(o, &b);
        CVector lo = vmake(1e30f, 1e30f, 1e30f), hi = vmake(-1e30f, -1e30f, -1e30f);
        for (int i = 0; i < m->nVertices; i++) {
            // The mesh is measured in Calc, not Stok, so extent() cannot be used here.
            const CVector& p = m->Vertices[i].Calc;
            lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
            hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
        }
        const float k = scaled ? 1.5f : 2.0f;
        EXPECT_NEAR(hi.x - lo.x, k * 1, 1e-5f);
        EXPECT_NEAR(hi.y - lo.y, k * 2, 1e-5f);
        EXPECT_NEAR(hi.z - lo.z, k * 3, 1e-5f);
        ReleaseObject(m);
    }
    // The scale is a global that the fixture does not reset; left at 1 it would shrink the boxes
    // genPOBMesh makes in later tests.
    genpobmeshscale = 0;
    ReleaseObject(o);
    // One nearly flat axis is enough to make the box invalid, though the other two keep half sizes
    // of 1 and 3.
    b.upper[1] = 0.0005f;
    EXPECT_FALSE(POBValid(&b));
    EXPECT_FALSE(POBValid(nullptr));
}

}  // namespace
