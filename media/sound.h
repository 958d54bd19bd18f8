// The sound layer: the process's one OpenAL device and context, the 512 sound slots every
// one-shot or looping sound plays through, the main-sound switch, the level meters that both
// music mixers write, and the byte stream the module readers read from.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

// A read stream over a file or over a memory image of known length (the stream never owns the
// image).
class SNDMyFILE {
public:
    FILE* file = nullptr;           // null for a memory stream
    unsigned char* data = nullptr;  // first byte of the memory image
    int position = 0;               // read offset in the memory image
    int size = 0;                   // bytes of the memory image
};

// A new file stream at position 0; its file is null when the file did not open.
SNDMyFILE* SNDMyfopen(const char* path, const char* mode);
// A new memory stream over size bytes at data (mode is ignored).
SNDMyFILE* SNDMyfopenMem(unsigned char* data, int size, const char* mode);
// Reads count elements of size bytes; returns the bytes actually read, which fall short only at
// the end of the data (a memory stream then copies what is left).
int SNDMyfread(void* dst, int size, int count, SNDMyFILE* f);
int SNDMyftell(SNDMyFILE* f);
// Seeks to offset from the start; a memory stream clamps it to 0..size.
void SNDMyfset(SNDMyFILE* f, int offset);
// Bytes of the data: the file's size (the position goes back to 0) or the image's.
int SNDMyfsize(SNDMyFILE* f);
// Closes the file, if any, and deletes the stream (never the memory image).
void SNDMyfclose(SNDMyFILE* f);
void ZeroMemory(void* p, int length);

// One playable sound: an OpenAL source with, once filled, one buffer.
class SOUNDBUFFER {
public:
    int slot = -1;          // index in the slot table
    unsigned source = 0;    // OpenAL source name
    unsigned buffer = 0;    // OpenAL buffer name, 0 until filled
    int playing = 0;        // 1 after Play, 0 after Stop, refreshed by IsPlaying

    // Uploads length bytes of 16-bit mono samples at rate Hz (OpenAL copies them) and attaches
    // them to the source, with no velocity and no distance attenuation.
    void Fill(int16_t* samples, int length, int rate);
    // A sound that is playing is neither restarted nor given the new loop flag.
    void Play(int loop);
    void Stop();
    int IsPlaying();
    void SetVolume(float gain);
    // 0 full left (x = -1), 0.5 centre, 1 full right (x = +1).
    void SetPan(float pan);
    // Deletes the source and buffer, frees the slot and deletes the object itself.
    void Free();
};

constexpr int SOUND_SLOTS = 512;

struct AL_SOUND {
    int ready = 0;
    int used[SOUND_SLOTS] = {};
    SOUNDBUFFER* sounds[SOUND_SLOTS] = {};
};
extern AL_SOUND al_sound;

extern ALCdevice* device;    // null when closed
extern ALCcontext* context;  // null when destroyed
extern int CONTROL_MAIN_SOUND;
extern int SecondaryBuffer;

// Level meters of the two music mixers: while GET_EQUALIZER is set, each mixed block stores the
// mean absolute left and right sample. Written by the mixer threads, read by the main thread.
extern std::atomic<unsigned char> GET_EQUALIZER;
extern std::atomic<int> ValueLeft;
extern std::atomic<int> ValueRight;

// Opens the default device and a context (keeping those already open) and marks every slot
// free. Returns 1, or 0 when no output device opens.
int InitSound();
// Frees every sound still in a slot and closes the context and the device.
void DeInitSound();
void StartMainSound();
void StopMainSound();
int MainSoundOn();

// Takes the first free slot and gives it a new sound with a source of gain 1; null when all 512
// slots are in use. The argument is not used.
SOUNDBUFFER* NewSound(int unused);
// Frees a sound as SOUNDBUFFER::Free does; null is ignored.
void FreeSound(SOUNDBUFFER* sound);

// Mean absolute left and right sample of n interleaved stereo frames, into the level meters.
void SetLevelMeters(const int16_t* frames, int n);
