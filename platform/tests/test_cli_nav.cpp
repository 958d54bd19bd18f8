/*
 * Checks the nav command on floors small enough to reason about and on one real model. A Floor
 * describes a grid, floorMesh turns it into a mesh and writeFloor saves that as a record for the
 * command to load; the printed answer comes back through parse. Paths are judged twice,
 * independently of the command: onOneFace tests each step against the grid itself, and
 * dijkstraLength solves the same graph again for the shortest length. The remaining tests cover
 * blocked ways, refused arguments with their exit status, and the mesh each build method produces.
 */
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli_test::run;

std::string scratch(const std::string& name) { return std::string(KESTOMAR_TEST_SCRATCH) + "/nav_" + name; }

// A floor of quads over the XZ plane: cell (i, j) spans [i, i + 1] x [j, j + 1], its corners at
// x = i at the height height[i] (0 without heights: treads and steep risers make stairs); the
// cells `walls` marks are left out (holes, or with keepWalls faces of second tag 0: present but
// not walkable).
struct Floor {
    int nx, nz;
    // Cell (i, j) is entry i * nz + j, and an empty vector means no walls: in a floor of 4 x 3
    // cells, cell (2, 1) is entry 7.
    std::vector<int> walls;  // nx * nz, 1 wall
    // One value per grid line in x, so nx + 1 of them when not empty: cell i slopes from height[i]
    // to height[i + 1].
    std::vector<float> height;
    bool keepWalls = false;
};

// Corners at the same position become one vertex through the index map, so neighbouring triangles
// name the same two vertex numbers along their common edge; dijkstraLength finds shared edges by
// those numbers, and duplicated corners would leave every cell an island. The caller owns the
// object and hands it to ReleaseObject.
CObject3D* floorMesh(const Floor& f)
{
    std::vector<CVector> v;
    std::vector<std::array<int, 3>> t;
    std::vector<short> walk;
    std::map<std::tuple<float, float, float>, int> index;
    auto at = [&](float x, float y, float z) {
        auto k = std::make_tuple(x, y, z);
        auto it = index.find(k);
        if (it != index.end()) return it->second;
        v.push_back(vmake(x, y, z));
        return index[k] = (int)v.size() - 1;
    };
    for (int i = 0; i < f.nx; i++)
        for (int j = 0; j < f.nz; j++) {
            const bool wall = !f.walls.empty() && f.walls[(size_t)(i * f.nz + j)];
            if (wall && !f.keepWalls) continue;
            const float h0 = f.height.empty() ? 0.0f : f.height[(size_t)i];
            const float h1 = f.height.empty() ? 0.0f : f.height[(size_t)i + 1];
            const int a = at((float)i, h0, (float)j), b = at((float)i + 1, h1, (float)j),
                      c = at((float)i + 1, h1, (float)j + 1), d = at((float)i, h0, (float)j + 1);
            // The diagonal runs from (i, j) to (i + 1, j + 1): the first triangle is the half
            // where x - i >= z - j, the second the other half. onOneFace repeats this split, so
            // the two have to change together.
            t.push_back({a, b, c});
            t.push_back({a, c, d});
            // One entry per triangle, pushed in the order of the triangles: walk[k] becomes the
            // second tag of face k below.
            walk.push_back(wall ? 0 : 1);
            walk.push_back(wall ? 0 : 1);
        }
    CObject3D* o = new CObject3D();
    o->Init((int)v.size(), (int)t.size());
    for (size_t i = 0; i < v.size(); i++) {
        std::memset(static_cast<void*>(&o->Vertices[i]), 0, sizeof(CVertex));
        o->Vertices[i].Stok = v[i];
    }
    for (size_t i = 0; i < t.size(); i++) {
        std::memset(static_cast<void*>(&o->Faces[i]), 0, sizeof(CFace));
        o->Faces[i].Init(t[i][0], t[i][1], t[i][2]);
        o->Faces[i].tag2 = walk[i];
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "FLOOR");
    return o;
}

std::string writeFloor(const Floor& f, const std::string& name)
{
    CObject3D* o = floorMesh(f);
    const std::string path = scratch(name + ".rec");
    EXPECT_TRUE(cli_write_record(o, path.c_str(), "test"));
    ReleaseObject(o);
    return path;
}

// The -1 values stand for a line that was not printed; a length left at -1 cannot pass for a real
// one, as the expected lengths are never negative.
struct PathResult {
    int points = -1, links = -1;
    std::vector<CVector> way;
    double length = -1;
};

