// The script pane's aids besides the text: the section menu from the bottom-right corner, the
// help rows under the caret line, the completion hint and the current function's header.
#include "editor/scriptpane.h"
#include "editor/panekeys.h"

#include "editor/panels.h"
#include "gui/edit.h"
#include "gui/fonte.h"
#include "scene/secondary.h"
#include "script/reader_script.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace scriptpane {

using namespace panekeys;

// Both results are emptied first, so an early refusal leaves them empty. The fragment up to the
// caret is tested first (missing, empty or a number refuses), then the identifier around the
// caret, which must be longer than one character. The static buffers make this a main-thread
// function that must not be re-entered.
bool caretWord(Edit& e, std::string& word, std::string& whole, bool& atEnd) {
    word.clear();
    whole.clear();
    atEnd = false;
    if (e.line < 0 || e.line >= e.nblines) return false;
    e.getLine(e.line);
    static char l[EDIT_LINE_SIZE];
    // The copy takes EDIT_LINE_SIZE bytes whatever the line's length, so line_str must be at least
    // that large.
    std::memcpy(l, line_str, sizeof l);
    const int n = (int)std::strlen(l);
    const int col = std::min(e.col, n);
    const char* fragment = wordstrX(l, 0, col);
    if (!fragment || !fragment[0] || numbonly(fragment)) return false;
    static char before[EDIT_LINE_SIZE];
    std::snprintf(before, sizeof before, "%s", fragment);
    // The test col < n matters: strchr also finds a string's closing zero, so without it a caret
    // at the line's end would be refused.
    if (col < n && std::strchr("\"'(),.[]{}", l[col])) return false;
    int a = -1, b = -1;
    const char* around = wordstrXpos(l, 0, col, a, b);
    if (!around || (int)std::strlen(around) <= 1) return false;
    static char all[EDIT_LINE_SIZE];
    std::snprintf(all, sizeof all, "%s", around);
    atEnd = b >= n;
    RSS.rs_str_clean(before);
    RSS.rs_str_clean(all);
    word = before;
    whole = all;
    return !word.empty();
}

void helpRows(const Edit& e, const std::string& word, int room, std::vector<HelpRow>& rows) {
    rows.clear();
    if (word.empty() || room <= 0) return;
    // A script entry also matches on the word's first five characters (every longer prefix holds
    // them).
    const std::string prefix = word.size() >= 5 ? word.substr(0, 5) : std::string();
    // Counts matching entries, not rows: helpfirst = 2 skips the first two matches, and a
    // description row does not shift the scroll.
    int matched = 0;
    for (int i = 0; i < (int)e.help.size() && (int)rows.size() < room; i++) {
        const HelpEntry& h = e.help[(size_t)i];
        bool hit = h.name.find(word) != std::string::npos;
        // The empty-prefix test is needed because find("") succeeds on every name. With the word
        // "DrawQuad" the prefix "DrawQ" also brings up a script function "DrawQuery"; entries of
        // kind 0 need the whole word.
        if (!hit && h.kind != 0 && !prefix.empty()) hit = h.name.find(prefix) != std::string::npos;
        if (!hit || matched++ < e.helpfirst) continue;
        rows.push_back({i, false});
        if (h.name == word && !h.info.empty() && (int)rows.size() < room) rows.push_back({i, true});
    }
}

void completeWord(Edit& e, const std::string& word, int entry) {
    if (entry < 0 || entry >= (int)e.help.size()) return;
    const std::string name = e.help[(size_t)entry].name;
    e.backupundo();
    e.selline1 = e.selcol1 = e.selline2 = e.selcol2 = -1;
    while (e.postext < e.len && std::isalnum((unsigned char)e.text[e.postext])) e.postext++;
    for (size_t i = 0; i < word.size(); i++) e.DeleteCar(1);
    for (char c : name) {
        // The end of the text is tested before the byte is read. In overtype mode a newline is not
        // overwritten: the name pushes it along, so the next line is not joined to this one.
        if (e.insert || e.postext >= e.len || e.text[e.postext] == '\n') {
            // Refused past the text's block: the rest of the name is not typed.
            if (!e.InsertCar((unsigned char)c, -1)) break;
        } else {
            e.replaceBytes(e.postext, e.postext + 1, &c, 1);
            e.postext++;
        }
    }
    e.formatText();
}

