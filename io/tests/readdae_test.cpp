// Collada import: real files against Debian's `assimp`, the prepared copy, the scanner, the
// material chain, geometry kinds and skins on small files.
#include "iofixtures.h"

#include "animation/bones/tree.h"
#include "io/readdae.h"
#include "io/readers.h"
#include "mesh/vecops.h"

using namespace iofix;

namespace {

const char* const ASSIMP_DAE = "/usr/share/assimp/models/Collada/";

struct DaeRead : ::testing::Test {
    BASIC3D model;
    void TearDown() override { model.Free(); }
    void Read(const std::string& text) {
        model.Free();
        std::ofstream("t.dae", std::ios::binary) << text;
        EXPECT_EQ(LOAD_DAE("t.dae", &model), 0);
    }
    BASIC3D_Mesh* Named(const char* name) {
        for (BASIC3D_Mesh* m : Meshes(model))
            if (std::strcmp(m->name, name) == 0) return m;
        return nullptr;
    }
};

std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n" +
           body + "</COLLADA>\n";
}

// A geometry whose positions are the given floats (three per vertex) and whose primitives are
// the given text (after the vertices element).
std::string Geometry(const std::string& id, const std::string& positions, int count, const std::string& primitives,
                     const std::string& extraSources = "") {
    return "<geometry id=\"" + id + "\" name=\"" + id + "\"><mesh><source id=\"" + id +
           "-pos\"><float_array id=\"" + id + "-pos-array\" count=\"" + std::to_string(count * 3) + "\">" + positions +
           "</float_array><technique_common><accessor source=\"#" + id + "-pos-array\" count=\"" +
           std::to_string(count) + "\" stride=\"3\"><param name=\"X\" type=\"float\"/></accessor></technique_common></source>" +
           extraSources + "<vertices id=\"" + id + "-vtx\"><input semantic=\"POSITION\" source=\"#" + id +
           "-pos\"/></vertices>" + primitives + "</mesh></geometry>\n";
}

const char* const QUAD = "0 0 0 1 0 0 1 1 0 0 1 0 2 2 2";

}  // namespace

// Triangles equal to assimp's, and the picture of the faces' material.
TEST(DaeReal, TrianglesMatchAssimp) {
    const struct {
        const char* file;
        int dropped;
        const char* texture;  // of the first face's material
    } files[] = {
        {"duck.dae", 0, "./duckCM.tga"}, {"sphere.dae", 0, "BLENDER"}, {"COLLADA.dae", 0, "BLENDER"},
        {"teapots.DAE", 0, "BLENDER"},    {"earthCylindrical.DAE", 0, nullptr}, {"cube_tristrips.dae", 0, nullptr},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = Scratch(std::string(ASSIMP_DAE) + f.file, f.file);
        const Triangles ref = AssimpTriangles(path);
        BASIC3D model;
        EXPECT_EQ(LOAD_DAE(path.c_str(), &model), 0);
        int faces = 0;
        for (BASIC3D_Mesh* m : Meshes(model)) faces += m->object ? m->object->nFaces : 0;
        EXPECT_EQ(faces + f.dropped, (int)ref.faces.size());
        EXPECT_FALSE(std::filesystem::exists(path + ".temp"));  // the prepared copy is removed
        if (f.texture) {
            // Faces name their material through the instance's binding (the duck's faces name
            // "blinn3SG", bound to "blinn3", whose effect holds the picture).
            const BASIC3D_Mesh* first = Meshes(model).front();
            ASSERT_GT(first->object->nFaces, 0);
            const int material = first->object->Faces[0].nT;
            const BASIC3D_TEXTURE* texture = nullptr;
            for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext())
                if (t->id == material) texture = t;
            ASSERT_NE(texture, nullptr) << "material " << material;
            EXPECT_STREQ(texture->name, f.texture);
        }
        model.Free();
    }
}

int CountNodes(const CNode* n) {
    int c = 1;
    for (int i = 0; i < n->NbSons; i++) c += CountNodes(n->Sons[i]);
    return c;
}

