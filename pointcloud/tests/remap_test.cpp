// The remap workers, their face grid and job ranges, and the mapping projection between objects.
#include "pointcloud/remap.h"

#include "mesh/vecops.h"
#include "modelling/facedistances.h"
#include "remesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// A source of `layers` unit squares in the planes z = 0, 0.1, ... (two faces each), mapped
// u = x + 0.5 layer, v = y; world slots equal to the local ones, face bounds and neighbours set.
// The whole scene stands 1 above the origin: the face mapping solves for the weights of the
// corners as vectors from the origin, which a plane through the origin cannot give.
ObjectPtr Squares(int layers)
{
    ObjectPtr o(new CObject3D());
    o->Init(4 * layers, 2 * layers);
    for (int l = 0; l < layers; l++) {
        const float z = 1 + 0.1f * (float)l;
        const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; k++) {
            CVertex& v = o->Vertices[4 * l + k];
            v.Stok.Init(xy[k][0], xy[k][1], z);
            v.Map.Init(xy[k][0] + 0.5f * (float)l, xy[k][1]);
        }
        o->Faces[2 * l].Init(4 * l, 4 * l + 2, 4 * l + 1);
        o->Faces[2 * l + 1].Init(4 * l, 4 * l + 3, 4 * l + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Calc = o->Vertices[i].Stok;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].NormCalc = o->Faces[j].Norm;
    PrecalcDistFaces(o.get());
    o->SetF012Near();
    return o;
}

// Triangles given by their corners, normals (0, 0, 1), remap marks 0 and mapping (-1, -1).
ObjectPtr Triangles(const std::vector<std::array<float, 9>>& corners)
{
    ObjectPtr o(new CObject3D());
    const int n = (int)corners.size();
    o->Init(3 * n, n);
    for (int t = 0; t < n; t++) {
        for (int k = 0; k < 3; k++) {
            CVertex& v = o->Vertices[3 * t + k];
            v.Stok.Init(corners[(size_t)t][3 * k], corners[(size_t)t][3 * k + 1], corners[(size_t)t][3 * k + 2]);
            v.Norm.Init(0, 0, 1);
        }
        o->Faces[t].Init(3 * t, 3 * t + 1, 3 * t + 2);
        o->Faces[t].mp0.Init(-1, -1);
        o->Faces[t].mp1.Init(-1, -1);
        o->Faces[t].mp2.Init(-1, -1);
        o->Faces[t].visited = 0;
    }
    o->SetFaces();
    PrecalcDistFaces(o.get());
    return o;
}

void RunJob(CObject3D* source, CObject3D* target, int mode, float diagonal, int first = 0, int end = -1)
{
    Grid3D grid;
    grid.Affect(source);
    RemapJob job;
    job.first = first;
    job.end = end < 0 ? target->nFaces : end;
    job.radius = 1.0f;
    job.voxelDiagonal = diagonal;
    job.source = source;
    job.target = target;
    job.grid = &grid;
    const int saved = REMAP_CLOSE_TO_CLOSE;
    REMAP_CLOSE_TO_CLOSE = mode;
    ThreadRemap(&job);
    REMAP_CLOSE_TO_CLOSE = saved;
    EXPECT_EQ(job.done.load(), 1);
}

void ExpectUV(const CVector2& uv, float u, float v, const char* what)
{
    EXPECT_NEAR(uv.x, u, 1e-4f) << what;
    EXPECT_NEAR(uv.y, v, 1e-4f) << what;
}

}  // namespace

TEST(RemapWorker, SmallFaceTakesTheSourceMappingAtItsHits)
{
    ObjectPtr source = Squares(1);
    ObjectPtr target = Triangles({{0.2f, 0.2f, 1.01f, 0.22f, 0.2f, 1.01f, 0.2f, 0.22f, 1.01f}});
    RunJob(source.get(), target.get(), 2, 0);
    const CFace& f = target->Faces[0];
    EXPECT_EQ(f.visited, 1);
    ExpectUV(f.mp0, 0.2f, 0.2f, "corner 0");
    ExpectUV(f.mp1, 0.22f, 0.2f, "corner 1");
    ExpectUV(f.mp2, 0.2f, 0.22f, "corner 2");
}

