// Blender files: the real files of assimp's test set against Debian's assimp, the packed image
// written beside its copy, refused files, and the catalogue's name rules.
#include "io/besidefiles.h"
#include "io/import.h"
#include "iofixtures.h"

#include "animation/bones/tree.h"
#include "io/blender.h"
#include "io/readers.h"

using namespace iofix;

namespace {

// Ends in a slash because the tests append bare file names to it.
const std::string DIR = "/usr/share/assimp/models/BLEND/";

struct Counted {
    int meshes = 0, plain = 0, tree = 0;
};

// The reader's result is not looked at: a refused file shows as a model without meshes, so all
// three counts stay 0. The walk keeps its position in the list itself, since GetNext takes no
// argument, so do not start a second walk of model.meshes inside it.
Counted Load(const std::string& path, BASIC3D& model) {
    BLENDER_Load(path.c_str(), &model);
    Counted c;
    for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext()) {
        // A mesh without an object still counts here but adds no triangles. The name decides where
        // its triangles go: "TREE (10/4)" adds to tree, "OBJ0 (5/2)" to plain.
        c.meshes++;
        (std::strncmp(m->name, "TREE", 4) == 0 ? c.tree : c.plain) += m->object ? m->object->nFaces : 0;
    }
    return c;
}

}  // namespace

// Every uncompressed little-endian file: the triangles of the meshes equal assimp's triangulated
// count, except where a rule of the reader says otherwise.
TEST(Blender, RealFilesMatchAssimp) {
    // The gap is signed and must match exactly. CubeHierarchy_248 expects 36 because three extra
    // cubes give 3 * 12 triangles; HUMAN expects 267 - 8560 = -8293, as the reader keeps the
    // unmodified mesh.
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
        // For the one file assimp cannot read, the count is given by hand: a cube's 6 quads make
        // 12 triangles. Its gap can then stay 0 like the others.
        const int assimp = std::string(f.file) == "BlenderDefault_262" ? 12 : (int)AssimpTriangles(path).faces.size();
        BASIC3D model;
        const Counted c = Load(path, model);
        // Needed beside the triangle check: if both sides counted 0 triangles, a gap of 0 would
        // pass with nothing read.
        EXPECT_GT(c.meshes, 0);
        EXPECT_EQ(c.tree, 0);  // none of these files has an armature
        EXPECT_EQ(c.plain - assimp, f.gap) << f.rule;
        // One texture and one material per material slot, at least one.
        EXPECT_GE(model.materials.count, 1);
        EXPECT_EQ(model.textures.count, model.materials.count);
        // Every face's texture number names one of them.
        for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext())
            for (int t = 0; t < m->object->nFaces; t++) {
                // ASSERT leaves the test at the first bad number, so one broken file does not
                // report every one of its faces. The upper bound may use the material count
                // because the texture count was just compared with it.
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
    // Each file goes through both ways in: Read must return false, and a full load must leave the
    // model without meshes and materials.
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
    // The cases are built from a 12-byte header and, with 4-byte pointers, a 20-byte block head:
    // code, size, address, structure number and count. ENDB plus 16 zeros is exactly one such
    // head. The DNA1 case claims 0xFFFF = 65535 bytes of data and has none; Read still returns
    // true, but no structure may come out of it. Its size string is given the length 4 because a
    // plain literal would end at the first zero byte.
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
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before Read opens it.
        std::ofstream("made.blend", std::ios::binary) << m.bytes;
        EXPECT_EQ(blend.Read("made.blend"), m.read) << m.bytes.substr(0, 12);
        // Checked for accepted and refused input alike: a failed read must not leave half a
        // catalogue or stray objects behind.
        EXPECT_TRUE(blend.objects.empty());
        EXPECT_TRUE(blend.structures.empty());
        blend.Free();
    }
}

