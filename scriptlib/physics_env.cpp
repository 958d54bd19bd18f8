// Environments of the scene scripts: creation and teardown, settings, placement of the fixed
// mesh, collision meshes and planes, the steps (plain, sub-steps, threaded) and the run's start
// and stop. The bodies are scriptlib/physics_props.cpp's and physics_clones.cpp's.
#include "scriptlib/physics_env.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "animation/anim.h"
#include "collision/bsportho.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/physics_deformables.h"
#include "scriptlib/physics_internal.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_vars.h"

// Creates, configures, steps and frees the physics worlds of a scene's environments, and looks
// after the collision copies of scene meshes that those worlds hold. A built-in that changes a
// world looks it up by environment number and waits for a running threaded step first. A step runs
// prepare to find the meshes that moved, then plainStep or subSteps, and afterwards the body
// matrices go back into the added objects. In the threaded form a worker does the calculation,
// while the collision function and the copy back are left to the wait built-in on the script's
// thread. EnvTransformationWO ties placement to stepping: while it is below 0, prepare treats
// meshes without keys as fixed.
int SCALE_TIME_MUL = 2;
// Read by configureWorld when a world is created, so a change made here by a script does not reach
// into a world that is already set up.
unsigned char EnabledScaledTime = 0;
int PHYSIC_LOD = 0;
float MASSADDENV = -1.0f;
unsigned char ACTIVATE_LOD_FOR_PHYSIC = 0;
int VALUE_SPHERE_PARTITION = -1;
// Chooses the path of calculateEnvPhysic: nonzero cuts the frame time into unit sub-steps, zero
// takes it in one step. The threaded step does not look at it and takes one step.
unsigned char PHYSIC_FULL_PROCESSING = 0;

using namespace physicsbuiltins;

