// Menus and toolbar: bar titles opening and closing their submenus, popup choices, disabled items,
// scrolling popups taller than the screen, context menus at the right edge opening to the left,
// the toolbar's layout, clicks and check tools, and the bounds of the records scripts fill.
#include "gui/menu.h"

#include "core/framestate.h"
#include "gui/tests/gimeasure.h"
#include "gui/tests/guidraw.h"
#include "gui/toolkit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void press(int x, int y) {
    xMouse = x, yMouse = y;
    Bouton[0] = 1;
}
void release(int x, int y) {
    xMouse = x, yMouse = y;
    Bouton[0] = 0;
}
int middleX(const Item& it) { return it.x + it.width / 2; }
int middleY(const Item& it) { return (it.y + it.bottom) / 2; }

}  // namespace

using Menus = GuiDraw;

TEST_F(Menus, BarTitlesToggleTheirSubmenusAndItemsReportTheirIds) {
    auto gi = measuringToolkit(GLTest::WIDTH, GLTest::HEIGHT);
    ASSERT_FALSE(gi->font1.Empty());
    auto bar = std::make_unique<bwMenu>(), file = std::make_unique<bwMenu>(), edit = std::make_unique<bwMenu>();
    bar->bar = true;
    bar->Add("File", -1, file.get());
    bar->Add("Edit", -1, edit.get());
    bar->Add("Help", 99);
    file->Add("New", 10);
    file->Add("Quit", 11);
    edit->Add("Copy", 20);
    release(300, 300);
    EXPECT_EQ(gi->DrawMenu(0, 0, bar.get()), 0);
    const Item& f = bar->items[0];
    const Item& e = bar->items[1];
    EXPECT_EQ(f.x, 0);
    EXPECT_EQ(e.x, f.width);
    EXPECT_EQ(gi->menuBarHeight, gi->font1.height);

    struct Step {
        int item;          // bar title clicked
        bool fileOpen, editOpen;
    } steps[] = {{0, true, false}, {0, false, false}, {0, true, false}, {1, false, true}, {1, false, false}};
    for (const Step& s : steps) {
        press(middleX(bar->items[s.item]), middleY(bar->items[s.item]));
        gi->menuChoice = -1;
        EXPECT_EQ(gi->DrawMenu(0, 0, bar.get()), 1);
        EXPECT_EQ(file->open, s.fileOpen);
        EXPECT_EQ(edit->open, s.editOpen);
        EXPECT_EQ(Bouton[0], 0);  // consumed
        EXPECT_EQ(gi->holdOff, 25);
        EXPECT_EQ(gi->barSubmenuOpen, s.fileOpen || s.editOpen);
        EXPECT_EQ(gi->menuOpen, s.fileOpen || s.editOpen);
    }
    // Open File, then choose New from its popup: the choice, the popup stays open.
    press(middleX(f), middleY(f));
    gi->DrawMenu(0, 0, bar.get());
    release(0, 0);
    gi->DrawMenu(0, 0, bar.get());
    const Item& newItem = file->items[0];
    EXPECT_EQ(newItem.y, f.bottom);
    press(newItem.x + 10, middleY(newItem));
    gi->menuChoice = -1;
    EXPECT_EQ(gi->DrawMenu(0, 0, bar.get()), 1);
    EXPECT_EQ(gi->menuChoice, 10);
    EXPECT_TRUE(file->open);
    // A title without a submenu reports its id.
    press(middleX(bar->items[2]), middleY(bar->items[2]));
    gi->menuChoice = -1;
    gi->DrawMenu(0, 0, bar.get());
    EXPECT_EQ(gi->menuChoice, 99);
    gi->HideMenu(bar.get());
    EXPECT_FALSE(file->open);
    EXPECT_FALSE(gi->popupOpen);
    Bouton[0] = 0;
}

