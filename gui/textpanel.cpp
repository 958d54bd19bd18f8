/*
 * Two services share the panel font here. DrawString and DrawStringC copy labels into fixed arrays
 * through queue, and DrawTextPanel later drains both, freeing each copy. Separately, wrap breaks a
 * text into lines for DrawPlainTextGet, which keeps them in a global array until its next call or
 * FreePlainTextNbLines, and for DrawPlainTextNbLines, which leaves that array alone.
 */
#include "gui/textpanel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

Fonte* font_panels = nullptr;
float FONT_SCALING = 1.0f, FONT_SCALING_TEMP = 1.0f;
float HEIGHT_PANEL_TITLEBAR = 19.0f;
TextPanelEntry textpanel[TEXTPANEL_ENTRIES];
int ntextpanel = 0;
TextPanelEntry textpanelC[TEXTPANELC_ENTRIES];
int ntextpanelC = 0;
char* plaintext_array_str[PLAINTEXT_LINES];
int nbplaintext_array_str = 0;

namespace {

void dropped(const char* what) {
    static bool told = false;
    if (!told) std::fprintf(stderr, "kestomar: the panel texts overflow their room (%s): the rest is dropped\n", what);
    told = true;
}

void queue(TextPanelEntry* entries, int room, int& n, float x, float y, const char* text) {
    if (n >= room) {
        dropped("queue");
        return;
    }
    // The copy lets the caller reuse its buffer before the pass. A null text becomes an empty
    // string and still takes an entry.
    entries[n] = {x, y, strdup(text ? text : ""), font_panels ? font_panels->blank : 0.0f};
    n++;
}

void drain(TextPanelEntry* entries, int& n, bool centred) {
    const float scale = 0.45f * FONT_SCALING_TEMP;
    for (int i = 0; i < n; i++) {
        TextPanelEntry& e = entries[i];
        if (font_panels && e.text) {
            font_panels->SetEspace(e.blank);
            if (centred)
                font_panels->AffString_c2(e.x, e.y, e.text, scale, 0.75f, 0.75f, 0.75f);
            else
                font_panels->AffString2(e.x, e.y, e.text, scale, 0.75f, 0.75f, 0.75f);
        }
        // Freed even when there was no font to draw with, so that resetting the count leaks
        // nothing.
        std::free(e.text);
        e.text = nullptr;
    }
    n = 0;
}

// The wrapping of DrawPlainTextGet (store) and DrawPlainTextNbLines (count only).
int wrap(const char* text, float width, bool store) {
    // The previous result goes first, so text must not point into a line of plaintext_array_str.
    if (store) FreePlainTextNbLines();
    int lines = 0;
    std::string line;
    auto end = [&]() {
        if (store) {
            if (nbplaintext_array_str < PLAINTEXT_LINES)
                plaintext_array_str[nbplaintext_array_str++] = strdup(line.c_str());
            else
                dropped("lines");
        }
        lines++;
        line.clear();
    };
    const float scale = 0.5f * FONT_SCALING_TEMP;
    const float room = width - (font_panels ? (float)font_panels->height : 0.0f);
    for (const char* p = text ? text : ""; *p; p++) {
        if (*p == '\n') {
            end();
            continue;
        }
        line += *p;
        // A line that would outgrow its buffer ends as if the width were reached.
        const bool full = (int)line.size() >= PLAINTEXT_LINE;
        // The character is already added when the width is tested, so the one that crosses the
        // limit stays at the end of the line it closes.
        if (full || (font_panels && font_panels->LenStrings(line.c_str(), scale) > room)) {
            end();
            // If the width is reached at b and at d, "ab\ncd" stores two lines, while counting
            // gives 3.
            if (store && p[1] == '\n') p++;
        }
    }
    // A text ending in a newline gets no extra empty line, and an empty text gives 0.
    if (!line.empty()) end();
    return store ? nbplaintext_array_str : lines;
}

}  // namespace

void DrawString(float x, float y, const char* text, float, float, float, float) {
    queue(textpanel, TEXTPANEL_ENTRIES, ntextpanel, x + 1.0f, y + 1.0f, text);
}

void DrawStringC(float x, float y, const char* text, float, float, float, float) {
    queue(textpanelC, TEXTPANELC_ENTRIES, ntextpanelC, x + 2.0f, y + 1.0f, text);
}

void DrawTextPanel() {
    // Saved first because drain sets the blank width for the entries it draws.
    const float blank = font_panels ? font_panels->blank : 0.0f;
    drain(textpanel, ntextpanel, false);
    drain(textpanelC, ntextpanelC, true);
    // The pass leaves the font as the panel had it.
    if (font_panels) font_panels->SetEspace(blank);
}

int DrawPlainTextGet(const char* text, float width) { return wrap(text, width, true); }

int DrawPlainTextNbLines(const char* text, float width) { return wrap(text, width, false); }

void FreePlainTextNbLines() {
    for (int i = 0; i < nbplaintext_array_str; i++) {
        std::free(plaintext_array_str[i]);
        plaintext_array_str[i] = nullptr;
    }
    nbplaintext_array_str = 0;
}
