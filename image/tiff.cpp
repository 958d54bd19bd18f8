#include "image/tiff.h"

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
    uint32_t* raster = (uint32_t*)_TIFFmalloc((tmsize_t)(count * sizeof(uint32_t)));
    unsigned char* pixels = (unsigned char*)malloc(count * 4);
    // A raster that libtiff could not fill holds no image: the record stays untouched.
    if (!raster || !pixels || !TIFFReadRGBAImage(tif, width, height, raster, 0)) {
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
            dst[0] = (unsigned char)TIFFGetR(src[x]);
            dst[1] = (unsigned char)TIFFGetG(src[x]);
            dst[2] = (unsigned char)TIFFGetB(src[x]);
            dst[3] = 255;
        }
    }
    _TIFFfree(raster);
    TIFFClose(tif);
    image->data = pixels;
    image->X = (int)width;
    image->Y = (int)height;
    image->Alpha = 0;
    image->Grey = 0;
}

void SAVE_TIFF(const char* path, IMAGE_DATAS* image)
{
    if (!image->data || image->X <= 0 || image->Y <= 0)
        return;
    const uint32_t width = (uint32_t)image->X;
    const uint32_t height = (uint32_t)image->Y;
    TIFF* tif = openQuiet(path, "w");
    if (!tif)
        return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    // Name the fourth sample, which readers otherwise warn about; "unspecified" keeps the colours
    // as they are (declared alpha would make libtiff's RGBA interface premultiply them).
    const uint16_t extra[1] = {EXTRASAMPLE_UNSPECIFIED};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    const size_t rowBytes = (size_t)width * 4;
    size_t lineSize = (size_t)TIFFScanlineSize(tif);
    if (lineSize < rowBytes)
        lineSize = rowBytes;
    unsigned char* buffer = (unsigned char*)_TIFFmalloc((tmsize_t)lineSize);
    if (!buffer) {
        TIFFClose(tif);
        return;
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, width * 4));
    for (uint32_t row = 0; row < height; row++) {
        if (image->Grey) {
            const unsigned char* src = image->data + (size_t)row * width;
            for (uint32_t x = 0; x < width; x++) {
                buffer[x * 4 + 0] = buffer[x * 4 + 1] = buffer[x * 4 + 2] = src[x];
                buffer[x * 4 + 3] = 255;
            }
        } else {
            memcpy(buffer, image->data + (size_t)row * rowBytes, rowBytes);
        }
        if (TIFFWriteScanline(tif, buffer, row, 0) < 0)
            break;
    }
    TIFFClose(tif);
    _TIFFfree(buffer);
}
