// The export front end and its writers: the format table and paths, the export model built from
// the scene, the 3DS, ASC and X writers (read back by lib3ds, assimp and our 3DS reader), the
// text exports, and saves that fail keeping the old file.
#include "iofixtures.h"

#include "core/framestate.h"
#include "image/png.h"
#include "io/exportfile.h"
#include "io/read3ds.h"
#include "io/readers.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/stream/datacontainer.h"
#include "scene/zor.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>

using namespace iofix;

namespace {

std::vector<std::string>& Shown = ShownLines();

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A triangle p0 (0, 0, 0), p1 (3, 0, 0), p2 (0, 4, 0), mapping v 0.25.
CObject3D* Triangle() {
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    const float p[3][3] = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}};
    for (int i = 0; i < 3; i++) {
        std::memset(static_cast<void*>(&o->Vertices[i]), 0, sizeof(CVertex));
        o->Vertices[i].Stok.Init(p[i][0], p[i][1], p[i][2]);
        o->Vertices[i].Map.Init(0.5f, 0.25f);
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].nT = 0;
    o->SetFaces();
    o->CalculateNormals(-1);
    return o;
}

// Adds a copy of a new object as mesh `key` (ADD2BASIC3D copies; the original goes).
BASIC3D_Mesh* Keep(BASIC3D& model, int key, const char* name, CObject3D* o) {
    BASIC3D_Mesh* m = ADD2BASIC3D(&model, key, name, o, Identity());
    Release(o);
    return m;
}

struct Exports : ::testing::Test {
    ShowRecorder recorder;
    void SetUp() override {
        Scene.Clean();
        Scene.CurrentWorldObject = -1;
        TOGGLE_ADDED = 0;
        EXPORT_DO_NOT_MACHIN = EXPORT_TEXTURES_NAMES = 0;
        std::snprintf(current_path, sizeof current_path, ".");
    }
    void TearDown() override {
        Scene.Clean();
        Export.Free();
        TOGGLE_ADDED = 0;
    }
    static CObject3D* AddWorld(CObject3D* o, const char* name) { return AddToScene(o, name, false); }
    static CObject3D* AddAdded(CObject3D* o, const char* name) { return AddToScene(o, name, true); }
    static bool ExportAs(int format, const std::string& path) {
        export_file_format = format;
        return doExportFile(path.c_str());
    }
};

TEST_F(Exports, FormatTableAndPaths) {
    const struct {
        int format;
        const char* ext;
    } rows[] = {{0, "3d"}, {2, "3ds"}, {8, nullptr}, {13, "png"}, {16, "x"}, {19, nullptr}, {27, "obj"},
                {30, nullptr}, {31, nullptr}, {34, "obj"}, {35, nullptr}, {-1, nullptr}};
    for (const auto& r : rows) {
        export_file_format = r.format;
        const char* e = GetExtensionExport();
        EXPECT_STREQ(e ? e : "(none)", r.ext ? r.ext : "(none)") << r.format;
    }
    EXPECT_EQ(ExportFormatOfExtension("OBJ"), 27);
    EXPECT_EQ(ExportFormatOfExtension("ply"), 32);
    EXPECT_EQ(ExportFormatOfExtension("doc"), -1);

    ExportPath p;
    ASSERT_TRUE(MakeExportPath("out/scene", "obj", p));
    EXPECT_STREQ(p.path, "out/scene.obj");
    EXPECT_STREQ(p.folder, "out");
    EXPECT_STREQ(p.name, "scene.obj");
    ASSERT_TRUE(MakeExportPath("out/scene.OBJ", "obj", p));
    EXPECT_STREQ(p.path, "out/scene.OBJ");
    ASSERT_TRUE(MakeExportPath("scene", "obj", p));
    EXPECT_STREQ(p.path, "scene.obj");
    EXPECT_STREQ(p.folder, "./.");
    ASSERT_TRUE(MakeExportPath("/scene", "x", p));  // a separator at the start does not count
    EXPECT_STREQ(p.folder, "./.");

    // Formats without a writer: a message and nothing written.
    AddWorld(Triangle(), "t");
    for (int format : {8, 19, 30, 31, 35}) {
        Shown.clear();
        EXPECT_FALSE(ExportAs(format, "nothing"));
        ASSERT_EQ(Shown.size(), 1u);
        EXPECT_TRUE(Contains(Shown[0], "does not exist")) << Shown[0];
    }
    EXPECT_FALSE(std::filesystem::exists("nothing"));

    // Writers that other issues build answer that they are missing and write nothing; so does the
    // raytracer without a view.
    const struct {
        int format;
        const char* text;
    } missing[] = {{5, "Not implemented: ANIM_ExportPretADrawing."},
                   {6, "Not implemented: ANIM_ExportPretADrawingSWF."},
                   // The raytracer without a 3D view to shoot its rays through refuses.
                   {10, "The raytraced image needs a view and an image of 1 to 16384 pixels a side."},
                   {21, "The raytraced image needs a view and an image of 1 to 16384 pixels a side."}};
    for (const auto& m : missing) {
        Shown.clear();
        EXPECT_FALSE(ExportAs(m.format, "stub"));
        EXPECT_EQ(Shown, std::vector<std::string>{m.text});
        EXPECT_EQ(processing_world_illumination, 0);
    }
    for (const char* stub : {"stub.tri", "stub.png"})
        EXPECT_FALSE(std::filesystem::exists(stub)) << stub;
    // The movie export leaves the work to the frame programme.
    PROCESS_RENDERING = 0;
    EXPECT_TRUE(ExportAs(15, "movie"));
    EXPECT_EQ(PROCESS_RENDERING, 1);
    EXPECT_FALSE(std::filesystem::exists("movie.movie"));
    PROCESS_RENDERING = 0;
}

