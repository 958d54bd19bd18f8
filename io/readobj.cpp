// Wavefront OBJ with its MTL library (io/readobj.h).
#include "io/readobj.h"

#include "io/besidefiles.h"
#include "io/import.h"

#include "core/files.h"
#include "core/messages.h"
#include "image/dispatch.h"
#include "image/image.h"
#include "image/png.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/polygon.h"
#include "io/readers.h"
#include "io/scannumbers.h"
#include "mesh/facerecord.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

int OBJ_nVert[OBJ_GROUPS];
int OBJ_nVertMap[OBJ_GROUPS];
int OBJ_nFace[OBJ_GROUPS];
MTL_RECORD mtls[MTL_RECORDS];
int n_mtls = 0;
char OBJ_str[1024];

namespace {

constexpr float SEAM_TOLERANCE = 1e-5f;  // squared mapping distance that splits a vertex

// A file read once into memory with a closing zero: the passes of one load share it. A line
// continued by a backslash before its end is joined to the next (the backslash and line end
// become blanks), so that every pass reads the statement whole.
struct FileText {
    std::vector<unsigned char> bytes;
    bool ok;
    explicit FileText(const char* path) : ok(read(path, bytes)) {
        joinContinuedLines(bytes);
        bytes.push_back(0);
    }

private:
    static void joinContinuedLines(std::vector<unsigned char>& b) {
        if (b.empty()) return;
        unsigned char* p = b.data();
        unsigned char* const end = p + b.size();
        while ((p = static_cast<unsigned char*>(std::memchr(p, '\\', (size_t)(end - p))))) {
            unsigned char* q = p + 1;
            if (q < end && *q == '\r') q++;
            if (q < end && *q == '\n') std::memset(p, ' ', (size_t)(q - p + 1));
            p++;
        }
    }

    // Room for the closing zero from the start: added to an array of the file's exact size it
    // moved the whole file into a new one.
    static bool read(const char* path, std::vector<unsigned char>& into) {
        struct stat st;
        if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) into.reserve((size_t)st.st_size + 1);
        return readFileBytes(path, into);
    }
};

// The file as a stream of whitespace-separated words (as "%1023s" reads them), with the rest of a
// line on request (as fgets gives it). Reading the whole file once is several times faster than
// scanning it through stdio.
class Words {
public:
    explicit Words(const FileText& file) : text(&file.bytes), ok(file.ok) {}
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;

    bool open() const { return ok; }
    bool next() { return next(w); }
    bool next(char* into) {
        const unsigned char* t = text->data();
        const size_t end = text->size() - 1;
        while (at < end && ScanBlank((char)t[at])) at++;
        int n = 0;
        while (at < end && !ScanBlank((char)t[at]) && n < 1023) into[n++] = (char)t[at++];
        into[n] = 0;
        return n > 0;
    }
    // The rest of the line with its line feed, at most size - 1 characters (empty at the end).
    void line(char* buffer, int size) {
        const unsigned char* t = text->data();
        const size_t end = text->size() - 1;
        int n = 0;
        while (at < end && n < size - 1) {
            const char c = (char)t[at++];
            buffer[n++] = c;
            if (c == '\n') break;
        }
        buffer[n] = 0;
    }
    void skipLine() {
        const unsigned char* t = text->data();
        const size_t end = text->size() - 1;
        for (int n = 0; at < end && n < 1023; n++)
            if (t[at++] == '\n') break;
    }
    // Up to n numbers as "%f %f ..." reads them: stops at the first that does not parse.
    int floats(float* v, int n) {
        int read = 0;
        for (; read < n; read++) {
            const char* start = (const char*)text->data() + at;
            const char* stop = ScanFloat(start, v[read]);
            if (!stop) break;
            at += (size_t)(stop - start);
        }
        return read;
    }
    // The word is the keyword: its bytes and closing zero compared at once, as a call to strcmp
    // per word of a large file cost more than reading the word.
    template <size_t N>
    bool is(const char (&keyword)[N]) const {
        static_assert(N <= sizeof w, "a keyword longer than a word");
        return std::memcmp(w, keyword, N) == 0;
    }

