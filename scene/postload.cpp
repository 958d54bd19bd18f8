// The stages of a scene load after its last block: bounds and faces, effects, deferred
// placeholders, links and partition boxes, then for a precalculated world its lighting (when
// the file held no lightmaps), flat bump maps, the auto-save and the vertex buffers. Each stage
// is announced to the load-progress callback; nothing touches the render device without one.
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/lightmapworkers.h"
#include "scene/loadstate.h"
#include "scene/objectpasses.h"
#include "scene/scenefile.h"
#include "scene/vertexbuffers.h"
#include "scene/worldboxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int32_t HeaderWord(const char* h, int k) { return SceneHeaderWord(h, k); }

// The world-space box of a world object: its vertices placed by its rotation (degrees) and
// position, and the position itself.
void WorldBox(CObject3D* o) {
    o->Calculate();
    BoxOfVertices(o, true);
    GrowBox(o->Rare->BoxMinMax, o->Coo);
}

// Band of lightmap coordinates a scale code's records hold (read), and the band the same
// record takes with lightmaps of side S (written).
bool Bands(int code, int S, float& lo, float& hi, float& lo2, float& hi2) {
    const float s = (float)S;
    switch (code) {
    case 1: lo = 1.0f / 8; hi = 7.0f / 8; lo2 = 2.0f / s; break;
    case 2: lo = 1.0f / 16; hi = 15.0f / 16; lo2 = 1.0f / s; break;
    case 4: lo = 1.0f / 32; hi = 31.0f / 32; lo2 = 1.0f / (2.0f * s); break;
    default: return false;
    }
    hi2 = 1.0f - lo2;
    return true;
}

}  // namespace

int LightmapSizeAfterLoad(int renderMode, unsigned options) {
    if (renderMode != 1) return 16;
    return options & SCENE_LOAD_REALTIME4 ? 4 : (options & SCENE_LOAD_REALTIME16 ? 16 : 8);
}

void AdjustLightmapCoordinates(CObject3D* o, const std::vector<int>& codes, int S) {
    if (!o || !o->Vertices || !o->Faces) return;
    std::vector<int> lastFace((size_t)o->nVertices, -1);
    const int count = (int)codes.size();
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        for (int v : {f.v0, f.v1, f.v2})
            if (v >= 0 && v < o->nVertices) lastFace[v] = j;
        if (f.nL < 0 || f.nL >= count) f.nL = 0;
        if (WorldKind(o) != 2 && f.nL == 0) f.nL = 3;
    }
    for (int k = 0; k < o->nVertices; k++) {
        if (lastFace[k] < 0) continue;
        const int l = o->Faces[lastFace[k]].nL;
        int code = l >= 0 && l < count ? codes[l] : 1;
        if (code > 5 || code < 0) code = 1;
        float lo, hi, lo2, hi2;
        if (!Bands(code, S, lo, hi, lo2, hi2)) continue;
        CVector2& m = o->Vertices[k].Map2;
        m.x = lo2 + (m.x - lo) * (hi2 - lo2) / (hi - lo);
        m.y = lo2 + (m.y - lo) * (hi2 - lo2) / (hi - lo);
    }
}

void LightingAfterLoad(ZOR& z, unsigned options) {
    z.SuperRenderMode = 1;
    if (z.CurrentWorldObject < 0) z.CurrentWorldObject = 0;
    // The file's own lightmaps are used.
    if (HeaderWord(z.FileHeader, 11) != 0) return;
    const int size = LightmapSizeAfterLoad(z.VideoMode, options);
    SIZE_LIGHTMAPS = size;
    z.LightmapSize = size;
    if (!z.RenderDevice || z.VideoMode < 0) return;
    if (!z.CalculateLightmaps(LightmapWorkerCount(getNumCores(), false))) return;
    if (z.VideoMode != 1 || (options & SCENE_LOAD_REALTIME16) || !z.RenderDevice->LightmapList) return;
    std::vector<int> codes;
    for (const CElement<CLightmap>* e = z.RenderDevice->LightmapList->first; e; e = e->next) codes.push_back(e->data.Width);
    for (int i = 0; i < z.NbWorldObjects; i++) AdjustLightmapCoordinates(z.WorldParts[i], codes, size);
}

