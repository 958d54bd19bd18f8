// The whole-scene scaling keywords run as macro lines on scenes built in memory: the world objects
// scaled in the scene's axes with their placement baked, the added objects, markers, stored
// positions, lights and animation tracks, the words kept from the last line, the refused
// non-numbers and the mapping factor.
#include "editor/meshkeywords.h"

#include "animation/bones/animclass.h"
#include "core/framestate.h"
#include "editor/tests/memoryscene.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/scaling.h"
#include "editor/tests/savedhooks.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace memoryscene;

struct ScalingKeywords : ::testing::Test {
    std::unique_ptr<anim_class> anim{new anim_class()};
    anim_class* savedAnim = Scene.AnimContainer;
    C3DAPIBASE* savedDevice = Scene.RenderDevice;
    std::unique_ptr<C3DAPIBASE> device{new C3DAPIBASE};
    void SetUp() override
    {
        Clear();
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
        std::fill(std::begin(WorldObjectSelected), std::end(WorldObjectSelected), 0);
        SCALING_FACTOR = SCALING_FACTORX = SCALING_FACTORY = SCALING_FACTORZ = 1;
        tag_preserve2 = tag_preserve3 = 0;
        ANIM_AllocateTracks(anim.get(), 4);
        anim->frame = 3;
        Scene.AnimContainer = anim.get();
        device->NumberOfLights = 0;
        Scene.RenderDevice = device.get();
    }
    void TearDown() override
    {
        Clear();
        for (int i = 0; i < 8; i++)
            for (AddedTransform*& t : Scene.AddedTransforms[i]) {
                delete t;
                t = nullptr;
            }
        ANIM_ReleaseTracks(anim.get());
        Scene.AnimContainer = savedAnim;
        Scene.RenderDevice = savedDevice;
        SCALING_FACTOR = SCALING_FACTORX = SCALING_FACTORY = SCALING_FACTORZ = 1;
        tag_preserve2 = tag_preserve3 = 0;
    }
    static std::vector<CVector> seen(CObject3D* o) { return Seen(o); }
    static float farthest(const std::vector<CVector>& a, const std::vector<CVector>& b) { return Farthest(a, b); }
    static std::vector<CVector> times(std::vector<CVector> p, float f)
    {
        for (CVector& v : p) v = vscale(v, f);
        return p;
    }
    // The camera and object tracks and the values beside them.
    std::vector<float> tracks() const
    {
        std::vector<float> t;
        auto add = [&t](const CVector& v) { t.insert(t.end(), {v.x, v.y, v.z}); };
        for (int f = 0; f <= 3; f++) {
            add(anim->cameraKeys[f]);
            add(anim->targetKeys[f]);
            add(anim->decalKeys[f]);
            t.push_back(anim->zoomKeys[f]);
            add(anim->positionKeys[0][f]);
            add(anim->positionAddedKeys[0][f]);
        }
        add(anim->startCamera);
        add(anim->startPosition[0]);
        add(anim->startPositionAdded[0]);
        t.push_back(anim->startZoom);
        return t;
    }
    void fillTracks()
    {
        for (int f = 0; f <= 3; f++) {
            anim->cameraKeys[f] = vmake(1, 2, (float)f);
            anim->targetKeys[f] = vmake(-1, 0, 3);
            anim->decalKeys[f] = vmake(0.5f, 0, 0);
            anim->zoomKeys[f] = 10;
            anim->positionKeys[0][f] = vmake((float)f, 1, 1);
            anim->positionAddedKeys[0][f] = vmake(2, (float)f, 0);
        }
        anim->startCamera = vmake(3, 3, 3);
        anim->startPosition[0] = vmake(1, 2, 3);
        anim->startPositionAdded[0] = vmake(4, 5, 6);
        anim->startZoom = 7;
    }
};

