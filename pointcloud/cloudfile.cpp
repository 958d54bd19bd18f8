/*
 * Parses ASCII point and OFF files into flat arrays of floats and vertex indices. A path is read
 * whole into memory; LineReader then hands trimmed, comment-free lines to the xyz or the OFF
 * parser, which splits them into words and converts these one by one. The parsers append as they
 * go and stop at the first bad line with a message carrying its number. ReadCloudText and
 * ReadOffMesh empty their outputs before parsing and again when it fails, so a half-read cloud
 * does not get out.
 */
#include "pointcloud/cloudfile.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const long long MAX_FILE = 1LL << 30;

// A cursor over text it does not own: p is the start of the unread part, and line is the number of
// the line last taken. Blank and comment lines are counted too, so the numbers in messages match
// those of a text editor.
struct LineReader {
    const char* p;
    const char* end;
    int line = 0;

    // The next line that is neither blank nor a comment, as [begin, stop); false at the end.
    bool next(const char*& begin, const char*& stop)
    {
        while (p < end) {
            const char* s = p;
            // The search is bounded by end, so the text needs no terminating zero, and a last line
            // without a newline simply ends at end.
            const char* e = static_cast<const char*>(std::memchr(p, '\n', (size_t)(end - p)));
            if (!e) e = end;
            // Moved on before the line is trimmed, so a line that turns out blank still advances
            // the cursor and the loop ends.
            p = e < end ? e + 1 : end;
            line++;
            // A '#' starts a comment that runs to the end of the line.
            if (const char* hash = static_cast<const char*>(std::memchr(s, '#', (size_t)(e - s)))) e = hash;
            while (s < e && (*s == ' ' || *s == '\t' || *s == '\r')) s++;
            const char* t = e;
            while (t > s && (t[-1] == ' ' || t[-1] == '\t' || t[-1] == '\r')) t--;
            if (s == t) continue;
            begin = s;
            stop = t;
            return true;
        }
        return false;
    }
};

// The whitespace-separated words of a line.
std::vector<std::string> words(const char* s, const char* e)
{
    std::vector<std::string> w;
    while (s < e) {
        while (s < e && (*s == ' ' || *s == '\t')) s++;
        const char* b = s;
        while (s < e && *s != ' ' && *s != '\t') s++;
        if (s > b) w.emplace_back(b, s);
    }
    return w;
}

