// The PLY reader (LOAD_PLY, io/readers.h): ASCII or binary (either byte order) point clouds, Gaussian
// splats (binary, with "scale_0"), binary triangle meshes with the texture elements our PLY
// writer produces, and ASCII polygon meshes as other programs write them (per-vertex mapping,
// normals and colours; polygons split into fans). The header is parsed into elements and typed properties; every record is read
// by its properties in header order, so unknown properties and elements are skipped by their own
// sizes, and anything the data cannot hold (lines over 256 characters, no "end_header", records
// over 1,024 bytes, indices out of range, polygons other than triangles, short data) refuses the
// whole file before anything is added to the model.
#include "core/files.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "io/readers.h"
#include "io/scannumbers.h"
#include "io/splats.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int LINE = 256;     // longest header line kept
constexpr int RECORD = 1024;  // largest fixed part of one record

enum Format { NONE = 0, BINARY = 1, ASCII = 2 };

// A property's type by its PLY spelling; size 0: not a type.
struct Type {
    int size = 0;
    char kind = 0;  // 'i' signed, 'u' unsigned, 'f' float
};

Type TypeOf(const std::string& t) {
    static const std::map<std::string, Type> types = {
        {"char", {1, 'i'}},   {"int8", {1, 'i'}},    {"uchar", {1, 'u'}},  {"uint8", {1, 'u'}},
        {"short", {2, 'i'}},  {"int16", {2, 'i'}},   {"ushort", {2, 'u'}}, {"uint16", {2, 'u'}},
        {"int", {4, 'i'}},    {"int32", {4, 'i'}},   {"uint", {4, 'u'}},   {"uint32", {4, 'u'}},
        {"float", {4, 'f'}},  {"float32", {4, 'f'}}, {"double", {8, 'f'}}, {"float64", {8, 'f'}}};
    const auto it = types.find(t);
    return it == types.end() ? Type{} : it->second;
}

struct Property {
    std::string name;
    Type type;        // of the value, or of a list's items
    Type count;       // of a list's count; size 0 for a scalar
    int offset = 0;   // scalars: place in the record's fixed part
};

struct Element {
    std::string name;
    long long count = 0;
    std::vector<Property> props;
    int fixed = 0;  // bytes of the scalars
    bool lists = false;

    const Property* Find(const char* n) const {
        for (const Property& p : props)
            if (p.count.size == 0 && p.name == n) return &p;
        return nullptr;
    }
};

struct Header {
    Format format = NONE;
    bool bigEndian = false;  // binary values stored most significant byte first
    std::vector<Element> elements;
};

// The file's bytes, read whole (followed by a NUL), and the reading position in them.
struct Source {
    std::string bytes;
    size_t at = 0;

    bool Load(const char* path) {
        FILE* f = std::fopen(path, "rb");
        if (!f) return false;
        bool ok = std::fseek(f, 0, SEEK_END) == 0;
        const long size = ok ? std::ftell(f) : -1;
        ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
        if (ok) {
            try {
                bytes.resize((size_t)size);
            } catch (const std::bad_alloc&) {
                ok = false;
            }
            ok = ok && (bytes.empty() || std::fread(&bytes[0], 1, bytes.size(), f) == bytes.size());
        }
        std::fclose(f);
        return ok;
    }
    size_t Left() const { return bytes.size() - at; }
};

// Reads the header up to the line holding "end_header"; false when it is missing, a line is too
// long or the lines do not describe elements.
bool ReadHeader(Source& in, Header& h) {
    std::string line;
    for (;;) {
        const char* from = in.bytes.data() + in.at;
        const char* nl = static_cast<const char*>(std::memchr(from, '\n', in.Left()));
        const size_t length = nl ? (size_t)(nl - from) : in.Left();
        if (length > LINE) return false;
        if (!nl) return false;
        line.assign(from, length);
        in.at += length + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find("end_header") != std::string::npos) return true;
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "format") {
            std::string kind;
            s >> kind;
            h.format = kind == "ascii" ? ASCII : kind == "binary_little_endian" ? BINARY : NONE;
            h.bigEndian = kind == "binary_big_endian";
            if (h.bigEndian) h.format = BINARY;
        } else if (word == "element") {
            Element e;
            if (!(s >> e.name >> e.count) || e.count < 0) return false;
            // An element named twice would be sized by one declaration and read by the other.
            for (const Element& o : h.elements)
                if (o.name == e.name) return false;
            h.elements.push_back(e);
        } else if (word == "property") {
            if (h.elements.empty()) return false;
            Element& e = h.elements.back();
            Property p;
            std::string a, b;
            if (!(s >> a >> b)) return false;
            if (a == "list") {
                std::string items;
                if (!(s >> items >> p.name)) return false;
                p.count = TypeOf(b);
                p.type = TypeOf(items);
                if (p.count.size == 0 || p.count.kind == 'f') return false;
                e.lists = true;
            } else {
                p.type = TypeOf(a);
                p.name = b;
                p.offset = e.fixed;
                e.fixed += p.type.size;
            }
            if (p.type.size == 0 || e.fixed > RECORD) return false;
            e.props.push_back(p);
        }
        // "ply", comments, obj_info and anything else carry nothing the reader uses.
    }
}

