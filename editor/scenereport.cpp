/*
 * Writes text reports on the edited scene and its loaded secondary scenes, and can gather the
 * scenes and the files their scripts quote into a Release folder. LogScene lists objects, textures
 * and memory estimates, LogSceneIncludes lists and optionally copies the quoted files, and
 * LogObjects dumps raw geometry. Outcomes are left in LastSceneReport, LastSceneReportError and
 * LastIncludeReport, the last being reset at the start of LogSceneIncludes and then filled by
 * releaseCopy. Release copies walk open folder descriptors part by part, so a link met below the
 * starting folders is refused rather than followed. The size formatters share one static buffer,
 * so each result must be used before the next call.
 */
#include "editor/scenereport.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

// Result buffer of strsizexy, strsized and tabs. Two of these calls in one printf would print the
// same text twice, so callers copy or print the first result before making the second call.
char stmpsize[1024];
IncludeReport LastIncludeReport;
std::string LastSceneReport, LastSceneReportError;

namespace {

const char* const KINDS[4] = {"empty", "plain", "exterior", "FIRST SCENE"};

// The double modulo keeps the index in 0 to 3 for negative values too, as C++ gives the remainder
// the sign of the dividend: 5 gives 1 ("plain"), -1 gives -1 + 4 = 3 ("FIRST SCENE").
const char* kindName(int status) { return KINDS[((status % 4) + 4) % 4]; }

// n must not be negative, since the cast would turn it into a huge length; callers pass 55 and 66.
std::string hashes(int n) { return std::string((size_t)n, '#') + "\n"; }

// A null path gives an empty string. Names pass through here before the prefix test and the
// part-by-part walk, which know '/' as the only separator.
std::string slashes(const char* path) {
    std::string s = path ? path : "";
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// A name wider than its column makes n negative, which gives no padding instead of a huge string.
std::string spaces(int n) { return n > 0 ? std::string((size_t)n, ' ') : std::string(); }

// The texture numbers 0 to 447 of the object's faces, ascending.
std::set<int> usedTextures(const CObject3D* o) {
    // The set sorts and removes repeats: faces using 5, 2, 5 give {2, 5}. A null object or one
    // without faces gives an empty set.
    std::set<int> used;
    if (!o || !o->Faces) return used;
    for (int k = 0; k < o->nFaces; k++)
        if (o->Faces[k].nT >= 0 && o->Faces[k].nT < SCENE_TEXTURES) used.insert(o->Faces[k].nT);
    return used;
}

// Closes the bracket that the caller opened with "-> [ ", so an object without textures shows "[
// ]".
void textureList(FILE* f, const std::set<int>& used) {
    for (int t : used) std::fprintf(f, "%d ", t);
    std::fputs("]\n", f);
}

// The suffix is added only to the scene's own name ("a.zor" with ".txt" gives "a.zor.txt"); path
// is taken as it stands. The result is empty when neither is given.
std::string reportName(const char* path, const char* suffix) {
    if (ZOR_FILENAME[0]) return std::string(ZOR_FILENAME) + suffix;
    return path ? path : "";
}

// A name quoted by a script that stays inside the release folder: relative, no ".." part.
bool insideRelease(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    size_t at = 0;
    // The <= lets the last part be examined as well; at then becomes size + 1 and the loop ends.
    // In "a/../b" the second part spans 2 to 4 and is refused, while "a..b" is one ordinary part
    // and passes.
    while (at <= name.size()) {
        size_t end = name.find('/', at);
        if (end == std::string::npos) end = name.size();
        if (name.compare(at, end - at, "..") == 0 && end - at == 2) return false;
        at = end + 1;
    }
    return true;
}

// The folder holding the last part of `relative` below the open folder `base`, each part opened
// without following a link (with `make`, missing folders made): a descriptor, or -1 with errno
// (ELOOP: a part is a link) and *last the name of the last part.
int folderBelow(int base, const std::string& relative, bool make, std::string* last) {
    // Works on a duplicate so that each step can close the folder it leaves while the caller's
    // base stays open. For "sub/a.txt" the result is a descriptor of sub with *last "a.txt"; for
    // "a.txt" it is the duplicate itself. The caller closes the result.
    int at = ::dup(base);
    size_t from = 0;
    for (;;) {
        const size_t end = relative.find('/', from);
        if (end == std::string::npos) break;
        const std::string part = relative.substr(from, end - from);
        from = end + 1;
        // Doubled slashes and "." parts name the same folder and are skipped. A ".." part would be
        // opened like any other, which is why releaseCopy tests the name with insideRelease first.
        if (part.empty() || part == ".") continue;
        int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A new folder is opened with the same flags as an existing one, so a link put in its
        // place after mkdirat is not followed either.
        if (next < 0 && errno == ENOENT && make && ::mkdirat(at, part.c_str(), 0700) == 0)
            next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st;
            // Opening a link with these flags can fail as "not a directory" just as a plain file
            // does. Looking at the entry itself tells them apart, so a link is reported as ELOOP
            // and releaseCopy files it under refusals.
            const int why = ::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : errno;
            ::close(at);
            // Set again after close, which may change errno.
            errno = why;
            return -1;
        }
        ::close(at);
        at = next;
    }
    *last = relative.substr(from);
    return at;
}

// The source of a copy: `relative` below the folder `base`, neither its folders nor its file a
// link; a descriptor of the regular file, or -1 with errno (ELOOP: through a link).
int openSource(const std::string& base, const std::string& relative) {
    // The base itself may be reached through a link; only the parts below it are held to the rule.
    const int b = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (b < 0) return -1;
    std::string last;
    const int folder = folderBelow(b, relative, false, &last);
    ::close(b);
    if (folder < 0) return -1;
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe; the type check
    // below then turns it away. A link as the last part fails here with ELOOP.
    const int fd = ::openat(folder, last.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int why = errno;
    ::close(folder);
    if (fd < 0) {
        errno = why;
        return -1;
    }
    struct stat st;
    // The check is made on the open descriptor, so it concerns the very file that will be read.
    // EINVAL becomes "no regular file" in releaseCopy's message.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The bytes of in written to `last` in the open folder through a temporary file beside it renamed
// over it (the rename replaces a link there, never follows it); false with the reason in why.
bool copyInto(int in, int folder, const std::string& last, const std::string& shown, std::string* why) {
    // The temporary file sits in the target's folder because a rename works only within one file
    // system; the process number keeps two running programs from sharing it.
    const std::string temp = last + ".tmp" + std::to_string(getpid());
    // O_TRUNC reuses a leftover of the same name. The mode is 0644 less the umask, whatever the
    // source's permissions are.
    const int out = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        *why = shown + ".tmp: " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        // A read interrupted by a signal is simply retried; 0 is the end of the file and the only
        // way out of the loop with ok still true.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) *why = shown + ": read error";
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take only part of the buffer: with n = 65536 and 40000 bytes taken, the next
        // round writes the remaining 25536 from done.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, (size_t)(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                *why = shown + ": " + std::strerror(errno);
                ok = false;
            }
            done += w > 0 ? w : 0;
        }
        if (!ok) break;
    }
    // close stands first in the test so that it runs even after a failure. Some write errors
    // appear only here, and an earlier reason is kept.
    if (::close(out) != 0 && ok) {
        *why = shown + ": " + std::strerror(errno);
        ok = false;
    }
    // Renamed only once the content is complete, so a failed copy leaves an existing target as it
    // was.
    if (ok && ::renameat(folder, temp.c_str(), folder, last.c_str()) != 0) {
        *why = shown + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlinkat(folder, temp.c_str(), 0);
    return ok;
}

// base/source copied to Release/relative (sub-folders made): neither the source's parts below
// base nor the target's below Release may be a link. The count, refusals and failures in the
// report.
void releaseCopy(int release, const std::string& releaseFolder, const std::string& base, const std::string& source,
                 const std::string& relative) {
    // Refusals and failures are kept apart because LogSceneIncludes returns false for failures
    // only; a refused file is recorded without making the whole run fail.
    IncludeReport& r = LastIncludeReport;
    if (!insideRelease(relative)) {
        r.refused.push_back("'" + relative + "' leads outside Release");
        return;
    }
    const int in = openSource(base, source);
    if (in < 0) {
        // errno still holds openSource's reason, so it has to be read before any other call.
        if (errno == ELOOP) r.refused.push_back("'" + relative + "' passes through a link");
        else r.failures.push_back(base + "/" + source + ": " + (errno == EINVAL ? "no regular file" : std::strerror(errno)));
        return;
    }
    std::string last, why;
    // Missing sub-folders of Release are made here, after the source has been opened, so an
    // unreadable source creates no empty folders.
    const int folder = folderBelow(release, relative, true, &last);
    if (folder < 0) {
        if (errno == ELOOP) r.refused.push_back("'" + relative + "' passes through a link in Release");
        else r.failures.push_back(releaseFolder + "/" + relative + ": " + std::strerror(errno));
        ::close(in);
        return;
    }
    const bool copied = copyInto(in, folder, last, releaseFolder + "/" + relative, &why);
    ::close(folder);
    ::close(in);
    if (!copied) {
        r.failures.push_back(why);
        return;
    }
    r.copied++;
}

// The folder and last part of a whole path.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    // "a.zor" gives {".", "a.zor"}, "/a.zor" gives {"/", "a.zor"} and "/x/a.zor" gives {"/x",
    // "a.zor"}.
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) return {".", path};
    return {cut == 0 ? std::string("/") : path.substr(0, cut), path.substr(cut + 1)};
}

}  // namespace

