// Covering the faces of a target with copies of a small reference object: the target's faces are
// split into regions (edge-connected faces in one plane), each region is tiled with copies laid
// along its normal, bent over its border edges, cut below the surface and stored as added objects
// (one per copy, or one "SINGLE" object per region with POZADDED_SINGLE).
#pragma once

class CObject3D;

// Every region of target tiled with copies of ReplicateAdded; reference gives the sizes only.
// facing is +1 or -1 (the side of the faces the copies stand on).
void AutoPatchSillyReplicate(CObject3D* reference, CObject3D* target, float facing);
// The same, every copy one of the reference and its three mirrored variants chosen by rand().
void AutoPatchSillyReplicateCompose(CObject3D* reference, CObject3D* target, float facing);
// As Compose, every copy also turned about its vertical axis by
// (rand() mod angleStep) - trunc(angleStep / 2) degrees; one cell size min(sizeX, sizeZ).
void AutoPatchSillyReplicateComposeRotate(CObject3D* reference, CObject3D* target, float facing, int angleStep);
// Tiles the faces tagged regionTag (the caller tagged them), every copy measured on face.
void AutoPatchSillyReplicatePointer(CObject3D* reference, CObject3D* target, int regionTag, int face, float facing);
// One copy of ReplicateAdded (TagSpec: of reference; TagSpec2: of reference turned about y by
// angleY degrees) placed at Pointer on the region regionTag, measured on face.
void AutoPatchSillyReplicateTag(CObject3D* reference, CObject3D* target, int regionTag, int face, float facing);
void AutoPatchSillyReplicateTagSpec(CObject3D* reference, CObject3D* target, int regionTag, int face, float facing);
void AutoPatchSillyReplicateTagSpec2(CObject3D* reference, CObject3D* target, int regionTag, int face, float facing,
                                     float angleY);
// The placed copy R (welded, marks cleared; R stays the caller's) stored: merged into the
// collecting added object POZADDED_SINGLE_START with "Group Single" on and that object there (a
// collecting index naming no object is dropped to -666 first), its local positions brought into
// that object's frame; otherwise a new added object "SINGLE" without morph keys, which becomes the
// collecting one. With undo, backup_undo(-666666, collecting index) before a merge, (-555, 0)
// before a new object. Nothing for R without faces; a full added array refuses with a message.
void StoreSingleCopy(CObject3D* R, bool undo);
