#include "modelling/boxes.h"

#include "mesh/object3d.h"

namespace {

void start(CVector& min, CVector& max)
{
    min.Init(10000000.0f, 10000000.0f, 10000000.0f);
    max.Init(-10000000.0f, -10000000.0f, -10000000.0f);
}

void widen(const CVector& p, CVector& min, CVector& max)
{
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
}

}  // namespace

int Box(CObject3D* object, CVector& min, CVector& max)
{
    start(min, max);
    object->awake();
    for (int i = 0; i < object->nVertices; i++) widen(object->Vertices[i].Stok, min, max);
    return object->nVertices;
}

void BoxTag(CObject3D* object, CVector& min, CVector& max)
{
    start(min, max);
    object->awake();
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].tag) widen(object->Vertices[i].Stok, min, max);
}

int BoxCalc(CObject3D* object, CVector& min, CVector& max)
{
    start(min, max);
    object->awake();
    for (int i = 0; i < object->nVertices; i++) widen(object->Vertices[i].Calc, min, max);
    return object->nVertices;
}