// The two PLY rows: the current object as a mesh (format 32) or as points (33); both read back,
// and a file that cannot be written leaves a message and nothing else.
TEST_F(Exports, PlyRows) {
    AddWorld(Triangle(), "t");
    Scene.CurrentWorldObject = 0;
    const struct {
        int format;
        const char* path;
        const char* faceLine;
        int faces;
    } rows[] = {{32, "tri", "element face 1\n", 1}, {33, "pts", "element face 0\n", 0}};
    for (const auto& r : rows) {
        ASSERT_TRUE(ExportAs(r.format, r.path)) << r.format;
        const std::string file = std::string(r.path) + ".ply";
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(Contains(text, r.faceLine)) << r.format;
        BASIC3D back;
        ASSERT_EQ(LOAD_PLY(file.c_str(), &back), 0);
        ASSERT_EQ(back.meshes.count, 1);
        EXPECT_EQ(back.meshes.GetFirst()->object->nFaces, r.faces);
        back.Free();
    }
    Shown.clear();
    EXPECT_FALSE(ExportAs(32, "no/such/folder/tri"));
    EXPECT_EQ(Shown.size(), 1u);
}

// The export model as the writers get it, seen through the chunk file and the text writers.
TEST_F(Exports, ExportModelFromTheScene) {
    CObject3D* w = AddWorld(Triangle(), "first");
    w->Coo.Init(1, 2, 3);
    w->Rot.Init(90, 0, 0);
    AddAdded(Triangle(), "second");

    ASSERT_TRUE(ExportAs(0, "model"));
    BASIC3D back;
    ASSERT_TRUE(back.Load("model.3d"));
    ASSERT_EQ(back.meshes.count, 2);
    const BASIC3D_Mesh* m0 = back.GetMeshByKey(0);
    const BASIC3D_Mesh* m1 = back.GetMeshByKey(1);
    ASSERT_TRUE(m0 && m1 && m0->object && m1->object);
    EXPECT_STREQ(m0->name, "first");  // format 0 names meshes after the objects
    EXPECT_STREQ(m1->name, "WOA 0");
    // Position (x, -y, -z); the rotation baked in, then y and z negated; v kept, as no material
    // that turns it back is written.
    EXPECT_FLOAT_EQ(m0->position.y, -2.0f);
    EXPECT_FLOAT_EQ(m0->position.z, -3.0f);
    CMatrix R;
    R.Id();
    R.RotationDegre(90, 0, 0);
    const CVector turned = vmulPoint(vmake(3, 0, 0), R), turned2 = vmulPoint(vmake(0, 4, 0), R);
    EXPECT_NEAR(m0->object->Vertices[1].Stok.x, turned.x, 1e-5);
    EXPECT_NEAR(m0->object->Vertices[2].Stok.y, -turned2.y, 1e-5);
    EXPECT_NEAR(m0->object->Vertices[2].Stok.z, -turned2.z, 1e-5);
    EXPECT_FLOAT_EQ(m0->object->Vertices[0].Map.y, 0.25f);
    EXPECT_FLOAT_EQ(m1->object->Vertices[0].Map.y, 0.25f);
    // With the texture slots as materials, v is turned.
    EXPORT_TEXTURES_NAMES = 1;
    ASSERT_TRUE(ExportAs(0, "named"));
    EXPORT_TEXTURES_NAMES = 0;
    BASIC3D named;
    ASSERT_TRUE(named.Load("named.3d"));
    ASSERT_TRUE(named.GetMeshByKey(0) && named.GetMeshByKey(0)->object);
    EXPECT_FLOAT_EQ(named.GetMeshByKey(0)->object->Vertices[0].Map.y, 0.75f);
    named.Free();
    // The scene is left as it was.
    EXPECT_FLOAT_EQ(w->Rot.x, 90.0f);
    EXPECT_FLOAT_EQ(w->Vertices[0].Map.y, 0.25f);
    EXPECT_EQ(Export.meshes.count, 0);

    // Format 1 names the meshes "OBJECT %d" and keeps v; the points and faces turned back into
    // the file's axes and winding, with the digits that read the floats back.
    ASSERT_TRUE(ExportAs(1, "model"));
    const std::string asc = Slurp("model.asc");
    EXPECT_TRUE(Contains(asc, "Named object: \"OBJECT 0\"\n")) << asc;
    EXPECT_TRUE(Contains(asc, "Named object: \"WOA 0\"\n"));
    EXPECT_TRUE(Contains(asc, "Vertex    1:\t X:3\t Y:-0\t Z:-0\t U:0.5\t V:0.25\t\n")) << asc;
    EXPECT_TRUE(Contains(asc, "Face    0:\t A:0\t B:2\t C:1\t")) << asc;

    // Ogre: both objects, read back by the Ogre reader.
    ASSERT_TRUE(ExportAs(23, "model"));
    BASIC3D ogre;
    ASSERT_EQ(LOAD_OGRE("model.mesh", &ogre), 0);
    EXPECT_EQ(ogre.meshes.count, 2);

    // X: v kept (DirectX rows run top first, as the scene's), y and z negated for the world
    // object only, then z negated into DirectX's left-handed axes.
    w->Rot.Init(0, 0, 0);
    ASSERT_TRUE(ExportAs(16, "model"));
    const std::string x = Slurp("model.x");
    EXPECT_TRUE(Contains(x, "\t\t\t0;-4;0;;\n")) << x;  // world: vertex 2 turned
    EXPECT_TRUE(Contains(x, "\t\t\t0;4;-0;;\n"));        // added: as it is
    EXPECT_FALSE(Contains(x, "0.75;"));
    EXPECT_TRUE(Contains(x, "\tFrame OBJECT_0 {\n"));
    EXPECT_TRUE(Contains(x, "\t\t\t\t0.5;0.25;,\n"));
}

