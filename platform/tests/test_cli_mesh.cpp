/*
 * Drives the mesh commands in-process through run and checks their exit status, standard output
 * and error text. Sound records give exact figures, while damaged ones are built by editing a good
 * file's bytes in memory or setting a coordinate on a loaded object, then written to the working
 * folder for the commands to read. A file that can't be used must give status 1 and a wrong
 * command line status 2. Several checks take a file's absence as proof that nothing was written,
 * so they need a folder without leftovers of those names.
 */
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"

#include <cmath>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cli_test::read_all;
using cli_test::run;

const std::string data = std::string(KESTOMAR_SOURCE_DIR) + "/mesh/tests/data/";

// A failed open ends only this helper, not the test that called it, though the test is still
// marked failed. An empty vector leaves a zero-length file, which the cut at 0 below needs.
void write_all(const std::string& path, const std::vector<char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << "cannot write " << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(CliMesh, Info) {
    std::string out;
    EXPECT_EQ(run({"mesh", "info", data + "tetra.rec"}, &out), 0);
    // Each closed edge is shared by two faces: 4 faces have 12 sides, so 6 closed edges and none
    // open.
    EXPECT_EQ(out,
              "name tetra\nvertices 4\nfaces 4\nkeys 2\nbounds 0 0 0 1 1 1\nopen edges 0\n"
              "closed edges 6\n");
    EXPECT_EQ(run({"mesh", "info", data + "open_box.rec"}, &out), 0);
    // With one side missing the sum still balances: 10 faces have 30 sides, which is 2 * 13 closed
    // plus 4 open.
    EXPECT_EQ(out,
              "name open box\nvertices 8\nfaces 10\nkeys 0\nbounds 0 0 0 1 1 1\nopen edges 4\n"
              "closed edges 13\n");
}

TEST(CliMesh, BadFilesFailCleanly) {
    const std::vector<char> good = read_all<char>(data + "tetra.rec");
    // The cuts and patched offsets below are tied to this exact file, so a changed sample must
    // stop the test here.
    ASSERT_EQ(good.size(), 1227u);
    std::vector<std::vector<char>> bad;
    // The cuts run from an empty file to one that lacks only its last byte.
    for (size_t cut : {0, 3, 4, 200, 435, 436, 442, 443, 700, 1226}) bad.emplace_back(good.begin(), good.begin() + cut);
    std::vector<char> trailing = good;
    trailing.push_back(0);
    bad.push_back(trailing);
    std::vector<char> tag = good;
    tag[0] = (char)0xE8;  // 1000
    bad.push_back(tag);
    std::vector<char> index = good;
    // The offset is 699. The mesh has 4 vertices, so its valid indices are 0 to 3.
    index[436 + 7 + 4 * 64] = 9;  // first face names vertex 9
    bad.push_back(index);
    for (const auto& b : bad) {
        write_all("cli_bad.rec", b);
        std::string out, err;
        EXPECT_EQ(run({"mesh", "info", "cli_bad.rec"}, &out, &err), 1) << b.size();
        EXPECT_EQ(out, "");
        EXPECT_NE(err, "");
    }
    std::string err;
    EXPECT_EQ(run({"mesh", "info", "no_such_file.rec"}, nullptr, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    EXPECT_EQ(run({"mesh"}, nullptr, &err), 2);
    EXPECT_EQ(run({"mesh", "info"}, nullptr, &err), 2);
    EXPECT_EQ(run({"mesh", "frob", "x"}, nullptr, &err), 2);
}

// A record holding one coordinate that is not a number: every command refuses it (exit status 1,
// saying so, nothing written) instead of carrying the NaN into what it writes, and mesh info
// counts it. An OFF file holding one is refused by its reader, and no command writes one.
TEST(CliMesh, NotANumberIsRefusedAndCounted) {
    ASSERT_EQ(run({"mesh", "primitive", "Sphere", "1", "8", "nan_ball.rec"}), 0);
    CObject3D* o = cli_read_record("nan_ball.rec", "test");
    ASSERT_NE(o, nullptr);
    o->Vertices[3].Stok.y = std::nanf("");
    // The raw writer is needed to get the NaN onto disk, as cli_write_record refuses the same
    // object just below.
    ASSERT_TRUE(cli_test::write_raw_record(o, "nan.rec"));
    EXPECT_FALSE(cli_write_record(o, "nan_written.rec"));
    EXPECT_EQ(std::fopen("nan_written.rec", "rb"), nullptr);
    ReleaseObject(o);

    std::string out, err;
    ASSERT_EQ(run({"mesh", "info", "nan.rec"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\nnan 1\n"), std::string::npos) << out;
    ASSERT_EQ(run({"mesh", "info", "nan_ball.rec"}, &out, &err), 0) << err;
    // The search covers the whole output: a clean record gets no nan line at all, not a count of
    // 0.
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;

    const std::string bake = "int Color()\n{\nreturn rgb(x*200+128, y*200+128, z*200+128);\n}\nint Bump()\n{\nreturn 0;\n}\n";
    // Trim is listed twice so that the bad record is tried as each of its two inputs.
    const std::vector<std::vector<std::string>> commands = {
        {"mesh", "reduce", "nan.rec", "50", "nan_out.rec"},
        {"mesh", "smooth", "nan.rec", "four", "nan_out.rec"},
        {"mesh", "seams", "nan.rec", "0.95", "nan_out.rec", "nan_out.png"},
        {"mesh", "trim", "nan.rec", "nan_ball.rec", "nan_out.rec"},
        {"mesh", "trim", "nan_ball.rec", "nan.rec", "nan_out.rec"},
        {"mesh", "impostors", "nan.rec", "star", "0", "nan_out.rec"},
        {"mesh", "weld", "nan.rec", "0.001", "0.001", "nan_out.rec"},
        {"texture", "bake", "nan.rec", bake, "64", "nan_out"},
        {"render", "soft", "nan.rec", "nan_out.png"},
    };
    for (const auto& args : commands) {
        EXPECT_EQ(run(args, &out, &err), 1) << args[1] << " " << out;
        EXPECT_NE(err.find("vertex 3 has a coordinate that is not a finite number"), std::string::npos) << args[1] << ": " << err;
        EXPECT_EQ(std::fopen("nan_out.rec", "rb"), nullptr) << args[1];
        EXPECT_EQ(std::fopen("nan_out.png", "rb"), nullptr) << args[1];
    }
    FILE* f = std::fopen("nan.off", "w");
    ASSERT_NE(f, nullptr);
    // The faces form a closed tetrahedron, which leaves the third vertex's y as the only thing to
    // refuse.
    std::fputs("OFF\n4 4 0\n0 0 0\n1 0 0\n0 nan 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 1 2 3\n3 0 3 2\n", f);
    std::fclose(f);
    EXPECT_EQ(run({"mesh", "remesh", "nan.off", "nan_out.rec", "delaunay", "8"}, &out, &err), 1);
    EXPECT_NE(err.find("not a finite number"), std::string::npos) << err;
}
