// The boolean commands on the two selected world objects (the current one, object 1, and the
// previous current one, object 2): add, sub and split on a pair of worker threads, cut by selected
// faces on the main thread, each in a fast and a full variant. Each object is trimmed by the other
// and stays a world object of its own (a split turns object 1 into two). Objects whose result is
// empty leave the world array (the last object takes the slot; the other object is followed
// there).
#pragma once

#include "collision/bspvolumic.h"

class CObject3D;
class ZOR;

// 1 while a full variant runs; each worker copies it into its tree's full switch.
extern unsigned char boolean_full;
// Result slots of the first and second worker of a pair.
extern CObject3D* _thread_obj1;
extern CObject3D* _thread_obj2;
// When non-zero, "Add Boolean" gives each result the shape its object had before (its ghost,
// kept in CObject3D::Reduced, with which later booleans cut).
extern int GHOST_MANIA;
extern int FUSIONMERGE_OPTION;
// The tree of the first split worker (its full switch stays 0).
extern CBSPVolumic BSP;

// The command IDs: 40034, 40035, 324, 16242, 16358 to 16361 and 15806.
bool IfBooleanFunctions(int id, int param);
// Runs the command of id on the selected objects; false (nothing changed) on a failed check:
// selection mode, added-object mode, the same or invalid indices, disjoint bounding spheres, no
// selected faces for "Cut Selected", or a full world array for a split.
bool BooleanFunctions(int id, int param);
// The macro forms: no disjoint test, tooltip or undo record.
void BooleanAdd(ZOR* scene);
void BooleanSub(ZOR* scene);
void WazaBool(ZOR* scene);
void* ThreadBooleanAdd1Proc(void*);
void* ThreadBooleanAdd2Proc(void*);
void* ThreadBooleanSub1Proc(void*);
void* ThreadBooleanSub2Proc(void*);
void* ThreadBooleanCut1Proc(void*);
void* ThreadBooleanCut2Proc(void*);
// World object a cut by the selected faces of world object b (cleaned), or null.
CObject3D* BoolSelected(int a, int b);
// The cleaned copy of a boolean result (welds, re-triangulation, Degen); the input stays.
CObject3D* PostBool(CObject3D* o);
// True when the bounding spheres of world objects a and b do not overlap.
bool DisjointObject(int a, int b);
// A copy in which no two faces share a vertex; takes over o's key-name text.
CObject3D* Separate(CObject3D* o);
