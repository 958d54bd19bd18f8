// fbxnode, one record of a binary FBX document being written, and the passes that measure and
// serialise a document.
//
// The writer builds the whole document in memory with its properties already encoded, measures
// it once to fill every end offset, then copies it out. A record in the file is: end offset,
// property count, property list length (uint32 each; uint64 each in the 64-bit layout of version
// 7500 and later), uint8 name length, the name, the properties, the children and, when it has
// children or is named "References", a null record of 13 (25) zero bytes. A file is the 27-byte
// header ("Kaydara FBX Binary  ", 0x00, 0x1A, 0x00, uint32 version), the chain of top-level
// records, a null record, and the footer (footer id, padding to 16, version, zeros, magic).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

constexpr int FBX_NODE_CHILDREN = 65536;  // children of one record

class fbxnode {
public:
    int64_t endOffset = -1;  // absolute offset after the record, set by the measuring pass
    int32_t propertyCount = 0;
    uint8_t nameLength = 0;
    char name[256] = {0};
    std::vector<std::unique_ptr<fbxnode>> children;
    std::unique_ptr<fbxnode> next;  // the following top-level record; null below the top level
    std::vector<unsigned char> properties;  // encoded properties, in file order
    // Written with a null record even without children: an empty block, which readers require
    // of some records ("References", "AnimationLayer").
    bool block = false;

    explicit fbxnode(const char* name = "");
    // Out of line and never inlined: a child's destructor inlined the next level's, and the
    // compiler unrolled that recursion into every place a record is freed.
    [[gnu::noinline]] ~fbxnode();

    // Appends a child and returns it; null (the child dropped) past FBX_NODE_CHILDREN children.
    fbxnode* Add(std::unique_ptr<fbxnode> child);
    fbxnode* Add(const char* childName) { return Add(std::make_unique<fbxnode>(childName)); }

    // Property appenders; each counts one property. A string's byte 0xFF is written as 0x00 (the
    // separator of "name", 0x00, 0x01, "class" names).
    int addstring(const char* text);
    void addstring(const char* text, size_t length);
    void addint(int32_t v);
    void adddouble(double v);
    void addlong(int64_t v);
    void addchar(char v);
    void addraw(const void* bytes, uint32_t length);
    void adddoubles(const double* v, uint32_t count);
    void addfloats(const float* v, uint32_t count);
    void addints(const int32_t* v, uint32_t count);
    void addlongs(const int64_t* v, uint32_t count);
    // An array of any element code with the given encoding word and payload, as stored.
    void addarray(char code, uint32_t count, uint32_t encoding, const void* payload, uint32_t length);
};

// Builders of the "P" entries of a "Properties70" record: each appends one "P" child (two for
// the colour-with-factor forms) with its strings, then its values.
void addstring4(fbxnode* p70, const char* a, const char* b, const char* c, const char* d);
void addstring5(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, const char* e);
void addstring4I(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, int32_t v);
void addstring4L(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, int64_t v);
void addstring4F(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, double v);
void addstring4XYZ(fbxnode* p70, const char* a, const char* b, const char* c, const char* d, double x, double y,
                   double z);
void addcolor(fbxnode* p70, const char* name, double r, double g, double b);      // "ColorRGB", "Color"
void addcolorA(fbxnode* p70, const char* stem, double r, double g, double b);     // stem + "Color", animatable
void addvectorA(fbxnode* p70, const char* name, double x, double y, double z);    // "Vector", animatable
void addvectorAV(fbxnode* p70, const char* name, double x, double y, double z);   // "Vector3D", "Vector"

// Measuring pass: the byte size of `node` (children and null record included) at file offset
// `start`, filling the end offsets of it, its children and (not counted) its next records.
int64_t recursFBXlen(int depth, fbxnode* node, int64_t start, bool layout64 = false);
// Writing pass: appends `node`, its children and its next records to `out`.
void recursFBXwrite(int depth, std::vector<unsigned char>& out, const fbxnode* node, bool layout64 = false);
// A whole file: header, the top-level chain from `first` (measured here), null record, footer.
std::vector<unsigned char> FBXFileBytes(fbxnode* first, uint32_t version, bool layout64 = false);

// Next object id: the counter's value, then a step of 1 to 1,111, so the ids of a run are
// distinct and growing.
int64_t fbxid();
extern int64_t fbx_last_id;