// Skinned files: a "TREE" mesh merging the skinned meshes, with a bone tree of the scene's joints
// to whose nodes every vertex is bound.
TEST(DaeReal, SkinnedModelsGiveATree) {
    const struct {
        const char* file;
        const char* root;
        int nodes;
    } files[] = {{"box_nested_animation.dae", "Bone", 1}, {"library_animation_clips.dae", "Bone", 5}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = Scratch(std::string(ASSIMP_DAE) + f.file, f.file);
        BASIC3D model;
        LOAD_DAE(path.c_str(), &model);
        BASIC3D_Mesh* tree = model.GetMesh((char*)"TREE");
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(tree->tree, nullptr);
        int vertices = 0;
        for (BASIC3D_Mesh* m : Meshes(model))
            if (m != tree) vertices += m->object->nVertices;
        EXPECT_EQ(tree->object->nVertices, vertices);
        EXPECT_STREQ(tree->tree->Root->Name, f.root);
        const int nodes = CountNodes(tree->tree->Root);
        EXPECT_EQ(nodes, f.nodes);
        for (int v = 0; v < tree->object->nVertices; v++) EXPECT_LT(tree->object->Vertices[v].Bones[0], nodes);
        model.Free();
    }
}

TEST(DaeText, PreparedCopy) {
    std::ofstream("p.dae") << "<library_images><image id=\"a\"><init_from>a.png</init_from></image>"
                              "<image id=\"b\"><init_from>b.png</init_from></image></library_images>\n"
                              "<surface type=\"2D\"><init_from>a</init_from></surface>\n"
                              "<node id=\"n\"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix><node id=\"m\">\n";
    ASSERT_TRUE(converttagsDAE("p.dae", "p.dae.temp"));
    std::ifstream in("p.dae.temp");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const std::vector<std::string> expected = {
        "",
        "<library_images>",
        "<image id=\"a\">",
        "<init_from>a.png</init_from>",
        "</image>",
        "<image id=\"b\">",
        "<init_from>b.png</init_from>",
        "</image>",
        "</library_images>",
        "",
        "<surface type=\"2D\"><init_from>a</init_from>",
        "</surface>",
        "",
        "<node id=\"n\"><matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix>",
        "<node id=\"m\">",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(converttagsDAE("missing.dae", "missing.dae.temp"));
    EXPECT_STREQ(str_guil("a=\"x y\" b=\"z\""), "x y");
    EXPECT_STREQ(str_guil("a=\"open"), "open");
    EXPECT_EQ(str_guil("none"), nullptr);
}

TEST_F(DaeRead, MaterialChainAndTextures) {
    const std::string library =
        "<library_images>\n<image id=\"img1\">\n<init_from>wood.png</init_from>\n</image>\n"
        "<image id=\"twice\">\n<init_from>first.png</init_from>\n</image>\n"
        "<image id=\"twice\">\n<init_from>second.png</init_from>\n</image>\n</library_images>\n"
        "<library_effects>\n<effect id=\"fx1\">\n<newparam sid=\"s\">\n<surface type=\"2D\">\n"
        "<init_from>img1</init_from>\n</surface>\n</newparam>\n</effect>\n</library_effects>\n"
        "<library_materials>\n<material id=\"m1\" name=\"chain\">\n<instance_effect url=\"#fx1\"/>\n</material>\n"
        "<material id=\"m2\" name=\"twice\">\n<instance_effect url=\"#nothing\"/>\n</material>\n"
        "<material id=\"m3\" name=\"lost\">\n<instance_effect url=\"#none\"/>\n</material>\n</library_materials>\n";
    Read(Doc(library));
    std::vector<std::pair<int, std::string>> textures;
    for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext()) textures.emplace_back(t->id, t->name);
    // Material 0 -> effect fx1 -> image img1 -> wood.png; material 1 named like an image id
    // takes the later of the two images of that id; material 2 finds nothing.
    EXPECT_EQ(textures, (std::vector<std::pair<int, std::string>>{{0, "wood.png"}, {1, "second.png"}}));
    EXPECT_EQ(daeGetMat("m2"), 1);       // by id
    EXPECT_EQ(daeGetMat("fx1"), 0);      // by effect
    EXPECT_EQ(daeGetMat("unseen"), 3);   // a new material
    // Materials and no image: every material gets "BLENDER".
    Read(Doc("<library_materials>\n<material id=\"a\" name=\"a\">\n<instance_effect url=\"#e\"/>\n</material>\n"
             "<material id=\"b\" name=\"b\">\n<instance_effect url=\"#f\"/>\n</material>\n</library_materials>\n"));
    ASSERT_EQ(model.textures.count, 2);
    EXPECT_STREQ(model.textures.GetFirst()->name, "BLENDER");
}

