// Texture decoding and the loader threads.
#include "scene/textureloader.h"

#include "core/str.h"
#include "image/image.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/imagekernels.h"
#include "scene/stream/lzcompress.h"
#include "scene/textureslots.h"

#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Turns the compressed data of texture and bump slots into raw pixels, reduced by the load flags,
// and keeps the results as raw files on disk so that a later load can skip decoding. A slot goes
// through cache lookup, decoding on a miss, size reduction, then a glow copy or normal map, and
// the cache file is written last. A whole scene is decoded in stages: the calling thread lists the
// used slots, starts workers that claim them through an atomic cursor, and joins them. The job
// list, cursor and buffers are shared globals, so one stage must end before the next begins.
char TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[1024] = "";
std::atomic<int> LOADTEXTURE_NBTH{8};
std::atomic<int> LOADTEXTURE_THREADS_LIGHTING{0};
std::atomic<int> LOADTEXTURE_obj_num[LOADTEXTURE_MAX];
std::atomic<int> LOADTEXTURE_TH_EXIT[LOADTEXTURE_MAX];
std::thread LOADTEXTURE_th[LOADTEXTURE_MAX];
LOADTEXTURE_record LOADTEXTURE_datatextures[LOADTEXTURE_MAX];

// Largest decoded image kept in a slot: the JPEG 2000 reader's own bound (2^28 pixels).

// ---------------------------------------------------------------------------- size reduction

void ReDimSize(int w, int h, unsigned int flags, int* outW, int* outH) {
    *outW = w;
    *outH = h;
    // Both sides must exceed 2048 for the doubling: 4096 x 4096 under 0x100 becomes 512 x 512,
    // while 4096 x 2048 becomes 256 x 256.
    int k = (w > 2048 && h > 2048) ? 2 : 1;
    int n = 0;
    const struct {
        unsigned int bit;
        int side;
    } tests[4] = {{0x1000, 128}, {0x100, 256}, {0x800, 512}, {0x400000, 1024}};
    // The sides ascend and a later match overwrites an earlier one, so with several flags set the
    // largest side that still shrinks the image wins. The comparison is strict on both sides: 256
    // x 256 under 0x100 stays as it is. The result is square whatever the shape was, so 1024 x 600
    // becomes 256 x 256.
    for (const auto& t : tests)
        if ((flags & t.bit) && w > t.side * k && h > t.side * k) n = t.side * k;
    if (n) *outW = *outH = n;
    // Halving starts from the original size and replaces a square chosen above. Odd sides round
    // down: 257 gives 128.
    if ((flags & 0x40000) && w >= 257 && h >= 257) {
        *outW = w / 2;
        *outH = h / 2;
    }
}

// Takes the source buffer over: when the size changes it is freed and image->data points to a new
// one, so callers must go on with image->data and drop older copies of the pointer. When nothing
// is to be reduced, or memory runs out, the image keeps its buffer and its size.
unsigned char* ReDim(IMAGE_DATAS* image, unsigned int flags) {
    int w = image->X, h = image->Y;
    if (!image->data || w < 1 || h < 1) return image->data;
    int nw, nh;
    ReDimSize(w, h, flags, &nw, &nh);
    if (nw == w && nh == h) return image->data;
    int bpp = image->Grey ? 1 : 4;
    unsigned char* out = static_cast<unsigned char*>(malloc((size_t)nw * nh * bpp));
    if (!out) return image->data;
    const unsigned char* src = image->data;
    for (int i = 0; i < nh; i++) {
        // Maps the first and last output rows onto the first and last source rows. From 1024 to
        // 256 rows, row 1 reads 1023 * 1 / 255 = 4 and row 255 reads 1023. The 64-bit product
        // keeps large sides from overflowing, and the test avoids dividing by zero for a single
        // row.
        int y = nh > 1 ? (int)((int64_t)(h - 1) * i / (nh - 1)) : 0;
        // The last row has no neighbour below and is averaged with itself; columns do the same at
        // the right edge.
        int y1 = y + 1 < h ? y + 1 : y;
        for (int j = 0; j < nw; j++) {
            int x = nw > 1 ? (int)((int64_t)j * (w - 1) / (nw - 1)) : 0;
            int x1 = x + 1 < w ? x + 1 : x;
            unsigned char* o = out + ((size_t)i * nw + j) * bpp;
            for (int c = 0; c < bpp; c++) {
                // Each channel is the mean of a 2 x 2 source block. Source pixels between the
                // sampled blocks do not contribute.
                int sum = src[((size_t)y * w + x) * bpp + c] + src[((size_t)y * w + x1) * bpp + c] +
                          src[((size_t)y1 * w + x) * bpp + c] + src[((size_t)y1 * w + x1) * bpp + c];
                o[c] = (unsigned char)(sum / 4);
            }
        }
    }
    free(image->data);
    image->data = out;
    image->X = nw;
    image->Y = nh;
    return out;
}

