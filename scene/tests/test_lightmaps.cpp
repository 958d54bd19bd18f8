// Lightmaps of world objects: the fixed pages, page reductions, the upload of pending pages in
// block order, texel colours of one point light, chart densities, the reservation of numbers, the
// worker counts, and on the headless context a lit room with a box: serial, step-by-step and
// worker runs give the same pages, the pages read back from the atlases equal the computed ones,
// and the floor is darker inside the box's shadow.
#include <gtest/gtest.h>

#include "collision/bsplight.h"
#include "mesh/tests/cgalmeshes.h"
#include "render/vertexbuffer.h"
#include "scene/lightmapworkers.h"
#include "scene/tests/levels.h"
#include "scene/scenefile.h"
#include "scene/tests/scenedevice.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace levels;

namespace {

struct Lightmaps : SceneOnDevice {
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        Render.States.set(86, 1);  // keep the texels of every lightmap (Backup)
        z->LightmapSize = 16;
    }
    void TearDown() override {
        Render.ReleaseLightmaps();
        SceneOnDevice::TearDown();
    }
    void Light(int n, CVector p, float attenuation = 1.0f, float range = 50.0f) {
        Render.SetLightPoint(n, p, 1, 1, 1, attenuation, range);
        if (Render.NumberOfLights < n + 1) Render.NumberOfLights = n + 1;
    }
    static CLightmap* Record(int n) { return Render.LightmapList->Get(n); }
    // Texels of lightmap n as kept when it was patched.
    static std::vector<unsigned char> Kept(int n) {
        CLightmap* l = Record(n);
        const int w = l->Width * SIZE_LIGHTMAPS / 4;
        return std::vector<unsigned char>(l->Backup, l->Backup + (size_t)w * w * 4);
    }
    // RGB of lightmap n read back from its atlas texture.
    static std::vector<unsigned char> ReadBack(int n) {
        int side = 0;
        unsigned char* texels = ReadLightmapTexels(&Render, n, &side);
        std::vector<unsigned char> rgb;
        for (int t = 0; t < side * side; t++) rgb.insert(rgb.end(), texels + 4 * t, texels + 4 * t + 3);
        std::free(texels);
        return rgb;
    }
};

// A world object that takes lightmaps (smoothing mode 0; a new scene's objects are at 1, which
// takes none).
int AddLit(ZOR& z, CObject3D* o) {
    const int n = AddWorld(z, o);
    z.WorldSmoothing[n] = 0;
    return n;
}

// A flat quad w x h in the plane y = 0 facing -y, one chart, at the origin.
CObject3D* Plate(float w, float h, int kind) {
    std::vector<Tri> t;
    Quad(t, vmake(0, 0, 0), vmake(w, 0, 0), vmake(w, 0, h), vmake(0, 0, h), vmake(0, -1, 0));
    return Mesh(t, vmake(0, 0, 0), kind);
}

