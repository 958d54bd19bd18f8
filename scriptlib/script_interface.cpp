/*
 * Runs a set of script-driven widgets: lists, check boxes, sliders and buttons, held in a table of
 * items. script_interface takes the calls: DRAWINTERFACE draws the items in use, another command
 * goes to moulinette for one item. Clicks and keys are handled while an item is drawn, so a script
 * sees their effect only after a draw. A widget that uses a click zeroes Bouton[0], so of
 * overlapping items the one with the lower number gets it. InitInterfaceItems marks items unused,
 * and moulinette puts such an item in its start state at its next command.
 */
#include "scriptlib/script_interface.h"

#include "core/files.h"
#include "core/framestate.h"
#include "gui/fonte.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/scriptpaths.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_text.h"
#include "scriptlib/script_vars.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

InterfaceItems items;
int CLIGNO = 0;

InterfaceItem& InterfaceItems::operator[](int k) {
    if (!made[k]) made[k] = new InterfaceItem();  // zeroed, as in the program's data
    return *made[k];
}

namespace {

// 1 once item k has been put in its start state and handed to a command since the last
// InitInterfaceItems: a start then resets only the items a run used, not the 19 MB of all 512
// (an item not yet in use draws nothing, as a freed one).
unsigned char inUse[INTERFACE_ITEMS];

Fonte& normalFont() { return SCRIPT_FONT_NORMAL ? *SCRIPT_FONT_NORMAL : Rfont; }
Fonte& highlightFont() { return SCRIPT_FONT_HIGHLIGHT ? *SCRIPT_FONT_HIGHLIGHT : Rfont; }

bool entryOk(int e) { return e >= 0 && e < INTERFACE_ENTRIES; }

int colons(const char* s) {
    int n = 0;
    for (; s && *s; s++) n += *s == ':';
    return n;
}

bool zone(int x, int y, int w, int h) { return x <= xMouse && xMouse <= x + w && y <= yMouse && yMouse <= y + h; }

// Entry e becomes a new block holding s (cut to 1,023 characters).
void fill(InterfaceItem& it, int e, const char* s) {
    if (!entryOk(e)) return;
    if (!it.entries[e]) it.entries[e] = (char*)std::calloc(INTERFACE_TEXT, 1);
    if (!it.entries[e]) return;
    std::snprintf(it.entries[e], INTERFACE_TEXT, "%s", s ? s : "");
    // Refilling an entry makes it read-only again, so EDIT has to follow FILL.
    it.editable[e] = 0;
}

// The script's current folder ("%s/" of current_path, backslashes as slashes), granted.
bool currentFolder(const char* fn, std::string* real) {
    std::string folder = std::string(current_path) + "/";
    for (char& c : folder)
        if (c == '\\') c = '/';
    std::string last;
    // The check runs on a name inside the folder; fillListing then opens real as the folder
    // itself. Only a denied path raises a script error here; another refusal just returns false.
    const ScriptPathVerdict v = ScriptPathCheck(folder + ".probe", real, &last);
    if (v == SCRIPT_PATH_DENIED) ScriptRuntimeError(fn, ScriptAccessDenied(folder).c_str());
    return v == SCRIPT_PATH_GRANTED;
}

// Writes names in readdir's order, unsorted, into successive entries starting at from; entries
// beyond the last name keep their old text. The result is -1 in every case, so a script gets no
// count.
int fillListing(InterfaceItem& it, int from, bool folders, const char* ext) {
    std::string real;
    if (!currentFolder("interface", &real)) return -1;
    DIR* d = opendir(real.c_str());
    if (!d) return -1;
    int e = from;
    while (dirent* de = readdir(d)) {
        if (!entryOk(e)) break;
        struct stat st;
        const std::string path = real + "/" + de->d_name;
        // lstat does not follow links, so a link to a folder is listed among the files.
        const bool isFolder = lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (folders) {
            if (!isFolder) continue;
            char text[INTERFACE_TEXT];
            std::snprintf(text, sizeof text, "[%.1000s]", de->d_name);
            fill(it, e++, text);
        } else {
            if (isFolder) continue;
            if (std::strcmp(getExt(de->d_name), ext) != 0) continue;
            if (LOGING) LIB3DLog(de->d_name);
            fill(it, e++, de->d_name);
        }
    }
    closedir(d);
    return -1;
}

int fillText(InterfaceItem& it, int from, const std::string& name) {
    FILE* f = ScriptFopen("interface", name, "rb");
    if (!f) return from;
    // A line longer than 1,023 characters continues in the next entry, and a stored line keeps its
    // newline. The result is the first entry not written, so files can be chained: 3 lines from
    // entry 10 return 13. A file that can't be opened returns from unchanged.
    char line[INTERFACE_TEXT];
    int e = from;
    while (entryOk(e) && std::fgets(line, sizeof line, f)) fill(it, e++, line);
    std::fclose(f);
    return e;
}

void freeEntries(InterfaceItem& it) {
    for (int e = 0; e < INTERFACE_ENTRIES; e++) {
        std::free(it.entries[e]);
        it.entries[e] = nullptr;
        it.editable[e] = 0;
    }
}

// ------------------------------------------------------------------------------- drawing

struct Colours {
    float r, g, b, ir, ig, ib;
};
// The inverted colours mark the selected row, the knob, the check mark and the clicked button: 180
// gives 0.71 and, inverted, 0.29.
Colours colours(const InterfaceItem& it) {
    const float r = (float)it.r / 255.0f, g = (float)it.g / 255.0f, b = (float)it.b / 255.0f;
    return {r, g, b, 1 - r, 1 - g, 1 - b};
}

void quad(const InterfaceItem& it, float x, float y, float w, float h, float r, float g, float b) {
    Render.SetTexture(it.texture);
    Render.Quad(x, y, w, h, 0, 0, 1, 1, r, g, b, 1);
}

// An item 32 high with a font 18 high gives 32 / 16 = 2. A font of height 2 or less falls back to
// 1, which avoids a division by zero.
float textScale(const InterfaceItem& it) {
    const float gh = (float)normalFont().height - 2.0f;
    return gh > 0 ? (float)it.h / gh : 1.0f;
}
float textTop(const InterfaceItem& it, float y, float scale) {
    return y + (float)it.h / 2 - 0.5f * (float)normalFont().height * scale;
}

bool clickIn(int x, int y, int w, int h) { return Bouton[0] == 1 && zone(x, y, w, h); }

void drawCheck(InterfaceItem& it) {
    const Colours c = colours(it);
    quad(it, (float)it.x, (float)it.y, (float)it.h, (float)it.h, c.r, c.g, c.b);
    if (it.check) quad(it, (float)it.x + 2, (float)it.y + 2, (float)it.h - 4, (float)it.h - 4, c.ir, c.ig, c.ib);
    const float s = textScale(it);
    normalFont().AffString2((float)(it.x + it.h + 2), textTop(it, (float)it.y, s), it.text, s, 1, 1, 1);
    // Tested after drawing, so the new state shows at the next draw. Clearing the button lets one
    // click toggle once and hides it from later items.
    if (clickIn(it.x + 2, it.y + 2, it.h - 4, it.h - 4)) {
        it.check = it.check ? 0 : 1;
        Bouton[0] = 0;
    }
}

void drawSlider(InterfaceItem& it) {
    const Colours c = colours(it);
    quad(it, (float)it.x, (float)it.y, (float)it.w, (float)it.h, c.r, c.g, c.b);
    quad(it, (float)it.x + 1 + (float)(it.w - it.h) * 0.01f * (float)it.slider, (float)it.y + 2, (float)it.h - 4, (float)it.h - 4,
         c.ir, c.ig, c.ib);
    if (clickIn(it.x, it.y, it.w, it.h) && it.w != it.h) {
        // Inverse of the knob's placing above: w 128 and h 16 leave a travel of 112, so a click 56
        // to the right of x + 1 gives 50. Equal w and h would divide by zero, hence the test.
        it.slider = (int)((float)(int)(xMouse - (it.x + 1)) / (float)(it.w - it.h) * 100.0f);
        Bouton[0] = 0;
    }
}

void drawButton(InterfaceItem& it) {
    const bool clicked = clickIn(it.x, it.y, it.w, it.h);
    if (clicked) Bouton[0] = 0;
    // Set anew at each draw, so GETSTATE reports a click until the next draw. Lists use the same
    // field for the text cursor.
    it.button = clicked ? 1 : 0;
    const Colours c = colours(it);
    const bool on = it.button == 1;
    quad(it, (float)it.x, (float)it.y, (float)it.w, (float)it.h, on ? c.ir : c.r, on ? c.ig : c.g, on ? c.ib : c.b);
    const float s = textScale(it);
    (on ? highlightFont() : normalFont())
        .AffString_c2((float)it.x + (float)it.w / 2, textTop(it, (float)it.y, s), it.text, s, 1, 1, 1);
}

bool typedCharacter(int c) {
    // The test c > 0 matters because strchr also finds the terminating zero and would accept a 0.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
           (c > 0 && c < 128 && std::strchr("+*-&$%<>()[]=!?;:,./\\'\"", c));
}

// Rows are numbered from the top of the visible part: selected is a row, scroll the first entry
// shown, and their sum the selected entry. Scrolling thus keeps the highlighted row and changes
// the entry under it.
void drawList(InterfaceItem& it) {
    const Colours c = colours(it);
    const int L = it.lines;
    int D = 0;
    for (int e = 0; e < INTERFACE_ENTRIES; e++)
        if (it.entries[e]) D = e;
    if (L < D) {
        quad(it, (float)(it.x + it.w + 5), (float)it.y, (float)it.h, (float)(L * it.h), c.r, c.g, c.b);
        const float knob = (float)it.y + 2 + ((float)it.scroll / (float)D) * (float)(L * it.h - it.h);
        quad(it, (float)(it.x + it.w + 7), knob, (float)it.h - 4, (float)it.h - 4, c.ir, c.ig, c.ib);
        if (clickIn(it.x + it.w + 5, it.y, it.h, L * it.h) && L * it.h - it.h != 0) {
            // Inverse of the knob formula: with 10 lines, h 16 and D 50, a click 72 below y + 2
            // gives 72 * 50 / 144 = 25. The clamp is needed as the bar is taller than the knob's
            // travel. A one-line list has no travel and would divide by zero, hence the test
            // above.
            int s = (yMouse - (it.y + 2)) * D / (L * it.h - it.h);
            it.scroll = s < 0 ? 0 : s > D ? D : s;
            Bouton[0] = 0;
        }
    } else {
        it.scroll = 0;
    }
    const float scale = textScale(it);
    for (int k = 0; k < L; k++) {
        const int e = it.scroll + k;
        if (!entryOk(e) || !it.entries[e]) continue;
        const float ry = (float)(it.y + k * it.h);
        const bool sel = k == it.selected;
        quad(it, (float)it.x, ry, (float)it.w, (float)it.h, sel ? c.ir : c.r, sel ? c.ig : c.g, sel ? c.ib : c.b);
        Fonte& f = sel ? highlightFont() : normalFont();
        char* text = it.entries[e];
        if (!it.editable[e]) {
            char shown[INTERFACE_TEXT];
            std::snprintf(shown, sizeof shown, "%s", text);
            for (size_t n = std::strlen(shown); n > 0 && f.LenStrings(shown, scale) > (float)it.w; n--) shown[n - 1] = 0;
            f.AffString2((float)it.x + 4, textTop(it, ry, scale), shown, scale, 1, 1, 1);
            if (clickIn(it.x, (int)ry, it.w, it.h)) {
                it.selected = k;
                Bouton[0] = 0;
            }
            continue;
        }
        // An editable entry: drawn character by character, the cursor mark while blinking.
        const int len = (int)std::strlen(text);
        // The cursor is shared by the whole list, so it may lie beyond the end of this entry's
        // text; without the clamp the reads below would leave the string.
        if (it.button > len) it.button = len;
        if (it.button < 0) it.button = 0;
        // Two bytes more than an entry, so 1,023 characters, the cursor mark and the zero fit. The
        // mark shows while CLIGNO is 6 to 9, that is for four in ten script_interface calls,
        // whether they draw or not.
        char shown[INTERFACE_TEXT + 2];
        if (sel && CLIGNO > 5)
            std::snprintf(shown, sizeof shown, "%.*s|%s", it.button, text, text + it.button);
        else
            std::snprintf(shown, sizeof shown, "%s", text);
        float px = (float)it.x + 2;
        bool placed = false;
        for (int i = 0; shown[i]; i++) {
            const char one[2] = {shown[i], 0};
            const float w = f.LenStrings(one, scale);
            if (px + w > (float)(it.x + it.w)) break;
            f.AffString2(px, textTop(it, ry, scale), one, scale, 1, 1, 1);
            if (!placed && clickIn((int)px, (int)ry, (int)w, it.h)) {
                it.selected = k;
                it.button = i < len ? i : len;
                placed = true;
                Bouton[0] = 0;
            }
            px += w;
        }
        if (!placed && clickIn(it.x, (int)ry, it.w, it.h)) {
            it.selected = k;
            it.button = len;
            Bouton[0] = 0;
        }
    }
    // Keys for the selected row's entry.
    const int e = it.scroll + it.selected;
    if (!entryOk(e) || !it.entries[e] || it.selected < 0) return;
    char* text = it.entries[e];
    const int len = (int)std::strlen(text);
    auto clampCursor = [&](int n) { it.button = it.button > n ? n : it.button < 0 ? 0 : it.button; };
    // Goes to the next row with the cursor at the end of its text; on the last row the selection
    // stays. This works on read-only entries too, as the editable test comes later.
    if (TabKeys[13]) {
        TabKeys[13] = 0;
        if (it.selected < L - 1) it.selected++;
        const int ne = it.scroll + it.selected;
        it.button = entryOk(ne) && it.entries[ne] ? (int)std::strlen(it.entries[ne]) : 0;
        return;
    }
    if (TabKeys[256]) {
        TabKeys[256] = 0;
        if (it.selected > 0) it.selected--;
        const int ne = it.scroll + it.selected;
        // The column is kept as far as the new text allows: from 12 to a text of 5 characters it
        // becomes 5.
        clampCursor(entryOk(ne) && it.entries[ne] ? (int)std::strlen(it.entries[ne]) : 0);
        return;
    }
    if (TabKeys[257]) {
        TabKeys[257] = 0;
        if (it.selected < L - 1) it.selected++;
        const int ne = it.scroll + it.selected;
        clampCursor(entryOk(ne) && it.entries[ne] ? (int)std::strlen(it.entries[ne]) : 0);
        return;
    }
    if (!it.editable[e]) return;
    if (TabKeys[258]) {
        TabKeys[258] = 0;
        if (it.button > 0) it.button--;
    }
    if (TabKeys[259]) {
        TabKeys[259] = 0;
        if (it.button < len) it.button++;
    }
    if (TabKeys[296]) {
        TabKeys[296] = 0;
        if (it.button > 0) {
            // The count takes the terminating zero along: "abc" with the cursor at 2 moves "c" and
            // the zero to index 1, leaving "ac" and the cursor at 1.
            std::memmove(text + it.button - 1, text + it.button, (size_t)(len - it.button + 1));
            it.button--;
        }
    }
    // A full entry of 1,023 characters takes no more, which keeps room for the zero. KeyDown is
    // cleared only for an accepted character, so another key stays pending for the script.
    if (KeyDown && it.selected >= 0 && it.selected < L && typedCharacter(LastKeyDown) && len < INTERFACE_TEXT - 1) {
        KeyDown = 0;
        std::memmove(text + it.button + 1, text + it.button, (size_t)(len - it.button + 1));
        text[it.button] = (char)LastKeyDown;
        it.button++;
    }
}

}  // namespace

