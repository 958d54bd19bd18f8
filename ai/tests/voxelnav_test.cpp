#include "ai/voxelnav.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "scene/stream/datacontainer.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

std::string lastMessage;
void keep(const char* text) { lastMessage = text; }

struct VoxelScene : ::testing::Test {
    void (*saved)(const char*) = nullptr;
    void SetUp() override
    {
        Scene.Clean();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        saved = POK_INFO;
        POK_INFO = keep;
        lastMessage.clear();
    }
    void TearDown() override
    {
        Scene.Clean();
        Scene.CurrentWorldObject = -1;
        POK_INFO = saved;
    }
};

CObject3D* box(float x, float y, float z)
{
    CObject3D* o = new CObject3D();
    o->Cube(x, y, z);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

TEST(VoxelCells, GridSizes)
{
    struct Case {
        const char* name;
        float x, y, z;
        int res;
        int nx, ny, nz;
    };
    // x and y tie for the smallest: every axis gets res cells; else res along the smallest
    // and the others in proportion.
    const Case cases[] = {
        {"tie", 2, 2, 4, 4, 4, 4, 4},
        {"1 x 2 x 3", 1, 2, 3, 8, 8, 16, 24},
        {"3 x 1 x 2", 3, 1, 2, 4, 12, 4, 8},
    };
    for (const Case& c : cases) {
        CObject3D* o = box(c.x, c.y, c.z);
        VoxelCells cells;
        const char* why = nullptr;
        ASSERT_TRUE(VoxelHullCells(o, c.res, false, cells, &why)) << c.name << ": " << (why ? why : "");
        EXPECT_EQ(cells.nx, c.nx) << c.name;
        EXPECT_EQ(cells.ny, c.ny) << c.name;
        EXPECT_EQ(cells.nz, c.nz) << c.name;
        EXPECT_NEAR(cells.e.x, c.x / (float)(c.nx - 1), 1e-5f) << c.name;
        ReleaseObject(o);
    }
}

TEST_F(VoxelScene, RefusedGrids)
{
    struct Case {
        const char* name;
        float x, y, z;
        int res;
        const char* message;
    };
    const Case cases[] = {
        {"flat", 2, 0, 2, 8, "flat"},
        {"over 2^27 cells", 0.01f, 1000, 1000, 48, "2^27"},
        {"one cell", 1, 1, 2, 1, "at least 2 cells"},
    };
    for (const Case& c : cases) {
        CObject3D* o = new CObject3D();
        o->Init(4, 2);
        const float p[4][3] = {{0, 0, 0}, {c.x, 0, 0}, {c.x, c.y, c.z}, {0, c.y, c.z}};
        for (int i = 0; i < 4; i++) o->Vertices[i].Stok.Init(p[i][0], p[i][1], p[i][2]);
        o->Faces[0].Init(0, 1, 2);
        o->Faces[1].Init(0, 2, 3);
        o->SetFaces();
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        lastMessage.clear();
        CreateHorizontalVoxelNavMesh(c.res, 0);
        EXPECT_EQ(Scene.NbWorldObjects, 1) << c.name;
        EXPECT_NE(lastMessage.find(c.message), std::string::npos) << c.name << ": " << lastMessage;
        Scene.Clean();
    }
}

// Area of the faces that a selected cell shows to an unselected neighbour (or the grid's edge).
double exposedArea(const VoxelCells& c)
{
    auto at = [&](int x, int y, int z) {
        if (x < 0 || y < 0 || z < 0 || x >= c.nx || y >= c.ny || z >= c.nz) return false;
        return c.selected[((size_t)x * c.ny + y) * c.nz + z] != 0;
    };
    const double ax = (double)c.e.y * c.e.z, ay = (double)c.e.x * c.e.z, az = (double)c.e.x * c.e.y;
    double area = 0;
    for (int x = 0; x < c.nx; x++)
        for (int y = 0; y < c.ny; y++)
            for (int z = 0; z < c.nz; z++) {
                if (!at(x, y, z)) continue;
                area += ax * (!at(x - 1, y, z) + !at(x + 1, y, z));
                area += ay * (!at(x, y - 1, z) + !at(x, y + 1, z));
                area += az * (!at(x, y, z - 1) + !at(x, y, z + 1));
            }
    return area;
}

// Volume enclosed by the faces (positive when they face outward).
double volume(CObject3D* o)
{
    double v = 0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        v += (double)vdot(f.p0->Stok, vcross(f.p1->Stok, f.p2->Stok)) / 6.0;
    }
    return v;
}

