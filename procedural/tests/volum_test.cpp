#include "cmake/test_paths.h"
#include "procedural/volum.h"
#include "procedural/tests/isocheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern const char* const kestomar_test_scratch_dir;

static const double PI = 3.14159265358979;

// The sanitizer builds sample the large volumes more coarsely.
static const float COARSE = KESTOMAR_SANITIZED ? 2.0f : 1.0f;

struct Built {
    CVolum v;
    int cells = 0;
};

static void build(CVolum& v, std::vector<unsigned char>& d, int n, float level, float step)
{
    v.SetVolum(d.data(), n);
    v.SetEquipotentielle(level, 0.0f);
    v.step = step;
    v.Init();
    v.Calculate();
}

// A ball of radius r (voxels) as a linear ramp: 255 at the centre side, crossing 128 at r.
static std::vector<unsigned char> ballVolume(int n, float cx, float cy, float cz, float r)
{
    std::vector<unsigned char> d((size_t)n * n * n);
    for (int z = 0; z < n; z++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) {
                const float dd = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz));
                const float v = 128.0f + (r - dd) * 20.0f;
                d[(size_t)x + (size_t)n * (y + (size_t)n * z)] = (unsigned char)std::fmin(255.0f, std::fmax(0.0f, v));
            }
    return d;
}

GTEST_TEST(Volum, BallVolumeCloseToTheSphere)
{
    const int n = 40;
    std::vector<unsigned char> d = ballVolume(n, 19.3f, 18.7f, 19.9f, 12.0f);
    for (float step : {1.0f, 2.0f}) {
        CVolum v;
        build(v, d, n, 128.5f, step);
        CObject3D& o = v.Object;
        ASSERT_GT(o.nFaces, 100);
        EXPECT_STREQ(o.Name, "Volum");
        EXPECT_EQ(isocheck::closedOriented(o), "") << step;
        // 128.5 lies 0.025 voxel inside r.
        const double r = 12.0 - 0.025, exact = 4.0 / 3.0 * PI * r * r * r;
        EXPECT_NEAR(isocheck::signedVolume(o), exact, 0.02 * exact) << step;
        for (int i = 0; i < o.nVertices; i++) {
            const CVector& p = o.Vertices[i].Stok;
            const float dd = std::sqrt((p.x - 19.3f) * (p.x - 19.3f) + (p.y - 18.7f) * (p.y - 18.7f) + (p.z - 19.9f) * (p.z - 19.9f));
            ASSERT_NEAR(dd, r, 0.1);  // bytes of a ramp of 20 a voxel, interpolated
        }
        v.Free();
    }
}

// Levels equal to byte values put grid corners exactly on the level: such a corner counted as
// neither side and its faces were left out, and corners met from cells far apart in the scan
// got several vertices; both opened the surface.
GTEST_TEST(Volum, ByteLevelsKeepTheBallClosed)
{
    const int n = 32;
    std::vector<unsigned char> d = ballVolume(n, 15.5f, 15.3f, 16.0f, 8.0f);
    for (float level : {128.0f, 100.0f, 155.0f, 200.0f}) {
        CVolum v;
        build(v, d, n, level, 1.0f);
        ASSERT_GT(v.Object.nFaces, 100) << level;
        EXPECT_EQ(isocheck::closedOriented(v.Object), "") << level;
        for (int j = 0; j < v.Object.nFaces; j++) ASSERT_FALSE(isocheck::degenerate(v.Object.Faces[j])) << level;
        EXPECT_GT(isocheck::signedVolume(v.Object), 0.0) << level;
        v.Free();
    }
}