// Each line is tried against the known forms in turn and skipped when none fits, so further output
// does not disturb the result. Waypoints keep the order in which they were printed, which the step
// checks depend on.
PathResult parse(const std::string& out)
{
    PathResult r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        float x, y, z;
        double d;
        if (std::sscanf(line.c_str(), "points %d", &r.points) == 1) continue;
        if (std::sscanf(line.c_str(), "links %d", &r.links) == 1) continue;
        if (std::sscanf(line.c_str(), "waypoint %f %f %f", &x, &y, &z) == 3) r.way.push_back(vmake(x, y, z));
        else if (std::sscanf(line.c_str(), "length %lf", &d) == 1) r.length = d;
    }
    return r;
}

std::vector<std::string> args(const std::string& mesh, CVector a, CVector b)
{
    auto s = [](float v) { return std::to_string(v); };
    return {"nav", "path", mesh, s(a.x), s(a.y), s(a.z), s(b.x), s(b.y), s(b.z)};
}

// The walkable faces (triangles) of the floor, to check that consecutive waypoints share one.
bool onOneFace(const Floor& f, CVector p, CVector q)
{
    // The slack lets points on an edge count for the triangles on both sides despite rounding in
    // the printed numbers. In cell (0, 0) the centroid (0.667, 0.333) lies in the first half only,
    // while the diagonal's midpoint (0.5, 0.5) lies in both, so a step between them is accepted.
    // Heights are not compared.
    const float eps = 1e-4f;
    for (int i = 0; i < f.nx; i++)
        for (int j = 0; j < f.nz; j++) {
            if (!f.walls.empty() && f.walls[(size_t)(i * f.nz + j)]) continue;
            // Both triangles of the cell: below and above its diagonal (x - i >= z - j).
            for (int tri = 0; tri < 2; tri++) {
                auto inside = [&](CVector r) {
                    const float u = r.x - (float)i, w = r.z - (float)j;
                    if (u < -eps || u > 1 + eps || w < -eps || w > 1 + eps) return false;
                    return tri == 0 ? u - w >= -eps : w - u >= -eps;
                };
                if (inside(p) && inside(q)) return true;
            }
        }
    return false;
}

// Shortest way by Dijkstra over the same graph the command builds: centroids and shared-edge
// midpoints of the walkable triangles.
double dijkstraLength(const Floor& f, CVector start, CVector goal)
{
    CObject3D* o = floorMesh(f);
    std::vector<CVector> pts;
    std::vector<std::pair<int, int>> links;
    std::map<std::pair<int, int>, std::vector<int>> edges;
    std::vector<int> centroid((size_t)o->nFaces, -1);
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& F = o->Faces[i];
        // Skipped before its edges are noted, so an edge between a walkable face and a wall is
        // left with one face and gives no link, just like the floor's border.
        if (!F.tag2) continue;
        centroid[(size_t)i] = (int)pts.size();
        pts.push_back(vscale(vadd(vadd(F.p0->Stok, F.p1->Stok), F.p2->Stok), 1.0f / 3));
        const int v[3] = {F.v0, F.v1, F.v2};
        // The smaller vertex number goes first, because two neighbours may run along their common
        // edge in opposite directions and must still meet under one key.
        for (int e = 0; e < 3; e++) edges[{std::min(v[e], v[(e + 1) % 3]), std::max(v[e], v[(e + 1) % 3])}].push_back(i);
    }
    for (auto& e : edges) {
        if (e.second.size() != 2) continue;
        const int m = (int)pts.size();
        pts.push_back(vscale(vadd(o->Vertices[e.first.first].Stok, o->Vertices[e.first.second].Stok), 0.5f));
        links.push_back({centroid[(size_t)e.second[0]], m});
        links.push_back({centroid[(size_t)e.second[1]], m});
    }
    // The points were copied by value and the links are plain indices, so nothing below needs the
    // mesh.
    ReleaseObject(o);
    // The path runs between graph points, not between the given positions, and its length leaves
    // out the stretch at either end. On the strip, the start (0.2, 0.5) goes to the centroid
    // (0.333, 0.667), which is nearer than the diagonal's midpoint (0.5, 0.5). On a tie the first
    // point wins.
    auto nearest = [&](CVector p) {
        int best = -1;
        float d = 1e30f;
        for (size_t i = 0; i < pts.size(); i++)
            if (vdist2(pts[i], p) < d) d = vdist2(pts[i], p), best = (int)i;
        return best;
    };
    const int a = nearest(start), b = nearest(goal);
    std::vector<double> dist(pts.size(), std::numeric_limits<double>::infinity());
    using Q = std::pair<double, int>;
    std::priority_queue<Q, std::vector<Q>, std::greater<Q>> q;
    dist[(size_t)a] = 0;
    q.push({0, a});
    while (!q.empty()) {
        auto [d, u] = q.top();
        q.pop();
        // A point is queued again each time a shorter way to it turns up; the older, longer
        // entries are dropped here.
        if (d > dist[(size_t)u]) continue;
        for (auto& l : links) {
            const int w = l.first == u ? l.second : l.second == u ? l.first : -1;
            if (w < 0) continue;
            const double nd = d + std::sqrt((double)vdist2(pts[(size_t)u], pts[(size_t)w]));
            if (nd < dist[(size_t)w]) dist[(size_t)w] = nd, q.push({nd, w});
        }
    }
    // Stays infinite when no chain of links joins the two points.
    return dist[(size_t)b];
}

