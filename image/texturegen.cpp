/*
 * Runs a line-based script that paints an RGBA image out of four byte maps and eight 256-colour
 * gradients. loadScript reads a script file and its mask image, then hands the text to readScript
 * with the mask bytes as map 1. A FORMAT line must come first, since it sizes the maps and the
 * output; IMAGE and GRADIANT lines then prepare maps and gradients, MASK picks the map that
 * selects pixels, and RESULT paints the selected pixels. Lines take effect in script order, so a
 * later RESULT paints over earlier ones. Maps and gradients last for one run, while the image and
 * the mask stay in the object.
 */
#include "image/texturegen.h"

#include "core/str.h"
#include "image/png.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int kMaxScript = 10000;  // bytes of script text kept
// The terminator counts here, so readScript works on at most 511 characters of a line.
const int kLineLength = 512;   // characters of a script line
const int kMaxWords = 10;
// Largest FORMAT: 2^26 pixels (8192 x 8192); the run holds about nine bytes a pixel.
const int64_t kMaxPixels = (int64_t)1 << 26;

// A map byte indexes the table directly, so 256 entries cover every possible value without a range
// check.
struct Gradient
{
    // Components run from 0 to 1. RESULT reads only the first three and writes its own alpha.
    float rgba[256][4];
};

// Working state of one script run.
struct Run
{
    int w = 0;
    int h = 0;
    unsigned char* maps[4] = {nullptr, nullptr, nullptr, nullptr};
    // False marks a map lent by the caller, which releaseMaps must not free.
    bool owned[4] = {false, false, false, false};
    // Gradients no DEGRADE line filled stay transparent black.
    std::vector<Gradient> gradients = std::vector<Gradient>(8, Gradient{});
    // Stays -1 until a MASK line names a map; RESULT lines are skipped until then, and each
    // accepted FORMAT resets it.
    int mask = -1;  // index of the current mask map

    ~Run() { releaseMaps(); }
    // Clears the pointers as well as freeing them, because it runs at each accepted FORMAT and
    // again in the destructor.
    void releaseMaps()
    {
        for (int i = 0; i < 4; i++) {
            if (owned[i])
                free(maps[i]);
            maps[i] = nullptr;
            owned[i] = false;
        }
    }
    bool ready() const { return w > 0 && h > 0; }
    size_t size() const { return (size_t)w * (size_t)h; }
};

// Map number n (1 to 4) of a word; -1 when out of range.
int mapIndex(const char* word)
{
    const int n = atoi(word);
    return n >= 1 && n <= 4 ? n - 1 : -1;
}

// Scripts count gradients from 1: "8" gives 7, while "9" and a word that is no number (atoi gives
// 0) both give -1.
int gradientIndex(const char* word)
{
    const int n = atoi(word);
    return n >= 1 && n <= 8 ? n - 1 : -1;
}