GTEST_TEST(Volum, SmallestGridAndBadInput)
{
    // n = 3, step 1: one cell, samples at voxels 0 and 1.
    std::vector<unsigned char> d(27, 0);
    d[0] = 255;
    CVolum v;
    build(v, d, 3, 100.0f, 1.0f);
    EXPECT_EQ(v.nCells, 1);
    EXPECT_EQ(v.Object.nFaces, 1);  // the corner's tetrahedron: one triangle
    // Its normal points away from the voxel above the level (toward +x+y+z).
    const CFace& f = v.Object.Faces[0];
    CVector a = v.Object.Vertices[f.v0].Stok, b = v.Object.Vertices[f.v1].Stok, c = v.Object.Vertices[f.v2].Stok;
    CVector nrm;
    nrm.cross(CVector{c.x - a.x, c.y - a.y, c.z - a.z}, CVector{b.x - a.x, b.y - a.y, b.z - a.z});
    EXPECT_GT(nrm.x + nrm.y + nrm.z, 0.0f);
    v.Free();
    // A step of 0 or below, n below 3, no voxels, a grid of more samples than are made (a step of
    // 1/1000 over this volume asked for 4 GB of them, 1e-30 for a side past an int): an empty mesh.
    const struct {
        int n;
        float step;
        bool data;
    } bad[] = {{3, 0.0f, true}, {3, -1.0f, true}, {2, 1.0f, true},    {0, 1.0f, true},
               {3, 1.0f, false}, {3, 1e-3f, true}, {3, 1e-30f, true}};
    for (auto& b : bad) {
        CVolum w;
        w.SetVolum(b.data ? d.data() : nullptr, b.n);
        w.SetEquipotentielle(100.0f, 0.0f);
        w.step = b.step;
        w.Init();
        EXPECT_EQ(w.Calculate(), 0);
        EXPECT_EQ(w.Object.nFaces, 0);
    }
    // A step that does not divide n - 2: the last partial layer is left out.
    std::vector<unsigned char> e(10 * 10 * 10, 0);
    CVolum w;
    build(w, e, 10, 1.0f, 3.0f);
    EXPECT_EQ(w.nCells, 8);
}

GTEST_TEST(Volum, SingleVoxelAndChecker)
{
    // One voxel of 255 in a zero volume at level 128: a small closed surface around it.
    std::vector<unsigned char> d(8 * 8 * 8, 0);
    d[4 + 8 * (3 + 8 * 4)] = 255;
    CVolum v;
    build(v, d, 8, 128.0f + 0.5f, 1.0f);
    EXPECT_EQ(isocheck::closedOriented(v.Object), "");
    EXPECT_GT(isocheck::signedVolume(v.Object), 0.0);
    v.Free();
    // A checkerboard makes more crossings than grid cells: the arrays grow.
    const int n = 24;
    std::vector<unsigned char> c((size_t)n * n * n);
    for (int z = 0; z < n; z++)
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++) c[(size_t)x + n * (y + (size_t)n * z)] = ((x + y + z) & 1) && x > 0 && y > 0 && z > 0 && x < n - 2 && y < n - 2 && z < n - 2 ? 255 : 0;
    CVolum w;
    build(w, c, n, 100.5f, 1.0f);
    EXPECT_GT(w.Object.nVertices, w.nCells);
    EXPECT_EQ(isocheck::closedOriented(w.Object), "");
    w.Free();
}

// With vectors all pointing one way (+z), a polygon is kept when its first triangle's
// (v1 - v0) x (v2 - v0) has a negative part along them: the faces looking up stay.
GTEST_TEST(Volum, VectorFilterDropsFacesFacingAway)
{
    const int n = 20;
    std::vector<unsigned char> d = ballVolume(n, 9.5f, 9.2f, 9.7f, 5.0f);
    std::vector<CVector> vec((size_t)n * n * n, CVector{0, 0, 1});
    CVolum all, some;
    build(all, d, n, 128.5f, 1.0f);
    some.SetVolum(d.data(), vec.data(), n);
    some.SetEquipotentielle(128.5f, 0.0f);
    some.step = 1.0f;
    some.Init();
    some.Calculate();
    EXPECT_GT(some.Object.nFaces, 0);
    EXPECT_LT(some.Object.nFaces, all.Object.nFaces);
    // Every kept face's cross product (v1 - v0) x (v2 - v0) points down, the mesh normal (the
    // opposite) up; the second triangle of a quad follows its first, nearly.
    for (int i = 0; i < some.Object.nFaces; i++) {
        const CFace& f = some.Object.Faces[i];
        CVector a = some.Object.Vertices[f.v0].Stok, b = some.Object.Vertices[f.v1].Stok, c = some.Object.Vertices[f.v2].Stok;
        CVector m;
        m.cross(CVector{b.x - a.x, b.y - a.y, b.z - a.z}, CVector{c.x - a.x, c.y - a.y, c.z - a.z});
        ASSERT_LT(m.z, 0.5f * m.Norme()) << i;
    }
}

