// The command vocabulary walked through the dispatcher: every ID that a menu action posts, and
// every command of the frame's dialog action codes, run as the frame runs it (RunCommand(666, id,
// 0)) on an empty scene with no dialog layer, reaches a case of a command family. The exceptions
// are listed: the four menu IDs that have no case by design, and the IDs whose families are still
// to be built, each with the title of the issue that builds them.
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

const char* const TOOL_MODES =
    "Tool modes and editor utilities: scene attributes, presets and mode toggles, tool toggles and deformers, "
    "panel textures and texture-strip clicks, macro view and object rebuilding, script and shader editor commands, "
    "snippets and clipboard, dialog launchers (subsystem 27)";

// The IDs without a case yet, by the issue that builds them (first to last, inclusive).
struct Unbuilt {
    int first, last;
    const char* issue;
};
const Unbuilt UNBUILT[] = {
    // Scene attributes, presets and mode toggles; script and shader editor commands; snippets,
    // value pastes and the shader clipboard; dialog launchers and export formats.
    {287, 287, TOOL_MODES},       {289, 289, TOOL_MODES},       {346, 346, TOOL_MODES},
    {451, 451, TOOL_MODES},       {492, 492, TOOL_MODES},       {494, 494, TOOL_MODES},
    {502, 502, TOOL_MODES},       {508, 508, TOOL_MODES},       {510, 510, TOOL_MODES},
    {524, 524, TOOL_MODES},       {565, 565, TOOL_MODES},       {574, 575, TOOL_MODES},
    {578, 579, TOOL_MODES},       {588, 588, TOOL_MODES},       {601, 601, TOOL_MODES},
    {612, 612, TOOL_MODES},       {616, 616, TOOL_MODES},       {633, 634, TOOL_MODES},
    {647, 647, TOOL_MODES},       {649, 649, TOOL_MODES},       {668, 668, TOOL_MODES},
    {673, 673, TOOL_MODES},       {686, 686, TOOL_MODES},       {689, 689, TOOL_MODES},
    {700, 700, TOOL_MODES},       {705, 705, TOOL_MODES},       {15003, 15003, TOOL_MODES},
    {15101, 15108, TOOL_MODES},   {15300, 15316, TOOL_MODES},   {15323, 15330, TOOL_MODES},
    {15505, 15508, TOOL_MODES},   {15515, 15518, TOOL_MODES},   {15581, 15582, TOOL_MODES},
    {15633, 15635, TOOL_MODES},   {15665, 15668, TOOL_MODES},   {15700, 15705, TOOL_MODES},
    {15719, 15719, TOOL_MODES},   {15728, 15728, TOOL_MODES},   {15730, 15731, TOOL_MODES},
    {15762, 15765, TOOL_MODES},   {15813, 15815, TOOL_MODES},   {15841, 15841, TOOL_MODES},
    {15847, 15848, TOOL_MODES},   {15850, 15850, TOOL_MODES},   {15852, 15857, TOOL_MODES},
    {16036, 16036, TOOL_MODES},   {16083, 16083, TOOL_MODES},   {16211, 16213, TOOL_MODES},
    {16239, 16239, TOOL_MODES},   {16283, 16286, TOOL_MODES},   {16367, 16368, TOOL_MODES},
    {16421, 16423, TOOL_MODES},   {16438, 16441, TOOL_MODES},   {16476, 16477, TOOL_MODES},
    {16482, 16483, TOOL_MODES},   {16492, 16492, TOOL_MODES},   {16494, 16496, TOOL_MODES},
    {16762, 16762, TOOL_MODES},   {16817, 16817, TOOL_MODES},   {16828, 16828, TOOL_MODES},
    {40098, 40098, TOOL_MODES},   {40161, 40161, TOOL_MODES},   {40171, 40171, TOOL_MODES},
    {40178, 40178, TOOL_MODES},   {40206, 40207, TOOL_MODES},   {58000, 58004, TOOL_MODES},
};

const char* unbuiltIssue(int id)
{
    for (const Unbuilt& u : UNBUILT)
        if (id >= u.first && id <= u.last) return u.issue;
    return nullptr;
}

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
        std::memcpy(current_path, keptPath, sizeof keptPath);
        std::system(("rm -rf '" + dir + "'").c_str());
        MeshCommandTest::TearDown();
    }
};

TEST_F(CommandTable, EveryIdReachesACase)
{
    std::set<int> ids(std::begin(DIALOG_ACTIONS), std::end(DIALOG_ACTIONS));
    for (const MenuAction& a : menu_actions) ids.insert(a.id);
    std::vector<int> built;  // listed as unbuilt, yet reaching a case: the list is to shrink
    for (const int id : ids) {
        memoryscene::Clear();
        modes();
        FreeUndo();
        InitUndo();
        ScriptEditClear();
        reached.clear();
        run(id);
        const bool none = std::find(std::begin(WITHOUT_CASE), std::end(WITHOUT_CASE), id) != std::end(WITHOUT_CASE);
        ASSERT_EQ(reached.count(id), 1u) << id << " came to no handler of the executor";
        const bool hasCase = reached[id];
        if (none) {
            EXPECT_FALSE(hasCase) << id << " has no case by design";
        } else if (const char* issue = unbuiltIssue(id)) {
            if (hasCase) built.push_back(id);
            (void)issue;
        } else {
            EXPECT_TRUE(hasCase) << id << " reaches no case of a command family";
        }
    }
    if (!built.empty()) {
        std::string list;
        for (int id : built) list += " " + std::to_string(id);
        std::printf("listed as unbuilt but reaching a case:%s\n", list.c_str());
    }
}

// Every listed ID is one of the vocabulary, so that the list names no command twice or none.
TEST_F(CommandTable, TheUnbuiltListNamesTheVocabulary)
{
    std::set<int> ids(std::begin(DIALOG_ACTIONS), std::end(DIALOG_ACTIONS));
    for (const MenuAction& a : menu_actions) ids.insert(a.id);
    for (const Unbuilt& u : UNBUILT) {
        EXPECT_LE(u.first, u.last);
        for (int id = u.first; id <= u.last; id++) EXPECT_TRUE(ids.count(id)) << id << " is not a command of the vocabulary";
    }
}

}  // namespace
