/*
 * Builds the toolkit's fonts and skins and supplies the drawing and click helpers its controls
 * share. Init stores the scales, calls resize to turn the screen height and density into text
 * scales, then generates the fonts; Reload repeats it with the stored values. Wrapped text goes
 * through format, which can measure without drawing, while AffString defers its texts until
 * PollArrayStr. Step advances the blink, keyboard slide and key flash once per call and remembers
 * the button state. Render's current texture group decides where new textures go, so Init and Free
 * select it around their work and clear it at the end.
 */
#include "gui/toolkit.h"

#include "core/files.h"
#include "core/framestate.h"
#include "gui/builtinimages.h"
#include "gui/font2d.h"
#include "gui/fontfiles.h"
#include "image/png.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bwGraphicalInterface GI;
CRGBA col_popup = {0.13f, 0.13f, 0.13f, 1};

namespace {

// Screen-height divisors by density: each row covers the densities up to its bound.
struct InchRow {
    // Inclusive bound on the integer part of the density. The rows must stay in ascending order,
    // as the first match wins.
    int upTo;
    float value;
};
constexpr InchRow INCHS[] = {{1, 5},    {5, 6},    {7, 7},    {8, 8},    {9, 8.5f}, {11, 9},   {12, 9.5f},
                             {14, 10},  {15, 10.5f}, {18, 11}, {21, 12},  {25, 13},  {29, 14},  {33, 15},
                             {38, 16},  {44, 17},  {51, 18},  {58, 19},  {77, 20},  {102, 21}, {121, 22}};

}  // namespace

// Density 96 falls in the row up to 102 and gives 21; 8.9 is cut to 8 and gives 8.
float GIInchs(float density) {
    // Written as a negated test so that NaN also becomes 0, which gives 5.
    if (!(density >= 0.0f)) density = 0.0f;
    // Tested before the cast, because converting an infinite or huge float to int is undefined.
    if (density >= 122.0f) return 23.0f;
    const int i = (int)density;
    for (const InchRow& r : INCHS)
        if (i <= r.upTo) return r.value;
    return 23.0f;
}

void GIFontFile(char* path, const char* name) {
    const bool bare = name && name[0] && !std::strchr(name, '/') && std::strcmp(name, "..") != 0 &&
                      std::strcmp(name, ".") != 0;
    GetFontFile(path, bare ? name : FONT_STAND_IN);
}

// Makes no Render call, so the global GI can be constructed before the renderer is set up.
// Constructing another toolkit also resets the shared col_popup.
bwGraphicalInterface::bwGraphicalInterface() {
    padded[0] = 0;
    fontName[0] = 0;
    shortened[0] = 0;
    SetEnv(0);
    col_popup = {0.13f, 0.13f, 0.13f, 1};
}

void bwGraphicalInterface::SetEnv(int environment) {
    env = environment;
    std::snprintf(textureGroup, sizeof textureGroup, "GI%d", environment);
}

bool bwGraphicalInterface::generateFont(Fonte& font, const char* path, unsigned colour, unsigned size, unsigned bold,
                                        unsigned outline, unsigned shadow, unsigned opacity, int first,
                                        float blankWidth, bool narrowUnderscore) {
    CFont2DGenerator g;
    g.init();
    g.setParams(1, colour);
    g.setParams(8, 50 | 50 << 8 | 50 << 16);
    g.setParams(2, size);
    g.setParams(11, bold);
    g.setParams(5, outline);
    g.setParams(6, shadow);
    g.setParams(13, opacity);
    bool ok = false;
    // The font takes the row; a refused generation leaves the font empty.
    if (unsigned char* row = g.generateCached(path)) ok = font.sMemLoad(row, g.bitmapWidth, g.bitmapHeight, nullptr, first);
    font.SetEspace(blankWidth);
    font.SetEspacement(0.0f);
    g.clean();
    if (ok && narrowUnderscore) {
        // Keeps the 8 middle columns of the underscore: a glyph 14 wide has its atlasX moved by 3.
        // A narrow underscore lets ssGray fill a width in finer steps.
        FonteGlyph& u = font.glyphs[font.RechercheCarac('_')];
        const int old = u.width;
        u.width = 8;
        u.atlasX += (old - 8) / 2;
    }
    return ok;
}

