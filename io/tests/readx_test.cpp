// DirectX .x text import: real files against Debian's `assimp`, refusals of binary and
// compressed files, and the reader's frame, face, material and naming rules on small files.
#include "iofixtures.h"

#include "io/readers.h"
#include "io/readx.h"
#include "mesh/vecops.h"

using namespace iofix;

namespace {

const char* const ASSIMP_X = "/usr/share/assimp/models/X/";

double Area(const CVector& a, const CVector& b, const CVector& c) { return 0.5 * vcross(vsub(b, a), vsub(c, a)).Norme(); }

struct Totals {
    int faces = 0;
    double area = 0;
};

Totals Ours(BASIC3D& model) {
    Totals t;
    for (BASIC3D_Mesh* m : Meshes(model)) {
        const CObject3D& o = *m->object;
        for (int f = 0; f < o.nFaces; f++) {
            t.area += Area(o.Vertices[o.Faces[f].v0].Stok, o.Vertices[o.Faces[f].v1].Stok, o.Vertices[o.Faces[f].v2].Stok);
            t.faces++;
        }
    }
    return t;
}

Totals Theirs(const Triangles& r) {
    Totals t;
    auto p = [&](int i) { return vmake(r.points[(size_t)i][0], r.points[(size_t)i][1], r.points[(size_t)i][2]); };
    for (const auto& f : r.faces) {
        t.area += Area(p(f[0]), p(f[1]), p(f[2]));
        t.faces++;
    }
    return t;
}

// A mesh block in the writer's layout: one value group per line.
std::string MeshBlock(const std::string& head, const std::vector<std::string>& faces,
                      const std::string& after = "") {
    std::string s = head + " {\n4;\n0;0;0;,\n1;0;0;,\n1;1;0;,\n0;1;0;;\n" + std::to_string(faces.size()) + ";\n";
    for (size_t i = 0; i < faces.size(); i++) s += faces[i] + (i + 1 < faces.size() ? ",\n" : ";\n");
    return s + after + "}\n";
}

struct XRead : ::testing::Test {
    BASIC3D model;
    ShowRecorder recorder;
    void TearDown() override { model.Free(); }
    void Read(const std::string& text) {
        model.Free();
        WriteText("t.x", text);
        X_Load("t.x", &model);
    }
};

std::array<int, 3> Corners(const CObject3D& o, int f) { return {o.Faces[f].v0, o.Faces[f].v1, o.Faces[f].v2}; }

}  // namespace

TEST(XReal, TrianglesMatchAssimp) {
    const struct {
        std::string source, as;
    } files[] = {
        {std::string(ASSIMP_X) + "test_cube_text.x", "test_cube_text.x"},
        {std::string(ASSIMP_X) + "test.x", "test.x"},
        {std::string(ASSIMP_X) + "anim_test.x", "anim_test.x"},
        {std::string(ASSIMP_X) + "Testwuson.X", "Testwuson.X"},
        {std::string(ASSIMP_X) + "BCN_Epileptic.X", "BCN_Epileptic.X"},
        {std::string(ASSIMP_X) + "kwxport_test_cubewithvcolors.x", "kwxport_test_cubewithvcolors.x"},
        {"/usr/share/doc/libirrlicht-dev/media/earth.x.gz", "earth.x"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.as);
        const std::string path = Scratch(f.source, f.as);
        const Totals theirs = Theirs(AssimpTriangles(path));
        BASIC3D model;
        ShowRecorder recorder;
        X_Load(path.c_str(), &model);
        const Totals ours = Ours(model);
        ASSERT_GT(theirs.faces, 0);
        EXPECT_EQ(ours.faces, theirs.faces);
        EXPECT_NEAR(ours.area, theirs.area, 1e-4 * theirs.area);
        EXPECT_TRUE(ShownLines().empty());
        model.Free();
    }
}

TEST(XReal, BinaryAndCompressedFilesAreRefused) {
    for (const char* file : {"test_cube_binary.x", "fromtruespace_bin32.x", "test_cube_compressed.x"}) {
        SCOPED_TRACE(file);
        const std::string path = Scratch(std::string(ASSIMP_X) + file, file);
        BASIC3D model;
        ShowRecorder recorder;
        X_Load(path.c_str(), &model);
        EXPECT_TRUE(Meshes(model).empty());
        EXPECT_EQ(ShownLines(), std::vector<std::string>{"Binary format of .X files not supported."});
    }
}

