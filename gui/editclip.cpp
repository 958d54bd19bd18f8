// The text clipboard of the editors over the shell's clipboard, the script editor's cut, copy and
// paste (the template paste into the entry functions among them) and the right-click context of
// the word under the mouse.
#include "gui/edit.h"

#include "core/files.h"
#include "gui/editinternal.h"
#include "platform/shell/clipboard.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace editdetail;

void SetClip(const char* t, int n) {
    // Each newline goes out as CR LF; what would not fit the scratch is cut.
    std::string scratch;
    scratch.reserve((size_t)std::min<long long>(2LL * std::max(n, 0) + 1, EDIT_TEXT_SIZE));
    for (int i = 0; i < n && t[i]; i++) {
        const size_t need = t[i] == '\n' ? 2 : 1;
        if (scratch.size() + need > (size_t)EDIT_TEXT_SIZE - 1) break;
        if (t[i] == '\n') scratch += '\r';
        scratch += t[i];
    }
    SetClipBoard(scratch.c_str());
}

int GetClip(char* dst, int capacity) {
    char* s = GetClipBoard();
    int n = 0;
    if (s) {
        for (const unsigned char* p = (const unsigned char*)s; *p && n < capacity - 1; p++) {
            const unsigned char c = *p;
            const bool keep = c >= 128 || c == '\n' || c == '\t' || (c >= 32 && c < 127 && c != '`' && c != '~');
            if (keep) dst[n++] = (char)c;
        }
        std::free(s);
    }
    if (capacity > 0) dst[n] = 0;
    return n;
}

bool matching(const char* s, const char* t, int off) {
    const size_t n = std::strlen(s);
    for (size_t i = 0; i < n; i++)
        if (t[off + i] != s[i]) return false;
    return true;
}

int offsetaccolade(const char* t, int pos, int n) {
    int i = pos;
    while (i < n - 1 && t[i] != '{') i++;
    if (i >= n - 1 || t[i] != '{') return -1;
    int depth = 0;
    for (i++; i < n; i++) {
        if (t[i] == '{') depth++;
        else if (t[i] == '}' && --depth < 0) return i;
    }
    return -1;
}

void Edit::insertBytes(const char* bytes, int n) {
    if (fieldactive) {
        for (int i = 0; i < n; i++) InsertCar((unsigned char)bytes[i], -1);
        return;
    }
    // A paste that would pass the block is refused whole.
    if (n <= 0 || !makeRoom(n)) return;
    postext = std::min(std::max(postext, 0), len);
    noteChange(postext, postext, n);
    std::memmove(text + postext + n, text + postext, (size_t)(len - postext + 1));
    std::memcpy(text + postext, bytes, (size_t)n);
    postext += n;
    len += n;
}

void Edit::pasteBytes(const char* bytes, int n) {
    insertBytes(bytes, n);
    analyse();
}

namespace {
// The clipboard gets the letters the editor shows: internal accent codes go out as Latin-1, so that
// a paste (which turns them back) gives the same text.
void publish(const char* clip, int n) {
    std::string out(clip, (size_t)n);
    for (char& c : out) {
        const unsigned char* hit = std::find(accentin, accentin + ACCENT_COUNT, (unsigned char)c);
        if (hit != accentin + ACCENT_COUNT) c = (char)accentout[hit - accentin];
    }
    SetClip(out.data(), n);
}
}  // namespace

void Edit::Copy() {
    if (selection()) {
        cliplen = selend - selstart;
        std::memcpy(clip, text + selstart, (size_t)cliplen);
        clip[cliplen] = 0;
    }
    publish(clip, cliplen);
    copyflag = 1;
}

void Edit::Cut() {
    if (selection()) {
        backupundo();
        cliplen = selend - selstart;
        std::memcpy(clip, text + selstart, (size_t)cliplen);
        clip[cliplen] = 0;
        DeleteCar(1);
    }
    publish(clip, cliplen);
    copyflag = 1;
}

void Edit::Paste() {
    const bool selected = selection();
    backupundo();
    if (selected) DeleteCar(1);
    const int n = GetClip(clip, EDIT_TEXT_SIZE);
    if (n == 0) return;
    // Latin-1 letters of the editor's accent table become its internal codes, as typed ones do.
    for (int i = 0; i < n; i++) {
        const unsigned char* hit = std::find(accentout, accentout + ACCENT_COUNT, (unsigned char)clip[i]);
        if (hit != accentout + ACCENT_COUNT) clip[i] = (char)accentin[hit - accentout];
    }
    cliplen = n;
    pasteBytes(clip, n);
}

