// The system services scripts reach through a scene: the behaviour texts of added objects, the
// hash methods of pixel variables on texture and height-map slots, files stored inside the scene
// read from memory by handles and by #include, the dollar rule of included texts, the scene
// headers read without their scene, and the fixed
// random table drawn from several threads at once.
#include <gtest/gtest.h>

#include "animation/bones/animclass.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/random.h"
#include "gui/panel.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "softrender/raytrace.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/hashmap.h"
#include "scriptlib/include.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_files.h"
#include "scriptlib/script_images.h"
#include "scriptlib/script_services.h"
#include "scriptlib/script_run.h"
#include "scriptlib/tests/scriptruns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

int globalInt(Program& p, const char* name) { return p.globals[p.FindGlobal(name)].intValue; }
std::string textOf(Program& p, const char* name) {
    const Variable& v = p.globals[p.FindGlobal(name)];
    return v.text ? v.text : "";
}

// A scene made ActualScene (and the texture scene) for a test, freed after it.
struct SceneFixture : ::testing::Test {
    std::unique_ptr<ZOR> owned{new ZOR};
    ZOR* kept = nullptr;
    ZOR* keptTextures = nullptr;
    void SetUp() override {
        kept = ActualScene;
        keptTextures = ActualTextureScene;
        ActualScene = ActualTextureScene = owned.get();
    }
    void TearDown() override {
        owned->Clean();
        ActualScene = kept;
        ActualTextureScene = keptTextures;
    }
    void added(const char* attribute) {
        CObject3D* o = new CObject3D;
        o->KeyNames = attribute ? strdup(attribute) : nullptr;
        owned->AddedObjects[owned->NbAddedObjects++] = o;
    }
};

// The script's current folder made a fresh folder of the test's own, granted to scripts; the
// folder removed and the current folder put back when the test ends, whichever way it ends.
struct ScriptFolder {
    char keep[1024];
    std::string path;
    ScriptFolder() {
        snprintf(keep, sizeof keep, "%s", current_path);
        char t[] = "/tmp/kestomar_scriptfolder_XXXXXX";
        if (mkdtemp(t)) path = t;
        snprintf(current_path, sizeof current_path, "%s", path.c_str());
        SCRIPT_ALLOWED_DIRS.push_back(path);
    }
    ~ScriptFolder() {
        SCRIPT_ALLOWED_DIRS.pop_back();
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
        snprintf(current_path, sizeof current_path, "%s", keep);
    }
};

using AddedScripts = SceneFixture;
using HashMaps = SceneFixture;
using InsideFiles = SceneFixture;
using DisplaySwitches = SceneFixture;
using DrawnFaces = SceneFixture;

}  // namespace

