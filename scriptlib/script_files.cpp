// Script files and their handle table.
#include "scriptlib/script_files.h"

#include "core/files.h"
#include "core/framestate.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_vars.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mesh/object3d.h"
#include "platform/shell/userfolder.h"
#include "script/fonction.h"

WARPFILE* fs[SCRIPT_FILES] = {nullptr};
int nfs = 0;
char TEMPORARY_DIRECTORY_FOR_SAVING_NAMED[4096] = "";

namespace {

constexpr size_t MAX_PATH = 1023;

std::string slashes(std::string s)
{
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The file through the path guard, its size measured; null when refused or not opened.
WARPFILE* guardedOpen(const char* fn, const std::string& path, const char* mode)
{
    FILE* f = ScriptFopen(fn, path, mode);
    return f ? WARPwrap(f) : nullptr;
}

// How a built-in resolves its name: the current folder, the named temporary folder, as given.
enum Rule { IN_FOLDER, IN_TEMPORARY, AS_GIVEN };

std::string resolve(const char* name, Rule rule)
{
    if (rule == IN_TEMPORARY && TEMPORARY_DIRECTORY_FOR_SAVING_NAMED[0])
        return std::string(TEMPORARY_DIRECTORY_FOR_SAVING_NAMED) + name;
    if (rule == AS_GIVEN) return slashes(name);
    return slashes(std::string(current_path) + "/" + name);
}

int open(const char* fn, const char* name, int mode, Rule rule)
{
    if (!name) return -1;
    const std::string path = resolve(name, rule);
    if (path.size() > MAX_PATH || nfs < 0 || nfs >= SCRIPT_FILES) return -1;
    WARPFILE* wf = nullptr;
    if (mode == FILE_WRITE) {
        wf = guardedOpen(fn, path, "wb");
    } else if (mode == FILE_READ) {
        ZORFile* inside = ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr;
        if (inside && inside->data) {
            wf = WARPfopenMem(inside->data, "rb", inside->size);
        } else {
            wf = guardedOpen(fn, path, "rb");
            if (!wf && errno == ENOENT) {
                char message[1200];
                std::snprintf(message, sizeof message, "Error file \"%s\"does not exist.", path.c_str());
                ScriptRuntimeError(fn, message);
                return -1;
            }
        }
    }
    if (!wf) return -1;
    fs[nfs] = wf;
    return nfs++;
}

}  // namespace

WARPFILE* WARPwrap(FILE* f)
{
    WARPFILE* wf = new WARPFILE;
    wf->file = f;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        wf->size = size > 0 ? size : 0;
    }
    std::fseek(f, 0, SEEK_SET);
    return wf;
}

WARPFILE* ScriptFile(int n) { return n >= 0 && n < SCRIPT_FILES ? fs[n] : nullptr; }

int script_file_open(Variable* a) { return open("fileOpen", a[0].text, a[1].intValue, IN_FOLDER); }
int script_file_open_path(Variable* a) { return open("fileOpenPath", a[0].text, a[1].intValue, AS_GIVEN); }
int script_file_open_temp(Variable* a) { return open("fileOpenTemporary", a[0].text, a[1].intValue, IN_TEMPORARY); }

int script_file_close(Variable* a)
{
    const int h = a[0].intValue;
    if (!ScriptFile(h)) return ScriptRuntimeError("fileClose", "Problem accessing file.");
    WARPfclose(fs[h]);
    for (int k = h; k + 1 < SCRIPT_FILES; k++) fs[k] = fs[k + 1];
    fs[SCRIPT_FILES - 1] = nullptr;
    if (nfs > 0) nfs--;
    return 0;
}

// ---- Reading and writing through a handle ----

