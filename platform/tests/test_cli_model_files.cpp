// `model info` and `model convert` leave the model's folder as it was: the files a model carries
// inside (embedded and packed pictures, colours made into pictures, rewritten copies) are never
// written beside it, so the user's files and links of those names stay.
#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"
#include "io/tests/gltfvalidator.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cli_test::run;
namespace fs = std::filesystem;

std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Every entry of a folder: a link by where it points, a file by its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> s;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink()) s[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) s[name] = Text(e.path());
        else s[name] = "folder";
    }
    return s;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(CliModelFiles, ReadingWritesNothingBesideTheModel) {
    const std::string models = "/usr/share/assimp/models/";
    fs::remove_all("user");
    fs::remove_all("converted");
    fs::create_directories("user");
    fs::create_directories("converted");
    // The import's private folders go into a temporary folder of this test's own: those of other
    // runs of the same test (in other checkouts) are none of its business.
    fs::remove_all("tmp");
    fs::create_directories("tmp");
    const char* kept = std::getenv("TMPDIR");
    const std::string keptTmp = kept ? kept : "";
    setenv("TMPDIR", fs::absolute("tmp").c_str(), 1);
    // An FBX whose embedded picture is named like the user's notes, one whose embedded picture is
    // named like a link out of the folder, an OBJ whose colour material becomes diffuse0.png, and
    // an OBJ that the reader rewrites into a regular copy NAME.txt.
    const std::string box = Text(models + "FBX/embedded_ascii/box.FBX");
    Write("user/notes.fbx", Replaced(box, "uv_test.png", "notes_keep_it.txt"));
    Write("user/notes_keep_it.txt", "the user's notes\n");
    Write("user/linked.fbx", Replaced(box, "uv_test.png", "linked.png"));
    Write("outside.png", "not a picture, and not to be replaced\n");
    fs::create_symlink("../outside.png", "user/linked.png");
    fs::copy_file(models + "OBJ/cube_usemtl.obj", "user/cube_usemtl.obj");
    fs::copy_file(models + "OBJ/cube_usemtl.mtl", "user/cube_usemtl.mtl");
    Write("user/diffuse0.png", "the user's own diffuse0.png\n");
    Write("user/interleaved.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 0 0 1\nf 1 2 4\n");
    Write("user/interleaved.obj.txt", "the user's text\n");
    const auto before = Snapshot("user");
    const std::string outside = Text("outside.png");
    for (const char* model : {"notes.fbx", "linked.fbx", "cube_usemtl.obj", "interleaved.obj"}) {
        SCOPED_TRACE(model);
        const std::string in = std::string("user/") + model;
        std::string out, err;
        EXPECT_EQ(run({"model", "info", in}, &out, &err), 0) << err;
        EXPECT_EQ(Snapshot("user"), before);
        for (const bool textures : {false, true}) {
            std::vector<std::string> args = {"model", "convert", in, "converted/out.obj"};
            if (textures) args.push_back("--textures");
            fs::remove_all("converted");  // the earlier run's library and pictures are not replaced
            fs::create_directories("converted");
            EXPECT_EQ(run(args, &out, &err), 0) << err;
            EXPECT_EQ(Snapshot("user"), before) << (textures ? "with --textures" : "");
        }
        EXPECT_EQ(Text("outside.png"), outside);
    }
    // The embedded picture still reaches the texture (also one embedded in several pieces), and
    // so does the picture a Collada material's effect names through the geometry's binding: the
    // library names a picture that was written.
    for (const std::string& model : {std::string("user/notes.fbx"), models + "Collada/duck.dae",
                                     models + "FBX/embedded_ascii/box_embedded_texture_fragmented.fbx"}) {
        SCOPED_TRACE(model);
        std::string out, err;
        ASSERT_EQ(run({"model", "convert", model, "converted/pictured.obj", "--textures"}, &out, &err), 0) << err;
        const std::string mtl = Text("converted/pictured.mtl");
        EXPECT_NE(mtl.find("map_Kd pictured.obj_tex_0.png\n"), std::string::npos) << mtl;
        EXPECT_TRUE(fs::is_regular_file("converted/pictured.obj_tex_0.png"));
        fs::remove("converted/pictured.mtl");
        fs::remove("converted/pictured.obj_tex_0.png");
    }
    // Nothing of the import's own folder is left behind.
    EXPECT_TRUE(fs::is_empty("tmp"));
    if (kept) setenv("TMPDIR", keptTmp.c_str(), 1);
    else unsetenv("TMPDIR");
}

// A file-size limit makes a write fail: the command says so, exits with status 1 and leaves
// neither OUT nor a temporary file (the signal killed it without a word, its *.tmp files left).
TEST(CliModelFiles, AFileSizeLimitIsAFailedWrite) {
    fs::remove_all("limited");
    fs::create_directories("limited");
    fs::copy_file("/usr/share/assimp/models/OFF/Wuson.off", "limited/Wuson.off");
    for (const char* ext : {"rec", "obj", "stl", "x", "fbx", "ply", "3ds", "gltf"}) {
        SCOPED_TRACE(ext);
        const std::string out = std::string("limited/out.") + ext;
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_DFL);  // as a shell starts the program
            const rlimit limit{8192, 8192};
            setrlimit(RLIMIT_FSIZE, &limit);
            if (!std::freopen("limited/err.txt", "w", stderr) || !std::freopen("/dev/null", "w", stdout)) _exit(99);
            std::vector<std::string> args = {"kestomar", "model", "convert", "limited/Wuson.off", out};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(&a[0]);
            const int code = cli_dispatch((int)argv.size(), argv.data());
            std::fflush(nullptr);
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string err = Text("limited/err.txt");
        EXPECT_NE(err.find("File too large"), std::string::npos) << err;
        for (const auto& e : fs::recursive_directory_iterator("limited")) {
            const std::string name = e.path().filename().string();
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << e.path();
        }
        EXPECT_FALSE(fs::exists(out));
        fs::remove_all("limited/out");  // a glTF's folder
    }
}

