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
    // A name without a dot has no extension, wherever the folders' names have dots.
    for (const char* name : {"/etc/passwd", "folder.d/model"}) {
        EXPECT_EQ(run({"model", "info", name}, &out, &err), 1);
        EXPECT_NE(err.find("no model reader for a name without an extension"), std::string::npos) << err;
    }
    EXPECT_EQ(run({"model", "info"}, &out, &err), 2);
    EXPECT_NE(err.find("FILE"), std::string::npos) << err;
    EXPECT_EQ(run({"model", "info", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("kestomar model info FILE"), std::string::npos);
}

namespace {

// The faces Debian's assimp finds in a model, triangulated (its own OBJ export).
int AssimpFaces(const std::string& model) {
    const std::string obj = model + ".ref.obj";
    if (std::system(("assimp export '" + model + "' '" + obj + "' -tri > /dev/null 2>&1").c_str()) != 0) return -1;
    FILE* f = std::fopen(obj.c_str(), "r");
    if (!f) return -1;
    int faces = 0;
    char line[512];
    while (std::fgets(line, sizeof line, f))
        if (line[0] == 'f' && line[1] == ' ') faces++;
    std::fclose(f);
    return faces;
}

}  // namespace

TEST(CliModel, ConvertRealModels) {
    for (const char* file : {"fels.3ds", "test1.3ds"}) {
        SCOPED_TRACE(file);
        const std::string in = Copy((std::string("/usr/share/assimp/models/3DS/") + file).c_str(), file);
        const int faces = AssimpFaces(in);
        ASSERT_GT(faces, 0);
        for (const char* ext : {"3ds", "x", "stl", "obj", "3d", "pcb"}) {
            SCOPED_TRACE(ext);
            const std::string out = std::string("converted.") + ext;
            std::string text, err;
            ASSERT_EQ(run({"model", "convert", in, out}, &text, &err), 0) << err;
            EXPECT_NE(text.find("wrote " + out + "\n"), std::string::npos) << text;
            if (std::string(ext) == "3d" || std::string(ext) == "pcb") {
                // Read back through the import front end.
                ASSERT_EQ(run({"model", "info", out}, &text, &err), 0) << err;
                EXPECT_NE(text.find("faces " + std::to_string(faces) + "\n"), std::string::npos) << text;
            } else {
                EXPECT_EQ(AssimpFaces(out), faces);
            }
        }
    }
}

TEST(CliModel, ConvertRefusals) {
    const std::string in = Copy("/usr/share/assimp/models/3DS/fels.3ds", "fels.3ds");
    std::string out, err;
    EXPECT_EQ(run({"model", "convert", in, "out.doc"}, &out, &err), 1);
    EXPECT_NE(err.find("no export format for the extension doc (known: 3d, asc, 3ds"), std::string::npos) << err;
    EXPECT_EQ(run({"model", "convert", in, "outfile"}, &out, &err), 1);
    EXPECT_NE(err.find("no export format for a name without an extension (known: 3d"), std::string::npos) << err;
    EXPECT_EQ(run({"model", "convert", in, "out.tri"}, &out, &err), 1);
    EXPECT_NE(err.find("Not implemented: ANIM_ExportPretADrawing."), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists("out.tri"));
    EXPECT_EQ(run({"model", "convert", in}, &out, &err), 2);
    EXPECT_NE(err.find("OUT"), std::string::npos) << err;
    EXPECT_EQ(run({"model", "convert", in, "out.3ds", "--bad"}, &out, &err), 2);
    EXPECT_EQ(run({"model", "convert", "missing.3ds", "out.3ds"}, &out, &err), 1);
    EXPECT_FALSE(std::filesystem::exists("out.3ds"));
}
