// Script dialogs and their controls: dragging within the screen, double-click centring, check
// boxes, buttons, sliders, list boxes, gauges, idle dialogs, edit fields taking the focus and being
// typed into, and on the headless context the body, title bar and button colours and the pulse of
// a focused field.
#include "gui/dialog.h"

#include "core/framestate.h"
#include "gui/tests/gimeasure.h"
#include "gui/tests/guidraw.h"
#include "gui/textctrl.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"

#include <gtest/gtest.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace {

void mouse(int x, int y, int button) {
    xMouse = x, yMouse = y;
    Bouton[0] = button;
}

// Screen position of a control's point (dx, dy) in a dialog drawn at its own y.
int titleHeight(const bwGraphicalInterface& gi) { return gi.font1.height; }

struct Fixture {
    std::unique_ptr<bwGraphicalInterface> gi = measuringToolkit(GLTest::WIDTH, GLTest::HEIGHT);
    std::unique_ptr<bwDialog> d = std::make_unique<bwDialog>("Options", 40, 40, 160, 150);
};

}  // namespace

using Dialogs = GuiDraw;

TEST_F(Dialogs, DraggedByTheTitleWithinTheScreen) {
    Fixture f;
    const struct {
        int toX, toY, x, y;
    } cases[] = {
        {-200, 45, 0, 45},                                       // left edge
        {60, 400, 60, GLTest::HEIGHT - 150 - 25},                // bottom
        {60, -50, 60, 24},                                       // below the menu bar row
        {500, 60, GLTest::WIDTH - 160 - 1, 60},                  // right edge
    };
    for (const auto& c : cases) {
        mouse(f.d->x + 10, f.d->y + 5, 1);
        f.gi->DrawDialog(f.d.get());  // the press starts the drag
        EXPECT_EQ(f.gi->dragging, 1);
        const int dx = c.toX - f.d->x, dy = c.toY - f.d->y;
        mouse(xMouse + dx, yMouse + dy, 1);
        f.gi->DrawDialog(f.d.get());
        EXPECT_EQ(f.d->x, c.x);
        EXPECT_EQ(f.d->y, c.y);
        mouse(xMouse, yMouse, 0);
        f.gi->DrawDialog(f.d.get());
        EXPECT_EQ(f.gi->dragging, 0);
    }
    // A press below the title band does not drag.
    const int x = f.d->x, y = f.d->y;
    mouse(x + 10, y + 60, 1);
    f.gi->DrawDialog(f.d.get());
    mouse(x + 50, y + 90, 1);
    f.gi->DrawDialog(f.d.get());
    EXPECT_EQ(f.d->x, x);
    EXPECT_EQ(f.d->y, y);
    Bouton[0] = 0;
}

// A dialog larger than the screen: a drag moves it between its near edges at the bounds (its
// title at the top) and its far edges at the screen's, as does the wheel (down, then across when
// only its width is too large); placed at its near edges, it shows its title and left side.
TEST_F(Dialogs, ALargerDialogIsDraggedAndWheeledIntoView) {
    Fixture f;
    const int W = GLTest::WIDTH, H = GLTest::HEIGHT;
    bwDialog tall("Tall", 40, 40, 160, H + 100), wide("Wide", 40, 40, W + 60, 100);
    const struct {
        bwDialog* d;
        int x, y;       // where it is put
        bool nearEdge;  // KeepDialogOnScreen's
        int keptX, keptY;
    } placed[] = {
        {&tall, 40, 40, false, 40, 24},                 // its top below the menu row at most
        {&tall, 40, -H, false, 40, H - (H + 100) - 25},  // its bottom at the screen's at least
        {&tall, 40, -50, false, 40, -50},                // anywhere between
        {&tall, 40, -50, true, 40, 24},                  // its title shown
        {&wide, 10, 60, false, 0, 60},
        {&wide, -500, 60, false, W - (W + 60) - 1, 60},
        {&wide, -30, 60, true, 0, 60},
    };
    for (const auto& c : placed) {
        c.d->x = c.x, c.d->y = c.y;
        f.gi->KeepDialogOnScreen(c.d, c.nearEdge);
        EXPECT_EQ(c.d->x, c.keptX) << c.d->text << " " << c.x << " " << c.y;
        EXPECT_EQ(c.d->y, c.keptY) << c.d->text << " " << c.x << " " << c.y;
    }
    // A drag by the title up by 70: the dialog follows, its bottom coming into view.
    tall.x = 40, tall.y = 24;
    mouse(60, 30, 1);
    f.gi->DrawDialog(&tall);
    mouse(60, -40, 1);
    f.gi->DrawDialog(&tall);
    EXPECT_EQ(tall.y, 24 - 70);
    mouse(60, -40, 0);
    f.gi->DrawDialog(&tall);
    // The wheel: two notches down, one up, and as far as it goes; a dialog that fits stays.
    tall.y = 24;
    EXPECT_TRUE(f.gi->ScrollLargeDialog(&tall, 2));
    EXPECT_EQ(tall.y, 24 - 96);
    EXPECT_TRUE(f.gi->ScrollLargeDialog(&tall, -1));
    EXPECT_EQ(tall.y, 24 - 48);
    EXPECT_TRUE(f.gi->ScrollLargeDialog(&tall, 100));
    EXPECT_EQ(tall.y, H - (H + 100) - 25);
    wide.x = 0;
    EXPECT_TRUE(f.gi->ScrollLargeDialog(&wide, 1));
    EXPECT_EQ(wide.x, -48);
    EXPECT_FALSE(f.gi->ScrollLargeDialog(f.d.get(), 1));
    EXPECT_EQ(f.d->y, 40);
    Bouton[0] = 0;
}