void bwGraphicalInterface::Init(const char* name, float scale, float screenDensity, float scaleDivisor) {
    titleColour.Init(1, 0.13f, 0.13f);
    dialogColour.Init(0.13f, 0.13f, 0.13f);
    menuColour.Init(0.13f, 0.13f, 0.13f);
    buttonColour.Init(0, 1, 0);
    frameLines = true;
    blackLines = false;
    relief = 0;
    used = true;
    Render.SetTextureGroup(textureGroup);
    screenWidth = Render.GetWidth();
    screenHeight = Render.GetHeight();
    // Unusable scales would divide by zero below; they stand for 1.
    fontScale = scale > 0.0f && std::isfinite(scale) ? std::min(scale, 16.0f) : 1.0f;
    density = screenDensity;
    divisor = scaleDivisor > 0.0f && std::isfinite(scaleDivisor) ? scaleDivisor : 1.0f;
    // Reload passes fontName itself, and snprintf must not copy a buffer onto itself, hence the
    // pointer comparison.
    if (name != fontName) std::snprintf(fontName, sizeof fontName, "%s", name ? name : "");
    font1.SetAPI(&Render);
    font2.SetAPI(&Render);
    // Needs fontScale, density and divisor, so it follows their assignment.
    resize();
    // Replaces the value resize has just computed by the same product without dialogZoom; the two
    // agree while dialogZoom is 1.
    menuTextScale = 0.13f * ((float)screenHeight / GIInchs(density)) * (1.0f / (15.0f * fontScale)) * 1.68f *
                    (1.0f / divisor);

    char path[FONT_PATH_SIZE];
    GIFontFile(path, fontName);
    const float a = fontScale;
    Render.SetParams(7, 16);
    // Multiplying by 65537 puts the same number into the low and the high 16 bits: at scale 1, 3
    // becomes 0x30003.
    const unsigned shadow = (unsigned)(int)(3 * a) * 65537u;
    font1.Free();
    font2.Free();
    font3.Free();
    // Environment 1 starts its fonts at 980, 982 and 985. Font 1 thus has two texture numbers
    // before font 2 begins, font 2 has three, and font 3 has five before the next environment.
    generateFont(font1, path, 0xFFFFFF, (unsigned)(int)(15 * a), 0, 0, shadow, 150, 10 * env + 970, 3 * a, true);
    generateFont(font2, path, 25 | 25 << 8 | 25 << 16, (unsigned)(int)(15 * a), 0, 0, shadow, 40, 10 * env + 972,
                 3 * a, true);
    font3.SetAPI(&Render);
    Render.SetParams(7, 16);
    generateFont(font3, path, 0xFFFFFF, 64, 1, 6, 0, 150, 10 * env + 975, 10, false);

    // The skin numbers do not depend on the environment, so a single environment creates them for
    // all.
    if (env == 0) {
        struct Skin {
            int texture;
            const unsigned char* data;
            int size;
        };
        const Skin skins[] = {{GI_TEX_SELECT, image_select_hpp, image_select_hpp_size},
                              {GI_TEX_KEY, image_key_hpp, image_key_hpp_size},
                              {GI_TEX_3D, image_bmp_3d_hpp, image_bmp_3d_hpp_size},
                              {GI_TEX_ZOR, image_bmp_zor_hpp, image_bmp_zor_hpp_size},
                              {GI_TEX_BANK, image_bmp_bank_hpp, image_bmp_bank_hpp_size},
                              {GI_TEX_OTHER, image_bmp_other_hpp, image_bmp_other_hpp_size},
                              {GI_TEX_PICTURE, image_bmp_pic_hpp, image_bmp_pic_hpp_size},
                              {GI_TEX_SHADER, image_bmp_shd_hpp, image_bmp_shd_hpp_size},
                              {GI_TEX_SOUND, image_bmp_sound_hpp, image_bmp_sound_hpp_size},
                              {GI_TEX_FILE, image_fichiers_hpp, image_fichiers_hpp_size},
                              {GI_TEX_FOLDER, image_repertoires_hpp, image_repertoires_hpp_size}};
        Render.SetTextureGroup("GITEX");
        Render.SetParams(7, 16);
        for (const Skin& s : skins) {
            IMAGE_DATAS im{};
            READ_PNG_FROM_MEM((const char*)s.data, s.size, &im, 0);
            // An image that gives no data leaves its texture number unset, and the others still
            // load.
            if (!im.data) continue;
            Render.CreateTexture(s.texture, im.X, im.Y, im.data, im.X, im.Y, 1);
            std::free(im.data);
        }
    }
    Render.SetParams(7, 15);
    Render.SetTextureGroup(nullptr);
}

