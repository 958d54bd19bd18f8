// Scene tabs: the save and restore of the editor's state by value (every member of the table,
// the roll kept whole, the error list emptied, the added objects' links and the strip's list
// recomputed, each tab's own log and undo history), the new scene, the freeing of a tab and the
// small helpers (file names, the toolbar mirror, the shared effects).
#include "editor/onglet.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/macrolog.h"
#include "editor/messages.h"
#include "editor/panels.h"
#include "editor/viewframe.h"
#include "gui/edit.h"
#include "editor/scriptcompile.h"
#include "editor/scriptrun.h"
#include "animation/keyframes.h"
#include "editor/scripttexts.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/tabfixture.h"
#include "editor/undo.h"
#include "render/3d_api_base.h"
#include "scene/scenecopy.h"
#include "scene/scenefile.h"
#include "scene/zor.h"
#include "scriptlib/addedscripts.h"
#include "scriptlib/script_drawset.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <algorithm>
#include <string>
#include <vector>

using namespace memoryscene;

namespace {

// The bytes of every value member of the table, kept and put back around a test.
struct GlobalBytes {
    std::map<std::string, std::vector<unsigned char>> bytes;
    void take() {
#define TAKE(step, g) bytes[#g].assign((const unsigned char*)&::g, (const unsigned char*)&::g + sizeof ::g);
        TAB_VALUE_MEMBERS(TAKE) TAB_TEXT_MEMBERS(TAKE)
#undef TAKE
    }
    // The texts up to their end (the bytes after it are not part of a text).
    std::map<std::string, std::string> texts() const {
        std::map<std::string, std::string> t;
#define TEXT(step, g) t[#g] = std::string((const char*)bytes.at(#g).data());
        TAB_TEXT_MEMBERS(TEXT)
#undef TEXT
        return t;
    }
    void put() const {
#define PUT(step, g) std::memcpy((void*)&::g, bytes.at(#g).data(), sizeof ::g);
        TAB_VALUE_MEMBERS(PUT) TAB_TEXT_MEMBERS(PUT)
#undef PUT
    }
};

// Random bytes into every value member, random texts into the texts (the pointers among them
// are only copied, never followed, between a save and a load).
void scramble(std::mt19937& rng) {
    auto fill = [&](void* p, size_t n) {
        unsigned char* b = (unsigned char*)p;
        for (size_t i = 0; i < n; i++) b[i] = (unsigned char)rng();
    };
    auto text = [&](char* t, size_t n) {
        size_t len = rng() % std::min<size_t>(n - 1, 200);
        for (size_t i = 0; i < len; i++) t[i] = (char)('a' + rng() % 26);
        t[len] = 0;
    };
#define FILL(step, g) fill((void*)&::g, sizeof ::g);
#define TEXT(step, g) text(::g, sizeof ::g);
    TAB_VALUE_MEMBERS(FILL) TAB_TEXT_MEMBERS(TEXT)
#undef FILL
#undef TEXT
    // The scene pointers stay the edited scene: the restore's relinking walks it.
    ActualScene = ActualTextureScene = &Scene;
}

std::string sceneBytes() {
    const std::string path = std::string(ExecutablePath) + "/tabs_" + std::to_string(getpid()) + ".zor";
    if (!Scene.Save(path.c_str(), false, 0, false, SCENE_SAVE_RAW_RECORDS)) return "";
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    std::remove(path.c_str());
    return out;
}

struct Tabs : TabFixture {
    GlobalBytes globals;
    void SetUp() override {
        globals.take();
        TabFixture::SetUp();
    }
    void TearDown() override {
        TabFixture::TearDown();
        globals.put();
    }
};

TEST_F(Tabs, SaveThenLoadKeepsEveryMember) {
    InitSceneOnglet(0);
    ASSERT_TRUE(SaveSceneOnglet(0));
    std::mt19937 rng(1234);
    for (int round = 0; round < 3; round++) {
        scramble(rng);
        ROLL = round == 0 ? 2.7f : round == 1 ? -2.7f : 5.0f;
        TextEditor.addError("an error", 3);
        GlobalBytes expected;
        expected.take();
        ASSERT_TRUE(SaveSceneOnglet(0));
        scramble(rng);
        ROLL = 99.0f;
        ASSERT_TRUE(LoadSceneOnglet(0, 1));
        GlobalBytes after;
        after.take();
        const auto texts = expected.texts(), textsAfter = after.texts();
        for (const auto& e : expected.bytes)
            if (!texts.count(e.first)) {
                EXPECT_EQ(after.bytes.at(e.first), e.second) << e.first << " round " << round;
            }
        EXPECT_EQ(textsAfter, texts) << "round " << round;
        EXPECT_EQ(ROLL, round == 0 ? 2.0f : round == 1 ? -2.0f : 5.0f);
        EXPECT_TRUE(TextEditor.errors.empty());
    }
    // The tab's close frees its secondary scenes: none of the random ones.
    for (SecondaryScene*& s : SCENES) s = nullptr;
}

// The added-object scripts' line and word tables go with their tab: a case line tested after the
// restore finds the words of the save, not those set in between.
TEST_F(Tabs, AddedObjectScriptTablesAreKeptByValue) {
    InitSceneOnglet(0);
    AddedScriptTables& live = ADDED_SCRIPT_TABLES;
    const AddedScriptTables kept = live;
    live.hasLine = true;
    live.SCRIPT_STRLINE = "WALK RUN:JUMP";
    live.SCRIPT_CONDITIONS = {"WALK", "RUN"};
    live.SCRIPT_ACTIONS = {{"JUMP", 7}, {"SWIM", 3}};
    ASSERT_TRUE(SaveSceneOnglet(0));
    EXPECT_EQ(script_test_case(nullptr), 7);
    live = AddedScriptTables();
    live.SCRIPT_CONDITIONS = {"WALK"};
    EXPECT_EQ(script_test_case(nullptr), -1);  // no current line
    ASSERT_TRUE(LoadSceneOnglet(0, 1));
    EXPECT_EQ(live.SCRIPT_STRLINE, "WALK RUN:JUMP");
    EXPECT_EQ(live.SCRIPT_CONDITIONS, (std::vector<std::string>{"WALK", "RUN"}));
    EXPECT_EQ(live.SCRIPT_ACTIONS.size(), 2u);
    EXPECT_EQ(script_test_case(nullptr), 7);
    live = kept;
}

TEST_F(Tabs, RestoreRecomputesLinksStripAndShaping) {
    InitSceneOnglet(0);
    CObject3D* ground = Box(vmake(0, 0, 0), 1, "ground");
    World(ground);
    Scene.Boxes();
    CObject3D* on = Box(vmake(0, 0, 0), 0, "on");
    Added(on);
    on->RefObject = 77;  // a stale link
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 0;
    for (int s : {0, 5, 447}) Scene.Textures[s].used = 1;
    for (int i = 0; i < 448; i++) CORRESPONDACE_TEXTURE[i] = 1000 + i;
    SHAPING.Free();
    for (int i = 0; i < 5000; i++) SHAPING.Add(vmake((float)i, 0, 0));
    ASSERT_TRUE(SaveSceneOnglet(0));
    SHAPING.Free();
    ASSERT_TRUE(LoadSceneOnglet(0, 1));
    EXPECT_EQ(on->RefObject, Scene.WO_w_added(on->Coo));
    EXPECT_NE(on->RefObject, 77);
    EXPECT_EQ(CORRESPONDACE_TEXTURE[0], 0);
    EXPECT_EQ(CORRESPONDACE_TEXTURE[1], 5);
    EXPECT_EQ(CORRESPONDACE_TEXTURE[2], 447);
    EXPECT_EQ(CORRESPONDACE_TEXTURE[3], 1003);
    ASSERT_EQ(SHAPING.count, 5000);  // kept whole beyond 4,096 points
    EXPECT_EQ(SHAPING.last->data.x, 4999.0f);
    SHAPING.Free();
    InitShaping();
    for (int s : {0, 5, 447}) Scene.Textures[s].used = 0;
    Clear();
}

// A restored tab's key and miniplay range shown in "Bones Edit", and kept by its next refresh.
TEST_F(Tabs, TheBonesPanelShowsTheRestoredKeyAndRange) {
    if (!GetPanelByName("Informations")) InitUserOptions();
    InitSceneOnglet(0);
    KEYFRAMER_KEYNUM = 12;
    START_KEY_MINIPLAY = 3;
    END_KEY_MINIPLAY = 9;
    ASSERT_TRUE(SaveSceneOnglet(0));
    KEYFRAMER_KEYNUM = START_KEY_MINIPLAY = END_KEY_MINIPLAY = 0;
    UpdateBonesEdit();
    ASSERT_TRUE(LoadSceneOnglet(0, 1));
    ManagePanel4();
    EXPECT_EQ(KEYFRAMER_KEYNUM, 12);
    EXPECT_EQ(START_KEY_MINIPLAY, 3);
    EXPECT_EQ(END_KEY_MINIPLAY, 9);
    EXPECT_EQ(PanelRow("Bones Edit", 32)->value, 12);
    EXPECT_EQ(PanelRow("Bones Edit", 62)->value, 3);
    EXPECT_EQ(PanelRow("Bones Edit", 63)->value, 9);
    Clear();
}

// Tab 0 made at start-up holds no scene until its first save, which takes the live one.
TEST_F(Tabs, FirstTabTakesTheLiveSceneAtItsFirstSave) {
    SceneOnglet* record = new SceneOnglet(false);
    EXPECT_TRUE(record->noScene);
    SCN_ONGLETS[5] = record;
    EXPECT_FALSE(LoadSceneOnglet(5, 1));  // nothing to restore yet
    World(Box(vmake(0, 0, 0), 1, "live"));
    ASSERT_TRUE(SaveSceneOnglet(5));
    EXPECT_FALSE(record->noScene);
    EXPECT_TRUE(SceneSharesContent(record->scene, Scene));
    EXPECT_EQ(record->scene.NbWorldObjects, 1);
    Clear();
    SaveSceneOnglet(5);
    SCN_ONGLETS[5] = nullptr;
    delete record;  // shares the live content: only its own lists go
}

TEST_F(Tabs, NullSlotsChangeNothing) {
    EXPECT_FALSE(SaveSceneOnglet(2));
    EXPECT_FALSE(LoadSceneOnglet(2, 1));
    EXPECT_FALSE(LoadSceneOnglet(-1));
    EXPECT_FALSE(SaveSceneOnglet(8));
    InitSceneOnglet(9);
    InitSceneOnglet(-1);
    for (int t = 1; t < KEEPER; t++) EXPECT_EQ(SCN_ONGLETS[t], nullptr) << t;
}

TEST_F(Tabs, CreatedTabsHaveTheirOwnRenderContexts) {
    InitSceneOnglet(0);
    SceneOnglet* first = SCN_ONGLETS[0];
    InitSceneOnglet(0);  // again: nothing
    EXPECT_EQ(SCN_ONGLETS[0], first);
    EXPECT_EQ(first->Textures, Render.OwnTextures);
    EXPECT_EQ(first->LightmapList, &Render.OwnLightmapList);
    InitSceneOnglet(1);
    SceneOnglet* second = SCN_ONGLETS[1];
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->Textures, Render.OwnTextures);
    EXPECT_NE(second->Lightmaps, Render.OwnLightmaps);
    ASSERT_NE(second->LightmapList, nullptr);
    EXPECT_EQ(second->LightmapList->count, 0);
    EXPECT_EQ(second->LightmapList->cached_index, -1);
    delete second->Textures;
    delete second->Lightmaps;
    delete second->LightmapList;
}

