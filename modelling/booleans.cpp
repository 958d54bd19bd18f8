#include "modelling/booleans.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/edgetable.h"
#include "modelling/melt.h"
#include "modelling/welding.h"
#include "scene/tagnl.h"
#include "scene/zor.h"

#include <cmath>
#include <cstring>
#include <pthread.h>

unsigned char boolean_full = 0;
CObject3D* _thread_obj1 = nullptr;
CObject3D* _thread_obj2 = nullptr;
int GHOST_MANIA = 1;
int FUSIONMERGE_OPTION = 0;
CBSPVolumic BSP;

namespace {

// The pair the workers cut: set by the main thread before it starts them, read-only while they run.
ZOR* pairScene = nullptr;
int pairFirst = -1, pairSecond = -1;

float signOf(const CObject3D* o) { return o->Status != 0 ? -1.0f : 1.0f; }

// Whether o encloses a solid: its faces, corners compared by position (the seams of a primitive
// repeat a corner under another index), meet every edge as often one way as the other.
bool closedByPosition(const CObject3D* o) { return o->nFaces > 0 && CountOpenEdges(o) == 0; }

// Signed volume of o's faces, positive when they turn outwards (normal (v2 - v0) x (v1 - v0)).
double windingVolume(const CObject3D* o)
{
    double s = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const CVector &a = o->Vertices[f.v0].Stok, &b = o->Vertices[f.v1].Stok, &c = o->Vertices[f.v2].Stok;
        s -= (double)a.x * ((double)b.y * c.z - (double)b.z * c.y) - (double)a.y * ((double)b.x * c.z - (double)b.z * c.x) +
             (double)a.z * ((double)b.x * c.y - (double)b.y * c.x);
    }
    return s / 6.0;
}

// The sign with which the tree of o is built so that its inside is the space outside o's solid.
// A closed surface's solid is the region it encloses, whichever way its faces turn and whatever
// kind marks it (a loaded mesh is marked empty and wound outwards, a made primitive may be marked
// plain and wound inwards); only an open surface, which encloses nothing, goes by its kind. The
// tree cuts with the ghost when there is one, so the ghost is measured.
float outsideSign(const CObject3D* o)
{
    const CObject3D* s = o->Reduced ? o->Reduced : o;
    if (!closedByPosition(s)) return signOf(o);
    return windingVolume(s) > 0 ? -1.0f : 1.0f;
}

// A worker's copy of a world object, with a copy of its ghost for the tree to cut with.
CObject3D* workCopy(CObject3D* o)
{
    CObject3D* c = o->Duplicate2();
    if (o->Reduced && !c->Reduced) c->Reduced = o->Reduced->Duplicate2();
    c->ReorderY();
    return c;
}

// One half of a pair: A cut by the solid of B.
CObject3D* half(int a, int b, int op, float s, float t, bool post, CBSPVolumic* shared)
{
    CObject3D* A = workCopy(pairScene->WorldObjects[a]);
    CObject3D* B = workCopy(pairScene->WorldObjects[b]);
    const bool exact = TabKeys[329] == 1;
    CBSPVolumic local;
    CBSPVolumic& tree = shared ? *shared : local;
    tree.FullCut = shared ? false : boolean_full != 0;
    CObject3D* r = tree.Boolean(A, B, op, s, t, exact);
    tree.Free();
    if (r && post) {
        CObject3D* p = PostBool(r);
        ReleaseObject(r);
        r = p;
    }
    ReleaseObject(A);
    ReleaseObject(B);
    return r;
}

// Removes world object i (the last object takes its slot, with its selection state).
void removeWorld(ZOR* scene, int i)
{
    const int last = scene->NbWorldObjects - 1;
    scene->WorldObjects[i] = scene->WorldObjects[last];
    WorldObjectSelected[i] = WorldObjectSelected[last];
    scene->WorldObjects[last] = nullptr;
    WorldObjectSelected[last] = 0;
    scene->NbWorldObjects--;
}

