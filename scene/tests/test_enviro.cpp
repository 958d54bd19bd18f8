// Environment maps, read back from their 256 x 256 surface: a green room holding a red probe
// (the object whose map it is, its mesh standing before its origin, between it and a blue box).
// The probe's map shows the room all around and the box, never the probe; the map from its place
// shows the probe. A light carried by the box is added for the view and given a glow, the
// device's lights as they were afterwards.
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/stencilframe.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"

#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace levels;

namespace {

constexpr int SURFACE = 5;  // the secondary surface that receives the map
const CVector ROOM_LO{-8.0f, -8.0f, -8.0f}, ROOM_HI{8.0f, 0.0f, 8.0f};
const CVector PROBE_AT{0.0f, -3.0f, 0.0f}, BOX_AT{0.0f, -3.0f, 5.0f};

// A 4 x 4 texture of one colour in slot `slot`.
void Colour(ZOR& z, int slot, unsigned char r, unsigned char g, unsigned char b) {
    unsigned char* p = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
    for (int i = 0; i < 16; i++) p[4 * i] = r, p[4 * i + 1] = g, p[4 * i + 2] = b, p[4 * i + 3] = 255;
    z.UploadTexture(slot, p, 4, 4);  // the slot keeps the pixels
}

CObject3D* Coloured(CObject3D* o, int slot) {
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = slot;
    return o;
}

struct Enviro : SceneOnDevice {
    int room = -1, probe = -1, box = -1;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        Colour(*z, 1, 0, 255, 0);
        Colour(*z, 2, 255, 0, 0);
        Colour(*z, 3, 0, 0, 255);
        room = AddWorld(*z, Coloured(Room(ROOM_LO, ROOM_HI), 1));
        CObject3D* p = new CObject3D;
        p->Cube(2, 2, 2);
        for (int v = 0; v < p->nVertices; v++) p->Vertices[v].Stok.z += 2.0f;
        p->Coo = PROBE_AT;
        probe = AddAdded(*z, Coloured(p, 2));
        CObject3D* b = new CObject3D;
        b->Cube(2, 2, 2);
        b->Coo = BOX_AT;
        box = AddAdded(*z, Coloured(b, 3));
        for (int n : {probe, box}) z->AddedVisible[n] = 1;
        z->Ambient = z->AmbientSecond = CRGBA{1, 1, 1, 1};
        z->DaylightOn = z->LightsOn = 0;
        Prepare(*z);
        z->Boxes(-1);
        PrepareFrameBuffers(*z);
        std::vector<unsigned char> white(8 * 8 * 4, 255);
        Render.CreateTexture(1022, 8, 8, white.data(), 8, 8, 1);  // the glow
        ASSERT_TRUE(Render.setupRenderTexture(SURFACE, 256, 256));
    }
    void TearDown() override {
        Render.cleanRenderTexture(SURFACE);
        Render.SetEffect(nullptr);
        Render.SetEffectContext(nullptr);
        SceneOnDevice::TearDown();
    }
    // A frame of the scene from the room's corner (its marks and containers), then the probe's
    // map toward the box into the surface, read back.
    std::vector<unsigned char> Map(const std::function<void()>& draw) {
        SetFrameView(*z, vmake(-6, -6, -6), PROBE_AT, GLTest::WIDTH, GLTest::HEIGHT);
        ShowEverything(*z);
        Render.BEGIN();
        z->Draw(vmake(-6, -6, -6), PROBE_AT, GLTest::WIDTH, GLTest::HEIGHT, 0, false, false, false, false, 0, false);
        Render.SetParams(9, SURFACE_SECONDARY + SURFACE);
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw();
        Render.Flush();
        glFinish();
        std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, 256, 256);
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetParams(9, 20);
        Render.LoadWorldMatrixId();
        Render.END();
        return rgba;
    }
};

// Pixels of each colour, the one above the two others by 60.
struct Count {
    int red = 0, green = 0, blue = 0, white = 0;
};
Count Colours(const std::vector<unsigned char>& v) {
    Count c;
    for (size_t i = 0; i < v.size(); i += 4) {
        const int r = v[i], g = v[i + 1], b = v[i + 2];
        c.red += r > g + 60 && r > b + 60;
        c.green += g > r + 60 && g > b + 60;
        c.blue += b > r + 60 && b > g + 60;
        c.white += r > 200 && g > 200 && b > 200;
    }
    return c;
}

}  // namespace

TEST_F(Enviro, TheProbesMapShowsTheRoomAndTheBoxButNeverTheProbe) {
    struct Case {
        const char* what;
        float attenuation;  // of the light the box carries (0: none)
        bool fromPoint;
    };
    const Case cases[] = {
        {"from the probe", 0.0f, false},
        {"from the probe, the box carrying a light", 0.5f, false},
        {"from the probe's place", 0.0f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CObjectLight& l = z->AddedObjects[box]->ObjectLights[0];
        l.Position = vmake(0, 0, -1.5f);  // before the box's face that looks at the probe
        l.Color = CRGBA{1, 1, 1, 1};
        l.Attenuation = k.attenuation;
        l.Range = 10.0f;
        Render.NumberOfLights = 0;
        const std::vector<unsigned char> map = Map([&] {
            if (k.fromPoint) z->DrawEnviro(BOX_AT, PROBE_AT, 1);
            else z->DrawEnviro(BOX_AT, probe);
            EXPECT_EQ(Render.NumberOfLights, 0);
            // The carried light took the first free device light for the view.
            if (k.attenuation > 0) {
                EXPECT_LT(vdist2(Render.Lights[0].Position, vadd(BOX_AT, l.Position)), 1e-6f);
            }
        });
        const Count c = Colours(map);
        // From the probe the room's walls and floor all around, and the box; from its place the
        // probe fills the view.
        if (k.fromPoint) {
            EXPECT_GT(c.red, 256 * 256 / 2);
        } else {
            EXPECT_GT(c.green, 256 * 256 / 2);
            EXPECT_EQ(c.red, 0);
            EXPECT_GT(c.blue, 200);
        }
        // One glow, over the carried light.
        EXPECT_EQ(c.white > 100, k.attenuation > 0) << c.white;
        l.Attenuation = 0;
    }
}
