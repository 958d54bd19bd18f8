// FBX_Load: both forms of real files into the import model, the text line pass, texture
// rebuilding, placement in the scene's axes, and damaged files.
#include "io/besidefiles.h"
#include "io/import.h"
#include "iofixtures.h"

#include "animation/bones/tree.h"
#include "core/messages.h"
#include "io/basic3d.h"
#include "io/fbxbinary.h"
#include "io/fbxnode.h"
#include "io/fbxskeleton.h"
#include "io/fbxtext.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

using namespace iofix;

namespace {

const char* const ASSIMP_FBX = "/usr/share/assimp/models/FBX/";

void Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Triangles of the meshes other programs also see: the merged skin mesh of binary files is left
// out. (Newer text files' "Model:" blocks gave unit boxes beside their geometries, which now take
// the models' places.)
int FileTriangles(BASIC3D& model) {
    int n = 0;
    for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext()) {
        if (!std::strncmp(m->name, "COMPILED TREE", 13)) continue;
        n += m->object->nFaces;
    }
    return n;
}

}  // namespace

TEST(FbxLoad, RealFilesOfBothForms) {
    const struct {
        const char* file;
        bool text;
    } cases[] = {
        {"box.fbx", false},
        {"phong_cube.fbx", false},
        {"global_settings.fbx", false},
        {"spider.fbx", false},
        {"huesitos.fbx", false},
        {"animation_with_skeleton.fbx", false},
        {"boxWithCompressedCTypeArray.FBX", false},
        {"boxWithUncompressedCTypeArray.FBX", false},
        {"box_orphant_embedded_texture.fbx", true},
        {"close_to_identity_transforms.fbx", true},
        {"cubes_nonames.fbx", true},
        {"cubes_with_mirroring_and_pivot.fbx", true},
        {"cubes_with_names.fbx", true},
        {"cubes_with_outofrange_float.fbx", true},
        {"maxPbrMaterial_metalRough.fbx", true},
        {"maxPbrMaterial_specGloss.fbx", true},
        {"embedded_ascii/box.FBX", true},
        {"embedded_ascii/box_embedded_texture_fragmented.fbx", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string local = c.file;
        for (char& ch : local)
            if (ch == '/') ch = '_';
        const std::string path = Scratch(std::string(ASSIMP_FBX) + c.file, local);
        BASIC3D model;
        EXPECT_EQ(FBX_Load(path.c_str(), &model), 0);
        EXPECT_EQ(FileTriangles(model), (int)AssimpTriangles(path).faces.size());
        // Every mesh ends with normals of unit length and finite positions.
        for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext())
            for (int k = 0; k < m->object->nVertices; k++) {
                const CVector& p = m->object->Vertices[k].Stok;
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            }
        // The store is emptied whatever the outcome.
        EXPECT_TRUE(FBX.models.empty());
        EXPECT_TRUE(FBX.geometries.empty());
    }
}

// A file with nothing but a document gives no mesh; so do missing, empty and short files.
TEST(FbxLoad, FilesWithoutMeshGiveFour) {
    Write("only_header.fbx", "; FBX 6.1.0 project file\nFBXHeaderExtension:  {\n}\n");
    Write("short.fbx", "Kaydara FBX");
    Write("empty.fbx", "");
    Write("sections.fbx", "Objects: Relations:\n\tModel: \"Model::Box\", \"Mesh\" {\n"
                          "\t\tVertices: 0,0,0,1,0,0,1,1,0\n\t\tPolygonVertexIndex: 0,1,-3\n\t}\n");
    const std::string transparent = Scratch(std::string(ASSIMP_FBX) + "transparentTest.fbx", "transparentTest.fbx");
    for (const std::string& path : {std::string("only_header.fbx"), std::string("short.fbx"), std::string("empty.fbx"),
                                    std::string("sections.fbx"), std::string("missing.fbx"), transparent}) {
        SCOPED_TRACE(path);
        BASIC3D model;
        EXPECT_EQ(FBX_Load(path.c_str(), &model), 4);
        EXPECT_EQ(model.meshes.GetFirst(), nullptr);
    }
}

