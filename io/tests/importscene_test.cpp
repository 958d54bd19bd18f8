// The second stage into the edited scene: real 3DS files into a headless scene, textures, added
// objects, skeletons and the bounds of the scene's tables.
#include "iofixtures.h"

#include "animation/anim.h"
#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "scene/zor.h"

#include <algorithm>

using namespace iofix;

namespace {

std::vector<std::string>& Shown = ShownLines();

struct SceneImport : ::testing::Test {
    ShowRecorder recorder;
    void SetUp() override {
        Scene.Clean();
        Scene.CurrentWorldObject = -1;
        ClearEditorServiceLog();
        IMPORT_TO_ADDED = IMPORT_TEXTURES = IMPORT_MERGEALL = PRESERVE_TEXTURE_INDEX = TAG_MULTISELECT = 0;
        TRANSLATE_OBJ = 0;
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        Import.Free();
        Loaded = false;
        MD2 = f3DS = XML = 0;
        initLisBox();
    }
    void TearDown() override {
        Scene.WaitThreads();
        Scene.Clean();
        Import.Free();
        ANIM_SetNbFrames(0);
    }
    static void SelectAll() {
        for (int i = 0; i < getNumberSub(); i++) selectSub(i, 1);
    }
};

int SceneFaces() {
    int n = 0;
    for (int i = 0; i < Scene.NbWorldObjects; i++) n += Scene.WorldObjects[i]->nFaces;
    return n;
}

// A mesh whose faces all name material t, with a model material t naming texture `texture`.
void AddMaterial(BASIC3D& m, int id, int texture, const char* name) {
    BASIC3D_MATERIAL* mat = m.materials.InsertLast();
    mat->id = id;
    mat->textureIndex = texture;
    if (!name) return;
    BASIC3D_TEXTURE* t = m.textures.InsertLast();
    t->id = texture;
    t->name = static_cast<char*>(std::malloc(std::strlen(name) + 1));
    std::strcpy(t->name, name);
}

void WritePNG(const char* path, int w, int h);

}  // namespace

TEST_F(SceneImport, RealFilesBecomeWorldObjects) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"/usr/share/assimp/models/3DS/fels.3ds", "fels.3ds"},
        {"/usr/share/assimp/models/3DS/test1.3ds", "test1.3ds"},
        {"/usr/share/assimp/models/3DS/RotatingCube.3DS", "RotatingCube.3DS"},
        {"/usr/share/assimp/models/3DS/cubes_with_alpha.3DS", "cubes_with_alpha.3DS"},
        {"/usr/share/assimp/models/3DS/cube_with_diffuse_texture.3DS", "cube_with_diffuse_texture.3DS"},
        {"/usr/share/doc/libirrlicht-dev/media/room.3ds.gz", "room.3ds"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.second);
        Scene.Clean();
        ClearEditorServiceLog();
        const std::string path = Scratch(f.first, f.second);
        ASSERT_TRUE(PreLoadImport(path.c_str()));
        int meshes = 0, faces = 0;
        for (BASIC3D_Mesh* m = Import.meshes.GetFirst(); m; m = Import.meshes.GetNext()) {
            meshes++;
            faces += m->object->nFaces;
        }
        std::vector<std::string> expected = {"IMPORT3D OPEN (" + path + ")"};
        for (int i = 0; i < getNumberSub(); i++) expected.push_back("IMPORT3D GET (" + std::string(getSubStringAt(i)) + ")");
        expected.push_back("IMPORT3D CLOSE");
        SelectAll();
        ImportSubClassFile(path.c_str());
        EXPECT_EQ(Scene.NbWorldObjects, meshes);
        EXPECT_EQ(SceneFaces(), faces);
        EXPECT_EQ(SceneFaces(), (int)AssimpTriangles(path).faces.size());
        EXPECT_EQ(MacroLines(), expected);
        const std::vector<std::string> log = EditorServiceLog();
        EXPECT_EQ(std::count(log.begin(), log.end(), "undo -555 0"), meshes);
        EXPECT_EQ(Import.meshes.count, 0);
        EXPECT_FALSE(Loaded);
        // Each object is named after its entry and sits at the origin, no vertex tagged (the
        // texture step marked every vertex).
        for (int i = 0; i < Scene.NbWorldObjects; i++)
            for (int v = 0; v < Scene.WorldObjects[i]->nVertices; v++)
                ASSERT_EQ(Scene.WorldObjects[i]->Vertices[v].tag, 0) << i << " " << v;
        EXPECT_STREQ(Scene.WorldObjects[0]->Name, getSubStringAt(0));
        EXPECT_EQ(Scene.WorldObjects[0]->Coo.Norme(), 0.0f);
        // Two or more selected: selection mode; one: the current object.
        if (meshes > 1) {
            EXPECT_EQ(TOGGLE_SELECTION, 1);
        } else {
            EXPECT_EQ(Scene.CurrentWorldObject, 0);
        }
        TOGGLE_SELECTION = 0;
    }
}

