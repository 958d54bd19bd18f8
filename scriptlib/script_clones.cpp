/*
 * Turns script calls into changes on the clone records and objects of the running scene,
 * ActualScene, and raises a script run-time error when an index, argument or function name does
 * not fit. Most entry points are thin: they hand their argument records to a shared helper that
 * checks them, finds the record and only then writes, so a refused call leaves the clone as it
 * was. A script first gives a clone its object, which resets the record, and then sets position,
 * animation, shaders, hooks or bone pose on it. Bone poses live only as palette matrices, split
 * into parts and rebuilt on each change.
 */
#include "scriptlib/script_clones.h"

#include "animation/bones/gaits.h"
#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "mesh/object3d.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scene/secondary.h"
#include "scriptlib/scriptargs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CloneBank bnksclns[CLONE_BANKS];

// The pivot matrices belong to each record, so they are freed before the array that points to
// them. Clearing the pointer and the count afterwards makes a second call find nothing to free.
void CleanBanksClones() {
    for (CloneBank& b : bnksclns) {
        for (int i = 0; i < b.Count && b.Clones; i++) delete[] b.Clones[i].Pivots;
        delete[] b.Clones;
        b.Clones = nullptr;
        b.Count = 0;
    }
}

// Blends on the CPU into the object's own vertices, then passes the result to whichever of the
// three buffers exist. The weight is not clamped: 0 gives key a, 1 gives key b, and a value
// outside that range extrapolates.
void ScriptDoMorphAdded(ZOR* scene, int i, int a, int b, float t) {
    if (!scene || i < 0 || i >= scene->NbAddedObjects || i >= SCENE_OBJECTS) return;
    CObject3D* o = scene->AddedObjects[i];
    // All checks come before the first write, so a refused morph leaves vertices, buffers and the
    // morphed byte untouched. The same key may be given twice, which simply poses the object on
    // that key.
    if (!o || o->nKeys <= 0 || a < 0 || b < 0 || a >= o->nKeys || b >= o->nKeys) return;
    const float* ka = o->Keys[a];
    const float* kb = o->Keys[b];
    if (!ka || !kb) return;
    for (int v = 0; v < o->nVertices; v++) {
        // A key holds six floats per vertex, the position and then the normal, so vertex 10 starts
        // at float 60. With p[0] = 2, q[0] = 6 and t = 0.25 the blended x is 3.
        const float* p = ka + (size_t)v * 6;
        const float* q = kb + (size_t)v * 6;
        CVertex& x = o->Vertices[v];
        x.Stok.Init(p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2]));
        CVector n;
        n.Init(p[3] + t * (q[3] - p[3]), p[4] + t * (q[4] - p[4]), p[5] + t * (q[5] - p[5]));
        // A straight blend of two unit normals is shorter than 1 whenever they differ, so the
        // length is restored here. Halfway between (1,0,0) and (0,1,0) the blend is (0.5,0.5,0), s
        // is 0.5 and both parts become about 0.707.
        const float s = n.x * n.x + n.y * n.y + n.z * n.z;
        // Opposite key normals can cancel: such a vertex keeps the zero normal.
        if (s > 0.0f) {
            const float r = 1.0f / std::sqrt(s);
            n.Init(n.x * r, n.y * r, n.z * r);
        }
        x.Norm = n;
    }
    // This buffer is given only the key numbers and the weight, not the blended vertices. One
    // without morph streams is passed over.
    if (CVertexBuffer* vb = scene->AddedVB[i]; vb && vb->nMorphStreams > 0) {
        vb->Morph1 = a;
        vb->Morph2 = b;
        vb->Interpolant = t;
    }
    // Must follow the vertex loop, because the edge buffer is filled from the object's vertices as
    // they now stand.
    if (CVertexBuffer* edges = scene->AddedEdgesVB[i]) edges->FillMorphStreamEDGESDG(0, o);
    if (CVertexBuffer* edit = scene->AddedEditVB[i]) {
        // The editor's buffer holds no normals: a shade of the world normal stands for them.
        const CMatrix& m = o->MatrixObj;
        // The editor's buffer and the mesh may differ in vertex count; the smaller one bounds both
        // the reads and the writes.
        const int n = std::min(edit->nVertices, o->nVertices);
        edit->LockVertices();
        for (int v = 0; v < n; v++) {
            const CVector& l = o->Vertices[v].Norm;
            // The normal is a row vector multiplied by the upper 3x3 of the object's matrix. The
            // translation row is left out because a direction does not move.
            const float wx = l.x * m.m[0][0] + l.y * m.m[1][0] + l.z * m.m[2][0];
            const float wy = l.x * m.m[0][1] + l.y * m.m[1][1] + l.z * m.m[2][1];
            const float wz = l.x * m.m[0][2] + l.y * m.m[1][2] + l.z * m.m[2][2];
            // The shade is a dot product with the fixed direction (1, 0.3, 0.5), held to 0.3 to 1.
            // A world normal along +x gives 1, along +z 0.5, and one along -x would give -1 and is
            // raised to 0.3, so faces turned away stay visible.
            const float c = std::clamp(wx + 0.3f * wy + 0.5f * wz, 0.3f, 1.0f);
            o->Vertices[v].Diffuse.Init(c, c, c, 1.0f);
            edit->SetColor(v, c, c, c);
            edit->SetVertex(v, o->Vertices[v].Stok);
        }
        edit->UnlockVertices();
    }
    o->Rare->Morphed = 1;
}

