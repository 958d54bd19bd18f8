// Selections of meshes and point clouds replaced by enclosing boxes.
#include "textures/boxpaste.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "fixtures.h"
#include "mesh/vecops.h"
#include "textures/cloudhooks.h"

#include <limits>

namespace {

// Marks vertices (tag2) and faces (tag) on small meshes and clouds, runs the box pasting functions
// on them and measures what is left and what was added. Mesh builds the inputs, while Extent and
// Outward measure the results. Where a box goes and how it is wound depend on the globals
// TOGGLE_ADDED, TabKeys[329] and FaceSelectionMode and on the object's Status, so the fixture
// resets the globals before each test. Boxes pasted as separate objects land in the Scene tables,
// and TearDown frees them by the table counts.
std::vector<std::string>& Said = InfoCapture::Texts();

class BoxPaste : public ::testing::Test {
protected:
    void SetUp() override
    {
        TabKeys[329] = 0;
        TOGGLE_ADDED = 0;
        Scene.FaceSelectionMode = 0;
    }
    void TearDown() override
    {
        TabKeys[329] = 0;
        TOGGLE_ADDED = 0;
        // Only slots below the counts are freed, so tests that fake a full table must restore the
        // real count first.
        for (int i = 0; i < Scene.NbWorldObjects; i++) ObjectDeleter()(Scene.WorldObjects[i]), Scene.WorldObjects[i] = nullptr;
        for (int i = 0; i < Scene.NbAddedObjects; i++) ObjectDeleter()(Scene.AddedObjects[i]), Scene.AddedObjects[i] = nullptr;
        Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
    }
    InfoCapture infos;
};

// Points given, one triangle per three points (faces tag 0), nothing selected.
ObjectPtr Mesh(const std::vector<CVector>& points, int faces)
{
    // The points must number at least 3 * faces, since face f uses points 3f to 3f + 2. With faces
    // at 0 the result is a point cloud.
    ObjectPtr o(new CObject3D());
    o->Init((int)points.size(), faces);
    for (size_t v = 0; v < points.size(); v++) {
        o->Vertices[v].Stok = points[v];
        o->Vertices[v].Norm = vmake(0, 0, 1);
        o->Vertices[v].tag2 = 0;
    }
    for (int f = 0; f < faces; f++) {
        o->Faces[f].Init(3 * f, 3 * f + 1, 3 * f + 2);
        o->Faces[f].tag = o->Faces[f].tag2 = 0;
    }
    if (faces) o->SetFaces();
    return o;
}

void Extent(CObject3D* o, int first, CVector* lo, CVector* hi)
{
    *lo = vmake(1e9f, 1e9f, 1e9f);
    *hi = vmake(-1e9f, -1e9f, -1e9f);
    // Starting at `first` leaves out vertices that were there before the paste. If none remain, lo
    // stays at 1e9 and hi at -1e9.
    for (int v = first; v < o->nVertices; v++) {
        const CVector& p = o->Vertices[v].Stok;
        *lo = vmake(std::min(lo->x, p.x), std::min(lo->y, p.y), std::min(lo->z, p.z));
        *hi = vmake(std::max(hi->x, p.x), std::max(hi->y, p.y), std::max(hi->z, p.z));
    }
}

// The share of faces whose normal points away from the box centre.
float Outward(CObject3D* o, int firstFace, CVector centre)
{
    int out = 0;
    for (int f = firstFace; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        const CVector &a = o->Vertices[face.v0].Stok, &b = o->Vertices[face.v1].Stok, &c = o->Vertices[face.v2].Stok;
        // This is (c - a) x (b - a), the reverse of the usual order, so 1 and 0 here tell two
        // windings apart without saying which one the renderer calls front.
        const CVector n = vcross(vmake(c.x - a.x, c.y - a.y, c.z - a.z), vmake(b.x - a.x, b.y - a.y, b.z - a.z));
        // The vector from the box centre to the face's centroid; a positive dot product with n
        // counts the face as outward.
        const CVector m = vmake((a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y, (a.z + b.z + c.z) / 3 - centre.z);
        out += vdot(n, m) > 0;
    }
    // At least one face must follow firstFace, or this divides 0 by 0 and gives NaN.
    return (float)out / (float)(o->nFaces - firstFace);
}

TEST_F(BoxPaste, TheBoxOfTwoVerticesReplacesTheMarkedFaces)
{
    const struct {
        int added, status;
        bool reversed;
    } cases[] = {{1, 1, false}, {0, 0, false}, {0, 1, true}};
    // No share can be -1, so an entry that no case filled fails the final check.
    float outward[2] = {-1, -1};
    for (const auto& k : cases) {
        TOGGLE_ADDED = k.added;
        // Points 0 and 1 are opposite corners of the expected box, and points 3 to 5 form a second
        // triangle well away from it.
        ObjectPtr o = Mesh({vmake(0, 0, 0), vmake(2, 4, 6), vmake(9, 9, 9), vmake(9, 9, 9), vmake(10, 9, 9), vmake(9, 10, 9)}, 2);
        o->Status = k.status;
        o->Vertices[0].tag2 = o->Vertices[1].tag2 = 1;
        o->Faces[0].tag = 1;  // goes; face 1 stays
        PastaBox(o.get());
        // One unmarked face stays and a box adds 12 triangles. Vertices 0 to 2 go with face 0, so
        // 3 old ones remain in front of the 8 new ones.
        ASSERT_EQ(o->nFaces, 1 + 12);
        ASSERT_EQ(o->nVertices, 3 + 8);
        CVector lo, hi;
        Extent(o.get(), 3, &lo, &hi);
        EXPECT_NEAR(lo.x, 0, 1e-5f);
        EXPECT_NEAR(hi.y, 4, 1e-5f);
        EXPECT_NEAR(hi.z, 6, 1e-5f);
        // The selection moves to the box: new vertices, from index 3 on, are marked and the kept
        // ones are not.
        for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].tag2 != 0, v >= 3) << v;
        // The centre (1, 2, 3) is the midpoint of the two selected corners; starting at face 1
        // skips the kept triangle.
        outward[k.reversed] = Outward(o.get(), 1, vmake(1, 2, 3));
    }
    // One winding or the other throughout, reversed on world objects of non-zero status.
    EXPECT_TRUE((outward[0] == 1 && outward[1] == 0) || (outward[0] == 0 && outward[1] == 1));
}

