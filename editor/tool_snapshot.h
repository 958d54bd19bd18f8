// Rendered views made into new texture slots: the snapshot of the current object (or of the
// selected objects) drawn alone on a transparent background, saved as shot(x_y_z).png beside the
// program on request; and the pose render of the whole scene from the editor camera, shown on a
// flat quad added where the camera stands. The frame function runs them on the requests of
// TAG_SNAPSHOT_OBJECT (1 one view, 3 the axis views, 11 and 33 the same fitted to the objects)
// and TAG_PROBE_POSE (1), and clears the request; nothing runs while an animation plays. Main
// thread.
#pragma once

#include "core/vector.h"

#include <cstdint>

class Fonction;

// The snapshot from camera toward target (fit: the camera moved along that direction until the
// objects fill the picture), drawn with DrawSingleObject's drawMode; with saveFile also written
// as ExecutablePath/shot(X_Y_Z).png, X, Y, Z the view direction times 255. The new slot; -1 with
// nothing drawn without an object to draw or a capture surface, -1 with a message when every
// texture slot is in use.
int CreateNewTextureFromObject(CVector camera, CVector target, int drawMode, int saveFile, int fit);
// The scene (or draw's picture) from Camera toward Target at a 90-degree field of view into a new
// opaque texture, and a "5-QUAD" added object (attribute DRAWFLAT) showing it at the camera;
// earlier pose quads (added objects of 5 vertices and 2 faces) are hidden. The new slot; -1 with
// a message when every texture slot is in use.
int CreateNewTexturePose(Fonction* draw);
// The frame's pending requests: the snapshots TAG_SNAPSHOT_OBJECT asks for (the axis views: the
// six from Target -+ d x, y, z, or with left Shift the three negative ones; draw mode -1, 0 with
// left Control) and the pose render of TAG_PROBE_POSE; both flags cleared.
void ProcessSnapshotRequests();
// The undo record of the snapshot command whose request waits for the frame (0: none): the frame
// gives it the slots the snapshots filled (editor/undo.h, FinishDeferredUndoRecord).
extern uint32_t SnapshotUndoRecord;
