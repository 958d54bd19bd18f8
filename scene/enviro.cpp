// Environment maps rendered at run time: the scene seen from an added object (or from a point)
// into the current drawing surface, 256 x 256, with the world objects the region walk reaches,
// their lights and the lights carried by added objects, the added objects standing in empty
// interiors and a glow over each light. And two small entry points of the added-object draws.
#include "scene/stencilpass.h"
#include "scene/zor.h"

int ZOR::DrawAdded(int n, CVector position, CMatrix world, CMatrix reflection, int excludedLight, int b, int c,
                   int glassEnviro, ZOR* scene) {
    return DrawAdded(n, position, world, reflection, excludedLight, b, c, glassEnviro, nullptr, scene);
}

void ZOR::DrawFlatAtEnd() {
    for (int i = 0; i < NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (AddedObjects[i] && AddedObjects[i]->DrawFlat) DrawAddedFlat(i, true, this);
}