TEST_F(BoxPaste, ShiftAddsAWorldObjectAndEmptySelectionsPasteNothing)
{
    ObjectPtr o = Mesh({vmake(0, 0, 0), vmake(2, 4, 6), vmake(1, 0, 0)}, 1);
    o->Vertices[0].tag2 = o->Vertices[1].tag2 = 1;
    TabKeys[329] = 1;
    PastaBox(o.get());
    // With the key down the source mesh keeps its face, and the box becomes a world object of its
    // own.
    EXPECT_EQ(o->nFaces, 1);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(Scene.WorldObjects[0]->nVertices, 8);
    EXPECT_EQ(Scene.WorldObjects[0]->nFaces, 12);
    // A full world table: refused with a message, the object kept.
    Scene.NbWorldObjects = SCENE_OBJECTS;
    PastaBox(o.get());
    Scene.NbWorldObjects = 1;
    EXPECT_EQ(Said.size(), 1u);
    TabKeys[329] = 0;
    ObjectPtr none = Mesh({vmake(0, 0, 0), vmake(2, 4, 6), vmake(1, 0, 0)}, 1);
    // The face is marked although no vertex is selected, so the unchanged counts below show that
    // an empty selection does not cost the mesh its marked face.
    none->Faces[0].tag = 1;
    // (The plane-oriented box takes the whole object when nothing is selected.)
    for (auto paste : {PastaBox, PastaBoxHorizontalOriented}) {
        Scene.FaceSelectionMode = 1;  // no face marked either
        paste(none.get());
        Scene.FaceSelectionMode = 0;
        EXPECT_EQ(none->nFaces, 1);
        EXPECT_EQ(none->nVertices, 3);
    }
}

