// The module player: renders the current song tick by tick into one stereo buffer per channel,
// mixes the channels with saturation into 16-bit stereo at 44100 Hz and streams the result
// through one OpenAL source with three queued buffers, fed by a mixer thread of its own. The same
// mixing records into a WAV file and renders a song image into a PCM buffer.
#pragma once

#include "media/modplay.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>

// The mixer thread's player. Its channel records, timing and buffers belong to the mixer thread
// while it runs; the main thread only reads pattern and raw and resets new_song.
extern MODPLAYER ModPlayer;
extern int16_t* ActualBufferToBeMixed;  // the mixed output of MixNext (MIX_FRAMES stereo frames)

// Requests from the main thread, picked up by the mixer thread at its next tick.
extern std::atomic<int> PLAYER_ON;      // 1 while the player produces sound
extern std::atomic<int> EXITMIXER;      // asks the mixer thread to end
extern std::atomic<int> TERMINATED;     // the mixer thread's count of exits
extern std::atomic<float> MASTERVOLUME; // applied by the voices; the thread's fades move it
extern std::atomic<float> MASTERVOLUMEMAX;
extern std::atomic<int> VOLUMEOP;       // pending volume operation, -1 none
extern std::atomic<float> VITESSE_VOLUME;
extern std::atomic<int> SETMOD;         // song of the list to switch to, -1 none
extern std::atomic<int> PLAYER_PARAMS;  // 1: the song repeats; else the list moves on
extern int LINEAR_FILTERING;
extern std::thread ThreadOwnMixer;
extern unsigned source_secondary;
extern unsigned buffer_secondary[3];
extern FILE* f_save_to_wav;
extern int len_save_to_wav;
extern char str_save_to_wav[1024];

// Frames MixNext mixes at most per call.
constexpr int MIX_FRAMES = 88200;

// Starts the player on the current song SONG and starts the mixer thread; 0 when no song is
// current (nothing starts).
int InitModPlayer();
// Stops and joins the thread (also when none runs), deletes the source and buffers and frees the
// songs, the player's buffers and the recording.
void FreeModPlayer();
void SuspendModPlayer();
void ResumeModPlayer();
void SetPlayerVolume(int op);
void SetPlayerVolumeAt(float v);
void SetMod(int n);
void SetVolumeIncrement(float step);
void SetPlayerParam(int p);

// Renders and mixes the next n frames (at most MIX_FRAMES) of the playing song into
// ActualBufferToBeMixed, with the volume operations, song changes, recording and meters.
int16_t* MixNext(int n);
// Renders and mixes the next n frames of a player's song into out, nothing else.
void MixNextGenerate(MODPLAYER* st, Mod* song, int n, int16_t* out);
// Renders a song image from order position into destination (seconds x 44100 stereo frames):
// mode non-zero renders all of it, mode 0 stops at the end of the first pattern that ends.
// Returns the frames written; 0 when the image is not a valid song. Runs on a player of its
// own, so music may play meanwhile.
int GenerateSoundFromBuffer(const unsigned char* data, int length, int position, int16_t* destination, int seconds,
                            int mode);

// Allocates (zeroed) and frees a player's 32 channel buffers.
void AllocPlayerVoices(MODPLAYER* st);
void FreePlayerVoices(MODPLAYER* st);
// Resets a player to order position, row and tick 0 of a song at 50 Hz, 882 frames a tick,
// speed 6, then the song's own speed and tempo for XM and S3M. The channel buffers keep their
// frames.
void StartPlayerOn(MODPLAYER* st, Mod* song, int position);

// Frames of one pass of a song from order 0 until it ends or returns to a row already played
// (at most limit frames).
long long ModSongFrames(Mod* song, long long limit);

// Recording of the mixed output into a WAV file.
int SaveToWav(const char* path);
void CloseSaveToWav();
