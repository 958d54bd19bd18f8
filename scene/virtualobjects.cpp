// The virtual-object table and the referent scene manager.
#include "scene/virtualobjects.h"

#include "core/files.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/attributetext.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

VirtualObjectTable OnTheFlyObjects;
int nbOnTheFlyObjects = 0;
// Nonzero while ManageReferentScenes has work to do. The manager lowers it at the start of a pass
// and raises it again for whatever has to wait for a later call.
unsigned char DirtVirtualObjects = 0;
// Scene slots waiting to be freed. A slot is queued as soon as one row lets go of it, and the
// manager frees its scene only when no row refers to it.
CList<int> DelSceneItems;
// 1 only while the manager itself frees a referent scene; DeleteSceneVirtualObjects then leaves
// the table alone.
int MANAGEVO = 0;
// Number of added objects at the last rebuild of the table. It starts at -1, which no count
// equals, so the first ManageReferentScenes call rebuilds.
int oldnbwoadded = -1;
char str_directory_zor[1024];
Fonction* (*SecondarySceneFunction)(int slot, const char* name) = nullptr;

// The rows come back zeroed, not reset: their index fields read 0 instead of -1 until ResetRow has
// run on them, which AddVirtualObject does before it fills a row.
VirtualObject* VirtualObjectTable::allocate() {
    rows = static_cast<VirtualObject*>(std::calloc(VIRTUAL_OBJECTS, sizeof(VirtualObject)));
    if (!rows) throw std::bad_alloc();
    return rows;
}