TEST_F(AddedScripts, LabelsLinesConditionsAndActions) {
    added("[start]\r\na b : jump\r\nc : run\r\n");
    added("x");  // one character: never selected
    std::unique_ptr<Program> owner(new Program);
    Program& p = *owner;
    EXPECT_EQ(RunLoopError(p, "int n, g, l, c1, c2, c3, s1, s2, k, i, none;\nchar cond[32];\nchar act[32];\n",
                  "setScriptAdded(0);\nn = getNbLine();\ng = gotoLabel(\"start\");\ns1 = testString(\"[start]\");\n"
                  "l = setLine(1);\nresetConditions();\naddCondition(\"a\");\naddCondition(\"b\");\nresetActions();\n"
                  "addAction(1, \"jump\");\naddAction(2, \"run\");\nc1 = testCase();\n"
                  "s2 = testStringCondition(\"b\") + testStringAction(\"jump\");\ngetStringsActionCondition(cond, act);\n"
                  "resetConditions();\naddCondition(\"a\");\nc2 = testCase();\naddCondition(\"c\");\nsetLine(2);\nc3 = testCase();\n"
                  "i = testInit();\nsetScriptAdded(1);\nk = getNbLine();\nnone = setLine(7);\n"),
              "");
    EXPECT_EQ(globalInt(p, "n"), 3);
    EXPECT_EQ(globalInt(p, "g"), 0);
    EXPECT_EQ(globalInt(p, "s1"), 1);  // the label line itself is the current line
    EXPECT_EQ(globalInt(p, "l"), 2);
    EXPECT_EQ(globalInt(p, "c1"), 1);
    EXPECT_EQ(globalInt(p, "s2"), 2);
    EXPECT_EQ(textOf(p, "cond"), "a b ");
    EXPECT_EQ(textOf(p, "act"), " jump");
    EXPECT_EQ(globalInt(p, "c2"), 0);  // b is no condition word any more
    EXPECT_EQ(globalInt(p, "c3"), 2);
    EXPECT_EQ(globalInt(p, "i"), -1);  // no INIT
    EXPECT_EQ(globalInt(p, "k"), 3);   // object 1 was not selected
    EXPECT_EQ(globalInt(p, "none"), 0);

    // A line without a colon: the whole line and NONE; an object number past the scene.
    owned->AddedObjects[0]->KeyNames[strlen("[start]")] = 0;
    std::unique_ptr<Program> second(new Program);
    EXPECT_EQ(RunLoopError(*second, "int n, t;\nchar cond[32];\nchar act[32];\n",
                  "setScriptAdded(0);\nn = getNbLine();\nsetLine(0);\ngetStringsActionCondition(cond, act);\nt = testCase();\n"),
              "");
    EXPECT_EQ(textOf(*second, "cond"), "[start]");
    EXPECT_EQ(textOf(*second, "act"), "NONE");
    EXPECT_EQ(globalInt(*second, "t"), -1);
    std::unique_ptr<Program> third(new Program);
    EXPECT_EQ(RunLoopError(*third, "int r;\n", "r = setScriptAdded(9);\n"), "Number of -Additionnals- is overpassed.");
}

TEST_F(HashMaps, ReadWriteFillAndCombineMarkTheSlot) {
    InfoTexture& t = owned->Textures[3];
    t.used = 1;
    t.width = t.height = 4;
    t.pixels = (unsigned char*)calloc(4 * 4 * 4, 1);
    InfoTexture& h = owned->Bumps[3];
    h.used = 1;
    h.width = h.height = 4;
    h.pixels = (unsigned char*)calloc(4 * 4, 1);
    InfoTexture& s = owned->Bumps[5];
    s.used = 1;
    s.width = s.height = 4;
    s.pixels = (unsigned char*)calloc(4 * 4, 1);
    memset(s.pixels, 200, 16);
    Variable v;
    v.initialInt = 3;
    owned->TextureUpdate[3] = 0;
    EXPECT_EQ(HashMap(&v, 0, 1, 2, 1, 77, 0, 0, 2), -1);  // channel 1 of texel (1, 2) = 77
    EXPECT_EQ(t.pixels[4 * (1 + 2 * 4) + 1], 77);
    EXPECT_EQ(owned->TextureUpdate[3].load(), 1);          // uploaded by the next frame
    EXPECT_EQ(HashMap(&v, 0, 1, 2, 1, 0, 0, 0, 1), 77);
    EXPECT_EQ(HashMap(&v, 0, 9, 2, 1, 5, 0, 0, 2), -1);    // outside the picture: nothing
    EXPECT_EQ(HashMap(&v, 0, 9, 2, 1, 0, 0, 0, 1), -1);
    EXPECT_EQ(HashMap(&v, 1, 0, 0, 2, 2, 9, 0, 3), -1);    // height fill of [0, 2) x [0, 2)
    EXPECT_EQ(h.pixels[0] + h.pixels[5] + h.pixels[2], 18);
    EXPECT_EQ(HashMap(&v, 1, 0, 0, 4, 4, 5, 2, 4), -1);    // saturated add of slot 5
    EXPECT_EQ(h.pixels[0], 209);
    EXPECT_EQ(h.pixels[15], 200);
    EXPECT_EQ(HashMap(&v, 1, -5, -5, 99, 99, 5, 2, 4), -1);  // a rectangle past the picture: held to it
    EXPECT_EQ(h.pixels[15], 255);
    EXPECT_EQ(HashMap(&v, 0, 0, 0, 1, 0, 0, 0, 7), -1);    // no such op
    Variable unbound;
    unbound.initialInt = -1;
    EXPECT_EQ(HashMap(&unbound, 0, 0, 0, 0, 0, 0, 0, 1), -1);
    unbound.initialInt = 100000;
    EXPECT_EQ(HashMap(&unbound, 0, 0, 0, 0, 0, 0, 0, 1), -1);

    // Through a script's hash variable.
    std::unique_ptr<Program> owner(new Program);
    EXPECT_EQ(RunLoopError(*owner, "pixel h;\nint r;\n", "h.Load(3);\nh.Poke(0,2,2,3,99);\nr = h.Peek(0,2,2,3);\n"), "");
    EXPECT_EQ(t.pixels[4 * (2 + 2 * 4) + 3], 99);
    EXPECT_EQ(globalInt(*owner, "r"), 99);
}

