// The voxel remeshers on real meshes and small cases: closed results close to the source, the
// texture carried or painted, orientation, refusals and the worker count.
#include "pointcloud/voxelremesh.h"

#include "cloud_fixtures.h"
#include "core/messages.h"
#include "image_fixtures.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/facedistances.h"
#include "modelling/welding.h"
#include "pointcloud/meshdistance.h"
#include "pointcloud/remap.h"
#include "pointcloud/voxelise.h"
#include "procedural/volum.h"
#include "remesh_fixtures.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<float> Points(const CObject3D* o)
{
    std::vector<float> p;
    for (int i = 0; i < o->nVertices; i++) p.insert(p.end(), {o->Vertices[i].Stok.x, o->Vertices[i].Stok.y, o->Vertices[i].Stok.z});
    return p;
}

// The smallest voxel edge of a quality: the widened box over its voxel count.
float VoxelEdge(CObject3D* o, int n)
{
    CVector lo, hi;
    StokBox(o, lo, hi);
    const float m = 0.4f * o->CalculateRadius();
    return std::fmin(hi.x - lo.x + m, std::fmin(hi.y - lo.y + m, hi.z - lo.z + m)) / (float)n;
}

// Closed once welded by position, whatever the mapping (the seams split vertices).
bool ClosedWelded(CObject3D* o)
{
    ObjectPtr w(ConvertLinear(o, SMALLF, -1.0f));
    return w && cgalmesh::ClosedByPosition(w.get());
}

ObjectPtr Torus()
{
    ObjectPtr o(new CObject3D());
    o->Tore(1.0f, 0.35f, 24);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    if (cgalmesh::Volume(o.get()) < 0) {
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(o->Faces[j].v0, o->Faces[j].v2, o->Faces[j].v1);
        o->SetFaces();
        o->CalculateNormals(-1);
    }
    return o;
}

ObjectPtr Source(const std::string& name)
{
    if (name == "torus") return Torus();
    return ObjectPtr(cgalmesh::Load(name));
}

// The cube [-1, 1]^3 (outward, or inward), texture number t.
ObjectPtr Cube(bool inward, short t)
{
    ObjectPtr o(new CObject3D());
    o->Cube(2, 2, 2);
    if ((cgalmesh::Volume(o.get()) > 0) == inward)
        for (int j = 0; j < o->nFaces; j++) o->Faces[j].Init(o->Faces[j].v0, o->Faces[j].v2, o->Faces[j].v1);
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].nT = t;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

class VoxelSurface : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(VoxelSurface, ClosedAndWithinTwoAndAHalfVoxels)
{
    SKIP_HEAVY_UNDER_TSAN();
    ObjectPtr source = Source(GetParam());
    ASSERT_TRUE(source);
    const std::vector<float> points = Points(source.get());
    const int top = cgalmesh::SANITIZED ? 0 : 2;
    for (int q = 0; q <= top; q++) {
        ObjectPtr r(ReModelizeObjectSurface(source.get(), q, 0));
        ASSERT_GT(r->nFaces, 0) << q;
        EXPECT_TRUE(ClosedWelded(r.get())) << GetParam() << " quality " << q;
        EXPECT_GT(cgalmesh::Volume(r.get()), 0) << "outward";
        const double rms = PointsToMeshRMS(points, r.get());
        EXPECT_LE(rms, 2.5 * VoxelEdge(source.get(), VOXEL_REMESH_RESOLUTION[q])) << GetParam() << " quality " << q;
        EXPECT_EQ(r->Faces[0].nT, source->Faces[0].nT);
    }
}

INSTANTIATE_TEST_SUITE_P(RealMeshes, VoxelSurface, ::testing::Values("elephant", "fandisk", "torus"));

