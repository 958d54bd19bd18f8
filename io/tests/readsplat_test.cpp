// Binary splat, structure-from-motion and XYZUV point files: small files built here.
#include "iofixtures.h"

#include "io/exportfile.h"
#include "io/readers.h"
#include "io/splats.h"

using namespace iofix;

namespace {

struct Points : ::testing::Test {
    BASIC3D model;
    void TearDown() override { model.Free(); }
};

std::string SplatRecord(std::array<float, 3> c, std::array<float, 3> s, std::array<unsigned char, 8> bytes) {
    std::string r;
    for (float f : c) Put(r, f);
    for (float f : s) Put(r, f);
    r.append(reinterpret_cast<const char*>(bytes.data()), 8);
    return r;
}

// A camera project with one view (identifier 7) whose pose has the given rotation lines.
std::string Sfm(float width, const std::string& pose, const std::string& path = "\"path\": \"C:\\\\photos\\\\img7.jpg\",") {
    return "{\n\"views\": [\n{\n\"viewId\": \"7\",\n\"poseId\": \"7\",\n\"frameId\": \"1\",\n" + path +
           "\n}\n],\n\"intrinsics\": [\n{\n\"sensorWidth\": \"" + std::to_string(width) +
           "\",\n\"sensorHeight\": \"24\",\n\"initialFocalLength\": \"50\",\n\"principalPoint\": [\n\"1\",\n\"2\"\n]\n}\n],\n"
           "\"poses\": [\n{\n\"poseId\": \"7\",\n\"pose\": {\n\"transform\": {\n\"rotation\": [\n" + pose;
}
const std::string IDENTITY_POSE = "\"1\",\n\"0\",\n\"0\",\n\"0\",\n\"1\",\n\"0\",\n\"0\",\n\"0\",\n\"1\"\n],\n"
                                  "\"center\": [\n\"1\",\n\"2\",\n\"3\"\n]\n}\n}\n}\n]\n}\n";

}  // namespace

// One record: scales (1, 2, 2) give the axis (2, 4, 4) and mapping (1/3, 2/3); colour bytes
// (255, 0, 0, 128) give (1, 0, 0, 0.50196); the quaternion bytes (255, 128, 128, 128) the
// identity. Written as PLY and read again it keeps centre, colour, opacity and axis direction.
TEST_F(Points, BinarySplats) {
    WriteText("one.splat", SplatRecord({1, 2, 3}, {1, 2, 2}, {255, 0, 0, 128, 255, 128, 128, 128}) + "tail");
    ASSERT_EQ(LOAD_SPLAT("one.splat", &model), 0);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->name, "Gaussian Quick Splats");
    CObject3D& o = *all[0]->object;
    ASSERT_EQ(o.nVertices, 3);
    ASSERT_EQ(o.nFaces, 1);
    EXPECT_EQ(o.Status, 88);
    for (int i = 0; i < 3; i++) {
        const CVertex& v = o.Vertices[i];
        EXPECT_EQ((std::array<float, 3>{v.Stok.x, v.Stok.y, v.Stok.z}), (std::array<float, 3>{1, 2, 3}));
        EXPECT_NEAR(v.Norm.x, 2, 1e-5f);
        EXPECT_NEAR(v.Norm.y, 4, 1e-5f);
        EXPECT_NEAR(v.Norm.z, 4, 1e-5f);
        EXPECT_NEAR(v.Map.x, 1.0f / 3, 1e-6f);
        EXPECT_NEAR(v.Map.y, 2.0f / 3, 1e-6f);
        EXPECT_NEAR(v.Diffuse.r, 1, 1e-6f);
        EXPECT_NEAR(v.Diffuse.a, 0.50196f, 1e-5f);
    }
    ASSERT_TRUE(ExportPLY("one.ply", &o, 1));
    BASIC3D back;
    ASSERT_EQ(LOAD_PLY("one.ply", &back), 0);
    const CObject3D& r = *back.meshes.GetFirst()->object;
    ASSERT_EQ(r.nVertices, 9);
    for (int i = 0; i < r.nVertices; i++) {
        const CVertex& v = r.Vertices[i];
        EXPECT_EQ((std::array<float, 3>{v.Stok.x, v.Stok.y, v.Stok.z}), (std::array<float, 3>{1, 2, 3}));
        EXPECT_NEAR(v.Diffuse.r, 1, 1e-5f);
        EXPECT_NEAR(v.Diffuse.g, 0, 1e-5f);
        EXPECT_NEAR(v.Diffuse.a, 0.50196f, 1e-5f);
        EXPECT_NEAR(v.Norm.x / v.Norm.Norme(), 1 / 3.0f, 1e-4f);
        EXPECT_NEAR(v.Norm.y / v.Norm.Norme(), 2 / 3.0f, 1e-4f);
    }
    back.Free();

    model.Free();
    WriteText("short.splat", std::string(31, 'x'));
    EXPECT_EQ(LOAD_SPLAT("short.splat", &model), 1);  // no whole record
    EXPECT_TRUE(Meshes(model).empty());
    EXPECT_EQ(LOAD_SPLAT("missing.splat", &model), 1);
    EXPECT_TRUE(Meshes(model).empty());
}

