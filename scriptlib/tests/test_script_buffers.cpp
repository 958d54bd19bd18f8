// Script object buffers: world objects with and without bone trees and added objects with second
// meshes round-trip to equal records; offsets, lengths, indices and numbers outside what they
// address are refused.
#include <gtest/gtest.h>

#include "animation/bones/tree.h"
#include "mesh/object3d.h"
#include "scene/stream/datacontainer.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_buffers.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a heap-allocated unit square of two triangles. The callers store it in the scene, whose
// Clean in TearDown releases it.
CObject3D* Quad(const char* name, int texture) {
    CObject3D* o = new CObject3D;
    o->Init(4, 2);
    // Every stored field set: the records are compared byte for byte.
    std::memset((void*)o->Vertices, 0, 4 * sizeof(CVertex));
    std::memset((void*)o->Faces, 0, 2 * sizeof(CFace));
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        // The heights are 0, 0.5, 1 and 1.5, so the two triangles lie in different planes and
        // their normals differ.
        o->Vertices[i].Stok.Init(xy[i][0], xy[i][1], 0.5f * (float)i);
        o->Vertices[i].Map.Init(xy[i][0], xy[i][1]);
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    // The two faces get consecutive texture numbers: Quad("prop", 3) holds 3 and 4, which the
    // texture offset check relies on.
    for (int f = 0; f < 2; f++) o->Faces[f].nT = (short)(texture + f);
    o->SetFaces();
    o->CalculateNormals(-1);  // as the reader computes them
    return o;
}

// Serialises the object and copies the bytes by explicit length, so zero bytes inside the record
// take part in the comparison.
std::string Record(CObject3D* o) {
    CDataContainer c;
    o->store(&c);
    return std::string(c.getData(), (size_t)c.getLength());
}

// A root with id 0 and one child with id 1. The child's angles give the stored tree a distinctive
// pose that a lost or reset node would not match.
CTree* TwoNodes() {
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    CNode* child = new CNode(t->Root, 1);
    t->Root->Add(child);
    child->SetEuler(10, 20, 30);
    return t;
}

// Store is given no buffer size, so the tree has to fit in 1 MiB. The vector starts zeroed, so
// bytes that Store might skip still compare equal.
std::string TreeBytes(CTree* t) {
    std::vector<char> b(1 << 20);
    return std::string(b.data(), (size_t)t->Store(b.data()));
}

// A scene as ActualScene and a running function with string variables "s" and "t" and an int "i".
struct Buffers : ::testing::Test {
    ZOR scene;
    Fonction f;
    Variable vars[3];
    void SetUp() override {
        ActualScene = &scene;
        const char* names[3] = {"s", "t", "i"};
        for (int k = 0; k < 3; k++) vars[k].name = (char*)names[k];
        vars[0].type = vars[1].type = VAR_STRING;
        vars[2].type = VAR_INT;
        f.globals = vars;
        f.nbGlobals = 3;
        // The buffer calls take variables by name, so the running function and its globals must be
        // in place before a test makes its first call.
        function_in_execution = &f;
        initbufferstackptr();
        // The offset outlives a test: the round trip leaves it at 4, which would shift the
        // textures read by the next one.
        bufferSetObjectTextureOffset(0);
        SCRIPT_RUNTIME_ERROR.exchange(nullptr);
    }
    void TearDown() override {
        function_in_execution = nullptr;
        // vars is declared after f and so destroyed before it; f must not keep a pointer to the
        // array.
        f.globals = nullptr;
        for (Variable& v : vars) {
            // Each string frees its own text, so no two variables may still share one here. The
            // names are literals and are only detached.
            if (v.type == VAR_STRING && v.length > 0) std::free(v.text);
            v.text = nullptr;
            v.name = nullptr;
        }
        scene.Clean();  // the objects and their trees
        ActualScene = &Scene;
    }
};

}  // namespace

TEST_F(Buffers, ObjectsRoundTripToEqualRecords) {
    scene.WorldObjects[0] = Quad("plain", 1);
    scene.WorldObjects[1] = Quad("boned", 2);
    scene.WorldTrees[1] = TwoNodes();
    scene.NbWorldObjects = 2;
    scene.AddedObjects[0] = Quad("prop", 3);
    scene.AddedObjects[0]->SubObject = Quad("second", 4);
    scene.NbAddedObjects = 1;

    // The stored text is a four-byte flag followed by the object record, hence a length above 4.
    const int plain = bufferStoreObjectWorld(0, "s");
    ASSERT_GT(plain, 4);
    EXPECT_EQ(bufferGetInt("s", 0), 0);  // no tree
    // Place -1 appends: with two world objects present, the new one gets index 2.
    ASSERT_EQ(bufferReadObject("s", 0, plain, true, -1), 2);
    EXPECT_EQ(Record(scene.WorldObjects[2]), Record(scene.WorldObjects[0]));
    EXPECT_EQ(scene.WorldTrees[2], nullptr);

    const int boned = bufferStoreObjectWorld(1, "s");
    EXPECT_EQ(bufferGetInt("s", 0), 1);
    // In place of world object 2, with its tree.
    ASSERT_EQ(bufferReadObject("s", 0, boned, true, 2), 2);
    EXPECT_EQ(scene.NbWorldObjects, 3);
    EXPECT_EQ(Record(scene.WorldObjects[2]), Record(scene.WorldObjects[1]));
    ASSERT_NE(scene.WorldTrees[2], nullptr);
    EXPECT_EQ(TreeBytes(scene.WorldTrees[2]), TreeBytes(scene.WorldTrees[1]));

    // For added objects the leading flag marks a second mesh instead of a tree.
    const int added = bufferStoreObjectAdded(0, "t");
    EXPECT_EQ(bufferGetInt("t", 0), 1);
    ASSERT_EQ(bufferReadObject("t", 0, added, false, -1), 1);
    ASSERT_NE(scene.AddedObjects[1]->SubObject, nullptr);
    EXPECT_EQ(Record(scene.AddedObjects[1]), Record(scene.AddedObjects[0]));
    EXPECT_EQ(Record(scene.AddedObjects[1]->SubObject), Record(scene.AddedObjects[0]->SubObject));

    // With a texture offset of 4, every face of both meshes moves by 4.
    bufferSetObjectTextureOffset(4);
    // The result is the last object's index, 2 - 1 = 1, although place 0 was replaced.
    ASSERT_EQ(bufferReadObject("t", 0, added, false, 0), 1);
    EXPECT_EQ(scene.NbAddedObjects, 2);
    // Stored textures 3 and 4 become 7 and 8; the second mesh starts at 4 and becomes 8.
    EXPECT_EQ(scene.AddedObjects[0]->Faces[0].nT, 7);
    EXPECT_EQ(scene.AddedObjects[0]->Faces[1].nT, 8);
    EXPECT_EQ(scene.AddedObjects[0]->SubObject->Faces[0].nT, 8);
}

