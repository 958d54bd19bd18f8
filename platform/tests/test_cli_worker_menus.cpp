// Every item of the menu bar whose command runs on the command worker, chosen through
// `kestomar macro run` on a small object: each ends with its result or its message, never a signal
// (the voxel surfaces uploaded their texture from the worker, where no GL context is current, and
// the editor died with SIGSEGV, its unsaved work lost).
#include "platform/tests/cli_test_util.h"

#include "editor/commands.h"
#include "platform/app.h"
#include "platform/menus/menutables.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

struct WorkerItem {
    std::string path;  // as @menu reads it, the item by its position
    int id;
};

void collect(const MenuTable& t, const std::string& prefix, std::vector<WorkerItem>& items, std::set<int>& seen)
{
    for (int i = 0; i < t.count; i++) {
        const MenuEntry& e = t.entries[i];
        if (e.submenu) {
            collect(*e.submenu, prefix + e.submenu->title + ">", items, seen);
            continue;
        }
        if (!e.selector || e.id < 0 || !isNeededMultiThreadFunc(e.id)) continue;
        if (!seen.insert(e.id).second) continue;  // the same command under another title
        items.push_back({prefix + "#" + std::to_string(i), e.id});
    }
}

// Starts `kestomar macro run - NAME.mac` in a child process, its output to NAME.out and NAME.err.
// Its frames are small: they run the frame's hand-overs (a worker's texture uploaded on the GL
// context's thread), and nothing looks at them.
pid_t startChild(const std::string& name)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    if (!std::freopen((name + ".out").c_str(), "w", stdout) || !std::freopen((name + ".err").c_str(), "w", stderr))
        _exit(99);
    setvbuf(stdout, nullptr, _IOLBF, 0);  // what was printed before a signal stays
    ProgramHooks();  // the menu bar's among them
    std::vector<std::string> args = {"kestomar", "macro", "run", "-", name + ".mac", "--size", "160x100"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    const int code = cli_dispatch((int)argv.size(), argv.data());
    std::fflush(nullptr);
    _exit(code);
}

std::string text(const std::string& path)
{
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The blocks of a run's output, each ending with an @print's counts ("lines N" to "undo N").
std::vector<std::string> blocks(const std::string& out)
{
    std::vector<std::string> b;
    for (size_t from = 0, at = 0; (at = out.find("lines ", at)) != std::string::npos; at++) {
        if (at > 0 && out[at - 1] != '\n') continue;
        const size_t undo = out.find("undo ", at);
        size_t end = undo == std::string::npos ? std::string::npos : out.find('\n', undo);
        if (end == std::string::npos) end = out.size();
        b.push_back(out.substr(from, end - from));
        from = at = end;
    }
    return b;
}

// The texturings from the object's own topology and from the added quads size their patches
// against the object's diagonal: a sphere's atlas has 34 million texels, which a thin bar's few
// long faces make 0.8 million (a texture uploaded from the worker shows on both alike). They start
// from the bar, every other item from a small sphere.
bool barStart(int id) { return id == 16480 || id == 16601; }

int count(const std::string& block, const char* key)
{
    const size_t at = block.find(std::string("\n") + key + " ");
    return at == std::string::npos ? -1 : std::atoi(block.c_str() + at + std::strlen(key) + 2);
}

TEST(CliWorkerMenus, EveryWorkerItemEndsWithoutASignal)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::vector<WorkerItem> items;
    std::set<int> seen;
    for (const MenuTable* t : MAIN_MENUS) collect(*t, std::string(t->title) + ">", items, seen);
    ASSERT_GT(items.size(), 50u);
    // Three runs side by side, each item from a fresh scene of one object (a small sphere or a
    // thin bar, current and selected: barStart), then a print of the counts, so that each item's
    // end is seen in the output.
    constexpr int RUNS = 3;
    std::vector<std::vector<size_t>> share(RUNS);
    for (size_t k = 0; k < items.size(); k++) share[k % RUNS].push_back(k);
    pid_t children[RUNS];
    for (int r = 0; r < RUNS; r++) {
        std::string macro;
        for (size_t k : share[r]) {
            const char* object = barStart(items[k].id) ? "ADD CUBE 100.000 0.100 0.100" : "ADD SPHERE 4 8";
            macro += std::string("@fresh\n") + object + "\n@select world 0\n@menu " + items[k].path +
                     "\n@frame 3\n@print\n";
        }
        cli_test::write_text(("sweep" + std::to_string(r) + ".mac").c_str(), macro);
        children[r] = startChild("sweep" + std::to_string(r));
        ASSERT_GT(children[r], 0);
    }
    for (int r = 0; r < RUNS; r++) {
        const std::string name = "sweep" + std::to_string(r);
        int status = 0;
        ASSERT_EQ(waitpid(children[r], &status, 0), children[r]);
        const std::string out = text(name + ".out"), err = text(name + ".err");
        // An item that killed its run leaves the rest unprinted.
        const std::vector<std::string> b = blocks(out);
        const size_t done = std::min(b.size(), share[r].size());
        const WorkerItem* next = done < share[r].size() ? &items[share[r][done]] : nullptr;
        ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status) << " in "
                                          << (next ? next->path : "none") << " (command " << (next ? next->id : 0) << ")";
        EXPECT_LE(WEXITSTATUS(status), 1) << out << err;
        ASSERT_EQ(b.size(), share[r].size() + 1) << out;  // each item's counts and the last ones
        for (size_t i = 0; i < share[r].size(); i++) {
            const WorkerItem& w = items[share[r][i]];
            // The bar textured, with its new texture.
            if (barStart(w.id)) {
                EXPECT_NE(b[i].find("tooltip: RE-MODELIZE"), std::string::npos) << w.path << b[i];
                EXPECT_EQ(count(b[i], "textures"), 2) << w.path << b[i];
                continue;
            }
            // The voxel surfaces: the sphere rebuilt, with the new colour texture of its own.
            if (w.id < 16235 || w.id > 16238) continue;
            EXPECT_NE(b[i].find("tooltip: RE-MODELIZE"), std::string::npos) << w.path << b[i];
            EXPECT_GT(count(b[i], "faces"), 112) << w.path << b[i];
            EXPECT_EQ(count(b[i], "textures"), 2) << w.path << b[i];
        }
        // Every texture a worker filled was made on the GL context's thread.
        EXPECT_EQ(err.find("was not made"), std::string::npos) << err;
        for (const char* ext : {".mac", ".out", ".err"}) std::remove((name + ext).c_str());
    }
}

}  // namespace