TEST_F(DaeRead, Geometry) {
    const std::string texSource =
        "<source id=\"uv\"><float_array id=\"uv-array\" count=\"8\">0 0 1 0 1 1 0.5 0.25</float_array>"
        "<technique_common><accessor source=\"#uv-array\" count=\"4\" stride=\"2\"/></technique_common></source>";
    const struct {
        const char* what;
        std::string primitives;
        std::vector<std::array<int, 3>> faces;
        std::vector<int> materials;
    } cases[] = {
        {"stride 3 from VERTEX 0, NORMAL 1, TEXCOORD 2",
         "<triangles count=\"1\" material=\"red\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>"
         "<input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/><input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"0\"/>"
         "<p>0 9 3 1 9 1 2 9 2</p></triangles>",
         {{{0, 2, 1}}}, {0}},
        {"two triangle groups of two materials",
         "<triangles count=\"1\" material=\"red\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 1 2</p></triangles>"
         "<triangles count=\"1\" material=\"blue\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 2 3</p></triangles>",
         {{{0, 2, 1}}, {{0, 3, 2}}}, {0, 1}},
        {"vertex and normal indices, no texture coordinates",
         "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>"
         "<input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/><p>0 7 1 7 2 7</p></triangles>",
         {{{0, 2, 1}}}, {0}},
        {"only the first polygons group",
         "<polygons count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 1 2 3</p><p>0 1 4</p></polygons>"
         "<polygons count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>1 2 4</p></polygons>",
         {{{0, 2, 1}}, {{0, 3, 2}}, {{0, 4, 1}}}, {0, 0, 0}},
        {"polygon list 3 then 4",
         "<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><vcount>3 4</vcount>"
         "<p>0 1 2 0 1 2 3</p></polylist>",
         {{{0, 2, 1}}, {{0, 2, 1}}, {{0, 3, 2}}}, {0, 0, 0}},
        {"polygon list 4 then 3: the triangle starts at the fifth index",
         "<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><vcount>4 3</vcount>"
         "<p>0 1 2 3 4 2 1</p></polylist>",
         {{{0, 2, 1}}, {{0, 3, 2}}, {{4, 1, 2}}}, {0, 0, 0}},
        // Its outline seen along x, the plane it faces, has no ear: a fan.
        {"a pentagon is cut into triangles and the list stays in step",
         "<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><vcount>5 3</vcount>"
         "<p>0 1 2 3 4 4 2 1</p></polylist>",
         {{{0, 2, 1}}, {{0, 3, 2}}, {{0, 4, 3}}, {{4, 1, 2}}}, {0, 0, 0, 0}},
        // Strips and fans were read as no faces at all ("the file gave no mesh").
        {"strips: every second triangle turned back, each list on its own",
         "<tristrips count=\"2\" material=\"red\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>"
         "<p>0 1 2 3</p><p>1 2 4</p></tristrips>",
         {{{0, 2, 1}}, {{2, 3, 1}}, {{1, 4, 2}}}, {0, 0, 0}},
        {"a fan around its first corner",
         "<trifans count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 1 2 3 4</p></trifans>",
         {{{0, 2, 1}}, {{0, 3, 2}}, {{0, 4, 3}}}, {0, 0, 0}},
        {"no offset on any input: an empty list",
         "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\"/><p>0 1 2</p></triangles>", {}, {}},
        {"indices past the vertices are dropped",
         "<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 1 2 0 1 99</p></triangles>",
         {{{0, 2, 1}}}, {0}},
        // Found by fuzzing: converted to int unchecked (undefined).
        {"indices and counts no int holds are dropped",
         "<polylist count=\"2\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><vcount>3 1e32</vcount>"
         "<p>0 1 2 0 1 -3e9 nan</p></polylist>",
         {{{0, 2, 1}}}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Read(Doc("<library_geometries>\n" + Geometry("g", QUAD, 5, c.primitives, texSource) + "</library_geometries>\n"));
        auto all = Meshes(model);
        if (c.faces.empty()) {
            EXPECT_TRUE(all.empty() || all[0]->object->nFaces == 0);
            continue;
        }
        ASSERT_EQ(all.size(), 1u);
        const CObject3D& o = *all[0]->object;
        EXPECT_STREQ(all[0]->name, "g");
        ASSERT_EQ(o.nFaces, (int)c.faces.size());
        for (int f = 0; f < o.nFaces; f++) {
            // Compared by position (in the scene's axes): mapping seams may have split vertices.
            const float positions[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, -2, 2}};
            for (int k = 0; k < 3; k++) {
                const CVector& p = o.Faces[f].vp[k]->Stok;
                const float* e = positions[c.faces[(size_t)f][(size_t)k]];
                EXPECT_EQ(p.x, e[0]);
                EXPECT_EQ(p.y, e[1]);
                EXPECT_EQ(p.z, e[2]);
            }
            EXPECT_EQ(o.Faces[f].nT, c.materials[(size_t)f]);
        }
    }
    // (x, y, z) -> (x, -z, y), the file's own position kept beside it; corner coordinates by
    // the TEXCOORD offset.
    Read(Doc("<library_geometries>\n" + Geometry("g", "1 2 3 4 5 6 7 8 9", 3, cases[0].primitives, texSource) +
             "</library_geometries>\n"));
    const CObject3D& o = *Meshes(model).at(0)->object;
    const CVertex& v = o.Vertices[0];
    EXPECT_EQ(v.Stok.x, 1.0f);
    EXPECT_EQ(v.Stok.y, -3.0f);
    EXPECT_EQ(v.Stok.z, 2.0f);
    EXPECT_EQ(v.Stok2.y, 2.0f);
    EXPECT_FLOAT_EQ(o.Faces[0].mp0.x, 0.5f);  // index 3 at offset 2
    EXPECT_FLOAT_EQ(o.Faces[0].mp0.y, 0.25f);
    // Geometry before the line holding "COLLADA" is ignored.
    Read(Geometry("g", QUAD, 5, cases[1].primitives) + Doc(""));
    EXPECT_TRUE(Meshes(model).empty());
}

