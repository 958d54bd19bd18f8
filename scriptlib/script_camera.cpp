/*
 * Works out where the camera stands and what it looks at, builds the view matrix from that, and
 * gives scripts access to the matrices, lines and draw distances. Camera and Target are the
 * working pair, SceneCamera and SceneTarget the scene's own; the TAG_ values decide which pair or
 * object wins. The usual path is ResolveCameraTarget, then ComposeViewMatrix into MVIEW, then
 * Render.LoadViewMatrix. The combined matrices are copies, so LoadCombinedMatrices has to run
 * after a matrix changes and before they are used.
 */
#include "scriptlib/script_camera.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "fx/particleengine.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/placement.h"
#include "scene/zor.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_anim.h"
#include "softrender/raytrace.h"

#include <cmath>

// The working pair as it was before script_set_camera_v and script_set_target_v, for
// script_retrieve_camera_target2.
CVector TMP_Camera666 = {0, 0, 0}, TMP_Target666 = {0, 0, 0};
// Filled by script_set_view_for_rendering: the BAK pair from Camera and Target, the ACBAK pair
// from the scene's own.
CVector BAKCamera = {0, 0, 0}, BAKTarget = {0, 0, 0}, ACBAKCamera = {0, 0, 0}, ACBAKTarget = {0, 0, 0};
CVector Camera_old = {0, 0, 0}, Target_old = {0, 0, 0};
// Taken by script_set_fourty_angle when the angle given is negative.
float STARTING_ANGLE_FOURTY = 135.0f;

namespace {

// Structure indices that a script block must carry to be taken as 3 or 16 floats.
constexpr int VECTOR = 0, MATRIX = 1;

float* block(Variable& v, int structure) {
    // Null for another type, another structure or absent data, so one test guards every read and
    // write of a script block.
    return v.type == VAR_BLOCK && v.structIndex == structure && v.floatData ? v.floatData : nullptr;
}
float num(const Variable& v) { return v.type == VAR_INT ? (float)v.intValue : v.floatValue; }
// A float is cut toward zero: 2.9 gives 2 and -2.9 gives -2.
int whole(const Variable& v) { return v.type == VAR_FLOAT ? (int)v.floatValue : v.intValue; }

CVector readV(Variable& v) {
    const float* f = block(v, VECTOR);
    // An argument that is not a vector reads as the origin, so setters using this still act on it.
    return f ? vmake(f[0], f[1], f[2]) : vmake(0, 0, 0);
}
int writeV(Variable& v, CVector c) {
    float* f = block(v, VECTOR);
    if (!f) return 0;
    f[0] = c.x;
    f[1] = c.y;
    f[2] = c.z;
    return 0;
}
// Script matrices hold the engine's transposed: script element 4i + j is engine row j, column i.
int writeM(Variable& v, const CMatrix& M) {
    float* s = block(v, MATRIX);
    if (!s) return 0;
    // The engine's translation, row 3, lands in script elements 3, 7 and 11: i = 0, j = 3 writes
    // m[3][0] to s[3].
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) s[4 * i + j] = M.m[j][i];
    return 0;
}
bool readM(Variable& v, CMatrix* M) {
    const float* s = block(v, MATRIX);
    // M is left untouched on failure, so callers must test the result before using it.
    if (!s) return false;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) M->m[j][i] = s[4 * i + j];
    return true;
}

ZOR& actual() { return ActualScene ? *ActualScene : Scene; }

CObject3D* added(ZOR& z, int i) {
    // Null for a number out of range. The attach tags rely on this: with -1 no object is found and
    // the camera or target stays as it is.
    return i >= 0 && i < z.NbAddedObjects && i < SCENE_OBJECTS ? z.AddedObjects[i] : nullptr;
}

