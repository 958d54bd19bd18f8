// Recording the scene into the keyframe tracks, reading a frame back, and playback: the clock,
// the script step and the blending of objects, bone poses, morphs and the camera.
#include "animation/keyframes.h"

#include "core/framestate.h"
#include "core/log.h"
#include "mesh/object3d.h"
#include "mesh/physicobject.h"
#include "mesh/vecops.h"
#include "scene/placement.h"
#include "scene/zor.h"
#include "script/runtime_error.h"

#include <cmath>
#include <cstring>

namespace {

CVector Lerp(const CVector& a, const CVector& b, float t) {
    return vmake(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Frames past 8,191 have no tag.
int Tag(const anim_class* a, int f) { return f >= 0 && f < ANIM_SLOTS ? a->frameTags[f] : 0; }

// A frame the record's tracks hold.
bool InRange(const anim_class* a, int f) { return a && a->active && a->cameraKeys && f >= 0 && f <= a->nbFrames; }

// Keys are refused while ANIM is set, so running playback cannot write its blended placements over
// the keys it is reading.
bool Recording(const anim_class& a, int f) { return a.active && !ANIM && f >= 0 && f <= a.nbFrames; }

// Rebuilds the matrix from the identity each time, so nothing builds up from one frame to the
// next.
void PlaceWorld(CObject3D* o) {
    o->MatrixObj.Id();
    o->MatrixObj.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    o->MatrixObj.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
}

// Blends frames a and b of the scene's objects and camera (the players' placing step).
void PlaceFrame(ZOR* z, anim_class* an, int a, int b, float t) {
    // Objects driven by physics are passed over, as the keys would otherwise overwrite their
    // simulated placement. An added object that is not animated still gets its matrix rebuilt from
    // its present Coo and Rot.
    if (z->KeyframeSuspend) return;
    if (TAG_ANIM_CAMERA) InterpolationAnimationCamera(z, an, a, b, t);
    for (int i = 0; i < z->NbWorldObjects; i++) {
        CObject3D* o = z->WorldObjects[i];
        if (o && z->WorldAnimated[i] && !o->Rare->InPhysics) InterpolationAnimationWorldObject(z, an, i, a, b, t);
    }
    for (int i = 0; i < z->NbAddedObjects; i++) {
        CObject3D* o = z->AddedObjects[i];
        if (!o || z->AddedPhysicSlot[i] >= 0) continue;
        if (z->AddedAnimated[i]) InterpolationAnimationWorldObjectAdded(z, an, i, a, b, t);
        else PlaceWorld(o);
    }
}

// The clock's step: forward by the frame time, or straight to the next frame after a tagged one.
void Advance(anim_class* an) {
    // At speed 25, a frame time of 20 moves the clock by 20 * 0.001 * 25 = 0.5 frame. If the clock
    // is 12.3, frame 12 is tagged and the tag of 13 is not 1, the clock jumps to 13.0 whatever the
    // frame time.
    an->key = (int)truncf(ANIM_DT);
    if (!Tag(an, an->key) || Tag(an, an->key + 1) == 1) ANIM_DT += LEVELEDIT_TIME_DT * 0.001f * (float)an->speed;
    else ANIM_DT = (float)(an->key + 1);
}

void PanelItem(int item, int value) {
    if (SetAnimationPanelItem) SetAnimationPanelItem(item, value, -1);
}

}  // namespace

// ---------------------------------------------------------------------------- recording

void ANIM_SetKey(int f) {
    // Records the placement of all objects at f. Poses, morphs and the camera have their own
    // functions and keep their keys here.
    anim_class& a = Anim;
    ZOR& z = Scene;
    if (!Recording(a, f)) return;
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) {
            a.positionKeys[i][f] = z.WorldObjects[i]->Coo;
            a.rotationKeys[i][f] = z.WorldObjects[i]->Rot;
        }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        a.positionAddedKeys[i][f] = o->Coo;
        // The angles are stored as a quaternion and the Euler key is zeroed, because blending
        // multiplies the two rotations.
        a.rotationAddedKeys[i][f] = vmake(0, 0, 0);
        CQuaternion q;
        q.Id();
        q.SetEuler(o->Rot.x, o->Rot.y, o->Rot.z);
        a.quaternionAddedKeys[i][f] = q;
    }
}

