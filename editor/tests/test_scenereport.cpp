// Scene reports: the size texts, the scene block (paddings, texture counts, memory totals), the
// quoted files of the scripts and the release copy (pictures made by ImageMagick beside a scene,
// names that lead outside the release folder, sub-folders, reports that cannot be written).
#include "editor/scenereport.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace memoryscene;

namespace {

// Reads the whole file byte for byte. A file that cannot be opened gives the same empty string as
// an empty file; fileExists tells the two apart.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The folder must already exist, since a failed open is not reported.
// The temporary stream closes at the end of the statement, so the bytes are on file before the
// next call reads them.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// True for a folder as well as for a file. stat follows links, so a link counts by its target.
bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST(SceneReport, SizeTexts) {
    const struct {
        // A row with bytes 0 and a positive width carries no expected byte count: for 500 x 500
        // only the text is compared.
        int w, h;
        double bytes;
        const char* text;
    } sizes[] = {
        {256, 256, 349524, "256.0Ko/341.3Ko"},
        {1, 1, 4, "0.0Ko/0.0Ko"},
        {4, 1, 16, "0.0Ko/0.0Ko"},
        {0, 0, 0, "0.0Ko/0.0Ko"},
        {-3, -3, 0, "0.0Ko/0.0Ko"},
        {1024, 1024, 5592404, "4.0Mo/5.3Mo"},
        {500, 500, 0, "976.6Ko/1.3Mo"},
    };
    // The first half of a text is the picture at 4 bytes a pixel, the second adds its smaller
    // levels: 256 x 256 is 262144 bytes, 256.0Ko, and 349524 with the levels down to 1 x 1,
    // 341.3Ko. The sum ends when a side halves to zero, so 4 x 1 counts 16 bytes and no more. Each
    // half picks its own unit, as 500 x 500 shows with Ko before Mo.
    for (const auto& s : sizes) {
        if (s.bytes > 0 || s.w <= 0) {
            EXPECT_EQ(mip(s.w, s.h), s.bytes) << s.w << " x " << s.h;
        }
        EXPECT_STREQ(strsizexy(s.w, s.h), s.text) << s.w << " x " << s.h;
    }
    // Units step by 1024, not 1000: 1e9 bytes are still below one Go and read 953.67Mo, while 3e9
    // / 1073741824 gives 2.79Go.
    const struct {
        double bytes;
        const char* text;
    } totals[] = {{1000000, "976.56Ko"}, {1500000, "1.43Mo"}, {0, "0.00Ko"}, {3e9, "2.79Go"}, {1e9, "953.67Mo"}};
    for (const auto& t : totals) EXPECT_STREQ(strsized(t.bytes), t.text) << t.bytes;
    // A tab counts four columns and the text's length is taken off: 3 * 4 - 4 leaves eight spaces.
    // A text wider than its column, 6 against 4, gives no padding rather than a negative count.
    EXPECT_STREQ(tabs(0, 3, "abcd"), "        ");
    EXPECT_STREQ(tabs(0, 1, "abcdef"), "");
    // A huge column count is cut to the size of stmpsize, less the terminating zero.
    EXPECT_EQ(std::strlen(tabs(0, 100000, "")), sizeof stmpsize - 1);
    // Both kinds of slash split a path, but one at the very start does not, so "/root" stays
    // whole. A path that ends in a slash has an empty name.
    const struct {
        const char* path;
        const char* name;
    } names[] = {{"a/b/c.zor", "c.zor"}, {"c:\\x\\y.png", "y.png"}, {"plain", "plain"}, {"/root", "/root"},
                 {"dir/", ""}, {"", ""}};
    for (const auto& n : names) EXPECT_STREQ(getstrfilename(n.path), n.name) << n.path;
}

// The edited scene's objects and texture slots for one test, put back at its end.
struct ReportScene : testing::Test {
    // current_path and ZOR_FILENAME are globals that decide where the reports go; SetUp points
    // them into the test's folder and TearDown copies these texts back.
    char keptPath[1024], keptFile[2048];
    // The pointers themselves are set aside, not copies of the texts, so the scene's own scripts
    // are neither freed nor changed by a test.
    char* keptScripts[4];
    // Holds just the three members that SetUp and slot() write. The first index is 0 for
    // Scene.Textures and 1 for Scene.Bumps.
    struct Slot {
        uint8_t used;
        int32_t width, height;
    } keptSlots[2][SCENE_TEXTURES];
    // Carries the process id, so test processes running side by side do not share a folder. Tests
    // put files meant to lie outside the scene's folder here, beside "game".
    std::string dir;
    void SetUp() override {
        // The process's scene keeps its slots; the test's own come and go.
        for (int k = 0; k < SCENE_TEXTURES; k++)
            for (int b = 0; b < 2; b++) {
                // A reference, so that clearing used below acts on the scene's slot and not on a
                // copy.
                InfoTexture& t = b ? Scene.Bumps[k] : Scene.Textures[k];
                keptSlots[b][k] = {t.used, t.width, t.height};
                t.used = 0;
            }
        // Objects are not set aside as the slots and scripts are, so the fixture can start only
        // from a scene without them.
        ASSERT_EQ(Scene.NbWorldObjects + Scene.NbAddedObjects, 0) << "the edited scene holds objects";
        std::snprintf(keptPath, sizeof keptPath, "%s", current_path);
        std::snprintf(keptFile, sizeof keptFile, "%s", ZOR_FILENAME);
        for (int s = 0; s < 4; s++) {
            keptScripts[s] = Scene.ScriptTexts[s];
            // With all four places null, whatever stands there at the end was put there by the
            // test and can be freed by TearDown.
            Scene.ScriptTexts[s] = nullptr;
        }
        dir = (std::filesystem::temp_directory_path() / ("report_" + std::to_string(getpid()))).string();
        // Removes what an earlier run with the same process id may have left, so that checks for
        // absent files start from an empty folder.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir + "/game");
        std::snprintf(current_path, sizeof current_path, "%s/game", dir.c_str());
        std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s/game/castle.zor", dir.c_str());
    }
    // GoogleTest runs this after a failed ASSERT too, so the globals are put back however the test
    // ended.
    void TearDown() override {
        Clear();
        for (int k = 0; k < SCENE_TEXTURES; k++)
            for (int b = 0; b < 2; b++) {
                InfoTexture& t = b ? Scene.Bumps[k] : Scene.Textures[k];
                t.used = keptSlots[b][k].used;
                t.width = keptSlots[b][k].width;
                t.height = keptSlots[b][k].height;
            }

        for (int s = 0; s < 4; s++) {
            // The tests' scripts must come from strdup or malloc because they are released with
            // free; for a place left null free does nothing.
            std::free(Scene.ScriptTexts[s]);
            Scene.ScriptTexts[s] = keptScripts[s];
        }
        std::snprintf(current_path, sizeof current_path, "%s", keptPath);
        std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s", keptFile);
        // remove_all deletes a symbolic link itself and does not enter its target. The link tests
        // depend on this, as one of their links points to "/".
        std::filesystem::remove_all(dir);
    }
    // Marks slot k used with a w x h texture. With bw left at 0 the bump slot stays as SetUp
    // cleared it.
    void slot(int k, int w, int h, int bw = 0, int bh = 0) {
        Scene.Textures[k].used = 1;
        Scene.Textures[k].width = w;
        Scene.Textures[k].height = h;
        if (bw) {
            Scene.Bumps[k].used = 1;
            Scene.Bumps[k].width = bw;
            Scene.Bumps[k].height = bh;
        }
    }
    // ImageMagick's picture of w x h at dir/game/name.
    void picture(const std::string& name, int w, int h) {
        const std::string path = dir + "/game/" + name;
        // Lets name hold sub-folders, as in "sub/deep/c.jpg"; they are made before the command
        // writes there.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::string command = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                    " gradient:red-blue '" + path + "' 2>/dev/null";
        // A failed ASSERT here leaves only this helper; the calling test is marked failed but
        // continues.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

// The objects' dump: each world object's vertices and faces, its world part's after it, an
// empty place only its heading; numbers too large for their field are written whole.
TEST_F(ReportScene, ObjectsDump) {
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    // 2 to the power 100 is exact in a float, so its 31 digits before the point can be compared
    // literally below.
    o->Vertices[0].Stok = vmake(1.5f, -2, 0x1p100f);
    o->Vertices[0].Norm = vmake(0, 1, 0);
    o->Vertices[1].Stok = vmake(1, 0, 0);
    o->Vertices[2].Stok = vmake(0, 1, 0);
    o->Vertices[1].Norm = o->Vertices[2].Norm = vmake(0, 0, 1);
    o->Faces[0].Init(0, 1, 2);
    // The five values from here on differ from one another, so two members printed in each other's
    // place would change the expected line.
    o->Faces[0].nT = 7;
    o->Faces[0].nL = -1;
    o->Faces[0].nLV = 2;
    o->Faces[0].nT2 = 3;
    o->Faces[0].tag = 1;
    World(o);
    World(Box(vmake(0, 0, 0)));
    ASSERT_NE(Scene.WorldParts, nullptr);
    // A world part is matched to its world object by index, so this one must be printed after
    // object 0.
    CObject3D* part = Scene.WorldParts[0] = Box(vmake(0, 0, 0));
    CObject3D* second = Scene.WorldObjects[1];
    // Emptying the place does not lower the object count: the dump meets a null at index 1 and
    // still has to write that heading.
    Scene.WorldObjects[1] = nullptr;
    ASSERT_TRUE(LogObjects());
    // The box goes back into its place so that the scene holds it again when TearDown clears the
    // scene.
    Scene.WorldObjects[1] = second;
    Scene.WorldParts[0] = nullptr;
    std::ifstream in(dir + "/game/objects_log.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string t = text.str();
    // rfind with position 0 can match only at the start, so this checks that the dump begins with
    // the text.
    EXPECT_EQ(t.rfind("**** Object 0 ****\nObject\n------\n[0]: v:1.500 -2.000 1267650600228229401496703205376.000 N:", 0), 0u) << t.substr(0, 200);
    EXPECT_NE(t.find(" N:0.000 1.000 0.000\n[1]: v:1.000 0.000 0.000 N:0.000 0.000 1.000\n"
                     "[2]: v:0.000 1.000 0.000 N:0.000 0.000 1.000\n"
                     "[0]: 0 1 2, nt: 7, nl: -1, nlv: 2, nt2: 3, tag: 1\nWorld Part\n----------\n[0]: v:"),
              std::string::npos);
    EXPECT_NE(t.find("\n**** Object 1 ****\n"), std::string::npos);
    // The heading of object 1 was found above; here it must not be followed by a body.
    EXPECT_EQ(t.find("**** Object 1 ****\nObject"), std::string::npos);
    EXPECT_EQ(t.find("**** Object 2"), std::string::npos);
    // The part was taken out of Scene.WorldParts above, so the test has to free it itself.
    FreeObject(part);
    // An unwritable folder: refused, nothing left behind.
    std::snprintf(current_path, sizeof current_path, "%s/none", dir.c_str());
    EXPECT_FALSE(LogObjects());
}

TEST_F(ReportScene, SceneBlock) {
    CObject3D* a = Box(vmake(0, 0, 0), 1, "a");
    // Four faces use texture 7 and the other eight texture 2. The expected list is [ 2 7 ], so the
    // numbers are sorted and not in the order the faces meet them.
    for (int k = 0; k < a->nFaces; k++) a->Faces[k].nT = k < 4 ? 7 : 2;
    World(a);
    World(Box(vmake(0, 0, 0), 2, "twelve_chars"));
    CObject3D* b = Box(vmake(0, 0, 0), 0, "b");
    b->Lod = a;  // counted, never followed further
    Added(b);
    Added(Box(vmake(0, 0, 0), 7, "crate"));
    // The size classes overlap: the 1024 x 4096 texture counts as more than 1024, as 2k and as 4k
    // because of its longer side, and 2048 x 2048 in the first two, which gives 2, 2 and 1. Memory
    // with the smaller levels is 21.33 + 21.33 + 0.33 = 43.00Mo; the bump of slot 3 is summed
    // apart.
    slot(0, 2048, 2048);
    slot(3, 1024, 4096, 256, 256);
    slot(9, 256, 256);
    const std::string path = dir + "/block.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // This overload writes to a file the caller has opened and must close, and puts the given name
    // in the heading.
    LogScene(f, &Scene, "castle.zor");
    std::fclose(f);
    // The box a also stands in the world list; undoing the second link leaves it a single holder
    // before teardown.
    b->Lod = nullptr;
    const std::string text = readText(path);
    const std::string rule(55, '#');
    // Names are padded to a fixed column, 16 characters for World and 20 for Added: 'a': takes 4
    // and gets 12 spaces, 'twelve_chars': takes 15 and gets one.
    const std::string expected =
        rule + "\n# File: castle.zor\n" + rule + "\n\n" +
        "\t# Number of World: 2\n"
        "\t\t# [0]\t'a':            nv:8 nf:12 nt:2, (plain)\t\t -> [ 2 7 ]\n"
        "\t\t# [1]\t'twelve_chars': nv:8 nf:12 nt:1, (exterior)\t\t -> [ 0 ]\n"
        "\n\t# Number of Added: 2\n"
        "\t\t# [0]\t'b':                nv:8 nf:12 nt:1 LOD: nv:8 nf:12 (empty)\t -> [ 0 ]\n"
        "\t\t# [1]\t'crate':            nv:8 nf:12 nt:1 (FIRST SCENE)\t -> [ 0 ]\n"
        "\n\t# Number of Textures: 3\n"
        "\t\t# [0]\ttex-> w:2048 h:2048 (16.0Mo/21.3Mo)\n"
        "\t\t# [3]\ttex-> w:1024 h:4096 (16.0Mo/21.3Mo)       bump-> w:256 h:256 (256.0Ko/341.3Ko)\n"
        "\t\t# [9]\ttex-> w:256 h:256 (256.0Ko/341.3Ko)\n"
        "\n\t# textures : more than 1024 : 2, 2k : 2, 4k : 1\n"
        "\t# texture memory : 43.00Mo\n"
        "\t# bump memory : 341.33Ko\n\n";
    EXPECT_EQ(text, expected);
}

TEST_F(ReportScene, QuotedFilesAndTheirRelease) {
    picture("b.png", 64, 32);
    picture("sub/deep/c.jpg", 16, 16);
    // The file really exists, so its later refusal comes from where it lies and not from its
    // absence.
    writeText(dir + "/secret.txt", "outside");
    writeText(dir + "/game/castle.zor", "scene bytes");
    const std::string longName(300, 'n');
    Scene.ScriptTexts[0] = strdup(("void OPEN() { load(\"b.png\"); debug(\"x\"); debug(\"not a file\"); "
                                   "load(\"sub/deep/c.jpg\"); load(\"../secret.txt\"); load(\"" + longName + "\"); }")
                                      .c_str());
    Scene.ScriptTexts[1] = strdup("load(\"b.png\"); load(\"sub\");");  // a folder is no file
    CList<namefileinside> found;
    // Only quoted texts that name an existing file count: b.png, c.jpg and ../secret.txt. "x",
    // "not a file" and the 300-letter name do not.
    EXPECT_EQ(FilesAllFromScript(Scene.ScriptTexts[0], found, -1), 3);
    // Results are added to the same list, repeats included, which makes 3 + 2 = 5 entries. The
    // last argument is stored as each entry's kind.
    EXPECT_EQ(FilesAllFromScript("\"b.png\" \"b.png\" \"b.png", found, 4), 2);  // the last is not closed
    ASSERT_EQ(found.count, 5);
    EXPECT_STREQ(found.first->data.name, "b.png");
    EXPECT_STREQ(found.last->data.name, "b.png");
    EXPECT_EQ(found.last->data.kind, 4);
    found.Free();

    // The cast selects the overload that takes a name; null stands for the edited scene, whose
    // report is written beside ZOR_FILENAME with ".txt" added.
    ASSERT_TRUE(LogScene((const char*)nullptr));
    EXPECT_EQ(LastSceneReport, dir + "/game/castle.zor.txt");
    EXPECT_NE(readText(LastSceneReport).find("# File: " + dir + "/game/castle.zor\n"), std::string::npos);

    // Report only: nothing copied.
    ASSERT_TRUE(LogSceneIncludes(nullptr, 0));
    EXPECT_EQ(LastIncludeReport.path, dir + "/game/castle.zor.files.txt");
    EXPECT_EQ(LastIncludeReport.copied, 0);
    EXPECT_FALSE(fileExists(dir + "/game/Release"));
    const std::string rule(66, '#');
    const std::string main = dir + "/game/castle.zor";
    // All four script places get a heading, even the null ones 2 and 3. The folder "sub" quoted by
    // script 1 is not listed.
    EXPECT_EQ(readText(LastIncludeReport.path), rule + "\nMain: " + main + "\n" + rule + "\n" + main +
                                                    " : script 0\n\tb.png\n\tsub/deep/c.jpg\n\t../secret.txt\n\n" +
                                                    main + " : script 1\n\tb.png\n\n" + main + " : script 2\n\n" +
                                                    main + " : script 3\n\n");

    // Release: the scene as gameprod.zor, the pictures with their sub-folders, the name leading
    // outside listed but not copied; a file quoted twice copied once more over itself.
    ASSERT_TRUE(LogSceneIncludes(nullptr, 1)) << (LastIncludeReport.failures.empty() ? "" : LastIncludeReport.failures[0]);
    // The scene, b.png and c.jpg from script 0, then b.png again from script 1: copies are
    // counted, not distinct files.
    EXPECT_EQ(LastIncludeReport.copied, 4);
    ASSERT_EQ(LastIncludeReport.refused.size(), 1u);
    EXPECT_EQ(LastIncludeReport.refused[0], "'../secret.txt' leads outside Release");
    const std::string release = dir + "/game/Release";
    EXPECT_EQ(readText(release + "/gameprod.zor"), "scene bytes");
    EXPECT_EQ(readText(release + "/b.png"), readText(dir + "/game/b.png"));
    EXPECT_EQ(readText(release + "/sub/deep/c.jpg"), readText(dir + "/game/sub/deep/c.jpg"));
    EXPECT_FALSE(fileExists(dir + "/secret.txt.tmp"));
    // Release/../secret.txt is game/secret.txt, where simply joining the quoted name to the
    // release folder would have put the copy.
    EXPECT_FALSE(fileExists(release + "/../secret.txt") && readText(dir + "/game/secret.txt") == "outside");
    // Walks the sub-folders as well: no file with a temporary name may remain after the copies.
    for (const auto& e : std::filesystem::recursive_directory_iterator(release))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST_F(ReportScene, ReportsAndCopiesThatCannotBeWritten) {
    writeText(dir + "/game/castle.zor", "scene");
    picture("b.png", 8, 8);
    Scene.ScriptTexts[0] = strdup("\"b.png\"");
    // The reports' folder does not exist.
    std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s/gone/castle.zor", dir.c_str());
    EXPECT_FALSE(LogScene((const char*)nullptr));
    EXPECT_NE(LastSceneReportError.find("gone/castle.zor.txt"), std::string::npos);
    EXPECT_FALSE(LogSceneIncludes(nullptr, 1));
    // Without a writable report the run ends with that one failure; the scene and the picture add
    // none of their own.
    ASSERT_EQ(LastIncludeReport.failures.size(), 1u);
    // "Release" taken by a file: the report is written, nothing copied, the failure said.
    std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "%s/game/castle.zor", dir.c_str());
    writeText(dir + "/game/Release", "a file");
    EXPECT_FALSE(LogSceneIncludes(nullptr, 1));
    EXPECT_EQ(LastIncludeReport.copied, 0);
    ASSERT_FALSE(LastIncludeReport.failures.empty());
    EXPECT_NE(LastIncludeReport.failures[0].find("not a folder"), std::string::npos);
    EXPECT_EQ(readText(dir + "/game/Release"), "a file");
    // A sub-folder name taken by a file: that copy fails, the others are made.
    std::filesystem::remove(dir + "/game/Release");
    picture("sub/c.png", 8, 8);
    // The first script is freed before its place is reused, since TearDown sees only the last
    // pointer.
    std::free(Scene.ScriptTexts[0]);
    Scene.ScriptTexts[0] = strdup("\"b.png\" \"sub/c.png\"");
    // Release is a real folder this time, and the file "sub" inside it stands where the folder for
    // sub/c.png is needed.
    std::filesystem::create_directories(dir + "/game/Release");
    writeText(dir + "/game/Release/sub", "in the way");
    EXPECT_FALSE(LogSceneIncludes(nullptr, 1));
    EXPECT_EQ(LastIncludeReport.copied, 2);  // the scene and b.png
    EXPECT_EQ(LastIncludeReport.failures.size(), 1u);
    // A copy whose source is gone leaves an existing destination whole.
    std::string why;
    writeText(dir + "/kept", "old");
    // The reason comes back through the last argument and names the source that could not be read.
    EXPECT_FALSE(cpyfile((dir + "/missing").c_str(), (dir + "/kept").c_str(), &why));
    EXPECT_NE(why.find("missing"), std::string::npos);
    EXPECT_EQ(readText(dir + "/kept"), "old");
}

// Links on either side of a copy: a quoted name whose path passes through a link in the scene's
// folder (to a file outside, to "/") is not read, a Release folder or sub-folder that is a link is
// not written through; each refused name is said with its reason, the other copies made.
TEST_F(ReportScene, ReleaseCopiesPassThroughNoLink) {
    namespace fs = std::filesystem;
    writeText(dir + "/game/castle.zor", "scene");
    // A real folder on the scene's side; the link of the same name is made inside Release below,
    // so x/payload.txt can be refused only for its destination.
    fs::create_directories(dir + "/game/x");
    fs::create_directories(dir + "/outside");
    writeText(dir + "/game/x/payload.txt", "payload");
    writeText(dir + "/game/plain.txt", "plain");
    writeText(dir + "/secret.txt", "secret");
    // Three links on the source side: a folder link to "/", a link to a single file and a link to
    // a folder outside. The targets of the last two exist, so a copy that followed them would find
    // something to read.
    fs::create_directory_symlink("/", dir + "/game/root");
    fs::create_symlink(dir + "/secret.txt", dir + "/game/linked.txt");
    fs::create_directory_symlink(dir + "/outside", dir + "/game/away");
    writeText(dir + "/outside/far.txt", "far");
    fs::create_directories(dir + "/game/Release");
    fs::create_directory_symlink(dir + "/outside", dir + "/game/Release/x");
    Scene.ScriptTexts[0] = strdup("\"x/payload.txt\" \"root/etc/hostname\" \"linked.txt\" \"away/far.txt\" \"plain.txt\"");
    // Refused names do not make the call fail: it returns true with four of them. Failures are
    // kept in a separate list.
    EXPECT_TRUE(LogSceneIncludes(nullptr, 1)) << (LastIncludeReport.failures.empty() ? "" : LastIncludeReport.failures[0]);
    EXPECT_EQ(LastIncludeReport.copied, 2);  // gameprod.zor and plain.txt
    const std::vector<std::string> refused = {"x/payload.txt", "root/etc/hostname", "linked.txt", "away/far.txt"};
    ASSERT_EQ(LastIncludeReport.refused.size(), refused.size());
    // Refusals come in the order the script quotes the names, and each text starts with the quoted
    // name and mentions the link.
    for (size_t k = 0; k < refused.size(); k++) {
        EXPECT_EQ(LastIncludeReport.refused[k].rfind("'" + refused[k] + "' ", 0), 0u) << LastIncludeReport.refused[k];
        EXPECT_NE(LastIncludeReport.refused[k].find("link"), std::string::npos) << LastIncludeReport.refused[k];
    }
    EXPECT_FALSE(fs::exists(dir + "/outside/payload.txt"));
    EXPECT_FALSE(fs::exists(dir + "/game/Release/root"));
    EXPECT_FALSE(fs::exists(dir + "/game/Release/linked.txt"));
    EXPECT_FALSE(fs::exists(dir + "/game/Release/away"));
    EXPECT_EQ(readText(dir + "/game/Release/plain.txt"), "plain");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/outside"), fs::directory_iterator()), 1);  // far.txt alone

    // Release itself a link out: nothing copied through it, the failure said.
    fs::remove_all(dir + "/game/Release");
    fs::create_directory_symlink(dir + "/outside", dir + "/game/Release");
    // A link at Release itself stops the whole release and counts as a failure, unlike a link met
    // by a single name.
    EXPECT_FALSE(LogSceneIncludes(nullptr, 1));
    EXPECT_EQ(LastIncludeReport.copied, 0);
    ASSERT_FALSE(LastIncludeReport.failures.empty());
    EXPECT_NE(LastIncludeReport.failures[0].find("link"), std::string::npos) << LastIncludeReport.failures[0];
    EXPECT_FALSE(fs::exists(dir + "/outside/gameprod.zor"));
    EXPECT_FALSE(fs::exists(dir + "/outside/plain.txt"));
}

TEST_F(ReportScene, SecondaryScenesAreReportedAndReleased) {
    writeText(dir + "/game/castle.zor", "scene");
    std::filesystem::create_directories(dir + "/game/levels");
    writeText(dir + "/game/levels/a.zor", "level bytes");
    picture("tex.png", 4, 4);
    ZOR* level = new ZOR;
    level->ScriptTexts[0] = strdup("void OPEN() { load(\"tex.png\"); }");
    SecondaryScene* s = new SecondaryScene;
    s->Scene = level;
    // The backslash is deliberate input: the includes report and the release path turn it into a
    // slash, while the scene block prints the name as stored.
    std::snprintf(s->FileName, sizeof s->FileName, "%s/game/levels\\a.zor", dir.c_str());
    // The test borrows this place of the global table and sets it to null afterwards, so it must
    // be free at the start.
    ASSERT_EQ(SCENES[17], nullptr);
    SCENES[17] = s;
    // Results and texts are kept in locals and checked after the cleanup: an ASSERT that failed
    // earlier would return with the test's scene still in SCENES, which TearDown does not restore.
    const bool written = LogSceneIncludes(nullptr, 1);
    const std::string text = readText(LastIncludeReport.path);
    const bool scene = LogScene((const char*)nullptr);
    const std::string block = readText(LastSceneReport);
    // Cleared before the deletes, so that the table does not point to freed memory.
    SCENES[17] = nullptr;
    delete s;
    level->Clean();
    delete level;
    ASSERT_TRUE(written);
    ASSERT_TRUE(scene);
    EXPECT_NE(text.find("\tSecondary: " + dir + "/game/levels/a.zor\n"), std::string::npos);
    EXPECT_NE(text.find(dir + "/game/levels/a.zor\n\ttex.png\n\n"), std::string::npos);
    EXPECT_NE(block.find("# File: " + dir + "/game/levels\\a.zor\n"), std::string::npos);
    // gameprod.zor, levels/a.zor and tex.png, which is quoted only by the secondary scene's
    // script.
    EXPECT_EQ(LastIncludeReport.copied, 3);
    EXPECT_EQ(readText(dir + "/game/Release/levels/a.zor"), readText(dir + "/game/levels/a.zor"));
    EXPECT_TRUE(fileExists(dir + "/game/Release/tex.png"));
}

}  // namespace
