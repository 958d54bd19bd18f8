/*
 * Other tabs are reached through the SCN_ONGLETS table, in two ways that never overlap. Background
 * play swaps each playing tab into the live Scene for one frame and saves it back, and it is
 * barred while the current tab has borrowed anything. Borrowing swaps nothing: a SCENES slot gets
 * pointers into the other tab's record, after that tab's object poses are stored for the return. A
 * load is followed by the handover of its compiled program through ONGLET_TEMP_SCRIPT, and
 * GiveBackBorrowedTabs later undoes what the borrowed list names.
 */
#include "editor/othertabs.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/onglet.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/secondary.h"
#include "scene/zor.h"
#include "scriptlib/runservices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

int ONGLET_TEMP_SCRIPT = -1;

namespace {

// An index out of range and an empty table entry both give null, so callers need one test for
// both.
SceneOnglet* tabAt(int t) { return t >= 0 && t < SCENE_TABS ? SCN_ONGLETS[t] : nullptr; }

// Clamped because the files bar's count is not bound to the size of the table.
int tabCount() { return NUMBER_OF_FILESBAR < SCENE_TABS ? NUMBER_OF_FILESBAR : SCENE_TABS; }

// MatrixObj is derived from Rot and Coo, so restoring those two alone would leave the object drawn
// at its last scripted pose.
void placeAdded(CObject3D* o) {
    o->MatrixObj.Id();
    o->MatrixObj.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    o->MatrixObj.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
}

}  // namespace

// A first scan looks for a tab to play, so that the costly save and reload of the current tab
// happen only when there is one.
void RunAllOtherFilesInBar(int current) {
    const int n = tabCount();
    SceneOnglet* here = tabAt(current);
    bool other = false;
    if (n >= 2)
        for (int i = 0; i < n; i++)
            if (i != current && tabAt(i) && !tabAt(i)->noScene && tabAt(i)->ANIM) other = true;
    // Slots served by borrowed tabs point into tab records, which the swapping below would load
    // and overwrite, hence the test for an empty borrowed list.
    if (ANIM && other && here && here->nBorrowed == 0) {
        // The live scene must be stored before the loop, since each LoadSceneOnglet replaces it.
        SaveSceneOnglet(current);
        for (int i = 0; i < n; i++) {
            SceneOnglet* t = tabAt(i);
            if (i == current || !t || t->noScene || !t->ANIM) continue;
            NUM_SCN_ONGLETS_ACTIVE = i;
            LoadSceneOnglet(i, 1);
            Render.DrawingEnabled = 0;
            Render.InputEnabled = 0;  // a background tab's script sees no input
            ANIM_Play();
            // Set before the save, so that the value goes into the tab's record with the rest of
            // its scene.
            Scene.PlayState = 15;
            SaveSceneOnglet(i);
        }
        Render.DrawingEnabled = 1;
        Render.InputEnabled = 1;
        LoadSceneOnglet(current, 1);
    }
    // Reached on every path, also when no tab was played.
    NUM_SCN_ONGLETS_ACTIVE = NUM_SCN_ONGLETS;
}

void RunAllOtherFilesInBar() { RunAllOtherFilesInBar(NUM_SCN_ONGLETS); }