// Every row of a glTF scene selected: each placed copy becomes a world object where assimp puts it
// (TwoBoxes' top box at half size), and the compiled whole scene, which repeats them, is left out
// (line and all): the engine's 115 copies of 34 primitives, assimp's 121,496 triangles (twice over
// with the whole).
TEST_F(SceneImport, EveryPlacedGltfCopyBecomesAnObject) {
    const struct {
        const char* source;
        const char* file;
        int objects;
    } cases[] = {{"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "engine.glb", 115},
                 {"glTF/TwoBoxes/TwoBoxes.gltf", "TwoBoxes.gltf", 2}};
    Scratch("/usr/share/assimp/models/glTF/TwoBoxes/Box.bin", "Box.bin");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Scene.Clean();
        ClearEditorServiceLog();
        const std::string path = Scratch(std::string("/usr/share/assimp/models/") + c.source, c.file);
        ASSERT_TRUE(PreLoadImport(path.c_str()));
        SelectAll();
        ImportSubClassFile(path.c_str());
        const Triangles ref = AssimpTriangles(path);
        EXPECT_EQ(Scene.NbWorldObjects, c.objects);
        EXPECT_EQ(SceneFaces(), (int)ref.faces.size());
        const std::vector<std::string> lines = MacroLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("IMPORT3D GET", 0) == 0; }),
                  c.objects);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "IMPORT3D GET (COMPILED FULL FIXED SCENE)"), 0);
        // Placed by their objects' turns and places: assimp's bounds, its y-up turned to the
        // scene's (x, -y, -z).
        float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            CObject3D* o = Scene.WorldObjects[i];
            o->Calculate();
            for (int v = 0; v < o->nVertices; v++) {
                const float q[3] = {o->Vertices[v].Calc.x, -o->Vertices[v].Calc.y, -o->Vertices[v].Calc.z};
                for (int a = 0; a < 3; a++) low[a] = std::min(low[a], q[a]), high[a] = std::max(high[a], q[a]);
            }
        }
        for (int a = 0; a < 3; a++) {
            float refLow = 1e30f, refHigh = -1e30f;
            for (const auto& p : ref.points) refLow = std::min(refLow, p[a]), refHigh = std::max(refHigh, p[a]);
            EXPECT_NEAR(low[a], refLow, 0.01f) << a;
            EXPECT_NEAR(high[a], refHigh, 0.01f) << a;
        }
        // The whole alone is imported when it is the only row chosen.
        Scene.Clean();
        ASSERT_TRUE(PreLoadImport(path.c_str()));
        for (int i = 0; i < getNumberSub(); i++) selectSub(i, std::strcmp(getSubStringAt(i), "COMPILED FULL FIXED SCENE") == 0);
        ImportSubClassFile(path.c_str());
        EXPECT_EQ(Scene.NbWorldObjects, 1);
        EXPECT_EQ(SceneFaces(), (int)ref.faces.size());
    }
}

