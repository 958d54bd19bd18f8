// ERL volume files: the writer's box, rays, cleaning and colours.
#include "iofixtures.h"

#include <algorithm>

#include "io/erl.h"
#include "io/exportfile.h"
#include "io/readers.h"
#include "mesh/vecops.h"
#include "procedural/tests/isocheck.h"

#include "scene/zor.h"

using namespace iofix;

namespace {

std::vector<std::string>& Shown = ShownLines();

struct ErlFile {
    std::string magic;
    int R = 0;
    float lo[3], hi[3];
    std::vector<std::vector<std::pair<int, int>>> rays;  // per ray (height step, colour)
};

ErlFile ReadErl(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ErlFile f;
    size_t at = 0;
    auto u16 = [&]() {
        uint16_t v = 0;
        if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
        at += 2;
        return (int)v;
    };
    f.magic = b.substr(0, 13);
    at = 13;
    std::memcpy(&f.R, b.data() + at, 4);
    std::memcpy(f.lo, b.data() + at + 4, 12);
    std::memcpy(f.hi, b.data() + at + 16, 12);
    at += 28;
    for (int r = 0; r < f.R * f.R; r++) {
        std::vector<std::pair<int, int>> ray;
        const int n = u16();
        for (int k = 0; k < n; k++) {
            const int z = u16();
            ray.emplace_back(z, u16());
        }
        f.rays.push_back(ray);
    }
    EXPECT_EQ(at, b.size());
    return f;
}

// A closed box of half size h at (cx, cy, cz), as the scene's world object.
CObject3D* Box(float h, float cz = 0.0f) {
    CObject3D* o = new CObject3D;
    o->Cube(1, 1, 1);
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p.Init(p.x > 0 ? h : -h, p.y > 0 ? h : -h, (p.z > 0 ? h : -h) + cz);
        o->Vertices[i].Map.Init(0, 0);
    }
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].nT = 0;
    o->CalculateNormals(-1);
    return o;
}

struct ErlExport : ::testing::Test {
    ShowRecorder recorder;
    void SetUp() override { Scene.Clean(); }
    void TearDown() override { Scene.Clean(); }
};

TEST_F(ErlExport, ClosedBoxAndOverlaps) {
    Scene.WorldObjects[Scene.NbWorldObjects++] = Box(1.0f);
    const int R = 12;  // no ray runs along a side of the box
    ASSERT_TRUE(DUMP_ERL("box.erl", R));
    ErlFile f = ReadErl("box.erl");
    EXPECT_EQ(f.magic, "ERLv1.2(c)QVX");
    ASSERT_EQ(f.R, R);
    for (int a = 0; a < 3; a++) {
        EXPECT_NEAR(f.lo[a], -1.2f, 1e-5f);
        EXPECT_NEAR(f.hi[a], 1.2f, 1e-5f);
    }
    // Ray (5, 5) runs near the middle: an entry and an exit; the corner rays miss.
    const auto& middle = f.rays[5 * R + 5];
    ASSERT_EQ(middle.size(), 2u);
    EXPECT_EQ(middle[0].first, (int)(0.2f / 2.4f * (R - 1)));
    EXPECT_EQ(middle[1].first, (int)(2.2f / 2.4f * (R - 1)));
    EXPECT_EQ(middle[0].second, 0xFFFF);  // no texture in slot 0
    EXPECT_TRUE(f.rays[0].empty());
    // Every ray has whole entry/exit pairs.
    for (const auto& ray : f.rays) EXPECT_EQ(ray.size() % 2, 0u);

    // A second box overlapping the first higher up: entry, entry, exit, exit cleaned to the
    // lower entry and the upper exit.
    Scene.WorldObjects[Scene.NbWorldObjects++] = Box(1.0f, 0.5f);
    ASSERT_TRUE(DUMP_ERL("two.erl", R));
    f = ReadErl("two.erl");
    const auto& both = f.rays[5 * R + 5];
    ASSERT_EQ(both.size(), 2u);
    const float lo = f.lo[2], hi = f.hi[2];
    EXPECT_EQ(both[0].first, (int)((-1.0f - lo) * (R - 1) / (hi - lo)));
    EXPECT_EQ(both[1].first, (int)((1.5f - lo) * (R - 1) / (hi - lo)));
}