int clampByte(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// The absolute product of three sines lies between 0 and 1, so the scaled value fits a byte. Row 0
// and column 0 come out black, because one sine is zero there.
void wood(unsigned char* map, int w, int h)
{
    for (int x = 0; x < w; x++) {
        for (int y = 0; y < h; y++) {
            const float fx = (float)x / (float)w;
            const float fy = (float)y / (float)h;
            const float value =
                fabsf(sinf(fx * 25.132742f) * sinf(fy * 6.2831855f) * sinf((fy + fx) * 6.2831855f));
            map[(size_t)y * w + x] = (unsigned char)(int)(value * 255.0f);
        }
    }
}

// Clears the map, then draws streaks 40 pixels long from random points, later ones over earlier
// ones. levels must be at least 1, being a divisor; the caller checks that. Streaks wrap at the
// border: in a map 64 wide, one starting at column 50 goes on at column 0 after 14 pixels.
void rain(unsigned char* map, int w, int h, int levels, int drops, bool across)
{
    memset(map, 0, (size_t)w * h);
    for (int k = 0; k < drops; k++) {
        const int x = rand() % w;
        const int y = rand() % h;
        const unsigned char level = (unsigned char)(rand() % levels);
        for (int i = 0; i < 40; i++) {
            if (across)
                map[(size_t)y * w + (x + i) % w] = level;
            else
                map[(size_t)((y + i) % h) * w + x] = level;
        }
    }
}

// Visits every pair of entries and swaps it in about half the cases (49 of the 100 remainders).
// Colours only change place, so a gradient of one colour looks the same afterwards.
void shuffle(Gradient& g)
{
    for (int j = 0; j < 256; j++) {
        for (int k = 0; k < 256; k++) {
            if (rand() % 100 > 50) {
                float t[4];
                memcpy(t, g.rgba[j], sizeof t);
                memcpy(g.rgba[j], g.rgba[k], sizeof t);
                memcpy(g.rgba[k], t, sizeof t);
            }
        }
    }
}

// Entry 0 is exactly the first colour, but entry 255 stops at 255/256 of the way to the second.
// From 0 to 255, entry 128 holds 0.5, painted as 127, and entry 255 is painted as 254.
void fill(Gradient& g, const int from[3], const int to[3])
{
    for (int i = 0; i < 256; i++) {
        const float t = (float)i / 256.0f;
        for (int c = 0; c < 3; c++)
            g.rgba[i][c] = (float)from[c] / 255.0f * (1.0f - t) + (float)to[c] / 255.0f * t;
        g.rgba[i][3] = 1.0f;
    }
}

// Looks only behind the seven fixed words of a RESULT line, up to the last word kept. The whole
// word must match, so SHADOW2 does not also count as SHADOW.
bool hasWord(char words[][64], int count, const char* word)
{
    for (int i = 7; i < count && i <= 9; i++) {
        if (strcmp(words[i], word) == 0)
            return true;
    }
    return false;
}

} // namespace

// The caller's array needs kMaxWords rows. Words beyond the tenth are dropped, each word is cut to
// 63 characters, and rows past the returned count are left unset.
int str_parse_space(const char* text, char words[][64])
{
    char buffer[kLineLength];
    snprintf(buffer, sizeof buffer, "%s", text);
    int cursor = 0, count = 0;
    while (count < kMaxWords) {
        const char* word = str_parse_char(buffer, &cursor, ' ');
        if (!word)
            break;
        snprintf(words[count++], 64, "%s", word);
    }
    return count;
}

// Returns how many numbers were read. Unless that is 2, a or b may be unassigned, so callers must
// check it before using them.
int str_parse_couplet(const char* text, int* a, int* b)
{
    return sscanf(str_return_parentheses(text), "%d,%d", a, b);
}

int str_parse_triplet(const char* text, int* a, int* b, int* c)
{
    return sscanf(str_return_parentheses(text), "%d,%d,%d", a, b, c);
}

// Both buffers are released with free, so whatever fills them must allocate with malloc or calloc.
CTextureGeneration::~CTextureGeneration()
{
    free(data);
    free(mask.data);
}

// Replaces each byte by a weighted mean of its 3 x 3 neighbourhood. Neighbours wrap around the
// borders, so a map that tiles still tiles afterwards.
void CTextureGeneration::smooth(unsigned char* bytes, int width, int height)
{
    if (!bytes || width <= 0 || height <= 0)
        return;
    static const int weights[3][3] = {{1, 2, 1}, {2, 3, 2}, {1, 2, 1}};
    // Reads come from this copy; otherwise pixels already smoothed would feed into the next ones.
    const std::vector<unsigned char> old(bytes, bytes + (size_t)width * height);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int sum = 0;
            for (int dy = -1; dy <= 1; dy++) {
                // Adding the height keeps the remainder from going negative: row -1 of 64 becomes
                // 63.
                const int yy = (y + dy + height) % height;
                for (int dx = -1; dx <= 1; dx++) {
                    const int xx = (x + dx + width) % width;
                    sum += weights[dy + 1][dx + 1] * old[(size_t)yy * width + xx];
                }
            }
            // The weights add up to 15, so a flat area keeps its value. A lone 255 on black
            // becomes 51, its side neighbours 34 and its corners 17.
            bytes[(size_t)y * width + x] = (unsigned char)(sum / 15);
        }
    }
}