TEST_F(Exports, ChunkFileRoundTrip) {
    BASIC3D model;
    CObject3D* cube = Cube(3);
    for (int i = 0; i < cube->nVertices; i++) cube->Vertices[i].Map.Init(0.125f * i, 1.0f - 0.0625f * i);
    // Three morph frames; every vertex shares one x value in them.
    cube->nKeys = 3;
    for (int k = 0; k < 3; k++) {
        cube->Keys[k] = new float[cube->nVertices * 6]();
        for (int i = 0; i < cube->nVertices; i++) {
            cube->Keys[k][6 * i] = 7.0f;
            cube->Keys[k][6 * i + 1] = cube->Vertices[i].Stok.y * (1 + k);
            cube->Keys[k][6 * i + 2] = 0.37f * i - k;
        }
    }
    const char names[] = "run\0walk\0jump";
    cube->KeyNames = static_cast<char*>(std::malloc(sizeof names));
    std::memcpy(cube->KeyNames, names, sizeof names);
    BASIC3D_Mesh* m = ADD2BASIC3D(&model, 4, "box one", cube, Identity());
    m->position.Init(1, -2, 3);
    m->rotation.Init(0.5f, 0.5f, 0.5f, 0.5f);
    m->scale.Init(2, 2, 2);
    m->parent = 9;
    m->flags = 1 | 4 | 8;  // weights and no-geometry bits are not written
    Release(cube);
    model.meshes.Add(6);
    BASIC3D_Mesh* empty = &model.meshes.last->data;  // a mesh without object
    empty->name = static_cast<char*>(std::malloc(6));
    std::strcpy(empty->name, "light");
    empty->position.Init(4, 5, 6);
    ADD2BASIC3DMATERIAL(&model, 0, "wood.png");
    model.materials.last->data.diffuse[1] = 0.5f;

    ASSERT_TRUE(model.Save("model.3d"));
    BASIC3D back;
    ASSERT_TRUE(back.Load("model.3d"));
    ASSERT_EQ(back.meshes.count, 2);
    const BASIC3D_Mesh* b = back.GetMeshByKey(4);
    ASSERT_TRUE(b && b->object);
    EXPECT_STREQ(b->name, "box one");
    EXPECT_EQ(b->flags, 1);
    EXPECT_EQ(b->parent, 9);
    EXPECT_FLOAT_EQ(b->position.y, -2.0f);
    EXPECT_FLOAT_EQ(b->rotation.w, 0.5f);
    EXPECT_FLOAT_EQ(b->scale.z, 2.0f);
    const CObject3D* o = m->object;
    ASSERT_EQ(b->object->nVertices, o->nVertices);
    ASSERT_EQ(b->object->nFaces, o->nFaces);
    for (int i = 0; i < o->nVertices; i++) {
        EXPECT_EQ(std::memcmp(&b->object->Vertices[i].Stok, &o->Vertices[i].Stok, sizeof(CVector)), 0);
        EXPECT_FLOAT_EQ(b->object->Vertices[i].Map.y, o->Vertices[i].Map.y);
    }
    for (int i = 0; i < o->nFaces; i++) {
        EXPECT_EQ(b->object->Faces[i].v1, o->Faces[i].v1);
        EXPECT_EQ(b->object->Faces[i].nT, 3);
        EXPECT_NEAR(b->object->Faces[i].Norm.Norme(), 1.0f, 1e-5);
    }
    // Morph frames within a packing step; an axis without extent exact.
    ASSERT_EQ(b->object->nKeys, 3);
    EXPECT_EQ(b->animFrames, 3);
    EXPECT_EQ(std::memcmp(b->object->KeyNames, names, sizeof names), 0);
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < o->nVertices; i++)
            for (int a = 0; a < 3; a++) {
                const float want = o->Keys[k][6 * i + a], got = b->object->Keys[k][6 * i + a];
                if (a == 0) EXPECT_EQ(got, 7.0f);
                else EXPECT_NEAR(got, want, (a == 1 ? 1.01f * 3 : 1.01f * (0.37f * 7 + 2)) / 1023.0f);
            }
    const BASIC3D_Mesh* e = back.GetMeshByKey(6);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->object, nullptr);
    EXPECT_FLOAT_EQ(e->position.z, 6.0f);
    ASSERT_EQ(back.textures.count, 1);
    EXPECT_STREQ(back.textures.first->data.name, "wood.png");
    ASSERT_EQ(back.materials.count, 1);
    EXPECT_EQ(std::memcmp(&back.materials.first->data, &model.materials.first->data, sizeof(BASIC3D_MATERIAL)), 0);

    // Flag 4: frames only; into an empty model they make meshes without objects.
    ASSERT_TRUE(model.Save("frames.3d", 4 | 1));
    BASIC3D frames;
    ASSERT_TRUE(frames.Load("frames.3d"));
    ASSERT_EQ(frames.meshes.count, 1);
    EXPECT_EQ(frames.meshes.first->data.object, nullptr);

    // Any three first bytes.
    std::string bytes = Slurp("model.3d");
    bytes[0] = 'Q';
    std::ofstream("other.3d", std::ios::binary) << bytes;
    BASIC3D other;
    EXPECT_TRUE(other.Load("other.3d"));
    EXPECT_EQ(other.meshes.count, 2);
}

// Writes a chunk file around the stream given (block 1, packed).
void WriteChunkFile(const std::string& path, const std::string& stream) {
    CDataContainer c;
    c.store(stream.data(), (int)stream.size());
    c.compress();
    const uint32_t header[6] = {1, 0, 0, 0, 0, 0};
    const uint32_t lengths[4] = {(uint32_t)c.getLZLength(), (uint32_t)stream.size(), 0, 0};
    std::ofstream f(path, std::ios::binary);
    f.write("XXX3Dv1.1HDR_", 13);
    f.write(reinterpret_cast<const char*>(header), sizeof header);
    f.write(reinterpret_cast<const char*>(lengths), 8);
    f.write(c.getLZData(), c.getLZLength());
    f.write(reinterpret_cast<const char*>(lengths + 2), 8);
}

std::string Ints(std::initializer_list<int> v) {
    std::string s;
    for (int i : v) s.append(reinterpret_cast<const char*>(&i), 4);
    return s;
}
std::string Floats(std::initializer_list<float> v) {
    std::string s;
    for (float f : v) s.append(reinterpret_cast<const char*>(&f), 4);
    return s;
}

