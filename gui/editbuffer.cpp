// The script editor object: its blocks, start-up, the text buffer, the editing primitives, the
// error list, the undo lists and the position history.
#include "gui/edit.h"

#include "core/log.h"
#include "core/zerotable.h"
#include "gui/editinternal.h"
#include "gui/font2d.h"
#include "gui/fontfiles.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <type_traits>

using namespace editdetail;

// Keeps the edited text as one zero-terminated byte array of len bytes. InsertCar(), DeleteCar()
// and replaceBytes() report the range about to change, then shift the tail. Undo keeps a list of
// steps per slot, newest first; a step holds either a whole text or the hunks that turn the next
// newer text back into its own. The front step of slot undolive is measured against the live text,
// so changes must be noted before bytes move, and undoDetach() must run before the text is
// replaced whole. Line reads return the shared line_str, which the next read overwrites.
char line_str[EDIT_LINE_SIZE];
// Set back to "..." by setText(), which then copies in what follows "#name " if the text has such
// a line.
char NAME_OF_THE_SCRIPT[EDIT_LINE_SIZE] = "...";

namespace {
const unsigned char ACCENT_IN[ACCENT_COUNT] = {0xC8, 0xCB, 0xC1, 0xD8, 0x1A, 0xCD, 0xDA, 0xD3, 0xD9,
                                               0xCE, 0xB8, 0xD4, 0xC6, 0xD2, 0xC0, 0xC1, 0xE8, 0xE9};
const unsigned char ACCENT_OUT[ACCENT_COUNT] = {0xE9, 0xE8, 0xE7, 0xF9, 0xE2, 0xEA, 0xFB, 0xEE, 0xF4,
                                                0xEB, 0xFC, 0xEF, 0xF6, 0xF1, 0xBF, 0xC0, 0xC8, 0xC9};

// The editor's tables are zeroed mappings (core/zerotable.h): a process that never edits a script,
// most of them, touches none of their 60 MB.
template <class T>
T* block(size_t count) {
    // The last argument says whether the elements are pointers. unblock() derives the same flag
    // and byte count from its own type and count, so a table has to be released with the ones it
    // was made with.
    T* p = (T*)MapZeroedTable(count * sizeof(T), std::is_pointer<T>::value);
    // The methods index the tables without null tests, so a failed mapping ends the process here.
    if (!p) {
        std::fprintf(stderr, "kestomar: the script editor cannot allocate its tables\n");
        std::abort();
    }
    return p;
}

template <class T>
void unblock(T*& p, size_t count) {
    UnmapZeroedTable(p, count * sizeof(T), std::is_pointer<T>::value);
    // The pointer is taken by reference so that the member itself is cleared once its mapping is
    // gone.
    p = nullptr;
}
}  // namespace

const unsigned char* accentin = ACCENT_IN;
const unsigned char* accentout = ACCENT_OUT;

// A global object: its constructor maps the tables during static initialisation, so it must not
// depend on globals set up in other source files.
Edit TextEditor;

Edit::Edit() {
    text = block<char>(EDIT_TEXT_SIZE);
    clip = block<char>(EDIT_TEXT_SIZE);
    linestarts = block<int>(EDIT_MAX_LINES);
    linelens = block<int>(EDIT_MAX_LINES);
    linecomments = block<unsigned char>(EDIT_MAX_LINES);
    lineoffs = block<unsigned char>(EDIT_MAX_LINES);
    headers = block<unsigned char>(EDIT_MAX_LINES);
    bodies = block<unsigned char>(EDIT_MAX_LINES);
    // Made with new[], unlike the mapped tables around it, so the destructor returns it with
    // delete[].
    sndlines = new EditScriptLines[EDIT_SECONDARY];
    blocks = block<EditBlock>(EDIT_MAX_BLOCKS);
    fnname = block<const char*>(EDIT_MAX_FUNCTIONS);
    fnparams = block<const char*>(EDIT_MAX_FUNCTIONS);
    fnline = block<int>(EDIT_MAX_FUNCTIONS);
    fnlast = block<int>(EDIT_MAX_FUNCTIONS);
    fnsource = block<int>(EDIT_MAX_FUNCTIONS);
    sectionfirst = block<int>(EDIT_MAX_SECTIONS);
    sectionlast = block<int>(EDIT_MAX_SECTIONS);
    sectiondepth = block<int>(EDIT_MAX_SECTIONS);
    sectionlabel = block<const char*>(EDIT_MAX_SECTIONS);
    defines = block<DefineRec>(EDIT_MAX_NAMES);
    classes = block<DefineRec>(EDIT_MAX_NAMES);
    // Mapped as plain bytes and viewed as rows, so name i starts at byte i * EDIT_NAME_SIZE. The
    // size_t cast keeps the product out of int arithmetic.
    bifnames = (char(*)[EDIT_NAME_SIZE])block<char>((size_t)EDIT_MAX_NAMES * EDIT_NAME_SIZE);
    bivnames = (char(*)[EDIT_NAME_SIZE])block<char>((size_t)EDIT_MAX_NAMES * EDIT_NAME_SIZE);
    structnames = (char(*)[EDIT_NAME_SIZE])block<char>((size_t)EDIT_MAX_NAMES * EDIT_NAME_SIZE);
    bifnamelen = block<int16_t>(EDIT_MAX_NAMES);
    bivnamelen = block<int16_t>(EDIT_MAX_NAMES);
    shaders = block<EditShader>(EDIT_MAX_SHADERS);
    pool = block<char>(EDIT_POOL_SIZE);
    std::memset(timelapse, 0, sizeof timelapse);
}

