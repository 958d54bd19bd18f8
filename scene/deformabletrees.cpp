/*
 * Tells whether a world object's bone tree is driven by a deformable: the tree needs a root,
 * palette and live base, and both index tables must agree.
 */
#include "scene/deformabletrees.h"

#include "animation/bones/tree.h"
#include "scene/zor.h"

bool TreeFollowsBodies(const ZOR& z, int wo) {
    if (wo < 0 || wo >= z.NbWorldObjects || wo >= SCENE_OBJECTS || !z.WorldTrees || !z.WODeformable) return false;
    const CTree* t = z.WorldTrees[wo];
    if (!t || !t->Root || !t->Palette || t->DeformableBase < 0 || t->DeformableBase == DEFORMABLE_DELETED) return false;
    const int d = z.WODeformable[wo];
    return d >= 0 && d < z.DeformableCount && z.DeformableWO[d] == wo;
}
