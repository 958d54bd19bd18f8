// The rendered view of the view frame: the scene handed to its own draw passes with the script's
// draw hooks around them, or, for the glow surface, the same passes at the glow's far distance
// with halved ambient light.
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/viewaids.h"
#include "editor/objectoverlays.h"
#include "editor/viewframe.h"
#include "editor/viewphases.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/fonction.h"

#include <algorithm>
#include <cmath>

namespace {

bool playing() { return ANIM != 0; }

void runHook(Fonction* f) {
    if (f) f->intExecute(nullptr, nullptr);
}

float width() { return (float)Render.GetWidth(); }
float height() { return (float)Render.GetHeight(); }

// What the scene's draw reads of the editor's view: the objects the view shows (hidden ones
// cleared), every world object a candidate for the frame's visibility test.
void showObjects() {
    ZOR& z = Scene;
    z.Frames();
    const int nw = std::min(z.NbWorldObjects, SCENE_OBJECTS), na = std::min(z.NbAddedObjects, SCENE_OBJECTS);
    for (int i = 0; i < nw; i++) {
        z.WorldShown[i] = !z.WorldVisible || z.WorldVisible[i];
        z.WorldFrame[i].FrameVisible = z.WorldObjects[i] != nullptr;
    }
    for (int i = 0; i < na; i++) z.AddedShown[i] = !z.AddedVisible || z.AddedVisible[i];
}

void sceneDraw(bool reflectors, bool shadows, bool reflections, int shadowLevel, bool degrade) {
    showObjects();
    Scene.Draw(Camera, Target, width(), height(), 0, false, reflectors, shadows, reflections, shadowLevel, degrade);
    Render.LoadWorldMatrixId();
}

// The reflected draw; leaveOut: objects reaching across the mirror (PlaneRefl) are not drawn in it.
void sceneDrawReflected(bool leaveOut) {
    ZOR& z = Scene;
    showObjects();
    CObject3D* mirror = z.WorldObjects[z.MirrorObject];
    if (leaveOut) {
        for (int i = 0; i < std::min(z.NbWorldObjects, SCENE_OBJECTS); i++)
            if (z.WorldObjects[i] && PlaneRefl(z.WorldObjects[i], mirror)) z.WorldShown[i] = 0;
        for (int i = 0; i < std::min(z.NbAddedObjects, SCENE_OBJECTS); i++)
            if (z.AddedObjects[i] && PlaneRefl(z.AddedObjects[i], mirror)) z.AddedShown[i] = 0;
    }
    z.Draw(Camera, Target, width(), height(), 0, false, false, false, false, 0, LOWRENDERBOOL != 0);
    Render.LoadWorldMatrixId();
}

// The scene mirrored through the mirror object's plane, inside the mirror's outline; objects
// behind the mirror are left out unless the reflection has its own surface.
void reflectionPass(float frameW, float frameH) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    z.SetInverseCulling(true);
    const unsigned char lod = R.LOD;
    if (ActualScene && ActualScene->ReflectionLOD) R.SetLOD(true);
    R.SetParams(4, 4);
    runHook(function_before_draw);
    R.SetParams(4, 5);
    R.SetParams(11, 0);
    // The marks left out here are the reflection's only: the main pass takes the view's again.
    sceneDrawReflected(!playing() && !z.ReflectionSurface);
    if (FOG_set && ANIM == 1) {
        FogLayerStates();
        if (z.ReflectionSurface) DrawFogLayers(width(), height());
        else DrawFogLayers(frameW, frameH);
        R.SetParams(6, 0);
    }
    R.SetParams(4, 4);
    runHook(function_after_draw);
    R.SetParams(4, 5);
    if (z.DaylightSprite) z.DrawDayLight();
    z.SetInverseCulling(false);
    CMatrix id;
    id.Id();
    R.LoadReflectionMatrix(id);
    z.CloseGrugeReflection();
    R.LOD = lod;
    R.SetParams(4, 5);
    runHook(function_before_draw);
    R.SetParams(11, 0);
}

