/*
 * Streams one Ogg Vorbis sound in the background and decodes whole sounds into 8-bit samples, both
 * from memory images read through vorbisfile callbacks. A start call loads or copies the image,
 * OpenStream sets up decoder, flags and buffers, and the mixer thread then pulls blocks through
 * OGG_MixNext. Decode gathers 44100 Hz stereo bytes, from which each block is cut, scaled by the
 * volume and queued on an OpenAL source. OGG_Playing stays 1 after the sound has run out, so
 * OGG_Stop must come before the next start.
 */
#include "media/ogg.h"

#include <algorithm>

#include "media/modsong.h"
#include "media/sound.h"

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

// vorbisfile keeps the address of this object as its data source while the stream is open, and the
// callbacks move position through it.
OGGFILEDATA oggdataActual = {nullptr, 0, 0};
std::atomic<unsigned char> OGG_looping{0};
std::atomic<unsigned char> OGG_Playing{0};
std::atomic<int> OGG_Status{0};
std::atomic<float> OGG_Volume{1.0f};
std::atomic<int> EXITOGGPLAY{0};
std::atomic<int> OGGTERMINATED{0};
int16_t* OGG_Buffer = nullptr;
unsigned char* OGG_BufferTmp = nullptr;
int OGG_pos = 0;
std::thread ThreadOggMixer;
int Size_OGG = 0, NChannels_OGG = 0;

static OggVorbis_File ActualFile;
static bool actual_open = false;  // ActualFile holds an open stream

// Linear resampler from the stream's rate to 44100 Hz, carried across decoded pieces: phase is
// the position of the next output frame counted from the last frame of the previous piece.
static double rs_phase = 1.0;
static int16_t rs_prev[2] = {0, 0};

// Four blocks of decoded bytes wait at most.
constexpr int TMP_BYTES = 4 * OGG_BLOCK_FRAMES * 4;

// Cuts the request to what is left: with size 100 and position 90, a request for 64 bytes copies
// 10, and the next one returns 0, which vorbisfile takes as the end of the data. The result counts
// bytes, not items.
size_t own_read_func(void* dst, size_t size, size_t count, void* source) {
    OGGFILEDATA* d = (OGGFILEDATA*)source;
    long long want = (long long)size * (long long)count;
    long long left = (long long)d->size - d->position;
    if (want > left) want = left < 0 ? 0 : left;
    if (want > 0) memcpy(dst, d->data + d->position, (size_t)want);
    d->position += (int32_t)want;
    return (size_t)want;
}

// Clamps the target into 0..size instead of failing: 30 bytes back from the end of a 100-byte
// image gives 70. Returning 0 tells vorbisfile the source is seekable, which ov_pcm_total needs.
int own_seek_func(void* source, int64_t offset, int whence) {
    OGGFILEDATA* d = (OGGFILEDATA*)source;
    int64_t p = d->position;
    if (whence == SEEK_SET) p = offset;
    else if (whence == SEEK_CUR) p = d->position + offset;
    else if (whence == SEEK_END) p = d->size + offset;
    if (p < 0) p = 0;
    if (p > d->size) p = d->size;
    d->position = (int32_t)p;
    return 0;
}

// Frees nothing, because the image outlives the decoder: Decode reopens the same image to loop,
// and OGG_Info and Load_OGGMem work on the caller's memory.
int own_close_func(void*) { return 0; }

long own_tell_func(void* source) { return ((OGGFILEDATA*)source)->position; }

static const ov_callbacks OggCallbacks = {own_read_func, own_seek_func, own_close_func, own_tell_func};

// On failure data is left as it was. FreeImage later releases the image with free.
int readOGGFILE(const char* path, OGGFILEDATA* data) {
    int length = 0;
    unsigned char* image = ReadWholeFile(path, &length);
    if (!image) return 0;
    data->data = image;
    data->size = length;
    data->position = 0;
    return 1;
}

int OGG_FileExist(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    fclose(f);
    return 1;
}

// When the open fails, channels and frames are not written, so the caller must check the returned
// rate first.
int OGG_Info(const unsigned char* image, int size, int* channels, long long* frames) {
    OGGFILEDATA src = {(unsigned char*)image, size, 0};
    OggVorbis_File vf;
    if (!image || size <= 0 || ov_open_callbacks(&src, &vf, nullptr, 0, OggCallbacks) < 0) return 0;
    vorbis_info* vi = ov_info(&vf, -1);
    // The rate is copied out here because vi points into the decoder that ov_clear releases.
    int rate = vi ? (int)vi->rate : 0;
    *channels = vi ? vi->channels : 0;
    *frames = ov_pcm_total(&vf, -1);
    ov_clear(&vf);
    return rate;
}