TEST(RemapWorker, SecondPassModes)
{
    // A face too large for the first pass (its hits lie far apart in texture space) centred on
    // a source face's centre, and one beyond the segments' reach, 0.9 above the source.
    const std::array<float, 9> close = {0.05f, 0.35f, 1.01f, 0.05f, 0.95f, 1.01f, 0.9f, 0.7f, 1.01f};
    const std::array<float, 9> far = {0.1f, 0.1f, 1.9f, 0.9f, 0.1f, 1.9f, 0.1f, 0.9f, 1.9f};
    // The nearest source vertices' mapping of each face's corners.
    const float nearest[2][3][2] = {{{0, 0}, {0, 1}, {1, 1}}, {{0, 0}, {1, 0}, {0, 1}}};
    struct Case {
        int mode;
        short marks[2];
        bool mapped;
    } cases[] = {
        {1, {0, 0}, true},    // both centres find a source face closer than 100
        {0, {0, 1}, false},   // the close face stays to refine, the far one (0.81 >= 0.05 R) is settled
        {2, {0, 0}, false},   // first pass only
    };
    for (const Case& c : cases) {
        ObjectPtr source = Squares(1);
        ObjectPtr target = Triangles({close, far});
        RunJob(source.get(), target.get(), c.mode, 10.0f);
        for (int t = 0; t < 2; t++) {
            const CFace& f = target->Faces[t];
            EXPECT_EQ(f.visited, c.marks[t]) << "mode " << c.mode << " face " << t;
            const CVector2* pairs[3] = {&f.mp0, &f.mp1, &f.mp2};
            for (int k = 0; k < 3; k++)
                if (c.mapped) ExpectUV(*pairs[k], nearest[t][k][0], nearest[t][k][1], "nearest source vertex");
                else ExpectUV(*pairs[k], -1, -1, "unchanged");
        }
    }
}

TEST(RemapWorker, LaterLayerOfTheCellWins)
{
    // Corner 0's segment crosses both layers: the hit later in the cell's list gives the triple.
    ObjectPtr source = Squares(2);
    ObjectPtr target = Triangles({{0.2f, 0.2f, 1.05f, 0.22f, 0.2f, 1.05f, 0.2f, 0.22f, 1.05f}});
    RunJob(source.get(), target.get(), 2, 0);
    EXPECT_EQ(target->Faces[0].visited, 1);
    ExpectUV(target->Faces[0].mp0, 0.7f, 0.2f, "the second layer's mapping");
}

TEST(RemapWorker, EmptyRangesAndPointsOutsideTheGrid)
{
    ObjectPtr source = Squares(1);
    // first >= end: nothing touched, done set.
    ObjectPtr target = Triangles({{0.2f, 0.2f, 1.01f, 0.22f, 0.2f, 1.01f, 0.2f, 0.22f, 1.01f}});
    RunJob(source.get(), target.get(), 1, 10.0f, 1, 1);
    EXPECT_EQ(target->Faces[0].visited, 0);
    ExpectUV(target->Faces[0].mp0, -1, -1, "untouched");
    // A target without faces.
    ObjectPtr empty(new CObject3D());
    RunJob(source.get(), empty.get(), 1, 10.0f);
    // Corners and centres far outside the grid's box find no cell: nothing is read or written.
    ObjectPtr outside = Triangles({{500, 500, 500, 501, 500, 500, 500, 501, 500}, {-1e30f, 0, 0, 1e30f, 0, 0, 0, NAN, 0}});
    RunJob(source.get(), outside.get(), 1, 10.0f);
    for (int t = 0; t < 2; t++) ExpectUV(outside->Faces[t].mp0, -1, -1, "outside");
}