    char w[1024] = {0};

private:
    const std::vector<unsigned char>* text;  // the file and a closing zero
    size_t at = 0;
    bool ok;
};

// Up to n numbers of a line as "%f %f ..." reads them, stopping at the first that does not parse;
// the others keep their values.
void LineFloats(const char* line, float* v, int n) {
    for (int k = 0; k < n && (line = ScanFloat(line, v[k])); k++) {
    }
}

bool Corner(const char* word) { return word[0] == '-' || std::isdigit((unsigned char)word[0]); }

// Longest face line read whole: a polygon's corners past the line buffer were lost.
constexpr int FACE_LINE = 1 << 16;
constexpr int FACE_CORNERS = 4096;

// The corner words of a face line into words: the first three whatever they are, then the
// words that begin like a corner (a sign or a digit); at most FACE_CORNERS. Each word taken is
// closed by a zero written over the blank after it, so the line must be the caller's own copy;
// words keeps its room from one face to the next (a million faces made no strings).
void FaceCorners(char* line, std::vector<const char*>& words) {
    words.clear();
    while ((int)words.size() < FACE_CORNERS) {
        while (ScanBlank(*line)) line++;
        if (!*line) break;
        char* start = line;
        while (*line && !ScanBlank(*line)) line++;
        if (words.size() >= 3 && !Corner(start)) break;
        words.push_back(start);
        if (*line) *line++ = 0;
    }
}

// The triangles a face of n corner words gives: one for a triangle (or a shorter, damaged
// line), two for a quadrilateral, n - 2 for a polygon (five or more corners were cut to four).
int FaceTriangles(int n) { return n >= 5 ? n - 2 : n == 4 ? 2 : 1; }

// '/' followed by another '/'.
int DoubleSlashes(const char* s) {
    int n = 0;
    for (; *s; s++)
        if (s[0] == '/' && s[1] == '/') n++;
    return n;
}

// The sscanf form of a corner word, null for three or more slashes (or "//" pairs).
const char* CornerForm(const char* word) {
    if (std::strstr(word, "//")) {
        const int pairs = DoubleSlashes(word);
        return pairs == 1 ? "%d//%d" : pairs == 2 ? "%d//%d//%d" : nullptr;
    }
    int slashes = 0;
    for (const char* s = word; *s; s++) slashes += *s == '/';
    return slashes == 0 ? "%d" : slashes == 1 ? "%d/%d" : slashes == 2 ? "%d/%d/%d" : nullptr;
}

// The first number of a form is the vertex index, the second the texture index; later ones are
// dropped. False when the vertex index is missing. The forms are "%d" and '/' only, read as sscanf
// reads them: a slash must stand where the form has one, and the reading stops at the first
// mismatch.
bool ParseCorner(const char* word, const char* form, int* vertex, int* texture) {
    *texture = 0;
    int* into[2] = {vertex, texture};
    int read = 0;
    for (const char* f = form; *f;) {
        if (f[0] == '%' && f[1] == 'd') {
            int v;
            if (!(word = ScanInt(word, v))) break;
            if (read < 2) *into[read] = v;
            read++;
            f += 2;
        } else {
            if (*word != *f) break;
            word++;
            f++;
        }
    }
    return read >= 1;
}

// The folder of a path: up to its last '/' or '\\' found at position 1 or more; empty without.
std::string Folder(const char* path) {
    int at = -1;
    for (int i = 1; path[i]; i++)
        if (path[i] == '/' || path[i] == '\\') at = i;
    return at < 0 ? std::string() : std::string(path, (size_t)at);
}

