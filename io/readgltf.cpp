// The glTF reader (GLTF_Load, io/readers.h): a ".gltf" document with its buffers in files beside
// it or in base64 data URIs, or a binary ".glb" holding the document and its first buffer; glTF
// 2.0, and the meshes, materials and nodes of glTF 1.0 read into the tables of 2.0. The document is held as text and values are found by key inside the character range
// of their object (string-aware, so braces and keys inside strings or nested objects are not
// mistaken for structure); buffers are read once into memory and every accessor read is checked
// against its buffer, honouring the view's byteStride. Unskinned scenes are turned by -90 degrees
// about X. The meshes stored: per skin j, "SKIN(title_j)" (key j) with its bone tree, whose keys
// are solved from the animations; "COMPILED FULL FIXED SCENE" (key 666) holding every unskinned
// primitive placed by its node (flag 16: it repeats the elements); and one "SCENE ELEMENT %d" per
// unskinned primitive (key 1666 + i) at its node's placement. Morph targets become object keys.
// A large scene's elements are built on a worker beside the whole (GLTF_Load), the same records
// whichever thread makes them.
#include "io/besidefiles.h"
#include "io/exportfile.h"
#include "io/import.h"
#include "animation/bones/tree.h"
#include "core/messages.h"
#include "core/parallel.h"
#include "core/utf8.h"
#include "image/png.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "io/readers.h"
#include "mesh/facenormals.h"
#include "mesh/facerecord.h"
#include "mesh/largearrays.h"
#include "mesh/normals.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <array>
#include <atomic>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// The test switch of io/readers.h.
std::atomic<bool> GLTF_WIDE_STORES{true};

namespace {

constexpr int NODES = 4096;        // nodes kept
constexpr int CHILDREN = 127;      // children kept per node
constexpr size_t STRING = 1023;    // longest string value kept
constexpr size_t TOKEN = 127;      // longest number token
constexpr int PRIMITIVES = 65536;  // primitives kept
constexpr long long MOST = 33554432;  // vertices or faces of one object
constexpr int SKINS = 32;          // skins kept; a document with more gets none
constexpr int JOINTS = 1024;       // joints kept per skin, and node indices a joint may have
constexpr int JOINTS_SHOWN = 128;  // joints past which the reader says so
constexpr int TARGETS = 256;       // morph targets kept per primitive
constexpr int STAGED = (int)RECORDS_STAGED;  // vertex records made aside before they go on
constexpr int FRAMES = 8192;       // frames of all animations end to end
constexpr int FRAMES_ONE = 256;    // frames of one animation when there are one or two
// Record bytes of an unskinned scene from which its elements are built on a second thread beside
// its compiled whole (about 18,000 faces: well over what starting a thread costs).
constexpr size_t APART_FROM = size_t(4) << 20;

// Arrays whose every element is written before it is read: the value-initialising resize cleared
// them first.
template <class T>
using WrittenArray = std::vector<T, Unwritten<T, false>>;
// A buffer's bytes: the room a file is read into is not cleared first.
using Bytes = WrittenArray<char>;

// A character range [begin, end) of the document.
struct Range {
    size_t begin = 0, end = 0;
    bool empty() const { return end <= begin; }
};

// Blanks between tokens, and the characters that end a number or literal. NUL counts as a blank
// (and so ends a token): damaged documents may hold NUL bytes.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }
inline bool EndsScalar(char c) { return c == ',' || c == '}' || c == ']' || IsBlank(c); }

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
        while (i < end && !EndsScalar(text[i])) i++;
        return i;
    }

    size_t Blank(size_t i, size_t end) const {
        while (i < end && IsBlank(text[i])) i++;
        return i;
    }

    // Visits the members of the object whose inside is r in order (members only, not keys of
    // nested objects), key with its quotes and value, up to the first damage or until `visit`
    // returns true.
    template <class F>
    void Scan(Range r, F&& visit) const {
        size_t i = Blank(r.begin, r.end);
        if (i < r.end && text[i] == '{') i++;
        while (i < r.end) {
            i = Blank(i, r.end);
            if (i >= r.end || text[i] == '}') break;
            if (text[i] == ',') {
                i++;
                continue;
            }
            if (text[i] != '"') break;
            const Range key{i, Skip(i, r.end)};
            i = Blank(key.end, r.end);
            if (i >= r.end || text[i] != ':') break;
            i = Blank(i + 1, r.end);
            const Range value{i, Skip(i, r.end)};
            if (visit(key, value)) break;
            i = value.end;
        }
    }
    bool IsKey(Range key, const char* name, size_t n) const {
        return key.end - key.begin == n + 2 && text.compare(key.begin + 1, n, name) == 0;
    }

    // The value of `key` (the first of equal keys) in the object whose inside is r; an empty
    // range when absent.
    Range Member(Range r, const char* key) const {
        const size_t n = std::strlen(key);
        Range found;
        Scan(r, [&](Range k, Range v) {
            if (!IsKey(k, key, n)) return false;
            found = v;
            return true;
        });
        return found;
    }

    // An object's members gathered in one pass, for objects of which several members are read:
    // each Member call would skip over the members before its key again.
    struct Object {
        std::vector<std::pair<Range, Range>> members;
    };
    Object Fields(Range r) const {
        Object o;
        Scan(r, [&](Range k, Range v) {
            o.members.push_back({k, v});
            return false;
        });
        return o;
    }
    Range Member(const Object& o, const char* key) const {
        const size_t n = std::strlen(key);
        for (const auto& m : o.members)
            if (IsKey(m.first, key, n)) return m.second;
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
        const size_t n = std::min(r.end - r.begin, TOKEN);
        const char* at = text.data() + r.begin;
        // A decimal token (what writers write: digits after an optional minus) converted where
        // it stands, rounded as strtod rounds it (half the read of a document of many node
        // matrices went to strtod); words, hexadecimal, a plus and what is out of range through
        // strtod.
        const char lead = at[at[0] == '-' && n > 1 ? 1 : 0];
        if ((std::isdigit((unsigned char)lead) || lead == '.') && !std::memchr(at, 'x', n) && !std::memchr(at, 'X', n)) {
            double v;
            if (std::from_chars(at, at + n, v).ec == std::errc()) return v;
        }
        char token[TOKEN + 1];
        std::memcpy(token, at, n);
        token[n] = '\0';
        char* end;
        const double v = std::strtod(token, &end);
        return end == token ? absent : v;
    }
    // A number in int's range, or `absent`.
    int Int(Range r, int absent = -1) const {
        const double v = Number(r, absent);
        return std::isfinite(v) && std::fabs(v) < 2147483647.0 ? (int)v : absent;
    }
    template <class O>
    int Int(const O& object, const char* key, int absent = -1) const {
        return Int(Member(object, key), absent);
    }
    // A byte offset or stride: 0 when absent; one that is negative, not a number or past int's
    // range is INT_MAX, which no buffer reaches, so its data is refused rather than read from
    // the start.
    template <class O>
    int Bytes(const O& object, const char* key) const {
        const Range r = Member(object, key);
        if (r.empty()) return 0;
        const int v = Int(r, -1);
        return v >= 0 ? v : INT_MAX;
    }
    // A string value cut to 1,023 characters ("" when absent).
    template <class O>
    std::string Str(const O& object, const char* key) const {
        const Range r = Member(object, key);
        if (r.empty() || text[r.begin] != '"') return "";
        std::string s = text.substr(r.begin + 1, r.end - r.begin - 2);
        if (s.size() > STRING) s.resize(STRING);
        return s;
    }
    template <class O>
    std::vector<float> Floats(const O& object, const char* key) const {
        std::vector<float> out;
        for (const Range& e : Elements(Member(object, key))) out.push_back((float)Number(e, 0));
        return out;
    }
    Range Root() const { return {0, text.size()}; }

    // The top-level members, found in one pass (each lookup would otherwise skip over the whole
    // document).
    void IndexRoot() { top = Fields(Root()); }
    Range Top(const char* key) const { return Member(top, key); }
    // Whether the top-level object's closing brace follows its last member: a document cut
    // short (a copy or download that stopped), or damaged, stops before it.
    bool RootCloses() const {
        size_t i = Blank(0, text.size());
        if (i >= text.size() || text[i] != '{') return false;
        i = Blank(top.members.empty() ? i + 1 : top.members.back().second.end, text.size());
        return i < text.size() && text[i] == '}';
    }
    Object top;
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
    int joints = -1, weights = -1, skin = -1;
    std::vector<std::array<int, 2>> targets;  // position and normal accessors of each morph target
};
struct Node {
    std::vector<int> children;
    CMatrix local, world;
    CVector t{0, 0, 0}, s{1, 1, 1};  // the file's translation and scale
    CQuaternion r;                   // and rotation
    int mesh = -1, skin = -1, parent = -1;
    bool visited = false, child = false;
    std::string name;
};
struct Skin {
    std::vector<int> joints;  // node indices
    int skeleton = -1, bind = -1;
};
// One animation: per sampler its key times and values; per channel the node, the path (0
// translation, 1 rotation, 2 scale) and the sampler.
struct Animation {
    std::vector<std::array<int, 2>> samplers;  // input, output accessors
    struct Channel {
        int node, path, sampler;
    };
    std::vector<Channel> channels;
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
template <class Out>
bool ReadFile(const std::string& path, Out& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The size the file has now read straight into the string's room (read through a buffer,
    // every byte was copied once more); the reads below still decide what is kept.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > 0 && size < (1ull << 31)) {
        const size_t base = out.size();
        out.resize(base + (size_t)size);
        out.resize(base + std::fread(&out[base], 1, (size_t)size, f));
    }
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// A little-endian 32-bit word of the binary container.
uint32_t Word(const Bytes& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | (unsigned char)s[at + (size_t)i];
    return v;
}

// A buffer: `length` bytes of `bytes` from `start` (the binary container's is the file read
// whole, past its header and document, where its copy took as long again as the read).
struct Buffer {
    Bytes bytes;
    size_t start = 0, length = 0;
    const char* data() const { return bytes.data() + start; }
    size_t size() const { return length; }
    void Take(Bytes& b, size_t from, size_t n) {
        bytes.swap(b);
        start = from;
        length = n;
    }
};

// The bytes of a base64 data URI ("data:...;base64,..."); false for any other uri or bad text.
bool DataUri(const std::string& uri, Bytes& out) {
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

// Whether the processor runs AVX-512, whose 64-byte stores the records go past the caches by (set
// before main).
const bool WIDE_STORES = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}();

#if defined(__SSE2__)
// StreamRecordBytes by 64-byte stores past the caches where dst is 64-byte aligned, the bytes
// before and after as usual (16-byte stores past the caches there left part of a line to be
// merged in memory: slower). A quarter of the stores: each holds its place in the store queue
// until its line goes to memory, and the stores of the records made next wait behind them.
__attribute__((target("avx512f"))) void StreamRecordBytesWide(void* dst, const void* src, size_t n) {
    char* d = static_cast<char*>(dst);
    const char* s = static_cast<const char*>(src);
    const size_t head = std::min(n, (size_t)((64 - ((uintptr_t)d & 63)) & 63));
    std::memcpy(d, s, head);
    d += head;
    s += head;
    n -= head;
    for (; n >= 64; n -= 64, d += 64, s += 64)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(d), _mm512_loadu_si512(reinterpret_cast<const void*>(s)));
    std::memcpy(d, s, n);
}
#endif
// StreamRecordBytes, by StreamRecordBytesWide on a processor with AVX-512 (unless a test asks for
// the other processors' path).
void StreamRecords(void* dst, const void* src, size_t n) {
#if defined(__SSE2__)
    if (WIDE_STORES && GLTF_WIDE_STORES.load(std::memory_order_relaxed)) {
        StreamRecordBytesWide(dst, src, n);
        return;
    }
#endif
    StreamRecordBytes(dst, src, n);
}

class Reader {
public:
    Document doc;
    std::string folder;
    std::vector<Buffer> buffers;
    std::vector<View> views;
    std::vector<Accessor> accessors;
    std::vector<Primitive> primitives;
    std::vector<Node> nodes;
    std::vector<std::string> images;
    std::vector<int> materialImage;  // image of each material
    std::vector<int> imageTexture;   // texture number of each image, -1 unused
    std::string title;