// The focus without the editor: the target on the current object plus Decalage, the orbit
// offset in Camera moved by it.
void plainFocus() {
    ZOR& z = actual();
    const int n = z.CurrentWorldObject;
    if (!TOGGLE_ADDED) {
        if (n >= 0 && n < z.NbWorldObjects && z.WorldObjects[n]) Target = z.WorldObjects[n]->Coo;
    } else if (CObject3D* o = added(z, n)) {
        Target = o->Coo;
    }
    Target = vadd(Target, Decalage);
    // Camera comes in as an offset from the target and leaves as a position: offset (0, 0, 5) with
    // target (10, 0, 0) gives (10, 0, 5).
    Camera = vadd(Camera, Target);
}

// (x, y, z, 1) M with the division by W.
CVector project(CVector v, const CMatrix& M) {
    // Points are row vectors, so the translation is read from row 3 and products of matrices apply
    // from left to right.
    const float X = v.x * M.m[0][0] + v.y * M.m[1][0] + v.z * M.m[2][0] + M.m[3][0];
    const float Y = v.x * M.m[0][1] + v.y * M.m[1][1] + v.z * M.m[2][1] + M.m[3][1];
    const float Z = v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2] + M.m[3][2];
    const float W = v.x * M.m[0][3] + v.y * M.m[1][3] + v.z * M.m[2][3] + M.m[3][3];
    return vmake(X / W, Y / W, Z / W);
}
float depth(CVector v, const CMatrix& M, bool divide) {
    const float Z = v.x * M.m[0][2] + v.y * M.m[1][2] + v.z * M.m[2][2] + M.m[3][2];
    const float W = v.x * M.m[0][3] + v.y * M.m[1][3] + v.z * M.m[2][3] + M.m[3][3];
    // The undivided value is the transformed Z itself, used for the view matrix; the divided one
    // matches the Z that project returns.
    return divide ? Z / W : Z;
}
int transform(Variable& v, const CMatrix& M) {
    // Tested first because readV would turn a wrong argument into the origin.
    if (!block(v, VECTOR)) return 0;
    return writeV(v, project(readV(v), M));
}

// MVIEW without the view adjustment.
void plainView(CVector eye, CVector target, float roll) {
    MVIEW.Id();
    // View takes a direction, not a point, hence the subtraction.
    MVIEW.View(eye, vsub(target, eye), roll);
}

// The basis of two vectors: X along ux, Z in the plane of ux and uz, Y = Z x X.
CMatrix basis(CVector ux, CVector uz) {
    CVector X = ux, Z = uz;
    X.Normalise();
    Z.Normalise();
    CVector Y = vcross(Z, X);
    Y.Normalise();
    // Z is computed again so that the three axes are perpendicular even if the inputs were not; X
    // keeps its direction. For ux (1, 0, 0) and uz (1, 0, 1), Y is (0, 1, 0) and Z becomes (0, 0,
    // 1). The inputs must not be parallel, as their cross product would be zero.
    Z = vcross(X, Y);
    Z.Normalise();
    CMatrix M;
    M.Id();
    M.m[0][0] = X.x, M.m[0][1] = X.y, M.m[0][2] = X.z;
    M.m[1][0] = Y.x, M.m[1][1] = Y.y, M.m[1][2] = Y.z;
    M.m[2][0] = Z.x, M.m[2][1] = Z.y, M.m[2][2] = Z.z;
    return M;
}

}  // namespace

