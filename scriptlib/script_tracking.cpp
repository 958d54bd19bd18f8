/*
 * Turns script arguments into writes on shared tracking globals and on the view fields of the
 * running scene. The built-ins that take an added object pass through addedOk before anything is
 * written, so a refused call leaves the earlier tracking as it was. The axis built-ins then build
 * a rotation and pick one row of it. The switches persist between calls, so the resulting view
 * depends on which built-ins ran before and in what order.
 */
#include "scriptlib/script_tracking.h"

#include "core/framestate.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/scriptargs.h"

#include <cstdio>

namespace {

// Added object n of the scene, or the run-time error of the built-in fn (nothing changes).
bool addedOk(const char* fn, int n) {
    const ZOR& z = ScriptRunScene();
    // The two range tests must come before the slot is read, and a slot inside the range may still
    // be null. An error already pending is kept rather than replaced.
    if (n >= 0 && n < z.NbAddedObjects && n < SCENE_OBJECTS && z.AddedObjects[n]) return true;
    if (!SCRIPT_RUNTIME_ERROR.load()) ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
    return false;
}

// The added object's rotation: identity turned by its Euler angles in degrees.
CMatrix rotationOf(int n) {
    CMatrix M;
    M.Id();
    M.RotationDegre(ScriptRunScene().AddedObjects[n]->Rot);
    return M;
}

// The axis (row) of the object's rotation plus its translation row (zero).
CVector axis(const CMatrix& M, int row) {
    return vmake(M.m[row][0] + M.m[3][0], M.m[row][1] + M.m[3][1], M.m[row][2] + M.m[3][2]);
}

// The axis is read once, at the call: an object that turns later needs a new call. With Rot at
// zero, row 2 gives (0, 0, 1) and zobie becomes its opposite, (0, 0, -1).
int followAxis(const char* fn, Variable* a, int row) {
    const int n = ScriptWhole(a[0]);
    if (!addedOk(fn, n)) return 0;
    const CVector d = axis(rotationOf(n), row);
    ZOBIOS = 0;
    TAG_ATTACH_CAMERA = TAG_ATTACH_TARGET = -1;
    TOGGLE_ADDED = 1;
    ScriptRunScene().CurrentWorldObject = n;
    TAG_CAMERA = 1;
    zobie = vmake(-d.x, -d.y, -d.z);
    return 0;
}

int objectAxis(const char* fn, Variable* a, int row) {
    const int n = ScriptWhole(a[0]);
    if (!addedOk(fn, n)) return 0;
    ScriptWriteVector(a[1], axis(rotationOf(n), row));
    return 0;
}

}  // namespace

int script_focus(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int n = ScriptWhole(a[0]);
    if (n < 0 || n >= z.NbWorldObjects) {
        if (!SCRIPT_RUNTIME_ERROR.load()) ScriptRuntimeError("focus", "Number of -World Objects- is overpassed.");
        return 0;
    }
    // CurrentWorldObject indexes world or added objects, and TOGGLE_ADDED tells which, so both are
    // set together. Attachments, ZOBIOS and TAG_CAMERA keep their values here, unlike in
    // script_focus_added.
    TOGGLE_ADDED = 0;
    z.CurrentWorldObject = n;
    return 0;
}

int script_focus_added(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (!addedOk("focusAdded", n)) return 0;
    ZOBIOS = 0;
    TAG_ATTACH_CAMERA = TAG_ATTACH_TARGET = -1;
    TOGGLE_ADDED = 1;
    TAG_CAMERA = 0;
    ScriptRunScene().CurrentWorldObject = n;
    return 0;
}

// Only the camera side is attached; the target's attachment stays, so this can be combined with
// script_target_added in either order.
int script_camera_added(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (!addedOk("cameraAdded", n)) return 0;
    ZOBIOS = 0;
    TAG_ATTACH_CAMERA = n;
    return 0;
}

