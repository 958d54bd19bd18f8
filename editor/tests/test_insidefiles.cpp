// The embedded-files dialog's actions on the edited scene, without its window.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/insidefilesdialog.h"
#include "scene/insidefiles.h"
#include "scene/zor.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace stdfs = std::filesystem;

namespace {

std::vector<std::string> Told;
void Keep(const char* text) { Told.push_back(text); }

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Folders "disk" (files to add) and "export" (current_path) in the test's scratch folder, an
// empty scene and the messages kept.
struct Dialog : testing::Test {
    AppInsideZOR d;
    void (*saved)(const char*) = nullptr;
    std::string savedPath;
    void SetUp() override {
        stdfs::remove_all("disk");
        stdfs::remove_all("export");
        stdfs::create_directories("disk/sub");
        stdfs::create_directories("export");
        for (const char* n : {"a.wav", "b.png", "c.txt", "noext"}) Write(std::string("disk/") + n, n);
        Write("disk/sub/a.wav", "other a");
        Scene.DeleteAllInsideFiles();
        saved = POK_INFO;
        POK_INFO = Keep;
        Told.clear();
        savedPath = current_path;
        snprintf(current_path, sizeof current_path, "%s", "export");
        d.open({"wav", "png", "txt"});
    }
    void TearDown() override {
        d.doForget();
        snprintf(current_path, sizeof current_path, "%s", savedPath.c_str());
        POK_INFO = saved;
        Scene.DeleteAllInsideFiles();
        FilesIZOR.Free();
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> r;
        for (int i = 0; i < d.numberOfRows(); i++) r.push_back(d.row(i));
        return r;
    }
};

}  // namespace

TEST_F(Dialog, AddRefusesNamesAlreadyEmbeddedOnce) {
    d.doAdd({"disk/a.wav"});
    EXPECT_TRUE(Told.empty());
    // Three files, one of whose names is embedded (from another folder): the other two are
    // added and the refusal is told once; a folder and a name without a dot add nothing.
    d.doAdd({"disk/sub/a.wav", "disk/b.png", "disk/c.txt", "disk/sub", "disk/noext"});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a.wav", "b.png", "c.txt"}));
    EXPECT_EQ(Told, std::vector<std::string>{"Some files are already in the list."});
    EXPECT_EQ(nbfilezor, 3);
    // A file that cannot be read is not added (no empty record) and is named.
    Told.clear();
    EXPECT_FALSE(AddFILE("disk/missing.ogg"));
    d.doAdd({"disk/missing.ogg"});
    EXPECT_EQ(d.numberOfRows(), 3);
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_NE(Told[0].find("disk/missing.ogg"), std::string::npos);
}

TEST_F(Dialog, RemoveRowsByTheirNumbersBefore) {
    Write("disk/d.txt", "d");
    d.doAdd({"disk/a.wav", "disk/b.png", "disk/c.txt", "disk/d.txt"});
    d.doSub({0, 2});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b.png", "d.txt"}));
    d.doSub({0, 1});
    EXPECT_EQ(Scene.InsideFiles.count, 0);
    EXPECT_FALSE(Scene.InsideFiles.first);
    EXPECT_FALSE(Scene.InsideFiles.last);
}

TEST_F(Dialog, DumpCountsTheFilesWritten) {
    d.doAdd({"disk/a.wav", "disk/b.png"});
    Scene.SavingInsideFile("..", "up", 2);
    d.reload();
    d.doDump();
    EXPECT_EQ(Read("export/a.wav"), "a.wav");
    EXPECT_EQ(Read("export/b.png"), "b.png");
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told[0].rfind("2 files dumped.", 0), 0u) << Told[0];
    EXPECT_NE(Told[0].find("'..'"), std::string::npos) << Told[0];
}

TEST_F(Dialog, UpdateReadsTheSelectedRowsAgain) {
    d.doAdd({"disk/a.wav", "disk/b.png", "disk/c.txt"});
    d.doUpdate({});
    EXPECT_EQ(Told, std::vector<std::string>{"You must selected Files."});
    Told.clear();
    Write("export/a.wav", "fresh a");
    d.doUpdate({0, 1});  // only a.wav is in the export folder
    EXPECT_EQ(Told, std::vector<std::string>{"1 files of 2 updated."});
    EXPECT_EQ(std::string(Scene.LoadingInsideFile("a.wav")->data, 7), "fresh a");
    EXPECT_EQ(std::string(Scene.LoadingInsideFile("b.png")->data, 5), "b.png");
}

TEST_F(Dialog, FolderModelAndClosing) {
    std::vector<std::string> names;
    for (const FileSystemNode& n : d.children("disk")) names.push_back(n.name + (n.folder ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"sub/", "a.wav", "b.png", "c.txt"}));
    d.doubleClick({"sub", "disk/sub", true, false, false, {}, false, false});
    EXPECT_EQ(d.urlstart, "disk/sub");
    d.doAdd({"disk/c.txt"});
    snprintf(current_path, sizeof current_path, "%s", "elsewhere");
    d.doOk();
    EXPECT_STREQ(current_path, "export");
    EXPECT_FALSE(d.shown);
    EXPECT_EQ(d.numberOfRows(), 1);  // OK keeps what was added
}
