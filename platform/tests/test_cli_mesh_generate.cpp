/*
 * Runs the mesh generate command on small scripts and checks the exit status, the printed counts
 * and the files left behind. The steps share the working folder, and the record written by the
 * first run is the input object of the second, so their order matters.
 */
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cli_test::run;
using cli_test::write_text;

TEST(CliMeshGenerate, ScriptsAndObjects)
{
    // The box is added twice, so the expected totals are doubled: 2 x 24 vertices and 2 x 12
    // triangles.
    write_text("double.gen", "OBJ1 CUBE 2 2 2\nOBJ1 POS 5 0 0\nRES ADD OBJ1 OBJ1\nEND\n");
    std::string out, err;
    ASSERT_EQ(run({"mesh", "generate", "double.gen", "double.obj"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "vertices 48\nfaces 24\n");
    ASSERT_EQ(run({"mesh", "info", "double.obj"}, &out), 0);
    EXPECT_NE(out.find("vertices 48\nfaces 24\n"), std::string::npos);

    // An object record as OBJ1: its copy turned over and appended.
    write_text("copy.gen", "RES DUPLICATE OBJ1\nRES INVERSE\nEND");
    ASSERT_EQ(run({"mesh", "generate", "copy.gen", "copy.obj", "double.obj"}, &out), 0);
    EXPECT_EQ(out, "vertices 48\nfaces 24\n");

    // Nothing appended: empty, and no file.
    write_text("none.gen", "A0 MOV 2\nA1 MUL A0 3\nEND");
    // A file left by an earlier run would make the check for no output fail.
    std::remove("none.obj");
    ASSERT_EQ(run({"mesh", "generate", "none.gen", "none.obj"}, &out), 0);
    EXPECT_EQ(out, "empty\n");
    EXPECT_EQ(std::fopen("none.obj", "rb"), nullptr);

    // Unreadable input: a message and status 1.
    EXPECT_EQ(run({"mesh", "generate", "missing.gen", "x.obj"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    write_text("bad.obj", "not a record");
    EXPECT_EQ(run({"mesh", "generate", "copy.gen", "x.obj", "bad.obj"}, &out, &err), 1);
    EXPECT_NE(err.find("object record"), std::string::npos);
}

}  // namespace