// Smooth random volumes: sums of Gaussian bumps, seeded.
GTEST_TEST(Volum, SmoothRandomVolumesAreClosed)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const int n = 32;
    for (int trial = 0; trial < 8; trial++) {
        std::vector<float> f((size_t)n * n * n, 0.0f);
        const int bumps = 1 + (int)(u(rng) * 12);
        for (int b = 0; b < bumps; b++) {
            const float cx = 4 + u(rng) * 24, cy = 4 + u(rng) * 24, cz = 4 + u(rng) * 24, s = 2 + u(rng) * 4,
                        a = (u(rng) < 0.2f ? -1.0f : 1.0f) * (100 + u(rng) * 155);
            for (int z = 0; z < n; z++)
                for (int y = 0; y < n; y++)
                    for (int x = 0; x < n; x++) {
                        const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
                        f[(size_t)x + n * (y + (size_t)n * z)] += a * std::exp(-d2 / (2 * s * s));
                    }
        }
        std::vector<unsigned char> d(f.size());
        for (size_t i = 0; i < f.size(); i++) d[i] = (unsigned char)std::fmin(255.0f, std::fmax(0.0f, f[i]));
        // Zero the border so the surface closes inside the volume.
        for (int z = 0; z < n; z++)
            for (int y = 0; y < n; y++)
                for (int x = 0; x < n; x++)
                    if (x == 0 || y == 0 || z == 0 || x >= n - 2 || y >= n - 2 || z >= n - 2) d[(size_t)x + n * (y + (size_t)n * z)] = 0;
        // Not a multiple of 1/8: no interpolated corner value lies on the level.
        const float level = 20.3f + (float)(int)(u(rng) * 200);
        for (float step : {1.0f, 1.5f}) {
            CVolum v;
            build(v, d, n, level, step);
            ASSERT_EQ(isocheck::closedOriented(v.Object), "") << trial << " " << step;
            if (v.Object.nFaces) {
                ASSERT_GT(isocheck::signedVolume(v.Object), 0.0);
            }
            v.Free();
        }
    }
}

