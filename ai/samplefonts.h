// The recognisers' built-in samples are drawn from stroke fonts (Hershey ".jhf" files, one glyph
// per printable character 32 to 127: a 5-column number, a 3-column pair count, then pairs of
// characters whose codes less 'R' are the coordinates, the first pair the margins, " R" a pen
// lift; y grows downward, as on screen). Each glyph becomes a drawing of segments in the font's
// units and is saved as a sample header (patternSaveShape), so the samples compile in.
#pragma once

#include "core/vector.h"

#include <string>
#include <vector>

// One glyph as segments, consecutive repeated points dropped.
struct StrokeGlyph {
    std::vector<CVector> starts, ends;
};

// The 96 glyphs of a stroke font file; false with the reason in why for a file that cannot be
// read, a glyph whose pairs run past the text or whose coordinates lie outside the font's range,
// or a count other than 96.
bool ReadStrokeFont(const std::string& path, std::vector<StrokeGlyph>& glyphs, std::string* why);

// The fonts the samples come from, in variant order.
extern const char* const SAMPLE_FONTS[13];

// Writes the 72 digit samples (key k: the digit of its affect, from font k mod 13) or the 13 x 73
// alphanumeric samples (entry v x 73 + c: symbol c from font v, its character code as affect)
// into folder: the collecting headers there, the samples in its "numbs" folder. The fonts are
// read from fontFolder. False with the reason in why.
bool WriteDigitSamples(const std::string& fontFolder, const std::string& folder, std::string* why);
bool WriteAlphaNumSamples(const std::string& fontFolder, const std::string& folder, std::string* why);
