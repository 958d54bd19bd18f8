// Skeleton XML, DATAANIM, XML mesh and camera XML files: hand-written documents for the readers'
// rules and limits, and the writers read back.
#include "iofixtures.h"

#include "animation/bones/tree.h"
#include "io/camera.h"
#include "io/exportfile.h"
#include "io/readers.h"
#include "io/skeletonxml.h"

#include <functional>

using namespace iofix;

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A tree of nodes with the given pivots and parents (-1: none), named by `names` when given.
CTree* MakeTree(const std::vector<CVector>& pivots, const std::vector<int>& parents,
                const std::vector<std::string>& names = {}) {
    CTree* t = new CTree;
    t->MakeEmpty();
    std::vector<CNode*> nodes;
    for (size_t i = 0; i < pivots.size(); i++) {
        nodes.push_back(new CNode(nullptr, (int)i));
        nodes.back()->Pivot = pivots[i];
        if (i < names.size()) std::snprintf(nodes.back()->Name, NODE_NAME, "%s", names[i].c_str());
    }
    for (size_t i = 0; i < pivots.size(); i++)
        if (parents[i] >= 0 && nodes[(size_t)parents[i]]->Add(nodes[i])) nodes[i]->Father = nodes[(size_t)parents[i]];
    t->Root = nodes[0];
    t->Palette = new CMatrix[pivots.size()];
    t->Reference = new CMatrix[pivots.size()];
    for (size_t i = 0; i < pivots.size(); i++) t->Palette[i].Id(), t->Reference[i].Id();
    return t;
}


CNode* NodeOf(CTree* t, int id) {
    CNode* n = nullptr;
    if (t && t->Root) t->GetNodeById(t->Root, &n, id);
    return n;
}

int Count(CTree* t) {
    int n = 0;
    if (t && t->Root) t->GetNbEntries(t->Root, &n);
    return n;
}

// A skeleton document of bones (name, position, rest angle about z), parents and tracks.
struct BoneText {
    std::string name;
    float x, y, z, angle;
};
std::string SkeletonText(const std::vector<BoneText>& bones, const std::vector<std::pair<std::string, std::string>>& parents,
                         const std::string& tracks = "", bool hierarchy = true) {
    std::string d = "<XML3D>\n<skeleton>\n\t<bones>\n";
    int id = 5;
    for (const BoneText& b : bones) {
        char line[512];
        std::snprintf(line, sizeof line,
                      "\t\t<bone id=\"%d\" name=\"%s\">\n\t\t\t<position x=\"%g\" y=\"%g\" z=\"%g\" />\n"
                      "\t\t\t<rotation angle=\"%g\">\n\t\t\t\t<axis x=\"0\" y=\"0\" z=\"1\" />\n\t\t\t</rotation>\n\t\t</bone>\n",
                      id, b.name.c_str(), b.x, b.y, b.z, b.angle);
        id = id * 3 % 11;
        d += line;
    }
    d += "\t</bones>\n";
    if (hierarchy) {
        d += "\t<bonehierarchy>\n";
        for (const auto& p : parents) d += "\t\t<boneparent bone=\"" + p.first + "\" parent=\"" + p.second + "\" />\n";
        d += "\t</bonehierarchy>\n";
    }
    d += "\t<animations>\n\t\t<animation name=\"a\" length=\"1\">\n\t\t\t<tracks>\n" + tracks +
         "\t\t\t</tracks>\n\t\t</animation>\n\t</animations>\n</skeleton>\n</XML3D>\n";
    return d;
}

// A track of keyframes, each a translation (k, 0, 0) and a rotation of k / 100 radians about z;
// `bare` keyframes carry the translation only.
std::string Track(const std::string& bone, int keys, int bare = 0) {
    std::string d = "\t\t\t\t<track bone=\"" + bone + "\">\n\t\t\t\t\t<keyframes>\n";
    for (int k = 0; k < keys + bare; k++) {
        char line[256];
        std::snprintf(line, sizeof line, "\t\t\t\t\t\t<keyframe time=\"%d\">\n\t\t\t\t\t\t\t<translate x=\"%d\" y=\"0\" z=\"0\" />\n", k, k);
        d += line;
        if (k >= bare) {
            std::snprintf(line, sizeof line, "\t\t\t\t\t\t\t<rotate angle=\"%g\">\n\t\t\t\t\t\t\t\t<axis x=\"0\" y=\"0\" z=\"1\" />\n\t\t\t\t\t\t\t</rotate>\n",
                          (float)k / 100);
            d += line;
        }
        d += "\t\t\t\t\t\t</keyframe>\n";
    }
    return d + "\t\t\t\t\t</keyframes>\n\t\t\t\t</track>\n";
}

