// anim_class: the keyframe record of a scene. Per frame it holds the placement of every world and
// added object slot (8192 each, used or not), the pose number of each boned world object, the
// morph key of each added object and the editor camera; besides, the start state the objects and
// the camera had when the animation was set up.
//
// While active is 1 every track is an array owned by the record, holding frames 0 to nbFrames
// (nbFrames + 1 entries, or more after a resampling). ANIM_AllocateTracks places the tracks of one
// kind for all 8192 slots in one block of untouched pages (trackBlocks), so the slots no object
// uses cost address space, not memory; a slot pointer outside the blocks is its own new[] array.
// Entry i of an object track belongs to slot i of the scene's WorldObjects or AddedObjects and
// moves with it. An added object's rotation is R(Euler) x R(quaternion). A pose number's integer
// part is a key slot of the object's bone tree, its fraction a blend toward the next slot; morph
// keys likewise.
//
// The record is plain data (the scene's deletions shift its tracks); its operations, which need
// the scene, are in animation/.
#pragma once

#include "core/maths.h"

#include <cstddef>

constexpr int ANIM_SLOTS = 8192;   // object slots per table, and tagged frames
constexpr int ANIM_TRACK_KINDS = 11;  // four camera tracks, seven per slot

class anim_class {
public:
    int key;                      // current frame
    int prevKey;                  // the editing tools work on prevKey to key
    int frame;                    // frame count of the last ANIM_SetNbFrames
    int active;                   // 1 while the tracks are allocated
    float startZoom;
    CVector startCamera, startTarget, startDecal;
    CVector startPosition[ANIM_SLOTS];
    CVector startRotation[ANIM_SLOTS];
    CVector startPositionAdded[ANIM_SLOTS];
    CVector startRotationAdded[ANIM_SLOTS];
    float* zoomKeys;
    CVector* cameraKeys;
    CVector* targetKeys;
    CVector* decalKeys;
    CVector* positionKeys[ANIM_SLOTS];
    CVector* rotationKeys[ANIM_SLOTS];
    CVector* positionAddedKeys[ANIM_SLOTS];
    CVector* rotationAddedKeys[ANIM_SLOTS];
    CQuaternion* quaternionAddedKeys[ANIM_SLOTS];
    float* poseKeys[ANIM_SLOTS];
    float* morphKeys[ANIM_SLOTS];
    unsigned char frameTags[ANIM_SLOTS];  // one tag per frame 0 to 8191
    int nbFrames;                 // frame count in use
    int speed;                    // playback speed, 10 by default
    int loop;                     // wraps to frame 0 since the last reset
    void* trackBlocks[ANIM_TRACK_KINDS];      // the blocks the tracks lie in, or null
    size_t trackBlockBytes[ANIM_TRACK_KINDS];
};

// Every track (the four camera tracks and the seven of each of the 8192 slots) made with n
// zeroed entries; the record's previous tracks are not released. Throws std::bad_alloc.
void ANIM_AllocateTracks(anim_class* anim, int n);
// Releases every track the record holds and sets it null.
void ANIM_ReleaseTracks(anim_class* anim);
// Hands every track of `from` (and the blocks they lie in) to `to`, whose own are not released;
// `from` is left without tracks.
void ANIM_MoveTracks(anim_class* to, anim_class* from);
