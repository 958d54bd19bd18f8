/*
 * Finds the editor's modules, reads the element and mesh script folders, and unpacks ZIP archives
 * into a work folder. InitModules fills ModulesApp from the scene headers, and the launch
 * functions look an entry up there and hand it to startModule, which checks the rendering mode.
 * For archives, SetupZIPTempDir points the shared current_path at the work folder and unpacks
 * there, and CleanZIPtempDir restores the path and deletes the folder, so the two belong together
 * in that order. Entries that fail a check are mostly reported on stderr and skipped, and the rest
 * of the work goes on.
 */
#include "editor/modules.h"

#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/menuhooks.h"
#include "editor/modulescene.h"
#include "modelling/bumprelief.h"
#include "platform/shell/userfolder.h"
#include "scene/zor.h"
#include "script/reader_script.h"

#include <zip.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

MODULE ModulesApp[MODULES_APP];
int nModulesApp = 0;
// The names are heap blocks owned by this table: loadNames allocates them and frees them at the
// next load, so a pointer taken from here does not outlive a reload.
char* array_elements[FOLDER_NAMES] = {};
int n_array_elements = 0;
char listelement[ELEMENT_SLOTS][512] = {};
char* array_mesh_scripts[FOLDER_NAMES] = {};
int n_array_mesh_scripts = 0;
char current_path_before_zip[1024] = "";

namespace {

constexpr size_t NAME_SIZE = 1024;
// The scene header's size and the flag that an information text follows it.
constexpr int HEADER_SIZE = 360, INFO_FLAG = 336, INFO_SIZE = 4096;
// An archive entry read into memory whole: larger ones are skipped.
constexpr zip_uint64_t ZIP_ENTRY_LIMIT = (zip_uint64_t)1 << 30;

bool fits(char* out, size_t room, const char* format, const char* a, const char* b) {
    // snprintf returns the length the whole text needs, so a result of room or more means it was
    // cut. With room 8, "ab/cdefgh" needs 9 characters: the buffer holds "ab/cdef" and the answer
    // is false.
    const int n = std::snprintf(out, room, format, a, b);
    return n >= 0 && (size_t)n < room;
}

void message(const char* text) {
    std::snprintf(str_Attention, sizeof str_Attention, "%s", text);
    DialogInfos(str_Attention);
}

// The names of the folder's entries that contain `part`, in directory order.
std::vector<std::string> entriesWith(const char* folder, const char* part) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder);
    if (!dir) return names;
    while (dirent* e = readdir(dir))
        if (std::strstr(e->d_name, part)) names.push_back(e->d_name);
    closedir(dir);
    return names;
}

// A table of malloc'd 1,024-byte names rebuilt from a folder.
void loadNames(char** table, int& count, const char* folder, const char* part, bool cutExtension) {
    // The old blocks are freed before the folder is read, so a folder that cannot be opened leaves
    // an empty table, not the previous names.
    for (int i = 0; i < count; i++) {
        std::free(table[i]);
        table[i] = nullptr;
    }
    count = 0;
    for (const std::string& name : entriesWith(folder, part)) {
        if (count >= FOLDER_NAMES) {
            std::fprintf(stderr, "kestomar: more than %d names in '%s': '%s' skipped\n", FOLDER_NAMES, folder,
                         name.c_str());
            continue;
        }
        if (name.size() >= NAME_SIZE) {
            std::fprintf(stderr, "kestomar: a name of %zu bytes in '%s' skipped\n", name.size(), folder);
            continue;
        }
        // Zero-filled and longer than the name, which the check above guarantees, so the copied
        // bytes are always terminated.
        char* block = (char*)std::calloc(NAME_SIZE, 1);
        if (!block) return;
        std::memcpy(block, name.c_str(), name.size());
        if (cutExtension)
            if (char* dot = std::strrchr(block, '.')) *dot = 0;
        table[count++] = block;
    }
}

void startModule(MODULE* m) {
    // Callers pass the result of GetModuleApp straight in, which is null for a module that is not
    // installed.
    if (!m) return;
    // Rendering mode 0 takes any module, mode 1 just those whose information text has SUPERRENDU;
    // otherwise the user gets the message.
    if (Scene.RenderMode == 0 || (Scene.RenderMode == 1 && m->SUPERRENDU == 1))
        LoadZORModule(m->name, m->path, m->SHAREDTEXTURES);
    else
        message("This module can not be loaded in this rendering mode.");
}

void moduleOnTexture(const char* name) {
    MODULE* m = GetModuleApp(name);
    // Checked before the texture globals are touched, so a missing module leaves the texture
    // selection as it was.
    if (!m) return;
    SELECTED_TEXTURE = TEXTURE_NT;
    RELOAD_TEXTUREWINDOW = -1;
    startModule(m);
}

