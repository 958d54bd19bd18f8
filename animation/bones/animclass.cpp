#include "animation/bones/animclass.h"

namespace {

template <class T>
void Release(T*& p) {
    delete[] p;
    p = nullptr;
}

}  // namespace

void ANIM_AllocateTracks(anim_class* a, int n) {
    a->zoomKeys = new float[n]();
    a->cameraKeys = new CVector[n]();
    a->targetKeys = new CVector[n]();
    a->decalKeys = new CVector[n]();
    for (int i = 0; i < ANIM_SLOTS; i++) {
        a->positionKeys[i] = new CVector[n]();
        a->rotationKeys[i] = new CVector[n]();
        a->positionAddedKeys[i] = new CVector[n]();
        a->rotationAddedKeys[i] = new CVector[n]();
        a->quaternionAddedKeys[i] = new CQuaternion[n]();
        a->poseKeys[i] = new float[n]();
        a->morphKeys[i] = new float[n]();
    }
}

void ANIM_ReleaseTracks(anim_class* a) {
    Release(a->zoomKeys);
    Release(a->cameraKeys);
    Release(a->targetKeys);
    Release(a->decalKeys);
    for (int i = 0; i < ANIM_SLOTS; i++) {
        Release(a->positionKeys[i]);
        Release(a->rotationKeys[i]);
        Release(a->positionAddedKeys[i]);
        Release(a->rotationAddedKeys[i]);
        Release(a->quaternionAddedKeys[i]);
        Release(a->poseKeys[i]);
        Release(a->morphKeys[i]);
    }
}