double Value(const unsigned char* at, Type t) {
    switch (t.size * 4 + (t.kind == 'f' ? 2 : t.kind == 'u' ? 1 : 0)) {
    case 4: return (double)*(const int8_t*)at;
    case 5: return (double)*at;
    case 8: { int16_t v; std::memcpy(&v, at, 2); return v; }
    case 9: { uint16_t v; std::memcpy(&v, at, 2); return v; }
    case 16: { int32_t v; std::memcpy(&v, at, 4); return v; }
    case 17: { uint32_t v; std::memcpy(&v, at, 4); return v; }
    case 18: { float v; std::memcpy(&v, at, 4); return v; }
    case 34: { double v; std::memcpy(&v, at, 8); return v; }
    default: return 0.0;
    }
}

// The records of the file one at a time: the fixed part (scalars at their offsets) and the items
// of the record's first list. False when the data ends early.
class Records {
public:
    Records(Source& in, Format format) : in(in), format(format) {}

    bool Next(const Element& e) {
        list.clear();
        // A binary record of scalars alone is its fixed part as it stands.
        if (format == BINARY && !e.lists) return Bytes(fixed, (size_t)e.fixed);
        bool first = true;
        for (const Property& p : e.props) {
            if (p.count.size == 0) {
                if (!Scalar(p.type, fixed + p.offset)) return false;
                continue;
            }
            double n = 0;
            if (!Number(p.count, n) || n < 0) return false;
            if (first) listSize = (long long)n;
            // Items are read one by one, so a huge count only runs into the end of the data.
            for (double i = 0; i < n; i++) {
                double v;
                if (!Number(p.type, v)) return false;
                if (first && list.size() < 256) list.push_back(v);
            }
            first = false;
        }
        return true;
    }

    // A binary record of the one list property p read as a triangle, as Next and Triangle read it
    // together (items as their type's values, each in [0, bound)); false wherever those refuse
    // it: the data ends, the list does not hold three items, an item is out of range.
    bool NextTriangle(const Property& p, long long bound, int t[3]) {
        const size_t head = (size_t)p.count.size, item = (size_t)p.type.size;
        const unsigned char* at = reinterpret_cast<const unsigned char*>(in.bytes.data()) + in.at;
        if (in.Left() < head + 3 * item) {
            in.at = in.bytes.size();
            return false;
        }
        if (Value(at, p.count) != 3.0) return false;
        for (int k = 0; k < 3; k++) {
            const double v = Value(at + head + (size_t)k * item, p.type);
            if (v < 0 || v >= (double)bound) return false;
            t[k] = (int)v;
        }
        in.at += head + 3 * item;
        return true;
    }

    unsigned char fixed[RECORD];
    std::vector<double> list;  // the first list's items, at most 256 kept
    long long listSize = 0;    // items the first list declared
    bool damaged = false;  // a value that is not a number of its type, as against the end of data

private:
    // An ASCII value held to the range of its integer type (red 300 is 255, -7 is 0).
    template <class T>
    static T Clamped(double v) {
        return (T)std::min(std::max(v, (double)std::numeric_limits<T>::min()), (double)std::numeric_limits<T>::max());
    }

