// The main menu bar built from its tables: the conventions over the whole bar (captions first and
// inert, no gaps, one ID per selector, every ID in the command vocabulary, none of the toolbar's),
// the menus' sizes and chosen entries, the modules and recent files taken from data, the title
// tables, rebuilding, and the actions that post no ID.
#include "platform/menus/mainmenu.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/commandids.h"
#include "editor/globals.h"
#include "editor/menuhooks.h"
#include "editor/modules.h"
#include "editor/options.h"
#include "editor/toolbarstate.h"
#include "platform/menus/menus.h"
#include "platform/menus/menutables.h"
#include "platform/shell/events.h"
#include "platform/shell/userfolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// Records a missing menu as a non-fatal failure and still returns null, so the table-driven loops
// can skip that path and go on with the rest.
bwMenu* menu(const std::string& path) {
    bwMenu* m = MenuByPath(MenuPathOf(path));
    EXPECT_NE(m, nullptr) << path;
    return m;
}

// The ID the item posts when chosen (-1: none), do_ID and do_EXEC restored.
int posted(const Item& it) {
    // Preset to -1 so that an action which posts nothing can be told from one that posts; the
    // value left by an earlier action must not be read as this one's.
    do_ID = -1;
    MenuRunAction(it.id);
    const int id = do_ID;
    // Cleared again so the posted command does not linger in the global for the next check.
    do_ID = -1;
    return id;
}

// The whole bar as text, one line per entry with its depth, title, id and state.
void dump(const bwMenu* m, int depth, std::string* out) {
    for (int i = 0; i < m->count; i++) {
        const Item& it = m->items[i];
        // An item's id is an index into theMenu->actions, not the command's ID, which stands in
        // the action's entry. Captions and submenu items carry -1 and must not be used as an
        // index.
        const int id = it.id >= 0 && theMenu ? theMenu->actions[it.id].entry->id : -1;
        *out += std::string(depth, ' ') + it.text + " " + std::to_string(id) + (it.enabled ? "" : " caption") + "\n";
        // Depth first, one more space per level, so a submenu's lines follow the item that opens
        // it and a change of nesting alone alters the text.
        if (it.submenu) dump(it.submenu, depth + 1, out);
    }
}

// Returns text of its own, which stays usable after a rebuild has released the menus it was read
// from.
std::string dumpBar() {
    std::string s;
    dump(&theMenu->bar, 0, &s);
    return s;
}

// An empty first character marks a slot as free. The bar does not change until UpdateMainMenuC
// runs again.
void clearRecent() {
    for (char* r : RecentFiles) r[0] = 0;
}

// The bar is built from global tables that all tests share, so the recent files and modules are
// emptied before each test and again after it. In both places the rebuild comes last, because it
// reads those tables as they stand at that moment.
struct MainMenu : testing::Test {
    void SetUp() override {
        clearRecent();
        nModulesApp = 0;
        MenusHooks();
        UpdateMainMenuC();
    }
    void TearDown() override {
        clearRecent();
        nModulesApp = 0;
        do_ID = -1;
        do_EXEC = -1;
        UpdateMainMenuC();
    }
};

// Every menu below the bar, with its path.
void walk(const bwMenu* m, const std::string& path, std::vector<std::pair<std::string, const bwMenu*>>* out) {
    // A menu is pushed before its submenus, so parents come first. The pointers belong to the
    // current bar and hold only until the next UpdateMainMenuC.
    out->push_back({path, m});
    for (int i = 0; i < m->count; i++)
        if (m->items[i].submenu) walk(m->items[i].submenu, path + ">" + m->items[i].text, out);
}

}  // namespace

