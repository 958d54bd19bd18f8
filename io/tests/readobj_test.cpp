// OBJ import: real files against Debian's `assimp`, the reader's grouping, index and mapping
// rules on small files, the MTL library and the rewrite of interleaved files.
#include "io/besidefiles.h"
#include "io/import.h"
#include "iofixtures.h"

#include "image/dispatch.h"
#include "image/image.h"
#include "io/readers.h"
#include "io/readobj.h"
#include "mesh/vecops.h"

using namespace iofix;

namespace {

const char* const ASSIMP_OBJ = "/usr/share/assimp/models/OBJ/";

struct Summary {
    int faces = 0;
    double area = 0;
    CVector lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
    void add(const CVector& a, const CVector& b, const CVector& c) {
        faces++;
        area += 0.5 * vcross(vsub(b, a), vsub(c, a)).Norme();
        for (const CVector* p : {&a, &b, &c}) {
            lo.Init(std::min(lo.x, p->x), std::min(lo.y, p->y), std::min(lo.z, p->z));
            hi.Init(std::max(hi.x, p->x), std::max(hi.y, p->y), std::max(hi.z, p->z));
        }
    }
};

Summary Ours(BASIC3D& model) {
    Summary s;
    for (BASIC3D_Mesh* m : Meshes(model)) {
        const CObject3D& o = *m->object;
        for (int f = 0; f < o.nFaces; f++)
            s.add(o.Vertices[o.Faces[f].v0].Stok, o.Vertices[o.Faces[f].v1].Stok, o.Vertices[o.Faces[f].v2].Stok);
    }
    return s;
}

Summary Theirs(const Triangles& t) {
    Summary s;
    auto p = [&](int i) { return vmake(t.points[(size_t)i][0], t.points[(size_t)i][1], t.points[(size_t)i][2]); };
    for (const auto& f : t.faces) s.add(p(f[0]), p(f[1]), p(f[2]));
    return s;
}

struct ObjRead : ::testing::Test {
    BASIC3D model;
    ShowRecorder recorder;
    void TearDown() override { model.Free(); }
    // Reads text written as name (and the library beside it when given).
    void Read(const std::string& text, const std::string& mtl = "", const std::string& name = "t.obj") {
        model.Free();
        WriteText(name, text);
        if (!mtl.empty()) WriteText("t.mtl", mtl);
        else std::remove("t.mtl");
        OBJ_Load(name.c_str(), &model);
    }
    CObject3D& Object(int i = 0) {
        auto all = Meshes(model);
        EXPECT_LT((size_t)i, all.size());
        return *all.at((size_t)i)->object;
    }
};

std::array<int, 3> Corners(const CObject3D& o, int f) { return {o.Faces[f].v0, o.Faces[f].v1, o.Faces[f].v2}; }

const char* const QUAD = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

}  // namespace

TEST(ObjReal, TrianglesMatchAssimp) {
    const struct {
        const char* file;
        std::vector<const char*> beside;  // library and maps copied with it
    } files[] = {
        {"WusonOBJ.obj", {}},
        {"spider.obj", {"spider.mtl", "wal67ar_small.jpg", "wal69ar_small.jpg", "SpiderTex.jpg", "drkwood2.jpg",
                        "engineflare1.jpg"}},
        {"regr01.obj", {"regr01.mtl"}},
        {"box.obj", {}},
        {"cube_usemtl.obj", {"cube_usemtl.mtl"}},
        {"empty_mat.obj", {"empty_mat.mtl"}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        for (const char* b : f.beside) Scratch(std::string(ASSIMP_OBJ) + b, b);
        const std::string path = Scratch(std::string(ASSIMP_OBJ) + f.file, f.file);
        const Summary theirs = Theirs(AssimpTriangles(path));
        BASIC3D model;
        OBJ_Load(path.c_str(), &model);
        const Summary ours = Ours(model);
        ASSERT_GT(theirs.faces, 0);
        EXPECT_EQ(ours.faces, theirs.faces);
        const float tolerance = 1e-4f * vsub(theirs.hi, theirs.lo).Norme();
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR((&ours.lo.x)[k], (&theirs.lo.x)[k], tolerance);
            EXPECT_NEAR((&ours.hi.x)[k], (&theirs.hi.x)[k], tolerance);
        }
        EXPECT_NEAR(ours.area, theirs.area, 1e-4 * theirs.area);
        model.Free();
    }
}