std::string InFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// The library's materials as texture and material pairs numbered by their index in mtls.
void RegisterMaterials(BASIC3D* model, const std::string& folder) {
    for (int d = 0; d < n_mtls; d++) {
        MTL_RECORD& r = mtls[d];
        if (!r.texture[0]) continue;
        std::string name;
        bool made = false;
        if (std::strcmp(r.texture, "DIFFUSE") == 0) {
            // A colour without map becomes a 32 x 32 picture of that colour, in the import's own
            // folder when textures are loaded (beside the model it replaced the user's file of
            // that name); otherwise nothing is written.
            unsigned char rgb[3];
            for (int c = 0; c < 3; c++) rgb[c] = (unsigned char)((int)(r.diffuse[c] * 255.0f) & 0xFF);
            std::vector<unsigned char> pixels(32 * 32 * 4);
            for (size_t p = 0; p < pixels.size(); p += 4) {
                pixels[p] = rgb[0];
                pixels[p + 1] = rgb[1];
                pixels[p + 2] = rgb[2];
                pixels[p + 3] = 255;
            }
            IMAGE_DATAS image{pixels.data(), 32, 32, 0, 0};
            name = "diffuse" + std::to_string(d) + ".png";
            const std::string& scratch = IMPORT_TEXTURES ? ImportScratchFolder() : std::string();
            if (!scratch.empty()) {
                name = scratch + "/" + name;
                QUICKSAVE_PNG(name.c_str(), &image, 0);
                made = true;
            }
            std::snprintf(r.texture, sizeof r.texture, "%s", name.c_str());
        } else {
            for (char* c = r.texture; *c; c++)
                if (*c == '\\') *c = '/';
            name = r.texture;
            if (!fexist(InFolder(folder, name).c_str())) {
                const size_t cut = name.find_last_of("/\\");
                if (cut != std::string::npos && cut >= 1) name = name.substr(cut + 1);
            }
        }
        BASIC3D_TEXTURE* t = model->textures.InsertLast();
        t->id = d;
        t->name = BASIC3D_CopyText(name.c_str());
        if (made) t->used = 999;  // a whole path
        BASIC3D_MATERIAL* m = model->materials.InsertLast();
        m->id = d;
        m->textureIndex = d;
    }
}

// Finds the first "mtllib" naming a library that exists and reads it; true when one was read.
bool ReadLibrary(const FileText& file, const std::string& folder, BASIC3D* model) {
    // A file without the letters anywhere has no such word: the word by word pass is left out.
    static const char KEYWORD[] = "mtllib";
    if (!file.ok || !memmem(file.bytes.data(), file.bytes.size(), KEYWORD, sizeof KEYWORD - 1)) return false;
    std::string library;
    {
        Words in(file);
        if (!in.open()) return false;
        while (in.next()) {
            if (!in.is("mtllib")) continue;
            char rest[2048];
            in.line(rest, sizeof rest);
            str_clean_gets(rest);
            const std::string candidate = InFolder(folder, rest);
            if (rest[0] && fexist(candidate.c_str())) {
                library = candidate;
                break;
            }
        }
    }
    if (library.empty()) return false;
    MTL_Load(library.c_str());
    RegisterMaterials(model, folder);
    return true;
}

struct GroupCount {
    int vertices = 0, texels = 0, triangles = 0;
};

// Counts the groups into the tables; -1 past OBJ_GROUPS. The last "# position" comment sets
// the translation.
int CountGroups(const FileText& file, CVector& translation) {
    Words in(file);
    if (!in.open()) return 0;
    int groups = 0, state = 0;
    GroupCount c;
    auto close = [&]() {
        if (groups == OBJ_GROUPS) return false;
        OBJ_nVert[groups] = c.vertices;
        OBJ_nVertMap[groups] = c.texels;
        OBJ_nFace[groups] = c.triangles;
        groups++;
        c = GroupCount();
        return true;
    };
    char rest[1024];
    std::vector<char> face(FACE_LINE);
    std::vector<const char*> corners;
    while (in.next()) {
        if (in.is("#")) {
            in.line(rest, sizeof rest);
            float x, y, z;
            if (std::strstr(rest, "position") && std::sscanf(rest, " position %f,%f,%f", &x, &y, &z) == 3)
                translation.Init(x, y, z);
        } else if (in.is("v")) {
            if (state == 2) {
                if (!close()) return -1;
                state = 0;
            }
            in.skipLine();
            c.vertices++;
        } else if (in.is("vt")) {
            if (state == 0) state = 1;
            in.skipLine();
            c.texels++;
        } else if (in.is("f")) {
            in.line(face.data(), FACE_LINE);
            FaceCorners(face.data(), corners);
            c.triangles += FaceTriangles((int)corners.size());
            state = 2;
        }
    }
    if (state == 2 && !close()) return -1;
    return groups;
}