// Runs the script as well as loading it. Returns the kept text in a malloc block the caller must
// free, or null when the file can't be opened or memory runs out.
char* CTextureGeneration::loadScript(const char* path)
{
    // The folder of the script: the mask image lies beside it.
    char folder[1024] = "";
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    if (backslash && (!slash || backslash > slash))
        slash = backslash;
    if (slash)
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - path), path);

    FILE* f = fopen(path, "r");
    if (!f)
        return nullptr;
    // The file starts with two words: the second names the mask image, and END as the first means
    // there are no script lines.
    char first[256] = "", second[256] = "";
    if (fscanf(f, "%255s", first) == 1 && fscanf(f, "%255s", second) != 1)
        second[0] = 0;

    char* script = (char*)malloc(kMaxScript + 1);
    if (!script) {
        fclose(f);
        return nullptr;
    }
    size_t length = 0;
    script[0] = 0;
    if (strcmp(first, "END") != 0) {
        char line[kLineLength + 1];
        while (fgets(line, sizeof line, f)) {
            str_clean2(line);
            // Text past the kept size is dropped; the END line still ends the reading.
            const size_t n = strlen(line);
            if (length + n + 1 <= (size_t)kMaxScript) {
                memcpy(script + length, line, n);
                script[length + n] = '\n';
                length += n + 1;
                script[length] = 0;
            }
            // Cleaned only after the copy above, so the END test doesn't alter the stored text.
            str_clean(line);
            if (strcmp(line, "END") == 0)
                break;
        }
    }
    fclose(f);

    // A script without a folder names its mask relative to the working folder, not to "/".
    const int pathLength = folder[0] ? snprintf(maskname, sizeof maskname, "%s/%s", folder, second)
                                     : snprintf(maskname, sizeof maskname, "%s", second);
    // The old mask goes first, so that when no new one is read the pointer is null and FORMAT
    // allocates a blank map 1.
    free(mask.data);
    mask = IMAGE_DATAS{nullptr, 0, 0, 0, 0};
    // A cut path would name another file: such a mask is not read.
    if (pathLength < 0 || pathLength >= (int)sizeof maskname)
        fprintf(stderr, "texture script mask path too long: %s/%s\n", folder, second);
    else if (second[0])
        READ_PNG(maskname, &mask, 0);
    readScript(script, mask.data, nullptr, nullptr, nullptr);
    return script;
}

