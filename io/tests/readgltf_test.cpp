// glTF import: assimp's test documents (their triangles against Debian's `assimp`), damaged
// documents loading without harm, and the value and placement rules on small documents.
#include "core/tests/oneprocessor.h"
#include "io/besidefiles.h"
#include "io/import.h"
#include "iofixtures.h"

#include "io/readers.h"
#include "mesh/facerecord.h"
#include "mesh/vecops.h"

using namespace iofix;

namespace {

const std::string GLTF_DIR = "/usr/share/assimp/models/glTF2/";

struct Gltf : ::testing::Test {
    BASIC3D model;
    void TearDown() override { model.Free(); }
    // Copies the document's folder into the scratch folder (the reader may write diffuse.png
    // beside the document) and reads it.
    std::string Read(const std::string& folder, const std::string& file) {
        model.Free();
        const std::string to = "gltf_" + std::to_string(++copies);
        std::filesystem::remove_all(to);
        std::filesystem::copy(GLTF_DIR + folder, to, std::filesystem::copy_options::recursive);
        const std::string path = (std::filesystem::current_path() / to / file).string();
        GLTF_Load(path.c_str(), &model);
        return path;
    }
    int copies = 0;
    const BASIC3D_Mesh* Full() { return model.GetMeshByKey(666); }
};

// The document of a triangle (three positions, indices 0 1 2) with `nodes` as its node array.
std::string TriangleDocument(const std::string& nodes, const std::string& extra = "") {
    return R"({"asset":{"version":"2.0"},"buffers":[{"uri":"tri.bin","byteLength":44}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":8}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
{"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}],
"meshes":[{"name":"a, b","primitives":[{"attributes":{"POSITION":0},"indices":1}]}],
"nodes":)" + nodes + extra + "}";
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteTriangleBin() {
    std::string b;
    const float p[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    b.append(reinterpret_cast<const char*>(p), sizeof p);
    const uint16_t i[4] = {0, 1, 2, 0};
    b.append(reinterpret_cast<const char*>(i), sizeof i);
    WriteText("tri.bin", b);
}

}  // namespace

// Real documents, binary containers and documents with base64 buffers hold assimp's triangles in
// "COMPILED FULL FIXED SCENE"; textured ones name their picture by its full path.
TEST_F(Gltf, RealDocuments) {
    const struct {
        const char* folder;
        const char* file;
    } cases[] = {
        {"BoxTextured-glTF", "BoxTextured.gltf"},
        {"ClearCoat-glTF", "ClearCoatTest.gltf"},
        {"glTF-Sample-Models/AnimatedMorphCube-glTF", "AnimatedMorphCube.gltf"},
        {"BoxTexcoords-glTF", "boxTexcoords.gltf"},
        {"BoxTextured-glTF-Binary", "BoxTextured.glb"},
        {"BoxBadNormals-glTF-Binary", "BoxBadNormals.glb"},
        {"BoxTextured-glTF-Embedded", "BoxTextured.gltf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Read(c.folder, c.file);
        const BASIC3D_Mesh* full = Full();
        ASSERT_NE(full, nullptr);
        EXPECT_STREQ(full->name, "COMPILED FULL FIXED SCENE");
        EXPECT_TRUE(full->flags & 16);  // it repeats the element meshes
        EXPECT_EQ(full->object->nFaces, (int)AssimpTriangles(path).faces.size());
        EXPECT_NE(model.GetMeshByKey(1666), nullptr);
    }
    // The morph cube's two targets become two keys: the cube moved by each target.
    Read("glTF-Sample-Models/AnimatedMorphCube-glTF", "AnimatedMorphCube.gltf");
    ASSERT_NE(Full(), nullptr);
    ASSERT_EQ(Full()->object->nKeys, 2);
    float moved = 0;
    for (int i = 0; i < Full()->object->nVertices; i++) {
        const CVector& p = Full()->object->Vertices[i].Stok;
        const float* k = Full()->object->Keys[1] + i * 6;
        moved = std::max(moved, vsub(vmake(k[0], k[1], k[2]), p).Norme());
    }
    EXPECT_GT(moved, 0.001f);
    Read("BoxTextured-glTF", "BoxTextured.gltf");
    ASSERT_EQ(model.textures.count, 1);
    EXPECT_NE(std::string(model.textures.GetFirst()->name).find("/CesiumLogoFlat.png"), std::string::npos);
    EXPECT_EQ(model.textures.GetFirst()->used, 999);
}

// glTF 1.0 documents (tables of named members, references by name): assimp's triangles, placed
// as assimp places them where it reads its own placements (TwoBoxes: one mesh at two nodes, one
// of half its size), with their pictures: a file beside the document, a data URI, the body of
// the binary container (which assimp does not read; BoxTextured.glb's body is 33 bytes shorter
// than its header says, and the picture it cuts is left out). Each was "the file gave no mesh".
TEST_F(Gltf, VersionOneDocuments) {
    const struct {
        const char* folder;
        const char* file;
        int faces;         // -1: assimp's
        int elements;      // placed copies
        bool bounds;       // assimp's bounds (of triangles alone)
        const char* picture;  // the end of the first texture's name, with a loading read
    } cases[] = {
        {"CesiumMilkTruck", "CesiumMilkTruck.gltf", -1, 5, false, "/CesiumMilkTruck.png"},
        {"TwoBoxes", "TwoBoxes.gltf", -1, 2, true, "/diffuse.png"},
        {"BoxTextured-glTF", "BoxTextured.gltf", -1, 1, true, "/CesiumLogoFlat.png"},
        {"BoxTextured-glTF-MaterialsCommon", "BoxTextured.gltf", -1, 1, true, "/CesiumLogoFlat.png"},
        {"BoxTextured-glTF-Embedded", "BoxTextured.gltf", -1, 1, true, "/image0.png"},
        {"BoxTextured-glTF-Binary", "BoxTextured.glb", 12, 1, false, "/diffuse.png"},
        {"IncorrectVertexArrays", "Cube_v1.gltf", -1, 4, false, "/diffuse.png"},
    };
    IMPORT_TEXTURES = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Read(std::string("../glTF/") + c.folder, c.file);
        const BASIC3D_Mesh* full = Full();
        ASSERT_NE(full, nullptr);
        const Triangles ref = c.faces < 0 ? AssimpTriangles(path) : Triangles{};
        EXPECT_EQ(full->object->nFaces, c.faces < 0 ? (int)ref.faces.size() : c.faces);
        int elements = 0;
        for (BASIC3D_Mesh* m : Meshes(model)) elements += !(m->flags & 16);
        EXPECT_EQ(elements, c.elements);
        ASSERT_GT(model.textures.count, 0);
        const std::string picture = model.textures.GetFirst()->name;
        EXPECT_EQ(picture.substr(picture.size() - std::min(picture.size(), std::strlen(c.picture))), c.picture);
        EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
        if (!c.bounds) continue;
        // The scene's (x, y, z) is assimp's y-up (x, -y, -z).
        for (int a = 0; a < 3; a++) {
            float low = 1e30f, high = -1e30f, refLow = 1e30f, refHigh = -1e30f;
            for (int i = 0; i < full->object->nVertices; i++) {
                const float v = (&full->object->Vertices[i].Stok.x)[a] * (a ? -1.0f : 1.0f);
                low = std::min(low, v), high = std::max(high, v);
            }
            for (const auto& p : ref.points) refLow = std::min(refLow, p[(size_t)a]), refHigh = std::max(refHigh, p[(size_t)a]);
            EXPECT_NEAR(low, refLow, 1e-4f) << a;
            EXPECT_NEAR(high, refHigh, 1e-4f) << a;
        }
    }
    IMPORT_TEXTURES = 0;
    RemoveImportScratch();
}