TEST_F(Lightmaps, FixedPagesHoldTheSceneColours) {
    z->InitLightmaps();
    EXPECT_EQ(z->NextLightmap, 8);
    ASSERT_EQ(Render.LightmapList->count, 8);
    const unsigned char expected[8][4] = {{25, 25, 25, 255}, {8, 8, 20, 255}, {127, 127, 0, 255}, {25, 25, 25, 255},
                                          {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int k = 0; k < 8; k++) {
        std::vector<unsigned char> page = Kept(k);
        ASSERT_EQ(page.size(), 16u * 16 * 4);
        for (size_t t = 0; t < page.size(); t += 4)
            ASSERT_EQ(std::memcmp(&page[t], expected[k], 4), 0) << "page " << k << " texel " << t / 4;
    }
}

TEST_F(Lightmaps, SizesOutsideTwoTo256AreRefused) {
    for (int size : {0, 1, 257, -4}) {
        z->LightmapSize = size;
        EXPECT_FALSE(z->CalculateLightmaps(0)) << size;
        EXPECT_FALSE(z->CalculateLightmaps(2)) << size;
    }
    z->LightmapSize = 2;
    EXPECT_TRUE(z->CalculateLightmaps(0));
}

TEST(LightmapPages, ReductionsKeepTheTexelsOnEveryKthRowAndColumn) {
    std::unique_ptr<ZOR> z(new ZOR);
    z->LightmapSize = 16;
    std::vector<unsigned char> page(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; i++)
        for (int c = 0; c < 4; c++) page[4 * i + c] = (unsigned char)(i + c);
    for (int k : {1, 2, 4}) {
        unsigned char* inPlace = k == 1 ? z->scale1(page.data()) : k == 2 ? z->scale2(page.data()) : z->scale4(page.data());
        EXPECT_EQ(inPlace, z->WorkBuffer);
        unsigned char* copy = k == 1 ? z->scale1mt(page.data()) : k == 2 ? z->scale2mt(page.data()) : z->scale4mt(page.data());
        const int m = 16 / k;
        for (int j = 0; j < m; j++)
            for (int i = 0; i < m; i++)
                for (int c = 0; c < 4; c++) {
                    const unsigned char want = (unsigned char)(16 * k * j + k * i + c);
                    ASSERT_EQ(inPlace[4 * (i + m * j) + c], want) << k;
                    ASSERT_EQ(copy[4 * (i + m * j) + c], want) << k;
                }
        std::free(copy);
    }
}

TEST_F(Lightmaps, UploadPatchesEachGroupInBlockOrder) {
    z->InitLightmaps();
    AddLit(*z, Plate(1, 1, 0));
    z->WorldLightmaps.resize(1);
    const int texels = 8 * 8;  // size code 2: half of 16
    for (int node = 0; node < 16 + 7; node++) {
        unsigned char* p = (unsigned char*)std::malloc(texels * 4);
        std::memset(p, node + 1, texels * 4);
        z->WorldLightmaps[0].Pending.push_back({2, p});
    }
    z->UploadLightmapWorldObjects();
    EXPECT_TRUE(z->WorldLightmaps[0].Pending.empty());
    ASSERT_EQ(Render.LightmapList->count, 8 + 16);  // the group of 7 is dropped
    for (int g = 0; g < 2; g++) {
        const int b = 8 + 8 * g;
        const int node[8] = {0, 7, 1, 2, 3, 4, 5, 6};  // b from node 0, b + 1 from node 7
        for (int k = 0; k < 8; k++) {
            EXPECT_EQ(Record(b + k)->Width, 2);
            EXPECT_EQ(Kept(b + k)[0], 8 * g + node[k] + 1) << "lightmap " << b + k;
        }
    }
}

TEST_F(Lightmaps, TexelColoursOfOnePointLight) {
    struct Case {
        const char* what;
        int kind;
        bool underwater;
        float distance;     // light above texel (0, 0) along the lit side's normal; 0: no light
        int page1, page2;   // red of texel (0, 0) in the pages of masks 1 and 2
    } cases[] = {
        {"C = 0.25 without base colour", 0, true, 4, 63, 0},
        {"C = 0.25 over an exterior ambient of 0.1", 2, false, 4, 89, 25},
        {"fade at distance 10 gives a third", 0, true, 10, 8, 0},
        {"nothing at the reach 12", 0, true, 12, 0, 0},
        {"nothing past the reach, whatever the range", 0, true, 20, 0, 0},
        {"no light: the base colour", 1, false, 0, 25, 25},
    };
    for (const Case& c : cases) {
        z->Clean();
        Render.NumberOfLights = 0;
        z->LightmapSize = 2;
        z->LightmapResolutionMode = 2;  // charts at full size
        z->InitLightmaps();
        CObject3D* o = Plate(1, 1, c.kind);
        if (c.underwater) std::strcpy(o->Name, "OLDUNDERWATER");
        const int n = AddLit(*z, o);
        o->Calculate();
        CVector* charts = o->CalculateLightmapCoordinates(1);
        const CVector P0 = charts[6 + 0];
        // The lit side: -normal for kind 0, +normal for the others (faces turned outwards).
        const CVector side = c.kind == 0 ? charts[6 + 3] : vscale(charts[6 + 3], -1);
        delete[] charts;
        for (int& s : o->LightSlots) s = -1;
        if (c.distance > 0) {
            Light(0, vadd(P0, vscale(side, c.distance)), 1.0f, 50.0f);
            o->LightSlots[0] = 0;
        }
        z->CreateLightmapWorldObject(n);
        const int b = o->Faces[0].nL;
        ASSERT_EQ(b, 8) << c.what;
        EXPECT_EQ(o->Faces[0].nLV, 9) << c.what;
        EXPECT_EQ(Kept(b)[0], c.page1) << c.what;
        EXPECT_EQ(Kept(b + 2)[0], c.page2) << c.what;
        EXPECT_EQ(Kept(b)[3], 255) << c.what;
        if (c.distance == 0) {
            const std::vector<unsigned char> dir = Kept(b + 1);
            for (size_t t = 0; t < dir.size(); t += 4)
                EXPECT_TRUE(dir[t] == 128 && dir[t + 1] == 128 && dir[t + 2] == 255 && dir[t + 3] == 128) << c.what;
        }
    }
}

TEST_F(Lightmaps, ChartDensityFollowsAreaAndResolutionMode) {
    struct Case {
        int mode, kind, cells;
    } cases[] = {{0, 0, 1}, {0, 2, 1}, {1, 0, 1}, {1, 2, 4}, {2, 0, 4}, {2, 2, 4}};
    for (const Case& c : cases) {
        z->Clean();
        z->LightmapSize = 16;
        z->LightmapResolutionMode = c.mode;
        z->InitLightmaps();
        const int n = AddLit(*z, Plate(2.5f, 2, c.kind));  // area 5
        z->WorldObjects[n]->Calculate();
        z->CreateLightmapWorldObject(n);
        ASSERT_EQ(Render.LightmapList->count, 16);
        EXPECT_EQ(Record(8)->Width, c.cells) << "mode " << c.mode << " kind " << c.kind;
        EXPECT_FLOAT_EQ(z->WorldObjects[n]->Vertices[0].coef, (float)c.cells);
    }
}

// Three quads meeting at a corner: three charts.
CObject3D* Corner() {
    std::vector<Tri> t;
    Quad(t, vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 0, 1), vmake(0, 0, 1), vmake(0, -1, 0));
    Quad(t, vmake(0, 0, 0), vmake(1, 0, 0), vmake(1, 1, 0), vmake(0, 1, 0), vmake(0, 0, -1));
    Quad(t, vmake(0, 0, 0), vmake(0, 0, 1), vmake(0, 1, 1), vmake(0, 1, 0), vmake(-1, 0, 0));
    return Mesh(t, vmake(0, 0, 0), 0);
}

