#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
    // A file that gives no mesh fails.
    const std::string noMesh = Copy("/usr/share/assimp/models/invalid/empty.obj", "empty.obj");
    EXPECT_EQ(run({"model", "info", noMesh}, &out, &err), 1);
    EXPECT_NE(err.find("the file gave no mesh"), std::string::npos) << err;
    EXPECT_EQ(out, "");
    // A missing file and a folder are named as such (both were said to give no mesh).
    std::filesystem::create_directories("folder.obj");
    const std::pair<const char*, const char*> unreadable[] = {
        {"model.Fbx", "cannot read 'model.Fbx'"}, {"folder.obj", "cannot read 'folder.obj': it is a folder"}};
    for (const auto& c : unreadable)
        for (const char* command : {"info", "convert"}) {
            std::vector<std::string> args = {"model", command, c.first};
            if (std::strcmp(command, "convert") == 0) args.push_back("out.rec");
            EXPECT_EQ(run(args, &out, &err), 1) << c.first;
            EXPECT_NE(err.find(c.second), std::string::npos) << err;
            EXPECT_EQ(out, "");
        }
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

// Every real 3DS model on the system converts to formats that Debian's assimp reads back with the
// source's triangles, to our own formats, Ogre meshes and XML meshes that read back the same, and
// to C source gcc accepts.
TEST(CliModel, ConvertRealModels) {
    for (const char* file : {"fels.3ds", "test1.3ds", "cube_with_diffuse_texture.3DS", "cube_with_specular_texture.3DS",
                             "cubes_with_alpha.3DS", "RotatingCube.3DS", "CameraRollAnim.3ds",
                             "CameraRollAnimWithChildObject.3ds", "TargetCameraAnim.3ds"}) {
        SCOPED_TRACE(file);
        const std::string in = Copy((std::string("/usr/share/assimp/models/3DS/") + file).c_str(), file);
        const int faces = AssimpFaces(in);
        ASSERT_GT(faces, 0);
        for (const char* ext : {"3ds", "x", "stl", "obj", "3d", "pcb", "scn", "mesh", "xml"}) {
            SCOPED_TRACE(ext);
            const std::string out = std::string("converted.") + ext;
            std::filesystem::remove("converted.mtl");  // convert replaces no library an earlier run wrote
            std::string text, err;
            ASSERT_EQ(run({"model", "convert", in, out}, &text, &err), 0) << err;
            EXPECT_NE(text.find("wrote " + out + "\n"), std::string::npos) << text;
            if (std::string(ext) == "scn") {
                EXPECT_EQ(std::system(("gcc -fsyntax-only -x c " + out).c_str()), 0);
            } else if (std::string(ext) == "3d" || std::string(ext) == "pcb" || std::string(ext) == "mesh" ||
                       std::string(ext) == "xml") {
                // Read back through the import front end.
                ASSERT_EQ(run({"model", "info", out}, &text, &err), 0) << err;
                EXPECT_NE(text.find("faces " + std::to_string(faces) + "\n"), std::string::npos) << text;
            } else {
                EXPECT_EQ(AssimpFaces(out), faces);
            }
        }
    }
}

// Real OBJ (with their libraries), DirectX text, Collada and MD2 models convert to OBJ and X that
// Debian's assimp reads back with the source's triangles: polygons of five or more corners, concave
// ones too, are cut into triangles (duck.dae's eight pentagons and concave_polygon.obj's two
// outlines of 66 corners were dropped).
TEST(CliModel, ConvertRealModelsOfOtherFormats) {
    const std::string models = "/usr/share/assimp/models/";
    for (const char* beside : {"regr01.mtl", "cube_usemtl.mtl", "empty_mat.mtl", "spider.mtl", "concave_polygon.mtl"})
        Copy((models + "OBJ/" + beside).c_str(), beside);
    const struct {
        std::string source;
        int dropped;
    } sources[] = {
        {"OBJ/WusonOBJ.obj", 0},        {"OBJ/spider.obj", 0},        {"OBJ/regr01.obj", 0},
        {"OBJ/box.obj", 0},             {"OBJ/cube_usemtl.obj", 0},   {"OBJ/empty_mat.obj", 0},
        {"X/test_cube_text.x", 0},      {"X/test.x", 0},              {"X/anim_test.x", 0},
        {"X/Testwuson.X", 0},           {"X/BCN_Epileptic.X", 0},     {"X/kwxport_test_cubewithvcolors.x", 0},
        {"OBJ/concave_polygon.obj", 0},
        {"Collada/duck.dae", 0},        {"Collada/sphere.dae", 0},    {"Collada/COLLADA.dae", 0},
        {"Collada/teapots.DAE", 0},     {"Collada/earthCylindrical.DAE", 0},
        {"MD2/faerie.md2", 0},          {"MD2/sydney.md2", 0},
    };
    for (const auto& m : sources) {
        const std::string file = m.source.substr(m.source.rfind('/') + 1);
        SCOPED_TRACE(file);
        const std::string in = Copy((models + m.source).c_str(), file.c_str());
        const int faces = AssimpFaces(in);
        ASSERT_GT(faces, 0);
        for (const char* ext : {"obj", "x"}) {
            SCOPED_TRACE(ext);
            const std::string out = std::string("converted.") + ext;
            std::filesystem::remove("converted.mtl");  // convert replaces no library an earlier run wrote
            std::string text, err;
            ASSERT_EQ(run({"model", "convert", in, out}, &text, &err), 0) << err;
            EXPECT_EQ(AssimpFaces(out), faces - m.dropped);
        }
    }
}

