// Deleting and reordering world and added objects.
#include "scene/deletion.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Both navigation hooks are optional: each call tests the pointer first. They get the index while
// the object still stands in its slot, so they have to run before the tables close up.
void (*WorldManageNavMeshWhenDeleted)(int n) = nullptr;
void (*AddedManageNavMeshWhenDeleted)(int n) = nullptr;
// DeleteVegetal needs all three plant hooks below and stops the program when one is null, before
// it has changed anything.
bool (*VEGETAL_CLONE_FLAG)(CVegetal* plant) = nullptr;
bool (*VEGETAL_ISCLONE)(CVegetal* a, float sizeA, CVegetal* b, float sizeB) = nullptr;
void (*VEGETAL_DELETE)(CVegetal* plant) = nullptr;

// Frees the lower-detail mesh of o unless another table entry still uses it. It reads o->Lod, so
// it has to run before o itself is deleted.
void ReleaseSceneLod(ZOR& z, CObject3D* o) {
    CObject3D* lod = o ? o->Lod : nullptr;
    if (!lod) return;
    // The link goes before the scan: o is usually still in its table, and with its link in place
    // it would count as a sharer and keep the mesh from being freed.
    o->Lod = nullptr;
    for (bool added : {false, true}) {
        const int n = std::min(added ? z.NbAddedObjects : z.NbWorldObjects, (int)SCENE_OBJECTS);
        // Both tables are searched, since a world object and an added object can name the same
        // mesh. The counts are capped at the table size.
        CObject3D* const* l = added ? z.AddedObjects : z.WorldObjects;
        for (int i = 0; i < n; i++)
            if (l[i] && (l[i]->Lod == lod || l[i] == lod)) return;  // shared, or an object of its own
    }
    DeleteSceneMesh(lod);
}