// A packed image is written, for a texture import, into the import's own folder (never beside
// the file, where it replaced the user's file of that name), and the texture names that copy.
TEST(Blender, PackedImageWrittenIntoTheImportsFolder) {
    // Starts from an empty folder; files of an earlier run would break the exact listing compared
    // below.
    std::filesystem::remove_all("packed");
    std::filesystem::create_directory("packed");
    const std::string path = Scratch(DIR + "TexturedPlane_ImageUvPacked_248.blend", "packed/plane.blend");
    // Gives bare file names in no promised order, which is enough here because every listing
    // compared has one entry. A missing folder throws and so fails the test.
    auto names = [](const std::string& folder) {
        std::vector<std::string> n;
        for (const auto& e : std::filesystem::directory_iterator(folder)) n.push_back(e.path().filename().string());
        return n;
    };
    RemoveImportScratch();  // what another test left
    for (const int textures : {0, 1}) {
        IMPORT_TEXTURES = textures;
        BASIC3D model;
        ASSERT_EQ(Load(path, model).meshes, 1);
        // Holds with texture import off and on: loading must add nothing beside the Blender file.
        EXPECT_EQ(names("packed"), std::vector<std::string>{"plane.blend"});
        if (!textures) continue;
        const std::vector<std::string> written = names(ImportScratchFolder());
        ASSERT_EQ(written.size(), 1u);
        const std::string copy = ImportScratchFolder() + "/" + written[0];
        bool named = false;
        // The path and the used value must both match on the same texture; one such texture in the
        // model is enough.
        for (BASIC3D_TEXTURE* t = model.textures.GetFirst(); t; t = model.textures.GetNext())
            named = named || (t->name == copy && t->used == 999);
        EXPECT_TRUE(named) << copy;
        // The written bytes are an image our decoders read.
        std::ifstream in(copy, std::ios::binary);
        // A PNG file carries the letters "PNG" in its bytes 1 to 3, after one non-text byte. The
        // zeroed buffer makes the comparison fail if the file cannot be read.
        char sig[4] = {0};
        in.read(sig, 4);
        EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    }
    // IMPORT_TEXTURES is global and would otherwise stay at 1 for the tests that run after this
    // one.
    IMPORT_TEXTURES = 0;
    RemoveImportScratch();
}

TEST(Blender, CatalogueNamesAndSizes) {
    ASSERT_TRUE(blend.Read((DIR + "BlenderDefault_276.blend").c_str()));
    EXPECT_EQ(blend.pointerSize, 8);
    const int image = blend.WitchStruct("Image");
    ASSERT_GE(image, 0);
    // The two lookups differ in what they accept. The strict one finds the field by its bare name,
    // while OffsetInStruct wants the name as the catalogue spells it, with star and dimensions, as
    // in "arm_mat[4][4]" or "*parent"; a bare "name" gives -1.
    EXPECT_GE(blend.OffsetInStructStrictName(image, "name"), 0);
    EXPECT_EQ(blend.OffsetInStruct(image, "name"), -1);
    const int bone = blend.WitchStruct("Bone");
    ASSERT_GE(bone, 0);
    // Despite the method's name the result is the field's position in the structure, not a byte
    // offset: it indexes fieldSizes below. That entry is in bytes, 4 * 4 floats of 4 bytes = 64,
    // and a pointer field takes the file's pointer size, 8 here.
    const int mat = blend.OffsetInStruct(bone, "arm_mat[4][4]");
    ASSERT_GE(mat, 0);
    EXPECT_EQ(blend.structures[(size_t)bone].fieldSizes[(size_t)mat], 64);
    EXPECT_EQ(blend.structures[(size_t)bone].fieldSizes[(size_t)blend.OffsetInStruct(bone, "*parent")], 8);
    blend.Free();
    ASSERT_TRUE(blend.Read((DIR + "Suzanne_248.blend").c_str()));
    EXPECT_EQ(blend.pointerSize, 4);
    blend.Free();

    // The count is the product of all dimensions, 4 * 4 = 16, and 1 when there are no brackets or
    // no name at all. A star counts as a pointer also inside parentheses, and an array of pointers
    // has both: "*mtex[18]" is 18 of them.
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
    // The kept weights stay in falling order. Bone 1 (0.5) goes ahead of bone 0 (0.1), bone 2
    // (0.2) between them, and bone 3 (0.5) behind bone 1, since an equal weight does not overtake
    // an earlier one. Bone 4 (0.05) is lighter than all four kept and is dropped.
    for (int b = 0; b < 5; b++) BLENDKeepWeight(s, b, w[b]);
    EXPECT_EQ(std::vector<float>(s.weights, s.weights + 4), std::vector<float>({0.5f, 0.5f, 0.2f, 0.1f}));
    EXPECT_EQ(std::vector<int>(s.bones, s.bones + 4), std::vector<int>({1, 3, 2, 0}));
}

