// The segment pose tool (the Modes panel's "Segment Pose", ADD_REP_SEGMENT, with the placing switch
// TOGGLE_POZADDED): a first click on a face fixes point A, the view then shows the replicate
// reference standing between A and the point under the mouse, and a second click adds it as an
// added object "SINGLE" (or merges it into the collecting one with "Group Single"). Main thread,
// from the view's tool previews.
#pragma once

#include "core/vector.h"

extern int TAG_ADDSEGMENT;   // 0 waiting for A, 1 A set
extern CVector AddSegmentA;  // A, world coordinates

// One frame: the switch cleared when TOGGLE_POZADDED is off; the pick among the added or world
// objects (nothing more without a hit); the cursor spot; a click over the view sets A; with A set,
// the reference (its linked added object when it has one) shaded by the daylight, its preview
// stood with its y axis from the point under the mouse towards A (left Shift: stretched along y so
// that it runs from A to that point) and, on a second click, the piece stored; the right button
// drops A. With ReplicateAdded null nothing is shown or placed; a full added array refuses with a
// message.
void AddSegment();