// Damaged glTF 1.0 documents: references to nothing, references of the wrong kind, accessors
// past their views, binary containers whose lengths disagree; nothing outside their data is read.
TEST_F(Gltf, DamagedVersionOneDocuments) {
    WriteTriangleBin();
    auto doc = [](const std::string& accessorView, const std::string& position, const std::string& nodeMeshes,
                  const std::string& indexLength = "8") {
        return R"({"asset":{"version":"1.0"},"buffers":{"b":{"uri":"tri.bin"}},
"bufferViews":{"v":{"buffer":"b","byteOffset":0,"byteLength":36},"i":{"buffer":"b","byteOffset":36,"byteLength":)" +
               indexLength + R"(}},
"accessors":{"p":{"bufferView":)" + accessorView + R"(,"componentType":5126,"count":3,"type":"VEC3"},
"x":{"bufferView":"i","componentType":5123,"count":3,"type":"SCALAR"}},
"meshes":{"m":{"primitives":[{"attributes":{"POSITION":)" + position + R"(},"indices":"x","material":"none"}]}},
"nodes":{"n":{"meshes":)" + nodeMeshes + R"(,"children":["n","gone",7]}}})";
    };
    const struct {
        const char* what;
        std::string text;
        int faces;
    } cases[] = {
        {"whole", doc(R"("v")", R"("p")", R"(["m"])"), 1},
        {"a mesh named twice by its node", doc(R"("v")", R"("p")", R"(["m","m"])"), 2},
        {"a view of no buffer", doc(R"("nothing")", R"("p")", R"(["m"])"), 0},
        {"a view by number", doc("0", R"("p")", R"(["m"])"), 0},
        {"a position of no accessor", doc(R"("v")", R"("q")", R"(["m"])"), 0},
        {"meshes that are no names", doc(R"("v")", R"("p")", "[1,{}]"), 1},
        {"an accessor past its view", doc(R"("i")", R"("p")", R"(["m"])"), 0},
        {"indices past their view", doc(R"("v")", R"("p")", R"(["m"])", "4"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText("one.gltf", c.text);
        model.Free();
        GLTF_Load("one.gltf", &model);
        EXPECT_EQ(Full() ? Full()->object->nFaces : 0, c.faces);
    }
    // Binary containers of version 1: a document longer than the file, a format that is no
    // JSON, a header cut short give nothing.
    const std::string json = doc(R"("v")", R"("p")", R"(["m"])");
    auto container = [&](uint32_t length, uint32_t content, uint32_t format, size_t keep) {
        std::string b = "glTF";
        for (uint32_t w : {1u, length, content, format}) b.append(reinterpret_cast<const char*>(&w), 4);
        b += json;
        return b.substr(0, std::min(keep, b.size()));
    };
    const uint32_t whole = (uint32_t)(20 + json.size());
    for (const std::string& damaged : {container(whole, whole, 0, whole), container(whole, (uint32_t)json.size(), 1, whole),
                                       container(whole, (uint32_t)json.size(), 0, 16)}) {
        WriteText("one.glb", damaged);
        model.Free();
        GLTF_Load("one.glb", &model);
        EXPECT_EQ(Meshes(model).size(), 0u);
    }
    WriteText("one.glb", container(whole, (uint32_t)json.size(), 0, whole));
    model.Free();
    GLTF_Load("one.glb", &model);
    ASSERT_NE(Full(), nullptr);
    EXPECT_EQ(Full()->object->nFaces, 1);
}

// Damaged documents load without harm: whatever they give, nothing outside their data is read.
TEST_F(Gltf, DamagedDocuments) {
    const char* const cases[][2] = {
        {"IndexOutOfRange", "IndexOutOfRange.gltf"}, {"IndexOutOfRange", "AllIndicesOutOfRange.gltf"},
        {"MissingBin", "BoxTextured.gltf"},          {"RecursiveNodes", "RecursiveNodes.gltf"},
        {"TestNoRootNode", "NoScene.gltf"},          {"TestNoRootNode", "SceneWithoutNodes.gltf"},
        {"wrongTypes", "badArray.gltf"},             {"wrongTypes", "badExtension.gltf"},
        {"wrongTypes", "badNumber.gltf"},            {"wrongTypes", "badObject.gltf"},
        {"wrongTypes", "badString.gltf"},            {"wrongTypes", "badUint.gltf"},
        {"IncorrectVertexArrays", "Cube.gltf"},  // point and line primitives beside triangles
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[1]);
        Read(c[0], c[1]);
        for (BASIC3D_Mesh* m : Meshes(model))
            for (int f = 0; f < m->object->nFaces; f++) {
                const CFace& face = m->object->Faces[f];
                EXPECT_LT(std::max({face.v0, face.v1, face.v2}), m->object->nVertices);
            }
    }
    Read("MissingBin", "BoxTextured.gltf");
    EXPECT_EQ(Meshes(model).size(), 0u);
    // Accessors that run past their views' declared lengths, though not past the buffer, would
    // read the next view's bytes: refused, the indices as the positions (no faces).
    WriteTriangleBin();
    const std::string tri = TriangleDocument(R"([{"mesh":0}])");
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = tri;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const struct {
        const char* what;
        std::string text;
        int faces;
    } views[] = {
        {"whole", tri, 1},
        {"indices past their view", with(R"("byteOffset":36,"byteLength":8)", R"("byteOffset":36,"byteLength":4)"), 0},
        {"positions past their view", with(R"("byteOffset":0,"byteLength":36)", R"("byteOffset":0,"byteLength":24)"), 0},
        // Offsets and strides that are negative or past int's range name no bytes of the buffer:
        // refused, not read from its start.
        {"view offset past int's range", with(R"("byteOffset":0,"byteLength":36)", R"("byteOffset":4294967296,"byteLength":36)"), 0},
        {"negative view offset", with(R"("byteOffset":36,"byteLength":8)", R"("byteOffset":-36,"byteLength":8)"), 0},
        {"accessor offset past int's range",
         with(R"({"bufferView":0,"componentType")", R"({"bufferView":0,"byteOffset":1e30,"componentType")"), 0},
        {"negative accessor offset", with(R"({"bufferView":1,"componentType")", R"({"bufferView":1,"byteOffset":-2,"componentType")"), 0},
        {"stride past int's range", with(R"("byteOffset":0,"byteLength":36})", R"("byteOffset":0,"byteLength":36,"byteStride":4294967308})"), 0},
    };
    for (const auto& c : views) {
        SCOPED_TRACE(c.what);
        WriteText("view.gltf", c.text);
        model.Free();
        GLTF_Load("view.gltf", &model);
        EXPECT_EQ(Full() ? Full()->object->nFaces : 0, c.faces);
    }
    // Documents cut short (a copy or download that stopped): their members before the cut
    // passed for the whole document, a mesh without faces when the cut fell in the embedded
    // buffer, the skin's geometry without its skin and animation. Said in words, nothing added.
    const std::string embedded = Bytes(GLTF_DIR + "BoxTextured-glTF-Embedded/BoxTextured.gltf");
    const std::string skinned = Bytes(GLTF_DIR + "simple_skin/simple_skin.gltf");
    for (const std::string& cut : {embedded.substr(0, embedded.size() * 97 / 100), skinned.substr(0, skinned.size() * 85 / 100),
                                   tri.substr(0, tri.size() - 1)}) {
        WriteText("cut.gltf", cut);
        model.Free();
        ShowRecorder shown;
        GLTF_Load("cut.gltf", &model);
        EXPECT_EQ(Meshes(model).size(), 0u);
        EXPECT_EQ(ShownLines(), std::vector<std::string>{"This glTF document is cut short or damaged: its top-level object does not close."});
    }
    // Binary containers whose chunks run past the file, or that do not start with the document,
    // give nothing; a container cut inside its buffer gives no geometry.
    const std::string glb = Read("BoxTextured-glTF-Binary", "BoxTextured.glb");
    const std::string bytes = Bytes(glb);
    std::string wrongFirst = bytes;
    wrongFirst[16] = 'X';
    for (const std::string& damaged : {bytes.substr(0, 30), bytes.substr(0, bytes.size() - 4), wrongFirst, bytes.substr(0, 12)}) {
        WriteText("damaged.glb", damaged);
        model.Free();
        GLTF_Load("damaged.glb", &model);
        EXPECT_EQ(Meshes(model).size(), 0u);
    }
    model.Free();
    GLTF_Load("no such file.gltf", &model);
    EXPECT_EQ(Meshes(model).size(), 0u);
}

