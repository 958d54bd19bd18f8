// 3DS import: real files against Debian's `assimp`, and the conversion rules on small files
// written with lib3ds.
#include "iofixtures.h"

#include "io/read3ds.h"
#include "mesh/vecops.h"

using namespace iofix;

namespace {

const char* const ASSIMP_3DS = "/usr/share/assimp/models/3DS/";

struct Box {
    CVector lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
    void add(const CVector& p) {
        lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    float diagonal() const { return vsub(hi, lo).Norme(); }
};

float Area(const CVector& a, const CVector& b, const CVector& c) {
    return 0.5f * vcross(vsub(b, a), vsub(c, a)).Norme();
}

struct Converted {
    int faces = 0;
    Box box;      // of the vertices faces use
    double area = 0;
    float farthest = 0;  // over every vertex
};

Converted Ours() {
    Converted c;
    for (int i = 0; i < READ3DS_nObjects; i++) {
        const CObject3D& o = *READ3DS_Objects[i];
        for (int v = 0; v < o.nVertices; v++) c.farthest = std::max(c.farthest, o.Vertices[v].Stok.Norme());
        for (int f = 0; f < o.nFaces; f++) {
            const CFace& F = o.Faces[f];
            const CVector &a = o.Vertices[F.v0].Stok, &b = o.Vertices[F.v1].Stok, &d = o.Vertices[F.v2].Stok;
            c.box.add(a);
            c.box.add(b);
            c.box.add(d);
            c.area += Area(a, b, d);
            c.faces++;
        }
    }
    return c;
}

// Assimp's Y-up points in our axes: (x, y, z) -> (x, -y, -z).
Converted Reference(const Triangles& t) {
    Converted c;
    auto point = [&](int i) { return vmake(t.points[(size_t)i][0], -t.points[(size_t)i][1], -t.points[(size_t)i][2]); };
    for (const auto& f : t.faces) {
        const CVector a = point(f[0]), b = point(f[1]), d = point(f[2]);
        c.box.add(a);
        c.box.add(b);
        c.box.add(d);
        c.area += Area(a, b, d);
        c.faces++;
    }
    return c;
}

}  // namespace

TEST(Read3DS, RealFilesMatchAssimp) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {std::string(ASSIMP_3DS) + "fels.3ds", "fels.3ds"},
        {std::string(ASSIMP_3DS) + "test1.3ds", "test1.3ds"},
        {std::string(ASSIMP_3DS) + "RotatingCube.3DS", "RotatingCube.3DS"},
        {std::string(ASSIMP_3DS) + "cubes_with_alpha.3DS", "cubes_with_alpha.3DS"},
        {std::string(ASSIMP_3DS) + "cube_with_diffuse_texture.3DS", "cube_with_diffuse_texture.3DS"},
        {"/usr/share/doc/libirrlicht-dev/media/room.3ds.gz", "room.3ds"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.second);
        const std::string path = Scratch(f.first, f.second);
        const Triangles ref = AssimpTriangles(path);
        ASSERT_GT(ref.faces.size(), 0u);
        ASSERT_TRUE(Read3DS(path.c_str()));
        const Converted ours = Ours(), theirs = Reference(ref);
        EXPECT_EQ(ours.faces, theirs.faces);
        // The model is scaled when its farthest vertex lies outside 4 to 32; then it lies at 32.
        const float s = ours.box.diagonal() / theirs.box.diagonal();
        if (std::fabs(s - 1.0f) > 1e-4f) {
            EXPECT_NEAR(ours.farthest, 32.0f, 1e-3f);
        } else {
            EXPECT_TRUE(ours.farthest >= 4.0f && ours.farthest <= 32.0f) << ours.farthest;
        }
        const float tolerance = 1e-4f * ours.box.diagonal();
        EXPECT_NEAR(ours.box.lo.x, theirs.box.lo.x * s, tolerance);
        EXPECT_NEAR(ours.box.lo.y, theirs.box.lo.y * s, tolerance);
        EXPECT_NEAR(ours.box.lo.z, theirs.box.lo.z * s, tolerance);
        EXPECT_NEAR(ours.box.hi.x, theirs.box.hi.x * s, tolerance);
        EXPECT_NEAR(ours.box.hi.y, theirs.box.hi.y * s, tolerance);
        EXPECT_NEAR(ours.box.hi.z, theirs.box.hi.z * s, tolerance);
        EXPECT_NEAR(ours.area, theirs.area * s * s, 1e-3 * ours.area);
    }
    Free3DS();
    EXPECT_EQ(READ3DS_nObjects, 0);
}

