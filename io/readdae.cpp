// Collada reader (io/readdae.h): the prepared copy, the scanner rules, the document pass with its
// materials and textures, the geometry of <mesh> elements, skins and the joint tree.
#include "io/readdae.h"

#include "animation/bones/tree.h"
#include "image/dispatch.h"
#include "io/basic3d.h"
#include "io/polygon.h"
#include "io/readers.h"
#include "io/scannumbers.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <type_traits>
#include <vector>

DAE_MATERIAL daeMaterials[DAE_TABLE];
int nb_daeMaterials = 0;
CMatrix daeMs[DAE_TABLE];

namespace {

// The inverse bind matrices start as identities; later files keep what earlier ones left.
const bool daeMsReady = [] {
    for (CMatrix& m : daeMs) m.Id();
    return true;
}();

constexpr int NAME = 64;
constexpr int SLOTS = 8;  // sources per mesh

// The document's up axis (<up_axis>). A Z-up file point (x, y, z) becomes (x, -z, y), a turn of
// -90 degrees about X that stands its z on the system's up (-y). A Y-up file gets the turn that
// stands its y there, (x, -y, -z), and an X-up file (y, -x, z): both keep the winding, and a Y-up
// model (the common case) no longer comes in lying on its back.
enum class Up { X, Y, Z };
Up daeUp = Up::Z;

// The document's length unit in metres (<unit meter="0.01"/> of its asset): positions and joints
// are scaled by it, as other readers scale them (a centimetre duck came in 100 times too large).
// The first <unit> counts (later ones belong to the assets of elements); a value that is no
// positive number is 1, and a comma stands for the decimal point ("0,010000", as some exporters
// write it).
float UnitOf(const char* line) {
    const char* at = std::strstr(line, "meter=");
    const char* q = at ? std::strchr(at, '"') : nullptr;
    if (!q) return 1.0f;
    char number[64];
    size_t n = 0;
    for (const char* c = q + 1; *c && *c != '"' && n < sizeof number - 1; c++) number[n++] = *c == ',' ? '.' : *c;
    number[n] = 0;
    char* end;
    const double v = std::strtod(number, &end);
    return end != number && std::isfinite(v) && v > 1e-9 && v < 1e9 ? (float)v : 1.0f;
}

CVector Turned(float x, float y, float z) {
    CVector p;
    if (daeUp == Up::Y) p.Init(x, -y, -z);
    else if (daeUp == Up::X) p.Init(y, -x, z);
    else p.Init(x, -z, y);
    return p;
}

// The file's point of a turned one.
CVector Unturned(const CVector& p) {
    CVector f;
    if (daeUp == Up::Y) f.Init(p.x, -p.y, -p.z);
    else if (daeUp == Up::X) f.Init(-p.y, p.x, p.z);
    else f.Init(p.x, p.z, -p.y);
    return f;
}

struct Name64 {
    char s[NAME];
};
Name64 daeNamesGeo[DAE_TABLE];
int nb_daeNamesGeo = 0;
Name64 sid_daeNamesBones[DAE_TABLE];
int nb_sid_daeNamesBones = 0;
Name64 daeNamesBones[DAE_TABLE];

void Copy(char* to, size_t size, const std::string& s) { std::snprintf(to, size, "%s", s.c_str()); }

bool Has(const char* s, const char* key) { return std::strstr(s, key) != nullptr; }

// Value of the attribute whose name's letters first occur in text (also inside another value).
std::string Attr(const char* text, const char* name) {
    const char* at = std::strstr(text, name);
    const char* v = at ? str_guil(at) : nullptr;
    return v ? v : "";
}

std::string Guil(const char* text) {
    const char* v = str_guil(text);
    return v ? v : "";
}

// Characters after the first '>' up to the next '<' or the end of the line.
std::string ElementText(const char* line) {
    const char* gt = std::strchr(line, '>');
    if (!gt) return "";
    std::string s = gt + 1;
    const size_t lt = s.find('<');
    if (lt != std::string::npos) s.resize(lt);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

int Lookup(const Name64* table, int count, const std::string& name) {
    for (int i = 0; i < count; i++)
        if (name == table[i].s) return i;
    return -1;
}

// The last offset="k" (k 0 to 7) a line holds, -1 without.
int Offset(const char* line) {
    int found = -1;
    for (int k = 0; k < 8; k++) {
        char key[24];
        std::snprintf(key, sizeof key, "offset=\"%d\"", k);
        if (Has(line, key)) found = k;
    }
    return found;
}

// The prepared copy, held in memory, read as stdio would read it from a file: lines as fgets
// gives them (at most 1,023 characters, through the line feed) and words as "%1023s" scans them.
class Text {
public:
    std::string data;
    size_t at = 0;
    char line[1024] = {0};
    char word[1024] = {0};
    bool angled = false;  // the word holds a '<'

    bool Line() {
        if (!Gets(line, sizeof line)) {
            line[0] = 0;
            return false;
        }
        return true;
    }
    bool Word() {
        while (at < data.size() && ScanBlank(data[at])) at++;
        size_t n = 0;
        angled = false;
        while (at < data.size() && !ScanBlank(data[at]) && n < sizeof word - 1) {
            angled = angled || data[at] == '<';
            word[n++] = data[at++];
        }
        word[n] = 0;
        return n > 0;
    }
    // The rest of the current line.
    std::string Rest() {
        char b[1024];
        if (!Gets(b, sizeof b)) return "";
        return b;
    }

    // A number list whose opening tag stands in the current word, up to the word holding
    // `closing` (or the end of the text), into out (emptied first, its room kept).
    template <class T>
    std::vector<T> Numbers(const char* closing) {
        std::vector<T> out;
        Numbers(closing, out);
        return out;
    }
    template <class T>
    void Numbers(const char* closing, std::vector<T>& out) {
        out.clear();
        auto add = [&](double v) {
            // Indices and counts no int holds become -1, which the lists drop as any negative.
            if (std::is_integral<T>::value && !(v > -2147483648.0 && v < 2147483648.0)) v = -1;
            out.push_back((T)v);
        };
        auto take = [&](const char* s) {
            double v;
            if (*s && ScanDouble(s, v)) add(v);
        };
        auto part = [&](char* s) {
            if (char* lt = std::strchr(s, '<')) *lt = 0;
            take(s);
        };
        while (!std::strchr(word, '>'))
            if (!Word()) return;
        char* after = std::strchr(word, '>') + 1;
        const bool closed = Has(after, closing);
        part(after);
        if (closed) return;
        // A word without '<' holds no tag: a number as it stands. A plain number at the start of
        // a word is read where it stands in the text: the word's value is that number's (what
        // follows it in the word, as the ",920870" of a decimal comma, is not read), unless the
        // word holds a '<' or is longer than Word() takes at once.
        const char* const text = data.c_str();
        const size_t size = data.size();
        for (;;) {
            while (at < size && ScanBlank(data[at])) at++;
            const char* s = text + at;
            double v;
            const char* e = at < size ? ScanPlainDouble(s, v) : nullptr;
            if (e && e - s < (ptrdiff_t)sizeof word) {
                size_t w = (size_t)(e - text);
                const size_t most = at + sizeof word - 1;
                while (w < size && w < most && !ScanBlank(text[w]) && text[w] != '<') w++;
                if (w == size || ScanBlank(text[w])) {
                    add(v);
                    at = w;
                    continue;
                }
            }
            if (!Word()) break;
            if (!angled) {
                take(word);
                continue;
            }
            const bool last = Has(word, closing);
            part(word);
            if (last) break;
        }
    }

private:
    // fgets: false at the end of the text, when nothing is left to read.
    bool Gets(char* into, size_t size) {
        if (at >= data.size()) return false;
        size_t n = 0;
        while (at < data.size() && n < size - 1) {
            const char c = data[at++];
            into[n++] = c;
            if (c == '\n') break;
        }
        into[n] = 0;
        return true;
    }
};

// ------------------------------------------------------------------------ one load's state
struct Image {
    std::string id, file;
    int effect = -1;
};
struct Effect {
    std::string id, image;
};

struct Load {
    Text t;
    BASIC3D* model = nullptr;
    bool started = false, stop = false, scene = false;
    bool unitRead = false;
    float unit = 1.0f;
    int counter = 0;
    bool skinned[DAE_SKINNED] = {};
    std::vector<Image> images;
    std::vector<Effect> effects;
    std::string geometryName;
    int material = 0;
};

// The object as the mesh entry of that key, named as the object: a plain mesh at the origin.
BASIC3D_Mesh* Store(BASIC3D* model, int key, CObject3D* o) {
    BASIC3D_Mesh* m = model->MeshWithKey(key);
    if (m->object) {
        m->object->Free();
        delete m->object;
    }
    m->object = o;
    std::free(m->name);
    m->name = BASIC3D_CopyText(o->Name);
    m->flags = 1;
    m->parent = -1;
    m->fileIndex = key;
    m->position.Init(0, 0, 0);
    m->rotation.Init(1, 0, 0, 0);
    m->scale.Init(1, 1, 1);
    return m;
}

// ------------------------------------------------------------------------ geometry
struct Slot {
    std::string id;
    std::vector<float> values;
    int stride = 1;
};

struct Face {
    int v[3];
    std::array<float, 2> uv[3];
    int material;
};

struct MeshReader {
    Load& L;
    Slot slots[SLOTS];
    int slot = 0;
    std::vector<std::string> vertexInputs;
    std::vector<std::array<float, 3>> positions;
    bool copied = false;
    std::vector<std::array<float, 2>> texels;
    bool texelList = false;
    int texelOffset = -1;
    int stride = 0;
    std::vector<Face> faces;
    std::vector<int> list;  // the current <p> list (its room kept from list to list)

    explicit MeshReader(Load& l) : L(l) {}

    // The highest-numbered slot whose id occurs in the line, -1 when none.
    int SlotIn(const std::string& line) const {
        int found = -1;
        for (int s = 0; s < SLOTS; s++)
            if (!slots[s].id.empty() && line.find(slots[s].id) != std::string::npos) found = s;
        return found;
    }
    void TexelsFrom(int s) {
        const Slot& q = slots[s];
        const size_t st = (size_t)std::max(q.stride, 1);
        texels.clear();
        for (size_t i = 0; i < q.values.size() / st; i++)
            texels.push_back({q.values[i * st], i * st + 1 < q.values.size() ? q.values[i * st + 1] : 0.0f});
        texelList = true;
    }

    // A material or input word of a primitive list; true when it was one.
    bool Input() {
        if (Has(L.t.word, "material") && !Has(L.t.word, "<input")) {
            const std::string m = Guil(L.t.word);
            if (!m.empty()) L.material = daeGetMat(m.c_str());
            return true;
        }
        if (!Has(L.t.word, "<input")) return false;
        const std::string rest = L.t.Rest();
        if (Has(rest.c_str(), "VERTEX") && !copied) {
            const Slot& p = slots[0];
            const size_t st = (size_t)std::max(p.stride, 1);
            for (size_t i = 0; i < p.values.size() / st; i++) {
                auto at = [&](size_t k) { return i * st + k < p.values.size() ? p.values[i * st + k] : 0.0f; };
                positions.push_back({at(0), at(1), at(2)});
            }
            copied = true;
        }
        const int offset = Offset(rest.c_str());
        if (Has(rest.c_str(), "TEXCOORD") && !texelList && offset >= 0) {
            const int s = SlotIn(rest);
            TexelsFrom(s < 0 ? 0 : s);
            texelOffset = offset;
        }
        if (offset >= 0) stride = offset + 1;
        return true;
    }

    // At a "<p>" word with no texture list yet: a TEXCOORD input of the vertices element gives
    // every corner the coordinates of its vertex index. The index stride stays the one the
    // primitive's inputs give (forcing it to 1 there read lists of vertex and normal indices as
    // vertices only).
    void VertexTexels() {
        if (texelList) return;
        for (const std::string& in : vertexInputs) {
            if (!Has(in.c_str(), "TEXCOORD")) continue;
            const int s = SlotIn(in);
            if (s >= 0) {
                TexelsFrom(s);
                texelOffset = 0;
            }
            break;
        }
    }

    std::array<float, 2> Texel(const std::vector<int>& idx, size_t run) const {
        if (!texelList || texelOffset < 0) return {0, 0};
        const size_t at = run + (size_t)texelOffset;
        if (at >= idx.size()) return {0, 0};
        const int t = idx[at];
        if (t < 0 || t >= (int)texels.size()) return {0, 0};
        return texels[(size_t)t];
    }

    // Stores (a, c, b) of the corners starting at the runs of a, b and c.
    void Triangle(const std::vector<int>& idx, size_t ra, size_t rb, size_t rc) {
        if (rc >= idx.size() || rb >= idx.size()) return;
        Face f;
        f.v[0] = idx[ra];
        f.v[1] = idx[rc];
        f.v[2] = idx[rb];
        f.uv[0] = Texel(idx, ra);
        f.uv[1] = Texel(idx, rc);
        f.uv[2] = Texel(idx, rb);
        f.material = L.material;
        faces.push_back(f);
    }

    // A polygon of c corners whose runs start at `run`, stride s apart: triangles and quads as
    // always, five or more corners (concave ones too) by ear clipping in their plane (they were
    // dropped).
    void Polygon(const std::vector<int>& idx, size_t run, size_t s, int c) {
        if (c == 3 || c == 4) Triangle(idx, run, run + s, run + 2 * s);
        if (c == 4) Triangle(idx, run, run + 2 * s, run + 3 * s);
        if (c < 5 || run + (size_t)c * s > idx.size()) return;
        std::vector<CVector> outline;
        for (int k = 0; k < c; k++) {
            const int v = idx[run + (size_t)k * s];
            const std::array<float, 3> q = v >= 0 && v < (int)positions.size() ? positions[(size_t)v] : std::array<float, 3>{0, 0, 0};
            outline.push_back(CVector{q[0], q[1], q[2]});
        }
        for (const auto& t : TriangulatePolygon(outline))
            Triangle(idx, run + (size_t)t[0] * s, run + (size_t)t[1] * s, run + (size_t)t[2] * s);
    }

    void Source() {
        L.t.Word();
        Slot& s = slots[std::min(slot, SLOTS - 1)];
        if (slot < SLOTS && Has(L.t.word, "id=")) s.id = Attr(L.t.word, "id");
        while (L.t.Word() && !Has(L.t.word, "</source>")) {
            if (Has(L.t.word, "<float_array")) {
                std::vector<float> v = L.t.Numbers<float>("</float_array>");
                if (slot < SLOTS) s.values = std::move(v);
            } else if (Has(L.t.word, "<accessor")) {
                const std::string rest = L.t.Rest();
                int st = 1;
                for (int k : {2, 3, 4, 16}) {
                    char key[16];
                    std::snprintf(key, sizeof key, "stride=\"%d\"", k);
                    if (Has(rest.c_str(), key)) st = k;
                }
                if (slot < SLOTS) s.stride = st;
                slot++;
            }
        }
    }

    void Triangles() {
        while (L.t.Word() && !Has(L.t.word, "</mesh>")) {
            if (Input()) continue;
            if (!Has(L.t.word, "<p>")) continue;
            VertexTexels();
            L.t.Numbers<int>("</p>", list);
            const std::vector<int>& idx = list;
            if (stride <= 0) continue;  // no input gave an offset: an empty list
            const size_t s = (size_t)stride;
            faces.reserve(faces.size() + idx.size() / (3 * s));
            for (size_t run = 0; run + 3 * s <= idx.size(); run += 3 * s) Triangle(idx, run, run + s, run + 2 * s);
        }
    }

    // Strips and fans: each <p> list is one, cut into its triangles (every second triangle of a
    // strip turned back to the winding of the first).
    void Strips(bool fan) {
        while (L.t.Word() && !Has(L.t.word, "</mesh>")) {
            if (Input()) continue;
            if (!Has(L.t.word, "<p>")) continue;
            VertexTexels();
            L.t.Numbers<int>("</p>", list);
            const std::vector<int>& idx = list;
            if (stride <= 0) continue;
            const size_t s = (size_t)stride, n = idx.size() / s;
            for (size_t k = 0; k + 2 < n; k++) {
                if (fan) Triangle(idx, 0, (k + 1) * s, (k + 2) * s);
                else if (k % 2 == 0) Triangle(idx, k * s, (k + 1) * s, (k + 2) * s);
                else Triangle(idx, (k + 1) * s, k * s, (k + 2) * s);
            }
        }
    }

    // Only the first polygons group is read.
    void Polygons() {
        while (L.t.Word() && !Has(L.t.word, "</polygons>") && !Has(L.t.word, "</mesh>")) {
            if (Input()) continue;
            if (!Has(L.t.word, "<p>")) continue;
            VertexTexels();
            L.t.Numbers<int>("</p>", list);
            const std::vector<int>& idx = list;
            if (stride <= 0) continue;
            const size_t s = (size_t)stride, n = idx.size() / s;
            Polygon(idx, 0, s, (int)std::min(n, (size_t)1 << 20));
        }
        SkipToEnd();
    }

    // Every polygon advances by its own count. Only the first list is read.
    void Polylist() {
        std::vector<int> counts;
        while (L.t.Word() && !Has(L.t.word, "<p>") && !Has(L.t.word, "</mesh>")) {
            if (Input()) continue;
            if (Has(L.t.word, "<vcount>")) counts = L.t.Numbers<int>("</vcount>");
        }
        if (Has(L.t.word, "<p>")) {
            VertexTexels();
            L.t.Numbers<int>("</p>", list);
            const std::vector<int>& idx = list;
            if (stride > 0) {
                const size_t s = (size_t)stride;
                faces.reserve(faces.size() + 2 * std::min(counts.size(), idx.size() / (3 * s)));
                size_t run = 0;
                for (int c : counts) {
                    if (c < 0 || run + (size_t)c * s > idx.size()) break;
                    Polygon(idx, run, s, c);
                    run += (size_t)c * s;
                }
            }
        }
        SkipToEnd();
    }

    void SkipToEnd() {
        while (!Has(L.t.word, "</mesh>") && L.t.Word()) {
        }
    }

    void Read() {
        int kind = 0;  // 1 triangles (strips and fans too), 2 polygons, 3 polygon lists
        while (L.t.Word() && !Has(L.t.word, "</mesh>")) {
            if (Has(L.t.word, "<source")) {
                Source();
            } else if (Has(L.t.word, "<vertices")) {
                while (L.t.Word() && !Has(L.t.word, "</vertices>"))
                    if (Has(L.t.word, "<input") && vertexInputs.size() < SLOTS) vertexInputs.push_back(L.t.Rest());
            } else if (Has(L.t.word, "<triangles")) {
                kind = 1;
                Triangles();
                break;
            } else if (Has(L.t.word, "<tristrips") || Has(L.t.word, "<trifans")) {
                kind = 1;
                Strips(Has(L.t.word, "<trifans"));
                break;
            } else if (Has(L.t.word, "<polygons")) {
                kind = 2;
                Polygons();
                break;
            } else if (Has(L.t.word, "<polylist")) {
                kind = 3;
                Polylist();
                break;
            }
        }
        Finish(kind);
    }

    void Finish(int kind) {
        // Faces naming a vertex the mesh does not have are dropped.
        const int nv = (int)positions.size();
        std::vector<Face>& kept = faces;
        kept.erase(std::remove_if(kept.begin(), kept.end(),
                                  [&](const Face& f) { return !std::all_of(f.v, f.v + 3, [&](int v) { return v >= 0 && v < nv; }); }),
                   kept.end());
        const int key = L.counter++;
        if (key >= 0 && key < DAE_SKINNED) L.skinned[key] = false;
        if (nv < 1 || kept.empty()) return;
        CObject3D* o = new CObject3D;
        if (!o->Init(nv, (int)kept.size())) {
            delete o;
            return;
        }
        for (int i = 0; i < nv; i++) {
            CVertex& v = o->Vertices[i];
            std::memset(static_cast<void*>(&v), 0, sizeof v);
            const auto& p = positions[(size_t)i];
            v.Stok = Turned(p[0], p[1], p[2]);
            v.Stok2.Init(p[0], p[1], p[2]);
            v.Diffuse.Init(1, 1, 1, 1);
        }
        for (size_t k = 0; k < kept.size(); k++) {
            CFace& d = o->Faces[k];
            std::memset(static_cast<void*>(&d), 0, sizeof d);
            const Face& f = kept[k];
            d.Init(f.v[0], f.v[1], f.v[2]);
            d.mp0.Init(f.uv[0][0], f.uv[0][1]);
            d.mp1.Init(f.uv[1][0], f.uv[1][1]);
            d.mp2.Init(f.uv[2][0], f.uv[2][1]);
            d.nT = (short)f.material;
        }
        o->SetFaces();
        if (kind != 1 || texelList) {
            // The split ends with the normals of its vertices.
            o->SetMappingVerticesFromFaces();
            // The split rebuilds the vertices from their positions: the file's own coordinates
            // come back from them.
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2 = Unturned(o->Vertices[i].Stok);
        } else {
            o->CalculateNormals(-1);
        }
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        Copy(o->Name, sizeof o->Name, L.geometryName);
        Store(L.model, key, o);
    }
};

// ------------------------------------------------------------------------ skins
// Sixteen numbers separated by blanks, as "%f %f ..." reads them.
bool Floats16(const char* s, float* f) {
    for (int i = 0; i < 16; i++)
        if (!(s = ScanFloat(s, f[i]))) return false;
    return true;
}

CMatrix Transposed16(const float* f) {
    CMatrix m;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = f[c * 4 + r];
    return m;
}

void ReadSkin(Load& L) {
    const std::string source = Attr(L.t.line, "source");
    const int key = source.size() > 1 ? Lookup(daeNamesGeo, nb_daeNamesGeo, source.substr(1)) : -1;
    std::vector<std::string> joints;
    std::vector<float> weights;
    std::vector<int> counts, pairs;
    CObject3D* o = nullptr;
    if (key >= 0) {
        if (key < DAE_SKINNED) L.skinned[key] = true;
        o = L.model->MeshWithKey(key)->object;
    }
    while (L.t.Word() && !Has(L.t.word, "</skin>")) {
        if (Has(L.t.word, "<bind_shape_matrix")) {
            std::string text = std::strchr(L.t.word, '>') ? std::strchr(L.t.word, '>') + 1 : "";
            text += " " + L.t.Rest();
            const size_t lt = text.find('<');
            if (lt != std::string::npos) text.resize(lt);
            float m[16];
            if (o && Floats16(text.c_str(), m))
                for (int i = 0; i < o->nVertices; i++) {
                    const CVector p = o->Vertices[i].Stok;
                    o->Vertices[i].Stok.Init(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
                                             m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                                             m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
                }
        } else if (Has(L.t.word, "<source")) {
            std::vector<float> floats;
            bool haveFloats = false;
            while (L.t.Word() && !Has(L.t.word, "</source>")) {
                if (Has(L.t.word, "<Name_array")) {
                    joints.clear();
                    auto add = [&](const char* s) {
                        std::string n = s;
                        const size_t lt = n.find('<');
                        if (lt != std::string::npos) n.resize(lt);
                        if (n.empty()) return;  // the closing tag on a line of its own
                        n.resize(std::min(n.size(), (size_t)NAME - 1));
                        joints.push_back(n);
                        if (Lookup(sid_daeNamesBones, nb_sid_daeNamesBones, n) < 0 && nb_sid_daeNamesBones < DAE_TABLE)
                            Copy(sid_daeNamesBones[nb_sid_daeNamesBones++].s, NAME, n);
                    };
                    while (!std::strchr(L.t.word, '>') && L.t.Word()) {
                    }
                    const char* gt = std::strchr(L.t.word, '>');
                    const bool closed = gt && Has(gt, "</Name_array>");
                    if (gt) add(gt + 1);
                    if (!closed)
                        while (L.t.Word()) {
                            const bool last = Has(L.t.word, "</Name_array>");
                            add(L.t.word);
                            if (last) break;
                        }
                } else if (Has(L.t.word, "<float_array")) {
                    floats = L.t.Numbers<float>("</float_array>");
                    haveFloats = true;
                } else if (Has(L.t.word, "<accessor") && haveFloats) {
                    const std::string rest = L.t.Rest();
                    if (!Has(rest.c_str(), "stride") || Has(rest.c_str(), "stride=\"1\"")) {
                        weights = floats;
                    } else if (Has(rest.c_str(), "stride=\"16\"")) {
                        for (size_t q = 0; q < joints.size() && (q + 1) * 16 <= floats.size(); q++) {
                            const int k = Lookup(sid_daeNamesBones, nb_sid_daeNamesBones, joints[q]);
                            if (k >= 0) daeMs[k] = Transposed16(&floats[q * 16]);
                        }
                    }
                }
            }
        } else if (Has(L.t.word, "<vertex_weights")) {
            while (L.t.Word() && !Has(L.t.word, "</vertex_weights>")) {
                if (Has(L.t.word, "<vcount>")) counts = L.t.Numbers<int>("</vcount>");
                else if (Has(L.t.word, "<v>")) pairs = L.t.Numbers<int>("</v>");
            }
            if (!o) continue;
            // Each file position's heaviest joint (the first of equal weights); a position whose
            // pairs weigh nothing keeps the joint chosen before it (0 at first).
            std::vector<int> chosen;
            int joint = 0;
            size_t run = 0;
            for (size_t a = 0; a < counts.size(); a++) {
                const int c = std::max(counts[a], 0);
                float best = 0;
                for (int k = 0; k < c; k++) {
                    const size_t at = run + 2 * (size_t)k;
                    if (at + 1 >= pairs.size()) break;
                    const int j = pairs[at], w = pairs[at + 1];
                    const float weight = w >= 0 && w < (int)weights.size() ? weights[(size_t)w] : 0.0f;
                    if (weight > best && j >= 0 && j < (int)joints.size()) {
                        best = weight;
                        const int number = Lookup(sid_daeNamesBones, nb_sid_daeNamesBones, joints[(size_t)j]);
                        joint = number < 0 ? 0 : number;
                    }
                }
                run += 2 * (size_t)c;
                chosen.push_back(joint);
            }
            // Vertices past the file's positions (mapping seams) take the joint of the position
            // they copy; without one, 0.
            std::unordered_map<std::string, int> first;
            for (int i = 0; i < o->nVertices && i < (int)chosen.size(); i++) {
                const CVector& p = o->Vertices[i].Stok;
                first.emplace(std::string((const char*)&p, sizeof p), i);
            }
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                int j = 0;
                if (i < (int)chosen.size()) {
                    j = chosen[(size_t)i];
                } else {
                    const auto f = first.find(std::string((const char*)&v.Stok, sizeof v.Stok));
                    if (f != first.end()) j = chosen[(size_t)f->second];
                }
                v.Bones[0] = (unsigned short)j;
                v.Bones[1] = v.Bones[2] = v.Bones[3] = 0;
                v.Weights[0] = 1;
                v.Weights[1] = v.Weights[2] = v.Weights[3] = 0;
            }
        }
    }
}

// ------------------------------------------------------------------------ joint tree
// A joint's pivot: the translation of its world matrix turned -90 degrees about X, or for a Y-up
// or X-up file turned as its vertices are.
CVector Pivot(const CMatrix& w) {
    const float x = w.m[3][0], y = w.m[3][1], z = w.m[3][2];
    if (daeUp != Up::Z) return Turned(x, y, z);
    CMatrix turn;
    turn.Id();
    turn.RotationDegre(-90, 0, 0);
    CVector p;
    p.Init(x * turn.m[0][0] + y * turn.m[1][0] + z * turn.m[2][0], x * turn.m[0][1] + y * turn.m[1][1] + z * turn.m[2][1],
           x * turn.m[0][2] + y * turn.m[1][2] + z * turn.m[2][2]);
    return p;
}

bool MatrixOf(const char* line, CMatrix& out) {
    std::string s = ElementText(line);
    float f[16];
    if (!Floats16(s.c_str(), f)) return false;
    out = Transposed16(f);
    return true;
}

struct Walk {
    Text& t;
    CNode** nodes;
    bool* linked;

    void NameFromSid(const char* line, const char* name) {
        if (!Has(line, "sid")) return;
        const int k = Lookup(sid_daeNamesBones, nb_sid_daeNamesBones, Attr(line, "sid"));
        if (k >= 0) Copy(daeNamesBones[k].s, NAME, name);
    }
    int Sid(const char* line) {
        return Has(line, "sid") ? Lookup(sid_daeNamesBones, nb_sid_daeNamesBones, Attr(line, "sid")) : -1;
    }

    // The node at index (a number past the nodes reads its subtree and keeps nothing).
    int Node(int depth, int index, const CMatrix& received, const CMatrix& A) {
        CNode* node = index < DAE_NODES ? nodes[index] : nullptr;
        bool hasMatrix = false;
        CMatrix W;
        for (;;) {
            if (Has(t.line, "<matrix")) {
                CMatrix M;
                M.Id();
                MatrixOf(t.line, M);
                W = M * A * received;
                hasMatrix = true;
                if (!t.Line()) return 0;
                break;
            }
            if (Has(t.line, "<node") || Has(t.line, "</node>")) {
                W = received.Inverse4x4();
                break;
            }
            if (!t.Line()) return 0;
        }
        if (node) node->Pivot = Pivot(W);
        int next = index + 1;
        while (!Has(t.line, "</node>")) {
            if (Has(t.line, "<node")) {
                const int child = next;
                const std::string name = Attr(t.line, "name");
                const int k = Sid(t.line);
                CNode* c = child < DAE_NODES ? nodes[child] : nullptr;
                if (c) {
                    Copy(c->Name, sizeof c->Name, name.substr(0, sizeof c->Name - 1));
                    NameFromSid(t.line, c->Name);
                    if (node) {
                        c->Father = node;
                        if (node->Add(c)) linked[child] = true;
                    }
                }
                const CMatrix pass = hasMatrix ? W : k >= 0 ? daeMs[k] : received;
                CMatrix id;
                id.Id();
                if (!t.Line()) return 0;
                // Deep hierarchies are bounded by the node table; their subtrees are still read.
                next = depth < DAE_NODES ? Node(depth + 1, child, pass, id) : Skip();
                if (next == 0) return 0;
            }
            if (!t.Line()) return 0;
        }
        return next;
    }

    // Reads to the node's closing tag.
    int Skip() {
        int open = 1;
        if (Has(t.line, "</node>")) return DAE_NODES;
        if (Has(t.line, "<node")) open++;
        while (t.Line()) {
            if (Has(t.line, "</node>") && --open == 0) return DAE_NODES;
            if (Has(t.line, "<node")) open++;
        }
        return 0;
    }

    int Root() {
        CMatrix A, id;
        A.Id();
        id.Id();
        while (t.Line()) {
            if (Has(t.line, "<matrix")) {
                CMatrix M;
                M.Id();
                if (MatrixOf(t.line, M)) A = A * M;
            }
            if (Has(t.line, "<node") && Has(t.line, "\"JOINT\"")) {
                const std::string name = Attr(t.line, "name");
                Copy(nodes[0]->Name, sizeof nodes[0]->Name, name.substr(0, sizeof nodes[0]->Name - 1));
                NameFromSid(t.line, nodes[0]->Name);
                if (!t.Line()) return 0;
                return Node(0, 0, id, A);
            }
        }
        return 0;
    }
};

void BuildTree(Load& L) {
    int nv = 0, nf = 0;
    std::vector<BASIC3D_Mesh*> parts;
    for (int k = 0; k < L.counter && k < DAE_SKINNED; k++) {
        if (!L.skinned[k]) continue;
        BASIC3D_Mesh* m = L.model->GetMeshByKey(k);
        if (!m || !m->object) continue;
        parts.push_back(m);
        nv += m->object->nVertices;
        nf += m->object->nFaces;
    }
    if (parts.empty()) return;
    L.scene = true;
    CObject3D* o = new CObject3D;
    if (!o->Init(nv, nf)) {
        delete o;
        return;
    }
    int v0 = 0, f0 = 0;
    for (BASIC3D_Mesh* m : parts) {
        const CObject3D& s = *m->object;
        std::memcpy(static_cast<void*>(o->Vertices + v0), s.Vertices, sizeof(CVertex) * (size_t)s.nVertices);
        for (int f = 0; f < s.nFaces; f++) {
            CFace& d = o->Faces[f0 + f];
            d = s.Faces[f];
            d.Init(s.Faces[f].v0 + v0, s.Faces[f].v2 + v0, s.Faces[f].v1 + v0);
        }
        v0 += s.nVertices;
        f0 += s.nFaces;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "TREE");
    BASIC3D_Mesh* m = Store(L.model, L.counter++, o);

    CTree* tree = new CTree;
    tree->MakeEmpty();
    CNode* nodes[DAE_NODES];
    bool linked[DAE_NODES] = {};
    for (int i = 0; i < DAE_NODES; i++) nodes[i] = new CNode(nullptr, i);
    // The first skinned mesh's centre, in the file's axes turned, until the root joint places it.
    const CObject3D& first = *parts[0]->object;
    CVector c;
    c.Init(0, 0, 0);
    for (int i = 0; i < first.nVertices; i++) c.Init(c.x + first.Vertices[i].Stok2.x, c.y + first.Vertices[i].Stok2.y,
                                                      c.z + first.Vertices[i].Stok2.z);
    const float n = (float)std::max(first.nVertices, 1);
    nodes[0]->Pivot.Init(c.x / n, -c.y / n, c.z / n);
    Walk walk{L.t, nodes, linked};
    const int used = std::min(walk.Root(), DAE_NODES);
    for (int i = 0; i < o->nVertices && used > 0; i++) {
        const int b = o->Vertices[i].Bones[0];
        if (b >= DAE_TABLE) continue;
        for (int k = 0; k < used; k++)
            if (std::strcmp(nodes[k]->Name, daeNamesBones[b].s) == 0) {
                o->Vertices[i].Bones[0] = (unsigned short)k;
                break;
            }
    }
    for (int i = 1; i < DAE_NODES; i++)
        if (!linked[i]) delete nodes[i];
    tree->Root = nodes[0];
    m->tree = tree;
}

// The meshes this read stored, and their joints, in metres.
void Scale(Load& L) {
    const float u = L.unit;
    for (int k = 0; k < L.counter; k++) {
        BASIC3D_Mesh* m = L.model->GetMeshByKey(k);
        if (!m || !m->object) continue;
        CObject3D* o = m->object;
        for (int i = 0; i < o->nVertices; i++) {
            CVector& p = o->Vertices[i].Stok;
            p.Init(p.x * u, p.y * u, p.z * u);
        }
        if (!m->tree || !m->tree->Root) continue;
        std::vector<CNode*> todo = {m->tree->Root};
        while (!todo.empty()) {
            CNode* n = todo.back();
            todo.pop_back();
            n->Pivot.Init(n->Pivot.x * u, n->Pivot.y * u, n->Pivot.z * u);
            for (int c = 0; c < n->NbSons; c++) todo.push_back(n->Sons[c]);
        }
    }
}

// ------------------------------------------------------------------------ the pass
void Pass(Load& L) {
    Text& t = L.t;
    while (!L.stop && t.Line()) {
        if (Has(t.line, "COLLADA")) L.started = true;
        if (!L.unitRead && Has(t.line, "<unit")) {
            L.unitRead = true;
            L.unit = UnitOf(t.line);
        }
        if (Has(t.line, "<up_axis"))
            daeUp = Has(t.line, "Y_UP") ? Up::Y : Has(t.line, "X_UP") ? Up::X : Up::Z;
        if (Has(t.line, "<newparam") && !Has(t.line, "bump"))
            while (t.Line() && !Has(t.line, "<init_from>") && !Has(t.line, "</newparam>")) {
            }
        if (Has(t.line, "<material")) {
            DAE_MATERIAL m{};
            Copy(m.name, sizeof m.name, Has(t.line, "name") ? Attr(t.line, "name") : Guil(t.line));
            Copy(m.id, sizeof m.id, Has(t.line, "id") ? Attr(t.line, "id") : Guil(t.line));
            while (t.Line() && !Has(t.line, "<instance_effect") && !Has(t.line, "</material>")) {
            }
            const std::string e = Guil(t.line);
            Copy(m.effect, sizeof m.effect, e.empty() ? e : e.substr(1));
            if (nb_daeMaterials < DAE_TABLE) daeMaterials[nb_daeMaterials++] = m;
        }
        if (Has(t.line, "<image")) {
            Image im;
            im.id = Guil(t.line);
            while (t.Line() && !Has(t.line, "<init_from>") && !Has(t.line, "</image>")) {
            }
            im.file = ElementText(t.line);
            L.images.push_back(im);
        }
        if (Has(t.line, "<effect")) {
            Effect e;
            e.id = Guil(t.line);
            while (t.Line() && !Has(t.line, "<init_from>") && !Has(t.line, "</effect>")) {
            }
            e.image = ElementText(t.line);
            if ((int)L.effects.size() < DAE_EFFECTS) L.effects.push_back(e);
        }
        if (!L.started) continue;
        if (Has(t.line, "<geometry")) {
            const std::string id = Attr(t.line, "id");
            L.geometryName = Has(t.line, "name=") ? Attr(t.line, "name") : id;
            if (nb_daeNamesGeo < DAE_TABLE) Copy(daeNamesGeo[nb_daeNamesGeo++].s, NAME, id);
        }
        if (Has(t.line, "<skin")) ReadSkin(L);
        if (!L.scene && Has(t.line, "<visual_scene")) BuildTree(L);
        if (Has(t.line, "<mesh>")) {
            MeshReader mesh(L);
            mesh.Read();
        }
    }
}

// The materials a geometry's instance binds: its faces name a symbol, the binding names the
// material ("<instance_material symbol=... target=#...>"), which may hold a name of its own.
std::vector<std::pair<std::string, std::string>> MaterialBindings(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> bindings;
    for (size_t at = text.find("<instance_material"); at != std::string::npos;
         at = text.find("<instance_material", at + 1)) {
        const size_t end = text.find('>', at);
        const std::string tag = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::string symbol = Attr(tag.c_str(), "symbol="), target = Attr(tag.c_str(), "target=");
        if (!target.empty() && target[0] == '#') target.erase(0, 1);
        if (!symbol.empty() && !target.empty()) bindings.emplace_back(symbol, target);
    }
    return bindings;
}

void Textures(Load& L) {
    BASIC3D* model = L.model;
    if (model->textures.count > 0) return;
    const auto bindings = MaterialBindings(L.t.data);
    auto add = [&](int m, const std::string& name) {
        BASIC3D_TEXTURE* t = model->textures.InsertLast();
        t->id = m;
        t->name = BASIC3D_CopyText(name.c_str());
        BASIC3D_MATERIAL* mat = model->materials.InsertLast();
        mat->id = m;
        mat->textureIndex = m;
    };
    for (int m = 0; m < nb_daeMaterials && !L.images.empty(); m++) {
        const Image* found = nullptr;
        std::vector<std::string> keys = {daeMaterials[m].name, daeMaterials[m].id, daeMaterials[m].effect};
        // A symbol the faces named (a material of its own, made by the lookup) stands for the
        // material its binding targets: the duck's faces name "blinn3SG", bound to "blinn3".
        for (const auto& b : bindings)
            if (b.first == daeMaterials[m].name)
                for (int t = 0; t < nb_daeMaterials; t++)
                    if (t != m && b.second == daeMaterials[t].id)
                        keys.insert(keys.end(), {daeMaterials[t].name, daeMaterials[t].id, daeMaterials[t].effect});
        for (const std::string& key : keys) {
            for (Image& im : L.images) {
                // An image an effect refers to takes that effect's id: material -> effect -> image.
                for (size_t e = 0; e < L.effects.size(); e++)
                    if (L.effects[e].image == im.id) {
                        im.id = L.effects[e].id;
                        im.effect = (int)e;
                        break;
                    }
                if (im.id == key) found = &im;
            }
            if (found) break;
        }
        if (found) add(m, found->file);
    }
    if (model->textures.count == 0)
        for (int m = 0; m < nb_daeMaterials; m++) add(m, "BLENDER");
}

// Bounded substring test of the tag text at [at, at + n) (n cut at its first zero byte, as
// strstr on a copy of it would see it). Most tags (<p>, </p>) are shorter than every key.
template <size_t N>
bool TagHas(const char* at, size_t n, const char (&key)[N]) {
    return n >= N - 1 && memmem(at, n, key, N - 1) != nullptr;
}

// The text with a line feed before every '<' except before the closing tags of file names inside
// images, a surface's file name outside images, and transform tags. A tag is judged by its first
// 511 characters up to its '>'.
std::string PreparedText(const char* text, size_t size) {
    std::string out;
    out.reserve(size + size / 8);
    bool image = false;
    size_t gt = 0;  // the first '>' at or after the current tag (size when none)
    bool gtKnown = false;
    for (size_t i = 0; i < size;) {
        // The run up to the next tag as it stands.
        const void* lt = std::memchr(text + i, '<', size - i);
        const size_t at = lt ? (size_t)((const char*)lt - text) : size;
        out.append(text + i, at - i);
        if (at == size) break;
        if (!gtKnown || gt < at) {
            const void* g = std::memchr(text + at, '>', size - at);
            gt = g ? (size_t)((const char*)g - text) : size;
            gtKnown = true;
        }
        const char* tag = text + at;
        size_t n = std::min(gt - at, (size_t)511);
        if (const void* zero = std::memchr(tag, 0, n)) n = (size_t)((const char*)zero - tag);
        if (TagHas(tag, n, "<image")) image = true;
        if (TagHas(tag, n, "</image")) image = false;
        const bool file = TagHas(tag, n, "init_from");
        const bool transform = !file && (TagHas(tag, n, "translate") || TagHas(tag, n, "rotate") ||
                                         TagHas(tag, n, "scale") || TagHas(tag, n, "matrix"));
        const bool keep = (file && (!image || TagHas(tag, n, "/init_from"))) || transform;
        if (!keep) out += '\n';
        out += '<';
        i = at + 1;
    }
    return out;
}

}  // namespace

const char* str_guil(const char* text) {
    static char str_guil_text[1024];
    const char* a = std::strchr(text, '"');
    if (!a) return nullptr;
    const char* b = std::strchr(a + 1, '"');
    const size_t n = b ? (size_t)(b - a - 1) : std::strlen(a + 1);
    std::snprintf(str_guil_text, sizeof str_guil_text, "%.*s", (int)std::min(n, sizeof str_guil_text - 1), a + 1);
    return str_guil_text;
}

int daeGetMat(const char* text) {
    for (int pass = 0; pass < 3; pass++)
        for (int i = 0; i < nb_daeMaterials; i++) {
            const DAE_MATERIAL& m = daeMaterials[i];
            if (std::strcmp(pass == 0 ? m.name : pass == 1 ? m.id : m.effect, text) == 0) return i;
        }
    if (nb_daeMaterials >= DAE_TABLE) return DAE_TABLE - 1;
    DAE_MATERIAL& m = daeMaterials[nb_daeMaterials];
    Copy(m.name, sizeof m.name, text);
    Copy(m.id, sizeof m.id, text);
    Copy(m.effect, sizeof m.effect, text);
    return nb_daeMaterials++;
}

bool converttagsDAE(const char* path, const char* outputPath) {
    std::vector<unsigned char> text;
    if (!readFileBytes(path, text)) return false;
    const std::string out = PreparedText((const char*)text.data(), text.size());
    FILE* f = std::fopen(outputPath, "wb");
    if (!f) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written;
}

int LOAD_DAE(const char* path, BASIC3D* model) {
    nb_daeMaterials = nb_daeNamesGeo = nb_sid_daeNamesBones = 0;
    Copy(daeNamesBones[0].s, NAME, "ROOTIE");
    daeUp = Up::Z;
    // The prepared copy stays in memory: nothing is written beside the model or anywhere else.
    std::vector<unsigned char> text;
    if (!readFileBytes(path, text)) return 0;
    Load L;
    L.model = model;
    L.t.data = PreparedText((const char*)text.data(), text.size());
    text = std::vector<unsigned char>();
    Pass(L);
    Textures(L);
    if (L.unit != 1.0f) Scale(L);
    return 0;
}
