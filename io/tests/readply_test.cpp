// PLY import and export: real files of Debian packages, damaged headers and data refused whole,
// the writer's three layouts byte by byte and read back, and Gaussian splats both ways.
#include "iofixtures.h"

#include "io/exportfile.h"
#include "io/readers.h"
#include "io/splats.h"

#include <algorithm>
#include <cmath>

using namespace iofix;

namespace {

const std::string PLY_DIR = "/usr/share/assimp/models/PLY/";

struct Ply : ::testing::Test {
    BASIC3D model;
    void TearDown() override { model.Free(); }
    int Read(const std::string& path) {
        model.Free();
        return LOAD_PLY(path.c_str(), &model);
    }
};

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The binary part of a file, after "end_header\n".
std::string Data(const std::string& path) {
    const std::string all = Bytes(path);
    const size_t at = all.find("end_header\n");
    return at == std::string::npos ? "" : all.substr(at + 11);
}

const char* const BINARY = "ply\nformat binary_little_endian 1.0\n";

// A triangle of three vertices in the mesh layout, with `tail` appended to the data.
std::string Triangle(unsigned char count, int i2, const std::string& tail = "") {
    std::string s = std::string(BINARY) +
                    "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                    "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    for (int i = 0; i < 9; i++) Put(s, (float)(i == 3 || i == 7));
    s += (char)count;
    for (int i : {0, 1, i2, 2}) Put(s, i);
    s.resize(s.size() - (count == 3 ? 4 : 0));
    return s + tail;
}

// One Gaussian splat record of the usual 62-float layout (f_rest_0..44).
std::string SplatFile(const std::vector<std::array<float, 3>>& centres, float scale1, float dc0) {
    std::string s = std::string(BINARY) + "element vertex " + std::to_string(centres.size()) + "\n";
    std::vector<std::string> names = {"x", "y", "z", "nx", "ny", "nz", "f_dc_0", "f_dc_1", "f_dc_2"};
    for (int i = 0; i < 45; i++) names.push_back("f_rest_" + std::to_string(i));
    for (const char* n : {"opacity", "scale_0", "scale_1", "scale_2", "rot_0", "rot_1", "rot_2", "rot_3"})
        names.push_back(n);
    for (const auto& n : names) s += "property float " + n + "\n";
    s += "end_header\n";
    for (const auto& c : centres)
        for (const auto& n : names) {
            float v = 0;
            if (n == "x") v = c[0];
            if (n == "y") v = c[1];
            if (n == "z") v = c[2];
            if (n == "f_dc_0") v = dc0;
            if (n == "scale_1" || n == "scale_2") v = std::log(scale1);
            if (n == "rot_0") v = 1;
            if (n == "f_rest_12") v = 100;  // must not be taken for f_rest_1
            s.append(reinterpret_cast<const char*>(&v), 4);
        }
    return s;
}

}  // namespace

