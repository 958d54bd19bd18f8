// Blender files: the block walk and type catalogue, then the passes that collect images and
// materials, the first armature, and the meshes with their objects.
#include "io/blender.h"

#include "image/dispatch.h"
#include "core/messages.h"
#include "io/besidefiles.h"
#include "io/import.h"
#include "io/exportfile.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

// Turns the bytes of a little-endian Blender file into image names, materials, one skeleton and
// mesh records made of triangles. BLENDER::Read checks the header, cuts the data into blocks and
// notes raw blocks that look like pictures; Passes::run then decodes the type catalogue and walks
// the blocks again in several passes. The passes share the public tables of BLENDER and depend on
// their order, since each looks up what earlier ones stored. Blocks refer to one another by the
// address they had when saved, cut to 32 bits, and these are resolved by searching the tables.
// Block data points into fileData, so it lasts until Free or the next Read.
BLENDER blend;

namespace {

// 180 / pi. Applied to the rotations of mesh objects; the armature object's rotation is kept as
// stored.
constexpr float DEGREES = 57.295776f;

// Each byte is widened before its shift, so a top byte of 0x80 or more does not shift into the
// sign of an int. Built from bytes, the value needs no alignment and does not depend on the host's
// byte order.
uint32_t U32(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }
// The bits are copied with memcpy because reading them through a float pointer would break
// aliasing and alignment rules.
float F32(const unsigned char* p) {
    const uint32_t u = U32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// One structure's bytes inside a block, with its catalogue entry: reads by field name, and a
// field the structure lacks, or that would run past the bytes, reads as zero.
class Fields {
public:
    Fields(const BLENDER& b, int s) : r(b), s(s) {}

    // Byte offset of a field (full name, or bracket-less with strict), -1 when absent.
    int offset(const char* name, bool strict = false) const {
        // The lookups return the field's position in the structure, not a byte offset; the offset
        // comes from fieldOffsets at that position.
        const int f = strict ? r.OffsetInStructStrictName(s, name) : r.OffsetInStruct(s, name);
        return f < 0 ? -1 : r.structures[(size_t)s].fieldOffsets[(size_t)f];
    }
    int size() const { return r.structures[(size_t)s].size; }

    // The one bounds test behind the readers here. An absent field arrives as offset -1 and fails
    // it, so callers can pass the result of offset() straight on.
    static bool fits(int off, size_t n, size_t avail) { return off >= 0 && (size_t)off + n <= avail; }
    static int i32(const unsigned char* e, size_t avail, int off) { return fits(off, 4, avail) ? (int)U32(e + off) : 0; }
    // The two bytes are joined and then narrowed to int16_t, so 0xFFFF reads as -1. Callers that
    // want the unsigned value mask the result with 0xFFFF.
    static int i16(const unsigned char* e, size_t avail, int off) {
        return fits(off, 2, avail) ? (int)(int16_t)(e[off] | e[off + 1] << 8) : 0;
    }
    static float f32(const unsigned char* e, size_t avail, int off) { return fits(off, 4, avail) ? F32(e + off) : 0.0f; }
    // With 8-byte pointers all eight bytes must fit, but the low four are what is returned. Block
    // addresses are cut the same way in Read, so the two compare equal; 0 means no pointer.
    uint32_t ptr(const unsigned char* e, size_t avail, int off) const {
        return fits(off, (size_t)r.pointerSize, avail) ? U32(e + off) : 0;
    }
    static CVector vec(const unsigned char* e, size_t avail, int off) {
        return fits(off, 12, avail) ? vmake(F32(e + off), F32(e + off + 4), F32(e + off + 8)) : vmake(0, 0, 0);
    }
    // Unlike the other readers this one gives the identity, not zeros, when the field is absent or
    // does not fit. The sixteen floats fill m row by row, in file order.
    static CMatrix matrix(const unsigned char* e, size_t avail, int off) {
        CMatrix m;
        m.Id();
        if (fits(off, 64, avail))
            for (int i = 0; i < 16; i++) m.m[i / 4][i % 4] = F32(e + off + 4 * i);
        return m;
    }
    // The nine floats go to the upper left 3x3 part; the last row and column keep their identity
    // values.
    static CMatrix matrix3(const unsigned char* e, size_t avail, int off) {
        CMatrix m;
        m.Id();
        if (fits(off, 36, avail))
            for (int i = 0; i < 9; i++) m.m[i / 3][i % 3] = F32(e + off + 4 * i);
        return m;
    }
    // Zero-terminated text inside the field's bytes.
    std::string text(const unsigned char* e, size_t avail, const char* name) const {
        // The bracket-less lookup is used so that "name" finds a field declared as "name[64]",
        // whatever its length in this file. Text that fills the field without a terminator is cut
        // at the field's size.
        const int f = r.OffsetInStructStrictName(s, name);
        if (f < 0) return std::string();
        const int off = r.structures[(size_t)s].fieldOffsets[(size_t)f];
        const int n = r.structures[(size_t)s].fieldSizes[(size_t)f];
        if (!fits(off, (size_t)n, avail)) return std::string();
        const char* p = reinterpret_cast<const char*>(e + off);
        return std::string(p, strnlen(p, (size_t)n));
    }

private:
    const BLENDER& r;
    int s;
};

// The elements of a block that holds `count` whole structures of its type (none otherwise).
struct Elements {
    // A count of 0 goes with null data, so callers test count before at(), and i must stay below
    // count.
    const unsigned char* data = nullptr;
    int count = 0;
    size_t stride = 0;
    const unsigned char* at(int i) const { return data + stride * (size_t)i; }
};

// Linear search for the first match. A duplicate address therefore resolves to its earliest entry,
// and -1 means not found.
int IndexOf(const std::vector<uint32_t>& table, uint32_t a) {
    for (size_t i = 0; i < table.size(); i++)
        if (table[i] == a) return (int)i;
    return -1;
}

// An embedded image: a raw block whose bytes begin with an image signature.
struct Embedded {
    // The kind is the index into IMAGE_FORMATS. The data pointer borrows from fileData and is not
    // owned here.
    int kind;
    const unsigned char* data;
    int length;
    uint32_t oldAddress;
};

// Each test checks the length before it touches a byte, so short blocks are fine. Two zero bytes
// are how many TGA files begin, but also much other data, so that weak test comes last. The result
// indexes IMAGE_FORMATS: a block starting with "DDS" gives 4 and so the name pattern "%s.dds".
int ImageKind(const unsigned char* d, int n) {
    if (n >= 4 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return 1;
    if (n >= 3 && d[0] == 'D' && d[1] == 'D' && d[2] == 'S') return 4;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return 3;
    if (n >= 10 && d[6] == 'J' && d[7] == 'F' && d[8] == 'I' && d[9] == 'F') return 2;
    if (n >= 2 && d[0] == 0 && d[1] == 0) return 0;
    return -1;
}

// The order must match the numbers ImageKind returns. Each entry takes exactly one string, as
// writePacked passes the chosen one to snprintf as the format.
const char* const IMAGE_FORMATS[5] = {"%s.tga", "%s.png", "%s.jpg", "%s.bmp", "%s.dds"};

// Everything one Read works with besides the reader's public tables.
class Passes {
public:
    Passes(BLENDER& b, const char* path) : r(b), path(path) {}

    // Runs the passes in the order their tables require. Read fills blocks and embedded before
    // calling it.
    void run() {
        catalogue();
        // Without a catalogue no block has a type name, so there is nothing for the passes to
        // recognise. Read still returns true, with the object table empty.
        if (r.structures.empty()) return;
        linksAndTextures();
        images();
        materialsAndArmature();
        meshes();
        // Must come before objects(), which stores bone indices in the skins; erasing bones after
        // that would shift the bones under those indices.
        prune();
        objects();
        // Needs the armature object's placement and meshPosition, both set in objects(), and the
        // bone list as prune() left it, because it stores parent positions within that list.
        if (r.armature) r.armature->calcptrs();
        // Comes after objects() because it adds each mesh's location to its corners and then
        // clears the armature flag that applyGroups and the meshPosition choice test.
        joinWeighted();
        // Saved parent addresses become record indices. A parent without a record, such as an
        // object that is not a mesh, leaves -1; if several records carry the address, the last one
        // is taken.
        for (BLENDOBJECT& o : r.objects) {
            o.parentIndex = -1;
            if (!o.objectParent) continue;
            for (size_t j = 0; j < r.objects.size(); j++)
                if (r.objects[j].objectAddress == o.objectParent) o.parentIndex = (int)j;
        }
    }

    // Filled by Read during the block walk, before run(), and searched by writePacked.
    std::vector<Embedded> embedded;

private:
    BLENDER& r;
    const char* path;
    // One entry for each image that found room, excluded ones included, giving the slot it had in
    // imageNames.
    std::vector<int> slotOfImage;
    std::vector<uint32_t> kept;  // images of textures with the image flags 2 or 7
    // Set when a vertex group is met while an armature exists; prune() leaves the bones alone
    // without it.
    bool groupsSeen = false;
    // Keeps the skeleton from being started again once it was given up for having too many bones.
    bool armatureDropped = false;
    // Byte offset inside a Material, or -1 when the catalogue shows no such field; then materials
    // fall back on their own number as image.
    int materialMTex = -1;

    const char* type(size_t i) const { return r.TypeOf(r.blocks[i]); }
    bool is(size_t i, const char* t) const { return std::strcmp(type(i), t) == 0; }

    // Gives access to a block as an array, but only if the structure is known and the whole array
    // fits. With size 20 and count 8, a length of 160 passes and 159 gives no elements. The
    // product is taken in 64 bits because count comes from the file and could overflow an int.
    Elements elements(const BLENDCHUNCK& b) const {
        Elements e;
        if (b.structIndex < 0 || b.structIndex >= (int)r.structures.size()) return e;
        const int size = r.structures[(size_t)b.structIndex].size;
        if (size <= 0 || b.count <= 0 || (int64_t)size * b.count > b.length) return e;
        e.data = b.data;
        e.count = b.count;
        e.stride = (size_t)size;
        return e;
    }

    // Decodes the DNA1 block into names, types and structures. It parses the four sections in
    // sequence with one running position and stops at the first inconsistency. The structures are
    // built aside and handed over complete or not at all, so the other passes can index names and
    // types through them without checking again.
    void catalogue() {
        for (const BLENDCHUNCK& b : r.blocks) {
            if (std::strcmp(b.code, "DNA1") != 0) continue;
            const unsigned char* d = b.data;
            const size_t n = (size_t)b.length;
            // Skips the two four-byte tags at the start of the block; the name count follows.
            size_t at = 8;
            // Reads a count and then that many zero-terminated strings. It returns false when a
            // string has no terminator inside the block.
            auto count = [&](std::vector<BLENDNAME>& out) {
                if (at + 4 > n) return false;
                const uint32_t c = U32(d + at);
                at += 4;
                if (c > n) return false;  // every entry takes a byte at least
                out.resize(c);
                for (BLENDNAME& e : out) {
                    const void* z = at < n ? std::memchr(d + at, 0, n - at) : nullptr;
                    if (!z) return false;
                    const size_t len = (size_t)(static_cast<const unsigned char*>(z) - (d + at));
                    // The stored text is capped at 255 bytes, but the position moves on by the
                    // full length, so an overlong name does not upset the entries after it.
                    e.text.assign(reinterpret_cast<const char*>(d + at), std::min<size_t>(len, 255));
                    at += len + 1;
                }
                return true;
            };
            // Sections are padded, so the next tag is searched byte by byte from the current
            // position, and the position is left just behind it.
            auto seek = [&](const char* tag) {
                while (at + 4 <= n && std::memcmp(d + at, tag, 4) != 0) at++;
                if (at + 4 > n) return false;
                at += 4;
                return true;
            };
            if (!count(r.names) || !seek("TYPE") || !count(r.types) || !seek("TLEN")) break;
            // The lengths are two bytes per type and are checked as a whole, so the loop below can
            // read without further tests.
            if (at + 2 * r.types.size() > n) break;
            for (BLENDNAME& t : r.types) {
                t.length = d[at] | d[at + 1] << 8;
                at += 2;
            }
            if (!seek("STRC") || at + 4 > n) break;
            const uint32_t sc = U32(d + at);
            at += 4;
            // Every structure takes at least four bytes, so a larger count cannot be true;
            // refusing it here avoids a huge allocation.
            if (sc > n / 4) break;
            std::vector<BLENDSTRUCT> structs(sc);
            bool ok = true;
            for (BLENDSTRUCT& s : structs) {
                if (at + 4 > n) {
                    ok = false;
                    break;
                }
                s.typeIndex = d[at] | d[at + 1] << 8;
                s.fieldCount = d[at + 2] | d[at + 3] << 8;
                at += 4;
                // Covers all the fields of this structure at once, four bytes each, and rejects a
                // type index that WitchStruct and TypeOf would later use unchecked.
                if (at + 4 * (size_t)s.fieldCount > n || s.typeIndex >= (int)r.types.size()) {
                    ok = false;
                    break;
                }
                int offset = 0;
                for (int f = 0; f < s.fieldCount; f++) {
                    const int t = d[at] | d[at + 1] << 8, nm = d[at + 2] | d[at + 3] << 8;
                    at += 4;
                    if (t >= (int)r.types.size() || nm >= (int)r.names.size()) {
                        ok = false;
                        break;
                    }
                    const char* name = r.names[(size_t)nm].text.c_str();
                    // A pointer takes the file's pointer size whatever it points to; other fields
                    // take element count times type length. For example "mat[4][4]" of a four-byte
                    // float gives 16 * 4 = 64.
                    const int64_t size = BLENDER::isPointer(name) ? r.pointerSize
                                                                  : (int64_t)BLENDER::getNB(name) * r.types[(size_t)t].length;
                    // The cap of 16 MiB per structure keeps the running offset well within an int,
                    // even with large numbers in the brackets.
                    if (size < 0 || offset + size > (1 << 24)) {
                        ok = false;
                        break;
                    }
                    s.fieldTypes.push_back(t);
                    s.fieldNames.push_back(nm);
                    // The offset is stored before it grows by this field. No padding is added
                    // between fields: two fields of 4 and 12 bytes sit at 0 and 4, and the size
                    // becomes 16.
                    s.fieldOffsets.push_back(offset);
                    s.fieldSizes.push_back((int)size);
                    offset += (int)size;
                }
                if (!ok) break;
                s.size = offset;
            }
            if (ok) r.structures = std::move(structs);
            break;
        }
        // Names and types without structures are of no use, so the catalogue is either complete or
        // wholly empty.
        if (r.structures.empty()) {
            r.names.clear();
            r.types.clear();
            return;
        }
        // A material's first texture slot: the last field of type MTex in Material.
        const int m = r.WitchStruct("Material");
        if (m >= 0) {
            const BLENDSTRUCT& s = r.structures[(size_t)m];
            for (int f = 0; f < s.fieldCount; f++)
                if (r.types[(size_t)s.fieldTypes[(size_t)f]].text == "MTex") materialMTex = s.fieldOffsets[(size_t)f];
        }
    }

    // Pass 1: the link registry, the textures and their excluded images, the MTex pairs.
    void linksAndTextures() {
        // Fills links, texAddresses, mtexPairs and excludedImages, which images(),
        // materialsAndArmature() and closeMesh() search later. Blocks may come in any order here,
        // because nothing is resolved until the walk is over.
        const int link = r.WitchStruct("Link");
        for (size_t i = 0; i < r.blocks.size(); i++) {
            const BLENDCHUNCK& b = r.blocks[i];
            const char* t = type(i);
            if (!std::strcmp(t, "Link")) {
                if ((int)r.links.size() >= BLEND_LINKS || link < 0) continue;
                // Raw arrays use this structure too and may be shorter than it.
                const Fields f(r, link);
                r.links.push_back({b.oldAddress, f.ptr(b.data, (size_t)b.length, f.offset("*next")),
                                   f.ptr(b.data, (size_t)b.length, f.offset("*prev"))});
            } else if (!std::strcmp(t, "Tex")) {
                const Elements e = elements(b);
                if (!e.count) continue;
                const Fields f(r, b.structIndex);
                const uint32_t ima = f.ptr(e.at(0), e.stride, f.offset("*ima"));
                // The mask makes the flag unsigned before it is compared.
                const int flag = Fields::i16(e.at(0), e.stride, f.offset("imaflag")) & 0xFFFF;
                // An image may be named by several textures with different flags, so both lists
                // are collected first and compared after the loop. For an image listed in both,
                // kept wins.
                if (ima && (flag == 2 || flag == 7)) kept.push_back(ima);
                else if (ima && (int)r.excludedImages.size() < BLEND_TABLE) r.excludedImages.push_back(ima);
                if ((int)r.texAddresses.size() < BLEND_TABLE) r.texAddresses.push_back(b.oldAddress);
            } else if (!std::strcmp(t, "MTex")) {
                const Elements e = elements(b);
                if (!e.count || (int)r.mtexPairs.size() >= BLEND_TABLE) continue;
                const Fields f(r, b.structIndex);
                // Pairs the address of the MTex block with the texture it points to; a material
                // reaches its texture through this pair.
                r.mtexPairs.emplace_back(b.oldAddress, f.ptr(e.at(0), e.stride, f.offset("*tex")));
            }
        }
        // An image that one texture uses plainly is not excluded by another's special use.
        r.excludedImages.erase(std::remove_if(r.excludedImages.begin(), r.excludedImages.end(),
                                              [&](uint32_t a) { return IndexOf(kept, a) >= 0; }),
                               r.excludedImages.end());
    }

    // Pass 2: image slots with plain file names; packed images written, when textures are
    // loaded, into the import's own folder (beside the file they replaced the user's files).
    void images() {
        // The line break that ends this heading matters: Read looks for "missing: " at the start
        // of a line, so a path containing that word does not count.
        r.report = "Blender file : " + std::string(path) + "\n";
        const std::string folder = ModelFolder(path);
        int k = 0;
        for (size_t i = 0; i < r.blocks.size(); i++) {
            if (!is(i, "Image")) continue;
            const BLENDCHUNCK& b = r.blocks[i];
            const Elements e = elements(b);
            std::string name = e.count ? Fields(r, b.structIndex).text(e.at(0), e.stride, "name") : std::string();
            // The folder part is dropped for both kinds of slash, so "//textures\skin.png" becomes
            // "skin.png".
            const size_t cut = name.find_last_of("/\\");
            if (cut != std::string::npos) name = name.substr(cut + 1);
            // Both counters are tested: k counts excluded images too, while imageNames does not
            // grow for them.
            const bool room = k < BLEND_IMAGES && (int)r.imageNames.size() < BLEND_IMAGES;
            const size_t slot = r.imageNames.size();
            // The blocks after the image: an optional ImagePackedFile, then the PackedFile. An
            // Image that follows directly is not taken with them: it is read in its own turn.
            size_t last = i;
            if (last + 1 < r.blocks.size() && is(last + 1, "ImagePackedFile")) last++;
            if (last + 1 < r.blocks.size() && is(last + 1, "PackedFile")) last++;
            const bool packed = last > i && is(last, "PackedFile");
            const size_t after = last;
            // Moves the walk past the packed blocks just examined. This happens even when there is
            // no room, so the loop goes on at the same block either way.
            i = last;
            if (!room) continue;
            const bool excluded = IndexOf(r.excludedImages, b.oldAddress) >= 0;
            // The name goes in before writePacked, which changes it in place through the slot
            // number.
            r.imageNames.push_back(name);
            r.imageAddresses.push_back(b.oldAddress);
            if (packed && !excluded) writePacked(after, slot, folder);
            // Excluded images are recorded as well. For images A, X (excluded) and B the slots are
            // 0, 1 and 1, while imageNames ends as A, B.
            slotOfImage.push_back((int)slot);
            if (excluded) {
                r.imageNames.pop_back();  // the next image takes the slot again
                r.imageAddresses.pop_back();
            }
            k++;
        }
    }

    // Takes the first Link block after the packed file as the picture's bytes and finds it in
    // embedded by its address. Without any such block the name stays as it was; if the block is
    // not a recognised picture, the report gets a "missing" line.
    void writePacked(size_t packedFile, size_t slot, const std::string& folder) {
        for (size_t j = packedFile + 1; j < r.blocks.size(); j++) {
            if (!is(j, "Link")) continue;
            const Embedded* found = nullptr;
            for (const Embedded& e : embedded)
                if (e.oldAddress == r.blocks[j].oldAddress) {
                    found = &e;
                    break;
                }
            std::string& name = r.imageNames[slot];
            if (!found) {
                r.report += "missing: '" + name + "'\n";
                return;
            }
            // Everything from the first dot on goes, and the extension is chosen by the actual
            // content: "skin.v2.tga" holding PNG data becomes "skin.png".
            const std::string stem = name.substr(0, name.find('.'));
            char out[600];
            std::snprintf(out, sizeof out, IMAGE_FORMATS[found->kind], stem.c_str());
            // The new extension is kept even if no file is written below, so the slot then holds a
            // plain name instead of a path into the scratch folder.
            name = out;
            (void)folder;
            // The name comes from the file and is about to become part of a path, so both the stem
            // and the full name must be free of folder parts. The stem is tested too because an
            // empty one would still give a name such as ".png".
            if (!PlainFileName(stem) || !PlainFileName(name) || !IMPORT_TEXTURES) return;
            const std::string& scratch = ImportScratchFolder();
            if (scratch.empty()) return;
            const std::string target = scratch + "/" + name;
            if (ExportSave(target.c_str(), "packed image",
                           [&](FILE* f) { return std::fwrite(found->data, 1, (size_t)found->length, f) == (size_t)found->length; }))
                name = target;  // the texture names the copy, as a whole path
            return;
        }
    }

    // Pass 3 and the armature pass: material image slots; the first armature's bones.
    void materialsAndArmature() {
        // Walks the blocks in file order, so the bones, groups and modifiers of the skeleton count
        // only after the armature block that creates it.
        bool armatureMet = false;
        for (size_t i = 0; i < r.blocks.size(); i++) {
            const BLENDCHUNCK& b = r.blocks[i];
            const char* t = type(i);
            const Elements e = elements(b);
            if (!std::strcmp(t, "Material")) {
                if ((int)r.materialAddresses.size() >= BLEND_TABLE) continue;
                const int m = (int)r.materialAddresses.size();
                // By default material number m uses image number m. The texture link is followed
                // only when image slot m does not exist or has no name.
                int image = m;
                const uint32_t mtex = e.count && materialMTex >= 0 ? Fields(r, b.structIndex).ptr(e.at(0), e.stride, materialMTex) : 0;
                const bool named = m < (int)r.imageNames.size() && !r.imageNames[(size_t)m].empty();
                if (mtex && !named) {
                    for (const auto& p : r.mtexPairs)
                        if (p.first == mtex) {
                            const int j = IndexOf(r.texAddresses, p.second);
                            if (j >= 0 && j < (int)slotOfImage.size()) image = slotOfImage[(size_t)j];
                            break;
                        }
                }
                // Pushed together with the address below, since materialImages and
                // materialAddresses are read with the same index.
                r.materialImages.push_back(image);
                r.materialAddresses.push_back(b.oldAddress);
            } else if (!std::strcmp(t, "bArmature")) {
                if (armatureMet || !e.count) continue;
                armatureMet = true;
                // Owned by the reader and deleted in Free, or further down when there are too many
                // bones.
                r.armature = new BLENDArmature;
                const Fields f(r, b.structIndex);
                r.armature->activeBone = f.ptr(e.at(0), e.stride, f.offset("*act_bone"));
            } else if (!r.armature || armatureDropped || !e.count) {
                continue;
            } else if (!std::strcmp(t, "ArmatureModifierData")) {
                const Fields f(r, b.structIndex);
                r.armature->armatureObject = f.ptr(e.at(0), e.stride, f.offset("*object"));
            } else if (!std::strcmp(t, "bDeformGroup")) {
                groupsSeen = true;
                // Names are matched against the bones read so far, so a group block that precedes
                // its bone marks nothing. The range test is needed because a group named by digits
                // can give any number up to 99999999.
                const int bone = boneOfGroup(Fields(r, b.structIndex).text(e.at(0), e.stride, "name"));
                if (bone >= 0 && bone < r.armature->boneCount()) r.armature->bones[(size_t)bone].deforms = 1;
            } else if (!std::strcmp(t, "Bone")) {
                const Fields f(r, b.structIndex);
                const unsigned char* d = e.at(0);
                const size_t n = e.stride;
                BLENDBONE bone;
                const std::string name = f.text(d, n, "name");
                // snprintf cuts a long name to the array and terminates it; boneOfGroup compares
                // group names with this cut form.
                std::snprintf(bone.boneName, sizeof bone.boneName, "%s", name.c_str());
                bone.address = b.oldAddress;
                bone.nextAddress = f.ptr(d, n, f.offset("*next"));
                bone.prevAddress = f.ptr(d, n, f.offset("*prev"));
                bone.parentAddress = f.ptr(d, n, f.offset("*parent"));
                bone.head = Fields::vec(d, n, f.offset("head[3]"));
                bone.tail = Fields::vec(d, n, f.offset("tail[3]"));
                bone.boneMatrix = Fields::matrix3(d, n, f.offset("bone_mat[3][3]"));
                bone.armHead = Fields::vec(d, n, f.offset("arm_head[3]"));
                bone.armTail = Fields::vec(d, n, f.offset("arm_tail[3]"));
                bone.armMatrix = Fields::matrix(d, n, f.offset("arm_mat[4][4]"));
                r.armature->bones.push_back(bone);
                // The limit is tested after the push, so exactly BLEND_BONES_USED bones are still
                // accepted.
                if (r.armature->boneCount() > BLEND_BONES_USED) {
                    // Too many bones: the file gets no skeleton.
                    delete r.armature;
                    r.armature = nullptr;
                    armatureDropped = true;
                }
            }
        }
    }

    // The bone a vertex group names: empty 0, digits the number, else the first bone of that name.
    int boneOfGroup(const std::string& name) const {
        if (name.empty()) return 0;
        // "007" gives 7, and the number is not checked against the bone count here. Nine digits or
        // more give -1, which keeps atoi within the range of an int.
        if (name.find_first_not_of("0123456789") == std::string::npos) return name.size() < 9 ? std::atoi(name.c_str()) : -1;
        for (int i = 0; i < r.armature->boneCount(); i++)
            if (name == r.armature->bones[(size_t)i].boneName) return i;
        return -1;
    }

    // ---------------------------------------------------------------- meshes
    struct MeshWork {
        // Working state of the mesh being read, replaced at each Mesh block. A number of -1 means
        // no Mesh block has been met yet, and blocks that come before one are ignored.
        int number = -1;
        uint32_t address = 0, mat = 0;
        bool weighted = false, imageSource = false;
        std::vector<CVector> positions;
        // Runs parallel to positions. Its bone numbers are vertex group numbers until applyGroups
        // turns them into bone indices.
        std::vector<BLENDSKIN> skins;
        std::vector<uint32_t> weightLists;
        // Maps a weight list's address to the last vertex that names it, so a weight block finds
        // its vertex without a search.
        std::unordered_map<uint32_t, int> lastVertexOfList;
        std::vector<int> loopVertex;
        std::vector<CVector2> loopMapping;
        std::vector<int> polyImage;
        // The three corner arrays grow together in corner(). Corners are not shared between faces,
        // so each face can have its own mapping for the same vertex.
        std::vector<CVector> cornerPos;
        std::vector<CVector2> cornerMap;
        std::vector<BLENDSKIN> cornerSkin;
        // Three corner numbers, then the image slot, with -1 for none until closeMesh fills it in.
        std::vector<std::array<int, 4>> triangles;
        // Corner and triangle numbers of each MFace, with -1 where there is none, so that a later
        // MTFace block can reach what its face produced.
        std::vector<std::array<int, 4>> faceCorners;
        std::vector<std::array<int, 2>> faceTriangles;
    };

    // An address that belongs to no kept image gives slot 0, not -1, so callers test for a null
    // address themselves.
    int imageOf(uint32_t a) const {
        const int i = IndexOf(r.imageAddresses, a);
        return i < 0 ? 0 : i;
    }

    // Copies the vertex as it is now: weights read after this call do not reach the corner. The
    // caller must have checked the vertex number.
    void corner(MeshWork& w, int vertex, CVector2 map) {
        w.cornerPos.push_back(w.positions[(size_t)vertex]);
        w.cornerSkin.push_back(w.skins[(size_t)vertex]);
        w.cornerMap.push_back(map);
    }

    // Turns the working state into an object record. Meshes without triangles leave no record, so
    // a record's index is not its mesh number.
    void closeMesh(MeshWork& w) {
        if (w.number < 0 || w.cornerPos.empty() || w.triangles.empty() || (int)r.objects.size() >= BLEND_RECORDS) return;
        BLENDOBJECT o;
        o.meshAddress = w.address;
        o.armature = w.weighted && r.armature;
        o.cornerPositions = w.cornerPos;
        o.cornerMapping = w.cornerMap;
        o.cornerSkins = w.cornerSkin;
        o.triangles = w.triangles;
        o.vertexCount = (int)w.positions.size();
        uint32_t material = 0;
        // The mesh points to an array of material pointers, saved as a raw block that was
        // registered as a Link. The first entry of that array was therefore read as next, and this
        // is the mesh's first material. If no link matches, the address stays 0.
        for (const BLENDLINK& l : r.links)
            if (l.oldAddress == w.mat) {
                material = l.next;
                break;
            }
        int m = IndexOf(r.materialAddresses, material);
        // An unknown material gets an entry of its own, with its own number as image. Meshes
        // without a material share the entry for address 0, since the next search finds it.
        if (m < 0 && (int)r.materialAddresses.size() < BLEND_TABLE) {
            m = (int)r.materialAddresses.size();
            r.materialAddresses.push_back(material);
            r.materialImages.push_back(m);
        }
        const int image = m >= 0 ? r.materialImages[(size_t)m] : 0;
        // An image given by the faces takes precedence; triangles without one fall back on the
        // material's image.
        for (auto& t : o.triangles)
            if (!w.imageSource || t[3] < 0) t[3] = image;
        r.objects.push_back(std::move(o));
    }

    void meshes() {
        MeshWork w;
        for (size_t i = 0; i < r.blocks.size(); i++) {
            const BLENDCHUNCK& b = r.blocks[i];
            const char* t = type(i);
            if (!std::strcmp(b.code, "ENDB")) break;
            if (!std::strcmp(t, "Mesh")) {
                // A Mesh block ends the one before it. The last mesh has no successor and is
                // closed after the loop.
                closeMesh(w);
                const int number = w.number + 1;
                w = MeshWork();
                w.number = number;
                w.address = b.oldAddress;
                const Elements e = elements(b);
                if (e.count) {
                    const Fields f(r, b.structIndex);
                    w.mat = f.ptr(e.at(0), e.stride, f.offset("**mat"));
                }
                continue;
            }
            if (w.number < 0) continue;
            const Elements e = elements(b);
            if (!e.count) continue;
            const Fields f(r, b.structIndex);
            if (!std::strcmp(t, "MVert")) {
                const int co = f.offset("co[3]");
                for (int k = 0; k < e.count; k++) {
                    // Positions, skins and weight lists get one entry each per vertex, so a vertex
                    // number is valid in all of them.
                    w.positions.push_back(Fields::vec(e.at(k), e.stride, co));
                    w.skins.emplace_back();
                    w.weightLists.push_back(0);
                }
            } else if (!std::strcmp(t, "MDeformVert")) {
                w.weighted = true;
                const int dw = f.offset("*dw");
                for (int k = 0; k < e.count; k++) {
                    const uint32_t a = f.ptr(e.at(k), e.stride, dw);
                    if ((size_t)k >= w.weightLists.size()) w.weightLists.resize((size_t)k + 1, 0);
                    // Entries are set from vertex 0 rather than appended, so a second block of
                    // this type replaces the first.
                    w.weightLists[(size_t)k] = a;
                }
                w.lastVertexOfList.clear();
                // Limited to vertices that exist, because the number found here indexes skins. If
                // two vertices name the same list, the later one gets the weights.
                for (size_t v = 0; v < w.weightLists.size() && v < w.positions.size(); v++)
                    if (w.weightLists[v]) w.lastVertexOfList[w.weightLists[v]] = (int)v;
            } else if (!std::strcmp(t, "MDeformWeight")) {
                const auto found = w.lastVertexOfList.find(b.oldAddress);
                if (found == w.lastVertexOfList.end()) continue;
                BLENDSKIN& s = w.skins[(size_t)found->second];
                // The skin starts afresh, so weights from an earlier block with the same address
                // are not mixed in.
                s = BLENDSKIN();
                const int def = f.offset("def_nr"), weight = f.offset("weight");
                for (int k = 0; k < e.count; k++) BLENDKeepWeight(s, Fields::i32(e.at(k), e.stride, def), Fields::f32(e.at(k), e.stride, weight));
            } else if (!std::strcmp(t, "MLoopUV")) {
                if (w.loopMapping.size() < (size_t)e.count) w.loopMapping.resize((size_t)e.count, CVector2{0, 0});
                // A further mapping layer overwrites the same entries, so where layers overlap the
                // last one in the file is used.
                for (int k = 0; k < e.count; k++)
                    w.loopMapping[(size_t)k].Init(Fields::f32(e.at(k), e.stride, 0), Fields::f32(e.at(k), e.stride, 4));
            } else if (!std::strcmp(t, "MLoop")) {
                if (w.loopVertex.size() < (size_t)e.count) w.loopVertex.resize((size_t)e.count, 0);
                for (int k = 0; k < e.count; k++) w.loopVertex[(size_t)k] = Fields::i32(e.at(k), e.stride, 0);
            } else if (!std::strcmp(t, "MTexPoly")) {
                const int tpage = f.offset("*tpage"), mode = f.offset("mode");
                if (w.polyImage.size() < (size_t)e.count) w.polyImage.resize((size_t)e.count, -1);
                int last = -1;
                std::vector<int> late;
                for (int k = 0; k < e.count; k++) {
                    const uint32_t a = f.ptr(e.at(k), e.stride, tpage);
                    if (a) {
                        last = w.polyImage[(size_t)k] = imageOf(a);
                        w.imageSource = true;
                    } else {
                        // Polygons without an image but with mode byte 0x21 are set aside until
                        // the block is read. With images 2, none and 5, the middle one having that
                        // mode, the result is 2, 5, 5: it takes the last image of the block, not
                        // the nearest before it.
                        w.polyImage[(size_t)k] = -1;
                        if (Fields::fits(mode, 1, e.stride) && e.at(k)[mode] == 0x21) late.push_back(k);
                    }
                }
                for (int k : late) w.polyImage[(size_t)k] = last;
            } else if (!std::strcmp(t, "MPoly")) {
                const int start = f.offset("loopstart"), total = f.offset("totloop");
                for (int p = 0; p < e.count; p++) {
                    const int s = Fields::i32(e.at(p), e.stride, start), n = Fields::i32(e.at(p), e.stride, total);
                    // Polygons with other than three or four corners are left out, as are those
                    // whose corners run past the loop table. The test for a negative start must
                    // come before the cast to size_t.
                    if ((n != 3 && n != 4) || s < 0 || (size_t)s + (size_t)n > w.loopVertex.size()) continue;
                    bool ok = true;
                    for (int c = 0; c < n; c++) {
                        const int v = w.loopVertex[(size_t)s + (size_t)c];
                        ok = ok && v >= 0 && (size_t)v < w.positions.size();
                    }
                    if (!ok) continue;
                    // The number the polygon's first corner will get. A quad starting at 10 gives
                    // triangles 10, 11, 12 and 10, 12, 13, sharing the diagonal.
                    const int C = (int)w.cornerPos.size();
                    for (int c = 0; c < n; c++) {
                        const size_t l = (size_t)s + (size_t)c;
                        corner(w, w.loopVertex[l], l < w.loopMapping.size() ? w.loopMapping[l] : CVector2{0, 0});
                    }
                    const int image = (size_t)p < w.polyImage.size() ? w.polyImage[(size_t)p] : -1;
                    w.triangles.push_back({{C, C + 1, C + 2, image}});
                    if (n == 4) w.triangles.push_back({{C, C + 2, C + 3, image}});
                }
            } else if (!std::strcmp(t, "MFace")) {
                const int o1 = f.offset("v1"), o2 = f.offset("v2"), o3 = f.offset("v3"), o4 = f.offset("v4");
                w.faceCorners.clear();
                w.faceTriangles.clear();
                for (int k = 0; k < e.count; k++) {
                    const int v[4] = {Fields::i32(e.at(k), e.stride, o1), Fields::i32(e.at(k), e.stride, o2),
                                      Fields::i32(e.at(k), e.stride, o3), Fields::i32(e.at(k), e.stride, o4)};
                    // A fourth vertex of 0 marks a triangle, so vertex 0 cannot be the fourth
                    // corner of a quad.
                    const int corners = v[3] ? 4 : 3;
                    bool ok = true;
                    for (int c = 0; c < corners; c++) ok = ok && v[c] >= 0 && (size_t)v[c] < w.positions.size();
                    if (!ok) {
                        // A rejected face still takes its place in both lists. MTFace entries are
                        // matched by face number, and a gap would shift the mapping of all later
                        // faces.
                        w.faceCorners.push_back({{-1, -1, -1, -1}});
                        w.faceTriangles.push_back({{-1, -1}});
                        continue;
                    }
                    const int C = (int)w.cornerPos.size(), T = (int)w.triangles.size();
                    for (int c = 0; c < corners; c++) corner(w, v[c], CVector2{0, 0});
                    w.triangles.push_back({{C, C + 1, C + 2, -1}});
                    if (corners == 4) w.triangles.push_back({{C, C + 2, C + 3, -1}});
                    w.faceCorners.push_back({{C, C + 1, C + 2, corners == 4 ? C + 3 : -1}});
                    w.faceTriangles.push_back({{T, corners == 4 ? T + 1 : -1}});
                }
            } else if (!std::strcmp(t, "MTFace")) {
                // Only the first layer is used, and none at all if MTexPoly has already given
                // images.
                if (w.imageSource) continue;
                w.imageSource = true;
                const int tpage = f.offset("*tpage");
                for (int k = 0; k < e.count && (size_t)k < w.faceCorners.size(); k++) {
                    // Mapping pairs start at the beginning of the entry, eight bytes per corner;
                    // the fourth pair is at 24 and 28. The fourth corner of a triangle is -1 and
                    // is skipped.
                    for (int c = 0; c < 4; c++) {
                        const int corner = w.faceCorners[(size_t)k][(size_t)c];
                        if (corner >= 0)
                            w.cornerMap[(size_t)corner].Init(Fields::f32(e.at(k), e.stride, 8 * c), Fields::f32(e.at(k), e.stride, 8 * c + 4));
                    }
                    const uint32_t a = f.ptr(e.at(k), e.stride, tpage);
                    const int image = a ? imageOf(a) : -1;
                    for (int tri : w.faceTriangles[(size_t)k])
                        if (tri >= 0) w.triangles[(size_t)tri][3] = image;
                }
            }
        }
        closeMesh(w);
        // Leaves at least one material, whose image is slot 0.
        if (r.materialAddresses.empty()) {
            r.materialAddresses.push_back(0);
            r.materialImages.push_back(0);
        }
    }

    // Bones before the first deforming one after the active bone go, bone 0 always stays.
    void prune() {
        // Shortens the bone list by cutting a run that starts at bone 1. It relies on the deforms
        // marks set in materialsAndArmature() and has no effect on a file without vertex groups.
        BLENDArmature* a = r.armature;
        if (!a || !groupsSeen) return;
        const int n = a->boneCount();
        int active = -1;
        for (int i = 0; i < n; i++)
            if (a->bones[(size_t)i].address == a->activeBone) {
                active = i;
                break;
            }
        // If a bone between the root and the active one deforms, cutting would lose it, so the
        // list is left whole.
        if (active >= 2)
            for (int i = 1; i < active; i++)
                if (a->bones[(size_t)i].deforms) return;
        const int s = active >= 2 ? active : 1;
        if (s >= n) return;
        int f = -1;
        for (int i = s; i < n; i++)
            if (a->bones[(size_t)i].deforms) {
                f = i;
                break;
            }
        // b is the first bone kept after bone 0, one before the first deforming bone. With 8
        // bones, active 3 and first deforming 6, b is 5: bones 1 to 4 go and 0, 5, 6, 7 stay. If
        // the search hits at its very start, b is 1 and nothing goes; if no bone deforms, only
        // bone 0 and the last one stay.
        const int b = f < 0 ? n - 1 : f == s ? 1 : f - 1;
        if (b >= 2) a->bones.erase(a->bones.begin() + 1, a->bones.begin() + b);
    }

    // Replaces the group numbers in a record's skins by bone indices, then empties the list for
    // the next object. With groups {3, -1, 5}, number 2 becomes 5, number 1 becomes 0, and a
    // number out of range such as 7 takes the first group's 3. An empty list changes nothing.
    void applyGroups(std::vector<int>& groups, int record) {
        if (record >= 0 && record < (int)r.objects.size() && !groups.empty()) {
            BLENDOBJECT& o = r.objects[(size_t)record];
            if (o.armature)
                for (BLENDSKIN& s : o.cornerSkins)
                    for (int& i : s.bones) {
                        const int to = i >= 0 && i < (int)groups.size() ? groups[(size_t)i] : groups[0];
                        i = to < 0 ? 0 : to;  // a group naming no bone leaves the weight on bone 0
                    }
        }
        groups.clear();
    }

    // The object pass: placements, parents, vertex groups to bone indices, the armature object.
    void objects() {
        // Gives records that no object refers to a neutral placement.
        for (BLENDOBJECT& o : r.objects) {
            o.location.Init(0, 0, 0);
            o.rotationDegrees.Init(0, 0, 0);
            o.sizes.Init(1, 1, 1);
        }
        std::vector<int> groups;
        int last = 0;
        for (size_t i = 0; i < r.blocks.size(); i++) {
            const BLENDCHUNCK& b = r.blocks[i];
            if (!std::strcmp(b.code, "ENDB")) break;
            const char* t = type(i);
            const Elements e = elements(b);
            if (!e.count) continue;
            const Fields f(r, b.structIndex);
            if (!std::strcmp(t, "bDeformGroup")) {
                // Resolved against the pruned bones. Names without a bone are stored as -1 rather
                // than skipped, because the position in this list is the group number used by the
                // skins.
                if (r.armature && (int)groups.size() < BLEND_TABLE) groups.push_back(boneOfGroup(f.text(e.at(0), e.stride, "name")));
            } else if (!std::strcmp(t, "Object")) {
                // Groups follow their object in the block order, so those gathered so far belong
                // to the mesh object before this one. The call must come before last changes.
                applyGroups(groups, last);
                const unsigned char* d = e.at(0);
                const size_t n = e.stride;
                const CVector loc = Fields::vec(d, n, f.offset("loc[3]")), rot = Fields::vec(d, n, f.offset("rot[3]")),
                              size = Fields::vec(d, n, f.offset("size[3]"));
                // Tested before the type check below, as the armature object is not a mesh.
                if (r.armature && b.oldAddress == r.armature->armatureObject) {
                    r.armature->objectPosition = loc;
                    r.armature->objectRotation = rot;
                    r.armature->objectScale = size;
                }
                if ((Fields::i16(d, n, f.offset("type")) & 0xFFFF) != 1) continue;
                const uint32_t data = f.ptr(d, n, f.offset("*data"));
                int found = -1;
                // When several objects use the same mesh there is still one record, and the object
                // read last decides its placement.
                for (size_t j = 0; j < r.objects.size(); j++)
                    if (r.objects[j].meshAddress == data) found = (int)j;
                if (found < 0) continue;
                last = found;
                BLENDOBJECT& o = r.objects[(size_t)found];
                o.objectAddress = b.oldAddress;
                o.objectParent = f.ptr(d, n, f.offset("*parent"));
                o.parentInverse = Fields::matrix(d, n, f.offset("parentinv[4][4]"));
                o.location = loc;
                o.rotationDegrees = vmake(rot.x * DEGREES, rot.y * DEGREES, rot.z * DEGREES);
                o.sizes = size;
                // The first weighted mesh object in the file decides the position that calcptrs
                // places the bones by.
                if (r.armature && o.armature && !r.armature->meshPositionSet) {
                    r.armature->meshPosition = loc;
                    r.armature->meshPositionSet = true;
                }
            }
        }
        // The last object's groups have no Object block after them to trigger this.
        applyGroups(groups, last);
    }

    // Two or more weighted meshes: one more record holds them all with the skeleton.
    void joinWeighted() {
        int weighted = 0;
        for (const BLENDOBJECT& o : r.objects) weighted += o.armature;
        // The joined record needs a free place in the table; without one the weighted meshes keep
        // their own flags.
        if (weighted < 2 || (int)r.objects.size() >= BLEND_RECORDS) return;
        BLENDOBJECT joined;
        for (BLENDOBJECT& o : r.objects) {
            if (!o.armature) continue;
            // Corner numbers are shifted by the corners already joined: after a mesh of 300
            // corners, the triangle 0, 1, 2 becomes 300, 301, 302. The image slot is shared by all
            // records and is not shifted.
            const int base = (int)joined.cornerPositions.size();
            for (const CVector& p : o.cornerPositions) joined.cornerPositions.push_back(vadd(p, o.location));
            joined.cornerMapping.insert(joined.cornerMapping.end(), o.cornerMapping.begin(), o.cornerMapping.end());
            joined.cornerSkins.insert(joined.cornerSkins.end(), o.cornerSkins.begin(), o.cornerSkins.end());
            for (const auto& t : o.triangles) joined.triangles.push_back({{t[0] + base, t[1] + base, t[2] + base, t[3]}});
            joined.vertexCount += o.vertexCount;
            // The separate records stay in the list, but the skeleton now belongs to the joined
            // one alone.
            o.armature = false;
        }
        joined.armature = true;
        r.objects.push_back(std::move(joined));
    }
};

}  // namespace

// Keeps the four greatest weights in falling order. Adding 0.2 to 0.5, 0.3, 0.1, 0 gives 0.5, 0.3,
// 0.2, 0.1. An equal weight goes behind the one already there, and a NaN compares false and is
// dropped.
void BLENDKeepWeight(BLENDSKIN& s, int bone, float w) {
    int at = 4;
    for (int k = 0; k < 4; k++)
        if (w > s.weights[k]) {
            at = k;
            break;
        }
    if (at == 4) return;
    // Moves entries from the end towards the gap; going forwards would copy the same entry over
    // the rest.
    for (int k = 3; k > at; k--) s.weights[k] = s.weights[k - 1], s.bones[k] = s.bones[k - 1];
    s.weights[at] = w;
    s.bones[at] = bone;
}

// ------------------------------------------------------------------------ armature
void BLENDArmature::recurs(int depth, int bone) {
    // Records the deepest level reached below a bone in maxDepth, which the caller resets first.
    // It relies on parentIndex being set for all bones.
    if (depth > maxDepth) maxDepth = depth;
    // A chain without a loop cannot be deeper than the number of bones, so this ends the recursion
    // when parents form a circle.
    if (depth >= boneCount()) return;  // parent loops
    for (int i = 0; i < boneCount(); i++)
        if (bones[(size_t)i].parentIndex == bone) recurs(depth + 1, i);
}

// Computes parent indices, pivots and the root bone. It overwrites objectPosition, so a second
// call would start from other values; run() calls it once per file.
void BLENDArmature::calcptrs() {
    CMatrix R;
    R.Id();
    R.Rotation(-objectRotation.x, -objectRotation.y, -objectRotation.z);
    if (!bones.empty()) {
        // The distance must be taken before objectPosition is cleared. If the first bone starts at
        // the armature object, objectPosition becomes meshPosition and the two cancel in the
        // pivots; otherwise meshPosition is added to them.
        const CVector d = vsub(bones[0].armHead, objectPosition);
        objectPosition.Init(0, 0, 0);
        if (d.Norme() < SMALLF) objectPosition = meshPosition;
    }
    rootIndex = activeIndex = -1;
    if (bones.empty()) return;
    for (int i = 0; i < boneCount(); i++)
        if (bones[(size_t)i].address == activeBone) {
            activeIndex = i;
            break;
        }
    for (BLENDBONE& b : bones) {
        b.parentIndex = -1;
        if (b.parentAddress)
            for (int j = 0; j < boneCount(); j++)
                if (bones[(size_t)j].address == b.parentAddress) {
                    b.parentIndex = j;
                    break;
                }
        const CVector h = vmulPoint(b.armHead, R);
        // The rotated head is scaled per axis and then shifted. With meshPosition.x 1,
        // objectPosition.x 0, h.x 2 and scale 3 the pivot's x is 1 + 6 = 7.
        b.pivotPosition = vmake(meshPosition.x - objectPosition.x + h.x * objectScale.x,
                                meshPosition.y - objectPosition.y + h.y * objectScale.y,
                                meshPosition.z - objectPosition.z + h.z * objectScale.z);
    }
    // The root is the bone with the deepest tree below it, the first of them on a tie. If no bone
    // has children, best stays 0 and the active bone is used, which may itself be -1.
    int best = 0;
    for (int i = 0; i < boneCount(); i++) {
        maxDepth = 0;
        recurs(0, i);
        if (maxDepth > best) {
            best = maxDepth;
            rootIndex = i;
        }
    }
    if (rootIndex < 0) rootIndex = activeIndex;
}

// ------------------------------------------------------------------------ the file layer
int BLENDER::getNB(const char* name) {
    const char* open = std::strchr(name, '[');
    const char* close = std::strrchr(name, ']');
    if (!open || !close || close < open) return 1;
    const std::string inside(open + 1, close);
    const size_t cut = inside.find("][");
    if (cut != std::string::npos) {
        const size_t lastOpen = inside.rfind('[');
        return std::atoi(inside.substr(0, cut).c_str()) * std::atoi(inside.substr(lastOpen + 1).c_str());
    }
    return std::atoi(inside.c_str());
}

int BLENDER::isPointer(const char* name) { return std::strchr(name, '*') ? 1 : 0; }

// Returns the structure's position in the catalogue, the same number blocks carry as structIndex,
// or -1.
int BLENDER::WitchStruct(const char* type) const {
    for (size_t i = 0; i < structures.size(); i++)
        if (types[(size_t)structures[i].typeIndex].text == type) return (int)i;
    return -1;
}

// Needs the name exactly as declared, with asterisk and brackets, such as "*next" or "co[3]". The
// result is a position in the field lists, not a byte offset.
int BLENDER::OffsetInStruct(int s, const char* name) const {
    if (s < 0 || s >= (int)structures.size()) return -1;
    const BLENDSTRUCT& st = structures[(size_t)s];
    for (int f = 0; f < st.fieldCount; f++)
        if (names[(size_t)st.fieldNames[(size_t)f]].text == name) return f;
    return -1;
}

// Compares only the part before the first bracket, so "name" matches "name[24]" and "name[66]"
// alike. An asterisk still has to be given.
int BLENDER::OffsetInStructStrictName(int s, const char* name) const {
    if (s < 0 || s >= (int)structures.size()) return -1;
    const BLENDSTRUCT& st = structures[(size_t)s];
    for (int f = 0; f < st.fieldCount; f++) {
        const std::string& n = names[(size_t)st.fieldNames[(size_t)f]].text;
        if (n.substr(0, n.find('[')) == name) return f;
    }
    return -1;
}

// An unknown structure gives an empty string rather than null, so callers can compare it directly.
// The pointer belongs to types and ends with it.
const char* BLENDER::TypeOf(const BLENDCHUNCK& b) const {
    if (b.structIndex < 0 || b.structIndex >= (int)structures.size()) return "";
    return types[(size_t)structures[(size_t)b.structIndex].typeIndex].text.c_str();
}

void BLENDER::Free() {
    // Swapping with an empty vector gives the memory back, which clear() need not do. The data
    // pointers in blocks become invalid here, so blocks is cleared with it.
    std::vector<unsigned char>().swap(fileData);
    blocks.clear();
    names.clear();
    types.clear();
    structures.clear();
    links.clear();
    objects.clear();
    excludedImages.clear();
    texAddresses.clear();
    materialAddresses.clear();
    imageAddresses.clear();
    mtexPairs.clear();
    materialImages.clear();
    imageNames.clear();
    delete armature;
    armature = nullptr;
    report.clear();
    version = 0;
}

// Returns false when the file cannot be read or its header is not accepted. True means the header
// was good, not that a mesh was found.
bool BLENDER::Read(const char* path) {
    Free();
    // Twelve bytes are the whole header: "BLENDER", the pointer size mark, the byte order mark and
    // three version digits.
    if (!readFileBytes(path, fileData) || fileData.size() < 12) return false;
    const unsigned char* d = fileData.data();
    // What is not read is said (such files were refused only as giving no mesh).
    if (d[0] == 0x1F && d[1] == 0x8B) {
        POK_INFO("This Blender file is saved compressed (gzip), which is not read: save it uncompressed.");
        return false;
    }
    if (std::memcmp(d, "BLENDER", 7) != 0) return false;
    if (d[7] == '_') pointerSize = 4;
    else if (d[7] == '-') pointerSize = 8;
    else return false;
    if (d[8] == 'V') {
        POK_INFO("This Blender file is big-endian, which is not read.");
        return false;
    }
    if (d[8] != 'v') return false;
    // The digits "279" give 279.
    version = (d[9] - '0') * 100 + (d[10] - '0') * 10 + (d[11] - '0');

    Passes passes(*this, path);
    // The blocks up to ENDB, or up to the end of the data when a block runs past it.
    const size_t header = 16 + (size_t)pointerSize;
    // Each block has a header of 20 bytes with 4-byte pointers or 24 with 8-byte ones: code,
    // length, old address, structure index, count. The fields behind the address therefore move
    // with pointerSize.
    size_t at = 12;
    while (at + header <= fileData.size()) {
        BLENDCHUNCK b;
        std::memcpy(b.code, d + at, 4);
        b.code[4] = 0;
        b.length = (int)U32(d + at + 4);
        b.oldAddress = U32(d + at + 8);
        b.structIndex = (int)U32(d + at + 8 + pointerSize);
        b.count = (int)U32(d + at + 12 + pointerSize);
        b.data = d + at + header;
        // The loop condition guarantees that the subtraction cannot go below zero. A length of
        // 2^31 or more has become negative and also ends the walk; blocks read before it are kept.
        if (b.length < 0 || (size_t)b.length > fileData.size() - at - header) break;
        blocks.push_back(b);
        if (!std::strcmp(b.code, "ENDB")) break;
        // Raw data is saved under structure 0, so only those blocks are tested for a picture
        // signature.
        if (b.structIndex == 0 && (int)passes.embedded.size() < BLEND_TABLE) {
            const int kind = ImageKind(b.data, b.length);
            if (kind >= 0) passes.embedded.push_back({kind, b.data, b.length, b.oldAddress});
        }
        at += header + (size_t)b.length;
    }
    passes.run();
    // A packed image that is missing is said (the report was written as blend.err.txt into
    // whatever folder the program ran in).
    const std::string report = this->report;
    if (report.find("\nmissing: ") != std::string::npos) POK_INFO(("Packed images are missing from the Blender file: " + report).c_str());
    return true;
}