void ScriptCloneHooks() { DoMorphAdded = ScriptDoMorphAdded; }

int script_set_clone_gen(Variable* a) {
    const char* fn = "setCloneGenerate";
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    // A clone counts as in use only if it is below the clone count and its record has been
    // prepared. With no scene or no clones the limit is 0, every index is refused and the message
    // ends in [0..-1].
    const int used = z ? std::min(z->NbClones, z->ClonesPrepared) : 0;
    if (n < 0 || n >= used) {
        char message[256];
        std::snprintf(message, sizeof message, "Overbounds (clone in %s) %d of [0..%d]", fn, n, used - 1);
        return ScriptRuntimeError(fn, message);
    }
    Fonction* f = RunningScriptFunction(a[1].text);
    if (!f) return ScriptRuntimeError(fn, "Function not referenced.");
    z->Clones[n].GenerateFunction = f;
    return 0;
}

// ---------------------------------------------------------------- clone records set by scripts

namespace {

// Clone kinds (InfoClone::Type).
constexpr int8_t TYPE_WORLD = 0, TYPE_GHOST = 1, TYPE_ADDED = 2, TYPE_ADDED_MORPH = 3;

// Hands back the error call's own result, so a caller can return it directly as the script
// function's result.
int overbounds(const char* fn, int n, int last) {
    char message[256];
    std::snprintf(message, sizeof message, "Overbounds (clone in %s) %d of [0..%d]", fn, n, last);
    return ScriptRuntimeError(fn, message);
}

// Clone n of the running scene among those in use (below its clone count and prepared), or null
// with the run-time error raised.
InfoClone* cloneInUse(const char* fn, int n) {
    // A non-null result also proves that ActualScene is set, since without a scene the limit is 0
    // and no index passes. Callers rely on this and use ActualScene afterwards without testing it
    // again.
    ZOR* z = ActualScene;
    const int used = z ? std::min(z->CloneCount(), z->ClonesPrepared) : 0;
    if (n < 0 || n >= used) {
        overbounds(fn, n, used - 1);
        return nullptr;
    }
    return &z->Clones[n];
}

// The running script's user function called name; null with "Function not referenced." raised.
// An empty name is no function (the hook is cleared): null without an error, and *cleared set.
Fonction* scriptFunction(const char* fn, const char* name, bool* cleared) {
    *cleared = !name || !*name;
    // Callers tell the two null results apart by *cleared: true means store null in the hook,
    // false means the error has been raised and nothing may be stored.
    if (*cleared) return nullptr;
    Fonction* f = RunningScriptFunction(name);
    if (!f) ScriptRuntimeError(fn, "Function not referenced.");
    return f;
}

// setCloneWO and its kinds: record n reset, then its object and kind chosen; the clone count
// raised to take it in.
int chooseObject(Variable* a, const char* fn, int8_t type) {
    // Every test, the object lookup included, comes before resetClone, so a bad object number does
    // not wipe an existing clone. Since the record is reset on success, a script has to call this
    // before the other setters for that clone.
    if (!ScriptArgKinds(fn, a, "ii")) return -1;
    ZOR* z = ActualScene;
    const int n = ScriptWhole(a[0]), wo = ScriptWhole(a[1]);
    // The bound is the capacity of the clone table, not the clones in use, because this is the
    // call that brings a new clone into use.
    if (!z || n < 0 || n >= SCENE_CLONES) return overbounds(fn, n, SCENE_CLONES - 1);
    // The kind decides which list the object number refers to: kinds 0 and 1 index the world
    // objects, 2 and 3 the added objects. The same number can therefore name two different
    // objects.
    const bool world = type == TYPE_WORLD || type == TYPE_GHOST;
    const int count = world ? z->NbWorldObjects : z->NbAddedObjects;
    CObject3D* o = wo >= 0 && wo < count && wo < SCENE_OBJECTS ? (world ? z->WorldObjects[wo] : z->AddedObjects[wo]) : nullptr;
    if (!o) return ScriptRuntimeError(fn, world ? "Number of -World Objects- is overpassed." : "Number of -Additionnals- is overpassed.");
    z->resetClone(n);
    InfoClone& c = z->Clones[n];
    c.WO = (int16_t)wo;
    c.Type = type;
    c.TagDirty = 1;
    c.Drawn = 1;
    // A negative Radius is taken as not measured yet, and the mesh is then measured on the spot.
    c.Height = o->Radius >= 0 ? o->Radius : o->CalculateRadius();
    // The count only grows here: choosing an object for clone 5 turns a count of 3 into 6 but
    // leaves a count of 10 alone.
    if (z->NbClones <= n) z->NbClones = n + 1;
    return 0;
}

// The records of a clone's vector setter: clone, x, y, z.
InfoClone* vectorOf(Variable* a, const char* fn, CVector* v) {
    // *v is filled only when a clone is returned, so a caller must test the result before reading
    // the vector.
    if (!ScriptArgKinds(fn, a, "ifff")) return nullptr;
    InfoClone* c = cloneInUse(fn, ScriptWhole(a[0]));
    if (c) v->Init(ScriptNumber(a[1]), ScriptNumber(a[2]), ScriptNumber(a[3]));
    return c;
}

// A byte or int field of a clone set from the call's (clone, value).
template <typename T>
int setField(Variable* a, const char* fn, T InfoClone::*field) {
    // The member pointer selects the field and T its width, so one body serves fields of different
    // integer types. The script's whole number is converted to the field's own type when stored.
    if (!ScriptArgKinds(fn, a, "ii")) return -1;
    InfoClone* c = cloneInUse(fn, ScriptWhole(a[0]));
    if (!c) return -1;
    c->*field = (T)ScriptWhole(a[1]);
    return 0;
}

// Shared by the vertex and pixel shader parameters; the member pointer says which of the two
// vectors is written.
int setParams(Variable* a, const char* fn, CVector4 InfoClone::*field) {
    if (!ScriptArgKinds(fn, a, "iffff")) return -1;
    InfoClone* c = cloneInUse(fn, ScriptWhole(a[0]));
    if (!c) return -1;
    (c->*field).Init(ScriptNumber(a[1]), ScriptNumber(a[2]), ScriptNumber(a[3]), ScriptNumber(a[4]));
    return 0;
}

// setCloneShader(clone,shader[,"function"]) and its shadowed form: the shader slot (-1 none,
// -666 the function alone) and the function run before the clone's effect ("" or none given:
// none).
int setShader(Variable* a, const char* fn, int16_t InfoClone::*number, Fonction* InfoClone::*function) {
    // The call may have two or three arguments, and an empty third record means that no function
    // was given. The expected kinds must be chosen from that before they are checked.
    const bool named = a[2].type != VAR_EMPTY;
    if (!ScriptArgKinds(fn, a, named ? "iis" : "ii")) return -1;
    InfoClone* c = cloneInUse(fn, ScriptWhole(a[0]));
    if (!c) return -1;
    const int shader = ScriptWhole(a[1]);
    // -666 lies outside the normal range of -1 to 63 and has to be let through explicitly.
    if (shader != -666 && (shader < -1 || shader >= 64)) return ScriptRuntimeError(fn, "Invalid parameter.");
    // Starts true so that a missing name is treated like an empty one. A call such as
    // setCloneShader(4,7) thus stores slot 7 and also removes any function set earlier for clone
    // 4.
    bool cleared = true;
    Fonction* f = named ? scriptFunction(fn, a[2].text, &cleared) : nullptr;
    // The slot and the function are written only once both are known to be valid, so an unknown
    // name does not leave a new slot paired with the old function.
    if (!f && !cleared) return -1;
    c->*number = (int16_t)shader;
    c->*function = f;
    return 0;
}

// Unlike the shader setters, the name is required here; an empty string is the way to remove a
// hook.
int setHook(Variable* a, const char* fn, Fonction* InfoClone::*hook) {
    if (!ScriptArgKinds(fn, a, "is")) return -1;
    InfoClone* c = cloneInUse(fn, ScriptWhole(a[0]));
    if (!c) return -1;
    bool cleared = false;
    Fonction* f = scriptFunction(fn, a[1].text, &cleared);
    if (!f && !cleared) return -1;
    c->*hook = f;
    return 0;
}

}  // namespace