TEST_F(SceneImport, TextureOfA3DSFile) {
    const std::string path = Scratch("/usr/share/assimp/models/3DS/cube_with_diffuse_texture.3DS", "cube.3DS");
    Scratch("/usr/share/assimp/models/3DS/test.png", "test.png");  // named TEST.PNG by the file
    Scene.Textures[0].used = 1;  // slot 0 taken: the texture lands elsewhere
    ASSERT_TRUE(PreLoadImport(path.c_str()));
    SelectAll();
    IMPORT_TEXTURES = 1;
    ImportSubClassFile(path.c_str());
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    const CObject3D* o = Scene.WorldObjects[0];
    const int slot = o->Faces[0].nT;
    EXPECT_GT(slot, 0);
    for (int i = 0; i < o->nFaces; i++) EXPECT_EQ(o->Faces[i].nT, slot);
    const InfoTexture& t = Scene.Textures[slot];
    EXPECT_EQ(t.used, 1);
    ASSERT_NE(t.pixels, nullptr);
    EXPECT_GT(t.width, 0);
    EXPECT_EQ(Scene.Bumps[slot].used, 1);  // an empty bump map
    Scene.Textures[0].used = 0;
}

// Faces name slots: a negative number already is one; a material's texture becomes its slot,
// the first slot loaded when the model lacks that texture, slot 0 when nothing was loaded; without
// texture import 0, or the material number when it is preserved.
TEST_F(SceneImport, FaceTextureNumbers) {
    std::filesystem::create_directory("models");
    WritePNG("models/wood.png", 8, 8);  // the model names wood.jpg: .png is tried first
    const struct {
        int textures, preserve;
        int expected[4];  // faces naming -5, material 1 (wood), material 2 (missing texture), 9 (no material)
    } cases[] = {
        {0, 0, {4, 0, 0, 9}},
        {0, 1, {4, 1, 2, 9}},
        {1, 0, {4, -1, -1, 9}},  // -1: the slot wood.png was loaded into
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textures * 2 + c.preserve);
        Scene.Clean();
        initLisBox();
        CObject3D* o = Cube();
        const int numbers[4] = {-5, 1, 2, 9};
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].nT = (short)numbers[i % 4];
        AddListed(Import, 0, "cube", o);
        AddMaterial(Import, 1, 0, "textures\\wood.jpg");
        AddMaterial(Import, 2, 7, nullptr);
        Loaded = true;
        IMPORT_TEXTURES = c.textures;
        PRESERVE_TEXTURE_INDEX = c.preserve;
        ImportSubClassFile("models/model.obj");
        ASSERT_EQ(Scene.NbWorldObjects, 1);
        const CObject3D* w = Scene.WorldObjects[0];
        int wood = -1;
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (Scene.Textures[s].used) wood = s;
        for (int i = 0; i < 4; i++) {
            const int e = c.expected[i] == -1 ? wood : c.expected[i];
            EXPECT_EQ(w->Faces[i].nT, e) << "face " << i;
        }
        if (c.textures) {
            EXPECT_GE(wood, 0);
        }
    }
}

TEST_F(SceneImport, NoTextureLoadedGivesSlotZero) {
    CObject3D* o = Cube(3);
    AddListed(Import, 0, "cube", o);
    AddMaterial(Import, 3, 5, "nowhere.png");
    Loaded = true;
    IMPORT_TEXTURES = 1;
    ImportSubClassFile("model.obj");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(Scene.WorldObjects[0]->Faces[0].nT, 0);
    EXPECT_FALSE(Scene.Textures[0].used);
}

TEST_F(SceneImport, AddedImportReplacesByBaseName) {
    for (const char* name : {"wheel", "other", "wheel"}) {
        CObject3D* a = Cube();
        std::snprintf(a->Name, sizeof a->Name, "%s", name);
        Scene.AddedObjects[Scene.NbAddedObjects++] = a;
    }
    IMPORT_TO_ADDED = 1;
    AddListed(Import, 0, "wheel_2", Cube());
    Loaded = true;
    ImportSubClassFile("car.obj");
    EXPECT_EQ(Scene.NbAddedObjects, 3);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_STRNE(Scene.AddedObjects[0]->Name, "wheel");
    EXPECT_STREQ(Scene.AddedObjects[1]->Name, "other");
    EXPECT_STRNE(Scene.AddedObjects[2]->Name, "wheel");
    EXPECT_EQ(MacroLines(), (std::vector<std::string>{"IMPORT3D OPEN (car.obj)", "IMPORT3D SET TO ADDED",
                                                      "IMPORT3D GET (wheel_2)", "IMPORT3D CLOSE"}));
    const std::vector<std::string> log = EditorServiceLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "undo -777 0"), log.end());
    // No object of the base name: one new added object named ADDED.
    initLisBox();
    AddListed(Import, 0, "door_1", Cube());
    Loaded = true;
    ImportSubClassFile("car.obj");
    ASSERT_EQ(Scene.NbAddedObjects, 4);
    EXPECT_STREQ(Scene.AddedObjects[3]->Name, "ADDED");
    // TRANSLATE_OBJ set: nothing is replaced.
    initLisBox();
    TRANSLATE_OBJ = 1;
    AddListed(Import, 0, "other_3", Cube());
    Loaded = true;
    ImportSubClassFile("car.obj");
    EXPECT_EQ(Scene.NbAddedObjects, 5);
    EXPECT_STREQ(Scene.AddedObjects[1]->Name, "other");
}

