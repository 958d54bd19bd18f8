// The exterior reflection pass on the headless context: an exterior floor with a reflection plane
// under an added box. The mirror chosen, the stencil marks over the floor, the box drawn mirrored
// inside them, the water surface with its blur, and the surface the closing call returns to.
#include "effects/builtins.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/stencilframe.h"
#include "scene/tests/levels.h"
#include "scene/tests/scenedevice.h"
#include "scene/zor.h"
#include "shader/parameters.h"
#include "shader/vertexprogram.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace levels;

namespace {

constexpr int W = GLTest::WIDTH, H = GLTest::HEIGHT;
const CVector BOX_LO{-1.5f, -2.5f, -1.5f}, BOX_HI{1.5f, -0.5f, 1.5f};
const CVector EYE{0.0f, -10.0f, -16.0f}, TARGET{0, 0, 0};
constexpr float CLEAR = 0.2f;

struct ExteriorReflection : SceneOnDevice {
    int box = -1;
    void SetUp() override {
        SceneOnDevice::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Render.StencilAvailable, 1);
        box = FloorAndBox(*z, BOX_LO, BOX_HI);
        z->AddedObjects[box]->Status2 = 0;  // lit by the ambient pass alone
        // The floor's plane y = 0, its positive side below: the eye above takes the reflection.
        // Its faces reflect (the layer the mirror passes draw).
        CObject3D* floor = z->WorldObjects[0];
        floor->Rare->Planes[0].Init(0, 1, 0, 0);
        floor->Rare->nPlanes = 1;
        for (int f = 0; f < floor->nFaces; f++) floor->Faces[f].ref = 1;
        z->Ambient = CRGBA{0.6f, 0.6f, 0.6f, 1};
        z->DaylightOn = z->LightsOn = 0;
        Prepare(*z);
        z->Boxes(-1);
        PrepareFrameBuffers(*z);
        z->ZFar = 1000.0f;
    }
    void TearDown() override {
        Render.SetParams(9, SURFACE_WINDOW);
        Render.SetEffect(nullptr);
        Render.SetEffectContext(nullptr);
        CMatrix id;
        id.Id();
        Render.LoadReflectionMatrix(id);
        SceneOnDevice::TearDown();
    }
    void Begin() {
        SetFrameView(*z, EYE, TARGET, W, H);
        z->Frames();
        for (int i = 0; i < z->NbWorldObjects; i++) {
            z->WorldShown[i] = 1;
            z->WorldFrame[(size_t)i].FrameVisible = 1;
        }
        for (int n = 0; n < z->NbAddedObjects; n++) z->AddedShown[n] = 1;
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(CLEAR, CLEAR, CLEAR, 1);
        Render.ClearStencilBuffer();
    }
    // The reflected view as the frame drivers draw it after a true answer.
    void Reflected() {
        z->SetInverseCulling(true);
        z->Draw(EYE, TARGET, W, H, 0, false, false, false, false, 0, false);
        z->SetInverseCulling(false);
        CMatrix id;
        id.Id();
        Render.LoadReflectionMatrix(id);
        z->CloseGrugeReflection();
        Render.Flush();
        glFinish();
        Render.LoadWorldMatrixId();  // the projections below are of world points
    }
    // Pixel of world point p in the window (x right, row from the bottom), false off the window.
    static bool PixelOf(CVector p, size_t* at) {
        const CVector4 s = Render.Project(p);
        const int x = (int)std::floor(s.x), y = H - 1 - (int)std::floor(s.y);
        if (x < 0 || y < 0 || x >= W || y >= H) return false;
        *at = (size_t)y * W + x;
        return true;
    }
};

}  // namespace