namespace {

constexpr float SMALLF3_MOVE = 0.01f;  // a re-placed mesh moved or turned by more is refreshed
// A plain step with a frame time of 2 simulates 2 * 0.035 = 0.07 seconds in one go; subSteps uses
// 0.035 for each of its steps.
constexpr float TIME_UNIT = 0.035f;    // simulated seconds of one frame-time unit
constexpr int MAX_SUBSTEPS = 10000;    // sub-steps one calculateEnvPhysic runs at most

// The workers of threaded steps, by world (script thread only). A finished worker stays joinable
// until the next wait, start, teardown or stop of its world joins it. Never destroyed: a world the
// scene freed by itself leaves a finished worker here, joined when that address serves again.
std::unordered_map<const CPhysic*, std::thread>& workers() {
    static auto* w = new std::unordered_map<const CPhysic*, std::thread>;
    return *w;
}

// Blocks until the worker of w is done, then drops its entry. The erase matters:
// waitThreadedEnvPhysic takes the presence of an entry to mean that a threaded step has not been
// collected yet. The pointer serves only as a key and is not read through.
void joinWorker(const CPhysic* w) {
    auto& all = workers();
    auto it = all.find(w);
    if (it == all.end()) return;
    if (it->second.joinable()) it->second.join();
    all.erase(it);
}

// Collision copies replaced while a world still held them as meshes: freed with that world.
struct Retired {
    const CPhysic* world;
    CObject3D* copy;
};
std::vector<Retired>& retired() {
    static auto* r = new std::vector<Retired>;
    return *r;
}

// Frees the parked copies of world w, or of every world when w is null. Call it once the world is
// gone, since until then its mesh table still points at the copies.
void freeRetired(const CPhysic* w) {
    auto& r = retired();
    for (size_t i = 0; i < r.size();) {
        if (w && r[i].world != w) {
            i++;
            continue;
        }
        DeleteSceneMesh(r[i].copy);
        // The last entry fills the hole and i stays where it is, so the entry just moved in is
        // examined on the next pass.
        r[i] = r.back();
        r.pop_back();
    }
}

// Finds the first world whose mesh table names o, by pointer. Null means no environment of the
// scene holds it, and the callers then take the mesh as free to delete.
const CPhysic* worldHoldingMesh(ZOR* z, const CObject3D* o) {
    for (int e = 0; e < PHYSIC_ENVIRONMENTS; e++) {
        const CPhysic* w = z->EnvPhysic[e];
        if (!w) continue;
        for (int k = 0; k < w->nMeshes; k++)
            if (w->Meshes[k].Object == o) return w;
    }
    return nullptr;
}



// ---------------------------------------------------------------- worlds

// The settings every new world takes, in order; its fixed mesh first when it has one.
void configureWorld(ZOR* z, int e, CObject3D* mesh, float response, float friction) {
    CPhysic* w = new CPhysic;
    z->EnvPhysic[e] = w;
    // Reset comes before the mesh and the settings, Init after them; keep new settings between the
    // two.
    w->Reset();
    if (mesh) w->AddMesh(mesh, response, friction, NITER_ENVPHYSIC);
    w->SetIterations(PHYSIC_ITERATIONS);
    w->SetGravity(9.81f);
    w->SetApproximateTimeCollision(PHYSIC_APPROXIMATION != 0);
    w->setNormalStabilization();
    if (EnabledScaledTime) w->enableScaleTime();
    else w->disableScaleTime();
    w->setScaleTimeMul((float)SCALE_TIME_MUL);
    w->enableEvents();
    w->setStaticDeterminationMethod(STATIC_METHOD_VALUE);
    w->Lod = PHYSIC_LOD;
    w->Init();
}

void resetBookkeeping(ZOR* z, int e) {
    // -1 means that no object is followed: prepare then marks keyless meshes static, and
    // keyframeFollow and keyTimeAdvance return at once.
    z->EnvTransformationWO[e] = -1;
    z->EnvSubstepTime[e] = 0;
    z->EnvKeyTime[e] = 0;
}

// Takes ownership of mesh and deletes the one stored before. The creation built-ins call it while
// the environment has no world, so the deleted mesh is not in that environment's mesh table.
void storeFixedMesh(ZOR* z, int e, CObject3D* mesh) {
    DeleteSceneMesh(z->PhysicEnvObjectsVoid[e]);
    z->PhysicEnvObjectsVoid[e] = mesh;
}

// An environment number for a creation: in the table, else an overbounds error (false).
bool creationNumber(const char* fn, int e) {
    if (e >= 0 && e < PHYSIC_ENVIRONMENTS) return true;
    ScriptOverbounds(fn, e, PHYSIC_ENVIRONMENTS - 1);
    return false;
}

// ---------------------------------------------------------------- copies

// The copy in `slot` let go: freed now, or kept until the world that holds it as a mesh goes.
void releaseCopy(ZOR* z, CObject3D*& slot) {
    if (!slot) return;
    // With the direct voxel built-in the slot holds the scene's own mesh, so only the reference is
    // dropped. This test has to precede the others, which would park or delete a mesh the slot
    // does not own.
    if (slot == z->VoxelMesh) {  // the voxel object itself, added directly: the scene's
        slot = nullptr;
        return;
    }
    if (const CPhysic* w = worldHoldingMesh(z, slot)) {
        retired().push_back({w, slot});
        slot = nullptr;
        return;
    }
    DeleteSceneMesh(slot);
}

// A collision mesh of world w from the copy `copy` (already placed): its index, or -1 when the
// table is full (the copy is then freed and the slot left empty).
int addCopy(CPhysic* w, CObject3D* copy, float response, float friction) {
    copy->CalculateSphereFaceOnCoef1();
    copy->Status = 0;
    // Read before AddMesh raises the count: with 3 meshes in the table the new one gets index 3.
    const int index = w->nMeshes;
    // A copy of 3 faces or fewer is added with 1 in place of NITER_ENVPHYSIC.
    if (!w->AddMesh(copy, response, friction, copy->nFaces > 3 ? NITER_ENVPHYSIC : 1)) return -1;
    return index;
}

// Where an added object's copy goes: the translation of its matrix when the physics places it,
// else its own placement.
void placeFromAdded(CObject3D* copy, const CObject3D* o) {
    if (o->Placed == MATRIX_PLACEMENT) {
        copy->Coo = o->MatrixObj.getTranslation();
        copy->Rot = vec(0, 0, 0);
    } else {
        copy->Coo = o->Coo;
        copy->Rot = o->Rot;
    }
}

// Added object add's copy of `source` into its slot as a mesh of environment e's world.
int addAddedCopy(ZOR* z, int e, int add, CObject3D* source, float response, float friction) {
    CPhysic* w = EnvWorld(z, e);
    WaitEnvPhysic(z, e);
    // Checked before releaseCopy, so that a full world leaves the present copy in its slot.
    if (w->nMeshes >= CPhysic::MAX_MESHES) return 0;
    releaseCopy(z, z->PhysicEnvAdded[add]);
    CObject3D* copy = source->Duplicate2();
    placeFromAdded(copy, z->AddedObjects[add]);
    const int index = addCopy(w, copy, response, friction);
    if (index < 0) {
        DeleteSceneMesh(copy);
        return 0;
    }
    z->PhysicEnvAdded[add] = copy;
    z->PhysicEnvAddedMesh[add] = index;
    return 0;
}

// ---------------------------------------------------------------- the step

struct MeshPlacement {
    CVector prevCoo, newCoo, prevRot, newRot;
};

// The main scene plays the global animation, other scenes their own container, which callers test
// for null.
anim_class* sceneAnimation(ZOR* z) { return z == &Scene ? &Anim : z->AnimContainer; }

// Which collision meshes moved since the last step, and which must be refreshed by it.
void prepare(ZOR* z, int env, CPhysic* w, MeshPlacement* table) {
    const int W = z->EnvTransformationWO[env];
    for (int i = 0; i < w->nMeshes; i++) {
        CCollisionMesh& m = w->Meshes[i];
        CObject3D* o = m.Object;
        MeshPlacement& t = table[i];
        // Both ends start equal, so a mesh that falls in none of the moving cases interpolates to
        // its own position.
        t.prevCoo = t.newCoo = o->Coo;
        t.prevRot = t.newRot = o->Rot;
        if (o->nKeys >= 1) {
            m.Static = 0;
            o->Modified = 1;
        } else if (W < 0) {
            m.Static = 1;
            o->Modified = 0;
        } else if (o->Status != 0) {
            m.Static = 0;
            t.prevCoo = m.CurCoo;
            t.prevRot = m.CurRot;
            // The distance is taken over the three axes together: a move of 0.006 in x and 0.009
            // in z gives about 0.0108 and is refreshed, though neither part reaches 0.01. Modified
            // is only raised here, not cleared.
            if (std::sqrt(vdist2(t.prevCoo, t.newCoo)) > SMALLF3_MOVE || std::sqrt(vdist2(t.prevRot, t.newRot)) > SMALLF3_MOVE)
                o->Modified = 1;
        }
    }
}

// The fixed mesh follows the keyframes of the world object it follows.
void keyframeFollow(ZOR* z, int env) {
    const int W = z->EnvTransformationWO[env];
    // 666 is what placeEnvCopy stores for an added object; it has no world object's keys to
    // follow. The remaining tests keep W inside the object and animation tables before either is
    // indexed.
    if (W == 666 || W < 0 || !z->WorldAnimated[env] || !isWorld(z, W) || W >= ANIM_SLOTS) return;
    anim_class* an = sceneAnimation(z);
    if (!an || an->nbFrames <= 0 || !an->positionKeys[W] || !an->rotationKeys[W]) return;
    const int K = an->nbFrames;
    const float t = z->EnvKeyTime[env];
    const int k = (int)t;
    const float f = t - (float)k;
    // The keys loop. With K = 10 and a time of 9.25, k0 is 9, k1 wraps to 0 and f is 0.25, so the
    // pose lies a quarter of the way from the last key to the first. The double remainder keeps k0
    // in 0..K-1 for a negative k as well.
    const int k0 = ((k % K) + K) % K, k1 = (k0 + 1) % K;
    const CVector* P = an->positionKeys[W];
    const CVector* R = an->rotationKeys[W];
    CObject3D* o = z->WorldObjects[W];
    o->Coo = vec(P[k0].x + (P[k1].x - P[k0].x) * f, P[k0].y + (P[k1].y - P[k0].y) * f, P[k0].z + (P[k1].z - P[k0].z) * f);
    o->Rot = vec(R[k0].x + (R[k1].x - R[k0].x) * f, R[k0].y + (R[k1].y - R[k0].y) * f, R[k0].z + (R[k1].z - R[k0].z) * f);
    // The world object moves in any case; the collision mesh copies its placement only if the
    // environment has a fixed mesh.
    if (CObject3D* fixed = z->PhysicEnvObjectsVoid[env]) {
        fixed->Coo = o->Coo;
        fixed->Rot = o->Rot;
    }
}

// Moves the key time on by speed thousandths of a key per step: a speed of 500 advances half a
// key. It runs once per sub-step too, so with full processing the animation keeps pace with the
// sub-steps and not with the calls.
void keyTimeAdvance(ZOR* z, int env) {
    if (z->EnvTransformationWO[env] < 0) return;
    anim_class* an = sceneAnimation(z);
    if (!an) return;
    const float K = (float)an->nbFrames;
    z->EnvKeyTime[env] += (float)an->speed * 0.001f;
    // A time of exactly K is left alone; keyframeFollow's remainder turns it into key 0.
    if (z->EnvKeyTime[env] > K) z->EnvKeyTime[env] -= K;
}

void collisionFunction(ZOR* z, int env) {
    if (Fonction* f = z->EnvCollisionFunction[env]) f->floatExecute(nullptr, nullptr);
}

// The collision function runs on the script's thread: a worker's step leaves it to the wait
// (the script's functions and variables are not shared between threads).
// One world steps at a time: a step keeps its passes' modes in globals of the physics
// (the contact envelope of its wake pass), which two worlds stepping at once would share.
std::mutex& stepLock() {
    static std::mutex m;
    return m;
}

// Only the calculation is under the lock. Workers of different worlds may overlap in their other
// work, but their calculations run one after another.
void calculate(CPhysic* w) {
    std::lock_guard<std::mutex> hold(stepLock());
    w->CalculateScene();
}

// One step over the whole frame time. The animated placement is set before the calculation so the
// bodies meet the mesh where it is now, and the key time advances after it. The worker passes
// false for function, because script code must not run off the script's thread.
void plainStep(ZOR* z, int env, CPhysic* w, float DT, bool function) {
    keyframeFollow(z, env);
    w->SetTimeInterval(DT * TIME_UNIT);
    calculate(w);
    if (function) collisionFunction(z, env);
    keyTimeAdvance(z, env);
}

// Spends the accumulated frame time in steps of one unit and carries the rest to the next call.
// With 0.4 left over and DT = 3 there is 3.4 to spend: three steps run, at fractions 1/3, 2/3 and
// 1, and 0.4 stays for next time. With 1 or less in total no step runs, so n = 0 is not divided
// by.
void subSteps(ZOR* z, int env, CPhysic* w, float DT, const MeshPlacement* table) {
    // A frame time that is not a number or would ask more sub-steps than a step carries is cut
    // down to that many: a script's mistake must not hang the run.
    if (!std::isfinite(DT)) DT = 0.0f;
    // The loop stops once 1 or less is left, hence the extra unit in the cap: 10001 allows exactly
    // 10000 steps.
    z->EnvSubstepTime[env] = std::fmin(z->EnvSubstepTime[env] + DT, (float)MAX_SUBSTEPS + 1.0f);
    const int W = z->EnvTransformationWO[env];
    const int n = (int)z->EnvSubstepTime[env];
    for (int i = 1; z->EnvSubstepTime[env] > 1.0f; i++) {
        const float f = (float)i / (float)n;
        if (W >= 0)
            for (int m = 0; m < w->nMeshes; m++) {
                CObject3D* o = w->Meshes[m].Object;
                // Meshes that were not re-placed by a script have no path to follow and stay put.
                if (o->Status == 0) continue;
                const MeshPlacement& t = table[m];
                // Weighted mean of the old and new placement, so a mesh moved far in one frame
                // sweeps through the bodies in small moves.
                o->Coo = vec(t.newCoo.x * f + t.prevCoo.x * (1 - f), t.newCoo.y * f + t.prevCoo.y * (1 - f),
                             t.newCoo.z * f + t.prevCoo.z * (1 - f));
                o->Rot = vec(t.newRot.x * f + t.prevRot.x * (1 - f), t.newRot.y * f + t.prevRot.y * (1 - f),
                             t.newRot.z * f + t.prevRot.z * (1 - f));
            }
        // Has to come after the interpolation: the fixed mesh is in the mesh table too, and its
        // keyframe placement should be the one that counts.
        keyframeFollow(z, env);
        w->SetTimeInterval(TIME_UNIT);
        calculate(w);
        collisionFunction(z, env);
        keyTimeAdvance(z, env);
        z->EnvSubstepTime[env] -= 1.0f;
    }
}

// Every body of the environment's added objects into its object's matrix.
void bodyCopy(ZOR* z, int env) {
    for (int a = 0; a < z->NbAddedObjects && a < SCENE_OBJECTS; a++) {
        CPhysicObject* b = z->AddedPhysicBodies[a];
        CObject3D* o = z->AddedObjects[a];
        if (z->AddedPhysicSlot[a] != env || !b || !o) continue;
        // From here on the object is drawn from MatrixObj, and placeFromAdded reads its position
        // from there instead of from Coo.
        o->Placed = MATRIX_PLACEMENT;
        o->MatrixObj = b->FixedMatrix;
    }
}

// Body of the worker thread, which owns job and deletes it. It leaves out the collision function,
// FixProps and the matrix copy; waitThreadedEnvPhysic does those after the join.
void stepWorker(PhysicCalcJob* job) {
    ZOR* z = job->scene;
    CPhysic* w = z->EnvPhysic[job->env];
    MeshPlacement table[CPhysic::MAX_MESHES];
    prepare(z, job->env, w, table);
    PhysicMultithreadToggle.store(0);
    plainStep(z, job->env, w, job->DT, false);
    delete job;
    w->Ready.store(true, std::memory_order_release);  // the last write to the world
}

// Looks the name up in the program of the function now running, ignoring built-ins. Null when
// nothing is running, the name is null or there is no match.
Fonction* userFunction(const char* name) {
    Fonction* running = function_in_execution;
    Program* p = running ? running->program : nullptr;
    if (!p || !name) return nullptr;
    for (Fonction* g = p->functions; g; g = g->next)
        if (g->builtinKind == 0 && g->name && std::strcmp(g->name, name) == 0) return g;
    return nullptr;
}

// Argument 0 as an environment of the scene with a world (waited for), else null.
CPhysic* worldArg(ZOR* z, const Variable* a) {
    CPhysic* w = EnvWorld(z, a[0].intValue);
    if (w) WaitEnvPhysic(z, a[0].intValue);
    return w;
}

// The fixed mesh placement built-ins: the world checked, the mesh waited for.
CObject3D* fixedMeshArg(ZOR* z, const Variable* a, const char* fn, int* result) {
    *result = 0;
    if (!worldArg(z, a)) {
        *result = ScriptRuntimeError(fn, NOT_INIT);
        return nullptr;
    }
    return z->PhysicEnvObjectsVoid[a[0].intValue];
}

// Places world or added object n together with its collision copy. The copy takes the other half
// of the placement from the object, so setting a position also brings its rotation up to date. The
// object itself is moved before the copy is looked for, and so moves even when it has no copy.
int placeEnvCopy(Variable* a, const char* fn, bool world, bool position) {
    ZOR* z = ActualScene;
    if (!worldArg(z, a)) return ScriptRuntimeError(fn, NOT_INIT);
    const int env = a[0].intValue, n = a[1].intValue;
    if (world ? !isWorld(z, n) : !isAdded(z, n)) {
        ScriptRuntimeError(fn, world ? WORLD_OVER : ADDED_OVER);
        return 0;
    }
    CObject3D* o = world ? z->WorldObjects[n] : z->AddedObjects[n];
    const CVector v = vec(a[2].floatValue, a[3].floatValue, a[4].floatValue);
    (position ? o->Coo : o->Rot) = v;
    CObject3D* copy = world ? z->PhysicEnvObjects[n] : z->PhysicEnvAdded[n];
    if (!copy) return ScriptRuntimeError(fn, NOT_INIT);
    if (position) {
        copy->Coo = v;
        copy->Rot = o->Rot;
    } else {
        copy->Rot = v;
        copy->Coo = o->Coo;
    }
    copy->Status = 1;
    // Any value from 0 up lets prepare notice moved meshes. An added object stores 666, which does
    // that without making keyframeFollow treat its number as a world object's.
    z->EnvTransformationWO[env] = world ? n : 666;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

int ScriptOverbounds(const char* fn, int value, int last) {
    char grr[512];
    const Fonction* f = function_in_execution;
    std::snprintf(grr, sizeof grr, "Overbounds (%s in %s) %d of [0..%d]", fn, f && f->name ? f->name : "?", value, last);
    return ScriptRuntimeError(fn, grr);
}

CPhysic* EnvWorld(ZOR* z, int e) {
    if (!z || e < 0 || e >= PHYSIC_ENVIRONMENTS) return nullptr;
    return z->EnvPhysic[e];
}

// Call it before touching a world's bodies, joints or meshes. It returns at once when there is no
// world or no worker, and also removes the worker's entry, so a second call has nothing left to
// join.
void WaitEnvPhysic(ZOR* z, int e) {
    CPhysic* w = EnvWorld(z, e);
    if (!w) return;
    joinWorker(w);
    w->Ready.waitUntil([](bool ready) { return ready; });
}

// Ends a running step, destroys the world, then frees the copies parked for it. With fixedMesh
// false the fixed mesh stays stored. Without a world it can still free a fixed mesh left from an
// earlier one.
void TearDownEnvPhysic(ZOR* z, int e, bool fixedMesh) {
    CPhysic* w = EnvWorld(z, e);
    if (!w) {
        if (fixedMesh && z && e >= 0 && e < PHYSIC_ENVIRONMENTS) DeleteSceneMesh(z->PhysicEnvObjectsVoid[e]);
        return;
    }
    WaitEnvPhysic(z, e);
    z->DestroyEnvPhysic(e);
    // w no longer points at a live world here; it is only compared with the keys of the parked
    // copies.
    freeRetired(w);
    if (fixedMesh) DeleteSceneMesh(z->PhysicEnvObjectsVoid[e]);
}

void ScriptPhysicsStart(ZOR& z) {
    for (int i = 0; i < PHYSIC_ENVIRONMENTS; i++) {
        z.EnvKeyTime[i] = 0;
        z.EnvSubstepTime[i] = 0;
        z.EnvCollisionFunction[i] = nullptr;
        z.AddedPhysicSlot[i] = PHYSIC_NO_ENV;
    }
    // Bodies a stop did not free (a scene loaded while one played) are no one's now.
    for (int i = 0; i < SCENE_OBJECTS; i++)
        if (z.AddedPhysicBodies[i]) ReleaseEnvBody(&z, z.AddedPhysicBodies[i]);
    DeformablesStart(z);
    PHYSIC_ITERATIONS = 10;
    CONSTANT_STATIC_VELOCITY = CONSTANT_STATIC_TORQUE = 0.03f;
    // The squares are kept beside the plain values and have to change with them: 0.03 gives
    // 0.0009.
    CONSTANT_STATIC_VELOCITY_SQUARE = CONSTANT_STATIC_VELOCITY * CONSTANT_STATIC_VELOCITY;
    CONSTANT_STATIC_TORQUE_SQUARE = CONSTANT_STATIC_TORQUE * CONSTANT_STATIC_TORQUE;
}

// The order is the point here: workers end first, then shared bodies leave the worlds, then the
// worlds go, and only after that the bodies and meshes they referred to.
void ScriptPhysicsStop(ZOR& z) {
    for (int i = 0; i < PHYSIC_ENVIRONMENTS; i++) {
        z.EnvCollisionFunction[i] = nullptr;
        WaitEnvPhysic(&z, i);
    }
    // Clone and impostor bodies may be bodies of the worlds going now: out of them first.
    for (int i = 0; i < SCENE_CLONES; i++)
        if (z.Clones[i].Physics)
            for (int e = 0; e < PHYSIC_ENVIRONMENTS; e++)
                if (z.EnvPhysic[e]) z.EnvPhysic[e]->delTemporary(z.Clones[i].Physics);
    for (int i = 0; i < SCENE_OBJECTS; i++)
        if (ImpostorProperties* p = z.ImpostorProps[i]; p && p->Body)
            for (int e = 0; e < PHYSIC_ENVIRONMENTS; e++)
                if (z.EnvPhysic[e]) z.EnvPhysic[e]->delTemporary(p->Body);
    for (int i = 0; i < PHYSIC_ENVIRONMENTS; i++) z.DestroyEnvPhysic(i);
    // The added objects' bodies after the worlds: a world's joints (deformables, links) read the
    // bodies they name while they are freed.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        CPhysicObject*& b = z.AddedPhysicBodies[i];
        if (!b) continue;
        DeleteSceneMesh(b->Mesh);
        delete b;
        b = nullptr;
    }
    // The worlds are gone by now, so the copies can be deleted directly without asking who still
    // holds them.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        DeleteSceneMesh(z.PhysicEnvAdded[i]);
        DeleteSceneMesh(z.PhysicEnvObjects[i]);
        z.PhysicEnvAddedMesh[i] = 0;
        z.AddedPhysicSlot[i] = PHYSIC_NO_ENV;
    }
    // After a direct voxel add both pointers name one mesh, which belongs to the scene; only the
    // reference is cleared.
    if (z.WaterVoxelMesh == z.VoxelMesh) z.WaterVoxelMesh = nullptr;
    else DeleteSceneMesh(z.WaterVoxelMesh);
    freeRetired(nullptr);
    // The deformables' spheres leave the scene with their bodies and joints.
    DeformablesStop(z);
    // Finished workers of worlds the scene freed by itself.
    for (auto& [w, t] : workers())
        if (t.joinable()) t.join();
    workers().clear();
}

