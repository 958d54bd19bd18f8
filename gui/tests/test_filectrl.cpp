// File lists over small temporary folders: wildcards, folders first, ".." and sub-folders by
// double click, typed paths, multiple selection, and paths the buffers cannot hold.
#include "gui/filectrl.h"

#include "gui/tests/gimeasure.h"
#include "core/framestate.h"
#include "gui/tests/guidraw.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// root/a/b holding the folder c and four files.
struct Folders {
    std::string root;
    Folders() {
        // The process id keeps two test runs at the same time out of each other's folder; the
        // removal below clears what an earlier run with the same id left behind.
        root = (fs::temp_directory_path() / ("gi-files-" + std::to_string(getpid()))).string();
        fs::remove_all(root);
        fs::create_directories(root + "/a/b/c");
        // The extensions differ in case on purpose: "*.png" has to find both x.PNG and w.Png.
        for (const char* name : {"x.PNG", "y.jpg", "z.txt", "w.Png"}) std::ofstream(root + "/a/b/" + name) << "1";
    }
    ~Folders() { fs::remove_all(root); }
};

// A set, because the order of a directory listing is not fixed. Passing from = 1 skips the ".."
// entry at index 0.
std::set<std::string> names(const bwArrayString& a, int from = 0) {
    std::set<std::string> s;
    for (int i = from; i < a.count; i++) s.insert(a.strings[i]);
    return s;
}

std::string cwd() {
    char b[4096];
    return getcwd(b, sizeof b) ? b : "";
}

}  // namespace

TEST(FileList, WildcardsFoldersAndTheCurrentDirectory) {
    Folders t;
    auto f = std::make_unique<bwFileCtrl>(nullptr, 5, bwPoint{0, 0}, bwSize{200, 200});
    const struct {
        const char* wildcard;
        const char* text;
        int patterns;
        std::set<std::string> files;
    } cases[] = {
        {"Images|*.png;*.jpg", "Images", 2, {"x.PNG", "w.Png", "y.jpg"}},
        {"Text|*.txt;", "Text", 2, {"z.txt"}},
        {"All|*.*", "All", 1, {}},
        {"no bar", "no bar", 0, {}},
    };
    const std::string before = cwd();
    for (const auto& c : cases) {
        f->SetWildcard(c.wildcard);
        EXPECT_STREQ(f->text, c.text);
        // The empty piece after the semicolon of "Text|*.txt;" counts as a second pattern but
        // brings in no files; a text without a bar is all label and has no pattern.
        EXPECT_EQ(f->wildcardCount, c.patterns) << c.wildcard;
        ASSERT_TRUE(f->SetDirectory((t.root + "/a/b").c_str()));
        // Listing a folder must leave the working directory of the process as it was.
        EXPECT_EQ(cwd(), before);
        EXPECT_STREQ(f->folders.strings[0], "..");
        EXPECT_EQ(names(f->folders, 1), std::set<std::string>{"c"});
        EXPECT_EQ(names(f->files), c.files) << c.wildcard;
        EXPECT_EQ(f->path, t.root + "/a/b");
    }
    // ".." and a sub-folder; a trailing slash goes up to the folder itself.
    f->SetWildcard("Images|*.png");
    ASSERT_TRUE(f->OpenFolder(0));
    EXPECT_EQ(f->folder, t.root + "/a");
    EXPECT_EQ(names(f->folders, 1), std::set<std::string>{"b"});
    // Index 1 is the only sub-folder at each level: from a to b, then from b to c.
    ASSERT_TRUE(f->OpenFolder(1));
    ASSERT_TRUE(f->OpenFolder(1));
    EXPECT_EQ(f->folder, t.root + "/a/b/c");
    f->SetDirectory((t.root + "/a/b/").c_str());
    f->OpenFolder(0);
    EXPECT_EQ(f->folder, t.root + "/a/b");
    // Backslashes become slashes; a folder that cannot be opened lists only "..".
    f->SetDirectory((t.root + "\\a\\b").c_str());
    EXPECT_EQ(f->folder, t.root + "/a/b");
    // The filter is still "*.png", so y.jpg is left out and two of the four files remain.
    EXPECT_EQ(f->files.count, 2);
    f->SetDirectory((t.root + "/missing").c_str());
    EXPECT_EQ(f->folders.count, 1);
    EXPECT_EQ(f->files.count, 0);
    // Longer than the buffers: refused, the list unchanged.
    f->SetDirectory((t.root + "/a/b").c_str());
    EXPECT_FALSE(f->SetDirectory(std::string(FILECTRL_PATH + 10, 'd').c_str()));
    EXPECT_EQ(f->folder, t.root + "/a/b");
    EXPECT_EQ(f->files.count, 2);
    // Selected names.
    bwArrayString out;
    // An entry put in beforehand shows that GetFilenames empties the array instead of appending to
    // it.
    out.Add("stale");
    f->GetFilenames(out);
    EXPECT_EQ(out.count, 0);
    // The flags in selected run parallel to files.strings, so flag 1 stands for the second file.
    f->selected[1] = 1;
    f->GetFilenames(out);
    ASSERT_EQ(out.count, 1);
    EXPECT_STREQ(out.strings[0], f->files.strings[1]);
}

