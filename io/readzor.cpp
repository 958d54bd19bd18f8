// Scene files read as models (io/readzor.h).
#include "io/readzor.h"

#include "animation/bones/animclass.h"
#include "io/add2basic3d.h"
#include "io/basic3d.h"
#include "io/import.h"
#include "io/importstages.h"
#include "io/readers.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Loads a scene file into a fresh temporary scene and turns its objects into meshes of a model.
// ZOR_Load and ZOR_LoadVO differ only in the flag they give Read, which loads the scene and hands
// it to ZOR_AddSceneMeshes; that adds the objects through AddObject. The scene stays in the global
// TemporaryZORImport after the call, without the key container that Read lends it for the loading.
constexpr unsigned SCENE_AS_MODEL = 0x8A008;  // the loader's options for a scene read as a model

std::string Kept(const char* name) {
    std::string s;
    // The limit counts the characters looked at, not those kept, and covers the numbered suffix
    // too: "Box 1.a_3" gives "Box1a_3".
    for (int i = 0; name[i] && i < 64; i++)
        if (std::isalnum((unsigned char)name[i]) || name[i] == '-' || name[i] == '_') s += name[i];
    return s;
}

CMatrix Identity() {
    CMatrix m;
    m.Id();
    return m;
}

BASIC3D_Mesh* AddObject(BASIC3D* model, int key, const std::string& name, CObject3D* o) {
    BASIC3D_Mesh* m = ADD2BASIC3D(model, key, name.c_str(), o, Identity());
    // The mesh is added with an identity matrix, so the object's own position and rotation are
    // carried over here.
    m->object->Coo = o->Coo;
    m->object->Rot = o->Rot;
    return m;
}

void Read(const char* path, BASIC3D* model, bool objectNames) {
    DropTemporaryScene();
    ZOR* scene = new ZOR;
    TemporaryZORImport = scene;
    scene->ImportMode = 1;
    anim_class* keys = new anim_class;
    std::memset(static_cast<void*>(keys), 0, sizeof *keys);
    scene->AnimContainer = keys;
    // A file that does not load leaves the scene empty: nothing is added.
    if (scene->Load(path, SCENE_AS_MODEL)) ZOR_AddSceneMeshes(scene, model, objectNames);
    ANIM_ReleaseTracks(keys);
    delete keys;
    // The container is gone while the scene lives on, so its pointer must not stay behind.
    scene->AnimContainer = nullptr;
}

}  // namespace

void ZOR_AddSceneMeshes(ZOR* scene, BASIC3D* model, bool objectNames) {
    char name[256];
    for (int a = 0; a < scene->NbWorldObjects; a++) {
        CObject3D* o = scene->WorldObjects[a];
        if (!o) continue;
        CTree*& tree = scene->WorldTrees[a];
        const char* form = tree ? "%s_T%d" : o->nKeys > 0 ? "%s_M%d" : "%s_%d";
        std::snprintf(name, sizeof name, form, o->Name, a);
        BASIC3D_Mesh* m = AddObject(model, a, Kept(objectNames ? o->Name : name), o);
        if (tree) {
            m->tree = tree;
            // The mesh has taken the tree over; clearing the slot leaves it a single owner.
            tree = nullptr;
        }
    }
    for (int i = 0; i < scene->NbAddedObjects; i++) {
        CObject3D* o = scene->AddedObjects[i];
        if (!o) continue;
        std::snprintf(name, sizeof name, o->nKeys > 0 ? "%s_M%d" : "%s_%d", o->Name, i);
        // Keys go on after the world slots, empty ones included: with 3 of them, added object 0
        // gets key 3, though its numbered name ends in _0.
        BASIC3D_Mesh* m = AddObject(model, scene->NbWorldObjects + i, Kept(objectNames ? o->Name : name), o);
        m->object->Status = 2;
        if (o->Child2) m->object->Child2 = o->Child2->Duplicate2();
    }
    if (objectNames) return;
    for (int i = 0; i < SCENE_TEXTURES; i++) {
        if (!scene->Textures[i].used) continue;
        BASIC3D_TEXTURE* t = model->textures.InsertLast();
        t->id = i;
        std::snprintf(name, sizeof name, "%d", i);
        t->name = BASIC3D_CopyText(name);
        BASIC3D_MATERIAL* mat = model->materials.InsertLast();
        mat->id = i;
        mat->textureIndex = i;
    }
}

void ZOR_Load(const char* path, BASIC3D* model) { Read(path, model, false); }

void ZOR_LoadVO(const char* path, BASIC3D* model) { Read(path, model, true); }