std::vector<std::string> PanelItems;

// Per-frame keys become the added objects' tracks; a mesh with fewer keys repeats its last one;
// the animation panel's frame controls follow.
TEST_F(SceneImport, PerFrameKeys) {
    PanelItems.clear();
    SetAnimationPanelItem = [](int item, int value, int max) {
        PanelItems.push_back(std::to_string(item) + " " + std::to_string(value) + " " + std::to_string(max));
    };
    IMPORT_TO_ADDED = 1;
    const int counts[2] = {5, 2};
    for (int k = 0; k < 2; k++) {
        BASIC3D_Mesh* m = AddListed(Import, k, k ? "short" : "long", Cube());
        m->frameKeys = new BASIC3D_FrameKey[(size_t)counts[k]];
        m->frameKeyCount = counts[k];
        for (int f = 0; f < counts[k]; f++) {
            m->frameKeys[f].position.Init((float)(10 * k + f), 0, 0);
            m->frameKeys[f].rotation.Id();
        }
    }
    Loaded = true;
    ImportSubClassFile("anim.obj");
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    EXPECT_EQ(Anim.nbFrames, 4);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[0]->Coo.x, 0);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[1]->Coo.x, 10);
    for (int f = 0; f <= 4; f++) {
        EXPECT_FLOAT_EQ(Anim.positionAddedKeys[0][f].x, (float)f);
        EXPECT_FLOAT_EQ(Anim.positionAddedKeys[1][f].x, f < 2 ? 10.0f + f : 11.0f) << f;
        EXPECT_FLOAT_EQ(Anim.quaternionAddedKeys[1][f].w, 1.0f);
    }
    SetAnimationPanelItem = nullptr;
    const std::string key = std::to_string(Anim.key);
    EXPECT_EQ(PanelItems, (std::vector<std::string>{"10 4 -1", "3 " + key + " 4", "4 " + key + " 4",
                                                    "8 " + std::to_string(Anim.speed) + " -1"}));
}

// One per-frame key: the record is sized for frame 0 alone, which releases its tracks; the object
// takes the key's position and nothing is written into tracks that are gone.
TEST_F(SceneImport, SinglePerFrameKey) {
    IMPORT_TO_ADDED = 1;
    BASIC3D_Mesh* m = AddListed(Import, 0, "one", Cube());
    m->frameKeys = new BASIC3D_FrameKey[1];
    m->frameKeyCount = 1;
    m->frameKeys[0].position.Init(7, 0, 0);
    m->frameKeys[0].rotation.Id();
    Loaded = true;
    ImportSubClassFile("one.obj");
    ASSERT_EQ(Scene.NbAddedObjects, 1);
    EXPECT_FLOAT_EQ(Scene.AddedObjects[0]->Coo.x, 7);
}

// A model named without a folder: its textures are looked for in the current folder.
TEST_F(SceneImport, TextureBesideABareFileName) {
    WritePNG("bare.png", 8, 8);
    AddListed(Import, 0, "cube", Cube(1));
    AddMaterial(Import, 1, 0, "bare.jpg");
    Loaded = true;
    IMPORT_TEXTURES = 1;
    ImportSubClassFile("model.obj");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    const int slot = Scene.WorldObjects[0]->Faces[0].nT;
    EXPECT_EQ(Scene.Textures[slot].used, 1);
    EXPECT_NE(Scene.Textures[slot].pixels, nullptr);
}

