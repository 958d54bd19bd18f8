/*
 * Binds the script language to the effect modules: a built-in takes its arguments as an array of
 * Variable, unpacks them by position and hands them to particles, quick balls, thunder, fire,
 * ribbons, sprites or flow fields. Small helpers carry the shared work, such as finding a system,
 * copying vectors in and out, or calling one of several emitters through a member pointer.
 * Particle steps can run on workers, so the helpers sys and record wait for them before a system
 * is touched. Much of the state is global (current banks, quick-ball settings, quad colour), so
 * the order of a script's calls decides what a draw sees.
 */
#include "fx/script_fx.h"

#include "fx/clouds.h"
#include "fx/fire.h"
#include "fx/grass.h"
#include "fx/ibliss.h"
#include "fx/particleengine.h"
#include "fx/quickballdraw.h"
#include "fx/quickballs.h"
#include "fx/ribbon.h"
#include "fx/sprites.h"
#include "fx/thunder.h"
#include "mesh/object3d.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <cstdio>

namespace {

const char* const NOT_INITIALIZED = "Parameters not initialized.";

// The system named by the first argument once the steps requested on it have ended, or null
// with the failure raised for fn. Every built-in but petalsCalculate waits so: a script reads and
// changes its systems in the order of its calls, whatever the workers' timing.
particules* sys(Variable* a, const char* fn) {
    particules* s = particleSystem(a[0].intValue);
    if (!s) ScriptRuntimeError(fn, NOT_INITIALIZED);
    else s->waitSteps();
    return s;
}

// Record n (second argument) of the system, or null with the failure raised: n must lie in
// 0..capacity - 1 (a slot past count reads its last content).
const particule* record(Variable* a, const char* fn) {
    particules* s = particleSystem(a[0].intValue);
    const int n = a[1].intValue;
    // The wait comes before items is read, so a requested step cannot still be changing the
    // record. The pointer returned leads into the system's own array, so callers read it at once
    // and do not keep it.
    if (s) s->waitSteps();
    if (!s || n < 0 || n >= s->capacity) {
        ScriptRuntimeError(fn, NOT_INITIALIZED);
        return nullptr;
    }
    return &s->items[n];
}

float f(const Variable& v) { return v.floatValue; }

// Writes a vector argument (a block of three floats; an unset one is left alone).
void put(Variable& v, const CVector& p) {
    if (!v.floatData) return;
    v.floatData[0] = p.x;
    v.floatData[1] = p.y;
    v.floatData[2] = p.z;
}

// Sets three floats of the system from arguments 1 to 3.
int set3(Variable* a, const char* fn, CVector particules::*field) {
    particules* s = sys(a, fn);
    if (!s) return -1;
    s->*field = {f(a[1]), f(a[2]), f(a[3])};
    return 0;
}

// Writes one field of a system after the wait in sys. Both the field and the value deduce T, so
// their types must match exactly; a caller converts the argument first, as petalsSetActive does
// with a comparison that yields a bool.
template <class T>
int set1(Variable* a, const char* fn, T particules::*field, T value) {
    particules* s = sys(a, fn);
    if (!s) return -1;
    s->*field = value;
    return 0;
}

// Copies one of a record's vectors into argument 2. On failure the script's vector keeps its old
// content and only the -1 and the raised error tell of it.
int getPosition(Variable* a, const char* fn, CVector particule::*field) {
    const particule* p = record(a, fn);
    if (!p) return -1;
    put(a[2], p->*field);
    return 0;
}

}  // namespace

int script_petals_switch_base(Variable* a) { return switchParticleBank(a[0].intValue) ? 0 : -1; }
int script_petals_get_base(Variable*) { return particles_bank; }

int script_petals_log(Variable* a) {
    particules* s = sys(a, "petalsLog");
    if (!s) return -1;
    // The claim is held for the whole listing and given back after the loop; a return added in
    // between would have to release it too.
    s->claim();
    for (int i = 0; i < s->count; i++) {
        const particule& p = s->items[i];
        std::printf("(p) %s - ", p.pos.strlog());
        std::printf("(v) %s - ", p.vel.strlog());
        std::printf("(tmp) %s\n", p.extra.strlog());
    }
    s->release();
    return 0;
}

// Success gives back the slot number itself, so a script can keep the result as its handle.
// Failure gives -1 without raising an error here.
int script_petals_init(Variable* a) {
    return initParticleSystem(a[0].intValue, a[1].intValue) ? a[0].intValue : -1;
}

// Goes straight to the slot number instead of through sys, so the only failure raised is the one
// for a refused kill.
int script_petals_kill(Variable* a) {
    if (!killParticleSystem(a[0].intValue)) return ScriptRuntimeError("petalsKill", NOT_INITIALIZED);
    return 0;
}

int script_petals_reset(Variable* a) {
    particules* s = sys(a, "petalsReset");
    if (!s) return -1;
    resetParticleSystem(s);
    return 0;
}