struct Triangle {
    int v[3];
    int t[3];
    int material;
};

class GroupReader {
public:
    GroupReader(Words& in, bool library, int& material) : in(in), library(library), material(material) {}

    // "o" and "usemtl" may stand anywhere; true when the current word was one of them.
    bool Statement(int usemtlLength) {
        char rest[1024];
        if (in.is("o")) {
            in.line(rest, 256);
            return true;
        }
        if (std::strstr(in.w, "usemtl")) {
            in.line(rest, usemtlLength);
            str_clean_gets(rest);
            if (library) material = getMTL(rest);
            return true;
        }
        return false;
    }

    Words& in;
    bool library;
    int& material;
};

// Builds the mesh of one group and hands it to the model. Corners whose texture index falls
// outside the group's pairs map to (0, 0).
void AddGroup(BASIC3D* model, int group, int key, const std::vector<std::array<float, 3>>& positions,
              const std::vector<std::array<float, 2>>& texels, const std::vector<Triangle>& triangles, bool library,
              const CVector& translation) {
    struct Built {
        std::array<float, 3> p;
        float u = 0, v = 0;
        int uses = 0;
    };
    std::vector<Built> vertices(positions.size());
    for (size_t i = 0; i < positions.size(); i++) vertices[i].p = positions[i];
    std::vector<TriangleCorners> faces(triangles.size());
    for (size_t f = 0; f < triangles.size(); f++) {
        // With a library v stays as read, for the texture set-up turns it on the faces whose
        // material has a picture; the others are turned here, as without a library (a model
        // whose materials name no picture came back with v turned).
        const int m = triangles[f].material;
        const bool turn = library && !(m >= 0 && m < n_mtls && mtls[m].texture[0]);
        int corner[3];
        for (int k = 0; k < 3; k++) {
            float u = 0, v = 0;
            const int t = triangles[f].t[k];
            if (!texels.empty() && t >= 0 && t < (int)texels.size()) {
                u = texels[(size_t)t][0];
                v = turn ? 1.0f - texels[(size_t)t][1] : texels[(size_t)t][1];
            }
            int at = triangles[f].v[k];
            const Built& b = vertices[(size_t)at];
            const float du = b.u - u, dv = b.v - v;
            if (b.uses >= 1 && du * du + dv * dv > SEAM_TOLERANCE) {
                // A seam: a copy of the position with its own mapping (earlier copies are not
                // searched). The list grows as far as the seams need.
                Built copy;
                copy.p = b.p;
                vertices.push_back(copy);
                at = (int)vertices.size() - 1;
            }
            Built& use = vertices[(size_t)at];
            use.u = u;
            use.v = v;
            use.uses++;
            corner[k] = at;
        }
        faces[f] = {corner[0], corner[1], corner[2]};
    }
    // The normals CalculateNormals(-1) gives, computed from compact arrays, and each record
    // then written once as SetFaces and the placement's pass leave it (a record cleared, filled,
    // its corners set and then moved and turned was written four times).
    const int nv = (int)vertices.size(), nf = (int)faces.size();
    std::vector<CVector> points((size_t)nv), faceNormal((size_t)nf), vertexNormal((size_t)nv);
    for (int i = 0; i < nv; i++) points[(size_t)i].Init(vertices[(size_t)i].p[0], vertices[(size_t)i].p[1], vertices[(size_t)i].p[2]);
    TriangleNormals(faces.data(), nf, points.data(), nv, faceNormal.data(), vertexNormal.data());
    // Uncleared: every record is written whole below, so a kept array (pages the process already
    // has) serves as well as a fresh one, whose pages the kernel clears first.
    CObject3D* o = new CObject3D;
    if (!o->InitUncleared(nv, nf)) {
        delete o;
        return;
    }
    CMatrix placement;
    placement.Id();
    placement.Translation(translation);
    const CMatrix turn = placement.Transform();
    CVertex blank;
    std::memset(static_cast<void*>(&blank), 0, sizeof blank);
    blank.Diffuse.Init(1, 1, 1, 1);
    for (int i = 0; i < nv; i++) {
        CVertex& v = o->Vertices[i];
        std::memcpy(static_cast<void*>(&v), &blank, sizeof v);  // padding included
        v.Stok = vmulPoint(points[(size_t)i], placement);
        v.Norm = vmulDir(vertexNormal[(size_t)i], turn);
        v.Map.Init(vertices[(size_t)i].u, vertices[(size_t)i].v);
    }
    for (int f = 0; f < nf; f++)
        WriteFaceRecord(o->Faces[f], faces[(size_t)f].v0, faces[(size_t)f].v1, faces[(size_t)f].v2, o->Vertices,
                        vmulDir(faceNormal[(size_t)f], turn), (short)(library ? triangles[(size_t)f].material : 0));
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    char name[64];
    std::snprintf(name, sizeof name, "Object%d-%d", group, o->nFaces);
    // Its arrays move into the model as they stand.
    ADD2BASIC3DPLACED(model, key, name, o);
}

}  // namespace

