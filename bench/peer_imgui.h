// Dear ImGui 1.86 (Debian's libimgui-dev) with its OpenGL 3 back end, the reference of
// bench_view_overlays (the same 2D squares, lines, circles and texts drawn through its background
// draw list on the current context), of bench_gui (a dialog), of bench_menus (the same menu bar
// tree), of bench_context_menus (the same context menu) and of bench_panels (the same panel
// column), in its own translation unit: the peer's headers stay out of ours.
#pragma once

// Makes the ImGui context, its font atlas and the back end's objects on the current GL context
// for a display of width x height; false when the back end cannot start.
bool ImguiPeerInit(int width, int height);
// One frame: n squares (x, y, side, r, g, b each), lines (x1, y1, x2, y2, r, g, b each, three
// pixels thick), circles (x, y, radius, r, g, b each, 24 segments, outlined in black first) and
// texts (x, y each, the texts given), rendered by the back end.
void ImguiPeerFrame(const float* squares, int nSquares, const float* lines, int nLines, const float* circles,
                    int nCircles, const float* textsAt, const char* const* texts, int nTexts);
void ImguiPeerShutdown();
// One frame of a window of `controls` controls (buttons, check boxes, sliders, static texts and
// edit fields in turn, as bench_gui's toolkit dialog) over a full-screen image of the GL texture
// `background`.
void ImguiPeerDialog(unsigned background, int width, int height, int controls);

// One entry of a menu tree in depth-first order: its depth below the bar (0: a menu of the bar),
// its title and kind (0 a command item, 1 a caption, drawn disabled, 2 a menu or submenu).
struct ImguiMenuEntry {
    int depth;
    const char* title;
    int kind;
};
// One frame of a main menu bar of these entries through BeginMainMenuBar, BeginMenu and MenuItem,
// the menus whose entry indexes are in `open` (a path from the bar down) kept open, rendered by the
// back end; answers the vertices drawn (the open menus' rows among them).
int ImguiPeerMenuFrame(const ImguiMenuEntry* entries, int count, const int* open, int nOpen);
// One frame of a context menu of these entries (depth 0: the popup's own rows) opened at (x, y)
// through OpenPopup, BeginPopup, BeginMenu and MenuItem, the submenus of `open` kept open; answers
// the vertices drawn.
int ImguiPeerPopupFrame(const ImguiMenuEntry* entries, int count, const int* open, int nOpen, float x, float y);

// One row of a panel: its kind (0 a text, 1 buttons, one per ';'-separated part of the label, on
// one line, 2 check boxes likewise, 3 an integer slider, 4 a separator), its label, value and the
// slider's range.
struct ImguiPanelRow {
    int kind;
    const char* label;
    int value, lo, hi;
};
// A panel: its title, whether it is open, and its rows rows[first..first+count).
struct ImguiPanel {
    const char* title;
    bool open;
    int first, count;
};
// One frame of a column of these panels as collapsing headers in a window of its own at x, `width`
// wide and `height` high (the window's full height), the open ones showing their rows, rendered by
// the back end; answers the vertices drawn.
int ImguiPeerPanelsFrame(const ImguiPanel* panels, int nPanels, const ImguiPanelRow* rows, float x, float width,
                         float height);

// Loads the TrueType face `path` at `pixels` into the atlas as the peer's font (the back end's
// font texture made again); false when it cannot be read.
bool ImguiPeerFont(const char* path, float pixels);
// One frame of coloured text rows on the background draw list: filled rectangles (x, y, w, h, r,
// g, b, a each), one-pixel lines (x1, y1, x2, y2, r, g, b, a each) and characters (x, y, r, g, b
// each; chars[i] the character, each drawn alone in its cell as a text pane draws them) in the
// font loaded by ImguiPeerFont, rendered by the back end; answers the vertices drawn.
int ImguiPeerTextRowsFrame(const float* rects, int nRects, const float* lines, int nLines, const float* glyphs,
                           const char* chars, int nChars);

// One frame of n textured rectangles of the GL texture `texture` (x, y, w, h, r, g, b, a each: the
// picture tinted by the colour) through the background draw list, rendered by the back end.
void ImguiPeerImages(unsigned texture, const float* rects, int n);
