// The binary FBX document of the writer: records, property encodings, measuring and writing.
#include "io/fbxnode.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

// Turns a tree of records into the bytes of a binary FBX file. The append methods encode each
// property straight into its record's buffer, so the later passes only add up and copy sizes
// already settled. FBXFileBytes measures first and writes second: the writer copies end offsets
// that the measuring pass left in the records, so the tree must be complete by then and both
// passes need the same layout64. The "P" builders sit on top of Add and the appenders, and fbxid
// draws object ids from one shared counter.
int64_t fbx_last_id = 77308528;

int64_t fbxid() {
    // The value before the step is returned: the first call gives 77308528, and a remainder of 0
    // makes the next id 77308529.
    const int64_t id = fbx_last_id;
    // A step of 0 would hand the same id out twice.
    fbx_last_id += 1 + std::rand() % 1111;
    return id;
}

fbxnode::fbxnode(const char* n) {
    // The file stores the name length in one byte, so a longer name is cut to 255 bytes, which
    // also leaves room for the terminator.
    size_t length = std::strlen(n);
    if (length > 255) length = 255;
    std::memcpy(name, n, length);
    name[length] = 0;
    nameLength = (uint8_t)length;
}

fbxnode::~fbxnode() = default;

// The record keeps ownership. The returned pointer stays valid while more children are added,
// because a growing vector moves the unique_ptrs and not the records.
fbxnode* fbxnode::Add(std::unique_ptr<fbxnode> child) {
    if (children.size() >= (size_t)FBX_NODE_CHILDREN) return nullptr;
    children.push_back(std::move(child));
    return children.back().get();
}

// The width written is that of T, so a size_t length has to be narrowed explicitly to fill a
// uint32 field.
template <class T>
static void Put(std::vector<unsigned char>& out, T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // little-endian host
    out.insert(out.end(), b, b + sizeof(T));
}

void fbxnode::addstring(const char* text, size_t length) {
    properties.push_back('S');
    Put<uint32_t>(properties, (uint32_t)length);
    // 0xFF stands in for the zero byte that a C string cannot carry. One byte replaces one, so the
    // length already written still holds: "Cube", 0xFF, 0x01, "Model" is stored as 11 bytes after
    // the type byte and length word.
    for (size_t k = 0; k < length; k++) properties.push_back((unsigned char)text[k] == 0xFF ? 0 : text[k]);
    propertyCount++;
}

int fbxnode::addstring(const char* text) {
    const size_t length = std::strlen(text);
    addstring(text, length);
    return (int)length;
}

void fbxnode::addint(int32_t v) {
    properties.push_back('I');
    Put(properties, v);
    propertyCount++;
}

void fbxnode::adddouble(double v) {
    properties.push_back('D');
    Put(properties, v);
    propertyCount++;
}

void fbxnode::addlong(int64_t v) {
    properties.push_back('L');
    Put(properties, v);
    propertyCount++;
}

void fbxnode::addchar(char v) {
    properties.push_back('C');
    properties.push_back((unsigned char)v);
    propertyCount++;
}

// Unlike addstring, the bytes are copied untouched, 0xFF included.
void fbxnode::addraw(const void* bytes, uint32_t length) {
    properties.push_back('R');
    Put(properties, length);
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    properties.insert(properties.end(), p, p + length);
    propertyCount++;
}

// count is in elements and length in payload bytes. They are stored independently, since an
// encoded payload's size doesn't follow from its count.
void fbxnode::addarray(char code, uint32_t count, uint32_t encoding, const void* payload, uint32_t length) {
    properties.push_back((unsigned char)code);
    Put(properties, count);
    Put(properties, encoding);
    Put(properties, length);
    const unsigned char* p = static_cast<const unsigned char*>(payload);
    properties.insert(properties.end(), p, p + length);
    propertyCount++;
}

// Encoding 0 means the values are stored plain: three doubles give a length of 24 and a property
// of 37 bytes.
void fbxnode::adddoubles(const double* v, uint32_t count) { addarray('d', count, 0, v, count * 8); }
void fbxnode::addfloats(const float* v, uint32_t count) { addarray('f', count, 0, v, count * 4); }
void fbxnode::addints(const int32_t* v, uint32_t count) { addarray('i', count, 0, v, count * 4); }
void fbxnode::addlongs(const int64_t* v, uint32_t count) { addarray('l', count, 0, v, count * 8); }

// Null means p70 is full. The builders that add values test for it, so such an entry is dropped
// whole.
static fbxnode* NewP(fbxnode* p70, std::initializer_list<const char*> texts) {
    fbxnode* p = p70->Add("P");
    if (!p) return nullptr;
    for (const char* t : texts) p->addstring(t);
    return p;
}

void addstring4(fbxnode* p70, const char* a, const char* b, const char* c, const char* d) { NewP(p70, {a, b, c, d}); }

void addstring5(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, const char* e) {
    NewP(p70, {a, b, c, d, e});
}

void addstring4I(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, int32_t v) {
    if (fbxnode* p = NewP(p70, {a, b, c, d})) p->addint(v);
}

void addstring4L(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, int64_t v) {
    if (fbxnode* p = NewP(p70, {a, b, c, d})) p->addlong(v);
}

