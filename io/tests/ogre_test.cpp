// Ogre binary meshes and skeletons: hand-made chunk files for the reader's rules and limits, the
// writer read back, and the real model of assimp's test files taken through the Ogre tools
// (OgreXMLConverter, OgreMeshUpgrader) both ways.
#include "iofixtures.h"

#include "animation/bones/tree.h"
#include "io/ogre.h"
#include "io/readers.h"

#include <functional>

using namespace iofix;

namespace {

// Chunk files built field by field; open() and close() frame a chunk with its length.
class Chunks {
public:
    std::string d;
    void u8(int v) { d += (char)v; }
    // Takes the first two bytes of the int, which on a little-endian machine are its low half:
    // 0x5000 is written as 00 50, and higher bits are dropped.
    void u16(int v) { d.append(reinterpret_cast<const char*>(&v), 2); }
    void u32(uint32_t v) { d.append(reinterpret_cast<const char*>(&v), 4); }
    void f32(float f) { d.append(reinterpret_cast<const char*>(&f), 4); }
    // Strings in these files end with a newline and carry neither a length nor a NUL.
    void line(const std::string& s) { d += s + "\n"; }
    // The header has an id but no length field, so it can't be framed with open() and close().
    void header(const char* version) {
        u16(0x1000);
        line(version);
    }
    // Writes the id and a length of 0 to be filled in later, and returns the offset of that
    // length. An offset stays valid while the string grows and reallocates, which a pointer would
    // not.
    size_t open(int id) {
        u16(id);
        u32(0);
        return d.size() - 4;
    }
    // Must run as soon as the chunk's content is complete and before its parent is closed, because
    // the length is measured up to the current end of the string.
    void close(size_t at) {
        // The 2 adds the id that lies before the length field. A chunk with no content has at = 2
        // and size 6, which gives 6: the header alone.
        const uint32_t n = (uint32_t)(d.size() - at + 2);
        std::memcpy(&d[at], &n, 4);
    }
    // A whole chunk of raw content.
    void chunk(int id, const std::string& content) {
        u16(id);
        // The 6 is the header, an id of 2 bytes and a length of 4, so this agrees with what
        // close() computes.
        u32((uint32_t)(content.size() + 6));
        d += content;
    }
    bool save(const std::string& path) const {
        std::ofstream f(path, std::ios::binary);
        f << d;
        return (bool)f;
    }
};

// A geometry chunk of positions (x, y, z) with mapping (x / 10, y / 10) in one buffer.
void Geometry(Chunks& c, const std::vector<std::array<float, 3>>& p, int stride = 20) {
    const size_t g = c.open(0x5000);
    c.u32((uint32_t)p.size());
    const size_t decl = c.open(0x5100);
    // Each triple is type, semantic and offset. The first element covers the three position floats
    // at offset 0, the second the two mapping floats, which start at 12 = 3 * 4.
    for (auto e : {std::array<int, 3>{{2, 1, 0}}, std::array<int, 3>{{1, 7, 12}}}) {
        const size_t el = c.open(0x5110);
        c.u16(0), c.u16(e[0]), c.u16(e[1]), c.u16(e[2]), c.u16(0);
        c.close(el);
    }
    c.close(decl);
    const size_t vb = c.open(0x5200);
    // The stride stated here has to match the bytes written per vertex below: 5 floats make the
    // default of 20.
    c.u16(0), c.u16(stride);
    const size_t data = c.open(0x5210);
    for (const auto& v : p) {
        c.f32(v[0]), c.f32(v[1]), c.f32(v[2]), c.f32(v[0] / 10), c.f32(v[1] / 10);
        // Pads each vertex with zeros up to the stride. A stride of 68 adds (68 - 20) / 4 = 12
        // floats.
        for (int k = 20; k < stride; k += 4) c.f32(0);
    }
    c.close(data);
    c.close(vb);
    c.close(g);
}

// A submesh with its own geometry (none when p is empty) and 16-bit indices.
void SubMesh(Chunks& c, const std::vector<int>& indices, const std::vector<std::array<float, 3>>& p, bool shared = false) {
    const size_t s = c.open(0x4000);
    c.line("Material");
    // The last byte is 0 to announce 16-bit indices, which is what the loop below writes.
    c.u8(shared), c.u32((uint32_t)indices.size()), c.u8(0);
    for (int i : indices) c.u16(i);
    // The shared flag decides this, not the emptiness of p: an unshared submesh gets a geometry
    // chunk even for an empty list.
    if (!shared) Geometry(c, p);
    c.close(s);
}

// The caller passes the chunk id and writes the assignment after the SubMesh call, so it lies
// beside the submesh chunk in the mesh and not inside it. The chunk takes 6 + 4 + 2 + 4 = 16 bytes
// with a weight and 12 without.
void Assign(Chunks& c, int id, uint32_t vertex, int bone, float weight, bool withWeight = true) {
    const size_t a = c.open(id);
    c.u32(vertex), c.u16(bone);
    if (withWeight) c.f32(weight);
    c.close(a);
}

// Corner 2 is (1, 1, 0), so Geometry gives it the mapping (0.1, 0.1). Valid indices are 0 to 3.
const std::vector<std::array<float, 3>> QUAD = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}};