// The result measured against the source the other way round: the share of the result's area
// (each face by its centroid) farther from the source than six voxel edges (thin parts grow to
// the iso-surface's one or two voxels out on every side, up to five along the longer edges). A voxel voted
// inside by one sweep alone used to copy the voxel below it, so one sweep's wrong span grew into
// a thin wall along y: behind the ears of bunny00 and in camel and dino, 1 % of the area 10 to 24
// voxels away.
TEST(VoxelRemesh, NoWallsAwayFromTheSource)
{
    SKIP_HEAVY_UNDER_TSAN();
    const std::vector<const char*> names =
        cgalmesh::SANITIZED ? std::vector<const char*>{"dino"} : std::vector<const char*>{"bunny00", "camel", "dino"};
    for (const char* name : names) {
        ObjectPtr source = Source(name);
        ASSERT_TRUE(source);
        const int q = cgalmesh::SANITIZED ? 1 : 2;
        ObjectPtr r(ReModelizeObjectSurface(source.get(), q, 0));
        ASSERT_GT(r->nFaces, 0) << name;
        std::vector<float> centres;
        std::vector<double> areas;
        double total = 0;
        for (int j = 0; j < r->nFaces; j++) {
            const CFace& f = r->Faces[j];
            const CVector a = r->Vertices[f.v0].Stok, b = r->Vertices[f.v1].Stok, c = r->Vertices[f.v2].Stok;
            const CVector m = vscale(vadd(vadd(a, b), c), 1.0f / 3.0f);
            centres.insert(centres.end(), {m.x, m.y, m.z});
            areas.push_back(0.5 * vcross(vsub(b, a), vsub(c, a)).Norme());
            total += areas.back();
        }
        const std::vector<float> d = PointsToMeshDistances(centres, source.get());
        ASSERT_EQ(d.size(), areas.size());
        const float edge = VoxelEdge(source.get(), VOXEL_REMESH_RESOLUTION[q]);
        double far = 0;
        for (size_t j = 0; j < d.size(); j++)
            if (d[j] > 6 * edge) far += areas[j];
        EXPECT_LT(far / total, 0.0005) << name << ": " << 100 * far / total << " % of the area beyond 6 voxels";
    }
}

TEST(VoxelRemesh, SameResultWhateverTheWorkerCount)
{
    // Over 1024 faces: the workers search a grid of cells, not the whole source.
    ObjectPtr source = Torus();
    ASSERT_GE(source->nFaces, 1024);
    // A mapping to carry: the source's own positions.
    for (int i = 0; i < source->nVertices; i++) source->Vertices[i].Map.Init(source->Vertices[i].Stok.x, source->Vertices[i].Stok.z);
    // The race-checked build leaves out the largest team (32 copies of the source and their grids
    // cost it seconds): one worker against eight there.
#if defined(__SANITIZE_THREAD__)
    const std::vector<int> teams = {1, 8};
#else
    const std::vector<int> teams = {1, 8, 32};
#endif
    std::vector<ObjectPtr> results;
    for (int workers : teams) {
        REMAP_THREADS = workers;
        results.emplace_back(ReModelizeObjectSurface(source.get(), 0, 0));
    }
    REMAP_THREADS = 0;
    for (size_t k = 1; k < results.size(); k++) {
        ASSERT_EQ(results[k]->nVertices, results[0]->nVertices);
        ASSERT_EQ(results[k]->nFaces, results[0]->nFaces);
        for (int i = 0; i < results[0]->nVertices; i++) {
            const CVertex &a = results[0]->Vertices[i], &b = results[k]->Vertices[i];
            ASSERT_EQ(std::memcmp(&a.Stok, &b.Stok, sizeof a.Stok), 0) << i;
            ASSERT_EQ(std::memcmp(&a.Map, &b.Map, sizeof a.Map), 0) << i;
        }
        for (int j = 0; j < results[0]->nFaces; j++) {
            const CFace &a = results[0]->Faces[j], &b = results[k]->Faces[j];
            ASSERT_TRUE(a.v0 == b.v0 && a.v1 == b.v1 && a.v2 == b.v2) << j;
        }
    }
    // Most of the surface lies within the segments' reach of the source and takes its mapping:
    // the mapped u is the x of the surface within a few voxels (0.03 to 0.05 each).
    int near = 0;
    const CObject3D* r = results[0].get();
    for (int i = 0; i < r->nVertices; i++) near += std::fabs(r->Vertices[i].Map.x - r->Vertices[i].Stok.x) < 0.1f;
    EXPECT_GT(near, 0.9 * r->nVertices);
}