// Puts result r in place of world object *slot (or removes the object when r is null) and says so
// in the undo record; *other follows an object that the removal moved.
void settle(ZOR* scene, int* slot, int* other, CObject3D* r, int which, CObject3D* ghost, bool record)
{
    CObject3D* old = scene->WorldObjects[*slot];
    if (r) {
        std::memcpy(r->Name, old->Name, sizeof r->Name);
        r->Group = old->Group;
        ReleaseObject(old);
        scene->WorldObjects[*slot] = r;
        if (ghost) {
            r->Reduced = ghost->OptimizeMeshBoolean();
            ReleaseObject(ghost);
        }
        if (record) backup_undo_replaced(which, 1);
        return;
    }
    if (ghost) ReleaseObject(ghost);
    const int last = scene->NbWorldObjects - 1;
    ReleaseObject(old);
    removeWorld(scene, *slot);
    // The object that was last now sits in this slot.
    if (*other == last) *other = *slot;
    if (record) backup_undo_replaced(which, 0);
}

void clampIndices(ZOR* scene)
{
    if (scene->CurrentWorldObject >= scene->NbWorldObjects) scene->CurrentWorldObject = scene->NbWorldObjects - 1;
    if (scene->SecondSelectedObject >= scene->NbWorldObjects) scene->SecondSelectedObject = scene->NbWorldObjects - 1;
}

bool validPair(ZOR* scene)
{
    const int a = scene->CurrentWorldObject, b = scene->SecondSelectedObject, n = scene->NbWorldObjects;
    return a >= 0 && b >= 0 && a < n && b < n && a != b && scene->WorldObjects[a] && scene->WorldObjects[b];
}

void runPair(ZOR* scene, void* (*first)(void*), void* (*second)(void*))
{
    pairScene = scene;
    pairFirst = scene->CurrentWorldObject;
    pairSecond = scene->SecondSelectedObject;
    tagNL(scene->WorldObjects[pairFirst]);
    tagNL(scene->WorldObjects[pairSecond]);
    _thread_obj1 = _thread_obj2 = nullptr;
    pthread_t t1, t2;
    pthread_create(&t1, nullptr, first, nullptr);
    pthread_create(&t2, nullptr, second, nullptr);
    pthread_join(t1, nullptr);
    pthread_join(t2, nullptr);
}

// The scene update of add, sub and cut selected.
void settlePair(ZOR* scene, CObject3D* r1, CObject3D* r2, bool ghosts, bool record)
{
    int a = scene->CurrentWorldObject, b = scene->SecondSelectedObject;
    CObject3D *g1 = nullptr, *g2 = nullptr;
    if (ghosts && GHOST_MANIA) {
        CObject3D* o1 = scene->WorldObjects[a];
        CObject3D* o2 = scene->WorldObjects[b];
        g1 = (o1->Reduced ? o1->Reduced : o1)->Duplicate2();
        g2 = (o2->Reduced ? o2->Reduced : o2)->Duplicate2();
    }
    settle(scene, &a, &b, r1, 1, g1, record);
    settle(scene, &b, &a, r2, 2, g2, record);
    scene->CurrentWorldObject = a;
    scene->SecondSelectedObject = b;
    CleanObj(a);
    CleanObj(b);
    clampIndices(scene);
}

bool addOrSub(ZOR* scene, bool add, bool editor)
{
    if (editor) {
        POK_WAIT();
        TooltipMessage(add ? "ADD BOOLEAN" : "SUB BOOLEAN");
        backup_undo(add ? 111666 : 111555, 0);
    }
    runPair(scene, add ? ThreadBooleanAdd1Proc : ThreadBooleanSub1Proc, add ? ThreadBooleanAdd2Proc : ThreadBooleanSub2Proc);
    settlePair(scene, _thread_obj1, _thread_obj2, add, editor);
    return true;
}