TEST_F(DisplaySwitches, ShadowSwitchesOfObjectsAndTheScene) {
    for (int i = 0; i < 2; i++) owned->WorldObjects[owned->NbWorldObjects++] = new CObject3D;
    added(nullptr);
    const int keptTime = TIME_MACHINE;
    struct Case {
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"r = setWorldShadowed(1, 0) + setAddedShadow(0, 0) + setSelfShadowedClones(1) + setTimeMachine(1);\n", ""},
        {"r = setWorldShadowed(-1, 0);\n", "Number of -World Objects- is overpassed."},
        {"r = setWorldShadowed(2, 0);\n", "Number of -World Objects- is overpassed."},
        {"r = setAddedShadow(1, 0);\n", "Number of -Additionnals- is overpassed."},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Program> p(new Program);
        EXPECT_EQ(RunLoopError(*p, "int r;\n", c.body), c.error) << c.body;
        EXPECT_EQ(globalInt(*p, "r"), 0) << c.body;
    }
    EXPECT_EQ(owned->WorldObjects[0]->ObjectLights[0].Shadows, 1);
    EXPECT_EQ(owned->WorldObjects[1]->ObjectLights[0].Shadows, 0);
    EXPECT_EQ(owned->AddedObjects[0]->ObjectLights[0].Shadows, 0);
    EXPECT_EQ(owned->SelfShadowedClones, 1);
    EXPECT_EQ(TIME_MACHINE, 1);
    TIME_MACHINE = keptTime;
}

// setParam sets play option n (1 to 8) and, whatever n, shows all eight in the editor's
// "Render Parameters / Animations" panel, each in the row of its id.
TEST_F(DisplaySwitches, PlayOptionsAndTheirPanelRows) {
    int* options[8] = {&TAG_ANIM_DRAWENV, &TAG_ANIM_CAMERA, &TAG_ANIM_SHOWINFOS, &TAG_ANIM_SHOWGRID,
                       &TAG_ANIM_EXECUTESCRIPT, &TAG_ANIM_SINGLE, &TAG_ANIM_LIGHTS, &TAG_ANIM_OBJINFOS};
    int kept[8];
    for (int i = 0; i < 8; i++) kept[i] = *options[i];
    static WPanel panel;
    // A first row bearing no id, then the ids of options 4, 3, 5, 6, 7, 8, 1, 2 in that order.
    panel.item_count = 9;
    for (int i = 0; i < 9; i++) {
        panel.items[i].code = i == 0 ? 512 : 16 + i;
        panel.items[i].value = -7;
    }
    static const char* asked = nullptr;
    WPanel* (*keptHook)(const char*) = SCRIPT_GET_PANEL_BY_NAME;
    SCRIPT_GET_PANEL_BY_NAME = [](const char* title) {
        asked = title;
        return std::strcmp(title, "Render Parameters / Animations") == 0 ? &panel : nullptr;
    };
    for (int i = 0; i < 8; i++) *options[i] = 1;
    std::unique_ptr<Program> p(new Program);
    EXPECT_EQ(RunLoopError(*p, "", "setParam(2, 1);\nsetParam(4, 0);\nsetParam(9, 1);\nsetParam(0, 0);\n"), "");
    EXPECT_STREQ(asked, "Render Parameters / Animations");
    EXPECT_EQ(TAG_ANIM_CAMERA, 1);
    EXPECT_EQ(TAG_ANIM_SHOWGRID, 0);
    EXPECT_EQ(panel.items[0].value, -7);
    const int want[8] = {0, 1, 1, 1, 1, 1, 1, 1};  // ids 17 (grid) to 24 (camera)
    for (int i = 0; i < 8; i++) EXPECT_EQ(panel.items[i + 1].value, want[i]) << 17 + i;
    // Without the editor's panels the options alone change.
    SCRIPT_GET_PANEL_BY_NAME = nullptr;
    std::unique_ptr<Program> q(new Program);
    EXPECT_EQ(RunLoopError(*q, "", "setParam(4, 1);\n"), "");
    EXPECT_EQ(TAG_ANIM_SHOWGRID, 1);
    EXPECT_EQ(panel.items[1].value, 0);
    SCRIPT_GET_PANEL_BY_NAME = keptHook;
    for (int i = 0; i < 8; i++) *options[i] = kept[i];
}

