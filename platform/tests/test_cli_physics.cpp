/*
 * Runs the physics drop command through the test helper and checks its exit status and its printed
 * text. A good run must return 0 and report shape, steps, position and sleeping state; an unusable
 * value must return 1, and a missing argument 2. The position is parsed back into floats so that
 * the resting height can be compared with a tolerance.
 */
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cli_test::run;

// "position X Y Z" of an output, as three floats.
void position(const std::string& out, float* p)
{
    size_t at = out.find("position ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(out.c_str() + at, "position %f %f %f", &p[0], &p[1], &p[2]), 3);
}

TEST(CliPhysics, DropSettlesOnTheFloor)
{
    std::string out;
    ASSERT_EQ(run({"physics", "drop", "sphere", "300"}, &out), 0);
    // The 32 characters are 13 for the shape line, 10 for the steps line and 9 for the position
    // label, so the comparison stops just before the first coordinate.
    EXPECT_EQ(out.substr(0, 32), "shape sphere\nsteps 300\nposition ");
    EXPECT_NE(out.find("\nsleeping yes\n"), std::string::npos);
    float p[3];
    position(out, p);
    // Y grows downwards: the body starts at -10 and must come to rest near -1.
    EXPECT_NEAR(p[1], -1.0f, 0.05f);
    // Compared exactly, since a straight fall must give no sideways drift at all.
    EXPECT_EQ(p[0], 0.0f);

    // Every shape comes to rest on the floor and falls asleep there.
    for (const char* shape : {"box", "cylinder"}) {
        ASSERT_EQ(run({"physics", "drop", shape, "300"}, &out), 0);
        position(out, p);
        EXPECT_NEAR(p[1], -1.0f, 0.05f) << shape;
        EXPECT_NE(out.find("\nsleeping yes\n"), std::string::npos) << shape;
    }

    // The 2 x 2 x 2 cube as a box tree, a sphere tree (its spheres lie inside the cube) and a mesh.
    for (const char* shape : {"boxtree", "spheretree", "mesh"}) {
        ASSERT_EQ(run({"physics", "drop", shape, "300"}, &out), 0) << shape;
        // 6 is the length of the label with its space, so mesh compares 10 characters.
        EXPECT_EQ(out.substr(0, 6 + std::string(shape).size()), std::string("shape ") + shape);
        position(out, p);
        EXPECT_NEAR(p[1], -1.0f, 0.1f) << shape;
        EXPECT_NE(out.find("\nsleeping yes\n"), std::string::npos) << shape;
    }

    // Zero steps is valid and prints the untouched starting state, still awake.
    ASSERT_EQ(run({"physics", "drop", "sphere", "0"}, &out), 0);
    EXPECT_EQ(out, "shape sphere\nsteps 0\nposition 0.0000 -10.0000 0.0000\nsleeping no\n");
}

TEST(CliPhysics, BadArguments)
{
    for (auto args : std::vector<std::vector<std::string>>{{"physics", "drop", "cone", "10"},
                                                           {"physics", "drop", "sphere", "-1"},
                                                           {"physics", "drop", "sphere", "100001"},
                                                           {"physics", "drop", "sphere", "12x"},
                                                           {"physics", "drop", "sphere", ""}}) {
        std::string out, err;
        EXPECT_EQ(run(args, &out, &err), 1) << args.back();
        EXPECT_FALSE(err.empty());
        EXPECT_TRUE(out.empty());
    }
    std::string out, err;
    // Leaving STEPS out is a usage error, unlike the empty STEPS above, which is a bad value and
    // returns 1.
    EXPECT_EQ(run({"physics", "drop", "sphere"}, &out, &err), 2);  // a wrong usage
    EXPECT_NE(err.find("STEPS is missing"), std::string::npos) << err;
    EXPECT_EQ(run({"physics", "--help"}, &out), 0);
    EXPECT_NE(out.find("kestomar physics drop SHAPE STEPS"), std::string::npos);
}

}  // namespace
