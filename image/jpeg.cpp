#include "image/jpeg.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// Largest image decoded: 2^28 pixels (a 1 GB RGBA buffer); a hostile header could otherwise
// ask for tens of gigabytes.
const size_t kMaxPixels = (size_t)1 << 28;

// The error manager and the recovery point of one coder call. my_error_exit reaches it through
// the common struct's err pointer, so the jpeg_error_mgr must come first.
struct JpegError
{
    jpeg_error_mgr pub;
    jmp_buf setjmp_buffer;
    bool cut = false;  // the coded data ended where the decoder needed more of it
};

// Warnings are not printed: callers report failures their own way.
void quietMessage(j_common_ptr)
{
}

// Counts the warnings as the library's own routine does and notes data that ran out inside a
// scan: libjpeg then fills the missing blocks grey and goes on as if the file were whole. A file
// that lacks only its end marker runs out after the last block and reads as before.
void noteMessage(j_common_ptr info, int level)
{
    if (level >= 0) return;
    info->err->num_warnings++;
    if (info->err->msg_code == JWRN_HIT_MARKER) reinterpret_cast<JpegError*>(info->err)->cut = true;
}

} // namespace

void my_error_exit(jpeg_common_struct* info)
{
    JpegError* err = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    if (info->err->msg_code == JERR_NO_BACKING_STORE)  // past the memory its data allows (below)
        IMAGE_Refuse(IMAGE_DAMAGED, "JPEG whose header asks for more memory than its data can fill");
    else
        IMAGE_Refuse(IMAGE_DAMAGED, "JPEG: %s", text);
    longjmp(err->setjmp_buffer, 1);
}

// Only plain data lives in the frames that setjmp returns to, so nothing is skipped by longjmp.
void READ_JPEG(const char* path, IMAGE_DATAS* image, int /*flag*/)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return;

    jpeg_decompress_struct cinfo;
    JpegError jerr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = my_error_exit;
    jerr.pub.output_message = quietMessage;
    jerr.pub.emit_message = noteMessage;
    // Volatile: the buffer is allocated after setjmp and must be released after a longjmp.
    unsigned char* volatile pixels = nullptr;
    if (setjmp(jerr.setjmp_buffer)) {
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        free(pixels);
        return;
    }

    long fileBytes = -1;
    if (fseek(f, 0, SEEK_END) == 0) fileBytes = ftell(f);
    if (fileBytes < 0 || fseek(f, 0, SEEK_SET) != 0) {
        IMAGE_Refuse(IMAGE_DAMAGED, "JPEG file unreadable");
        fclose(f);
        return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        IMAGE_Refuse(IMAGE_DAMAGED, "JPEG without an image");
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        return;
    }
    // The decoder sizes its buffers by the header (a progressive file's coefficients for the
    // whole image, zeroed at the start), so a few bytes could make it take gigabytes. Every
    // block costs at least one bit of Huffman code: a file too short for its blocks is cut
    // short. And no file may make the decoder take more than its data can fill (a block of
    // coefficients is 128 bytes); arithmetic coding, with no such bound, is held by this alone.
    uint64_t blocks = 0;
    for (int c = 0; c < cinfo.num_components; c++)
        blocks += (uint64_t)cinfo.comp_info[c].width_in_blocks * cinfo.comp_info[c].height_in_blocks;
    if (!cinfo.arith_code && (uint64_t)fileBytes * 8 < blocks) {
        IMAGE_Refuse(IMAGE_DAMAGED, "JPEG data cut short (%ld bytes cannot hold the %llu blocks of a %u x %u image)", fileBytes,
                     (unsigned long long)blocks, (unsigned)cinfo.image_width, (unsigned)cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        return;
    }
    cinfo.mem->max_memory_to_use = (long)std::min<uint64_t>(((uint64_t)64 << 20) + (uint64_t)fileBytes * 4096, LONG_MAX);
    if (!jpeg_start_decompress(&cinfo)) {
        IMAGE_Refuse(IMAGE_DAMAGED, "JPEG without an image");
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        return;
    }

    const int width = (int)cinfo.output_width;
    const int height = (int)cinfo.output_height;
    const int components = cinfo.output_components;
    // Grey and colour fit the record; CMYK (the decoder turns YCCK into it) is turned into
    // colour below; other colour spaces are refused.
    const bool cmyk = components == 4 && cinfo.out_color_space == JCS_CMYK;
    if ((components != 1 && components != 3 && !cmyk) || width <= 0 || height <= 0 ||
        (size_t)width * (size_t)height > kMaxPixels) {
        if (components != 1 && components != 3 && !cmyk)
            IMAGE_Refuse(IMAGE_UNSUPPORTED, "JPEG of %d colour components", components);
        else
            IMAGE_Refuse(IMAGE_UNSUPPORTED, "JPEG of %d x %d pixels is larger than 2^28 pixels", width, height);
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        return;
    }
    const size_t bpp = components == 1 ? 1 : 4;
    // Adobe's files store the inks inverted (255: none); red is then C x K / 255, else
    // (255 - C) x (255 - K) / 255, as ImageMagick turns them.
    const bool inverted = cinfo.saw_Adobe_marker;
    pixels = (unsigned char*)malloc((size_t)width * (size_t)height * bpp);
    if (!pixels) {
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        return;
    }
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE,
                                                 (JDIMENSION)(width * components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const size_t y = cinfo.output_scanline;
        // Rows past the end of the data would only be filled grey.
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1 || jerr.cut)
            break;
        unsigned char* dst = pixels + y * (size_t)width * bpp;
        const unsigned char* src = row[0];
        if (components == 1) {
            memcpy(dst, src, (size_t)width);
        } else if (cmyk) {
            for (int x = 0; x < width; x++, dst += 4, src += 4) {
                const unsigned k = inverted ? src[3] : 255u - src[3];
                for (int c = 0; c < 3; c++) dst[c] = (unsigned char)(((inverted ? src[c] : 255u - src[c]) * k + 127) / 255);
                dst[3] = 255;
            }
        } else {
            // The A byte is set so no consumer ever sees uninitialised memory.
            for (int x = 0; x < width; x++, dst += 4, src += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
                dst[3] = 255;
            }
        }
    }
    if (jerr.cut || cinfo.output_scanline < cinfo.output_height) {
        IMAGE_Refuse(IMAGE_DAMAGED, "JPEG data cut short (the file ends inside its coded image)");
        jpeg_destroy_decompress(&cinfo);
        fclose(f);
        free(pixels);
        return;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fclose(f);

    image->data = pixels;
    image->X = width;
    image->Y = height;
    image->Alpha = 0;
    image->Grey = components == 1 ? 1 : 0;
}