TEST(VoxelRemesh, CubeAndItsInvertedTwin)
{
    ObjectPtr cube = Cube(false, 5), twin = Cube(true, 5);
    twin->Status = 0;
    ObjectPtr a(ReModelizeObjectSurface(cube.get(), 0, 0)), b(ReModelizeObjectSurface(twin.get(), 0, 0));
    EXPECT_TRUE(ClosedWelded(a.get()));
    EXPECT_GT(cgalmesh::Volume(a.get()), 8) << "slightly larger than the cube";
    EXPECT_LT(cgalmesh::Volume(a.get()), 8 * 1.3);
    EXPECT_LT(cgalmesh::Volume(b.get()), 0) << "the inverted cube's surface turns the other way";
    for (int j = 0; j < a->nFaces; j++) ASSERT_EQ(a->Faces[j].nT, 5);
    // The cube's mapping is carried: every corner within the cube's [0, 1], give or take the
    // first pass's 0.05 (near an edge a corner's segment may meet the next face, whose hit is read
    // in the frame of the face corner 0 met).
    for (int i = 0; i < a->nVertices; i++) {
        ASSERT_GE(a->Vertices[i].Map.x, -0.05f);
        ASSERT_LE(a->Vertices[i].Map.x, 1.05f);
    }
    // Refused: a quality outside 0 to 3 and a source without faces come back as copies.
    for (int q : {-1, 4}) {
        ObjectPtr c(ReModelizeObjectSurface(cube.get(), q, 0));
        EXPECT_EQ(c->nFaces, cube->nFaces);
    }
    ObjectPtr empty(new CObject3D());
    ObjectPtr e(ReModelizeObjectSurface(empty.get(), 0, 0));
    EXPECT_EQ(e->nFaces, 0);
    EXPECT_EQ(VOLUM_K_ITERATIONS, 3);
}

namespace {

// A slot of the scene holding a w x h picture of one colour, or a given picture.
struct SceneSlot {
    int slot;
    SceneSlot(int w, int h, const unsigned char rgba[4]) : slot(Scene.GetIndexTextureNotUsed())
    {
        InfoTexture& t = Scene.Textures[slot];
        t.pixels = (unsigned char*)std::malloc((size_t)w * h * 4);
        for (int k = 0; k < w * h; k++) std::memcpy(t.pixels + 4 * (size_t)k, rgba, 4);
        t.width = w;
        t.height = h;
        t.used = 1;
    }
    explicit SceneSlot(const RgbaPicture& p) : slot(Scene.GetIndexTextureNotUsed())
    {
        InfoTexture& t = Scene.Textures[slot];
        t.pixels = (unsigned char*)std::malloc(p.rgba.size());
        std::memcpy(t.pixels, p.rgba.data(), p.rgba.size());
        t.width = p.width;
        t.height = p.height;
        t.used = 1;
    }
    ~SceneSlot() { Release(slot); }
    static void Release(int s)
    {
        std::free(Scene.Textures[s].pixels);
        Scene.Textures[s].pixels = nullptr;
        Scene.Textures[s].used = 0;
    }
};

}  // namespace