TEST_F(DrawnFaces, ShareOfTheFacesOfAnAddedObjectAndItsSecondMesh) {
    // Object 0: 11 faces in one range of its buffer, a second mesh of 4 faces in its own; object 1:
    // two ranges (not the whole mesh in the first); object 2: no buffer.
    CObject3D lod;
    lod.nFaces = 4;
    for (int i = 0; i < 3; i++) added(nullptr);
    owned->AddedObjects[0]->nFaces = 11;
    owned->AddedObjects[0]->Lod = &lod;
    owned->AddedObjects[1]->nFaces = 6;
    CVertexBuffer main, second, split;
    auto range = [](CVertexBuffer& vb, int first, int end) {
        vb.Grouped = 1;
        CIndicesSE* g = vb.Groups.InsertLast();
        g->First = first;
        g->End = end;
        return g;
    };
    CIndicesSE* g = range(main, 0, 33);
    CIndicesSE* g2 = range(second, 0, 12);
    range(split, 0, 9);
    range(split, 9, 18);
    main.LowDetail = &second;
    owned->AddedVB[0] = &main;
    owned->AddedVB[1] = &split;
    struct Step {
        const char* call;
        int result, first, end, secondFirst, secondEnd;
    };
    const Step steps[] = {
        {"limitFacesVertexBuffer(0, 0.5)", 1, 0, 15, 0, 6},      // 5 faces of 11, 2 of 4
        {"startFacesVertexBuffer(0, 0.8)", 1, 15, 15, 6, 6},     // 3 x 8 past the end: nothing drawn
        {"limitFacesVertexBuffer(0, -1.0)", 1, 15, 33, 6, 12},   // a negative share: every face
        {"limitFacesVertexBufferResetAll()", 1, 0, 33, 0, 12},
        {"startFacesVertexBuffer(0, 2.0)", 1, 33, 33, 12, 12},   // past 1: the face count
        {"limitFacesVertexBuffer(1, 0.5)", 0, 33, 33, 12, 12},   // the first range is not the mesh
        {"limitFacesVertexBuffer(2, 0.5)", 0, 33, 33, 12, 12},   // no buffer
        {"limitFacesVertexBufferResetAll()", 1, 0, 33, 0, 12},
    };
    for (const Step& st : steps) {
        std::unique_ptr<Program> p(new Program);
        EXPECT_EQ(RunLoopError(*p, "int r;\n", std::string("r = ") + st.call + ";\n"), "") << st.call;
        EXPECT_EQ(globalInt(*p, "r"), st.result) << st.call;
        EXPECT_EQ(g->First, st.first) << st.call;
        EXPECT_EQ(g->End, st.end) << st.call;
        EXPECT_EQ(g2->First, st.secondFirst) << st.call;
        EXPECT_EQ(g2->End, st.secondEnd) << st.call;
    }
    EXPECT_EQ(split.Groups.GetFirst()->End, 9);
    std::unique_ptr<Program> p(new Program);
    EXPECT_EQ(RunLoopError(*p, "int r;\n", "r = startFacesVertexBuffer(3, 0.5);\n"), "Number of -Additionnals- is overpassed.");
    owned->AddedVB[0] = owned->AddedVB[1] = nullptr;
    owned->AddedObjects[0]->Lod = nullptr;
}