TEST_F(MainMenu, ConventionsOverTheWholeBar) {
    const bwMenu& bar = theMenu->bar;
    const char* const titles[] = {"Kestomar", "Files", "Edition", "Viewing", "Scripting", "Textures", "Lighting",
                                  "Bank & Replicates", "World Objects", "Additionnals", "Impostors", "Miscellaneous",
                                  "More Metry", "?"};
    // Fatal on purpose: the loop below uses the bar's count to index the fourteen titles.
    ASSERT_EQ(bar.count, 14);
    std::vector<std::pair<std::string, const bwMenu*>> menus;
    for (int i = 0; i < bar.count; i++) {
        EXPECT_STREQ(bar.items[i].text, titles[i]);
        ASSERT_NE(bar.items[i].submenu, nullptr);
        walk(bar.items[i].submenu, titles[i], &menus);
    }
    // Counts the menus at every depth below the bar, not the bar itself. Modules and recent files
    // add items to menus that stand there even when empty, so they would not change this number.
    EXPECT_EQ(menus.size(), 151u);
    std::set<int> toolbar;
    for (const ToolbarButton& b : buttons) toolbar.insert(b.command);
    // The first ID met for each selector; later items with the same selector are compared with it.
    std::map<std::string, int> bySelector;
    int commands = 0;
    for (const auto& [path, m] : menus) {
        // Stops the test on an empty menu, since the caption check reads items[0].
        ASSERT_GE(m->count, 1) << path;
        EXPECT_EQ(std::strncmp(m->items[0].text, "__", 2), 0) << path;
        for (int i = 0; i < m->count; i++) {
            const Item& it = m->items[i];
            const std::string where = path + " @" + std::to_string(i);
            // Submenu items are dealt with first: they have no action either, but they are not
            // captions and may be enabled.
            if (it.submenu) {
                EXPECT_EQ(it.id, -1) << where;
                continue;
            }
            if (std::strncmp(it.text, "__", 2) == 0) {
                // A caption: verbatim, inert, never chosen.
                EXPECT_FALSE(it.enabled) << where;
                EXPECT_EQ(it.id, -1) << where;
                continue;
            }
            // From here on the item must be a command; the index is checked before it is used on
            // the actions.
            ASSERT_GE(it.id, 0) << where;
            EXPECT_TRUE(it.enabled) << where;
            const MenuItemAction& a = theMenu->actions[it.id];
            ASSERT_NE(a.entry->selector, nullptr) << where;
            const std::string selector = a.entry->selector;
            // Counted before the entries without an ID are skipped, so that the total can be held
            // against the number of actions at the end.
            commands++;
            // A negative ID in the entry marks a command that acts directly instead of posting.
            // Only these three selectors may do so, and they stay out of the checks on IDs below.
            if (a.entry->id < 0) {
                EXPECT_TRUE(selector == "quit_app:" || selector == "id_tutos:" || selector == "id_online:") << where;
                continue;
            }
            // One ID per selector wherever it stands; the vocabulary's ID; none of the toolbar's.
            auto [seen, fresh] = bySelector.insert({selector, a.entry->id});
            // insert leaves an existing pair alone and returns it, so a second item with the same
            // selector is compared with the ID of the first.
            EXPECT_EQ(seen->second, a.entry->id) << where << " " << selector;
            EXPECT_EQ(MenuActionId(selector.c_str()), a.entry->id) << where << " " << selector;
            EXPECT_EQ(toolbar.count(a.entry->id), 0u) << where;
            // Runs the action for real, which shows that the item's index leads to the same entry
            // that was just inspected.
            EXPECT_EQ(posted(it), a.entry->id) << where;
        }
    }
    // Without recent files or modules every other command stands in the bar.
    EXPECT_EQ(commands, (int)theMenu->actions.size());
    // Positions have no gaps: the toolkit menus hold exactly their tables' entries.
    for (const MenuTable* t : MAIN_MENUS) EXPECT_EQ(MenuByPath({t->title})->count, t->count) << t->title;
}

