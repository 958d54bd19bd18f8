// Key-morph draws: a box whose two keys stand 3 units left and right of its place, drawn with the
// blend the call gives (the picture's centroid follows it; keys outside the object keep the
// buffer's own), in each pass kind (ambient only, ambient and lights, one slot's light, one lit
// draw, the stencil volume), the day light lent without raising the light count and left out
// when every device light is in use, and the wrappers' day-light rule.
#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/vertexbuffers.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace levels;

namespace {

constexpr int DAY = -666;

struct KeyMorph : SceneOnDevice {
    int box = -1;
    CMatrix world;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        unsigned char* white = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        std::memset(white, 255, 4 * 4 * 4);
        z->UploadTexture(0, white, 4, 4);  // the slot keeps the pixels
        z->BumpMapVoid(0);
        z->shaders_init();
        CObject3D* o = new CObject3D;
        o->Cube(2, 2, 2);
        o->Coo = vmake(0, 0, 8);
        o->nKeys = 2;
        for (int k = 0; k < 2; k++) {
            o->Keys[k] = new float[(size_t)(6 * o->nVertices)];
            for (int v = 0; v < o->nVertices; v++) {
                const CVertex& x = o->Vertices[v];
                const float r[6] = {x.Stok.x + (k == 0 ? -3.0f : 3.0f), x.Stok.y, x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z};
                std::copy(r, r + 6, o->Keys[k] + 6 * v);
            }
        }
        o->CalculateNormals(-1);  // the keys' normals too
        box = AddAdded(*z, o);
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
        o->Status2 = 2;
        o->Status = 2;  // exterior: the day light reaches it outside every zone
        o->LightSlots[0] = 0;  // its lights, nearest first
        o->LightSlots[1] = o->LightSlots[2] = -1;
        TAG_VERTEXBUFFER_SHADOWS_MERGED = 1;
        z->CreateVertexBufferAdded(box);
        z->InitEdgesVertexBuffers(z.get());
        world.Id();
        world.Translation(0, 0, 8);
        // Light 0 at the camera, white; ambient grey 0.2 (both kinds).
        // Light 1 off to the side, for the volume to show around the box.
        Render.SetLightPoint(0, vmake(0, 0, 0), 1, 1, 1, 0.1f, 100);
        Render.SetLightPoint(1, vmake(-3, -2, 0), 1, 1, 1, 0.1f, 100);
        Render.NumberOfLights = z->NbLights = 2;
        z->Ambient = z->AmbientSecond = CRGBA{0.2f, 0.2f, 0.2f, 1};
        z->DaylightPosition = vmake(0, 0, 1);  // the sun behind the camera
        z->DaylightColor[0] = z->DaylightColor[1] = z->DaylightColor[2] = 1.0f;
        z->SceneCamera = vmake(0, 0, 0);
    }
    void TearDown() override {
        Render.SetEffect(nullptr);
        Render.SetEffectContext(nullptr);
        SceneOnDevice::TearDown();
    }
    struct Picture {
        int drawn = 0;       // pixels brighter than the clear colour
        float centre = 0;    // their mean column, 0 the middle of the window
        int brightest = 0;   // the highest red value
    };
    Picture Draw(int light, int key1, int key2, float t, int mode, int slot, int* result = nullptr) {
        BeginView(vmake(0, 0, 0), vmake(0, 0, 1), 128.0f, 0.5f, 100.0f, 0.0f);
        Render.ClearStencilBuffer();
        if (mode == 1 || mode == 2) {
            // A wall behind the box in the depth buffer, for the volume to mark.
            Render.SetParams(4, 0);
            const float s = 40.0f;
            Render.Quad_Flat(vmake(-s, -s, 20), vmake(s, -s, 20), vmake(s, s, 20), vmake(-s, s, 20), 0, 0, 0);
            Render.SetParams(9, 20);
        }
        Render.LoadWorldMatrix(world);
        z->CurrentLightSlot = slot;
        const int r = z->DrawKeyMorphObjectAdded(light, box, -1, vmake(0, 0, 8), key1, key2, t, mode, z.get());
        if (result) *result = r;
        Render.END();
        glFinish();
        const std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        Picture p;
        double sum = 0;
        for (int y = 0; y < GLTest::HEIGHT; y++)
            for (int x = 0; x < GLTest::WIDTH; x++) {
                const int v = px[(size_t)(4 * (y * GLTest::WIDTH + x))];
                if (v <= 4) continue;
                p.drawn++;
                sum += x - GLTest::WIDTH / 2 + 0.5;
                p.brightest = std::max(p.brightest, v);
            }
        p.centre = p.drawn ? (float)(sum / p.drawn) : 0;
        return p;
    }
};