Edit::~Edit() {
    killLinks(links);
    links = nullptr;
    unblock(text, EDIT_TEXT_SIZE);
    unblock(clip, EDIT_TEXT_SIZE);
    unblock(linestarts, EDIT_MAX_LINES);
    unblock(linelens, EDIT_MAX_LINES);
    unblock(linecomments, EDIT_MAX_LINES);
    unblock(lineoffs, EDIT_MAX_LINES);
    unblock(headers, EDIT_MAX_LINES);
    unblock(bodies, EDIT_MAX_LINES);
    delete[] sndlines;
    unblock(blocks, EDIT_MAX_BLOCKS);
    unblock(fnname, EDIT_MAX_FUNCTIONS);
    unblock(fnparams, EDIT_MAX_FUNCTIONS);
    unblock(fnline, EDIT_MAX_FUNCTIONS);
    unblock(fnlast, EDIT_MAX_FUNCTIONS);
    unblock(fnsource, EDIT_MAX_FUNCTIONS);
    unblock(sectionfirst, EDIT_MAX_SECTIONS);
    unblock(sectionlast, EDIT_MAX_SECTIONS);
    unblock(sectiondepth, EDIT_MAX_SECTIONS);
    unblock(sectionlabel, EDIT_MAX_SECTIONS);
    unblock(defines, EDIT_MAX_NAMES);
    unblock(classes, EDIT_MAX_NAMES);
    // Row size times row count gives the byte count that the constructor mapped through
    // block<char>(), with the same non-pointer flag.
    UnmapZeroedTable(bifnames, sizeof(*bifnames) * EDIT_MAX_NAMES, false);
    UnmapZeroedTable(bivnames, sizeof(*bivnames) * EDIT_MAX_NAMES, false);
    UnmapZeroedTable(structnames, sizeof(*structnames) * EDIT_MAX_NAMES, false);
    unblock(bifnamelen, EDIT_MAX_NAMES);
    unblock(bivnamelen, EDIT_MAX_NAMES);
    unblock(shaders, EDIT_MAX_SHADERS);
    unblock(pool, EDIT_POOL_SIZE);
}

// Generates the glyph bitmap, or takes it from the generator's cache, and loads it into font. A
// failure is only reported: the spacing is still set and the editor goes on.
void Edit::buildFont(const char* path) {
    // Drawn only where a render device exists; measured everywhere.
    if (Render.DeviceObjectsCreated) {
        font.SetAPI(&Render);
        Render.SetParams(7, 16);
    }
    CFont2DGenerator g;
    g.init();
    g.setParams(1, 0xFFFFFF);
    g.setParams(8, 0x323232);
    g.setParams(2, 40);
    g.setParams(11, 2);
    g.setParams(5, 2);
    g.setParams(6, 0x40004);
    g.setParams(13, 150);
    if (unsigned char* row = g.generateCached(path)) {
        // The texture is loaded under the group that Free() selects before freeing textures; a
        // different name here would leave it out of that call.
        if (font.api) Render.SetTextureGroup("FONTEDIT");
        font.sMemLoad(row, g.bitmapWidth, g.bitmapHeight, nullptr, 1011);
        if (font.api) Render.SetTextureGroup(nullptr);
    } else {
        std::fprintf(stderr, "kestomar: no script editor font from %s: %s\n", path, g.error[0] ? g.error : "FreeType fails");
    }
    font.SetEspace(1.0f);
    font.SetEspacement(5.0f);
    g.clean();
}