// Which world object is the mirror, and what the pass leaves when none is.
TEST_F(ExteriorReflection, TheMirrorIsTheFirstExteriorObjectInViewWithAPlaneNearTheTarget) {
    struct Case {
        const char* what;
        int off, planes;
        bool inView;
        CVector at;    // the floor's position
        float a, b;    // its plane's normal (0, b, 0) or (a, 0, 0) through the origin
        bool second;   // a second mirror after it
        bool answer;
        int mirror;
    } cases[] = {
        {"the floor", 0, 1, true, {0, 0, 0}, 0, 1, false, true, 0},
        {"switched off", 1, 1, true, {0, 0, 0}, 0, 1, false, false, -1},
        {"no reflection plane", 0, 0, true, {0, 0, 0}, 0, 1, false, false, -1},
        {"out of view", 0, 1, false, {0, 0, 0}, 0, 1, false, false, -1},
        {"the eye on the plane's positive side", 0, 1, true, {0, 0, 0}, 0, -1, false, false, -1},
        {"the eye on the plane", 0, 1, true, {0, 0, 0}, 1, 0, false, true, 0},
        {"past the far distance over 1.5", 0, 1, true, {700, 0, 0}, 0, 1, false, false, -1},
        {"y past the target's by half the far distance", 0, 1, true, {0, 600, 0}, 0, 1, false, false, -1},
        {"the lowest index of two mirrors", 0, 1, true, {0, 0, 0}, 0, 1, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CObject3D* floor = z->WorldObjects[0];
        floor->Coo = c.at;
        floor->Rare->Planes[0].Init(c.a, c.b, 0, 0);
        floor->Rare->nPlanes = c.planes;
        z->ExteriorReflectionsOff = c.off;
        z->MirrorObject = -1;
        if (c.second) {
            CObject3D* other = Ground(-3, 3, -3, 3, 1.0f);
            other->Rare->Planes[0].Init(0, 1, 0, -1);
            other->Rare->nPlanes = 1;
            other->Calculate();
            AddWorld(*z, other);
            z->Frames();
        }
        // The exterior shadow floor's box follows its position for the far tests.
        for (int k = 0; k < 6; k++) floor->Rare->BoxMinMax[k] = (k % 2 ? 12.0f : -12.0f) + (k < 2 ? c.at.x : k < 4 ? c.at.y : c.at.z);
        z->MirrorBoxMin = vmake(1, 2, 3);
        Begin();
        z->WorldFrame[0].FrameVisible = c.inView;
        const bool answer = z->IsExteriorReflection();
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(z->MirrorObject, c.mirror);
        if (c.off) {
            EXPECT_EQ(z->MirrorBoxMin.x, 1.0f);  // not touched
        } else if (!c.answer && c.a == 0 && c.b > 0) {
            EXPECT_EQ(z->MirrorBoxMin.x, 10000000.0f);
            EXPECT_EQ(z->MirrorBoxMax.x, -10000000.0f);
            EXPECT_FALSE(z->MiniMaxiRefl(z->AddedObjects[box]));
        }
        if (answer) {
            CMatrix r;
            r.Id();
            r.Reflection(c.a, c.b, 0, 0);
            EXPECT_EQ(std::memcmp(&Render.Reflection, &r, sizeof r), 0);
            EXPECT_FLOAT_EQ(z->MirrorPlane.a, c.a);
            EXPECT_FLOAT_EQ(z->MirrorPlane.b, c.b);
            EXPECT_FLOAT_EQ(z->MirrorBoxMax.x, 12.0f);
            Reflected();
        }
        Render.END();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        if (c.second) {
            z->WorldObjects[1]->Free();
            delete z->WorldObjects[1];
            z->WorldObjects[1] = nullptr;
            z->NbWorldObjects = 1;
        }
    }
    z->ExteriorReflectionsOff = 0;
    z->WorldObjects[0]->Coo = vmake(0, 0, 0);
}

// The mirror's box: an object overlaps it when it overlaps in x and z and does not start past the
// box's greatest y; its own greatest y is not compared.
TEST_F(ExteriorReflection, AnObjectBelowTheMirrorsBoxOverlapsIt) {
    z->MirrorBoxMin = vmake(-5, -1, -5);
    z->MirrorBoxMax = vmake(5, 1, 5);
    struct Case {
        const char* what;
        float box[6];
        bool overlaps;
    } cases[] = {
        {"inside", {-1, 1, -0.5f, 0.5f, -1, 1}, true},
        {"wholly past the box's greatest y", {-1, 1, 10, 20, -1, 1}, false},
        {"wholly short of the box's least y", {-1, 1, -20, -10, -1, 1}, true},
        {"to the side in x", {6, 8, -0.5f, 0.5f, -1, 1}, false},
        {"before it in z", {-1, 1, -0.5f, 0.5f, -9, -6}, false},
    };
    CObject3D o;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(o.Rare->BoxMinMax, c.box, sizeof c.box);
        EXPECT_EQ(z->MiniMaxiRefl(&o), c.overlaps);
    }
}

