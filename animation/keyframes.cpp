// The keyframe record of the edited scene: sizing to a frame count, resets, the camera orbit and
// the adoption of an animation read with a scene.
#include "animation/keyframes.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "core/zerotable.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "script/program.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

float ANIM_DT = 0;
int TAG_ANIM_SINGLE = 1;
int TAG_ANIM_EXECUTESCRIPT = 1;
int TAG_ANIM_CAMERA = 0;
CVector GlobalCoo = {0, 0, 0}, GlobalRot = {0, 0, 0};
int anbwo = 0, anbwoadd = 0;

// Prints which call was made and aborts. As the default target of the script hooks it ends the
// program with a message where a null pointer would be called; a host replaces the hooks before
// running scripts.
[[noreturn]] static void NoEditor(const char* what) {
    fprintf(stderr, "animation: %s needs the editor's script runs, which are not linked\n", what);
    abort();
}
static void NoPlay() { NoEditor("PlayScriptAnim"); }
static void NoStart() { NoEditor("StartScriptAnim"); }
static void NoStop(int) { NoEditor("StopScriptAnim"); }
static void NoSlot(int) {}

void (*PlayScriptAnim)() = NoPlay;
void (*StartScriptAnim)() = NoStart;
void (*StopScriptAnim)(int) = NoStop;
// Without the editor there is no script editor whose slot could change.
void (*ChangePanelScriptOptions)(int) = NoSlot;
void (*QuickChangePanelScriptOptions)(int) = NoSlot;
int SCRIPT_CHECK_START = 0, SCRIPT_CHECK_ACTUAL = 0;
// Null until a panel is attached, so it has to be tested before a call, as SetAnimUpdate does.
void (*SetAnimationPanelItem)(int, int, int) = nullptr;
static void NoMorph(ZOR*, int, int, int, float) {
    fprintf(stderr, "animation: DoMorphAdded needs the script library, which is not linked\n");
    abort();
}
void (*DoMorphAdded)(ZOR*, int, int, int, float) = NoMorph;
Program* AnimProg = nullptr;
int init_anim_prog = 0;
// SetAnimUpdate releases and deletes these programs, so a pointer stored here must come from new
// and have no other owner.
Program* AnimProgCheck[4] = {nullptr, nullptr, nullptr, nullptr};
int init_anim_prog_check[4] = {0, 0, 0, 0};
ZeroedArray<char[SCRIPT_TEXT_SIZE]> Text_comment;
ZeroedArray<char[SCRIPT_TEXT_SIZE]> Text_script_anim;
ZeroedArray<char[4][SCRIPT_TEXT_SIZE]> Text_script_anim_stack;
CList<CVector> SHAPING;

