/*
 * Lets scripts read, change and draw lights: the two lights an object carries, the scene's ambient
 * and day light colours, the device's light table and the values handed to script effects. Most
 * calls unpack their arguments with the lg_ helpers and act on ScriptRunScene() or
 * ScriptRenderDevice(). The draw calls funnel into lightPass, which borrows the first light slot
 * after those in use, runs one pass and gives the slot back, or set up their view with passView
 * before the shadow passes. LIGHTDIST, VECTOR_MULTI and MATRIXROTATIONLIGHTFOURTY are globals that
 * carry settings from one script call to later ones.
 */
#include "scriptlib/script_lights.h"

#include "collision/bsplight.h"
#include "fx/quickballdraw.h"
#include "mesh/vecops.h"
#include "render/vertexbuffer.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/script_shaders.h"
#include "scriptlib/scriptargs.h"
#include "softrender/raytrace.h"

#include <cmath>

// The single slot shared by pushlight and poplight. A second push overwrites the first, so the
// pairs must not nest.
CLightAPI savelighttemp;

// An index outside the table saves nothing and leaves the earlier save as it was.
void pushlight(int n) {
    if (n >= 0 && n < NUMBER_OF_LIGHTS) savelighttemp = ScriptRenderDevice().Lights[n];
}

// Puts the whole saved record back, then sets the light again in black at the saved position,
// attenuation and range. The slot therefore ends with its old placement but no colour.
void poplight(int n) {
    if (n < 0 || n >= NUMBER_OF_LIGHTS) return;
    C3DAPIBASE& R = ScriptRenderDevice();
    R.Lights[n] = savelighttemp;
    // The saved copy is blackened as well, so another poplight without a new pushlight also gives
    // a black light.
    savelighttemp.Color[0] = savelighttemp.Color[1] = savelighttemp.Color[2] = 0.0f;
    R.SetLightPoint(n, savelighttemp.Position, 0.0f, 0.0f, 0.0f, savelighttemp.Attenuation, savelighttemp.Range);
}

