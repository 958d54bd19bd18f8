// Seams and packed group textures: grouping by normals, the checkerboard, the wrap of the rewarp,
// the refusal without a free slot, and on real scans the packed atlas: tiles apart, every face
// inside its group's tile, the large tiles painted.
#include "modelfixtures.h"

#include "../../mesh/tests/cgalmeshes.h"
#include "modelling/atlastiles.h"
#include "modelling/groupframes.h"
#include "modelling/seams.h"
#include "scene/zor.h"

#include <cmath>
#include <set>
#include <vector>

using namespace mfix;

namespace {

// The scene cleared before and after, so the new texture slots are released.
struct CleanScene {
    CleanScene() { Scene.Clean(); }
    ~CleanScene() { Scene.Clean(); }
};

// Number of distinct face tags.
int groups(const CObject3D* o)
{
    std::set<int> s;
    for (int j = 0; j < o->nFaces; j++) s.insert(o->Faces[j].tag);
    return (int)s.size();
}

// The checks of one packed object: the texture is the slot's, tiles do not overlap, every face's
// mapping lies in its group's tile, tiles of 16 pixels or more carry the checkerboard.
void checkPacked(CObject3D* o, int G, int slot, const char* name)
{
    const InfoTexture& t = Scene.Textures[slot];
    EXPECT_TRUE(t.used) << name;
    if (!t.pixels || t.width <= 0 || t.height <= 0) {
        ADD_FAILURE() << name << ": no atlas";
        return;
    }
    const int W = t.width, H = t.height;
    std::vector<unsigned char> covered((size_t)W * (size_t)H, 0);
    int painted = 0;
    for (int i = 0; i < G; i++) {
        const TexCoo& c = texcoo[i];
        const int x = (int)std::lround(c.u * (float)W), y = (int)std::lround(c.v * (float)H);
        const int w = (int)std::lround(c.su * (float)W), h = (int)std::lround(c.sv * (float)H);
        ASSERT_TRUE(x >= 0 && y >= 0 && x + w <= W && y + h <= H) << name << " tile " << i;
        for (int k = 0; k < h; k++)
            for (int j = 0; j < w; j++) {
                unsigned char& p = covered[(size_t)(y + k) * (size_t)W + (size_t)(x + j)];
                ASSERT_EQ(p, 0) << name << " tile " << i << " overlaps at " << x + j << " " << y + k;
                p = 1;
            }
        if (w >= 16 && h >= 16) {
            // Cells of 8: (x, y) dark, (x + 8, y) light, the dark 0.7692308 of the light.
            const unsigned char* d = t.pixels + ((size_t)y * (size_t)W + (size_t)x) * 4;
            const unsigned char* l = d + 8 * 4;
            for (int ch = 0; ch < 3; ch++) {
                ASSERT_GE(l[ch], 100) << name << " tile " << i;
                ASSERT_EQ(d[ch], (int)(CHECKER_DARK * (float)l[ch])) << name << " tile " << i;
            }
            ASSERT_EQ(d[3], 255);
            // The whole placed rectangle is painted (a turned tile copied the wrong way round
            // would leave part of it empty).
            int empty = 0;
            for (int k = 0; k < h; k++)
                for (int j = 0; j < w; j++) empty += t.pixels[((size_t)(y + k) * (size_t)W + (size_t)(x + j)) * 4 + 3] != 255;
            ASSERT_EQ(empty, 0) << name << " tile " << i;
            painted++;
        }
    }
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& F = o->Faces[j];
        ASSERT_EQ(F.nT, slot);
        ASSERT_TRUE(F.tag >= 1 && F.tag <= G) << name << " face " << j;
        const TexCoo& c = texcoo[F.tag - 1];
        for (int v : {F.v0, F.v1, F.v2}) {
            const CVector2& m = o->Vertices[v].Map;
            ASSERT_TRUE(std::isfinite(m.x) && std::isfinite(m.y)) << name << " face " << j;
            ASSERT_TRUE(m.x >= c.u - 1e-5f && m.x <= c.u + c.su + 1e-5f && m.y >= c.v - 1e-5f && m.y <= c.v + c.sv + 1e-5f)
                << name << " face " << j << " of group " << F.tag << " at " << m.x << " " << m.y;
        }
    }
    EXPECT_GT(painted, 0) << name;
}



}  // namespace