TEST_F(Menus, SubmenuArrowsStandClearOfTheirTitles) {
    auto gi = measuringToolkit(GLTest::WIDTH, GLTest::HEIGHT);
    auto menu = std::make_unique<bwMenu>(), sub = std::make_unique<bwMenu>();
    const char* title = "ReModelize Reduce with Edges, the longest row";
    menu->Add("Go", 1);
    menu->Add(title, -1, sub.get());
    const float text = gi->menuTextScale * gi->font1.LenString(title);
    const float arrow = gi->menuTextScale * gi->font1.LenString(">");
    ASSERT_GT(text, (float)GLTest::WIDTH / 8);
    // The title starts 8 pixels in and the arrow ends 8 pixels before the right edge: a gap between.
    EXPECT_GT((float)gi->WidthMenu(menu.get()) - 16 - text - arrow, 2.0f);
}

TEST_F(Menus, DisabledItemsArePaddedAndNeverChosen) {
    auto gi = measuringToolkit(GLTest::WIDTH, GLTest::HEIGHT);
    auto bar = std::make_unique<bwMenu>(), file = std::make_unique<bwMenu>(), recent = std::make_unique<bwMenu>();
    bar->bar = true;
    bar->Add("File", -1, file.get());
    file->Add("Save", 5);
    file->Add("Recent", -1, recent.get());
    recent->Add("Save", 5);
    const int before = gi->WidthMenu(file.get());
    bar->Enable(5, false);  // passes into the submenus
    EXPECT_FALSE(file->items[0].enabled);
    EXPECT_FALSE(recent->items[0].enabled);
    EXPECT_TRUE(file->items[1].enabled);
    EXPECT_GE(gi->WidthMenu(file.get()), before);
    EXPECT_GE(gi->WidthMenu(file.get()), GLTest::WIDTH / 8);

    file->open = true;
    release(0, 0);
    gi->DrawMenu(20, 30, file.get());
    const Item& save = file->items[0];
    press(save.x + 10, middleY(save));
    gi->menuChoice = -1;
    gi->DrawMenu(20, 30, file.get());
    EXPECT_EQ(gi->menuChoice, -1);
    EXPECT_EQ(Bouton[0], 1);  // not consumed
    // The padded text of a disabled item: underscores up to the popup's width.
    const char* padded = gi->ssGray("Save", save.width);
    EXPECT_STRNE(padded, "Save");
    EXPECT_EQ(std::string(padded).find_first_not_of('_', 4), std::string::npos);
    Bouton[0] = 0;
}

TEST_F(Menus, PopupsTallerThanTheScreenScroll) {
    auto gi = measuringToolkit(GLTest::WIDTH, GLTest::HEIGHT);
    auto menu = std::make_unique<bwMenu>();
    static char names[40][8];
    for (int i = 0; i < 40; i++) {
        std::snprintf(names[i], sizeof names[i], "Row %d", i);
        menu->Add(names[i], 100 + i);
    }
    const int rh = (int)(gi->font1.height + 4);
    const int visible = GLTest::HEIGHT / rh;  // the popup is raised to the top (popup top 0 + 8)
    release(GLTest::WIDTH - 1, GLTest::HEIGHT - 1);
    menu->open = true;
    gi->DrawMenu(0, 0, menu.get());
    // No "<<<" before scrolling: row 0 at the top; ">>>" takes the last place.
    EXPECT_EQ(menu->items[0].y, 8);
    EXPECT_EQ(menu->items[visible - 2].y, 8 + (visible - 2) * rh);
    EXPECT_EQ(menu->items[visible - 1].width, 0);  // never drawn
    const int downRow = 8 + (visible - 1) * rh;
    press(40, downRow + rh / 2);
    gi->DrawMenu(0, 0, menu.get());
    EXPECT_EQ(menu->scroll, 1);
    EXPECT_EQ(Bouton[0], 0);
    release(40, 40);
    gi->DrawMenu(0, 0, menu.get());
    EXPECT_EQ(menu->items[1].y, 8 + rh);  // below "<<<"
    // The wheel scrolls one row a frame, up to the last place.
    for (int i = 0; i < 60; i++) {
        WHEEL_VALUE = -1;
        gi->DrawMenu(0, 0, menu.get());
        EXPECT_EQ(WHEEL_VALUE, 0);
    }
    EXPECT_EQ(menu->scroll, 40 - visible + 1);  // "<<<" takes the first place
    EXPECT_EQ(menu->items[39].bottom, 8 + visible * rh);  // no ">>>" once at the end
    // "<<<" goes back one.
    press(40, 8 + rh / 2);
    gi->DrawMenu(0, 0, menu.get());
    EXPECT_EQ(menu->scroll, 40 - visible);
    Bouton[0] = 0;
}