void ANIM_SetKeyKey(int f) {
    anim_class& a = Anim;
    ZOR& z = Scene;
    // The index is checked against the world objects whatever TOGGLE_ADDED says, since pose keys
    // exist for them alone. The key number is stored as a float so that frames between two keys
    // can hold fractions.
    int s = z.CurrentWorldObject;
    if (!Recording(a, f) || s < 0 || s >= z.NbWorldObjects || !z.WorldObjects[s]) return;
    a.poseKeys[s][f] = (float)KEYFRAMER_KEYNUM;
}

// The counterpart of ANIM_SetKeyKey for added objects: the same selection index is checked against
// their list here.
void ANIM_SetMorphKey(int f) {
    anim_class& a = Anim;
    ZOR& z = Scene;
    int s = z.CurrentWorldObject;
    if (!Recording(a, f) || s < 0 || s >= z.NbAddedObjects || !z.AddedObjects[s]) return;
    a.morphKeys[s][f] = (float)z.AddedObjects[s]->Rare->KeySelected;
}

void ANIM_SetCameraKey(int f) {
    anim_class& a = Anim;
    if (!Recording(a, f)) return;
    a.zoomKeys[f] = Scene.ViewDistance;
    a.cameraKeys[f] = Camera;
    a.targetKeys[f] = Target;
    a.decalKeys[f] = Decalage;
}

// Leaves the camera and decal keys of f alone, so the target and distance can be changed under an
// existing camera path.
void ANIM_SetTargetKey(int f) {
    anim_class& a = Anim;
    if (!Recording(a, f)) return;
    a.zoomKeys[f] = Scene.ViewDistance;
    a.targetKeys[f] = Target;
}

// ---------------------------------------------------------------------------- reading

void ANIM_GetKey(int f) {
    // Does nothing while ANIM is set, so code that ends playback must clear ANIM before calling
    // it.
    anim_class& a = Anim;
    ZOR& z = Scene;
    if (!a.active || ANIM) return;
    // A negative frame stands for the start state. It restores Coo and Rot only, leaving the
    // camera, poses and matrices as they are.
    if (f < 0) {
        for (int i = 0; i < z.NbWorldObjects; i++)
            if (z.WorldObjects[i]) {
                z.WorldObjects[i]->Coo = a.startPosition[i];
                z.WorldObjects[i]->Rot = a.startRotation[i];
            }
        for (int i = 0; i < z.NbAddedObjects; i++)
            if (z.AddedObjects[i]) {
                z.AddedObjects[i]->Coo = a.startPositionAdded[i];
                z.AddedObjects[i]->Rot = a.startRotationAdded[i];
            }
        return;
    }
    if (f > a.nbFrames) return;
    if (TAG_ANIM_CAMERA) {
        Camera = a.cameraKeys[f];
        Target = a.targetKeys[f];
        Decalage = a.decalKeys[f];
        z.ViewDistance = a.zoomKeys[f];
    }
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        o->Coo = a.positionKeys[i][f];
        o->Rot = a.rotationKeys[i][f];
        if (z.WorldTrees[i]) {
            // The pose is not blended here: a key of 3.7 shows pose 3. KEYFRAMER_KEYNUM follows
            // the selected object, so a later ANIM_SetKeyKey records the pose on show.
            int k = (int)truncf(a.poseKeys[i][f]);
            z.WorldTrees[i]->ReadKey(k);
            if (i == z.CurrentWorldObject) KEYFRAMER_KEYNUM = k;
        }
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        o->Coo = a.positionAddedKeys[i][f];
        o->Rot = a.rotationAddedKeys[i][f];
        // The tracks hold the turn as a quaternion, while recording reads o->Rot, so it is
        // converted back to Euler angles before the matrix is built from them.
        CMatrix q;
        q.Id();
        q.Mq(a.quaternionAddedKeys[i][f]);
        ConvertMatrixToEulers(q, o);
        o->Placed = 512;
        CMatrix r, tr;
        r.Id();
        r.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
        tr.Id();
        tr.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
        o->MatrixObj = r * tr;
    }
}

// ---------------------------------------------------------------------------- blending