TEST(Seams, GroupsByNormals)
{
    struct Case {
        const char* what;
        float x;
        bool cube;
        int want;
    };
    const Case cases[] = {
        {"cube at 0.95: one group per side", 0.95f, true, 6},
        {"cube at -0.01: right angles join", -0.01f, true, 1},
        {"flat grid at 0.95", 0.95f, false, 1},
    };
    for (const Case& c : cases) {
        CleanScene scene;
        CObject3D* o = c.cube ? cube() : new CObject3D;
        if (!c.cube) {
            o->FlatGrid(2, 2, 6);
            placed(o);
        }
        EXPECT_EQ(MappingCoordsSeamsBase(o, c.x, true), c.want) << c.what;
        EXPECT_EQ(groups(o), c.want) << c.what;
        shapecheck::checkValid(o);
        for (int v = 0; v < o->nVertices; v++) {
            const CVector2& m = o->Vertices[v].Map;
            EXPECT_TRUE(m.x >= 0 && m.x <= 1 && m.y >= 0 && m.y <= 1) << c.what;
        }
        release(o);
    }
}

TEST(Seams, Checkerboard)
{
    unsigned char* p = checkboard(24, 16, 200, 150, 100);
    ASSERT_NE(p, nullptr);
    auto at = [&](int x, int y) { return p + ((size_t)y * 24 + (size_t)x) * 4; };
    const int dark[3] = {153, 115, 76};
    for (auto [x, y, light] : {std::tuple<int, int, bool>{0, 0, false}, {8, 0, true}, {0, 8, true}, {8, 8, false}, {23, 15, true}}) {
        const unsigned char* q = at(x, y);
        EXPECT_EQ(q[0], light ? 200 : dark[0]) << x << " " << y;
        EXPECT_EQ(q[1], light ? 150 : dark[1]) << x << " " << y;
        EXPECT_EQ(q[2], light ? 100 : dark[2]) << x << " " << y;
        EXPECT_EQ(q[3], 255);
    }
    std::free(p);
    EXPECT_EQ(checkboard(-1, 4, 1, 1, 1), nullptr);
    unsigned char* none = checkboard(4, 0, 1, 1, 1);
    EXPECT_NE(none, nullptr);
    std::free(none);
}

TEST(Seams, RewarpWrapsIntoTheUnit)
{
    CleanScene scene;
    Scene.Textures[5].width = Scene.Textures[5].height = 256;
    CObject3D* o = cube();
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = 5;
    const float in[] = {0.3f, 0.0f, -0.1f, NAN};
    const float want[] = {0.4f, 1.0f, 0.2f, 0.0f};
    for (int k = 0; k < 4; k++) o->Vertices[k].Map.Init(in[k], in[k]);
    EXPECT_EQ(RewarpGroupTexture(o, 32), o);
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(o->Vertices[k].Map.x, want[k], 1e-5f) << in[k];
        EXPECT_NEAR(o->Vertices[k].Map.y, want[k], 1e-5f) << in[k];
    }
    // A texture number outside the slots leaves the mapping.
    o->Faces[0].nT = -3;
    o->Vertices[0].Map.Init(0.3f, 0.3f);
    RewarpGroupTexture(o, 32);
    EXPECT_FLOAT_EQ(o->Vertices[0].Map.x, 0.3f);
    Scene.Textures[5].width = Scene.Textures[5].height = 0;
    release(o);
}

TEST(Seams, NoFreeSlotLeavesTheObject)
{
    CleanScene scene;
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 1;
    CObject3D* o = cube();
    const int nv = o->nVertices;
    for (int v = 0; v < nv; v++) o->Vertices[v].Map.Init(0.25f, 0.75f);
    EXPECT_EQ(MappingCoordsSeams(o, 0.95f, false), 0);
    EXPECT_EQ(UnwarpGroupTexture(o), 0);
    EXPECT_EQ(o->nVertices, nv);
    for (int v = 0; v < nv; v++) EXPECT_EQ(o->Vertices[v].Map.x, 0.25f);
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 0;
    release(o);
}

TEST(Seams, CubePacked)
{
    CleanScene scene;
    CObject3D* o = cube(2);
    const int slot = Scene.GetIndexTextureNotUsed();
    ASSERT_EQ(MappingCoordsSeams(o, 0.95f, false), 6);
    checkPacked(o, 6, slot, "cube");
    shapecheck::checkValid(o);
    release(o);
}

// A flat bar's sides give tiles wide and tall; the packer lays some of them turned, and their faces
// still lie in their tiles.
TEST(Seams, BarWithTurnedTiles)
{
    CleanScene scene;
    CObject3D* o = new CObject3D;
    o->Cube(4, 1, 0.25f);
    placed(o);
    const int slot = Scene.GetIndexTextureNotUsed();
    ASSERT_EQ(MappingCoordsSeams(o, 0.95f, false), 6);
    checkPacked(o, 6, slot, "bar");
    int turned = 0;
    for (int i = 0; i < 6; i++) turned += texcoo[i].turned;
    EXPECT_GT(turned, 0);
    release(o);
}

TEST(Seams, UnwarpPacksOneTilePerPart)
{
    CleanScene scene;
    CObject3D* o = cube(2);
    const int slot = Scene.GetIndexTextureNotUsed();
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.Init(0.5f, 0.5f);
    ASSERT_EQ(UnwarpGroupTexture(o), 1);
    checkPacked(o, 1, slot, "cube");
    EXPECT_EQ(Scene.Textures[slot].width * Scene.Textures[slot].height > 0, true);
    release(o);
}