TEST(Read3DS, EmptyFileIsRefused) {
    const std::string path = Scratch("/usr/share/assimp/models/invalid/empty.3ds", "empty.3ds");
    EXPECT_FALSE(Read3DS(path.c_str()));
    EXPECT_EQ(READ3DS_nObjects, 0);
    EXPECT_EQ(nMaterials, 0);
}

TEST(Read3DS, SizeNormalisation) {
    const struct {
        float radius, scale;
    } cases[] = {{100, 0.32f}, {10, 1}, {2, 16}, {4, 1}, {32, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        ASSERT_TRUE(Write3DS("size.3ds", {}, {Tetra("t", c.radius), Tetra("u", c.radius / 2)}));
        ASSERT_TRUE(Read3DS("size.3ds"));
        ASSERT_EQ(READ3DS_nObjects, 2);
        EXPECT_NEAR(READ3DS_Objects[0]->Vertices[0].Stok.x, c.radius * c.scale, 1e-4f * c.radius);
        EXPECT_NEAR(READ3DS_Objects[1]->Vertices[0].Stok.x, c.radius / 2 * c.scale, 1e-4f * c.radius);
    }
    // Every vertex at the origin: left as it is, no division by zero.
    Mesh3DS dot = Tetra("dot", 1);
    for (auto& p : dot.points) p = {{0, 0, 0}};
    ASSERT_TRUE(Write3DS("dot.3ds", {}, {dot}));
    ASSERT_TRUE(Read3DS("dot.3ds"));
    for (int v = 0; v < READ3DS_Objects[0]->nVertices; v++) EXPECT_EQ(READ3DS_Objects[0]->Vertices[v].Stok.Norme(), 0.0f);
    Free3DS();
}

TEST(Read3DS, AxesWindingMaterialsAndMapping) {
    Mesh3DS m;
    m.name = "m";
    m.points = {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}, {{-5, -6, -7}}};
    m.faces = {{{0, 1, 2}}, {{0, 2, 3}}};
    m.materials = {"bare", "tex"};
    m.texels = true;
    ASSERT_TRUE(Write3DS("axes.3ds", {{"bare", ""}, {"tex", "a.png"}}, {m}));
    ASSERT_TRUE(Read3DS("axes.3ds"));
    ASSERT_EQ(READ3DS_nObjects, 1);
    const CObject3D& o = *READ3DS_Objects[0];
    EXPECT_STREQ(o.Name, "Object n\xB0" "0");
    // A mesh no node names keeps its points as stored; (x, y, z) -> (x, -z, y).
    EXPECT_FLOAT_EQ(o.Vertices[1].Stok.x, 4);
    EXPECT_FLOAT_EQ(o.Vertices[1].Stok.y, -6);
    EXPECT_FLOAT_EQ(o.Vertices[1].Stok.z, 5);
    EXPECT_FLOAT_EQ(o.Vertices[2].Map.x, 0.2f);
    EXPECT_FLOAT_EQ(o.Vertices[2].Map.y, 0.8f);
    ASSERT_EQ(o.nFaces, 2);
    EXPECT_EQ(o.Faces[0].v0, 0);
    EXPECT_EQ(o.Faces[0].v1, 2);
    EXPECT_EQ(o.Faces[0].v2, 1);
    EXPECT_EQ(o.Faces[0].nT, -1);  // no texture map: no record
    EXPECT_EQ(o.Faces[1].nT, 0);
    ASSERT_EQ(nMaterials, 1);
    EXPECT_STREQ(Materials[0].texture, "a.png");
    EXPECT_EQ(GetMaterialNumber("tex"), 0);
    EXPECT_EQ(GetMaterialNumber("bare"), -1);
    Free3DS();
}

// Past 512 textured materials the others are ignored: their faces are untextured. (lib3ds keeps
// materials in name order: the names sort as their numbers.)
TEST(Read3DS, MaterialRecordsAreBounded) {
    std::vector<Material3DS> mats;
    auto name = [](int i) {
        char s[16];
        std::snprintf(s, sizeof s, "m%03d", i);
        return std::string(s);
    };
    for (int i = 0; i < READ3DS_MATERIALS + 3; i++) mats.push_back({name(i), "t.png"});
    Mesh3DS m = Tetra("t", 10);
    m.materials = {name(0), name(511), name(512), name(514)};
    ASSERT_TRUE(Write3DS("many.3ds", mats, {m}));
    ASSERT_TRUE(Read3DS("many.3ds"));
    EXPECT_EQ(nMaterials, READ3DS_MATERIALS);
    const CObject3D& o = *READ3DS_Objects[0];
    EXPECT_EQ(o.Faces[0].nT, 0);
    EXPECT_EQ(o.Faces[1].nT, 511);
    EXPECT_EQ(o.Faces[2].nT, -1);
    EXPECT_EQ(o.Faces[3].nT, -1);
    Free3DS();
}
