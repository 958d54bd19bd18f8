// Bone trees of world objects swinging physically, one step a call: the velocities of every node
// solved at once under the joints' constraints (each child stays on its parent's bone tip, a
// parent does not twist about its bones), integrated into the nodes' rotations, pulled toward
// rest by the attenuation and bent away from up to four collider spheres. The pose key holds the
// drawn rotation, the state key each node's rotation and velocities for the next step. The
// settings are process-wide and outlive script runs. Main thread.
#pragma once

#include "core/matrix.h"
#include "core/vector.h"

class CMatrix_MxN;
class CTree;
class Variable;
class ZOR;

constexpr int PHYSIC_TREE_NODES = 256;  // node ids a tree may have for a step
constexpr int PHYSIC_TREE_SPHERES = 4;

extern bool CalculatePhysicBonesTreeRoot;    // the root swings too (outside root mode); true
extern float AttenuationBonesTrees;          // share of the integrated rotation kept; 1
extern float SpheresPhyBonesTree[PHYSIC_TREE_SPHERES][4];  // x, y, z, radius
extern int tagSpheresPhyBonesTree[PHYSIC_TREE_SPHERES];    // non-zero: the sphere is active
// SpheresPhyBonesTreeBasePosition (the pivots' placement for the sphere test) is
// scriptlib/script_anim.h's.

// One step of world object wo's tree of z (the caller has checked wo and that it has a tree).
// 0 when stepped; -1, nothing changed, for a tree of more than PHYSIC_TREE_NODES ids or with
// missing ids, key slots outside 0 to 1023, or a step whose solve gives non-finite values (a
// singular system).
int CalculatePhysicBonesTree(ZOR& z, int wo, int key, int vit, CVector rootVelocity, float dt, int base, float momentum,
                             float velocity, CVector gravity, int rootMode, float ymax);

// The step's linear system of tree T (S = 6N + 4E rows: each node's angular and linear velocity,
// four multipliers a link), from state key vit; false for a tree the step refuses.
bool PhysicBonesTreeSystem(CTree* T, int vit, CVector rootVelocity, int base, float momentum, float velocity,
                           CVector gravity, CMatrix_MxN* A, CMatrix_MxN* b);

int script_anim_physic_tree(Variable* a);
int script_anim_physic_tree2(Variable* a);
int script_anim_physic_treeX(Variable* a);
int script_anim_physic_treeX_root(Variable* a);
int script_tree_root(Variable* a);
int script_tree_calc_att(Variable* a);
int script_tree_calc_set_sphere_pos(Variable* a);
int script_tree_calc_set_sphere(Variable* a);
int script_tree_calc_unset_sphere(Variable* a);