// Writes the chunks to the current folder and returns the reader's result, which the tests expect
// to be 0 for a loaded file and 1 for a refused one.
int Load(const Chunks& c, const std::string& name, BASIC3D& model) {
    EXPECT_TRUE(c.save(name));
    return LOAD_OGRE(name.c_str(), &model);
}

// ------------------------------------------------------------------------ skeleton files
struct Bone {
    // The tree's node ids are one higher: handle 0 becomes node 1, which leaves id 0 for a root
    // that stands for no bone.
    int handle;
    float x, y, z;
    std::array<float, 4> q;  // x, y, z, w
};

// Bones are written before the parent links, and each pair is (child handle, parent handle). The
// order of the pairs matters too, because tracks are matched to bones by it.
void Skeleton(Chunks& c, const std::vector<Bone>& bones, const std::vector<std::pair<int, int>>& parents) {
    c.header("[Serializer_v1.10]");
    for (const Bone& b : bones) {
        const size_t at = c.open(0x2000);
        const std::string name = "bone" + std::to_string(b.handle);
        c.line(name);
        c.u16(b.handle);
        c.f32(b.x), c.f32(b.y), c.f32(b.z);
        for (float f : b.q) c.f32(f);
        c.close(at);
        // The Ogre tools leave the name out of a bone chunk's length.
        const uint32_t n = (uint32_t)(c.d.size() - at + 2 - name.size() - 1);
        // Overwrites the length close() has just stored. For "bone0" the full chunk is 6 + 6 + 2 +
        // 12 + 16 = 42 bytes, and the stored length becomes 42 - 5 - 1 = 36. Bones lie at the top
        // level, so no enclosing length is affected.
        std::memcpy(&c.d[at], &n, 4);
    }
    for (auto p : parents) {
        const size_t at = c.open(0x3000);
        c.u16(p.first), c.u16(p.second);
        c.close(at);
    }
}

// An animation of one track per handle, `keys` rotations of k / 10 degrees about z each.
void Animation(Chunks& c, const std::vector<int>& handles, int keys, int keySize = 32) {
    const size_t a = c.open(0x4000);
    c.line("walk");
    c.f32(1.0f);
    for (int h : handles) {
        const size_t t = c.open(0x4100);
        c.u16(h);
        for (int k = 0; k < keys; k++) {
            const size_t kf = c.open(0x4110);
            c.f32((float)k);
            // A quaternion holds half the angle, so k / 10 degrees becomes 0.05 * k degrees, here
            // in radians. Key 2 is a turn of 0.2 degrees, and key 0 is the identity.
            const float half = 0.05f * (float)k * 3.14159265f / 180.0f;
            c.f32(0), c.f32(0), c.f32(std::sin(half)), c.f32(std::cos(half));
            // The values after the rotation are 9, which no unit quaternion can contain, so a
            // reader that took them for rotation data would fail the checks on the keys.
            for (int i = 20; i < keySize - 4; i += 4) c.f32(9);
            c.close(kf);
        }
        c.close(t);
    }
    c.close(a);
}