    // One scalar into its place of the record; ASCII values are stored in the binary form of
    // their type so that both forms are read back alike.
    bool Scalar(Type t, unsigned char* at) {
        if (format == BINARY) return Bytes(at, (size_t)t.size);
        double v;
        if (!Number(t, v)) return false;
        switch (t.size * 4 + (t.kind == 'f' ? 2 : t.kind == 'u' ? 1 : 0)) {
        case 4: { int8_t x = Clamped<int8_t>(v); std::memcpy(at, &x, 1); break; }
        case 5: { uint8_t x = Clamped<uint8_t>(v); std::memcpy(at, &x, 1); break; }
        case 8: { int16_t x = Clamped<int16_t>(v); std::memcpy(at, &x, 2); break; }
        case 9: { uint16_t x = Clamped<uint16_t>(v); std::memcpy(at, &x, 2); break; }
        case 16: { int32_t x = Clamped<int32_t>(v); std::memcpy(at, &x, 4); break; }
        case 17: { uint32_t x = Clamped<uint32_t>(v); std::memcpy(at, &x, 4); break; }
        case 18: { float x = (float)v; std::memcpy(at, &x, 4); break; }
        case 34: std::memcpy(at, &v, 8); break;
        }
        return true;
    }

    // The next n bytes; once the data ends nothing more is read.
    bool Bytes(unsigned char* to, size_t n) {
        if (in.Left() < n) {
            in.at = in.bytes.size();
            return false;
        }
        std::memcpy(to, in.bytes.data() + in.at, n);
        in.at += n;
        return true;
    }

    bool Number(Type t, double& v) {
        if (format == BINARY) {
            unsigned char b[8];
            if (!Bytes(b, (size_t)t.size)) return false;
            v = Value(b, t);
            return true;
        }
        // A word of at most 63 characters after blanks, its leading number as strtod reads it.
        const char* p = in.bytes.data() + in.at;
        const char* end = in.bytes.data() + in.bytes.size();
        while (p < end && ScanBlank(*p)) p++;
        if (p == end) {
            in.at = in.bytes.size();
            return false;
        }
        const char* word = p;
        while (p < end && !ScanBlank(*p) && p - word < 63) p++;
        in.at = (size_t)(p - in.bytes.data());
        const char* plain = ScanPlainDouble(word, v);
        bool number = plain && plain <= p;
        if (!number) {
            const std::string copy(word, p);
            char* stop;
            v = std::strtod(copy.c_str(), &stop);
            number = stop != copy.c_str();
        }
        // Text that is not a number, or an integer too large for any integer type, is damage.
        damaged = !number || (t.kind != 'f' && !(std::fabs(v) < 4294967296.0));
        return !damaged;
    }

    Source& in;
    Format format;
};

// A named scalar of the vertex element read as float; "float"/"double"-like types only where the
// caller asks for them by kind.
struct Field {
    const Property* p = nullptr;
    float Get(const unsigned char* rec) const { return p ? (float)Value(rec + p->offset, p->type) : 0.0f; }
    explicit operator bool() const { return p != nullptr; }
};

Field Find(const Element& e, const char* name, char kind) {
    Field f;
    const Property* p = e.Find(name);
    if (p && (kind == 0 || p->type.kind == kind) && (kind != 'u' || p->type.size == 1)) f.p = p;
    return f;
}

CMatrix Identity() {
    CMatrix m;
    m.Id();
    return m;
}

std::unique_ptr<CObject3D, void (*)(CObject3D*)> NewObject(int nv, int nf) {
    CObject3D* o = new CObject3D;
    if (!o->InitUncleared(nv, nf)) {
        delete o;
        o = nullptr;
    } else {
        if (nv) std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
        if (nf) std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)nf);
        for (int i = 0; i < nv; i++) o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
    }
    return {o, [](CObject3D* x) {
                if (x) {
                    x->Free();
                    delete x;
                }
            }};
}

