/*
 * Lists one folder into two name arrays, filters the files by extension, and draws and operates
 * the result as a column-wise list with a name line below it. Control runs from drawFileList,
 * which lets FileCursor edit the name line while the control has the focus, and both mouse and
 * keyboard choices of a folder end in SetDirectory, which rebuilds the whole listing. The
 * selection flags run parallel to the file array, so they hold only for the current listing.
 * Patterns are read only while a folder is being listed, so new ones show after the next
 * SetDirectory.
 */
#include "gui/filectrl.h"

#include "core/files.h"
#include "core/framestate.h"
#include "gui/textctrl.h"
#include "gui/toolkit.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

// The array owns its strings, which come from strdup and so go back through free. The pointers
// stay in place; count alone says which slots are live, so calling this twice is harmless.
void bwArrayString::Free() {
    for (int i = 0; i < count; i++) std::free(strings[i]);
    count = 0;
}

// Stores a private copy, so the caller's text may vanish afterwards. A null becomes an empty
// string, and a full array or failed copy leaves the contents as they were.
bool bwArrayString::Add(const char* text) {
    if (count >= FILECTRL_MAX_NAMES) return false;
    char* copy = strdup(text ? text : "");
    if (!copy) return false;
    strings[count++] = copy;
    return true;
}

// The length test comes before any change, which is what keeps the old list intact on refusal.
// Backslashes become slashes, so the joins and the search for the last separator in OpenFolder
// need to handle one kind only.
bool bwFileCtrl::SetDirectory(const char* dir) {
    if (!dir || std::strlen(dir) >= FILECTRL_PATH) return false;
    // Working on a local copy lets dir point into this control's own buffers or names, which are
    // overwritten and freed below.
    char cleaned[FILECTRL_PATH];
    std::snprintf(cleaned, sizeof cleaned, "%s", dir);
    for (char* p = cleaned; *p; p++)
        if (*p == '\\') *p = '/';
    std::memcpy(folder, cleaned, sizeof folder);
    firstColumn = 0;
    folders.Free();
    files.Free();
    // Flags are matched to files by index, so old ones would mark unrelated names in the new
    // listing.
    std::memset(selected, 0, sizeof selected);
    std::snprintf(path, sizeof path, "%s", folder);
    std::snprintf(edit, sizeof edit, "%s", folder);
    editLength = (int)std::strlen(edit);

    // Added before the folder is read, so it has index 0, which OpenFolder treats as the way up.
    // The loop below skips the ".." that the system reports, or it would appear twice.
    folders.Add("..");
    std::string base = folder[0] ? folder : ".";
    if (base.back() != '/') base += '/';
    DIR* d = opendir(base.c_str());
    if (d) {
        // Entries in listing order: the folders first, then the files of each pattern in turn.
        std::vector<std::string> names;
        std::vector<bool> folderFlags;
        while (dirent* e = readdir(d)) {
            names.push_back(e->d_name);
            // The entry's type when the file system gives it, else a stat (links count as their targets).
            const bool known = e->d_type == DT_DIR || e->d_type == DT_REG;
            folderFlags.push_back(known ? e->d_type == DT_DIR : IsFolder(base + e->d_name));
        }
        closedir(d);
        for (size_t i = 0; i < names.size(); i++) {
            if (folderFlags[i] && names[i] != "." && names[i] != "..") folders.Add(names[i].c_str());
        }
        for (int w = 0; w < wildcardCount; w++) {
            // Holding the extension as a std::string makes the == below compare characters, not
            // pointers.
            const std::string ext = getExt(wildcards[w]);
            for (size_t i = 0; i < names.size(); i++)
                if (!folderFlags[i] && ext == getExt(names[i].c_str())) files.Add(names[i].c_str());
        }
    }
    dirty = true;
    return true;
}

