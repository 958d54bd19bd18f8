/*
 * Keeps a table of values that scripts publish and draws them as rows to click on. Publishing
 * appends a row with a current value and a default; drawing tests the mouse at the same time and
 * writes a changed value back to the shader effect or the script variable. After a change to a
 * table row, the whole table goes to the clipboard as script text. The mouse buttons are shared:
 * the zone that takes a click clears it, so later zones do not react. Rows keep pointers to script
 * variables, which must outlive them.
 */
#include "editor/publicvariables.h"

#include "core/framestate.h"
#include "editor/framekeys.h"
#include "editor/guitextures.h"
#include "platform/shell/clipboard.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "script/variable.h"

#include <cstdio>
#include <cstring>

// Rows 0 to nShaderVariables - 1 are in use. The kind selects the fields: 0 has a slot and four
// values, 1 uses ivalue, 2 fvalue and 3 the first three values.
PublicVariable ShaderVariables[PUBLIC_ROWS];
int nShaderVariables = 0;
CRGBA AmbientColorVariable = {0, 0, 0, 1}, AmbientInteriorColorVariable = {0, 0, 0, 1},
      DayLightColorVariable = {0, 0, 0, 1};

namespace {

constexpr float SCALE = 0.35f;

float H() { return (float)Rfont.height; }
// The width of one value column; L is that of the name column. Both are measured from the font, so
// the layout follows it.
float C() { return Rfont.LenString("00.000") * SCALE; }
float L() { return Rfont.LenString("WWWWWWWWW") * SCALE; }

// Both ends are excluded, so a mouse exactly on the edge between two zones is in neither.
bool between(float a, float v, float b) { return a < v && v < b; }

// A new row of the kind, or null when the table is full.
PublicVariable* append(int kind, const char* name) {
    // A full table refuses the value and says so on stderr; the publishers have to test for null.
    if (nShaderVariables >= PUBLIC_ROWS) {
        std::fprintf(stderr, "kestomar: %d published values already: '%s' refused\n", PUBLIC_ROWS,
                     name ? name : "");
        return nullptr;
    }
    PublicVariable& r = ShaderVariables[nShaderVariables++];
    // Clears what an earlier use left, so variable is null until a publisher sets it.
    // PublicVariable must stay plain data for this.
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    std::snprintf(r.name, sizeof r.name, "%s", name ? name : "");
    return &r;
}

// The right-click step: 0.1, or the highest digit key 2 to 5 held times 0.1.
float step() {
    // Counts down so that the highest held digit wins: with 2 and 3 held the step is 0.3.
    for (int d = 5; d >= 2; d--)
        if (TabKeys['0' + d]) return 0.1f * (float)d;
    return 0.1f;
}

int intStep() {
    for (int d = 5; d >= 2; d--)
        if (TabKeys['0' + d]) return d;
    return 1;
}

// The spinner shared by both forms: text drawn, zones tested; returns which zone is under the
// mouse (0 none, 1 up, 2 number, 3 down) after drawing.
int spinner(float x, float y, const char* text) {
    C3DAPIBASE& R = Render;
    const float h = H(), w = Rfont.LenString(text) * SCALE, cx = x + w / 2;
    const float mx = (float)xMouse, my = (float)yMouse;
    int zone = 0;
    // With a font height of 100 and y = 200, the up zone runs from 191.25 to 200, the number from
    // 200 to 235 and the down zone from 235 to 245.5.
    if (between(x, mx, x + w)) {
        if (between(y - 0.0875f * h, my, y)) zone = 1;
        else if (between(y, my, y + 0.35f * h)) zone = 2;
        else if (between(y + 0.35f * h, my, y + 0.455f * h)) zone = 3;
    }
    const float a = zone ? 0.8f : 0.3f;
    // At rest both arrows are white and faint. The arrow under the mouse turns red and the other
    // yellow; over the number both are yellow.
    const CRGBA up = zone == 0 ? CRGBA{1, 1, 1, a} : zone == 1 ? CRGBA{1, 0, 0, a} : CRGBA{1, 1, 0, a};
    const CRGBA down = zone == 0 ? CRGBA{1, 1, 1, a} : zone == 3 ? CRGBA{1, 0, 0, a} : CRGBA{1, 1, 0, a};
    R.SetTexture(1023);
    // Both arrows wound the same way on screen (the panel culls the other winding).
    Render.Tri_Gouraud2D(x + w, y + 0.035f * h, x, y + 0.035f * h, cx, y - 0.07f * h, up, up, up);
    Render.Tri_Gouraud2D(x, y + 0.35f * h, x + w, y + 0.35f * h, cx, y + 0.455f * h, down, down, down);
    if (zone)
        Rfont.AffString_c2(cx, y, text, SCALE, 1, 0.5f, 0.5f);
    else
        Rfont.AffString_c2(cx, y, text, SCALE, 1, 1, 1);
    return zone;
}

// The rows' shared part: the quoted label, hot and clickable; true when it was clicked (reset).
bool label(float x, float y, const char* name) {
    char quoted[160];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", name);
    const float lw = Rfont.LenString(quoted) * SCALE;
    const float mx = (float)xMouse, my = (float)yMouse;
    // The highlight covers the name and the value columns, but only a click on the quoted name
    // itself resets the row; the rest belongs to the spinners.
    const bool hot = between(x, mx, x + lw + 4.2f * C()) && between(y, my, y + 0.35f * H());
    if (hot)
        Rfont.AffString2(x, y, quoted, SCALE, 1, 0.5f, 0.5f);
    else
        Rfont.AffString2(x, y, quoted, SCALE, 1, 1, 1);
    if (hot && Bouton[0] && mx < x + lw) {
        // Consumed here, since the row's spinners are tested right after the label.
        Bouton[0] = 0;
        return true;
    }
    return false;
}

// The left edge of value k, after the name and a gap of 0.2 column. With x = 20, L = 90 and C =
// 40, column 2 starts at 20 + 90 + 2.2 * 40 = 198.
float column(float x, int k) { return x + L() + (0.2f + (float)k) * C(); }

}  // namespace

