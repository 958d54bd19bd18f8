/*
 * Stores RGBA pictures as one file each in the user's cache folder and reads them back by copy or
 * by private mapping. Both readers go through openRecord, which checks the header and leaves the
 * file at the first pixel, and then compare the pixel hash before handing anything out. Mapped
 * blocks are listed in a table under a mutex, which lets FreeCachedPicture tell them from malloc'd
 * ones. Failures end in null or in no record, without an error report.
 */
#include "core/usercache.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The width, height and pixel hash after the key.
constexpr size_t PICTURE_FIELDS = 4 + 4 + 8;

// Builds the value byte by byte, so the machine's own byte order does not matter: 2C 01 00 00
// gives 300. The cast comes before the shift because a byte of 128 or more shifted by 24 would not
// fit an int.
uint32_t get32(const unsigned char* p) {
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v |= (uint32_t)p[k] << (8 * k);
    return v;
}

uint64_t get64(const unsigned char* p) {
    uint64_t v = 0;
    for (int k = 0; k < 8; k++) v |= (uint64_t)p[k] << (8 * k);
    return v;
}

// A record's name is one file name of the folder, never a path.
bool plainName(const std::string& name) {
    // Refusing a leading dot also rules out "." and "..", and the length limit leaves room for the
    // suffix of the temporary file.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos && name.size() < 200;
}

}  // namespace

std::string UserCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    // A relative or empty XDG_CACHE_HOME is passed over and HOME is tried instead.
    if (xdg && *xdg == '/') folder = std::string(xdg) + "/kestomar";
    else if (home && *home == '/') folder = std::string(home) + "/.cache/kestomar";
    return folder.size() < 900 ? folder : std::string();
}

// Twenty bytes are taken as two words and four single bytes. Hashing in pieces through h gives the
// same result as one pass only if every piece but the last is a multiple of 8 bytes long.
uint64_t CacheHash(const unsigned char* p, size_t n, uint64_t h) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // memcpy because p need not be aligned for a 64-bit read. The word is in the machine's
        // byte order, so the hash depends on that order.
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    for (; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

void CachePut32(unsigned char* p, uint32_t v) {
    for (int k = 0; k < 4; k++) p[k] = (unsigned char)(v >> (8 * k));
}

void CachePut64(unsigned char* p, uint64_t v) {
    for (int k = 0; k < 8; k++) p[k] = (unsigned char)(v >> (8 * k));
}

namespace {

// The record's file opened and its fields checked against the key, the bounds and the file's
// length (a record whose fields promise more than it holds is refused before anything is
// allocated or mapped): the file, or null.
FILE* openRecord(const std::string& name, const unsigned char* key, size_t keySize, int32_t maxWidth, int32_t maxHeight,
                 uint32_t* width, uint32_t* height, uint64_t* hash) {
    const std::string folder = UserCacheFolder();
    if (folder.empty() || !plainName(name)) return nullptr;
    FILE* f = std::fopen((folder + "/" + name).c_str(), "rb");
    if (!f) return nullptr;
    std::vector<unsigned char> head(keySize + PICTURE_FIELDS);
    struct stat st;
    // The order matters: the key is compared only once the whole header has been read.
    bool ok = fstat(fileno(f), &st) == 0 && std::fread(head.data(), 1, head.size(), f) == head.size() &&
              std::memcmp(head.data(), key, keySize) == 0;
    const uint32_t w = ok ? get32(&head[keySize]) : 0, h = ok ? get32(&head[keySize + 4]) : 0;
    ok = ok && w >= 1 && h >= 1 && w <= (uint32_t)maxWidth && h <= (uint32_t)maxHeight;
    // The length must match exactly: a 6-byte key and 300 x 7 pixels need 6 + 16 + 8400 = 8422
    // bytes. Widening w to size_t first keeps the product out of 32-bit arithmetic.
    ok = ok && (uint64_t)st.st_size == (uint64_t)(head.size() + (size_t)w * h * 4);
    if (!ok) {
        std::fclose(f);
        return nullptr;
    }
    *width = w;
    *height = h;
    *hash = get64(&head[keySize + 8]);
    // The caller now owns the file and has to close it.
    return f;
}

}  // namespace

unsigned char* ReadCachedPicture(const std::string& name, const unsigned char* key, size_t keySize, int32_t maxWidth,
                                 int32_t maxHeight, int32_t* width, int32_t* height) {
    uint32_t w = 0, h = 0;
    uint64_t hash = 0;
    FILE* f = openRecord(name, key, keySize, maxWidth, maxHeight, &w, &h, &hash);
    if (!f) return nullptr;
    const size_t n = (size_t)w * h * 4;
    unsigned char* pixels = (unsigned char*)std::malloc(n);
    // The fgetc must meet the end of the file, which catches one that grew after its length was
    // checked.
    const bool ok = pixels && std::fread(pixels, 1, n, f) == n && std::fgetc(f) == EOF && CacheHash(pixels, n) == hash;
    std::fclose(f);
    if (!ok) {
        std::free(pixels);
        return nullptr;
    }
    *width = (int32_t)w;
    *height = (int32_t)h;
    return pixels;
}

namespace {

// The mapped records' pixels and mappings, for FreeCachedPicture (any thread).
struct Mapping {
    // The address handed out lies inside the mapping, past the key and fields, so munmap needs the
    // start and size kept beside it.
    void* pixels;
    void* map;
    size_t size;
};
std::mutex mappingsLock;
std::vector<Mapping> mappings;

}  // namespace

unsigned char* MapCachedPicture(const std::string& name, const unsigned char* key, size_t keySize, int32_t maxWidth,
                                int32_t maxHeight, int32_t* width, int32_t* height) {
    uint32_t w = 0, h = 0;
    uint64_t hash = 0;
    FILE* f = openRecord(name, key, keySize, maxWidth, maxHeight, &w, &h, &hash);
    if (!f) return nullptr;
    const size_t size = keySize + PICTURE_FIELDS + (size_t)w * h * 4;
    // Mapped from offset 0 because mmap takes only page-aligned offsets, and the pixels start
    // right after the header.
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fileno(f), 0);
    // The mapping stays valid after the file is closed.
    std::fclose(f);
    if (map == MAP_FAILED) return nullptr;
    unsigned char* pixels = (unsigned char*)map + keySize + PICTURE_FIELDS;
    if (CacheHash(pixels, (size_t)w * h * 4) != hash) {
        munmap(map, size);
        return nullptr;
    }
    {
        const std::lock_guard<std::mutex> hold(mappingsLock);
        mappings.push_back({pixels, map, size});
    }
    *width = (int32_t)w;
    *height = (int32_t)h;
    return pixels;
}

