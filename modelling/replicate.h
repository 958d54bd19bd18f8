// The state the replication, projection and posing tools share (the Modes panel's options and
// the interactive replicate tool's current turn, scale and placement point).
#pragma once

#include "core/maths.h"

class CObject3D;
class CVertexBuffer;

extern CObject3D* ReplicateAdded;          // the replicate object (not owned)
// The three replicates picked before it, newest first (not owned; null until picked).
extern CObject3D* ReplicateAdded2;
extern CObject3D* ReplicateAdded3;
extern CObject3D* ReplicateAdded4;
extern CVector Pointer;                    // placement point of the next copy
// The placing preview (editor/viewaids.h's PoseAddedDraw): its turn about the vertical axis (0,
// 90, 180 or 270 degrees) and its cached buffer with the key it was built for: the object, its
// face count and its first face's texture. The replicate tool shares the key; -1 in NFACESREP or
// NTREP forces the next preview to build its buffer again.
extern int ROTATION_POZADDED;
extern CVertexBuffer* vb_poseadded;        // owned by the preview; null at start
extern CObject3D* replicate_used;          // not owned
extern int NFACESREP;
extern int NTREP;
extern float ANGLE_IMPOSTORS_PATCH;        // extra turn about the copy's y axis, degrees
// The radius in world units of the impostor brushes and the inflate brush, which share it: 1 at
// start, kept within 0.2 to 32 by the brushes' Page Up and Page Down.
extern float RADIUS_IMPOSTORS_PATCH;
extern float ANGLE_IMPOSTORS_PATCH2;       // extra turn about the copy's x axis, degrees
extern float RADIUS_IMPOSTORS_PATCHSILLY;  // uniform scale of every copy, 1 at start
extern float EFCBOSF;                      // bend falloff length of the current copy
extern CMatrix EFQMs[128];                 // the bend table (entry 0 the identity)
extern int MODECUT;                        // 1 cut, 2 cut flatten, 3 short flatten, 0 none
extern int CHECK_FLATTEN;                  // flag handed to the flatten functions
extern int POZADDED_SINGLE;                // "Group Single": copies merged into one added object
extern int POZADDED_SINGLE_START;          // the collecting added object, -666 when none
// The painting tools and the patch projection write the bump maps (1) rather than the textures.
extern int TAG_BUMP_TEXTURE;
