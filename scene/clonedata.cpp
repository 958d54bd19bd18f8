// Placement and clones of secondary scenes that share one scene object: each secondary scene
// keeps its own copy and exchanges it with the scene object around every use. A saved clone is a
// whole InfoClone record in memory (made by pushDataClones only).
#include "animation/bones/animclass.h"
#include "animation/bones/tree.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <cstring>

namespace {

// The saved-clone array of a record, made with every entry empty.
void MakeSavedClones(SecondaryScene* s) { s->SavedClones = new char*[SCENE_CLONES](); }

// A saved clone: the record, then the count of pivot matrices its Pivots copy holds.
constexpr size_t SAVED_BYTES = sizeof(InfoClone) + sizeof(int32_t);

int32_t savedPivotCount(const char* saved) {
    int32_t n;
    memcpy(&n, saved + sizeof(InfoClone), sizeof n);
    return n;
}

CMatrix* copyPivots(const CMatrix* from, int n) {
    if (!from || n <= 0) return nullptr;
    CMatrix* to = new CMatrix[(size_t)n];
    for (int k = 0; k < n; k++) to[k] = from[k];
    return to;
}

// The pivot matrices a clone record holds: one per entry of its world object's tree.
int pivotCount(ZOR* z, const InfoClone& c) {
    if (!c.Pivots || c.WO < 0 || c.WO >= z->NbWorldObjects || c.WO >= SCENE_OBJECTS) return 0;
    CTree* t = z->WorldTrees ? z->WorldTrees[c.WO] : nullptr;
    int count = 0;
    if (t && t->Root) t->GetNbEntries(t->Root, &count);
    return count;
}

}  // namespace

void FreeSavedClone(char* saved) {
    if (!saved) return;
    InfoClone c;
    memcpy(static_cast<void*>(&c), saved, sizeof(InfoClone));
    delete[] c.Pivots;
    delete[] saved;
}

void popDataClones(SecondaryScene* s) {
    if (!s || !s->Scene) return;
    ZOR* z = s->Scene;
    z->SceneBaseRotation = s->BaseRotation;
    z->SceneBaseTranslation = s->BaseTranslation;
    z->SceneBaseMatrix = s->BaseMatrix;
    if (!s->Duplicated) return;
    if (!s->SavedClones) {
        // The first pop leaves the scene object's clones for the next push to take over.
        MakeSavedClones(s);
        return;
    }
    const int count = s->SavedCloneCount < 0 ? 0 : s->SavedCloneCount > SCENE_CLONES ? SCENE_CLONES : s->SavedCloneCount;
    z->NbClones = count;
    for (int i = 0; i < count; i++) {
        const char* saved = s->SavedClones[i];
        if (!saved) {
            if (i < z->ClonesPrepared) z->Clones[i].WO = -1;
            else z->resetClone(i);
            continue;
        }
        InfoClone c;
        memcpy(static_cast<void*>(&c), saved, sizeof(InfoClone));
        if (c.WO < 0) continue;
        if (i >= z->ClonesPrepared) z->ClonesPrepared = i + 1;
        // The scene record's own pivots give way to a copy of the saved ones. Its physics body
        // stays: the record owns it, and a saved pointer would outlive a reset's free.
        CPhysicObject* body = z->Clones[i].Physics;
        delete[] z->Clones[i].Pivots;
        memcpy(static_cast<void*>(&z->Clones[i]), saved, sizeof(InfoClone));
        z->Clones[i].Pivots = copyPivots(c.Pivots, savedPivotCount(saved));
        z->Clones[i].Physics = body;
    }
}

void pushDataClones(SecondaryScene* s) {
    if (!s || !s->Scene) return;
    ZOR* z = s->Scene;
    s->BaseRotation = z->SceneBaseRotation;
    s->BaseTranslation = z->SceneBaseTranslation;
    s->BaseMatrix = z->SceneBaseMatrix;
    if (!s->Duplicated) return;
    // A push before any pop (a script can bring it about) has no array yet: make it, then save.
    if (!s->SavedClones) MakeSavedClones(s);
    const int count = z->NbClones < 0 ? 0 : z->NbClones > SCENE_CLONES ? SCENE_CLONES : z->NbClones;
    s->SavedCloneCount = count;
    for (int i = 0; i < count; i++) {
        FreeSavedClone(s->SavedClones[i]);
        s->SavedClones[i] = nullptr;
        if (i < z->ClonesPrepared && z->Clones[i].WO >= 0) {
            const InfoClone& c = z->Clones[i];
            char* copy = new char[SAVED_BYTES]();
            const int32_t n = pivotCount(z, c);
            InfoClone kept = c;
            kept.Pivots = copyPivots(c.Pivots, n);
            kept.Physics = nullptr;  // the body stays the scene record's alone
            memcpy(copy, static_cast<const void*>(&kept), sizeof(InfoClone));
            memcpy(copy + sizeof(InfoClone), &n, sizeof n);
            s->SavedClones[i] = copy;
        }
    }
}

anim_class* copyAnim(anim_class* to, anim_class* from) {
    if (!to || !from || to == from) return to;
    // Plain data: the tracks are pointers, shared after the copy, never duplicated.
    memcpy(static_cast<void*>(to), static_cast<const void*>(from), sizeof(anim_class));
    return to;
}