TEST_F(Dialogs, DoubleClickOnTheTitleCentres) {
    const struct {
        int gap;  // frames between the release and the second press
        bool centred;
    } cases[] = {{1, true}, {15, true}, {21, true}, {22, false}, {40, false}};
    for (const auto& c : cases) {
        Fixture f;
        const int x = f.d->x + 10, y = f.d->y + 5;
        mouse(x, y, 1);
        f.gi->DrawDialog(f.d.get());
        mouse(x, y, 0);
        f.gi->DrawDialog(f.d.get());
        for (int i = 1; i < c.gap; i++) f.gi->DrawDialog(f.d.get());
        mouse(x, y, 1);
        f.gi->DrawDialog(f.d.get());
        EXPECT_EQ(f.d->x == (GLTest::WIDTH - 160) / 2 && f.d->y == (GLTest::HEIGHT - 150) / 2, c.centred) << c.gap;
        if (!c.centred) continue;
        EXPECT_EQ(f.d->savedX, (GLTest::WIDTH - 160) / 2);
        // A third click right after the pair starts a new pair: nothing is centred again.
        f.d->x = f.d->y = 40;
        mouse(x, y, 0);
        f.gi->DrawDialog(f.d.get());
        mouse(x, y, 1);
        f.gi->DrawDialog(f.d.get());
        EXPECT_EQ(f.d->x, 40) << c.gap;
    }
    Bouton[0] = 0;
}

TEST_F(Dialogs, ControlsReportTheirIdsAndIdleDialogsNone) {
    Fixture f;
    bwGraphicalInterface& gi = *f.gi;
    DialogItem* panel = f.d->panel;
    bwControl check(DIALOG_CHECK, panel, 7, "Shadows", {10, 10}, {100, 20});
    bwControl button(DIALOG_BUTTON, panel, 8, "OK", {10, 40}, {60, 24});
    bwSlider slider(panel, 9, 0, 9, 5, {20, 80}, {100, 12});
    bwTextCtrl field(panel, 11, "", {10, 100}, {120, 20});
    const int th = titleHeight(gi);
    auto at = [&](const DialogItem& c, int dx, int dy) {
        mouse(f.d->x + c.x + dx, f.d->y + th + c.y + dy, 1);
    };
    // Idle: nothing reacts.
    for (const DialogItem* c : {(const DialogItem*)&check, (const DialogItem*)&button, (const DialogItem*)&field}) {
        gi.idle = true;
        at(*c, 5, 5);
        EXPECT_EQ(gi.DrawDialog(f.d.get()), -1);
        EXPECT_EQ(gi.focus, nullptr);
        EXPECT_EQ(check.value, 0);
    }
    gi.idle = false;
    at(check, 5, 10);
    EXPECT_EQ(gi.DrawDialog(f.d.get()), 7);
    EXPECT_EQ(check.value, 1);
    EXPECT_EQ(Bouton[0], 0);
    at(button, 30, 12);
    EXPECT_EQ(gi.DrawDialog(f.d.get()), 8);
    // Slider 0 to 9 on 100 pixels: 25 pixels in gives 2; the margins give the ends.
    const struct {
        int dx, value;
    } slides[] = {{25, 2}, {1, 0}, {99, 9}, {-3, 0}, {103, 9}, {50, 5}};
    for (const auto& s : slides) {
        at(slider, s.dx, 6);
        const bool over = s.dx > 0 && s.dx < 100;
        EXPECT_EQ(gi.DrawDialog(f.d.get()), over ? 9 : -1) << s.dx;  // over it: reported every frame
        EXPECT_EQ(slider.value, s.value) << s.dx;
    }
    Bouton[0] = 0;
}

