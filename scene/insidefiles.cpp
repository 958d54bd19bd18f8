// Files kept inside a scene: lookup by file-name part, adding, removal and the scans that collect
// the files a script text names between double quotes.
#include "scene/insidefiles.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "image/image.h"
#include "scene/stream/myfile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Keeps whole files in memory as records of a scene's InsideFiles list and writes them back to a
// folder. Disk reads go through ReadWholeFile, whose malloc block passes to the record; from then
// on the deleting functions here free it before dropping the record. LoadingInsideFile leaves the
// list's current cursor on the record it finds, and deletion works from that cursor. FilesIZOR is
// a separate list of names for display, which AddFILE refreshes through ReloadIZOR; the script
// scans and the deleting functions leave it alone.
char directory_getall[1024] = "";

// The whole file into a new block: null (and size 0) when it is not a readable regular file.
static char* ReadWholeFile(const char* path, int* size) {
    *size = 0;
    struct stat st;
    // Sizes are kept as int, so a file above 0x7fffffff bytes is refused before it is opened.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0x7fffffff) return nullptr;
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    fseek(f, 0, SEEK_END);
    long n = ftell(f);
    fseek(f, 0, SEEK_SET);
    // An empty file still gets a one-byte block, so a null result means failure and never an empty
    // file.
    char* data = n >= 0 ? static_cast<char*>(malloc(n > 0 ? (size_t)n : 1)) : nullptr;
    // A short read counts as failure: the partial block is freed and size stays 0.
    if (data && (long)fread(data, 1, (size_t)n, f) != n) {
        free(data);
        data = nullptr;
    }
    fclose(f);
    if (data) *size = (int)n;
    return data;
}

bool ZORFile::loadfromdisk(const char* path) {
    // The old block is gone before the read starts, so a failed load leaves data null and size 0,
    // not the previous content.
    free(data);
    data = ReadWholeFile(path, &size);
    return data != nullptr;
}

