/*
 * Decodes and encodes JPEG 2000 images through OpenJPEG, with memory blocks serving as the
 * library's streams. Reads from a path, a stream or a block end in decodeSingle, which handles one
 * image, or in decodeTiled, which splits a four-tile container, decodes three tiles on worker
 * threads and the fourth on the caller, then joins them. Encoding runs through encodeSingle;
 * SAVETOMEM_JPEG2000 is the route that cuts a large image into tiles and builds the container.
 * Records read from or written to a stream carry a 4-byte little-endian length in front, while
 * files opened by path do not. A failed read shows as a null data pointer in the image record, so
 * callers must test that and not the return value.
 */
#include "image/jpeg2000.h"
#include "image/dispatch.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <openjpeg.h>

// Opens a tiled container. All nine bytes, the closing zero included, are written, so the first
// tile length sits at offset 9; isTiled2000 compares the first eight.
char signsavejpeg2000[9] = "DARADADA";
// Non-zero makes NeedTiles use the higher of its two thresholds. Atomic, so it may be changed
// while another thread is encoding.
std::atomic<int> tiles_need_to_be_slashed(0);
// Alpha given to three-component pixels in mode 6. Like the colour key below it is read without a
// lock, by the tile workers too, so set it before a read starts and leave it until the read ends.
unsigned char JPEG2000_Opacity = 255;
// Colour that becomes transparent in mode 7; a pixel must match all three values exactly.
int JPEG2000_r = 0, JPEG2000_g = 0, JPEG2000_b = 0;

