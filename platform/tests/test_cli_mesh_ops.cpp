// kestomar mesh smooth, reduce and thicken on primitives and on libcgal-demo meshes.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using cli_test::run;

namespace {

// Writes libcgal-demo's data/meshes/NAME as an object record at path.
bool writeCgal(const char* name, const char* path)
{
    // A null result becomes false, and the callers assert on it, so a mesh that cannot be loaded
    // stops the test before a command reads a stale or absent record.
    CObject3D* o = cgalmesh::Load(name);
    if (!o) return false;
    // The result is kept in a variable because the object has to live until it is written and
    // still be released when writing fails.
    const bool ok = cli_write_record(o, path, "test");
    cgalmesh::Release(o);
    return ok;
}

// The integer after "KEY " in text (-1 when absent).
int number(const std::string& text, const std::string& key)
{
    // The first match wins, and atoi stops at the first character that is not a digit. In "faces
    // 5558 -> 22232" the key "faces" gives 5558 and the key "->" gives 22232.
    const size_t at = text.find(key + " ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + key.size() + 1);
}

}  // namespace

// Checks the two splits by exact counts, since each triangle becomes four or nine, and checks that
// a closed surface is still closed afterwards.
TEST(CliMeshOps, Smooth)
{
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "8", "ball.rec"}), 0);
    std::string out, err;
    ASSERT_EQ(run({"mesh", "smooth", "ball.rec", "four", "four.rec"}, &out, &err), 0) << err;
    // Taken from the command's own report, so the test does not depend on how many triangles the
    // sphere primitive has. The later checks for four and nine are multiples of it.
    const int before = number(out, "faces");
    EXPECT_GT(before, 0) << out;
    EXPECT_NE(out.find("faces " + std::to_string(before) + " -> " + std::to_string(4 * before) + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("vertices "), std::string::npos) << out;
    ASSERT_EQ(run({"mesh", "info", "four.rec"}, &out), 0);
    EXPECT_NE(out.find("open edges 0\n"), std::string::npos) << out;
    ASSERT_EQ(run({"mesh", "smooth", "ball.rec", "nine", "nine.rec"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("-> " + std::to_string(9 * before) + "\n"), std::string::npos) << out;

    ASSERT_TRUE(writeCgal("elephant", "elephant.rec"));
    ASSERT_EQ(run({"mesh", "smooth", "elephant.rec", "four", "e4.rec"}, &out, &err), 0) << err;
    // A four-way split adds one vertex on each edge. A closed triangle mesh of 5558 faces has 5558
    // x 3 / 2 = 8337 edges, and 2775 + 8337 = 11112. A larger count would mean that neighbouring
    // faces no longer share their midpoints.
    EXPECT_EQ(out, "faces 5558 -> 22232\nvertices 2775 -> 11112\n");
    ASSERT_EQ(run({"mesh", "info", "e4.rec"}, &out), 0);
    EXPECT_NE(out.find("open edges 0\n"), std::string::npos) << out;

    EXPECT_EQ(run({"mesh", "smooth", "ball.rec", "eight", "x.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("unknown split 'eight'"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "smooth", "missing.rec", "four", "x.rec"}, &out, &err), 1);
    // Status 2 is for a wrong number of arguments, here one too few and then one too many; status
    // 1 above is for arguments that are well placed but cannot be used.
    EXPECT_EQ(run({"mesh", "smooth", "ball.rec", "four"}, &out, &err), 2);
    EXPECT_EQ(run({"mesh", "smooth", "ball.rec", "four", "x.rec", "y"}, &out, &err), 2);
    EXPECT_EQ(std::fopen("x.rec", "rb"), nullptr);
}

TEST(CliMeshOps, Reduce)
{
    ASSERT_TRUE(writeCgal("elephant", "elephant.rec"));
    std::string out, err;
    for (const char* how : {"", "aggressive", "edges"}) {
        std::vector<std::string> args = {"mesh", "reduce", "elephant.rec", "10", "r.rec"};
        // Added only when there is text, so an entry without characters runs the command with its
        // default reduction.
        if (*how) args.push_back(how);
        ASSERT_EQ(run(args, &out, &err), 0) << how << err;
        // Read before the info command below, which puts its own report in out.
        const int after = number(out, "->");
        EXPECT_EQ(out.find("faces 5558 -> "), 0u) << out;
        // Ten percent of 5558 is 555.8, so 556 allows for rounding up. The lower bound of 100
        // catches a reduction that runs far past its target.
        EXPECT_LE(after, 556) << how;
        EXPECT_GT(after, 100) << how;
        EXPECT_NE(out.find("\nopen edges 0\n"), std::string::npos) << how << out;
        ASSERT_EQ(run({"mesh", "info", "r.rec"}, &out), 0);
        EXPECT_NE(out.find("open edges 0\n"), std::string::npos) << out;
    }
    ASSERT_EQ(run({"mesh", "reduce", "elephant.rec", "100", "same.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "faces 5558 -> 5558\nopen edges 0\n");
    // Nothing below a closed solid's least form: a cube at 0 % is a tetrahedron (it came out
    // with no face at all, written as an empty record).
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "cube.rec"}), 0);
    ASSERT_EQ(run({"mesh", "reduce", "cube.rec", "0", "least.rec"}, &out, &err), 0) << err;
    // Four triangles are the fewest that can enclose a volume, so the reduction from 12 stops
    // there even though 0 percent asks for none.
    EXPECT_EQ(out, "faces 12 -> 4\nopen edges 0\n");
    ASSERT_EQ(run({"mesh", "info", "least.rec"}, &out), 0);
    EXPECT_NE(out.find("faces 4\n"), std::string::npos) << out;

    // Covers both sides of the range, a word and a fraction. Each must be refused with the same
    // message, not read as far as its leading digits: 5.5 must not pass as 5.
    for (const char* bad : {"101", "-1", "ten", "5.5", ""}) {
        EXPECT_EQ(run({"mesh", "reduce", "elephant.rec", bad, "x.rec"}, &out, &err), 1) << bad;
        EXPECT_NE(err.find("PERCENT is a whole number"), std::string::npos) << err;
    }
    EXPECT_EQ(run({"mesh", "reduce", "elephant.rec", "10", "x.rec", "wild"}, &out, &err), 1);
    EXPECT_NE(err.find("unknown reduction 'wild'"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "reduce", "elephant.rec", "10"}, &out, &err), 2);
    EXPECT_EQ(run({"mesh", "reduce", "nothing.rec", "10", "x.rec"}, &out, &err), 1);
    EXPECT_EQ(std::fopen("x.rec", "rb"), nullptr);
}

TEST(CliMeshOps, Thicken)
{
    ASSERT_TRUE(writeCgal("head", "head.rec"));
    std::string out, err;
    ASSERT_EQ(run({"mesh", "thicken", "head.rec", "z", "thick.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out.find("faces 2918 -> "), 0u) << out;
    // The result holds more than two copies of the surface, 2 x 2918 = 5836 faces, because the
    // open rims also need faces between them to leave no open edge.
    EXPECT_GT(number(out, "->"), 2 * 2918);
    EXPECT_NE(out.find("\nopen edges 0\n"), std::string::npos) << out;
    ASSERT_EQ(run({"mesh", "info", "thick.rec"}, &out), 0);
    EXPECT_NE(out.find("open edges 0\n"), std::string::npos) << out;

    // A closed object has nothing to thicken.
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "8", "ball.rec"}), 0);
    // The sphere has no border to build from, so the command fails with a message and does not
    // hand back the input as a result.
    EXPECT_EQ(run({"mesh", "thicken", "ball.rec", "y", "x.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("has no open edge"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "thicken", "head.rec", "w", "x.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("unknown axis 'w'"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "thicken", "head.rec", "x"}, &out, &err), 2);
    EXPECT_EQ(std::fopen("x.rec", "rb"), nullptr);
}

TEST(CliMeshOps, RemeshDelaunay)
{
    ASSERT_TRUE(writeCgal("elephant", "remesh_elephant.rec"));
    std::string out, err;
    ASSERT_EQ(run({"mesh", "remesh", "remesh_elephant.rec", "remesh_out.rec", "delaunay", "30"}, &out, &err), 0) << err;
    int v0, v1, f0, f1, open;
    float rms;
    // A return of 6 means that all six numbers were found with the expected words between them, so
    // the variables are set before the checks below use them.
    ASSERT_EQ(std::sscanf(out.c_str(), "vertices %d -> %d\nfaces %d -> %d\nopen edges %d\nrms %f\n", &v0, &v1, &f0, &f1, &open, &rms), 6)
        << out;
    EXPECT_EQ(v0, 2775);
    EXPECT_EQ(f0, 5558);
    EXPECT_GT(f1, 1000);
    EXPECT_LT(rms, 0.01f) << "within a fraction of a cell (elephant: about 1.5 units long)";
    std::string info;
    ASSERT_EQ(run({"mesh", "info", "remesh_out.rec"}, &info), 0);
    // The count in the report has to agree with the count in the file read back.
    EXPECT_EQ(number(info, "faces"), f1) << info;

    // A size of zero is refused with status 1, while leaving the size out is a usage error with
    // status 2.
    EXPECT_EQ(run({"mesh", "remesh", "remesh_elephant.rec", "x.rec", "delaunay", "0"}, &out, &err), 1);
    EXPECT_EQ(run({"mesh", "remesh", "remesh_elephant.rec", "x.rec", "delaunay"}, &out, &err), 2);
    EXPECT_EQ(std::fopen("x.rec", "rb"), nullptr);
}

TEST(CliMeshOps, RemeshVoxel)
{
    ASSERT_TRUE(writeCgal("elephant", "voxel_elephant.rec"));
    struct Case {
        const char* method;
        // Its meaning depends on the method: voxel takes a choice from 0 to 3, as the refusal of 4
        // below shows, whereas voxelplain accepts 40 and refuses 1.
        const char* n;
    } cases[] = {{"voxel", "0"}, {"voxelcolor", "0"}, {"voxelplain", "40"}};
    for (const Case& c : cases) {
        std::string out, err;
        ASSERT_EQ(run({"mesh", "remesh", "voxel_elephant.rec", "voxel_out.rec", c.method, c.n}, &out, &err), 0) << err;
        int v0, v1, f0, f1, open;
        float rms;
        ASSERT_EQ(std::sscanf(out.c_str(), "vertices %d -> %d\nfaces %d -> %d\nopen edges %d\nrms %f\n", &v0, &v1, &f0, &f1, &open, &rms), 6)
            << out;
        EXPECT_EQ(f0, 5558);
        EXPECT_GT(f1, 1000) << c.method;
        EXPECT_EQ(open, 0) << c.method << ": closed, counted on positions";
        EXPECT_LT(rms, 0.05f) << c.method << ": within two voxels (about 0.04 at 50 voxels a side)";
        std::string info;
        ASSERT_EQ(run({"mesh", "info", "voxel_out.rec"}, &info), 0);
        EXPECT_EQ(number(info, "faces"), f1) << info;
    }
    std::string out, err;
    // The misspelt method must be answered with the list of accepted names.
    EXPECT_EQ(run({"mesh", "remesh", "voxel_elephant.rec", "x.rec", "voxels", "1"}, &out, &err), 1);
    EXPECT_NE(err.find("(delaunay, voxel, voxelcolor or voxelplain)"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "remesh", "voxel_elephant.rec", "x.rec", "voxel", "4"}, &out, &err), 1);
    EXPECT_NE(err.find("from 0 to 3"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "remesh", "voxel_elephant.rec", "x.rec", "voxelplain", "1"}, &out, &err), 1);
    EXPECT_EQ(std::fopen("x.rec", "rb"), nullptr);
}

// A flat mesh and a flat cloud lying across each axis in turn: libcgal-demo's plane.off (flat in
// y as stored) with its coordinates exchanged, and 3,000 seeded points of a unit square with the
// square's normal. Every command that measures or builds on such input ends with a mesh: the
// nearest-face search gave the flat axis cells of no size and never stopped (the re-triangulation,
// the reconstruction and the bake hung), the seeds of the fronts paired cells along x only (a
// square across x came out "not enough defined"), and the voxel remeshers, whose rays along the
// two other axes run within the plane, printed an empty mesh as a success.
TEST(CliMeshOps, FlatInputAcrossEachAxis)
{
    // Loaded once and changed in place for each axis, so every pass has to put the coordinates
    // back before the next one starts.
    CObject3D* plane = cgalmesh::Load("plane");
    ASSERT_NE(plane, nullptr);
    // Uses ImageMagick's convert to make the picture that the bake command reads; without that
    // tool the test stops here.
    ASSERT_EQ(std::system("convert -size 64x48 gradient:red-blue flat_texture.png"), 0);
    const char* names[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; axis++) {
        SCOPED_TRACE(std::string("flat across ") + names[axis]);
        // plane.off is flat in y: y goes to the flat axis, the other two in order.
        for (int i = 0; i < plane->nVertices; i++) {
            // Axis 0 exchanges x and y, axis 2 exchanges y and z, and axis 1 needs nothing. For
            // axis 0 the point (3, 0, 5) becomes (0, 3, 5).
            CVector& p = plane->Vertices[i].Stok;
            if (axis == 0) p.Init(p.y, p.x, p.z);
            if (axis == 2) p.Init(p.x, p.z, p.y);
        }
        const std::string mesh = std::string("flat_") + names[axis] + ".rec";
        ASSERT_TRUE(cli_write_record(plane, mesh.c_str(), "test"));
        for (int i = 0; i < plane->nVertices; i++) {  // back to the stored plane
            CVector& p = plane->Vertices[i].Stok;
            // Each exchange is its own inverse, so repeating it restores the point: (0, 3, 5) goes
            // back to (3, 0, 5).
            if (axis == 0) p.Init(p.y, p.x, p.z);
            if (axis == 2) p.Init(p.x, p.z, p.y);
        }
        const std::string cloud = std::string("flat_") + names[axis] + ".xyz";
        FILE* f = std::fopen(cloud.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The seed is set again for each axis, so the three clouds hold the same square and differ
        // only in how it is turned.
        unsigned s = 12345;
        // Unsigned arithmetic wraps at 2 to the power 32, and dividing by that number brings the
        // value into the unit range.
        auto next = [&s] { return (s = s * 1103515245u + 12345u) / 4294967296.0f; };
        for (int i = 0; i < 3000; i++) {
            float p[3], n[3] = {0, 0, 0};
            const float u = next(), v = next();
            p[axis] = 0;
            // The remainder wraps the two free axes round: for axis 2, u goes to x and v to y.
            p[(axis + 1) % 3] = u;
            p[(axis + 2) % 3] = v;
            n[axis] = 1;
            std::fprintf(f, "%.6f %.6f %.6f %g %g %g\n", p[0], p[1], p[2], n[0], n[1], n[2]);
        }
        // Closing flushes the points to disk, which must happen before the reconstruction reads
        // the file.
        std::fclose(f);

        const std::vector<std::vector<std::string>> commands = {
            {"mesh", "remesh", mesh, "flat_out.rec", "delaunay", "10"},
            {"mesh", "remesh", mesh, "flat_out.rec", "voxel", "0"},
            {"mesh", "remesh", mesh, "flat_out.rec", "voxelcolor", "0"},
            {"mesh", "remesh", mesh, "flat_out.rec", "voxelplain", "40"},
            {"cloud", "reconstruct", cloud, "flat_out.rec", "grid", "23"},
            {"mesh", "bake", mesh, mesh, "flat_texture.png", "flat_bake"},
        };
        for (const auto& c : commands) {
            std::string out, err, info;
            // The five commands that write this name would otherwise be able to pass on the mesh
            // of the one before.
            std::remove("flat_out.rec");
            ASSERT_EQ(run(c, &out, &err), 0) << c[1] << " " << c[4] << "\n" << out << err;
            // Bake is given a name without an extension and its record is looked for with .rec
            // added.
            const std::string written = c[1] == "bake" ? "flat_bake.rec" : "flat_out.rec";
            ASSERT_EQ(run({"mesh", "info", written}, &info), 0) << c[4];
            // A zero status alone is not enough, since an empty mesh could also be reported as a
            // success; more than 100 faces shows that a surface was built.
            EXPECT_GT(number(info, "faces"), 100) << c[1] << " " << c[4] << "\n" << out;
        }
    }
    cgalmesh::Release(plane);
}
