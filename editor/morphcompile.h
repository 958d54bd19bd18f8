// The compilation of world objects of one topology into one morphing object (command 269,
// "Compile to Morph Object"): the current world object copied, carrying one morph key per selected
// world object (its local positions and normals), the keys named "KEY0", "KEY1", ... in its
// attribute text; the selected objects go and the copy joins the world list at the origin.
#pragma once

class CObject3D;

// The attribute text's block of key names: at least this many bytes.
constexpr int MORPH_NAMES_BLOCK = 1024;
// Keys at most (the object's key table).
constexpr int MORPH_KEYS_MAX = 1024;

// The names of `keys` keys as the morph object's attribute text (malloc): a zeroed block of
// MORPH_NAMES_BLOCK bytes holding "KEY0", "KEY1", ... each ended by a zero byte, as many as fit
// whole, then one zero byte more for every key whose name did not fit, so that every key reads a
// name (an empty one past the block) inside it. Null when it cannot be allocated.
char* MorphKeyNames(int keys);

// A copy of base (Duplicate2) whose morph key k holds the local position and normal of every
// vertex of objects[k], with the key names above and `from` as the index it was compiled from.
// Every object must have base's vertex count (the command checks it); count is 1 to
// MORPH_KEYS_MAX. Null when memory fails (nothing is left allocated).
CObject3D* CompileMorphObject(CObject3D* base, CObject3D* const* objects, int count, int from);

// The command: refusals first (added-object mode, no multi-selection, no usable current object,
// selected objects of other vertex or face counts than the current one, more than MORPH_KEYS_MAX),
// which leave the scene and the undo history as they were; then the undo history, the window
// title, the scene's file name and the macro log emptied, the selected world objects deleted, the
// morph object appended (nothing current).
void CompileMorphCommand(int id, int param);