// One test (the effects are compiled once per test): the blend, the pass kinds, the day light.
// The blend: a face of 2 x 2 units at depth 7 is 36.6 pixels wide, the keys' 3 units 54.9 pixels
// from the middle (the side turned to the middle shows too and pulls the centroid in by about 4);
// keys outside the object keep the buffer's own and still blend by t.
TEST_F(KeyMorph, BlendPassKindsAndTheDayLight) {
    const float unit = 128.0f / 7.0f;
    struct Case {
        int key1, key2;
        float t, centre;  // expected centroid in units from the middle, by the window's x sense
    } cases[] = {{0, 1, 0.0f, -3}, {0, 1, 1.0f, 3}, {0, 1, 0.5f, 0}, {1, 0, 0.25f, 1.5f},
                 {0, 2, 0.0f, 3}, {-1, 0, 1.0f, -3}};  // the last two keep keys 1, 0
    float sense = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key1 << " " << c.key2 << " " << c.t);
        const Picture p = Draw(0, c.key1, c.key2, c.t, -1, -1);
        EXPECT_GT(p.drawn, 400);
        if (sense == 0 && c.centre != 0) sense = p.centre * c.centre > 0 ? 1.0f : -1.0f;
        EXPECT_NEAR(p.centre, sense * c.centre * unit, 5.0f);
        EXPECT_EQ(z->AddedVB[box]->Interpolant, c.key1 == 0 && c.key2 == 2 ? 0.25f : c.key1 < 0 ? 0.25f : c.t);
    }

    // The pass kinds: ambient alone is 0.2 grey, ambient with the light brighter, the slot draw
    // only for the slot's own light, one lit draw without the ambient; modes 1 and 2 mark the
    // volume of light 1.
    struct Pass {
        int light, mode, slot;
        int lo, hi;  // the brightest red drawn
    } passes[] = {
        {0, 0, 0, 45, 58},    // ambient only
        {0, 0, -1, 200, 255}, // ambient and the sorted light
        {0, 0, 1, 150, 255},  // slot 1 holds light 0
        {3, 0, 1, 0, 0},      // not the slot's light: nothing
        {0, -1, -1, 150, 255},
    };
    for (const Pass& c : passes) {
        SCOPED_TRACE(testing::Message() << c.light << " mode " << c.mode << " slot " << c.slot);
        const Picture p = Draw(c.light, 0, 1, 0.5f, c.mode, c.slot);
        EXPECT_GE(p.brightest, c.lo);
        EXPECT_LE(p.brightest, c.hi);
    }
    for (int mode : {1, 2}) {
        int drawn = 0;
        Draw(1, 0, 1, 0.5f, mode, -1, &drawn);
        EXPECT_EQ(drawn, 1);
        const std::vector<unsigned char> st = gltest_read_stencil(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
        EXPECT_GT(std::count_if(st.begin(), st.end(), [](unsigned char s) { return s != 0; }), 100) << mode;
    }

    // The day light: lent the device light past those in use (the count stays), lighting the face
    // the sun sees; with all 1,024 lights in use it is not drawn. The world wrapper gives no day
    // light to a room outside every zone.
    for (int inUse : {2, NUMBER_OF_LIGHTS}) {
        SCOPED_TRACE(inUse);
        Render.NumberOfLights = inUse;
        const Picture p = Draw(DAY, 0, 1, 0.5f, -1, -1);
        EXPECT_EQ(Render.NumberOfLights, inUse);
        if (inUse < NUMBER_OF_LIGHTS) EXPECT_GT(p.brightest, 150);
        else EXPECT_EQ(p.drawn, 0);
    }
    Render.NumberOfLights = 2;
    CObject3D* room = Solid(vmake(-1, -1, 7), vmake(1, 1, 9), 0);
    const int w = AddWorld(*z, room);
    EXPECT_EQ(z->DrawKeyMorphObject(DAY, w, -1, vmake(0, 0, 8), 0, 1, 0.5f, 1, z.get()), 0);
    EXPECT_EQ(z->DrawKeyMorphObject(0, 99, -1, vmake(0, 0, 8), 0, 1, 0.5f, 1, z.get()), 0);  // no such object
}

}  // namespace