    // What of the document this reader does not read, said in words ("" when it reads it all):
    // such documents were refused only as giving no mesh.
    std::string Unread() const {
        const std::string version = doc.Str(doc.Fields(doc.Top("asset")), "version");
        if (!version.empty() && version[0] != '2' && version[0] != '1')
            return "This glTF document is of version " + version + ": only glTF 1.0 and 2.0 are read.";
        std::string required;
        for (const Range& e : doc.Elements(doc.Top("extensionsRequired"))) {
            std::string name = e.end - e.begin >= 2 && doc.text[e.begin] == '"' ? doc.text.substr(e.begin + 1, e.end - e.begin - 2) : "";
            if (name.size() > 64) name.resize(64);
            required += (required.empty() ? "" : ", ") + name;
        }
        if (required.find("KHR_draco_mesh_compression") != std::string::npos)
            return "This glTF document's meshes are Draco-compressed (KHR_draco_mesh_compression), which is not read.";
        if (!required.empty()) return "This glTF document requires extensions that are not read: " + required + ".";
        bool triangles = false, other = false;
        for (const Primitive& q : primitives) {
            triangles = triangles || q.mode == 4 || q.mode == 5 || q.mode == 6;
            other = other || q.mode < 4 || q.mode > 6;
        }
        if (!triangles && other) return "This glTF document's primitives are points or lines, which are not read.";
        return "";
    }

    bool Load(const char* path) {
        const std::string p = path;
        const size_t cut = p.find_last_of("/\\");
        folder = cut == std::string::npos || cut == 0 ? "" : p.substr(0, cut);
        Bytes file;
        if (!ReadFile(p, file)) return false;
        Buffer binary;  // the binary container's own buffer
        if (file.size() >= 4 && std::memcmp(file.data(), "glTF", 4) == 0) {
            if (!Unpack(file, binary)) return false;
        } else {
            doc.text.assign(file.data(), file.size());
        }
        doc.IndexRoot();
        if (const size_t first = doc.Blank(0, doc.text.size()); first < doc.text.size() && doc.text[first] == '{' &&
                                                                 !doc.RootCloses()) {
            // Its members before the cut passed for the whole document (a mesh without faces
            // when the cut fell in its buffer).
            POK_INFO("This glTF document is cut short or damaged: its top-level object does not close.");
            return false;
        }
        if (VersionOne()) {
            LoadVersionOne(binary);
        } else {
            for (const Range& b : doc.Elements(doc.Top("buffers"))) AddBuffer(b, binary, buffers.empty());
            LoadTables();
        }
        for (size_t i = 0; i < nodes.size(); i++)
            for (int c : nodes[i].children)
                if (c >= 0 && c < (int)nodes.size() && !nodes[(size_t)c].child) {
                    nodes[(size_t)c].child = true;
                    nodes[(size_t)c].parent = (int)i;
                }
        title = doc.Str(doc.Top("asset"), "title");
        if (title.empty()) {
            // Untitled documents take their file's name.
            const size_t slash = p.find_last_of("/\\");
            title = p.substr(slash == std::string::npos ? 0 : slash + 1);
            if (title.find('.') != std::string::npos) title.resize(title.find_last_of('.'));
        }
        ParseSkins();
        for (const Range& a : doc.Elements(doc.Top("animations"))) animations.push_back(ParseAnimation(a));
        // Nodes moved by animations in a document without skins: one skin of every node (the
        // first 1,024), so that the animated nodes become one bone tree.
        bool moves = false;
        for (const Animation& a : animations)
            for (const Animation::Channel& c : a.channels) moves = moves || c.path >= 0;
        if (skins.empty() && moves && !nodes.empty()) {
            synthetic = true;
            Skin k;
            k.skeleton = 0;
            for (int i = 0; i < (int)nodes.size() && i < JOINTS; i++) k.joints.push_back(i);
            skins.push_back(k);
            for (Node& n : nodes)
                if (n.mesh >= 0) n.skin = 0;
        }
        // A node's skin goes to the primitives of its mesh.
        for (const Node& n : nodes)
            if (n.skin >= 0 && n.skin < (int)skins.size())
                for (Primitive& q : primitives)
                    if (q.mesh == n.mesh) q.skin = n.skin;
        return true;
    }

    // A buffer's bytes: a data URI, a file inside the document's folder, or (`container`) the
    // binary container's own when it names no uri; empty when none reads.
    void AddBuffer(Range b, Buffer& binary, bool container) {
        buffers.emplace_back();
        // Data URIs are read whole, not cut as string values are.
        const Range u = doc.Member(b, "uri");
        const std::string uri = u.end - u.begin >= 2 && doc.text[u.begin] == '"' ? doc.text.substr(u.begin + 1, u.end - u.begin - 2) : "";
        if (uri.empty() && container) {
            std::swap(buffers.back(), binary);
            return;
        }
        Bytes bytes;
        if (!DataUri(uri, bytes)) {
            const std::string file = uri.size() <= STRING ? Inside(folder, uri) : "";
            if (file.empty() || !ReadFile(file, bytes)) bytes.clear();
        }
        buffers.back().Take(bytes, 0, bytes.size());  // kept as read, not copied
    }

    // An image's file: its uri inside the document's folder, or, for a picture the document holds
    // (a base64 data URI, or the bytes of a view of its buffers), with a loading import, a copy
    // in the import's own folder named by what it holds (PNG or JPEG); "" for anything else.
    std::string ImageOf(const Document::Object& image, const View* view) {
        const Range u = doc.Member(image, "uri");
        const std::string uri = u.end - u.begin >= 2 && doc.text[u.begin] == '"' ? doc.text.substr(u.begin + 1, u.end - u.begin - 2) : "";
        if (!view && uri.compare(0, 5, "data:") != 0) return uri.size() <= STRING ? Inside(folder, uri) : "";
        if (!IMPORT_TEXTURES) return "";
        Bytes bytes;
        if (view) {
            if (view->buffer < 0 || view->buffer >= (int)buffers.size()) return "";
            const Buffer& b = buffers[(size_t)view->buffer];
            if (view->length <= 0 || view->offset > (long long)b.size() || view->length > (long long)b.size() - view->offset) return "";
            bytes.assign(b.data() + view->offset, b.data() + view->offset + view->length);
        } else if (!DataUri(uri, bytes)) {
            return "";
        }
        const unsigned char* d = reinterpret_cast<const unsigned char*>(bytes.data());
        const bool png = bytes.size() >= 8 && !std::memcmp(d, "\x89PNG", 4), jpeg = bytes.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8;
        const std::string& scratch = ImportScratchFolder();
        if ((!png && !jpeg) || scratch.empty()) return "";
        const std::string target = scratch + "/image" + std::to_string(images.size()) + (png ? ".png" : ".jpg");
        const bool written = ExportSave(target.c_str(), "embedded picture", [&](FILE* out) {
            return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        });
        return written ? target : "";
    }

    // glTF 1.0: its asset says version 1 (a string or a number), or, without one, its buffers are
    // an object rather than an array.
    bool VersionOne() const {
        const Range v = doc.Member(doc.Fields(doc.Top("asset")), "version");
        if (!v.empty()) {
            const size_t at = doc.text[v.begin] == '"' ? v.begin + 1 : v.begin;
            return at < v.end && doc.text[at] == '1';
        }
        const Range b = doc.Top("buffers");
        return !b.empty() && doc.text[b.begin] == '{';
    }

    // The tables of a glTF 1.0 document, which are objects of named members and refer to each
    // other by those names, into the tables of 2.0: buffers, views (one per accessor, for 1.0
    // gives the stride on the accessor), accessors, meshes' primitives, images, textures and
    // materials (the diffuse texture of the values, or of KHR_materials_common), nodes with their
    // matrices or turns, moves and scales (a node showing several meshes shows the second and
    // further through children of its own). Skins, joints and animations are not read: their
    // meshes stand at rest.
    void LoadVersionOne(Buffer& binary) {
        using Members = std::vector<std::pair<Range, Range>>;
        auto members = [&](const char* top) -> Members { return doc.Fields(doc.Top(top)).members; };
        auto name = [&](Range key) { return doc.text.substr(key.begin + 1, key.end - key.begin - 2); };
        auto numbered = [&](const Members& list) {
            std::map<std::string, int> number;
            for (const auto& m : list) number.emplace(name(m.first), (int)number.size());
            return number;
        };
        auto find = [](const std::map<std::string, int>& number, const std::string& id) {
            const auto at = number.find(id);
            return at == number.end() ? -1 : at->second;
        };
        const Members bufferList = members("buffers");
        const std::map<std::string, int> bufferOf = numbered(bufferList);
        for (const auto& b : bufferList) {
            // The binary container's body is the buffer "binary_glTF" (KHR_binary_glTF), whose
            // uri says nothing ("data:,").
            if (name(b.first) != "binary_glTF") {
                AddBuffer(b.second, binary, false);
                continue;
            }
            buffers.emplace_back();
            std::swap(buffers.back(), binary);
        }
        const Members viewList = members("bufferViews");
        const std::map<std::string, int> viewOf = numbered(viewList);
        std::vector<View> fileViews;
        for (const auto& r : viewList) {
            const Document::Object v = doc.Fields(r.second);
            View w;
            w.buffer = find(bufferOf, doc.Str(v, "buffer"));
            w.offset = doc.Bytes(v, "byteOffset");
            w.length = doc.Int(v, "byteLength", -1);
            fileViews.push_back(w);
        }
        const Members accessorList = members("accessors");
        const std::map<std::string, int> accessorOf = numbered(accessorList);
        for (const auto& r : accessorList) {
            const Document::Object a = doc.Fields(r.second);
            Accessor x;
            const int view = find(viewOf, doc.Str(a, "bufferView"));
            if (view >= 0) {
                View w = fileViews[(size_t)view];
                w.stride = doc.Bytes(a, "byteStride");
                x.view = (int)views.size();
                views.push_back(w);
            }
            x.offset = doc.Bytes(a, "byteOffset");
            x.type = doc.Int(a, "componentType", 0);
            x.count = std::max(0, doc.Int(a, "count", 0));
            x.comps = Components(doc.Str(a, "type"));
            accessors.push_back(x);
        }
        const Members imageList = members("images");
        const std::map<std::string, int> imageOf = numbered(imageList);
        for (const auto& im : imageList) {
            // A picture in the binary container's body names its view (KHR_binary_glTF).
            const Range inBody = doc.Member(doc.Member(im.second, "extensions"), "KHR_binary_glTF");
            const int view = find(viewOf, doc.Str(inBody, "bufferView"));
            images.push_back(ImageOf(doc.Fields(im.second), view >= 0 ? &fileViews[(size_t)view] : nullptr));
        }
        std::map<std::string, int> textureImage;
        for (const auto& t : members("textures")) textureImage[name(t.first)] = find(imageOf, doc.Str(t.second, "source"));
        const Members materialList = members("materials");
        const std::map<std::string, int> materialOf = numbered(materialList);
        for (const auto& mat : materialList) {
            const Range common = doc.Member(doc.Member(doc.Member(mat.second, "extensions"), "KHR_materials_common"), "values");
            std::string texture = doc.Str(doc.Member(mat.second, "values"), "diffuse");
            if (texture.empty()) texture = doc.Str(common, "diffuse");
            const auto t = textureImage.find(texture);
            int image = t == textureImage.end() ? -1 : t->second;
            if (image < 0 || image >= (int)images.size() || images[(size_t)image].empty()) image = DefaultImage();
            materialImage.push_back(image);
        }
        if (materialImage.empty()) materialImage.push_back(DefaultImage());
        const Members meshList = members("meshes");
        const std::map<std::string, int> meshOf = numbered(meshList);
        int m = 0;
        for (const auto& mesh : meshList) {
            for (const Range& r : doc.Elements(doc.Member(mesh.second, "primitives"))) {
                if ((int)primitives.size() >= PRIMITIVES) break;
                const Document::Object pr = doc.Fields(r);
                const Document::Object at = doc.Fields(doc.Member(pr, "attributes"));
                Primitive q;
                q.mesh = m;
                q.position = find(accessorOf, doc.Str(at, "POSITION"));
                q.normal = find(accessorOf, doc.Str(at, "NORMAL"));
                q.uv = find(accessorOf, doc.Str(at, "TEXCOORD_0"));
                q.colour = find(accessorOf, doc.Str(at, "COLOR_0"));
                if (q.colour < 0) q.colour = find(accessorOf, doc.Str(at, "COLOR"));
                q.indices = find(accessorOf, doc.Str(pr, "indices"));
                q.material = find(materialOf, doc.Str(pr, "material"));
                q.mode = doc.Int(pr, "mode", 4);
                primitives.push_back(q);
            }
            m++;
        }
        const Members nodeList = members("nodes");
        const std::map<std::string, int> nodeOf = numbered(nodeList);
        std::vector<std::vector<int>> shown;  // the meshes each node shows
        for (const auto& n : nodeList) {
            if ((int)nodes.size() >= NODES) break;
            Node node = ParseNode(n.second);
            if (node.name.empty()) node.name = name(n.first);
            node.children.clear();
            for (const Range& c : doc.Elements(doc.Member(n.second, "children"))) {
                if ((int)node.children.size() >= CHILDREN) break;
                const int child = c.end - c.begin >= 2 && doc.text[c.begin] == '"'
                                      ? find(nodeOf, doc.text.substr(c.begin + 1, c.end - c.begin - 2)) : -1;
                if (child >= 0) node.children.push_back(child);
            }
            std::vector<int> list;
            for (const Range& e : doc.Elements(doc.Member(n.second, "meshes"))) {
                const int mesh = e.end - e.begin >= 2 && doc.text[e.begin] == '"'
                                     ? find(meshOf, doc.text.substr(e.begin + 1, e.end - e.begin - 2)) : -1;
                if (mesh >= 0) list.push_back(mesh);
            }
            node.mesh = list.empty() ? -1 : list[0];
            node.skin = -1;
            nodes.push_back(node);
            shown.push_back(list);
        }
        for (size_t i = 0; i < shown.size(); i++)
            for (size_t k = 1; k < shown[i].size() && (int)nodes.size() < NODES && nodes[i].children.size() < (size_t)CHILDREN; k++) {
                Node extra;
                extra.local.Id();
                extra.r.Id();
                extra.mesh = shown[i][k];
                extra.name = nodes[i].name;
                nodes[i].children.push_back((int)nodes.size());
                nodes.push_back(extra);
            }
    }

