/*
 * Sizes cache files through a descriptor, adds the bytes to one shared counter, then unlinks them.
 * The folder clearing zeroes that counter, walks the entries and reports the sum. The single-file
 * deletion only adds, so its bytes stay in the counter until the next clearing.
 */
#include "editor/texturecache.h"

#include "core/messages.h"
#include "scene/textureloader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

int64_t sizecleartexturecache = 0;

namespace texturecache {

// The size of the entry `name` of the folder dir when it opens as a file that is no folder and
// no link; -1 otherwise.
int64_t sizeOf(int dir, const char* name) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open; O_NOFOLLOW makes a link fail
    // here.
    const int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    close(fd);
    return ok ? (int64_t)st.st_size : -1;
}

void report() {
    const float t = (float)sizecleartexturecache;
    const float m = t * 9.53674316e-07f;
    char text[96];
    // 1,610,612,736 bytes give m = 1536, so the text reads 1.500 Go; exactly 1024 stays in Mo.
    if (m > 1024)
        std::snprintf(text, sizeof text, "Texture cache of %3.3f Go deleted.", t * 9.31322575e-10f);
    else
        std::snprintf(text, sizeof text, "Texture cache of %3.3f Mo deleted.", m);
    if (POK_INFO) POK_INFO(text);
}

}  // namespace texturecache

void ProcessDeletion(char* path) {
    if (!path) return;
    const int64_t size = texturecache::sizeOf(AT_FDCWD, path);
    if (size < 0) return;
    sizecleartexturecache += size;
    unlink(path);
}

void ClearTextureCache() {
    sizecleartexturecache = 0;
    if (!TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0]) return;
    const int dir = open(TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // The listing gets its own descriptor; dir stays for the entries' calls.
        const int listed = dup(dir);
        // On success the stream owns this descriptor and closedir releases it; on failure it must
        // be closed by hand.
        DIR* d = listed >= 0 ? fdopendir(listed) : nullptr;
        if (!d && listed >= 0) close(listed);
        if (d) {
            while (const dirent* e = readdir(d)) {
                struct stat st;
                // This also skips "." and "..", which are folders.
                if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
                const int64_t size = texturecache::sizeOf(dir, e->d_name);
                if (size < 0) continue;
                sizecleartexturecache += size;
                unlinkat(dir, e->d_name, 0);
            }
            closedir(d);
        }
        close(dir);
    }
    texturecache::report();
}