int SecondarySceneLoadInEditor(int slot, const char* file) {
    ONGLET_TEMP_SCRIPT = -1;
    char path[2048];
    // snprintf returns the length it needed, so a result of 2048 or more means a cut path, which
    // could match the wrong tab.
    if (!file || std::snprintf(path, sizeof path, "%s/%s", str_directory_zor, file) >= (int)sizeof path) return 0;
    for (char* p = path; *p; p++)
        if (*p == '\\') *p = '/';
    // The separators are unified because the tab search compares names byte by byte; the match
    // stays case-sensitive.
    SceneOnglet* here = tabAt(NUM_SCN_ONGLETS);
    if (slot < 0 || slot >= SECONDARY_SCENES || !here) return 0;
    // The current tab's own file is not lent: its record is a copy of the live scene, which the
    // script runs on.
    int t = -1;
    for (int k = 0; k < tabCount() && t < 0; k++)
        if (k != NUM_SCN_ONGLETS && tabAt(k) && !tabAt(k)->noScene && std::strcmp(tabAt(k)->ZOR_FILENAME, path) == 0)
            t = k;
    if (t < 0 || here->nBorrowed >= BORROWED_TABS) return 0;
    SceneOnglet& tab = *SCN_ONGLETS[t];
    ZOR& z = tab.scene;
    // Recorded before the render mode test, so OpenedSceneInEditor can find this tab even after a
    // 666.
    tab.SecondarySceneNumber = slot;
    ONGLET_TEMP_SCRIPT = t;
    // Leaves before any pose is saved or the tab is listed, so there is nothing to give back.
    if (z.RenderMode == 0) return 666;
    z.LightDrawThreshold = (ActualScene ? ActualScene : &Scene)->LightDrawThreshold;
    const int nw = z.NbWorldObjects < SCENE_OBJECTS ? z.NbWorldObjects : SCENE_OBJECTS;
    const int na = z.NbAddedObjects < SCENE_OBJECTS ? z.NbAddedObjects : SCENE_OBJECTS;
    // Filled with zero vectors first, so a null object keeps its place and the saved indices stay
    // equal to the object indices.
    tab.SavedWorldCoo.assign((size_t)nw, CVector{});
    tab.SavedWorldRot.assign((size_t)nw, CVector{});
    tab.SavedAddedCoo.assign((size_t)na, CVector{});
    tab.SavedAddedRot.assign((size_t)na, CVector{});
    for (int i = 0; i < nw; i++)
        if (CObject3D* o = z.WorldObjects[i]) tab.SavedWorldCoo[i] = o->Coo, tab.SavedWorldRot[i] = o->Rot;
    for (int i = 0; i < na; i++)
        if (CObject3D* o = z.AddedObjects[i]) tab.SavedAddedCoo[i] = o->Coo, tab.SavedAddedRot[i] = o->Rot;
    here->Borrowed[here->nBorrowed++] = {t, slot};
    if (SCENES[slot]) return 0;
    // The record refers to the tab's scene and animation in place, so the tab must stay open and
    // unswapped while the slot is in use.
    SecondaryScene* s = new SecondaryScene;
    SCENES[slot] = s;
    s->Index = slot;
    s->ServedByTab = 1;
    s->TextureContainer = tab.Textures;
    s->LightmapContainer = tab.Lightmaps;
    s->LightmapList = tab.LightmapList;
    s->Scene = &z;
    s->AnimRecord = &tab.Anim;
    z.AnimContainer = &tab.Anim;
    const size_t length = std::min(std::strlen(path), sizeof s->FileName - 1);
    std::memcpy(s->FileName, path, length);
    s->FileName[length] = 0;
    z.resetClones();
    // The switches are reset over the whole arrays, not just up to the object counts, so no entry
    // keeps a value from an earlier run.
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.AddedVisible[i] = z.WorldVisible[i] = 1;
        z.AddedShadowsToggle[i] = z.WorldShadowsToggle[i] = 0;
        z.AddedAnimated[i] = z.WorldAnimated[i] = 1;
    }
    PUSH_LIGHTS(&z);
    z.Boxes();
    POP_LIGHTS();
    for (int i = 0; i < z.NbAddedObjects; i++) FSM_Execute(&z, i, 0);
    for (int i = 0; i < SCENE_OBJECTS; i++) {
        z.AddedPhysicSlot[i] = -666;
        z.EnvTransformationWO[i] = -1;
        z.EnvSubstepTime[i] = 0;
        z.TextureCollision[i] = 1;
    }
    s->Program = tab.AnimProg;
    z.IsSecondaryScene = 1;
    TimeInit();
    return 1;
}