// Point clouds and splats: the vertex element's records, every other element skipped.
bool ReadCloud(Source& f, const Header& h, const char* path, BASIC3D* model) {
    const Element* ve = nullptr;
    for (const Element& e : h.elements)
        if (e.name == "vertex") ve = &e;
    if (!ve || ve->count > 0x7fffffff / 3) return false;
    const Element& e = *ve;
    const int n = (int)e.count;

    const Field pos[3] = {Find(e, "x", 'f'), Find(e, "y", 'f'), Find(e, "z", 'f')};
    const Field nor[3] = {Find(e, "nx", 'f'), Find(e, "ny", 'f'), Find(e, "nz", 'f')};
    const Field rgb[3] = {Find(e, "red", 'u'), Find(e, "green", 'u'), Find(e, "blue", 'u')};
    const Field dc[4] = {Find(e, "f_dc_0", 'f'), Find(e, "f_dc_1", 'f'), Find(e, "f_dc_2", 'f'),
                         Find(e, "opacity", 'f')};
    const Field sc[3] = {Find(e, "scale_0", 'f'), Find(e, "scale_1", 'f'), Find(e, "scale_2", 'f')};
    const Field rot[4] = {Find(e, "rot_0", 'f'), Find(e, "rot_1", 'f'), Find(e, "rot_2", 'f'), Find(e, "rot_3", 'f')};
    Field rest[9];
    for (int i = 0; i < 9; i++) rest[i] = Find(e, ("f_rest_" + std::to_string(i)).c_str(), 'f');
    // A group counts only when all its members are declared.
    const bool hasNormal = nor[0] && nor[1] && nor[2];
    const bool hasRGB = rgb[0] && rgb[1] && rgb[2];
    const bool hasDC = dc[0] && dc[1] && dc[2] && dc[3];
    const bool splats = h.format == BINARY && sc[0] && sc[1] && sc[2];
    const bool hasRot = rot[0] && rot[1] && rot[2] && rot[3];

    auto cloud = NewObject(n, 0);
    if (!cloud) return false;
    std::vector<CVector> scales;
    std::vector<CQuaternion> quats;
    std::vector<float> harmonics;
    if (splats) {
        scales.resize((size_t)n);
        quats.resize((size_t)n);
        harmonics.assign((size_t)n * 9, 0.0f);
    }
    Records r(f, h.format);
    bool ended = false;
    for (const Element& el : h.elements) {
        const bool mine = &el == ve;
        for (long long i = 0; i < el.count && !ended; i++) {
            // Points past the end of the data stay at the origin, white (pond.0.ply, as
            // other programs read it, declares two points more than its data holds).
            if (!r.Next(el)) {
                if (r.damaged) return false;
                ended = true;
            }
            if (!mine || ended) continue;
            CVertex& v = cloud->Vertices[i];
            v.Stok.Init(pos[0].Get(r.fixed), pos[1].Get(r.fixed), pos[2].Get(r.fixed));
            if (hasNormal) v.Norm.Init(nor[0].Get(r.fixed), nor[1].Get(r.fixed), nor[2].Get(r.fixed));
            if (hasDC && h.format == BINARY)
                v.Diffuse = splat::PlyColour(dc[0].Get(r.fixed), dc[1].Get(r.fixed), dc[2].Get(r.fixed),
                                             dc[3].Get(r.fixed));
            else if (hasRGB)
                v.Diffuse.Init(rgb[0].Get(r.fixed) / 255.0f, rgb[1].Get(r.fixed) / 255.0f,
                               rgb[2].Get(r.fixed) / 255.0f, 1.0f);
            if (splats) {
                for (int k = 0; k < 3; k++)
                    for (int c = 0; c < 3; c++)
                        if (rest[3 * k] && rest[3 * k + 1] && rest[3 * k + 2])
                            harmonics[(size_t)i * 9 + 3 * k + c] = rest[3 * k + c].Get(r.fixed);
                scales[(size_t)i].Init(std::exp(sc[0].Get(r.fixed)), std::exp(sc[1].Get(r.fixed)),
                                       std::exp(sc[2].Get(r.fixed)));
                if (hasRot) quats[(size_t)i].Init(rot[0].Get(r.fixed), rot[1].Get(r.fixed), rot[2].Get(r.fixed),
                                                  rot[3].Get(r.fixed));
                else quats[(size_t)i].Id();
            }
        }
    }

    if (!splats) {
        ADD2BASIC3DTAKE(model, 0, "Object PLY Point Cloud", cloud.release(), Identity());
        const std::string p = path;
        const size_t dot = p.find_last_of('.');
        if (dot != std::string::npos && p.find('/', dot) == std::string::npos) {
            const std::string obj = p.substr(0, dot) + ".obj";
            if (fexist(obj.c_str())) ADD2BASICVOID(model, 1, SCAN_ENTRY, obj.c_str());
        }
        return true;
    }

    Scene.Ambient.Init(0, 0, 0, 1);
    for (float& c : Scene.DaylightColor) c = 1.0f;
    Scene.DaylightAlpha = 1.0f;
    // Farthest from the origin first, the order in which splats are blended.
    std::vector<sort_value> order((size_t)n);
    for (int i = 0; i < n; i++) order[(size_t)i] = {cloud->Vertices[i].Stok.Norme(), i};
    if (n > 0) Scene.QuickSort(order.data(), 0, n - 1);
    auto out = NewObject(3 * n, n);
    if (!out) return false;
    for (int k = 0; k < n; k++) {
        const int i = order[(size_t)k].index;
        splat::Splat s;
        s.centre = cloud->Vertices[i].Stok;
        s.scale = scales[(size_t)i];
        s.q = quats[(size_t)i];
        s.q.Normalise();
        s.colour = cloud->Vertices[i].Diffuse;
        splat::PlyMapping(s.scale, s.map);
        s.rest = &harmonics[(size_t)i * 9];
        splat::Put(out.get(), k, s);
    }
    splat::Hand(out.release(), model, "Gaussian Splats");
    return true;
}