int script_target_added(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (!addedOk("targetAdded", n)) return 0;
    ZOBIOS = 0;
    TAG_ATTACH_TARGET = n;
    return 0;
}

int script_focus_clone(Variable* a) {
    const int n = ScriptWhole(a[0]);
    if (n < 0 || n >= SCENE_CLONES) {
        if (!SCRIPT_RUNTIME_ERROR.load()) {
            char message[128];
            std::snprintf(message, sizeof message, "Overbounds (clone in focusClone) %d of [0..%d]", n, SCENE_CLONES - 1);
            ScriptRuntimeError("focusClone", message);
        }
        return 0;
    }
    ZOBIOS = 0;
    // One field holds three cases: -1 for no attachment, 0 and up for an added object, -2 and down
    // for a clone. Clone 0 is stored as -2 and clone 5 as -7.
    TAG_ATTACH_TARGET = -n - 2;
    return 0;
}

int script_focus_xyz(Variable* a) {
    ZOBIOS = 1;
    TAG_ATTACH_TARGET = -1;
    zobie2 = vmake(ScriptNumber(a[0]), ScriptNumber(a[1]), ScriptNumber(a[2]));
    return 0;
}

// Shares zobie with the camera track and the added-object axes, so the last writer wins;
// TAG_CAMERA is not touched.
int script_follow_clone(Variable* a) {
    zobie = vmake(ScriptNumber(a[0]), ScriptNumber(a[1]), ScriptNumber(a[2]));
    return 0;
}

int script_camera_track(Variable* a) {
    TAG_CAMERA = 1;
    zobie = vmake(ScriptNumber(a[0]), ScriptNumber(a[1]), ScriptNumber(a[2]));
    return 0;
}

int script_no_camera_track(Variable*) {
    TAG_CAMERA = 0;
    return 0;
}

int script_camera_added_x(Variable* a) { return followAxis("camerAddedX", a, 0); }
int script_camera_added_y(Variable* a) { return followAxis("camerAddedY", a, 1); }
int script_camera_added_z(Variable* a) { return followAxis("camerAddedZ", a, 2); }
int script_camera_object_x(Variable* a) { return objectAxis("cameraObjectX", a, 0); }
int script_camera_object_y(Variable* a) { return objectAxis("cameraObjectY", a, 1); }
int script_camera_object_z(Variable* a) { return objectAxis("cameraObjectZ", a, 2); }

int script_camera(Variable* a) {
    ZOR& z = ScriptRunScene();
    z.ViewAngleA = ScriptWhole(a[0]);
    z.ViewAngleB = ScriptWhole(a[1]);
    // The distance goes through ScriptWhole here, while script_set_zoom keeps a fraction such as
    // 2.5.
    z.ViewDistance = (float)ScriptWhole(a[2]);
    return 0;
}

int script_set_xy_dep(Variable* a) {
    ZOR& z = ScriptRunScene();
    z.ViewAngleA = ScriptWhole(a[0]);
    z.ViewAngleB = ScriptWhole(a[1]);
    return 0;
}

int script_set_zoom(Variable* a) {
    ScriptRunScene().ViewDistance = ScriptNumber(a[0]);
    return 0;
}

int script_get_x_camera(Variable*) { return ScriptRunScene().ViewAngleA; }
int script_get_y_camera(Variable*) { return ScriptRunScene().ViewAngleB; }
float script_get_zoom_camera(Variable*) { return ScriptRunScene().ViewDistance; }

int script_camera_position(Variable* a) {
    CameraPosition = 1;
    // The first two values are scaled, the zoom and roll are not: 90 is stored as about 1024.
    XCameraPosition = ScriptNumber(a[0]) * 11.377778f;
    YCameraPosition = ScriptNumber(a[1]) * 11.377778f;
    ZoomCameraPosition = ScriptNumber(a[2]);
    ROLL = ScriptNumber(a[3]);
    return 0;
}

int script_unset_camera_position(Variable*) {
    CameraPosition = 0;
    return 0;
}