// Small documents: the placement under the turn about X, a node's mesh naming that mesh, a short
// matrix keeping identity entries, numbers with exponents, the default picture in the document's
// folder, and buffers named outside the folder giving no data.
namespace {

// Node 0 moved by 2 along x with `children` children (nodes 1 on), the last of which holds the
// mesh.
std::string ManyChildren(int children) {
    std::string list, nodes;
    for (int c = 1; c <= children; c++) {
        list += (c > 1 ? "," : "") + std::to_string(c);
        nodes += c < children ? ",{}" : R"(,{"mesh":0})";
    }
    return TriangleDocument(R"([{"children":[)" + list + R"(],"translation":[2,0,0]})" + nodes + "]");
}

}  // namespace

TEST_F(Gltf, Rules) {
    WriteTriangleBin();
    const std::string longNumber = "0.5" + std::string(2000, '0') + "1";
    const std::string longName(5000, 'n');
    const struct {
        const char* what;
        std::string doc;
        int faces;
        std::array<float, 3> corner1;  // vertex 1 of the full scene
    } cases[] = {
        {"a node moved by 5 along z", TriangleDocument(R"([{"mesh":0,"translation":[0,0,5]}])"), 1, {1, 0, -5}},
        {"a child under a moved root", TriangleDocument(R"([{"children":[1],"translation":[2,0,0]},{"mesh":0}])"), 1, {3, 0, 0}},
        {"an exponent", TriangleDocument(R"([{"mesh":0,"translation":[1e+01,0,0]}])"), 1, {11, 0, 0}},
        // Numbers as strtod reads them, whichever way they are converted.
        {"hexadecimal, a plus, no leading zero", TriangleDocument(R"([{"mesh":0,"translation":[0x1p1,+2,-.5]}])"), 1, {3, -2, 0.5f}},
        {"seventeen digits and below a float", TriangleDocument(R"([{"mesh":0,"translation":[0.10000000000000001,1e-310,-0]}])"), 1, {1.1f, 0, 0}},
        {"a short matrix keeps identity entries", TriangleDocument(R"([{"mesh":0,"matrix":[2,0,0,0,0,2]}])"), 1, {2, 0, 0}},
        {"braces and keys inside strings", TriangleDocument(R"([{"name":"}{\"mesh\":7","mesh":0}])"), 1, {1, 0, 0}},
        {"no nodes", TriangleDocument("[]"), 1, {1, 0, 0}},
        // Found by fuzzing: child numbers past int were converted unchecked (undefined).
        {"children no int holds", TriangleDocument(R"([{"mesh":0,"children":[2.2e16,-1e300,1e999]}])"), 1, {1, 0, 0}},
        // Bounds: a number is read by its first 127 characters, a name kept to 1,023, and a node
        // keeps 127 children (the 128th is nobody's child: a root of its own).
        {"a number of 2,004 characters", TriangleDocument(R"([{"mesh":0,"translation":[)" + longNumber + R"(,0,0]}])"), 1, {1.5f, 0, 0}},
        {"a name of 5,000 characters", TriangleDocument(R"([{"mesh":0,"name":")" + longName + R"("}])"), 1, {1, 0, 0}},
        {"the 127th child", ManyChildren(127), 1, {3, 0, 0}},
        {"the 128th child", ManyChildren(128), 1, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText("tri.gltf", c.doc);
        model.Free();
        GLTF_Load("tri.gltf", &model);
        const BASIC3D_Mesh* full = Full();
        ASSERT_NE(full, nullptr);
        ASSERT_EQ(full->object->nFaces, c.faces);
        const CVector& p = full->object->Vertices[1].Stok;
        EXPECT_NEAR(p.x, c.corner1[0], 1e-5f);
        EXPECT_NEAR(p.y, c.corner1[1], 1e-5f);
        EXPECT_NEAR(p.z, c.corner1[2], 1e-5f);
    }
    // Without materials the faces use the white default picture "diffuse.png", written (for a
    // texture import) into the import's own folder, never beside the document.
    std::filesystem::create_directory("doc");
    std::filesystem::copy_file("tri.bin", "doc/tri.bin", std::filesystem::copy_options::overwrite_existing);
    WriteText("doc/tri.gltf", TriangleDocument(R"([{"mesh":0}])"));
    std::filesystem::remove("doc/diffuse.png");
    model.Free();
    IMPORT_TEXTURES = 0;
    GLTF_Load("doc/tri.gltf", &model);
    ASSERT_EQ(model.textures.count, 1);
    EXPECT_STREQ(model.textures.GetFirst()->name, "diffuse.png");
    IMPORT_TEXTURES = 1;
    model.Free();
    GLTF_Load("doc/tri.gltf", &model);
    IMPORT_TEXTURES = 0;
    EXPECT_FALSE(std::filesystem::exists("doc/diffuse.png"));
    ASSERT_EQ(model.textures.count, 1);
    EXPECT_EQ(model.textures.GetFirst()->name, ImportScratchFolder() + "/diffuse.png");
    EXPECT_TRUE(std::filesystem::exists(ImportScratchFolder() + "/diffuse.png"));
    RemoveImportScratch();
    // A buffer named outside the document's folder is not read.
    std::filesystem::create_directory("doc/folder.bin");
    for (const char* uri : {"../tri.bin", "/etc/passwd", "data:application/octet-stream;base64,AAAA",
                            "folder.bin" /* found by fuzzing: reading a folder threw */}) {
        std::string doc = TriangleDocument(R"([{"mesh":0}])");
        doc.replace(doc.find("tri.bin"), 7, uri);
        WriteText("doc/out.gltf", doc);
        model.Free();
        GLTF_Load("doc/out.gltf", &model);
        EXPECT_EQ(Meshes(model).size(), 0u) << uri;
    }
}