// Files other programs wrote: pond.0.ply (70,051 points, as assimp), VCG's binary cube (12
// triangles), points.ply (colours before normals), and ASCII meshes (Blender's Wuson with its
// mapping, a cube of quads split into triangles) holding assimp's triangles.
TEST_F(Ply, RealFiles) {
    const struct {
        const char* file;
        int result;
        const char* name;
        int vertices, faces;
    } cases[] = {
        {"pond.0.ply", 0, "Object PLY Point Cloud", 70051, 0},
        {"cube_binary.ply", 0, "Object PLY", -1, 12},
        {"points.ply", 0, "Object PLY Point Cloud", 4, 0},
        {"Wuson.ply", 0, "Object PLY", 11184, 3732},
        {"cube.ply", 0, "Object PLY", 8, 12},
        {"cube_uv.ply", 0, "Object PLY", 24, 12},
        {"float-color.ply", 0, "Object PLY", 3, 1},
        {"issue623.ply", 0, "Object PLY Point Cloud", 24, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(Read(Scratch(PLY_DIR + c.file, c.file)), c.result);
        auto all = Meshes(model);
        if (!c.name) {
            EXPECT_TRUE(all.empty());
            continue;
        }
        ASSERT_EQ(all.size(), 1u);
        EXPECT_STREQ(all[0]->name, c.name);
        if (c.vertices >= 0) {
            EXPECT_EQ(all[0]->object->nVertices, c.vertices);
        }
        EXPECT_EQ(all[0]->object->nFaces, c.faces);
        if (c.faces > 0) {
            EXPECT_EQ((int)AssimpTriangles(c.file).faces.size(), c.faces);
        }
    }
    // Wuson's first vertex maps to (s, 1 - t) of its record; float colours are taken as they are
    // (float-color.ply's vertices are blue).
    ASSERT_EQ(Read(Scratch(PLY_DIR + "Wuson.ply", "Wuson.ply")), 0);
    const CVector2& map = Meshes(model)[0]->object->Vertices[0].Map;
    EXPECT_NEAR(map.x, 0.681180f, 1e-5f);
    EXPECT_NEAR(map.y, 1.0f - 0.275678f, 1e-5f);
    ASSERT_EQ(Read(Scratch(PLY_DIR + "float-color.ply", "float-color.ply")), 0);
    const CRGBA& blue = Meshes(model)[0]->object->Vertices[0].Diffuse;
    EXPECT_EQ((std::array<float, 3>{blue.r, blue.g, blue.b}), (std::array<float, 3>{0, 0, 1}));
    // points.ply declares red, green, blue before nx, ny, nz: its second point is magenta with
    // the normal (0, 0, 1).
    ASSERT_EQ(Read(Scratch(PLY_DIR + "points.ply", "points.ply")), 0);
    const CVertex& v = Meshes(model)[0]->object->Vertices[1];
    EXPECT_EQ((std::array<float, 4>{v.Diffuse.r, v.Diffuse.g, v.Diffuse.b, v.Diffuse.a}),
              (std::array<float, 4>{1, 0, 1, 1}));
    EXPECT_EQ((std::array<float, 3>{v.Norm.x, v.Norm.y, v.Norm.z}), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(v.Stok.z, 1.0f);
    // The binary cube holds assimp's triangles.
    const std::string cube = Scratch(PLY_DIR + "cube_binary.ply", "cube_binary.ply");
    ASSERT_EQ(Read(cube), 0);
    EXPECT_EQ((int)AssimpTriangles(cube).faces.size(), Meshes(model)[0]->object->nFaces);
    ASSERT_EQ(model.textures.GetFirst() != nullptr, true);
    EXPECT_EQ(std::string(model.textures.GetFirst()->name), std::filesystem::current_path().string() + "/cube_binary_0.jpg");
    EXPECT_EQ(model.materials.GetFirst()->textureIndex, 0);
}

// Damage anywhere refuses the whole file and adds nothing.
TEST_F(Ply, Refusals) {
    const std::string cloud = std::string(BINARY) + "element vertex 1\nproperty float x\nproperty float y\n"
                                                    "property float z\nend_header\n";
    const struct {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"a good triangle", Triangle(3, 1), 0},
        {"big-endian data", "ply\nformat binary_big_endian 1.0\nelement vertex 0\nend_header\n", 1},
        {"no end_header", "ply\nformat ascii 1.0\nelement vertex 0\n", 1},
        {"a header line over 256 characters", "ply\nformat ascii 1.0\ncomment " + std::string(300, 'c') +
                                                  "\nelement vertex 0\nend_header\n", 1},
        {"a record over 1,024 bytes", std::string(BINARY) + "element vertex 1\n" + [] {
             std::string p;
             for (int i = 0; i < 129; i++) p += "property double d" + std::to_string(i) + "\n";
             return p;
         }() + "end_header\n" + std::string(129 * 8, '\0'), 1},
        {"an index out of range", Triangle(3, 3), 1},
        {"a negative index", Triangle(3, -1), 1},
        {"a quad", Triangle(4, 1), 1},
        {"short data", Triangle(3, 1).substr(0, Triangle(3, 1).size() - 2), 1},
        {"a cloud cut short keeps its count", cloud + std::string(11, '\0'), 0},
        {"counts the file cannot hold", std::string(BINARY) + "element vertex 2000000000\nproperty float x\n"
                                                              "end_header\n" + std::string(12, '\0'), 1},
        {"an unknown type", std::string(BINARY) + "element vertex 1\nproperty quad x\nend_header\n0000", 1},
        {"an element named twice (found by fuzzing)",
         std::string(BINARY) + "element vertex 2\nproperty float x\nelement vertex 1\nproperty float x\n"
                               "element face 1\nproperty list uchar int vertex_indices\nend_header\n" +
             std::string(64, '\0'), 1},
        {"a property before any element", std::string(BINARY) + "property float x\nend_header\n", 1},
        {"an ASCII mesh", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nelement face 1\n"
                          "property list uchar int vertex_indices\nend_header\n0\n0\n0\n3 0 1 2\n", 0},
        {"an ASCII polygon of two corners", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                          "element face 1\nproperty list uchar int vertex_indices\nend_header\n0\n0\n0\n2 0 1\n", 1},
        {"an ASCII index out of range", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                          "element face 1\nproperty list uchar int vertex_indices\nend_header\n0\n0\n0\n4 0 1 2 3\n", 1},
        {"an ASCII polygon over 256 corners", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                          "element face 1\nproperty list ushort int vertex_indices\nend_header\n0\n0\n0\n300" + [] {
                              std::string l;
                              for (int i = 0; i < 300; i++) l += " " + std::to_string(i % 3);
                              return l + "\n";
                          }(), 1},
        {"ASCII text that is not a number", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n"
                                            "end_header\nabc\n", 1},
        {"element face 0 is a point cloud", std::string(BINARY) + "element vertex 1\nproperty float x\n"
                                            "property float y\nproperty float z\nelement face 0\n"
                                            "property list uchar int vertex_indices\nend_header\n" +
                                            std::string(12, '\0'), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText("damaged.ply", c.text);
        EXPECT_EQ(Read("damaged.ply"), c.result);
        EXPECT_EQ(Meshes(model).size(), c.result ? 0u : 1u);
    }
    EXPECT_EQ(Read("no such file.ply"), 1);
}

// Binary faces in the index layouts writers use, and with a property beside the list: two
// triangles over four vertices, each stored with its second and third corners swapped, every
// vertex carrying the number of corners that use it; an index past the vertices (a uint past
// int's range too) or a list of another length refuses the file.
TEST_F(Ply, BinaryFaceLayouts) {
    const struct {
        const char* what;
        const char* count;
        const char* index;
        bool flags;          // a uchar property after the list
        unsigned char size;  // items the second face's list declares
        double last;         // the second face's last index
        int result;
    } cases[] = {
        {"uchar int", "uchar", "int", false, 3, 2, 0},
        {"ushort uint", "ushort", "uint", false, 3, 2, 0},
        {"int short", "int", "short", false, 3, 2, 0},
        {"uchar uchar", "uchar", "uchar", false, 3, 2, 0},
        {"float indices, cut to integers", "uchar", "float", false, 3, 2.75, 0},
        {"a property after the list", "uchar", "int", true, 3, 2, 0},
        {"an index past the vertices", "uchar", "int", false, 3, 4, 1},
        {"a uint past int's range", "uchar", "uint", false, 3, 4294967295.0, 1},
        {"a negative short", "uchar", "short", false, 3, -1, 1},
        {"a list of two", "uchar", "int", false, 2, 2, 1},
        {"a list of four", "ushort", "int", false, 4, 2, 1},
        {"a property after a bad list", "uchar", "int", true, 3, 4, 1},
    };
    // Each layout in both byte orders (big-endian files were refused as invalid).
    for (const bool big : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (big ? ", big-endian" : ""));
        auto value = [big](std::string& s, auto v) {
            Put(s, v);
            if (big) std::reverse(s.end() - (long)sizeof v, s.end());
        };
        auto put = [&value](std::string& s, const char* type, double v) {
            const std::string t = type;
            if (t == "uchar") value(s, (uint8_t)v);
            else if (t == "ushort") value(s, (uint16_t)v);
            else if (t == "short") value(s, (int16_t)v);
            else if (t == "int") value(s, (int32_t)v);
            else if (t == "uint") value(s, (uint32_t)v);
            else value(s, (float)v);
        };
        std::string s = std::string(big ? "ply\nformat binary_big_endian 1.0\n" : BINARY) +
                        "element vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
                        "element face 2\nproperty list " + c.count + " " + c.index + " vertex_indices\n" +
                        (c.flags ? "property uchar flags\n" : "") + "end_header\n";
        const float xyz[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f};
        for (float v : xyz) value(s, v);
        const double faces[2][4] = {{0, 1, 2, 0}, {1, 3, c.last, 0}};
        for (int f = 0; f < 2; f++) {
            const int items = f == 0 ? 3 : c.size;
            put(s, c.count, items);
            for (int k = 0; k < items; k++) put(s, c.index, k < 3 ? faces[f][k] : 0);
            if (c.flags) value(s, (uint8_t)7);
        }
        WriteText("layout.ply", s);
        ASSERT_EQ(Read("layout.ply"), c.result);
        if (c.result) {
            EXPECT_EQ(Meshes(model).size(), 0u);
            continue;
        }
        ASSERT_EQ(Meshes(model).size(), 1u);
        const CObject3D& o = *Meshes(model)[0]->object;
        ASSERT_EQ(o.nFaces, 2);
        ASSERT_EQ(o.nVertices, 4);
        float extent = 0;  // the positions' sizes, in whatever axes: 1 + 1 + 2.5
        for (int i = 0; i < 4; i++)
            extent += std::fabs(o.Vertices[i].Stok.x) + std::fabs(o.Vertices[i].Stok.y) + std::fabs(o.Vertices[i].Stok.z);
        EXPECT_FLOAT_EQ(extent, 4.5f);
        EXPECT_EQ((std::array<int, 3>{o.Faces[0].v0, o.Faces[0].v1, o.Faces[0].v2}), (std::array<int, 3>{0, 2, 1}));
        EXPECT_EQ((std::array<int, 3>{o.Faces[1].v0, o.Faces[1].v1, o.Faces[1].v2}), (std::array<int, 3>{1, 2, 3}));
        for (const CFace& f : {o.Faces[0], o.Faces[1]})
            EXPECT_EQ((std::array<const CVertex*, 3>{f.p0, f.p1, f.p2}),
                      (std::array<const CVertex*, 3>{&o.Vertices[f.v0], &o.Vertices[f.v1], &o.Vertices[f.v2]}));
        EXPECT_EQ((std::array<int, 4>{o.Vertices[0].tag, o.Vertices[1].tag, o.Vertices[2].tag, o.Vertices[3].tag}),
                  (std::array<int, 4>{1, 2, 2, 1}));
    }
}

// ASCII clouds: white without colours, byte colours over 255 with alpha consumed; binary clouds
// of 15-byte records; a scan beside its OBJ file names that file in a second entry.
TEST_F(Ply, PointClouds) {
    WriteText("a.ply", "ply\nformat ascii 1.0\ncomment x\nelement vertex 2\nproperty float x\nproperty float y\n"
                       "property float z\nproperty uchar alpha\nproperty uchar red\nproperty uchar green\n"
                       "property uchar blue\nend_header\n1 2 3 9 255 0 51\n4 5 6 9 0 0 0\n");
    ASSERT_EQ(Read("a.ply"), 0);
    const CObject3D& a = *Meshes(model)[0]->object;
    EXPECT_EQ((std::array<float, 7>{a.Vertices[0].Stok.x, a.Vertices[0].Stok.y, a.Vertices[0].Stok.z,
                                    a.Vertices[0].Diffuse.r, a.Vertices[0].Diffuse.g, a.Vertices[0].Diffuse.b,
                                    a.Vertices[0].Diffuse.a}),
              (std::array<float, 7>{1, 2, 3, 1, 0, 0.2f, 1}));

    std::string b = std::string(BINARY) + "element vertex 1\nproperty float x\nproperty float y\nproperty float z\n"
                                          "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
    for (float f : {1.0f, 2.0f, 3.0f}) Put(b, f);
    b += std::string("\xff\x00\x33", 3);
    WriteText("scan.ply", b);
    WriteText("scan.obj", "v 0 0 0\n");
    ASSERT_EQ(Read("scan.ply"), 0);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->object->Vertices[0].Diffuse.b, 0.2f);
    EXPECT_STREQ(all[1]->name, SCAN_ENTRY);
}