void Edit::Init(const char*, const TranslationVars* table) {
    vars = table;
    // The data folder's monospaced DejaVu stands in for the editor's own typeface.
    char path[FONT_PATH_SIZE];
    GetFontFile(path, "DejaVuSansMono.ttf");
    buildFont(path);
    // Has to follow buildFont(), because the width is measured with the font just loaded.
    numwidth = (int)font.LenString("9999i");
    ConvertInner();
    Seer();
    // The caret's blink and the error rows' pulse start with the pane, also when it starts again
    // in one process.
    blink = pulse = 0;
}

void Edit::Reload() { buildFont("/fonts/consola.ttf"); }

void Edit::Free() {
    if (!font.api) return;
    Render.SetTextureGroup("FONTEDIT");
    Render.FreeAllTextures();
    Render.SetTextureGroup(nullptr);
}

// Replaces the whole text, with caret, selection and position history back at their start. The
// undo steps of the slot survive: they are not cleared here.
void Edit::setText(const char* t) {
    nbshaders = 0;
    helpword[0] = 0;
    scrollh = 0;
    std::memset(positions, 0, sizeof positions);
    posindex = 0;
    selline1 = selcol1 = selline2 = selcol2 = -1;
    if (ANIM == 0) mousesel1 = mousesel2 = 0;
    col = line = 0;
    nblines = 0;
    posline = 0;
    // The text replaced whole: the newest step of the slot being noted is kept whole.
    undoDetach();
    // Carriage returns are dropped so that '\n' alone ends a line: "a\r\nb" becomes "a\nb" with
    // len 3. Input past EDIT_TEXT_SIZE - 1 bytes is cut to leave room for the terminator, and null
    // gives an empty text.
    int n = 0;
    if (t)
        for (; *t && n < EDIT_TEXT_SIZE - 1; t++)
            if (*t != '\r') text[n++] = *t;
    text[n] = 0;
    len = n;
    postext = std::min(std::max(postext, 0), len);
    // An empty slot gets its first step here, the state that undo() finally comes back to. A slot
    // that has steps stays without a live one until the next backupundo() or undo(), so changes
    // made before then are not recorded.
    if (undos[undoslot].empty()) backupundo();
    formatText();
    std::strcpy(NAME_OF_THE_SCRIPT, "...");
    for (int i = 0; i < nblines; i++) {
        const char* l = getLine(i);
        // Seven bytes means at least one character after "#name ". The copy fits because a line
        // never exceeds EDIT_LINE_SIZE, the size of both buffers. If several lines match, the last
        // one wins.
        if (std::strstr(l, "#name ") && std::strlen(l) >= 7) std::strcpy(NAME_OF_THE_SCRIPT, l + 6);
    }
    // The call tree is rebuilt only if one was built before. The scripts are formatted first
    // because GetFunctionsLinks() reads function bodies through getsndLine(), which refuses line
    // tables made for another text.
    if (links) {
        nbshaders = 0;
        for (int k = 0; k < EDIT_SLOTS; k++) formatScript(k);
        for (int k = 0; k < EDIT_SECONDARY; k++) formatScriptSecondary(k);
        GetFunctionsLinks("");
    }
    refresh = true;
}

// Returns a copy cut to EDIT_LINE_SIZE, or an empty string when n is out of range. A caller that
// needs the line beyond the next getLine() or getsndLine() must copy it.
char* Edit::getLine(int n) {
    if (n < 0 || n >= nblines) {
        line_str[0] = 0;
        return line_str;
    }
    copyCut(line_str, EDIT_LINE_SIZE, text + lineStart(n), lineLen(n));
    return line_str;
}

// The source number picks the text: -1 is the text being edited, 0 to EDIT_SLOTS - 1 a main
// script, and 1000 upwards a secondary one, so 1002 reads sndlines[2].
char* Edit::getsndLine(int k, int n) {
    if (k == -1) return getLine(n);
    line_str[0] = 0;
    const EditScriptLines* s = nullptr;
    const char* current = nullptr;
    if (k >= 0 && k < EDIT_SLOTS) {
        s = &slotlines[k];
        current = mainScript ? mainScript(k) : nullptr;
    } else if (k >= 1000 && k < 1000 + EDIT_SECONDARY) {
        s = &sndlines[k - 1000];
        current = secondaryScript ? secondaryScript(k - 1000) : nullptr;
    }
    // The tables point into that script's text: a text replaced since it was indexed reads empty.
    if (!s || !s->text || s->text != current || n < 0 || n >= s->count) return line_str;
    copyCut(line_str, EDIT_LINE_SIZE, s->text + s->start[n], s->length[n]);
    return line_str;
}