namespace {

// Largest image decoded: 2^28 pixels (a 1 GB RGBA buffer). A codestream header is a few bytes
// and could otherwise make the library allocate tens of gigabytes.
const uint64_t kMaxPixels = (uint64_t)1 << 28;

// Compared with >=, so an image of exactly this many pixels is tiled.
const uint64_t kTileThreshold = 9437184;        // 3072 x 3072
// Compared with >, so an image of exactly this many pixels stays whole.
const uint64_t kSlashedTileThreshold = 51380224; // 7168 x 7168

// Drops the old data pointer without freeing it, because the readers call this on records that may
// never have been initialised, such as the tiles of decodeTiled. A caller that reuses a record
// must free its buffer first.
void emptyImage(IMAGE_DATAS* image)
{
    image->data = nullptr;
    image->X = 0;
    image->Y = 0;
    image->Alpha = 0;
    image->Grey = 0;
}

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters: 00 01 00 00 gives 256. The bytes are widened to unsigned first because shifting a top
// byte of 128 or more into the sign bit of an int would overflow.
int32_t readInt32(const unsigned char* p)
{
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}

// The inverse of readInt32; the two must keep the same byte order or stored records and containers
// become unreadable.
void writeInt32(unsigned char* p, int32_t value)
{
    const uint32_t v = (uint32_t)value;
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// Input stream over a memory block: the library never reads outside it.
struct MemInput
{
    // Borrowed: decodeSingle's caller keeps the block alive and frees it.
    const unsigned char* data;
    OPJ_SIZE_T length;
    // Never exceeds length; the subtractions in memRead and memSkip rely on that to avoid
    // wrapping.
    OPJ_SIZE_T pos;
};

// Hands over at most what is left, so the last read may be shorter than asked. At the end it
// returns (OPJ_SIZE_T)-1, OpenJPEG's end-of-stream value; a 0 would not tell the library that the
// data is over.
OPJ_SIZE_T memRead(void* buffer, OPJ_SIZE_T n, void* user)
{
    MemInput* in = (MemInput*)user;
    if (in->pos >= in->length)
        return (OPJ_SIZE_T)-1;
    OPJ_SIZE_T count = in->length - in->pos;
    if (n < count)
        count = n;
    memcpy(buffer, in->data + in->pos, count);
    in->pos += count;
    return count;
}

// Moves by n in either direction. A step back past the start fails and leaves the position alone,
// while a step past the end fails with the position set to the end, so that later reads report the
// end of the stream.
OPJ_OFF_T memSkip(OPJ_OFF_T n, void* user)
{
    MemInput* in = (MemInput*)user;
    if (n < 0) {
        if ((OPJ_SIZE_T)(-n) > in->pos)
            return -1;
        in->pos -= (OPJ_SIZE_T)(-n);
        return n;
    }
    if ((OPJ_SIZE_T)n > in->length - in->pos) {
        in->pos = in->length;
        return -1;
    }
    in->pos += (OPJ_SIZE_T)n;
    return n;
}

OPJ_BOOL memSeek(OPJ_OFF_T n, void* user)
{
    MemInput* in = (MemInput*)user;
    // Seeking to exactly length is allowed; the next read then reports the end.
    if (n < 0 || (OPJ_SIZE_T)n > in->length)
        return OPJ_FALSE;
    in->pos = (OPJ_SIZE_T)n;
    return OPJ_TRUE;
}

// Output stream into a growing malloc block; the JP2 writer seeks back to patch box lengths.
struct MemOutput
{
    // Owned by this record until encodeSingle hands it to its caller or frees it.
    unsigned char* data;
    size_t capacity;
    size_t length;  // furthest byte written
    // May lie beyond length after a skip or seek; memWrite fills the gap when the next bytes
    // arrive.
    size_t pos;
    // Set once an allocation fails and never cleared, so encodeSingle rejects the output even if
    // the library carries on after the failed write.
    bool failed;
};

// Makes room for end bytes by doubling from 64 KB, which keeps the number of copies small: an end
// of 200000 goes 65536, 131072, 262144. When realloc fails the old block is still valid and stays
// in out->data for encodeSingle to free.
bool outReserve(MemOutput* out, size_t end)
{
    if (end <= out->capacity)
        return true;
    size_t capacity = out->capacity ? out->capacity : 65536;
    while (capacity < end)
        capacity *= 2;
    unsigned char* data = (unsigned char*)realloc(out->data, capacity);
    if (!data) {
        out->failed = true;
        return false;
    }
    out->data = data;
    out->capacity = capacity;
    return true;
}

OPJ_SIZE_T memWrite(void* buffer, OPJ_SIZE_T n, void* user)
{
    MemOutput* out = (MemOutput*)user;
    if (!outReserve(out, out->pos + n))
        return (OPJ_SIZE_T)-1;
    // realloc leaves new bytes uninitialised, so a gap left by a forward skip is zeroed before it
    // becomes part of the output.
    if (out->pos > out->length)
        memset(out->data + out->length, 0, out->pos - out->length);
    memcpy(out->data + out->pos, buffer, n);
    out->pos += n;
    // Length grows only when the write passes the old end; rewriting a box length near the start
    // must not shorten the output.
    if (out->pos > out->length)
        out->length = out->pos;
    return n;
}

OPJ_OFF_T memOutSkip(OPJ_OFF_T n, void* user)
{
    // Moves the position and allocates nothing; a skip past the end takes up memory when something
    // is written there.
    MemOutput* out = (MemOutput*)user;
    if (n < 0 && (size_t)(-n) > out->pos)
        return -1;
    out->pos = (size_t)((OPJ_OFF_T)out->pos + n);
    return n;
}

OPJ_BOOL memOutSeek(OPJ_OFF_T n, void* user)
{
    MemOutput* out = (MemOutput*)user;
    if (n < 0)
        return OPJ_FALSE;
    out->pos = (size_t)n;
    return OPJ_TRUE;
}

// Gives the codec callbacks that discard its messages. Failures are recognised by the library's
// return values, and the readers record their own reason with IMAGE_Refuse.
void setHandlers(opj_codec_t* codec)
{
    opj_set_error_handler(codec, error_callback, nullptr);
    opj_set_warning_handler(codec, warning_callback, nullptr);
    opj_set_info_handler(codec, info_callback, nullptr);
}

// Alpha byte of a 3-component pixel. fixedAlpha >= 0 overrides the mode.
unsigned char alphaOf(int r, int g, int b, int mode, int fixedAlpha)
{
    if (fixedAlpha >= 0)
        return (unsigned char)fixedAlpha;
    // Mode 1 makes near-black transparent by the sum of the channels: (3, 3, 3) sums to 9 and
    // gives 0, (4, 3, 3) gives 255. Modes not listed give an opaque pixel.
    switch (mode) {
    case 1: return r + g + b > 9 ? 255 : 0;
    case 3: return 128;
    case 4: return 70;
    case 5: return 150;
    case 6: return JPEG2000_Opacity;
    case 7: return r == JPEG2000_r && g == JPEG2000_g && b == JPEG2000_b ? 0 : 255;
    default: return 255;
    }
}

// Fills the record from a decoded library image; components of another size than the image
// (subsampled) or a component count other than 1, 3 or 4 give an empty record.
void fromLibraryImage(opj_image_t* img, IMAGE_DATAS* image, int mode, int fixedAlpha)
{
    emptyImage(image);
    // Must come before the subtractions below: the coordinates are unsigned, and a reversed area
    // would wrap to a huge size.
    if (img->x1 <= img->x0 || img->y1 <= img->y0) {
        IMAGE_Refuse(IMAGE_DAMAGED, "JPEG 2000 image of no pixels");
        return;
    }
    const uint32_t width = img->x1 - img->x0;
    const uint32_t height = img->y1 - img->y0;
    const uint32_t n = img->numcomps;
    if (n != 1 && n != 3 && n != 4) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "JPEG 2000 image of %u components", n);
        return;
    }
    if ((uint64_t)width * height > kMaxPixels) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "JPEG 2000 image of %u x %u pixels is larger than 2^28 pixels", width, height);
        return;
    }
    // The copy loops read count samples from each component, so a smaller plane would be read past
    // its end.
    for (uint32_t c = 0; c < n; c++) {
        if (!img->comps[c].data || img->comps[c].w != width || img->comps[c].h != height) {
            IMAGE_Refuse(IMAGE_UNSUPPORTED, "JPEG 2000 image with subsampled components");
            return;
        }
    }
    const size_t count = (size_t)width * height;
    // One byte a pixel for grey, four otherwise; three components also get four, the A byte being
    // filled in afterwards.
    unsigned char* pixels = (unsigned char*)malloc(n == 1 ? count : count * 4);
    if (!pixels) {
        IMAGE_Refuse(IMAGE_UNSUPPORTED, "no memory for a JPEG 2000 image of %u x %u pixels", width, height);
        return;
    }
    // Samples of other precisions than 8 bits (ImageMagick writes 16) are scaled to 8 bits, signed
    // ones moved to start at 0: taken as their low 8 bits, a 16-bit picture came out as noise.
    // Component by component, each with its own settings read once (a picture has millions of
    // samples, and an editor start decodes a 2048 x 2048 one).
    const size_t stride = n == 1 ? 1 : 4;
    for (uint32_t c = 0; c < n; c++) {
        const opj_image_comp_t& comp = img->comps[c];
        // A precision outside 1 to 31 is treated as 8, which keeps the shifts below within range
        // and top above zero.
        const uint32_t prec = comp.prec >= 1 && comp.prec <= 31 ? comp.prec : 8;
        // Half the range for signed samples: with 8 bits, -128 to 127 moves to 0 to 255.
        const int64_t shift = comp.sgnd ? (int64_t)1 << (prec - 1) : 0;
        const int64_t top = ((int64_t)1 << prec) - 1;
        const OPJ_INT32* in = comp.data;
        unsigned char* out = pixels + c;
        // The common case, unsigned 8-bit samples, needs a clamp and nothing else. The clamp
        // matters because lossy decoding can overshoot the range, and a cast alone would turn 256
        // into 0.
        if (prec == 8 && !shift) {
            for (size_t i = 0; i < count; i++) {
                const OPJ_INT32 v = in[i];
                out[i * stride] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
            continue;
        }
        for (size_t i = 0; i < count; i++) {
            int64_t v = (int64_t)in[i] + shift;
            v = v < 0 ? 0 : v > top ? top : v;
            // Higher precisions keep their top 8 bits, so 65535 of 16 bits becomes 255. Lower ones
            // are stretched with rounding so that their maximum also reaches 255: with 4 bits top
            // is 15, 15 gives 255 and 8 gives (2040 + 7) / 15 = 136.
            out[i * stride] = (unsigned char)(prec == 8 ? v : prec > 8 ? v >> (prec - 8) : (v * 255 + top / 2) / top);
        }
    }
    // The loop above wrote R, G and B only, so the A bytes are still uninitialised here. With four
    // components they came from the file, and neither mode nor fixedAlpha applies.
    if (n == 3) {
        // Only modes 1 and 7 give each pixel an alpha of its own colour.
        const bool byColour = fixedAlpha < 0 && (mode == 1 || mode == 7);
        // One value for the whole image in the other modes, which saves a call per pixel; black is
        // passed because those modes ignore the colour.
        const unsigned char alpha = alphaOf(0, 0, 0, mode, fixedAlpha);
        for (size_t i = 0; i < count; i++) {
            unsigned char* p = pixels + i * 4;
            p[3] = byColour ? alphaOf(p[0], p[1], p[2], mode, fixedAlpha) : alpha;
        }
    }
    image->data = pixels;
    image->X = (int)width;
    image->Y = (int)height;
    // Set for four components only. An alpha made up from the mode or fixedAlpha is in the A bytes
    // but leaves this flag 0.
    image->Alpha = n == 4 ? 1 : 0;
    image->Grey = n == 1 ? 1 : 0;
}