// A mesh several nodes show is placed at each of them: the scene holds a copy per node and each
// copy is an element placed at its node (the first numbered as its primitive, the others after
// the last primitive); a mesh no node shows stands once at the scene's turn.
TEST_F(Gltf, SharedMeshesArePlacedAtEveryNode) {
    WriteTriangleBin();
    WriteText("tri.gltf", TriangleDocument(R"([{"mesh":0,"translation":[0,0,5]},{"children":[2],"translation":[2,0,0]},
{"mesh":0,"translation":[0,3,0]},{"mesh":0}])"));
    GLTF_Load("tri.gltf", &model);
    ASSERT_NE(Full(), nullptr);
    EXPECT_EQ(Full()->object->nFaces, 3);
    const struct {
        int key;
        CVector at;  // the element's place: its node's, turned as the scene is
    } elements[] = {{1666, {0, 0, -5}}, {1667, {2, -3, 0}}, {1668, {0, 0, 0}}};
    int found = 0;
    for (BASIC3D_Mesh* m : Meshes(model)) found += !(m->flags & 16);
    EXPECT_EQ(found, 3);
    for (const auto& e : elements) {
        const BASIC3D_Mesh* m = model.GetMeshByKey(e.key);
        ASSERT_NE(m, nullptr) << e.key;
        EXPECT_EQ(std::string(m->name), "SCENE ELEMENT " + std::to_string(e.key - 1666));
        EXPECT_NEAR(vsub(m->object->Coo, e.at).Norme(), 0, 1e-5f) << e.key;
        EXPECT_EQ(m->object->nFaces, 1);
    }
    // The full scene holds each copy where its element stands.
    std::vector<float> xs;
    for (int i = 0; i < Full()->object->nVertices; i++) xs.push_back(Full()->object->Vertices[i].Stok.x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{0, 0, 0, 0, 1, 1, 2, 2, 3}));
    // Without any node showing it, the mesh is placed once.
    model.Free();
    WriteText("tri.gltf", TriangleDocument("[]"));
    GLTF_Load("tri.gltf", &model);
    ASSERT_NE(Full(), nullptr);
    EXPECT_EQ(Full()->object->nFaces, 1);
    EXPECT_NE(model.GetMeshByKey(1666), nullptr);
}