// Bytes of a texture with its chain of halved levels, at 4 bytes a pixel: 4 x 4 gives 64 + 16 + 4
// = 84. The products are made in double, so large sides do not overflow an int.
double mip(int w, int h) {
    if (w <= 0 && h <= 0) return 0;
    w = std::max(w, 0);
    h = std::max(h, 0);
    double total = 0;
    while (true) {
        total += (double)w * (double)h * 4.0;
        if (w <= 1 && h <= 1) break;
        w /= 2;
        h /= 2;
    }
    return total;
}

const char* strsizexy(int w, int h) {
    // The unit changes at a decimal limit while the division is binary: 1000000 bytes show as
    // "976.6Ko", one byte more as "1.0Mo".
    auto size = [](double bytes, char* out, size_t n) {
        if (bytes > 1000000.0)
            std::snprintf(out, n, "%3.1fMo", bytes / 1048576.0);
        else
            std::snprintf(out, n, "%3.1fKo", bytes / 1024.0);
    };
    // Both figures are formatted into local buffers and only then joined. 512 x 512 gives 1048576
    // bytes and a chain of 1398100, shown as "1.0Mo/1.3Mo".
    char one[64], chain[64];
    size((double)std::max(w, 0) * (double)std::max(h, 0) * 4.0, one, sizeof one);
    size(mip(w, h), chain, sizeof chain);
    std::snprintf(stmpsize, sizeof stmpsize, "%s/%s", one, chain);
    return stmpsize;
}