bool split(ZOR* scene, bool editor)
{
    if (scene->NbWorldObjects >= 8192) {
        POK_INFO("The world holds 8192 objects: there is no room for the second part of the split.");
        return false;
    }
    if (editor) {
        POK_WAIT();
        TooltipMessage("SPLIT/CUT BOOLEAN");
        backup_undo(111444, 0);
    }
    runPair(scene, ThreadBooleanCut1Proc, ThreadBooleanCut2Proc);
    int a = scene->CurrentWorldObject, b = scene->SecondSelectedObject;
    CObject3D* old = scene->WorldObjects[a];
    char name[sizeof old->Name];
    std::memcpy(name, old->Name, sizeof name);
    const int group = old->Group;
    CObject3D* r1 = _thread_obj1;
    CObject3D* r2 = _thread_obj2;
    if (r1) {
        ReleaseObject(old);
        std::memcpy(r1->Name, name, sizeof name);
        r1->Group = group;
        scene->WorldObjects[a] = r1;
        CleanObj(a);
    } else {
        settle(scene, &a, &b, nullptr, 1, nullptr, false);
    }
    if (r2) {
        std::memcpy(r2->Name, name, sizeof name);
        r2->Group = group;
        scene->WorldObjects[scene->NbWorldObjects] = r2;
        CleanObj(scene->NbWorldObjects);
        scene->NbWorldObjects++;
    }
    scene->CurrentWorldObject = a;
    scene->SecondSelectedObject = b;
    clampIndices(scene);
    return true;
}

bool hasSelectedFaces(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++)
        if (o->Faces[j].tag2) return true;
    return false;
}

bool cutSelected(ZOR* scene)
{
    POK_WAIT();
    TooltipMessage("SELECTED BOOLEAN");
    const int a = scene->CurrentWorldObject, b = scene->SecondSelectedObject;
    if (!hasSelectedFaces(scene->WorldObjects[a]) || !hasSelectedFaces(scene->WorldObjects[b])) return false;
    backup_undo(111888, 0);
    pairScene = scene;
    CObject3D* rA = BoolSelected(a, b);
    CObject3D* rB = BoolSelected(b, a);
    settlePair(scene, rA, rB, false, true);
    return true;
}

}  // namespace

void* ThreadBooleanAdd1Proc(void*)
{
    _thread_obj1 = half(pairFirst, pairSecond, 1, outsideSign(pairScene->WorldObjects[pairSecond]), -1.0f, true, nullptr);
    return nullptr;
}

void* ThreadBooleanAdd2Proc(void*)
{
    _thread_obj2 = half(pairSecond, pairFirst, 1, outsideSign(pairScene->WorldObjects[pairFirst]), 1.0f, true, nullptr);
    return nullptr;
}

// A sub takes object 2 away from object 1: object 1 keeps its faces outside object 2, and
// object 2 its faces inside object 1, turned over, which close the hole it leaves.
void* ThreadBooleanSub1Proc(void*)
{
    _thread_obj1 = half(pairFirst, pairSecond, 1, outsideSign(pairScene->WorldObjects[pairSecond]), -1.0f, true, nullptr);
    return nullptr;
}

void* ThreadBooleanSub2Proc(void*)
{
    CObject3D* r = half(pairSecond, pairFirst, 2, outsideSign(pairScene->WorldObjects[pairFirst]), 1.0f, true, nullptr);
    if (r) r->InverseOrientation();
    _thread_obj2 = r;
    return nullptr;
}

void* ThreadBooleanCut1Proc(void*)
{
    _thread_obj1 = half(pairFirst, pairSecond, 2, -1.0f, 1.0f, false, &BSP);
    return nullptr;
}

void* ThreadBooleanCut2Proc(void*)
{
    _thread_obj2 = half(pairFirst, pairSecond, 1, -1.0f, 1.0f, false, nullptr);
    return nullptr;
}

bool IfBooleanFunctions(int id, int)
{
    switch (id) {
    case 40034: case 40035: case 324: case 16242: case 16358: case 16359: case 16360: case 16361: case 15806:
        return true;
    default:
        return false;
    }
}

bool DisjointObject(int a, int b)
{
    CObject3D* A = Scene.WorldObjects[a];
    CObject3D* B = Scene.WorldObjects[b];
    const float d = std::sqrt(vdist2(A->Coo, B->Coo));
    return !(d < A->CalculateRadius() + B->CalculateRadius());
}

