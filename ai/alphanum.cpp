// Handwritten symbol recognition.
#include "ai/alphanum.h"

#include "ai/strokefeatures.h"

#include <cstring>

// Reads handwriting by cutting the drawn segments into symbols, measuring each one and keeping the
// closest stored sample that passes every filter. Samples and drawings are measured by the same
// helper, so their numbers compare directly. The stored shapes sit in a table that the digit
// samples also write, and the alphanumrecg flag tells whether it currently holds the handwriting
// set; recognition rebuilds it when the flag is clear. Symbols are read left to right in drawing
// order, and each character chosen becomes context for the letter-pair filter on the next.
const char ALPHANUM_ALPHABET[ALPHANUM_SYMBOLS + 1] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789,.;:?!+-/*=";

int grossomodo_recg[RECG_PATTERNS];
int inter_recg[RECG_PATTERNS];
int inter_recg2[RECG_PATTERNS];
int inter_recg3[RECG_PATTERNS];
CVector recgorientation[RECG_PATTERNS][2];
uint8_t proba_nominal_active = 1;

namespace {

constexpr float BREAK = 0.025f;  // a stroke starting further than this from the last end is a new chunk

// Consonant pairs that may follow each other, by first letter.
const char* const LETTER_PAIRS[] = {"BB", "BL", "BR", "BS", "BV", "CC", "CH", "CL", "CN", "CQ", "CR", "CS", "DD",
                                    "DN", "DR", "DS", "DT", "FF", "FL", "FR", "FS", "GG", "GL", "GN", "GR", "KH",
                                    "KR", "LD", "LL", "LP", "LS", "LT", "MB", "MM", "MP", "MS", "NC", "ND", "NG",
                                    "NK", "NN", "NQ", "NS", "NT", "PD", "PH", "PL", "PN", "PP", "PR", "PS", "PT",
                                    "RC", "RD", "RG", "RH", "RM", "RN", "RR", "RS", "RT", "RV", "SC", "SD", "SH",
                                    "SM", "SP", "SS", "ST", "TH", "TL", "TR", "TS", "TT", "VN", "WH"};

// The order of the letters matters and the table is upper-case: "BL" is found, "LB" and "bl" are
// not, so callers convert first.
bool pair(char a, char b)
{
    for (const char* p : LETTER_PAIRS)
        if (p[0] == a && p[1] == b) return true;
    return false;
}

// The test of c comes first because strchr also finds the terminating zero, which would make a
// null character a vowel.
bool vowel(char c) { return c && std::strchr("AEIOUY", c); }
bool consonant(char c) { return c && std::strchr("BCDFGHJKLMNPQRSTVWXZ", c); }
bool digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c; }

bool holds(const RecgDrawing& d, int nb) { return d.starts && d.ends && nb >= 0 && nb <= d.capacity; }

// Symbols allowed by a format.
bool allowedBy(const char* format, int c)
{
    // A null format allows no symbol, so each symbol then reads as 'A'.
    if (!format) return false;
    const bool upperCase = c < 26, lowerCase = c >= 26 && c < 52, digits = c >= 52 && c < 62;
    if (!std::strcmp(format, "AZ")) return upperCase;
    if (!std::strcmp(format, "AZ09")) return upperCase || digits;
    if (!std::strcmp(format, "AZaz")) return upperCase || lowerCase;
    if (!std::strcmp(format, "AZaz09")) return upperCase || lowerCase || digits;
    if (!std::strcmp(format, "full")) return true;
    return false;
}

struct Features {
    CVector a1, a2;
    int16_t h[8];
    int gross, probe, ends, loops;
};

// A change here alters both sides of the comparison, but stored entries keep their old values
// until the database is rebuilt.
void features(const CVector* s, const CVector* e, int n, Features& f)
{
    Orientation2D(s, e, n, &f.a1, &f.a2);
    processrecg(f.h, s, e, n, NBRECG, 1);
    processpatternGrossomodo(s, e, n, &f.gross, &f.probe, &f.ends, &f.loops);
}

float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

void BuildAlphaNumDatabase()
{
    std::vector<CVector> s, e;
    for (int idx = 0; idx < ALPHANUM_SAMPLES; idx++) {
        const RecgSample& a = AlphaNumSampleAt(idx);
        s.resize((size_t)a.count);
        e.resize((size_t)a.count);
        for (int i = 0; i < a.count; i++) {
            s[(size_t)i].Init(a.segments[i][0], a.segments[i][1], 0.0f);
            e[(size_t)i].Init(a.segments[i][2], a.segments[i][3], 0.0f);
        }
        Features f;
        features(s.data(), e.data(), a.count, f);
        recgorientation[idx][0] = f.a1;
        recgorientation[idx][1] = f.a2;
        std::memcpy(recgshapes[idx], f.h, sizeof f.h);
        grossomodo_recg[idx] = f.gross;
        inter_recg[idx] = f.probe;
        inter_recg2[idx] = f.ends;
        inter_recg3[idx] = f.loops;
    }
    // Cleared again by patternSetNumbers, whose 72 keys overwrite the first entries of recgshapes.
    alphanumrecg = 1;
}

void bornes(const CVector* starts, const CVector* ends, int n, CVector* lo, CVector* hi)
{
    float x0 = 10000, y0 = 10000, x1 = -10000, y1 = -10000;
    for (int i = 0; i < n; i++)
        for (const CVector& p : {starts[i], ends[i]}) {
            if (p.x < x0) x0 = p.x;
            if (p.x > x1) x1 = p.x;
            if (p.y < y0) y0 = p.y;
            if (p.y > y1) y1 = p.y;
        }
    // Only x is widened, as only x decides overlap. A box ending at 20 and one starting at 30 both
    // reach 25 and still touch; a start at 31 gives 26 and separates them.
    lo->Init(x0 - 5, y0, 0);
    hi->Init(x1 + 5, y1, 0);
}

bool inter(const CVector& a, const CVector& b, const CVector& c, const CVector& d) { return d.x >= a.x && c.x <= b.x; }

std::vector<SymbolSpan> AlphaNumSymbols(const RecgDrawing& d, int nb)
{
    std::vector<SymbolSpan> symbols;
    if (!holds(d, nb)) return symbols;
    // Index 1 is never a break: the first two segments always belong together.
    std::vector<int> breaks;
    for (int i = 2; i < nb; i++) {
        const float dx = d.starts[i].x - d.ends[i - 1].x, dy = d.starts[i].y - d.ends[i - 1].y;
        // Squared distances avoid a root; a gap of exactly BREAK does not split.
        if (dx * dx + dy * dy > BREAK * BREAK) breaks.push_back(i);
    }
    // The end of the drawing acts as a last break, so the final chunk goes through the loop too.
    breaks.push_back(nb);
    int group = 0, chunk = 0;
    // Each chunk is tested against the box of the whole current group. With breaks 3, 5 and 8, if
    // chunk 3-5 overlaps 0-3 but 5-8 does not overlap 0-5, the symbols are {0, 5} and {5, 8}. A
    // closed group is never reopened, so a late stroke over an earlier symbol does not join it.
    for (int b : breaks) {
        CVector glo, ghi, clo, chi;
        bornes(d.starts + group, d.ends + group, chunk - group, &glo, &ghi);
        bornes(d.starts + chunk, d.ends + chunk, b - chunk, &clo, &chi);
        if (chunk != group && !inter(glo, ghi, clo, chi)) {
            symbols.push_back({group, chunk});
            group = chunk;
        }
        chunk = b;
    }
    symbols.push_back({group, nb});
    return symbols;
}

int compare_alphanum(const RecgDrawing& d, int nb, char* text, int room, const char* format)
{
    if (!text || room < 1 || !holds(d, nb)) return -1;
    const std::vector<SymbolSpan> symbols = AlphaNumSymbols(d, nb);
    if (symbols.empty() || (int)symbols.size() > ALPHANUM_MAX_SYMBOLS || (int)symbols.size() + 1 > room) return -1;
    // All refusals come before the first write, so text is untouched when -1 is returned.
    for (const SymbolSpan& s : symbols)
        if (s.end - s.start > RECG_SEGMENTS) return -1;
    if (!alphanumrecg) BuildAlphaNumDatabase();
    text[0] = 0;
    int length = 0;
    for (const SymbolSpan& s : symbols) {
        Features f;
        features(d.starts + s.start, d.ends + s.start, s.end - s.start, f);
        int best = 100000;
        char result = 0;
        for (int v = 0; v < ALPHANUM_VARIANTS; v++)
            for (int c = 0; c < ALPHANUM_SYMBOLS; c++) {
                const int idx = v * ALPHANUM_SYMBOLS + c;
                if (f.gross != grossomodo_recg[idx]) continue;
                // One matching code of the two is enough; the sample is dropped only when both
                // differ.
                if (f.probe != inter_recg[idx] && f.ends != inter_recg2[idx]) continue;
                if (f.loops - inter_recg3[idx] > 1 || inter_recg3[idx] - f.loops > 1) continue;
                if (!allowedBy(format, c)) continue;
                // '@' always passes, which exempts the first character from the filter.
                if (!proba_nominal(text, length == 0 ? '@' : ALPHANUM_ALPHABET[c])) continue;
                const float dist = evalueAN(f.h, idx);
                // Written negated so that a distance that is not a number is rejected. After 12.7
                // is kept as 12, a later 12.3 loses.
                if (!(dist < (float)best)) continue;
                // Axes pointing opposite ways give a negative product and fail, so a turned shape
                // is refused however close its histogram.
                if (!(dot(f.a1, recgorientation[idx][0]) > 0.666f && dot(f.a2, recgorientation[idx][1]) > 0.666f)) continue;
                // Kept truncated: a later sample must score below the whole number.
                best = (int)dist;
                result = ALPHANUM_ALPHABET[c];
            }
        text[length++] = result ? result : 'A';
        text[length] = 0;
    }
    // The cast keeps the code non-negative, distinct from the -1 of a refusal.
    return (unsigned char)text[length - 1];
}

int symbol_alphanum(const RecgDrawing& d, int nb, int key, int* start, int* end)
{
    const std::vector<SymbolSpan> symbols = AlphaNumSymbols(d, nb);
    if (key < 0 || key >= (int)symbols.size()) return -1;
    *start = symbols[(size_t)key].start;
    *end = symbols[(size_t)key].end;
    return 0;
}

// The result is also the number of segments left once the last symbol is dropped: {0, 5} and {5,
// 8} give 5.
int delete_last_symbol_alphanum(const RecgDrawing& d, int nb)
{
    const std::vector<SymbolSpan> symbols = AlphaNumSymbols(d, nb);
    if (symbols.empty()) return -1;
    return symbols.size() == 1 ? 0 : symbols.back().start;
}

bool proba_nominal(const char* t, char ch)
{
    if (digit(ch) || ch == '@' || !proba_nominal_active) return true;
    const size_t n = t ? std::strlen(t) : 0;
    if (n == 0) return true;
    ch = upper(ch);
    char p = t[n - 1];
    if (digit(p)) return true;
    p = upper(p);
    // Two consonants, or a pair involving punctuation, are all that gets past this line.
    if ((consonant(p) && vowel(ch)) || (vowel(p) && consonant(ch)) || (vowel(p) && vowel(ch))) return true;
    if (n >= 2) {
        const char q = upper(t[n - 2]);
        if (vowel(q) && pair(p, ch)) return true;
        // After M or N a different second consonant may follow: "NTR" passes through "TR", while
        // "NTT" is refused.
        if ((q == 'M' || q == 'N') && pair(p, ch) && p != ch) return true;
    } else if (pair(p, ch)) {
        return true;
    }
    // S may follow anything; other punctuation or letters reaching here are refused.
    return ch == 'S';
}

int patternAlphaNumProba(int onoff)
{
    // Takes effect on the next character tested; the database does not depend on it and needs no
    // rebuild.
    proba_nominal_active = onoff != 0 ? 1 : 0;
    return 0;
}
