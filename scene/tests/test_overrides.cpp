// Material overrides (tags of a grouped buffer's groups, the twin drawn for shadow maps),
// calculation radii, tree centres and the memory estimates of the objects.
#include <gtest/gtest.h>

#include "animation/bones/tree.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"

#include <memory>
#include <random>
#include <vector>

namespace {

struct Overrides : ::testing::Test {
    ZOR& z = Scene;
    void SetUp() override { z.Clean(); }
    void TearDown() override {
        z.RenderDevice = nullptr;
        Render.LOD = 0;
        z.SameShaderForLOD = 1;
        z.Clean();
    }
    // A grouped buffer whose groups carry these texture numbers, selectors 99.
    static std::unique_ptr<CVertexBuffer> Groups(const std::vector<int>& textures) {
        std::unique_ptr<CVertexBuffer> vb(new CVertexBuffer);
        vb->Grouped = 1;
        for (int t : textures) {
            CIndicesSE* g = vb->Groups.InsertLast();
            g->Texture = (int16_t)t;
            g->Selector = 99;
        }
        return vb;
    }
    static std::vector<int> Selectors(const CVertexBuffer& vb) {
        std::vector<int> s;
        for (CElement<CIndicesSE>* g = vb.Groups.first; g; g = g->next) s.push_back(g->data.Selector);
        return s;
    }
    CObject3D* AddWorld(int nv, float radius) {
        CObject3D* o = new CObject3D;
        if (nv) o->Init(nv, 0);
        o->Radius = radius;
        z.WorldObjects[z.NbWorldObjects++] = o;
        return o;
    }
    CObject3D* AddAdded(float radius, int group) {
        CObject3D* o = new CObject3D;
        o->Radius = radius;
        o->Rare->ImpostorGroup = group;
        z.AddedObjects[z.NbAddedObjects++] = o;
        return o;
    }
};

}  // namespace

TEST_F(Overrides, MaterialObjectOnlyForANumberOfTheTable) {
    CObject3D obj, material;
    z.MaterialContexts[7] = &material;
    struct Case {
        int material;
        CObject3D* expected;
    } const cases[] = {{-1, &obj}, {-666, &obj}, {0, &obj}, {7, &material}, {8, &obj}, {4095, &obj},
                       {4096, &obj}, {70000, &obj}};
    for (const Case& c : cases) EXPECT_EQ(z.GetMaterialObject(&obj, c.material), c.expected) << c.material;
    z.MaterialContexts[7] = nullptr;
}

TEST_F(Overrides, RelativesTagTheGroupsInChainOrder) {
    CObject3D m5, m7;
    z.MaterialContexts[5] = &m5;
    z.MaterialContexts[7] = &m7;
    struct Case {
        std::vector<int> textures;
        int count;
        std::vector<int> out;        // entries 0 to count - 1
        std::vector<int> selectors;
    } const cases[] = {
        {{5, 3, 5, 7}, 4, {-1, 5, 5, 7}, {1, -1, 2, 3}},
        {{3, 4}, 1, {-1}, {-1, -1}},                 // no override: 1, every group -1
        {{-2, 7, 4095, 5000}, 2, {-1, 7}, {-1, 1, -1, -1}},  // numbers outside the table: none
        {{}, 1, {-1}, {}},
    };
    for (const Case& c : cases) {
        auto vb = Groups(c.textures);
        std::vector<int> out(c.textures.size() + 1, 1234);
        ASSERT_EQ(z.GetMaterialRelatives(vb.get(), out.data()), c.count);
        for (int k = 0; k < c.count; k++) EXPECT_EQ(out[k], c.out[k]);
        EXPECT_EQ(Selectors(*vb), c.selectors);
        z.Resetnfo(vb.get());
        EXPECT_EQ(Selectors(*vb), std::vector<int>(c.textures.size(), -1));
    }

    // A null buffer or one without groups: 1, out[0] = -1, nothing touched.
    int out[2] = {5, 5};
    EXPECT_EQ(z.GetMaterialRelatives(nullptr, out), 1);
    EXPECT_EQ(out[0], -1);
    z.Resetnfo(nullptr);
    auto flat = Groups({5});
    flat->Grouped = 0;
    EXPECT_EQ(z.GetMaterialRelatives(flat.get(), out), 1);
    z.Resetnfo(flat.get());
    EXPECT_EQ(Selectors(*flat), std::vector<int>{99});
    z.MaterialContexts[5] = z.MaterialContexts[7] = nullptr;
}

