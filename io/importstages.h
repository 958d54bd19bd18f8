// What the two second stages of the import (into the scene, into a bank) share.
#pragma once

class BASIC3D;

// The largest per-frame key count among the selected meshes of the model. When it is 1 or more,
// the keyframe record is sized for frames 0 to count - 1 and the animation panel's frame
// controls are refreshed.
int ImportFrameCount(BASIC3D& model);
