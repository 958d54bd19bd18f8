// WAV files: sound images in memory become sound slots (Ogg Vorbis is tried first), 16-bit mono
// sound resamples to 44100 Hz, and the fixed 44-byte header every writer puts first.
//
// Read (little-endian): "RIFF" and "WAVE", then the chunks in turn, each an id, a length and its
// bytes padded to an even length: the format chunk ("fmt ": format tag int16, 1 for PCM or 0xFFFE
// with a PCM sub-format; channels int16, rate int32, bits per sample int16 at its byte 14) and
// the data chunk, wherever they stand (a LIST chunk may come first). 8-bit samples are unsigned
// about 128, 16-bit ones signed; the channels of a frame are mixed to one. Written: "RIFF",
// 36 + data length, "WAVE", "fmt ", 16, PCM 1, 2 channels, 44100 Hz, 176400 bytes/s, 4 bytes a
// frame, 16 bits, "data", data length.
#pragma once

#include "media/sound.h"

#include <cstdint>
#include <cstdio>

// Sample count of the last resampled sound.
extern int snd_size_after_rescale;

// The whole file as a sound; null when it does not open or is not a sound.
SOUNDBUFFER* LoadSnd(const char* path);
// An Ogg Vorbis image (mono, 44100 Hz) or else a WAV image as a sound; null when neither reads or
// no slot is free.
SOUNDBUFFER* LoadSndMem(unsigned char* image, int length);
// The same, resampling from rate Hz to 44100 Hz.
SOUNDBUFFER* LoadWav(const char* path, int rate);
SOUNDBUFFER* LoadSndMem(unsigned char* image, int length, int rate);
// Where a WAV image keeps its samples.
struct WavLayout {
    int channels = 0, rate = 0, bits = 0;
    long long data = 0, length = 0;  // offset and length in bytes of the samples in the image
};
// Why the header of a WAV image is refused, or null when it is read (and layout, when given, is
// filled): the header cut short, no "RIFF" "WAVE" opening, no format or no data chunk, a format
// other than PCM, 0 channels, a depth other than 8 or 16 bits, a rate not above 0. A data length
// past the image is cut to it. The text lives until the next call on the thread.
const char* WavReadLayout(const unsigned char* image, int length, WavLayout* layout);
const char* WavRefusal(const unsigned char* image, int length);
// A WAV image of length bytes as a sound at its header's rate (or resampled from rate Hz to
// 44100 Hz). Null when WavRefusal refuses the header; a data length past the image is cut to it.
SOUNDBUFFER* LoadWavMem(unsigned char* image, int length);
SOUNDBUFFER* LoadWavMem(unsigned char* image, int length, int rate);
// The 16-bit mono samples of a WAV image (new malloc block, one per frame, count in *count) and
// its header rate; null as LoadWavMem refuses.
int16_t* DecodeWavMem(const unsigned char* image, int length, int* count, int* rate);

// count samples at rate Hz resampled to 44100 Hz (new malloc block; the count is left in
// snd_size_after_rescale); null for an absurd size.
int16_t* snd_rescale(const int16_t* samples, int count, int rate);

// Writes the header with that data length, then the data, through a temporary file and a
// rename; 0 (the old file kept) when the file cannot be written.
int SaveSnd(const char* path, const void* data, int length);
// The 44-byte header at the file's position.
void WriteWavHeader(FILE* f, int dataLength);