// A model with coordinates that are not finite numbers is refused by every writer: the glTF
// writer put "-inf" into its JSON, which no reader accepts, and said it wrote it.
TEST(CliModelFiles, NonFiniteModelsAreRefused) {
    fs::remove_all("infinite");
    fs::create_directories("infinite");
    fs::copy_file("/usr/share/assimp/models/glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb", "infinite/box.glb");
    for (const char* ext : {"gltf", "obj", "x", "stl", "fbx", "asc"}) {
        SCOPED_TRACE(ext);
        std::string out, err;
        EXPECT_EQ(run({"model", "convert", "infinite/box.glb", std::string("infinite/out.") + ext}, &out, &err), 1);
        EXPECT_NE(err.find("has a coordinate that is not a finite number: nothing was written."), std::string::npos) << err;
        EXPECT_EQ(out.find("wrote"), std::string::npos) << out;
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator("infinite")) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"box.glb"});
}

namespace {

// The number after "Animations:" in assimp's info of a model; -1 when assimp cannot read it.
int AssimpAnimations(const std::string& model) {
    FILE* p = popen(("assimp info '" + model + "' 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    char line[512];
    int n = -1;
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, " Animations: %d", &n) == 1) break;
    pclose(p);
    return n;
}

}  // namespace

// `model info` counts an animation where something moves, as assimp does: takes without a key
// (text files' stacks, the FBX writer's take of a static scene) are none.
TEST(CliModelFiles, AnimationsAreTakesThatMove) {
    std::string out, err;
    fs::copy_file("/usr/share/assimp/models/OFF/Cube.off", "static.off", fs::copy_options::overwrite_existing);
    ASSERT_EQ(run({"model", "convert", "static.off", "static.fbx"}, &out, &err), 0) << err;
    for (const std::string& model :
         {std::string("static.fbx"), std::string("/usr/share/assimp/models/FBX/cubes_with_names.fbx"),
          std::string("/usr/share/assimp/models/FBX/box_orphant_embedded_texture.fbx"),
          std::string("/usr/share/assimp/models/FBX/huesitos.fbx"), std::string("/usr/share/assimp/models/FBX/box.fbx")}) {
        SCOPED_TRACE(model);
        const int expected = AssimpAnimations(model);
        ASSERT_GE(expected, 0);
        ASSERT_EQ(run({"model", "info", model}, &out, &err), 0) << err;
        EXPECT_NE(out.find("animations " + std::to_string(expected) + "\n"), std::string::npos) << out;
    }
}