namespace {

// A skinned triangle: node 0 (joint 0, the skeleton) holds node 1 (joint 1, at x = 1) and node 2
// (the mesh, skin 0); every vertex follows joint 1. `animations` gives, per animation, its key
// count and duration: node 1's translation runs from x = 1 to x = 1 + duration along it.
std::string SkinnedDocument(const std::vector<std::pair<int, float>>& animations, std::string& bin) {
    bin.clear();
    auto floats = [&](std::initializer_list<float> v) {
        for (float f : v) bin.append(reinterpret_cast<const char*>(&f), 4);
    };
    floats({0, 0, 0, 1, 0, 0, 0, 1, 0});              // positions, 0..36
    for (int i = 0; i < 3; i++) bin += std::string("\1\0\0\0", 4);  // joints (ubyte), 36..48
    floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});     // weights, 48..96
    floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1});  // 96..224
    std::string accessors = R"({"bufferView":0,"byteOffset":0,"componentType":5126,"count":3,"type":"VEC3"},
{"bufferView":0,"byteOffset":36,"componentType":5121,"count":3,"type":"VEC4"},
{"bufferView":0,"byteOffset":48,"componentType":5126,"count":3,"type":"VEC4"},
{"bufferView":0,"byteOffset":96,"componentType":5126,"count":2,"type":"MAT4"})";
    std::string anims;
    for (size_t a = 0; a < animations.size(); a++) {
        const int n = animations[a].first;
        const float d = animations[a].second;
        const int times = (int)bin.size();
        for (int k = 0; k < n; k++) floats({d * (float)k / (float)(n - 1)});
        const int values = (int)bin.size();
        for (int k = 0; k < n; k++) floats({1 + d * (float)k / (float)(n - 1), 0, 0});
        const int at = 4 + 2 * (int)a;
        accessors += ",{\"bufferView\":0,\"byteOffset\":" + std::to_string(times) +
                     ",\"componentType\":5126,\"count\":" + std::to_string(n) + ",\"type\":\"SCALAR\"}";
        accessors += ",{\"bufferView\":0,\"byteOffset\":" + std::to_string(values) +
                     ",\"componentType\":5126,\"count\":" + std::to_string(n) + ",\"type\":\"VEC3\"}";
        anims += std::string(a ? "," : "") + R"({"channels":[{"sampler":0,"target":{"node":1,"path":"translation"}}],"samplers":[{"input":)" +
                 std::to_string(at) + ",\"output\":" + std::to_string(at + 1) + "}]}";
    }
    return R"({"asset":{"version":"2.0"},"buffers":[{"uri":"skin.bin","byteLength":)" + std::to_string(bin.size()) +
           R"(}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" + std::to_string(bin.size()) + R"(}],
"accessors":[)" + accessors + R"(],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2}}]}],
"nodes":[{"name":"hip","children":[1,2]},{"name":"arm","translation":[1,0,0]},{"mesh":0,"skin":0}],
"skins":[{"joints":[0,1],"skeleton":0,"inverseBindMatrices":3}])" +
           (anims.empty() ? "" : ",\"animations\":[" + anims + "]") + "}";
}

}  // namespace

// Skinned, animated documents other programs wrote: the "SKIN(...)" meshes hold assimp's
// triangles and carry keyed bone trees; bones are joint numbers and weights come largest first.
TEST_F(Gltf, SkinnedRealDocuments) {
    const std::string fbx = "/usr/share/assimp/models/FBX/";
    std::vector<std::string> docs;
    for (const char* name : {"huesitos", "animation_with_skeleton"}) {
        const std::string out = std::string(name) + ".gltf";
        ASSERT_EQ(std::system(("assimp export " + fbx + name + ".fbx " + out + " -fgltf2 > /dev/null 2>&1").c_str()), 0);
        docs.push_back(out);
    }
    std::filesystem::remove_all("simple_skin");
    std::filesystem::copy(GLTF_DIR + "simple_skin", "simple_skin", std::filesystem::copy_options::recursive);
    ASSERT_EQ(std::system("gltfpack -noq -i simple_skin/simple_skin.gltf -o packed_skin.gltf > /dev/null 2>&1"), 0);
    docs.push_back("packed_skin.gltf");
    for (const std::string& doc : docs) {
        SCOPED_TRACE(doc);
        model.Free();
        GLTF_Load(doc.c_str(), &model);
        int faces = 0, trees = 0;
        for (BASIC3D_Mesh* m : Meshes(model)) {
            if (m->flags & 16) continue;
            faces += m->object->nFaces;
            if (std::strncmp(m->name, "SKIN(", 5) != 0) continue;
            ASSERT_NE(m->tree, nullptr);
            ASSERT_NE(m->tree->Root, nullptr);
            trees++;
            int nodes = 0;
            m->tree->GetNbEntries(m->tree->Root, &nodes);
            EXPECT_GT(nodes, 1);
            for (int i = 0; i < m->object->nVertices; i++) {
                const CVertex& v = m->object->Vertices[i];
                EXPECT_GE(v.Weights[0], v.Weights[1]);
                EXPECT_TRUE(v.Bones[0] < MESH_NODES && m->nodes[v.Bones[0]]) << v.Bones[0];
            }
        }
        EXPECT_EQ(faces, (int)AssimpTriangles(doc).faces.size());
        EXPECT_GE(trees, 1);
    }
}

// Frames: one animation of 300 keys gives 256; two of 10 and 20 keys give 10 then 20; three of
// 1, 2 and 4 seconds give 12, 24 and 48. The key after the last frame stays unset.
TEST_F(Gltf, AnimationFrames) {
    const struct {
        std::vector<std::pair<int, float>> animations;
        std::vector<int> starts;  // first key of each animation, then the total
    } cases[] = {
        {{{300, 2.0f}}, {0, 256}},
        {{{10, 1.0f}, {20, 1.0f}}, {0, 10, 30}},
        {{{5, 1.0f}, {5, 2.0f}, {5, 4.0f}}, {0, 12, 36, 84}},
        {{}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animations.size());
        std::string bin;
        WriteText("skin.gltf", SkinnedDocument(c.animations, bin));
        WriteText("skin.bin", bin);
        model.Free();
        GLTF_Load("skin.gltf", &model);
        const BASIC3D_Mesh* m = model.GetMeshByKey(0);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->name, "SKIN(skin_0)");
        ASSERT_NE(m->tree, nullptr);
        ASSERT_NE(m->tree->Root, nullptr);
        ASSERT_EQ(m->tree->Root->NbSons, 1);
        const CNode* arm = m->tree->Root->Sons[0];
        EXPECT_STREQ(arm->Name, "arm");
        EXPECT_NEAR(arm->Pivot.x, 1.0f, 1e-5f);
        EXPECT_EQ(m->object->Vertices[0].Bones[0], 1);
        // Each animation starts at its rest place and moves on; past the total nothing is set.
        for (size_t a = 0; a + 1 < c.starts.size(); a++) {
            EXPECT_NEAR(arm->KeyTranslation[c.starts[a]].x, 0.0f, 1e-4f) << a;
            EXPECT_GT(arm->KeyTranslation[c.starts[a + 1] - 1].x, 0.5f) << a;
        }
        EXPECT_EQ(arm->KeyTranslation[c.starts.back()].x, 0.0f);
        EXPECT_EQ(arm->KeyTranslation[c.starts.back()].y, 0.0f);
    }
}