void rebuildHelp(Edit& e) {
    // Everything after the built-in entries is dropped, so repeated rebuilds do not pile up script
    // functions.
    e.help.resize((size_t)std::max(0, std::min(e.nbhelpbuiltin, (int)e.help.size())));
    e.helpword[0] = 0;
    static std::vector<char> buffer((size_t)1 << 20);
    auto add = [&](int n, int kind) {
        // The buffer receives the functions as zero-terminated strings laid end to end; p steps
        // over each one and its terminator.
        const int count = FunctionsSecondaryScene(n, buffer.data(), (int)buffer.size());
        const char* p = buffer.data();
        for (int i = 0; i < count; i++, p += std::strlen(p) + 1) {
            bool present = false;
            // The whole text is compared, so one name with two parameter lists gives two entries.
            // Built-in entries are not searched.
            for (size_t h = (size_t)e.nbhelpbuiltin; h < e.help.size() && !present; h++)
                present = e.help[h].text == p;
            if (present) continue;
            // The name is the word that ends before the '('.
            const char* open = std::strchr(p, '(');
            // For "float Foo (int a)" the bracket is at 10, b steps back over the space to 9 and a
            // stops at 6, giving "Foo". Without a bracket the scan starts from the string's end.
            int b = open ? (int)(open - p) : (int)std::strlen(p);
            while (b > 0 && p[b - 1] == ' ') b--;
            int a = b;
            while (a > 0 && (std::isalnum((unsigned char)p[a - 1]) || p[a - 1] == '_')) a--;
            HelpEntry h;
            h.text = p;
            h.name.assign(p + a, (size_t)(b - a));
            h.kind = kind;
            e.help.push_back(h);
        }
    };
    // The secondary scenes go first, so a function also present in the main script keeps kind 1.
    for (int n = 0; n < SECONDARY_SCENES; n++) add(n, 1);
    add(-1, 2);
}

namespace {

struct Menu {
    float maxw = 0, ih = 0, top = 0;
    int n = 0;
    bool fits = true;
};

// Besides measuring, this clamps e.menufirst, and callers rely on it after moving the scroll
// freely. With a height of 1080 and a scale of 1, room is 1026 / 25 = 41 rows; 50 sections then
// allow menufirst from 0 to 9. The font spacing set here stays in force for the drawing of the
// labels.
Menu menuGeometry(Edit& e, const Frame& f) {
    Menu m;
    e.font.SetEspace(12 * f.s);
    for (int i = 0; i < e.nbsections; i++)
        m.maxw = std::max(m.maxw, e.font.LenStrings(e.sectionlabel[i], f.ts));
    m.ih = 25 * f.s;
    const int room = std::max(1, (int)(0.95f * (float)f.height / m.ih));
    m.fits = e.nbsections <= room;
    m.n = m.fits ? e.nbsections : room;
    e.menufirst = std::clamp(e.menufirst, 0, std::max(0, e.nbsections - m.n));
    m.top = f.hp - (float)m.n * m.ih;
    return m;
}

// Leading digits and brackets are skipped, so "[2] Lights" gives 'L'. A label without an ASCII
// letter gives 0, which no typed letter equals.
char firstLetter(const char* label) {
    for (; *label; label++)
        if (std::isalpha((unsigned char)*label) && (unsigned char)*label < 128)
            return (char)std::toupper((unsigned char)*label);
    return 0;
}

// The item under the mouse (a section's index), -1 none, -2 a "..." item.
int hoveredItem(const Edit& e, const Frame& f, const Menu& m) {
    if (!(f.wp - 10 - m.maxw < f.mx && f.mx < f.wp)) return -1;
    for (int i = 0; i < m.n; i++) {
        if (!(m.top + (float)i * m.ih < f.my && f.my < m.top + (float)(i + 1) * m.ih)) continue;
        // When the list is scrolled or cut, its end rows stand for "..." and hide the sections
        // they would hold. sectionMenuDraw repeats this condition, and the two must agree or a
        // click would pick a section that is not shown.
        const bool more = (i == 0 && e.menufirst > 0) || (i == m.n - 1 && e.menufirst + m.n < e.nbsections);
        return more ? -2 : e.menufirst + i;
    }
    return -1;
}

}  // namespace

void sectionMenuKeys(Edit& e, const Frame& f) {
    if (!e.sectionmenu || e.nbsections < 1) return;
    if (KeyDown && LastKeyDown > 0 && LastKeyDown < 128 && std::isalpha(LastKeyDown)) {
        const char want = (char)std::toupper(LastKeyDown);
        // A match is placed on the second row, as the first shows "..." once scrolled. Starting at
        // menufirst + 2 lets the same letter go on to the next match: found at 7, menufirst
        // becomes 6 and the next search begins at 8. The search does not wrap.
        for (int i = e.menufirst + 2; i < e.nbsections; i++)
            if (firstLetter(e.sectionlabel[i]) == want) {
                e.menufirst = std::max(0, i - 1);
                break;
            }
        KeyDown = 0;
    }
    if (TabKeys[K_PAGEDOWN]) {
        // Deliberately past the end; menuGeometry below brings it back to the last full page.
        e.menufirst = e.nbsections;
        TabKeys[K_PAGEDOWN] = 0;
    }
    if (TabKeys[K_PAGEUP]) {
        e.menufirst = 0;
        TabKeys[K_PAGEUP] = 0;
    }
    const Menu m = menuGeometry(e, f);
    if (f.mx < (float)f.width - 15 - f.t - m.maxw) TabKeys[K_SHIFT] = 0;
}

