// The context menus built from their tables: the structural rules over every kind (captions inert,
// one ID per selector and every ID in the vocabulary, submenus titled as their tables), the quoted
// entries of each menu by position, the variants that must be equal entry by entry, the element
// names, the script item list (its well-formed shapes and the malformed ones, which open nothing),
// MyUI after a menu closes, and the popup driven by synthetic clicks and keys in a headless window.
#include "platform/menus/contextmenu.h"

#include "core/framestate.h"
#include "editor/commandids.h"
#include "editor/globals.h"
#include "editor/modules.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/menus/chrome.h"
#include "platform/menus/contexttables.h"
#include "platform/menus/mainmenu.h"
#include "platform/menus/menus.h"
#include "platform/menus/menutables.h"
#include "platform/shell/events.h"
#include "platform/shell/window.h"
#include "render/tests/renderdevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

// Named: the tests of this folder share one compilation unit.
namespace contextmenus {

// Both are negative so that neither can equal a posted command ID. Zero would not do as a marker,
// since "Parameters" of kind 551 posts 0.
constexpr int CAPTION = -1, SUBMENU = -2;

// Fills the element names the "Elements" submenu is built from: n = 3 gives "element1" to
// "element3". The buffer is static, so the text outlives the call however NSSTRINGS holds it.
void setElements(int n) {
    static char names[40][16];
    for (int k = 0; k < 40; k++) std::snprintf(names[k], sizeof names[k], "element%d", k + 1);
    // The count is stored uncapped. With n = 40 it exceeds the 32 items a menu shows, which is the
    // case ElementNames relies on.
    nNSSTRINGS = n;
    // Slots from n on are emptied, so a shorter list leaves no name of a longer one behind; the
    // loop stops at ELEMENT_TITLES however large n is.
    for (int k = 0; k < ELEMENT_TITLES; k++) NSSTRINGS[k] = k < n ? names[k] : "";
}

// The root returned is a member of AppView.theMenu, not a copy, so callers finish with one menu
// before they build the next. It suits kinds that build: after a refused script list theMenu is
// null, and such lists are tested through buildMenu directly.
bwMenu* built(int kind) {
    EXPECT_TRUE(AppView.buildMenu(kind)) << kind;
    return &AppView.theMenu->bar;
}

// What an item is: the ID it posts, CAPTION or SUBMENU.
int what(const Item& it) {
    // The submenu is tested before the id, so an item with a submenu is reported as SUBMENU
    // whatever its id holds.
    if (it.submenu) return SUBMENU;
    // An item without an action counts as a caption, which also covers a disabled item of a script
    // list (id -1).
    if (it.id < 0) return CAPTION;
    // The item's own id is not a command ID: it is an index into theMenu->actions, and the entry
    // found there holds the ID that is posted.
    return AppView.theMenu->actions[it.id].entry->id;
}

// The path is a run of titles joined by ">", as in "Create>Misc"; an empty path is the root
// itself. A missing menu is recorded as a failure but still comes back as null, since EXPECT does
// not stop the test.
bwMenu* at(bwMenu* root, const std::string& path) {
    if (path.empty()) return root;
    bwMenu* m = MenuByPathFrom(root, MenuPathOf(path));
    EXPECT_NE(m, nullptr) << path;
    return m;
}

// Writes one line per item: a space per level of depth, the title, the value of what() and the
// selector, for example "Set Exterior 559 id_create_setexterior:". With the selector in the line,
// two menus of equal titles and IDs still differ when an action differs.
void dump(const bwMenu* m, int depth, std::string* out) {
    for (int i = 0; i < m->count; i++) {
        const Item& it = m->items[i];
        // An item with a negative id has no action to look up, so its selector is left empty; a
        // caption's line ends in "-1 " and nothing more.
        const std::string sel = it.id >= 0 ? AppView.theMenu->actions[it.id].entry->selector : "";
        *out += std::string(depth, ' ') + it.text + " " + std::to_string(what(it)) + " " + sel + "\n";
        // The submenu's lines follow their parent's, one space deeper, so the same items nested
        // differently give a different text.
        if (it.submenu) dump(it.submenu, depth + 1, out);
    }
}

// Returns text and not a menu, because every build goes through the one AppView.theMenu: two kinds
// can be compared only if the first is copied out before the second is built.
std::string dumpOf(int kind, const std::string& path = "") {
    std::string s;
    dump(at(built(kind), path), 0, &s);
    return s;
}

// Leaves, captions and submenus below a menu.
void count(const bwMenu* m, int* leaves, int* captions, int* submenus) {
    // Adds to the three counters without resetting them, so the caller sets them to zero first and
    // may sum several menus. A submenu counts once itself and then through its contents.
    for (int i = 0; i < m->count; i++) {
        const int w = what(m->items[i]);
        if (w == SUBMENU) {
            ++*submenus;
            count(m->items[i].submenu, leaves, captions, submenus);
        } else {
            // Whatever is neither a submenu nor a caption is a leaf, a command with ID 0 included.
            ++*(w == CAPTION ? captions : leaves);
        }
    }
}

// Three element names are set before each test so that "Elements" has items. The globals the menus
// post into go back to -1 afterwards, because tests read -1 as "nothing posted" and a value left
// over would spoil the next one.
struct ContextMenus : testing::Test {
    void SetUp() override { setElements(3); }
    void TearDown() override {
        setElements(0);
        do_ID = -1;
        SCENEMODULEACT = -1;
        contextmenuvalue = -1;
    }
};

// Every kind: captions begin with "__" and cannot be chosen; every command item posts the ID its
// selector posts in the vocabulary; no menu but "Elements" is empty; no action is outside the
// vocabulary. Every submenu entry of every table bears its table's title.
void walk(const bwMenu* m, int kind, const std::string& where, std::set<std::string>* selectors) {
    // Recurses through a built menu; where is the path so far and serves the failure messages,
    // while selectors gathers the distinct selectors met.
    for (int i = 0; i < m->count; i++) {
        const Item& it = m->items[i];
        // This string hides the function at() inside the loop.
        const std::string at = where + ">" + it.text;
        if (it.submenu) {
            EXPECT_TRUE(it.enabled) << kind << at;
            // "Elements" is excused because its items come from the element names, and with none
            // set it is rightly empty.
            EXPECT_TRUE(it.submenu->count > 0 || std::string(it.text) == "Elements") << kind << at;
            walk(it.submenu, kind, at, selectors);
        } else if (it.id < 0) {
            // rfind with position 0 can match at the very start only, so this is a "begins with"
            // test: 0 means the title starts with "__".
            EXPECT_EQ(std::string(it.text).rfind("__", 0), 0u) << kind << at;
            EXPECT_FALSE(it.enabled) << kind << at;
        } else {
            const MenuEntry* e = AppView.theMenu->actions[it.id].entry;
            // A null selector must stop here, before it is looked up and made into a string below.
            // ASSERT leaves just this call of walk; the calls above it go on with their next item.
            ASSERT_NE(e->selector, nullptr);
            EXPECT_TRUE(it.enabled) << kind << at;
            // The converse of the caption rule: a command whose title began with "__" would look
            // like a caption yet be choosable.
            EXPECT_NE(std::string(it.text).rfind("__", 0), 0u) << kind << at;
            // The table's ID must agree with the vocabulary's for the same selector. As this runs
            // for every kind, one selector cannot post two different IDs in two menus.
            EXPECT_EQ(MenuActionId(e->selector), e->id) << kind << at << " " << e->selector;
            selectors->insert(e->selector);
        }
    }
}

// Walks the constant tables and not the built menu, since the two titles compared here, the
// entry's and its table's own, are both still to be seen there.
void titles(const MenuTable& t, int* tables) {
    ++*tables;
    for (int i = 0; i < t.count; i++)
        if (t.entries[i].submenu) {
            // The texts are compared, not the pointers: the two titles may be separate strings.
            EXPECT_STREQ(t.entries[i].title, t.entries[i].submenu->title) << t.title;
            titles(*t.entries[i].submenu, tables);
        }
}

TEST_F(ContextMenus, StructuralRulesHoldOverEveryKind) {
    // Declared outside the loop, so the set grows over all kinds and the size checked at the end
    // is that of their union.
    std::set<std::string> selectors;
    for (int kind : CONTEXT_KIND_LIST) {
        // ASSERT and not EXPECT, because the table is dereferenced further down.
        ASSERT_NE(ContextMenuTable(kind), nullptr) << kind;
        // A mask of 0 in an entry means "every kind", so a kind whose bit were 0 could not be
        // singled out by an entry.
        EXPECT_NE(ContextKindBit(kind), 0u);
        bwMenu* root = built(kind);
        EXPECT_GT(root->count, 0) << kind;
        walk(root, kind, std::to_string(kind), &selectors);
        int tables = 0;
        titles(*ContextMenuTable(kind), &tables);
    }
    // A lower bound on distinct selectors: without it the rules above would also pass if the menus
    // had lost most of their items.
    EXPECT_GT(selectors.size(), 800u);
    // A kind without a table opens the empty "Contextual Menu"; -1 and 666666 have none either.
    for (int kind : {0, 104, 3998, 59008, -1}) {
        // A missing table is not a build failure: built() still expects buildMenu to return true
        // for these kinds, unlike for a malformed script list.
        EXPECT_EQ(ContextMenuTable(kind), nullptr);
        EXPECT_EQ(built(kind)->count, 0) << kind;
    }
}

// One expected item. The path leads from the root by titles joined with ">", and is empty for the
// root; a step "#N" goes by position, for titles that occur twice in one menu, such as "Jungle
// Sided" at 5 and 8.
struct Case {
    int kind;
    const char* path;
    // Counted from 0 with captions included, so adding or removing a caption shifts the rows after
    // it.
    int pos;
    const char* title;
    int id;  // the ID posted, CAPTION or SUBMENU
};

// The entries the menus' descriptions quote, by kind, menu and position.
const Case CASES[] = {
    // The head; "Elements" at 24 (world variant) or 25 (added objects); 311 is the world variant.
    {105, "", 0, "Undo", 40086},
    {105, "", 1, "__New__________________________", CAPTION},
    {330, "", 1, "__New____________________________________", CAPTION},
    {105, "", 2, "Create", SUBMENU},
    {105, "Create", 18, "Misc", SUBMENU},
    {105, "Create", 24, "Elements", SUBMENU},
    {105, "Create", 26, "Artist Mesh", 490},
    {312, "Create", 23, "Impostor", 15831},
    {312, "Create", 25, "Elements", SUBMENU},
    {59007, "Create", 25, "Elements", SUBMENU},
    {311, "Create", 26, "Artist Mesh", 490},
    {105, "Create>Misc", 5, "Object Replicate", 15320},
    {105, "Create>Elements", 0, "element1", 1500},
    // Object settings.
    {105, "Set", 3, "Set Exterior", 559},
    {313, "Set", 3, "Set Exterior", 559},
    {312, "Set", 0, "__ Sets_________________________", CAPTION},
    {312, "Set", 17, "__ Sets_________________________", CAPTION},
    {335, "Set", 22, "Toggle Draw Flat", 16299},
    {312, "Physic", 0, "__ General ___________________________", CAPTION},
    {312, "Read", 0, "__ General ____________", CAPTION},
    {547, "Read", 0, "__General _____________", CAPTION},
    {547, "Read", 4, "Read position 4", 40192},
    {105, "Biped / Quadriped", 5, "Delete", 338},
    {105, "Apply", 6, "Apply to Origin", 16484},
    // The object menus and the small kinds.
    {311, "", 3, "__Additionnal___", CAPTION},
    {311, "", 6, "Generate", 40098},
    {330, "", 21, "__Painting and Mapping__________________", CAPTION},
    {335, "", 9, "Get this to Replicate", 496},
    {335, "", 10, "Expand Morph", 15331},
    {312, "", 9, "Get this to Replicate", 496},
    {312, "", 11, "Get Key Morph", 239},
    {551, "", 0, "__Lights__________", CAPTION},
    {551, "", 1, "Delete", 40110},
    {551, "", 2, "Parameters", 0},
    {178, "", 4, "Create 5-Pose Image", 16738},
    {547, "", 6, "Virtualize Added", 16782},
    {547, "", 12, "Read", SUBMENU},
    {326, "", 9, "Generate", 40098},
    // Point clouds.
    {59007, "Point Cloud>Triangulate", 5, "Jungle Sided", SUBMENU},
    {59007, "Point Cloud>Triangulate", 6, "Point Normals Sided", SUBMENU},
    {59007, "Point Cloud>Triangulate", 8, "Jungle Sided", SUBMENU},
    {59007, "Point Cloud>Triangulate", 9, "Point Normals Sided", SUBMENU},
    {59007, "Point Cloud>Triangulate>#5", 1, "Convert to Mesh by Ball Pivoting (low)", 16524},
    {59007, "Point Cloud>Triangulate>#5", 6, "Convert to Mesh by Ball Pivoting (ultra)", 16561},
    {59007, "Point Cloud>Triangulate>#8", 1, "Projection to Mesh by Ball Pivoting (low)", 16525},
    {59007, "Point Cloud>Triangulate>#8", 2, "Projection to Mesh by Ball Pivoting (medium)", 16527},
    {59007, "Point Cloud>Marching Cubes", 1, "Projection to Mesh by Marching Cubes (low)", 16518},
    {59007, "Point Cloud>Marching Cubes", 6, "Projection to Mesh by Marching Cubes (low)", 16602},
    {59007, "Point Cloud>Marching Cubes", 9, "Projection to Mesh by Marching Cubes (ultra)", 16605},
    // Operations.
    {105, "Operations", 7, "Duplicate", 40165},
    {328, "Operations", 8, "Virtualize", 16782},
    {312, "Operations", 4, "Selection", SUBMENU},
    {312, "Operations", 8, "Virtualize", 16782},
    {313, "Operations", 6, "Duplicate", 40165},
    {59007, "Operations", 10, "Duplicate", 40165},
    {59007, "Operations", 1, "Invert Normals", 16523},
    {59007, "Operations", 9, "Merge", 40119},
    {105, "Operations>Basics", 16, "__Misc_______________________", CAPTION},
    {313, "Operations>Basics", 16, "Close", 325},
    {313, "Operations>Basics", 18, "Rebuild", 305},
    {312, "Operations>Selection", 1, "Merge", 15669},
    {3999, "Operations>Selection", 0, "Merge", 40119},
    {105, "Operations>Volumes>Boolean", 4, "Cut Selected", 16242},
    {105, "Operations>Volumes>Full Boolean", 4, "Cut Selected", 16361},
    {105, "Operations>Volumes>Full Boolean", 1, "Add Boolean", 16358},
    {329, "Operations", 2, "Tesselations", SUBMENU},
    // Face ops.
    {105, "Face ops", 0, "__Selection___________________", CAPTION},
    {105, "Face ops", 13, "__Misc________________________", CAPTION},
    {105, "Face ops", 24, "__Misc________________________", CAPTION},
    {105, "Face ops>Set Tags", 0, "__Selection____________________", CAPTION},
    {105, "Face ops>Set Tags", 11, "Depth Selection", SUBMENU},
    {105, "Face ops>Set Tags", 14, "Basic Topology", SUBMENU},
    {105, "Face ops>Set Tags", 16, "Set Tag Volum Interior", 16232},
    {105, "Face ops>Set Tags>Basic Topology", 9, "Set Tag NY Positive", 15678},
    {105, "Face ops>Set Tags>Basic Topology", 11, "Set Tag NX Negative", 15677},
    {105, "Face ops>Set Tags>Basic Topology", 17, "Set Tag V Less Half", 15648},
    {105, "Face ops>Set Tags>Basic Topology", 18, "Set Tag U More Half", 15647},
    {105, "Face ops>Junction Faces", 6, "With Selected", 16418},
    {105, "Face ops>Replace Faces", 21, "Replace by Horizontal Box", 16688},
    // Vertex ops.
    {105, "Vertex ops", 3, "Reset Tags", 16227},
    {105, "Vertex ops", 2, "Invert Tags", 16025},
    {105, "Vertex ops", 11, "Duplicate", 268},
    {105, "Vertex ops", 18, "Add a Planar Figure", 16736},
    {59007, "Vertex ops", 12, "Close Vertices", 16366},
    {59007, "Vertex ops", 13, "Double Vertices", 15773},
    {59007, "Vertex ops", 14, "Duplicate", 268},
    {59007, "Vertex ops", 17, "Replace by Box", 16685},
    {59007, "Vertex ops", 19, "Replace by Horizontal Box", 16687},
    {59007, "Vertex ops", 20, "Replace by Quick Figure", 16736},
    {59007, "Vertex ops", 26, "Re-Center with Position", 15693},
    // Edition.
    {105, "Edition", 15, "__Setup___________________", CAPTION},
    {105, "Edition", 17, "Set Dimensions X/Z", 15605},
    {330, "Edition", 14, "Full Scene Scaling", 287},
    {330, "Edition", 16, "Set Dimensions X/Z", 15605},
    {105, "Edition>Rotation>Rotate 180", 2, "Rotation 180 /y", 40026},
    {105, "Edition>Rotation>Rotate 180", 1, "Rotation 180 /x", 16067},
    // Mapper.
    {105, "Mapper", 0, "__ General ___________________", CAPTION},
    {105, "Mapper", 19, "Full Scene Scaling", 289},
    {105, "Mapper>Planar", 0, "__Planar___________________________", CAPTION},
    {105, "Mapper>Planar", 1, "Planar", 40217},
    {105, "Mapper>Unwarp", 15, "Mapping Unwarp Plain 0.95", 16387},
    {105, "Mapper>Oriented Axe Relative", 7, "Elements Boxes", 16780},
    {105, "Mapper>Oriented Axe Relative", 8, "Elements Cylindrical", 16779},
    // Textures.
    {15750, "", 0, "Undo", 16087},
    {15750, "", 8, "Resize", SUBMENU},
    {15750, "", 12, "Resize", SUBMENU},
    {15750, "", 22, "Set Enviro", 16618},
    {15750, "Ops", 1, "Copy", 15776},
    {15750, "Texture>Colors", 7, "Sub Red", 25110},
    // Text editors.
    {59000, "", 0, "__Special______________", CAPTION},
    {59000, "", 1, "Go to Definition", 58000},
    {59001, "", 1, "Open File...", 58001},
    {59003, "", 0, "__Edit_________________", CAPTION},
    {59003, "", 5, "Go to Definition", 58000},
    {59004, "", 0, "__Edit____________", CAPTION},
    {59004, "", 4, "__Special_________", CAPTION},
    {59002, "", 0, "__Edit__________", CAPTION},
    {59002, "", 18, "Values", SUBMENU},
    {59005, "", 0, "__Special_______", CAPTION},
    {59005, "", 1, "Paste", 58004},
    {59005, "", 16, "Values", SUBMENU},
    {59006, "", 0, "__Edit______________", CAPTION},
    {59006, "", 3, "Paste", 15856},
    {59006, "", 8, "Save Shader", 15853},
    // Quick paste.
    {59002, "Secondary Scenes", 2, "Secondary Scene Shared", 16441},
    {59002, "Secondary Scenes", 3, "Secondary Scene Script", 16440},
    {59002, "Values", 1, "Object Name(s)", 15847},
    {59005, "Values", 1, "Object Name", 15847},
    {59005, "Values", 3, "Selected Coordinate", 15704},
    {59005, "Special Effects", 0, "__FX____________________", CAPTION},
    {59005, "Special Effects", 6, "__Videos________________", CAPTION},
    {59005, "Special Effects", 8, "Load/Play .GIF", 16212},
};

TEST_F(ContextMenus, QuotedEntriesStandAtTheirPositions) {
    for (const Case& c : CASES) {
        std::string path = c.path;
        // Built anew for each row, so a row does not depend on the one before it.
        bwMenu* m = built(c.kind);
        // "#N" in a path: the submenu at position N.
        size_t k;
        // Resolves the "#N" steps from left to right. For "Point Cloud>Triangulate>#5", k is 24,
        // the text before it is "Point Cloud>Triangulate", n is 5, and the path left over is
        // empty, so m ends as the sixth entry's submenu.
        while ((k = path.find('#')) != std::string::npos) {
            const size_t end = path.find('>', k);
            // k - 1 drops the ">" in front of "#". A path that starts with "#" has none, and the
            // test on k keeps the subtraction from wrapping below zero.
            const std::string before = path.substr(0, k ? k - 1 : 0);
            // When "#N" is the last step, end is npos and the length is huge; substr cuts it to
            // what is left of the string.
            const int n = std::atoi(path.substr(k + 1, end - k - 1).c_str());
            bwMenu* parent = at(m, before);
            // Checked before the items are indexed, so a wrong position ends the test instead of
            // reading past the menu.
            ASSERT_LT(n, parent->count) << c.path;
            // From here on the rest of the path is resolved from this submenu and no longer from
            // the root.
            m = parent->items[n].submenu;
            ASSERT_NE(m, nullptr) << c.path;
            path = end == std::string::npos ? "" : path.substr(end + 1);
        }
        // What remains holds titles only, or is empty, in which case at() returns m itself.
        bwMenu* menu = at(m, path);
        ASSERT_NE(menu, nullptr) << c.kind << " " << c.path;
        // Ends the test at a position the menu lacks, because the two checks below index the items
        // with it.
        ASSERT_LT(c.pos, menu->count) << c.kind << " " << c.path << " " << c.title;
        EXPECT_STREQ(menu->items[c.pos].text, c.title) << c.kind << " " << c.path << " #" << c.pos;
        EXPECT_EQ(what(menu->items[c.pos]), c.id) << c.kind << " " << c.path << " #" << c.pos;
    }
}

TEST_F(ContextMenus, WholeMenusAndSizes) {
    // Copies the titles out as strings, so the lists stay valid when the next kind is built.
    auto texts = [](int kind, const std::string& path) {
        std::vector<std::string> v;
        bwMenu* m = at(built(kind), path);
        for (int i = 0; i < m->count; i++) v.push_back(m->items[i].text);
        return v;
    };
    using V = std::vector<std::string>;
    // Comparing a whole list also fixes the order and shows that no further entry exists, which
    // the single positions quoted above cannot.
    EXPECT_EQ(texts(311, ""), (V{"Undo", "__New___________", "Create", "__Additionnal___", "Importer",
                                 "__Parameters___", "Generate"}));
    EXPECT_EQ(texts(59007, ""),
              (V{"Undo", "__New______________", "Create", "__Operations______", "Point Cloud", "Operations", "Vertex ops",
                 "__Edit_____________", "Edition", "__Infos_____________", "Attributes", "Set to Group", "Reset Tags",
                 "__Misc_____________", "Delete", "Apply", "Importer", "__Parameters______", "Generate"}));
    // Kind 312 has "Selection" and "Virtualize" and lacks the "Volumes" of kind 105, yet
    // "Duplicate" stands at position 7 in both.
    EXPECT_EQ(texts(312, "Operations"), (V{"__Processings__", "Basics", "Tesselations", "Reduce", "Selection", "Replace",
                                           "Add & Morph", "Duplicate", "Virtualize"}));
    EXPECT_EQ(texts(105, "Operations"), (V{"__Processings__", "Basics", "Volumes", "Tesselations", "Reduce", "Replace",
                                           "Add & Morph", "Duplicate"}));
    EXPECT_EQ(texts(59000, ""), (V{"__Special______________", "Go to Definition"}));
    EXPECT_EQ(texts(59001, ""), (V{"__Special_________", "Open File..."}));
    EXPECT_EQ(texts(59006, ""), (V{"__Edit______________", "Cut", "Copy", "Paste", "__Shader___________", "Compile",
                                   "__File______________", "Load Shader", "Save Shader"}));
    const V quick = {"Initialization", "Sound and Music", "Specific", "Special Effects", "Shaders", "Clones",
                     "Secondary Scenes", "Draw", "Camera", "States", "Values"};
    for (int kind : {59002, 59005}) {
        V root = texts(kind, "");
        // Guards the iterator arithmetic below, which steps back 12 entries from the end: the
        // caption and the eleven submenus named in quick.
        ASSERT_GE(root.size(), 12u);
        EXPECT_EQ(V(root.end() - 12, root.end() - 11), V{"__Quick paste__"});
        EXPECT_EQ(V(root.end() - 11, root.end()), quick) << kind;
    }
    struct Size {
        int kind;
        const char* path;
        int entries;
    };
    // The numbers count every entry, captions included: the 8 of kind 105's "Operations" are one
    // caption and seven others, as listed above.
    const Size sizes[] = {
        {105, "Operations", 8},  {335, "Operations", 8},  {3999, "Operations", 8},   {312, "Operations", 9},
        {328, "Operations", 9},  {313, "Operations", 7},  {329, "Operations", 7},    {330, "Operations", 7},
        {331, "Operations", 7},  {59007, "Operations", 11}, {105, "Operations>Basics", 20},
        {313, "Operations>Basics", 19}, {105, "Face ops>Replace Quads", 6}, {105, "Face ops>Junction Faces", 7},
        {105, "Vertex ops", 25}, {59007, "Vertex ops", 27}, {105, "Vertex ops>Set Tags>Normals", 8},
        {105, "Edition", 18},    {312, "Edition", 18},    {330, "Edition", 17},     {335, "Edition", 17},
        {59007, "Edition", 17},  {105, "Mapper", 23},     {15750, "", 23},          {59005, "Special Effects", 9},
        {59002, "Special Effects", 13}, {59002, "Values", 11}, {59005, "Values", 11},
    };
    for (const Size& s : sizes) EXPECT_EQ(at(built(s.kind), s.path)->count, s.entries) << s.kind << " " << s.path;
    // Menus a kind lacks.
    EXPECT_EQ(MenuByPathFrom(built(59007), {"Face ops"}), nullptr);
    // These lookups bypass at(), which would record a failure for a missing menu; here null is the
    // expected answer.
    EXPECT_EQ(MenuByPathFrom(built(59007), {"Mapper"}), nullptr);
    EXPECT_EQ(MenuByPathFrom(built(59007), {"Set"}), nullptr);
    EXPECT_EQ(MenuByPathFrom(built(313), {"Operations", "Volumes"}), nullptr);
    EXPECT_EQ(MenuByPathFrom(built(311), {"Operations"}), nullptr);
    EXPECT_EQ(MenuByPathFrom(built(311), {"Create", "Impostor"}), nullptr);
    // No menu is passed: the search runs in the menu built last, here kind 311's from the line
    // above, so the two must stay together. -1 means the path leads to no item.
    EXPECT_EQ(ContextItemByPath({"Create", "Impostor"}), -1);
    // The texture menu's counts; the colour IDs skip 25106 to 25109.
    int leaves = 0, captions = 0, submenus = 0;
    count(built(15750), &leaves, &captions, &submenus);
    EXPECT_EQ(leaves, 120);
    EXPECT_EQ(captions, 28);
    EXPECT_EQ(submenus, 11);
    std::set<int> ids;
    bwMenu* colors = at(built(15750), "Texture>Colors");
    for (int i = 0; i < colors->count; i++) ids.insert(what(colors->items[i]));
    // "Sub Red" posts 25110, so the gap lies just below an ID in use; colours numbered straight
    // through from 25105 would fall into it.
    for (int id = 25106; id <= 25109; id++) EXPECT_EQ(ids.count(id), 0u);
    // The two "Resize" runs of the texture menu.
    const std::vector<int> resize1 = {16047, 15789, 16434, 15783, 16468, 15782, 16464, 15781, 15780, 16264, 16499, 16595, 16053};
    const std::vector<int> resize2 = {16048, 15790, 16435, 15787, 16469, 15786, 16465, 15785, 15784, 16265, 16500, 16596, 16054};
    for (int r = 0; r < 2; r++) {
        // Both submenus bear the title "Resize", so they are taken by position: 8 for the first
        // run and 12 for the second.
        bwMenu* m = built(15750)->items[r ? 12 : 8].submenu;
        std::vector<int> run;
        // Captions and submenus have negative values and drop out, leaving the commands in menu
        // order; comparing vectors then checks the order as well as the IDs.
        for (int i = 0; i < m->count; i++)
            if (what(m->items[i]) >= 0) run.push_back(what(m->items[i]));
        EXPECT_EQ(run, r ? resize2 : resize1);
    }
    // The quick-paste leaves: 85 in kind 59002, 82 in kind 59005; "States" lists ON before OFF;
    // the captions of "Specific" are 49 characters long.
    for (int kind : {59002, 59005}) {
        int l = 0, c = 0, s = 0;
        bwMenu* root = built(kind);
        // The last eleven entries of the root are the quick-paste submenus. Counting goes into
        // nested submenus too, so l is the number of commands at any depth.
        for (int i = root->count - 11; i < root->count; i++) count(root->items[i].submenu, &l, &c, &s);
        EXPECT_EQ(l, kind == 59002 ? 85 : 82);
    }
    std::vector<int> states;
    bwMenu* st = at(built(59002), "States");
    for (int i = 0; i < st->count; i++)
        if (what(st->items[i]) >= 0) states.push_back(what(st->items[i]));
    EXPECT_EQ(states, (std::vector<int>{15515, 15516, 15505, 15506, 15517, 15518, 15507, 15508}));
    // The ball-pivoting levels of the four "Triangulate" submenus at 5, 6, 8 and 9, and of the
    // quads' one at 11; the IDs of "Unwarp", which do not follow its rows.
    bwMenu* triangulate = at(built(59007), "Point Cloud>Triangulate");
    // The two lists differ in their first two words: "(low)", "(medium)" here against "(very
    // low)", "(low)" for the quads.
    const V levels = {"(low)", "(medium)", "(average)", "(normal)", "(high)", "(ultra)"};
    const V quadLevels = {"(very low)", "(low)", "(average)", "(normal)", "(high)", "(ultra)"};
    for (int pos : {5, 6, 8, 9, 11}) {
        bwMenu* m = triangulate->items[pos].submenu;
        ASSERT_NE(m, nullptr) << pos;
        // Seven entries: item 0, which the loop skips, and six levels at 1 to 6. Hence the index i
        // - 1 into the list of levels.
        ASSERT_EQ(m->count, 7) << pos;
        for (int i = 1; i < 7; i++) {
            const std::string t = m->items[i].text, want = (pos == 11 ? quadLevels : levels)[i - 1];
            // Compares the end of the title. The opening parenthesis belongs to the suffix, so
            // "(very low)" cannot pass for "(low)".
            EXPECT_EQ(t.substr(t.size() - want.size()), want) << pos << " " << t;
        }
    }
    std::vector<int> unwarp;
    bwMenu* uw = at(built(105), "Mapper>Unwarp");
    for (int i = 0; i < uw->count; i++) unwarp.push_back(what(uw->items[i]));
    // Captions are kept in this list to fix where the groups begin. The first command posts 16356
    // and the second 16348, so an ID cannot be worked out from its row.
    EXPECT_EQ(unwarp, (std::vector<int>{CAPTION, 16356, 16348, 16349, 16350, 16351, CAPTION, 16352, 16353, 16354, 16355,
                                        CAPTION, 16384, 16385, 16386, 16387}));
    bwMenu* specific = at(built(59002), "Specific");
    int longCaptions = 0;
    for (int i = 0; i < specific->count; i++)
        if (what(specific->items[i]) == CAPTION) {
            EXPECT_EQ(std::strlen(specific->items[i].text), 49u) << specific->items[i].text;
            longCaptions++;
        }
    // The length check above runs only for captions it finds; this count makes sure that it did
    // run, four times.
    EXPECT_EQ(longCaptions, 4);
}

TEST_F(ContextMenus, VariantsThatAreEqualCompareEqualEntryByEntry) {
    // Equal dumps mean equal trees: titles, IDs, selectors, nesting and order all go into the
    // text.
    EXPECT_EQ(dumpOf(330), dumpOf(331));
    for (const char* sub : {"Vertex ops", "Face ops", "Mapper"}) {
        const std::string first = dumpOf(105, sub);
        // Kind 59007 is not in this list: it has no "Face ops" and no "Mapper", and its "Vertex
        // ops" has 27 entries against the 25 of kind 105.
        for (int kind : {312, 313, 328, 329, 330, 331, 335, 3999}) EXPECT_EQ(dumpOf(kind, sub), first) << sub << kind;
    }
    EXPECT_EQ(dumpOf(330, "Edition"), dumpOf(331, "Edition"));
    EXPECT_EQ(dumpOf(335, "Edition"), dumpOf(59007, "Edition"));
    for (int kind : {313, 328, 329, 3999}) EXPECT_EQ(dumpOf(kind, "Edition"), dumpOf(105, "Edition")) << kind;
    // The Edition variants differ in the selector of "Full Scene Scaling" only (and the caption).
    EXPECT_NE(dumpOf(105, "Edition"), dumpOf(312, "Edition"));
    // "Set" of 105 and 313: the same titles and IDs; one selector differs.
    const std::string set105 = dumpOf(105, "Set"), set313 = dumpOf(313, "Set");
    // The inequality alone does not tell where the two differ; the searches below pin it to the
    // selector of "Set Exterior".
    EXPECT_NE(set105, set313);
    // The text searched for has the form of a dump line, title, ID and selector, so it ties the
    // selector to this very item.
    EXPECT_NE(set105.find("Set Exterior 559 id_create_setexterior:"), std::string::npos);
    EXPECT_NE(set313.find("Set Exterior 559 idm_setexterior:"), std::string::npos);
    // "Get this to Replicate" posts 496 through val_496: in kind 335 only.
    EXPECT_NE(dumpOf(335).find("Get this to Replicate 496 val_496:"), std::string::npos);
    EXPECT_NE(dumpOf(312).find("Get this to Replicate 496 idm_getthistoreplicate:"), std::string::npos);
    // The captions of one menu differ between columns, the rest does not.
    for (int kind : {328, 329}) EXPECT_EQ(dumpOf(kind, "Create"), dumpOf(105, "Create"));
    EXPECT_EQ(dumpOf(335, "Create"), dumpOf(59007, "Create"));
}

TEST_F(ContextMenus, ElementNames) {
    // names is how many element names are set, shown how many items must appear, and last the ID
    // of the last one, or -1 when there is none.
    struct Row {
        int names, kind, shown, last;
    };
    // Items post 1500 upwards: five names end at 1504, and forty names are cut to 32 items, ending
    // at 1500 + 31 = 1531.
    for (const Row& r : {Row{0, 105, 0, -1}, Row{0, 312, 0, -1}, Row{40, 105, 32, 1531}, Row{40, 335, 32, 1531},
                         Row{5, 311, 5, 1504}}) {
        // Set before the build, which makes one item per name.
        setElements(r.names);
        bwMenu* create = at(built(r.kind), "Create");
        // In kinds 312 and 335 one more entry stands ahead of "Elements" than in the other kinds
        // tested here.
        const int pos = r.kind == 312 || r.kind == 335 ? 25 : 24;
        ASSERT_LT(pos, create->count);
        bwMenu* elements = create->items[pos].submenu;
        // The submenu must be there even with no names set; it is then empty, not absent.
        ASSERT_NE(elements, nullptr) << r.names << " " << r.kind;
        EXPECT_STREQ(create->items[pos].text, "Elements");
        EXPECT_EQ(elements->count, r.shown);
        // With nothing shown the index would be -1, so the last item is looked at only when there
        // is one.
        if (r.shown) {
            EXPECT_EQ(what(elements->items[r.shown - 1]), r.last);
        }
    }
}

// A script item list from a compact text: "i:NAME:ID" an item, "g:NAME" a disabled one, "s:NAME"
// opens a submenu, "e" ends it, "z" ends the list.
void scriptList(const std::vector<std::string>& records) {
    // Wipes the names and flags of the list before, so a test sees its own records alone.
    std::memset(ContextMenuTmpItems, 0, sizeof ContextMenuTmpItems);
    // Past the records: items without an end, as leftovers would be.
    for (int i = 0; i < CONTEXT_MENU_TMP_ITEMS; i++) ContextMenuTmpItems[i].type = 0;
    int i = 0;
    for (const std::string& r : records) {
        ContextMenuTmpItem& t = ContextMenuTmpItems[i++];
        // For "i:First:20007" a is 1 and b is 7, so the name is the five characters between. A
        // record such as "e" has no colon: a is npos, the second search starts again at 0 and
        // finds nothing either.
        const size_t a = r.find(':'), b = r.find(':', a + 1);
        const std::string name = a == std::string::npos ? "" : r.substr(a + 1, b == std::string::npos ? b : b - a - 1);
        // Cuts a long name to the field and always ends it with a terminator; a test that wants an
        // unterminated name must overwrite the field afterwards.
        std::snprintf(t.name, sizeof t.name, "%s", name.c_str());
        // Type 1 ends a submenu, 2 ends the list, and 0 is an item or, with the submenu flag set,
        // the opening of a submenu.
        t.type = r[0] == 'e' ? 1 : r[0] == 'z' ? 2 : 0;
        t.submenu = r[0] == 's';
        t.grayed = r[0] == 'g';
        // Without an ID in the text the record gets 20000 plus its place counted from 1, since i
        // has already moved on: the second record gets 20002.
        t.id = b == std::string::npos ? 20000 + i : std::atoi(r.c_str() + b + 1);
    }
}

TEST_F(ContextMenus, ScriptItemLists) {
    // The first record ends the list: an empty menu.
    scriptList({"z"});
    EXPECT_EQ(built(SCRIPT_MENU_KIND)->count, 0);
    // A submenu takes its place when its end record is read; a disabled item posts nothing.
    scriptList({"i:First:20007", "s:Sub", "i:Inner:20009", "g:Gray", "e", "i:Last:20011", "z"});
    bwMenu* root = built(SCRIPT_MENU_KIND);
    // Seven records give three root items: "Inner" and "Gray" go into "Sub", and the two end
    // records make no item.
    ASSERT_EQ(root->count, 3);
    EXPECT_STREQ(root->items[0].text, "First");
    // "Sub" is placed when its end record is read, which comes before "Last", so the order of the
    // list is kept.
    EXPECT_STREQ(root->items[1].text, "Sub");
    EXPECT_STREQ(root->items[2].text, "Last");
    bwMenu* sub = root->items[1].submenu;
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->count, 2);
    EXPECT_FALSE(sub->items[1].enabled);
    EXPECT_EQ(sub->items[1].id, -1);
    // A choice from a script list lands in SCENEMODULEACT, and do_ID must stay as it was, so it
    // cannot be taken for an editor command.
    ContextMenuRunAction(ContextItemByPath({"Sub", "Inner"}));
    EXPECT_EQ(SCENEMODULEACT, 20009);
    EXPECT_EQ(do_ID, -1);
    // Fifteen levels are the deepest list; a title longer than a menu row is cut for display and
    // its item still posts its own id.
    std::vector<std::string> deep;
    // Fifteen openers, one item, fifteen ends and the end of the list; the item lies fifteen
    // levels below the root.
    for (int k = 0; k < 15; k++) deep.push_back("s:L" + std::to_string(k));
    deep.push_back("i:" + std::string(128, 'x') + ":20333");
    for (int k = 0; k < 15; k++) deep.push_back("e");
    deep.push_back("z");
    scriptList(deep);
    bwMenu* m = built(SCRIPT_MENU_KIND);
    // Goes down one level per turn. The count is asserted first, because items[0] is read right
    // after it.
    for (int k = 0; k < 15; k++) {
        ASSERT_EQ(m->count, 1);
        m = m->items[0].submenu;
        ASSERT_NE(m, nullptr);
    }
    ASSERT_EQ(m->count, 1);
    EXPECT_EQ((int)std::strlen(m->items[0].text), MENU_TITLE_SHOWN);
    // Cleared because the run above left 20009 here; 20333 can then come from this item alone.
    SCENEMODULEACT = -1;
    ContextMenuRunAction(m->items[0].id);
    EXPECT_EQ(SCENEMODULEACT, 20333);
    // A name without its terminator reads 128 characters, never past the record.
    scriptList({"i:x:20001", "z"});
    // Done after scriptList, which would have terminated the name. Every byte of the field is
    // filled, leaving no zero for a reader to stop at.
    std::memset(ContextMenuTmpItems[0].name, 'n', sizeof ContextMenuTmpItems[0].name);
    EXPECT_EQ(built(SCRIPT_MENU_KIND)->count, 1);
    // Malformed lists open nothing.
    std::vector<std::string> tooDeep(16, "s:D");
    // As many ends as openers, and an end of the list: nothing but the depth is wrong with this
    // one.
    tooDeep.insert(tooDeep.end(), 16, "e");
    tooDeep.push_back("z");
    const std::vector<std::vector<std::string>> malformed = {
        {"i:a:20001"},                  // no end record in the whole array
        {"e", "z"},                     // an end record without its opener
        {"s:open", "i:a:20001", "z"},   // the list ends inside a submenu
        tooDeep,                        // sixteen levels below the root
    };
    for (const auto& list : malformed) {
        scriptList(list);
        // buildMenu is called directly because built() expects success and then reads theMenu,
        // which is null after a refusal.
        EXPECT_FALSE(AppView.buildMenu(SCRIPT_MENU_KIND)) << list.size();
        EXPECT_EQ(AppView.theMenu, nullptr);
    }
    scriptList({"z"});
    // 7 is none of the types 0, 1 and 2 that a list is made of. The length function must refuse it
    // with -1 and give the reason in why.
    ContextMenuTmpItems[0].type = 7;
    std::string why;
    EXPECT_EQ(ScriptItemListLength(ContextMenuTmpItems, CONTEXT_MENU_TMP_ITEMS, &why), -1);
    EXPECT_NE(why.find("unknown type"), std::string::npos);
}