    // The tables of a glTF 2.0 document: views, accessors, primitives, images, materials, nodes.
    void LoadTables() {
        for (const Range& r : doc.Elements(doc.Top("bufferViews"))) {
            const Document::Object v = doc.Fields(r);
            View w;
            w.buffer = doc.Int(v, "buffer", 0);
            w.offset = doc.Bytes(v, "byteOffset");
            w.length = doc.Int(v, "byteLength", -1);
            w.stride = doc.Bytes(v, "byteStride");
            views.push_back(w);
        }
        for (const Range& r : doc.Elements(doc.Top("accessors"))) {
            const Document::Object a = doc.Fields(r);
            Accessor x;
            x.view = doc.Int(a, "bufferView");
            x.offset = doc.Bytes(a, "byteOffset");
            x.type = doc.Int(a, "componentType", 0);
            x.count = std::max(0, doc.Int(a, "count", 0));
            x.comps = Components(doc.Str(a, "type"));
            const Range norm = doc.Member(a, "normalized");
            x.normalized = norm.end - norm.begin == 4 && doc.text.compare(norm.begin, 4, "true") == 0;
            accessors.push_back(x);
        }
        int m = 0;
        for (const Range& mesh : doc.Elements(doc.Top("meshes"))) {
            for (const Range& r : doc.Elements(doc.Member(mesh, "primitives"))) {
                if ((int)primitives.size() >= PRIMITIVES) break;
                const Document::Object pr = doc.Fields(r);
                const Document::Object at = doc.Fields(doc.Member(pr, "attributes"));
                Primitive q;
                q.mesh = m;
                q.position = doc.Int(at, "POSITION");
                q.normal = doc.Int(at, "NORMAL");
                q.uv = doc.Int(at, "TEXCOORD_0");
                q.colour = doc.Int(at, "COLOR_0");
                q.indices = doc.Int(pr, "indices");
                q.material = doc.Int(pr, "material");
                q.mode = doc.Int(pr, "mode", 4);
                q.joints = doc.Int(at, "JOINTS_0");
                q.weights = doc.Int(at, "WEIGHTS_0");
                for (const Range& e : doc.Elements(doc.Member(pr, "targets"))) {
                    if ((int)q.targets.size() >= TARGETS) break;
                    const Document::Object t = doc.Fields(e);
                    q.targets.push_back({doc.Int(t, "POSITION"), doc.Int(t, "NORMAL")});
                }
                primitives.push_back(q);
            }
            m++;
        }
        for (const Range& im : doc.Elements(doc.Top("images"))) {
            const Document::Object o = doc.Fields(im);
            const int view = doc.Int(o, "bufferView");
            images.push_back(ImageOf(o, view >= 0 && view < (int)views.size() ? &views[(size_t)view] : nullptr));
        }
        std::vector<int> textureSource;
        for (const Range& t : doc.Elements(doc.Top("textures"))) textureSource.push_back(doc.Int(t, "source"));
        for (const Range& mat : doc.Elements(doc.Top("materials"))) {
            Range t = doc.Member(doc.Member(mat, "pbrMetallicRoughness"), "baseColorTexture");
            if (t.empty()) t = doc.Member(doc.Member(doc.Member(mat, "extensions"), "KHR_materials_pbrSpecularGlossiness"), "diffuseTexture");
            int image = -1;
            const int index = doc.Int(t, "index");
            if (index >= 0) image = index < (int)textureSource.size() ? textureSource[(size_t)index] : index;
            if (image < 0 || image >= (int)images.size() || images[(size_t)image].empty()) image = DefaultImage();
            materialImage.push_back(image);
        }
        if (materialImage.empty()) materialImage.push_back(DefaultImage());
        for (const Range& n : doc.Elements(doc.Top("nodes"))) {
            if ((int)nodes.size() >= NODES) break;
            nodes.push_back(ParseNode(n));
        }
    }

    // Up to 32 skins (more: none, as the document cannot be told apart from damage); joint lists
    // keep 1,024 entries, and entries that are no node below 1,024 are left out.
    void ParseSkins() {
        const std::vector<Range> list = doc.Elements(doc.Top("skins"));
        if (list.size() > (size_t)SKINS) return;
        for (const Range& r : list) {
            Skin k;
            k.skeleton = doc.Int(r, "skeleton");
            k.bind = doc.Int(r, "inverseBindMatrices");
            for (const Range& e : doc.Elements(doc.Member(r, "joints"))) {
                if ((int)k.joints.size() >= JOINTS) break;
                const double j = doc.Number(e);
                if (j >= 0 && j < JOINTS && j < (double)nodes.size()) k.joints.push_back((int)j);
            }
            overShown = overShown || (int)k.joints.size() > JOINTS_SHOWN;
            skins.push_back(k);
        }
    }

    Animation ParseAnimation(Range r) {
        Animation a;
        const Document::Object animation = doc.Fields(r);
        for (const Range& e : doc.Elements(doc.Member(animation, "samplers"))) {
            const Document::Object s = doc.Fields(e);
            a.samplers.push_back({doc.Int(s, "input"), doc.Int(s, "output")});
        }
        for (const Range& e : doc.Elements(doc.Member(animation, "channels"))) {
            const Document::Object c = doc.Fields(e);
            const Document::Object t = doc.Fields(doc.Member(c, "target"));
            const int node = doc.Int(t, "node");
            if (node < 0 || node >= (int)nodes.size()) continue;
            const std::string path = doc.Str(t, "path");
            a.channels.push_back({node, path == "scale" ? 2 : path == "rotation" ? 1 : path == "translation" ? 0 : -1,
                                  doc.Int(c, "sampler")});
        }
        return a;
    }

    // A binary container: a 12-byte header ("glTF", version 2, total length), then chunks of
    // length, type and data; the first is the JSON document, a "BIN" chunk after it the first
    // buffer. Lengths that run past the file refuse it.
    bool Unpack(Bytes& file, Buffer& binary) {
        if (file.size() < 20) return false;
        if (Word(file, 4) == 1) {
            // glTF 1.0's container (KHR_binary_glTF): the total length, the document's length and
            // format (0, JSON), the document, then the body, the buffer "binary_glTF". A body
            // shorter than the header says is read as far as it goes (assimp's BoxTextured.glb
            // lacks 33 bytes of its picture): every view is checked against it.
            const uint32_t length = (uint32_t)std::min<size_t>(Word(file, 8), file.size()), content = Word(file, 12);
            if (Word(file, 16) != 0 || length < 20 || content > length - 20) return false;
            doc.text.assign(file.data() + 20, content);
            binary.Take(file, 20 + (size_t)content, length - 20 - (size_t)content);
            return true;
        }
        if (Word(file, 4) != 2) return false;
        size_t at = 12, bin = 0, binLength = 0;
        bool json = false;
        while (at + 8 <= file.size()) {
            const uint32_t length = Word(file, at), type = Word(file, at + 4);
            at += 8;
            if (length > file.size() - at) return false;
            if (!json) {
                if (type != 0x4E4F534Au) return false;  // "JSON"
                doc.text.assign(file.data() + at, length);
                json = true;
            } else if (type == 0x004E4942u && binLength == 0) {  // "BIN"
                bin = at;
                binLength = length;
            }
            at += length;
        }
        if (json && binLength > 0) binary.Take(file, bin, binLength);
        return json;
    }

