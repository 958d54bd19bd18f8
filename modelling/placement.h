// Procedural placement of copies of one source object in the world: a regular grid, a random
// scatter on a shuffled lattice, a recursive fractal cluster and a row along the shaping outline.
// The source is the current object of bank BANK_OBJ_NUMBER (0 to 3, used as it is) or, with
// BANK_OBJ_NUMBER below 0, a copy of the current object of the active kind, which is then deleted
// (the copies replace it). Copies take their position from ProcessGenerateParameters (after that
// deletion), lose their texture references while the left Shift key is held, and are appended to
// the world objects, each becoming current. Random values come from staticrandom in a fixed order.
// With no source nothing happens; a placement whose copies would not all fit in the world array
// is refused with a message before anything changes. Main thread.
#pragma once

#include "core/maths.h"

class CObject3D;

extern int POPULATED_scale;    // extra lattice spacing, percent of the source radius (66)
extern int POPULATED_numbers;  // lattice points per axis (8; at most 10)
extern int POPULATED_density;  // percentage of lattice points that receive a copy (10)
extern int POPULATED_seed;     // random values skipped before the scatter (0)
extern int FRACTAL_DEPTH;      // generations (3)
extern int FRACTAL_NUMBERS;    // children per node (10; at most 128)
extern int FRACTAL_PERCENT;    // child size in percent of the parent's; sets the distance (66)
extern int FRACTAL_SEED;       // random values skipped first (0)
extern int orientationnementfractal;  // non-zero: the wide fractal
extern int orientationnement;         // orientation mode of the shaped copies, 0 to 3

// One node of a fractal cluster: size, position, Euler rotation in degrees, children.
struct node {
    float size;
    CVector pos;
    CVector rot;
    node* child[128];
};

// The four placements replace the current object by their copies, or copy the bank's object.
// Settings that place no copy are refused ("You cannot apply those parameters.") with the current
// object kept, as are copies past the 8,192 world objects.
// (2 nx + 1) (2 ny + 1) (2 nz + 1) copies named "GRID" on a lattice whose step per axis is the
// source's extent times (pc + 100) %; a negative count places none.
void GRID(int nx, int ny, int nz, int pc);
// POPULATED_density % of an n x n x n lattice (n = POPULATED_numbers) after a shuffle of n^3 passes,
// each copy scaled by 1 to 1.495 and turned at random, named "POPULATED". Lattices over 10 points
// per axis are refused ("You cannot apply those parameters.").
void POPULATED();
// One copy named "FRACTAL" per node of the cluster, its radius the node's size.
void FRACTALIZED(int wide);
// The node tree from generation depth at pos (null at FRACTAL_DEPTH or beyond); genere_fractal2
// places the children twice as far.
node* genere_fractal(int depth, CVector pos, float size);
node* genere_fractal2(int depth, CVector pos, float size);
// Appends one copy of src per node, depth first; false (remaining nodes skipped) once the world
// array is full.
bool ObjectsFractal(node* n, CObject3D* src);
void free_fractal(node* n);
// Copies named "SHAPED" spread evenly along the open shaping outline, (pc + 100) % of the source
// radius apart, oriented by mode (1 upright along the outline, 2 facing across it, 3 turned over).
void SHAPED(int mode, int pc);
// The outline segment i holding arc length *d (*start: arc length at its beginning); -1 with fewer
// than two points or when no segment holds it.
int posShape(float* d, float* start);
