// The animation panel's tools on the keyframe tracks: interpolation between two keyed frames
// (with the chain that keeps linked objects at their distance), paths along the shaping outline,
// and keys or start positions taken from the objects' present placement.
#include "animation/keyframes.h"

#include "core/framestate.h"
#include "core/editorhooks.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <cmath>

namespace {

// Applies t unclamped to each component: t = 0 gives a, and a t outside 0 to 1 would run past the
// ends.
CVector Lerp(const CVector& a, const CVector& b, float t) {
    return vmake(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// The tracks exist and the two frames of the tools lie within them.
bool Usable(const anim_class& a) {
    // The order of the two frames is not tested here. The tools work with d = key - prevKey, and
    // either refuse d <= 0 or have loops that do not run for it.
    return a.active && a.nbFrames > 0 && a.cameraKeys && a.prevKey >= 0 && a.key >= 0 && a.prevKey <= a.nbFrames &&
           a.key <= a.nbFrames;
}

// CurrentWorldObject is one index for two lists: TOGGLE_ADDED decides whether it means an added
// object or a world object. A tool must pick its track with the same toggle, as the index is
// checked against that list only.
bool ValidSelection() {
    ZOR& z = Scene;
    int s = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return s >= 0 && s < z.NbAddedObjects && z.AddedObjects[s];
    return s >= 0 && s < z.NbWorldObjects && z.WorldObjects[s];
}

// The rotation goes into the quaternion track and the Euler track gets zero. Playback multiplies
// the matrices of both tracks, so keeping the angles in both would turn the object twice. The
// morph key goes back to 0, and an empty slot is skipped, so callers may pass it.
void KeyAdded(anim_class& a, int i, int f) {
    CObject3D* o = Scene.AddedObjects[i];
    if (!o) return;
    a.positionAddedKeys[i][f] = o->Coo;
    a.rotationAddedKeys[i][f] = vmake(0, 0, 0);
    CQuaternion q;
    q.Id();
    q.SetEuler(o->Rot.x, o->Rot.y, o->Rot.z);
    a.quaternionAddedKeys[i][f] = q;
    a.morphKeys[i][f] = 0;
}

// World objects keep their rotation as Euler angles, since they have no quaternion track here. The
// bone pose key returns to 0 together with the placement.
void KeyWorld(anim_class& a, int i, int f) {
    CObject3D* o = Scene.WorldObjects[i];
    if (!o) return;
    a.positionKeys[i][f] = o->Coo;
    a.rotationKeys[i][f] = o->Rot;
    a.poseKeys[i][f] = 0;
}

// Link depths of the added meshes recomputed from s.
void TagLinksFrom(int s) {
    // All depths are cleared first because callers take any nonzero LinkDepth as a sign that the
    // object belongs to the chain of s. A depth left from an earlier selection would get unrelated
    // objects rekeyed.
    ZOR& z = Scene;
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) z.AddedObjects[i]->Rare->LinkDepth = 0;
    z.TagAddedLink(0, s);
}

// Fills frame g from the keys at prevKey and key. The Euler track is zeroed, as in KeyAdded, so
// that the quaternion alone carries the turn. With morph false the morph keys of g stay as they
// are, which is how LinkChain treats linked objects.
void BlendAddedKeys(anim_class& a, int i, int g, float t, bool morph) {
    const int p = a.prevKey, k = a.key;
    a.positionAddedKeys[i][g] = Lerp(a.positionAddedKeys[i][p], a.positionAddedKeys[i][k], t);
    a.rotationAddedKeys[i][g] = vmake(0, 0, 0);
    a.quaternionAddedKeys[i][g].Slerp(&a.quaternionAddedKeys[i][p], &a.quaternionAddedKeys[i][k], t);
    if (morph) a.morphKeys[i][g] = a.morphKeys[i][p] + (a.morphKeys[i][k] - a.morphKeys[i][p]) * t;
}

// Turns v about the origin only. The caller adds the parent's position to get a point in the
// scene.
CVector Rotated(const CVector& v, const CQuaternion& q) {
    CMatrix R;
    R.Id();
    R.Mq(q);
    return vmulPoint(v, R.Transform());
}

// Every linked added object keeps, at each filled frame, the distance from its anchor on the
// parent that it had at prevKey.
void LinkChain(anim_class& a) {
    // LinkDepth must be up to date (TagLinksFrom) and the selected object's own frames filled
    // before this runs, because the linked objects are placed from their parents' keys at the same
    // frame. Only the frames strictly between prevKey and key are written.
    ZOR& z = Scene;
    const int d = a.key - a.prevKey;
    for (int j = 1; j < d; j++) {
        const float t = (float)j / (float)d;
        const int g = a.prevKey + j;
        // Going up through the depths lets a child read a parent of smaller depth after that
        // parent has been moved at g. The three later passes repeat the distance correction on the
        // positions the earlier ones left.
        for (int pass = 0; pass < 4; pass++)
            for (int depth = 1; depth <= 15; depth++)
                for (int c = 0; c < z.NbAddedObjects; c++) {
                    CObject3D* o = z.AddedObjects[c];
                    if (!o || o->Rare->LinkDepth != depth) continue;
                    // Blending belongs to the first pass only: repeated later, it would overwrite
                    // the corrected positions.
                    if (pass == 0) BlendAddedKeys(a, c, g, t, false);
                    // There is no early exit, so when several records list c, the last one gives
                    // the parent. World links are left out because the parent index is used on the
                    // added objects' tracks.
                    int parent = -1;
                    for (int r = 0; r < z.NbLinks; r++) {
                        const LinkRecord& l = z.Links[r];
                        if (l.WorldLink) continue;
                        for (int k = 0; k < l.NbChildren; k++)
                            if (l.Children[k] == c) parent = l.Parent;
                    }
                    if (parent < 0 || parent >= SCENE_OBJECTS) continue;
                    // The anchor offset is stored relative to the parent, so it has to be turned
                    // by the parent's quaternion at the frame concerned before the parent's
                    // position is added.
                    CVector v = vmake(0, 0, 0);
                    for (int r = 0; r < z.NbLinks; r++) {
                        const LinkRecord& l = z.Links[r];
                        if (l.WorldLink || l.Parent != parent) continue;
                        for (int k = 0; k < l.NbChildren; k++)
                            if (l.Children[k] == c) v = l.Offsets[k];
                    }
                    // A is the anchor at prevKey and B the same anchor at g. L is the distance to
                    // keep, measured at prevKey.
                    CVector A = vadd(a.positionAddedKeys[parent][a.prevKey], Rotated(v, a.quaternionAddedKeys[parent][a.prevKey]));
                    CVector B = vadd(a.positionAddedKeys[parent][g], Rotated(v, a.quaternionAddedKeys[parent][g]));
                    float L = vsub(A, a.positionAddedKeys[c][a.prevKey]).Norme();
                    // D points from the blended child to the anchor, and the child is put back on
                    // that line at distance L. With L = 2, B = (3, 0, 0) and a blended child at
                    // (3, -4, 0), D becomes (0, 1, 0) and the child moves to (3, -2, 0).
                    CVector D = vsub(B, a.positionAddedKeys[c][g]);
                    D.Normalise();
                    a.positionAddedKeys[c][g] = vsub(B, vscale(D, L));
                }
    }
}

// Point k of the outline; past the end, the last point.
CVector OutlinePoint(int k) {
    CVector* p = SHAPING.Get(k);
    return p ? *p : vmake(0, 0, 0);
}

// Lays track[prevKey .. key] along the outline, points spread evenly by index.
void LayAlong(anim_class& a, CVector* track) {
    // The caller must make sure that d > 0, since d divides below. Both end frames are overwritten
    // too. The spread follows the point index and not the length, so the object moves slowly where
    // points lie close together.
    const int n = SHAPING.count, d = a.key - a.prevKey;
    if (n < 1) return;
    for (int j = 0; j <= d; j++) {
        // With 3 points and d = 4, frame j = 1 gives u = 0.5, halfway from point 0 to point 1, and
        // j = 4 gives u = 2, exactly the last point. There k + 1 would leave the list, so Q is
        // held at n - 1.
        float u = (float)j * (float)(n - 1) / (float)d;
        int k = (int)truncf(u);
        float w = u - (float)k;
        CVector P = OutlinePoint(k), Q = OutlinePoint(k + 1 < n ? k + 1 : n - 1);
        track[a.prevKey + j] = Lerp(P, Q, w);
    }
}

}  // namespace

// Fills the frames between the two keys and leaves the keys themselves alone. Keys that are
// adjacent, equal or reversed change no frame, but the message still appears.
void ANIM_Interpol() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    const int d = a.key - a.prevKey, s = z.CurrentWorldObject;
    if (Usable(a) && ValidSelection()) {
        if (!TOGGLE_ADDED) {
            for (int j = 1; j < d; j++) {
                const float t = (float)j / (float)d;
                const int g = a.prevKey + j;
                a.positionKeys[s][g] = Lerp(a.positionKeys[s][a.prevKey], a.positionKeys[s][a.key], t);
                // The angles are blended one by one, without looking for the shorter way round:
                // from 350 to 10 the middle frame gets 180.
                a.rotationKeys[s][g] = Lerp(a.rotationKeys[s][a.prevKey], a.rotationKeys[s][a.key], t);
                a.poseKeys[s][g] = a.poseKeys[s][a.prevKey] + (a.poseKeys[s][a.key] - a.poseKeys[s][a.prevKey]) * t;
            }
        } else {
            // The selected object comes first, morph included, then the depths, then the chain:
            // LinkChain reads both the parent's filled frames and the fresh depths.
            for (int j = 1; j < d; j++) BlendAddedKeys(a, s, a.prevKey + j, (float)j / (float)d, true);
            TagLinksFrom(s);
            if (d >= 2) LinkChain(a);
        }
    }
    TooltipMessage("INTERPOLATION");
}