TEST_F(ContextMenus, MyUIAfterAMenuCloses) {
    // Without a window no one can choose: the menu is built and closes, posting nothing.
    ASSERT_EQ(AppWnd, nullptr);
    MenusHooks();
    for (int kind : {105, 15750, 59002}) {
        contextmenuvalue = kind;
        // The button and the key are set as if held down, so the zeros found after the call show
        // that closing the menu cleared them.
        MyUI.buttonRight = 1;
        MyUI.keys[332] = 1;
        ContextMenuHook();
        EXPECT_EQ(MyUI.buttonRight, 0);
        EXPECT_EQ(MyUI.keys[332], 0);
        EXPECT_EQ(do_ID, -1);
        // Closing does not discard the menu: it can still be read once the hook has returned.
        EXPECT_GT(AppView.theMenu->bar.count, 0);
    }
    // A kind below 0: nothing is built, shown or cleared.
    MainMenuBar* before = AppView.theMenu;
    contextmenuvalue = -1;
    MyUI.buttonRight = 1;
    MyUI.keys[332] = 1;
    AppView.setContextMenu(nullptr);
    EXPECT_EQ(MyUI.buttonRight, 1);
    EXPECT_EQ(MyUI.keys[332], 1);
    EXPECT_EQ(AppView.theMenu, before);
    // Reset by hand, since the call has rightly left both set and the fixture's TearDown does not
    // touch MyUI.
    MyUI.buttonRight = 0;
    MyUI.keys[332] = 0;
}

