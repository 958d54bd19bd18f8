// Loading a scene file into the editor: the folder and names of a relative path, navigation
// links and hidden helpers, the object name rules, the thumbnail and its placeholder, the texture
// check's message, the status text, add mode, the older text block into the macro log, a damaged
// file refused with the scene as it was, load-save-load giving the same bytes, and the embedded
// files' refresh.
#include "editor/sceneload.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/onglet.h"
#include "gui/edit.h"
#include "editor/scriptrun.h"
#include "editor/undo.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/tabfixture.h"
#include "editor/vertexbuffers.h"
#include "render/3d_api_base.h"
#include "scene/loadstate.h"
#include "scene/scenefile.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "scriptlib/runservices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace memoryscene;

namespace {

// Messages passed to POK_INFO, in order. It is a namespace variable because the hook set in SetUp
// is a plain function pointer, so its lambda can capture nothing.
std::vector<std::string> shown;

// Reads in binary, so the bytes compare exactly. A file that cannot be opened gives an empty
// string rather than an error; a caller that relies on the content checks the size itself.
std::string fileBytes(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char b[65536];
        size_t n;
        while ((n = std::fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
        std::fclose(f);
    }
    return out;
}

// Fixture for the load tests: it records messages instead of showing them, and gives each test
// process its own folder. The member initialisers run when the fixture is constructed, so keptInfo
// holds the handler from before SetUp replaces it.
struct SceneLoad : TabFixture {
    void (*keptInfo)(const char*) = POK_INFO;
    std::string dir;
    char keptCwd[4096] = "";
    void SetUp() override {
        // A null text is recorded as an empty string, because building a std::string from a null
        // pointer is undefined.
        POK_INFO = [](const char* text) { shown.push_back(text ? text : ""); };
        shown.clear();
        TabFixture::SetUp();
        // The process id keeps test programs that run at the same time out of each other's files.
        dir = std::string(ExecutablePath) + "/sceneload_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/a").c_str(), 0755);
        // The working directory belongs to the whole process, and a test may change it, so
        // TearDown needs the old one to go back to.
        ASSERT_NE(getcwd(keptCwd, sizeof keptCwd), nullptr);
    }
    void TearDown() override {
        // Go back before the folder is removed, since a test may have made it the working
        // directory.
        ASSERT_EQ(chdir(keptCwd), 0);
        Clear();
        TabFixture::TearDown();
        POK_INFO = keptInfo;
        std::string rm = "rm -rf '" + dir + "'";
        (void)!std::system(rm.c_str());
    }
    // The edited scene written to path, then emptied.
    void save(const std::string& path) {
        // The scene is emptied after the write, so what a later load leaves in it comes from the
        // file and not from the objects built here.
        ASSERT_TRUE(Scene.Save(path.c_str(), false, 0, false, SCENE_SAVE_RAW_RECORDS));
        Clear();
    }
    // Compares whole texts, not parts of them, and looks through every message since the list was
    // last cleared.
    bool shownText(const std::string& text) {
        for (const std::string& s : shown)
            if (s == text) return true;
        return false;
    }
};