int PublishShaderVariable(int slot, const char* name, float x, float y, float z, float w) {
    for (int i = 0; i < nShaderVariables; i++) {
        const PublicVariable& r = ShaderVariables[i];
        // The same name in the same slot is already there: its current value is kept, so a script
        // that publishes again and again does not undo an edit or fill the table.
        if (r.kind == 0 && r.slot == slot && std::strcmp(r.name, name ? name : "") == 0) return 0;
    }
    PublicVariable* r = append(0, name);
    if (!r) return 0;
    r->slot = slot;
    const float v[4] = {x, y, z, w};
    std::memcpy(r->value, v, sizeof v);
    std::memcpy(r->def, v, sizeof v);
    // The new row's index plus 1, so 0 is left to mean that nothing was added.
    return nShaderVariables;
}

void PublishIntVariable(Variable* v) {
    if (!v || v->type != VAR_INT) return;
    if (PublicVariable* r = append(1, v->name)) {
        r->ivalue = r->idef = v->intValue;
        r->variable = v;
    }
}

void PublishFloatVariable(Variable* v) {
    if (!v || v->type != VAR_FLOAT) return;
    if (PublicVariable* r = append(2, v->name)) {
        r->fvalue = r->fdef = v->floatValue;
        r->variable = v;
    }
}

void PublishVectorVariable(Variable* v) {
    // Takes only a block of structure 0 that has its data; its first three floats are read.
    if (!v || v->type != VAR_BLOCK || v->structIndex != 0 || !v->floatData) return;
    if (PublicVariable* r = append(3, v->name)) {
        for (int k = 0; k < 3; k++) r->value[k] = r->def[k] = v->floatData[k];
        r->variable = v;
    }
}

namespace {

// The spinner's clicks on value: the number gives the default; a left click on an arrow applies
// left(value, s), a right click adds s times right() (s +1 up, -1 down). True when it changed.
template <class T>
bool spin(float x, float y, T* value, T def, const char* text, T (*left)(T, int), T (*right)()) {
    const int zone = spinner(x, y, text);
    if (zone == 2 && Bouton[0]) {
        *value = def;
        Bouton[0] = 0;
        return true;
    }
    bool changed = false;
    if (zone == 1 || zone == 3) {
        const int s = zone == 1 ? 1 : -1;
        // A click is used up by the change, so holding the button does not by itself repeat it in
        // later frames.
        if (Bouton[0] == 1) {
            *value = left(*value, s);
            Bouton[0] = 0;
            changed = true;
        }
        if (Bouton[1] == 1) {
            *value += (T)s * right();
            Bouton[1] = 0;
            changed = true;
        }
    }
    return changed;
}

// Left clicks scale by 5 percent: 2.0 goes to 2.1 or 1.9. Zero stays zero under this, and the
// right click, which adds a step, is the way to leave it.
float percent(float v, int s) { return v * (1.0f + 0.05f * (float)s); }
int unit(int v, int s) { return v + s; }

}  // namespace

