/*
 * Copies placement, planes, attributes and status values onto a rebuilt object, with three fields
 * chosen by bits of `what`.
 */
#include "mesh/rebuildsettings.h"

#include "mesh/object3d.h"

void CarryRebuildSettings(CObject3D *dst, const CObject3D *src, int what)
{
    dst->Coo = src->Coo;
    dst->Rot = src->Rot;
    if (dst->Rare.EitherMade(src->Rare)) {
        for (int i = 0; i < 6; i++) dst->Rare->Planes[i] = src->Rare->Planes[i];
        dst->Rare->nPlanes = src->Rare->nPlanes;
    }
    dst->Attribut.CopyFirst(src->Attribut, 16);
    dst->Ref = src->Ref;
    dst->Status = src->Status;
    if (what & CARRY_STATUS2) dst->Status2 = src->Status2;
    dst->Status3 = src->Status3;
    dst->Status4 = src->Status4;
    dst->Env = src->Env;
    if (what & CARRY_GROUP) dst->Group = src->Group;
    // With CARRY_STATUS2 | CARRY_GROUP (6), RefObject keeps the value dst already had.
    if (what & CARRY_REFOBJECT) dst->RefObject = src->RefObject;
}
