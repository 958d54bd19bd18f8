// The script editor's text model: the buffer and its line table, the editing primitives, undo and
// the position history, the whole-text analysis, the lexical classes, completion, help and
// declarations, the call graph, the clipboard and the right-click context; and the property that a
// run of edits leaves the same tables as a fresh setText of the resulting text.
#include "gui/edit.h"

#include "core/log.h"
#include "gui/tests/bigscript.h"
#include "platform/shell/clipboard.h"
#include "script/translation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Gives each test its own Edit on the heap, filled through setText, so the test begins with
// analysed tables and with whatever undo snapshot setText takes. The text travels as a C string
// and therefore ends at its first zero byte.
std::unique_ptr<Edit> editor(const std::string& t = "") {
    auto e = std::make_unique<Edit>();
    e->setText(t.c_str());
    return e;
}

// Copying into a std::string makes EXPECT_EQ compare characters; getLine itself hands back a char
// pointer, and two pointers would be compared by address.
std::string lineOf(Edit& e, int n) { return e.getLine(n); }

std::string fnName(const Edit& e, int i) { return e.fnname[i]; }

// The clipboard's text as another program reads it (after the turn's hand-over).
std::string clipboardText() {
    UpdateClipBoard();
    char* s = GetClipBoard();
    // A null from GetClipBoard reads as an empty text, since building a std::string from null is
    // undefined.
    std::string r = s ? s : "";
    // The block belongs to the caller once GetClipBoard returns it, so it is released here after
    // the copy; free accepts null.
    std::free(s);
    return r;
}

// Writes to the clipboard without going through SetClip, so no line end or accent is converted on
// the way. That lets a test place \r\n, ~ or a form feed there exactly as another program might.
void putOnClipboard(const std::string& t) {
    SetClipBoard(t.c_str());
    UpdateClipBoard();
}

// A built-in table of two variables and two procedures.
int32_t counterValue = 0;
// Two groups, each closed by a row whose type is -1: variables first, then procedures. A new row
// must stand before its own group's -1 row, and the expected count in HelpListIsSortedAndDescribed
// (2 + 2 + ...) has to grow with it.
const TranslationVars TABLE[] = {
    {Entier, "SCREEN_WIDTH", &counterValue, nullptr, nullptr, nullptr, nullptr},
    {Entier, "TIME", &counterValue, nullptr, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {Proc, "int setStringClipBoard(char *s)", nullptr, nullptr, nullptr, nullptr, nullptr},
    {Proc, "float getObjectX(int num_obj)", nullptr, nullptr, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---------------------------------------------------------------------------------------------
// Buffer

TEST(EditBuffer, SetTextBuildsTheLineTable) {
    // len counts the bytes stored, not those given: the \r is dropped, so "a\r\nb" makes 3. A
    // newline ends a line without opening another, so "one\ntwo\n" has 2 lines and "\n\n" has two
    // empty ones, while "x" without a newline still counts as a line.
    struct Case {
        const char* text;
        int len, lines;
        std::vector<std::string> want;
    } cases[] = {
        {"a\r\nb", 3, 2, {"a", "b"}},
        {"one\ntwo\n", 8, 2, {"one", "two"}},
        {"", 0, 0, {}},
        {"\n\n", 2, 2, {"", ""}},
        {"x", 1, 1, {"x"}},
    };
    for (const Case& c : cases) {
        auto e = editor(c.text);
        EXPECT_EQ(e->len, c.len) << c.text;
        EXPECT_EQ((int)std::strlen(e->text), c.len);
        ASSERT_EQ(e->nblines, c.lines) << c.text;
        for (int i = 0; i < c.lines; i++) EXPECT_EQ(lineOf(*e, i), c.want[i]) << c.text;
        // The sentinel after the last line: the last byte, length 0.
        EXPECT_EQ(e->lineStart(e->nblines), c.len - 1);
        // With the empty text nblines is 0, so the sentinel is entry 0 and its start is -1. Its
        // length of 0 is what keeps a reader from using that start as an offset.
        EXPECT_EQ(e->lineLen(e->nblines), 0);
        EXPECT_EQ(lineOf(*e, e->nblines), "");
        // A line number below the table also yields an empty string, so callers may ask for the
        // line before the first.
        EXPECT_EQ(lineOf(*e, -1), "");
        EXPECT_EQ(e->line, 0);
        EXPECT_EQ(e->col, 0);
        EXPECT_EQ(e->selection(), 0);
    }
}

// NAME_OF_THE_SCRIPT is a global that setText writes again for every text. The second case follows
// "Racer" and expects "...", which shows that a script without a name line resets it. When several
// lines carry a name, the last one wins.
TEST(EditBuffer, ScriptNameFromItsNameLine) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"#name Racer\nvoid OPEN()\n{\n}\n", "Racer"},
        {"void OPEN()\n{\n}\n", "..."},
        {"// #name Other\n", "me Other"},  // from position 6 on, whatever it holds
        {"#name A\n#name Second\n", "Second"},
        {"#name \n", "..."},  // shorter than 7 bytes
    };
    for (const Case& c : cases) {
        auto e = editor(c.text);
        EXPECT_STREQ(NAME_OF_THE_SCRIPT, c.name) << c.text;
    }
}

// The test moves the caret by writing postext directly, which leaves line and col stale until the
// next primitive recomputes them. The third argument value pairs differ by call: InsertCar takes 1
// to insert and 0 to overwrite, DeleteCar takes 1 for backspace and 0 for the byte after the
// caret.
TEST(EditBuffer, InsertAndDeleteKeepTheTextAndCaret) {
    auto e = editor("ab\ncd");
    e->postext = 0;
    e->DeleteCar(1);  // backspace at offset 0: nothing
    EXPECT_STREQ(e->text, "ab\ncd");
    e->postext = 4;
    EXPECT_TRUE(e->InsertCar('X', 1));
    EXPECT_STREQ(e->text, "ab\ncXd");
    EXPECT_EQ(e->line, 1);
    EXPECT_EQ(e->col, 2);
    EXPECT_TRUE(e->InsertCar('?', 2));  // mode 2 writes a newline
    EXPECT_STREQ(e->text, "ab\ncX\nd");
    EXPECT_EQ(e->nblines, 3);
    // The caret stands at offset 6, just after the line break written at 5, so the backspace takes
    // that break away and joins the two lines again.
    e->DeleteCar(1);
    EXPECT_STREQ(e->text, "ab\ncXd");
    e->postext = 0;
    e->DeleteCar(0);  // forward delete
    EXPECT_STREQ(e->text, "b\ncXd");
    e->postext = e->len;
    EXPECT_TRUE(e->InsertCar('!', 0));  // overwriting at the end appends
    EXPECT_STREQ(e->text, "b\ncXd!");
    EXPECT_EQ(e->len, 6);
}

// selection() returns 1 when the two points enclose something and then fills selstart and selend
// with byte offsets, the smaller first. It returns 0 for equal points and for selline1 at -1,
// which is the mark for no selection.
TEST(EditBuffer, SelectionOrdersItsPoints) {
    auto e = editor("line zero\nline one\nline two\n");
    e->selline1 = 2, e->selcol1 = 5, e->selline2 = 0, e->selcol2 = 1;
    ASSERT_EQ(e->selection(), 1);
    EXPECT_EQ(e->selstart, e->lineStart(0) + 1);
    EXPECT_EQ(e->selend, e->lineStart(2) + 5);
    e->selline1 = 1, e->selcol1 = 3, e->selline2 = 1, e->selcol2 = 3;
    EXPECT_EQ(e->selection(), 0);
    e->selline1 = -1;
    EXPECT_EQ(e->selection(), 0);
    // Deleting a selection removes its bytes whatever the mode.
    e->selline1 = 0, e->selcol1 = 4, e->selline2 = 1, e->selcol2 = 4;
    // The points are offsets 4 and 14, so the bytes " zero\nline" go and "line" meets " one". The
    // caret lands at the start of the gap, and the selection is cleared so that a second DeleteCar
    // would not act on old points.
    e->DeleteCar(0);
    EXPECT_STREQ(e->text, "line one\nline two\n");
    EXPECT_EQ(e->postext, 4);
    EXPECT_EQ(e->selline1, -1);
}

TEST(EditBuffer, AccentedLettersAreStoredAsInternalCodes) {
    auto e = editor("");
    const unsigned char typed = 0xE9;  // é
    // accentout and accentin are parallel tables: the index of a Latin-1 letter in the first gives
    // its internal code in the second. The buffer holds internal codes, so a typed letter must be
    // translated before InsertCar.
    const unsigned char* at = std::find(accentout, accentout + ACCENT_COUNT, typed);
    ASSERT_NE(at, accentout + ACCENT_COUNT);
    e->InsertCar(accentin[at - accentout], 1);
    e->InsertCar('t', 1);
    EXPECT_EQ((unsigned char)e->text[0], 0xC8);
    EXPECT_EQ(e->lineLen(0), 2);
    // The repeated code 0xC1 shows as the first letter that has it, ç.
    const unsigned char* c1 = std::find(accentin, accentin + ACCENT_COUNT, 0xC1);
    // Several letters share the code 0xC1, so going back from code to letter is not one to one.
    // The search from the front settles it: the lowest index wins.
    EXPECT_EQ(accentout[c1 - accentin], 0xE7);
}

TEST(EditBuffer, TheBlockIsNeverPassed) {
    auto e = editor("");
    // Two bytes short of the block: one is free for a letter and the last is kept for the
    // terminator. So len can reach EDIT_TEXT_SIZE - 1 and no further.
    std::string big(EDIT_TEXT_SIZE - 2, 'a');
    e->setText(big.c_str());
    EXPECT_EQ(e->len, EDIT_TEXT_SIZE - 2);
    e->postext = 0;
    EXPECT_TRUE(e->InsertCar('b', 1));  // the last byte before the terminator
    EXPECT_FALSE(e->InsertCar('c', 1));
    EXPECT_EQ(e->len, EDIT_TEXT_SIZE - 1);
    e->Paste("xyz");  // refused whole
    EXPECT_EQ(e->len, EDIT_TEXT_SIZE - 1);
    EXPECT_EQ(e->text[e->len], 0);
    // A text longer than the block is cut at it.
    big.assign(EDIT_TEXT_SIZE + 10, 'z');
    e->setText(big.c_str());
    EXPECT_EQ(e->len, EDIT_TEXT_SIZE - 1);
}