void str_clean_gets(char* text) {
    const unsigned char* s = (const unsigned char*)text;
    unsigned char* d = (unsigned char*)text;
    while (*s == ' ') s++;
    while (*s) {
        const unsigned char c = *s++;
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == 0xC3) {
            if (*s == 0xA9) *d++ = 0xE9;
            if (*s) s++;
            continue;
        }
        *d++ = c;
    }
    *d = 0;
}

void MTL_Load(const char* path) {
    n_mtls = -1;
    const FileText file(path);
    Words in(file);
    if (!in.open()) {
        n_mtls = 0;
        return;
    }
    // Statements of a material past the table, or before the first one, go nowhere.
    auto current = [&]() -> MTL_RECORD* { return n_mtls >= 0 && n_mtls < MTL_RECORDS ? &mtls[n_mtls] : nullptr; };
    char rest[128];
    while (in.next()) {
        if (in.is("newmtl")) {
            if (n_mtls < MTL_RECORDS) n_mtls++;
            in.line(rest, sizeof rest);
            if (MTL_RECORD* r = current()) {
                str_clean_gets(rest);
                std::snprintf(r->name, sizeof r->name, "%s", rest);
                r->texture[0] = 0;
                r->index = n_mtls;
            }
        } else if (in.is("map_Kd")) {
            in.line(rest, sizeof rest);
            if (MTL_RECORD* r = current()) {
                str_clean_gets(rest);
                std::snprintf(r->texture, sizeof r->texture, "%s", rest);
            }
        } else if (in.is("Kd")) {
            float c[3] = {0, 0, 0};
            if (in.floats(c, 3) != 3) continue;
            if (MTL_RECORD* r = current()) {
                std::memcpy(r->diffuse, c, sizeof c);
                std::snprintf(r->texture, sizeof r->texture, "DIFFUSE");
            }
        }
    }
    n_mtls = std::min(n_mtls + 1, MTL_RECORDS);
}

int getMTL(const char* name) {
    for (int i = 0; i < n_mtls; i++)
        if (std::strcmp(mtls[i].name, name) == 0) return i;
    return -1;
}

bool OBJ_GetFace(const char* word, int* vertex, int* texture) {
    *texture = 0;
    const char* form = CornerForm(word);
    return form && ParseCorner(word, form, vertex, texture);
}