float ZAngle(const CQuaternion& q) { return 2.0f * std::atan2(q.z, q.w); }

}  // namespace

// ------------------------------------------------------------------------ skeleton XML
TEST(SkeletonXml, TreesFromDocuments) {
    struct Case {
        const char* what;
        std::string text;
        int nodes;       // -1: no tree
        int meshNodes;   // nodes of the mesh's linked-skeleton reading
    } cases[] = {
        // The mesh's reader roots at the last parentless bone: node 1 alone (ids up to 1).
        {"no hierarchy: the first bone has no child", SkeletonText({{"a", 0, 0, 0, 0}, {"b", 0, 1, 0, 0}}, {}, "", false), -1, 2},
        {"one bone", SkeletonText({{"a", 0, 0, 0, 0}}, {}), -1, 1},
        {"no bone", SkeletonText({}, {}), -1, 0},
        {"chain of three", SkeletonText({{"a", 0, 0, 0, 0}, {"b", 0, 1, 0, 0}, {"c", 0, 1, 0, 0}}, {{"b", "a"}, {"c", "b"}}), 3, 3},
        {"a loop of parents is not linked",
         SkeletonText({{"a", 0, 0, 0, 0}, {"b", 0, 1, 0, 0}, {"c", 0, 1, 0, 0}}, {{"b", "a"}, {"c", "b"}, {"b", "c"}, {"a", "c"}}), 3, 3},
        {"unknown names ignored", SkeletonText({{"a", 0, 0, 0, 0}, {"b", 0, 1, 0, 0}}, {{"b", "a"}, {"x", "a"}, {"b", "y"}}), 2, 2},
    };
    for (const Case& k : cases) {
        Write("case.xml", k.text);
        CTree* t = LOADSKELETON_XML("case.xml");
        if (k.nodes < 0) {
            EXPECT_EQ(t, nullptr) << k.what;
        } else {
            ASSERT_TRUE(t) << k.what;
            EXPECT_EQ(Count(t), k.nodes) << k.what;
        }
        FreeTree(t);
        BASIC3D_Mesh mesh;
        const std::string folder = std::filesystem::current_path().string() + "/";
        CTree* m = LOAD_SKELETON_XML(folder.c_str(), "case", &mesh);
        EXPECT_EQ(mesh.tree, m) << k.what;
        EXPECT_EQ(Count(m), k.meshNodes) << k.what;
        FreeTree(m);
    }
    EXPECT_EQ(LOADSKELETON_XML("/nonexistent.xml"), nullptr);
}

TEST(SkeletonXml, BonesByFileOrderNamesWithoutBlanksAndRestRotation) {
    const float quarter = 3.14159265f / 2;
    // Ids 5, 4, 1 in the file; the root turned a quarter about z turns the whole skeleton.
    Write("order.xml", SkeletonText({{"root", 0, 0, 0, quarter}, {"left arm", 1, 0, 0, 0}, {"hand", 1, 0, 0, 0}},
                                    {{"left arm", "root"}, {"hand", "leftarm"}}));
    CTree* t = LOADSKELETON_XML("order.xml");
    ASSERT_TRUE(t);
    ASSERT_EQ(Count(t), 3);
    EXPECT_STREQ(NodeOf(t, 1)->Name, "node1");
    ASSERT_EQ(NodeOf(t, 2)->Father, NodeOf(t, 1));  // "left arm" matched as leftarm
    EXPECT_NEAR(NodeOf(t, 2)->Pivot.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(NodeOf(t, 2)->Pivot.y), 2.0f, 1e-5f);
    FreeTree(t);
}

