// The rendered view of the view frame: the scene handed to its own draw passes with the script's
// draw hooks around them, or, for the glow surface, the same passes at the glow's far distance
// with halved ambient light.
#include "core/framestate.h"
#include "core/log.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/viewframe.h"
#include "editor/viewphases.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/fonction.h"

#include <algorithm>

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

void sceneDraw(bool shadows, int shadowLevel, bool degrade) {
    showObjects();
    Scene.Draw(Camera, Target, width(), height(), 0, false, true, shadows, true, shadowLevel, degrade);
    Render.LoadWorldMatrixId();
}

void mainPass() {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    z.SetInverseCulling(false);
    R.SetParams(4, 5);
    runHook(function_before_draw);
    sceneDraw(STENCILSHADOW_MANIA != 0, STENCILSHADOW_MANIA, LOWRENDERBOOL != 0);
    if (!playing()) DrawUpdateFrameWorldKeyMorph();
    DrawVegetauxShadowMapsandLightmaps();
    ZORDrawDynamicLighting(STENCILSHADOW_MANIA != 0);
    ZORDrawFlatAtEnd();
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
    sceneDraw(SHADOWS_GLOW > 0, -1, true);
    DrawVegetauxShadowMapsandLightmaps();
    ZORDrawDynamicLighting(SHADOWS_GLOW >= 2);
    ZORDrawFlatAtEnd();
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

void RenderedViewPasses(bool primary) {
    ZOR& z = Scene;
    C3DAPIBASE& R = Render;
    Tag2SetDownDrawArtefact(&z);
    if (!playing() && TOGGLE_INFOS_USER_FRIENDLY && z.AddedVisible)
        for (int i = 0; i < z.NbAddedObjects; i++) {
            const MarkerName kind = MarkerObjectName(z.AddedObjects[i]);
            if (kind == MARKER_TAG || kind == MARKER_CAMERA || kind == MARKER_BOT) z.AddedVisible[i] = 0;
        }
    z.SetCamera(Camera, Target);
    // The planar reflection pass runs before the main pass once the scene finds an exterior
    // reflection; until its passes are built none is found.
    if (primary)
        mainPass();
    else
        glowPass();
    R.SetTexture(1023);
    R.SetParams(11, 4);
    if (SHOW_DETAILS) show_details();
    R.SetParams(11, 0);
    SUPERRENDU = z.RenderMode;
    visibilityMarks();
}