// Reads into a block that doubles when full, then folds stereo into a second, mono block. The
// decoder is local, so the background stream is not disturbed, but a successful call overwrites
// the globals Size_OGG and NChannels_OGG. The caller frees the result.
int8_t* Load_OGGMem(const unsigned char* image, int size) {
    OGGFILEDATA src = {(unsigned char*)image, size, 0};
    OggVorbis_File vf;
    if (!image || size <= 0 || ov_open_callbacks(&src, &vf, nullptr, 0, OggCallbacks) < 0) return nullptr;
    vorbis_info* vi = ov_info(&vf, -1);
    int ch = vi ? vi->channels : 0;
    // The stated length only sizes the first block: a stream cut short or damaged holds less (or
    // states none), and what it holds is kept.
    ogg_int64_t stated = ov_pcm_total(&vf, -1);
    const long long most = 1LL << 28;
    if (ch < 1 || ch > 2 || stated > most) {
        ov_clear(&vf);
        return nullptr;
    }
    // One byte per sample: 1000 stated stereo frames reserve 2000 bytes. An unknown length comes
    // back negative and starts at 65536 frames.
    long long cap = (stated > 0 ? stated : 65536) * ch;
    int8_t* block = (int8_t*)malloc((size_t)cap);
    long long off = 0;
    int bitstream = 0, holes = 0;
    while (block) {
        // An exact stated length also lands here: the block grows once more, and the next read
        // then reports the end.
        if (off == cap) {
            if (cap >= most * ch) break;
            long long grown = std::min(cap * 2, most * ch);
            int8_t* bigger = (int8_t*)realloc(block, (size_t)grown);
            // A failed realloc leaves the old block valid, so what was decoded so far is kept.
            if (!bigger) break;
            block = bigger;
            cap = grown;
        }
        long want = cap - off < 1024 ? (long)(cap - off) : 1024;
        long r = ov_read(&vf, (char*)block + off, (int)want, 0, 1, 1, &bitstream);
        // A hole (a lost or damaged page) is skipped; any other error ends the sound there.
        if (r == OV_HOLE && ++holes < 1000) continue;
        if (r <= 0) break;
        off += r;
    }
    ov_clear(&vf);
    long long n = off / ch;
    if (!block || n <= 0) {
        free(block);
        return nullptr;
    }
    if (ch == 2) {
        // Halving before adding keeps the sum within 8 bits: 127 and 127 give 63 + 63 = 126, and
        // -128 twice gives -128.
        int8_t* mono = (int8_t*)malloc((size_t)n);
        if (mono)
            for (long long i = 0; i < n; i++) mono[i] = (int8_t)(block[2 * i] / 2 + block[2 * i + 1] / 2);
        free(block);
        block = mono;
        if (!block) return nullptr;
    }
    Size_OGG = (int)n;
    NChannels_OGG = 1;
    return block;
}

// Resamples m frames of ch channels at rate Hz onto the end of OGG_BufferTmp as 44100 Hz stereo.
static void AppendResampled(const int16_t* in, int m, int ch, int rate) {
    double step = rate / 44100.0;
    int16_t* out = (int16_t*)(OGG_BufferTmp + OGG_pos);
    int room = (TMP_BYTES - OGG_pos) / 4, k = 0;
    // Index 0 is the frame carried over from the previous piece and 1..m are the new ones; for
    // stereo, j = 3 and c = 1 read in[5]. Mono ignores c, so both outputs get the same sample.
    auto at = [&](int j, int c) -> int { return j == 0 ? rs_prev[c] : in[(j - 1) * ch + (ch == 2 ? c : 0)]; };
    while (rs_phase + 1 <= m && k < room) {
        int i = (int)rs_phase;
        double f = rs_phase - i;
        for (int c = 0; c < 2; c++) {
            int a = at(i, c), b = i + 1 <= m ? at(i + 1, c) : a;
            out[2 * k + c] = (int16_t)(a + (b - a) * f);
        }
        k++;
        rs_phase += step;
    }
    // Rebases the phase onto the next piece. At 44100 Hz and m = 4, frames 1 to 3 are written, the
    // phase stops at 4 and becomes 0, so the next call begins with rs_prev.
    rs_phase -= m;
    if (m > 0)
        for (int c = 0; c < 2; c++) rs_prev[c] = in[(m - 1) * ch + (ch == 2 ? c : 0)];
    OGG_pos += 4 * k;
}

