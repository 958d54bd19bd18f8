// PCB files: the writer read back by the reader, hand-made files with textures, skins and keys,
// the bone tree builder's levels and folding, and damaged files.
#include "iofixtures.h"

#include "animation/bones/tree.h"
#include "io/exportfile.h"
#include "io/pcb.h"
#include "io/readers.h"

#include <zlib.h>

using namespace iofix;

namespace {

// Binds to the vector that ShownLines returns instead of copying it, so clearing Shown empties the
// list the recorded lines are read from.
std::vector<std::string>& Shown = ShownLines();

// The unpacked bytes of a model a PCB file holds, built field by field.
class Pcb {
public:
    // Public because the tests also append filler bytes directly and cut the data at chosen
    // lengths.
    std::string d;
    void u32(uint32_t v) { d.append(reinterpret_cast<const char*>(&v), 4); }
    void i32(int v) { u32((uint32_t)v); }
    void f32(float f) { d.append(reinterpret_cast<const char*>(&f), 4); }
    void byte(int c) { d += (char)c; }
    void str(const std::string& s) { d += s + std::string(1, '\0'); }
    // Takes exactly nine characters and writes no terminator, so t must point to at least nine, as
    // "TOPOCHUNK" does.
    void tag(const char* t) { d.append(t, 9); }
    // An id takes 24 bytes: sixteen 0xff bytes, the value, then four more 0xff bytes. The round
    // trip test searches for this same pattern with value 0.
    void id(int v) {
        for (int i = 0; i < 4; i++) u32(~0u);
        i32(v);
        u32(~0u);
    }
    void vec(float x, float y, float z) { f32(x), f32(y), f32(z); }
    void matrix(float tx, float ty, float tz) {
        // Sixteen floats in a row. Entries 0, 5, 10 and 15 are the ones of the diagonal, and 12 to
        // 14 hold the translation; none of these three is a multiple of 5, so the cases don't
        // overlap.
        for (int i = 0; i < 16; i++) f32(i == 12 ? tx : i == 13 ? ty : i == 14 ? tz : i % 5 == 0 ? 1.0f : 0.0f);
    }
    // Writes 9 + 16 * 4 = 73 bytes, so the next chunk's tag starts at offset 73. The counts passed
    // here must match the records appended afterwards, since nothing in this class checks them.
    void main(int tex, int mat, int top, int prs, int msh) {
        tag("MAINCHUNK");
        for (int i = 0; i < 16; i++)
            i32(i == 4 ? tex : i == 5 ? mat : i == 6 ? top : i == 7 ? prs : i == 15 ? msh : 0);
    }
    // A topology of nv vertices (vertex k at (k, 2k, 3k), bound to bone k % bones) and the faces.
    void topology(const char* name, int topo, bool skin, int nv, const std::vector<std::array<int, 3>>& faces,
                  const std::vector<int>& bones = {}, int matid = 0) {
        str(name);
        id(topo);
        byte(skin);
        i32(nv), i32((int)faces.size()), i32((int)bones.size());
        u32(0);
        for (int k = 0; k < nv; k++) {
            vec((float)k, 2.0f * k, 3.0f * k);
            // One influence of weight 1. The bone is an index into the topology's bone list, not a
            // mesh key, and the empty check avoids a modulo by zero.
            u32(1), f32(1.0f), u32(1), i32(bones.empty() ? 0 : k % (int)bones.size());
        }
        for (const auto& f : faces) {
            // A face takes 160 bytes: 24 for the id, 4 for the word after it, and three corners of
            // 44 (index 4, vector 12, four floats 16, count 4, u and v 8).
            id(matid);
            u32(7);
            for (int v : f) {
                u32((uint32_t)v);
                vec(0, 0, 0);
                f32(1), f32(1), f32(1), f32(1);
                u32(1), f32(0.25f), f32(0.125f);
            }
        }
        for (size_t b = 0; b < bones.size(); b++) {
            id(bones[b]);
            // The three components differ by factors of ten, so a swapped axis shows up in the
            // pivots: bone 2 gets (2, 20, 200).
            matrix((float)bones[b], 10.0f * bones[b], 100.0f * bones[b]);
        }
    }
    void mesh(const std::string& name, int key, int father, int topo, float px = 0, float py = 0, float pz = 0) {
        str(name);
        id(key), id(father), id(0);
        byte(0), byte(0);
        vec(px, py, pz), vec(0, 0, 0), vec(1, 1, 1);
        matrix(0, 0, 0);
        i32(0);
        byte(0), byte(0), byte(0);
        id(topo);
    }
    void write(const std::string& path) const {
        // n goes in as the capacity of the buffer and comes out of compress as the packed size.
        // The header must therefore be built after the call, and only n bytes of the buffer are
        // written.
        uLongf n = compressBound((uLong)d.size());
        std::vector<unsigned char> out(n);
        compress(out.data(), &n, reinterpret_cast<const Bytef*>(d.data()), (uLong)d.size());
        std::ofstream f(path, std::ios::binary);
        const uint32_t lengths[2] = {(uint32_t)d.size(), (uint32_t)n};
        f.write(reinterpret_cast<const char*>(lengths), 8);
        f.write(reinterpret_cast<const char*>(out.data()), (std::streamsize)n);
    }
};

// The unpacked data of a PCB file.
std::string Unpack(const std::string& path) {
    // Reverses Pcb::write: unpacked length, packed length, then the zlib data. The file must hold
    // at least the eight header bytes.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t raw, packed;
    std::memcpy(&raw, bytes.data(), 4);
    std::memcpy(&packed, bytes.data() + 4, 4);
    std::string out(raw, '\0');
    uLongf n = raw;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&out[0]), &n, reinterpret_cast<const Bytef*>(bytes.data() + 8), packed),
              Z_OK);
    return out;
}