// Every call overwrites the same file. The mesh may be null when only the tree matters; otherwise
// the bone slots of its vertices are converted as well. The caller frees the tree.
CTree* LoadSkeleton(const Chunks& c, BASIC3D_Mesh* mesh) {
    EXPECT_TRUE(c.save("case.skeleton"));
    // The folder is handed over with its trailing slash, separately from the file name.
    const std::string folder = std::filesystem::current_path().string() + "/";
    return LOAD_SKELETON_OGRE(folder.c_str(), "case.skeleton", mesh);
}


CNode* NodeOf(CTree* t, int id) {
    // Starts as null so that the callers' ASSERT_TRUE can catch an id the search did not find.
    CNode* n = nullptr;
    t->GetNodeById(t->Root, &n, id);
    return n;
}

// Holds only for rotations about z, where z = sin(a / 2) and w = cos(a / 2). atan2 keeps the sign
// of the turn.
float ZAngleDeg(const CQuaternion& q) { return 2.0f * std::atan2(q.z, q.w) * 180.0f / 3.14159265f; }

const std::array<float, 4> ID = {{0, 0, 0, 1}};

}  // namespace

TEST(OgreSkeleton, ChainRootsAtTheFirstBoneAndTracksGoByParentOrder) {
    Chunks c;
    Skeleton(c, {{0, 0, 0, 0, ID}, {1, 0, 1, 0, ID}, {2, 0, 2, 0, ID}}, {{1, 0}, {2, 1}});
    // A track's handle picks a parent link, counted from 1, and the keys go to that link's child.
    // Handle 1 picks the link (1, 0) and so node 2, handle 2 picks (2, 1) and so node 3, and
    // handle 0 picks none.
    Animation(c, {0, 1, 2}, 3);
    CTree* t = LoadSkeleton(c, nullptr);
    ASSERT_TRUE(t && t->Root);
    EXPECT_EQ(t->Root->Id, 1);
    ASSERT_EQ(t->Root->NbSons, 1);
    EXPECT_EQ(t->Root->Sons[0]->Id, 2);
    // Node 2 holds track 1's keys, node 3 track 2's; the root bone keeps identity keys.
    for (int id : {2, 3}) {
        CNode* n = NodeOf(t, id);
        ASSERT_TRUE(n);
        // The tolerance of 0.005 degrees is far below the 0.1 degree between neighbouring keys, so
        // a shift by one key would show.
        EXPECT_NEAR(ZAngleDeg(n->KeyQuaternion[2]), 0.2f, 5e-3f) << id;
        // Three keys fill the indices 0 to 2; the entries after them must be the identity.
        EXPECT_NEAR(n->KeyQuaternion[3].w, 1.0f, 1e-6f) << id;
    }
    EXPECT_NEAR(t->Root->KeyQuaternion[2].w, 1.0f, 1e-6f);
    // Pivots are world positions along the chain.
    EXPECT_NEAR(NodeOf(t, 3)->Pivot.y, 3.0f, 1e-5f);
    FreeTree(t);
}

