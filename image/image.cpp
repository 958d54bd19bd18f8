#include "image/image.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

void CNV_SQUARED(IMAGE_DATAS* image, int mode)
{
    const int w = image->X, h = image->Y;
    if (w == h || w <= 0 || h <= 0 || !image->data) return;
    const unsigned s = mode ? (w > h ? w : h) : (w < h ? w : h);
    uint32_t* out = (uint32_t*)malloc((size_t)s * s * 4);
    if (!out) return;
    const uint32_t* src = (const uint32_t*)image->data;
    for (unsigned y = 0; y < s; y++) {
        const unsigned sy = (unsigned)((uint64_t)h * y / s);
        for (unsigned x = 0; x < s; x++) out[(size_t)y * s + x] = src[(size_t)sy * w + (uint64_t)w * x / s];
    }
    free(image->data);
    image->data = (unsigned char*)out;
    image->X = image->Y = (int32_t)s;
}

void CNV_COMPONENT(IMAGE_DATAS* image, int component)
{
    const size_t n = (size_t)(image->X > 0 ? image->X : 0) * (size_t)(image->Y > 0 ? image->Y : 0);
    unsigned char* out = (unsigned char*)malloc(n ? n : 1);
    if (!out) return;
    const unsigned char* s = image->data;
    for (size_t i = 0; i < n; i++, s += 4)
        out[i] = component == 4 ? (unsigned char)((30u * s[0] + 59u * s[1] + 11u * s[2]) / 100u)
                                : s[component & 3];
    free(image->data);
    image->data = out;
    image->Grey = 1;
    image->Alpha = 0;
}

void ExpandGrey(IMAGE_DATAS* image)
{
    if (!image->Grey || !image->data) return;
    const size_t n = (size_t)(image->X > 0 ? image->X : 0) * (size_t)(image->Y > 0 ? image->Y : 0);
    unsigned char* rgba = (unsigned char*)malloc(n ? n * 4 : 1);
    if (!rgba) return;
    for (size_t i = 0; i < n; i++) memset(rgba + 4 * i, image->data[i], 4);
    free(image->data);
    image->data = rgba;
    image->Grey = 0;
}

// ---------------------------------------------------------------------------------------------
// Reports and whole-file writes

static thread_local IMAGE_REPORT lastReport = {IMAGE_FINE, ""};

void IMAGE_ClearReport()
{
    lastReport.kind = IMAGE_FINE;
    lastReport.text[0] = 0;
}

const IMAGE_REPORT& IMAGE_LastReport() { return lastReport; }

static void set_report(int kind, const char* format, va_list args)
{
    lastReport.kind = kind;
    vsnprintf(lastReport.text, sizeof lastReport.text, format, args);
}

bool IMAGE_Refuse(int kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    set_report(kind, format, args);
    va_end(args);
    return false;
}

static thread_local const char* logName = "image";

IMAGE_LogName::IMAGE_LogName(const char* who) : kept(logName) { logName = who; }
IMAGE_LogName::~IMAGE_LogName() { logName = kept; }

void IMAGE_Log(int kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    set_report(kind, format, args);
    va_end(args);
    fprintf(stderr, "%s: %s\n", logName, lastReport.text);
}

bool IMAGE_WRITE_REFUSES_LINKS = false;

// The shape of a save's temporary file, BASE.PID.N.tmp: *base gets BASE's length, *pid the process.
static bool TemporaryName(const std::string& n, size_t* base, pid_t* pid)
{
    if (n.size() < 9 || n.compare(n.size() - 4, 4, ".tmp") != 0) return false;
    size_t p = n.size() - 4;
    const size_t serialEnd = p;
    while (p > 0 && n[p - 1] >= '0' && n[p - 1] <= '9') p--;
    if (p == serialEnd || p < 2 || n[p - 1] != '.') return false;
    const size_t pidEnd = --p;
    while (p > 0 && n[p - 1] >= '0' && n[p - 1] <= '9') p--;
    if (p == pidEnd || pidEnd - p > 9 || p < 2 || n[p - 1] != '.') return false;
    *base = p - 1;
    *pid = (pid_t)atol(n.c_str() + p);
    return true;
}

// The temporary-looking names of each folder (by device and inode), listed once per process:
// listing the folder at every save made writing many files into one folder quadratic (ten
// thousand lightmap pages spent most of their time reading the folder). Names this process
// writes later through the atomic writer are added; a temporary another process leaves after
// the listing is found by the next process that writes there.
static std::mutex temporariesMutex;
static std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> temporaries;

static std::string FolderOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
}

static std::string NameOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