// Converts a word only if strtod consumes all of it: "1.5x" is refused. strtod also accepts "nan"
// and "inf", which isfinite then rejects, and 1e39 fits a double but is above FLT_MAX. out is left
// alone on failure.
bool number(const std::string& w, float& out)
{
    if (w.empty() || w.size() > 64) return false;
    char* stop = nullptr;
    errno = 0;
    double v = std::strtod(w.c_str(), &stop);
    if (stop != w.c_str() + w.size() || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    out = (float)v;
    return true;
}

// Returns false so that a parser can report and leave in one statement.
bool fail(std::string& error, int line, const std::string& what)
{
    error = "line " + std::to_string(line) + ": " + what;
    return false;
}

// w must hold at least n words and out have room for n floats; both callers check the word count
// first.
bool readValues(const std::vector<std::string>& w, size_t n, float* out, int line, std::string& error)
{
    for (size_t k = 0; k < n; k++)
        if (!number(w[k], out[k])) return fail(error, line, "'" + w[k] + "' is not a finite number");
    return true;
}

bool readXyz(LineReader& r, std::vector<float>& points, std::vector<float>& normals, std::string& error)
{
    const char *s, *e;
    size_t perLine = 0;
    while (r.next(s, e)) {
        std::vector<std::string> w = words(s, e);
        if (w.size() != 3 && w.size() != 6)
            return fail(error, r.line, "expected x y z or x y z nx ny nz, found " + std::to_string(w.size()) + " values");
        // perLine is 0 until the first data line, whose width of 3 or 6 then binds the later ones.
        // A file without data lines gives an empty cloud and succeeds.
        if (perLine == 0) perLine = w.size();
        if (w.size() != perLine)
            return fail(error, r.line, "expected " + std::to_string(perLine) + " values like the lines before");
        float v[6];
        if (!readValues(w, w.size(), v, r.line, error)) return false;
        points.insert(points.end(), v, v + 3);
        if (perLine == 6) normals.insert(normals.end(), v + 3, v + 6);
    }
    return true;
}

// With triangles, the faces too: each polygon of k corners becomes a fan of k - 2 triangles,
// their corners listed the mesh code's way round (OFF lists them counter-clockwise from outside,
// a mesh face's normal is (v2 - v0) x (v1 - v0)).
bool readOff(LineReader& r, std::vector<float>& points, std::string& error, std::vector<int>* triangles = nullptr)
{
    const char *s, *e;
    if (!r.next(s, e)) return fail(error, r.line, "empty file, expected OFF");
    std::vector<std::string> w = words(s, e);
    // Colours (COFF) and normals (NOFF, CNOFF) follow a vertex's x y z; only the position is read.
    if (w.empty() || (w[0] != "OFF" && w[0] != "COFF" && w[0] != "NOFF" && w[0] != "CNOFF"))
        return fail(error, r.line, "expected OFF, COFF, NOFF or CNOFF");
    // The counts may share the keyword's line, as in "OFF 8 6 12"; with the keyword removed, w
    // starts at the vertex count in both layouts.
    w.erase(w.begin());
    if (w.empty()) {
        if (!r.next(s, e)) return fail(error, r.line, "missing vertex, face and edge counts");
        w = words(s, e);
    }
    if (w.size() < 2) return fail(error, r.line, "expected the vertex and face counts");
    // A count of lines, each taking at least six bytes ("0 0 0\n"; "3 0 1 2\n" more): a larger
    // count is a damaged file.
    auto lineCount = [&](const std::string& word, const char* what, long long& n) {
        char* stop = nullptr;
        errno = 0;
        n = std::strtoll(word.c_str(), &stop, 10);
        if (stop != word.c_str() + word.size() || errno == ERANGE || n < 0)
            return fail(error, r.line, std::string("bad ") + what + " count '" + word + "'");
        // With 60 bytes left after the current line, at most 60 / 6 + 1 = 11 lines are accepted;
        // the extra one allows for a last line without its newline. Testing here keeps a damaged
        // count from reaching the reserve below.
        if (n > (long long)(r.end - r.p) / 6 + 1)
            return fail(error, r.line, std::string(what) + " count " + word + " is more than the file can hold");
        return true;
    };
    long long nv = -1;
    if (!lineCount(w[0], "vertex", nv)) return false;
    points.reserve((size_t)nv * 3);
    for (long long i = 0; i < nv; i++) {
        if (!r.next(s, e)) return fail(error, r.line, "file ends after " + std::to_string(i) + " of " + w[0] + " vertices");
        std::vector<std::string> v = words(s, e);
        if (v.size() < 3) return fail(error, r.line, "a vertex needs x y z");
        float x[3];
        if (!readValues(v, 3, x, r.line, error)) return false;
        for (size_t k = 3; k < v.size(); k++) {
            float extra;
            if (!number(v[k], extra)) return fail(error, r.line, "'" + v[k] + "' is not a finite number");
        }
        points.insert(points.end(), x, x + 3);
    }
    // A cloud read ends here, so the face count has to be present but its value and the face lines
    // go unchecked.
    if (!triangles) return true;
    long long nf = -1;
    if (!lineCount(w[1], "face", nf)) return false;
    for (long long i = 0; i < nf; i++) {
        if (!r.next(s, e)) return fail(error, r.line, "file ends after " + std::to_string(i) + " of " + w[1] + " faces");
        std::vector<std::string> f = words(s, e);
        char* stop = nullptr;
        // A corner count too large for a long saturates and then fails the comparison with the
        // number of words. Words after the k corners, such as a face colour, are ignored.
        const long k = f.empty() ? -1 : std::strtol(f[0].c_str(), &stop, 10);
        if (f.empty() || stop != f[0].c_str() + f[0].size() || k < 3 || (size_t)k + 1 > f.size())
            return fail(error, r.line, "a face needs a corner count of at least 3 and its corners");
        std::vector<int> c((size_t)k);
        for (long j = 0; j < k; j++) {
            const std::string& t = f[(size_t)j + 1];
            const long long v = std::strtoll(t.c_str(), &stop, 10);
            // nv is at most about 2^30 / 6 for a file within the size limit, so an index below it
            // fits an int.
            if (stop != t.c_str() + t.size() || v < 0 || v >= nv)
                return fail(error, r.line, "corner '" + t + "' is not a vertex index below " + std::to_string(nv));
            c[(size_t)j] = (int)v;
        }
        // Corners 0 1 2 3 give the triangles (0, 2, 1) and (0, 3, 2): each starts at c[0], and
        // swapping the other two reverses the winding.
        for (long j = 1; j + 1 < k; j++) triangles->insert(triangles->end(), {c[0], c[(size_t)j + 1], c[(size_t)j]});
    }
    return true;
}

// The whole file, at most 1 GiB.
bool readWhole(const char* path, std::string& text, std::string& error)
{
    // Binary mode keeps the bytes as stored; the '\r' of a "\r\n" ending is trimmed by LineReader.
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if ((long long)(text.size() + n) > MAX_FILE) {
            std::fclose(f);
            error = "file larger than 1 GiB";
            return false;
        }
        text.append(buffer, n);
    }
    // fread returns 0 both at the end of the file and on a failure; ferror tells them apart and
    // has to be asked before the stream is closed.
    const bool readError = std::ferror(f);
    std::fclose(f);
    if (readError) {
        error = "read error";
        return false;
    }
    return true;
}

}  // namespace