static void CloseActual() {
    if (actual_open) ov_clear(&ActualFile);
    actual_open = false;
}

static void FreeImage() {
    free(oggdataActual.data);
    oggdataActual.data = nullptr;
    oggdataActual.size = 0;
}

// Decodes until L bytes wait; false when the stream ended or failed first.
static bool Decode(int L) {
    char piece[16384];
    bool restarted = false;  // a loop that restarts and at once ends again holds no sound
    int holes = 0;
    while (OGG_pos < L) {
        vorbis_info* vi = ov_info(&ActualFile, -1);
        int ch = vi ? vi->channels : 2, rate = vi ? (int)vi->rate : 44100;
        if (ch < 1 || ch > 2 || rate <= 0) return false;
        // Input is limited by the room its resampled form will take. At 22050 Hz with nothing
        // waiting, 17638 output frames allow 8819 input frames, which the size of piece then cuts
        // further.
        int roomFrames = (TMP_BYTES - OGG_pos) / 4 - 2;
        long frames = (long)(roomFrames * (rate / 44100.0));
        if (frames < 1) frames = 1;
        long want = frames * ch * 2;
        if (want > (long)sizeof(piece)) want = sizeof(piece);
        int bitstream = 0;
        long r = ov_read(&ActualFile, piece, (int)want, 0, 2, 1, &bitstream);
        if (r == OV_HOLE && ++holes < 1000) continue;  // a damaged page: the stream plays on after it
        if (r < 0) return false;
        if (r == 0) {
            if (!OGG_looping || restarted) return false;
            restarted = true;
            // The resampler state is left alone here, so the end of the sound runs into its
            // beginning without a reset.
            CloseActual();
            oggdataActual.position = 0;
            if (ov_open_callbacks(&oggdataActual, &ActualFile, nullptr, 0, OggCallbacks) < 0) return false;
            actual_open = true;
            continue;
        }
        // A chained file may change channels or rate between sections, so the piece is measured by
        // the section it came from.
        vi = ov_info(&ActualFile, bitstream);
        if (vi) {
            ch = vi->channels;
            rate = (int)vi->rate;
        }
        if (ch < 1 || ch > 2 || rate <= 0) return false;
        AppendResampled((const int16_t*)piece, (int)(r / (2 * ch)), ch, rate);
        restarted = false;
    }
    return true;
}