TEST_F(MainMenu, MenusAndTheirEntries) {
    const struct {
        const char* path;
        int count;
    } sizes[] = {{"Kestomar", 4},
                 {"Files", 18},
                 {"Files>Export", 22},
                 {"Files>Images", 8},
                 {"Files>Recent Files", 1},
                 {"Edition", 19},
                 {"Viewing", 12},
                 {"Scripting", 23},
                 {"Textures", 31},
                 {"Textures>Pack Textures", 5},
                 {"Lighting", 21},
                 {"Bank & Replicates", 8},
                 {"World Objects", 31},
                 {"World Objects>Create Shaped", 4},
                 {"Additionnals", 18},
                 {"Additionnals>Setup Lights>Spot Light", 10},
                 {"Additionnals>Manage L.O.D.", 7},
                 {"Impostors", 23},
                 {"Miscellaneous", 30},
                 {"More Metry", 31},
                 {"More Metry>Fit ICP Full", 2},
                 {"?", 8}};
    // The counts include the caption at position 0, so "Files>Recent Files" with 1 has no file in
    // it.
    for (const auto& s : sizes)
        if (bwMenu* m = menu(s.path)) {
            EXPECT_EQ(m->count, s.count) << s.path;
        }

    // Entries by position: title and the ID they post (-1: a caption or submenu item, -2: none).
    const struct {
        // Entries are found by position because titles repeat: "Edit" stands twice in "Scripting",
        // posting 40002 at position 1 and 453 at position 5.
        const char* path;
        int position;
        // Null leaves the title unchecked.
        const char* title;
        // -3 asks only that some ID of 0 or more is posted, whichever it is.
        int id;
    } entries[] = {
        {"Kestomar", 3, "Quit", -2},
        {"Files", 1, "New...", 40084},
        {"Scripting", 1, "Edit", 40002},
        {"Scripting", 5, "Edit", 453},
        {"Scripting>Written Script Templates", 6, "Alpha-Beta auto script", 15104},
        {"Scripting>Written Script Templates", 7, "Simple Physic auto script", 15102},
        {"Textures>Pack Textures", 1, "Pack to Resolution", -1},
        {"Textures>Pack Textures", 4, "Pack to Three-Quarter", -1},
        {"Lighting>Load Colors", 3, "Color Preset 3", 16102},
        {"Lighting>Save Colors", 3, "Color Preset 3", 16106},
        {"World Objects>Create Grid", 5, "_____________________", -1},
        {"World Objects>Create Grid", 6, "From Selected", -3},
        {"World Objects>Create Shaped>Shape", 5, "From Selected", -3},
        {"World Objects>Create Shaped", 1, "Basic", -1},
        {"World Objects>Create Shaped", 3, "Sampled", -1},
        {"Additionnals>Manage L.O.D.", 4, "__More_____________", -1},
        {"Additionnals>Manage L.O.D.", 5, "Delete L.O.D.", 15830},
        {"Additionnals>Manage L.O.D.", 6, "All L.O.D.", -1},
        {"Impostors>Visual Impostors>Mesh Populate>Mesh Populate", 1, "Vertex Impostor Mesh", 16712},
        {"Miscellaneous>Random Perturbation", 1, nullptr, 15691},
        {"Miscellaneous>Random Perturbation", 2, nullptr, 15688},
        {"Miscellaneous>Random Perturbation", 3, nullptr, 15689},
        {"Miscellaneous>Random Perturbation", 4, nullptr, 15690},
        {"Miscellaneous>Inside Faces", 3, "Alteration Inside", -1},
        {"Miscellaneous>Inside Faces", 4, "Rotation Objects Inside (Randomly)", 15837},
        {"Miscellaneous>Inside Faces", 5, "Replace Inside", -1},
        {"More Metry>Fit ICP Full", 1, "Fit Nearest Orientation/Translation", 16754},
        {"More Metry>Remodelize by Delaunay>Delaunay", 1, nullptr, 16300},
        {"More Metry>Remodelize by Delaunay>Delaunay", 2, nullptr, 16301},
        {"More Metry>Remodelize by Delaunay>Delaunay", 3, nullptr, 16302},
        {"More Metry>Remodelize by Delaunay>Delaunay", 4, nullptr, 16303},
        {"More Metry>Remodelize by Delaunay>Delaunay", 5, nullptr, 16397},
        {"More Metry>Remodelize by Delaunay>Delaunay", 6, nullptr, 16398},
        {"?", 1, "Settings", 296},
        {"?", 7, "About", 686},
    };
    for (const auto& e : entries) {
        bwMenu* m = menu(e.path);
        if (!m) continue;
        ASSERT_LT(e.position, m->count) << e.path;
        const Item& it = m->items[e.position];
        if (e.title) {
            EXPECT_STREQ(it.text, e.title) << e.path << " @" << e.position;
        }
        if (e.id == -1) {
            // Here -1 is compared with the item's action index: the entry has nothing to run, so
            // it is not passed to posted.
            EXPECT_EQ(it.id, -1) << e.path << " @" << e.position;
        } else if (e.id == -2) {
            ASSERT_GE(it.id, 0);
            // Unlike the -1 case the item does have an action, checked just above; running it
            // leaves do_ID untouched.
            EXPECT_EQ(posted(it), -1) << e.path << " @" << e.position;
        } else if (e.id == -3) {
            EXPECT_GE(posted(it), 0) << e.path << " @" << e.position;
        } else {
            EXPECT_EQ(posted(it), e.id) << e.path << " @" << e.position;
        }
    }
    // The Delaunay levels run from "(low)" to "(ultra max)"; the four Delaunay submenus hold six each.
    for (const char* d : {"Delaunay", "Delaunay Texture", "Delaunay Color", "Delaunay Re-Mapping"})
        if (bwMenu* m = menu(std::string("More Metry>Remodelize by Delaunay>") + d)) {
            // Seven entries are the caption and the six levels.
            EXPECT_EQ(m->count, 7) << d;
        }
    // The sprite sizes: the star bones' from 256 to 1536, the stars' and the boxes' from 128 to 1024.
    const struct {
        const char* path;
        int sizes[4];
    } sprites[] = {{"Impostors>Visual Impostors>Star Bones Sprites", {256, 512, 1024, 1536}},
                   {"Impostors>Visual Impostors>Star Sprites", {128, 256, 512, 1024}},
                   {"Impostors>Visual Impostors>Bounding Boxes", {128, 256, 512, 1024}}};
    for (const auto& s : sprites) {
        bwMenu* m = menu(s.path);
        if (!m) continue;
        ASSERT_EQ(m->count, 5) << s.path;
        for (int k = 0; k < 4; k++) {
            // Item 0 is the caption, so size k belongs to item k + 1. For the star bones k = 0
            // means that item 1 has to end in "(256)"; whatever precedes the size is not checked.
            const std::string title = m->items[k + 1].text, size = "(" + std::to_string(s.sizes[k]) + ")";
            EXPECT_EQ(title.substr(title.size() - size.size()), size) << s.path;
        }
    }
    // Paths as the command line writes them.
    EXPECT_EQ(MenuPathOf("Files>Export"), (std::vector<std::string>{"Files", "Export"}));
    EXPECT_EQ(MenuPathOf("?"), (std::vector<std::string>{"?"}));
    // A closing separator yields an empty last part rather than being dropped.
    EXPECT_EQ(MenuPathOf("Files>"), (std::vector<std::string>{"Files", ""}));
}

