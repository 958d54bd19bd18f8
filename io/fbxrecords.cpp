// Binary FBX records: header layout detection, record headers, typed properties, arrays and the
// walk over the record tree. What each record means is handled in fbxstore.cpp.
//
// Property layout: one type byte, then
//   C 1 byte, Y int16, I int32, F float32, D float64, L int64,
//   S and R: uint32 length + bytes,
//   a lowercase letter: an array, uint32 count, uint32 encoding (1 = zlib), uint32 byte length,
//   then the payload (count x element size bytes when not encoded).
#include "io/fbxbinary.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <limits>

// Deflate never compresses better than about 1032 to 1: an array claiming more than that many
// decoded bytes per stored byte is damaged, and is refused before anything is allocated.
static constexpr size_t kMaxInflateRatio = 1040;

bool FBXBinary::Stream::Read(void* out, size_t n) {
    if (n > size - pos) return false;
    if (n) std::memcpy(out, data + pos, n);
    pos += n;
    return true;
}

bool FBXBinary::Stream::Seek(size_t offset) {
    if (offset > size) return false;
    pos = offset;
    return true;
}

static size_t ArrayElementSize(char code) {
    switch (code) {
    case 'b': case 'c': return 1;  // bool arrays are written as 'c' by some exporters
    case 'i': case 'f': return 4;
    case 'd': case 'l': return 8;
    default: return 0;
    }
}

bool FBXBinary::ReadNode(Stream& f, FBXnode& node) {
    const size_t start = f.pos;
    if (layout64) {
        uint64_t v[3];
        if (!f.Read(v, sizeof v)) return false;
        // Offsets past 4 GiB are outside what the reader handles: the record is refused.
        if (v[0] > 0xffffffffu) return false;
        node.endOffset = (uint32_t)v[0];
        node.propertyCount = (uint32_t)std::min<uint64_t>(v[1], 0xffffffffu);
        node.propertyLength = (uint32_t)v[2];
    } else {
        uint32_t v[3];
        if (!f.Read(v, sizeof v)) return false;
        node.endOffset = v[0];
        node.propertyCount = v[1];
        node.propertyLength = v[2];
    }
    if (!f.Read(&node.nameLength, 1) || !f.Read(node.name, node.nameLength)) return false;
    node.name[node.nameLength] = 0;
    if (node.endOffset == 0) return true;  // null record
    // An end offset must lie ahead of the record's header and inside the file, so every skip to
    // it moves forward.
    return node.endOffset > start && node.endOffset >= f.pos && node.endOffset <= f.size;
}

bool FBXBinary::ReadData(Stream& f, size_t elementSize, std::vector<unsigned char>& scratch,
                         const unsigned char*& data, uint32_t& count) {
    uint32_t header[3];
    if (!f.Read(header, sizeof header)) return false;
    count = header[0];
    const uint32_t encoding = header[1], stored = header[2];
    if (elementSize && count > std::numeric_limits<size_t>::max() / elementSize) return false;
    const size_t bytes = (size_t)count * elementSize;
    if (encoding == 0) {
        if (bytes > f.size - f.pos) return false;
        data = f.data + f.pos;
        f.pos += bytes;
        return true;
    }
    if (stored > f.size - f.pos || bytes > (size_t)stored * kMaxInflateRatio + 64) return false;
    scratch.resize(bytes + 1);
    uLongf produced = (uLongf)bytes;
    const int z = uncompress(scratch.data(), &produced, f.data + f.pos, stored);
    f.pos += stored;
    data = scratch.data();
    return z == Z_OK && produced == bytes;
}

bool FBXBinary::SkipProperty(Stream& f, char type) {
    uint32_t n = 0;
    switch (type) {
    case 'C': return f.Seek(f.pos + 1);
    case 'Y': return f.Seek(f.pos + 2);
    case 'I': case 'F': return f.Seek(f.pos + 4);
    case 'D': case 'L': return f.Seek(f.pos + 8);
    case 'S': case 'R': return f.Read(&n, 4) && f.Seek(f.pos + n);
    default: {
        if (type < 'a' || type > 'z') return false;
        uint32_t header[3];
        if (!f.Read(header, sizeof header)) return false;
        const size_t bytes = header[1] ? header[2] : (size_t)header[0] * ArrayElementSize(type);
        return bytes <= f.size - f.pos && f.Seek(f.pos + bytes);
    }
    }
}

namespace {

// Values stored as S (unaligned) read as the target type T, as a range to assign a vector from:
// the vector is then written once, where a resize first cleared every value the conversion then
// overwrote.
template <class T, class S>
struct StoredValues {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;
    const unsigned char* p;