// Decodes one JP2 file or raw codestream (no tiles).
void decodeSingle(const unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode, int fixedAlpha)
{
    emptyImage(image);
    IMAGE_ClearReport();
    if (!data)
        return;
    // A JP2 file begins with a signature box whose type stands at offset 4, after the box length.
    // Anything else is searched for a bare codestream, and bytes in front of it are skipped.
    OPJ_CODEC_FORMAT format = OPJ_CODEC_JP2;
    size_t start = 0;
    if (length < 8 || memcmp(data + 4, "jP  ", 4) != 0) {
        format = OPJ_CODEC_J2K;
        // Start of codestream followed by the image and tile size marker.
        const unsigned char marker[4] = {0xFF, 0x4F, 0xFF, 0x51};
        size_t i = 0;
        // The bound is tested before the compare, so the four bytes read always lie inside the
        // block; blocks shorter than four bytes fall through to the refusal.
        while (i + 4 <= length && memcmp(data + i, marker, 4) != 0)
            i++;
        if (i + 4 > length) {
            IMAGE_Refuse(IMAGE_DAMAGED, "no JPEG 2000 codestream");
            return;
        }
        start = i;
    }
    // Lives on this frame and is used by the stream through a pointer, so the stream must be
    // destroyed before the function returns.
    MemInput in = {data + start, length - start, 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (!stream)
        return;
    opj_stream_set_user_data(stream, &in, nullptr);
    // OpenJPEG works out from this how many bytes are left, and needs it to judge lengths found in
    // the data.
    opj_stream_set_user_data_length(stream, in.length);
    opj_stream_set_read_function(stream, memRead);
    opj_stream_set_skip_function(stream, memSkip);
    opj_stream_set_seek_function(stream, memSeek);

    opj_codec_t* codec = opj_create_decompress(format);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* img = nullptr;
    if (codec)
        setHandlers(codec);
    // The order is fixed: the decoder is set up first, then the header is read, which creates img.
    // img can be set even when a later step fails, so it is destroyed below whatever ok says.
    bool ok = codec && opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &img);
    if (ok) {
        // An empty or reversed area counts as 0 here instead of wrapping; fromLibraryImage then
        // refuses it.
        const uint64_t w = img->x1 > img->x0 ? img->x1 - img->x0 : 0;
        const uint64_t h = img->y1 > img->y0 ? img->y1 - img->y0 : 0;
        const uint32_t n = img->numcomps;
        if (n != 1 && n != 3 && n != 4 && w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX) {
            // No pixels for these component counts, but the image's size, read from its header.
            image->X = (int)w;
            image->Y = (int)h;
            IMAGE_Refuse(IMAGE_UNSUPPORTED, "JPEG 2000 image of %u components (%u x %u pixels): no pixels are read", n,
                         (unsigned)w, (unsigned)h);
            // Also keeps fromLibraryImage from running, which would empty the record and lose the
            // size just stored. The result has X and Y but a null data pointer.
            ok = false;
        } else {
            // Refuse sizes beyond the reader's limit before the library allocates the samples.
            ok = w * h <= kMaxPixels && opj_decode(codec, stream, img) && opj_end_decompress(codec, stream);
            if (w * h > kMaxPixels)
                IMAGE_Refuse(IMAGE_UNSUPPORTED, "JPEG 2000 image of %u x %u pixels is larger than 2^28 pixels", (unsigned)w, (unsigned)h);
        }
    }
    // The general message is the last resort: it is recorded when no more exact reason is there
    // already, since a later report replaces an earlier one.
    if (ok)
        fromLibraryImage(img, image, mode, fixedAlpha);
    else if (!image->X && IMAGE_LastReport().kind == IMAGE_FINE)
        IMAGE_Refuse(IMAGE_DAMAGED, "the JPEG 2000 decoder refused the data");
    if (img)
        opj_image_destroy(img);
    if (codec)
        opj_destroy_codec(codec);
    opj_stream_destroy(stream);
}