namespace {

int lg_whole(Variable* a, int i) { return ScriptWhole(a[i]); }
float lg_num(Variable* a, int i) { return ScriptNumber(a[i]); }
CVector lg_vec(Variable* a, int i) { return ScriptReadVector(a[i]); }
// A value that is not a string, or has null text, becomes an empty string, so callers never pass a
// null name on.
const char* lg_text(Variable* a, int i) { return a[i].type == VAR_STRING && a[i].text ? a[i].text : ""; }

// ---------------------------------------------------------------- carried lights

CObjectLight* carried(const char* fn, Variable* a, int k) {
    // k is 0 for the first carried light and 1 for the second. An object that is not found gives
    // null, which the callers test before use.
    CObject3D* o = ScriptAddedObject(fn, lg_whole(a, 0));
    return o ? &o->ObjectLights[k] : nullptr;
}

// The object's matrix: the stored one for an object placed by the physics built-ins (512), else
// made again from its angles and position and stored.
CMatrix objectMatrix(CObject3D* o) {
    if (o->Mode != 512) {
        o->MatrixObj.Id();
        o->MatrixObj.RotationDegre(o->Rot);
        o->MatrixObj.Translation(o->Coo);
    }
    return o->MatrixObj;
}

// Arguments 1 to 3 are position, colour and attenuation. The position is kept relative to the
// object, since carriedPosition applies the object's matrix to get the world position. The result
// is 0 whether or not the object was found.
int setCarried(const char* fn, Variable* a, int k) {
    if (CObjectLight* l = carried(fn, a, k)) {
        l->Position = lg_vec(a, 1);
        const CVector c = lg_vec(a, 2);
        l->Color.Init(c.x, c.y, c.z);
        l->Attenuation = lg_num(a, 3);
    }
    return 0;
}

// With world set, the call goes through objectMatrix and so may refresh the matrix stored in the
// object. When the object is not found, a[1] keeps its value.
int carriedPosition(const char* fn, Variable* a, int k, bool world) {
    CObject3D* o = ScriptAddedObject(fn, lg_whole(a, 0));
    if (!o) return 0;
    const CVector p = o->ObjectLights[k].Position;
    ScriptWriteVector(a[1], world ? vmulPoint(p, objectMatrix(o)) : p);
    return 0;
}

int carriedColor(const char* fn, Variable* a, int k) {
    if (CObjectLight* l = carried(fn, a, k)) ScriptWriteVector(a[1], vmake(l->Color.r, l->Color.g, l->Color.b));
    return 0;
}

// A missing object gives 0, the same as a light whose attenuation is 0.
float carriedAttenuation(const char* fn, Variable* a, int k) {
    CObjectLight* l = carried(fn, a, k);
    return l ? l->Attenuation : 0.0f;
}

// ---------------------------------------------------------------- colours

CVector rgb(const CRGBA& c) { return vmake(c.r, c.g, c.b); }
void setRgb(CRGBA& c, const CVector& v) { c.Init(v.x, v.y, v.z); }

// ---------------------------------------------------------------- device lights

bool inTable(int nl) { return nl >= 0 && nl < NUMBER_OF_LIGHTS; }
// The bound is the size of the table, not the number of lights in use, so scripts can read and set
// slots beyond NumberOfLights.
CLightAPI* deviceLight(int nl) { return inTable(nl) ? &ScriptRenderDevice().Lights[nl] : nullptr; }

// The light holds its colour three times, and the copies must change together; the two diffuse
// ones take an alpha of 1.
void colourLight(CLightAPI& l, const CVector& c) {
    l.Color[0] = c.x;
    l.Color[1] = c.y;
    l.Color[2] = c.z;
    l.Diffuse.Init(c.x, c.y, c.z, 1.0f);
    l.BaseDiffuse.Init(c.x, c.y, c.z, 1.0f);
}

// ---------------------------------------------------------------- shader values

int vectorValue(Variable* a, const char* fn, const CVector& v) {
    // Argument 0 is the effect slot and argument 1 the name of the value to set. Without an effect
    // in that slot the result is -1.
    CVertexBuffer* e = ScriptSlotEffect(fn, lg_whole(a, 0));
    if (!e) return -1;
    e->setVector(lg_text(a, 1), v);
    return 0;
}

int lightParams(const char* fn, int ns, const char* light, CVector pos, const char* col, CVector c, const char* att,
                float attenuation, const char* range, float r) {
    CVertexBuffer* e = ScriptSlotEffect(fn, ns);
    if (!e) return -1;
    e->setVector(light, pos);
    e->setVector4(col, CVector4{c.x, c.y, c.z, 1.0f});
    // The effect receives the reciprocal, so an attenuation of 4 is passed as 0.25.
    e->setFloat(att, 1.0f / attenuation);
    // The third number is 1 / (r - 0.7r), the reciprocal of the outer three tenths of the range. A
    // range of 10 gives (10, 7, 0.333), from which a shader can fade between 7 and 10 without
    // dividing.
    e->setVector(range, vmake(r, 0.7f * r, 3.3333333f / r));
    return 0;
}

// Texture stage s (0 to 7) given texture n; other stages bind nothing.
void bindStage(int stage, int n) {
    if (stage >= 0 && stage < 8) ScriptRenderDevice().SetTexture(stage, n);
}

// The four-map surface of slot ns at a quality.
int fourtySurface(int ns, int quality) { return (quality == 2 ? 50047 : quality == 1 ? 50051 : 50055) + ns; }

// The view the shadowed passes start from: the camera, the whole render area, MVIEW.
void passView() {
    C3DAPIBASE& R = ScriptRenderDevice();
    ScriptRunScene().SetCamera(Camera, Target);
    R.SetViewport(0, 0, RENDERX, RENDERY);
    R.SetProjection(RENDERX, RENDERY);
    R.LoadViewMatrix(MVIEW);
}

float distanceTo(CVector a, CVector b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A lit pass of kind 0 point light, 1 spot light, 2 spot map on the device light after those in
// use, given back black; skipped with every light in use.
int lightPass(int kind, CVector p, CVector c, float att, float range, CVector dir, int nt, int shadows) {
    C3DAPIBASE& R = ScriptRenderDevice();
    ZOR& z = ScriptRunScene();
    // The first slot after those in use is borrowed. With 3 lights in use, slot 3 is taken, the
    // count is 4 during the pass and 3 again after it. A negative count is treated as 0 and comes
    // back as 0.
    const int n = R.NumberOfLights < 0 ? 0 : R.NumberOfLights;
    if (n >= NUMBER_OF_LIGHTS) return 0;
    // Must come before SetLightPoint, which overwrites the slot.
    pushlight(n);
    R.SetLightPoint(n, p, c.x, c.y, c.z, att, range);
    // The scene's passes draw only a light in use: the borrowed one is counted during its pass.
    R.NumberOfLights = n + 1;
    // Both setups run once the light is filled in and counted, and before any of the three draws.
    z.SetupVarsShadowMapping(n);
    z.SetupBaseEffects();
    if (kind == 0) z.DrawDynamicLight(n, shadows != 0);
    else if (kind == 1) z.DrawSpotLight(n, dir, shadows != 0);
    else {
        // Only the spot map needs this: its shader is given the range before the draw.
        UpdateShaderSpot(&z, range);
        z.DrawSpotLightMap(n, dir, shadows != 0, nt);
    }
    poplight(n);
    R.NumberOfLights = n;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- carried lights

int script_is_dynamic_light(Variable* a) {
    CObjectLight* l = carried("isDynamicLight", a, 0);
    // The first light counts as present when its attenuation lies outside -2 to 0: 5 and -3 are
    // present, -1 and 0 are not. The test is a negated range, so a NaN also counts as present.
    return l && !(l->Attenuation >= -2.0f && l->Attenuation <= 0.0f) ? 1 : 0;
}
int script_set_dynamic_light(Variable* a) { return setCarried("setDynamicLight", a, 0); }
int script_get_dynamic_light_position(Variable* a) { return carriedPosition("getDynamicLightPosition", a, 0, false); }
int script_get_dynamic_light_world_position(Variable* a) {
    return carriedPosition("getDynamicLightWorldPosition", a, 0, true);
}
int script_get_dynamic_light_color(Variable* a) { return carriedColor("getDynamicLightColor", a, 0); }
float script_get_dynamic_light_attenuation(Variable* a) { return carriedAttenuation("getDynamicLightAttenuation", a, 0); }
int script_is_second_dynamic_light(Variable* a) {
    CObjectLight* l = carried("isSecondDynamicLight", a, 1);
    // The rule differs from the first light's: only a positive attenuation counts, so -3 means
    // absent here.
    return l && l->Attenuation > 0.0f ? 1 : 0;
}
int script_set_second_dynamic_light(Variable* a) { return setCarried("setSecondDynamicLight", a, 1); }
int script_get_second_dynamic_light_position(Variable* a) {
    return carriedPosition("getSecondDynamicLightPosition", a, 1, false);
}
int script_get_second_dynamic_light_world_position(Variable* a) {
    return carriedPosition("getSecondDynamicLightWorldPosition", a, 1, true);
}
int script_get_second_dynamic_light_color(Variable* a) { return carriedColor("getSecondDynamicLightColor", a, 1); }
float script_get_second_dynamic_light_attenuation(Variable* a) {
    return carriedAttenuation("getSecondDynamicLightAttenuation", a, 1);
}

// ---------------------------------------------------------------- scene colours

int script_get_ambient(Variable* a) {
    ScriptWriteVector(a[0], rgb(ScriptRunScene().Ambient));
    return 0;
}
int script_get_ambient_second(Variable* a) {
    ScriptWriteVector(a[0], rgb(ScriptRunScene().AmbientSecond));
    return 0;
}
int script_set_ambient(Variable* a) {
    setRgb(ScriptRunScene().Ambient, lg_vec(a, 0));
    return 0;
}
int script_set_ambient_second(Variable* a) {
    setRgb(ScriptRunScene().AmbientSecond, lg_vec(a, 0));
    return 0;
}
int script_set_primary_ambient(Variable* a) {
    // Writes to the global Scene, whichever scene the script is running in; script_set_ambient
    // writes to the running one.
    setRgb(Scene.Ambient, lg_vec(a, 0));
    return 0;
}
int script_set_primary_ambient_second(Variable* a) {
    setRgb(Scene.AmbientSecond, lg_vec(a, 0));
    return 0;
}
int script_get_daylight_color(Variable* a) {
    // The day light's colour is a plain float array, not a CRGBA, so it is copied by component
    // instead of through rgb and setRgb.
    const float* c = ScriptRunScene().DaylightColor;
    ScriptWriteVector(a[0], vmake(c[0], c[1], c[2]));
    return 0;
}
int script_set_daylight_color(Variable* a) {
    const CVector c = lg_vec(a, 0);
    float* d = ScriptRunScene().DaylightColor;
    d[0] = c.x;
    d[1] = c.y;
    d[2] = c.z;
    return 0;
}
int script_get_daylight_vector(Variable* a) {
    ScriptWriteVector(a[0], ScriptRunScene().DaylightPosition);
    return 0;
}
int script_set_daylight_vector(Variable* a) {
    ScriptRunScene().DaylightPosition = lg_vec(a, 0);
    return 0;
}
int script_get_underwater_color(Variable* a) {
    ScriptWriteVector(a[0], rgb(ScriptRunScene().UnderwaterColor));
    return 0;
}
int script_set_underwater_color(Variable* a) {
    setRgb(ScriptRunScene().UnderwaterColor, lg_vec(a, 0));
    return 0;
}

// ---------------------------------------------------------------- device lights

int script_get_light_color(Variable* a) {
    const int nl = lg_whole(a, 0);
    // A negative index means the day light. Passing a + 1 makes the output vector the first
    // argument, which is where the day light call expects it.
    if (nl < 0) return script_get_daylight_color(a + 1);
    // An index past the table leaves a[1] unchanged and still returns 0.
    if (CLightAPI* l = deviceLight(nl)) ScriptWriteVector(a[1], vmake(l->Color[0], l->Color[1], l->Color[2]));
    return 0;
}

int script_get_light_position(Variable* a) {
    const int nl = lg_whole(a, 0);
    if (nl < 0) return script_get_daylight_vector(a + 1);
    if (CLightAPI* l = deviceLight(nl)) ScriptWriteVector(a[1], l->Position);
    return 0;
}

// A negative index has no day light meaning here: it gives 0, like one past the table.
float script_get_light_attenuation(Variable* a) {
    CLightAPI* l = deviceLight(lg_whole(a, 0));
    return l ? l->Attenuation : 0.0f;
}

float script_get_light_range(Variable* a) {
    CLightAPI* l = deviceLight(lg_whole(a, 0));
    return l ? l->Range : 0.0f;
}

int script_set_light_color(Variable* a) {
    if (CLightAPI* l = deviceLight(lg_whole(a, 0))) colourLight(*l, lg_vec(a, 1));
    return 0;
}

int script_set_light_position(Variable* a) {
    if (CLightAPI* l = deviceLight(lg_whole(a, 0))) l->Position = lg_vec(a, 1);
    return 0;
}

int script_set_light_attenuation(Variable* a) {
    if (CLightAPI* l = deviceLight(lg_whole(a, 0))) l->Attenuation = lg_num(a, 1);
    return 0;
}

int script_set_light_range(Variable* a) {
    if (CLightAPI* l = deviceLight(lg_whole(a, 0))) l->Range = lg_num(a, 1);
    return 0;
}

int script_set_light(Variable* a) {
    const int nl = lg_whole(a, 0);
    if (!inTable(nl)) return 0;
    const CVector c = lg_vec(a, 2);
    // The range is set to 100 on each call, so a script that wants another range must call
    // script_set_light_range after this, not before.
    ScriptRenderDevice().SetLightPoint(nl, lg_vec(a, 1), c.x, c.y, c.z, lg_num(a, 3), 100.0f);
    return 0;
}

// This is NUMBASICLIGHT_RENDER, not the device's NumberOfLights, which the draw calls raise while
// they borrow a slot.
int script_get_number_lights(Variable*) { return NUMBASICLIGHT_RENDER; }

int script_get_light_closer(Variable* a) { return GetCloserLight(&ScriptRenderDevice(), lg_vec(a, 0)); }

int script_get_second_light_closer(Variable* a) {
    C3DAPIBASE& R = ScriptRenderDevice();
    const CVector p = lg_vec(a, 0);
    return GetSecondCloserLight(&R, GetCloserLight(&R, p), p);
}

int script_get_bsp_daylight(Variable* a) {
    CBSPLight* b = ScriptRunScene().BaseBSP;
    // A scene without a BaseBSP gives 0, the same as a point that is not lit.
    return b && b->Lighted(lg_vec(a, 0)) ? 1 : 0;
}

int script_get_bsp_light(Variable* a) {
    const int nl = lg_whole(a, 0);
    C3DAPIBASE& R = ScriptRenderDevice();
    // Here the bound is the lights in use, not the whole table, and -1 marks a light that is not
    // in use.
    if (nl < 0 || nl >= R.NumberOfLights) return -1;
    // The scene keeps only SCENE_LIGHT_BSPS of these, so a light in use beyond that number gives 0
    // instead of reading past the array.
    CBSPLight* b = nl < SCENE_LIGHT_BSPS ? ScriptRunScene().LightBSPs[nl] : nullptr;
    return b && b->Lighted(lg_vec(a, 1)) ? 1 : 0;
}

int script_get_wo_insider(Variable* a) { return ScriptRunScene().WO_w_added(lg_vec(a, 0)); }

int script_get_wo_status(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int wo = lg_whole(a, 0);
    // Checks the scene's count, the array's capacity and then the entry itself, since an entry
    // below the count may be null.
    if (wo < 0 || wo >= z.NbWorldObjects || wo >= SCENE_OBJECTS || !z.WorldObjects[wo]) return -1;
    return z.WorldObjects[wo]->Status;
}

// ---------------------------------------------------------------- shadow values for script effects

int script_set_dynamic_light_params(Variable* a) {
    return lightParams("setDynamicLightParams", lg_whole(a, 0), "Light", lg_vec(a, 1), "Color", lg_vec(a, 2), "Attenuation",
                       lg_num(a, 3), "Range", lg_num(a, 4));
}

// Each name comes just before its value: position at 1 and 2, colour at 3 and 4, attenuation at 5
// and 6, range at 7 and 8.
int script_set_dynamic_light_params_names(Variable* a) {
    return lightParams("setDynamicLightParamsNames", lg_whole(a, 0), lg_text(a, 1), lg_vec(a, 2), lg_text(a, 3), lg_vec(a, 4),
                       lg_text(a, 5), lg_num(a, 6), lg_text(a, 7), lg_num(a, 8));
}

// The vector passed on is the one script_draw_render_shadows_builtin fills in when it draws the
// day light.
int script_draw_render_set_exterior_multi(Variable* a) {
    return vectorValue(a, "drawRenderSetExteriorMulti", ScriptRunScene().ExteriorShadowVector);
}
int script_draw_render_set_multi(Variable* a) { return vectorValue(a, "drawRenderSetMulti", VECTOR_MULTI); }
int script_draw_render_set_light(Variable* a) {
    return vectorValue(a, "drawRenderSetLight", ScriptRunScene().ShadowLightVector);
}

int script_draw_render_set_ref(Variable* a) {
    CVertexBuffer* e = ScriptSlotEffect("drawRenderSetRef", lg_whole(a, 0));
    if (!e) return -1;
    ZOR& z = ScriptRunScene();
    const int n = lg_whole(a, 1);
    // A negative n selects the light's own view-projection and 0 to 3 one of the reference
    // matrices. From 4 up nothing is set and the result is still 0.
    if (n < 0) e->setMatrix(lg_text(a, 2), z.ShadowLightViewProj);
    else if (n < 4) e->setMatrix(lg_text(a, 2), z.ShadowRefMatrices[n]);
    return 0;
}

int script_distance_shadows_builtin(Variable* a) {
    ScriptRunScene().ZFarShadows = lg_num(a, 0);
    return 0;
}

int script_force_shadowmap_distance(Variable* a) {
    ScriptRunScene().ShadowForcedSize = lg_num(a, 0);
    return 0;
}

// LIGHTDIST is global, not kept per scene. The day light's shadow pass divides by it, so it has to
// be nonzero before that pass runs.
int script_set_daylight_distance(Variable* a) {
    LIGHTDIST = lg_num(a, 0);
    return 0;
}

float script_get_daylight_distance(Variable*) { return LIGHTDIST; }

int script_get_light_exterior(Variable* a) {
    const CVector d = ScriptRunScene().DaylightPosition;
    // Steps back from the target against the day light vector. With the target at the origin, a
    // vector of (0, -1, 0) and a distance of 100, the result is (0, 100, 0).
    ScriptWriteVector(a[0], vmake(Target.x - d.x * LIGHTDIST, Target.y - d.y * LIGHTDIST, Target.z - d.z * LIGHTDIST));
    return 0;
}

int script_set_secondary_fourty(Variable* a) {
    C3DAPIBASE& R = ScriptRenderDevice();
    const int s = fourtySurface(lg_whole(a, 0), lg_whole(a, 1)), scale = lg_whole(a, 2);
    // The scale and the surface are also kept in globals, so the choice outlasts this call.
    scale_rendertarget = scale;
    secondary_rendertarget = s;
    // The surface is set before the clear and before the width and height are read, so that these
    // apply to it and not to the previous surface.
    R.SetParams(9, s);
    R.SetParams(8, scale != 0 ? 36 : 37);
    R.SetParams(1, 1);
    R.ClearVideoAndZBuffer();
    R.SetProjection();
    R.SetViewport(0, 0, R.GetWidth(), R.GetHeight());
    R.LoadViewMatrix(MVIEW);
    return 0;
}

int script_set_texture_fourty(Variable* a) {
    // Surfaces are bound by a number counted down from 50037. Slot 2 at quality 1 is surface
    // 50053, which is bound as -16.
    bindStage(lg_whole(a, 0), 50037 - fourtySurface(lg_whole(a, 1), lg_whole(a, 2)));
    return 0;
}

// The map index is subtracted, so successive maps have descending texture numbers.
int script_set_texture_shadowmap(Variable* a) {
    bindStage(lg_whole(a, 0), ScriptRunScene().ShadowMapSurface - lg_whole(a, 1));
    return 0;
}

// Gives the unit direction from the centre of a tetrahedron through the middle of face k, after
// the rotation in MATRIXROTATIONLIGHTFOURTY. With an identity matrix, face 3 (corners 0, 2, 3) has
// its middle at (0, 0.5, 0) and the centre is (0, 0.125, 0), so the result is (0, 1, 0).
int script_get_render_target_fourty(Variable* a) {
    const CMatrix& M = MATRIXROTATIONLIGHTFOURTY;
    auto row = [&M](int r) { return vmake(M.m[r][0], M.m[r][1], M.m[r][2]); };
    // Rows 0 to 2 of the matrix are the axes and row 3 is the translation. The translation cancels
    // when U is subtracted from a face's middle.
    const CVector X = row(0), Y = row(1), Z = row(2), T = row(3);
    auto at = [&](float x, float y, float z) {
        return vmake(T.x + x * X.x + y * Y.x + z * Z.x, T.y + x * X.y + y * Y.y + z * Z.y, T.z + x * X.z + y * Y.z + z * Z.z);
    };
    const CVector C[4] = {at(-1, 0.5f, 0), at(0, -1, 0), at(0.5f, 0.5f, 0.8660254f), at(0.5f, 0.5f, -0.8660254f)};
    const CVector U = vmake((C[0].x + C[1].x + C[2].x + C[3].x) * 0.25f, (C[0].y + C[1].y + C[2].y + C[3].y) * 0.25f,
                            (C[0].z + C[1].z + C[2].z + C[3].z) * 0.25f);
    static const int FACES[4][3] = {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
    const int k = lg_whole(a, 0);
    CVector d = vmake(0, 0, 0);
    // Any other k writes a zero vector, which is not normalised.
    if (k >= 0 && k < 4) {
        const CVector &p = C[FACES[k][0]], &q = C[FACES[k][1]], &r = C[FACES[k][2]];
        d = vmake((p.x + q.x + r.x) * 0.33333334f - U.x, (p.y + q.y + r.y) * 0.33333334f - U.y,
                  (p.z + q.z + r.z) * 0.33333334f - U.z);
        d.Normalise();
    }
    ScriptWriteVector(a[1], d);
    return 0;
}

int script_get_render_target_fourty_center(Variable* a) {
    const CMatrix& M = MATRIXROTATIONLIGHTFOURTY;
    // This is U of the call above in short form: the corners' x and z average to 0 and their y to
    // (0.5 - 1 + 0.5 + 0.5) / 4 = 0.125, which leaves the translation plus an eighth of the y
    // axis. Argument 0 is not read.
    ScriptWriteVector(a[1], vmake(M.m[3][0] + 0.125f * M.m[1][0], M.m[3][1] + 0.125f * M.m[1][1], M.m[3][2] + 0.125f * M.m[1][2]));
    return 0;
}

int script_shadows_fourty_vertical_angulus(Variable* a) {
    // Starting from the identity makes the angle absolute, not added to the previous one, and
    // drops any translation.
    MATRIXROTATIONLIGHTFOURTY.Id();
    MATRIXROTATIONLIGHTFOURTY.RotationDegre(0.0f, lg_num(a, 0), 0.0f);
    return 0;
}

// ---------------------------------------------------------------- passes

int script_draw_render_shadows(Variable* a) {
    C3DAPIBASE& R = ScriptRenderDevice();
    ZOR& z = ScriptRunScene();
    CVector p = lg_vec(a, 0);
    const CVector c = lg_vec(a, 1);
    const float att = lg_num(a, 2), range = lg_num(a, 3);
    const bool stencil = lg_whole(a, 4) != 0;
    const int details = lg_whole(a, 5);
    passView();
    // This path passes the position and colour straight to the scene. It borrows no device light,
    // skips the visibility test and does not use the attenuation or range.
    if (lg_whole(a, 6) != 0) return z.DrawDynamicLightShadowingOne(p, c, stencil, details);
    // A light whose range reaches the camera is always drawn. One farther off must pass the
    // occlusion test with half its range, so a range of 12 at a distance of 20 is tested with 6;
    // failing it gives -1.
    if (distanceTo(p, Camera) >= range && !z.OcclusionShd(p, range * 0.5f)) return -1;
    const int n = R.NumberOfLights < 0 ? 0 : R.NumberOfLights;
    if (n >= NUMBER_OF_LIGHTS) return 0;
    R.SetLightPoint(n, p, c.x, c.y, c.z, att, range);
    // The pass takes the new light as one of those in use, then the count is put back.
    R.NumberOfLights = n + 1;
    const int result = z.DrawDynamicLightShadowing(n, stencil, details);
    // The scene's shadowing call is the shadow stage alone: the world lit by the light in its
    // shadows is the light's own pass (which marks the same shadows for itself).
    z.DrawDynamicLight(n, stencil);
    R.NumberOfLights = n;
    return result;
}

int script_draw_render_shadows_builtin(Variable* a) {
    C3DAPIBASE& R = ScriptRenderDevice();
    ZOR& z = ScriptRunScene();
    const int light = lg_whole(a, 0);
    const bool stencil = lg_whole(a, 1) != 0;
    const int details = lg_whole(a, 2);
    passView();
    if (light < 0) {
        // c follows the light distance: with LIGHTDIST at 100 it is 0.00015. y0 keeps the unscaled
        // y, because the next lines multiply it by 2048 in the global.
        const float y0 = VECTOR_MULTI.y, c = 0.015f / LIGHTDIST;
        z.ExteriorShadowVector = vmake(c, y0 * 2048.0f, c / 256.0f);
        VECTOR_MULTI = z.ExteriorShadowVector;
        // Called only after VECTOR_MULTI holds this pass's values.
        z.MultiShaders();
        const float* dc = z.DaylightColor;
        const int result = z.DrawDynamicLightShadowingOne(z.DaylightPosition, vmake(dc[0], dc[1], dc[2]), stencil, details);
        // Without this, y would grow by a factor of 2048 with each day light call. Only y goes
        // back; x and z keep the values of this pass, and ExteriorShadowVector keeps the scaled y.
        VECTOR_MULTI.y = y0;
        return result;
    }
    if (light >= NUMBER_OF_LIGHTS) return 0;
    CLightAPI& l = R.Lights[light];
    // The same visibility rule as in script_draw_render_shadows, but a light that fails it gives 0
    // here, not -1.
    if (!(l.Range > distanceTo(l.Position, Camera)) && !z.OcclusionShd(l.Position, l.Range * 0.5f)) return 0;
    // The light is already in the table, so no slot is borrowed. The count is saved so that it is
    // the same after the two calls whatever they do to it.
    const int count = R.NumberOfLights;
    z.SetupVarsShadowMapping(light);
    const int result = z.DrawDynamicLightShadowing(light, stencil, details);
    R.NumberOfLights = count;
    return result;
}

// The forms without a range use 12. In the range forms the range is argument 3, which moves the
// arguments after it up by one.
int script_draw_light(Variable* a) { return lightPass(0, lg_vec(a, 0), lg_vec(a, 1), lg_num(a, 2), 12.0f, vmake(0, 0, 0), 0, lg_whole(a, 3)); }
int script_draw_light_range(Variable* a) {
    return lightPass(0, lg_vec(a, 0), lg_vec(a, 1), lg_num(a, 2), lg_num(a, 3), vmake(0, 0, 0), 0, lg_whole(a, 4));
}
int script_draw_spot_light(Variable* a) { return lightPass(1, lg_vec(a, 0), lg_vec(a, 1), lg_num(a, 2), 12.0f, lg_vec(a, 3), 0, lg_whole(a, 4)); }
int script_draw_spot_light_range(Variable* a) {
    return lightPass(1, lg_vec(a, 0), lg_vec(a, 1), lg_num(a, 2), lg_num(a, 3), lg_vec(a, 4), 0, lg_whole(a, 5));
}
int script_draw_spot_map(Variable* a) {
    return lightPass(2, lg_vec(a, 0), lg_vec(a, 1), lg_num(a, 2), 12.0f, lg_vec(a, 3), lg_whole(a, 4), lg_whole(a, 5));
}
int script_draw_spot_map_range(Variable* a) {
    return lightPass(2, lg_vec(a, 0), lg_vec(a, 1), lg_num(a, 2), lg_num(a, 3), lg_vec(a, 4), lg_whole(a, 5), lg_whole(a, 6));
}

int script_set_falloff_dynamic_light(Variable* a) {
    ScriptRunScene().SetFallOff(lg_num(a, 0));
    return 0;
}

int script_light_draw_threshold(Variable* a) {
    ScriptRunScene().LightDrawThreshold = lg_num(a, 0);
    return 0;
}

int script_set_vars_lights(Variable* a) {
    ZOR& z = ScriptRunScene();
    // Only exactly 1 turns these on. Anything else clears the flag, leaves LightVars as it was and
    // does not read arguments 1 and 2. The y component is not touched in either case.
    if (lg_whole(a, 0) == 1) {
        z.LightVarsOn = 1;
        z.LightVars.x = lg_num(a, 1);
        z.LightVars.z = lg_num(a, 2);
    } else {
        z.LightVarsOn = 0;
    }
    return 0;
}

int script_draw_env_mapping_in_light(Variable* a) {
    // Any nonzero value turns this on, while script_draw_each_enviro below accepts only 1: a 2
    // enables the first and disables the second.
    ScriptRunScene().EnvMappingInLight = lg_whole(a, 0) != 0 ? 1 : 0;
    return 0;
}

int script_draw_each_enviro(Variable* a) {
    ScriptRunScene().DrawEachEnviro = lg_whole(a, 0) == 1 ? 1 : 0;
    return 0;
}

// The environment texture is its surface's picture (50038 to 50061 bound as 50037 - surface).
int script_set_texture_enviro(Variable* a) {
    const int t = ScriptRunScene().EnvironmentTexture;
    // Surface 50040, for example, is bound as -3; a number outside the range is taken as an
    // ordinary texture and bound unchanged.
    bindStage(lg_whole(a, 0), t >= 50038 && t <= 50061 ? 50037 - t : t);
    return 0;
}

// Draws the environment into its own surface in the middle of whatever the script was drawing, so
// the current surface, projection matrices and focal length are saved first and put back at the
// end.
int script_draw_enviro(Variable* a) {
    C3DAPIBASE& R = ScriptRenderDevice();
    ZOR& z = ScriptRunScene();
    const int surface = R.States.getState(74);
    // These are copies, taken before SetProjection(1024, 1024) replaces the device's own.
    const CMatrix projection = R.Projection, frustum = R.FrustumProjection, gl = R.GLProjection;
    const float focal = R.Focal;
    R.SetParams(9, z.EnvironmentTexture);
    R.ClearVideoAndZBuffer();
    R.SetParams(8, 36);
    R.SetParams(21, 265);
    R.SetProjection(1024, 1024);
    z.DrawEnviro(Camera, lg_vec(a, 1), lg_whole(a, 0));
    // The extra mesh is drawn only when the flag is set and its buffer exists. It goes on top of
    // the scene's environment while that surface is still the target, and it overwrites the shared
    // matrix Mobj.
    if (TAG_ANIM_DRAWENV && vbEnv) {
        Mobj.Id();
        Mobj.RotationDegre(0.0f, 0.0f, 180.0f);
        R.LoadWorldMatrix(Mobj);
        R.SetTexture(1100);
        R.SetVertexBuffer(vbEnv);
        R.DrawVertexBuffer();
    }
    // The projection is restored by value, not recomputed, so a custom one set by the script
    // survives.
    R.Projection = projection;
    R.FrustumProjection = frustum;
    R.GLProjection = gl;
    R.Focal = focal;
    R.SetParams(21, 264);
    R.SetParams(21, 16);
    R.SetParams(21, 257);
    R.SetParams(9, surface);
    R.SetParams(8, 36);
    Scene.BackToDrawingSurface(surface);
    // The view matrix is loaded again once the old surface is back, and the scene's effects view
    // is set up last.
    R.LoadViewMatrix(MVIEW);
    z.EnviroEffectsView();
    // The number is returned as stored; script_set_texture_enviro is what converts a surface
    // number to its bindable form.
    return z.EnvironmentTexture;
}