// Applies the sources in rising priority, each overwriting the one before: attached camera,
// current object, attached target or clone, ZOBIOS, and last TAG_CAMERA 1. The value 666 bypasses
// them all and takes the scene's pair. A source that finds no object changes nothing.
void ResolveCameraTarget(ZOR& z, bool focus, bool store) {
    if (TAG_CAMERA == 666) {
        Camera = z.SceneCamera;
        Target = z.SceneTarget;
    } else {
        if (CObject3D* o = added(z, TAG_ATTACH_CAMERA)) Camera = o->Coo;
        if (focus)
            if (CObject3D* o = added(z, z.CurrentWorldObject)) Target = o->Coo;
        if (TAG_ATTACH_TARGET >= 0) {
            if (CObject3D* o = added(z, TAG_ATTACH_TARGET)) Target = o->Coo;
        } else if (TAG_ATTACH_TARGET < -1) {
            // A clone number past the table is ignored like an added object past the count.
            const int c = -2 - TAG_ATTACH_TARGET;
            if (c < SCENE_CLONES) {
                Target = z.Clones[c].Position;
                Camera = vadd(Target, zobie);
            }
        }
        if (ZOBIOS) {
            Target = zobie2;
            Camera = vadd(Target, zobie);
        }
        // Runs last so that it uses the final target, whichever source set it.
        if (TAG_CAMERA == 1) Camera = vadd(Target, zobie);
    }
    // Remembered for script_retrieve_camera_target.
    TMP_Camera = Camera;
    TMP_Target = Target;
    if (store) {
        z.SceneCamera = Camera;
        z.SceneTarget = Target;
    }
}

void ComposeViewMatrix(ZOR& z, float roll) {
    plainView(Camera, Target, roll);
    // The view applies first, then the scene's base matrix, then the eye's. Only MVIEW changes
    // here; the caller still has to load it into Render.
    MVIEW = MVIEW * z.SceneBaseMatrix * z.EyeMatrix;
}

// Takes a snapshot of Render's matrices. Several script_mul_ functions read these products, so
// they give results for the old view until this runs again.
void LoadCombinedMatrices() {
    C3DAPIBASE& R = Render;
    WORLD_VIEW = R.World * R.View;
    WORLD_VIEW_PROJ = WORLD_VIEW * R.Projection;
    WORLD_VIEW_PROJ_VIEWPORT = WORLD_VIEW_PROJ * R.Viewport;
    VIEW_PROJ = R.View * R.Projection;
    VIEW_PROJ_VIEWPORT = VIEW_PROJ * R.Viewport;
}

void SetViewMatrix() {
    // The order matters: the focus step needs the camera offset, and the attachments resolved
    // afterwards must be able to override the focus.
    SetCamera();
    if (SCRIPT_SET_FOCUS)
        SCRIPT_SET_FOCUS();
    else
        plainFocus();
    ZOR& z = actual();
    ResolveCameraTarget(z, true, true);
    ComposeViewMatrix(z, ROLL);
    Render.LoadViewMatrix(MVIEW);
    LoadCombinedMatrices();
}

void ResetScriptCamera() {
    ROLL = 0;
    TAG_CAMERA = 0;
    ZOBIOS = 0;
    // -1 stands for no attachment; 0 would attach to the first added object.
    TAG_ATTACH_CAMERA = -1;
    TAG_ATTACH_TARGET = -1;
}

// ---------------------------------------------------------------- camera and view

int script_reset_camera_target_view(Variable*) {
    ZOR& z = actual();
    // The scene's own pair is left alone, unlike in SetViewMatrix.
    ResolveCameraTarget(z, true, false);
    ComposeViewMatrix(z, ROLL);
    Render.LoadViewMatrix(MVIEW);
    return 0;
}