    // The white picture of materials without a texture, "diffuse.png" in the import's own folder
    // when textures are loaded (nothing is written beside the document; otherwise the name
    // stands alone), written once.
    int DefaultImage() {
        if (defaultImage >= 0) return defaultImage;
        const std::string& scratch = IMPORT_TEXTURES ? ImportScratchFolder() : std::string();
        const std::string path = scratch.empty() ? std::string("diffuse.png") : scratch + "/diffuse.png";
        if (FILE* f = std::fopen(path.c_str(), "rb")) std::fclose(f);
        else if (!scratch.empty()) {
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

    Node ParseNode(Range object) {
        const Document::Object r = doc.Fields(object);
        Node n;
        n.name = doc.Str(r, "name");
        for (const Range& c : doc.Elements(doc.Member(r, "children"))) {
            if ((int)n.children.size() >= CHILDREN) break;
            n.children.push_back(doc.Int(c));
        }
        n.mesh = doc.Int(r, "mesh");
        if (n.mesh >= 0) n.skin = doc.Int(r, "skin");
        n.local.Id();
        n.r.Id();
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
        n.t.Init(t[0], t[1], t[2]);
        n.s.Init(s[0], s[1], s[2]);
        n.r = rot;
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
    // glTF is y-up and right-handed, the scene y-down: a half turn about x, as for the other
    // y-up formats (a quarter turn laid every model on its back).
    static CMatrix SceneTurn() {
        CMatrix turn;
        turn.Id();
        turn.m[1][1] = turn.m[2][2] = -1.0f;
        return turn;
    }
    void WorldMatrices() {
        const CMatrix turn = SceneTurn();
        for (Node& n : nodes) {
            n.visited = false;
            n.world = turn;
        }
        for (int i = 0; i < (int)nodes.size(); i++)
            if (!nodes[(size_t)i].child) Walk(i, turn, 0);
    }
    // One placed copy of a primitive: the node that shows its mesh (-1: no node does, the
    // primitive stands at the scene's turn alone), and the number of its element.
    struct Use {
        int prim = 0, node = -1, number = 0;
    };
    CMatrix Placement(const Use& u) const { return u.node >= 0 ? nodes[(size_t)u.node].world : SceneTurn(); }
    // The placed copies of the unskinned primitives: one per node that shows the primitive's
    // mesh, in node order (the engine's pistons and bolts, one mesh shown by several nodes, were
    // placed once, at the last node). A primitive's first copy is numbered as the primitive,
    // the further ones after the last primitive; at most PRIMITIVES copies.
    std::vector<Use> Uses() const {
        std::vector<std::vector<int>> shownBy;
        for (int i = 0; i < (int)nodes.size(); i++) {
            const int m = nodes[(size_t)i].mesh;
            if (m < 0) continue;
            if ((size_t)m >= shownBy.size()) shownBy.resize((size_t)m + 1);
            shownBy[(size_t)m].push_back(i);
        }
        std::vector<Use> uses;
        int further = (int)primitives.size();
        for (int i = 0; i < (int)primitives.size(); i++) {
            const Primitive& q = primitives[(size_t)i];
            if (q.skin >= 0) continue;
            const std::vector<int>* by = q.mesh >= 0 && (size_t)q.mesh < shownBy.size() ? &shownBy[(size_t)q.mesh] : nullptr;
            if (!by || by->empty()) {
                uses.push_back({i, -1, i});
                continue;
            }
            for (size_t k = 0; k < by->size() && (int)uses.size() < PRIMITIVES; k++)
                uses.push_back({i, (*by)[k], k == 0 ? i : further++});
        }
        return uses;
    }

    // The end of a view's bytes: its declared length, within its buffer. An accessor that runs
    // past it would read the next view's bytes.
    static long long Limit(const View& v, const Buffer& b) {
        return v.length >= 0 ? std::min<long long>((long long)b.size(), v.offset + v.length) : (long long)b.size();
    }
    // count x comps values of an accessor as floats (normalised integers converted), empty when
    // the data is not all inside its view.
    using Values = WrittenArray<float>;
    Values Read(int a, int comps) const {
        Values out;
        if (a < 0 || a >= (int)accessors.size()) return out;
        const Accessor& x = accessors[(size_t)a];
        const int size = ComponentSize(x.type);
        if (x.view < 0 || x.view >= (int)views.size() || size == 0 || x.count == 0) return out;
        const View& v = views[(size_t)x.view];
        if (v.buffer < 0 || v.buffer >= (int)buffers.size()) return out;
        const Buffer& b = buffers[(size_t)v.buffer];
        const unsigned char* data = reinterpret_cast<const unsigned char*>(b.data());
        const int have = x.comps > 0 ? x.comps : comps;
        const long long element = (long long)have * size;
        const long long stride = v.stride > 0 ? v.stride : element;
        const long long start = v.offset + x.offset;
        const long long last = start + stride * ((long long)x.count - 1) + element;
        if (last > Limit(v, b)) return out;
        // Every value is written below unless the accessor has fewer components than asked:
        // only then are the rest zeros.
        if (comps <= have) out.resize((size_t)x.count * (size_t)comps);
        else out.assign((size_t)x.count * (size_t)comps, 0.0f);
        if (x.type == 5126) {
            // Floats as they stand: each element's components copied at once.
            const size_t bytes = (size_t)std::min(comps, have) * 4;
            if (comps == have && stride == element) {
                std::memcpy(out.data(), data + start, (size_t)x.count * bytes);  // packed: all at once
                return out;
            }
            for (int i = 0; i < x.count; i++) std::memcpy(&out[(size_t)i * (size_t)comps], data + start + stride * i, bytes);
            return out;
        }
        for (int i = 0; i < x.count; i++)
            for (int c = 0; c < comps && c < have; c++) {
                const unsigned char* at = data + start + stride * i + (long long)c * size;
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
    // The index accessor a: its first index, the distance between two, its width and count;
    // false when it is not a readable index accessor (its data not all inside its view).
    struct IndexRun {
        const unsigned char* at = nullptr;
        long long stride = 0;
        int size = 0, count = 0;
    };
    bool IndexData(int a, IndexRun& run) const {
        if (a < 0 || a >= (int)accessors.size()) return false;
        const Accessor& x = accessors[(size_t)a];
        if (x.type != 5121 && x.type != 5123 && x.type != 5125) return false;
        if (x.view < 0 || x.view >= (int)views.size()) return false;
        const View& v = views[(size_t)x.view];
        if (v.buffer < 0 || v.buffer >= (int)buffers.size()) return false;
        const Buffer& b = buffers[(size_t)v.buffer];
        run.size = ComponentSize(x.type);
        run.stride = v.stride > 0 ? v.stride : run.size;
        const long long start = v.offset + x.offset;
        if (x.count == 0 || start + run.stride * ((long long)x.count - 1) + run.size > Limit(v, b)) return false;
        run.at = reinterpret_cast<const unsigned char*>(b.data()) + start;
        run.count = x.count;
        return true;
    }
    // Index i of a run; one instance per width, each copy of a fixed size (a copy of a varying
    // size is a byte loop).
    template <int Size>
    static uint32_t IndexAt(const IndexRun& run, long long i) {
        if (Size == 1) return run.at[run.stride * i];
        if (Size == 2) {
            uint16_t s;
            std::memcpy(&s, run.at + run.stride * i, 2);
            return s;
        }
        uint32_t s;
        std::memcpy(&s, run.at + run.stride * i, 4);
        return s;
    }
    std::vector<long long> Indices(int a) const {
        std::vector<long long> out;
        IndexRun run;
        if (!IndexData(a, run)) return out;
        out.resize((size_t)run.count);
        if (run.size == 1)
            for (int i = 0; i < run.count; i++) out[(size_t)i] = IndexAt<1>(run, i);
        else if (run.size == 2)
            for (int i = 0; i < run.count; i++) out[(size_t)i] = IndexAt<2>(run, i);
        else
            for (int i = 0; i < run.count; i++) out[(size_t)i] = IndexAt<4>(run, i);
        return out;
    }
    // The triangles of an indexed triangle list whose corners are all below n, read from the
    // buffer as Indices and ReadPart's list would give them; `triangles` counts every triangle.
    template <int Size>
    static void ListTriangles(const IndexRun& run, long long n, WrittenArray<TriangleCorners>& tri, long long& triangles) {
        triangles = run.count / 3;
        tri.resize((size_t)triangles);
        size_t kept = 0;
        for (long long i = 0; i < triangles; i++) {
            const uint32_t a = IndexAt<Size>(run, 3 * i), b = IndexAt<Size>(run, 3 * i + 1), c = IndexAt<Size>(run, 3 * i + 2);
            if (a < n && b < n && c < n) {
                // Written field by field in place: a triangle made aside and copied is read back
                // before its stores have landed.
                TriangleCorners& t = tri[kept++];
                t.v0 = (int)a;
                t.v1 = (int)b;
                t.v2 = (int)c;
            }
        }
        tri.resize(kept);
    }

    int TextureOf(const Primitive& p) const {
        const int mat = p.material >= 0 && p.material < (int)materialImage.size() ? p.material : 0;
        const int image = materialImage[(size_t)mat];
        return image >= 0 && image < (int)imageTexture.size() ? std::max(0, imageTexture[(size_t)image]) : 0;
    }

    // One object of the given primitives; `placed`: vertices moved by their placement, else kept
    // as read (the caller places the object). With a skin, vertices stay in the skin's space and
    // carry their joints' node indices and weights. Morph targets become the object's keys.
    // Null when there is nothing to build.
    struct Part {
        Values pos, nor, uv, col, joints, weights;
        std::vector<Values> targetPos, targetNor;
        // The triangles whose corners are all vertices of the part, in order; `triangles` counts
        // every triangle the indices give.
        WrittenArray<TriangleCorners> tri;
        long long triangles = 0;
    };
    // What a build reads of primitive i: joints and weights only for a skin.
    // `normals`: the file's normals are read whatever the part (a build with morph keys starts
    // from them; the others make their own).
    Part ReadPart(int i, bool skinned, bool normals = true) const {
        const Primitive& p = primitives[(size_t)i];
        Part part;
        // Triangle lists, strips and fans give vertices: the other modes' positions are not
        // kept, as the object is sized by the triangles alone.
        if (p.mode >= 4 && p.mode <= 6) part.pos = Read(p.position, 3);
        if (part.pos.empty()) return part;
        const long long n = (long long)part.pos.size() / 3;
        part.uv = Read(p.uv, 2);
        part.col = Read(p.colour, 4);
        if (skinned) {
            part.joints = Read(p.joints, 4);
            part.weights = Read(p.weights, 4);
        }
        for (const auto& t : p.targets) {
            part.targetPos.push_back(Read(t[0], 3));
            part.targetNor.push_back(Read(t[1], 3));
        }
        IndexRun run;
        // Indices that cannot be read (past their view or buffer, of no index type) make the
        // primitive damaged, as unreadable positions do: it gives nothing.
        if (p.indices >= 0 && !IndexData(p.indices, run)) return Part();
        if (p.mode == 4 && p.indices >= 0) {
            // A triangle list straight from its buffer.
            if (run.size == 1) ListTriangles<1>(run, n, part.tri, part.triangles);
            else if (run.size == 2) ListTriangles<2>(run, n, part.tri, part.triangles);
            else ListTriangles<4>(run, n, part.tri, part.triangles);
        } else {
            ReadListed(p, n, part);
        }
        // The file's normals when a build starts from them: with morph keys, or without faces to
        // make them from.
        if (normals || part.tri.empty()) part.nor = Read(p.normal, 3);
        return part;
    }
    // The triangles of a strip, a fan, a list read through Indices or an unindexed one.
    void ReadListed(const Primitive& p, long long n, Part& part) const {
        std::vector<long long> idx;
        if (p.indices >= 0) idx = Indices(p.indices);
        else
            for (long long i = 0; i < (p.mode == 4 ? n - n % 3 : n); i++) idx.push_back(i);  // unindexed: in order
        if (p.mode == 5 || p.mode == 6) {
            // A strip's triangle i is corners i, i + 1, i + 2 (every other one turned to keep
            // the winding); a fan's shares its first corner (both were refused unread).
            std::vector<long long> list;
            for (size_t i = 0; i + 2 < idx.size(); i++) {
                const long long a = p.mode == 6 ? idx[0] : idx[i], b = idx[i + 1], c = idx[i + 2];
                if (p.mode == 5 && i % 2) list.insert(list.end(), {b, a, c});
                else list.insert(list.end(), {a, b, c});
            }
            idx.swap(list);
        }
        part.triangles = (long long)idx.size() / 3;
        // Written field by field in place: a triangle made aside and copied is read back before
        // its stores have landed.
        part.tri.resize((size_t)part.triangles);
        size_t kept = 0;
        for (size_t i = 0; i + 2 < idx.size(); i += 3)
            if (idx[i] < n && idx[i + 1] < n && idx[i + 2] < n) {
                TriangleCorners& t = part.tri[kept++];
                t.v0 = (int)idx[i];
                t.v1 = (int)idx[i + 1];
                t.v2 = (int)idx[i + 2];
            }
        part.tri.resize(kept);
    }
    // The unskinned primitives' parts, read once for the compiled scene and the elements that
    // repeat it.
    mutable std::map<int, Part> unskinnedParts;
    // Every part of the uses read beforehand: builds then only look them up (two may run at once).
    // The file's normals only when a primitive has morph keys: the whole that holds it, and its
    // elements, start from them.
    void ReadParts(const std::vector<Use>& which) const {
        bool keys = false;
        for (const Use& u : which) keys = keys || !primitives[(size_t)u.prim].targets.empty();
        for (const Use& u : which)
            if (unskinnedParts.find(u.prim) == unskinnedParts.end()) unskinnedParts.emplace(u.prim, ReadPart(u.prim, false, keys));
    }
    // The bytes of the vertex and face records of the uses' parts (read beforehand) in all.
    size_t RecordBytes(const std::vector<Use>& which) const {
        size_t bytes = 0;
        for (const Use& u : which) {
            const Part& part = unskinnedParts.at(u.prim);
            bytes += part.pos.size() / 3 * sizeof(CVertex) + part.tri.size() * sizeof(CFace);
        }
        return bytes;
    }
    // A build's working arrays, kept for the next build (no fresh pages each time).
    struct Scratch {
        WrittenArray<CVector> positions, faceNormals, vertexNormals;
        std::vector<CVertex> stage;
        // The normals of a primitive the compiled scene placed by a plain sign matrix, kept for
        // its element (the same triangles as read): they are made from these, not again.
        struct Turned {
            float sign[3];
            WrittenArray<CVector> faceNormals, vertexNormals;
        };
        std::map<int, Turned> turned;
        // Each vertex's sum of its faces' normals (x, y, z and a lane unused), from 0.
        struct alignas(16) Sum {
            float v[4];
        };
        std::vector<Sum> sums;
        float* Sums(size_t n) {
            sums.assign(n, Sum{{0.0f, 0.0f, 0.0f, 0.0f}});
            return sums.empty() ? nullptr : sums[0].v;
        }
    };
    mutable Scratch scratch;

    // Whether vmulPoint by M only multiplies each axis by +1 or -1 (what it adds are zeros).
    static bool SignsOnly(const CMatrix& M) {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 3; c++) {
                const float m = M.m[r][c];
                if (r == c ? m != 1.0f && m != -1.0f : m != 0.0f) return false;
            }
        return true;
    }

    // Whether the elements' records go past the caches whatever their own sizes: set for a scene
    // whose elements hold more than the caches in all, as their whole does (the lines each gets
    // back from the heap were evicted by the others' writes).
    mutable bool streamElements = false;
    bool Streams(size_t records, size_t size) const {
        return streamElements ? records > 0 : records * size >= RECORDS_STREAMED_FROM;
    }

#if defined(__SSE2__)
    // WriteFaceRecord's record (tag and second texture 0) of a triangle whose corners are
    // numbered from vb in vertices, with a normal given as (x, y, z, 0), made in vector registers:
    // the corner numbers from one pair of loads and the three addresses from two multiplications,
    // where each field went through a general register.
    struct FaceParts {
        __m128i base, first, scale, texture;
        FaceParts(CVertex* vertices, int vb, short texture)
            : base(_mm_set1_epi64x((int64_t)(intptr_t)vertices)), first(_mm_set_epi32(0, vb, vb, vb)),
              scale(_mm_set1_epi32((int)sizeof(CVertex))), texture(_mm_set_epi16(0, 0, 0, texture, 0, 0, 0, 0)) {}
        template <bool Stream>
        void Write(CFace& f, const TriangleCorners& t, __m128i normal) const {
            static_assert(sizeof(CFace) == 144 && offsetof(CFace, v0) == 0 && offsetof(CFace, p0) == 16 &&
                              offsetof(CFace, p2) == 32 && offsetof(CFace, Norm) == 40 && offsetof(CFace, tag) == 64 &&
                              offsetof(CFace, nT) == 120 && sizeof(TriangleCorners) == 12,
                          "the face record's layout WriteFaceRecord writes");
            // (v0, v1, v2, 0) + vb; the corners are numbers of vertices, not negative.
            const __m128i corners = _mm_add_epi32(
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&t.v0)), _mm_cvtsi32_si128(t.v2)), first);
            const __m128i ac = _mm_add_epi64(_mm_mul_epu32(corners, scale), base);                       // p0, p2
            const __m128i b = _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(corners, 32), scale), base);  // p1, .
            const __m128i zero = _mm_setzero_si128();
            const __m128i parts[9] = {corners,
                                      _mm_unpacklo_epi64(ac, b),
                                      _mm_unpacklo_epi64(_mm_unpackhi_epi64(ac, ac), normal),  // p2, Norm.x y
                                      _mm_srli_si128(normal, 8),                              // Norm.z (the 0 after it)
                                      zero, zero, zero, texture, zero};
            __m128i* r = reinterpret_cast<__m128i*>(&f);
            for (int i = 0; i < 9; i++) {
                if (Stream) _mm_stream_si128(r + i, parts[i]);
                else _mm_storeu_si128(r + i, parts[i]);
            }
        }
    };

    // The faces T written from faces on (their corners numbered from vb in vertices), each block's
    // face normals made as its records are written (TriangleFaceNormals) and added to their
    // corners' sums, then each of the n vertices' normals made from its sum into
    // scratch.vertexNormals: TriangleNormals' values, in its order, without its arrays written and
    // read back. Apart from Fill, whose loops keep their registers.
    __attribute__((noinline)) static void FacesWithNormals(const WrittenArray<TriangleCorners>& T, const CVector* P, int n,
                                                           CFace* faces, CVertex* vertices, int vb, short texture,
                                                           bool stream, Scratch& scratch) {
        float* const sums = scratch.Sums((size_t)n);
        constexpr size_t BLOCK = 16;
        alignas(16) float normal[BLOCK][4];  // x, y, z, 0
        unsigned char made[BLOCK];
        const auto add = [sums](int v, __m128 nl) {
            float* at = sums + 4 * (size_t)v;
            _mm_store_ps(at, _mm_add_ps(_mm_load_ps(at), nl));
        };
        const FaceParts parts(vertices, vb, texture);
        for (size_t q0 = 0; q0 < T.size(); q0 += BLOCK) {
            const size_t count = std::min(BLOCK, T.size() - q0);
            TriangleFaceNormals(T.data() + q0, (int)count, P, normal[0], made);
            for (size_t l = 0; l < count; l++) {
                const TriangleCorners& t = T[q0 + l];
                const __m128 nl = _mm_load_ps(normal[l]);
                if (made[l]) {
                    add(t.v0, nl);
                    add(t.v1, nl);
                    add(t.v2, nl);
                }
                if (stream) parts.Write<true>(faces[q0 + l], t, _mm_castps_si128(nl));
                else parts.Write<false>(faces[q0 + l], t, _mm_castps_si128(nl));
            }
        }
        // The vertex normals from their sums, four at a time from the first vertex.
        WrittenArray<CVector>& vertexNormal = scratch.vertexNormals;
        vertexNormal.resize((size_t)n);
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            __m128 r[4];
            NormaliseFourSums(sums + 4 * (size_t)i, r);
            for (int q = 0; q < 4; q++) std::memcpy(&vertexNormal[(size_t)(i + q)], &r[q], sizeof(CVector));
        }
        for (; i < n; i++) {
            CVector& m = vertexNormal[(size_t)i];
            std::memcpy(&m, sums + 4 * (size_t)i, sizeof m);
            NormaliseVertexSum(m);
        }
    }

    // The records Fill writes for n vertices without keys or skin: each its position P, the file's
    // position pos (three floats), its normal N, its mapping (u, 1 - v) from uv (null: 0, 0), its
    // colour (r, g, b, 1) from col (four floats; null: white), and zeros, into `to` (not aligned)
    // by seven 16-byte stores made in registers (the last two overlapping on zeros, so that none
    // writes past the record), where a cleared record and its fields took sixteen.
    static void PlainVertices(CVertex* to, int n, const float* pos, const CVector* P, const CVector* N, const float* uv,
                              const float* col) {
        static_assert(sizeof(CVertex) == 108 && offsetof(CVertex, Stok) == 0 && offsetof(CVertex, Stok2) == 12 &&
                          offsetof(CVertex, Norm) == 36 && offsetof(CVertex, Map) == 60 && offsetof(CVertex, Diffuse) == 68 &&
                          offsetof(CVertex, coef) == 104,
                      "the vertex record's layout the stores below write");
        // (x, y, 0, 0) from two floats and (x, y, z, 0) from three, reading their bytes alone (as
        // an unaligned pair: the floats are 4-byte aligned).
        const auto two = [](const float* f) { return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f))); };
        const auto three = [two](const float* f) { return _mm_movelh_ps(two(f), _mm_load_ss(f + 2)); };
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        for (int i = 0; i < n; i++) {
            const __m128 S = three(&P[i].x), Q = three(pos + 3 * (size_t)i), V = three(&N[i].x);
            // (u, 1 - v, ., .) and (r, g, b, 1)
            __m128 M = zero, D = one;
            if (uv) {
                const __m128 t = two(uv + 2 * (size_t)i);
                M = _mm_unpacklo_ps(t, _mm_sub_ps(one, _mm_shuffle_ps(t, t, _MM_SHUFFLE(1, 1, 1, 1))));
            }
            if (col) {
                const __m128 c = _mm_loadu_ps(col + 4 * (size_t)i);
                D = _mm_shuffle_ps(c, _mm_shuffle_ps(c, one, _MM_SHUFFLE(0, 0, 3, 2)), _MM_SHUFFLE(2, 0, 1, 0));
            }
            float* r = reinterpret_cast<float*>(to + i);
            const __m128 u = _mm_shuffle_ps(S, Q, _MM_SHUFFLE(0, 0, 2, 2));                    // (Sz, Sz, Qx, Qx)
            _mm_storeu_ps(r, _mm_shuffle_ps(S, u, _MM_SHUFFLE(2, 0, 1, 0)));                    // Stok, Stok2.x
            _mm_storeu_ps(r + 4, _mm_shuffle_ps(Q, zero, _MM_SHUFFLE(0, 0, 2, 1)));             // Stok2.y z, Calc.x y
            _mm_storeu_ps(r + 8, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(V), 4)));    // Calc.z, Norm
            _mm_storeu_ps(r + 12, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(M), 12)));  // NormCalc, Map.u
            const __m128 d = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(D), 4));
            _mm_storeu_ps(r + 16, _mm_move_ss(d, _mm_shuffle_ps(M, M, _MM_SHUFFLE(1, 1, 1, 1))));  // Map.v, Diffuse.rgb
            _mm_storeu_ps(r + 20, _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(D), 12)));  // Diffuse.a, Bones, tag
            _mm_storeu_ps(r + 23, zero);                                                         // tag, tag2, group, coef
        }
    }
