// The GUI toolkit that game scripts build their interface with inside the OpenGL window: one object
// holding three generated fonts, the skin textures, colours and the per-frame state (focus, blink,
// double click, on-screen keyboard slide), with the drawing primitives every control shares.
// Everything is drawn immediately each frame as screen quads, lines and text through Render; the
// object reads the frame's input (xMouse, yMouse, Bouton, TabKeys) and answers through results.
//
// Texture numbers: the skin images 959 to 969 (group "GITEX", made by environment 0 only) and the
// pages of the three fonts from 970, 972 and 975 plus ten times the environment (group "GI<env>").
#pragma once

#include "core/vector.h"
#include "gui/fonte.h"

#include <cstdint>

struct DialogItem;
struct bwMenu;
struct bwToolbar;
struct bwDialog;
struct bwSlider;
struct bwTextCtrl;
struct bwGenericProgressDialog;
struct bwFileCtrl;

// Texture numbers of the skin images.
enum : int {
    GI_TEX_SELECT = 959,
    GI_TEX_KEY = 960,
    GI_TEX_3D = 961,
    GI_TEX_ZOR = 962,
    GI_TEX_BANK = 963,
    GI_TEX_OTHER = 964,
    GI_TEX_PICTURE = 965,
    GI_TEX_SHADER = 966,
    GI_TEX_SOUND = 967,
    GI_TEX_FILE = 968,
    GI_TEX_FOLDER = 969,
};
// Entries and text length of the queued-text table.
constexpr int GI_TEXT_QUEUE = 256;
constexpr int GI_TEXT_LENGTH = 256;

// Screen-height divisor by screen density (pixels per inch, integer part); 23 from 122 up.
float GIInchs(float density);

// The path of a script's font file: a bare file name of the fonts folder; any other name (a path,
// empty) and a name the folder lacks give the stand-in typeface. path holds FONT_PATH_SIZE bytes.
void GIFontFile(char* path, const char* name);

struct GIQueuedText {
    float x, y;
    char text[GI_TEXT_LENGTH];
    float r, g, b;
};

class bwGraphicalInterface {
public:
    int32_t areaLeft = 10000, areaTop = 10000, areaRight = -10000, areaBottom = -10000;  // drawn-area box
    GIQueuedText queue[GI_TEXT_QUEUE];
    int32_t queueCount = 0;
    int32_t keyboardHeight = 200;
    DialogItem* focus = nullptr;           // edit field or file list with the keyboard focus
    bool capitals = false;
    float blink = 0.0f;                    // its sine pulses focused fields
    int32_t menuChoice = 0;                // command id chosen during the current menu drawing
    bool doubleClick = false;
    int32_t doubleClickCountdown = 0;
    int32_t doubleClickWindow = 20;        // frames
    bool focusTaken = false;
    float focusFade = 0.0f;
    float keyboardSlide = 0.0f;            // 0 hidden to 1 shown
    float keyboardSlideSpeed = 0.0f;
    int32_t dragging = 0;                  // a dialog is moved by its title bar
    int32_t dragLastX = -1, dragLastY = -1;
    int32_t contextX = 0, contextY = 0;
    Fonte font1;                           // menus, toolbar, dialogs and controls
    Fonte font2;                           // dark variant, generated only
    Fonte font3;                           // large bold: on-screen keyboard and glyph icons
    float dialogTextScale = 1.0f;
    float menuTextScale = 1.0f;
    char padded[1024];                     // result of ssGray
    float fontScale = 1.0f;
    char fontName[1024];
    float density = 0.0f;                  // screen pixels per inch
    float divisor = 1.0f;                  // desktop backing scale
    bool idle = false;                     // no click reaches any control
    int32_t dialogSkin = 1023;
    int32_t buttonSkin = 1023;
    int32_t screenWidth = 0, screenHeight = 0;
    char shortened[1024];                  // result of getStringCompletion
    bool used = false;
    bool reloaded = false;
    int32_t menuBarRows = 1;
    int32_t extraTopRows = 0;
    float keyFlash = 0.0f;
    bool keyboardEnabled = false;
    CRGBA submenuText = {1, 1, 1, 1};
    CRGBA submenuTextDark = {0.13f, 0.13f, 0.13f, 1};
    bool menuOpen = false;
    bool keyboardVisible = false;
    int32_t popupTop = 0;
    int32_t env = 0;
    char textureGroup[32];
    bool barSubmenuOpen = false;
    int32_t holdOff = 0;                   // frames a consumed click stays unseen
    CRGBA dialogColour = {0.13f, 0.13f, 0.13f, 1};
    CRGBA titleColour = {1, 0.13f, 0.13f, 1};
    CRGBA buttonColour = {0, 1, 0, 1};
    CRGBA menuColour = {0.13f, 0.13f, 0.13f, 1};
    bool opaquePopups = false;             // popups on an opaque ground (the window's menu bar)
    bool frameLines = true;
    int32_t relief = 0;                    // above 0: raised frames of that many pixels
    bool blackLines = false;
    int32_t menuBarHeight = 0;
    int32_t toolbarLineHeight = 0;
    float dialogZoom = 1.0f;
    int32_t previousButton = 0;
    bool interactive = true;               // false: every click is swallowed
    float keyboardScroll = 0.0f;
    bool popupOpen = false;
    bool keyboardRequested = false;

    bwGraphicalInterface();

    void SetEnv(int environment);
    // Builds the three fonts from the font file `name` of the fonts folder (a bare file name; any
    // other resolves to the stand-in) and, for environment 0, the skin textures.
    void Init(const char* name, float scale, float screenDensity, float scaleDivisor);
    void Reload();
    void Free();
    void resize();
    bool isUsed() const { return used; }