TEST(RemapGrid, SmallSourcesListEveryFaceInEveryCell)
{
    ObjectPtr source = Squares(3);
    Grid3D grid;
    grid.Affect(source.get());
    for (int c = 0; c < GRID3D_CELLS; c++) ASSERT_EQ(grid.List(c).faces, std::vector<int>({0, 1, 2, 3, 4, 5})) << c;
    EXPECT_EQ(grid.CellOf(vmake(1e9f, 0, 0)), -1);
    EXPECT_EQ(grid.CellOf(vmake(NAN, 0, 0)), -1);
    EXPECT_GE(grid.CellOf(vmake(0.5f, 0.5f, 0.1f)), 0);
}

TEST(RemapGrid, FacesNearACellWallJoinTheNeighbour)
{
    // 1024 faces whose centres run x from 0 to 9 at y = z = 0: the box is -1 .. 10 on x, one
    // unit a cell, so a centre at x = c lies in cell trunc(c + 1).
    ObjectPtr o(new CObject3D());
    o->Init(3, 1024);
    for (int f = 0; f < 1024; f++) {
        o->Faces[f].Init(0, 1, 2);
        o->Faces[f].Center = vmake(9.0f * (float)f / 1023.0f, 0, 0);
    }
    o->Faces[1].Center = vmake(3.1f, 0, 0);   // 0.1 of a cell above the wall of cell 4
    o->Faces[2].Center = vmake(3.25f, 0, 0);  // exactly a quarter: not in cell 3
    o->Faces[3].Center = vmake(5.8f, 0, 0);   // 0.8: also in cell 7
    Grid3D grid;
    grid.Affect(o.get());
    auto listed = [&](int face, int i) {
        // y and z: the box is -1 .. 1, the centre 0 in cell 5.
        const std::vector<int>& l = grid.List(i + 12 * 5 + 144 * 5).faces;
        return std::find(l.begin(), l.end(), face) != l.end();
    };
    struct Case {
        int face, cell;
        bool in;
    } cases[] = {{1, 4, true}, {1, 3, true}, {1, 5, false}, {2, 4, true}, {2, 3, false}, {3, 6, true}, {3, 7, true}, {3, 5, false}};
    for (const Case& c : cases) EXPECT_EQ(listed(c.face, c.cell), c.in) << "face " << c.face << " cell " << c.cell;
}

