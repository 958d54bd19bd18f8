#include "image/tiff.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <tiffio.h>

namespace {

// Largest image the readers accept: 2^28 pixels (a 1 GB RGBA buffer); width x height of a
// hostile header could otherwise overflow or exhaust memory.
const uint64_t kMaxPixels = (uint64_t)1 << 28;

// libtiff's messages are dropped here (callers report failures their own way) without touching
// its process-wide handlers.
int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Errors become the reason of a failed read or write; "not supported" and the like name a
// variant the library does not take, anything else damaged data.
int keepError(TIFF*, void*, const char*, const char* format, va_list args)
{
    char text[200];
    vsnprintf(text, sizeof text, format, args);
    const bool unsupported = strstr(text, "upport") || strstr(text, "Sorry") || strstr(text, "not configured");
    IMAGE_Refuse(unsupported ? IMAGE_UNSUPPORTED : IMAGE_DAMAGED, "TIFF: %s", text);
    return 1;
}

TIFF* openQuiet(const char* path, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    // No single allocation of the library beyond what the largest accepted image needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, (tmsize_t)(kMaxPixels * 4));
    TIFF* tif = TIFFOpenExt(path, mode, options);
    TIFFOpenOptionsFree(options);
    return tif;
}

} // namespace

// Unassociated alpha handed over as stored: libtiff's own routines for RGB with unassociated
// alpha premultiply the colours (and the reader would lose them where alpha is small).
#define KEEP_PACK(r, g, b, a) ((uint32_t)(r) | (uint32_t)(g) << 8 | (uint32_t)(b) << 16 | (uint32_t)(a) << 24)

static inline uint32_t narrow16(const TIFFRGBAImage* img, uint16_t v)
{
    return img->Bitdepth16To8 ? img->Bitdepth16To8[v] : v >> 8;
}

static void putUnassociatedContig(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                                  int32_t fromskew, int32_t toskew, unsigned char* pp)
{
    const int spp = img->samplesperpixel;
    fromskew *= spp;
    if (img->bitspersample == 16) {
        const uint16_t* wp = (const uint16_t*)pp;
        for (; h > 0; --h, cp += toskew, wp += fromskew)
            for (uint32_t x = w; x > 0; --x, wp += spp)
                *cp++ = KEEP_PACK(narrow16(img, wp[0]), narrow16(img, wp[1]), narrow16(img, wp[2]), narrow16(img, wp[3]));
        return;
    }
    for (; h > 0; --h, cp += toskew, pp += fromskew)
        for (uint32_t x = w; x > 0; --x, pp += spp)
            *cp++ = KEEP_PACK(pp[0], pp[1], pp[2], pp[3]);
}

static void putUnassociatedSeparate(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h,
                                    int32_t fromskew, int32_t toskew, unsigned char* r, unsigned char* g,
                                    unsigned char* b, unsigned char* a)
{
    if (img->bitspersample == 16) {
        const uint16_t *wr = (const uint16_t*)r, *wg = (const uint16_t*)g, *wb = (const uint16_t*)b, *wa = (const uint16_t*)a;
        for (; h > 0; --h, cp += toskew, wr += fromskew, wg += fromskew, wb += fromskew, wa += fromskew)
            for (uint32_t x = w; x > 0; --x)
                *cp++ = KEEP_PACK(narrow16(img, *wr++), narrow16(img, *wg++), narrow16(img, *wb++), narrow16(img, *wa++));
        return;
    }
    for (; h > 0; --h, cp += toskew, r += fromskew, g += fromskew, b += fromskew, a += fromskew)
        for (uint32_t x = w; x > 0; --x)
            *cp++ = KEEP_PACK(*r++, *g++, *b++, *a++);
}