namespace {

// The words of a file as Words cuts them, left where they stand: a pass that only looks at the
// words copies none.
class WordSpans {
public:
    explicit WordSpans(const FileText& file) : t(file.bytes.data()), end(file.bytes.size() - 1) {}

    bool next() {
        while (at < end && ScanBlank((char)t[at])) at++;
        const size_t start = at;
        while (at < end && !ScanBlank((char)t[at]) && at - start < 1023) at++;
        word = (const char*)t + start;
        length = at - start;
        return length > 0;
    }
    void skipLine() {
        for (int n = 0; at < end && n < 1023; n++)
            if (t[at++] == '\n') break;
    }
    char first() const { return length ? word[0] : 0; }
    // As Words::is compares its copy: the word up to its first zero byte is the keyword.
    template <size_t N>
    bool is(const char (&keyword)[N]) const {
        return length >= N - 1 && std::memcmp(word, keyword, N - 1) == 0 && (length == N - 1 || word[N - 1] == 0);
    }

    const char* word = "";
    size_t length = 0;

private:
    const unsigned char* t;  // the file and a closing zero
    size_t end;
    size_t at = 0;
};

bool Conform(const FileText& file) {
    if (!file.ok) return true;
    WordSpans in(file);
    bool have = in.next();
    while (have) {
        if (in.first() == '#') {
            in.skipLine();
            have = in.next();
            continue;
        }
        if (!in.is("v")) {
            have = in.next();
            continue;
        }
        int count = 0;
        bool faces = false;
        while (have) {
            if (in.is("f")) {
                faces = true;
                // Three corners and the word after them: a fourth corner, or the next statement.
                int n = 0;
                while (n < 4 && in.next()) n++;
                if (n < 4) {
                    have = false;
                } else if (Corner(in.word)) {
                    have = in.next();
                }
                continue;
            }
            if (in.first() == 'v') {
                if (faces && in.is("v")) break;
                if (!faces && in.is("v")) count++;
            }
            have = in.next();
        }
        if (count == 1) return false;
    }
    return true;
}

}  // namespace

bool OBJ_Conform(const char* path) { return Conform(FileText(path)); }