// ---------------------------------------------------------------- lifecycle built-ins

int script_create_env_physic(Variable* a) {
    // Replaces a world that exists already. The old world and its fixed mesh go before the
    // generator is looked at, so with an empty generator the call returns -1 and the environment
    // is left without a world.
    ZOR* z = ActualScene;
    const int e = a[0].intValue;
    if (!creationNumber("createEnvPhysic", e)) return -1;
    TearDownEnvPhysic(z, e, true);
    if (PhysicGEN()->nFaces <= 0) return -1;
    resetBookkeeping(z, e);
    CObject3D* mesh = PhysicGEN()->pResObjet();
    storeFixedMesh(z, e, mesh);
    mesh->CalculateNormals(-1);
    mesh->CalculateSphereFaceOnCoef1();
    configureWorld(z, e, mesh, ENV_RESPONSE, ENV_FRICTION);
    return 0;
}

int script_create_env_physic_void(Variable* a) {
    ZOR* z = ActualScene;
    const int e = a[0].intValue;
    if (!creationNumber("createEnvPhysicVoid", e)) return -1;
    // false keeps a fixed mesh stored by an earlier world. It is not added to the new world, so
    // the bodies do not collide with it.
    TearDownEnvPhysic(z, e, false);
    resetBookkeeping(z, e);
    configureWorld(z, e, nullptr, 0, 0);
    return 0;
}