void bwGraphicalInterface::Reload() {
    Init(fontName, fontScale, density, divisor);
    reloaded = true;
}

// Deletes textures by group; the font objects keep their contents until Init frees them. The skins
// go with environment 0, which made them, so other environments must not draw with them
// afterwards.
void bwGraphicalInterface::Free() {
    Render.SetTextureGroup(textureGroup);
    Render.Textures->delAll();
    if (std::strcmp(textureGroup, "GI0") == 0) {
        Render.SetTextureGroup("GITEX");
        Render.Textures->delAll();
    }
    Render.SetTextureGroup(nullptr);
}

// Sizes follow e, the screen height over the density's divisor. A height of 1080 at density 96
// gives 1080 / 21, about 51.4, and with a divisor of 1 a keyboard 129 pixels high. Dividing by 15
// * fontScale offsets the size the fonts were generated at, so a larger fontScale gives finer
// glyphs rather than larger text.
void bwGraphicalInterface::resize() {
    screenWidth = Render.GetWidth();
    screenHeight = Render.GetHeight();
    const float e = (float)screenHeight / GIInchs(density);
    keyboardHeight = (int)(2.52f * e / divisor);
    dialogTextScale = dialogZoom * 1.4f * (1.0f / (15.0f * fontScale)) * (1.0f / divisor) * (0.12f * e);
    menuTextScale = 1.68f * dialogZoom * (1.0f / (15.0f * fontScale)) * (0.13f * e) * (1.0f / divisor);
}

// Both bounds are exclusive: a mouse exactly on x1 or x2 is outside, so two zones sharing an edge
// cannot both be hit.
bool bwGraphicalInterface::zone(int x1, int y1, int x2, int y2) const {
    return x1 < xMouse && xMouse < x2 && y1 < yMouse && yMouse < y2;
}

void bwGraphicalInterface::Quad(float x, float y, float w, float h, float, float, float, float, float r, float g,
                                float b, float a) {
    // The box grows with each quad until resetArea restores its inverted start values, which any
    // quad on the screen replaces.
    areaLeft = std::min(areaLeft, (int32_t)x);
    areaTop = std::min(areaTop, (int32_t)y);
    areaRight = std::max(areaRight, (int32_t)(x + w));
    areaBottom = std::max(areaBottom, (int32_t)(y + h));
    // Skins map in screen space.
    const float W = (float)std::max(screenWidth, 1), H = (float)std::max(screenHeight, 1);
    Render.Quad(x, y, w, h, x / W, y / H, (x + w) / W, (y + h) / H, r, g, b, a);
}