TEST_F(Menus, ContextMenusAtTheRightEdgeOpenLeftAndSoDoTheirSubmenus) {
    auto gi = measuringToolkit(GLTest::WIDTH, GLTest::HEIGHT);
    auto menu = std::make_unique<bwMenu>(), sub = std::make_unique<bwMenu>();
    menu->Add("Cut", 1);
    menu->Add("More", -1, sub.get());
    sub->Add("Paste special", 2);
    sub->open = true;
    xMouse = GLTest::WIDTH - 5, yMouse = 20;
    gi->InitMenuContextual(menu.get());
    EXPECT_TRUE(menu->open);
    EXPECT_FALSE(sub->open);
    EXPECT_TRUE(menu->flipLeft);
    const int w = gi->WidthMenu(menu.get());
    EXPECT_EQ(gi->contextX, GLTest::WIDTH - w);
    EXPECT_EQ(gi->contextY, 20);
    release(GLTest::WIDTH - 5, 20);
    gi->DrawMenu(gi->contextX, gi->contextY, menu.get());
    press(middleX(menu->items[1]), middleY(menu->items[1]));
    gi->DrawMenu(gi->contextX, gi->contextY, menu.get());
    EXPECT_TRUE(sub->open);
    EXPECT_TRUE(sub->flipLeft);
    EXPECT_EQ(sub->items[0].x, gi->contextX - gi->WidthMenu(sub.get()));
    // Opened at the left, the same menu opens its submenu to the right.
    xMouse = 5, yMouse = 20;
    gi->InitMenuContextual(menu.get());
    EXPECT_FALSE(menu->flipLeft);
    EXPECT_EQ(gi->contextX, 5);
    // Low on the screen: moved up.
    xMouse = 5, yMouse = GLTest::HEIGHT - 2;
    gi->InitMenuContextual(menu.get());
    EXPECT_EQ(gi->contextY, GLTest::HEIGHT - gi->HeightMenu(menu.get()));
    Bouton[0] = 0;
}

TEST_F(Menus, ToolbarLayoutClicksAndCheckTools) {
    auto gi = measuringToolkit(1000, 600);
    auto bar = std::make_unique<bwToolbar>();
    bar->iconTexture = 1023;
    for (int i = 0; i < 10; i++) bar->Add(200 + i, i == 4, 0, 0, 1, 1);
    bar->tools[6].enabled = 0;
    // Size 1: s = 20, k = 1000 / 300, icons 66 pixels, cells 92, tools 99.33 pixels apart.
    const int top = gi->font1.height;
    const struct {
        int x, y, id;
        bool menuOpen, idle;
    } cases[] = {
        {1, top + 1, 200, false, false},    {91, top + 91, 200, false, false}, {92, top + 10, -1, false, false},
        {95, top + 10, -1, false, false},   {100, top + 10, 201, false, false}, {3 * 99 + 50, top + 10, 203, false, false},
        {6 * 99 + 50, top + 10, -1, false, false},  // disabled
        {50, top + 10, -1, true, false},    // a menu of the bar is open
        {50, top + 10, -1, false, true},    {50, top, -1, false, false},  // on the strip's top edge
    };
    for (const auto& c : cases) {
        gi->menuOpen = c.menuOpen;
        gi->idle = c.idle;
        press(c.x, c.y);
        EXPECT_EQ(gi->DrawToolbar(bar.get(), 1.0f), c.id) << c.x << "," << c.y;
        EXPECT_EQ(Bouton[0], c.id < 0 ? 1 : 0);
    }
    gi->menuOpen = gi->idle = false;
    EXPECT_EQ(gi->toolbarLineHeight, gi->font1.height);
    EXPECT_EQ(gi->HauteurInterface(), gi->menuBarHeight + gi->font1.height);
    // A check tool flips; a plain tool animates its press.
    const int x4 = (int)(4 * (1000.0f / 300 * 10 + 66)) + 20;
    for (int expect : {1, 0, 1}) {
        press(x4, top + 10);
        EXPECT_EQ(gi->DrawToolbar(bar.get(), 1.0f), 204);
        EXPECT_EQ(bar->tools[4].checked, expect);
    }
    press(3 * 99 + 50, top + 10);
    EXPECT_EQ(gi->DrawToolbar(bar.get(), 1.0f), 203);
    EXPECT_EQ(bar->tools[3].press, 1.0f);
    release(0, 0);
    gi->DrawToolbar(bar.get(), 1.0f);
    EXPECT_NEAR(bar->tools[3].press, 0.9f, 1e-6f);
    bar->iconTexture = -1;  // no toolbar
    press(100, top + 10);
    EXPECT_EQ(gi->DrawToolbar(bar.get(), 1.0f), -1);
    Bouton[0] = 0;
}

