/*
 * Picks an image reader from a file's extension and has it fill the caller's IMAGE_DATAS. One
 * route probes the disk for a base name under a list of extensions, the other trusts the extension
 * in the path; both end in the same switch, which drops the readers' own results. Separate helpers
 * fill a record from a texture script and load whole files into memory.
 */
#include "image/dispatch.h"

#include "core/files.h"
#include "image/bmp.h"
#include "image/dds.h"
#include "image/gif.h"
#include "image/jpeg.h"
#include "image/jpeg2000.h"
#include "image/lbm.h"
#include "image/pcx.h"
#include "image/png.h"
#include "image/texturegen.h"
#include "image/tga.h"
#include "image/tiff.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum Kind { K_PNG, K_JP2, K_TIFF, K_TGA, K_JPEG, K_PCX, K_BMP, K_LBM, K_DDS, K_GIF };

// PCX and LBM get 0 whatever the caller's mode; TGA sees only its low byte, so 0x1FF arrives as
// 0xFF.
void read_kind(Kind k, const char* path, IMAGE_DATAS* image, int mode)
{
    switch (k) {
    case K_PNG: READ_PNG(path, image, (char)mode); break;
    case K_JP2: READ_JPEG2000(path, image, mode); break;
    case K_TIFF: READ_TIFF(path, image, mode); break;
    case K_TGA: READ_TGA(path, image, (unsigned char)(mode & 0xFF)); break;
    case K_JPEG: READ_JPEG(path, image, mode); break;
    case K_PCX: READ_PCX(path, image, 0); break;
    case K_BMP: READ_BMP(path, image, mode); break;
    case K_LBM: READ_LBM(path, image, 0); break;
    case K_DDS: READ_DDS(path, image, mode); break;
    case K_GIF: READ_GIF(path, image, mode); break;
    }
}

}  // namespace

// The extension given is only a placeholder, and list order decides: "sky.tga" reads sky.png when
// both exist. True means a candidate was found and handed to its reader, not that it decoded.
bool READ_IMAGE(const char* name, IMAGE_DATAS* image, int mode)
{
    static const struct { const char* ext; Kind kind; } candidates[] = {
        {"png", K_PNG}, {"jp2", K_JP2}, {"tif", K_TIFF}, {"tiff", K_TIFF}, {"tga", K_TGA},
        {"jpg", K_JPEG}, {"jpeg", K_JPEG}, {"pcx", K_PCX}, {"bmp", K_BMP}, {"lbm", K_LBM},
        {"dds", K_DDS}, {"gif", K_GIF}, {"j2k", K_JP2},
    };
    std::string base = name;
    // Cut at the last '.', but never at the first character (a name like ".sky" keeps its dot).
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot >= 1) base.resize(dot);
    for (const auto& c : candidates) {
        const std::string path = base + "." + c.ext;
        if (!fexist(path.c_str())) continue;
        read_kind(c.kind, path.c_str(), image, mode);
        return true;
    }
    return false;
}

bool READ_IMG(const char* name, IMAGE_DATAS* image, int mode) { return READ_IMAGE(name, image, mode); }

// Only the path's extension is upper-cased, so name must be in capitals: "a.Tga" matches "TGA" but
// not "tga". A path without a dot compares as "XXX".
int FileExtension(const char* path, const char* name)
{
    const char* dot = strrchr(path, '.');
    std::string ext = dot ? dot + 1 : "XXX";
    for (char& ch : ext)
        if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
    return ext == name ? 1 : 0;
}

// Returns 1 once a reader has been chosen, even if that reader fails; 0 leaves the record
// untouched.
int READ_IMAGESTRICT(const char* path, IMAGE_DATAS* image, int mode)
{
    static const struct { const char* ext; Kind kind; } table[] = {
        {"PNG", K_PNG}, {"PCX", K_PCX}, {"GIF", K_GIF}, {"DDS", K_DDS}, {"LBM", K_LBM},
        {"JP2", K_JP2}, {"J2K", K_JP2}, {"TGA", K_TGA}, {"JPG", K_JPEG}, {"JPEG", K_JPEG},
        {"TIFF", K_TIFF}, {"TIF", K_TIFF}, {"BMP", K_BMP},
    };
    for (const auto& t : table)
        if (FileExtension(path, t.ext)) {
            read_kind(t.kind, path, image, mode);
            return 1;
        }
    return 0;
}

void READ_TXT(const char* path, IMAGE_DATAS* image, int)
{
    CTextureGeneration gen;
    free(gen.loadScript(path));
    // The record takes the generator's output; a script that cannot be opened gives none.
    image->data = gen.data;
    image->X = gen.data ? gen.X : 0;
    image->Y = gen.data ? gen.Y : 0;
    image->Alpha = 0;
    image->Grey = 0;
    // The record holds the buffer now, so the generator must not keep a pointer to it.
    gen.data = nullptr;
}

// The caller frees the block, which has no terminating zero. On failure *size stays 0.
char* getFile(const char* path, int* size)
{
    if (size) *size = 0;
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    long n = -1;
    if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
    if (n < 0 || n > 0x7FFFFFFF || fseek(f, 0, SEEK_SET) != 0) { fclose(f); return nullptr; }
    // An empty file still yields a non-null block, which tells it apart from a failure.
    char* buf = (char*)malloc(n > 0 ? (size_t)n : 1);
    if (!buf || fread(buf, 1, (size_t)n, f) != (size_t)n) { free(buf); fclose(f); return nullptr; }
    fclose(f);
    if (size) *size = (int)n;
    return buf;
}

// Appends to what the vector already holds.
bool readFileBytes(const char* path, std::vector<unsigned char>& file)
{
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    // A regular file is read straight into the vector at its size (one allocation, one copy);
    // what the size misses (a file growing, a pipe) is read on in blocks.
    struct stat st;
    size_t have = file.size();
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        file.resize(have + (size_t)st.st_size);
        have += fread(file.data() + have, 1, (size_t)st.st_size, f);
        // Trims a short read: 10 bytes held plus 60 read of an expected 100 leaves 70, not 110.
        file.resize(have);
    }
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
    fclose(f);
    return true;
}