int script_set_clone_wo(Variable* a) { return chooseObject(a, "setCloneWO", TYPE_WORLD); }
int script_set_clone_wo_morph(Variable* a) { return chooseObject(a, "setCloneWOAsMorph", TYPE_GHOST); }
int script_set_clone_wo_added(Variable* a) { return chooseObject(a, "setCloneWOAsAdditionnal", TYPE_ADDED); }
int script_set_clone_wo_added_morph(Variable* a) { return chooseObject(a, "setCloneWOAddedAsMorph", TYPE_ADDED_MORPH); }

int script_set_clone_coo(Variable* a) {
    CVector v;
    InfoClone* c = vectorOf(a, "setClonePosition", &v);
    if (!c) return -1;
    c->Position = v;
    return 0;
}
int script_set_clone_rot(Variable* a) {
    CVector v;
    InfoClone* c = vectorOf(a, "setCloneRotation", &v);
    if (!c) return -1;
    c->Rotation = v;
    return 0;
}
int script_set_clone_scale(Variable* a) {
    CVector v;
    InfoClone* c = vectorOf(a, "setCloneScale", &v);
    if (!c) return -1;
    c->Scale = v;
    return 0;
}

// Clearing TwoAnims brings a clone back from a two-animation blend. The second key pair and its
// weights keep their old values, and only setCloneAnimTwo writes them.
int script_set_clone_anim(Variable* a) {
    InfoClone* c = cloneInUse("setCloneAnim", a[0].intValue);
    if (!c) return -1;
    c->Key1 = (int16_t)a[1].intValue;
    c->Key2 = (int16_t)a[2].intValue;
    c->T = a[3].floatValue;
    c->TwoAnims = 0;
    return 0;
}

