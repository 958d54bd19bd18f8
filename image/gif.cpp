#include "image/gif.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gif_lib.h>

namespace {

// Largest animation canvas: 2^28 pixels (1 GB a frame), and largest sum of frame buffers that
// READ_MULTIPLEGIF hands back (4 GB); frames past it are dropped like frames past 1024, and the
// cut is logged.
const uint64_t kMaxCanvasPixels = (uint64_t)1 << 28;
const uint64_t kMaxFramesBytes = (uint64_t)1 << 32;
const int kMaxFrames = 1024;

struct MemSource
{
    const unsigned char* data;
    size_t length;
    size_t pos;
};

int memRead(GifFileType* gif, GifByteType* buffer, int n)
{
    MemSource* src = (MemSource*)gif->UserData;
    if (n <= 0)
        return 0;
    size_t count = src->length - src->pos;
    if ((size_t)n < count)
        count = (size_t)n;
    memcpy(buffer, src->data + src->pos, count);
    src->pos += count;
    return (int)count;
}

// Animation size (the logical screen: frames are clipped to it) and frame count, found by a first
// pass over the records.
struct GifLayout
{
    int width;
    int height;
    int frames;
};

int closeWith(GifFileType* gif, int error)
{
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
    return error;
}

// Reads the records up to the next image (0 and *isImage true), the trailer or the clean end of
// the data (0, *isImage false); graphics control blocks met on the way update *gcb. Returns the
// decoder's error code otherwise.
int nextImage(GifFileType* gif, MemSource* src, bool* isImage, GraphicsControlBlock* gcb)
{
    *isImage = false;
    for (;;) {
        // A file that ends right after a frame, without its trailer, still holds that frame.
        if (src->pos >= src->length)
            return 0;
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return gif->Error ? gif->Error : D_GIF_ERR_READ_FAILED;
        if (type == TERMINATE_RECORD_TYPE)
            return 0;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                return gif->Error ? gif->Error : D_GIF_ERR_READ_FAILED;
            *isImage = true;
            return 0;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return gif->Error ? gif->Error : D_GIF_ERR_READ_FAILED;
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
                DGifExtensionToGCB(ext[0], ext + 1, gcb);
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return gif->Error ? gif->Error : D_GIF_ERR_READ_FAILED;
            }
        }
    }
}

// Skips the compressed pixels of the image just described; a frame cut short is an error.
int skipPixels(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return gif->Error ? gif->Error : D_GIF_ERR_READ_FAILED;
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return gif->Error ? gif->Error : D_GIF_ERR_READ_FAILED;
    }
    return 0;
}

int openGif(MemSource* src, GifFileType** out)
{
    int error = 0;
    *out = DGifOpen(src, memRead, &error);
    if (!*out)
        return error ? error : D_GIF_ERR_OPEN_FAILED;
    return 0;
}

int scanGif(const unsigned char* data, size_t length, GifLayout* layout)
{
    MemSource src = {data, length, 0};
    GifFileType* gif = nullptr;
    int error = openGif(&src, &gif);
    if (error)
        return error;
    // The screen's size is checked before anything is allocated for it.
    const int width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0) {
        IMAGE_Refuse(IMAGE_DAMAGED, "GIF with a logical screen of %d x %d pixels", width, height);
        return closeWith(gif, D_GIF_ERR_NO_SCRN_DSCR);
    }
    if ((uint64_t)width * (uint64_t)height > kMaxCanvasPixels) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "GIF screen of %d x %d pixels is larger than 2^28 pixels", width, height);
        return closeWith(gif, D_GIF_ERR_DATA_TOO_BIG);
    }
    int frames = 0;
    for (;;) {
        bool isImage = false;
        GraphicsControlBlock gcb;
        error = nextImage(gif, &src, &isImage, &gcb);
        if (error)
            return closeWith(gif, error);
        if (!isImage)
            break;
        frames++;
        error = skipPixels(gif);
        if (error)
            return closeWith(gif, error);
    }
    closeWith(gif, 0);
    layout->width = width;
    layout->height = height;
    layout->frames = frames;
    return 0;
}

