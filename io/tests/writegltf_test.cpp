// glTF export: every written document is checked by other programs (python's JSON parser, the
// Khronos validator, tinygltf, gltfpack, Debian's assimp) and read back by our own reader;
// refusals keep old files.
#include "io/tests/gltfvalidator.h"
#include "iofixtures.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "io/exportfile.h"
#include "io/readers.h"

#if KESTOMAR_TINYGLTF
#include <tiny_gltf.h>
#endif

using namespace iofix;

namespace {

struct GltfExport : ::testing::Test {
    ShowRecorder recorder;
    void TearDown() override { KEYFRAMER_KEYNUM = 0; }
};

std::unique_ptr<CObject3D, void (*)(CObject3D*)> TexturedCube(const std::vector<int>& textures) {
    CObject3D* o = new CObject3D;
    o->Cube(1, 1, 1);
    for (int k = 0; k < o->nFaces; k++) o->Faces[k].nT = (short)textures[(size_t)k % textures.size()];
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.Map.Init(0.25f, 0.75f);
        const bool upper = v.Stok.y > 0;
        v.Bones[0] = upper ? 2 : 0;
        v.Bones[1] = 0;
        v.Bones[2] = v.Bones[3] = 0;
        v.Weights[0] = upper ? 0.7f : 1.0f;
        v.Weights[1] = upper ? 0.3f : 0.0f;
        v.Weights[2] = v.Weights[3] = 0;
    }
    return {o, [](CObject3D* x) {
                x->Free();
                delete x;
            }};
}

using TreePtr = std::unique_ptr<CTree, void (*)(CTree*)>;
TreePtr OwnedTree(CTree* t) { return TreePtr(t, FreeTree); }

// A root (id 0) with two children (ids 1 and 2); bone 2 is keyed along x.
TreePtr Tree() {
    auto t = OwnedTree(new CTree);
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    for (int id : {1, 2}) {
        CNode* n = new CNode(t->Root, id);
        t->Root->Add(n);
        n->SetPivot(0, (float)id, 0);
        if (id == 2)
            for (int k = 0; k < NODE_KEYS; k++) n->KeyTranslation[k].Init(0.1f * (float)k, 0, 0);
    }
    return t;
}

std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Python's JSON parser accepts every document (one interpreter for all: it starts slowly), and
// the Khronos validator finds no error in any.
void JsonParses(const std::vector<std::string>& docs) {
    std::string files;
    for (const std::string& d : docs) files += " '" + d + "'";
    EXPECT_EQ(std::system(("/usr/bin/python3 -c 'import json, sys\nfor f in sys.argv[1:]: json.load(open(f))'" + files).c_str()), 0);
    EXPECT_EQ(gltfcheck::Errors(docs), "");
}

// What other programs say of a written document: all must accept it.
void CheckedByOthers(const std::string& doc) {
    EXPECT_EQ(std::system(("gltfpack -noq -i '" + doc + "' -o '" + doc + ".glb' > /dev/null 2>&1").c_str()), 0);
#if KESTOMAR_TINYGLTF
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    EXPECT_TRUE(loader.LoadASCIIFromFile(&model, &error, &warning, doc));
    EXPECT_EQ(error, "");
    EXPECT_EQ(warning, "");
#endif
}

// The byteStride values of a document's buffer views, in order.
std::vector<int> Strides(const std::string& text) {
    std::vector<int> strides;
    const std::string key = "\"byteStride\": ";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1))
        strides.push_back(std::atoi(text.c_str() + at + key.size()));
    return strides;
}

// The triangles our reader finds, each once (skinned meshes and scene elements), and whether
// the skinned ones got bone trees.
int ReadBackTriangles(const std::string& doc, bool* trees = nullptr) {
    BASIC3D model;
    GLTF_Load(doc.c_str(), &model);
    int n = 0;
    for (BASIC3D_Mesh* m : Meshes(model)) {
        if (m->flags & 16) continue;
        n += m->object->nFaces;
        if (trees && std::strncmp(m->name, "SKIN(", 5) == 0) *trees = m->tree && m->tree->Root;
    }
    model.Free();
    return n;
}

}  // namespace

