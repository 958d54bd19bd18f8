/*
 * Turns a [RENDER_STATE] section into numbers in the thread's working record, and turns record
 * fields and numbers back into effect-file words. str_get_RS cuts the text into key and value
 * tokens, finds the field through the key table, gets the number from the value words and stores
 * it; the translators search the same two tables. The reader writes just the states it meets, so a
 * record that must start undefined goes through RS_Reset first. The record, the first error and
 * the hexadecimal buffer exist once per thread, while the key table is built on first use and then
 * shared.
 */
#include "shader/renderstate.h"

#include <cstdio>
#include <cstring>

#include "core/str.h"
#include "shader/vertexprogram.h"

thread_local vpRenderState RS;
thread_local char s_tmp_error[256];
thread_local int s_tmp_error_at;

// The index is split into three ranges: 0 to 27 for the seven stage arrays of 4, 28 to 107 for the
// five sampler arrays of 16, and 108 to 122 for the single states. An index outside them gives
// null.
int32_t* vpRenderState::state(int i) {
    if (i < 0 || i >= RS_STATE_COUNT) return nullptr;
    if (i < 28) {
        // The order of these arrays fixes the field numbers written in KeyTable, so both must
        // change together. Index 13 gives array 13 / 4 = 3 and element 13 % 4 = 1, which is
        // ColorOp[1].
        int32_t* stage[7] = {AlphaOp, AlphaArg1, AlphaArg2, ColorOp, ColorArg1, ColorArg2, TexCoordIndex};
        return &stage[i / 4][i % 4];
    }
    if (i < 108) {
        // Index 50 is 22 past the start of the samplers: array 22 / 16 = 1, element 6, so
        // MagFilter[6].
        int32_t* sampler[5] = {MipFilter, MagFilter, MinFilter, AddressU, AddressV};
        return &sampler[(i - 28) / 16][(i - 28) % 16];
    }
    int32_t* single[15] = {&BLEND,    &SRCBLEND, &DSTBLEND,  &ZBUFFER,  &ZBUFFERWRITE,
                           &ZBIAS,    &SHADEMODE, &ZFUNC,    &ALPHATEST, &ALPHAREF,
                           &ALPHAFUNC, &DITHER,  &CULL,      &RENDERTARGET, &STENCIL};
    return single[i - 108];
}

void RS_Reset(vpRenderState* record) {
    // Copied from one record made so: a compiler resets its 16 pass records three times over its
    // life, and the state by state walk through state() was a few per cent of a small effect's
    // compile.
    static const vpRenderState undefined = [] {
        // The fields start without values; the two loops below together cover the whole record, so
        // a field added to the class needs its own reset here.
        vpRenderState r;
        for (int i = 0; i < RS_STATE_COUNT; i++) *r.state(i) = RS_UNDEFINED;
        for (int i = 0; i < 16; i++) r.textures[i] = r.vertex_textures[i] = nullptr;
        return r;
    }();
    *record = undefined;
}

// ---------------------------------------------------------------------------------------------
// Keys: the 123 rows in table order, each with the record field it sets, its effect-state name
// (empty for the two composite switches) and whether the state is also written for HLSL.

namespace {

// The texts are arrays inside the row, not pointers, because the KeyTable constructor builds many
// of them in local buffers that it overwrites for the next row.
struct KeyRow {
    char key[32];
    int field;
    char name[32];
    bool hlsl;
};

// Maps each key to its state number. The rows come to 48 filters, 32 address modes, 24 stage
// operations, 4 coordinate indices and 15 single states, which is exactly RS_STATE_COUNT; add does
// not check the bound, so a further key needs a larger count.
struct KeyTable {
    KeyRow rows[RS_STATE_COUNT];
    int count = 0;

    void add(const char* key, int field, const char* name, bool hlsl) {
        KeyRow& r = rows[count++];
        vp_copy(r.key, sizeof(r.key), key);
        vp_copy(r.name, sizeof(r.name), name);
        r.field = field;
        r.hlsl = hlsl;
    }