// ------------------------------------------------------------------------ built files
namespace {

// A little-endian Blender file with 4-byte pointers and a catalogue of the structures given.
class BlendFile {
public:
    // The name is written as in a real catalogue, star and dimensions included, because the
    // field's size is worked out from it.
    struct Field {
        std::string type, name;
    };
    struct Struct {
        std::string type;
        std::vector<Field> fields;
    };

    // The order of these calls fixes each structure's number, which block heads and the catalogue
    // both use. The layouts hold only the listed fields, so the reader must find fields by name
    // and not at fixed offsets.
    BlendFile() {
        add({"Link", {{"Link", "*next"}, {"Link", "*prev"}}});
        add({"bArmature", {{"Bone", "*act_bone"}}});
        add({"Bone", {{"Bone", "*next"}, {"Bone", "*prev"}, {"Bone", "*parent"}, {"char", "name[64]"}, {"float", "head[3]"},
                      {"float", "tail[3]"}, {"float", "arm_head[3]"}}});
        add({"bDeformGroup", {{"char", "name[64]"}}});
        add({"Mesh", {{"Material", "**mat"}}});
        add({"MVert", {{"float", "co[3]"}}});
        add({"MLoop", {{"int", "v"}, {"int", "e"}}});
        add({"MPoly", {{"int", "loopstart"}, {"int", "totloop"}}});
        add({"MDeformVert", {{"MDeformWeight", "*dw"}, {"int", "totweight"}}});
        add({"MDeformWeight", {{"int", "def_nr"}, {"float", "weight"}}});
        // The pad field makes the two shorts fill 4 bytes, so loc[3] starts at offset 4 and the
        // floats and pointers after it stay on 4-byte boundaries.
        add({"Object", {{"short", "type"}, {"short", "pad"}, {"float", "loc[3]"}, {"float", "rot[3]"}, {"float", "size[3]"},
                        {"ID", "*data"}, {"Object", "*parent"}}});
    }

    // One element of a structure, fields set by name.
    class Element {
    public:
        // Starts as zeros of the structure's full size, so a field that is not set reads as 0 or a
        // null pointer. The element keeps a reference to the file, which must outlive it.
        Element(const BlendFile& f, const std::string& type) : file(f), s(f.index(type)), bytes((size_t)f.size(s), '\0') {}
        // Writes the values one after another from the field's start, 4 bytes each; there must not
        // be more of them than the field has room for. Like the other setters it copies the host's
        // byte order, which has to be little-endian to agree with the saved header.
        Element& set(const std::string& name, const std::vector<float>& values) {
            for (size_t i = 0; i < values.size(); i++) std::memcpy(&bytes[(size_t)at(name) + 4 * i], &values[i], 4);
            return *this;
        }
        // Also sets pointer fields, which are 4 bytes wide in these files; the value is then the
        // address of the target block.
        Element& i32(const std::string& name, int32_t v) {
            std::memcpy(&bytes[(size_t)at(name)], &v, 4);
            return *this;
        }
        Element& i16(const std::string& name, int16_t v) {
            std::memcpy(&bytes[(size_t)at(name)], &v, 2);
            return *this;
        }
        // Copies no terminator: the zero bytes already there end the text, so a name[64] field
        // takes at most 63 characters.
        Element& text(const std::string& name, const std::string& t) {
            std::memcpy(&bytes[(size_t)at(name)], t.data(), t.size());
            return *this;
        }
        // Members are initialised in the order declared here, and bytes takes its size from s, so
        // s must stay ahead of it.
        const BlendFile& file;
        int s;
        std::string bytes;

    private:
        // Adds up the sizes of the fields before the one asked for. In Bone, arm_head[3] lies
        // after three pointers (12), the name (64), head (12) and tail (12), so at offset 100. An
        // unknown name records a test failure and gives 0, so the test goes on.
        int at(const std::string& name) const {
            int off = 0;
            for (const Field& f : file.structs[(size_t)s].fields) {
                if (f.name == name) return off;
                off += file.fieldSize(f);
            }
            ADD_FAILURE() << name;
            return 0;
        }
    };