// Reads a whole length-prefixed record from a stream into a new buffer; null when the record
// is cut short or its length is negative. The buffer grows as data arrives, so a hostile
// length does not allocate more than the stream holds.
unsigned char* readRecord(FILE* f, unsigned int* length)
{
    // On success the stream is left just behind the record, ready for the next one. A length of 0
    // gives a valid buffer and not null; the caller frees it.
    unsigned char prefix[4];
    if (fread(prefix, 1, 4, f) != 4)
        return nullptr;
    const int32_t size = readInt32(prefix);
    if (size < 0)
        return nullptr;
    // Short records get their full size at once, plus one byte so that a length of 0 still asks
    // for some memory. Longer ones start at 1 MB.
    size_t capacity = size < (1 << 20) ? (size_t)size + 1 : (size_t)1 << 20;
    unsigned char* data = (unsigned char*)malloc(capacity);
    size_t got = 0;
    while (data && got < (size_t)size) {
        if (got == capacity) {
            // Doubles, but never past the record's size: 3 MB of data is read into blocks of 1, 2
            // and then 3 MB.
            capacity = capacity * 2 < (size_t)size ? capacity * 2 : (size_t)size;
            unsigned char* grown = (unsigned char*)realloc(data, capacity);
            if (!grown) {
                free(data);
                return nullptr;
            }
            data = grown;
        }
        const size_t want = (capacity < (size_t)size ? capacity : (size_t)size) - got;
        const size_t n = fread(data + got, 1, want, f);
        if (n == 0) {
            free(data);
            return nullptr;
        }
        got += n;
    }
    if (data)
        *length = (unsigned int)size;
    return data;
}

// Reads the four tiles' lengths and offsets of a container; false when they do not fit.
bool tileSpans(const unsigned char* data, unsigned int length, size_t offsets[4], unsigned int lengths[4])
{
    // Behind the nine signature bytes come four pairs of length and data. With a first tile of 10
    // bytes its length is at 9 and its data at 13, and the second tile has its length at 23 and
    // its data at 27.
    size_t pos = 9;
    for (int i = 0; i < 4; i++) {
        if (pos + 4 > length)
            return false;
        const int32_t size = readInt32(data + pos);
        pos += 4;
        // The earlier check guarantees pos <= length here, so the subtraction cannot wrap. Bytes
        // after the fourth tile are ignored.
        if (size < 0 || (size_t)size > length - pos)
            return false;
        offsets[i] = pos;
        lengths[i] = (unsigned int)size;
        pos += (size_t)size;
    }
    return true;
}

// Decodes a tiled container: tiles 1 to 3 on workers, tile 4 on the caller. fixedAlpha < 0
// means the alpha mode for every tile.
void decodeTiled(const unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode, int fixedAlpha)
{
    emptyImage(image);
    size_t offsets[4];
    unsigned int lengths[4];
    if (!tileSpans(data, length, offsets, lengths))
        return;
    // Each tile gets a copy of its own because the worker frees the block it decodes, while data
    // still belongs to the caller.
    unsigned char* bytes[4];
    for (int i = 0; i < 4; i++) {
        // Asks for at least one byte, so that null means a failed allocation and never an empty
        // tile.
        bytes[i] = (unsigned char*)malloc(lengths[i] ? lengths[i] : 1);
        if (bytes[i])
            memcpy(bytes[i], data + offsets[i], lengths[i]);
    }
    if (!bytes[0] || !bytes[1] || !bytes[2] || !bytes[3]) {
        for (int i = 0; i < 4; i++)
            free(bytes[i]);
        return;
    }
    // Left uninitialised on purpose of no value being read: decodeSingle empties each record
    // before anything else.
    IMAGE_DATAS tiles[4];
    datareadjp2tiled jobs[3];
    THREAD_JPEG2000A(&jobs[0], bytes[0], lengths[0], &tiles[0], mode, fixedAlpha);
    THREAD_JPEG2000B(&jobs[1], bytes[1], lengths[1], &tiles[1], mode, fixedAlpha);
    THREAD_JPEG2000C(&jobs[2], bytes[2], lengths[2], &tiles[2], mode, fixedAlpha);
    // Tiles go straight to decodeSingle and not through readMemory, so a container inside a tile
    // is not unpacked and there is no recursion.
    decodeSingle(bytes[3], lengths[3], &tiles[3], mode, fixedAlpha);
    free(bytes[3]);
    // Joined, asleep until each worker ends (a job without a thread ran here).
    for (int i = 0; i < 3; i++) {
        // Every started thread must be joined before jobs and tiles go out of scope: the workers
        // write into them, and destroying a joinable std::thread ends the process.
        if (jobs[i].worker.joinable())
            jobs[i].worker.join();
    }
    // Leaves image empty when any tile failed, so a partly decoded picture is never returned. The
    // pixels are copied, which is why the tiles are freed afterwards in either case.
    CreateFromTiles(image, &tiles[0], &tiles[1], &tiles[2], &tiles[3]);
    for (int i = 0; i < 4; i++)
        free(tiles[i].data);
}

