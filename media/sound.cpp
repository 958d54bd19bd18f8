/*
 * Plays sounds through a fixed table of OpenAL sources and reads bytes through one stream type,
 * whether they come from a file or from memory. InitSound opens the device and context that the
 * other OpenAL calls depend on. A sound then goes from NewSound, which claims a slot, through Fill
 * and Play to Free, which gives the slot back. DeInitSound walks the same table to free what
 * remains before it closes the context and device. The level meters are atomics and do not depend
 * on the slots.
 */
#include "media/sound.h"

#include "media/soundbank.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdlib>
#include <cstring>

AL_SOUND al_sound;
ALCdevice* device = nullptr;
ALCcontext* context = nullptr;
int CONTROL_MAIN_SOUND = 0;
int SecondaryBuffer = 0;
std::atomic<unsigned char> GET_EQUALIZER{0};
std::atomic<int> ValueLeft{0};
std::atomic<int> ValueRight{0};

SNDMyFILE* SNDMyfopen(const char* path, const char* mode) {
    SNDMyFILE* f = new SNDMyFILE;
    f->file = fopen(path, mode);
    return f;
}

SNDMyFILE* SNDMyfopenMem(unsigned char* data, int size, const char*) {
    SNDMyFILE* f = new SNDMyFILE;
    f->data = data;
    f->size = size < 0 ? 0 : size;
    return f;
}

// The product is taken in 64 bits so that two large ints cannot overflow. Asking fread for
// elements of one byte makes its result a byte count, as in the memory branch: with 2 bytes left,
// a request for 1 element of 4 bytes copies 2 and returns 2.
int SNDMyfread(void* dst, int size, int count, SNDMyFILE* f) {
    if (!f || size <= 0 || count <= 0) return 0;
    long long want = (long long)size * count;
    if (f->file) return (int)fread(dst, 1, (size_t)want, f->file);
    if (!f->data) return 0;
    long long left = f->size - f->position;
    if (want > left) want = left < 0 ? 0 : left;
    memcpy(dst, f->data + f->position, (size_t)want);
    f->position += (int)want;
    return (int)want;
}

int SNDMyftell(SNDMyFILE* f) {
    if (f->file) return (int)ftell(f->file);
    return f->position;
}

void SNDMyfset(SNDMyFILE* f, int offset) {
    if (f->file) {
        fseek(f->file, offset, SEEK_SET);
        return;
    }
    f->position = offset < 0 ? 0 : (offset > f->size ? f->size : offset);
}

// Measuring a file moves its position, while a memory stream keeps its own. A failed ftell or a
// size beyond an int gives 0.
int SNDMyfsize(SNDMyFILE* f) {
    if (!f->file) return f->size;
    fseek(f->file, 0, SEEK_END);
    long n = ftell(f->file);
    fseek(f->file, 0, SEEK_SET);
    return n < 0 || n > 0x7fffffff ? 0 : (int)n;
}

void SNDMyfclose(SNDMyFILE* f) {
    if (!f) return;
    if (f->file) fclose(f->file);
    delete f;
}

void ZeroMemory(void* p, int length) {
    if (length > 0) memset(p, 0, (size_t)length);
}

void SOUNDBUFFER::Fill(int16_t* samples, int length, int rate) {
    alGenBuffers(1, &buffer);
    // Clearing the low bit drops an odd last byte, since a sample takes two: 4411 becomes 4410.
    alBufferData(buffer, AL_FORMAT_MONO16, samples, length & ~1, rate);
    alSourcei(source, AL_BUFFER, (ALint)buffer);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    // With no rolloff, the position that SetPan sets shifts the sound between speakers without
    // making it quieter.
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
}

void SOUNDBUFFER::Play(int loop) {
    ALint state = 0;
    // OpenAL is asked instead of the playing field, which stays 1 when a sound ends by itself.
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    playing = 1;
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(source);
}

void SOUNDBUFFER::Stop() {
    playing = 0;
    alSourceStop(source);
}

int SOUNDBUFFER::IsPlaying() {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    playing = state == AL_PLAYING;
    return playing;
}

void SOUNDBUFFER::SetVolume(float gain) { alSourcef(source, AL_GAIN, gain); }

void SOUNDBUFFER::SetPan(float pan) { alSource3f(source, AL_POSITION, 2.0f * pan - 1.0f, 0.0f, 0.0f); }

void SOUNDBUFFER::Free() {
    // The source goes first because OpenAL refuses to delete a buffer still attached to one.
    alDeleteSources(1, &source);
    if (buffer) alDeleteBuffers(1, &buffer);
    if (slot >= 0 && slot < SOUND_SLOTS) {
        al_sound.used[slot] = 0;
        if (al_sound.sounds[slot] == this) al_sound.sounds[slot] = nullptr;
    }
    delete this;
}

void FreeSound(SOUNDBUFFER* sound) {
    if (sound) sound->Free();
}

int InitSound() {
    SecondaryBuffer = 0;
    for (int i = 0; i < SOUND_SLOTS; i++) al_sound.used[i] = 0;
    if (!device) device = alcOpenDevice(nullptr);
    if (!device) return 0;
    if (!context) context = alcCreateContext(device, nullptr);
    if (!context) return 0;
    alcMakeContextCurrent(context);
    al_sound.ready = 1;
    CONTROL_MAIN_SOUND = 1;
    return 1;
}

void DeInitSound() {
    for (int i = 0; i < SOUND_SLOTS; i++)
        if (al_sound.used[i] == 1 && al_sound.sounds[i]) FreeSound(al_sound.sounds[i]);
    // The bank's sounds went with their slots.
    EmptySoundBank();
    SecondaryBuffer = 0;
    al_sound.ready = 0;
    // The sounds are freed above while the context is still current, as deleting sources needs it;
    // it is then detached before being destroyed.
    alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    context = nullptr;
    if (device) alcCloseDevice(device);
    device = nullptr;
}

void StartMainSound() { CONTROL_MAIN_SOUND = 1; }
void StopMainSound() { CONTROL_MAIN_SOUND = 0; }
int MainSoundOn() { return CONTROL_MAIN_SOUND == 1; }

SOUNDBUFFER* NewSound(int) {
    int i = 0;
    while (i < SOUND_SLOTS && al_sound.used[i] == 1) i++;
    if (i == SOUND_SLOTS) return nullptr;
    SOUNDBUFFER* s = new SOUNDBUFFER;
    s->slot = i;
    al_sound.sounds[i] = s;
    al_sound.used[i] = 1;
    alGenSources(1, &s->source);
    alSourcef(s->source, AL_GAIN, 1.0f);
    return s;
}

void SetLevelMeters(const int16_t* frames, int n) {
    if (n <= 0) return;
    long long l = 0, r = 0;
    for (int i = 0; i < n; i++) {
        // Widening to int before abs lets -32768 become 32768. Left samples 100 and -300 give a
        // meter value of 200.
        l += std::abs((int)frames[2 * i]);
        r += std::abs((int)frames[2 * i + 1]);
    }
    ValueLeft = (int)(l / n);
    ValueRight = (int)(r / n);
}
