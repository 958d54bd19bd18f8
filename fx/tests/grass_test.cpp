// Grass and fur: blades per face from the object's box, only on faces of the texture, none under
// a roof of another texture, shaded blades at 0.15 of the day light, and the built-in's system.
#include "collision/bsplight.h"
#include "core/random.h"
#include "fx/grass.h"
#include "fx/particleengine.h"
#include "fx/script_fx.h"
#include "mesh/object3d.h"
#include "render/tests/renderdevice.h"
#include "scene/zor.h"
#include "script/variable.h"

#include <cstring>

namespace {

// A horizontal square over x, z in [lo, hi] at height y: faces 0 and 1 of texture tex facing
// up, 2 and 3 (the other winding) of texture back.
CObject3D* square(float lo, float hi, float y, int tex, int back) {
    // The caller owns the object and releases it with drop, which also frees the arrays.
    CObject3D* o = new CObject3D;
    o->Init(4, 4);
    // Zeroes the fields that the lines below do not set.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 4);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * 4);
    const float p[4][2] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    for (int i = 0; i < 4; i++) o->Vertices[i].Stok.Init(p[i][0], y, p[i][1]);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 2, 3);
    // Swapping the last two indices reverses the winding, so these two cover the same square but
    // face the other way.
    o->Faces[2].Init(0, 2, 1);
    o->Faces[3].Init(0, 3, 2);
    o->Faces[0].nT = o->Faces[1].nT = (short)tex;
    o->Faces[2].nT = o->Faces[3].nT = (short)back;
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    o->Calculate();
    return o;
}

// Frees the arrays too (the destructor leaves them).
void drop(CObject3D* o) {
    // Null is accepted because most cases have no roof left to free.
    if (!o) return;
    o->Free();
    delete o;
}

// The ground (world object 0: side 8 at y = 10, texture 7 up, 1 below) and a roof as object 1.
class Grass : public ::testing::Test {
protected:
    // The scene is global and outlives each test, so whatever a test puts in must be taken out
    // again.
    ZOR& z = *ActualScene;
    CObject3D* ground = nullptr;
    CObject3D* roof = nullptr;

    void SetUp() override {
        ground = square(0, 8, 10, 7, 1);
        z.WorldObjects[0] = ground;
        z.NbWorldObjects = 1;
        z.DaylightColor[0] = 0.8f;
        z.DaylightColor[1] = 0.6f;
        z.DaylightColor[2] = 0.4f;
    }
    void TearDown() override {
        // The scene lets go of both objects before they are freed.
        z.WorldObjects[0] = z.WorldObjects[1] = nullptr;
        z.NbWorldObjects = 0;
        drop(ground);
        drop(roof);
    }
    void putRoof(float y, int tex) {
        // One unit wider than the ground on each side, so every blade position lies beneath it.
        // Both windings carry the same texture, so the result does not depend on which side is
        // hit.
        roof = square(-1, 9, y, tex, tex);
        z.WorldObjects[1] = roof;
        z.NbWorldObjects = 2;
    }
    // Counts first, then fills a system of exactly that capacity, as perFace must be known before
    // the particles are allocated. Returns the number of blades kept and leaves the last one's
    // colour in the colour member.
    int blades() {
        int64_t perFace = 0, faces = 0;
        EXPECT_TRUE(grassCounts(z, 0, 7, &perFace, &faces));
        EXPECT_EQ(perFace, 3);  // 8 x 8 x 25/512 = 3.125
        // Only the upward pair has texture 7; the reversed pair has texture 1 and must not grow
        // blades.
        EXPECT_EQ(faces, 2);
        particules s((int)(perFace * faces));
        // Each call starts from the same random position, so the cases differ only in their roofs.
        initrandom();
        grassBlades(s, z, 0, 7, 3, perFace);
        for (int i = 0; i < s.count; i++) {
            const particule& p = s.items[i];
            EXPECT_EQ(p.kind, 4);
            EXPECT_EQ(p.texture, 3);
            EXPECT_FLOAT_EQ(p.pos.y, 10.0f);
            EXPECT_TRUE(p.pos.x > 0 && p.pos.x < 8 && p.pos.z > 0 && p.pos.z < 8) << p.pos.x << " " << p.pos.z;
            colour = p.color;
        }
        return s.count;
    }
    // Keeps its earlier value when no blade is placed, so it is meaningful only after a count
    // above zero.
    CVector colour = {0, 0, 0};
};

}  // namespace

