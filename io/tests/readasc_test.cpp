// 3D Studio ASCII import: files of our own writer read back, and the line rules on small files.
#include "iofixtures.h"

#include "io/readers.h"

using namespace iofix;

namespace {

struct AscRead : ::testing::Test {
    BASIC3D model;
    void TearDown() override { model.Free(); }
    void Read(const std::string& text) {
        model.Free();
        std::ofstream("t.asc", std::ios::binary) << text;
        ASC_Load("t.asc", &model);
    }
};

std::array<int, 3> Corners(const CObject3D& o, int f) { return {o.Faces[f].v0, o.Faces[f].v1, o.Faces[f].v2}; }

const char* const TRIANGLE =
    "Tri-mesh, Vertices: 3     Faces: 1\nVertex list\nVertex 0:  X:0     Y:0     Z:0     U:0     V:0\n"
    "Vertex 1:  X:1     Y:0     Z:0     U:1     V:0\nVertex 2:  X:0     Y:1     Z:0     U:0     V:1\nFace list\n";

}  // namespace

// Two meshes written by SaveASC come back with their names, vertices and mapping, the winding
// turned (A, C, B).
TEST_F(AscRead, OwnWriterRoundTrip) {
    BASIC3D written;
    CObject3D* a = Cube();
    ADD2BASIC3D(&written, 0, "first", a, Identity());
    CMatrix move = Identity();
    move.Translation(3, 0, 0);
    ADD2BASIC3D(&written, 1, "second", a, move);
    ASSERT_TRUE(written.SaveASC("own.asc"));
    ASC_Load("own.asc", &model);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0]->name, "first");
    EXPECT_STREQ(all[1]->name, "second");
    for (int k = 0; k < 2; k++) {
        const CObject3D& o = *all[(size_t)k]->object;
        ASSERT_EQ(o.nFaces, a->nFaces);
        ASSERT_EQ(o.nVertices, a->nVertices);
        for (int f = 0; f < o.nFaces; f++)
            EXPECT_EQ(Corners(o, f), (std::array<int, 3>{a->Faces[f].v0, a->Faces[f].v1, a->Faces[f].v2}));
        EXPECT_NEAR(o.Vertices[5].Stok.x, a->Vertices[5].Stok.x + 3.0f * (float)k, 1e-5f);
        EXPECT_NEAR(o.Vertices[5].Map.y, 0.75f, 1e-5f);
    }
    Release(a);
    written.Free();
}

TEST_F(AscRead, LineRules) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        std::vector<int> faces;
    } cases[] = {
        {"one face completes the mesh", std::string("Named object: \"tri\"\n") + TRIANGLE +
                                            "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n",
         {"tri"}, {1}},
        {"the Tri-mesh line alone completes nothing", std::string("Named object: \"tri\"\n") + TRIANGLE, {}, {}},
        {"a last face line missing", std::string("Named object: \"tri\"\n") +
                                         "Tri-mesh, Vertices: 3     Faces: 2\nFace 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n",
         {}, {}},
        {"a face naming vertex 7 is left out",
         std::string("Named object: \"t\"\n") + "Tri-mesh, Vertices: 3     Faces: 2\n"
                                                "Face 0:    A:0 B:1 C:7 AB:1 BC:1 CA:1\n"
                                                "Face 1:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n",
         {"t"}, {1}},
        {"face and vertex numbers past the counts are ignored",
         std::string("Named object: \"t\"\n") + TRIANGLE + "Vertex 9:  X:5     Y:5     Z:5     U:0     V:0\n"
                                                           "Face 4:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n"
                                                           "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n",
         {"t"}, {1}},
        {"counts larger than the file could hold", "Named object: \"big\"\nTri-mesh, Vertices: 2000000000     Faces: 1\n"
                                                   "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n",
         {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Read(c.text);
        auto all = Meshes(model);
        ASSERT_EQ(all.size(), c.names.size());
        for (size_t k = 0; k < all.size(); k++) {
            EXPECT_EQ(all[k]->name, c.names[k]);
            EXPECT_EQ(all[k]->object->nFaces, c.faces[k]);
        }
    }
    Read(std::string("Named object: \"tri\"\n") + TRIANGLE + "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n");
    EXPECT_EQ(Corners(*Meshes(model)[0]->object, 0), (std::array<int, 3>{0, 2, 1}));
    EXPECT_EQ(Meshes(model)[0]->object->Vertices[1].Stok.x, 1.0f);
    // A mesh before any "Named object" line has an empty name; the file is then also read as
    // points (none of its lines is one).
    Read(std::string(TRIANGLE) + "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n");
    ASSERT_EQ(Meshes(model).size(), 1u);
    EXPECT_STREQ(Meshes(model)[0]->name, "");
}

TEST_F(AscRead, PointClouds) {
    Read("0 0 0 255 128 0\n1 2 3 0 0 255\n4 5 6 10 20 30\n");
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->name, "ASC Point Cloud");
    const CObject3D& o = *all[0]->object;
    ASSERT_EQ(o.nVertices, 3);
    EXPECT_EQ(o.nFaces, 0);
    EXPECT_FLOAT_EQ(o.Vertices[0].Diffuse.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(o.Vertices[0].Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(o.Vertices[1].Stok.z, 3.0f);
    Read("");
    EXPECT_TRUE(Meshes(model).empty());
    model.Free();
    ASC_Load("missing.asc", &model);
    EXPECT_TRUE(Meshes(model).empty());
}
