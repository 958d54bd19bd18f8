// The DirectX .x reader in its text form (X_Load, io/readers.h): frames only as far as they
// place meshes; from each Mesh the positions, texture coordinates, triangles and quads, material
// indices and texture file names. Normals, colours, animation sets and every other block are
// skipped. The layout read is the one of the system's own writer and of the common exporters:
// one value group per line and a frame matrix as one word.
#include "io/readx.h"

#include "core/messages.h"
#include "core/utf8.h"
#include "io/add2basic3d.h"
#include "io/polygon.h"
#include "io/readers.h"
#include "io/scannumbers.h"
#include "mesh/object3d.h"
#include "script/reader_script.h"
#include "script/virtualtextfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr int X_LEVELS = 32;  // frame matrices kept; deeper blocks count but place nothing

bool Blank(char c) { return c == '\t' || c == '\n' || c == ' ' || c == '\r'; }

// A character of the word outside double quotes.
bool HoldsOutsideQuotes(const char* word, char c) {
    bool quoted = false;
    for (; *word; word++) {
        if (*word == '"') quoted = !quoted;
        else if (*word == c && !quoted) return true;
    }
    return false;
}

class XText {
public:
    explicit XText(const char* path) {
        text.Open(path);
        // One line per line of the file whatever its ends: CR dropped, LF as CR LF.
        char* lines = (char*)std::malloc(2 * (size_t)text.size + 2);
        size_t n = 0;
        const char *p = text.data, *end = text.data + text.size;
        while (p < end) {
            const char* lf = (const char*)std::memchr(p, '\n', (size_t)(end - p));
            if (!lf) lf = end;
            while (p < lf) {  // the line without its carriage returns
                const char* cr = (const char*)std::memchr(p, '\r', (size_t)(lf - p));
                if (!cr) cr = lf;
                std::memcpy(lines + n, p, (size_t)(cr - p));
                n += (size_t)(cr - p);
                p = cr < lf ? cr + 1 : lf;
            }
            if (lf == end) break;
            lines[n++] = '\r';
            lines[n++] = '\n';
            p = lf + 1;
        }
        lines[n++] = '\n';
        lines[n] = 0;
        std::free(text.data);
        text.data = lines;
        text.size = (int32_t)n;
        text.position = 0;
    }
    ~XText() { text.Free(); }
    XText(const XText&) = delete;
    XText& operator=(const XText&) = delete;

