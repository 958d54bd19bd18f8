/*
 * Draws the scene into the render device's current surface in a fixed order: background fog,
 * environment, objects, light flares, fog layers, script hook, particles and thunderbolts.
 * RenderScene is the core; ScriptRenderScene wraps it with a flag that opens one extra branch, and
 * SingleEyeRender calls it between BEGIN and END after setting up the eye's camera. Its helpers
 * pass data through globals and device state rather than return values, so the order of calls
 * matters. Object flags are written before the draw that uses them and rewritten after it for
 * picking and the next frame. MVIEW must already be composed when RenderScene runs, since it only
 * loads that matrix.
 */
#include "editor/renderscene.h"
#include "scriptlib/script_camera.h"

#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/background.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "scriptlib/windowing.h"
#include "editor/objectoverlays.h"
#include "editor/hoveroutline.h"
#include "editor/init.h"
#include "editor/picking.h"
#include "editor/projection.h"
#include "editor/viewframe.h"
#include "editor/viewphases.h"
#include "fx/particleengine.h"
#include "fx/quickballdraw.h"
#include "fx/thunder.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "scriptlib/deformables.h"
#include "script/fonction.h"

#include <algorithm>

uint8_t tagprobe = 0;
int TAG_VARIABLE_VR = 0, STEREO_VR_PROCESS_WINDOWING = 0;
int TAG_VIEW_WIREFRAME = 0;