int script_create_env_physic_params(Variable* a) {
    ZOR* z = ActualScene;
    const int e = a[0].intValue;
    if (!creationNumber("createEnvPhysicParams", e)) return -1;
    if (PhysicGEN()->nFaces <= 0) return -1;
    // Unlike createEnvPhysic this keeps an existing world: the call returns 0 and the response and
    // friction passed have no effect.
    if (z->EnvPhysic[e]) return 0;
    resetBookkeeping(z, e);
    CObject3D* mesh = PhysicGEN()->pResObjet();
    storeFixedMesh(z, e, mesh);
    mesh->CalculateNormals(-1);
    mesh->CalculateSphereFaceOnCoef1();
    configureWorld(z, e, mesh, a[1].floatValue, a[2].floatValue);
    return 0;
}

int script_create_env_physic_wo_params(Variable* a) {
    ZOR* z = ActualScene;
    const int e = a[0].intValue, n = a[1].intValue;
    if (!creationNumber("createEnvPhysicWOParams", e)) return -1;
    if (!isWorld(z, n)) return -1;
    if (z->EnvPhysic[e]) return 0;
    resetBookkeeping(z, e);
    // The world gets its own duplicate, so the later placement of the fixed mesh does not move the
    // scene's object, nor does deleting it free that object.
    CObject3D* mesh = z->WorldObjects[n]->Duplicate2();
    storeFixedMesh(z, e, mesh);
    mesh->CalculateSphereFaceOnCoef1();
    configureWorld(z, e, mesh, a[2].floatValue, a[3].floatValue);
    return 0;
}

