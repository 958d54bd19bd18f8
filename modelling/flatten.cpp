// Hooks of the edge flattening.
#include "modelling/flatten.h"

#include <cstdio>

void (*FlattenEdgesZeroHook)(CObject3D*, int) = nullptr;
void (*FlattenEdgesShortZeroHook)(CObject3D*, int) = nullptr;

void FlattenEdgesZero(CObject3D* o, int check)
{
    if (FlattenEdgesZeroHook) {
        FlattenEdgesZeroHook(o, check);
        return;
    }
    std::fprintf(stderr, "FlattenEdgesZero: the edge flattening is not available; nothing changed\n");
}

void FlattenEdgesShortZero(CObject3D* o, int check)
{
    if (FlattenEdgesShortZeroHook) {
        FlattenEdgesShortZeroHook(o, check);
        return;
    }
    std::fprintf(stderr, "FlattenEdgesShortZero: the short edge flattening is not available; nothing changed\n");
}