TEST_F(Dialogs, ListBoxesSelectByDoubleClickInSingleMode) {
    for (bool multiple : {false, true}) {
        Fixture f;
        bwGraphicalInterface& gi = *f.gi;
        auto list = std::make_unique<bwListBox>(f.d->panel, 30, bwPoint{10, 10}, bwSize{120, 100}, multiple);
        for (const char* row : {"alpha", "beta", "gamma", "delta"}) list->AddRow(row);
        const int rh = gi.font1.height;
        const int x = f.d->x + 20, y = f.d->y + titleHeight(gi) + 10 + rh + rh / 2;  // row 1
        mouse(x, y, 1);
        EXPECT_EQ(gi.DrawDialog(f.d.get()), -1);
        EXPECT_EQ(list->selected, -1);
        EXPECT_EQ(list->selection[1], multiple ? 1 : 0);
        mouse(x, y, 0);
        gi.DrawDialog(f.d.get());
        mouse(x, y, 1);
        EXPECT_EQ(gi.DrawDialog(f.d.get()), 30);
        EXPECT_EQ(list->selected, 1);
    }
    // Rows beyond the bound are refused.
    Fixture f;
    auto big = std::make_unique<bwListBox>(f.d->panel, 31, bwPoint{0, 0}, bwSize{50, 50});
    for (int i = 0; i < LISTBOX_MAX_ROWS; i++) ASSERT_TRUE(big->AddRow("r"));
    EXPECT_FALSE(big->AddRow("one more"));
    Bouton[0] = 0;
}

TEST_F(Dialogs, EditFieldsTakeTheFocusAndAreTypedInto) {
    Fixture f;
    bwGraphicalInterface& gi = *f.gi;
    bwTextCtrl field(f.d->panel, 11, "", {10, 20}, {120, 20});
    bwTextCtrl other(f.d->panel, 12, "", {10, 60}, {120, 20});
    const int th = titleHeight(gi);
    mouse(f.d->x + 30, f.d->y + th + 30, 1);
    gi.DrawDialog(f.d.get());
    EXPECT_EQ(gi.focus, &field);
    EXPECT_EQ(Bouton[0], 0);
    mouse(xMouse, yMouse, 0);
    for (char c : std::string("hello")) {
        KeyDown = 1;
        LastKeyDown = c;
        EXPECT_EQ(gi.DrawDialog(f.d.get()), 11);  // a focused field reports every frame
    }
    EXPECT_STREQ(field.edited, "hello");
    EXPECT_EQ(field.cursor, 5);
    KeyDown = 1;
    LastKeyDown = '\t';  // not a text key
    gi.DrawDialog(f.d.get());
    EXPECT_STREQ(field.edited, "hello");
    KeyDown = 0;
    // Return reports the field and drops the focus.
    TabKeys[13] = 1;
    EXPECT_EQ(gi.DrawDialog(f.d.get()), 11);
    EXPECT_EQ(gi.focus, nullptr);
    EXPECT_EQ(TabKeys[13], 0);
    // A click on the other field moves the focus there; a click outside drops it and reports it.
    mouse(f.d->x + 30, f.d->y + th + 70, 1);
    gi.DrawDialog(f.d.get());
    EXPECT_EQ(gi.focus, &other);
    mouse(f.d->x + 150, f.d->y + th + 140, 1);
    EXPECT_EQ(gi.DrawDialog(f.d.get()), 12);
    EXPECT_EQ(gi.focus, nullptr);
    Bouton[0] = 0;
}

