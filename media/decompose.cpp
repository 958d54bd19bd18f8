// Decomposition by silences and the composition of bank sounds from the pieces.
#include "media/decompose.h"

#include "media/modsong.h"
#include "media/soundbank.h"
#include "media/wav.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Cuts a wave into stretches of sound parted by silences and builds new bank sounds from chosen
// stretches. The records here are the shared state: a load decodes and rescales samples into one,
// the cut stores start and end positions as pairs, and a composition copies those ranges out with
// gaps between them. The two thresholds are global and read during the cut, so they have to be set
// before loading; changing them later does not cut a loaded record again. Pairs may also be set by
// hand in place of a cut.
Decomposition Compos[COMPOS_RECORDS];
float SILENT_SEUIL = 16.0f;
float SILENT_PLAGE = 1024.0f;

namespace {

constexpr const char* RECORD_RANGE = "There is 0..128 possible sound decomposition.";
constexpr long long COMPOSE_MAX = 1LL << 28;  // samples of one composed sound (about 100 minutes)

// Three samples in a row must exceed the threshold, so a click of one or two samples does not end
// a silence. At a threshold of 16, the samples 20, 20, 10 are not loud.
bool loud(const int16_t* s, int j, int count) {
    const float t = SILENT_SEUIL;
    return j >= 0 && j + 2 < count && std::abs((int)s[j]) > t && std::abs((int)s[j + 1]) > t &&
           std::abs((int)s[j + 2]) > t;
}

// Positions k = 0, 1, ... below SILENT_PLAGE that a silence must keep free of loud triples.
long long silenceSpan() { return SILENT_PLAGE > 0.0f ? (long long)std::ceil((double)SILENT_PLAGE) : 0; }

// With the default span and 2000 samples, position 973 is still accepted (1999) and 974 is not
// (2000). Doubles keep a very large span from overflowing.
bool tooNearTheEnd(int i, int count) { return (double)i + 2.0 + (double)SILENT_PLAGE >= (double)count; }

bool record(int c, const char* fn) {
    if (c >= 0 && c < COMPOS_RECORDS) return true;
    if (fn) ScriptRuntimeError(fn, RECORD_RANGE);
    return false;
}

}  // namespace

bool is_silent(const int16_t* samples, int i, int count) {
    if (tooNearTheEnd(i, count)) return false;
    const long long span = silenceSpan();
    for (long long k = 0; k < span; k++)
        if (loud(samples, (int)(i + k), count)) return false;
    return true;
}

// Returns the start of the first loud triple from i on. If there is none it stops at count - 1,
// not at count; TagSilences recognises that by adding 2 and takes it as the end.
int until_silent(const int16_t* samples, int i, int count) {
    int j = i;
    while (j + 2 <= count && !loud(samples, j, count)) j++;
    return j;
}

// Pair k holds the start and end of stretch k, and pieces counts the silences, one less than the
// pairs after a full cut. With 20000 samples, loud from 0 to 4999 and from 8000 on, and a span of
// 1024, the last loud triple starts at 4997: the pairs are 0 to 4998 and 8000 to 20000, and pieces
// is 1.
void TagSilences(int c) {
    Decomposition& d = Compos[c];
    const int16_t* s = d.samples;
    const int n = d.count;
    const long long span = silenceSpan();
    d.pairs[0] = 0;
    int p = 0, silences = 0;
    // next: the first loud triple from p (n when none); it only moves forward with p, so the
    // whole cut reads each sample a bounded number of times.
    int next = until_silent(s, 0, n);
    if (next + 2 > n) next = n;
    auto nextFrom = [&](int q) {
        if (next < q) {
            next = until_silent(s, q, n);
            if (next + 2 > n) next = n;
        }
        return next;
    };
    while (p < n) {
        // Advance to the next silence: none can start before the loud triple ahead lies at least
        // a span away.
        while (p < n) {
            if (tooNearTheEnd(p, n)) {
                p = n;
                break;
            }
            const int q = nextFrom(p);
            // A silence starts at p if no loud triple starts within the span. Otherwise no
            // position up to q can qualify, so the search jumps just past it.
            if ((long long)q >= (long long)p + span) break;
            p = q + 1;
        }
        if (p >= n) break;
        d.pairs[2 * silences + 1] = p;
        if (silences + 1 >= COMPOS_PAIRS) {
            // No pair is left for the sound after this silence.
            d.pieces = silences;
            return;
        }
        p = until_silent(s, p, n);
        silences++;
        d.pairs[2 * silences] = p;
    }
    d.pairs[2 * silences + 1] = n;
    d.pieces = silences;
}

int LoadWavMemoryImage(int c, const unsigned char* image, int length, int silent) {
    if (!record(c, "loadWavMemory")) return -1;
    int count = 0, rate = 0;
    // Decoding comes before the old samples are freed, so an image that cannot be decoded leaves
    // the record as it was.
    int16_t* raw = DecodeWavMem(image, length, &count, &rate);
    if (!raw) return -1;
    Decomposition& d = Compos[c];
    std::free(d.samples);
    d.samples = snd_rescale(raw, count, rate);
    // The size is a global left by snd_rescale, so it must be read before another rescale. The
    // record counts rescaled samples, while the function returns the count before rescaling.
    d.count = d.samples ? snd_size_after_rescale : 0;
    d.rate = rate;
    d.pieces = 0;
    std::free(raw);
    if (!d.samples) return -1;  // longer than a sound may be (ten minutes at 44100 Hz)
    if (silent) TagSilences(c);
    return count;
}