void Edit::zero() {
    selline1 = selcol1 = selline2 = selcol2 = -1;
    postext = posline = line = col = 0;
}

// One byte stays reserved for the terminator. The sum is made in long long so that a large n
// cannot overflow int.
bool Edit::makeRoom(int n) { return (long long)len + n <= EDIT_TEXT_SIZE - 1; }

// Modes 1 and -1 insert c, mode 2 inserts a newline into the text, and other modes overwrite.
// Inserting moves the position on, while overwriting leaves it in place. While a field is active
// the character goes to that field instead. Returns false, with nothing changed in the buffer,
// when there is no room.
bool Edit::InsertCar(int c, int mode) {
    completion = 0;
    if (fieldactive) {
        const int fl = (int)std::strlen(field);
        fieldpos = std::min(std::max(fieldpos, 0), fl);
        if (mode == 1 || mode == -1) {
            if (fl >= (int)sizeof field - 1) return false;
            std::memmove(field + fieldpos + 1, field + fieldpos, (size_t)(fl - fieldpos + 1));
            field[fieldpos++] = (char)c;
        } else {
            if (fieldpos == fl) {
                if (fl >= (int)sizeof field - 1) return false;
                // The new terminator is written first, because the old one is about to be
                // overwritten by c.
                field[fl + 1] = 0;
            }
            field[fieldpos] = (char)c;
        }
        return true;
    }
    postext = std::min(std::max(postext, 0), len);
    if (mode == 1 || mode == -1 || mode == 2) {
        if (!makeRoom(1)) return false;
        noteChange(postext, postext, 1);
        // The count of len - postext + 1 moves the terminator along with the tail.
        std::memmove(text + postext + 1, text + postext, (size_t)(len - postext + 1));
        text[postext] = mode == 2 ? '\n' : (char)c;
        postext++;
        len++;
        text[len] = 0;
    } else {
        // Overwriting at the end appends, keeping the text terminated.
        if (postext == len) {
            if (!makeRoom(1)) return false;
            noteChange(postext, postext, 1);
            len++;
            text[len] = 0;
        } else {
            noteChange(postext, postext + 1, 1);
        }
        text[postext] = (char)c;
    }
    // Mode -1 skips the analysis, so a run of insertions can be analysed once at its end; the
    // caller has to see to that.
    if (mode != -1) analyse();
    return true;
}

// Mode 1 deletes before the caret, other modes at the caret. In the text a selection takes
// precedence over both. With field "abc" and fieldpos 1, mode 1 moves "bc" and its terminator down
// one byte, giving "bc" and position 0.
void Edit::DeleteCar(int mode) {
    if (fieldactive) {
        const int fl = (int)std::strlen(field);
        fieldpos = std::min(std::max(fieldpos, 0), fl);
        if (mode == 1) {
            if (fieldpos > 0) {
                std::memmove(field + fieldpos - 1, field + fieldpos, (size_t)(fl - fieldpos + 1));
                fieldpos--;
            }
        } else if (fieldpos < fl) {
            std::memmove(field + fieldpos, field + fieldpos + 1, (size_t)(fl - fieldpos));
        }
        return;
    }
    postext = std::min(std::max(postext, 0), len);
    if (selection()) {
        noteChange(selstart, selend, 0);
        std::memmove(text + selstart, text + selend, (size_t)(len - selend + 1));
        len -= selend - selstart;
        // The caret goes to the start of the removed range, and the selection is dropped because
        // its lines and columns described the old text.
        postext = selstart;
        selline1 = selcol1 = selline2 = selcol2 = -1;
    } else if (mode == 1) {
        if (postext > 0) {
            noteChange(postext - 1, postext, 0);
            std::memmove(text + postext - 1, text + postext, (size_t)(len - postext + 1));
            postext--;
            len--;
        }
    } else if (postext < len) {
        noteChange(postext, postext + 1, 0);
        std::memmove(text + postext, text + postext + 1, (size_t)(len - postext));
        len--;
    }
    text[len] = 0;
    analyse();
}