namespace {

template <class T>
void Release(T*& p) {
    delete[] p;
    p = nullptr;
}

// Forgets the tracks without freeing them. Where the memory is to be freed, ANIM_ReleaseTracks has
// to run first, while the pointers are still there.
void NullTracks(anim_class* a) {
    a->zoomKeys = nullptr;
    a->cameraKeys = a->targetKeys = a->decalKeys = nullptr;
    for (int i = 0; i < ANIM_SLOTS; i++) {
        a->positionKeys[i] = a->rotationKeys[i] = a->positionAddedKeys[i] = a->rotationAddedKeys[i] = nullptr;
        a->quaternionAddedKeys[i] = nullptr;
        a->poseKeys[i] = a->morphKeys[i] = nullptr;
    }
    for (int k = 0; k < ANIM_TRACK_KINDS; k++) {
        a->trackBlocks[k] = nullptr;
        a->trackBlockBytes[k] = 0;
    }
}

// Both ends are included, so the camera tracks need at least to + 1 keys.
void FillCamera(anim_class* a, int from, int to) {
    for (int f = from; f <= to; f++) {
        a->cameraKeys[f] = a->startCamera;
        a->targetKeys[f] = a->startTarget;
        a->decalKeys[f] = a->startDecal;
        a->zoomKeys[f] = a->startZoom;
    }
}

// The angles and distance must be set before SetCamera, which derives Camera from them. SetCamera
// reads the global Scene, so z has to be that scene for the new values to count.
void CameraReset(anim_class* a, ZOR* z) {
    Decalage = vmake(0, 0, 0);
    z->ViewAngleA = 512;
    z->ViewAngleB = -128;
    z->ViewDistance = 15;
    Target = vmake(0, 0, 0);
    SetCamera();
    a->startCamera = Camera;
    a->startTarget = Target;
}

// The record emptied as the three kills do, the tracks released or not.
void Reset(anim_class* a, ZOR* z, bool release, bool restoreObjects) {
    memset(a->frameTags, 0, sizeof(a->frameTags));
    a->active = 0;
    a->key = 0;
    // A record's tracks are released whenever they exist (not only while nbFrames is above 0).
    if (release) ANIM_ReleaseTracks(a);
    NullTracks(a);
    CameraReset(a, z);
    if (restoreObjects) {
        for (int i = 0; i < z->NbWorldObjects; i++)
            if (z->WorldObjects[i]) {
                z->WorldObjects[i]->Coo = a->startPosition[i];
                z->WorldObjects[i]->Rot = a->startRotation[i];
            }
        for (int i = 0; i < z->NbAddedObjects; i++)
            if (z->AddedObjects[i]) {
                z->AddedObjects[i]->Coo = a->startPositionAdded[i];
                z->AddedObjects[i]->Rot = a->startRotationAdded[i];
            }
    }
    a->frame = a->nbFrames = a->key = a->prevKey = 0;
    a->speed = 10;
}

// dst must hold SCRIPT_TEXT_SIZE bytes; longer text is cut to one less plus the terminator, and a
// null source gives an empty string. The "%s" format keeps percent signs in a script from being
// read as format codes.
void CopyText(char* dst, const char* src) {
    if (!src) {
        dst[0] = 0;
        return;
    }
    snprintf(dst, SCRIPT_TEXT_SIZE, "%s", src);
}

}  // namespace

// Takes the present camera globals and object placements as the start state. An empty object slot
// keeps the start values it had.
void ANIM_CaptureStart(anim_class* a, ZOR* z) {
    a->startCamera = Camera;
    a->startTarget = Target;
    a->startDecal = Decalage;
    a->startZoom = z->ViewDistance;
    for (int i = 0; i < z->NbWorldObjects; i++)
        if (z->WorldObjects[i]) {
            a->startPosition[i] = z->WorldObjects[i]->Coo;
            a->startRotation[i] = z->WorldObjects[i]->Rot;
        }
    for (int i = 0; i < z->NbAddedObjects; i++)
        if (z->AddedObjects[i]) {
            a->startPositionAdded[i] = z->AddedObjects[i]->Coo;
            a->startRotationAdded[i] = z->AddedObjects[i]->Rot;
        }
}

// Overwrites the track pointers without freeing anything, so it belongs before the first
// allocation; a record that owns tracks goes through ANIM_Kill or ANIM_KillReset.
void ANIM_Init() {
    anim_class& a = Anim;
    a.key = a.prevKey = a.active = a.loop = a.nbFrames = 0;
    memset(a.frameTags, 0, sizeof(a.frameTags));
    a.speed = 10;
    a.zoomKeys = nullptr;
    a.cameraKeys = a.targetKeys = a.decalKeys = nullptr;
    for (int i = 0; i < ANIM_SLOTS; i++) {
        a.positionKeys[i] = a.rotationKeys[i] = a.positionAddedKeys[i] = a.rotationAddedKeys[i] = nullptr;
        a.quaternionAddedKeys[i] = nullptr;
    }
    for (int k = 0; k < ANIM_TRACK_KINDS; k++) {
        a.trackBlocks[k] = nullptr;
        a.trackBlockBytes[k] = 0;
    }
}

