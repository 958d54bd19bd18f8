// What the physics built-in files of the script library share among themselves.
#pragma once

#include "core/maths.h"
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "script/variable.h"

// An added object's matrix holds its transform (the physics or the keyframes place it).
constexpr int MATRIX_PLACEMENT = 512;
constexpr float RAD2DEG_SCRIPT = 57.295776f;

// Raises "Overbounds (FN in FUNCTION) VALUE of [0..LAST]" for the built-in fn; returns -1.
int ScriptOverbounds(const char* fn, int value, int last);

namespace physicsbuiltins {

inline const char* const NOT_INIT = "Parameters not initialized.";
inline const char* const NEGATIVE = "Parameters not initialized, negative value.";
inline const char* const WORLD_OVER = "Number of -World Objects- is overpassed.";
inline const char* const ADDED_OVER = "Number of -Additionnals- is overpassed.";

inline CVector vec(float x, float y, float z) {
    CVector v;
    v.Init(x, y, z);
    return v;
}

// A vector argument (its three floats in place); (0, 0, 0) without a block.
inline CVector argVector(const Variable& v) {
    return v.floatData ? vec(v.floatData[0], v.floatData[1], v.floatData[2]) : vec(0, 0, 0);
}

inline void putVector(const Variable& v, const CVector& from) {
    if (!v.floatData) return;
    v.floatData[0] = from.x;
    v.floatData[1] = from.y;
    v.floatData[2] = from.z;
}

inline bool isWorld(const ZOR* z, int n) {
    return n >= 0 && n < z->NbWorldObjects && n < SCENE_OBJECTS && z->WorldObjects[n];
}
inline bool isAdded(const ZOR* z, int n) {
    return n >= 0 && n < z->NbAddedObjects && n < SCENE_OBJECTS && z->AddedObjects[n];
}

// The Euler angles of a matrix, in degrees.
inline CVector eulersDegrees(const CMatrix& m) {
    float x, y, z;
    m.Eulers(&x, &y, &z);
    return vec(x * RAD2DEG_SCRIPT, y * RAD2DEG_SCRIPT, z * RAD2DEG_SCRIPT);
}

}  // namespace physicsbuiltins