    T operator*() const {
        S v;
        std::memcpy(&v, p, sizeof(S));
        return (T)v;
    }
    T operator[](difference_type i) const { return *(*this + i); }
    StoredValues& operator++() { p += sizeof(S); return *this; }
    StoredValues operator++(int) { StoredValues r = *this; ++*this; return r; }
    StoredValues& operator--() { p -= sizeof(S); return *this; }
    StoredValues operator--(int) { StoredValues r = *this; --*this; return r; }
    StoredValues& operator+=(difference_type n) { p += n * (difference_type)sizeof(S); return *this; }
    StoredValues& operator-=(difference_type n) { p -= n * (difference_type)sizeof(S); return *this; }
    StoredValues operator+(difference_type n) const { StoredValues r = *this; return r += n; }
    friend StoredValues operator+(difference_type n, StoredValues a) { return a += n; }
    StoredValues operator-(difference_type n) const { StoredValues r = *this; return r -= n; }
    difference_type operator-(const StoredValues& o) const { return (p - o.p) / (difference_type)sizeof(S); }
    bool operator==(const StoredValues& o) const { return p == o.p; }
    bool operator!=(const StoredValues& o) const { return p != o.p; }
    bool operator<(const StoredValues& o) const { return p < o.p; }
    bool operator>(const StoredValues& o) const { return p > o.p; }
    bool operator<=(const StoredValues& o) const { return p <= o.p; }
    bool operator>=(const StoredValues& o) const { return p >= o.p; }
};

template <class T, class S>
void AssignValues(const unsigned char* p, uint32_t count, std::vector<T>& out) {
    out.assign(StoredValues<T, S>{p}, StoredValues<T, S>{p + (size_t)count * sizeof(S)});
}

// An array's values as the target type, the element code looked at once.
template <class T>
void ArrayValues(const unsigned char* p, uint32_t count, char code, std::vector<T>& out) {
    switch (code) {
    case 'b': case 'c': AssignValues<T, int8_t>(p, count, out); break;
    case 'i': AssignValues<T, int32_t>(p, count, out); break;
    case 'f': AssignValues<T, float>(p, count, out); break;
    case 'd': AssignValues<T, double>(p, count, out); break;
    case 'l': AssignValues<T, int64_t>(p, count, out); break;
    default: out.assign(count, T()); break;
    }
}

// Values of a typed child as the target type, from an array or a run of scalars.
template <class T>
T ArrayValue(const unsigned char* p, char code) {
    switch (code) {
    case 'b': case 'c': return (T)(int8_t)p[0];
    case 'i': { int32_t v; std::memcpy(&v, p, 4); return (T)v; }
    case 'f': { float v; std::memcpy(&v, p, 4); return (T)v; }
    case 'd': { double v; std::memcpy(&v, p, 8); return (T)v; }
    case 'l': { int64_t v; std::memcpy(&v, p, 8); return (T)v; }
    default: return T();
    }
}

}  // namespace

template <class T>
static bool ReadTypedValues(FBXBinary& reader, FBXBinary::Stream& f, const FBXnode& child, const char* codes,
                     std::vector<T>& out) {
    out.clear();
    char code = 0;
    if (child.propertyCount > 0 && f.Read(&code, 1) && code && std::strchr(codes, code)) {
        if (code >= 'a' && code <= 'z') {
            std::vector<unsigned char> scratch;
            const unsigned char* data = nullptr;
            uint32_t count = 0;
            if (!reader.ReadData(f, ArrayElementSize(code), scratch, data, count)) return false;
            ArrayValues(data, count, code, out);
        } else {
            const char lower = (char)(code - 'A' + 'a');
            const size_t size = ArrayElementSize(lower);
            f.pos--;
            // Each scalar takes its type byte and its value: a run longer than the record is
            // damaged, and is refused before anything is allocated.
            if ((size_t)child.propertyCount > (f.size - f.pos) / (size + 1)) return false;
            out.resize(child.propertyCount);
            unsigned char value[9];
            for (uint32_t i = 0; i < child.propertyCount; i++) {
                if (!f.Read(value, size + 1)) return false;
                out[i] = ArrayValue<T>(value + 1, lower);
            }
        }
    }
    return f.Seek(child.endOffset);
}

// Copies a record or text name into a fixed field, cut to the field.
static void CopyName(char* out, size_t size, const char* in) {
    size_t n = std::strlen(in);
    if (n >= size) n = size - 1;
    std::memcpy(out, in, n);
    out[n] = 0;
}