    void block(const char* code, const std::string& type, uint32_t address, const std::vector<Element>& elements) {
        std::string data;
        for (const Element& e : elements) data += e.bytes;
        raw(code, index(type), address, (int)elements.size(), data);
    }
    // Exactly 4 bytes of the code are taken, so two-letter codes are passed with two zero bytes,
    // as "ME\0\0". The size field is the length of the data, not of head and data together.
    void raw(const char* code, int sdna, uint32_t address, int count, const std::string& data) {
        blocks.append(code, 4);
        put((uint32_t)data.size());
        put(address);
        put((uint32_t)sdna);
        put((uint32_t)count);
        blocks += data;
    }
    // The underscore in the header stands for 4-byte pointers and the v for little-endian. The
    // catalogue comes after the data blocks, so a reader cannot interpret them in one pass from
    // the front. The four zeros complete the block head of ENDB.
    void save(const std::string& path) const {
        std::string d = "BLENDER_v279" + blocks;
        std::string dna = catalogue();
        d += "DNA1";
        auto u32 = [&](uint32_t v) { d.append(reinterpret_cast<const char*>(&v), 4); };
        u32((uint32_t)dna.size());
        u32(1);
        u32(0);
        u32(1);
        d += dna;
        d += "ENDB";
        for (int i = 0; i < 4; i++) u32(0);
        std::ofstream(path, std::ios::binary) << d;
    }

    int index(const std::string& type) const {
        for (size_t i = 0; i < structs.size(); i++)
            if (structs[i].type == type) return (int)i;
        ADD_FAILURE() << type;
        return 0;
    }
    // Fields are packed without padding, just as Element lays them out; the catalogue writes this
    // same sum as the type's length.
    int size(int s) const {
        int n = 0;
        for (const Field& f : structs[(size_t)s].fields) n += fieldSize(f);
        return n;
    }

private:
    std::vector<Struct> structs;
    std::string blocks;