// n is the last frame, not the number of keys: n = 100 needs 101 keys, for frames 0 to 100. An
// inactive record is allocated and filled from the start state, an active one is resized with its
// keys kept, and 0 drops the tracks. Negative values are ignored.
void ANIM_SetNbFrames(int n) {
    anim_class& a = Anim;
    ZOR& z = Scene;
    if (n < 0) return;
    // Only an inactive record captures the scene; resizing an active one must not replace its
    // start state with whatever pose is shown now.
    if (a.active == 0) ANIM_CaptureStart(&a, &z);
    if (n == 0) {
        ANIM_ReleaseTracks(&a);
        a.active = 0;
        a.frame = 0;
        return;
    }
    if (a.active == 0) {
        a.active = 1;
        ANIM_AllocateTracks(&a, n + 1);
        // Fills the slots that have objects in the scene. Rotations of added objects go into the
        // Euler keys here, with the quaternion keys at identity.
        for (int f = 0; f <= n; f++) {
            for (int i = 0; i < z.NbWorldObjects; i++) {
                a.positionKeys[i][f] = a.startPosition[i];
                a.rotationKeys[i][f] = a.startRotation[i];
                a.poseKeys[i][f] = 0;
            }
            for (int i = 0; i < z.NbAddedObjects; i++) {
                a.positionAddedKeys[i][f] = a.startPositionAdded[i];
                a.rotationAddedKeys[i][f] = a.startRotationAdded[i];
                a.quaternionAddedKeys[i][f].Id();
                a.morphKeys[i][f] = 0;
            }
        }
        FillCamera(&a, 0, n);
    } else {
        // The old last frame; the function ends by setting frame and nbFrames to the same value.
        const int o = a.frame;
        std::unique_ptr<anim_class> held(new anim_class());  // 860 KB: not on the stack
        anim_class& old = *held;
        // The old blocks have to outlive the copies below, so they are held in old and released at
        // the end.
        ANIM_MoveTracks(&old, &a);
        ANIM_AllocateTracks(&a, n + 1);
        // Going from 100 to 60 keeps frames 0 to 60, going from 100 to 150 keeps 0 to 100.
        const int copy = n < o ? n : o;
        // Copies copy + 1 keys because frame 0 counts too; a track the old record did not have is
        // skipped.
        auto keep = [copy](auto* dst, const auto* src) {
            if (src) std::copy(src, src + copy + 1, dst);
        };
        keep(a.zoomKeys, old.zoomKeys);
        keep(a.cameraKeys, old.cameraKeys);
        keep(a.targetKeys, old.targetKeys);
        keep(a.decalKeys, old.decalKeys);
        for (int i = 0; i < ANIM_SLOTS; i++) {
            keep(a.positionKeys[i], old.positionKeys[i]);
            keep(a.rotationKeys[i], old.rotationKeys[i]);
            keep(a.positionAddedKeys[i], old.positionAddedKeys[i]);
            keep(a.rotationAddedKeys[i], old.rotationAddedKeys[i]);
            keep(a.quaternionAddedKeys[i], old.quaternionAddedKeys[i]);
            keep(a.poseKeys[i], old.poseKeys[i]);
            keep(a.morphKeys[i], old.morphKeys[i]);
        }
        if (n > o) {
            // The new frames take the frame before the old last one (frame 0 for a 0-frame record).
            const int s = o > 0 ? o - 1 : 0;
            // Growing from 100 to 150 fills frames 101 to 150 from frame 99, while frame 100 keeps
            // its own key.
            for (int f = o + 1; f <= n; f++) {
                a.zoomKeys[f] = a.zoomKeys[s];
                a.cameraKeys[f] = a.cameraKeys[s];
                a.targetKeys[f] = a.targetKeys[s];
                a.decalKeys[f] = a.decalKeys[s];
                for (int i = 0; i < z.NbWorldObjects; i++) {
                    a.positionKeys[i][f] = a.positionKeys[i][s];
                    a.rotationKeys[i][f] = a.rotationKeys[i][s];
                    a.poseKeys[i][f] = a.poseKeys[i][s];
                }
                for (int i = 0; i < z.NbAddedObjects; i++) {
                    a.positionAddedKeys[i][f] = a.positionAddedKeys[i][s];
                    a.rotationAddedKeys[i][f] = a.rotationAddedKeys[i][s];
                    a.quaternionAddedKeys[i][f] = a.quaternionAddedKeys[i][s];
                    a.morphKeys[i][f] = a.morphKeys[i][s];
                }
            }
        }
        ANIM_ReleaseTracks(&old);
    }
    a.frame = n;
    a.nbFrames = n;
}

