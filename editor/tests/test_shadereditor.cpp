// The shader editor's text model: its text and line table, the caret past a final line break,
// insertion, overwrite, deletion and the selection, the undo list, the clipboard, the limits of
// its blocks, and the lexical classes and vocabulary of the shader language.
#include "editor/shadereditor.h"

#include "gui/edit.h"
#include "platform/shell/clipboard.h"

#include "editor/tests/panefixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace shadereditor_tests {

using namespace panefixture;

std::unique_ptr<EditShd> editor(const char* t) {
    auto e = std::make_unique<EditShd>();
    EXPECT_TRUE(e->setText(t));
    return e;
}

TEST(ShaderEditorText, CarriageReturnsDroppedAndLineTable) {
    auto e = editor("[VERTEXFORMAT]\r\nXYZ NORMAL\r\n\r\nEND");
    EXPECT_STREQ(e->text, "[VERTEXFORMAT]\nXYZ NORMAL\n\nEND");
    EXPECT_EQ(e->len, 30);
    ASSERT_EQ(e->nblines, 4);
    EXPECT_EQ(e->linelen[0], 14);
    EXPECT_EQ(e->linestart[1], 15);
    EXPECT_EQ(e->linelen[2], 0);
    EXPECT_EQ(e->maxwidth, 14 + 16);
    // The sentinel: the last byte, length 0.
    EXPECT_EQ(e->linestart[4], 29);
    EXPECT_EQ(e->linelen[4], 0);
    EXPECT_EQ(e->undotext.size(), 1u);
    EXPECT_STREQ(e->getLine(1), "XYZ NORMAL");
    EXPECT_STREQ(e->getLine(4), "");
}

TEST(ShaderEditorText, CaretBeyondTheNewTextAndAfterAFinalBreak) {
    auto e = editor("one\ntwo\nthree");
    e->postext = 9;
    e->formatText();
    EXPECT_EQ(e->line, 2);
    EXPECT_EQ(e->col, 1);
    // A shorter text: the caret offset is kept, no line holds it, line and column stay 0.
    e->setText("ab");
    EXPECT_EQ(e->postext, 9);
    EXPECT_EQ(e->line, 0);
    EXPECT_EQ(e->col, 0);
    // Return at the end of a line that ends the text: the caret stands on the new empty row.
    e->postext = 2;
    e->formatText();
    ASSERT_TRUE(e->InsertCar('\n', 1));
    EXPECT_EQ(e->line, 1);
    EXPECT_EQ(e->col, 0);
    ASSERT_TRUE(e->InsertCar('c', 1));
    EXPECT_STREQ(e->text, "ab\nc");
    EXPECT_EQ(e->line, 1);
    EXPECT_EQ(e->col, 1);
}

TEST(ShaderEditorText, InsertOverwriteDeleteAndSelection) {
    auto e = editor("float4 a;\nb = c;");
    e->postext = 0;
    ASSERT_TRUE(e->InsertCar('x', 1));
    EXPECT_STREQ(e->text, "xfloat4 a;\nb = c;");
    EXPECT_EQ(e->postext, 1);
    // Overwrite: the byte at the caret is replaced, the caret stays.
    ASSERT_TRUE(e->InsertCar('F', 0));
    EXPECT_STREQ(e->text, "xFloat4 a;\nb = c;");
    EXPECT_EQ(e->postext, 1);
    // Mode 2 inserts a line break whatever the character.
    ASSERT_TRUE(e->InsertCar('q', 2));
    EXPECT_EQ(e->nblines, 3);
    e->DeleteCar(1);
    EXPECT_STREQ(e->text, "xFloat4 a;\nb = c;");
    e->DeleteCar(0);
    EXPECT_STREQ(e->text, "xloat4 a;\nb = c;");
    // A selection over two lines, marks in either order.
    e->selline1 = 1;
    e->selcol1 = 2;
    e->selline2 = 0;
    e->selcol2 = 6;
    ASSERT_EQ(e->selection(), 1);
    EXPECT_EQ(e->selstart, 6);
    EXPECT_EQ(e->selend, 12);
    e->DeleteCar(1);
    EXPECT_STREQ(e->text, "xloat4= c;");
    EXPECT_EQ(e->postext, 6);
    EXPECT_EQ(e->selline1, -1);
    // Equal marks are no selection.
    e->selline1 = e->selline2 = 0;
    e->selcol1 = e->selcol2 = 3;
    EXPECT_EQ(e->selection(), 0);
    // Overwrite at the end of the text has nothing to replace: it types.
    e->postext = e->len;
    ASSERT_TRUE(e->InsertCar('!', 0));
    EXPECT_STREQ(e->text, "xloat4= c;!");
}