// Two decimals here against one in strsizexy: 1500000 gives "1.43Mo".
const char* strsized(double bytes) {
    if (bytes > 1000000000.0)
        std::snprintf(stmpsize, sizeof stmpsize, "%3.2fGo", bytes / 1073741824.0);
    else if (bytes > 1000000.0)
        std::snprintf(stmpsize, sizeof stmpsize, "%3.2fMo", bytes / 1048576.0);
    else
        std::snprintf(stmpsize, sizeof stmpsize, "%3.2fKo", bytes / 1024.0);
    return stmpsize;
}

// Returns only the padding that brings s to column 4 x n, not s itself: n = 3 with "abcd" gives 12
// - 4 = 8 spaces. A longer s gives an empty string, and the length is capped to leave room for the
// final zero.
const char* tabs(int, int n, const char* s) {
    const long count = std::min<long>(4L * n - (long)std::strlen(s ? s : ""), (long)sizeof stmpsize - 1);
    const size_t k = count > 0 ? (size_t)count : 0;
    std::memset(stmpsize, ' ', k);
    stmpsize[k] = 0;
    return stmpsize;
}

// The result points into path, without a copy, and is valid only as long as path is. Both
// separators count: "a/b\c" gives "c".
const char* getstrfilename(const char* path) {
    if (!path) return "";
    for (size_t i = std::strlen(path); i-- > 1;)
        if (path[i] == '/' || path[i] == '\\') return path + i + 1;
    return path;
}