    // The next word, blank-cleaned (and upper-cased when asked); empty at the end of the text.
    // The character that ends the word is left for the line reader. A word holds no blanks, so
    // only quotes and escapes leave cleaning to do; the others are upper-cased as they are copied
    // and their braces noted on the way.
    const char* Word(bool upcase = true) {
        int i = text.position;
        while (i < text.size && Blank(text.data[i])) {
            if (text.data[i] == '\r') text.lineCount++;
            i++;
        }
        const int start = i;
        int n = 0;
        bool zero = false;
        quoted = opens = closes = false;
        while (i < text.size && !Blank(text.data[i])) {
            char c = text.data[i++];
            quoted = quoted || c == '"' || c == '\'' || c == '\\';
            if (n >= (int)sizeof word - 1) continue;
            zero = zero || c == 0;
            opens = opens || (!zero && c == '{');
            closes = closes || (!zero && c == '}');
            if (upcase && c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
            word[n++] = c;
        }
        word[n] = 0;
        text.position = i;
        if (quoted) {
            // Cleaning reads the quotes and escapes of the word as it stands in the file.
            std::memcpy(word, text.data + start, (size_t)n);
            Clean(word);
            if (upcase) RSScript::rs_str_upcase(word);
            opens = std::strchr(word, '{') != nullptr;
            closes = std::strchr(word, '}') != nullptr;
        }
        return word;
    }
    bool End() const { return text.position >= text.size; }
    // The rest of the current line, blank-cleaned.
    const char* Line() {
        line[0] = 0;
        text.GetS(line, sizeof line);
        Clean(line);
        return line;
    }
    // rs_str_clean's result: blanks outside quotes and line ends dropped, escapes read. Text
    // without quotes or escapes (nearly every line of a model) is cleaned in place, without the
    // general routine's copies.
    void Clean(char* s) {
        if (std::strpbrk(s, "\"'\\")) {
            script.rs_str_clean(s);
            return;
        }
        char* d = s;
        for (const char* c = s; *c; c++)
            if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') *d++ = *c;
        *d = 0;
    }
    // Lines until one holds c.
    void LinesUntil(char c) {
        while (!End() && !std::strchr(Line(), c)) {
        }
    }
    // Words until `keyword` (true) or until the block the reading stands in closes (false).
    bool FindInBlock(const char* keyword) {
        int depth = 1;
        while (!End()) {
            bool found;
            if (!NextIs(keyword, found)) break;
            if (found) return true;
            if (closes) depth--;
            if (opens) depth++;
            if (depth <= 0) return false;
        }
        return false;
    }
    // Words until `keyword` wherever it lies.
    bool Find(const char* keyword) {
        while (!End()) {
            bool found;
            NextIs(keyword, found);
            if (found) return true;
        }
        return false;
    }

private:
    // The next word compared with an upper-case keyword, as Word() and strcmp would compare them;
    // false for the empty word at the end of the text. Words that cleaning leaves as they stand
    // (no quote, escape or zero byte) and that fit the word buffer are compared where they stand
    // in the text, without being copied (`word` keeps what it held): the searches walk whole mesh
    // blocks.
    bool NextIs(const char* keyword, bool& found) {
        static const auto kinds = [] {
            std::array<unsigned char, 256> k{};  // 0 plain, 1 blank, 2 brace, 3 read by Word()
            for (unsigned char c : {'\t', '\n', ' ', '\r'}) k[c] = 1;
            k['{'] = k['}'] = 2;
            for (unsigned char c : {'"', '\'', '\\', '\0'}) k[c] = 3;
            return k;
        }();
        int i = text.position;
        while (i < text.size && Blank(text.data[i])) {
            if (text.data[i] == '\r') text.lineCount++;
            i++;
        }
        const int start = i;
        bool open = false, close = false;
        for (; i < text.size; i++) {
            const unsigned char c = (unsigned char)text.data[i];
            const unsigned char kind = kinds[c];
            if (kind == 0) continue;
            if (kind == 1) break;
            if (kind == 3) break;
            open = open || c == '{';
            close = close || c == '}';
        }
        const int n = i - start;
        if ((i < text.size && kinds[(unsigned char)text.data[i]] == 3) || n >= (int)sizeof word) {
            text.position = start;
            const char* w = Word();
            found = std::strcmp(w, keyword) == 0;
            return *w != 0;
        }
        text.position = i;
        quoted = false;
        opens = open;
        closes = close;
        found = n == (int)std::strlen(keyword);
        for (int k = 0; k < n && found; k++) {
            char c = text.data[start + k];
            if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
            found = c == keyword[k];
        }
        return n > 0;
    }

public:
    VirtualTextFile text;
    RSScript script;
    char word[1024];
    bool quoted = false, opens = false, closes = false;  // of the last word: quotes, '{', '}'
    char line[1024];
};

struct XMesh {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 2>> texels;
    struct Triangle {
        int v[3];
        int face;  // the file's face it comes from
        int material;
    };
    std::vector<Triangle> triangles;
};

// Lines of values, stopping at the end of the text: a count never sizes anything by itself.
int Count(XText& x) {
    int n = 0;
    return ScanInt(x.Line(), n) && n > 0 ? n : 0;
}

// Numbers separated by the given characters (one fewer than the numbers), as sscanf reads the
// form "%d;%d,%d,%d;" for ";,,": the count read before the first that fails; the others keep
// their values.
template <class T>
int Fields(const char* s, const char* separators, T* out, int n) {
    auto scan = [](const char* at, T& v) {
        if constexpr (std::is_same<T, int>::value) return ScanInt(at, v);
        else return ScanFloat(at, v);
    };
    int read = 0;
    for (; read < n; read++) {
        if (read > 0) {
            if (*s != separators[read - 1]) break;
            s++;
        }
        if (!(s = scan(s, out[read]))) break;
    }
    return read;
}

// Reads one Mesh block standing after its keyword; returns with the reading after the block's
// closing brace. Textures found for its materials are added to the model.
void ReadMesh(XText& x, BASIC3D* model, const CMatrix& placement, int& meshes, int& textures) {
    char name[128] = "OBJ";
    const char* first = x.Word(false);
    if (std::strchr(first, '{')) {
        x.Line();
    } else {
        CopyUtf8(name, sizeof name, first);
        x.LinesUntil('{');
    }
    XMesh m;
    const int n = Count(x);
    for (int i = 0; i < n && !x.End(); i++) {
        std::array<float, 3> p = {0, 0, 0};
        Fields(x.Line(), ";;", p.data(), 3);
        m.positions.push_back(p);
    }
    // Texture coordinates may follow the faces: looked for ahead, then back.
    x.text.SetMark();
    if (x.FindInBlock("MESHTEXTURECOORDS")) {
        x.Line();
        x.Line();
        for (int i = 0; i < n && !x.End(); i++) {
            std::array<float, 2> t = {0, 0};
            Fields(x.Line(), ";", t.data(), 2);
            m.texels.push_back(t);
        }
    }
    x.text.ToMark();
    const int faces = Count(x);
    const int vertexCount = (int)m.positions.size();
    auto inside = [&](const int* v, int k) {
        for (int i = 0; i < k; i++)
            if (v[i] < 0 || v[i] >= vertexCount) return false;
        return true;
    };
    int faceLines = 0;
    for (int k = 0; k < faces && !x.End(); k++, faceLines++) {
        const char* l = x.Line();
        // The face's corner count, then its corners.
        int c[5] = {0, 0, 0, 0, 0};
        const int* v = c + 1;
        // Faces naming a vertex the mesh does not have are dropped.
        // The corners keep the file's order: mirrored into right-handed axes (X_Load), the
        // file's faces wind as the scene's do.
        if (l[0] == '3' && Fields(l, ";,,", c, 4) == 4 && inside(v, 3)) {
            m.triangles.push_back({{v[0], v[1], v[2]}, k, 0});
        } else if (l[0] == '4' && Fields(l, ";,,,", c, 5) == 5 && inside(v, 4)) {
            m.triangles.push_back({{v[0], v[1], v[2]}, k, 0});
            m.triangles.push_back({{v[0], v[2], v[3]}, k, 0});
        } else {
            // Five or more corners, concave ones too, by ear clipping in the polygon's plane
            // (such faces were dropped).
            char* end = nullptr;
            const long n = std::strtol(l, &end, 10);
            if (n < 5 || n > 4096 || !end || *end != ';') continue;
            std::vector<int> corners;
            const char* at = end + 1;
            while ((long)corners.size() < n) {
                const long i = std::strtol(at, &end, 10);
                if (end == at || i < 0 || i >= vertexCount) break;
                corners.push_back((int)i);
                at = end + (*end == ',' ? 1 : 0);
            }
            if ((long)corners.size() != n) continue;
            std::vector<CVector> outline;
            for (int i : corners) outline.push_back(CVector{m.positions[(size_t)i][0], m.positions[(size_t)i][1], m.positions[(size_t)i][2]});
            for (const auto& t : TriangulatePolygon(outline))
                m.triangles.push_back({{corners[(size_t)t[0]], corners[(size_t)t[1]], corners[(size_t)t[2]]}, k, 0});
        }
    }
    // The block's end, then its material list (looked for from the face lines).
    x.text.SetMark();
    x.FindInBlock("");
    const int blockEnd = x.text.position, blockEndLine = x.text.lineCount;
    x.text.ToMark();
    if (x.FindInBlock("MESHMATERIALLIST")) {
        x.LinesUntil('{');
        const int materials = Count(x);
        x.Line();
        std::vector<int> index((size_t)std::max(faces, 0), 0);
        for (int k = 0; k < faces && !x.End(); k++) ScanInt(x.Line(), index[(size_t)k]);
        for (auto& t : m.triangles) t.material = index[(size_t)t.face] + textures;
        // The k-th file name found belongs to the k-th material, wherever it lies.
        for (int k = 0; k < materials; k++) {
            if (!x.Find("TEXTUREFILENAME")) break;
            const char* l = "";
            while (!x.End() && !std::strchr(l = x.Line(), '"')) {
            }
            const char* open = std::strchr(l, '"');
            if (!open) break;
            const char* close = std::strchr(open + 1, '"');
            const std::string file(open + 1, close ? (size_t)(close - open - 1) : std::strlen(open + 1));
            ADD2BASIC3DMATERIAL(model, textures++, file.c_str());
        }
    }
    x.text.position = blockEnd;
    x.text.lineCount = blockEndLine;
    // The text ended before the vertex or face lines the block states (a file cut short): the
    // lines read would pass for the whole mesh.
    if ((int)m.positions.size() < n || faceLines < faces) {
        POK_INFO("The X file is cut short: its last mesh is left out.");
        return;
    }
    if (m.positions.empty() || m.triangles.empty()) return;  // nothing to show

    CObject3D* o = new CObject3D;
    // Uncleared (kept arrays of an earlier model where there are any): every record is cleared
    // whole below. Cleared first, a large mesh's arrays were made anew at every read, their
    // pages cleared by the system and then again here.
    if (!o->InitUncleared((int)m.positions.size(), (int)m.triangles.size())) {
        delete o;
        return;
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        std::memset(static_cast<void*>(&v), 0, sizeof v);
        const auto& p = m.positions[(size_t)i];
        v.Stok.Init(p[0], p[1], p[2]);
        if ((size_t)i < m.texels.size()) v.Map.Init(m.texels[(size_t)i][0], m.texels[(size_t)i][1]);
        v.Diffuse.Init(1, 1, 1, 1);
    }
    for (int f = 0; f < o->nFaces; f++) {
        CFace& d = o->Faces[f];
        std::memset(static_cast<void*>(&d), 0, sizeof d);
        const auto& t = m.triangles[(size_t)f];
        d.Init(t.v[0], t.v[1], t.v[2]);
        d.nT = (short)t.material;
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->SetFaces();
    o->CalculateNormals(-1);
    if (std::strlen(name) <= 2) std::snprintf(name, sizeof name, "OBJECT");
    char stored[sizeof o->Name];
    std::snprintf(stored, sizeof stored, "%.*s_%d", (int)Utf8Fit(name, 100), name, meshes);
    std::snprintf(o->Name, sizeof o->Name, "%s", stored);
    ADD2BASIC3D(model, meshes, stored, o, placement);
    meshes++;
    o->Free();
    delete o;
}

}  // namespace

CMatrix GetTransform(const char* text) {
    CMatrix m;
    m.Id();
    float e[16];
    for (int i = 0; i < 16; i++) e[i] = m.m[i / 4][i % 4];
    // A short word leaves the identity's values in the elements it does not reach.
    Fields(text, ",,,,,,,,,,,,,,,", e, 16);
    for (int i = 0; i < 16; i++) m.m[i / 4][i % 4] = e[i];
    return m;
}

void X_Load(const char* path, BASIC3D* model) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return;
    char head[13] = {0};
    const size_t got = std::fread(head, 1, 12, f);
    std::fclose(f);
    for (size_t i = 0; i < got; i++)
        if (!head[i]) head[i] = ' ';
    // Binary and compressed files ("bin", "bzip", "tzip" formats) are not text.
    if (std::strstr(head, "bin") || std::strstr(head, "zip")) {
        POK_INFO("Binary format of .X files not supported.");
        return;
    }
    XText x(path);
    if (std::strcmp(x.Word(false), "xof") != 0) return;
    x.Word();
    CMatrix levels[X_LEVELS];
    int depth = 0, meshes = 0, textures = 0;
    auto open = [&]() {
        if (depth < X_LEVELS) levels[depth].Id();
        depth++;
    };
    while (!x.End()) {
        const char* w = x.Word();
        if (!*w) break;
        if (std::strcmp(w, "TEMPLATE") == 0) {
            x.LinesUntil('}');
        } else if (x.quoted ? HoldsOutsideQuotes(w, '}') : x.closes) {
            if (depth > 0) depth--;
        } else if (std::strcmp(w, "FRAMETRANSFORMMATRIX") == 0) {
            while (!x.End() && !std::strchr(x.Word(), '{')) {
            }
            const CMatrix m = GetTransform(x.Word());
            if (depth >= 1 && depth <= X_LEVELS) levels[depth - 1] = m;
            open();
        } else if (std::strcmp(w, "FRAME") == 0) {
            while (!x.End() && !std::strchr(x.Word(), '{')) {
            }
            open();
        } else if (std::strcmp(w, "MESH") == 0) {
            // Innermost frame first: a vertex meets its own frame's matrix before its parents'.
            CMatrix placement;
            placement.Id();
            for (int l = std::min(depth, X_LEVELS) - 1; l >= 0; l--) placement = placement * levels[l];
            // DirectX is left-handed: z negated gives the right-handed, y-up points the import
            // turns into the scene's axes (read as they stood, every model came in mirrored).
            CMatrix mirror;
            mirror.Id();
            mirror.m[2][2] = -1.0f;
            placement = placement * mirror;
            ReadMesh(x, model, placement, meshes, textures);
        } else if (x.quoted ? HoldsOutsideQuotes(w, '{') : x.opens) {
            open();
        }
    }
}