// Turns the two line and column ends into ordered byte offsets in selstart and selend. These are
// written only when the result is 1; after a 0 they hold old values. An end of -1 means no
// selection, and equal ends count as none.
int Edit::selection() {
    if (selline1 < 0 || selcol1 < 0 || selline2 < 0 || selcol2 < 0) return 0;
    if (selline1 == selline2 && selcol1 == selcol2) return 0;
    auto offset = [&](int l, int c) {
        // A line past the last one maps to the end of the text, and the result is capped at len,
        // so the offsets stay inside the buffer.
        const long long o = l < nblines ? (long long)lineStart(l) + c : (long long)len;
        return (int)std::min<long long>(o, len);
    };
    const bool firstEarlier = selline1 < selline2 || (selline1 == selline2 && selcol1 < selcol2);
    selstart = firstEarlier ? offset(selline1, selcol1) : offset(selline2, selcol2);
    selend = firstEarlier ? offset(selline2, selcol2) : offset(selline1, selcol1);
    return 1;
}

void Edit::localize() { localize(line, curfunc); }

// Writes name and parameters of the function around line l to out, which must hold 512 bytes. If
// several ranges contain l the last in the table wins; if none does, out is left as it was. The
// result is the number of functions, not an index.
int Edit::localize(int l, char* out) {
    for (int i = 0; i < nbfn; i++)
        if (fnsource[i] == -1 && fnLine(i) <= l && l <= fnLast(i))
            std::snprintf(out, 512, "%s%s", fnname[i], fnparams[i]);
    return nbfn;
}

void Edit::clearErrors() {
    errors.clear();
    currentError = -1;
}

void Edit::addError(const char* message, int l) {
    ErrorMark e;
    e.text.assign(message ? message : "", message ? std::min<size_t>(std::strlen(message), 2053) : 0);
    e.line = l;
    // The line's text is copied into the mark, so it stays readable after the text is edited and
    // the line numbers shift.
    if (l >= 0 && l < nblines) e.linetext.assign(text + lineStart(l), (size_t)lineLen(l));
    errors.push_back(e);
    currentError = -1;
}

void Edit::gotoLine(int l) {
    line = l < 0 ? 0 : l;
    col = 0;
    // A line number past the end is kept in line, but the offset goes to the end of the text.
    postext = line < nblines ? lineStart(line) : len;
    posline = line;
    refresh = true;
}

// ---------------------------------------------------------------------------------------------
// Undo

namespace {
size_t stepBytes(const EditUndoStep& s) {
    // The extra byte makes even an empty step cost something, so the budget also limits a long run
    // of steps without changes.
    size_t n = s.whole.size() + 1;
    for (const EditUndoHunk& h : s.hunks) n += h.old.size();
    return n;
}

// The older text: `newer` with each hunk's range given back its old bytes.
std::string applied(const char* newer, size_t n, const std::vector<EditUndoHunk>& hunks) {
    std::string out;
    // Unsigned arithmetic: a hunk that shrinks the text wraps round, and the total still comes out
    // right. For "hello" with the hunk at 1, length 2, old "XYZ", the size is 5 + 3 - 2 = 6 and
    // the result "hXYZlo".
    size_t size = n;
    for (const EditUndoHunk& h : hunks) size += h.old.size() - (size_t)h.len;
    out.reserve(size);
    size_t p = 0;
    for (const EditUndoHunk& h : hunks) {
        out.append(newer + p, (size_t)h.at - p);
        out += h.old;
        p = (size_t)(h.at + h.len);
    }
    out.append(newer + p, n - p);
    return out;
}

// The changes from text A to text C, from those from A to B (x) and from B to C (y). Ranges that
// meet or overlap in B become one; the bytes of B they cover are all in x's or y's ranges, so B
// itself is not needed.
std::vector<EditUndoHunk> composed(const std::vector<EditUndoHunk>& x, const std::vector<EditUndoHunk>& y) {
    // A hunk's at and len are measured in the newer text, and old holds the older bytes. So x is
    // placed in A, y in B, and the result in A with bytes of C.
    std::vector<EditUndoHunk> z;
    size_t i = 0, j = 0;
    long long shift = 0;  // B's offset less A's after the x ranges before i
    // Stands for an exhausted list: larger than any offset, so the other list supplies the
    // minimum.
    const long long none = (long long)1 << 62;
    while (i < x.size() || j < y.size()) {
        const size_t i0 = i, j0 = j;
        const long long shift0 = shift;
        // s and e bound the merged range in B's offsets. The inner loop widens e while a range of
        // either list starts at or before it, so ranges that merely touch join too.
        const long long s = std::min(i < x.size() ? x[i].at + shift : none, j < y.size() ? y[j].at : none);
        long long e = s;
        for (;;) {
            if (i < x.size() && x[i].at + shift <= e) {
                e = std::max(e, x[i].at + shift + (long long)x[i].old.size());
                shift += (long long)x[i].old.size() - x[i].len;
                i++;
            } else if (j < y.size() && y[j].at <= e) {
                e = std::max(e, (long long)y[j].at + y[j].len);
                j++;
            } else {
                break;
            }
        }
        EditUndoHunk h;
        // Both ends go back from B's offsets to A's, the start with the shift before the group and
        // the end with the shift after it. Typing at 5 and then at 6 gives x = {6, 1} and y = {5,
        // 1}: s is 5, e is 6, shift ends at -1, and the result is {5, 2}.
        h.at = (int)(s - shift0);
        h.len = (int)(e - shift - h.at);
        // C's bytes over [s, e): y's where y has a range, else B's, which lie in x's ranges.
        long long p = s, sh = shift0;
        size_t k = i0;
        for (size_t r = j0;; r++) {
            const long long q = r < j ? y[r].at : e;
            while (p < q) {
                // Passes over the x ranges that end at or before p, keeping sh in step so that
                // x[k].at + sh is that range's place in B.
                while (x[k].at + sh + (long long)x[k].old.size() <= p) {
                    sh += (long long)x[k].old.size() - x[k].len;
                    k++;
                }
                const long long b = x[k].at + sh;
                const long long take = std::min(q, b + (long long)x[k].old.size()) - p;
                h.old.append(x[k].old, (size_t)(p - b), (size_t)take);
                p += take;
            }
            if (r == j) break;
            h.old += y[r].old;
            p = (long long)y[r].at + y[r].len;
        }
        // Changes that cancel out vanish: a character typed and then deleted leaves length 0 and
        // no old bytes.
        if (h.len > 0 || !h.old.empty()) z.push_back(std::move(h));
    }
    return z;
}
}  // namespace

