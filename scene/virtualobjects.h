// Virtual objects: added objects of a scene that stand for an object of another scene file (the
// referent scene, loaded once as a secondary scene) and are drawn through that scene's clone
// table. OnTheFlyObjects is the dense table of them (rows 0 to nbOnTheFlyObjects - 1; a deleted
// row takes the last one), ManageReferentScenes the per-frame manager that loads, opens, clones
// and frees the referent scenes. Everything here runs on the main thread.
#pragma once

#include "core/list.h"
#include "core/maths.h"

class ZOR;
class CObject3D;
class Fonction;

constexpr int VIRTUAL_OBJECTS = 8192;

struct VirtualObject {
    char SceneFile[1024];       // referent scene file, as the attribute text names it
    char ReferentName[256];
    char ShaderName[256];       // script function of the referent scene given to the clone
    int32_t ReferentIndex;      // -1 while unknown
    int32_t ReferentKind;       // 0 world object, 1 added object, -1 unknown
    ZOR* ReferentScene;         // the loaded referent scene's object
    ZOR* Owner;
    int32_t OwnerIndex;         // added object of Owner
    int32_t SceneSlot;          // slot in SCENES, -1 until assigned
    float Scale;
    int32_t PoseAnim, PoseFrame;
    float PoseTime;
    int32_t CloneIndex;         // clone in the referent scene, -1 until made
};

// The VIRTUAL_OBJECTS rows (13 MB), allocated zero-filled at the first use of a row: most runs make
// no virtual object, and rows kept in the program's zero-filled data were read whole by the
// sanitizer build's leak check at each exit.
struct VirtualObjectTable {
    VirtualObject* rows = nullptr;
    // Rows 0 to usedRows - 1 may have been written; the rows past them hold the zeros of the
    // start. A reset leaves those alone: writing the whole table at every editor start and scene
    // load made the system give the program a fresh page for every row. No one reads such a row:
    // an owner's row index comes only from AddVirtualObject, which resets the row it hands out.
    int usedRows = 0;
    VirtualObject& operator[](int row) { return (rows ? rows : allocate())[row]; }
    VirtualObject* allocate();
};

extern VirtualObjectTable OnTheFlyObjects;
extern int nbOnTheFlyObjects;
extern unsigned char DirtVirtualObjects;
extern CList<int> DelSceneItems;    // SCENES slots waiting to be closed and freed
extern int MANAGEVO;                // 1 while the manager frees a referent scene
extern int oldnbwoadded;            // added-object count of the edited scene at the last pass
extern char str_directory_zor[1024];

// The script function of that name in the program of secondary scene slot, or null; set by the
// script library (null: clones get no function).
extern Fonction* (*SecondarySceneFunction)(int slot, const char* name);

// -------------------------------------------------------------------- the table
void AddVirtualObject(ZOR* owner, int i, const char* file, const char* referent, const char* shader);
void DeleteVirtualObject(int row);
void DeleteReferentOntheFly(ZOR* owner, int i);
void DeleteSceneVirtualObjects(ZOR* scene);
void DelVirtualObject(ZOR* owner, int i);
void ResetVirtualObjects();
bool isDelSceneItem(int slot);
int IndexVirtualObjects(ZOR* scene, int i);
int IndexSceneVirtualObjects(ZOR* scene, int i);
int IndiceScenesReferences(int row);
// The source object that added object obj stands for, taken from its row's secondary scene
// (SCENES[SceneSlot]) when that scene is loaded and the row's index fits its lists; else null.
// *fromAdded tells which list of the secondary scene holds it, *scale the row's factor.
CObject3D* VirtualSource(const CObject3D* obj, bool* fromAdded, float* scale);
void AffectReferent(ZOR* scene, int row);
// The row's referent in scene: the recorded one while its index still names an object of the
// referent name in that list (a referent deleted after the lookup leaves a stale index), else the
// one found by name again (world objects first), written into the row. Null when none has the
// name: the row keeps what it held.
CObject3D* CheckedReferent(VirtualObject& r, ZOR* scene);
// The row's referent scene (SCENES[SceneSlot]) while it is loaded, else null.
ZOR* ReadyReferentScene(const VirtualObject& r);
// A new copy (the caller frees it) of the mesh that added object n of owner stands for, its local
// positions scaled by its row's factor (normals kept): the row's referent through CheckedReferent
// in its loaded referent scene. Null for an object that is no virtual object, a referent scene
// freed or not loaded, a referent of that name in neither list, and a world referent with morph
// keys (a world referent's pose is its keys').
CObject3D* VirtualObjectReferentOf(ZOR* owner, int n);
void UpdateVirtualObjects(ZOR* scene, int i);
void ScaleVirtualObjects(ZOR* scene, int i, float s);
void ScaleVirtualObject(ZOR* scene, int i, float s);
void PoseVirtualObjects(ZOR* scene, int i, int anim, int frame, float time);
// Line tests through a and b against the bounding sphere of obj (ObjTestVO: the referent's
// radius, false while the referent scene is not ready; ObjTest2: half the radius).
bool ObjTest(CVector a, CVector b, CObject3D* obj);
bool ObjTestVO(CVector a, CVector b, CObject3D* obj);
bool ObjTest2(CVector a, CVector b, CObject3D* obj);
// Backslashes become slashes in place; returns the length.
int ConvertSlashs(char* path);
// The editor tab whose file path equals path, or -1.
int getNumSceneInEditor(const char* path);

// -------------------------------------------------------------------- the manager
void DeleteAllReferentsOntheFly();
void ResetReferentsOntheFly();
int ManageReferentScenes();
void UploadClonesFromSecondaryScenes();
void ReInitializeClonesForSecondaryScenes();
