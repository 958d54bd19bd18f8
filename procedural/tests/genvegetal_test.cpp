// Plants: the random source, generation (seeds, clones, bounds of file values), drawing, and a
// scene's plants through saving, loading, scaling, deleting and cleaning.
#include "procedural/genvegetal.h"

#include "mesh/object3d.h"
#include "procedural/reliefmesh.h"
#include "render/tests/renderdevice.h"
#include "render/vertexbuffer.h"
#include "scene/deletion.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

GTEST_TEST(PlantRandom, TableSeedsAndAngleDraws) {
    const int first[10] = {13716, 19932, 25452, 2741, 4954, 6813, 2862, 10396, 15460, 20615};
    for (int i = 0; i < 10; i++) EXPECT_EQ(FILE_random_values[i], first[i]);
    EXPECT_EQ(FILE_random_values[999], 29986);
    EXPECT_EQ(SIZE_random_values, 4000);
    for (int v : FILE_random_values) ASSERT_TRUE(v >= 0 && v <= 32767);
    EXPECT_EQ(hazard.count, 1000);
    // Seeds: negative ones take the non-negative remainder (they indexed before the table).
    const struct {
        int seed, current;
    } seeds[] = {{0, 0}, {3, 3}, {2003, 3}, {-1, 999}, {-1000, 0}, {-1001, 999}, {-2147483647 - 1, 352}};
    for (const auto& c : seeds) {
        hazard.init(c.seed);
        EXPECT_EQ(hazard.current, c.current) << c.seed;
    }
    // getRand steps by one, an angle draw by ten, and lies in -a..a-1.
    hazard.init(998);
    EXPECT_EQ(hazard.getRand(), FILE_random_values[998]);
    EXPECT_EQ(hazard.current, 999);
    EXPECT_EQ(hazard.getRand(), 29986);
    EXPECT_EQ(hazard.current, 0);
    hazard.init(0);
    EXPECT_EQ(hazard.getRand(5), 13716 % 10 - 5);
    EXPECT_EQ(hazard.current, 10);
    for (int a : {1, 5, 30}) {
        hazard.init(0);
        for (int i = 0; i < 300; i++) {
            const int d = hazard.getRand(a);
            ASSERT_TRUE(d >= -a && d <= a - 1) << a;
        }
    }
}

namespace {

// A plant record of 18 words: levels, ratio, length ratio, radius ratio, density, leaf size,
// sides, angle range, start fraction, size, foliage level, strand factor, six extras.
struct Record {
    int32_t w[18] = {};
    Record(int levels, float density, float leaf, float angle, int foliage, float size) {
        float* f = reinterpret_cast<float*>(w);
        w[0] = levels;
        f[1] = 0.5f;
        f[2] = 0.6f;
        f[3] = 0.05f;
        f[4] = density;
        f[5] = leaf;
        f[6] = 8;
        f[7] = angle;
        f[8] = 0.3f;
        f[9] = size;
        w[10] = foliage;
        f[11] = 0;
    }
    float size() const { return reinterpret_cast<const float*>(w)[9]; }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(w); }
};

// A plant generated from a record with its own parameter set, released at the end.
struct Grown {
    CVegetal v;
    std::unique_ptr<CVegetalParams> params;
    Grown(const Record& r, int seed, int variant, int mode = 0, int metaball = 0) {
        v.Init();
        v.Device = &Render;
        v.MetaballTrunk = metaball;
        v.setMode(mode);
        params.reset(VegetalParams(r.bytes()));
        v.gen(params.get(), r.size(), seed, variant);
    }
    ~Grown() { v.clean(); }
};

// Positions of every vertex of a level, in order.
std::vector<float> Positions(const CObject3D* o) {
    std::vector<float> p;
    for (int i = 0; o && i < o->nVertices; i++) {
        p.push_back(o->Vertices[i].Stok.x);
        p.push_back(o->Vertices[i].Stok.y);
        p.push_back(o->Vertices[i].Stok.z);
    }
    return p;
}

struct Plants : RenderDeviceTest {
    void SetUp() override {
        RenderDeviceTest::SetUp();
        ProceduralHooks();
    }
    // The plant drawn from 8 units in front, its world matrix a translation to its position; the
    // window's pixels.
    static std::vector<unsigned char> DrawnPlant(CVegetal& v) {
        BeginWindowFrame();
        CMatrix view;
        view.Id();
        view.View(vmake(0, -1.5f, -8), vmake(0, 0, 1), 0.0f);
        Render.Focal = 200.0f;
        Render.Near = 0.5f;
        Render.Far = 100.0f;
        Render.SetProjection();
        Render.LoadViewMatrix(view);
        CMatrix world;
        world.Id();
        world.Translation(v.position);
        Render.LoadWorldMatrix(world);
        v.draw(vmake(0, -1.5f, -8), vmake(-25, -20, -25));
        Render.END();
        return gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    }
};

}  // namespace

