// The plant record's own operations; generating a plant's meshes is the plant generator's.
#include "scene/vegetal.h"

#include <cstring>

void (*VEGETAL_GEN)(CVegetal*, CVegetalParams*, float, int, int) = nullptr;
CRandomManager* VEGETAL_HAZARD = nullptr;

void CVegetal::Init() {
    *this = CVegetal();
    plant_min.Init(100000, 100000, 100000);
    plant_max.Init(-100000, -100000, -100000);
}

void CVegetal::clone(CVegetalParams* params, CVegetal* source) {
    Params = params;
    memcpy(Levels, source->Levels, sizeof Levels);
    memcpy(LevelTextures, source->LevelTextures, sizeof LevelTextures);
    LevelCount = source->LevelCount;
    LastLevel = source->LastLevel;
    LeafSize = source->LeafSize;
    leaf_min = source->leaf_min;
    leaf_max = source->leaf_max;
    plant_min = source->plant_min;
    plant_max = source->plant_max;
    Clone = 1;
}

bool CVegetal::isClone(const CVegetalParams* a, float sizeA, const CVegetalParams* b, float sizeB) {
    if (!a || !b || sizeA != sizeB) return false;
    if (a->topLevel != b->topLevel || a->secondTopLevel != b->secondTopLevel) return false;
    if (a->count1 != b->count1 || a->count2 != b->count2 || a->shape6 != b->shape6) return false;
    for (int k = 0; k < 5; k++)
        if (a->shape[k] != b->shape[k]) return false;
    return true;
}

void CVegetal::setTex(int t1, int t2, int t3, int t4, int t5) {
    const int t[5] = {t1, t2, t3, t4, t5};
    memcpy(Textures, t, sizeof t);
}

void CVegetal::setBump(int b1, int b2, int b3, int b4, int b5) {
    const int b[5] = {b1, b2, b3, b4, b5};
    memcpy(Bumps, b, sizeof b);
}