// A triangle list of a face or texture-face record, checked against the count it indexes.
bool Triangle(const std::vector<double>& list, long long bound, int t[3]) {
    if (list.size() != 3) return false;
    for (int k = 0; k < 3; k++) {
        if (list[(size_t)k] < 0 || list[(size_t)k] >= (double)bound) return false;
        t[k] = (int)list[(size_t)k];
    }
    return true;
}

bool IsTextureVertex(const std::string& n) { return n == "multi_texture_vertex" || n == "texture_vertex"; }
bool IsTextureFace(const std::string& n) { return n == "multi_texture_face" || n == "texture_face"; }

// An ASCII polygon of 3 to 256 corners as a fan of triangles (first corner, k, k + 1), each
// appended as (a, c, b) like the binary faces; false for fewer corners or an index out of range.
bool Fan(const Records& r, long long bound, std::vector<int>& out) {
    if (r.listSize < 3 || r.listSize > (long long)r.list.size()) return false;
    for (double i : r.list)
        if (i < 0 || i >= (double)bound) return false;
    for (size_t k = 1; k + 1 < r.list.size(); k++)
        for (size_t c : {(size_t)0, k + 1, k}) out.push_back((int)r.list[c]);
    return true;
}

// ASCII meshes: the vertex element with its per-vertex extras, faces as polygons. Faces are
// counted as they are read, so the object is made afterwards, from the compact arrays (the
// normals computed replace the file's own).
bool ReadAsciiMesh(Source& f, const Header& h, BASIC3D* model) {
    long long nv = 0;
    for (const Element& e : h.elements)
        if (e.name == "vertex") nv = e.count;
    if (nv > 0x7fffffff) return false;
    std::vector<CVector> positions((size_t)nv);
    std::vector<float> rgba;
    std::vector<CVector2> maps;
    std::vector<int> corners;
    Records r(f, h.format);
    for (const Element& e : h.elements) {
        const Field pos[3] = {Find(e, "x", 'f'), Find(e, "y", 'f'), Find(e, "z", 'f')};
        Field uv[2] = {Find(e, "s", 'f'), Find(e, "t", 'f')};
        for (const auto& names : {std::pair<const char*, const char*>{"u", "v"}, {"texture_u", "texture_v"}})
            if (!(uv[0] && uv[1])) uv[0] = Find(e, names.first, 'f'), uv[1] = Find(e, names.second, 'f');
        Field rgb[3] = {Find(e, "red", 'u'), Find(e, "green", 'u'), Find(e, "blue", 'u')};
        const bool bytes = rgb[0] && rgb[1] && rgb[2];
        if (!bytes) rgb[0] = Find(e, "red", 'f'), rgb[1] = Find(e, "green", 'f'), rgb[2] = Find(e, "blue", 'f');
        const bool isVertex = e.name == "vertex", isFace = e.name == "face";
        const bool mapped = isVertex && uv[0] && uv[1], coloured = isVertex && rgb[0] && rgb[1] && rgb[2];
        if (mapped) maps.resize((size_t)nv);
        if (coloured) rgba.resize(4 * (size_t)nv);
        const float scale = bytes ? 1.0f / 255.0f : 1.0f;
        for (long long i = 0; i < e.count; i++) {
            if (!r.Next(e)) return false;
            if (isFace) {
                if (!Fan(r, nv, corners) || corners.size() / 3 > 0x7fffffff) return false;
                continue;
            }
            if (!isVertex) continue;
            positions[(size_t)i].Init(pos[0].Get(r.fixed), pos[1].Get(r.fixed), pos[2].Get(r.fixed));
            if (mapped) maps[(size_t)i].Init(uv[0].Get(r.fixed), 1.0f - uv[1].Get(r.fixed));
            if (coloured) {
                float* c = &rgba[4 * (size_t)i];
                c[0] = rgb[0].Get(r.fixed) * scale, c[1] = rgb[1].Get(r.fixed) * scale, c[2] = rgb[2].Get(r.fixed) * scale;
                c[3] = 1.0f;
            }
        }
    }
    const size_t nf = corners.size() / 3;
    std::vector<TriangleCorners> tri(nf);
    for (size_t i = 0; i < nf; i++) tri[i] = {corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]};
    std::vector<int>().swap(corners);
    return ADD2BASIC3DCOMPACT(model, 0, "Object PLY", positions, tri, rgba, maps) != nullptr;
}