// ASCII values outside their integer type are held to its range (found by fuzzing: the
// conversion was undefined), whichever type holds them.
TEST_F(Ply, AsciiValuesOutsideTheirType) {
    const struct {
        const char* red;
        const char* others;  // char, short, ushort, int, uint
        float r;
    } cases[] = {
        {"525", "2505 1300000 -7566 -3000000000 -2.32127", 1.0f},
        {"-7", "-2505 -1300000 70000 3000000000 4294967295", 0.0f},
        {"51", "-128 32767 65535 -2147483648 0", 0.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.red);
        WriteText("range.ply", std::string("ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n"
                                           "property float y\nproperty float z\nproperty uchar red\n"
                                           "property uchar green\nproperty uchar blue\nproperty char a\n"
                                           "property short b\nproperty ushort c\nproperty int d\n"
                                           "property uint e\nend_header\n1 2 3 ") +
                                   c.red + " 0 0 " + c.others + "\n");
        ASSERT_EQ(Read("range.ply"), 0);
        EXPECT_EQ(Meshes(model)[0]->object->Vertices[0].Diffuse.r, c.r);
    }
}

// The mesh layout: face bytes by kind and mode, and a cube read back with its corners and
// mapping (u, 1 - v); assimp reads what we write.
TEST_F(Ply, MeshLayout) {
    const struct {
        int status, mode;
        std::array<int, 3> order;
    } cases[] = {{0, 1, {0, 2, 1}}, {3, 1, {0, 1, 2}}, {3, -1, {0, 2, 1}}};
    for (const auto& c : cases) {
        CObject3D* o = Cube();
        o->Status = c.status;
        ASSERT_TRUE(ExportPLY("m.ply", o, c.mode));
        const std::string d = Data("m.ply");
        const CFace& f = o->Faces[0];
        const int corner[3] = {f.v0, f.v1, f.v2};
        std::string want(1, '\3');
        for (int k : c.order) Put(want, corner[k]);
        const size_t faces = 12u * (size_t)o->nVertices, tex = faces + 13u * (size_t)o->nFaces + 8u * (size_t)o->nVertices;
        EXPECT_EQ(d.substr(faces, 13), want) << c.status << " " << c.mode;
        EXPECT_EQ(d.substr(tex, 13), want);
        EXPECT_EQ(d.size(), tex + 13u * (size_t)o->nFaces);
        Release(o);
    }
    CObject3D* o = Cube();
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0.125f * (float)i, 0.25f);
    ASSERT_TRUE(ExportPLY("cube.ply", o, 1));
    ASSERT_EQ(Read("cube.ply"), 0);
    const CObject3D& r = *Meshes(model)[0]->object;
    ASSERT_EQ(r.nFaces, o->nFaces);
    for (int i = 0; i < r.nFaces; i++) {
        const CFace &a = o->Faces[i], &b = r.Faces[i];
        const int ca[3] = {a.v0, a.v1, a.v2}, cb[3] = {b.v0, b.v1, b.v2};
        const CVector2* mb[3] = {&b.mp0, &b.mp1, &b.mp2};
        for (int k = 0; k < 3; k++) {
            const CVector& p = o->Vertices[ca[k]].Stok;
            const CVector& q = r.Vertices[cb[k]].Stok;
            EXPECT_EQ((std::array<float, 3>{q.x, q.y, q.z}), (std::array<float, 3>{p.x, -p.y, -p.z})) << i;
            EXPECT_EQ(mb[k]->x, o->Vertices[ca[k]].Map.x);
            EXPECT_EQ(mb[k]->y, 0.75f);
        }
    }
    EXPECT_EQ((int)AssimpTriangles(std::filesystem::absolute("cube.ply").string()).faces.size(), o->nFaces);
    Release(o);
}

