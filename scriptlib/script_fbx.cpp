/*
 * Gathers copies of what the scene shows in a temporary scene and hands it to the FBX writer. The
 * small built-ins store the area and the filter functions that a later script_generate_fbx reads;
 * the per-vertex function is the same global the particle emission uses. script_generate_fbx
 * settles the paths first, borrows the scene's texture slots, appends the copies through
 * fbxGathered and writes. It then forgets the borrowed slots before it cleans up, an order that
 * keeps the live scene's textures from being freed.
 */
#include "scriptlib/script_fbx.h"

#include "core/framestate.h"
#include "io/exportfile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/scriptpaths.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_emission.h"
#include "scriptlib/scriptargs.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

float RadiusFBX = -1.0f;
int GEN_FBX = 0;

namespace {

// The function a script names, none for "NULL" or a name no function has.
Fonction* fbxNamed(const char* name) { return name && std::strcmp(name, "NULL") != 0 ? RunningScriptFunction(name) : nullptr; }

// Only the given point is measured, not the mesh's extent: a large object placed outside the
// radius is left out even if part of it reaches in. The negated test makes a NaN radius mean no
// limit, like 0 or a negative one.
bool fbxInArea(const CVector& p) {
    if (!(RadiusFBX > 0)) return true;
    const CVector d = vsub(p, PositionFBX);
    return std::sqrt(vdot(d, d)) <= RadiusFBX;
}

bool fbxNavigation(const CObject3D* o) { return std::strncmp(o->Name, "NAV", 3) == 0; }

// Has to follow fbxBakeKey, which reads the arrays deleted here. The cleared pointers and count
// leave nothing that could be deleted again when the copy is released.
void fbxDropKeys(CObject3D* o) {
    for (int k = 0; k < o->nKeys; k++) {
        delete[] o->Keys[k];
        o->Keys[k] = nullptr;
    }
    o->nKeys = 0;
}

// The local positions those of morph key k; a key the mesh lacks leaves them.
void fbxBakeKey(CObject3D* o, int k) {
    if (k < 0 || k >= o->nKeys || !o->Keys[k] || o->nVertices <= 0) return;
    for (int i = 0; i < o->nVertices; i++) {
        const float* p = o->Keys[k] + 6 * (size_t)i;
        o->Vertices[i].Stok = vmake(p[0], p[1], p[2]);
    }
}

void fbxRelease(CObject3D* o) {
    if (!o) return;
    o->Free();
    delete o;  // its physics body's trees with it
}

// The temporary scene and the copies appended to it, at most FBX_GENERATED_OBJECTS.
struct fbxGathered {
    ZOR* scene;
    bool full = false;
    // Takes ownership of o in both cases: it is stored in the scene, or released at once when the
    // scene is full. The full flag limits the message to one per run.
    void append(CObject3D* o) {
        if (scene->NbWorldObjects >= FBX_GENERATED_OBJECTS) {
            if (!full) std::fprintf(stderr, "generateFBX: %d objects at most: the rest is left out\n", FBX_GENERATED_OBJECTS);
            full = true;
            fbxRelease(o);
            return;
        }
        scene->WorldObjects[scene->NbWorldObjects++] = o;
    }
};

}  // namespace

int script_radius_fbx(Variable* a) {
    // The camera's position is copied now, so later camera moves do not shift the area. A
    // positionFBX call after this one replaces the centre and keeps the radius.
    PositionFBX = Camera;
    RadiusFBX = ScriptNumber(a[0]);
    return 0;
}

int script_position_fbx(Variable* a) {
    PositionFBX = vmake(ScriptNumber(a[0]), ScriptNumber(a[1]), ScriptNumber(a[2]));
    return 0;
}

int script_gen_fbx(Variable*) { return GEN_FBX; }

int script_setfuncvertices_fbx(Variable* a) {
    processs_vertices_function = fbxNamed(a[0].text);
    return 0;
}

int script_setfuncgen_fbx(Variable* a) {
    Fonction* r = fbxNamed(a[0].text);
    if (!r) return 0;
    Fonction* q = fbxNamed(a[1].text);
    ZOR& z = ScriptRunScene();
    // r is not null here, so a clone without a pre-shader cannot match. Clones created after this
    // call are not covered by it.
    for (int c = 0; c < z.CloneCount(); c++)
        if (z.Clones[c].Type == 2 && z.Clones[c].PreShader == r) z.Clones[c].GenerateFunction = q;
    return 0;
}

