// The parameter dialogs' fields given what users type: words, blanks, signs, commas, numbers past
// any range, long and non-ASCII texts. OK never ends the program, never runs out of memory, and a
// refused OK leaves the scene, the macro log and the undo history as they were.
#include "platform/dialogs/dialogs.h"

#include "core/editorhooks.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/macroanswers.h"
#include "mesh/object3d.h"
#include "modelling/bumprelief.h"
#include "procedural/grass.h"
#include "scene/texturefill.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> typedLines, typedUndos, typedInfos;

struct FieldValues : testing::Test {
    void (*savedLine)(const char*) = nullptr;
    void (*savedUndo)(int, int) = nullptr;
    void (*savedInfo)(const char*) = nullptr;
    void SetUp() override {
        static bool hooked = false;
        if (!hooked) DialogHooks();
        hooked = true;
        MacroRunning = true;
        savedInfo = POK_INFO;
        savedLine = ADDSCRIPT_LINE;
        savedUndo = backup_undo;
        POK_INFO = [](const char* t) { typedInfos.emplace_back(t); };
        ADDSCRIPT_LINE = [](const char* l) { typedLines.emplace_back(l); };
        backup_undo = [](int code, int param) { typedUndos.push_back(std::to_string(code) + " " + std::to_string(param)); };
    }
    void TearDown() override {
        ADDSCRIPT_LINE = savedLine;
        backup_undo = savedUndo;
        POK_INFO = savedInfo;
        MacroRunning = false;
        for (DialogController* c : std::vector<DialogController*>(OpenDialogs())) c->Close();
        Scene.Clean();
        // The grass makes its object the current added one; the tests after these start in the world.
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        TEXTURE_NT = 0;
    }
    // A scene of one cube of half side h, current; the logs emptied.
    static void oneCubeScene(float h = 0.5f) {
        Scene.Clean();
        CObject3D* o = new CObject3D;
        o->Cube(h, h, h);
        Scene.WorldObjects[0] = o;
        Scene.NbWorldObjects = 1;
        Scene.CurrentWorldObject = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        typedLines.clear();
        typedUndos.clear();
        typedInfos.clear();
    }
};

const std::vector<std::string>& typed() {
    static const std::vector<std::string> v = {"abc", "", "-0", "1e999", "nan", "inf", "-1", "0", "99999999999", "3,5",
                                               " 12 ", "1e9", "-99999999999", "-2147483648", "2147483647",
                                               std::string(300, '7'), std::string(300, 'x'), "\xc3\xa9",
                                               "\xe6\x97\xa5\xe6\x9c\xac", "../../etc/passwd", "a b", "1\n2"};
    return v;
}

TEST(FieldText, WholeNumbersReadOnlyWhenTheyFit) {
    const struct {
        const char* text;
        bool reads;
        int value;
    } cases[] = {{"42", true, 42},           {" 12 ", true, 12},          {"-0", true, 0},
                 {"3,5", true, 3},           {"1e9", true, 1},            {"-2147483648", true, -2147483647 - 1},
                 {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"99999999999", false, 0},
                 {"-99999999999", false, 0}, {"abc", false, 0},           {"", false, 0},
                 {"-", false, 0},            {"nan", false, 0}};
    for (const auto& c : cases) {
        int v = -7;
        EXPECT_EQ(ReadIntText(c.text, &v), c.reads) << c.text;
        EXPECT_EQ(v, c.reads ? c.value : -7) << c.text;
    }
}

// Every field and slider of every parameter dialog, one typed value at a time, then OK and
// Cancel, over a scene of one cube. ("green" needs the plant generator, which this program does
// not link.)
TEST_F(FieldValues, EveryParameterDialogTakesWhatUsersType) {
    const char* const outlets[] = {"tessbump", "dumpbump", "procs",  "gen",      "fractal",   "falloff",   "factor",
                                   "tessround", "cut",     "clouds", "generated", "sculpt",   "equation",  "populated",
                                   "pmeshes",  "land",     "spray",  "meta",     "walk",      "quickset",  "color",
                                   "fur",      "displace", "anim",   "dim",      "coorot",    "scalingxyz", "scalingmapping",
                                   "grid",     "high"};
    int runs = 0;
    for (const char* outlet : outlets) {
        auto* d = dynamic_cast<ParamDialog*>(FindController(outlet));
        ASSERT_TRUE(d) << outlet;
        const size_t n = d->fields.size() + d->sliders.size();
        for (size_t k = 0; k < n; k++)
            for (const std::string& v : typed())
                for (const std::string& press : {d->okAction, d->cancelAction}) {
                    oneCubeScene();
                    const bool field = k < d->fields.size();
                    const std::string kept = field ? d->Text(d->fields[k]) : "";
                    if (field)
                        d->SetText(d->fields[k], v);
                    else
                        d->sliders[k - d->fields.size()]->slider.Move(std::strtof(v.c_str(), nullptr));
                    EXPECT_NO_THROW(d->Act(press)) << outlet << " " << k << " [" << v << "] " << press;
                    EXPECT_LE(Scene.NbAddedObjects, SCENE_OBJECTS);
                    if (field) d->SetText(d->fields[k], kept);
                    runs++;
                }
    }
    // The grass dialog's fields hold its generator's numbers.
    DialogController* grass = FindController("imp");
    ASSERT_TRUE(grass);
    for (const char* f : {"ntex", "pc", "pc2", "dens", "split", "force"})
        for (const std::string& v : typed()) {
            oneCubeScene();
            const std::string kept = grass->Text(f);
            grass->SetText(f, v);
            EXPECT_NO_THROW(grass->Act("doOk")) << f << " [" << v << "]";
            grass->SetText(f, kept);
            runs++;
        }
    EXPECT_GT(runs, 3000);
}

