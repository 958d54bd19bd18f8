// The scripts' camera tracking: the switches from which the frame's view takes its camera and
// target (scriptlib/script_camera.h): the focused object, the added objects that carry the camera
// or the target, the clone or fixed point followed with an offset, the offset mode, and the
// editor orbit round the target. They change no matrix: the next composition applies them. An
// object index outside the scene's objects raises the run-time error of its kind, changes nothing
// and still answers 0. Main thread.
#pragma once

class Variable;

int script_focus(Variable* a);
int script_focus_added(Variable* a);
int script_camera_added(Variable* a);
int script_target_added(Variable* a);
// A negative clone number is refused ("Overbounds (clone in focusClone) N of [0..16383]"): it
// would name an added object.
int script_focus_clone(Variable* a);
int script_focus_xyz(Variable* a);
int script_follow_clone(Variable* a);
int script_camera_track(Variable* a);
int script_no_camera_track(Variable* a);
int script_camera_added_x(Variable* a);
int script_camera_added_y(Variable* a);
int script_camera_added_z(Variable* a);
int script_camera_object_x(Variable* a);
int script_camera_object_y(Variable* a);
int script_camera_object_z(Variable* a);
int script_camera(Variable* a);
int script_set_xy_dep(Variable* a);
int script_set_zoom(Variable* a);
int script_get_x_camera(Variable* a);
int script_get_y_camera(Variable* a);
float script_get_zoom_camera(Variable* a);
int script_camera_position(Variable* a);
int script_unset_camera_position(Variable* a);