TEST(LightmapReservation, ThreeChartsFromEightGetEightSixteenAndTwentyFour) {
    std::unique_ptr<ZOR> z(new ZOR);
    const int n = AddLit(*z, Corner());
    z->NextLightmap = 8;
    z->CreateLightmapWorldObject1(n);
    ASSERT_EQ((int)z->WorldLightmaps.size(), 1);
    EXPECT_EQ(z->WorldLightmaps[0].FirstLightmap, 8);
    EXPECT_EQ(z->WorldLightmaps[0].ChartCount, 3);
    EXPECT_EQ(z->NextLightmap, 32);
    z->CreateLightmapWorldObject2(0, n);
    EXPECT_EQ(z->WorldLightmaps[0].Charts, nullptr);
    EXPECT_EQ(z->WorldLightmaps[0].Pending.size(), 24u);
    EXPECT_EQ(z->WorldLightmaps[0].FirstLightmap, 32);
    CObject3D* o = z->WorldObjects[n];
    for (int f = 0; f < o->nFaces; f++) {
        EXPECT_EQ(o->Faces[f].nL, 8 * o->Faces[f].tag) << f;
        EXPECT_EQ(o->Faces[f].nLV, 8 * o->Faces[f].tag + 1) << f;
    }
    // The one-pass preparation numbers the same way.
    EXPECT_EQ(z->CreateLightmapWorldObject_precalc(8, n), 32);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].nL, 8 * o->Faces[f].tag) << f;
    // A smoothing-mode-1 object is reserved nothing and comes back without pages.
    z->WorldSmoothing[n] = 1;
    z->WorldLightmaps[0].Release();
    z->CreateLightmapWorldObject1(n);
    z->CreateLightmapWorldObject2(0, n);
    EXPECT_TRUE(z->WorldLightmaps[0].Pending.empty());
    EXPECT_EQ(z->NextLightmap, 32);    z->Clean();
}

TEST(LightmapWorkers, CountsFollowTheProcessorsUpToThirtyTwo) {
    struct Case {
        int processors;
        bool editor;
        int workers;
    } cases[] = {{40, false, 32}, {40, true, 32}, {20, true, 32}, {20, false, 20}, {1, false, 1}, {0, false, 1}, {12, true, 24}};
    for (const Case& c : cases) EXPECT_EQ(LightmapWorkerCount(c.processors, c.editor), c.workers) << c.processors;
}