TEST(EditBuffer, LongLinesAndManyLinesStayInTheTables) {
    auto e = editor(std::string(5000, 'q') + "\nshort\n");
    ASSERT_EQ(e->nblines, 2);
    EXPECT_EQ(e->lineLen(0), 5000);
    // The line table records the full 5000 bytes, while getLine gives at most 1023 of them. Code
    // that walks a line by lineLen must not index getLine's result with it.
    EXPECT_EQ(lineOf(*e, 0).size(), 1023u);
    std::string many(EDIT_MAX_LINES + 100, '\n');
    e->setText(many.c_str());
    EXPECT_EQ(e->nblines, EDIT_MAX_LINES);
    // The sentinel still has its own entry when the table is full, at index EDIT_MAX_LINES, so the
    // line arrays need one entry more than the number of lines they admit.
    EXPECT_EQ(e->lineLen(EDIT_MAX_LINES), 0);
}

// ---------------------------------------------------------------------------------------------
// Undo and positions

// A snapshot holds what the primitives change after it: the text is replaced whole (setText) or
// changed through them, never written directly.
TEST(EditUndo, StepsBackThroughTheSnapshots) {
    auto e = editor("base");
    ASSERT_EQ(e->undos[0].size(), 1u);  // setText's snapshot
    // setText adds a snapshot only when the slot's list is empty, so the three calls in this loop
    // add none. backupundo builds the list base, S1, S2, S3, and the two changes after it give
    // each undo step more than one edit to take back.
    for (const char* t : {"S1", "S2", "S3"}) {
        e->setText(t);
        e->backupundo();
        e->postext = 1;
        e->InsertCar('x', 1);
        e->replaceBytes(0, 2, "changed", 7);
    }
    // Undo steps from the newest snapshot to the oldest. The first one is never used up, so "base"
    // comes back as often as undo is called.
    for (const char* want : {"S3", "S2", "S1", "base", "base"}) {
        e->undo();
        EXPECT_STREQ(e->text, want);
        EXPECT_EQ(e->len, (int)std::strlen(want));
    }
}

TEST(EditUndo, EachSlotKeepsItsOwnLists) {
    auto e = editor("slot zero");
    e->postext = 4;
    e->InsertCar('!', 1);
    e->backupundo();
    // Changing undoslot only chooses the list that later calls work on; the text in the buffer
    // stays. The slot has to be switched before setText, or the first snapshot of the new text
    // would be looked for in the old slot's list.
    e->undoslot = 1;
    e->setText("slot one");
    EXPECT_EQ(e->undos[1].size(), 1u);
    e->undoslot = 0;
    // The text is replaced whole while slot 0 already has snapshots, so none is added. The undo
    // that follows must give back "slot! zero" although the buffer now holds a text that was never
    // derived from it by edits.
    e->setText("slot zero!");
    e->undo();
    EXPECT_STREQ(e->text, "slot! zero");
    e->undo();
    EXPECT_STREQ(e->text, "slot zero");
    // Clears the current slot's list only; slot 1 keeps its single snapshot.
    e->clearUndo();
    EXPECT_TRUE(e->undos[0].empty());
    EXPECT_EQ(e->undos[1].size(), 1u);
    e->undo();  // nothing to restore
    EXPECT_STREQ(e->text, "slot zero");
}

TEST(EditUndo, TheListsAreBounded) {
    auto e = editor("first");
    // Set after the editor is built, so the snapshot of "first" is already in the list when the
    // limit starts to apply.
    e->undobudget = 100;
    std::string t(30, 'x');
    for (int k = 0; k < 10; k++) {
        t[0] = (char)('a' + k);
        e->setText(t.c_str());
        e->backupundo();
    }
    // The first snapshot and the newest that fit in the budget: 31 bytes each, but the newest,
    // which holds nothing while the text is as it saw it.
    EXPECT_LE(e->undobytes[0], 100u);
    EXPECT_EQ(e->undoText(0, e->undos[0].size() - 1), "first");
    // undoText counts from the newest: index 0 is the last snapshot, and size() - 1 is the first
    // one taken.
    EXPECT_EQ(e->undoText(0, 0)[0], 'j');
    // The five are j, which holds nothing, then i, h and g at 31 bytes each, 93 together, and
    // "first". One more 31-byte text would make 124 and pass the budget of 100.
    ASSERT_EQ(e->undos[0].size(), 5u);
    // The last letter, f, is the initial of "first" and not of the sixth text in the loop, which
    // has been dropped.
    for (char want : {'j', 'i', 'h', 'g', 'f'}) {
        e->undo();
        EXPECT_EQ(e->text[0], want);
    }
    EXPECT_STREQ(e->text, "first");
}

// The snapshot behaviour the undo steps must give back: each snapshot a whole copy of the text
// and its caret, per slot, oldest first.
struct SnapshotUndo {
    // The newest snapshot is at the back here, the reverse of undoText's numbering, so comparisons
    // turn the index round with size() - 1 - i.
    std::vector<std::pair<std::string, int>> lists[EDIT_SLOTS];
    // Must be called before the edit it belongs to, as it copies the buffer at that moment. The
    // copy takes len bytes instead of stopping at a terminator, so a wrong len shows up as a
    // difference.
    void backup(const Edit& e) { lists[e.undoslot].push_back({std::string(e.text, (size_t)e.len), e.postext}); }
};