// Meshes split by texture number in increasing order, read back by us and by others; skinned
// exports with and without keys carry assimp's joints and animation.
TEST_F(GltfExport, DocumentsOthersRead) {
    const struct {
        const char* what;
        std::vector<int> textures;
        bool tree;
        int keys;
        int meshes;
    } cases[] = {
        {"one texture", {5}, false, 0, 1},
        {"textures 7 and 2", {7, 2}, false, 0, 2},
        {"skinned, no keys", {3}, true, 0, 1},
        {"skinned, 10 keys", {7, 2}, true, 10, 2},
    };
    std::vector<std::string> docs;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "car" + std::to_string(docs.size());
        std::filesystem::remove_all(folder);
        auto o = TexturedCube(c.textures);
        auto tree = c.tree ? Tree() : OwnedTree(nullptr);
        KEYFRAMER_KEYNUM = c.keys;
        ASSERT_TRUE(SaveGLTF((folder + ".gltf").c_str(), o.get(), tree.get()));
        const std::string doc = folder + "/scene.gltf";
        docs.push_back(doc);
        ASSERT_TRUE(std::filesystem::exists(folder + "/scene.bin"));
        for (int k = 0; k < c.meshes; k++)
            EXPECT_TRUE(std::filesystem::exists(folder + "/textures/diffuse" + std::to_string(k) + ".png"));
        CheckedByOthers(doc);
        EXPECT_EQ((int)AssimpTriangles(doc).faces.size(), 12);
        bool trees = false;
        EXPECT_EQ(ReadBackTriangles(doc, &trees), 12);
        EXPECT_EQ(trees, c.tree);
        const std::string text = Text(doc);
        // The vertex views every mesh's accessors share give their element sizes: positions,
        // mapping, then joints and weights of skinned documents (the index view has none).
        EXPECT_EQ(Strides(text), c.tree ? std::vector<int>({12, 8, 8, 16}) : std::vector<int>({12, 8}));
        EXPECT_EQ(text.find("\"topo" + std::to_string(c.meshes) + "\""), std::string::npos);
        EXPECT_NE(text.find("\"name\": \"topo" + std::to_string(c.meshes - 1) + "\""), std::string::npos);
        if (c.tree) {
            const AssimpInfo counts = AssimpInfoOf(doc);
            // The joints of each mesh's skin: the bones that move it (bone 1, moving no vertex, is a
            // node of the tree and no joint).
            EXPECT_EQ(counts.bones, 2 * c.meshes);
            EXPECT_EQ(counts.animations, c.keys > 0 ? 1 : 0);
            EXPECT_NE(text.find("\"joints\": [\n\t\t\t\t1,\n\t\t\t\t3\n"), std::string::npos);
            EXPECT_NE(text.find("\"children\": [ 2, 3 ]"), std::string::npos);
        }
        if (c.keys == 10) {
            EXPECT_NE(text.find("\"max\": [ 1 ]"), std::string::npos);
        }
        if (c.textures.size() == 2 && !c.tree) {
            // Mesh 0 holds texture 2's faces: its picture is slot 2's.
            EXPECT_NE(text.find("\"children\":[\n\t\t\t\t1,\n\t\t\t\t2\n"), std::string::npos);
        }
    }
    JsonParses(docs);
    // Mapping (0.25, 0.75) is written as it is (glTF's rows run top first, as the scene's) and
    // read back as the other readers give v, from the bottom (the texture set-up turns it).
    BASIC3D model;
    GLTF_Load(docs.back().c_str(), &model);
    ASSERT_FALSE(Meshes(model).empty());
    EXPECT_NEAR(Meshes(model)[0]->object->Vertices[0].Map.x, 0.25f, 1e-6f);
    EXPECT_NEAR(Meshes(model)[0]->object->Vertices[0].Map.y, 0.25f, 1e-6f);
    model.Free();
}

// A faceless object and a title that needs escaping still give valid documents.
TEST_F(GltfExport, EdgeDocuments) {
    auto empty = std::unique_ptr<CObject3D>(new CObject3D);
    empty->Init(3, 0);
    std::memset(static_cast<void*>(empty->Vertices), 0, sizeof(CVertex) * 3);
    std::filesystem::remove_all("faceless");
    ASSERT_TRUE(SaveGLTF("faceless.gltf", empty.get(), nullptr));
    CheckedByOthers("faceless/scene.gltf");
    EXPECT_FALSE(std::filesystem::exists("faceless/scene.bin"));
    empty->Free();
    auto o = TexturedCube({0});
    std::filesystem::remove_all("say \"hi\"");
    ASSERT_TRUE(SaveGLTF("say \"hi\".gltf", o.get(), nullptr));
    JsonParses({"faceless/scene.gltf", "say \"hi\"/scene.gltf"});
}

// Refusals say why and keep the files of the last good export.
TEST_F(GltfExport, Refusals) {
    std::filesystem::remove_all("kept");
    auto good = TexturedCube({1});
    ASSERT_TRUE(SaveGLTF("kept.gltf", good.get(), nullptr));
    const std::string before = Text("kept/scene.gltf");
    const struct {
        const char* what;
        int texture;
        int bones;
        const char* path;
        const char* message;
    } cases[] = {
        {"texture 448", 448, 0, "kept.gltf", "names texture 448, outside 0 to 447"},
        {"texture -1", -1, 0, "kept.gltf", "names texture -1, outside 0 to 447"},
        {"1,025 bones", 0, 1025, "kept.gltf", "more than 1024 nodes"},
        {"a folder that cannot be made", 0, 0, "no/such/folder/x.gltf", "cannot be made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShownLines().clear();
        auto o = TexturedCube({c.texture});
        auto tree = OwnedTree(nullptr);
        if (c.bones) {
            tree = OwnedTree(new CTree);
            tree->MakeEmpty();
            tree->Root = new CNode(nullptr, 0);
            CNode* at = tree->Root;
            for (int id = 1; id < c.bones; id++) {
                CNode* n = new CNode(at, id);
                at->Add(n);
                at = n;
            }
        }
        EXPECT_FALSE(SaveGLTF(c.path, o.get(), tree.get()));
        ASSERT_EQ(ShownLines().size(), 1u);
        EXPECT_NE(ShownLines()[0].find(c.message), std::string::npos) << ShownLines()[0];
        EXPECT_EQ(Text("kept/scene.gltf"), before);
    }
}
