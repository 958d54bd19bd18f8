/*
 * Runs the `kestomar image` subcommands, which convert, describe, resize, upscale, reduce and
 * preview image files or derive a relief map from them. cli_image picks a handler by name and
 * exact argument count; the handler checks its arguments, loads the input through cli_read_image,
 * and frees the pixels it then owns. The handlers that resample, recolour or derive heights first
 * widen grey input with cli_rgba, and PNG results go out through one atomic writer. Reading and
 * converting share the image library's last report, which has to be cleared before an operation
 * and read right after it. Status 0 means done, 1 a failure and 2 a usage error.
 */
#include "platform/cli.h"

#include "core/files.h"
#include "image/dds.h"
#include "image/dispatch.h"
#include "image/jpeg.h"
#include "image/jpeg2000.h"
#include "image/png.h"
#include "image/tga.h"
#include "image/tiff.h"
#include "textures/bumpmaps.h"
#include "textures/optimize.h"
#include "textures/preview.h"
#include "textures/fsr.h"
#include "textures/rescale.h"
#include "textures/upscale.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

// Reads a file as READ_IMAGESTRICT does, but tells a failed read apart from an image: the PNG and
// DDS readers hand back substitute images, so their success is asked of them directly. A refused
// file is named with the reader's reason: a variant it does not take, or damaged data.
bool cli_read_image(const char* path, IMAGE_DATAS* image)
{
    *image = IMAGE_DATAS{nullptr, 0, 0, 0, 0};
    // Without this, a file refused for no stated reason would be reported with the reason of an
    // earlier image.
    IMAGE_ClearReport();
    if (!fexist(path)) {
        std::fprintf(stderr, "kestomar image: cannot open '%s'\n", path);
        return false;
    }
    bool ok;
    if (FileExtension(path, "PNG")) {
        int size = 0;
        char* data = getFile(path, &size);
        // A missing buffer skips the reader, and freeing a null pointer afterwards does nothing.
        // Only a result of 1 counts, because the reader can fill image even when it fails.
        ok = data && _READ_PNG_FROM_MEM(data, size, image, 0, 255) == 1;
        free(data);
    } else if (FileExtension(path, "DDS")) {
        ok = READ_DDS(path, image, 0) == 1;
    } else if (!READ_IMAGESTRICT(path, image, 0)) {
        std::fprintf(stderr, "kestomar image: '%s': unknown image extension\n", path);
        return false;
    } else {
        // For the other formats the pixels and both sizes are what tells success from failure.
        ok = image->data && image->X > 0 && image->Y > 0;
    }
    if (!ok) {
        const IMAGE_REPORT& why = IMAGE_LastReport();
        if (why.kind == IMAGE_UNSUPPORTED)
            std::fprintf(stderr, "kestomar image: '%s' is refused: unsupported variant (%s)\n", path, why.text);
        else if (why.kind == IMAGE_DAMAGED)
            std::fprintf(stderr, "kestomar image: '%s' is refused: damaged data (%s)\n", path, why.text);
        else
            std::fprintf(stderr, "kestomar image: '%s' is not a readable image\n", path);
        // On failure the pixels are released here and the pointer is cleared, so a caller that
        // gets false has nothing to free.
        free(image->data);
        image->data = nullptr;
    }
    return ok;
}

static int cli_image_convert(const char* in, const char* out)
{
    // The output format follows from OUT's extension alone and is settled before the input is
    // read, so an unusable name costs no decoding.
    const bool png = FileExtension(out, "PNG"), tga = FileExtension(out, "TGA"),
               jpeg = FileExtension(out, "JPG") || FileExtension(out, "JPEG"),
               jp2 = FileExtension(out, "JP2") || FileExtension(out, "J2K"),
               tiff = FileExtension(out, "TIF") || FileExtension(out, "TIFF");
    if (!png && !tga && !jpeg && !jp2 && !tiff) {
        std::fprintf(stderr, "kestomar image: cannot write '%s' (write PNG, TGA, JPEG, JP2, J2K or TIFF)\n", out);
        return 1;
    }
    IMAGE_DATAS image;
    if (!cli_read_image(in, &image)) return 1;
    // The writers replace OUT whole or not at all; a failure is in the report (and logged).
    IMAGE_ClearReport();
    if (png) SAVE_PNG(out, &image, 2);
    else if (tga) SAVE_TGA(out, &image);
    else if (jpeg) SAVE_JPEG(out, &image);
    else if (jp2) SAVE_JPEG2000(out, &image, 100);  // lossless
    else SAVE_TIFF(out, &image);
    free(image.data);
    // The report catches a failed write that leaves an earlier OUT in place, where the existence
    // test alone would pass.
    if (IMAGE_LastReport().kind == IMAGE_NOT_WRITTEN || !fexist(out)) {
        std::fprintf(stderr, "kestomar image: could not write '%s'\n", out);
        return 1;
    }
    return 0;
}

