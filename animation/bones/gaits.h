// Walk, run and jump cycles. Modes: 0 biped walk, 1 quadruped walk, 2 quadruped run, 3 biped run,
// 4 biped jump. Keys key to key + 2 nbposes - 1 are written (key to key + nbposes - 1 by the jump).
#pragma once

#include "animation/bones/tree.h"

// 0 when steplen is negative or the keys to write leave the 1,024 slots, -1 when a node id is
// negative or has no node, else 1 (a mode above 4 writes nothing).
int DoFrameWalkRunJump(CTree* tree, int mode, int key, int nbposes, float steplen, float bassin, float gap,
                       int elbowL, int elbowR, int kneeL, int kneeR);
// Every node's key slots a to a + count - 1 move one place towards a, the last taking the old
// slot a (Euler angles, quaternion, translation; scales stay). Below 2, slot a is copied into
// slot a + count - 1.
void cycletree(CTree* tree, int a, int count);
// The world y of node id in key key; the current pose is restored afterwards (its scale stays
// the key's).
float hauteur_y(CTree* tree, int id, int key);
