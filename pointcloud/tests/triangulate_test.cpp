// The cloud triangulation: cell grid, grid front, ball pivoting, the Delaunay corrections and
// the whole triangulation on small clouds and on real scans.
#include "pointcloud/bpa.h"
#include "pointcloud/cellgrid.h"
#include "pointcloud/delaunaycorrections.h"
#include "pointcloud/gridfront.h"
#include "pointcloud/hooks.h"
#include "pointcloud/marchingcubes.h"
#include "pointcloud/meshdistance.h"
#include "pointcloud/meshingfrontends.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/patchatlas.h"
#include "pointcloud/retriangulate.h"
#include "pointcloud/triangulate.h"
#include "pointcloud/trianglegeometry.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/edges.h"
#include "mesh/generator.h"
#include "mesh/largearrays.h"
#include "modelling/facedistances.h"
#include "modelling/pointcloudhooks.h"
#include "remesh_fixtures.h"
#include "scene/stream/datacontainer.h"
#include "../../mesh/tests/cgalmeshes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace {

// Messages of the triangulation, caught for the test.
std::vector<std::string> messages;
void catchMessage(const char* text) { messages.push_back(text); }

struct CatchMessages {
    void (*saved)(const char*) = POK_INFO;
    CatchMessages()
    {
        messages.clear();
        POK_INFO = catchMessage;
    }
    ~CatchMessages() { POK_INFO = saved; }
};

void tagAll(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
}

}  // namespace

TEST(CellGrid, SizesFollowTheThinnestExtent)
{
    struct Case {
        const char* name;
        float wx, wy, wz;  // extents of a box of points centred on the origin
        int cells;
        int nx, ny, nz;
    } cases[] = {
        // A floor: flat once the margin (a tenth of the radius, 0.62 here) is added, so 4 cells
        // across the thickness and trunc(0.125 x 20 x 10.05) = 25 along each side.
        {"floor", 8.8f, 0.004f, 8.8f, 20, 25, 4, 25},
        // Equal extents: the tie goes to z, which gets the resolution.
        {"cube", 2, 2, 2, 10, 10, 10, 10},
        // Thinnest along x: x gets c cells, the others in proportion (the margin of a tenth of the
        // radius, 0.19, widens every side: 1.37 x 2.37 x 3.37).
        {"slab", 1, 2, 3, 10, 10, 17, 24},
    };
    for (const Case& c : cases) {
        std::vector<float> pts;
        for (int i = 0; i < 2; i++)
            for (int j = 0; j < 2; j++)
                for (int k = 0; k < 2; k++) pts.insert(pts.end(), {(i - 0.5f) * c.wx, (j - 0.5f) * c.wy, (k - 0.5f) * c.wz});
        ObjectPtr o = CloudObject(pts, {});
        tagAll(o.get());
        CloudGrid g;
        ASSERT_TRUE(CloudGridFrame(o.get(), c.cells, g)) << c.name;
        EXPECT_EQ(g.nx, c.nx) << c.name;
        EXPECT_EQ(g.ny, c.ny) << c.name;
        EXPECT_EQ(g.nz, c.nz) << c.name;
    }
}

TEST(CellGrid, RefusesFramesItCannotBin)
{
    struct Case {
        const char* name;
        std::vector<float> points;
        int cells;
    } cases[] = {
        {"all at the origin", {0, 0, 0, 0, 0, 0}, 10},
        {"no tagged point", {}, 10},
        {"more than 4096 slices along x", {-1, -0.01f, -0.01f, 1, 0.01f, 0.01f}, 3000},
        {"more than 2^28 cells", {-1, -1, -1, 1, 1, 1}, 1000},
    };
    for (const Case& c : cases) {
        ObjectPtr o = CloudObject(c.points, {});
        tagAll(o.get());
        CloudGrid g;
        EXPECT_FALSE(CloudGridFrame(o.get(), c.cells, g)) << c.name;
    }
}

