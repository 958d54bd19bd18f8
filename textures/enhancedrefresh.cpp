/*
 * Walks the added objects, rebuilds the buffers of each modified base and passes them on to its
 * instances. With the mode off it returns before touching any flag, so pending changes wait.
 */
#include "textures/enhancedrefresh.h"

#include "mesh/object3d.h"
#include "scene/zor.h"

void UpdateAddedSuperRendu()
{
    if (!Scene.SuperRenderMode) return;
    for (int i = 0; i < Scene.NbAddedObjects; i++) {
        CObject3D* o = Scene.AddedObjects[i];
        if (!o || !o->Modified) continue;
        o->Modified = 0;
        if (o->ImpostorIndex >= 0) continue;
        Scene.SRCleanWOAdded(i);
        Scene.CreateVertexBufferAdded(i);
        for (int j = 0; j < Scene.NbAddedObjects; j++) {
            CObject3D* copy = Scene.AddedObjects[j];
            if (j == i || !copy || copy->ImpostorIndex != i) continue;
            // Instances hold copies of the base's entries, which the rebuild has just made stale.
            Scene.AddedVB[j] = Scene.AddedVB[i];
            Scene.AddedEdgesVB[j] = Scene.AddedEdgesVB[i];
            Scene.AddedDiffuseVB[j] = Scene.AddedDiffuseVB[i];
        }
    }
}