std::string Floats(std::initializer_list<float> v) {
    std::string s;
    // Copies the raw bits so the result can be searched for in unpacked data. The match is exact,
    // which suits values such as 11 and -22 that a float holds without rounding.
    for (float f : v) s.append(reinterpret_cast<const char*>(&f), 4);
    return s;
}

struct PcbFiles : ::testing::Test {
    ShowRecorder recorder;
    void TearDown() override {
        // Import and Loaded are globals that outlive a test, so a model left by PreLoadImport has
        // to be dropped before the next one runs.
        Import.Free();
        Loaded = false;
    }
};

TEST_F(PcbFiles, WriterAndReaderRoundTrip) {
    BASIC3D model;
    CObject3D* t = new CObject3D;
    t->Init(3, 1);
    std::memset(static_cast<void*>(t->Vertices), 0, 3 * sizeof(CVertex));
    t->Vertices[0].Stok.Init(1, 2, 3);
    t->Vertices[1].Stok.Init(4, 2, 3);
    t->Vertices[2].Stok.Init(1, 6, 3);
    for (int i = 0; i < 3; i++) t->Vertices[i].Map.Init(0.1f * i, 0.25f);
    t->Faces[0].Init(0, 1, 2);
    t->SetFaces();
    t->CalculateNormals(-1);
    std::snprintf(t->Name, sizeof t->Name, "tri");
    BASIC3D_Mesh* m = ADD2BASIC3D(&model, 5, "tri", t, Identity());  // a key other than 0
    // The local reference is given up before saving, so the save works from what the model itself
    // holds.
    Release(t);
    m->position.Init(10, 20, 30);
    ASSERT_TRUE(SAVE_PCB("tri.pcb", &model));

    const std::string raw = Unpack("tri.pcb");
    int32_t counts[16];
    // Skips the nine tag characters to reach the sixteen counts.
    std::memcpy(counts, raw.data() + 9, sizeof counts);
    EXPECT_EQ(counts[6], 1);   // topologies
    EXPECT_EQ(counts[15], 1);  // meshes
    EXPECT_EQ(raw.substr(73, 9), "TOPOCHUNK");
    // (1, 2, 3) at (10, 20, 30) is written (11, 33, -22), followed by two zero counts.
    EXPECT_NE(raw.find(Floats({11, 33, -22}) + std::string(8, '\0')), std::string::npos);
    // Corners first, third, second: vertex 0, then 2, then 1.
    const size_t face = raw.find(std::string(16, '\xff') + std::string(4, '\0') + std::string(4, '\xff'),
                                 raw.find("TOPOCHUNK") + 30);
    // The search starts 30 bytes after the topology tag. In the layout used by Pcb, a three-letter
    // name puts the topology's own id 13 bytes after the start of the tag, so that id, which can
    // look the same, is passed over.
    ASSERT_NE(face, std::string::npos);
    uint32_t corner[3];
    // A corner's index follows the 24-byte id and a 4-byte word, and corners are 44 bytes apart.
    for (int k = 0; k < 3; k++) std::memcpy(&corner[k], raw.data() + face + 24 + 4 + 44 * k, 4);
    EXPECT_EQ(corner[0], 0u);
    EXPECT_EQ(corner[1], 2u);
    EXPECT_EQ(corner[2], 1u);

    BASIC3D back;
    ASSERT_EQ(LOAD_PCB("tri.pcb", &back), 0);
    ASSERT_EQ(back.meshes.count, 1);
    // The mesh was added under key 5 but is looked up under 0: the key is not kept through the
    // file.
    const BASIC3D_Mesh* b = back.GetMeshByKey(0);
    ASSERT_TRUE(b && b->object);
    EXPECT_STREQ(b->name, "tri");
    ASSERT_EQ(b->object->nFaces, 1);
    // The file's (x, y, z) comes back as (x, z, -y): the mesh's position baked in, y and z negated.
    const CVector& p = b->object->Vertices[0].Stok;
    EXPECT_FLOAT_EQ(p.x, 11.0f);
    EXPECT_FLOAT_EQ(p.y, -22.0f);
    EXPECT_FLOAT_EQ(p.z, -33.0f);
    // The winding comes back (the reader turns plain topologies), v is flipped without textures.
    EXPECT_EQ(b->object->Faces[0].v1, 1);
    EXPECT_EQ(b->object->Faces[0].v2, 2);
    EXPECT_FLOAT_EQ(b->object->Vertices[2].Map.x, 0.2f);
    EXPECT_FLOAT_EQ(b->object->Vertices[2].Map.y, 0.75f);

    // An empty model: zero counts and the two empty chunk tags.
    BASIC3D none;
    ASSERT_TRUE(SAVE_PCB("none.pcb", &none));
    EXPECT_EQ(Unpack("none.pcb"), "MAINCHUNK" + std::string(64, '\0') + "TOPOCHUNKMESHCHUNK");
}

