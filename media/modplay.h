// Module playback: a song advances one tick at a time; each tick applies the effects of that
// tick to the 32 channel records and renders one tick of every channel into that channel's
// stereo buffer at frame offset base.
#pragma once

#include "media/modsong.h"

#include <atomic>
#include <cstdint>

// Channel record.
struct Voice {
    int period, outputPeriod;
    int tremoloDepth, tremoloSpeed;
    int sample;       // MOD and S3M sample number, XM instrument number; 0 none
    double position;  // in samples
    int filePeriod;
    int slideCounter;
    int volume;       // 0..63
    int volumeSlide;
    int noteCutTick;  // -1 none
    int note;
    int finetuneRow;  // finetune + 8; XM: the finetune
    int fineVolumeSlide;
    int vibratoDepth, vibratoSpeed;
    int noteDelayTick;  // -1 none
    int finePortaDown, finePortaUp, extraFinePortaDown, extraFinePortaUp;
    int arpeggioStep, arpeggioX, arpeggioY;
    int portaUpSpeed, portaDownSpeed;
    int vibratoPosition, tremoloPosition;
    int delayedVolume;
    double delayedPosition;
    int delayedPeriod;
    int tonePortaSpeed, tonePortaTarget;
    int fadeoutVolume;  // XM, 65536 full
    int fadeoutStep;
    int xmNote;
    int xmSample;       // index in the instrument's samples
    int volumeEnvelopeTick, panEnvelopeTick;
    int xmInstrument;
    int tremoloOffset;  // this tick's tremolo, added to the volume when rendering
};

constexpr int MOD_CHANNELS = 32;
// Frames each channel buffer holds (707648 bytes of stereo 16-bit frames).
constexpr int MOD_VOICE_FRAMES = 176912;

// One run of the player over a song: position, timing, channels and their buffers. The mixer
// thread's player and every rendering run each have their own, so a rendering run never touches
// what the mixer thread uses. pattern, raw and new_song are read and reset by the main thread.
struct MODPLAYER {
    Voice Voices[MOD_CHANNELS];
    float pan[MOD_CHANNELS];  // share of each channel's samples that goes to the left
    float frequencegenerale;  // ticks per second
    int LEN_TICK;             // frames per tick
    int speed;                // ticks per row
    std::atomic<int> pattern{0};  // position in the order list
    std::atomic<int> raw{0};      // row
    std::atomic<int> new_song{0}; // set at the end of the song
    int ticks;
    int patterndelay;
    int looppattern, raw_jump;
    int len_until_pattern_end;
    int base;                 // frames rendered into the channel buffers and not yet mixed
    std::atomic<int> NVoices{0};  // channels mixed, read by the music built-ins
    float MASTERVOLUME;       // master volume the voices apply
    int16_t* ptrVoices[MOD_CHANNELS];  // MOD_VOICE_FRAMES stereo frames each; null: not rendered
    // Song-length measure: when visited is set, rows are marked as they start and a return to a
    // marked row sets repeated.
    uint8_t* visited;
    int repeated;
};

extern int PeriodTabXM[128];
extern int Periods[16][120];
extern int PeriodsS3M[16][120];
extern const int VibratoTable[32];

// Builds the period tables (once; later calls do nothing).
void CalculesPeriodes();
int Periode(int note, int finetune);
double FrequenceHz(int period);
// A tempo of t beats per minute: 0.4 t ticks per second of 220500 / 2t frames.
void SetTempo(MODPLAYER* st, int tempo);
// S3M effect letter number (1 = A ... 23 = W) to the internal effect code; 666 for no effect.
int cnveff(int letter);

// Resets the channel records for the song, the global volume to 64 and the channel count.
void PlayingInitSt(MODPLAYER* st, Mod* song);
// One tick of the song in its format; PlayingTick is MOD, the others S3M and XM.
void PlayingTick(MODPLAYER* st, Mod* song);
void PlayingTickS3M(MODPLAYER* st, Mod* song);
void PlayingTickXM(MODPLAYER* st, Mod* song);
// The tick function of the song's format.
void PlayingTickAny(MODPLAYER* st, Mod* song);

// Envelope values (0..1) of an XM instrument at a tick; the pan functions give 0.5 outside the
// segments.
float VolumeEnveloppe(ModInstrument* ins, int tick);
float VolumeEnveloppeLoop(ModInstrument* ins, int tick);
float VolumeEnveloppeSustain(ModInstrument* ins, int tick);
float PanEnveloppe(ModInstrument* ins, int tick);
float PanEnveloppeLoop(ModInstrument* ins, int tick);
float PanEnveloppeSustain(ModInstrument* ins, int tick);
