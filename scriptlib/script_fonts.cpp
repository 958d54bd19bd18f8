/*
 * Loads, selects and draws fonts on behalf of scripts; a built-in reads its arguments from the
 * array a and answers with a number. Loaded fonts sit in a fixed table, and FONT decides which of
 * them the plain text calls use, while the formatted texts go through Rfont whatever FONT says. A
 * formatted text takes two stages: the setters fill PARAMS in order, then a draw call expands the
 * format with aaaText, so a script resets the parameters before building the next set. Text
 * drawing changes render states first and restores them afterwards, and the two halves must stay
 * paired.
 */
#include "scriptlib/script_fonts.h"

#include "core/framestate.h"
#include "gui/font2d.h"
#include "gui/fontfiles.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "scriptlib/script_text.h"
#include "scriptlib/scriptargs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

Fonte fonts[SCRIPT_FONTS];
int FONT = -1;
TextParam PARAMS[TEXT_PARAMS];
int nPARAMS = 0;
char str_TemporaryString_rln[TEXT_LINE];

// The range is checked here because script_setfonte stores whatever number the script gives; 16 or
// more falls back to Rfont just as -1 does.
Fonte& ScriptFont() { return FONT >= 0 && FONT < SCRIPT_FONTS ? fonts[FONT] : Rfont; }

bool isFullPath(const char* path) { return path && path[0] == '/'; }

namespace {

using scripttext::Str;
using scripttext::Text;

// The glyph pages a script font may take before it reaches the next font's numbers.
constexpr int FONT_TEXTURE_STRIDE = 16;

// Font 2 starts at 1600 + 16 * 2 = 1632 and must stop before 1648, where font 3 begins.
int firstTexture(int font) { return SCRIPT_FONT_TEXTURES + FONT_TEXTURE_STRIDE * font; }

// A loaded font that needs more pages than its numbers leave would write over the next font's
// glyphs: it is freed instead.
void keepWithinNumbers(Fonte& f) {
    if (f.lastPage >= FONT_TEXTURE_STRIDE) f.Free();
}

// The colour rule of the string drawing: depth off; colours above 1 draw additively with 1 taken
// off each component, others blend normally.
struct StringColour {
    // Building this object also sets the render states, so it has to exist before the draw call
    // and be followed by restoreStates. One component above 1 switches the whole colour to
    // additive: (1.5, 0.5, 1) becomes (0.5, 0, 0), the clamp keeping the others from going
    // negative.
    float r, g, b;
    StringColour(C3DAPIBASE& R, float cr, float cg, float cb) {
        R.SetParams(1, 0);
        if (cr <= 1.0f && cg <= 1.0f && cb <= 1.0f) {
            R.SetParams(6, 1);
            r = cr, g = cg, b = cb;
        } else {
            R.SetParams(6, 104);
            r = std::max(cr - 1.0f, 0.0f), g = std::max(cg - 1.0f, 0.0f), b = std::max(cb - 1.0f, 0.0f);
        }
    }
};
void restoreStates(C3DAPIBASE& R) {
    R.SetParams(6, 0);
    R.SetParams(1, 1);
}
void blendNormally(C3DAPIBASE& R) {
    R.SetParams(1, 0);
    R.SetParams(6, 1);
}

// The font file of createFont: the fonts folder's, else the current folder's (a full path as it
// stands), read through the path guard; false when neither can be read.
bool readFontFile(const char* name, std::string* bytes) {
    char folder[FONT_PATH_SIZE];
    GetDirectoryFonts(folder);
    const std::string inFonts = std::string(folder) + "/" + name;
    // A file that exists in the fonts folder but cannot be read does not end the search; the
    // second location is still tried.
    if (ScriptFileExists(inFonts) && ScriptReadFile("createFont", inFonts, bytes)) return true;
    const std::string here = isFullPath(name) ? std::string(name) : std::string(current_path) + "/" + name;
    return ScriptReadFile("createFont", here, bytes);
}

}  // namespace

