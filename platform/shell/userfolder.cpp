/*
 * Finds the folder the program runs from, prepares a per-user data folder and brings that folder
 * up to date from the bundle. InitWindowC drives it: it settles and checks the paths in local
 * buffers, makes the folders, enters the user folder, fills the path globals and then hands each
 * bundle folder to CopyDirectoryIfChanged. That walks the tree and passes regular files to
 * CopyFileIfChanged, which replaces a file only once a complete copy lies beside it. Path or
 * folder trouble in the setup stops the start with false, while trouble with a single bundle entry
 * is logged and the walk goes on.
 */
#include "platform/shell/userfolder.h"

#include "core/framestate.h"
#include "mesh/object3d.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

const char* const BUNDLE_DATA_FOLDERS[10] = {"APK",    "Banks",   "Mixamo",  "Brushes", "Edit",
                                             "Modules", "Movies", "Classes", "Fonts",   "Tutorials"};
char bundleurl[1024] = "";
char TEMPORARY_DIRECTORY_FOR_SAVING[1024] = "";
char NameOfBackGroundImage[1024] = "";
char DefaultNameOfBackGroundImage[1024] = "";
int KEYBOARD_LAYOUT = 0;
int FilesCopiedFromBundle = 0;

namespace {

constexpr size_t PATH_SIZE = 1024;

// "a/b" into out; false when it does not fit.
bool join(char* out, const char* a, const char* b) {
    // snprintf returns the length the whole text needs, without the closing zero: 1023 still fits,
    // 1024 means the text was cut short.
    int n = std::snprintf(out, PATH_SIZE, "%s/%s", a, b);
    return n >= 0 && (size_t)n < PATH_SIZE;
}

bool makeFolder(const char* path) {
    if (mkdir(path, 0700) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "kestomar: cannot make the folder '%s' (%s)\n", path, std::strerror(errno));
    return false;
}

// Makes every missing folder of the path (mode 0700).
bool makeFolders(const char* path) {
    std::string p(path);
    // Starting at 1 keeps the leading '/' from giving an empty part, and running to i == size()
    // takes in the last name. "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4.
    for (size_t i = 1; i <= p.size(); i++) {
        if (i < p.size() && p[i] != '/') continue;
        std::string part = p.substr(0, i);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) continue;
        if (!makeFolder(part.c_str())) return false;
    }
    return true;
}

// The folder that holds QVX/Kestomar: $XDG_DATA_HOME, else ~/.local/share.
bool dataHome(char* out) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative value is passed over, and the home folder is used instead.
    if (xdg && xdg[0] == '/') {
        if (std::strlen(xdg) < PATH_SIZE) {
            std::strcpy(out, xdg);
            return true;
        }
        std::fprintf(stderr, "kestomar: XDG_DATA_HOME is longer than %zu bytes\n", PATH_SIZE - 1);
        return false;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // With HOME unset or empty, the user's entry in the password database gives the home
        // folder.
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home) {
        std::fprintf(stderr, "kestomar: no home folder for the user data folder\n");
        return false;
    }
    if (!join(out, home, ".local/share")) {
        std::fprintf(stderr, "kestomar: the home folder path is longer than %zu bytes\n", PATH_SIZE - 1);
        return false;
    }
    return true;
}

// Tells a failing source from a failing destination, so that the caller's message names the right
// file.
enum class Copied { All, ReadFailed, WriteFailed };

