// The objects the editor's tools act on: the added objects while TOGGLE_ADDED is set, the world
// objects otherwise, and the current one among them (Scene.CurrentWorldObject).
#pragma once

#include "core/framestate.h"

class CObject3D;

// The array of the mode's objects and their count.
CObject3D** ModeObjects(int& count);
// The current object; null when the index is outside the mode's array or the slot is empty.
CObject3D* CurrentObject();
// The current world object whatever the mode (the one whose tree and node table the tools
// use); null as above.
CObject3D* CurrentWorld();
// Calls f(index, object) on every selected, non-null object of the first count of list, in index
// order (the selection flags are WorldObjectSelected's, whichever list the caller walks).
template <class F>
void EachSelected(CObject3D* const* list, int count, F f)
{
    for (int i = 0; i < count; i++)
        if (WorldObjectSelected[i] && list[i]) f(i, list[i]);
}