// spider.mtl names its maps ".\name.jpg": with the pictures beside the model they are found
// there under the name as written (backslash turned), in the library's order.
TEST(ObjReal, SpiderMapsFoundBeside) {
    for (const char* b : {"spider.mtl", "wal67ar_small.jpg", "wal69ar_small.jpg", "SpiderTex.jpg", "drkwood2.jpg",
                          "engineflare1.jpg"})
        Scratch(std::string(ASSIMP_OBJ) + b, b);
    const std::string path = Scratch(std::string(ASSIMP_OBJ) + "spider.obj", "spider.obj");
    BASIC3D model;
    OBJ_Load(path.c_str(), &model);
    std::vector<std::string> names;
    for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext()) names.push_back(t->name);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "./wal67ar_small.jpg");
    EXPECT_EQ(names[2], "./SpiderTex.jpg");
    EXPECT_EQ(n_mtls, (int)names.size());
    model.Free();
}

TEST_F(ObjRead, CornersAndWinding) {
    const struct {
        const char* faces;
        std::vector<std::array<int, 3>> triangles;
    } cases[] = {
        {"f 1 2 3 4\n", {{{0, 2, 1}}, {{0, 3, 2}}}},
        {"f -4 -3 -2\n", {{{0, 2, 1}}}},
        {"f 1/1 2/2 3/3\n", {{{0, 2, 1}}}},
        {"f 1//1 2//2 3//3\n", {{{0, 2, 1}}}},
        {"f 1/1/1/1 2/2/2/2 3/3/3/3\nf 1 2 3\n", {}},  // three slashes: the group's form reads nothing
        // A line continued by a backslash before its end (the face was lost).
        {"f 1 2 \\\n 3 4\n", {{{0, 2, 1}}, {{0, 3, 2}}}},
        {"f 1 2 \\\r\n 3\nf 1 3 4\n", {{{0, 2, 1}}, {{0, 3, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faces);
        Read(std::string(QUAD) + c.faces);
        if (c.triangles.empty()) {
            EXPECT_TRUE(Meshes(model).empty());
            continue;
        }
        CObject3D& o = Object();
        ASSERT_EQ(o.nFaces, (int)c.triangles.size());
        for (int f = 0; f < o.nFaces; f++) EXPECT_EQ(Corners(o, f), c.triangles[(size_t)f]);
    }
    // Polygons of five or more corners, concave ones too, are cut into triangles by ear clipping
    // (their corners past the fourth were dropped): an L of six corners gives four triangles,
    // none across its notch, each wound as the outline.
    Read("v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nf 1/1/1 2/2/2 3/3/3 4/4/4 5/5/5 6/6/6\n");
    ASSERT_EQ(Object().nFaces, 4);
    float area = 0;
    for (int f = 0; f < 4; f++) {
        const CFace& t = Object().Faces[f];
        const CVector &a = t.vp[0]->Stok, &b = t.vp[1]->Stok, &c = t.vp[2]->Stok;
        const float z = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);  // the scene's turned winding
        EXPECT_LT(z, 0) << f;
        area -= z / 2;
        const CVector centre = vmake((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0);
        EXPECT_FALSE(centre.x > 1 && centre.y > 1) << "a triangle across the notch";
    }
    EXPECT_NEAR(area, 3.0f, 1e-5f);
    // -3 -2 -1 after a group's three vertices.
    Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n");
    EXPECT_EQ(Corners(Object(), 0), (std::array<int, 3>{0, 2, 1}));
}

TEST_F(ObjRead, VerticesAfterFacesStartANewMesh) {
    std::string text;
    // A block of 8 vertices and 12 triangles, then 6 vertices and 8 triangles whose positive
    // indices count from the start of the file.
    for (int i = 0; i < 8; i++) text += "v " + std::to_string(i) + " 0 0\n";
    for (int i = 0; i < 6; i++) text += "f 1 2 3 4\n";
    for (int i = 0; i < 6; i++) text += "v 0 " + std::to_string(i) + " 5\n";
    for (int i = 0; i < 8; i++) text += "f 9 11 14\n";
    Read(text);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0]->name, "Object0-12");
    EXPECT_STREQ(all[1]->name, "Object1-8");
    EXPECT_EQ(model.meshes.first->key, 0);
    EXPECT_EQ(model.meshes.first->next->key, 1);
    const CObject3D& o = *all[1]->object;
    EXPECT_EQ(Corners(o, 0), (std::array<int, 3>{0, 5, 2}));
    EXPECT_EQ(o.Vertices[5].Stok.y, 5.0f);
}

TEST_F(ObjRead, MappingSeamsFlipAndPosition) {
    // One vertex used with (0, 0) and (1, 0) splits; within the tolerance it stays one.
    Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 1\nvt 1 1\nvt 0.000001 1\n"
         "f 1/1 2/1 3/1\nf 1/2 3/2 4/2\nf 1/3 2/3 3/3\n");
    CObject3D& o = Object();
    EXPECT_EQ(o.nVertices, 6);  // vertices 0 and 2 copied at the seam; the third face within tolerance
    EXPECT_EQ(o.Faces[1].v0, 4);
    EXPECT_EQ(o.Faces[2].v0, 0);
    EXPECT_FLOAT_EQ(o.Vertices[4].Map.x, 1.0f);
    EXPECT_NEAR(o.Vertices[0].Map.x, 0.0f, 1e-5f);
    // Without a library v is flipped; with one it stays.
    Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.25\nf 1/1 2/1 3/1\n");
    EXPECT_FLOAT_EQ(Object().Vertices[0].Map.y, 0.75f);
    Read("mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.25\nf 1/1 2/1 3/1\n", "newmtl a\nmap_Kd a.png\n");
    EXPECT_FLOAT_EQ(Object().Vertices[0].Map.y, 0.25f);
    // "v//vn" without texture lines, and texture indices outside the pairs, map to (0, 0).
    Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1//1 2//2 3//3\n");
    EXPECT_FLOAT_EQ(Object().Vertices[1].Map.y, 0.0f);
    Read("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.5 0.5\nf 1/7 2/1 3\n");
    EXPECT_FLOAT_EQ(Object().Vertices[0].Map.x, 0.0f);
    EXPECT_FLOAT_EQ(Object().Vertices[1].Map.x, 0.5f);
    EXPECT_FLOAT_EQ(Object().Vertices[2].Map.y, 0.0f);
    // Position and texture lines alternating, as some exporters write them: each corner keeps
    // its own pair and the face is read.
    Read("v 0 0 0\nvt 0 1\nv 1 0 0\nvt 1 1\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/3\n");
    ASSERT_EQ(Object().nFaces, 1);
    EXPECT_FLOAT_EQ(Object().Vertices[1].Map.x, 1.0f);
    EXPECT_FLOAT_EQ(Object().Vertices[2].Map.y, 1.0f);
    // "# position 1,2,3" moves every mesh.
    Read("# position 1,2,3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_FLOAT_EQ(Object().Vertices[1].Stok.x, 2.0f);
    EXPECT_FLOAT_EQ(Object().Vertices[1].Stok.z, 3.0f);
    EXPECT_EQ(Meshes(model)[0]->position.x, 0.0f);
}

// Every triangle uses one vertex with a new mapping: copies go far past three times the
// positions and every corner keeps its own pair.
TEST_F(ObjRead, SeamCopiesGrowPastThreeTimes) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 40; i++) text += "vt " + std::to_string(i) + " 0\n";
    for (int i = 0; i < 40; i++) {
        const std::string t = std::to_string(i + 1);
        text += "f 1/" + t + " 2/" + t + " 3/" + t + "\n";
    }
    Read(text);
    CObject3D& o = Object();
    EXPECT_EQ(o.nVertices, 120);
    for (int f = 0; f < o.nFaces; f++)
        for (int v : Corners(o, f)) EXPECT_FLOAT_EQ(o.Vertices[v].Map.x, (float)f);
}

