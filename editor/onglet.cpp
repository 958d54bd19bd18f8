#include "editor/onglet.h"

#include "core/framestate.h"
#include "editor/globals.h"

#include <cstring>

SceneOnglet* SCN_ONGLETS[SCENE_TABS] = {};
LightingValues PRESET[4], DEFAULTCOLOR, LOADCOLOR;

SceneOnglet::SceneOnglet() {
    for (char* text : ScriptTexts) text[0] = 0;
    for (CMatrix* m : {&MVIEW, &WORLD_VIEW_PROJ_VIEWPORT, &WORLD_VIEW_PROJ, &WORLD_VIEW, &VIEW_PROJ_VIEWPORT,
                       &VIEW_PROJ, &saREFLECTION})
        m->Id();
    std::memset((void*)&anim, 0, sizeof anim);
    std::memset((void*)lights, 0, sizeof lights);
    ActualScene = ActualTextureScene = &scene;
    actualanim = &anim;
    DEFAULTCOLOR = ::DEFAULTCOLOR;
    LOADCOLOR = ::LOADCOLOR;
}

// The record owns nothing beyond its members: the copies hold no ownership of their own.
SceneOnglet::~SceneOnglet() {
    // The records name what the live history holds: their list heads are forgotten, not freed.
    for (Modification& m : Undo) std::memset(static_cast<void*>(&m.entries), 0, sizeof m.entries);
}

LightingValues SceneLightingValues(const ZOR& z) {
    LightingValues v;
    const float values[15] = {z.Ambient.r,         z.Ambient.g,         z.Ambient.b,         z.Ambient.a,
                              z.AmbientSecond.r,   z.AmbientSecond.g,   z.AmbientSecond.b,   z.AmbientSecond.a,
                              z.DaylightColor[0],  z.DaylightColor[1],  z.DaylightColor[2],  1.0f,
                              z.DaylightPosition.x, z.DaylightPosition.y, z.DaylightPosition.z};
    std::memcpy(v.values, values, sizeof values);
    return v;
}

const char* SceneTabFile(int k) {
    if (k < 0 || k >= SCENE_TABS) return nullptr;
    const char* path = k == NUM_SCN_ONGLETS ? ZOR_FILENAME : SCN_ONGLETS[k] ? SCN_ONGLETS[k]->ZOR_FILENAME : nullptr;
    return path && path[0] ? path : nullptr;
}