int NumberOfTextures(CObject3D* obj) { return (int)usedTextures(obj).size(); }

// Each step runs only while reason is empty, so the first failure is the one reported. On success
// *why is emptied, and dst is replaced only by a complete file.
bool cpyfile(const char* src, const char* dst, std::string* why) {
    std::string reason;
    FILE* in = std::fopen(src, "rb");
    if (!in) reason = std::string(src) + ": " + std::strerror(errno);
    const std::string temp = std::string(dst) + ".tmp" + std::to_string(getpid());
    FILE* out = in ? std::fopen(temp.c_str(), "wb") : nullptr;
    if (in && !out) reason = temp + ": " + std::strerror(errno);
    if (in && out) {
        char buffer[1 << 16];
        size_t n;
        while (reason.empty() && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            if (std::fwrite(buffer, 1, n, out) != n) reason = temp + ": " + std::strerror(errno);
        // fread returns 0 both at the end and on an error; ferror tells which.
        if (reason.empty() && std::ferror(in)) reason = std::string(src) + ": read error";
    }
    if (in) std::fclose(in);
    // fclose writes out the last buffered bytes, so a full disk may show only here. From this
    // point on, out is only tested as a sign that the temporary file was made.
    if (out && std::fclose(out) != 0 && reason.empty()) reason = temp + ": " + std::strerror(errno);
    if (out && reason.empty() && std::rename(temp.c_str(), dst) != 0)
        reason = std::string(dst) + ": " + std::strerror(errno);
    if (out && !reason.empty()) std::remove(temp.c_str());
    if (why) *why = reason;
    return reason.empty();
}

// Takes each text between two quotes as a candidate and keeps those naming a readable regular file
// below current_path. Returns how many were added; kind is stored with each so that the report can
// sort them by script.
int FilesAllFromScript(const char* text, CList<namefileinside>& list, int kind) {
    if (!text) return 0;
    int added = 0;
    for (const char* p = std::strchr(text, '"'); p; ) {
        const char* end = std::strchr(p + 1, '"');
        // A quote without a partner ends the search. Escapes are not recognised, so a stray quote
        // shifts the pairing of all that follow.
        if (!end) break;
        const size_t length = (size_t)(end - p - 1);
        // The upper limit leaves room for the final zero; a text of one character or none is
        // passed over.
        if (length >= 2 && length < sizeof(namefileinside::name)) {
            namefileinside found;
            found.kind = kind;
            std::memcpy(found.name, p + 1, length);
            found.name[length] = 0;
            const std::string path = std::string(current_path) + "/" + found.name;
            struct stat st;
            // stat follows links, so a linked file is still listed in the report although
            // releaseCopy refuses to copy it. Testing the type first keeps folders and pipes from
            // being opened.
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                if (FILE* f = std::fopen(path.c_str(), "rb")) {
                    std::fclose(f);
                    list.Add(found);
                    added++;
                }
        }
        // The search goes on after the closing quote, which would otherwise be taken as the next
        // opening one.
        p = std::strchr(end + 1, '"');
    }
    return added;
}

// Appends one scene's section to an open file that the caller closes; scene must not be null.
void LogScene(FILE* f, ZOR* scene, const char* name) {
    ZOR& z = *scene;
    std::fputs(hashes(55).c_str(), f);
    std::fprintf(f, "# File: %s\n", name ? name : "");
    std::fputs(hashes(55).c_str(), f);
    std::fputs("\n", f);
    std::fprintf(f, "\t# Number of World: %d\n", z.NbWorldObjects);
    // The count printed above is the scene's own, while the loop also stops at the table's size.
    // Empty slots are skipped without renumbering, so [i] remains the object's real index.
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        const std::set<int> used = usedTextures(o);
        const std::string pad = spaces(12 - (int)std::strlen(o->Name));
        CTree* tree = z.WorldTrees ? z.WorldTrees[i] : nullptr;
        if (tree)
            std::fprintf(f, "\t\t# [%d]\t'%s':%s nv:%d nf:%d nt:%d, %d nodes (TREE), (%s)", i, o->Name, pad.c_str(),
                         o->nVertices, o->nFaces, (int)used.size(), tree->NbNodes(), kindName(o->Status));
        else
            std::fprintf(f, "\t\t# [%d]\t'%s':%s nv:%d nf:%d nt:%d, (%s)", i, o->Name, pad.c_str(), o->nVertices,
                         o->nFaces, (int)used.size(), kindName(o->Status));
        std::fputs("\t\t -> [ ", f);
        textureList(f, used);
    }
    std::fputs("\n", f);
    std::fprintf(f, "\t# Number of Added: %d\n", z.NbAddedObjects);
    // Added objects show the counts of their Lod when they have one, where the world objects above
    // show a tree's nodes.
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        const std::set<int> used = usedTextures(o);
        const std::string pad = spaces(16 - (int)std::strlen(o->Name));
        if (o->Lod)
            std::fprintf(f, "\t\t# [%d]\t'%s':%s nv:%d nf:%d nt:%d LOD: nv:%d nf:%d (%s)", i, o->Name, pad.c_str(),
                         o->nVertices, o->nFaces, (int)used.size(), o->Lod->nVertices, o->Lod->nFaces,
                         kindName(o->Status));
        else
            std::fprintf(f, "\t\t# [%d]\t'%s':%s nv:%d nf:%d nt:%d (%s)", i, o->Name, pad.c_str(), o->nVertices,
                         o->nFaces, (int)used.size(), kindName(o->Status));
        std::fputs("\t -> [ ", f);
        textureList(f, used);
    }
    std::fputs("\n", f);
    int inUse = 0;
    for (const InfoTexture& t : z.Textures) inUse += t.used ? 1 : 0;
    std::fprintf(f, "\t# Number of Textures: %d\n", inUse);
    double textures = 0, bumps = 0;
    int over1k = 0, over2k = 0, over4k = 0;
    for (int k = 0; k < SCENE_TEXTURES; k++) {
        const InfoTexture& t = z.Textures[k];
        if (!t.used) continue;
        // strsizexy's text is copied into the string at once, because the call for the bump map
        // below overwrites the buffer.
        const std::string tex = "w:" + std::to_string(t.width) + " h:" + std::to_string(t.height) + " (" +
                                strsizexy(t.width, t.height) + ")";
        const InfoTexture& b = z.Bumps[k];
        // Bump maps are looked at only beside a used texture, so the bump total covers just the
        // lines printed here.
        if (b.used) {
            const std::string bump = "w:" + std::to_string(b.width) + " h:" + std::to_string(b.height) + " (" +
                                     strsizexy(b.width, b.height) + ")";
            std::fprintf(f, "\t\t# [%d]\ttex-> %s%sbump-> %s\n", k, tex.c_str(), spaces(36 - (int)tex.size()).c_str(),
                         bump.c_str());
            bumps += mip(b.width, b.height);
        } else {
            std::fprintf(f, "\t\t# [%d]\ttex-> %s\n", k, tex.c_str());
        }
        // Counts the whole chain, the second of the two figures shown in the brackets.
        textures += mip(t.width, t.height);
        const int side = std::max(t.width, t.height);
        // The counters overlap: a longest side of 4096 counts in all three, 2048 in the first two,
        // 1024 in the first.
        over1k += side > 1023;
        over2k += side > 2047;
        over4k += side >= 3072;
    }
    std::fputs("\n", f);
    std::fprintf(f, "\t# textures : more than 1024 : %d, 2k : %d, 4k : %d\n", over1k, over2k, over4k);
    // Two separate prints, since both sizes pass through the same buffer.
    std::fprintf(f, "\t# texture memory : %s\n", strsized(textures));
    std::fprintf(f, "\t# bump memory : %s\n", strsized(bumps));
    std::fputs("\n", f);
}