TEST(VoxelColour, TextureSidesOrientationAndHeader)
{
    SKIP_HEAVY_UNDER_TSAN();
    const unsigned char red[4] = {255, 0, 0, 255};
    SceneSlot picture(8, 8, red);
    // The texture is painted 16 (mode + 1) texels a side and handed over four times larger; the
    // slot keeps sides rounded up to 128, so 64 arrives with every texel doubled.
    struct Case {
        int mode, side, slotSide;
        bool painted;  // the source's slot holds a picture
    } cases[] = {{0, 64, 128, true}, {0, 64, 128, false}, {3, 256, 256, true}};
    for (const Case& c : cases) {
        if (cgalmesh::SANITIZED && c.mode == 3) continue;
        ObjectPtr cube = Cube(false, (short)(c.painted ? picture.slot : 400));
        std::snprintf(cube->Name, sizeof cube->Name, "box");
        cube->Coo.Init(1, 2, 3);
        cube->Rot.Init(10, 0, 0);
        VOLUM_K_ITERATIONS = 7;
        ObjectPtr r(ReModelizeObject(cube.get(), c.mode));
        EXPECT_EQ(VOLUM_K_ITERATIONS, 3);
        ASSERT_GT(r->nFaces, 0);
        const int s = r->Faces[0].nT;
        ASSERT_NE(s, picture.slot);
        for (int j = 0; j < r->nFaces; j++) ASSERT_EQ(r->Faces[j].nT, s);
        const InfoTexture& t = Scene.Textures[s];
        ASSERT_EQ(t.width, c.slotSide);
        EXPECT_EQ(t.height, c.slotSide);
        if (c.slotSide == 2 * c.side) {
            for (int k = 0; k < t.width * t.height; k += 2) ASSERT_EQ(std::memcmp(t.pixels + 4 * (size_t)k, t.pixels + 4 * (size_t)k + 4, 4), 0);
        }
        // The painted texels are red, the others (holes too far to fill) white; a source without
        // a picture gives white everywhere.
        int reds = 0, whites = 0;
        for (int k = 0; k < t.width * t.height; k++) {
            const unsigned char* p = t.pixels + 4 * (size_t)k;
            reds += p[0] == 255 && p[1] == 0 && p[2] == 0;
            whites += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
        if (c.painted) EXPECT_GT(reds, t.width * t.height / 2) << c.mode;
        else EXPECT_EQ(whites, t.width * t.height);
        EXPECT_STREQ(r->Name, "box");
        EXPECT_EQ(r->Coo.y, 2.0f);
        EXPECT_EQ(r->Rot.x, 10.0f);
        EXPECT_TRUE(ClosedWelded(r.get()));
        SceneSlot::Release(s);
    }
    // Kind 0 keeps the extracted orientation for outward faces and inverts it for inward ones;
    // another kind the other way round.
    struct Turn {
        bool inward;
        int kind;
        bool positive;
    } turns[] = {{false, 0, true}, {true, 0, false}, {false, 2, false}, {true, 2, true}};
    for (const Turn& t : turns) {
        ObjectPtr cube = Cube(t.inward, (short)picture.slot);
        cube->Status = t.kind;
        ObjectPtr r(ReModelizeObject(cube.get(), 0));
        EXPECT_EQ(cgalmesh::Volume(r.get()) > 0, t.positive) << t.inward << " " << t.kind;
        SceneSlot::Release(r->Faces[0].nT);
    }
}

TEST(VoxelColour, RefusedInput)
{
    ObjectPtr cube = Cube(false, 0);
    for (int mode : {-1, 4}) {
        ObjectPtr r(ReModelizeObject(cube.get(), mode));
        EXPECT_EQ(r->nFaces, cube->nFaces) << mode;
    }
    ObjectPtr empty(new CObject3D());
    ObjectPtr e(ReModelizeObject(empty.get(), 0));
    EXPECT_EQ(e->nFaces, 0);
    // Every slot in use: refused, no slot written.
    std::vector<int> taken;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (!Scene.Textures[s].used) {
            Scene.Textures[s].used = 1;
            taken.push_back(s);
        }
    ObjectPtr full(ReModelizeObject(cube.get(), 0));
    EXPECT_EQ(full->nFaces, cube->nFaces);
    for (int s : taken) {
        EXPECT_EQ(Scene.Textures[s].pixels, nullptr);
        Scene.Textures[s].used = 0;
    }
}

// The command worker cancelled: every remesher gives null (nothing leaked, no slot filled), and a
// polled sweep marks nothing, while one without a progress stage sweeps as before.
TEST(VoxelRemesh, CancelledRemeshesGiveNothing)
{
    ObjectPtr cube = Cube(false, 0);
    std::vector<int> free;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (!Scene.Textures[s].used) free.push_back(s);
    COMMAND_CANCEL = true;
    EXPECT_EQ(ReModelizeObject(cube.get(), 0), nullptr);
    EXPECT_EQ(ReModelizeObjectVoxel(cube.get(), 20), nullptr);
    EXPECT_EQ(VoxelVolum(cube.get(), 0), nullptr);
    for (int mode : {0, 1}) EXPECT_EQ(ReModelizeObjectSurface(cube.get(), 0, mode), nullptr) << mode;
    const int n = 20;
    CVector lo, hi;
    StokBox(cube.get(), lo, hi);
    lo = vsub(lo, vmake(0.5f, 0.5f, 0.5f));
    hi = vadd(hi, vmake(0.5f, 0.5f, 0.5f));
    PrecalcDistFaces(cube.get());
    PrepareRaySource(cube.get());
    CloudProgress progress(0, 1);
    VoxelSweepOptions polled, plain;
    polled.progress = &progress;
    std::vector<unsigned char> a((size_t)n * n * n, 0), b = a;
    VoxelSweep(cube.get(), 2, a.data(), n, lo, hi, polled);
    VoxelSweep(cube.get(), 2, b.data(), n, lo, hi, plain);
    COMMAND_CANCEL = false;
    EXPECT_EQ(std::count(a.begin(), a.end(), 0), (long)a.size());
    std::vector<unsigned char> c((size_t)n * n * n, 0);
    VoxelSweep(cube.get(), 2, c.data(), n, lo, hi, polled);
    EXPECT_EQ(b, c);
    EXPECT_GT(std::count(c.begin(), c.end(), 255), 0);
    for (int s : free) EXPECT_EQ(Scene.Textures[s].used, 0) << s;
}

TEST(VoxelPlain, UntexturedAndTheSmallResolutions)
{
    SKIP_HEAVY_UNDER_TSAN();
    ObjectPtr torus = Torus();
    ObjectPtr r(ReModelizeObjectVoxel(torus.get(), 60));
    ASSERT_GT(r->nFaces, 0);
    for (int j = 0; j < r->nFaces; j++) ASSERT_EQ(r->Faces[j].nT, 1023);
    EXPECT_TRUE(ClosedWelded(r.get()));
    // The spherical mapping: v from the latitude.
    int agree = 0;
    for (int i = 0; i < r->nVertices; i++) {
        const CVector& p = r->Vertices[i].Stok;
        const float v = (std::asin(p.y / p.Norme()) + 1.5707964f) / 3.1415927f;
        agree += std::fabs(r->Vertices[i].Map.y - v) < 1e-3f;
    }
    EXPECT_EQ(agree, r->nVertices);
    for (int n : {-3, 0, 1}) {
        ObjectPtr e(ReModelizeObjectVoxel(torus.get(), n));
        EXPECT_EQ(e->nFaces, 0) << n;
    }
}

TEST(VoxelTest, CentredAndOpenSurfacesGiveLittle)
{
    ObjectPtr cube(new CObject3D());
    cube->CubeWorld(1, 1, 1, 3, 3, 3);
    if (cgalmesh::Volume(cube.get()) < 0)
        for (int j = 0; j < cube->nFaces; j++) cube->Faces[j].Init(cube->Faces[j].v0, cube->Faces[j].v2, cube->Faces[j].v1);
    cube->SetFaces();
    cube->CalculateNormals(-1);
    ObjectPtr r(ReModelizeObjectTest(cube.get(), 0));
    ASSERT_GT(r->nFaces, 0);
    // Within a voxel (4.08 / 50) of the cube's centre: voxel coordinates map back with the voxel
    // pitch, not the ray spacing, which shifts the surface toward the box's minimum.
    EXPECT_NEAR(r->Coo.x, 2.0f, 0.1f);
    EXPECT_NEAR(r->Coo.z, 2.0f, 0.1f);
    CVector mean = vmake(0, 0, 0);
    for (int i = 0; i < r->nVertices; i++) vaccum(mean, r->Vertices[i].Stok);
    EXPECT_NEAR(mean.x / r->nVertices, 0.0f, 1e-3f);
    EXPECT_EQ(r->Faces[0].nT, cube->Faces[0].nT);
    // An open square is crossed once by its rays: without the lone-crossing rule nothing is solid.
    ObjectPtr square(new CObject3D());
    square->Init(4, 2);
    const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; k++) square->Vertices[k].Stok.Init(xy[k][0], xy[k][1], 0.5f);
    square->Faces[0].Init(0, 2, 1);
    square->Faces[1].Init(0, 3, 2);
    square->SetFaces();
    square->CalculateNormals(-1);
    ObjectPtr s(ReModelizeObjectTest(square.get(), 0));
    EXPECT_EQ(s->nFaces, 0);
    for (int mode : {-1, 4}) {
        ObjectPtr c(ReModelizeObjectTest(cube.get(), mode));
        EXPECT_EQ(c->nFaces, cube->nFaces);
    }
}