// A MESH chunk of key 1 with a triangle; `tail` follows its faces.
std::string MeshChunk(int flags, int c, const std::string& tail = "") {
    std::string s = "MESH" + Ints({flags, 1}) + std::string("m\0", 2) + Ints({0}) + Floats({0, 0, 0, 0, 0, 0, 1, 1, 1, 1}) +
                    Floats({0, 0, 0, 0, 0, 0, 1, 1, 1, 1});
    s += Ints({3, 1}) + Floats({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}) + Ints({0, 1, c, 0, 0});
    return s + tail;
}

TEST_F(Exports, DamagedChunkFilesLeaveTheModel) {
    // Weights: per vertex a count, positions, (key, index, weight); then T.
    std::string weights = Ints({0});
    for (int v = 0; v < 3; v++) weights += Ints({1}) + Floats({1, 2, 3}) + Ints({2, 0}) + Floats({1});
    weights += Ints({0});
    std::string tooMany = Ints({0}) + Ints({33});
    const struct {
        const char* name;
        std::string stream;
        bool ok;
    } cases[] = {
        {"plain", MeshChunk(1, 2), true},
        {"weights", MeshChunk(1 | 4, 2, weights), true},
        {"no geometry", "MESH" + Ints({8, 1}) + std::string("m\0", 2) + Ints({0}) + Floats({0, 0, 0, 0, 0, 0, 1, 1, 1, 1}) +
                            Floats({0, 0, 0, 0, 0, 0, 1, 1, 1, 1}),
         true},
        {"then ENDF and junk", MeshChunk(1, 2) + "ENDF" + "junk", true},
        {"index past the vertices", MeshChunk(1, 3), false},
        {"negative index", MeshChunk(1, -1), false},
        {"unknown tag", MeshChunk(1, 2) + "WHAT" + Ints({0}), false},
        {"33 weights", MeshChunk(1 | 4, 2, tooMany), false},
        {"truncated", MeshChunk(1, 2).substr(0, 100), false},
        {"1025 frames", MeshChunk(1, 2) + "ANI3" + Ints({1, 1025, 0, 0x40, 0, 3}), false},
        {"frames of another vertex count", MeshChunk(1, 2) + "ANI3" + Ints({1, 1, 0, 0x40, 0, 2}) + Floats({0, 0, 0, 0, 0, 0}),
         false},
        {"huge vertex count", "MESH" + Ints({1, 1}) + std::string("m\0", 2) + Ints({0}) + Floats({0, 0, 0, 0, 0, 0, 1, 1, 1, 1}) +
                                  Floats({0, 0, 0, 0, 0, 0, 1, 1, 1, 1}) + Ints({0x7fffffff, 1}),
         false},
        {"huge texture-key count", MeshChunk(1, 2) + "ANIM" + Ints({1, 0x40000000, 0, 0}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteChunkFile("damaged.3d", c.stream);
        BASIC3D model;
        Keep(model, 1, "kept", Cube());
        EXPECT_EQ(model.Load("damaged.3d"), c.ok);
        const BASIC3D_Mesh* m = model.GetMeshByKey(1);
        ASSERT_TRUE(m && m->object);
        if (c.ok) {
            EXPECT_STRNE(m->name, "kept");
        } else {
            EXPECT_STREQ(m->name, "kept");
            EXPECT_EQ(m->object->nFaces, 12);
            EXPECT_EQ(model.meshes.count, 1);
        }
        if (std::string(c.name) == "weights") {
            ASSERT_NE(m->object->WeightRecords, nullptr);
            EXPECT_EQ(m->object->WeightRecords[2].Count, 1);
            EXPECT_EQ(m->object->WeightRecords[2].Influences[0].Key, 2);
        }
    }
    // A file cut anywhere never reads past its end.
    BASIC3D model;
    Keep(model, 1, "cube", Cube());
    ASSERT_TRUE(model.Save("whole.3d"));
    const std::string whole = Slurp("whole.3d");
    for (size_t n = 0; n < whole.size(); n += 7) {
        std::ofstream("cut.3d", std::ios::binary) << whole.substr(0, n);
        BASIC3D cut;
        cut.Load("cut.3d");
    }
}

TEST_F(Exports, OlderRawFiles) {
    // Polygon file: 4 vertices, one 4-vertex polygon.
    std::string poly;
    auto u16 = [](std::string& s, int v) { s += (char)(v & 255), s += (char)((v >> 8) & 255); };
    u16(poly, 4);
    u16(poly, 1);
    for (int i = 0; i < 4; i++) {
        u16(poly, 256 * i);
        u16(poly, 512);
        u16(poly, 0);
    }
    for (int v : {4, 0, 0, 1, 2, 3}) u16(poly, v);
    std::ofstream("poly.3d", std::ios::binary) << poly;
    BASIC3D a;
    ASSERT_TRUE(a.Load("poly.3d"));
    const BASIC3D_Mesh* m = a.GetMeshByKey(0);
    ASSERT_TRUE(m && m->object);
    EXPECT_STREQ(m->name, "OBJ94");
    ASSERT_EQ(m->object->nFaces, 2);
    EXPECT_EQ(m->object->Faces[1].v0, 0);
    EXPECT_EQ(m->object->Faces[1].v1, 2);
    EXPECT_EQ(m->object->Faces[1].v2, 3);
    EXPECT_FLOAT_EQ(m->object->Vertices[1].Stok.x, 1.0f);
    EXPECT_FLOAT_EQ(m->object->Vertices[1].Stok.y, -2.0f);
    // A polygon naming vertex 4 of 4: nothing added.
    poly[poly.size() - 2] = 4;
    std::ofstream("badpoly.3d", std::ios::binary) << poly;
    BASIC3D bad;
    EXPECT_FALSE(bad.Load("badpoly.3d"));
    EXPECT_EQ(bad.meshes.count, 0);

    // Packed file: 2 vertices, 1 face, 64 bytes more: two morph frames.
    std::string packed("B!\0\0", 4);
    u16(packed, 2);
    u16(packed, 1);
    for (int i = 0; i < 2; i++) {
        std::string v(16, '\0');
        v[0] = (char)i;
        v[12] = (char)255;
        packed += v;
    }
    std::string face(16, '\0');
    face[2] = 0, face[4] = 1, face[6] = 1;
    packed += face + std::string(64, '\1');
    std::ofstream("packed.3d", std::ios::binary) << packed;
    BASIC3D p;
    ASSERT_TRUE(p.Load("packed.3d"));
    ASSERT_TRUE(p.GetMeshByKey(0) && p.GetMeshByKey(0)->object);
    EXPECT_EQ(p.GetMeshByKey(0)->object->nKeys, 2);
    EXPECT_STREQ(p.GetMeshByKey(0)->name, "MORPH");
    EXPECT_FLOAT_EQ(p.GetMeshByKey(0)->object->Vertices[0].Map.x, 1.0f);

    // Float file.
    std::string flt = "3Dv1.0" + Ints({0, 3, 1}) + Floats({0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}) + Ints({0, 1, 2});
    std::ofstream("float.3d", std::ios::binary) << flt;
    BASIC3D f;
    ASSERT_TRUE(f.Load("float.3d"));
    EXPECT_STREQ(f.GetMeshByKey(0)->name, "OBJECT");
    EXPECT_EQ(f.GetMeshByKey(0)->object->nFaces, 1);
    EXPECT_EQ(testobj3Dold("float.3d"), 1);
    EXPECT_EQ(testobj3Dold("nowhere.3d"), 0);
}

TEST_F(Exports, ThreeDSFiles) {
    BASIC3D model;
    Keep(model, 0, "tri", Triangle());
    ASSERT_TRUE(model.Save3DS("one.3ds"));
    const std::string one = Slurp("one.3ds");
    ASSERT_EQ(one.size(), 183u);
    uint32_t main;
    std::memcpy(&main, one.data() + 2, 4);
    EXPECT_EQ(main, 177u);
    EXPECT_EQ(one.substr(18, 7), std::string("XXXXX0\0", 7));
    Lib3dsFile* f = lib3ds_file_load("one.3ds");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->meshes, nullptr);
    EXPECT_STREQ(f->meshes->name, "XXXXX0");
    EXPECT_EQ(f->meshes->points, 3u);
    EXPECT_EQ(f->meshes->faces, 1u);
    lib3ds_file_free(f);

    for (int k = 1; k < 12; k++) Keep(model, k, "tri", Triangle());
    ASSERT_TRUE(model.Save3DS("twelve.3ds"));
    f = lib3ds_file_load("twelve.3ds");
    ASSERT_NE(f, nullptr);
    int count = 0;
    std::vector<std::string> names;
    for (const Lib3dsMesh* m = f->meshes; m; m = m->next, count++) names.push_back(m->name);
    EXPECT_EQ(count, 12);
    EXPECT_NE(std::find(names.begin(), names.end(), "XXXX11"), names.end());
    lib3ds_file_free(f);

    // Too many vertices for 16-bit counts: refused, nothing written.
    CObject3D* big = new CObject3D;
    big->Init(65536, 1);
    std::memset(static_cast<void*>(big->Vertices), 0, sizeof(CVertex) * 65536);
    std::memset(static_cast<void*>(big->Faces), 0, sizeof(CFace));
    big->SetFaces();
    BASIC3D huge;
    Keep(huge, 0, "big", big);
    Shown.clear();
    EXPECT_FALSE(huge.Save3DS("big.3ds"));
    EXPECT_FALSE(std::filesystem::exists("big.3ds"));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_TRUE(Contains(Shown[0], "65,535")) << Shown[0];
}

// The 3DS limits at their edges: the object count (six digits in the object names) and the
// 16-bit vertex and face counts. Only the counts are read, so the objects hold no geometry and a
// million of them cost one pointer each.
TEST_F(Exports, ThreeDSLimits) {
    struct Case {
        size_t objects;
        int vertices, faces;
        bool fits;
        const char* message;
    };
    const Case cases[] = {
        {999999, 3, 1, true, nullptr},
        {1000000, 3, 1, false, "999,999 meshes"},
        {1, 65535, 65535, true, nullptr},
        {2, 65536, 1, false, "65,535"},
        {2, 3, 65536, false, "65,535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.objects << " objects of " << c.vertices << " vertices, " << c.faces << " faces");
        CObject3D fine, tested;
        fine.nVertices = 3;
        fine.nFaces = 1;
        tested.nVertices = c.vertices;
        tested.nFaces = c.faces;
        std::vector<CObject3D*> objects(c.objects, &fine);
        objects.back() = &tested;  // the last one, so a check that stops early misses it
        Shown.clear();
        EXPECT_EQ(Fits3DS(objects), c.fits);
        if (c.fits) {
            EXPECT_TRUE(Shown.empty());
        } else {
            ASSERT_EQ(Shown.size(), 1u);
            EXPECT_TRUE(Contains(Shown[0], c.message)) << Shown[0];
            EXPECT_TRUE(Contains(Shown[0], "nothing was written")) << Shown[0];
        }
    }
}

// Real models read by our 3DS reader, exported as 3DS and read back by lib3ds, assimp and our
// reader: the same triangles, in the same place (up to the reader's scaling) and winding.
TEST_F(Exports, RealModelsThroughThreeDS) {
    for (const char* file : {"fels.3ds", "test1.3ds", "cube_with_diffuse_texture.3DS", "cube_with_specular_texture.3DS",
                             "cubes_with_alpha.3DS", "RotatingCube.3DS", "CameraRollAnim.3ds",
                             "CameraRollAnimWithChildObject.3ds", "TargetCameraAnim.3ds"}) {
        SCOPED_TRACE(file);
        const std::string source = Scratch(std::string("/usr/share/assimp/models/3DS/") + file, file);
        ASSERT_TRUE(Read3DS(source.c_str()));
        BASIC3D model;
        int faces = 0;
        for (int i = 0; i < READ3DS_nObjects; i++) {
            ADD2BASIC3D(&model, i, "m", READ3DS_Objects[i], Identity());
            faces += READ3DS_Objects[i]->nFaces;
        }
        ASSERT_TRUE(model.Save3DS("again.3ds"));
        Lib3dsFile* f = lib3ds_file_load("again.3ds");
        ASSERT_NE(f, nullptr);
        lib3ds_file_free(f);
        const Triangles src = AssimpTriangles(source), ours = AssimpTriangles(std::filesystem::absolute("again.3ds"));
        EXPECT_EQ(ours.faces.size(), src.faces.size());
        EXPECT_EQ((int)ours.faces.size(), faces);

        // Our reader gives back the positions (it scales only models outside 4 to 32) and
        // mapping of the first read.
        std::vector<CVector> before;
        std::vector<CVector2> mapping;
        for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext())
            for (int i = 0; i < m->object->nVertices; i++) {
                before.push_back(m->object->Vertices[i].Stok);
                mapping.push_back(m->object->Vertices[i].Map);
            }
        ASSERT_TRUE(Read3DS("again.3ds"));
        std::vector<CVector> after;
        std::vector<CVector2> mapping2;
        int faces2 = 0;
        for (int i = 0; i < READ3DS_nObjects; i++) {
            faces2 += READ3DS_Objects[i]->nFaces;
            for (int v = 0; v < READ3DS_Objects[i]->nVertices; v++) {
                after.push_back(READ3DS_Objects[i]->Vertices[v].Stok);
                mapping2.push_back(READ3DS_Objects[i]->Vertices[v].Map);
            }
        }
        EXPECT_EQ(faces2, faces);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); i++) {
            EXPECT_NEAR(after[i].x, before[i].x, 1e-3f);
            EXPECT_NEAR(after[i].y, before[i].y, 1e-3f);
            EXPECT_NEAR(after[i].z, before[i].z, 1e-3f);
            EXPECT_NEAR(mapping2[i].y, 1.0f - mapping[i].y, 1e-5f);
        }
        // The winding survives: each face of the second read is the first read's.
        int i0 = 0;
        for (BASIC3D_Mesh* m = model.meshes.GetFirst(); m; m = model.meshes.GetNext(), i0++)
            for (int k = 0; k < m->object->nFaces; k++) {
                EXPECT_EQ(READ3DS_Objects[i0]->Faces[k].v1, m->object->Faces[k].v1);
                EXPECT_EQ(READ3DS_Objects[i0]->Faces[k].v2, m->object->Faces[k].v2);
            }
        Free3DS();
    }
}