TEST_F(BoxPaste, OrientedBoxesFollowTheSelection)
{
    // A 4 x 3 grid on the plane z = x (tilted 45 degrees): the box is thin along its normal.
    std::vector<CVector> grid;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++) grid.push_back(vmake((float)i, (float)j, (float)i));
    ObjectPtr o = Mesh(grid, 4);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 1;
    PastaBoxOriented(o.get());
    const CVector n = vdirection(vmake(1, 0, -1)), along = vdirection(vmake(1, 0, 1));
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (int v = 0; v < o->nVertices; v++) {
        // Each vertex is projected on the plane's normal and on its slope. Every grid point has x
        // equal to z, so the first value is 0 for all of them.
        const float d[2] = {vdot(o->Vertices[v].Stok, n), vdot(o->Vertices[v].Stok, along)};
        for (int k = 0; k < 2; k++) lo[k] = std::min(lo[k], d[k]), hi[k] = std::max(hi[k], d[k]);
    }
    EXPECT_LT(hi[0] - lo[0], 1e-3f);
    // Along the slope the points run from (0, j, 0) to (3, j, 3), which is 6 / sqrt(2) = 3 *
    // sqrt(2), about 4.24.
    EXPECT_NEAR(hi[1] - lo[1], 3 * std::sqrt(2.0f), 1e-3f);
    // The plane x = 1 has no z = a x + b y + c: the vertex normals' frame is taken.
    std::vector<CVector> wall;
    for (int i = 0; i < 12; i++) wall.push_back(vmake(1, (float)(i % 3), (float)(i / 3)));
    ObjectPtr w = Mesh(wall, 4);
    // Mesh gives normals along +z, which lie within this wall; they are replaced by the wall's
    // real normal because the box frame is taken from them here.
    for (int v = 0; v < w->nVertices; v++) w->Vertices[v].tag2 = 1, w->Vertices[v].Norm = vmake(1, 0, 0);
    PastaBoxOriented(w.get());
    CVector a, b;
    Extent(w.get(), 0, &a, &b);
    EXPECT_LT(b.x - a.x, 1e-3f);
    EXPECT_NEAR(b.z - a.z, 3, 1e-3f);
    // A frame built from a failed plane fit could spread NaN into the corners without upsetting
    // the extents, since comparisons with NaN are false.
    for (int v = 0; v < w->nVertices; v++) EXPECT_FALSE(w->Vertices[v].Stok.nanish());
}

TEST_F(BoxPaste, UprightBoxesHaveLevelTopsEvenOnAVerticalSelection)
{
    for (bool vertical : {false, true}) {
        std::vector<CVector> points;
        for (int i = 0; i < 12; i++) {
            const float t = (float)(i / 3), s = (float)(i % 3) * 0.2f;
            // The vertical points satisfy z = 0.1x while y climbs to 9, so their plane contains
            // the y axis. The others rise along x and tilt in z.
            points.push_back(vertical ? vmake(s, 3 * t, 0.1f * s) : vmake(3 * t, s, 2 * t + s));
        }
        ObjectPtr o = Mesh(points, 4);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 1;
        PastaBoxHorizontalOriented(o.get());
        ASSERT_EQ(o->nVertices, 8);
        std::vector<float> heights;
        for (int v = 0; v < 8; v++) {
            EXPECT_FALSE(o->Vertices[v].Stok.nanish());
            heights.push_back(o->Vertices[v].Stok.y);
        }
        // Sorting removes any dependence on corner order: the four lowest heights must agree, and
        // so must the four highest.
        std::sort(heights.begin(), heights.end());
        EXPECT_NEAR(heights[0], heights[3], 1e-4f) << vertical;
        EXPECT_NEAR(heights[4], heights[7], 1e-4f) << vertical;
    }
}

