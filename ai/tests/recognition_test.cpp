/*
 * Tests the drawing recogniser, from the crossing of two segments through histograms of crossing
 * counts to stored patterns, and the writer that saves drawings as C headers. The recogniser works
 * on globals: the probe count, the pattern table, the scaled segments and the last intersection
 * point. A test that changes the probe count therefore has to put it back for the others.
 */
#include "ai/patternfiles.h"
#include "ai/recognition.h"
#include "ai/tests/drawing.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CVector v(float x, float y)
{
    CVector p;
    p.Init(x, y, 0.0f);
    return p;
}


// Sums the eight bins, where bin k counts the probes that crossed the drawing k times.
int total(const int16_t h[8])
{
    int t = 0;
    for (int k = 0; k < 8; k++) t += h[k];
    return t;
}

TEST(Recognition, CrossingTest)
{
    struct Case {
        const char* name;
        CVector a, b, c, d;
        int crosses;
    };
    // Only a crossing inside both segments counts. In the 0.1 % case the crossing lies at 0.5 /
    // 1000 = 0.0005 of the first segment, too near its end.
    const Case cases[] = {
        {"X", v(0, 0), v(1, 1), v(0, 1), v(1, 0), 1},
        {"shared end point", v(0, 0), v(1, 1), v(1, 1), v(2, 0), 0},
        {"touching the middle", v(0, 0), v(2, 0), v(1, 0), v(1, 1), 0},
        {"collinear overlap", v(0, 0), v(2, 0), v(1, 0), v(3, 0), 0},
        {"within 0.1 % of an end", v(0, 0), v(1000, 0), v(0.5f, -1), v(0.5f, 1), 0},
        {"zero-length second segment", v(0, 0), v(1, 1), v(0.5f, 0.5f), v(0.5f, 0.5f), 0},
        {"apart", v(0, 0), v(1, 0), v(0, 1), v(1, 1), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segintersect(&c.a, &c.b, &c.c, &c.d), c.crosses) << c.name;
        // The intersection point is a global left by the call, read here only after a reported
        // crossing.
        if (c.crosses) {
            EXPECT_NEAR(ptIntersection.x, 0.5f, 1e-6f) << c.name;
            EXPECT_NEAR(ptIntersection.y, 0.5f, 1e-6f) << c.name;
        }
    }
}

TEST(Recognition, Histograms)
{
    const int P = 200;
    int16_t h[8];
    ASSERT_TRUE(processrecg(h, nullptr, nullptr, 0, P, 0));
    EXPECT_EQ(h[0], 11 * P);  // no segment: every probe and rotation crosses nothing
    EXPECT_EQ(total(h), 11 * P);

    Drawing diagonal;
    diagonal.add(0, 0, 3, 2);
    ASSERT_TRUE(processrecg(h, diagonal.s.data(), diagonal.e.data(), 1, P, 0));
    EXPECT_GT(h[1], 0);
    EXPECT_EQ(h[0] + h[1], 11 * P);  // one segment: at most one crossing

    // A zigzag of many segments: totals never exceed 11 x P (counts of 8 or more are dropped).
    Drawing zig;
    // Segment 0 runs from (0, 0) to (1, 1) and segment 1 from (1, 1) to (2, 0), so a probe along
    // the strip can cross many of them.
    for (int i = 0; i < 40; i++) zig.add((float)i, (float)(i % 2), (float)i + 1, (float)((i + 1) % 2));
    ASSERT_TRUE(processrecg(h, zig.s.data(), zig.e.data(), 40, P, 1));
    EXPECT_LE(total(h), 11 * P);
    EXPECT_GT(h[7] + h[6] + h[5], 0);

    // A vertical stroke: no width, placed at 0.5 across.
    Drawing bar;
    bar.add(2, 0, 2, 5);
    ASSERT_TRUE(processrecg(h, bar.s.data(), bar.e.data(), 1, P, 0));
    // The global lines holds the segments of the last call after scaling: the height of 5 becomes
    // 1, while a width of 0 cannot be divided by and gets the fixed middle.
    EXPECT_EQ(lines[0].start.x, 0.5f);
    EXPECT_EQ(lines[0].end.y, 1.0f);
    EXPECT_GT(h[1], 0);

    EXPECT_FALSE(processrecg(h, bar.s.data(), bar.e.data(), 1, RECG_MAX_PROBES + 1, 0));
    // The arrays hold a single segment, so the count of 257 has to be refused before they are
    // read.
    EXPECT_FALSE(processrecg(h, bar.s.data(), bar.e.data(), 257, P, 0));
    // A refused call leaves the histogram at zero, not with the previous counts.
    EXPECT_EQ(total(h), 0);
}

