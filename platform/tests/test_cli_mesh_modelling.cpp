#include "cmake/test_paths.h"
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"
#include "mesh/tests/cgalmeshes.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using cli_test::run;

TEST(CliMeshModelling, WeldAndClean)
{
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "8", "sphere.rec"}), 0);
    std::string out, err;
    ASSERT_EQ(run({"mesh", "weld", "sphere.rec", "0.00001", "-1", "welded.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out.find("vertices "), 0u) << out;
    EXPECT_NE(out.find("faces "), std::string::npos) << out;
    ASSERT_EQ(run({"mesh", "info", "welded.rec"}, &out), 0);
    EXPECT_NE(out.find("open edges 0\n"), std::string::npos) << out;
    // Everything within 10 units: no face is left.
    ASSERT_EQ(run({"mesh", "weld", "sphere.rec", "10", "-1", "gone.rec"}, &out), 0);
    EXPECT_EQ(out, "empty\n");
    EXPECT_EQ(std::fopen("gone.rec", "rb"), nullptr);
    for (const char* how : {"degen", "buggy", "edges", "normals"}) {
        ASSERT_EQ(run({"mesh", "clean", how, "welded.rec", "clean.rec"}, &out, &err), 0) << how << err;
        EXPECT_EQ(out.find("faces "), 0u) << how << out;
        EXPECT_NE(out.find("open edges 0\n"), std::string::npos) << how << out;
        ASSERT_EQ(run({"mesh", "info", "clean.rec"}, &out), 0) << how;
        EXPECT_NE(out.find("faces "), std::string::npos) << how;
        std::remove("clean.rec");
    }
    std::remove("sphere.rec");
    std::remove("welded.rec");
}

TEST(CliMeshModelling, BadArguments)
{
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "4", "s.rec"}), 0);
    std::string out, err;
    EXPECT_EQ(run({"mesh", "weld", "s.rec", "x", "0", "o.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("must be numbers"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "clean", "shine", "s.rec", "o.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("unknown clean-up 'shine'"), std::string::npos) << err;
    EXPECT_NE(err.find("unseen"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "weld", "missing.rec", "0", "0", "o.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
    EXPECT_NE(run({"mesh", "clean", "degen", "s.rec"}, &out, &err), 0);
    EXPECT_EQ(std::fopen("o.rec", "rb"), nullptr);
    std::remove("s.rec");
}

namespace {

// World positions of a written record (position added to the local ones).
std::vector<CVector> worldPoints(const std::string& path)
{
    std::vector<CVector> pts;
    CObject3D* o = cli_read_record(path.c_str(), "test");
    if (!o) return pts;
    for (int i = 0; i < o->nVertices; i++) {
        CVector p;
        p.Init(o->Vertices[i].Stok.x + o->Coo.x, o->Vertices[i].Stok.y + o->Coo.y, o->Vertices[i].Stok.z + o->Coo.z);
        pts.push_back(p);
    }
    o->Free();
    delete o;
    return pts;
}

}  // namespace

TEST(CliMeshModelling, SplitSidesAndMiss)
{
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "12", "ball.rec"}), 0);
    std::string out, err;
    // Plane x + 2y - 0.3 = 0: A on the side where the value is 0 or less.
    ASSERT_EQ(run({"mesh", "split", "ball.rec", "1", "2", "0", "-0.3", "a.rec", "b.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out.find("A vertices "), 0u) << out;
    EXPECT_NE(out.find(" open edges 0\nB vertices "), std::string::npos) << out;
    for (const CVector& p : worldPoints("a.rec")) EXPECT_LE(p.x + 2 * p.y - 0.3f, 1e-4f);
    for (const CVector& p : worldPoints("b.rec")) EXPECT_GE(p.x + 2 * p.y - 0.3f, -1e-4f);
    std::remove("a.rec");
    std::remove("b.rec");
    ASSERT_EQ(run({"mesh", "split", "ball.rec", "1", "0", "0", "-5", "a.rec", "b.rec"}, &out), 0);
    EXPECT_EQ(out, "missed\n");
    EXPECT_EQ(std::fopen("a.rec", "rb"), nullptr);
    EXPECT_EQ(run({"mesh", "split", "ball.rec", "0", "0", "0", "1", "a.rec", "b.rec"}, &out, &err), 1);
    EXPECT_NE(err.find("needs a normal"), std::string::npos) << err;
    EXPECT_EQ(run({"mesh", "split", "ball.rec", "1", "0", "zero", "1", "a.rec", "b.rec"}, &out, &err), 1);
    std::remove("ball.rec");
}

TEST(CliMeshModelling, FracturePieces)
{
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "8", "ball.rec"}), 0);
    std::string out, err;
    ASSERT_EQ(run({"mesh", "fracture", "ball.rec", "1", "piece"}, &out, &err), 0) << err;
    EXPECT_EQ(out.find("workers "), 0u) << out;
    EXPECT_NE(out.find("\npieces 4\nclosed "), std::string::npos) << out;
    for (int k = 0; k < 4; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "piece-%04d.rec", k);
        std::string info;
        EXPECT_EQ(run({"mesh", "info", name}, &info), 0) << name;
        std::remove(name);
    }
    EXPECT_EQ(std::fopen("piece-0004.rec", "rb"), nullptr);
    for (const char* bad : {"10", "-1", "two", "3x"}) {
        EXPECT_EQ(run({"mesh", "fracture", "ball.rec", bad, "piece"}, &out, &err), 1) << bad;
        EXPECT_NE(err.find("from 0 to 9"), std::string::npos) << err;
    }
    std::remove("ball.rec");
}

