// Splats from camera markers: the quad and orientation tests, the grid rule, the workers and the
// plain, oriented and packed drivers over a flat cloud seen by markers of the camera import, and
// the background wall.
#include "pointcloud/splats.h"

#include "cloud_fixtures.h"
#include "image_fixtures.h"
#include "io/camera.h"
#include "mesh/vecops.h"
#include "modelling/atlastiles.h"
#include "pointcloud/occupancy.h"
#include "pointcloud/projectors.h"
#include "remesh_fixtures.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A picture in a free slot of the edited scene, released with the scene's markers.
int PictureSlot(const RgbaPicture& p)
{
    const int s = Scene.GetIndexTextureNotUsed();
    InfoTexture& t = Scene.Textures[s];
    t.pixels = (unsigned char*)std::malloc(p.rgba.size());
    std::memcpy(t.pixels, p.rgba.data(), p.rgba.size());
    t.width = p.width;
    t.height = p.height;
    t.used = 1;
    return s;
}

void ReleaseSlot(int s)
{
    std::free(Scene.Textures[s].pixels);
    Scene.Textures[s].pixels = nullptr;
    Scene.Textures[s].used = 0;
}

// Camera markers as the camera import builds them, added to the scene; taken away again.
struct Markers {
    std::vector<int> slots;
    int before = Scene.NbAddedObjects;
    explicit Markers(const std::vector<CMatrix>& placements, const RgbaPicture& picture)
    {
        for (const CMatrix& M : placements) {
            const int s = PictureSlot(picture);
            slots.push_back(s);
            CObject3D* m = FiveObj(1, 1, 1, M, s);
            m->Coo.Init(0, 0, 0);
            m->Rot.Init(0, 0, 0);
            m->Calculate();
            Scene.AddedObjects[Scene.NbAddedObjects++] = m;
        }
    }
    ~Markers()
    {
        for (int k = before; k < Scene.NbAddedObjects; k++) {
            Scene.AddedObjects[k]->Free();
            delete Scene.AddedObjects[k];
            Scene.AddedObjects[k] = nullptr;
        }
        Scene.NbAddedObjects = before;
        for (int s : slots) ReleaseSlot(s);
    }
};

// The marker's placement: its picture in the plane z = h (world) above the origin shifted by
// (x, y); its eye one unit above, looking down at z = 0.
CMatrix Above(float x, float y, float h)
{
    CMatrix M;
    M.Id();
    // The camera import negates y and z of the placed points.
    M.Translation(x, -y, -h);
    return M;
}

// A flat square cloud of n x n points spacing s about z = 0 (a hundredth thick unless told
// otherwise), normals down: away from eyes above it, the way the camera
// import's picture faces turn toward their eye, so that each splat's bisector is the picture's
// normal.
ObjectPtr FlatCloud(int n, float s, float thickness = 0.01f)
{
    ObjectPtr o(new CObject3D());
    o->Init(n * n, 0);
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            CVertex& v = o->Vertices[j * n + i];
            v = CVertex{};
            v.Stok.Init(((float)i - (float)(n - 1) / 2) * s, ((float)j - (float)(n - 1) / 2) * s, 0.5f * thickness * (float)((i + j) % 3));
            v.Norm.Init(0, 0, -1);
            v.Diffuse.Init(1, 1, 1, 1);
        }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "flat cloud");
    return o;
}

const RgbaPicture& Picture()
{
    static const RgbaPicture p = MagickPicture("wizard: -resize 128x128! -blur 0x2");
    return p;
}

// The picture's texel under the mapping (u, v) of a picture face.
const unsigned char* Texel(const RgbaPicture& p, float u, float v)
{
    const int x = std::min(p.width - 1, std::max(0, (int)(u * (float)p.width)));
    const int y = std::min(p.height - 1, std::max(0, (int)(v * (float)p.height)));
    return &p.rgba[4 * ((size_t)y * p.width + x)];
}