namespace {

// The user function of the running program named by argument 1, or null (a missing name or
// program, or a built-in's name).
Fonction* userFunction(const Variable& name) {
    Fonction* running = function_in_execution;
    if (!running || !name.text) return nullptr;
    // The name is first turned into a number in the running program, then into the function; the
    // test below turns away built-ins, whose kind is not 0.
    Fonction* fn = running->FonctionAt(running->QuelleFonction(name.text));
    return fn && fn->builtinKind == 0 ? fn : nullptr;
}

}  // namespace

// Gives the system a scene effect, or takes it away for a negative number. Both error paths return
// before the assignment, so a failed call leaves the earlier effect in place.
int script_petals_shader(Variable* a) {
    particules* s = sys(a, "petalsShader");
    if (!s) return -1;
    const int ns = a[1].intValue;
    if (ns < 0) {
        s->shader = nullptr;
        return 0;
    }
    if (ns >= SCENE_USER_SHADERS) return ScriptRuntimeError("petalsShader", "Error not a shader.");
    CVertexBuffer* effect = ActualScene ? ActualScene->UserShaders[ns] : nullptr;
    if (!effect) return ScriptRuntimeError("petalsShader", "Error shader not loaded.");
    // The system keeps the effect's pointer, not the slot number. Putting another effect into the
    // scene slot later does not change what this system holds.
    s->shader = effect;
    return 0;
}

int script_petals_set_shader_function(Variable* a) {
    particules* s = sys(a, "petalsSetShaderFunction");
    if (!s) return -1;
    // The name is resolved now, once, in the program that is running. A name that finds no user
    // function stores null, which removes the earlier function without raising an error.
    s->shaderFunction = userFunction(a[1]);
    return 0;
}

int script_petals_set_anim_function(Variable* a) {
    particules* s = sys(a, "petalsSetAnimFunction");
    if (!s) return -1;
    // Same lookup as for the shader function: an unknown name clears the field and the call still
    // gives 0.
    s->animFunction = userFunction(a[1]);
    return 0;
}

int script_petals_set_translation(Variable* a) { return set3(a, "petalsSetTranslation", &particules::translation); }
int script_petals_set_rotation(Variable* a) { return set3(a, "petalsSetRotation", &particules::rotation); }
int script_petals_set_force(Variable* a) { return set3(a, "petalsSetForce", &particules::force); }
int script_petals_set_local(Variable* a) { return set3(a, "petalsSetLocal", &particules::start); }

// Draws with the identity matrix. The result is 0 whatever the slot holds, so a script cannot
// learn from it whether something was drawn.
int script_petals_draw(Variable* a) {
    CMatrix id;
    id.Id();
    drawParticles(a[0].intValue, id);
    return 0;
}

int script_petals_draw_reflection(Variable* a) {
    CMatrix m;
    m.Id();
    // The draw is the same as petalsDraw except for this matrix, built from the four floats in the
    // order the script gives them.
    m.Reflection(f(a[1]), f(a[2]), f(a[3]), f(a[4]));
    drawParticles(a[0].intValue, m);
    return 0;
}

int script_petals_toggle_draw(Variable* a) {
    const int n = a[0].intValue;
    // The flag belongs to the slot number, not to a system, so it can be set while the slot is
    // empty. A number outside the table gives -1 and raises no error, and the test keeps the write
    // inside the array.
    if (n < 0 || n >= PARTICLE_SLOTS) return -1;
    toggle_draw_particle[n] = a[1].intValue;
    return 0;
}

int script_petals_scale(Variable* a) {
    // One scale for the whole program: there is no slot argument, so the value is not tied to a
    // single system.
    VALUE_PARTICULES_SCALE = f(a[0]);
    return 0;
}

int script_petals_set_active(Variable* a) {
    // Only the value 1 makes the system visible; 0, 2 or -1 hide it.
    return set1(a, "petalsSetActive", &particules::visible, a[1].intValue == 1);
}

int script_petals_get_nb_particles(Variable* a) {
    particules* s = sys(a, "petalsGetNbParticles");
    // The count is read after the requested steps have ended, so it includes what they added or
    // removed.
    return s ? s->count : -1;
}

// The three position getters differ only in the field they name: the current position here, then
// the two stored earlier ones.
int script_petals_get_xyz_particle(Variable* a) { return getPosition(a, "petalsGetXYZParticle", &particule::pos); }
int script_petals_get_prev_xyz_particle(Variable* a) {
    return getPosition(a, "petalsGetPrevXYZParticle", &particule::prevPos);
}
int script_petals_get_prev2_xyz_particle(Variable* a) {
    return getPosition(a, "petalsGetPrev2XYZParticle", &particule::prevPos2);
}

int script_petals_get_texture_particle(Variable* a) {
    const particule* p = record(a, "petalsGetTextureParticle");
    // The -1 of a failed lookup comes with a raised error, which tells it apart from a record that
    // holds -1 as its texture.
    return p ? p->texture : -1;
}