TEST_F(Plants, SeedsDecideTheShapeAndEveryLevelIsBuilt) {
    const Record r(2, 0.4f, 0.3f, 30, 2, 3.0f);
    Grown a(r, 3, 0), b(r, 3, 0), c(r, 6, 0);
    for (int l = 0; l <= 2; l++) {
        ASSERT_NE(a.v.Levels[l], nullptr) << l;
        EXPECT_GT(a.v.Levels[l]->nFaces, 0) << l;
        EXPECT_NE(a.v.Buffers[l], nullptr) << l;
        EXPECT_EQ(Positions(a.v.Levels[l]), Positions(b.v.Levels[l])) << l;
    }
    EXPECT_NE(Positions(a.v.Levels[2]), Positions(c.v.Levels[2]));
    EXPECT_EQ(a.v.Levels[3], nullptr);
    // Totals and bounds: the trunk grows up (-Y) from the origin to about its length.
    int faces = 0;
    for (int l = 0; l <= 2; l++) faces += a.v.Levels[l]->nFaces;
    EXPECT_EQ(a.v.nFaces, faces);
    EXPECT_LT(a.v.plant_min.y, -2.5f);
    EXPECT_LE(a.v.plant_min.y, a.v.leaf_min.y);
    EXPECT_GE(a.v.plant_max.y, a.v.leaf_max.y);
}

GTEST_TEST(PlantClones, EqualGenerationValuesAndSizeShare) {
    // One word of the record changed at a time: the strand factor and the extras do not count.
    const struct {
        int word;
        bool shared;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false},
                 {7, false}, {8, false}, {10, false}, {11, true}, {12, true}, {17, true}};
    const Record base(2, 0.4f, 0.3f, 30, 2, 3.0f);
    std::unique_ptr<CVegetalParams> a(VegetalParams(base.bytes()));
    for (const auto& c : cases) {
        Record r = base;
        if (c.word == 0 || c.word == 10) r.w[c.word] += 1;
        else reinterpret_cast<float*>(r.w)[c.word] += 1;
        std::unique_ptr<CVegetalParams> b(VegetalParams(r.bytes()));
        EXPECT_EQ(CVegetal::isClone(a.get(), 3.0f, b.get(), 3.0f), c.shared) << c.word;
    }
    EXPECT_TRUE(CVegetal::isClone(a.get(), 3.0f, a.get(), 3.0f));
    EXPECT_FALSE(CVegetal::isClone(a.get(), 3.0f, a.get(), 3.5f));
}

TEST_F(Plants, CleaningACloneLeavesItsSourceDrawable) {
    const Record r(1, 0.4f, 0.3f, 30, 1, 2.0f);
    Grown source(r, 0, 0);
    source.v.setTex(7, 7, 8, 8, 8);
    CVegetal copy;
    copy.Init();
    copy.setTex(1, 1, 1, 1, 1);
    copy.position = vmake(4, 0, 0);
    CVegetalParams params = *source.params;
    copy.clone(&params, &source.v);
    EXPECT_EQ(copy.Buffers[1], source.v.Buffers[1]);
    EXPECT_EQ(copy.Textures[2], 8);
    EXPECT_EQ(copy.RecordTextures[2], 1);
    EXPECT_FLOAT_EQ(copy.position.x, 4.0f);
    copy.clean();
    EXPECT_EQ(copy.Clone, 0);
    EXPECT_EQ(copy.Buffers[1], nullptr);
    ASSERT_NE(source.v.Buffers[1], nullptr);
    EXPECT_GT(source.v.Levels[1]->nFaces, 0);
}

TEST_F(Plants, FileValuesOutsideTheDialogsBoundsAreBounded) {
    // An angle range below 5 grows as 5 (0 divided by zero in the angle draws); levels and the
    // first foliage level above 4 grow as 4 (the growth is exponential in them).
    struct Case {
        Record odd, plain;
    } const cases[] = {
        {Record(1, 0.4f, 0.3f, 0, 1, 2.0f), Record(1, 0.4f, 0.3f, 5, 1, 2.0f)},
        {Record(1, 0.4f, 0.3f, -40, 1, 2.0f), Record(1, 0.4f, 0.3f, 5, 1, 2.0f)},
        {Record(9, 0.0f, 0.3f, 20, 9, 1.0f), Record(4, 0.0f, 0.3f, 20, 4, 1.0f)},
    };
    for (const Case& c : cases) {
        Grown odd(c.odd, 0, 0), plain(c.plain, 0, 0);
        for (int l = 0; l < VEGETAL_LEVELS; l++)
            EXPECT_EQ(Positions(odd.v.Levels[l]), Positions(plain.v.Levels[l])) << l;
    }
    // A range near the int limit draws without overflowing twice the range.
    Grown huge(Record(1, 0.4f, 0.3f, 1.9e9f, 1, 2.0f), 0, 0);
    EXPECT_GT(huge.v.nFaces, 0);
}

