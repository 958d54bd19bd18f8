// The scene seen in a mirror, read back: a room with a mirror across its far wall and a box
// standing before it, drawn by the stencil frame with its planar reflections. The mirrored box
// shows inside the mirror's stencil marks and nowhere else; a glow stands over each light in
// front of the mirror's plane whose mirror image lies before the camera.
#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/stencilframe.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"
// The script reader names a member TEST, which is gtest's macro here.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#pragma pop_macro("TEST")

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace levels;

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
const CVector ROOM_LO{-10.0f, -8.0f, -16.0f}, ROOM_HI{10.0f, 0.0f, 8.0f};
// The mirror fills an opening of the room's far wall.
const float MIRROR_Z = 8.0f, MIRROR_X = 6.0f, MIRROR_TOP = -6.0f;
const CVector BOX_LO{-1.0f, -2.0f, 0.0f}, BOX_HI{1.0f, 0.0f, 2.0f};
const CVector EYE{0.0f, -5.0f, -12.0f}, TARGET{0.0f, -2.5f, 7.0f};

struct MirrorRoom : SceneOnDevice {
    int room = -1, mirror = -1, box = -1;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Render.StencilAvailable, 1);
        room = AddWorld(*z, Room(ROOM_LO, ROOM_HI, {{2, 1, MIRROR_TOP - ROOM_LO.y, -ROOM_LO.y, -MIRROR_X - ROOM_LO.x,
                                                     MIRROR_X - ROOM_LO.x}}));
        // The room's faces half as bright as the box's.
        CObject3D* r = z->WorldObjects[room];
        for (int f = 0; f < r->nFaces; f++) r->Faces[f].nT = 2;
        unsigned char* grey = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        std::memset(grey, 128, 4 * 4 * 4);
        for (int i = 0; i < 16; i++) grey[4 * i + 3] = 255;
        z->UploadTexture(2, grey, 4, 4);
        std::vector<Tri> t;
        Quad(t, vmake(-MIRROR_X, MIRROR_TOP, MIRROR_Z), vmake(MIRROR_X, MIRROR_TOP, MIRROR_Z), vmake(MIRROR_X, 0, MIRROR_Z),
             vmake(-MIRROR_X, 0, MIRROR_Z), vmake(0, 0, -1));
        CObject3D* m = Mesh(t, vmake(0, MIRROR_TOP / 2, MIRROR_Z), 0);
        // The reflecting layer, blended over the mirror image: white at a quarter of its opacity.
        for (int f = 0; f < m->nFaces; f++) m->Faces[f].ref = 1, m->Faces[f].nT = 1;
        unsigned char* glass = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        std::memset(glass, 255, 4 * 4 * 4);
        for (int i = 0; i < 16; i++) glass[4 * i + 3] = 64;
        z->UploadTexture(1, glass, 4, 4);  // the slot keeps the pixels
        m->Rare->Planes[0].Init(0, 0, -1, MIRROR_Z);
        m->Rare->nPlanes = 1;
        mirror = AddWorld(*z, m);
        CObject3D* b = new CObject3D;
        b->Cube(BOX_HI.x - BOX_LO.x, BOX_HI.y - BOX_LO.y, BOX_HI.z - BOX_LO.z);
        b->Coo = vscale(vadd(BOX_LO, BOX_HI), 0.5f);
        box = AddAdded(*z, b);
        z->AddedVisible[box] = 1;
        Render.SetLightPoint(0, vmake(0, -6, -4), 1, 1, 1, 0.2f, 40);
        Render.NumberOfLights = z->NbLights = 1;
        z->Ambient = CRGBA{0.2f, 0.2f, 0.2f, 1};
        z->AmbientSecond = CRGBA{0.2f, 0.2f, 0.2f, 1};
        z->DaylightOn = 0;
        Prepare(*z);
        z->Boxes(-1);
        PrepareFrameBuffers(*z);
        Glow(0);
    }
    // The glow over the lights: a plain square of grey level `level` (0: the glows add nothing).
    static void Glow(int level) {
        std::vector<unsigned char> g(8 * 8 * 4, (unsigned char)level);
        for (size_t i = 3; i < g.size(); i += 4) g[i] = 255;
        Render.CreateTexture(1022, 8, 8, g.data(), 8, 8, 1);
    }
    void TearDown() override {
        Render.SetEffect(nullptr);
        Render.SetEffectContext(nullptr);
        SceneOnDevice::TearDown();
    }
    // One view pass as the frame driver draws it; the window's colour and stencil after it.
    void Pass(bool reflections, std::vector<unsigned char>* rgba, std::vector<unsigned char>* stencil) {
        SetFrameView(*z, EYE, TARGET, W, H);
        ShowEverything(*z);
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, W, H, 0, false, reflections, false, reflections, 2, false);
        Render.Flush();
        glFinish();
        EndFrameReadBack(rgba, stencil);
    }
};

}  // namespace