int script_camera_view_update(Variable*) {
    ZOR& z = actual();
    const float k = 0.0015339808f;
    // The lower limit is written back to the scene, so it also holds for later readers.
    if (z.ViewDistance < 0.5f) z.ViewDistance = 0.5f;
    const float a = (CameraPosition ? XCameraPosition : (float)z.ViewAngleA) * k;
    const float b = (CameraPosition ? YCameraPosition : (float)z.ViewAngleB) * k;
    const float d = CameraPosition ? ZoomCameraPosition : z.ViewDistance;
    // Turns two angles and a distance into an offset, with k converting angle units to radians.
    // Angle A 1024 is 1.5708 radians, a quarter turn, so with B 0 and distance 10 the offset is
    // about (10, 0, 0).
    Camera = vmake(std::sin(a) * std::cos(b) * d, std::sin(b) * d, std::cos(b) * std::cos(a) * d);
    if (TAG_CAMERA == 666) {
        Camera = z.SceneCamera;
        Target = z.SceneTarget;
    } else {
        if (CObject3D* o = added(z, TAG_ATTACH_CAMERA)) Camera = o->Coo;
        // The current object is followed only when the tag is exactly -1; ResolveCameraTarget sets
        // it first and lets an attachment replace it.
        if (TAG_ATTACH_TARGET >= 0) {
            if (CObject3D* o = added(z, TAG_ATTACH_TARGET)) Target = o->Coo;
        } else if (TAG_ATTACH_TARGET == -1) {
            if (CObject3D* o = added(z, z.CurrentWorldObject)) {
                Target = o->Coo;
                Camera = vadd(Camera, Target);
            }
        } else {
            const int c = -2 - TAG_ATTACH_TARGET;
            if (c < SCENE_CLONES) {
                Target = z.Clones[c].Position;
                Camera = vadd(Target, zobie);
            }
        }
        if (ZOBIOS) {
            Target = zobie2;
            Camera = vadd(Target, zobie);
        }
        if (TAG_CAMERA == 1) Camera = vadd(Target, zobie);
    }
    TMP_Camera = Camera;
    TMP_Target = Target;
    ComposeViewMatrix(z, ROLL);
    // Viewport and projection go back to the full render size here, which
    // script_reset_camera_target_view does not do.
    Render.SetViewport(0, 0, RENDERX, RENDERY);
    Render.SetProjection(RENDERX, RENDERY);
    Render.LoadViewMatrix(MVIEW);
    return 0;
}

int script_set_own_view(Variable* a) {
    ZOR& z = actual();
    // Saved before the change so that script_retrieve_camera_target can bring the pair back.
    TMP_Camera = Camera;
    TMP_Target = Target;
    Camera = readV(a[0]);
    Target = readV(a[1]);
    z.SetCamera(Camera, Target);
    // The roll argument serves this one matrix and is not kept in ROLL, so the next composition
    // drops it.
    ComposeViewMatrix(z, num(a[2]));
    Render.LoadViewMatrix(MVIEW);
    return 0;
}

int script_set_camera(Variable* a) {
    // Moves only the working camera; the scene's pair keeps its values.
    Camera = vmake(num(a[0]), num(a[1]), num(a[2]));
    ComposeViewMatrix(actual(), ROLL);
    Render.LoadViewMatrix(MVIEW);
    return 0;
}

int script_set_target(Variable* a) {
    Target = vmake(num(a[0]), num(a[1]), num(a[2]));
    ComposeViewMatrix(actual(), ROLL);
    Render.LoadViewMatrix(MVIEW);
    return 0;
}

int script_retrieve_camera_target(Variable*) {
    ZOR& z = actual();
    // Leaves mode 666, which would otherwise put the scene's pair back at the next resolve.
    TAG_CAMERA = 0;
    Camera = TMP_Camera;
    Target = TMP_Target;
    z.SetCamera(Camera, Target);
    ComposeViewMatrix(z, ROLL);
    Render.LoadViewMatrix(MVIEW);
    return 0;
}

int script_retrieve_camera_target2(Variable*) {
    TAG_CAMERA = 0;
    Camera = TMP_Camera666;
    Target = TMP_Target666;
    ComposeViewMatrix(actual(), ROLL);
    Render.LoadViewMatrix(MVIEW);
    return 0;
}

int script_get_camera(Variable* a) { return writeV(a[0], actual().SceneCamera); }
int script_get_target(Variable* a) { return writeV(a[0], actual().SceneTarget); }
int script_get_camera_basic(Variable* a) { return writeV(a[0], Camera); }
int script_get_target_basic(Variable* a) { return writeV(a[0], Target); }