// ---------------------------------------------------------------- the popup in a headless window

constexpr int W = 1000, H = 900;

// Drives the popup one frame at a time with made-up input. The globals it changes (parentdir, the
// view's size, the element names, do_ID) are put back in TearDown, as other tests run in the same
// process.
struct Popup : RenderDeviceTest {
    char keptParent[sizeof parentdir];
    void SetUp() override {
        RenderDeviceTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so this one has to
        // ask before it goes on without a device.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(gltest_window(W, H));
        std::snprintf(keptParent, sizeof keptParent, "%s", parentdir);
        // With an error code the call does not throw when the link exists already, as it does
        // after an earlier test in the same folder.
        std::error_code ec;
        std::filesystem::create_directory_symlink("/usr/share/fonts/truetype/dejavu", "Fonts", ec);
        std::snprintf(parentdir, sizeof parentdir, "%s", std::filesystem::current_path().c_str());
        std::vector<unsigned char> white(32 * 32 * 4, 255);
        Render.CreateTexture(1023, 32, 32, white.data(), 32, 32, 0);
        setElements(3);
        // No rows are kept for the chrome, so view and window coordinates are the same and the
        // mouse positions need no offset.
        ViewTop = 0;
        Render.WindowWidth = W;
        Render.WindowHeight = H;
        do_ID = -1;
    }
    void TearDown() override {
        if (ChromeGI.isUsed()) ChromeGI.Free();
        ChromeGI.used = false;
        setElements(0);
        std::snprintf(parentdir, sizeof parentdir, "%s", keptParent);
        do_ID = -1;
        Render.WindowWidth = WIDTH;
        Render.WindowHeight = HEIGHT;
        GLTest::TearDown();
    }
    // One frame: the view cleared blue, the popup over it; the window's pixels, top row first,
    // also written as a PNG picture when a name is given.
    int frame(const PopupInput& in, std::vector<unsigned char>* pixels = nullptr, const char* name = nullptr) {
        Render.SetParams(9, SURFACE_WINDOW);
        Render.BEGIN();
        Render.SetViewport(0, 0, W, H);
        // The clear must come before the popup's step: blue left in the picture then marks the
        // places the menu does not cover.
        Render.ClearVideoAndZBuffer(0, 0, 1, 1);
        // The result is POPUP_OPEN, POPUP_DISMISSED or, from 0 up, the index of the chosen action,
        // which the caller still has to run.
        const int r = ContextMenuStep(in);
        std::vector<unsigned char> rows = gltest_read_rgba(0, 0, W, H), top(rows.size());
        // OpenGL returns the bottom row first. Row H - 1 - y goes to row y, so row 899 becomes the
        // top one and p can be indexed with the mouse's coordinates.
        for (int y = 0; y < H; y++) std::copy_n(&rows[(size_t)(H - 1 - y) * W * 4], W * 4, &top[(size_t)y * W * 4]);
        if (name) {
            std::filesystem::create_directories("contextmenu_frames");
            // The image borrows the pixels of top, so there is nothing to free.
            IMAGE_DATAS image = {top.data(), W, H, 4, 0};
            SAVE_PNG((std::string("contextmenu_frames/") + name + ".png").c_str(), &image, 0);
        }
        if (pixels) *pixels = top;
        return r;
    }
    static PopupInput move(int x, int y) {
        PopupInput in;
        in.x = x, in.y = y;
        return in;
    }
    // Aims at the middle of the item; bottom is an edge, while width is a size. The rectangle must
    // be laid out already, so a frame is drawn after opening a menu and before a press on it.
    static PopupInput press(const Item& it) {
        PopupInput in = move(it.x + it.width / 2, (it.y + it.bottom) / 2);
        in.press = true;
        return in;
    }
    // The view is cleared to pure blue; the bounds leave some room for rounding.
    static bool blue(const std::vector<unsigned char>& p, int x, int y) {
        const unsigned char* c = &p[4 * ((size_t)y * W + x)];
        return c[0] < 40 && c[1] < 40 && c[2] > 200;
    }
};