TEST_F(MainMenu, ModulesFromTheTitleTables) {
    // No module: the caption alone.
    bwMenu* m = menu("Kestomar>Modules");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->count, 1);
    EXPECT_STREQ(m->items[0].text, "__Modules______________________________");

    // 301 characters with a distinct last one, so that the check below can tell which end of the
    // title survives the cut.
    std::string longName(300, 'm');
    longName += "Z";
    nModulesApp = 3;
    std::snprintf(ModulesApp[0].name, sizeof ModulesApp[0].name, "%s", "Bump Mapping");
    std::snprintf(ModulesApp[1].name, sizeof ModulesApp[1].name, "%s", "Leaves");
    std::snprintf(ModulesApp[2].name, sizeof ModulesApp[2].name, "%s", longName.c_str());
    UpdateMainMenuC();
    // The title table keeps the full name; only the text of the menu item is shortened.
    EXPECT_EQ(MODULEFILES[0], "Bump Mapping");
    EXPECT_EQ(MODULEFILES[2], longName);
    // Looked up again because the rebuild released the bar that the earlier pointer belonged to.
    m = menu("Kestomar>Modules");
    ASSERT_EQ(m->count, 4);
    EXPECT_STREQ(m->items[1].text, "Bump Mapping");
    EXPECT_STREQ(m->items[2].text, "Leaves");
    // A long title is cut for display; its item still starts its own module.
    EXPECT_EQ((int)std::strlen(m->items[3].text), MENU_TITLE_SHOWN);
    EXPECT_EQ(std::string(m->items[3].text).substr(0, 3), "...");
    EXPECT_EQ(std::string(m->items[3].text).back(), 'Z');
    for (int position = 1; position <= 3; position++) {
        do_EXEC = -1;
        do_ID = -1;
        MenuRunAction(m->items[position].id);
        // The caption takes position 0, so the item at position 3 starts module 2. Modules are
        // started through do_EXEC and leave do_ID alone.
        EXPECT_EQ(do_EXEC, position - 1);
        EXPECT_EQ(do_ID, -1);
    }
    // The table takes at most 128 modules.
    nModulesApp = MODULES_APP;
    for (int i = 0; i < MODULES_APP; i++) std::snprintf(ModulesApp[i].name, sizeof ModulesApp[i].name, "M%d", i);
    UpdateMainMenuC();
    m = menu("Kestomar>Modules");
    // The caption and 128 modules; the last item, at position 128, starts module 127.
    ASSERT_EQ(m->count, 129);
    MenuRunAction(m->items[128].id);
    EXPECT_EQ(do_EXEC, 127);
    EXPECT_EQ(NUMBER[127], "127");
}

