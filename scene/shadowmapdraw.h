// What the shadow-map passes draw alike (shadowmapsingle.cpp, shadowmapday.cpp, shadowmapfour.cpp).
#pragma once

#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/secondary.h"
#include "scene/zor.h"

class CVertexBuffer;

// Draws the point-cloud world objects inside the map's view into it; true when one was drawn.
bool DrawPointCloudCasters(ZOR& z);

// The four directions of a point light's maps: the outward face centres of the tetrahedron that
// MATRIXROTATIONLIGHTFOURTY orients (its rows 0 to 2 the axes, row 3 the centre).
void FourMapDirections(CVector out[4]);

// Draws world object o's buffer vb into the map with effect e (a clone being drawn lends its
// shader parameters).
void DrawWorldIntoMap(ZOR& z, CObject3D* o, CVertexBuffer* vb, CVertexBuffer* e);

// The secondary scenes of z's list for one shadow pass, in list order (none when z is itself a
// secondary scene). Each scene S takes z's ShadowLightVector and its record's placement, the
// device draws with the record's texture and lightmap containers and the record's clones are
// popped into S; then scene(S) (its clones), world(S, i) for every world object of S whose kept
// mark in the record is 1 and added(S, n) for every added object of S, each object first given
// the record's container (in its ObjectFrame), mark (added objects' FrameInView) and placed
// matrix. The device's containers of the pass's start are current again afterwards.
template <class Scene, class World, class Added>
void ForSecondaryScenes(ZOR& z, Scene&& scene, World&& world, Added&& added) {
    if (z.IsSecondaryScene || !z.RenderDevice) return;
    C3DAPIBASE* api = z.RenderDevice;
    CTextureAPIContainer* textures = api->Textures;
    CTextureAPIContainer* lightmaps = api->Lightmaps;
    CTextureAPIContainer* drawn = api->LightmapsDraw;
    for (CElement<SecondaryScene*>* e = z.SecondaryScenes.first; e; e = e->next) {
        SecondaryScene* R = e->data;
        ZOR* S = R ? R->Scene : nullptr;
        if (!S || S == &z) continue;
        S->Frames();
        S->ShadowLightVector = z.ShadowLightVector;
        S->SceneBaseRotation = R->BaseRotation;
        S->SceneBaseTranslation = R->BaseTranslation;
        S->SceneBaseMatrix = R->BaseMatrix;
        if (R->TextureContainer) api->SetTextureContainer(R->TextureContainer);
        if (R->LightmapContainer) api->SetLightmapContainer(R->LightmapContainer);
        popDataClones(R);
        scene(S);
        const int W = S->NbWorldObjects < SCENE_OBJECTS ? S->NbWorldObjects : SCENE_OBJECTS;
        for (int i = 0; i < W && (size_t)i < R->WorldMark.size(); i++) {
            CObject3D* o = S->WorldObjects[i];
            if (!o || R->WorldMark[(size_t)i] != 1) continue;
            S->WorldFrame[(size_t)i].ContainerWO = R->WorldContainer[(size_t)i];
            if (R->PlacedWorld[(size_t)i]) o->MatrixObj = *R->PlacedWorld[(size_t)i];
            world(S, i);
        }
        const int A = S->NbAddedObjects < SCENE_OBJECTS ? S->NbAddedObjects : SCENE_OBJECTS;
        for (int n = 0; n < A && (size_t)n < R->AddedMark.size(); n++) {
            CObject3D* o = S->AddedObjects[n];
            if (!o) continue;
            ObjectFrame& f = S->AddedFrame[(size_t)n];
            f.ContainerWO = R->AddedContainer[(size_t)n];
            f.FrameInView = R->AddedMark[(size_t)n];
            if (R->PlacedAdded[(size_t)n]) o->MatrixObj = *R->PlacedAdded[(size_t)n];
            added(S, n);
        }
        if (textures && api->Textures != textures) api->SetTextureContainer(textures);
        if (lightmaps && api->Lightmaps != lightmaps) api->SetLightmapContainer(lightmaps);
        api->LightmapsDraw = drawn;
    }
}

// fn(w) for every world object number w of lit's list, in list order, that names a world object
// of z with its frame.
template <class F>
void ForLitWorld(ZOR& z, const wolight* lit, F&& fn) {
    if (!lit) return;
    for (CElement<int>* e = lit->Objects.first; e; e = e->next) {
        const int w = e->data;
        if (w >= 0 && w < z.NbWorldObjects && w < SCENE_OBJECTS && z.WorldObjects[w] && (size_t)w < z.WorldFrame.size()) fn(w);
    }
}
