// The fracture: an object halved by plane cuts through the centres of its pieces' boxes, pass
// after pass, each cut turned by angles from a fixed cycling table, so that the pieces look
// shattered. The first two passes run on the calling thread; the later ones on a pool of workers
// (one per processor, at most 128) fed through job slots. Pieces come back in world units, each
// at the place of the part of the source it was cut from, positioned at its own centre.
#pragma once

#include "core/maths.h"
#include "core/vector.h"

#include <atomic>
#include <pthread.h>
#include <vector>

class CObject3D;
class ZOR;

// The index of the last pass: SimiliVoronoiIterations + 1 passes, 2^(that) pieces. From 0 to 10
// (the piece tree holds 4,095 entries); larger values are refused.
extern int SimiliVoronoiIterations;
// Patch mode when 0 or more: the world object to break; its pieces go onto the faces of world
// object SimiliVoronoiPatch. Both go back to -1 after a fracture.
extern int SimiliVoronoiPatchBroke;
extern int SimiliVoronoiPatch;
// The sign of every split and of the choice of the split face.
extern float SIGNSPLIT;
// Run flag of the workers (1 while a fracture runs) and their number (-1: not yet set; then the
// processor count, at most 128; set it before a fracture to choose another count).
extern std::atomic<unsigned char> SIMILI;
extern int BrokenNBTH;
extern pthread_t BrokenTH[128];
// Per worker, 1 once it has ended.
extern std::atomic<unsigned char> Broken_EXIT[128];

// One job: a piece, the three split angles and the two tree entries that take its halves.
struct BrokenJob {
    CObject3D* piece;
    float a1, a2, a3;
    CObject3D** out1;
    CObject3D** out2;
};
// One worker's slot. busy 0: the calling thread may add jobs; busy 1: the worker does them, then
// sets count to 0 and busy back to 0 (release stores, acquire loads on both).
struct BrokenSlot {
    int index;
    std::atomic<int> count;
    std::atomic<unsigned char> busy;
    BrokenJob jobs[128];
};
extern BrokenSlot pws[128];
// Corners and centre of the unit-box frame of the last fracture.
extern CVector CPSmini, CPSmaxi, CPSmedi;

// The fracture of src without a scene: the pieces of the last level in piece order (entries that
// no split made are left out), each a new object the caller owns, with src's name and kind. False
// with a message (nothing made) when the iteration index is above 10 or src has no face. down
// moves the cuts of the first two passes 0.2 of each piece's height towards +y.
bool BrokenPieces(CObject3D* src, int last, int down, std::vector<CObject3D*>& pieces);
// The face whose centroid gives the cut direction for these angles; -1 when there is none.
int GetLargerFace(CObject3D* o, float rx, float ry, float rz, float sign);
// The matrix turning o about its oriented box's centre onto the box's axes (identity when that
// centre lies at the origin). Sets every vertex and face tag of o to 1.
CMatrix UnsetFrom(CObject3D* o);
// The worker's body; slot is its BrokenSlot.
void* ThreadBroken(void* slot);
// The first worker whose slot is free, -1 when none; whether some slot still holds jobs.
int busy_broken();
bool working_broken();

// The editor's fracture of world object i of the scene (or of SimiliVoronoiPatchBroke in patch
// mode): the object leaves the world array (the last object takes its slot) and its pieces are
// appended, selection state 2, tags reset. Records the macro line "BROKE i n" or
// "BROKEPATCH b p n" first.
void SimiliVoronoi(ZOR* scene, int i);
void fnSimiliVoronoi(ZOR* scene, int i);
void fnSimiliVoronoi(ZOR* scene, int i, int down);
// Splits added object i once at point p with normal n and appends both parts as added objects.
void AddedSimiliVoronoi(ZOR* scene, int i, CVector p, CVector n, float sign);
// Cleans a piece given in the unit box of the last fracture; the result lies in that box too.
CObject3D* aaPostBoolCPS(CObject3D* o);
