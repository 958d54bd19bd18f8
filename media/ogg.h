// Ogg Vorbis: one background stream at a time, decoded from a heap copy of the file on a mixer
// thread of its own that keeps three OpenAL buffers queued on one source, and whole sounds
// decoded into 8-bit mono samples.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>

// Data source of the memory callbacks: the image, its size and the read position.
struct OGGFILEDATA {
    unsigned char* data;
    int32_t size;
    int32_t position;
};

// Stream state. The main thread starts and stops the stream; in between the buffers, the decoder
// and the position belong to the mixer thread, and the flags below are what the two share.
extern OGGFILEDATA oggdataActual;
extern std::atomic<unsigned char> OGG_looping;
extern std::atomic<unsigned char> OGG_Playing;  // 1 while a stream and its thread exist
extern std::atomic<int> OGG_Status;             // 1 while data remain to decode
extern std::atomic<float> OGG_Volume;
extern std::atomic<int> EXITOGGPLAY;
extern std::atomic<int> OGGTERMINATED;
extern int16_t* OGG_Buffer;     // one mixed block: 4410 frames of 16-bit stereo
extern unsigned char* OGG_BufferTmp;  // decoded bytes waiting to be mixed
extern int OGG_pos;             // bytes waiting in OGG_BufferTmp
extern std::thread ThreadOggMixer;
extern int Size_OGG, NChannels_OGG;

// vorbisfile's memory callbacks over an OGGFILEDATA.
size_t own_read_func(void* dst, size_t size, size_t count, void* source);
int own_seek_func(void* source, int64_t offset, int whence);
int own_close_func(void* source);
long own_tell_func(void* source);

// Whole file into data (image, size, position 0); 0 when it does not open.
int readOGGFILE(const char* path, OGGFILEDATA* data);
int OGG_FileExist(const char* path);
// Decodes a whole image into a new malloc block of 8-bit signed mono samples (stereo halved and
// summed); Size_OGG and NChannels_OGG tell the count. A stream cut short or with damaged pages
// gives the samples it holds. Null when the image is not Ogg Vorbis, has more than two channels,
// or no sample decodes.
int8_t* Load_OGGMem(const unsigned char* image, int size);
// The rate of the image's stream in Hz, and its channel count and length in frames; 0 when the
// image is not Ogg Vorbis.
int OGG_Info(const unsigned char* image, int size, int* channels, long long* frames);

// Start streaming a file or a copy of an image: null on success, else "Close OGG player before"
// (a stream exists) or "File doesn't exist"; also null, with nothing playing, for data that are
// not Ogg Vorbis.
const char* OGG_Play(const char* path, int loop);
const char* OGG_PlayMem(const unsigned char* image, int size, int loop);
// Opens a copy of an image as the stream without starting the mixer thread (the caller mixes
// with OGG_MixNext); 0 when a stream exists or the data are not Ogg Vorbis.
int OGG_OpenMem(const unsigned char* image, int size, int loop);
// Stops the thread (bounded wait) and releases the stream; with no stream only clears the flags.
void OGG_Stop();
void OGG_SetVolume(float v);
// Multiplies the first 2n samples of OGG_Buffer by the volume, saturating; returns 2n.
int OGG_ApplyVolume(int n);
// The next n frames (at most 4410) of the stream, 44100 Hz stereo, into OGG_Buffer: mono feeds
// both channels and other rates are resampled.
int16_t* OGG_MixNext(int n);

constexpr int OGG_BLOCK_FRAMES = 4410;
