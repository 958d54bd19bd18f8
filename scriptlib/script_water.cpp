/*
 * Turns the records of a script call into settings on the render device or on the scene that
 * ScriptRunScene picks, and answers a few queries from the same state. Setters read numbers
 * through ScriptNumber or ScriptWhole, so an int or a float record serves either way. Results that
 * are vectors or matrices go into a block the script passed in, and a record of another kind is
 * left untouched. The projection calls share the size kept in WindowProjWidth and
 * WindowProjHeight, and the hand queries share viewDirection and handMatrix.
 */
#include "scriptlib/script_water.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "platform/shell/window.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_camera.h"
#include "scriptlib/script_renderpass.h"
#include "scriptlib/scriptargs.h"

#include <cmath>

namespace {

// Stores the matrix transposed, the layout scripts use: engine row 3, column 1 lands in element 4
// * 1 + 3 = 7.
void waterWriteMatrix(Variable& v, const CMatrix& M) {
    if (float* s = ScriptBlock(v, 1))
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) s[4 * i + j] = M.m[j][i];
}

// View receives the direction from the first point to the second, not the second point itself.
CMatrix viewOf(Variable* a) {
    const CVector c = ScriptReadVector(a[0]), t = ScriptReadVector(a[1]);
    CMatrix M;
    M.Id();
    M.View(c, vsub(t, c), ScriptNumber(a[2]));
    return M;
}

CVector viewDirection() {
    ZOR& z = ScriptRunScene();
    CVector d = vsub(z.SceneTarget, z.SceneCamera);
    d.Normalise();
    return d;
}

// Built from the point one unit ahead of the scene camera: viewDirection is normalised, so adding
// it moves the camera by a length of 1.
CMatrix handMatrix() {
    const CVector d = viewDirection();
    CMatrix M;
    M.Id();
    M.Orientation_z(vadd(ScriptRunScene().SceneCamera, d), d);
    return M;
}

}  // namespace

// ---------------------------------------------------------------- projection

int script_set_projection(Variable*) {
    // The size comes from an earlier script_set_projection_xy; until both numbers are positive the
    // device picks its own.
    C3DAPIBASE& R = ScriptRenderDevice();
    if (R.WindowProjWidth > 0 && R.WindowProjHeight > 0)
        R.SetProjection(R.WindowProjWidth, R.WindowProjHeight);
    else
        R.SetProjection();
    SetViewMatrix();
    return 0;
}

int script_set_projection_xy(Variable* a) {
    C3DAPIBASE& R = ScriptRenderDevice();
    const int w = ScriptWhole(a[0]), h = ScriptWhole(a[1]);
    // A zero or negative size changes neither the projection nor the remembered size, yet the view
    // matrix is still set again below.
    if (w > 0 && h > 0) {
        R.SetProjection(w, h);
        R.WindowProjWidth = w;
        R.WindowProjHeight = h;
    }
    SetViewMatrix();
    return 0;
}

int script_set_ortho_projection(Variable* a) {
    // The remembered window size stays as it is, so a later script_set_projection returns to it.
    ScriptRenderDevice().SetOrthoProjection(ScriptNumber(a[0]), ScriptNumber(a[1]));
    return 0;
}

float script_get_q(Variable*) {
    const C3DAPIBASE& R = ScriptRenderDevice();
    // Near 1 and far 5 give 5 / 4 = 1.25; equal planes would divide by zero and give 0 instead.
    return R.Far != R.Near ? R.Far / (R.Far - R.Near) : 0.0f;
}

int script_set_camera_target(Variable* a) {
    ScriptRenderDevice().LoadViewMatrix(viewOf(a));
    return 0;
}

int script_get_matrix_camera_target(Variable* a) {
    waterWriteMatrix(a[3], viewOf(a));
    return 0;
}

// ---------------------------------------------------------------- water and daylight