TEST(CellGrid, CellKeepsItsFirstColourAndTheMeanPosition)
{
    // Two points of one cell, red then blue, and a point with a NaN normal.
    ObjectPtr o = CloudObject({0.1f, 0.1f, 0.1f, 0.14f, 0.12f, 0.1f, 0.9f, 0.9f, 0.9f, 0.92f, 0.9f, 0.9f},
                              {0, 1, 0, 0, 1, 0, 1, 0, 0, NAN, 0, 0});
    o->Vertices[0].Diffuse.Init(1, 0, 0, 1);
    o->Vertices[1].Diffuse.Init(0, 0, 1, 1);
    tagAll(o.get());
    CloudGrid g;
    ASSERT_TRUE(CloudGridFrame(o.get(), 4, g));
    // A raised cancel (the command worker's) stops the binning.
    COMMAND_CANCEL = true;
    EXPECT_FALSE(CloudGridBin(o.get(), g, 0));
    COMMAND_CANCEL = false;
    ASSERT_TRUE(CloudGridBin(o.get(), g, 0));
    ASSERT_EQ(g.cells.size(), (size_t)g.nx * g.ny * g.nz);
    int ix, iy, iz;
    g.cellOf(o->Vertices[0].Stok, ix, iy, iz);
    const int c = g.index(ix, iy, iz);
    EXPECT_EQ(g.cells[c].count, 2);
    EXPECT_EQ(g.cells[c].red, 255);
    EXPECT_EQ(g.cells[c].blue, 0);
    g.cellOf(o->Vertices[2].Stok, ix, iy, iz);
    const int d = g.index(ix, iy, iz);
    EXPECT_EQ(g.cells[d].count, 2);
    EXPECT_EQ(g.norm[d].x, 1.0f) << "the NaN normal adds nothing";

    CGenerator b(100, 100);
    CloudGridVertices(g, b, 0);
    ASSERT_EQ(b.nVertices, 2);
    EXPECT_NEAR(b.Vertices[0].Stok.x, 0.12f, 1e-6);
    EXPECT_NEAR(b.Vertices[0].Stok.y, 0.11f, 1e-6);
    EXPECT_FLOAT_EQ(b.Vertices[0].Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(b.Vertices[0].Diffuse.b, 0.0f);
    EXPECT_EQ(PROJECT_COLOREF_POINTCLOUD_NB, 2);
}

TEST(CellGrid, FiltersDropIsolatedAndInteriorCells)
{
    // Isolated cell filter: a lone inner cell goes, a border cell and a cell of a block stay.
    CloudGrid g;
    g.nx = g.ny = g.nz = 5;
    CloudCell empty{};
    empty.count = -1;
    g.cells.assign(125, empty);
    g.norm.assign(125);
    g.cells[g.index(2, 2, 2)].count = 1;
    g.cells[g.index(0, 2, 2)].count = 1;
    CloudGridIsolatedFilter(g);
    EXPECT_EQ(g.cells[g.index(2, 2, 2)].count, -1);
    EXPECT_EQ(g.cells[g.index(0, 2, 2)].count, 1);

    // Interior filter along x: an outward surface at 1, points floating at 2 and 3, an inward
    // surface at 4 (of a line of 6): the floating ones go, once, and the key state is cleared.
    g.nx = 6;
    g.ny = g.nz = 1;
    g.cells.assign(6, empty);
    g.norm.assign(6);
    const float nxs[6] = {0, 1, 0, 0, -1, 0};
    for (int i = 1; i <= 4; i++) {
        g.cells[i].count = 1;
        g.norm[i] = vmake(nxs[i], 0, 0);
    }
    CloudGridInteriorFilter(g);
    EXPECT_EQ(g.cells[2].count, 1) << "without Space the filter does not run";
    TabKeys[32] = 1;
    CloudGridInteriorFilter(g);
    EXPECT_EQ(TabKeys[32], 0);
    EXPECT_EQ(g.cells[1].count, 1);
    EXPECT_EQ(g.cells[2].count, -1);
    EXPECT_EQ(g.cells[3].count, -1);
    EXPECT_EQ(g.cells[4].count, 1);
}

TEST(GeometryHelpers, CircumCentre)
{
    CVector a = vmake(0, 0, 0), b = vmake(2, 0, 0), c = vmake(0, 2, 0), centre;
    float r2;
    circumCenter(a, b, c, centre, r2);
    EXPECT_NEAR(centre.x, 1, 1e-6);
    EXPECT_NEAR(centre.y, 1, 1e-6);
    EXPECT_NEAR(centre.z, 0, 1e-6);
    EXPECT_NEAR(r2, 2, 1e-5);
    CVector d = vmake(4, 0, 0);
    circumCenter(a, b, d, centre, r2);
    EXPECT_TRUE(std::isnan(r2)) << "collinear points have no circle";

    // The foot of a perpendicular, past the segment too.
    CVector p = vmake(3, 5, 0);
    const CVector foot = Intersection(p, a, b);
    EXPECT_NEAR(foot.x, 3, 1e-6);
    EXPECT_NEAR(foot.y, 0, 1e-6);

    // The box of a face's world positions, starting from +-10000.
    CVertex v[3] = {};
    v[0].Calc = vmake(1, 2, 3);
    v[1].Calc = vmake(-1, 5, 20000);
    v[2].Calc = vmake(0, 0, 15000);
    CFace f{};
    f.p0 = &v[0];
    f.p1 = &v[1];
    f.p2 = &v[2];
    CVector lo, hi;
    FaceBox(&f, &lo, &hi);
    EXPECT_EQ(lo.x, -1.0f);
    EXPECT_EQ(hi.y, 5.0f);
    EXPECT_EQ(lo.z, 3.0f);
    EXPECT_EQ(hi.z, 20000.0f);
}

namespace {

// A 4 x 4 x 4 grid of unit cells with one point in each listed cell, made into cell vertices.
struct HandGrid {
    CloudGrid g;
    CGenerator b{4000, 4000};

    HandGrid(const std::vector<std::array<int, 3>>& cells, CVector normal, const std::vector<CVector>& at = {})
    {
        g.nx = g.ny = g.nz = 4;
        g.min = vmake(0, 0, 0);
        g.max = g.d = vmake(4, 4, 4);
        g.kx = g.ky = g.kz = 1;
        CloudCell empty{};
        empty.count = -1;
        g.cells.assign(64, empty);
        g.pos.assign(64);
        g.norm.assign(64);
        for (const auto& c : cells) {
            const int i = g.index(c[0], c[1], c[2]);
            g.cells[i].count = 1;
            g.pos[i] = at.empty() ? vmake(c[0] + 0.5f, c[1] + 0.5f, c[2] + 0.5f) : at[&c - &cells[0]];
            g.norm[i] = normal;
        }
        CloudGridVertices(g, b, 0);
    }
};

}  // namespace

TEST(GridFront, TheLSeedGivesOneFaceWhenTheNormalsAgree)
{
    // The front makes the one face (vertex(c1), vertex(c0), vertex(c2)) when the normals agree
    // with its direction, none otherwise; the edge completion then closes the lone face's three
    // open edges with its back face.
    struct Case {
        CVector normal;
        bool face;
    } cases[] = {{vmake(0, 0, -1), true}, {vmake(0, 0, 1), false}};
    for (const Case& c : cases) {
        HandGrid h({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}, c.normal);
        const int v0 = h.g.cells[h.g.index(1, 1, 1)].count, v1 = h.g.cells[h.g.index(2, 1, 1)].count,
                  v2 = h.g.cells[h.g.index(1, 2, 1)].count;
        ObjectPtr o(GridFrontTriangulate(h.b, h.g));
        if (!c.face) {
            EXPECT_EQ(h.b.nFaces, 0);
            EXPECT_EQ(o, nullptr);
            continue;
        }
        ASSERT_EQ(h.b.nFaces, 1);
        const CFace& f = h.b.Faces[0];
        EXPECT_EQ(f.v0, v1);
        EXPECT_EQ(f.v1, v0);
        EXPECT_EQ(f.v2, v2);
        ASSERT_NE(o, nullptr);
        ASSERT_EQ(o->nFaces, 2);
        EXPECT_NEAR(vdot(o->Faces[0].Norm, o->Faces[1].Norm), -1.0f, 1e-5);
    }
}

TEST(DelaunayCorrections, DoubledQuadLosesItsFourFaces)
{
    // p, q, r, B: a unit square covered by both diagonals.
    ObjectPtr o(new CObject3D());
    o->Init(4, 4);
    const float xy[4][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};  // p, q, r, B
    for (int i = 0; i < 4; i++) o->Vertices[i].Stok.Init(xy[i][0], xy[i][1], 0);
    const int p = 0, q = 1, r = 2, B = 3;
    o->Faces[0].Init(p, q, r);
    o->Faces[1].Init(q, p, B);
    o->Faces[2].Init(B, q, r);
    o->Faces[3].Init(B, r, p);
    o->SetFaces();
    o->CalculateNormals(-1);
    CObject3D* out = DelaunayDoublesCorrections(o.release(), 0);
    EXPECT_EQ(out, nullptr);
    ObjectPtr keep(out);
}

TEST(DelaunayCorrections, TriangularHoleClosedOnceWithItsNeighboursWinding)
{
    // An octahedron without one face: one open loop of three edges.
    ObjectPtr o(new CObject3D());
    const float v[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const int f[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    o->Init(6, 7);
    for (int i = 0; i < 6; i++) o->Vertices[i].Stok.Init(v[i][0], v[i][1], v[i][2]);
    for (int j = 0; j < 7; j++) o->Faces[j].Init(f[j][0], f[j][1], f[j][2]);
    o->SetFaces();
    o->CalculateNormals(-1);
    CompleteEdgesFaces(o.get());
    ASSERT_EQ(o->nFaces, 8);
    EXPECT_TRUE(ClosedConsistent(o.get()));
    CompleteEdgesFaces(o.get());
    EXPECT_EQ(o->nFaces, 8) << "a closed mesh gets nothing";
}

TEST(DelaunayCorrections, SegmentTest)
{
    CVector a = vmake(0, 0, 0), b = vmake(0, 1, 0), c = vmake(1, 0, 0);
    CVector n = vmake(0, 0, 1);  // (c - a) x (b - a)
    struct Case {
        CVector p, q;
        bool hit;
    } cases[] = {
        {vmake(0.2f, 0.2f, -1), vmake(0.2f, 0.2f, 1), true},
        {vmake(2, 2, -1), vmake(2, 2, 1), false},
        {vmake(0.2f, 0.2f, -1), vmake(0.2f, 0.2f, 0), false},  // ends on the plane
    };
    for (Case& k : cases) EXPECT_EQ(IntersectFaceVector(k.p, k.q, a, b, c, n), k.hit);
}

TEST(BallPivoting, BallCentres)
{
    MeshPoint p[3];
    const float s = 1.0f;
    p[0].pos = vmake(0, 0, 0);
    p[1].pos = vmake(s, 0, 0);
    p[2].pos = vmake(0.5f * s, 0.8660254f * s, 0);
    MeshFace f{{&p[0], &p[1], &p[2]}};
    CVector c;
    EXPECT_FALSE(computeBallCenter(f, 0.99f * s / std::sqrt(3.0f), &c)) << "radius below the circumradius";
    ASSERT_TRUE(computeBallCenter(f, 1.0f, &c));
    EXPECT_GT(c.z, 0) << "on the side of (p1 - p0) x (p2 - p0)";
    EXPECT_NEAR(vdist2(c, p[0].pos), 1.0f, 1e-5);
    MeshFace g{{&p[1], &p[0], &p[2]}};
    ASSERT_TRUE(computeBallCenter(g, 1.0f, &c));
    EXPECT_LT(c.z, 0);
    p[2].pos = vmake(2 * s, 0, 0);
    EXPECT_FALSE(computeBallCenter(f, 1.0f, &c)) << "collinear";
    p[2].pos = p[1].pos;
    EXPECT_FALSE(computeBallCenter(f, 1.0f, &c)) << "coincident";
}

TEST(BallPivoting, EmptyBallFactors)
{
    struct Case {
        int param0;
        float at;  // distance from the centre in radii
        bool empty;
    } cases[] = {{1, 0.9f, true}, {1, 0.5f, false}, {0, 0.6f, true}, {0, 0.5f, false}};
    for (const Case& k : cases) {
        bpa_param0 = k.param0;
        MeshPoint p;
        p.pos = vmake(k.at * 2, 0, 0);
        std::vector<MeshPoint*> list{&p};
        CVector c = vmake(0, 0, 0);
        EXPECT_EQ(ballIsEmpty(c, list, 2.0f), k.empty) << k.param0 << " " << k.at;
    }
    bpa_param0 = 0;
}

TEST(BallPivoting, GridCells)
{
    // One point: one cell. A point on the upper face falls in the last cell.
    BPAInputPoint one[1] = {{vmake(1, 2, 3), vmake(0, 0, 1), {1, 1, 1, 1}}};
    BPAListPoint l1{one, 1};
    BPAGrid g1(l1, 0.5f);
    EXPECT_EQ(g1.cellCount, 1);
    EXPECT_EQ(g1.cells[0].count, 1);
    EXPECT_EQ(g1.cells[0].first, g1.store.data());
    BPAInputPoint two[2] = {{vmake(0, 0, 0), vmake(0, 0, 1), {1, 1, 1, 1}}, {vmake(4, 1, 1), vmake(0, 0, 1), {1, 1, 1, 1}}};
    BPAListPoint l2{two, 2};
    BPAGrid g2(l2, 0.5f);
    EXPECT_EQ(g2.nx, 4);
    int i, j, k;
    g2.cellOf(two[1].pos, i, j, k);
    EXPECT_EQ(i, 3);
    // Excluded positions keep points within 0.01 of them out of a neighbourhood.
    std::vector<MeshPoint*> nb;
    g2.sphericalNeighborhood(vmake(0.1f, 0, 0), {vmake(0.005f, 0, 0)}, nb);
    EXPECT_TRUE(nb.empty());
}

TEST(BallPivoting, FlatSquareGivesNothing)
{
    BPAInputPoint sq[4];
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) sq[i] = {vmake(xy[i][0], xy[i][1], 0), vmake(0, 0, 1), {1, 1, 1, 1}};
    BPAListPoint l{sq, 4};
    std::vector<BPATriangle> t(144);
    BPAListTriangle out{t.data(), 144, 0};
    reconstructBPA(l, 0.75f, out, true, true, true, true, 0.0f);
    EXPECT_EQ(out.count, 0);
}

TEST(BallPivoting, StopsWhenTheTriangleListIsFull)
{
    // 600 points spread evenly over a unit sphere, normals outward.
    std::vector<BPAInputPoint> in(600);
    for (int i = 0; i < 600; i++) {
        const float y = 1 - 2 * (i + 0.5f) / 600, r = std::sqrt(1 - y * y), a = 2.39996323f * i;
        const CVector p = vmake(r * std::cos(a), y, r * std::sin(a));
        in[i] = {p, p, {1, 1, 1, 1}};
    }
    BPAListPoint l{in.data(), 600};
    std::vector<BPATriangle> all(36 * 600), few(5);
    BPAListTriangle outAll{all.data(), (int)all.size(), 0}, outFew{few.data(), 5, 0};
    reconstructBPA(l, 0.2f, outAll, false, true, true, true, 0.3f);
    reconstructBPA(l, 0.2f, outFew, false, true, true, true, 0.3f);
    ASSERT_GT(outAll.count, 5);
    EXPECT_EQ(outFew.count, 5);
    for (int k = 0; k < 5; k++) EXPECT_EQ(std::memcmp(&all[k], &few[k], sizeof(BPATriangle)), 0);
}

TEST(Triangulation, ThreePointsAndTooFewPoints)
{
    CatchMessages catcher;
    // Three points falling into an L of neighbouring cells (1, 1, 1), (2, 1, 1), (1, 2, 1) at 3
    // cells, normals facing the triangle's direction: the front's face and the back face the
    // edge completion gives it.
    ObjectPtr cloud = CloudObject({10, 10, 10.3f, 12, 10, 10.3f, 10, 12, 10.3f}, {0, 0, -1, 0, 0, -1, 0, 0, -1});
    std::strcpy(cloud->Name, "SCAN");
    cloud->Coo.Init(1, 2, 3);
    cloud->Attribut[3] = 7;
    ObjectPtr o(ReModelizeObjectTriangulateOnlyVertices(cloud.get(), 3, -1, 0, 0, 0, 0));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(o->nFaces, 2);
    EXPECT_NEAR(std::fabs(o->Faces[0].Norm.z), 1.0f, 1e-5);
    EXPECT_STREQ(o->Name, "SCAN");
    EXPECT_EQ(o->Coo.y, 2.0f);
    EXPECT_EQ(o->Attribut[3], 7);
    EXPECT_EQ(o->Faces[0].nT, 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(cloud->Vertices[i].tag, 1) << "the source's tags are overwritten";
    // Two points: the message, and a copy of the cloud.
    ObjectPtr two = CloudObject({0, 0, 0, 1, 1, 1}, {});
    ObjectPtr copy(ReModelizeObjectTriangulateOnlyVertices(two.get(), 10, -1, 0, 0, 0, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The Point Cloud is not enough defined.");
    EXPECT_EQ(copy->nVertices, 2);
    EXPECT_EQ(copy->nFaces, 0);

    // A cloud at the origin cannot be binned: the same failure path.
    ObjectPtr origin = CloudObject({0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
    ObjectPtr copy2(ReModelizeObjectTriangulateOnlyVertices(origin.get(), 10, -1, 1, 0, 0, 0));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(copy2->nVertices, 3);
}

namespace {

// The cloud's vertices that its grid's frame is made of: the farthest from the origin and the
// lowest and highest along each axis. The frame of these few is the whole cloud's, so the sweep
// below reads them in place of every point at each resolution.
ObjectPtr frameVertices(CObject3D* cloud)
{
    if (cloud->nVertices == 0) return CloudObject({}, {});
    int at[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int i = 1; i < cloud->nVertices; i++) {
        const CVector &p = cloud->Vertices[i].Stok;
        if (p.Norme() > cloud->Vertices[at[0]].Stok.Norme()) at[0] = i;
        for (int a = 0; a < 3; a++) {
            if ((&p.x)[a] < (&cloud->Vertices[at[1 + a]].Stok.x)[a]) at[1 + a] = i;
            if ((&p.x)[a] > (&cloud->Vertices[at[4 + a]].Stok.x)[a]) at[4 + a] = i;
        }
    }
    std::vector<float> pts;
    for (int i : at) pts.insert(pts.end(), {cloud->Vertices[i].Stok.x, cloud->Vertices[i].Stok.y, cloud->Vertices[i].Stok.z});
    ObjectPtr few = CloudObject(pts, {});
    tagAll(few.get());
    return few;
}

// The resolution whose largest cell is nearest `target`.
int cellsFor(CObject3D* cloud, float target)
{
    ObjectPtr few = frameVertices(cloud);
    int best = 1;
    float bestErr = 1e30f;
    for (int c = 1; c <= 400; c++) {
        CloudGrid g;
        if (!CloudGridFrame(few.get(), c, g)) continue;
        const float cell = std::max(std::max(g.d.x / g.nx, g.d.y / g.ny), g.d.z / g.nz);
        if (std::fabs(cell - target) < bestErr) {
            bestErr = std::fabs(cell - target);
            best = c;
        }
    }
    return best;
}

float largestCell(CObject3D* cloud, int cells)
{
    tagAll(cloud);
    CloudGrid g;
    CloudGridFrame(cloud, cells, g);
    return std::max(std::max(g.d.x / g.nx, g.d.y / g.ny), g.d.z / g.nz);
}

}  // namespace

TEST(Triangulation, RealScansFollowTheirPointsAndNormals)
{
    SKIP_HEAVY_UNDER_TSAN();
    CatchMessages catcher;
    struct Case {
        const char* file;  // a libcgal-demo cloud, or a mesh sampled with its true normals
        bool normals;      // the file's normals are checked against the faces
    } cases[] = {{"kitten.xyz", true}, {"oni.pwn", true}, {"fin90_with_PCA_normals.xyz", false}, {"bunny00", true}};
    struct Method {
        const char* name;
        int method;
    } methods[] = {{"grid", 0}, {"bpa", 1}};
    for (const Case& c : cases) {
        std::vector<float> pts, nrm;
        if (std::strchr(c.file, '.')) ASSERT_TRUE(LoadCgalCloud(c.file, pts, nrm));
        else ASSERT_TRUE(SampleCgalMesh(c.file, 20000, 11, pts, nrm));
        ASSERT_EQ(nrm.size(), pts.size());
        const double spacing = MeanSpacing(pts);
        // Points spread at random over a mesh leave gaps that a regular scan has not: cells of
        // 1.5 mean spacings miss neighbours there.
        const bool sampled = !std::strchr(c.file, '.');
        for (float factor : {sampled ? 2.5f : 1.5f, sampled ? 4.0f : 2.5f})
            for (const Method& m : methods) {
                ObjectPtr cloud = CloudObject(pts, nrm);
                const int cells = cellsFor(cloud.get(), factor * (float)spacing);
                const float cell = largestCell(cloud.get(), cells);
                ObjectPtr o(ReModelizeObjectTriangulateOnlyVertices(cloud.get(), cells, -1, m.method, 0, 0, 0));
                ASSERT_GT(o->nFaces, 0) << c.file << " " << m.name;
                const double rms = PointsToMeshRMS(pts, o.get());
                // oni is sampled unevenly: where its points lie about 1.6 times as far apart as
                // on average, cells 1.5 mean spacings wide have few or no occupied neighbours to
                // join (most of the uncovered points' cells have at most one), so about 5 % of
                // the points stay uncovered and carry nearly all of the squared distances; the
                // others lie within a tenth of a cell.
                const bool sparseFeet = std::strcmp(c.file, "oni.pwn") == 0 && factor < 2;
                EXPECT_LE(rms, (sparseFeet ? 1.0 : 0.5) * cell) << c.file << " " << m.name << " x" << factor << " cells " << cells;
                // Both face along the point normals (ball pivoting came out inside out: under
                // 1 % of its faces along them on kitten.xyz and the bunny sample, 4 % on oni).
                if (c.normals) {
                    EXPECT_GE(NormalAgreement(o.get(), pts, nrm), 0.9) << c.file << " " << m.name << " x" << factor;
                }
            }
    }
    EXPECT_TRUE(messages.empty());
}

// Ball pivoting faces along the scan normals at the resolutions the command line is given, on
// the three scans: inside out before (under 1 % along on kitten.xyz, 4 % on oni), and once turned
// its front still folded over thin parts onto their other side (a third of kitten.xyz at 20
// cells).
TEST(Triangulation, BallPivotingFacesAlongTheScanNormals)
{
    SKIP_HEAVY_UNDER_TSAN();
    CatchMessages catcher;
    for (const char* name : {"kitten.xyz", "oni.pwn", "bunny00"}) {
        std::vector<float> pts, nrm;
        if (std::strchr(name, '.')) ASSERT_TRUE(LoadCgalCloud(name, pts, nrm));
        else ASSERT_TRUE(SampleCgalMesh(name, 20000, 11, pts, nrm));
        for (int cells : {13, 20, 23, 30, 45}) {
            ObjectPtr cloud = CloudObject(pts, nrm);
            ObjectPtr o(ReModelizeObjectTriangulateOnlyVertices(cloud.get(), cells, -1, 1, 0, 0, 0));
            ASSERT_GT(o->nFaces, 100) << name << " " << cells;
            EXPECT_GE(NormalAgreement(o.get(), pts, nrm), 0.95) << name << " " << cells;
        }
    }
    EXPECT_TRUE(messages.empty());
}

// A cloud in other units gives the same mesh in those units: the tolerances of the fronts and
// of ball pivoting follow the cells and the ball. Fixed squared distances (0.001 in the pivoting,
// 1e-5 in the fronts) left the elephant sample a tenth of its size with 24 faces by the grid
// front and none by ball pivoting.
TEST(Triangulation, SameMeshInOtherUnits)
{
    SKIP_HEAVY_UNDER_TSAN();
    CatchMessages catcher;
    std::vector<float> pts, nrm;
    ASSERT_TRUE(SampleCgalMesh("elephant", 20000, 3, pts, nrm));
    for (int method : {0, 1}) {
        int faces[3] = {0, 0, 0};
        double rms[3] = {0, 0, 0};
        const float scales[3] = {0.1f, 1.0f, 10.0f};
        for (int k = 0; k < 3; k++) {
            std::vector<float> q = pts;
            for (float& x : q) x *= scales[k];
            ObjectPtr cloud = CloudObject(q, nrm);
            ObjectPtr o(ReModelizeObjectTriangulateOnlyVertices(cloud.get(), 40, -1, method, 0, 0, 0));
            faces[k] = o->nFaces;
            rms[k] = o->nFaces ? PointsToMeshRMS(q, o.get()) / scales[k] : -1.0;
        }
        EXPECT_GT(faces[1], 5000) << method;
        for (int k : {0, 2}) {
            EXPECT_NEAR(faces[k], faces[1], 0.005 * faces[1]) << "method " << method << " scale " << scales[k];
            EXPECT_NEAR(rms[k], rms[1], 0.02 * rms[1]) << "method " << method << " scale " << scales[k];
        }
    }
    EXPECT_TRUE(messages.empty());
}

// Light enough for ThreadSanitizer, which checks that the remeshers' shared state is locked.
TEST(Triangulation, SameInputSameBytesAlsoFromTwoThreads)
{
    std::vector<float> pts, nrm;
    ASSERT_TRUE(LoadCgalCloud("oni.pwn", pts, nrm));
    auto run = [&](int method) {
        ObjectPtr cloud = CloudObject(pts, nrm);
        ObjectPtr o(ReModelizeObjectTriangulateOnlyVertices(cloud.get(), 25, -1, method, 0, 0, 0));
        std::vector<float> bytes;
        for (int i = 0; i < o->nVertices; i++)
            bytes.insert(bytes.end(), {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z});
        for (int j = 0; j < o->nFaces; j++)
            bytes.insert(bytes.end(), {(float)o->Faces[j].v0, (float)o->Faces[j].v1, (float)o->Faces[j].v2});
        return bytes;
    };
    const std::vector<float> grid = run(0), bpa = run(1);
    EXPECT_EQ(run(0), grid);
    std::vector<float> a, b;
    std::thread t1([&] { a = run(0); });
    std::thread t2([&] { b = run(1); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, grid);
    EXPECT_EQ(b, bpa);
}

// Every byte of a result's record comes from the input: the heap's earlier contents (filled with
// two different bytes through glibc's perturbation switch) leave no trace. Results once held
// allocation leftovers in fields no step set (grid front and re-triangulation: vertex tags and
// scratch floats, face centres and flags; marching cubes: mapping, bone links, colours).
TEST(Triangulation, RecordsDoNotDependOnTheHeap)
{
    std::vector<float> pts, nrm;
    ASSERT_TRUE(LoadCgalCloud("oni.pwn", pts, nrm));
    ObjectPtr mesh(cgalmesh::Load("cube-meshed"));
    ASSERT_NE(mesh, nullptr);
    struct Case {
        const char* name;
        std::function<CObject3D*()> run;
    } cases[] = {
        {"grid", [&] { return ReModelizeObjectTriangulateOnlyVertices(CloudObject(pts, nrm).get(), 25, -1, 0, 0, 0, 0); }},
        {"bpa", [&] { return ReModelizeObjectTriangulateOnlyVertices(CloudObject(pts, nrm).get(), 25, -1, 1, 0, 0, 0); }},
        {"mc", [&] { return MarchingCubesPointCloud(CloudObject(pts, nrm).get(), 0, 0); }},
        {"re-triangulation", [&] { return ReModelizeObjectTriangulateMesh(mesh.get(), 12, 0, 0); }},
    };
    auto record = [](CObject3D* o) {
        CDataContainer c;
        o->store(&c);
        const char* data = c.getData();
        std::vector<char> bytes(data, data + c.getLength());
        ObjectDeleter()(o);
        return bytes;
    };
    for (const Case& c : cases) {
        mallopt(M_PERTURB, 0x55);
        const std::vector<char> first = record(c.run());
        mallopt(M_PERTURB, 0xAA);
        const std::vector<char> second = record(c.run());
        mallopt(M_PERTURB, 0);
        EXPECT_GT(first.size(), 436u) << c.name;  // a header and some vertices
        EXPECT_TRUE(first == second) << c.name;
    }
}

TEST(MeshingFrontEnds, WindingAndDoubling)
{
    SKIP_HEAVY_UNDER_TSAN();
    std::vector<float> pts, nrm;
    ASSERT_TRUE(LoadCgalCloud("oni.pwn", pts, nrm));
    ObjectPtr cloud = CloudObject(pts, nrm);
    ObjectPtr plain(ReModelizeObjectTriangulateOnlyVertices(cloud.get(), 15, -1, 0, 0, 0, 0));
    ObjectPtr pivot(ReModelizeObjectTriangulateOnlyVertices(cloud.get(), 15, -1, 1, 0, 0, 0));
    ObjectPtr refined(ReModelizeObjectTriangulateOnlyVertices(cloud.get(), 15, -1, 1, 0, 0, 1));
    // Same faces as the triangulation's, reversed by the grid and refined front ends only.
    struct Case {
        const char* name;
        CObject3D* direct;
        bool reversed;
        std::function<CObject3D*()> run;
    } cases[] = {
        {"grid", plain.get(), true, [&] { return ModelizePointCloudGrid(cloud.get(), 15, -1); }},
        {"bpa", pivot.get(), false, [&] { return ModelizePointCloudBPA(cloud.get(), 15, -1, 1); }},
        {"refined", refined.get(), true, [&] { return ModelizePointCloudBPANZ(cloud.get(), 15, -1); }},
    };
    for (const Case& c : cases) {
        for (int doubled = 0; doubled < 2; doubled++) {
            TabKeys[330] = doubled;
            ObjectPtr o(c.run());
            TabKeys[330] = 0;
            ASSERT_EQ(o->nFaces, (1 + doubled) * c.direct->nFaces) << c.name;
            ASSERT_EQ(o->nVertices, (1 + doubled) * c.direct->nVertices) << c.name;
            const CFace& f = o->Faces[0];
            const CFace& g = c.direct->Faces[0];
            EXPECT_EQ(f.v0, g.v0) << c.name;
            EXPECT_EQ(f.v1, c.reversed ? g.v2 : g.v1) << c.name;
            if (doubled) {
                const int m = c.direct->nFaces, n = c.direct->nVertices;
                const CFace& t = o->Faces[m];
                EXPECT_EQ(t.v0, f.v0 + n);
                EXPECT_EQ(t.v1, f.v2 + n);
                EXPECT_NEAR(vdot(t.Norm, f.Norm), -1.0f, 1e-5) << c.name;
                EXPECT_NEAR(o->Vertices[n].Norm.x, -o->Vertices[0].Norm.x, 1e-6);
            }
        }
    }
    // The editor's commands: an unknown one gives nothing; 16509 is the grid front at 30 cells.
    int keys[512] = {};
    EXPECT_EQ(PointCloudMeshingCommand(12345, cloud.get(), keys), nullptr);
    ObjectPtr viaCommand(PointCloudMeshingCommand(16509, cloud.get(), keys));
    ObjectPtr direct(ModelizePointCloudGrid(cloud.get(), 30, 0));
    EXPECT_EQ(viaCommand->nFaces, direct->nFaces);
    // The projecting commands build the occupancy voxels of the object and free them after (the
    // atlas of the projection kept small).
    ATLAS_LARGEST_SIDE = 1024;
    ObjectPtr projected(PointCloudMeshingCommand(16598, cloud.get(), keys));
    ATLAS_LARGEST_SIDE = 16384;
    EXPECT_GT(projected->nFaces, 0);
    EXPECT_EQ(occvoxel, nullptr);
    EXPECT_EQ(occobj, nullptr);
}

TEST(Retriangulation, RealMeshesKeepTheirSurface)
{
    SKIP_HEAVY_UNDER_TSAN();
    for (const char* name : {"elephant", "bunny00"}) {
        CObject3D* source = cgalmesh::Load(name);
        ASSERT_NE(source, nullptr) << name;
        ObjectPtr keep(source);
        std::strcpy(source->Name, name);
        ObjectPtr o(ReModelizeObjectTriangulateMesh(source, 30, 0, 0));
        ASSERT_GT(o->nFaces, 0) << name;
        EXPECT_STREQ(o->Name, name);
        // The grid of the call: 30 cells at most across the thinnest extent of the widened box.
        CVector lo = source->Vertices[0].Stok, hi = lo;
        for (int i = 0; i < source->nVertices; i++) {
            const CVector& p = source->Vertices[i].Stok;
            lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const float m = 0.2f * source->CalculateRadius();
        const float d[3] = {hi.x - lo.x + m, hi.y - lo.y + m, hi.z - lo.z + m};
        const float thin = std::min(d[0], std::min(d[1], d[2]));
        const float cell = thin / 30;  // at least this, the grid may be coarser
        std::vector<float> pts;
        for (int i = 0; i < source->nVertices; i++)
            pts.insert(pts.end(), {source->Vertices[i].Stok.x, source->Vertices[i].Stok.y, source->Vertices[i].Stok.z});
        const double rms = PointsToMeshRMS(pts, o.get());
        EXPECT_LE(rms, 0.5 * std::sqrt(3.0) * cell) << name << " faces " << o->nFaces;
    }
}

TEST(Retriangulation, TiltedSquareAndFacelessSource)
{
    // A unit square of 20 x 20 quads tilted about x (no axis without extent): rebuilt on the
    // grid, with the source's name, placement and first texture.
    const int n = 20;
    ObjectPtr sq(new CObject3D());
    sq->Init((n + 1) * (n + 1), 2 * n * n);
    for (int i = 0; i <= n; i++)
        for (int j = 0; j <= n; j++) {
            CVertex& v = sq->Vertices[i * (n + 1) + j];
            v = CVertex{};
            v.Stok.Init((float)i / n, 0.6f * j / n, 0.8f * j / n);
        }
    int f = 0;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const int a = i * (n + 1) + j, b = a + n + 1;
            sq->Faces[f++].Init(a, b, b + 1);
            sq->Faces[f++].Init(a, b + 1, a + 1);
        }
    for (int j = 0; j < f; j++) sq->Faces[j].nT = 5;
    sq->SetFaces();
    sq->CalculateNormals(-1);
    std::strcpy(sq->Name, "SQUARE");
    sq->Coo.Init(3, 0, 0);
    ObjectPtr o(ReModelizeObjectTriangulateMesh(sq.get(), 10, 4, 0));
    EXPECT_GT(o->nFaces, 50);
    EXPECT_STREQ(o->Name, "SQUARE");
    EXPECT_EQ(o->Coo.x, 3.0f);
    for (int j = 0; j < o->nFaces; j++) ASSERT_EQ(o->Faces[j].nT, 5) << "the texture of the source's first face";
    std::vector<float> inside{0.5f, 0.3f, 0.4f, 0.25f, 0.45f, 0.6f};
    EXPECT_LT(PointsToMeshRMS(inside, o.get()), 0.02);

    // A source without faces comes back as a copy.
    ObjectPtr cloud = CloudObject({0, 0, 0, 1, 0, 0, 0, 1, 0}, {});
    ObjectPtr copy(ReModelizeObjectTriangulateMesh(cloud.get(), 10, 0, 0));
    EXPECT_EQ(copy->nVertices, 3);
    EXPECT_EQ(copy->nFaces, 0);
}

// The command worker cancelled: the re-triangulation gives null for either method of the front
// (nothing leaked), and the front makes no face.
TEST(Retriangulation, CancelledGivesNothing)
{
    ObjectPtr sphere(new CObject3D());
    sphere->Sphere(1.0f, 16);
    sphere->CalculateNormals(-1);
    HandGrid h({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}, vmake(0, 0, -1),
               {vmake(1.5f, 1.5f, 1.5f), vmake(2.5f, 1.5f, 1.5f), vmake(2.0f, 1.5f + 1.3f, 1.5f)});
    int keys[512] = {};
    COMMAND_CANCEL = true;
    for (int method : {0, 1}) EXPECT_EQ(ReModelizeObjectTriangulateMesh(sphere.get(), 10, 3, method), nullptr) << method;
    FaceSearchFrontTriangulate(h.b, h.g, keys);
    COMMAND_CANCEL = false;
    EXPECT_EQ(h.b.nFaces, 0);
    FaceSearchFrontTriangulate(h.b, h.g, keys);
    EXPECT_EQ(h.b.nFaces, 1);
    ObjectPtr made(ReModelizeObjectTriangulateMesh(sphere.get(), 10, 0, 0));
    EXPECT_GT(made->nFaces, 0);
}

TEST(FaceSearchFront, AngleBandAtTheThirdCorner)
{
    // The seed edge from (2.5, 1.5) to (1.5, 1.5) and a third point straight above its middle:
    // the angle there must lie strictly between 30 and 150 degrees.
    struct Case {
        float height;  // of the third point above the edge
        bool face;
    } cases[] = {{2.0f, false}, {1.3f, true}, {0.5f, true}, {0.1f, false}};
    for (const Case& c : cases) {
        HandGrid h({{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}, vmake(0, 0, -1),
                   {vmake(1.5f, 1.5f, 1.5f), vmake(2.5f, 1.5f, 1.5f), vmake(2.0f, 1.5f + c.height, 1.5f)});
        int keys[512] = {};
        FaceSearchFrontTriangulate(h.b, h.g, keys);
        EXPECT_EQ(h.b.nFaces, c.face ? 1 : 0) << c.height;
    }
}

TEST(PointCloudHooks, ModellingToolsReachTheRemeshers)
{
    SKIP_HEAVY_UNDER_TSAN();
    PointCloudHooks();
    ASSERT_NE(ReModelizeObjectTriangulate, nullptr);
    ASSERT_NE(ModelizePointCloud, nullptr);
    CObject3D* bunny = cgalmesh::Load("bunny00");
    ASSERT_NE(bunny, nullptr);
    ObjectPtr keep(bunny);
    // The physics prop's copy of a heavy mesh (15 cells), once alone and twice at once.
    ObjectPtr alone(ReModelizeObjectTriangulate(bunny, 15, 0, 0));
    ASSERT_GT(alone->nFaces, 0);
    EXPECT_LT(alone->nFaces, bunny->nFaces);
    std::vector<float> pts, nrm;
    ASSERT_TRUE(LoadCgalCloud("kitten.xyz", pts, nrm));
    ObjectPtr cloud = CloudObject(pts, nrm);
    ObjectPtr cloudAlone(ModelizePointCloud(cloud.get(), 20, -1));
    ObjectPtr a, b;
    std::thread t1([&] { a.reset(ReModelizeObjectTriangulate(bunny, 15, 0, 0)); });
    std::thread t2([&] { b.reset(ModelizePointCloud(cloud.get(), 20, -1)); });
    t1.join();
    t2.join();
    ASSERT_EQ(a->nFaces, alone->nFaces);
    ASSERT_EQ(b->nFaces, cloudAlone->nFaces);
    for (int j = 0; j < a->nFaces; j++) ASSERT_EQ(std::memcmp(&a->Faces[j].v0, &alone->Faces[j].v0, 3 * sizeof(int)), 0);
    for (int i = 0; i < b->nVertices; i++) ASSERT_EQ(std::memcmp(&b->Vertices[i].Stok, &cloudAlone->Vertices[i].Stok, sizeof(CVector)), 0);
    ModelizePointCloud = nullptr;
    ReModelizeObjectTriangulate = nullptr;
}

TEST(MarchingCubes, ClosedSurfacesOverRealScans)
{
    SKIP_HEAVY_UNDER_TSAN();
    CatchMessages catcher;
    struct Case {
        const char* file;
        bool rms;  // the points' RMS distance checked against 1.5 voxels
    } cases[] = {{"kitten.xyz", true}, {"sphere_20k_normal.xyz", false}};
    for (const Case& c : cases) {
        std::vector<float> pts, nrm;
        ASSERT_TRUE(LoadCgalCloud(c.file, pts, nrm));
        ObjectPtr cloud = CloudObject(pts, nrm);
        std::strcpy(cloud->Name, "CLOUD");
        ObjectPtr o(MarchingCubesPointCloud(cloud.get(), 0, 0));
        ASSERT_GT(o->nFaces, 0) << c.file;
        EXPECT_STREQ(o->Name, "CLOUD");
        // Every edge in exactly two faces: the direction filter picks whole pieces of the
        // surface, so the staircase corners and thin parts whose cell directions lie across
        // the surface keep their triangles.
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& p = o->Vertices[i].Stok;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.file << " vertex " << i;
        }
        std::map<std::pair<int, int>, int> uses;
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            const int v[3] = {f.v0, f.v1, f.v2};
            for (int k = 0; k < 3; k++) uses[{std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3])}]++;
        }
        int open = 0, more = 0;
        for (const auto& u : uses) {
            open += u.second == 1;
            more += u.second > 2;
        }
        EXPECT_EQ(more, 0) << c.file;
        EXPECT_EQ(open, 0) << c.file;
        if (c.rms) {
            CVector lo = cloud->Vertices[0].Stok, hi = lo;
            for (int i = 0; i < cloud->nVertices; i++) {
                const CVector& p = cloud->Vertices[i].Stok;
                lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
            const float m = 0.2f * cloud->CalculateRadius();
            const float voxel = std::max(hi.x - lo.x + m, std::max(hi.y - lo.y + m, hi.z - lo.z + m)) / 30;
            EXPECT_LE(PointsToMeshRMS(pts, o.get()), 1.5 * voxel) << c.file;
        }
    }
    EXPECT_TRUE(messages.empty());
}

TEST(MarchingCubes, RefusesQualitiesAndBoxesWithoutSize)
{
    CatchMessages catcher;
    ObjectPtr cloud = CloudObject({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    for (int q : {-1, 6}) {
        ObjectPtr o(MarchingCubesPointCloud(cloud.get(), q, 0));
        EXPECT_EQ(o->nVertices, 4);
        EXPECT_EQ(o->nFaces, 0);
    }
    ObjectPtr origin = CloudObject({0, 0, 0, 0, 0, 0}, {});
    ObjectPtr o(MarchingCubesPointCloud(origin.get(), 0, 0));
    EXPECT_EQ(o->nVertices, 2);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The Point Cloud is not enough defined.");
}

namespace {

// The progress steps of a run, and the step (from 1) at which the command worker's cancel is
// raised, 0 for none.
int progressSteps = 0, cancelAtStep = 0;
void countStep(float)
{
    if (++progressSteps == cancelAtStep) COMMAND_CANCEL = true;
}

}  // namespace

// Cancelled at any of its progress steps (the grid, the builder, the pivoting, the front), a
// triangulation gives null, and what it handed to the background frees is freed there (the leak
// check); never cancelled, it gives the same records as before.
TEST(Triangulation, CancelledAtEachProgressStepGivesNothing)
{
    SKIP_HEAVY_UNDER_TSAN();
    // 4,000 points over a sphere (a Fibonacci spiral), normals outwards.
    std::vector<float> pts, nrm;
    const int n = 4000;
    for (int i = 0; i < n; i++) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n, r = std::sqrt(1.0 - y * y), t = M_PI * (3.0 - std::sqrt(5.0)) * i;
        const float p[3] = {(float)(r * std::cos(t)), (float)y, (float)(r * std::sin(t))};
        pts.insert(pts.end(), p, p + 3);
        nrm.insert(nrm.end(), p, p + 3);
    }
    ObjectPtr mesh(new CObject3D());
    mesh->Sphere(1.0f, 24);
    mesh->CalculateNormals(-1);
    struct Case {
        const char* name;
        std::function<CObject3D*()> run;
    } cases[] = {
        {"grid front", [&] { return ReModelizeObjectTriangulateOnlyVertices(CloudObject(pts, nrm).get(), 20, -1, 0, 0, 0, 0); }},
        {"ball pivoting", [&] { return ReModelizeObjectTriangulateOnlyVertices(CloudObject(pts, nrm).get(), 20, -1, 1, 0, 0, 0); }},
        {"refined pivoting", [&] { return ReModelizeObjectTriangulateOnlyVertices(CloudObject(pts, nrm).get(), 20, -1, 1, 0, 0, 1); }},
        {"mesh front", [&] { return ReModelizeObjectTriangulateMesh(mesh.get(), 12, 0, 1); }},
        {"mesh pivoting", [&] { return ReModelizeObjectTriangulateMesh(mesh.get(), 12, 0, 666); }},
    };
    auto records = [](CObject3D* o) {
        std::vector<char> bytes;
        if (!o) return bytes;
        CDataContainer c;
        o->store(&c);
        const char* data = c.getData();
        bytes.assign(data, data + c.getLength());
        ObjectDeleter()(o);
        return bytes;
    };
    void (*saved)(float) = SetValueProgressBar;
    SetValueProgressBar = countStep;
    for (const Case& c : cases) {
        progressSteps = cancelAtStep = 0;
        const std::vector<char> plain = records(c.run());
        const int steps = progressSteps;
        ASSERT_GT(plain.size(), 436u) << c.name;
        EXPECT_GE(steps, 1) << c.name;
        // A cancel at the last step may come after the last ask: the whole result then.
        int stopped = 0;
        for (int at = 1; at <= steps; at++) {
            progressSteps = 0;
            cancelAtStep = at;
            const std::vector<char> got = records(c.run());
            COMMAND_CANCEL = false;
            stopped += got.empty() ? 1 : 0;
            EXPECT_TRUE(got.empty() || got == plain) << c.name << ": cancelled at step " << at << " of " << steps;
            AwaitLargeFrees();
            EXPECT_EQ(LargeFreesPending(), 0u) << c.name;
        }
        EXPECT_GE(stopped, std::max(steps - 1, 1)) << c.name;
        progressSteps = cancelAtStep = 0;
        EXPECT_TRUE(records(c.run()) == plain) << c.name;
    }
    SetValueProgressBar = saved;
}

// The navigation-mesh form keeps the faces with a directed edge that no other face has: a lone
// face, not a face repeated; a face whose edges all turn up in others goes, one that shares two
// of its three stays; a face with a repeated corner counts its edge once. Then faces drawn at
// random over a few vertices (most edges repeated) against a search of every other face.
TEST(Triangulation, FacesWithALoneEdge)
{
    struct Case {
        std::vector<std::array<int, 3>> faces;
        std::vector<int> tags;
    } cases[] = {
        {{{0, 1, 2}}, {1}},
        {{{0, 1, 2}, {1, 2, 0}}, {0, 0}},
        {{{0, 1, 2}, {0, 1, 3}, {1, 2, 4}, {2, 0, 5}}, {0, 1, 1, 1}},
        {{{0, 1, 2}, {0, 1, 3}, {1, 2, 4}}, {1, 1, 1}},
        {{{0, 0, 0}}, {1}},
        {{{0, 0, 0}, {0, 0, 3}}, {0, 1}},
        {{{0, 0, 1}, {0, 0, 2}, {0, 1, 0}}, {0, 1, 0}},
        {{{0, 0, 1}, {1, 0, 0}, {0, 1, 7}, {0, 0, 1}}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        CGenerator g(16, (int)c.faces.size());
        g.nVertices = 16;
        g.nFaces = (int)c.faces.size();
        for (int j = 0; j < g.nFaces; j++) g.Faces[j].Init(c.faces[(size_t)j][0], c.faces[(size_t)j][1], c.faces[(size_t)j][2]);
        ASSERT_TRUE(TagFacesWithALoneEdge(g));
        for (int j = 0; j < g.nFaces; j++) EXPECT_EQ(g.Faces[j].tag, c.tags[(size_t)j]) << &c - cases << " face " << j;
    }
    std::mt19937 random(3);
    const int n = 3000;
    CGenerator g(60, n);
    g.nVertices = 60;
    g.nFaces = n;
    for (int j = 0; j < n; j++) g.Faces[j].Init((int)(random() % 60), (int)(random() % 60), (int)(random() % 60));
    ASSERT_TRUE(TagFacesWithALoneEdge(g));
    int kept = 0;
    for (int j = 0; j < n; j++) {
        const CFace& f = g.Faces[j];
        const int e[3][2] = {{f.v0, f.v1}, {f.v1, f.v2}, {f.v2, f.v0}};
        bool lone = false;
        for (const auto& d : e) {
            bool other = false;
            for (int k = 0; k < n && !other; k++) {
                const CFace& h = g.Faces[k];
                other = k != j && ((h.v0 == d[0] && h.v1 == d[1]) || (h.v1 == d[0] && h.v2 == d[1]) || (h.v2 == d[0] && h.v0 == d[1]));
            }
            lone = lone || !other;
        }
        EXPECT_EQ(f.tag, lone ? 1 : 0) << j;
        kept += lone;
    }
    // Over 60 vertices an edge is held by 2.5 faces on average: both answers come up.
    EXPECT_GT(kept, n / 20);
    EXPECT_LT(kept, n / 2);
}