TEST_F(Plants, LevelZeroIsOneLeafPairAtTheMiddleOfTheTrunk) {
    Grown g(Record(0, 0.4f, 0.5f, 20, 0, 4.0f), 0, 0);
    const CObject3D* o = g.v.Levels[0];
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->nFaces, 4);
    EXPECT_EQ(o->nVertices, 8);
    for (int i = 0; i < o->nVertices; i++) EXPECT_NEAR(o->Vertices[i].Stok.y, -2.0f, 0.51f);
    EXPECT_NEAR(g.v.leaf_min.y + g.v.leaf_max.y, -4.0f, 1e-3f);
}

TEST_F(Plants, CoarseVariantAndMetaballTrunkKeepTheSkeleton) {
    // Density below 0.5: each twig carries only its end leaf, which both variants place alike.
    const Record r(2, 0.3f, 0.3f, 30, 2, 3.0f);
    Grown fine(r, 9, 0), coarse(r, 9, 1);
    EXPECT_EQ(Positions(fine.v.Levels[2]), Positions(coarse.v.Levels[2]));
    ASSERT_NE(coarse.v.Levels[1], nullptr);  // no geometry at the last branch level, no buffer
    EXPECT_EQ(coarse.v.Levels[1]->nFaces, 0);
    EXPECT_EQ(coarse.v.Buffers[1], nullptr);
    // A metaball trunk (its shape draws too) leaves the leaves where they were; the strand
    // factor changes the branches only.
    Record stranded = r;
    reinterpret_cast<float*>(stranded.w)[11] = 0.2f;
    Grown meta(r, 9, 1, 0, 1), strands(stranded, 9, 1, 0, 1);
    EXPECT_EQ(Positions(meta.v.Levels[2]), Positions(fine.v.Levels[2]));
    EXPECT_EQ(Positions(strands.v.Levels[2]), Positions(fine.v.Levels[2]));
    ASSERT_NE(meta.v.Levels[0], nullptr);
    EXPECT_GT(meta.v.Levels[0]->nFaces, 0);
    for (int i = 0; i < meta.v.Levels[0]->nVertices; i++) ASSERT_LT(meta.v.Levels[0]->Vertices[i].Stok.y, 0.5f);
}

TEST_F(Plants, SwayWeightsRunFromTheBaseToTheTop) {
    Grown g(Record(1, 0.4f, 0.3f, 30, 1, 3.0f), 0, 0, 1);
    float lo = 1e9f, hi = -1e9f, wTop = -1, wBase = -1;
    for (int l = 0; l <= 1; l++)
        for (int i = 0; i < g.v.Levels[l]->nVertices; i++) {
            const CVertex& v = g.v.Levels[l]->Vertices[i];
            EXPECT_NEAR(v.Diffuse.r + v.Diffuse.g, 1.0f, 1e-6f);
            if (v.Stok.y < lo) lo = v.Stok.y, wTop = v.Diffuse.r;
            if (v.Stok.y > hi) hi = v.Stok.y, wBase = v.Diffuse.r;
        }
    EXPECT_FLOAT_EQ(wTop, SMALLF);
    EXPECT_FLOAT_EQ(wBase, 1 - SMALLF);
}

namespace {

int Covered(const std::vector<unsigned char>& p) {
    int n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] || p[i + 1] || p[i + 2];
    return n;
}

}  // namespace