bool BooleanFunctions(int id, int param)
{
    if (!IfBooleanFunctions(id, param) || TOGGLE_SELECTION) return false;
    if (!validPair(&Scene)) return false;
    if (DisjointObject(Scene.CurrentWorldObject, Scene.SecondSelectedObject)) return false;
    if (TOGGLE_ADDED) return false;
    const bool full = id >= 16358 && id <= 16361;
    boolean_full = full ? 1 : 0;
    bool done = false;
    switch (id) {
    case 40034: case 16358: done = addOrSub(&Scene, true, true); break;
    case 40035: case 16359: done = addOrSub(&Scene, false, true); break;
    case 324: case 16360: done = split(&Scene, true); break;
    case 16242: case 16361: done = cutSelected(&Scene); break;
    default:
        done = FusionMerge();
        break;
    }
    boolean_full = 0;
    return done;
}

void BooleanAdd(ZOR* scene)
{
    if (TOGGLE_SELECTION || TOGGLE_ADDED || !validPair(scene)) return;
    addOrSub(scene, true, false);
}

void BooleanSub(ZOR* scene)
{
    if (TOGGLE_SELECTION || TOGGLE_ADDED || !validPair(scene)) return;
    addOrSub(scene, false, false);
}

void WazaBool(ZOR* scene)
{
    if (TOGGLE_SELECTION || TOGGLE_ADDED || !validPair(scene)) return;
    split(scene, false);
}

CObject3D* BoolSelected(int a, int b)
{
    ZOR* scene = pairScene ? pairScene : &Scene;
    CObject3D* B = scene->WorldObjects[b];
    CObject3D* A = scene->WorldObjects[a];
    if (B->nFaces <= 0) return nullptr;
    int sum = 0;
    for (int j = 0; j < B->nFaces; j++) {
        B->Faces[j].tag = B->Faces[j].tag2;
        sum += B->Faces[j].tag;
    }
    if (sum < 1) return nullptr;
    CObject3D* S = B->DuplicateSelected2(1);
    if (!S) return A->Duplicate2();
    S->ReorderY();
    CObject3D* C = A->Duplicate2();
    C->ReorderY();
    CBSPVolumic tree;
    tree.FullCut = boolean_full != 0;
    CObject3D* r = tree.Boolean(C, S, 2, signOf(A), 1.0f, TabKeys[329] == 1);
    tree.Free();
    CObject3D* out = nullptr;
    if (r) {
        out = PostBool(r);
        ReleaseObject(r);
    }
    ReleaseObject(C);
    ReleaseObject(S);
    return out;
}

CObject3D* PostBool(CObject3D* o)
{
    CleanObj(o);
    CObject3D* a = ConvertLinear(o, SMALLF, SMALLF2);
    if (!a) return nullptr;
    CObject3D* b = Optimize(a, true);
    ReleaseObject(a);
    if (!b) return nullptr;
    CObject3D* c = ConvertLinearTag(b, SMALLF, SMALLF2);
    ReleaseObject(b);
    if (!c) return nullptr;
    CObject3D* d = Degen(c);
    ReleaseObject(c);
    if (!d) return nullptr;
    CObject3D* e = Optimize(d, true);
    ReleaseObject(d);
    if (!e) return nullptr;
    CObject3D* r = ConvertLinearTag(e, SMALLF, SMALLF2);
    ReleaseObject(e);
    return r;
}

CObject3D* Separate(CObject3D* o)
{
    CObject3D* r = new CObject3D;
    const int n = o->nFaces > 0 ? o->nFaces : 0;
    r->Init(3 * n, n);
    std::memset(static_cast<void*>(r->Vertices), 0, sizeof(CVertex) * (size_t)(3 * n));
    for (int j = 0; j < n; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            r->Vertices[3 * j + k].Stok = o->Vertices[v[k]].Stok;
            r->Vertices[3 * j + k].Map = o->Vertices[v[k]].Map;
        }
        r->Faces[j] = f;
        r->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
    }
    r->SetFaces();
    r->CalculateNormals(-1);
    r->Coo = o->Coo;
    r->Rot = o->Rot;
    std::memcpy(r->Name, o->Name, sizeof r->Name);
    if (r->Rare.EitherMade(o->Rare)) std::memcpy(r->Rare->Params, o->Rare->Params, sizeof r->Rare->Params);
    r->Status = o->Status;
    r->KeyNames = o->KeyNames;
    o->KeyNames = nullptr;
    return r;
}
