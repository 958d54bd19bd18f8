// Tracker songs (MOD, S3M, XM) read from a file or a memory image into one record, with patterns
// expanded into 10-byte cells and every sample converted to 16-bit signed mono, and the list of
// songs a script loaded.
#pragma once

#include <atomic>
#include <cstdint>

// One pattern cell (10 bytes).
struct ModCell {
    int16_t note;        // -1 none
    uint8_t unused;
    uint8_t instrument;  // MOD and S3M sample number, XM instrument number; 0 none
    int16_t period;      // MOD: the period stored in the file
    uint8_t volume;      // S3M and XM volume column (255 none for S3M)
    uint8_t effect;
    uint8_t param;
    uint8_t spare;
};
static_assert(sizeof(ModCell) == 10, "pattern cells are 10 bytes");

struct ModPattern {
    ModCell* channel[32];  // rows cells per channel of the song, null for the others
    int rows;
};

struct ModSample {
    char name[64];
    int length;      // in samples
    int finetune;
    int volume;      // 0..64
    int loopStart;   // samples
    int loopLength;  // samples; 0 or 2 means no loop for MOD and S3M
    int relativeNote;
    int loopType;    // XM: 0 none, 1 forward, 2 ping-pong
    int panning;     // XM: 0..255
    int16_t* data;   // null when empty; MOD_SAMPLE_PAD zero samples follow the length
    int is16Bit;
    int c2spd;
    int fileOffset;
    int loopFlag;
    int stereo;
    int noteOffset;  // S3M: semitones added to every note of this sample
};

struct ModEnvelopePoint {
    uint16_t x;  // tick
    uint16_t y;  // value 0..64
};

struct ModInstrument {
    char name[24];
    int numSamples;
    int sampleMap[128];  // sample index per note (96 used)
    ModEnvelopePoint volumeEnvelope[12];
    ModEnvelopePoint panEnvelope[12];
    int numPanPoints, numVolumePoints;
    int volumeSustain, volumeLoopStart, volumeLoopEnd;
    int panSustain, panLoopStart, panLoopEnd;
    int volumeType, panType;
    int vibratoType, vibratoDepth, vibratoSweep, vibratoRate;
    int fadeout;
    ModSample* samples;  // numSamples records
};

// One song.
struct Mod {
    int isXM;
    int isS3M;
    int channels;  // at most 32
    int orders[4096];
    uint8_t channelSettings[32];
    int numPatterns;
    ModPattern* patterns;
    int songLength;
    char name[64];
    ModInstrument instruments[129];  // XM, numbered from 1
    int numInstruments;              // XM instruments; S3M samples
    int linearFrequencies;
    ModSample samples[256];          // MOD and S3M, numbered from 1
    float channelPan[32];
    int restart;
    int tempo;
    int speed;
    int globalVolume;
    int globalVolumeSlide;
    uint8_t s3mGlobalVolume, s3mInitialSpeed, s3mInitialTempo, s3mMasterVolume, s3mUltraClick, s3mDefaultPan;
    uint16_t instrumentPointers[512];
    uint16_t patternPointers[512];
};

// Zero samples kept after every sample's data, so interpolation may read one past the end.
constexpr int MOD_SAMPLE_PAD = 10;
constexpr int MOD_MAX_SONGS = 32;

// Song list. The script adds songs on the main thread while the mixer thread may switch between
// them: a song is complete before the count that publishes it grows.
extern Mod* Liste_mods[MOD_MAX_SONGS];
extern std::atomic<int> Liste_mods_nm;  // songs in the list
extern std::atomic<int> Liste_mods_n;   // index of the playing song
extern std::atomic<int> plusieurs_mod;  // 1 when the list is in use
extern std::atomic<Mod*> SONG;          // the current song
extern Mod Song;                        // fixed record for single-song use
extern Mod TempSong;                    // fixed record of rendering runs
extern int chn;                         // 1 when the last MOD signature was 6CHN, 8CHN or 16CH

// What other players list for a song. Orders: the order list without the end markers (255) that
// close an S3M list (songLength keeps them, as the player walks them). Channels: an S3M's as its
// header enables them (up to the last channel whose setting is not 255, unused), where `channels`
// counts the ones its patterns use; the other formats' `channels`.
int ModListedOrders(const Mod* song);
int ModListedChannels(const Mod* song);

// MOD kind from the signature at 1080: 4, 6, 8 or 16 channels, 272 for 16 channels with a
// 256-entry order list (signature at 1208), 0 for a 15-sample MOD or an unreadable file.
int MODFileType(const char* path);
int MODFileTypeMem(const unsigned char* image, int length);
int IsMusicFileAnXm(const char* path);
int IsMusicFileAnXmMem(const unsigned char* image, int length);
int IsMusicFileAnS3M(const char* path);
int IsMusicFileAnS3MMem(const unsigned char* image, int length);

// Readers: fill the record and return 1, or return 0 leaving it empty (everything freed, as
// FreeTempModSong leaves it) when the data are not a valid song: counts past the limits,
// pointers, packed sizes or samples that leave the data, or a file that does not open.
int ReadModSong(const char* path, Mod* song);
int ReadS3MSong(const char* path, Mod* song);
int ReadXMSong(const char* path, Mod* song);
int ReadModSongMem(const unsigned char* image, int length, Mod* song);
int ReadS3MSongMem(const unsigned char* image, int length, Mod* song);
int ReadXMSongMem(const unsigned char* image, int length, Mod* song);
// Reads any of the three kinds: S3M by "SCRM" at 44, else XM by "Extended M", else MOD.
int ReadMusicMem(const unsigned char* image, int length, Mod* song);

// Empties the song list and builds the period tables.
void InitMods();
// Read a song into a new record at the end of the list; the new index, or -1 (list unchanged)
// when the data are not a valid song or the list is full.
int AddMusic(const char* path);
int AddMusicMem(const unsigned char* image, int length);
int AddMod(const char* path);
int AddXM(const char* path);
int AddS3M(const char* path);
int AddModMem(const unsigned char* image, int length);
int AddXMMem(const unsigned char* image, int length);
int AddS3MMem(const unsigned char* image, int length);
// Reads a MOD into Song and makes it current with the list out of use; 1 or 0.
int ReadMod(const char* path);
// Read into TempSong; the record, or null when the data are not a valid song.
Mod* TempModMem(const unsigned char* image, int length);
Mod* TempXMMem(const unsigned char* image, int length);
Mod* TempS3MMem(const unsigned char* image, int length);
Mod* TempMusicMem(const unsigned char* image, int length);
// Frees the cells, patterns and sample data and then the record; FreeTempModSong keeps the
// record (zeroed); TempFreeMem applies it to TempSong.
void FreeModSong(Mod* song);
void FreeTempModSong(Mod* song);
void TempFreeMem();
// Frees the sample data of samples 1..31 of list song n (the pointers are cleared).
void FreeMod(int n);

// A whole file in a new malloc block; null when it does not open or is empty or over 1 GiB.
unsigned char* ReadWholeFile(const char* path, int* length);