int script_set_daylight_scale(Variable* a) {
    ScriptRunScene().DaylightScale = ScriptNumber(a[0]);
    return 0;
}
int script_set_water_effect_level(Variable* a) {
    ScriptRunScene().WaterLevel = ScriptNumber(a[0]);
    return 0;
}
int script_set_water_effect_lod(Variable* a) {
    ScriptRunScene().ReflectionLOD = ScriptWhole(a[0]) == 1;
    return 0;
}
int script_set_water_effect_scaling(Variable* a) {
    ScriptRunScene().ForceScale = ScriptWhole(a[0]);
    return 0;
}
int script_set_water_effect_aspect(Variable* a) {
    ZOR& z = ScriptRunScene();
    z.WaterScale[0] = ScriptNumber(a[0]);
    // The second factor is stored negated: arguments 2 and 3 leave 2 and -3, beside the TIME_WATER
    // of the moment of the call.
    z.WaterScale[1] = -ScriptNumber(a[1]);
    z.WaterScale[2] = TIME_WATER;
    return 0;
}
int script_set_water_effect_move(Variable* a) {
    // Shares WaterParams with script_set_water_effect_wave: x and y are set here, z and w there,
    // so neither call disturbs the other.
    ZOR& z = ScriptRunScene();
    z.WaterParams.x = ScriptNumber(a[0]);
    z.WaterParams.y = ScriptNumber(a[1]);
    return 0;
}
int script_set_water_effect_wave(Variable* a) {
    ZOR& z = ScriptRunScene();
    z.WaterParams.z = ScriptNumber(a[0]);
    z.WaterParams.w = ScriptNumber(a[1]);
    return 0;
}
int script_set_water_effect_speed(Variable* a) {
    // Leaves w alone, since it holds the value of script_set_water_effect_hypnosis.
    ZOR& z = ScriptRunScene();
    z.WaterParams2.x = ScriptNumber(a[0]);
    z.WaterParams2.y = ScriptNumber(a[1]);
    z.WaterParams2.z = ScriptNumber(a[2]);
    return 0;
}
int script_set_water_effect_speed_second(Variable* a) {
    ZOR& z = ScriptRunScene();
    z.WaterParams3.x = ScriptNumber(a[0]);
    z.WaterParams3.y = ScriptNumber(a[1]);
    z.WaterParams3.z = ScriptNumber(a[2]);
    return 0;
}
int script_set_water_effect_hypnosis(Variable* a) {
    ScriptRunScene().WaterParams2.w = ScriptNumber(a[0]);
    return 0;
}
int script_set_water_effect_hypnosis_second(Variable* a) {
    ScriptRunScene().WaterParams3.w = ScriptNumber(a[0]);
    return 0;
}
int script_set_water_effect_reset(Variable*) {
    ZOR& z = ScriptRunScene();
    // Init replaces four components at a time, so the hypnosis value in WaterParams2.w goes back
    // to 5 too.
    z.WaterParams.Init(0.05f, 0.01f, 0.03f, 0.015f);
    z.WaterParams2.Init(8.0f, 1.0f, 5.0f, 5.0f);
    return 0;
}
int script_set_water_effect(Variable* a) {
    const int onoff = ScriptWhole(a[0]);
    ScriptRunScene().SetParams(onoff == 2 ? 36 : onoff == 1 ? 30 : 31);
    return 0;
}
int script_set_water_effect_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    const bool first = ScriptWhole(a[0]) == 1;
    z.WaterSurface = first ? -6 : -8;
    z.WaterTexture = first ? 50043 : 50045;
    return 0;
}
int script_set_reflection_effect_details(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int p = ScriptWhole(a[0]);
    if (p == 0) {
        z.ReflectionMode = 0;
    } else if (p == 1 || p == 2 || p == -1 || p == -2) {
        // The sign picks the mode and the magnitude picks the pair below: -2 gives mode 2 with -8
        // and 50045. Zero changes the mode alone, and numbers outside -2 to 2 change nothing.
        z.ReflectionMode = p > 0 ? 1 : 2;
        const bool first = p == 1 || p == -1;
        z.ReflectionTexture = first ? -6 : -8;
        z.ReflectionSurfaceState = first ? 50043 : 50045;
    }
    return 0;
}
int script_set_daylight_spot(Variable* a) {
    ScriptRunScene().SetParams(ScriptWhole(a[0]) == 1 ? 32 : 33);
    return 0;
}