namespace {

void runHook(Fonction* f) {
    if (f) f->intExecute(nullptr, nullptr);
}

// One non-null slot is enough: RenderScene then goes through its object draws even when the scene
// itself holds no objects.
bool secondaryScenes() {
    for (SecondaryScene* s : SCENES)
        if (s) return true;
    return false;
}

CMatrix rotated180() {
    CMatrix m;
    m.Id();
    m.RotationDegre(0, 0, 180);
    return m;
}

// Leaves parameter 6 at 1, so callers set it themselves once their fog is drawn. The optional (1,
// 17) has to follow (1, 1), because the later call on the same parameter is the one meant to hold.
void fogStates(bool depthWritesOff) {
    C3DAPIBASE& R = Render;
    R.SetParams(1, 1);
    if (depthWritesOff) R.SetParams(1, 17);
    R.SetParams(5, 0);
    R.SetParams(14, 0);
    R.SetParams(5, 1);
    R.SetParams(6, 1);
    R.SetParams(4, 5);
}

// What the draw, picking and the next frame read of each object: world objects drawn when not
// posed by temporary nodes and without morph keys, filtered by kind; added objects as shown.
void drawFlagsBeforeDraw() {
    ZOR& z = Scene;
    z.Frames();
    TAG_VIEW_WIREFRAME = 0;
    const int nw = std::min(z.NbWorldObjects, SCENE_OBJECTS), na = std::min(z.NbAddedObjects, SCENE_OBJECTS);
    for (int i = 0; i < nw; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        // A world object is drawn here only with no nodes and no morph keys: zero nodes and zero
        // keys give 1, while three keys give 0 whatever the filters say.
        int flag = (!z.NbNodes || z.NbNodes[i] == 0) && o->nKeys == 0 ? 1 : 0;
        // The filters can only clear the flag. With FILTER_FULL off, objects of non-zero Status
        // go; with FILTER_VOID off, those of zero Status go; with both off, no world object is
        // left.
        if (!FILTER_FULL && o->Status != 0) flag = 0;
        if (!FILTER_VOID && o->Status == 0) flag = 0;
        o->Status5 = flag;
        z.WorldShown[i] = (unsigned char)flag;
        z.WorldFrame[i].FrameVisible = 1;
    }
    for (int i = 0; i < na; i++) z.AddedShown[i] = !z.AddedVisible || z.AddedVisible[i] ? 1 : 0;
    Tag2SetDownDrawArtefact(&z);
}

// Replaces the filtered Status5 values of drawFlagsBeforeDraw. Stopped, every object handled gets
// 1; playing, only visible world objects that are not posed do. The world loop must come first,
// because added objects copy the Status5 of the world object they stand on.
void drawFlagsAfterDraw() {
    ZOR& z = Scene;
    const int nw = std::min(z.NbWorldObjects, SCENE_OBJECTS), na = std::min(z.NbAddedObjects, SCENE_OBJECTS);
    for (int i = 0; i < nw; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        if (!ANIM) {
            o->Status5 = 1;
            continue;
        }
        const bool posed = (z.NbNodes && z.NbNodes[i] > 0) || (z.WorldTrees && z.WorldTrees[i]) || o->nKeys > 0;
        o->Status5 = !posed && (!z.WorldVisible || z.WorldVisible[i]) ? 1 : 0;
    }
    for (int i = 0; i < na; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        if (!ANIM) {
            o->Status5 = 1;
            continue;
        }
        o->RefObject = z.WO_w_added(o->Coo);
        const int w = o->RefObject;
        // An index outside the world list, such as -1, or an empty slot gives 1, so an added
        // object with no world object under it stays marked.
        o->Status5 = w >= 0 && w < z.NbWorldObjects && z.WorldObjects[w] ? z.WorldObjects[w]->Status5 : 1;
    }
}

// The identity world matrix is loaded again after the draw so that what follows does not inherit
// an object's transform.
void draw(float w, float h, bool reflectors, bool shadows, bool reflections, int level) {
    Scene.Draw(Camera, Target, w, h, 0, false, reflectors, shadows, reflections, level, LOWRENDERBOOL != 0);
    Render.LoadWorldMatrixId();
}

void afterDraw(bool stencil) {
    DrawVegetauxShadowMapsandLightmaps(&Scene);
    Scene.DrawDynamicLighting(stencil);
    Scene.DrawFlatAtEnd();
}

void fogLayers(float w, float h, bool draw) {
    if (!draw) return;
    // Steps from FOG_zfar2 towards FOG_zfar1 without reaching it: with 4 layers, zfar1 100 and
    // zfar2 500, the distances are 500, 400, 300 and 200. A count of zero skips the loop, and so
    // the division as well.
    for (int n = BROUILLARD_NB; n >= 1; n--) {
        const float t = (float)n / (float)BROUILLARD_NB;
        DrawBrouillard(w, h, t * FOG_zfar2 + (1 - t) * FOG_zfar1);
    }
}

// The current bank's enabled systems as the scene's camera sees them (both passes: the plain
// systems, then the cloud systems with their added light).
void particles() {
    if (pParticules) drawParticleBank(Scene.SceneCamera, Scene.ParticlesFar);
    Render.Flush();
}

void flares() {
    C3DAPI& R = Render;
    if (R.NumberOfLights < 1) return;
    const float base = R.IsPrimarySurface() ? R.Focal / 2 : 384.0f;
    for (int i = 0; i < std::min(R.NumberOfLights, NUMBER_OF_LIGHTS); i++) {
        const WindowPoint s = ProjectToWindow(R, R.Lights[i].Position, -0.4f);
        // Lights that are not in front are dropped before the division by viewZ below.
        if (!s.front) continue;
        // The flare shrinks with distance: off the primary surface, a viewZ of 96 gives 384 / 96 =
        // 4, a quad 8 wide centred on the light.
        const float half = base / s.viewZ;
        R.SetParams(4, 0);
        R.SetParams(6, 18);
        R.SetParams(1, 17);
        R.SetTexture(1022);
        R.QuadZ(s.depth, 1, s.x - half, s.y - half, 2 * half, 2 * half, 0, 0, 1, 1, 1, 1, 1);
        R.SetParams(5, 0);
        R.SetParams(14, 0);
        R.SetParams(5, 1);
    }
}

// A script's pass (ScriptRenderScene) is running.
bool scriptPass = false;

}  // namespace

