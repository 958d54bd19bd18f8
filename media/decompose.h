// Decomposition of recordings by their silences: 128 records, each a recording at 44100 Hz cut
// into at most 511 pieces, from which scripts compose new bank sounds out of pieces, gaps and
// fixed silences. A sample is loud when its magnitude is above SILENT_SEUIL; a silence is at
// least SILENT_PLAGE positions without three loud samples in a row.
//
// Built-ins return -1 for a record outside 0..127 (with "There is 0..128 possible sound
// decomposition." where the message applies). Main thread only.
#pragma once

#include <cstdint>

constexpr int COMPOS_RECORDS = 128;
constexpr int COMPOS_PAIRS = 512;  // pair 0 the lead-in, pair k piece k - 1

struct Decomposition {
    int16_t* samples = nullptr;  // 44100 Hz mono, malloc block owned here
    int count = 0;
    int pairs[2 * COMPOS_PAIRS] = {};  // (start, end) per pair; a piece is samples start..end-1
    int pieces = 0;                    // -1 after freeWavMemory
    int rate = 0;                      // the file's own rate
};

extern Decomposition Compos[COMPOS_RECORDS];
extern float SILENT_SEUIL;  // 16 at start
extern float SILENT_PLAGE;  // 1024 at start

// A silence starts at i: i + 2 + SILENT_PLAGE is below count and no loud triple starts in the
// SILENT_PLAGE positions from i.
bool is_silent(const int16_t* samples, int i, int count);
// The first position from i where a loud triple starts, or the first j with j + 2 > count.
int until_silent(const int16_t* samples, int i, int count);
// Cuts record c at its silences (linear in the record's length); past 511 pieces the rest of the
// recording is left out of the last piece's cut.
void TagSilences(int c);

// Loads a WAV image into record c (resampled to 44100 Hz), cut at its silences when silent is
// not 0; returns the samples the file held, -1 for a refused header or a recording longer than
// a sound may be (ten minutes at 44100 Hz).
int LoadWavMemoryImage(int c, const unsigned char* image, int length, int silent);
int loadWavMemory(int c, const char* filename, int silent);
int freeWavMemory(int c);
int setSilencePlages(float seuil, float plage);
// Pair tag (0 to 511) of record c = (a, b), the piece count tag; -1 outside those.
int setSilencePlagesInterval(int c, int tag, int a, int b);
int getNumPlages(int c);
// The samples bank sound n would get from record c and the list (pieces, 666 for 4,410 zeros,
// 555 for 10,000, ended by a negative value), each piece followed by `silent` zeros, every
// sample times mul clamped to 16 bits. False for a record outside 0..127, an empty list, an
// undefined piece or one outside the recording, a negative gap or a result over 2^28 samples.
bool ComposeSamples(int c, int silent, const int32_t* list, int listLength, float mul, bool scale,
                    int16_t** out, int* count);
int composeSound(int n, int c, int silent, const char* stab);
int composeSoundFactor(int n, int c, int silent, const char* stab, float mul);
