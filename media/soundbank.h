// The script's sound bank: 256 numbered sounds, the script's sound switch shared by the scene
// tabs, and the built-ins that load, play, stop and free bank sounds and drive the Ogg stream.
// Built-ins return 0 unless stated; on a failure they raise a run-time error (when none is
// pending) and return -1.
#pragma once

#include "media/sound.h"

constexpr int SOUND_BANK = 256;

extern SOUNDBUFFER* Sound[SOUND_BANK];  // null for an empty entry
extern int TAGSOUND;                    // 1 while the script's sound is initialised
extern int TAGSOUNDONGLETS[8];          // per scene tab: 1 after initSound, 0 after killSound
extern int PLAY_OGG;                    // 1 after the script started an Ogg stream

// Where a loading built-in finds a file: kept inside the current scene (data and size of the
// scene's copy), else the name in the current scene's folder (path). FILE_MISSING when neither,
// and for a path outside the folders a script may use (scene/scriptpaths.h), which also raises
// "Access denied: PATH." for the built-in fn (null: nothing raised).
enum { FILE_MISSING = 0, FILE_INSIDE = 1, FILE_IN_FOLDER = 2 };
int ResolveScriptFile(const char* fn, const char* name, unsigned char** data, int* size, char path[1024]);
// Raises "Error file %s not found." with the path; returns -1.
int FileNotFoundError(const char* fn, const char* path);

int initSound();
int killSound();
int loadSound(int n, const char* fname);
int freeSound(int n);
int freeAllSounds();
int playSound(int n, int loop);
int isPlayingSound(int n);
int stopSound(int n);
int setVolumeSound(int n, float vol);
int setPanSound(int n, float pan);
// Fills bank sound n with the first len bytes of the text buffer of the string variable named
// varname (found through the running function) as 16-bit mono samples at 44100 Hz; never reads
// past the buffer. -1 without a message when there is no such string variable.
int createSound(int n, const char* varname, int len);
int loadOGG(const char* fname, int loop);
int stopOGG();
int volumeOGG(float v);

// Stops the Ogg stream and frees every bank sound (the editor, after a run-time error).
void ClearAllSounds();
// Empties the bank without touching OpenAL: its sounds were freed with the device.
void EmptySoundBank();
// Puts a sound into entry n, freeing the sound the entry held.
void SetBankSound(int n, SOUNDBUFFER* s);
// n is a bank number, else "Parameters not initialized." is raised for fn.
bool BankNumberValid(int n, const char* fn);