// The first size bytes of in into out: by the kernel (copy_file_range, no copy through the
// program's memory), else by reads and writes where the file systems refuse it. Fewer bytes than
// size in the source is a failed read, as is a read error.
Copied copyBytes(int in, int out, off_t size) {
    // Grows only by bytes that have reached out. With size 0 the loop never runs and the result is
    // All, so an empty file is copied as an empty file.
    off_t done = 0;
    bool kernel = true;
    std::vector<char> buffer;
    while (done < size) {
        const size_t want = (size_t)std::min<off_t>(size - done, (off_t)1 << 30);
        if (kernel) {
            // The null offsets make the call use and advance the descriptors' own positions, which
            // is what lets read and write carry on from there.
            const ssize_t n = copy_file_range(in, nullptr, out, nullptr, want, 0);
            if (n > 0) {
                done += n;
                continue;
            }
            // Zero is the end of the source before size bytes came, as when the file shrank after
            // its size was taken.
            if (n == 0) return Copied::ReadFailed;
            // The listed errors mean the call cannot serve this pair of files, so plain reads and
            // writes get a try; another error ends the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return errno == EIO ? Copied::ReadFailed : Copied::WriteFailed;
            kernel = false;  // and on from the same offsets: nothing was copied by the failed call
        }
        if (buffer.empty()) buffer.resize(65536);
        const ssize_t n = read(in, buffer.data(), std::min(want, buffer.size()));
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return Copied::ReadFailed;
        }
        // write may take less than it was given: of 65536 bytes it may take 40000, and the next
        // turn offers the remaining 25536.
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = write(out, buffer.data() + put, (size_t)(n - put));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return Copied::WriteFailed;
            put += w;
        }
        done += n;
    }
    return Copied::All;
}

}  // namespace

void CopyFileIfChanged(const char* src, const char* dst, const char* name) {
    char from[PATH_SIZE], to[PATH_SIZE], temporary[PATH_SIZE];
    // The suffix takes 8 characters, so the destination path may have at most 1015.
    if (!join(from, src, name) || !join(to, dst, name) ||
        std::snprintf(temporary, PATH_SIZE, "%s.copying", to) >= (int)PATH_SIZE) {
        std::fprintf(stderr, "kestomar: bundle path too long, skipped: %s/%s\n", src, name);
        return;
    }
    struct stat s, d;
    if (stat(from, &s) != 0) {
        std::fprintf(stderr, "kestomar: cannot read the bundle file '%s' (skipped)\n", from);
        return;
    }
    // The copy keeps its own time of writing, so it normally counts as newer than its source and
    // is left alone at the next start. A file changed in the user folder survives while its size
    // matches and its time is not older; with another size it is replaced by the bundle's.
    if (stat(to, &d) == 0 && d.st_size == s.st_size && d.st_mtime >= s.st_mtime) return;
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        std::fprintf(stderr, "kestomar: cannot read the bundle file '%s' (skipped)\n", from);
        return;
    }
    // Lies in the destination's folder because rename cannot cross file systems. O_TRUNC clears
    // what an interrupted run may have left under this name.
    const int out = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        std::fprintf(stderr, "kestomar: cannot write '%s' (%s)\n", to, std::strerror(errno));
        close(in);
        return;
    }
    const Copied copied = copyBytes(in, out, s.st_size);
    close(in);
    bool written = copied == Copied::All;
    // close can be the first to report a failed write, so its result counts before the rename.
    if (close(out) != 0) written = false;
    if (copied == Copied::ReadFailed) {
        std::fprintf(stderr, "kestomar: cannot read the bundle file '%s' (skipped)\n", from);
        std::remove(temporary);
        return;
    }
    if (!written || std::rename(temporary, to) != 0) {
        std::fprintf(stderr, "kestomar: cannot write '%s' (%s)\n", to, std::strerror(errno));
        std::remove(temporary);
        return;
    }
    FilesCopiedFromBundle++;
}

void CopyDirectoryIfChanged(const char* src, const char* dst, const char* name) {
    // Folders still to walk, as (source, destination) pairs: an explicit stack, since the bundle
    // decides the depth.
    std::vector<std::pair<std::string, std::string>> pending;
    char from[PATH_SIZE], to[PATH_SIZE];
    if (!join(from, src, name) || !join(to, dst, name)) {
        std::fprintf(stderr, "kestomar: bundle path too long, skipped: %s/%s\n", src, name);
        return;
    }
    pending.emplace_back(from, to);
    while (!pending.empty()) {
        // Taken as a copy: the entry is popped at once, and later pushes may move the vector's
        // storage.
        std::pair<std::string, std::string> folder = pending.back();
        pending.pop_back();
        // Makes one level only, so dst must exist already. Subfolders are pushed after their
        // parent was made; when a folder fails, its whole subtree is left out.
        if (!makeFolder(folder.second.c_str())) continue;
        DIR* dir = opendir(folder.first.c_str());
        if (!dir) {
            std::fprintf(stderr, "kestomar: cannot read the bundle folder '%s' (skipped)\n", folder.first.c_str());
            continue;
        }
        while (dirent* e = readdir(dir)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            char entry[PATH_SIZE], target[PATH_SIZE];
            if (!join(entry, folder.first.c_str(), e->d_name) || !join(target, folder.second.c_str(), e->d_name)) {
                std::fprintf(stderr, "kestomar: bundle path too long, skipped: %s/%s\n", folder.first.c_str(),
                             e->d_name);
                continue;
            }
            struct stat st;
            if (lstat(entry, &st) != 0) {
                std::fprintf(stderr, "kestomar: cannot read the bundle file '%s' (skipped)\n", entry);
            } else if (S_ISREG(st.st_mode)) {
                CopyFileIfChanged(folder.first.c_str(), folder.second.c_str(), e->d_name);
            } else if (S_ISDIR(st.st_mode)) {
                // Walked after this folder is closed, so one directory stream is open at a time
                // however deep the tree goes.
                pending.emplace_back(entry, target);
            } else {
                std::fprintf(stderr, "kestomar: '%s' is neither a file nor a folder (skipped)\n", entry);
            }
        }
        closedir(dir);
    }
}

