#include "modelling/boxes.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <vector>

namespace {

// The forms given a stop ask it every STOP_STRIDE vertices.
constexpr int STOP_STRIDE = 65536;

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

// The box of every vertex's position P; -1 when the stop (asked every STOP_STRIDE vertices) says
// so, else the vertex count.
template <CVector CVertex::*P>
int boxOf(CObject3D* object, CVector& min, CVector& max, bool (*stop)())
{
    start(min, max);
    object->awake();
    for (int i = 0; i < object->nVertices; i++) {
        if (stop && (i & (STOP_STRIDE - 1)) == 0 && stop()) return -1;
        widen(object->Vertices[i].*P, min, max);
    }
    return object->nVertices;
}

}  // namespace

int Box(CObject3D* object, CVector& min, CVector& max) { return boxOf<&CVertex::Stok>(object, min, max, nullptr); }

int Box(CObject3D* object, CVector& min, CVector& max, bool (*stop)())
{
    return boxOf<&CVertex::Stok>(object, min, max, stop);
}

void BoxTag(CObject3D* object, CVector& min, CVector& max)
{
    start(min, max);
    object->awake();
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].tag) widen(object->Vertices[i].Stok, min, max);
}

int BoxCalc(CObject3D* object, CVector& min, CVector& max) { return boxOf<&CVertex::Calc>(object, min, max, nullptr); }

int BoxCalc(CObject3D* object, CVector& min, CVector& max, bool (*stop)())
{
    return boxOf<&CVertex::Calc>(object, min, max, stop);
}

void BoxY(CObject3D* object, CVector& min, CVector& max, float y)
{
    start(min, max);
    object->awake();
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].Stok.y < y) widen(object->Vertices[i].Stok, min, max);
}

void BoxYP(CObject3D* object, CVector& min, CVector& max, float y)
{
    start(min, max);
    object->awake();
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].Stok.y > y) widen(object->Vertices[i].Stok, min, max);
}

void BoxCalcSel(CObject3D* object, CVector& min, CVector& max)
{
    start(min, max);
    object->Calculate();
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].tag2) widen(object->Vertices[i].Calc, min, max);
}

CObject3D* SetToUpper(CObject3D* object)
{
    float top = 10000000.0f, selTop = 10000000.0f;
    bool any = false;
    for (int i = 0; i < object->nVertices; i++) {
        const CVertex& v = object->Vertices[i];
        if (v.Stok.y < top) top = v.Stok.y;
        if (v.tag2 && v.Stok.y < selTop) selTop = v.Stok.y;
        any = any || v.tag2 != 0;
    }
    if (!any) return object;
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].tag2) object->Vertices[i].Stok.y += top - selTop;
    return object;
}

void ResetToGround(CObject3D* object)
{
    // The measured object: the added object this one is linked to, else itself.
    CObject3D* measured = object;
    for (int i = 0; i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i] == object) {
            const int link = Scene.AddedLinkIndex[i];
            if (link >= 0 && link < Scene.NbAddedObjects && Scene.AddedObjects[link]) measured = Scene.AddedObjects[link];
            break;
        }
    measured->Calculate();
    CVector mn, mx;
    BoxCalc(measured, mn, mx);
    Box(measured, mn, mx);
    const float bottom = mx.y;
    const float r = object->CalculateRadius();
    CVector A, B;
    A.Init(object->Coo.x, object->Coo.y - r, object->Coo.z);
    B.Init(object->Coo.x, object->Coo.y + 1000.0f, object->Coo.z);
    const bool added = TOGGLE_ADDED != 0;
    CObject3D** array = added ? Scene.AddedObjects : Scene.WorldObjects;
    const int count = added ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    float ground = object->Coo.y;
    for (int i = 0; i < count && i < 8192; i++) {
        CObject3D* g = array[i];
        if (!g) continue;
        if (TOGGLE_SELECTION ? WorldObjectSelected[i] == 0 : i != Scene.CurrentWorldObject) continue;
        g->Calculate();
        for (int j = 0; j < g->nFaces; j++)
            if (g->IntersectFace(A, B, &g->Faces[j])) ground = g->Rare->HitPoint.y;
    }
    object->Coo.y = ground - bottom;
}

void ResetToGround()
{
    const int n = Scene.NbAddedObjects < 8192 ? Scene.NbAddedObjects : 8192;
    std::vector<char> flag((size_t)(n > 0 ? n : 0), 0);
    for (int i = 0; i < n; i++) {
        const int link = Scene.AddedLinkIndex[i];
        if (link < 0) continue;
        flag[(size_t)i] = 1;
        if (link < n) flag[(size_t)link] = 1;
    }
    for (int i = 0; i < n; i++) {
        if (!flag[(size_t)i] || !Scene.AddedObjects[i]) continue;
        if (TOGGLE_SELECTION) {
            if (WorldObjectSelected[i]) continue;
        } else if (TOGGLE_ADDED && i == Scene.CurrentWorldObject) {
            continue;
        }
        ResetToGround(Scene.AddedObjects[i]);
    }
}