// A stack of 9,000 flat triangles facing up and down in turn: every one is a crossing the
// cleaning keeps, more than a ray's 8,192. The first 8,192 in face order lie below z = 82, the
// rest from z = 100 up; only the first are written.
TEST_F(ErlExport, CrossingsPastTheRayTableAreDropped) {
    const int N = 9000;
    CObject3D* o = new CObject3D;
    o->Init(3 * N, N);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 3 * N);
    for (int k = 0; k < N; k++) {
        const float z = k < ERL_CROSSINGS ? 0.01f * k : 100.0f + 0.01f * (k - ERL_CROSSINGS);
        o->Vertices[3 * k].Stok.Init(-1, -1, z);
        o->Vertices[3 * k + 1].Stok.Init(1, -1, z);
        o->Vertices[3 * k + 2].Stok.Init(0, 1, z);
        if (k % 2) o->Faces[k].Init(3 * k, 3 * k + 2, 3 * k + 1);
        else o->Faces[k].Init(3 * k, 3 * k + 1, 3 * k + 2);
        o->Faces[k].nT = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    Scene.WorldObjects[Scene.NbWorldObjects++] = o;
    const int R = 5;  // the middle ray (2, 2) runs through the triangles' inside
    ASSERT_TRUE(DUMP_ERL("stack.erl", R));
    const ErlFile f = ReadErl("stack.erl");
    ASSERT_EQ(f.R, R);
    const float lo = f.lo[2], hi = f.hi[2];
    const int lowest = (int)((0.0f - lo) * (R - 1) / (hi - lo));
    const int kept = (int)((0.01f * (ERL_CROSSINGS - 1) - lo) * (R - 1) / (hi - lo));
    ASSERT_LT(kept, (int)((100.0f - lo) * (R - 1) / (hi - lo)));  // the dropped ones would show
    const auto& middle = f.rays[2 * R + 2];
    ASSERT_EQ(middle.size(), (size_t)ERL_CROSSINGS);
    EXPECT_EQ(middle.front().first, lowest);
    EXPECT_EQ(middle.back().first, kept);
    for (const auto& ray : f.rays) EXPECT_LE(ray.size(), (size_t)ERL_CROSSINGS);
}

TEST_F(ErlExport, ColoursAndRefusals) {
    CObject3D* o = Box(1.0f);
    Scene.WorldObjects[Scene.NbWorldObjects++] = o;
    o->Calculate();
    InfoTexture& t = Scene.Textures[3];
    t.used = 1;
    t.width = t.height = 64;
    t.pixels = static_cast<unsigned char*>(std::malloc(64 * 64 * 4));
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            unsigned char* p = t.pixels + 4 * (x + 64 * y);
            p[0] = (unsigned char)(x * 4), p[1] = (unsigned char)(y * 4), p[2] = 0x50, p[3] = 255;
        }
    // All three corners at (-0.25, 0.5): column 48, row 32.
    o->Faces[0].nT = 3;
    for (int v : {o->Faces[0].v0, o->Faces[0].v1, o->Faces[0].v2}) o->Vertices[v].Map.Init(-0.25f, 0.5f);
    const CVector centre = vscale(vadd(vadd(o->Faces[0].p0->Calc, o->Faces[0].p1->Calc), o->Faces[0].p2->Calc), 1.0f / 3);
    EXPECT_EQ(FaceColor(o, 0, centre), ((48 * 4) >> 4) << 8 | ((32 * 4) >> 4) << 4 | 5);
    o->Faces[1].nT = 7;  // an empty slot
    EXPECT_EQ(FaceColor(o, 1, centre), 0xFFFF);

    Shown.clear();
    EXPECT_FALSE(DUMP_ERL("low.erl", 1));
    EXPECT_FALSE(std::filesystem::exists("low.erl"));
    ASSERT_EQ(Shown.size(), 1u);
    Scene.Clean();
    Shown.clear();
    EXPECT_FALSE(DUMP_ERL("empty.erl", 16));
    EXPECT_FALSE(std::filesystem::exists("empty.erl"));
    ASSERT_EQ(Shown.size(), 1u);

    const CVector2 s = MapSph(0, 0, 1);
    EXPECT_FLOAT_EQ(s.x, 0.0f);
    EXPECT_FLOAT_EQ(s.y, 0.5f);
}