// The counts past what the generators make are refused before anything is made or recorded.
TEST_F(FieldValues, CountsPastTheGeneratorsAreRefusedWholly) {
    const struct {
        const char* outlet;
        const char* field;
        const char* value;
        const char* message;
    } cases[] = {
        {"gen", "count", "1024", "At most 1023 poses can be generated: nothing was generated."},
        {"gen", "count", "2147483647", "At most 1023 poses can be generated: nothing was generated."},
        {"fur", "dens", "2147483647", "The density asks for more than 4194304 vertices: nothing was added."},
        {"fur", "dens", "100000000", "The density asks for more than 4194304 vertices: nothing was added."},
        {"imp", "dens", "2147483647", "The density asks for more than 4194304 vertices: nothing was added."},
        {"fur", "texture", "448", "The texture number must name a slot 0 to 447: no fur was added."},
        {"fur", "texture", "-1", "The texture number must name a slot 0 to 447: no fur was added."},
    };
    for (const auto& c : cases) {
        oneCubeScene();
        DialogController* d = FindController(c.outlet);
        ASSERT_TRUE(d) << c.outlet;
        const std::string kept = d->Text(c.field);
        d->SetText(c.field, c.value);
        d->Act(d->okAction);
        d->SetText(c.field, kept);
        EXPECT_EQ(typedInfos, std::vector<std::string>{c.message}) << c.outlet << " " << c.value;
        EXPECT_TRUE(typedUndos.empty()) << c.outlet << " " << c.value;
        EXPECT_TRUE(typedLines.empty()) << c.outlet << " " << c.value;
        EXPECT_EQ(Scene.NbAddedObjects, 0) << c.outlet << " " << c.value;
        EXPECT_EQ(Scene.WorldObjects[0]->nKeys, 0) << c.outlet << " " << c.value;
    }
    // Below the bounds the same dialogs make what they are asked.
    oneCubeScene();
    FindController("gen")->Act("doOk");
    EXPECT_EQ(Scene.WorldObjects[0]->nKeys, 3);
    oneCubeScene(20);
    FindController("imp")->Act("doOk");
    EXPECT_GT(Scene.NbAddedObjects, 0);
    EXPECT_EQ(typedUndos.size(), 1u);
}

// The texture number that replaces the current one names a slot, else nothing changes.
TEST_F(FieldValues, ReplacedTextureNumberNamesASlot) {
    const struct {
        const char* typed;
        int texture;
    } cases[] = {{"7", 7}, {"447", 447}, {"448", 3}, {"99999", 3}, {"-1", 3}, {"99999999999", 0}, {"abc", 0}};
    for (const auto& c : cases) {
        oneCubeScene();
        CObject3D* o = Scene.WorldObjects[0];
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 3;
        TEXTURE_NT = 3;
        QueueMacroAnswer(c.typed);
        TextEntryC(0);
        for (int f = 0; f < o->nFaces; f++) ASSERT_EQ(o->Faces[f].nT, c.texture) << c.typed;
    }
}

// The texture list's row answered as typed: a row of the table is chosen (the number a word begins
// with, as the fields read it), any other word chooses none.
TEST_F(FieldValues, TextureListRowIsARowOfItsTable) {
    const struct {
        const char* row;
        int texture;
    } cases[] = {{"1", 3}, {"0", 0}, {"2", 7}, {"3", -5}, {"1e999", 3}, {"nan", -5}, {"-1", -5}, {"99999999999", -5},
                 {"abc", -5}, {"", -5}};
    for (const auto& c : cases) {
        oneCubeScene();
        InitTextureZero(0, 64);
        InitTextureZero(3, 64);
        InitTextureZero(7, 64);
        SELECTED_TEXTURE = -1;
        TEXTURE_NT = -5;
        QueueMacroAnswer(std::string("row=") + c.row);
        TEXModifierC(0);
        EXPECT_EQ(TEXTURE_NT, c.texture) << c.row;
    }
}

// The grass's random skip turns with the random table: 2147483647 skips as its remainder 65535
// does, at once.
TEST_F(FieldValues, GrassRandomSkipOfAHugeNumberIsItsRemainder) {
    std::vector<float> grown[2];
    const char* const skips[2] = {"2147483647", "65535"};
    DialogController* grass = FindController("imp");
    ASSERT_TRUE(grass);
    for (int i = 0; i < 2; i++) {
        oneCubeScene(20);
        grass->SetText("force", skips[i]);
        grass->Act("doOk");
        for (int a = 0; a < Scene.NbAddedObjects; a++)
            for (int v = 0; v < Scene.AddedObjects[a]->nVertices; v++) grown[i].push_back(Scene.AddedObjects[a]->Vertices[v].Stok.x);
    }
    grass->SetText("force", "0");
    EXPECT_FALSE(grown[0].empty());
    EXPECT_EQ(grown[0], grown[1]);
}

}  // namespace