bool DrawPublicValue(float x, float y, float* value, float def) {
    char text[64];
    // Formatted before the click is applied, so a new value appears at the next draw.
    std::snprintf(text, sizeof text, "%3.3f", *value);
    return spin(x, y, value, def, text, percent, step);
}

bool DrawPublicValueInt(float x, float y, int* value, int def) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", *value);
    // A left click moves by 1, a right click by 1 to 5 depending on the digit held.
    return spin(x, y, value, def, text, unit, intStep);
}

bool DrawPublicVariable(int i, float x, float y) {
    if (i < 0 || i >= nShaderVariables) return false;
    PublicVariable& r = ShaderVariables[i];
    bool changed = label(x, y, r.name);
    if (changed) std::memcpy(r.value, r.def, sizeof r.value);
    // The |= must not become ||, which would stop drawing the remaining columns after the first
    // change.
    for (int k = 0; k < 4; k++) changed |= DrawPublicValue(column(x, k), y, &r.value[k], r.def[k]);
    // The slot comes from the caller of PublishShaderVariable, so its range is tested before it
    // indexes the 64 shaders. The effect is written only when something changed.
    if (changed && r.slot >= 0 && r.slot < 64)
        if (CVertexBuffer* effect = Scene.UserShaders[r.slot])
            effect->setVector4(r.name, CVector4{r.value[0], r.value[1], r.value[2], r.value[3]});
    return changed;
}

bool DrawGlobalPublicVariable(int i, float x, float y) {
    if (i < 0 || i >= nShaderVariables) return false;
    PublicVariable& r = ShaderVariables[i];
    bool changed = label(x, y, r.name);
    if (changed) {
        // Restores the fields of all the kinds at once; only those of the row's own kind are used.
        std::memcpy(r.value, r.def, sizeof r.value);
        r.fvalue = r.fdef;
        r.ivalue = r.idef;
    }
    if (r.kind == 1) changed |= DrawPublicValueInt(column(x, 0), y, &r.ivalue, r.idef);
    if (r.kind == 2) changed |= DrawPublicValue(column(x, 0), y, &r.fvalue, r.fdef);
    if (r.kind == 3)
        for (int k = 0; k < 3; k++) changed |= DrawPublicValue(column(x, k), y, &r.value[k], r.def[k]);
    // The row shows its own copy, not the variable's present value, and writes the variable only
    // when a click changed the row. Between clicks the script's own assignments stand.
    if (changed && r.variable) {
        if (r.kind == 1) r.variable->intValue = r.ivalue;
        if (r.kind == 2) r.variable->floatValue = r.fvalue;
        if (r.kind == 3 && r.variable->floatData)
            for (int k = 0; k < 3; k++) r.variable->floatData[k] = r.value[k];
    }
    return changed;
}

float DrawGeneralVariable(float x, float y, CRGBA& value, CRGBA& def, const char* name) {
    // Edits the caller's colour in place. The results of the spinners are not passed on, so these
    // rows never cause a clipboard update.
    if (label(x, y, name)) value = def;
    for (int k = 0; k < 4; k++) DrawPublicValue(column(x, k), y, &value[k], def[k]);
    return x + L() + 4 * C();
}

// Returns the length without the final zero. Room for at least one character gives a terminated
// string, empty when there are no rows.
int PublicVariablesText(char* out, int room) {
    int used = 0;
    if (room > 0) out[0] = 0;
    for (int i = 0; i < nShaderVariables; i++) {
        const PublicVariable& r = ShaderVariables[i];
        char line[PUBLIC_LINE];
        int n = 0;
        switch (r.kind) {
        case 0:
            // Shader values are written with three decimals, so 0.12345 becomes 0.123; the float
            // and vector rows below keep six.
            n = std::snprintf(line, sizeof line, "\tsetVectorXYZWPublic(%d,\"%s\",%3.3f,%3.3f,%3.3f,%3.3f);\n", r.slot,
                              r.name, r.value[0], r.value[1], r.value[2], r.value[3]);
            break;
        case 1: n = std::snprintf(line, sizeof line, "\t%s=%d;\n", r.name, r.ivalue); break;
        case 2: n = std::snprintf(line, sizeof line, "\t%s=%f;\n", r.name, r.fvalue); break;
        case 3:
            n = std::snprintf(line, sizeof line, "\t%s.Init(%f,%f,%f);\n", r.name, r.value[0], r.value[1], r.value[2]);
            break;
        default: continue;
        }
        // A line cut short or past the room would leave a broken statement: the text ends there.
        if (n < 0 || n >= (int)sizeof line || used + n >= room) break;
        // The extra byte is the final zero, so the text is complete after each line. With 60 used
        // of 100, a line of 39 fits and one of 40 does not.
        std::memcpy(out + used, line, (size_t)n + 1);
        used += n;
    }
    return used;
}

