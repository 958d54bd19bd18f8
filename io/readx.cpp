// The DirectX .x reader in its text form (X_Load, io/readers.h): frames only as far as they
// place meshes; from each Mesh the positions, texture coordinates, triangles and quads, material
// indices and texture file names. Normals, colours, animation sets and every other block are
// skipped. The layout read is the one of the system's own writer and of the common exporters:
// one value group per line and a frame matrix as one word.
#include "io/readx.h"

#include "core/messages.h"
#include "io/add2basic3d.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "script/reader_script.h"
#include "script/virtualtextfile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
        std::string lines;
        lines.reserve((size_t)text.size + (size_t)text.size / 8 + 1);
        for (int i = 0; i < text.size; i++) {
            if (text.data[i] == '\r') continue;
            if (text.data[i] == '\n') lines += '\r';
            lines += text.data[i];
        }
        lines += '\n';
        std::free(text.data);
        text.data = (char*)std::malloc(lines.size() + 1);
        std::memcpy(text.data, lines.c_str(), lines.size() + 1);
        text.size = (int32_t)lines.size();
        text.position = 0;
    }
    ~XText() { text.Free(); }
    XText(const XText&) = delete;
    XText& operator=(const XText&) = delete;

    // The next word, blank-cleaned (and upper-cased when asked); empty at the end of the text.
    // The character that ends the word is left for the line reader.
    const char* Word(bool upcase = true) {
        int i = text.position;
        while (i < text.size && Blank(text.data[i])) {
            if (text.data[i] == '\r') text.lineCount++;
            i++;
        }
        int n = 0;
        while (i < text.size && !Blank(text.data[i])) {
            if (n < (int)sizeof word - 1) word[n++] = text.data[i];
            i++;
        }
        word[n] = 0;
        text.position = i;
        Clean(word);
        if (upcase) RSScript::rs_str_upcase(word);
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
            const char* w = Word();
            if (!*w) break;
            if (std::strcmp(w, keyword) == 0) return true;
            if (std::strchr(w, '}')) depth--;
            if (std::strchr(w, '{')) depth++;
            if (depth <= 0) return false;
        }
        return false;
    }
    // Words until `keyword` wherever it lies.
    bool Find(const char* keyword) {
        while (!End())
            if (std::strcmp(Word(), keyword) == 0) return true;
        return false;
    }

    VirtualTextFile text;
    RSScript script;
    char word[1024];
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
    return std::sscanf(x.Line(), "%d;", &n) == 1 && n > 0 ? n : 0;
}

// Reads one Mesh block standing after its keyword; returns with the reading after the block's
// closing brace. Textures found for its materials are added to the model.
void ReadMesh(XText& x, BASIC3D* model, const CMatrix& placement, int& meshes, int& textures) {
    char name[128] = "OBJ";
    const char* first = x.Word(false);
    if (std::strchr(first, '{')) {
        x.Line();
    } else {
        std::snprintf(name, sizeof name, "%.127s", first);
        x.LinesUntil('{');
    }
    XMesh m;
    const int n = Count(x);
    for (int i = 0; i < n && !x.End(); i++) {
        std::array<float, 3> p = {0, 0, 0};
        std::sscanf(x.Line(), "%f;%f;%f;", &p[0], &p[1], &p[2]);
        m.positions.push_back(p);
    }
    // Texture coordinates may follow the faces: looked for ahead, then back.
    x.text.SetMark();
    if (x.FindInBlock("MESHTEXTURECOORDS")) {
        x.Line();
        x.Line();
        for (int i = 0; i < n && !x.End(); i++) {
            std::array<float, 2> t = {0, 0};
            std::sscanf(x.Line(), "%f;%f;", &t[0], &t[1]);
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
    for (int k = 0; k < faces && !x.End(); k++) {
        const char* l = x.Line();
        int count = 0, v[4] = {0, 0, 0, 0};
        // Faces naming a vertex the mesh does not have are dropped.
        if (l[0] == '3' && std::sscanf(l, "%d;%d,%d,%d;", &count, &v[0], &v[1], &v[2]) == 4 && inside(v, 3)) {
            m.triangles.push_back({{v[0], v[2], v[1]}, k, 0});
        } else if (l[0] == '4' && std::sscanf(l, "%d;%d,%d,%d,%d;", &count, &v[0], &v[1], &v[2], &v[3]) == 5 &&
                   inside(v, 4)) {
            m.triangles.push_back({{v[0], v[2], v[1]}, k, 0});
            m.triangles.push_back({{v[0], v[3], v[2]}, k, 0});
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
        for (int k = 0; k < faces && !x.End(); k++) std::sscanf(x.Line(), "%d", &index[(size_t)k]);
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
    if (m.positions.empty() || m.triangles.empty()) return;  // nothing to show

    CObject3D* o = new CObject3D;
    if (!o->Init((int)m.positions.size(), (int)m.triangles.size())) {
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
    std::snprintf(stored, sizeof stored, "%.100s_%d", name, meshes);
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
    std::sscanf(text, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f;;", &e[0], &e[1], &e[2], &e[3], &e[4], &e[5],
                &e[6], &e[7], &e[8], &e[9], &e[10], &e[11], &e[12], &e[13], &e[14], &e[15]);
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
        } else if (HoldsOutsideQuotes(w, '}')) {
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
            ReadMesh(x, model, placement, meshes, textures);
        } else if (HoldsOutsideQuotes(w, '{')) {
            open();
        }
    }
}