float script_petals_get_radius_particle(Variable* a) {
    const particule* p = record(a, "petalsGetRadiusParticle");
    return p ? p->size : -1.0f;
}

float script_petals_get_time_lapse_particle(Variable* a) {
    const particule* p = record(a, "petalsGetTimeLapseParticle");
    return p ? p->phase : -1.0f;
}

// Down is stored as maxY and up as minY, which fits a y axis that grows downwards. Pairing the
// names by habit (up with max) would swap the two limits.
int script_petals_down_limit(Variable* a) { return set1(a, "petalsDownLimit", &particules::maxY, f(a[1])); }
int script_petals_up_limit(Variable* a) { return set1(a, "petalsUpLimit", &particules::minY, f(a[1])); }
int script_petals_set_alpha(Variable* a) { return set1(a, "petalsSetAlpha", &particules::alphaScale, f(a[1])); }
int script_petals_set_radius(Variable* a) { return set1(a, "petalsSetRadius", &particules::defaultRadius, f(a[1])); }

int script_petals_del_alpha_zero(Variable* a) {
    particules* s = sys(a, "petalsDelAlphaZero");
    if (!s) return -1;
    deleteTransparentParticles(s);
    return 0;
}

// Sets the system's default alpha and its step together. Both come after one wait, so no requested
// step runs between the two writes.
int script_petals_set_alpha_particles(Variable* a) {
    particules* s = sys(a, "petalsSetAlphaParticles");
    if (!s) return -1;
    s->defaultAlpha = f(a[1]);
    s->defaultAlphaStep = f(a[2]);
    return 0;
}

int script_petals_calculate(Variable* a) {
    particules* s = particleSystem(a[0].intValue);
    if (!s) return ScriptRuntimeError("petalsCalculate", NOT_INITIALIZED);
    // The step is only requested, and the call returns without waiting for it. The next built-in
    // that reaches this system through sys or record does the waiting, so work placed between the
    // two can overlap with the step.
    s->requestStep(f(a[1]), TMP_Camera, ZFARPARTICLECALC);
    return 0;
}

// Emitters: the arguments after the slot, in the row's order.
int script_petals_add_fire(Variable* a) {
    particules* s = sys(a, "petalsAddFire");
    if (!s) return -1;
    // Takes six floats and then the texture at argument 7. It has no lapse or radius, so it does
    // not fit the signature that timed expects.
    s->addfire(f(a[1]), f(a[2]), f(a[3]), f(a[4]), f(a[5]), f(a[6]), a[7].intValue);
    return 0;
}

namespace {

// The timed emitters and those of a radius: x, y, z, r, g, b, the lapse or the radius, texture.
int timed(Variable* a, const char* fn, void (particules::*emit)(float, float, float, float, float, float, float, int)) {
    // The wait in sys means that records are added only after earlier steps have ended. The
    // emitter arrives as a member pointer, so a new one with the same eight parameters needs just
    // a one-line wrapper.
    particules* s = sys(a, fn);
    if (!s) return -1;
    (s->*emit)(f(a[1]), f(a[2]), f(a[3]), f(a[4]), f(a[5]), f(a[6]), f(a[7]), a[8].intValue);
    return 0;
}

// The moving emitters: x, y, z, vx, vy, vz, r, g, b, R, texture (colour before velocity in the
// emitter's own order).
int moving(Variable* a, const char* fn,
           void (particules::*emit)(float, float, float, float, float, float, float, float, float, float, int)) {
    // The call below reorders the arguments: script arguments 7 to 9 (colour) are passed fourth to
    // sixth, and 4 to 6 (velocity) follow them. Passing them straight through would compile, since
    // all are floats, but would use speeds as colours.
    particules* s = sys(a, fn);
    if (!s) return -1;
    (s->*emit)(f(a[1]), f(a[2]), f(a[3]), f(a[7]), f(a[8]), f(a[9]), f(a[4]), f(a[5]), f(a[6]), f(a[10]),
               a[11].intValue);
    return 0;
}

// Unlike moving, this passes the ten floats in the script's own order. The last parameter, 0 or 1,
// is all that separates the plain built-in from the scaled one.
int gravity(Variable* a, const char* fn, int wide) {
    particules* s = sys(a, fn);
    if (!s) return -1;
    s->addgroovyG(f(a[1]), f(a[2]), f(a[3]), f(a[4]), f(a[5]), f(a[6]), f(a[7]), f(a[8]), f(a[9]), f(a[10]),
                  a[11].intValue, wide);
    return 0;
}

}  // namespace

