// The GUI toolkit object: the screen-density table, the mouse zone, file-type icons, the per-frame
// timers and click queries, and on the headless context its fonts and skin, padded and shortened
// texts, wrapped text, tooltips kept inside the screen and raised frames.
#include "gui/toolkit.h"

#include "core/framestate.h"
#include "gui/tests/guidraw.h"
#include "render/3d_api_base.h"
#include "gui/fontfiles.h"
#include "render/textures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A user data folder whose Fonts folder holds the system's DejaVu faces, removed when the
// test program ends (each run makes its own).
struct FontsFolder {
    std::string dir;
    // The process id in the name keeps two runs apart. A failed link, for instance one that is
    // already there, is left in ec instead of throwing; the fonts are then simply looked up in
    // what the folder holds.
    FontsFolder() {
        dir = (std::filesystem::temp_directory_path() / ("gi-fonts-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(dir);
        std::error_code ec;
        std::filesystem::create_directory_symlink("/usr/share/fonts/truetype/dejavu", dir + "/Fonts", ec);
    }
    // remove_all takes away the link itself and does not follow it, so the system's font folder
    // stays as it was.
    ~FontsFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The folder is made at the first call and removed by the static's destructor at exit. Later calls
// only write parentdir again, so each test that needs fonts can call this in any order.
void useDejaVuFonts() {
    static FontsFolder folder;
    std::snprintf(parentdir, sizeof parentdir, "%s", folder.dir.c_str());
}

// Pixel (x, y) from the top of a WIDTH x HEIGHT read-back.
const unsigned char* at(const std::vector<unsigned char>& p, int x, int y) {
    // The read-back starts with the bottom row, so y = 0 is looked up in row HEIGHT - 1. Each
    // pixel takes four bytes, and callers read the first one, red.
    return &p[((GLTest::HEIGHT - 1 - y) * GLTest::WIDTH + x) * 4];
}

}  // namespace

TEST(Toolkit, DensityTableAndItsBounds) {
    // Pairs such as 1.9 and 2 or 121.9 and 122 stand on both sides of a step: the divisor changes
    // exactly at the whole density. Below the table -4 answers like 0, above it 500 answers like
    // 122. The divisors are whole or half numbers, which a float holds exactly, so plain equality
    // works.
    const struct {
        float density, divisor;
    } cases[] = {{0, 5},    {1, 5},    {1.9f, 5}, {2, 6},   {9, 8.5f}, {12, 9.5f}, {14, 10}, {15, 10.5f},
                 {58, 19},  {59, 20},  {77, 20},  {78, 21}, {103, 22}, {121.9f, 22}, {122, 23}, {500, 23},
                 {-4, 5}};
    for (const auto& c : cases) EXPECT_EQ(GIInchs(c.density), c.divisor) << c.density;
}

// The mouse position comes from the globals xMouse and yMouse, not from arguments. With a box from
// 10 to 20, the coordinates 10 and 20 are outside while 11 and 19 are inside.
TEST(Toolkit, ZoneIsStrictOnEveryEdge) {
    bwGraphicalInterface gi;
    const struct {
        int x, y;
        bool inside;
    } cases[] = {{15, 15, true}, {10, 15, false}, {20, 15, false}, {15, 10, false}, {15, 20, false},
                 {11, 11, true}, {19, 19, true},  {9, 15, false}};
    for (const auto& c : cases) {
        xMouse = c.x, yMouse = c.y;
        EXPECT_EQ(gi.zone(10, 10, 20, 20), c.inside) << c.x << "," << c.y;
    }
}

TEST(Toolkit, FileTypeIcons) {
    // The pairs that look alike matter here: "m.3d" is not taken for "ship.3ds", and "a.BANK"
    // shows that case is ignored. A name with no extension, or an empty one, gets the plain file
    // icon.
    const struct {
        const char* name;
        int texture;
    } cases[] = {{"level.zor", GI_TEX_ZOR},   {"a.BANK", GI_TEX_BANK},      {"m.3d", GI_TEX_OTHER},
                 {"m.erl", GI_TEX_OTHER},     {"ship.3ds", GI_TEX_3D},      {"x.x", GI_TEX_3D},
                 {"scene.xml", GI_TEX_3D},    {"photo.jpg", GI_TEX_PICTURE}, {"p.tif", GI_TEX_PICTURE},
                 {"water.shd", GI_TEX_SHADER}, {"loop.ogg", GI_TEX_SOUND},  {"song.zik", GI_TEX_SOUND},
                 {"notes.txt", GI_TEX_FILE},  {"noextension", GI_TEX_FILE}, {"", GI_TEX_FILE}};
    for (const auto& c : cases) EXPECT_EQ(bwGraphicalInterface::GetTextureExt(c.name), c.texture) << c.name;
}

TEST(Toolkit, StepRunsTheTimersAndHidesTheKeyboardOnceSlidOut) {
    bwGraphicalInterface gi;
    DialogItem* field = reinterpret_cast<DialogItem*>(&gi);  // any non-null focus
    gi.focus = field;
    gi.keyboardVisible = true;
    gi.focusTaken = true;
    // The first step brings the slide from 0.045 to -0.005, which is still tolerated as it is. The
    // second would reach -0.055, so the slide snaps to 0 and the keyboard closes, giving up the
    // focus with it.
    gi.keyboardSlide = 0.045f;
    gi.keyboardSlideSpeed = -0.05f;
    gi.keyFlash = 0.15f;
    Bouton[0] = 1;
    gi.Step();
    EXPECT_FLOAT_EQ(gi.blink, 0.1f);
    EXPECT_NEAR(gi.keyboardSlide, -0.005f, 1e-6f);  // not below the tolerance yet
    EXPECT_EQ(gi.focus, field);
    EXPECT_EQ(gi.previousButton, 1);
    EXPECT_NEAR(gi.keyFlash, 0.05f, 1e-6f);
    gi.Step();
    EXPECT_EQ(gi.keyboardSlide, 0.0f);
    EXPECT_EQ(gi.keyboardSlideSpeed, 0.0f);
    EXPECT_EQ(gi.focus, nullptr);
    EXPECT_FALSE(gi.keyboardVisible);
    EXPECT_FALSE(gi.focusTaken);
    // 0.15 loses 0.1 at each step: 0.05 after the first, then 0 and not -0.05.
    EXPECT_EQ(gi.keyFlash, 0.0f);
    gi.keyboardSlideSpeed = 0.05f;
    // Thirty steps of 0.05 would add up to 1.5, so this checks the stop at 1.
    for (int i = 0; i < 30; i++) gi.Step();
    EXPECT_EQ(gi.keyboardSlide, 1.0f);
    // Bouton is global: a button left pressed would reach the tests that run after this one.
    Bouton[0] = 0;
}

TEST(Toolkit, ClickQueriesHonourIdleAndTheHoldOff) {
    bwGraphicalInterface gi;
    const struct {
        bool idle;
        int button, space, holdOff;
        // action follows the mouse button and idle alone; a hold-off of 25 does not stop it, as
        // the fifth case shows. keyReturn also accepts the space bar, but only while the hold-off
        // is 0.
        bool action, keyReturn;
    } cases[] = {
        {false, 1, 0, 0, true, true},   {true, 1, 0, 0, false, false}, {false, 0, 1, 0, false, true},
        {false, 0, 1, 25, false, false}, {false, 1, 1, 25, true, true}, {true, 0, 1, 0, false, false},
    };
    for (const auto& c : cases) {
        gi.idle = c.idle;
        gi.holdOff = c.holdOff;
        Bouton[0] = c.button;
        TabKeys[32] = c.space;
        EXPECT_EQ(gi.GetAction(), c.action);
        EXPECT_EQ(gi.GetActionKb(), c.action);
        EXPECT_EQ(gi.GetKeybReturnAction(), c.keyReturn);
    }
    TabKeys[32] = 0;
    gi.idle = true;
    Bouton[0] = 1;
    gi.holdOff = 0;
    gi.SetVoidAction();  // idle: the click stays
    EXPECT_EQ(Bouton[0], 1);
    EXPECT_EQ(gi.holdOff, 0);
    gi.idle = false;
    gi.SetVoidAction();
    // Outside idle the click is used up and the hold-off starts at 25, the value that silences the
    // space bar in the table above.
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(gi.holdOff, 25);
}

TEST(Toolkit, ScriptFontNamesStayInTheFontsFolder) {
    useDejaVuFonts();
    const std::string fonts = std::string(parentdir) + "/Fonts/";
    // A plain file name is kept, while a name with a path, "..", an empty name and a null one all
    // end at the default face inside the Fonts folder.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"DejaVuSerif.ttf", "DejaVuSerif.ttf"}, {"../../etc/passwd", "DejaVuSans.ttf"},
                 {"/etc/passwd", "DejaVuSans.ttf"},      {"..", "DejaVuSans.ttf"},
                 {"", "DejaVuSans.ttf"},                 {nullptr, "DejaVuSans.ttf"}};
    for (const auto& c : cases) {
        char path[FONT_PATH_SIZE];
        GIFontFile(path, c.name);
        EXPECT_EQ(path, fonts + c.file) << (c.name ? c.name : "(null)");
    }
}

using ToolkitDraw = GuiDraw;

// One initialisation (three fonts, the skin) serves the text cases: each costs a second or more.
TEST_F(ToolkitDraw, FontsSkinAndTexts) {
    // This has to come before Init, which looks for the font file under parentdir.
    useDejaVuFonts();
    bwGraphicalInterface gi;
    gi.Init("DejaVuSans.ttf", 1.0f, 96.0f, 1.0f);
    ASSERT_FALSE(gi.font1.Empty());
    ASSERT_FALSE(gi.font3.Empty());
    EXPECT_FALSE(gi.font2.Empty());
    EXPECT_EQ(gi.font1.firstTexture, 970);
    EXPECT_EQ(gi.font2.firstTexture, 972);
    EXPECT_EQ(gi.font3.firstTexture, 975);
    EXPECT_EQ(gi.font1.Glyph('_').width, 8);  // narrowed
    EXPECT_EQ(gi.font1.blank, 3.0f);
    EXPECT_EQ(gi.font3.blank, 10.0f);
    for (int t = GI_TEX_SELECT; t <= GI_TEX_FOLDER; t++) EXPECT_TRUE(Render.Textures->is(t)) << t;
    EXPECT_EQ(Render.GetWidthTexture(GI_TEX_KEY), 96);
    // 21 is the divisor the density table gives from 78 on, here for the density of 96 passed to
    // Init. The height is cut to whole pixels.
    EXPECT_EQ(gi.keyboardHeight, (int)(2.52f * (GLTest::HEIGHT / 21.0f)));
    EXPECT_EQ(Render.GetTextureGroup(), nullptr);

    // Shortened texts: the same pointer when the text fits, else a tail after "...".
    const char* fits = "Open";
    EXPECT_EQ(gi.getStringCompletion(fits, 1.0f, 1000), fits);
    const char* longText = "a rather long file name.zor";
    const char* s = gi.getStringCompletion(longText, 1.0f, 60);
    // The shortened text lives in a buffer of the toolkit object, so s has to be checked before
    // the next call that shortens something.
    EXPECT_EQ(s, gi.shortened);
    EXPECT_EQ(std::strncmp(s, "...", 3), 0);
    EXPECT_LE(gi.font1.LenString(s), 60.0f);
    // After the three dots comes an unbroken piece of the original text, hence the search from s +
    // 3.
    EXPECT_NE(std::strstr(longText, s + 3), nullptr);
    // A width too small even for the dots still gives the dots, with no text behind them.
    EXPECT_STREQ(gi.getStringCompletion(longText, 1.0f, 1), "...");

    // Padded texts.
    const float menuScale = gi.menuTextScale;
    // At scale 1 the widths ssGray works with are those LenString measures; the scale made by Init
    // is put back afterwards.
    gi.menuTextScale = 1.0f;
    const float wide = gi.font1.LenString("Quit") + 16;
    EXPECT_STREQ(gi.ssGray("Quit", (int)wide - 1), "Quit");  // already wider than width - 16
    const char* p = gi.ssGray("Quit", (int)wide + 40);
    EXPECT_EQ(std::strncmp(p, "Quit_", 5), 0);
    EXPECT_LT(gi.font1.LenString(p) + 16, wide + 40);
    // Padding goes on while there is room: one more underscore, 8 wide, would reach the asked
    // width less its margin of 16. The padded text is thus at most 8 short.
    EXPECT_GE(gi.font1.LenString(p) + 8 + 16, wide + 40);
    gi.menuTextScale = menuScale;

    // Wrapped text: the y below the last line.
    const float lh = gi.font1.height * 0.9f;
    const struct {
        const char* text;
        float width;
        int lines;
    } cases[] = {
        {"one", 200, 1},
        {"averyveryveryverylongwordwithoutanyblank", 20, 1},  // past the box, never wrapped
        {"one two three four five six seven eight", 60, 4},
        {"first\nsecond\nthird", 200, 3},
        {"first\r\nsecond", 200, 2},
    };
    for (const auto& c : cases) {
        const float y = gi.AffStringFormat(0, 0, c.text, c.width, 1000, 1.0f);
        // Where the eight words break depends on the glyph widths, so this case has only a lower
        // bound; the others have an exact count. "\r\n" counts as one break.
        if (c.lines == 4)
            EXPECT_GE(y, 4 * lh - 0.01f) << c.text;
        else
            EXPECT_NEAR(y, c.lines * lh, 0.01f) << c.text;
    }
    EXPECT_LE(gi.AffStringFormat(0, 0, "a\nb\nc\nd\ne\nf", 200, lh, 1.0f), 3 * lh + 0.01f);  // stops past the height

    // A tooltip near the corner moves inside: the screen's last 5 pixels stay black.
    Render.Flush();
    // The wrapped texts were flushed just before, so this clear wipes them too and only the
    // tooltip is left to count.
    Render.ClearVideoAndZBuffer(0, 0, 0, 1);
    gi.AffStringFormatTooltip(GLTest::WIDTH - 20, GLTest::HEIGHT - 10, "tip near the corner", 300, 1.0f);
    Render.Flush();
    const auto px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    int lit = 0, outside = 0;
    for (int y = 0; y < GLTest::HEIGHT; y++)
        for (int x = 0; x < GLTest::WIDTH; x++) {
            const bool on = at(px, x, y)[0] > 128;
            lit += on;
            if (on && (x >= GLTest::WIDTH - 5 || y >= GLTest::HEIGHT - 5)) outside++;
        }
    // Without this check a tooltip that was not drawn at all would pass the next one.
    EXPECT_GT(lit, 20);
    EXPECT_EQ(outside, 0);
    gi.Free();
    for (int t = GI_TEX_SELECT; t <= GI_TEX_FOLDER; t++) EXPECT_FALSE(Render.Textures->is(t)) << t;
    EXPECT_FALSE(Render.Textures->is(970));
}

TEST_F(ToolkitDraw, OtherEnvironmentsMakeNoSkinAndFreeOnlyTheirOwn) {
    useDejaVuFonts();
    Render.SetTextureGroup("GITEX");  // a skin texture as environment 0 leaves it
    // Sixty-four bytes are 4 x 4 pixels of four channels. The odd size of 4 serves as a mark: if
    // Init made the skin again, the width read below would change.
    Render.CreateTexture(GI_TEX_SELECT, 4, 4, std::vector<unsigned char>(64, 255).data(), 4, 4, 1);
    Render.SetTextureGroup(nullptr);
    bwGraphicalInterface other;
    other.SetEnv(2);
    EXPECT_STREQ(other.textureGroup, "GI2");
    other.Init("DejaVuSans.ttf", 1.0f, 96.0f, 1.0f);
    // Environment 2 puts its first font 20 numbers above the 970 of environment 0, so both can
    // have their fonts loaded at once.
    EXPECT_EQ(other.font1.firstTexture, 990);
    EXPECT_TRUE(Render.Textures->is(990));
    EXPECT_EQ(Render.GetWidthTexture(GI_TEX_SELECT), 4);  // not remade
    for (int t = GI_TEX_KEY; t <= GI_TEX_FOLDER; t++) EXPECT_FALSE(Render.Textures->is(t)) << t;
    other.Free();
    EXPECT_FALSE(Render.Textures->is(990));
    EXPECT_FALSE(Render.Textures->is(995));
    EXPECT_TRUE(Render.Textures->is(GI_TEX_SELECT));
    // Free of environment 2 left this texture alone, so the test removes it itself.
    Render.FreeTexture(GI_TEX_SELECT);
}

TEST_F(ToolkitDraw, RaisedFramesAndBlackLines) {
    bwGraphicalInterface gi;
    // Init is not called here, so the screen size has to be set by hand.
    gi.screenWidth = GLTest::WIDTH, gi.screenHeight = GLTest::HEIGHT;
    gi.relief = 2;
    gi.QuadLine(40, 40, 100, 60, 1.0f, 1.0f, 1.0f);
    gi.relief = 0;
    gi.QuadLine(160, 40, 50, 50, 1.0f, 0.0f, 0.0f);
    gi.blackLines = true;
    gi.QuadLine(10, 150, 50, 50, 1.0f, 1.0f, 1.0f);  // black on black: nothing shows
    gi.frameLines = false;
    gi.blackLines = false;
    gi.QuadLine(100, 150, 50, 50, 1.0f, 1.0f, 1.0f);  // frame lines off
    Render.Flush();
    const auto px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    // Two lines at full colour at the top and the left, two at 0.35 at the right and the bottom
    // (counted: the rasteriser may put a line at either pixel beside its coordinate).
    auto count = [&](int x0, int y0, int dx, int dy, int lo, int hi) {
        int n = 0;
        for (int k = -3; k <= 3; k++) {
            const int v = at(px, x0 + k * dx, y0 + k * dy)[0];
            n += v >= lo && v <= hi;
        }
        return n;
    };
    EXPECT_EQ(count(40, 70, 1, 0, 240, 255), 2);
    EXPECT_EQ(count(90, 40, 0, 1, 240, 255), 2);
    // The right edge is at 40 + 100 = 140 and the bottom one at 40 + 60 = 100. 0.35 of 255 is
    // about 89, hence the range from 85 to 93.
    EXPECT_EQ(count(140, 70, 1, 0, 85, 93), 2);
    EXPECT_EQ(count(90, 100, 0, 1, 85, 93), 2);
    // With relief at 0 the frame has a single line on this side.
    EXPECT_EQ(count(185, 40, 0, 1, 240, 255), 1);
    int lit = 0;
    // The first two frames end at y = 100 and 90, so anything lit from 140 down would come from
    // one of the last two.
    for (int y = 140; y < GLTest::HEIGHT; y++)
        for (int x = 0; x < GLTest::WIDTH; x++) lit += at(px, x, y)[0] > 10;
    EXPECT_EQ(lit, 0);
}

TEST(Toolkit, OnScreenKeyboardPublishesItsTop) {
    bwGraphicalInterface gi;
    gi.screenHeight = 600;
    gi.keyboardHeight = 200;
    const struct {
        bool enabled, popup;
        float slide;
        int top;
    } cases[] = {{true, false, 0.5f, 500}, {true, false, 1.0f, 400}, {true, false, 0.0f, 600},
                 {false, false, 0.5f, -1}, {true, true, 0.5f, -1}};
    for (const auto& c : cases) {
        // -1 cannot come from the cases below, so finding it again proves that nothing was
        // published. The expected tops are 600 - 200 * slide, for instance 500 at 0.5. With draw
        // at 0 no rendering is reached, so no graphics context is needed.
        HAUTEUR_Y_VIRTUAL_KEYBOARD = -1;
        gi.keyboardEnabled = c.enabled;
        gi.popupOpen = c.popup;
        gi.keyboardSlide = c.slide;
        gi.DrawKeyboard(0);
        EXPECT_EQ(HAUTEUR_Y_VIRTUAL_KEYBOARD, c.top) << c.slide;
    }
    // The rows: 18 keys each, the tab key at the end of the second row.
    EXPECT_EQ(GI_KEYBOARD_ROWS[1][17], 181);
    EXPECT_EQ(GI_KEYBOARD_ROWS[3][7], ' ');
}
