/*
 * Moves lighting records of 15 floats between the scene, the PRESET array and a text file. Loading
 * a numbered preset refreshes PRESET from the file and applies one entry; saving refreshes it,
 * replaces one entry and writes all four back. The two remembered states skip the file.
 */
#include "editor/presets.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/onglet.h"
#include "scene/zor.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr int TOKEN = 1024;
constexpr int KEY_LEFT_SHIFT = 329;
// Written for the reader's eye only: loading skips these words without comparing them, so their
// order must stay that of FIRST.
const char* const KEYWORDS[4] = {"AMBIENT", "INTERIOR", "DAYLIGHT", "DAYLIGHTVECTOR"};
// Where each line's three numbers lie in the 15 values (the alphas at 3, 7, 11 are not kept).
const int FIRST[4] = {0, 4, 8, 12};

// The next whitespace-delimited token whole, its first TOKEN - 1 bytes kept; false at the end
// (the buffer keeps the last token read).
bool nextToken(FILE* f, char* token) {
    // An int, so that EOF stays distinct from a byte of 255.
    int c;
    while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
    }
    if (c == EOF) return false;
    int n = 0;
    // Reads on past the kept length, otherwise the tail of a long token would count as the next
    // one and shift the values after it.
    for (; c != EOF && !std::isspace(c); c = std::fgetc(f))
        if (n < TOKEN - 1) token[n++] = (char)c;
    token[n] = 0;
    return true;
}

// A token that does not start with a number leaves the value as it was.
void number(const char* token, float* value) {
    float v;
    if (std::sscanf(token, "%f", &v) == 1) *value = v;
}

}  // namespace

bool PresetsPath(char* out, int room) {
    // snprintf returns the length it wanted, so a result equal to room already means a cut path.
    const int n = std::snprintf(out, (size_t)room, "%s/color_vector_presets.cfg", ExecutablePath);
    return n >= 0 && n < room;
}

void InitPresets() {
    for (LightingValues& p : PRESET) p = SceneLightingValues(Scene);
}

bool LoadPresets() {
    char path[1024];
    if (!PresetsPath(path, sizeof path)) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char token[TOKEN] = "";
    for (LightingValues& p : PRESET) {
        nextToken(f, token);  // "PRESET%d"
        for (int line = 0; line < 4; line++) {
            nextToken(f, token);  // the keyword
            for (int k = 0; k < 3; k++) {
                nextToken(f, token);
                // The third line's second number goes to 8 + 1 = 9. Alphas keep what memory held.
                number(token, &p.values[FIRST[line] + k]);
            }
        }
    }
    std::fclose(f);
    return true;
}

void SavePresets() {
    char path[1024], temporary[1100];
    if (!PresetsPath(path, sizeof path)) return;
    std::snprintf(temporary, sizeof temporary, "%s.saving", path);
    FILE* f = std::fopen(temporary, "wb");
    if (!f) return;
    bool ok = true;
    for (int i = 0; i < 4; i++) {
        const float* v = PRESET[i].values;
        ok = ok && std::fprintf(f, "PRESET%d\n", i + 1) > 0;
        for (int line = 0; line < 4; line++)
            ok = ok && std::fprintf(f, "%s %3.4f %3.4f %3.4f\n", KEYWORDS[line], v[FIRST[line]], v[FIRST[line] + 1],
                                    v[FIRST[line] + 2]) > 0;
    }
    // Buffered text may fail to reach the disk only at closing, so this result counts as well.
    if (std::fclose(f) != 0) ok = false;
    if (!ok || std::rename(temporary, path) != 0) std::remove(temporary);
}

// Values 0 to 3 are the ambient colour, 4 to 7 the second, 8 to 10 daylight and 12 to 14 the
// vector; 11 is not used.
void ApplyLightingValues(ZOR& z, const LightingValues& p, bool withVector) {
    const float* v = p.values;
    z.Ambient.Init(v[0], v[1], v[2], v[3]);
    z.AmbientSecond.Init(v[4], v[5], v[6], v[7]);
    for (int k = 0; k < 3; k++) z.DaylightColor[k] = v[8 + k];
    if (withVector) z.DaylightPosition.Init(v[12], v[13], v[14]);
}

void LoadPreset(int n) {
    const LightingValues* source = nullptr;
    if (n == -666)
        source = &LOADCOLOR;
    else if (n == -1)
        source = &DEFAULTCOLOR;
    else if (n >= 0 && n < 4) {
        // When the file cannot be opened, the presets in memory are written out and used.
        if (!LoadPresets()) SavePresets();
        source = &PRESET[n];
    }
    if (source) ApplyLightingValues(Scene, *source, TabKeys[KEY_LEFT_SHIFT] == 1);
}

void SavePreset(int n) {
    const LightingValues now = SceneLightingValues(Scene);
    if (n == -666) {
        LOADCOLOR = now;
    } else if (n == -1) {
        DEFAULTCOLOR = now;
    } else if (n >= 0 && n < 4) {
        // Must precede the assignment: it brings in the other three presets as the file has them,
        // and would overwrite the new entry if it came after.
        LoadPresets();
        PRESET[n] = now;
        SavePresets();
    }
}
