// The guard in front of lib3ds: damaged files found by fuzzing (io/tests/data/fuzz) and damage
// made by hand in files lib3ds wrote. Each damage made lib3ds hang, read or write out of bounds,
// recurse without end or leak; here the file is refused (or read whole) and nothing happens.
#include "iofixtures.h"

#include "io/lib3dsguard.h"

#include <lib3ds/file.h>

#include <functional>

using namespace iofix;

namespace {

std::vector<unsigned char> Bytes(const std::string& path) {
    std::vector<unsigned char> b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = std::getc(f)) != EOF) b.push_back((unsigned char)c);
    std::fclose(f);
    return b;
}

// lib3ds reads the bytes, and its result evaluates at frame 0; false when the guard refuses them.
bool Reads(const std::vector<unsigned char>& b) {
    Lib3dsFile* f = Read3DSBytes(b.data(), b.size());
    if (!f) return false;
    lib3ds_file_eval(f, 0);
    lib3ds_file_free(f);
    return true;
}

uint16_t Word(const std::vector<unsigned char>& b, size_t at) { return (uint16_t)(b[at] | b[at + 1] << 8); }
void SetWord(std::vector<unsigned char>& b, size_t at, unsigned v) {
    b[at] = (unsigned char)v;
    b[at + 1] = (unsigned char)(v >> 8);
}
void SetDword(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (unsigned char)(v >> (8 * i));
}

uint32_t Dword(const std::vector<unsigned char>& b, size_t at) { return Word(b, at) | (uint32_t)Word(b, at + 2) << 16; }

// The chunk a path of ids leads to below the file's root chunk (a file lib3ds wrote: every
// length sound), each id the first child of that id.
size_t Chunk(const std::vector<unsigned char>& b, std::initializer_list<uint16_t> path) {
    size_t at = 0;
    for (uint16_t id : path) {
        size_t from = at + 6;
        if (Word(b, at) == 0x4000) from += std::strlen((const char*)b.data() + from) + 1;  // the object's name
        const size_t end = at + Dword(b, at + 2);
        at = 0;
        for (size_t c = from; c + 6 <= end; c += Dword(b, c + 2))
            if (Word(b, c) == id) {
                at = c;
                break;
            }
        if (!at) {
            ADD_FAILURE() << "no chunk " << std::hex << id;
            return 0;
        }
    }
    return at;
}

std::vector<std::string>& Shown = ShownLines();

}  // namespace

TEST(Lib3dsGuard, FilesFoundByFuzzing) {
    const struct {
        const char* file;
        bool reads;
    } files[] = {
        {"zero_length_child.3ds", false},      // lib3ds read one child forever
        {"cut_track.3ds", false},              // a track cut short: the node was lost, not freed
        {"face_point_past_points.3ds", false}, // face normals read past the point list
        {"face_count_past_end.3ds", false},    // a face list far past the end of the file
        {"material_read_fails.3ds", false},    // failed readers deepen lib3ds's nesting level
        {"after_failed_reads.3ds", true},
        {"node_own_parent.3ds", false},        // the node is inserted under itself forever
        {"node_parent_cycle.3ds", false},
        {"node_without_header.3ds", false},    // a node's parent id is 0 without a header: itself
        {"repeat_track_one_frame.3ds", true},  // its evaluation read past the last key
    };
    ShowRecorder recorder;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = Scratch(std::string(KESTOMAR_TEST_DATA) + "/fuzz/" + f.file, f.file);
        EXPECT_EQ(Reads(Bytes(path)), f.reads);
        Shown.clear();
        EXPECT_EQ(PreLoadImport(path.c_str()), f.reads);
        EXPECT_EQ(Shown, f.reads ? std::vector<std::string>{} : std::vector<std::string>{"Error: File invalid."});
        Import.Free();
        Loaded = false;
    }
}

TEST(Lib3dsGuard, DamageMadeByHand) {
    Mesh3DS m = Tetra("t", 10);
    m.materials = {"wood", "wood", "", "wood"};
    ASSERT_TRUE(Write3DS("sound.3ds", {{"wood", "wood.png"}}, {m}));
    const std::vector<unsigned char> sound = Bytes("sound.3ds");
    ASSERT_TRUE(Reads(sound));

    const size_t mesh = Chunk(sound, {0x3D3D, 0x4000, 0x4100});
    const size_t faces = Chunk(sound, {0x3D3D, 0x4000, 0x4100, 0x4120});  // count, then a, b, c, flags
    const size_t points = Chunk(sound, {0x3D3D, 0x4000, 0x4100, 0x4110});  // count, then x, y, z
    const size_t name = Chunk(sound, {0x3D3D, 0xAFFF, 0xA000});
    size_t group = 0;  // material group (after the faces): name, count, face indices
    for (size_t c = faces + 8 + 8 * Word(sound, faces + 6); c < faces + Dword(sound, faces + 2); c += Dword(sound, c + 2))
        if (Word(sound, c) == 0x4130) group = c;
    ASSERT_GT(group, mesh);
    const struct {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    } cases[] = {
        {"material-group index past the faces", [&](auto& b) { SetWord(b, group + 6 + 5 + 2, 60000); }},
        {"face point past the points", [&](auto& b) { SetWord(b, faces + 8 + 2, 4); }},
        {"point count past the end", [&](auto& b) { SetWord(b, points + 6, 60000); }},
        {"child of length 0", [&](auto& b) { SetDword(b, points + 2, 0); }},
        {"child shorter than a header", [&](auto& b) { SetDword(b, name + 2, 3); }},
        {"name past its buffer", [&](auto& b) {
             const size_t text = name + 6;
             std::vector<unsigned char> longer(b.begin(), b.begin() + (long)text);
             longer.insert(longer.end(), 80, 'x');  // no NUL within 64 bytes
             longer.insert(longer.end(), b.begin() + (long)text, b.end());
             b = longer;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> b = sound;
        c.damage(b);
        EXPECT_FALSE(Reads(b));
    }
    // Every cut of the file: refused or read, never worse.
    for (size_t n = 0; n < sound.size(); n += 7) Reads(std::vector<unsigned char>(sound.begin(), sound.begin() + (long)n));
}
