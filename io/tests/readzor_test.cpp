// Scene files read as models: a temporary scene filled in memory becomes meshes, textures and
// materials; the readers' temporary scene and its lifetime.
#include "iofixtures.h"

#include "animation/bones/tree.h"
#include "io/readers.h"
#include "io/importstages.h"
#include "io/readzor.h"
#include "scene/zor.h"

#include <memory>

using namespace iofix;

namespace {

CObject3D* Named(const char* name, float x) {
    CObject3D* o = Cube();
    std::snprintf(o->Name, sizeof o->Name, "%s", name);
    o->Coo.Init(x, 0, 0);
    o->Rot.Init(0, 0, 30);
    return o;
}

// A scene of two world objects (the first with a bone tree) and one added object with a morph
// key and a second mesh; texture slots 0 and 5 in use.
struct SceneAsModel : ::testing::Test {
    std::unique_ptr<ZOR> scene{new ZOR};
    BASIC3D model;
    CTree* tree = new CTree;
    void SetUp() override {
        tree->MakeEmpty();
        scene->WorldObjects[0] = Named("arm", 1);
        scene->WorldObjects[1] = Named("my box.01", 2);
        scene->WorldTrees[0] = tree;
        scene->NbWorldObjects = 2;
        CObject3D* blob = Named("blob", 3);
        blob->Keys[0] = new float[(size_t)blob->nVertices * 6]();
        blob->nKeys = 1;
        blob->Child2 = Cube();
        scene->AddedObjects[0] = blob;
        scene->NbAddedObjects = 1;
        scene->Textures[0].used = 1;
        scene->Textures[5].used = 1;
    }
    void TearDown() override {
        model.Free();
        scene->Textures[0].used = scene->Textures[5].used = 0;
        scene->Clean();
    }
};

}  // namespace

TEST_F(SceneAsModel, MeshesTexturesAndTrees) {
    ZOR_AddSceneMeshes(scene.get(), &model, false);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 3u);
    const char* names[] = {"arm_T0", "mybox01_1", "blob_M0"};
    int key = 0;
    for (CMapElement<int, BASIC3D_Mesh>* e = model.meshes.first; e; e = e->next, key++) {
        EXPECT_EQ(e->key, key);
        EXPECT_STREQ(e->data.name, names[key]);
        EXPECT_EQ(e->data.object->nFaces, 12);
        EXPECT_EQ(e->data.object->Coo.x, (float)(key + 1));  // the object's own placement
        EXPECT_EQ(e->data.object->Rot.z, 30.0f);
    }
    // The tree moved to its mesh.
    EXPECT_EQ(all[0]->tree, tree);
    EXPECT_EQ(scene->WorldTrees[0], nullptr);
    // The added object's copy: status 2, its own copy of the second mesh.
    const CObject3D& blob = *all[2]->object;
    EXPECT_EQ(blob.Status, 2);
    ASSERT_NE(blob.Child2, nullptr);
    EXPECT_NE(blob.Child2, scene->AddedObjects[0]->Child2);
    EXPECT_EQ(blob.Child2->nFaces, 12);
    std::vector<std::pair<int, std::string>> textures;
    for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext()) textures.emplace_back(t->id, t->name);
    EXPECT_EQ(textures, (std::vector<std::pair<int, std::string>>{{0, "0"}, {5, "5"}}));
    std::vector<int> materials;
    for (BASIC3D_MATERIAL* m = model.materials.GetFirst(); m; m = model.materials.GetNext()) {
        materials.push_back(m->id);
        EXPECT_EQ(m->textureIndex, m->id);
    }
    EXPECT_EQ(materials, (std::vector<int>{0, 5}));
}

TEST_F(SceneAsModel, ObjectNamesOnly) {
    ZOR_AddSceneMeshes(scene.get(), &model, true);
    std::vector<std::string> names;
    for (BASIC3D_Mesh* m : Meshes(model)) names.push_back(m->name);
    EXPECT_EQ(names, (std::vector<std::string>{"arm", "mybox01", "blob"}));
    EXPECT_EQ(model.textures.count, 0);
}

// The readers load into a temporary scene marked as an import; the next import frees it first.
TEST(SceneFileImport, TemporaryScene) {
    BASIC3D model;
    ZOR_Load("missing.zor", &model);
    EXPECT_TRUE(Meshes(model).empty());
    ASSERT_NE(TemporaryZORImport, nullptr);
    EXPECT_EQ(TemporaryZORImport->ImportMode, 1);
    EXPECT_EQ(TemporaryZORImport->AnimContainer, nullptr);
    ZOR_LoadVO("missing.zor", &model);
    EXPECT_TRUE(Meshes(model).empty());
    ASSERT_NE(TemporaryZORImport, nullptr);
    ShowRecorder recorder;
    EXPECT_TRUE(PreLoadImport("missing.zor"));
    EXPECT_TRUE(ShownLines().empty());
    EXPECT_EQ(getNumberSub(), 0);
    EXPECT_TRUE(PreLoadImportVO("missing.zor"));
    EXPECT_EQ(getNumberSub(), 0);
    DropTemporaryScene();
    EXPECT_EQ(TemporaryZORImport, nullptr);
}
