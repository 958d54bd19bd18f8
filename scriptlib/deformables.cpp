// Node matrices of linked bone trees.
#include "scriptlib/deformables.h"

#include "animation/bones/tree.h"
#include "scene/zor.h"

void MappingWOTree(int wo) {
    ZOR& z = Scene;
    if (wo < 0 || wo >= z.NbWorldObjects || !z.WorldTrees) return;
    CTree* t = z.WorldTrees[wo];
    if (!t || !t->Root || !t->Palette || t->DeformableBase == DEFORMABLE_DELETED) return;
    t->MatrixPalette();
}