namespace {

// The bytes a handle holds without reading further, [*b, *e): a memory image's rest, or a file's
// read-ahead, refilled from the stream when it is used up. False at the end. (The handle table is
// the script thread's alone: the stream's own lock is not needed.)
bool window(WARPFILE* f, const unsigned char** b, const unsigned char** e)
{
    if (!f->file) {
        if (!f->data || f->position >= f->size) return false;
        *b = f->data + f->position;
        *e = f->data + f->size;
        return true;
    }
    if (f->ahead >= f->aheadEnd) {
        if (!f->buffer) f->buffer = (unsigned char*)std::malloc((size_t)WARP_AHEAD_BYTES);
        if (!f->buffer) return false;
        f->ahead = 0;
        f->aheadEnd = (long)fread_unlocked(f->buffer, 1, (size_t)WARP_AHEAD_BYTES, f->file);
        if (f->aheadEnd <= 0) {
            f->aheadEnd = 0;
            return false;
        }
    }
    *b = f->buffer + f->ahead;
    *e = f->buffer + f->aheadEnd;
    return true;
}

// Moves past n bytes of the window.
void advance(WARPFILE* f, long n)
{
    if (f->file) f->ahead += n;
    else f->position += n;
}

// The next byte of a handle, or -1 at its end.
int getch(WARPFILE* f)
{
    const unsigned char *b, *e;
    if (!window(f, &b, &e)) return -1;
    advance(f, 1);
    return *b;
}

// Gives back the read-ahead of a file: the stream stands where the handle's reader does.
void settle(WARPFILE* f)
{
    if (f->file && f->aheadEnd > f->ahead) std::fseek(f->file, f->ahead - f->aheadEnd, SEEK_CUR);
    f->ahead = f->aheadEnd = 0;
}

bool isLineEnd(int c) { return c == 13 || c == 10; }
bool isBlank(int c) { return c == 13 || c == 10 || c == 9 || c == 32; }

// The first line end of [b, e), or e: the LF found by memchr, then a CR before it.
const unsigned char* lineEnd(const unsigned char* b, const unsigned char* e)
{
    const void* lf = std::memchr(b, 10, (size_t)(e - b));
    const unsigned char* end = lf ? (const unsigned char*)lf : e;
    const void* cr = std::memchr(b, 13, (size_t)(end - b));
    return cr ? (const unsigned char*)cr : end;
}

const unsigned char* blank(const unsigned char* b, const unsigned char* e)
{
    while (b < e && !isBlank(*b)) b++;
    return b;
}

// Up to SCRIPT_LINE_MAX bytes before the first separator, then the run of separators that
// follows, consumed; a longer line is cut there and its rest is the next line.
template <bool (*separator)(int), const unsigned char* (*find)(const unsigned char*, const unsigned char*)>
std::string readUntil(WARPFILE* f)
{
    std::string line;
    const unsigned char *b, *e;
    while (window(f, &b, &e)) {
        const unsigned char* q = find(b, e);
        if (q > b) {
            if (line.size() == (size_t)SCRIPT_LINE_MAX) return line;
            const size_t room = (size_t)SCRIPT_LINE_MAX - line.size();
            const size_t take = (size_t)(q - b) < room ? (size_t)(q - b) : room;
            line.append((const char*)b, take);
            advance(f, (long)take);
            if (b + take < q) return line;
            if (q == e) continue;  // the line goes on in the next window
        }
        // At a separator (the reader stands at q): its whole run, over windows.
        const unsigned char* p = q;
        for (;;) {
            const unsigned char* from = p;
            while (p < e && separator(*p)) p++;
            advance(f, (long)(p - from));
            if (p < e || !window(f, &b, &e)) return line;
            p = b;
        }
    }
    return line;
}

}  // namespace

std::string readstrln(WARPFILE* f) { return readUntil<isLineEnd, lineEnd>(f); }
std::string readstrlnspace(WARPFILE* f) { return readUntil<isBlank, blank>(f); }

std::string readstrz(WARPFILE* f)
{
    std::string s;
    int c;
    while ((int)s.size() < SCRIPT_STRZ_MAX && (c = getch(f)) > 0) s += (char)c;
    return s;
}

bool WARPfwrite(const void* src, long n, WARPFILE* f)
{
    if (!f || !f->file || n < 0) return false;
    settle(f);
    return n == 0 || std::fwrite(src, 1, (size_t)n, f->file) == (size_t)n;
}

long WARPftell(WARPFILE* f) { return f->file ? std::ftell(f->file) - (f->aheadEnd - f->ahead) : f->position; }

void WARPfseek(WARPFILE* f, long pos)
{
    f->ahead = f->aheadEnd = 0;
    if (f->file) std::fseek(f->file, pos, SEEK_SET);
    else f->position = pos;
}

void WARPsettle(WARPFILE* f) { settle(f); }