TEST_F(PcbFiles, HandMadeFile) {
    Pcb f;
    // One texture, one material, three topologies, two key records and four meshes, matching what
    // is appended below.
    f.main(1, 1, 3, 2, 4);
    f.tag("TEXMCHUNK");
    f.str("wood.tga");
    f.id(3);
    f.i32(0);
    f.u32(2), f.u32(1), f.u32(1), f.u32(1);
    for (int i = 0; i < 12; i++) f.f32(i == 0 || i == 4 || i == 8 ? 2.0f : 0.0f);  // u and v doubled
    f.byte(1);
    f.d += std::string(8, '\x7f');  // 2 x 1 pixels, dropped
    f.tag("MATLCHUNK");
    f.str("mat");
    f.id(9);
    f.i32(0);
    // Of the twelve texture ids only the second is set. It names texture 3, and the test expects
    // it back as the material's textureIndex.
    for (int k = 0; k < 12; k++) f.id(k == 1 ? 3 : -1);
    f.d += std::string(12, '\0');
    for (int k = 0; k < 12; k++) f.u32(0);
    for (int k = 0; k < 12; k++) f.f32(1);
    // The second vector is the diffuse colour, so diffuse[1] is expected to be 0.5.
    f.vec(0.1f, 0.2f, 0.3f), f.vec(0.4f, 0.5f, 0.6f), f.vec(0.7f, 0.8f, 0.9f), f.vec(0, 0, 0);
    f.u32(0);
    f.d += std::string(6, '\0');
    f.u32(0);
    for (int k = 0; k < 11; k++) f.f32(0);
    f.byte(0), f.f32(0), f.vec(0, 0, 0);
    f.i32(1), f.i32(2), f.u32(5), f.byte(1), f.byte(2);
    f.tag("TOPOCHUNK");
    // Five vertices; the face naming vertex 5 is dropped.
    f.topology("box", 20, false, 5, {{0, 1, 2}, {0, 1, 5}, {2, 3, 4}}, {}, 9);
    f.topology("plain", 21, false, 3, {{0, 1, 2}});
    f.topology("unused", 22, false, 3, {{0, 1, 2}});
    f.tag("MESHCHUNK");
    f.mesh("first", 1, 0, 20, 1, 2, 3);
    f.mesh("second", 2, 1, 20);  // the same topology: its own copy
    f.mesh("orphan", 3, 0, 99);  // no such topology: skipped
    f.mesh("third", 4, 0, 21);
    f.tag("APRSCHUNK");
    for (int rec = 0; rec < 2; rec++) {
        const int P = 3, R = rec == 0 ? 3 : 4;  // the second record's counts differ: ignored
        f.str(rec == 0 ? "third" : "first");
        f.id(0), f.id(4);
        // The last three numbers count the entries that follow: P of 60 bytes, R of 40 and one of
        // 76. The loops must agree with them or later records would be misread.
        f.i32(0), f.i32(0), f.i32(0), f.i32(P), f.i32(R), f.i32(1);
        for (int k = 0; k < P; k++) {
            f.i32(k), f.vec(1.0f * k, 2, 3);
            for (int z = 0; z < 11; z++) f.f32(0);
        }
        for (int k = 0; k < R; k++) {
            f.i32(k), f.f32(1), f.f32(0), f.f32(0), f.f32(0);
            for (int z = 0; z < 5; z++) f.f32(0);
        }
        f.i32(0), f.vec(1, 1, 1);
        for (int z = 0; z < 15; z++) f.f32(0);
    }
    f.write("hand.pcb");

    ASSERT_TRUE(PreLoadImport("hand.pcb"));
    // Four meshes are in the file, but the orphan is not counted.
    EXPECT_EQ(getNumberSub(), 3);
    ASSERT_EQ(Import.textures.count, 2);  // the empty entry 0, then the file's
    EXPECT_STREQ(Import.textures.last->data.name, "wood.PNG");
    ASSERT_EQ(Import.materials.count, 1);
    EXPECT_EQ(Import.materials.first->data.textureIndex, 3);
    EXPECT_FLOAT_EQ(Import.materials.first->data.diffuse[1], 0.5f);
    const BASIC3D_Mesh* first = Import.GetMeshByKey(1);
    const BASIC3D_Mesh* second = Import.GetMeshByKey(2);
    ASSERT_TRUE(first && second && first->object && second->object);
    EXPECT_NE(first->object, second->object);
    EXPECT_EQ(first->object->nFaces, 2);
    EXPECT_EQ(first->parent, 0);
    EXPECT_EQ(second->parent, 1);
    EXPECT_FLOAT_EQ(first->position.y, 3.0f);  // pcb_pos (1, 2, 3) is placed at (1, 3, -2)
    EXPECT_FLOAT_EQ(first->position.z, -2.0f);
    // Both copies transformed once: vertex 1 (1, 2, 3) becomes (1, 3, -2).
    EXPECT_FLOAT_EQ(second->object->Vertices[1].Stok.y, 3.0f);
    EXPECT_FLOAT_EQ(first->object->Vertices[1].Stok.z, -2.0f);
    // Mapping through the diffuse texture's matrix (doubled), then v flipped.
    EXPECT_FLOAT_EQ(first->object->Faces[0].mp0.x, 0.5f);
    EXPECT_FLOAT_EQ(first->object->Faces[0].mp0.y, 0.75f);
    EXPECT_EQ(Import.GetMeshByKey(3), nullptr);
    const BASIC3D_Mesh* third = Import.GetMeshByKey(4);
    ASSERT_TRUE(third);
    ASSERT_EQ(third->frameKeyCount, 3);
    EXPECT_FLOAT_EQ(third->frameKeys[2].position.x, 2.0f);
    EXPECT_FLOAT_EQ(third->frameKeys[2].position.y, 3.0f);
    EXPECT_FLOAT_EQ(third->frameKeys[2].position.z, -2.0f);
    EXPECT_EQ(first->frameKeyCount, 0);
}