// The splat drivers read the visibility switch and the occupancy voxels other tools leave behind:
// each test starts with the voxel test on and no voxels standing.
class Splats : public ::testing::Test {
protected:
    void SetUp() override
    {
        IntersectVolumQuadsXYMRays = 1;
        FreePrecalcVoxel();
    }
};

}  // namespace

TEST(SplatTests, QuadCrossings)
{
    // The unit square at z = 1, corners counter-clockwise seen from +z.
    const CVector P0 = vmake(0, 0, 1), P1 = vmake(1, 0, 1), P2 = vmake(1, 1, 1), P3 = vmake(0, 1, 1);
    const CVector down = vmake(0, 0, -1), up = vmake(0, 0, 1);
    struct Case {
        const char* what;
        CVector S, T, N;
        bool reversed;  // corners given clockwise
        bool hit;
    } cases[] = {
        {"inside, normal against the corner order", vmake(0.5f, 0.5f, 2), vmake(0.5f, 0.5f, 0), down, false, true},
        {"inside, normal reversed", vmake(0.5f, 0.5f, 2), vmake(0.5f, 0.5f, 0), up, false, false},
        {"normal and corner order both reversed", vmake(0.5f, 0.5f, 2), vmake(0.5f, 0.5f, 0), up, true, true},
        {"on an edge", vmake(1, 0.5f, 2), vmake(1, 0.5f, 0), down, false, true},
        {"on a corner", vmake(0, 0, 2), vmake(0, 0, 0), down, false, true},
        {"outside", vmake(1.5f, 0.5f, 2), vmake(1.5f, 0.5f, 0), down, false, false},
        {"an end in the plane", vmake(0.5f, 0.5f, 1), vmake(0.5f, 0.5f, 0), down, false, false},
        {"not reaching the plane", vmake(0.5f, 0.5f, 3), vmake(0.5f, 0.5f, 2), down, false, false},
    };
    for (const Case& c : cases) {
        CVector I = vmake(9, 9, 9), Nout = vmake(9, 9, 9);
        float t = 9;
        const bool hit = c.reversed ? QuadTest(c.S, c.T, P0, P3, P2, P1, c.N, I, Nout, t) : QuadTest(c.S, c.T, P0, P1, P2, P3, c.N, I, Nout, t);
        EXPECT_EQ(hit, c.hit) << c.what;
        if (hit) {
            EXPECT_NEAR(I.z, 1, 1e-6f) << c.what;
            EXPECT_NEAR(t, 0.5f, 1e-6f) << c.what;
            EXPECT_EQ(Nout.z, c.N.z);
        } else {
            EXPECT_EQ(t, 9.0f) << c.what << ": nothing written";
        }
    }
}

TEST(SplatTests, OrientationFollowsTheNeighbours)
{
    // A point at the origin with its splat plane z = 0 (normal B along z): neighbours only above
    // half a splat collapse it; neighbours on one side only along an axis scale that axis to 0.
    struct Case {
        const char* what;
        std::vector<CVector> neighbours;
        bool collapsed;
    } cases[] = {
        {"no neighbour", {}, true},
        {"neighbours above half a splat", {vmake(0.1f, 0, 0.5f), vmake(-0.1f, 0.1f, 0.6f)}, true},
        {"neighbours on one side of every axis", {vmake(0.2f, 0.2f, 0), vmake(0.1f, 0.3f, 0)}, true},
        {"all round, one far below", {vmake(0.2f, 0, 0), vmake(-0.2f, 0, 0), vmake(0, 0.2f, 0), vmake(0, -0.2f, 0), vmake(0.1f, 0.1f, -50)}, false},
    };
    for (const Case& c : cases) {
        std::vector<CVector> pts = {vmake(0, 0, 0)};
        pts.insert(pts.end(), c.neighbours.begin(), c.neighbours.end());
        ObjectPtr cloud(new CObject3D());
        cloud->Init((int)pts.size(), 0);
        for (size_t i = 0; i < pts.size(); i++) {
            cloud->Vertices[i] = CVertex{};
            cloud->Vertices[i].Stok = cloud->Vertices[i].Calc = pts[i];
            cloud->Vertices[i].tag = 1;
        }
        SplatGrid grid;
        ASSERT_TRUE(grid.Build(cloud.get(), vmake(-60, -60, -60), vmake(60, 60, 60)));
        int ix, iy, iz;
        grid.CellOf(pts[0], ix, iy, iz);
        CVector P = vmake(0, 0, 0), B = vmake(0, 0, 1);
        const CMatrix M = OrientationVoxel(cloud.get(), 0, P, B, 1.0f, grid, ix, iy, iz);
        // A point of the plane at the splat's half-size goes to the point itself when collapsed.
        const CVector q = vmulPoint(vmake(1, 0, 0), M), r = vmulPoint(vmake(0, 1, 0), M);
        if (c.collapsed) {
            EXPECT_NEAR(q.Norme(), 0, 1e-4f) << c.what;
            EXPECT_NEAR(r.Norme(), 0, 1e-4f) << c.what;
        } else {
            EXPECT_GT(q.Norme() + r.Norme(), 0.05f) << c.what;
        }
        // The height along B is kept.
        EXPECT_NEAR(vmulPoint(vmake(0, 0, 1), M).z, 1, 1e-4f) << c.what;
    }
}