bool ReadCloudText(const char* text, size_t size, bool off, std::vector<float>& points, std::vector<float>& normals,
                   std::string& error)
{
    points.clear();
    normals.clear();
    LineReader r{text, text + size};
    bool ok = off ? readOff(r, points, error) : readXyz(r, points, normals, error);
    if (!ok) {
        points.clear();
        normals.clear();
    }
    return ok;
}

// The extension alone selects the layout, its case ignored; a dot in a directory name does not
// count, so "/a.b/cloud" has none. An unknown extension or an unreadable file returns before the
// outputs are touched, which then keep their former contents.
bool ReadCloudFile(const char* path, std::vector<float>& points, std::vector<float>& normals, std::string& error)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    std::string ext = dot && (!slash || dot > slash) ? dot + 1 : "";
    for (char& c : ext) c = (char)std::tolower((unsigned char)c);
    // ".pwn" (points with normals) is the xyz layout under another name.
    if (ext != "xyz" && ext != "pwn" && ext != "off") {
        error = "unknown cloud format (expected .xyz, .pwn or .off)";
        return false;
    }
    std::string text;
    if (!readWhole(path, text, error)) return false;
    return ReadCloudText(text.data(), text.size(), ext == "off", points, normals, error);
}

// The outputs are cleared before the file is opened, so unlike with ReadCloudFile an unreadable
// file leaves them empty.
bool ReadOffMesh(const char* path, std::vector<float>& points, std::vector<int>& triangles, std::string& error)
{
    points.clear();
    triangles.clear();
    std::string text;
    if (!readWhole(path, text, error)) return false;
    LineReader r{text.data(), text.data() + text.size()};
    if (!readOff(r, points, error, &triangles)) {
        points.clear();
        triangles.clear();
        return false;
    }
    return true;
}