void DrawPublicVariables(float x, float y) {
    C3DAPIBASE& R = Render;
    R.SetParams(4, 5);
    // States 6 and 1 are put back at the end, so a return added in between would leave them
    // changed.
    R.SetParams(6, 1);
    R.SetParams(1, 0);
    const float h = H();
    bool changed = false, header = false;
    auto headerLine = [&](const char* text) {
        char bracketed[160];
        std::snprintf(bracketed, sizeof bracketed, "[%s]", text);
        Rfont.AffString2(x, y, bracketed, SCALE, 0.7f, 1, 1);
        // y is captured by reference, so each header moves the rows after it down.
        y += 0.4375f * h;
    };
    if (MODE_EDIT_PUBLIC_SHADER_VARIABLES_AMBDAYLIGHT) {
        headerLine("General Values");
        // The scene's daylight has three components, so a local colour with a fourth of 1 is
        // edited and its first three are copied back.
        CRGBA daylight = {Scene.DaylightColor[0], Scene.DaylightColor[1], Scene.DaylightColor[2], 1};
        DrawGeneralVariable(x + 20, y, Scene.Ambient, AmbientColorVariable, "Ambient");
        y += 0.553f * h;
        DrawGeneralVariable(x + 20, y, Scene.AmbientSecond, AmbientInteriorColorVariable, "Interior");
        y += 0.553f * h;
        DrawGeneralVariable(x + 20, y, daylight, DayLightColorVariable, "DayLight");
        for (int k = 0; k < 3; k++) Scene.DaylightColor[k] = daylight[k];
        y += 0.553f * h;
    }
    // Shader rows come out grouped by slot, not in publishing order, and a slot without an effect
    // draws none.
    for (int slot = 0; slot < 64; slot++) {
        CVertexBuffer* effect = Scene.UserShaders[slot];
        if (!effect) continue;
        for (int i = 0; i < nShaderVariables; i++) {
            const PublicVariable& r = ShaderVariables[i];
            if (r.kind != 0 || r.slot != slot) continue;
            if (!header) {
                // The script's shader slots carry no names: the slot stands for its effect.
                char slotName[32];
                std::snprintf(slotName, sizeof slotName, "Shader %d", slot);
                headerLine(slotName);
                header = true;
            }
            changed |= DrawPublicVariable(i, x + 20, y);
            y += 0.553f * h;
        }
    }
    for (int i = 0; i < nShaderVariables; i++) {
        const PublicVariable& r = ShaderVariables[i];
        if (r.kind < 1 || r.kind > 3) continue;
        if (!header) {
            headerLine(r.name);
            header = true;
        }
        // The row is drawn by its table index, so the table must not be reordered during this
        // loop.
        changed |= DrawGlobalPublicVariable(i, x + 20, y);
        y += 0.553f * h;
    }
    if (changed) {
        static char text[PUBLIC_CLIPBOARD];
        PublicVariablesText(text, sizeof text);
        SetClipBoard(text);
    }
    R.SetParams(1, 1);
    R.SetParams(6, 0);
}

int ShaderVariableCount() { return nShaderVariables; }

void PublicColoursFromScene(ZOR* scene) {
    if (!scene) return;
    // These are the defaults that a click on a general row's name or number restores. Until this
    // has run with a scene, such a reset gives black.
    AmbientColorVariable = scene->Ambient;
    AmbientInteriorColorVariable = scene->AmbientSecond;
    DayLightColorVariable = {scene->DaylightColor[0], scene->DaylightColor[1], scene->DaylightColor[2], 1};
}
