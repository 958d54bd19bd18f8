// Planar reflections in every shadow method, read back on the headless context: a room without a
// floor whose floor is a mirror, a box standing on it and a point light above it. The mirrored box
// shows inside the mirror's stencil marks (drawn there straight, or laid over them from the
// reflection surface, blurred by the plane's blur) and nowhere else; with the surface alone the
// window keeps its plain colours while the surface holds the mirrored scene. Each frame leaves the
// device's light count, the working slots and the secondary scenes' methods as the main scene's.
#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/secondary.h"
#include "scene/shadowmapdraw.h"
#include "scene/stencilframe.h"
#include "scene/tests/bonechain.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"
#include "shader/parameters.h"
#include "shader/vertexprogram.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace levels;

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
constexpr int MAP = 256;
const CVector ROOM_LO{-10.0f, -8.0f, -10.0f}, ROOM_HI{10.0f, 0.0f, 10.0f};
const CVector BOX_LO{-1.0f, -2.0f, -1.0f}, BOX_HI{1.0f, 0.0f, 1.0f};
const CVector PANE_LO{-6.0f, -6.0f, 0}, PANE_HI{6.0f, -1.0f, 0};  // in the far wall
const CVector LIGHT{3.0f, -6.0f, -4.0f};
const CVector EYE{0.0f, -6.0f, -9.0f}, TARGET{0.0f, 0.0f, 2.0f};
constexpr int SURFACE = 50040, SURFACE_TEXTURE = -(SURFACE - SURFACE_SECONDARY + 1);

