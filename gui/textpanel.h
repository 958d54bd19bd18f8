// The option panels' text queues: a panel draws its boxes first and queues its labels, then draws
// every label in one pass at its end, so that no label is covered by a box drawn after it. Also
// the wrapping of a text into lines that fit a width, for the panels' plain-text rows.
//
// Main thread only. The queues are bounded: an entry beyond a queue's room, or a wrapped line
// beyond 1,023 characters or 16,384 lines, is dropped (said once on stderr), never written past.
#pragma once

#include "gui/fonte.h"

// The panel font every queued text is measured and drawn with (the panel installs it first).
extern Fonte* font_panels;
// The user's panel font scale (1.0 to 2.0, the editor's panel column keeps it) and the effective
// scale (display scale times it), set by the editor (RESIZERMENU).
extern float FONT_SCALING, FONT_SCALING_TEMP;
// The height of a panel title bar in pixels (19 times the effective scale).
extern float HEIGHT_PANEL_TITLEBAR;

struct TextPanelEntry {
    float x, y;
    char* text;   // a private copy, owned by the queue
    float blank;  // the panel font's blank width when the text was queued
};

constexpr int TEXTPANEL_ENTRIES = 65536;
constexpr int TEXTPANELC_ENTRIES = 1024;
constexpr int PLAINTEXT_LINES = 16384;
constexpr int PLAINTEXT_LINE = 1023;

extern TextPanelEntry textpanel[TEXTPANEL_ENTRIES];
extern int ntextpanel;
extern TextPanelEntry textpanelC[TEXTPANELC_ENTRIES];
extern int ntextpanelC;
extern char* plaintext_array_str[PLAINTEXT_LINES];
extern int nbplaintext_array_str;

// Queue a left-aligned text at (x + 1, y + 1), or a centred one at (x + 2, y + 1); the colour is
// not used (every label is drawn grey).
void DrawString(float x, float y, const char* text, float r, float g, float b, float a);
void DrawStringC(float x, float y, const char* text, float r, float g, float b, float a);
// Draws the left-aligned texts, then the centred ones, at scale 0.45 FONT_SCALING_TEMP in grey
// 0.75 with the blank width each was queued with, and empties both queues.
void DrawTextPanel();
// Wraps the text into lines no wider than width less the font's height (at scale 0.5
// FONT_SCALING_TEMP) and stores them in plaintext_array_str; the number of lines.
int DrawPlainTextGet(const char* text, float width);
// The number of lines the same wrapping gives, storing none (a line break right after a line
// ended by the width counts as a line of its own here).
int DrawPlainTextNbLines(const char* text, float width);
void FreePlainTextNbLines();