// ---------------------------------------------------------------- VR and stereo

int script_get_vr_hand_matrix(Variable* a) {
    waterWriteMatrix(a[1], handMatrix());
    return 0;
}

int script_get_vr_hand_matrix_orientation(Variable* a) {
    waterWriteMatrix(a[1], handMatrix());
    if (float* s = ScriptBlock(a[1], 1)) s[12] = s[13] = s[14] = 0.0f, s[15] = 1.0f;
    return 0;
}

int script_get_vr_hand_eulers(Variable* a) {
    const CVector d = viewDirection();
    const float angle = d.z > 0 ? std::atan(d.z / d.x) : 6.2831855f - std::atan(-d.z / d.x);
    ScriptWriteVector(a[1], vmake(0, angle * 57.295776f, 0));
    return 0;
}

int script_get_vr_hands_position(Variable* a) {
    ZOR& z = ScriptRunScene();
    if (ScriptWhole(a[1]) == 3) {
        ScriptWriteVector(a[2], z.SceneCamera);
        return 0;
    }
    // Starts far above the limit of 2 tested below, so a scene without added objects answers (0,
    // 0, 0). An object 1.5 units from the camera gives the point one unit ahead of it.
    float d = 10000.0f;
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        const CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        const CVector p = o->Coo;
        const float e = std::sqrt(vdot(vsub(p, z.SceneCamera), vsub(p, z.SceneCamera)));
        if (e < d) d = e;
    }
    ScriptWriteVector(a[2], d < 2.0f ? vadd(z.SceneCamera, viewDirection()) : vmake(0, 0, 0));
    return 0;
}

int script_get_vr_hands_infos(Variable* a) { return (ScriptWhole(a[1]) == 2 ? Bouton[1] : Bouton[0]) ? 1 : 0; }

int script_set_distance_perspective(Variable* a) {
    float d = ScriptNumber(a[0]);
    // A negative distance stands for 768; zero is kept. With WY at 540, a distance of 768 gives a
    // focal of 384.
    if (d < 0) d = 768.0f;
    ScriptRenderDevice().Focal = (float)WY * (1.0f / 1080.0f) * d;
    return 0;
}

int script_set_vr_single_eye_draw(Variable* a) {
    Fonction* f = function_in_execution;
    const int k = f && a[0].text ? f->QuelleFonction(a[0].text) : -1;
    Fonction* c = k >= 0 ? f->FonctionAt(k) : nullptr;
    // A missing name, an unknown one or a built-in clears the pointer, which is how a script
    // switches the single-eye function off.
    function_singleeye_draw = c && c->builtinKind == 0 ? c : nullptr;
    return 0;
}

int script_set_vr_quads_decal(Variable* a) {
    const int v = ScriptWhole(a[0]);
    C3DAPIBASE& R = ScriptRenderDevice();
    // The sign follows the eye: 5 becomes 5 for eye 0 and -5 for another, a negative argument
    // gives 0, and the second offset is passed back unchanged.
    R.SetQuadDecals(v < 0 ? 0.0f : EYE_TYPE_VR != 0 ? (float)-v : (float)v, R.QuadOffset[1]);
    return 0;
}

int script_get_vr_decal(Variable*) {
    // An entry of -0.25 gives 250 + 10 = 260; the cast drops the fraction.
    return (int)(std::fabs(ScriptRenderDevice().Projection.m[2][0]) * 1000.0f + 10.0f);
}

int script_get_vr_eye(Variable*) { return EYE_TYPE_VR; }