// Animated nodes without skins: every node becomes a joint of one tree, the mesh "SCENE(...)"
// holds the primitives placed by their nodes, each vertex following its mesh's node.
TEST_F(Gltf, AnimatedWithoutSkins) {
    std::string bin;
    std::string doc = SkinnedDocument({{10, 1.0f}}, bin);
    doc.replace(doc.find(",\"skin\":0"), 9, "");
    doc.erase(doc.find(",\n\"skins\""), doc.find(",\"animations\"") - doc.find(",\n\"skins\""));
    // The mesh hangs under the animated node.
    doc.replace(doc.find("{\"name\":\"arm\",\"translation\":[1,0,0]}"), 36, "{\"name\":\"arm\",\"translation\":[1,0,0],\"children\":[2]}");
    doc.replace(doc.find("\"children\":[1,2]"), 16, "\"children\":[1]");
    WriteText("scene.gltf", doc);
    WriteText("skin.bin", bin);
    GLTF_Load("scene.gltf", &model);
    EXPECT_EQ(Full(), nullptr);
    const BASIC3D_Mesh* m = model.GetMeshByKey(0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->name, "SCENE(scene_0)");
    ASSERT_EQ(m->object->nFaces, 1);
    EXPECT_NEAR(m->object->Vertices[1].Stok.x, 2.0f, 1e-5f);  // (1, 0, 0) under the arm at x = 1
    ASSERT_NE(m->tree, nullptr);
    ASSERT_NE(m->tree->Root, nullptr);
    ASSERT_EQ(m->tree->Root->NbSons, 1);
    const CNode* arm = m->tree->Root->Sons[0];
    // The vertices follow the mesh's node, a joint below the arm.
    ASSERT_EQ(arm->NbSons, 1);
    EXPECT_EQ(m->object->Vertices[0].Bones[0], arm->Sons[0]->Id);
    EXPECT_GT(arm->KeyTranslation[9].x, 0.5f);
    EXPECT_EQ(arm->KeyTranslation[10].x, 0.0f);
}

// Skin counts and joint lists: up to 32 skins are built (33 make none); a skin of 129 joints
// is said and built all the same.
TEST_F(Gltf, SkinLimits) {
    const struct {
        int skins, joints;
        bool built, said;
    } cases[] = {{32, 2, true, false}, {33, 2, false, false}, {1, 129, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.skins) + " skins of " + std::to_string(c.joints) + " joints");
        std::string bin;
        std::string doc = SkinnedDocument({}, bin);
        std::string joints = "0,1";
        for (int k = 2; k < c.joints; k++) joints += "," + std::to_string(k % 2);
        const std::string one = "{\"joints\":[" + joints + "],\"skeleton\":0,\"inverseBindMatrices\":3}";
        std::string all = one;
        for (int k = 1; k < c.skins; k++) all += "," + one;
        const size_t at = doc.find("\"skins\":[") + 9;
        doc.replace(at, doc.find(']', doc.find(']', at) + 1) - at, all);
        WriteText("limits.gltf", doc);
        WriteText("skin.bin", bin);
        ShowRecorder shown;
        model.Free();
        GLTF_Load("limits.gltf", &model);
        const BASIC3D_Mesh* m = model.GetMeshByKey(0);
        EXPECT_EQ(m != nullptr && m->tree != nullptr, c.built);
        EXPECT_EQ(std::count(ShownLines().begin(), ShownLines().end(),
                             "Skins of this file contains skin with more than 128 nodes."),
                  c.said ? 1 : 0);
    }
}

// A skeleton that is no joint roots the tree at the first joint below it; joint entries of node
// 1,024 or more are left out of the list.
TEST_F(Gltf, SkinRoots) {
    const struct {
        const char* joints;
        const char* root;
        int nodes;
    } cases[] = {{"[1]", "arm", 1}, {"[0,1,5000]", "hip", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joints);
        std::string bin;
        std::string doc = SkinnedDocument({}, bin);
        doc.replace(doc.find("\"joints\":[0,1]") + 9, 5, c.joints);
        WriteText("roots.gltf", doc);
        WriteText("skin.bin", bin);
        model.Free();
        GLTF_Load("roots.gltf", &model);
        const BASIC3D_Mesh* m = model.GetMeshByKey(0);
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(m->tree && m->tree->Root);
        EXPECT_STREQ(m->tree->Root->Name, c.root);
        int nodes = 0;
        m->tree->GetNbEntries(m->tree->Root, &nodes);
        EXPECT_EQ(nodes, c.nodes);
    }
}