// Decodes frames in order onto one canvas (RGBA, transparent 0, 0, 0, 0 at the start), applying
// each frame's disposal before the next, and hands the canvas after each frame to sink(index,
// canvas, delay); sink returns false to stop. Returns 0 or the decoder's error code.
template <class Sink> int decodeGif(const unsigned char* data, size_t length, const GifLayout& layout, Sink sink)
{
    const size_t canvasBytes = (size_t)layout.width * (size_t)layout.height * 4;
    unsigned char* canvas = (unsigned char*)calloc(canvasBytes, 1);
    unsigned char* saved = nullptr;
    GifPixelType* line = (GifPixelType*)malloc(65536);
    if (!canvas || !line) {
        free(canvas);
        free(line);
        return D_GIF_ERR_NOT_ENOUGH_MEM;
    }
    MemSource src = {data, length, 0};
    GifFileType* gif = nullptr;
    int error = openGif(&src, &gif);
    // Disposal of the previous frame, applied before drawing the next one.
    int prevDisposal = DISPOSAL_UNSPECIFIED;
    int prevLeft = 0, prevTop = 0, prevWidth = 0, prevHeight = 0;
    // Used when a GIF has neither a global nor a local colour table.
    GifColorType defaultColors[2] = {{0, 0, 0}, {255, 255, 255}};
    for (int index = 0; !error; index++) {
        bool isImage = false;
        GraphicsControlBlock gcb;
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        error = nextImage(gif, &src, &isImage, &gcb);
        if (error || !isImage)
            break;
        const GifImageDesc d = gif->Image;
        if (d.Left < 0 || d.Top < 0 || d.Width < 0 || d.Height < 0 || d.Width > 65535) {
            error = D_GIF_ERR_IMAGE_DEFECT;
            break;
        }
        // The part of the frame on the screen: columns left to right, rows top to bottom.
        const int right = std::min(d.Left + d.Width, layout.width), bottom = std::min(d.Top + d.Height, layout.height);
        const int visibleWidth = std::max(0, right - d.Left), visibleHeight = std::max(0, bottom - d.Top);

        if (prevDisposal == DISPOSE_BACKGROUND) {
            for (int y = prevTop; y < prevTop + prevHeight; y++)
                memset(canvas + ((size_t)y * layout.width + prevLeft) * 4, 0, (size_t)prevWidth * 4);
        } else if (prevDisposal == DISPOSE_PREVIOUS && saved) {
            memcpy(canvas, saved, canvasBytes);
        }
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            if (!saved)
                saved = (unsigned char*)malloc(canvasBytes);
            if (!saved) {
                error = D_GIF_ERR_NOT_ENOUGH_MEM;
                break;
            }
            memcpy(saved, canvas, canvasBytes);
        }

        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        const GifColorType* colors = map ? map->Colors : defaultColors;
        const int colorCount = map ? map->ColorCount : 2;
        // Interlaced frames store rows in four passes.
        static const int passStart[4] = {0, 4, 2, 1};
        static const int passStep[4] = {8, 8, 4, 2};
        // An empty frame, or one wholly off the screen, has no lines to decode: its block of
        // codes is skipped.
        const int passes = visibleWidth == 0 || visibleHeight == 0 ? 0 : d.Interlace ? 4 : 1;
        if (passes == 0)
            error = skipPixels(gif);
        for (int pass = 0; pass < passes && !error; pass++) {
            const int start = d.Interlace ? passStart[pass] : 0;
            const int step = d.Interlace ? passStep[pass] : 1;
            for (int row = start; row < d.Height; row += step) {
                // Rows below the screen: the rest of a plain frame is skipped undecoded.
                if (!d.Interlace && row >= visibleHeight) {
                    error = skipPixels(gif);
                    break;
                }
                if (DGifGetLine(gif, line, d.Width) == GIF_ERROR) {
                    error = gif->Error ? gif->Error : D_GIF_ERR_READ_FAILED;
                    break;
                }
                if (row >= visibleHeight)
                    continue;
                unsigned char* dst = canvas + ((size_t)(d.Top + row) * layout.width + d.Left) * 4;
                for (int x = 0; x < visibleWidth; x++, dst += 4) {
                    const int c = line[x];
                    // Transparent and out-of-table indices leave the canvas as it was.
                    if (c == gcb.TransparentColor || c >= colorCount)
                        continue;
                    dst[0] = colors[c].Red;
                    dst[1] = colors[c].Green;
                    dst[2] = colors[c].Blue;
                    dst[3] = 255;
                }
            }
        }
        if (error)
            break;
        prevDisposal = gcb.DisposalMode;
        prevLeft = d.Left;
        prevTop = d.Top;
        prevWidth = visibleHeight ? visibleWidth : 0;
        prevHeight = visibleWidth ? visibleHeight : 0;
        if (!sink(index, canvas, gcb.DelayTime))
            break;
    }
    if (gif)
        closeWith(gif, 0);
    free(canvas);
    free(saved);
    free(line);
    return error;
}

} // namespace

