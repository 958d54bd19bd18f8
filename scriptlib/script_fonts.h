// The scripts' fonts and 2D text: 16 fonts of their own (generated from font files, or cut from
// an image of glyphs; glyph textures from 1600 + 16 n) and the current choice, which the console
// and the text built-ins draw with; the typed parameters of the formatted texts drawn with the
// default font; the textured triangles and quads drawn through the render object. Main thread.
#pragma once

#include "gui/fonte.h"

#include <cstdint>

class Variable;

constexpr int SCRIPT_FONTS = 16;
constexpr int SCRIPT_FONT_TEXTURES = 1600;  // font n: 1600 + 16 n to 1615 + 16 n
extern Fonte fonts[SCRIPT_FONTS];
// The current font: 0 to 15 a script font, a negative number Rfont. -1 at start.
extern int FONT;

// The font the scripts draw with now: fonts[FONT] when FONT is 0 to 15, else Rfont.
Fonte& ScriptFont();

// The text parameters of the formatted texts: 32 records, each carrying the field of its kind.
// A text parameter keeps a copy of the script's text (at most 1023 characters): the script's
// string may change or go before the format is drawn.
constexpr int TEXT_PARAMS = 32;
constexpr int TEXT_LINE = 1024;
struct TextParam {
    int32_t i;
    float f;
    char s[TEXT_LINE];
    bool text;
};
extern TextParam PARAMS[TEXT_PARAMS];
extern int nPARAMS;

// The format filled from PARAMS into out (TEXT_LINE bytes, at most 1023 characters): %c the low
// byte of the next parameter's integer (nothing for 0), %d its integer, %f its float, %s its text;
// a '%' before anything else is copied. Parameters past nPARAMS read as zero and empty.
void aaaText(const char* format, char* out);
// The next line of text from *pos into str_TemporaryString_rln (at most 1023 characters, the rest
// of a longer line dropped): it ends at the first line feed, carriage return or the end, and the
// whole run of line breaks after it is skipped. Null at the end of the text.
extern char str_TemporaryString_rln[TEXT_LINE];
const char* str_parse_rln(const char* text, int* pos);
// True when a path begins with '/'.
bool isFullPath(const char* path);

int script_loadfonte(Variable* a);
int script_texturefonte(Variable* a);
int script_freefonte(Variable* a);
int script_setfonte(Variable* a);
int script_font_alpha(Variable* a);
float script_len_text(Variable* a);
float script_h_text(Variable* a);
float script_draw_car(Variable* a);
int script_draw_text(Variable* a);
int script_draw_textc(Variable* a);
int script_draw_text_multi(Variable* a);
int script_reset_text_param(Variable* a);
int script_set_i_text_param(Variable* a);
int script_set_f_text_param(Variable* a);
int script_set_s_text_param(Variable* a);
int script_draw_text_param(Variable* a);
int script_draw_right_text_param(Variable* a);
int script_draw_centered_text_param(Variable* a);
int script_draw_text3d_param(Variable* a);
int script_draw_triangle_mapping(Variable* a);
int script_draw_quad3d_mapping(Variable* a);
int script_draw_quad3d_mapping_uv(Variable* a);
