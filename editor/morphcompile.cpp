// Command 269: world objects of one topology compiled into one morphing object.
#include "editor/morphcompile.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "editor/globals.h"
#include "editor/init.h"
#include "editor/macrolog.h"
#include "editor/meshediting.h"
#include "editor/messages.h"
#include "editor/undo.h"
#include "mesh/object3d.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

char* MorphKeyNames(int keys)
{
    // A negative count is taken as 0 and still gives a zeroed block.
    if (keys < 0) keys = 0;
    // Every key past the block still reads one (empty) name inside it.
    char* block = (char*)std::calloc((size_t)MORPH_NAMES_BLOCK + (size_t)keys + 1, 1);
    if (!block) return nullptr;
    int used = 0, k = 0;
    for (; k < keys; k++) {
        char name[16];
        const int n = std::snprintf(name, sizeof name, "KEY%d", k);
        // KEY0 to KEY9 take 5 bytes each, KEY10 to KEY99 6 and later ones 7. That makes 50 + 540 =
        // 590 bytes, then 62 more names end exactly at 1024, so KEY161 is the last one written.
        if (used + n + 1 > MORPH_NAMES_BLOCK) break;  // the last whole name ends the list
        // The terminator is not copied: the zeroed block already holds it.
        std::memcpy(block + used, name, (size_t)n);
        used += n + 1;
    }
    return block;
}

CObject3D* CompileMorphObject(CObject3D* base, CObject3D* const* objects, int count, int from)
{
    if (!base || count < 1 || count > MORPH_KEYS_MAX) return nullptr;
    const int nv = base->nVertices;
    std::vector<float*> keys((size_t)count, nullptr);
    bool failed = false;
    for (int k = 0; k < count && !failed; k++) {
        // Six floats per vertex, position then normal, so vertex 2 starts at float 12. A failed
        // allocation gives null instead of throwing, and entries not reached stay null, which
        // delete[] accepts.
        float* key = new (std::nothrow) float[(size_t)nv * 6];
        keys[(size_t)k] = key;
        if (!key) {
            failed = true;
            break;
        }
        const CObject3D* o = objects[k];
        for (int j = 0; j < nv; j++) {
            const CVertex& v = o->Vertices[j];
            float* r = key + 6 * j;
            r[0] = v.Stok.x, r[1] = v.Stok.y, r[2] = v.Stok.z;
            r[3] = v.Norm.x, r[4] = v.Norm.y, r[5] = v.Norm.z;
        }
    }
    char* names = failed ? nullptr : MorphKeyNames(count);
    // The copy is made last, so the one cleanup below covers every failure.
    CObject3D* morph = failed || !names ? nullptr : base->Duplicate2();
    if (!morph) {
        for (float* key : keys) delete[] key;
        std::free(names);
        return nullptr;
    }
    ReleaseKeys(morph);  // a base that was a morph already keeps none of its own keys
    std::free(morph->KeyNames);
    // From here the morph holds the key arrays and the names; nothing in this function frees them
    // any more.
    for (int k = 0; k < count; k++) morph->Keys[k] = keys[(size_t)k];
    morph->nKeys = count;
    morph->KeyNames = names;
    morph->Rare->MorphState[0] = from;
    return morph;
}

void CompileMorphCommand(int, int)
{
    ZOR& z = Scene;
    if (TOGGLE_ADDED) {
        meshedit::nothing();
        return;
    }
    if (!TOGGLE_SELECTION) {
        meshedit::message("You must select the object to be compiled.");
        return;
    }
    const int c = z.CurrentWorldObject;
    // The current object need not be selected: it supplies the copied mesh, while the selected
    // ones supply the keys.
    CObject3D* base = c >= 0 && c < z.NbWorldObjects ? z.WorldObjects[c] : nullptr;
    std::vector<CObject3D*> selected;
    // Keys follow the order of the world list, not the order of selection: objects 2, 5 and 9
    // become KEY0, KEY1 and KEY2.
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (WorldObjectSelected[i] && z.WorldObjects[i]) selected.push_back(z.WorldObjects[i]);
    if (!base || selected.empty() || (int)selected.size() > MORPH_KEYS_MAX) {
        meshedit::nothing();
        return;
    }
    // Checked before anything is emptied: a refusal keeps the history.
    for (const CObject3D* o : selected)
        if (o->nVertices != base->nVertices || o->nFaces != base->nFaces) {
            meshedit::message("Objects must have the same number of vertices and faces.");
            return;
        }
    meshedit::tooltip("COMPILE TO MORPH");
    // Built while the selected objects still exist, since their vertices are copied into the keys.
    // A memory failure therefore leaves scene and history untouched.
    CObject3D* morph = CompileMorphObject(base, selected.data(), (int)selected.size(), c);
    if (!morph) {
        meshedit::message("Not enough memory to compile the morph object.");
        return;
    }
    FreeUndo();
    InitUndo();
    SetNameFile("");
    ScriptEditClear();
    DeleteWorld();
    TOGGLE_SELECTION = 0;
    morph->Rot.Init(0, 0, 0);
    morph->Coo.Init(0, 0, 0);
    morph->Status = 0;
    if (meshedit::append(false, morph) < 0) return;  // no room: the copy is released
    z.ViewDistance = 10.0f;
    // One past the last index means no current object: with 4 objects, index 4 fails the range
    // test at the top of this command.
    z.CurrentWorldObject = z.NbWorldObjects;
    z.PreviousWorldObject = -1;
    lastWO = lastsWO = -1;
}