void mainPass(bool afterReflection) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    if (!afterReflection) {
        z.SetInverseCulling(false);
        R.SetParams(4, 5);
        runHook(function_before_draw);
    }
    sceneDraw(true, STENCILSHADOW_MANIA != 0, true, STENCILSHADOW_MANIA, LOWRENDERBOOL != 0);
    if (!playing()) DrawUpdateFrameWorldKeyMorph();
    DrawVegetauxShadowMapsandLightmaps();
    z.DrawDynamicLighting(STENCILSHADOW_MANIA != 0);
    z.DrawFlatAtEnd();
    if (afterReflection) R.SetParams(9, 20);
    if (R.WindowProjWidth > 0) R.SetViewport(0, 0, R.WindowProjWidth, R.WindowProjHeight);
}

// The glow surface: the glow's far distance and half the ambient light, both put back.
void glowPass() {
    ZOR& z = Scene;
    const float far = z.ZFar;
    const CRGBA ambient = z.Ambient;
    z.ZFar = ZFARGLOW;
    z.SetInverseCulling(false);
    z.Ambient.r *= 0.5f;
    z.Ambient.g *= 0.5f;
    z.Ambient.b *= 0.5f;
    sceneDraw(true, SHADOWS_GLOW > 0, true, -1, true);
    DrawVegetauxShadowMapsandLightmaps();
    z.DrawDynamicLighting(SHADOWS_GLOW >= 2);
    z.DrawFlatAtEnd();
    z.Ambient = ambient;
    z.ZFar = far;
}

// Marks of what the later phases may pick and draw over.
void visibilityMarks() {
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        if (!playing()) {
            o->Status5 = 1;
            continue;
        }
        const bool posed = (z.NbNodes && z.NbNodes[i] > 0) || (z.WorldTrees && z.WorldTrees[i]) || o->nKeys > 0;
        o->Status5 = !posed && (!z.WorldVisible || z.WorldVisible[i]) ? 1 : 0;
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        if (!playing()) {
            o->Status5 = 1;
            continue;
        }
        o->RefObject = z.WO_w_added(o->Coo);
        const int w = o->RefObject;
        o->Status5 = w >= 0 && w < z.NbWorldObjects && z.WorldObjects[w] ? z.WorldObjects[w]->Status5 : 1;
    }
}

}  // namespace

bool PlaneRefl(CObject3D* object, CObject3D* mirror) {
    if (!object || !mirror || object == mirror || object->nFaces <= 0) return false;
    // Read without making the records: an object that never had one has no planes and no box. A
    // plane past the count in use is a stale one.
    if (!mirror->Rare.Made() || !object->Rare.Made()) return false;
    if (mirror->Rare->nPlanes < 1 || mirror->Rare->nPlanes >= 2) return false;
    CPlane plane = mirror->Rare->Planes[0];
    plane.Normalise();
    if (!(std::fabs(plane.b) >= 0.9f)) return false;  // only a horizontal mirror
    const float* o = object->Rare->BoxMinMax;
    const float* m = mirror->Rare->BoxMinMax;
    const float level = m[2];
    // Beside the mirror (a tree on a lake's shore): it does not reach across it, and its reflection stays.
    if (o[1] < m[0] || o[0] > m[1] || o[5] < m[4] || o[4] > m[5]) return false;
    // Mostly below the mirror, centred under it: stays in the reflection.
    if (std::fabs(o[2] - level) > 2.0f * std::fabs(o[3] - level) && object->Coo.y < level) return false;
    // As wide as the mirror or wider (a floor, a terrain): stays.
    if ((o[1] - o[0]) * (o[5] - o[4]) > 0.8f * ((m[1] - m[0]) * (m[5] - m[4]))) return false;
    return level + 2.0f < o[3];
}

void RenderedViewPasses(bool primary) {
    const float frameW = width(), frameH = height();
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    Tag2SetDownDrawArtefact(&z);
    if (!playing() && TOGGLE_INFOS_USER_FRIENDLY && z.AddedVisible)
        for (int i = 0; i < z.NbAddedObjects; i++) {
            const MarkerName kind = MarkerObjectName(z.AddedObjects[i]);
            if (kind == MARKER_TAG || kind == MARKER_CAMERA || kind == MARKER_BOT) z.AddedVisible[i] = 0;
        }
    z.SetCamera(Camera, Target);
    if (primary) {
        const bool reflection = z.IsExteriorReflection();
        if (reflection) reflectionPass(frameW, frameH);
        mainPass(reflection);
    } else {
        glowPass();
    }
    R.SetTexture(1023);
    R.SetParams(11, 4);
    if (SHOW_DETAILS) show_details();
    R.SetParams(11, 0);
    SUPERRENDU = z.RenderMode;
    visibilityMarks();
}