// The index is cleared after one use, so a later compile without a new load leaves the tab's
// program alone.
void UpdateScriptPtrSecondarySceneLoadInEditor(Program* p) {
    if (ONGLET_TEMP_SCRIPT < 0) return;
    if (SceneOnglet* t = tabAt(ONGLET_TEMP_SCRIPT)) {
        t->AnimProg = p;
        t->AnimProgCheck[0] = p;
    }
    ONGLET_TEMP_SCRIPT = -1;
}

int OpenedSceneInEditor(int slot) {
    // Without this a negative slot could match a tab whose own number is negative.
    if (slot < 0) return -1;
    for (int t = 0; t < 4; t++)
        if (SceneOnglet* tab = SCN_ONGLETS[t]; tab && tab->SecondarySceneNumber == slot) return t;
    return -1;
}

void UpdateSecondarySceneShaders() {
    for (SecondaryScene* s : SCENES)
        if (s && s->Scene) MOVZORSHADERS(s->Scene, &Scene);
    // The current tab's record is included, and a borrowed tab is reached twice, through its slot
    // and through its tab.
    for (int t = 0; t < tabCount(); t++) {
        SceneOnglet* tab = SCN_ONGLETS[t];
        if (!tab || tab->noScene) continue;
        MOVZORSHADERS(&tab->scene, &Scene);
        for (SecondaryScene* s : tab->SCENES)
            if (s && s->Scene) MOVZORSHADERS(s->Scene, &Scene);
    }
}

void GiveBackBorrowedTabs() {
    SceneOnglet* here = tabAt(NUM_SCN_ONGLETS);
    if (!here) return;
    for (int e = 0; e < here->nBorrowed && e < BORROWED_TABS; e++) {
        const BorrowedTab b = here->Borrowed[e];
        if (b.slot >= 0 && b.slot < SECONDARY_SCENES && SCENES[b.slot]) {
            SecondaryScene* s = SCENES[b.slot];
            Scene.deleteSecondaryScene(s);
            // Must come before the delete, as it reads s->Scene; ActualScene falls back to the
            // edited scene rather than stay on one no longer served.
            if (ActualScene == s->Scene) ActualScene = &Scene;
            SCENES[b.slot] = nullptr;
            delete s;
        }
        SceneOnglet* tab = tabAt(b.tab);
        if (!tab || tab->noScene || b.tab == NUM_SCN_ONGLETS) continue;
        ZOR& z = tab->scene;
        z.resetClones();
        for (int i = 0; i < SCENE_OBJECTS; i++) {
            z.AddedVisible[i] = z.WorldVisible[i] = 1;
            z.AddedShadowsToggle[i] = z.WorldShadowsToggle[i] = 0;
            z.AddedAnimated[i] = z.WorldAnimated[i] = 1;
            z.AddedAnimationState[i] = 0;
        }
        for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
            if (CObject3D* o = z.WorldObjects[i]; o && o->Rare.Made()) o->Rare->InPhysics = 0;
        // Bounded by the saved count too: with 10 poses saved and 12 objects now, objects 10 and
        // 11 keep their present place.
        for (int i = 0; i < z.NbWorldObjects && i < (int)tab->SavedWorldCoo.size(); i++)
            if (CObject3D* o = z.WorldObjects[i]) o->Coo = tab->SavedWorldCoo[i], o->Rot = tab->SavedWorldRot[i];
        for (int i = 0; i < z.NbAddedObjects && i < (int)tab->SavedAddedCoo.size(); i++)
            if (CObject3D* o = z.AddedObjects[i]) {
                o->Coo = tab->SavedAddedCoo[i], o->Rot = tab->SavedAddedRot[i];
                placeAdded(o);
            }
        z.SceneBaseRotation.Init(0, 0, 0);
        z.SceneBaseTranslation.Init(0, 0, 0);
        z.SceneBaseMatrix.Id();
    }
    here->nBorrowed = 0;
}
