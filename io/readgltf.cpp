// The glTF 2.0 reader (GLTF_Load, io/readers.h): a ".gltf" document with its buffers in files
// beside it or in base64 data URIs, or a binary ".glb" holding the document and its first buffer. The document is held as text and values are found by key inside the character range
// of their object (string-aware, so braces and keys inside strings or nested objects are not
// mistaken for structure); buffers are read once into memory and every accessor read is checked
// against its buffer, honouring the view's byteStride. Unskinned scenes are turned by -90 degrees
// about X. The meshes stored: "COMPILED FULL FIXED SCENE" (key 666) holding every primitive placed
// by its node, and one "SCENE ELEMENT %d" per primitive (key 1666 + i) at its node's placement.
#include "core/messages.h"
#include "image/png.h"
#include "io/basic3d.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int NODES = 4096;        // nodes kept
constexpr int CHILDREN = 127;      // children kept per node
constexpr size_t STRING = 1023;    // longest string value kept
constexpr size_t TOKEN = 127;      // longest number token
constexpr int PRIMITIVES = 65536;  // primitives kept
constexpr long long MOST = 33554432;  // vertices or faces of one object

// A character range [begin, end) of the document.
struct Range {
    size_t begin = 0, end = 0;
    bool empty() const { return end <= begin; }
};

class Document {
public:
    std::string text;

    // The index just past the value's closing bracket or brace (or quote, or the scalar's end),
    // starting at `at`, which is the value's first character; text.size() when it never closes.
    size_t Skip(size_t at, size_t end) const {
        if (at >= end) return end;
        const char c = text[at];
        if (c == '"') {
            for (size_t i = at + 1; i < end; i++) {
                if (text[i] == '\\') i++;
                else if (text[i] == '"') return i + 1;
            }
            return end;
        }
        if (c == '{' || c == '[') {
            int depth = 0;
            for (size_t i = at; i < end; i++) {
                const char d = text[i];
                if (d == '"') {
                    i = Skip(i, end) - 1;
                    continue;
                }
                if (d == '{' || d == '[') depth++;
                else if ((d == '}' || d == ']') && --depth == 0) return i + 1;
            }
            return end;
        }
        size_t i = at;
        while (i < end && !std::strchr(",}] \t\r\n", text[i])) i++;
        return i;
    }

    size_t Blank(size_t i, size_t end) const {
        while (i < end && std::strchr(" \t\r\n", text[i])) i++;
        return i;
    }

    // The value of `key` among the members of the object whose inside is r (members only, not
    // keys of nested objects); an empty range when absent.
    Range Member(Range r, const char* key) const {
        const size_t n = std::strlen(key);
        size_t i = Blank(r.begin, r.end);
        if (i < r.end && text[i] == '{') i++;
        while (i < r.end) {
            i = Blank(i, r.end);
            if (i >= r.end || text[i] == '}') break;
            if (text[i] == ',') {
                i++;
                continue;
            }
            if (text[i] != '"') return {};
            const size_t keyEnd = Skip(i, r.end);
            const bool match = keyEnd - i == n + 2 && text.compare(i + 1, n, key) == 0;
            i = Blank(keyEnd, r.end);
            if (i >= r.end || text[i] != ':') return {};
            i = Blank(i + 1, r.end);
            const size_t valueEnd = Skip(i, r.end);
            if (match) return {i, valueEnd};
            i = valueEnd;
        }
        return {};
    }

    // The elements of the array value r.
    std::vector<Range> Elements(Range r) const {
        std::vector<Range> out;
        if (r.empty() || text[r.begin] != '[') return out;
        size_t i = r.begin + 1;
        while (i < r.end) {
            i = Blank(i, r.end);
            if (i >= r.end || text[i] == ']') break;
            if (text[i] == ',') {
                i++;
                continue;
            }
            const size_t e = Skip(i, r.end);
            if (e == i) break;
            out.push_back({i, e});
            i = e;
        }
        return out;
    }