int script_delete_env_physic(Variable* a) {
    ZOR* z = ActualScene;
    if (!EnvWorld(z, a[0].intValue)) return ScriptRuntimeError("deleteEnvPhysic", NOT_INIT);
    TearDownEnvPhysic(z, a[0].intValue, true);
    return 0;
}

// ---------------------------------------------------------------- settings built-ins

int script_set_env_gravity(Variable* a) {
    if (CPhysic* w = worldArg(ActualScene, a)) w->SetGravity(a[1].floatValue);
    return 0;
}

float script_ydown_env_physic(Variable* a) {
    CPhysic* w = worldArg(ActualScene, a);
    // Without a world the answer is ten million, a value a script can tell from an ordinary floor
    // height.
    return w ? w->FloorLevel : 10000000.0f;
}

int script_set_env_params(Variable* a) {
    // Taken up when a mesh or plane is added; meshes already in a world keep the values they were
    // added with.
    ENV_RESPONSE = a[0].floatValue;
    ENV_FRICTION = a[1].floatValue;
    return 0;
}

int script_set_obj_params(Variable* a) {
    OBJ_RESPONSE = a[0].floatValue;
    OBJ_FRICTION = a[1].floatValue;
    return 0;
}

int script_set_approximation(Variable* a) {
    PHYSIC_APPROXIMATION = a[0].intValue != 0;
    return 0;
}

