#include "media/wav.h"

#include "image/image.h"
#include "media/modsong.h"
#include "media/ogg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int snd_size_after_rescale = 0;

// Longest sound a slot takes: ten minutes at 44100 Hz.
constexpr long long MAX_SOUND_SAMPLES = 600LL * 44100;

static int32_t Le32(const unsigned char* p) { return (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }
static int Le16(const unsigned char* p) { return (int16_t)(p[0] | p[1] << 8); }

void WriteWavHeader(FILE* f, int dataLength) {
    unsigned char h[44];
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) h[at + i] = (unsigned char)(v >> (8 * i));
    };
    auto put16 = [&](int at, uint32_t v) {
        h[at] = (unsigned char)v;
        h[at + 1] = (unsigned char)(v >> 8);
    };
    memcpy(h, "RIFF", 4);
    put32(4, (uint32_t)(36 + dataLength));
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 176400);
    put16(32, 4);
    put16(34, 16);
    memcpy(h + 36, "data", 4);
    put32(40, (uint32_t)dataLength);
    fwrite(h, 1, 44, f);
}

int SaveSnd(const char* path, const void* data, int length) {
    // Whole or not at all: a full disk leaves the old file.
    return IMAGE_WriteFileAtomic(path, "WAV", [&](const char* tmp) {
        FILE* f = fopen(tmp, "wb");
        if (!f) return false;
        WriteWavHeader(f, length);
        const size_t put = length > 0 ? fwrite(data, 1, (size_t)length, f) : 0;
        const bool written = put == (size_t)(length > 0 ? length : 0) && !ferror(f);
        return fclose(f) == 0 && written;
    }) ? 1 : 0;
}

const char* WavReadLayout(const unsigned char* image, int length, WavLayout* layout) {
    static thread_local char why[112];
    // A header holds at least the opening, the format chunk and the data chunk's own header.
    auto cut = [&](long long needed) {
        snprintf(why, sizeof why, "its header is cut short (%d of %lld bytes)", image && length > 0 ? length : 0,
                 std::max(44LL, needed));
        return why;
    };
    if (!image || length < 12) return cut(44);
    if (memcmp(image, "RIFF", 4) != 0 || memcmp(image + 8, "WAVE", 4) != 0)
        return "it does not open with RIFF, WAVE and the format chunk";
    // The chunks in turn (each padded to an even length): the format and the data wherever they
    // stand. Reading fixed offsets took a LIST or fact chunk for the samples.
    long long at = 12, fmt = -1, fmtSize = 0, data = -1, dataSize = 0;
    while (at + 8 <= length && (fmt < 0 || data < 0)) {
        const long long size = (uint32_t)Le32(image + at + 4);
        if (memcmp(image + at, "fmt ", 4) == 0 && fmt < 0) {
            fmt = at + 8;
            fmtSize = size;
        } else if (memcmp(image + at, "data", 4) == 0 && data < 0) {
            data = at + 8;
            dataSize = size;
        }
        at += 8 + size + (size & 1);
    }
    if (fmt < 0 && at + 8 > length && at < length) return cut(at + 8);
    if (fmt < 0) return "it has no format chunk";
    if (fmtSize < 16 || fmt + 16 > length) return cut(fmt + 16 + 8);
    int tag = Le16(image + fmt) & 0xFFFF;
    // The extensible header names its sample format in its sub-format's first two bytes.
    if (tag == 0xFFFE && fmtSize >= 40 && fmt + 26 <= length) tag = Le16(image + fmt + 24) & 0xFFFF;
    const int channels = Le16(image + fmt + 2), bits = Le16(image + fmt + 14);
    const int32_t rate = Le32(image + fmt + 4);
    // Float samples (3) and compressed formats would be read as integers: only plain PCM is.
    if (tag != 1) snprintf(why, sizeof why, "its format tag 0x%04X is not PCM (1)", tag);
    else if (channels <= 0) snprintf(why, sizeof why, "it has %d channels", channels);
    else if (bits != 8 && bits != 16) snprintf(why, sizeof why, "its samples have %d bits (8 or 16 are read)", bits);
    else if (rate <= 0) snprintf(why, sizeof why, "its rate is %d Hz", (int)rate);
    else if (data < 0 && at < length) return cut(at + 8);
    else if (data < 0) return "it has no data chunk";
    else {
        if (layout) {
            layout->channels = channels;
            layout->rate = rate;
            layout->bits = bits;
            layout->data = data;
            // A data length past the image is cut to it.
            layout->length = std::min(dataSize, (long long)length - data);
        }
        return nullptr;
    }
    return why;
}

const char* WavRefusal(const unsigned char* image, int length) { return WavReadLayout(image, length, nullptr); }