// ANIM_Kill frees the tracks and puts the objects back at their start, ANIM_KillReset frees them
// and leaves the objects where they are, and ANIM_Null does neither and just forgets the pointers.
void ANIM_Kill() { Reset(&Anim, &Scene, true, true); }
void ANIM_KillReset() { Reset(&Anim, &Scene, true, false); }
void ANIM_Null() { Reset(&Anim, &Scene, false, false); }

// Makes the scene as it stands the new start state and writes it into each frame, keeping the
// frame count. Every slot is written, with or without an object, so all slots need allocated
// tracks.
void ANIM_Reset() {
    anim_class& a = Anim;
    if (!a.active) return;
    a.loop = 0;
    memset(a.frameTags, 0, sizeof(a.frameTags));
    ANIM_CaptureStart(&a, &Scene);
    FillCamera(&a, 0, a.nbFrames);
    for (int i = 0; i < ANIM_SLOTS; i++) {
        CQuaternion q;
        q.Id();
        // The start rotation of an added object goes into the quaternion key and its Euler key
        // becomes zero, the reverse of what ANIM_SetNbFrames writes. It is the same for all
        // frames, so it is computed once per slot.
        q.SetEuler(a.startRotationAdded[i].x, a.startRotationAdded[i].y, a.startRotationAdded[i].z);
        for (int f = 0; f <= a.nbFrames; f++) {
            a.positionKeys[i][f] = a.startPosition[i];
            a.poseKeys[i][f] = 0;
            a.morphKeys[i][f] = 0;
            a.rotationKeys[i][f] = a.startRotation[i];
            a.positionAddedKeys[i][f] = a.startPositionAdded[i];
            a.rotationAddedKeys[i][f] = vmake(0, 0, 0);
            a.quaternionAddedKeys[i][f] = q;
        }
    }
}

// Uses the start camera already stored and captures nothing, so moving the view beforehand has no
// effect; object keys stay untouched.
void ANIM_ResetCamera() {
    anim_class& a = Anim;
    if (!a.active) return;
    a.loop = 0;
    FillCamera(&a, 0, a.nbFrames);
}

void SetCamera() {
    ZOR& z = Scene;
    // Radians per angle unit, 4096 units making a full turn: 512 is 45 degrees and -128 is -11.25
    // degrees.
    const float k = 0.0015339808f;
    // The minimum is written back to the scene, so it lasts beyond this call. It does not apply to
    // ZoomCameraPosition.
    if (z.ViewDistance < 0.5f) z.ViewDistance = 0.5f;
    float a, b, d;
    if (!CameraPosition) {
        a = (float)z.ViewAngleA * k;
        b = (float)z.ViewAngleB * k;
        d = z.ViewDistance;
    } else {
        a = XCameraPosition * k;
        b = YCameraPosition * k;
        d = ZoomCameraPosition;
    }
    // Angles 512 and -128 with distance 15 give about (10.40, -2.93, 10.40). Target is not added
    // here.
    Camera = vmake(sinf(a) * d * cosf(b), sinf(b) * d, cosf(b) * d * cosf(a));
}

