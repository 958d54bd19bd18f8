// The command vocabulary walked through the dispatcher: every ID that a menu action posts, and
// every command of the frame's dialog action codes, run as the frame runs it (RunCommand(666, id,
// 0)) on an empty scene with no dialog layer, reaches a handler of the executor: a case of a
// command family, a scene element, a boolean operation or a primitive's creation; the four menu
// IDs that have no case by design pass through the frame's steps alone.
#include "editor/commandids.h"
#include "editor/tests/meshcommandtests.h"

#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace meshcommandtests;

// The menu IDs that do nothing beyond the executor's preparation steps and common tail: "Open
// Tab", "Get Key", "Merge Closer Vertices" and "Parameters".
const int WITHOUT_CASE[] = {0, 239, 351, 541};

// The commands of the frame's dialog action codes that no menu action posts.
const int DIALOG_ACTIONS[] = {40172, 40173, 40174, 40175, 346, 15642};

// The walk's parts (each test takes one, in a process of its own).
constexpr int PARTS = 4;

// What the executor's case step saw, by ID: whether a family held the case.
std::map<int, bool> reached;

struct CommandTable : MeshCommandTest {
    char keptPath[sizeof current_path] = {};
    std::string dir;
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        // The commands that write files (texture quarters, reports) write them here.
        char pattern[] = "/tmp/kestomar-walk-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::memcpy(keptPath, current_path, sizeof keptPath);
        std::snprintf(current_path, sizeof current_path, "%s", pattern);
        ZOR_FILENAME[0] = 0;
        reached.clear();
        ExecutorCaseStep = [](int id, bool hasCase) { reached[id] = reached[id] || hasCase; };
    }
    void TearDown() override
    {
        ExecutorCaseStep = nullptr;
        // The views the walk opened, which would take the clicks of the program's later tests.
        TEXTURES_GALLERY = VIEW_REPLICATE_ADDED = VIEW_BANK_OBJECTS = 0;
        std::memcpy(current_path, keptPath, sizeof keptPath);
        std::system(("rm -rf '" + dir + "'").c_str());
        MeshCommandTest::TearDown();
    }
    // The walk in four parts of the sorted IDs, each a process of its own (the whole walk takes
    // most of a minute under the thread sanitizer).
    void walk(int part)
    {
        std::set<int> set(std::begin(DIALOG_ACTIONS), std::end(DIALOG_ACTIONS));
        for (const MenuAction& a : menu_actions) set.insert(a.id);
        const std::vector<int> ids(set.begin(), set.end());
        const size_t from = ids.size() * (size_t)part / PARTS, to = ids.size() * (size_t)(part + 1) / PARTS;
        ASSERT_LT(from, to);
        for (size_t k = from; k < to; k++) {
            const int id = ids[k];
            memoryscene::Clear();
            modes();
            FreeUndo();
            InitUndo();
            ScriptEditClear();
            reached.clear();
            run(id);
            const bool none = std::find(std::begin(WITHOUT_CASE), std::end(WITHOUT_CASE), id) != std::end(WITHOUT_CASE);
            ASSERT_EQ(reached.count(id), 1u) << id << " came to no handler of the executor";
            if (none)
                EXPECT_FALSE(reached[id]) << id << " has no case by design";
            else
                EXPECT_TRUE(reached[id]) << id << " reaches no case of a command family";
        }
    }
};

TEST_F(CommandTable, EveryIdReachesACasePart1) { walk(0); }
TEST_F(CommandTable, EveryIdReachesACasePart2) { walk(1); }
TEST_F(CommandTable, EveryIdReachesACasePart3) { walk(2); }
TEST_F(CommandTable, EveryIdReachesACasePart4) { walk(3); }

}  // namespace