TEST(Seams, ScansPacked)
{
    for (const char* name : {"bunny00", "armadillo"}) {
        CleanScene scene;
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr);
        const int slot = Scene.GetIndexTextureNotUsed();
        const int G = MappingCoordsSeams(o, 0.95f, false);
        ASSERT_GT(G, 1) << name;
        checkPacked(o, G, slot, name);
        shapecheck::checkValid(o, false);
        EXPECT_FALSE(cgalmesh::HasNaN(o)) << name;
        cgalmesh::Release(o);
    }
}

// The remap into tiles: straight, u and v scaled into the tile; turned, exchanged first.
TEST(Seams, RemapIntoTurnedTiles)
{
    CObject3D* o = cube();
    texcoo[0] = {0.25f, 0.5f, 0.25f, 0.5f, 0};
    texcoo[1] = {0.25f, 0.5f, 0.25f, 0.5f, 1};
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = (short)(f < 6 ? 0 : 1);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Map.Init(0.2f, 0.6f);
    // Each vertex is moved once, by the tile of the first face using it.
    std::vector<int> first((size_t)o->nVertices, -1);
    for (int f = o->nFaces - 1; f >= 0; f--)
        for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2}) first[(size_t)v] = o->Faces[f].nT;
    EXPECT_EQ(PTTS_remapNoMod(o, 9), o);
    for (int v = 0; v < o->nVertices; v++) {
        if (first[(size_t)v] < 0) continue;
        const bool turned = first[(size_t)v] == 1;
        EXPECT_NEAR(o->Vertices[v].Map.x, turned ? 0.6f * 0.25f + 0.25f : 0.2f * 0.25f + 0.25f, 1e-6f) << v;
        EXPECT_NEAR(o->Vertices[v].Map.y, turned ? 0.2f * 0.5f + 0.5f : 0.6f * 0.5f + 0.5f, 1e-6f) << v;
        EXPECT_EQ(o->Vertices[v].tag, 0);
    }
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].nT, 9);
    EXPECT_EQ(o->Modified, 1);
    release(o);
}

// The groups are mapped one by one in objects of their own: the mapping is the one the group
// frames give on the whole object (recovered from the tiles it was moved into).
TEST(Seams, GroupsMappedAsOnTheWholeObject)
{
    CleanScene scene;
    CObject3D* a = cgalmesh::Load("elephant");
    ASSERT_NE(a, nullptr);
    CObject3D* b = a->Duplicate2();
    b->Coo = a->Coo;
    b->Rot = a->Rot;
    const int G = MappingCoordsSeams(a, 0.9f, false);
    ASSERT_GT(G, 3);
    // The same grouping and the group frames on the whole of b.
    b->Radius = b->CalculateRadius();
    b->SetF012();
    for (int f = 0; f < b->nFaces; f++) b->Faces[f].tag = 0;
    int g = 1;
    for (int f = 0; f < b->nFaces; f++) {
        if (b->Faces[f].tag) continue;
        if (vdot(b->Faces[f].Norm, b->Faces[f].Norm) >= 0.9f) TagCloseToCloseFacesXX(b, f, f, g, 0.9f);
        b->Faces[f].tag = g++;
    }
    ASSERT_EQ(g - 1, G);
    for (int e = 1; e <= G; e++) {
        float s1, s2;
        OrientedMappingTag(b, e, IsPlanarTag(b, e), &s1, &s2);
    }
    ASSERT_EQ(a->nFaces, b->nFaces);
    int compared = 0;
    for (int f = 0; f < a->nFaces; f++) {
        const CFace &A = a->Faces[f], &B = b->Faces[f];
        ASSERT_EQ(A.tag, B.tag);
        const TexCoo& c = texcoo[A.tag - 1];
        if (!(c.su > 0 && c.sv > 0)) continue;  // a tile rounded to no width keeps no mapping to read back
        compared++;
        const CVector2 want[3] = {B.mp0, B.mp1, B.mp2};
        const int v[3] = {A.v0, A.v1, A.v2};
        for (int k = 0; k < 3; k++) {
            const CVector2& m = a->Vertices[v[k]].Map;
            const float u = c.turned ? (m.y - c.v) / c.sv : (m.x - c.u) / c.su;
            const float w = c.turned ? (m.x - c.u) / c.su : (m.y - c.v) / c.sv;
            ASSERT_NEAR(u, want[k].x, 1e-3f) << f << " " << k;
            ASSERT_NEAR(w, want[k].y, 1e-3f) << f << " " << k;
        }
    }
    EXPECT_GT(compared, a->nFaces / 2);
    cgalmesh::Release(a);
    release(b);
}