namespace {

// Puts a row in the state the other functions read as empty: -1 in the referent fields makes Known
// false, -1 in SceneSlot makes Slot return null, and OwnerIndex -1 makes Added return null.
void ResetRow(VirtualObject& r) {
    r.SceneFile[0] = r.ReferentName[0] = r.ShaderName[0] = 0;
    r.ReferentIndex = -1;
    r.ReferentKind = -1;
    r.ReferentScene = nullptr;
    r.Owner = nullptr;
    r.OwnerIndex = -1;
    r.SceneSlot = -1;
    r.Scale = 1;
    r.PoseAnim = r.PoseFrame = 0;
    r.PoseTime = 0;
    r.CloneIndex = -1;
}

// src cut to room - 1 characters.
void Copy(char* dst, const char* src, size_t room) {
    // A null src gives an empty string, and the result always ends in a zero: with room 4,
    // "abcdef" becomes "abc".
    size_t n = src ? strnlen(src, room - 1) : 0;
    if (n) memmove(dst, src, n);
    dst[n] = 0;
}

CObject3D* Added(ZOR* z, int i) {
    if (!z || i < 0 || i >= z->NbAddedObjects) return nullptr;
    return z->AddedObjects[i];
}

// A row without a scene holds slot -1, which comes out as null here, so callers need only one
// test.
SecondaryScene* Slot(int s) { return s >= 0 && s < SECONDARY_SCENES ? SCENES[s] : nullptr; }

// The row's referent scene is loaded, opened and registered.
bool Ready(const VirtualObject& r) {
    SecondaryScene* s = Slot(r.SceneSlot);
    return s && s->Scene && s->Ready == 1;
}

bool Known(const VirtualObject& r) { return r.ReferentIndex >= 0 && r.ReferentKind >= 0; }

// The referent object of a row, or null.
CObject3D* Referent(const VirtualObject& r) {
    if (!Known(r) || !r.ReferentScene) return nullptr;
    // The index was found earlier, so it is compared with the scene's present object count before
    // use.
    ZOR* z = r.ReferentScene;
    if (r.ReferentKind == 0)
        return r.ReferentIndex < z->NbWorldObjects ? z->WorldObjects[r.ReferentIndex] : nullptr;
    return r.ReferentIndex < z->NbAddedObjects ? z->AddedObjects[r.ReferentIndex] : nullptr;
}

// The owner's row field of row r, when it names an existing object.
void SetOwnerRow(const VirtualObject& r, int row) {
    if (CObject3D* o = Added(r.Owner, r.OwnerIndex)) o->VirtualObject = row;
}

// Rows whose scene slot was emptied by other code (the secondary scene freed outside the manager)
// lose the slot and the scene object; they look for their scene again.
void DropStaleSlots() {
    // The manager calls this ahead of its own CountReferences, which writes through ReferentScene
    // and must not meet the pointer of a scene that is gone.
    for (int k = 0; k < nbOnTheFlyObjects; k++) {
        VirtualObject& r = OnTheFlyObjects[k];
        if (r.SceneSlot >= 0 && !Slot(r.SceneSlot)) {
            r.SceneSlot = -1;
            r.ReferentScene = nullptr;
            r.ReferentIndex = r.ReferentKind = -1;
            r.CloneIndex = -1;
            DirtVirtualObjects = 1;
        }
    }
}

// Counts from scratch: all loaded scenes go to 0 first, then each row adds one to its scene, so
// two rows on the same scene give 2.
void CountReferences() {
    for (int s = 0; s < SECONDARY_SCENES; s++)
        if (SCENES[s] && SCENES[s]->Scene) SCENES[s]->Scene->ReferentCount = 0;
    for (int k = 0; k < nbOnTheFlyObjects; k++)
        if (OnTheFlyObjects[k].ReferentScene) OnTheFlyObjects[k].ReferentScene->ReferentCount++;
}

bool Listed(int slot) {
    for (CElement<int>* e = DelSceneItems.first; e; e = e->next)
        if (e->data == slot) return true;
    return false;
}

// Finds the referent among the ready scene's world objects (kind 0), then its added ones (1).
void Resolve(VirtualObject& r) {
    // ReferentScene is set even when the name is not found. The kind and index then stay -1, so a
    // later pass searches again. With duplicate names the first match wins, and a world object
    // beats an added one.
    if (!Ready(r)) return;
    ZOR* z = SCENES[r.SceneSlot]->Scene;
    r.ReferentScene = z;
    for (int k = 0; k < z->NbWorldObjects; k++)
        if (z->WorldObjects[k] && strcmp(z->WorldObjects[k]->Name, r.ReferentName) == 0) {
            r.ReferentKind = 0;
            r.ReferentIndex = k;
            return;
        }
    for (int k = 0; k < z->NbAddedObjects; k++)
        if (z->AddedObjects[k] && strcmp(z->AddedObjects[k]->Name, r.ReferentName) == 0) {
            r.ReferentKind = 1;
            r.ReferentIndex = k;
            return;
        }
}

// Opens a referent scene whose load finished: OPEN, registration, placement at the origin.
void Open(int slot) {
    // Ready is left as it was; the callers set it to 1 themselves, which keeps a second row on the
    // same slot from opening the scene again.
    script_snd_scene_open(slot);
    script_snd_scene_register(slot);
    script_snd_scene_set_coo(slot, 0, 0, 0);
    script_snd_scene_set_rot(slot, 0, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------- the table

void AddVirtualObject(ZOR* owner, int i, const char* file, const char* referent, const char* shader) {
    // Gives added object i a row naming a file and an object inside it. Nothing is loaded here:
    // the raised DirtVirtualObjects makes ManageReferentScenes find or load the scene on its next
    // call.
    CObject3D* o = Added(owner, i);
    if (!o || !file || !referent) return;
    int row = o->VirtualObject;
    if (row >= 0 && row < nbOnTheFlyObjects) {
        VirtualObject& r = OnTheFlyObjects[row];
        // The same file and referent keep the row as it is, with its scale, pose and loaded scene.
        if (strcmp(r.SceneFile, file) == 0 && strcmp(r.ReferentName, referent) == 0) return;
        for (int k = 0; k < nbOnTheFlyObjects; k++)
            if (Known(OnTheFlyObjects[k]) && Ready(OnTheFlyObjects[k])) SCENES[OnTheFlyObjects[k].SceneSlot]->Scene->resetClones();
        // The old row goes before the new file is checked, so a file that does not exist leaves
        // the object with no virtual object at all.
        DeleteVirtualObject(row);
    }
    // Also clears a row number beyond the table's present count, and covers the early returns
    // below.
    o->VirtualObject = -1;
    char path[2048];
    snprintf(path, sizeof path, "%s/%s", str_directory_zor, file);
    // The file may come from inside the owner's own file or from disk under str_directory_zor;
    // only when both fail is it reported.
    if (!owner->LoadingInsideFile(file) && !fexist(path)) {
        char msg[1100];
        snprintf(msg, sizeof msg, "%s does not exist.", file);
        POK_INFO(msg);
        free(o->KeyNames);
        o->KeyNames = nullptr;
        return;
    }
    if (nbOnTheFlyObjects >= VIRTUAL_OBJECTS) return;  // the table is full: no virtual object
    DirtVirtualObjects = 1;
    VirtualObject& r = OnTheFlyObjects[nbOnTheFlyObjects];
    // usedRows is a high-water mark: it does not fall when rows are deleted, so the full resets
    // clear just the rows that were ever filled.
    OnTheFlyObjects.usedRows = std::max(OnTheFlyObjects.usedRows, nbOnTheFlyObjects + 1);
    ResetRow(r);
    Copy(r.SceneFile, file, sizeof r.SceneFile);
    Copy(r.ReferentName, referent, sizeof r.ReferentName);
    Copy(r.ShaderName, shader, sizeof r.ShaderName);
    r.Owner = owner;
    r.OwnerIndex = i;
    o->VirtualObject = nbOnTheFlyObjects;
    nbOnTheFlyObjects++;
}

// Keeps the table dense by moving the last row into the gap. With 5 rows, deleting row 1 copies
// row 4 to 1, sets the VirtualObject of its owner to 1 and resets row 4. Row numbers held
// elsewhere can therefore change with any deletion.
void DeleteVirtualObject(int row) {
    if (row < 0 || row >= nbOnTheFlyObjects) return;
    VirtualObject& r = OnTheFlyObjects[row];
    SecondaryScene* s = Slot(r.SceneSlot);
    // Queued even if other rows still use the scene, because the manager checks ReferentCount
    // before it frees anything.
    if (s && !Listed(r.SceneSlot) && s->Ready >= 0) DelSceneItems.Add(r.SceneSlot);
    // The owner is unlinked first, while the row still names it; the move below overwrites the
    // row.
    if (r.OwnerIndex >= 0) SetOwnerRow(r, -1);
    nbOnTheFlyObjects--;
    const int last = nbOnTheFlyObjects;
    if (row != last) {
        OnTheFlyObjects[row] = OnTheFlyObjects[last];
        SetOwnerRow(OnTheFlyObjects[row], row);
    }
    ResetRow(OnTheFlyObjects[last]);
    DirtVirtualObjects = 1;
}

void DeleteReferentOntheFly(ZOR* owner, int i) {
    CObject3D* o = Added(owner, i);
    if (o && o->VirtualObject >= 0) DeleteVirtualObject(o->VirtualObject);
}

void DeleteSceneVirtualObjects(ZOR* scene) {
    if (MANAGEVO) return;
    // Runs downwards because a deletion moves the last row into place k: that row has already been
    // examined, so none is skipped.
    for (int k = nbOnTheFlyObjects - 1; k >= 0; k--)
        if (OnTheFlyObjects[k].Owner == scene) DeleteVirtualObject(k);
}

void DelVirtualObject(ZOR* owner, int i) {
    for (int k = nbOnTheFlyObjects - 1; k >= 0; k--)
        if (OnTheFlyObjects[k].Owner == owner && OnTheFlyObjects[k].OwnerIndex == i) {
            DeleteVirtualObject(k);
            return;
        }
}

void ResetVirtualObjects() {
    // Rows filled by other code up to the count (tests fill the table directly) count as used.
    OnTheFlyObjects.usedRows = std::max(OnTheFlyObjects.usedRows, std::min(nbOnTheFlyObjects, VIRTUAL_OBJECTS));
    while (nbOnTheFlyObjects > 0) DeleteVirtualObject(nbOnTheFlyObjects - 1);
    for (int k = 0; k < OnTheFlyObjects.usedRows; k++) ResetRow(OnTheFlyObjects[k]);
    // These two come last, since each DeleteVirtualObject above raises the flag and may queue a
    // slot. No scene is freed here.
    DirtVirtualObjects = 0;
    DelSceneItems.Free();
}

bool isDelSceneItem(int slot) { return Listed(slot); }

int IndexVirtualObjects(ZOR* scene, int i) {
    for (int k = 0; k < nbOnTheFlyObjects; k++)
        if (OnTheFlyObjects[k].Owner == scene && OnTheFlyObjects[k].OwnerIndex == i) return k;
    return -1;
}

// -1 means either that the object has no row or that its row has no scene slot yet.
int IndexSceneVirtualObjects(ZOR* scene, int i) {
    int k = IndexVirtualObjects(scene, i);
    return k < 0 ? -1 : OnTheFlyObjects[k].SceneSlot;
}

// Returns the object to use in place of obj, or null while its scene is not ready or its referent
// not found. The out parameters are optional and written only on success, and the caller has to
// apply the scale itself.
CObject3D* VirtualSource(const CObject3D* obj, bool* fromAdded, float* scale) {
    if (!obj || obj->VirtualObject < 0 || obj->VirtualObject >= nbOnTheFlyObjects) return nullptr;
    const VirtualObject& r = OnTheFlyObjects[obj->VirtualObject];
    if (!Ready(r) || !Known(r)) return nullptr;
    ZOR* z = SCENES[r.SceneSlot]->Scene;
    const bool added = r.ReferentKind == 1;
    const int n = added ? z->NbAddedObjects : z->NbWorldObjects;
    if (r.ReferentIndex >= n) return nullptr;
    if (fromAdded) *fromAdded = added;
    if (scale) *scale = r.Scale;
    return added ? z->AddedObjects[r.ReferentIndex] : z->WorldObjects[r.ReferentIndex];
}

int IndiceScenesReferences(int row) {
    if (row < 0 || row >= nbOnTheFlyObjects) return -1;
    VirtualObject& r = OnTheFlyObjects[row];
    if (r.SceneSlot >= 0) return r.SceneSlot;
    // Searches from the top down and leaves out slot 0, in the same order as the manager, so both
    // settle on the same slot for a file.
    for (int s = SECONDARY_SCENES - 1; s >= 1; s--)
        if (SCENES[s] && strcmp(SCENES[s]->FileName, r.SceneFile) == 0) return s;
    return -1;
}

namespace {

// The first object named name: world objects first, then added objects; false when none.
bool FindReferent(ZOR* scene, const char* name, int* kind, int* index) {
    // The comparison stops at the size of Name, so a name that fills its array without an ending
    // zero is not read past. On failure kind and index keep their values.
    for (int k = 0; k < scene->NbWorldObjects; k++)
        if (scene->WorldObjects[k] && strncmp(scene->WorldObjects[k]->Name, name, sizeof scene->WorldObjects[k]->Name) == 0) {
            *kind = 0;
            *index = k;
            return true;
        }
    for (int k = 0; k < scene->NbAddedObjects; k++)
        if (scene->AddedObjects[k] && strncmp(scene->AddedObjects[k]->Name, name, sizeof scene->AddedObjects[k]->Name) == 0) {
            *kind = 1;
            *index = k;
            return true;
        }
    return false;
}

}  // namespace

void AffectReferent(ZOR* scene, int row) {
    if (!scene || row < 0 || row >= nbOnTheFlyObjects) return;
    VirtualObject& r = OnTheFlyObjects[row];
    // A name that is not found leaves the row's earlier kind and index in place.
    FindReferent(scene, r.ReferentName, &r.ReferentKind, &r.ReferentIndex);
}

// Trusts the stored index only if the object there still bears the referent's name. If the
// referent moved from index 3 to 2, the object now at 3 has another name, so the search runs and
// stores 2 in the row. When nothing matches, null is returned and the row is unchanged.
CObject3D* CheckedReferent(VirtualObject& r, ZOR* scene) {
    if (!scene) return nullptr;
    auto at = [&](int kind, int index) -> CObject3D* {
        if (index < 0) return nullptr;
        if (kind == 0) return index < scene->NbWorldObjects ? scene->WorldObjects[index] : nullptr;
        if (kind == 1) return index < scene->NbAddedObjects ? scene->AddedObjects[index] : nullptr;
        return nullptr;
    };
    CObject3D* o = at(r.ReferentKind, r.ReferentIndex);
    if (o && strncmp(o->Name, r.ReferentName, sizeof o->Name) == 0) return o;
    int kind = -1, index = -1;
    if (!FindReferent(scene, r.ReferentName, &kind, &index)) return nullptr;
    r.ReferentKind = kind;
    r.ReferentIndex = index;
    return at(kind, index);
}

ZOR* ReadyReferentScene(const VirtualObject& r) { return Ready(r) ? SCENES[r.SceneSlot]->Scene : nullptr; }

// Builds a scaled duplicate of the referent of added object n. The scaling is about the origin,
// and the owner's position and rotation are not applied.
CObject3D* VirtualObjectReferentOf(ZOR* owner, int n) {
    CObject3D* o = Added(owner, n);
    if (!o || o->VirtualObject < 0 || o->VirtualObject >= nbOnTheFlyObjects) return nullptr;
    VirtualObject& r = OnTheFlyObjects[o->VirtualObject];
    ZOR* s = ReadyReferentScene(r);
    CObject3D* src = s ? CheckedReferent(r, s) : nullptr;
    // ReferentKind is read after CheckedReferent, which may correct it. World objects with keys
    // are refused, while added objects with keys pass.
    if (!src || (r.ReferentKind == 0 && src->nKeys > 0)) return nullptr;
    CObject3D* copy = src->Duplicate2();
    CMatrix M;
    M.Id();
    M.Scaling(r.Scale, r.Scale, r.Scale);
    for (int i = 0; i < copy->nVertices; i++) copy->Vertices[i].Stok = vmulPoint(copy->Vertices[i].Stok, M);
    return copy;
}

// The clone of a row in its ready referent scene, or null.
static InfoClone* CloneOf(VirtualObject& r) {
    // CloneIndex is -1 until an upload has given the row a clone.
    if (r.CloneIndex < 0 || r.CloneIndex >= SCENE_CLONES || !Ready(r)) return nullptr;
    return &SCENES[r.SceneSlot]->Scene->Clones[r.CloneIndex];
}

// Writes the owner's placement straight into the clone without raising DirtVirtualObjects, so
// moving an object costs no new upload.
void UpdateVirtualObjects(ZOR* scene, int i) {
    int k = IndexVirtualObjects(scene, i);
    CObject3D* o = Added(scene, i);
    if (k < 0 || !o) return;
    if (InfoClone* c = CloneOf(OnTheFlyObjects[k])) {
        c->Position = o->Coo;
        c->Rotation = o->Rot;
    }
}

// Changes the row and the live clone together, so the new scale shows without a manager pass.
void ScaleVirtualObjects(ZOR* scene, int i, float s) {
    int k = IndexVirtualObjects(scene, i);
    if (k < 0) return;
    OnTheFlyObjects[k].Scale = s;
    if (InfoClone* c = CloneOf(OnTheFlyObjects[k])) c->Scale.Init(s, s, s);
}

// Unlike ScaleVirtualObjects, changes only the row and leaves the clone to the upload of the next
// manager pass.
void ScaleVirtualObject(ZOR* scene, int i, float s) {
    int k = IndexVirtualObjects(scene, i);
    if (k < 0) return;
    OnTheFlyObjects[k].Scale = s;
    DirtVirtualObjects = 1;
}

void PoseVirtualObjects(ZOR* scene, int i, int anim, int frame, float time) {
    int k = IndexVirtualObjects(scene, i);
    if (k < 0) return;
    VirtualObject& r = OnTheFlyObjects[k];
    // The row keeps the pose as well as the clone, because an upload resets each clone and fills
    // it again from its row.
    r.PoseAnim = anim;
    r.PoseFrame = frame;
    r.PoseTime = time;
    if (InfoClone* c = CloneOf(r)) {
        c->Key1 = (int16_t)anim;
        c->Key2 = (int16_t)frame;
        c->T1 = time;
    }
}

// Puts the line a + t(b - a) into the sphere's equation and tests the discriminant; t is not
// limited, so a sphere beyond b counts too. With a = (0,0,0), b = (1,0,0), c = (5,1,0) and radius
// 2, A = 1, B = -10 and C = 22, so 100 - 88 = 12 and the line meets it. A tangent gives 0 and also
// counts.
static bool LineMeetsSphere(CVector a, CVector b, CVector c, float radius) {
    CVector d, m;
    d.Init(b.x - a.x, b.y - a.y, b.z - a.z);
    m.Init(a.x - c.x, a.y - c.y, a.z - c.z);
    float A = d.x * d.x + d.y * d.y + d.z * d.z;
    float B = 2 * (m.x * d.x + m.y * d.y + m.z * d.z);
    float C = m.x * m.x + m.y * m.y + m.z * m.z - radius * radius;
    return B * B - 4 * A * C >= 0;
}

bool ObjTestVO(CVector a, CVector b, CObject3D* obj) {
    if (!obj || obj->VirtualObject < 0 || obj->VirtualObject >= nbOnTheFlyObjects) return false;
    VirtualObject& r = OnTheFlyObjects[obj->VirtualObject];
    if (r.SceneSlot < 0 || !Ready(r)) return false;
    CObject3D* ref = Referent(r);
    if (!ref) return false;
    // A negative radius means not yet calculated; the result is stored in the referent, so this is
    // done once.
    if (ref->Radius < 0) ref->Radius = ref->CalculateRadius();
    return LineMeetsSphere(a, b, obj->Coo, ref->Radius);
}

bool ObjTest(CVector a, CVector b, CObject3D* obj) {
    if (!obj) return false;
    // A virtual object is tested with its referent's radius, not its own, so it cannot be hit
    // until its scene is ready.
    if (obj->VirtualObject >= 0) return ObjTestVO(a, b, obj);
    return LineMeetsSphere(a, b, obj->Coo, obj->Radius);
}

bool ObjTest2(CVector a, CVector b, CObject3D* obj) {
    if (!obj) return false;
    return LineMeetsSphere(a, b, obj->Coo, obj->Radius * 0.5f);
}

// Works in place and returns the length of the path, 0 for null.
int ConvertSlashs(char* path) {
    if (!path) return 0;
    int n = 0;
    for (; path[n]; n++)
        if (path[n] == '\\') path[n] = '/';
    return n;
}

int getNumSceneInEditor(const char* path) {
    // Without the SceneTabPath hook no scene counts as open in a tab.
    if (!path || !SceneTabPath) return -1;
    for (int k = 0; k < NUMBER_OF_FILESBAR; k++) {
        const char* tab = SceneTabPath(k);
        if (tab && strcmp(tab, path) == 0) return k;
    }
    return -1;
}

// ---------------------------------------------------------------------------- the manager

void ResetReferentsOntheFly() {
    CountReferences();
    for (int s = 0; s < SECONDARY_SCENES; s++)
        if (SCENES[s] && SCENES[s]->Scene && SCENES[s]->Scene->ReferentCount > 0 && !Listed(s)) DelSceneItems.Add(s);
}

void DeleteAllReferentsOntheFly() {
    for (int k = 0; k < nbOnTheFlyObjects; k++)
        if (Known(OnTheFlyObjects[k]) && Ready(OnTheFlyObjects[k])) SCENES[OnTheFlyObjects[k].SceneSlot]->Scene->resetClones();
    // Must come before the rows are reset, because the references are counted from them.
    if (Scene.NbAddedObjects > 0 && ANIM == 0) ResetReferentsOntheFly();
    // The owners are unlinked while the rows still name them; ResetRow erases Owner and
    // OwnerIndex.
    for (int k = 0; k < nbOnTheFlyObjects; k++) SetOwnerRow(OnTheFlyObjects[k], -1);
    OnTheFlyObjects.usedRows = std::max(OnTheFlyObjects.usedRows, std::min(nbOnTheFlyObjects, VIRTUAL_OBJECTS));
    nbOnTheFlyObjects = 0;
    DirtVirtualObjects = 1;
    for (int k = 0; k < OnTheFlyObjects.usedRows; k++) ResetRow(OnTheFlyObjects[k]);
}

// Rebuilds the clones of the referent scenes from the rows: each ready row with a known referent
// takes the next clone of its scene, filled with the owner's placement and the row's scale and
// pose.
void UploadClonesFromSecondaryScenes() {
    if (nbOnTheFlyObjects == 0) return;
    ZOR* saved = ActualScene;
    // Next clone number by scene slot: rows on slots 9, 9 and 7 get clones 0, 1 and 0.
    std::vector<int> counter(SECONDARY_SCENES, 0);
    for (int k = 0; k < nbOnTheFlyObjects; k++) {
        VirtualObject& r = OnTheFlyObjects[k];
        if (!Known(r)) {
            Resolve(r);
            // A row whose referent is only found now gets no clone in this call; it has to wait
            // for a later one.
            continue;
        }
        if (!Ready(r)) continue;
        CObject3D* owner = Added(r.Owner, r.OwnerIndex);
        CObject3D* ref = Referent(r);
        ZOR* z = SCENES[r.SceneSlot]->Scene;
        int& m = counter[r.SceneSlot];
        // Rows beyond SCENE_CLONES in one scene get no clone.
        if (!owner || !ref || m >= SCENE_CLONES) continue;
        ActualScene = z;
        // The first row of a scene restarts its clone count, so clones left from a longer table
        // drop out.
        if (m == 0) z->NbClones = 0;
        z->resetClone(m);
        InfoClone& c = z->Clones[m];
        c.Position = owner->Coo;
        c.Rotation = owner->Rot;
        c.Scale.Init(r.Scale, r.Scale, r.Scale);
        c.TagDirty = 1;
        c.Drawn = 1;
        c.WO = (int16_t)r.ReferentIndex;
        // 0 is a world object, 2 an added one, and keys add 1: an added object with keys gives 2 +
        // 1 = 3.
        c.Type = (int8_t)((r.ReferentKind == 0 ? 0 : 2) + (ref->nKeys > 0 ? 1 : 0));
        c.Key1 = (int16_t)r.PoseAnim;
        c.Key2 = (int16_t)r.PoseFrame;
        c.T1 = r.PoseTime;
        if (r.ReferentKind == 0) {
            // For world objects the time is held between 0 and 1, so 1.3 becomes 1; added objects
            // keep theirs as given.
            if (c.T1 < 0) c.T1 = 0;
            if (c.T1 > 1) c.T1 = 1;
            c.TwoAnims = 0;
        }
        c.OcclusionRadius = ref->Radius;
        if (m + 1 > z->NbClones) z->NbClones = m + 1;
        // Stored so that later moves, scalings and poses can reach this clone directly.
        r.CloneIndex = m;
        // With no hook, no shader name or no function found, the clone keeps what resetClone left
        // in ShaderFunction.
        if (r.ShaderName[0] && SecondarySceneFunction) {
            if (Fonction* f = SecondarySceneFunction(r.SceneSlot, r.ShaderName)) c.ShaderFunction = f;
        }
        m++;
    }
    for (int s = 0; s < SECONDARY_SCENES; s++) {
        if (!counter[s] || !SCENES[s] || !SCENES[s]->Scene) continue;
        ZOR* z = SCENES[s]->Scene;
        // Only scenes that received a clone in this call have their tags cleared.
        memset(z->WorldTags, 0, sizeof(int) * (size_t)z->NbWorldObjects);
        memset(z->AddedTags, 0, sizeof(int) * (size_t)z->NbAddedObjects);
    }
    ActualScene = saved;
}

void ReInitializeClonesForSecondaryScenes() {
    for (int k = 0; k < nbOnTheFlyObjects; k++) {
        VirtualObject& r = OnTheFlyObjects[k];
        SecondaryScene* s = Slot(r.SceneSlot);
        // Passes over empty slots and scenes already opened, leaving those whose load is still
        // awaited.
        if (!s || s->Ready != 0) continue;
        if (script_finished_onthefly(r.SceneSlot)) {
            Open(r.SceneSlot);
            UploadClonesFromSecondaryScenes();
            s->Ready = 1;
        } else {
            DirtVirtualObjects = 1;
        }
    }
}

// Moves rows from a file name to a loaded scene over several calls, without waiting for a load. A
// new row shares a slot already holding its file or starts a load in a free one; later calls poll
// the load and open the scene once it ends. A nonzero result means that more calls are needed.
int ManageReferentScenes() {
    // Rows name their owners by index, so a changed count of added objects empties the whole table
    // before FSM_Execute runs on each object.
    if (Scene.NbAddedObjects != oldnbwoadded) {
        oldnbwoadded = Scene.NbAddedObjects;
        DeleteAllReferentsOntheFly();
        for (int i = 0; i < Scene.NbAddedObjects; i++) FSM_Execute(&Scene, i, 0);
    }
    if (!DirtVirtualObjects) return 0;
    // Lowered before the work, so that anything raised during the pass lasts until the next call.
    DirtVirtualObjects = 0;
    ZOR* saved = ActualScene;
    ActualScene = &Scene;
    DropStaleSlots();
    if (Scene.ClonesOn) UploadClonesFromSecondaryScenes();
    CountReferences();
    // Freeing the scenes no row uses any longer.
    for (CElement<int>* e = DelSceneItems.first; e;) {
        // Read before DelEl can remove e from the list.
        CElement<int>* next = e->next;
        // Raised for each listed slot, so the manager keeps running until the list is empty.
        DirtVirtualObjects = 1;
        const int slot = e->data;
        SecondaryScene* s = Slot(slot);
        if (!s || !s->Scene) {
            DelSceneItems.DelEl(e);  // emptied by other code: nothing left to free
        } else if (s->Scene->ReferentCount == 0) {
            char path[1024];
            Copy(path, s->FileName, sizeof path);
            ConvertSlashs(path);
            // A scene shown in an editor tab or still loading stays queued and is tried again on
            // the next call.
            if (getNumSceneInEditor(path) < 0 && script_finished_onthefly(slot)) {
                script_snd_scene_close(slot);
                script_snd_scene_delete(slot);
                MANAGEVO = 1;
                script_snd_scene_free(slot);
                MANAGEVO = 0;
                DelSceneItems.DelEl(e);
            }
        }
        e = next;
    }
    // The free-slot cursor: the highest empty slot above 0; with none free, rows wait.
    auto nextFree = [](int from) {
        for (int s = from; s >= 1; s--)
            if (!SCENES[s]) return s;
        return -1;
    };
    int cursor = nextFree(SECONDARY_SCENES - 1);
    for (int k = 0; k < nbOnTheFlyObjects; k++) {
        VirtualObject& r = OnTheFlyObjects[k];
        int slot = r.SceneSlot;
        if (slot < 0) {
            // Looking for the file among the loaded scenes first lets all rows that name it share
            // one slot.
            for (int s = SECONDARY_SCENES - 1; s >= 1 && slot < 0; s--)
                if (SCENES[s] && strcmp(SCENES[s]->FileName, r.SceneFile) == 0) slot = s;
            if (slot < 0) {
                if (cursor < 0) {
                    DirtVirtualObjects = 1;
                    continue;
                }
                script_snd_scene_load_onthefly(cursor, r.SceneFile);
                if (!SCENES[cursor]) {  // the load refused the file: try again next frame
                    DirtVirtualObjects = 1;
                    continue;
                }
                // Stores the row's own spelling of the path, which the strcmp above needs for
                // later rows to find this slot.
                Copy(SCENES[cursor]->FileName, r.SceneFile, sizeof SCENES[cursor]->FileName);
                SCENES[cursor]->Ready = 0;
                slot = cursor;
                DirtVirtualObjects = 1;
                // Steps below the slot just taken, so the next load in this pass gets another one.
                cursor = nextFree(cursor - 1);
            }
        } else if (!SCENES[slot]) {
            DirtVirtualObjects = 1;  // freed during this pass: looked for again next frame
            r.SceneSlot = -1;
            r.ReferentScene = nullptr;
            continue;
        } else if (SCENES[slot]->Ready == 0) {
            if (script_finished_onthefly(slot)) {
                Open(slot);
                r.SceneSlot = slot;
                r.ReferentScene = SCENES[slot]->Scene;
                // Set before the upload, which passes over rows whose scene is not ready.
                SCENES[slot]->Ready = 1;
                UploadClonesFromSecondaryScenes();
            } else {
                DirtVirtualObjects = 1;
            }
        }
        // A row that has just received its slot needs another pass, in which its scene can be
        // polled or its clone uploaded.
        if (r.SceneSlot != slot) DirtVirtualObjects = 1;
        r.SceneSlot = slot;
        r.ReferentScene = SCENES[slot]->Scene;
    }
    ActualScene = saved;
    for (int k = 0; k < nbOnTheFlyObjects; k++) {
        VirtualObject& r = OnTheFlyObjects[k];
        if (r.ReferentIndex >= 0) continue;
        // Raised even if Resolve then succeeds, because the row's clone is made only by a further
        // upload.
        DirtVirtualObjects = 1;
        Resolve(r);
    }
    return DirtVirtualObjects;
}