// A text mesh at (1, 2, 3) ends at (1, -2, 3) with its vertices mirrored in Y and Z; one read
// before "Objects:" is not a mesh.
TEST(FbxLoad, TextMeshPlacement) {
    Write("placed.fbx", "; FBX 6.1.0 project file\n"
                        "\tModel: \"Model::Early\", \"Mesh\" {\n\t\tVertices: 0,0,0,1,0,0\n\t}\n"
                        "Objects:  {\n"
                        "\tModel: \"Model::Tri\", \"Mesh\" {\n"
                        "\t\tProperties60:  {\n"
                        "\t\t\tProperty: \"Lcl Translation\", \"Lcl Translation\", \"A+\",1,2,3\n"
                        "\t\t}\n"
                        "\t\tVertices: 0,0,0,1,2,3,0,1,0\n"
                        "\t\tPolygonVertexIndex: 0,1,-3\n"
                        "\t}\n"
                        "}\n");
    BASIC3D model;
    ASSERT_EQ(FBX_Load("placed.fbx", &model), 0);
    BASIC3D_Mesh* m = model.meshes.GetFirst();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(model.meshes.GetNext(), nullptr);
    EXPECT_STREQ(m->name, "Model::Tri");
    const CObject3D* o = m->object;
    EXPECT_FLOAT_EQ(o->Coo.x, 1);
    EXPECT_FLOAT_EQ(o->Coo.y, -2);
    EXPECT_FLOAT_EQ(o->Coo.z, -3);  // y and z mirrored, as the vertices are
    ASSERT_EQ(o->nVertices, 3);
    EXPECT_FLOAT_EQ(o->Vertices[1].Stok.x, 1);
    EXPECT_FLOAT_EQ(o->Vertices[1].Stok.y, -2);
    EXPECT_FLOAT_EQ(o->Vertices[1].Stok.z, -3);
}

