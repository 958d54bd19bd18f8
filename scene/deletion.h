// Deleting and reordering the objects of the edited scene Scene. Object tables are dense: removing
// an object moves every later slot of every parallel table (meshes, smoothing, trees and node
// lists, per-object switches and methods, buffers, transforms), keyframe track and link down by
// one; moving an object shifts the slots between its old and new index. Every object that lands
// in a new slot gets its rebuild flag (Modified). Out-of-range indices do nothing. Main thread.
#pragma once

#include "core/vector.h"

class ZOR;
class CObject3D;
class CVegetal;

// Navigation entries named after object numbers, kept in step by the navigation library (null
// until it is linked: there are then no such entries).
extern void (*WorldManageNavMeshWhenDeleted)(int n);
extern void (*AddedManageNavMeshWhenDeleted)(int n);

// The level of detail of o released, unless another object of z shares it: a level of detail
// belongs to the objects that carry it, not to one of them. o's pointer is cleared either way.
void ReleaseSceneLod(ZOR& z, CObject3D* o);

void DeleteWorldSelected();
void DeleteWorldbyNum(int n);
// Every world object left without faces deleted as DeleteWorldbyNum deletes it (those after it
// move down with their tables); empty slots stay.
void DeleteFacelessWorldObjects();
void DeleteWorld();
void DeleteAddedSelected();
void DeleteAddedbyNum(int n);
void DeleteAdded();
// The selected light is replaced by the last one of the render device's table.
void DeleteAmpoules();

// Plant operations of the plant generator (above the scene), set by its library when it lands;
// deleting a plant without them stops with a message. The clone flag of a plant:
extern bool (*VEGETAL_CLONE_FLAG)(CVegetal* plant);
// CVegetal::isClone on the parameter sets of two plants with their placement sizes.
extern bool (*VEGETAL_ISCLONE)(CVegetal* a, float sizeA, CVegetal* b, float sizeB);
// Deletes the plant object alone (no clean: a clone still uses its meshes).
extern void (*VEGETAL_DELETE)(CVegetal* plant);

// The plant placement whose first plant is nearest to p (lowest index on ties, none farther than
// 1e7); -1 without plants or when none lies within 1e7.
int VegetalCloser(CVector p);
// Deletes the selected plant placement (CurrentWorldObject); the last placement takes its slot.
// A plant whose meshes a clone shares hands them to that clone (its clone flag cleared) instead of
// freeing them, and its parameter set is freed. Selects the plant
// nearest to the deleted one (none, -1, after the last).
void DeleteVegetal();
// Opens an empty slot n (0 to the count) in the world or added tables: the objects from n on move
// up one slot with everything the scene holds for them (links follow), the count grows by one.
// False, changing nothing, for a slot outside that range or a full table.
bool InsertWorldAt(int n);
bool InsertAddedAt(int n);
void MoveWorldTo(int from, int to);
void MoveAddedTo(int from, int to);

// Conversions between the lists (chosen: one byte per index of the source list, non-zero for the
// objects to move; moved receives the moved objects in index order, room for every one). The
// chosen world objects go to the head of the added list in their order, the added objects move up
// with everything the scene holds for them; the chosen added objects go to the end of the world
// list. The source list closes up in order with its tables (links, collision bytes, keyframe
// tracks, impostor sources follow), what the source held for a moved object alone (its bone tree
// and nodes, its buffers, its links, its impostor source) is released, and a moved object gets
// the new list's slot defaults (collision byte 0, smoothing 1, shown) with, when the keyframe
// record has frames, a track holding its placement at every key. The objects themselves are not
// changed. Returns the number moved: 0, changing nothing, when none is chosen or the target list
// has no room for them all. Selection flags and the current index are the caller's.
int ConvertWorldToAddedFirst(const unsigned char* chosen, CObject3D** moved);
int ConvertAddedToWorld(const unsigned char* chosen, CObject3D** moved);