#endif

    // An object Build is making: its parts (one per use), where each part's records begin, and
    // how they are written. Begin sets it up, Fill writes the records of a run of parts (runs may
    // be filled on several threads at once, each with its own working arrays), Finish ends it.
    struct Making {
        CObject3D* o = nullptr;
        const std::vector<Use>* which = nullptr;
        bool placed = false;
        const Skin* skin = nullptr;
        const CMatrix* shape = nullptr;
        std::vector<Part> own;  // a skin's parts, read for this build
        std::vector<const Part*> parts;
        std::vector<int> firstVertex, firstFace;
        bool compact = false, stream = false, streamVertices = false;
        // Whether a part placed by signs keeps its normals for its element (built after it).
        bool keepTurned = true;
    };

    // `shape`: for an element, what of its placement its vertices take (the scale the object's
    // turn and place cannot hold); null, they stay as read. False, with no object, when there is
    // nothing to build.
    bool Begin(const std::vector<Use>& which, bool placed, const Skin* skin, const CMatrix* shape, Making& m) const {
        m.which = &which;
        m.placed = placed;
        m.skin = skin;
        m.shape = shape;
        m.own.reserve(skin ? which.size() : 0);
        for (const Use& u : which) {
            const int i = u.prim;
            if (skin) {
                m.own.push_back(ReadPart(i, true));
                m.parts.push_back(&m.own.back());
                continue;
            }
            auto at = unskinnedParts.find(i);
            if (at == unskinnedParts.end()) at = unskinnedParts.emplace(i, ReadPart(i, false)).first;
            m.parts.push_back(&at->second);
        }
        long long nv = 0, nf = 0;
        int keys = 0;
        for (size_t k = 0; k < which.size(); k++) {
            const Part& part = *m.parts[k];
            if (part.pos.empty()) continue;
            keys = std::max(keys, (int)primitives[(size_t)which[k].prim].targets.size());
            nv += (long long)part.pos.size() / 3;
            nf += part.triangles;
        }
        if (nv == 0 || nv > MOST || nf > MOST) return false;
        long long kept = 0;
        int first = 0;
        for (const Part* part : m.parts) {
            m.firstVertex.push_back(first);
            m.firstFace.push_back((int)kept);
            first += (int)(part->pos.size() / 3);
            kept += (long long)part->tri.size();
        }
        CObject3D* o = new CObject3D;
        if (!o->InitUncleared((int)nv, (int)kept)) {  // every record written whole below
            delete o;
            return false;
        }
        m.o = o;
        CopyUtf8(o->Name, 33, title.c_str());  // the title's first 32 bytes, whole characters
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        for (int k = 0; k < keys; k++) {
            o->Keys[k] = new float[(size_t)nv * 6]();
            o->nKeys = k + 1;
        }
        // Without morph keys the normals CalculateNormals(-1) gives are computed part by part from
        // compact arrays before the records are written (a part's faces use its own vertices
        // alone); with keys the records are written first and the object pass makes them.
        m.compact = keys == 0 && kept > 0;
        // Face records past the caches for a large array (mesh/facerecord.h): their lines are
        // then not read from memory only to be overwritten whole.
        m.stream = Streams((size_t)kept, sizeof(CFace)) && ((uintptr_t)o->Faces & 15) == 0;
        // The vertex records likewise; as a record is not 16-byte aligned on its own, they are
        // made STAGED at a time in a small array the caches hold, and go on from there.
        m.streamVertices = Streams((size_t)nv, sizeof(CVertex));
        return true;
    }

    // The records of parts [k0, k1); a thread that streamed them calls FaceRecordsStreamed() after.
    void Fill(const Making& m, size_t k0, size_t k1, Scratch& scratch) const {
        const std::vector<Use>& which = *m.which;
        CObject3D* const o = m.o;
        const bool placed = m.placed, compact = m.compact, stream = m.stream, streamVertices = m.streamVertices;
        const Skin* const skin = m.skin;
        const CMatrix* const shape = m.shape;
        std::vector<CVertex>& stage = scratch.stage;
        if (streamVertices) stage.resize(STAGED);
        CVertex blankVertex;
        std::memset(static_cast<void*>(&blankVertex), 0, sizeof blankVertex);
        WrittenArray<CVector>& P = scratch.positions;
        WrittenArray<CVector>& faceNormal = scratch.faceNormals;
        WrittenArray<CVector>& vertexNormal = scratch.vertexNormals;
        std::vector<CMatrix> rest;  // the nodes' world matrices at rest, for the synthetic skin
        for (size_t k = k0; k < k1; k++) {
            const int vb = m.firstVertex[k];
            int fb = m.firstFace[k];
            const Part& part = *m.parts[k];
            const Use& use = which[k];
            const Primitive& p = primitives[(size_t)use.prim];
            const int n = (int)(part.pos.size() / 3);
            CMatrix M = Placement(use);
            // A skin's vertices stay in its space; the synthetic skin's are placed by their node
            // at rest (without the scene's turn) and follow that node alone.
            int own = -1;
            if (skin) M.Id();
            if (skin && synthetic && use.node >= 0) {
                own = use.node;
                if (rest.empty()) rest = Worlds(Locals(-1, 0, 0));
                M = rest[(size_t)own];
            }
            if (shape) M = *shape;
            const int texture = TextureOf(p);
            const bool move = placed || own >= 0 || shape;
            auto position = [&](int i) {
                const CVector q = vmake(part.pos[(size_t)i * 3], part.pos[(size_t)i * 3 + 1], part.pos[(size_t)i * 3 + 2]);
                return move ? vmulPoint(q, M) : q;
            };
            // Records are written field by field where they stay: a record made aside and
            // copied whole at once is read back before its field stores have landed, a stall for
            // each of its pieces (streamed vertices are copied a run of STAGED records later).
            const WrittenArray<TriangleCorners>& T = part.tri;
            // The element after the scene: its normals from the scene's when that placed it by signs.
            auto kept = scratch.turned.end();
            if (compact && !skin && !placed) kept = scratch.turned.find(use.number);
            // The whole keeps the normals of a part it places by signs for that part's element.
            const bool keepsTurned = m.keepTurned && compact && placed && !skin && SignsOnly(M);
            // Else the normals are made with the faces: each block's face normals as its records
            // are written, added to their corners' sums (TriangleNormals' values, in its order),
            // and each vertex's made from its sum as its record is: no arrays of normals written
            // and read back.
            bool withFaces = false;
            if (compact) {
                P.resize((size_t)n + 1);  // one more: the face normals read each position as 16 bytes
                for (int i = 0; i < n; i++) P[(size_t)i] = position(i);
                P[(size_t)n].Init(0, 0, 0);
                bool made = false;
                if (kept != scratch.turned.end() && !move && kept->second.faceNormals.size() == T.size() &&
                    kept->second.vertexNormals.size() == (size_t)n) {
                    faceNormal.swap(kept->second.faceNormals);
                    vertexNormal.swap(kept->second.vertexNormals);
                    made = MirrorTriangleNormals(T.data(), (int)T.size(), P.data(), n, kept->second.sign,
                                                 faceNormal.data(), vertexNormal.data());
                }
                if (kept != scratch.turned.end()) scratch.turned.erase(kept);
#if defined(__SSE2__)
                withFaces = !made && !keepsTurned;
#endif
                if (!made && !withFaces) {
                    faceNormal.resize(T.size());
                    vertexNormal.resize((size_t)n);
                    TriangleNormals(T.data(), (int)T.size(), P.data(), n, faceNormal.data(), vertexNormal.data());
                }
            }
            // The usual vertex record (no keys, no skin) made in registers: seven stores a vertex.
            bool plain = false;
#if defined(__SSE2__)
            if (withFaces) FacesWithNormals(T, P.data(), n, o->Faces + fb, o->Vertices, vb, (short)texture, stream, scratch);
            plain = compact && !skin && part.targetPos.empty();
#endif
            for (int i0 = 0; i0 < n; i0 += STAGED) {
                const int i1 = std::min(n, i0 + STAGED);
#if defined(__SSE2__)
                if (plain) {
                    const bool uv = part.uv.size() / 2 == (size_t)n, col = part.col.size() / 4 == (size_t)n;
                    PlainVertices(streamVertices ? stage.data() : o->Vertices + vb + i0, i1 - i0, part.pos.data() + 3 * (size_t)i0,
                                  P.data() + i0, vertexNormal.data() + i0, uv ? part.uv.data() + 2 * (size_t)i0 : nullptr,
                                  col ? part.col.data() + 4 * (size_t)i0 : nullptr);
                }
#endif
                for (int i = plain ? i1 : i0; i < i1; i++) {
                    CVertex& v = streamVertices ? stage[(size_t)(i - i0)] : o->Vertices[vb + i];
                    std::memcpy(static_cast<void*>(&v), &blankVertex, sizeof v);  // padding included
                    v.Stok2.Init(part.pos[(size_t)i * 3], part.pos[(size_t)i * 3 + 1], part.pos[(size_t)i * 3 + 2]);
                    v.Stok = compact ? P[(size_t)i] : position(i);
                    if (compact) {
                        v.Norm = vertexNormal[(size_t)i];
                    } else if (part.nor.size() == part.pos.size()) {
                        v.Norm.Init(part.nor[(size_t)i * 3], part.nor[(size_t)i * 3 + 1], part.nor[(size_t)i * 3 + 2]);
                        v.Norm.Normalise();
                    }
                    if (part.uv.size() / 2 == (size_t)n) v.Map.Init(part.uv[(size_t)i * 2], 1.0f - part.uv[(size_t)i * 2 + 1]);
                    if (part.col.size() / 4 == (size_t)n) v.Diffuse.Init(part.col[(size_t)i * 4], part.col[(size_t)i * 4 + 1], part.col[(size_t)i * 4 + 2], 1.0f);
                    else v.Diffuse.Init(1, 1, 1, 1);
                    for (size_t k = 0; k < part.targetPos.size(); k++) {
                        // Key k: the vertex moved by the target, turned like the vertex.
                        float* key = o->Keys[k] + (size_t)(vb + i) * 6;
                        CVector d{0, 0, 0}, nn{0, 0, 0};
                        if (part.targetPos[k].size() == part.pos.size())
                            d = vmulDir(CVector{part.targetPos[k][(size_t)i * 3], part.targetPos[k][(size_t)i * 3 + 1], part.targetPos[k][(size_t)i * 3 + 2]}, M);
                        if (part.targetNor[k].size() == part.pos.size())
                            nn = vmulDir(CVector{part.targetNor[k][(size_t)i * 3], part.targetNor[k][(size_t)i * 3 + 1], part.targetNor[k][(size_t)i * 3 + 2]}, M);
                        const float values[6] = {v.Stok.x + d.x, v.Stok.y + d.y, v.Stok.z + d.z, nn.x, nn.y, nn.z};
                        std::memcpy(key, values, sizeof values);
                    }
                    if (skin) {
                        // Joints as node indices (joint numbers past the skin's list give its first joint).
                        v.Weights[0] = 1.0f;
                        v.Weights[1] = v.Weights[2] = v.Weights[3] = 0.0f;
                        const bool hasJoints = part.joints.size() / 4 == (size_t)n;
                        for (int k = 0; k < 4; k++) {
                            const float j = hasJoints ? part.joints[(size_t)i * 4 + (size_t)k] : 0.0f;
                            const int at = j >= 0 && j < (float)skin->joints.size() ? (int)j : 0;
                            v.Bones[k] = (unsigned short)(skin->joints.empty() ? 0 : skin->joints[(size_t)at]);
                            if (synthetic && k == 0 && own >= 0 && own < JOINTS) v.Bones[k] = (unsigned short)own;
                            if (hasJoints && part.weights.size() / 4 == (size_t)n) v.Weights[k] = part.weights[(size_t)i * 4 + (size_t)k];
                        }
                    }
                }
                if (streamVertices) StreamRecords(&o->Vertices[vb + i0], stage.data(), (size_t)(i1 - i0) * sizeof(CVertex));
            }
            const CVector none{0, 0, 0};  // made by CalculateNormals when not compact
            if (withFaces) {
                fb += (int)T.size();
            } else if (stream)
                for (size_t j = 0; j < T.size(); j++)
                    StreamFaceRecord(o->Faces[fb++], vb + T[j].v0, vb + T[j].v1, vb + T[j].v2, o->Vertices,
                                     compact ? faceNormal[j] : none, (short)texture);
            else
                for (size_t j = 0; j < T.size(); j++)
                    WriteFaceRecord(o->Faces[fb++], vb + T[j].v0, vb + T[j].v1, vb + T[j].v2, o->Vertices,
                                    compact ? faceNormal[j] : none, (short)texture);
            if (keepsTurned) {
                // Kept for the element of this primitive, made next from the same part.
                Scratch::Turned& t = scratch.turned[use.number];
                for (int a = 0; a < 3; a++) t.sign[a] = M.m[a][a];
                t.faceNormals.swap(faceNormal);
                t.vertexNormals.swap(vertexNormal);
            }
        }
    }

    void Finish(const Making& m) const {
        if (m.o->nFaces > 0 && !m.compact) m.o->CalculateNormals(-1);
    }

    // `room`: the working arrays (null: the reader's own). Null when there is nothing to build.
    CObject3D* Build(const std::vector<Use>& which, bool placed, const Skin* skin = nullptr,
                     const CMatrix* shape = nullptr, Scratch* room = nullptr) const {
        Making m;
        if (!Begin(which, placed, skin, shape, m)) return nullptr;
        Fill(m, 0, which.size(), room ? *room : scratch);
        if (m.stream || m.streamVertices) FaceRecordsStreamed();
        Finish(m);
        return m.o;
    }

    // An object with the records of e, an element Build made without keys: what Build makes for
    // another copy of e's primitive that stays as read (the same records, its own corner
    // pointers). Null when the arrays cannot be had.
    CObject3D* Clone(const CObject3D& e) const {
        CObject3D* o = new CObject3D;
        if (!o->InitUncleared(e.nVertices, e.nFaces)) {  // every record written whole below
            delete o;
            return nullptr;
        }
        CopyUtf8(o->Name, 33, title.c_str());  // the title's first 32 bytes, whole characters
        o->Coo.Init(0, 0, 0);
        o->Rot.Init(0, 0, 0);
        const size_t nv = (size_t)e.nVertices, nf = (size_t)e.nFaces;
        const bool streamVertices = Streams(nv, sizeof(CVertex));
        const bool stream = Streams(nf, sizeof(CFace)) && ((uintptr_t)o->Faces & 15) == 0;
        if (streamVertices) StreamRecords(o->Vertices, e.Vertices, nv * sizeof(CVertex));
        else std::memcpy(static_cast<void*>(o->Vertices), e.Vertices, nv * sizeof(CVertex));
        for (size_t j = 0; j < nf; j++) {
            const CFace& f = e.Faces[j];
            if (stream) StreamFaceRecord(o->Faces[j], f.v0, f.v1, f.v2, o->Vertices, f.Norm, f.nT);
            else WriteFaceRecord(o->Faces[j], f.v0, f.v1, f.v2, o->Vertices, f.Norm, f.nT);
        }
        if (stream || streamVertices) FaceRecordsStreamed();
        return o;
    }

    // ---------------------------------------------------------------- skins and animations

    // Key times and values, read once for all the frames that sample them.
    const Values& Cached(int a, int comps) const {
        auto it = samples.find({a, comps});
        if (it == samples.end()) it = samples.emplace(std::make_pair(a, comps), Read(a, comps)).first;
        return it->second;
    }
    mutable std::map<std::pair<int, int>, Values> samples;

    // Local matrices of every node at a frame of the animation `a` (-1: the rest pose).
    std::vector<CMatrix> Locals(int a, int frame, int frames) const {
        std::vector<CVector> t(nodes.size()), sc(nodes.size());
        std::vector<CQuaternion> r(nodes.size());
        std::vector<char> moved(nodes.size(), 0);
        for (size_t i = 0; i < nodes.size(); i++) t[i] = nodes[i].t, sc[i] = nodes[i].s, r[i] = nodes[i].r;
        if (a >= 0)
            for (const Animation::Channel& c : animations[(size_t)a].channels) {
                if (c.path < 0 || c.sampler < 0 || c.sampler >= (int)animations[(size_t)a].samplers.size()) continue;
                const auto& smp = animations[(size_t)a].samplers[(size_t)c.sampler];
                const Values& times = Cached(smp[0], 1);
                const Values& values = Cached(smp[1], c.path == 1 ? 4 : 3);
                const size_t width = c.path == 1 ? 4 : 3, n = std::min(times.size(), values.size() / width);
                if (n == 0) continue;
                // Frames 0 to F - 1 span the channel's own first to last key time (at p / F the
                // last frame stopped a step short of the last key).
                const float t0 = times[0], d = times[n - 1] - times[0];
                const float at = frames > 1 ? t0 + d * (float)frame / (float)(frames - 1) : t0;
                size_t R = 0;
                while (R < n && times[R] <= at) R++;
                const size_t A = R == 0 ? 0 : R - 1, B = R < n ? R : n - 1;
                const float span = times[B] - times[A];
                const float u = B != A && span > 0 ? (at - times[A]) / span : 0.0f;
                const float* va = &values[A * width];
                const float* vb = &values[B * width];
                if (c.path == 1) {
                    CQuaternion qa, qb, q;
                    qa.Init(va[3], va[0], va[1], va[2]);
                    qb.Init(vb[3], vb[0], vb[1], vb[2]);
                    q.Slerp(&qa, &qb, u);
                    if (q.Norme() > 0.0f) q.Normalise();
                    else q.Id();
                    r[(size_t)c.node] = q;
                } else {
                    const CVector v{va[0] + (vb[0] - va[0]) * u, va[1] + (vb[1] - va[1]) * u, va[2] + (vb[2] - va[2]) * u};
                    (c.path == 0 ? t : sc)[(size_t)c.node] = v;
                }
                moved[(size_t)c.node] = 1;
            }
        std::vector<CMatrix> out(nodes.size());
        for (size_t i = 0; i < nodes.size(); i++) {
            if (!moved[i]) {
                out[i] = nodes[i].local;
                continue;
            }
            out[i].Id();  // a made matrix is all zeros: scaled from it, every moved node fell to one point
            out[i].Scaling(sc[i].x, sc[i].y, sc[i].z);
            out[i].Mq(r[i]);
            out[i].Translation(t[i].x, t[i].y, t[i].z);
        }
        return out;
    }

    // World matrices from the document's roots (no turn); each node once.
    std::vector<CMatrix> Worlds(const std::vector<CMatrix>& local) const {
        std::vector<CMatrix> world(nodes.size());
        std::vector<char> done(nodes.size(), 0);
        std::vector<std::pair<int, CMatrix>> todo;
        CMatrix I;
        I.Id();
        for (size_t i = 0; i < nodes.size(); i++)
            if (!nodes[i].child) todo.push_back({(int)i, I});
        while (!todo.empty()) {
            const auto [i, parent] = todo.back();
            todo.pop_back();
            if (done[(size_t)i]) continue;
            done[(size_t)i] = 1;
            world[(size_t)i] = local[(size_t)i] * parent;
            for (int c : nodes[(size_t)i].children)
                if (c >= 0 && c < (int)nodes.size()) todo.push_back({c, world[(size_t)i]});
        }
        for (size_t i = 0; i < nodes.size(); i++)
            if (!done[i]) world[i].Id();
        return world;
    }

    // Frames of every animation laid end to end: with three or more, 48 for the longest and the
    // others by their durations; with one or two, each its key count, at most 256. The total
    // stops at 8,192.
    // With DURATION, each animation's longest channel span in seconds.
    std::vector<int> Frames(std::vector<float>* durations = nullptr) const {
        const size_t na = animations.size();
        std::vector<int> keys(na, 0);
        std::vector<float> duration(na, 0.0f);
        float longest = 0;
        for (size_t a = 0; a < na; a++) {
            for (const Animation::Channel& c : animations[a].channels) {
                if (c.sampler < 0 || c.sampler >= (int)animations[a].samplers.size()) continue;
                const auto& smp = animations[a].samplers[(size_t)c.sampler];
                const Values times = Read(smp[0], 1);
                if (times.empty()) continue;
                const int out = smp[1] >= 0 && smp[1] < (int)accessors.size() ? accessors[(size_t)smp[1]].count : 0;
                keys[a] = std::max(keys[a], out);
                duration[a] = std::max(duration[a], times.back() - times.front());
            }
            longest = std::max(longest, duration[a]);
        }
        if (durations) *durations = duration;
        std::vector<int> frames(na, 0);
        int total = 0;
        for (size_t a = 0; a < na; a++) {
            int f = na >= 3 ? (longest > 0 ? (int)(duration[a] * 48.0f / longest) : 0) : std::min(keys[a], FRAMES_ONE);
            f = std::max(0, std::min(f, FRAMES - total));
            frames[a] = f;
            total += f;
        }
        return frames;
    }

    // The bone tree of skin j over the object built for it: one node per joint that has children
    // or moves a vertex, its pivot from the bind pose, its keys solved from the animations; the
    // vertices' node indices become joint numbers (-1, 65535, for nodes that are no joint) and
    // their weights are sorted, largest first.
    CTree* CreateTree(CObject3D* o, const Skin& sk) const {
        const int m = (int)sk.joints.size();
        if (m == 0) return nullptr;
        std::vector<int> jointOf(nodes.size(), -1);
        for (int k = 0; k < m; k++)
            if (jointOf[(size_t)sk.joints[(size_t)k]] < 0) jointOf[(size_t)sk.joints[(size_t)k]] = k;
        // Bind matrices: the file's inverse bind matrices, identity where it gives none.
        std::vector<CMatrix> bind((size_t)m);
        const Values ibm = Read(sk.bind, 16);
        const std::vector<CMatrix> rest = Worlds(Locals(-1, 0, 0));
        for (int k = 0; k < m; k++) {
            bind[(size_t)k].Id();
            if (ibm.size() >= (size_t)(k + 1) * 16)
                for (int e = 0; e < 16; e++) bind[(size_t)k].m[e / 4][e % 4] = ibm[(size_t)k * 16 + (size_t)e];
            else bind[(size_t)k] = rest[(size_t)sk.joints[(size_t)k]].Inverse4x4();
        }
        // Drawn at rest, a vertex is carried by its joints' rest world matrices times their bind
        // matrices. Where a joint at rest is not where its bind matrix puts it (SimpleSkin's, half
        // a unit aside), the vertices are carried there and the rest becomes the bind: kept in
        // the bind pose, such a skin was read away from where it is drawn.
        std::vector<CMatrix> toRest((size_t)m);
        bool carried = false;
        for (int k = 0; k < m; k++) {
            const CMatrix& world = rest[(size_t)sk.joints[(size_t)k]];
            toRest[(size_t)k] = bind[(size_t)k] * world;
            const float reach = 1.0f + std::fabs(world.m[3][0]) + std::fabs(world.m[3][1]) + std::fabs(world.m[3][2]);
            for (int e = 0; e < 16; e++) {
                const float d = std::fabs(toRest[(size_t)k].m[e / 4][e % 4] - (e / 4 == e % 4 ? 1.0f : 0.0f));
                if (d > (e / 4 == 3 ? 1e-5f * reach : 1e-5f)) carried = true;
            }
        }
        if (carried) {
            for (int i = 0; i < o->nVertices; i++) {
                CVertex& v = o->Vertices[i];
                CVector sum{0, 0, 0};
                float weight = 0;
                for (int b = 0; b < 4; b++) {
                    const int k = v.Bones[b] < nodes.size() ? jointOf[v.Bones[b]] : -1;
                    if (k < 0 || v.Weights[b] <= 0) continue;
                    sum = vadd(sum, vscale(vmulPoint(v.Stok, toRest[(size_t)k]), v.Weights[b]));
                    weight += v.Weights[b];
                }
                if (weight > 0) v.Stok = vscale(sum, 1.0f / weight);
            }
            for (int k = 0; k < m; k++) bind[(size_t)k] = rest[(size_t)sk.joints[(size_t)k]].Inverse4x4();
        }
        // The root: the skeleton when it is a joint, else the first joint below it; without a
        // skeleton, the first joint whose parent is no joint.
        int root = -1;
        if (sk.skeleton >= 0 && sk.skeleton < (int)nodes.size()) {
            std::vector<int> todo = {sk.skeleton};
            std::vector<char> seen(nodes.size(), 0);
            while (!todo.empty() && root < 0) {
                const int i = todo.front();
                todo.erase(todo.begin());
                if (seen[(size_t)i]) continue;
                seen[(size_t)i] = 1;
                if (jointOf[(size_t)i] >= 0) root = jointOf[(size_t)i];
                for (int c : nodes[(size_t)i].children)
                    if (c >= 0 && c < (int)nodes.size()) todo.push_back(c);
            }
        }
        for (int k = 0; k < m && root < 0; k++) {
            const int parent = nodes[(size_t)sk.joints[(size_t)k]].parent;
            if (parent < 0 || jointOf[(size_t)parent] < 0) root = k;
        }
        if (root < 0) root = 0;

        std::vector<char> moves(nodes.size(), 0);
        for (int i = 0; i < o->nVertices; i++)
            for (unsigned short b : o->Vertices[i].Bones)
                if (b < nodes.size()) moves[b] = 1;
        auto used = [&](int node) { return jointOf[(size_t)node] >= 0 && (moves[(size_t)node] || !nodes[(size_t)node].children.empty()); };
        std::vector<CNode*> made((size_t)m, nullptr);
        std::vector<int> owner(nodes.size(), -1);  // joint whose node a vertex bound to the node follows
        // Walk down from the root joint: used joints become tree nodes; the vertices of any other
        // node follow the nearest tree node above it. Then every chain of joints the walk did not
        // reach (a skin of two chains) hangs from the root the same way: the second chain, and
        // its vertices, were lost.
        std::vector<std::pair<int, int>> todo = {{sk.joints[(size_t)root], -1}};
        std::vector<char> seen(nodes.size(), 0);
        for (int chain = -1; chain < m; chain++) {
            if (chain >= 0) {
                const int node = sk.joints[(size_t)chain];
                const int parent = nodes[(size_t)node].parent;
                if (seen[(size_t)node] || !made[(size_t)root] || (parent >= 0 && jointOf[(size_t)parent] >= 0 && !seen[(size_t)parent]))
                    continue;  // reached already, or below a joint whose own chain comes first
                todo = {{node, root}};
            }
        while (!todo.empty()) {
            const auto [node, above] = todo.back();
            todo.pop_back();
            if (seen[(size_t)node]) continue;
            seen[(size_t)node] = 1;
            int here = above;
            if (above < 0 || used(node)) {
                const int k = jointOf[(size_t)node];
                if (k >= 0 && !made[(size_t)k]) {
                    CNode* n = new CNode(above >= 0 ? made[(size_t)above] : nullptr, k);
                    const CMatrix W = bind[(size_t)k].Inverse4x4();
                    n->Pivot = W.Translation();
                    if (nodes[(size_t)node].name.size() >= 2) CopyUtf8(n->Name, sizeof n->Name, nodes[(size_t)node].name.c_str());
                    if (above >= 0 && !made[(size_t)above]->Add(n)) {
                        delete n;  // a node holds at most 128 children
                    } else {
                        made[(size_t)k] = n;
                        here = k;
                    }
                }
            }
            owner[(size_t)node] = here;
            for (int c : nodes[(size_t)node].children)
                if (c >= 0 && c < (int)nodes.size()) todo.push_back({c, here});
        }
        }
        // Joints outside the root's subtree follow the root.
        for (int k = 0; k < m; k++)
            if (owner[(size_t)sk.joints[(size_t)k]] < 0) owner[(size_t)sk.joints[(size_t)k]] = root;
        // Keys: per frame, each tree node's rotation and translation about its pivot that carry
        // its parent's skinning matrix to its own (bind matrix times the animated world matrix).
        std::vector<float> durations;
        const std::vector<int> frames = Frames(&durations);
        int key = 0;
        for (size_t a = 0; a < frames.size() && key < NODE_KEYS; a++)
            for (int p = 0; p < frames[a] && key < NODE_KEYS; p++, key++) {
                const std::vector<CMatrix> world = Worlds(Locals((int)a, p, frames[a]));
                std::vector<CMatrix> skinning((size_t)m);
                for (int k = 0; k < m; k++)
                    if (made[(size_t)k]) skinning[(size_t)k] = bind[(size_t)k] * world[(size_t)sk.joints[(size_t)k]];
                for (int k = 0; k < m; k++) {
                    CNode* n = made[(size_t)k];
                    if (!n) continue;
                    CMatrix M = skinning[(size_t)k];
                    if (n->Father) M = M * skinning[(size_t)n->Father->Id].Inverse4x4();
                    CQuaternion q;
                    q.From(M);
                    if (q.Norme() > 0.0f) q.Normalise();
                    else q.Id();
                    n->KeyQuaternion[key] = q;
                    n->KeyTranslation[key] = vsub(vmulPoint(n->Pivot, M), n->Pivot);
                    n->KeyEuler[key].Init(0, 0, 0);
                    n->KeyScale[key].Init(1, 1, 1);
                }
            }
        for (int i = 0; i < o->nVertices; i++) {
            CVertex& v = o->Vertices[i];
            for (unsigned short& b : v.Bones) b = b < nodes.size() && owner[b] >= 0 ? (unsigned short)owner[b] : (unsigned short)0xFFFF;
            static const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
            for (const auto& q : pairs)
                if (v.Weights[q[0]] < v.Weights[q[1]]) {
                    std::swap(v.Weights[q[0]], v.Weights[q[1]]);
                    std::swap(v.Bones[q[0]], v.Bones[q[1]]);
                }
        }
        CTree* tree = new CTree;
        tree->MakeEmpty();
        // The first animation's key step, for writers to keep its time.
        if (!frames.empty() && frames[0] > 1 && durations[0] > 0) tree->KeySeconds = durations[0] / (float)(frames[0] - 1);
        tree->KeySlots = key;
        tree->Root = made[(size_t)root];
        tree->Palette = new CMatrix[(size_t)m];
        for (int k = 0; k < m; k++) tree->Palette[k].Id();
        return tree;
    }

    std::vector<Skin> skins;
    std::vector<Animation> animations;
    bool overShown = false;  // a skin lists more than 128 joints
    bool synthetic = false;  // the one skin is made of every node, for the animations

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