static std::vector<std::string>* FolderTemporaries(const std::string& dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    const std::pair<dev_t, ino_t> key(st.st_dev, st.st_ino);
    auto found = temporaries.find(key);
    if (found != temporaries.end()) return &found->second;
    DIR* d = opendir(dir.c_str());
    if (!d) return nullptr;
    std::vector<std::string>& names = temporaries[key];
    size_t base;
    pid_t pid;
    while (dirent* e = readdir(d))
        if (TemporaryName(e->d_name, &base, &pid)) names.push_back(e->d_name);
    closedir(d);
    return &names;
}

// The temporary files of `target` (TARGET.PID.N.tmp) left by saves whose process is gone (killed
// midway) are removed: no later save would, and each can be as large as the file. Those of live
// processes (another save running, or a reused process id) are left alone.
static void RemoveStaleTemporaries(const std::string& target)
{
    const std::string dir = FolderOf(target), name = NameOf(target);
    std::lock_guard<std::mutex> hold(temporariesMutex);
    std::vector<std::string>* names = FolderTemporaries(dir);
    if (!names) return;
    for (size_t i = 0; i < names->size();) {
        const std::string& n = (*names)[i];
        size_t base;
        pid_t pid;
        if (!TemporaryName(n, &base, &pid) || base != name.size() || n.compare(0, base, name) != 0 || pid <= 0 ||
            pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) {
            i++;
            continue;
        }
        const std::string stale = dir + "/" + n;
        struct stat st;
        if (lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(stale.c_str());
        names->erase(names->begin() + (std::ptrdiff_t)i);
    }
}

// A file this process wrote under a temporary-looking name joins its folder's listed names.
static void NoteWrittenName(const std::string& target)
{
    size_t base;
    pid_t pid;
    const std::string name = NameOf(target);
    if (!TemporaryName(name, &base, &pid)) return;
    std::lock_guard<std::mutex> hold(temporariesMutex);
    std::vector<std::string>* names = FolderTemporaries(FolderOf(target));
    if (names && std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

namespace {

// The held writes of IMAGE_WriteHoldIn: the folder they are held under, the one existing file
// there that may be replaced, the finished temporary files with their targets, and whether a
// file in the way was refused. Writers of several threads share it.
struct WriteHold {
    std::mutex lock;
    bool on = false, refused = false;
    std::string folder, replaceable;
    std::vector<std::pair<std::string, std::string>> finished;
} hold;

std::string NormalPath(const char* path)
{
    std::error_code ec;
    std::string p = std::filesystem::absolute(path, ec).lexically_normal().string();
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

bool HeldPath(const std::string& normal)
{
    const std::string& f = hold.folder;
    return f == "/" || (normal.size() > f.size() && normal.compare(0, f.size(), f) == 0 && normal[f.size()] == '/');
}

}  // namespace

void IMAGE_WriteHoldIn(const char* folder, const char* replaceable)
{
    std::lock_guard<std::mutex> guard(hold.lock);
    hold.on = true;
    hold.refused = false;
    hold.folder = NormalPath(folder);
    hold.replaceable = NormalPath(replaceable);
    hold.finished.clear();
}

bool IMAGE_WriteHoldRefused()
{
    std::lock_guard<std::mutex> guard(hold.lock);
    return hold.refused;
}

bool IMAGE_WriteRelease(bool keep)
{
    std::lock_guard<std::mutex> guard(hold.lock);
    bool ok = true;
    for (const auto& f : hold.finished) {
        if (keep && rename(f.first.c_str(), f.second.c_str()) == 0) continue;
        if (keep) {
            IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s': cannot rename the finished file: %s", f.second.c_str(),
                      strerror(errno));
            ok = false;
        }
        unlink(f.first.c_str());
    }
    hold.finished.clear();
    hold.on = false;
    hold.refused = false;
    return ok;
}

bool IMAGE_WriteFileAtomic(const char* path, const char* what, const std::function<bool(const char*)>& write)
{
    IMAGE_ClearReport();
    struct stat lst;
    bool held = false;
    std::string normal;
    {
        std::lock_guard<std::mutex> guard(hold.lock);
        normal = hold.on ? NormalPath(path) : std::string();
        held = hold.on && HeldPath(normal);
    }
    if (IMAGE_WRITE_REFUSES_LINKS && lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode)) {
        IMAGE_Refuse(IMAGE_NOT_WRITTEN, "it is a symbolic link, which is not followed");
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (%s): it is a symbolic link, which is not followed", path, what);
        if (held) {
            std::lock_guard<std::mutex> guard(hold.lock);
            hold.refused = true;
        }
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(hold.lock);
        // A file the holder did not ask for is never replaced: not one an earlier run wrote, nor
        // the user's (what this hold wrote is still in its temporary file, not at the path).
        if (held && normal != hold.replaceable && lstat(path, &lst) == 0) {
            hold.refused = true;
            IMAGE_Refuse(IMAGE_NOT_WRITTEN, "the file exists and was not written by this command: it is kept");
            IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (%s): the file exists and was not written by this command: it is kept",
                      path, what);
            return false;
        }
    }
    // A device, pipe or other special file is written in place: there is nothing to replace.
    struct stat st;
    const bool exists = stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = 0;
        if (write(path)) return true;
        if (lastReport.kind == IMAGE_FINE) IMAGE_Refuse(IMAGE_NOT_WRITTEN, "%s", errno ? strerror(errno) : "the writer failed");
        const std::string why = lastReport.text;
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (%s): %s", path, what, why.c_str());
        return false;
    }
    // Through a symbolic link the file it names is replaced, not the link.
    std::string target = path;
    if (lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char* real = realpath(path, nullptr);
        if (real) {
            target = real;
            free(real);
        }
    }
    // A name of our own beside the target: the rename stays within one file system. O_EXCL
    // keeps two writers (threads or processes) from sharing a temporary file.
    static std::atomic<unsigned> serial{0};
    RemoveStaleTemporaries(target);
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        tmp = target + "." + std::to_string(getpid()) + "." + std::to_string(serial++) + ".tmp";
        fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (%s): cannot create a file beside it: %s", path, what,
                  strerror(errno));
        return false;
    }
    if (exists) fchmod(fd, st.st_mode & 07777);  // the new file keeps the old one's permissions
    close(fd);
    errno = 0;
    bool ok = write(tmp.c_str());
    const int writeErrno = errno;
    // The data must be on the disk before the name moves: a full disk shows up here at the latest.
    if (ok) {
        fd = open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
        ok = fd >= 0 && fsync(fd) == 0;
        const int syncErrno = errno;
        if (fd >= 0) close(fd);
        if (!ok) IMAGE_Refuse(IMAGE_NOT_WRITTEN, "%s", strerror(syncErrno));
    } else if (lastReport.kind == IMAGE_FINE) {
        IMAGE_Refuse(IMAGE_NOT_WRITTEN, "%s", writeErrno ? strerror(writeErrno) : "the writer failed");
    }
    if (ok && held) {
        // Renamed onto the target when the holder keeps the whole set.
        std::lock_guard<std::mutex> guard(hold.lock);
        hold.finished.emplace_back(tmp, target);
        return true;
    }
    if (ok && rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        IMAGE_Refuse(IMAGE_NOT_WRITTEN, "cannot rename the finished file: %s", strerror(errno));
    }
    if (!ok) {
        const std::string why = lastReport.text;
        unlink(tmp.c_str());
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (%s): %s; any old file is kept", path, what, why.c_str());
    } else {
        NoteWrittenName(target);
    }
    return ok;
}