TEST(SkeletonXml, KeysOfTracks) {
    Write("keys.xml", SkeletonText({{"a", 0, 0, 0, 0}, {"b", 0, 1, 0, 0}}, {{"b", "a"}},
                                   Track("b", 1100) + Track("a", 2, 1) + Track("nobody", 3)));
    CTree* t = LOADSKELETON_XML("keys.xml");
    ASSERT_TRUE(t);
    CNode* b = NodeOf(t, 1);
    CQuaternion last;
    last.AxisAngle(CVector{0, 0, 1}, 10.23f);
    EXPECT_NEAR(b->KeyQuaternion[1023].z, last.z, 1e-4f);
    EXPECT_NEAR(b->KeyQuaternion[1023].w, last.w, 1e-4f);
    EXPECT_FLOAT_EQ(b->KeyTranslation[1023].x, 1023.0f);
    // A keyframe without rotation keeps k: the next translation overwrites its own.
    CNode* a = NodeOf(t, 0);
    EXPECT_FLOAT_EQ(a->KeyTranslation[0].x, 1.0f);
    EXPECT_NEAR(ZAngle(a->KeyQuaternion[0]), 0.01f, 1e-5f);
    EXPECT_FLOAT_EQ(a->KeyTranslation[1].x, 2.0f);
    EXPECT_NEAR(a->KeyQuaternion[2].w, 1.0f, 1e-6f);
    FreeTree(t);
}