// Each wrapper pairs the script's name, used only when an error is raised, with an emitter. The
// two names often differ, so an error message has to be traced through this table.
int script_petals_add_fire_lapse(Variable* a) { return timed(a, "petalsAddFireLapse", &particules::addfiredt); }
int script_petals_add_fire_chaos(Variable* a) { return timed(a, "petalsAddFireChaos", &particules::addfiredt2); }
int script_petals_add_fire_blend(Variable* a) {
    return timed(a, "petalsAddFireBlend", &particules::addfiredtblend);
}
int script_petals_add_fixed(Variable* a) { return timed(a, "petalsAddFixed", &particules::addfixed); }
int script_petals_add_fixed_blend(Variable* a) { return timed(a, "petalsAddFixedBlend", &particules::addfixed2); }
int script_petals_add_groove(Variable* a) { return timed(a, "petalsAddGroovy", &particules::addgroovy); }
int script_petals_add_groove_lapse(Variable* a) {
    return timed(a, "petalsAddGroovyLapse", &particules::addgroovylapse);
}
int script_petals_add_groove_rand(Variable* a) { return timed(a, "petalsAddGroovyRand", &particules::addgroovy2); }
int script_petals_add_groove_gravity(Variable* a) { return gravity(a, "petalsAddGroovyGravity", 0); }
int script_petals_add_groove_gravity_scale(Variable* a) { return gravity(a, "petalsAddGroovyGravityScale", 1); }
int script_petals_add_particule(Variable* a) { return moving(a, "petalsAddParticule", &particules::addpart); }
int script_petals_add_particule_blend(Variable* a) {
    return moving(a, "petalsAddParticuleBlend", &particules::addpart2);
}

// Swaps colour and velocity as moving does, but has one float more (argument 11) before the
// texture, so it needs its own call.
int script_petals_add_particule_random(Variable* a) {
    particules* s = sys(a, "petalsAddParticuleRandom");
    if (!s) return -1;
    s->addpartrand(f(a[1]), f(a[2]), f(a[3]), f(a[7]), f(a[8]), f(a[9]), f(a[4]), f(a[5]), f(a[6]), f(a[10]),
                   f(a[11]), a[12].intValue);
    return 0;
}

int script_petals_add_clouds(Variable* a) { return timed(a, "petalsAddClouds", &particules::addClouds); }

int script_petals_add_impostors(Variable* a) {
    particules* s = sys(a, "petalsAddImpostors");
    if (!s) return -1;
    // Six floats and a texture go to addGrass, the same argument layout as petalsAddFire.
    s->addGrass(f(a[1]), f(a[2]), f(a[3]), f(a[4]), f(a[5]), f(a[6]), a[7].intValue);
    return 0;
}

int script_zfar_particles_calculate(Variable* a) {
    // petalsCalculate passes this global along with its request, so a script sets the distance
    // before the step it is meant for.
    ZFARPARTICLECALC = f(a[0]);
    return 0;
}

int script_petals_ortho(Variable* a) {
    particules* s = sys(a, "petalsOrtho");
    if (!s) return -1;
    // Here any value but 0 switches the mode on, whereas petalsSetActive accepts only 1.
    if (a[1].intValue) s->activateOrtho();
    else s->deactivateOrtho();
    return 0;
}

int script_petals_set_static(Variable* a) {
    particules* s = sys(a, "petalsSetStatic");
    if (!s) return -1;
    makeParticleSystemStatic(s);
    return 0;
}

int script_petals_unset_static(Variable* a) {
    particules* s = sys(a, "petalsUnsetStatic");
    if (!s) return -1;
    s->unsetStatic();
    return 0;
}

namespace {

// Records scattered over the pixels of scene texture slot basent (argument 1): R, R2, density,
// high, texture. A slot outside the table, not in use or without pixels emits nothing.
int fromTexture(Variable* a, const char* fn, bool groove) {
    particules* s = sys(a, fn);
    if (!s) return -1;
    const int basent = a[1].intValue;
    // The slot is tested before it indexes the texture table. An unusable texture is not an error:
    // the script gets 0, the same as after a successful emission, while a missing system gives -1.
    if (basent < 0 || basent >= SCENE_TEXTURES || !ActualTextureScene) return 0;
    const InfoTexture& t = ActualTextureScene->Textures[basent];
    if (!t.used || !t.pixels || t.width <= 0 || t.height <= 0) return 0;
    // Width and height are known to be positive and the pixels present at this point. The flag
    // groove selects which of the two built-ins is being served.
    s->addFromPixels(t.pixels, t.width, t.height, f(a[2]), f(a[3]), f(a[4]), f(a[5]), a[6].intValue, groove);
    return 0;
}

}  // namespace

int script_petals_add_particules_from_texture(Variable* a) {
    return fromTexture(a, "petalsAddParticulesFromTexture", false);
}

int script_petals_add_particules_groove_from_texture(Variable* a) {
    return fromTexture(a, "petalsAddParticulesGrooveFromTexture", true);
}

// Quick balls: the store and its settings; none of these raises an error.
int script_reset_quickball(Variable*) {
    quickballReset();
    return 0;
}

int script_resetextra_quickball(Variable* a) {
    // Unlike the full reset, this leaves the volume alone, so balls added next can only widen the
    // box of the earlier ones.
    quickballResetAndMore(f(a[0]));
    return 0;
}