struct MirrorFloor : SceneOnDevice {
    int room = -1, mirror = -1, pane = -1, box = -1;
    std::unique_ptr<ZOR> S{new ZOR};
    SecondaryScene record;
    CVector savedMulti;
    float savedDist = 0;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Render.StencilAvailable, 1);
        // The room's walls and ceiling, turned inwards, grey.
        std::vector<Tri> t;
        const CVector lo = ROOM_LO, hi = ROOM_HI;
        Quad(t, vmake(lo.x, lo.y, lo.z), vmake(hi.x, lo.y, lo.z), vmake(hi.x, lo.y, hi.z), vmake(lo.x, lo.y, hi.z), vmake(0, 1, 0));
        const Opening opening{2, 1, PANE_LO.y - lo.y, PANE_HI.y - lo.y, PANE_LO.x - lo.x, PANE_HI.x - lo.x};
        for (int axis : {0, 2})
            for (int side : {-1, 1})
                Wall(t, lo, hi, axis, side, axis == 0 ? vmake((float)-side, 0, 0) : vmake(0, 0, (float)-side),
                     axis == 2 && side == 1 ? &opening : nullptr);
        CObject3D* r = Mesh(t, vscale(vadd(lo, hi), 0.5f), 0);
        for (int f = 0; f < r->nFaces; f++) r->Faces[f].nT = 2;
        room = AddWorld(*z, r);
        Texture(2, 128, 255);
        // The floor: a mirror facing up, its faces on the reflecting layer (dark glass at a quarter
        // of its opacity over the mirror image, so that the light it takes leaves the image seen).
        t.clear();
        Quad(t, vmake(lo.x, 0, lo.z), vmake(hi.x, 0, lo.z), vmake(hi.x, 0, hi.z), vmake(lo.x, 0, hi.z), vmake(0, -1, 0));
        CObject3D* m = Mesh(t, vmake(0, 0, 0), 0);
        for (int f = 0; f < m->nFaces; f++) m->Faces[f].ref = 1, m->Faces[f].nT = 1;
        Texture(1, 48, 64);
        m->Rare->Planes[0].Init(0, -1, 0, 0);
        m->Rare->nPlanes = 1;
        mirror = AddWorld(*z, m);
        // A pane of the same glass in an opening of the far wall, a mirror when given its plane.
        t.clear();
        const float Z = ROOM_HI.z;
        Quad(t, vmake(PANE_LO.x, PANE_LO.y, Z), vmake(PANE_HI.x, PANE_LO.y, Z), vmake(PANE_HI.x, PANE_HI.y, Z),
             vmake(PANE_LO.x, PANE_HI.y, Z), vmake(0, 0, -1));
        CObject3D* p = Mesh(t, vmake(0, 0.5f * (PANE_LO.y + PANE_HI.y), Z), 0);
        for (int f = 0; f < p->nFaces; f++) p->Faces[f].ref = 1, p->Faces[f].nT = 1;
        p->Rare->Planes[0].Init(0, 0, -1, Z);
        pane = AddWorld(*z, p);
        CObject3D* b = new CObject3D;
        b->Cube(BOX_HI.x - BOX_LO.x, BOX_HI.y - BOX_LO.y, BOX_HI.z - BOX_LO.z);
        b->Coo = vscale(vadd(BOX_LO, BOX_HI), 0.5f);
        box = AddAdded(*z, b);
        z->AddedVisible[box] = 1;
        AddObjects();
        Render.SetLightPoint(0, LIGHT, 1, 1, 1, 0.2f, 40);
        Render.NumberOfLights = z->NbLights = 1;
        z->Ambient = z->AmbientSecond = CRGBA{0.2f, 0.2f, 0.2f, 1};
        z->DaylightOn = 0;
        Prepare(*z);
        z->Boxes(-1);
        // Nothing stands between the light and the room: every face group takes it.
        for (int i : {room, mirror, pane})
            for (int k = 10; k < 13; k++) z->WorldObjects[i]->LightSlots[k] = 1;
        PrepareFrameBuffers(*z);
        z->shadowMethod = 3;  // every effect of the four methods
        z->shaders_init();
        z->shadowMethod = 0;
        std::vector<unsigned char> none(8 * 8 * 4, 0);
        Render.CreateTexture(1022, 8, 8, none.data(), 8, 8, 1);  // no glow over the light
        for (int s = 50051; s < 50055; s++) ASSERT_TRUE(Render.setupRenderTexture(s - SURFACE_SECONDARY, MAP, MAP));
        ASSERT_TRUE(Render.setupRenderTexture(SURFACE - SURFACE_SECONDARY, W / 2, H / 2));
        z->ReflectionSurfaceState = SURFACE;
        z->ReflectionTexture = SURFACE_TEXTURE;
        z->ShadowMapPrecision = 1;
        z->ShadowLevel = 1;
        savedMulti = VECTOR_MULTI;
        savedDist = LIGHTDIST;
        LIGHTDIST = 40.0f;
        VECTOR_MULTI = vmake(0.01f, 0, 0.004f);
        // A secondary scene of another method, which every frame gives the main scene's.
        S->RenderDevice = &Render;
        S->IsSecondaryScene = 1;
        MOVZORSHADERS(S.get(), z.get());
        record.Scene = S.get();
        z->registerSecondaryScene(&record);
    }
    void TearDown() override {
        z->deleteSecondaryScene(&record);
        S->Clean();
        S->RenderDevice = nullptr;
        VECTOR_MULTI = savedMulti;
        LIGHTDIST = savedDist;
        for (int s = 50051; s < 50055; s++) Render.cleanRenderTexture(s - SURFACE_SECONDARY);
        Render.cleanRenderTexture(SURFACE - SURFACE_SECONDARY);
        Render.SetEffect(nullptr);
        Render.SetEffectContext(nullptr);
        SceneOnDevice::TearDown();
    }
    void Texture(int slot, int grey, int alpha) {
        unsigned char* px = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        for (int i = 0; i < 16; i++) px[4 * i] = px[4 * i + 1] = px[4 * i + 2] = (unsigned char)grey, px[4 * i + 3] = (unsigned char)alpha;
        z->UploadTexture(slot, px, 4, 4);  // the slot keeps the pixels
        z->BumpMapVoid(slot);  // flat: the lighting effects read it (and not one an earlier test left)
    }
    // One view pass by method m as the frame driver draws it; the window's colour and stencil.
    void Pass(int method, bool reflections, bool shadows, std::vector<unsigned char>* rgba, std::vector<unsigned char>* stencil) {
        z->shadowMethod = method;
        S->shadowMethod = method == 0 ? 2 : 0;  // the frame gives it the main scene's
        z->ShadowLevelMapPass = method;
        SetFrameView(*z, EYE, TARGET, W, H);
        ShowEverything(*z);
        Render.BEGIN();
        Render.SetParams(9, SURFACE);
        Render.ClearVideoAndZBuffer(0, 0, 1, 1);  // blue, unless this frame's reflections draw into it
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.ClearStencilBuffer();
        z->Draw(EYE, TARGET, W, H, 0, false, reflections, shadows, reflections, 2, false);
        Render.Flush();
        glFinish();
        ExpectFrameGivenBack(*z, method, 1);
        EXPECT_EQ(Render.States.getState(74), SURFACE_WINDOW);
        EndFrameReadBack(rgba, stencil);
    }
    // More objects of a fixture of its own, before the links, boxes and buffers are made.
    virtual void AddObjects() {}
    std::vector<unsigned char> SurfacePixels() {
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        Render.GetDataSecondary(SURFACE, &px, &w, &h);
        std::vector<unsigned char> v(px, px + (size_t)w * h * 4);
        std::free(px);
        return v;
    }
};

}  // namespace