// Bone meshes (a plain topology each) and the skinned mesh 900 showing topology 50.
Pcb SkinFile(const std::vector<std::pair<int, int>>& bones, int vertices) {
    Pcb f;
    std::vector<int> ids;
    // The order of the pairs fixes the bone indices that vertices refer to, so it matters to the
    // tests that check node numbers.
    for (const auto& b : bones) ids.push_back(b.first);
    f.main(0, 0, 2, 0, (int)bones.size() + 1);
    f.tag("TOPOCHUNK");
    f.topology("skin", 50, true, vertices, {{0, 1, 2}}, ids);
    f.topology("bone", 51, false, 3, {{0, 1, 2}});
    f.tag("MESHCHUNK");
    // The bone meshes share topology 51. A father of 0 makes a bone a root, as no mesh has that
    // key.
    for (const auto& b : bones) f.mesh("bone" + std::to_string(b.first), b.first, b.second, 51);
    f.mesh("body", 900, 0, 50);
    return f;
}

TEST_F(PcbFiles, BoneTrees) {
    {
        SCOPED_TRACE("a chain of five bones");
        SkinFile({{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}}, 5).write("chain.pcb");
        BASIC3D model;
        ASSERT_EQ(LOAD_PCB("chain.pcb", &model), 0);
        const BASIC3D_Mesh* body = model.GetMeshByKey(900);
        ASSERT_TRUE(body && body->tree && body->tree->Root);
        int count = 0;
        body->tree->GetNbEntries(body->tree->Root, &count);
        EXPECT_EQ(count, 5);
        CNode* node = body->tree->Root;
        for (int k = 0; k < 5; k++) {
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->Id, k);
            const float b = (float)(k + 1);
            EXPECT_FLOAT_EQ(node->Pivot.x, b);
            EXPECT_FLOAT_EQ(node->Pivot.y, -100 * b);
            EXPECT_FLOAT_EQ(node->Pivot.z, 10 * b);
            // Anything but exactly one son ends the walk, and the assertion at the top of the loop
            // then fails if nodes were still expected.
            node = node->NbSons == 1 ? node->Sons[0] : nullptr;
        }
        // Vertex k was bound to bone k: node k.
        for (int v = 0; v < 5; v++) EXPECT_EQ(body->object->Vertices[v].Bones[0], v);
    }
    {
        SCOPED_TRACE("a root with 25 children, each with one child");
        std::vector<std::pair<int, int>> bones = {{50, 0}};
        for (int k = 1; k <= 25; k++) bones.push_back({k, 50});
        // Index 0 is bone 50, 1 to 25 are its children and 26 to 50 the grandchildren, so index 30
        // is bone 105, child of bone 5.
        for (int k = 1; k <= 25; k++) bones.push_back({100 + k, k});
        // Vertex 30 is bound to bone index 30: bone 105, folded into bone 5 (node 5).
        SkinFile(bones, 31).write("wide.pcb");
        BASIC3D model;
        ASSERT_EQ(LOAD_PCB("wide.pcb", &model), 0);
        const BASIC3D_Mesh* body = model.GetMeshByKey(900);
        ASSERT_TRUE(body && body->tree && body->tree->Root);
        EXPECT_EQ(body->tree->Root->NbSons, 25);
        int count = 0;
        body->tree->GetNbEntries(body->tree->Root, &count);
        // The root and its 25 children; the 25 grandchildren add no nodes.
        EXPECT_EQ(count, 26);
        EXPECT_EQ(body->object->Vertices[30].Bones[0], 5);
        EXPECT_EQ(body->tree->Root->Sons[4]->Mark, 5);
    }
    {
        SCOPED_TRACE("a loop of fathers: no root, no tree");
        SkinFile({{1, 2}, {2, 1}}, 3).write("loop.pcb");
        BASIC3D model;
        ASSERT_EQ(LOAD_PCB("loop.pcb", &model), 0);
        ASSERT_TRUE(model.GetMeshByKey(900));
        EXPECT_EQ(model.GetMeshByKey(900)->tree, nullptr);
    }
    {
        SCOPED_TRACE("a long chain is cut to the builder's 64 nodes and 16 levels");
        std::vector<std::pair<int, int>> bones;
        for (int k = 1; k <= 100; k++) bones.push_back({k, k - 1});
        SkinFile(bones, 100).write("long.pcb");
        BASIC3D model;
        ASSERT_EQ(LOAD_PCB("long.pcb", &model), 0);
        const BASIC3D_Mesh* body = model.GetMeshByKey(900);
        ASSERT_TRUE(body && body->tree);
        int count = 0;
        body->tree->GetNbEntries(body->tree->Root, &count);
        EXPECT_LE(count, PCB_DEPTHS);
        // Vertices bound to bones beyond the cut, such as vertex 99, must still refer to a node
        // that exists.
        for (int v = 0; v < 100; v++) EXPECT_LT(body->object->Vertices[v].Bones[0], count);
    }
}