void InitInterfaceItems() {
    for (int k = 0; k < INTERFACE_ITEMS; k++)
        if (inUse[k]) {
            // Only the texts are freed; the other fields stay until moulinette zeroes the item at
            // its next command.
            freeEntries(items[k]);
            inUse[k] = 0;
        }
}

void DrawInterface() {
    C3DAPIBASE& R = Render;
    R.SetParams(1, 0);
    R.SetParams(6, 1);
    R.SetTexture(1023);
    for (int k = 0; k < INTERFACE_ITEMS; k++) {
        if (!inUse[k]) continue;
        InterfaceItem& it = items[k];
        switch (it.kind) {
        case 1: drawList(it); break;
        case 2: drawCheck(it); break;
        case 3: drawSlider(it); break;
        case 4: drawButton(it); break;
        default: break;
        }
    }
    R.SetParams(1, 1);
    R.SetParams(6, 0);
    R.Flush();
}

int moulinette(int n, int value, int command, Variable* text) {
    if (n < 0 || n >= INTERFACE_ITEMS) return -1;
    InterfaceItem& it = items[n];
    if (!inUse[n]) {
        // Its entries were freed by the last InitInterfaceItems, or never made.
        std::memset(&it, 0, sizeof it);
        it.kind = -1;
        it.slider = 50;
        it.texture = 1023;
        it.selected = -1;
        inUse[n] = 1;
    }
    const char* s = text ? scripttext::Text(*text) : "";
    if (command == SET) {
        it.kind = value;
        // Each SET starts from the default size and colour: "10:20" moves the item and brings it
        // back to 128 by 16 in grey 180. The label is reset too, so SETNAME has to follow SET.
        int x = it.x, y = it.y, w = 128, h = 16, r = 180, g = 180, b = 180;
        // The position stays as it was when the text has none of the three forms.
        switch (colons(s)) {
        case 1: std::sscanf(s, "%d:%d", &x, &y); break;
        case 3: std::sscanf(s, "%d:%d:%d:%d", &x, &y, &w, &h); break;
        case 6: std::sscanf(s, "%d:%d:%d:%d:%d:%d:%d", &x, &y, &w, &h, &r, &g, &b); break;
        default: break;
        }
        it.x = x, it.y = y, it.w = w, it.h = h, it.r = r, it.g = g, it.b = b;
        std::snprintf(it.text, sizeof it.text, "Basic");
    } else if (command == SETNAME) {
        std::snprintf(it.text, sizeof it.text, "%s", s);
    } else if (command == LENGTH) {
        it.lines = value;
    } else if (command == GETSTATE) {
        return it.button;
    } else if (command == SETTEXT) {
        // Changes an existing entry and leaves its editable mark, whereas FILL creates a missing
        // one and clears the mark.
        if (entryOk(value) && it.entries[value]) std::snprintf(it.entries[value], INTERFACE_TEXT, "%s", s);
    } else if (command == GETINT) {
        return it.user;
    } else if (command == SETINT) {
        it.user = value;
    } else if (command == GETCHECK) {
        return it.check;
    } else if (command == SETCHECK) {
        it.check = value;
    } else if (command == SETSLIDER) {
        it.slider = value;
    } else if (command == GETSLIDER) {
        return it.slider;
    } else if (command == FILL) {
        fill(it, value, s);
    } else if (command == FILLDIR) {
        return fillListing(it, value, true, "");
    } else if (command == FILLFILES) {
        const std::string ext = getExt(s);
        return fillListing(it, value, false, ext.c_str());
    } else if (command == FILLTEXT) {
        return fillText(it, value, s);
    } else if (command == SELECTED) {
        return it.scroll + it.selected;
    } else if (command == LISTPOS) {
        return it.scroll;
    } else if (command == 19) {
        it.texture = value;
    } else if (command == EDIT) {
        if (entryOk(value)) it.editable[value] = 1;
    } else if (command == FREEITEM) {
        // The item stays in use with its other fields, so a later SET brings it back with its old
        // selection and scroll.
        it.kind = -1;
        freeEntries(it);
    } else if (command == GETTEXT) {
        if (entryOk(value) && it.entries[value] && text) scripttext::Put(*text, std::string(it.entries[value]));
    }
    return -1;
}

int script_interface(Variable* a) {
    CLIGNO = (CLIGNO + 1) % 10;
    const int command = a[2].intValue;
    if (command == DRAWINTERFACE) {
        DrawInterface();
        return -1;
    }
    // The three-argument form has no text record.
    Variable* text = a[3].type == VAR_STRING ? &a[3] : nullptr;
    const int r = moulinette(a[0].intValue, a[1].intValue, command, text);
    Render.Flush();
    return r;
}