TEST_F(Popup, ChosenByClicksDismissedByEscapeOrAClickOutside) {
    ASSERT_TRUE(AppView.buildMenu(105));
    bwMenu* root = &AppView.theMenu->bar;
    ContextMenuOpenAt(300, 120);
    std::vector<unsigned char> p;
    ASSERT_EQ(frame(move(310, 130), &p, "105_open"), POPUP_OPEN);
    // The menu's pixels at the mouse, the view's elsewhere.
    EXPECT_FALSE(blue(p, 305, 125));
    EXPECT_TRUE(blue(p, 100, 800));
    // With room enough on all sides, the menu's top left corner is exactly the point it was opened
    // at.
    EXPECT_EQ(root->items[0].x, 300);
    EXPECT_EQ(root->items[0].y, 120);
    // "Operations", then "Duplicate": one press each; the choice closes the menu.
    int ops = -1;
    // Found by title, so the test does not depend on where "Operations" stands in the root; ops
    // stays -1 if it is missing.
    for (int i = 0; i < root->count; i++)
        if (std::string(root->items[i].text) == "Operations") ops = i;
    ASSERT_GE(ops, 0);
    ASSERT_EQ(frame(press(root->items[ops])), POPUP_OPEN);
    bwMenu* operations = root->items[ops].submenu;
    EXPECT_TRUE(operations->open);
    // This frame draws the submenu just opened and lays out its items. The mouse is at the corner,
    // away from the menu, which must not close it.
    ASSERT_EQ(frame(move(0, 0), &p, "105_operations"), POPUP_OPEN);
    const Item& duplicate = operations->items[7];
    ASSERT_STREQ(duplicate.text, "Duplicate");
    // The submenu opens to the right of its parent; one pixel of overlap is allowed for.
    EXPECT_GE(duplicate.x, root->items[ops].x + root->items[ops].width - 1);
    EXPECT_FALSE(blue(p, duplicate.x + 4, duplicate.y + 4));
    const int chosen = frame(press(duplicate));
    ASSERT_GE(chosen, 0);
    // The choice was handed over once, by the frame of the press; the menu is closed by then, so
    // the next frame reports a dismissal.
    EXPECT_EQ(frame(move(0, 0)), POPUP_DISMISSED);
    // A frame returns the choice without posting it; do_ID is set by this separate call.
    ContextMenuRunAction(chosen);
    EXPECT_EQ(do_ID, 40165);
    // A caption cannot be chosen; Escape closes the menu and posts nothing.
    do_ID = -1;
    // The same menu opens again without being rebuilt, so root stays valid for the rest of the
    // test.
    ContextMenuOpenAt(300, 120);
    ASSERT_EQ(frame(move(0, 0)), POPUP_OPEN);
    EXPECT_EQ(frame(press(root->items[1])), POPUP_OPEN);
    PopupInput escape = move(0, 0);
    escape.escape = true;
    EXPECT_EQ(frame(escape), POPUP_DISMISSED);
    // A press outside every open menu dismisses it; so do a quit and a resize of the window.
    ContextMenuOpenAt(300, 120);
    ASSERT_EQ(frame(move(0, 0)), POPUP_OPEN);
    // Far from a menu opened at 300, 120, yet still inside the window of 1000 by 900.
    PopupInput outside = move(950, 850);
    outside.press = true;
    EXPECT_EQ(frame(outside), POPUP_DISMISSED);
    ContextMenuOpenAt(300, 120);
    PopupInput quit = move(0, 0);
    quit.quit = true;
    EXPECT_EQ(frame(quit), POPUP_DISMISSED);
    ContextMenuOpenAt(300, 120);
    PopupInput resized = move(0, 0);
    resized.resized = true;
    EXPECT_EQ(frame(resized), POPUP_DISMISSED);
    // One check covers all the dismissals above, as do_ID has not been reset since before the
    // Escape.
    EXPECT_EQ(do_ID, -1);
    // Opened near the bottom right the menu is moved in: it stays inside the window.
    ContextMenuOpenAt(990, 890);
    ASSERT_EQ(frame(move(0, 0), &p, "105_corner"), POPUP_OPEN);
    // The right and bottom edges may equal the window's size, because they lie one past the last
    // pixel.
    EXPECT_LE(root->items[0].x + root->items[0].width, W);
    EXPECT_GE(root->items[0].y, 0);
    EXPECT_LE(root->items[root->count - 1].bottom, H);
    EXPECT_EQ(frame(escape), POPUP_DISMISSED);
}

TEST_F(Popup, TheScriptEditorMenuPostsGoToDefinition) {
    ASSERT_TRUE(AppView.buildMenu(59000));
    ContextMenuOpenAt(200, 200);
    std::vector<unsigned char> p;
    ASSERT_EQ(frame(move(0, 0), &p, "59000"), POPUP_OPEN);
    // Item 0 is the caption, so the command stands at 1.
    const int chosen = frame(press(AppView.theMenu->bar.items[1]));
    ASSERT_GE(chosen, 0);
    ContextMenuRunAction(chosen);
    EXPECT_EQ(do_ID, 58000);
}

}  // namespace contextmenus