// What a reader does not read is named (such files were refused only as giving no mesh), and
// glTF's triangle strips and fans are read, as assimp reads them.
TEST(CliModelFiles, WhatIsNotReadIsNamed) {
    const std::string models = "/usr/share/assimp/models/";
    fs::remove_all("unread");
    fs::create_directories("unread");
    fs::copy_file(models + "BLEND/Suzanne_248.blend", "unread/big.blend");
    {
        std::fstream f("unread/big.blend", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(8);
        f.put('V');  // the header's mark of a big-endian file
    }
    {
        std::ifstream in(models + "glTF2/BoxTextured-glTF/BoxTextured.gltf");
        std::string doc((std::istreambuf_iterator<char>(in)), {});
        const size_t at = doc.find("\"2.0\"");
        ASSERT_NE(at, std::string::npos);
        doc.replace(at, 5, "\"3.0\"");
        std::ofstream("unread/three.gltf") << doc;
    }
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {models + "BLEND/BlenderDefault_250_Compressed.blend", "saved compressed (gzip), which is not read"},
        {"unread/big.blend", "big-endian, which is not read"},
        {"unread/three.gltf", "of version 3.0: only glTF 1.0 and 2.0 are read"},
        {models + "glTF2/draco/2CylinderEngine.gltf", "Draco-compressed (KHR_draco_mesh_compression), which is not read"},
        {models + "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_01.gltf",
         "primitives are points or lines, which are not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string out, err;
        EXPECT_EQ(run({"model", "info", c.file}, &out, &err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    for (const char* mode : {"04", "05", "11", "12"}) {
        const std::string file = models + "glTF2/glTF-Asset-Generator/Mesh_PrimitiveMode/Mesh_PrimitiveMode_" + mode + ".gltf";
        SCOPED_TRACE(file);
        std::string out, err;
        ASSERT_EQ(run({"model", "info", file}, &out, &err), 0) << err;
        EXPECT_NE(out.find("\nfaces 2\n"), std::string::npos) << out;  // assimp's triangles of the square
    }
}

namespace {
int AssimpCount(const std::string& model, const char* what);
int SourceBones(const std::string& model);
}  // namespace

// Every joint of every skin is read: a glTF skin of two joint chains (assimp's glTF export of
// an FBX skeleton) kept only the chain of its root, 7 of its 14 joints.
TEST(CliModelSkins, EveryJointOfASkinIsRead) {
    fs::copy_file("/usr/share/assimp/models/FBX/animation_with_skeleton.fbx", "chains.fbx", fs::copy_options::overwrite_existing);
    ASSERT_EQ(std::system("assimp export chains.fbx chains.gltf -fgltf2 > /dev/null 2>&1"), 0);
    const std::string doc = Text("chains.gltf");
    // The joints of the document's one skin: the numbers of its "joints" list.
    const size_t at = doc.find("\"joints\"");
    ASSERT_NE(at, std::string::npos);
    const size_t open = doc.find('[', at), close = doc.find(']', at);
    int joints = 0;
    for (size_t i = open; i < close; i++) joints += doc[i] == ',' ;
    joints += 1;
    ASSERT_GT(joints, 7);
    std::string out, err;
    ASSERT_EQ(run({"model", "info", "chains.gltf"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\nbones " + std::to_string(joints) + "\n"), std::string::npos) << out;
    // And every one is written with its bind pose: assimp counts 14 bones in the FBX file and
    // the glTF skin written, as in the document (13 were written: a chain's first joint, which
    // no vertex follows, had no cluster).
    ASSERT_EQ(AssimpCount("chains.gltf", "Bones"), joints);
    fs::remove_all("chains_out");
    ASSERT_EQ(run({"model", "convert", "chains.gltf", "chains_out.fbx"}, &out, &err), 0) << err;
    EXPECT_EQ(AssimpCount("chains_out.fbx", "Bones"), joints);
    ASSERT_EQ(run({"model", "convert", "chains.gltf", "chains_out.gltf"}, &out, &err), 0) << err;
    EXPECT_EQ(SourceBones("chains_out/scene.gltf"), joints);
}

namespace {

// A count of assimp's info of a model ("Bones", "Animations"...); -1 when it is not said.
int AssimpCount(const std::string& model, const char* what) {
    FILE* p = popen(("assimp info '" + model + "' 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    char line[512];
    int n = -1;
    const std::string pattern = std::string(" ") + what + ": %d";
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, pattern.c_str(), &n) == 1) break;
    pclose(p);
    return n;
}

// The bones of a source that move a vertex by one of its two strongest influences: assimp's
// count, less huesitos' Bone.005, whose cluster weighs nothing there (the written skin counted a
// ninth bone when the rest of 1 of every vertex whose weights sum under 1 went to the armature):
// what DirectX and Ogre files hold, whose readers count no bone without weights.
int MovingBones(const std::string& model) {
    const int bones = AssimpCount(model, "Bones");
    return model.find("huesitos") != std::string::npos ? bones - 1 : bones;
}

// Every bone of a model's skins as assimp reads them, before the processing of its info (which
// drops a bone whose weights are all fifth or weaker: aws.fbx's Bone.001; and a glTF joint no
// vertex follows, which its reader gives a weight of 0 on vertex 0, when vertex 0 has four
// influences): the bones of its dump.
int SourceBones(const std::string& model) {
    const std::string dump = model + ".assxml";
    if (std::system(("assimp dump '" + model + "' '" + dump + "' > /dev/null 2>&1").c_str()) != 0) return -1;
    std::ifstream in(dump);
    std::string line;
    int bones = 0;
    while (std::getline(in, line)) bones += line.find("<Bone name=") != std::string::npos;
    return bones;
}

// The box of the meshes as assimp places them: minimum and maximum point; empty when unread.
std::vector<double> AssimpBox(const std::string& model) {
    FILE* p = popen(("assimp info '" + model + "' 2>/dev/null").c_str(), "r");
    if (!p) return {};
    char line[512];
    double lo[3], hi[3];
    int found = 0;
    while (std::fgets(line, sizeof line, p)) {
        if (std::sscanf(line, " Minimum point (%lf %lf %lf)", &lo[0], &lo[1], &lo[2]) == 3) found |= 1;
        if (std::sscanf(line, " Maximum point (%lf %lf %lf)", &hi[0], &hi[1], &hi[2]) == 3) found |= 2;
    }
    pclose(p);
    if (found != 3) return {};
    return {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
}

// The answers of io/tests/data/gltf_pose.py about a glTF document, one for each query (the
// script's arguments after the document, as one word: a key number, "@F" for the fraction F of
// the first animation's time span, "=S" for S seconds, "" for the rest pose, "keys", "span", or
// AT against "OTHER" OTHER_AT [two]), in their order, "unread" where there is none; empty when
// the script did not answer them all. One run reads the document once for all of its queries.
std::vector<std::string> PoseAnswers(const std::string& document, const std::vector<std::string>& queries) {
    std::string cmd = "/usr/bin/python3 '" + std::string(kestomar_source_dir) + "/io/tests/data/gltf_pose.py' '" + document + "' --each";
    for (const std::string& q : queries) cmd += " '" + q + "'";
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return {};
    std::vector<std::string> lines;
    char line[512];
    while (std::fgets(line, sizeof line, p)) lines.push_back(line);
    pclose(p);
    return lines.size() == queries.size() ? lines : std::vector<std::string>{};
}

// A box answer: minimum and maximum point; empty when unread.
std::vector<double> Box(const std::string& answer) {
    double b[6];
    const int got = std::sscanf(answer.c_str(), "min %lf %lf %lf max %lf %lf %lf", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    return got == 6 ? std::vector<double>(b, b + 6) : std::vector<double>{};
}

// The boxes of a glTF document's meshes as a viewer draws them (skins by their joints and inverse
// bind matrices), one for each AT of the queries' forms (a key number, "@F", "=S" or "" for the
// rest pose); an empty box for each when unread.
std::vector<std::vector<double>> PoseBoxes(const std::string& document, const std::vector<std::string>& ats) {
    const std::vector<std::string> answers = PoseAnswers(document, ats);
    std::vector<std::vector<double>> boxes(ats.size());
    for (size_t i = 0; i < answers.size(); i++) boxes[i] = Box(answers[i]);
    return boxes;
}

// The box of a glTF document's meshes at the rest pose or at key KEY of its first animation.
std::vector<double> PoseBox(const std::string& document, int key = -1) {
    return PoseBoxes(document, {key >= 0 ? std::to_string(key) : ""})[0];
}

// A span answer: the first and last key times of the first animation; empty when unread.
std::vector<double> Span(const std::string& answer) {
    double t[2];
    return std::sscanf(answer.c_str(), "%lf %lf", &t[0], &t[1]) == 2 ? std::vector<double>(t, t + 2) : std::vector<double>{};
}

// A keys answer: the key count of the first animation; 0 when it has none or is unread.
int Keys(const std::string& answer) {
    int n = 0;
    return std::sscanf(answer.c_str(), "%d", &n) == 1 ? n : 0;
}

int PoseKeys(const std::string& document) {
    const std::vector<std::string> answers = PoseAnswers(document, {"keys"});
    return answers.empty() ? 0 : Keys(answers[0]);
}

// The largest and mean distance between the vertices of two glTF documents drawn at AT and
// OTHER_AT, each vertex paired with the other's nearest in the bind pose; TWO draws OTHER's
// vertices by their two strongest influences alone. One pair (AT, OTHER_AT) of the ATS a
// distance; an empty one for each when unread.
std::vector<std::vector<double>> PoseDistances(const std::string& document, const std::string& other,
                                               const std::vector<std::pair<std::string, std::string>>& ats, bool two) {
    std::vector<std::string> queries;
    for (const auto& at : ats)
        queries.push_back("\"" + at.first + "\" against \"" + other + "\" \"" + at.second + "\"" + (two ? " two" : ""));
    const std::vector<std::string> answers = PoseAnswers(document, queries);
    std::vector<std::vector<double>> distances(ats.size());
    for (size_t i = 0; i < answers.size(); i++) {
        double d[2];
        if (std::sscanf(answers[i].c_str(), "largest %lf mean %lf", &d[0], &d[1]) == 2) distances[i] = {d[0], d[1]};
    }
    return distances;
}

}  // namespace

// An Ogre mesh and the skeleton beside it as Ogre's own tool writes them in XML (assimp reads
// the XML form only), MESH.xml and its skeleton's .xml beside them.
bool OgreToXml(const std::string& mesh) {
    const std::string skeleton = mesh.substr(0, mesh.size() - 5) + ".skeleton";
    return std::system(("OgreXMLConverter '" + skeleton + "' '" + skeleton + ".xml' > /dev/null 2>&1").c_str()) == 0 &&
           std::system(("OgreXMLConverter '" + mesh + "' '" + mesh + ".xml' > /dev/null 2>&1").c_str()) == 0;
}

// A skinned model converted to FBX, glTF, DirectX or Ogre keeps its skeleton and its animation, as assimp
// reads them back (the skinless copy went alone: 0 bones, 0 animations), and its place: the
// skins of FBX files stand where the source has them (they came back centred on the origin).
TEST(CliModelSkins, SkinsAndAnimationsAreWritten) {
    const std::string models = "/usr/share/assimp/models/";
    fs::remove_all("skins");
    fs::create_directories("skins");
    fs::copy(models + "glTF2/simple_skin", "skins/simple_skin", fs::copy_options::recursive);
    fs::copy_file(models + "FBX/huesitos.fbx", "skins/huesitos.fbx");
    fs::copy_file(models + "FBX/animation_with_skeleton.fbx", "skins/aws.fbx");
    const struct {
        std::string in, out, written;
    } cases[] = {
        {"skins/huesitos.fbx", "skins/huesitos_out.fbx", "skins/huesitos_out.fbx"},
        {"skins/aws.fbx", "skins/aws_out.fbx", "skins/aws_out.fbx"},
        {"skins/simple_skin/simple_skin.gltf", "skins/simple_out.gltf", "skins/simple_out/scene.gltf"},
        {"skins/huesitos.fbx", "skins/huesitos_out.x", "skins/huesitos_out.x"},
        {"skins/aws.fbx", "skins/aws_out.x", "skins/aws_out.x"},
        {"skins/huesitos.fbx", "skins/huesitos_out.mesh", "skins/huesitos_out.mesh.xml"},
        {"skins/aws.fbx", "skins/aws_out.mesh", "skins/aws_out.mesh.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in + " to " + c.out);
        std::string out, err;
        ASSERT_EQ(run({"model", "convert", c.in, c.out}, &out, &err), 0) << err;
        if (c.written == c.out + ".xml") {
            ASSERT_TRUE(OgreToXml(c.out));
            // Ours reads the skeleton beside the mesh back, with its animation.
            ASSERT_EQ(run({"model", "info", c.out}, &out, &err), 0) << err;
            EXPECT_NE(out.find("\nanimations 1\n"), std::string::npos) << out;
            EXPECT_EQ(out.find("\nbones 0\n"), std::string::npos) << out;
        }
        // FBX and glTF skins hold every bone of the source, one no vertex follows too (a
        // converted huesitos lost Bone.005: 8 bones of 9).
        const bool every = c.written.find(".fbx") != std::string::npos || c.written.find(".gltf") != std::string::npos;
        const bool gltf = c.written.find(".gltf") != std::string::npos;
        const int bones = every ? SourceBones(c.in) : MovingBones(c.in);
        ASSERT_GT(bones, 0);
        EXPECT_EQ(gltf ? SourceBones(c.written) : AssimpCount(c.written, "Bones"), bones);
        EXPECT_EQ(AssimpCount(c.written, "Animations"), AssimpCount(c.in, "Animations"));
    }
    for (const char* in : {"skins/huesitos.fbx", "skins/aws.fbx"})
        for (const char* ext : {"fbx", "gltf"}) {
            SCOPED_TRACE(std::string(in) + " to " + ext);
            const std::string stem = std::string(in).substr(0, std::strlen(in) - 4) + "_placed";
            std::string out, err;
            ASSERT_EQ(run({"model", "convert", in, stem + "." + ext}, &out, &err), 0) << err;
            const std::string written = std::string(ext) == "fbx" ? stem + ".fbx" : stem + "/scene.gltf";
            if (std::string(ext) == "gltf") {
                EXPECT_EQ(gltfcheck::Errors({written}), "") << "the glTF validator's errors";
            }
            // The bones of the skin, as many as the source has (the glTF skin listed every node of
            // the tree as a joint: 11 and 15 against 9 and 14).
            EXPECT_EQ(std::string(ext) == "fbx" ? AssimpCount(written, "Bones") : SourceBones(written), SourceBones(in));
            const std::vector<double> source = AssimpBox(in), back = AssimpBox(written);
            ASSERT_EQ(source.size(), 6u);
            ASSERT_EQ(back.size(), 6u);
            double size = 0;
            for (int i = 0; i < 3; i++) size = std::max(size, source[(size_t)i + 3] - source[(size_t)i]);
            for (size_t i = 0; i < 6; i++) EXPECT_NEAR(back[i], source[i], 1e-4 * size) << "box value " << i;
            // As a viewer draws the skin (a glTF, or assimp's glTF of the FBX): at rest where the
            // source is (the glTF skin was drawn turned by its root), and the animation's first
            // key is the rest pose (the FBX curves held the joints' moves alone, without their
            // offsets from their parents, and every joint played at its parent's place).
            std::string drawn = written;
            if (std::string(ext) == "fbx") {
                drawn = stem + "_assimp.gltf";
                ASSERT_EQ(std::system(("assimp export '" + written + "' '" + drawn + "' -fgltf2 > /dev/null 2>&1").c_str()), 0);
            }
            const std::vector<std::vector<double>> boxes = PoseBoxes(drawn, {"", "0"});
            const std::vector<double>& rest = boxes[0];
            const std::vector<double>& first = boxes[1];
            ASSERT_EQ(rest.size(), 6u);
            ASSERT_EQ(first.size(), 6u);
            for (size_t i = 0; i < 6; i++) {
                EXPECT_NEAR(rest[i], source[i], 1e-3 * size) << "drawn at rest, box value " << i;
                EXPECT_NEAR(first[i], rest[i], 1e-3 * size) << "drawn at the first key, box value " << i;
            }
        }
    // A glTF skin whose joints at rest are not where its bind matrices put them (SimpleSkin's,
    // half a unit aside) is drawn where the source is drawn (it was read in its bind pose).
    const std::vector<double> source = PoseBox("skins/simple_skin/simple_skin.gltf"),
                              back = PoseBox("skins/simple_out/scene.gltf");
    ASSERT_EQ(source.size(), 6u);
    ASSERT_EQ(back.size(), 6u);
    for (size_t i = 0; i < 6; i++) EXPECT_NEAR(back[i], source[i], 1e-5) << "drawn at rest, box value " << i;
}

namespace {

// Key k of ours plays at the source's time of key k - first: the binary FBX reader samples a
// take's first to last key after its rest (key 0), the glTF reader from the first key on, and
// the writers keep the source's key step.
struct Playing {
    std::string in, source, via, out;
    int first;
    double tolerance;  // of the source's size: huesitos' bind pose stands 1.5 % from its rest
};

// The cases' files in FOLDER (made anew): the sources huesitos and SimpleSkin, and a skin whose
// joints slide as well as turn; every path of a case is inside FOLDER.
void Plays(const std::string& folder, std::vector<Playing> cases) {
    const std::string models = "/usr/share/assimp/models/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(models + "glTF2/simple_skin", folder + "/simple_skin", fs::copy_options::recursive);
    fs::copy_file(models + "FBX/huesitos.fbx", folder + "/huesitos.fbx");
    ASSERT_EQ(std::system(("assimp export " + folder + "/huesitos.fbx " + folder + "/huesitos_source.gltf -fgltf2 > /dev/null 2>&1").c_str()), 0);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + std::string(kestomar_source_dir) + "/io/tests/data/moving_skin.py' " + folder +
                           "/moving.gltf").c_str()), 0);
    for (Playing& c : cases)
        for (std::string* path : {&c.in, &c.source, &c.via, &c.out})
            if (!path->empty()) *path = folder + "/" + *path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in + " to " + c.via + " " + c.out);
        std::string out, err;
        const std::string from = c.via.empty() ? c.in : c.via;
        if (!c.via.empty()) {
            ASSERT_EQ(run({"model", "convert", c.in, c.via}, &out, &err), 0) << err;
        }
        ASSERT_EQ(run({"model", "convert", from, c.out}, &out, &err), 0) << err;
        // Drawn from our glTF, or from assimp's glTF of the file (of Ogre's XML of it).
        const std::string ext = c.out.substr(c.out.find_last_of('.'));
        std::string drawn = c.out.substr(0, c.out.size() - 5) + "/scene.gltf";
        if (ext != ".gltf") {
            std::string read = c.out;
            if (ext == ".mesh") {
                ASSERT_TRUE(OgreToXml(c.out));
                read += ".xml";
            }
            drawn = c.out + "_assimp.gltf";
            ASSERT_EQ(std::system(("assimp export '" + read + "' '" + drawn + "' -fgltf2 > /dev/null 2>&1").c_str()), 0);
        }
        // Each file is read once for its answers: ours' key count and span, the source's span and
        // rest, then both at the keys.
        const std::vector<std::string> drawnKeys = PoseAnswers(drawn, {"keys", "span"});
        ASSERT_EQ(drawnKeys.size(), 2u);
        const int keys = Keys(drawnKeys[0]);
        ASSERT_GT(keys, 4);
        const std::vector<std::string> sourceRest = PoseAnswers(c.source, {"span", ""});
        ASSERT_EQ(sourceRest.size(), 2u);
        // The key times: the source's step kept (a fixed 0.1 s or 0.25 s played huesitos' 1.56 s
        // take for 4 s or 10 s), and the source's last key reached.
        const std::vector<double> ours = Span(drawnKeys[1]), theirs = Span(sourceRest[0]);
        ASSERT_EQ(ours.size(), 2u);
        ASSERT_EQ(theirs.size(), 2u);
        const double step = (ours[1] - ours[0]) / (keys - 1);
        EXPECT_NEAR(ours[0] + (keys - 1 - c.first) * step, ours[0] + theirs[1] - theirs[0], 1e-3 * (theirs[1] - theirs[0]))
            << "the take's length";
        const std::vector<double> rest = Box(sourceRest[1]);
        ASSERT_EQ(rest.size(), 6u);
        double size = 0;
        for (int i = 0; i < 3; i++) size = std::max(size, rest[(size_t)i + 3] - rest[(size_t)i]);
        const int last = keys - 1;
        const std::vector<int> checked = {1, last / 3, 2 * last / 3, last};
        std::vector<std::string> sourceAts, drawnAts;
        for (int k : checked) {
            char at[32];
            std::snprintf(at, sizeof at, "=%.9f", theirs[0] + (k - c.first) * step);
            sourceAts.push_back(at);
            drawnAts.push_back(std::to_string(k));
        }
        const std::vector<std::vector<double>> sources = PoseBoxes(c.source, sourceAts), backs = PoseBoxes(drawn, drawnAts);
        for (size_t n = 0; n < checked.size(); n++) {
            SCOPED_TRACE("key " + std::to_string(checked[n]));
            const std::vector<double>& source = sources[n];
            const std::vector<double>& back = backs[n];
            ASSERT_EQ(source.size(), 6u);
            ASSERT_EQ(back.size(), 6u);
            for (size_t i = 0; i < 6; i++) EXPECT_NEAR(back[i], source[i], c.tolerance * size) << "box value " << i;
        }
    }
}

}  // namespace

// A converted skin plays as its source plays, drawn by a viewer at keys through the animation
// (our glTF, or assimp's glTF of our FBX, against the source or assimp's glTF of it): huesitos'
// joints played some 30,000 units away (its armature's rest turn was read as a key and turned
// the skin about the armature's far pivot), SimpleSkin's upper half lay folded down at every
// key (each animated node's matrix was built from zeros), skins written to FBX turned about
// the wrong joints (the file's joints were mirrored against its vertices), and a joint's slide
// read from FBX was lost.
TEST(CliModelSkins, SkinsPlayAsTheirSourcesPlay) {
    Plays("plays", {
        {"huesitos.fbx", "huesitos_source.gltf", "", "h1.gltf", 1, 0.03},
        {"huesitos.fbx", "huesitos_source.gltf", "", "h2.fbx", 1, 0.03},
        {"simple_skin/simple_skin.gltf", "simple_skin/simple_skin.gltf", "", "s1.gltf", 0, 0.005},
        {"simple_skin/simple_skin.gltf", "simple_skin/simple_skin.gltf", "", "s2.fbx", 0, 0.005},
        {"moving.gltf", "moving.gltf", "m1.fbx", "m2.gltf", 1, 0.005},
    });
}

// The same in DirectX and Ogre files (Ogre's through its tool's XML, which assimp reads).
TEST(CliModelSkins, DirectXAndOgreSkinsPlayAsTheirSourcesPlay) {
    Plays("plays_xo", {
        {"huesitos.fbx", "huesitos_source.gltf", "", "h3.x", 1, 0.03},
        {"huesitos.fbx", "huesitos_source.gltf", "", "h4.mesh", 1, 0.03},
        {"simple_skin/simple_skin.gltf", "simple_skin/simple_skin.gltf", "", "s3.x", 0, 0.005},
        {"simple_skin/simple_skin.gltf", "simple_skin/simple_skin.gltf", "", "s4.mesh", 0, 0.005},
        {"moving.gltf", "moving.gltf", "", "m3.x", 0, 0.005},
        {"moving.gltf", "moving.gltf", "", "m4.mesh", 0, 0.005},
    });
}

// A skin of up to six influences a vertex whose weights do not sum to 1 (0.94 to 1.38), vertex by
// vertex as assimp plays it through the take with its four strongest influences as shares of
// their sum (its LimitBoneWeights step), as the engine's vertex holds them: the strongest was
// kept with its own weight w and the second with 1 - w, which put vertices up to 230 units off on
// a bar 183 units thick; then the two strongest as shares of their sum, up to 159 units off where
// a bone of a fifth of a vertex's weight turned.
TEST(CliModelSkins, EveryVertexFollowsItsFourStrongestBones) {
    fs::remove_all("bends");
    fs::create_directories("bends");
    ASSERT_EQ(std::system("assimp export /usr/share/assimp/models/FBX/animation_with_skeleton.fbx bends/source.gltf -fgltf2 "
                          "-lbw > /dev/null 2>&1"),
              0);
    std::string out, err;
    ASSERT_EQ(run({"model", "convert", "/usr/share/assimp/models/FBX/animation_with_skeleton.fbx", "bends/ours.gltf"}, &out, &err), 0)
        << err;
    const int keys = PoseKeys("bends/ours/scene.gltf");
    ASSERT_GT(keys, 4);
    const std::vector<int> checked = {1, keys / 3, 2 * keys / 3, keys - 1};
    std::vector<std::pair<std::string, std::string>> ats;
    for (int k : checked) {
        char at[32];
        std::snprintf(at, sizeof at, "@%.9f", (double)(k - 1) / (double)(keys - 2));
        ats.push_back({std::to_string(k), at});
    }
    const std::vector<std::vector<double>> distances = PoseDistances("bends/ours/scene.gltf", "bends/source.gltf", ats, false);
    for (size_t n = 0; n < checked.size(); n++) {
        SCOPED_TRACE("key " + std::to_string(checked[n]));
        const std::vector<double>& d = distances[n];
        ASSERT_EQ(d.size(), 2u);
        // 0.05 while the armature's place was scaled by its own 100.
        EXPECT_LT(d[0], 0.01) << "the largest distance, on a skin 7,100 units long";
    }
}

// An FBX 7 text skin (assimp's text export of huesitos) reads as its binary source reads: the
// same bones and take, and every vertex drawn where the binary file's is at rest and through the
// take (the text reader found the mesh alone: 0 bones, 0 animations).
TEST(CliModelSkins, ATextSkinReadsAsItsBinarySource) {
    fs::remove_all("text_skin");
    fs::create_directories("text_skin");
    fs::copy_file("/usr/share/assimp/models/FBX/huesitos.fbx", "text_skin/binary.fbx");
    ASSERT_EQ(std::system("assimp export text_skin/binary.fbx text_skin/text.fbx -ffbxa > /dev/null 2>&1"), 0);
    ASSERT_EQ(Text("text_skin/text.fbx").rfind("; FBX 7", 0), 0u);
    std::string binary, text, err;
    ASSERT_EQ(run({"model", "info", "text_skin/binary.fbx"}, &binary, &err), 0) << err;
    ASSERT_EQ(run({"model", "info", "text_skin/text.fbx"}, &text, &err), 0) << err;
    for (const char* line : {"\nbones 13\n", "\nanimations 1\n"}) {
        EXPECT_NE(binary.find(line), std::string::npos) << binary;
        EXPECT_NE(text.find(line), std::string::npos) << text;
    }
    ASSERT_EQ(run({"model", "convert", "text_skin/binary.fbx", "text_skin/b.gltf"}, &binary, &err), 0) << err;
    ASSERT_EQ(run({"model", "convert", "text_skin/text.fbx", "text_skin/t.gltf"}, &text, &err), 0) << err;
    const int keys = PoseKeys("text_skin/b/scene.gltf");
    ASSERT_GT(keys, 4);
    EXPECT_EQ(PoseKeys("text_skin/t/scene.gltf"), keys);
    const std::vector<int> checked = {-1, 0, 1, keys / 2, keys - 1};
    std::vector<std::pair<std::string, std::string>> ats;
    for (int k : checked) {
        const std::string at = k < 0 ? "" : std::to_string(k);
        ats.push_back({at, at});
    }
    const std::vector<std::vector<double>> distances = PoseDistances("text_skin/t/scene.gltf", "text_skin/b/scene.gltf", ats, false);
    for (size_t n = 0; n < checked.size(); n++) {
        SCOPED_TRACE("key " + std::to_string(checked[n]));
        const std::vector<double>& d = distances[n];
        ASSERT_EQ(d.size(), 2u);
        EXPECT_LT(d[0], 0.05) << "the largest distance, on a skin 640 units across";
    }
    // Cut short, the text is read as far as it goes or refused, never a crash.
    const std::string whole = Text("text_skin/text.fbx");
    for (int eighth = 1; eighth < 8; eighth++) {
        SCOPED_TRACE("cut at " + std::to_string(eighth) + "/8");
        Write("text_skin/cut.fbx", whole.substr(0, whole.size() * eighth / 8));
        const int status = run({"model", "info", "text_skin/cut.fbx"}, &text, &err);
        EXPECT_TRUE(status == 0 || status == 1) << status;
    }
}

// model convert writes nothing through a symbolic link: not OUT, not the library or pictures
// beside it, not a glTF folder (the file a link named was replaced).
TEST(CliModelFiles, ConvertFollowsNoLink) {
    fs::remove_all("links");
    fs::create_directories("links/elsewhere");
    fs::copy_file("/usr/share/assimp/models/OFF/Cube.off", "links/cube.off");
    Write("links/elsewhere/target.txt", "not to be replaced\n");
    fs::create_symlink("elsewhere/target.txt", "links/out.obj");
    fs::create_symlink("elsewhere/target.txt", "links/second.mtl");
    fs::create_symlink("elsewhere", "links/third");
    // An OBJ whose library cannot be written is not written either: the files go all or none.
    for (const char* c : {"links/out.obj", "links/second.obj", "links/third.gltf"}) {
        SCOPED_TRACE(c);
        std::string out, err;
        EXPECT_EQ(run({"model", "convert", "links/cube.off", c}, &out, &err), 1);
        EXPECT_NE(err.find("Could not write"), std::string::npos) << err;
        EXPECT_EQ(Text("links/elsewhere/target.txt"), "not to be replaced\n");
    }
    EXPECT_TRUE(fs::is_symlink("links/out.obj"));
    EXPECT_FALSE(fs::exists("links/second.obj"));
    EXPECT_FALSE(fs::exists("links/elsewhere/scene.gltf"));
}

// Damaged Collada files (cut short at every eighth): convert refuses what info refuses and then
// writes nothing (an empty OBJ was written, "objects 0" and status 0), and what info reads it
// converts into objects.
TEST(CliModelFiles, ConvertRefusesWhatInfoRefuses) {
    fs::remove_all("damaged");
    fs::create_directories("damaged/out");
    int refused = 0, read = 0;
    for (const char* model : {"duck.dae", "sphere.dae"}) {
        const std::string whole = Text(std::string("/usr/share/assimp/models/Collada/") + model);
        for (int eighth = 1; eighth < 8; eighth++) {
            SCOPED_TRACE(std::string(model) + " cut at " + std::to_string(eighth) + "/8");
            Write("damaged/cut.dae", whole.substr(0, whole.size() * eighth / 8));
            std::string out, err;
            const int info = run({"model", "info", "damaged/cut.dae"}, &out, &err);
            const int convert = run({"model", "convert", "damaged/cut.dae", "damaged/out/cut.obj"}, &out, &err);
            EXPECT_EQ(convert, info) << err;
            if (info != 0) {
                refused++;
                EXPECT_NE(err.find("the file gave no mesh"), std::string::npos) << err;
                EXPECT_TRUE(fs::is_empty("damaged/out"));
            } else {
                read++;
                EXPECT_EQ(out.find("objects 0\n"), std::string::npos) << out;
            }
            fs::remove_all("damaged/out");
            fs::create_directories("damaged/out");
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(read, 0);
}

// model convert replaces no file beside OUT that it did not write in this run: the library,
// pictures and buffers an earlier run (or the user) left there are kept, the conversion is
// refused and writes nothing, not even OUT; OUT alone is replaced.
TEST(CliModelFiles, ConvertReplacesOnlyOut) {
    const std::string models = "/usr/share/assimp/models/";
    const struct {
        std::string in, out, written;  // written: the file standing for OUT
        bool textures;
        std::vector<std::string> beside;  // the files written beside it
    } cases[] = {
        {models + "Collada/duck.dae", "obj/duck.obj", "obj/duck.obj", true, {"obj/duck.mtl", "obj/duck.obj_tex_0.png"}},
        {models + "Collada/duck.dae", "fbx/duck.fbx", "fbx/duck.fbx", true, {"fbx/texture_duck_0.png"}},
        {models + "Collada/duck.dae", "gltf/duck.gltf", "gltf/duck/scene.gltf", true,
         {"gltf/duck/scene.bin", "gltf/duck/textures/diffuse0.png"}},
        {models + "OFF/Cube.off", "agam/cube.agam", "agam/cube.agam", false, {"agam/cube.agam.raw"}},
        {models + "FBX/huesitos.fbx", "ogre/bones.mesh", "ogre/bones.mesh", false, {"ogre/bones.skeleton"}},
    };
    fs::remove_all("again");
    // Every file below a folder by its bytes.
    auto tree = [](const fs::path& folder) {
        std::map<std::string, std::string> s;
        for (const auto& e : fs::recursive_directory_iterator(folder))
            s[e.path().string()] = e.is_regular_file() ? Text(e.path()) : "folder";
        return s;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const fs::path at = "again", written = at / c.written, folder = (at / c.out).parent_path();
        fs::create_directories(folder);
        std::vector<std::string> args = {"model", "convert", c.in, (at / c.out).string()};
        if (c.textures) args.push_back("--textures");
        std::string text, err;
        ASSERT_EQ(run(args, &text, &err), 0) << err;
        for (const std::string& b : c.beside) ASSERT_TRUE(fs::is_regular_file(at / b)) << b;
        // Each file beside OUT in turn stands as the user's (or an earlier run's): kept, and
        // nothing else written.
        for (const std::string& b : c.beside) {
            SCOPED_TRACE(b);
            Write(at / b, "the user's own file\n");
            Write(written, "the old OUT\n");
            const auto before = tree(folder);
            EXPECT_EQ(run(args, &text, &err), 1);
            EXPECT_NE(err.find("the file exists and was not written by this command: it is kept"), std::string::npos) << err;
            EXPECT_NE(err.find("nothing was written"), std::string::npos) << err;
            EXPECT_EQ(text.find("wrote"), std::string::npos) << text;
            EXPECT_EQ(tree(folder), before);
            fs::remove(at / b);
        }
        // With the files beside it gone, OUT alone is replaced.
        Write(written, "the old OUT\n");
        EXPECT_EQ(run(args, &text, &err), 0) << err;
        EXPECT_NE(Text(written), "the old OUT\n");
        for (const std::string& b : c.beside) EXPECT_TRUE(fs::is_regular_file(at / b)) << b;
    }
}