TEST(MenuRecords, ScriptsCannotOverfillThem) {
    auto menu = std::make_unique<bwMenu>();
    for (int i = 0; i < MENU_MAX_ITEMS; i++) ASSERT_TRUE(menu->Add("x", i));
    EXPECT_FALSE(menu->Add("one more", 999));
    EXPECT_EQ(menu->count, MENU_MAX_ITEMS);
    auto bar = std::make_unique<bwToolbar>();
    for (int i = 0; i < TOOLBAR_MAX_TOOLS; i++) ASSERT_TRUE(bar->Add(i, false, 0, 0, 1, 1));
    EXPECT_FALSE(bar->Add(999, false, 0, 0, 1, 1));
    EXPECT_EQ(bar->count, TOOLBAR_MAX_TOOLS);
    auto panel = std::make_unique<DialogItem>();
    static DialogItem children[DIALOG_MAX_CHILDREN + 1];
    for (int i = 0; i < DIALOG_MAX_CHILDREN; i++) ASSERT_TRUE(panel->Add(&children[i]));
    EXPECT_FALSE(panel->Add(&children[DIALOG_MAX_CHILDREN]));
    EXPECT_EQ(children[0].parent, panel.get());
}

// A script menu's entries own their texts and submenus: freeing an entry frees its whole tree
// (the leak checker of the sanitizer build sees what would stay), a full menu frees the submenu
// it was handed, and a copy of the text is kept.
TEST(MenuRecords, OwnedEntriesFreeTheirTrees) {
    char text[16] = "Files";
    auto root = std::make_unique<bwMenu>();
    auto* files = new bwMenu;
    auto* recent = new bwMenu;
    ASSERT_TRUE(recent->AddOwned("scene.zor", 10));
    ASSERT_TRUE(recent->AddOwned("deeper", -1, new bwMenu));
    ASSERT_TRUE(files->AddOwned("Recent", -1, recent));
    ASSERT_TRUE(files->AddOwned("Quit", 11));
    ASSERT_TRUE(root->AddOwned(text, -1, files));
    text[0] = 'X';
    EXPECT_STREQ(root->items[0].text, "Files");
    EXPECT_EQ(root->items[0].submenu->items[0].submenu->items[0].id, 10);
    root->items[0].Clear();
    EXPECT_STREQ(root->items[0].text, "");
    EXPECT_EQ(root->items[0].submenu, nullptr);
    EXPECT_EQ(root->items[0].id, -1);
    EXPECT_TRUE(root->items[0].enabled);
    // The rest of the tree goes with the menu holding it.
    ASSERT_TRUE(root->AddOwned("Edit", -1, new bwMenu));
    ASSERT_TRUE(root->items[1].submenu->AddOwned("Copy", 20, new bwMenu));
    // A full menu refuses the entry and frees what it was handed.
    auto full = std::make_unique<bwMenu>();
    for (int i = 0; i < MENU_MAX_ITEMS; i++) ASSERT_TRUE(full->Add("x", i));
    auto* handed = new bwMenu;
    handed->AddOwned("lost", 1);
    EXPECT_FALSE(full->AddOwned("one more", 999, handed));
    // Entries that do not own keep their creator's text and submenu.
    bwMenu kept;
    {
        bwMenu holder;
        holder.Add("Kept", -1, &kept);
    }
    EXPECT_TRUE(kept.Add("still here", 1));
}