bool ReadMesh(Source& f, const Header& h, const char* path, BASIC3D* model) {
    if (h.format == ASCII) return ReadAsciiMesh(f, h, model);
    long long nv = 0, nf = 0, nt = 0;
    for (const Element& e : h.elements) {
        if (e.name == "vertex") nv = e.count;
        if (e.name == "face") nf = e.count;
        if (IsTextureVertex(e.name)) nt = e.count;
    }
    if (nv > 0x7fffffff || nf > 0x7fffffff || nt > 0x7fffffff) return false;
    if (nv < 1) return false;  // no object to make
    // Positions and triangles into compact arrays first: without texture faces the object is
    // made from them with each record written once.
    std::vector<CVector> positions((size_t)nv);
    std::vector<TriangleCorners> tri((size_t)nf);
    std::vector<float> uv;
    std::vector<int> texFaces;  // three texture vertices per face, -1 none
    Records r(f, h.format);
    for (const Element& e : h.elements) {
        const Field pos[3] = {Find(e, "x", 'f'), Find(e, "y", 'f'), Find(e, "z", 'f')};
        const Field u = Find(e, "u", 'f'), v = Find(e, "v", 'f');
        const bool isVertex = e.name == "vertex", isFace = e.name == "face";
        const bool isTV = IsTextureVertex(e.name), isTF = IsTextureFace(e.name);
        if (isTV) uv.assign((size_t)e.count * 2, 0.0f);
        // Faces of one list of integer indices and nothing else, as writers make them, are read
        // straight from the data (the same values and refusals as the record by record read).
        const bool plainFaces = isFace && e.props.size() == 1 && e.props[0].count.size > 0 && e.props[0].type.kind != 'f';
        for (long long i = 0; i < e.count; i++) {
            if (plainFaces) {
                int t[3];
                if (!r.NextTriangle(e.props[0], nv, t)) return false;
                tri[(size_t)i] = {t[0], t[2], t[1]};
                continue;
            }
            if (!r.Next(e)) return false;
            if (isVertex)
                positions[(size_t)i].Init(pos[0].Get(r.fixed), pos[1].Get(r.fixed), pos[2].Get(r.fixed));
            else if (isTV) {
                uv[(size_t)i * 2] = u.Get(r.fixed);
                uv[(size_t)i * 2 + 1] = v.Get(r.fixed);
            } else if (isFace) {
                int t[3];
                if (!Triangle(r.list, nv, t)) return false;
                tri[(size_t)i] = {t[0], t[2], t[1]};
            } else if (isTF && i < nf) {
                int t[3];
                if (!Triangle(r.list, nt, t)) return false;
                if (texFaces.empty()) texFaces.assign((size_t)nf * 3, -1);
                for (int k = 0; k < 3; k++) texFaces[(size_t)i * 3 + (size_t)k] = t[k];
            }
        }
    }
    if (texFaces.empty() && nv <= 0x3fffffff && nf <= 0x3fffffff) {
        // No corner has a mapping of its own, so none is split: the object SetMappingVerticesFromFaces
        // and the hand-over below make, whose vertices carry the number of corners using them.
        std::vector<int> uses((size_t)nv, 0);
        for (const TriangleCorners& t : tri) uses[(size_t)t.v0]++, uses[(size_t)t.v1]++, uses[(size_t)t.v2]++;
        BASIC3D_Mesh* m = ADD2BASIC3DCOMPACT(model, 0, "Object PLY", positions, tri);
        if (!m) return false;
        for (int i = 0; i < (int)nv; i++) m->object->Vertices[i].tag = uses[(size_t)i];
    } else {
        auto o = NewObject((int)nv, (int)nf);
        if (!o) return false;
        for (int i = 0; i < (int)nv; i++) o->Vertices[i].Stok = positions[(size_t)i];
        for (int i = 0; i < (int)nf; i++) o->Faces[i].Init(tri[(size_t)i].v0, tri[(size_t)i].v1, tri[(size_t)i].v2);
        std::vector<CVector>().swap(positions);
        std::vector<TriangleCorners>().swap(tri);
        for (int i = 0; i < (int)nf && !texFaces.empty(); i++) {
            const int* t = &texFaces[(size_t)i * 3];
            if (t[0] < 0 || uv.empty()) continue;
            CFace& face = o->Faces[i];
            CVector2* corners[3] = {&face.mp0, &face.mp1, &face.mp2};
            const int from[3] = {t[0], t[2], t[1]};
            for (int k = 0; k < 3; k++) corners[k]->Init(uv[(size_t)from[k] * 2], 1.0f - uv[(size_t)from[k] * 2 + 1]);
        }
        // The split of the corners by their mapping rebuilds the faces and vertices and computes the
        // normals of the result.
        o->SetMappingVerticesFromFaces();
        ADD2BASIC3DTAKE(model, 0, "Object PLY", o.release(), Identity());
    }

    // The picture that goes with a scan: scan.ply in folder d names d/scan_0.jpg.
    std::string name = path;
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && name.find('/', dot) == std::string::npos) name.resize(dot);
    name += "_0.jpg";
    BASIC3D_TEXTURE* tex = model->textures.InsertLast();
    tex->id = 0;
    tex->name = BASIC3D_CopyText(name.c_str());
    BASIC3D_MATERIAL* mat = model->materials.InsertLast();
    mat->id = 0;
    mat->textureIndex = 0;
    return true;
}

