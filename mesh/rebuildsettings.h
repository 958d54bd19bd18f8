// The object settings that an operation rebuilding a mesh into a new object carries over from
// its source: the values Duplicate2 copies after the arrays, less those an operation leaves at
// their constructor values.
#pragma once

class CObject3D;

enum {
    CARRY_REFOBJECT = 1,  // RefObject (Duplicate2 copies it; the rebuilding tools do not)
    CARRY_STATUS2 = 2,    // Status2 (the sweep and grid welds leave the constructor value 2)
    CARRY_GROUP = 4,      // Group (the sweep weld leaves 0)
    CARRY_ALL = CARRY_REFOBJECT | CARRY_STATUS2 | CARRY_GROUP
};

// Coo, Rot, Planes, nPlanes, the first 16 Attribut values, Ref, Status, Status3, Status4 and Env
// always; RefObject, Status2 and Group as `what` says.
void CarryRebuildSettings(CObject3D *dst, const CObject3D *src, int what);