TEST_F(Exports, AscAndXWriters) {
    const struct {
        int n;
        const char* text;
    } numbers[] = {{7, "   7"}, {12, "  12"}, {999, " 999"}, {1000, "1000"}, {12345, "12345"}};
    for (const auto& c : numbers) EXPECT_STREQ(spaces_number(c.n), c.text);

    BASIC3D model;
    CObject3D* o = Cube();
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].nT = (short)(i % 2 ? 2 : 0);
    ADD2BASIC3D(&model, 0, "two words", o, Identity());
    Release(o);
    ASSERT_TRUE(model.SaveX("cube.x"));
    const std::string x = Slurp("cube.x");
    EXPECT_TRUE(Contains(x, "\tFrame two_words {\n"));
    EXPECT_TRUE(Contains(x, "\t\t\tMeshMaterialList {\n\t\t\t\t3;\n\t\t\t\t12;\n"));
    size_t materials = 0;
    for (size_t at = x.find("Material {"); at != std::string::npos; at = x.find("Material {", at + 1)) materials++;
    EXPECT_EQ(materials, 3u);
    const std::string cmd = "assimp info cube.x > cube.x.info 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << Slurp("cube.x.info");
    EXPECT_TRUE(Contains(Slurp("cube.x.info"), "Faces:              12")) << Slurp("cube.x.info");
    // The writer turns the objects back (winding and normals) after writing.
    CObject3D* plain = Cube();
    EXPECT_EQ(model.meshes.first->data.object->Faces[0].v1, plain->Faces[0].v2);
    Release(plain);
}