// Only records the position. It shows once ResolveCameraTarget or script_camera_view_update next
// runs, and mode 666 then takes both scene vectors, so a target not set by the script is whatever
// the scene last held.
int script_set_camera_v(Variable* a) {
    TMP_Camera666 = Camera;
    TAG_CAMERA = 666;
    actual().SceneCamera = readV(a[0]);
    return 0;
}

int script_set_target_v(Variable* a) {
    TMP_Target666 = Target;
    TAG_CAMERA = 666;
    actual().SceneTarget = readV(a[0]);
    return 0;
}

int script_get_camera_intrinsics(Variable* a) {
    ZOR& z = actual();
    // The direction comes from the scene's pair, not from the working Camera and Target.
    CVector d = vsub(z.SceneTarget, z.SceneCamera);
    d.Normalise();
    CVector r;
    r.Base(d, whole(a[0]));
    return writeV(a[1], r);
}

int script_get_vector_intrinsics(Variable* a) {
    CVector d = readV(a[1]);
    d.Normalise();
    CVector r;
    r.Base(d, whole(a[0]));
    return writeV(a[2], r);
}

int script_set_roll(Variable* a) {
    // Takes effect at the next composition that uses ROLL.
    ROLL = num(a[0]);
    return 0;
}

int script_restore_camera_settings(Variable*) {
    SetViewMatrix();
    return 0;
}

// ---------------------------------------------------------------- view and projection matrices

int script_set_view_for_rendering(Variable* a) {
    ZOR& z = actual();
    // The view being replaced, for resetViewForRendering.
    BAKCamera = Camera;
    BAKTarget = Target;
    ACBAKCamera = z.SceneCamera;
    ACBAKTarget = z.SceneTarget;
    BAKMVIEW = MVIEW;
    // Both pairs take the new view, but MVIEW gets no base or eye matrix and is not loaded into
    // Render. There is one backup level: a second call before script_reset_view_for_rendering
    // replaces the saved view.
    Camera = z.SceneCamera = readV(a[0]);
    Target = z.SceneTarget = readV(a[1]);
    plainView(Camera, Target, num(a[2]));
    return 0;
}

int script_restore_view_for_rendering(Variable*) {
    ZOR& z = actual();
    Camera = z.SceneCamera = Camera_old;
    Target = z.SceneTarget = Target_old;
    plainView(Camera, Target, ROLL);
    return 0;
}

int script_reset_view_for_rendering(Variable*) {
    ZOR& z = actual();
    Camera = BAKCamera;
    Target = BAKTarget;
    z.SceneCamera = ACBAKCamera;
    z.SceneTarget = ACBAKTarget;
    // The matrix is put back as saved rather than rebuilt, so its base and eye parts and its roll
    // survive.
    MVIEW = BAKMVIEW;
    return 0;
}

int script_set_matrix_view_for_rendering(Variable* a) {
    CMatrix M;
    if (readM(a[0], &M)) MVIEW = M;
    return 0;
}

int script_get_matrix_view(Variable* a) { return writeM(a[0], Render.View); }
int script_get_matrix_proj(Variable* a) { return writeM(a[0], Render.Projection); }
// Multiplied afresh from Render's matrices, whereas script_load_viewproj returns the product of
// the last LoadCombinedMatrices.
int script_get_matrix_viewproj(Variable* a) { return writeM(a[0], Render.View * Render.Projection); }
int script_get_inverse_matrix_view(Variable* a) { return writeM(a[0], Render.View.Inverse4x4()); }
int script_get_inverse_matrix_proj(Variable* a) { return writeM(a[0], Render.Projection.Inverse4x4()); }
int script_get_inverse_matrix_viewproj(Variable* a) {
    return writeM(a[0], (Render.View * Render.Projection).Inverse4x4());
}

int script_get_eulers_matrix(Variable* a) {
    CMatrix M;
    if (!readM(a[0], &M)) return 0;
    CVector e;
    ConvertMatrixToEulersVector(M, &e);
    return writeV(a[1], e);
}

