#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using cli_test::read_all;
using cli_test::run;

const std::string data = std::string(KESTOMAR_SOURCE_DIR) + "/mesh/tests/data/";

void write_all(const std::string& path, const std::vector<char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(CliMesh, Info) {
    std::string out;
    EXPECT_EQ(run({"mesh", "info", data + "tetra.rec"}, &out), 0);
    EXPECT_EQ(out,
              "name tetra\nvertices 4\nfaces 4\nkeys 2\nbounds 0 0 0 1 1 1\nopen edges 0\n"
              "closed edges 6\n");
    EXPECT_EQ(run({"mesh", "info", data + "open_box.rec"}, &out), 0);
    EXPECT_EQ(out,
              "name open box\nvertices 8\nfaces 10\nkeys 0\nbounds 0 0 0 1 1 1\nopen edges 4\n"
              "closed edges 13\n");
}

TEST(CliMesh, BadFilesFailCleanly) {
    const std::vector<char> good = read_all<char>(data + "tetra.rec");
    ASSERT_EQ(good.size(), 1227u);
    std::vector<std::vector<char>> bad;
    for (size_t cut : {0, 3, 4, 200, 435, 436, 442, 443, 700, 1226}) bad.emplace_back(good.begin(), good.begin() + cut);
    std::vector<char> trailing = good;
    trailing.push_back(0);
    bad.push_back(trailing);
    std::vector<char> tag = good;
    tag[0] = (char)0xE8;  // 1000
    bad.push_back(tag);
    std::vector<char> index = good;
    index[436 + 7 + 4 * 64] = 9;  // first face names vertex 9
    bad.push_back(index);
    for (const auto& b : bad) {
        write_all("cli_bad.rec", b);
        std::string out, err;
        EXPECT_EQ(run({"mesh", "info", "cli_bad.rec"}, &out, &err), 1) << b.size();
        EXPECT_EQ(out, "");
        EXPECT_NE(err, "");
    }
    std::string err;
    EXPECT_EQ(run({"mesh", "info", "no_such_file.rec"}, nullptr, &err), 1);
    EXPECT_NE(err.find("cannot open"), std::string::npos);
    EXPECT_EQ(run({"mesh"}, nullptr, &err), 2);
    EXPECT_EQ(run({"mesh", "info"}, nullptr, &err), 2);
    EXPECT_EQ(run({"mesh", "frob", "x"}, nullptr, &err), 2);
}