// zorLoadHeader reads a scene file's comment into a text (cut to its storage), its thumbnail (a
// 16 x 16 image of zero pixels without one) into an image slot and its header into the edited
// scene's; from a file stored inside the scene first. Refusals change neither the text nor the
// slot.
TEST_F(InsideFiles, SceneHeadersGiveTheCommentAndTheThumbnail) {
    ScriptFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string dir = folder.path;
    std::unique_ptr<anim_class> anim(new anim_class());
    memset(anim.get(), 0, sizeof(anim_class));
    std::unique_ptr<ZOR> scene(new ZOR);
    scene->AnimContainer = anim.get();
    ASSERT_TRUE(scene->Save((dir + "/plain.zor").c_str(), false, 0, false, 0));
    // A 2 x 1 thumbnail: a red and a half-transparent blue pixel.
    unsigned char pixels[8] = {255, 0, 0, 255, 0, 0, 255, 128};
    IMAGE_DATAS thumb = {pixels, 2, 1, 1, 0};
    std::vector<char> png(PNG_ENCODED_BOUND(2, 1, 4));
    int length = 0;
    COMPRESS_PNG_ALPHA(&thumb, 0, png.data(), &length);
    ASSERT_GT(length, 0);
    char* thumbBytes = (char*)malloc((size_t)length);
    memcpy(thumbBytes, png.data(), (size_t)length);
    scene->SetThumb(thumbBytes, length);
    free(scene->Comment);
    scene->Comment = strdup("The second level");
    ASSERT_TRUE(scene->Save((dir + "/full.zor").c_str(), false, 0, false, 0));
    std::string fullBytes;
    {
        std::ifstream in(dir + "/full.zor", std::ios::binary);
        fullBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    FILE* f = fopen((dir + "/cut.zor").c_str(), "wb");
    fwrite(fullBytes.data(), 1, 360 + 100, f);  // ends inside its comment
    fclose(f);
    ZORFile* inside = owned->InsideFiles.InsertLast();
    memset(inside->name, 0, sizeof inside->name);
    snprintf(inside->name, sizeof inside->name, "%s", "/elsewhere/inside.zor");
    inside->data = (char*)malloc(fullBytes.size());
    memcpy(inside->data, fullBytes.data(), fullBytes.size());
    inside->size = (int)fullBytes.size();
    inside->text[0] = 0;

    struct Case {
        const char* call;
        int result;
        const char* text;  // d after the call ("kept": as it was)
        int slot;          // the slot that changed, -1 none
        int w, h;
    } cases[] = {
        {"zorLoadHeader(\"plain.zor\", 5, \"d\")", 1, "", 5, 16, 16},
        {"zorLoadHeader(\"full.zor\", 6, \"d\")", 1, "The sec", 6, 2, 1},
        {"zorLoadHeader(\"inside.zor\", 7, \"d\")", 1, "The sec", 7, 2, 1},
        {"zorLoadHeader(\"missing.zor\", 8, \"d\")", 0, "kept", -1, 0, 0},
        {"zorLoadHeader(\"cut.zor\", 8, \"d\")", 0, "kept", -1, 0, 0},
        {"zorLoadHeader(\"full.zor\", 64, \"d\")", 0, "kept", -1, 0, 0},
        {"zorLoadHeader(\"full.zor\", 8, \"n\")", 0, "kept", -1, 0, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Program> p(new Program);
        EXPECT_EQ(RunLoopError(*p, "int r, n;\nchar d[8];\n", "strcpy(d, \"old\");\nr = " + std::string(c.call) + ";\n"), "")
            << c.call;
        EXPECT_EQ(globalInt(*p, "r"), c.result) << c.call;
        EXPECT_EQ(textOf(*p, "d"), std::string(c.text) == "kept" ? "old" : c.text) << c.call;
        if (c.slot >= 0) {
            ASSERT_NE(images[c.slot].data, nullptr) << c.call;
            EXPECT_EQ(images[c.slot].X, c.w) << c.call;
            EXPECT_EQ(images[c.slot].Y, c.h) << c.call;
        }
    }
    for (int i = 0; i < 1024; i++) ASSERT_EQ(images[5].data[i], 0);
    EXPECT_EQ(memcmp(images[6].data, pixels, 8), 0);
    EXPECT_EQ(images[8].data, nullptr);
    EXPECT_EQ(memcmp(Scene.FileHeader, fullBytes.data(), 360), 0);
    // As given, and through the path guard.
    std::unique_ptr<Program> p(new Program);
    EXPECT_EQ(RunLoopError(*p, "int r;\nchar d[8];\n", "r = zorLoadHeaderFullPath(\"" + dir + "/plain.zor\", 9, \"d\");\n"), "");
    EXPECT_EQ(globalInt(*p, "r"), 1);
    std::unique_ptr<Program> q(new Program);
    EXPECT_EQ(RunLoopError(*q, "int r;\nchar d[8];\n", "r = zorLoadHeaderFullPath(\"/etc/passwd\", 9, \"d\");\n"),
              "Access denied: /etc/passwd.");
    FREE_IMAGES();
}

TEST_F(InsideFiles, InsideFilesAreReadFromMemoryAndWrittenToDisk) {
    ScriptFolder scripts;
    ASSERT_FALSE(scripts.path.empty());
    const std::string folder = scripts.path;
    const std::string disk = folder + "/level.txt";
    FILE* f = fopen(disk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("from disk", f);
    fclose(f);
    ZORFile* z = owned->InsideFiles.InsertLast();
    memset(z->name, 0, sizeof z->name);
    snprintf(z->name, sizeof z->name, "%s", "/elsewhere/level.txt");
    z->data = strdup("inside\r\nsecond");
    z->size = (int)strlen(z->data);
    z->text[0] = 0;

    char buffer[PROGRAM_INCLUDE_BUFFER];
    ASSERT_TRUE(methodGetDataInclude("level.txt", buffer));
    EXPECT_STREQ(buffer, "\r\ninside\r\nsecond");
    f = fopen((std::string(folder) + "/inc.h").c_str(), "wb");
    fputs("print($hello$); x = \"$a\"; y = '$'; z = \"\\\"$\";", f);
    fclose(f);
    ASSERT_TRUE(methodGetDataInclude("inc.h", buffer));
    EXPECT_STREQ(buffer, "\r\nprint(\"hello\"); x = \"$a\"; y = '$'; z = \"\\\"$\";");
    EXPECT_FALSE(methodGetDataInclude("../inc.h", buffer));
    EXPECT_FALSE(methodGetDataInclude("none.h", buffer));
    std::string big(PROGRAM_INCLUDE_BUFFER, 'x');
    f = fopen((std::string(folder) + "/big.h").c_str(), "wb");
    fwrite(big.data(), 1, big.size(), f);
    fclose(f);
    EXPECT_FALSE(methodGetDataInclude("big.h", buffer));  // too large: refused, not cut

    std::unique_ptr<Program> owner(new Program);
    Program& p = *owner;
    EXPECT_EQ(RunLoopError(p, "int h, w, e;\nchar line[32];\nchar other[32];\n",
                  "h = fileOpen(\"level.txt\", READ);\nfileGetS(h, \"line\");\nfileGetS(h, \"other\");\n"
                  "e = fileExists(\"level.txt\");\nfileClose(h);\n"
                  "w = fileOpen(\"level.txt\", WRITE);\nfilePutS(w, \"line\");\nfileClose(w);\n"),
              "");
    EXPECT_EQ(textOf(p, "line"), "inside");
    EXPECT_EQ(textOf(p, "other"), "second");
    EXPECT_EQ(globalInt(p, "e"), 14);  // the inside file's size
    f = fopen(disk.c_str(), "rb");
    char back[32] = {};
    fread(back, 1, sizeof back - 1, f);
    fclose(f);
    EXPECT_STREQ(back, "inside\r\n");

}

GTEST_TEST(RandomTable, ThreadsDrawEveryEntryOnce) {
    initrandom();
    EXPECT_EQ(staticrandom(), 41);
    EXPECT_EQ(staticrandom(), 18467);
    EXPECT_EQ(staticrandom(), 6334);
    // Four threads drawing a quarter of the table each take every entry once, and the position
    // comes back to its start.
    initrandom();
    std::vector<std::vector<int>> drawn(4);
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; k++)
        threads.emplace_back([&drawn, k] {
            for (int i = 0; i < SIZE_RAND / 4; i++) drawn[k].push_back(staticrandom());
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(pos_RAND.load(), 0);
    std::vector<int> all, table(FILE_RAND, FILE_RAND + SIZE_RAND);
    for (const std::vector<int>& d : drawn) all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(all, table);
    EXPECT_EQ(staticrandom(), 41);
}

namespace {

// The line rule written out byte by byte: up to 511 bytes before the first separator, then the
// run of separators; a longer line is cut and its rest is the next line.
std::string referenceLine(const std::string& s, size_t& at, bool words)
{
    auto sep = [&](unsigned char c) { return c == 13 || c == 10 || (words && (c == 9 || c == 32)); };
    std::string line;
    while (at < s.size() && !sep((unsigned char)s[at])) {
        if (line.size() == 511) return line;
        line += s[at++];
    }
    while (at < s.size() && sep((unsigned char)s[at])) at++;
    return line;
}

}  // namespace

// Lines and words of a disk file come through a 64 KB read-ahead: over its window ends (a CR LF
// cut in two, a 511-byte line ending with the window, a run of line ends across it) they are the
// rule's, the same as from a memory image of the bytes, and the binary reads, positions and seeks
// of the same handle see the stream where the text reader stands.
GTEST_TEST(ScriptFileReaders, LinesOverTheReadAheadAreTheRulesAndPositionsFollow)
{
    std::string text;
    unsigned seed = 7;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    const char* const ends[] = {"\n", "\r\n", "\r", "\r\n\r\n", "\n\n\n", " \t"};
    auto randomLine = [&]() {
        const size_t n = next() % 13 == 0 ? 480 + next() % 80 : next() % 40;  // some past 511
        for (size_t k = 0; k < n; k++) text += (char)('a' + next() % 26);
        text += ends[next() % 6];
    };
    // Up to each of three window ends, random lines; then at the end a CR LF cut in two, a 511-byte
    // line ending with the window, a run of line ends across it.
    for (size_t window = 1; window <= 3; window++) {
        const size_t edge = window * (size_t)WARP_AHEAD_BYTES;
        while (edge - text.size() > 1200) randomLine();
        const size_t gap = edge - text.size();
        if (window == 1) text += std::string(gap - 1, 'w') + "\r\n";
        if (window == 2) text += std::string(gap - 512, 'y') + "\n" + std::string(511, 'z') + "\n\n";
        if (window == 3) text += std::string(gap - 2, 'x') + "\r\n\r\n";
    }
    for (int k = 0; k < 50; k++) randomLine();
    text += "last";
    char path[] = "/tmp/kestomar_lines_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
    close(fd);

    for (bool words : {false, true}) {
        WARPFILE* disk = WARPwrap(fopen(path, "rb"));
        WARPFILE* memory = WARPfopenMem(text.data(), "rb", (long)text.size());
        size_t at = 0;
        int lines = 0;
        while (at < text.size()) {
            const std::string expected = referenceLine(text, at, words);
            ASSERT_EQ(words ? readstrlnspace(disk) : readstrln(disk), expected) << "line " << lines;
            ASSERT_EQ(words ? readstrlnspace(memory) : readstrln(memory), expected) << "line " << lines;
            ASSERT_EQ(WARPftell(disk), (long)at) << "line " << lines;
            lines++;
        }
        EXPECT_EQ(readstrln(disk), "");  // at the end: empty lines
        EXPECT_GT(lines, 2000);
        WARPfclose(disk);
        WARPfclose(memory);
    }

    // Binary reads, seeks and a write on a handle whose text reader read ahead.
    WARPFILE* disk = WARPwrap(fopen(path, "rb"));
    size_t at = 0;
    const std::string first = referenceLine(text, at, false);
    EXPECT_EQ(readstrln(disk), first);
    char four[4];
    EXPECT_EQ(WARPfread(four, 1, 4, disk), 4);
    EXPECT_EQ(std::string(four, 4), text.substr(at, 4));
    EXPECT_EQ(WARPftell(disk), (long)at + 4);
    WARPfseek(disk, 0);
    EXPECT_EQ(readstrln(disk), first);
    std::vector<char> big(100000);
    EXPECT_EQ(WARPfread(big.data(), 1, (long)big.size(), disk), (long)big.size());  // the window, then the stream
    EXPECT_EQ(std::string(big.data(), big.size()), text.substr(at, big.size()));
    EXPECT_FALSE(WARPfwrite("x", 1, disk));  // opened for reading
    EXPECT_EQ(WARPftell(disk), (long)(at + big.size()));
    WARPfclose(disk);
    unlink(path);
}

namespace {

class Throughput : public GLTest {};

}  // namespace

// getGFLOPS over a secondary surface of 8 x 8 (its pixels drawn by the two effects, both compiled)
// leaves depth testing off, blending on and the window surface selected.
TEST_F(Throughput, TheQuadsAreDrawnAndTheStatesLeftAsSaid)
{
    C3DAPIBASE& R = Render;
    // The device is made for this test alone: the tests after it run without a current context.
    const int keptDevice = R.DeviceObjectsCreated;
    if (!R.DeviceObjectsCreated) {
        ASSERT_EQ(R.InitVideoWindowed(WIDTH, HEIGHT, 0), 1);
    }
    R.WindowWidth = WIDTH;
    R.WindowHeight = HEIGHT;
    C3DAPIBASE* kept = TheClass3DAPI;
    TheClass3DAPI = &R;
    const int keptW = R.SecondaryWidth[0], keptH = R.SecondaryHeight[0];
    R.cleanRenderTexture(0);
    ASSERT_TRUE(R.setupRenderTexture(0, 8, 8));
    R.SetParams(9, SURFACE_WINDOW);
    R.SetViewport(0, 0, WIDTH, HEIGHT);
    R.BEGIN();
    testing::internal::CaptureStderr();
    EXPECT_GE(script_get_gflops(nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // both effects compile
    EXPECT_TRUE(R.IsPrimarySurface());
    EXPECT_EQ(R.States.getState(78), 1);  // blending with the source's alpha
    EXPECT_EQ(R.DepthTestOn, 0);
    R.SetParams(9, SURFACE_SECONDARY);
    const std::vector<unsigned char> px = gltest_read_rgba(0, 0, 8, 8);
    R.SetParams(9, SURFACE_WINDOW);
    R.END();
    int lit = 0;
    for (size_t i = 0; i < px.size(); i += 4) lit += px[i] + px[i + 1] + px[i + 2] > 0;
    EXPECT_EQ(lit, 64);  // every pixel drawn
    R.SetParams(1, 1);
    R.SetParams(6, 0);
    R.cleanRenderTexture(0);
    R.setupRenderTexture(0, keptW, keptH);
    R.DeviceObjectsCreated = keptDevice;
    TheClass3DAPI = kept;
}