// Null maps are allocated by FORMAT. A map passed in must hold width times height bytes, is
// changed in place by IMAGE lines and remains the caller's. Lines that are unknown, incomplete or
// out of range are skipped and the run goes on.
void CTextureGeneration::readScript(const char* script, unsigned char* map1, unsigned char* map2,
                                    unsigned char* map3, unsigned char* map4)
{
    if (!script)
        return;
    unsigned char* given[4] = {map1, map2, map3, map4};
    Run run;
    const char* p = script;
    while (*p) {
        const char* end = strchr(p, '\n');
        const size_t n = end ? (size_t)(end - p) : strlen(p);
        char line[kLineLength];
        snprintf(line, sizeof line, "%.*s", (int)(n < sizeof line - 1 ? n : sizeof line - 1), p);
        p = end ? end + 1 : p + n;

        char cleaned[kLineLength];
        memcpy(cleaned, line, sizeof cleaned);
        str_clean(cleaned);
        if (strcmp(cleaned, "END") == 0)
            break;

        char words[kMaxWords][64];
        const int count = str_parse_space(line, words);
        if (count == 0)
            continue;
        const char* keyword = words[0];

        if (strcmp(keyword, "FORMAT") == 0 && count >= 2) {
            int w = 0, h = 0;
            // The product is taken in 64 bits, since 65536 x 65536 would overflow an int and slip
            // past the limit.
            if (str_parse_couplet(words[1], &w, &h) != 2 || w <= 0 || h <= 0 || (int64_t)w * h > kMaxPixels)
                continue;
            // A second FORMAT starts over with new maps and a blank image, but the gradients
            // filled so far are kept.
            run.releaseMaps();
            run.w = w;
            run.h = h;
            run.mask = -1;
            for (int i = 0; i < 4; i++) {
                unsigned char* storage = given[i];
                // The mask image serves as map 1 only when it holds a whole map.
                if (storage && storage == mask.data) {
                    // A grey image has one byte a pixel, others four. A 256 x 256 grey mask has
                    // 65536 bytes: enough for a 256 x 256 FORMAT, while 512 x 256 gets a blank map
                    // instead.
                    const size_t available =
                        mask.X > 0 && mask.Y > 0 ? (size_t)mask.X * mask.Y * (mask.Grey ? 1 : 4) : 0;
                    if (available < run.size())
                        storage = nullptr;
                }
                if (storage) {
                    run.maps[i] = storage;
                } else {
                    run.maps[i] = (unsigned char*)calloc(run.size(), 1);
                    run.owned[i] = true;
                }
            }
            free(data);
            data = (unsigned char*)calloc(run.size() * 4, 1);
            X = w;
            Y = h;
            // All or nothing: after a failed allocation the size goes back to zero, so ready()
            // holds off the lines that need maps until another FORMAT succeeds.
            if (!data || !run.maps[0] || !run.maps[1] || !run.maps[2] || !run.maps[3]) {
                run.releaseMaps();
                run.w = run.h = 0;
                free(data);
                data = nullptr;
                X = Y = 0;
            }
        } else if (strcmp(keyword, "MASK") == 0 && count >= 3) {
            // The map number is the third word; the second is not looked at.
            const int m = mapIndex(words[2]);
            if (m >= 0 && run.ready())
                run.mask = m;
        } else if (strcmp(keyword, "IMAGE") == 0 && count >= 3) {
            const int m = mapIndex(words[1]);
            if (m < 0 || !run.ready())
                continue;
            unsigned char* map = run.maps[m];
            const size_t size = run.size();
            if (strcmp(words[2], "BOIS") == 0) {
                wood(map, run.w, run.h);
            } else if (strcmp(words[2], "SMOOTH") == 0) {
                smooth(map, run.w, run.h);
                smooth(map, run.w, run.h);
            } else if (strcmp(words[2], "IMAGE") == 0 && count >= 5) {
                const int other = mapIndex(words[3]);
                if (other < 0)
                    continue;
                const unsigned char* src = run.maps[other];
                // Multiplies with 255 standing for one: 128 by 128 gives 64, and a 255 in the
                // source leaves the map unchanged.
                if (strcmp(words[4], "MUL") == 0) {
                    for (size_t i = 0; i < size; i++)
                        map[i] = (unsigned char)(src[i] * map[i] / 255);
                } else if (strcmp(words[4], "ADD") == 0) {
                    for (size_t i = 0; i < size; i++) {
                        const int v = map[i] + src[i];
                        map[i] = (unsigned char)(v > 255 ? 255 : v);
                    }
                }
            } else if (strcmp(words[2], "RANDOM") == 0 && count >= 4) {
                // Used as a divisor, so it must be at least 1; the bytes drawn stay below it.
                const int r = atoi(words[3]);
                if (r < 1)
                    continue;
                for (size_t i = 0; i < size; i++)
                    map[i] = (unsigned char)(rand() % r);
            } else if ((strcmp(words[2], "RAIN") == 0 || strcmp(words[2], "RAINX") == 0) && count >= 5) {
                const int r = atoi(words[3]);
                if (r < 1)
                    continue;
                rain(map, run.w, run.h, r, atoi(words[4]), strcmp(words[2], "RAINX") == 0);
            }
        } else if (strcmp(keyword, "GRADIANT") == 0 && count >= 3) {
            const int g = gradientIndex(words[1]);
            if (g < 0)
                continue;
            if (strcmp(words[2], "RANDOMIZE") == 0) {
                shuffle(run.gradients[g]);
            } else if (strcmp(words[2], "DEGRADE") == 0 && count >= 5) {
                int from[3], to[3];
                // Both colours must parse before the gradient is touched, so a bad line leaves it
                // as it was.
                if (str_parse_triplet(words[3], &from[0], &from[1], &from[2]) != 3 ||
                    str_parse_triplet(words[4], &to[0], &to[1], &to[2]) != 3)
                    continue;
                for (int c = 0; c < 3; c++) {
                    // Keeps the gradient within 0 to 1, so that RESULT's painted values fit a
                    // byte.
                    from[c] = clampByte(from[c]);
                    to[c] = clampByte(to[c]);
                }
                fill(run.gradients[g], from, to);
            }
        } else if (strcmp(keyword, "RESULT") == 0 && count >= 7) {
            // Mask pixels equal to this value form the painted region; a value outside 0 to 255
            // matches none.
            const int v = atoi(words[2]);
            const int m = mapIndex(words[4]);
            const int g = gradientIndex(words[6]);
            if (m < 0 || g < 0 || !run.ready() || run.mask < 0)
                continue;
            const int w = run.w, h = run.h;
            const size_t size = run.size();
            const unsigned char* maskMap = run.maps[run.mask];
            // selection is the opacity of the new colour; shade is how much of the colour already
            // in the image remains, 255 meaning all of it.
            std::vector<unsigned char> selection(size), shade(size, 255);
            for (size_t i = 0; i < size; i++)
                selection[i] = maskMap[i] == v ? 255 : 0;
            // Drop shadows: 10 or 5 rows below the region, from row 10 down.
            const int offsets[2] = {hasWord(words, count, "SHADOW") ? 10 : 0,
                                    hasWord(words, count, "SHADOW2") ? 5 : 0};
            for (int offset : offsets) {
                if (!offset)
                    continue;
                // Starting at row 10 keeps y - offset from going negative for either offset.
                for (int y = 10; y < h; y++)
                    for (int x = 0; x < w; x++)
                        if (maskMap[(size_t)(y - offset) * w + x] == v)
                            shade[(size_t)y * w + x] = 128;
                // Softens the shadow's edge. With both shadow words, the first shadow is smoothed
                // a second time along with the other.
                smooth(shade.data(), w, h);
            }
            // Each pass blurs the region's edge further, blending paint into the background there.
            // Both words together give six passes.
            const int passes = (hasWord(words, count, "BEVEL") ? 2 : 0) + (hasWord(words, count, "BEVEL2") ? 4 : 0);
            for (int i = 0; i < passes; i++)
                smooth(selection.data(), w, h);
            const Gradient& gradient = run.gradients[g];
            const unsigned char* index = run.maps[m];
            for (size_t i = 0; i < size; i++) {
                const float s = (float)selection[i] / 255.0f;
                const float d = (float)shade[i] / 255.0f;
                const float* e = gradient.rgba[index[i]];
                unsigned char* px = data + i * 4;
                for (int c = 0; c < 3; c++) {
                    // The shadow darkens the old colour before the blend, so it vanishes under
                    // fully selected pixels. An old 200 under shade 128 drops to 100, and stays
                    // 100 where selection is 0.
                    const int kept = (int)((float)px[c] * d);
                    const int painted = (int)(e[c] * 255.0f);
                    px[c] = (unsigned char)(int)((float)kept * (1.0f - s) + (float)painted * s);
                }
                // Set for unselected pixels too, so one RESULT makes the whole image opaque.
                px[3] = 255;
            }
        }
    }
}