// A big-endian body turned little-endian in place, value by value in the header's layout, so that
// it reads as the little-endian form does; a body that ends early is turned up to its end (the
// readers then refuse it as short).
void ToLittleEndian(Source& in, const Header& h) {
    unsigned char* at = reinterpret_cast<unsigned char*>(&in.bytes[0]) + in.at;
    const unsigned char* end = reinterpret_cast<const unsigned char*>(in.bytes.data()) + in.bytes.size();
    auto turn = [&](Type t) {
        if ((size_t)(end - at) < (size_t)t.size) return false;
        std::reverse(at, at + t.size);
        at += t.size;
        return true;
    };
    for (const Element& e : h.elements)
        for (long long r = 0; r < e.count; r++)
            for (const Property& p : e.props) {
                if (p.count.size == 0) {
                    if (!turn(p.type)) return;
                    continue;
                }
                if (!turn(p.count)) return;
                const double n = Value(at - p.count.size, p.count);
                // Each item takes at least a byte: the end of the data ends the loop.
                for (double i = 0; i < n; i++)
                    if (!turn(p.type)) return;
            }
}

// Counts the rest of the file could not hold are refused before anything is sized by them: a
// binary record takes at least its scalars and list counts, an ASCII one two characters a value.
// A point cloud may declare up to twice what its data holds (its data may end early).
bool Fits(const Source& in, const Header& h, bool cloud) {
    const long long rest = (long long)in.Left() * (cloud ? 2 : 1);
    long long need = 0;
    for (const Element& e : h.elements) {
        long long least = 0;
        for (const Property& p : e.props) least += h.format == BINARY ? (p.count.size ? p.count.size : p.type.size) : 2;
        if (least < 1) least = 1;
        if (e.count > (rest + 1) / least) return false;
        need += e.count * least;
        if (need > rest + 1) return false;
    }
    return true;
}

}  // namespace

int LOAD_PLY(const char* path, BASIC3D* model) {
    Source in;
    if (!in.Load(path)) return 1;
    Header h;
    bool ok = ReadHeader(in, h) && h.format != NONE;
    long long faces = 0;
    for (const Element& e : h.elements)
        if (e.name == "face") faces = e.count;
    ok = ok && Fits(in, h, faces <= 0);
    if (ok && h.bigEndian) ToLittleEndian(in, h);
    if (ok) {
        // A face count of 0 is a point cloud.
        if (faces > 0) ok = ReadMesh(in, h, path, model);
        else ok = ReadCloud(in, h, path, model);
    }
    return ok ? 0 : 1;
}