// A room 20 x 10 x 20 with a box standing on its floor and a light above the box.
struct LitRoom : Lightmaps {
    const CVector light = vmake(10.5f, 2, 9.5f);
    void Build(int size = 16) {
        z->Clean();
        Render.NumberOfLights = 0;
        z->LightmapSize = size;
        z->LightmapResolutionMode = 2;
        z->BoxParameter = 100;  // the whole room within reach
        AddLit(*z, Room(vmake(0, 0, 0), vmake(20, 10, 20)));
        AddLit(*z, Solid(vmake(8, 6, 8), vmake(12, 10, 12)));
        Light(0, light, 0.2f, 100.0f);
        Prepare(*z);
        z->Boxes(-1);
    }
    // Every chart lightmap's kept texels, in number order.
    std::vector<std::vector<unsigned char>> Pages() {
        std::vector<std::vector<unsigned char>> out;
        for (int n = 8; n < Render.LightmapList->count; n++) out.push_back(Kept(n));
        return out;
    }
};

TEST_F(LitRoom, SerialStepAndWorkerRunsGiveTheSamePages) {
    Build();
    ASSERT_TRUE(z->CalculateLightmaps(0));
    const std::vector<std::vector<unsigned char>> serial = Pages();
    ASSERT_GT(serial.size(), 8u);
    for (int workers : {1, 3, 32}) {
        Build();
        ASSERT_TRUE(z->CalculateLightmaps(workers));
        EXPECT_TRUE(Pages() == serial) << workers << " workers";
    }
    Build();
    z->Init_CalculateLighting();
    int calls = 1;
    while (!z->Do_CalculateLighting()) calls++;
    EXPECT_EQ(calls, 1 + 2 * z->NbWorldObjects + 1);  // L + 2W + 1 with one light
    EXPECT_TRUE(Pages() == serial) << "step by step";
}

// What the buffer road leaves per world object: the lit copy's vertices and faces (positions,
// mappings, vertex indices, light masks, lightmap numbers) and the main buffer's vertex count.
std::vector<float> DrawnCopies(ZOR& z) {
    std::vector<float> out;
    for (int n = 0; n < z.NbWorldObjects; n++) {
        const CObject3D* d = z.WorldParts[n];
        out.push_back(d ? (float)d->nVertices : -1.0f);
        out.push_back(z.WorldBonesVB[n] ? (float)z.WorldBonesVB[n]->nVertices : -1.0f);
        for (int i = 0; d && i < d->nVertices; i++) {
            const CVertex& v = d->Vertices[i];
            out.insert(out.end(), {v.Stok.x, v.Stok.y, v.Stok.z, v.Map.x, v.Map.y, v.Map2.x, v.Map2.y});
        }
        for (int i = 0; d && i < d->nFaces; i++) {
            const CFace& f = d->Faces[i];
            out.insert(out.end(), {(float)f.v0, (float)f.v1, (float)f.v2, (float)f.tag, (float)f.nL, (float)f.nLV});
        }
    }
    return out;
}

// Shadows baked into the vertex colours' masks: the room's floor is cut along the box's shadow,
// and one worker, several or none leave the same copies and buffers.
TEST_F(LitRoom, BufferWorkersBakeTheSameCopiesAsTheSerialBuild) {
    auto run = [&](int workers) {
        Build();
        z->ShadowsInLightmap = 0;
        z->CalculeBSPLight(0, 1.0f, 1.0f);
        for (int n = 0; n < z->NbWorldObjects; n++) {
            CObject3D* o = z->WorldObjects[n];
            // The level meshes leave the second mapping unset; the cuts carry it over.
            for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map2.Init(0, 0);
            int* slots = o->LightSlots.data();
            slots[0] = 0;
            slots[1] = slots[2] = -1;
        }
        EXPECT_TRUE(z->CalculateWorldBuffers(workers)) << workers << " workers";
        EXPECT_EQ(z->BuildBuffersNow, 1);
        for (CGenerator* g : z->WorkerGenerators) EXPECT_EQ(g, nullptr);
        return DrawnCopies(*z);
    };
    const std::vector<float> serial = run(0);
    const CObject3D* room = z->WorldObjects[0];
    const CObject3D* drawn = z->WorldParts[0];
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(z->WorldBonesVB[0], nullptr);
    EXPECT_GT(drawn->nFaces, room->nFaces);  // cut along the shadow's outline
    int lit = 0, dark = 0;
    for (int f = 0; f < drawn->nFaces; f++) (drawn->Faces[f].tag & 1 ? lit : dark)++;
    EXPECT_GT(lit, 0);
    EXPECT_GT(dark, 0);
    for (int workers : {1, 3}) EXPECT_TRUE(run(workers) == serial) << workers << " workers";
}