// Number lists read word by word as "%lf" reads each word: a number and what follows it in the
// word (a decimal comma's digits, letters, a semicolon) give the number alone; a word longer than
// 1,023 characters is read as two.
TEST_F(DaeRead, NumberWords) {
    const std::string longWord = "1," + std::string(1021, ',') + "25";  // 1,023 characters, then "25"
    const struct {
        const char* what;
        std::string positions;
        float values[9];
    } cases[] = {
        {"decimal commas", "21,920870 0,000000 37,578636 -1,5 0 0 0 1,99 0", {21, 0, 37, -1, 0, 0, 0, 1, 0}},
        {"letters and signs after a number", "1.5abc 2;5 3e 4.25E1x 5e+1y -0,5 0x10 7 .5", {1.5f, 2, 3, 42.5f, 50, -0.0f, 16, 7, 0.5f}},
        {"a word longer than a word", " " + longWord + " 3 4 5 6 7 8 9", {1, 25, 3, 4, 5, 6, 7, 8, 9}},
        {"blanks of every kind", "1\t2\r\n3\v4\f5  6\n\n7 8 9", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    const std::string tri = "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/><p>0 1 2</p></triangles>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Read(Doc("<library_geometries>\n" + Geometry("g", c.positions, 3, tri) + "</library_geometries>\n"));
        const auto all = Meshes(model);
        ASSERT_EQ(all.size(), 1u);
        const CObject3D& o = *all[0]->object;
        ASSERT_EQ(o.nVertices, 3);
        for (int v = 0; v < 3; v++) {
            const CVector& f = o.Vertices[v].Stok2;  // the file's own position
            const float got[3] = {f.x, f.y, f.z};
            for (int k = 0; k < 3; k++) {
                const float want = c.values[3 * v + k];
                EXPECT_EQ(std::memcmp(&got[k], &want, sizeof want), 0) << "value " << 3 * v + k << ": " << got[k] << " for " << want;
            }
        }
    }
}

// Two skins (the second reuses a joint name) over meshes of 10 and 20 vertices, a root joint
// and a child joint without matrices.
TEST_F(DaeRead, SkinsAndJointTree) {
    std::string positions10, positions20, tris10 = "<p>", tris20 = "<p>";
    for (int i = 0; i < 10; i++) positions10 += std::to_string(i) + " 0 0 ";
    for (int i = 0; i < 20; i++) positions20 += std::to_string(i) + " 1 0 ";
    for (int i = 0; i + 2 < 10; i++) tris10 += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " ";
    for (int i = 0; i + 2 < 20; i++) tris20 += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " ";
    auto prim = [](const std::string& id, const std::string& p) {
        return "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id + "-vtx\" offset=\"0\"/>\n" + p +
               "</p></triangles>";
    };
    // Vertex 0: 0.4 on j0, 0.6 on j1; vertex 1: 0.5 and 0.5; vertex 2: nothing (keeps j0).
    std::string vcount = "2 2 0", v = "0 1 1 2 0 3 1 3";
    for (int i = 3; i < 10; i++) {
        vcount += " 1";
        v += " 1 0";
    }
    const std::string ibm = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1";
    const std::string skin1 =
        "<controller id=\"c1\">\n<skin source=\"#g1\">\n"
        "<source id=\"c1-j\">\n<Name_array id=\"c1-j-a\" count=\"2\">j0 j1</Name_array>\n</source>\n"
        "<source id=\"c1-m\">\n<float_array id=\"c1-m-a\" count=\"32\">" + ibm +
        "</float_array>\n<technique_common>\n<accessor source=\"#c1-m-a\" count=\"2\" stride=\"16\">\n</accessor>\n"
        "</technique_common>\n</source>\n"
        "<source id=\"c1-w\">\n<float_array id=\"c1-w-a\" count=\"4\">1 0.4 0.6 0.5</float_array>\n<technique_common>\n"
        "<accessor source=\"#c1-w-a\" count=\"4\" stride=\"1\">\n</accessor>\n</technique_common>\n</source>\n"
        "<vertex_weights count=\"10\">\n<vcount>" + vcount + "</vcount>\n<v>" + v + "</v>\n</vertex_weights>\n"
        "</skin>\n</controller>\n";
    std::string vcount2, v2;
    for (int i = 0; i < 20; i++) {
        vcount2 += "1 ";
        v2 += "0 0 ";
    }
    const std::string skin2 =
        "<controller id=\"c2\">\n<skin source=\"#g2\">\n"
        "<source id=\"c2-j\">\n<Name_array id=\"c2-j-a\" count=\"1\">j1</Name_array>\n</source>\n"
        "<source id=\"c2-w\">\n<float_array id=\"c2-w-a\" count=\"1\">1</float_array>\n<technique_common>\n"
        "<accessor source=\"#c2-w-a\" count=\"1\">\n</accessor>\n</technique_common>\n</source>\n"
        "<vertex_weights count=\"20\">\n<vcount>" + vcount2 + "</vcount>\n<v>" + v2 + "</v>\n</vertex_weights>\n"
        "</skin>\n</controller>\n";
    const std::string scene =
        "<library_visual_scenes>\n<visual_scene id=\"s\">\n"
        "<node id=\"r\" name=\"root\" sid=\"j0\" type=\"JOINT\">\n<node id=\"a\" name=\"arm\" sid=\"j1\" type=\"JOINT\">\n"
        "</node>\n</node>\n</visual_scene>\n</library_visual_scenes>\n";
    Read(Doc("<library_geometries>\n" + Geometry("g1", positions10, 10, prim("g1", tris10)) +
             Geometry("g2", positions20, 20, prim("g2", tris20)) + "</library_geometries>\n<library_controllers>\n" +
             skin1 + skin2 + "</library_controllers>\n" + scene));
    BASIC3D_Mesh* tree = Named("TREE");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(Named("g1"), nullptr);  // the skinned meshes keep their entries
    const CObject3D& o = *tree->object;
    ASSERT_EQ(o.nVertices, 30);
    ASSERT_EQ(o.nFaces, 8 + 18);
    for (int f = 8; f < o.nFaces; f++) EXPECT_GE(std::min({o.Faces[f].v0, o.Faces[f].v1, o.Faces[f].v2}), 10);
    // Bound to nodes: root 0, arm 1.
    EXPECT_EQ(o.Vertices[0].Bones[0], 1);  // 0.6 beats 0.4
    EXPECT_EQ(o.Vertices[1].Bones[0], 0);  // equal weights: the first
    EXPECT_EQ(o.Vertices[2].Bones[0], 0);  // no weight: the joint chosen before
    EXPECT_EQ(o.Vertices[3].Bones[0], 1);
    EXPECT_EQ(o.Vertices[15].Bones[0], 1);  // the second skin's j1 is the same joint
    EXPECT_FLOAT_EQ(o.Vertices[0].Weights[0], 1.0f);
    EXPECT_FLOAT_EQ(o.Vertices[0].Weights[1], 0.0f);
    ASSERT_NE(tree->tree, nullptr);
    const CNode* root = tree->tree->Root;
    EXPECT_STREQ(root->Name, "root");
    ASSERT_EQ(root->NbSons, 1);
    EXPECT_STREQ(root->Sons[0]->Name, "arm");
    // The arm has no matrix: its pivot is the translation of the inverse of its inverse bind
    // matrix (0, 2, 0), that is (0, -2, 0), turned -90 degrees about X.
    const CVector& p = root->Sons[0]->Pivot;
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, -2.0f, 1e-5f);
}