// Touches only the pose track of a world object or the morph track of an added one, leaving the
// motion alone. Keys 2 and 6 at frames 10 and 14 give 3, 4 and 5 between them.
void ANIM_InterpolKeyMorph() {
    anim_class& a = Anim;
    const int d = a.key - a.prevKey, s = Scene.CurrentWorldObject;
    if (Usable(a) && ValidSelection() && d >= 2) {
        float* track = TOGGLE_ADDED ? a.morphKeys[s] : a.poseKeys[s];
        for (int j = 1; j < d; j++) {
            float t = (float)j / (float)d;
            track[a.prevKey + j] = track[a.prevKey] + (track[a.key] - track[a.prevKey]) * t;
        }
    }
    TooltipMessage("INTERPOLATION");
}

// Needs no selected object. All four camera tracks are filled together because playback reads them
// together for a frame.
void ANIM_InterpolCamera() {
    anim_class& a = Anim;
    const int d = a.key - a.prevKey;
    if (Usable(a) && d >= 2) {
        const int p = a.prevKey, k = a.key;
        for (int j = 1; j < d; j++) {
            float t = (float)j / (float)d;
            a.cameraKeys[p + j] = Lerp(a.cameraKeys[p], a.cameraKeys[k], t);
            a.targetKeys[p + j] = Lerp(a.targetKeys[p], a.targetKeys[k], t);
            a.decalKeys[p + j] = Lerp(a.decalKeys[p], a.decalKeys[k], t);
            a.zoomKeys[p + j] = a.zoomKeys[p] + (a.zoomKeys[k] - a.zoomKeys[p]) * t;
        }
    }
    TooltipMessage("CAMERA INTERPOL");
}

