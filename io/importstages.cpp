// The per-frame key count both second stages of the import size the keyframe record by.
#include "io/importstages.h"

#include "animation/anim.h"
#include "animation/keyframes.h"
#include "io/basic3d.h"
#include "io/import.h"

int ImportFrameCount(BASIC3D& model) {
    int count = 0;
    for (int e = getIndexSubSelected(-1); e >= 0; e = getIndexSubSelected(e)) {
        const BASIC3D_Mesh* m = model.GetMesh(getSubStringAt(e));
        if (m && m->frameKeys && m->frameKeyCount > count) count = m->frameKeyCount;
    }
    if (count < 1) return count;
    const int last = count - 1;
    Anim.nbFrames = last;
    ANIM_SetNbFrames(last);
    if (SetAnimationPanelItem) {
        SetAnimationPanelItem(10, last, -1);
        SetAnimationPanelItem(3, Anim.key, last);
        SetAnimationPanelItem(4, Anim.key, last);
        SetAnimationPanelItem(8, Anim.speed, -1);
    }
    return count;
}