void FreeCachedPicture(void* pixels) {
    if (!pixels) return;
    {
        // Held through the search, munmap and erase, so another thread never finds an entry whose
        // mapping is gone. It is released before the plain free below.
        const std::lock_guard<std::mutex> hold(mappingsLock);
        for (size_t k = 0; k < mappings.size(); k++)
            if (mappings[k].pixels == pixels) {
                munmap(mappings[k].map, mappings[k].size);
                mappings.erase(mappings.begin() + (long)k);
                return;
            }
    }
    std::free(pixels);
}

void WriteCachedPicture(const std::string& name, const unsigned char* key, size_t keySize, const unsigned char* rgba,
                        int32_t width, int32_t height) {
    const std::string folder = UserCacheFolder();
    if (folder.empty() || !plainName(name) || !rgba || width < 1 || height < 1) return;
    const size_t slash = folder.rfind('/');
    // Makes the parent, such as ~/.cache, but nothing above it. The results are ignored, since an
    // existing folder also fails here and a missing one shows at fopen.
    if (slash != std::string::npos && slash > 0) mkdir(folder.substr(0, slash).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/" + name;
    // The process number keeps two processes from writing the same temporary file. It sits in the
    // same folder because rename cannot cross file systems.
    const std::string temporary = path + "." + std::to_string((long long)getpid()) + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return;
    const size_t n = (size_t)width * height * 4;
    std::vector<unsigned char> head(key, key + keySize);
    head.resize(keySize + PICTURE_FIELDS);
    CachePut32(&head[keySize], (uint32_t)width);
    CachePut32(&head[keySize + 4], (uint32_t)height);
    CachePut64(&head[keySize + 8], CacheHash(rgba, n));
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() && std::fwrite(rgba, 1, n, f) == n;
    // fclose comes first in the expression so that the file is closed even after a failed write;
    // it also reports buffered data that could not be flushed.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}