// Writes the edited scene and then each loaded secondary scene into one file. LastSceneReport is
// set before the file is opened, so on failure it still names the report that was attempted.
bool LogScene(const char* path) {
    LastSceneReport = reportName(path, ".txt");
    LastSceneReportError.clear();
    FILE* f = std::fopen(LastSceneReport.c_str(), "w");
    if (!f) {
        LastSceneReportError = LastSceneReport + ": " + std::strerror(errno);
        return false;
    }
    LogScene(f, &Scene, ZOR_FILENAME);
    for (SecondaryScene* s : SCENES)
        if (s && s->Scene) LogScene(f, s->Scene, s->FileName);
    // The error flag is read before fclose, after which the stream can no longer be used.
    const bool written = !std::ferror(f);
    if (std::fclose(f) != 0 || !written) {
        LastSceneReportError = LastSceneReport + ": the report could not be written";
        return false;
    }
    return true;
}

// The result is false as soon as one failure is recorded, even if the report itself was written;
// the details are in LastIncludeReport.
bool LogSceneIncludes(const char* path, int release) {
    IncludeReport& r = LastIncludeReport;
    r = IncludeReport();
    r.path = reportName(path, ".files.txt");
    // Written beside its place and renamed over it whole: a failed report leaves the old one.
    const std::string temp = r.path + ".tmp" + std::to_string(getpid());
    FILE* f = r.path.empty() ? nullptr : std::fopen(temp.c_str(), "w");
    if (!f) {
        r.failures.push_back(r.path + ": " + std::strerror(errno));
        return false;
    }
    const std::string main = slashes(ZOR_FILENAME);
    std::fputs(hashes(66).c_str(), f);
    std::fprintf(f, "Main: %s\n", main.c_str());
    const std::string folder = current_path;
    const std::string releaseFolder = folder + "/Release";
    int releaseFd = -1;
    if (release != 0) {
        struct stat st;
        // A Release folder left from an earlier run is accepted. Trouble with the folder only
        // turns the copying off: the report is still written, and the result is false.
        if (mkdir(releaseFolder.c_str(), 0700) != 0 && errno != EEXIST) {
            r.failures.push_back(releaseFolder + ": " + std::strerror(errno));
        } else if (lstat(releaseFolder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            r.failures.push_back(releaseFolder + " is a link: nothing copied through it");
        } else if ((releaseFd = ::open(releaseFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
            r.failures.push_back(releaseFolder + " is not a folder");
        }
    }
    const bool releasing = releaseFd >= 0;
    // The scene is the file being edited: copied from where it is, whatever the folder.
    if (releasing) {
        const auto scene = splitPath(ZOR_FILENAME);
        releaseCopy(releaseFd, releaseFolder, scene.first, scene.second, "gameprod.zor");
    }
    CList<namefileinside> found;
    // The main scene's scripts 0 to 3 are tagged -1 to -4, so they never meet the secondary
    // scenes, tagged with their index from 0.
    for (int slot = 0; slot < 4; slot++)
        if (const char* text = Scene.ScriptTexts[slot]) FilesAllFromScript(text, found, -1 - slot);
    for (int i = 0; i < SECONDARY_SCENES; i++) {
        SecondaryScene* s = SCENES[i];
        if (!s || !s->Scene || !s->Scene->ScriptTexts[0] || !s->Scene->ScriptTexts[0][0]) continue;
        FilesAllFromScript(s->Scene->ScriptTexts[0], found, i);
        const std::string file = slashes(s->FileName);
        std::fprintf(f, "\tSecondary: %s\n", file.c_str());
        if (!releasing) continue;
        // Kept at its place under the scene's folder (a level in a sub-folder stays there).
        const bool under = file.compare(0, folder.size() + 1, folder + "/") == 0;
        const auto source = splitPath(file[0] == '/' ? file : folder + "/" + file);
        if (under) releaseCopy(releaseFd, releaseFolder, folder, file.substr(folder.size() + 1), file.substr(folder.size() + 1));
        else releaseCopy(releaseFd, releaseFolder, source.first, source.second, getstrfilename(file.c_str()));
    }
    std::fputs(hashes(66).c_str(), f);
    // A heading is printed for each of the four slots, even when no file was found for it.
    for (int slot = 0; slot < 4; slot++) {
        std::fprintf(f, "%s : script %d\n", main.c_str(), slot);
        for (CElement<namefileinside>* e = found.first; e; e = e->next)
            if (e->data.kind == -1 - slot) std::fprintf(f, "\t%s\n", e->data.name);
        std::fputs("\n", f);
    }
    for (int i = 0; i < SECONDARY_SCENES; i++) {
        SecondaryScene* s = SCENES[i];
        if (!s) continue;
        if (s->Scene) {
            std::fprintf(f, "%s\n", slashes(s->FileName).c_str());
            for (CElement<namefileinside>* e = found.first; e; e = e->next)
                if (e->data.kind == i) std::fprintf(f, "\t%s\n", e->data.name);
        }
        std::fputs("\n", f);
    }
    // Script names are relative to current_path and keep their sub-folders in Release. This comes
    // after the listing, so refused or failed copies appear in LastIncludeReport and not in the
    // text.
    if (releasing)
        for (CElement<namefileinside>* e = found.first; e; e = e->next)
            releaseCopy(releaseFd, releaseFolder, folder, slashes(e->data.name), slashes(e->data.name));
    if (releaseFd >= 0) ::close(releaseFd);
    const bool written = !std::ferror(f);
    // fclose comes first so that the file is closed in every case; the rename is reached only when
    // all was written.
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), r.path.c_str()) != 0) {
        r.failures.push_back(r.path + ": the report could not be written");
        std::remove(temp.c_str());
    }
    found.Free();
    return r.failures.empty();
}