void bwGraphicalInterface::QuadLine(int x, int y, int w, int h, float r, float g, float b) {
    if (!frameLines) return;
    Render.SetTexture(1023);
    Render.SetParams(6, 0);
    if (relief > 0) {
        // Each pass moves one pixel inward: with relief 2, a box at x 10 and 100 wide gets left
        // lines at 10 and 11 and right lines at 110 and 109. The darker right and bottom give the
        // raised look. blackLines has no effect here.
        for (int i = 0; i < relief; i++) {
            const float l = (float)(x + i), t = (float)(y + i), rt = (float)(x + w - i), bt = (float)(y + h - i);
            Render.Line(l, t, rt, t, r, g, b);
            Render.Line(l, t, l, bt, r, g, b);
            Render.Line(rt, t, rt, bt, 0.35f * r, 0.35f * g, 0.35f * b);
            Render.Line(l, bt, rt, bt, 0.35f * r, 0.35f * g, 0.35f * b);
        }
    } else {
        if (blackLines) r = g = b = 0.0f;
        const float l = (float)x, t = (float)y, rt = (float)(x + w), bt = (float)(y + h);
        Render.Line(l, t, rt, t, r, g, b);
        Render.Line(rt, t, rt, bt, r, g, b);
        Render.Line(rt, bt, l, bt, r, g, b);
        Render.Line(l, bt, l, t, r, g, b);
    }
    Render.SetParams(6, 1);
}

// Copies the text, cut to 255 characters, so the caller's buffer need not outlive the call. Once
// the queue holds 256 entries, further texts are dropped without notice until PollArrayStr empties
// it.
void bwGraphicalInterface::AffString(float x, float y, const char* text, float r, float g, float b) {
    if (queueCount >= GI_TEXT_QUEUE) return;
    GIQueuedText& q = queue[queueCount++];
    q.x = x;
    q.y = y;
    std::snprintf(q.text, sizeof q.text, "%s", text ? text : "");
    q.r = r;
    q.g = g;
    q.b = b;
}

void bwGraphicalInterface::PollArrayStr() {
    for (int i = 0; i < queueCount; i++) {
        const GIQueuedText& q = queue[i];
        // Uses the menuTextScale in force now, not the one at the time of queueing.
        font1.AffString2(q.x, q.y, q.text, menuTextScale, q.r, q.g, q.b);
    }
    queueCount = 0;
}

// Breaks lines at blanks and newlines, and returns the y below the last line laid out. The width
// is tested when a blank arrives, and the line is then cut at the blank before it, so a single
// word wider than width is not split but runs past it. With characters 1 wide and a width of 10,
// "aaaa bbbb cccc dd" reaches 15 at the third blank and is cut at the second, giving "aaaa bbbb"
// and "cccc dd".
float bwGraphicalInterface::format(float x, float y, const char* text, float width, float height, float scale,
                                   bool draw, float* right) {
    char copy[4096];
    int n = 0;
    // Carriage returns are left out so that CR LF counts as one line break; text beyond 4,095
    // characters is cut.
    for (const char* p = text; p && *p && n < (int)sizeof copy - 1; p++)
        if (*p != '\r') copy[n++] = *p;
    copy[n] = 0;
    const float s = 0.9f * scale;
    const float lh = (float)font1.height * s;
    auto advance = [&](char c) {
        if (c == ' ') return font1.blank * s;
        if (c == '\t') return 8.0f * font1.blank * s;
        return (float)font1.Glyph(c).width * s / font1.divisor;
    };
    float maxRight = x;
    // Draws characters [from, to) on the line at ly glyph by glyph; answers the pen's end.
    auto line = [&](int from, int to, float ly) {
        float px = x;
        for (int i = from; i < to; i++) {
            const char c = copy[i];
            if (c == ' ' || c == '\t') {
                px += advance(c);
            } else {
                if (draw) font1.AffCaractere1(px, ly, c, s, 1, 1, 1);
                px += advance(c) + font1.spacing * s;
            }
        }
        maxRight = std::max(maxRight, px);
    };
    float pen = x, ly = y;
    int start = 0, lastBreak = -1;
    int i = 0;
    // Tests the top of the line, so the last line may reach below y + height.
    for (; i < n && ly <= y + height; i++) {
        const char c = copy[i];
        if (c == '\n') {
            line(start, i, ly);
            ly += lh;
            pen = x;
            start = i + 1;
            lastBreak = -1;
            continue;
        }
        pen += advance(c);
        if ((c == ' ' || c == '\t') && pen > x + width && lastBreak >= start) {
            line(start, lastBreak, ly);
            ly += lh;
            float carried = 0.0f;
            // The word already passed belongs to the new line, so its width and that of the blank
            // after it are carried over: 5 in the example above.
            for (int k = lastBreak + 1; k <= i; k++) carried += advance(copy[k]);
            pen = x + carried;
            start = lastBreak + 1;
        }
        if (c == ' ' || c == '\t') lastBreak = i;
    }
    if (start < i && ly <= y + height) {
        // A pending line too wide is broken once more at its last blank.
        if (pen > x + width && lastBreak > start) {
            line(start, lastBreak, ly);
            ly += lh;
            start = lastBreak + 1;
        }
        line(start, i, ly);
        ly += lh;
    }
    if (right) *right = maxRight;
    return ly;
}

