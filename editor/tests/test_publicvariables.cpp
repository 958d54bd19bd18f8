// Published values: one row per shader parameter however often the script publishes it, the
// table's room, the spinners' clicks (left and right, digit keys, the number's default), the rows
// written back into their variables, the clipboard's statements (one line a row, bounded) and the
// panel that leaves the clipboard alone while nothing changes.
#include "editor/publicvariables.h"

#include "core/framestate.h"
#include "editor/framekeys.h"
#include "editor/tests/overlay.h"
#include "platform/shell/clipboard.h"
#include "script/variable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Variable variable(uint32_t type, const char* name) {
    Variable v;
    v.type = type;
    v.name = strdup(name);
    return v;
}

std::string clipboard() {
    UpdateClipBoard();
    char* text = GetClipBoard();
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

struct PublicValues : Overlay {
    void SetUp() override {
        Overlay::SetUp();
        nShaderVariables = 0;
        std::memset(TabKeys, 0, sizeof(int) * 512);
    }
    void TearDown() override {
        nShaderVariables = 0;
        std::memset(TabKeys, 0, sizeof(int) * 512);
        Bouton[0] = Bouton[1] = 0;
        Overlay::TearDown();
    }
    // The mouse over a spinner of text at (x, y): 1 the up arrow, 2 the number, 3 the down arrow.
    static void over(float x, float y, const char* text, int zone) {
        const float h = (float)Rfont.height, w = Rfont.LenString(text) * 0.35f;
        const float ys[4] = {0, y - 0.04f * h, y + 0.17f * h, y + 0.4f * h};
        xMouse = (int)(x + w / 2);
        yMouse = (int)ys[zone];
    }
};

TEST_F(PublicValues, OneRowPerShaderParameterAndTheTablesRoom) {
    EXPECT_EQ(PublishShaderVariable(3, "glow", 1, 2, 3, 4), 1);
    ShaderVariables[0].value[0] = 9;  // tuned by the user
    // The script's loop publishes it every frame: no second row, the tuned value stays.
    for (int frame = 0; frame < 3; frame++) EXPECT_EQ(PublishShaderVariable(3, "glow", 1, 2, 3, 4), 0);
    EXPECT_EQ(nShaderVariables, 1);
    EXPECT_EQ(ShaderVariables[0].value[0], 9.0f);
    EXPECT_EQ(PublishShaderVariable(4, "glow", 0, 0, 0, 0), 2);  // another slot, another row
    // Script variables have no duplicate check, and only their own types.
    Variable i = variable(VAR_INT, "count"), s = variable(VAR_STRING, "text");
    i.intValue = 7;
    PublishIntVariable(&i);
    PublishIntVariable(&i);
    PublishFloatVariable(&i);
    PublishIntVariable(&s);
    EXPECT_EQ(nShaderVariables, 4);
    EXPECT_EQ(ShaderVariables[3].idef, 7);
    // The table holds 512 rows; further ones are refused.
    while (nShaderVariables < PUBLIC_ROWS) PublishIntVariable(&i);
    EXPECT_EQ(PublishShaderVariable(9, "late", 0, 0, 0, 0), 0);
    PublishIntVariable(&i);
    EXPECT_EQ(nShaderVariables, PUBLIC_ROWS);
    i.release();
    s.release();
}

TEST_F(PublicValues, SpinnerClicks) {
    const struct {
        const char* name;
        float value;
        int zone, button;
        const char* digits;
        float result;
    } floats[] = {
        {"right on the up arrow", 1.0f, 1, 1, "", 1.1f},
        {"with 3 and 5 held the highest wins", 1.0f, 1, 1, "35", 1.5f},
        {"left on the down arrow", 2.0f, 3, 0, "", 1.9f},
        {"left on the down arrow of zero", 0.0f, 3, 0, "", 0.0f},
        {"left on the up arrow", 2.0f, 1, 0, "", 2.1f},
        {"the number gives the default", 5.0f, 2, 0, "", 0.25f},
    };
    for (const auto& c : floats) {
        char text[32];
        std::snprintf(text, sizeof text, "%3.3f", c.value);
        over(100, 100, text, c.zone);
        for (const char* d = c.digits; *d; d++) TabKeys[(int)*d] = 1;
        Bouton[c.button] = 1;
        float v = c.value;
        bool changed = false;
        frame([&] { changed = DrawPublicValue(100, 100, &v, 0.25f); });
        EXPECT_NEAR(v, c.result, 1e-5f) << c.name;
        EXPECT_TRUE(changed) << c.name;
        EXPECT_EQ(Bouton[c.button], 0) << c.name;  // consumed
        std::memset(TabKeys, 0, sizeof(int) * 512);
    }
    // The integer: a right click down with 2 held takes 7 to 5; a left click up adds one.
    int n = 7;
    over(100, 100, "7", 3);
    TabKeys['2'] = 1;
    Bouton[1] = 1;
    frame([&] { DrawPublicValueInt(100, 100, &n, 0); });
    EXPECT_EQ(n, 5);
    TabKeys['2'] = 0;
    over(100, 100, "5", 1);
    Bouton[0] = 1;
    frame([&] { DrawPublicValueInt(100, 100, &n, 0); });
    EXPECT_EQ(n, 6);
    // Away from the spinner a click changes nothing and stays for others; both arrows show, faint.
    xMouse = yMouse = 1;
    Bouton[0] = 1;
    bool changed = true;
    frame([&] { changed = DrawPublicValueInt(100, 100, &n, 0); });
    EXPECT_FALSE(changed);
    EXPECT_EQ(Bouton[0], 1);
    const float h = (float)Rfont.height, cx = 100 + Rfont.LenString("6") * 0.35f / 2;
    for (float dy : {-0.02f * h, 0.38f * h}) EXPECT_GT(at((int)cx, (int)(100 + dy))[0], 40) << dy;
    Bouton[0] = 0;
}

TEST_F(PublicValues, RowsWriteBackAndTheClipboardHoldsALineEach) {
    Variable speed = variable(VAR_FLOAT, "speed"), count = variable(VAR_INT, "count"), dir = variable(VAR_BLOCK, "dir");
    speed.floatValue = 1.5f;
    count.intValue = 3;
    dir.structIndex = 0;
    dir.floatData = (float*)std::malloc(3 * sizeof(float));
    for (int k = 0; k < 3; k++) dir.floatData[k] = (float)(k + 1);
    PublishShaderVariable(2, "tint", 0.5f, 0.25f, 1, 1);
    PublishFloatVariable(&speed);
    PublishIntVariable(&count);
    PublishVectorVariable(&dir);
    ASSERT_EQ(nShaderVariables, 4);
    char text[PUBLIC_CLIPBOARD];
    PublicVariablesText(text, sizeof text);
    EXPECT_STREQ(text,
                 "\tsetVectorXYZWPublic(2,\"tint\",0.500,0.250,1.000,1.000);\n"
                 "\tspeed=1.500000;\n"
                 "\tcount=3;\n"
                 "\tdir.Init(1.000000,2.000000,3.000000);\n");
    // The panel untouched: the clipboard too.
    SetClipBoard("before");
    UpdateClipBoard();
    MODE_EDIT_PUBLIC_SHADER_VARIABLES_AMBDAYLIGHT = 0;
    frame([] { DrawPublicVariables(20, 50); });
    EXPECT_EQ(clipboard(), "before");
    // A vector tuned, then its quoted name clicked: all three back, written to the variable, and
    // the clipboard holds the statements.
    dir.floatData[1] = 9;
    ShaderVariables[3].value[1] = 9;
    const float h = (float)Rfont.height;
    // No shader slot holds an effect, so the script rows come first, after their header line.
    const float top = 50 + 0.4375f * h + 2 * 0.553f * h;
    xMouse = 20 + 20 + 2;
    yMouse = (int)(top + 0.1f * h);
    Bouton[0] = 1;
    frame([] { DrawPublicVariables(20, 50); });
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(dir.floatData[1], 2.0f);
    EXPECT_EQ(ShaderVariables[3].value[1], 2.0f);
    EXPECT_EQ(clipboard(), std::string(text));
    speed.release();
    count.release();
    dir.release();
}

TEST_F(PublicValues, ClipboardTextStaysWithinItsRoom) {
    char name[120];
    std::memset(name, 'n', sizeof name - 1);
    name[sizeof name - 1] = 0;
    for (int i = 0; i < PUBLIC_ROWS; i++) PublishShaderVariable(i, name, 1, 2, 3, 4);
    static char text[PUBLIC_CLIPBOARD];
    const int n = PublicVariablesText(text, sizeof text);
    EXPECT_LT(n, PUBLIC_CLIPBOARD);
    EXPECT_EQ((int)std::strlen(text), n);
    EXPECT_EQ(text[n - 1], '\n');  // whole lines only
}

}  // namespace