TEST(ShaderEditorText, FindFieldTakesTheKeys) {
    auto e = editor("abc");
    e->fieldactive = 1;
    for (char c : std::string("rgb")) ASSERT_TRUE(e->InsertCar(c, 1));
    EXPECT_STREQ(e->field, "rgb");
    e->fieldpos = 1;
    ASSERT_TRUE(e->InsertCar('x', 0));
    EXPECT_STREQ(e->field, "rxb");
    EXPECT_EQ(e->fieldpos, 1);
    e->DeleteCar(1);
    EXPECT_STREQ(e->field, "xb");
    EXPECT_EQ(e->fieldpos, 0);
    EXPECT_STREQ(e->text, "abc");
}

TEST(ShaderEditorText, UndoKeepsTheOldestSnapshot) {
    auto e = editor("first");
    e->postext = 5;
    e->backupundo();
    e->InsertCar('!', 1);
    e->undo();
    EXPECT_STREQ(e->text, "first");
    EXPECT_EQ(e->undotext.size(), 1u);
    e->InsertCar('?', 1);
    e->undo();
    EXPECT_STREQ(e->text, "first");
    e->undo();
    EXPECT_STREQ(e->text, "first");
    EXPECT_EQ(e->undotext.size(), 1u);
    e->clearUndo();
    e->undo();
    EXPECT_EQ(e->undopos.size(), 0u);
}

TEST(ShaderEditorText, ClipboardCopyCutPaste) {
    auto e = editor("sample(t0, uv);\nout");
    // Neither a selection nor an earlier copy: an empty text.
    e->Copy();
    EXPECT_EQ(clipboardText(), "");
    e->selline1 = 0;
    e->selcol1 = 0;
    e->selline2 = 0;
    e->selcol2 = 6;
    e->Copy();
    EXPECT_EQ(clipboardText(), "sample");
    e->selline1 = -1;
    e->Copy();
    EXPECT_EQ(clipboardText(), "sample");
    e->selline1 = 1;
    e->selcol1 = 0;
    e->selline2 = 1;
    e->selcol2 = 3;
    e->Cut();
    EXPECT_STREQ(e->text, "sample(t0, uv);\n");
    EXPECT_EQ(clipboardText(), "out");
    SetClipBoard("a\r\nb");
    UpdateClipBoard();
    e->postext = 0;
    e->formatText();
    ASSERT_TRUE(e->Paste());
    EXPECT_STREQ(e->text, "a\nbsample(t0, uv);\n");
    EXPECT_EQ(e->postext, 3);
}

TEST(ShaderEditorText, BlocksAreBounded) {
    auto e = std::make_unique<EditShd>();
    // A text over the block or over the line table is refused; the old text stays.
    ASSERT_TRUE(e->setText("keep"));
    EXPECT_FALSE(e->setText(std::string(SHD_TEXT_SIZE, 'a').c_str()));
    EXPECT_FALSE(e->setText(std::string(SHD_MAX_LINES, '\n').c_str()));
    EXPECT_STREQ(e->text, "keep");
    // A full block refuses one more byte, a full line table one more line break.
    std::string full(SHD_TEXT_SIZE - 1, 'b');
    ASSERT_TRUE(e->setText(full.c_str()));
    e->postext = 10;
    EXPECT_FALSE(e->InsertCar('c', 1));
    EXPECT_EQ(e->len, SHD_TEXT_SIZE - 1);
    EXPECT_TRUE(e->InsertCar('c', 0));
    std::string lines(SHD_MAX_LINES - 2, '\n');
    ASSERT_TRUE(e->setText(lines.c_str()));
    e->postext = 0;
    EXPECT_FALSE(e->InsertCar('\n', 1));
    EXPECT_TRUE(e->InsertCar('x', 1));
    e->postext = 0;
    EXPECT_FALSE(e->InsertCar('\n', 0));
    EXPECT_EQ(e->text[0], 'x');
    EXPECT_EQ(e->nblines, SHD_MAX_LINES - 2);
    // A paste that does not fit inserts nothing.
    SetClipBoard("1\n2\n");
    UpdateClipBoard();
    EXPECT_FALSE(e->Paste());
    EXPECT_EQ(e->len, SHD_MAX_LINES - 1);
}

