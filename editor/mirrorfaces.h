// The actions of the reflection and flatten dialogs: the selected faces of the current world
// object made into a mirror (its texture's opacity set, a reflection plane added), and the current
// world object's vertices laid vertically onto the surface of the previous one. Both record their
// macro line; the "FLATTEN" keyword replays the second through the same draping. Main thread.
#pragma once

class CObject3D;

// The mirror's slot, chosen by the dialog's "set" from the current world object: the first face
// whose selection tag is 1 (with WATER, the last face); -1 when there is none.
extern int setprops_texture_nt;
// 1 while the reflection dialog sets plane objects to water (543); the dialog's end (OK or
// Cancel) sets endappreflect to 1.
extern int WATER, endappreflect;

// Slot `slot`'s opacity set to value percent and its render texture made again, then the selected
// faces of the current world object marked reflecting and the plane of the last one appended to
// the object's reflection planes; records "FACES SETREFLECT SLOT VALUE" (water: "FACES
// SETWATERREFLECT"). Refused with "There is nothing to do with your selection." and nothing
// changed without a current world object, a selected face, a slot in use, or room for a seventh
// plane; false then.
bool doPropertyTexture(bool water, int slot, int value);
// Every vertex of the current world object laid onto the highest face of the previous one within
// 100 units above or below it (offset higher when the vertex was above the surface); a vertex
// with no face in reach ends 100 below where it was, less the offset. Records "FLATTEN N" with N
// the offset in thousandths (the dialog's slider units). Nothing, and nothing recorded, unless
// both indices name world objects.
void doFlatten(float offset);
// The draping of doFlatten on A over B, shared with the keyword.
void FlattenOnto(CObject3D* A, CObject3D* B, float offset);
// The reflection dialog's "set": setprops_texture_nt from the current world object (above);
// endappreflect 0.
void ReflectSet();
// The two dialogs: the dialog layer (platform/dialogs) points them at its windows. Unset (the
// editor's own tests, tools without the program), each takes a macro answer as its window would
// (VALUE: the slider, in its units; a Cancel or none: nothing done); the reflection dialog runs
// its "set" first and ends with endappreflect 1.
extern void (*ReflectC)();
extern void (*FlattenC)();