    KeyTable() {
        char k[32], n[32];
        const char* filters[3][2] = {{"MAG", "MagFilter"}, {"MIN", "MinFilter"}, {"MIP", "MipFilter"}};
        // First state numbers of MagFilter, MinFilter and MipFilter, in the order of the names
        // above. The record itself stores MipFilter first, hence 28 for the last one.
        const int filter_field[3] = {44, 60, 28};
        for (int f = 0; f < 3; f++)
            for (int i = 0; i < 16; i++) {
                snprintf(k, sizeof(k), "%s[%d]", filters[f][0], i);
                snprintf(n, sizeof(n), "%s[%d]", filters[f][1], i);
                add(k, filter_field[f] + i, n, false);
            }
        for (int i = 0; i < 16; i++) {
            snprintf(k, sizeof(k), "ADDRESSU[%d]", i);
            snprintf(n, sizeof(n), "AddressU[%d]", i);
            add(k, 76 + i, n, true);
            snprintf(k, sizeof(k), "ADDRESSV[%d]", i);
            snprintf(n, sizeof(n), "AddressV[%d]", i);
            add(k, 92 + i, n, true);
        }
        const char* ops[6][2] = {{"COLOROP", "ColorOp"},     {"COLORARG1", "ColorArg1"},
                                 {"COLORARG2", "ColorArg2"}, {"ALPHAOP", "AlphaOp"},
                                 {"ALPHAARG1", "AlphaArg1"}, {"ALPHAARG2", "AlphaArg2"}};
        // First state numbers in the order of ops: colour before alpha here, though the record
        // holds alpha first. COLORARG2[3] becomes 20 + 3 = 23.
        const int op_field[6] = {12, 16, 20, 0, 4, 8};
        for (int s = 0; s < 4; s++)
            for (int o = 0; o < 6; o++) {
                snprintf(k, sizeof(k), "%s[%d]", ops[o][0], s);
                snprintf(n, sizeof(n), "%s[%d]", ops[o][1], s);
                add(k, op_field[o] + s, n, true);
            }
        for (int s = 0; s < 4; s++) {
            snprintf(k, sizeof(k), "TEXTURECOORDINATE[%d]", s & 3);
            snprintf(n, sizeof(n), "TexCoordIndex[%d]", s & 3);
            add(k, 24 + s, n, false);
        }
        add("BLEND", 108, "AlphaBlendEnable", true);
        add("SRCBLEND", 109, "SrcBlend", true);
        add("DSTBLEND", 110, "DestBlend", true);
        // The empty name makes both key translators return null for this row and the next;
        // compile_render_state expands these two states into groups of lines instead.
        add("RENDERTARGET", 121, "", true);
        add("STENCIL", 122, "", true);
        add("SHADEMODE", 114, "ShadeMode", true);
        add("CULL", 120, "CullMode", true);
        add("ZBUFFER", 111, "ZEnable", true);
        add("ZBUFFERWRITE", 112, "ZWriteEnable", true);
        add("ZBIAS", 113, "Zbias", true);
        add("ZFUNC", 115, "ZFunc", true);
        add("ALPHATEST", 116, "AlphaTestEnable", true);
        add("ALPHAREF", 117, "AlphaRef", true);
        add("ALPHAFUNC", 118, "AlphaFunc", true);
        add("DITHER", 119, "DitherEnable", true);
    }