TEST(CliNav, PathsOnSmallFloorsAreShortestAndStayOnWalkableFaces)
{
    struct Case {
        const char* name;
        Floor floor;
        CVector start, goal;
    };
    auto walls = [](int nx, int nz, std::vector<std::pair<int, int>> cells) {
        std::vector<int> w((size_t)(nx * nz), 0);
        for (auto c : cells) w[(size_t)(c.first * nz + c.second)] = 1;
        return w;
    };
    std::vector<float> stairs;
    // Integer division makes the heights fall in pairs: 0, -0.5, -0.5, -1, -1, -1.5, -1.5, -2, -2.
    // Cell 0 therefore slopes down, cell 1 is level at -0.5, and cell 7 is level at -2, the height
    // of the goal.
    for (int i = 0; i <= 8; i++) stairs.push_back(-0.5f * (float)((i + 1) / 2));
    const std::vector<Case> cases = {
        {"strip", {8, 1, {}, {}}, vmake(0.2f, 0, 0.5f), vmake(7.8f, 0, 0.5f)},
        {"L corridor", {4, 4, walls(4, 4, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}), {}},
         vmake(3.8f, 0, 0.2f), vmake(0.2f, 0, 3.8f)},
        {"ring", {3, 3, walls(3, 3, {{1, 1}}), {}}, vmake(0.2f, 0, 0.2f), vmake(2.8f, 0, 2.8f)},
        {"stairs", {8, 1, {}, stairs}, vmake(0.5f, 0, 0.5f), vmake(7.5f, -2.0f, 0.5f)},
        // The wall's faces are there but not walkable: the way goes round its end.
        {"floor with a wall", {4, 3, walls(4, 3, {{2, 0}, {2, 1}}), {}, true}, vmake(0.2f, 0, 0.2f),
         vmake(3.8f, 0, 0.2f)},
        // 3,200 faces and 14,240 links, far past the script solver's 128.
        {"wide floor", {40, 40, walls(40, 40, {{20, 10}, {20, 11}, {20, 12}, {21, 12}, {22, 12}}), {}},
         vmake(0.2f, 0, 0.3f), vmake(39.6f, 0, 38.1f)},
    };
    // Lengths are compared rather than waypoints, since the shortest way need not be unique: the
    // ring can be walked round either side of its hole at equal cost.
    for (const Case& c : cases) {
        const std::string mesh = writeFloor(c.floor, std::string("floor_") + std::to_string(&c - &cases[0]));
        std::string out, err;
        ASSERT_EQ(run(args(mesh, c.start, c.goal), &out, &err), 0) << c.name << ": " << err << out;
        const PathResult r = parse(out);
        ASSERT_GE(r.way.size(), 2u) << c.name;
        for (size_t i = 1; i < r.way.size(); i++)
            EXPECT_TRUE(onOneFace(c.floor, r.way[i - 1], r.way[i]))
                << c.name << " step " << i << " leaves the walkable faces";
        // Lengths summed in single precision along the way.
        EXPECT_NEAR(r.length, dijkstraLength(c.floor, c.start, c.goal), 1e-5 * std::max(1.0, r.length)) << c.name;
        // The printed length must also be the sum of the printed steps, which catches a waypoint
        // left out or listed twice out of place even when the total is right.
        double sum = 0;
        for (size_t i = 1; i < r.way.size(); i++) sum += std::sqrt((double)vdist2(r.way[i - 1], r.way[i]));
        EXPECT_NEAR(sum, r.length, 1e-4) << c.name;
    }
}

