/*
 * Each public overload wraps its input in two callbacks, one that reads exactly n bytes or fails
 * and one that tells how many are left, and readHead alone walks the layout. The walk only goes
 * forward: header, comment block, thumbnail.
 */
#include "scene/scenehead.h"

#include "scene/scenefile.h"
#include "scene/zor.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

constexpr long COMMENT_BYTES = 4096;

// read(dst, n): n bytes or false; left(): the bytes still to come.
bool readHead(const std::function<bool(void*, long)>& read, const std::function<long()>& left, SceneFileHead* h) {
    *h = SceneFileHead();
    if (!read(h->header, SCENE_FILE_HEADER)) return false;
    h->headerRead = true;
    std::string comment;
    if (SceneHeaderFlag(h->header, 12)) {
        if (left() < COMMENT_BYTES) return false;
        comment.resize((size_t)COMMENT_BYTES);
        if (!read(&comment[0], COMMENT_BYTES)) return false;
        // The block may hold no zero at all, so the search is bounded by its 4096 bytes.
        comment.resize(strnlen(comment.data(), comment.size()));
    }
    std::vector<char> png;
    if (SceneHeaderFlag(h->header, 15)) {
        unsigned char le[4];
        if (!read(le, 4)) return false;
        // Assembled low byte first whatever the host's byte order: 10 01 00 00 in hex gives 272.
        const int32_t n = (int32_t)((uint32_t)le[0] | (uint32_t)le[1] << 8 | (uint32_t)le[2] << 16 | (uint32_t)le[3] << 24);
        if (n < 0 || n > left()) return false;
        png.resize((size_t)n);
        if (n > 0 && !read(png.data(), n)) return false;
    }
    // Handed over only at the end, so a thumbnail cut short leaves the comment empty too.
    h->comment = std::move(comment);
    h->thumbnail = std::move(png);
    return true;
}

}  // namespace

bool ReadSceneFileHead(FILE* f, SceneFileHead* head) {
    if (!f) {
        *head = SceneFileHead();
        return false;
    }
    struct stat st;
    // With no size known, left() is never positive and any announced comment block is refused.
    const long size = fstat(fileno(f), &st) == 0 ? (long)st.st_size : 0;
    return readHead([f](void* dst, long n) { return std::fread(dst, 1, (size_t)n, f) == (size_t)n; },
                    [f, size] { return size - std::ftell(f); }, head);
}

bool ReadSceneFileHead(const char* data, long size, SceneFileHead* head) {
    long at = 0;
    if (!data || size < 0) size = 0;
    return readHead(
        [&](void* dst, long n) {
            if (n > size - at) return false;
            std::memcpy(dst, data + at, (size_t)n);
            at += n;
            return true;
        },
        [&] { return size - at; }, head);
}