// T1 goes with the first key pair and T2 with the second, while T blends the two results. In the
// single form T is the weight between Key1 and Key2, so the field changes meaning with TwoAnims.
int script_set_clone_anim_two(Variable* a) {
    InfoClone* c = cloneInUse("setCloneAnimTwo", a[0].intValue);
    if (!c) return -1;
    c->Key1 = (int16_t)a[1].intValue;
    c->Key2 = (int16_t)a[2].intValue;
    c->T1 = a[3].floatValue;
    c->SndKey1 = (int16_t)a[4].intValue;
    c->SndKey2 = (int16_t)a[5].intValue;
    c->T2 = a[6].floatValue;
    c->T = a[7].floatValue;
    c->TwoAnims = 1;
    return 0;
}

int script_set_clone_force_draw(Variable* a) { return setField(a, "setCloneForceDraw", &InfoClone::DrawStatus); }
int script_set_clone_draw_enviro(Variable* a) { return setField(a, "setCloneDrawEnviro", &InfoClone::DrawEnviro); }
int script_set_clone_param(Variable* a) { return setField(a, "setCloneParam", &InfoClone::Param); }

int script_set_clone_shadow(Variable* a) {
    InfoClone* c = cloneInUse("setCloneShadow", a[0].intValue);
    if (!c) return -1;
    c->Shadow = (unsigned char)a[1].intValue;
    return 0;
}

// Only the value 1 turns this on; 0, 2 or a negative number turns it off.
int script_set_clone_only_shadow(Variable* a) {
    InfoClone* c = cloneInUse("setCloneOnlyShadow", a[0].intValue);
    if (!c) return -1;
    c->OnlyShadow = a[1].intValue == 1;
    return 0;
}

// Writes the same field that setCloneWO fills with the object's radius and that getCloneRadius
// returns. Choosing the clone's object again replaces a height set here.
int script_set_clone_height(Variable* a) {
    if (!ScriptArgKinds("setCloneHeight", a, "if")) return -1;
    InfoClone* c = cloneInUse("setCloneHeight", ScriptWhole(a[0]));
    if (!c) return -1;
    c->Height = ScriptNumber(a[1]);
    return 0;
}

int script_set_clone_vs_param(Variable* a) { return setParams(a, "setCloneVSParam", &InfoClone::VSParams); }
int script_set_clone_ps_param(Variable* a) { return setParams(a, "setClonePSParam", &InfoClone::PSParams); }