void FBXBinary::ReadBuffer(const unsigned char* data, size_t size) {
    Stream f{data, size, 0};
    walkStopped = false;
    // The first record is "FBXHeaderExtension": at offset 40 behind a 32-bit header, at 52
    // behind a 64-bit one.
    layout64 = false;
    for (size_t at = 31; at <= 67; at++) {
        static const char kFirst[] = "FBXHeaderExtension";
        if (at + 18 <= size && std::memcmp(data + at, kFirst, 18) == 0) {
            layout64 = at == 52;
            break;
        }
    }
    if (!f.Seek(27)) return;
    FBXnode node;
    for (;;) {
        if (!ReadNode(f, node)) {
            walkStopped = !f.AtEnd();
            return;
        }
        if (node.endOffset == 0 || f.AtEnd()) return;
        CopyName(path[0], FBX_NAME, node.name);
        ReadNodes(1, f, node);
        if (walkStopped) return;
    }
}

void FBXBinary::ReadNodes(int level, Stream& f, FBXnode& node) {
    CopyName(path[level], FBX_NAME, node.name);
    LOG2(space(level), node.name);
    Record& r = records[level];
    r.Clear();
    for (int64_t& id : r.ids) id = fbxrandomize();
    BeforeProperties(node);
    if (!ReadProperties(f, node, r, level) || f.pos > node.endOffset) {
        walkStopped = true;
        return;
    }
    AfterProperties(node, r, level, f);
    if (walkStopped || f.pos == node.endOffset) return;
    BeforeChildren(node, r, level);
    FBXnode child;
    if (!ReadNode(f, child)) {
        walkStopped = true;
        return;
    }
    while (!f.AtEnd() && child.endOffset != 0) {
        if (std::strcmp(child.name, "LayerElementUV") == 0) byPolygonVertex = false;
        const int handled = ReadChild(f, child, level);
        if (handled < 0) {
            walkStopped = true;
            return;
        }
        if (!handled) {
            if (level + 1 > FBX_LEVELS) {
                f.Seek(child.endOffset);  // too deep to follow: skipped whole
            } else {
                ReadNodes(level + 1, f, child);
                if (walkStopped) return;
            }
        }
        if (!ReadNode(f, child)) {
            walkStopped = true;
            return;
        }
    }
    AfterChildren(node, r, level);
}

bool FBXBinary::ReadProperties(Stream& f, const FBXnode& node, Record& r, int level) {
    for (uint32_t k = 0; k < node.propertyCount; k++) {
        char type;
        if (!f.Read(&type, 1)) return false;
        switch (type) {
        case 'C': {
            unsigned char c;
            if (!f.Read(&c, 1)) return false;
            break;
        }
        case 'Y': {
            int16_t v;
            if (!f.Read(&v, 2)) return false;
            r.ints.push_back(v);
            break;
        }
        case 'I': {
            int32_t v;
            if (!f.Read(&v, 4)) return false;
            r.ints.push_back(v);
            break;
        }
        case 'F': {
            float v;
            if (!f.Read(&v, 4)) return false;
            r.floats.push_back(v);
            break;
        }
        case 'D': {
            double v;
            if (!f.Read(&v, 8)) return false;
            r.floats.push_back((float)v);
            break;
        }
        case 'L': {
            int64_t v;
            if (!f.Read(&v, 8)) return false;
            OnId(node, r, v, k);
            break;
        }
        case 'S': {
            uint32_t n;
            if (!f.Read(&n, 4) || n > f.size - f.pos) return false;
            if (n <= 256) {
                char text[FBX_TEXT];
                f.Read(text, n);
                text[n] = 0;
                OnText(node, r, text);
            } else {
                f.pos += n;
                r.lastText[0] = 0;
            }
            break;
        }
        case 'R': {
            uint32_t n;
            if (!f.Read(&n, 4) || n > f.size - f.pos) return false;
            OnRaw(node, f.data + f.pos, n);
            f.pos += n;
            break;
        }
        default: {
            if (type < 'a' || type > 'z') return false;  // unknown type: the rest is out of step
            uint32_t header[3];
            if (!f.Read(header, sizeof header)) return false;
            const size_t size = ArrayElementSize(type);
            if (header[1] == 0 && size && header[0] > std::numeric_limits<size_t>::max() / size) return false;
            const size_t bytes = header[1] ? header[2] : (size_t)header[0] * size;
            if (bytes > f.size - f.pos) return false;
            // The last "f" and "d" arrays of a record are kept (still encoded) for a pose matrix.
            if (type == 'f' || type == 'd') {
                FBXRecordArray& a = type == 'f' ? r.floatArray : r.doubleArray;
                a.present = true;
                a.count = header[0];
                a.encoding = header[1];
                a.bytes.assign(f.data + f.pos, f.data + f.pos + bytes);
            }
            f.pos += bytes;
            break;
        }
        }
    }
    (void)level;
    return true;
}