// Gives the live step its own full copy of its text, so that it no longer depends on the live
// buffer. It must be called while text still holds what the hunks were measured against.
void Edit::undoDetach() {
    if (undolive < 0) return;
    std::list<EditUndoStep>& l = undos[undolive];
    const int k = undolive;
    undolive = -1;
    if (l.empty() || l.front().isWhole) return;
    EditUndoStep& s = l.front();
    const size_t before = s.bytes;
    s.whole = applied(text, (size_t)len, s.hunks);
    s.isWhole = true;
    s.hunks.clear();
    s.bytes = stepBytes(s);
    // undobytes counts the steps of a slot except its oldest, so a step that is alone is not
    // added.
    if (l.size() > 1) undobytes[k] += s.bytes - before;
}

// Folds the replacement of [from, to) by added bytes into the live step. It reads the old bytes
// out of text, so it must run before they are overwritten.
void Edit::undoNote(int from, int to, int added) {
    if (undolive < 0) return;
    if (undolive != undoslot) {
        // The selected slot has changed: the former slot's step is frozen from the text before
        // this edit, and the edit itself is recorded in neither slot.
        undoDetach();
        return;
    }
    std::list<EditUndoStep>& l = undos[undolive];
    if (l.empty() || l.front().isWhole) return;
    EditUndoStep& s = l.front();
    std::vector<EditUndoHunk>& y = s.hunks;
    // The ranges of the step that meet [from, to) take the change; the later ones move.
    const auto first = std::lower_bound(y.begin(), y.end(), from,
                                        [](const EditUndoHunk& h, int v) { return h.at + h.len < v; });
    // Equality counts as meeting on both sides, so typing right after an earlier insertion extends
    // its hunk instead of adding one. The hunks stay sorted and apart, which the binary searches
    // and applied() rely on.
    const auto last = std::upper_bound(first, y.end(), to, [](int v, const EditUndoHunk& h) { return v < h.at; });
    EditUndoHunk change;
    change.at = from;
    change.len = added;
    change.old.assign(text + from, (size_t)(to - from));
    const int moved = added - (to - from);
    if (first == last) {
        // No range of the step meets the change: it goes in as it is (an empty one not at all),
        // without the composition's arrays.
        for (auto h = last; h != y.end(); ++h) h->at += moved;
        if (change.len > 0 || !change.old.empty()) y.insert(first, std::move(change));
    } else {
        std::vector<EditUndoHunk> middle(std::make_move_iterator(first), std::make_move_iterator(last));
        // The new change leads from the coming text to the present one, and the middle hunks from
        // there to the step's text, hence this argument order.
        std::vector<EditUndoHunk> merged = composed({change}, middle);
        for (auto h = last; h != y.end(); ++h) h->at += moved;
        const auto at = y.erase(first, last);
        y.insert(at, std::make_move_iterator(merged.begin()), std::make_move_iterator(merged.end()));
    }
    const size_t before = s.bytes;
    s.bytes = stepBytes(s);
    if (l.size() > 1) undobytes[undolive] += s.bytes - before;
}