namespace {

Variable* named(const char* name)
{
    Fonction* fn = function_in_execution;
    return fn && name ? fn->QuelleVar(name) : nullptr;
}

// Copies text into a string variable, cut to its declared size (and terminated within it).
void setText(Variable* v, const std::string& text)
{
    if (!v || v->type != VAR_STRING || !v->text) return;
    if (v->length <= 0) return;
    const size_t n = text.size() < (size_t)v->length - 1 ? text.size() : (size_t)v->length - 1;
    memcpy(v->text, text.data(), n);
    v->text[n] = 0;
}

// The characters of a string variable up to its terminator, within its buffer.
size_t textLength(const Variable* v)
{
    if (!v->text) return 0;
    return v->length > 0 ? strnlen(v->text, (size_t)v->length) : strlen(v->text);
}

// The bytes of a variable as fileRead and fileWrite move them: its storage and length.
bool storage(Variable* v, void** p, long* n)
{
    switch (v->type) {
        case VAR_INT: *p = &v->intValue; *n = 4; return true;
        case VAR_FLOAT: *p = &v->floatValue; *n = 4; return true;
        case VAR_INT_ARRAY:
            *p = v->intData;
            *n = v->intData && v->length > 0 ? 4L * v->length * (v->dim2 > 0 ? v->dim2 : 1) : 0;
            return *p != nullptr;
        case VAR_FLOAT_ARRAY:
            *p = v->floatData;
            *n = v->floatData && v->length > 0 ? 4L * v->length * (v->dim2 > 0 ? v->dim2 : 1) : 0;
            return *p != nullptr;
        case VAR_BLOCK:
            *p = v->floatData;
            *n = v->floatData && v->length > 0 ? v->length : 0;
            return *p != nullptr;
        default: return false;
    }
}

int problem(const char* fn) { return ScriptRuntimeError(fn, "Problem accessing file."); }

// A file's size by the rule of the existence tests: an inside file of the bare name first (unless
// asked not to), then the guarded disk file; -1 when absent or refused.
int existing(const char* name, const std::string& path, bool inside)
{
    if (!name) return -1;
    if (inside && ActualScene) {
        ZORFile* z = ActualScene->LoadingInsideFile(name);
        if (z && z->data) return z->size;
    }
    if (path.size() > MAX_PATH || !ScriptFileExists(path)) return -1;
    const int fd = ScriptOpen("fileExists", path, O_RDONLY);
    if (fd < 0) return -1;
    struct stat st;
    const int size = fstat(fd, &st) == 0 ? (int)(st.st_size > 0x7fffffff ? 0x7fffffff : st.st_size) : -1;
    close(fd);
    return size;
}

}  // namespace

int script_set_current_path(Variable* a)
{
    if (!a[0].text) return -1;
    const std::string dir = a[0].text;
    if (dir.size() >= sizeof current_path) return -1;
    // The folder itself must be granted: a file in it is checked.
    std::string folder, last;
    if (!dir.empty() && ScriptPathCheck(slashes(dir) + "/_", &folder, &last) == SCRIPT_PATH_DENIED)
        return ScriptRuntimeError("setCurrentPath", ScriptAccessDenied(dir).c_str());
    snprintf(current_path, sizeof current_path, "%s", dir.c_str());
    snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%s", dir.c_str());
    return 0;
}

int script_file_temp(Variable* a)
{
    if (!a[0].text) return -1;
    const std::string name = a[0].text;
    const std::string path = std::string(TEMPORARY_DIRECTORY_FOR_SAVING) + name;
    // The script's own data folder: one plain name beside the user data folder, made here; any
    // other name names none.
    TEMPORARY_DIRECTORY_FOR_SAVING_NAMED[0] = 0;
    SCRIPT_DATA_FOLDER.clear();
    const bool plain = TEMPORARY_DIRECTORY_FOR_SAVING[0] == '/' && !name.empty() && name != "." && name != ".." &&
                       name.find_first_of("/\\") == std::string::npos && path.size() + 1 < sizeof TEMPORARY_DIRECTORY_FOR_SAVING_NAMED;
    if (plain) mkdir(path.c_str(), 0700);  // an existing folder is kept
    struct stat st;
    if (!plain || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ScriptDataFolderAllowed(path))
        return ScriptRuntimeError("fileTemporary", ScriptAccessDenied(path).c_str());
    snprintf(TEMPORARY_DIRECTORY_FOR_SAVING_NAMED, sizeof TEMPORARY_DIRECTORY_FOR_SAVING_NAMED, "%s/", path.c_str());
    SCRIPT_DATA_FOLDER = path;
    return 0;
}

