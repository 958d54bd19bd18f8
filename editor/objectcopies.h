// Copies, pieces and pairs of objects that the commands of editor/copycommands.cpp and the macro
// keywords ADDTOSELECTED, CLOSECLOSE and DETACH share, so that a recorded line replays to the
// command's scene. Main thread.
#pragma once

// A copy of the previous object of a list (added or world) merged into the current one, expressed
// in the current one's frame so that it keeps its place in the world (in the world list turned
// inside out when exactly one of the two kinds is 0); the current and previous indices are then
// swapped. False, changing nothing, unless both indices name different objects of the list.
bool AddPreviousToCurrent(bool added);

// The current world object moved so that its last selected vertex lands on the nearest vertex of
// the previous world object. False, changing nothing, when either is missing or no vertex of the
// current one is selected.
bool CloseOntoPrevious();

// The selected faces of the current object of the list cut off into a new object appended to the
// same list, which becomes current (the object keeps the other faces, in its slot, with its kind;
// the piece takes the kind too). False, changing nothing, without a current object, without a
// selected face, or when either part would be empty.
bool DetachSelectedFaces(bool added);

// The copies of the command "Duplicate": the selected objects of the active list (multi-selection)
// or the current object, each appended to its list with its tags reset (an added object's attached
// object and a world object's bone tree copied along); the copy of the current object lies 1 above
// it (on it with stay) and becomes current. Every object is marked changed.
void DuplicateObjects(bool stay);

// The command "Merge" on world objects: the selected ones (multi-selection), else the current and
// the previous one (which must differ), joined into one "MERGED" object appended and made current
// (a pair of which only one has bones: the other joined into its space, the bones kept); the
// sources leave the list, multi-selection ends. Nothing in added-objects mode. False when no
// world object was selected (the refusal is the caller's).
bool MergeWorldObjects();

// The objects the command "Delete" deletes: the selected objects of the active list
// (multi-selection) or the current one, the later ones closing up in order; an added list left
// empty switches to the world list (the remaining added objects' attribute texts run again), a
// world list left empty with added objects switches to those.
void DeleteSelectedObjects();