int script_setparams_quickball(Variable* a) {
    // The third constant is set to 0, which wipes a value given earlier by the extra variant; a
    // script that needs it has to use that variant.
    CST_QUICKBALLS = {f(a[0]), f(a[1]), 0.0f};
    return 0;
}

int script_setparamsextra_quickball(Variable* a) {
    CST_QUICKBALLS = {f(a[0]), f(a[1]), f(a[2])};
    return 0;
}

int script_setscale_quickball(Variable* a) {
    SCALE_QUICKBALLS = f(a[0]);
    return 0;
}

int script_setex_quickballs(Variable* a) {
    texture_sprite_quickballs = a[0].intValue;
    return 0;
}

int script_draw_quickball_setparams(Variable* a) {
    QUICKBALLS_f = f(a[0]);
    QUICKBALLS_a = f(a[1]);
    return 0;
}

// Gives 0 for a stored ball and -1 once the store is full; the ball is then dropped and the count
// stays as it is.
int script_add_quickball(Variable* a) { return quickballAdd(f(a[0]), f(a[1]), f(a[2]), f(a[3])); }

int script_addV_quickball(Variable* a) {
    const float* p = a[0].floatData;
    if (!p) return quickballAdd(0, 0, 0, f(a[1]));  // an unset vector reads as the origin
    return quickballAdd(p[0], p[1], p[2], f(a[1]));
}

int script_draw_quickball_set_param(Variable* a) {
    // Only 1 turns the density pass on. Any other number, 2 included, turns it off.
    QUICKBALLS_DrawSilhouette = a[0].intValue == 1;
    return 0;
}

int script_draw_quickball_zfight(Variable* a) {
    // The same rule as above: 1 sets the flag and every other number clears it.
    ENVIRONMENT_QUICKBALLS = a[0].intValue == 1;
    return 0;
}

int script_draw_quickball_setdiff(Variable* a) {
    DiffuseQuickBalls = a[0].intValue;
    return 0;
}

namespace {

// A vector argument (an unset one reads as the origin).
CVector vec(const Variable& v) {
    return v.floatData ? CVector{v.floatData[0], v.floatData[1], v.floatData[2]} : CVector{0, 0, 0};
}

}  // namespace

// Thunderbolts of the current bank: indices outside the live bolts (0 to 511 for thunderSet)
// and banks outside 0..15 give -1 and change nothing.
int script_add_thunder(Variable* a) { return currentThunderBank().AddThunder(vec(a[0]), vec(a[1]), a[2].intValue); }

int script_set_thunder(Variable* a) {
    return currentThunderBank().SetThunder(a[0].intValue, vec(a[1]), vec(a[2]), a[3].intValue);
}

namespace {

int getEnd(Variable* a, CVector ThunderBoltRecord::*end) {
    // live gives null for an index that names no live bolt, and the script's vector is then left
    // untouched.
    const ThunderBoltRecord* r = currentThunderBank().live(a[0].intValue);
    if (!r) return -1;
    put(a[1], r->*end);
    return 0;
}

}  // namespace

int script_get_thunder_A(Variable* a) { return getEnd(a, &ThunderBoltRecord::A); }
int script_get_thunder_B(Variable* a) { return getEnd(a, &ThunderBoltRecord::B); }
int script_nb_thunder(Variable*) { return currentThunderBank().count; }
int script_del_thunder(Variable* a) { return currentThunderBank().DelThunder(a[0].intValue); }

int script_alpha_thunder(Variable* a) {
    ThunderBoltRecord* r = currentThunderBank().live(a[0].intValue);
    if (!r) return -1;
    // Written straight into the bolt's record in the current bank, so the right bank has to be
    // chosen before the call.
    r->alpha = f(a[1]);
    return 0;
}

float script_getalpha_thunder(Variable* a) {
    const ThunderBoltRecord* r = currentThunderBank().live(a[0].intValue);
    return r ? r->alpha : -1.0f;
}

int script_kill_thunder(Variable*) {
    // Acts on the current bank only; a script that uses several banks switches to each one and
    // resets it.
    currentThunderBank().ResetThunder();
    return 0;
}

int script_switch_bank_thunder(Variable* a) { return switchThunderBank(a[0].intValue) ? 0 : -1; }
int script_get_bank_thunder(Variable*) { return ThunderBoltsBank; }

// Fire motion: p and v are the script's vectors, updated in place (an unset one reads as the
// origin and keeps nothing).
float script_calc_fire(Variable* a) {
    CVector p = vec(a[0]);
    // The velocity goes in as a temporary made from argument 1, so only the position is written
    // back. The basic variant below keeps both in locals and writes both back.
    const float r = fireCalculate(p, vec(a[1]), f(a[2]), f(a[3]), f(a[4]));
    put(a[0], p);
    return r;
}

float script_calc_fire_basic(Variable* a) {
    CVector p = vec(a[0]), v = vec(a[1]);
    const float r = fireCalculateBasic(p, v, f(a[2]), f(a[3]), f(a[4]));
    // Both vectors are stored after the calculation, so it works on the values the script passed
    // in, even if the two arguments name the same block. In that case the velocity, written last,
    // is what remains.
    put(a[0], p);
    put(a[1], v);
    return r;
}