float bwGraphicalInterface::AffStringFormat(float x, float y, const char* text, float width, float height,
                                            float scale) {
    return format(x, y, text, width, height, scale, true, nullptr);
}

// Runs format twice with the same width: first to measure, then to draw over the background at the
// corrected place. On a screen 800 wide, a right edge of 820 moves x left by 35 to end at 785, and
// the box, 5 pixels larger on each side, ends at 790.
void bwGraphicalInterface::AffStringFormatTooltip(float x, float y, const char* text, float width, float scale) {
    float right = x;
    const float bottom = format(x, y, text, width, 1e9f, scale, false, &right);
    if (right + 5 > (float)screenWidth - 5) {
        x -= right - ((float)screenWidth - 15);
        right = (float)screenWidth - 15;
    }
    float b = bottom;
    if (bottom + 5 > (float)screenHeight - 5) {
        y -= bottom - ((float)screenHeight - 15);
        b = (float)screenHeight - 15;
    }
    Render.SetParams(6, 1);
    Render.SetParams(1, 0);
    Render.SetTexture(1023);
    Render.Quad(x - 5, y - 5, right - x + 10, b - y + 10, 0, 0, 1, 1, 0, 0, 0, 0.5f);
    format(x, y, text, width, 1e9f, scale, true, nullptr);
    Render.SetParams(6, 0);
    Render.SetParams(1, 1);
}

char* bwGraphicalInterface::ssGray(const char* text, int width) {
    std::snprintf(padded, sizeof padded, "%s", text ? text : "");
    const float underscore = font1.LenString("_");
    size_t len = std::strlen(padded);
    // Stops before an underscore would leave 16 pixels or less. With a text 40 wide, underscores 8
    // wide, scale 1 and width 100, five are added, making 80. The length test ends the loop if the
    // measured width does not grow. The result lives in padded and is overwritten by the next
    // call.
    while ((font1.LenString(padded) + underscore) * menuTextScale + 16 < (float)width && len + 1 < sizeof padded) {
        padded[len++] = '_';
        padded[len] = 0;
    }
    return padded;
}

// Drops characters from the front, so the end of a path, with its file name, stays visible:
// "abcdef" becomes "...bcdef", then "...cdef". If nothing fits, "..." remains. The result is
// either the caller's own pointer or the shared buffer, which the next shortening overwrites.
const char* bwGraphicalInterface::getStringCompletion(const char* text, float scale, int width) {
    if (!text || font1.LenString(text) * scale <= (float)width) return text;
    const size_t n = std::strlen(text);
    for (size_t k = 1; k <= n; k++) {
        std::snprintf(shortened, sizeof shortened, "...%s", text + k);
        if (font1.LenString(shortened) * scale <= (float)width) break;
    }
    return shortened;
}

int bwGraphicalInterface::GetTextureExt(const char* name) {
    struct Family {
        int texture;
        const char* extensions[13];
    };
    static const Family families[] = {
        {GI_TEX_ZOR, {"ZOR"}},
        {GI_TEX_BANK, {"BANK"}},
        {GI_TEX_OTHER, {"3D", "ERL"}},
        {GI_TEX_3D, {"3DS", "OBJ", "X", "MESH", "FBX", "PCB", "ASC", "XML"}},
        {GI_TEX_PICTURE, {"PNG", "JPG", "JP2", "J2K", "BMP", "DDS", "LBM", "PCX", "GIF", "TIFF", "TIF", "TGA"}},
        {GI_TEX_SHADER, {"SHD"}},
        {GI_TEX_SOUND, {"WAV", "OGG", "XM", "MOD", "ZIK"}},
    };
    const char* ext = getExt(name ? name : "");
    for (const Family& f : families)
        for (const char* e : f.extensions)
            if (e && std::strcmp(e, ext) == 0) return f.texture;
    return GI_TEX_FILE;
}

