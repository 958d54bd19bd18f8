// The Android export over a kit the test makes (get.sh copies a small template tree, set.sh zips
// it with Python's zipfile): the rewritten tree, the refused names, the scripts that fail, never
// end or cannot run, the walk's limits, and the export dialog's asset list.
#include "platform/dialogs/dialogs.h"

#include "core/log.h"
#include "core/messages.h"
#include "editor/dialogbridges.h"
#include "editor/globals.h"
#include "editor/macroanswers.h"
#include "platform/shell/events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the Android export against a small kit built in a temporary folder, with ExecutablePath
// pointed at that folder so the export finds the kit there. The Apk fixture writes the kit and two
// game files, and game() returns settings the export accepts. A test then alters a setting, a
// script or the template tree, calls GenerateAPK() and reads the resulting files back as bytes.
// Several tests call SetUp() again halfway to get an unspoilt kit. The last test reaches the same
// export through its dialog and the macro answers.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Creates the missing folders and replaces a file already there. The stream is a temporary that
// closes at the end of its statement, so the content is complete before the mode is changed.
void put(const std::string& path, const std::string& bytes, bool executable = false) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    if (executable) chmod(path.c_str(), 0755);
}
// The names of every entry under folder, relative, sorted.
std::vector<std::string> tree(const std::string& folder) {
    // Directory iteration has no fixed order, so the names are sorted to let two listings be
    // compared with ==.
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(folder)) out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

// The literal is split after \x7f because the E of ELF is a hex digit and would be read as part of
// the escape. It holds the words the export replaces in text files, next to zero bytes, so a
// rewrite of this file would show.
const char BINARY[] = "\x7f" "ELF\0\0\0Company\0ZORPlayerBuild\0\x01\x02";
// The length is passed because the text contains zero bytes, at the first of which a plain
// conversion would stop. The 1 taken off is the literal's own terminator.
const std::string binary(BINARY, sizeof BINARY - 1);

struct Apk : testing::Test {
    std::string root, kit;
    char savedExe[sizeof ExecutablePath];
    // Also called by tests in mid-run: it deletes the whole folder and writes everything again, so
    // changed scripts, links and earlier packages are gone afterwards.
    void SetUp() override {
        std::memcpy(savedExe, ExecutablePath, sizeof savedExe);
        // The process number in the name keeps test programs running at the same time out of each
        // other's folders.
        root = (fs::temp_directory_path() / ("apk-" + std::to_string(getpid()))).string();
        fs::remove_all(root);
        kit = root + "/GenerateAPK";
        std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", root.c_str());
        // The export looks for this file to decide whether a kit is installed; the "no kit" case
        // works by removing it.
        put(kit + "/ZORPlayerBuild-fat-release.apk", std::string("PK\x03\x04", 4) + "template");
        const std::string t = kit + "/template";
        for (const char* d : {"drawable", "drawable-xhdpi", "drawable-hdpi", "drawable-mdpi", "drawable-ldpi"})
            put(t + "/res/" + d + "/icon.png", "the template's icon");
        // Both the path and the text carry the words to be replaced. For the settings of game(),
        // the line "ZORPlayerBuildCompany" has to come out as "GameAcme".
        put(t + "/smali/com/Company/ZORPlayerBuild/ZORPlayerBuildActivity.smali",
            ".class Lcom/Company/ZORPlayerBuild/ZORPlayerBuildActivity;\nZORPlayerBuildCompany\n");
        put(t + "/lib/libplayer.so", binary);
        put(t + "/ZORPlayerBuildInfo.txt", "made by ZORPlayerBuild\n");
        put(t + "/assets/readme.txt", "assets\n");
        // Plays the decoding step: it throws the old ZOR tree away and copies the template, so a
        // second export in one test starts from unmodified files.
        put(kit + "/get.sh", "#!/bin/sh\nrm -rf ZOR && cp -R template ZOR\n", true);
        // Plays the packing step: it zips the ZOR tree into release.apk beside it. Python is used
        // for the zip, so the tests need python3 on the path.
        put(kit + "/set.sh",
            "#!/bin/sh\ncd ZOR && exec python3 -c 'import os, zipfile\n"
            "z = zipfile.ZipFile(\"../release.apk\", \"w\")\n"
            "for d, _, fs in os.walk(\".\"):\n"
            "    for f in fs: z.write(os.path.join(d, f))\n"
            "z.close()'\n",
            true);
        put(root + "/game/level1.zor", "ZOR scene");
        put(root + "/game/notes.txt", "notes");
        // Both values are globals that tests change, so they are set here again for whichever test
        // or case comes next.
        SetAndroidKitEnabled(true);
        APKScriptSeconds = 600;
    }
    void TearDown() override {
        std::memcpy(ExecutablePath, savedExe, sizeof savedExe);
        APKScriptSeconds = 600;
        fs::remove_all(root);
    }
    // The start scene is given without its extension on purpose, to exercise the rule that adds
    // one. Callers get their own copy and can change it freely.
    ApkSettings game() {
        ApkSettings s;
        s.name = "Game";
        s.company = "Acme";
        s.start = "level1";
        s.versionCode = 7;
        s.versionName = "2.0 beta";
        for (const char* f : {"level1.zor", "notes.txt"}) {
            ItemAPK i;
            std::snprintf(i.path, sizeof i.path, "%s/game/%s", root.c_str(), f);
            std::snprintf(i.name, sizeof i.name, "%s", f);
            s.assets.push_back(i);
        }
        return s;
    }
};