int script_enable_scale_time(Variable* a) {
    // Only 1 switches it on; other nonzero values switch it off, unlike setApproximation, where
    // any nonzero value counts as on.
    EnabledScaledTime = a[0].intValue == 1;
    return 0;
}

int script_set_scale_time_params(Variable* a) {
    SCALE_TIME_MUL = a[0].intValue;
    return 0;
}

int script_set_ortho_dimension_2d(Variable* a) {
    BUILD_ORHOBSP_2D = a[0].intValue != 0;
    return 0;
}

int script_set_ortho_limit(Variable* a) {
    DIM_ORTHOBSP = a[0].floatValue;
    return 0;
}

// ---------------------------------------------------------------- placement built-ins

int script_set_env_transformation_wo(Variable* a) {
    const char* fn = "setEnvTransformationWO";
    ZOR* z = ActualScene;
    int result;
    CObject3D* fixed = fixedMeshArg(z, a, fn, &result);
    if (result) return result;
    const int wo = a[1].intValue;
    if (!isWorld(z, wo)) {
        ScriptRuntimeError(fn, WORLD_OVER);
        return 0;
    }
    // The environment was created without a fixed mesh, so there is nothing to place and the
    // object followed stays as it was.
    if (!fixed) return 0;
    fixed->Coo = z->WorldObjects[wo]->Coo;
    fixed->Rot = z->WorldObjects[wo]->Rot;
    // Status 1 together with a followed object of 0 or more is what makes prepare compare this
    // mesh's placement at the next step.
    fixed->Status = 1;
    z->EnvTransformationWO[a[0].intValue] = wo;
    return 0;
}

int script_set_env_position(Variable* a) {
    int result;
    CObject3D* fixed = fixedMeshArg(ActualScene, a, "setEnvPosition", &result);
    if (!fixed) return result;
    fixed->Coo = vec(a[1].floatValue, a[2].floatValue, a[3].floatValue);
    fixed->Status = 1;
    return 0;
}

int script_set_env_rotation(Variable* a) {
    int result;
    CObject3D* fixed = fixedMeshArg(ActualScene, a, "setEnvRotation", &result);
    if (!fixed) return result;
    fixed->Rot = vec(a[1].floatValue, a[2].floatValue, a[3].floatValue);
    fixed->Status = 1;
    return 0;
}

int script_set_env_wo_position(Variable* a) { return placeEnvCopy(a, "setEnvWOPosition", true, true); }
int script_set_env_wo_rotation(Variable* a) { return placeEnvCopy(a, "setEnvWORotation", true, false); }
int script_set_env_add_position(Variable* a) { return placeEnvCopy(a, "setEnvAddPosition", false, true); }
int script_set_env_add_rotation(Variable* a) { return placeEnvCopy(a, "setEnvAddRotation", false, false); }

// ---------------------------------------------------------------- collision meshes

int script_add_obj_to_env_physic(Variable* a) {
    ZOR* z = ActualScene;
    CPhysic* w = worldArg(z, a);
    if (!w) return 0;
    const int n = a[1].intValue;
    if (!isWorld(z, n)) {
        ScriptRuntimeError("addObjToEnvPhysic", WORLD_OVER);
        return 0;
    }
    if (w->nMeshes >= CPhysic::MAX_MESHES) return 0;
    releaseCopy(z, z->PhysicEnvObjects[n]);
    CObject3D* o = z->WorldObjects[n];
    CObject3D* copy = o->Status != 0 ? o->Inverse2() : o->Duplicate2();
    copy->Coo = o->Coo;
    copy->Rot = o->Rot;
    if (addCopy(w, copy, ENV_RESPONSE, ENV_FRICTION) < 0) {
        DeleteSceneMesh(copy);
        return 0;
    }
    z->PhysicEnvObjects[n] = copy;
    return 0;
}