bool IMAGE_WriteBytesAtomic(const char* path, const char* what, const void* data, size_t length)
{
    return IMAGE_WriteFileAtomic(path, what, [&](const char* tmp) {
        FILE* f = fopen(tmp, "wb");
        if (!f) return false;
        const bool written = fwrite(data, 1, length, f) == length;
        const int err = errno;
        const bool closed = fclose(f) == 0;  // the last buffer reaches the disk here
        if (!written) errno = err;
        return written && closed;
    });
}

unsigned char* GrayToAlpha(unsigned char* rgba, int width, int height) {
    // An icon larger than 2^28 pixels (a gigabyte) is no icon: refused before any allocation.
    if (!rgba || width <= 0 || height <= 0 || (uint64_t)width * (uint64_t)height > (uint64_t)1 << 28) return nullptr;
    const size_t n = (size_t)width * (size_t)height;
    auto* out = static_cast<unsigned char*>(std::malloc(n * 4));
    if (!out) return nullptr;
    for (size_t i = 0; i < n; i++) {
        unsigned char* s = rgba + 4 * i;
        const unsigned char a = s[0] == 192 && s[1] == 192 && s[2] == 192 ? 0 : 255;
        s[3] = a;
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = 128;
        out[4 * i + 3] = a;
    }
    return out;
}

char* ENVGlowCopy(const unsigned char* pixels, int width, int height) {
    const size_t n = (size_t)width * (size_t)height;
    // The channels through a table: the start-up's copy is of 2048 x 2048 pixels.
    unsigned char cube[256];
    for (unsigned v = 0; v < 256; v++) cube[v] = (unsigned char)((v * v * v) >> 16);
    unsigned char* g = (unsigned char*)std::malloc(n * 4);
    if (!g) return nullptr;
    // A pixel a word (little-endian RGBA).
    for (size_t i = 0; i < 4 * n; i += 4) {
        uint32_t p;
        std::memcpy(&p, pixels + i, 4);
        const uint32_t q = cube[p & 255] | (uint32_t)cube[p >> 8 & 255] << 8 | (uint32_t)cube[p >> 16 & 255] << 16 |
                           0xff000000u;
        std::memcpy(g + i, &q, 4);
    }
    return (char*)g;
}