TEST_F(Overrides, TheTwinIsTaggedWhileTheDeviceDrawsTwins) {
    CObject3D m5;
    z.MaterialContexts[5] = &m5;
    auto vb = Groups({5, 1});
    auto twin = Groups({1, 5, 5});
    vb->LowDetail = twin.get();
    int out[4];
    struct Case {
        bool device, lod;
        unsigned char same;
        bool twinTagged;
    } const cases[] = {{true, true, 1, true}, {true, false, 1, false}, {true, true, 0, false},
                       {false, true, 1, false}};
    for (const Case& c : cases) {
        z.RenderDevice = c.device ? &Render : nullptr;
        Render.LOD = c.lod;
        z.SameShaderForLOD = c.same;
        for (auto* b : {vb.get(), twin.get()})
            for (CElement<CIndicesSE>* g = b->Groups.first; g; g = g->next) g->data.Selector = 99;
        EXPECT_EQ(z.GetMaterialRelatives(vb.get(), out), c.twinTagged ? 3 : 2);
        EXPECT_EQ(Selectors(*twin), c.twinTagged ? std::vector<int>({-1, 1, 2}) : std::vector<int>({99, 99, 99}));
        EXPECT_EQ(Selectors(*vb), c.twinTagged ? std::vector<int>({99, 99}) : std::vector<int>({1, -1}));
        z.Resetnfo(vb.get());
        EXPECT_EQ(Selectors(*(c.twinTagged ? twin : vb)), std::vector<int>((c.twinTagged ? 3 : 2), -1));
    }
    vb->LowDetail = nullptr;  // a buffer releases its twin with itself
    z.MaterialContexts[5] = nullptr;
}

// Over random buffers and overrides: out lists the overridden groups' materials in chain order,
// and the draw of entry k (the device's selector k) is exactly those groups.
TEST_F(Overrides, RelativesOverRandomBuffers) {
    std::mt19937 rng(7);
    std::vector<CObject3D> meshes(16);
    for (int round = 0; round < 200; round++) {
        for (int m = 0; m < 16; m++) z.MaterialContexts[m] = rng() % 3 == 0 ? &meshes[m] : nullptr;
        std::vector<int> textures(rng() % 12);
        for (int& t : textures) t = (int)(rng() % 20) - 2;
        auto vb = Groups(textures);
        std::vector<int> out(textures.size() + 1);
        int k = z.GetMaterialRelatives(vb.get(), out.data());
        int expected = 1;
        std::vector<int> sel = Selectors(*vb);
        for (size_t i = 0; i < textures.size(); i++) {
            bool over = textures[i] >= 0 && textures[i] < 16 && z.MaterialContexts[textures[i]];
            if (over) {
                EXPECT_EQ(sel[i], expected);
                EXPECT_EQ(out[expected], textures[i]);
                EXPECT_EQ(z.GetMaterialObject(nullptr, out[expected]), &meshes[textures[i]]);
                expected++;
            } else {
                EXPECT_EQ(sel[i], -1);
            }
        }
        EXPECT_EQ(k, expected);
        EXPECT_EQ(out[0], -1);
    }
    for (int m = 0; m < 16; m++) z.MaterialContexts[m] = nullptr;
}