namespace {

// The floats of the script float array named by v in the running function.
const float* floatArray(const Variable& v, long needed) { return ScriptFloatArray(v.text, needed); }

}  // namespace

// Ribbons: arrays named by the script; a name that names no float array of 3 x nb floats (nb for
// the scales), or nb outside 2..64, gives -1 and draws nothing.
int script_draw_ribbons(Variable* a) {
    const int nb = a[2].intValue;
    // Each point takes three floats, so nb = 64 asks for 192. The range of nb is not tested here
    // because ribbonDraw refuses anything outside 2..64 itself.
    const float* pos = floatArray(a[0], 3L * nb);
    const float* norms = floatArray(a[1], 3L * nb);
    if (!pos || !norms) return -1;
    return ribbonDraw(pos, norms, nullptr, nb, vec(a[3]), vec(a[4]), vec(a[5]), f(a[6]), a[7].intValue);
}

int script_draw_ribbons2(Variable* a) {
    const int nb = a[3].intValue;
    const float* pos = floatArray(a[0], 3L * nb);
    const float* norms = floatArray(a[1], 3L * nb);
    // One scale per point, so nb floats and not 3 x nb. The extra array shifts the later arguments
    // by one: the translation is argument 4 here and 3 in the plain variant.
    const float* scales = floatArray(a[2], nb);
    if (!pos || !norms || !scales) return -1;
    return ribbonDraw(pos, norms, scales, nb, vec(a[4]), vec(a[5]), vec(a[6]), f(a[7]), a[8].intValue);
}

int script_set_color_quad(Variable* a) {
    QUADS_R = f(a[0]);
    QUADS_G = f(a[1]);
    QUADS_B = f(a[2]);
    // Alpha goes back to 1, so an alpha set earlier through the RGBA variant does not survive this
    // call. Ribbons read the colour when they are drawn, so it must be set before them.
    QUADS_A = 1.0f;
    return 0;
}

int script_set_color_quad_rgba(Variable* a) {
    QUADS_R = f(a[0]);
    QUADS_G = f(a[1]);
    QUADS_B = f(a[2]);
    QUADS_A = f(a[3]);
    return 0;
}

// Sprites: a name or id that names no sprite draws nothing (-1); a full list or a name of 64
// bytes or more refuses the addition (-1).
int script_sprite_reset(Variable*) {
    // Only the count is cleared; later additions start again from an empty list.
    nSpriteList = 0;
    return 0;
}

int script_sprite_add(Variable* a) {
    // A missing name is passed on as an empty string, so spriteAdd does not receive a null
    // pointer. The lookups by name do the same.
    return spriteAdd(a[0].text ? a[0].text : "", a[1].intValue, f(a[2]), f(a[3]), f(a[4]), f(a[5]));
}

int script_sprite_get_id(Variable* a) { return getSpriteNum(a[0].text ? a[0].text : ""); }

namespace {

// Resolves a name in two steps, name to number and number to record, so drawing by name and by id
// end in the same record.
const SpriteRecord* named(const Variable& v) { return spriteAt(getSpriteNum(v.text ? v.text : "")); }

// A missing sprite measures 0, so the size getters need no error path of their own.
float width(const SpriteRecord* s) { return s ? s->xm2 - s->xm1 : 0.0f; }
float height(const SpriteRecord* s) { return s ? s->ym2 - s->ym1 : 0.0f; }

// Plain (angle < 0: none) or rotated draw from argument 1 on: x, y, w, h, [angle,] r, g, b, a.
int draw(const SpriteRecord* s, Variable* a, bool rotated) {
    if (!s) return -1;
    // c is the index of the first colour argument. Plain draws have the colour at 5 to 8; rotated
    // ones have the angle at 5 and the colour at 6 to 9.
    const int c = rotated ? 6 : 5;
    if (rotated)
        spriteDrawRot(*s, (float)a[1].intValue, (float)a[2].intValue, (float)a[3].intValue, (float)a[4].intValue,
                      f(a[5]), f(a[c]), f(a[c + 1]), f(a[c + 2]), f(a[c + 3]));
    else
        spriteDraw(*s, (float)a[1].intValue, (float)a[2].intValue, (float)a[3].intValue, (float)a[4].intValue,
                   f(a[c]), f(a[c + 1]), f(a[c + 2]), f(a[c + 3]));
    return 0;
}

int bend(Variable* a, bool rotated) {
    const SpriteRecord* s = named(a[0]);
    if (!s) return -1;
    // The optional angle sits at argument 7 and pushes the colour from 7..10 to 8..11. Without it
    // the angle passed on is 0, so one drawing function serves both built-ins.
    const int c = rotated ? 8 : 7;
    spriteDrawBend(*s, (float)a[1].intValue, (float)a[2].intValue, a[3].intValue, f(a[4]), f(a[5]), f(a[6]),
                   rotated ? f(a[7]) : 0.0f, f(a[c]), f(a[c + 1]), f(a[c + 2]), f(a[c + 3]));
    return 0;
}

}  // namespace