TEST(SplatTests, GridCountsAndFaceMappings)
{
    struct Case {
        float ex, ey, ez;
        bool ok;
        long long nx, ny, nz;
    } cases[] = {
        {1, 2, 4, true, 110, 220, 440},
        {2, 2, 1, true, 220, 220, 110},
        {2, 2, 4, true, 55, 55, 110},     // x and y tie: z takes the thin axis's place whatever its size
        {20, 20, 1, true, 137, 137, 4},   // thinner than a sixteenth of both: 4 cells, 6.875 a unit
        {0, 1, 1, false, 0, 0, 0},
        {1e5f, 1e5f, 1, false, 0, 0, 0},  // 687500^2 x 4 cells
    };
    for (const Case& c : cases) {
        long long nx = 0, ny = 0, nz = 0;
        EXPECT_EQ(SplatGridCounts(c.ex, c.ey, c.ez, nx, ny, nz), c.ok) << c.ex << " " << c.ey << " " << c.ez;
        if (!c.ok) continue;
        EXPECT_EQ(nx, c.nx);
        EXPECT_EQ(ny, c.ny);
        EXPECT_EQ(nz, c.nz);
    }

    // A segment across two faces of an object with a picture: the higher face's mapping.
    const int slot = PictureSlot(Picture());
    ObjectPtr two(new CObject3D());
    two->Init(6, 2);
    const float z[2] = {1, 2};
    for (int f = 0; f < 2; f++) {
        const CVector c[3] = {vmake(-1, -1, z[f]), vmake(2, -1, z[f]), vmake(-1, 2, z[f])};
        for (int k = 0; k < 3; k++) {
            two->Vertices[3 * f + k] = CVertex{};
            two->Vertices[3 * f + k].Stok = two->Vertices[3 * f + k].Calc = c[k];
            two->Vertices[3 * f + k].Map.Init(0.1f * (float)(f + 1), 0.2f);
        }
        two->Faces[f].Init(3 * f, 3 * f + 1, 3 * f + 2);
        two->Faces[f].nT = (short)slot;
    }
    two->SetFaces();
    float u = -1, v = -1;
    CVector A = vmake(0, 0, 0), B = vmake(0, 0, 3);
    QuadColorieXYM(two.get(), A, B, u, v);
    EXPECT_NEAR(u, 0.2f, 1e-5f);
    // Without a picture in the higher face's slot the lower face's mapping stays.
    two->Faces[1].nT = 1023;
    QuadColorieXYM(two.get(), A, B, u, v);
    EXPECT_NEAR(u, 0.1f, 1e-5f);
    ReleaseSlot(slot);
}