void InterpolationAnimationWorldObject(ZOR* z, anim_class* an, int i, int a, int b, float t) {
    // Both frames must lie in the tracks, and t is the position between them. Callers pass b
    // already wrapped, so b may be smaller than a when an animation loops.
    if (!InRange(an, a) || !InRange(an, b) || i < 0 || i >= SCENE_OBJECTS || !z->WorldObjects[i]) return;
    CObject3D* o = z->WorldObjects[i];
    // A tagged frame holds its own position and rotation instead of gliding towards b.
    if (Tag(an, a)) {
        o->Coo = vadd(an->positionKeys[i][a], GlobalCoo);
        o->Rot = vadd(an->rotationKeys[i][a], GlobalRot);
        return;
    }
    o->Coo = vadd(Lerp(an->positionKeys[i][a], an->positionKeys[i][b], t), GlobalCoo);
    o->Rot = vadd(Lerp(an->rotationKeys[i][a], an->rotationKeys[i][b], t), GlobalRot);
    PlaceWorld(o);
    CTree* tree = z->WorldTrees[i];
    if (!tree) return;
    float ka = an->poseKeys[i][a], kb = an->poseKeys[i][b];
    // Written as a negated range test so that a NaN key is refused too, before it is converted to
    // an integer.
    if (!(ka >= 0 && ka < NODE_KEYS && kb >= 0 && kb < NODE_KEYS)) return;
    int ia = (int)truncf(ka), ib = (int)truncf(kb);
    // Poses at most one key apart are blended: from 5 to 4 at t = 0.25, k is 4.75, so keys 4 and 5
    // are mixed with weight 0.75. For keys further apart, such as 4 and 9, the weight stays 0
    // instead of running through the poses between them.
    if (ib >= ia - 1 && ib <= ia + 1) {
        float k = ka + (kb - ka) * t;
        int base = (int)truncf(k);
        // Key 1023 has no next key: it is shown as it is.
        if (base + 1 < NODE_KEYS) tree->InterpolateKeys(base, base + 1, k - (float)base);
        else tree->InterpolateKeys(base, base, 0);
    } else {
        tree->InterpolateKeys(ia, ib, 0);
    }
}

void InterpolationAnimationWorldObjectAdded(ZOR* z, anim_class* an, int i, int a, int b, float t) {
    if (!InRange(an, a) || !InRange(an, b) || i < 0 || i >= SCENE_OBJECTS || !z->AddedObjects[i]) return;
    CObject3D* o = z->AddedObjects[i];
    const bool tagged = Tag(an, a) != 0;
    CQuaternion q;
    // In this mode only the position comes from the keys. The keyed rotations are not read: q is
    // the identity and o->Rot keeps the value it had, plus GlobalRot.
    if (z->AddedAnimated[i] == 111) {
        o->Coo = tagged ? an->positionAddedKeys[i][a] : Lerp(an->positionAddedKeys[i][a], an->positionAddedKeys[i][b], t);
        q.Id();
    } else {
        if (tagged) {
            o->Coo = an->positionAddedKeys[i][a];
            o->Rot = an->rotationAddedKeys[i][a];
        } else {
            o->Coo = Lerp(an->positionAddedKeys[i][a], an->positionAddedKeys[i][b], t);
            o->Rot = Lerp(an->rotationAddedKeys[i][a], an->rotationAddedKeys[i][b], t);
        }
        q.Slerp(&an->quaternionAddedKeys[i][a], &an->quaternionAddedKeys[i][b], t);
    }
    o->Coo = vadd(o->Coo, GlobalCoo);
    o->Rot = vadd(o->Rot, GlobalRot);
    o->Placed = 512;
    // The Euler rotation and the quaternion are multiplied, so a turn must be held by only one of
    // the two tracks. Keys written by ANIM_SetKey have zero angles, which leaves R to GlobalRot.
    CMatrix R, Q;
    R.Id();
    R.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    Q.Id();
    Q.Mq(q);
    o->MatrixObj = R * Q;
    o->MatrixObj.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    const int n = o->nKeys;
    // The players clear Morphed at the start of each step, so a value set since then keeps the
    // morph track from replacing that shape.
    if (n > 0 && !tagged && o->Rare->Morphed == 0) {
        float ma = an->morphKeys[i][a], mb = an->morphKeys[i][b];
        if (!(ma >= 0 && ma < n && mb >= 0 && mb < n)) return;
        int ia = (int)truncf(ma), ib = (int)truncf(mb);
        // Neighbouring morph keys are blended through their fractional value. Distant ones are
        // mixed directly: from 2 to 6 at t = 0.5 the shape is half of each, and keys 3 to 5 do not
        // appear.
        if (ib >= ia - 1 && ib <= ia + 1) {
            float m = ma + (mb - ma) * t;
            int base = (int)truncf(m);
            // The last morph key has no next one.
            DoMorphAdded(z, i, base, base + 1 < n ? base + 1 : base, m - (float)base);
        } else {
            DoMorphAdded(z, i, ia, ib, t);
        }
    }
}