// ------------------------------------------------------------------ archives
// A name that may stand under the work folder: not absolute, no ".." part (both separators).
bool safeEntryName(const char* name) {
    if (name[0] == '/' || name[0] == '\\') return false;
    const char* part = name;
    for (const char* c = name;; c++) {
        // The end of the string closes a part just as a separator does, so a final ".." is found
        // too. "a/../b" is refused, while "a/..b" passes because its part has three characters.
        if (*c == '/' || *c == '\\' || *c == 0) {
            if (c - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*c == 0) return true;
            part = c + 1;
        }
    }
}

bool isLink(const char* path) {
    struct stat st;
    // lstat looks at the link itself, where stat would follow it. A path that does not exist
    // counts as no link.
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

// No folder between the work folder and the leaf of rel is a symbolic link (a folder left in the
// work folder could point anywhere).
bool noLinkOnTheWay(const char* root, const char* rel) {
    for (const char* c = rel; *c; c++) {
        // Each '/' ends a folder to test: for "a/b/c.txt" these are root/a and root/a/b. The leaf
        // is not tested, so a caller that wants it included adds a slash.
        if (*c != '/') continue;
        const std::string path = std::string(root) + "/" + std::string(rel, (size_t)(c - rel));
        if (isLink(path.c_str())) return false;
    }
    return true;
}

// The entry whole, or an empty vector (size refused or unreadable).
bool readEntry(zip_t* z, zip_uint64_t index, std::vector<unsigned char>& bytes) {
    zip_stat_t st;
    if (zip_stat_index(z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    if (st.size > ZIP_ENTRY_LIMIT) {
        std::fprintf(stderr, "kestomar: the archive entry '%s' is too large (%llu bytes): skipped\n", st.name,
                     (unsigned long long)st.size);
        return false;
    }
    bytes.assign((size_t)st.size, 0);
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (!f) return false;
    // An entry of zero bytes is valid and is not read at all; 0 then equals its size. A short read
    // gives false, and the vector's content must not be used.
    zip_int64_t got = bytes.empty() ? 0 : zip_fread(f, bytes.data(), bytes.size());
    zip_fclose(f);
    return got == (zip_int64_t)bytes.size();
}

// Written through a temporary file and a rename, never through a link at the leaf.
bool writeFile(const char* path, const std::vector<unsigned char>& bytes) {
    std::string temporary = std::string(path) + ".part";
    // O_NOFOLLOW makes the open fail when the temporary name is a link. Writing beside the target
    // and renaming at the end means the final name never shows a half-written file.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (ok && done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) ok = false;
        else done += (size_t)n;
    }
    // Some write errors are reported only at close, so a failure here also rejects the file.
    if (close(fd) != 0) ok = false;
    if (!ok || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool isZipName(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strlen(dot + 1) != 3) return false;
    // The case is ignored, so "scene.ZiP" matches; "scene.zipx" fails the length test above. The
    // casts matter because toupper is undefined for negative char values.
    return std::toupper((unsigned char)dot[1]) == 'Z' && std::toupper((unsigned char)dot[2]) == 'I' &&
           std::toupper((unsigned char)dot[3]) == 'P';
}

void unpack(zip_t* z) {
    const zip_int64_t n = zip_get_num_entries(z, 0);
    // Folders first: each distinct folder part ending with '/' made alone, without its slash.
    std::vector<std::string> folders;
    int overflow = 0;
    for (zip_int64_t i = 0; i < n; i++) {
        const char* name = zip_get_name(z, (zip_uint64_t)i, 0);
        if (!name || !safeEntryName(name)) continue;
        const char* a = std::strrchr(name, '/');
        const char* b = std::strrchr(name, '\\');
        const char* last = a && (!b || a > b) ? a : b;
        if (!last || *last != '/') continue;
        // Includes the slash: "a/b/c.txt" gives 4 and the part "a/b/". Folders are thus taken from
        // file names as well, and an archive without folder entries still gets them.
        const size_t length = (size_t)(last - name) + 1;
        if (length >= (size_t)ZIP_FOLDER_PART) {
            std::fprintf(stderr, "kestomar: an archive folder of %zu bytes skipped\n", length);
            continue;
        }
        const std::string part(name, length);
        bool known = false;
        for (const std::string& f : folders) known = known || f == part;
        if (known) continue;
        if ((int)folders.size() >= ZIP_FOLDER_PARTS) {
            overflow++;
            continue;
        }
        folders.push_back(part);
        char path[NAME_SIZE];
        const std::string folder = part.substr(0, part.size() - 1);
        if (!fits(path, sizeof path, "%s/%s", current_path, folder.c_str())) {
            std::fprintf(stderr, "kestomar: an archive folder's path is too long: skipped\n");
            continue;
        }
        // The slash is added so that the folder itself is tested too, not just those above it.
        if (noLinkOnTheWay(current_path, (folder + "/").c_str())) mkdir(path, 0700);
    }
    if (overflow)
        std::fprintf(stderr, "kestomar: more than %d archive folders: %d skipped\n", ZIP_FOLDER_PARTS, overflow);
    for (zip_int64_t i = 0; i < n; i++) {
        const char* name = zip_get_name(z, (zip_uint64_t)i, 0);
        // A name ending in '/' is a folder, dealt with in the first pass.
        if (!name || !name[0] || name[std::strlen(name) - 1] == '/') continue;
        if (!safeEntryName(name)) {
            std::fprintf(stderr, "kestomar: the archive entry '%s' lies outside its folder: skipped\n", name);
            continue;
        }
        char path[NAME_SIZE];
        if (std::strlen(name) >= NAME_SIZE || !fits(path, sizeof path, "%s/%s", current_path, name)) {
            std::fprintf(stderr, "kestomar: an archive entry's name or path is too long: skipped\n");
            continue;
        }
        if (!noLinkOnTheWay(current_path, name)) {
            std::fprintf(stderr, "kestomar: the archive entry '%s' would pass a link: skipped\n", name);
            continue;
        }
        std::vector<unsigned char> bytes;
        if (readEntry(z, (zip_uint64_t)i, bytes)) writeFile(path, bytes);
    }
}

}  // namespace

// ------------------------------------------------------------------ modules and folders
void InitModules() {
    nModulesApp = 0;
    char folder[NAME_SIZE];
    if (!fits(folder, sizeof folder, "%s/%s", ExecutablePath, "Modules")) return;
    RSScript reader(true);
    for (const std::string& entry : entriesWith(folder, ".zor")) {
        if (nModulesApp >= MODULES_APP) {
            std::fprintf(stderr, "kestomar: more than %d modules: '%s' skipped\n", MODULES_APP, entry.c_str());
            continue;
        }
        MODULE& m = ModulesApp[nModulesApp];
        char path[NAME_SIZE];
        if (!fits(path, sizeof path, "%s/%s", folder, entry.c_str())) {
            std::fprintf(stderr, "kestomar: a module path is too long: '%s' skipped\n", entry.c_str());
            continue;
        }
        FILE* f = std::fopen(path, "rb");
        if (!f) {
            std::fprintf(stderr, "kestomar: the module '%s' cannot be read: skipped\n", path);
            continue;
        }
        static char info[INFO_SIZE + 1];
        // The buffer is static and would otherwise still hold the previous module's text, whose
        // SUPERRENDU or SHAREDTEXTURES would then match for this one. Files with a short header or
        // no information text keep this default.
        std::snprintf(info, sizeof info, "%s", "\"null\"");
        char header[HEADER_SIZE];
        if (std::fread(header, 1, HEADER_SIZE, f) == (size_t)HEADER_SIZE && header[INFO_FLAG] != 0) {
            const size_t got = std::fread(info, 1, INFO_SIZE, f);
            // The extra byte in info's size is for this terminator when the full 4096 bytes were
            // read.
            info[got] = 0;
        }
        std::fclose(f);
        const char* title = reader.rs_str_return_guillemet(info);
        std::snprintf(m.name, sizeof m.name, "%s", title ? title : "");
        std::snprintf(m.name2, sizeof m.name2, "%s", title ? title : "");
        m.SUPERRENDU = reader.rs_str_match(info, "SUPERRENDU") ? 1 : 0;
        m.SHAREDTEXTURES = reader.rs_str_match(info, "SHAREDTEXTURES") ? 1 : 0;
        std::snprintf(m.path, sizeof m.path, "%s", path);
        // Raised last, so a file skipped earlier leaves its place to the next one.
        nModulesApp++;
    }
}

MODULE* GetModuleApp(const char* name) {
    for (int i = 0; i < nModulesApp; i++)
        if (std::strcmp(ModulesApp[i].name, name) == 0) return &ModulesApp[i];
    return nullptr;
}

void ExecuteModule(MODULE* module, char*) { startModule(module); }

void ModuleExec(int index) {
    if (index >= 0 && index < nModulesApp) startModule(&ModulesApp[index]);
}

void DoBumpMap() { moduleOnTexture("Bump Mapping"); }
// Starts the same module as DoBumpMap but leaves the selected texture unchanged.
void DoBumpMapContext() { startModule(GetModuleApp("Bump Mapping")); }
void DoLeaves() { moduleOnTexture("Leaves"); }

void LoadElementsFolder() {
    char folder[NAME_SIZE];
    if (fits(folder, sizeof folder, "%s/%s", bundleurl, "data/Elements"))
        loadNames(array_elements, n_array_elements, folder, ".3d", true);
    for (int slot = 0; slot < ELEMENT_SLOTS; slot++)
        std::snprintf(listelement[slot], sizeof listelement[slot], "%.511s",
                      slot < n_array_elements ? array_elements[slot] : "<none>");
    UpdateMainMenuC();
}

void LoadMeshScriptsFolder() {
    char folder[NAME_SIZE];
    if (fits(folder, sizeof folder, "%s/%s", bundleurl, "data/Scripts"))
        loadNames(array_mesh_scripts, n_array_mesh_scripts, folder, ".mesh", false);
}

// ------------------------------------------------------------------ the ZIP folder
const char* SetupZIPTempDir(const char* archive) {
    // Saved before current_path is redirected. A second call without CleanZIPtempDir in between
    // would save the ZIP folder itself as the path to return to.
    std::snprintf(current_path_before_zip, sizeof current_path_before_zip, "%s", current_path);
    std::snprintf(current_path, sizeof current_path, "%.1000s/ZIP", parentdir);
    mkdir(current_path, 0700);
    // A work folder that is a link would put the files wherever it points.
    if (isLink(current_path)) {
        std::fprintf(stderr, "kestomar: the ZIP folder '%s' is a link: nothing unpacked\n", current_path);
        return current_path;
    }
    int error = 0;
    zip_t* z = archive ? zip_open(archive, ZIP_RDONLY, &error) : nullptr;
    if (!z) return current_path;
    char inner[NAME_SIZE] = "";
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; i++) {
        const char* name = zip_get_name(z, (zip_uint64_t)i, 0);
        if (!name || !isZipName(name)) continue;
        std::vector<unsigned char> bytes;
        // An archive inside the archive replaces the outer one: it is written next to the work
        // folder, opened and unpacked in its stead. If it cannot be extracted, inner is emptied
        // again and the outer archive is unpacked.
        if (readEntry(z, (zip_uint64_t)i, bytes) && fits(inner, sizeof inner, "%s/%s", parentdir, "tempzip.zip") &&
            writeFile(inner, bytes)) {
            zip_close(z);
            z = zip_open(inner, ZIP_RDONLY, &error);
        } else {
            inner[0] = 0;
        }
        break;  // only the first inner archive counts
    }
    // z is null here when the inner archive was extracted but could not be opened.
    if (z) {
        unpack(z);
        zip_close(z);
    }
    // Comes after zip_close, since libzip reads from the file for as long as it is open.
    if (inner[0]) std::remove(inner);
    return current_path;
}

void CleanZIPtempDir() {
    // An empty saved path means no setup is pending. It is emptied again at the end, so a second
    // call changes nothing.
    if (!current_path_before_zip[0]) return;
    std::snprintf(current_path, sizeof current_path, "%s", current_path_before_zip);
    char folder[NAME_SIZE];
    if (fits(folder, sizeof folder, "%s/%s", parentdir, "ZIP")) remove_dir(folder);
    current_path_before_zip[0] = 0;
}

void remove_dir(const char* folder) {
    if (isLink(folder)) {
        unlink(folder);
        return;
    }
    // Folders to empty, then to delete deepest first: an explicit stack, the depth is the data's.
    std::vector<std::string> pending = {folder}, emptied;
    while (!pending.empty()) {
        const std::string dir = pending.back();
        pending.pop_back();
        // A folder is listed before its subfolders, so walking the list backwards deletes children
        // first: Z, Z/a, Z/a/b is removed as Z/a/b, Z/a, Z. rmdir needs this, as it takes only
        // empty folders.
        emptied.push_back(dir);
        DIR* d = opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = readdir(d)) {
            // Names starting with a dot are passed over, among them "." and "..", which would lead
            // the walk back to itself or up out of the folder.
            if (e->d_name[0] == '.') continue;
            const std::string path = dir + "/" + e->d_name;
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                pending.push_back(path);
            else
                unlink(path.c_str());  // a file, or a link itself (never what it points to)
        }
        closedir(d);
    }
    for (auto it = emptied.rbegin(); it != emptied.rend(); ++it) rmdir(it->c_str());
}

int isfile(const char* path) {
    struct stat st;
    // stat follows links, so a link to a regular file counts as a file; folders and missing paths
    // give 0.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

long long filetime(const char* path) {
    struct stat st;
    // 0 stands for a path that cannot be examined, so it compares as older than any file dated
    // after 1970.
    return stat(path, &st) == 0 ? (long long)st.st_mtime : 0;
}