void readMemory(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode, int fixedAlpha)
{
    // The length test comes first because isTiled2000 reads eight bytes without knowing how many
    // there are.
    if (data && length >= 8 + 1 && isTiled2000(data))
        decodeTiled(data, length, image, mode, fixedAlpha);
    else
        decodeSingle(data, length, image, mode, fixedAlpha);
}

// Layer rate of a quality: 100 / quality, lossless (1) from quality 100 up.
float rateOf(int quality)
{
    // Quality 80 gives a rate of 1.25 and 25 gives 4. Zero and negative values count as 1, a rate
    // of 100, which also avoids a division by zero.
    if (quality <= 0)
        quality = 1;
    if (quality >= 100)
        return 1.0f;
    return 100.0f / (float)quality;
}

// Encodes one image as a JP2 file (or, with OPJ_CODEC_J2K, a raw codestream) into a new malloc
// block. Returns the length; -666 when the output stream cannot be made, -1 when nothing was
// encoded.
int encodeSingle(IMAGE_DATAS* image, int quality, unsigned char** out, OPJ_CODEC_FORMAT format = OPJ_CODEC_JP2)
{
    *out = nullptr;
    opj_image_t* img = convert(image);
    if (!img)
        return -1;
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = rateOf(quality);
    // Makes the encoder share out its bits by the rate in tcp_rates.
    parameters.cp_disto_alloc = 1;
    // Six resolution levels, fewer for images too small to be halved five times.
    int resolutions = 6;
    const uint32_t side = image->X < image->Y ? (uint32_t)image->X : (uint32_t)image->Y;
    // Halving must leave at least one pixel on the shorter side: a side of 20 gives 20 >> 5 = 0
    // but 20 >> 4 = 1, so five levels are used.
    while (resolutions > 1 && (side >> (resolutions - 1)) == 0)
        resolutions--;
    parameters.numresolution = resolutions;
    // The colour transform works on the first three components together, so it is off for grey.
    parameters.tcp_mct = img->numcomps >= 3 ? 1 : 0;
    std::string comment = std::string("OpenJPEG version ") + opj_version();
    // Points into the local string, which therefore has to outlive the encoder calls below.
    parameters.cp_comment = &comment[0];

    int result = -1;
    opj_codec_t* codec = opj_create_compress(format);
    MemOutput output = {nullptr, 0, 0, 0, false};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    if (!stream) {
        result = -666;
    } else if (codec) {
        setHandlers(codec);
        opj_stream_set_user_data(stream, &output, nullptr);
        opj_stream_set_write_function(stream, memWrite);
        opj_stream_set_skip_function(stream, memOutSkip);
        opj_stream_set_seek_function(stream, memOutSeek);
        // The steps depend on each other and run in this order; opj_end_compress completes the
        // output, so bytes collected without it are not a whole file.
        const bool ok = opj_setup_encoder(codec, &parameters, img) && opj_start_compress(codec, img, stream) &&
                        opj_encode(codec, stream) && opj_end_compress(codec, stream);
        // The length is returned as an int, hence the upper limit.
        if (ok && !output.failed && output.length > 0 && output.length <= INT32_MAX) {
            *out = output.data;
            // Ownership has passed to the caller; clearing the pointer turns the free below into a
            // no-op. On failure *out stays null and the partial output is freed.
            output.data = nullptr;
            result = (int)output.length;
        }
    }
    free(output.data);
    if (stream)
        opj_stream_destroy(stream);
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(img);
    return result;
}

// Tests the pointer and the sides but cannot tell how large the buffer is; that has to agree with
// the Grey flag.
bool validImage(const IMAGE_DATAS* image)
{
    return image && image->data && image->X > 0 && image->Y > 0;
}

void cutTiles(IMAGE_DATAS* image, IMAGE_DATAS* tiles[4], size_t bpp)
{
    const int w = image->X, h = image->Y;
    // Rounded down, so the right and bottom tiles take the odd column and row: 5 x 3 is cut into 2
    // x 1, 2 x 2, 3 x 1 and 3 x 2.
    const int hw = w / 2, hh = h / 2;
    // Top-left, bottom-left, top-right, bottom-right.
    const int x0[4] = {0, 0, hw, hw};
    const int y0[4] = {0, hh, 0, hh};
    const int tw[4] = {hw, hw, w - hw, w - hw};
    const int th[4] = {hh, h - hh, hh, h - hh};
    for (int t = 0; t < 4; t++) {
        IMAGE_DATAS* tile = tiles[t];
        tile->X = tw[t];
        tile->Y = th[t];
        tile->Alpha = image->Alpha;
        tile->Grey = image->Grey;
        // The extra byte keeps the request above zero when a side of 1 leaves a tile without
        // pixels. A tile whose allocation fails keeps its size with null data, and convert then
        // rejects it.
        tile->data = (unsigned char*)malloc((size_t)tw[t] * th[t] * bpp + 1);
        if (!tile->data)
            continue;
        for (int y = 0; y < th[t]; y++)
            memcpy(tile->data + (size_t)y * tw[t] * bpp,
                   image->data + ((size_t)(y0[t] + y) * w + x0[t]) * bpp, (size_t)tw[t] * bpp);
    }
}

