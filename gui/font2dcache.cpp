// The generated rows kept across starts: an editor start generates the same four rows from the
// same font files every time (a fifth of a start under the sanitizers).
//
// A record's key: "KFNT", version 1, what the row is made of (the font file's length and hash, the
// nineteen parameters generate reads, 32-bit words), then what makes it (the hash of the generator's
// source, gui/font2d.cpp and .h, FreeType's version and the FREETYPE_PROPERTIES that steer its
// rendering). The file's name comes from the first part alone, so a changed generator or
// FreeType replaces its old records instead of leaving them beside the new ones.
#include "gui/font2d.h"

#include "core/usercache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The SHA-256 of the generator's source in hexadecimal, written by the build (cmake/sourcehash.cmake).
extern const char FONT2D_SOURCE_HASH[];

namespace {

constexpr uint32_t ROW_CACHE_VERSION = 1;
constexpr size_t PARAMETERS = 19;
constexpr size_t WHAT = 8 + 8 + 4 * PARAMETERS;     // file length and hash, parameters
constexpr size_t HOW = 64 + 4 * 3 + 8;               // source hash, FreeType version, properties
constexpr size_t KEY = 4 + 4 + WHAT + HOW;
// Font files larger than this are generated each time (no font comes near).
constexpr long MAX_FONT_FILE = 1L << 26;

bool readFile(const char* path, std::vector<unsigned char>& bytes) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long n = ok ? std::ftell(f) : -1;
    ok = ok && n > 0 && n <= MAX_FONT_FILE && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize((size_t)n);
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

}  // namespace

unsigned char* CFont2DGenerator::generateCached(const char* path) {
    init();
    std::vector<unsigned char> file;
    const bool textured = texture && textureWidth > 0 && textureHeight > 0;
    if (textured || !library || !readFile(path, file)) return load(path) ? generate() : nullptr;

    unsigned char key[KEY] = {};
    std::memcpy(key, "KFNT", 4);
    CachePut32(key + 4, ROW_CACHE_VERSION);
    unsigned char* what = key + 8;
    CachePut64(what, (uint64_t)file.size());
    CachePut64(what + 8, CacheHash(file.data(), file.size()));
    const int32_t parameters[PARAMETERS] = {size, textTop[0], textTop[1], textTop[2], textBottom[0], textBottom[1],
                                            textBottom[2], outlineTop[0], outlineTop[1], outlineTop[2],
                                            outlineBottom[0], outlineBottom[1], outlineBottom[2], shadowX, shadowY,
                                            shadow, outlinePasses, shadowOpacity, bold};
    for (size_t i = 0; i < PARAMETERS; i++) CachePut32(what + 16 + 4 * i, (uint32_t)parameters[i]);
    unsigned char* how = what + WHAT;
    std::memcpy(how, FONT2D_SOURCE_HASH, std::min<size_t>(64, std::strlen(FONT2D_SOURCE_HASH)));
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    CachePut32(how + 64, (uint32_t)major);
    CachePut32(how + 68, (uint32_t)minor);
    CachePut32(how + 72, (uint32_t)patch);
    const char* properties = std::getenv("FREETYPE_PROPERTIES");
    CachePut64(how + 76, properties ? CacheHash((const unsigned char*)properties, std::strlen(properties)) : 0);

    char name[40];
    std::snprintf(name, sizeof name, "font-%016llx.rgba", (unsigned long long)CacheHash(what, WHAT));
    int32_t w = 0, h = 0;
    if (unsigned char* row = ReadCachedPicture(name, key, sizeof key, 1 << 24, 1 << 13, &w, &h)) {
        clean();
        bitmapWidth = w;
        bitmapHeight = h;
        error[0] = 0;
        return row;
    }
    unsigned char* row = load(path) ? generate() : nullptr;
    if (row) WriteCachedPicture(name, key, sizeof key, row, bitmapWidth, bitmapHeight);
    return row;
}
