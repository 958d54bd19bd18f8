#include "mesh/rebuildsettings.h"

#include "mesh/object3d.h"

void CarryRebuildSettings(CObject3D *dst, const CObject3D *src, int what)
{
    dst->Coo = src->Coo;
    dst->Rot = src->Rot;
    for (int i = 0; i < 6; i++) dst->Planes[i] = src->Planes[i];
    dst->nPlanes = src->nPlanes;
    for (int i = 0; i < 16; i++) dst->Attribut[i] = src->Attribut[i];
    dst->Ref = src->Ref;
    dst->Status = src->Status;
    if (what & CARRY_STATUS2) dst->Status2 = src->Status2;
    dst->Status3 = src->Status3;
    dst->Status4 = src->Status4;
    dst->Env = src->Env;
    if (what & CARRY_GROUP) dst->Group = src->Group;
    if (what & CARRY_REFOBJECT) dst->RefObject = src->RefObject;
}