// Group numbers (setSceneID) of the current scene's objects; a number outside the scene's objects
// gives 0 with the error raised.
int script_world_scene_id(Variable* a) {
    const int n = a[0].intValue;
    // The order of the tests matters: the scene must exist before its count is read, and the index
    // must be in range before the table entry is looked at. An entry that is null counts as out of
    // range.
    if (!ActualScene || n < 0 || n >= ActualScene->NbWorldObjects || !ActualScene->WorldObjects[n]) {
        ScriptRuntimeError("sceneIdWorld", "Number of -World Objects- is overpassed.");
        return 0;
    }
    return ActualScene->WorldObjects[n]->SceneGroup;
}

int script_added_scene_id(Variable* a) {
    const int n = a[0].intValue;
    if (!ActualScene || n < 0 || n >= ActualScene->NbAddedObjects || !ActualScene->AddedObjects[n]) {
        ScriptRuntimeError("sceneIdAdded", "Number of -Additionnals- is overpassed.");
        return 0;
    }
    // A group number of 0 looks the same as the failure result; only the raised error separates
    // them.
    return ActualScene->AddedObjects[n]->SceneGroup;
}

float script_sprite_get_w(Variable* a) { return width(named(a[0])); }
float script_sprite_get_h(Variable* a) { return height(named(a[0])); }
// The id variants skip the name lookup and go straight to the record.
float script_sprite_get_w_id(Variable* a) { return width(spriteAt(a[0].intValue)); }
float script_sprite_get_h_id(Variable* a) { return height(spriteAt(a[0].intValue)); }
int script_sprite_draw(Variable* a) { return draw(named(a[0]), a, false); }
int script_sprite_draw_id(Variable* a) { return draw(spriteAt(a[0].intValue), a, false); }
int script_sprite_draw_rot(Variable* a) { return draw(named(a[0]), a, true); }
int script_sprite_draw_rot_id(Variable* a) { return draw(spriteAt(a[0].intValue), a, true); }
int script_sprite_draw_bend(Variable* a) { return bend(a, false); }
int script_sprite_draw_bend_rot(Variable* a) { return bend(a, true); }

// Metaball flow fields: slots outside 0..7 and grid points outside the field give -1; an empty
// slot does nothing and gives 0 (0.0); creating in an occupied slot gives -1.
int script_ibliss_reset(Variable*) {
    IblissReset();
    return 0;
}

namespace {

// A new field in slot i, or null when the slot is occupied or outside 0..7.
WhiteMoon* create(int i) {
    // An occupied slot is refused because overwriting it would drop the pointer to the field
    // already there.
    if (i < 0 || i >= IBLISS_SLOTS || Ibliss[i]) return nullptr;
    return Ibliss[i] = new WhiteMoon;
}

// Half sides run from 1 to IBLISS_HALF_MAX. Both built-ins that take one from the script check it
// here before they touch a field.
bool validHalfSide(int K) { return K >= 1 && K <= IBLISS_HALF_MAX; }

// Grid point (arguments 1 to 3) of the field of slot argument 0; null when outside.
CVector* gridPoint(Variable* a, bool* refused) {
    const int i = a[0].intValue;
    *refused = i < 0 || i >= IBLISS_SLOTS;
    // Null can mean two things, and refused separates them. For an empty slot 3 it stays false and
    // the caller gives 0; for slot 9 it is already true and the caller gives -1.
    WhiteMoon* w = iblissAt(i);
    if (!w) return nullptr;
    // Valid coordinates run from 0 to S - 1 on each axis, with S asked from the field itself,
    // since fields can differ in size.
    const int x = a[1].intValue, y = a[2].intValue, z = a[3].intValue, S = w->side();
    if (x < 0 || y < 0 || z < 0 || x >= S || y >= S || z >= S) {
        *refused = true;
        return nullptr;
    }
    // This is the address inside the field, so a write through it changes the field directly.
    return &w->at(x, y, z);
}

}  // namespace

int script_ibliss_new(Variable* a) { return create(a[0].intValue) ? 0 : -1; }

int script_ibliss_newwith(Variable* a) {
    // The half side is tested before the field is created, so a refused call leaves the slot empty
    // and free for another try.
    if (!validHalfSide(a[1].intValue)) return -1;
    WhiteMoon* w = create(a[0].intValue);
    if (!w) return -1;
    w->Stars(a[1].intValue, f(a[2]));
    return 0;
}

int script_ibliss_newcia(Variable* a) {
    WhiteMoon* w = create(a[0].intValue);
    if (!w) return -1;
    // CIAInit runs only on a field just made; an occupied slot has already given -1 and keeps its
    // content.
    w->CIAInit();
    return 0;
}