TEST_F(ObjRead, RefusalsAndEmptyFiles) {
    const struct {
        const char* text;
        size_t meshes;
        std::vector<std::string> shown;
    } cases[] = {
        {"", 0, {}},
        {"# nothing\n", 0, {}},
        {"v 0 0 0\nv 1 0 0\n", 0, {}},                                           // vertices without faces
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 0 0 1\nv 0 0 2\nf 4 5 9\n", 1, {"Error on .obj file."}},
        {"f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 1, {}},                // faces before any vertex
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ShownLines().clear();
        Read(c.text);
        EXPECT_EQ(Meshes(model).size(), c.meshes);
        EXPECT_EQ(ShownLines(), c.shown);
    }
    model.Free();
    OBJ_Load("missing.obj", &model);
    EXPECT_TRUE(Meshes(model).empty());
    // More than 65,536 groups: refused whole.
    std::string many;
    for (int g = 0; g <= OBJ_GROUPS; g++) many += "v 0 0 0\nv 0 1 0\nf -1 -2 -1\n";
    ShownLines().clear();
    Read(many);
    EXPECT_TRUE(Meshes(model).empty());
    EXPECT_EQ(ShownLines(), std::vector<std::string>{"Error on .obj file."});
}

TEST(ObjText, CleanGets) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"  name\r\n", "name"},       {"a\tb ", "ab "},          {"caf\xC3\xA9", "caf\xE9"},
        {"x\xC3\xA0y", "xy"},         {"\xC3", ""},              {"", ""},
    };
    for (const auto& c : cases) {
        char b[64];
        std::snprintf(b, sizeof b, "%s", c.in.c_str());
        str_clean_gets(b);
        EXPECT_EQ(std::string(b), c.out) << c.in;
    }
}