void READ_TIFF(const char* path, IMAGE_DATAS* image, int /*flag*/)
{
    TIFF* tif = openQuiet(path, "r");
    if (!tif)
        return;
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const uint64_t count = (uint64_t)width * height;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX || count > kMaxPixels) {
        IMAGE_Refuse(count > kMaxPixels ? IMAGE_UNSUPPORTED : IMAGE_DAMAGED, "TIFF of %u x %u pixels", width, height);
        TIFFClose(tif);
        return;
    }
    char message[1024] = "";
    TIFFRGBAImage img;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&img, tif, 0, message)) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "TIFF: %s", message);
        TIFFClose(tif);
        return;
    }
    // Alpha that the file declares. libtiff takes a fourth sample of unspecified use for
    // associated alpha; this reader leaves it out, as the files this program writes without
    // alpha carry one.
    uint16_t extraCount = 0;
    const uint16_t* extraKinds = nullptr;
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds);
    const int declared = extraCount && extraKinds ? extraKinds[0] : EXTRASAMPLE_UNSPECIFIED;
    const int alpha = declared == EXTRASAMPLE_ASSOCALPHA || declared == EXTRASAMPLE_UNASSALPHA ? img.alpha : 0;
    if (alpha == EXTRASAMPLE_UNASSALPHA && img.photometric == PHOTOMETRIC_RGB && img.samplesperpixel >= 4 &&
        (img.bitspersample == 8 || img.bitspersample == 16)) {
        if (img.isContig)
            img.put.contig = putUnassociatedContig;
        else
            img.put.separate = putUnassociatedSeparate;
    }
    img.req_orientation = ORIENTATION_BOTLEFT;
    uint32_t* raster = (uint32_t*)_TIFFmalloc((tmsize_t)(count * sizeof(uint32_t)));
    unsigned char* pixels = (unsigned char*)malloc(count * 4);
    // A raster that libtiff could not fill holds no image: the record stays untouched.
    const bool ok = raster && pixels && TIFFRGBAImageGet(&img, raster, width, height);
    TIFFRGBAImageEnd(&img);
    if (!ok) {
        if (raster)
            _TIFFfree(raster);
        free(pixels);
        TIFFClose(tif);
        return;
    }
    // The raster's first row is the image's bottom row.
    for (uint32_t i = 0; i < height; i++) {
        const uint32_t* src = raster + (size_t)i * width;
        unsigned char* dst = pixels + (size_t)(height - 1 - i) * width * 4;
        for (uint32_t x = 0; x < width; x++, dst += 4) {
            const unsigned a = TIFFGetA(src[x]);
            dst[0] = (unsigned char)TIFFGetR(src[x]);
            dst[1] = (unsigned char)TIFFGetG(src[x]);
            dst[2] = (unsigned char)TIFFGetB(src[x]);
            dst[3] = alpha ? (unsigned char)a : 255;
            if (alpha == EXTRASAMPLE_ASSOCALPHA)  // stored premultiplied: the record keeps plain colours
                for (int k = 0; k < 3; k++)
                    dst[k] = a ? (unsigned char)std::min(255u, (dst[k] * 255u + a / 2) / a) : 0;
        }
    }
    _TIFFfree(raster);
    TIFFClose(tif);
    image->data = pixels;
    image->X = (int)width;
    image->Y = (int)height;
    image->Alpha = alpha ? 1 : 0;
    image->Grey = 0;
}

// Writes the record into a new file at path; false when libtiff failed (its message is in the
// image report).
static bool tiff_write(const char* path, IMAGE_DATAS* image)
{
    const uint32_t width = (uint32_t)image->X;
    const uint32_t height = (uint32_t)image->Y;
    TIFF* tif = openQuiet(path, "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Name the fourth sample: the record's own alpha is unassociated alpha (as ImageMagick and
    // GIMP write it); without the alpha flag it is of unspecified use.
    const uint16_t extra[1] = {(uint16_t)(image->Alpha && !image->Grey ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_UNSPECIFIED)};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    const size_t rowBytes = (size_t)width * 4;
    size_t lineSize = (size_t)TIFFScanlineSize(tif);
    if (lineSize < rowBytes)
        lineSize = rowBytes;
    unsigned char* buffer = (unsigned char*)_TIFFmalloc((tmsize_t)lineSize);
    if (!buffer) {
        TIFFClose(tif);
        return false;
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, width * 4));
    bool ok = true;
    for (uint32_t row = 0; row < height && ok; row++) {
        if (image->Grey) {
            const unsigned char* src = image->data + (size_t)row * width;
            for (uint32_t x = 0; x < width; x++) {
                buffer[x * 4 + 0] = buffer[x * 4 + 1] = buffer[x * 4 + 2] = src[x];
                buffer[x * 4 + 3] = 255;
            }
        } else {
            memcpy(buffer, image->data + (size_t)row * rowBytes, rowBytes);
        }
        ok = TIFFWriteScanline(tif, buffer, row, 0) >= 0;
    }
    // The directory is written here: a full disk shows up before the file is closed.
    ok = ok && TIFFFlush(tif) == 1;
    TIFFClose(tif);
    _TIFFfree(buffer);
    return ok;
}

void SAVE_TIFF(const char* path, IMAGE_DATAS* image)
{
    if (!image->data || image->X <= 0 || image->Y <= 0) {
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (TIFF): no image (%d x %d)", path, image->X, image->Y);
        return;
    }
    IMAGE_WriteFileAtomic(path, "TIFF", [&](const char* tmp) { return tiff_write(tmp, image); });
}