void VertexBuffersAfterLoad(ZOR& z, unsigned options) {
    if (!(options & SCENE_LOAD_NO_EFFECTS)) z.shaders_init();
    // A first copy without vertices drops it, and with it this whole stage.
    bool dropped = false;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D*& copy = z.WorldParts[i];
        if (copy && (!copy->Vertices || copy->nVertices <= 0)) {
            DeleteSceneMesh(copy);
            copy = nullptr;
            dropped = true;
        }
    }
    if (dropped || !z.WorldBuffers) return;
    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o) continue;
        if (z.WorldTrees[i]) {
            z.CalculateBonesDrawingVertexBuffer(i);
            continue;
        }
        if (z.VideoMode != 0 && z.DynamicLighting && o->nKeys == 0) z.SetWordObjectDynamicDataRenderStuffs(i, 0);
        // An object without a first copy gets no buffers.
        if (!z.WorldParts[i]) continue;
        // In real time an animated texture's faces are drawn apart, so the buffers leave them out.
        const int animated = z.VideoMode > 0 && o->nKeys == 0 ? DetectFacesTextureAnimated(z, o) : -1;
        if (animated >= 0) BuffersWithoutAnimatedTexture(z, i, animated);
        else z.FinalizeVertexBuffer(i);
    }
    if (z.VideoMode != 1)
        for (int i = 0; i < z.NbWorldObjects; i++) {
            if (!z.WorldTrees[i]) continue;
            for (CObject3D* o : {z.WorldParts[i], z.WorldSecondParts[i], z.WorldObjects[i]})
                for (int f = 0; o && f < o->nFaces; f++) o->Faces[f].nL = o->Faces[f].nLV = 0;
        }
    for (int i = 0; i < z.NbAddedObjects; i++)
        if (z.AddedObjects[i]) z.CreateVertexBufferAdded(i, 0);
}