    const KeyRow* find(const char* key) const {
        for (int i = 0; i < count; i++)
            if (strcmp(rows[i].key, key) == 0) return &rows[i];
        return nullptr;
    }
};

const KeyTable& keys() {
    // The language runs this construction once even when several threads call together, and the
    // table is constant afterwards, so lookups need no lock.
    static const KeyTable table;
    return table;
}

struct ValueRow {
    const char* word;
    int value;
    const char* name;  // effect-file name, null where there is none
};

// Every number here is 500 or more, which keeps words apart from the 0 to 255 of a hexadecimal
// value; str_get_int_value_name relies on that gap. Numbers do not repeat, but effect-file names
// may: TEXCOO0 and OFFSET_0 both give "0".
const ValueRow VALUES[] = {
    {"UNDEFINED", 500, nullptr},       {"MODULATE", 501, "Modulate"},
    {"BUMPENVMAPPING", 567, "BumpEnvMap"}, {"ADD", 502, "Add"},
    {"DOT3", 503, "DotProduct3"},      {"DIFFUSE", 511, "Diffuse"},
    {"SPECULAR", 512, "Specular"},     {"TEXTURE", 510, "Texture"},
    {"CURRENT", 513, "Current"},       {"DISABLE", 504, "Disable"},
    {"TRUE", 508, "True"},             {"FALSE", 509, "False"},
    {"ZERO", 517, "Zero"},             {"ONE", 518, "One"},
    {"INVSRCALPHA", 520, "InvSrcAlpha"}, {"SRCALPHA", 519, "SrcAlpha"},
    {"INVDSTALPHA", 524, "InvDestAlpha"}, {"DSTALPHA", 523, "DestAlpha"},
    {"INVSRCCOLOR", 522, "InvSrcColor"}, {"SRCCOLOR", 521, "SrcColor"},
    {"INVDSTCOLOR", 526, "invDestColor"}, {"DSTCOLOR", 525, "DestColor"},
    {"NONE", 514, "None"},             {"CW", 515, "Cw"},
    {"CCW", 516, "Ccw"},               {"ADDSIGNED", 505, "AddSigned"},
    {"ADDSIGNED2X", 570, "AddSigned2x"}, {"MODULATE2X", 506, "Modulate2x"},
    {"SUBTRACT", 507, "Subtract"},     {"SELECTARG1", 564, "SelectArg1"},
    {"SELECTARG2", 565, "SelectArg2"}, {"TEXCOO0", 527, "0"},
    {"TEXCOO1", 528, "1"},             {"TEXCOO2", 529, "2"},
    {"TEXCOO3", 571, "3"},             {"STENCIL", 530, nullptr},
    {"TWOSIDED", 666, nullptr},        {"RENDER", 531, nullptr},
    {"BOTHZ", 573, nullptr},           {"BOTH", 532, nullptr},
    {"STENCIL_NOZTEST", 533, nullptr}, {"ZBUFFER", 534, nullptr},
    {"INCREMENT", 535, nullptr},       {"DECREMENT", 536, nullptr},
    {"SET_ONE", 537, nullptr},         {"EQUAL_ZERO", 538, nullptr},
    {"EQUAL_ONE", 539, nullptr},       {"ALWAYS", 540, "Always"},
    {"NOT_ONE", 541, nullptr},         {"NOT_ZERO", 542, nullptr},
    {"LEQUAL_ONE", 543, nullptr},      {"GEQUAL_ONE", 544, nullptr},
    {"SMOOTH", 547, "Gouraud"},        {"FLAT", 548, "Flat"},
    {"OFFSET_0", 549, "0"},            {"OFFSET_1", 550, "1"},
    {"OFFSET_2", 551, "2"},            {"OFFSET_3", 552, "3"},
    {"OFFSET_4", 553, "4"},            {"OFFSET_5", 554, "5"},
    {"OFFSET_6", 555, "6"},            {"OFFSET_7", 556, "7"},
    {"NEVER", 557, "Never"},           {"LESS", 558, "Less"},
    {"EQUAL", 559, "Equal"},           {"LEQUAL", 560, "LessEqual"},
    {"GREATER", 561, "Greater"},       {"NOTEQUAL", 562, "NotEqual"},
    {"GEQUAL", 563, "GreaterEqual"},   {"CLAMP", 568, "Clamp"},
    {"REPEAT", 569, "Wrap"},           {"LINEAR", 566, "Linear"},
    {"POINT", 572, "Point"},
};
const int VALUE_COUNT = (int)(sizeof(VALUES) / sizeof(VALUES[0]));
static_assert(sizeof(VALUES) / sizeof(VALUES[0]) == 73, "73 value words");

// Room for "0x", two digits and the terminator. The next call of str_get_int_value_name on the
// same thread overwrites it.
thread_local char shexa[5];

}  // namespace

// The pointer leads into the calling thread's RS, so writing through it changes that record and no
// other.
int* str_ptr_to_var(const char* key) {
    const KeyRow* r = keys().find(key);
    return r ? RS.state(r->field) : nullptr;
}