// Typed children: 1 read, 0 not a typed child (the walk reads it as a record), -1 damaged.
int FBXBinary::ReadChild(Stream& f, const FBXnode& child, int level) {
    const char* name = child.name;
    const char* current = path[level];
    auto done = [](bool ok) { return ok ? 1 : -1; };
    if (!std::strcmp(name, "Vertices")) {
        std::vector<float> v;
        if (!ReadTypedValues(*this, f, child, "dfDF", v)) return -1;
        v.resize(v.size() / 3 * 3);
        vertices = std::move(v);
        verticesRead = true;
        return 1;
    }
    if (!std::strcmp(name, "PolygonVertexIndex")) {
        std::vector<int> v;
        if (!ReadTypedValues(*this, f, child, "iI", v)) return -1;
        if (polygonVertices.empty()) {  // the first list is kept as read, not copied
            polygonVertices.swap(v);
            v.clear();
        }
        SetFaces(v);
        return 1;
    }
    if (!std::strcmp(name, "UV")) {
        std::vector<float> v;
        if (!ReadTypedValues(*this, f, child, "dfDF", v)) return -1;
        v.resize(v.size() / 2 * 2);
        coords = std::move(v);
        return 1;
    }
    if (!std::strcmp(name, "UVIndex")) {
        std::vector<int> v;
        if (!ReadTypedValues(*this, f, child, "iI", v)) return -1;
        SetUVIndex(v);
        return 1;
    }
    if (!std::strcmp(name, "Materials") && !std::strcmp(current, "LayerElementMaterial")) {
        std::vector<int> v;
        if (!ReadTypedValues(*this, f, child, "iI", v)) return -1;
        materialList.insert(materialList.end(), v.begin(), v.end());
        return 1;
    }
    if (!std::strcmp(name, "TextureId") && !std::strcmp(current, "LayerElementTexture")) {
        std::vector<int> v;
        if (!ReadTypedValues(*this, f, child, "iI", v)) return -1;
        if (textureList.empty()) textureList = std::move(v);  // a later one is dropped
        return 1;
    }
    if (!std::strcmp(name, "Indexes")) {
        std::vector<int> v;
        if (!ReadTypedValues(*this, f, child, "iI", v)) return -1;
        if (currentCluster) currentCluster->indexes = std::move(v);
        return 1;
    }
    if (!std::strcmp(name, "Weights")) {
        std::vector<float> v;
        if (!ReadTypedValues(*this, f, child, "dfDF", v)) return -1;
        if (currentCluster) currentCluster->weights = std::move(v);
        return 1;
    }
    const bool link = !std::strcmp(name, "TransformLink");
    if (link || !std::strcmp(name, "Transform")) {
        std::vector<float> v;
        if (!ReadTypedValues(*this, f, child, "dfDF", v)) return -1;
        if (currentCluster) {
            CMatrix& m = link ? currentCluster->transformLink : currentCluster->transform;
            // Fewer than 16 values keep the identity's remaining elements.
            for (size_t k = 0; k < v.size() && k < 16; k++) m.m[k / 4][k % 4] = v[k];
            if (link) {
                currentCluster->bind = m;
                currentCluster->hasLink = 1;
            }
        }
        return 1;
    }
    if (!std::strcmp(name, "KeyTime")) {
        std::vector<double> v;
        if (!ReadTypedValues(*this, f, child, "lLdDfF", v)) return -1;
        if (currentCurve) currentCurve->times.insert(currentCurve->times.end(), v.begin(), v.end());
        return 1;
    }
    if (!std::strcmp(name, "KeyValueFloat")) {
        std::vector<float> v;
        if (!ReadTypedValues(*this, f, child, "dfDF", v)) return -1;
        if (currentCurve) currentCurve->values.insert(currentCurve->values.end(), v.begin(), v.end());
        return 1;
    }
    if (!std::strcmp(name, "Key") && !std::strcmp(path[0], "Takes") && TakeModelSet()) {
        return done(ReadTake(f, child));
    }
    return 0;
}