TEST_F(MainMenu, RecentFilesPostTheirSlots) {
    // No file, some, and all ten slots filled.
    for (int n : {0, 3, 10}) {
        clearRecent();
        // Slot k is named level k + 1, so that the number in the path equals the item's position
        // after the caption.
        for (int k = 0; k < n; k++) std::snprintf(RecentFiles[k], OPTIONS_TEXT_SIZE, "/scenes/level%d.zor", k + 1);
        UpdateMainMenuC();
        bwMenu* m = menu("Files>Recent Files");
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->count, n + 1) << n;
        EXPECT_STREQ(m->items[0].text, "__ten last recent files______________________________");
        for (int k = 1; k <= n; k++) {
            EXPECT_EQ(std::string(m->items[k].text), "/scenes/level" + std::to_string(k) + ".zor");
            // Slot s posts 1464 + s, and item k shows slot k - 1: item 1 posts 1464 and item 10
            // posts 1473.
            EXPECT_EQ(posted(m->items[k]), 1463 + k);
        }
        // The table mirrors all ten slots, free ones included, whereas the menu leaves the free
        // ones out.
        for (int k = 0; k < 10; k++) EXPECT_EQ(RECENTFILES[k], RecentFiles[k]);
    }
    // A free slot between filled ones: the later item keeps its slot's ID; a long path is cut for
    // display and still posts its slot.
    clearRecent();
    std::snprintf(RecentFiles[0], OPTIONS_TEXT_SIZE, "/a.zor");
    const std::string deep = "/" + std::string(200, 'd') + "/b.zor";
    std::snprintf(RecentFiles[4], OPTIONS_TEXT_SIZE, "%s", deep.c_str());
    UpdateMainMenuC();
    bwMenu* m = menu("Files>Recent Files");
    ASSERT_EQ(m->count, 3);
    EXPECT_EQ(posted(m->items[1]), 1464);
    // Slot 4 is shown at position 2 but posts 1464 + 4 = 1468. An ID worked out from the position
    // would give 1465 and open the wrong slot.
    EXPECT_EQ(posted(m->items[2]), 1468);
    EXPECT_EQ((int)std::strlen(m->items[2].text), MENU_TITLE_SHOWN);
    // The last six characters shown are the file's name: the cut takes from the front of the 207
    // character path.
    EXPECT_EQ(std::string(m->items[2].text).substr(MENU_TITLE_SHOWN - 6), "/b.zor");
}

TEST_F(MainMenu, RebuildsGiveTheSameBarAndReleaseThePreviousOne) {
    std::snprintf(RecentFiles[0], OPTIONS_TEXT_SIZE, "/a.zor");
    nModulesApp = 1;
    std::snprintf(ModulesApp[0].name, sizeof ModulesApp[0].name, "%s", "Leaves");
    UpdateMainMenuC();
    const std::string first = dumpBar();
    // The counter runs on across tests, so only the difference is compared.
    const int builds = MainMenuBuilds;
    for (int i = 0; i < 1000; i++) UpdateMainMenuC();
    EXPECT_EQ(MainMenuBuilds, builds + 1000);
    // However many times the bar is rebuilt, a single one remains.
    EXPECT_EQ(MainMenuBarsAlive, 1);
    EXPECT_EQ(dumpBar(), first);
    EXPECT_EQ(menu("Kestomar>Modules")->count, 2);
    EXPECT_EQ(menu("Files>Recent Files")->count, 2);
}

TEST_F(MainMenu, ElementNamesAreTakenUpToThirtyTwo) {
    // The listing holds pointers, so they are saved here and put back at the end; the names
    // written by the test live in a static array of their own.
    char* kept[FOLDER_NAMES];
    const int keptCount = n_array_elements;
    std::memcpy(kept, array_elements, sizeof kept);
    static char names[40][24];
    // The counts go down so that each pass has to clear titles left by the one before: with 5
    // names, those from index 5 on must be empty although the pass with 40 filled them.
    for (int n : {40, 5, 0}) {
        for (int j = 0; j < n; j++) {
            std::snprintf(names[j], sizeof names[j], "element%d", j);
            array_elements[j] = names[j];
        }
        n_array_elements = n;
        UpdateMainMenuC();
        // The count is not capped: with 40 names it says 40, though only the first ELEMENT_TITLES
        // are copied. Code that walks the titles by this count needs that bound as well.
        EXPECT_EQ(nNSSTRINGS, n);
        for (int j = 0; j < ELEMENT_TITLES; j++)
            EXPECT_EQ(NSSTRINGS[j], j < n ? "element" + std::to_string(j) : "") << n << " " << j;
    }
    // Only the listing is restored here; the titles follow when TearDown rebuilds.
    std::memcpy(array_elements, kept, sizeof kept);
    n_array_elements = keptCount;
}