int script_get_translation_matrix(Variable* a) {
    const float* s = block(a[0], MATRIX);
    // The translation sits in these elements because script matrices are transposed.
    return s ? writeV(a[1], vmake(s[3], s[7], s[11])) : 0;
}

int script_get_eulers_base_vectors(Variable* a) {
    CVector e;
    ConvertMatrixToEulersVector(basis(readV(a[0]), readV(a[1])), &e);
    return writeV(a[2], e);
}

int script_get_matrix_base_vectors(Variable* a) { return writeM(a[2], basis(readV(a[0]), readV(a[1]))); }

int script_get_matrix_base_vectors_origin(Variable* a) {
    CMatrix M = basis(readV(a[1]), readV(a[2]));
    const CVector o = readV(a[0]);
    // Row 3 holds the engine's translation; writeM then places it in script elements 3, 7 and 11.
    M.m[3][0] = o.x, M.m[3][1] = o.y, M.m[3][2] = o.z;
    return writeM(a[3], M);
}

// ---------------------------------------------------------------- matrix products and lines

int script_load_matrices(Variable*) {
    LoadCombinedMatrices();
    return 0;
}
// These replace the vector in place. View and World are read live from Render, the products from
// the last LoadCombinedMatrices.
int script_mul_view(Variable* a) { return transform(a[0], Render.View); }
int script_mul_world(Variable* a) { return transform(a[0], Render.World); }
int script_mul_worldview(Variable* a) { return transform(a[0], WORLD_VIEW); }
int script_mul_viewproj(Variable* a) { return transform(a[0], VIEW_PROJ); }
int script_mul_viewprojport(Variable* a) { return transform(a[0], VIEW_PROJ_VIEWPORT); }
int script_mul_worldviewprojport(Variable* a) { return transform(a[0], WORLD_VIEW_PROJ_VIEWPORT); }
float script_mul_viewz(Variable* a) { return block(a[0], VECTOR) ? depth(readV(a[0]), Render.View, false) : 0.0f; }
float script_mul_viewprojz(Variable* a) { return block(a[0], VECTOR) ? depth(readV(a[0]), VIEW_PROJ, true) : 0.0f; }
float script_mul_viewprojportz(Variable* a) {
    if (!block(a[0], VECTOR)) return 0.0f;
    const CVector v = readV(a[0]);
    // The depth returned is taken before the viewport matrix, while the vector receives the
    // position after it.
    const float z = depth(v, VIEW_PROJ, true);
    writeV(a[0], project(v, VIEW_PROJ_VIEWPORT));
    return z;
}
int script_load_view(Variable* a) { return writeM(a[0], Render.View); }
int script_load_proj(Variable* a) { return writeM(a[0], Render.Projection); }
int script_load_viewport(Variable* a) { return writeM(a[0], Render.Viewport); }
int script_load_viewproj(Variable* a) { return writeM(a[0], VIEW_PROJ); }
int script_load_viewprojviewport(Variable* a) { return writeM(a[0], VIEW_PROJ_VIEWPORT); }

int script_interpole(Variable* a) {
    const CVector p = readV(a[1]), q = readV(a[2]);
    const float t = num(a[3]);
    // t is not limited to 0..1: from 2 to 6, 0.25 gives 3 and 1.5 gives 8.
    return writeV(a[0], vmake(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t));
}

namespace {
// Lines on a secondary surface are queued with y counted from its other edge.
float lineY(float y) {
    C3DAPIBASE& R = Render;
    // On the primary surface, or with no valid secondary index, y passes unchanged. On a secondary
    // surface 256 high, y 10 becomes 246.
    if (R.IsPrimarySurface() || R.SecondaryActive < 0 || R.SecondaryActive >= SECONDARY_SURFACES) return y;
    return (float)R.SecondaryHeight[R.SecondaryActive] - y;
}
}  // namespace