int script_set_clone_shader(Variable* a) {
    return setShader(a, "setCloneShader", &InfoClone::ShaderNumber, &InfoClone::ShaderFunction);
}
int script_set_clone_shader_shadowed(Variable* a) {
    return setShader(a, "setCloneShaderShadowed", &InfoClone::ShadowedShaderNumber, &InfoClone::ShadowedShaderFunction);
}
int script_set_clone_preshader(Variable* a) { return setHook(a, "setClonePreShader", &InfoClone::PreShader); }
int script_set_clone_preshader_shadows(Variable* a) {
    return setHook(a, "setClonePreShaderShadows", &InfoClone::PreShaderShadows);
}

// Finds the sphere of the clone's object and stores a fitted copy in the clone. It needs the
// object chosen first, and the scale too, because the centre is scaled with the value Scale holds
// at this moment.
int script_set_clone_optimized_occlusion(Variable* a) {
    const char* fn = "setCloneOptimizedOclusion";
    InfoClone* c = cloneInUse(fn, a[0].intValue);
    if (!c) return -1;
    ZOR* z = ActualScene;
    const bool added = c->Type == TYPE_ADDED || c->Type == TYPE_ADDED_MORPH;
    const int count = added ? z->NbAddedObjects : z->NbWorldObjects;
    // The stored object number is checked against the scene's present count, which may have
    // changed since the clone was given its object.
    CObject3D* o = c->WO >= 0 && c->WO < count ? (added ? z->AddedObjects : z->WorldObjects)[c->WO] : nullptr;
    if (!o) return ScriptRuntimeError(fn, "Invalid parameter.");
    float radius;
    CVector centre;
    // An added object's sphere is looked up in the scene's table first; the mesh is asked only
    // when that entry is not computed yet, and the entry is then filled for later clones. World
    // objects always read the sphere from the mesh.
    if (added && z->AddedOcclusion[c->WO].Computed) {
        radius = z->AddedOcclusion[c->WO].Radius;
        centre = z->AddedOcclusion[c->WO].Centre;
    } else {
        // The mesh's own sphere round its vertex centroid, made once and kept with the mesh.
        if (o->Rare->OccRadius < 0) o->OptimizedOcc();
        radius = o->Rare->OccRadius;
        centre = o->Rare->OccCenter;
        if (added) z->AddedOcclusion[c->WO] = {1, radius, centre};
    }
    const float mul = a[1].floatValue;
    c->OptimizedOcclusion = 1;
    // The radius takes only the caller's factor, while the offset takes the clone's scale axis by
    // axis. A radius of 2 with mul 1.5 gives 3; a centre of (1,0,0) under a scale of (2,1,1) gives
    // an offset of (2,0,0).
    c->OcclusionRadius = radius * mul;
    c->OcclusionOffset.Init(centre.x * c->Scale.x, centre.y * c->Scale.y, centre.z * c->Scale.z);
    return 0;
}

// A count outside the table is clamped, not refused: -5 gives 0. With 10 records prepared, asking
// for 25 resets records 10 to 24. Lowering the count does not touch the records above it, so
// raising it again brings back those already prepared with their contents.
int script_set_nb_clones(Variable* a) {
    ZOR* z = ActualScene;
    const int nb = a[0].intValue;
    if (!z) return -1;
    // The passes read every record below the count: those not prepared yet are made free first.
    const int held = std::clamp(nb, 0, SCENE_CLONES);
    for (int i = z->ClonesPrepared; i < held; i++) z->resetClone(i);
    z->NbClones = held;
    return 0;
}

int script_reset_clones(Variable*) {
    if (ActualScene) ActualScene->resetClones();
    return 0;
}

// The running scene and a secondary entry may both be the main scene itself; the comparisons keep
// that one from being reset again.
int script_reset_all_scenes_clones(Variable*) {
    Scene.resetClones();
    if (ActualScene && ActualScene != &Scene) ActualScene->resetClones();
    for (SecondaryScene* s : SCENES)
        if (s && s->Scene && s->Scene != &Scene) s->Scene->resetClones();
    return 0;
}

float script_get_clone_radius(Variable* a) {
    InfoClone* c = cloneInUse("getCloneRadius", a[0].intValue);
    return c ? c->Height : -1.0f;
}

// Three outcomes: the clone's own visible flag, or -1 with the error raised when the arguments or
// the index are wrong. A script that tests only for non-zero would take -1 as visible.
int script_get_clone_visible(Variable* a) {
    if (!ScriptArgKinds("getCloneVisible", a, "i")) return -1;
    InfoClone* c = cloneInUse("getCloneVisible", ScriptWhole(a[0]));
    return c ? c->Visible : -1;
}