// The point layout: y and z negated, channels clamped (1.5 writes 255, 0.5 writes 127), and
// coloured points read back; an object without faces gets it in mode 1 too.
TEST_F(Ply, PointLayout) {
    CObject3D* o = new CObject3D;
    ASSERT_TRUE(o->Init(2, 0));
    std::memset(static_cast<void*>(o->Vertices), 0, 2 * sizeof(CVertex));
    o->Vertices[0].Stok.Init(1, 2, 3);
    o->Vertices[0].Norm.Init(0, 1, 0);
    o->Vertices[0].Diffuse.Init(1.0f, 0.5f, 1.5f, 1);
    o->Vertices[1].Diffuse.Init(-0.5f, 0, 0.2f, 1);
    ASSERT_TRUE(ExportPLY("p.ply", o, 1));
    EXPECT_NE(Bytes("p.ply").find("element face 0\nend_header\n"), std::string::npos);
    const std::string d = Data("p.ply");
    ASSERT_EQ(d.size(), 54u);
    std::string want;
    for (float f : {1.0f, -2.0f, -3.0f, 0.0f, -1.0f, -0.0f}) Put(want, f);
    want += std::string("\xff\x7f\xff", 3);
    EXPECT_EQ(d.substr(0, 27), want);
    EXPECT_EQ(d.substr(51, 3), std::string("\x00\x00\x33", 3));
    ASSERT_EQ(Read("p.ply"), 0);
    const CVertex& v = Meshes(model)[0]->object->Vertices[0];
    EXPECT_EQ((std::array<float, 5>{v.Stok.y, v.Norm.y, v.Diffuse.r, v.Diffuse.g, v.Diffuse.b}),
              (std::array<float, 5>{-2, -1, 1, 127 / 255.0f, 1}));
    Release(o);
}