TEST_F(Tabs, FreshTabAndNewScene) {
    InitSceneOnglet(0);
    ASSERT_TRUE(SaveSceneOnglet(0));
    for (int i = 0; i < 448; i++) CORRESPONDACE_TEXTURE[i] = 2000 + i;
    ScriptEditAppend("BOX 1 1 1");
    nb_Undo = 5;
    toggle_draw_particle[3] = 0;
    METABALLS_POTENTIEL = 1;
    newTab(1);
    for (int v : toggle_draw_particle) ASSERT_EQ(v, 1);
    EXPECT_EQ(AnimProg, nullptr);
    EXPECT_EQ(nb_Undo, 0);
    EXPECT_EQ(ScriptEdit_Log.count, 0);
    // Every slot holds the default script; the shown slot as the editor holds it (without its
    // carriage returns).
    auto noCR = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
        return t;
    };
    for (int s = 1; s < 4; s++) EXPECT_EQ(noCR(Text_script_anim_stack[s]), noCR(Text_script_anim_stack[0]));
    EXPECT_STREQ(TextEditor.text, Text_script_anim_stack[0]);
    EXPECT_EQ(TextEditor.undoslot, 0);
    EXPECT_EQ(SCRIPT_CHECK, 0);
    EXPECT_EQ(CORRESPONDACE_TEXTURE[0], 2000);
    EXPECT_EQ(METABALLS_POTENTIEL, 7);
    EXPECT_EQ(METABALLS_PERCENT, 25);
    EXPECT_EQ(METABALLS_ITER, 4);
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    // The render options a new scene starts with.
    EXPECT_EQ(Scene.VegetalShadowMode, 666);
    EXPECT_EQ(Scene.DynamicLighting, 1);
    EXPECT_EQ(Scene.RandomShadowGrid, 0);
    EXPECT_EQ(Scene.LitCopies, 1);
    EXPECT_EQ(Scene.ShadowVolumeLength, SHADOW_LENGTH_VALUE);
    // Back in tab 0: its log line.
    switchTo(0);
    EXPECT_EQ(ScriptEdit_Log.count, 1);
    EXPECT_EQ(nb_Undo, 5);
    closeTab(1);
    ScriptEditClear();
}