void aaaText(const char* format, char* out) {
    size_t n = 0;
    int k = 0;
    // Stops one byte short of TEXT_LINE so that the closing zero fits however long the parameters
    // are.
    auto put = [&](const char* s) {
        for (; *s && n < TEXT_LINE - 1; s++) out[n++] = *s;
    };
    static const TextParam none = {0, 0.0f, "", false};
    for (const char* p = format ? format : ""; *p && n < TEXT_LINE - 1; p++) {
        // strchr also finds the terminating zero of "cdfs", hence the separate test of p[1]: a '%'
        // at the very end is copied instead of read as a specifier. In "%%d" the first '%' is
        // copied and the second starts a "%d", so a parameter of 5 gives "%5".
        if (*p != '%' || !std::strchr("cdfs", p[1]) || !p[1]) {
            out[n++] = *p;
            continue;
        }
        // A specifier uses up one parameter whatever its kind. The setters zero the fields they do
        // not carry, so "%d" on a float parameter prints 0.
        const TextParam& t = k < nPARAMS ? PARAMS[k] : none;
        k++;
        char number[64];
        // Steps onto the letter; the loop's own p++ then passes it.
        switch (*++p) {
        case 'c':
            number[0] = (char)(t.i & 255);
            number[1] = 0;
            put(number);
            break;
        case 'd':
            std::snprintf(number, sizeof number, "%d", t.i);
            put(number);
            break;
        case 'f':
            std::snprintf(number, sizeof number, "%f", (double)t.f);
            put(number);
            break;
        default:
            put(t.s);
            break;
        }
    }
    out[n] = 0;
}

// The result points into the shared buffer and lasts until the next call. "a\n\nb" gives "a" with
// *pos at 3, then "b", then null, so blank lines inside a text vanish; a break at the very start
// still gives one empty line.
const char* str_parse_rln(const char* text, int* pos) {
    if (!text || !pos || *pos < 0) return nullptr;
    const char* p = text + *pos;
    if (!*p) return nullptr;
    size_t n = 0;
    // The scan goes on when the buffer is full, so that *pos lands after the whole line and the
    // dropped rest does not come back as a line of its own.
    for (; *p && *p != '\n' && *p != '\r'; p++)
        if (n < TEXT_LINE - 1) str_TemporaryString_rln[n++] = *p;
    str_TemporaryString_rln[n] = 0;
    while (*p == '\n' || *p == '\r') p++;
    *pos = (int)(p - text);
    return str_TemporaryString_rln;
}

// Returns 0 whether or not a font was made. The old font is freed only once new glyphs have been
// generated, so a missing or unusable file leaves it in place.
int script_loadfonte(Variable* a) {
    const int font = a[0].intValue;
    if (font < 0 || font >= SCRIPT_FONTS) return 0;
    const std::string name = Str(a[1]);
    const int size = a[8].intValue, bold = a[9].intValue, outline = a[10].intValue, force = a[11].intValue;
    C3DAPIBASE& R = Render;
    R.SetParams(7, 16);
    CFont2DGenerator g;
    g.init();
    // Three numbers are packed into one, the first in the low byte: 255, 128, 0 gives 255 + 256 *
    // 128 = 33023.
    g.setParams(1, (unsigned)(a[2].intValue + 256 * a[3].intValue + 65536 * a[4].intValue));
    g.setParams(8, (unsigned)(a[5].intValue + 256 * a[6].intValue + 65536 * a[7].intValue));
    g.setParams(2, (unsigned)std::min(size, 64));
    g.setParams(11, (unsigned)(bold > 15 ? 16 : bold));
    g.setParams(5, (unsigned)outline);
    // The same amount goes into both 16-bit halves of the next parameter: force 128 and size 32
    // give 4096 / 255 = 16, passed as 16 + 65536 * 16.
    const unsigned d = (unsigned)force * (unsigned)size / 255u;
    g.setParams(6, d + 65536u * d);
    g.setParams(13, (unsigned)force);
    // The generator reads the face from these bytes until it is cleaned.
    std::string bytes;
    bool opened = false;
    // Data held by the running scene wins over a file on disk of the same name.
    ZORFile* inside = ScriptRunScene().LoadingInsideFile(name.c_str());
    if (inside && inside->data && inside->size > 0)
        opened = g.memload((const unsigned char*)inside->data, inside->size);
    else if (!name.empty() && readFontFile(name.c_str(), &bytes))
        opened = g.memload((const unsigned char*)bytes.data(), (int)bytes.size());
    if (opened) {
        if (unsigned char* row = g.generate()) {
            Fonte& f = fonts[font];
            f.Free();
            f.SetAPI(&R);
            if (f.sMemLoad(row, g.bitmapWidth, g.bitmapHeight, nullptr, firstTexture(font))) keepWithinNumbers(f);
            // Integer divisions: size 32 gives 16 here and 3 below.
            f.SetEspace((float)(size / 2));
            f.SetEspacement((float)(size / 10));
        }
    }
    // Runs on failure too, and must stay after sMemLoad has read the row. It cannot be left to the
    // end of the function, since bytes is declared after g and is destroyed first.
    g.clean();
    R.SetParams(7, 15);
    return 0;
}