TEST_F(DaeRead, UnreadableFilesAddNothing) {
    EXPECT_EQ(LOAD_DAE("missing.dae", &model), 0);
    EXPECT_TRUE(Meshes(model).empty());
    EXPECT_EQ(model.textures.count, 0);
    EXPECT_FALSE(std::filesystem::exists("missing.dae.temp"));
    // A cut file: the pass stops at the end of the text.
    Read(Doc("<library_geometries>\n<geometry id=\"g\"><mesh><source id=\"s\"><float_array count=\"3\">1 2"));
    EXPECT_TRUE(Meshes(model).empty());
}

// The up axis turns the model so that the file's up stands on the system's (-y), keeping the
// second position as the file's point; the prepared copy is private: a file or folder beside the
// model with its name neither stops the import nor is touched.
TEST_F(DaeRead, UpAxisUnitAndPrivatePreparedCopy) {
    const std::string mesh = "<library_geometries>\n" +
                             Geometry("g", "1 2 3 4 5 6 7 8 9", 3,
                                      "<polylist count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>"
                                      "<vcount>3</vcount><p>0 1 2</p></polylist>") +
                             "</library_geometries>\n";
    // The unit scales (a comma for the decimal point as some exporters write it); the first
    // <unit> counts, and one that is no positive number is 1.
    const struct {
        const char* axis;
        const char* unit;
        CVector turned;  // of the file point (1, 2, 3)
    } cases[] = {{"", "", {1, -3, 2}},
                 {"Z_UP", "", {1, -3, 2}},
                 {"Y_UP", "", {1, -2, -3}},
                 {"X_UP", "", {2, -1, 3}},
                 {"Y_UP", "<unit meter=\"0.01\" name=\"centimeter\"/>", {0.01f, -0.02f, -0.03f}},
                 {"Z_UP", "<unit name=\"inch\" meter=\"0,0254\"/>", {0.0254f, -0.0762f, 0.0508f}},
                 {"Y_UP", "<unit meter=\"2\"/><unit meter=\"3\"/>", {2, -4, -6}},
                 {"Y_UP", "<unit meter=\"-2\"/>", {1, -2, -3}},
                 {"Y_UP", "<unit meter=\"metre\"/>", {1, -2, -3}},
                 {"Y_UP", "<unit/>", {1, -2, -3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " " + c.unit);
        const std::string asset =
            *c.axis ? std::string("<asset>") + c.unit + "<up_axis>" + c.axis + "</up_axis></asset>\n" : "";
        Read(Doc(asset + mesh));
        BASIC3D_Mesh* m = Named("g");
        ASSERT_NE(m, nullptr);
        const CObject3D& o = *m->object;
        bool found = false;
        for (int i = 0; i < o.nVertices; i++) {
            const CVertex& v = o.Vertices[i];
            if (std::fabs(v.Stok2.x - 1) > 1e-6f) continue;
            found = true;
            EXPECT_NEAR(v.Stok.x, c.turned.x, 1e-5f);
            EXPECT_NEAR(v.Stok.y, c.turned.y, 1e-5f);
            EXPECT_NEAR(v.Stok.z, c.turned.z, 1e-5f);
            EXPECT_NEAR(v.Stok2.y, 2, 1e-5f);
            EXPECT_NEAR(v.Stok2.z, 3, 1e-5f);
        }
        EXPECT_TRUE(found);
    }
    // The next file read starts from Z-up again.
    Read(Doc(mesh));
    EXPECT_NEAR(Named("g")->object->Vertices[0].Stok.y, -3, 1e-5f);

    std::ofstream("t.dae.temp") << "the user's own file";
    Read(Doc(mesh));
    EXPECT_NE(Named("g"), nullptr);
    std::ifstream kept("t.dae.temp");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "the user's own file");
    std::filesystem::remove("t.dae.temp");
    std::filesystem::create_directories("t.dae.temp");
    Read(Doc(mesh));
    EXPECT_NE(Named("g"), nullptr);
    std::filesystem::remove("t.dae.temp");
}