// Clouds above the splat commands' point count are thinned to it, evenly through their order along
// the longest axis; smaller clouds and objects with faces are left alone.
TEST(SplatTests, ThinningKeepsEvenlySpacedPoints)
{
    struct Case {
        int points, count, kept;
        bool faces;
    } cases[] = {{1000, 100, 100, false}, {1000, 300, 300, false}, {1000, 1000, 1000, false}, {50, 100, 50, false},
                 {1000, 100, 1000, true}};
    for (const Case& c : cases) {
        ObjectPtr o(new CObject3D());
        o->Init(c.points, c.faces ? 1 : 0);
        for (int i = 0; i < c.points; i++) {
            o->Vertices[i] = CVertex{};
            o->Vertices[i].Stok.Init((float)((i * 37) % c.points), 0.5f, 0);  // along x, shuffled
        }
        if (c.faces) o->Faces[0].Init(0, 1, 2);
        o->Modified = 0;
        ThinPointCloud(o.get(), c.count);
        ASSERT_EQ(o->nVertices, c.kept) << c.points << " " << c.count;
        EXPECT_EQ(o->Modified, c.kept < c.points ? 1 : 0);
        if (c.kept == c.points) continue;
        // Each x a whole number below the count of points, every one different, spread over the
        // whole range: the largest gap between kept neighbours along x a few steps of n / count.
        std::vector<float> xs;
        for (int i = 0; i < o->nVertices; i++) xs.push_back(o->Vertices[i].Stok.x);
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(std::unique(xs.begin(), xs.end()), xs.end());
        float gap = xs.front();
        for (size_t k = 1; k < xs.size(); k++) gap = std::max(gap, xs[k] - xs[k - 1]);
        EXPECT_LE(gap, 3.0f * (float)c.points / (float)c.count) << c.count;
    }
}

TEST_F(Splats, FlatCloudTakesThePictureUnderEachPoint)
{
    const RgbaPicture& pic = Picture();
    ASSERT_GT(pic.width, 0);
    // Two markers side by side at height 3, their eyes at 4: a 31 x 31 cloud of spacing 0.1
    // lies inside both views.
    Markers markers({Above(0, 0, 3), Above(0.4f, 0.3f, 3)}, pic);
    struct Case {
        const char* what;
        int mode;  // 0 plain, 1 oriented, 2 packed
    } cases[] = {{"plain", 0}, {"oriented", 1}, {"packed", 2}};
    for (const Case& c : cases) {
        CObject3D* cloud = FlatCloud(31, 0.1f).release();
        PrecalcIntersectionMesh(cloud);
        CObject3D* r = c.mode == 2 ? ModelizePointCloudSPLATS_PAK(cloud) : ModelizePointCloudSPLATS(cloud, c.mode);
        FreePrecalcVoxel();
        ASSERT_NE(r, nullptr) << c.what;
        ObjectPtr keep(r);
        EXPECT_STREQ(r->Name, "SPLATS");
        EXPECT_EQ(r->Status, 99);
        EXPECT_EQ(r->Coo.x, 0.0f);
        // One quad a point at least; two only from views far enough apart, which these are not.
        ASSERT_EQ(r->nVertices % 5, 0);
        EXPECT_EQ(r->nVertices, 5 * 31 * 31) << c.what;
        EXPECT_EQ(r->nFaces, 4 * 31 * 31) << c.what;
        if (c.mode == 2) {
            // The packed atlas: a new slot, every face on it.
            const int slot = r->Faces[0].nT;
            EXPECT_EQ(UploadTextureDeferred.load(), slot);
            EXPECT_GT(Scene.Textures[slot].width, 32);
            // Every mapping finite and inside the atlas.
            for (int i = 0; i < r->nVertices; i++) {
                const CVector2& m = r->Vertices[i].Map;
                ASSERT_TRUE(std::isfinite(m.x) && std::isfinite(m.y)) << i;
                ASSERT_GE(m.x, 0.0f);
                ASSERT_LE(m.x, 1.0f);
                ASSERT_GE(m.y, 0.0f);
                ASSERT_LE(m.y, 1.0f);
            }
            ReleaseSlot(slot);
            UploadTextureDeferred.store(-1);
            continue;
        }
        // The centre of every quad maps where the segment from the eye of its marker to the
        // point crosses the picture: the same texel, give or take 8 levels.
        int far = 0;
        for (int q = 0; q < r->nVertices / 5; q++) {
            const CVertex& centre = r->Vertices[5 * q];
            const int s = r->Faces[4 * q].nT;
            const int m = s == markers.slots[0] ? 0 : 1;
            ASSERT_TRUE(s == markers.slots[0] || s == markers.slots[1]);
            CObject3D* mk = Scene.AddedObjects[markers.before + m];
            // The point: between the corners' mean (0.4 d behind it along the splat's normal) and
            // the centre (0.12 d in front).
            CVector mean = vmake(0, 0, 0);
            for (int k = 1; k <= 4; k++) vaccum(mean, r->Vertices[5 * q + k].Stok);
            mean = vscale(mean, 0.25f);
            CVector P = vadd(mean, vscale(vsub(centre.Stok, mean), 0.4f / 0.52f));
            float u = -1, v = -1;
            CVector E = mk->Vertices[0].Calc;
            for (int f = 0; f < 2; f++) {
                float t;
                CVector hit, n;
                if (ObjIntersectFace(mk, E, P, &mk->Faces[f], t, hit, n)) FaceColorieXYM(mk, f, hit, u, v);
            }
            const unsigned char* a = Texel(pic, centre.Map.x, centre.Map.y);
            const unsigned char* b = Texel(pic, u, v);
            for (int k = 0; k < 3; k++) far += std::abs((int)a[k] - (int)b[k]) > 8;
            // Plain: the depth shade in the colours.
            EXPECT_GE(centre.Diffuse.r, 0.0f);
            EXPECT_LE(centre.Diffuse.r, 1.0f);
        }
        EXPECT_EQ(far, 0) << c.what;
    }
}