// The camera and view matrix are refreshed even when nothing plays; the animation step and the
// device setup happen only while ANIM is set.
void Process() {
    ResolveCameraTarget(Scene, false, false);
    ComposeViewMatrix(Scene, ROLL);
    if (!ANIM) return;
    ANIM_Play();
    Scene.PlayState = 15;
    C3DAPIBASE& R = Render;
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
}

void SingleEyeRender(CMatrix eye) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    TAG_VARIABLE_VR = 1;
    ResolveCameraTarget(z, true, false);
    // The eye matrix is stored before ComposeViewMatrix, which builds the view from the scene, and
    // goes back to identity at the end even when nothing was drawn.
    z.EyeMatrix = eye;
    if (ActualScene && ActualScene != &z) ActualScene->EyeMatrix = eye;
    ComposeViewMatrix(z, ROLL);
    if (ANIM) {
        z.PlayState = 15;
        R.BEGIN();
        R.SetProjection(RENDERX, RENDERY);
        R.LoadViewMatrix(MVIEW);
        secondary_rendertarget = 13;
        R.SetParams(1, 1);
        R.ClearVideoAndZBuffer();
        R.Near = FRONT;
        R.Far = BACK;
        if (ActualScene) ActualScene->SetCamera(Camera, Target);
        // A script's eye function replaces both the background and RenderScene; it has to draw the
        // whole eye itself.
        if (function_singleeye_draw) {
            function_singleeye_draw->floatExecute(nullptr, nullptr);
        } else {
            // RenderScene reads this twice: non-zero turns stencil shadows on, and the value
            // itself is the shadow level given to the draw.
            STENCILSHADOW_MANIA = 2;
            if (SETBACKGROUND >= 0 && vbEnv) {
                R.SetParams(4, 1);
                R.SetParams(4, 5);
                R.SetParams(6, 0);
                Mobj = rotated180();
                R.LoadWorldMatrix(Mobj);
                R.SetParams(1, 0);
                vbEnv->setTexture("Tex", SETBACKGROUND);
                vbEnv->setMatrix("MODEL", R.GetViewProj());
                R.SetVertexBuffer(vbEnv);
                R.SetEffect(vbEnv);
                R.DrawVertexBuffer();
                R.SetEffect(nullptr);
            }
            RenderScene(true);
        }
        EYE_TYPE_VR++;
        if (STEREO_VR_PROCESS_WINDOWING > 0) {
            CMatrix P = R.Projection;
            // Cut to a whole number: a projection term of 0.125 gives 125 + 10 = 135, used as +135
            // for the first eye and -135 for the second.
            const float shift = (float)(int)(std::fabs(P.m[2][0]) * 1000.0f + 10.0f);
            // The counter picks one case per eye. At 2 the GUI is drawn with the positive shift
            // and the counter drops to 1; the next eye uses the negative shift and brings it to 0,
            // after which no GUI is drawn.
            for (int k : {2, 1}) {
                if (STEREO_VR_PROCESS_WINDOWING != k) continue;
                const float s = k == 2 ? shift : -shift;
                R.QuadOffset[0] = s;
                R.LineOffset[0] = s;
                PROCESS_WINDOWING(k == 2 ? -1 : 1);
                // The offsets are cleared right after the GUI so that later quads and lines are
                // not shifted.
                R.QuadOffset[0] = 0;
                R.LineOffset[0] = 0;
            }
            STEREO_VR_PROCESS_WINDOWING--;
        }
        R.END();
    }
    z.EyeMatrix.Id();
    TAG_VARIABLE_VR = 0;
}

void ScriptRenderScene(bool full) {
    scriptPass = true;
    RenderScene(full);
    scriptPass = false;
}