// Sensor 36 x 24, focal 50: the picture spans +-0.0144 x +-0.0096, the lone vertex one unit
// behind; the identity rotation gives the pose rows (1, 0, 0), (0, -1, 0), (0, 0, -1) at the
// centre (1, -2, -3). Damaged projects add nothing and stop at the end of the file.
TEST_F(Points, StructureFromMotion) {
    WriteText("cams.sfm", Sfm(36, IDENTITY_POSE));
    ASSERT_EQ(LOAD_SFM("cams.sfm", &model), 0);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->name, "7");
    EXPECT_STREQ(model.textures.GetFirst()->name, "img7.jpg");
    const CObject3D& o = *all[0]->object;
    ASSERT_EQ(o.nVertices, 5);
    const CVertex& lone = o.Vertices[0];
    EXPECT_NEAR(lone.Stok.x, 1, 1e-5f);
    EXPECT_NEAR(lone.Stok.y, -2, 1e-5f);
    EXPECT_NEAR(lone.Stok.z, -3 + 1, 1e-5f);  // (0, 0, -1) turned to (0, 0, 1), then moved
    const CVertex& c1 = o.Vertices[1];
    EXPECT_NEAR(c1.Stok.x - 1, 0.0144f, 1e-6f);
    EXPECT_NEAR(c1.Stok.y + 2, -0.0096f, 1e-6f);
    EXPECT_NEAR(c1.Stok.z + 3, 0, 1e-6f);

    const struct {
        const char* what;
        std::string text;
        int result;
    } damaged[] = {
        {"a sensor width of 0", Sfm(0, IDENTITY_POSE), 1},
        {"a pose cut short", Sfm(36, "\"1\",\n\"0\",\n"), 0},
        {"a view cut short", "\"viewId\": \"7\",\n\"frameId\": \"1\",\n", 0},
        {"no views", "{}\n", 0},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        model.Free();
        WriteText("bad.sfm", d.text);
        EXPECT_EQ(LOAD_SFM("bad.sfm", &model), d.result);
        if (d.result) {
            EXPECT_TRUE(Meshes(model).empty());
        }
    }
    model.Free();
    EXPECT_EQ(LOAD_SFM("missing.sfm", &model), 1);

    // Identifiers are matched and named as written: real files write unsigned 32-bit numbers
    // (past int and float precision); ones no integer holds, or no number at all (found by
    // fuzzing: converted from float, undefined), still pair the view with its pose.
    const struct {
        const char* id;
        const char* name;
    } ids[] = {{"4294967295", "4294967295"}, {"4294967294", "4294967294"},
               {"99999999999999999999999", "9223372036854775807"}, {"1e99", "1"}, {"inf", "0"}};
    for (const auto& c : ids) {
        SCOPED_TRACE(c.id);
        std::string text = Sfm(36, IDENTITY_POSE);
        for (size_t at; (at = text.find("Id\": \"7\"")) != std::string::npos;)
            text.replace(at, 8, std::string("Id\": \"") + c.id + "\"");
        WriteText("ids.sfm", text);
        model.Free();
        ASSERT_EQ(LOAD_SFM("ids.sfm", &model), 0);
        ASSERT_EQ(Meshes(model).size(), 1u);
        EXPECT_STREQ(Meshes(model)[0]->name, c.name);
        EXPECT_NEAR(Meshes(model)[0]->object->Vertices[0].Stok.y, -2, 1e-5f);  // the pose is applied
    }
}