TEST_F(SceneLoad, RelativePathNamesAndNavigation) {
    World(Box(vmake(0, 0, 0), 1, "ground"));
    // These seven fill world indices 1 to 7, so the accented name lands at 8, "a#b" at 9 and the
    // two long names at 10 and 11.
    for (int i = 1; i < 8; i++) World(Box(vmake(10.0f * i, 0, 0), 1, "box_1-2 a"));
    CObject3D* accent = Box(vmake(0, 20, 0), 1, "x");
    // The accented letter is two UTF-8 bytes, neither of them ASCII; the load replaces the whole
    // name with "WORLD".
    std::snprintf(accent->Name, sizeof accent->Name, "caf\xc3\xa9");
    World(accent);
    World(Box(vmake(0, 30, 0), 1, "a#b"));
    // The two lengths sit on either side of the limit: 47 characters survive the load, 48 become
    // "WORLD".
    World(Box(vmake(0, 40, 0), 1, std::string(47, 'n').c_str()));
    World(Box(vmake(0, 50, 0), 1, std::string(48, 'n').c_str()));
    Added(Box(vmake(0, 0, 0), 0, "NAV7"));
    Added(Box(vmake(0, 0, 0), 0, "TAG"));
    // Shows that a helper is recognised by its whole name: "TAG" is hidden, while "TAGGED", which
    // only starts with it, stays visible.
    Added(Box(vmake(0, 0, 0), 0, "TAGGED"));
    Added(Box(vmake(0, 0, 0), 0, "tree.01"));
    save(dir + "/a/b.zor");
    // Makes the relative path resolve. The folder strings must still come out absolute, one
    // without and one with a closing slash.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    LOAD_ZOR("a/b.zor");
    ASSERT_TRUE(LoadZORFailed.empty()) << LoadZORFailed;
    EXPECT_EQ(std::string(str_directory_zor), dir + "/a");
    EXPECT_EQ(std::string(str_scene_folder), dir + "/a/");
    EXPECT_STREQ(NameOfZOR, "b.zor");
    ASSERT_EQ(Scene.NbWorldObjects, 12);
    ASSERT_EQ(Scene.NbAddedObjects, 4);
    // The number in the name picks the slot and the added object's index is the value: "NAV7" is
    // added object 0, so slot 7 holds 0. A slot without a helper holds -1.
    EXPECT_EQ(WorldNavigationLink[7], 0);
    EXPECT_EQ(WorldNavigationLink[6], -1);
    EXPECT_EQ(Scene.AddedVisible[0], 0);  // NAV7
    EXPECT_EQ(Scene.AddedVisible[1], 0);  // TAG
    EXPECT_EQ(Scene.AddedVisible[2], 1);  // TAGGED
    EXPECT_STREQ(Scene.WorldObjects[1]->Name, "box_1-2 a");
    EXPECT_STREQ(Scene.WorldObjects[8]->Name, "WORLD");
    EXPECT_STREQ(Scene.WorldObjects[9]->Name, "WORLD");
    EXPECT_EQ(std::string(Scene.WorldObjects[10]->Name), std::string(47, 'n'));
    EXPECT_STREQ(Scene.WorldObjects[11]->Name, "WORLD");
    // The dot makes the name invalid. Added objects fall back to "ADDED", world objects to
    // "WORLD".
    EXPECT_STREQ(Scene.AddedObjects[3]->Name, "ADDED");
    // The load's time in the status text, no message for the empty script.
    float seconds = -1;
    // sscanf returns 1 once the number has been converted, so this checks the words before it and
    // that a number follows.
    EXPECT_EQ(std::sscanf(str_comment_kestomar, "File loaded in %fs", &seconds), 1) << str_comment_kestomar;
    EXPECT_GE(seconds, 0.0f);
    EXPECT_FALSE(shownText("Pseudo-C Script is corrupted or unworking."));
    // The tab holds the loaded scene.
    EXPECT_EQ(SCN_ONGLETS[0]->scene.NbWorldObjects, 12);
}

// The reader's progress fills the bar up to 0.7 under its own captions.
TEST_F(SceneLoad, ReaderProgressFillsSeventyPercent) {
    World(Box(vmake(0, 0, 0), 1, "ground"));
    save(dir + "/progress.zor");
    // Drops what was logged while the scene was built and saved, leaving only the load's own
    // lines.
    ClearStandInLog();
    LOAD_ZOR((dir + "/progress.zor").c_str());
    ASSERT_TRUE(LoadZORFailed.empty()) << LoadZORFailed;
    const std::vector<std::string> log = StandInLog();
    auto has = [&](const char* line) { return std::find(log.begin(), log.end(), line) != log.end(); };
    EXPECT_TRUE(has("BaseInitProgressBar world objects..."));
    // The bar gets the reader's fraction times 0.7: 0.2 gives 0.140, and a finished read gives
    // 0.700.
    EXPECT_TRUE(has("BaseSetValueProgressBar 0.140"));
    ClearStandInLog();
    fnct_progress_loadzor("done", 1);
    EXPECT_EQ(StandInLog(), (std::vector<std::string>{"BaseInitProgressBar done", "BaseSetValueProgressBar 0.700"}));
}