// Writes an ERL file of the given version from per-ray crossing heights (colour 0xF00).
void WriteErl(const std::string& path, const char* magic, int R, const std::vector<std::vector<int>>& rays) {
    std::string b(magic, 13);
    b.append(reinterpret_cast<const char*>(&R), 4);
    const float box[6] = {0, 0, 0, 1, 1, 1};
    b.append(reinterpret_cast<const char*>(box), 24);
    auto u16 = [&](int v) { b += (char)(v & 255), b += (char)(v >> 8); };
    for (int r = 0; r < R * R; r++) {
        const std::vector<int>& z = rays[(size_t)r];
        u16((int)z.size());
        for (size_t k = 0; k < z.size(); k++) {
            u16(z[k]);
            if (magic[6] == '2') u16(0xF00);
            if (magic[6] == '0') {
                u16(0);
                if (k == 0) b += '\0';
            }
        }
    }
    std::ofstream(path, std::ios::binary) << b;
}

TEST_F(ErlExport, SmoothingOfOneVoxel) {
    // One filled voxel of a 9-voxel volume: its own value (centre weight 5 of the kernel's sum)
    // and its neighbours'. The windows of the last three indices of an axis end R - 3 - i past
    // them, so a voxel in the far corner reaches no output at all; one in the near corner counts
    // as fully as one inside.
    const int R = 9;
    auto at = [](int x, int y, int z) { return (size_t)(z * R + y) * R + x; };
    const struct {
        int voxel[3];
        int output[3];
        int low, high;  // expected value range at the output
        bool alone;     // the volume's only non-zero value
    } cases[] = {
        {{4, 4, 4}, {4, 4, 4}, 18, 18, false},
        {{4, 4, 4}, {5, 4, 4}, 1, 17, false},
        {{4, 4, 4}, {8, 4, 4}, 0, 0, false},
        {{0, 0, 0}, {0, 0, 0}, 18, 18, false},
        {{5, 4, 4}, {5, 4, 4}, 18, 18, false},
        {{6, 4, 4}, {6, 4, 4}, 18, 18, false},   // window of 6 ends at offset 0
        {{7, 4, 4}, {6, 4, 4}, 0, 0, false},     // ... so its neighbour past it is not seen
        {{7, 4, 4}, {7, 4, 4}, 0, 0, false},     // window of 7 ends at offset -1
        {{8, 8, 8}, {8, 8, 8}, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "voxel " << c.voxel[0] << " " << c.voxel[1] << " " << c.voxel[2]
                                        << " output " << c.output[0] << " " << c.output[1] << " " << c.output[2]);
        std::vector<unsigned char> filled(R * R * R, 0), out(R * R * R, 77);
        filled[at(c.voxel[0], c.voxel[1], c.voxel[2])] = 255;
        ERLSmooth(filled.data(), R, out.data());
        const int v = out[at(c.output[0], c.output[1], c.output[2])];
        EXPECT_GE(v, c.low);
        EXPECT_LE(v, c.high);
        if (c.alone) EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0);
        else EXPECT_EQ(std::count(out.begin(), out.end(), 77), 0) << "every output written";
    }
}

TEST_F(ErlExport, ReaderRebuildsAClosedMesh) {
    // The box written at 64 rays (its margin, a tenth of the box, holds the reader's 3-voxel
    // softening) and read back: a closed mesh inside the file's box.
    Scene.WorldObjects[Scene.NbWorldObjects++] = Box(1.0f);
    ASSERT_TRUE(DUMP_ERL("box.erl", 64));
    Scene.Clean();
    CObject3D* o = LOAD_ERL("box.erl");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ERL_REZ, 64);
    ASSERT_GT(o->nFaces, 0);
    EXPECT_EQ(isocheck::closedOriented(*o), "");
    // Centred on its origin, placed near the box's centre, about the box's size, textured.
    CVector lo = vmake(1e9f, 1e9f, 1e9f), hi = vmake(-1e9f, -1e9f, -1e9f), mean = vmake(0, 0, 0);
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        ASSERT_FALSE(p.isNan());
        lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        mean = vadd(mean, p);
    }
    EXPECT_NEAR(mean.x / o->nVertices, 0.0f, 1e-3f);
    EXPECT_NEAR(hi.x - lo.x, 2.0f, 0.4f);
    EXPECT_NEAR(hi.z - lo.z, 2.0f, 0.4f);
    // Centred on the box across the rays (each voxel on its ray, 2.4 / 63 apart); along them the
    // writer's whole depths put it up to a voxel low.
    EXPECT_NEAR(o->Coo.x + (lo.x + hi.x) / 2, 0.0f, 0.005f);
    EXPECT_NEAR(o->Coo.y + (lo.y + hi.y) / 2, 0.0f, 0.005f);
    const float along = o->Coo.z + (lo.z + hi.z) / 2;
    EXPECT_LE(along, 0.005f);
    EXPECT_GE(along, -2.4f / 63 - 0.005f);
    const int slot = o->Faces[0].nT;
    EXPECT_TRUE(Scene.Textures[slot].used);
    EXPECT_GT(Scene.Textures[slot].width, 0);
    o->Free();
    delete o;

    // Through the import front end.
    Shown.clear();
    ASSERT_TRUE(PreLoadImport("box.erl"));
    EXPECT_STREQ(getSubStringAt(0), "Object ERL(resolution:64)");
    Import.Free();
    Loaded = false;
}