// Camera, Target and Decalage are globals shared by both players, while the distance is written to
// the scene passed in.
void InterpolationAnimationCamera(ZOR* z, anim_class* an, int a, int b, float t) {
    if (!InRange(an, a) || !InRange(an, b)) return;
    if (Tag(an, a)) {
        Camera = an->cameraKeys[a];
        Target = an->targetKeys[a];
        Decalage = an->decalKeys[a];
    } else {
        Camera = Lerp(an->cameraKeys[a], an->cameraKeys[b], t);
        Target = Lerp(an->targetKeys[a], an->targetKeys[b], t);
        Decalage = Lerp(an->decalKeys[a], an->decalKeys[b], t);
    }
    z->ViewDistance = an->zoomKeys[a] + (an->zoomKeys[b] - an->zoomKeys[a]) * t;
}

// ---------------------------------------------------------------------------- script motion

void ANIM_Precalc() {
    // Runs the scene script over the animation with a fixed frame time and records the physics
    // bodies into the added objects' tracks, replacing the keys there. Afterwards the scene is
    // back at its start state with the clock's keys at 0.
    anim_class& a = Anim;
    ZOR& z = Scene;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        // Objects named TAG or NAV are hidden during the run; the loop after it makes every slot
        // visible again.
        z.AddedVisible[i] = o && (strcmp(o->Name, "TAG") == 0 || strcmp(o->Name, "NAV") == 0) ? 0 : 1;
        z.AddedAnimated[i] = 1;
    }
    for (int i = 0; i < z.NbWorldObjects; i++) z.WorldVisible[i] = 1;
    ANIM_DT = 0;
    ANIM = 0;
    z.PlayState = 0;
    StartScriptAnim();
    // Objects and bodies are both put back to the start state, after the script's opening run, so
    // that the recording begins from there. Moving the objects alone would leave the bodies where
    // they were.
    if (a.nbFrames > 0 && z.NbAddedObjects > 0) {
        for (int i = 0; i < z.NbAddedObjects; i++) {
            CObject3D* o = z.AddedObjects[i];
            if (!o) continue;
            o->Coo = a.startPositionAdded[i];
            o->Rot = a.startRotationAdded[i];
            CPhysicObject* body = z.AddedPhysicBodies[i];
            if (body) {
                body->Position = a.startPositionAdded[i];
                body->Q.Id();
                body->Q.SetEuler(a.startRotationAdded[i].x, a.startRotationAdded[i].y, a.startRotationAdded[i].z);
            }
        }
    }
    if (a.active) {
        for (int f = 0; f < a.nbFrames; f++) {
            for (int i = 0; i < z.NbAddedObjects; i++) {
                CObject3D* o = z.AddedObjects[i];
                CPhysicObject* body = z.AddedPhysicBodies[i];
                // A moved object without a body has nothing to record.
                if (!o || o->Placed == 0 || !body) continue;
                // The state is recorded before the script step, so frame 1 holds the result of the
                // first step.
                a.positionAddedKeys[i][f] = body->Position;
                a.quaternionAddedKeys[i][f] = body->Q;
                a.rotationAddedKeys[i][f] = vmake(0, 0, 0);
            }
            // One pass must last exactly one frame: speed 25 gives 40, which Advance would turn
            // into a step of 1. A speed of 0 counts as 10, which avoids dividing by zero.
            LEVELEDIT_TIME_DT = 1000.0f / (float)(a.speed ? a.speed : 10);
            PlayScriptAnim();
        }
    }
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) z.AddedObjects[i]->Placed = 0;
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.AddedVisible[i] = 1;
        z.WorldVisible[i] = 1;
        z.AddedAnimated[i] = 1;
    }
    // The same closing order as at the end of ANIM_Play: the starting script slot is loaded before
    // the script is stopped, and the start placement is restored last.
    z.resetClones();
    ChangePanelScriptOptions(SCRIPT_CHECK_START);
    StopScriptAnim(1);
    PanelItem(3, 0);
    PanelItem(4, 0);
    a.prevKey = 0;
    a.key = 0;
    ANIM_GetKey(-1);
}