// With no running scene this call and the two after it do nothing and still return 0, unlike
// setNBClones, which returns -1.
int script_set_temporary_clone_wo(Variable* a) {
    if (ActualScene) ActualScene->ActualCloneWO = a[0].intValue;
    return 0;
}

int script_actual_clone_do_not_draw(Variable*) {
    if (ActualScene) ActualScene->DrawActualClone = 0;
    return 0;
}

int script_activate_clone_lighting(Variable* a) {
    if (ActualScene) ActualScene->CloneLighting = a[0].intValue != 0;
    return 0;
}

// ---------------------------------------------------------------- clone pivots

namespace {

// One node of a clone posed by its script: scale, Euler rotation (degrees) about the node's rest
// pivot, then a translation; its palette entry is T(-pivot) S R T(pivot + translation).
struct PivotParts {
    // These parts are never stored. They are worked out from the palette matrix at each call, and
    // only the matrix is kept in the clone.
    CVector scale, eulers, translation;
};

// The order of the steps matters: the pivot is moved to the origin first, so that scale and
// rotation leave it in place. With pivot (10,0,0), scale 2 and no rotation or translation, a point
// at x = 12 goes to 2, then 4, then 14, while x = 10 stays at 10.
CMatrix composePivot(const PivotParts& q, CVector pivot) {
    CMatrix m;
    m.Id();
    m.Translation(-pivot.x, -pivot.y, -pivot.z);
    m.Scaling(q.scale);
    m.RotationDegre(q.eulers);
    m.Translation(pivot.x + q.translation.x, pivot.y + q.translation.y, pivot.z + q.translation.z);
    return m;
}

// The inverse of composePivot, and it has to change together with it. Scale is applied before
// rotation, so each of the first three rows is a rotation row times one scale factor, and the
// row's length is that factor.
PivotParts splitPivot(const CMatrix& m, CVector pivot) {
    PivotParts q;
    float s[3];
    CMatrix r;
    r.Id();
    for (int i = 0; i < 3; i++) {
        s[i] = std::sqrt(m.m[i][0] * m.m[i][0] + m.m[i][1] * m.m[i][1] + m.m[i][2] * m.m[i][2]);
        // A node scaled to nothing keeps no rotation: its rows stay those of the identity.
        if (s[i] > 0)
            for (int j = 0; j < 3; j++) r.m[i][j] = m.m[i][j] / s[i];
    }
    q.scale.Init(s[0], s[1], s[2]);
    r.EulersDegrees(&q.eulers.x, &q.eulers.y, &q.eulers.z);
    const float* p = &pivot.x;
    float t[3];
    // The matrix's last row holds pivot + translation minus the pivot carried through scale and
    // rotation; adding that back and taking the pivot off leaves the translation. With pivot x =
    // 10 and scale 2 the row holds -10, and -10 + 20 - 10 gives 0, the translation put in.
    for (int j = 0; j < 3; j++) t[j] = m.m[3][j] + p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] - p[j];
    q.translation.Init(t[0], t[1], t[2]);
    return q;
}

// The palette entry of node `id` of clone n's bone tree, the palette made (identities: the rest
// pose) and the clone set to be posed by its script on first use; null with the error raised.
CMatrix* pivotEntry(const char* fn, Variable* a, CVector* pivot) {
    // Both reading and changing a pose go through here, so even a get call creates the palette and
    // switches the clone to its script's pose. The pointer returned is into the clone's own array
    // and is good only until that palette is replaced.
    InfoClone* c = cloneInUse(fn, ScriptWhole(a[0]));
    if (!c) return nullptr;
    ZOR* z = ActualScene;
    // Only plain world-object clones qualify. For the other kinds the tree stays null, no entries
    // are counted, and the call ends in the bones-tree error.
    CTree* tree = c->Type == TYPE_WORLD && c->WO >= 0 && c->WO < z->NbWorldObjects ? z->WorldTrees[c->WO] : nullptr;
    int entries = 0;
    if (tree && tree->Root) tree->GetNbEntries(tree->Root, &entries);
    if (entries <= 0) {
        ScriptRuntimeError(fn, "Error not a bones tree.");
        return nullptr;
    }
    CNode* node = nullptr;
    const int id = ScriptWhole(a[1]);
    // The id serves both to find the node and to index the palette, so it must be below the entry
    // count and also exist in the tree.
    if (id >= 0 && id < entries) tree->GetNodeById(tree->Root, &node, id);
    if (!node) {
        ScriptRuntimeError(fn, "Invalid parameter.");
        return nullptr;
    }
    // A palette left by another pose mode is not reused: it is freed and replaced by identities.
    // Once the mode is 2 the matrices are kept, which lets successive calls build up a pose node
    // by node.
    if (!c->Pivots || c->PivotMode != 2) {
        delete[] c->Pivots;
        c->Pivots = new CMatrix[(size_t)entries];
        for (int k = 0; k < entries; k++) c->Pivots[k].Id();
        c->PivotMode = 2;
    }
    *pivot = node->Pivot;
    return &c->Pivots[id];
}