TEST_F(BoxPaste, CloudPointsGiveWayToAnAddedBox)
{
    std::vector<CVector> points;
    // A 10 x 10 sheet in x and y, with z cycling through 0, 0.5 and 1.
    for (int i = 0; i < 100; i++) points.push_back(vmake((float)(i % 10), (float)(i / 10), 0.5f * (i % 3)));
    ObjectPtr cloud = Mesh(points, 0);
    for (int i = 0; i < 10; i++) cloud->Vertices[10 * i + 3].tag2 = 1;  // the column x = 3
    cloud->Vertices[50].Stok.x = std::numeric_limits<float>::quiet_NaN();  // ignored
    cloud->Vertices[50].tag2 = 1;
    // The real count here is 0; it is restored right after the call so that the later box lands in
    // slot 0.
    Scene.NbAddedObjects = SCENE_OBJECTS;  // full: refused, nothing removed
    PCPastaBox(cloud.get());
    Scene.NbAddedObjects = 0;
    EXPECT_EQ(cloud->nVertices, 100);
    EXPECT_EQ(Said.size(), 1u);
    // Unmarking the NaN point leaves exactly the ten points of the column selected, hence 90 left
    // out of 100.
    cloud->Vertices[50].tag2 = 0;
    PCPastaBox(cloud.get());
    EXPECT_EQ(cloud->nVertices, 90);
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    CObject3D* box = Scene.AddedObjects[0];
    EXPECT_EQ(box->nFaces, 12);
    EXPECT_NEAR(box->Coo.x, 3, 1e-5f);
    // The column runs from y = 0 to y = 9, so its centre is 4.5.
    EXPECT_NEAR(box->Coo.y, 4.5f, 1e-5f);
    CVector lo, hi;
    Extent(box, 0, &lo, &hi);
    // Differences are compared, so the check holds whether the vertices are stored around Coo or
    // in scene coordinates. The box is flat in x because all selected points share x = 3.
    EXPECT_NEAR(hi.y - lo.y, 9, 1e-5f);
    EXPECT_NEAR(hi.x - lo.x, 0, 1e-5f);
    // Without the point-cloud meshing, the oriented forms change nothing.
    ASSERT_EQ(ModelizePointCloudSLAMBasic, nullptr);
    // One point is selected so that an empty selection cannot be the reason why nothing changes.
    cloud->Vertices[0].tag2 = 1;
    PCPastaBoxOriented(cloud.get());
    PCPastaBoxOrientedHorizontal(cloud.get());
    EXPECT_EQ(cloud->nVertices, 90);
    EXPECT_EQ(Scene.NbAddedObjects, 1);
}

TEST_F(BoxPaste, DeletedPointsTakeTheirFacesAndRenumberTheRest)
{
    ObjectPtr o = Mesh({vmake(0, 0, 0), vmake(1, 0, 0), vmake(0, 1, 0), vmake(5, 0, 0), vmake(6, 0, 0), vmake(5, 1, 0)}, 2);
    PCDeleteVertices(o.get());  // nothing selected
    EXPECT_EQ(o->nVertices, 6);
    o->Vertices[1].tag2 = 1;
    PCDeleteVertices(o.get());
    ASSERT_EQ(o->nVertices, 5);
    ASSERT_EQ(o->nFaces, 1);
    // Deleting vertex 1 removes the first triangle but leaves its vertices 0 and 2. Old vertices
    // 3, 4 and 5 become 2, 3 and 4, so v1 is now 3 and still finds the point with x = 6.
    EXPECT_EQ(o->Faces[0].v0, 2);
    EXPECT_EQ(o->Faces[0].v2, 4);
    EXPECT_FLOAT_EQ(o->Vertices[o->Faces[0].v1].Stok.x, 6);
}

}  // namespace
