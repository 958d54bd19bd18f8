// The conversions between the world and added lists that the commands "To First Added" (378) and
// "Convert to World" (277) and the macro keywords CONVERT TO ADDED FIRST, CONVERT TO ADDED and
// CONVERT TO WORLD share. Outside multi-selection the current object of the source list moves, in
// multi-selection every selected one (in index order). The moved objects keep their place in the
// world: an object whose kind is not 0 is turned inside out on its way to the added list (which
// holds kind 0 objects singly, kind 2 ones from a selection), every object going to the world list
// is turned inside out and gets kind 2; each gets ResetWO, no environment map and no morph keys
// from a selection. Every parallel table of the scene moves with its object (ConvertWorldTo...,
// scene/deletion.h). The mode follows the objects (TOGGLE_ADDED), the moved objects are selected
// in multi-selection, the current and previous indices name the first (single: the moved object;
// to the world list: the last moved). Every object is marked changed and shown. Main thread.
#pragma once

// Returns the number of objects moved (0: nothing to move, the scene as it was but for the mode
// switches of a selection, which still end in the target mode).
int ConvertToAddedFirst(bool selection);
int ConvertToAddedLast(bool selection);
int ConvertToWorld(bool selection);