TEST_F(SceneLoad, ThumbnailAndItsPlaceholder) {
    World(Box(vmake(0, 0, 0), 1, "ground"));
    save(dir + "/plain.zor");
    const std::string thumb = std::string(ExecutablePath) + "/thumb_temp.png";
    // A picture left by an earlier run would make the check that none was written fail.
    std::remove(thumb.c_str());
    GetThumbNailZOR((dir + "/plain.zor").c_str());
    ASSERT_NE(imthumb_zor.data, nullptr);
    EXPECT_EQ(imthumb_zor.X, 16);
    EXPECT_EQ(imthumb_zor.Y, 16);
    // 16 x 16 pixels of 4 bytes make 1024, all zero in the placeholder.
    for (int i = 0; i < 1024; i++) ASSERT_EQ(imthumb_zor.data[i], 0);
    struct stat st;
    EXPECT_NE(stat(thumb.c_str(), &st), 0);
    // A thumbnail length past the file's end, and a short header: the placeholder, nothing
    // allocated from the length.
    std::string bytes = fileBytes(dir + "/plain.zor");
    // The edits below reach offset 363, so the file must be longer than that for them to replace
    // bytes in place.
    ASSERT_GT(bytes.size(), 400u);
    bytes[339] = 1;
    bytes[336] = 0;
    // Read as a little-endian signed 32-bit number this is 2,147,483,647, the largest there is and
    // far beyond the file's size.
    const unsigned char huge[4] = {0xff, 0xff, 0xff, 0x7f};
    bytes.replace(360, 4, (const char*)huge, 4);
    // The second case keeps 100 bytes, so it ends before the offsets patched above.
    for (const std::string& b : {bytes, bytes.substr(0, 100)}) {
        FILE* f = std::fopen((dir + "/bad.zor").c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
        GetThumbNailZOR((dir + "/bad.zor").c_str());
        ASSERT_NE(imthumb_zor.data, nullptr);
        EXPECT_EQ(imthumb_zor.X, 16);
        EXPECT_NE(stat(thumb.c_str(), &st), 0);
    }
}

TEST_F(SceneLoad, MissingTexturesNamedInTheMessage) {
    World(Box(vmake(0, 0, 0), 1, "ground"));
    for (int i = 0; i < 5; i++) {
        CObject3D* o = Box(vmake(3.0f * i, 0, 0), 0, "crate");
        // Crates 0 to 3 have no texture (-1) and crate 4 names texture 300. The message lists only
        // index 4, and nothing for the world cube, whose faces are all -1.
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = i == 4 ? 300 : -1;
        Added(o);
    }
    Scene.WorldObjects[0]->SetTexture(-1);
    for (int f = 0; f < Scene.WorldObjects[0]->nFaces; f++) Scene.WorldObjects[0]->Faces[f].nT = -1;
    save(dir + "/textures.zor");
    LOAD_ZOR((dir + "/textures.zor").c_str());
    EXPECT_TRUE(shownText("(!!!) ERROR TEXTURES World: - Added: 4")) << (shown.empty() ? "" : shown.back());
    EXPECT_EQ(Scene.RenderMode, 0);
}

TEST_F(SceneLoad, DamagedFileLeavesEverythingAsItWas) {
    World(Box(vmake(0, 0, 0), 1, "kept"));
    // These values stand for a scene already open; each must read the same after both failed
    // loads.
    std::snprintf(NameOfZOR, sizeof NameOfZOR, "before.zor");
    std::snprintf(str_directory_zor, sizeof str_directory_zor, "/before");
    ScriptEditAppend("BOX 1 1 1");
    const int logCount = ScriptEdit_Log.count;
    World(Box(vmake(0, 0, 0), 1, "ground"));
    save(dir + "/good.zor");
    // save() emptied the scene, so the object that must survive is put back.
    World(Box(vmake(0, 0, 0), 1, "kept"));
    std::string bytes = fileBytes(dir + "/good.zor");
    // Half the file still starts like a good one, so the load fails part of the way through
    // reading, unlike the missing file, which cannot be opened at all.
    bytes.resize(bytes.size() / 2);
    FILE* f = std::fopen((dir + "/cut.zor").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    for (const std::string& path : {dir + "/cut.zor", dir + "/missing.zor"}) {
        shown.clear();
        LOAD_ZOR(path.c_str());
        EXPECT_FALSE(LoadZORFailed.empty()) << path;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(LoadZORFailed.rfind("Error file", 0), 0u) << LoadZORFailed;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], LoadZORFailed);
        ASSERT_EQ(Scene.NbWorldObjects, 1);
        EXPECT_STREQ(Scene.WorldObjects[0]->Name, "kept");
        EXPECT_STREQ(NameOfZOR, "before.zor");
        EXPECT_STREQ(str_directory_zor, "/before");
        EXPECT_EQ(ScriptEdit_Log.count, logCount);
        EXPECT_EQ(Scene.ImportMode, 0);
    }
    ScriptEditClear();
}