static int addAdded(Variable* a, const char* fn, float response) {
    ZOR* z = ActualScene;
    const int add = a[1].intValue;
    if (!isAdded(z, add)) {
        ScriptRuntimeError(fn, ADDED_OVER);
        return 0;
    }
    if (!EnvWorld(z, a[0].intValue)) return ScriptRuntimeError(fn, NOT_INIT);
    return addAddedCopy(z, a[0].intValue, add, z->AddedObjects[add], response, ENV_FRICTION);
}

int script_add_added_to_env_physic(Variable* a) { return addAdded(a, "addAddedToEnvPhysic", ENV_RESPONSE); }
int script_add_water_added_to_env_physic(Variable* a) {
    // The script's value goes in with its sign turned: 0.5 reaches AddMesh as -0.5.
    return addAdded(a, "addWaterAddedToEnvPhysic", -a[2].floatValue);
}

int script_add_added_impostors_to_env_physic(Variable* a) {
    const char* fn = "addAddedImpostorsToEnvPhysic";
    ZOR* z = ActualScene;
    const int add = a[1].intValue;
    if (!isAdded(z, add)) {
        ScriptRuntimeError(fn, ADDED_OVER);
        return 0;
    }
    if (!EnvWorld(z, a[0].intValue)) return ScriptRuntimeError(fn, NOT_INIT);
    // The index names another added object, whose mesh is used; add still gives the placement and
    // the slot.
    const int m = z->AddedObjects[add]->ImpostorIndex;
    if (!isAdded(z, m)) return 0;
    return addAddedCopy(z, a[0].intValue, add, z->AddedObjects[m], ENV_RESPONSE, ENV_FRICTION);
}

int script_add_clone_to_env_physic(Variable* a) {
    const char* fn = "addCloneToEnvPhysic";
    ZOR* z = ActualScene;
    const int c = a[1].intValue;
    CPhysic* w = EnvWorld(z, a[0].intValue);
    if (!w) return ScriptRuntimeError(fn, NOT_INIT);
    if (c < 0 || c >= PHYSIC_CLONES) return ScriptOverbounds(fn, c, PHYSIC_CLONES - 1);
    const InfoClone& r = z->Clones[c];
    // Only a prepared clone of type 2 gives a mesh, as its WO is then read as an added object's
    // number.
    if (c >= z->ClonesPrepared || r.Type != 2) return 0;
    const int s = r.WO;
    if (!isAdded(z, s)) {
        ScriptRuntimeError(fn, ADDED_OVER);
        return 0;
    }
    WaitEnvPhysic(z, a[0].intValue);
    if (w->nMeshes >= CPhysic::MAX_MESHES) return 0;
    // The copy goes into the slot of the clone's source, not one of the clone's own. A second
    // clone of the same source takes over the slot, and the first copy stays in its world until
    // that world is destroyed.
    releaseCopy(z, z->PhysicEnvAdded[s]);
    CObject3D* copy = z->AddedObjects[s]->Duplicate2();
    copy->Coo = r.Position;
    copy->Rot = r.Rotation;
    const int index = addCopy(w, copy, ENV_RESPONSE, ENV_FRICTION);
    if (index < 0) {
        DeleteSceneMesh(copy);
        return 0;
    }
    z->PhysicEnvAdded[s] = copy;
    z->PhysicEnvAddedMesh[s] = index;
    return 0;
}

// Takes o over from a caller that is done with it: deleted now if no world holds it, else parked
// until its world goes.
void RetireEnvMesh(ZOR* z, CObject3D* o) {
    if (const CPhysic* w = worldHoldingMesh(z, o)) retired().push_back({w, o});
    else DeleteSceneMesh(o);
}

static int addVoxel(Variable* a, const char* fn, bool direct) {
    ZOR* z = ActualScene;
    CPhysic* w = EnvWorld(z, a[0].intValue);
    if (!w || !z->VoxelMesh) return ScriptRuntimeError(fn, NOT_INIT);
    WaitEnvPhysic(z, a[0].intValue);
    if (w->nMeshes >= CPhysic::MAX_MESHES) return 0;
    releaseCopy(z, z->WaterVoxelMesh);
    CObject3D* copy = direct ? z->VoxelMesh : z->VoxelMesh->Duplicate2();
    // In the direct case this resets the placement of the scene's voxel object itself, not of a
    // duplicate.
    copy->Coo = vec(0, 0, 0);
    copy->Rot = vec(0, 0, 0);
    if (addCopy(w, copy, -a[1].floatValue, ENV_FRICTION) < 0) {
        // In the direct case the mesh is the scene's and must outlive the refused add.
        if (!direct) DeleteSceneMesh(copy);
        return 0;
    }
    z->WaterVoxelMesh = copy;
    return 0;
}

int script_add_water_voxel_to_env_physic(Variable* a) { return addVoxel(a, "addWaterVoxelToEnvPhysic", false); }
int script_add_water_voxel_direct_to_env_physic(Variable* a) {
    return addVoxel(a, "addWaterVoxelDirectToEnvPhysic", true);
}

int script_add_plane(Variable* a) {
    if (CPhysic* w = worldArg(ActualScene, a))
        w->AddPlan(a[1].floatValue, a[2].floatValue, a[3].floatValue, a[4].floatValue, ENV_RESPONSE, ENV_FRICTION);
    return 0;
}

int script_add_plane_water(Variable* a) {
    if (CPhysic* w = worldArg(ActualScene, a))
        w->AddPlanWater(a[1].floatValue, a[2].floatValue, a[3].floatValue, a[4].floatValue, a[5].floatValue,
                        ENV_FRICTION);
    return 0;
}

// The copy of added object argument 0, null when there is none (after every step it may be in
// is done).
static CObject3D* addedCopyArg(const Variable* a) {
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    if (!isAdded(z, add) || !z->PhysicEnvAdded[add]) return nullptr;
    CObject3D* copy = z->PhysicEnvAdded[add];
    if (const CPhysic* w = worldHoldingMesh(z, copy))
        for (int e = 0; e < PHYSIC_ENVIRONMENTS; e++)
            if (z->EnvPhysic[e] == w) WaitEnvPhysic(z, e);
    return copy;
}