// Smaller y is higher: the ground is at 10, so a roof at 9 is one unit above it and one at 11 is
// below. Blades vanish only under a near roof of a different texture; three units above is already
// too far to matter.
TEST_F(Grass, BladesUnlessARoofOfAnotherTextureIsJustAbove) {
    struct Case {
        const char* what;
        float roofY;  // 0: no roof
        int roofTexture;
        int blades;
    } cases[] = {
        {"open ground", 0, 0, 6},
        {"roof 1 above, texture 9", 9, 9, 0},
        {"roof 1 above, the grass texture", 9, 7, 6},
        {"roof 3 above", 7, 9, 6},
        {"floor 1 below", 11, 9, 6},
    };
    for (const Case& c : cases) {
        if (c.roofY != 0) putRoof(c.roofY, c.roofTexture);
        EXPECT_EQ(blades(), c.blades) << c.what;
        if (c.blades > 0) {
            EXPECT_FLOAT_EQ(colour.x, 0.8f) << c.what;
        }
        // Takes the roof out of the scene before freeing it, so that the next case starts from
        // open ground.
        z.NbWorldObjects = 1;
        z.WorldObjects[1] = nullptr;
        drop(roof);
        roof = nullptr;
    }
    // The last roof is gone by now, so nothing of another texture lies above the middle of the
    // ground.
    EXPECT_FALSE(TextureObjectForGrass(z, 0, CVector{4, 10, 4}, 7));
}

TEST_F(Grass, ShadedBladesTakeAFractionOfTheDayLight) {
    CBSPLight trees;  // no trees: the shadowing grid answers
    // A cell of 0 means shadow and 1 means light. In shadow red falls from 0.8 to 0.12 and blue
    // from 0.4 to 0.06; after the change to 1 green is the full 0.6.
    unsigned char cell = 0;
    z.BaseBSP = &trees;
    z.ShadowGrid = &cell;
    for (int k = 0; k < 3; k++) {
        z.ShadowGridSize[k] = 1;
        z.ShadowGridScale[k] = 1;
    }
    z.ShadowGridMin = {0, 0, 0};
    EXPECT_EQ(blades(), 6);
    EXPECT_FLOAT_EQ(colour.x, 0.8f * 0.15f);
    EXPECT_FLOAT_EQ(colour.z, 0.4f * 0.15f);
    cell = 1;
    EXPECT_EQ(blades(), 6);
    EXPECT_FLOAT_EQ(colour.y, 0.6f);
    // The scene points at locals of this test, so both pointers must be cleared before it returns.
    z.BaseBSP = nullptr;
    z.ShadowGrid = nullptr;
}

class GrassSystem : public RenderDeviceTest {
protected:
    void TearDown() override {
        // Particle systems and their effect go first, while the device that holds their buffers is
        // still up.
        freeAllParticleBanks();
        FreeEffectForParticules();
        ActualScene->WorldObjects[0] = nullptr;
        ActualScene->NbWorldObjects = 0;
        RenderDeviceTest::TearDown();
    }
};

TEST_F(GrassSystem, TheBuiltInStoresAStaticSystem) {
    SetEffectForParticules();
    CObject3D* ground = square(0, 8, 10, 7, 1);
    ActualScene->WorldObjects[0] = ground;
    ActualScene->NbWorldObjects = 1;
    struct Case {
        int slot, object, texture, result;
        int capacity;  // -1: the slot stays empty
    } cases[] = {{2, 0, 7, 0, 6}, {3, 0, 5, 0, 0}, {4, 1, 7, 0, -1}, {128, 0, 7, -1, -1}};
    // Slot 2 gets two faces of three blades. Texture 5 matches no face, yet an empty system is
    // stored. Object 1 does not exist, which returns 0 but leaves the slot empty, and only the
    // slot out of range returns -1.
    for (const Case& c : cases) {
        Variable a[4];
        const int values[4] = {c.slot, c.object, c.texture, 3};
        for (int k = 0; k < 4; k++) a[k].intValue = values[k];
        EXPECT_EQ(script_petals_create_fur_or_grass(a), c.result) << c.slot;
        // The bank is not asked about a slot beyond its range.
        particules* s = c.slot < PARTICLE_SLOTS ? particleSystem(c.slot) : nullptr;
        ASSERT_EQ(s != nullptr, c.capacity >= 0) << c.slot;
        if (!s) continue;
        EXPECT_EQ(s->capacity, c.capacity);
        EXPECT_EQ(s->count, c.capacity);
        // An empty system gets neither a vertex buffer nor the grass flag.
        EXPECT_EQ(s->staticVB != nullptr, c.capacity > 0);
        EXPECT_EQ(s->hasGrass, c.capacity > 0 ? 1 : 0);
    }
    drop(ground);
}