TEST_F(Splats, EdgeCasesAndWorkerCounts)
{
    const RgbaPicture& pic = Picture();
    ASSERT_GT(pic.width, 0);
    // No marker: an empty result, the cloud disposed of.
    {
        ObjectPtr r(ModelizePointCloudSPLATS(FlatCloud(5, 0.1f).release(), 0));
        ASSERT_NE(r.get(), nullptr);
        EXPECT_EQ(r->nVertices, 0);
        EXPECT_STREQ(r->Name, "SPLATS");
    }
    Markers markers({Above(0, 0, 3)}, pic);
    // A NaN point makes no splat; one point alone takes the default size; a cloud at one point
    // has a box without size: refused, the cloud left to the caller.
    {
        CObject3D* cloud = FlatCloud(5, 0.1f).release();
        cloud->Vertices[7].Stok.y = NAN;
        ObjectPtr r(ModelizePointCloudSPLATS(cloud, 0));
        EXPECT_EQ(r->nVertices, 5 * 24);
    }
    {
        CObject3D* cloud = FlatCloud(1, 0.1f).release();
        cloud->Vertices[0].Stok.Init(0.1f, 0.1f, 0.1f);
        ObjectPtr r(ModelizePointCloudSPLATS(cloud, 0));
        ASSERT_EQ(r->nVertices, 5);
        // The default size: twice the cell diagonal, times 1.4 (the corners at d from the centre
        // in both directions across the quad).
        const float d = vsub(r->Vertices[1].Stok, r->Vertices[3].Stok).Norme() / (2 * std::sqrt(2.0f));
        EXPECT_GT(d, 0.0f);
        ObjectPtr origin = FlatCloud(1, 0.1f);
        EXPECT_EQ(ModelizePointCloudSPLATS(origin.get(), 0), nullptr);
        EXPECT_EQ(origin->nVertices, 1);
    }
    // A cloud of no thickness at all: its occupancy voxels hide none of its points from the eye
    // above it.
    {
        CObject3D* cloud = FlatCloud(9, 0.1f, 0).release();
        PrecalcIntersectionMesh(cloud);
        ObjectPtr r(ModelizePointCloudSPLATS(cloud, 0));
        FreePrecalcVoxel();
        EXPECT_EQ(r->nVertices, 5 * 81);
    }
    // The same splats whatever the worker count (16 at most).
    std::vector<ObjectPtr> runs;
    for (int workers : {1, 8, 32}) {
        SPLATS_THREADS = workers;
        runs.emplace_back(ModelizePointCloudSPLATS(FlatCloud(17, 0.1f).release(), 1));
    }
    SPLATS_THREADS = 0;
    for (size_t k = 1; k < runs.size(); k++) {
        ASSERT_EQ(runs[k]->nVertices, runs[0]->nVertices);
        for (int i = 0; i < runs[0]->nVertices; i++) {
            ASSERT_EQ(std::memcmp(&runs[k]->Vertices[i].Stok, &runs[0]->Vertices[i].Stok, sizeof(CVector)), 0) << i;
            ASSERT_EQ(std::memcmp(&runs[k]->Vertices[i].Map, &runs[0]->Vertices[i].Map, sizeof(CVector2)), 0) << i;
        }
    }
    // The packed driver without a free slot is refused and keeps the cloud.
    std::vector<int> taken;
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (!Scene.Textures[s].used) {
            Scene.Textures[s].used = 1;
            taken.push_back(s);
        }
    ObjectPtr cloud = FlatCloud(5, 0.1f);
    EXPECT_EQ(ModelizePointCloudSPLATS_PAK(cloud.get()), nullptr);
    EXPECT_EQ(cloud->nVertices, 25);
    for (int s : taken) Scene.Textures[s].used = 0;
    // More quad textures than the atlas table holds: refused, the cloud kept and no slot taken.
    // The table's bound lowered to the 25 textures of this cloud stands for its 524,288 rows.
    for (int limit : {24, 25}) {
        SPLATS_TEXTURE_LIMIT = limit;
        CObject3D* c = FlatCloud(5, 0.1f).release();
        const int free = Scene.GetIndexTextureNotUsed();
        CObject3D* r = ModelizePointCloudSPLATS_PAK(c);
        SPLATS_TEXTURE_LIMIT = TEXCOO_ROWS;
        if (limit == 24) {
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(c->nVertices, 25);
            EXPECT_EQ(Scene.GetIndexTextureNotUsed(), free);
            ObjectPtr keep(c);
            continue;
        }
        ASSERT_NE(r, nullptr);
        ObjectPtr keep(r);
        EXPECT_EQ(r->nVertices, 5 * 25);
        EXPECT_EQ(r->Faces[0].nT, free);
        ReleaseSlot(free);
        UploadTextureDeferred.store(-1);
    }
}