// Four tabs, each with its own objects, script and log, switched in seeded random orders: each
// tab's scene saves to the bytes it had, and closing the tabs frees what they held.
TEST_F(Tabs, RandomSwitchesKeepEveryTab) {
    InitSceneOnglet(0);
    ASSERT_TRUE(SaveSceneOnglet(0));
    std::string bytes[4];
    int logs[4];
    for (int t = 0; t < 4; t++) {
        if (t > 0) newTab(t);
        for (int k = 0; k <= t; k++) World(Box(vmake(3.0f * k, (float)t, 0), 1, "box"));
        Added(Box(vmake(0, 1.0f + t, 0), 0, t == 2 ? "NAV0" : "crate"));
        char text[16];
        std::snprintf(text, sizeof text, "// tab %d", t);
        ASSERT_TRUE(SetSceneScriptText(text));
        TextEditor.setText(text);
        for (int l = 0; l <= t; l++) ScriptEditAppend("SPHERE 1 1 1");
        logs[t] = ScriptEdit_Log.count;
        bytes[t] = sceneBytes();
        ASSERT_FALSE(bytes[t].empty());
        ASSERT_TRUE(SaveSceneOnglet(t));
    }
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        for (int step = 0; step < 12; step++) {
            const int t = (int)(rng() % 4);
            switchTo(t);
            EXPECT_EQ(sceneBytes(), bytes[t]) << "seed " << seed << " step " << step << " tab " << t;
            EXPECT_EQ(ScriptEdit_Log.count, logs[t]);
            EXPECT_EQ(Scene.NbWorldObjects, t + 1);
        }
    }
    // Closing tabs 3, 2 and 1 as the files bar does (what they hold freed with them).
    for (int t = 3; t >= 1; t--) {
        closeTab(t);
        EXPECT_EQ(sceneBytes(), bytes[0]);
    }
    Clear();
    SaveSceneOnglet(0);
    ScriptEditClear();
}