// ---------------------------------------------------------------------------- headers and cache

static uint32_t BigEndian32(const unsigned char* p) {
    // The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
    // a signed int.
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

static uint32_t LittleEndian32(const unsigned char* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The size a JPEG 2000 codestream's SIZ segment gives (the codestream may sit in a JP2 file).
static bool CodestreamSize(const unsigned char* d, int n, int* w, int* h) {
    // Scans byte by byte, which also steps over the boxes of a JP2 file. The bound keeps the 4
    // marker bytes, the two 2-byte fields and the four 32-bit values, 24 bytes in all, inside the
    // data.
    for (int i = 0; i + 4 + 2 + 2 + 16 <= n; i++) {
        // FF4F starts a codestream and FF51, the SIZ marker, must follow it directly; asking for
        // both makes a chance match in other data unlikely.
        if (d[i] != 0xFF || d[i + 1] != 0x4F || d[i + 2] != 0xFF || d[i + 3] != 0x51) continue;
        const unsigned char* s = d + i + 4 + 4;  // past Lsiz and Rsiz
        // The image covers the grid from its offset to its extent, so the size is the difference:
        // extent 1100 with offset 100 is 1000 wide. 64-bit values keep the subtraction from
        // wrapping.
        int64_t X = BigEndian32(s), Y = BigEndian32(s + 4), X0 = BigEndian32(s + 8), Y0 = BigEndian32(s + 12);
        if (X <= X0 || Y <= Y0) return false;
        *w = (int)(X - X0 > 0x7fffffff ? 0x7fffffff : X - X0);
        *h = (int)(Y - Y0 > 0x7fffffff ? 0x7fffffff : Y - Y0);
        return true;
    }
    return false;
}

// Reads headers only and decodes nothing, so it is cheap enough to check a cache file against. The
// outputs are meaningful only when it returns true.
bool CompressedImageSize(const unsigned char* data, int length, int* w, int* h) {
    if (!data || length < 8) return false;
    static const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (memcmp(data, PNG_SIGNATURE, 8) == 0) {
        // IHDR is the first chunk: after the 8 signature bytes and a 4-byte length, its type
        // stands at 12, the width at 16 and the height at 20, hence at least 24 bytes.
        if (length < 24 || memcmp(data + 12, "IHDR", 4) != 0) return false;
        uint32_t W = BigEndian32(data + 16), H = BigEndian32(data + 20);
        if (W < 1 || H < 1 || W > 0x7fffffff || H > 0x7fffffff) return false;
        *w = (int)W;
        *h = (int)H;
        return true;
    }
    if (length >= 9 && isTiled2000(data)) {
        // Four tiles: top-left, bottom-left, top-right, bottom-right.
        int tw[4], th[4];
        // The tiles follow a 9-byte header, each preceded by its length as 4 little-endian bytes.
        // The position is 64-bit so that adding a large stored length cannot wrap past the bounds
        // check.
        int64_t pos = 9;
        for (int t = 0; t < 4; t++) {
            if (pos + 4 > length) return false;
            int64_t n = LittleEndian32(data + pos);
            pos += 4;
            if (n < 0 || pos + n > length || !CodestreamSize(data + pos, (int)n, &tw[t], &th[t])) return false;
            pos += n;
        }
        *w = tw[0] + tw[2];
        *h = th[0] + th[1];
        return true;
    }
    return CodestreamSize(data, length, w, h);
}

bool RawCachePath(char* path, const unsigned char* data, int length, unsigned int flags, unsigned int* crcOut,
                  int fixedAlpha) {
    if (!TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES[0] || !data || length <= 0) return false;
    // The key covers the compressed bytes, so changed image data leads to another file name and an
    // old file is simply not found.
    unsigned long key = crc("IRAW", data, length);
    if (fixedAlpha >= 0) {
        // The CRC continued over the alpha value, 4 bytes little-endian (crc() gives the finished
        // value, so it is undone, extended and finished again).
        const unsigned char a[4] = {(unsigned char)fixedAlpha, (unsigned char)(fixedAlpha >> 8),
                                    (unsigned char)(fixedAlpha >> 16), (unsigned char)(fixedAlpha >> 24)};
        key = (update_crc(key ^ 0xFFFFFFFFul, a, 4) ^ 0xFFFFFFFFul) & 0xFFFFFFFFul;
    }
    *crcOut = (unsigned int)key;
    // The suffix keeps the results of different reduction flags for one image in separate files.
    const char* suffix = (flags & 0x1000)     ? "H"
                         : (flags & 0x100)    ? "G"
                         : (flags & 0x800)    ? "F"
                         : (flags & 0x400000) ? "E"
                         : (flags & 0x40000)  ? "D"
                                              : "";
    // Key and length are printed without a separator, so key 12 with length 345 and key 123 with
    // length 45 share a name; the length and CRC in the file header tell them apart on loading.
    // The directory has to end in its own separator.
    int n = snprintf(path, 1024, "%sraw%lu%d%s.dat", TEMPORARY_DIRECTORY_FOR_FILES_RAW_TEXTURES, key, length, suffix);
    // A path cut off at 1024 bytes would name another file, so it counts as no cache.
    return n > 0 && n < 1024;
}

// The caller owns the returned buffer. Width, height and alpha are written only on success.
unsigned char* RawCacheLoad(const char* path, int length, int* width, int* height, int* alpha, bool rgba,
                            unsigned int crcKey) {
    FILE* f = fopen(path, "rb");
    if (!f) return nullptr;
    unsigned char header[20];
    unsigned char* pixels = nullptr;
    struct stat st;
    if (fread(header, 1, 20, f) == 20 && fstat(fileno(f), &st) == 0) {
        int32_t len = (int32_t)LittleEndian32(header), w = (int32_t)LittleEndian32(header + 4);
        int32_t h = (int32_t)LittleEndian32(header + 8), a = (int32_t)LittleEndian32(header + 12);
        uint32_t c = LittleEndian32(header + 16);
        // For a 256 x 256 RGBA image this is 262144, and the file must then be exactly 262164
        // bytes long, header included.
        int64_t bytes = (int64_t)w * h * (rgba ? 4 : 1);
        // The header is trusted only as far as the file bears it out.
        if (len == length && c == crcKey && w > 0 && h > 0 && (int64_t)w * h <= MAX_SLOT_PIXELS &&
            (int64_t)st.st_size == 20 + bytes) {
            pixels = static_cast<unsigned char*>(malloc((size_t)bytes));
            if (pixels && fread(pixels, 1, (size_t)bytes, f) == (size_t)bytes) {
                *width = w;
                *height = h;
                *alpha = a;
            } else {
                free(pixels);
                pixels = nullptr;
            }
        }
    }
    fclose(f);
    return pixels;
}

int RawCacheSave(const char* path, int length, const unsigned char* pixels, int width, int height, int alpha,
                 bool rgba, unsigned int crcKey) {
    // Opening for writing empties an existing file, so an entry that was turned down on loading is
    // replaced. The return value is 0 only when the file could be opened and closed.
    FILE* f = fopen(path, "wb");
    if (!f) return -1;
    int32_t header[4] = {length, width, height, alpha};
    fwrite(header, 4, 4, f);
    uint32_t c = crcKey;
    fwrite(&c, 4, 1, f);
    fwrite(pixels, 1, (size_t)width * height * (rgba ? 4 : 1), f);
    return fclose(f);
}

// The compressed data a slot decodes from (jp2 first) and the size after the reduction.
static bool CachedSizeMatches(const unsigned char* data, int length, unsigned int flags, int w, int h) {
    int iw, ih, ew, eh;
    if (!CompressedImageSize(data, length, &iw, &ih)) return false;
    // The flags are applied to the size in the image's own header: a 1024 x 1024 image under 0x100
    // accepts only a 256 x 256 cache entry.
    ReDimSize(iw, ih, flags, &ew, &eh);
    return ew == w && eh == h;
}

// ---------------------------------------------------------------------------- decoders

void ProcessTexture(ZOR*, InfoTexture* t, unsigned int flags, int glow, unsigned char* room, size_t roomSize) {
    // Opacity is a percentage: 100 gives 255 and 50 gives 127. The value goes into the cache key
    // as well as to the decoders, since it ends up in the pixels.
    int a = t->opacity * 255 / 100;
    const unsigned char* data = t->jp2 ? t->jp2 : t->png;
    int length = t->jp2 ? t->jp2Size : t->pngSize;
    char path[1024];
    unsigned int key = 0;
    bool cache = RawCachePath(path, data, length, flags, &key, a);
    if (cache) {
        int w, h, al;
        unsigned char* px = RawCacheLoad(path, length, &w, &h, &al, true, key);
        if (px && CachedSizeMatches(data, length, flags, w, h)) {
            free(t->pixels);
            t->pixels = px;
            t->alpha = (uint8_t)al;
            t->width = w;
            t->height = h;
            // The call owns room on every path: it is freed here, before a JPEG 2000 decode and
            // when there is nothing to decode, and otherwise handed to the PNG decoder.
            free(room);
            return;
        }
        free(px);
    }
    IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
    if (t->jp2) {
        free(room);
        READ_JPEG2000(t->jp2, (unsigned int)t->jp2Size, &im, 6, a);
        // With a JPEG 2000 copy present the PNG copy is redundant, so the slot goes on with a
        // single compressed form.
        free(t->png);
        t->png = nullptr;
        t->pngSize = 0;
    } else if (t->png) {
        _READ_PNG_FROM_MEM((const char*)t->png, t->pngSize, &im, 6, a, room, roomSize);
    } else {
        free(room);
    }
    if (im.data && im.Grey) {
        // A grey image is shown as grey RGBA with the slot's alpha.
        size_t n = (size_t)im.X * im.Y;
        unsigned char* rgba = static_cast<unsigned char*>(malloc(n * 4));
        for (size_t i = 0; i < n; i++) {
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = im.data[i];
            rgba[4 * i + 3] = (unsigned char)a;
        }
        free(im.data);
        im.data = rgba;
        im.Grey = 0;
    }
    // Runs after grey has been widened, so the reduction works on 4 bytes per pixel, and before
    // the glow copy, which is therefore made from the reduced image.
    ReDim(&im, flags);
    free(t->glowPixels);
    t->glowPixels = nullptr;
    if (!(flags & 0x8000) && glow && !(t->status & 1)) t->glowPixels = OverglowTexture(&im, t->glowValue, t->glowMode);
    free(t->pixels);
    t->pixels = im.data;
    t->alpha = (uint8_t)(im.Alpha ? 1 : 0);
    // A failed decode leaves the slot with null pixels and a size of 0 x 0, and no cache file is
    // written for it.
    t->width = im.data ? im.X : 0;
    t->height = im.data ? im.Y : 0;
    if (cache && im.data) RawCacheSave(path, length, im.data, im.X, im.Y, t->alpha, true, key);
}

// A bump dropped: free, unused, without pixels.
static void DropBump(InfoTexture* b) {
    // Width, height and status stay as they were; callers that want an empty size reset it
    // themselves.
    b->used = 0;
    free(b->pixels);
    free(b->png);
    free(b->jp2);
    free(b->normalMap);
    b->pixels = b->png = b->jp2 = b->normalMap = nullptr;
    b->pngSize = b->jp2Size = 0;
}

static void MakeNormalMap(InfoTexture* b) {
    // The old map belongs to earlier heights, so it goes even when no new one is made. Bit 1 of
    // the status suppresses the normal map.
    free(b->normalMap);
    b->normalMap = nullptr;
    if (!(b->status & 1) && b->pixels && b->width > 0 && b->height > 0)
        b->normalMap = getnormalmapfromheightfield(b->pixels, b->width, b->height);
}

void ProcessBump(ZOR*, InfoTexture* b, unsigned int flags) {
    // Both sides have to be small: 32 x 32 is dropped, 16 x 64 goes on.
    if (b->width <= 32 && b->height <= 32) {
        DropBump(b);
        return;
    }
    // Stored sizes that no height map can have mark a damaged slot.
    if (b->width < 1 || b->height < 1 || (int64_t)b->width * b->height > MAX_SLOT_PIXELS) {
        DropBump(b);
        b->width = b->height = 0;
        return;
    }
    const unsigned char* data = b->jp2 ? b->jp2 : b->png;
    int length = b->jp2 ? b->jp2Size : b->pngSize;
    char path[1024];
    unsigned int key = 0;
    bool cache = RawCachePath(path, data, length, flags, &key);
    if (cache) {
        int w, h, al;
        unsigned char* px = RawCacheLoad(path, length, &w, &h, &al, false, key);
        // A loaded width and height are at least 1, so -1 can never match: if the expected size
        // cannot be found out, the entry is refused and the slot decoded.
        int ew = -1, eh = -1;
        if (px) {
            if (b->jp2) {
                int iw, ih;
                if (CompressedImageSize(data, length, &iw, &ih)) {
                    // Mirrors the decode below, where an image with a side under 17 turns into a
                    // 16 x 16 map.
                    if (iw < 17 || ih < 17) ew = eh = 16;
                    else ReDimSize(iw, ih, flags, &ew, &eh);
                }
            } else {
                // Heights without a JPEG 2000 copy are a plain deflated block with no header, so
                // the slot's stored size is the only one to compare with.
                ReDimSize(b->width, b->height, flags, &ew, &eh);
            }
        }
        if (px && ew == w && eh == h) {
            free(b->pixels);
            b->pixels = px;
            b->width = w;
            b->height = h;
            b->alpha = (uint8_t)al;
            MakeNormalMap(b);
            return;
        }
        free(px);
    }
    IMAGE_DATAS im = {nullptr, 0, 0, 0, 0};
    if (b->jp2) {
        READ_JPEG2000(b->jp2, (unsigned int)b->jp2Size, &im, 6);
        // Heights need a single channel, so a colour image is refused just like a failed decode.
        if (!im.data || !im.Grey) {
            free(im.data);
            DropBump(b);
            b->width = b->height = 0;
            return;
        }
        if (im.X < 17 || im.Y < 17) {
            free(im.data);
            // A flat map of 16 x 16 zero heights stands in for an image too small to use.
            im.data = static_cast<unsigned char*>(calloc(256, 1));
            im.X = im.Y = 16;
        } else {
            im.Grey = 1;
            im.Alpha = 0;
            ReDim(&im, flags);
        }
        // The JPEG 2000 copy stays, as a texture's does: a save writes it back unchanged.
        free(b->png);
        b->png = nullptr;
        b->pngSize = 0;
    } else {
        if (b->png) {
            // The expected output is one byte per height. The pixel limit checked at the top keeps
            // this product within 32 bits.
            Inflate rec = {2, b->pngSize, (uint32_t)b->width * (uint32_t)b->height, (char*)b->png};
            unsigned char* heights = (unsigned char*)DeflateDatas(&rec);
            // If inflating gives nothing, the heights already in the slot are used instead.
            if (heights) {
                free(b->pixels);
                b->pixels = heights;
            }
        }
        im.data = b->pixels;
        // The buffer moves to im, since ReDim may free it or hand the same one back. Without
        // clearing the slot's pointer, the free after this branch would hit a buffer already freed
        // or still in use.
        b->pixels = nullptr;
        im.X = b->width;
        im.Y = b->height;
        im.Grey = 1;
        im.Alpha = 0;
        if (im.data) ReDim(&im, flags);
    }
    free(b->pixels);
    b->pixels = im.data;
    b->width = im.data ? im.X : 0;
    b->height = im.data ? im.Y : 0;
    MakeNormalMap(b);
    if (cache && b->pixels) RawCacheSave(path, length, b->pixels, b->width, b->height, 0, false, key);
}

// Works on heights that are already raw, so it neither inflates nor touches the cache; only
// reduction and normal map remain.
void ProcessBumpW(ZOR*, InfoTexture* b, unsigned int flags) {
    if (b->width > 32 || b->height > 32) {
        if (!b->pixels) return;
        IMAGE_DATAS im = {b->pixels, b->width, b->height, 0, 1};
        ReDim(&im, flags);
        b->pixels = im.data;
        b->width = im.X;
        b->height = im.Y;
        MakeNormalMap(b);
    } else {
        b->width = b->height = 0;
        DropBump(b);
    }
}

// ---------------------------------------------------------------------------- status and unpacking

void ZOR::StatusIT(CObject3D* obj) {
    if (StatusOff || !obj || !obj->KeyNames) return;
    const char* text = obj->KeyNames;
    int t = 0, b = 0;
    // The first match wins, so the phrases that name both kinds are tried before the single ones.
    if (str_match(text, "TEXTURE AND BUMP COMPRESSED") || str_match(text, "TEXTURE BUMP COMPRESSED")) {
        t = 1;
        b = 1;
    } else if (str_match(text, "TEXTURE COMPRESSED")) {
        t = 1;
    } else if (str_match(text, "BUMP COMPRESSED")) {
        b = 1;
    }
    if (str_match(text, "NO PEEK") || str_match(text, "UNPEEKABLE")) {
        t += 2;
        b |= 2;
    }
    if (str_match(text, "NO POKE") || str_match(text, "UNPOKABLE")) {
        t += 2;
        b += 2;
    }
    if (t == 0 && b == 0) return;
    for (int f = 0; f < obj->nFaces; f++) {
        int n = obj->Faces[f].nT;
        if (n < 0 || n >= SCENE_TEXTURES) continue;
        // Only a slot still at 0 is set, so the first object that gives a shared slot a status
        // decides it.
        if (TextureStatus[n] == 0 && t != 0) TextureStatus[n] = t;
        if (BumpStatus[n] == 0 && b != 0) BumpStatus[n] = b;
    }
}

int ZOR::UnpackTexture(int slot) { return UnpackTexture(slot, 0); }

int ZOR::UnpackTexture(int slot, unsigned int flags) {
    // A slot is unpacked once. It is marked before the test for use, so an empty slot also counts
    // as done and later calls return 0.
    if (slot < 0 || slot >= SCENE_TEXTURES || Unpacked[slot]) return 0;
    Unpacked[slot] = 1;
    InfoTexture& t = Textures[slot];
    if (!t.used) return 0;
    ProcessTexture(this, &t, flags, Overglow);
    const int a = t.opacity * 255 / 100;
    // An image without alpha of its own gets the slot's opacity in every fourth byte: opacity 50
    // writes 127.
    if (t.alpha == 0 && t.pixels && (int64_t)t.width * t.height * 4 > 0) {
        size_t n = (size_t)t.width * t.height;
        for (size_t i = 0; i < n; i++) t.pixels[4 * i + 3] = (unsigned char)a;
    }
    if (Bumps[slot].used) ProcessBump(this, &Bumps[slot], flags);
    return 1;
}

// ---------------------------------------------------------------------------- loader pool

// The used slots of the running stage, listed before the workers start, and the cursor through
// which each worker claims the next one itself: a hand-over by the loader's thread left every
// worker idle whenever that thread was off the processor (a machine busier than its cores), and
// waiting by yielding kept it and the idle workers spinning.
static int PoolJobs[SCENE_TEXTURES];
static int PoolJobCount = 0;
// Relaxed order is enough for the increments: they only have to hand out distinct numbers, and the
// list they index is complete before any worker starts.
static std::atomic<int> PoolNextJob{0};
// Per texture slot of the running stage, the buffer its PNG decodes into, allocated by the
// loader's thread before the workers start (null: the decoder allocates). Each worker's own
// allocations came from a malloc arena of its own that grows by changing the process's memory
// map, which every other worker's page faults then wait for: the workers spent most of the stage
// blocked on that lock. The worker that claims a slot takes its buffer over.
static unsigned char* PoolRoom[SCENE_TEXTURES];
static size_t PoolRoomSize[SCENE_TEXTURES];

// The work function is a template parameter, so the three thread entries share one loop.
template <void (*WORK)(LOADTEXTURE_record*, int)>
static void PoolThread(LOADTEXTURE_record* r) {
    const int i = r->index;
    while (LOADTEXTURE_THREADS_LIGHTING.load(std::memory_order_acquire)) {
        // Each worker that finds the list used up still adds one, so the cursor can end above the
        // job count. With 3 jobs, numbers 0 to 2 are work and 3 or more end the loop.
        const int j = PoolNextJob.fetch_add(1, std::memory_order_relaxed);
        if (j >= PoolJobCount) break;
        LOADTEXTURE_obj_num[i].store(PoolJobs[j], std::memory_order_release);
        WORK(r, PoolJobs[j]);
        LOADTEXTURE_obj_num[i].store(-1, std::memory_order_release);
    }
    LOADTEXTURE_TH_EXIT[i].store(1, std::memory_order_release);
}

static void DecodeTexture(LOADTEXTURE_record* r, int s) {
    unsigned char* room = PoolRoom[s];
    // Cleared before decoding because ProcessTexture takes the buffer over; the sweep at the end
    // of the stage would otherwise free it a second time.
    PoolRoom[s] = nullptr;
    ProcessTexture(r->scene, &r->scene->Textures[s], r->flags, r->scene->Overglow, room, PoolRoomSize[s]);
}

// The decode buffer of a texture slot whose PNG copy decodes in place into what the slot keeps:
// RGB or RGBA (grey is widened into a new buffer) and a size the flags do not reduce (a reduced
// image is copied out, and allocating every slot's full size at once would raise the peak).
static void AllocateRoom(const InfoTexture& t, unsigned int flags, int s) {
    PoolRoom[s] = nullptr;
    PoolRoomSize[s] = 0;
    // 33 bytes are the signature and the complete IHDR chunk (8 + 25). Byte 25 is the PNG colour
    // type, 2 for RGB and 6 for RGBA.
    if (t.jp2 || !t.png || t.pngSize < 33 || (t.png[25] != 2 && t.png[25] != 6)) return;
    int w, h, rw, rh;
    if (!CompressedImageSize(t.png, t.pngSize, &w, &h) || (int64_t)w * h > MAX_SLOT_PIXELS) return;
    ReDimSize(w, h, flags, &rw, &rh);
    if (rw != w || rh != h) return;
    const size_t n = PNG_DecodeRoom(t.png, t.pngSize);
    if (n == 0) return;
    PoolRoom[s] = static_cast<unsigned char*>(malloc(n));
    // If the allocation fails the size stays 0 and the decoder allocates for itself.
    PoolRoomSize[s] = PoolRoom[s] ? n : 0;
}
static void DecodeBump(LOADTEXTURE_record* r, int s) { ProcessBump(r->scene, &r->scene->Bumps[s], r->flags); }
static void DecodeBumpW(LOADTEXTURE_record* r, int s) { ProcessBumpW(r->scene, &r->scene->Bumps[s], r->flags); }

void LOADTEXTURE_ThreadObj(LOADTEXTURE_record* r) { PoolThread<DecodeTexture>(r); }
void LOADBUMP_ThreadObj(LOADTEXTURE_record* r) { PoolThread<DecodeBump>(r); }
void LOADBUMP_ThreadObjW(LOADTEXTURE_record* r) { PoolThread<DecodeBumpW>(r); }

// Threads never started or already joined are not joinable and are skipped, so a repeated call
// does nothing.
void LOADTEXTURE_THWaitThreads() {
    int n = LOADTEXTURE_NBTH.load();
    for (int i = 0; i < n; i++)
        if (LOADTEXTURE_th[i].joinable()) LOADTEXTURE_th[i].join();
}

void LOADTEXTURE_DecodeSlots(ZOR* scene, unsigned int flags, int kind, int first) {
    InfoTexture* slots = kind == 0 ? scene->Textures : scene->Bumps;
    int* status = kind == 0 ? scene->TextureStatus : scene->BumpStatus;
    void (*work)(LOADTEXTURE_record*, int) = kind == 0 ? DecodeTexture : (kind == 1 ? DecodeBump : DecodeBumpW);
    // Decodes one slot after another on the calling thread. No buffers are prepared here, so
    // DecodeTexture passes null and the decoder allocates.
    if (flags & 0x80000) {
        LOADTEXTURE_record r = {0, scene, scene->RenderDevice, flags};
        for (int s = first; s < SCENE_TEXTURES; s++)
            if (slots[s].used) {
                slots[s].status = (uint16_t)status[s];
                work(&r, s);
            }
        return;
    }
    int count = getNumCores() / 2;
    // Half the cores, kept between 2 and 32: 2 cores give 2 threads, 12 give 6 and 128 give 32.
    count = count < 2 ? 2 : (count > LOADTEXTURE_MAX ? LOADTEXTURE_MAX : count);
    LOADTEXTURE_NBTH = count;
    for (int i = 0; i < LOADTEXTURE_MAX; i++) {
        LOADTEXTURE_obj_num[i].store(-1);
        LOADTEXTURE_TH_EXIT[i].store(0);
        LOADTEXTURE_datatextures[i] = {i, scene, scene->RenderDevice, flags};
    }
    PoolJobCount = 0;
    for (int s = first; s < SCENE_TEXTURES; s++) {
        if (!slots[s].used) continue;
        // The status has to be in the slot before the workers start, because decoding reads it to
        // decide on glow copies and normal maps.
        slots[s].status = (uint16_t)status[s];
        PoolJobs[PoolJobCount++] = s;
        if (kind == 0) AllocateRoom(slots[s], flags, s);
    }
    // The cursor and run flag are set after the list is complete and before the first thread
    // exists; a worker that saw the flag at 0 would leave at once.
    PoolNextJob.store(0);
    LOADTEXTURE_THREADS_LIGHTING.store(1, std::memory_order_release);
    void (*entry)(LOADTEXTURE_record*) =
        kind == 0 ? LOADTEXTURE_ThreadObj : (kind == 1 ? LOADBUMP_ThreadObj : LOADBUMP_ThreadObjW);
    for (int i = 0; i < count; i++) {
        // Assigning to a std::thread that is still joinable ends the program, so the threads of
        // the stage before must have been joined. The record is a global and outlives the thread.
        LOADTEXTURE_th[i] = std::thread(entry, &LOADTEXTURE_datatextures[i]);
        int policy;
        sched_param param;
        // Raises the worker to the top priority of the policy it already has. The result is
        // ignored: a refused change leaves it at its normal priority.
        if (pthread_getschedparam(LOADTEXTURE_th[i].native_handle(), &policy, &param) == 0) {
            param.sched_priority = sched_get_priority_max(policy);
            pthread_setschedparam(LOADTEXTURE_th[i].native_handle(), policy, &param);
        }
    }
    // Blocks until the list is used up, so on return every listed slot has been processed and the
    // run flag can be cleared.
    LOADTEXTURE_THWaitThreads();
    LOADTEXTURE_THREADS_LIGHTING.store(0, std::memory_order_release);
    // Claimed slots and bump stages have null entries here, and freeing null does nothing.
    for (int j = 0; j < PoolJobCount; j++) {  // buffers of slots no worker claimed
        free(PoolRoom[PoolJobs[j]]);
        PoolRoom[PoolJobs[j]] = nullptr;
    }
}