TEST_F(Splats, BackgroundWall)
{
    // An empty scene: an empty "SPLATS" object; the cloud's tags become 1.
    ObjectPtr cloud = FlatCloud(5, 0.1f);
    ObjectPtr empty(ModelizePointCloudSPLATSBackground(cloud.get()));
    EXPECT_EQ(empty->nVertices, 0);
    EXPECT_STREQ(empty->Name, "SPLATS");
    EXPECT_EQ(cloud->Vertices[3].tag, 1);
    // A marker looking sideways at part of the wall from inside it gives splats of five vertices
    // and four faces, at most two a wall point.
    const RgbaPicture& pic = Picture();
    CMatrix side;
    side.Id();
    side.RotationDegre(0, 90, 0);
    side.Translation(0, 0, 0);
    Markers markers({side}, pic);
    ObjectPtr cloudBig = FlatCloud(11, 1.0f);
    ObjectPtr wall(ModelizePointCloudSPLATSBackground(cloudBig.get()));
    EXPECT_EQ(wall->nVertices % 5, 0);
    EXPECT_EQ(wall->nFaces, wall->nVertices / 5 * 4);
    EXPECT_LE(wall->nVertices, 5 * 2 * 96 * 256);
    EXPECT_GT(wall->nVertices, 0) << "the marker sees part of the wall";
    for (int j = 0; j < wall->nFaces; j++) ASSERT_EQ(wall->Faces[j].nT, markers.slots[0]);
}