// Opens a step for the present state. It starts without hunks, equal to the live text, and
// undoNote() fills it as edits follow. The former front step needs no change, since its hunks now
// refer to this one.
void Edit::backupundo() {
    const int k = undoslot;
    if (undolive != k) undoDetach();
    std::list<EditUndoStep>& l = undos[k];
    try {
        const bool first = l.empty();
        l.emplace_front();
        l.front().pos = postext;
        if (!first) undobytes[k] += l.front().bytes;
    } catch (const std::bad_alloc&) {
        // With no memory for a step the list is unchanged, and the edit can go on without it.
        return;
    }
    undolive = k;
    // Past the budget the oldest steps after the slot's first one go: the first then gives back its
    // text from the next newer step's.
    while (undobytes[k] > undobudget && l.size() > 2) {
        // The step before the oldest is removed. Since more than two steps are left, it is never
        // the live front one.
        const auto oldest = std::prev(l.end()), second = std::prev(l.end(), 2);
        if (!oldest->isWhole) {
            if (second->isWhole) {
                oldest->whole = applied(second->whole.data(), second->whole.size(), oldest->hunks);
                oldest->isWhole = true;
                oldest->hunks.clear();
            } else {
                // The oldest step's hunks referred to the step being removed. Composing them with
                // that step's hunks makes them refer to the next newer one.
                oldest->hunks = composed(second->hunks, oldest->hunks);
            }
            oldest->bytes = stepBytes(*oldest);
        }
        // The oldest step's new size needs no accounting, because undobytes leaves that step out.
        undobytes[k] -= second->bytes;
        l.erase(second);
    }
}

void Edit::undo() {
    const int k = undoslot;
    if (undos[k].empty()) return;
    if (undolive != k) undoDetach();
    EditUndoStep& s = undos[k].front();
    analysed = false;  // the whole text replaced: the next analysis reads it all
    if (s.isWhole) {
        std::memcpy(text, s.whole.data(), s.whole.size());
        len = (int)s.whole.size();
    } else if (!s.hunks.empty()) {
        const std::string t = applied(text, (size_t)len, s.hunks);
        std::memcpy(text, t.data(), t.size());
        len = (int)t.size();
    }
    text[len] = 0;
    postext = std::min(std::max(s.pos, 0), len);
    // The next step gives back its text from this one's, which the text now is.
    undolive = k;
    // The last step is never popped. It is emptied instead, so it equals the restored text and
    // records further edits from there.
    if (undos[k].size() > 1) {
        undobytes[k] -= s.bytes;
        undos[k].pop_front();
    } else {
        s.hunks.clear();
        s.whole.clear();
        s.isWhole = false;
        s.bytes = stepBytes(s);
    }
}

void Edit::clearUndo() {
    // The live step is about to go, so noting has to stop until backupundo() makes another.
    if (undolive == undoslot) undolive = -1;
    undos[undoslot].clear();
    undobytes[undoslot] = 0;
}

void Edit::resetUndo() {
    for (int k = 0; k < EDIT_SLOTS; k++) {
        undos[k].clear();
        undobytes[k] = 0;
    }
    undolive = -1;
    undoslot = 0;
}

// Rebuilds the text of step i, 0 being the newest, by walking from the live text through each
// newer step. An i past the end gives the oldest text, and a slot without steps gives the live
// one.
std::string Edit::undoText(int k, size_t i) const {
    std::string t(text, (size_t)len);
    size_t n = 0;
    for (const EditUndoStep& s : undos[k]) {
        t = s.isWhole ? s.whole : applied(t.data(), t.size(), s.hunks);
        if (n++ == i) break;
    }
    return t;
}

// The range is clamped to the text first. With len 10, from 2, to 5 and n 1, six bytes including
// the terminator move to offset 3 and len becomes 8. bytes must not point into text, whose tail
// moves before the copy. The caret is not adjusted and no analysis is run.
bool Edit::replaceBytes(int from, int to, const char* bytes, int n) {
    from = std::min(std::max(from, 0), len);
    to = std::min(std::max(to, from), len);
    if ((long long)len - (to - from) + n > EDIT_TEXT_SIZE - 1) return false;
    noteChange(from, to, n);
    std::memmove(text + from + n, text + to, (size_t)(len - to + 1));
    std::memcpy(text + from, bytes, (size_t)n);
    len += n - (to - from);
    return true;
}

