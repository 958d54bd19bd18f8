// The per-frame key count both second stages of the import size the keyframe record by.
#include "io/importstages.h"

#include "animation/anim.h"
#include "animation/keyframes.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "mesh/object3d.h"

int ImportFrameCount(BASIC3D& model) {
    int count = 0;
    for (int e = getIndexSubSelected(-1); e >= 0; e = getIndexSubSelected(e)) {
        const BASIC3D_Mesh* m = ListedMesh(model, e);
        // A mesh with no frameKeys is passed over whatever its frameKeyCount says, so a selection
        // without keys returns 0 and leaves Anim untouched.
        if (m && m->frameKeys && m->frameKeyCount > count) count = m->frameKeyCount;
    }
    if (count < 1) return count;
    // Frames count from 0: 25 keys give a last frame of 24, and a single key gives 0.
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

void NegateKeysYZ(CObject3D* o) {
    for (int k = 0; k < o->nKeys && k < 1024; k++)
        if (float* key = o->Keys[k])
            for (int i = 0; i < o->nVertices; i++) {
                // Each vertex takes six floats, position first: vertex 2 has y at 13 and z at 14.
                // Flipping both is a half turn about x, so a second call undoes the first.
                key[6 * i + 1] = -key[6 * i + 1];
                key[6 * i + 2] = -key[6 * i + 2];
            }
}