void joinTiles(IMAGE_DATAS* image, IMAGE_DATAS* tiles[4], size_t bpp)
{
    // Emptied first, so that every early return below leaves a record without pixels.
    emptyImage(image);
    for (int t = 0; t < 4; t++) {
        // All four buffers are read with the same bpp, so a tile of the other pixel layout would
        // be read past its end or scrambled.
        if (!validImage(tiles[t]) || tiles[t]->Grey != tiles[0]->Grey)
            return;
    }
    // Tiles 1 and 2 share their width, 3 and 4 theirs; 1 and 3 their height, 2 and 4 theirs.
    if (tiles[0]->X != tiles[1]->X || tiles[2]->X != tiles[3]->X || tiles[0]->Y != tiles[2]->Y ||
        tiles[1]->Y != tiles[3]->Y)
        return;
    const int w = tiles[0]->X + tiles[2]->X;
    const int h = tiles[0]->Y + tiles[1]->Y;
    // Each tile passed the limit alone, but four of them together can exceed it.
    if ((uint64_t)w * (uint64_t)h > kMaxPixels)
        return;
    unsigned char* pixels = (unsigned char*)malloc((size_t)w * h * bpp);
    if (!pixels)
        return;
    const int x0[4] = {0, 0, tiles[0]->X, tiles[0]->X};
    const int y0[4] = {0, tiles[0]->Y, 0, tiles[0]->Y};
    for (int t = 0; t < 4; t++) {
        const IMAGE_DATAS* tile = tiles[t];
        for (int y = 0; y < tile->Y; y++)
            memcpy(pixels + ((size_t)(y0[t] + y) * w + x0[t]) * bpp, tile->data + (size_t)y * tile->X * bpp,
                   (size_t)tile->X * bpp);
    }
    image->data = pixels;
    image->X = w;
    image->Y = h;
    // Taken from the first tile; the other tiles' flags are not compared.
    image->Alpha = tiles[0]->Alpha;
    image->Grey = tiles[0]->Grey;
}

void startWorker(datareadjp2tiled* job, unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode,
                 int alpha)
{
    // The fields are filled before the thread exists, so the worker sees them all. job and image
    // must stay in place until the caller has joined the worker.
    job->image = image;
    job->data = data;
    job->length = length;
    job->mode = mode;
    job->alpha = alpha;
    try {
        // A negative alpha selects the routine that lets the mode decide, any other the one with a
        // fixed alpha. Either one frees data, also when it runs on the caller below.
        job->worker = std::thread(alpha < 0 ? jp2_thread1 : jp2_thread2, job);
    } catch (const std::system_error&) {
        // No thread to be had: decode on the caller instead.
        if (alpha < 0)
            jp2_thread1(job);
        else
            jp2_thread2(job);
    }
}

} // namespace

// The three callbacks stay empty so that a bad picture prints nothing; the results of the library
// calls tell whether it worked.
void error_callback(const char*, void*) {}
void warning_callback(const char*, void*) {}
void info_callback(const char*, void*) {}

// Owns job->data and frees it once decoded. It is cleared so that the job does not keep a pointer
// to released memory.
void jp2_thread1(datareadjp2tiled* job)
{
    decodeSingle(job->data, job->length, job->image, job->mode, -1);
    free(job->data);
    job->data = nullptr;
}

void jp2_thread2(datareadjp2tiled* job)
{
    // The mask brings the value into 0 to 255, so 300 becomes 44; it can never be negative, which
    // would select the mode instead.
    decodeSingle(job->data, job->length, job->image, job->mode, job->alpha & 0xFF);
    free(job->data);
    job->data = nullptr;
}

// The three THREAD_JPEG2000 routines do the same thing, one for each worker tile. data must be a
// malloc'd block, which the job takes over, and the caller joins job->worker if it is joinable.
void THREAD_JPEG2000A(datareadjp2tiled* job, unsigned char* data, unsigned int length, IMAGE_DATAS* image,
                      int mode, int alpha)
{
    startWorker(job, data, length, image, mode, alpha);
}

void THREAD_JPEG2000B(datareadjp2tiled* job, unsigned char* data, unsigned int length, IMAGE_DATAS* image,
                      int mode, int alpha)
{
    startWorker(job, data, length, image, mode, alpha);
}

void THREAD_JPEG2000C(datareadjp2tiled* job, unsigned char* data, unsigned int length, IMAGE_DATAS* image,
                      int mode, int alpha)
{
    startWorker(job, data, length, image, mode, alpha);
}