namespace {

// One object's vertices (index, position, normal) and faces (corners, texture, lightmap, its
// value, second texture, tag), each line formatted into a bounded buffer.
void dumpObject(FILE* f, const CObject3D* o) {
    // Vertices and Faces must hold as many entries as nVertices and nFaces say; null is fine only
    // with a count of 0.
    char line[512];
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        std::snprintf(line, sizeof line, "[%d]: v:%3.3f %3.3f %3.3f N:%3.3f %3.3f %3.3f\n", v, x.Stok.x, x.Stok.y,
                      x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z);
        std::fputs(line, f);
    }
    for (int k = 0; k < o->nFaces; k++) {
        const CFace& c = o->Faces[k];
        std::snprintf(line, sizeof line, "[%d]: %d %d %d, nt: %d, nl: %d, nlv: %d, nt2: %d, tag: %d\n", k, c.v0, c.v1,
                      c.v2, c.nT, c.nL, c.nLV, c.nT2, c.tag);
        std::fputs(line, f);
    }
}

}  // namespace

// Dumps the world objects of the edited scene to objects_log.txt in current_path, replacing the
// old dump only when the new one is complete.
bool LogObjects() {
    const std::string path = std::string(current_path) + "/objects_log.txt", temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "w");
    if (!f) return false;
    const ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        // The heading is written before the null test, so an empty slot still shows its number.
        std::fprintf(f, "**** Object %d ****\n", i);
        const CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        std::fputs("Object\n------\n", f);
        dumpObject(f, o);
        // The table of parts may be missing altogether, or hold null for a single object.
        if (const CObject3D* part = z.WorldParts ? z.WorldParts[i] : nullptr) {
            std::fputs("World Part\n----------\n", f);
            dumpObject(f, part);
        }
    }
    const bool written = !std::ferror(f);
    if (std::fclose(f) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
