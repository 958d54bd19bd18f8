#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "animation/bones/treefile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using cli_test::run;

// The biped template as its stored bytes.
std::vector<char> BipedBytes() {
    CTree t;
    t.MakeEmpty();
    t.Biped();
    t.Skinned = 1;
    std::vector<char> bytes((size_t)TreeStoredSize(17));
    bytes.resize((size_t)t.Store(bytes.data()));
    t.Free();
    delete[] t.Palette;
    delete[] t.Reference;
    return bytes;
}

void Write(const char* path, const std::vector<char>& bytes) {
    FILE* f = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(CliSkeleton, InfoOfATree) {
    Write("biped.tree", BipedBytes());
    std::string out, err;
    ASSERT_EQ(run({"skeleton", "info", "biped.tree"}, &out, &err), 0) << err;
    EXPECT_EQ(out.rfind("nodes 17\nskinned 1\nnode 0 -1 3 basin\n", 0), 0u) << out;
    EXPECT_NE(out.find("\nnode 1 8 3 neck\n"), std::string::npos);
    EXPECT_NE(out.find("\nnode 16 0 1 abdomen\n"), std::string::npos);
    EXPECT_NE(out.find("\nnode 4 3 0 L_hand\n"), std::string::npos);
}

TEST(CliSkeleton, MalformedFilesAreRefused) {
    std::vector<char> good = BipedBytes();
    std::string out, err;
    std::vector<char> cut(good.begin(), good.begin() + 1000);
    Write("cut.tree", cut);
    EXPECT_EQ(run({"skeleton", "info", "cut.tree"}, &out, &err), 1);
    EXPECT_NE(err.find("not a bone tree"), std::string::npos);
    // A layout of no node is 49,184 bytes: the message says what a tree needs, which "49184
    // bytes for a node count of 0" alone did not.
    Write("none.tree", std::vector<char>(49184, 0));
    EXPECT_EQ(run({"skeleton", "info", "none.tree"}, &out, &err), 1);
    EXPECT_NE(err.find("a tree holds 1 to 1536 nodes in 49184 + 53896 N bytes"), std::string::npos) << err;
    std::vector<char> bad = good;
    int32_t* links = (int32_t*)(bad.data() + 32 + 64 * 17);
    links[2] = 40;  // a child id past N
    Write("bad.tree", bad);
    EXPECT_EQ(run({"skeleton", "info", "bad.tree"}, &out, &err), 1);
    EXPECT_NE(err.find("not a well-formed tree"), std::string::npos);
    // Node 1's parent is 3 and 3's is 1, while 1 and 3 are listed by their true parents: the
    // links are no tree, and the command says so instead of printing one.
    std::vector<char> cycle = good;
    links = (int32_t*)(cycle.data() + 32 + 64 * 17);
    int32_t* one = links + 130 * 1;
    int32_t* three = links + 130 * 3;
    ASSERT_EQ(three[1], 2);
    one[1] = 3;
    three[1] = 1;
    Write("cycle.tree", cycle);
    EXPECT_EQ(run({"skeleton", "info", "cycle.tree"}, &out, &err), 1);
    EXPECT_NE(err.find("not a well-formed tree"), std::string::npos) << err;
    EXPECT_EQ(run({"skeleton", "info", "missing.tree"}, &out, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    EXPECT_EQ(run({"skeleton", "info"}, &out, &err), 2);
    EXPECT_EQ(run({"skeleton", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("kestomar skeleton info FILE"), std::string::npos);
}