unsigned char* load_file(const char* path, unsigned long* length)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return nullptr;
    if (fseek(f, 0, SEEK_END) != 0) {
        fclose(f);
        return nullptr;
    }
    long size = ftell(f);
    // A folder opens too, and tells a size of 2^63 - 1: anything past the 32-bit lengths is refused.
    if (size < 0 || size > INT32_MAX || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return nullptr;
    }
    // One spare byte so an empty file still gives a buffer.
    unsigned char* data = (unsigned char*)malloc((size_t)size + 1);
    if (!data || fread(data, 1, (size_t)size, f) != (size_t)size) {
        free(data);
        fclose(f);
        return nullptr;
    }
    fclose(f);
    *length = (unsigned long)size;
    return data;
}

int READ_GIF(const char* path, IMAGE_DATAS* image, int /*flag*/)
{
    unsigned long length = 0;
    unsigned char* data = load_file(path, &length);
    if (!data)
        return D_GIF_ERR_OPEN_FAILED;
    GifLayout layout;
    int error = scanGif(data, length, &layout);
    if (!error && layout.frames == 0)
        error = D_GIF_ERR_NO_IMAG_DSCR;
    unsigned char* pixels = nullptr;
    if (!error) {
        const size_t bytes = (size_t)layout.width * (size_t)layout.height * 4;
        error = decodeGif(data, length, layout, [&](int, const unsigned char* canvas, int) {
            pixels = (unsigned char*)malloc(bytes);
            if (pixels)
                memcpy(pixels, canvas, bytes);
            return false;
        });
        if (!error && !pixels)
            error = D_GIF_ERR_NOT_ENOUGH_MEM;
    }
    free(data);
    if (error) {
        free(pixels);
        const char* text = GifErrorString(error);
        IMAGE_Refuse(error == D_GIF_ERR_DATA_TOO_BIG ? IMAGE_UNSUPPORTED : IMAGE_DAMAGED, "GIF: %s", text ? text : "decoder error");
        return error;
    }
    // Pixels the frame left transparent (its transparent index, or outside a smaller frame)
    // make an image with alpha; a fully painted one stays opaque.
    const size_t count = (size_t)layout.width * (size_t)layout.height;
    int alpha = 0;
    for (size_t i = 0; i < count && !alpha; i++)
        alpha = pixels[4 * i + 3] != 255;
    image->data = pixels;
    image->X = layout.width;
    image->Y = layout.height;
    image->Alpha = alpha;
    image->Grey = 0;
    return 0;
}

GIF_FRAMES* READ_MULTIPLEGIFMEM(unsigned char* data, unsigned long length)
{
    if (!data)
        return nullptr;
    GifLayout layout;
    if (scanGif(data, length, &layout))
        return nullptr;
    GIF_FRAMES* result = (GIF_FRAMES*)calloc(1, sizeof(GIF_FRAMES));
    if (!result)
        return nullptr;
    result->width = layout.width;
    result->height = layout.height;
    const size_t bytes = (size_t)layout.width * (size_t)layout.height * 4;
    const int budget = (int)(kMaxFramesBytes / bytes < (uint64_t)kMaxFrames ? kMaxFramesBytes / bytes : kMaxFrames);
    bool outOfMemory = false;
    int error = decodeGif(data, length, layout, [&](int index, const unsigned char* canvas, int delay) {
        if (index >= budget)
            return false;
        unsigned char* frame = (unsigned char*)malloc(bytes);
        if (!frame) {
            outOfMemory = true;
            return false;
        }
        memcpy(frame, canvas, bytes);
        result->frames[index] = frame;
        result->delays[index] = delay;
        if (delay > result->maxdelay)
            result->maxdelay = delay;
        result->nb = index + 1;
        return true;
    });
    if (error || outOfMemory) {
        for (int i = 0; i < result->nb; i++)
            free(result->frames[i]);
        free(result);
        return nullptr;
    }
    if (result->nb < layout.frames)
        IMAGE_Log(IMAGE_CUT, "GIF: %d of %d frames kept (at most %d frames and %llu MB of frames are read)", result->nb,
                  layout.frames, kMaxFrames, (unsigned long long)(kMaxFramesBytes >> 20));
    if (result->maxdelay == 0) {
        result->maxdelay = 10;
        for (int i = 0; i < result->nb; i++)
            result->delays[i] = 10;
    }
    result->total = 0;
    for (int i = 0; i < result->nb; i++)
        result->total += result->delays[i];
    return result;
}

GIF_FRAMES* READ_MULTIPLEGIF(const char* path)
{
    unsigned long length = 0;
    unsigned char* data = load_file(path, &length);
    if (!data)
        return nullptr;
    GIF_FRAMES* result = READ_MULTIPLEGIFMEM(data, length);
    free(data);
    return result;
}
