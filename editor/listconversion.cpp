// Conversions between the world and added lists (editor/listconversion.h).
#include "editor/listconversion.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "modelling/welding.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <cstring>
#include <vector>

namespace {

// Flags go up for both lists, whichever way the objects moved; an empty slot gets its visibility
// flag too.
void markAll()
{
    ZOR& z = Scene;
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) {
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
        z.WorldVisible[i] = 1;
    }
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        if (z.AddedObjects[i]) z.AddedObjects[i]->Modified = 1;
        z.AddedVisible[i] = 1;
    }
}

void dropMorphKeys(CObject3D* o)
{
    if (o->nKeys > 0) ReleaseKeys(o);
}

// The chosen bytes of a list: its selected objects, or the current one.
std::vector<unsigned char> chosen(bool selection, int count)
{
    std::vector<unsigned char> c((size_t)SCENE_OBJECTS, 0);
    if (selection) {
        for (int i = 0; i < count && i < SCENE_OBJECTS; i++) c[(size_t)i] = WorldObjectSelected[i] != 0;
    } else {
        // An index outside the list leaves every byte 0, so nothing is chosen.
        const int i = Scene.CurrentWorldObject;
        if (i >= 0 && i < count && i < SCENE_OBJECTS) c[(size_t)i] = 1;
    }
    return c;
}

// World to added: at the head of the list (first) or at its end.
int toAdded(bool selection, bool first)
{
    ZOR& z = Scene;
    std::vector<unsigned char> c = chosen(selection, z.NbWorldObjects);
    std::vector<CObject3D*> moved((size_t)SCENE_OBJECTS, nullptr);
    // Read before the conversion changes the count: objects sent to the end will start at this
    // index.
    const int before = z.NbAddedObjects;
    const int k = ConvertWorldToAddedFirst(c.data(), moved.data());
    // The objects arrive at the head, and sending the head to the end k times keeps their order: A
    // B X Y becomes B X Y A, then X Y A B, with A at index 2, the old count.
    if (!first && k > 0)
        for (int j = 0; j < k; j++) MoveAddedTo(0, z.NbAddedObjects - 1);
    for (int j = 0; j < k; j++) {
        CObject3D* o = moved[(size_t)j];
        // Has to come before Status is overwritten below, since the old kind decides whether the
        // faces are turned.
        if (o->Status != 0) o->InverseOrientation();
        if (selection) dropMorphKeys(o);
        o->Status = selection ? 2 : 0;
        ResetWO(o);
        o->Env = 0;
    }
    if (selection) {
        TOGGLE_SELECTION = 1;
        // The flags go by index and serve both lists, so old ones would now name unrelated
        // objects. The choice was already copied into c.
        std::memset(WorldObjectSelected, 0, sizeof(int) * (size_t)SCENE_OBJECTS);
        const int from = first ? 0 : before;
        for (int j = 0; j < k; j++) WorldObjectSelected[from + j] = 1;
    }
    if (k > 0 || selection) {
        TOGGLE_ADDED = 1;
        z.CurrentWorldObject = z.PreviousWorldObject = first ? 0 : before;
    }
    markAll();
    return k;
}

}  // namespace

int ConvertToAddedFirst(bool selection) { return toAdded(selection, true); }
int ConvertToAddedLast(bool selection) { return toAdded(selection, false); }

int ConvertToWorld(bool selection)
{
    ZOR& z = Scene;
    std::vector<unsigned char> c = chosen(selection, z.NbAddedObjects);
    std::vector<CObject3D*> moved((size_t)SCENE_OBJECTS, nullptr);
    const int before = z.NbWorldObjects;
    const int k = ConvertAddedToWorld(c.data(), moved.data());
    for (int j = 0; j < k; j++) {
        CObject3D* o = moved[(size_t)j];
        // No test of Status here, unlike toAdded: whatever the added object's kind, its faces are
        // turned.
        o->InverseOrientation();
        DeleteSceneMesh(o->SubObject);
        if (selection) dropMorphKeys(o);
        ResetWO(o);
        o->Env = 0;
        o->Status = 2;
    }
    if (selection) {
        TOGGLE_SELECTION = 1;
        std::memset(WorldObjectSelected, 0, sizeof(int) * (size_t)SCENE_OBJECTS);
        for (int j = 0; j < k; j++) WorldObjectSelected[before + j] = 1;
    }
    // With 10 world objects and 3 moved, the new ones are 10, 11 and 12, and 12 becomes current.
    if (k > 0) z.CurrentWorldObject = z.PreviousWorldObject = before + k - 1;
    if (k > 0 || selection) TOGGLE_ADDED = 0;
    markAll();
    return k;
}