// Each method with the planes' reflections drawn straight into the marks, laid over them from the
// reflection surface (blurred by the plane's four blur steps) or left in the surface: only the
// marked pixels change, and the mirrored box shows under the box, in the window or the surface.
TEST_F(MirrorFloor, EachMethodShowsTheMirroredBoxInsideTheMirrorsMarks) {
    struct Case {
        const char* what;
        int method, mode, blur;
    } cases[] = {
        {"stencil volumes, in the marks", 0, 0, 0},
        {"single maps, in the marks", 1, 0, 0},
        {"single maps, laid over from the surface", 1, 1, 0},
        {"single maps, laid over blurred", 1, 1, 4},
        {"single maps, the surface alone", 1, 2, 0},
        {"soft maps, laid over from the surface", 3, 1, 0},
        {"soft maps, laid over blurred", 3, 1, 4},
        {"soft maps, the surface alone", 3, 2, 0},
    };
    // The mirror's marks, left in the stencil by a frame without shadows.
    std::vector<unsigned char> marks;
    Pass(0, true, false, nullptr, &marks);
    std::vector<unsigned char> plain[4];
    int sharpStep = 0;
    CVertexBuffer* dof = z->EffectSlots[effect_SHADER_DOF];
    ASSERT_NE(dof, nullptr);
    const long image = WindowPixel(vmake(0.0f, 0.8f, -1.0f));  // the mirrored box's front face
    ASSERT_GE(image, 0);
    ASSERT_EQ(marks[(size_t)image], 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (plain[c.method].empty()) Pass(c.method, false, true, &plain[c.method], nullptr);
        z->ReflectionMode = c.mode;
        z->WorldObjects[mirror]->Rare->PlaneBlurCount[0] = c.blur;
        z->WorldObjects[mirror]->Rare->PlaneBlurStep[0] = 0.01f;
        dof->setVector4("PARAMS", CVector4{9, 9, 9, 9});
        std::vector<unsigned char> mirrored;
        Pass(c.method, true, true, &mirrored, nullptr);
        int marked = 0, changedInside = 0, changedOutside = 0;
        for (size_t i = 0; i < marks.size(); i++) {
            bool differs = false;
            for (int k = 0; k < 3; k++) differs |= std::abs(plain[c.method][4 * i + k] - mirrored[4 * i + k]) > 3;
            marked += marks[i] == 1;
            (marks[i] == 1 ? changedInside : changedOutside) += differs;
        }
        EXPECT_GT(marked, 20000);
        EXPECT_EQ(changedOutside, 0);
        const int gain = mirrored[4 * (size_t)image] - plain[c.method][4 * (size_t)image];
        if (c.mode == 2) {
            EXPECT_EQ(changedInside, 0);
            // The surface (rows from the top) holds the mirrored box where the window would.
            const std::vector<unsigned char> surface = SurfacePixels();
            const size_t at = (size_t)((H - 1 - image / W) / 2) * (W / 2) + (size_t)(image % W / 2);
            EXPECT_GT(surface[4 * at], plain[c.method][4 * (size_t)image] + 50);
        } else {
            EXPECT_GT(changedInside, 20000);
            EXPECT_GT(gain, 40);
        }
        CVector4 params{0, 0, 0, 0};
        dof->Realize();  // the values set before its first draw
        for (CElement<CProgramParameter>* p = dof->Program->parameters.first; p; p = p->next)
            if (std::strcmp(p->data.Name, "PARAMS") == 0) params = p->data.Vector;
        const CVector4 expected = c.blur ? CVector4{0, 0.01f, 1, 0.25f} : CVector4{9, 9, 9, 9};
        EXPECT_FLOAT_EQ(params.x, expected.x);
        EXPECT_FLOAT_EQ(params.y, expected.y);
        EXPECT_FLOAT_EQ(params.z, expected.z);
        EXPECT_FLOAT_EQ(params.w, expected.w);
        // The blur softens the mirrored box's sides: the steepest step across the rows through
        // its image is gentler than when it is laid over sharp.
        if (c.mode == 1) {
            int steepest = 0;
            for (long y = image / W - 2; y <= image / W + 2; y++)
                for (int x = 0; x + 1 < W; x++) {
                    const size_t i = (size_t)y * W + x;
                    if (marks[i] == 1 && marks[i + 1] == 1)
                        steepest = std::max(steepest, std::abs(mirrored[4 * i] - mirrored[4 * (i + 1)]));
                }
            if (!c.blur) sharpStep = steepest;
            else EXPECT_LT(steepest, sharpStep / 2) << sharpStep;
        }
    }
    z->ReflectionMode = 0;
}