void addstring4F(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, double v) {
    if (fbxnode* p = NewP(p70, {a, b, c, d})) p->adddouble(v);
}

void addstring4XYZ(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, double x, double y,
                   double z) {
    if (fbxnode* p = NewP(p70, {a, b, c, d})) {
        p->adddouble(x);
        p->adddouble(y);
        p->adddouble(z);
    }
}

void addcolor(fbxnode* p70, const char* name, double r, double g, double b) {
    addstring4XYZ(p70, name, "ColorRGB", "Color", "", r, g, b);
}

void addcolorA(fbxnode* p70, const char* stem, double r, double g, double b) {
    const std::string name = std::string(stem) + "Color";
    addstring4XYZ(p70, name.c_str(), "Color", "", "A", r, g, b);
}

void addvectorA(fbxnode* p70, const char* name, double x, double y, double z) {
    addstring4XYZ(p70, name, "Vector", "", "A", x, y, z);
}

void addvectorAV(fbxnode* p70, const char* name, double x, double y, double z) {
    addstring4XYZ(p70, name, "Vector3D", "Vector", "", x, y, z);
}

// Three 4-byte or 8-byte fields plus the name length byte. A null record has the same size, being
// a header of zeros with an empty name.
static int HeaderSize(bool layout64) { return layout64 ? 25 : 13; }

// Both passes ask this one function, so the bytes measured and the bytes written agree.
static bool ClosedByNullRecord(const fbxnode* node) {
    return !node->children.empty() || node->block || !std::strcmp(node->name, "References");
}

// In the 32-bit layout, "Objects" at offset 27 with one bare child "Model" has a 20-byte head, so
// the child starts at 47 and ends at 65. The closing null record brings the parent's size to 51
// and its end offset to 78.
int64_t recursFBXlen(int depth, fbxnode* node, int64_t start, bool layout64) {
    int64_t first = 0;
    for (fbxnode* n = node; n; n = n->next.get()) {
        int64_t size = HeaderSize(layout64) + n->nameLength + (int64_t)n->properties.size();
        // size already covers the head and the earlier children, so start + size is where this
        // child begins.
        for (auto& child : n->children) size += recursFBXlen(depth + 1, child.get(), start + size, layout64);
        if (ClosedByNullRecord(n)) size += HeaderSize(layout64);
        n->endOffset = start + size;
        if (n == node) first = size;
        start += size;
    }
    return first;
}

// On entry out must already hold as many bytes as the start given to recursFBXlen, because the end
// offsets are absolute.
void recursFBXwrite(int depth, std::vector<unsigned char>& out, const fbxnode* node, bool layout64) {
    for (const fbxnode* n = node; n; n = n->next.get()) {
        if (layout64) {
            Put<uint64_t>(out, (uint64_t)n->endOffset);
            Put<uint64_t>(out, (uint64_t)n->propertyCount);
            Put<uint64_t>(out, (uint64_t)n->properties.size());
        } else {
            Put<uint32_t>(out, (uint32_t)n->endOffset);
            Put<uint32_t>(out, (uint32_t)n->propertyCount);
            Put<uint32_t>(out, (uint32_t)n->properties.size());
        }
        out.push_back(n->nameLength);
        out.insert(out.end(), n->name, n->name + n->nameLength);
        out.insert(out.end(), n->properties.begin(), n->properties.end());
        for (const auto& child : n->children) recursFBXwrite(depth + 1, out, child.get(), layout64);
        if (ClosedByNullRecord(n)) out.insert(out.end(), HeaderSize(layout64), 0);
    }
}

// Footer identifiers: a fixed footer id and the closing magic of binary FBX files.
static const unsigned char GENERIC_FOOTID[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                                 0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
static const unsigned char FOOT_MAGIC[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                             0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

std::vector<unsigned char> FBXFileBytes(fbxnode* first, uint32_t version, bool layout64) {
    static const char kSignature[] = "Kaydara FBX Binary  ";
    std::vector<unsigned char> out(kSignature, kSignature + 20);
    out.push_back(0x00);
    out.push_back(0x1A);
    out.push_back(0x00);
    Put<uint32_t>(out, version);
    if (first) {
        // The 27 header bytes are already in out, so its size is the first record's offset.
        recursFBXlen(0, first, (int64_t)out.size(), layout64);
        recursFBXwrite(0, out, first, layout64);
    }
    // Ends the top-level chain: a reader stops at an end offset of 0.
    out.insert(out.end(), HeaderSize(layout64), 0);
    out.insert(out.end(), GENERIC_FOOTID, GENERIC_FOOTID + 16);
    // The padding counts from the start of the file: at 100 bytes it adds 12 and reaches 112. With
    // no records in the 32-bit layout, 56 bytes are padded to 64 and the finished file has 208.
    out.insert(out.end(), 16 - out.size() % 16, 0);  // an aligned file still gets 16 bytes
    out.insert(out.end(), 4, 0);
    Put<uint32_t>(out, version);
    out.insert(out.end(), 120, 0);
    out.insert(out.end(), FOOT_MAGIC, FOOT_MAGIC + 16);
    return out;
}