// Encodes the prepared rows into an open file; false when the coder or a write failed (the
// coder's message is in the image report).
static bool jpeg_write(FILE* f, unsigned char* buffer, int width, int height, int components)
{
    jpeg_compress_struct cinfo;
    JpegError jerr;
    cinfo.err = jpeg_std_error(&jerr.pub);
    // The standard routine would end the process on an encoder error (a full disk among them).
    jerr.pub.error_exit = my_error_exit;
    jerr.pub.output_message = quietMessage;
    if (setjmp(jerr.setjmp_buffer)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = (JDIMENSION)width;
    cinfo.image_height = (JDIMENSION)height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = (size_t)width * (size_t)components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = buffer + (size_t)cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);  // flushes the last bytes; a failed write ends in the handler
    jpeg_destroy_compress(&cinfo);
    return true;
}

void SAVE_JPEG(const char* path, IMAGE_DATAS* image)
{
    const int width = image->X;
    const int height = image->Y;
    // JPEG sides are limited to 65500 pixels; an empty record has nothing to write.
    if (!image->data || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) {
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (JPEG): sides of 1 to %d pixels, not %d x %d", path,
                  (int)JPEG_MAX_DIMENSION, width, height);
        return;
    }
    const int components = image->Grey ? 1 : 3;
    const size_t count = (size_t)width * (size_t)height;
    unsigned char* buffer = (unsigned char*)malloc(count * (size_t)components);
    if (!buffer) {
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (JPEG): no memory for %d x %d pixels", path, width, height);
        return;
    }
    if (components == 1) {
        memcpy(buffer, image->data, count);
    } else {
        for (size_t i = 0; i < count; i++) {
            buffer[i * 3 + 0] = image->data[i * 4 + 0];
            buffer[i * 3 + 1] = image->data[i * 4 + 1];
            buffer[i * 3 + 2] = image->data[i * 4 + 2];
        }
    }
    IMAGE_WriteFileAtomic(path, "JPEG", [&](const char* tmp) {
        FILE* f = fopen(tmp, "wb");
        if (!f)
            return false;
        const bool written = jpeg_write(f, buffer, width, height, components);
        const int err = errno;
        const bool closed = fclose(f) == 0;
        if (!written)
            errno = err;
        return written && closed;
    });
    free(buffer);
}