TEST(VoxelColour, HoleFillingAndTheSphericalLayout)
{
    // A 4 x 4 texture painted at (1, 1) only: the interior texels fill from it in one pass,
    // column by column, the border stays unpainted and turns white.
    std::vector<unsigned char> t(64, 0);
    unsigned char* p = &t[4 * (1 * 4 + 1)];
    p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
    FillTextureHoles(t.data(), 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const unsigned char* q = &t[4 * (y * 4 + x)];
            const bool inner = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(q[0], inner ? 10 : 255) << x << " " << y;
            EXPECT_EQ(q[3], 255);
        }
    struct Texel {
        float x, y, z;
        bool ok;
        int column, row;
    } texels[] = {
        {0, 0, 1, true, 0, 8},        // +z: longitude 0, the equator
        {1, 0, 0, true, 4, 8},        // +x: a quarter turn
        {0, 0, -1, true, 8, 8},       // -z: half a turn
        {0, 1, 0, true, 12, 0},       // the pole: row 16 wraps to 0; longitude 3 pi / 2 at x = 0
        {0, 0, 0, false, 0, 0},       // the origin has no direction
    };
    for (const Texel& k : texels) {
        int c = -1, r = -1;
        EXPECT_EQ(SphericalTexel(k.x, k.y, k.z, 16, c, r), k.ok);
        if (!k.ok) continue;
        EXPECT_EQ(c, k.column) << k.x << " " << k.y << " " << k.z;
        EXPECT_EQ(r, k.row) << k.x << " " << k.y << " " << k.z;
    }
}