    // Numbers: a token of at most 127 characters, converted whole (so 1e+02 is 100); -1 (or
    // `absent`) when the value is not a number.
    double Number(Range r, double absent = -1) const {
        if (r.empty()) return absent;
        const std::string token = text.substr(r.begin, std::min(r.end - r.begin, TOKEN));
        char* end;
        const double v = std::strtod(token.c_str(), &end);
        return end == token.c_str() ? absent : v;
    }
    int Int(Range object, const char* key, int absent = -1) const {
        const double v = Number(Member(object, key), absent);
        return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? (int)v : absent;
    }
    // A string value cut to 1,023 characters ("" when absent).
    std::string Str(Range object, const char* key) const {
        const Range r = Member(object, key);
        if (r.empty() || text[r.begin] != '"') return "";
        std::string s = text.substr(r.begin + 1, r.end - r.begin - 2);
        if (s.size() > STRING) s.resize(STRING);
        return s;
    }
    std::vector<float> Floats(Range object, const char* key) const {
        std::vector<float> out;
        for (const Range& e : Elements(Member(object, key))) out.push_back((float)Number(e, 0));
        return out;
    }
    Range Root() const { return {0, text.size()}; }
};

struct View {
    int buffer = 0;
    long long offset = 0, length = -1, stride = 0;
};
struct Accessor {
    int view = -1, type = 0, count = 0, comps = 1;
    long long offset = 0;
    bool normalized = false;
};
struct Primitive {
    int mesh = 0;
    int position = -1, normal = -1, uv = -1, colour = -1, indices = -1, material = -1, mode = 4;
};
struct Node {
    std::vector<int> children;
    CMatrix local, world;
    int mesh = -1;
    bool visited = false, child = false;
};

int Components(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    if (type == "MAT4") return 16;
    return 0;
}
int ComponentSize(int type) {
    switch (type) {
    case 5120: case 5121: return 1;
    case 5122: case 5123: return 2;
    case 5125: case 5126: return 4;
    default: return 0;
    }
}

