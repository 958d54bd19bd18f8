// Secondary scenes: scenes a game script loads beside the edited one (menus, streamed rooms,
// prefabricated groups, shared texture sets, referent scenes of virtual objects). Each is a
// SecondaryScene record in the global table SCENES (8192 slots, a null entry is free; the table
// owns the records). A record owns a whole ZOR with its script program and texture containers;
// duplicates share them, so the code that frees a record frees those first unless another slot
// still duplicates it (the destructor does not).
//
// Code that runs or draws a secondary scene switches ActualScene to it for the duration through
// SecondarySceneSwitch, whose destructor restores everything on every path out. Only the main
// thread switches: it alone draws and runs scripts.
#pragma once

#include "core/list.h"
#include "core/maths.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ZOR;
class Program;
class CTextureAPIContainer;
class CLightmap;
class anim_class;

constexpr int SECONDARY_SCENES = 8192;
constexpr int SECONDARY_CLONE_COPY = 288;   // bytes of one saved clone record

class SecondaryScene {
public:
    int Index;                             // its own slot in SCENES
    ZOR* Scene;                            // owned, shared between duplicates
    ::Program* Program;                    // compiled script (owned, shared between duplicates)
    CTextureAPIContainer* TextureContainer;
    CTextureAPIContainer* LightmapContainer;
    void* ScriptData;                      // owned by the script library, freed there
    CList<int> List;                       // duplicates share its nodes
    char** SavedClones;                    // 16384 entries, each a whole InfoClone (new[]) or null
    int SavedCloneCount = 0;               // the scene's clone count when the clones were saved
    CVector BaseRotation, BaseTranslation;
    CMatrix BaseMatrix;
    int SourceIndex;                       // slot this one duplicates, -1 none
    unsigned char StateFlag;
    unsigned char FreeState[2];            // read when the scene is freed
    unsigned char Lights, FixedLights, DynamicLights;
    unsigned char FromScript;              // loaded from a script text
    unsigned char Duplicated;              // set on both the source and the copy of a duplicate
    unsigned char DrawAfter;               // drawn after the main scene
    void* Buffer;                          // malloc, freed by the destructor
    unsigned char LoadByte;
    int LoadValue;                         // set by every load
    int SavedState[8];                     // what opening or loading as a class saves
    unsigned char Shared;                  // shares textures or objects with its parent
    // 0 while an on-the-fly load runs; set (release) once the scene is whole, on the main thread.
    std::atomic<unsigned char> LoadFinished;
    unsigned char SpareByte;
    int ReferentSlot;                      // read by the virtual-object referent code
    char FileName[1024];                   // scene file, for the referent scene manager
    int Ready;                             // 0 loading or loaded but not opened, 1 opened and registered
    // An editor tab's scene serving the slot (1): the scene, program, containers, lightmap list
    // and animation record are the tab's, never freed with the record; the tab takes them back
    // when the run ends.
    unsigned char ServedByTab = 0;
    unsigned char OnTheFly = 0;      // loaded on the fly: its textures come through the deferred decoder
    unsigned char FreedForPlay = 0;  // FreeRessourcesForRealtime ran once its textures were whole
    CList<CLightmap>* LightmapList = nullptr;  // null: the device's current list
    anim_class* AnimRecord = nullptr;
    // What the frame of the scene it is drawn into records for its objects each pass (the
    // stencil frame: ZOR::PrepareSecondaryScenes), read by the passes that follow it (shadow
    // maps, lit passes): per object the placed matrix (null when
    // not placed this pass), the main scene's world object that contains it (-1 none) and the
    // kept visibility mark (world objects: 1 for the bone-tree objects drawn); per added object
    // its three slot-lit flags. Empty until the first pass (PlaceObjects) sizes them.
    std::vector<std::unique_ptr<CMatrix>> PlacedWorld, PlacedAdded;
    std::vector<int16_t> WorldContainer, AddedContainer;
    std::vector<unsigned char> WorldMark, AddedMark;
    std::vector<unsigned char> AddedSlotDone;  // three per added object
    // Sizes the tables to n entries each, every placed matrix freed (null).
    void PlaceObjects(int n);

    SecondaryScene();
    ~SecondaryScene();
    SecondaryScene(const SecondaryScene&) = delete;
    SecondaryScene& operator=(const SecondaryScene&) = delete;
};

extern SecondaryScene* SCENES[SECONDARY_SCENES];
// The editor module being played (null: none); the script's scene -666 stands for its scene.
extern SecondaryScene* SCENEMODULE;

// Makes SCENES[slot] the ActualScene for the lifetime of the object (steps 1 to 3 of a switch:
// TOGGLE_ADDED saved into the current scene's copy and loaded from the secondary scene's, its
// containers, and its lightmap list when it has one, made current on the secondary scene's render
// device) and undoes it on destruction (TOGGLE_ADDED stored back, the device's own containers and
// its previous list made current again, ActualScene and its TOGGLE_ADDED restored). An empty slot
// or a record without a scene switches nothing (ok() false).
class SecondarySceneSwitch {
public:
    explicit SecondarySceneSwitch(int slot);
    ~SecondarySceneSwitch();
    SecondarySceneSwitch(const SecondarySceneSwitch&) = delete;
    SecondarySceneSwitch& operator=(const SecondarySceneSwitch&) = delete;
    bool ok() const { return switched; }

private:
    ZOR* saved = nullptr;
    ZOR* target = nullptr;
    CList<CLightmap>* savedList = nullptr;
    bool switched = false;
};

// Secondary-scene built-ins of the script library that the referent scene manager calls (the
// script library sets them; until then each stops with a message). The load runs on a thread of
// the script library; script_finished_onthefly polls it.
extern void (*script_snd_scene_load_onthefly)(int slot, const char* file);
extern int (*script_finished_onthefly)(int slot);
extern void (*script_snd_scene_open)(int slot);
extern void (*script_snd_scene_register)(int slot);
extern void (*script_snd_scene_set_coo)(int slot, float x, float y, float z);
extern void (*script_snd_scene_set_rot)(int slot, float x, float y, float z);
extern void (*script_snd_scene_close)(int slot);
extern void (*script_snd_scene_delete)(int slot);
extern void (*script_snd_scene_free)(int slot);

// Secondary scenes sharing one scene object each keep their own placement and clones: a user of
// the scene pops them into the scene object (popDataClones), uses the scene, then pushes the
// scene object's values back (pushDataClones). Only the placement is exchanged unless the record
// keeps its own clones (Duplicated). A saved clone is a whole copy of the record with its own copy
// of the clone's pivots (so a duplicate's pose survives another duplicate resetting the record);
// its other pointers are shared with the scene object.
void popDataClones(SecondaryScene* s);
void pushDataClones(SecondaryScene* s);
// Frees one saved clone of SavedClones with the pivots it holds (null: nothing).
void FreeSavedClone(char* saved);
// Copies the animation state record field by field (tracks shared, not copied); returns to.
class anim_class;
anim_class* copyAnim(anim_class* to, anim_class* from);