// Two mirrors, the floor and a pane in an opening of the far wall: each shows its view inside its
// own marks, and in the surface the pane's view is drawn over the floor's, which only the first
// reflector cleared.
TEST_F(MirrorFloor, TwoMirrorsEachShowTheirViewAndShareTheSurface) {
    auto inSurface = [](long at) { return 4 * ((size_t)((H - 1 - at / W) / 2) * (W / 2) + (size_t)(at % W / 2)); };
    z->ReflectionMode = 2;
    std::vector<unsigned char> plain, floorOnly, both, window;
    Pass(2, false, true, &plain, nullptr);
    const long floorImage = WindowPixel(vmake(0.0f, 0.8f, -1.0f));
    ASSERT_GE(floorImage, 0);
    Pass(2, true, true, nullptr, nullptr);
    floorOnly = SurfacePixels();
    z->WorldObjects[pane]->Rare->nPlanes = 1;
    Pass(2, true, true, &window, nullptr);
    both = SurfacePixels();
    EXPECT_EQ(window, plain);
    EXPECT_GT(floorOnly[inSurface(floorImage)], plain[4 * (size_t)floorImage] + 50);
    EXPECT_EQ(both[inSurface(floorImage)], floorOnly[inSurface(floorImage)]);
    int drawnOver = 0;
    for (size_t i = 0; i < both.size(); i += 4) drawnOver += std::abs(both[i] - floorOnly[i]) > 3;
    EXPECT_GT(drawnOver, 500);
    // In the marks: the floor's view under the box, the pane's over the pane (the last marks left).
    z->ReflectionMode = 0;
    std::vector<unsigned char> marks;
    Pass(2, true, true, &window, &marks);
    EXPECT_GT(window[4 * (size_t)floorImage], plain[4 * (size_t)floorImage] + 40);
    int paneMarks = 0, changed = 0;
    for (size_t i = 0; i < marks.size(); i++)
        if (marks[i] == 1) {
            paneMarks++;
            changed += std::abs(window[4 * i] - plain[4 * i]) > 3;
        }
    EXPECT_GT(paneMarks, 1000);
    EXPECT_GT(changed, paneMarks / 2);
    z->WorldObjects[pane]->Rare->nPlanes = 0;
}