// Replaces the positions from prevKey to key, both included, and leaves the rotations. The span is
// tested first because LayAlong divides by it.
void ANIM_Shape() {
    anim_class& a = Anim;
    const int d = a.key - a.prevKey, s = Scene.CurrentWorldObject;
    if (d <= 0) {
        POK_NOTHING();
        return;
    }
    if (!Usable(a)) return;
    if (ValidSelection()) LayAlong(a, TOGGLE_ADDED ? a.positionAddedKeys[s] : a.positionKeys[s]);
    TooltipMessage("OBJECT MOVES TO SHAPE");
}

// The reverse of ANIM_Shape: frames 10 to 14 give an outline of 5 points. Laid back over the same
// span, each point falls on its own frame. The old outline is freed only once the selection is
// known to be valid.
void ANIM_ToShape() {
    anim_class& a = Anim;
    const int d = a.key - a.prevKey, s = Scene.CurrentWorldObject;
    if (d <= 0) {
        POK_NOTHING();
        return;
    }
    if (!Usable(a)) return;
    if (ValidSelection()) {
        SHAPING.Free();
        const CVector* track = TOGGLE_ADDED ? a.positionAddedKeys[s] : a.positionKeys[s];
        for (int f = a.prevKey; f <= a.key; f++) SHAPING.Add(track[f]);
    }
    TooltipMessage("OBJECT MOVES TO SHAPE");
}