// Compares addresses, not values: the pointer must lead into the calling thread's RS. A field of
// another record, such as a stored pass, is not found, so its pass must be copied into RS first.
const char* str_get_ptr_to_var_name(const int* field) {
    const KeyTable& t = keys();
    for (int i = 0; i < t.count; i++)
        if (RS.state(t.rows[i].field) == field) return t.rows[i].key;
    return nullptr;
}

const char* str_d3d_translate_op(const char* key) {
    const KeyRow* r = keys().find(key);
    return r && r->name[0] ? r->name : nullptr;
}

// Keys without the HLSL flag give null here although str_d3d_translate_op names them: "MAG[0]" is
// "MagFilter[0]" there and null here.
const char* str_d3d_translate_op3(const char* key) {
    const KeyRow* r = keys().find(key);
    return r && r->hlsl && r->name[0] ? r->name : nullptr;
}

// Null means either an unknown word or a known one without an effect-file name, such as "RENDER".
const char* str_d3d_translate_value(const char* word) {
    for (int i = 0; i < VALUE_COUNT; i++)
        if (strcmp(VALUES[i].word, word) == 0) return VALUES[i].name;
    return nullptr;
}

// The tests run from the most specific form to the least: the variable prefix, a whole word of the
// table, hexadecimal, then decimal. The reader also takes -1 as the sign of an unreadable value.
int str_int_value(const char* text) {
    if (strncmp(text, "VAR", 3) == 0) return RS_VARIABLE;
    for (int i = 0; i < VALUE_COUNT; i++)
        if (strcmp(VALUES[i].word, text) == 0) return VALUES[i].value;
    // Only a capital X is accepted, so the text must be upper-cased before the call. "0X1F" gives
    // 1 * 16 + 15 = 31.
    if (text[0] == '0' && text[1] == 'X') {
        // Only the two characters after "0X" count; a missing one reads as 0.
        int hi = char_hexa(text[2]);
        // For a bare "0X", text[2] is the terminator and text[3] would lie beyond the string,
        // hence the test.
        int lo = text[2] ? char_hexa(text[3]) : 0;
        return hi * 16 + lo;
    }
    if (text[0] && numb(text)) {
        int v;
        // A "number" such as "-" or "." reads no integer: not a value.
        if (sscanf(text, "%d", &v) == 1) return v;
    }
    return -1;
}

const char* str_get_int_value_name(int value) {
    if (value >= 256) {
        for (int i = 0; i < VALUE_COUNT; i++)
            if (VALUES[i].value == value) return VALUES[i].word;
        return nullptr;
    }
    // Negative values give the digits of their low byte, as the effect-state writer does.
    unsigned v = (unsigned)value & 0xFF;
    snprintf(shexa, sizeof(shexa), "0x%c%c", hexa_char((int)(v / 16) % 16), hexa_char((int)(v & 15)));
    return shexa;
}

// ---------------------------------------------------------------------------------------------
// Reading a [RENDER_STATE] section.

namespace {

// The next token from *pos (blank, tab and line feed separate). 0 at the end of the text, -1 for a
// token over 256 characters (kept cut in `out`), else 1.
int rs_token(const char* s, int* pos, char* out, int* start) {
    int p = *pos;
    while (s[p] == ' ' || s[p] == '\t' || s[p] == '\n') p++;
    *start = p;
    // The start has already been stored, so the caller has a position even at the end of the text.
    if (!s[p]) {
        *pos = p;
        return 0;
    }
    int a = p;
    while (s[p] && s[p] != ' ' && s[p] != '\t' && s[p] != '\n') p++;
    int n = p - a;
    // Only the copy is shortened; the position still moves past the whole token. The buffer needs
    // VP_TOKEN_MAX + 1 characters for the terminator.
    int keep = n > VP_TOKEN_MAX ? VP_TOKEN_MAX : n;
    memcpy(out, s + a, keep);
    out[keep] = 0;
    *pos = s[p] ? p + 1 : p;
    return n > VP_TOKEN_MAX ? -1 : 1;
}

void remove_blanks(char* s) { str_clean(s); }

}  // namespace

