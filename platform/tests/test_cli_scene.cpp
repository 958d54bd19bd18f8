#include "platform/cli.h"
#include "platform/tests/cli_test_util.h"

#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "core/tests/filesize.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "procedural/reliefmesh.h"
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/stream/datacontainer.h"
#include "scene/tests/levels.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using cli_test::read_all;
using cli_test::run;

// A scene with two lights, five keyframe frames of which two are keys, and a script, saved with
// fast packing.
void WriteScene(const char* path, int options) {
    std::unique_ptr<ZOR> z(new ZOR);
    std::unique_ptr<anim_class> a(new anim_class());
    z->AnimContainer = a.get();
    a->active = 1;
    a->nbFrames = a->frame = 4;
    a->speed = 10;
    a->frameTags[0] = a->frameTags[4] = 1;
    ANIM_AllocateTracks(a.get(), 5);
    z->ScriptTexts[0] = strdup("int main() { return 1; }");
    z->NbLights = 2;
    z->LightRecords[1].Position = vmake(1, 2, 3);
    z->LightRecords[1].Range = 20;
    ASSERT_TRUE(z->Save(path, false, 0, false, options));
    ANIM_ReleaseTracks(a.get());
}

}  // namespace

TEST(CliScene, InfoAndResave) {
    for (int options : {0, 0x400 | 0x1000}) {
        SCOPED_TRACE(options);
        WriteScene("in.zor", options);
        std::string out, err;
        ASSERT_EQ(run({"scene", "info", "in.zor"}, &out, &err), 0) << err;
        EXPECT_EQ(out, "lights 2\nframes 5\nkeys 2\nworld 0\nadded 0\nvertices 0\nfaces 0\ntrees 0\nbones 0\nplants 0\n"
                       "lightmaps 0\ntextures 0\nbumps 0\nfiles 0\n");
        std::remove("out.zor");
        ASSERT_EQ(run({"scene", "resave", "in.zor", "out.zor"}, &out, &err), 0) << err;
        const std::vector<unsigned char> in = read_all("in.zor"), again = read_all("out.zor");
        EXPECT_EQ(out, "bytes " + std::to_string(in.size()) + "\n");
        EXPECT_TRUE(in == again);
    }
}

extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