opj_image* convert(IMAGE_DATAS* image)
{
    if (!validImage(image))
        return nullptr;
    // An RGBA record without the alpha flag is stored with three components, so its A bytes are
    // not kept.
    const int n = image->Grey ? 1 : image->Alpha ? 4 : 3;
    opj_image_cmptparm_t params[4];
    memset(params, 0, sizeof(params));
    for (int c = 0; c < n; c++) {
        // A step of 1 gives every component the full size; fromLibraryImage accepts nothing else
        // on reading.
        params[c].dx = 1;
        params[c].dy = 1;
        params[c].w = (OPJ_UINT32)image->X;
        params[c].h = (OPJ_UINT32)image->Y;
        params[c].prec = 8;
        params[c].sgnd = 0;
    }
    opj_image_t* img = opj_image_create((OPJ_UINT32)n, params, n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    if (!img)
        return nullptr;
    // opj_image_create sets up the components but not the area of the whole image, which the
    // encoder reads from these four fields.
    img->x0 = 0;
    img->y0 = 0;
    img->x1 = (OPJ_UINT32)image->X;
    img->y1 = (OPJ_UINT32)image->Y;
    // Mark the fourth component as opacity so other readers see it as alpha.
    if (n == 4)
        img->comps[3].alpha = 1;
    const size_t count = (size_t)image->X * image->Y;
    const size_t bpp = image->Grey ? 1 : 4;
    // Turns interleaved bytes into one plane of 32-bit samples per component. With three
    // components src still advances by four, which skips the A byte.
    for (int c = 0; c < n; c++) {
        OPJ_INT32* dst = img->comps[c].data;
        const unsigned char* src = image->data + c;
        for (size_t i = 0; i < count; i++)
            dst[i] = src[i * bpp];
    }
    return img;
}

// Unlike READ_JPEG2000, the aREAD_JPEG2000 routines do not recognise a tiled container: the search
// in decodeSingle would stop at the first codestream inside it, which is a single tile.
void aREAD_JPEG2000(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode)
{
    decodeSingle(data, length, image, mode, -1);
}

void aREAD_JPEG2000(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode, int alpha)
{
    // Any negative alpha becomes -1, meaning that the mode decides; others keep their low 8 bits.
    decodeSingle(data, length, image, mode, alpha < 0 ? -1 : alpha & 0xFF);
}

void aREAD_JPEG2000(FILE* f, IMAGE_DATAS* image, int mode)
{
    unsigned int length = 0;
    unsigned char* data = f ? readRecord(f, &length) : nullptr;
    if (!data) {
        emptyImage(image);
        return;
    }
    decodeSingle(data, length, image, mode, -1);
    free(data);
}

int aREAD_JPEG2000_FROM_MEM(unsigned char* record, unsigned int size, IMAGE_DATAS* image, int mode)
{
    // A null or too short record becomes -1, so the test below stops at its first half and size -
    // 4 is never computed for a size under 4.
    int32_t length = record && size >= 4 ? readInt32(record) : -1;
    if (length < 0 || (size_t)length > size - 4)
        emptyImage(image);
    else
        decodeSingle(record + 4, (unsigned int)length, image, mode, -1);
    // Returned for failures as well; the caller tells them by the null data pointer.
    return 0;
}

void READ_JPEG2000(const char* path, IMAGE_DATAS* image, int mode)
{
    emptyImage(image);
    FILE* f = fopen(path, "rb");
    if (!f)
        return;
    unsigned char* data = nullptr;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    // Empty files and those over the 32-bit limit are skipped, leaving the record empty. The file
    // position must return to the start because finding the size moved it to the end.
    if (size > 0 && size <= INT32_MAX && fseek(f, 0, SEEK_SET) == 0) {
        data = (unsigned char*)malloc((size_t)size);
        // A file that shrank or failed while being read is dropped whole, not decoded in part.
        if (data && fread(data, 1, (size_t)size, f) != (size_t)size) {
            free(data);
            data = nullptr;
        }
    }
    fclose(f);
    if (data)
        readMemory(data, (unsigned int)size, image, mode, -1);
    free(data);
}

// Expects the length prefix that aWRITE_JPEG2000 puts in front, and accepts a container or a
// single image behind it.
void READ_JPEG2000(FILE* f, IMAGE_DATAS* image, int mode)
{
    unsigned int length = 0;
    unsigned char* data = f ? readRecord(f, &length) : nullptr;
    if (!data) {
        emptyImage(image);
        return;
    }
    readMemory(data, length, image, mode, -1);
    free(data);
}

void READ_JPEG2000(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode)
{
    readMemory(data, length, image, mode, -1);
}

void READ_JPEG2000(unsigned char* data, unsigned int length, IMAGE_DATAS* image, int mode, int alpha)
{
    readMemory(data, length, image, mode, alpha < 0 ? -1 : alpha & 0xFF);
}

int READ_JPEG2000_FROM_MEM(unsigned char* record, unsigned int size, IMAGE_DATAS* image, int mode)
{
    int32_t length = record && size >= 4 ? readInt32(record) : -1;
    if (length < 0 || (size_t)length > size - 4)
        emptyImage(image);
    else
        readMemory(record + 4, (unsigned int)length, image, mode, -1);
    return 0;
}

// Takes the size from the record's own prefix, so the caller must guarantee that 4 + length bytes
// are readable. Use the overload with a size when that is not known.
int READ_JPEG2000_FROM_MEM(unsigned char* record, IMAGE_DATAS* image, int mode)
{
    const int32_t length = record ? readInt32(record) : -1;
    if (length < 0) {
        emptyImage(image);
        return 0;
    }
    return READ_JPEG2000_FROM_MEM(record, (unsigned int)length + 4, image, mode);
}

int aWRITE_JPEG2000(FILE* f, IMAGE_DATAS* image, int quality)
{
    unsigned char* bytes = nullptr;
    const int length = encodeSingle(image, quality, &bytes);
    // When the encoder produced nothing the stream is left as it was, without even a prefix, and
    // the result is still 0.
    if (length > 0 && f) {
        unsigned char prefix[4];
        writeInt32(prefix, length);
        fwrite(prefix, 1, 4, f);
        fwrite(bytes, 1, (size_t)length, f);
    }
    free(bytes);
    return 0;
}

int WRITE_JPEG2000(FILE* f, IMAGE_DATAS* image, int quality)
{
    // Never cut into tiles, however large the image.
    return aWRITE_JPEG2000(f, image, quality);
}

int SAVE_JPEG2000(const char* path, IMAGE_DATAS* image, int quality)
{
    // A file named .j2k (or .j2c) holds a raw codestream, as other programs expect of the name.
    const bool raw = FileExtension(path, "J2K") || FileExtension(path, "J2C");
    unsigned char* bytes = nullptr;
    const int length = encodeSingle(image, quality, &bytes, raw ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    // bytes is null whenever the length is not positive, so there is nothing to free on this path.
    if (length <= 0) {
        IMAGE_Log(IMAGE_NOT_WRITTEN, "could not write '%s' (JPEG 2000): the encoder produced nothing", path);
        return 1;
    }
    const bool written = IMAGE_WriteBytesAtomic(path, raw ? "JPEG 2000 codestream" : "JP2", bytes, (size_t)length);
    free(bytes);
    return written ? 0 : 1;
}

// The caller frees *out. A result of 0 or less means that no block was made.
int aSAVETOMEM_JPEG2000(IMAGE_DATAS* image, int quality, unsigned char** out)
{
    return encodeSingle(image, quality, out);
}

int SAVETOMEM_JPEG2000(IMAGE_DATAS* image, int quality, unsigned char** out)
{
    *out = nullptr;
    if (!NeedTiles(image))
        return aSAVETOMEM_JPEG2000(image, quality, out);
    IMAGE_DATAS tiles[4];
    CreateTilesIMAGEDATAS(image, &tiles[0], &tiles[1], &tiles[2], &tiles[3]);
    unsigned char* encoded[4] = {nullptr, nullptr, nullptr, nullptr};
    int lengths[4] = {-1, -1, -1, -1};
    int failure = 0;
    for (int t = 0; t < 4; t++) {
        // After a failure the remaining tiles are not encoded, but the loop goes on because their
        // pixel buffers still have to be freed.
        if (!failure) {
            lengths[t] = aSAVETOMEM_JPEG2000(&tiles[t], quality, &encoded[t]);
            if (lengths[t] <= 0)
                failure = lengths[t] == -666 ? -666 : -1;
        }
        free(tiles[t].data);
    }
    // A tile that could not be encoded leaves no container: the whole encoding failed.
    size_t total = 9 + 16;
    // Skipped after a failure, where lengths holds negative values that would wrap when cast to
    // size_t.
    for (int t = 0; t < 4 && !failure; t++)
        total += (size_t)lengths[t];
    unsigned char* container = failure || total > INT32_MAX ? nullptr : (unsigned char*)malloc(total);
    if (container) {
        memcpy(container, signsavejpeg2000, 9);
        size_t pos = 9;
        for (int t = 0; t < 4; t++) {
            writeInt32(container + pos, lengths[t]);
            memcpy(container + pos + 4, encoded[t], (size_t)lengths[t]);
            pos += 4 + (size_t)lengths[t];
        }
    }
    for (int t = 0; t < 4; t++)
        free(encoded[t]);
    // A container that is too large or cannot be allocated gives -1, as no tile failed.
    if (!container)
        return failure ? failure : -1;
    *out = container;
    return (int)total;
}

// data must have at least eight readable bytes unless it is null.
int isTiled2000(const unsigned char* data)
{
    return data && memcmp(data, signsavejpeg2000, 8) == 0 ? 1 : 0;
}

int NeedTiles(IMAGE_DATAS* image)
{
    if (!validImage(image))
        return 0;
    const uint64_t pixels = (uint64_t)image->X * (uint64_t)image->Y;
    // 4096 x 4096 is 16777216 pixels: tiled by default, kept whole when the switch is set.
    if (tiles_need_to_be_slashed.load())
        return pixels > kSlashedTileThreshold ? 1 : 0;
    return pixels >= kTileThreshold ? 1 : 0;
}

// For grey records, at one byte a pixel; the RGBA routine below uses four. Both create buffers in
// the tiles that the caller frees.
void CreateTiles2x2IMAGEDATAS(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2, IMAGE_DATAS* tile3,
                              IMAGE_DATAS* tile4)
{
    IMAGE_DATAS* tiles[4] = {tile1, tile2, tile3, tile4};
    cutTiles(image, tiles, 1);
}

void CreateTiles2x2IMAGEDATASRGBA(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2,
                                  IMAGE_DATAS* tile3, IMAGE_DATAS* tile4)
{
    IMAGE_DATAS* tiles[4] = {tile1, tile2, tile3, tile4};
    cutTiles(image, tiles, 4);
}

void CreateTilesIMAGEDATAS(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2, IMAGE_DATAS* tile3,
                           IMAGE_DATAS* tile4)
{
    // Empty tiles make the encoding of each one fail cleanly, where untouched records would hold
    // stray pointers.
    if (!validImage(image)) {
        emptyImage(tile1);
        emptyImage(tile2);
        emptyImage(tile3);
        emptyImage(tile4);
        return;
    }
    if (image->Grey)
        CreateTiles2x2IMAGEDATAS(image, tile1, tile2, tile3, tile4);
    else
        CreateTiles2x2IMAGEDATASRGBA(image, tile1, tile2, tile3, tile4);
}

void CreateIMAGEDATASFromTiles(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2, IMAGE_DATAS* tile3,
                               IMAGE_DATAS* tile4)
{
    IMAGE_DATAS* tiles[4] = {tile1, tile2, tile3, tile4};
    joinTiles(image, tiles, 1);
}

void CreateIMAGEDATASFromTilesRGBA(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2,
                                   IMAGE_DATAS* tile3, IMAGE_DATAS* tile4)
{
    IMAGE_DATAS* tiles[4] = {tile1, tile2, tile3, tile4};
    joinTiles(image, tiles, 4);
}

void CreateFromTiles(IMAGE_DATAS* image, IMAGE_DATAS* tile1, IMAGE_DATAS* tile2, IMAGE_DATAS* tile3,
                     IMAGE_DATAS* tile4)
{
    // The first tile picks the pixel size for all four; joinTiles then refuses the set if another
    // tile differs.
    if (tile1->Grey)
        CreateIMAGEDATASFromTiles(image, tile1, tile2, tile3, tile4);
    else
        CreateIMAGEDATASFromTilesRGBA(image, tile1, tile2, tile3, tile4);
}