TEST_F(ErlExport, ReaderVersionsAndDamage) {
    const int R = 8;
    std::vector<std::vector<int>> rays((size_t)(R * R));
    for (int x = 2; x < 6; x++)
        for (int y = 2; y < 6; y++) rays[(size_t)(x * R + y)] = {2, 6};
    rays[0] = {3};          // one crossing: nothing filled
    rays[1] = {4, 4};       // equal heights: nothing filled
    rays[2] = {1, 99, 5};   // a height past R is R - 1; the odd last one fills nothing
    for (const char* magic : {ERL_MAGIC_10, ERL_MAGIC_11, ERL_MAGIC_12}) {
        SCOPED_TRACE(magic);
        Scene.Clean();
        WriteErl("v.erl", magic, R, rays);
        CObject3D* o = LOAD_ERL("v.erl");
        ASSERT_NE(o, nullptr);
        EXPECT_GT(o->nFaces, 0);
        const bool textured = magic[6] == '2';
        EXPECT_EQ(o->Faces[0].nT == 0 && !Scene.Textures[0].used, !textured);
        o->Free();
        delete o;
    }
    // Damaged headers and truncated rays give no object.
    WriteErl("v.erl", ERL_MAGIC_12, R, rays);
    std::ifstream in("v.erl", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t n : {(size_t)0, (size_t)40, (size_t)50, whole.size() - 1}) {
        std::ofstream("cut.erl", std::ios::binary) << whole.substr(0, n);
        EXPECT_EQ(LOAD_ERL("cut.erl"), nullptr) << n;
    }
    std::string big = whole;
    const int32_t huge = 513;
    std::memcpy(&big[13], &huge, 4);
    std::ofstream("big.erl", std::ios::binary) << big;
    EXPECT_EQ(LOAD_ERL("big.erl"), nullptr);
    EXPECT_EQ(LOAD_ERL("missing.erl"), nullptr);
    Shown.clear();
    EXPECT_FALSE(PreLoadImport("big.erl"));
    EXPECT_EQ(Shown, std::vector<std::string>{"Error: File invalid."});
}

// Rays past the reader's table of 8,192 crossings: what follows is read and dropped, and the next
// rays are read in step. The rays of one block lead with 8,190 or 8,192 crossings that fill
// nothing (equal heights) and end with a pair that fills; another block always fills.
TEST_F(ErlExport, ReaderDropsCrossingsPastTheRayTable) {
    const int R = 8;
    auto faces = [&](int lead) {
        std::vector<std::vector<int>> rays((size_t)(R * R));
        for (int x = 1; x < 4; x++)
            for (int y = 1; y < 4; y++)
                if (lead >= 0) {
                    std::vector<int>& ray = rays[(size_t)(x * R + y)];
                    ray.assign((size_t)lead, 0);
                    ray.insert(ray.end(), {2, 6});
                }
        for (int x = 5; x < 7; x++)
            for (int y = 5; y < 7; y++) rays[(size_t)(x * R + y)] = {2, 6};
        Scene.Clean();
        WriteErl("long.erl", ERL_MAGIC_12, R, rays);
        CObject3D* o = LOAD_ERL("long.erl");
        EXPECT_NE(o, nullptr);
        if (!o) return -1;
        const int n = o->nFaces;
        o->Free();
        delete o;
        return n;
    };
    const int other = faces(-1);  // the first block empty
    EXPECT_GT(other, 0);
    EXPECT_GT(faces(ERL_CROSSINGS - 2), other);
    EXPECT_EQ(faces(ERL_CROSSINGS), other);
}

}  // namespace