// Treats the outline as closed and also turns the object along it, with axis 0, 1 or 2 choosing
// which of its axes follows the path. Added objects only, because the orientation is written as a
// quaternion key.
void ANIM_ShapeOr(int axis) {
    anim_class& a = Anim;
    const int d = a.key - a.prevKey, s = Scene.CurrentWorldObject;
    if (d <= 0 || !TOGGLE_ADDED) {
        POK_NOTHING();
        return;
    }
    if (!Usable(a)) return;
    const int n = SHAPING.count;
    if (ValidSelection() && n > 0) {
        for (int j = 0; j <= d; j++) {
            // Dividing by d + 1 stops the last frame one step short of the start, so a loop does
            // not show the first point twice. With 4 points and d = 7, u grows by 0.5, and the
            // last frame lies halfway between point 3 and point 0.
            float u = (float)j * (float)n / (float)(d + 1);
            int k = (int)truncf(u) % n, k2 = (k + 1) % n;
            float w = u - truncf(u);
            CVector P = OutlinePoint(k), Q = OutlinePoint(k2);
            // The direction is that of the whole segment, so the orientation changes at the points
            // while the position moves smoothly between them.
            CVector dir = vsub(Q, P);
            dir.Normalise();
            CMatrix M;
            M.Id();
            CVector origin = vmake(0, 0, 0);
            if (axis == 0) M.Orientation_x(origin, dir);
            else if (axis == 1) M.Orientation_y(origin, dir);
            else if (axis == 2) M.Orientation_z(origin, dir);
            const int g = a.prevKey + j;
            a.positionAddedKeys[s][g] = Lerp(P, Q, w);
            a.rotationAddedKeys[s][g] = vmake(0, 0, 0);
            a.quaternionAddedKeys[s][g].From(M);
        }
    }
    TooltipMessage("OBJECT MOVES TO SHAPE");
}

// The decal keys of the span are zeroed as well, so an earlier offset no longer accompanies the
// new camera path at those frames.
void ANIM_ShapeCamera() {
    anim_class& a = Anim;
    const int d = a.key - a.prevKey;
    if (d <= 0) {
        POK_NOTHING();
    } else if (Usable(a) && SHAPING.count > 0) {
        LayAlong(a, a.cameraKeys);
        for (int f = a.prevKey; f <= a.key; f++) a.decalKeys[f] = vmake(0, 0, 0);
    }
    TooltipMessage("CAMERA TO SHAPE");
}

// Also zeroes the zoom keys of the span, which playback reads back as the scene's ViewDistance.
void ANIM_ShapeTarget() {
    anim_class& a = Anim;
    const int d = a.key - a.prevKey;
    if (d <= 0) {
        POK_NOTHING();
    } else if (Usable(a) && SHAPING.count > 0) {
        LayAlong(a, a.targetKeys);
        for (int f = a.prevKey; f <= a.key; f++) a.zoomKeys[f] = 0;
    }
    TooltipMessage("TARGET TO SHAPE");
}

// Writes the present placement into every frame from key to the last one, leaving the earlier
// frames alone. The start state is not changed, unlike in ANIM_ResetAll.
void ANIM_ResetObject() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    if (!Usable(a)) return;
    const int s = z.CurrentWorldObject;
    if (!TOGGLE_ADDED) {
        for (int i = 0; i < z.NbWorldObjects; i++) {
            bool chosen = TOGGLE_SELECTION ? WorldObjectSelected[i] != 0 : i == s;
            if (chosen)
                for (int f = a.key; f <= a.nbFrames; f++) KeyWorld(a, i, f);
        }
        TooltipMessage(TOGGLE_SELECTION ? "OBJECTS RESETED" : "OBJECT RESETED");
        return;
    }
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < z.NbAddedObjects; i++)
            if (WorldObjectSelected[i])
                for (int f = a.key; f <= a.nbFrames; f++) KeyAdded(a, i, f);
        TooltipMessage("ADDITIONNALS RESETED");
        return;
    }
    if (s >= 0 && s < z.NbAddedObjects && z.AddedObjects[s]) {
        for (int f = a.key; f <= a.nbFrames; f++) KeyAdded(a, s, f);
        // A single added object takes its linked objects along, so the whole chain is keyed as it
        // now stands. With a multiple selection, only the marked objects are keyed.
        TagLinksFrom(s);
        for (int i = 0; i < z.NbAddedObjects; i++)
            if (z.AddedObjects[i] && z.AddedObjects[i]->Rare->LinkDepth != 0)
                for (int f = a.key; f <= a.nbFrames; f++) KeyAdded(a, i, f);
    }
    TooltipMessage("ADDITIONNAL RESETED");
}