TEST_F(MainMenu, ActionsThatPostNoId) {
    std::vector<std::string> opened;
    // MenuOpenURL is a plain function pointer, and only a lambda without captures converts to one,
    // so the lambda reaches the local list through this static.
    static std::vector<std::string>* sink;
    sink = &opened;
    bool (*keptOpen)(const char*) = MenuOpenURL;
    // Stands in for the real opener, so the test records addresses and opens nothing.
    MenuOpenURL = [](const char* url) {
        sink->push_back(url);
        return true;
    };
    const std::string keptAddress = OnlineAddress;
    const int keptQuit = ShellQuit.load();

    bwMenu* help = menu("?");
    do_ID = -1;
    MenuRunAction(help->items[3].id);  // Tutorials
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::string("file://") + parentdir + "/Tutorials/index.html");
    OnlineAddress.clear();
    MenuRunAction(help->items[5].id);  // Kestomar Online, no address: nothing opens
    EXPECT_EQ(opened.size(), 1u);
    OnlineAddress = "https://example.invalid/kestomar";
    // The same item now opens the new address with no rebuild between, so the address is read when
    // the action runs and not when the bar is built.
    MenuRunAction(help->items[5].id);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], OnlineAddress);
    EXPECT_EQ(do_ID, -1);

    // Quit takes the shell's quit path.
    ShellQuit.store(0);
    MenuRunAction(menu("Kestomar")->items[3].id);
    EXPECT_EQ(ShellQuit.load(), 1);
    EXPECT_EQ(do_ID, -1);
    // Indexes outside the bar's actions do nothing.
    MenuRunAction(-1);
    MenuRunAction(1 << 20);
    EXPECT_EQ(do_ID, -1);

    // TearDown does not cover these globals, so they are put back here.
    ShellQuit.store(keptQuit);
    OnlineAddress = keptAddress;
    MenuOpenURL = keptOpen;
}

TEST_F(MainMenu, StartUpRefillsTheTitles) {
    // The element listing and the module listing end by refreshing the titles through the hook.
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string root = std::string(cwd) + "/menus_startup";
    ASSERT_EQ(std::system(("rm -rf " + root + " && mkdir -p " + root + "/bundle/data/Elements " + root + "/Modules").c_str()), 0);
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before the folder is listed.
    for (int j = 0; j < 3; j++) std::ofstream(root + "/bundle/data/Elements/e" + std::to_string(j) + ".3d") << "x";
    {
        std::string header(360, '\0');
        header[336] = 1;
        // The quoted title follows directly after the 360 header bytes; the menu shows it without
        // its quotes.
        std::ofstream(root + "/Modules/disc.zor", std::ios::binary) << header + "\"Disc Tool\"";
    }
    char keptBundle[1024], keptExe[1024];
    std::memcpy(keptBundle, bundleurl, sizeof keptBundle);
    std::memcpy(keptExe, ExecutablePath, sizeof keptExe);
    // Both folders have to be redirected before the listings run: the elements are found under
    // bundleurl and the modules under ExecutablePath.
    std::snprintf(bundleurl, sizeof bundleurl, "%s/bundle", root.c_str());
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", root.c_str());
    LoadElementsFolder();
    // Checked before any explicit rebuild, so the count can only come from the refresh that the
    // listing itself sets off.
    EXPECT_EQ(nNSSTRINGS, 3);
    InitModules();
    UpdateMainMenuC();
    bwMenu* m = menu("Kestomar>Modules");
    ASSERT_EQ(m->count, 2);
    EXPECT_STREQ(m->items[1].text, "Disc Tool");
    std::memcpy(bundleurl, keptBundle, sizeof keptBundle);
    std::memcpy(ExecutablePath, keptExe, sizeof keptExe);
    // Listed again with the real path back in place, so that the three test elements do not stay
    // in the shared tables.
    LoadElementsFolder();
    std::system(("rm -rf " + root).c_str());
}