// Reads an INR volume of libcgal-demo's data (header of 256-byte blocks ending "##}\n").
static bool readInr(const std::string& member, bool gz, std::vector<char>& out, int dim[3], std::string& type)
{
    const std::string archive = "/usr/share/doc/libcgal-dev/data.tar.gz";
    const std::string cmd = "tar -xzOf " + archive + " --occurrence " + member + (gz ? " | gzip -dc" : "");
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    char buf[1 << 16];
    size_t k;
    while ((k = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + k);
    pclose(p);
    const std::string text(out.begin(), out.begin() + std::min<size_t>(out.size(), 4096));
    const size_t end = text.find("##}\n");
    if (end == std::string::npos) return false;
    for (int a = 0; a < 3; a++) {
        const std::string key = std::string(1, "XYZ"[a]) + "DIM=";
        dim[a] = std::atoi(text.c_str() + text.find(key) + key.size());
    }
    type = text.substr(text.find("TYPE=") + 5, text.find('\n', text.find("TYPE=")) - text.find("TYPE=") - 5);
    out.erase(out.begin(), out.begin() + (long)(end + 4));
    return true;
}

// Pads a volume into the corner of a cube of side max(dim) + 2 (zeros around it).
static std::vector<unsigned char> cube(const unsigned char* src, const int dim[3], int& n)
{
    n = std::max(dim[0], std::max(dim[1], dim[2])) + 2;
    std::vector<unsigned char> d((size_t)n * n * n, 0);
    for (int z = 0; z < dim[2]; z++)
        for (int y = 0; y < dim[1]; y++)
            std::memcpy(&d[(size_t)n * (y + (size_t)n * z)], src + (size_t)dim[0] * (y + (size_t)dim[1] * z), (size_t)dim[0]);
    return d;
}

GTEST_TEST(Volum, SkullAtLevel29)
{
    std::vector<char> raw;
    int dim[3];
    std::string type;
    ASSERT_TRUE(readInr("data/images/skull_2.9.inr", false, raw, dim, type));
    ASSERT_EQ(type, "float");
    ASSERT_EQ(raw.size(), (size_t)dim[0] * dim[1] * dim[2] * 4);
    std::vector<float> f((size_t)dim[0] * dim[1] * dim[2]);
    std::memcpy(f.data(), raw.data(), raw.size());
    float mx = 0;
    for (float x : f) mx = std::fmax(mx, x);
    std::vector<unsigned char> b(f.size());
    for (size_t i = 0; i < f.size(); i++) b[i] = (unsigned char)std::fmin(255.0f, std::fmax(0.0f, f[i] * 255.0f / mx + 0.5f));
    int n;
    std::vector<unsigned char> d = cube(b.data(), dim, n);
    // 2.9 on the float scale, between byte values and on one.
    const float between = std::floor(2.9f * 255.0f / mx) + 0.5f;
    for (float level : {between, between - 0.5f}) {
        CVolum v;
        build(v, d, n, level, COARSE);
        EXPECT_GT(v.Object.nFaces, 1000) << level;
        EXPECT_EQ(isocheck::closedOriented(v.Object), "") << level;
        EXPECT_GT(isocheck::signedVolume(v.Object), 0.0) << level;
        v.Free();
    }
}

GTEST_TEST(Volum, Liver)
{
    std::vector<char> raw;
    int dim[3];
    std::string type;
    ASSERT_TRUE(readInr("data/images/liver.inr.gz", true, raw, dim, type));
    ASSERT_EQ(dim[0], 438);
    ASSERT_EQ(dim[1], 353);
    ASSERT_EQ(dim[2], 165);
    ASSERT_EQ(raw.size(), (size_t)438 * 353 * 165);
    int n;
    std::vector<unsigned char> d = cube((const unsigned char*)raw.data(), dim, n);
    raw.clear();
    raw.shrink_to_fit();
    // Step 3 keeps the test quick (the benchmark runs step 1).
    CVolum v;
    build(v, d, n, 0.5f, 3.0f * COARSE);
    EXPECT_GT(v.Object.nFaces, 1000);
    EXPECT_EQ(isocheck::closedOriented(v.Object), "");
    EXPECT_GT(isocheck::signedVolume(v.Object), 0.0);
    v.Free();
}

// FNV-1a over the mesh's counts, vertex position bits and face indices.
static uint64_t meshDigest(const CObject3D& o)
{
    uint64_t h = 1469598103934665603ULL;
    auto eat = [&](const void* p, size_t k) {
        for (size_t i = 0; i < k; i++) h = (h ^ ((const unsigned char*)p)[i]) * 1099511628211ULL;
    };
    eat(&o.nVertices, sizeof o.nVertices);
    eat(&o.nFaces, sizeof o.nFaces);
    for (int i = 0; i < o.nVertices; i++) {
        const float p[3] = {o.Vertices[i].Stok.x, o.Vertices[i].Stok.y, o.Vertices[i].Stok.z};
        eat(p, sizeof p);
    }
    for (int i = 0; i < o.nFaces; i++) {
        const int f[3] = {o.Faces[i].v0, o.Faces[i].v1, o.Faces[i].v2};
        eat(f, sizeof f);
    }
    return h;
}

// The meshes of seeded rough volumes (noise over a smooth ramp; integer levels put corners exactly
// on the level) match the digests of the vertex sharing by a scan of the newest vertices, which
// the indexed search replaced: same vertices, faces and order. (The integer levels' digests were
// taken again when a corner on the level came to count with the corners below it.)
GTEST_TEST(Volum, SameMeshesAsTheScanningVertexSearch)
{
    struct Case {
        uint32_t seed;
        int n;
        float level, step;
        bool vectors;
        uint64_t digest;
    };
    const Case cases[] = {
        {1, 20, 128.0f, 1.0f, false, 0xc3a6f10cb46582b6ULL}, {2, 20, 100.5f, 1.0f, false, 0xc9c6334cb6d3fca6ULL},
        {3, 24, 128.0f, 1.5f, false, 0x6e1fe5f39e5eee04ULL}, {4, 24, 90.25f, 0.7f, false, 0x2411c5fd8bf2850aULL},
        {5, 20, 128.0f, 1.0f, true, 0x76d392bac53e0861ULL},  {6, 24, 140.3f, 2.0f, true, 0x7285249e501a9159ULL},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(c.seed);
        std::vector<unsigned char> d((size_t)c.n * c.n * c.n);
        std::vector<CVector> vec(d.size());
        for (int z = 0; z < c.n; z++)
            for (int y = 0; y < c.n; y++)
                for (int x = 0; x < c.n; x++) {
                    const size_t i = (size_t)x + (size_t)c.n * (y + (size_t)c.n * z);
                    const int ramp = 8 * (x + y) - 6 * z + 60;
                    d[i] = (unsigned char)std::min(255, std::max(0, ramp + (int)(rng() % 121) - 60));
                    vec[i] = CVector{(float)((int)(rng() % 3) - 1), (float)((int)(rng() % 3) - 1), 1.0f};
                }
        CVolum v;
        v.SetVolum(d.data(), c.vectors ? vec.data() : nullptr, c.n);
        v.SetEquipotentielle(c.level, 0.0f);
        v.step = c.step;
        v.Init();
        v.Calculate();
        ASSERT_GT(v.Object.nFaces, 100) << c.seed;
        EXPECT_EQ(meshDigest(v.Object), c.digest) << c.seed;
    }
}