int script_render_line(Variable* a) {
    Render.Line(num(a[0]), lineY(num(a[1])), num(a[2]), lineY(num(a[3])), num(a[4]), num(a[5]), num(a[6]));
    return 0;
}
int script_render_line_al(Variable* a) {
    Render.Line(num(a[0]), lineY(num(a[1])), num(a[2]), lineY(num(a[3])), num(a[4]), num(a[5]), num(a[6]), num(a[7]));
    return 0;
}
int script_render_3dline(Variable* a) {
    Render.Line(readV(a[0]), readV(a[1]), num(a[2]), num(a[3]), num(a[4]));
    return 0;
}

// ---------------------------------------------------------------- lens and far distances

int script_set_distance_to_screen(Variable* a) {
    Render.Focal = num(a[0]);
    return 0;
}
float script_get_distance_to_screen(Variable*) { return Render.Focal; }

int script_set_fov(Variable* a) {
    // The factor halves the angle and turns degrees into radians: for 90 the tangent is 1, so a
    // height of 1080 gives a focal of 540.
    Render.Focal = (float)RENDERY / std::tan(num(a[0]) * 0.008726646f) * 0.5f;
    return 0;
}

int script_set_fov_base(Variable* a) {
    C3DAPIBASE& R = Render;
    float h = (float)RENDERY;
    // An active secondary surface uses its own height, so the same angle gives the same field of
    // view there.
    if (!R.IsPrimarySurface() && R.SecondaryActive >= 0 && R.SecondaryActive < SECONDARY_SURFACES)
        h = (float)R.SecondaryHeight[R.SecondaryActive];
    R.Focal = h / std::tan(num(a[0]) * 0.008726646f) * 0.5f;
    return 0;
}

int script_set_near_far(Variable* a) {
    // FRONT and BACK are not changed, so script_sndnear and script_sndfar go on returning their
    // earlier values.
    Render.Near = num(a[0]);
    Render.Far = num(a[1]);
    return 0;
}

int script_set_front_back(Variable* a) {
    FRONT = Render.Near = num(a[0]);
    BACK = Render.Far = num(a[1]);
    return 0;
}
float script_sndnear(Variable*) { return FRONT; }
float script_sndfar(Variable*) { return BACK; }

int script_set_fourty_angle(Variable* a) {
    const float ang = num(a[0]);
    ANGLE_FOURTY = ang < 0 ? STARTING_ANGLE_FOURTY : ang;
    return 0;
}

int script_zfar(Variable* a) {
    ZOR& z = actual();
    const float f = num(a[0]);
    // One value overwrites the separate shadow, particle and glow distances and turns the LOD
    // distance back to -1, so the functions that set those must be called after this one.
    z.ZFar = z.ZFarShadows = z.ParticlesFar = f;
    ZFARGLOW = f;
    z.LODDistance = -1.0f;
    return 0;
}
int script_zfar_shadows(Variable* a) {
    actual().ZFarShadows = num(a[0]);
    return 0;
}
int script_zfar_glow(Variable* a) {
    ZFARGLOW = num(a[0]);
    return 0;
}
int script_zfar_particles(Variable* a) {
    actual().ParticlesFar = num(a[0]);
    return 0;
}
int script_zfar_lod(Variable* a) {
    ZOR& z = actual();
    const float pc = num(a[0]);
    // A fraction of the current ZFar, worked out once: 0.5 with ZFar 2000 stores 1000. Any
    // negative value is stored as -1.
    z.LODDistance = pc < 0 ? -1.0f : pc * z.ZFar;
    return 0;
}
int script_zfar_water_div(Variable* a) {
    MUL_ZFAR_REFL = num(a[0]);
    return 0;
}
int script_shadow_mapping_wide(Variable* a) {
    MAX_DIST_SHADOWMAPPING = num(a[0]);
    return 0;
}