// "X 1 2 2 2 Y 0 0" doubles every world object about the world origin, leaves its position at
// the average of its vertices and its rotation at 0 (a turned object's vertices carry the turn),
// and doubles the camera paths of an animation with frames; with 0 frames nothing of the
// animation changes.
TEST_F(ScalingKeywords, DoublingBakesTheWorldObjects)
{
    for (int frames : {3, 0}) {
        SetUp();
        anim->frame = frames;
        fillTracks();
        const std::vector<float> before = tracks();
        CObject3D* a = Box(vmake(1, 2, 3));
        CObject3D* b = Box(vmake(-4, 0, 2));
        b->Rot = vmake(0, 90, 0);
        for (int v = 0; v < b->nVertices; v++) b->Vertices[v].Stok.x = b->Vertices[v].Stok.x * 3 + 1;
        World(a);
        World(b);
        const std::vector<CVector> sa = seen(a), sb = seen(b);
        ASSERT_TRUE(RunLine("FULLSCENESCALING X 1 2 2 2 Y 0 0"));
        EXPECT_LT(farthest(seen(a), times(sa, 2)), 1e-4) << frames;
        EXPECT_LT(farthest(seen(b), times(sb, 2)), 1e-4) << frames;
        for (CObject3D* o : {a, b}) {
            EXPECT_EQ(o->Rot.y, 0) << frames;
            const CVector c = o->Center();
            EXPECT_LT(vsub(c, vmake(0, 0, 0)).Norme(), 1e-4) << "the pivot at the average vertex";
        }
        EXPECT_NEAR(b->Coo.x, -8, 1e-4);
        EXPECT_EQ(SCALING_FACTORX, 2);
        const std::vector<float> after = tracks();
        if (frames == 0) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_FLOAT_EQ(anim->cameraKeys[2].z, 4);
            EXPECT_FLOAT_EQ(anim->zoomKeys[1], 20);
            EXPECT_FLOAT_EQ(anim->positionAddedKeys[0][3].y, 6);
            EXPECT_FLOAT_EQ(anim->startPosition[0].z, 6);
        }
    }
}

// tag_preserve2 at 1 keeps the added objects' meshes, only their positions move; a line without
// word 7 keeps the value of the previous line; a "TAG" marker only moves even at 0.
TEST_F(ScalingKeywords, AddedObjectsAndMarkers)
{
    CObject3D* a = Box(vmake(1, 2, 3));
    CObject3D* tag = Box(vmake(0, 1, 0), 0, "TAG");
    Added(a);
    Added(tag);
    const std::vector<CVector> mesh = seen(a);
    auto local = [](const CObject3D* o) {
        std::vector<CVector> p;
        for (int v = 0; v < o->nVertices; v++) p.push_back(o->Vertices[v].Stok);
        return p;
    };
    const std::vector<CVector> stok = local(a), tagStok = local(tag);
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1 2 2 2 Y 1 0"));
    EXPECT_EQ(tag_preserve2, 1);
    EXPECT_LT(farthest(local(a), stok), 1e-6);
    EXPECT_FLOAT_EQ(a->Coo.z, 6);
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1 2 2 2"));
    EXPECT_EQ(tag_preserve2, 1) << "the missing word keeps the last value";
    EXPECT_LT(farthest(local(a), stok), 1e-6);
    EXPECT_FLOAT_EQ(a->Coo.z, 12);
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1 0.5 0.5 0.5 Y 0 0"));
    EXPECT_LT(farthest(local(a), times(stok, 0.5f)), 1e-6) << "at 0 the mesh scales";
    EXPECT_LT(farthest(local(tag), tagStok), 1e-6) << "the marker keeps its mesh";
    EXPECT_FLOAT_EQ(tag->Coo.y, 4 * 0.5f);
    (void)mesh;
}

// Scaling by 2 then by 0.5 gives back world vertices, positions of centred objects, added objects,
// stored positions, lights and tracks within 1e-5.
TEST_F(ScalingKeywords, RoundTrip)
{
    fillTracks();
    CObject3D* w = Box(vmake(1, -2, 3));
    w->Rot = vmake(0, 0, 0);
    World(w);
    CObject3D* a = Box(vmake(4, 0.5f, -1));
    a->Rot = vmake(10, 20, 30);
    Added(a);
    AddedTransform* t = new AddedTransform;
    t->Position = vmake(1, 2, 3);
    Scene.AddedTransforms[0][1] = t;
    device->SetLightPoint(0, vmake(5, 6, 7), 1, 1, 1, 0.3f, 40);
    device->NumberOfLights = 1;
    const std::vector<float> before = tracks();
    const std::vector<CVector> sw = seen(w), sa = seen(a);
    const CVector pw = w->Coo, pa = a->Coo, light = device->Lights[0].Position;
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1 2 2 2 Y 0 0"));
    EXPECT_NEAR(device->Lights[0].Position.y, 12, 1e-5);
    EXPECT_NEAR(t->Position.z, 6, 1e-5);
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1 0.5 0.5 0.5 Y 0 0"));
    EXPECT_LT(farthest(seen(w), sw), 1e-5);
    EXPECT_LT(farthest(seen(a), sa), 1e-5);
    EXPECT_LT(vsub(w->Coo, pw).Norme(), 1e-5);
    EXPECT_LT(vsub(a->Coo, pa).Norme(), 1e-5);
    EXPECT_LT(vsub(device->Lights[0].Position, light).Norme(), 1e-5);
    EXPECT_LT(vsub(t->Position, vmake(1, 2, 3)).Norme(), 1e-5);
    const std::vector<float> after = tracks();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); i++) EXPECT_NEAR(after[i], before[i], 1e-5) << i;
}