// Entry 0 is the latest place, and older ones follow.
void Edit::savePosition() {
    if (posindex == 0) {
        std::memmove(&positions[1], &positions[0], 127 * sizeof(EditPosition));
    } else if (posindex < 127) {
        // After stepping back, the entries newer than the one loaded are dropped. With posindex 3,
        // entries 3 to 126 move to 0 to 123, and entry 0 is then replaced by the present place.
        std::memmove(&positions[0], &positions[posindex], (size_t)(127 - posindex) * sizeof(EditPosition));
    }
    positions[0] = {postext, posline, col, line};
    posindex = 0;
}

void Edit::loadPosition(int dir) {
    if (dir == 1) {
        if (posindex >= EDIT_POSITIONS - 1) return;
        // The first step back stores the present place as entry 0, so that stepping forward can
        // return to it.
        if (posindex == 0) {
            std::memmove(&positions[1], &positions[0], 127 * sizeof(EditPosition));
            positions[0] = {postext, posline, col, line};
        }
        posindex++;
    } else {
        if (posindex <= 0) return;
        posindex--;
    }
    const EditPosition& p = positions[posindex];
    // The text may have become shorter since the place was saved, so the offset is clamped.
    postext = std::min(std::max(p.postext, 0), len);
    posline = p.posline;
    col = p.col;
    line = p.line;
}

// ---------------------------------------------------------------------------------------------
// Small text functions

int strlen2(const char* t) {
    // Stops at a newline as well as at the terminator, giving the length of the first line.
    int n = 0;
    while (t[n] && t[n] != '\n') n++;
    return n;
}

void delcar(char* t, int length, int pos) {
    if (pos >= length) {
        t[length] = 0;
        return;
    }
    std::memmove(t + pos, t + pos + 1, (size_t)(length - pos));
}

void delcars(char* t, int length, int pos, int n) {
    if (n <= 0) return;
    // A range that reaches past the end just cuts the text at pos. From "abcdef", length 6,
    // removing 2 at 1 gives "adef", and removing 5 at 4 gives "abcd".
    if (pos + n < length) std::memmove(t + pos, t + pos + n, (size_t)(length - pos - n));
    t[std::max(length - n, pos)] = 0;
}

int ed_str_char(const char* t, char c) {
    for (int i = 0; t[i]; i++)
        if (t[i] == c) return i;
    return -1;
}

int str_nbchar(const char* t, char c) { return nb_char(t, c); }

int nb_char(const char* t, char c) {
    int n = 0;
    for (; *t; t++) n += *t == c;
    return n;
}

int nb_char(const char* t, int length, char c) {
    int n = 0;
    for (int i = 0; i < length && t[i]; i++) n += t[i] == c;
    return n;
}

bool _str_fixed_match(const char* t, const char* p) { return std::strncmp(t, p, std::strlen(p)) == 0; }

// Returns the index just after the first match outside double quotes, or -1. In "if" if( with its
// quotes, looking for if gives 7: the quoted word is passed over.
int _str_match(const char* t, const char* p) {
    const size_t pl = std::strlen(p);
    bool quoted = false;
    for (int i = 0;; i++) {
        if (!quoted && std::strncmp(t + i, p, pl) == 0) return i + (int)pl;
        if (!t[i]) return -1;
        if (t[i] == '"') quoted = !quoted;
    }
}

void _str_clean(char* t) {
    int w = 0;
    for (int r = 0; t[r] && w < EDIT_LINE_SIZE - 1; r++)
        if (t[r] != '\t' && t[r] != '\n' && t[r] != '\r' && t[r] != ' ') t[w++] = t[r];
    t[w] = 0;
}

namespace {
// Defines the name order: capitals, small letters, digits, underscore. Other bytes rank -1, before
// all of these and equal to each other.
int identRank(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return 26 + c - 'a';
    if (c >= '0' && c <= '9') return 52 + c - '0';
    if (c == '_') return 62;
    return -1;
}
}  // namespace

bool lessy(unsigned char a, unsigned char b) { return identRank(a) < identRank(b); }

// A prefix comes first, and equal strings also give true, so this is not the strict order
// std::sort needs. "Zed" comes before "abc", as 25 < 26.
bool iss1lesss2(const char* a, const char* b) {
    for (int i = 0;; i++) {
        if (!a[i]) return true;
        if (!b[i]) return false;
        const int ra = identRank((unsigned char)a[i]), rb = identRank((unsigned char)b[i]);
        if (ra != rb) return ra < rb;
    }
}