// Real files stand upright at the size of their unit (<unit meter=...>), where assimp puts them:
// its y-up (x, y, z) is the scene's (x, -y, -z) for Y-up and Z-up files alike. The duck (in
// centimetres, 9.9 to 164 high) came in 100 times too large.
TEST(DaeReal, UprightAtTheSizeOfTheirUnit) {
    for (const char* file : {"duck.dae", "sphere.dae", "cube_triangulate.dae", "cube_with_2UVs.DAE"}) {
        SCOPED_TRACE(file);
        const std::string path = Scratch(std::string(ASSIMP_DAE) + file, file);
        const Triangles ref = AssimpTriangles(path);
        ASSERT_FALSE(ref.points.empty());
        std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
        for (const auto& p : ref.points)
            for (int a = 0; a < 3; a++) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        BASIC3D model;
        LOAD_DAE(path.c_str(), &model);
        std::array<float, 3> ourLow{1e9f, 1e9f, 1e9f}, ourHigh{-1e9f, -1e9f, -1e9f};
        for (BASIC3D_Mesh* m : Meshes(model))
            for (int i = 0; i < m->object->nVertices; i++) {
                const CVector& v = m->object->Vertices[i].Stok;
                const float q[3] = {v.x, -v.y, -v.z};
                for (int a = 0; a < 3; a++) {
                    ourLow[a] = std::min(ourLow[a], q[a]);
                    ourHigh[a] = std::max(ourHigh[a], q[a]);
                }
            }
        const float size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
        for (int a = 0; a < 3; a++) {
            EXPECT_NEAR(ourLow[a], low[a], 1e-4f * size) << "axis " << a;
            EXPECT_NEAR(ourHigh[a], high[a], 1e-4f * size) << "axis " << a;
        }
        model.Free();
    }
}
