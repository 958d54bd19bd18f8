// The script's control of the module player: loading songs, starting the player and switching
// songs, the music volume, rendering part of a song into a bank sound, reading the song's cells
// and the play position, and the beat follower that turns the level meters into beat, phase and
// mood signals. Built-ins return 0 unless stated; failures raise a run-time error (when none is
// pending) and return -1.
#pragma once

extern int MUSIC[8];              // music number -> index of the song in the list
extern int TAG_MODPLAYER;         // 1 while the player started by initMusicPlayer runs
extern int NUM_SCN_ONGLETS_MUSIC; // the scene tab that owns the music, -1 none yet
// Total script time and time spent on beats, in 1/60 s: zeroed when a script run starts; the
// editor adds the frame time to nstats on every frame of the run.
extern float nstats, stats_sat;

// State of the beat follower (the goldSynchro built-ins).
struct GOLDSYNCHRO {
    int base_seuil1 = 10, base_seuil2 = 40;  // thresholds set by goldSynchroParams
    int seuil1 = 0, seuil2 = 0;              // thresholds in use
    int left = 0, right = 0;                 // this step's levels on the follower's scale
    int aleft = 0, aright = 0;               // the previous step's
    int avalue2 = 0, avalue2a = 0;
    int value = 0, avalue = 0;
    int average = 10;
    int decal = 0, incdecal = 5;    // a counter in 0..5000 and its step
    int decal2 = 0, incdecal2 = 5;  // a counter in 0..341 and its step
    float fade_cyl = 0.0f;
    int beat = 0;
    int pos = 0;          // beat counter 0..8
    float ang = 0.0f;     // oscillator phase
    float incang = 0.03f; // per 1/60 s; its sign flips on each beat
};
extern GOLDSYNCHRO GoldSynchro;

int initMusicPlayer();
int killMusicPlayer();
int loadMusic(int n, const char* fname);
int playMusic(int n);
int setMusicVolume(float vol);
int createSampleMusic(int n, const char* fname, int pattern, int seconds);
int createSampleMusicInterval(int n, const char* fname, int pattern, int seconds);

int getMusicNumberSamples();
// Copies the first 22 bytes of the name of instrument (XM) or sample ns into str, a string
// variable's buffer of capacity bytes (the built-in row finds it), and a terminating zero.
int getMusicSampleString(int ns, char* str, int capacity);
int getMusicPattern();
int getTrackPattern();
int getMusicRow();
int getTrackRow();
int getMusicVoices();
int getMusicNoteAt(int voice, int pattern, int row);
int getMusicSampleAt(int voice, int pattern, int row);
int getMusicNotePeriodAt(int voice, int pattern, int row);
int getMusicVolumAt(int voice, int pattern, int row);
int getMusicEffectAt(int voice, int pattern, int row);
int getMusicEffectParamAt(int voice, int pattern, int row);

int goldSynchroParams(int val1, int val2);
int goldSynchro();
int goldSynchroCord1();
int goldSynchroCord2();
int goldSynchroCord3();
int goldSynchroCord4();
int goldSynchroCord5();
int goldSynchroBeat();
int goldSynchroBeatTime();
float goldSynchroOsc();