TEST_F(MirrorRoom, TheMirroredSceneShowsOnlyInsideTheMirrorsMarks) {
    std::vector<unsigned char> plain, mirrored, stencil;
    Pass(false, &plain, nullptr);
    Pass(true, &mirrored, &stencil);
    int marked = 0, changedOutside = 0, changedInside = 0;
    for (size_t i = 0; i < stencil.size(); i++) {
        const bool differs = std::abs(plain[4 * i] - mirrored[4 * i]) > 3 || std::abs(plain[4 * i + 1] - mirrored[4 * i + 1]) > 3;
        if (stencil[i] == 1) {
            marked++;
            changedInside += differs;
        } else {
            changedOutside += differs;
        }
    }
    EXPECT_GT(marked, 2000);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, 500);
    // The box's mirror image, behind the mirror, shows its lit top where the plain view sees the
    // mirror itself.
    const long at = WindowPixel(vmake(0.0f, -2.0f, 2 * MIRROR_Z - 1.0f));
    ASSERT_GE(at, 0);
    EXPECT_EQ(stencil[(size_t)at], 1);
    EXPECT_GT(mirrored[4 * (size_t)at], plain[4 * (size_t)at] + 20);
    EXPECT_EQ(Render.NumberOfLights, 1);
}

namespace {

int interiorRuns = 0;
int CountRun(Variable*) {
    interiorRuns++;
    return 0;
}

}  // namespace