// Two points 1 apart give triangles of circumradius 2 facing both ways, textured by the picture
// named after the file; the several-image form numbers faces by image; damaged files add nothing.
TEST_F(Points, Xyzuv) {
    std::string one;
    Put(one, (int32_t)2);
    for (float f : {0.0f, 0.0f, 0.5f, 0.25f, 0.75f, 0.0f, 0.0f, 1.5f, 0.5f, 0.5f}) Put(one, f);
    WriteText("points.xyzuv", one);
    XYZUV_Load("points.xyzuv", &model);
    auto all = Meshes(model);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->name, "PointCloud");
    EXPECT_STREQ(model.textures.GetFirst()->name, "points.png");
    const CObject3D& o = *all[0]->object;
    ASSERT_EQ(o.nVertices, 6);
    ASSERT_EQ(o.nFaces, 4);
    for (int i = 0; i < 3; i++) {
        const CVector& p = o.Vertices[i].Stok;
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + (p.z - 0.5f) * (p.z - 0.5f)), 2.0f, 1e-4f);
        EXPECT_EQ(o.Vertices[i].Map.y, 0.75f);
    }
    EXPECT_EQ((std::array<int, 3>{o.Faces[1].v0, o.Faces[1].v1, o.Faces[1].v2}), (std::array<int, 3>{0, 2, 1}));

    std::string several;
    for (int32_t v : {-1, 4, 1}) Put(several, v);
    for (float f : {1.0f, 0.0f, 0.0f, 0.5f, 0.5f}) Put(several, f);
    Put(several, (int32_t)3);
    WriteText("multi.xyzuv", several);
    model.Free();
    XYZUV_Load("multi.xyzuv", &model);
    ASSERT_EQ(model.textures.count, 4);
    EXPECT_STREQ(model.textures.Get(3)->name, "multi3.tga");
    EXPECT_EQ(Meshes(model)[0]->object->Faces[0].nT, 3);

    std::string negative;
    Put(negative, (int32_t)-1);
    Put(negative, (int32_t)1);
    Put(negative, (int32_t)-5);
    const struct {
        const char* path;
        std::string text;
    } damaged[] = {{"neg.xyzuv", negative}, {"cut.xyzuv", one.substr(0, one.size() - 3)}, {"nodot", one}};
    for (const auto& d : damaged) {
        model.Free();
        WriteText(d.path, d.text);
        XYZUV_Load(d.path, &model);
        EXPECT_TRUE(Meshes(model).empty()) << d.path;
        EXPECT_EQ(model.textures.count, 0) << d.path;
    }
}

// The nine-vertex splat form split by size: splats whose mean axis size lies on a class boundary
// (0.5, 0.1, 0.04) join the larger class, so no splat is lost.
TEST_F(Points, SplitScalesBySize) {
    const float sizes[] = {0.6f, 0.5f, 0.2f, 0.1f, 0.05f, 0.04f, 0.01f};
    const int n = (int)(sizeof sizes / sizeof sizes[0]);
    CObject3D o;
    ASSERT_TRUE(o.Init(9 * n, 3 * n));
    std::memset(static_cast<void*>(o.Vertices), 0, sizeof(CVertex) * 9 * (size_t)n);
    std::memset(static_cast<void*>(o.Faces), 0, sizeof(CFace) * 3 * (size_t)n);
    for (int k = 0; k < n; k++) {
        for (int i = 0; i < 9; i++) {
            o.Vertices[9 * k + i].Stok.Init((float)k, (float)i, 0);
            o.Vertices[9 * k + i].Norm.Init(0, i % 3 == 0 ? -sizes[k] : 0, 0);
        }
        for (int f = 0; f < 3; f++) o.Faces[3 * k + f].Init(9 * k + 3 * f, 9 * k + 3 * f + 1, 9 * k + 3 * f + 2);
    }
    o.SetFaces();
    CMatrix id;
    id.Id();
    splat::AddSplitScales(&o, 10, &model, id);
    const struct {
        int key, faces;
    } expected[] = {{11, 6}, {12, 6}, {13, 6}, {14, 3}};
    for (const auto& e : expected) {
        const BASIC3D_Mesh* m = model.GetMeshByKey(e.key);
        ASSERT_NE(m, nullptr) << e.key;
        EXPECT_EQ(std::string(m->name), "Quick Gaussian Splats " + std::to_string(e.key - 10));
        EXPECT_EQ(m->object->nFaces, e.faces) << e.key;
    }
    o.Free();
}