bool sectionMenuClicks(Edit& e, const Frame& f) {
    if (e.nbsections < 1 || f.graph) return false;
    // The corner square toggles the menu on the press (not again while the button is held).
    if (f.pressed && f.wp < f.mx && f.mx < (float)f.width && f.hp < f.my && f.my < (float)f.height) {
        e.sectionmenu = !e.sectionmenu;
        Bouton[0] = 0;
        if (e.sectionmenu) {
            e.savePosition();
            int last = 0;
            for (int i = 0; i < e.nbsections; i++)
                if (e.sectionFirst(i) < e.line) last = i;
            e.menufirst = std::max(0, last - 1);
        }
        return true;
    }
    if (!e.sectionmenu || !f.pressed) return false;
    const Menu m = menuGeometry(e, f);
    const int k = hoveredItem(e, f, m);
    // Covers both a miss (-1) and a "..." row (-2); the press is left for the caller.
    if (k < 0) return false;
    // The caret goes to the section's first line, its offset with it (the next caret move
    // would otherwise take it back).
    e.col = 0;
    e.line = e.posline = std::clamp(e.sectionFirst(k), 0, std::max(0, e.nblines - 1));
    if (e.nblines > 0) e.postext = e.lineStart(e.line);
    Bouton[0] = 0;
    e.sectionmenu = 0;
    e.localize();
    return true;
}

void sectionMenuDraw(Edit& e, const Frame& f, float fade) {
    if (e.nbsections < 1) return;
    Fonte& F = e.font;
    const bool inCorner = f.wp < f.mx && f.mx < (float)f.width && f.hp < f.my && f.my < (float)f.height;
    if (inCorner || e.sectionmenu) quad(f.wp, f.hp - f.yoff, f.t, f.t, 1, 1, 1, 0.3f);
    if (!e.sectionmenu) return;
    Menu m = menuGeometry(e, f);
    // The wheel is consumed only when the list can scroll. The geometry is then taken again, since
    // the step may have left menufirst out of range.
    if (!m.fits && WHEEL_VALUE != 0) {
        const int step = TabKeys[K_SHIFT] ? 5 : 1;
        e.menufirst += WHEEL_VALUE > 0 ? step : -step;
        WHEEL_VALUE = WHEEL = 0;
        m = menuGeometry(e, f);
    }
    quad(f.wp - 15 - m.maxw, m.top - f.yoff, 15 + m.maxw, (float)m.n * m.ih, 0, 0.4f, 0.5f, 0.2f * fade);
    const int hovered = hoveredItem(e, f, m);
    for (int i = 0; i < m.n; i++) {
        // The geometry is in the mouse's coordinates; yoff is subtracted only for drawing.
        const float y = m.top + (float)i * m.ih - f.yoff;
        const bool more = (i == 0 && e.menufirst > 0) || (i == m.n - 1 && e.menufirst + m.n < e.nbsections);
        if (more) {
            F.AffString_c2(f.wp - 5 - 0.5f * m.maxw, y, "...", f.ts, 0, 1, 1);
            continue;
        }
        const int k = e.menufirst + i;
        const char* label = e.sectionlabel[k];
        const bool over = hovered == k;
        float r, g, b;
        if (label[0] == '[') {
            r = over ? 1 : 0.75f, g = over ? 0.85f : 0.75f, b = over ? 0.4f : 0.75f;
        } else {
            // Deeper sections are darker: depth 0 gives 1, depth 2 gives 0.75. The hover colour
            // ignores the depth.
            const float d = 1 - 0.125f * (float)e.sectiondepth[k];
            r = over ? 1 : 0, g = over ? 0.85f : d, b = over ? 0.2f : d;
        }
        F.AffString2(f.wp - 5 - m.maxw, y, label, f.ts, r, g, b);
    }
}

void functionHeader(Edit& e, const Frame& f) {
    if (e.fieldactive || e.sectionmenu || !e.curfunc[0]) return;
    Fonte& F = e.font;
    // The spacing must be set before LenStrings, because the measured width is what aligns the
    // header to the right. The pane's usual spacing is put back at the end.
    F.SetEspace(20);
    const float sc = 0.4f * f.s;
    const float x = 3 + (float)f.width - 40 * f.s - F.LenStrings(e.curfunc, sc);
    F.AffString2(x, (float)f.height - 24 * f.s - f.yoff, e.curfunc, sc, 0.6f, 0.7f, 0.7f);
    F.SetEspace(12 * f.s);
}

void completionHint(Edit& e, const Frame& f, const std::string& word, float x, float y) {
    if (word.size() <= 1) return;
    const char* name = e.CompletionFunc(word.c_str());
    // A name no longer than the word leaves nothing to show, and the check keeps name +
    // word.size() inside the string.
    if (!name || std::strlen(name) <= word.size()) return;
    const char* params = e.CompletionFuncParams(word.c_str());
    // The word "Dra" with the name "DrawLine" and the parameters "(x)" gives "wLine(x)".
    const std::string rest = std::string(name + word.size()) + (params ? params : "");
    Fonte& F = e.font;
    const float kept = F.alpha;
    F.SetAlpha(0.6f);
    for (char c : rest) {
        if (c == ' ') {
            x += 0.375f * f.W1;
            continue;
        }
        x += F.AffCaractere1(x, y, c, f.ts, 0.5f, 0.5f, 0.5f);
    }
    F.SetAlpha(kept);
}

}  // namespace scriptpane
