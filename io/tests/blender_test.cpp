// Blender files: the real files of assimp's test set against Debian's assimp, the packed image
// written beside its copy, refused files, and the catalogue's name rules.
#include "iofixtures.h"

#include "io/blender.h"
#include "io/readers.h"

using namespace iofix;

namespace {

const std::string DIR = "/usr/share/assimp/models/BLEND/";

struct Counted {
    int meshes = 0, plain = 0, tree = 0;
};

Counted Load(const std::string& path, BASIC3D& model) {
    BLENDER_Load(path.c_str(), &model);
    Counted c;
    for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext()) {
        c.meshes++;
        (std::strncmp(m->name, "TREE", 4) == 0 ? c.tree : c.plain) += m->object ? m->object->nFaces : 0;
    }
    return c;
}

}  // namespace

// Every uncompressed little-endian file: the triangles of the meshes equal assimp's triangulated
// count, except where a rule of the reader says otherwise.
TEST(Blender, RealFilesMatchAssimp) {
    const struct {
        const char* file;
        int gap;  // our triangles minus assimp's
        const char* rule;
    } files[] = {
        {"4Cubes4Mats_248", 0, ""},
        {"AreaLight_269", 0, ""},
        {"BlenderDefault_248", 0, ""},
        {"BlenderDefault_250", 0, ""},
        {"BlenderDefault_262", 0, "assimp cannot read it; a cube of 12 triangles"},
        {"BlenderDefault_269", 0, ""},
        {"BlenderDefault_271", 0, ""},
        {"BlenderDefault_276", 0, ""},
        {"BlenderMaterial_269", 0, ""},
        {"CubeHierarchy_248", 36, "every mesh of the file is read, also the three cubes of objects outside the scene"},
        {"HUMAN", 267 - 8560, "modifiers are not applied: assimp's count has the mirror and subdivision applied"},
        {"NoisyTexturedCube_VoronoiGlob_248", 0, ""},
        {"SmoothVsSolidCube_248", 0, ""},
        {"Suzanne_248", 0, ""},
        {"TexturedCube_ImageGlob_248", 0, ""},
        {"TexturedPlane_ImageUvPacked_248", 0, ""},
        {"TexturedPlane_ImageUv_248", 0, ""},
        {"blender_269_regress1", 0, ""},
        {"box", 0, ""},
        {"plane_2_textures_2_texcoords_279", 0, ""},
        {"test_279", 0, ""},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = Scratch(DIR + f.file + ".blend", std::string(f.file) + ".blend");
        const int assimp = std::string(f.file) == "BlenderDefault_262" ? 12 : (int)AssimpTriangles(path).faces.size();
        BASIC3D model;
        const Counted c = Load(path, model);
        EXPECT_GT(c.meshes, 0);
        EXPECT_EQ(c.tree, 0);  // none of these files has an armature
        EXPECT_EQ(c.plain - assimp, f.gap) << f.rule;
        // One texture and one material per material slot, at least one.
        EXPECT_GE(model.materials.count, 1);
        EXPECT_EQ(model.textures.count, model.materials.count);
        // Every face's texture number names one of them.
        for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext())
            for (int t = 0; t < m->object->nFaces; t++) {
                ASSERT_GE(m->object->Faces[t].nT, 0);
                ASSERT_LT(m->object->Faces[t].nT, model.materials.count);
            }
    }
}