// setClonePivot...(clone,node,x,y,z) and the add forms: one part of the node's pose set or added to.
int changePivot(Variable* a, const char* fn, CVector PivotParts::*part, bool add) {
    if (!ScriptArgKinds(fn, a, "iifff")) return -1;
    CVector pivot;
    CMatrix* m = pivotEntry(fn, a, &pivot);
    if (!m) return -1;
    // The whole pose is split, one part is replaced and the matrix is rebuilt, so the other two
    // parts carry over. On a node turned by (0,30,0), giving (0,15,0) yields 45 degrees about y in
    // the add form and 15 in the set form.
    PivotParts q = splitPivot(*m, pivot);
    CVector v;
    v.Init(ScriptNumber(a[2]), ScriptNumber(a[3]), ScriptNumber(a[4]));
    CVector& x = q.*part;
    if (add) x.Init(x.x + v.x, x.y + v.y, x.z + v.z);
    else x = v;
    *m = composePivot(q, pivot);
    return 0;
}

// getClonePivot...(clone,node,vector): the part written into the vector.
int readPivot(Variable* a, const char* fn, CVector PivotParts::*part) {
    // On a clone not posed before, the new palette is all identities, so rotation and translation
    // both read as zero whatever the node's pivot.
    if (!ScriptArgKinds(fn, a, "iiv")) return -1;
    CVector pivot;
    CMatrix* m = pivotEntry(fn, a, &pivot);
    if (!m) return -1;
    ScriptWriteVector(a[2], splitPivot(*m, pivot).*part);
    return 0;
}

}  // namespace

int script_set_clone_pivot_scale(Variable* a) { return changePivot(a, "setClonePivotScale", &PivotParts::scale, false); }
int script_set_clone_pivot_eulers(Variable* a) { return changePivot(a, "setClonePivotEulers", &PivotParts::eulers, false); }
int script_add_clone_pivot_eulers(Variable* a) { return changePivot(a, "addClonePivotEulers", &PivotParts::eulers, true); }
int script_get_clone_pivot_eulers(Variable* a) { return readPivot(a, "getClonePivotEulers", &PivotParts::eulers); }
int script_set_clone_pivot_translate(Variable* a) {
    return changePivot(a, "setClonePivotTranslate", &PivotParts::translation, false);
}
int script_add_clone_pivot_translate(Variable* a) {
    return changePivot(a, "addClonePivotTranslate", &PivotParts::translation, true);
}
int script_get_clone_pivot_translate(Variable* a) {
    return readPivot(a, "getClonePivotTranslate", &PivotParts::translation);
}

// ---------------------------------------------------------------- gaits, occlusion tests, methods

