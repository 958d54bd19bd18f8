// Deleting and reordering the objects of the edited scene Scene. Object tables are dense: removing
// an object moves every later slot of every parallel table (meshes, smoothing, trees and node
// lists, per-object switches and methods, buffers, transforms), keyframe track and link down by
// one; moving an object shifts the slots between its old and new index. Every object that lands
// in a new slot gets its rebuild flag (Modified). Out-of-range indices do nothing. Main thread.
#pragma once

class ZOR;

// Navigation entries named after object numbers, kept in step by the navigation library (null
// until it is linked: there are then no such entries).
extern void (*WorldManageNavMeshWhenDeleted)(int n);
extern void (*AddedManageNavMeshWhenDeleted)(int n);

void DeleteWorldSelected();
void DeleteWorldbyNum(int n);
void DeleteWorld();
void DeleteAddedSelected();
void DeleteAddedbyNum(int n);
void DeleteAdded();
// The selected light is replaced by the last one of the render device's table.
void DeleteAmpoules();
void MoveWorldTo(int from, int to);
void MoveAddedTo(int from, int to);
