// Recognition samples from stroke fonts.
#include "ai/samplefonts.h"

#include "ai/alphanum.h"
#include "ai/patternfiles.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

// Reads stroke font files into glyphs made of segments and writes chosen glyphs out as recognition
// samples. ReadStrokeFont joins a glyph's lines and hands them to parseGlyph, and fonts does this
// for all 13 names. The two Write functions load every font first, then let start prepare the
// folders, then save one glyph per key. The order of this list matters, because a key's font is
// picked by its index here. Failures return false with a reason in *why, so why must point to a
// string.
const char* const SAMPLE_FONTS[13] = {"futural", "rowmans", "timesr",  "timesi",  "scripts", "cursive",  "futuram",
                                      "rowmand", "timesrb", "timesib", "scriptc", "rowmant", "gothicita"};

namespace {

// The digit each of the 72 digit keys shows.
const int DIGIT_AFFECTS[72] = {1, 1, 1, 1, 1, 6, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6,
                               6, 7, 5, 7, 7, 7, 8, 8, 8, 9, 9, 9, 9, 0, 0, 2, 1, 7, 5, 9, 5, 5, 1, 6,
                               6, 6, 7, 6, 9, 9, 6, 2, 2, 9, 9, 6, 2, 6, 7, 9, 4, 9, 2, 6, 7, 7, 7, 7};

// A glyph's index is its character code less 32, so '0' (48) is glyph 16.
constexpr int GLYPHS = 96;

CVector point(int x, int y)
{
    CVector p;
    p.Init((float)x, (float)y, 0.0f);
    return p;
}

// Appends to g, which should come in empty and may be partly filled when the result is false.
bool parseGlyph(const std::string& text, StrokeGlyph& g)
{
    if (text.size() < 8) return false;
    int pairs = 0;
    if (std::sscanf(text.substr(5, 3).c_str(), "%d", &pairs) != 1 || pairs < 1) return false;
    if (text.size() < 8 + 2 * (size_t)pairs) return false;
    bool down = false;
    CVector last = point(0, 0);
    // Pair 0, the margins, is counted but skipped: a count of 3 gives points at text positions 10
    // and 12.
    for (int i = 1; i < pairs; i++) {
        const char cx = text[8 + 2 * i], cy = text[9 + 2 * i];
        // Tested before the coordinates, because these two characters would otherwise read as the
        // point (-50, 0).
        if (cx == ' ' && cy == 'R') {
            down = false;
            continue;
        }
        if (cx < ' ' || cx > '~' || cy < ' ' || cy > '~') return false;
        // 'R' is the origin, so the pair "TP" is the point (2, -2).
        const CVector p = point(cx - 'R', cy - 'R');
        // The first point after a lift only sets last, as there is nothing yet to join it to.
        if (down && (p.x != last.x || p.y != last.y)) {
            g.starts.push_back(last);
            g.ends.push_back(p);
        }
        last = p;
        down = true;
    }
    return true;
}

// A path that already exists counts as made, so a second run into the same folder works.
bool makeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

bool fonts(const std::string& fontFolder, std::vector<std::vector<StrokeGlyph>>& out, std::string* why)
{
    out.resize(13);
    for (int f = 0; f < 13; f++)
        if (!ReadStrokeFont(fontFolder + "/" + SAMPLE_FONTS[f] + ".jhf", out[(size_t)f], why)) return false;
    return true;
}

// Saves one glyph as sample num and moves its header into numbs/.
bool save(const std::string& folder, const StrokeGlyph& g, int num, int affect, std::string* why)
{
    // d only borrows g's arrays, so g must stay alive and unchanged through the save.
    const RecgDrawing d{g.starts.data(), g.ends.data(), (int)g.starts.size()};
    const std::string name = "file_" + std::to_string(num) + ".h";
    // The rename is tried only after the save returned 0, and it expects the header directly in
    // folder, such as file_7.h for sample 7.
    if (patternSaveShape(folder.c_str(), d, (int)g.starts.size(), num, affect) != 0 ||
        std::rename((folder + "/" + name).c_str(), (folder + "/numbs/" + name).c_str()) != 0) {
        *why = "cannot write sample " + std::to_string(num) + " into " + folder;
        return false;
    }
    return true;
}

bool start(const std::string& folder, std::string* why)
{
    // The results are ignored, since on a first run there is nothing to remove.
    std::remove((folder + "/fileheader.h").c_str());
    std::remove((folder + "/fileheaderproc.h").c_str());
    // folder has to come first, because mkdir makes one level at a time.
    if (makeFolder(folder) && makeFolder(folder + "/numbs")) return true;
    *why = "cannot make " + folder + "/numbs";
    return false;
}

}  // namespace

