#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using cli_test::run;

std::string Copy(const char* source, const char* as) {
    std::filesystem::copy_file(source, as, std::filesystem::copy_options::overwrite_existing);
    return as;
}

}  // namespace

TEST(CliModel, InfoOfReal3DSFiles) {
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"fels.3ds", "meshes 1\nvertices 386\nfaces 768\nmaterials 0\nbones 0\nanimations 0\n"},
        {"test1.3ds", "meshes 9\nvertices 288\nfaces 108\nmaterials 3\nbones 0\nanimations 0\n"},
        {"cube_with_diffuse_texture.3DS", "meshes 1\nvertices 32\nfaces 12\nmaterials 1\nbones 0\nanimations 0\n"},
    };
    for (const auto& c : cases) {
        const std::string path = Copy((std::string("/usr/share/assimp/models/3DS/") + c.file).c_str(), c.file);
        std::string out, err;
        EXPECT_EQ(run({"model", "info", path}, &out, &err), 0) << err;
        EXPECT_EQ(out, c.expected) << c.file;
    }
}

TEST(CliModel, RefusedFiles) {
    std::string out, err;
    const std::string empty = Copy("/usr/share/assimp/models/invalid/empty.3ds", "empty.3ds");
    EXPECT_EQ(run({"model", "info", empty}, &out, &err), 1);
    EXPECT_NE(err.find("Error: File invalid."), std::string::npos) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(run({"model", "info", "model.Fbx"}, &out, &err), 1);
    EXPECT_NE(err.find("Not implemented: FBX_Load."), std::string::npos) << err;
    EXPECT_EQ(run({"model", "info", "notes.txt"}, &out, &err), 1);
    EXPECT_NE(err.find("no model reader for the extension TXT"), std::string::npos) << err;
    EXPECT_EQ(run({"model", "info"}, &out, &err), 2);
    EXPECT_NE(err.find("FILE"), std::string::npos) << err;
    EXPECT_EQ(run({"model", "info", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("kestomar model info FILE"), std::string::npos);
}