int script_set_keys_added_env_physic(Variable* a) {
    CObject3D* copy = addedCopyArg(a);
    const int k1 = a[1].intValue, k2 = a[2].intValue;
    // Keys the copy does not have would be read past its key table.
    if (!copy || k1 < 0 || k2 < 0 || k1 >= copy->nKeys || k2 >= copy->nKeys) return 0;
    // The bounds test above also turns away a copy without keys, where nKeys is 0, so Rare is only
    // reached for a keyed copy.
    copy->Rare->KeyA = k1;
    copy->Rare->KeyB = k2;
    copy->Rare->KeyT = a[3].floatValue;
    return 0;
}

int script_set_position_rotation_added_env_physic(Variable* a) {
    if (CObject3D* copy = addedCopyArg(a)) {
        copy->Coo = argVector(a[1]);
        copy->Rot = argVector(a[2]);
    }
    return 0;
}

int script_get_added_index_collision_mesh(Variable* a) {
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    if (!isAdded(z, add)) {
        ScriptRuntimeError("getAddedIndexCollisionMesh", ADDED_OVER);
        return 0;
    }
    // 0 is also the index of a world's first mesh, so a script cannot tell that from an object
    // without a copy by this result alone.
    return z->PhysicEnvAdded[add] ? z->PhysicEnvAddedMesh[add] : 0;
}

int script_is_any_particles_colliding_mesh(Variable* a) {
    CPhysic* w = worldArg(ActualScene, a);
    if (!w) return ScriptRuntimeError("isAnyParticlesCollidingMesh", NOT_INIT);
    const int m = a[1].intValue;
    // The index is tested against the current mesh count before the hit record is read; an unknown
    // mesh simply reports no hit.
    if (m < 0 || m >= w->nMeshes || !w->MeshHits[m].Hit) return 0;
    const MESH_HITS& h = w->MeshHits[m];
    // The corners of the hit box are written only where the script passed an array, which needs
    // room for three floats.
    if (a[2].floatData) {
        a[2].floatData[0] = h.Min.x;
        a[2].floatData[1] = h.Min.y;
        a[2].floatData[2] = h.Min.z;
    }
    if (a[3].floatData) {
        a[3].floatData[0] = h.Max.x;
        a[3].floatData[1] = h.Max.y;
        a[3].floatData[2] = h.Max.z;
    }
    // The hits per iteration, at least 1 once anything hit: 25 hits over 10 iterations give 2, and
    // 3 hits over 10 would round down to 0 but give 1. An iteration count of 0 is taken as 1.
    return std::max(1, h.Count / (h.Iter != 0 ? h.Iter : 1));
}

// ---------------------------------------------------------------- steps

int script_calculate_env_physic(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue;
    CPhysic* w = worldArg(z, a);
    if (!w) return 0;
    MeshPlacement table[CPhysic::MAX_MESHES];
    prepare(z, env, w, table);
    if (PHYSIC_FULL_PROCESSING) subSteps(z, env, w, a[1].floatValue, table);
    else plainStep(z, env, w, a[1].floatValue, true);
    // The matrices are copied after FixProps, when the step no longer changes the bodies.
    w->FixProps();
    bodyCopy(z, env);
    w->Ready.store(true, std::memory_order_release);
    return 0;
}

int script_calculate_threaded_env_physic(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue;
    CPhysic* w = worldArg(z, a);
    if (!w) return 0;
    PhysicCalcJob* job = new PhysicCalcJob{env, a[1].floatValue, z};
    w->FixProps();
    // Lowered before the thread starts; done later, it could overwrite the worker's own true and
    // leave the next wait blocked.
    w->Ready.store(false, std::memory_order_relaxed);
    try {
        // The wait in worldArg has erased the previous worker of this world. That is needed,
        // because assigning to a thread that is still joinable ends the program.
        workers()[w] = std::thread(stepWorker, job);
    } catch (const std::system_error&) {
        // No thread could be started: the step is skipped, and the flag goes back up so that later
        // waits return.
        w->Ready.store(true, std::memory_order_release);
        delete job;
    }
    return 0;
}

int script_wait_threaded_env_physic(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue;
    // Has to be read before worldArg, whose wait removes the worker's entry. It tells whether a
    // threaded step was still to be collected, and so whether the collision function is due.
    const bool stepped = env >= 0 && env < PHYSIC_ENVIRONMENTS && workers().count(EnvWorld(z, env));
    CPhysic* w = worldArg(z, a);
    if (!w) return 0;
    if (stepped) collisionFunction(z, env);
    w->FixProps();
    bodyCopy(z, a[0].intValue);
    return 0;
}

int script_set_collision_function_env_physic(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue;
    if (env < 0 || env >= PHYSIC_ENVIRONMENTS) return 0;
    WaitEnvPhysic(z, env);
    // A name not found in the program stores null, which has the same effect as unsetting the
    // function. The wait before it keeps the change clear of a step in progress.
    z->EnvCollisionFunction[env] = userFunction(a[1].text);
    return 0;
}

int script_unset_collision_function_env_physic(Variable* a) {
    ZOR* z = ActualScene;
    const int env = a[0].intValue;
    if (env < 0 || env >= PHYSIC_ENVIRONMENTS) return 0;
    WaitEnvPhysic(z, env);
    z->EnvCollisionFunction[env] = nullptr;
    return 0;
}

int script_set_single_thread_physic(Variable* a) {
    PhysicMultithreadToggle.store(a[0].intValue != 1 ? 1 : 0);
    return 0;
}

int script_set_full_processing_physic(Variable* a) {
    PHYSIC_FULL_PROCESSING = a[0].intValue == 1;
    return 0;
}