double area(CObject3D* o)
{
    double a = 0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        const CVector n = vcross(vsub(f.p1->Stok, f.p0->Stok), vsub(f.p2->Stok, f.p0->Stok));
        a += 0.5 * std::sqrt((double)vdot(n, n));
    }
    return a;
}

TEST(VoxelHull, ClosedHullsOfCellSets)
{
    // Random sets (cells touching only along an edge or at a corner, holes, tunnels), a full grid
    // and a single cell, on grids turned and not: closed, each corner once, the exposed area, the
    // cells' volume (faces inward), every face in a plane of the grid.
    std::mt19937 rng(47);
    for (int t = 0; t < 40; t++) {
        VoxelCells c;
        c.nx = 2 + t % 5;
        c.ny = 2 + (t / 5) % 4;
        c.nz = 2 + t % 3;
        c.min = vmake(-1.0f, 0.5f, 2.0f);
        c.e = vmake(0.5f, 0.25f, 1.0f);
        c.centroid = vmake(3.0f, -1.0f, 0.5f);
        const float a = 0.1f * (float)t, co = std::cos(a), si = std::sin(a);
        const float axes[3][3] = {{co, 0, si}, {0, 1, 0}, {-si, 0, co}};
        std::memcpy(c.axes, axes, sizeof axes);
        const size_t n = (size_t)c.nx * c.ny * c.nz;
        c.selected.assign(n, 0);
        const unsigned density = 2 + (unsigned)t % 7;
        for (size_t k = 0; k < n; k++) c.selected[k] = t == 0 ? 1 : t == 1 ? k == n / 2 : rng() % 9 < density;
        long long count = 0;
        for (uint8_t s : c.selected) count += s;
        CObject3D* h = VoxelHull(c);
        if (count == 0) {
            EXPECT_EQ(h, nullptr);
            continue;
        }
        ASSERT_NE(h, nullptr);
        int open = 0, closed = 0;
        h->CountEdgesD(&open, &closed);
        EXPECT_EQ(open, 0) << "set " << t;
        std::set<std::array<float, 3>> corners;
        for (int i = 0; i < h->nVertices; i++) corners.insert({h->Vertices[i].Stok.x, h->Vertices[i].Stok.y, h->Vertices[i].Stok.z});
        EXPECT_EQ((int)corners.size(), h->nVertices) << "set " << t;
        const double expected = exposedArea(c), cellsVolume = (double)count * c.e.x * c.e.y * c.e.z;
        EXPECT_NEAR(area(h), expected, 1e-4 * expected) << "set " << t;
        EXPECT_NEAR(volume(h), -cellsVolume, 1e-4 * cellsVolume) << "set " << t;
        int skew = 0;
        for (int i = 0; i < h->nFaces; i++) {
            // Back on the grid's axes, a face's normal is along one of them.
            const CFace& f = h->Faces[i];
            const CVector d = vcross(vsub(f.p1->Stok, f.p0->Stok), vsub(f.p2->Stok, f.p0->Stok));
            float g[3];
            for (int r = 0; r < 3; r++) g[r] = std::fabs(d.x * c.axes[r][0] + d.y * c.axes[r][1] + d.z * c.axes[r][2]);
            const float big = std::fmax(g[0], std::fmax(g[1], g[2]));
            skew += big > 0.0f && g[0] + g[1] + g[2] - big > 1e-3f * big;
        }
        EXPECT_EQ(skew, 0) << "set " << t;
        // A full grid's six sides are six rectangles of two faces each.
        if (t == 0) {
            EXPECT_EQ(h->nFaces, 12);
        }
        ReleaseObject(h);
    }
}

TEST(VoxelHull, StoredHullHoldsNoLeftoverBytes)
{
    // The same cells after memory of the hull's sizes was filled with different bytes and freed:
    // the stored records are the same bytes (no field is left as the memory held it).
    VoxelCells c;
    c.nx = 9, c.ny = 7, c.nz = 11;
    c.min = vmake(-1.0f, 0.5f, 2.0f);
    c.e = vmake(0.5f, 0.25f, 1.0f);
    c.centroid = vmake(3.0f, -1.0f, 0.5f);
    const float axes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::memcpy(c.axes, axes, sizeof axes);
    std::mt19937 rng(3);
    c.selected.resize((size_t)c.nx * c.ny * c.nz);
    for (uint8_t& s : c.selected) s = rng() % 3 != 0;
    CObject3D* probe = VoxelHull(c);
    ASSERT_NE(probe, nullptr);
    const size_t sizes[2] = {sizeof(CVertex) * (size_t)probe->nVertices, sizeof(CFace) * (size_t)probe->nFaces};
    ReleaseObject(probe);
    std::vector<char> stored[2];
    for (int pass = 0; pass < 2; pass++) {
        for (size_t bytes : sizes) {
            char* junk = new char[bytes];
            std::memset(junk, pass ? 0xA5 : 0x00, bytes);
            asm volatile("" : : "r"(junk) : "memory");  // the fill is not left out
            delete[] junk;
        }
        CObject3D* h = VoxelHull(c);
        ASSERT_NE(h, nullptr);
        CDataContainer d;
        h->store(&d);
        const char* bytes = d.getData();  // joined anew by each call
        stored[pass].assign(bytes, bytes + d.getLength());
        ReleaseObject(h);
    }
    ASSERT_EQ(stored[0].size(), stored[1].size());
    size_t first = 0;
    while (first < stored[0].size() && stored[0][first] == stored[1][first]) first++;
    EXPECT_EQ(first, stored[0].size()) << "the records differ from byte " << first;
}