TEST(OgreSkeleton, RootsAndPivots) {
    // sin and cos of 45 degrees, half of the 90 degree turn used below.
    const float s = std::sqrt(0.5f);
    struct Case {
        const char* what;
        std::vector<Bone> bones;
        std::vector<std::pair<int, int>> parents;
        // Expected id of the root and its number of sons. A single parentless bone is itself the
        // root, while two of them, or no bone at all, give a root with id 0.
        int root, rootSons;
        // Id of the node whose pivot is compared, so handle + 1 for a bone and 0 for the root that
        // stands for none.
        int probe;
        CVector pivot;
    } cases[] = {
        {"two parentless bones under node 0", {{0, 1, 0, 0, ID}, {1, 2, 0, 0, ID}}, {}, 0, 2, 2, {2, 0, 0}},
        {"no bone", {}, {}, 0, 0, 0, {0, 0, 0}},
        // The parent turned 90 degrees about z: the child's offset (1, 0, 0) lies along y.
        {"parent rotation turns the child offset",
         {{0, 0, 0, 0, {{0, 0, s, s}}}, {1, 1, 0, 0, ID}},
         {{1, 0}},
         1,
         1,
         2,
         {0, 1, 0}},
        {"a loop of parents leaves both under node 0", {{0, 0, 0, 0, ID}, {1, 0, 0, 0, ID}}, {{1, 0}, {0, 1}}, 1, 1, 2, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        Chunks c;
        Skeleton(c, k.bones, k.parents);
        CTree* t = LoadSkeleton(c, nullptr);
        // A fatal assertion leaves the whole test, so the cases after a failing one are not run;
        // k.what tells which case it was.
        ASSERT_TRUE(t && t->Root) << k.what;
        EXPECT_EQ(t->Root->Id, k.root) << k.what;
        EXPECT_EQ(t->Root->NbSons, k.rootSons) << k.what;
        CNode* n = NodeOf(t, k.probe);
        ASSERT_TRUE(n) << k.what;
        EXPECT_NEAR(n->Pivot.x, k.pivot.x, 1e-5f) << k.what;
        EXPECT_NEAR(n->Pivot.y, k.pivot.y, 1e-5f) << k.what;
        EXPECT_NEAR(n->Pivot.z, k.pivot.z, 1e-5f) << k.what;
        FreeTree(t);
    }
}

TEST(OgreSkeleton, VertexBoneSlotsBecomePaletteIndices) {
    Chunks c;
    Skeleton(c, {{0, 0, 0, 0, ID}, {1, 0, 1, 0, ID}, {2, 0, 1, 0, ID}, {3, 0, 1, 0, ID}}, {{1, 0}, {2, 1}, {3, 2}});
    BASIC3D_Mesh mesh;
    mesh.object = Cube();
    // The cube's other slots are 0, so this vertex names bone 3 once and bone 0 three times.
    mesh.object->Vertices[0].Bones[1] = 3;
    CTree* t = LoadSkeleton(c, &mesh);
    ASSERT_TRUE(t);
    const unsigned short* b = mesh.object->Vertices[0].Bones;
    // A slot becomes (handle + 1) * 4: bone 0 gives 4 and bone 3 gives 16.
    EXPECT_EQ(std::vector<int>(b, b + 4), std::vector<int>({4, 16, 4, 4}));
    FreeTree(t);
    Release(mesh.object);
}

TEST(OgreSkeleton, KeyframeSizesLimitsAndUnknownChunks) {
    struct Case {
        const char* what;
        int bones, keys, keySize, trackHandle;
        bool unknown;
        int nodes;      // nodes the tree reaches
        int keysKept;   // keys of node 2 that are not the identity
    } cases[] = {
        {"rotation and translation, no scale", 2, 3, 32, 1, false, 3, 2},
        {"rotation, translation and scale", 2, 3, 44, 1, false, 3, 2},
        {"keys past 1,024 ignored", 2, 1100, 32, 1, false, 3, 1023},
        {"bones past 63 ignored", 70, 0, 32, 1, false, 64, 0},
        {"track handle 64 ignored", 2, 3, 32, 64, false, 3, 0},
        {"unknown chunk skipped by its length", 2, 3, 32, 1, true, 3, 2},
    };
    for (const Case& k : cases) {
        Chunks c;
        std::vector<Bone> bones;
        std::vector<std::pair<int, int>> parents;
        for (int i = 0; i < k.bones; i++) {
            bones.push_back({i, 0, (float)i, 0, ID});
            // The bones form one chain, so handle 1 is the child of the first link and node 2 is
            // the one a track with handle 1 reaches.
            if (i) parents.emplace_back(i, i - 1);
        }
        Skeleton(c, bones, parents);
        // Lies between the parent links and the animation. A reader that skipped the wrong number
        // of bytes would miss the animation, and the count of kept keys would drop to 0.
        if (k.unknown) c.chunk(0x1010, std::string(7, '\x30'));
        if (k.keys) Animation(c, {k.trackHandle}, k.keys, k.keySize);
        CTree* t = LoadSkeleton(c, nullptr);
        ASSERT_TRUE(t && t->Root) << k.what;
        int count = 0;
        // The expected count is one above the number of bones kept: 2 bones give 3, and 63 of the
        // 70 give 64.
        t->GetNbEntries(t->Root, &count);
        EXPECT_EQ(count, k.nodes) << k.what;
        CNode* n = NodeOf(t, 2);
        ASSERT_TRUE(n) << k.what;
        int kept = 0;
        // Goes over the whole key array, so unused entries must be the identity. Key 0 never
        // counts: 3 keys give 2, and 1,024 kept keys give 1,023. Key 1 has w of about 1 - 3.8e-7,
        // still outside the limit of 1e-7.
        for (const CQuaternion& q : n->KeyQuaternion) kept += std::fabs(q.w - 1.0f) > 1e-7f;
        EXPECT_EQ(kept, k.keysKept) << k.what;
        FreeTree(t);
    }
}

TEST(OgreSkeleton, MissingFileGivesNoTree) {
    EXPECT_EQ(LOAD_SKELETON_OGRE("/nonexistent/", "none.skeleton", nullptr), nullptr);
}

// ------------------------------------------------------------------------ meshes
TEST(OgreMesh, SubmeshesGeometryAndAssignments) {
    Chunks c;
    c.header("[MeshSerializer_v1.40]");
    const size_t m = c.open(0x3000);
    // This byte is 0 for a mesh without a skeleton; the animated mesh below sets it to 1.
    c.u8(0);
    SubMesh(c, {0, 1, 2, 0, 2, 3, 1}, QUAD);  // 7 indices: 2 faces, the seventh dropped
    // Bone 0x102 does not fit a byte; the test expects its low byte, 2, in the slot.
    Assign(c, 0x4100, 1, 0x102, 0.5f);
    Assign(c, 0x4100, 1, 7, 0.25f, false);   // 14 bytes: weight 1
    // Two assignments already exist for this vertex, so bones 3 and 4 fill the last two of its
    // four slots and bone 5 finds none.
    for (int i = 0; i < 3; i++) Assign(c, 0x4100, 1, 3 + i, 0.1f);  // the fifth is dropped
    SubMesh(c, {0, 1, 2}, QUAD);
    Assign(c, 0x4100, 0, 9, 0.75f);  // counts from the second submesh's first vertex
    c.chunk(0x9000, std::string(28, '\0'));
    c.close(m);
    BASIC3D model;
    ASSERT_EQ(Load(c, "sub.mesh", model), 0);
    BASIC3D_Mesh* mesh = model.GetMeshByKey(0);
    ASSERT_TRUE(mesh && mesh->object);
    EXPECT_STREQ(mesh->name, "MESH0");
    CObject3D* o = mesh->object;
    // Each submesh brings its own copy of the four corners, and all of them end up in one object.
    ASSERT_EQ(o->nVertices, 8);
    ASSERT_EQ(o->nFaces, 3);
    // The reader swaps the second and third corner, so 0, 1, 2 in the file arrives as 0, 2, 1.
    EXPECT_EQ(std::vector<int>({o->Faces[0].v0, o->Faces[0].v1, o->Faces[0].v2}), std::vector<int>({0, 2, 1}));
    // The second submesh's indices are moved by the 4 vertices before it, then swapped: 0, 1, 2
    // becomes 4, 6, 5.
    EXPECT_EQ(std::vector<int>({o->Faces[2].v0, o->Faces[2].v1, o->Faces[2].v2}), std::vector<int>({4, 6, 5}));
    EXPECT_EQ(o->Faces[2].Flag, 1);
    EXPECT_FLOAT_EQ(o->Vertices[2].Map.x, 0.1f);
    const CVertex& v = o->Vertices[1];
    // The tag holds the number of slots in use, which stops at 4 although five assignments were
    // written.
    EXPECT_EQ(v.tag, 4);
    EXPECT_EQ(std::vector<int>(v.Bones, v.Bones + 4), std::vector<int>({2, 7, 3, 4}));
    EXPECT_EQ(std::vector<float>(v.Weights, v.Weights + 4), std::vector<float>({0.5f, 1.0f, 0.1f, 0.1f}));
    EXPECT_EQ(o->Vertices[4].tag, 1);
    EXPECT_EQ(o->Vertices[4].Bones[0], 9);
}

TEST(OgreMesh, SharedGeometryIsIndexedFromTheMeshStart) {
    Chunks c;
    c.header("[MeshSerializer_v1.8]");
    const size_t m = c.open(0x3000);
    c.u8(0);
    // The shared geometry belongs to the mesh chunk and comes before the submeshes that index it.
    Geometry(c, QUAD);
    SubMesh(c, {0, 1, 2}, {}, true);
    SubMesh(c, {0, 2, 3}, {}, true);
    c.close(m);
    BASIC3D model;
    ASSERT_EQ(Load(c, "shared.mesh", model), 0);
    CObject3D* o = model.GetMeshByKey(0)->object;
    // Four vertices, not eight: the submeshes add none of their own, so their indices need no
    // offset.
    EXPECT_EQ(o->nVertices, 4);
    EXPECT_EQ(o->nFaces, 2);
}

TEST(OgreMesh, InvalidMeshesAreRemoved) {
    struct Case {
        const char* what;
        std::function<void(Chunks&)> build;
    } cases[] = {
        {"an index past the vertices, then a good mesh",
         [](Chunks& c) {
             // The first mesh has an index of 4 where only 0 to 3 exist, the second is sound. The
             // load is still expected to return 1 and leave the model empty.
             for (int bad : {1, 0}) {
                 const size_t m = c.open(0x3000);
                 c.u8(0);
                 SubMesh(c, {0, 1, bad ? 4 : 2}, QUAD);
                 c.close(m);
             }
         }},
        {"no face",
         [](Chunks& c) {
             const size_t m = c.open(0x3000);
             c.u8(0);
             SubMesh(c, {}, QUAD);
             c.close(m);
         }},
        {"a vertex of 68 bytes",
         [](Chunks& c) {
             const size_t m = c.open(0x3000);
             c.u8(0);
             // Built field by field because SubMesh offers no way to change the stride.
             const size_t s = c.open(0x4000);
             c.line("M");
             c.u8(0), c.u32(3), c.u8(0), c.u16(0), c.u16(1), c.u16(2);
             Geometry(c, QUAD, 68);
             c.close(s);
             c.close(m);
         }},
        {"over 100,000 vertices",
         [](Chunks& c) {
             const size_t m = c.open(0x3000);
             c.u8(0);
             const size_t g = c.open(0x5000);
             // One vertex above the limit. The chunk holds nothing but this count, so no vertex
             // data has to be written.
             c.u32(100001);
             c.close(g);
             SubMesh(c, {0, 1, 2}, {}, true);
             c.close(m);
         }},
        {"cut short",
         [](Chunks& c) {
             const size_t m = c.open(0x3000);
             c.u8(0);
             SubMesh(c, {0, 1, 2}, QUAD);
             c.close(m);
             // Cuts into the last vertex's 20 bytes, so the lengths of all enclosing chunks now
             // reach past the end of the file.
             c.d.resize(c.d.size() - 10);
         }},
    };
    for (const Case& k : cases) {
        Chunks c;
        c.header("[MeshSerializer_v1.40]");
        k.build(c);
        // A fresh model for each case, so the check for an empty one can't be disturbed by an
        // earlier case.
        BASIC3D model;
        EXPECT_EQ(Load(c, "bad.mesh", model), 1) << k.what;
        EXPECT_EQ(model.meshes.first, nullptr) << k.what;
    }
    BASIC3D model;
    EXPECT_EQ(LOAD_OGRE("/nonexistent/none.mesh", &model), 1);
}

TEST(OgreMesh, AnimatedMeshLoadsItsSkeletonBeside) {
    Chunks s;
    Skeleton(s, {{0, 0, 0, 0, ID}, {1, 0, 1, 0, ID}}, {{1, 0}});
    ASSERT_TRUE(s.save("rig.skeleton"));
    // The second link leads out of the mesh's folder. The mesh must still load under the same
    // name, but without a tree.
    for (const char* link : {"rig.skeleton", "../rig.skeleton"}) {
        Chunks c;
        c.header("[MeshSerializer_v1.40]");
        const size_t m = c.open(0x3000);
        c.u8(1);
        SubMesh(c, {0, 1, 2}, QUAD);
        Assign(c, 0x4100, 0, 1, 1.0f);
        const size_t l = c.open(0x6000);
        c.line(link);
        c.close(l);
        c.close(m);
        BASIC3D model;
        ASSERT_EQ(Load(c, "rigged.mesh", model), 0);
        BASIC3D_Mesh* mesh = model.GetMeshByKey(0);
        EXPECT_STREQ(mesh->name, "SKELETONMESH0");
        const bool plain = std::string(link) == "rig.skeleton";
        EXPECT_EQ(mesh->tree != nullptr, plain) << link;
        if (plain) {
            // The vertex was assigned bone 1, which the skeleton reader turns into (1 + 1) * 4 =
            // 8.
            EXPECT_EQ(mesh->object->Vertices[0].Bones[0], 8);
        }
    }
}

TEST(OgreMesh, WrittenMeshReadsBackWithWindingAndPositions) {
    BASIC3D model;
    CObject3D* cube = Cube();
    // Moves the cube off the origin, so the comparison with Calc below also shows whether the
    // object's position reached the file.
    cube->Coo.Init(1, 2, 3);
    ADD2BASIC3D(&model, 5, "box", cube, Identity());
    Release(cube);
    ASSERT_TRUE(SAVE_OGRE("box.mesh", &model));
    // Saving renames the meshes of the model it is given: "box" under key 5 is now "object0".
    EXPECT_STREQ(model.GetMeshByKey(5)->name, "object0");
    CObject3D* o = model.GetMeshByKey(5)->object;
    BASIC3D back;
    ASSERT_EQ(LOAD_OGRE("box.mesh", &back), 0);
    // Keys are not kept in the file; the mesh saved under 5 comes back under 0.
    CObject3D* r = back.GetMeshByKey(0)->object;
    ASSERT_EQ(r->nVertices, o->nVertices);
    ASSERT_EQ(r->nFaces, o->nFaces);
    for (int f = 0; f < o->nFaces; f++) {
        // The reader swaps the second and third corner, so equal faces mean that the writer stored
        // them swapped.
        EXPECT_EQ(r->Faces[f].v0, o->Faces[f].v0);
        EXPECT_EQ(r->Faces[f].v1, o->Faces[f].v1);
        EXPECT_EQ(r->Faces[f].v2, o->Faces[f].v2);
    }
    for (int v = 0; v < o->nVertices; v++) {
        EXPECT_FLOAT_EQ(r->Vertices[v].Stok.x, o->Vertices[v].Calc.x);
        EXPECT_FLOAT_EQ(r->Vertices[v].Stok.y, o->Vertices[v].Calc.y);
        EXPECT_FLOAT_EQ(r->Vertices[v].Stok.z, o->Vertices[v].Calc.z);
    }
}

// ------------------------------------------------------------------------ the Ogre tools
namespace {

// True when the command exits with 0. The shell returns another status for a program it can't
// find, so a missing tool fails the calling test.
bool Tool(const std::string& cmd) { return std::system((cmd + " > /dev/null 2>&1").c_str()) == 0; }

}  // namespace

TEST(OgreMesh, RealMeshInTheOlderLayouts) {
    const std::string xml = Scratch("/usr/share/assimp/models/Ogre/TheThing/Mesh.mesh.xml", "thing.mesh.xml");
    const size_t expected = AssimpTriangles(xml).faces.size();
    // Checks the reference itself, so that an empty export can't pass as the expected count.
    EXPECT_EQ(expected, 2656u);
    ASSERT_TRUE(Tool("OgreXMLConverter thing.mesh.xml thing.mesh"));
    for (const char* version : {"1.4", "1.8"}) {
        const std::string path = std::string("thing") + version + ".mesh";
        // The upgrader is given one path and changes that file in place, so each version works on
        // its own copy and thing.mesh stays as the converter wrote it.
        std::filesystem::copy_file("thing.mesh", path, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(Tool("OgreMeshUpgrader -V " + std::string(version) + " " + path));
        BASIC3D model;
        ASSERT_EQ(LOAD_OGRE(path.c_str(), &model), 0) << version;
        BASIC3D_Mesh* mesh = model.GetMeshByKey(0);
        ASSERT_TRUE(mesh && mesh->object) << version;
        EXPECT_EQ((size_t)mesh->object->nFaces, expected) << version;
        EXPECT_EQ(mesh->object->nVertices, 1406) << version;
    }
    // Through the import front end: one mesh listed.
    ShowRecorder shown;
    // Uses the file the last pass of the loop left behind.
    ASSERT_TRUE(PreLoadImport("thing1.8.mesh"));
    EXPECT_EQ(getNumberSub(), 1);
    EXPECT_STREQ(getSubStringAt(0), "MESH0");
    // Import is shared by all tests of the program, so it is emptied before the next one runs.
    Import.Free();
}

TEST(OgreMesh, WrittenFilesConvertBackWithTheOgreTools) {
    BASIC3D model;
    CObject3D* cube = Cube();
    ADD2BASIC3D(&model, 0, "a", cube, Identity());
    Release(cube);
    CObject3D* sphere = new CObject3D;
    sphere->Sphere(1.0f, 12);
    // Read before Release frees the sphere.
    const int faces = sphere->nFaces;
    ADD2BASIC3D(&model, 1, "b", sphere, Identity());
    Release(sphere);
    ASSERT_TRUE(SAVE_OGRE("written.mesh", &model));
    ASSERT_TRUE(Tool("OgreXMLConverter written.mesh written.mesh.xml"));
    ASSERT_TRUE(Tool("OgreXMLConverter written.mesh.xml again.mesh"));
    ASSERT_TRUE(Tool("OgreMeshUpgrader -V 1.8 again.mesh"));
    // assimp reads the XML form; the upgraded binary must still read here.
    EXPECT_EQ(AssimpTriangles("written.mesh.xml").faces.size(), (size_t)(12 + faces));
    BASIC3D back;
    ASSERT_EQ(LOAD_OGRE("again.mesh", &back), 0);
    int total = 0;
    // Adds up the faces of all meshes, so the check does not depend on how the objects are spread
    // over them.
    for (BASIC3D_Mesh* m = back.meshes.GetFirst(); m; m = back.meshes.GetNext()) total += m->object->nFaces;
    EXPECT_EQ(total, 12 + faces);
}

TEST(OgreSkeleton, HandWrittenXmlMadeBinaryByTheTools) {
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the file before the converter opens it.
    std::ofstream("hand.skeleton.xml") << R"(<skeleton>
    <bones>
        <bone id="0" name="root"><position x="0" y="0" z="0" /><rotation angle="0"><axis x="1" y="0" z="0" /></rotation></bone>
        <bone id="1" name="arm"><position x="0" y="2" z="0" /><rotation angle="0"><axis x="1" y="0" z="0" /></rotation></bone>
        <bone id="2" name="hand"><position x="1" y="0" z="0" /><rotation angle="0"><axis x="1" y="0" z="0" /></rotation></bone>
    </bones>
    <bonehierarchy>
        <boneparent bone="arm" parent="root" />
        <boneparent bone="hand" parent="arm" />
    </bonehierarchy>
    <animations>
        <animation name="wave" length="1">
            <tracks>
                <track bone="arm">
                    <keyframes>
                        <keyframe time="0"><translate x="0" y="0" z="0" /><rotate angle="0"><axis x="0" y="0" z="1" /></rotate></keyframe>
                        <keyframe time="1"><translate x="0" y="0" z="0" /><rotate angle="0.5"><axis x="0" y="0" z="1" /></rotate></keyframe>
                    </keyframes>
                </track>
            </tracks>
        </animation>
    </animations>
</skeleton>
)";
    ASSERT_TRUE(Tool("OgreXMLConverter hand.skeleton.xml hand.skeleton"));
    const std::string folder = std::filesystem::current_path().string() + "/";
    CTree* t = LOAD_SKELETON_OGRE(folder.c_str(), "hand.skeleton", nullptr);
    ASSERT_TRUE(t && t->Root);
    EXPECT_EQ(t->Root->Id, 1);
    CNode* hand = NodeOf(t, 3);
    ASSERT_TRUE(hand);
    // The offsets add up along the chain, as no bone is turned: arm (0, 2, 0) plus hand (1, 0, 0)
    // gives (1, 2, 0).
    EXPECT_NEAR(hand->Pivot.x, 1.0f, 1e-5f);
    EXPECT_NEAR(hand->Pivot.y, 2.0f, 1e-5f);
    // The arm's track (handle 1) goes to the first parent chunk's child, node 2.
    EXPECT_NEAR(ZAngleDeg(NodeOf(t, 2)->KeyQuaternion[1]), 0.5f * 180.0f / 3.14159265f, 1e-2f);
    FreeTree(t);
}
