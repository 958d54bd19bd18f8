#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using cli_test::run;

// Built primitives read back through `mesh info` with the counts their builders give.
TEST(CliMeshPrimitive, BuildsAndReadsBack)
{
    const struct {
        std::vector<std::string> args;
        const char* counts;
    } cases[] = {
        {{"Sphere", "1", "4"}, "vertices 14\nfaces 24\n"},
        {{"CubeWorld", "0", "0", "0", "1", "2", "3"}, "vertices 8\nfaces 12\n"},
        {{"Escalier", "4", "0.6", "1", "2", "5", "-1", "0"}, "vertices 112\nfaces 60\n"},
        {{"Cylindre", "2", "1", "4"}, "vertices 22\nfaces 16\n"},
        {{"OpenSphere2", "1", "8", "1"}, "vertices 65\nfaces 112\n"},
        {{"Grid", "4", "2", "1"}, "vertices 4\nfaces 2\n"},
    };
    for (auto& c : cases) {
        std::vector<std::string> a = {"mesh", "primitive"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.push_back("primitive.rec");
        ASSERT_EQ(run(a), 0) << c.args[0];
        std::string out;
        ASSERT_EQ(run({"mesh", "info", "primitive.rec"}, &out), 0);
        EXPECT_NE(out.find(c.counts), std::string::npos) << c.args[0] << "\n" << out;
        std::remove("primitive.rec");
    }
}

TEST(CliMeshPrimitive, UnknownNameWrongCountOrNotANumber)
{
    const std::vector<std::vector<std::string>> bad = {
        {"mesh", "primitive", "Teapot", "1", "t.rec"},
        {"mesh", "primitive", "Sphere", "1", "t.rec"},
        {"mesh", "primitive", "Sphere", "1", "four", "t.rec"},
    };
    for (auto& a : bad) {
        std::string err;
        EXPECT_EQ(run(a, nullptr, &err), 1);
        EXPECT_NE(err.find("Cylindre 3"), std::string::npos);
        EXPECT_EQ(std::fopen("t.rec", "rb"), nullptr);
    }
}