// A buffer or image uri as a path inside the document's folder; "" for data URIs, absolute
// paths and paths that climb out with "..".
std::string Inside(const std::string& folder, const std::string& uri) {
    if (uri.empty() || uri.find(':') != std::string::npos || uri[0] == '/' || uri[0] == '\\') return "";
    size_t start = 0;
    for (;;) {
        const size_t cut = uri.find_first_of("/\\", start);
        const std::string part = uri.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (part.empty() || part == "..") return "";
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    return folder.empty() ? uri : folder + "/" + uri;
}

// A regular file's bytes; false for anything else (a folder named as a buffer, a missing file).
bool ReadFile(const std::string& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// A little-endian 32-bit word of the binary container.
uint32_t Word(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | (unsigned char)s[at + (size_t)i];
    return v;
}

// The bytes of a base64 data URI ("data:...;base64,..."); false for any other uri or bad text.
bool DataUri(const std::string& uri, std::string& out) {
    if (uri.compare(0, 5, "data:") != 0) return false;
    const size_t comma = uri.find(',');
    if (comma == std::string::npos || comma < 7 || uri.compare(comma - 7, 7, ";base64") != 0) return false;
    uint32_t bits = 0;
    int have = 0;
    for (size_t i = comma + 1; i < uri.size() && uri[i] != '='; i++) {
        const char c = uri[i];
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else return false;
        bits = (bits << 6) | (uint32_t)v;
        have += 6;
        if (have >= 8) {
            have -= 8;
            out.push_back((char)((bits >> have) & 0xff));
        }
    }
    return true;
}

class Reader {
public:
    Document doc;
    std::string folder;
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<View> views;
    std::vector<Accessor> accessors;
    std::vector<Primitive> primitives;
    std::vector<Node> nodes;
    std::vector<std::string> images;
    std::vector<int> materialImage;  // image of each material
    std::vector<int> imageTexture;   // texture number of each image, -1 unused
    std::string title;

    bool Load(const char* path) {
        const std::string p = path;
        const size_t cut = p.find_last_of("/\\");
        folder = cut == std::string::npos || cut == 0 ? "" : p.substr(0, cut);
        if (!ReadFile(p, doc.text)) return false;
        std::string binary;  // the binary container's own buffer
        if (doc.text.compare(0, 4, "glTF") == 0 && !Unpack(binary)) return false;
        const Range root = doc.Root();
        for (const Range& b : doc.Elements(doc.Member(root, "buffers"))) {
            buffers.emplace_back();
            // Data URIs are read whole, not cut as string values are.
            const Range u = doc.Member(b, "uri");
            const std::string uri = u.end - u.begin >= 2 && doc.text[u.begin] == '"' ? doc.text.substr(u.begin + 1, u.end - u.begin - 2) : "";
            std::string bytes;
            if (uri.empty() && buffers.size() == 1) bytes.swap(binary);
            else if (!DataUri(uri, bytes)) {
                const std::string file = uri.size() <= STRING ? Inside(folder, uri) : "";
                if (file.empty() || !ReadFile(file, bytes)) bytes.clear();
            }
            buffers.back().assign(bytes.begin(), bytes.end());
        }
        for (const Range& v : doc.Elements(doc.Member(root, "bufferViews"))) {
            View w;
            w.buffer = doc.Int(v, "buffer", 0);
            w.offset = std::max(0, doc.Int(v, "byteOffset", 0));
            w.length = doc.Int(v, "byteLength", -1);
            w.stride = std::max(0, doc.Int(v, "byteStride", 0));
            views.push_back(w);
        }
        for (const Range& a : doc.Elements(doc.Member(root, "accessors"))) {
            Accessor x;
            x.view = doc.Int(a, "bufferView");
            x.offset = std::max(0, doc.Int(a, "byteOffset", 0));
            x.type = doc.Int(a, "componentType", 0);
            x.count = std::max(0, doc.Int(a, "count", 0));
            x.comps = Components(doc.Str(a, "type"));
            const Range norm = doc.Member(a, "normalized");
            x.normalized = norm.end - norm.begin == 4 && doc.text.compare(norm.begin, 4, "true") == 0;
            accessors.push_back(x);
        }
        int m = 0;
        for (const Range& mesh : doc.Elements(doc.Member(root, "meshes"))) {
            for (const Range& pr : doc.Elements(doc.Member(mesh, "primitives"))) {
                if ((int)primitives.size() >= PRIMITIVES) break;
                const Range at = doc.Member(pr, "attributes");
                Primitive q;
                q.mesh = m;
                q.position = doc.Int(at, "POSITION");
                q.normal = doc.Int(at, "NORMAL");
                q.uv = doc.Int(at, "TEXCOORD_0");
                q.colour = doc.Int(at, "COLOR_0");
                q.indices = doc.Int(pr, "indices");
                q.material = doc.Int(pr, "material");
                q.mode = doc.Int(pr, "mode", 4);
                primitives.push_back(q);
            }
            m++;
        }
        for (const Range& im : doc.Elements(doc.Member(root, "images"))) images.push_back(Inside(folder, doc.Str(im, "uri")));
        std::vector<int> textureSource;
        for (const Range& t : doc.Elements(doc.Member(root, "textures"))) textureSource.push_back(doc.Int(t, "source"));
        for (const Range& mat : doc.Elements(doc.Member(root, "materials"))) {
            Range t = doc.Member(doc.Member(mat, "pbrMetallicRoughness"), "baseColorTexture");
            if (t.empty()) t = doc.Member(doc.Member(doc.Member(mat, "extensions"), "KHR_materials_pbrSpecularGlossiness"), "diffuseTexture");
            int image = -1;
            const int index = doc.Int(t, "index");
            if (index >= 0) image = index < (int)textureSource.size() ? textureSource[(size_t)index] : index;
            if (image < 0 || image >= (int)images.size() || images[(size_t)image].empty()) image = DefaultImage();
            materialImage.push_back(image);
        }
        if (materialImage.empty()) materialImage.push_back(DefaultImage());
        for (const Range& n : doc.Elements(doc.Member(root, "nodes"))) {
            if ((int)nodes.size() >= NODES) break;
            nodes.push_back(ParseNode(n));
        }
        for (Node& n : nodes)
            for (int c : n.children)
                if (c >= 0 && c < (int)nodes.size()) nodes[(size_t)c].child = true;
        title = doc.Str(doc.Member(root, "asset"), "title");
        return true;
    }

    // A binary container: a 12-byte header ("glTF", version 2, total length), then chunks of
    // length, type and data; the first is the JSON document, a "BIN" chunk after it the first
    // buffer. Lengths that run past the file refuse it.
    bool Unpack(std::string& binary) {
        const std::string file = std::move(doc.text);
        doc.text.clear();
        if (file.size() < 20 || Word(file, 4) != 2) return false;
        size_t at = 12;
        bool json = false;
        while (at + 8 <= file.size()) {
            const uint32_t length = Word(file, at), type = Word(file, at + 4);
            at += 8;
            if (length > file.size() - at) return false;
            if (!json) {
                if (type != 0x4E4F534Au) return false;  // "JSON"
                doc.text = file.substr(at, length);
                json = true;
            } else if (type == 0x004E4942u && binary.empty()) {  // "BIN"
                binary = file.substr(at, length);
            }
            at += length;
        }
        return json;
    }

    // The white picture of materials without a texture, "diffuse.png" in the document's folder,
    // written once (an existing file of that name is kept).
    int DefaultImage() {
        if (defaultImage >= 0) return defaultImage;
        const std::string path = (folder.empty() ? std::string(".") : folder) + "/diffuse.png";
        if (FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
        else {
            std::vector<unsigned char> white(16 * 16 * 4, 255);
            IMAGE_DATAS image{};
            image.X = image.Y = 16;
            image.Alpha = 0;
            image.data = white.data();
            SAVE_PNG(path.c_str(), &image, 2);
        }
        images.push_back(path);
        defaultImage = (int)images.size() - 1;
        return defaultImage;
    }

    Node ParseNode(Range r) {
        Node n;
        for (const Range& c : doc.Elements(doc.Member(r, "children"))) {
            if ((int)n.children.size() >= CHILDREN) break;
            n.children.push_back((int)doc.Number(c));
        }
        n.mesh = doc.Int(r, "mesh");
        n.local.Id();
        const std::vector<float> m = doc.Floats(r, "matrix");
        if (!m.empty()) {
            // Entries a short array does not give keep the identity's.
            for (size_t i = 0; i < 16 && i < m.size(); i++) n.local.m[i / 4][i % 4] = m[i];
            return n;
        }
        std::vector<float> s = doc.Floats(r, "scale"), q = doc.Floats(r, "rotation"), t = doc.Floats(r, "translation");
        s.resize(3, 1.0f);
        q.resize(4, 0.0f);
        if (doc.Member(r, "rotation").empty()) q[3] = 1.0f;
        t.resize(3, 0.0f);
        CQuaternion rot;
        rot.Init(q[3], q[0], q[1], q[2]);
        if (rot.Norme() > 0.0f) rot.Normalise();
        else rot.Id();
        n.local.Scaling(s[0], s[1], s[2]);
        n.local.Mq(rot);
        n.local.Translation(t[0], t[1], t[2]);
        return n;
    }

    // The world matrices under the fixed turn of the scene, from every root.
    void Walk(int i, const CMatrix& parent, int depth) {
        if (i < 0 || i >= (int)nodes.size() || nodes[(size_t)i].visited || depth > NODES) return;
        Node& n = nodes[(size_t)i];
        n.visited = true;
        n.world = n.local * parent;
        for (int c : n.children) Walk(c, n.world, depth + 1);
    }
    void WorldMatrices() {
        CMatrix turn;
        turn.Id();
        turn.Rotation(-1.5707964f, 0, 0);
        for (Node& n : nodes) {
            n.visited = false;
            n.world = turn;
        }
        for (int i = 0; i < (int)nodes.size(); i++)
            if (!nodes[(size_t)i].child) Walk(i, turn, 0);
    }
    // The placement of a primitive: the world matrix of the last node naming its mesh.
    CMatrix Placement(const Primitive& p) const {
        CMatrix m;
        m.Id();
        m.Rotation(-1.5707964f, 0, 0);
        for (const Node& n : nodes)
            if (n.mesh == p.mesh) m = n.world;
        return m;
    }

    // count x comps values of an accessor as floats (normalised integers converted), empty when
    // the data is not all inside its buffer.
    std::vector<float> Read(int a, int comps) const {
        std::vector<float> out;
        if (a < 0 || a >= (int)accessors.size()) return out;
        const Accessor& x = accessors[(size_t)a];
        const int size = ComponentSize(x.type);
        if (x.view < 0 || x.view >= (int)views.size() || size == 0 || x.count == 0) return out;
        const View& v = views[(size_t)x.view];
        if (v.buffer < 0 || v.buffer >= (int)buffers.size()) return out;
        const std::vector<unsigned char>& b = buffers[(size_t)v.buffer];
        const int have = x.comps > 0 ? x.comps : comps;
        const long long element = (long long)have * size;
        const long long stride = v.stride > 0 ? v.stride : element;
        const long long start = v.offset + x.offset;
        const long long last = start + stride * ((long long)x.count - 1) + element;
        const long long limit = v.length >= 0 ? std::min<long long>((long long)b.size(), v.offset + v.length) : (long long)b.size();
        if (last > limit) return out;
        out.assign((size_t)x.count * (size_t)comps, 0.0f);
        for (int i = 0; i < x.count; i++)
            for (int c = 0; c < comps && c < have; c++) {
                const unsigned char* at = b.data() + start + stride * i + (long long)c * size;
                float f = 0;
                switch (x.type) {
                case 5126: std::memcpy(&f, at, 4); break;
                case 5120: f = (float)*(const int8_t*)at; if (x.normalized) f = std::max(f * 0.007874016f, -1.0f); break;
                case 5121: f = (float)*at; if (x.normalized) f *= 0.003921569f; break;
                case 5122: { int16_t s; std::memcpy(&s, at, 2); f = (float)s; if (x.normalized) f = std::max(f * 0.00003051851f, -1.0f); break; }
                case 5123: { uint16_t s; std::memcpy(&s, at, 2); f = (float)s; if (x.normalized) f *= 0.000015259022f; break; }
                case 5125: { uint32_t s; std::memcpy(&s, at, 4); f = (float)s; break; }
                }
                out[(size_t)i * (size_t)comps + (size_t)c] = f;
            }
        return out;
    }
    std::vector<long long> Indices(int a) const {
        std::vector<long long> out;
        if (a < 0 || a >= (int)accessors.size()) return out;
        const Accessor& x = accessors[(size_t)a];
        if (x.type != 5121 && x.type != 5123 && x.type != 5125) return out;
        if (x.view < 0 || x.view >= (int)views.size()) return out;
        const View& v = views[(size_t)x.view];
        if (v.buffer < 0 || v.buffer >= (int)buffers.size()) return out;
        const std::vector<unsigned char>& b = buffers[(size_t)v.buffer];
        const int size = ComponentSize(x.type);
        const long long stride = v.stride > 0 ? v.stride : size;
        const long long start = v.offset + x.offset;
        if (x.count == 0 || start + stride * ((long long)x.count - 1) + size > (long long)b.size()) return out;
        out.resize((size_t)x.count);
        for (int i = 0; i < x.count; i++) {
            const unsigned char* at = b.data() + start + stride * i;
            uint32_t s = 0;
            std::memcpy(&s, at, (size_t)size);
            out[(size_t)i] = s;
        }
        return out;
    }

    int TextureOf(const Primitive& p) const {
        const int mat = p.material >= 0 && p.material < (int)materialImage.size() ? p.material : 0;
        const int image = materialImage[(size_t)mat];
        return image >= 0 && image < (int)imageTexture.size() ? std::max(0, imageTexture[(size_t)image]) : 0;
    }

    // One object of the given primitives; `placed`: vertices moved by their placement, else kept
    // as read (the caller places the object). Null when there is nothing to build.
    CObject3D* Build(const std::vector<int>& which, bool placed) const {
        struct Part {
            std::vector<float> pos, nor, uv, col;
            std::vector<long long> idx;
        };
        std::vector<Part> parts(which.size());
        long long nv = 0, nf = 0;
        for (size_t k = 0; k < which.size(); k++) {
            const Primitive& p = primitives[(size_t)which[k]];
            Part& part = parts[k];
            part.pos = Read(p.position, 3);
            if (part.pos.empty() || (p.mode != 4)) continue;
            const long long n = (long long)part.pos.size() / 3;
            part.nor = Read(p.normal, 3);
            part.uv = Read(p.uv, 2);
            part.col = Read(p.colour, 4);
            if (p.indices >= 0) part.idx = Indices(p.indices);
            else
                for (long long i = 0; i < n - n % 3; i++) part.idx.push_back(i);  // unindexed: in order
            part.idx.resize(part.idx.size() - part.idx.size() % 3);
            nv += n;
            nf += (long long)part.idx.size() / 3;
        }
        if (nv == 0 || nv > MOST || nf > MOST) return nullptr;
        long long kept = 0;
        for (const Part& part : parts)
            for (size_t i = 0; i < part.idx.size(); i += 3) {
                const long long n = (long long)part.pos.size() / 3;
                kept += part.idx[i] < n && part.idx[i + 1] < n && part.idx[i + 2] < n;
            }
        CObject3D* o = new CObject3D;
        if (!o->Init((int)nv, (int)kept)) {
            delete o;
            return nullptr;
        }
        std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)nv);
        if (kept) std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)kept);
        std::snprintf(o->Name, sizeof o->Name, "%.32s", title.c_str());
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        int vb = 0, fb = 0;
        for (size_t k = 0; k < which.size(); k++) {
            const Primitive& p = primitives[(size_t)which[k]];
            const Part& part = parts[k];
            const int n = (int)(part.pos.size() / 3);
            const CMatrix M = Placement(p);
            const int T = TextureOf(p);
            for (int i = 0; i < n; i++) {
                CVertex& v = o->Vertices[vb + i];
                v.Stok2.Init(part.pos[(size_t)i * 3], part.pos[(size_t)i * 3 + 1], part.pos[(size_t)i * 3 + 2]);
                v.Stok = placed ? vmulPoint(v.Stok2, M) : v.Stok2;
                if (part.nor.size() == part.pos.size()) {
                    v.Norm.Init(part.nor[(size_t)i * 3], part.nor[(size_t)i * 3 + 1], part.nor[(size_t)i * 3 + 2]);
                    v.Norm.Normalise();
                }
                if (part.uv.size() / 2 == (size_t)n) v.Map.Init(part.uv[(size_t)i * 2], 1.0f - part.uv[(size_t)i * 2 + 1]);
                if (part.col.size() / 4 == (size_t)n) v.Diffuse.Init(part.col[(size_t)i * 4], part.col[(size_t)i * 4 + 1], part.col[(size_t)i * 4 + 2], 1.0f);
                else v.Diffuse.Init(1, 1, 1, 1);
            }
            for (size_t i = 0; i < part.idx.size(); i += 3) {
                if (part.idx[i] >= n || part.idx[i + 1] >= n || part.idx[i + 2] >= n) continue;
                CFace& f = o->Faces[fb++];
                f.Init(vb + (int)part.idx[i], vb + (int)part.idx[i + 1], vb + (int)part.idx[i + 2]);
                f.nT = (short)T;
            }
            vb += n;
        }
        o->SetFaces();
        if (kept) o->CalculateNormals(-1);
        return o;
    }

    void AddTextures(BASIC3D* model) {
        imageTexture.assign(images.size(), -1);
        for (int image : materialImage)
            if (image >= 0 && image < (int)images.size()) imageTexture[(size_t)image] = 0;
        int next = 0;
        for (size_t i = 0; i < images.size(); i++) {
            if (imageTexture[i] < 0) continue;
            imageTexture[i] = next;
            BASIC3D_TEXTURE* t = model->textures.InsertLast();
            t->id = next;
            t->name = BASIC3D_CopyText(images[i].c_str());
            t->used = 999;
            BASIC3D_MATERIAL* m = model->materials.InsertLast();
            m->id = next;
            m->textureIndex = next;
            next++;
        }
    }