using FileListDraw = GuiDraw;

TEST_F(FileListDraw, DoubleClicksAndTypedPaths) {
    Folders t;
    auto measured = measuringToolkit(GLTest::WIDTH, GLTest::HEIGHT);
    bwGraphicalInterface& gi = *measured;
    const int r = gi.font1.height;
    bwDialog d("Open", 0, 0, 250, 230);
    auto f = std::make_unique<bwFileCtrl>(d.panel, 5, bwPoint{0, 0}, bwSize{240, 220});
    f->SetWildcard("Images|*.png;*.jpg");
    ASSERT_TRUE(f->SetDirectory((t.root + "/a/b").c_str()));
    // Entry k of the first column: below the title bar, r pixels a row.
    auto click = [&](int entry) {
        // Aims at the middle of the row: with r = 16, entry 1 gives y = 18 + 16 + 8 = 42, inside
        // the row from 34 to 50.
        xMouse = 4 + 5, yMouse = r + 2 + entry * r + r / 2;
        Bouton[0] = 1;
    };
    auto doubleClick = [&](int entry) {
        // The previous call leaves the button down, so it is released and drawn first; each press
        // then reaches the dialog as a new one.
        Bouton[0] = 0;
        gi.DrawDialog(&d);
        click(entry);
        gi.DrawDialog(&d);
        Bouton[0] = 0;
        gi.DrawDialog(&d);
        click(entry);
        // Reset just before the last draw, so the choice read afterwards can only come from the
        // second press.
        gi.menuChoice = -1;
        return gi.DrawDialog(&d);
    };
    EXPECT_EQ(doubleClick(1), 5);  // the folder c
    EXPECT_EQ(gi.menuChoice, 111);
    EXPECT_EQ(f->folder, t.root + "/a/b/c");
    EXPECT_EQ(doubleClick(0), 5);  // ".."
    EXPECT_EQ(f->folder, t.root + "/a/b");
    // Files follow the folders in one numbering: with ".." and c listed, the first file is entry
    // 2.
    const int file = f->folders.count;  // the first file
    const std::string first = f->files.strings[0];
    EXPECT_EQ(doubleClick(file), 5);
    EXPECT_EQ(gi.menuChoice, 222);
    EXPECT_EQ(f->path, t.root + "/a/b/" + first);
    Bouton[0] = 0;

    // Typed paths: a folder lists it (111), an existing file becomes the path (222), else nothing.
    const struct {
        std::string typed;
        int choice;
        std::string folder;
    } typed[] = {{t.root + "/a", 111, t.root + "/a"},
                 {t.root + "/a/b/z.txt", 222, t.root + "/a/b"},
                 {t.root + "/nothing", -1, ""}};
    for (const auto& c : typed) {
        // Set again on every round, since an accepted path clears the focus.
        gi.focus = f.get();
        std::snprintf(f->edit, sizeof f->edit, "%s", c.typed.c_str());
        f->editLength = (int)c.typed.size();
        TabKeys[13] = 1;
        gi.menuChoice = -1;
        // Outside the 250 by 230 dialog, so the mouse touches no entry and only the key acts.
        xMouse = yMouse = 300;
        gi.DrawDialog(&d);
        EXPECT_EQ(gi.menuChoice, c.choice) << c.typed;
        if (c.choice > 0) {
            EXPECT_EQ(f->folder, c.folder);
            EXPECT_EQ(gi.focus, nullptr);
        }
        if (c.choice == 222) { EXPECT_EQ(f->path, c.typed); }
        TabKeys[13] = 0;
    }
    // The refused path does not check the focus, which may still point to f, and f is destroyed
    // before the toolkit.
    gi.focus = nullptr;
}