int script_texturefonte(Variable* a) {
    const int font = a[0].intValue;
    if (font < 0 || font >= SCRIPT_FONTS) return 0;
    const std::string name = Str(a[1]);
    const std::string corres = Str(a[2]);
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    ZORFile* inside = ScriptRunScene().LoadingInsideFile(name.c_str());
    if (inside && inside->data && inside->size > 0) {
        READ_PNG_FROM_MEM(inside->data, inside->size, &image, 0);
    } else {
        // The prefix is joined as it stands, with no '/' added between it and the name.
        const std::string path = isFullPath(name.c_str()) ? name : std::string(the_name_of_the_bisounours) + name;
        std::string bytes;
        if (!ScriptReadFile("createFontFromImage", path, &bytes)) {
            char message[1200];
            // The precision keeps the message whole: 1100 characters of path and 22 of text fit in
            // 1200 bytes, so a long path cannot push out the ending.
            std::snprintf(message, sizeof message, "Error file %.1100s not found.", path.c_str());
            return ScriptRuntimeError("createFontFromImage", message);
        }
        READ_PNG_FROM_MEM(bytes.data(), (int)bytes.size(), &image, 0);
    }
    Fonte& f = fonts[font];
    f.Free();
    f.SetAPI(&Render);
    const int w = image.X;
    // The font takes the pixels.
    if (f.MemLoad(image.data, image.X, image.Y, corres.c_str(), firstTexture(font))) keepWithinNumbers(f);
    // Both spacings are shares of the average glyph width, the image width over the number of
    // characters in corres. 512 pixels and 64 characters average 8, giving 3.2 and 0.64; an empty
    // corres gives 0 instead of dividing by zero.
    const float n = (float)corres.size();
    f.SetEspace(n > 0 ? 0.4f * (float)w / n : 0.0f);
    f.SetEspacement(n > 0 ? 0.08f * (float)w / n : 0.0f);
    Render.SetParams(7, 15);
    return 0;
}

// FONT is left alone, so a freed font that was current stays current until the script picks
// another.
int script_freefonte(Variable* a) {
    const int font = a[0].intValue;
    if (font >= 0 && font < SCRIPT_FONTS) fonts[font].Free();
    return 0;
}

int script_setfonte(Variable* a) {
    FONT = a[0].intValue;
    return 0;
}

// Does nothing while Rfont is current, so a script cannot change through this call the alpha of
// the font the formatted texts share.
int script_font_alpha(Variable* a) {
    if (FONT >= 0 && FONT < SCRIPT_FONTS) fonts[FONT].SetAlpha(a[0].floatValue);
    return 0;
}

float script_len_text(Variable* a) { return ScriptFont().LenStrings(Text(a[0]), a[1].floatValue); }

float script_h_text(Variable* a) { return (float)ScriptFont().height * a[0].floatValue; }

// Returns how far to move right for the next character. A space returns before the render states
// are touched, so it has nothing to restore.
float script_draw_car(Variable* a) {
    Fonte& f = ScriptFont();
    const float scale = a[3].floatValue;
    const int ch = a[2].intValue;
    if (ch == 32) return scale * f.blank;
    C3DAPIBASE& R = Render;
    blendNormally(R);
    const float w = f.AffCaractere1(a[0].floatValue, a[1].floatValue, (char)ch, scale, a[4].floatValue, a[5].floatValue,
                                    a[6].floatValue);
    restoreStates(R);
    return w + scale * f.spacing;
}

int script_draw_text(Variable* a) {
    C3DAPIBASE& R = Render;
    const StringColour c(R, a[4].floatValue, a[5].floatValue, a[6].floatValue);
    ScriptFont().AffString2(a[0].floatValue, a[1].floatValue, Text(a[2]), a[3].floatValue, c.r, c.g, c.b);
    restoreStates(R);
    return 0;
}

int script_draw_textc(Variable* a) {
    C3DAPIBASE& R = Render;
    const StringColour c(R, a[4].floatValue, a[5].floatValue, a[6].floatValue);
    ScriptFont().AffString_c2(a[0].floatValue, a[1].floatValue, Text(a[2]), a[3].floatValue, c.r, c.g, c.b);
    restoreStates(R);
    return 0;
}

int script_draw_text_multi(Variable* a) {
    C3DAPIBASE& R = Render;
    Fonte& f = ScriptFont();
    const float scale = a[3].floatValue;
    const StringColour c(R, a[4].floatValue, a[5].floatValue, a[6].floatValue);
    const std::string text = Str(a[2]);
    float y = a[1].floatValue;
    int pos = 0;
    // Each line is drawn before the next call overwrites the shared buffer. With height 20, scale
    // 1.5 and a start at 100, the lines fall at 100, 130 and 160.
    while (const char* line = str_parse_rln(text.c_str(), &pos)) {
        f.AffString2(a[0].floatValue, y, line, scale, c.r, c.g, c.b);
        y += scale * (float)f.height;
    }
    restoreStates(R);
    return 0;
}