TEST_F(Exports, TextExports) {
    AddWorld(Triangle(), "tri");
    ASSERT_TRUE(ExportAs(9, "faces"));
    EXPECT_EQ(Slurp("faces.txt"), "Name object: [tri]\n[Face 0] l1=3.000 l2=5.000 l3=4.000 a1\xE2\x88\x9E=90.000 "
                                  "a2\xE2\x88\x9E=53.130 a3\xE2\x88\x9E=36.870\n");

    // STL of the current world object; nothing in added mode.
    Scene.CurrentWorldObject = 0;
    ASSERT_TRUE(ExportAs(25, "tri"));
    const std::string stl = Slurp("tri.stl");
    EXPECT_EQ(stl.rfind("solid tri\n\tfacet normal ", 0), 0u) << stl;
    // Turned into STL's y-up axes, corners counter-clockwise about the facet normal.
    EXPECT_TRUE(Contains(stl, "\t\t\tvertex 0 -4 -0\n\t\t\tvertex 3 -0 -0\n")) << stl;
    TOGGLE_ADDED = 1;
    EXPECT_FALSE(ExportAs(25, "added"));
    EXPECT_FALSE(std::filesystem::exists("added.stl"));
    TOGGLE_ADDED = 0;

    // OBJ: a running vertex base; faces wound back into the file's order, except those of a world
    // object of kind 2, which keep it; points turned into OBJ's y-up axes.
    Scene.WorldObjects[0]->Status = 2;
    AddAdded(Triangle(), "add")->Status = 2;
    ASSERT_TRUE(ExportAs(27, "scene"));
    const std::string obj = Slurp("scene.obj");
    EXPECT_TRUE(Contains(obj, "g OBJ0_tri\n")) << obj;
    EXPECT_TRUE(Contains(obj, "f 1/1 2/2 3/3\n")) << obj;
    EXPECT_TRUE(Contains(obj, "g ADD0_add\n"));
    EXPECT_TRUE(Contains(obj, "f 4/4 6/6 5/5\n")) << obj;
    EXPECT_TRUE(Contains(obj, "vt 0.5 0.75\n"));
    EXPECT_TRUE(Contains(obj, "v 0 -4 -0\n")) << obj;

    // OBJ with MTL: slots 5 then 2 become tex0 and tex1, each a PNG beside the OBJ.
    Scene.WorldObjects[0]->Faces[0].nT = 5;
    Scene.AddedObjects[0]->Faces[0].nT = 2;
    for (int s : {2, 5}) {
        InfoTexture& t = Scene.Textures[s];
        t.used = 1;
        t.width = 4;
        t.height = 2;
        t.pixels = static_cast<unsigned char*>(std::malloc(4 * 2 * 4));
        std::memset(t.pixels, s * 40, 4 * 2 * 4);
    }
    std::filesystem::create_directory("mtl");
    ASSERT_TRUE(ExportAs(34, "mtl/textured"));
    EXPECT_EQ(Slurp("mtl/textured.mtl"),
              "newmtl tex1\nmap_Kd textured.obj_tex_1.png\nnewmtl tex0\nmap_Kd textured.obj_tex_0.png\n");
    const std::string tobj = Slurp("mtl/textured.obj");
    // The library named relative to the OBJ (readers join the name to the OBJ's folder).
    EXPECT_EQ(tobj.rfind("mtllib textured.mtl\ng OBJ0_tri\n", 0), 0u) << tobj;
    EXPECT_TRUE(Contains(tobj, "usemtl tex0\nf 1/1 2/2 3/3\n"));
    EXPECT_TRUE(Contains(tobj, "usemtl tex1\nf 4/4 6/6 5/5\n"));
    for (const char* png : {"mtl/textured.obj_tex_0.png", "mtl/textured.obj_tex_1.png"}) {
        const std::string cmd = std::string("identify ") + png + " > /dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << png;
    }

    // SCN: C source gcc accepts, also for an empty scene.
    ASSERT_TRUE(ExportAs(24, "scene"));
    const std::string scn = Slurp("scene.scn");
    EXPECT_TRUE(Contains(scn, "int nbworldobjects=1;\n\ndataobject3d worldobjects[1]={ \n"));
    EXPECT_TRUE(Contains(scn, "float verticesAdded0[3 * 5]={ // x,y,z u,v\n"));
    EXPECT_EQ(std::system("gcc -fsyntax-only -x c scene.scn"), 0);
    Scene.Clean();
    ASSERT_TRUE(ExportAs(24, "empty"));
    const std::string none = Slurp("empty.scn");
    EXPECT_TRUE(Contains(none, "dataobject3d worldobjects[0]={ \n};\n"));
    EXPECT_TRUE(Contains(none, "dataobject3d additionnals[0]={ \n};\n"));
    std::istringstream lines(none);
    std::string line;
    int banners = 0;
    while (std::getline(lines, line))
        if (line.rfind("// ", 0) == 0 && line.back() == '/') {
            EXPECT_EQ(line.size(), 81u) << line;
            banners++;
        }
    EXPECT_EQ(banners, 4);
    EXPECT_EQ(std::system("gcc -fsyntax-only -x c empty.scn"), 0);
}

