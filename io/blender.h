// Blender scene files: the reader `blend`, which holds a file whole and reads its structures by
// type and field name through the type catalogue the file carries (so one reader serves many
// Blender versions, with 4- or 8-byte pointers), and the collected images, materials, armature
// and mesh records that BLENDER_Load (io/readers.h) turns into the intermediate model.
//
// Every count and index of the file is checked against the data before use; the tables keep the
// capacities below and refuse what goes past them. Big-endian files and unknown pointer sizes
// are refused.
#pragma once

#include "core/maths.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CObject3D;

constexpr int BLEND_LINKS = 4096;
constexpr int BLEND_TABLE = 1024;      // excluded images, MTex pairs, textures, materials, vertex groups
constexpr int BLEND_IMAGES = 256;      // "Image" blocks and image slots
constexpr int BLEND_BONES = 512;       // bone records
constexpr int BLEND_BONES_USED = 256;  // more "Bone" blocks drop the armature
constexpr int BLEND_RECORDS = 2048;    // mesh records
constexpr int BLEND_TREE_BONES = 191;  // a weighted mesh with more bones is not imported

struct BLENDCHUNCK {
    char code[5];
    int length;
    uint32_t oldAddress;
    int structIndex;
    int count;
    const unsigned char* data;  // into the file's bytes
};

struct BLENDNAME {
    std::string text;
    int length = 0;  // TLEN of a type
};

struct BLENDSTRUCT {
    int typeIndex = 0;
    int size = 0;
    std::vector<int> fieldNames, fieldTypes, fieldOffsets, fieldSizes;
    int fieldCount = 0;
};

struct BLENDLINK {
    uint32_t oldAddress, next, prev;
};

struct BLENDBONE {
    char boneName[128] = {0};
    uint32_t address = 0, nextAddress = 0, prevAddress = 0, parentAddress = 0;
    int parentIndex = -1;
    int deforms = 0;
    CVector head, tail, armHead, armTail, pivotPosition;
    CMatrix boneMatrix, armMatrix;
};

class BLENDArmature {
public:
    uint32_t activeBone = 0;
    uint32_t armatureObject = 0;
    int rootIndex = -1;
    int activeIndex = -1;
    CVector meshPosition = {0, 0, 0};
    bool meshPositionSet = false;
    CVector objectPosition = {0, 0, 0};
    CVector objectRotation = {0, 0, 0};
    CVector objectScale = {1, 1, 1};
    std::vector<BLENDBONE> bones;
    int maxDepth = 0;

    int boneCount() const { return (int)bones.size(); }
    // Parents, scene pivots and the root (the first bone with a deeper subtree than every bone
    // before it, else the active bone).
    void calcptrs();
    // maxDepth raised to the depth of bone's subtree; stops at a depth of boneCount (parent loops).
    void recurs(int depth, int bone);
};

// One mesh of the file as unwelded triangles: each corner its own vertex.
struct BLENDSKIN {
    int bones[4] = {0, 0, 0, 0};
    float weights[4] = {0, 0, 0, 0};  // heaviest first
};

// Adds one weight to a vertex's four heaviest, heaviest first; an equal weight stays behind the
// earlier one and a fifth lighter one is dropped.
void BLENDKeepWeight(BLENDSKIN& s, int bone, float w);

struct BLENDOBJECT {
    uint32_t meshAddress = 0;
    std::vector<CVector> cornerPositions;
    std::vector<CVector2> cornerMapping;
    std::vector<std::array<int, 4>> triangles;  // three corners and the image slot
    std::vector<BLENDSKIN> cornerSkins;
    bool armature = false;  // weighted to the file's armature
    uint32_t objectParent = 0, objectAddress = 0;
    int parentIndex = -1;
    int vertexCount = 0;
    CVector location = {0, 0, 0}, rotationDegrees = {0, 0, 0}, sizes = {1, 1, 1};
    CMatrix worldMatrix, parentInverse;

    BLENDOBJECT() {
        worldMatrix.Id();
        parentInverse.Id();
    }
};

class BLENDER {
public:
    int version = 0;
    int pointerSize = 4;
    std::vector<unsigned char> fileData;
    std::vector<BLENDCHUNCK> blocks;
    std::vector<BLENDNAME> names, types;
    std::vector<BLENDSTRUCT> structures;
    std::vector<BLENDLINK> links;
    std::vector<BLENDOBJECT> objects;
    std::vector<uint32_t> excludedImages, texAddresses, materialAddresses, imageAddresses;
    std::vector<std::pair<uint32_t, uint32_t>> mtexPairs;
    std::vector<int> materialImages;
    std::vector<std::string> imageNames;  // one per image slot
    BLENDArmature* armature = nullptr;    // owned; null when the file has none usable
    std::string report;                   // the lines of blend.err.txt

    // Reads the file and runs every pass; false when it does not open, is not a little-endian
    // Blender file of a known pointer size. Free runs first.
    bool Read(const char* path);
    void Free();

    // Catalogue look-ups: structure of a type name, field index by full or bracket-less name.
    int WitchStruct(const char* type) const;
    int OffsetInStruct(int s, const char* name) const;
    int OffsetInStructStrictName(int s, const char* name) const;
    static int getNB(const char* name);
    static int isPointer(const char* name);
    // The type name of a block's structure ("" when it has none).
    const char* TypeOf(const BLENDCHUNCK& b) const;
};

extern BLENDER blend;
