/*
 * Carries script calls into render state: a handler converts its argument records to whole numbers
 * or floats, then writes a field of the running scene, a render device setting or a global.
 * Setters return 0, so the result of a call does not tell whether a value was accepted. Handlers
 * that name an object look it up first and leave the tables alone when the lookup yields null.
 * Per-object bytes, group visibility and bounding boxes go through shared helpers that take the
 * added or world side as a flag. The remaining handlers are queries and small arithmetic that
 * return their value directly.
 */
#include "scriptlib/script_settings.h"

#include "animation/anim.h"
#include "scene/secondary.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/script_callbacks.h"
#include "scriptlib/scriptargs.h"

#include <algorithm>
#include <cmath>

namespace {

// i counts from 0, and the record array must hold at least i + 1 entries: the count is not checked
// here.
int st_whole(Variable* a, int i) { return ScriptWhole(a[i]); }
float st_num(Variable* a, int i) { return ScriptNumber(a[i]); }
// Keeps the value modulo 256: 300 is stored as 44, -1 as 255, and 256 as 0, which reads as off.
unsigned char lowByte(int v) { return (unsigned char)(v & 0xff); }

// Object n's byte of a per-object table set to the low 8 bits of v; 0 either way.
int setByte(const char* fn, bool added, unsigned char* ZOR::*table, Variable* a) {
    // The lookup gets the built-in's name along with the number and must succeed before n is used
    // as an index. The member pointer lets one body serve the visibility, shadow and animation
    // tables; added must match the table passed, since it picks the range n is checked against.
    const int n = st_whole(a, 0);
    if (!(added ? ScriptAddedObject(fn, n) : ScriptWorldObject(fn, n))) return 0;
    (ScriptRunScene().*table)[n] = lowByte(st_whole(a, 1));
    return 0;
}

// Sets the visibility byte of the objects whose SceneGroup equals the first argument. A group
// without members changes nothing and raises no error.
int groupVisible(bool added, Variable* a) {
    ZOR& z = ScriptRunScene();
    const int group = st_whole(a, 0);
    const unsigned char vs = lowByte(st_whole(a, 1));
    // The scene's count is capped at SCENE_OBJECTS so the loop stays within that many slots; empty
    // slots inside the range are skipped below.
    const int count = std::min(added ? z.NbAddedObjects : z.NbWorldObjects, SCENE_OBJECTS);
    for (int i = 0; i < count; i++) {
        CObject3D* o = added ? z.AddedObjects[i] : z.WorldObjects[i];
        if (o && o->SceneGroup == group) (added ? z.AddedVisible : z.WorldVisible)[i] = vs;
    }
    return 0;
}

// The bounds of the object's local positions (calc false) or of its placed positions as its last
// Calculate wrote them; mini, maxi and their difference.
int bounds(const char* fn, bool added, bool calc, Variable* a) {
    // Argument 0 is the object; arguments 1 to 3 are outputs, written only once the object has
    // been found, so a failed lookup leaves the script's vectors as they were.
    const int n = st_whole(a, 0);
    CObject3D* o = added ? ScriptAddedObject(fn, n) : ScriptWorldObject(fn, n);
    if (!o) return 0;
    CVector mn, mx;
    if (!calc) {
        o->Bounds();
        mn = o->Rare->BoundsMin;
        mx = o->Rare->BoundsMax;
    } else {
        // Starts from inverted extremes so the first vertex replaces both corners. Vertices at x =
        // -2 and x = 3 give mini -2, maxi 3 and difference 5. An object without vertices keeps the
        // start values, and its difference comes out as -20000000 on each axis.
        mn.Init(10000000.0f, 10000000.0f, 10000000.0f);
        mx.Init(-10000000.0f, -10000000.0f, -10000000.0f);
        for (int i = 0; i < o->nVertices; i++) {
            const CVector& c = o->Vertices[i].Calc;
            mn.Init(std::min(mn.x, c.x), std::min(mn.y, c.y), std::min(mn.z, c.z));
            mx.Init(std::max(mx.x, c.x), std::max(mx.y, c.y), std::max(mx.z, c.z));
        }
    }
    CVector d;
    d.Init(mx.x - mn.x, mx.y - mn.y, mx.z - mn.z);
    ScriptWriteVector(a[1], mn);
    ScriptWriteVector(a[2], mx);
    ScriptWriteVector(a[3], d);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- scene render settings

int script_draw_extreflocc(Variable* a) {
    ScriptRunScene().ExteriorReflectionOcclusion = st_num(a, 0);
    return 0;
}

int script_draw_extrefl(Variable* a) {
    // The argument means on while the field means off, hence the inversion: 0 stores 1, and any
    // other value stores 0.
    ScriptRunScene().ExteriorReflectionsOff = st_whole(a, 0) == 0 ? 1 : 0;
    return 0;
}

int script_calc_extshadows(Variable* a) {
    // The day light's map kept as it is (not drawn again) while it is off.
    ScriptRunScene().ShadowsFrozen = st_whole(a, 0) == 0 ? 1 : 0;
    return 0;
}

int script_activateLOD(Variable* a) {
    ScriptRenderDevice().SetLOD(st_whole(a, 0) != 0);
    return 0;
}

int script_set_occlusion(Variable* a) {
    // Only exactly 1 switches it on; 2 or -1 switches it off, unlike the toggles that test for
    // non-zero.
    ScriptRunScene().AggressiveOcclusion = st_whole(a, 0) == 1 ? 1 : 0;
    return 0;
}

int script_set_shadows_length(Variable* a) {
    SHADOW_LENGTH_VALUE = st_num(a, 0);
    return 0;
}

int script_set_shadows_penumbra(Variable* a) {
    // The script's value is scaled before it is stored: 2 becomes 0.8. shaders_init follows the
    // assignment so that it runs with the new value.
    VECTOR_MULTI.y = st_num(a, 0) * 0.4f;
    Scene.shaders_init();
    return 0;
}

int script_set_shadows_soft_penumbra(Variable* a) {
    ZOR& z = ScriptRunScene();
    const int nl = st_whole(a, 0);
    // The table may be null, and nl has to be below both NbLights and 1024; otherwise the call is
    // ignored without an error.
    if (z.SoftPenumbra && nl >= 0 && nl < z.NbLights && nl < 1024) z.SoftPenumbra[nl] = st_num(a, 1);
    return 0;
}

int script_set_method_shaders(Variable* a) {
    ScriptRunScene().UpdateVertexBufferInChangeOfShadowsMethod(st_whole(a, 0));
    return 0;
}

int script_set_shadowmapping_precision(Variable* a) {
    const int v = st_whole(a, 0);
    int& p = ScriptRunScene().ShadowMapPrecision;
    // Script values and stored values differ: 0 stores 1, 1 stores 0 and -1 stores 2. Any other
    // argument keeps the current precision.
    if (v == 0) p = 1;
    else if (v == 1) p = 0;
    else if (v == -1) p = 2;
    return 0;
}

int script_set_shadowmapping_lowrender(Variable* a) {
    LOWRENDERBOOL = st_whole(a, 0) != 0 ? 1 : 0;
    return 0;
}

int script_set_shadows(Variable* a) {
    STENCILSHADOW_MANIA = st_whole(a, 0);
    return 0;
}

int script_auto_clone_shaders(Variable* a) {
    ScriptRenderDevice().ShaderSharing = st_whole(a, 0) == 1 ? 1 : 0;
    return 0;
}

int script_set_pointcloudsize(Variable* a) {
    ScriptRunScene().PointCloudSize = st_whole(a, 0);
    return 0;
}

int script_set_pointcloudtex(Variable* a) {
    ScriptRunScene().PointCloudTexture = st_whole(a, 0);
    return 0;
}

int script_set_dynamiclights_draw_refl(Variable* a) {
    ScriptRunScene().ReflectionDynamicLights = st_whole(a, 0);
    return 0;
}

int script_set_secondaries_draw_refl(Variable* a) {
    ScriptRunScene().ReflectionSecondaries = st_whole(a, 0);
    return 0;
}

int script_set_clones_draw_refl(Variable* a) {
    ScriptRunScene().ReflectionClones = st_whole(a, 0);
    return 0;
}

// ---------------------------------------------------------------- object toggles and queries

int script_toggle_added_lighting(Variable* a) {
    if (CObject3D* o = ScriptAddedObject("toggleAddedLighting", st_whole(a, 0))) o->NoDynamicLights = 1 - st_whole(a, 1);
    return 0;
}

int script_toggle_added_visible(Variable* a) { return setByte("toggleAddedVisible", true, &ZOR::AddedVisible, a); }
int script_toggle_world_visible(Variable* a) { return setByte("toggleWorldVisible", false, &ZOR::WorldVisible, a); }
int script_toggle_added_shadows(Variable* a) { return setByte("toggleAddedShadows", true, &ZOR::AddedShadowsToggle, a); }
int script_toggle_world_shadows(Variable* a) { return setByte("toggleWorldShadows", false, &ZOR::WorldShadowsToggle, a); }
int script_toggle_anim_on_added(Variable* a) { return setByte("toggleAddedAnim", true, &ZOR::AddedAnimated, a); }
int script_toggle_anim_on_world(Variable* a) { return setByte("toggleWorldAnim", false, &ZOR::WorldAnimated, a); }

int script_toggle_anim_on_added_rot(Variable* a) {
    const int n = st_whole(a, 0);
    if (!ScriptAddedObject("toggleAddedAnimRotation", n)) return 0;
    // A reference into the table, so the assignment below changes the object's entry. An entry of
    // 0 is left alone: an object whose animation is off is not started by this call.
    unsigned char& b = ScriptRunScene().AddedAnimated[n];
    // Positions only; 1 does not bring the rotation back (toggleAddedAnim does).
    if (b != 0 && st_whole(a, 1) == 0) b = 111;
    return 0;
}

int script_toggle_added_visible_group(Variable* a) { return groupVisible(true, a); }
int script_toggle_world_visible_group(Variable* a) { return groupVisible(false, a); }

int script_set_scene_id(Variable* a) {
    ScriptRunScene().SceneId = st_whole(a, 0);
    return 0;
}

int script_get_scene_id(Variable*) { return ScriptRunScene().SceneId; }
int script_get_loop(Variable*) { return Anim.loop; }

int script_is_added_morph(Variable* a) {
    CObject3D* o = ScriptAddedObject("isAddedMorph", st_whole(a, 0));
    // Returns the number of keys rather than 0 or 1, so scripts should test for non-zero. A failed
    // lookup also gives 0.
    return o ? o->nKeys : 0;
}

int script_is_added_impostor(Variable* a) {
    CObject3D* o = ScriptAddedObject("isAddedImpostor", st_whole(a, 0));
    return o ? o->ImpostorIndex : 0;
}

int script_has_added_lod(Variable* a) {
    CObject3D* o = ScriptAddedObject("hasAddedLOD", st_whole(a, 0));
    return o && o->Lod ? 1 : 0;
}

int script_mini_maxi_bound_world(Variable* a) { return bounds("boundingsWorld", false, false, a); }
int script_mini_maxi_bound_world_calc(Variable* a) { return bounds("boundingsWorldCalc", false, true, a); }
int script_mini_maxi_bound_added(Variable* a) { return bounds("boundingsAdded", true, false, a); }
int script_mini_maxi_bound_added_calc(Variable* a) { return bounds("boundingsAddedCalc", true, true, a); }

int script_modi(Variable* a) {
    const int n = st_whole(a, 0), m = st_whole(a, 1);
    // -1 would overflow the quotient of the smallest int.
    if (m == 0 || m == -1) return 0;
    // The remainder takes the sign of n: -7 and 3 give -1, 7 and -3 give 1.
    return n % m;
}

// Fractional part that rises steadily through negative numbers: 2.25 gives 0.25 and -2.25 gives
// -2.25 + 1 + 2 = 0.75. Zero and negative whole numbers take the second branch and give 1, not 0.
float ScriptFrc(float x) {
    const float t = std::trunc(x);
    return x > 0.0f ? x - t : x + 1.0f - t;
}

float script_fmodun(Variable* a) { return ScriptFrc(st_num(a, 0)); }
float script_get_ticks(Variable*) { return TimeGetPLAY(); }

// ---------------------------------------------------------------- glow settings

int script_set_glow(Variable* a) {
    MEGA_GLOW = st_whole(a, 0);
    MEGA_GLOW_FOCUS = st_whole(a, 1);
    return 0;
}

int script_set_glow_misc(Variable* a) {
    GLOW_PARAM_VALUE_MISC = st_num(a, 0);
    GLOW_PARAM_VALUE_MISC_K = st_num(a, 1);
    return 0;
}

int script_set_glow_shd(Variable* a) {
    SHADOWS_GLOW_ACTIVATED = st_whole(a, 0) == 1 ? 1 : 0;
    return 0;
}

int script_set_shadows_glow(Variable* a) {
    SHADOWS_GLOW = st_whole(a, 0);
    return 0;
}

int script_set_glow_texture_shift(Variable* a) {
    TEXTURESHIFT = st_whole(a, 0) == 1 ? 2048 : 0;
    return 0;
}

int script_set_glow_texture_shift_reload(Variable* a) {
    const bool on = st_whole(a, 0) == 1;
    // Unlike the plain setter above, this also has the scene shift its textures, and does so
    // before TEXTURESHIFT changes.
    ScriptRunScene().ShiftTexture(on);
    TEXTURESHIFT = on ? 2048 : 0;
    return 0;
}

// ---------------------------------------------------------------- fog settings

int script_set_fog(Variable* a) {
    FOG_set = 1;
    FOG_nt = st_whole(a, 0);
    FOG_zfar1 = st_num(a, 1);
    FOG_zfar2 = st_num(a, 2);
    return 0;
}

int script_set_fog_noerase(Variable* a) {
    script_set_fog(a);
    // Must come after script_set_fog, which stores 1 here; the texture number and both distances
    // are shared with that call.
    FOG_set = 2;
    return 0;
}

int script_unset_fog(Variable*) {
    // Clears the mode only; texture, distances, alpha and colour keep their last values.
    FOG_set = 0;
    return 0;
}

int script_set_fog_alpha(Variable* a) {
    FOG_alpha = st_num(a, 0);
    return 0;
}

int script_set_detail_fog(Variable* a) {
    BROUILLARD_NB = st_whole(a, 0);
    return 0;
}

int script_set_color_fog(Variable* a) {
    R_FOG = st_whole(a, 0);
    G_FOG = st_whole(a, 1);
    B_FOG = st_whole(a, 2);
    return 0;
}

// ---------------------------------------------------------------- clones in the passes

int script_toggle_draw_clones(Variable* a) {
    ScriptRunScene().DrawClones = st_whole(a, 0) != 0 ? 1 : 0;
    return 0;
}

int script_toggle_draw_clones_shadows(Variable* a) {
    ScriptRunScene().ClonesCastShadows = st_whole(a, 0) != 0 ? 1 : 0;
    return 0;
}

int script_toggle_draw_clones_shadows_fourty(Variable* a) {
    ScriptRunScene().ClonesCastShadowsFour = st_whole(a, 0) != 0 ? 1 : 0;
    return 0;
}

int script_secondary_scene_draw_clones(Variable* a) {
    const char* fn = "secondarySceneDrawClones";
    const int scn = st_whole(a, 0);
    // The range is tested before SCENES is indexed, and a negative number gets its own message. A
    // secondary scene whose Scene pointer is null is accepted, and the call then does nothing.
    if (scn < 0) return ScriptRuntimeError(fn, "Parameters not initialized, negative value.");
    if (scn >= SECONDARY_SCENES || !SCENES[scn]) return ScriptRuntimeError(fn, "Parameters not initialized.");
    if (ZOR* z = SCENES[scn]->Scene) z->DrawClones = st_whole(a, 1) != 0 ? 1 : 0;
    return 0;
}