// An undo after opening a scene put the scene before's objects back into the opened one (whose
// name a save would then write them over); an added file keeps the history it joins.
TEST_F(SceneLoad, AnOpenedSceneTakesNoneOfTheUndoRecordsBefore) {
    World(Box(vmake(0, 0, 0), 1, "opened"));
    save(dir + "/opened.zor");
    // 0 opens the file in place of the scene, 1 adds it. The same number is the count of undo
    // records expected afterwards: none after opening, the one made here after adding.
    for (const int add : {0, 1}) {
        InitUndo();
        World(Box(vmake(3, 0, 0), 1, "before"));
        Scene.CurrentWorldObject = 0;
        backup_undo_editor(16343, 0);
        ASSERT_EQ(UndoRecordCount(), 1);
        Scene.ImportMode = add;
        LOAD_ZOR((dir + "/opened.zor").c_str());
        ASSERT_TRUE(LoadZORFailed.empty()) << LoadZORFailed;
        EXPECT_EQ(UndoRecordCount(), add) << add;
        if (!add) {
            // With the history empty, undo must change nothing; a surviving record would bring
            // "before" back.
            execute_undo();
            ASSERT_EQ(Scene.NbWorldObjects, 1);
            EXPECT_STREQ(Scene.WorldObjects[0]->Name, "opened");
        }
        // Each pass must start with an empty history, or the count of 1 checked before the load
        // would be off.
        FreeUndo();
        InitUndo();
        Clear();
    }
}

TEST_F(SceneLoad, AddModeMovesAndSelectsTheNewObjects) {
    World(Box(vmake(0, 0, 0), 1, "ground"));
    Added(Box(vmake(1, 0, 0), 0, "crate"));
    save(dir + "/part.zor");
    World(Box(vmake(0, 0, 0), 1, "base"));
    // The selected added object sets the displacement. Its position (5, 5, 5) is added to what the
    // file brings: the crate goes from (1, 0, 0) to (6, 5, 5), the ground cube from the origin to
    // (5, 5, 5).
    Added(Box(vmake(5, 5, 5), 0, "selected"));
    TOGGLE_ADDED = 1;
    Scene.CurrentWorldObject = 0;
    Scene.ImportMode = 1;
    std::snprintf(NameOfZOR, sizeof NameOfZOR, "main.zor");
    LOAD_ZOR((dir + "/part.zor").c_str());
    ASSERT_TRUE(LoadZORFailed.empty()) << LoadZORFailed;
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_STREQ(NameOfZOR, "main.zor");  // add mode keeps the scene's name
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    // With TOGGLE_ADDED at 1 the current index and the selection refer to added objects: 0 is the
    // one that was there, 1 the crate just loaded.
    EXPECT_EQ(WorldObjectSelected[0], 0);
    EXPECT_EQ(WorldObjectSelected[1], 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 1);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[1]->Coo.x, 6.0f);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[1]->Coo.y, 5.0f);
    EXPECT_FLOAT_EQ(Scene.WorldObjects[1]->Coo.z, 5.0f);
    // Add mode lasts for one load, so the next load opens a scene again unless it is set anew.
    EXPECT_EQ(Scene.ImportMode, 0);
    // These are globals that outlive the test, so they are put back by hand.
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    WorldObjectSelected[1] = 0;
}

TEST_F(SceneLoad, OlderTextBlockJoinsTheLogAndBytesRoundTrip) {
    World(Box(vmake(0, 0, 0), 1, "ground"));
    Added(Box(vmake(1, 0, 0), 0, "crate"));
    save(dir + "/one.zor");
    SceneLoadState& state = LoadState(Scene);
    const char text[] = "SPHERE 1 1 1\nBOX 2 2 2\n";
    state.PendingText = static_cast<char*>(std::malloc(sizeof text));
    // sizeof counts the closing zero, so the copied block is a complete C string.
    std::memcpy(state.PendingText, text, sizeof text);
    LOAD_ZOR((dir + "/one.zor").c_str());
    // The newline that ends the block does not produce a third, empty line.
    ASSERT_EQ(ScriptEdit_Log.count, 2);
    EXPECT_STREQ(ScriptEdit_Log.lines[0], "SPHERE 1 1 1");
    EXPECT_STREQ(ScriptEdit_Log.lines[1], "BOX 2 2 2");
    // The load consumes the block and clears the pointer, so a later load cannot add the same
    // lines again.
    EXPECT_EQ(state.PendingText, nullptr);
    // Load, save, load, save: the same bytes.
    ASSERT_TRUE(Scene.Save((dir + "/two.zor").c_str(), false, 0, false, SCENE_SAVE_RAW_RECORDS));
    LOAD_ZOR((dir + "/two.zor").c_str());
    ASSERT_TRUE(Scene.Save((dir + "/three.zor").c_str(), false, 0, false, SCENE_SAVE_RAW_RECORDS));
    EXPECT_EQ(fileBytes(dir + "/two.zor"), fileBytes(dir + "/three.zor"));
    ScriptEditClear();
}