namespace {

// A libcgal-demo mesh written as an object record; false when it cannot be.
bool writeCgal(const std::string& name, const std::string& path)
{
    CObject3D* o = cgalmesh::Load(name);
    if (!o) return false;
    const bool ok = cli_write_record(o, path.c_str(), "test");
    cgalmesh::Release(o);
    return ok;
}

// The open edges `mesh info` counts in a record, -1 when it cannot read it.
int infoOpenEdges(const std::string& path)
{
    std::string info;
    if (run({"mesh", "info", path}, &info) != 0) return -1;
    const size_t at = info.find("open edges ");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 11);
}

}  // namespace

TEST(CliMeshModelling, RealMeshPartsAreWeldedAndClosed)
{
    // fandisk (a CAD part with sharp creases) cut by (1, 0.3, 0.2, 0) left 338 and 171 open
    // edges, its fracture closed one piece of 16, and the parts were written as triangle soups
    // that `mesh info` counted thousands of open edges in. Under the sanitizers, the gear.
    const char* mesh = KESTOMAR_SANITIZED ? "pinion" : "fandisk";
    const char* iterations = KESTOMAR_SANITIZED ? "1" : "3";
    ASSERT_TRUE(writeCgal(mesh, "real.rec"));
    std::string out, err;
    ASSERT_EQ(run({"mesh", "split", "real.rec", "1", "0.3", "0.2", "0", "a.rec", "b.rec"}, &out, &err), 0) << err;
    EXPECT_NE(out.find(" open edges 0\nB vertices "), std::string::npos) << out;
    EXPECT_NE(out.find(" open edges 0\n", out.find("B vertices")), std::string::npos) << out;
    EXPECT_EQ(infoOpenEdges("a.rec"), 0);
    EXPECT_EQ(infoOpenEdges("b.rec"), 0);
    ASSERT_EQ(run({"mesh", "fracture", "real.rec", iterations, "piece"}, &out, &err), 0) << err;
    const size_t at = out.find("pieces ");
    ASSERT_NE(at, std::string::npos) << out;
    const int pieces = std::atoi(out.c_str() + at + 7);
    EXPECT_GE(pieces, 2);
    EXPECT_NE(out.find("closed " + std::to_string(pieces) + "\n"), std::string::npos) << out;
    for (int k = 0; k < pieces; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "piece-%04d.rec", k);
        EXPECT_EQ(infoOpenEdges(name), 0) << name;
        std::remove(name);
    }
    // bones: a skeleton of 26 separate closed bones.
    ASSERT_TRUE(writeCgal("bones", "bones.rec"));
    ASSERT_EQ(run({"mesh", "parts", "bones.rec", "part"}, &out, &err), 0) << err;
    const int parts = std::atoi(out.c_str() + 6);
    EXPECT_EQ(parts, 26) << out;
    for (int k = 0; k < parts; k++) {
        char name[32];
        std::snprintf(name, sizeof name, "part-%04d.rec", k);
        EXPECT_EQ(infoOpenEdges(name), 0) << name;
        std::remove(name);
    }
    for (const char* f : {"real.rec", "a.rec", "b.rec", "bones.rec"}) std::remove(f);
}


