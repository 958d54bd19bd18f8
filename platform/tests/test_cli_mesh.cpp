#include "platform/cli.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string data = std::string(KESTOMAR_SOURCE_DIR) + "/mesh/tests/data/";

int run(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    args.insert(args.begin(), "kestomar");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli_dispatch((int)argv.size(), argv.data());
    const std::string o = testing::internal::GetCapturedStdout(), e = testing::internal::GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    return status;
}

std::vector<char> read_all(const std::string& path) {
    std::vector<char> v;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return v;
    int c;
    while ((c = std::getc(f)) != EOF) v.push_back((char)c);
    std::fclose(f);
    return v;
}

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
    const std::vector<char> good = read_all(data + "tetra.rec");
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
