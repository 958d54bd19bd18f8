/*
 * Checks the stream calls over a memory block, a disk file and a redirect buffer that, while set,
 * replaces the stream passed to a read. Reads return bytes, not items, and the end shows
 * differently: MYFILE_END in memory, 0 on a file. The redirect is global state, so the test that
 * sets it also ends it. The last test covers cutting a path down to its file name.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scene/stream/myfile.h"

TEST(MyFILE, MemoryStreamEndsWith1975) {
    char block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MyFILE* f = Myfopen(block, 8);
    int v;
    EXPECT_EQ(Myfread(&v, 4, 1, f), 4);
    EXPECT_EQ(Myfread(&v, 4, 1, f), 4);
    // The second read takes bytes 5 to 8, and a little-endian int puts the last one, 8, highest.
    EXPECT_EQ(v, 0x08070605);
    EXPECT_EQ(Myfread(&v, 4, 1, f), MYFILE_END);
    Myfclose(f);
    // a read running past the end copies what is left
    f = Myfopen(block, 6);
    char out[8] = {0};
    EXPECT_EQ(Myfread(out, 4, 2, f), 6);
    EXPECT_EQ(Myfread(out, 1, 1, f), MYFILE_END);
    Myfclose(f);
}

TEST(MyFILE, FileStreamAndStrings) {
    FILE* fp = fopen("myfile.bin", "wb");
    // 10 bytes: "name", its zero, "rest" and the literal's own zero, so 5 remain after the first
    // string.
    fwrite("name\0rest", 1, 10, fp);
    fclose(fp);
    MyFILE* f = Myfopen("myfile.bin", "rb");
    ASSERT_NE(f->file, nullptr);
    char* s = fgetstrz(f);
    EXPECT_STREQ(s, "name");
    free(s);
    char r[5];
    EXPECT_EQ(Myfread(r, 1, 5, f), 5);
    EXPECT_STREQ(r, "rest");
    EXPECT_EQ(Myfread(r, 1, 5, f), 0);
    EXPECT_EQ(Myfwrite(r, 1, 5, f), 0);
    Myfclose(f);
    // A failed open still returns an object, so callers must test its file member and close it.
    MyFILE* missing = Myfopen("no-such-file.bin", "rb");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->file, nullptr);
    EXPECT_EQ(Myfread(r, 1, 1, missing), 0);
    Myfclose(missing);
    // strings are cut at 4095 characters
    char big[5000];
    memset(big, 'x', sizeof big);
    big[4999] = 0;
    MyFILE* m = Myfopen(big, 5000);
    s = fgetstrz(m);
    EXPECT_EQ(strlen(s), 4095u);
    free(s);
    Myfclose(m);
}

TEST(MyFILE, RedirectBuffer) {
    char buffer[6] = {'r', 'e', 'd', 'i', 'r', 0};
    char block[4] = {'m', 'e', 'm', 0};
    MyFILE* f = Myfopen(block, 4);
    SetZORTemporaryFile(buffer, 6);
    EXPECT_EQ(Myfopen(block, 4), nullptr);
    EXPECT_EQ(Myfopen("x", "rb"), nullptr);
    char out[3];
    EXPECT_EQ(Myfread(out, 3, 1, nullptr), 3);
    EXPECT_EQ(memcmp(out, "red", 3), 0);
    // Takes 'i', 'r' and the zero; f's own position stays at 0, hence "mem" later.
    EXPECT_EQ(Myfread(out, 3, 1, f), 3);
    EXPECT_EQ(memcmp(out, "ir", 2), 0);
    EXPECT_EQ(Myfread(out, 1, 1, f), MYFILE_END);
    Myfclose(f);  // only ends the redirect
    EXPECT_EQ(MyFILEBuffer, nullptr);
    EXPECT_EQ(Myfread(out, 3, 1, f), 3);
    EXPECT_EQ(memcmp(out, "mem", 3), 0);
    Myfclose(f);
    SetZORTemporaryFile(buffer, 6);
    ClearZORTemporaryFile();
    EXPECT_EQ(MyFILEBufferStart, nullptr);
    EXPECT_EQ(MyFILEBufferSize, 0);
}

TEST(MyFILE, Trunk) {
    struct {
        // A slash in first position is kept, while a trailing one leaves an empty name.
        const char *path, *name;
    } cases[] = {{"a/b\\c.png", "c.png"}, {"c.png", "c.png"}, {"/c.png", "/c.png"}, {"dir/", ""}};
    for (auto& c : cases) EXPECT_STREQ(TRUNK(c.path), c.name) << c.path;
    char* a = TRUNK("x/one");
    char* b = TRUNK2("y/two");
    // The first result must survive the TRUNK2 call.
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "two");
    std::string longPath(3000, 'z');
    EXPECT_EQ(strlen(TRUNK(longPath.c_str())), 1023u);
}
