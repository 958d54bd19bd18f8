// The placing click: a copy of the replicate object (modelling/replicate.h) posed as an added
// object at the point under the mouse. Main thread, from the input dispatcher.
#pragma once

// One copy of ReplicateAdded at the picked point, on the 0.1 grid (towards zero), turned about
// the vertical by ROTATION_POZADDED; with POZADDED_SELECTMODE 0 lifted onto the highest added
// object under it and, with x or z held, pushed against their sides (editor/viewaids.h's
// PlacingStackAndSnap); with left Shift its bottom set on that point. An impostor replicate (mesh
// source 0 or more) poses a 0.5 cube of texture 1023 whose attribute text names its source; with
// "Group Single" the copy joins the collecting added object POZADDED_SINGLE_START (a missing one
// starts a new "SINGLE"). One undo record per pose (-555, or -666666 with the collecting index);
// FLAG_NEWOBJECT 999. Nothing, and no record, without a replicate or a hit; a pose that needs a
// new slot in a full added array, or an impostor whose source is no object, is refused with a
// message.
void PoseAdded();