static int cli_image_info(const char* path)
{
    IMAGE_DATAS image;
    if (!cli_read_image(path, &image)) return 1;
    std::printf("width %d\nheight %d\nalpha %d\ngrey %d\n", image.X, image.Y, image.Alpha, image.Grey);
    free(image.data);
    return 0;
}

// The image as four bytes a pixel (a grey image's byte into R, G and B, alpha 255).
static bool cli_rgba(IMAGE_DATAS* image)
{
    // Images that are not grey already have four bytes a pixel and are left untouched, their alpha
    // flag included.
    if (!image->Grey) return true;
    const size_t n = (size_t)image->X * image->Y;
    unsigned char* rgba = (unsigned char*)malloc(n * 4);
    // On this path the image is unchanged and still belongs to the caller, who frees it as usual.
    if (!rgba) return false;
    for (size_t i = 0; i < n; i++) {
        // A grey byte of 90 becomes 90, 90, 90, 255.
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = image->data[i];
        rgba[4 * i + 3] = 255;
    }
    // The old pixels are the loop's source, so they go only once the new buffer is full. The flags
    // change with the buffer, since Grey tells later code how many bytes a pixel has.
    free(image->data);
    image->data = rgba;
    image->Grey = 0;
    image->Alpha = 0;
    return true;
}

// A PNG output name; false with the reason otherwise.
static bool cli_png_out(const char* out, const char* command)
{
    if (FileExtension(out, "PNG")) return true;
    std::fprintf(stderr, "%s: '%s' must be a .png file\n", command, out);
    return false;
}

// A side in pixels, 1 to 8192 (the largest texture side).
static bool cli_side(const char* text, int* side, const char* command)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The first test refuses text without digits and the second anything after them, such as
    // "512px". A number too large for a long saturates and fails the upper bound, so the cast to
    // int is exact.
    if (end == text || *end != 0 || v < 1 || v > 8192) {
        std::fprintf(stderr, "%s: the size '%s' is not a whole number from 1 to 8192\n", command, text);
        return false;
    }
    *side = (int)v;
    return true;
}

static int cli_image_resize(char** argv)
{
    const char* command = "kestomar image resize";
    int w = 0, h = 0;
    if (!cli_side(argv[3], &w, command) || !cli_side(argv[4], &h, command) || !cli_png_out(argv[5], command))
        return 1;
    IMAGE_DATAS image;
    if (!cli_read_image(argv[2], &image)) return 1;
    // A null result stands for a failure of either the widening or the rescaling, and both are
    // reported as a lack of memory.
    unsigned char* out = cli_rgba(&image) ? RescaleImageTo(w, h, &image) : nullptr;
    int status = 1;
    if (!out)
        std::fprintf(stderr, "%s: not enough memory for %d x %d pixels\n", command, w, h);
    else if (cli_write_png_atomically(IMAGE_DATAS{out, w, h, image.Alpha, 0}, argv[5], command)) {
        std::printf("size %d %d\n", w, h);
        status = 0;
    }
    // out is null after a failure, which free accepts. image.data is either the buffer that was
    // read or the one cli_rgba put in its place.
    free(out);
    free(image.data);
    return status;
}

static int cli_image_upscale(char** argv)
{
    const char* command = "kestomar image upscale";
    const bool fsr = std::strcmp(argv[4], "fsr") == 0, plain = std::strcmp(argv[4], "plain") == 0;
    if (!fsr && !plain) {
        std::fprintf(stderr, "%s: the filter is fsr or plain, not '%s'\n", command, argv[4]);
        return 2;
    }
    if (!cli_png_out(argv[3], command)) return 1;
    IMAGE_DATAS image;
    if (!cli_read_image(argv[2], &image)) return 1;
    int status = 1;
    // Doubling 4096 gives 8192, the largest side that cli_side accepts too.
    if (image.X > 4096 || image.Y > 4096) {
        std::fprintf(stderr, "%s: '%s' is %d x %d; at most 4096 x 4096 is doubled\n", command, argv[2], image.X, image.Y);
    } else {
        unsigned char* out = nullptr;
        if (cli_rgba(&image))
            out = fsr ? FSRUpscaleRGBA2x(image.data, image.X, image.Y) : UpscaleTextureX2(image.data, image.X, image.Y);
        const int w = 2 * image.X, h = 2 * image.Y;
        if (!out)
            std::fprintf(stderr, "%s: not enough memory for %d x %d pixels\n", command, w, h);
        else if (cli_write_png_atomically(IMAGE_DATAS{out, w, h, image.Alpha, 0}, argv[3], command)) {
            std::printf("size %d %d\n", w, h);
            status = 0;
        }
        free(out);
    }
    free(image.data);
    return status;
}