// A script's mirror plane (no mirror object) along x = 0, lights far down the view: a light in
// front of the plane whose mirror image stands before the camera gets one glow, centred on that
// image; one behind the camera, one behind the plane and one on it none. The same for a light
// carried by an added object near the eye, gathered by the quick passes. The script's mirror
// function runs once per view; the device's light count is given back.
TEST_F(MirrorRoom, AGlowStandsOverEachLightInFrontOfThePlaneAndOfTheCamera) {
    Glow(255);
    Fonction interior;
    interior.builtinKind = 1;
    interior.intEntry = CountRun;
    z->ReflectionInteriorFunction = &interior;
    refl r;
    r.Plane.Init(1, 0, 0, 0);
    CMatrix M;
    M.Id();
    M.Reflection(1, 0, 0, 0);
    CObject3D* carrier = new CObject3D;
    carrier->Coo = vadd(EYE, vmake(0, 0, 1));
    const int c = AddAdded(*z, carrier);
    struct Case {
        const char* what;
        CVector light;
        bool carried, glow;
    };
    const Case cases[] = {
        {"in front of the plane and of the camera", {3, -3, 100}, false, true},
        {"behind the camera", {3, -3, -100}, false, false},
        {"behind the plane", {-3, -3, 100}, false, false},
        {"on the plane", {0, -3, 100}, false, false},
        {"carried, in front of the plane and of the camera", {3, -3, 100}, true, true},
        {"carried, behind the camera", {3, -3, -100}, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetFrameView(*z, EYE, TARGET, W, H);
        carrier->MatrixObj.Id();
        carrier->MatrixObj.Translation(carrier->Coo.x, carrier->Coo.y, carrier->Coo.z);
        CObjectLight& l = carrier->ObjectLights[0];
        l = CObjectLight();
        if (k.carried) {
            l.Position = vsub(k.light, carrier->Coo);
            l.Color = CRGBA{1, 1, 1, 1};
            l.Attenuation = 1.0f;
            l.Range = 10.0f;
            l.Quality = 8;  // always on
        } else {
            Render.SetLightPoint(1, k.light, 1, 1, 1, 1, 10);
        }
        Render.NumberOfLights = k.carried ? 1 : 2;
        interiorRuns = 0;
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.LoadReflectionMatrix(M);
        z->DrawSecondReality(&r, nullptr, M, 1234.0f, -5.0f);
        Render.Flush();
        glFinish();
        const std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, W, H);
        Render.END();
        CMatrix id;
        id.Id();
        Render.LoadReflectionMatrix(id);
        EXPECT_EQ(interiorRuns, 1);
        EXPECT_EQ(Render.NumberOfLights, k.carried ? 1 : 2);
        int lit = 0, x0 = W, x1 = -1, y0 = H, y1 = -1;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (rgba[4 * ((size_t)y * W + x)] > 100) {
                    lit++;
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
        if (!k.glow) {
            EXPECT_EQ(lit, 0);
            continue;
        }
        // One square, its centre over the light's mirror image.
        EXPECT_GT(lit, 100);
        EXPECT_EQ(lit, (x1 - x0 + 1) * (y1 - y0 + 1));
        const CVector image = vmake(-k.light.x, k.light.y, k.light.z);
        const CVector4 q = Render.Project(image);
        EXPECT_NEAR(0.5f * (x0 + x1 + 1), q.x, 1.5f);
        EXPECT_NEAR(0.5f * (y0 + y1 + 1), H - q.y, 1.5f);
    }
    z->ReflectionInteriorFunction = nullptr;
    interior.intEntry = nullptr;
    (void)c;
}

// What the quick passes gather: the lights carried by added objects near the eye, the first one
// always when always on, the second only while its carrier is in view; in the mirror's zones
// (every zone for a script's plane); nearer than the shadow distance; never past the device's
// capacity. The gathered lights stay in the device's table, its count given back.
TEST_F(MirrorRoom, TheQuickPassesGatherTheCarriedLightsNearTheEye) {
    CObject3D* carrier = new CObject3D;
    carrier->Coo = vadd(EYE, vmake(0, 0, 2));
    const int c = AddAdded(*z, carrier);
    const CVector ahead{0, -3, 0}, behind{0, -3, -30};
    struct Case {
        const char* what;
        CVector first, second;  // where the carried lights stand (y 0: none)
        int always;             // the first light's always-on bit
        bool inView, inZone, anyZone, nearEye, nearShadows;
        std::vector<CVector> gathered;
    };
    const CVector none{0, 0, 0};
    const Case cases[] = {
        {"a light ahead", ahead, none, 0, true, true, false, true, true, {ahead}},
        {"behind the camera", behind, none, 0, true, true, false, true, true, {}},
        {"behind the camera, always on", behind, none, 8, true, true, false, true, true, {behind}},
        {"always on, its carrier far from the eye", behind, none, 8, true, true, false, false, true, {}},
        {"both lights", ahead, vmake(1, -3, 0), 0, true, true, false, true, true, {ahead, vmake(1, -3, 0)}},
        {"the second while its carrier is out of view", ahead, vmake(1, -3, 0), 0, false, true, false, true, true, {ahead}},
        {"outside the mirror's zones", ahead, none, 0, true, false, false, true, true, {}},
        {"outside the zones, a script's plane", ahead, none, 0, true, false, true, true, true, {ahead}},
        {"beyond the shadow distance", ahead, none, 0, true, true, false, true, false, {}},
        {"beyond the shadow distance, always on", ahead, none, 8, true, true, false, true, false, {ahead}},
    };
    CMatrix M;
    M.Id();
    M.Reflection(0, 0, -1, MIRROR_Z);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        carrier->Coo = vadd(EYE, vmake(0, 0, k.nearEye ? 2.0f : 6.0f));
        for (int r = 0; r < 2; r++) {
            CObjectLight& l = carrier->ObjectLights[r];
            l = CObjectLight();
            const CVector at = r == 0 ? k.first : k.second;
            if (at.y == 0) continue;
            l.Position = vsub(at, carrier->Coo);
            l.Color = CRGBA{1, 1, 1, 1};
            l.Attenuation = 0.5f;
            l.Range = 2.0f;
            l.Quality = r == 0 ? k.always : 0;
        }
        z->ZFarShadows = k.nearShadows ? 1000.0f : 5.0f;
        Pass(false, nullptr, nullptr);
        carrier->MatrixObj.Id();
        carrier->MatrixObj.Translation(carrier->Coo.x, carrier->Coo.y, carrier->Coo.z);
        z->AddedFrame[(size_t)c].FrameInView = k.inView;
        z->AddedFrame[(size_t)c].ContainerWO = room;
        z->WorldFrame[(size_t)room].DrawMark = k.inZone;
        Render.BEGIN();
        const int got = z->DrawQuickDynamicLighting(M, 0, 0, 0, 0, k.anyZone);
        Render.END();
        ASSERT_EQ(got, 1 + (int)k.gathered.size());
        EXPECT_EQ(Render.NumberOfLights, 1);
        for (size_t i = 0; i < k.gathered.size(); i++)
            EXPECT_LT(vdist2(Render.Lights[1 + i].Position, k.gathered[i]), 1e-6f) << i;
    }
    // 1,100 carriers of two always-on lights, with 1,000 device lights in use: the 24 left.
    for (int i = 0; i < 1100; i++) {
        CObject3D* o = new CObject3D;
        o->Coo = carrier->Coo;
        o->MatrixObj.Id();
        o->MatrixObj.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
        o->ObjectLights[0].Attenuation = 1.0f;
        o->ObjectLights[0].Range = 0.5f;
        o->ObjectLights[0].Quality = 8;
        AddAdded(*z, o);
    }
    z->Frames();
    Render.BEGIN();
    Render.NumberOfLights = 1000;
    EXPECT_EQ(z->DrawQuickDynamicLighting(M, 0, 0, 0, 0, false), NUMBER_OF_LIGHTS);
    EXPECT_EQ(Render.NumberOfLights, 1000);
    Render.NumberOfLights = 1;
    Render.END();
}