bool OBJ_Convert(const char* path) {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> texels;
    const FileText file(path);
    {
        Words in(file);
        if (!in.open()) return false;
        while (in.next()) {
            if (in.w[0] == '#') {
                in.skipLine();
            } else if (in.is("v")) {
                std::array<float, 3> p = {0, 0, 0};
                for (float& x : p)
                    if (in.next()) x = (float)std::atof(in.w);
                positions.push_back(p);
            } else if (std::strncmp(in.w, "vt", 2) == 0) {
                std::array<float, 2> t = {0, 0};
                for (float& x : t)
                    if (in.next()) x = (float)std::atof(in.w);
                texels.push_back(t);
            }
        }
    }
    // The copy goes into the import's own folder, named after the file (beside the model it
    // replaced a file of the user's of that name).
    const std::string& scratch = ImportScratchFolder();
    if (scratch.empty()) return false;
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    char target[1024];
    if (std::snprintf(target, sizeof target, "%s/%s.txt", scratch.c_str(), base) >= (int)sizeof target) return false;
    const std::string temporary = std::string(target) + ".part";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return false;
    Words in(file);
    if (!in.open()) {
        std::fclose(out);
        std::remove(temporary.c_str());
        return false;
    }
    struct Pending {
        int v[3], t[3];
    };
    std::vector<Pending> pending;
    int writtenV = 0, writtenT = 0, block = 0;
    auto flush = [&]() {
        for (const Pending& p : pending)
            for (int v : p.v) {
                const auto& q = positions[(size_t)v - 1];
                std::fprintf(out, "v %f %f %f\n", q[0], q[1], q[2]);
            }
        for (const Pending& p : pending)
            for (int t : p.t) {
                // A corner without its pair in the file maps to (0, 0).
                const bool known = t >= 1 && t <= (int)texels.size();
                std::fprintf(out, "vt %f %f\n", known ? texels[(size_t)t - 1][0] : 0.0f,
                             known ? texels[(size_t)t - 1][1] : 0.0f);
            }
        for (size_t k = 0; k < pending.size(); k++) {
            const int v = writtenV + 3 * (int)k, t = writtenT + 3 * (int)k;
            std::fprintf(out, "f %d/%d %d/%d %d/%d\n", v + 1, t + 1, v + 2, t + 2, v + 3, t + 3);
        }
        writtenV += 3 * (int)pending.size();
        writtenT += 3 * (int)pending.size();
        pending.clear();
    };
    // Triangles whose positions are not in the file are dropped.
    auto add = [&](const int (&v)[4], const int (&t)[4], int a, int b, int c) {
        for (int k : {a, b, c})
            if (v[k] < 1 || v[k] > (int)positions.size()) return;
        pending.push_back({{v[a], v[b], v[c]}, {t[a], t[b], t[c]}});
    };
    bool have = in.next();
    while (have) {
        if (in.w[0] == '#' || in.is("o") || in.is("g")) {
            in.skipLine();
            have = in.next();
        } else if (std::strncmp(in.w, "usemtl", 6) == 0) {
            flush();
            std::fprintf(out, "o obj%d\n", ++block);
            std::fprintf(out, "%s ", in.w);
            if (in.next()) std::fprintf(out, "%s\n", in.w);
            have = in.next();
        } else if (in.is("f")) {
            char c[4][1024];
            int n = 0;
            while (n < 4 && in.next(c[n])) n++;
            int v[4] = {0, 0, 0, 0}, t[4] = {0, 0, 0, 0};
            bool ok = n >= 3;
            for (int k = 0; k < 3 && ok; k++) ok = OBJ_GetFace(c[k], &v[k], &t[k]);
            const bool quad = n == 4 && Corner(c[3]);
            if (quad) ok = ok && OBJ_GetFace(c[3], &v[3], &t[3]);
            if (ok) {
                add(v, t, 0, 1, 2);
                if (quad) add(v, t, 0, 2, 3);
            }
            if (n < 4) {
                have = false;
            } else if (quad) {
                have = in.next();
            } else {
                std::memcpy(in.w, c[3], sizeof in.w);
            }
        } else {
            have = in.next();
        }
    }
    flush();
    const bool written = !std::ferror(out);
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), target) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    std::snprintf(OBJ_str, sizeof OBJ_str, "%s", target);
    return true;
}

