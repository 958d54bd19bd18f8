// The frame benchmarks' scene at 1024 x 768 on the headless window: an interior floor of 3,200
// faces, 3 rooms, 30 added cubes and spheres, 200 clones of them in a grid, 4 point lights and
// the sun, buffers prepared. The shadow-map benchmark builds it with the map effects and clones
// that cast.
#pragma once

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/stencilframe.h"
#include "scene/tests/levels.h"
#include "scene/zor.h"

#include <cmath>
#include <memory>

namespace benchscene {

constexpr int W = 1024, H = 768;
const CVector EYE{0, -30, -70}, TARGET{0, 0, 0};

// A sphere of radius r, 12 x 8 quads, at the origin.
inline CObject3D* Ball(float r) {
    using namespace levels;
    std::vector<Tri> t;
    const int U = 12, V = 8;
    auto at = [&](int u, int v) {
        const float a = 6.2831853f * u / U, b = 3.1415927f * v / V;
        return vmake(r * std::sin(b) * std::cos(a), r * std::cos(b), r * std::sin(b) * std::sin(a));
    };
    for (int u = 0; u < U; u++)
        for (int v = 0; v < V; v++) {
            const CVector a = at(u, v), b = at(u + 1, v), c = at(u + 1, v + 1), d = at(u, v + 1);
            const CVector n = vscale(vadd(vadd(a, b), vadd(c, d)), 0.25f);
            if (v == 0) Quad(t, a, c, d, d, n);
            else if (v == V - 1) Quad(t, a, b, c, c, n);
            else Quad(t, a, b, c, d, n);
        }
    return Mesh(t, vmake(0, 0, 0), 1);
}

// Opens the window and builds the scene; null when the window, the device or its stencil is
// missing. shadowMaps: the added objects take the day light in slot 0, the shadow-map effects are
// built with the others and the clones cast. The floor's faces look up and it is of kind 0 (an
// interior floor, drawn and lit from above): the scene holds a plain or exterior object turned
// over (its faces towards the inside, as scene files hold them), so an exterior floor facing up
// would be drawn from below, culled, and the frames would time a scene without its floor.
inline std::unique_ptr<ZOR> Build(bool shadowMaps) {
    using namespace levels;
    if (!OpenHeadlessWindow(W, H)) return nullptr;
    std::unique_ptr<ZOR> z(new ZOR);
    z->RenderDevice = &Render;
    if (z->InitVideoWindowed(W, H, 1.0f) != 1 || !Render.StencilAvailable) {
        z->RenderDevice = nullptr;
        return nullptr;
    }
    AddWorld(*z, Ground(-60, 60, -60, 60, 0, 40, 0));  // 40 x 40 cells, 3,200 faces
    for (int k = 0; k < 3; k++) {
        const float x = -40.0f + 40.0f * k;
        AddWorld(*z, Room(vmake(x - 8, -8, 30), vmake(x + 8, 0, 46)));
    }
    for (int n = 0; n < 30; n++) {
        CObject3D* o = n % 2 ? Ball(1.2f) : new CObject3D;
        if (n % 2 == 0) o->Cube(2, 2, 2);
        o->Coo = vmake(-45.0f + 10.0f * (n % 10), -1.5f, -20.0f + 10.0f * (n / 10));
        o->Status2 = 2;  // exterior, day-lit
        if (shadowMaps) o->LightSlots[0] = -666;
        AddAdded(*z, o);
    }
    const CVector lights[4] = {{-30, -10, -10}, {30, -10, -10}, {-30, -10, 20}, {30, -10, 20}};
    for (int l = 0; l < 4; l++) Render.SetLightPoint(l, lights[l], 1, 0.9f, 0.8f, 0.2f, 40);
    Render.NumberOfLights = z->NbLights = 4;
    z->DaylightPosition = vmake(0.5f, 1.0f, 0.3f);
    z->DaylightPosition.Normalise();
    for (float& c : z->DaylightColor) c = 0.8f;
    z->Ambient = CRGBA{0.2f, 0.2f, 0.2f, 1};
    z->ShadowVolumeLength = 60.0f;
    for (int i = 0; i < z->NbWorldObjects; i++) z->WorldObjects[i]->Calculate();
    z->CalcLinks();
    z->Boxes(-1);
    z->CalculeBSPDayLight();
    for (int l = 0; l < 4; l++) z->CalculeBSPLight(l);
    if (shadowMaps) z->shadowMethod = 1;
    PrepareFrameBuffers(*z);
    for (int i = 0; i < 200; i++) {
        z->resetClone(i);
        InfoClone& c = z->Clones[i];
        c.WO = (int16_t)(i % 30);
        c.Type = 2;
        if (shadowMaps) c.Shadow = 1;
        c.Position = vmake(-50.0f + 5.0f * (i % 20), -1.5f, -50.0f + 3.0f * (i / 20));
        c.TagDirty = 1;
    }
    z->NbClones = 200;
    return z;
}

}  // namespace benchscene
