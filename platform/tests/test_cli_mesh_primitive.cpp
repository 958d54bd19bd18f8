/*
 * Runs the `mesh primitive` and `mesh boolean` commands in-process through `run`, which hands back
 * the exit status and, on request, the text of stdout and stderr. Each build case splices a
 * builder name and its arguments between the command words and an output path, then judges the
 * result by a second command, `mesh info`, or by whether the output file exists. Records go to
 * fixed names in the working directory, so a leftover file of the same name would fail the checks
 * that nothing was written.
 */
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "mesh/primitivetable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using cli_test::run;

// Built primitives read back through `mesh info` with the counts their builders give.
TEST(CliMeshPrimitive, BuildsAndReadsBack)
{
    // The counts follow from the last arguments: Sphere with n = 4 gives 4 * 3 + 2 = 14 vertices
    // and 2 * 4 * 3 = 24 faces, Grid with n = 1 gives 2 * 2 = 4 vertices and 2 faces.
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
        // Both lines are matched as one string, newlines included, so the counts must be adjacent
        // and 24 cannot match 240.
        EXPECT_NE(out.find(c.counts), std::string::npos) << c.args[0] << "\n" << out;
        std::remove("primitive.rec");
    }
}

TEST(CliMeshPrimitive, UnknownNameWrongCountOrNotANumber)
{
    // In order: a name not in the table, one argument where Sphere takes two, and a word where a
    // number belongs.
    const std::vector<std::vector<std::string>> bad = {
        {"mesh", "primitive", "Teapot", "1", "t.rec"},
        {"mesh", "primitive", "Sphere", "1", "t.rec"},
        {"mesh", "primitive", "Sphere", "1", "four", "t.rec"},
    };
    for (auto& a : bad) {
        std::string err;
        EXPECT_EQ(run(a, nullptr, &err), 1);
        // No row mentions Cylindre, so this text can only come from the list of builders printed
        // with the error.
        EXPECT_NE(err.find("Cylindre 3"), std::string::npos);
        EXPECT_EQ(std::fopen("t.rec", "rb"), nullptr);
    }
}

// Without a name: every builder with its parameters in order, on stdout.
TEST(CliMeshPrimitive, ListsTheBuildersAndTheirParameters)
{
    std::string out;
    ASSERT_EQ(run({"mesh", "primitive"}, &out), 0);
    // The table ends at an entry whose name is null.
    for (const PrimitiveBuilder* b = PRIMITIVE_BUILDERS; b->name; ++b)
        EXPECT_NE(out.find("  " + std::string(b->name) + " " + std::to_string(b->nArgs) + ": " + b->params + "\n"),
                  std::string::npos)
            << b->name;
    // The loop compares the listing with the table itself; these literal lines also pin the names,
    // order and the + and # marks.
    EXPECT_NE(out.find("  Sphere 2: x+ n#\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  Escalier 7: L+ T+ W+ H+ n# R alpha\n"), std::string::npos) << out;
}

// Counts whose mesh would pass the size limit, and sizes or counts of zero or below, are refused
// with a message before anything is built or written.
TEST(CliMeshPrimitive, RefusesHugeCountsAndNonPositiveSizes)
{
    // Disk sits just over the limit: 1002 * 1001 = 1003002. The count 3e9 does not fit a 32-bit
    // int, yet must still be refused by size.
    const struct {
        std::vector<std::string> args;
        const char* said;
    } cases[] = {
        {{"Grid", "1", "1", "100000"}, "Grid would have 10000200001 vertices and 20000000000 faces; at most 1000000"},
        {{"Sphere", "1", "10000"}, "Sphere would have 99990002 vertices"},
        {{"Tore", "1", "1", "10000"}, "Tore would have 150000000 vertices"},
        {{"Sphere", "1", "3e9"}, "Sphere would have"},
        {{"Disk", "1", "1000", "1001"}, "Disk would have 1003002 vertices"},
        {{"Sphere", "-1", "10"}, "Sphere: x is a size and must be above 0, not '-1'"},
        {{"Cube", "1", "0", "1"}, "Cube: b is a size and must be above 0, not '0'"},
        {{"Sphere", "1", "0"}, "Sphere: n is a count and must be a whole number from 1, not '0'"},
        {{"Sphere", "1", "0.5"}, "n is a count and must be a whole number from 1, not '0.5'"},
        {{"Sphere", "1", "2.5"}, "n is a count and must be a whole number from 1, not '2.5'"},
        {{"Escalier", "4", "0.6", "1", "2", "-5", "-1", "0"}, "Escalier: n is a count"},
        {{"Tore", "1", "1", "-3"}, "Tore: c is a count"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = {"mesh", "primitive"};
        a.insert(a.end(), c.args.begin(), c.args.end());
        a.push_back("refused.rec");
        std::string out, err;
        EXPECT_EQ(run(a, &out, &err), 1) << c.said;
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_EQ(std::fopen("refused.rec", "rb"), nullptr) << c.said;
    }
    // Coordinates, radii of a straight flight and angles take any value.
    EXPECT_EQ(run({"mesh", "primitive", "CubeWorld", "-1", "-2", "-3", "0", "0", "0", "ok.rec"}), 0);
    // R and alpha carry no mark in the listing, so -1 and -10 pass here, while n, marked #, was
    // refused at -5.
    EXPECT_EQ(run({"mesh", "primitive", "Escalier", "4", "0.6", "1", "2", "5", "-1", "-10", "ok.rec"}), 0);
    std::remove("ok.rec");
}

TEST(CliMeshBoolean, UnknownOperationIsNamed)
{
    std::string err;
    // The test creates neither operand, and the message must still be about the operation word.
    EXPECT_EQ(run({"mesh", "boolean", "xor", "a.rec", "b.rec", "o.rec"}, nullptr, &err), 2);
    EXPECT_NE(err.find("unknown operation 'xor' (union, subtract or intersect)"), std::string::npos) << err;
}