int script_ibliss_setKD(Variable* a) {
    // The arguments are judged before the slot's content: a half side out of range gives -1 even
    // when the slot is empty, while valid arguments on an empty slot give 0.
    if (a[0].intValue < 0 || a[0].intValue >= IBLISS_SLOTS || !validHalfSide(a[1].intValue)) return -1;
    WhiteMoon* w = iblissAt(a[0].intValue);
    if (!w) return 0;
    w->N = a[1].intValue;
    w->size = f(a[2]);
    // The extent is derived from the size, so the two must change together: a size of 2 gives an
    // extent of 30.
    w->extent = 15.0f * w->size;
    return 0;
}

int script_ibliss_getK(Variable* a) {
    const WhiteMoon* w = iblissAt(a[0].intValue);
    // An empty slot reads as 0, which no field set up through a checked half side has.
    return w ? w->N : 0;
}

float script_ibliss_getD(Variable* a) {
    const WhiteMoon* w = iblissAt(a[0].intValue);
    return w ? w->size : 0.0f;
}

int script_ibliss_zero(Variable* a) {
    if (WhiteMoon* w = iblissAt(a[0].intValue)) w->InitMeta();
    return 0;
}

int script_ibliss_add(Variable* a) {
    WhiteMoon* w = iblissAt(a[0].intValue);
    if (!w) return 0;
    // A result of 0 covers both an added ball and an empty slot; -1 means that the field itself
    // refused the ball.
    return w->AddMeta(f(a[1]), f(a[2]), f(a[3]), f(a[4])) ? 0 : -1;
}

int script_ibliss_calc(Variable* a) {
    if (WhiteMoon* w = iblissAt(a[0].intValue)) w->Calc(a[1].intValue, a[2].intValue, f(a[3]));
    return 0;
}

int script_ibliss_get(Variable* a) {
    bool refused = false;
    const CVector* p = gridPoint(a, &refused);
    // The vector is written only when the point exists. An empty slot thus gives 0 and leaves
    // argument 4 as it was.
    if (p) put(a[4], *p);
    return refused ? -1 : 0;
}

int script_ibliss_set(Variable* a) {
    bool refused = false;
    CVector* p = gridPoint(a, &refused);
    // An unset vector argument reads as the origin, so it sets the grid point to zero instead of
    // being ignored.
    if (p) *p = vec(a[4]);
    return refused ? -1 : 0;
}

namespace {

// The drawing built-ins: composite choice, resources, then the draw (texture, light, alpha).
int drawQuickBalls(Variable* a, int composite) {
    // The composite is chosen before the draw because it is a global and not a parameter of
    // DRAW_QUICKBALLS; it stays set afterwards.
    shaderQZ_value = composite;
    // Called at each draw, since the resources must exist first and the splat may have gone since
    // the last one. Repeated calls do not build everything again.
    INIT_QUICKBALLS();
    const float* l = a[1].floatData;
    // The script gives texture, light, alpha, but the draw takes the alpha before the light. A
    // missing light vector becomes the origin.
    DRAW_QUICKBALLS(a[0].intValue, f(a[2]), l ? CVector{l[0], l[1], l[2]} : CVector{0, 0, 0});
    return 0;
}

}  // namespace

int script_draw_quickball(Variable* a) { return drawQuickBalls(a, 0); }
int script_draw_quickball_smoke(Variable* a) { return drawQuickBalls(a, 1); }
int script_draw_quickball_smoke2(Variable* a) { return drawQuickBalls(a, 2); }

int script_draw_quickball_owner(Variable* a) {
    const int shader = a[3].intValue;
    // A number outside the table gives -1, and an empty slot gives 0 with nothing drawn. Both
    // return before the composite is changed.
    if (shader < 0 || shader >= SCENE_USER_SHADERS) return -1;
    if (!ActualScene || !ActualScene->UserShaders[shader]) return 0;
    // Scene shaders are coded as negative numbers, to stay apart from the built-in composites 0 to
    // 2: shader 0 becomes -1 and shader 3 becomes -4.
    return drawQuickBalls(a, -1 - shader);
}

// The two setters share one function, and the flag picks which silhouette effect is replaced:
// false for ordinary objects, true for morphing ones.
int script_draw_quickball_setshader(Variable* a) { return setQuickBallShaderBlack(a[0].intValue, false) ? 0 : -1; }
int script_draw_quickball_setshaderm(Variable* a) { return setQuickBallShaderBlack(a[0].intValue, true) ? 0 : -1; }

int script_petals_create_clouds(Variable* a) {
    // The creator's yes or no becomes 0 or -1, with no error raised here, so a script has to check
    // the result.
    return createClouds(a[0].intValue, a[1].text, a[2].intValue, f(a[3]), f(a[4])) ? 0 : -1;
}

int script_petals_create_fur_or_grass(Variable* a) {
    return createFurOrGrass(a[0].intValue, a[1].intValue, a[2].intValue, a[3].intValue) ? 0 : -1;
}
