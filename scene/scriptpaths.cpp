// The folders a script may use: the check of a path and the guarded open.
#include "scene/scriptpaths.h"

#include "core/framestate.h"
#include "scene/virtualobjects.h"
#include "script/runtime_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

std::vector<std::string> SCRIPT_ALLOWED_DIRS;
std::string SCRIPT_RUN_FOLDER;
std::string SCRIPT_DATA_FOLDER;

namespace {

// Longer paths are refused (the built-ins' buffers hold 1,023 characters).
constexpr size_t SCRIPT_PATH_MAX = 1023;

// The real path of an existing folder; empty when it does not resolve.
std::string realFolder(const std::string& path)
{
    if (path.empty() || path.size() > SCRIPT_PATH_MAX) return std::string();
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return std::string();
    struct stat st;
    if (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    return resolved;
}

// The path made absolute against the working folder, "." and ".." taken by their letters;
// empty when the working folder is unknown.
std::string lexical(const std::string& path)
{
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return std::string();
        whole = std::string(cwd) + "/" + whole;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= whole.size()) {
        size_t j = whole.find('/', i);
        if (j == std::string::npos) j = whole.size();
        const std::string part = whole.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? std::string("/") : out;
}

bool within(const std::string& path, const std::string& root)
{
    if (root.empty()) return false;
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// The granted folders: each as given (by letters) and resolved (its real path). A folder that
// does not resolve grants nothing; an empty name never stands for the working folder.
struct Root {
    std::string letters, real;
    bool writes;    // a script may write there
    bool explicit_; // named by --allow-dir: granted even inside the user data folder
};

// The user data folder, once the shell set it (a whole path; "." before).
std::string userFolder() { return parentdir[0] == '/' ? std::string(parentdir) : std::string(); }

std::vector<Root> roots()
{
    struct Named {
        std::string name;
        bool writes, explicit_;
    };
    std::vector<Named> named;
    named.push_back({SCRIPT_RUN_FOLDER.empty() ? std::string(str_directory_zor) : SCRIPT_RUN_FOLDER, true, false});
    named.push_back({SCRIPT_DATA_FOLDER, true, false});
    named.push_back({userFolder(), false, false});
    for (const std::string& d : SCRIPT_ALLOWED_DIRS) named.push_back({d, true, true});
    std::vector<Root> out;
    for (const Named& n : named) {
        if (n.name.empty()) continue;
        Root r{lexical(n.name), realFolder(n.name), n.writes, n.explicit_};
        if (!r.real.empty()) out.push_back(r);
    }
    return out;
}

// Whether a folder (letters or real path) may take a script's writes by the grants.
bool writable(const std::string& at, const std::vector<Root>& granted, bool byLetters)
{
    const std::string user = userFolder();
    const std::string userReal = realFolder(user);
    const bool inUser = (!user.empty() && within(at, lexical(user))) || (!userReal.empty() && within(at, userReal));
    for (const Root& r : granted) {
        if (!r.writes) continue;
        const bool inside = within(at, r.real) || (byLetters && within(at, r.letters));
        if (inside && (!inUser || r.explicit_)) return true;
    }
    return false;
}

void deny(const char* fn, const std::string& path)
{
    errno = EACCES;
    if (fn) ScriptRuntimeError(fn, ScriptAccessDenied(path).c_str());
}

}  // namespace

std::string ScriptAccessDenied(const std::string& path)
{
    // The error text is copied whole; a path longer than a line is cut.
    std::string shown;
    for (char c : path) {
        if (shown.size() >= 512) break;
        shown += c ? c : '?';
    }
    return "Access denied: " + shown + ".";
}

ScriptPathVerdict ScriptPathCheck(const std::string& path, std::string* folder, std::string* last, ScriptPathUse use)
{
    if (path.empty() || path.size() > SCRIPT_PATH_MAX || path.find('\0') != std::string::npos) return SCRIPT_PATH_DENIED;
    const size_t cut = path.find_last_of('/');
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    std::string parent = cut == std::string::npos ? std::string(".") : path.substr(0, cut);
    if (cut == 0) parent = "/";
    if (name.empty() || name == "." || name == ".." || name.size() > NAME_MAX) return SCRIPT_PATH_DENIED;
    const std::vector<Root> granted = roots();
    const std::string real = realFolder(parent);
    if (real.empty()) {
        // No such folder: missing when its letters stay inside, else refused.
        const std::string letters = lexical(parent);
        if (letters.empty()) return SCRIPT_PATH_DENIED;
        if (use == SCRIPT_WRITES) return writable(letters, granted, true) ? SCRIPT_PATH_MISSING : SCRIPT_PATH_DENIED;
        for (const Root& r : granted)
            if (within(letters, r.letters) || within(letters, r.real)) return SCRIPT_PATH_MISSING;
        return SCRIPT_PATH_DENIED;
    }
    bool ok = false;
    if (use == SCRIPT_WRITES) {
        ok = writable(real, granted, false);
    } else {
        for (const Root& r : granted) ok = ok || within(real, r.real);
    }
    if (!ok) return SCRIPT_PATH_DENIED;
    if (folder) *folder = real;
    if (last) *last = name;
    return SCRIPT_PATH_GRANTED;
}

bool ScriptDataFolderAllowed(const std::string& folder)
{
    const std::string real = realFolder(folder);
    const std::string user = realFolder(userFolder());
    if (real.empty() || real == "/") return false;
    return user.empty() || (!within(real, user) && !within(user, real));
}

int ScriptOpen(const char* fn, const std::string& path, int flags)
{
    const bool writes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
    std::string folder, last;
    const ScriptPathVerdict v = ScriptPathCheck(path, &folder, &last, writes ? SCRIPT_WRITES : SCRIPT_READS);
    if (v == SCRIPT_PATH_MISSING) {
        errno = ENOENT;
        return -1;
    }
    if (v != SCRIPT_PATH_GRANTED) {
        deny(fn, path);
        return -1;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        deny(fn, path);
        return -1;
    }
    // The folder opened is the one checked: a link swapped in since then shows in its real path.
    char link[64], now[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
    const ssize_t n = ::readlink(link, now, sizeof now - 1);
    if (n <= 0 || std::string(now, (size_t)n) != folder) {
        ::close(dir);
        deny(fn, path);
        return -1;
    }
    // O_NONBLOCK: a pipe named like a file must not hang the open; cleared once it is a file.
    const int fd = ::openat(dir, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    const int openErrno = errno;
    ::close(dir);
    if (fd < 0) {
        if (openErrno == ENOENT) {
            errno = ENOENT;
            return -1;
        }
        // A link as the last part (ELOOP), a folder, no permission: refused.
        deny(fn, path);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        deny(fn, path);
        return -1;
    }
    // Nothing a script writes is ever run: a file it may change keeps no execute bit.
    if (writes && (st.st_mode & 0111) && ::fchmod(fd, st.st_mode & 0666) != 0) {
        ::close(fd);
        deny(fn, path);
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

FILE* ScriptFopen(const char* fn, const std::string& path, const char* mode)
{
    if (!mode) return nullptr;
    int flags;
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: return nullptr;
    }
    const int fd = ScriptOpen(fn, path, flags);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

bool ScriptReadFile(const char* fn, const std::string& path, std::string* bytes)
{
    const int fd = ScriptOpen(fn, path, O_RDONLY);
    if (fd < 0) return false;
    bytes->clear();
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes->append(chunk, (size_t)n);
    }
    ::close(fd);
    return ok;
}

bool ScriptPathReadable(const char* fn, const std::string& path)
{
    std::string folder, last;
    const ScriptPathVerdict v = ScriptPathCheck(path, &folder, &last);
    if (v == SCRIPT_PATH_MISSING) return false;
    struct stat st;
    const std::string whole = folder == "/" ? "/" + last : folder + "/" + last;
    if (v == SCRIPT_PATH_GRANTED && ::lstat(whole.c_str(), &st) != 0 && errno == ENOENT) return false;
    if (v != SCRIPT_PATH_GRANTED || !S_ISREG(st.st_mode)) {
        deny(fn, path);
        return false;
    }
    return true;
}

bool ScriptFileExists(const std::string& path)
{
    const int fd = ScriptOpen(nullptr, path, O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