void bwGraphicalInterface::glyphIcon(char c, float x, float y, float scale, float r, float g, float b, bool flip) {
    if (font3.Empty()) return;
    const FonteGlyph& gl = font3.Glyph(c);
    const float w = (float)gl.width * scale, h = (float)font3.height * scale;
    const float ku = font3.PageU(gl), kv = font3.PageV(gl);
    const float u0 = (float)gl.atlasX * ku, u1 = (float)(gl.atlasX + gl.width) * ku;
    float v0 = (float)gl.atlasY * kv, v1 = (float)(gl.atlasY + font3.height) * kv;
    if (flip) std::swap(v0, v1);
    Render.SetTexture(gl.texture);
    // Stretched to one and a half times its width and centred on x, while y is the top.
    Render.Quad(x - 0.75f * w, y, 1.5f * w, h, u0, v0, u1, v1, r, g, b, 1.0f);
}

void bwGraphicalInterface::AffBack(float x, float y, float scale) { glyphIcon('<', x, y, scale, 1, 0, 0, false); }

// Swapping the top and bottom texture coordinates turns the caret upside down.
void bwGraphicalInterface::AffDel(float x, float y, float scale) { glyphIcon('^', x, y, scale, 1, 0, 0, true); }

void bwGraphicalInterface::AffUpDown(float x, float y, float scale, int direction) {
    if (font3.Empty()) return;
    const FonteGlyph& gl = font3.Glyph('<');
    const float s = 0.5f * scale;
    const float w = (float)gl.width * s, h = (float)font3.height * s;
    Render.SetTexture(gl.texture);
    const float ku = font3.PageU(gl), kv = font3.PageV(gl);
    // QuadRot gets the centre and half sizes. Direction 0 turns the '<' by 90 degrees and
    // direction 1 by 270, so the two point opposite ways.
    Render.QuadRot(x, y + h / 2, w / 2, h / 2, (float)direction * 180.0f + 90.0f, (float)gl.atlasX * ku,
                   (float)gl.atlasY * kv, (float)(gl.atlasX + gl.width) * ku, (float)(gl.atlasY + font3.height) * kv,
                   1, 0, 1, 1);
}

void bwGraphicalInterface::Step(float) {
    blink += 0.1f;
    keyboardSlide = std::min(keyboardSlide + keyboardSlideSpeed, 1.0f);
    // Reached when a negative speed has taken the slide below zero. Focus is released here, at the
    // end of the slide, so the field keeps it while the keyboard is still moving out.
    if (keyboardSlide < -SMALLF3) {
        keyboardSlide = 0.0f;
        keyboardSlideSpeed = 0.0f;
        focus = nullptr;
        keyboardVisible = false;
        focusTaken = false;
    }
    // Overwrites the earlier state, so code comparing previousButton with Bouton[0] to detect a
    // new press must run before this.
    previousButton = Bouton[0];
    keyFlash = std::max(keyFlash - 0.1f, 0.0f);
}

bool bwGraphicalInterface::GetAction() const { return !idle && Bouton[0] == 1; }

bool bwGraphicalInterface::GetKeybReturnAction() const {
    if (idle) return false;
    // A nonzero holdOff blocks the key but not the mouse button.
    if (TabKeys[32] && holdOff == 0) return true;
    return Bouton[0] == 1;
}

// Consumes the click: clearing Bouton[0] makes GetAction answer false for controls handled later
// in the frame, and holdOff keeps the key in GetKeybReturnAction blocked as well. An idle toolkit
// leaves the input untouched.
void bwGraphicalInterface::SetVoidAction() {
    if (idle) return;
    holdOff = 25;
    Bouton[0] = 0;
}