TEST(CliMeshModelling, CloseCapsEveryLoopOfARealScan)
{
    // elephant-with-holes: 6 loops of 145 were left open, with "Can not found a closed edges."
    // twice and no word of which.
    ASSERT_TRUE(writeCgal("elephant-with-holes", "holed.rec"));
    std::string out, err;
    ASSERT_EQ(run({"mesh", "close", "holed.rec", "closed.rec"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("holes 171\nclosed 171\nfaces "), std::string::npos) << out;
    EXPECT_EQ(out.find("left open"), std::string::npos) << out;
    EXPECT_NE(out.find("open edges 0\n"), std::string::npos) << out;
    EXPECT_EQ(err.find("closed edges"), std::string::npos) << err;
    // The scan lists 65 of its points twice: written as read, 260 of its edges stayed open by
    // index (closed by position) for `mesh info`. The result is written welded.
    EXPECT_EQ(infoOpenEdges("closed.rec"), 0);
    for (const char* f : {"holed.rec", "closed.rec"}) std::remove(f);
}

namespace {

// The open edges a `mesh close` output line names, -1 without one.
int printedOpenEdges(const std::string& out)
{
    const size_t at = out.find("open edges ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 11);
}

}  // namespace

TEST(CliMeshModelling, DegenWritesTheWeldedRecordItCounts)
{
    // The clean-up re-triangulates coplanar regions, each with corners of its own: pinion (650
    // vertices) was written with 1,342 and as many open edges for `mesh info`, while the command
    // printed 0. It writes shared corners, and prints what it writes: on meshes with borders of
    // their own and on closed ones, which stay closed.
    std::vector<std::string> names = {"elephant-with-holes", "mesh_with_border"};
    const size_t open = names.size();
    for (const char* closed : {"pinion", "elephant", "knot1", "fandisk"}) {
        if (!cgalmesh::SANITIZED || std::strcmp(closed, "pinion") == 0) names.push_back(closed);
    }
    for (size_t k = 0; k < names.size(); k++) {
        SCOPED_TRACE(names[k]);
        ASSERT_TRUE(writeCgal(names[k], "in.rec"));
        std::string info;
        ASSERT_EQ(run({"mesh", "info", "in.rec"}, &info), 0);
        const int vertices = std::atoi(info.c_str() + info.find("vertices ") + 9);
        std::string out, err;
        ASSERT_EQ(run({"mesh", "clean", "degen", "in.rec", "out.rec"}, &out, &err), 0) << err;
        const int printed = printedOpenEdges(out);
        EXPECT_EQ(infoOpenEdges("out.rec"), printed) << out;
        ASSERT_EQ(run({"mesh", "info", "out.rec"}, &info), 0);
        EXPECT_LE(std::atoi(info.c_str() + info.find("vertices ") + 9), vertices) << info;
        if (k >= open) {
            EXPECT_EQ(printed, 0) << out;
        }
    }
    for (const char* f : {"in.rec", "out.rec"}) std::remove(f);
}

TEST(CliMeshModelling, CloseCountsTheOpenEdgesInfoCounts)
{
    // Every tool counts the same open edges on what `mesh close` writes: the closed meshes of the
    // archive (nothing to cap, none open), and meshes with borders of their own (scans with
    // holes, open CAD parts, patches), where some loops may be left open.
    std::vector<std::string> names = {"elephant-with-holes", "mech-holes-shark", "holes", "cube-ouvert",
                                      "corner_with_hole", "triangular_hole", "mesh_with_border", "patch-01"};
    const size_t open = names.size();
    for (const std::vector<std::string>& g : cgalmesh::ClosedGroups(cgalmesh::SANITIZED ? 1500 : 40000, 1,
                                                                      cgalmesh::SANITIZED ? 3 : 1))
        names.insert(names.end(), g.begin(), g.end());
    for (size_t k = 0; k < names.size(); k++) {
        SCOPED_TRACE(names[k]);
        ASSERT_TRUE(writeCgal(names[k], "in.rec"));
        std::string out, err;
        ASSERT_EQ(run({"mesh", "close", "in.rec", "out.rec"}, &out, &err), 0) << err;
        const int printed = printedOpenEdges(out);
        EXPECT_EQ(infoOpenEdges("out.rec"), printed) << out;
        if (k >= open) {
            EXPECT_EQ(out.find("holes 0\nclosed 0\n"), 0u) << out;
            EXPECT_EQ(printed, 0) << out;
        }
    }
    for (const char* f : {"in.rec", "out.rec"}) std::remove(f);
}