    bool zone(int x1, int y1, int x2, int y2) const;
    void Quad(float x, float y, float w, float h, float u0, float v0, float u1, float v1, float r, float g, float b,
              float a);
    void QuadLine(int x, int y, int w, int h, float r, float g, float b);
    void AffString(float x, float y, const char* text, float r, float g, float b);
    void PollArrayStr();
    float AffStringFormat(float x, float y, const char* text, float width, float height, float scale);
    void AffStringFormatTooltip(float x, float y, const char* text, float width, float scale);
    char* ssGray(const char* text, int width);
    const char* getStringCompletion(const char* text, float scale, int width);
    static int GetTextureExt(const char* name);
    void AffBack(float x, float y, float scale);
    void AffDel(float x, float y, float scale);
    void AffUpDown(float x, float y, float scale, int direction);
    void Step(float unused = 0.0f);

    void SetActive() { idle = false; }
    void SetIdle() { idle = true; }
    bool GetAction() const;
    bool GetActionKb() const { return GetAction(); }
    bool GetActionMove() const { return GetAction(); }
    bool GetKeybReturnAction() const;
    void SetVoidAction();
    int HauteurInterface() const { return menuBarHeight + toolbarLineHeight; }
    bool InKeyboard() const { return false; }

    // Menus and toolbar (gui/menu.cpp). DrawMenu answers 1 while the mouse is over the menu or
    // an open submenu and puts a chosen item's id into menuChoice; DrawToolbar answers the id of
    // the tool clicked in this frame, or -1.
    int DrawMenu(int x, int y, bwMenu* menu);
    int DrawToolbar(bwToolbar* toolbar, float size);
    void InitMenu(bwMenu* menu);
    void ResetMenu(bwMenu* menu) { InitMenu(menu); }
    void HideMenu(bwMenu* menu);
    void InitMenuContextual(bwMenu* menu);
    int WidthMenu(bwMenu* menu);
    int HeightMenu(bwMenu* menu) const;

    // Dialogs (gui/dialog.cpp): DrawDialog answers the id of the control activated in this frame,
    // or -1; SliderDraw applies clicks to a slider at its screen position and answers its value.
    int DrawDialog(bwDialog* dialog);
    void DrawDialog(bwGenericProgressDialog* progress);
    // The bounds a drag keeps a dialog in: its left at 0 or more and its top below the menu rows,
    // its right and bottom (the title counted as 24 rows) inside the screen. Along an axis where
    // it is larger than the screen it may lie anywhere from its near edge at that bound to its
    // far edge at the screen's, so that every part of it can be dragged into view; `nearEdge`
    // puts it at the near bound (its title and left side shown).
    void KeepDialogOnScreen(bwDialog* dialog, bool nearEdge) const;
    // Moves a dialog taller than the screen by `notches` of the wheel (positive: towards its
    // bottom), or one only wider than it towards its right side, within those bounds; false,
    // unmoved, for a dialog that fits.
    bool ScrollLargeDialog(bwDialog* dialog, int notches) const;
    int SliderDraw(float x, float y, bwSlider* slider, int unused = 0, float unusedScale = 1.0f);
    // Edit fields (gui/textctrl.cpp): draws the field at (x, y) and, when active, edits it by the
    // frame's keys and clicks.
    void EditCursor(float x, float y, bwTextCtrl* field, int showCursor, float scale, bool active);

    // File lists (gui/filectrl.cpp): the name line, answering 2 when Return named a folder, 1 an
    // existing file, else 0; and the whole control at its screen position.
    int FileCursor(float x, float y, bwFileCtrl* list, int showCursor, float scale);
    int drawFileList(bwFileCtrl* list, float x, float y, float textScale, bool otherPressed);

    // The on-screen keyboard (gui/textctrl.cpp): with draw 0 only publishes its top in
    // HAUTEUR_Y_VIRTUAL_KEYBOARD; with draw 1 also draws it while shown.
    void DrawKeyboard(int draw);

    // Font 1's line height in pixels at a text scale.
    float lineHeight(float scale) const { return (float)font1.height * scale; }
    void resetArea() { areaLeft = areaTop = 10000, areaRight = areaBottom = -10000; }

private:
    bool afterDouble = false;  // the press completing a double click is still held
    bool generateFont(Fonte& font, const char* path, unsigned colour, unsigned size, unsigned bold, unsigned outline,
                      unsigned shadow, unsigned opacity, int first, float blankWidth, bool narrowUnderscore);
    // Lays wrapped text out; draws it when `draw`; the right-most pen x into *right.
    float format(float x, float y, const char* text, float width, float height, float scale, bool draw, float* right);
    int drawBar(int x, int y, bwMenu* menu);
    int drawPopup(int x, int y, bwMenu* menu);
    void glyphIcon(char c, float x, float y, float scale, float r, float g, float b, bool flip);
};

// The global toolkit.
extern bwGraphicalInterface GI;
// Top of the on-screen keyboard in screen pixels, published by DrawKeyboard.
extern int HAUTEUR_Y_VIRTUAL_KEYBOARD;
// The keyboard's rows of key codes, left to right (code 181 is the tab key; 163, 224, 232, 233,
// 239, 244 and 249 are command keys drawn as symbols).
extern const unsigned char GI_KEYBOARD_ROWS[4][18];
// Colour of popup rows whose item has a submenu.
extern CRGBA col_popup;