// Works on the one frame f and also moves the objects themselves back to the start state, so the
// scene shows what was written.
void ANIM_ResetThisKey(int f) {
    anim_class& a = Anim;
    ZOR& z = Scene;
    if (!Usable(a) || f < 0 || f > a.nbFrames) return;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        a.positionAddedKeys[i][f] = a.startPositionAdded[i];
        a.rotationAddedKeys[i][f] = a.startRotationAdded[i];
        a.quaternionAddedKeys[i][f].Id();
        a.morphKeys[i][f] = 0;
        o->Coo = a.startPositionAdded[i];
        o->Rot = a.startRotationAdded[i];
    }
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        a.positionKeys[i][f] = a.startPosition[i];
        a.rotationKeys[i][f] = a.startRotation[i];
        a.poseKeys[i][f] = 0;
        o->Coo = a.startPosition[i];
        o->Rot = a.startRotation[i];
    }
    TooltipMessage("RESET THIS KEYS WITH START FRAME");
}

// Makes the present placement both the start state and the key of every frame from key on, for all
// objects whatever the selection. Nothing is changed when the tracks cannot be used.
void ANIM_ResetAll() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    if (!Usable(a)) return;
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        a.startPositionAdded[i] = o->Coo;
        a.startRotationAdded[i] = o->Rot;
        for (int f = a.key; f <= a.nbFrames; f++) KeyAdded(a, i, f);
    }
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        a.startPosition[i] = o->Coo;
        a.startRotation[i] = o->Rot;
        for (int f = a.key; f <= a.nbFrames; f++) KeyWorld(a, i, f);
    }
    TooltipMessage("RESET ALL KEYS WITH FRAME");
}

// The start state is taken even when there are no usable tracks; only the keys further down depend
// on them.
void ANIM_StartAndReset() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    FLAG_NEWOBJECT = 0;
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) {
            a.startPositionAdded[i] = z.AddedObjects[i]->Coo;
            a.startRotationAdded[i] = z.AddedObjects[i]->Rot;
        }
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (z.WorldObjects[i]) {
            a.startPosition[i] = z.WorldObjects[i]->Coo;
            a.startRotation[i] = z.WorldObjects[i]->Rot;
        }
    if (!Usable(a)) return;
    // Keys only the objects from the flagged index on, so the animation of those before it
    // survives. Index 5 with 8 objects keys 5, 6 and 7; a negative index means all of them.
    for (int i = INDEX_ADDED_FLAG_OBJECT < 0 ? 0 : INDEX_ADDED_FLAG_OBJECT; i < z.NbAddedObjects; i++)
        for (int f = a.key; f <= a.nbFrames; f++) KeyAdded(a, i, f);
    for (int i = INDEX_FLAG_OBJECT < 0 ? 0 : INDEX_FLAG_OBJECT; i < z.NbWorldObjects; i++)
        for (int f = a.key; f <= a.nbFrames; f++) KeyWorld(a, i, f);
    TooltipMessage("UPDATE ANIMATION");
}

// Changes the start state only, without writing a key. Objects are chosen as in ANIM_ResetObject,
// including the linked ones of a single added object.
void ANIM_ResetObjectStart() {
    anim_class& a = Anim;
    ZOR& z = Scene;
    TooltipMessage("START POSITION");
    if (!Usable(a)) return;
    const int s = z.CurrentWorldObject;
    auto startWorld = [&](int i) {
        if (i < 0 || i >= z.NbWorldObjects || !z.WorldObjects[i]) return;
        a.startPosition[i] = z.WorldObjects[i]->Coo;
        a.startRotation[i] = z.WorldObjects[i]->Rot;
    };
    auto startAdded = [&](int i) {
        if (i < 0 || i >= z.NbAddedObjects || !z.AddedObjects[i]) return;
        a.startPositionAdded[i] = z.AddedObjects[i]->Coo;
        a.startRotationAdded[i] = z.AddedObjects[i]->Rot;
    };
    if (!TOGGLE_ADDED) {
        for (int i = 0; i < z.NbWorldObjects; i++)
            if (TOGGLE_SELECTION ? WorldObjectSelected[i] != 0 : i == s) startWorld(i);
    } else if (TOGGLE_SELECTION) {
        for (int i = 0; i < z.NbAddedObjects; i++)
            if (WorldObjectSelected[i]) startAdded(i);
    } else if (s >= 0 && s < z.NbAddedObjects && z.AddedObjects[s]) {
        startAdded(s);
        TagLinksFrom(s);
        for (int i = 0; i < z.NbAddedObjects; i++)
            if (z.AddedObjects[i] && z.AddedObjects[i]->Rare->LinkDepth != 0) startAdded(i);
    }
}