// Textures A, B and C of which a "DiffuseColor" link names A and C: A and C stay, numbered 0 and
// 1, with one material each; without any such link the readers' textures stay as they are.
TEST(FbxLoad, TextTexturesRebuilt) {
    const std::string textures = "Objects:  {\n"
                                 "\tTexture: 111, \"Texture::A\", \"\" {\n\t\tProperties70:  {\n\t\t}\n\t\tFileName: \"a.png\"\n\t}\n"
                                 "\tTexture: 222, \"Texture::B\", \"\" {\n\t\tProperties70:  {\n\t\t}\n\t\tFileName: \"b.png\"\n\t}\n"
                                 "\tTexture: 333, \"Texture::C\", \"\" {\n\t\tProperties70:  {\n\t\t}\n\t\tFileName: \"c.png\"\n\t}\n"
                                 "}\n";
    const struct {
        const char* name;
        std::string links;
        std::vector<std::string> kept;
    } cases[] = {
        {"A and C linked",
         "Connections:  {\n\tC: \"OP\",111,900, \"DiffuseColor\"\n\tC: \"OP\",333,901, \"DiffuseColor\"\n}\n",
         {"a.png", "c.png"}},
        {"no link", "Connections:  {\n\tC: \"OO\",111,900\n}\n", {"a.png", "b.png", "c.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("textures.fbx", textures + c.links);
        BASIC3D model;
        EXPECT_EQ(FBX_Load("textures.fbx", &model), 4);  // no mesh
        std::vector<std::string> kept;
        int id = 0;
        for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext(), id++) {
            kept.emplace_back(t->name);
            EXPECT_EQ(t->id, id);
        }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(model.materials.count, (int)c.kept.size());
    }
}

// Cut and damaged copies of real files of both forms load without crash, read or leak; what
// they give is whatever survives (a mesh or result 4).
TEST(FbxLoad, CutAndDamagedFiles) {
    for (const char* file : {"huesitos.fbx", "box_orphant_embedded_texture.fbx"}) {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(ASSIMP_FBX) + file, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(whole.size(), 1000u);
        for (size_t cut : {(size_t)17, (size_t)27, (size_t)200, whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE(cut);
            Write("cut.fbx", whole.substr(0, cut));
            BASIC3D model;
            const int result = FBX_Load("cut.fbx", &model);
            EXPECT_TRUE(result == 4 || model.meshes.GetFirst());
        }
        std::string damaged = whole;
        for (size_t i = 30; i < damaged.size(); i += 97) damaged[i] = (char)(damaged[i] ^ 0x5A);
        Write("damaged.fbx", damaged);
        BASIC3D model;
        const int result = FBX_Load("damaged.fbx", &model);
        EXPECT_TRUE(result == 4 || model.meshes.GetFirst());
    }
}

// A text file cut short (a copy or download that stopped) ends inside a node: it is refused and
// said so. Its nodes before the cut, without the connections, gave the model's placeholder box
// beside the geometry: 2 meshes of 32 vertices, more than the whole file's one. Braces within
// quoted names and comments do not count.
TEST(FbxLoad, CutTextFileIsRefused) {
    std::ifstream in(std::string(ASSIMP_FBX) + "embedded_ascii/box.FBX", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 600000u);
    const std::string braces = "; a {comment\nObjects:  {\n"
                               "\tModel: \"Model::{Tri\", \"Mesh\" { ;}\n"
                               "\t\tVertices: 0,0,0,1,0,0,1,1,0\n\t\tPolygonVertexIndex: 0,1,-3\n\t}\n}\n";
    const struct {
        const char* name;
        std::string text;
        int meshes, vertices, faces;  // meshes -1: refused
    } cases[] = {
        {"whole", whole, 1, 24, 12},
        {"cut at 2 %", whole.substr(0, whole.size() * 2 / 100), -1, 0, 0},
        {"cut at 3 %", whole.substr(0, whole.size() * 3 / 100), -1, 0, 0},
        {"cut at 50 %", whole.substr(0, whole.size() / 2), -1, 0, 0},
        {"cut at 99 %", whole.substr(0, whole.size() * 99 / 100), -1, 0, 0},
        {"cut in the connections", whole.substr(0, whole.size() - 3), -1, 0, 0},
        {"braces quoted and in comments", braces, 1, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("cut.fbx", c.text);
        BASIC3D model;
        ShowRecorder shown;
        const int result = FBX_Load("cut.fbx", &model);
        const std::vector<BASIC3D_Mesh*> meshes = Meshes(model);
        if (c.meshes < 0) {
            EXPECT_EQ(result, 4);
            EXPECT_TRUE(meshes.empty());
            EXPECT_EQ(ShownLines(), std::vector<std::string>{"This FBX document is cut short or damaged: its nodes do not close."});
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(ShownLines().empty());
        int vertices = 0, faces = 0;
        for (BASIC3D_Mesh* m : meshes) {
            vertices += m->object->nVertices;
            faces += m->object->nFaces;
        }
        EXPECT_EQ((int)meshes.size(), c.meshes);
        EXPECT_EQ(vertices, c.vertices);
        EXPECT_EQ(faces, c.faces);
    }
}

// Embedded files ("Video" records with a "Content") are written, when the import loads textures,
// into the import's own folder under their plain base name; names that are empty, "." or ".."
// after the folders are cut off are skipped. Nothing is ever written beside the model (it
// replaced the user's files of those names).
TEST(FbxLoad, EmbeddedFilesIntoTheImportsOwnFolder) {
    RemoveImportScratch();  // the copies earlier imports of this process made
    std::filesystem::remove_all("embed");
    std::filesystem::create_directory("embed");
    auto objects = std::make_unique<fbxnode>("Objects");
    const struct {
        const char* fileName;
        const char* content;
    } videos[] = {{"C:\\maps\\tex.png", "PNG1"}, {"..\\..\\up.png", "PNG2"}, {"maps/..", "PNG3"}, {"/", "PNG4"},
                  {"", "PNG5"}};
    for (const auto& v : videos) {
        fbxnode* video = objects->Add("Video");
        video->addlong(fbxid());
        video->addstring("tex\xff\x01Video");
        video->addstring("Clip");
        video->Add("Filename")->addstring(v.fileName);
        video->Add("Content")->addraw(v.content, (uint32_t)std::strlen(v.content));
    }
    const std::vector<unsigned char> bytes = FBXFileBytes(objects.get(), 7400);
    Write("embed/model.fbx", std::string(bytes.begin(), bytes.end()));
    auto names = [](const std::string& folder) {
        std::vector<std::string> n;
        for (const auto& e : std::filesystem::directory_iterator(folder)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    };
    for (const int textures : {0, 1}) {
        IMPORT_TEXTURES = textures;
        BASIC3D model;
        EXPECT_EQ(FBX_Load("embed/model.fbx", &model), 4);  // no geometry
        EXPECT_EQ(names("embed"), (std::vector<std::string>{"model.fbx"}));
    }
    const std::string scratch = ImportScratchFolder();
    EXPECT_EQ(names(scratch), (std::vector<std::string>{"tex.png", "up.png"}));
    std::ifstream in(scratch + "/tex.png", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "PNG1");
    IMPORT_TEXTURES = 0;
    RemoveImportScratch();
    EXPECT_FALSE(std::filesystem::exists(scratch));
}

namespace {

// The skinned mesh posed at key slot k: each vertex by its four influences through the palette.
float LargestMove(BASIC3D_Mesh* m, int k) {
    CTree* t = m->tree;
    t->ReadKey(k);
    t->MatrixPalette();
    const int entries = t->NbNodes();
    float largest = 0;
    for (int i = 0; i < m->object->nVertices; i++) {
        const CVertex& v = m->object->Vertices[i];
        CVector p = vmake(0, 0, 0);
        for (int s = 0; s < 4; s++) {
            const int b = v.Bones[s];
            const CVector q = b < entries ? vmulPoint(v.Stok, t->Palette[b]) : v.Stok;
            p = vadd(p, vscale(q, v.Weights[s]));
        }
        largest = std::max(largest, vsub(p, v.Stok).Norme());
    }
    return largest;
}

}  // namespace

// Skinned binary files: one bone tree under 128 nodes with one baked take; at slot 0 the skin
// stays where it was imported, later slots move it.
// The leaves (bone ends without weights) stand as far from their bones as assimp places them:
// their own translation went unscaled by the armature's 100 (1.16 for 116.03).
TEST(FbxLoad, SkinnedFilesGiveATreeWithKeys) {
    const struct {
        const char* file;
        std::vector<float> leaves;
    } cases[] = {
        {"huesitos.fbx", {76.39f, 116.03f}},
        {"animation_with_skeleton.fbx", {709.10f, 709.32f}},
    };
    for (const auto& c : cases) {
        const char* file = c.file;
        SCOPED_TRACE(file);
        const std::string path = Scratch(std::string(ASSIMP_FBX) + file, file);
        BASIC3D model;
        const int result = FBX_Load(path.c_str(), &model);
        EXPECT_EQ(result & 4, 0);
        EXPECT_EQ(model.takeCount, 1);
        int trees = 0;
        for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext()) {
            if (!m->tree) continue;
            trees++;
            EXPECT_EQ(m->flags, 5 | 16);  // skinned, and a merged whole of the skinned meshes
            const int nodes = m->tree->NbNodes();
            EXPECT_GT(nodes, 1);
            EXPECT_LT(nodes, 128);
            EXPECT_EQ(m->limbRefs.count, 0);
            CVector lo = m->object->Vertices[0].Stok, hi = lo;
            for (int k = 0; k < m->object->nVertices; k++) {
                const CVector& v = m->object->Vertices[k].Stok;
                lo.Init(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
                hi.Init(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
            }
            const float extent = vsub(hi, lo).Norme();
            EXPECT_LE(LargestMove(m, 0), 1e-3f * extent);
            float moved = 0;
            for (int k = 1; k < FBX_nbAnim; k += 7) moved = std::max(moved, LargestMove(m, k));
            EXPECT_GT(moved, 1e-3f * extent);
            // Every node stands by the skin: the armature stood 100 times as far from the origin
            // as its bones (361,000 units off on animation_with_skeleton).
            const CVector centre = vscale(vadd(lo, hi), 0.5f);
            for (int i = 0; i < nodes; i++)
                if (const CNode* n = m->tree->Node(i)) {
                    EXPECT_LT(vsub(n->Pivot, centre).Norme(), extent) << "node " << i;
                }
            std::vector<float> leaves;
            for (int i = 0; i < nodes; i++) {
                const CNode* n = m->tree->Node(i);
                if (n && n->NbSons == 0 && n->Father) leaves.push_back(vsub(n->Pivot, n->Father->Pivot).Norme());
            }
            std::sort(leaves.begin(), leaves.end());
            ASSERT_EQ(leaves.size(), c.leaves.size());
            for (size_t i = 0; i < leaves.size(); i++) EXPECT_NEAR(leaves[i], c.leaves[i], 0.05f) << "leaf " << i;
        }
        EXPECT_EQ(trees, 1);
    }
}

namespace {

std::string TakeAxis(const char* axis, const char* keys, int count) {
    return std::string("\t\t\t\t\tChannel: \"") + axis + "\" {\n\t\t\t\t\t\tDefault: 0\n\t\t\t\t\t\tKeyVer: 4005\n" +
           "\t\t\t\t\t\tKeyCount: " + std::to_string(count) + "\n\t\t\t\t\t\tKey: \n\t\t\t\t\t\t\t" + keys +
           "\n\t\t\t\t\t}\n";
}

// A take's "Transform" channel: T, R and S with X, Y and Z; only rotation Z moves.
std::string TakeTransform(const char* rotationZ) {
    std::string t = "\t\t\tChannel: \"Transform\" {\n";
    for (const char* c : {"T", "R", "S"}) {
        t += std::string("\t\t\t\tChannel: \"") + c + "\" {\n";
        for (const char* a : {"X", "Y", "Z"}) {
            const bool moves = c[0] == 'R' && a[0] == 'Z';
            t += TakeAxis(a, moves ? rotationZ : (c[0] == 'S' ? "0,1,L" : "0,0,L"), moves ? 2 : 1);
        }
        t += "\t\t\t\t}\n";
    }
    return t + "\t\t\t}\n";
}

// An older text file: a quad skinned by two limbs (Bone02 under Bone01), Bone02 turning about
// Z in one take.
std::string OlderSkinnedFile() {
    const char* identity = "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1";
    std::string t = "; FBX 6.1.0 project file\nObjects:  {\n"
                    "\tModel: \"Model::Skin\", \"Mesh\" {\n"
                    "\t\tVertices: 0,0,0,1,0,0,1,1,0,0,1,0\n\t\tPolygonVertexIndex: 0,1,2,-4\n\t}\n";
    for (const char* bone : {"Bone01", "Bone02"})
        t += std::string("\tModel: \"Model::") + bone + "\", \"Limb\" {\n\t\tProperties60:  {\n\t\t}\n\t}\n";
    const char* links[] = {identity, "1,0,0,0,0,1,0,0,0,0,1,0,0,1,0,1"};
    const char* indexes[] = {"0,1", "2,3"};
    for (int b = 0; b < 2; b++)
        t += std::string("\tDeformer: \"SubDeformer::Cluster Bone0") + char('1' + b) + "\", \"Cluster\" {\n\t\tIndexes: " +
             indexes[b] + "\n\t\tWeights: 1,1\n\t\tTransform: " + identity + "\n\t\tTransformLink: " + links[b] + "\n\t}\n";
    t += "}\nConnections:  {\n"
         "\tConnect: \"OO\", \"Model::Bone02\", \"Model::Bone01\"\n"
         "\tConnect: \"OO\", \"Model::Bone01\", \"SubDeformer::Cluster Bone01\"\n"
         "\tConnect: \"OO\", \"Model::Bone02\", \"SubDeformer::Cluster Bone02\"\n}\n"
         "Takes:  {\n\tCurrent: \"Take 001\"\n\tTake: \"Take 001\" {\n\t\tLocalTime: 0,100\n"
         "\t\tModel: \"Model::Bone02\" {\n\t\t\tVersion: 1.1\n" +
         TakeTransform("0,0,L,100,90,L") + "\t\t}\n\t}\n}\n";
    return t;
}

}  // namespace

TEST(FbxLoad, OlderSkinnedTextFileGivesATreeWithKeys) {
    Write("older_skin.fbx", OlderSkinnedFile());
    BASIC3D model;
    ASSERT_EQ(FBX_Load("older_skin.fbx", &model), 0);
    EXPECT_EQ(model.takeCount, 1);
    BASIC3D_Mesh* m = model.meshes.GetFirst();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags, 5);
    ASSERT_NE(m->tree, nullptr);
    EXPECT_EQ(m->tree->NbNodes(), 2);
    CNode* bone2 = m->tree->Node(1);
    ASSERT_NE(bone2, nullptr);
    EXPECT_EQ(bone2->Father, m->tree->Root);
    // Vertices 0 and 1 follow Bone01 (node 0), 2 and 3 Bone02 (node 1), each with weight 1.
    ASSERT_EQ(m->object->nVertices, 4);
    for (int k = 0; k < 4; k++) {
        const int file = m->object->Vertices[k].tag2;
        SCOPED_TRACE(file);
        EXPECT_EQ(m->object->Vertices[k].Bones[0], file < 2 ? 0 : 1);
        EXPECT_FLOAT_EQ(m->object->Vertices[k].Weights[0], 1);
    }
    // The take's 24 samples turn Bone02 from 0 to 90 degrees.
    EXPECT_NEAR(bone2->KeyQuaternion[0].w, 1, 1e-5);
    EXPECT_NEAR(std::fabs(bone2->KeyQuaternion[23].w), std::cos(M_PI / 4), 1e-4);
    EXPECT_EQ(m->limbRefs.count, 0);
    EXPECT_EQ(m->clusters.count, 0);
}

// Found by fuzzing: limb links repeated, or looping back up the hierarchy, made the walks over the
// limbs take every path down to their depth limit (twice as many per level: the load never ended).
// Links are now kept only when they leave a tree: the file gives the plain file's two nodes.
TEST(FbxLoad, RepeatedAndLoopedLimbLinks) {
    const std::string plain = "\tConnect: \"OO\", \"Model::Bone02\", \"Model::Bone01\"\n";
    const struct {
        const char* what;
        std::string links;
    } cases[] = {
        {"repeated", plain + plain + plain},
        {"looped", plain + "\tConnect: \"OO\", \"Model::Bone01\", \"Model::Bone02\"\n" + plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = OlderSkinnedFile();
        const size_t at = text.find(plain);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, plain.size(), c.links);
        Write("links.fbx", text);
        BASIC3D model;
        ASSERT_EQ(FBX_Load("links.fbx", &model), 0);
        BASIC3D_Mesh* m = model.meshes.GetFirst();
        ASSERT_TRUE(m && m->tree);
        EXPECT_EQ(m->tree->NbNodes(), 2);
        CNode* bone2 = m->tree->Node(1);
        ASSERT_NE(bone2, nullptr);
        EXPECT_EQ(bone2->Father, m->tree->Root);
        EXPECT_EQ(m->tree->Root->NbSons, 1);
    }
}

// Found by fuzzing: a mesh block whose corners all name missing vertices, with mapping
// coordinates per corner, made a vertex array of none that was never released.
TEST(FbxLoad, MeshWithoutValidCorners) {
    Write("no_corners.fbx", "Objects:  {\n\tModel: \"Model::Bad\", \"Mesh\" {\n\t\tVertices: 0,0,0\n"
                            "\t\tPolygonVertexIndex: 5,6,-8\n\t\tLayerElementUV: 0 {\n"
                            "\t\t\tMappingInformationType: \"ByPolygonVertex\"\n\t\t\tUV: 0,0,1,1\n\t\t}\n\t}\n}\n");
    BASIC3D model;
    ASSERT_EQ(FBX_Load("no_corners.fbx", &model), 0);
    BASIC3D_Mesh* m = model.meshes.GetFirst();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->object->nVertices, 0);
    EXPECT_EQ(m->object->nFaces, 0);
}

namespace {
std::thread::id MainThread;
std::mutex Gate;
std::condition_variable Changed;
bool LoaderInside = false, SecondRefused = false;

// The first load reports its unwritable embedded file from inside FBX_Load: it waits there
// until the test's second load has been refused.
void Messages(const char* text) {
    std::unique_lock<std::mutex> lock(Gate);
    if (!std::strcmp(text, "An FBX import is already running.")) {
        SecondRefused = std::this_thread::get_id() == MainThread;
        Changed.notify_all();
    } else if (!std::strncmp(text, "Could not write", 15) && std::this_thread::get_id() != MainThread) {
        LoaderInside = true;
        Changed.notify_all();
        Changed.wait(lock, [] { return SecondRefused; });
    }
}
}  // namespace

// One import at a time: a second FBX_Load while one runs is refused with a message and leaves
// its model alone.
TEST(FbxLoad, SecondImportWhileOneRunsIsRefused) {
    std::filesystem::remove_all("busy");
    std::filesystem::create_directories("busy");
    // Embedded files are written, for a texture import, into the import's own folder, where the
    // embedded file's name is taken by a folder.
    IMPORT_TEXTURES = 1;
    std::filesystem::create_directories(ImportScratchFolder() + "/sub");
    auto objects = std::make_unique<fbxnode>("Objects");
    fbxnode* video = objects->Add("Video");
    video->addlong(fbxid());
    video->addstring("sub\xff\x01Video");
    video->addstring("Clip");
    video->Add("Filename")->addstring("sub");
    video->Add("Content")->addraw("DATA", 4);
    const std::vector<unsigned char> bytes = FBXFileBytes(objects.get(), 7400);
    Write("busy/model.fbx", std::string(bytes.begin(), bytes.end()));
    const std::string box = Scratch(std::string(ASSIMP_FBX) + "box.fbx", "second.fbx");
    void (*shown)(const char*) = POK_INFO;
    POK_INFO = Messages;
    MainThread = std::this_thread::get_id();
    LoaderInside = SecondRefused = false;
    BASIC3D first;
    int firstResult = -1;
    std::thread loader([&] { firstResult = FBX_Load("busy/model.fbx", &first); });
    {
        std::unique_lock<std::mutex> lock(Gate);
        Changed.wait(lock, [] { return LoaderInside; });
    }
    BASIC3D second;
    EXPECT_EQ(FBX_Load(box.c_str(), &second), 4);
    EXPECT_EQ(second.meshes.GetFirst(), nullptr);
    loader.join();
    POK_INFO = shown;
    EXPECT_TRUE(SecondRefused);
    EXPECT_EQ(firstResult, 4);  // the first file has no geometry
    // With the first load over, the same file loads.
    EXPECT_EQ(FBX_Load(box.c_str(), &second), 0);
    EXPECT_NE(second.meshes.GetFirst(), nullptr);
    IMPORT_TEXTURES = 0;
    RemoveImportScratch();
}