TEST_F(LitRoom, PagesReadBackEqualTheirTexelsAndTheShadowIsDarker) {
    const int N = 64;  // texels of 0.32 units: the shadow's outline within about half a unit
    Build(N);
    ASSERT_TRUE(z->CalculateLightmaps(2));
    for (int n = 0; n < Render.LightmapList->count; n++) {
        const std::vector<unsigned char> kept = Kept(n), back = ReadBack(n);
        ASSERT_EQ(back.size(), kept.size() / 4 * 3);
        for (size_t t = 0; t < back.size() / 3; t++)
            for (int c = 0; c < 3; c++) ASSERT_EQ(back[3 * t + c], kept[4 * t + c]) << "lightmap " << n << " texel " << t;
    }
    // The floor chart of the room: its texels' world points against the segment to the light.
    CObject3D* room = z->WorldObjects[0];
    int floorFace = -1;
    for (int f = 0; f < room->nFaces && floorFace < 0; f++)
        if (room->Faces[f].Norm.y < -0.9f) floorFace = f;
    ASSERT_GE(floorFace, 0);
    CObject3D* probe = room->Duplicate2();
    CVector* charts = probe->CalculateLightmapCoordinates(1);
    const CVector* F = charts + 6 * probe->Faces[floorFace].tag;
    const CVector P0 = F[0], e1 = vsub(F[1], P0), e2 = vsub(F[2], P0);
    delete[] charts;
    DeleteSceneMesh(probe);
    const std::vector<unsigned char> page = Kept(room->Faces[floorFace].nL);
    const CVector lo = vmake(8, 6, 8), hi = vmake(12, 10, 12), m = vmake(0.25f, 0.25f, 0.25f);
    int shadowed = 0, lit = 0, darkest = 255, brightest = 0;
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            const CVector p = vadd(vadd(P0, vscale(e2, (float)y / (N - 1))), vadd(room->Coo, vscale(e1, (float)x / (N - 1))));
            if (p.x > 7.5f && p.x < 12.5f && p.z > 7.5f && p.z < 12.5f) continue;  // under the box
            const int r = page[4 * (N * y + x)];
            if (SegmentMeetsBox(light, p, vadd(lo, m), vsub(hi, m))) {
                shadowed++;
                brightest = std::max(brightest, r);
            } else if (!SegmentMeetsBox(light, p, vsub(lo, m), vadd(hi, m))) {
                lit++;
                darkest = std::min(darkest, r);
            }
        }
    EXPECT_GT(shadowed, 3);
    EXPECT_GT(lit, 20);
    EXPECT_EQ(brightest, 25);  // the interior colour alone
    EXPECT_GT(darkest, 25);
}

}  // namespace