    void add(const Struct& s) { structs.push_back(s); }
    void put(uint32_t v) { blocks.append(reinterpret_cast<const char*>(&v), 4); }
    // Every type but char and short counts as 4 bytes. That suits int and float; ID and Material
    // have no structure here and occur only behind pointers, where this size is not used.
    static int baseSize(const std::string& t) { return t == "char" ? 1 : t == "short" ? 2 : 4; }
    // A pointer field is 4 bytes whatever its type, without counting dimensions, so an array of
    // pointers would need more here. Otherwise it is count times base size: char name[64] takes 64
    // bytes, float co[3] takes 12.
    int fieldSize(const Field& f) const {
        if (f.name.find('*') != std::string::npos) return 4;
        return BLENDER::getNB(f.name.c_str()) * baseSize(f.type);
    }
    // Writes the sections NAME, TYPE, TLEN and STRC in that order. Names and types are first
    // gathered without repeats, because STRC refers to both by their position in these lists.
    std::string catalogue() const {
        std::vector<std::string> names, types = {"char", "short", "int", "float", "ID", "Material"};
        for (const Struct& s : structs) {
            if (std::find(types.begin(), types.end(), s.type) == types.end()) types.push_back(s.type);
            for (const Field& f : s.fields) {
                if (std::find(names.begin(), names.end(), f.name) == names.end()) names.push_back(f.name);
                if (std::find(types.begin(), types.end(), f.type) == types.end()) types.push_back(f.type);
            }
        }
        std::string d = "SDNANAME";
        auto u32 = [&](uint32_t v) { d.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](int v) { d.append(reinterpret_cast<const char*>(&v), 2); };
        // Fills up to the next multiple of 4: 10 bytes get 2 more, 12 get none. The outer
        // remainder is what keeps an aligned length from getting 4.
        auto align = [&]() { d.append((4 - d.size() % 4) % 4, '\0'); };
        u32((uint32_t)names.size());
        for (const std::string& n : names) d += n + std::string(1, '\0');
        align();
        d += "TYPE";
        u32((uint32_t)types.size());
        for (const std::string& t : types) d += t + std::string(1, '\0');
        align();
        d += "TLEN";
        // TLEN has no count of its own: it holds one length for each entry of TYPE, in the same
        // order. Types that have a structure take its summed size instead of the base size.
        for (const std::string& t : types) {
            int len = baseSize(t);
            for (size_t i = 0; i < structs.size(); i++)
                if (structs[i].type == t) len = size((int)i);
            u16(len);
        }
        align();
        d += "STRC";
        u32((uint32_t)structs.size());
        auto indexIn = [](const std::vector<std::string>& v, const std::string& x) { return (int)(std::find(v.begin(), v.end(), x) - v.begin()); };
        // Each structure is its type number and field count, then a pair of type and name numbers
        // per field. Writing them in list order makes the position here equal to what index() puts
        // in the block heads.
        for (const Struct& s : structs) {
            u16(indexIn(types, s.type));
            u16((int)s.fields.size());
            for (const Field& f : s.fields) {
                u16(indexIn(types, f.type));
                u16(indexIn(names, f.name));
            }
        }
        return d;
    }
};

// A file of one armature of `bones` bones in a chain (bone k at height k), groups named
// `groups`, and `meshes` meshes of one quad and one pentagon, each weighted to group 0 when
// `weighted`, used by mesh objects at x = 10 i.
void Rig(BlendFile& f, int bones, const std::vector<std::string>& groups, int meshes, bool weighted, uint32_t active) {
    using E = BlendFile::Element;
    f.block("AR\0\0", "bArmature", 0x100, {E(f, "bArmature").i32("*act_bone", (int32_t)active)});
    // Bones lie 16 apart from 0x1000, and each parent is the address of the bone before: bone 3 at
    // 0x1030 points to 0x1020, bone 0 to null. Even 257 bones end at 0x2000, well below the first
    // mesh at 0x10000.
    for (int k = 0; k < bones; k++)
        f.block("DATA", "Bone", 0x1000 + 16 * (uint32_t)k,
                {E(f, "Bone").i32("*parent", k ? 0x1000 + 16 * (k - 1) : 0).text("name[64]", "b" + std::to_string(k)).set("arm_head[3]", {0, 0, (float)k})});
    for (int m = 0; m < meshes; m++) {
        const uint32_t base = 0x10000 * (uint32_t)(m + 1);
        f.block("ME\0\0", "Mesh", base, {E(f, "Mesh")});
        std::vector<E> verts;
        for (int v = 0; v < 5; v++) verts.push_back(E(f, "MVert").set("co[3]", {(float)(v % 2), (float)(v / 2), 0}));
        f.block("DATA", "MVert", base + 1, verts);
        std::vector<E> loops;
        // The first four corners go round the quad, the other five round the pentagon. The quad is
        // 0, 1, 3, 2 because the vertices lie in rows of two, (0,0) (1,0) (0,1) (1,1); counting
        // straight up would make it cross itself.
        for (int l : {0, 1, 3, 2, 0, 1, 3, 4, 2}) loops.push_back(E(f, "MLoop").i32("v", l));
        f.block("DATA", "MLoop", base + 2, loops);
        f.block("DATA", "MPoly", base + 3, {E(f, "MPoly").i32("loopstart", 0).i32("totloop", 4), E(f, "MPoly").i32("loopstart", 4).i32("totloop", 5)});
        if (weighted) {
            std::vector<E> dv;
            // Every vertex points to a weight block of its own, written below at the same address,
            // base + 0x100 + v.
            for (int v = 0; v < 5; v++) dv.push_back(E(f, "MDeformVert").i32("*dw", (int32_t)(base + 0x100 + (uint32_t)v)));
            f.block("DATA", "MDeformVert", base + 4, dv);
            for (int v = 0; v < 5; v++)
                f.block("DATA", "MDeformWeight", base + 0x100 + (uint32_t)v, {E(f, "MDeformWeight").i32("def_nr", 0).set("weight", {1.0f})});
        }
        // The size must be set to 1, as the zeroed element would scale the mesh to nothing. The
        // data pointer is the address of the Mesh block above.
        f.block("OB\0\0", "Object", base + 0x200,
                {E(f, "Object").i16("type", 1).set("loc[3]", {10.0f * (float)m, 0, 0}).set("size[3]", {1, 1, 1}).i32("*data", (int32_t)base)});
        for (const std::string& g : groups) f.block("DATA", "bDeformGroup", base + 0x300, {E(f, "bDeformGroup").text("name[64]", g)});
    }
}

}  // namespace