static int cli_image_bump(char** argv)
{
    const char* command = "kestomar image bump";
    const char* names[3] = {"normal", "low", "mini"};
    int strength = -1;
    // The position in names is the value passed on: normal is 0, low 1 and mini 2. Reordering the
    // names would change the relief that each one gives.
    for (int k = 0; k < 3; k++)
        if (std::strcmp(argv[4], names[k]) == 0) strength = k;
    if (strength < 0) {
        std::fprintf(stderr, "%s: the relief is normal, low or mini, not '%s'\n", command, argv[4]);
        return 2;
    }
    if (!cli_png_out(argv[3], command)) return 1;
    IMAGE_DATAS image;
    if (!cli_read_image(argv[2], &image)) return 1;
    unsigned char* heights = cli_rgba(&image) ? HeightMapFromTexture(image.data, image.X, image.Y, strength) : nullptr;
    int status = 1;
    if (!heights)
        std::fprintf(stderr, "%s: not enough memory for %d x %d pixels\n", command, image.X, image.Y);
    else if (cli_write_png_atomically(IMAGE_DATAS{heights, image.X, image.Y, 0, 1}, argv[3], command)) {
        std::printf("size %d %d\n", image.X, image.Y);
        status = 0;
    }
    free(heights);
    free(image.data);
    return status;
}

static int cli_image_reduce(char** argv)
{
    const char* command = "kestomar image reduce";
    char* end = nullptr;
    const long colours = std::strtol(argv[3], &end, 10);
    if (end == argv[3] || *end != 0 || colours < 1 || colours > 4096) {
        std::fprintf(stderr, "%s: the colour count '%s' is not a whole number from 1 to 4096\n", command, argv[3]);
        return 1;
    }
    if (!cli_png_out(argv[4], command)) return 1;
    IMAGE_DATAS image;
    if (!cli_read_image(argv[2], &image)) return 1;
    unsigned char* out =
        cli_rgba(&image) ? (unsigned char*)MinimalColors((char*)image.data, image.X, image.Y, (int)colours) : nullptr;
    int status = 1;
    if (!out) {
        std::fprintf(stderr, "%s: not enough memory for %d x %d pixels\n", command, image.X, image.Y);
    } else if (cli_write_png_atomically(IMAGE_DATAS{out, image.X, image.Y, image.Alpha, 0}, argv[4], command)) {
        // Counts the distinct colours really present in the result, which may be fewer than asked
        // for. Red, green and blue are packed into one number, so 10, 20, 30 becomes 10 + 5,120 +
        // 1,966,080 = 1,971,210; alpha is left out, and pixels that differ only in it count once.
        std::set<uint32_t> written;
        for (size_t i = 0; i < (size_t)image.X * image.Y; i++)
            written.insert(out[4 * i] | out[4 * i + 1] << 8 | (uint32_t)out[4 * i + 2] << 16);
        std::printf("colors %zu\n", written.size());
        status = 0;
    }
    free(out);
    free(image.data);
    return status;
}

static int cli_image_preview(char** argv)
{
    const char* command = "kestomar image preview";
    if (!cli_png_out(argv[3], command)) return 1;
    IMAGE_DATAS image;
    if (!cli_read_image(argv[2], &image)) return 1;
    // The texture dialogs' box: 512 x 512 on light grey, written as the dialog shows it (RGB: the
    // checkerboard under transparent pixels stays visible).
    unsigned char* out = DrawImageVisionnage(&image, 512, 512, 0xC8C8C8);
    int status = 1;
    if (!out) {
        std::fprintf(stderr, "%s: not enough memory for the preview\n", command);
    } else if (cli_write_png_atomically(IMAGE_DATAS{out, 512, 512, 0, 0}, argv[3], command)) {
        std::printf("size 512 512\n");
        status = 0;
    }
    free(out);
    free(image.data);
    return status;
}

int cli_image(int argc, char** argv)
{
    // argv[0] is "image" and argv[1] the subcommand, and argv is passed on unshifted, so handlers
    // find IN at argv[2]. The counts are exact: one word too many or too few ends at the usage
    // text with status 2.
    if (argc == 4 && std::strcmp(argv[1], "preview") == 0) return cli_image_preview(argv);
    if (argc == 5 && std::strcmp(argv[1], "reduce") == 0) return cli_image_reduce(argv);
    if (argc == 5 && std::strcmp(argv[1], "bump") == 0) return cli_image_bump(argv);
    if (argc == 5 && std::strcmp(argv[1], "upscale") == 0) return cli_image_upscale(argv);
    if (argc == 6 && std::strcmp(argv[1], "resize") == 0) return cli_image_resize(argv);
    if (argc == 4 && std::strcmp(argv[1], "convert") == 0) return cli_image_convert(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "info") == 0) return cli_image_info(argv[2]);
    std::fprintf(stderr, "usage: kestomar image convert IN OUT\n       kestomar image info FILE\n"
                         "       kestomar image resize IN W H OUT\n       kestomar image upscale IN OUT fsr|plain\n"
                         "       kestomar image bump IN OUT normal|low|mini\n"
                         "       kestomar image reduce IN COLORS OUT\n       kestomar image preview IN OUT\n");
    return 2;
}