int script_filename_temporary(Variable* a)
{
    if (!a[0].text || a[0].length <= 0) return 0;
    snprintf(a[0].text, (size_t)a[0].length, "%s%s", TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK, a[1].text ? a[1].text : "");
    return 0;
}

int script_file_exist(Variable* a) { return existing(a[0].text, a[0].text ? resolve(a[0].text, IN_FOLDER) : "", true); }
int script_file_temp_exist(Variable* a)
{
    return existing(a[0].text, a[0].text ? resolve(a[0].text, IN_TEMPORARY) : "", true);
}
int script_file_exist_full(Variable* a) { return existing(a[0].text, a[0].text ? a[0].text : "", false); }

int script_file_gets(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("fileGetS");
    Variable* v = named(a[1].text);
    if (v && v->type == VAR_STRING) setText(v, readstrln(f));
    return 0;
}

int script_file_scan(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("fileScan");
    Variable* v = named(a[1].text);
    if (v && v->type == VAR_STRING) setText(v, readstrlnspace(f));
    return 0;
}

int script_file_puts(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("filePutS");
    Variable* v = named(a[1].text);
    if (!v || v->type != VAR_STRING) return 0;
    static const char crlf[2] = {13, 10};
    if (!WARPfwrite(v->text ? v->text : "", (long)textLength(v), f) || !WARPfwrite(crlf, 2, f)) return -1;
    return 0;
}

int script_file_read(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("fileRead");
    Variable* v = named(a[1].text);
    if (!v) return 0;
    if (v->type == VAR_STRING) {
        setText(v, readstrz(f));
        return 0;
    }
    void* p;
    long n;
    if (storage(v, &p, &n)) WARPfread(p, 1, n, f);
    return 0;
}

int script_file_write(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("fileWrite");
    Variable* v = named(a[1].text);
    if (!v) return 0;
    if (v->type == VAR_STRING) return WARPfwrite(v->text ? v->text : "", (long)textLength(v) + (v->text ? 1 : 0), f) ? 0 : -1;
    void* p;
    long n;
    if (storage(v, &p, &n) && !WARPfwrite(p, n, f)) return -1;
    return 0;
}

namespace {

// The bytes of a string variable's buffer that a block may move: min(size, its buffer); -1 for
// other kinds.
long blockBytes(Variable* v, int size)
{
    if (!v || v->type != VAR_STRING || !v->text || size <= 0) return -1;
    const long room = v->length > 0 ? v->length : (long)strlen(v->text) + 1;
    return size < room ? size : room;
}

}  // namespace

int script_file_block_read(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("blockRead");
    Variable* v = named(a[1].text);
    const long n = blockBytes(v, a[2].intValue);
    if (n > 0) WARPfread(v->text, 1, n, f);
    return 0;
}

int script_file_block_write(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("blockWrite");
    Variable* v = named(a[1].text);
    const long n = blockBytes(v, a[2].intValue);
    if (n > 0 && !WARPfwrite(v->text, n, f)) return -1;
    return 0;
}

int script_file_read_str(Variable* a)
{
    const char* name = a[0].text;
    if (!name) return -1;
    const std::string path = resolve(name, IN_FOLDER);
    std::string bytes;
    ZORFile* z = ActualScene ? ActualScene->LoadingInsideFile(name) : nullptr;
    if (z && z->data) {
        bytes.assign(z->data, (size_t)(z->size > 0 ? z->size : 0));
    } else {
        if (path.size() > MAX_PATH) return -1;
        errno = 0;
        if (!ScriptReadFile("fileReadText", path, &bytes)) {
            if (errno == ENOENT) {
                char message[600];
                std::snprintf(message, sizeof message, "Error file \"%s\"does not exist.", path.c_str());
                ScriptRuntimeError("fileReadText", message);
            }
            return -1;
        }
    }
    Variable* v = named(a[1].text);
    if (v && v->type == VAR_STRING && v->text && v->length > 0)
        memcpy(v->text, bytes.data(), bytes.size() < (size_t)v->length ? bytes.size() : (size_t)v->length);
    return bytes.size() > 0x7fffffff ? 0x7fffffff : (int)bytes.size();
}

int script_file_seek(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("fileSeek");
    if (a[1].intValue < 0) return -1;
    WARPfseek(f, a[1].intValue);
    return 0;
}

int script_file_size(Variable* a)
{
    WARPFILE* f = ScriptFile(a[0].intValue);
    if (!f) return problem("fileSize");
    return (int)f->size;
}
