// Whole-tree edits of key slots: every node of ids 0 to N - 1 (N the tree's entry count, the
// highest id plus one; ids a tree lacks are skipped) has one slot or a range of slots changed.
// Slot numbers outside 0 to 1023 are clamped into it and a range is cut at slot 1023, so no edit
// reaches past a node's slots. A null tree or one without a root changes nothing.
#pragma once

#include "animation/bones/tree.h"

// Slot k neutral: identity quaternion, Euler and translation (0, 0, 0), scale (1, 1, 1).
void ResetKey(CTree* tree, int k);
// Slot a = slot b (quaternion, Euler, translation and scale).
void CopyKey(CTree* tree, int a, int b);
// Slots a to a + n - 1 of each destination node = slots b to b + n - 1 of the source node of the
// same id, for the ids both trees have (up to the smaller entry count). n < 0: the most that fit
// both ranges, min(1024 - a, 1024 - b).
void CopyKeysLen(CTree* dst, int a, CTree* src, int b, int n);
// Quaternion a = normalised (a . b), Euler a += Euler b, translation a += translation b; the
// scale is kept.
void AddKey(CTree* tree, int a, int b);
// Quaternion k = normalised (k . e), e the quaternion of Euler k; Euler k = (0, 0, 0).
void QuatsKey(CTree* tree, int k);
// The same product, then Euler k = its Euler angles (degrees) and quaternion k = identity.
void EulersKey(CTree* tree, int k);
// A slot number clamped into 0 to NODE_KEYS - 1.
int ClampKeySlot(int k);