// "Images|*.png;*.jpg" gives the text "Images" and the patterns "*.png" and "*.jpg". Without a bar
// the whole string is the text and there are no patterns, so the next listing holds folders only.
void bwFileCtrl::SetWildcard(const char* text) {
    std::snprintf(wildcardText, sizeof wildcardText, "%s", text ? text : "");
    const char* bar = std::strchr(wildcardText, '|');
    wildcardCount = 0;
    if (!bar) {
        SetText(wildcardText);
        return;
    }
    SetText(std::string(wildcardText, (size_t)(bar - wildcardText)).c_str());
    const char* p = bar + 1;
    while (wildcardCount < FILECTRL_MAX_PATTERNS) {
        const char* end = std::strchr(p, ';');
        const size_t n = end ? (size_t)(end - p) : std::strlen(p);
        // Each slot has 8 bytes, so a pattern keeps at most 7 characters and its terminator.
        std::snprintf(wildcards[wildcardCount++], sizeof wildcards[0], "%.*s", (int)std::min(n, (size_t)7), p);
        if (!end) break;
        p = end + 1;
    }
}

void bwFileCtrl::GetFilenames(bwArrayString& names) const {
    names.Free();
    for (int i = 0; i < files.count; i++)
        if (selected[i]) names.Add(files.strings[i]);
}

// Index 0 cuts the last component, so "a/b" becomes "a"; other indexes append the entry's name.
bool bwFileCtrl::OpenFolder(int index) {
    if (index < 0 || index >= folders.count) return false;
    char next[FILECTRL_PATH];
    if (index == 0) {
        std::snprintf(next, sizeof next, "%s", folder);
        char* slash = std::strrchr(next, '/');
        // snprintf returns the length it wanted to write, so a value of at least the buffer size
        // means the path was cut, and a cut path could name a different folder.
        if (slash) *slash = 0;
    } else if (std::snprintf(next, sizeof next, "%s/%s", folder, folders.strings[index]) >= (int)sizeof next) {
        return false;
    }
    return SetDirectory(next);
}

// Draws the name line first and handles keys after, so an edit shows on the next draw. Returns 2
// when the confirmed text is a folder, 1 when it is a file and 0 otherwise.
int bwGraphicalInterface::FileCursor(float x, float y, bwFileCtrl* f, int showCursor, float scale) {
    const float lh = lineHeight(scale);
    int len = (int)std::strlen(f->edit);
    // Despite its name, editLength holds the caret position; it equals the text length only after
    // the text has been replaced as a whole.
    int cur = std::clamp(f->editLength, 0, len);
    // Used both to place the caret and to step the glyphs, so the two cannot drift apart.
    auto advance = [&](char c) {
        return c == ' ' ? font1.blank * scale : ((float)font1.Glyph(c).width / font1.divisor + font1.spacing) * scale;
    };
    float cursorX = 0;
    for (int i = 0; i < cur; i++) cursorX += advance(f->edit[i]);
    // Scrolls the text left just enough to keep the caret in view: with w = 300 and the caret at
    // 400, the limit is 264, the shift 136, and the caret is drawn at 264.
    const float shift = std::max(cursorX - ((float)f->w - 36), 0.0f);
    Render.Flush();
    Render.SetParams(9, 20);
    Render.SetParams(1, 0);
    Render.SetViewport((int)x, (int)y, (int)(x + (float)f->w - 20), (int)(y + lh));
    float px = x - shift;
    for (int i = 0; i < len; i++) {
        if (f->edit[i] != ' ') font1.AffCaractere1(px, y, f->edit[i], scale, 1, 1, 1);
        px += advance(f->edit[i]);
    }
    if (showCursor) {
        Render.SetTexture(1023);
        if (len == 0)
            Render.Quad(x, y, 3, 0.9f * lh, 0, 0, 1, 1, 0.15f, 0.15f, 0.15f, 1);
        else
            Render.Quad(x - shift + cursorX, y + 0.2f * lh, 1, 0.7f * lh, 0, 0, 1, 1, 1, 1, 1, 1);
    }
    f->scrollX = cursorX - shift;
    Render.Flush();
    Render.SetViewport(0, (int)((float)menuBarRows * lineHeight(dialogTextScale)), screenWidth, screenHeight);

    // Each key flag is cleared as it is handled, so one press acts once.
    if (TabKeys[258]) TabKeys[258] = 0, cur = std::max(cur - 1, 0);
    if (TabKeys[259]) TabKeys[259] = 0, cur = std::min(cur + 1, len);
    if (TabKeys[127]) {
        TabKeys[127] = 0;
        // The count includes the terminator: with "abcd" and the caret at 2, three bytes move down
        // to index 1, giving "acd" and caret 1.
        if (cur > 0) std::memmove(f->edit + cur - 1, f->edit + cur, (size_t)(len - cur + 1)), cur--;
    }
    // Measured again after each possible removal, because the byte counts of the next moves depend
    // on it.
    len = (int)std::strlen(f->edit);
    if (TabKeys[296]) {
        TabKeys[296] = 0;
        if (cur < len) std::memmove(f->edit + cur, f->edit + cur + 1, (size_t)(len - cur));
    }
    len = (int)std::strlen(f->edit);
    if (TabKeys[299]) TabKeys[299] = 0, cur = len;
    const bool home = TabKeys[297] != 0;
    if (home) TabKeys[297] = 0, cur = 0;
    // The limit leaves room for one more character plus the terminator, which the move below
    // shifts along with the tail.
    if (!home && KeyDown && isfilekeyallowed((char)LastKeyDown) && len < FILECTRL_PATH - 1) {
        KeyDown = 0;
        if (LastKeyDown >= 0 && LastKeyDown < 512) TabKeys[LastKeyDown] = 0;
        std::memmove(f->edit + cur + 1, f->edit + cur, (size_t)(len - cur + 1));
        f->edit[cur++] = (char)LastKeyDown;
    }
    f->editLength = cur;
    std::memcpy(f->path, f->edit, sizeof f->path);
    if (!TabKeys[13]) return 0;
    // The key is used up even if the text names nothing that exists; the text then stays for
    // further editing.
    TabKeys[13] = 0;
    if (IsFolder(f->path)) {
        std::memcpy(f->folder, f->path, sizeof f->folder);
        return 2;
    }
    if (IsFile(f->path)) {
        std::memcpy(f->folder, f->path, sizeof f->folder);
        char* slash = std::strrchr(f->folder, '/');
        char* back = std::strrchr(f->folder, '\\');
        if (back > slash) slash = back;
        if (slash) *slash = 0;
        return 1;
    }
    return 0;
}