TEST_F(SceneLoad, SecondTabLoadFreesTheFirstTabsSecondaryScene) {
    World(Box(vmake(0, 0, 0), 1, "ground"));
    save(dir + "/shared.zor");
    // Tab 0's script opened the file as secondary scene 3.
    SecondaryScene* s = new SecondaryScene;
    s->Scene = new ZOR;
    std::snprintf(s->FileName, sizeof s->FileName, "%s", (dir + "/shared.zor").c_str());
    SCENES[3] = s;
    // Stores the live SCENES table in tab 0. Opening tab 1 then starts with an empty table, and
    // the record can be reached only through tab 0.
    SaveSceneOnglet(0);
    newTab(1);
    EXPECT_EQ(SCENES[3], nullptr);
    EXPECT_EQ(SCN_ONGLETS[0]->SCENES[3], s);
    // The path equals the record's FileName, which is how a load in tab 1 concerns a scene held by
    // tab 0.
    LOAD_ZOR((dir + "/shared.zor").c_str());
    EXPECT_EQ(SCN_ONGLETS[0]->SCENES[3], nullptr);
    Clear();
    closeTab(1);
}

TEST_F(SceneLoad, EmbeddedFilesFollowTheirDiskFile) {
    const std::string path = dir + "/shader.shd";
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("first", f);
    std::fclose(f);
    ZORFile* file = Scene.InsideFiles.InsertLast();
    std::snprintf(file->name, sizeof file->name, "%s", path.c_str());
    // No data and an empty time mark an entry that has never been read, so the first refresh has
    // to fetch the file.
    file->data = nullptr;
    file->size = 0;
    file->text[0] = 0;
    UpdateZORFiles();
    ASSERT_NE(file->data, nullptr);
    // The string is built from pointer and size, so the check does not depend on a closing zero.
    EXPECT_EQ(std::string(file->data, file->size), "first");
    // A file that cannot be read keeps its bytes and its old time, and is read once it can be.
    const std::string time = file->text;
    EXPECT_FALSE(time.empty());
    chmod(path.c_str(), 0);
    // The first entry leaves the access time alone, the second sets the modification time to 12345
    // seconds, which makes the file look changed since it was read.
    struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    // Permission bits do not stop a privileged user, so the check runs only if opening really
    // fails.
    if (FILE* probe = std::fopen(path.c_str(), "rb")) {
        std::fclose(probe);  // running as a user who reads every file: nothing to show
    } else {
        UpdateZORFiles();
        EXPECT_EQ(std::string(file->data, file->size), "first");
        EXPECT_EQ(std::string(file->text), time);
    }
    chmod(path.c_str(), 0644);
    f = std::fopen(path.c_str(), "wb");
    std::fputs("second", f);
    std::fclose(f);
    // The same time as during the failed read. The entry still holds its older time, so the file
    // counts as changed; had the failure stored 12345, "second" would never be read.
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    UpdateZORFiles();
    EXPECT_EQ(std::string(file->data, file->size), "second");
    Scene.DeleteAllInsideFiles();
}

// The label passed at the end becomes the start of the status text, in the same form that a load
// uses.
TEST(SceneLoadHelpers, TimedCommandText) {
    StartTimeProcess();
    EndTimeProcess("Boolean");
    float seconds = -1;
    EXPECT_EQ(std::sscanf(str_comment_kestomar, "Boolean in %fs", &seconds), 1) << str_comment_kestomar;
    EXPECT_GE(seconds, 0.0f);
}

}  // namespace