// Reads pairs until a header or the end of the text. A bad word makes the result false but usually
// does not end the loop, so readable states after it are still stored.
bool str_get_RS(const char* text, int* position, CVertexProgram* program) {
    bool ok = true;
    bool first_error = true;
    char tok[VP_TOKEN_MAX + 1];
    char value[VP_TOKEN_MAX + 1];
    int entry = *position;  // where the entry being read begins
    auto error = [&](const char* word) {
        if (first_error) {
            vp_copy(s_tmp_error, sizeof(s_tmp_error), word);
            // Records the start of the key even when the word at fault is its value: for "BLEND
            // FOO" the word is FOO and the position that of BLEND.
            s_tmp_error_at = entry;
        }
        first_error = false;
        ok = false;
    };
    for (;;) {
        int start;
        int r = rs_token(text, position, tok, &start);
        entry = start;
        if (r == 0) break;
        if (r < 0) {
            error(tok);
            break;
        }
        remove_blanks(tok);
        str_upcase(tok);
        if (!tok[0]) continue;
        if (tok[0] == '[') {
            *position = start;
            break;
        }
        // The bracket is part of the search, so "TEXTURECOORDINATE[0]" matches neither form and is
        // handled as an ordinary key further down.
        bool vs = strstr(tok, "TEXTUREVS[") != nullptr;
        if (vs || strstr(tok, "TEXTURE[")) {
            int stage = -1;
            char probe[32];
            // Only the exact spellings for 0 to 15 match; "TEXTURE[16]" leaves the stage at -1.
            for (int k = 0; k < 16; k++) {
                snprintf(probe, sizeof(probe), vs ? "TEXTUREVS[%d]" : "TEXTURE[%d]", k);
                if (strcmp(tok, probe) == 0) stage = k;
            }
            int vstart;
            // The value is taken before the stage is judged, so that a bad stage skips its name as
            // well and the next token is a key again.
            int vr = rs_token(text, position, value, &vstart);
            if (vr == 0) {
                error(tok);
                break;
            }
            // Unlike state values, a texture name is not upper-cased, because it is compared
            // exactly with the names the program declares.
            remove_blanks(value);
            if (value[0] == '[') {  // a header, not a name: leave it for the scanner
                *position = vstart;
                error(tok);
                break;
            }
            if (stage < 0) {
                error(tok);
                continue;
            }
            char** names = vs ? program->vertex_texture_names : program->texture_names;
            int count = vs ? program->vertex_texture_count : program->texture_count;
            // The record must keep the program's own string: the local buffer is reused for the
            // next entry. The stored pointer is therefore good only while the program holds its
            // names.
            const char* bound = nullptr;
            for (int i = 0; i < count; i++)
                if (names[i] && strcmp(names[i], value) == 0) bound = names[i];
            // A token cut for length is refused even if its shortened text happens to equal a
            // declared name.
            if (vr < 0 || !bound) {
                error(value);
                continue;
            }
            if (vs) RS.vertex_textures[stage] = bound;
            else RS.textures[stage] = bound;
            continue;
        }
        int* field = str_ptr_to_var(tok);
        int vstart;
        // Read even when the key is unknown, to keep keys and values paired: "FOO TRUE BLEND TRUE"
        // reports FOO and still sets BLEND.
        int vr = rs_token(text, position, value, &vstart);
        if (vr == 0) {
            // A name at the end of the text: the section ends (a name the table does not know is
            // still a word that could not be read).
            if (!field) error(tok);
            break;
        }
        remove_blanks(value);
        str_upcase(value);
        if (value[0] == '[') {
            *position = vstart;
            error(tok);
            break;
        }
        if (!field) {
            error(tok);
            continue;
        }
        int v = vr < 0 ? -1 : str_int_value(value);
        if (v == -1) {
            error(value);
            continue;
        }
        *field = v;
    }
    // Blending without its factors: the usual alpha blend.
    if (RS.BLEND != RS_UNDEFINED && RS.SRCBLEND == RS_UNDEFINED) {
        // 519 is SRCALPHA and 520 INVSRCALPHA. The condition looks at whether BLEND was set, not
        // at its value, so "BLEND FALSE" fills in the factors too.
        RS.SRCBLEND = 519;
        RS.DSTBLEND = 520;
    }
    return ok;
}