// A document of two primitives of one grid of 200 x 200 quads (40,401 vertices and 80,000
// triangles each, with texture coordinates): records of that many faces and vertices are written
// past the caches, those of the second primitive from a vertex whose record is not 16-byte
// aligned. Every byte of every record of the full scene (placed: y and z turned) and of both
// elements (as read) is what the reader writes for a small mesh.
TEST_F(Gltf, LargeMeshRecords) {
    const int N = 200, W = N + 1, NV = W * W, NF = 2 * N * N;
    std::string bin;
    auto put = [&bin](const void* p, size_t n) { bin.append(static_cast<const char*>(p), n); };
    for (int z = 0; z < W; z++)
        for (int x = 0; x < W; x++) {
            const float p[3] = {(float)x, 0.0f, (float)z};
            put(p, sizeof p);
        }
    for (int z = 0; z < W; z++)
        for (int x = 0; x < W; x++) {
            const float t[2] = {(float)x / N, (float)z / N};
            put(t, sizeof t);
        }
    auto corners = [W](int f, uint32_t c[3]) {
        const int x = f / 2 % N, z = f / 2 / N;
        const uint32_t a = z * W + x, b = a + 1, cc = a + W, d = a + W + 1;
        const uint32_t t[2][3] = {{a, b, cc}, {cc, b, d}};
        std::memcpy(c, t[f % 2], sizeof t[0]);
    };
    for (int f = 0; f < NF; f++) {
        uint32_t c[3];
        corners(f, c);
        put(c, sizeof c);
    }
    WriteText("grid.bin", bin);
    const size_t posBytes = (size_t)NV * 12, uvBytes = (size_t)NV * 8, idxBytes = (size_t)NF * 12;
    const std::string primitive = R"({"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2})";
    WriteText("grid.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":"grid.bin","byteLength":)" +
                               std::to_string(bin.size()) + R"(}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" +
                               std::to_string(posBytes) + R"(},{"buffer":0,"byteOffset":)" + std::to_string(posBytes) +
                               R"(,"byteLength":)" + std::to_string(uvBytes) + R"(},{"buffer":0,"byteOffset":)" +
                               std::to_string(posBytes + uvBytes) + R"(,"byteLength":)" + std::to_string(idxBytes) +
                               R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":)" + std::to_string(NV) +
                               R"(,"type":"VEC3"},{"bufferView":1,"componentType":5126,"count":)" + std::to_string(NV) +
                               R"(,"type":"VEC2"},{"bufferView":2,"componentType":5125,"count":)" + std::to_string(3 * NF) +
                               R"(,"type":"SCALAR"}],"meshes":[{"primitives":[)" + primitive + "," + primitive +
                               R"(]}],"nodes":[{"mesh":0}]})");
    GLTF_Load("grid.gltf", &model);
    const struct {
        int key, parts;
        bool placed;
    } objects[] = {{666, 2, true}, {1666, 1, false}, {1667, 1, false}};
    for (const auto& c : objects) {
        SCOPED_TRACE(c.key);
        const BASIC3D_Mesh* m = model.GetMeshByKey(c.key);
        ASSERT_TRUE(m && m->object);
        const CObject3D* o = m->object;
        ASSERT_EQ(o->nVertices, c.parts * NV);
        ASSERT_EQ(o->nFaces, c.parts * NF);
        const float up = c.placed ? -1.0f : 1.0f;
        int badVertex = -1, badFace = -1, badNormal = -1;
        for (int i = 0; i < o->nVertices && badVertex < 0; i++) {
            const CVertex& v = o->Vertices[i];
            const int x = i % NV % W, z = i % NV / W;
            CVertex e;
            std::memset(static_cast<void*>(&e), 0, sizeof e);
            e.Stok2.Init((float)x, 0.0f, (float)z);
            // Positions and normals by value (a turned 0 may be -0), every other byte as it stands.
            if (v.Stok.x != (float)x || v.Stok.y != 0 || v.Stok.z != (c.placed ? -(float)z : (float)z)) badVertex = i;
            e.Stok = v.Stok;
            e.Norm = v.Norm;
            e.Map.Init((float)x / N, 1.0f - (float)z / N);
            e.Diffuse.Init(1, 1, 1, 1);
            if (std::memcmp(&e, &v, sizeof e) != 0) badVertex = i;
            if (v.Norm.x != 0 || std::fabs(v.Norm.y - up) > 1e-6f || v.Norm.z != 0) badNormal = i;
        }
        for (int f = 0; f < o->nFaces && badFace < 0; f++) {
            const CFace& g = o->Faces[f];
            uint32_t k[3];
            corners(f % NF, k);
            const int base = f / NF * NV;
            CFace e;
            WriteFaceRecord(e, base + (int)k[0], base + (int)k[1], base + (int)k[2], o->Vertices, g.Norm, o->Faces[0].nT);
            if (std::memcmp(&e, &g, sizeof e) != 0 || g.Norm.x != 0 || g.Norm.y != up || g.Norm.z != 0) badFace = f;
        }
        EXPECT_EQ(badVertex, -1);
        EXPECT_EQ(badNormal, -1);
        EXPECT_EQ(badFace, -1);
    }
}