int OGG_ApplyVolume(int n) {
    // Read once, so a volume change from the main thread cannot split a block.
    float v = OGG_Volume;
    for (int i = 0; i < 2 * n; i++) {
        float s = OGG_Buffer[i] * v;
        OGG_Buffer[i] = (int16_t)(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
    }
    return 2 * n;
}

int16_t* OGG_MixNext(int n) {
    if (!OGG_Buffer) return nullptr;
    // OGG_Buffer holds just one block, so a larger request is shortened.
    if (n > OGG_BLOCK_FRAMES) n = OGG_BLOCK_FRAMES;
    if (n < 0) n = 0;
    int L = 4 * n;
    if (OGG_Status == 1) {
        if (Decode(L)) {
            memcpy(OGG_Buffer, OGG_BufferTmp, (size_t)L);
            // The waiting bytes move to the front; source and target can overlap, hence memmove.
            memmove(OGG_BufferTmp, OGG_BufferTmp + L, (size_t)(OGG_pos - L));
            OGG_pos -= L;
        } else {
            // Decode gave up with fewer than L bytes waiting: that tail is played, padded with
            // silence, and later blocks are all silence because OGG_Status drops to 0.
            CloseActual();
            FreeImage();
            int have = OGG_pos < L ? OGG_pos : L;
            memcpy(OGG_Buffer, OGG_BufferTmp, (size_t)have);
            memset((char*)OGG_Buffer + have, 0, (size_t)(L - have));
            OGG_pos = 0;
            OGG_Status = 0;
        }
    } else {
        memset(OGG_Buffer, 0, (size_t)L);
    }
    OGG_ApplyVolume(n);
    // Measured after the volume, so the meters follow what is heard.
    if (GET_EQUALIZER) SetLevelMeters(OGG_Buffer, n);
    return OGG_Buffer;
}

// The buffer must not be in a queue when it is refilled. alBufferData copies the samples, so
// OGG_Buffer can be reused at once.
static void QueueBlock(unsigned source, unsigned buffer) {
    OGG_MixNext(OGG_BLOCK_FRAMES);
    alBufferData(buffer, AL_FORMAT_STEREO16, OGG_Buffer, OGG_BLOCK_FRAMES * 4, 44100);
    alSourceQueueBuffers(source, 1, &buffer);
}

static void ThreadOggMixerProc() {
    unsigned source = 0, buffers[3] = {0, 0, 0};
    alGenSources(1, &source);
    alGenBuffers(3, buffers);
    for (unsigned b : buffers) QueueBlock(source, b);
    alSourcePlay(source);
    while (!EXITOGGPLAY) {
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // One finished buffer stays queued: with two processed one is refilled, with one processed
        // none.
        for (int k = 0; k + 1 < processed; k++) {
            unsigned b = 0;
            alSourceUnqueueBuffers(source, 1, &b);
            QueueBlock(source, b);
            ALint state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            // A source that has used up its queue stops and does not resume by itself when a
            // buffer is added.
            if (state != AL_PLAYING) alSourcePlay(source);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    alSourceStop(source);
    // The source goes first, since OpenAL refuses to delete buffers still attached to one.
    alDeleteSources(1, &source);
    alDeleteBuffers(3, buffers);
    OGGTERMINATED = 1;
}

// Opens the stream on oggdataActual (a heap image the stream now owns); false, with the image
// freed, when it is not an Ogg Vorbis stream of one or two channels.
static bool OpenStream(int loop) {
    oggdataActual.position = 0;
    if (ov_open_callbacks(&oggdataActual, &ActualFile, nullptr, 0, OggCallbacks) < 0) {
        FreeImage();
        return false;
    }
    vorbis_info* vi = ov_info(&ActualFile, -1);
    if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate <= 0) {
        ov_clear(&ActualFile);
        FreeImage();
        return false;
    }
    actual_open = true;
    rs_phase = 1.0;
    rs_prev[0] = rs_prev[1] = 0;
    OGG_looping = loop == 1;
    OGG_Status = 1;
    OGG_Playing = 1;
    // Cleared before the thread is created; a 1 left from the last OGG_Stop would end its loop at
    // once.
    EXITOGGPLAY = 0;
    OGG_pos = 0;
    OGGTERMINATED = 0;
    OGG_Buffer = (int16_t*)calloc(OGG_BLOCK_FRAMES * 2, sizeof(int16_t));
    OGG_BufferTmp = (unsigned char*)calloc(TMP_BYTES, 1);
    return true;
}

static bool CopyImage(const unsigned char* image, int size) {
    if (!image || size <= 0) return false;
    oggdataActual.data = (unsigned char*)malloc((size_t)size);
    memcpy(oggdataActual.data, image, (size_t)size);
    oggdataActual.size = size;
    return true;
}

// Raises OGG_Playing like the other starts, so OGG_Stop must release this stream too; it skips the
// join as there is no thread.
int OGG_OpenMem(const unsigned char* image, int size, int loop) {
    if (OGG_Playing) return 0;
    return CopyImage(image, size) && OpenStream(loop);
}

const char* OGG_Play(const char* path, int loop) {
    if (OGG_Playing) return "Close OGG player before";
    if (!OGG_FileExist(path)) return "File doesn't exist";
    if (readOGGFILE(path, &oggdataActual) && OpenStream(loop)) ThreadOggMixer = std::thread(ThreadOggMixerProc);
    return nullptr;
}

const char* OGG_PlayMem(const unsigned char* image, int size, int loop) {
    if (OGG_Playing) return "Close OGG player before";
    if (CopyImage(image, size) && OpenStream(loop)) ThreadOggMixer = std::thread(ThreadOggMixerProc);
    return nullptr;
}

void OGG_Stop() {
    OGG_Status = 0;
    if (OGG_Playing) {
        OGGTERMINATED = 0;
        EXITOGGPLAY = 1;
        // The thread uses the decoder, image and buffers until it ends, so the join must precede
        // the releases below.
        if (ThreadOggMixer.joinable()) ThreadOggMixer.join();
        CloseActual();
        FreeImage();
        free(OGG_Buffer);
        free(OGG_BufferTmp);
        OGG_Buffer = nullptr;
        OGG_BufferTmp = nullptr;
    }
    OGG_pos = 0;
    OGG_Playing = 0;
}

// Acts on the next mixed block; the up to three blocks already queued, 0.1 s each, keep their old
// volume.
void OGG_SetVolume(float v) { OGG_Volume = v; }
