#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/stream/lzcompress.h"
#include "script/tests/testfiles.h"
#include "script/virtualtextfile.h"

namespace {

std::string memText(const char* s) {
    VirtualTextFile f;
    f.Mem(s);
    std::string r(f.data, (size_t)f.size);
    f.Free();
    return r;
}

std::string replaced(const char* source, const char* name, const char* text, int* result) {
    VirtualTextFile f;
    f.Mem(source);
    *result = f.Replace(name, text);
    std::string r(f.data, (size_t)f.size);
    f.Free();
    return r;
}

void writeFile(const char* path, const std::string& bytes) {
    FILE* f = fopen(path, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string header(const char* magic, uint32_t raw, uint32_t packed) {
    std::string h(magic, 4);
    for (uint32_t v : {raw, packed})
        for (int k = 0; k < 4; k++) h += (char)((v >> (8 * k)) & 255);
    return h;
}

std::string opened(const char* path) {
    VirtualTextFile f;
    f.Open(path);
    std::string r(f.data, (size_t)f.size);
    EXPECT_EQ(f.mode, 2);
    EXPECT_EQ(f.position, 0);
    f.Free();
    return r;
}

}  // namespace

GTEST_TEST(TextFile, MemCutsBlockCommentsAndReadsDollars) {
    // openLine: the line of a block comment the text leaves open
    struct {
        const char* src;
        const char* text;
        int openLine;
    } cases[] = {
        {"a/*x\ny*/b", "a\r\nb", -1},
        {"s=$abc$; // $x", "s=\"abc\"; // $x", -1},
        {"t=\"/*\";", "t=\"/*\";", -1},
        {"", "", -1},
        {"a/**/b", "ab", -1},
        {"# note $\nc", "# note $\r\nc", -1},
        {"c='$';", "c='$';", -1},
        {"x /* y */", "x ", -1},
        {"a\nb /* c\nd", "a\r\nb \r\n", 1},
        {"/*/", "", 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(memText(c.src), c.text) << c.src;
        VirtualTextFile f;
        f.Mem(c.src);
        EXPECT_EQ(f.openCommentLine, c.openLine) << c.src;
        f.Free();
    }
    VirtualTextFile f;
    f.Mem("ab");
    EXPECT_EQ(f.size, 2);
    EXPECT_EQ(f.sourceLength, 2);
    EXPECT_EQ(f.data[2], '\n');
    f.Free();
}

GTEST_TEST(TextFile, GetSCutsLongLinesAndCountsEveryCall) {
    std::string src = std::string(300, 'x') + "\nnext\n\n";
    VirtualTextFile f;
    f.Mem(src.c_str());
    char line[256];
    f.GetS(line, 256);
    EXPECT_EQ(strlen(line), 255u);
    f.GetS(line, 256);
    EXPECT_STREQ(line, "next");
    f.GetS(line, 256);
    EXPECT_STREQ(line, "");
    strcpy(line, "kept");
    f.GetS(line, 256);  // at the end: the line stays, the count still grows
    EXPECT_STREQ(line, "kept");
    EXPECT_EQ(f.lineCount, 4);
    f.Free();
}

GTEST_TEST(TextFile, ReplaceDefinesAndClassCalls) {
    struct {
        const char* name;
        const char* text;
        const char* src;
        const char* out;
        int result;
    } cases[] = {
        {"N", "5", "x=N+AN;", "x=5+A5;", -1},
        {"N", "5", "NX=N_1;", "NX=5_1;", -1},
        {"N", "5", "a=\"N\";", "a=\"N\";", -1},
        {"Obj", "3", "Obj.run(1,2);", "secondarySceneExecuteMethod(3,\"run\",1,2);", -1},
        {"Obj", "3", "Objf.get();", "secondarySceneExecuteMethodFloat(3,\"get\");", -1},
        {"Obj", "3", "Obj[i+1].&m(x);", "secondarySceneExecuteMethodPtr(3+(i+1),m,x);", -1},
        {"Obj", "3", "Objf[2].v();", "secondarySceneExecuteMethodFloat(3+(2),\"v\");", -1},
        {"Obj", "3", "y=Obj[a.b].m();", "y=Obj[a.b].m();", 7},
        {"N", "5", "a=\"N;", "a=\"N;", 5},
    };
    for (auto& c : cases) {
        int r = 0;
        EXPECT_EQ(replaced(c.src, c.name, c.text, &r), c.out) << c.src;
        EXPECT_EQ(r, c.result) << c.src;
    }
}

GTEST_TEST(TextFile, OpenReadsPlainAndBothPackedForms) {
    std::string data = KESTOMAR_TEST_DATA;
    std::string plain = ReadWholeFile(data + "/packed.txt");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(opened((data + "/packed.txt").c_str()), plain);
    // "zzz": a raw DEFLATE stream written by zlib
    EXPECT_EQ(opened((data + "/packed.zzz").c_str()), plain);
    // "zzw": a block of filter type 1 written by our own packer
    Inflate* rec = InflateWav(plain.data(), (unsigned)plain.size());
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->type, 1u);
    writeFile("script.zzw", header("zzw", (uint32_t)plain.size(), (uint32_t)rec->packedLength) +
                                std::string(rec->data, (size_t)rec->packedLength));
    free(rec->data);
    free(rec);
    EXPECT_EQ(opened("script.zzw"), plain);
}

GTEST_TEST(TextFile, OpenOfBadFilesGivesAnEmptyText) {
    std::string packed = ReadWholeFile(std::string(KESTOMAR_TEST_DATA) + "/packed.zzz");
    std::string body = packed.substr(12);
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"short.zzz", std::string("zzz\0\1", 5)},
        {"huge.zzz", header("zzz", 0xFFFFFFF0u, (uint32_t)body.size()) + body},
        {"lying.zzz", header("zzz", 88, (uint32_t)body.size() + 100) + body},
        {"ratio.zzz", header("zzz", 50000000u, 4) + "abcd"},
        {"cut.zzz", header("zzz", 88, 20) + body.substr(0, 20)},
        {"garbage.zzw", header("zzw", 1000, 8) + "\xff\xff\xff\xff\xff\xff\xff\xff"},
    };
    for (auto& c : cases) {
        writeFile(c.name, c.bytes);
        EXPECT_EQ(opened(c.name), "") << c.name;
    }
    EXPECT_EQ(opened("no such file"), "");
}