TEST(SkeletonXml, WrittenTreeReadsBack) {
    CTree* t = MakeTree({{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {0, 3, 1}}, {-1, 0, 1, 1});
    NodeOf(t, 2)->KeyQuaternion[5].AxisAngle(CVector{0, 0, 1}, 0.5f);
    NodeOf(t, 2)->KeyEuler[6].Init(0, 0, 30);
    NodeOf(t, 3)->KeyTranslation[7].Init(1, 2, 3);
    ASSERT_TRUE(WRITESKELETON_XML("tree.xml", t));
    CTree* r = LOADSKELETON_XML("tree.xml");
    ASSERT_TRUE(r);
    ASSERT_EQ(Count(r), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(NodeOf(r, i)->Pivot.x, NodeOf(t, i)->Pivot.x, 1e-4f) << i;
        EXPECT_NEAR(NodeOf(r, i)->Pivot.y, NodeOf(t, i)->Pivot.y, 1e-4f) << i;
        EXPECT_NEAR(NodeOf(r, i)->Pivot.z, NodeOf(t, i)->Pivot.z, 1e-4f) << i;
        char name[16];
        std::snprintf(name, sizeof name, "node%d", i);
        EXPECT_STREQ(NodeOf(r, i)->Name, name);
    }
    EXPECT_NEAR(ZAngle(NodeOf(r, 2)->KeyQuaternion[5]), 0.5f, 1e-3f);
    CQuaternion e;
    e.SetEuler(0, 0, 30);
    EXPECT_NEAR(NodeOf(r, 2)->KeyQuaternion[6].z, e.z, 1e-4f);
    EXPECT_NEAR(NodeOf(r, 2)->KeyEuler[6].z, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(NodeOf(r, 3)->KeyTranslation[7].z, 3.0f);
    FreeTree(r);
    FreeTree(t);
}

TEST(SkeletonXml, AnimationOnlyScalesToTheTreeAndCarriesTheKeyCount) {
    const std::string tracks = Track("a", 4) + Track("b", 2);
    struct Case {
        const char* what;
        std::string text;
        float scale;
    } cases[] = {
        {"file bones 1 high, tree 4 high", SkeletonText({{"a", 0, 0, 0, 0}, {"b", 0, 1, 0, 0}}, {{"b", "a"}}, tracks), 4.0f},
        {"all file bones at one height: unscaled", SkeletonText({{"a", 0, 0, 0, 0}, {"b", 1, 0, 0, 0}}, {{"b", "a"}}, tracks), 1.0f},
    };
    for (const Case& k : cases) {
        Write("anim.xml", k.text);
        CTree* t = MakeTree({{0, 0, 0}, {0, 4, 0}}, {-1, 0}, {"a", "b"});
        LOADSKELETON_XML_ANIMONLY("anim.xml", t, 10);
        CNode* a = NodeOf(t, 0);
        CNode* b = NodeOf(t, 1);
        EXPECT_FLOAT_EQ(a->KeyTranslation[13].x, 3.0f * k.scale) << k.what;
        EXPECT_NEAR(ZAngle(a->KeyQuaternion[13]), 0.03f, 1e-4f) << k.what;
        EXPECT_NEAR(a->KeyQuaternion[14].w, 1.0f, 1e-6f) << k.what;
        // The second track has two keys but writes four slots, the last two as the first left them.
        EXPECT_FLOAT_EQ(b->KeyTranslation[11].x, 1.0f * k.scale) << k.what;
        EXPECT_FLOAT_EQ(b->KeyTranslation[13].x, 3.0f * k.scale) << k.what;
        FreeTree(t);
    }
}

// ------------------------------------------------------------------------ DATAANIM
namespace {

// A biped-like tree: hips at the origin, feet below, head above, shoulders with arms.
CTree* Biped(float feetX, float feetZ, float headY) {
    return MakeTree({{0, 0, 0}, {-feetX / 2, 0, 0}, {feetX / 2, 0, feetZ}, {0, headY, 0}, {0.2f, 1, 0}, {0.6f, 1, 0}},
                    {-1, 0, 0, 0, 0, 4}, {"hips", "L_foot", "R_foot", "head", "L_shoulder", "L_arm"});
}

}  // namespace

TEST(DataAnim, WrittenKeysReadBackFromAFirstSlot) {
    CTree* t = Biped(0.4f, 0.2f, 1.8f);
    for (int k = 0; k < NODE_KEYS; k++) {
        NodeOf(t, 3)->KeyTranslation[k].Init(0, (float)k / 1000, 0);
        NodeOf(t, 3)->KeyQuaternion[k].AxisAngle(CVector{0, 0, 1}, (float)k / 1000);
    }
    ASSERT_TRUE(WRITESKELETON_DATAANIM("walk.dataanim", t));
    EXPECT_EQ(std::filesystem::file_size("walk.dataanim"), 8u + 44u * 6 + 28u * 6 * 1024);
    for (int first : {0, 10}) {
        CTree* r = Biped(0.4f, 0.2f, 1.8f);
        LOADSKELETON_DATAANIM_ANIMONLY("walk.dataanim", r, first, false);
        CNode* head = NodeOf(r, 3);
        EXPECT_NEAR(ZAngle(head->KeyQuaternion[first + 5]), 0.005f, 1e-4f) << first;
        EXPECT_NEAR(ZAngle(head->KeyQuaternion[1023]), (float)(1023 - first) / 1000, 1e-3f) << first;
        // The tree poses at the first slot.
        EXPECT_NEAR(head->Quaternion.w, head->KeyQuaternion[first].w, 1e-6f) << first;
        if (first) {
            EXPECT_NEAR(head->KeyQuaternion[first - 1].w, 1.0f, 1e-6f);
        }
        FreeTree(r);
    }
    FreeTree(t);
}

TEST(DataAnim, TranslationsFitTheFeetAndHead) {
    // The file's offsets span 1 across and 3 up: with feet 0.4 apart, 0.2 deep and the head 1.8
    // above them, w = 0.4 is below 0.25 x 1.8 and becomes 1.2.
    CTree* file = MakeTree({{0, 0, 0}, {1, 0, 0}, {0, 3, 0}}, {-1, 0, 0}, {"hips", "L_foot", "head"});
    NodeOf(file, 2)->KeyTranslation[0].Init(1, 1, 1);
    ASSERT_TRUE(WRITESKELETON_DATAANIM("fit.dataanim", file));
    struct Case {
        const char* what;
        CTree* tree;
        CVector expected;
    } cases[] = {
        {"biped", Biped(0.4f, 0.2f, 1.8f), {1.2f, 1.8f / 3 / 3, 1.2f}},
        {"no feet: unscaled", MakeTree({{0, 0, 0}, {0, 1, 0}}, {-1, 0}, {"hips", "head"}), {1, 1, 1}},
    };
    for (const Case& k : cases) {
        LOADSKELETON_DATAANIM_ANIMONLY("fit.dataanim", k.tree, 0, false);
        const CVector got = NodeOf(k.tree, 3) && std::string(NodeOf(k.tree, 3)->Name) == "head" ? NodeOf(k.tree, 3)->KeyTranslation[0]
                                                                                              : NodeOf(k.tree, 1)->KeyTranslation[0];
        EXPECT_NEAR(got.x, k.expected.x, 1e-4f) << k.what;
        EXPECT_NEAR(got.y, k.expected.y, 1e-4f) << k.what;
        EXPECT_NEAR(got.z, k.expected.z, 1e-4f) << k.what;
        FreeTree(k.tree);
    }
    FreeTree(file);
}

TEST(DataAnim, RetargetTurnsTheShoulderTowardTheFile) {
    // The file's arm hangs down from the shoulder; the tree's points along x.
    CTree* file = Biped(0.4f, 0.2f, 1.8f);
    NodeOf(file, 5)->Pivot.Init(0.2f, 1.4f, 0);
    ASSERT_TRUE(WRITESKELETON_DATAANIM("arm.dataanim", file));
    for (bool retarget : {false, true}) {
        CTree* t = Biped(0.4f, 0.2f, 1.8f);
        LOADSKELETON_DATAANIM_ANIMONLY("arm.dataanim", t, 0, retarget);
        const CQuaternion q = NodeOf(t, 4)->KeyQuaternion[0];
        if (retarget) {
            EXPECT_NEAR(std::fabs(ZAngle(q)), 3.14159265f / 2, 1e-3f);
        } else {
            EXPECT_NEAR(q.w, 1.0f, 1e-6f);
        }
        FreeTree(t);
    }
    FreeTree(file);
}

TEST(DataAnim, DamagedFilesStoreNothing) {
    CTree* file = Biped(0.4f, 0.2f, 1.8f);
    NodeOf(file, 3)->KeyTranslation[0].Init(5, 5, 5);
    ASSERT_TRUE(WRITESKELETON_DATAANIM("ok.dataanim", file));
    std::string bytes;
    {
        std::ifstream in("ok.dataanim", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"cut short", [](std::string& b) { b.resize(b.size() - 1); }},
        {"129 records", [](std::string& b) { b[0] = (char)129; }},
        {"negative key count", [](std::string& b) { b[7] = (char)0x80; }},
    };
    for (const Case& k : cases) {
        std::string b = bytes;
        k.damage(b);
        std::ofstream("bad.dataanim", std::ios::binary) << b;
        CTree* t = Biped(0.4f, 0.2f, 1.8f);
        LOADSKELETON_DATAANIM_ANIMONLY("bad.dataanim", t, 0, false);
        EXPECT_FLOAT_EQ(NodeOf(t, 3)->KeyTranslation[0].x, 0.0f) << k.what;
        FreeTree(t);
    }
    FreeTree(file);
}

// ------------------------------------------------------------------------ XML mesh
namespace {

std::string Submesh(float x, const std::string& extra = "") {
    char head[256];
    std::snprintf(head, sizeof head,
                  "<submesh name=\"s\">\n\t<frame>\n\t\t<position x=\"%g\" y=\"0\" z=\"0\" />\n\t\t<rotation x=\"0\" y=\"0\" z=\"0\" />\n\t</frame>\n", x);
    return std::string(head) +
           "\t<faces count=\"1\">\n\t\t<face v1=\"0\" v2=\"1\" v3=\"2\" />\n\t\t<face v1=\"0\" v2=\"1\" v3=\"9\" />\n\t</faces>\n"
           "\t<geometry vertexcount=\"3\">\n\t\t<vertexbuffer>\n"
           "\t\t\t<vertex>\n\t\t\t\t<position x=\"0\" y=\"0\" z=\"0\" />\n\t\t\t\t<texcoord u=\"0.5\" v=\"0.25\" />\n\t\t\t</vertex>\n"
           "\t\t\t<vertex>\n\t\t\t\t<position x=\"1\" y=\"0\" z=\"0\" />\n\t\t\t</vertex>\n"
           "\t\t\t<vertex>\n\t\t\t\t<position x=\"0\" y=\"1\" z=\"0\" />\n\t\t\t</vertex>\n"
           "\t\t</vertexbuffer>\n\t</geometry>\n" +
           extra + "</submesh>\n";
}

}  // namespace

TEST(XmlMesh, SubmeshesMergeAroundTheirCentre) {
    std::string assign = "\t<boneassignments>\n";
    for (int b = 1; b <= 5; b++)
        assign += "\t\t<vertexboneassignment vertexindex=\"1\" boneindex=\"" + std::to_string(b) + "\" weight=\"0.1\" />\n";
    // Bone indices no 16-bit bone row holds are left out: vertex 0 keeps bone 3 alone.
    for (const char* b : {"-1", "2147483647", "16384", "3"})
        assign += std::string("\t\t<vertexboneassignment vertexindex=\"0\" boneindex=\"") + b + "\" weight=\"0.5\" />\n";
    assign += "\t\t<vertexboneassignment vertexindex=\"100000\" boneindex=\"1\" weight=\"1\" />\n\t</boneassignments>\n";
    Write("two.xml", "<XML3D>\n<mesh>\n<submeshes>\n" + Submesh(0, assign) + Submesh(2) +
                         "</submeshes>\n</mesh>\n<mesh>\n</mesh>\n</XML3D>\n");
    BASIC3D model;
    ASSERT_EQ(LOAD_XML("two.xml", &model), 0);
    ASSERT_EQ(model.meshes.count, 1);  // the mesh without submesh adds nothing
    BASIC3D_Mesh* m = model.GetMeshByKey(0);
    ASSERT_TRUE(m && m->object);
    EXPECT_STREQ(m->name, "OBJECT 0");
    EXPECT_EQ(m->fileIndex, 2);
    CObject3D* o = m->object;
    EXPECT_FLOAT_EQ(o->Coo.x, 1.0f);
    ASSERT_EQ(o->nVertices, 6);
    EXPECT_EQ(o->nFaces, 2);  // the face naming vertex 9 is left out
    EXPECT_FLOAT_EQ(o->Vertices[0].Stok.x, -1.0f);
    EXPECT_FLOAT_EQ(o->Vertices[3].Stok.x, 1.0f);
    EXPECT_FLOAT_EQ(o->Vertices[0].Map.x, 0.5f);
    EXPECT_EQ(o->Vertices[1].tag, 4);
    EXPECT_EQ(std::vector<int>(o->Vertices[1].Bones, o->Vertices[1].Bones + 4), std::vector<int>({4, 8, 12, 16}));
    EXPECT_EQ(o->Vertices[0].tag, 1);
    EXPECT_EQ(o->Vertices[0].Bones[0], 12);
}

// A file cut before a mesh element's "</mesh>" (a copy or download that stopped) loses that
// mesh, said in words; the meshes closed before the cut stay. A cut mesh imported as a part.
TEST(XmlMesh, CutFilesLeaveOutTheirLastMesh) {
    const std::string whole = "<XML3D>\n<mesh>\n<submeshes>\n" + Submesh(0) + "</submeshes>\n</mesh>\n";
    const std::string second = "<mesh>\n<submeshes>\n" + Submesh(2);
    const struct {
        const char* what;
        std::string text;
        int meshes;
    } cases[] = {
        {"cut after the submesh", "<XML3D>\n<mesh>\n<submeshes>\n" + Submesh(0), 0},
        {"cut inside the submesh's vertices", "<XML3D>\n<mesh>\n<submeshes>\n" + Submesh(0).substr(0, 300), 0},
        {"a whole mesh, then one cut", whole + second.substr(0, second.size() - 40), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("cut.xml", c.text);
        BASIC3D model;
        ShowRecorder shown;
        EXPECT_EQ(LOAD_XML("cut.xml", &model), 0);
        EXPECT_EQ(model.meshes.count, c.meshes);
        EXPECT_EQ(ShownLines(), std::vector<std::string>{"The XML mesh file is cut short: its last mesh is left out."});
        if (c.meshes) {
            EXPECT_EQ(model.GetMeshByKey(0)->object->nVertices, 3);
        }
        model.Free();
    }
}

TEST(XmlMesh, WrongFormat) {
    Write("plain.xml", "<mesh>\n<submeshes>\n" + Submesh(0) + "</submeshes>\n</mesh>\n");
    BASIC3D model;
    EXPECT_EQ(LOAD_XML("plain.xml", &model), 1);
    EXPECT_EQ(model.meshes.first, nullptr);
    EXPECT_EQ(LOAD_XML("/nonexistent.xml", &model), 1);
    // The Ogre XML mesh through the import front end: no camera, no XML3D.
    Scratch("/usr/share/assimp/models/Ogre/TheThing/Mesh.mesh.xml", "ogre.mesh.xml");
    ShowRecorder shown;
    EXPECT_FALSE(PreLoadImport("ogre.mesh.xml"));
    EXPECT_EQ(ShownLines(), std::vector<std::string>{"Error: File is in wrong format."});
}

TEST(XmlMesh, WrittenModelReadsBackWithItsSkeleton) {
    BASIC3D model;
    CObject3D* cube = Cube();
    for (int v = 0; v < cube->nVertices; v++) {
        cube->Vertices[v].tag = 1;
        cube->Vertices[v].Bones[0] = 4;
        cube->Vertices[v].Weights[0] = 1.0f;
        for (int k = 1; k < 4; k++) cube->Vertices[v].Weights[k] = 0.0f;
    }
    BASIC3D_Mesh* m = ADD2BASIC3D(&model, 0, "arm.L 2", cube, Identity());
    Release(cube);
    m->tree = MakeTree({{0, 0, 0}, {0, 1, 0}}, {-1, 0});
    ASSERT_TRUE(SAVE_XML("model.xml", &model));
    EXPECT_STREQ(m->name, "object0");
    ASSERT_TRUE(std::filesystem::exists("object0.skeleton.xml"));
    BASIC3D back;
    ASSERT_EQ(LOAD_XML((std::filesystem::current_path() / "model.xml").c_str(), &back), 0);
    BASIC3D_Mesh* r = back.GetMeshByKey(0);
    ASSERT_TRUE(r && r->object && r->tree);
    EXPECT_EQ(Count(r->tree), 2);
    EXPECT_EQ(r->object->nFaces, m->object->nFaces);
    EXPECT_EQ(r->object->Vertices[0].tag, 4);
    EXPECT_EQ(r->object->Vertices[0].Bones[0], 4);
    EXPECT_FLOAT_EQ(r->object->Vertices[0].Weights[1], 0.0f);
}

// ------------------------------------------------------------------------ camera XML
namespace {

std::string Cameras(bool calibration, const std::vector<std::string>& transforms) {
    std::string d = "<?xml version=\"1.0\"?>\n<document>\n  <chunk>\n    <sensors>\n      <sensor id=\"0\">\n";
    d += "        <resolution width=\"4000\" height=\"3000\"/>\n";
    if (calibration) d += "        <calibration type=\"frame\">\n          <f>2000</f>\n        </calibration>\n";
    d += "      </sensor>\n    </sensors>\n    <cameras>\n";
    int id = 7;
    for (const std::string& t : transforms) {
        d += "      <camera id=\"" + std::to_string(id) + "\" sensor_id=\"0\" component_id=\"0\" label=\"IMG_0" +
             std::to_string(id + 1) + "\">\n";
        id++;
        if (!t.empty()) d += "        <transform>" + t + "</transform>\n";
        d += "      </camera>\n";
    }
    return d + "    </cameras>\n  </chunk>\n</document>\n";
}

}  // namespace

TEST(CameraXml, PyramidsPlacedAndTextured) {
    Write("cams.xml", Cameras(true, {"1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1", "", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"}));
    BASIC3D model;
    ASSERT_TRUE(LOAD_XML_CAMERA("cams.xml", &model));
    ASSERT_EQ(model.meshes.count, 3);
    for (int n = 0; n < 3; n++) {
        BASIC3D_Mesh* m = model.GetMeshByKey(n);
        ASSERT_TRUE(m && m->object);
        EXPECT_EQ(std::string(m->name), "Camera " + std::to_string(n));
        EXPECT_EQ(m->object->nFaces, 2);
        EXPECT_EQ(m->object->Faces[0].nT, n);
    }
    const CObject3D* o = model.GetMeshByKey(0)->object;
    EXPECT_NEAR(o->Vertices[0].Stok.x, 5.0f, 1e-5f);
    EXPECT_NEAR(o->Vertices[0].Stok.y, -6.0f, 1e-5f);
    EXPECT_NEAR(o->Vertices[0].Stok.z, -6.8f, 1e-5f);
    // 4000 x 3000 at f 2000: half-sides 0.2 and 0.15.
    const CObject3D* p = model.GetMeshByKey(1)->object;
    EXPECT_NEAR(p->Vertices[2].Stok.x, 0.2f, 1e-6f);
    EXPECT_NEAR(p->Vertices[2].Stok.y, 0.15f, 1e-6f);
    EXPECT_STREQ(model.GetTexture(0)->name, "IMG_08.bmp");
    EXPECT_EQ(model.GetMaterial(2)->textureIndex, 2);
}

TEST(CameraXml, NotACameraFileGoesToTheMeshReader) {
    Write("sensor.xml", Cameras(false, {""}));
    BASIC3D model;
    EXPECT_FALSE(LOAD_XML_CAMERA("sensor.xml", &model));
    EXPECT_FALSE(LOAD_XML_CAMERA("/nonexistent.xml", &model));
    EXPECT_EQ(model.meshes.first, nullptr);
}