TEST_F(XRead, NestedFramesPlaceTheMesh) {
    const std::string move1 = "FrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1;;\n}\n";
    const std::string move2 = "frameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,0,2,0,1;;\n}\n";
    Read("xof 0303txt 0032\nFrame outer {\n" + move1 + "Frame inner {\n" + move2 +
         MeshBlock("mesh box", {"3;0,1,2;"}) + "}\n}\n" + MeshBlock("Mesh", {"3;0,1,2;"}));
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0]->name, "box_0");
    EXPECT_EQ(all[0]->object->Vertices[2].Stok.x, 2.0f);  // (1, 1, 0) moved by (1, 2, 0)
    EXPECT_EQ(all[0]->object->Vertices[2].Stok.y, 3.0f);
    // After the frames close, the next mesh is not moved; without a name it is OBJ.
    EXPECT_STREQ(all[1]->name, "OBJ_1");
    EXPECT_EQ(all[1]->object->Vertices[2].Stok.x, 1.0f);
    // A short matrix word: the elements it does not reach are the identity's.
    const CMatrix m = GetTransform("1,0,0,0,0,1,0,0,0,0,1,0,5;;");
    EXPECT_EQ(m.m[3][0], 5.0f);
    EXPECT_EQ(m.m[3][1], 0.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST_F(XRead, FacesMaterialsAndTextures) {
    const std::string list2 =
        "MeshMaterialList {\n2;\n3;\n0,\n1,\n1;\n"
        "Material {\n1;1;1;1;;\n0;\n0;0;0;;\n0;0;0;;\nTextureFilename {\n\"a.png\";\n}\n}\n"
        "Material {\n1;1;1;1;;\n0;\n0;0;0;;\n0;0;0;;\nTextureFilename {\n\"dir/b.png\";\n}\n}\n}\n";
    Read("xof 0303txt 0032\n" + MeshBlock("Mesh A", {"4;0,1,2,3;", "5;0,1,2,3,0;", "3;0,1,9;"}, list2) +
         MeshBlock("Mesh mybox01", {"3;0,1,2;", "3;0,2,3;", "3;1,2,3;"}, list2));
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0]->name, "OBJECT_0");  // names of two characters or fewer
    EXPECT_STREQ(all[1]->name, "mybox01_1");
    // A quad gives (0, 1, 2) and (0, 2, 3) with its material (the file's order: mirrored out of
    // DirectX's left-handed axes, its faces wind as the scene's); the pentagon (a quad closed on
    // its first corner again) three triangles; the face naming vertex 9 nothing.
    const CObject3D& a = *all[0]->object;
    ASSERT_EQ(a.nFaces, 5);
    EXPECT_EQ(Corners(a, 0), (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(Corners(a, 1), (std::array<int, 3>{0, 2, 3}));
    EXPECT_EQ(a.Faces[1].nT, 0);
    // The second mesh's materials 0 and 1 are textures 2 and 3.
    const CObject3D& b = *all[1]->object;
    ASSERT_EQ(b.nFaces, 3);
    EXPECT_EQ(b.Faces[0].nT, 2);
    EXPECT_EQ(b.Faces[1].nT, 3);
    std::vector<std::string> names;
    for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext()) names.push_back(t->name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "dir/b.png", "a.png", "dir/b.png"}));
}

TEST_F(XRead, TextureCoordinatesAfterTheFaces) {
    Read("xof 0303txt 0032\n" +
         MeshBlock("Mesh tc", {"3;0,1,2;"}, "MeshTextureCoords {\n4;\n0.5;0.25;,\n1;0;,\n1;1;,\n0;1;;\n}\n"));
    const CObject3D& o = *Meshes(model).at(0)->object;
    EXPECT_FLOAT_EQ(o.Vertices[0].Map.x, 0.5f);
    EXPECT_FLOAT_EQ(o.Vertices[0].Map.y, 0.25f);
    // A material without TextureFilename takes the next one found: the later ones shift by one.
    Read("xof 0303txt 0032\n" +
         MeshBlock("Mesh sh", {"3;0,1,2;"},
                   "MeshMaterialList {\n2;\n1;\n0;\nMaterial {\n}\nMaterial {\nTextureFilename {\n\"x.png\";\n}\n}\n}\n"));
    ASSERT_EQ(model.textures.count, 1);
    EXPECT_STREQ(model.textures.GetFirst()->name, "x.png");
}