TEST_F(Buffers, RefusesWhatIsNotThere) {
    EXPECT_EQ(bufferStoreObjectAdded(0, "s"), 0);
    // The exchange reads the message and clears it, so the next refusal is checked against its
    // own.
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.exchange(nullptr), "Number of -Additionnals- is overpassed.");
    EXPECT_EQ(bufferStoreObjectWorld(-1, "s"), 0);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.exchange(nullptr), "Number of -World Objects- is overpassed.");
    scene.WorldObjects[0] = Quad("w", 0);
    scene.NbWorldObjects = 1;
    EXPECT_EQ(bufferStoreObjectWorld(0, "missing"), -1);
    EXPECT_EQ(bufferStoreObjectWorld(0, "i"), -1);
    const int n = bufferStoreObjectWorld(0, "s");
    ASSERT_GT(n, 8);
    struct Case {
        const char* name;
        // Each case spoils one argument of an otherwise valid read. Offset 1 with length n ends
        // one byte past the text, and INT_MAX + 8 does not fit an int, so a bare sum could not be
        // compared with the length.
        int ofs, len, place;
    } cases[] = {
        {"negative offset", -1, n, -1},     {"past the end", 1, n, -1},
        {"huge offset", INT_MAX, 8, -1},    {"negative length", 0, -5, -1},
        {"truncated", 0, n - 10, -1},       {"only the flag", 0, 4, -1},
        {"object 8192", 0, n, 8192},        {"object -2", 0, n, -2},
    };
    for (const Case& c : cases) EXPECT_EQ(bufferReadObject("s", c.ofs, c.len, true, c.place), -1) << c.name;
    // A record that does not begin with the object tag.
    const int tagAt = 4;
    const int saved = bufferGetInt("s", tagAt);
    EXPECT_EQ(bufferSetInt("s", tagAt, 4242), 0);
    EXPECT_EQ(bufferReadObject("s", 0, n, true, -1), -1);
    // The original tag goes back, so the later reads do not fail because of it.
    EXPECT_EQ(bufferSetInt("s", tagAt, saved), 0);
    EXPECT_EQ(scene.NbWorldObjects, 1);  // nothing was added
    EXPECT_EQ(bufferReadObject("i", 0, n, true, -1), 0);
    EXPECT_EQ(bufferReadObject("missing", 0, n, true, -1), -1);

    // Values at offsets: inside the text only.
    EXPECT_EQ(bufferSetFloat("s", n - 4, 2.5f), 0);
    EXPECT_FLOAT_EQ(bufferGetFloat("s", n - 4), 2.5f);
    for (int ofs : {-1, n - 3, n, INT_MAX}) {
        EXPECT_EQ(bufferGetInt("s", ofs), -1) << ofs;
        EXPECT_EQ(bufferSetInt("s", ofs, 1), -1) << ofs;
        EXPECT_FLOAT_EQ(bufferGetFloat("s", ofs), -1.0f) << ofs;
        EXPECT_EQ(bufferSetFloat("s", ofs, 1), -1) << ofs;
    }
    EXPECT_EQ(bufferGetInt("i", 0), 0);
    EXPECT_EQ(bufferGetInt("missing", 0), -1);

    // The shared buffers: 1,024 slots.
    EXPECT_EQ(bufferSetCharPtr(1024, "s"), -1);
    EXPECT_EQ(bufferSetCharPtr(-1, "s"), -1);
    EXPECT_EQ(bufferSetCharPtr(3, "s"), 1);
    EXPECT_EQ(bufferGetCharPtr(3, "t"), 1);
    // The slot hands over the pointer itself, so both variables now share one text.
    EXPECT_EQ(vars[1].text, vars[0].text);
    EXPECT_EQ(bufferGetCharPtr(1024, "t"), -1);
    // When reading, slot -1 detaches the variable and succeeds, whereas storing to -1 is refused.
    // It also leaves "s" as the sole holder of the text before TearDown frees it.
    EXPECT_EQ(bufferGetCharPtr(-1, "t"), 1);
    EXPECT_EQ(vars[1].text, nullptr);
    EXPECT_EQ(bufferGetCharPtr(0, "i"), 0);
}