namespace {

// The floor mirror with a box of each kind standing on it, side by side along x, each one-sided
// and closed, the face turned to the eye (-z) red and every other face green: a view that culls
// the wrong faces shows green where the red face should be.
struct MirrorFloorKinds : MirrorFloor {
    static constexpr int RED = 3, GREEN = 4;
    int plain = -1, perPixel = -1, boned = -1, morph = -1;
    void AddObjects() override {
        Tint(RED, 230, 30, 30);
        Tint(GREEN, 30, 230, 30);
        Colour(z->AddedObjects[box]);
        // An added box with two morph keys, both its own shape.
        CObject3D* m = new CObject3D;
        m->Cube(2, 2, 2);
        m->Coo = vmake(-3, -1, 0);
        m->nKeys = 2;
        for (int k = 0; k < 2; k++) {
            m->Keys[k] = new float[(size_t)(6 * m->nVertices)];
            for (int v = 0; v < m->nVertices; v++) {
                const CVertex& x = m->Vertices[v];
                const float r[6] = {x.Stok.x, x.Stok.y, x.Stok.z, x.Norm.x, x.Norm.y, x.Norm.z};
                std::copy(r, r + 6, m->Keys[k] + 6 * v);
            }
        }
        m->CalculateNormals(-1);
        morph = AddAdded(*z, Colour(m));
        z->AddedVisible[morph] = 1;
        plain = AddWorld(*z, Colour(Solid(vmake(-7, -2, -1), vmake(-5, 0, 1))));
        z->WorldSmoothing[plain] = 0;
        perPixel = AddWorld(*z, Colour(Solid(vmake(5, -2, -1), vmake(7, 0, 1))));
        // The boned box, skinned whole to a one-bone chain.
        CObject3D* o = Colour(Solid(vmake(2, -2, -1), vmake(4, 0, 1)));
        boned = AddWorld(*z, o);
        // World objects of kinds other than the empty one are kept turned over, as scene files
        // hold them: their front faces are counter-clockwise.
        for (int i : {plain, perPixel, boned}) z->WorldObjects[i]->InverseOrientation();
        for (int v = 0; v < o->nVertices; v++)
            for (int k = 0; k < 4; k++) {
                o->Vertices[v].Weights[k] = k == 0 ? 1.0f : 0.0f;
                o->Vertices[v].Index[k] = 0;
            }
        o->Radius = o->CalculateRadius();
        o->BoundingRadius = o->CalculateOptimalRadius();
        CTree* t = BoneChain(1);
        t->Skinned = 1;
        t->PaletteLock = -1;
        z->WorldTrees[boned] = t;
        z->WorldVisible[boned] = 1;
        z->CalculateBonesDrawingVertexBuffer(boned);
    }
    // A grey light of `level` carried near the eye (always on), before the red faces; the mirror
    // view's quick passes asked to light clones and boned objects too.
    void CarryLight(float level = 1.0f) {
        CObject3D* carrier = new CObject3D;
        carrier->Coo = vadd(EYE, vmake(0, 0, 2));
        z->AddedVisible[AddAdded(*z, carrier)] = 1;
        CObjectLight& l = carrier->ObjectLights[0];
        l.Position = vsub(vmake(0, -1, -4), carrier->Coo);
        l.Color = CRGBA{level, level, level, 1};
        l.Attenuation = 0.2f;
        l.Range = 20.0f;
        l.Quality = 8;
        z->ReflectionClones = 1;
    }
    void Tint(int slot, int r, int g, int b) {
        unsigned char* px = static_cast<unsigned char*>(std::malloc(4 * 4 * 4));
        for (int i = 0; i < 16; i++) {
            px[4 * i] = (unsigned char)r, px[4 * i + 1] = (unsigned char)g;
            px[4 * i + 2] = (unsigned char)b, px[4 * i + 3] = 255;
        }
        z->UploadTexture(slot, px, 4, 4);
        z->BumpMapVoid(slot);
    }
    // The faces whose corners all lie on the box's near side red, the others green.
    static CObject3D* Colour(CObject3D* o) {
        float nearZ = 0;
        for (int v = 0; v < o->nVertices; v++) nearZ = std::min(nearZ, o->Vertices[v].Stok.z);
        for (int f = 0; f < o->nFaces; f++) {
            bool near = true;
            for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2})
                near = near && o->Vertices[v].Stok.z < nearZ + 1e-4f;
            o->Faces[f].nT = near ? RED : GREEN;
        }
        return o;
    }
};

}  // namespace