// Scenes of every kind of object (world objects with a bone tree, added objects with secondary
// objects and morph keys, plants): the commands free all the file brought (only the world
// objects were freed; LeakSanitizer reported the rest at the program's exit, status 1). The
// object with an attribute text and two morph keys is written as a record whose key names stay
// in that text (the writer read past it).
TEST(CliScene, CommandsFreeWhatTheFileBrought) {
    ProceduralHooks();  // the plant generator, as the program sets it
    const std::string seeds = std::string(KESTOMAR_SOURCE_DIR) + "/scene/tests/fuzz/seeds/";
    std::string out, err;
    for (const char* seed : {"tree.zor", "objects.zor", "objects_compact.zor"}) {
        SCOPED_TRACE(seed);
        ASSERT_EQ(run({"scene", "info", seeds + seed}, &out, &err), 0) << err;
        // Plants read without a render device, by design, say nothing (four lines a plant said
        // their effects did not compile).
        EXPECT_EQ(err, "");
        ASSERT_EQ(run({"scene", "resave", seeds + seed, "freed.zor"}, &out, &err), 0) << err;
    }
    ASSERT_EQ(run({"scene", "extract", seeds + "objects_compact.zor", "flag", "flag.rec"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "added 1\nvertices 3\nfaces 2\nkeys 2\n");
    ASSERT_EQ(run({"mesh", "info", "flag.rec"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("keys 2\n"), std::string::npos) << out;
    if (__lsan_do_recoverable_leak_check) {
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
}

// An empty precalculated world with a first-version lightmaps block of three 8 x 8 RGBA lightmaps:
// read and counted without a render device.
TEST(CliScene, InfoCountsTheLightmaps) {
    std::string b(360, '\0');
    std::memcpy(&b[0], "ZOR", 4);
    const int32_t words[][2] = {{10, 1}, {11, 1}, {15, 2}};
    for (const auto& w : words) std::memcpy(&b[260 + 4 * w[0]], &w[1], 4);
    b[325] = 1;
    CDataContainer c;
    c.storeInt(0);
    c.compressFast();
    const int32_t frame[] = {c.getLZLength(), c.getLength()};
    b.append((const char*)frame, 8).append(c.getLZData(), (size_t)frame[0]);
    const int32_t block[] = {8, 3};
    b.append((const char*)block, 8).append(3 * 8 * 8 * 4, '\x40');
    FILE* f = std::fopen("lit.zor", "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    std::string out, err;
    ASSERT_EQ(run({"scene", "info", "lit.zor"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\nplants 0\nlightmaps 3\n"), std::string::npos) << out;
}

TEST(CliScene, RefusedInputAndUsage) {
    WriteScene("good.zor", 0);
    std::vector<unsigned char> bytes = read_all("good.zor");
    bytes.resize(bytes.size() - 3);
    FILE* f = std::fopen("cut.zor", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    f = std::fopen("kept.zor", "wb");
    std::fputs("old", f);
    std::fclose(f);
    std::string out, err;
    EXPECT_EQ(run({"scene", "info", "cut.zor"}, &out, &err), 1);
    EXPECT_NE(err.find("Error file cut.zor damaged at byte"), std::string::npos) << err;
    EXPECT_EQ(run({"scene", "resave", "cut.zor", "kept.zor"}, &out, &err), 1);
    EXPECT_EQ(read_all<char>("kept.zor"), std::vector<char>({'o', 'l', 'd'}));
    EXPECT_EQ(run({"scene", "info", "missing.zor"}, &out, &err), 1);
    EXPECT_NE(err.find("Error file missing.zor not found."), std::string::npos) << err;
    EXPECT_EQ(run({"scene", "info"}, &out, &err), 2);
    EXPECT_EQ(run({"scene", "resave", "a", "b", "c"}, &out, &err), 2);
    EXPECT_EQ(run({"scene", "--help"}, &out, &err), 0);
    EXPECT_NE(out.find("kestomar scene resave IN OUT"), std::string::npos);
}

TEST(CliScene, ExtractWritesTheNamedWorldObject) {
    for (int options : {0, 0x80}) {
        SCOPED_TRACE(options);
        {
            std::unique_ptr<ZOR> z(new ZOR);
            for (int k = 0; k < 2; k++) {
                CObject3D* o = new CObject3D();
                std::snprintf(o->Name, sizeof o->Name, k ? "door" : "floor");
                o->Init(3 + k, 1);
                for (int v = 0; v < 3 + k; v++) o->Vertices[v].Stok = vmake((float)v, (float)(v % 2), 0);
                o->Faces[0].Init(0, 1, 2);
                z->WorldObjects[z->NbWorldObjects++] = o;
            }
            ASSERT_TRUE(z->Save("world.zor", false, 0, false, options));
            for (int k = 0; k < 2; k++) DeleteSceneMesh(z->WorldObjects[k]);
        }
        std::string out, err;
        ASSERT_EQ(run({"scene", "info", "world.zor"}, &out, &err), 0) << err;
        EXPECT_NE(out.find("world 2\nadded 0\nvertices 7\nfaces 2\n"), std::string::npos) << out;
        ASSERT_EQ(run({"scene", "extract", "world.zor", "door", "door.rec"}, &out, &err), 0) << err;
        EXPECT_EQ(out, "world 1\nvertices 4\nfaces 1\nkeys 0\n");
        CObject3D* back = cli_read_record("door.rec", "test");
        ASSERT_TRUE(back);
        EXPECT_EQ(back->nVertices, 4);
        EXPECT_NEAR(back->Vertices[3].Stok.x, 3.0f, 1e-4f);  // quantized in the compact form
        DeleteSceneMesh(back);
        EXPECT_EQ(run({"scene", "extract", "world.zor", "window", "w.rec"}, &out, &err), 1);
        EXPECT_NE(err.find("no object named window"), std::string::npos) << err;
        EXPECT_EQ(run({"scene", "extract", "world.zor", "door"}, &out, &err), 2);
    }
}

// Embedded files come out under their file-name parts with their bytes; a stored name that
// cannot name a file in a folder is named, the others are still written and counted.
TEST(CliScene, DumpWritesTheEmbeddedFiles) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"two files", {{"sub/a.txt", "alpha"}, {"b.bin", std::string("\0\1\2", 3)}}, 0,
         "a.txt 5\nb.bin 3\n2 files dumped.\n", ""},
        {"a name of dots", {{"..", "up"}, {"c.txt", "c"}}, 1, "c.txt 1\n1 files dumped.\n",
         "the embedded file name '..' cannot name a file in a folder"},
        {"no files", {}, 0, "0 files dumped.\n", ""},
        // Names of two folders' files that clash once stored: the second was written over the
        // first and both were counted.
        {"a name twice", {{"a/dup.txt", "first"}, {"b/dup.txt", "second"}, {"c.txt", "c"}}, 1,
         "dup.txt 5\nc.txt 1\n2 files dumped.\n", "embedded files 1 and 2 are both named 'dup.txt': the second is not written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZOR> z(new ZOR);
        for (const auto& f : c.files) z->SavingInsideFile(f.first.c_str(), f.second.data(), (int)f.second.size());
        ASSERT_TRUE(z->Save("files.zor", false, 0, false, 0));
        std::filesystem::remove_all("out");
        std::filesystem::create_directory("out");
        std::string out, err;
        EXPECT_EQ(run({"scene", "dump", "files.zor", "out"}, &out, &err), c.status) << err;
        EXPECT_EQ(out, c.out);
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        for (const auto& f : c.files) {
            const std::string name = f.first.substr(f.first.rfind('/') + 1);
            if (name == ".." || f.first == "b/dup.txt") continue;
            EXPECT_EQ(read_all<char>(("out/" + name).c_str()), std::vector<char>(f.second.begin(), f.second.end()));
        }
        if (!c.files.empty()) {
            ASSERT_EQ(run({"scene", "info", "files.zor"}, &out, &err), 0) << err;
            EXPECT_NE(out.find("files " + std::to_string(c.files.size()) + "\n"), std::string::npos) << out;
        }
    }
    std::string out, err;
    EXPECT_EQ(run({"scene", "dump", "files.zor", "missing-folder"}, &out, &err), 1);
    EXPECT_NE(err.find("'missing-folder' is not a folder"), std::string::npos) << err;
    EXPECT_EQ(run({"scene", "dump", "files.zor"}, &out, &err), 2);
}

// Scenes of libcgal-demo meshes saved lit in the compact forms (the precalculated copies stored
// too) and resaved on a render device: from the first resave on every resave is the same file
// (the copies' boxes lost a quantum at each resave, with no fixed point).
TEST(CliScene, ResavesOfLitCompactScenesAreTheSame) {
    for (const char* mesh : {"knot1", "elephant", "cactus"})
        for (int options : {0x40, 0x80}) {
            SCOPED_TRACE(testing::Message() << mesh << " options " << options);
            CObject3D* o = cgalmesh::Load(mesh);
            ASSERT_TRUE(o);
            {
                std::unique_ptr<ZOR> z(new ZOR);
                std::snprintf(o->Name, sizeof o->Name, "%s", mesh);
                z->WorldObjects[z->NbWorldObjects++] = o;
                ASSERT_TRUE(z->Save("lit.zor", true, 0, false, options));
                z->NbWorldObjects = 0;
            }
            cgalmesh::Release(o);
            std::string out, err;
            std::vector<std::vector<unsigned char>> saves;
            for (int k = 0; k < 3; k++) {
                const std::string from = k ? "lit" + std::to_string(k - 1) + ".zor" : "lit.zor";
                const std::string to = "lit" + std::to_string(k) + ".zor";
                ASSERT_EQ(run({"scene", "resave", from, to}, &out, &err), 0) << err;
                saves.push_back(read_all(to));
            }
            EXPECT_TRUE(saves[1] == saves[0]);
            EXPECT_TRUE(saves[2] == saves[1]);
        }
}

// `trees` counts the world objects with a bone tree and `bones` the nodes of those trees, as
// `model info` counts them; a node list (nodes an object's vertices are tied to) is no tree (the
// line counted the node lists' nodes: a biped's tree gave bones 0).
TEST(CliScene, InfoCountsTheNodesOfTheTrees) {
    int biped = 0;
    {
        std::unique_ptr<ZOR> z(new ZOR);
        for (int k = 0; k < 2; k++) {
            CObject3D* o = new CObject3D();
            std::snprintf(o->Name, sizeof o->Name, "body%d", k);
            o->Init(3, 1);
            for (int v = 0; v < 3; v++) o->Vertices[v].Stok = vmake((float)v, (float)(v % 2), 0);
            o->Faces[0].Init(0, 1, 2);
            z->WorldObjects[z->NbWorldObjects++] = o;
        }
        CTree* t = new CTree;
        t->MakeEmpty();
        t->Biped();
        biped = t->NbNodes();
        z->WorldTrees[1] = t;
        z->NbNodes[0] = 3;
        for (int j = 0; j < 3; j++) z->Nodes[0][j] = new CNode(nullptr, j);
        z->Nodes[0][0]->Add(z->Nodes[0][1]);
        z->Nodes[0][0]->Add(z->Nodes[0][2]);
        ASSERT_TRUE(z->Save("bones.zor", false, 0, false, 0));
        z->Clean();
    }
    ASSERT_GT(biped, 3);
    std::string out, err;
    ASSERT_EQ(run({"scene", "info", "bones.zor"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\ntrees 1\nbones " + std::to_string(biped) + "\n"), std::string::npos) << out;
    ASSERT_EQ(run({"model", "info", "bones.zor"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\nbones " + std::to_string(biped) + "\n"), std::string::npos) << out;
}

// Writers of the commands replace their file whole or not at all and name their own command: on
// a full disk `scene extract` replaced a good record by a cut one and said "kestomar mesh: cannot
// write"; the sound render wrote its file in place as well.
TEST(CliScene, WritersOnAFullDiskKeepTheOldFile) {
    {
        std::unique_ptr<ZOR> z(new ZOR);
        CObject3D* o = new CObject3D();
        std::snprintf(o->Name, sizeof o->Name, "grid");
        o->Init(4000, 1);
        for (int v = 0; v < 4000; v++) o->Vertices[v].Stok = vmake((float)(v % 63), (float)(v / 63), 0.5f);
        o->Faces[0].Init(0, 1, 2);
        z->WorldObjects[z->NbWorldObjects++] = o;
        ASSERT_TRUE(z->Save("big.zor", false, 0, false, 0));
        DeleteSceneMesh(z->WorldObjects[0]);
        z->NbWorldObjects = 0;
    }
    std::string out, err;
    ASSERT_EQ(run({"mesh", "primitive", "Cube", "1", "1", "1", "kept.rec"}, &out, &err), 0) << err;
    const std::vector<unsigned char> kept = read_all("kept.rec");
    ASSERT_FALSE(kept.empty());
    int status;
    {
        FileSizeLimit full(8192);
        status = run({"scene", "extract", "big.zor", "grid", "kept.rec"}, &out, &err);
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(read_all("kept.rec") == kept);
    EXPECT_NE(err.find("kestomar scene extract: could not write 'kept.rec'"), std::string::npos) << err;
    EXPECT_EQ(err.find("kestomar mesh"), std::string::npos) << err;
    ASSERT_EQ(run({"scene", "extract", "big.zor", "grid", "kept.rec"}, &out, &err), 0) << err;
    EXPECT_GT(read_all("kept.rec").size(), kept.size());
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find("kept.rec."), std::string::npos) << e.path();
}

namespace {

// A lit level: a room (faces turned inwards), a row of boxes hanging from its ceiling and
// `lights` point lights below them, saved as a scene.
void WriteLitLevel(const char* path, int boxes, int lights) {
    std::unique_ptr<ZOR> z(new ZOR);
    z->BoxParameter = 100;
    // boxes -1: no world object at all.
    if (boxes >= 0) z->WorldSmoothing[levels::AddWorld(*z, levels::Room(vmake(0, 0, 0), vmake(40, 10, 20)))] = 0;
    for (int b = 0; b < boxes; b++) {
        const CVector lo = vmake(1.0f + 3.5f * (b % 11), 6, 1.0f + 4.0f * (b / 11));
        z->WorldSmoothing[levels::AddWorld(*z, levels::Solid(lo, vadd(lo, vmake(2, 4, 3))))] = 0;
    }
    z->NbLights = lights;
    for (int l = 0; l < lights; l++) {
        z->LightRecords[l].Position = vmake(10.5f + 20.0f * (l % 2), 2, 5.0f + 10.0f * (l / 2));
        z->LightRecords[l].Range = 100;
        z->LightRecords[l].Attenuation = 0.2f;
    }
    ASSERT_TRUE(z->Save(path, false, 0, false, 0));
    z->Clean();
}

}  // namespace

// The same scene lit on 1, 2 and 8 workers and on the main thread: the same lines, the same file;
// for a room with a row of boxes and for one holding enough boxes for its lit copy to be baked in
// cells shared out among the workers.
TEST(CliScene, LightGivesTheSameSceneOnAnyNumberOfWorkers) {
    for (const auto& level : {std::make_pair(22, 3), std::make_pair(6, 2)}) {
        SCOPED_TRACE(level.first);
        WriteLitLevel("level.zor", level.first, level.second);
        const std::string counts = "lights " + std::to_string(level.second) + "\nworld " + std::to_string(level.first + 1) +
                                   "\nlightmaps ";
        const std::string buffers = "\nbuffers " + std::to_string(level.first + 1) + "\nresult ";
        std::string first;
        std::vector<unsigned char> firstBytes;
        for (const char* workers : {"1", "2", "8", "0"}) {
            std::string out, err;
            ASSERT_EQ(run({"scene", "light", "level.zor", "lit.zor", "--workers", workers}, &out, &err), 0) << err;
            EXPECT_NE(out.find(counts), std::string::npos) << out;
            EXPECT_NE(out.find(buffers), std::string::npos) << out;
            // "failed I" lines go with the result that reports them.
            const bool failures = out.find("\nfailed ") != std::string::npos;
            EXPECT_NE(out.find(failures ? "result Bugs in trangularisation...\n" : "result Correct processing !\n"),
                      std::string::npos) << out;
            const std::vector<unsigned char> bytes = read_all("lit.zor");
            if (first.empty()) {
                first = out;
                firstBytes = bytes;
            }
            EXPECT_EQ(out, first) << workers;
            EXPECT_TRUE(bytes == firstBytes) << workers << " workers wrote other bytes";
        }
    }
    // The lightmaps are in the file: scene info counts them.
    std::string out, err;
    ASSERT_EQ(run({"scene", "info", "lit.zor"}, &out, &err), 0) << err;
    EXPECT_EQ(out.find("\nlightmaps 0\n"), std::string::npos) << out;
    // Plain copies (the shadows go into the lightmaps).
    ASSERT_EQ(run({"scene", "light", "level.zor", "plain.zor", "--plain"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("result Correct processing !\n"), std::string::npos) << out;
    // A scene without world objects.
    WriteLitLevel("lights.zor", -1, 1);
    ASSERT_EQ(run({"scene", "light", "lights.zor", "empty.zor"}, &out, &err), 0) << err;
    EXPECT_NE(out.find("world 0\nlightmaps 8\nbuffers 0\nresult Correct processing !\n"), std::string::npos) << out;
}

TEST(CliScene, LightRefusals) {
    WriteLitLevel("level.zor", 1, 1);
    FILE* f = std::fopen("kept.zor", "wb");
    std::fputs("the user's file", f);
    std::fclose(f);
    std::FILE* cut = std::fopen("cut.zor", "wb");
    std::fputs("ZOR", cut);
    std::fclose(cut);
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"scene", "light", "missing.zor", "kept.zor"}, 1},
        {{"scene", "light", "cut.zor", "kept.zor"}, 1},
        {{"scene", "light", "level.zor", "kept.zor", "--workers", "33"}, 2},
        {{"scene", "light", "level.zor", "kept.zor", "--workers", "-1"}, 2},
        {{"scene", "light", "level.zor", "kept.zor", "--workers"}, 2},
        {{"scene", "light", "level.zor", "kept.zor", "--fast"}, 2},
        {{"scene", "light", "level.zor"}, 2},
        {{"scene", "light", "level.zor", "kept.zor", "extra"}, 2},
        // A folder where OUT goes: the save fails and nothing is left beside it.
        {{"scene", "light", "level.zor", "."}, 1},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_EQ(run(c.args, nullptr, &err), c.status) << c.args.back() << ": " << err;
        EXPECT_FALSE(err.empty());
        const std::vector<unsigned char> kept = read_all("kept.zor");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "the user's file");
    }
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_EQ(e.path().filename().string().find(".light-"), std::string::npos) << e.path();
}