namespace {

// An empty slot below the count is refused just like a number past it. Success also means
// ActualScene is set, which the callers depend on.
bool worldObject(const char* fn, int wo) {
    ZOR* z = ActualScene;
    if (z && wo >= 0 && wo < z->NbWorldObjects && wo < SCENE_OBJECTS && z->WorldObjects[wo]) return true;
    ScriptRuntimeError(fn, "Number of -World Objects- is overpassed.");
    return false;
}

bool addedObject(const char* fn, int n) {
    ZOR* z = ActualScene;
    if (z && n >= 0 && n < z->NbAddedObjects && n < SCENE_OBJECTS && z->AddedObjects[n]) return true;
    ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
    return false;
}

int gait(Variable* a, const char* fn, int mode) {
    const int wo = a[0].intValue;
    if (!worldObject(fn, wo)) return -1;
    CTree* tree = ActualScene->WorldTrees[wo];
    if (!tree || !tree->Root) return ScriptRuntimeError(fn, "Error not a bones tree.");
    // Every caller of the generator asks for two poses at least.
    const int poses = std::max(a[6].intValue, 2);
    // The generator takes its arguments in another order than the script: the key, pose count and
    // three lengths come first, and the elbow and knee node ids last. Its result goes back to the
    // script unchanged.
    return DoFrameWalkRunJump(tree, mode, a[1].intValue, poses, a[7].floatValue, a[8].floatValue, a[9].floatValue,
                              a[2].intValue, a[3].intValue, a[4].intValue, a[5].intValue);
}

// The running script's function of that name, taking nothing or one whole number; its place in
// the program's list of functions in *index. Null with the error raised.
Fonction* methodFunction(const char* fn, const char* name, int* index) {
    // The search covers only the program that owns the function now executing, so nothing is found
    // when no script function is running.
    Fonction* running = function_in_execution;
    Program* p = running ? running->program : nullptr;
    int k = 0;
    Fonction* f = p ? p->functions : nullptr;
    // k advances over every entry, built-ins included, although only the script's own functions
    // can match. The index is thus a place in the whole list and has to be used against that same
    // list.
    for (; f; f = f->next, k++)
        if (f->builtinKind == 0 && f->name && name && std::strcmp(f->name, name) == 0) break;
    if (!f) {
        ScriptRuntimeError(fn, "Function not referenced.");
        return nullptr;
    }
    // A method may be called with the object's number as its single argument, so a function
    // wanting more, or one argument of another type, is turned down when registered.
    if (f->nbParams > 1 || (f->nbParams == 1 && f->params[0].type != VAR_INT)) {
        ScriptRuntimeError(fn, "Invalid parameter.");
        return nullptr;
    }
    *index = k;
    return f;
}

// registerAddedMethod and registerWorldMethod: the object's method is the function's place in
// the program's list + 1 (0: none, "" given).
int registerObjectMethod(Variable* a, const char* fn, bool added) {
    if (!ScriptArgKinds(fn, a, "is")) return -1;
    const int n = ScriptWhole(a[0]);
    if (!(added ? addedObject(fn, n) : worldObject(fn, n))) return -1;
    int* methods = added ? ActualScene->AddedMethods : ActualScene->WorldMethods;
    // Starting at -1 makes the empty name come out as 0, the mark for no method. A function third
    // in the list has index 2 and is stored as 3. An unknown name returns before the write and
    // keeps the earlier method.
    int index = -1;
    if (a[1].text && *a[1].text && !methodFunction(fn, a[1].text, &index)) return -1;
    methods[n] = index + 1;
    return 0;
}

}  // namespace

int script_setup_walk_biped(Variable* a) { return gait(a, "setupWalkBiped", 0); }
int script_setup_walk_quadriped(Variable* a) { return gait(a, "setupWalkQuadriped", 1); }
int script_setup_run_quadriped(Variable* a) { return gait(a, "setupRunQuadriped", 2); }
int script_setup_run_biped(Variable* a) { return gait(a, "setupRunBiped", 3); }
int script_setup_jump_biped(Variable* a) { return gait(a, "setupJumpBiped", 4); }

int script_test_occlusion_world(Variable* a) {
    if (!worldObject("testOcclusionWorld", a[0].intValue)) return -1;
    return ActualScene->OcclusionWO(a[0].intValue, 0) ? 1 : 0;
}

int script_test_occlusion_added(Variable* a) {
    if (!addedObject("testOcclusionAdded", a[0].intValue)) return -1;
    return ActualScene->OcclusionADDED(a[0].intValue, 0) ? 1 : 0;
}

// The point and half-size come from the script, so there is no object to look up and no object
// error to raise.
int script_test_occlusion(Variable* a) {
    CVector c = ScriptReadVector(a[0]);
    return ScriptRunScene().Occlusion(c, a[1].floatValue) ? 1 : 0;
}

int script_register_added_method(Variable* a) { return registerObjectMethod(a, "registerAddedMethod", true); }
int script_register_world_method(Variable* a) { return registerObjectMethod(a, "registerWorldMethod", false); }

int script_register_clone_method(Variable* a) {
    const char* fn = "registerCloneMethod";
    if (!ScriptArgKinds(fn, a, "is")) return -1;
    InfoClone* c = cloneInUse(fn, ScriptWhole(a[0]));
    if (!c) return -1;
    Fonction* f = nullptr;
    int index;
    // An empty name skips the lookup and leaves f null, which removes the clone's method. Unlike
    // the per-object tables, the clone keeps the function pointer itself and not its place in the
    // list.
    if (a[1].text && *a[1].text && !(f = methodFunction(fn, a[1].text, &index))) return -1;
    c->MethodFunction = f;
    return 0;
}
