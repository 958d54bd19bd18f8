/*
 * Checks that the version text holds exactly two dots and more than four characters.
 */
#include "core/version.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Version, IsDottedTriple) {
    const char* v = kestomar_version();
    int dots = 0;
    for (const char* p = v; *p; ++p) dots += *p == '.';
    EXPECT_EQ(dots, 2);
    EXPECT_GT(std::strlen(v), 4u);
}
