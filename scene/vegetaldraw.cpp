// The scene's plants drawn each frame, through the plant generator's draw.
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

// Plants nearer than 25 units, measured to their position, use variant 0; from 25 on, variant 1. A
// plant without variant 0 is skipped altogether. The world matrix is loaded before each draw
// because the generator's draw reads the device's current one.
void ZOR::DrawGreen(CVector eye) {
    C3DAPIBASE* r = RenderDevice;
    if (!r || !VEGETAL_DRAW) return;
    const CVector light = vmake(-25, -20, -25);
    for (int p = 0; p < std::min(NbVegetals, SCENE_OBJECTS); p++) {
        CVegetal* fine = Vegetals[p][0];
        if (!fine) continue;
        const CVector at = fine->position;
        CMatrix world;
        world.Id();
        world.Translation(at);
        r->LoadWorldMatrix(world);
        const CVector d = vsub(eye, at);
        CVegetal* v = sqrtf(vdot(d, d)) < 25.0f ? fine : Vegetals[p][1];
        if (v) VEGETAL_DRAW(v, eye, light);
    }
}
