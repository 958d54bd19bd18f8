// The executor's cases over virtual objects, added objects that stand for an object of another
// scene file: the browser that makes the current added object such a reference, the referenced
// mesh copied into a bank or the replicate history, and the added object replaced by a proxy mesh
// built from the referenced one (its box, a cylinder round it or a coarse remeshed copy) that
// keeps its name, placement, flags, attribute text and reference.
#include "editor/commands.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/vector.h"
#include "editor/bankbrowser.h"
#include "editor/dialogbridges.h"
#include "editor/keywordline.h"
#include "editor/meshediting.h"
#include "editor/viewaids.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/cleanup.h"
#include "modelling/simplify.h"
#include "modelling/welding.h"
#include "pointcloud/voxelremesh.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <cmath>

int ApproximationPercent(int faces) { return faces > 0 ? (int)(4500000LL / faces) : 100; }

namespace virtualobjectcmds {

using namespace meshedit;

const char* const NO_VIRTUAL = "You must select a vritual object.";

// The current added object's referent copy (the caller owns it), or null after the refusal.
CObject3D* referent()
{
    if (!TOGGLE_ADDED || Scene.CurrentWorldObject < 0 || Scene.CurrentWorldObject >= Scene.NbAddedObjects) {
        nothing();
        return nullptr;
    }
    CObject3D* r = VirtualObjectReferent(Scene.CurrentWorldObject);
    if (!r) message(NO_VIRTUAL);
    return r;
}

// 16782 "Virtualize": the browser of the scene files whose objects become references.
void virtualize(int, int)
{
    if (ImporterVOC) ImporterVOC();
}

// 16787 to 16790: the referent copy into bank 0 to 3.
void toBank(int id, int)
{
    CObject3D* r = referent();
    if (!r) return;
    BANK_OBJ_NUMBER = id - 16787;
    FillBank(BANK_OBJ_NUMBER, r, false);
}

// 16791 "Get Replicate from Selected".
void toReplicate(int, int)
{
    if (CObject3D* r = referent()) PushReplicate(r);
}

// Every vertex of p moved by the centre of (lo, hi).
void centreOn(CObject3D* p, CVector lo, CVector hi)
{
    const CVector c = vmake((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    for (int v = 0; v < p->nVertices; v++) p->Vertices[v].Stok = vadd(p->Vertices[v].Stok, c);
}

// The approximation of r (released here): its voxel remesh reduced to about 45,000 faces and
// welded; null when a step gives nothing.
CObject3D* approximation(CObject3D* r)
{
    CleanNaN(r);
    CObject3D* V = ReModelizeObjectVoxel(r, 60);
    ReleaseObject(r);
    if (!V) return nullptr;
    CObject3D* A = V->nFaces > 0 ? ReduceSimplyfierAgressive(V, ApproximationPercent(V->nFaces)) : nullptr;
    ReleaseObject(V);
    if (!A) return nullptr;
    CObject3D* P = ConvertLinear(A, SMALLF, 10000);
    ReleaseObject(A);
    return P;
}

// 16784 box, 16785 cylinder, 16786 approximation: the proxy takes the current added object's
// place with its name, placement, kind, flag word, attribute text and reference.
void proxy(int id, int)
{
    CObject3D* r = referent();
    if (!r) return;
    CObject3D* p = nullptr;
    if (id == 16786) {
        p = approximation(r);
    } else {
        CVector lo, hi;
        Box(r, lo, hi);
        ReleaseObject(r);
        p = new CObject3D;
        // The sizes are min - max, negative, as the stored proxies have them.
        if (id == 16784) p->Cube(0.9f * (lo.x - hi.x), 0.9f * (lo.y - hi.y), 0.9f * (lo.z - hi.z));
        else p->Cylindre2(lo.y - hi.y, 0.3f * std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.z - lo.z) * (hi.z - lo.z)), 5);
        centreOn(p, lo, hi);
    }
    if (!p) return nothing();
    const int i = Scene.CurrentWorldObject;
    p->VirtualObject = Scene.AddedObjects[i]->VirtualObject;
    keywords::replace(i, p, keywords::KEEP_PLACEMENT | keywords::KEEP_NAME | keywords::KEEP_FLAGS);
}

const CommandRow ROWS[] = {
    {16782, virtualize, false}, {16787, toBank, false},      {16788, toBank, false},  {16789, toBank, false},
    {16790, toBank, false},     {16791, toReplicate, false}, {16784, proxy, false},   {16785, proxy, false},
    {16786, proxy, false},
};

}  // namespace virtualobjectcmds

const CommandRow* VirtualObjectCommands(int& count) { return meshedit::rows(virtualobjectcmds::ROWS, count); }