// ---------------------------------------------------------------------------- players

void ANIM_Play() {
    // One step of the editor's player: script first, then the clock, then the placing of objects
    // and camera. The script therefore acts on the scene before the keys of the new frame are
    // blended in.
    anim_class& a = Anim;
    ZOR& z = Scene;
    if (ANIM) QuickChangePanelScriptOptions(SCRIPT_CHECK_START);
    EYE_TYPE_VR = 0;
    z.SetFrame();
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) z.AddedObjects[i]->Rare->Morphed = 0;
    // A pending run-time error ends the step before the clock moves.
    if (TAG_ANIM_EXECUTESCRIPT) {
        if (!SCRIPT_RUNTIME_ERROR.load()) PlayScriptAnim();
        if (SCRIPT_RUNTIME_ERROR.load()) return;
    }
    GlobalCoo = vmake(0, 0, 0);
    GlobalRot = vmake(0, 0, 0);
    if (a.active) {
        Advance(&a);
        // Frames run from 0 to nbFrames, so a full turn has nbFrames + 1 of them. With nbFrames =
        // 99, a clock of 100.5 ends a single play, or becomes 0.5 when looping, keeping the
        // fraction so that the motion does not jerk.
        const int N = a.nbFrames + 1;
        if (ANIM_DT > (float)N && (TAG_ANIM_SINGLE == 1 || SAVE_ANIM_DIRECTX_RENDERING)) {
            if (TAG_ANIM_EXECUTESCRIPT) {
                ChangePanelScriptOptions(SCRIPT_CHECK_START);
                StopScriptAnim(1);
            }
            // ANIM has to be 0 before ANIM_GetKey(-1), which otherwise returns without restoring
            // the start placement.
            ANIM_DT = 0;
            ANIM = 0;
            z.PlayState = 0;
            PanelItem(15, 0);
            PanelItem(3, 0);
            PanelItem(4, 0);
            a.prevKey = 0;
            a.key = 0;
            ANIM_GetKey(-1);
        } else {
            if (ANIM_DT > (float)N) {
                ANIM_DT -= (float)N;
                a.loop++;
            }
            // The last frame blends towards frame 0: with N = 100, fa = 99 gives fb = 0. The
            // remainder also brings a clock of exactly N, which the tests above let through, back
            // to frame 0.
            const int fa = (int)truncf(ANIM_DT) % N, fb = (fa + 1) % N;
            PanelItem(3, fa);
            PlaceFrame(&z, &a, fa, fb, ANIM_DT - truncf(ANIM_DT));
        }
    }
    // Undoes the slot change made at the top of the step. When playback has just ended, ANIM is 0
    // and the starting slot stays loaded.
    if (ANIM) QuickChangePanelScriptOptions(SCRIPT_CHECK_ACTUAL);
}

// Plays the record of ActualScene without running a script or touching the panel. It returns 1
// once a single play is over and leaves the clock and the start placement to the caller; a scene
// without an active record returns 0. ANIM_DT is the same clock that ANIM_Play uses.
int ANIM_PlayActual() {
    ZOR* z = ActualScene;
    anim_class* a = z->AnimContainer;
    GlobalCoo = vmake(0, 0, 0);
    GlobalRot = vmake(0, 0, 0);
    z->SetFrame();
    for (int i = 0; i < z->NbAddedObjects; i++)
        if (z->AddedObjects[i]) z->AddedObjects[i]->Rare->Morphed = 0;
    if (!a || !a->active) return 0;
    Advance(a);
    // A single play ends as soon as the clock passes the last frame, so that frame is not blended
    // towards frame 0. With nbFrames = 99, a clock of 99.2 returns 1 here, while ANIM_Play goes on
    // until it exceeds 100.
    if (ANIM_DT > (float)a->nbFrames && TAG_ANIM_SINGLE == 1) return 1;
    const int N = a->nbFrames + 1;
    if (ANIM_DT > (float)N) {
        ANIM_DT -= (float)N;
        a->loop++;
    }
    const int fa = (int)truncf(ANIM_DT) % N, fb = (fa + 1) % N;
    PlaceFrame(z, a, fa, fb, ANIM_DT - truncf(ANIM_DT));
    return 0;
}