TEST_F(PcbFiles, DamagedFilesAddNothing) {
    Pcb f = SkinFile({{1, 0}, {2, 1}}, 3);
    f.write("whole.pcb");
    for (size_t cut = 0; cut < f.d.size(); cut += 5) {
        Pcb part;
        part.d = f.d.substr(0, cut);
        if (cut > 9 && part.d.find("MESHCHUNK") == std::string::npos) continue;  // a chunk left out is skipped
        part.write("cut.pcb");
        BASIC3D model;
        const int result = LOAD_PCB("cut.pcb", &model);
        // Some cuts may still load, so success is accepted; what is required is that a failed load
        // leaves no meshes behind.
        if (result != 0) {
            EXPECT_EQ(model.meshes.count, 0) << cut;
        }
    }
    // A record count past the data.
    Pcb huge;
    // Announces 0x7fffffff topologies while the data ends right after the tag.
    huge.main(0, 0, 0x7fffffff, 0, 0);
    huge.tag("TOPOCHUNK");
    huge.write("huge.pcb");
    BASIC3D model;
    EXPECT_NE(LOAD_PCB("huge.pcb", &model), 0);
    EXPECT_EQ(model.meshes.count, 0);
    // A file that does not open, one that does not inflate.
    EXPECT_NE(LOAD_PCB("missing.pcb", &model), 0);
    // The header claims 16 unpacked and 8 packed bytes, and "junkjunk" supplies those 8, so the
    // lengths are consistent and only inflating can fail. The explicit size 16 is needed because
    // the literal contains zero bytes.
    std::ofstream("junk.pcb", std::ios::binary) << std::string("\x10\0\0\0\x08\0\0\0junkjunk", 16);
    EXPECT_NE(LOAD_PCB("junk.pcb", &model), 0);
    // Drops lines recorded by the loads above, so that the comparison sees only what PreLoadImport
    // shows.
    Shown.clear();
    EXPECT_FALSE(PreLoadImport("junk.pcb"));
    EXPECT_EQ(Shown, std::vector<std::string>{"Error: File invalid."});
    // The same model went through the failed loads since huge.pcb, so this covers them together.
    EXPECT_EQ(model.meshes.count, 0);
}

}  // namespace