TEST(Recognition, PatternsCompare)
{
    Drawing seven, one;
    seven.add(0, 0, 1, 0);
    seven.add(1, 0, 0.3f, 1);
    one.add(0.5f, 0, 0.5f, 1);
    one.add(0.5f, 0, 0.3f, 0.2f);
    // Kept to restore the global count at the end; RefusedArguments expects to find 2000.
    const int probes = NBRECG;
    ASSERT_EQ(patternSetting(300), 0);
    ASSERT_EQ(patternCalculate(seven.view(), 10, 2), 0);
    ASSERT_EQ(patternCalculate(one.view(), 11, 2), 0);
    EXPECT_EQ(patternCompare(seven.view(), 10, 2), 0);  // the same drawing, the same probes
    EXPECT_GT(patternCompare(seven.view(), 11, 2), 0);
    // The same drawing scaled and moved still matches itself.
    Drawing big;
    // The point (0.3, 1) becomes (5.1, 6). The comparison must still give 0, because position and
    // size are scaled away before the probes are counted.
    for (size_t i = 0; i < seven.s.size(); i++) big.add(seven.s[i].x * 7 + 3, seven.s[i].y * 7 - 1, seven.e[i].x * 7 + 3, seven.e[i].y * 7 - 1);
    EXPECT_EQ(patternCompare(big.view(), 10, 2), 0);

    char text[64];
    ASSERT_EQ(patternGet(10, text, sizeof text), 0);
    // A find result of 0 means that the text begins with the pattern's first count and a space.
    EXPECT_EQ(std::string(text).find(std::to_string(recgshapes[10][0]) + " "), 0u);
    EXPECT_EQ(patternGet(10, text, 3), -1);  // no room for the text

    ASSERT_EQ(patternSetAffect(5, 70000), 0);
    // The value is kept in 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(patternGetAffect(5), 4464);
    ASSERT_EQ(patternSetAffect(6, 65535), 0);
    EXPECT_EQ(patternGetAffect(6), -1);  // sign-extended
    ASSERT_EQ(patternSetting(probes), 0);
}

TEST(Recognition, RefusedArguments)
{
    Drawing d;
    d.add(0, 0, 1, 1);
    d.add(0, 1, 1, 0);
    EXPECT_EQ(patternHasIntersections(d.view(), 2), 1);
    struct Case {
        const char* name;
        int result;
    };
    // The calls run here, in order, while the table is filled; the loop below only checks their
    // results.
    const Case cases[] = {
        {"pattern 2048", patternCalculate(d.view(), 2048, 2)},
        {"pattern -1", patternCompare(d.view(), -1, 2)},
        {"more segments than registered", patternCalculate(d.view(), 0, 3)},
        {"unregistered arrays", patternCompare(RecgDrawing{}, 0, 1)},
        {"intersections past the arrays", patternHasIntersections(d.view(), 3)},
        {"affect index", patternSetAffect(RECG_PATTERNS, 1)},
        {"read affect index", patternGetAffect(-1)},
        {"probes 2,979", patternSetting(2979)},
        {"probes 0", patternSetting(0)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, -1) << c.name;
    EXPECT_EQ(NBRECG, 2000);  // the refused settings left the start value
}

}  // namespace

namespace {

// A missing file reads as an empty string, which the last check of SampleHeaders relies on.
std::string slurp(const std::string& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    int c;
    while ((c = std::getc(f)) != EOF) s.push_back((char)c);
    std::fclose(f);
    return s;
}

TEST(PatternFiles, SampleHeaders)
{
    const std::string dir = std::string(KESTOMAR_TEST_SCRATCH) + "/patterns";
    // The include lists are appended to, so lines left from an earlier run would spoil the exact
    // comparisons below.
    std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
    Drawing d;
    d.add(0, 0, 2, 0.5f);
    d.add(2, 0.5f, 0, 1);
    ASSERT_EQ(patternSaveShape(dir.c_str(), d.view(), 2, 80, 7), 0);
    // Both axes are divided by the larger extent, here the width 2, which keeps the proportions:
    // (2, 0.5) becomes (1, 0.25) and (0, 1) becomes (0, 0.5). The first line holds the last
    // argument, 7, and the segment count.
    EXPECT_EQ(slurp(dir + "/file_80.h"),
              "int basedata_80[2]={ 7, 2 };\nfloat vects_80[2][4]={\n{0.000,0.000,1.000,0.250},\n"
              "{1.000,0.250,0.000,0.500}\n};\n");
    // A drawing of no segments is accepted and still gets its file and its include line.
    ASSERT_EQ(patternSaveShape(dir.c_str(), d.view(), 0, 81, 3), 0);
    EXPECT_EQ(slurp(dir + "/file_81.h"), "int basedata_81[2]={ 3, 0 };\nfloat vects_81[0][4]={\n};\n");
    // Saving number 80 again rewrites its own header but adds its include line a second time.
    ASSERT_EQ(patternSaveShape(dir.c_str(), d.view(), 2, 80, 7), 0);  // again: lines appended twice
    EXPECT_EQ(slurp(dir + "/fileheader.h"), "\t\t#include \"numbs/file_80.h\"\n\t\t#include \"numbs/file_81.h\"\n"
                                            "\t\t#include \"numbs/file_80.h\"\n");
    EXPECT_EQ(slurp(dir + "/fileheaderproc.h").find("\t\tregisterkey(80,basedata_80,vects_80);\n"), 0u);

    struct Case {
        const char* name;
        std::string folder;
        int nb, num;
    };
    const Case cases[] = {
        {"number 2048", dir, 2, 2048},
        {"more segments than drawn", dir, 3, 82},
        {"no such folder", dir + "/missing", 2, 83},
    };
    for (const Case& c : cases) EXPECT_EQ(patternSaveShape(c.folder.c_str(), d.view(), c.nb, c.num, 1), -1) << c.name;
    // The refusal must come before anything is written to the file.
    EXPECT_TRUE(slurp(dir + "/file_82.h").empty());
}

}  // namespace