TEST_F(Apk, TheTreeIsRewrittenForTheGame) {
    ApkSettings s = game();
    std::string message, package;
    std::vector<std::string> steps;
    // The callback collects the step captions in order; they are compared as a whole below,
    // including the empty one between "Renaming..." and "Copying...".
    ASSERT_TRUE(GenerateAPK(s, &message, &package, [&](const char* c, float) { steps.emplace_back(c); })) << message;
    EXPECT_EQ(package, root + "/APK/Game.apk");
    EXPECT_TRUE(fs::exists(package));
    // The package must have left the kit's folder: after a success it is found under APK, named
    // after the game.
    EXPECT_FALSE(fs::exists(kit + "/release.apk"));
    EXPECT_EQ(steps, (std::vector<std::string>{"Decoding...", "Renaming...", "", "Copying...", "Compiling...", "Success..."}));
    // The decoded tree stays in the kit after the export, which is what lets the test look into
    // it.
    const std::string z = kit + "/ZOR";
    // The words replaced in text files and names; the binary file keeps its bytes; folders named
    // "Company" keep their name.
    EXPECT_EQ(bytesOf(z + "/smali/com/Company/Game/GameActivity.smali"), ".class Lcom/Acme/Game/GameActivity;\nGameAcme\n");
    EXPECT_EQ(bytesOf(z + "/lib/libplayer.so"), binary);
    EXPECT_EQ(bytesOf(z + "/GameInfo.txt"), "made by Game\n");
    EXPECT_FALSE(fs::exists(z + "/ZORPlayerBuildInfo.txt"));
    // The manifest and apktool.yml were written before the walk: their player name is the game's.
    const std::string manifest = bytesOf(z + "/AndroidManifest.xml");
    EXPECT_NE(manifest.find("package=\"com.Acme.Game\""), std::string::npos);
    EXPECT_NE(manifest.find("android:name=\"com.Acme.Game.GameActivity\" android:screenOrientation=\"landscape\""), std::string::npos);
    EXPECT_NE(manifest.find("\t\t<activity "), std::string::npos);
    const std::string yml = bytesOf(z + "/apktool.yml");
    // Counting the lines catches one lost or added anywhere in the file, which the searches for
    // single lines below would miss.
    EXPECT_EQ(std::count(yml.begin(), yml.end(), '\n'), 22);
    EXPECT_NE(yml.find("apkFileName: Game-fat-release.apk\n"), std::string::npos);
    EXPECT_NE(yml.find("  targetSdkVersion: '29'\n"), std::string::npos);
    EXPECT_NE(yml.find("  versionCode: '7'\n  versionName: '2.0 beta'\n"), std::string::npos);
    // A start name without a '.' gets the scene extension; two lines without a splash; no icon:
    // the template's stay.
    EXPECT_EQ(bytesOf(z + "/assets/player.conf"), "assets/zor/level1.zor\r\nGame\r\n");
    EXPECT_EQ(bytesOf(z + "/assets/zor/notes.txt"), "notes");
    EXPECT_EQ(bytesOf(z + "/res/drawable-ldpi/icon.png"), "the template's icon");
    struct stat st;
    ASSERT_EQ(stat((z + "/assets/zor").c_str(), &st), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions: the folder is
    // open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Portrait, a start name with its '.', a splash: the manifest, the third line, the copy.
    put(root + "/splash.png", "splash bytes");
    // The second export runs over the results of the first, so it also shows that an existing tree
    // and package do not stop it. The new start "a.b" has a dot and is written as it is, without a
    // further extension.
    s.portrait = true;
    s.start = "a.b";
    s.splash = root + "/splash.png";
    // A null callback is accepted: progress reports are optional.
    ASSERT_TRUE(GenerateAPK(s, &message, &package, nullptr)) << message;
    EXPECT_NE(bytesOf(z + "/AndroidManifest.xml").find("android:screenOrientation=\"portrait\""), std::string::npos);
    EXPECT_EQ(bytesOf(z + "/assets/player.conf"), "assets/zor/a.b\r\nGame\r\nassets/zor/splash.png\r\n");
    EXPECT_EQ(bytesOf(z + "/assets/zor/splash.png"), "splash bytes");
}

TEST_F(Apk, RefusedSettingsRunNothing) {
    const std::string refused = "You cannot compile with this configuration.";
    const struct {
        const char* what;
        // A plain function pointer, so the changes cannot capture the fixture. The case that
        // removes the kit's file therefore finds it through the global ExecutablePath.
        void (*change)(ApkSettings&);
        // Null stands for the common refusal text above; the two cases about the kit itself give
        // their own.
        const char* message;
    } cases[] = {
        {"a name with ..", [](ApkSettings& s) { s.name = "Ga..me"; }, nullptr},
        {"a company with a quote", [](ApkSettings& s) { s.company = "Ac\"me"; }, nullptr},
        {"a name with <", [](ApkSettings& s) { s.name = "<Game"; }, nullptr},
        {"a name beginning with a digit", [](ApkSettings& s) { s.name = "1Game"; }, nullptr},
        {"a name of 65 characters", [](ApkSettings& s) { s.name = std::string(65, 'G'); }, nullptr},
        {"a start in another folder", [](ApkSettings& s) { s.start = "../level1.zor"; }, nullptr},
        {"a start of ..", [](ApkSettings& s) { s.start = ".."; }, nullptr},
        {"a version name with a quote", [](ApkSettings& s) { s.versionName = "1.0'"; }, nullptr},
        {"a version name with a backslash", [](ApkSettings& s) { s.versionName = "1\\0"; }, nullptr},
        {"an asset named with a slash", [](ApkSettings& s) { std::strcpy(s.assets[0].name, "a/b.zor"); }, nullptr},
        {"the kit disabled", [](ApkSettings&) { SetAndroidKitEnabled(false); }, "The Android build kit is disabled in the settings."},
        {"no kit", [](ApkSettings&) { fs::remove(ExecutablePath + std::string("/GenerateAPK/ZORPlayerBuild-fat-release.apk")); },
         "You must install Build APK for Android compilation."},
    };
    for (const auto& c : cases) {
        // Needed on each round because one case switches the kit off. The case that deletes the
        // kit's file has to stay last, since nothing in this loop writes that file again.
        SetAndroidKitEnabled(true);
        ApkSettings s = game();
        c.change(s);
        std::string message, package;
        EXPECT_FALSE(GenerateAPK(s, &message, &package, nullptr)) << c.what;
        EXPECT_EQ(message, c.message ? c.message : refused) << c.what;
        EXPECT_FALSE(fs::exists(kit + "/kit.log")) << c.what;  // no script ran
        EXPECT_FALSE(fs::exists(root + "/APK")) << c.what;
    }
}

TEST_F(Apk, AFailedStepStopsWithItsMessage) {
    // Taken before any export, to show after each failure that the game's own folder has lost and
    // gained nothing.
    const std::vector<std::string> before = tree(root + "/game");
    const struct {
        const char* what;
        // An empty script text means that the working one from SetUp() stays in place, so a case
        // breaks just the step it names.
        std::string getsh, setsh;
        int seconds;
        bool executable;
        const char* message;
    } cases[] = {
        {"get.sh exits 3", "#!/bin/sh\nexit 3\n", "", 600, true, "The kit's get.sh failed (exit status 3)."},
        {"get.sh leaves no tree", "#!/bin/sh\nexit 0\n", "", 600, true,
         "The kit's get.sh left no decoded tree (GenerateAPK/ZOR)."},
        {"set.sh never ends", "", "#!/bin/sh\nsleep 1000\n", 1, true,
         "The kit's set.sh did not end within 1 s; it was stopped."},
        {"set.sh makes no package", "", "#!/bin/sh\nexit 0\n", 600, true,
         "The kit's set.sh left no package (GenerateAPK/release.apk)."},
        {"a kit without execute bits", "", "", 600, false, "The kit's get.sh cannot be run: it is not executable."},
    };
    for (const auto& c : cases) {
        if (!c.getsh.empty()) put(kit + "/get.sh", c.getsh, true);
        if (!c.setsh.empty()) put(kit + "/set.sh", c.setsh, true);
        if (!c.executable) chmod((kit + "/get.sh").c_str(), 0644);
        // The case that never ends gets a limit of 1 second, so the test waits about that long
        // instead of the script's 1000. SetUp() at the end of the round puts 600 back.
        APKScriptSeconds = c.seconds;
        std::string message, package;
        EXPECT_FALSE(GenerateAPK(game(), &message, &package, nullptr)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        EXPECT_FALSE(fs::exists(root + "/APK")) << c.what;
        EXPECT_EQ(tree(root + "/game"), before) << c.what;
        SetUp();  // a fresh kit
    }
}

TEST_F(Apk, TheWalkKeepsWithinItsLimits) {
    // A link out of the tree is not followed: the file it names stays as it was.
    put(root + "/outside.txt", "ZORPlayerBuild outside\n");
    // This link points at the folder that holds the kit, so a walk that followed it would come
    // round to the same tree again. The file link beside it leads to a text containing a word the
    // export replaces, so a write through it would be noticed.
    fs::create_directory_symlink(root, kit + "/template/up");
    fs::create_symlink(root + "/outside.txt", kit + "/template/link.txt");
    std::string message, package;
    ASSERT_TRUE(GenerateAPK(game(), &message, &package, nullptr)) << message;
    EXPECT_EQ(bytesOf(root + "/outside.txt"), "ZORPlayerBuild outside\n");
    // A folder of 1,025 entries, a name of 128 bytes: the export stops, naming it.
    SetUp();
    // One entry more than the 1,024 allowed. The message is searched for its key words, as the
    // rest of it names the folder.
    for (int i = 0; i < 1025; i++) put(kit + "/template/many/f" + std::to_string(i), "x");
    EXPECT_FALSE(GenerateAPK(game(), &message, &package, nullptr));
    EXPECT_NE(message.find("more than 1,024 entries"), std::string::npos) << message;
    // The overfull folder has to go first, or the export could stop at it and not reach the long
    // name.
    SetUp();
    // One byte over the limit of 127.
    put(kit + "/template/" + std::string(128, 'n'), "x");
    EXPECT_FALSE(GenerateAPK(game(), &message, &package, nullptr));
    EXPECT_NE(message.find("longer than 127 bytes"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(root + "/APK"));
}

TEST_F(Apk, ExportDialogListsTheGamesFiles) {
    // The extension rule; a name listed once; the first scene file becomes the start scene.
    const struct {
        const char* text;
        const char* ext;
    } exts[] = {{"level1.zor", "ZOR"}, {"a.b.Wav", "WAV"}, {"noext", "XXX"}, {"x.", ""}};
    // The extension is what follows the last dot, in capitals: "a.b.Wav" gives WAV. A name without
    // a dot gives XXX, and one ending in a dot gives an empty text.
    for (const auto& e : exts) EXPECT_STREQ(getExtension(e.text), e.ext) << e.text;
    // The list is global and outlives a test, so it is emptied before entries are counted.
    FilesApk.clear();
    put(root + "/other/level1.zor", "another");
    put(root + "/game/level2.zor", "two");
    EXPECT_EQ(APKadd((root + "/game/level1.zor").c_str()), 0);
    // Returns 1 because a level1.zor is listed already; the folder does not matter, just the file
    // name. The first path stays in the list.
    EXPECT_EQ(APKadd((root + "/other/level1.zor").c_str()), 1);
    ASSERT_EQ(FilesApk.size(), 1u);
    EXPECT_EQ(std::string(FilesApk[0].path), root + "/game/level1.zor");
    FilesApk.clear();
    // Static, so that the hooks are installed once per process even when the test is repeated in
    // the same run.
    static bool hooked = false;
    if (!hooked) DialogHooks();
    hooked = true;
    std::snprintf(current_path, sizeof current_path, "%s/game", root.c_str());
    // Answered: the files added, the version code's digits, Generate.
    MacroRunning = true;
    // Queued before the dialog is opened, which then answers itself from this line. The text file
    // is added first, so the start scene below shows that the first scene file is taken and not
    // the first entry.
    QueueMacroAnswer("name=Game company=Acme add=" + root + "/game/notes.txt add=" + root + "/game/level1.zor add=" + root +
                     "/game/level2.zor code=12ab portrait");
    GenerateAPKC();
    MacroRunning = false;
    ASSERT_EQ(FilesApk.size(), 3u);
    DialogController* c = FindController("genapk");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Text("start"), "level1.zor");
    EXPECT_TRUE(fs::exists(root + "/APK/Game.apk"));
    const std::string yml = bytesOf(kit + "/ZOR/apktool.yml");
    EXPECT_NE(yml.find("  versionCode: '12'\n"), std::string::npos);
    EXPECT_NE(bytesOf(kit + "/ZOR/AndroidManifest.xml").find("\"portrait\""), std::string::npos);
    // Kept open: the start scene's row removed clears the start; a code without digits is 0.
    DialogsKeepOpen = true;
    // With DialogsKeepOpen set the call returns while the dialog is still shown, so the steps
    // below can work its controls one at a time.
    GenerateAPKC();
    ASSERT_TRUE(c->shown);
    auto* table = static_cast<bwListBox*>(c->Outlet("table"));
    ASSERT_EQ(table->rowCount, 3);
    // Rows follow the order in which files were added: notes.txt is row 0, level1.zor row 1 and
    // level2.zor row 2.
    table->selection[1] = 1;  // level1.zor
    c->Act("doSub");
    EXPECT_EQ(c->Text("start"), "");
    ASSERT_EQ(FilesApk.size(), 2u);
    // An empty start: the message, the dialog stays open.
    std::vector<std::string> shown;
    // POK_INFO is a plain function pointer, so the lambda put there cannot capture the local
    // vector. It reaches it through this static pointer instead.
    static std::vector<std::string>* infos = nullptr;
    infos = &shown;
    void (*savedInfo)(const char*) = POK_INFO;
    POK_INFO = [](const char* t) { infos->emplace_back(t); };
    c->Act("doGenerateAPK");
    EXPECT_EQ(shown, (std::vector<std::string>{"You cannot compile with this configuration."}));
    EXPECT_TRUE(c->shown);
    c->SetText("start", "level2.zor");
    // The version code is read from the front of the text: "12ab" gave 12 above, while "x1" starts
    // with no digit and gives 0.
    c->SetText("vcode", "x1");
    c->Act("doGenerateAPK");
    EXPECT_FALSE(c->shown);
    EXPECT_NE(bytesOf(kit + "/ZOR/apktool.yml").find("  versionCode: '0'\n"), std::string::npos);
    // The old hook must be back before the test ends, because infos points to a local vector that
    // is destroyed then.
    POK_INFO = savedInfo;
    DialogsKeepOpen = false;
    FilesApk.clear();
    ViewFocusC();
}

}  // namespace