// Plain and per-pixel world objects, an added object, a boned world object and a morph added
// object: each shows its red face before the eye and, in the mirror's marks, the image of that
// face (the reflection turns the winding over: every draw of the view turns its culling with it),
// by stencil volumes and by maps, the second frame culling as the first left nothing behind; a
// light carried near the eye brightens each image through the view's quick passes (clones and
// boned objects asked for).
TEST_F(MirrorFloorKinds, EveryKindShowsItsFrontFacesInTheMirror) {
    ASSERT_NE(z->WorldBonesVB[boned], nullptr);
    ASSERT_TRUE(z->AddedIsMorph(morph));
    struct Case {
        const char* what;
        float x;  // the box's centre
    } cases[] = {{"plain world object", -6}, {"per-pixel world object", 6}, {"added object", 0},
                 {"boned world object", 3},  {"morph added object", -3}};
    for (int method : {0, 2}) {
        SCOPED_TRACE(method);
        std::vector<unsigned char> rgba, stencil;
        Pass(method, true, false, &rgba, &stencil);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const long seen = WindowPixel(vmake(c.x, -1, -1)), image = WindowPixel(vmake(c.x, 1, -1));
            ASSERT_GE(seen, 0);
            ASSERT_GE(image, 0);
            EXPECT_EQ(stencil[(size_t)image], 1);
            EXPECT_GT(rgba[4 * seen], rgba[4 * seen + 1] + 20) << (int)rgba[4 * seen + 1];
            EXPECT_GT(rgba[4 * image], rgba[4 * image + 1] + 20) << (int)rgba[4 * image + 1];
        }
        EXPECT_EQ(z->MirrorViewDrawing, 0);
    }
    // A light carried near the eye, before the red faces: the quick passes of the mirror view
    // brighten each one's image.
    std::vector<unsigned char> dark, lit;
    Pass(0, true, false, &dark, nullptr);
    CarryLight();
    Pass(0, true, false, &lit, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long image = WindowPixel(vmake(c.x, 1, -1));
        EXPECT_GT(lit[4 * image], dark[4 * image] + 20) << (int)dark[4 * image];
    }
}

// A clone of the boned box standing where the added box stood (moved out of the room): the view
// shows its red face; the mirror view draws clones only in its quick passes, which light the image
// of that face (against the same light without the clone, its red brightens more than its green)
// and not the faces behind it.
TEST_F(MirrorFloorKinds, ABonedClonesQuickPassLightsItsFrontFacesInTheMirror) {
    z->AddedObjects[box]->Coo = vmake(0, -1, -40);  // behind the eye, out of the room
    z->resetClones();
    z->resetClone(0);
    InfoClone& c = z->Clones[0];
    c.WO = (int16_t)boned;
    c.Type = 0;  // a world object's clone
    c.Tag = -1;
    c.Position = vmake(0, -1, 0);
    z->NbClones = 1;
    std::vector<unsigned char> dark, without, lit;
    Pass(0, true, false, &dark, nullptr);
    CarryLight(0.3f);
    z->NbClones = 0;
    Pass(0, true, false, &without, nullptr);
    z->NbClones = 1;
    Pass(0, true, false, &lit, nullptr);
    const long seen = WindowPixel(vmake(0, -1, -1)), image = WindowPixel(vmake(0, 1, -1));
    ASSERT_GE(seen, 0);
    ASSERT_GE(image, 0);
    EXPECT_GT(dark[4 * seen], dark[4 * seen + 1] + 20) << (int)dark[4 * seen + 1];
    const int red = lit[4 * image] - without[4 * image], green = lit[4 * image + 1] - without[4 * image + 1];
    EXPECT_GT(red, green + 20) << green;
}