// Returns the control's id when a folder was opened or a file chosen, with menuChoice 111 or 222
// telling which, and -1 otherwise.
int bwGraphicalInterface::drawFileList(bwFileCtrl* f, float x, float y, float textScale, bool otherPressed) {
    int result = -1;
    const float r = (float)font1.height * dialogTextScale * textScale;
    const float s = dialogTextScale * textScale;
    const float listH = (float)f->h - 2.6667f * r - 24;
    // With h = 300 and r = 18, listH is about 228, which holds 12 whole rows. The lower bounds of
    // 1 here and on colW keep the later divisions away from zero.
    const int rows = r > 0 ? std::max((int)(listH / r), 1) : 1;
    const int colW = std::max(f->w / 2 - 24, 1);
    const int columns = std::max(f->w / colW, 1);
    Render.SetTexture(dialogSkin);
    Quad(x, y, (float)f->w, (float)f->h, 0, 0, 1, 1, 0, 1, 1, 0.25f);
    const float stripY = y + listH;
    Quad(x, stripY, (float)f->w, 12, 0, 0, 1, 1, 0, 1, 1, 0.4f);
    QuadLine((int)x, (int)y, f->w, f->h, 1, 1, 1);
    Render.SetParams(6, 1);

    // The name line.
    const float lineY = stripY + 16;
    const bool hasFocus = focus == f;
    if (hasFocus) keyboardScroll = (float)f->parent->y + 0.6f * (float)f->parent->h;
    int typed = 0;
    if (f->multiple) {
        font1.AffString2(x + 4, lineY, getStringCompletion(f->path, s, f->w - 8), s, 1, 1, 1);
    } else if (hasFocus) {
        typed = FileCursor(x + 4, lineY, f, std::sin(blink * 0.942477f) > 0, s);
    } else {
        font1.AffString2(x + 4, lineY, getStringCompletion(f->edit, s, f->w - 24), s, 1, 1, 1);
    }
    const bool onLine = !idle && Bouton[0] == 1 && zone((int)x, (int)lineY, (int)x + f->w, (int)(lineY + r + 4));
    if (onLine && !hasFocus && !focusTaken) {
        focusTaken = true;
        SetVoidAction();
        focus = f;
        focusFade = 0;
        keyboardSlide = 0;
        if (keyboardEnabled) keyboardSlideSpeed = 0.05f;
        keyboardVisible = true;
    } else if (hasFocus && !idle && Bouton[0] == 1 && !onLine) {
        focus = nullptr;
        SetVoidAction();
        // The keyboard slides away only if focusTaken is not set, so it stays up when the focus
        // has passed to another control.
        if (!focusTaken && keyboardEnabled) keyboardSlideSpeed = -0.05f;
    }
    bool changedFolder = false, choseFile = false;
    if (otherPressed) {
        if (!focusTaken && keyboardEnabled) keyboardSlideSpeed = -0.05f;
    } else if (typed) {
        focus = nullptr;
        if (keyboardEnabled) keyboardSlideSpeed = -0.05f;
        SetVoidAction();
        if (typed == 2) {
            char next[FILECTRL_PATH];
            std::memcpy(next, f->path, sizeof next);
            f->SetDirectory(next);
            changedFolder = true;
        } else {
            std::memcpy(f->edit, f->path, sizeof f->edit);
            f->editLength = (int)std::strlen(f->edit);
            choseFile = true;
        }
    }

    // Entries column after column: ".." and the folders, then the files.
    const int total = f->folders.count + f->files.count;
    const int first = f->firstColumn * rows;
    // Opening is put off until the loop ends, because it frees the names and changes the counts
    // the loop is reading.
    int openFolder = -1;
    for (int k = first; k < total && k < first + rows * columns; k++) {
        // With 12 rows and firstColumn 1, first is 12, so entry 29 lands in column 1, row 5.
        const int column = (k - first) / rows, row = (k - first) % rows;
        const float ex = x + 4 + (float)(column * colW), ey = y + 2 + (float)row * r;
        const bool isDir = k < f->folders.count;
        const char* name = isDir ? f->folders.strings[k] : f->files.strings[k - f->folders.count];
        const bool over = zone((int)ex, (int)ey, (int)ex + colW, (int)(ey + r));
        if (!isDir && f->selected[k - f->folders.count]) {
            Render.SetTexture(1023);
            Quad(ex, ey, (float)colW, r, 0, 0, 1, 1, 1, 0.1f, 0, 0.35f);
        }
        Render.SetTexture(isDir ? (int)GI_TEX_FOLDER : GetTextureExt(name));
        Render.Quad(ex, ey, r, r, 0, 0, 1, 1, 1, over ? 0.0f : 1.0f, over ? 0.0f : 1.0f, 1);
        font1.AffString2(ex + r + 2, ey, getStringCompletion(name, s, colW - (int)r - 4), s, 1, over ? 0.0f : 1.0f,
                         over ? 0.0f : 1.0f);
        if (!over || idle || Bouton[0] != 1 || otherPressed) continue;
        if (doubleClick) {
            if (isDir) {
                openFolder = k;
            } else {
                // The precisions bound the result to 4001 characters, which fits the 4096-byte
                // path.
                std::snprintf(f->path, sizeof f->path, "%.2000s/%.2000s", f->folder, name);
                std::memcpy(f->edit, f->path, sizeof f->edit);
                f->editLength = (int)std::strlen(f->edit);
                choseFile = true;
            }
        } else if (!isDir && f->multiple) {
            f->selected[k - f->folders.count] ^= 1;
            SetVoidAction();
        }
    }
    if (openFolder >= 0 && f->OpenFolder(openFolder)) changedFolder = true;

    // The strip of columns.
    const int lastColumn = std::max((total - 1) / rows, 0);
    if (!idle && Bouton[0] == 1 && zone((int)x, (int)stripY, (int)x + f->w, (int)stripY + 12)) {
        // With lastColumn 4 and w = 400, a click 200 pixels in gives 200 * 5 / 400 = 2.5, so
        // column 2. The clamp covers the right edge, where the quotient reaches 5.
        f->firstColumn = std::clamp((int)(((float)xMouse - x) * (float)(lastColumn + 1) / (float)f->w), 0, lastColumn);
        SetVoidAction();
    }
    Render.SetTexture(1023);
    Quad(x + (float)f->w * (float)f->firstColumn / (float)(lastColumn + 1), stripY,
         std::max((float)f->w / (float)(lastColumn + 1), 4.0f), 12, 0, 0, 1, 1, 0, 0, 0, 0.6f);

    if (changedFolder || choseFile) {
        SetVoidAction();
        result = f->id;
        menuChoice = changedFolder ? 111 : 222;
    }
    return result;
}
