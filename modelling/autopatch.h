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