void Edit::Paste(const char* t) {
    const bool selected = selection();
    backupundo();
    if (selected) DeleteCar(1);
    if (t && t[0]) pasteBytes(t, (int)std::strlen(t));
}

void Edit::Paste(const char** pieces) { Paste(pieces, nullptr); }

void Edit::placePiece(const char* head, const char* piece, const char* tail) {
    std::string s = head ? head : "";
    s += piece;
    if (tail) s += tail;
    insertBytes(s.data(), (int)s.size());
    // Each piece's lines are read at once (the pieces go far apart, one range would span the
    // text between them), and the tables brought up to them when the lines reach no further;
    // else they are built after the last.
    rereadLines();
    keepTables();
}

void Edit::Paste(const char** pieces, const char* name) {
    const bool selected = selection();
    backupundo();
    if (selected) DeleteCar(1);
    const bool named = name && name[0];
    auto header = [&](const char* format) {
        char h[EDIT_LINE_SIZE];
        std::snprintf(h, sizeof h, format, name);
        return std::string(h);
    };
    const char* end = named ? "#end\n" : nullptr;
    // The pieces are placed by the text alone (the entries found by their names and braces, the
    // first line holding a name found from the tables while they are current); the analysis ends
    // after the last.
    if (pieces[0]) placePiece(named ? header("\n#section %s\n").c_str() : nullptr, pieces[0], end);
    for (int e = 0; e < 3; e++) {
        if (!pieces[1 + e]) continue;
        const int at = entryOffset(e);
        const int brace = at >= 0 ? offsetaccolade(text, at, len) : -1;
        if (brace < 0) continue;
        postext = brace;
        placePiece(nullptr, pieces[1 + e], nullptr);
    }
    if (pieces[4]) {
        const int at = entryOffset(0);
        const int brace = at >= 0 ? offsetaccolade(text, at, len) : -1;
        if (brace >= 0) {
            postext = std::min(brace + 2, len);
            std::string head = named ? header("\n#section %s FUNCS\n") : std::string();
            if (!fieldactive) head += "\n";
            placePiece(head.c_str(), pieces[4], end);
        }
    }
    if (pieces[5]) {
        if (const int at = entryOffset(0); at >= 0) {
            // Back to the nearest "void" before the entry; without one, the text's start.
            int p = at - 4;
            while (p > 0 && std::strncmp(text + p, "void", 4) != 0) p--;
            postext = p > 0 ? p - 1 : 0;
            const std::string head =
                named ? header(pieces[0] ? "\n#section %s INIT\n" : "\n#section %s\n") : std::string();
            placePiece(head.c_str(), pieces[5], end);
        }
    }
    analyse();
}

int Edit::menuContextAt(int offset) {
    menuContext = 0;
    menuword[0] = 0;
    if (offset < 0 || offset >= len) return menuContext;
    auto wordChar = [](unsigned char c) { return isIdent(c) || c == '.' || c == '/'; };
    if (!wordChar((unsigned char)text[offset])) return menuContext;
    int a = offset, b = offset + 1;
    while (a > 0 && wordChar((unsigned char)text[a - 1])) a--;
    while (b < len && wordChar((unsigned char)text[b])) b++;
    copyCut(menuword, EDIT_LINE_SIZE, text + a, b - a);
    const char after = b < len ? text[b] : 0;
    if (after == '$' || (after == '(' && Okish(menuword))) {
        menuContext = 1;
    } else if (after == '"') {
        static const char* const KINDS[] = {"SHD", "OGG", "WAV", "SND", "PNG", "TGA", "JP2", "J2K", "GIF", "MOVIE"};
        const char* ext = std::strchr(menuword, '.') ? getExt(menuword) : "";
        for (const char* k : KINDS)
            if (std::strcmp(ext, k) == 0) menuContext = 2;
    }
    return menuContext;
}

void Edit::menuContextStart() {
    if (menuContext == -1 || menuContext == -2) menuContext = -menuContext;
    else if (menuContext != 1 && menuContext != 2) menuContext = 0;
}

void Edit::menuContextEnd() {
    if (selection()) menuContext = menuContext != 0 ? -menuContext : -666;
    else if (copyflag) menuContext = -555;
}