TEST_F(Plants, SwayingAtZeroDistortionDrawsAsStatic) {
    // One white opaque texture for the bark, one for the leaves whose left half is see-through.
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    const unsigned char half[16] = {255, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 255, 255};
    Render.CreateTexture(0, 2, 2, white, 2, 2, 1);
    Render.CreateTexture(1, 2, 2, half, 2, 2, 1);
    const Record r(1, 0.4f, 0.6f, 30, 1, 3.0f);
    Grown still(r, 0, 0, 0), sway(r, 0, 0, 1);
    for (Grown* g : {&still, &sway}) g->v.setTex(0, 1, 1, 1, 1);
    const std::vector<unsigned char> a = DrawnPlant(still.v);
    sway.v.setDistort(0, 0, 0);
    const std::vector<unsigned char> b = DrawnPlant(sway.v);
    EXPECT_GT(Covered(a), 200);
    EXPECT_EQ(a, b);
    // Leaning the top moves pixels; only leaves: fewer covered, none of the trunk.
    sway.v.setDistort(0, 0, 20);
    EXPECT_NE(DrawnPlant(sway.v), a);
    still.v.LastLevelOnly = 1;
    EXPECT_LT(Covered(DrawnPlant(still.v)), Covered(a));
    EXPECT_NE(_gen_vegetal_effect_tronc, nullptr);
    EXPECT_NE(_gen_vegetal_effect_feuilles_blend, nullptr);
}

namespace {

// Appends a plant placement to the scene from its record, as the plant dialog's callers do.
void AddPlant(ZOR& z, const Record& r, CVector at, int texture) {
    const int p = z.NbVegetals++;
    z.VegetalRecords[p] = (unsigned char*)malloc(VEGETAL_RECORD_BYTES);
    memcpy(z.VegetalRecords[p], r.bytes(), VEGETAL_RECORD_BYTES);
    CVegetalParams* params = VegetalParams(r.bytes());
    for (int k = 0; k < 2; k++) {
        CVegetal* v = new CVegetal;
        v->Init();
        v->Device = z.RenderDevice;
        v->MetaballTrunk = 0;
        v->setTex(texture, texture, texture, texture, texture);
        v->gen(params, r.size(), 3 * p, k);
        v->position = at;
        z.Vegetals[p][k] = v;
    }
}

std::string Slurp(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

TEST_F(Plants, SceneSavedLoadedScaledDeletedAndCleaned) {
    ZOR& z = Scene;
    z.RenderDevice = &Render;
    const Record a(1, 0.4f, 0.3f, 30, 1, 2.0f), b(2, 0.2f, 0.3f, 20, 2, 2.5f);
    AddPlant(z, a, vmake(0, 0, 0), 3);
    AddPlant(z, a, vmake(5, 0, 0), 4);  // equal to the first: a clone once loaded
    AddPlant(z, b, vmake(-5, 0, 2), 5);
    ASSERT_TRUE(z.Save("plants.zor", false, 0, false, 0));
    const std::string bytes = Slurp("plants.zor");
    ASSERT_TRUE(z.Load("plants.zor", bytes.data(), (int)bytes.size(), 0x4 | 0x400)) << z.loadError;
    ASSERT_EQ(z.NbVegetals, 3);
    EXPECT_EQ(z.Vegetals[1][0]->Clone, 1);
    EXPECT_EQ(z.Vegetals[1][0]->Buffers[0], z.Vegetals[0][0]->Buffers[0]);
    EXPECT_EQ(z.Vegetals[1][0]->Textures[0], 3);  // drawn with its source's textures
    EXPECT_EQ(z.Vegetals[1][0]->RecordTextures[0], 4);
    EXPECT_EQ(z.Vegetals[2][0]->Clone, 0);
    // Scaled by 2: plants regenerated at their new size, the clone kept, positions doubled.
    const float before = z.Vegetals[2][0]->plant_min.y;
    FullSceneScaling(1.0f, 2, 2, 2, 0, 0);
    ASSERT_EQ(z.NbVegetals, 3);
    EXPECT_EQ(z.Vegetals[1][0]->Clone, 1);
    EXPECT_FLOAT_EQ(z.Vegetals[1][1]->position.x, 10.0f);
    EXPECT_EQ(z.Vegetals[1][1]->RecordTextures[0], 4);
    EXPECT_LT(z.Vegetals[2][0]->plant_min.y, 1.5f * before);
    // Deleting the source: its clone takes the meshes over and stays drawable.
    CVertexBuffer* shared = z.Vegetals[0][0]->Buffers[0];
    z.CurrentWorldObject = 0;
    DeleteVegetal();
    ASSERT_EQ(z.NbVegetals, 2);
    int heir = -1;
    for (int p = 0; p < 2; p++)
        if (z.Vegetals[p][0]->Buffers[0] == shared) heir = p;
    ASSERT_GE(heir, 0);
    EXPECT_EQ(z.Vegetals[heir][0]->Clone, 0);
    EXPECT_EQ(z.Vegetals[heir][1]->Clone, 0);
    z.Clean();
    EXPECT_EQ(z.NbVegetals, 0);
    z.RenderDevice = nullptr;
}
