// The Silly Replicate tool: copies of the replicate object (modelling/replicate.h's
// ReplicateAdded) stamped onto the faces of the current object, one a click. Each frame it reads
// the keys that scale, turn and shift the copy, picks the face under the mouse on a working copy of
// the target, orients the copy along that face's normal (smoothed towards the nearest edge's or
// vertex's normal with Spouze Form and W or X held), draws the preview and the slots' thumbnails,
// and on a click poses the copy: a "SINGLE" added object (or appended to the collecting one with
// "Group Single"), an impostor box for a replicate linked to an added object, a copy cut to the
// picked planar region (MODECUT 1 to 3, repeated across the target's bounds with XZ Warp), a copy
// folded over the region's border (left Control), the region tiled (d and left Control), or the
// replicate's height and colour pressed onto the target (PATCH_TEXTURE_AND_HEIGHT). Main thread,
// from the view's tool previews (POZADDED_SELECTMODE 1).
#pragma once

class CObject3D;

// Uniform scale steps: the step (0.01, then 0.05 after five frames held) and the frames a scale
// key has been held.
extern float INC_RADIUS_IMPOSTORS_PATCHSILLY;
extern int COUNT_RADIUS_IMPOSTORS_PATCHSILLY;
// The copy's shift along its own x and z, applied after the scale (the arrows while L is held).
extern float DECALAGE_IMPOSTORS_PATCHSILLY_X, DECALAGE_IMPOSTORS_PATCHSILLY_Z;
// 1 while L was held at the last picked frame.
extern int LOCK_POINTER_PATCHSILLY;
// The welded copy of a world object kept between frames while Spouze Form is on (owned), the
// world object index it was made from and that object's vertex and face counts then (-1 none).
extern CObject3D* SPOUZE_OBJECT_REWORKED;
extern int SPOUZE_SELECTED, SPOUZE_OBJECT_REWORKED_nv, SPOUZE_OBJECT_REWORKED_nf;
// The object index for which the cut's "optimized" message was last shown (-1 none).
extern int TAGERR;

void DrawSillyReplicate();
