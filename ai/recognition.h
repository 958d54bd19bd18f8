// Stroke pattern recognition: a drawing (a run of 2D segments; a gap between one segment's end and
// the next one's start is a pen lift) becomes a crossing histogram. The drawing is normalised into
// a unit frame, a fixed set of probe lines from the fixed random table is laid over it at eleven
// rotations of one degree (-5 to 5), and for each probe and rotation the number of distinct points
// where the probe crosses the drawing (0 to 7) is counted. Two drawings compare by a weighted
// distance between their histograms. A table of 2,048 stored histograms with a 16-bit label each
// (its affect) serves the scripts.
//
// Every entry point checks its pattern index (0 to 2047), its segment count (0 to 256 and the
// registered arrays' lengths) and the probe count (1 to 2,978, so that 11 x probes fits a 16-bit
// count) and answers -1 instead. A drawing flat along an axis (zero width or height) is placed at
// 0.5 along that axis. Main thread: the calculations share the scratch copy below.
#pragma once

#include "core/vector.h"

#include <cstdint>

constexpr int RECG_PATTERNS = 2048;
constexpr int RECG_SEGMENTS = 256;
constexpr int RECG_MAX_PROBES = 2978;

struct RecgLine {
    CVector start, end;
};

extern int16_t recgshapes[RECG_PATTERNS][8];
extern int16_t recgaffect[RECG_PATTERNS];
extern int NBRECG;                      // probes per calculation, 2000 at start
extern RecgLine lines[RECG_SEGMENTS];  // the last calculation's normalised copy
extern int NB;
extern CVector ptIntersection;          // the last crossing point segintersect found
// 1 while the symbol recogniser's database (entries 0 to 948) is built; a new probe count or the
// digit samples clear it.
extern uint8_t alphanumrecg;

// Copies n segments into `lines` (NB unchanged) and gives their bounds: minima from 10000,
// maxima from -10000, over every start and end.
void RecgCopy(const CVector* starts, const CVector* ends, int n, float* minx, float* miny, float* maxx, float* maxy);
// 1 when segment AB properly crosses segment CD (not at or within 0.1 % of an end, not along it),
// with the crossing point in ptIntersection; else 0.
int segintersect(const CVector* A, const CVector* B, const CVector* C, const CVector* D);
// The crossing histogram of n segments (0 to 256) with `probes` probes (1 to 2,978) into h;
// mode 0 scales x and y independently onto the unit square, any other value uniformly. False
// (h cleared) for counts out of range.
bool processrecg(int16_t h[8], const CVector* starts, const CVector* ends, int n, int probes, int mode);
// The weighted distance between a candidate histogram and a stored one: 1000 x sum of w_k d_k^2,
// d_k = |a_k - b_k| / (a's total), weights 3, 2, 1, 4, 8, 16, 32, 1. A candidate with no count
// (every probe crossing 8 times or more) compares as 1e9.
float recgdistance(const int16_t a[8], const int16_t b[8]);
// recgdistance to stored pattern index; -1 for an index out of range.
float evalueAN(const int16_t h[8], int index);

// The recogniser's state as the built-ins use it: the two registered segment arrays and their
// lengths (a segment i runs from starts[i] to ends[i]).
struct RecgDrawing {
    const CVector* starts = nullptr;
    const CVector* ends = nullptr;
    int capacity = 0;  // vectors both arrays hold
};
// Histogram of the first nb segments into pattern num; -1 when refused.
int patternCalculate(const RecgDrawing& d, int num, int nb);
// The distance of the first nb segments to pattern num, truncated; -1 when refused.
int patternCompare(const RecgDrawing& d, int num, int nb);
// Pairs (i, j), i < j < nb, of segments that cross (raw coordinates); -1 when refused.
int patternHasIntersections(const RecgDrawing& d, int nb);
int patternSetAffect(int n, int val);  // the low 16 bits of val
int patternGetAffect(int n);           // sign-extended; -1 out of range
int patternSetting(int probes);
// A compiled-in sample: its affect and its segments x1, y1, x2, y2 in the unit square.
struct RecgSample {
    int affect = 0;
    int count = 0;
    const float (*segments)[4] = nullptr;
};
// The 72 digit samples by key (an empty sample out of range).
const RecgSample& DigitSampleAt(int key);
// Loads the 72 compiled-in digit samples into entries 0 to 71 (their affects, their histograms
// scaled independently); 72.
int patternSetNumbers();
// "%d %d %d %d %d" of counts 0 to 4 of pattern num into out (room bytes); -1 when refused or
// when the text does not fit.
int patternGet(int num, char* out, int room);
