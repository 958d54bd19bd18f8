// Secondary-scene records, their table and the ActualScene switch.
#include "scene/secondary.h"

#include "core/framestate.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the global slot table of secondary scenes, each ZOR's own list of registered ones, and the
// scoped switch that makes one slot current. SecondarySceneSwitch looks its slot up in SCENES,
// then swaps the shared globals ActualScene and TOGGLE_ADDED and what the target's render device
// uses; its destructor undoes this, so nested switches must end in reverse order. Registering or
// unregistering a record touches neither SCENES nor the record's memory. The script function
// pointers at the end start as stubs that abort when called.
SecondaryScene* SCENES[SECONDARY_SCENES];
SecondaryScene* SCENEMODULE = nullptr;

// LoadFinished starts at 1 because no load is running yet, while Ready stays 0 until the scene is
// opened.
SecondaryScene::SecondaryScene()
    : Index(-1), Scene(nullptr), Program(nullptr), TextureContainer(nullptr), LightmapContainer(nullptr),
      ScriptData(nullptr), SavedClones(nullptr), SourceIndex(-1), StateFlag(0), FreeState{0, 0}, Lights(0),
      FixedLights(0), DynamicLights(0), FromScript(0), Duplicated(0), DrawAfter(0), Buffer(nullptr),
      LoadByte(0), LoadValue(-1), SavedState{}, Shared(0), LoadFinished(1), SpareByte(0), ReferentSlot(-1),
      FileName{}, Ready(0) {
    List.Free();
    BaseRotation.Init(0, 0, 0);
    BaseTranslation.Init(0, 0, 0);
    BaseMatrix.Id();
}

SecondaryScene::~SecondaryScene() {
    free(Buffer);
    if (SavedClones) {
        for (int i = 0; i < SCENE_CLONES; i++) FreeSavedClone(SavedClones[i]);
        delete[] SavedClones;
    }
    // The list's nodes may be shared with a duplicate: the record that frees the scene frees them.
}

// Clearing before the resize destroys the old matrices, so all n entries come back null; resize
// alone would keep the earlier ones. n must not be negative, since it is cast to size_t. With n =
// 5, AddedSlotDone gets 15 flags.
void SecondaryScene::PlaceObjects(int n) {
    for (auto* t : {&PlacedWorld, &PlacedAdded}) {
        t->clear();
        t->resize((size_t)n);
    }
    WorldContainer.assign((size_t)n, -1);
    AddedContainer.assign((size_t)n, -1);
    WorldMark.assign((size_t)n, 0);
    AddedMark.assign((size_t)n, 0);
    AddedSlotDone.assign(3 * (size_t)n, 0);
}

void ZOR::registerSecondaryScene(SecondaryScene* s) { SecondaryScenes.Add(s); }

// The list's cached position is dropped first, so it cannot keep pointing at the removed node.
// Only the first match goes, and an unregistered s removes nothing.
void ZOR::deleteSecondaryScene(SecondaryScene* s) {
    SecondaryScenes.cached_index = -1;
    SecondaryScenes.cached_node = nullptr;
    for (CElement<SecondaryScene*>* e = SecondaryScenes.first; e; e = e->next)
        if (e->data == s) {
            SecondaryScenes.DelEl(e);
            return;
        }
}

SecondarySceneSwitch::SecondarySceneSwitch(int slot) {
    if (slot < 0 || slot >= SECONDARY_SCENES || !SCENES[slot] || !SCENES[slot]->Scene) return;
    SecondaryScene* s = SCENES[slot];
    saved = ActualScene;
    target = s->Scene;
    // Saving before loading keeps the value intact even when the slot's scene is already the
    // current one.
    if (saved) saved->ToggleAdded = TOGGLE_ADDED;
    ActualScene = target;
    TOGGLE_ADDED = target->ToggleAdded;
    if (C3DAPIBASE* render = target->RenderDevice) {
        if (s->TextureContainer) render->SetTextureContainer(s->TextureContainer);
        if (s->LightmapContainer) render->SetLightmapContainer(s->LightmapContainer);
        if (s->LightmapList) {
            savedList = render->LightmapList;
            render->LightmapList = s->LightmapList;
        }
    }
    switched = true;
}

SecondarySceneSwitch::~SecondarySceneSwitch() {
    if (!switched) return;
    // Stored before the saved scene's value is read back below, so a change made during the switch
    // stays with the target.
    target->ToggleAdded = TOGGLE_ADDED;
    if (C3DAPIBASE* render = target->RenderDevice) {
        if (render->OwnTextures && render->Textures != render->OwnTextures)
            render->SetTextureContainer(render->OwnTextures);
        if (render->OwnLightmaps && render->Lightmaps != render->OwnLightmaps)
            render->SetLightmapContainer(render->OwnLightmaps);
        // Null here means the constructor replaced no list.
        if (savedList) render->LightmapList = savedList;
    }
    ActualScene = saved;
    if (saved) TOGGLE_ADDED = saved->ToggleAdded;
}

namespace {

// Being noreturn lets the int-returning stub below omit a return value.
[[noreturn]] void Unbuilt(const char* name) {
    fprintf(stderr, "scene: %s needs the script library's secondary scenes, which are not linked\n", name);
    abort();
}

}  // namespace

void (*script_snd_scene_load_onthefly)(int, const char*) = [](int, const char*) {
    Unbuilt("script_snd_scene_load_onthefly");
};
int (*script_finished_onthefly)(int) = [](int) -> int { Unbuilt("script_finished_onthefly"); };
void (*script_snd_scene_open)(int) = [](int) { Unbuilt("script_snd_scene_open"); };
void (*script_snd_scene_register)(int) = [](int) { Unbuilt("script_snd_scene_register"); };
void (*script_snd_scene_set_coo)(int, float, float, float) = [](int, float, float, float) {
    Unbuilt("script_snd_scene_set_coo");
};
void (*script_snd_scene_set_rot)(int, float, float, float) = [](int, float, float, float) {
    Unbuilt("script_snd_scene_set_rot");
};
void (*script_snd_scene_close)(int) = [](int) { Unbuilt("script_snd_scene_close"); };
void (*script_snd_scene_delete)(int) = [](int) { Unbuilt("script_snd_scene_delete"); };
void (*script_snd_scene_free)(int) = [](int) { Unbuilt("script_snd_scene_free"); };