namespace {

// The bytes a save of the scene writes (with its lighting).
std::string SavedScene(ZOR& z, int options, bool lightmapForm, const std::string& path) {
    EXPECT_TRUE(z.Save(path.c_str(), true, 0, lightmapForm, options));
    std::string s;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char b[65536];
        size_t n;
        while ((n = fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
        fclose(f);
    }
    return s;
}

// Where two byte strings first differ, -1 when they are equal.
long FirstDifference(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return (long)i;
    return a.size() == b.size() ? -1 : (long)n;
}

std::vector<unsigned char> RGBOf(const std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> rgb;
    for (size_t t = 0; t + 3 < rgba.size(); t += 4) rgb.insert(rgb.end(), &rgba[t], &rgba[t + 3]);
    return rgb;
}

}  // namespace

// Lightmaps 8, 9 and 10 of 4, 2 and 1 cells; the precalculated plate's faces name 8 and 9, so
// version 5 leaves 10 out of the device while version 3 (both packings) keeps every lightmap.
TEST_F(Lightmaps, SceneFileKeepsThemInOrder) {
    char dir[] = "/tmp/kestomar_lmXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/lm.zor";
    // Compact (0x40) and raw (0x20) records change on their first resave, as the plain form with
    // version 5 drops the colours of the unused lightmap: from the second resave on all are equal.
    struct Case {
        int options;
        bool lightmapForm;
        int version;
        bool lastKept;
    } cases[] = {{0, false, 5, false}, {0, true, 3, true}, {0x40, false, 3, true}, {0x20, true, 3, true}};
    z->AnimContainer = nullptr;  // the keyframes other tests leave in the edited scene's record
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << " version " << c.version);
        z->InitLightmaps();
        std::vector<std::vector<unsigned char>> pages;
        for (int code : {4, 2, 1}) {
            const int n = Render.CreateNewLightmap(code), e = 16 * code / 4;
            std::vector<unsigned char> rgba((size_t)e * e * 4);
            for (size_t t = 0; t < rgba.size(); t++) rgba[t] = (unsigned char)(t * 7 + n * 31);
            Render.PatchLightmap(n, rgba.data());
            pages.push_back(RGBOf(rgba));
        }
        ASSERT_EQ(Render.LightmapList->count, 11);
        const int w = AddLit(*z, Plate(2, 2, 0));
        z->WorldParts[w] = z->WorldObjects[w]->Duplicate2();
        for (int k = 0; k < z->WorldParts[w]->nFaces; k++) {
            z->WorldParts[w]->Faces[k].nLV = 8;
            z->WorldParts[w]->Faces[k].nL = 9;
        }
        // As a loaded precalculated world has them: drawn with its lighting, an object chosen.
        z->SuperRenderMode = 1;
        z->CurrentWorldObject = 0;
        const std::string first = SavedScene(*z, c.options, c.lightmapForm, path);
        EXPECT_EQ(SceneHeaderWord(z->FileHeader, 11), c.version);
        ASSERT_TRUE(z->Load("lm", first.data(), (int)first.size(), 0x4 | 0x400)) << z->loadError;
        ASSERT_EQ(Render.LightmapList->count, 11);
        EXPECT_EQ(Record(9)->Width, 2);
        EXPECT_TRUE(RGBOf(Kept(8)) == pages[0]);
        EXPECT_TRUE(RGBOf(Kept(9)) == pages[1]);
        EXPECT_EQ(Record(10)->Backup != nullptr, c.lastKept);
        if (c.lastKept) {
            EXPECT_TRUE(RGBOf(Kept(10)) == pages[2]);
        }
        const std::string second = SavedScene(*z, c.options, c.lightmapForm, path);
        if (c.lastKept && !c.options) {
            EXPECT_EQ(FirstDifference(second, first), -1);
        } else {
            ASSERT_TRUE(z->Load("lm", second.data(), (int)second.size(), 0x4 | 0x400)) << z->loadError;
            EXPECT_EQ(FirstDifference(SavedScene(*z, c.options, c.lightmapForm, path), second), -1);
        }
        // An import reads the block and leaves the device's lightmaps alone.
        z->ImportMode = 1;
        ASSERT_TRUE(z->Load("lm", first.data(), (int)first.size(), 0x4 | 0x400)) << z->loadError;
        z->ImportMode = 0;
        EXPECT_EQ(Render.LightmapList->count, 11);
        z->ResetWorldObjectsAndTextures();
    }
    unlink(path.c_str());
    rmdir(dir);
}

namespace {

// Curved world objects: a scanned bunny of 75,408 faces (an elephant or a pig under the sanitizers) and a sphere of the libcgal-demo archive
// lit by one light without shadows, their lightmaps read back as the drawing samples them (the
// page of each face's number at its coordinates, bilinear): a bounded number of charts, the light
// running on across the chart borders where the surface does (within two per cent of them the two
// sides differ by more than 12 levels: the scan's fine noise under the texels), and the sphere's
// texels as its true (radial) normal lights them. Each face's charting made one page set a face; a picture of the scan as lit goes
// into the scratch folder.
struct CurvedLit : Lightmaps, testing::WithParamInterface<const char*> {
    // Channel 0 of the lightmap of face f at lightmap coordinates m, bilinear over its texels.
    float Sample(const CFace& F, const CVector2& m) {
        CLightmap* l = Record(F.nL);
        const int w = l->Width * SIZE_LIGHTMAPS / 4;
        const float x = std::min((float)w - 1, std::max(0.0f, m.x * w - 0.5f)), y = std::min((float)w - 1, std::max(0.0f, m.y * w - 0.5f));
        const int x0 = (int)x, y0 = (int)y, x1 = std::min(w - 1, x0 + 1), y1 = std::min(w - 1, y0 + 1);
        const float fx = x - x0, fy = y - y0;
        auto at = [&](int i, int j) { return (float)l->Backup[4 * ((size_t)w * j + i)]; };
        return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x1, y0)) + fy * ((1 - fx) * at(x0, y1) + fx * at(x1, y1));
    }
    CObject3D* Lit(const char* name, float scale, CVector light) {
        z->Clean();
        Render.NumberOfLights = 0;
        z->LightmapSize = 128;  // texels of under a tenth of a unit: the light's change within one is small
        z->LightmapResolutionMode = 2;
        z->ShadowsInLightmap = 0;
        z->BoxParameter = 100;
        CObject3D* o = cgalmesh::Load(name);
        if (!o) return nullptr;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, scale);
        o->CalculateNormals(-1);
        o->Coo = vmake(0, 0, 0);
        o->Status = 0;  // lit on the side its faces face
        const int n = AddLit(*z, o);
        Light(0, light, 0.1f, 100.0f);
        Prepare(*z);
        z->Boxes(-1);
        z->WorldObjects[n]->LightSlots[0] = 0;
        return o;
    }
};