TEST(Blender, RefusedFiles) {
    const struct {
        const char* file;
        const char* why;
    } files[] = {
        {"BlenderDefault_250_Compressed", "gzip-packed"},
        {"MirroredCube_252", "gzip-packed"},
        {"yxa_1", "big-endian"},
    };
    for (const auto& f : files) {
        BASIC3D model;
        EXPECT_FALSE(blend.Read((DIR + f.file + ".blend").c_str())) << f.why;
        blend.Free();
        EXPECT_EQ(Load(DIR + f.file + ".blend", model).meshes, 0) << f.why;
        EXPECT_EQ(model.materials.count, 0) << f.why;
    }
    // Built headers: an unknown pointer size is refused; a file whose first block ends it reads
    // as empty; a block running past the end stops the walk.
    std::string header = "BLENDER_v248";
    const struct {
        std::string bytes;
        bool read;
    } made[] = {
        {"BLENDER*v248" + std::string(20, '\0'), false},
        {header + "ENDB" + std::string(16, '\0'), true},
        {header + "DNA1" + std::string("\xff\xff\x00\x00", 4) + std::string(12, '\0'), true},
        {"BLENDEX_v248", false},
        {"BLEN", false},
    };
    for (const auto& m : made) {
        std::ofstream("made.blend", std::ios::binary) << m.bytes;
        EXPECT_EQ(blend.Read("made.blend"), m.read) << m.bytes.substr(0, 12);
        EXPECT_TRUE(blend.objects.empty());
        EXPECT_TRUE(blend.structures.empty());
        blend.Free();
    }
}

TEST(Blender, PackedImageWrittenBesideTheCopy) {
    std::filesystem::create_directory("packed");
    const std::string path = Scratch(DIR + "TexturedPlane_ImageUvPacked_248.blend", "packed/plane.blend");
    BASIC3D model;
    ASSERT_EQ(Load(path, model).meshes, 1);
    std::vector<std::string> written;
    for (const auto& e : std::filesystem::directory_iterator("packed"))
        if (e.path().filename() != "plane.blend") written.push_back(e.path().filename().string());
    ASSERT_EQ(written.size(), 1u);
    bool named = false;
    for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext()) named = named || written[0] == t->name;
    EXPECT_TRUE(named) << written[0];
    // The written bytes are an image our decoders read.
    std::ifstream in("packed/" + written[0], std::ios::binary);
    char sig[4] = {0};
    in.read(sig, 4);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST(Blender, CatalogueNamesAndSizes) {
    ASSERT_TRUE(blend.Read((DIR + "BlenderDefault_276.blend").c_str()));
    EXPECT_EQ(blend.pointerSize, 8);
    const int image = blend.WitchStruct("Image");
    ASSERT_GE(image, 0);
    EXPECT_GE(blend.OffsetInStructStrictName(image, "name"), 0);
    EXPECT_EQ(blend.OffsetInStruct(image, "name"), -1);
    const int bone = blend.WitchStruct("Bone");
    ASSERT_GE(bone, 0);
    const int mat = blend.OffsetInStruct(bone, "arm_mat[4][4]");
    ASSERT_GE(mat, 0);
    EXPECT_EQ(blend.structures[(size_t)bone].fieldSizes[(size_t)mat], 64);
    EXPECT_EQ(blend.structures[(size_t)bone].fieldSizes[(size_t)blend.OffsetInStruct(bone, "*parent")], 8);
    blend.Free();
    ASSERT_TRUE(blend.Read((DIR + "Suzanne_248.blend").c_str()));
    EXPECT_EQ(blend.pointerSize, 4);
    blend.Free();

    const struct {
        const char* name;
        int count, pointer;
    } names[] = {{"arm_mat[4][4]", 16, 0}, {"bone_mat[3][3]", 9, 0}, {"co[3]", 3, 0}, {"name[64]", 64, 0},
                 {"*mtex[18]", 18, 1},     {"(*func)()", 1, 1},      {"", 1, 0},        {"flag", 1, 0}};
    for (const auto& n : names) {
        EXPECT_EQ(BLENDER::getNB(n.name), n.count) << n.name;
        EXPECT_EQ(BLENDER::isPointer(n.name), n.pointer) << n.name;
    }
}

TEST(Blender, FourHeaviestWeights) {
    BLENDSKIN s;
    const float w[5] = {0.1f, 0.5f, 0.2f, 0.5f, 0.05f};
    for (int b = 0; b < 5; b++) BLENDKeepWeight(s, b, w[b]);
    EXPECT_EQ(std::vector<float>(s.weights, s.weights + 4), std::vector<float>({0.5f, 0.5f, 0.2f, 0.1f}));
    EXPECT_EQ(std::vector<int>(s.bones, s.bones + 4), std::vector<int>({1, 3, 2, 0}));
}