private:
    int defaultImage = -1;
};

void Store(BASIC3D* model, int key, CObject3D* o, const char* name, int flags = 1) {
    BASIC3D_Mesh* m = model->MeshWithKey(key);
    if (m->object) {
        m->object->Free();
        delete m->object;
    }
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    m->object = o;
    std::free(m->name);
    m->name = BASIC3D_CopyText(name);
    m->flags = flags;
    m->parent = 0;
    m->position.Init(0, 0, 0);
    m->rotation.Init(1, 0, 0, 0);
    m->scale.Init(1, 1, 1);
}

}  // namespace

void GLTF_Load(const char* path, BASIC3D* model) {
    auto r = std::make_unique<Reader>();
    if (!r->Load(path)) return;
    r->AddTextures(model);
    r->WorldMatrices();
    std::vector<int> all;
    for (int i = 0; i < (int)r->primitives.size(); i++) all.push_back(i);
    if (CObject3D* o = r->Build(all, true)) Store(model, 666, o, "COMPILED FULL FIXED SCENE", 1 | 16);
    for (int i : all) {
        CObject3D* o = r->Build({i}, false);
        if (!o) continue;
        const CMatrix M = r->Placement(r->primitives[(size_t)i]);
        o->Coo = M.Translation();
        M.EulersDegrees(&o->Rot.x, &o->Rot.y, &o->Rot.z);
        char name[64];
        std::snprintf(name, sizeof name, "SCENE ELEMENT %d", i);
        Store(model, 1666 + i, o, name);
    }
}