int script_reset_text_param(Variable*) {
    // The old records stay in the array; aaaText ignores them because it reads none from nPARAMS
    // on.
    nPARAMS = 0;
    return 0;
}

int script_set_i_text_param(Variable* a) {
    // When the table is full the value is dropped and 32 is returned, the same answer as for the
    // parameter that filled it.
    if (nPARAMS >= TEXT_PARAMS) return nPARAMS;
    PARAMS[nPARAMS] = {a[0].intValue, 0.0f, "", false};
    return ++nPARAMS;
}

int script_set_f_text_param(Variable* a) {
    if (nPARAMS >= TEXT_PARAMS) return nPARAMS;
    PARAMS[nPARAMS] = {0, a[0].floatValue, "", false};
    return ++nPARAMS;
}

int script_set_s_text_param(Variable* a) {
    if (nPARAMS >= TEXT_PARAMS) return nPARAMS;
    TextParam& t = PARAMS[nPARAMS];
    t.i = 0;
    t.f = 0.0f;
    t.text = true;
    std::snprintf(t.s, sizeof t.s, "%s", Text(a[0]));
    return ++nPARAMS;
}

namespace {

enum Align { LEFT, RIGHT, CENTRED };

int drawParamText(Variable* a, Align align, float px, float py, float r, float g, float b, float scale) {
    char text[TEXT_LINE];
    aaaText(Text(a[0]), text);
    C3DAPIBASE& R = Render;
    blendNormally(R);
    if (align == LEFT) Rfont.AffString2(px, py, text, scale, r, g, b);
    else if (align == RIGHT) Rfont.AffString2(px - (float)(int)(Rfont.LenString(text) * scale), py, text, scale, r, g, b);
    else Rfont.AffString_c2(px, py, text, scale, r, g, b);
    restoreStates(R);
    return 0;
}

int draw2DParam(Variable* a, Align align) {
    C3DAPIBASE& R = Render;
    // Positions are fractions of the render size: 0.5 on a width of 800 is 400.
    const float px = a[1].floatValue * (float)R.GetWidth(), py = a[2].floatValue * (float)R.GetHeight();
    return drawParamText(a, align, px, py, a[3].floatValue, a[4].floatValue, a[5].floatValue, a[6].floatValue);
}

}  // namespace

int script_draw_text_param(Variable* a) { return draw2DParam(a, LEFT); }
int script_draw_right_text_param(Variable* a) { return draw2DParam(a, RIGHT); }
int script_draw_centered_text_param(Variable* a) { return draw2DParam(a, CENTRED); }

int script_draw_text3d_param(Variable* a) {
    float px, py;
    ScriptProjectPoint(Render, a[1].floatValue, a[2].floatValue, a[3].floatValue, &px, &py);
    return drawParamText(a, CENTRED, px, py, a[4].floatValue, a[5].floatValue, a[6].floatValue, a[7].floatValue);
}

int script_draw_triangle_mapping(Variable* a) {
    float v[16];
    for (int i = 0; i < 16; i++) v[i] = ScriptNumber(a[i]);
    Render.TriMC(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
    return 0;
}

namespace {

// The points a[0] to a[3] must go round the quad, since the texture corners are dealt out in that
// order. The parameter colour is the index of the first of four colour arguments: 4 without
// texture coordinates, 8 when they occupy a[4] to a[7].
int quad3D(Variable* a, float u1, float v1, float u2, float v2, int colour) {
    CVertex p[4];
    const float uv[4][2] = {{u1, v1}, {u2, v1}, {u2, v2}, {u1, v2}};
    for (int k = 0; k < 4; k++) {
        p[k].Stok = ScriptReadVector(a[k]);
        p[k].Map.Init(uv[k][0], uv[k][1]);
    }
    Render.Quad_MappingStok(&p[0], &p[1], &p[2], &p[3], ScriptNumber(a[colour]), ScriptNumber(a[colour + 1]),
                            ScriptNumber(a[colour + 2]), ScriptNumber(a[colour + 3]));
    return 0;
}

}  // namespace

int script_draw_quad3d_mapping(Variable* a) { return quad3D(a, 0, 0, 1, 1, 4); }

int script_draw_quad3d_mapping_uv(Variable* a) {
    return quad3D(a, ScriptNumber(a[4]), ScriptNumber(a[5]), ScriptNumber(a[6]), ScriptNumber(a[7]), 8);
}
