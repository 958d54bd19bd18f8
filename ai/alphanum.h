// Handwritten symbol recognition: the registered segments split into symbols by pen lifts and
// horizontal overlap, each symbol described by its crossing histogram, its shape codes and its
// principal axes, and matched against a database of 13 handwriting variants of each of 73
// symbols (built from the compiled-in samples into pattern entries 0 to 948 on the first
// recognition, again after the probe count or the digit samples change). A format limits the
// symbols chosen; a letter-pair filter refuses letters that would make an unpronounceable
// sequence after the letters already read. Main thread: the recognisers share their scratch.
//
// Refused with -1: counts past the registered arrays, unregistered arrays, a symbol of more than
// 256 segments, more than 511 symbols, a text without room for one character per symbol and its
// terminator, a symbol number out of range.
#pragma once

#include "ai/recognition.h"

#include <vector>

constexpr int ALPHANUM_SYMBOLS = 73;
constexpr int ALPHANUM_VARIANTS = 13;  // nb_alphanum
constexpr int ALPHANUM_SAMPLES = ALPHANUM_VARIANTS * ALPHANUM_SYMBOLS;
constexpr int ALPHANUM_MAX_SYMBOLS = 511;

// Upper-case letters 0-25, lower-case 26-51, digits 52-61, then , . ; : ? ! + - / * =
extern const char ALPHANUM_ALPHABET[ALPHANUM_SYMBOLS + 1];

// The database beside the shared pattern table: shape codes and principal axes per entry.
extern int grossomodo_recg[RECG_PATTERNS];
extern int inter_recg[RECG_PATTERNS];
extern int inter_recg2[RECG_PATTERNS];
extern int inter_recg3[RECG_PATTERNS];
extern CVector recgorientation[RECG_PATTERNS][2];
extern uint8_t proba_nominal_active;  // the letter-pair filter, on at start

// The compiled-in handwriting samples (their affect is the character code): entry v x 73 + c is
// variant v of symbol c; an empty sample out of range.
const RecgSample& AlphaNumSampleAt(int index);

// Fills pattern entries 0 to 948, the codes and the axes from the samples; sets alphanumrecg.
void BuildAlphaNumDatabase();

// (min x - 5, min y, 0) and (max x + 5, max y, 0) of n segments; (9995, 10000, 0) and
// (-9995, -10000, 0) for n <= 0.
void bornes(const CVector* starts, const CVector* ends, int n, CVector* lo, CVector* hi);
// Whether the x intervals [a.x, b.x] and [c.x, d.x] overlap.
bool inter(const CVector& a, const CVector& b, const CVector& c, const CVector& d);

// The symbols of the first nb segments, first and one-past-last segment of each; empty when the
// count is refused (nb = 0 gives one empty symbol).
struct SymbolSpan {
    int start, end;
};
std::vector<SymbolSpan> AlphaNumSymbols(const RecgDrawing& d, int nb);

// One character per symbol into text (room bytes), "A" where no sample is accepted; format one
// of "AZ", "AZ09", "AZaz", "AZaz09", "full" (any other allows nothing). The code of the last
// character written, or -1.
int compare_alphanum(const RecgDrawing& d, int nb, char* text, int room, const char* format);
// First and one-past-last segment of symbol key; 0, or -1 when refused.
int symbol_alphanum(const RecgDrawing& d, int nb, int key, int* start, int* end);
// The first segment of the last symbol, 0 with one symbol; -1 when refused.
int delete_last_symbol_alphanum(const RecgDrawing& d, int nb);
// Whether ch may follow the text t (always with the filter off, for digits and '@').
bool proba_nominal(const char* t, char ch);
int patternAlphaNumProba(int onoff);