TEST(VoxelRemesh, CarriedTextureKeepsTheLook)
{
    SKIP_HEAVY_UNDER_TSAN();
    const RgbaPicture wizard = MagickPicture("wizard:");
    ASSERT_GT(wizard.width, 0);
    ObjectPtr sphere(new CObject3D());
    sphere->Sphere(1.0f, 48);
    sphere->SphericalMapping();
    sphere->Coo.Init(0, 0, 0);
    sphere->Rot.Init(0, 0, 0);
    ObjectPtr r(ReModelizeObjectSurface(sphere.get(), cgalmesh::SANITIZED ? 0 : 1, 0));
    ASSERT_GT(r->nFaces, 0);
    // Each face's colour through its carried mapping against the sphere's own at the same
    // direction.
    int count = 0;
    const double error = SphericalLookError(r.get(), wizard.rgba.data(), wizard.width, wizard.height, wizard, count);
    ASSERT_GT(count, 3 * r->nFaces / 2);
    EXPECT_LE(error, 20.0);
}

TEST(VoxelRemesh, ColourModePaintsTheSourceLook)
{
    SKIP_HEAVY_UNDER_TSAN();
    // The surface given a new texture painted from the textured sphere.
    const RgbaPicture wizard = MagickPicture("wizard: -resize 256x256!");
    ASSERT_GT(wizard.width, 0);
    const int slot = Scene.GetIndexTextureNotUsed();
    InfoTexture& t = Scene.Textures[slot];
    t.pixels = (unsigned char*)std::malloc(wizard.rgba.size());
    std::memcpy(t.pixels, wizard.rgba.data(), wizard.rgba.size());
    t.width = wizard.width;
    t.height = wizard.height;
    t.used = 1;
    ObjectPtr sphere(new CObject3D());
    sphere->Sphere(1.0f, 48);
    sphere->SphericalMapping();
    for (int f = 0; f < sphere->nFaces; f++) sphere->Faces[f].nT = (short)slot;
    sphere->Coo.Init(0, 0, 0);
    sphere->Rot.Init(0, 0, 0);
    ObjectPtr r(ReModelizeObjectSurface(sphere.get(), 0, 1));
    ASSERT_GT(r->nFaces, 0);
    const int made = r->Faces[0].nT;
    ASSERT_NE(made, slot);
    const InfoTexture& n = Scene.Textures[made];
    ASSERT_TRUE(n.used && n.pixels);
    int count = 0;
    const double error = SphericalLookError(r.get(), n.pixels, n.width, n.height, wizard, count);
    ASSERT_GT(count, 0);
    EXPECT_LE(error, 20.0);
    for (int s : {slot, made}) SceneSlot::Release(s);
    UploadTextureDeferred.store(-1);
}