void AfterLoad(ZOR& z, unsigned options, bool import) {
    auto progress = [&z](const char* caption, float v) {
        if (z.LoadProgress) z.LoadProgress(caption, v);
    };
    SceneLoadState& st = LoadState(z);
    st.FullDrawDynamicLight = 0;
    st.NiterRecursDynamicLight = 2;
    C3DAPIBASE* R = z.RenderDevice;

    progress("post...", 0.65f);
    // The steps on each world object run on the loader's workers: each touches its object alone.
    auto eachWorldObject = [&z](void (*step)(CObject3D*)) {
        const int n = z.NbWorldObjects;
        ForEachObject(n, PassThreads(z, z.WorldObjects, n), [&z, step](int i) {
            if (z.WorldObjects[i]) step(z.WorldObjects[i]);
        });
    };
    eachWorldObject(WorldBox);
    if (HeaderWord(z.FileHeader, 1) == 1) {
        const int n = z.NbAddedObjects;
        ForEachObject(n, PassThreads(z, z.AddedObjects, n), [&z](int i) {
            CObject3D* o = z.AddedObjects[i];
            if (!o) return;
            o->SetFaces();
            o->CalculateNormals(-1);
            o->RefObject = z.WO_w_added(o->Coo);
        });
    }
    eachWorldObject([](CObject3D* o) { o->SetFaces(); });
    if (import) z.SuperRenderMode = 0;

    progress("compile needed shaders...", 0.7f);
    if (R && !(options & (SCENE_LOAD_NO_RESET | SCENE_LOAD_NO_EFFECTS))) z.shaders_init();

    progress("ligthing and shadows...", 0.75f);
    st.TextureRawData = z.RenderSettings & 15;
    st.BumpFrom = z.RenderSettings >> 4;
    if (!st.DeferredActive) {
        st.DeferredOptions = -1;
        const bool raw = SceneHeaderFlag(z.FileHeader, 28) == 1, dropped = options & SCENE_LOAD_DROP_TEXTURES;
        if ((options & SCENE_LOAD_NO_RESET) && !dropped && !raw) st.DeferredOptions = (int)options;
        else if ((options & SCENE_LOAD_DEFERRED) && !(options & SCENE_LOAD_NO_RESET) && !dropped && !raw)
            StartDeferredTextures(z, options);
        else st.DeferredActive = 0;
    }

    progress("bounds, links...", 0.7f);
    eachWorldObject([](CObject3D* o) { o->Calculate(); });
    z.CalcLinks();
    z.Boxes(-1);

    if (st.PrecalcLoaded && !import) {
        if (options & SCENE_LOAD_NO_RESET) {
            z.SuperRenderMode = 1;
            if (z.CurrentWorldObject < 0) z.CurrentWorldObject = 0;
        } else {
            LightingAfterLoad(z, options);
            progress("bump map void...", 0.8f);
            for (int s = 0; s < SCENE_TEXTURES; s++)
                if (z.Textures[s].used && !z.Bumps[s].used) z.BumpMapVoid(s);
            if (z.AutoSaveName) {
                z.Save(z.AutoSaveName, z.AutoSaveA, z.AutoSaveB, z.AutoSaveC, z.AutoSaveD);
                if (R) R->ReleaseLightmapBackups();
            }
            progress("vertex buffer creations...", 0.9f);
            if (R) VertexBuffersAfterLoad(z, options);
        }
    } else if (R && !import && !(options & SCENE_LOAD_NO_RESET)) {
        // The file drops the flat bump fields of small slots: without the precalculated world
        // they are made here too, or the lighting passes would sample no bump map.
        for (int s = 0; s < SCENE_TEXTURES; s++)
            if (z.Textures[s].used && !z.Bumps[s].used) z.BumpMapVoid(s);
    }

    progress("settings...", 1.0f);
    if (!(options & SCENE_LOAD_KEEP_RESOURCES) && z.VideoMode == 1) z.FreeRessourcesForRealtime();
    st.TextureRawData = z.RenderSettings & 15;
    st.BumpFrom = z.RenderSettings >> 4;
}

// ------------------------------------------------------------------------ finished later

void ZOR::FinishLoad() {
    SceneLoadState& st = LoadState(*this);
    // The flat bump fields of the slots without one, before the texture jobs start: a job's
    // worker writes its slot's bump field (and drops one too small to keep) while it decodes.
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (Textures[s].used && !Bumps[s].used) BumpMapVoid(s);
    // The textures a load left packed for later: placeholders and jobs, then the first poll.
    if (st.DeferredOptions >= 0) {
        SIZE_LIGHTMAPS = LightmapSize = 16;
        InitLightmaps();
        StartDeferredTextures(*this, (unsigned)st.DeferredOptions);
    }
    if (RenderDevice) shaders_init();
    for (int i = 0; i < NbWorldObjects; i++) {
        CObject3D* o = WorldObjects[i];
        if (!o) continue;
        if (CObject3D* copy = WorldParts[i]) {
            copy->Rare->nPlanes = o->Rare->nPlanes;
            std::memcpy(copy->Rare->Planes, o->Rare->Planes, sizeof copy->Rare->Planes);
        }
        if (WorldTrees[i]) CalculateBonesDrawingVertexBuffer(i);
        else if (o->nKeys > 0) CalculateVertexBufferWorldClones(i);
    }
}

void ZOR::FinishLoadAdded(int i) {
    // Without the normals' preparation (the smoothing groups); the switch is given back.
    const unsigned char kept = AddedSmoothingGroups;
    AddedSmoothingGroups = 0;
    CreateVertexBufferAdded(i, 0);
    AddedSmoothingGroups = kept;
}