// Random edits, snapshots, undos, whole replacements and slot switches over three slots. With no
// budget every undo gives back exactly the snapshot's text and caret, and every step the list
// holds gives back its snapshot's text; under a small budget the undos give back the newest
// snapshot, then older ones in order (some skipped), down to the first, which stays.
void undoAgainstSnapshots(size_t budget, unsigned seed) {
    const char* const pieces[] = {"a", "bc", "\n", "{\n}\n", "x = 1;\n", "\t", "void f()\n{\n}\n", "\"",
                                  "#section S\n", "#end\n", "/* c */", "longer piece of text\nand more\n"};
    const int count = (int)(sizeof pieces / sizeof *pieces);
    // The seed is fixed, so a failure reported at some step comes back at the same step when the
    // same build is run again.
    std::mt19937 rng(seed);
    auto e = editor("void OPEN()\n{\n}\nvoid LOOP()\n{\n}\n");
    e->undobudget = budget;
    SnapshotUndo model;
    // The editor's first setText has already taken a snapshot in slot 0, and the model must begin
    // with it too. Slots 1 and 2 start empty and get their first entry when a text is set there or
    // a backup is taken.
    model.lists[0].push_back({e->text, e->postext});  // setText's
    std::string slotText[3] = {e->text, "slot one\n", "slot two\n{\n}\n"};
    auto pick = [&] { return pieces[rng() % count]; };
    // Two calls out of three leave no selection. Otherwise the range spans at most three lines,
    // and its columns run from 0 to the line's length inclusive, so it may start or end on a line
    // break, be empty, or have its points in reverse order on one line.
    auto select = [&] {
        if (rng() % 3 || e->nblines == 0) return;
        e->selline1 = (int)(rng() % e->nblines), e->selcol1 = (int)(rng() % (e->lineLen(e->selline1) + 1));
        e->selline2 = std::min(e->selline1 + (int)(rng() % 3), e->nblines - 1);
        e->selcol2 = (int)(rng() % (e->lineLen(e->selline2) + 1));
    };
    for (int step = 0; step < 4000; step++) {
        // Values 12 and 13 carry most plain snapshots: 12 clears the list one time in eight and
        // otherwise falls through to the last branch, where 13 always goes.
        int op = (int)(rng() % 14);
        // Under the budget the texts replaced whole are fewer, so that change steps are merged.
        if ((op == 10 || op == 11) && budget != EDIT_UNDO_BUDGET && rng() % 2) op = 13;
        const std::string where = "step " + std::to_string(step) + " op " + std::to_string(op);
        e->postext = e->len ? (int)(rng() % (e->len + 1)) : 0;
        // Both k and list stay bound to the slot that is current when the step begins. The slot
        // switch below changes undoslot midway, which is why it addresses model.lists[to] and not
        // list.
        const int k = e->undoslot;
        auto& list = model.lists[k];
        if (op == 0) {
            e->backupundo();
            model.backup(*e);
            for (const char* c = pick(); *c; c++) e->InsertCar((unsigned char)*c, 1);
        } else if (op == 1) {
            e->InsertCar(rng() % 2 ? 'o' : '\n', (int)(rng() % 3));  // typed over, inserted, a line break
        } else if (op == 2) {
            select();
            for (int i = 1 + (int)(rng() % 3); i > 0; i--) e->DeleteCar((int)(rng() % 2));
        } else if (op == 3) {
            select();
            // Paste takes its own snapshot, and takes it before removing the selection, so the
            // model records the text with the selection still in it.
            model.backup(*e);
            e->Paste(pick());
        } else if (op == 4) {
            const char* parts[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
            for (int i = 0; i < 6; i++)
                if (rng() % 2) parts[i] = pick();
            model.backup(*e);
            e->Paste(parts, rng() % 2 ? "Snip" : nullptr);
        } else if (op == 5) {
            // A range replaced, as the block indent and the word completion do.
            const int a = e->len ? (int)(rng() % (e->len + 1)) : 0;
            const int b = std::min(e->len, a + (int)(rng() % 8));
            const char* p = pick();
            e->replaceBytes(a, b, p, (int)std::strlen(p));
            // replaceBytes, like undo further down, is followed by a formatText so that nblines
            // and lineLen match the new text when a later step's select() draws its points from
            // them.
            e->formatText();
        } else if (op == 6) {
            select();
            // Cut takes a snapshot only if something is selected. The model has to ask before the
            // cut, since afterwards the selection is gone.
            if (e->selection()) model.backup(*e);
            e->Cut();
        } else if (op == 7 || op == 8 || op == 9) {
            e->undo();
            e->formatText();
            // After clearUndo, or in a slot where nothing has been set yet, there is no snapshot
            // to compare with.
            if (list.empty()) continue;
            if (budget == EDIT_UNDO_BUDGET) {
                ASSERT_EQ(std::string(e->text, (size_t)e->len), list.back().first) << where;
                // The expected caret is brought into 0..len, so a stored caret outside the
                // restored text counts as its nearest end.
                ASSERT_EQ(e->postext, std::min(std::max(list.back().second, 0), e->len)) << where;
                if (list.size() > 1) list.pop_back();
            } else {
                // Looks from the newest snapshot back for the text that undo produced; j ends one
                // above its index. Snapshots passed on the way are those the budget dropped.
                size_t j = list.size();
                while (j > 0 && list[j - 1].first != std::string(e->text, (size_t)e->len)) j--;
                ASSERT_GT(j, 0u) << where << ": a text no snapshot held";
                // Removes the matched snapshot and the skipped newer ones. With five entries and a
                // match at index 2, j is 3 and two stay. A match at index 0 gives j = 1, and the
                // lower bound of 1 keeps the first snapshot in the model as undo keeps it in the
                // slot.
                list.resize(std::max<size_t>(j - 1, 1));
            }
        } else if (op == 10) {
            // Part of slot 0's starting text plus a piece, set whole into the current slot. Only
            // an empty list gains a snapshot from this, which the next lines mirror in the model.
            std::string t = slotText[0].substr(0, rng() % (slotText[0].size() + 1)) + pick();
            e->setText(t.c_str());
            if (list.empty()) model.backup(*e);
        } else if (op == 11) {
            // Another slot shown (its text set again), or only made current.
            slotText[k] = e->text;
            const int to = (int)(rng() % 3);
            e->undoslot = to;
            // One time in four the slot changes but the text does not, so the new slot's steps
            // must give back their texts starting from a buffer that belongs to another slot.
            if (rng() % 4) {
                e->setText(slotText[to].c_str());
                if (model.lists[to].empty()) model.backup(*e);
            }
        } else if (op == 12 && rng() % 8 == 0) {
            e->clearUndo();
            list.clear();
        } else {
            e->backupundo();
            model.backup(*e);
        }
        // The points belong to the text of this step. Kept, they would be read as a selection by
        // the next step's edit, perhaps with line numbers past the end of a shortened text.
        e->selline1 = e->selcol1 = e->selline2 = e->selcol2 = -1;
        if (budget == EDIT_UNDO_BUDGET && step % 25 == 0) {
            for (int s = 0; s < 3; s++) {
                const auto& l = model.lists[s];
                // Checked in all three slots, not just the current one, since edits made in one
                // slot must leave the steps of the others readable. The assertion on the size
                // comes first because the loop below indexes both lists by it.
                ASSERT_EQ(e->undos[s].size(), l.size()) << where;
                for (size_t i = 0; i < l.size(); i++)
                    ASSERT_EQ(e->undoText(s, i), l[l.size() - 1 - i].first) << where << " slot " << s << " step " << i;
            }
        } else if (budget != EDIT_UNDO_BUDGET) {
            // Past the budget only by what the newest steps took since their snapshots.
            for (int s = 0; s < 3; s++) {
                const auto& l = e->undos[s];
                ASSERT_TRUE(l.size() <= 2 || e->undobytes[s] - l.front().bytes <= budget) << where << " slot " << s;
            }
        }
    }
    // Down to the slot's first snapshot, which stays.
    const auto& list = model.lists[e->undoslot];
    // One undo more than there are entries, with the count taken before the loop. That reaches the
    // oldest entry even if none was merged and then repeats it once.
    for (size_t i = 0, n = e->undos[e->undoslot].size(); i <= n; i++) e->undo();
    if (!list.empty()) {
        EXPECT_EQ(std::string(e->text, (size_t)e->len), list.front().first);
    }
}

TEST(EditUndo, StepsGiveBackTheSnapshotsTexts) { undoAgainstSnapshots(EDIT_UNDO_BUDGET, 1591); }

TEST(EditUndo, BoundedStepsGiveBackOlderSnapshotsInOrder) {
    undoAgainstSnapshots(300, 1592);
    // At 40 bytes the budget holds little more than one copy of the 32-byte starting text, so
    // nearly every snapshot puts the list over its limit.
    undoAgainstSnapshots(40, 1593);
}

TEST(EditPositions, HistorySteps) {
    auto e = editor("0123456789\nabcdefghij\nklmnopqrst\n");
    // Writing postext alone would leave line and col behind; formatText brings them in step with
    // the caret.
    auto place = [&](int off) {
        e->postext = off;
        e->formatText();
    };
    place(3);
    e->savePosition();
    place(15);
    EXPECT_EQ(e->posindex, 0);
    // Stepping back first stores the current place, offset 15, so that stepping forward again can
    // return to it even though savePosition was never called there.
    e->loadPosition(1);  // saves the place left, shows the older one
    EXPECT_EQ(e->postext, 3);
    EXPECT_EQ(e->posindex, 1);
    e->loadPosition(-1);
    EXPECT_EQ(e->postext, 15);
    EXPECT_EQ(e->line, 1);
    EXPECT_EQ(e->posindex, 0);
    e->loadPosition(-1);  // already the newest
    EXPECT_EQ(e->postext, 15);
    // From the shown entry 2 a jump drops the newer places.
    e->positions[0] = {1, 0, 1, 0};
    e->positions[1] = {2, 0, 2, 0};
    e->positions[2] = {7, 0, 7, 0};
    e->positions[3] = {9, 0, 9, 0};
    e->posindex = 2;
    place(25);
    e->savePosition();
    // The new place takes the front and the shown entry goes with the newer ones: offsets 1, 2 and
    // 7 disappear, and 9, formerly at index 3, follows at index 1.
    EXPECT_EQ(e->posindex, 0);
    EXPECT_EQ(e->positions[0].postext, 25);
    EXPECT_EQ(e->positions[1].postext, 9);
    // Past the saved places the cleared entries show the top of the text.
    e->setText(e->text);
    e->postext = 12;
    e->loadPosition(1);
    // Setting a text anew clears the history, and a cleared entry reads as offset 0. Stepping
    // further back than anything saved therefore leads to the top instead of stopping.
    EXPECT_EQ(e->postext, 0);
    EXPECT_EQ(e->line, 0);
}

// ---------------------------------------------------------------------------------------------
// Analysis

TEST(EditAnalysis, CommentAndSwitchedOffLines) {
    struct Case {
        const char* text;
        std::vector<int> comment, off;
    } cases[] = {
        {"/* open\nword\nclose */\nafter\n", {0, 1, 0, 0}, {0, 0, 0, 0}},
        {"a //* not a comment\nb\n", {0, 0}, {0, 0}},
        {"#define SPEED 0\n#ifdef SPEED\nx\n#endif\ny\n", {0, 0, 0, 0, 0}, {0, 1, 1, 0, 0}},
        {"#define SPEED\n#ifdef SPEED\nx\n#endif\n", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"#define SPEED 2\n#ifndef SPEED\nx\n#elseif\ny\n#endif\n", {0, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0}},
        {"\"/*\" x\ny\n", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        auto e = editor(c.text);
        ASSERT_EQ(e->nblines, (int)c.comment.size()) << c.text;
        for (int i = 0; i < e->nblines; i++) {
            EXPECT_EQ(e->lineComment(i), c.comment[i]) << c.text << " line " << i;
            EXPECT_EQ(e->lineOff(i), c.off[i]) << c.text << " line " << i;
        }
    }
}

TEST(EditAnalysis, FunctionsAndBlocks) {
    // first is the line of the header and last that of the closing brace. A function that is never
    // closed gets the line count as its last line, so for "void open()\n{\n" last is 2, one past
    // the final line. Loops over a body must therefore not treat last as a line that surely
    // exists.
    struct Case {
        const char* text;
        std::vector<std::string> names, params;
        std::vector<int> first, last;
    } cases[] = {
        {"void f()\n{\n}\n", {"f"}, {"()"}, {0}, {2}},
        {"int g(int a, float b) {\n}\n", {"g"}, {"(int a, float b)"}, {0}, {1}},
        {"f(1);\n", {}, {}, {}, {}},  // a name in column 0 is not taken
        {"void a()\n{\n b();\n}\nfloat c(int k)\n{\n}\n", {"a", "c"}, {"()", "(int k)"}, {0, 4}, {3, 6}},
        {"void open()\n{\n", {"open"}, {"()"}, {0}, {2}},  // never closed: the line count
    };
    for (const Case& c : cases) {
        auto e = editor(c.text);
        ASSERT_EQ(e->nbfn, (int)c.names.size()) << c.text;
        for (int i = 0; i < e->nbfn; i++) {
            EXPECT_EQ(fnName(*e, i), c.names[i]) << c.text;
            EXPECT_STREQ(e->fnparams[i], c.params[i].c_str()) << c.text;
            EXPECT_EQ(e->fnLine(i), c.first[i]) << c.text;
            EXPECT_EQ(e->fnLast(i), c.last[i]) << c.text;
            // -1 marks a function of the edited script itself; functions taken from other scripts
            // carry a number that tells which one.
            EXPECT_EQ(e->fnsource[i], -1);
        }
    }
    auto e = editor("void f()\n{\n}\n");
    ASSERT_EQ(e->nbblocks, 1);
    EXPECT_EQ(e->blockAt(0).first, 2);
    EXPECT_EQ(e->blockAt(0).last, 2);
    EXPECT_EQ(e->blockAt(0).depth, 0);
    for (const char* t : {"\t{\n}\n", " \t{\n}\n"}) {
        e->setText(t);
        ASSERT_EQ(e->nbblocks, 1);
        // A tab goes to a stop instead of adding a fixed width: from column 0 and from column 1 it
        // ends at column 3 alike, so a space before the tab does not move the block.
        EXPECT_EQ(e->blockAt(0).col, 3) << t;
    }
    e->setText("{\n{\n}\n}\n");
    ASSERT_EQ(e->nbblocks, 2);
    EXPECT_EQ(e->blockAt(1).depth, 1);
    EXPECT_EQ(e->blockAt(1).last, 2);
    EXPECT_EQ(e->blockAt(0).last, 3);
}

TEST(EditAnalysis, SectionsDefinesAndStructs) {
    auto e = editor("#section A\n#section B\n#end\n#end\nvoid OPEN()\n{\n}\n#define SIZE 12\n#class Car 3\n"
                    "struct Point {\nfloat x;\n};\n");
    ASSERT_EQ(e->nbsections, 3);
    EXPECT_STREQ(e->sectionlabel[0], "[OPEN]");
    EXPECT_STREQ(e->sectionlabel[1], " A");
    EXPECT_EQ(e->sectiondepth[1], 0);
    EXPECT_EQ(e->sectionFirst(1), 0);
    EXPECT_EQ(e->sectionLast(1), 3);
    EXPECT_STREQ(e->sectionlabel[2], " - B");
    EXPECT_EQ(e->sectiondepth[2], 1);
    EXPECT_EQ(e->sectionLast(2), 2);
    ASSERT_EQ(e->nbdefines, 1);
    EXPECT_STREQ(e->defines[0].name, "SIZE");
    // Every define is also kept with an f appended, which lets SIZEf be recognised in a line, as
    // the lexical cases further down expect.
    EXPECT_STREQ(e->defines[0].namef, "SIZEf");
    EXPECT_EQ(e->defines[0].value, 12);
    ASSERT_EQ(e->nbclasses, 1);
    EXPECT_EQ(e->classes[0].value, 3);
    ASSERT_EQ(e->nbstructs, 1);
    EXPECT_STREQ(e->structnames[0], "Point");
}

TEST(EditAnalysis, OkishAndTheFunctionUnderTheCaret) {
    auto e = editor("void move(int a)\n{\nmove(1);\n}\nint x = $speed;\n");
    EXPECT_EQ(e->Okish("move"), 1);
    EXPECT_EQ(e->Okish("speed"), 0);  // only after a '$'
    EXPECT_EQ(e->Okish("absent"), 0);
    e->postext = e->lineStart(2);
    e->formatText();
    // curfunc holds the header of the function around the caret, found by the analysis. localize
    // then shortens it in place, dropping the return type, so its content depends on which of the
    // two ran last.
    EXPECT_STREQ(e->curfunc, "void move(int a)");
    e->localize();
    EXPECT_STREQ(e->curfunc, "move(int a)");
    // The result is cut at the '#', with the space before it kept. In the next check the word void
    // stands inside quotes, so there is no header and the result is null.
    EXPECT_STREQ(e->isFUNC("float f(x) # a note"), "float f(x) ");
    EXPECT_EQ(e->isFUNC("print(\"void (\")"), nullptr);
    EXPECT_EQ(e->isBEGIN("x // {"), 0);
    EXPECT_EQ(e->isEND("}"), 1);
    // The quoted text goes together with its closing quote; one quote stays to mark the place.
    EXPECT_STREQ(e->suppressP("a \"bc\" d"), "a \" d");
}

// ---------------------------------------------------------------------------------------------
// Lexical classes

std::vector<int> classes(Edit& e, const char* l) {
    // def is asked about each byte separately with the whole line at hand, so a word must get the
    // same class whichever of its letters is asked about.
    std::vector<int> r;
    for (int i = 0; l[i]; i++) r.push_back(e.def(l, i));
    return r;
}

TEST(EditLexical, ClassesOfTheQuotedCases) {
    auto e = editor("#define SIZE 4\nstruct Point\n{\n};\nint Set;\n");
    e->vars = TABLE;
    Edit::ConvertInner();
    // Read from the cases: 1 types and struct names, 2 keywords and names after '&', 3
    // punctuation, 4 digits, 5 operators, 6 defines, 9 quotes, 10 built-in variables, 11 built-in
    // procedures and methods, 0 the rest. A define followed by a point turns from 6 to 12. Context
    // decides often: Point is a type at the start of a line or after struct, but plain text after
    // spaces or '='. The digit in x1 belongs to the word, the one in x_1 does not.
    struct Case {
        const char* line;
        std::vector<int> want;
    } cases[] = {
        {"int x;", {1, 1, 1, 0, 0, 3}},
        {"int_value", {1, 1, 1, 0, 0, 0, 0, 0, 0}},
        {"&counter", {5, 2, 2, 2, 2, 2, 2, 2}},
        {"x1", {0, 0}},
        {"12", {4, 4}},
        {"x_1", {0, 0, 4}},
        {"1.5", {4, 3, 4}},
        {"case", {2, 2, 2, 2}},
        {"Case", {0, 0, 0, 0}},
        {"Point p;", {1, 1, 1, 1, 1, 0, 0, 3}},
        {"struct Point", {2, 2, 2, 2, 2, 2, 0, 1, 1, 1, 1, 1}},
        {"  Point p", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a=Point", {0, 5, 0, 0, 0, 0, 0}},
        {"SIZE", {6, 6, 6, 6}},
        {"SIZE.x", {12, 12, 12, 12, 3, 0}},
        {"SIZEf.x", {12, 12, 12, 12, 12, 3, 0}},
        {"m.Init(", {0, 3, 11, 11, 11, 11, 3}},
        {"Set", {11, 11, 11}},
        {"?$", {0, 12}},
        {"TIME", {10, 10, 10, 10}},
        {"getObjectX(", {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 3}},
        {"sqrt abs", {11, 11, 11, 11, 0, 11, 11, 11}},
        {"\"a\"", {9, 0, 9}},
        {"while", {2, 2, 2, 2, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(classes(*e, c.line), c.want) << c.line;
    // The value tells which group of the table holds the name: 2 for procedures, 1 for variables,
    // 0 when it is in neither.
    EXPECT_EQ(e->TypeVars("setStringClipBoard"), 2);
    EXPECT_EQ(e->TypeVars("SCREEN_WIDTH"), 1);
    EXPECT_EQ(e->TypeVars("nothing"), 0);
}

TEST(EditLexical, WordExtractors) {
    EXPECT_STREQ(wordstr("ab cd", 3), "cd");
    EXPECT_STREQ(wordstr("ab cd", 2), "");
    EXPECT_STREQ(wordstr2b("x_1+y", 1), "x_1");
    EXPECT_EQ(wordstrmethod("a+b", 1), nullptr);
    EXPECT_STREQ(wordstrmethod("v.Init2(", 3), "Init2");
    EXPECT_STREQ(wordstr3("&count.x", 2), "count");
    // wordstr3 leaves two further results in globals, so they must be read before its next call.
    // Here the word starts at 1, after the '&', and a point follows it; in the next call it starts
    // at 0.
    EXPECT_EQ(offset_wordstr, 1);
    EXPECT_EQ(definewithpointaftername, 1);
    EXPECT_STREQ(wordstr3("count", 0), "count");
    EXPECT_EQ(offset_wordstr, 0);
    EXPECT_STREQ(wordstr00("case(x", 1), "case(x");
    // A capital letter ends the walk to the left, so from offset 2 the fragment begins at the a.
    // The walk to the right does not stop at the parenthesis.
    EXPECT_STREQ(wordstr00("Case(", 2), "ase(");
    EXPECT_EQ(structure("struct  Point", 7), 1);
    // With the caret right after the point the object's name is returned, point included. As soon
    // as letters of a member follow, only those letters are returned, which is what a completion
    // has to match.
    EXPECT_STREQ(wordstrX("a = obj.", 0, 8), "obj.");
    EXPECT_STREQ(wordstrX("a = obj.po", 0, 10), "po");
    EXPECT_EQ(wordstrX("a = ", 0, 4), nullptr);
    EXPECT_EQ(wordstrX("x", 0, 0), nullptr);
    // The caret is behind a real comment mark, so there is no word. The // inside the quotes is
    // not taken for one.
    EXPECT_EQ(wordstrX("\"in a // string\" // ab", 0, 22), nullptr);
    int s = 0, en = 0;
    EXPECT_STREQ(wordstrXpos("call(value);", 0, 7, s, en), "value");
    // s and en enclose the word as a half-open range: "value" fills offsets 5 to 9, so en is 10
    // and en - s is its length.
    EXPECT_EQ(s, 5);
    EXPECT_EQ(en, 10);
    EXPECT_STREQ(wordstrXpos("#x", 0, 1, s, en), "#");
    EXPECT_EQ(s, -1);
    EXPECT_STREQ(wordstrXpos("// c", 0, 3, s, en), "");
    // The fragment runs on to the comment, the '#' or the line's end past the caret, and a cut
    // before the caret leaves none; quotes hide both.
    EXPECT_STREQ(wordstrXpos("x = ab.cd// c", 0, 6, s, en), "ab.cd");
    EXPECT_EQ(en, 9);
    EXPECT_STREQ(wordstrXpos("ab.c#d", 0, 2, s, en), "ab.c");
    EXPECT_EQ(en, 4);
    EXPECT_STREQ(wordstrXpos("ab.cd\nef", 0, 2, s, en), "ab.cd");
    EXPECT_EQ(wordstrXpos("x # ab", 0, 6, s, en), nullptr);
    EXPECT_STREQ(wordstrXpos("s = \"//#\" + ab.cd", 0, 14, s, en), "ab.cd");
    // The quoted //# covers offsets 4 to 8 and is passed over. The word begins at 12, after "+ ",
    // and ends at 17.
    EXPECT_EQ(s, 12);
    EXPECT_EQ(en, 17);
    EXPECT_TRUE(str_match_start("", "abc"));
    EXPECT_TRUE(str_match_secondz("bc", "abc"));
    EXPECT_TRUE(str_match_second("printLater", "use printL here"));
    EXPECT_FALSE(str_match_second("printLater", "use prin here"));
}

// ---------------------------------------------------------------------------------------------
// Completion, help and declarations

TEST(EditHelp, CompletionTakesTheShortestLongerName) {
    // The longest name comes first in the script, so a search that took the first match would
    // return initScenes. A name equal to the prefix is not offered, so completing repeatedly goes
    // from init to initScene to initScenes and then ends.
    auto e = editor("void initScenes()\n{\n}\nvoid init()\n{\n}\nvoid initScene()\n{\n}\nvoid go(int a)\n{\n}\n");
    struct Case {
        const char* prefix;
        const char* name;
    } cases[] = {
        {"ini", "init"}, {"init", "initScene"}, {"initScene", "initScenes"}, {"initScenes", nullptr}, {"", "go"},
        {"x", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = e->CompletionFunc(c.prefix);
        if (!c.name) EXPECT_EQ(got, nullptr) << c.prefix;
        else EXPECT_STREQ(got, c.name) << c.prefix;
    }
    EXPECT_STREQ(e->CompletionFuncParams("g"), "(int a)");
}

TEST(EditHelp, DeclarationsAreFound) {
    const std::string t = "x = speed(1);\nfloat xspeed(int a)\n{\n}\ny = $speed(2);\nint  speed (int b)\n{\n}\n"
                          "float speed(int c)\n{\n}\nvoid speed(int d)\n{\n}\n";
    auto e = editor(t);
    std::strcpy(e->declword, "speed");
    e->postext = 0;
    e->GotoDecl();
    EXPECT_EQ(e->line, 8);
    EXPECT_EQ(e->postext, e->lineStart(8));
    // The view is scrolled so that the declaration appears two lines below the top: 8 - 2 = 6.
    EXPECT_EQ(e->posline, 6);
    EXPECT_EQ(e->positions[0].postext, 0);  // the place left
    // After the caret first, else from the start.
    e->postext = e->lineStart(9);
    e->GotoDecl();
    EXPECT_EQ(e->line, 11);
    e->postext = e->len - 1;
    e->GotoDecl();
    EXPECT_EQ(e->line, 8);
    std::strcpy(e->declword, "absent");
    // A failed search must leave the caret where it was.
    const int before = e->postext;
    e->GotoDecl();
    EXPECT_EQ(e->postext, before);
}

TEST(EditHelp, HelpListIsSortedAndDescribed) {
    char dir[] = "/tmp/kestomar_edit_help_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string tutorials = std::string(dir) + "/Tutorials";
    mkdir(tutorials.c_str(), 0700);
    FILE* f = std::fopen((tutorials + "/tutorial9.html").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // A function paragraph takes its description from the next italic paragraph, with other
    // paragraphs between them passed over. The second description has no closing tag and runs to
    // the end of its line. Reading ends at </HTML>, so sqrt stays without a description although
    // an italic line follows.
    std::fputs("<HTML>\n<p>int setStringClipBoard(char *s)</p>\n<p>nothing</p>\n<p><i>Puts s on the clipboard.</i></p>\n"
               "<p>float getObjectX(int num_obj)</p>\n<p><i>The x coordinate, to the end\n"
               "<p>void sqrt(float val)</p>\n</HTML>\n<p><i>after the end</i></p>\n",
               f);
    std::fclose(f);
    // ExecutablePath is a global shared with other tests, so the whole array is saved and then put
    // back as soon as Seer has read the tutorial from the temporary directory.
    char saved[sizeof ExecutablePath];
    std::memcpy(saved, ExecutablePath, sizeof saved);
    std::snprintf(ExecutablePath, sizeof ExecutablePath, "%s", dir);
    auto e = editor();
    e->vars = TABLE;
    Edit::ConvertInner();
    e->Seer();
    std::memcpy(ExecutablePath, saved, sizeof saved);
    // The files are removed before the checks on the result, because a failing ASSERT leaves the
    // test at once. The order matters too: rmdir takes only an empty directory.
    std::remove((tutorials + "/tutorial9.html").c_str());
    rmdir(tutorials.c_str());
    rmdir(dir);
    // 2 + 2 are the variables and procedures of TABLE; the remaining 26 + 32 are built-in names
    // that do not come from it, such as sqrt and Init.
    ASSERT_EQ(e->nbhelpbuiltin, 2 + 2 + 26 + 32);
    for (size_t i = 1; i < e->help.size(); i++)
        EXPECT_TRUE(iss1lesss2(e->help[i - 1].name.c_str(), e->help[i].name.c_str())) << e->help[i].name;
    auto find = [&](const char* name) -> const HelpEntry* {
        for (const HelpEntry& h : e->help)
            if (h.name == name) return &h;
        return nullptr;
    };
    ASSERT_NE(find("setStringClipBoard"), nullptr);
    EXPECT_EQ(find("setStringClipBoard")->info, "Puts s on the clipboard.");
    // The help text loses the underscore of num_obj, whereas ReturnVars below gives the
    // declaration as the table spells it. The two must not be compared directly.
    EXPECT_EQ(find("getObjectX")->text, "float getObjectX(int numobj)");
    EXPECT_EQ(find("getObjectX")->info, "The x coordinate, to the end");
    EXPECT_EQ(find("sqrt")->info, "");
    EXPECT_EQ(find("Init")->text, " Init(float x,float y,float z)");
    EXPECT_EQ(find("TIME")->text, "TIME");
    EXPECT_EQ(e->Okish("sqrt"), 0);  // a built-in name
    EXPECT_STREQ(e->ReturnVars("TI"), "TIME");
    EXPECT_STREQ(e->ReturnVars("getO"), "getObjectX(int num_obj)");
    EXPECT_STREQ(e->ReturnVarsMethods("In"), "Init(float x,float y,float z)");
    EXPECT_EQ(e->ReturnVarsMethods("Q"), nullptr);
    EXPECT_TRUE(isafunction("<p>f(x)</P>"));
    EXPECT_FALSE(isafunction("<p>f(x) </p>"));
    // An opening tag with nothing after it counts as none. The closing tag is found whatever its
    // case, and its own offset is returned.
    EXPECT_EQ(seek_beginI("<i>"), -1);
    EXPECT_EQ(seek_endI("a</I>b"), 1);
    EXPECT_TRUE(numbonly("1.5"));
    // An empty string passes, so a caller that needs a number has to check for emptiness itself.
    EXPECT_TRUE(numbonly(""));
    EXPECT_FALSE(numbonly("1e5"));
}

// ---------------------------------------------------------------------------------------------
// Call graph

std::vector<std::string> callees(Edit& e, const char* caller) {
    // links is a list of functions joined by next; the child of each is the first of its callees,
    // joined by next in turn. The star marks a callee that is not unique, meaning one already
    // listed for the same caller.
    std::vector<std::string> r;
    for (fnLinks* n = e.links; n; n = n->next)
        if (std::strcmp(n->name, caller) == 0)
            for (fnLinks* c = n->child; c; c = c->next) r.push_back(std::string(c->name) + (c->unique ? "" : "*"));
    return r;
}

TEST(EditCalls, CallsFoundInBodies) {
    // Two calls side by side on a line yield the last of them, g, while a nested call is listed
    // twice, the second time as a repeat. Text after // is ignored, but a line that starts with #
    // is still read. The first column is not searched, so "return f(x);" gives nothing there and
    // gives f behind a tab.
    struct Case {
        const char* body;
        std::vector<std::string> want;
    } cases[] = {
        {" g(1);\n g(2);\n", {"g", "g*"}},
        {" # f(1);\n x = 1; // f(2);\n", {"f"}},
        {" $g$;\n", {"g"}},
        {" x = f(a) + g(b);\n", {"g"}},
        {" f(a); g(b);\n", {"g"}},
        {" f(a);\n g(b);\n", {"f", "g"}},
        {"\treturn f(x);\n", {"f"}},
        {"return f(x);\n", {}},
        {" foo(a,bar(b));\n", {"bar", "bar*"}},
    };
    for (const Case& c : cases) {
        const std::string t = std::string("void OPEN()\n{\n") + c.body + "}\nvoid f(int a)\n{\n}\nvoid g(int b)\n{\n}\n"
                              "void foo(int a, int b)\n{\n}\nvoid bar(int c)\n{\n}\n";
        auto e = editor(t);
        e->GetFunctionsLinks("");
        EXPECT_EQ(callees(*e, "OPEN"), c.want) << c.body;
        // 1000 is what linkdepth holds as long as no path to a searched function has been found;
        // no real depth may be mistaken for it.
        EXPECT_EQ(e->linkdepth, 1000);
    }
}

TEST(EditCalls, RecursionStopsAtDepthSixAndPathsAreShallowest) {
    auto e = editor("void OPEN()\n{\n f(1);\n}\nvoid f(int a)\n{\n f(a);\n}\nvoid LOOP()\n{\n h();\n}\n"
                    "void h()\n{\n f(2);\n g(3);\n}\nvoid g(int x)\n{\n}\n");
    e->GetFunctionsLinks("g");
    int depth = 0;
    // f calls itself, so following the first child would never end without a limit. The walk
    // counts six levels below OPEN.
    for (fnLinks* n = e->links->child; n; n = n->child) depth++;
    EXPECT_EQ(depth, 6);
    // g is reached from LOOP through h, so the depth of 2 counts the steps and linkpath holds
    // three nodes, from the root to g.
    ASSERT_EQ(e->linkdepth, 2);
    EXPECT_STREQ(e->linkpath[0]->name, "LOOP");
    EXPECT_STREQ(e->linkpath[1]->name, "h");
    EXPECT_STREQ(e->linkpath[2]->name, "g");
    e->GetFunctionsLinks("absent");
    EXPECT_EQ(e->linkdepth, 1000);
    EXPECT_EQ(e->linkpath[0], nullptr);
    // A repeated callee is not descended: g only under its first call.
    e->setText("void OPEN()\n{\n h();\n h();\n}\nvoid h()\n{\n g(1);\n}\nvoid g(int x)\n{\n}\n");
    e->GetFunctionsLinks("g");
    EXPECT_EQ(e->linkdepth, 2);
    EXPECT_EQ(e->linkpath[1], e->links->child);
    // With a call graph open, setText rebuilds it.
    e->setText("void OPEN()\n{\n q();\n}\nvoid q()\n{\n}\n");
    EXPECT_EQ(callees(*e, "OPEN"), std::vector<std::string>{"q"});
    // After killLinks the pointer must be set to null by hand. setText takes a non-null links for
    // an open graph and rebuilds it, and would then work on nodes already freed.
    killLinks(e->links);
    e->links = nullptr;
}

TEST(EditCalls, TextUtilities) {
    char out[128 * 8];
    int count = 0;
    getfns("foo(a,bar(b));", out, count, 128);
    ASSERT_EQ(count, 2);
    // Fragments lie in out at fixed distances of 128 bytes. The first is the outer call with its
    // semicolon, the second, at out + 128, is what stands between its parentheses.
    EXPECT_STREQ(out, "foo(a,bar(b));");
    EXPECT_STREQ(out + 128, "a,bar(b)");
    count = 0;
    getfns("x=foo(a);", out, count, 128);
    EXPECT_EQ(count, 0);
    count = 0;
    getfns("f(\")\",g(1));", out, count, 128);  // a ')' in a string closes nothing
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(out, "f(\")\",g(1));");
    EXPECT_STREQ(tabul(2), "    ");
    char d[16];
    // The tabs are dropped rather than replaced by spaces, and the result is the length of what is
    // left.
    EXPECT_EQ(convertab(d, "\ta\tb"), 2);
    EXPECT_STREQ(d, "ab");
    char z[] = "a\tb\nc\r";
    str_cleanz(z);
    EXPECT_STREQ(z, "abc");
    // Leading spaces are skipped and case is ignored. A digit does not match even itself, since
    // only letters are compared.
    EXPECT_TRUE(ab("  Xy", 'x'));
    EXPECT_FALSE(ab("12", '1'));
}

TEST(EditCalls, OtherScriptsAreIndexed) {
    // The two texts are static so that the lambdas below can name them without capturing. Only a
    // lambda without captures converts to a plain function pointer, and the texts must also
    // outlive each call that returns them.
    static char slot1[] = "void helper()\n{\n createShader(\"glow.shd\");\n}\n";
    static char second[] = "void remote()\n{\n}\n";
    auto e = editor("void OPEN()\n{\n helper();\n remote();\n}\n");
    e->mainScript = [](int k) -> char* { return k == 1 ? slot1 : nullptr; };
    e->secondaryScript = [](int n) -> char* { return n == 3 ? second : nullptr; };
    // One empty node is enough: setText looks at whether links is null and replaces the graph with
    // a new one.
    e->links = new fnLinks;  // a graph is open: setText indexes the other scripts
    e->setText(e->text);
    EXPECT_EQ(callees(*e, "OPEN"), (std::vector<std::string>{"helper", "remote"}));
    ASSERT_EQ(e->nbshaders, 1);
    EXPECT_STREQ(e->shaders[0].name, "glow.shd");
    EXPECT_EQ(e->shaders[0].owner, 1);
    EXPECT_STREQ(e->getsndLine(1, 2), " createShader(\"glow.shd\");");
    EXPECT_STREQ(e->getsndLine(1003, 0), "void remote()");
    EXPECT_STREQ(e->getsndLine(1003, 3), "");
    EXPECT_STREQ(e->getsndLine(2, 0), "");
    int remote = -1;
    for (int i = 0; i < e->nbfn; i++)
        if (fnName(*e, i) == "remote") remote = i;
    ASSERT_GE(remote, 0);
    // A secondary script is numbered from 1000 up, so index 3 becomes 1003, while main script 1
    // keeps its plain number as owner. The same numbers select the script in getsndLine.
    EXPECT_EQ(e->fnsource[remote], 1003);
    killLinks(e->links);
    e->links = nullptr;
    // The graph closed: a caret move, or an edit then, leaves the script's own functions only.
    auto own = editor(e->text);
    // The first round only moves the caret and the second types a space. After either one the
    // function list must equal that of an editor that never indexed helper and remote.
    for (int edit = 0; edit < 2; edit++) {
        e->formatScript(1);
        e->postext = 3;
        if (edit) e->InsertCar(' ', 1);
        else e->caretMoved();
        own->postext = e->postext;
        own->setText(e->text);
        ASSERT_EQ(e->nbfn, own->nbfn) << edit;
        for (int i = 0; i < e->nbfn; i++) EXPECT_EQ(fnName(*e, i), fnName(*own, i)) << edit;
    }
}

// ---------------------------------------------------------------------------------------------
// Clipboard

TEST(EditClipboard, LineEndsAndFilteredBytes) {
    SetClip("a\nb", 3);
    EXPECT_EQ(clipboardText(), "a\r\nb");
    char buf[64];
    EXPECT_EQ(GetClip(buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "a\nb");
    putOnClipboard("x~y`z\f\tw");
    // Of the eight bytes, ~, ` and the form feed are dropped; the tab stays, which leaves five.
    EXPECT_EQ(GetClip(buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "xyz\tw");
    putOnClipboard("0123456789");
    // The capacity includes the terminator, so a buffer of 5 gets 4 characters.
    EXPECT_EQ(GetClip(buf, 5), 4);  // cut to the capacity
    EXPECT_STREQ(buf, "0123");
    EXPECT_TRUE(matching("OPEN", "x OPEN()", 2));
    // Starts at the first opening brace, at offset 2, and counts depth: the brace at 8 closes the
    // inner block and the one at 12 the outer. Without a brace, or with one left open, the result
    // is -1.
    EXPECT_EQ(offsetaccolade("a { b { } c } d", 0, 15), 12);
    EXPECT_EQ(offsetaccolade("a { b", 0, 5), -1);
    EXPECT_EQ(offsetaccolade("no brace", 0, 8), -1);
}

TEST(EditClipboard, CopyCutAndPaste) {
    auto e = editor("hello world");
    e->selline1 = 0, e->selcol1 = 0, e->selline2 = 0, e->selcol2 = 3;
    e->Copy();
    EXPECT_EQ(clipboardText(), "hel");
    EXPECT_EQ(e->copyflag, 1);
    e->selline1 = -1;
    SetClipBoard("other");
    // Another text has taken the clipboard meanwhile, so the earlier copy must come from what Edit
    // itself remembered.
    e->Copy();  // nothing selected: the last copied text again
    EXPECT_EQ(clipboardText(), "hel");
    // Paste over a three-byte selection of two bytes.
    putOnClipboard("XY");
    e->selline1 = 0, e->selcol1 = 6, e->selline2 = 0, e->selcol2 = 9;
    // Replacing a selection is a deletion followed by an insertion, yet it has to count as a
    // single step. The count taken here shows that just one snapshot is added, and a single undo
    // brings back both halves.
    const size_t snapshots = e->undos[0].size();
    e->Paste();
    EXPECT_STREQ(e->text, "hello XYld");
    // The selection began at 6 and two bytes were inserted, so the caret ends up behind them at 8.
    EXPECT_EQ(e->postext, 8);
    EXPECT_EQ(e->undos[0].size(), snapshots + 1);
    e->undo();
    EXPECT_STREQ(e->text, "hello world");
    // Cut takes a snapshot and deletes.
    e->selline1 = 0, e->selcol1 = 5, e->selline2 = 0, e->selcol2 = 11;
    e->Cut();
    EXPECT_STREQ(e->text, "hello");
    EXPECT_EQ(clipboardText(), " world");
    e->undo();
    EXPECT_STREQ(e->text, "hello world");
    // A clipboard without usable bytes: the selection is gone, undo brings it back.
    putOnClipboard("~~");
    e->selline1 = 0, e->selcol1 = 0, e->selline2 = 0, e->selcol2 = 5;
    e->Paste();
    EXPECT_STREQ(e->text, " world");
    e->undo();
    EXPECT_STREQ(e->text, "hello world");
    // Accented letters cross as Latin-1 and come back as the internal codes.
    e->setText("\xC8t\xC8");
    e->selline1 = 0, e->selcol1 = 0, e->selline2 = 0, e->selcol2 = 3;
    e->Copy();
    const std::string out = clipboardText();
    EXPECT_EQ(out, "\xE9t\xE9");
    e->postext = 3;
    e->selline1 = -1;
    e->Paste();
    EXPECT_STREQ(e->text, "\xC8t\xC8\xC8t\xC8");
    // Multi-line pastes keep the line table current.
    putOnClipboard("a\r\nb\r\n");
    e->setText("xy");
    e->postext = 1;
    e->Paste();
    EXPECT_STREQ(e->text, "xa\nb\ny");
    EXPECT_EQ(e->nblines, 3);
    EXPECT_EQ(e->line, 2);
}

TEST(EditClipboard, TemplatePieces) {
    // The place in the array decides where a piece goes: 0 at the caret, 1, 2 and 3 before the
    // closing brace of OPEN, LOOP and CLOSE, 4 in front of LOOP's header and 5 in front of OPEN's.
    // With a name given, pieces 0, 4 and 5 are wrapped in their own #section and #end, while those
    // inside the bodies go in bare. A null piece is skipped.
    const std::string script = "int n;\nvoid OPEN()\n{\n n = 1;\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n";
    auto e = editor(script);
    const char* one[6] = {nullptr, " n = 2;\n", nullptr, nullptr, nullptr, nullptr};
    e->Paste(one);
    EXPECT_EQ(std::string(e->text), "int n;\nvoid OPEN()\n{\n n = 1;\n n = 2;\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n");
    e->setText("ab");
    e->postext = 1;
    const char* caret[6] = {"x();\n", nullptr, nullptr, nullptr, nullptr, nullptr};
    e->Paste(caret, "FOG");
    EXPECT_STREQ(e->text, "a\n#section FOG\nx();\n#end\nb");
    e->setText(script.c_str());
    const char* all[6] = {nullptr, " o();\n", " l();\n", " c();\n", "void f()\n{\n}\n", "int d;\n"};
    e->Paste(all, "S");
    EXPECT_EQ(std::string(e->text), "int n;\n#section S\nint d;\n#end\n\nvoid OPEN()\n{\n n = 1;\n o();\n}\n\n#section S FUNCS\n\n"
                                    "void f()\n{\n}\n#end\nvoid LOOP()\n{\n l();\n}\nvoid CLOSE()\n{\n c();\n}\n");
    // Missing anchors skip their pieces; no "void" before OPEN(): the text's start.
    e->setText("OPEN() {\n}\n");
    const char* some[6] = {nullptr, nullptr, " l();\n", nullptr, nullptr, "int d;\n"};
    // This script has no LOOP, so the second piece finds no place and is left out, while the
    // declarations still go in.
    e->Paste(some);
    EXPECT_STREQ(e->text, "int d;\nOPEN() {\n}\n");
}

// ---------------------------------------------------------------------------------------------
// Right-click context

TEST(EditMenuContext, WordUnderTheMouse) {
    // The answer is 2 for the picture file, 1 for a function of the script and 0 for anything
    // else. The extension is recognised in capitals, and a quoted name with another extension
    // gives 0.
    auto e = editor("void f()\n{\n}\nload(\"a.PNG\");\nsqrt(1);\nplay(\"x.txt\");\n$g$;\nf();\n");
    struct Case {
        const char* word;
        int want;
    } cases[] = {
        {"a.PNG", 2}, {"sqrt", 0}, {"x.txt", 0}, {"$g", 1}, {"f();", 1},
    };
    HelpEntry builtin;
    // Without this entry sqrt( would look like a call of a function of the script and give 1.
    builtin.name = builtin.text = "sqrt";
    e->help.push_back(builtin);  // a built-in name: no script function
    for (const Case& c : cases) {
        const char* at = std::strstr(e->text, c.word);
        // For "$g" the offset is moved one byte on, so the mouse is over the name and not over the
        // '$'.
        const int off = (int)(at - e->text) + (c.word[0] == '$' ? 1 : 0);
        EXPECT_EQ(e->menuContextAt(off), c.want) << c.word;
    }
    // menuword keeps the word of the latest lookup, so this check relies on "f();" being the last
    // case.
    EXPECT_STREQ(e->menuword, "f");
    // With a selection the value is negated at the end of a drawing; 0 becomes -666.
    e->menuContextAt((int)(std::strstr(e->text, "a.PNG") - e->text));
    e->selline1 = 0, e->selcol1 = 0, e->selline2 = 0, e->selcol2 = 2;
    // menuContextEnd marks the stored value and menuContextStart takes the mark off again, so the
    // two have to be called in pairs. Zero has no negative of its own, which is why -666 stands
    // for it.
    e->menuContextEnd();
    EXPECT_EQ(e->menuContext, -2);
    e->menuContextStart();
    EXPECT_EQ(e->menuContext, 2);
    e->menuContextAt(0);
    e->menuContextAt((int)(std::strstr(e->text, "sqrt") - e->text));
    e->menuContextEnd();
    EXPECT_EQ(e->menuContext, -666);
    e->menuContextStart();
    EXPECT_EQ(e->menuContext, 0);
    // After a copy, with nothing selected.
    e->Copy();
    e->selline1 = -1;
    // The earlier copy is remembered, so even without a selection the value is marked, this time
    // as -555. Start turns it back into 0 as well.
    e->menuContextEnd();
    EXPECT_EQ(e->menuContext, -555);
    e->menuContextStart();
    EXPECT_EQ(e->menuContext, 0);
}

// ---------------------------------------------------------------------------------------------
// Property: edits leave the tables of a fresh setText

void expectSameTables(Edit& a, Edit& b, const std::string& where) {
    // A failing ASSERT returns from this helper only, and the calling test goes on. The text is
    // compared before the tables because a difference in the text would make all later messages
    // misleading.
    ASSERT_EQ(a.len, b.len) << where;
    ASSERT_EQ(std::string(a.text), std::string(b.text)) << where;
    ASSERT_EQ(a.nblines, b.nblines) << where;
    // Runs up to and including nblines, so the sentinel is compared too.
    for (int i = 0; i <= a.nblines; i++) {
        ASSERT_EQ(a.lineStart(i), b.lineStart(i)) << where << " line " << i;
        ASSERT_EQ(a.lineLen(i), b.lineLen(i)) << where;
        ASSERT_EQ(a.lineComment(i), b.lineComment(i)) << where;
        ASSERT_EQ(a.lineOff(i), b.lineOff(i)) << where;
    }
    ASSERT_EQ(a.nbblocks, b.nbblocks) << where;
    for (int i = 0; i < a.nbblocks; i++) {
        ASSERT_EQ(a.blockAt(i).col, b.blockAt(i).col) << where;
        ASSERT_EQ(a.blockAt(i).first, b.blockAt(i).first) << where;
        ASSERT_EQ(a.blockAt(i).last, b.blockAt(i).last) << where;
        ASSERT_EQ(a.blockAt(i).depth, b.blockAt(i).depth) << where;
    }
    ASSERT_EQ(a.nbfn, b.nbfn) << where;
    for (int i = 0; i < a.nbfn; i++) {
        ASSERT_STREQ(a.fnname[i], b.fnname[i]) << where;
        ASSERT_STREQ(a.fnparams[i], b.fnparams[i]) << where;
        ASSERT_EQ(a.fnLine(i), b.fnLine(i)) << where;
        ASSERT_EQ(a.fnLast(i), b.fnLast(i)) << where;
    }
    ASSERT_EQ(a.nbsections, b.nbsections) << where;
    for (int i = 0; i < a.nbsections; i++) {
        ASSERT_STREQ(a.sectionlabel[i], b.sectionlabel[i]) << where;
        ASSERT_EQ(a.sectionFirst(i), b.sectionFirst(i)) << where;
        ASSERT_EQ(a.sectionLast(i), b.sectionLast(i)) << where;
        ASSERT_EQ(a.sectiondepth[i], b.sectiondepth[i]) << where;
    }
}

TEST(EditProperty, EditsLeaveTheTablesOfAFreshSetText) {
    const char* const pieces[] = {"{", "}", "\n", "/*", "*/", "#section X\n", "#end\n", "void f(int a)\n", "\"",
                                  "#define D 1\n", "#ifdef D\n", "#endif\n", " g();", "\t", "int ", "x", "(", ")"};
    std::mt19937 rng(150);
    auto e = editor("void OPEN()\n{\n}\nvoid LOOP()\n{\n}\n");
    auto fresh = editor();
    std::vector<std::string> snapshots = {e->text};  // setText's
    for (int step = 0; step < 1500; step++) {
        const int op = (int)(rng() % 6);
        const std::string where = "step " + std::to_string(step) + " op " + std::to_string(op);
        e->postext = e->len ? (int)(rng() % (e->len + 1)) : 0;
        e->formatText();
        if (rng() % 4 == 0 && e->nblines > 0) {
            e->selline1 = (int)(rng() % e->nblines), e->selcol1 = 0;
            // The second line may lie above the first, so edits also meet selections whose points
            // are in reverse order.
            e->selline2 = (int)(rng() % e->nblines);
            e->selcol2 = (int)(rng() % (e->lineLen(e->selline2) + 1));
        }
        if (op == 0) {
            e->backupundo();
            // InsertCar and DeleteCar take no snapshot of their own, so backupundo is called
            // before them. Paste does take one, and for that reason the paste branches only record
            // the text.
            snapshots.push_back(e->text);
            const char* p = pieces[rng() % (sizeof pieces / sizeof *pieces)];
            for (const char* c = p; *c; c++) e->InsertCar((unsigned char)*c, 1);
        } else if (op == 1) {
            e->backupundo();
            snapshots.push_back(e->text);
            e->DeleteCar(rng() % 2 ? 1 : 0);
        } else if (op == 2) {
            snapshots.push_back(e->text);
            e->Paste(pieces[rng() % (sizeof pieces / sizeof *pieces)]);
        } else if (op == 3) {
            snapshots.push_back(e->text);
            putOnClipboard(pieces[rng() % (sizeof pieces / sizeof *pieces)]);
            e->Paste();
        } else {
            // Undo restores the newest snapshot; the first one stays.
            e->undo();
            e->formatText();
            ASSERT_EQ(std::string(e->text), snapshots.back()) << where;
            if (snapshots.size() > 1) snapshots.pop_back();
        }
        e->selline1 = e->selcol1 = e->selline2 = e->selcol2 = -1;
        ASSERT_GE(e->postext, 0) << where;
        ASSERT_LE(e->postext, e->len) << where;
        ASSERT_LE(e->line, e->nblines) << where;
        // The caret is set before setText, since line and col are worked out during the analysis
        // and are compared below.
        fresh->postext = e->postext;
        fresh->setText(e->text);
        expectSameTables(*e, *fresh, where);
        ASSERT_EQ(e->line, fresh->line) << where;
        ASSERT_EQ(e->col, fresh->col) << where;
    }
}

// The analysis after each editing primitive reads again only the lines the change touched (and
// those a comment or string opened or closed reaches): a long run of chained edits, with no whole
// analysis between them, must leave every table a whole analysis of the same text gives.
TEST(EditProperty, ChangedLinesAnalysisEqualsTheWholeText) {
    const char* const pieces[] = {"{", "}", "\n", "/*", "*/", "//*", "\"", "#", "(", ")", "x", "\t", " ",
                                  "#section S\n", "#end\n", "#endif\n", "#elseif\n", "#ifdef STEPS\n",
                                  "#ifndef D\n", "#define D 1\n", "#define E\n", "#class K 3\n",
                                  "struct T {\n", "void g(int a)\n{\n", "float h() {", "OPEN()", "LOOP()\n",
                                  "print(\"a { /* b\");\n", "/* one\ntwo { }\nthree */\n", "\"\n\"\n",
                                  "}\n}\n}\n", "int q;\n\n\n", nullptr};
    // A plain line wider than every other: its removal makes the tables read every line's width.
    const std::string wide = std::string(1600, 'v') + "\n";
    const int count = (int)(sizeof pieces / sizeof *pieces);
    std::mt19937 rng(159);
    std::string start = BigScript(250);
    start += std::string(1500, 'w') + "{\n";  // a line longer than the analysis reads
    auto e = editor(start);
    auto fresh = editor();
    // The texts the undo list should hold, newest first (setText's snapshot the first).
    std::vector<std::string> snapshots = {start};
    auto pick = [&]() {
        const char* p = pieces[rng() % count];
        // The null at the end of pieces stands for the wide line, which is built at run time and
        // cannot be listed in the table.
        return p ? p : wide.c_str();
    };
    // Both editors need the same view height, or the scroll compared for caret moves would differ
    // for a reason other than the analysis.
    e->nbvisible = fresh->nbvisible = 40;  // the scroll follows the caret
    for (int step = 0; step < 2000; step++) {
        const int op = (int)(rng() % 10);
        const std::string where = "step " + std::to_string(step) + " op " + std::to_string(op);
        // The caret and the selection move without an analysis, as the pane's keys move them.
        e->postext = e->len ? (int)(rng() % (e->len + 1)) : 0;
        // A caret move of its own (a click, the page keys, a find) before the edit: it leaves the
        // tables as they were for the edit's analysis to keep.
        if (rng() % 3 == 0) {
            e->caretMoved();
            e->postext = e->len ? (int)(rng() % (e->len + 1)) : 0;
        }
        const int scrolled = e->nblines ? (int)(rng() % (e->nblines + 1)) : 0;
        if (rng() % 5 == 0 && e->nblines > 0) {
            e->selline1 = (int)(rng() % e->nblines), e->selcol1 = (int)(rng() % (e->lineLen(e->selline1) + 1));
            e->selline2 = std::min(e->selline1 + (int)(rng() % 4), e->nblines - 1);
            e->selcol2 = (int)(rng() % (e->lineLen(e->selline2) + 1));
        }
        if (op == 0) {
            for (const char* c = pick(); *c; c++) e->InsertCar((unsigned char)*c, 1);
        } else if (op == 1) {
            e->InsertCar(rng() % 2 ? '\n' : '"', rng() % 2 ? 2 : 0);  // a line break, or typed over
        } else if (op == 2) {
            const int n = 1 + (int)(rng() % 3);
            for (int i = 0; i < n; i++) e->DeleteCar(rng() % 2 ? 1 : 0);
        } else if (op == 3 || op == 4) {
            std::string t;
            for (int i = 1 + (int)(rng() % 4); i > 0; i--) t += pick();
            // Here the newest text goes to the front of the vector, unlike in the previous test,
            // so undo compares with front() and erases from the beginning.
            snapshots.insert(snapshots.begin(), e->text);
            e->Paste(t.c_str());
        } else if (op == 5) {
            putOnClipboard(pick());
            snapshots.insert(snapshots.begin(), e->text);
            e->Paste();
        } else if (op == 6) {
            const char* parts[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
            for (int i = 0; i < 6; i++)
                if (rng() % 2) parts[i] = pick();
            snapshots.insert(snapshots.begin(), e->text);
            e->Paste(parts, rng() % 2 ? "Snip" : nullptr);
        } else if (op == 7 && step < 1000) {
            // Undo gives back the text of the newest snapshot exactly, and the next analysis reads
            // it all; the later steps chain changed-line analyses only, long enough for the kept
            // function records to be compacted.
            e->undo();
            ASSERT_EQ(std::string(e->text), snapshots.front()) << where;
            ASSERT_EQ(e->len, (int)snapshots.front().size()) << where;
            if (snapshots.size() > 1) snapshots.erase(snapshots.begin());
            // undo is followed by no formatText here. The typed letter starts the analysis
            // instead, and the comparison below then covers both the restored text and the edit.
            e->InsertCar('x', 1);
        } else if (op == 9) {
            // A caret move alone: what depends on the caret (the scroll too) as a whole analysis finds it.
            e->posline = scrolled;
            e->caretMoved();
        } else {
            // Op 8 comes here, and so does op 7 from step 1000 on. The model is reset to the
            // single text that backupundo has just stored.
            e->clearUndo();  // the snapshots stay few
            e->backupundo();
            snapshots = {e->text};
            e->InsertCar(rng() % 2 ? '(' : ' ', 0);
        }
        e->selline1 = e->selcol1 = e->selline2 = e->selcol2 = -1;
        fresh->postext = e->postext;
        fresh->setText(e->text);
        // The scroll is compared for caret moves alone. In other steps the two editors arrive with
        // different earlier scrolls, which would make the values differ without meaning anything.
        if (op == 9) {
            fresh->posline = scrolled;
            fresh->formatText();
            ASSERT_EQ(e->posline, fresh->posline) << where;
        }
        expectSameTables(*e, *fresh, where);
        ASSERT_EQ(e->line, fresh->line) << where;
        ASSERT_EQ(e->col, fresh->col) << where;
        ASSERT_EQ(e->maxwidth, fresh->maxwidth) << where;
        ASSERT_STREQ(e->curfunc, fresh->curfunc) << where;
        // Equal pool use shows that the edits leave behind no names of functions that have since
        // disappeared.
        ASSERT_EQ(e->poolused, fresh->poolused) << where;
        for (int i = 0; i < e->nbfn; i++) ASSERT_EQ(e->fnsource[i], fresh->fnsource[i]) << where;
        ASSERT_EQ(e->nbstructs, fresh->nbstructs) << where;
        for (int i = 0; i < e->nbstructs; i++) ASSERT_STREQ(e->structnames[i], fresh->structnames[i]) << where;
        ASSERT_EQ(e->nbdefines, fresh->nbdefines) << where;
        ASSERT_EQ(e->nbclasses, fresh->nbclasses) << where;
        for (int i = 0; i < e->nbdefines; i++) {
            ASSERT_STREQ(e->defines[i].name, fresh->defines[i].name) << where;
            ASSERT_EQ(e->defines[i].value, fresh->defines[i].value) << where;
        }
        for (int i = 0; i < e->nbclasses; i++) {
            ASSERT_STREQ(e->classes[i].name, fresh->classes[i].name) << where;
            ASSERT_EQ(e->classes[i].value, fresh->classes[i].value) << where;
        }
    }
}

// Lines a change adds that give the tables nothing take the states of the line before them: a
// call typed on such a line afterwards is a function record at the script's top level and none
// inside a function's braces, as a whole analysis finds.
TEST(EditAnalysis, AddedLinesTakeTheLevelBeforeThem) {
    const std::string text = "void OPEN()\n{\nx;\n}\ny;\n/* a\nb */\n";
    for (const char* after : {"{", "x;", "}", "y;", "/* a"}) {
        for (const char* added : {"\n", "\n\n\n"}) {
            auto e = editor(text);
            e->postext = (int)(text.find(after) + std::strlen(after));
            e->Paste(added);
            // Typed one byte at a time, so the analysis runs on each unfinished form of the call
            // and its mistakes would carry over to the next byte.
            for (const char* c = " g();"; *c; c++) e->InsertCar((unsigned char)*c, 1);
            auto fresh = editor();
            fresh->postext = e->postext;
            fresh->setText(e->text);
            expectSameTables(*e, *fresh, std::string("after ") + after);
            ASSERT_STREQ(e->curfunc, fresh->curfunc) << after;
        }
    }
}

}  // namespace

namespace {

// Random texts of the bytes the analysis reacts to, and long lines: every table and extractor
// stays inside its bounds (the sanitizer build checks the accesses).
TEST(EditFuzz, RandomTextsAndExtractors) {
    const std::string alphabet = "{}()[]\"'#/*$&.;,=+- \t\nabcXYZ_019\xC8\xE9voidintfloatstructOPENLOOP";
    std::mt19937 rng(7);
    auto e = editor();
    e->vars = TABLE;
    for (int round = 0; round < 300; round++) {
        std::string t;
        const int n = (int)(rng() % 3000);
        for (int i = 0; i < n; i++) {
            // About one draw in 500 adds a run of 1100 to 3099 equal characters, longer than
            // getLine can return, so that cut lines and deep runs of brackets, quotes and '#'
            // occur.
            if (rng() % 500 == 0) t += std::string(1100 + rng() % 2000, "a({\"#"[rng() % 5]);
            else t += alphabet[rng() % alphabet.size()];
        }
        // Drawn before the text is set, so the caret lies inside the new text whatever the
        // previous round left.
        e->postext = (int)(rng() % (t.size() + 1));
        e->setText(t.c_str());
        ASSERT_LE(e->nblines, EDIT_MAX_LINES);
        for (int l = 0; l < e->nblines; l++) {
            const char* line = e->getLine(l);
            char copy[EDIT_LINE_SIZE];
            // The line is copied because the calls below should not depend on how long getLine's
            // result stays unchanged. The copy fits, as getLine cuts at its own limit.
            std::strcpy(copy, line);
            const int L = (int)std::strlen(copy);
            for (int p = 0; p < L; p++) {
                const int c = e->def(copy, p);
                // The upper end matches the highest class expected in the lexical cases; a new
                // class has to widen this range.
                ASSERT_TRUE(c >= 0 && c <= 12) << c;
                wordstr(copy, p);
                wordstr2(copy, p);
                wordstr00(copy, p);
                wordstr2b(copy, p);
                wordstrmethod(copy, p);
                wordstrstrc(copy, p);
                structure(copy, p);
                int s, en;
                wordstrX(copy, 0, p);
                wordstrXpos(copy, 0, p, s, en);
            }
            e->isFUNC(copy);
            e->suppressP(copy);
            // Room for 128 fragments of 128 bytes, the most that getfns writes for one line.
            char out[128 * 128];
            int count = 0;
            getfns(copy, out, count, 128);
            ASSERT_LE(count, 128);
        }
        e->Okish("a");
        e->menuContextAt((int)(rng() % (e->len + 1)));
        e->GetFunctionsLinks("a");
        const char* pieces[6] = {"x\n", "y\n", nullptr, "z\n", "w\n", "v\n"};
        e->Paste(pieces, rng() % 2 ? "N" : nullptr);
        // Finds a zero byte pasted into the middle or a terminator out of place, since either
        // makes the two lengths differ.
        ASSERT_EQ((int)std::strlen(e->text), e->len);
    }
    killLinks(e->links);
    e->links = nullptr;
}

}  // namespace

namespace {

// Each bound of the analysis skips or cuts what passes it, never writing past a table.
TEST(EditBounds, TablesSkipOrCutPastTheirBounds) {
    auto e = editor();
    std::string t;
    for (int i = 0; i < EDIT_MAX_FUNCTIONS + 100; i++) t += "void f" + std::to_string(i) + "()\n{\n}\n";
    e->setText(t.c_str());
    EXPECT_EQ(e->nbfn, EDIT_MAX_FUNCTIONS);
    // The functions kept are the first ones in the text; those past the bound are skipped and
    // overwrite nothing.
    EXPECT_EQ(fnName(*e, EDIT_MAX_FUNCTIONS - 1), "f" + std::to_string(EDIT_MAX_FUNCTIONS - 1));
    t.clear();
    for (int i = 0; i < EDIT_MAX_BLOCKS + 10; i++) t += "{\n";
    e->setText(t.c_str());
    EXPECT_EQ(e->nbblocks, EDIT_MAX_BLOCKS);
    t.clear();
    for (int i = 0; i < EDIT_MAX_NAMES + 10; i++) t += "struct S" + std::to_string(i) + "\n";
    e->setText(t.c_str());
    EXPECT_EQ(e->nbstructs, EDIT_MAX_NAMES);
    // Names past 127 bytes are cut.
    const std::string longName(300, 'n');
    e->setText(("void " + longName + "()\n{\n}\nstruct " + longName + "\n#define " + longName + " 2\n").c_str());
    ASSERT_EQ(e->nbfn, 1);
    // 127 characters and a terminator; the 300 letters of the name are cut in all three tables
    // alike.
    EXPECT_EQ(std::strlen(e->fnname[0]), 127u);
    EXPECT_EQ(std::strlen(e->structnames[0]), 127u);
    EXPECT_EQ(std::strlen(e->defines[0].name), 127u);
    // A function's parameter text keeps its first 511 bytes: the closing parenthesis goes first.
    for (const int n : {509, 510, 600}) {
        e->setText(("void h(" + std::string((size_t)n, 'p') + ")\n{\n}\n").c_str());
        ASSERT_EQ(e->nbfn, 1);
        // With 509 letters the text is 1 + 509 + 1 = 511 bytes and fits whole. With 510 the
        // closing parenthesis would be byte 512 and is lost, and with 600 only 510 letters follow
        // the opening one. Code that reads fnparams may not count on a ")" at the end.
        EXPECT_EQ(std::string(e->fnparams[0]), "(" + std::string((size_t)std::min(n, 510), 'p') + (n < 510 ? ")" : ""))
            << n;
    }
    // A body line is read by its first 383 bytes; at most 128 fragments of a line.
    std::string calls = " x = 1;" + std::string(400, ' ') + "g(1);\n";
    e->setText(("void OPEN()\n{\n" + calls + "}\nvoid g(int a)\n{\n}\n").c_str());
    e->GetFunctionsLinks("");
    // The call to g starts at offset 407 of its line, after 7 bytes of code and 400 spaces. That
    // is beyond the 383 bytes read, so OPEN has no callee.
    EXPECT_EQ(e->links->child, nullptr);
    char out[128 * 128];
    int count = 0;
    std::string nested;
    // 300 nested calls would give more fragments than out has room for, so the limit of 128 has to
    // hold before the next write, not after it.
    for (int i = 0; i < 300; i++) nested += "a(";
    nested += "1";
    for (int i = 0; i < 300; i++) nested += ")";
    getfns(nested.c_str(), out, count, 128);
    EXPECT_EQ(count, 128);
    killLinks(e->links);
    e->links = nullptr;
    // The clipboard's scratch: doubled line ends past the block are cut.
    const std::string lines(9000000, '\n');
    // Each newline becomes two bytes, so nine million of them ask for eighteen million.
    SetClip(lines.c_str(), (int)lines.size());
    EXPECT_EQ(clipboardText().size(), (size_t)EDIT_TEXT_SIZE - 2);
    // Empties the clipboard, which would otherwise keep this very large text for whatever test
    // runs next.
    putOnClipboard("");
}

}  // namespace
