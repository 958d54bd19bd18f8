// The hover pick of the 3D view: once per frame, the world or added object whose surface lies
// under the mouse nearest to the camera, with the face, texture numbers and point under it.
#pragma once

#include <vector>

#include "core/vector.h"

// One hit of the hover pick: the point and the camera it was seen from.
struct SegmentHit {
    CVector hit, camera;
};
// Every hit of the last hover pick in scan order (the first face hit of each object tested).
struct SegmentList {
    std::vector<SegmentHit> hits;
    int current = -1;
    void Free() {
        hits.clear();
        current = -1;
    }
};
extern SegmentList list_seg;

// Refreshes every object's draw flag (Tag2SetDownDrawArtefact; with TAG_DONTDRAWIMP copies are
// left out), then casts the mouse ray: world objects by their kind's facing (kind 0 the faces
// against the ray, others and skinned objects those along it; skinned ones posed and within three
// radii), added objects (not while a placing tool is on) by the faces against it. Only the first
// face hit of an object counts; the nearest wins, an equally near later one does not. Returns
// its index, STATE_TOGGLE_ADDED telling the list, or -1. FACE is the last face hit (-1 none);
// the texture numbers, STATE_TOGGLE_ADDED and Pointer (a steep face for kind 0 and added
// objects, a flat one for the others) are those of the winner and kept when nothing is hit.
// Objects of 524288 faces or more are never tested.
int TempGetObjectMouseCloser();

// The pick brings the ray into the space of each object whose vertex buffers are current
// (Modified clear) and searches a box tree of its local faces, made at the second pick that finds
// the object unchanged, instead of placing every vertex: the same face, point and distance as the plain search (which places them
// all and tests every face; used while Modified is set, for posed skinned objects, and with
// HOVER_PICK_TREES 0). Under the same switch, objects clearly off the ray's line are passed over
// before their sphere test, and a leaf's faces clearly turned away or whose own box the ray
// misses before the exact test. Whatever takes a change in and clears Modified calls
// ForgetPickTree: the next pick fits the object's boxes to its moved positions, or searches it
// plainly when a face lost or gained a corner or a position that is not a number (its tree made
// again at the pick after).
class CObject3D;
extern int HOVER_PICK_TREES;
void ForgetPickTree(const CObject3D* o);