// The names carry vertex and triangle counts, so joining two meshes of 5 vertices and 2 triangles
// gives "TREE (10/4)". The first case has bones and a group but no weights, and must produce no
// TREE mesh. The bone counts 191 and 192 sit on either side of the limit for the skinned mesh.
TEST(Blender, BuiltFilesPolygonsWeightsAndSkeletons) {
    const struct {
        const char* what;
        int bones, meshes;
        bool weighted;
        std::vector<std::string> names;  // of the meshes, in key order
        int treeNodes;
    } cases[] = {
        {"a plain mesh: the quad's two triangles, the pentagon dropped", 2, 1, false, {"OBJ0 (5/2)"}, 0},
        {"two weighted meshes: both plain, and one joined with the skeleton", 3, 2, true,
         {"OBJ0 (5/2)", "OBJ1 (5/2)", "TREE (10/4)"}, 3},
        {"191 bones are kept", 191, 2, true, {"OBJ0 (5/2)", "OBJ1 (5/2)", "TREE (10/4)"}, 191},
        {"192 bones leave the skinned mesh out", 192, 2, true, {"OBJ0 (5/2)", "OBJ1 (5/2)"}, 0},
        {"over 256 bones: no skeleton, the meshes are plain", 257, 1, true, {"OBJ0 (5/2)"}, 0},
    };
    for (const auto& k : cases) {
        BlendFile f;
        // The group names bone 1, right after the active bone 0: nothing is pruned.
        Rig(f, k.bones, {"b1"}, k.meshes, k.weighted, 0x1000);
        f.save("rig.blend");
        BASIC3D model;
        BLENDER_Load("rig.blend", &model);
        std::vector<std::string> names;
        int nodes = 0;
        for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext()) {
            names.push_back(m->name);
            // The count stays 0 when no mesh has a tree, which is what the cases without a TREE
            // mesh expect.
            if (m->tree) m->tree->GetNbEntries(m->tree->Root, &nodes);
        }
        EXPECT_EQ(names, k.names) << k.what;
        EXPECT_EQ(nodes, k.treeNodes) << k.what;
    }
}

// The kept lists fit one rule: with d the first bone a group names, or 4 when none is named, bones
// 1 to d - 2 go. For d = 3 that is bone 1, for d = 4 bones 1 and 2, for d = 2 or 1 none. The group
// "1" is not a bone's full name but must still count as naming b1; unmatched, it would lose two
// bones as "x" does.
TEST(Blender, BonesBeforeTheFirstDeformingOneArePruned) {
    const struct {
        const char* what;
        std::vector<std::string> groups;
        std::vector<std::string> kept;
    } cases[] = {
        {"no group names a bone, the active bone first: bones 1 and 2 go", {"x"}, {"b0", "b3"}},
        {"a group names bone 3: bone 1 goes", {"b3"}, {"b0", "b2", "b3"}},
        {"a group names bone 2: nothing goes", {"b2"}, {"b0", "b1", "b2", "b3"}},
        {"a group names bone 1: nothing goes", {"1"}, {"b0", "b1", "b2", "b3"}},
    };
    for (const auto& k : cases) {
        BlendFile f;
        // Groups after their bones mark them: written before the meshes' objects.
        Rig(f, 4, {}, 1, true, 0x1000);
        for (const std::string& g : k.groups)
            f.block("DATA", "bDeformGroup", 0x90000, {BlendFile::Element(f, "bDeformGroup").text("name[64]", g)});
        f.save("prune.blend");
        // Reads without building a model, because the pruned list is looked at in blend.armature
        // itself. The names are copied out before Free is called.
        ASSERT_TRUE(blend.Read("prune.blend")) << k.what;
        ASSERT_TRUE(blend.armature) << k.what;
        std::vector<std::string> kept;
        for (const BLENDBONE& b : blend.armature->bones) kept.push_back(b.boneName);
        EXPECT_EQ(kept, k.kept) << k.what;
        blend.Free();
    }
}