TEST_F(VoxelScene, ElephantHullsCoverTheSurface)
{
    CObject3D* e = cgalmesh::Load("elephant");
    ASSERT_NE(e, nullptr);
    e->Coo.Init(1, 2, 3);
    e->Rot.Init(0, 40, 0);
    Scene.WorldObjects[0] = e;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
    for (bool oriented : {false, true}) {
        const int res = 12;
        if (oriented) CreateVoxelNavMesh(res, 0);
        else CreateHorizontalVoxelNavMesh(res, 0);
        ASSERT_EQ(Scene.NbWorldObjects, 2) << lastMessage;
        CObject3D* h = Scene.WorldObjects[1];
        EXPECT_STREQ(h->Name, "VOXELNAVMESH");
        VoxelCells cells;
        const char* why = nullptr;
        ASSERT_TRUE(VoxelHullCells(e, res, oriented, cells, &why));
        const double expected = exposedArea(cells);
        EXPECT_NEAR(area(h), expected, 1e-3 * expected) << "oriented " << oriented;
        // The selected cells' volume, enclosed by faces that face inward (the boxes' sides are
        // turned inside out).
        long long count = 0;
        for (uint8_t s : cells.selected) count += s;
        const double cellsVolume = (double)count * cells.e.x * cells.e.y * cells.e.z;
        EXPECT_NEAR(volume(h), -cellsVolume, 1e-3 * cellsVolume) << "oriented " << oriented;
        // Closed and welded: every edge between two faces, no two corners at one place.
        int open = 0, closed = 0;
        h->CountEdgesD(&open, &closed);
        EXPECT_EQ(open, 0) << "oriented " << oriented;
        EXPECT_GT(closed, 0);
        std::set<std::array<float, 3>> corners;
        for (int i = 0; i < h->nVertices; i++) corners.insert({h->Vertices[i].Stok.x, h->Vertices[i].Stok.y, h->Vertices[i].Stok.z});
        EXPECT_EQ((int)corners.size(), h->nVertices) << "oriented " << oriented;

        // Every source vertex, taken into the grid's frame (centred, on the grid's axes), lies
        // within a cell of a selected box's centre along each axis (a rounding either side).
        e->Calculate();
        int far = 0;
        for (int i = 0; i < e->nVertices; i += 3) {
            const CVector d = vsub(e->Vertices[i].Calc, cells.centroid);
            float q[3];
            for (int r = 0; r < 3; r++) q[r] = d.x * cells.axes[r][0] + d.y * cells.axes[r][1] + d.z * cells.axes[r][2];
            const float lo[3] = {cells.min.x, cells.min.y, cells.min.z}, step[3] = {cells.e.x, cells.e.y, cells.e.z};
            int k[3];
            for (int r = 0; r < 3; r++) k[r] = (int)std::floor((q[r] - lo[r]) / step[r]);
            bool near = false;
            for (int dx = -1; dx <= 1 && !near; dx++)
                for (int dy = -1; dy <= 1 && !near; dy++)
                    for (int dz = -1; dz <= 1 && !near; dz++) {
                        const int x = k[0] + dx, y = k[1] + dy, z = k[2] + dz;
                        if (x < 0 || y < 0 || z < 0 || x >= cells.nx || y >= cells.ny || z >= cells.nz) continue;
                        near = cells.selected[((size_t)x * cells.ny + y) * cells.nz + z] != 0;
                    }
            far += !near;
        }
        EXPECT_EQ(far, 0) << "oriented " << oriented;
        ReleaseObject(Scene.WorldObjects[1]);
        Scene.WorldObjects[1] = nullptr;
        Scene.NbWorldObjects = 1;
    }
}

}  // namespace