// Two tabs keep their own draw set: what a script selected and placed in tab 0 is there again
// after a switch to tab 1 (which has its own) and back.
TEST_F(Tabs, EachTabKeepsItsOwnDrawSet) {
    InitSceneOnglet(0);
    ASSERT_TRUE(SaveSceneOnglet(0));
    newTab(1);
    ResetDrawSetRegisters();
    DA_wo = -999;
    ASSERT_TRUE(SaveSceneOnglet(1));
    switchTo(0);
    DA_wo = 7;
    DA_CloneWO = 1;
    DA_CloneSecondary = 3;
    DA_ns = 2;
    DA_coo.Init(1, 2, 3);
    DA_mat.Id();
    DA_mat.Translation(4, 5, 6);
    ASSERT_TRUE(SaveSceneOnglet(0));
    switchTo(1);
    EXPECT_EQ(DA_wo, -999);
    EXPECT_EQ(DA_CloneWO, 0);
    EXPECT_EQ(DA_ns, -1);
    EXPECT_EQ(DA_mat.m[3][0], 0.0f);
    switchTo(0);
    EXPECT_EQ(DA_wo, 7);
    EXPECT_EQ(DA_CloneWO, 1);
    EXPECT_EQ(DA_CloneSecondary, 3);
    EXPECT_EQ(DA_ns, 2);
    EXPECT_EQ(DA_coo.z, 3.0f);
    EXPECT_EQ(DA_mat.m[3][1], 5.0f);
    closeTab(1);
    ResetDrawSetRegisters();
    Clear();
    SaveSceneOnglet(0);
}

