// The plant record's own operations; generating, releasing and drawing a plant's meshes are the
// plant generator's (procedural/genvegetal.cpp).
#include "scene/vegetal.h"

#include <cmath>
#include <cstring>

// VegetalParams copies VEGETAL_HAZARD as it stands at that moment, so the random source must be
// set before a parameter set is made; DrawGreen draws nothing while VEGETAL_DRAW is null.
void (*VEGETAL_GEN)(CVegetal*, CVegetalParams*, float, int, int) = nullptr;
CRandomManager* VEGETAL_HAZARD = nullptr;
void (*VEGETAL_DRAW)(CVegetal*, CVector, CVector) = nullptr;

void CVegetal::Init() {
    *this = CVegetal();
    // Inverted bounds let the first vertex taken in by a min/max pass replace both corners.
    leaf_min.Init(100000, 100000, 100000);
    leaf_max.Init(-100000, -100000, -100000);
    plant_min = leaf_min;
    plant_max = leaf_max;
}

int CVegetal::lastLevel() const {
    if (!Params) return -1;
    const int l = Params->levels;
    // The clamp keeps loops up to this index inside the arrays: levels 12 gives 9, levels -3 gives
    // 0.
    return l < 0 ? 0 : l > VEGETAL_LEVELS - 1 ? VEGETAL_LEVELS - 1 : l;
}

// Only pointers are shared, so source must keep its meshes for as long as this plant uses them.
// Call setTex and setBump before this, since they would overwrite the slots taken from source.
// Position, mode and distort stay the plant's own.
void CVegetal::clone(CVegetalParams* params, CVegetal* source) {
    Params = params;
    Clone = 1;
    memcpy(Levels, source->Levels, sizeof Levels);
    memcpy(Buffers, source->Buffers, sizeof Buffers);
    memcpy(Textures, source->Textures, sizeof Textures);
    memcpy(Bumps, source->Bumps, sizeof Bumps);
    leaf_min = source->leaf_min;
    leaf_max = source->leaf_max;
    plant_min = source->plant_min;
    plant_max = source->plant_max;
}

// Floats are compared exactly, so the slightest difference keeps two plants apart. The sizes come
// separately because a parameter set does not hold the trunk length.
bool CVegetal::isClone(const CVegetalParams* a, float sizeA, const CVegetalParams* b, float sizeB) {
    if (!a || !b) return false;
    return a->levels == b->levels && a->angleRange == b->angleRange && a->ratio == b->ratio &&
           a->density == b->density && a->sides == b->sides && a->startFraction == b->startFraction &&
           a->lengthRatio == b->lengthRatio && a->leafSize == b->leafSize && sizeA == sizeB &&
           a->radiusRatio == b->radiusRatio && a->foliageLevel == b->foliageLevel;
}

// Levels 5 to 9 keep the slots they had.
void CVegetal::setTex(int t0, int t1, int t2, int t3, int t4) {
    const int t[5] = {t0, t1, t2, t3, t4};
    memcpy(Textures, t, sizeof t);
    memcpy(RecordTextures, t, sizeof t);
}

void CVegetal::setBump(int b0, int b1, int b2, int b3, int b4) {
    const int b[5] = {b0, b1, b2, b3, b4};
    memcpy(Bumps, b, sizeof b);
    memcpy(RecordBumps, b, sizeof b);
}

CVegetal* CVegetal::setDistort(float x, float y, float z) {
    distort.Init(x, y, z);
    return this;
}

// The bytes are copied into both an int and a float view, so the record needs no alignment. The
// caller owns the result.
CVegetalParams* VegetalParams(const unsigned char* record) {
    int32_t i[18];
    float f[18];
    memcpy(i, record, sizeof i);
    memcpy(f, record, sizeof f);
    // The two counts are floats in the record: out of the int range (or not numbers) they are 0.
    auto count = [](float x) { return std::isfinite(x) && std::fabs(x) < 2e9f ? (int32_t)x : 0; };
    CVegetalParams* v = new CVegetalParams;
    v->levels = i[0];
    v->ratio = f[1];
    v->lengthRatio = f[2];
    v->radiusRatio = f[3];
    v->density = f[4];
    v->leafSize = f[5];
    v->sides = count(f[6]);
    v->angleRange = count(f[7]);
    v->startFraction = f[8];
    v->random = VEGETAL_HAZARD;
    v->foliageLevel = i[10];
    v->strandFactor = f[11];
    for (int k = 0; k < 6; k++) v->extra[k] = f[12 + k];
    return v;
}
