// WAV files: sound images in memory become sound slots (Ogg Vorbis is tried first), 16-bit mono
// sound resamples to 44100 Hz, and the fixed 44-byte header every writer puts first.
//
// Read (little-endian, fixed offsets): "RIFF" at 0, "WAVE" "fmt " at 8, format tag int16 at 20
// (1, PCM), channels int16 at 22, rate int32 at 24, bits per sample int16 at 34, data length int32
// at 40, samples from 44. Written: "RIFF", 36 + data length, "WAVE", "fmt ", 16,
// PCM 1, 2 channels, 44100 Hz, 176400 bytes/s, 4 bytes a frame, 16 bits, "data", data length.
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
// Why the fixed 44-byte header of a WAV image is refused, or null when it is read: the header cut
// short, no "RIFF" "WAVE" "fmt " opening, a format tag other than PCM (1), 0 channels, a depth
// other than 8 or 16 bits, a rate not above 0. The text lives until the next call on the thread.
const char* WavRefusal(const unsigned char* image, int length);
// A WAV image of length bytes as a sound at its header's rate (or resampled from rate Hz to
// 44100 Hz). Null when WavRefusal refuses the header; a data length past the image is cut to it.
SOUNDBUFFER* LoadWavMem(unsigned char* image, int length);
SOUNDBUFFER* LoadWavMem(unsigned char* image, int length, int rate);
// The 16-bit samples of a WAV image (new malloc block, count in *count) and its header rate;
// null as LoadWavMem refuses.
int16_t* DecodeWavMem(const unsigned char* image, int length, int* count, int* rate);

// count samples at rate Hz resampled to 44100 Hz (new malloc block; the count is left in
// snd_size_after_rescale); null for an absurd size.
int16_t* snd_rescale(const int16_t* samples, int count, int rate);

// Writes the header with that data length, then the data; 0 when the file cannot be written.
int SaveSnd(const char* path, const void* data, int length);
// The 44-byte header at the file's position.
void WriteWavHeader(FILE* f, int dataLength);