TEST(CliNav, WallsStopPaths)
{
    // A wall across the whole floor: holes, then faces present but not walkable.
    for (bool keep : {false, true}) {
        Floor f{4, 3, std::vector<int>(12, 0), {}, keep};
        // Marks entries 6, 7 and 8, all of x = 2 to 3, so that the start at x = 0.2 and the goal
        // at x = 3.8 have no way round.
        for (int j = 0; j < 3; j++) f.walls[(size_t)(2 * 3 + j)] = 1;
        const std::string mesh = writeFloor(f, keep ? "wall_kept" : "wall_hole");
        std::string out, err;
        EXPECT_EQ(run(args(mesh, vmake(0.2f, 0, 1), vmake(3.8f, 0, 1)), &out, &err), 1) << out;
        EXPECT_NE(out.find("no path"), std::string::npos) << out;
    }
}

TEST(CliNav, RefusedInput)
{
    const std::string small = writeFloor(Floor{2, 1, {}, {}}, "small");
    const std::string missing = scratch("missing.rec");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* text;  // in stderr
    };
    // Status 2 is expected where arguments are lacking or the subcommand is unknown, status 1
    // where a complete command has a value or file that is refused. The small floor lies wholly at
    // height 0, which is what makes it flat for the voxel case.
    const std::vector<Case> cases = {
        {"not a number", {"nav", "path", small, "x", "0", "0", "1", "0", "0"}, 1, "not a number"},
        {"missing file", args(missing, vmake(0, 0, 0), vmake(1, 0, 1)), 1, "missing.rec"},
        {"unknown method", {"nav", "build", small, scratch("o.rec"), "cone"}, 1, "unknown method"},
        {"RES too large", {"nav", "build", small, scratch("o.rec"), "voxel", "49"}, 1, "RES"},
        {"RES not a number", {"nav", "build", small, scratch("o.rec"), "hvoxel", "8x"}, 1, "RES"},
        {"RES missing", {"nav", "build", small, scratch("o.rec"), "voxel"}, 2, "RES"},
        {"flat mesh for a voxel hull", {"nav", "build", small, scratch("o.rec"), "voxel", "8"}, 1, "flat"},
        {"too few arguments", {"nav", "path", small, "0", "0"}, 2, ""},
        {"unknown subcommand", {"nav", "walk"}, 2, "unknown subcommand"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(run(c.args, &out, &err), c.status) << c.name << ": " << err;
        EXPECT_NE(err.find(c.text), std::string::npos) << c.name << ": " << err;
    }
    std::string out;
    EXPECT_EQ(run({"nav", "--help"}, &out), 0);
    EXPECT_NE(out.find("kestomar nav path"), std::string::npos);
}

TEST(CliNav, BuildsOnTheElephant)
{
    const std::string elephant = cgalmesh::Folder() + "elephant.off";
    struct Case {
        std::vector<std::string> method;
        const char* name;
    };
    const std::vector<Case> cases = {
        {{"box"}, "NAV0"},    {{"walk"}, "NAV0"}, {{"hvoxel", "8"}, "VOXELNAVMESH"}, {{"voxel", "8"}, "VOXELNAVMESH"},
        {{"pob0"}, "NAV0"},   {{"meta"}, "NAV0"},
    };
    // Every method writes the same elephant.rec, so the file has to be inspected within its own
    // pass, before the next one replaces it.
    for (const Case& c : cases) {
        std::vector<std::string> a = {"nav", "build", elephant, scratch("elephant.rec")};
        a.insert(a.end(), c.method.begin(), c.method.end());
        std::string out, err;
        ASSERT_EQ(run(a, &out, &err), 0) << c.method[0] << ": " << err;
        // Position 0 means the report starts with the name line and the vertices line follows at
        // once; the three counts are then read from there.
        EXPECT_EQ(out.find(std::string("name ") + c.name + "\nvertices "), 0u) << out;
        int v = 0, f = 0, e = -1;
        EXPECT_EQ(std::sscanf(out.c_str() + out.find("vertices"), "vertices %d\nfaces %d\nopen edges %d", &v, &f, &e), 3);
        EXPECT_GT(f, 0) << c.method[0];
        std::string info;
        // Reading the record back shows that the name reached the file and not just the printed
        // report.
        ASSERT_EQ(run({"mesh", "info", scratch("elephant.rec")}, &info), 0);
        EXPECT_NE(info.find(c.name), std::string::npos) << info;
    }
}

}  // namespace