bool ZORfexist(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

// The names between double quotes, in order; an unterminated last one is left out, and so are
// names too long for a record.
static std::vector<std::string> QuotedNames(const char* text) {
    std::vector<std::string> names;
    const char* open = nullptr;
    for (const char* p = text; *p; p++) {
        if (*p != '"') continue;
        if (!open) {
            // Quotes pair up strictly in turn, with no escape character. The text load "a.png" "b
            // gives only a.png, while "" gives an empty name that the callers filter out.
            open = p + 1;
        } else {
            size_t len = (size_t)(p - open);
            // Strictly less, which leaves room for the closing zero in the record's name field.
            if (len < sizeof(ZORFile::name)) names.emplace_back(open, len);
            open = nullptr;
        }
    }
    return names;
}

// Adds at the end without looking for a duplicate. The record starts with null data and size 0,
// and the caller fills both in.
static ZORFile* AppendFile(ZOR* z, const char* name) {
    ZORFile* f = z->InsideFiles.InsertLast();
    memset(f->name, 0, sizeof(f->name));
    snprintf(f->name, sizeof(f->name), "%s", name);
    f->data = nullptr;
    f->size = 0;
    f->text[0] = 0;
    return f;
}

ZORFile* ZOR::LoadingInsideFile(const char* name) {
    if (!name) return nullptr;
    for (CElement<ZORFile>* e = InsideFiles.first; e; e = e->next) {
        // The cursor follows the search, so on a match it stands on the returned record, which
        // DeleteInsideFile relies on. IsInsideFile moves it too.
        InsideFiles.current = e;
        if (strcmp(TRUNK(e->data.name), name) == 0) return &e->data;
    }
    return nullptr;
}

bool ZOR::IsInsideFile(const char* name) { return LoadingInsideFile(name) != nullptr; }

bool ZOR::DeleteInsideFile(const char* name) {
    if (!LoadingInsideFile(name)) return false;
    // Valid only because the successful lookup just above left current on this record.
    ZORFile& f = InsideFiles.current->data;
    f.name[0] = 0;
    free(f.data);
    f.data = nullptr;
    InsideFiles.DeleteAndGetNext();
    return true;
}

void ZOR::SavingInsideFile(const char* name, const char* data, int size) {
    // The old record's block is freed before the new content is copied, so data must not point
    // into it. The replacement goes to the end of the list, not to the old position.
    DeleteInsideFile(name);
    ZORFile* f = AppendFile(this, name);
    f->size = size > 0 ? size : 0;
    // A size of zero or less stores an empty file with a one-byte block, as ReadWholeFile does.
    f->data = static_cast<char*>(malloc(f->size ? (size_t)f->size : 1));
    if (f->size) memcpy(f->data, data, (size_t)f->size);
}

void ZOR::DeleteAllInsideFiles() {
    for (CElement<ZORFile>* e = InsideFiles.first; e; e = e->next) {
        e->data.name[0] = 0;
        free(e->data.data);
        e->data.data = nullptr;
    }
    InsideFiles.Free();
}

void ZOR::GetAllScriptInsideFiles(const char* text) {
    if (!text || !*text) return;
    for (const std::string& name : QuotedNames(text)) {
        // Checked against the live list, so a plain file name quoted twice is added once, and a
        // file embedded earlier keeps its content.
        if (name.empty() || IsInsideFile(name.c_str())) continue;
        // No separator is inserted: with directory_getall "tex/" the name a.png is read from
        // tex/a.png. The record keeps the quoted name without the folder.
        std::string path = std::string(directory_getall) + name;
        int size = 0;
        char* data = ReadWholeFile(path.c_str(), &size);
        if (!data) continue;
        ZORFile* f = AppendFile(this, name.c_str());
        f->data = data;
        f->size = size;
    }
}

void ClearInsideFiles() {
    while (Scene.InsideFiles.first) {
        // DeleteAndGetNext acts on the cursor, so it is put back on the first record at each turn.
        Scene.InsideFiles.current = Scene.InsideFiles.first;
        ZORFile& f = Scene.InsideFiles.current->data;
        f.name[0] = 0;
        free(f.data);
        f.data = nullptr;
        Scene.InsideFiles.DeleteAndGetNext();
    }
}

int LoadInsideFilesAllFromScript(const char* text) {
    // The old files go before any new one is read, so a null text or unreadable files leave the
    // list empty with a count of 0.
    Scene.DeleteAllInsideFiles();
    int count = 0;
    for (const std::string& name : QuotedNames(text ? text : "")) {
        if (name.size() < 2) continue;
        std::string path = std::string(current_path) + "/" + name;
        int size = 0;
        char* data = ReadWholeFile(path.c_str(), &size);
        if (!data) continue;
        ZORFile* f = AppendFile(&Scene, name.c_str());
        f->data = data;
        f->size = size;
        count++;
    }
    char message[64];
    snprintf(message, sizeof(message), "%d Files Included in ZOR File.", count);
    POK_INFO(message);
    return count;
}

// ------------------------------------------------------------------ the dialog's lists

CList<IZORFile> FilesIZOR;
int nbfilezor = 0;

// A display record keeps at most 511 characters of a longer stored name (the cut is meant).
static void CopyCut(char (&dst)[512], const char* src) {
    // Taking dst as a reference to the array makes sizeof give 512; a plain pointer would give the
    // size of the pointer.
    const size_t n = strnlen(src, sizeof dst - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

static void AddDisplayRecord(const char* path) {
    FilesIZOR.cached_index = -1;
    IZORFile* r = FilesIZOR.InsertLast();
    CopyCut(r->path, path);
    // Cut from the full path and not from r->path, so a path longer than 511 characters still
    // shows its file name.
    CopyCut(r->name, TRUNK(path));
}

int IZORadd(const char* path) {
    // Copied into a string because TRUNK answers through a per-thread buffer, which the calls in
    // the loop reuse. The folder does not count: a/x.png and b/x.png are the same entry.
    const std::string name = TRUNK(path);
    for (CElement<IZORFile>* e = FilesIZOR.first; e; e = e->next)
        if (name == TRUNK(e->data.name)) return 1;
    AddDisplayRecord(path);
    return 0;
}

void ReloadIZOR() {
    FilesIZOR.Free();
    for (CElement<ZORFile>* e = Scene.InsideFiles.first; e; e = e->next) AddDisplayRecord(e->data.name);
}

bool AddFILE(const char* path) {
    const std::string name = TRUNK(path);
    for (CElement<ZORFile>* e = Scene.InsideFiles.first; e; e = e->next)
        if (name == TRUNK(e->data.name)) return false;
    int size = 0;
    char* data = ReadWholeFile(path, &size);
    if (!data) return false;
    // The record stores the path as given, folders included; lookups cut it down to the file name.
    ZORFile* f = AppendFile(&Scene, path);
    Scene.InsideFiles.cached_index = -1;
    f->data = data;
    f->size = size;
    ReloadIZOR();
    return true;
}

bool InsideFileNameSafe(const char* name) {
    if (!name || !name[0] || !strcmp(name, ".") || !strcmp(name, "..")) return false;
    // Both separators are refused on every platform.
    return !strchr(name, '/') && !strchr(name, '\\');
}

int DumpInsideFiles(const ZOR& z, const char* folder, std::vector<std::string>* failures,
                    std::vector<const ZORFile*>* done) {
    int written = 0, index = 0;
    // Names already taken by this dump, with the file that took each: a second file of the same
    // name would replace the first.
    std::map<std::string, int> taken;
    for (const CElement<ZORFile>* e = z.InsideFiles.first; e; e = e->next) {
        const char* name = TRUNK(e->data.name);
        // Counts refused records too, so the numbers in the messages are positions in the list,
        // starting at 1.
        index++;
        std::string why;
        if (!InsideFileNameSafe(name)) {
            why = std::string("the embedded file name '") + name + "' cannot name a file in a folder";
        } else if (taken.count(name)) {
            why = "embedded files " + std::to_string(taken[name]) + " and " + std::to_string(index) +
                  " are both named '" + name + "': the second is not written";
        } else {
            // The name is taken before the write is tried. With a/x.png first and b/x.png second,
            // the second is reported as a clash between 1 and 2 even if writing the first failed.
            taken[name] = index;
            const std::string path = std::string(folder) + "/" + name;
            if (IMAGE_WriteBytesAtomic(path.c_str(), "embedded file", e->data.data, (size_t)e->data.size)) {
                written++;
                // These pointers lead into z's own list and hold only while its records stay
                // there.
                if (done) done->push_back(&e->data);
            } else {
                why = "'" + path + "' could not be written";
            }
        }
        if (!why.empty() && failures) failures->push_back(why);
    }
    return written;
}