// An element's placement M (row vectors) as a turn and the shape its vertices take: M's 3x3 is
// shape times turn, the turn's rows M's rows made orthonormal in order, so that a node's scale
// (TwoBoxes' half-size top box, a file's scale at its root) is kept where the object's turn and
// place alone dropped it. False, the turn M itself, when M holds no more than a turn.
bool SplitPlacement(const CMatrix& M, CMatrix& turn, CMatrix& shape) {
    turn = M;
    CVector r[3], q[3];
    for (int i = 0; i < 3; i++) r[i].Init(M.m[i][0], M.m[i][1], M.m[i][2]);
    q[0] = r[0];
    q[1] = vsub(r[1], vscale(r[0], vdot(r[1], r[0]) / std::max(vdot(r[0], r[0]), 1e-30f)));
    const float n0 = q[0].Norme(), n1 = q[1].Norme();
    if (!(n0 > 1e-12f) || !(n1 > 1e-12f)) return false;
    q[0] = vscale(q[0], 1.0f / n0);
    q[1] = vscale(q[1], 1.0f / n1);
    q[2] = vcross(q[0], q[1]);
    bool plain = true;
    shape.Id();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            shape.m[i][j] = vdot(r[i], q[j]);
            plain = plain && std::fabs(shape.m[i][j] - (i == j ? 1.0f : 0.0f)) < 1e-6f;
        }
    if (plain) return false;
    for (int i = 0; i < 3; i++) {
        turn.m[i][0] = q[i].x;
        turn.m[i][1] = q[i].y;
        turn.m[i][2] = q[i].z;
    }
    return true;
}