TEST_F(Overrides, CalculationRadii) {
    AddWorld(0, 2.5f);
    CObject3D* unknown = AddWorld(2, -1.0f);
    unknown->Vertices[0].Stok.Init(3, 0, 4);
    unknown->Vertices[1].Stok.Init(1, 1, 1);
    AddAdded(1.0f, -1);
    AddAdded(4.0f, 0);    // group 0: added object 0's radius
    AddAdded(7.0f, 3);    // group 3: added object 3's radius
    AddAdded(9.0f, 3);    // its own group
    AddAdded(6.0f, 99);   // no added object 99: its own radius
    z.AddedObjects[5] = new CObject3D;  // a group naming an empty entry inside the count
    z.AddedObjects[5]->Radius = 8.0f;
    z.AddedObjects[5]->Rare->ImpostorGroup = 6;
    z.NbAddedObjects = 7;
    z.SetRadiusCalc();
    EXPECT_FLOAT_EQ(z.WorldObjects[0]->Rare->RadiusCalc, 2.5f);
    EXPECT_FLOAT_EQ(unknown->Rare->RadiusCalc, 5.0f);  // computed and kept
    EXPECT_FLOAT_EQ(unknown->Radius, 5.0f);
    const float expected[6] = {1.0f, 1.0f, 9.0f, 9.0f, 6.0f, 8.0f};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(z.AddedObjects[i]->Rare->RadiusCalc, expected[i]) << i;
}

TEST_F(Overrides, TreeCentresOfEveryWorldObject) {
    for (int i = 0; i < 3; i++) AddWorld(0, 1.0f);
    for (int i : {0, 2}) {
        CTree* t = new CTree;
        t->MakeEmpty();
        t->Root = new CNode(nullptr, 0);
        CNode* a = new CNode(t->Root, 1);
        t->Root->Add(a);
        t->Root->KeyTranslation[5].Init(3, 0, 0);
        a->KeyTranslation[5].Init(0, 3, 0);
        a->KeyTranslation[6].Init(0, 0, (float)-i - 1);
        t->KeyCentres[5].Init(9, 9, 9);
        z.WorldTrees[i] = t;
    }
    z.TreesCenters();
    for (int i : {0, 2}) {
        EXPECT_FLOAT_EQ(z.WorldTrees[i]->KeyCentres[5].x, 3.0f);  // the lower id on a tie
        EXPECT_FLOAT_EQ(z.WorldTrees[i]->KeyCentres[5].y, 0.0f);
        EXPECT_FLOAT_EQ(z.WorldTrees[i]->KeyCentres[6].z, (float)-i - 1);
    }
}

TEST_F(Overrides, ObjectsUsage) {
    double s[6] = {1, 2, 3, 4, 5, 6};
    z.GetObjectsUsage(s[0], s[1], s[2], s[3], s[4], s[5]);  // empty scene: unchanged
    for (int i = 0; i < 6; i++) EXPECT_EQ(s[i], i + 1);

    // Counts alone drive the estimates; the objects get no arrays (counts cleared before Clean).
    auto counts = [](CObject3D* o, int v, int f, int k) {
        o->nVertices = v;
        o->nFaces = f;
        o->nKeys = k;
    };
    CObject3D* w0 = AddWorld(0, 1);
    CObject3D* w1 = AddWorld(0, 1);
    counts(w0, 10, 4, 2);
    counts(w1, 10, 4, 2);
    z.WorldSmoothing[1] = 0;
    CObject3D* a0 = AddAdded(1, -1);
    counts(a0, 3, 1, 0);
    a0->Child2 = new CObject3D;
    counts(a0->Child2, 4, 2, 1);
    CObject3D* a1 = AddAdded(1, -1);
    counts(a1, 2, 0, 1);
    // A large morphing mesh: K x V x 24 is beyond 32-bit integers.
    CObject3D* big = AddAdded(1, -1);
    counts(big, 2000000, 0, 1024);
    double u[6] = {0, 0, 0, 0, 0, 0};
    z.GetObjectsUsage(u[0], u[1], u[2], u[3], u[4], u[5]);
    EXPECT_EQ(u[0], 2 * 2072.0);                           // 10 x 108 + 4 x 128 + 2 x 10 x 24
    EXPECT_EQ(u[1], 452.0 + 264.0 + 2000000.0 * 108 + 1024.0 * 2000000 * 24);
    EXPECT_EQ(u[2], 848.0 + 488.0);                        // smoothing: keys counted; else 44 bytes a vertex
    EXPECT_EQ(u[3], 108.0 + 112.0 + 2000000.0 * 32 + 1024.0 * 2000000 * 24);
    EXPECT_EQ(u[4], 784.0);                                // the second mesh
    EXPECT_EQ(u[5], 452.0);                                // the added mesh that has one
    for (CObject3D* o : {w0, w1, a0, a0->Child2, a1, big}) counts(o, 0, 0, 0);
}