TEST(ObjText, CornerWords) {
    const struct {
        const char* word;
        bool ok;
        int vertex, texture;
    } cases[] = {
        {"7", true, 7, 0},       {"7/3", true, 7, 3},        {"7/3/2", true, 7, 3}, {"7//2", true, 7, 2},
        {"7//2//5", true, 7, 2}, {"7/3/2/1", false, 0, 0},  {"x", false, 0, 0},
    };
    for (const auto& c : cases) {
        int v = 0, t = 9;
        EXPECT_EQ(OBJ_GetFace(c.word, &v, &t), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(v, c.vertex) << c.word;
            EXPECT_EQ(t, c.texture) << c.word;
        }
    }
}

TEST_F(ObjRead, Library) {
    // Red without map: diffuse0.png (written only for a texture import, into the import's own
    // folder, never beside the model); "Kd" after "map_Kd" makes the colour
    // texture, "map_Kd" after "Kd" keeps the map; a material with neither leaves a gap; a missing
    // map with a folder part keeps its bare name; statements before "newmtl" go nowhere.
    const std::string obj = "mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl last\nf 1 2 3\n";
    const std::string mtl = "Kd 0 1 0\nmap_Kd stray.png\nnewmtl red\nKd 1 0 0\nnewmtl kdlast\nmap_Kd a.png\nKd 0 0 1\n"
                            "newmtl maplast\nKd 0 0 1\nmap_Kd b.png\nnewmtl none\nNs 3\nnewmtl last\nmap_Kd textures\\wood.png\n";
    std::filesystem::remove("diffuse0.png");
    IMPORT_TEXTURES = 0;
    Read(obj, mtl);
    EXPECT_FALSE(std::filesystem::exists("diffuse0.png"));
    ASSERT_EQ(n_mtls, 5);
    std::vector<std::pair<int, std::string>> textures;
    for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext())
        textures.emplace_back(t->id, t->name);
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "diffuse0.png"}, {1, "diffuse1.png"}, {2, "b.png"}, {4, "wood.png"}};
    EXPECT_EQ(textures, expected);
    std::vector<int> materials;
    for (BASIC3D_MATERIAL* m = model.materials.GetFirst(); m; m = model.materials.GetNext()) {
        materials.push_back(m->id);
        EXPECT_EQ(m->textureIndex, m->id);
        EXPECT_EQ(m->textureIndex2, -1);
    }
    EXPECT_EQ(materials, (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(Object().Faces[0].nT, 4);
    IMPORT_TEXTURES = 1;
    Read(obj, mtl);
    IMPORT_TEXTURES = 0;
    const std::string made = ImportScratchFolder() + "/diffuse0.png";
    ASSERT_NE(model.textures.GetFirst(), nullptr);
    EXPECT_EQ(model.textures.GetFirst()->name, made);
    EXPECT_EQ(model.textures.GetFirst()->used, 999);
    EXPECT_FALSE(std::filesystem::exists("diffuse0.png"));
    IMAGE_DATAS image{};
    ASSERT_TRUE(READ_IMAGE(made.c_str(), &image, 0));
    EXPECT_EQ(image.X, 32);
    EXPECT_EQ(image.Y, 32);
    EXPECT_EQ(image.data[0], 255);
    EXPECT_EQ(image.data[1], 0);
    EXPECT_EQ(image.data[4 * 32 * 32 - 2], 0);
    std::free(image.data);
    RemoveImportScratch();
    // An unknown material: -1.
    Read("mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl nope\nf 1 2 3\n", "newmtl a\nmap_Kd a.png\n");
    EXPECT_EQ(Object().Faces[0].nT, -1);
    // Past 256 materials the statements are ignored.
    std::string big;
    for (int i = 0; i < 300; i++) big += "newmtl m" + std::to_string(i) + "\nmap_Kd m.png\n";
    Read("mtllib t.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m299\nf 1 2 3\n", big);
    EXPECT_EQ(n_mtls, MTL_RECORDS);
    EXPECT_EQ(model.textures.count, MTL_RECORDS);
    EXPECT_EQ(Object().Faces[0].nT, -1);
}

TEST_F(ObjRead, InterleavedFilesAreRewritten) {
    const std::string regular = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string interleaved = regular + "v 1 1 0\nf 2 4 3\nv 2 1 0\nf 4 5 2\n";
    WriteText("r.obj", regular);
    WriteText("i.obj", interleaved);
    std::filesystem::remove("i.obj.txt");
    EXPECT_TRUE(OBJ_Conform("r.obj"));
    EXPECT_FALSE(OBJ_Conform("i.obj"));
    // The reader reads the copy: one mesh of three triangles instead of one mesh per face.
    Read(interleaved, "", "i.obj");
    ASSERT_EQ(Meshes(model).size(), 1u);
    EXPECT_EQ(Object().nFaces, 3);
    // The copy is made in the import's own folder, not beside the file.
    EXPECT_EQ(OBJ_str, ImportScratchFolder() + "/i.obj.txt");
    EXPECT_FALSE(std::filesystem::exists("i.obj.txt"));
    // Two material blocks: "o obj1" and "o obj2", triangles numbered from 1 with equal vertex
    // and texture numbers; a quadrilateral gives two triangles and six position lines.
    WriteText("m.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                   "usemtl A\nf 1/1 2/2 3/3 4/4\nusemtl B\nf 1/1 2/2 3/3\n");
    ASSERT_TRUE(OBJ_Convert("m.obj"));
    std::ifstream in(ImportScratchFolder() + "/m.obj.txt");
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    EXPECT_EQ(text.find("o obj1\nusemtl A\nv 0.000000 0.000000 0.000000\n"), 0u) << text;
    EXPECT_NE(text.find("f 1/1 2/2 3/3\nf 4/4 5/5 6/6\no obj2\nusemtl B\n"), std::string::npos) << text;
    EXPECT_NE(text.find("f 7/7 8/8 9/9\n"), std::string::npos) << text;
    size_t positions = 0;
    for (size_t at = 0; (at = text.find("\nv ", at)) != std::string::npos; at++) positions++;
    EXPECT_EQ(positions, 9u);
    RemoveImportScratch();
}

// A copy that cannot be written: the source is read as it stands, one mesh per face, until a
// face names a vertex of an earlier group.
TEST_F(ObjRead, UnwritableCopyReadsTheSource) {
    const std::string interleaved = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 1 1 0\nf 4 4 4\nv 2 1 0\nf 2 5 3\n";
    std::filesystem::create_directories(ImportScratchFolder() + "/t2.obj.txt");  // the copy's name is a folder's
    Read(interleaved, "", "t2.obj");
    EXPECT_EQ(Meshes(model).size(), 2u);
    EXPECT_EQ(ShownLines(), std::vector<std::string>{"Error on .obj file."});
    RemoveImportScratch();
}
