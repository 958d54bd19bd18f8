// Markers of the script's deformables in the editing view.
#include "editor/deformablejoints.h"

#include "editor/projection.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "scriptlib/physics_env.h"

void DrawDeformableJoints() {
    ZOR& z = Scene;
    if (z.DeformableCount <= 0) return;
    // Set by the first marker drawn: the texture is chosen once for all of them, and Flush is
    // skipped when no point was visible.
    bool any = false;
    for (int d = 0; d < z.DeformableCount && d < SCENE_DEFORMABLES; d++) {
        const int e = z.DeformableEnv[d];
        CPhysic* w = EnvWorld(&z, e);
        if (!w) continue;
        // Must come before the joints and matrices are read, as the step may still be changing
        // them.
        WaitEnvPhysic(&z, e);
        const ZOR::DeformableRange r = z.DeformableJoints[d];
        // The end of the range is exclusive, and is cut to the joints the world holds now.
        for (int j = r.first; j < r.end && j < w->nJoints; j++)
            for (const CPhysicJoint* k = w->Joints[j]; k; k = k->Next) {
                if (!k->Obj1) continue;
                const CVector p = vmulPoint(k->Anchor1, k->Obj1->ActualMatrix());
                const WindowPoint s = ProjectToWindow(Render, p);
                if (!s.front) continue;
                if (!any) Render.SetTexture(1023);
                any = true;
                // Half the size is subtracted to centre the square: a point at x 100 covers 97.5
                // to 102.5.
                Render.Quad(s.x - 2.5f, s.y - 2.5f, 5, 5, 0, 0, 1, 1, 0, 0, 1);
            }
    }
    if (any) Render.Flush();
}
