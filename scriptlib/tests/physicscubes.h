// The cubes of the scripts' physics tests: a room seen from inside (faces inward) or a solid body,
// centred on the origin, unturned.
#pragma once

#include "mesh/object3d.h"

inline CObject3D* PhysicsCube(float half, bool inward) {
    CObject3D* o = new CObject3D;
    o->Cube(2 * half, 2 * half, 2 * half);
    if (inward) {
        CObject3D* r = o->Inverse2();
        o->Free();
        delete o;
        o = r;
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}