TEST_P(CurvedLit, ChartsAreFewAndTheLightRunsOnAcrossTheirBorders) {
    const CVector light = vmake(0, -12, -10);
    const char* name = GetParam();
    CObject3D* o = Lit(name, 10.0f, light);
    ASSERT_NE(o, nullptr);
    const int faces = o->nFaces;
    ASSERT_TRUE(z->CalculateLightmaps(3));
    o = z->WorldObjects[0];
    ASSERT_EQ(o->nFaces, faces);
    int charts = 0;
    for (int f = 0; f < o->nFaces; f++) charts = std::max(charts, (o->Faces[f].nL - 8) / 8 + 1);
    EXPECT_LT(charts, 400);
    EXPECT_EQ(Render.LightmapList->count, 8 + 8 * charts);

    // Across each edge between two charts, the two sides' light at the edge's middle.
    // The directed edges by their ends, sorted (a map's node for each was a large part of the
    // test's time); of edges with the same ends the last one counts.
    using Ends = std::array<float, 6>;
    std::vector<std::pair<Ends, int>> edges;
    auto corner = [&](int f, int k) -> const CVertex& { return o->Vertices[(&o->Faces[f].v0)[k]]; };
    int borders = 0, jumps = 0;
    float worst = 0;
    for (int f = 0; f < o->nFaces; f++)
        for (int k = 0; k < 3; k++) {
            const CVertex &a = corner(f, k), &b = corner(f, (k + 1) % 3);
            edges.push_back({{a.Stok.x, a.Stok.y, a.Stok.z, b.Stok.x, b.Stok.y, b.Stok.z}, 3 * f + k});
        }
    std::stable_sort(edges.begin(), edges.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (int f = 0; f < o->nFaces; f++)
        for (int k = 0; k < 3; k++) {
            const CVertex &a = corner(f, k), &b = corner(f, (k + 1) % 3);
            const Ends back = {b.Stok.x, b.Stok.y, b.Stok.z, a.Stok.x, a.Stok.y, a.Stok.z};
            const auto it = std::upper_bound(edges.begin(), edges.end(), back, [](const Ends& x, const auto& y) { return x < y.first; });
            if (it == edges.begin() || (it - 1)->first < back) continue;
            const int g = (it - 1)->second / 3, e = (it - 1)->second % 3;
            if (o->Faces[g].nL == o->Faces[f].nL || g < f) continue;
            // Across a crease the light changes at once.
            if (!(vdot(o->Faces[f].Norm, o->Faces[g].Norm) > std::cos(20.0f * (float)M_PI / 180.0f))) continue;
            CVector2 mine, theirs;
            const CVertex &c = corner(g, e), &d = corner(g, (e + 1) % 3);
            mine.Init(0.5f * (a.Map2.x + b.Map2.x), 0.5f * (a.Map2.y + b.Map2.y));
            theirs.Init(0.5f * (c.Map2.x + d.Map2.x), 0.5f * (c.Map2.y + d.Map2.y));
            const float jump = std::fabs(Sample(o->Faces[f], mine) - Sample(o->Faces[g], theirs));
            borders++;
            jumps += jump > 12;
            worst = std::max(worst, jump);
        }
    EXPECT_GT(borders, 0);
    EXPECT_LE(jumps, borders / 50) << "worst " << worst << " of " << borders;

    // Texels at the face centres against the light of the true surface.
    if (std::string(name) == "sphere") {
        float far = 0;
        int off = 0;
        CVector centre = vmake(0, 0, 0);
        for (int i = 0; i < o->nVertices; i++) centre = vadd(centre, o->Vertices[i].Calc);
        centre = vscale(centre, 1.0f / o->nVertices);
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            const CVector p = vscale(vadd(vadd(F.p0->Calc, F.p1->Calc), F.p2->Calc), 1.0f / 3);
            CVector n = vsub(p, centre);
            n.Normalise();
            const CVector v = vsub(light, p);
            const float delta = std::sqrt(vdot(v, v)), lambda = std::max(0.0f, vdot(v, n) / delta);
            const float expect = std::min(1.0f, 0.1f + lambda / (0.1f * delta)) * 255.0f;
            CVector2 m;
            m.Init((F.p0->Map2.x + F.p1->Map2.x + F.p2->Map2.x) / 3, (F.p0->Map2.y + F.p1->Map2.y + F.p2->Map2.y) / 3);
            const float d = std::fabs(Sample(F, m) - expect);
            far = std::max(far, d);
            off += d > 10;
        }
        EXPECT_LE(off, o->nFaces / 100) << "farthest " << far;
    }

    if (std::string(name) != "sphere") {
        // The scan seen along +z, its lit faces as the lightmaps light them (red channel).
        const int S = 400;
        std::vector<float> depth((size_t)S * S, 1e30f);
        std::vector<unsigned char> rgb((size_t)S * S * 3, 40);
        auto screen = [&](const CVector& p) { return vmake(S / 2 + p.x * S / 12, S / 2 + p.y * S / 12, p.z); };
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            const CVector A = screen(F.p0->Calc), B = screen(F.p1->Calc), C = screen(F.p2->Calc);
            const float area = (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x);
            if (std::fabs(area) < 1e-9f) continue;
            const int x0 = std::max(0, (int)std::min({A.x, B.x, C.x})), x1 = std::min(S - 1, (int)std::max({A.x, B.x, C.x}) + 1);
            const int y0 = std::max(0, (int)std::min({A.y, B.y, C.y})), y1 = std::min(S - 1, (int)std::max({A.y, B.y, C.y}) + 1);
            for (int y = y0; y <= y1; y++)
                for (int x = x0; x <= x1; x++) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    const float wa = ((B.x - px) * (C.y - py) - (B.y - py) * (C.x - px)) / area;
                    const float wb = ((C.x - px) * (A.y - py) - (C.y - py) * (A.x - px)) / area, wc = 1 - wa - wb;
                    if (wa < 0 || wb < 0 || wc < 0) continue;
                    const float zz = wa * A.z + wb * B.z + wc * C.z;
                    if (zz >= depth[(size_t)S * y + x]) continue;
                    depth[(size_t)S * y + x] = zz;
                    CVector2 m;
                    m.Init(wa * F.p0->Map2.x + wb * F.p1->Map2.x + wc * F.p2->Map2.x, wa * F.p0->Map2.y + wb * F.p1->Map2.y + wc * F.p2->Map2.y);
                    const unsigned char v = (unsigned char)std::min(255.0f, Sample(F, m));
                    for (int c = 0; c < 3; c++) rgb[3 * ((size_t)S * (S - 1 - y) + x) + c] = v;
                }
        }
        FILE* out = std::fopen((std::string(KESTOMAR_TEST_SCRATCH) + "/" + name + "_lightmaps.ppm").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fprintf(out, "P6\n%d %d\n255\n", S, S);
        std::fwrite(rgb.data(), 1, rgb.size(), out);
        std::fclose(out);
    }
}

// Each its own test; the address sanitizer takes the 5,558-face elephant for the bunny's 75,408
// faces, the thread sanitizer the 891-face pig (the bunny's bake there alone took 30 s, the
// elephant's 22 s on two cores): its workers share the charts of a curved object all the same.
#if defined(__SANITIZE_THREAD__)
constexpr const char* CURVED = "pig";
#else
const char* const CURVED = cgalmesh::SANITIZED ? "elephant" : "bunny00";
#endif
INSTANTIATE_TEST_SUITE_P(Meshes, CurvedLit, testing::Values(CURVED, "sphere"));

}  // namespace