namespace {

// Every mesh of a model as bytes: its name, flags and place, its object's name and place and every
// vertex and face record (a face's corner addresses as vertex numbers) and morph key.
std::vector<std::string> Records(BASIC3D& model) {
    std::vector<std::string> all;
    for (BASIC3D_Mesh* m : Meshes(model)) {
        std::string r = std::string(m->name) + "\n";
        auto put = [&r](const void* p, size_t n) { r.append(static_cast<const char*>(p), n); };
        put(&m->flags, sizeof m->flags);
        put(&m->position, sizeof m->position);
        const CObject3D* o = m->object;
        if (o) {
            put(o->Name, sizeof o->Name);
            put(&o->Coo, sizeof o->Coo);
            put(&o->Rot, sizeof o->Rot);
            put(o->Vertices, sizeof(CVertex) * (size_t)o->nVertices);
            for (int f = 0; f < o->nFaces; f++) {
                CFace g = o->Faces[f];
                const long long at[3] = {g.p0 - o->Vertices, g.p1 - o->Vertices, g.p2 - o->Vertices};
                g.p0 = g.p1 = g.p2 = nullptr;
                put(&g, sizeof g);
                put(at, sizeof at);
            }
            for (int k = 0; k < o->nKeys; k++)
                if (o->Keys[k]) put(o->Keys[k], sizeof(float) * 6 * (size_t)o->nVertices);
        }
        all.push_back(r);
    }
    return all;
}

// A scene of three primitives: a bumpy grid of 64 x 64 quads with texture coordinates and float
// colours, the grid again with byte colours (three, normalised) and no mapping, and a fan of
// needles (faces whose first corner, or first two, are too sharp to decide their normal); the
// first shown as read, moved, turned, scaled, mirrored and turned by signs, the other two as read,
// moved and turned: over 4 MB of records, whose elements a second thread builds beside the whole
// when the process has a second processor.
std::string WriteSharedScene() {
    const int N = 64, W = N + 1, NV = W * W, NF = 2 * N * N, NEEDLES = 300;
    std::string bin;
    std::vector<std::pair<size_t, size_t>> views;  // offset, length
    auto view = [&](const std::string& bytes) {
        while (bin.size() % 4) bin.push_back(0);
        views.emplace_back(bin.size(), bytes.size());
        bin += bytes;
    };
    auto floats = [](const std::vector<float>& v) { return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4); };
    std::vector<float> pos, uv, col;
    std::string bytes;
    for (int z = 0; z < W; z++)
        for (int x = 0; x < W; x++) {
            pos.insert(pos.end(), {(float)x, std::sin(0.3f * x) * std::cos(0.2f * z), (float)z});
            uv.insert(uv.end(), {(float)x / N, (float)z / N});
            col.insert(col.end(), {(float)x / N, (float)z / N, 0.5f, 0.25f});
            bytes.append({(char)(x * 3), (char)(z * 3), (char)200});
        }
    std::vector<uint32_t> idx;
    for (int z = 0; z < N; z++)
        for (int x = 0; x < N; x++) {
            const uint32_t a = z * W + x, b = a + 1, c = a + W, d = c + 1;
            idx.insert(idx.end(), {a, b, c, c, b, d});
        }
    std::vector<float> needle = {0, 0, 0};
    std::vector<uint32_t> fan;
    for (int k = 0; k < NEEDLES; k++) {
        const float t = 0.01f * k, h = k % 3 == 0 ? 0.0034907f : k % 3 == 1 ? 1e-3f : 0.5f;
        needle.insert(needle.end(), {std::cos(t), h, std::sin(t)});
        if (k > 0) fan.insert(fan.end(), {0, (uint32_t)k, (uint32_t)k + 1});
    }
    view(floats(pos));
    view(floats(uv));
    view(floats(col));
    view(bytes);
    view(std::string(reinterpret_cast<const char*>(idx.data()), idx.size() * 4));
    view(floats(needle));
    view(std::string(reinterpret_cast<const char*>(fan.data()), fan.size() * 4));
    std::string v = "[", a = "[";
    for (size_t i = 0; i < views.size(); i++)
        v += std::string(i ? "," : "") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(views[i].first) +
             ",\"byteLength\":" + std::to_string(views[i].second) + "}";
    const std::string accessors[] = {
        "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(NV) + ",\"type\":\"VEC3\"}",
        "{\"bufferView\":1,\"componentType\":5126,\"count\":" + std::to_string(NV) + ",\"type\":\"VEC2\"}",
        "{\"bufferView\":2,\"componentType\":5126,\"count\":" + std::to_string(NV) + ",\"type\":\"VEC4\"}",
        "{\"bufferView\":3,\"componentType\":5121,\"normalized\":true,\"count\":" + std::to_string(NV) + ",\"type\":\"VEC3\"}",
        "{\"bufferView\":4,\"componentType\":5125,\"count\":" + std::to_string(3 * NF) + ",\"type\":\"SCALAR\"}",
        "{\"bufferView\":5,\"componentType\":5126,\"count\":" + std::to_string(NEEDLES + 1) + ",\"type\":\"VEC3\"}",
        "{\"bufferView\":6,\"componentType\":5125,\"count\":" + std::to_string(fan.size()) + ",\"type\":\"SCALAR\"}"};
    for (size_t i = 0; i < 7; i++) a += std::string(i ? "," : "") + accessors[i];
    WriteText("shared.bin", bin);
    const std::string doc = R"({"asset":{"version":"2.0"},"buffers":[{"uri":"shared.bin","byteLength":)" +
                            std::to_string(bin.size()) + "}],\"bufferViews\":" + v + "],\"accessors\":" + a + R"(],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1,"COLOR_0":2},"indices":4}]},
{"primitives":[{"attributes":{"POSITION":0,"COLOR_0":3},"indices":4},{"attributes":{"POSITION":5},"indices":6}]}],
"nodes":[{"mesh":0},{"mesh":0,"translation":[70,0,0]},{"mesh":0,"rotation":[0,0.38268343,0,0.92387953]},
{"mesh":0,"scale":[2,2,2]},{"mesh":0,"scale":[-1,1,1]},{"mesh":0,"rotation":[1,0,0,0]},
{"mesh":1},{"mesh":1,"translation":[0,5,0]},{"mesh":1,"rotation":[0.2,0.3,0.1,0.92736185]}]})";
    WriteText("shared.gltf", doc);
    return "shared.gltf";
}

}  // namespace

// A large scene read on one processor and on those the process has (its elements and whole then
// made by two threads) gives the same records, read after read and with either stores of its
// vertex records past the caches; the elements of copies that stay as read hold the same records
// as their first copy's (made from them), each its own.
TEST_F(Gltf, SharedSceneOnOneProcessorOrMore) {
    const std::string path = WriteSharedScene();
    OneProcessor one;
    ASSERT_TRUE(one.held);
    GLTF_Load(path.c_str(), &model);
    ASSERT_TRUE(one.release());
    const std::vector<std::string> alone = Records(model);
    ASSERT_EQ(alone.size(), 1u + 6 + 3 * 2);  // the whole, one element per use and primitive
    for (int round = 0; round < 3; round++) {
        model.Free();
        GLTF_Load(path.c_str(), &model);
        EXPECT_TRUE(Records(model) == alone) << "round " << round << " on " << one.count << " processors";
    }
    // The 16-byte stores past the caches of a processor without AVX-512 give the same records.
    GLTF_WIDE_STORES = false;
    model.Free();
    GLTF_Load(path.c_str(), &model);
    GLTF_WIDE_STORES = true;
    EXPECT_TRUE(Records(model) == alone) << "16-byte stores";
    // Copies of the grid that stay as read (moved, turned, turned by signs: numbered after the
    // three primitives, 3, 4 and 7) hold the first copy's records (element 0), their places apart.
    const CObject3D* first = model.GetMeshByKey(1666)->object;
    for (int key : {1669, 1670, 1673}) {
        SCOPED_TRACE(key);
        const BASIC3D_Mesh* m = model.GetMeshByKey(key);
        ASSERT_TRUE(m && m->object);
        const CObject3D* o = m->object;
        ASSERT_EQ(o->nVertices, first->nVertices);
        ASSERT_EQ(o->nFaces, first->nFaces);
        EXPECT_EQ(std::memcmp(o->Vertices, first->Vertices, sizeof(CVertex) * (size_t)o->nVertices), 0);
        int bad = -1;
        for (int f = 0; f < o->nFaces && bad < 0; f++) {
            const CFace &g = o->Faces[f], &h = first->Faces[f];
            if (g.v0 != h.v0 || g.v1 != h.v1 || g.v2 != h.v2 || std::memcmp(&g.Norm, &h.Norm, sizeof g.Norm) != 0 ||
                g.p0 != o->Vertices + g.v0 || g.p1 != o->Vertices + g.v1 || g.p2 != o->Vertices + g.v2)
                bad = f;
        }
        EXPECT_EQ(bad, -1);
    }
}