int script_generate_fbx(Variable* a) {
    const char* fn = "generateFBX";
    const std::string folder = std::string(current_path) + "/" + (a[0].text ? a[0].text : "");
    const std::string file = folder + "/" + (a[1].text ? a[1].text : "") + ".fbx";
    if (folder.size() > 1023 || file.size() > 1023) return ScriptRuntimeError(fn, "Path too long.");
    std::string at, last;
    const ScriptPathVerdict v = ScriptPathCheck(folder, &at, &last, SCRIPT_WRITES);
    if (v == SCRIPT_PATH_DENIED) return ScriptRuntimeError(fn, ScriptAccessDenied(folder).c_str());
    if (v == SCRIPT_PATH_GRANTED) ::mkdir((at + "/" + last).c_str(), 0700);  // an existing one is passed over
    // Checked after the attempt to make the folder, and more strictly than the folder was: any
    // verdict other than granted ends the call.
    if (ScriptPathCheck(file, &at, &last, SCRIPT_WRITES) != SCRIPT_PATH_GRANTED) return ScriptRuntimeError(fn, ScriptAccessDenied(file).c_str());
    const std::string target = at + "/" + last;

    ZOR& z = ScriptRunScene();
    std::unique_ptr<ZOR> owned(new ZOR);
    fbxGathered g{owned.get()};
    ZOR& t = *owned;
    // Raised only once the paths are accepted, so the error returns above need not lower it. From
    // here on there is no return before the reset at the end.
    GEN_FBX = 1;
    t.RenderDevice = &Render;
    t.ResetWorldObjectsAndTextures();
    // The slots used here, shared with the temporary scene for the write.
    for (int i = 0; i < SCENE_TEXTURES; i++)
        if (z.Textures[i].used) std::memcpy(static_cast<void*>(&t.Textures[i]), &z.Textures[i], sizeof(InfoTexture));

    for (int i = 0; i < z.NbWorldObjects; i++) {
        CObject3D* o = z.WorldObjects[i];
        if (!o || !fbxInArea(o->Coo) || !z.WorldVisible[i] || fbxNavigation(o)) continue;
        CObject3D* copy = o->Duplicate2();
        fbxDropKeys(copy);
        g.append(copy);
    }
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!o || !z.AddedVisible[i] || !fbxInArea(o->Coo) || fbxNavigation(o)) continue;
        // The key and the placement come from the shown object o, even when its mesh is borrowed
        // from the object at ImpostorIndex.
        const int key = o->Rare->KeyA;
        const int b = o->ImpostorIndex;
        CObject3D* copy = (b >= 0 && b < z.NbAddedObjects && z.AddedObjects[b] ? z.AddedObjects[b] : o)->Duplicate2();
        fbxBakeKey(copy, key);
        fbxDropKeys(copy);
        copy->Coo = o->Coo;
        copy->Rot = o->Rot;
        g.append(copy);
    }
    for (int c = 0; c < z.CloneCount() && !SCRIPT_RUNTIME_ERROR.load(); c++) {
        const InfoClone& k = z.Clones[c];
        if (k.WO < 0 || k.Type > 3 || !fbxInArea(k.Position)) continue;
        // Types up to 1 index the world objects, 2 and 3 the added ones; the index is then tested
        // against the matching count before it is used.
        const bool world = k.Type <= 1;
        if (k.WO >= (world ? z.NbWorldObjects : z.NbAddedObjects)) continue;
        CObject3D* source = (world ? z.WorldObjects : z.AddedObjects)[k.WO];
        if (!source) continue;
        if (k.Type == 2 && k.GenerateFunction && RunCloneGenerate(k.GenerateFunction, c) == 0) continue;
        CObject3D* copy = source->Duplicate2();
        copy->Coo = k.Position;
        copy->Rot = k.Rotation;
        if (k.Type == 1 || k.Type == 3) {
            // The pose is that of Key1 alone, without the blend by T: Key1 = 2, Key2 = 3 and T =
            // 0.5 are written as key 2.
            fbxBakeKey(copy, k.Key1);
            fbxDropKeys(copy);
        }
        if (k.Type == 2 && processs_vertices_function) {
            copy->Calculate();
            // Passing false binds the function's first vector to Stok, so its moves land in the
            // copy's local positions, which are what gets written. Working on the copy keeps other
            // clones of the same source unaffected.
            ProcessVertices(processs_vertices_function, copy, false);
            CObject3D* kept = copy->DuplicateSelected2(1);
            fbxRelease(copy);
            // The filtered duplicate can be null; the full copy is already released by then, so
            // the clone is passed over with nothing left to free.
            if (!kept) continue;
            kept->Coo = k.Position;
            kept->Rot = k.Rotation;
            copy = kept;
        }
        g.append(copy);
    }
    // A script error raised by a clone's function skips the write but not the clean-up below, so
    // the copies are still released and GEN_FBX returns to 0.
    if (!SCRIPT_RUNTIME_ERROR.load()) ExportFBX(target.c_str(), &t, a[2].intValue != 0);

    // The shared slots forgotten, so that the clean-up frees none of their data.
    for (int i = 0; i < SCENE_TEXTURES; i++)
        if (z.Textures[i].used) std::memset(static_cast<void*>(&t.Textures[i]), 0, sizeof(InfoTexture));
    for (int i = 0; i < t.NbWorldObjects; i++) {
        fbxRelease(t.WorldObjects[i]);
        // The slot, and the count after the loop, are cleared so that Clean finds no pointer to a
        // released copy.
        t.WorldObjects[i] = nullptr;
    }
    t.NbWorldObjects = 0;
    t.Clean();
    owned.reset();
    GEN_FBX = 0;
    return 0;
}