// Splats: farthest first, scales (1, 2, 2) as the PLY proportions, colours from f_dc with the
// view term of f_rest_0..8 only; written and read again they keep centre, colour, opacity and
// axis direction.
TEST_F(Ply, GaussianSplats) {
    Scene.Ambient.Init(0.3f, 0.3f, 0.3f, 1);
    WriteText("s.ply", SplatFile({{1, 0, 0}, {0, 5, 0}}, 2.0f, 1.0f));
    ASSERT_EQ(Read("s.ply"), 0);
    EXPECT_EQ(Scene.Ambient.r, 0.0f);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->name, "Gaussian Splats");
    CObject3D& s = *all[0]->object;
    ASSERT_EQ(s.nVertices, 6);
    ASSERT_EQ(s.nFaces, 2);
    EXPECT_EQ(s.Status, 88);
    EXPECT_EQ(s.Vertices[0].Stok.y, 5.0f);  // the farther splat first
    EXPECT_EQ(s.Vertices[3].Stok.x, 1.0f);
    EXPECT_EQ((std::array<int, 3>{s.Faces[1].v0, s.Faces[1].v1, s.Faces[1].v2}), (std::array<int, 3>{3, 4, 5}));
    for (int i = 0; i < 3; i++) {
        const CVertex& v = s.Vertices[i];
        EXPECT_NEAR(v.Norm.x, 2.0f, 1e-5f);
        EXPECT_NEAR(v.Norm.y, 4.0f, 1e-5f);
        EXPECT_NEAR(v.Norm.z, 4.0f, 1e-5f);
        EXPECT_NEAR(v.Map.x, std::sqrt(2.0f) / 2, 1e-6f);
        EXPECT_NEAR(v.Map.y, std::sqrt(2.0f), 1e-6f);
        EXPECT_NEAR(v.Diffuse.r, 0.5f + splat::C0, 1e-6f);  // f_rest_12 plays no part
        EXPECT_NEAR(v.Diffuse.a, 0.5f, 1e-6f);
    }

    CObject3D* copy = s.Duplicate2();
    ASSERT_TRUE(ExportPLY("s2.ply", copy, 0));
    EXPECT_EQ(Data("s2.ply").size(), 6u * 68u);
    ASSERT_EQ(Read("s2.ply"), 0);
    const CObject3D& r = *Meshes(model)[0]->object;
    ASSERT_EQ(r.nVertices, 18);
    // Vertex 0 of the written splat became a splat of its own, first again (farthest).
    const CVertex &a = copy->Vertices[0], &b = r.Vertices[0];
    EXPECT_EQ(b.Stok.y, 5.0f);
    EXPECT_NEAR(b.Diffuse.r, a.Diffuse.r, 1e-5f);
    EXPECT_NEAR(b.Diffuse.a, a.Diffuse.a, 1e-5f);
    CVector na = a.Norm, nb = b.Norm;
    na.Normalise();
    nb.Normalise();
    EXPECT_NEAR(std::fabs(na.dot(nb)), 1.0f, 1e-4f);
    Release(copy);
}