namespace {

// The keyframe record when it is active with frames: its tracks hold frame + 1 entries.
anim_class* Keys(ZOR& z) {
    // A null result makes the Take and Put functions leave the tracks alone. With frame = 24 each
    // track holds 25 entries, keys 0 to 24.
    anim_class* a = z.AnimContainer;
    return a && a->active && a->frame > 0 ? a : nullptr;
}

// Copies the track values (never the track pointers, which belong to their index).
template <class T>
void CopyTrack(T* dst, const T* src, int n) {
    // A missing track on either side means nothing is copied, and memmove allows the two ranges to
    // overlap.
    if (dst && src && dst != src) memmove(dst, src, sizeof(T) * (size_t)n);
}

// ---------------------------------------------------------------------------- world slots

// Everything that moves with a world object. Buffers move in a compaction, not in a move.
struct WorldSlot {
    // The slot owns none of the pointers it carries. It is a snapshot through which objects, trees
    // and nodes change index, so dropping a WorldSlot frees only its own vectors.
    CObject3D* obj;
    unsigned char smoothing, visible, shadows, animated;
    int method;
    CTree* tree;
    int16_t nbNodes;
    std::vector<CNode*> nodes;
    CVertexBuffer *morph, *bones, *edges;
    CVector startPosition, startRotation;
    // These hold copies of the track values. They stay empty when the source index has no track or
    // there are no keyframes.
    std::vector<CVector> position, rotation;
    std::vector<float> pose;
};

// Reads slot i without changing it. Until the slot is overwritten or cleared, its pointers exist
// both in the table and in the snapshot.
WorldSlot TakeWorld(ZOR& z, int i, bool buffers) {
    WorldSlot s;
    s.obj = z.WorldObjects[i];
    s.smoothing = z.WorldSmoothing[i];
    s.visible = z.WorldVisible[i];
    s.shadows = z.WorldShadowsToggle[i];
    s.animated = z.WorldAnimated[i];
    s.method = z.WorldMethods[i];
    s.tree = z.WorldTrees[i];
    s.nbNodes = z.NbNodes[i];
    // A negative node count is taken as zero, which gives an empty list.
    s.nodes.assign(z.Nodes[i], z.Nodes[i] + (s.nbNodes > 0 ? s.nbNodes : 0));
    s.morph = buffers ? z.WorldMorphVB[i] : nullptr;
    s.bones = buffers ? z.WorldBonesVB[i] : nullptr;
    s.edges = buffers ? z.WorldEdgesVB[i] : nullptr;
    // The start placement is filled in only with an active keyframe record. PutWorld makes the
    // same test before it reads these fields.
    if (anim_class* a = Keys(z)) {
        const int n = a->frame + 1;
        s.startPosition = a->startPosition[i];
        s.startRotation = a->startRotation[i];
        if (a->positionKeys[i]) s.position.assign(a->positionKeys[i], a->positionKeys[i] + n);
        if (a->rotationKeys[i]) s.rotation.assign(a->rotationKeys[i], a->rotationKeys[i] + n);
        if (a->poseKeys[i]) s.pose.assign(a->poseKeys[i], a->poseKeys[i] + n);
    }
    return s;
}

// Overwrites slot i without freeing what stood there, so the old contents must already have been
// saved, moved or released by the caller.
void PutWorld(ZOR& z, int i, const WorldSlot& s, bool buffers) {
    z.WorldObjects[i] = s.obj;
    if (s.obj) s.obj->Modified = 1;
    z.WorldSmoothing[i] = s.smoothing;
    z.WorldVisible[i] = s.visible;
    z.WorldShadowsToggle[i] = s.shadows;
    z.WorldAnimated[i] = s.animated;
    z.WorldMethods[i] = s.method;
    z.WorldTrees[i] = s.tree;
    // The whole row is zeroed first, so that a shorter list leaves no pointers of the former
    // object behind it: 3 nodes written over 10 leave entries 3 to 9 null.
    memset(z.Nodes[i], 0, sizeof(z.Nodes[i]));
    z.NbNodes[i] = s.nbNodes;
    if (!s.nodes.empty()) memcpy(z.Nodes[i], s.nodes.data(), sizeof(CNode*) * s.nodes.size());
    if (buffers) {
        z.WorldMorphVB[i] = s.morph;
        z.WorldBonesVB[i] = s.bones;
        z.WorldEdgesVB[i] = s.edges;
    }
    if (anim_class* a = Keys(z)) {
        const int n = a->frame + 1;
        a->startPosition[i] = s.startPosition;
        a->startRotation[i] = s.startRotation;
        // The sizes match only when the source index had a track. Without one the vector is empty
        // while n is at least 2, and the values in this track stay as they are.
        if ((int)s.position.size() == n) CopyTrack(a->positionKeys[i], s.position.data(), n);
        if ((int)s.rotation.size() == n) CopyTrack(a->rotationKeys[i], s.rotation.data(), n);
        if ((int)s.pose.size() == n) CopyTrack(a->poseKeys[i], s.pose.data(), n);
    }
}

// Slot n after the last object moved down: empty (its node pointers now belong to n - 1).
void ClearWorld(ZOR& z, int n) {
    // Nothing is freed here, the pointers are only dropped. Visibility, shadows, animation, method
    // and the keyframe values are left as they were, until PutWorld fills the slot again.
    z.WorldObjects[n] = nullptr;
    z.WorldSmoothing[n] = 1;
    z.WorldTrees[n] = nullptr;
    z.WorldMorphVB[n] = z.WorldBonesVB[n] = z.WorldEdgesVB[n] = nullptr;
    memset(z.Nodes[n], 0, sizeof(z.Nodes[n]));
    z.NbNodes[n] = 0;
}

// Frees world object i and everything the scene holds for it (the count drops by one).
void FreeWorld(ZOR& z, int i) {
    // The hook, the links and the other per-index data are updated first, while count and tables
    // still describe the object. The gap at i stays open, so CompactWorld has to follow before
    // anything else uses the indices.
    if (WorldManageNavMeshWhenDeleted) WorldManageNavMeshWhenDeleted(i);
    z.UpdateLinksWorld(i);
    z.SRCleanWO(i);
    // This must come before the object's own mesh is deleted, because the shared-mesh test starts
    // from the object's Lod pointer.
    ReleaseSceneLod(z, z.WorldObjects[i]);
    DeleteSceneMesh(z.WorldObjects[i]);
    if (z.NbNodes[i] > 0) {
        // The node selection is dropped because the nodes it could refer to are deleted next.
        SELECTED_TEMP_NODE = -1;
        for (int k = 0; k < z.NbNodes[i] && k < 1024; k++) {
            delete z.Nodes[i][k];
            z.Nodes[i][k] = nullptr;
        }
        z.NbNodes[i] = 0;
    }
    DeleteSceneTree(z.WorldTrees[i]);
    z.NbWorldObjects--;
    z.FreePVS();  // the visibility tables describe the world objects as they were
}

// Slots k + 1 .. count move down by one (count already lowered); flags too when asked.
void CompactWorld(ZOR& z, int k, bool flags) {
    // FreeWorld has already lowered the count, so n is the index of the old last slot. With 5
    // objects and k = 1, n is 4: slots 2, 3 and 4 move to 1, 2 and 3, then slot 4 is cleared.
    const int n = z.NbWorldObjects;
    if (n <= 0) return;
    for (int j = k; j < n; j++) {
        PutWorld(z, j, TakeWorld(z, j + 1, true), true);
        // The flags have to travel with the objects when a selection is deleted, because the loop
        // in DeleteWorld tests index i again after the next object has moved into it.
        if (flags) WorldObjectSelected[j] = WorldObjectSelected[j + 1];
    }
    ClearWorld(z, n);
}

// ---------------------------------------------------------------------------- added slots

struct AddedSlot {
    // Works like WorldSlot for the added table: the pointers are borrowed and the vectors hold
    // copies of track values.
    CObject3D* obj;
    unsigned char shape, visible, shadows, animated;
    int method;
    AddedTransform* transforms[4];
    CVertexBuffer *edges, *vb, *edit;
    CVector startPosition, startRotation;
    // The vector track holds the values of rotationAddedKeys. The quaternion keys are a separate
    // track, and both are carried along.
    std::vector<CVector> position, vector;
    std::vector<CQuaternion> quaternion;
    std::vector<float> morph;
};

AddedSlot TakeAdded(ZOR& z, int i, bool buffers) {
    AddedSlot s;
    s.obj = z.AddedObjects[i];
    s.shape = z.AddedCollisionShape[i];
    s.visible = z.AddedVisible[i];
    s.shadows = z.AddedShadowsToggle[i];
    s.animated = z.AddedAnimated[i];
    s.method = z.AddedMethods[i];
    // The transforms follow the object even when the buffers stay behind, because they are copied
    // whatever the buffers argument says.
    for (int t = 0; t < 4; t++) s.transforms[t] = z.AddedTransforms[i][t];
    s.edges = buffers ? z.AddedEdgesVB[i] : nullptr;
    s.vb = buffers ? z.AddedVB[i] : nullptr;
    s.edit = buffers ? z.AddedEditVB[i] : nullptr;
    if (anim_class* a = Keys(z)) {
        const int n = a->frame + 1;
        s.startPosition = a->startPositionAdded[i];
        s.startRotation = a->startRotationAdded[i];
        if (a->positionAddedKeys[i]) s.position.assign(a->positionAddedKeys[i], a->positionAddedKeys[i] + n);
        if (a->rotationAddedKeys[i]) s.vector.assign(a->rotationAddedKeys[i], a->rotationAddedKeys[i] + n);
        if (a->quaternionAddedKeys[i])
            s.quaternion.assign(a->quaternionAddedKeys[i], a->quaternionAddedKeys[i] + n);
        if (a->morphKeys[i]) s.morph.assign(a->morphKeys[i], a->morphKeys[i] + n);
    }
    return s;
}

// Like PutWorld, this replaces the slot without freeing anything, and a track is written only when
// the snapshot holds exactly frame + 1 values.
void PutAdded(ZOR& z, int i, const AddedSlot& s, bool buffers) {
    z.AddedObjects[i] = s.obj;
    if (s.obj) s.obj->Modified = 1;
    z.AddedCollisionShape[i] = s.shape;
    z.AddedVisible[i] = s.visible;
    z.AddedShadowsToggle[i] = s.shadows;
    z.AddedAnimated[i] = s.animated;
    z.AddedMethods[i] = s.method;
    for (int t = 0; t < 4; t++) z.AddedTransforms[i][t] = s.transforms[t];
    if (buffers) {
        z.AddedEdgesVB[i] = s.edges;
        z.AddedVB[i] = s.vb;
        z.AddedEditVB[i] = s.edit;
    }
    if (anim_class* a = Keys(z)) {
        const int n = a->frame + 1;
        a->startPositionAdded[i] = s.startPosition;
        a->startRotationAdded[i] = s.startRotation;
        if ((int)s.position.size() == n) CopyTrack(a->positionAddedKeys[i], s.position.data(), n);
        if ((int)s.vector.size() == n) CopyTrack(a->rotationAddedKeys[i], s.vector.data(), n);
        if ((int)s.quaternion.size() == n) CopyTrack(a->quaternionAddedKeys[i], s.quaternion.data(), n);
        if ((int)s.morph.size() == n) CopyTrack(a->morphKeys[i], s.morph.data(), n);
    }
}

// The links are renumbered once in either case; the last argument only decides whether that
// happens before or after the buffers are cleaned. Single deletions pass false, the deletion of a
// selection passes true. CompactAdded has to follow to close the gap.
void FreeAdded(ZOR& z, int i, bool linksAfterBuffers) {
    DeleteAllReferentsOntheFly();
    if (AddedManageNavMeshWhenDeleted) AddedManageNavMeshWhenDeleted(i);
    if (!linksAfterBuffers) z.UpdateLinks(i);
    // A buffer another added object shares stays with it (only this entry is cleared).
    z.CleanAdded(i);
    z.CleanAddedEdgesDG(i);
    z.SRCleanWOAdded(i);
    if (linksAfterBuffers) z.UpdateLinks(i);
    // Taken by reference, so that each table entry is null once its transform is deleted.
    for (AddedTransform*& t : z.AddedTransforms[i]) {
        delete t;
        t = nullptr;
    }
    ReleaseSceneLod(z, z.AddedObjects[i]);
    DeleteSceneMesh(z.AddedObjects[i]);
    z.NbAddedObjects--;
}

// After added objects changed places (map: old index to new, -1 for a deleted object), what names
// an added object by its index follows it: the impostor sources of the placeholders and the
// owners of the scene's virtual-object rows (a row whose object went is deleted).
template <class Map>
void RenumberAdded(ZOR& z, int count, Map map) {
    // The map is applied once to each object, wherever it stands, so this can run before or after
    // the slots move. What matters is that count covers each occupied slot at that moment.
    for (int j = 0; j < count; j++) {
        CObject3D* o = z.AddedObjects[j];
        if (o && o->ImpostorIndex >= 0) o->ImpostorIndex = map(o->ImpostorIndex);
    }
    // Rows are visited from the end, so that deleting one does not disturb the indices of those
    // still to come.
    for (int r = nbOnTheFlyObjects - 1; r >= 0; r--) {
        VirtualObject& v = OnTheFlyObjects[r];
        // Rows of other owners and rows without an object index are passed over, so the deletion
        // below only meets rows whose object has just gone.
        if (v.Owner != &z || v.OwnerIndex < 0) continue;
        v.OwnerIndex = map(v.OwnerIndex);
        if (v.OwnerIndex < 0) DeleteVirtualObject(r);
    }
}

void CompactAdded(ZOR& z, int k, bool flags) {
    const int n = z.NbAddedObjects;
    // The slots have not moved yet, hence n + 1. With k = 2 the map gives 1 for 1, -1 for 2 and 2
    // for 3. It runs before the return below, so that the virtual-object rows of the very last
    // added object are removed too.
    RenumberAdded(z, n + 1, [k](int i) { return i == k ? -1 : i > k ? i - 1 : i; });
    if (n <= 0) return;
    for (int j = k; j < n; j++) {
        PutAdded(z, j, TakeAdded(z, j + 1, true), true);
        if (flags) WorldObjectSelected[j] = WorldObjectSelected[j + 1];
    }
    const int c = z.CurrentWorldObject;
    if (c >= 0 && c < SCENE_OBJECTS && z.AddedObjects[c]) z.AddedObjects[c]->Modified = 1;
    z.AddedObjects[n] = nullptr;
    for (AddedTransform*& t : z.AddedTransforms[n]) t = nullptr;
    z.AddedEdgesVB[n] = z.AddedVB[n] = z.AddedEditVB[n] = nullptr;
}

float Distance(const CVector& a, const CVector& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// The nearest candidate to the position p (strictly nearer wins, from 1e7), or -1.
int Nearest(CObject3D** table, int count, const CVector& p, int skip) {
    // Objects at a distance of 1e7 or more are not found, and of two equally near ones the lower
    // index wins. A skip of -1 leaves nothing out.
    float best = 1e7f;
    int found = -1;
    for (int j = 0; j < count; j++) {
        if (j == skip || !table[j]) continue;
        float d = Distance(table[j]->Coo, p);
        if (d < best) {
            best = d;
            found = j;
        }
    }
    return found;
}

void ClampWorldSelection(ZOR& z) {
    // With an empty table the limit is -1, so both selections end as -1, which means no object.
    if (z.CurrentWorldObject >= z.NbWorldObjects) z.CurrentWorldObject = z.NbWorldObjects - 1;
    if (z.SecondSelectedObject >= z.NbWorldObjects) z.SecondSelectedObject = z.NbWorldObjects - 1;
}

void ResetEditorSelection() {
    TOGGLE_SELECTION = 0;
    BIDULE_SELECTED = 0;
    if (SendMessage) SendMessage(1, 12, 40179, 1);
    SELECT_OBJECT = PREVIOUS_CLICK = SELECTION = ENTERMOVING = 0;
}

// The new index of the object at index i after object a moved to index t.
int MovedIndex(int i, int a, int t) {
    // Moving a = 1 to t = 3 gives 1 to 3, 2 to 1 and 3 to 2; moving a = 3 to t = 1 gives 3 to 1, 1
    // to 2 and 2 to 3. Indices outside the range between a and t stay.
    if (i == a) return t;
    if (a < t && i > a && i <= t) return i - 1;
    if (t < a && i >= t && i < a) return i + 1;
    return i;
}

// A move of object a to index t renumbers the links of its kind as the slots moved, so that every
// link keeps naming the same objects.
void RemapLinks(ZOR& z, bool world, int a, int t) {
    auto map = [a, t](int i) { return MovedIndex(i, a, t); };
    for (int r = 0; r < z.NbLinks; r++) {
        LinkRecord& l = z.Links[r];
        // World and added links share one array but index different tables, so records of the
        // other kind must not be renumbered. WorldLink is reduced to true or false before the
        // comparison.
        if ((l.WorldLink != 0) != world) continue;
        l.Parent = (int16_t)map(l.Parent);
        for (int k = 0; k < l.NbChildren; k++) l.Children[k] = (int16_t)map(l.Children[k]);
    }
}

// Links naming objects of the kind at index `from` or above name them one index up.
void ShiftLinksUp(ZOR& z, bool world, int from) {
    // With from = 2, index 1 stays, 2 becomes 3 and 3 becomes 4, which matches the upward shift of
    // the slots in an insertion.
    auto map = [from](int i) { return i >= from ? i + 1 : i; };
    for (int r = 0; r < z.NbLinks; r++) {
        LinkRecord& l = z.Links[r];
        if ((l.WorldLink != 0) != world) continue;
        l.Parent = (int16_t)map(l.Parent);
        for (int k = 0; k < l.NbChildren; k++) l.Children[k] = (int16_t)map(l.Children[k]);
    }
}

}  // namespace

// ---------------------------------------------------------------------------- world objects

void DeleteWorldSelected() {
    ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    if (i < 0 || i >= z.NbWorldObjects || !z.WorldObjects[i]) return;
    // The search comes before the deletion, because it needs the position stored in the object
    // that is about to go.
    int sel = Nearest(z.WorldObjects, z.NbWorldObjects, z.WorldObjects[i]->Coo, -1);
    if (sel > i) sel--;
    FreeWorld(z, i);
    CompactWorld(z, i, false);
    z.CurrentWorldObject = sel;
    if (sel >= 0 && sel < z.NbWorldObjects && z.WorldObjects[sel]) z.WorldObjects[sel]->Modified = 1;
    ClampWorldSelection(z);
}

void DeleteWorldbyNum(int n) {
    ZOR& z = Scene;
    if (n < 0 || n >= z.NbWorldObjects) return;
    const int last = z.NbWorldObjects - 1;
    for (int* s : {&z.CurrentWorldObject, &z.SecondSelectedObject})
        if (*s > n) *s = *s == last ? n : *s - 1;
    FreeWorld(z, n);
    CompactWorld(z, n, false);
    if (n < z.NbWorldObjects && z.WorldObjects[n]) z.WorldObjects[n]->Modified = 1;
    ClampWorldSelection(z);
}

void DeleteFacelessWorldObjects() {
    for (int i = 0; i < Scene.NbWorldObjects;) {
        const CObject3D* o = Scene.WorldObjects[i];
        // The index advances only when nothing was deleted, since a deletion brings the next
        // object down to i. Null entries are kept and passed over.
        if (o && o->nFaces == 0) DeleteWorldbyNum(i);
        else i++;
    }
}

void DeleteWorld() {
    ZOR& z = Scene;
    if (!TOGGLE_SELECTION) {
        DeleteWorldSelected();
        CALC_METABALLS = 1;
        return;
    }
    // As the table closes up after each deletion, i stays where it is and is tested again with the
    // flag of the object that has moved into it.
    for (int i = 0; i < z.NbWorldObjects;) {
        if (WorldObjectSelected[i]) {
            // Cleared by hand because for the last slot no later flag is copied over this one.
            WorldObjectSelected[i] = 0;
            FreeWorld(z, i);
            CompactWorld(z, i, true);
        } else {
            i++;
        }
    }
    ResetEditorSelection();
    if (z.NbWorldObjects > 0) {
        memset(WorldObjectSelected, 0, sizeof(int) * (size_t)z.NbWorldObjects);
        ClampWorldSelection(z);
    } else {
        TOGGLE_ADDED = 0;
        z.CurrentWorldObject = z.SecondSelectedObject = 0;
    }
    CALC_METABALLS = 1;
}

// ---------------------------------------------------------------------------- added objects

void DeleteAddedSelected() {
    ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    if (i < 0 || i >= z.NbAddedObjects || !z.AddedObjects[i]) return;
    int sel = -1;
    // With TOGGLE_ADDED set, the search runs over the added objects and leaves out the one being
    // deleted; otherwise it runs over the world objects.
    if (TOGGLE_ADDED) sel = Nearest(z.AddedObjects, z.NbAddedObjects, z.AddedObjects[i]->Coo, i);
    else sel = Nearest(z.WorldObjects, z.NbWorldObjects, z.AddedObjects[i]->Coo, -1);
    // Only added indices shift in this deletion, so a world index is left alone. Deleting i = 2
    // with sel = 5 makes sel 4.
    if (TOGGLE_ADDED && sel > i) sel--;
    // Read now, because FreeAdded lowers the count.
    const bool only = z.NbAddedObjects == 1;
    FreeAdded(z, i, false);
    CompactAdded(z, i, false);
    z.CurrentWorldObject = sel < z.NbAddedObjects ? sel : 0;
    if (z.CurrentWorldObject >= 0 && z.AddedObjects[z.CurrentWorldObject])
        z.AddedObjects[z.CurrentWorldObject]->Modified = 1;
    if (only) TOGGLE_ADDED = 0;
}

void DeleteAddedbyNum(int n) {
    ZOR& z = Scene;
    if (n < 0 || n >= z.NbAddedObjects) return;
    const bool only = z.NbAddedObjects == 1;
    FreeAdded(z, n, false);
    CompactAdded(z, n, false);
    if (z.CurrentWorldObject >= z.NbAddedObjects) z.CurrentWorldObject = 0;
    if (only) {
        TOGGLE_ADDED = 0;
        if (z.CurrentWorldObject >= 0) z.CurrentWorldObject = 0;
    }
}

void DeleteAdded() {
    ZOR& z = Scene;
    if (!TOGGLE_SELECTION) {
        DeleteAddedSelected();
        return;
    }
    for (int i = 0; i < z.NbAddedObjects;) {
        if (WorldObjectSelected[i]) {
            WorldObjectSelected[i] = 0;
            // Here the links are updated after the buffers are cleaned, unlike in the single
            // deletions. The flags then move with the slots, as in DeleteWorld.
            FreeAdded(z, i, true);
            CompactAdded(z, i, true);
        } else {
            i++;
        }
    }
    ResetEditorSelection();
    if (z.NbAddedObjects > 0) {
        memset(WorldObjectSelected, 0, sizeof(int) * (size_t)z.NbAddedObjects);
        if (z.CurrentWorldObject >= z.NbAddedObjects) z.CurrentWorldObject = z.NbAddedObjects - 1;
        if (z.SecondSelectedObject >= z.NbAddedObjects) z.SecondSelectedObject = z.NbAddedObjects - 1;
    } else {
        TOGGLE_ADDED = 0;
        z.CurrentWorldObject = z.SecondSelectedObject = 0;
    }
}

void DeleteAmpoules() {
    C3DAPIBASE* r = Scene.RenderDevice;
    if (!r) return;
    const int n = r->NumberOfLights;
    // The upper limit on n keeps n - 1 inside the light table, and an empty table fails the
    // selection test.
    if (SelectedLight < 0 || SelectedLight >= n || n > NUMBER_OF_LIGHTS) return;
    // The last light fills the hole, so the order changes: with 5 lights and number 1 selected,
    // light 4 becomes light 1.
    r->Lights[SelectedLight] = r->Lights[n - 1];
    r->NumberOfLights = n - 1;
    // The count is stored in both the device and the scene, and the two have to agree.
    Scene.NbLights = n - 1;
}

// ---------------------------------------------------------------------------- plants

int VegetalCloser(CVector p) {
    ZOR& z = Scene;
    const int n = z.NbVegetals < SCENE_OBJECTS ? z.NbVegetals : SCENE_OBJECTS;
    // -1 when no plant qualifies: 0 would name a plant that is not there.
    int best = -1;
    float d = 1e7f;
    for (int k = 0; k < n; k++) {
        CVegetal* first = z.Vegetals[k][0];
        // Without the position hook no plant can be measured, and the result is -1. The first
        // plant of each pair stands for the whole placement.
        if (!first || !VEGETAL_POSITION) continue;
        const CVector& q = *VEGETAL_POSITION(first);
        const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
        const float e = sqrtf(dx * dx + dy * dy + dz * dz);
        if (e < d) {
            d = e;
            best = k;
        }
    }
    return best;
}

namespace {

// The two plants use the same meshes or vertex buffers.
bool SharesMeshes(const CVegetal* a, const CVegetal* b) {
    // Null entries are not compared as equal, so two plants that both lack a level do not count as
    // sharing it.
    for (int l = 0; l < VEGETAL_LEVELS; l++)
        if ((a->Levels[l] && a->Levels[l] == b->Levels[l]) || (a->Buffers[l] && a->Buffers[l] == b->Buffers[l]))
            return true;
    return false;
}

}  // namespace

void DeleteVegetal() {
    ZOR& z = Scene;
    const int n = z.NbVegetals < SCENE_OBJECTS ? z.NbVegetals : SCENE_OBJECTS;
    const int sel = z.CurrentWorldObject;
    if (sel < 0 || sel >= n) return;
    // The hooks are tested before any change, so that a placement is not left half deleted.
    if (!VEGETAL_POSITION || !VEGETAL_CLONE_FLAG || !VEGETAL_ISCLONE || !VEGETAL_DELETE || !VEGETAL_RELEASE) {
        fprintf(stderr, "scene: deleting a plant needs the plant generator, which is not linked\n");
        abort();
    }
    CVegetal* first = z.Vegetals[sel][0];
    CVegetal* second = z.Vegetals[sel][1];
    CVector at;
    at.Init(0, 0, 0);
    // The position is copied now, as the plant is gone when the next selection is searched for at
    // the end. Without a first plant the origin is used.
    if (first) at = *VEGETAL_POSITION(first);
    // A clone of this plant (at any index: placements move when one is deleted) takes its meshes
    // over, so that they stay drawn and are freed once, with the last plant that uses them.
    int heir = -1;
    // Only a plant that is not itself a clone looks for an heir, and the search stops at the first
    // match. A candidate has to be flagged as a clone, be recognised as one at the two plant
    // sizes, and really share a mesh or buffer.
    if (first && !VEGETAL_CLONE_FLAG(first))
        for (int j = 0; j < n && heir < 0; j++) {
            CVegetal* other = z.Vegetals[j][0];
            if (j != sel && other && VEGETAL_CLONE_FLAG(other) &&
                VEGETAL_ISCLONE(first, VegetalPlantSize(z, sel), other, VegetalPlantSize(z, j)) &&
                SharesMeshes(first, other))
                heir = j;
        }
    if (heir >= 0) {
        // Both plants of the heir lose their clone mark, so that the placement counts as an
        // original from now on.
        for (int k = 0; k < 2; k++)
            if (z.Vegetals[heir][k]) z.Vegetals[heir][k]->Clone = 0;
        // Params is reached through first, so it has to be deleted before the plant is.
        delete first->Params;
        for (CVegetal* plant : {first, second})
            if (plant) VEGETAL_DELETE(plant);
    } else {
        for (CVegetal* plant : {first, second})
            if (plant) VEGETAL_RELEASE(plant, plant == first);
    }
    // Records are released with free, so they must come from malloc or its relatives.
    free(z.VegetalRecords[sel]);
    const int last = n - 1;
    // The last placement fills the hole and is cleared afterwards. The order matters when sel is
    // itself the last: it is copied onto itself and then emptied. With 4 placements and sel = 1,
    // placement 3 becomes placement 1.
    z.Vegetals[sel][0] = z.Vegetals[last][0];
    z.Vegetals[sel][1] = z.Vegetals[last][1];
    z.VegetalRecords[sel] = z.VegetalRecords[last];
    z.Vegetals[last][0] = z.Vegetals[last][1] = nullptr;
    z.VegetalRecords[last] = nullptr;
    z.NbVegetals = last;
    if (last == 0) {
        TOGGLE_GREEN = 0;
        BIDULE_SELECTED = 0;
        if (SendMessage) SendMessage(1, 12, 40204, 1);
    }
    // Searched after the tables are closed, so the index is valid as it stands; it is -1 when no
    // plant is left.
    z.CurrentWorldObject = VegetalCloser(at);
}

// ---------------------------------------------------------------------------- moves

void MoveWorldTo(int a, int b) {
    ZOR& z = Scene;
    const int count = z.NbWorldObjects;
    if (a < 0 || a >= count) return;
    // A target past the end means the last slot, while a negative one is refused below.
    const int t = b < count ? b : count - 1;
    if (t < 0 || t == a) return;
    // Slot a is the first to be overwritten, so its contents are saved before the shift and put
    // down at t afterwards.
    WorldSlot saved = TakeWorld(z, a, false);
    z.CurrentWorldObject = t;
    // The walk starts at a and goes towards t, so that each slot is read before it is overwritten.
    // With a = 3 and t = 1, slot 2 goes to 3, slot 1 goes to 2, and the saved object lands in 1.
    if (t < a)
        for (int j = a; j > t; j--) PutWorld(z, j, TakeWorld(z, j - 1, false), false);
    else
        for (int j = a; j < t; j++) PutWorld(z, j, TakeWorld(z, j + 1, false), false);
    PutWorld(z, t, saved, false);
    RemapLinks(z, true, a, t);
    // The vertex buffers kept their index while objects changed places, so a buffer may now stand
    // beside another object. All world objects are flagged, including those outside the moved
    // range.
    for (int j = 0; j < count; j++)
        if (z.WorldObjects[j]) z.WorldObjects[j]->Modified = 1;
}

void MoveAddedTo(int a, int b) {
    ZOR& z = Scene;
    const int count = z.NbAddedObjects;
    if (a < 0 || a >= count) return;
    const int t = b < count ? b : count - 1;
    if (t < 0 || t == a) return;
    AddedSlot saved = TakeAdded(z, a, false);
    z.CurrentWorldObject = t;
    if (t < a)
        for (int j = a; j > t; j--) PutAdded(z, j, TakeAdded(z, j - 1, false), false);
    else
        for (int j = a; j < t; j++) PutAdded(z, j, TakeAdded(z, j + 1, false), false);
    PutAdded(z, t, saved, false);
    RemapLinks(z, false, a, t);
    // Impostor sources and virtual-object rows use the same MovedIndex mapping as the links, so
    // all three keep naming the same objects.
    RenumberAdded(z, count, [a, t](int i) { return MovedIndex(i, a, t); });
    for (int j = 0; j < count; j++)
        if (z.AddedObjects[j]) z.AddedObjects[j]->Modified = 1;
}

// ---------------------------------------------------------------------------- insertions

bool InsertWorldAt(int n) {
    ZOR& z = Scene;
    const int count = z.NbWorldObjects;
    // Here n equal to count is allowed and opens a slot at the end. A full table is refused before
    // anything moves.
    if (n < 0 || n > count || count >= SCENE_OBJECTS) return false;
    // Goes from the top down so that no slot is lost: with count = 3 and n = 1, slot 2 goes to 3
    // and then slot 1 goes to 2.
    for (int j = count; j > n; j--) PutWorld(z, j, TakeWorld(z, j - 1, true), true);
    // Slot n still repeats the pointers that moved to n + 1. Once cleared it holds no object, and
    // the caller has to fill it.
    ClearWorld(z, n);
    z.NbWorldObjects = count + 1;
    ShiftLinksUp(z, true, n);
    z.FreePVS();  // the visibility tables describe the world objects as they were
    return true;
}

bool InsertAddedAt(int n) {
    ZOR& z = Scene;
    const int count = z.NbAddedObjects;
    if (n < 0 || n > count || count >= SCENE_OBJECTS) return false;
    for (int j = count; j > n; j--) PutAdded(z, j, TakeAdded(z, j - 1, true), true);
    // Only the pointers are dropped, as they now belong to slot n + 1. The collision shape, flags
    // and method stay until the caller sets them.
    z.AddedObjects[n] = nullptr;
    for (AddedTransform*& t : z.AddedTransforms[n]) t = nullptr;
    z.AddedEdgesVB[n] = z.AddedVB[n] = z.AddedEditVB[n] = nullptr;
    z.NbAddedObjects = count + 1;
    ShiftLinksUp(z, false, n);
    // The count has already grown, so count + 1 takes in the object that moved into the new last
    // slot.
    RenumberAdded(z, count + 1, [n](int i) { return i >= n ? i + 1 : i; });
    return true;
}

// ---------------------------------------------------------------------------- conversions

namespace {

// An added slot for object o: collision byte 0, shown, no buffers or transforms, and, when the
// keyframe record has frames, a track holding o's placement at every key.
AddedSlot NewAddedSlot(ZOR& z, CObject3D* o) {
    // Zero initialisation gives the null buffers and transforms as well as method 0 and shadows 0,
    // which are not set below.
    AddedSlot s{};
    s.obj = o;
    s.shape = 0;
    s.visible = 1;
    s.animated = 1;
    s.startPosition = o->Coo;
    s.startRotation = o->Rot;
    if (anim_class* a = Keys(z)) {
        // The vectors need exactly frame + 1 values, or PutAdded would skip them and leave the
        // former values in the track.
        const size_t n = (size_t)a->frame + 1;
        CQuaternion id;
        id.Id();
        s.position.assign(n, o->Coo);
        s.vector.assign(n, o->Rot);
        s.quaternion.assign(n, id);
        s.morph.assign(n, 0.0f);
    }
    return s;
}

// The world counterpart of NewAddedSlot: no tree, nodes or buffers, and constant position and
// rotation tracks with a pose value of 0 at each key.
WorldSlot NewWorldSlot(ZOR& z, CObject3D* o) {
    WorldSlot s{};
    s.obj = o;
    s.smoothing = 1;
    s.visible = 1;
    s.animated = 1;
    s.startPosition = o->Coo;
    s.startRotation = o->Rot;
    if (anim_class* a = Keys(z)) {
        const size_t n = (size_t)a->frame + 1;
        s.position.assign(n, o->Coo);
        s.rotation.assign(n, o->Rot);
        s.pose.assign(n, 0.0f);
    }
    return s;
}

// What the scene holds for world object i but the object itself: links, navigation entries,
// buffers, bone nodes and tree. Called from the highest index down, so that each renumbering of
// the links counts the removals above it.
void ReleaseWorldSlot(ZOR& z, int i) {
    // Unlike FreeWorld this keeps the object, its Lod and the object count, because the object
    // lives on in the other table. The caller closes the gap.
    if (WorldManageNavMeshWhenDeleted) WorldManageNavMeshWhenDeleted(i);
    z.UpdateLinksWorld(i);
    z.SRCleanWO(i);
    if (z.NbNodes[i] > 0) {
        SELECTED_TEMP_NODE = -1;
        for (int k = 0; k < z.NbNodes[i] && k < 1024; k++) {
            delete z.Nodes[i][k];
            z.Nodes[i][k] = nullptr;
        }
        z.NbNodes[i] = 0;
    }
    DeleteSceneTree(z.WorldTrees[i]);
}

// Does not call DeleteAllReferentsOntheFly as FreeAdded does; ConvertAddedToWorld calls it once
// before its loop.
void ReleaseAddedSlot(ZOR& z, int i) {
    if (AddedManageNavMeshWhenDeleted) AddedManageNavMeshWhenDeleted(i);
    z.UpdateLinks(i);
    z.CleanAdded(i);
    z.CleanAddedEdgesDG(i);
    z.SRCleanWOAdded(i);
    for (AddedTransform*& t : z.AddedTransforms[i]) {
        delete t;
        t = nullptr;
    }
}

}  // namespace

// Returns the number of objects converted. The caller's chosen array needs an entry for each world
// object, and moved needs room for each object taken out.
int ConvertWorldToAddedFirst(const unsigned char* chosen, CObject3D** moved) {
    ZOR& z = Scene;
    const int n = z.NbWorldObjects < SCENE_OBJECTS ? z.NbWorldObjects : SCENE_OBJECTS;
    int k = 0;
    for (int i = 0; i < n; i++) k += chosen[i] && z.WorldObjects[i];
    // Room is checked before any change, so a result of 0 leaves both tables as they were.
    if (k == 0 || z.NbAddedObjects + k > SCENE_OBJECTS) return 0;
    for (int i = n - 1; i >= 0; i--)
        if (chosen[i] && z.WorldObjects[i]) ReleaseWorldSlot(z, i);
    // The world slots close up in order; the chosen objects are taken out in order.
    int kept = 0, taken = 0;
    // Since kept is never above i, each slot is read before it is overwritten. With 4 objects and
    // 1 and 3 chosen, slots 0 and 2 become 0 and 1, moved receives the old 1 and 3, and slots 2
    // and 3 are cleared.
    for (int i = 0; i < n; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (chosen[i] && o) {
            moved[taken++] = o;
            continue;
        }
        if (kept != i) PutWorld(z, kept, TakeWorld(z, i, true), true);
        kept++;
    }
    for (int i = kept; i < n; i++) ClearWorld(z, i);
    z.NbWorldObjects = kept;
    z.FreePVS();
    // The added objects move up k places with everything the scene holds for them.
    const int count = z.NbAddedObjects;
    // Runs from the last slot down, so that a shift by k does not overwrite slots still to be
    // read.
    for (int j = count - 1; j >= 0; j--) PutAdded(z, j + k, TakeAdded(z, j, true), true);
    for (int r = 0; r < z.NbLinks; r++) {
        LinkRecord& l = z.Links[r];
        if (l.WorldLink != 0) continue;
        l.Parent = (int16_t)(l.Parent + k);
        for (int c = 0; c < l.NbChildren; c++) l.Children[c] = (int16_t)(l.Children[c] + k);
    }
    for (int j = 0; j < k; j++) {
        z.AddedObjects[j] = nullptr;
        for (AddedTransform*& t : z.AddedTransforms[j]) t = nullptr;
        z.AddedEdgesVB[j] = z.AddedVB[j] = z.AddedEditVB[j] = nullptr;
    }
    // Done while the first k slots are still null, so the converted objects' own ImpostorIndex
    // values are not shifted with the rest.
    RenumberAdded(z, count + k, [k](int i) { return i + k; });
    for (int j = 0; j < k; j++) PutAdded(z, j, NewAddedSlot(z, moved[j]), true);
    z.NbAddedObjects = count + k;
    return k;
}

int ConvertAddedToWorld(const unsigned char* chosen, CObject3D** moved) {
    ZOR& z = Scene;
    const int n = z.NbAddedObjects < SCENE_OBJECTS ? z.NbAddedObjects : SCENE_OBJECTS;
    int k = 0;
    for (int i = 0; i < n; i++) k += chosen[i] && z.AddedObjects[i];
    if (k == 0 || z.NbWorldObjects + k > SCENE_OBJECTS) return 0;
    DeleteAllReferentsOntheFly();
    for (int i = n - 1; i >= 0; i--)
        if (chosen[i] && z.AddedObjects[i]) ReleaseAddedSlot(z, i);
    // Chosen objects keep -1 and the others receive their new index: with 4 objects and 1 chosen,
    // the map is 0, -1, 1, 2.
    std::vector<int> map((size_t)n, -1);
    int kept = 0, taken = 0;
    for (int i = 0; i < n; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (chosen[i] && o) {
            moved[taken++] = o;
            continue;
        }
        map[(size_t)i] = kept;
        if (kept != i) PutAdded(z, kept, TakeAdded(z, i, true), true);
        kept++;
    }
    for (int i = kept; i < n; i++) {
        z.AddedObjects[i] = nullptr;
        for (AddedTransform*& t : z.AddedTransforms[i]) t = nullptr;
        z.AddedEdgesVB[i] = z.AddedVB[i] = z.AddedEditVB[i] = nullptr;
    }
    z.NbAddedObjects = kept;
    // The converted objects have left the added table, so RenumberAdded no longer reaches them and
    // their impostor source is reset here.
    for (int j = 0; j < taken; j++) moved[j]->ImpostorIndex = -1;
    // Impostor sources that named a converted object become -1, and its virtual-object rows are
    // deleted.
    RenumberAdded(z, kept, [&map, n](int i) { return i >= 0 && i < n ? map[(size_t)i] : -1; });
    const int w = z.NbWorldObjects;
    // The objects are appended after the existing world objects, so world indices and world links
    // need no renumbering. The count is raised once the slots are filled.
    for (int j = 0; j < k; j++) {
        ClearWorld(z, w + j);
        PutWorld(z, w + j, NewWorldSlot(z, moved[j]), true);
    }
    z.NbWorldObjects = w + k;
    z.FreePVS();
    return k;
}