bool InitWindowC() {
    char exe[PATH_SIZE];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink adds no closing zero and cuts silently. A result that fills all 1023 bytes may be
    // cut, so 1022 is the longest path accepted.
    if (n <= 0 || (size_t)n >= sizeof exe - 1) {
        std::fprintf(stderr, "kestomar: the program's own path is unknown or longer than %zu bytes\n", PATH_SIZE - 2);
        return false;
    }
    exe[n] = 0;
    char* slash = std::strrchr(exe, '/');
    if (slash) *slash = 0;
    std::strcpy(bundleurl, exe);

    char home[PATH_SIZE], folder[PATH_SIZE], temporary[PATH_SIZE], saving[PATH_SIZE];
    if (!dataHome(home)) return false;
    // The margins cover what is appended later: "/data/Gfx/background.jp2" adds 24 characters to
    // bundleurl, and "/temporary" adds 10 to folder.
    if (std::snprintf(folder, PATH_SIZE, "%s/QVX/Kestomar", home) >= (int)PATH_SIZE ||
        std::snprintf(temporary, PATH_SIZE, "%s/QVX/Kestomar/temporary/", home) >= (int)PATH_SIZE ||
        std::snprintf(saving, PATH_SIZE, "%s/QVX/", home) >= (int)PATH_SIZE ||
        std::strlen(bundleurl) + 32 >= PATH_SIZE || std::strlen(folder) + 16 >= PATH_SIZE) {
        std::fprintf(stderr, "kestomar: the user data folder's path is longer than %zu bytes\n", PATH_SIZE - 1);
        return false;
    }
    if (!makeFolders(folder)) return false;
    // The lengths were checked above: these cannot be cut short.
    char sleeping[PATH_SIZE + 16];
    std::snprintf(sleeping, sizeof sleeping, "%s/temporary", folder);
    if (!makeFolder(sleeping)) return false;
    if (chdir(folder) != 0) {
        std::fprintf(stderr, "kestomar: cannot enter the user data folder '%s'\n", folder);
        return false;
    }
    // Set only once the folder exists and has been entered; after an earlier failure, bundleurl
    // alone may have changed.
    std::strcpy(parentdir, folder);
    std::strcpy(TEMPORARY_DIRECTORY_FOR_FILES_SLEEP_PACK, temporary);
    std::strcpy(TEMPORARY_DIRECTORY_FOR_SAVING, saving);

    char source[PATH_SIZE + 8];
    std::snprintf(source, sizeof source, "%s/data", bundleurl);
    // Needs parentdir set above. The copies report nothing back, so a folder absent from the
    // bundle does not fail the start.
    for (const char* name : BUNDLE_DATA_FOLDERS) CopyDirectoryIfChanged(source, parentdir, name);

    if (std::snprintf(NameOfBackGroundImage, sizeof NameOfBackGroundImage, "%s/data/Gfx/background.jp2", bundleurl) >=
        (int)sizeof NameOfBackGroundImage)
        return false;  // not reached: the bundle path's length was checked above
    std::strcpy(DefaultNameOfBackGroundImage, NameOfBackGroundImage);
    return true;
}