// The AGAM scene dump: world objects with their precalculated copies, added objects with their
// environment texture and morph keys, the lights of the render device's table (or of the scene's
// own copy without a device) and the lightmaps, texels in the raw file.
TEST_F(Exports, SceneDumpWithLightmaps) {
    CObject3D* tri = AddWorld(Triangle(), "tri");
    tri->Status = 1;
    CObject3D* lit = Triangle();
    for (int i = 0; i < 3; i++) lit->Vertices[i].Map2.Init(0.125f, 0.5f + i);
    lit->Faces[0].tag = 7;
    lit->Faces[0].nL = 3;
    lit->Faces[0].nLV = 9;
    lit->Faces[0].ref = 2;
    Scene.WorldParts[0] = lit;
    AddWorld(Triangle(), "plain");
    CObject3D* add = AddAdded(Triangle(), "add");
    add->Env = 1;
    add->Status2 = 3;
    add->Faces[0].nT = 6;
    add->Faces[0].nT2 = 4;
    add->Keys[0] = new float[3 * 6];
    for (int i = 0; i < 18; i++) add->Keys[0][i] = 0.5f * i;
    add->nKeys = 1;
    Scene.DaylightPosition.Init(0, -1, 0);
    Scene.DaylightColor[0] = 1.0f;
    Scene.DaylightColor[1] = 0.5f;
    Scene.DaylightColor[2] = 0.25f;
    Scene.AmbientSecond = {0.1f, 0.2f, 0.3f, 1.0f};
    Scene.Ambient = {0.4f, 0.5f, 0.6f, 1.0f};
    Scene.NbLights = 1;
    Scene.SoftPenumbra[0] = 0.25f;

    const struct {
        bool device;
        const char* light;
        int lightmaps;
    } cases[] = {
        {true, "0: XYZ: 1.000 2.000 3.000 RGB: 0.500 0.250 1.000 ATT: 0.500 RANGE: 10.000 FALLOFF: 0.250\n", 2},
        {false, "0: XYZ: -4.000 5.000 6.000 RGB: 1.000 1.000 0.000 ATT: 0.000 RANGE: 2.500 FALLOFF: 0.250\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device ? "render device" : "no render device");
        CLightAPI& l = c.device ? Render.Lights[0] : Scene.LightRecords[0];
        const CLightAPI saved = l;
        if (c.device) {
            l.Position.Init(1, 2, 3);
            l.Color[0] = 0.5f, l.Color[1] = 0.25f, l.Color[2] = 1.0f;
            l.Attenuation = 0.5f, l.Range = 10.0f;
            // A kept 2-cell lightmap and a 4-cell one without kept texels.
            CLightmap* kept = Render.LightmapList->InsertLast();
            kept->Width = kept->Height = 2;
            kept->Backup = static_cast<unsigned char*>(std::malloc(8 * 8 * 4));
            for (int i = 0; i < 8 * 8 * 4; i++) kept->Backup[i] = (unsigned char)i;
            CLightmap* lost = Render.LightmapList->InsertLast();
            lost->Width = lost->Height = 4;
            Scene.RenderDevice = &Render;
        } else {
            l.Position.Init(-4, 5, 6);
            l.Color[0] = 1.0f, l.Color[1] = 1.0f, l.Color[2] = 0.0f;
            l.Attenuation = 0.0f, l.Range = 2.5f;
        }
        const bool written = ExportAs(26, "dump");
        Scene.RenderDevice = nullptr;
        l = saved;
        Render.LightmapList->Free();
        ASSERT_TRUE(written);
        const std::string text = Slurp("dump.agam");
        const std::string world =
            "WORLD\nName object: [tri]\nnVertices : 3\nnFaces : 1\nStatus : 1\nHas Shadows\n"
            "0: XYZ: 0.000 0.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250\n"
            "1: XYZ: 3.000 0.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250\n"
            "2: XYZ: 0.000 4.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250\n"
            "0: TRI: 0 1 2 N: 0.000 0.000 -1.000 NT:0 REF:0\n\n"
            ">>Precalc\nnVertices : 3\nnFaces : 1\n"
            "0: XYZ: 0.000 0.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250 UVL: 0.125 0.500\n"
            "1: XYZ: 3.000 0.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250 UVL: 0.125 1.500\n"
            "2: XYZ: 0.000 4.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250 UVL: 0.125 2.500\n"
            "0: TRI: 0 1 2 N: 0.000 0.000 -1.000 NT:0 REF:2 TAG:7 NL-V:3 9\n\n"
            "Name object: [plain]\nnVertices : 3\nnFaces : 1\nStatus : 0\nOnly object\n";
        EXPECT_EQ(text.rfind(world, 0), 0u) << text;
        const std::string added =
            "\nADDED\nName object: [add]\nnVertices : 3\nnKeys : 1\nnFaces : 1\nStatus : 0\nStatus2 : 3\n"
            "Has Envmap\n"
            "0: XYZ: 0.000 0.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250\n"
            "1: XYZ: 3.000 0.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250\n"
            "2: XYZ: 0.000 4.000 0.000 N: 0.000 0.000 -1.000 UV: 0.500 0.250\n"
            "0: TRI: 0 1 2 N: 0.000 0.000 -1.000 NT:6 ENV:4 REF:0\n"
            "Key : 0\n"
            "0: XYZ: 0.000 0.500 1.000 N: 1.500 2.000 2.500\n"
            "1: XYZ: 3.000 3.500 4.000 N: 4.500 5.000 5.500\n"
            "2: XYZ: 6.000 6.500 7.000 N: 7.500 8.000 8.500\n\n"
            "\nLIGHTS\n"
            "DAYLIGHT: XYZ: 0.000 -1.000 0.000 RGB: 1.000 0.500 0.250 AMB: 0.100 0.200 0.300\n"
            "NB: 1\nAMBIENT: 0.400 0.500 0.600\n";
        EXPECT_TRUE(Contains(text, added + c.light + "\nLIGHTMAPS\nDim: 16\nNb: " + std::to_string(c.lightmaps) + "\n"))
            << text;
        const std::string end = "Nb: " + std::to_string(c.lightmaps) + "\n";
        EXPECT_EQ(text.compare(text.size() - end.size(), end.size(), end), 0) << "the text ends with the count";
        // The raw file: per lightmap its size factor and (factor x 16 / 4)^2 RGBA texels.
        const std::string raw = Slurp("dump.agam.raw");
        if (c.lightmaps == 0) {
            EXPECT_TRUE(raw.empty());
            continue;
        }
        ASSERT_EQ(raw.size(), 4u + 8 * 8 * 4 + 4u + 16 * 16 * 4);
        int32_t factor = 0;
        std::memcpy(&factor, raw.data(), 4);
        EXPECT_EQ(factor, 2);
        for (int i = 0; i < 8 * 8 * 4; i++) ASSERT_EQ((unsigned char)raw[4 + i], (unsigned char)i) << i;
        std::memcpy(&factor, raw.data() + 4 + 8 * 8 * 4, 4);
        EXPECT_EQ(factor, 4);
        EXPECT_EQ(raw.find_first_not_of('\0', 8 + 8 * 8 * 4), std::string::npos);
    }
}

// A save cut short by the file-size limit keeps the old file and says why.
TEST_F(Exports, FailedSaveKeepsTheOldFile) {
    BASIC3D model;
    Keep(model, 0, "cube", Cube());
    std::ofstream("kept.3ds") << "old";
    std::ofstream("kept.x") << "old";
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Shown.clear();
    const bool threeDS = model.Save3DS("kept.3ds");
    const bool x = model.SaveX("kept.x");
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, handler);
    EXPECT_FALSE(threeDS);
    EXPECT_FALSE(x);
    EXPECT_EQ(Slurp("kept.3ds"), "old");
    EXPECT_EQ(Slurp("kept.x"), "old");
    ASSERT_EQ(Shown.size(), 2u);
    EXPECT_TRUE(Contains(Shown[0], "Could not write kept.3ds: ")) << Shown[0];
    EXPECT_TRUE(Contains(Shown[0], "large")) << Shown[0];
    // An uncreatable file: a message.
    Shown.clear();
    EXPECT_FALSE(model.SaveASC("no/such/folder/model.asc"));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_TRUE(Contains(Shown[0], "Could not write no/such/folder/model.asc")) << Shown[0];
}

}  // namespace