// A skeleton whose root has id 3: the root ends at id 0 and bone references 3 and 0 swap.
TEST_F(SceneImport, SkeletonRootMovesToIdZero) {
    CObject3D* o = Cube();
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].Bones[0] = i % 2 ? 3 : 0;
        o->Vertices[i].Bones[1] = 1;
    }
    BASIC3D_Mesh* m = AddListed(Import, 0, "skinned", o);
    CTree* t = m->tree = new CTree;
    t->MakeEmpty();
    t->Flags = TREE_SKIN_CHECKED;
    t->Root = new CNode(nullptr, 3);
    std::strcpy(t->Root->Name, "root");
    for (int id : {0, 1, 2}) t->Root->Add(new CNode(t->Root, id));
    t->Root->Sons[0]->KeyTranslation[5].Init(1, 2, 3);
    Loaded = true;
    ImportSubClassFile("skin.obj");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    CTree* tree = Scene.WorldTrees[0];
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Root->Id, 0);
    EXPECT_STREQ(tree->Root->Name, "root");
    EXPECT_EQ(tree->Root->NbSons, 3);
    EXPECT_EQ(tree->NbNodes(), 4);
    CNode* former0 = tree->Node(3);
    ASSERT_NE(former0, nullptr);
    EXPECT_EQ(former0->Father, tree->Root);
    EXPECT_FLOAT_EQ(former0->KeyTranslation[5].y, 2);
    const CObject3D* w = Scene.WorldObjects[0];
    for (int i = 0; i < w->nVertices; i++) {
        EXPECT_EQ(w->Vertices[i].Bones[0], i % 2 ? 0 : 3) << i;
        EXPECT_EQ(w->Vertices[i].Bones[1], 1);
    }
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(Scene.NbNodes[0], 0);
}

TEST_F(SceneImport, NodeTableIsBounded) {
    BASIC3D_Mesh* m = AddListed(Import, 0, "big", Cube());
    CTree* t = m->tree = new CTree;
    t->MakeEmpty();
    t->Flags = TREE_SKIN_CHECKED;
    t->Root = new CNode(nullptr, 0);
    t->Root->Add(new CNode(t->Root, 1));
    t->Root->Add(new CNode(t->Root, 2000));  // past the object's node table
    Loaded = true;
    ImportSubClassFile("big.obj");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    ASSERT_NE(Scene.WorldTrees[0], nullptr);
    EXPECT_EQ(Scene.WorldTrees[0]->Root->NbSons, 1);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find("1023"), std::string::npos);
}

TEST_F(SceneImport, FullObjectArraysRefuseTheRest) {
    CObject3D* keep = Cube();
    for (int i = 0; i < SCENE_OBJECTS; i++) Scene.WorldObjects[i] = keep;
    Scene.NbWorldObjects = SCENE_OBJECTS;
    AddListed(Import, 0, "one", Cube());
    AddListed(Import, 1, "two", Cube());
    Loaded = true;
    ImportSubClassFile("full.obj");
    EXPECT_EQ(Scene.NbWorldObjects, SCENE_OBJECTS);
    EXPECT_EQ(Shown.size(), 2u);
    EXPECT_EQ(Import.meshes.count, 0);
    for (int i = 0; i < SCENE_OBJECTS; i++) Scene.WorldObjects[i] = nullptr;
    Scene.NbWorldObjects = 0;
    Release(keep);
}

TEST_F(SceneImport, MergedAndSkippedEntries) {
    AddListed(Import, 0, "a", Cube());
    AddListed(Import, 1, "b", Cube());
    const std::string seventy(70, 'x');
    AddListed(Import, 2, seventy.c_str(), Cube());  // listed cut to 63: not found again
    Loaded = true;
    IMPORT_MERGEALL = 1;
    ImportSubClassFile("m.obj");
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(Scene.WorldObjects[0]->nFaces, 24);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    const std::vector<std::string> lines = MacroLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "IMPORT3D SET MERGE ALL");
    EXPECT_EQ(lines[4], "IMPORT3D GET (" + std::string(63, 'x') + ")");
}

namespace {

void WritePNG(const char* path, int w, int h) {
    const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:red '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace
