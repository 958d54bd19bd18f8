// Box navigation meshes, the nearest object and the upkeep of navigation-mesh names.
#include "ai/navmesh.h"

#include "ai/walkable.h"
#include "animation/objecttags.h"
#include "core/framestate.h"
#include "core/matrix.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The number after prefix when name is exactly prefix followed by decimal digits, else -1.
int numberAfter(const char* name, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0) return -1;
    const char* p = name + n;
    if (*p < '0' || *p > '9') return -1;
    long v = 0;
    for (; *p; p++) {
        if (*p < '0' || *p > '9' || v > SCENE_OBJECTS) return -1;
        v = v * 10 + (*p - '0');
    }
    return (int)v;
}

// Renames the navigation meshes of prefix's kind for the deletion of object n.
void renumber(const char* prefix, int n)
{
    ZOR& z = Scene;
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o) continue;
        const int k = numberAfter(o->Name, prefix);
        if (k == n) std::snprintf(o->Name, sizeof o->Name, "TRASH%d", n);
        else if (k > n) std::snprintf(o->Name, sizeof o->Name, "%s%d", prefix, k - 1);
    }
}

// A point of the box in its own axes (p.x along axis1 ...) in the frame the box was fitted in.
CVector boxPoint(const CPOB* box, CVector p)
{
    CVector q = box->centre;
    q = vadd(q, vscale(box->axis1, p.x));
    q = vadd(q, vscale(box->axis2, p.y));
    return vadd(q, vscale(box->axis3, p.z));
}

}  // namespace

bool NavRoomForAdded(const char* what)
{
    if (Scene.NbAddedObjects < SCENE_OBJECTS) return true;
    char text[160];
    std::snprintf(text, sizeof text, "The scene cannot hold more than %d added objects: no %s was built.",
                  SCENE_OBJECTS, what);
    POK_INFO(text);
    return false;
}

void NavName(CObject3D* o, int added, int i)
{
    std::snprintf(o->Name, sizeof o->Name, added ? "NAVADD%d" : "NAV%d", i);
}

int NavMesh(int added, int a, int b)
{
    ZOR& z = Scene;
    const int count = added ? z.NbAddedObjects : z.NbWorldObjects;
    if (a < 0 || a >= count || a >= SCENE_OBJECTS) return -1;
    CObject3D* placed = added ? z.AddedObjects[a] : z.WorldObjects[a];
    if (!placed || !NavRoomForAdded("navigation mesh")) return -1;

    // An added object showing another one's mesh: that mesh, placed where this object is.
    CObject3D* S = placed;
    const int r = added ? placed->AddedReference : -1;
    if (r >= 0 && r < z.NbAddedObjects && z.AddedObjects[r]) S = z.AddedObjects[r];
    CMatrix W, R;
    W.Id();
    W.RotationDegre(placed->Rot.x, placed->Rot.y, placed->Rot.z);
    R = W;
    W.Translation(placed->Coo.x, placed->Coo.y, placed->Coo.z);
    S->Calculate(&W, &R);

    // The box, in world positions (texture eviction) or in S's own frame.
    CPOBGenerator gen;
    CPOB* box = nullptr;
    bool worldFrame = false;
    if (b >= 0) {
        box = gen.POBFromEvictNT(S, b);
        worldFrame = true;
    } else {
        MarkWalkableFaces(S);
        if (b == -777) {
            box = gen.POBFrom2zero(S, 1, 0);
        } else {
            CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
            for (int i = 0; i < S->nVertices; i++) {
                const CVector& p = S->Vertices[i].Stok;
                lo.Init(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
                hi.Init(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
            }
            box = new CPOB();
            box->type = 2;
            box->centre.Init(0, 0, 0);
            box->axis1.Init(1, 0, 0);
            box->axis2.Init(0, 1, 0);
            box->axis3.Init(0, 0, 1);
            box->upper[0] = hi.x, box->upper[1] = hi.y, box->upper[2] = hi.z;
            box->lower[0] = lo.x, box->lower[1] = lo.y, box->lower[2] = lo.z;
        }
    }

    // -666 keeps the whole extent (its corners swapped, which turns the box's winding over);
    // every other mode takes 10 % off each side.
    const float f = b == -666 ? 1.0f : 0.1f;
    float c0[3], c1[3];
    for (int k = 0; k < 3; k++) {
        const float d = (box->upper[k] - box->lower[k]) * f;
        c0[k] = box->lower[k] + d;
        c1[k] = box->upper[k] - d;
    }
    CObject3D* N = new CObject3D();
    N->CubeWorld(c0[0], c0[1], c0[2], c1[0], c1[1], c1[2]);

    // Into the frame of the placed object turned about y only: the mesh follows the object's
    // position and heading.
    CMatrix Y;
    Y.Id();
    Y.RotationDegre(0.0f, placed->Rot.y, 0.0f);
    Y.Translation(placed->Coo.x, placed->Coo.y, placed->Coo.z);
    const CMatrix Yi = Y.Inverse4x4();
    for (int i = 0; i < N->nVertices; i++) {
        CVector p = boxPoint(box, N->Vertices[i].Stok);
        if (!worldFrame) p = vmulPoint(p, W);
        N->Vertices[i].Stok = vmulPoint(p, Yi);
    }
    S->Physic->FreePob(box);

    placed->Modified = 1;
    S->Modified = 1;
    N->SetTexture(1023);
    N->InverseOrientation();
    N->CalculateNormals(-1);
    for (int i = 0; i < N->nFaces; i++) N->Faces[i].Flag = 1;
    N->Coo = placed->Coo;
    N->Rot.Init(0.0f, placed->Rot.y, 0.0f);
    N->Calculate();
    N->Modified = 1;
    NavName(N, added, a);
    N->SceneGroup = z.SceneId;
    resetobjecttags(N);
    N->Status = 2;
    const int slot = z.NbAddedObjects;
    z.AddedObjects[slot] = N;
    z.NbAddedObjects++;
    return slot;
}

void NavigationMeshes(int b)
{
    ZOR& z = Scene;
    const int added = TOGGLE_ADDED ? 1 : 0;
    if (!TOGGLE_SELECTION) {
        const int i = z.CurrentWorldObject;
        if (i < 0 || i >= (added ? z.NbAddedObjects : z.NbWorldObjects)) {
            POK_INFO("There is nothing to do with your selection.");
            return;
        }
        NavMesh(added, i, b);
        return;
    }
    // The count is read again each time: meshes appended here are visited (never selected).
    for (int i = 0; i < (added ? z.NbAddedObjects : z.NbWorldObjects) && i < SCENE_OBJECTS; i++)
        if (WorldObjectSelected[i]) NavMesh(added, i, b);
}

int WorldObjectNearest(int n, CVector p)
{
    ZOR& z = Scene;
    const bool added = TOGGLE_ADDED != 0;
    const int count = added ? z.NbAddedObjects : z.NbWorldObjects;
    float best = 1e7f;
    int found = -1;
    for (int i = 0; i < count && i < SCENE_OBJECTS; i++) {
        if (added && i == n) continue;
        const CObject3D* o = added ? z.AddedObjects[i] : z.WorldObjects[i];
        if (!o) continue;
        const float d = std::sqrt(vdist2(o->Coo, p));
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

void WorldNavMeshDeleted(int n) { renumber("NAV", n); }
void AddedNavMeshDeleted(int n) { renumber("NAVADD", n); }

void NavigationSceneHooks()
{
    WorldManageNavMeshWhenDeleted = WorldNavMeshDeleted;
    AddedManageNavMeshWhenDeleted = AddedNavMeshDeleted;
}
