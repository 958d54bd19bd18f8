/*
 * Looks up the editor's current object from the scene's arrays and one shared index. CurrentObject
 * goes through ModeObjects, while CurrentWorld reads the world array directly.
 */
#include "modelling/current.h"

#include "core/framestate.h"
#include "scene/zor.h"

CObject3D** ModeObjects(int& count)
{
    count = TOGGLE_ADDED ? Scene.NbAddedObjects : Scene.NbWorldObjects;
    if (count > SCENE_OBJECTS) count = SCENE_OBJECTS;
    // A negative count becomes 0, so loops over it do nothing.
    if (count < 0) count = 0;
    return TOGGLE_ADDED ? Scene.AddedObjects : Scene.WorldObjects;
}

CObject3D* CurrentObject()
{
    int count;
    CObject3D** a = ModeObjects(count);
    const int n = Scene.CurrentWorldObject;
    return a && n >= 0 && n < count ? a[n] : nullptr;
}

CObject3D* CurrentWorld()
{
    const int n = Scene.CurrentWorldObject;
    const int count = Scene.NbWorldObjects < SCENE_OBJECTS ? Scene.NbWorldObjects : SCENE_OBJECTS;
    return Scene.WorldObjects && n >= 0 && n < count ? Scene.WorldObjects[n] : nullptr;
}
