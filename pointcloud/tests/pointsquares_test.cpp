// Point squares from the marked points of a cloud, their grid, and the oriented point-cloud boxes
// of the texture tools reaching them through the hooks.
#include "pointcloud/pointsquares.h"

#include "mesh/vecops.h"
#include "modelling/facedistances.h"
#include "pointcloud/hooks.h"
#include "remesh_fixtures.h"
#include "scene/zor.h"
#include "textures/boxpaste.h"
#include "textures/cloudhooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A cloud of the points, every one marked, normals +z.
ObjectPtr Marked(const std::vector<CVector>& points)
{
    ObjectPtr o(new CObject3D());
    o->Init((int)points.size(), 0);
    for (size_t i = 0; i < points.size(); i++) {
        CVertex& v = o->Vertices[i];
        v = CVertex{};
        v.Stok = points[i];
        v.Norm.Init(0, 0, 1);
        v.tag = 1;
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

}  // namespace

TEST(PointSquares, GridCounts)
{
    // A flat square of side 100 at z = 0 centred on the origin: radius 70.71, margins 7.07, so
    // 114.14 x 114.14 x 14.14, thinner than an eighth: 4 cells across, 10 a unit along.
    const float R = std::sqrt(2.0f) * 50, m = 0.1f * R;
    const float R2 = std::sqrt(2 * 50.0f * 50.0f + 1), m2 = 0.1f * R2;
    struct Case {
        float dx, dy, dz;
        bool ok;
        long long nx, ny, nz;
    } cases[] = {
        {100 + 2 * m, 100 + 2 * m, 2 * m, true, 1141, 1141, 4},
        {100 + 2 * m2, 100 + 2 * m2, 2 + 2 * m2, true, 565, 565, 80},  // two units thick
        {1, 2, 2, true, 80, 160, 160},
        {2, 1, 1, true, 160, 80, 80},       // y and z tie: z decides
        {0.05f, 5, 5, false, 0, 0, 0},      // thin, and 10 a unit along 0.05 gives... fine, then
        {0, 1, 1, false, 0, 0, 0},          // no extent
        {100000, 100000, 1, false, 0, 0, 0},  // 10^6 x 10^6 x 4 cells: over 2^28
    };
    cases[4] = {5, 0.02f, 0.05f, false, 0, 0, 0};  // the other extents below 0.1: a count of 0
    for (const Case& c : cases) {
        long long nx = 0, ny = 0, nz = 0;
        EXPECT_EQ(PointSquareGrid(c.dx, c.dy, c.dz, nx, ny, nz), c.ok) << c.dx << " " << c.dy << " " << c.dz;
        if (!c.ok) continue;
        EXPECT_EQ(nx, c.nx);
        EXPECT_EQ(ny, c.ny);
        EXPECT_EQ(nz, c.nz);
    }
}

TEST(PointSquares, SquaresSizedByTheirCellNeighbours)
{
    // The corners of a cube of side 200 make the box 234.6 a side and its cells 2.93: the two
    // points one unit apart near the centre share a cell and each get a square of side 3.4; the
    // corners, alone in theirs, get none.
    std::vector<CVector> points = {vmake(0.5f, 0.5f, 0.5f), vmake(1.5f, 0.5f, 0.5f)};
    for (int k = 0; k < 8; k++) points.push_back(vmake(k & 1 ? 100.0f : -100.0f, k & 2 ? 100.0f : -100.0f, k & 4 ? 100.0f : -100.0f));
    points.push_back(vmake(3, 3, 3));
    ObjectPtr cloud = Marked(points);
    cloud->Vertices[10].tag = 0;  // unmarked: not a neighbour
    std::snprintf(cloud->Name, sizeof cloud->Name, "scan");
    cloud->Group = 7;
    cloud->Coo.Init(5, 0, 0);
    ObjectPtr squares(ModelizePointCloudSquares(cloud.get()));
    ASSERT_EQ(squares->nVertices, 8);
    ASSERT_EQ(squares->nFaces, 4);
    for (int q = 0; q < 2; q++) {
        const CVertex* k = &squares->Vertices[4 * q];
        EXPECT_NEAR(vsub(k[1].Stok, k[0].Stok).Norme(), 3.4f, 1e-4f);
        EXPECT_NEAR(vsub(k[2].Stok, k[1].Stok).Norme(), 3.4f, 1e-4f);
        // Across the normal (+z), centred on the point's world position.
        EXPECT_NEAR(k[0].Stok.z, 0.5f, 1e-4f);
        const CVector c = vscale(vadd(k[0].Stok, k[2].Stok), 0.5f);
        EXPECT_NEAR(c.x, q == 0 ? 5.5f : 6.5f, 1e-4f);
        EXPECT_EQ(k[2].Map.x, 1.0f);
        EXPECT_EQ(k[3].Map.y, 1.0f);
        EXPECT_EQ(squares->Faces[2 * q].v2, 4 * q + 2);
        EXPECT_EQ(squares->Faces[2 * q + 1].v2, 4 * q + 3);
        EXPECT_EQ(squares->Faces[2 * q].nT, 0);
    }
    EXPECT_STREQ(squares->Name, "scan");
    EXPECT_EQ(squares->Group, 7);
    EXPECT_EQ(squares->Coo.x, 0.0f);
    EXPECT_FLOAT_EQ(RAYON_MINIMAL_COLLIDE_REMODEL, 0.01f * vmake(100, 100, 100).Norme());
    ObjectPtr lone = Marked({vmake(10, 10, 10)});
    ObjectPtr none(ModelizePointCloudSquares(lone.get()));
    EXPECT_EQ(none->nVertices, 0) << "a point alone in its cell";
}

TEST(PointSquares, RefusedCloudsGiveAnEmptyMesh)
{
    ObjectPtr unmarked = Marked({vmake(1, 2, 3), vmake(2, 2, 3)});
    for (int i = 0; i < 2; i++) unmarked->Vertices[i].tag = 0;
    ObjectPtr origin = Marked({vmake(0, 0, 0), vmake(0, 0, 0)});
    // A flat cloud in large units: its thin grid would be 10 cells a unit along 1.1e5 units.
    ObjectPtr huge = Marked({vmake(-50000, -50000, 0), vmake(50000, 50000, 0), vmake(50000, 50000, 0)});
    for (CObject3D* c : {unmarked.get(), origin.get(), huge.get()}) {
        const int vertices = c->nVertices;
        ObjectPtr r(ModelizePointCloudSquares(c));
        EXPECT_EQ(r->nVertices, 0);
        EXPECT_EQ(r->nFaces, 0);
        EXPECT_EQ(c->nVertices, vertices) << "the cloud is kept";
    }
}

TEST(PointSquares, OrientedCloudBoxesMeshTheSelectedPoints)
{
    // The oriented point-cloud box meshes the selected points through the hook: without it
    // nothing is pasted, with it the selection becomes an added box along the selection.
    ModelizePointCloudSLAMBasic = nullptr;
    // A dense scan: every point doubled a thousandth away, so that each has a cell neighbour.
    std::vector<CVector> points;
    for (int i = 0; i < 400; i++) {
        const CVector p = vmake(0.1f * (float)(i % 20), 0.1f * (float)(i / 20), 0.01f * (float)(i % 3));
        points.push_back(p);
        points.push_back(vadd(p, vmake(0.001f, 0, 0)));
    }
    ObjectPtr cloud = Marked(points);
    for (int i = 0; i < cloud->nVertices; i++) cloud->Vertices[i].tag2 = cloud->Vertices[i].Stok.x < 1.0f;
    const int before = Scene.NbAddedObjects;
    PCPastaBoxOriented(cloud.get());
    EXPECT_EQ(Scene.NbAddedObjects, before);
    EXPECT_EQ(cloud->nVertices, 800);
    PointCloudHooks();
    ASSERT_NE(ModelizePointCloudSLAMBasic, nullptr);
    PCPastaBoxOriented(cloud.get());
    ASSERT_EQ(Scene.NbAddedObjects, before + 1);
    EXPECT_EQ(cloud->nVertices, 400) << "the selected half gives way to the box";
    CObject3D* box = Scene.AddedObjects[before];
    EXPECT_EQ(box->nFaces, 12);
    // The box lies over the selected half: x from 0 to 0.9 (the squares reach a little beyond).
    EXPECT_NEAR(box->Coo.x, 0.45f, 0.05f);
    EXPECT_NEAR(box->Coo.y, 0.95f, 0.05f);
    Scene.AddedObjects[before] = nullptr;
    Scene.NbAddedObjects = before;
    box->Free();
    delete box;
    ModelizePointCloudSLAMBasic = nullptr;
}
