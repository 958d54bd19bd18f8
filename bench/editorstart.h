// The editor of the window benchmarks, started once per process as `kestomar edit --shot` starts
// it: a headless 1280 x 800 window on llvmpipe (headless EGL), the user data folder in a new
// temporary folder; false when it did not start. The stand-ins' notices go to /dev/null, so that
// the benchmark's table stays readable.
#pragma once

#include "core/framestate.h"
#include "editor/globals.h"
#include "mesh/object3d.h"
#include "platform/app.h"
#include "render/3d_api_base.h"
#include "render/gl.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

inline bool StartedEditor() {
    static const bool ok = [] {
        char folder[] = "/tmp/kestomar-bench-XXXXXX";
        if (!mkdtemp(folder)) return false;
        setenv("XDG_DATA_HOME", folder, 1);
        EditRun run;
        run.shot = "unused.png";
        run.width = 1280;
        run.height = 800;
        std::FILE* err = std::freopen("/dev/null", "w", stderr);
        const bool up = AppStart(run) && AppInit();
        (void)err;
        return up;
    }();
    return ok;
}

// The sphere of radius 2 that Sphere(2, n) makes (2 n (n - 1) triangles), untextured, at the origin and unturned,
// made the world's one object, current.
inline CObject3D* SphereWorldObject(int n) {
    ZOR& z = Scene;
    CObject3D* o = new CObject3D;
    o->Sphere(2, n);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    o->Status5 = 1;
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 0;
    z.WorldObjects[0] = o;
    z.NbWorldObjects = 1;
    z.CurrentWorldObject = z.PreviousWorldObject = 0;
    return o;
}

// The view as the frame function sets it before the 3D view, from `eye` along `direction`; the
// frame begun and cleared. EndEditorView ends it and waits for the drawing.
inline void BeginEditorView(CVector eye, CVector direction) {
    Camera = eye;
    MVIEW.Id();
    MVIEW.View(Camera, direction, 0);
    Render.BEGIN();
    Render.SetParams(9, SURFACE_WINDOW);
    Render.SetViewport(0, 0, Render.WindowWidth, Render.WindowHeight);
    Render.ClearVideoAndZBuffer();
    RENDERX = Render.WindowWidth;
    RENDERY = Render.WindowHeight;
    Render.SetProjection(RENDERX, RENDERY);
    Render.LoadViewMatrix(MVIEW);
}

inline void EndEditorView() {
    Render.END();
    glFinish();
}