// The scene's script buffers are of their texts' length (the loader's, the script editor's close):
// a tab's save puts a longer editor text into the scene and the tab's record whole, writing past
// no buffer (clean under AddressSanitizer), and the record names the live scene's buffer.
TEST_F(Tabs, SaveTakesAScriptLongerThanTheScenesBuffer) {
    InitSceneOnglet(0);
    ASSERT_TRUE(SetSceneScriptText("//"));
    std::string text = "void OPEN()\n{\n}\n";
    while (text.size() < 5000) text += "// a line of the script, longer than the text the scene's buffer was made for\n";
    TextEditor.setText(text.c_str());
    ASSERT_TRUE(SaveSceneOnglet(0));
    EXPECT_EQ(std::string(Scene.ScriptTexts[0]), std::string(TextEditor.text));
    EXPECT_EQ(SCN_ONGLETS[0]->scene.ScriptTexts[0], Scene.ScriptTexts[0]);
    EXPECT_EQ(std::string(SCN_ONGLETS[0]->ScriptTexts[0]), std::string(TextEditor.text));
    Clear();
    SaveSceneOnglet(0);
    ScriptEditClear();
}

TEST_F(Tabs, FreeOfATabNotCurrentDoesNothing) {
    InitSceneOnglet(0);
    ASSERT_TRUE(SaveSceneOnglet(0));
    newTab(1);
    World(Box(vmake(0, 0, 0), 1, "kept"));
    switchTo(0);
    FreeSO(SCN_ONGLETS[1], 1);  // not current
    EXPECT_FALSE(SCN_ONGLETS[1]->noScene);
    EXPECT_EQ(SCN_ONGLETS[1]->scene.NbWorldObjects, 1);
    switchTo(1);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    closeTab(1);
}

TEST(TabHelpers, FileNames) {
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {{"C:\\games\\level.zor", "C:/games/level.zor", true},
                 {"a\\b/c.zor", "a/b\\c.zor", true},
                 {"/a/Level.zor", "/a/level.zor", false},
                 {"/a/b.zor", "/a/b.zor", true},
                 {"", "", true}};
    for (const auto& c : cases) EXPECT_EQ(checkfilename(c.a, c.b), c.same) << c.a << " " << c.b;
    std::string longPath(4096, 'x');
    EXPECT_FALSE(checkfilename(longPath.c_str(), longPath.c_str()));
}

std::vector<std::pair<int, int>> pressed;

TEST(TabHelpers, ToolbarMirror) {
    void (*keptSend)(int, int, int, int) = SendMessage;
    SendMessage = [](int a, int b, int id, int state) {
        if (a == 1 && b == 12) pressed.push_back({id, state});
    };
    const int keptBlending = GEOMETRY_BLENDING, keptTaping = GEOMETRY_TAPING, keptSel = TOGGLE_SELECTION;
    GEOMETRY_BLENDING = -2;
    GEOMETRY_TAPING = 0;
    TOGGLE_SELECTION = 1;
    pressed.clear();
    UpdatingToolbar();
    std::map<int, int> state;
    for (auto& p : pressed) state[p.first] = p.second;
    EXPECT_EQ(state[40234], 1);
    EXPECT_EQ(state[40236], 3);
    EXPECT_EQ(state[40239], 1);
    for (int id : {40240, 40241, 40242}) EXPECT_EQ(state[id], 1);
    EXPECT_EQ(state[40179], 3);
    EXPECT_EQ(state.size(), 24u);
    GEOMETRY_BLENDING = keptBlending;
    GEOMETRY_TAPING = keptTaping;
    TOGGLE_SELECTION = keptSel;
    SendMessage = keptSend;
}

TEST(TabHelpers, SharedEffectsSkipNullSlots) {
    std::unique_ptr<ZOR> src(new ZOR), dst(new ZOR);
    CVertexBuffer* marks[SCENE_EFFECT_SLOTS];
    for (int i = 0; i < SCENE_EFFECT_SLOTS; i++) {
        marks[i] = reinterpret_cast<CVertexBuffer*>(0x1000 + 16 * i);
        dst->EffectSlots[i] = marks[i];
        src->EffectSlots[i] = nullptr;
    }
    MOVZORSHADERSIFNOTNULL(dst.get(), src.get());
    for (int i = 0; i < SCENE_EFFECT_SLOTS; i++) ASSERT_EQ(dst->EffectSlots[i], marks[i]);
    CVertexBuffer* lent = reinterpret_cast<CVertexBuffer*>(0x9000);
    src->EffectSlots[171] = lent;
    MOVZORSHADERSIFNOTNULL(dst.get(), src.get());
    EXPECT_EQ(dst->EffectSlots[171], lent);
    EXPECT_EQ(dst->EffectSlots[170], marks[170]);
    for (int i = 0; i < SCENE_EFFECT_SLOTS; i++) dst->EffectSlots[i] = src->EffectSlots[i] = nullptr;
}

}  // namespace