int loadWavMemory(int c, const char* filename, int silent) {
    if (!record(c, "loadWavMemory")) return -1;
    unsigned char* data = nullptr;
    int size = 0;
    char path[1024];
    const int where = ResolveScriptFile("loadWavMemory", filename ? filename : "", &data, &size, path);
    if (where == FILE_MISSING) return FileNotFoundError("loadWavMemory", path);
    // Data found inside is not freed here; the buffer read from disk below is, after its samples
    // have been decoded into the record.
    if (where == FILE_INSIDE) return LoadWavMemoryImage(c, data, size, silent);
    int length = 0;
    unsigned char* file = ReadWholeFile(path, &length);
    if (!file) return FileNotFoundError("loadWavMemory", path);
    const int result = LoadWavMemoryImage(c, file, length, silent);
    std::free(file);
    return result;
}

int freeWavMemory(int c) {
    if (!record(c, "freeWavMemory")) return -1;
    std::free(Compos[c].samples);
    Compos[c].samples = nullptr;
    Compos[c].count = 0;
    // Tells a freed record from one loaded without a cut, which has 0.
    Compos[c].pieces = -1;
    return 0;
}

int setSilencePlages(float seuil, float plage) {
    SILENT_SEUIL = seuil;
    SILENT_PLAGE = plage;
    return 0;
}

int setSilencePlagesInterval(int c, int tag, int a, int b) {
    if (!record(c, "setSilencePlagesInterval")) return -1;
    if (tag < 0 || tag >= COMPOS_PAIRS) return -1;
    Compos[c].pairs[2 * tag] = a;
    Compos[c].pairs[2 * tag + 1] = b;
    // The last call decides the number of usable pieces, so pairs are best set in ascending order.
    // The positions are not checked here but when a sound is composed.
    Compos[c].pieces = tag;
    return 0;
}

int getNumPlages(int c) {
    if (!record(c, "getNumPlages")) return -1;
    return Compos[c].pieces;
}

bool ComposeSamples(int c, int silent, const int32_t* list, int listLength, float mul, bool scale, int16_t** out,
                    int* count) {
    if (c < 0 || c >= COMPOS_RECORDS || silent < 0) return false;
    const Decomposition& d = Compos[c];
    // The list ends at its first negative entry or at its length.
    int used = 0;
    while (used < listLength && list[used] >= 0) used++;
    if (used == 0) return false;
    long long total = 0;
    for (int i = 0; i < used; i++) {
        const int p = list[i];
        // The entries 666 and 555 are gaps of 4410 and 10000 zero samples and are tested first, so
        // pieces with those numbers cannot be chosen.
        if (p == 666) total += 4410;
        else if (p == 555) total += 10000;
        else {
            // Entry p takes pair p + 1, so the stretch before the first silence is never chosen.
            // Two pieces of 1000 and 500 samples with silent at 200 total 1900, as the gap follows
            // the last piece too.
            if (p >= d.pieces || p + 1 >= COMPOS_PAIRS) return false;
            const int a = d.pairs[2 * (p + 1)], b = d.pairs[2 * (p + 1) + 1];
            if (a < 0 || b < a || b > d.count) return false;
            total += (long long)(b - a) + silent;
        }
        if (total > COMPOSE_MAX) return false;
    }
    if (total == 0) return false;
    // Zeroed memory supplies the gaps, so the copy pass just skips over them. The 64 extra samples
    // are not part of the returned count. The caller has to free the buffer.
    int16_t* buffer = (int16_t*)std::calloc((size_t)total + 64, sizeof(int16_t));
    if (!buffer) return false;
    long long at = 0;
    for (int i = 0; i < used; i++) {
        const int p = list[i];
        if (p == 666) at += 4410;
        else if (p == 555) at += 10000;
        else {
            // The ranges need no second check: the first pass refused the whole list if one was
            // out of bounds.
            const int a = d.pairs[2 * (p + 1)], b = d.pairs[2 * (p + 1) + 1];
            if (b > a) std::memcpy(buffer + at, d.samples + a, (size_t)(b - a) * sizeof(int16_t));
            at += (long long)(b - a) + silent;
        }
    }
    if (scale)
        for (long long i = 0; i < total; i++) {
            const float v = std::trunc((float)buffer[i] * mul);
            // Values past the 16-bit range are clamped, 40000 to 32767, and NaN becomes 0.
            buffer[i] = (int16_t)(v > 32767.0f ? 32767 : v < -32768.0f ? -32768 : v == v ? (int)v : 0);
        }
    *out = buffer;
    *count = (int)total;
    return true;
}

namespace {

int compose(int n, int c, int silent, const char* stab, float mul, bool scale) {
    Fonction* f = function_in_execution;
    Variable* v = f && stab ? f->QuelleVar(stab) : nullptr;
    if (!v || v->type != VAR_INT_ARRAY || !v->intData || v->length <= 0) return -1;
    int16_t* samples = nullptr;
    int count = 0;
    if (!ComposeSamples(c, silent, v->intData, v->length, mul, scale, &samples, &count)) return -1;
    if (!BankNumberValid(n, scale ? "composeSoundFactor" : "composeSound")) {
        std::free(samples);
        return -1;
    }
    SOUNDBUFFER* s = NewSound(0);
    SetBankSound(n, s);
    // Fill takes a size in bytes, two for each sample. The samples are freed right after, so Fill
    // must not keep the pointer.
    if (s) s->Fill(samples, count * 2, 44100);
    std::free(samples);
    return 0;
}

}  // namespace

int composeSound(int n, int c, int silent, const char* stab) { return compose(n, c, silent, stab, 1.0f, false); }

int composeSoundFactor(int n, int c, int silent, const char* stab, float mul) {
    return compose(n, c, silent, stab, mul, true);
}