bool ReadStrokeFont(const std::string& path, std::vector<StrokeGlyph>& glyphs, std::string* why)
{
    // After a failure glyphs may hold those read up to that point.
    glyphs.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = "cannot open " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() < ((size_t)1 << 24)) text.append(buffer, got);
    std::fclose(f);
    // A glyph's pairs may go on over several lines: lines join until the count is reached.
    size_t at = 0;
    std::string glyph;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Takes off the carriage return of a CRLF line, which would otherwise be counted among the
        // pairs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are dropped between glyphs.
        if (glyph.empty() && line.empty()) continue;
        glyph += line;
        int pairs = 0;
        if (glyph.size() < 8 || std::sscanf(glyph.substr(5, 3).c_str(), "%d", &pairs) != 1) {
            *why = path + ": glyph " + std::to_string(glyphs.size()) + " has no pair count";
            return false;
        }
        // Waits for further lines while the pairs fall short. At the end of the text it goes on
        // regardless, and parseGlyph then refuses the short glyph.
        if (glyph.size() < 8 + 2 * (size_t)pairs && at < text.size()) continue;
        StrokeGlyph g;
        if (!parseGlyph(glyph, g)) {
            *why = path + ": glyph " + std::to_string(glyphs.size()) + " is damaged";
            return false;
        }
        glyphs.push_back(std::move(g));
        glyph.clear();
        // One glyph too many is enough to fail the count test below, so the rest is not parsed.
        if (glyphs.size() > GLYPHS) break;
    }
    if (glyphs.size() != GLYPHS) {
        *why = path + ": " + std::to_string(glyphs.size()) + " glyphs, not 96";
        return false;
    }
    return true;
}

bool WriteDigitSamples(const std::string& fontFolder, const std::string& folder, std::string* why)
{
    std::vector<std::vector<StrokeGlyph>> font;
    if (!fonts(fontFolder, font, why) || !start(folder, why)) return false;
    // Key 27, for example, shows digit 7 from font 27 % 13 = 1, at glyph 48 + 7 - 32 = 23. The
    // first failed save ends the run and leaves the earlier samples in place.
    for (int k = 0; k < 72; k++)
        if (!save(folder, font[(size_t)(k % 13)][(size_t)('0' + DIGIT_AFFECTS[k] - 32)], k, DIGIT_AFFECTS[k], why))
            return false;
    return true;
}

bool WriteAlphaNumSamples(const std::string& fontFolder, const std::string& folder, std::string* why)
{
    std::vector<std::vector<StrokeGlyph>> font;
    if (!fonts(fontFolder, font, why) || !start(folder, why)) return false;
    for (int v = 0; v < ALPHANUM_VARIANTS; v++)
        for (int c = 0; c < ALPHANUM_SYMBOLS; c++) {
            // The symbol's code must lie in 32 to 127 for ch - 32 to be a valid glyph index.
            const char ch = ALPHANUM_ALPHABET[c];
            if (!save(folder, font[(size_t)v][(size_t)(ch - 32)], v * ALPHANUM_SYMBOLS + c, ch, why)) return false;
        }
    return true;
}