// `info` counts every triangle once, as assimp does: glTF's compiled whole scene and the FBX
// reader's merged skin repeat other meshes and are not counted; binary glTF and ASCII PLY meshes
// are read.
TEST(CliModel, InfoCountsEachTriangleOnce) {
    const std::string models = "/usr/share/assimp/models/";
    const struct {
        const char* source;  // a folder is copied whole, for the files beside the document
        const char* file;
        int meshes;
    } cases[] = {
        {"glTF2/BoxTextured-glTF", "BoxTextured.gltf", 1},
        {"glTF2/BoxTextured-glTF-Binary", "BoxTextured.glb", 1},
        {"glTF2/BoxTextured-glTF-Embedded", "BoxTextured.gltf", 1},
        // 34 primitives of 29 meshes shown by 67 nodes: a placed copy per node and primitive.
        {"glTF2/2CylinderEngine-glTF-Binary", "2CylinderEngine.glb", 115},
        // glTF 1.0 ("the file gave no mesh"): the truck's wheels shown by two nodes.
        {"glTF/CesiumMilkTruck", "CesiumMilkTruck.gltf", 5},
        {"glTF/BoxTextured-glTF", "BoxTextured.gltf", 1},
        {"PLY/Wuson.ply", nullptr, 1},
        {"PLY/cube.ply", nullptr, 1},
        {"FBX/huesitos.fbx", nullptr, 1},
        {"FBX/animation_with_skeleton.fbx", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string path;
        if (c.file) {
            const std::string folder = std::filesystem::path(c.source).filename().string();
            std::filesystem::remove_all(folder);
            std::filesystem::copy(models + c.source, folder, std::filesystem::copy_options::recursive);
            path = folder + "/" + c.file;
        } else {
            path = Copy((models + c.source).c_str(), std::filesystem::path(c.source).filename().c_str());
        }
        const int faces = AssimpFaces(path);
        ASSERT_GT(faces, 0);
        std::string out, err;
        ASSERT_EQ(run({"model", "info", path}, &out, &err), 0) << err;
        EXPECT_NE(out.find("meshes " + std::to_string(c.meshes) + "\n"), std::string::npos) << out;
        EXPECT_NE(out.find("faces " + std::to_string(faces) + "\n"), std::string::npos) << out;
    }
}

// A glTF mesh several nodes show converts at each of them: the engine's repeated pistons and
// bolts (75,730 triangles were written of assimp's 121,496), within assimp's bounds.
TEST(CliModel, ConvertPlacesASharedGltfMeshAtEveryNode) {
    const std::string in = Copy("/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "engine.glb");
    auto bounds = [](const std::string& obj, int& faces) {
        std::vector<float> b = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
        faces = 0;
        FILE* f = std::fopen(obj.c_str(), "r");
        char line[512];
        while (f && std::fgets(line, sizeof line, f)) {
            float p[3];
            if (line[0] == 'f' && line[1] == ' ') faces++;
            if (line[0] != 'v' || line[1] != ' ' || std::sscanf(line + 2, "%f %f %f", &p[0], &p[1], &p[2]) != 3) continue;
            for (int a = 0; a < 3; a++) b[2 * a] = std::min(b[2 * a], p[a]), b[2 * a + 1] = std::max(b[2 * a + 1], p[a]);
        }
        if (f) std::fclose(f);
        return b;
    };
    const int faces = AssimpFaces(in);
    ASSERT_EQ(faces, 121496);
    int refFaces = 0, ourFaces = 0;
    const std::vector<float> ref = bounds(in + ".ref.obj", refFaces);
    std::filesystem::remove("engine.mtl");
    std::string out, err;
    ASSERT_EQ(run({"model", "convert", in, "engine.obj"}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, out.find('\n')), "objects 115");
    const std::vector<float> ours = bounds("engine.obj", ourFaces);
    EXPECT_EQ(ourFaces, faces);
    for (int i = 0; i < 6; i++) EXPECT_NEAR(ours[(size_t)i], ref[(size_t)i], 0.01f) << i;
}

// A model merged into the object record the mesh commands read: OFF and STL files of assimp's
// test models keep their counts through it, and the record's STL export reads back alike.
TEST(CliModel, ConvertToTheObjectRecordOfTheMeshCommands) {
    const struct {
        const char* source;
        const char* info;
    } cases[] = {
        {"OFF/Wuson.off", "name Wuson\nvertices 3205\nfaces 3732\n"},
        {"STL/Wuson.stl", "name Wuson\nvertices 2117\nfaces 3732\n"},
        {"OFF/Cube.off", "name Cube\nvertices 8\nfaces 12\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string file = std::string(c.source).substr(std::string(c.source).find('/') + 1);
        const std::string in = Copy(("/usr/share/assimp/models/" + std::string(c.source)).c_str(), file.c_str());
        std::string out, err;
        ASSERT_EQ(run({"model", "convert", in, "model.rec"}, &out, &err), 0) << err;
        EXPECT_EQ(out, "objects 1\nwrote model.rec\n");
        ASSERT_EQ(run({"mesh", "info", "model.rec"}, &out, &err), 0) << err;
        EXPECT_EQ(out.substr(0, std::strlen(c.info)), c.info);
        ASSERT_EQ(run({"model", "convert", in, "again.stl"}, &out, &err), 0) << err;
        ASSERT_EQ(run({"model", "convert", "again.stl", "again.rec"}, &out, &err), 0) << err;
        ASSERT_EQ(run({"mesh", "info", "again.rec"}, &out, &err), 0) << err;
        EXPECT_NE(out.find(std::strstr(c.info, "faces ")), std::string::npos) << out;
    }
}

// A model imported into a new scene becomes a scene file the scene commands read: its meshes as
// world objects with their faces, their bone trees' nodes as bones (a user could make no scene
// file from a model).
TEST(CliModel, ConvertToASceneFile) {
    const struct {
        const char* source;
        int trees;
    } sources[] = {{"OFF/Wuson.off", 0},   {"3DS/fels.3ds", 0},   {"Collada/duck.dae", 0},
                   {"FBX/huesitos.fbx", 1}, {"X/anim_test.x", 0}, {"MD2/faerie.md2", 0},
                   {"FBX/animation_with_skeleton.fbx", 1},
                   {"Collada/library_animation_clips.dae", 1}, {"glTF2/simple_skin/simple_skin.gltf", 1}};
    for (const auto& [source, trees] : sources) {
        SCOPED_TRACE(source);
        const std::string file = std::filesystem::path(source).filename().string();
        const std::string in = Copy(("/usr/share/assimp/models/" + std::string(source)).c_str(), file.c_str());
        std::string info, out, err;
        ASSERT_EQ(run({"model", "info", in}, &info, &err), 0) << err;
        std::remove("model.zor");
        ASSERT_EQ(run({"model", "convert", in, "model.zor"}, &out, &err), 0) << err;
        EXPECT_NE(out.find("\nwrote model.zor\n"), std::string::npos) << out;
        const int objects = std::atoi(out.c_str() + out.find("objects ") + 8);
        ASSERT_GT(objects, 0);
        ASSERT_EQ(run({"scene", "info", "model.zor"}, &out, &err), 0) << err;
        EXPECT_NE(out.find("\nworld " + std::to_string(objects) + "\n"), std::string::npos) << out;
        // The line of `info` that starts with the word.
        auto line = [&info](const char* word) {
            const size_t at = info.find(std::string("\n") + word + " ");
            return at == std::string::npos ? std::string("none") : info.substr(at, info.find('\n', at + 1) - at + 1);
        };
        EXPECT_NE(out.find(line("faces")), std::string::npos) << out << " against " << info;
        EXPECT_NE(out.find("\ntrees " + std::to_string(trees) + "\n"), std::string::npos) << out;
        if (trees) {
            EXPECT_NE(out.find(line("bones")), std::string::npos) << out << " against " << info;
        }
    }
}

// glTF goes into a folder named after OUT: the line printed names the file written in it.
TEST(CliModel, ConvertNamesTheGltfFileWritten) {
    const std::string in = Copy("/usr/share/assimp/models/OFF/Cube.off", "gltfcube.off");
    std::filesystem::remove_all("gltfcube");
    std::string out, err;
    ASSERT_EQ(run({"model", "convert", in, "gltfcube.gltf"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "objects 1\nwrote gltfcube/scene.gltf\n");
    EXPECT_FALSE(std::filesystem::exists("gltfcube.gltf"));
    ASSERT_EQ(run({"model", "info", "gltfcube/scene.gltf"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("faces 12\n"), std::string::npos) << out;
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

namespace {

// identify's "WIDTH HEIGHT MEAN" of an image (mean of the colour channels, 0 to 1); empty when it
// is not a valid image.
std::string Identify(const std::string& path) {
    const std::string cmd = "identify -format '%w %h %[fx:mean]' '" + path + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    return pclose(p) == 0 && got ? line : "";
}

}  // namespace

// --textures: the model's textures are imported into the scene's slots on the headless context
// and the OBJ export writes each as a PNG beside the MTL that names it.
TEST(CliModel, ConvertWithTextures) {
    const std::string dir = "/usr/share/assimp/models/3DS/";
    const struct {
        const char* model;
        std::vector<const char*> images;
    } cases[] = {{"cube_with_diffuse_texture.3DS", {"test.png"}},
                 {"test1.3ds", {"IMAGE1.jpg", "CWALL02.jpg", "IMAGE2.jpg"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const std::string folder = std::string("textures_") + c.model;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        const std::string in = Copy((dir + c.model).c_str(), (folder + "/" + c.model).c_str());
        for (const char* image : c.images) Copy((dir + image).c_str(), (folder + "/" + image).c_str());
        std::string text, err;
        ASSERT_EQ(run({"model", "convert", in, folder + "/out.obj", "--textures"}, &text, &err), 0) << err;
        EXPECT_NE(text.find("wrote " + folder + "/out.obj\n"), std::string::npos) << text;
        // Every image the model names became one material, its PNG the image itself.
        const std::vector<char> mtlBytes = cli_test::read_all<char>(folder + "/out.mtl");
        const std::string mtl(mtlBytes.begin(), mtlBytes.end());
        std::vector<std::string> sources;
        for (const char* image : c.images) sources.push_back(Identify(folder + "/" + image));
        for (size_t m = 0; m < c.images.size(); m++) {
            const std::string png = "out.obj_tex_" + std::to_string(m) + ".png";
            EXPECT_NE(mtl.find("newmtl tex" + std::to_string(m) + "\nmap_Kd " + png + "\n"), std::string::npos) << mtl;
            const std::string written = Identify(folder + "/" + png);
            ASSERT_FALSE(written.empty()) << png << " is not a valid image";
            int w = 0, h = 0;
            double mean = -1;
            ASSERT_EQ(std::sscanf(written.c_str(), "%d %d %lf", &w, &h, &mean), 3) << written;
            // The PNG holds one of the source images, resampled to the slot's size (each side
            // rounded up to a multiple of 128): its mean colour is the source's.
            bool matched = false;
            for (const std::string& s : sources) {
                int sw = 0, sh = 0;
                double smean = -1;
                if (std::sscanf(s.c_str(), "%d %d %lf", &sw, &sh, &smean) != 3) continue;
                matched = matched || (w >= sw && w < sw + 128 && h >= sh && h < sh + 128 && std::fabs(smean - mean) < 0.01);
            }
            EXPECT_TRUE(matched) << png << ": " << written;
        }
        EXPECT_FALSE(std::filesystem::exists(folder + "/out.obj_tex_" + std::to_string(c.images.size()) + ".png"));
        // Read back, the OBJ finds its library beside it and keeps every material (the library was
        // named by the path as given, its folder repeated, and the materials were lost).
        ASSERT_EQ(run({"model", "info", folder + "/out.obj"}, &text, &err), 0) << err;
        EXPECT_NE(text.find("\nmaterials " + std::to_string(c.images.size()) + "\n"), std::string::npos) << text;
    }
}