// The stencil pass: the floor's visible pixels marked, the box drawn mirrored inside them only, by
// the frame of every shadow method.
TEST_F(ExteriorReflection, TheReflectedViewIsDrawnInsideTheMirrorsMarks) {
    z->shadowMethod = 3;  // every effect of the four methods
    z->shaders_init();
    for (int method = 0; method < 4; method++) {
        SCOPED_TRACE(method);
        z->shadowMethod = method;
        Begin();
        ASSERT_TRUE(z->IsExteriorReflection());
        const std::vector<unsigned char> marks = gltest_read_stencil(0, 0, W, H);
        Reflected();
        const std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, W, H);
        Render.END();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        EXPECT_EQ(z->InverseCulling, 0);
        EXPECT_EQ(Render.States.getState(74), SURFACE_WINDOW);
        int marked = 0, wrongMark = 0, mirrored = 0, outside = 0, drawnOutside = 0;
        for (float x = -14; x <= 14; x += 0.25f)
            for (float zz = -14; zz <= 14; zz += 0.25f) {
                size_t at;
                if (!PixelOf(vmake(x, 0, zz), &at)) continue;
                const bool floor = std::fabs(x) < 11.8f && std::fabs(zz) < 11.8f;
                const bool off = std::fabs(x) > 12.2f || std::fabs(zz) > 12.2f;
                if (floor) {
                    marked++;
                    wrongMark += marks[at] != 1;
                } else if (off) {
                    outside++;
                    wrongMark += marks[at] != 0;
                    drawnOutside += std::abs((int)rgba[4 * at] - (int)(CLEAR * 255 + 0.5f)) > 2;
                }
            }
        // The box's mirror image (y 0.5 to 2.5) seen through the floor: the pixels drawn lie in the
        // rectangle its corners project to, and fill much of it.
        int x0 = W, x1 = -1, y0 = H, y1 = -1;
        for (int k = 0; k < 8; k++) {
            const CVector c{k & 1 ? BOX_HI.x : BOX_LO.x, k & 2 ? -BOX_LO.y : -BOX_HI.y, k & 4 ? BOX_HI.z : BOX_LO.z};
            const CVector4 q = Render.Project(c);
            const int x = (int)std::floor(q.x), y = H - 1 - (int)std::floor(q.y);
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        int strays = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                if (std::abs((int)rgba[4 * ((size_t)y * W + x)] - (int)(CLEAR * 255 + 0.5f)) <= 10) continue;
                if (x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1) mirrored++;
                else strays++;
            }
        EXPECT_EQ(strays, 0);
        EXPECT_GT(mirrored, (x1 - x0 + 1) * (y1 - y0 + 1) / 2);
        EXPECT_GT(marked, 1000);
        EXPECT_GT(outside, 100);
        EXPECT_EQ(wrongMark, 0);
        EXPECT_EQ(drawnOutside, 0);
        EXPECT_EQ(z->shadowMethod, method);
    }
    z->shadowMethod = 0;
}

// The water pass: the reflected view drawn into the water surface and blurred there by the plane's
// blur; the closing call returns to the surface current at the opening (without a stencil buffer
// too, when nothing was drawn into the water surface).
TEST_F(ExteriorReflection, TheWaterSurfaceTakesTheViewAndTheCloseReturnsToTheOpeningSurface) {
    struct Case {
        const char* what;
        bool stencil;
        int blur, openOn;
        bool water;
    } cases[] = {
        {"the window, no blur", true, 0, SURFACE_WINDOW, true},
        {"the window, four blur steps", true, 4, SURFACE_WINDOW, true},
        {"a secondary surface", true, 0, 50040, true},
        {"no stencil buffer", false, 4, 50040, false},
    };
    for (int t : {50040, 50043, 50044}) ASSERT_TRUE(Render.setupRenderTexture(t - SURFACE_SECONDARY, 256, 256));
    z->WaterEffect = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z->WorldObjects[0]->Rare->PlaneBlurCount[0] = c.blur;
        z->WorldObjects[0]->Rare->PlaneBlurStep[0] = 0.004f;  // a texel of the 256 surface
        CVertexBuffer* dof = z->EffectSlots[effect_SHADER_DOF];
        ASSERT_NE(dof, nullptr);
        dof->setVector4("PARAMS", CVector4{9, 9, 9, 9});
        Begin();
        Render.SetParams(9, 50043);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetParams(9, c.openOn);
        Render.StencilAvailable = c.stencil;
        ASSERT_TRUE(z->IsExteriorReflection());
        EXPECT_EQ(Render.States.getState(74), c.water ? 50043 : c.openOn);
        Reflected();
        Render.StencilAvailable = 1;
        EXPECT_EQ(Render.States.getState(74), c.openOn);
        Render.SetParams(9, SURFACE_WINDOW);
        Render.END();
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        unsigned char* px = nullptr;
        int w = 0, h = 0;
        Render.GetDataSecondary(50043, &px, &w, &h);
        int lit = 0;
        for (int i = 0; i < w * h; i++) lit += px[4 * i] > 10;  // the mirrored box on black
        std::free(px);
        EXPECT_EQ(lit > 100, c.water) << lit;
        CVector4 params{0, 0, 0, 0};
        dof->Realize();  // the values set before its first draw
        for (CElement<CProgramParameter>* p = dof->Program->parameters.first; p; p = p->next)
            if (std::strcmp(p->data.Name, "PARAMS") == 0) params = p->data.Vector;
        const CVector4 expected = c.water && c.blur ? CVector4{0, 0.004f, 1, 0.25f} : CVector4{9, 9, 9, 9};
        EXPECT_FLOAT_EQ(params.x, expected.x);
        EXPECT_FLOAT_EQ(params.y, expected.y);
        EXPECT_FLOAT_EQ(params.z, expected.z);
        EXPECT_FLOAT_EQ(params.w, expected.w);
    }
    z->WaterEffect = 0;
    for (int t : {50040, 50043, 50044}) Render.cleanRenderTexture(t - SURFACE_SECONDARY);
}