TEST_F(XRead, RefusalsAndBounds) {
    const struct {
        const char* what;
        std::string text;
        size_t meshes;
    } cases[] = {
        {"not xof", "xyz 0303txt 0032\n" + MeshBlock("Mesh m", {"3;0,1,2;"}), 0},
        {"templates only", "xof 0303txt 0032\ntemplate Mesh {\n <3d82ab44>\n DWORD nVertices;\n}\n", 0},
        {"empty mesh", "xof 0303txt 0032\nMesh e {\n0;\n0;\n}\n" + MeshBlock("Mesh m", {"3;0,1,2;"}), 1},
        {"negative counts", "xof 0303txt 0032\nMesh e {\n-5;\n-1;\n}\n" + MeshBlock("Mesh m", {"3;0,1,2;"}), 1},
        {"cut short", "xof 0303txt 0032\nMesh e {\n400000000;\n0;0;0;,\n", 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Read(c.text);
        EXPECT_EQ(Meshes(model).size(), c.meshes);
    }
    model.Free();
    X_Load("missing.x", &model);
    EXPECT_TRUE(Meshes(model).empty());
    // 40 nested frames, each moving by 1 in x: the 32 kept levels place the mesh; the frames'
    // braces still balance, so a mesh after them is not moved.
    std::string deep = "xof 0303txt 0032\n";
    for (int i = 0; i < 40; i++) deep += "Frame f {\nFrameTransformMatrix {\n1,0,0,0,0,1,0,0,0,0,1,0,1,0,0,1;;\n}\n";
    deep += MeshBlock("Mesh deep", {"3;0,1,2;"});
    for (int i = 0; i < 40; i++) deep += "}\n";
    deep += MeshBlock("Mesh after", {"3;0,1,2;"});
    Read(deep);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->object->Vertices[0].Stok.x, 32.0f);
    EXPECT_EQ(all[1]->object->Vertices[0].Stok.x, 0.0f);
    // A long name is cut to fit the object's name field.
    Read("xof 0303txt 0032\n" + MeshBlock("Mesh " + std::string(500, 'n'), {"3;0,1,2;"}));
    ASSERT_EQ(Meshes(model).size(), 1u);
    EXPECT_LT(std::strlen(Meshes(model)[0]->name), 128u);
}

// A file whose text ends before the vertex or face lines a mesh block states (a copy or download
// that stopped) loses that mesh, said in words, where its first lines passed for the whole mesh;
// the meshes before it stay.
TEST_F(XRead, CutFilesLeaveOutTheirLastMesh) {
    const std::string head = "xof 0303txt 0032\n";
    const std::string whole = MeshBlock("Mesh a", {"3;0,1,2;", "3;0,2,3;"});
    const std::string second = MeshBlock("Mesh b", {"3;0,1,2;", "3;0,2,3;", "4;0,1,2,3;"});
    const struct {
        const char* what;
        std::string text;
        size_t meshes;
    } cases[] = {
        {"cut in the face lines", head + whole + second.substr(0, second.find("3;0,2,3;")), 1},
        {"cut in the vertex lines", head + second.substr(0, second.find("1;1;0;")), 0},
        {"a face count past the file's lines", head + "Mesh c {\n4;\n0;0;0;,\n1;0;0;,\n1;1;0;,\n0;1;0;;\n9;\n3;0,1,2;;\n}\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShownLines().clear();
        Read(c.text);
        EXPECT_EQ(Meshes(model).size(), c.meshes);
        EXPECT_EQ(ShownLines(), std::vector<std::string>{"The X file is cut short: its last mesh is left out."});
    }
}

// The system's own writer: a root frame, then one frame per mesh whose matrix places it; the
// Mesh blocks have no name, so the meshes come back as OBJ_0, OBJ_1.
TEST_F(XRead, OwnWriterRoundTrip) {
    BASIC3D written;
    for (int k = 0; k < 2; k++) {
        CObject3D* o = Cube(k);
        BASIC3D_Mesh* m = ADD2BASIC3D(&written, k, k ? "second" : "first", o, Identity());
        m->object->Coo.Init(5.0f * (float)k, 0, 0);  // the writer's frame matrix places it
        Release(o);
    }
    ASSERT_TRUE(written.SaveX("own.x"));
    written.Free();
    X_Load("own.x", &model);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0]->name, "OBJ_0");
    EXPECT_STREQ(all[1]->name, "OBJ_1");
    for (BASIC3D_Mesh* m : all) EXPECT_EQ(m->object->nFaces, 12);
    const CVector shift = vsub(all[1]->object->Vertices[0].Stok, all[0]->object->Vertices[0].Stok);
    EXPECT_NEAR(shift.x, 5.0f, 1e-3f);
    EXPECT_NEAR(shift.y, 0.0f, 1e-3f);
}
