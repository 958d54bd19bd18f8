// What the command benchmarks share: their rolling height field and the editor hooks quietened
// (no message, macro line, undo record or event wait).
#pragma once

#include "collision/bspvolumic.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/commands.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace commandbench {

// A rolling height field of side x side vertices: 2 (side - 1)^2 faces, nearly a coplanar group a
// face for the planar projection.
inline CObject3D* RollingField(int side)
{
    CObject3D* o = new CObject3D;
    o->Init(side * side, 2 * (side - 1) * (side - 1));
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            CVertex& v = o->Vertices[y * side + x];
            std::memset(static_cast<void*>(&v), 0, sizeof v);
            v.Stok.Init((float)x * 0.05f, std::sin((float)x * 0.11f) * std::cos((float)y * 0.07f), (float)y * 0.05f);
            v.Map.Init((float)x / side, (float)y / side);
        }
    int f = 0;
    for (int y = 0; y + 1 < side; y++)
        for (int x = 0; x + 1 < side; x++) {
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            for (CFace* face : {&o->Faces[f], &o->Faces[f + 1]}) std::memset(static_cast<void*>(face), 0, sizeof *face);
            o->Faces[f++].Init(a, c, d);
            o->Faces[f++].Init(a, d, b);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "field");
    return o;
}

// o as world object 0, the only one and the current one (the one there before released).
inline void Place(CObject3D* o)
{
    if (Scene.NbWorldObjects > 0 && Scene.WorldObjects[0]) ReleaseObject(Scene.WorldObjects[0]);
    Scene.WorldObjects[0] = o;
    Scene.NbWorldObjects = 1;
    Scene.CurrentWorldObject = 0;
}

inline void ClearPlaced()
{
    if (Scene.NbWorldObjects > 0 && Scene.WorldObjects[0]) ReleaseObject(Scene.WorldObjects[0]);
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
}

inline void Quiet()
{
    POK_INFO = [](const char*) {};
    ADDSCRIPT_LINE = [](const char*) {};
    backup_undo = [](int, int) {};
    CommandWaitEvents = [] { return false; };
    TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    Scene.FaceSelectionMode = Scene.VertexSelection = 0;
}

}  // namespace commandbench
