/*
 * Checks upper-cased extension extraction over a table of paths, and the file-existence test with
 * a probe file in the working directory.
 */
#include "core/files.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(FilesTest, GetExt) {
    struct Case {
        const char* path;
        const char* ext;
    };
    const Case cases[] = {
        {"textures/wall.png", "PNG"}, {"a.b/c.Jpeg", "JPEG"}, {"noext", "NOEXT"},
        {"archive.tar.gz", "GZ"},     {"trailing.", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(getExt(c.path), c.ext) << c.path;
}

TEST(FilesTest, Fexist) {
    const char* path = "fexist_probe.txt";
    // A probe left by an interrupted run would make the first check fail.
    remove(path);
    EXPECT_EQ(fexist(path), 0);
    FILE* f = fopen(path, "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(fexist(path), 1);
    remove(path);
}

}  // namespace