// An object not handed to the model yet, released if it never is.
struct Discard {
    void operator()(CObject3D* o) const {
        o->Free();
        delete o;
    }
};
using Owned = std::unique_ptr<CObject3D, Discard>;

void Store(BASIC3D* model, int key, CObject3D* o, const char* name, int flags = 1) {
    BASIC3D_Mesh* m = model->MeshWithKey(key);
    if (m->object) {
        m->object->Free();
        delete m->object;
    }
    CopyUtf8(o->Name, sizeof o->Name, name);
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
    const std::string unread = r->Unread();
    if (!unread.empty()) {
        POK_INFO(unread.c_str());
        return;
    }
    if (r->overShown) POK_INFO("Skins of this file contains skin with more than 128 nodes.");
    r->AddTextures(model);
    r->WorldMatrices();
    // One mesh per skin, with its bone tree, named "SKIN(title_j)" and keyed j. The synthetic
    // skin holds a copy of a primitive for each node that shows its mesh, following that node.
    for (int j = 0; j < (int)r->skins.size(); j++) {
        std::vector<Reader::Use> mine;
        for (int i = 0; i < (int)r->primitives.size(); i++) {
            if (r->primitives[(size_t)i].skin != j) continue;
            bool shown = false;
            for (int n = 0; r->synthetic && n < (int)r->nodes.size() && (int)mine.size() < PRIMITIVES; n++)
                if (r->nodes[(size_t)n].mesh == r->primitives[(size_t)i].mesh) {
                    mine.push_back({i, n, i});
                    shown = true;
                }
            if (!shown) mine.push_back({i, -1, i});
        }
        if (mine.empty()) continue;
        CObject3D* o = r->Build(mine, false, &r->skins[(size_t)j]);
        if (!o) continue;
        if (!r->nodes.empty()) r->nodes[0].r.GetEulersDeg(o->Rot.x, o->Rot.y, o->Rot.z);
        CTree* tree = r->CreateTree(o, r->skins[(size_t)j]);
        char name[96];
        std::snprintf(name, sizeof name, r->synthetic ? "SCENE(%s_%d)" : "SKIN(%s_%d)", r->title.c_str(), j);
        Store(model, j, o, name);
        BASIC3D_Mesh* m = model->MeshWithKey(j);
        m->tree = tree;
        // Every vertex of the synthetic skin follows one node whole: nothing for the skin check.
        if (tree && r->synthetic) tree->Flags |= TREE_SKIN_CHECKED;
        if (tree) {
            std::vector<CNode*> todo = {tree->Root};
            while (!todo.empty()) {
                CNode* n = todo.back();
                todo.pop_back();
                m->SetNode(n->Id, n);
                for (int s = 0; s < n->NbSons; s++) todo.push_back(n->Sons[s]);
            }
        }
    }
    const std::vector<Reader::Use> all = r->Uses();
    r->ReadParts(all);
    const size_t bytes = r->RecordBytes(all);
    r->streamElements = bytes >= RECORDS_STREAMED_FROM;
    // Each use's element: its placement, and the use whose element it copies (-1: built), the
    // first before it of its primitive when both stay as read (a primitive without morph keys
    // whose part has faces).
    struct Element {
        CMatrix M, turn, shape;
        bool scaled = false;
        int from = -1;
        Owned o;
        std::atomic<bool> done{false};
    };
    std::vector<Element> elements(all.size());
    std::map<int, int> firstAsRead;
    for (size_t k = 0; k < all.size(); k++) {
        Element& e = elements[k];
        e.M = r->Placement(all[k]);
        e.scaled = SplitPlacement(e.M, e.turn, e.shape);
        const Reader::Part& part = r->unskinnedParts.at(all[k].prim);
        if (e.scaled || !r->primitives[(size_t)all[k].prim].targets.empty() || part.pos.empty() || part.tri.empty()) continue;
        const auto first = firstAsRead.emplace(all[k].prim, (int)k);
        if (!first.second) e.from = first.first->second;
    }
    // Element k, copied from its source when that is done, else built (the same records); its
    // records are fenced (Build and Clone end so) before it is marked done.
    const auto element = [&](size_t k, Reader::Scratch& room) {
        Element& e = elements[k];
        if (e.from >= 0 && elements[(size_t)e.from].done.load(std::memory_order_acquire) && elements[(size_t)e.from].o) {
            e.o.reset(r->Clone(*elements[(size_t)e.from].o));
            room.turned.erase(all[k].number);  // the whole's normals kept for this element's build
        } else {
            e.o.reset(r->Build({all[k]}, false, nullptr, e.scaled ? &e.shape : nullptr, &room));
        }
        if (e.o) {
            e.o->Coo = e.M.Translation();
            e.turn.EulersDegrees(&e.o->Rot.x, &e.o->Rot.y, &e.o->Rot.z);
        }
        e.done.store(true, std::memory_order_release);
    };
    // The compiled whole and the elements repeat each other's geometry, each built alone: for a
    // large scene a second thread, when the process has a second processor, builds the elements
    // (in use order) while this one writes the whole's records (each use's its own), then each
    // helps with the other's share, taking the next use left. Whichever thread makes an element
    // or a use's records, they are the same; an element whose source is not done yet is built.
    // The elements' normals are then made from their own positions, not from the whole's (the
    // same values).
    Reader::Making whole;
    const bool made = r->Begin(all, true, nullptr, nullptr, whole);
    Owned owned(whole.o);
    std::atomic<size_t> nextUse{0}, nextElement{0};
    const auto fillWhole = [&](Reader::Scratch& room) {
        for (size_t k; made && (k = nextUse.fetch_add(1)) < all.size();) r->Fill(whole, k, k + 1, room);
        if (made && (whole.stream || whole.streamVertices)) FaceRecordsStreamed();
    };
    // The elements a primitive at a time (its uses follow each other): a copy's source is then
    // made just before it, on the same thread.
    std::vector<size_t> groups;  // where each primitive's uses begin, and the end
    for (size_t k = 0; k < all.size(); k++)
        if (k == 0 || all[k].prim != all[k - 1].prim) groups.push_back(k);
    groups.push_back(all.size());
    const auto buildElements = [&](Reader::Scratch& room) {
        for (size_t g; (g = nextElement.fetch_add(1)) + 1 < groups.size();)
            for (size_t k = groups[g]; k < groups[g + 1]; k++) element(k, room);
    };
    std::exception_ptr failed;
    std::thread worker;
    if (bytes >= APART_FROM && AllowedProcessors() > 1) {
        whole.keepTurned = false;  // the elements are not built from the whole's normals
        try {
            worker = std::thread([&] {
                try {
                    buildElements(r->scratch);
                    fillWhole(r->scratch);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            whole.keepTurned = true;  // no thread to be had: all of it here
        }
    }
    // Joined on every way out (an exception of this thread's builds too).
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } join{worker};
    // This thread's working arrays while the worker has the reader's.
    Reader::Scratch own;
    Reader::Scratch& room = worker.joinable() ? own : r->scratch;
    fillWhole(room);
    buildElements(room);
    if (worker.joinable()) worker.join();
    if (failed) std::rethrow_exception(failed);
    if (made) {
        r->Finish(whole);
        Store(model, 666, owned.release(), "COMPILED FULL FIXED SCENE", 1 | 16);
    }
    for (size_t k = 0; k < all.size(); k++) {
        if (!elements[k].o) continue;
        char name[64];
        std::snprintf(name, sizeof name, "SCENE ELEMENT %d", all[k].number);
        Store(model, 1666 + all[k].number, elements[k].o.release(), name);
    }
}