TEST(ShaderEditorText, ShaderListIsBounded) {
    auto script = std::make_unique<Edit>();
    ASSERT_NE(script->shaders, nullptr);
    script->nbshaders = EDIT_MAX_SHADERS;
    for (int i = 0; i < EDIT_MAX_SHADERS; i++) {
        std::snprintf(script->shaders[i].name, sizeof script->shaders[i].name, "s%d.shd", i);
        script->shaders[i].owner = i;
    }
    auto e = std::make_unique<EditShd>();
    e->updateShaderList(script.get());
    EXPECT_EQ(e->nbshaders, SHD_MAX_SHADERS);
    EXPECT_STREQ(e->shaders[255].name, "s255.shd");
    EXPECT_EQ(e->shaders[255].owner, 255);
}

TEST(ShaderLanguage, ClassesOfCharacters) {
    struct Case {
        const char* line;
        int pos;
        int cls;
    } cases[] = {
        {"o.xyz = a;", 3, 4},       // a swizzle letter
        {"if (a) b;", 0, 6},        // a keyword
        {"endrep;", 2, 6},
        {"a = b;", 5, 5},           // punctuation
        {"\"name\"", 0, 2},         // a quote
        {"TEX1", 3, 5},             // a digit of a vocabulary word of class 4
        {"ab12", 3, 0},             // a digit inside an identifier after letters
        {"_12", 2, 1},              // digits after another character
        {"x = 0.5;", 6, 1},         // the last digit of a number
        {"7", 0, 1},
        {"r = sample(t, uv);", 5, 3},
        {"float4 c;", 2, 6},        // a type
        {"sin(a)", 1, 2},           // vocabulary class 1
        {"RGBToValue(r)", 0, 4},    // vocabulary class 3
        {"ZBuffer", 0, 2},
        {"unknownword", 3, 0},
        {"a b", 1, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(defshd(c.line, c.pos), c.cls) << c.line << " at " << c.pos;
}

TEST(ShaderLanguage, VocabularyLookups) {
    // The first of two rows with one word answers; rows start at 1.
    EXPECT_EQ(ColorPredef("Stencil"), 1);
    EXPECT_EQ(ColorPredef("ZBuffer"), 1);
    EXPECT_EQ(ColorPredef("END"), 4);
    EXPECT_EQ(ColorPredef("float"), 5);
    EXPECT_EQ(ColorPredef(""), -1);
    EXPECT_EQ(ColorPredef("nothing"), -1);
    EXPECT_EQ(defvars[368].cls, 4);
    EXPECT_STREQ(defvars[368].word, "END");
    EXPECT_EQ(defvars[369].cls, -1);
    auto e = std::make_unique<EditShd>();
    ASSERT_NE(e->ReturnVars("samplesec"), nullptr);
    EXPECT_STREQ(e->compword, "samplesecondary");
    EXPECT_STREQ(e->comphint, "tex, map");
    ASSERT_NE(e->ReturnVars("getImp"), nullptr);
    EXPECT_STREQ(e->comphint, "");
    EXPECT_EQ(e->ReturnVars("qqq"), nullptr);
    // The empty prefix matches row 0.
    ASSERT_NE(e->ReturnVars(""), nullptr);
    EXPECT_STREQ(e->compword, "");
    EXPECT_STREQ(wordstrmodifiers("o.xyz", 3), "xyz");
    EXPECT_STREQ(wordstrmodifiers("xyz", 1), "");
    EXPECT_EQ(ed_str_return_ptr_left_char("a = b.x", '.'), 4);
    EXPECT_EQ(ed_str_return_ptr_left_char("b.x", '.'), 0);
    EXPECT_EQ(ed_str_return_ptr_left_char("abc", '.'), 0);
}

}  // namespace shadereditor_tests