TEST_F(Dialogs, ThePressEndingTheTypingReachesItsControl) {
    Fixture f;
    bwGraphicalInterface& gi = *f.gi;
    bwTextCtrl field(f.d->panel, 11, "", {10, 20}, {120, 20});
    bwControl ok(DIALOG_BUTTON, f.d->panel, 13, "OK", {10, 100}, {60, 24});
    const int th = titleHeight(gi);
    mouse(f.d->x + 30, f.d->y + th + 30, 1);
    gi.DrawDialog(f.d.get());
    ASSERT_EQ(gi.focus, &field);
    mouse(xMouse, yMouse, 0);
    KeyDown = 1;
    LastKeyDown = 'a';
    gi.DrawDialog(f.d.get());
    KeyDown = 0;
    // One press on the button: the field lets go and the button answers in the same frame.
    mouse(f.d->x + 40, f.d->y + th + 110, 1);
    EXPECT_EQ(gi.DrawDialog(f.d.get()), 13);
    EXPECT_EQ(gi.focus, nullptr);
    EXPECT_STREQ(field.edited, "a");
    Bouton[0] = 0;
}

TEST_F(Dialogs, APathLineReportsTheDoubleClickedComponent) {
    const struct {
        const char* path;
        int k;
        const char* folder;
    } cases[] = {
        {"/usr/share/assimp", 0, "/"},          {"/usr/share/assimp", 1, "/usr"},
        {"/usr/share/assimp", 3, "/usr/share/assimp"}, {"/usr/share/assimp", 9, "/usr/share/assimp"},
        {"//usr//share/", 2, "//usr//share"},   {"relative/path", 0, "relative"},
        {"/", 0, "/"},                          {"/usr", -1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PathComponentPath(c.path, c.k), c.folder) << c.path << " " << c.k;
    EXPECT_EQ(PathComponents("/usr/share"), (std::vector<std::string>{"/", "usr", "share"}));
    EXPECT_EQ(PathComponents("a//b/"), (std::vector<std::string>{"a", "b"}));

    // A double click on the line's first component, "/", reports it; one click does not.
    Fixture f;
    bwGraphicalInterface& gi = *f.gi;
    gi.doubleClickWindow = 20;
    bwPathControl line(f.d->panel, 21, {10, 10}, {140, 20});
    line.SetText("/usr/share");
    const int x = f.d->x + 12, y = f.d->y + titleHeight(gi) + 20;
    mouse(x, y, 1);
    EXPECT_EQ(gi.DrawDialog(f.d.get()), -1);
    mouse(x, y, 0);
    gi.DrawDialog(f.d.get());
    mouse(x, y, 1);
    EXPECT_EQ(gi.DrawDialog(f.d.get()), 21);
    EXPECT_EQ(line.clicked, 0);
    Bouton[0] = 0;
}

TEST_F(Dialogs, EditingKeys) {
    auto gi = measuringToolkit(GLTest::WIDTH, GLTest::HEIGHT);
    const struct {
        const char* text;
        bool multi;
        int cursor, key;
        const char* after;
        int cursorAfter;
    } cases[] = {
        {"abc", false, 0, 127, "abc", 0},      // Backspace at the start
        {"abc", false, 3, 296, "abc", 3},      // Delete at the end
        {"abc", false, 2, 127, "ac", 1},
        {"abc", false, 1, 296, "ac", 1},
        {"abc", false, 1, 299, "abc", 3},      // End
        {"abc", false, 2, 297, "abc", 0},      // Home
        {"abc", false, 0, 258, "abc", 0},      // Left at the start
        {"abc", false, 3, 259, "abc", 3},      // Right at the end
        {"ab\ncdef", true, 1, 256, "ab\ncdef", 0},   // Up on the first line: start of the text
        {"ab\ncdef", true, 6, 256, "ab\ncdef", 2},   // Up: same column, clamped
        {"ab\ncdef", true, 1, 257, "ab\ncdef", 4},   // Down
        {"ab\ncdef", true, 4, 257, "ab\ncdef", 7},   // Down on the last line: the end
        {"ab\ncdef", true, 5, 297, "ab\ncdef", 3},   // Home of the line
        {"ab\ncdef", true, 1, 299, "ab\ncdef", 2},   // End of the line
        {"ab", true, 1, 13, "a\nb", 2},             // Return inserts a line feed
        {"ab", false, 1, 13, "ab", 1},              // single line: left to the dialog
    };
    for (const auto& c : cases) {
        DialogItem panel;
        bwTextCtrl field(&panel, 1, c.text, {0, 0}, {200, 100});
        field.multiLine = c.multi;
        field.cursor = c.cursor;
        TabKeys[c.key] = 1;
        gi->EditCursor(10, 10, &field, 1, 1.0f, true);
        EXPECT_STREQ(field.edited, c.after) << c.text << " key " << c.key;
        EXPECT_EQ(field.cursor, c.cursorAfter) << c.text << " key " << c.key;
        EXPECT_EQ(TabKeys[c.key], c.key == 13 && !c.multi ? 1 : 0);
        TabKeys[c.key] = 0;
    }
    // Typing stops at the bounds: 4,096 characters, 512 lines; a longer text set by a script draws.
    DialogItem panel;
    bwTextCtrl full(&panel, 1, std::string(TEXTCTRL_MAX, 'x').c_str(), {0, 0}, {200, 100});
    KeyDown = 1, LastKeyDown = 'y';
    gi->EditCursor(10, 10, &full, 1, 1.0f, true);
    EXPECT_EQ(std::strlen(full.edited), (size_t)TEXTCTRL_MAX);
    std::string many;
    for (int i = 0; i < 700; i++) many += "l\n";
    bwTextCtrl lines(&panel, 2, many.c_str(), {0, 0}, {200, 100}, 1);
    lines.cursor = 0;
    TabKeys[13] = 1;
    gi->EditCursor(10, 10, &lines, 1, 1.0f, true);
    EXPECT_EQ(std::strlen(lines.edited), many.size());
    KeyDown = 0;
    TabKeys[13] = 0;
}

TEST(TextKeys, Sets) {
    const struct {
        char c;
        bool text, file;
    } cases[] = {{'a', true, true},  {'Z', true, true},  {'7', true, true},   {' ', true, true},
                 {'\t', false, false}, {':', true, false}, {'*', true, false},  {'.', true, true},
                 {'"', true, false}, {'~', false, false}, {'\0', false, false}, {'_', true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(iskeyallowed(c.c), c.text) << (int)c.c;
        EXPECT_EQ(isfilekeyallowed(c.c), c.file) << (int)c.c;
        EXPECT_EQ(KeyAllowed(0x100 | (unsigned char)c.c), c.text) << (int)c.c;
    }
}

namespace {
const unsigned char* pixel(const std::vector<unsigned char>& p, int x, int y) {
    return &p[((GLTest::HEIGHT - 1 - y) * GLTest::WIDTH + x) * 4];
}
}  // namespace

TEST_F(Dialogs, BodyTitleAndButtonColoursAndTheFocusPulse) {
    Fixture f;
    bwGraphicalInterface& gi = *f.gi;
    f.gi->frameLines = false;
    // The plain white texture the editor makes at start.
    Render.CreateTexture(1023, 4, 4, std::vector<unsigned char>(64, 255).data(), 4, 4, 1);
    bwControl button(DIALOG_BUTTON, f.d->panel, 8, "OK", {10, 10}, {60, 24});
    bwTextCtrl field(f.d->panel, 11, "", {10, 60}, {120, 20});
    auto gauge = std::make_unique<bwGauge>(f.d->panel, 0, bwPoint{10, 100}, bwSize{100, 20});
    mouse(0, 0, 0);
    gi.focus = &field;
    const int th = titleHeight(gi);
    std::vector<int> fieldLevels;
    for (float blink : {0.0f, 1.6666f, 5.0f}) {  // pulse at 0.4, 0.5, 0.3
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        gi.blink = blink;
        gi.DrawDialog(f.d.get());
        Render.Flush();
        const auto px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        const unsigned char* title = pixel(px, 100, 40 + th / 2);
        EXPECT_NEAR(title[0], 166, 6);
        EXPECT_NEAR(title[1], 21, 6);
        const unsigned char* body = pixel(px, 180, 40 + th + 130);
        EXPECT_NEAR(body[0], 30, 5);
        EXPECT_NEAR(body[1], 30, 5);
        const unsigned char* b = pixel(px, 40 + 10 + 5, 40 + th + 10 + 3);  // the button, off its label
        EXPECT_GT(b[1], 120);
        EXPECT_LT(b[0], 40);
        // The gauge of range 0: a full green bar to 3 pixels from its right end.
        EXPECT_GT(pixel(px, 40 + 10 + 95, 40 + th + 110)[1], 120);
        EXPECT_LT(pixel(px, 40 + 10 + 99, 40 + th + 110)[1], 100);
        fieldLevels.push_back(pixel(px, 40 + 10 + 100, 40 + th + 70)[0]);
    }
    EXPECT_GT(fieldLevels[1], fieldLevels[0] + 15);
    EXPECT_LT(fieldLevels[2], fieldLevels[0] - 15);
    gi.focus = nullptr;
}