TEST(RemapJobs, RangesAndWorkerCounts)
{
    struct Case {
        int faces, workers;
        bool single;
        std::vector<std::pair<int, int>> ranges;
    } cases[] = {
        {100, 8, true, {{0, 100}}},  // per = 13 < 32: one worker
        {1000, 8, true, {{0, 126}, {126, 252}, {252, 378}, {378, 504}, {504, 630}, {630, 756}, {756, 882}, {882, 1000}}},
        {5, 4, false, {{0, 2}, {2, 4}, {4, 5}, {5, 5}}},  // surplus jobs keep empty ranges
        {0, 2, false, {{0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(RemapRanges(c.faces, c.workers, c.single), c.ranges) << c.faces;
    const int saved = REMAP_THREADS;
    REMAP_THREADS = 40;
    EXPECT_EQ(RemapWorkerCount(), 32);
    REMAP_THREADS = 1;
    EXPECT_EQ(RemapWorkerCount(), 1);
    REMAP_THREADS = saved;
}

namespace {

// A sphere spherically mapped (the reference), and the mapping it should carry at a point.
ObjectPtr MappedSphere(float r, int n)
{
    ObjectPtr o(new CObject3D());
    o->Sphere(r, n);
    o->SphericalMapping();
    o->SetMappingFacesFromVertices();
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

// The target: a finer tessellation a little larger (its faces shorter than the first pass's
// 0.05 in texture space), without mapping.
ObjectPtr Target()
{
    ObjectPtr o(new CObject3D());
    o->Sphere(1.02f, 40);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0, 0);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

// Share of vertices whose v (the latitude) is within `tolerance` of the sphere's.
double LatitudeAgreement(const CObject3D* o, float tolerance)
{
    int good = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        const float v = (std::asin(std::fmax(-1.0f, std::fmin(1.0f, p.y / p.Norme()))) + 1.5707964f) / 3.1415927f;
        good += std::fabs(o->Vertices[i].Map.y - v) < tolerance;
    }
    return o->nVertices ? (double)good / o->nVertices : 0.0;
}

}  // namespace

TEST(ProjectMapping, CarriesTheReferenceMappingWhateverTheWorkerCount)
{
    ObjectPtr reference = MappedSphere(1.0f, 24);
    REMAP_CLOSE_TO_CLOSE = 1;  // the nearest-vertex completion after the rays
    const float margin = RAYON_MINIMAL_COLLIDE_REMODEL;
    std::vector<std::vector<CVector2>> maps;
    for (int workers : {1, 8, 32}) {
        REMAP_THREADS = workers;
        ObjectPtr t = Target();
        ProjectMappingFrom(t.get(), reference.get(), 20);
        EXPECT_EQ(RAYON_MINIMAL_COLLIDE_REMODEL, margin);
        // Faces the rays map take the reference's own interpolation; the others the nearest
        // reference vertex's mapping, within a reference face (1/24 of the latitude).
        EXPECT_GT(LatitudeAgreement(t.get(), 0.02f), 0.9) << workers;
        EXPECT_EQ(LatitudeAgreement(t.get(), 0.04f), 1.0) << workers;
        std::vector<CVector2> m;
        for (int i = 0; i < t->nVertices; i++) m.push_back(t->Vertices[i].Map);
        maps.push_back(m);

        // The target is disposed of (the leak check sees it) and a new object comes back.
        CObject3D* split = ProjectMappingFromSplit(Target().release(), reference.get(), 20);
        ObjectPtr s(split);
        EXPECT_EQ(RAYON_MINIMAL_COLLIDE_REMODEL, margin);
        EXPECT_EQ(REMAP_CLOSE_TO_CLOSE, 1);
        EXPECT_GT(LatitudeAgreement(split, 0.02f), 0.9) << workers;
        EXPECT_GT(LatitudeAgreement(split, 0.04f), 0.995) << workers;
        m.clear();
        for (int i = 0; i < split->nVertices; i++) m.push_back(split->Vertices[i].Map);
        maps.push_back(m);
    }
    REMAP_THREADS = 0;
    for (size_t k = 2; k < maps.size(); k++) {
        ASSERT_EQ(maps[k].size(), maps[k % 2].size()) << k;
        EXPECT_EQ(std::memcmp(maps[k].data(), maps[k % 2].data(), maps[k].size() * sizeof(CVector2)), 0) << k;
    }
}

TEST(ProjectMapping, ZeroCellCountsAreRefused)
{
    // Faces of no size: the mean face radius is 0, no cell count can be formed.
    ObjectPtr reference(new CObject3D());
    reference->Init(3, 2);
    for (int i = 0; i < 3; i++) reference->Vertices[i].Stok.Init(1, 1, 1);
    reference->Faces[0].Init(0, 1, 2);
    reference->Faces[1].Init(0, 2, 1);
    reference->SetFaces();
    ObjectPtr t = Target();
    const int vertices = t->nVertices;
    ProjectMappingFrom(t.get(), reference.get(), 20);
    EXPECT_EQ(t->nVertices, vertices);
    EXPECT_EQ(t->Vertices[5].Map.x, 0.0f);
    CObject3D* in = Target().release();
    ObjectPtr same(ProjectMappingFromSplit(in, reference.get(), 20));
    EXPECT_EQ(same.get(), in) << "refused: the target comes back as it was";
    ObjectPtr u = Target();
    ProjectMappingFrom(u.get(), MappedSphere(1.0f, 8).get(), 0);
    EXPECT_EQ(u->Vertices[5].Map.x, 0.0f) << "cellsMax 0";
}