void OBJ_Load(const char* path, BASIC3D* model) {
    if (!path || std::strlen(path) > 1023) return;
    const std::string folder = Folder(path);
    const FileText original(path);
    const bool library = ReadLibrary(original, folder, model);
    std::unique_ptr<FileText> converted;
    if (!Conform(original) && OBJ_Convert(path)) converted = std::make_unique<FileText>(OBJ_str);
    const FileText& source = converted ? *converted : original;

    CVector translation;
    translation.Init(0, 0, 0);
    const int groups = CountGroups(source, translation);
    if (groups < 0) {
        POK_INFO("Error on .obj file.");
        return;
    }
    if (groups == 0) return;
    Words in(source);
    if (!in.open()) return;
    int material = 0, key = 0, vertexBase = 0, texelBase = 0;
    GroupReader reader(in, library, material);
    bool have = in.next();
    for (int g = 0; g < groups && have; g++) {
        while (have && !in.is("v")) {
            if (in.w[0] == '#') in.skipLine();
            else reader.Statement(128);
            have = in.next();
        }
        if (!have) break;
        const int U = OBJ_nVert[g], V = OBJ_nVertMap[g], F = OBJ_nFace[g];
        if (U < 1 || F < 1) continue;
        std::vector<std::array<float, 3>> positions;
        positions.reserve((size_t)U);
        std::vector<std::array<float, 2>> texels;
        texels.reserve((size_t)std::max(V, 0));
        // Positions and texture pairs in one pass: a file may alternate their lines.
        char rest[1024];
        while (have && ((int)positions.size() < U || (int)texels.size() < V)) {
            if (reader.Statement(256)) {
            } else if (in.is("v") && (int)positions.size() < U) {
                in.line(rest, sizeof rest);
                std::array<float, 3> p = {0, 0, 0};
                LineFloats(rest, p.data(), 3);
                positions.push_back(p);
            } else if (in.is("vt") && (int)texels.size() < V) {
                in.line(rest, sizeof rest);
                std::array<float, 2> t = {0, 0};
                LineFloats(rest, t.data(), 2);
                if (!library) t[1] = 1.0f - t[1];
                texels.push_back(t);
            }
            have = in.next();
        }
        // Faces: the index form of the group comes from its first face, or from the first face
        // written with "//"; faces of a form of three or more slashes are skipped.
        const int vertexOffset = -1 - vertexBase, texelOffset = -1 - texelBase;
        const char* form = nullptr;
        bool formSet = false, doubleSet = false;
        std::vector<Triangle> triangles;
        triangles.reserve((size_t)F);
        int consumed = 0;
        std::vector<char> face(FACE_LINE);
        std::vector<const char*> a;
        std::vector<int> vertex, texture;
        while (have && consumed < F) {
            if (!reader.Statement(256) && in.is("f")) {
                in.line(face.data(), FACE_LINE);
                FaceCorners(face.data(), a);
                const int n = (int)a.size();
                consumed += FaceTriangles(n);
                if (n >= 1 && !doubleSet && std::strstr(a[0], "//")) {
                    form = CornerForm(a[0]);
                    formSet = doubleSet = true;
                } else if (n >= 1 && !formSet) {
                    form = CornerForm(a[0]);
                    formSet = true;
                }
                const int count = n >= 3 ? n : 3;
                vertex.assign((size_t)count, 0);
                texture.assign((size_t)count, 0);
                bool ok = n >= 3 && form;
                for (int k = 0; k < count && ok; k++) ok = ParseCorner(a[(size_t)k], form, &vertex[(size_t)k], &texture[(size_t)k]);
                if (ok) {
                    for (int k = 0; k < count; k++) {
                        const bool forward = vertex[(size_t)k] >= 0;
                        vertex[(size_t)k] += forward ? vertexOffset : U;
                        texture[(size_t)k] += forward ? texelOffset : V;
                    }
                    // Stored with the winding turned, as every face of the reader.
                    auto store = [&](int p, int q, int r) {
                        triangles.push_back({{vertex[(size_t)p], vertex[(size_t)q], vertex[(size_t)r]},
                                             {texture[(size_t)p], texture[(size_t)q], texture[(size_t)r]},
                                             material});
                    };
                    if (count <= 4) {
                        store(0, 2, 1);
                        if (count == 4) store(0, 3, 2);
                    } else {
                        // A polygon of five or more corners, concave ones too, by ear clipping
                        // in its plane (the corners past the fourth were dropped).
                        std::vector<CVector> outline;
                        for (int v : vertex) {
                            const bool known = v >= 0 && v < (int)positions.size();
                            const std::array<float, 3> q = known ? positions[(size_t)v] : std::array<float, 3>{0, 0, 0};
                            outline.push_back(CVector{q[0], q[1], q[2]});
                        }
                        for (const auto& t : TriangulatePolygon(outline)) store(t[0], t[2], t[1]);
                    }
                }
            }
            have = in.next();
        }
        for (const Triangle& t : triangles)
            for (int v : t.v)
                if (v < 0 || v >= (int)positions.size()) {
                    POK_INFO("Error on .obj file.");
                    return;
                }
        if (!triangles.empty()) AddGroup(model, g, key++, positions, texels, triangles, library, translation);
        vertexBase += (int)positions.size();
        texelBase += (int)texels.size();
    }
}