// A light carried near the eye, before the box's face that looks at the mirror: the quick pass
// brightens that face in the mirror image, where the fixed light behind the box leaves it dark,
// and changes nothing outside the mirror's marks. Its carrier turned so that its local y axis
// points from the light at that face (away from the mirror: the passes light the objects where
// they stand and only show them mirrored): a spot without a map is drawn as a point light whichever way it points; a
// projecting spot paints its texture on the face along that axis and nothing against it, and
// only the projecting passes are counted.
TEST_F(MirrorRoom, ACarriedLightLightsTheMirrorImage) {
    CObject3D* carrier = new CObject3D;
    carrier->Coo = vadd(EYE, vmake(0, 0, 2));
    const int c = AddAdded(*z, carrier);
    z->AddedVisible[c] = 1;
    CObjectLight& l = carrier->ObjectLights[0];
    l.Position = vsub(vmake(0, -1, 5), carrier->Coo);
    l.Color = CRGBA{1, 1, 1, 1};
    l.Attenuation = 0.2f;
    l.Range = 20.0f;
    l.Quality = 8;
    std::vector<unsigned char> dark, lit, stencil;
    z->ReflectionDynamicLights = 0;
    Pass(true, &dark, nullptr);
    z->ReflectionDynamicLights = 1;
    DRAWDYNAMICLIGHTS_NB = 0;
    Pass(true, &lit, &stencil);
    // The middle of the face's image: (0, -1, 2) seen through the mirror at z = 14.
    const long at = WindowPixel(vmake(0, -1, 2 * MIRROR_Z - 2));
    ASSERT_GE(at, 0);
    EXPECT_EQ(stencil[(size_t)at], 1);
    EXPECT_GT(lit[4 * (size_t)at], dark[4 * (size_t)at] + 30);
    EXPECT_EQ(DRAWDYNAMICLIGHTS_NB, 0);
    {
        const CVector light = vadd(carrier->Coo, l.Position);
        carrier->Rot = vmake(90, 0, 0);
        CMatrix r;
        r.Id();
        r.RotationDegre(carrier->Rot);
        ASSERT_LT(r.m[1][2], -0.99f);  // the local y axis along -z, at the box
        // The light's place in the turned carrier's space: the rotation's transpose.
        const CVector d = vsub(light, carrier->Coo);
        l.Position = vmake(vdot(d, vmake(r.m[0][0], r.m[0][1], r.m[0][2])), vdot(d, vmake(r.m[1][0], r.m[1][1], r.m[1][2])),
                           vdot(d, vmake(r.m[2][0], r.m[2][1], r.m[2][2])));
        l.Texture = 2;  // the grey texture
        struct Kind {
            int spot;
            bool lights;
            int passes;  // projecting passes counted
        };
        const Kind kinds[] = {{5, true, 0}, {-5, true, 0}, {666, true, 1}, {-666, false, 1}};
        std::vector<unsigned char> spot;
        for (const Kind& k : kinds) {
            SCOPED_TRACE(k.spot);
            l.Kind = k.spot;
            DRAWDYNAMICLIGHTS_NB = 0;
            Pass(true, &spot, nullptr);
            EXPECT_EQ(DRAWDYNAMICLIGHTS_NB, k.passes);
            if (k.lights) {
                EXPECT_GT(spot[4 * (size_t)at], dark[4 * (size_t)at] + 30);
            } else {
                EXPECT_NEAR(spot[4 * (size_t)at], dark[4 * (size_t)at], 3);
            }
            int darker = 0;
            for (size_t i = 0; i < spot.size(); i += 4) darker += spot[i] + 1 < dark[i];
            EXPECT_LE(darker, 200) << "only on the marks' outline";
            EXPECT_EQ(Render.NumberOfLights, 1);
        }
        l.Kind = 0;
        l.Position = vsub(light, carrier->Coo);
        carrier->Rot = vmake(0, 0, 0);
    }
    // Additively: nothing darker, but on the marks' outline, where the depths the pass wrote for
    // the mirrored world objects meet those of the objects before the mirror.
    auto outline = [&](size_t i) {
        const size_t x = i % W, y = i / W;
        return x == 0 || y == 0 || x + 1 == (size_t)W || y + 1 == (size_t)H || stencil[i - 1] != stencil[i] ||
               stencil[i + 1] != stencil[i] || stencil[i - W] != stencil[i] || stencil[i + W] != stencil[i];
    };
    int changedOutside = 0, darker = 0;
    for (size_t i = 0; i < stencil.size(); i++) {
        if (outline(i)) continue;
        changedOutside += stencil[i] != 1 && std::abs(lit[4 * i] - dark[4 * i]) > 3;
        darker += lit[4 * i] + 1 < dark[4 * i];
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(darker, 0);
    EXPECT_EQ(Render.NumberOfLights, 1);
}