// With tag_preserve3 at 0 and factors 2, 2, 2 a plant's record sizes are doubled and it is
// regenerated at its size times SCALING_FACTOR (word 2), at its position doubled; at 1 nothing is
// regenerated.
TEST_F(ScalingKeywords, PlantsRegeneratedAtTheScaledSize)
{
    SavedEditorHooks saved;
    static float factor;
    static CVector along;
    static int regenerated;
    regenerated = 0;
    VEGETAL_REGENERATE = [](ZOR*, int, float sizeFactor, CVector s) {
        factor = sizeFactor;
        along = s;
        regenerated++;
    };
    unsigned char* record = static_cast<unsigned char*>(std::calloc(VEGETAL_RECORD_BYTES, 1));
    const float size = 3, tall = 1.5f;
    std::memcpy(record + 36, &size, 4);
    std::memcpy(record + 16, &tall, 4);
    Scene.VegetalRecords[0] = record;
    Scene.NbVegetals = 1;
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1.5 2 2 2 Y 0 0"));
    float now = 0, height = 0;
    std::memcpy(&now, record + 36, 4);
    std::memcpy(&height, record + 16, 4);
    EXPECT_FLOAT_EQ(now, 6);
    EXPECT_FLOAT_EQ(height, 3);
    EXPECT_EQ(regenerated, 1);
    EXPECT_FLOAT_EQ(factor, 1.5f) << "the plant size times SCALING_FACTOR";
    EXPECT_FLOAT_EQ(along.y, 2);
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1.5 2 2 2 Y 0 1"));
    EXPECT_EQ(regenerated, 1) << "kept plants only move";
    Scene.NbVegetals = 0;
    Scene.VegetalRecords[0] = nullptr;
    std::free(record);
}

// Factors that read as no number ("nan", "inf") refuse the line and leave the scene and the
// settings unchanged; a word without a number keeps the last value.
TEST_F(ScalingKeywords, NonNumbersLeaveTheScene)
{
    CObject3D* w = Box(vmake(1, 2, 3));
    World(w);
    const std::vector<CVector> sw = seen(w);
    for (const char* line : {"FULLSCENESCALING X 1 nan 2 2 Y 0 0", "FULLSCENESCALING X 1 2 inf 2 Y 0 0",
                             "FULLSCENESCALING X -nan 2 2 2 Y 0 0", "MAPPERFULLSCENESCALING nan"}) {
        ASSERT_TRUE(RunLine(line)) << line;
        EXPECT_LT(farthest(seen(w), sw), 1e-6) << line;
        EXPECT_EQ(SCALING_FACTORY, 1) << line;
        EXPECT_EQ(SCALING_FACTOR, 1) << line;
    }
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1 3 3 3 Y 0 0"));
    ASSERT_TRUE(RunLine("FULLSCENESCALING X 1 word 0.5 1 Y 0 0"));
    EXPECT_EQ(SCALING_FACTORX, 3);
    EXPECT_EQ(SCALING_FACTORY, 0.5f);
}

// "MAPPERFULLSCENESCALING 0.5" halves u and v of every object of the active list outside
// multi-selection, of the selected ones in it.
TEST_F(ScalingKeywords, MappingFactor)
{
    CObject3D* a = MappedGrid(2, 2, 0);
    CObject3D* b = MappedGrid(2, 2, 0);
    CObject3D* c = MappedGrid(2, 2, 0);
    World(a);
    World(b);
    Added(c);
    const float u = a->Vertices[4].Map.x, v = a->Vertices[4].Map.y;
    ASSERT_TRUE(RunLine("MAPPERFULLSCENESCALING 0.5"));
    EXPECT_EQ(SCALING_FACTOR, 0.5f);
    for (CObject3D* o : {a, b}) {
        EXPECT_FLOAT_EQ(o->Vertices[4].Map.x, u * 0.5f);
        EXPECT_FLOAT_EQ(o->Vertices[4].Map.y, v * 0.5f);
        EXPECT_EQ(o->Modified, 1);
    }
    EXPECT_FLOAT_EQ(c->Vertices[4].Map.x, u) << "the other list is left";
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[1] = 1;
    ASSERT_TRUE(RunLine("MAPPERFULLSCENESCALING 2"));
    EXPECT_FLOAT_EQ(a->Vertices[4].Map.x, u * 0.5f);
    EXPECT_FLOAT_EQ(b->Vertices[4].Map.x, u);
}

}  // namespace