void RenderScene(bool full) {
    ZOR& z = *(ActualScene ? ActualScene : &Scene);
    C3DAPIBASE& R = Render;
    // 1.
    if (z.TextureShift > 0 && !z.Overglow) {
        z.TextureShift = 0;
        R.TextureTranslate = 0;
    }
    z.DrawingStarted = 0;
    const float width = (float)R.GetWidth(), height = (float)R.GetHeight();
    // While stopped, both far distances are forced to 10000, so the glow pass below saves and
    // restores that value.
    if (!ANIM) z.ZFar = z.ZFar3 = 10000.0f;
    // Stricter than the plain ANIM tests around it: ANIM must be exactly 1, or a probe must be
    // rendering.
    const bool playing = ANIM == 1 || tagprobe;
    // 2: the background fog.
    R.SetParams(11, 0);
    R.SetParams(4, 5);
    if (FOG_set && playing) {
        fogStates(FOG_set >= 2);
        // Drawn before the objects so that they cover it. A FOG_zfar2 of 1000 puts this layer at
        // 1900; a FOG_set above 2 sets the states but draws no layer.
        if (FOG_set <= 2) DrawBrouillard(width, height, FOG_zfar2 * 1.9f);
        R.SetParams(6, 0);
    }
    // 3-4.
    if (INITCERCLE == 0) {
        // The circles are generated once, by the first scene render.
        INITCERCLE = 1;
        GenereCercles();
    }
    R.SetParams(4, 5);
    R.LoadViewMatrix(MVIEW);
    R.Ambient[0] = 0.1f;
    R.Ambient[1] = 0.1f;
    R.Ambient[2] = 0.3f;
    if (TAG_ANIM_DRAWENV && (ANIM || tagprobe) && vbEnv) {
        R.LoadWorldMatrix(rotated180());
        R.SetParams(1, 0);
        vbEnv->setTexture("Tex", full ? 1100 : 1101);
        vbEnv->setMatrix("MODEL", R.GetViewProj());
        R.SetVertexBuffer(vbEnv);
        R.SetEffect(vbEnv);
        R.DrawVertexBuffer();
        R.SetEffect(nullptr);
    }
    // 5.
    R.LoadWorldMatrixId();
    R.SetParams(10, 0);
    for (int i = 0; i < std::min(z.NbWorldObjects, SCENE_OBJECTS); i++)
        if (z.WorldTrees && z.WorldTrees[i] && z.WorldTrees[i]->DeformableBase >= 0) MappingWOTree(i);
    const bool anything = z.NbWorldObjects > 0 || z.NbAddedObjects > 0 || secondaryScenes();
    if (anything && z.RenderMode == 1) {
        // 6.
        if (ANIM) z.DrawingStarted = 1;
        drawFlagsBeforeDraw();
        z.SetCamera(Camera, Target);
        // 7: one of four draws.
        const bool stencil = STENCILSHADOW_MANIA != 0;
        // The glow pass borrows ZFar and Ambient: an ambient of 0.4 is drawn as 0.2. Both must be
        // put back after afterDraw, or the next render would start from the glow's values and
        // halve the light again.
        if (!full) {
            const float far = z.ZFar;
            const CRGBA ambient = z.Ambient;
            z.ZFar = ZFARGLOW;
            z.SetInverseCulling(false);
            z.Ambient.r *= 0.5f;
            z.Ambient.g *= 0.5f;
            z.Ambient.b *= 0.5f;
            draw(width, height, true, SHADOWS_GLOW > 0, true, -1);
            afterDraw(false);
            z.Ambient = ambient;
            z.ZFar = far;
        } else if (force_reflection) {
            // The caller wants a mirrored image, so this is a single draw with reflections off.
            z.SetInverseCulling(true);
            R.SetParams(4, 5);
            runHook(function_before_draw);
            draw(width, height, false, stencil, false, STENCILSHADOW_MANIA);
            afterDraw(stencil);
        } else if (z.IsExteriorReflection()) {
            // Two draws share this branch. The mirrored one comes first, with culling inverted
            // because mirroring flips the faces' winding; the normal one follows and can use the
            // reflection.
            z.SetInverseCulling(true);
            const unsigned char lod = R.LOD;
            if (z.ReflectionLOD) R.SetLOD(true);
            R.SetParams(4, 4);
            runHook(function_before_draw);
            R.SetParams(4, 5);
            draw(width, height, false, false, false, 0);
            if (FOG_set && playing) {
                fogStates(true);
                // Every layer of the step below whatever FOG_set is, sized to the reflection's
                // surface when it has its own.
                if (z.ReflectionSurface)
                    fogLayers((float)R.GetWidth(), (float)R.GetHeight(), true);
                else
                    fogLayers(width, height, true);
                R.SetParams(6, 0);
            }
            R.LoadWorldMatrixId();
            R.SetParams(6, 1);
            R.SetParams(1, 1);
            R.SetParams(1, 17);
            R.SetParams(4, 0);
            if (ANIM == 1) particles();
            R.SetParams(4, 1);
            R.SetParams(4, 5);
            runHook(function_after_draw);
            if (z.DaylightSprite) z.DrawDayLight();
            // Culling, the reflection matrix and the detail level all return to normal before the
            // second draw, which would otherwise inherit the mirrored setup.
            z.SetInverseCulling(false);
            CMatrix id;
            id.Id();
            R.LoadReflectionMatrix(id);
            z.CloseGrugeReflection();
            R.LOD = lod;
            R.SetParams(4, 5);
            // The before-draw hook runs a second time here, so with an exterior reflection a
            // script sees it twice in one render.
            runHook(function_before_draw);
            draw(width, height, false, stencil, true, STENCILSHADOW_MANIA);
            afterDraw(stencil);
            R.SetParams(9, 20);
        } else {
            z.SetInverseCulling(false);
            R.SetParams(4, 5);
            runHook(function_before_draw);
            draw(width, height, false, stencil, true, STENCILSHADOW_MANIA);
            afterDraw(stencil);
        }
        // 8.
        drawFlagsAfterDraw();
    } else if (anything && full && &z == &Scene && scriptPass) {
        // The edited scene in the editor's view mode, whose objects have no buffers of the
        // rendered mode yet: a script's full pass draws them as the view draws them while it plays.
        EditingViewPrepare();
        EditingViewPasses();
    }
    // 9: light flares.
    R.SetParams(10, 0);
    R.SetParams(4, 0);
    R.SetParams(6, 18);
    R.SetParams(1, 17);
    // Stopped views and probes show flares regardless; while playing, TAG_ANIM_LIGHTS must be 1.
    if (!ANIM || TAG_ANIM_LIGHTS == 1 || tagprobe) flares();
    // 10: fog layers.
    if (FOG_set && full && playing) {
        fogStates(FOG_set >= 2);
        // Blended over the finished objects, and in full passes only. As with the background fog,
        // a FOG_set above 2 changes states without drawing.
        fogLayers(width, height, FOG_set <= 2);
        R.SetParams(6, 1);
    }
    // 11.
    R.LoadWorldMatrixId();
    R.SetParams(1, 1);
    R.SetParams(11, 0);
    R.SetParams(6, 0);
    R.SetParams(4, 5);
    // Tests for any non-zero mode, so the hook also runs when there was nothing to draw.
    if (z.RenderMode != 0) runHook(function_after_draw);
    const bool primary = R.IsPrimarySurface();
    const int vw = primary ? R.WindowWidth : (int)width, vh = primary ? R.WindowHeight : (int)height;
    // Off the primary surface the viewport follows the surface: a 512 by 512 target gets 512 by
    // 512, not the window's size.
    R.SetViewport(0, 0, vw, vh);
    R.SetProjection(R.WindowWidth, R.WindowHeight);
    R.LoadViewMatrix(MVIEW);
    R.LoadWorldMatrixId();
    R.SetParams(6, 1);
    R.SetParams(1, 1);
    R.SetParams(1, 17);
    R.SetParams(4, 5);
    // 12-13.
    if (ANIM == 1) particles();
    R.SetParams(1, 1);
    R.SetParams(6, 18);
    // The range test guards the array index, so a bank of -1 draws no thunderbolts.
    if (ThunderBoltsBank >= 0 && ThunderBoltsBank < THUNDER_BANKS) BanksOfThunderBolts[ThunderBoltsBank].AffThunderBolts();
    R.SetParams(4, 5);
}