// Brings the animation state in line with a scene: old check programs go, script texts are copied,
// then AnimLoaded decides whether the record is refilled from the scene or the record read with it
// is adopted.
void SetAnimUpdate() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    AnimProg = nullptr;
    init_anim_prog = 0;
    for (int i = 0; i < 4; i++)
        if (AnimProgCheck[i]) {
            AnimProgCheck[i]->Release();
            delete AnimProgCheck[i];
            AnimProgCheck[i] = nullptr;
            init_anim_prog_check[i] = 0;
        }
    CopyText(Text_comment, z.Comment);
    CopyText(Text_script_anim, z.ScriptTexts[0]);
    // Script 0 is copied twice, to Text_script_anim above and to the first entry of the stack.
    for (int i = 0; i < 4; i++) CopyText(Text_script_anim_stack[i], z.ScriptTexts[i]);
    // No animation came with the scene: an active record keeps its length, but its keys are all
    // replaced by the scene's present state.
    if (z.AnimLoaded == 0) {
        ANIM_CaptureStart(&a, &z);
        if (a.active == 1) {
            FillCamera(&a, 0, a.nbFrames);
            for (int i = 0; i < ANIM_SLOTS; i++)
                for (int f = 0; f <= a.nbFrames; f++) {
                    a.positionKeys[i][f] = a.startPosition[i];
                    a.rotationKeys[i][f] = a.startRotation[i];
                    a.poseKeys[i][f] = 0;
                    a.positionAddedKeys[i][f] = a.startPositionAdded[i];
                    a.rotationAddedKeys[i][f] = a.startRotationAdded[i];
                    a.quaternionAddedKeys[i][f].Id();
                    a.morphKeys[i][f] = 0;
                }
        }
    } else {
        anbwo = z.NbWorldObjects;
        anbwoadd = z.NbAddedObjects;
        // The flag is used up here, so another call without a new load takes the branch above and
        // overwrites the keys.
        z.AnimLoaded = 0;
        if (SetAnimationPanelItem) {
            SetAnimationPanelItem(10, a.nbFrames, -1);
            SetAnimationPanelItem(3, a.key, a.nbFrames);
            SetAnimationPanelItem(4, a.key, a.nbFrames);
            SetAnimationPanelItem(8, a.speed, -1);
        }
        // For this kind the camera comes from the scene and replaces the camera keys of all
        // frames. The start values are set even when there are no tracks to fill.
        if (z.AnimHeaderKind == 1) {
            a.startCamera = Camera;
            a.startTarget = Target;
            a.startDecal = Decalage;
            a.startZoom = z.ViewDistance;
            if (a.cameraKeys) FillCamera(&a, 0, a.nbFrames);
        }
        if (z.PlayState != 0) {
            for (int i = 0; i < z.NbWorldObjects; i++) {
                if (z.WorldObjects[i]) {
                    z.WorldObjects[i]->Coo = a.startPosition[i];
                    z.WorldObjects[i]->Rot = a.startRotation[i];
                }
                z.WorldAnimated[i] = 1;
                z.WorldVisible[i] = 1;
            }
            for (int i = 0; i < z.NbAddedObjects; i++) {
                CObject3D* o = z.AddedObjects[i];
                if (o) {
                    o->Coo = a.startPositionAdded[i];
                    o->Rot = a.startRotationAdded[i];
                }
                // The && binds before the ?:, so an empty slot gets 1, as does an object with
                // another name; objects named exactly TAG or NAV are hidden.
                z.AddedVisible[i] = o && (strcmp(o->Name, "TAG") == 0 || strcmp(o->Name, "NAV") == 0) ? 0 : 1;
                z.AddedAnimated[i] = 1;
            }
            LEVELEDIT_TIME_DT = 1.0f;
            ANIM_DT = 0;
        }
    }
    // Set on both branches, so the previous key equals the current one before time is restarted.
    a.prevKey = a.key;
    TimeInit();
}
