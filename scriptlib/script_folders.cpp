// File copies, the folder listing, file names and scene headers of scripts.
#include "scriptlib/script_folders.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/framestate.h"
#include "core/log.h"
#include "image/png.h"
#include "scene/scenehead.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/storage.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_images.h"

// Gives scripts whole-file copies, a folder listing, edits of file names and the header of a scene
// file. The two copies read the source fully into memory, then hand the bytes to the guarded
// write, which swaps the destination in by rename. The listing and the header loader get the name
// of a result variable as text, look it up in the function being executed and fill that variable's
// own buffer within its length. Calls depend on shared state: current_path, the scene's inside
// files, the image slots and the edited scene's header.
bool ScriptGuardedWrite(const char* fn, const std::string& path, const std::string& bytes)
{
    std::string folder, last;
    const ScriptPathVerdict v = ScriptPathCheck(path, &folder, &last, SCRIPT_WRITES);
    if (v != SCRIPT_PATH_GRANTED) {
        if (v == SCRIPT_PATH_DENIED) ScriptRuntimeError(fn, ScriptAccessDenied(path).c_str());
        return false;
    }
    // The root folder is dropped to an empty string so that the join gives "/x" and not "//x". For
    // "/a/b.txt" the bytes go to "/a/.b.txt.part" first; being in the same folder keeps the rename
    // within one file system.
    const std::string final = (folder == "/" ? "" : folder) + "/" + last;
    const std::string temp = (folder == "/" ? "" : folder) + "/." + last + ".part";
    FILE* f = ScriptFopen(fn, temp, "wb");
    if (!f) return false;
    const bool ok = (bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    // fclose comes first so the stream is closed on every path and a failure while flushing
    // buffered bytes still counts. The rename is reached only after a complete write, so a short
    // one never replaces the old file.
    if (fclose(f) != 0 || !ok || rename(temp.c_str(), final.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

namespace {

// The text after the last '/' or '\' (searched from the end down to the second character).
std::string lastPart(const std::string& s)
{
    // Index 0 is not examined: "a/b" gives "b", but "/x" stays "/x".
    for (size_t i = s.size(); i-- > 1;)
        if (s[i] == '/' || s[i] == '\\') return s.substr(i + 1);
    return s;
}

std::string folderSlashes(std::string s)
{
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The extension as the listing compares it: after the last '.', upper case; the whole name when
// it has none.
std::string upperExt(const char* name)
{
    const char* dot = strrchr(name, '.');
    std::string e = dot ? dot + 1 : name;
    // The cast keeps bytes above 127 from reaching toupper as negative values, which is undefined.
    for (char& c : e) c = (char)toupper((unsigned char)c);
    return e;
}

// The file-name part of a name: after the last '/' at positions 1 and beyond, or the whole text.
size_t namePart(const char* s)
{
    const char* slash = strrchr(s, '/');
    return slash && slash > s ? (size_t)(slash - s) + 1 : 0;
}

}  // namespace

int script_copy_file(Variable* a)
{
    if (!a[0].text || !a[1].text) return 0;
    std::string bytes;
    // The source is complete in memory before the destination is touched, and the script gets 0
    // whether or not the copy succeeded.
    if (!ScriptReadFile("copyFile", a[0].text, &bytes)) return 0;
    ScriptGuardedWrite("copyFile", a[1].text, bytes);
    return 0;
}

int script_import_file(Variable* a)
{
    if (!a[0].text) return 0;
    std::string bytes;
    if (!ScriptReadFile("importFile", a[0].text, &bytes)) return 0;
    const std::string dest = std::string(current_path) + "/" + lastPart(a[0].text);
    if (dest.size() < 1024) ScriptGuardedWrite("importFile", dest, bytes);
    return 0;
}

int script_get_files_list(Variable* a, Program*)
{
    Fonction* f = function_in_execution;
    Variable* v = f && a[1].text ? f->QuelleVar(a[1].text) : nullptr;
    if (!v) {
        // An error already pending is left in place instead of raising a second one.
        if (SCRIPT_RUNTIME_ERROR.load()) return 0;
        return ScriptRuntimeError("listdirString", "Error in scan format variables.");
    }
    if (v->type != VAR_STRING || !v->text) return 0;
    const int size = a[2].intValue;
    const int64_t room = v->length > 0 ? v->length : 0;
    if (size <= 0 || room < size) return 0;
    std::string folder, last;
    // The guard judges a file path, so a placeholder name "_" is added; only the folder it
    // resolves to is used below.
    const std::string probe = folderSlashes(current_path[0] ? std::string(current_path) : std::string(".")) + "/_";
    const ScriptPathVerdict verdict = ScriptPathCheck(probe, &folder, &last);
    if (verdict != SCRIPT_PATH_GRANTED) {
        if (verdict == SCRIPT_PATH_DENIED) ScriptRuntimeError("listdirString", ScriptAccessDenied(current_path).c_str());
        return 0;
    }
    DIR* d = opendir(folder.c_str());
    if (!d) return 0;
    const std::string ext = a[0].text ? a[0].text : "";
    int count = 0;
    for (dirent* e; (e = readdir(d)) != nullptr;) {
        struct stat st;
        // Flag 0 follows links, so a link to a folder is skipped like a folder. An entry that
        // cannot be examined stays in the running.
        if (fstatat(dirfd(d), e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode)) continue;
        // Only the file's side is upper-cased: "PNG" matches photo.png, while "png" matches
        // nothing.
        if (upperExt(e->d_name) != ext) continue;
        // Slot number count starts at count * size. With 100 bytes and size 32, three names fit;
        // the fourth would need 128, so the loop stops. Longer names are cut to size - 1
        // characters by snprintf.
        if ((int64_t)(count + 1) * size > room) break;  // the slots are full
        snprintf(v->text + (size_t)count * size, (size_t)size, "%s", e->d_name);
        count++;
    }
    closedir(d);
    return count;
}

int script_file_add_to_inside(Variable* a)
{
    const char* path = a[0].text;
    if (!path || !ActualScene) return -1;
    std::string bytes;
    if (!ScriptReadFile("insideAddFile", path, &bytes)) return -1;
    const std::string name = lastPart(path);
    // Only last parts are compared, so "a/x.png" counts as present when "b/x.png" is stored. The
    // file was read before this, so an unreadable path gives -1 even if its name is already there.
    for (CElement<ZORFile>* e = ActualScene->InsideFiles.first; e; e = e->next)
        if (lastPart(e->data.name) == name) return 0;
    if (strlen(path) >= sizeof(ZORFile::name)) return -1;
    // malloc(0) may return null, which would make an empty file look like a failed allocation;
    // hence at least one byte.
    char* data = (char*)malloc(bytes.size() ? bytes.size() : 1);
    if (!data) return -1;
    memcpy(data, bytes.data(), bytes.size());
    ZORFile* z = ActualScene->InsideFiles.InsertLast();
    memset(z->name, 0, sizeof z->name);
    snprintf(z->name, sizeof z->name, "%s", path);
    z->data = data;
    z->size = (int)bytes.size();
    z->text[0] = 0;
    return 1;
}

int script_filename_ext(Variable* a)
{
    char* name = a[0].text;
    if (!name || a[0].length <= 0) return 0;
    // The search starts after the folders, so the dot in "v1.2/photo" does not count and an
    // extension is added, while "photo.jpg" is left alone.
    if (strchr(name + namePart(name), '.')) return 0;
    // The result is built apart because snprintf must not read from the buffer it is writing.
    char out[512];
    snprintf(out, sizeof out, "%s.%s", name, a[1].text ? a[1].text : "");
    snprintf(name, (size_t)a[0].length, "%s", out);
    return 0;
}

int script_filename_relative(Variable* a)
{
    char* name = a[0].text;
    if (!name || a[0].length <= 0) return 0;
    const size_t at = namePart(name);
    // Source and destination overlap, so memmove is needed; the extra byte carries the terminator.
    // "dir/sub/a.txt" has its name at 8 and becomes "a.txt".
    memmove(name, name + at, strlen(name + at) + 1);
    return 0;
}

int script_get_kestomar_dir(Variable* a)
{
    if (a[0].text && a[0].length > 0) snprintf(a[0].text, (size_t)a[0].length, "%s", ExecutablePath);
    return 0;
}

namespace {

// zorLoadHeader and zorLoadHeaderFullPath: the scene file's comment into svar's text (cut to its
// storage), its thumbnail (16 x 16 zero pixels when it has none or it does not decode) into image
// slot img, its header into the edited scene's. A file stored inside the scene is read from its
// bytes. 0, and nothing changed, when svar names no text, img is outside the slots, the file is
// refused or missing, or it ends before what its header announces.
int zorHeader(Variable* a, bool asGiven, const char* fn)
{
    Fonction* f = function_in_execution;
    Variable* v = f && a[2].text ? f->QuelleVar(a[2].text) : nullptr;
    const int img = a[1].intValue;
    if (!v || v->type != VAR_STRING || !v->text || !a[0].text || img < 0 || img >= SCRIPT_IMAGES) return 0;
    SceneFileHead head;
    // The inside files are searched with the name exactly as given, for both built-ins; asGiven
    // matters only for the disk path.
    ZORFile* inside = ActualScene ? ActualScene->LoadingInsideFile(a[0].text) : nullptr;
    bool read = false;
    if (inside && inside->data) {
        read = ReadSceneFileHead(inside->data, inside->size, &head);
    } else {
        const std::string path = asGiven ? std::string(a[0].text) : std::string(current_path) + "/" + folderSlashes(a[0].text);
        FILE* file = ScriptFopen(fn, path, "rb");
        if (!file) return 0;
        read = ReadSceneFileHead(file, &head);
        fclose(file);
    }
    if (!read) return 0;
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    if (!head.thumbnail.empty()) READ_PNG_FROM_MEM(head.thumbnail.data(), (int)head.thumbnail.size(), &image, 0);
    // The fallback is settled before anything shared changes, so a failed allocation can still
    // return 0 with the scene, text and slot untouched. Freeing covers a decode that left a buffer
    // with unusable dimensions.
    if (!image.data || image.X <= 0 || image.Y <= 0) {
        free(image.data);
        image = {(unsigned char*)calloc(16 * 16 * 4, 1), 16, 16, 1, 0};
        if (!image.data) return 0;
    }
    memcpy(Scene.FileHeader, head.header, sizeof head.header);
    const int64_t room = TextBound(v);
    if (room > 0) {
        // One byte is kept for the terminator: with room 10 and a 25-character comment, 9
        // characters are copied and the zero goes to index 9.
        const size_t n = head.comment.size() < (size_t)room - 1 ? head.comment.size() : (size_t)room - 1;
        memcpy(v->text, head.comment.data(), n);
        v->text[n] = 0;
    }
    // The slot's old pixels are released before the new ones take their place; from here the slot
    // holds the buffer, so it is not freed in this function.
    free(images[img].data);
    images[img] = image;
    return 1;
}

}  // namespace

int script_zor_header(Variable* a) { return zorHeader(a, false, "zorLoadHeader"); }
int script_zor_header_fullpath(Variable* a) { return zorHeader(a, true, "zorLoadHeaderFullPath"); }
