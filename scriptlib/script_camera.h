// The scripts' camera: where Camera and Target come from for a frame (the editor orbit, the
// focused object, the scene's stored camera, the attached added objects and clones, the fixed
// point, the offset mode), the view matrix MVIEW composed from them, the view and projection
// matrices handed to scripts, the lens and far distances. Main thread.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class ZOR;
class Variable;

// The copies of the camera and target taken when the scene-camera mode (TAG_CAMERA 666) is
// entered, and the backups of setViewForRendering that resetViewForRendering puts back.
extern CVector TMP_Camera666, TMP_Target666;
extern CVector BAKCamera, BAKTarget, ACBAKCamera, ACBAKTarget;
// The camera and target the editor's scene tab keeps (restoreViewForRendering).
extern CVector Camera_old, Target_old;
// The four-map shadow angle at start-up (setFourtyAngle of a negative angle puts it back).
extern float STARTING_ANGLE_FOURTY;

// The attachment walk: Camera and Target from scene z's stored camera (TAG_CAMERA 666) or from
// the attachments (TAG_ATTACH_CAMERA, the focused added object when `focus`, TAG_ATTACH_TARGET
// with its clones, ZOBIOS, TAG_CAMERA 1); an index outside the added objects or the clone table
// changes nothing. Then TMP_Camera and TMP_Target take the result, and with `store` the scene's
// SceneCamera and SceneTarget too.
void ResolveCameraTarget(ZOR& z, bool focus, bool store);
// MVIEW = View(Camera, Target - Camera, roll) times scene z's view adjustment (its base matrix
// times its eye matrix).
void ComposeViewMatrix(ZOR& z, float roll);
// The frame's view: the orbit of the main scene (SetCamera), the focus on the current object
// (SCRIPT_SET_FOCUS), the attachment walk on ActualScene with the focus step and the scene
// store, MVIEW with ROLL loaded into the render device, and the five combined matrices refreshed.
void SetViewMatrix();
// The combined matrices WORLD_VIEW ... VIEW_PROJ_VIEWPORT from the device's world, view,
// projection and viewport matrices.
void LoadCombinedMatrices();
// The camera state of a script start and stop: no roll, mode 0, no fixed point, no attachment.
void ResetScriptCamera();

// Built-ins: camera and view.
int script_reset_camera_target_view(Variable* a);
int script_camera_view_update(Variable* a);
int script_set_own_view(Variable* a);
int script_set_camera(Variable* a);
int script_set_target(Variable* a);
int script_retrieve_camera_target(Variable* a);
int script_retrieve_camera_target2(Variable* a);
int script_get_camera(Variable* a);
int script_get_target(Variable* a);
int script_get_camera_basic(Variable* a);
int script_get_target_basic(Variable* a);
int script_set_camera_v(Variable* a);
int script_set_target_v(Variable* a);
int script_get_camera_intrinsics(Variable* a);
int script_get_vector_intrinsics(Variable* a);
int script_set_roll(Variable* a);
int script_restore_camera_settings(Variable* a);

// View and projection matrices for scripts.
int script_set_view_for_rendering(Variable* a);
int script_restore_view_for_rendering(Variable* a);
int script_reset_view_for_rendering(Variable* a);
int script_set_matrix_view_for_rendering(Variable* a);
int script_get_matrix_view(Variable* a);
int script_get_matrix_proj(Variable* a);
int script_get_matrix_viewproj(Variable* a);
int script_get_inverse_matrix_view(Variable* a);
int script_get_inverse_matrix_proj(Variable* a);
int script_get_inverse_matrix_viewproj(Variable* a);
int script_get_eulers_matrix(Variable* a);
int script_get_translation_matrix(Variable* a);
int script_get_eulers_base_vectors(Variable* a);
int script_get_matrix_base_vectors(Variable* a);
int script_get_matrix_base_vectors_origin(Variable* a);

// Matrix products and lines.
int script_load_matrices(Variable* a);
int script_mul_view(Variable* a);
int script_mul_world(Variable* a);
int script_mul_worldview(Variable* a);
int script_mul_viewproj(Variable* a);
int script_mul_viewprojport(Variable* a);
int script_mul_worldviewprojport(Variable* a);
float script_mul_viewz(Variable* a);
float script_mul_viewprojz(Variable* a);
float script_mul_viewprojportz(Variable* a);
int script_load_view(Variable* a);
int script_load_proj(Variable* a);
int script_load_viewport(Variable* a);
int script_load_viewproj(Variable* a);
int script_load_viewprojviewport(Variable* a);
int script_interpole(Variable* a);
int script_render_line(Variable* a);
int script_render_line_al(Variable* a);
int script_render_3dline(Variable* a);

// Lens and far distances.
int script_set_distance_to_screen(Variable* a);
float script_get_distance_to_screen(Variable* a);
int script_set_fov(Variable* a);
int script_set_fov_base(Variable* a);
int script_set_near_far(Variable* a);
int script_set_front_back(Variable* a);
float script_sndnear(Variable* a);
float script_sndfar(Variable* a);
int script_set_fourty_angle(Variable* a);
int script_zfar(Variable* a);
int script_zfar_shadows(Variable* a);
int script_zfar_glow(Variable* a);
int script_zfar_particles(Variable* a);
int script_zfar_lod(Variable* a);
int script_zfar_water_div(Variable* a);
int script_shadow_mapping_wide(Variable* a);