int16_t* DecodeWavMem(const unsigned char* image, int length, int* count, int* rate) {
    WavLayout w;
    if (WavReadLayout(image, length, &w)) return nullptr;
    const int bytes = w.bits / 8;
    const long long frames = w.length / ((long long)bytes * w.channels);
    int16_t* out = (int16_t*)malloc((size_t)(frames > 0 ? frames : 1) * sizeof(int16_t));
    if (!out) return nullptr;
    const unsigned char* p = image + w.data;
    // 8-bit samples are unsigned about 128; the channels of a frame are mixed to one.
    for (long long i = 0; i < frames; i++) {
        long long sum = 0;
        for (int c = 0; c < w.channels; c++, p += bytes) sum += bytes == 1 ? ((int)p[0] - 128) * 256 : Le16(p);
        out[i] = (int16_t)(sum / w.channels);
    }
    *count = (int)frames;
    *rate = w.rate;
    return out;
}

int16_t* snd_rescale(const int16_t* samples, int count, int rate) {
    if (rate <= 0 || count < 0) return nullptr;
    double n = (double)(44100.0f / rate) * count;
    if (n > MAX_SOUND_SAMPLES) return nullptr;
    int m = count, out = (int)n;
    snd_size_after_rescale = out;
    int16_t* dst = (int16_t*)malloc((size_t)(out > 0 ? out : 1) * sizeof(int16_t));
    for (int i = 0; i < out; i++) {
        float a = (float)i * (m - 2) / out;
        int k = (int)a;
        if (k < 0) k = 0;
        int c = k < m ? samples[k] : 0;
        int d = k + 1 < m ? samples[k + 1] : c;
        dst[i] = (int16_t)((d - c) * (a - k) + c);
    }
    return dst;
}

// A new slot filled with count samples at rate Hz; null when no slot is free.
static SOUNDBUFFER* FillNew(int16_t* samples, int count, int rate) {
    SOUNDBUFFER* s = NewSound(0);
    if (s) s->Fill(samples, count * 2, rate);
    return s;
}

// The 16-bit samples of an Ogg Vorbis image; null when it is not one.
static int16_t* DecodeOgg(const unsigned char* image, int length, int* count) {
    int8_t* s8 = Load_OGGMem(image, length);
    if (!s8) return nullptr;
    int16_t* s16 = (int16_t*)malloc((size_t)Size_OGG * sizeof(int16_t));
    for (int i = 0; i < Size_OGG; i++) s16[i] = (int16_t)(s8[i] * 256);
    free(s8);
    *count = Size_OGG;
    return s16;
}

// Samples at rate Hz into a new slot, resampled to 44100 Hz when resample is set.
static SOUNDBUFFER* FillFrom(int16_t* samples, int count, int rate, bool resample) {
    SOUNDBUFFER* s = nullptr;
    if (!resample) {
        s = FillNew(samples, count, rate);
    } else {
        int16_t* r = snd_rescale(samples, count, rate);
        if (r) s = FillNew(r, snd_size_after_rescale, 44100);
        free(r);
    }
    free(samples);
    return s;
}

static SOUNDBUFFER* WavWith(unsigned char* image, int length, int rate, bool resample) {
    int count = 0, headerRate = 0;
    int16_t* samples = DecodeWavMem(image, length, &count, &headerRate);
    if (!samples) return nullptr;
    return FillFrom(samples, count, resample ? rate : headerRate, resample);
}

SOUNDBUFFER* LoadWavMem(unsigned char* image, int length) { return WavWith(image, length, 0, false); }
SOUNDBUFFER* LoadWavMem(unsigned char* image, int length, int rate) { return WavWith(image, length, rate, true); }

SOUNDBUFFER* LoadSndMem(unsigned char* image, int length) {
    int count = 0;
    int16_t* samples = DecodeOgg(image, length, &count);
    if (samples) return FillFrom(samples, count, 44100, false);
    return LoadWavMem(image, length);
}

SOUNDBUFFER* LoadSndMem(unsigned char* image, int length, int rate) {
    int count = 0;
    int16_t* samples = DecodeOgg(image, length, &count);
    if (samples) return FillFrom(samples, count, rate, true);
    return LoadWavMem(image, length, rate);
}

SOUNDBUFFER* LoadSnd(const char* path) {
    int length = 0;
    unsigned char* image = ReadWholeFile(path, &length);
    if (!image) return nullptr;
    SOUNDBUFFER* s = LoadSndMem(image, length);
    free(image);
    return s;
}

SOUNDBUFFER* LoadWav(const char* path, int rate) {
    int length = 0;
    unsigned char* image = ReadWholeFile(path, &length);
    if (!image) return nullptr;
    SOUNDBUFFER* s = LoadSndMem(image, length, rate);
    free(image);
    return s;
}
