// The start of a scene file read without the scene: header, comment and thumbnail bytes from a
// saved file and from its bytes in memory, and the cut or lying inputs that read nothing.
#include <gtest/gtest.h>

#include "animation/bones/animclass.h"
#include "core/tests/tempfolder.h"
#include "scene/scenehead.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

std::string HeadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both readers over the same bytes: the file through a stream, and the bytes in memory.
bool ReadHeadBoth(const TempFolder& dir, const std::string& bytes, SceneFileHead* fromFile, SceneFileHead* fromMemory) {
    const std::string path = dir / "head.zor";
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    f = fopen(path.c_str(), "rb");
    const bool a = ReadSceneFileHead(f, fromFile);
    fclose(f);
    const bool b = ReadSceneFileHead(bytes.data(), (long)bytes.size(), fromMemory);
    EXPECT_EQ(a, b);
    EXPECT_EQ(fromFile->headerRead, fromMemory->headerRead);
    EXPECT_EQ(fromFile->comment, fromMemory->comment);
    EXPECT_EQ(fromFile->thumbnail, fromMemory->thumbnail);
    return a;
}

TEST(SceneFileHead, CommentAndThumbnailOfSavedScenesAndCutInputs) {
    TempFolder dir;
    std::unique_ptr<anim_class> anim(new anim_class());
    memset(anim.get(), 0, sizeof(anim_class));
    std::unique_ptr<ZOR> z(new ZOR);
    z->AnimContainer = anim.get();
    ASSERT_TRUE(z->Save((dir / "plain.zor").c_str(), false, 0, false, 0));
    const std::string plain = HeadFileBytes(dir / "plain.zor");
    free(z->Comment);
    z->Comment = (char*)calloc(4096, 1);
    strcpy(z->Comment, "The second level");
    char* png = (char*)malloc(9);
    memcpy(png, "\x89PNG fake", 9);
    z->SetThumb(png, 9);
    ASSERT_TRUE(z->Save((dir / "full.zor").c_str(), false, 0, false, 0));
    const std::string full = HeadFileBytes(dir / "full.zor");

    SceneFileHead a, b;
    ASSERT_TRUE(ReadHeadBoth(dir, plain, &a, &b));
    EXPECT_TRUE(a.headerRead);
    EXPECT_EQ(memcmp(a.header, plain.data(), 360), 0);
    EXPECT_EQ(a.comment, "");
    EXPECT_TRUE(a.thumbnail.empty());

    ASSERT_TRUE(ReadHeadBoth(dir, full, &a, &b));
    EXPECT_EQ(a.comment, "The second level");
    EXPECT_EQ(std::string(a.thumbnail.begin(), a.thumbnail.end()), std::string("\x89PNG fake", 9));

    // The header cut short, the comment cut short, the thumbnail cut short, a thumbnail length
    // past the end and a negative one: nothing but the header is read.
    std::string huge = full, negative = full;
    const unsigned char big[4] = {0xff, 0xff, 0xff, 0x7f}, minus[4] = {0xf0, 0xff, 0xff, 0xff};
    huge.replace(360 + 4096, 4, (const char*)big, 4);
    negative.replace(360 + 4096, 4, (const char*)minus, 4);
    const struct {
        std::string bytes;
        bool header;
    } cut[] = {{full.substr(0, 100), false}, {full.substr(0, 360 + 1000), true},
               {full.substr(0, 360 + 4096 + 4 + 5), true}, {huge, true}, {negative, true}};
    for (const auto& c : cut) {
        EXPECT_FALSE(ReadHeadBoth(dir, c.bytes, &a, &b)) << c.bytes.size();
        EXPECT_EQ(a.headerRead, c.header) << c.bytes.size();
        EXPECT_EQ(a.comment, "");
        EXPECT_TRUE(a.thumbnail.empty());
    }
    EXPECT_FALSE(ReadSceneFileHead((FILE*)nullptr, &a));
    EXPECT_FALSE(a.headerRead);
}

}  // namespace
