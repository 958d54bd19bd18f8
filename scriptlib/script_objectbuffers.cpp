// Vertex buffers of added objects, the partition boxes, the scene backup and the looks of added
// objects (scriptlib/script_objects.h).
#include "scriptlib/script_objects.h"

#include "core/editorhooks.h"
#include "mesh/object3d.h"
#include "image/image.h"
#include "procedural/surfaces.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Null for a missing scene, an index outside the added objects or an empty slot, so one test
// covers all three for the callers.
CObject3D* added(int n) {
    ZOR* z = ActualScene;
    return z && n >= 0 && n < z->NbAddedObjects ? z->AddedObjects[n] : nullptr;
}

void noShadow(CObject3D* o, bool on) {
    // The bit is tested before 8 is added or subtracted, so repeated calls do not disturb the
    // other bits of Status2.
    if (on && !(o->Status2 & 8)) o->Status2 += 8;
    else if (!on && (o->Status2 & 8)) o->Status2 -= 8;
}

int build(int wo, bool shadowless, int mode) {
    CObject3D* o = added(wo);
    if (!o) return -1;
    // Set before the buffers are created, so that the build sees the new flag. The plain forms
    // also clear a flag left by an earlier shadowless build.
    noShadow(o, shadowless);
    ActualScene->SRCleanWOAdded(wo);
    ActualScene->CreateVertexBufferAdded(wo, mode);
    ScriptBoxRefresh();
    return 0;
}

// The light records the render device held before a secondary scene's lights replaced them.
int n_lights_save = 0;
CLightAPI lights_save[NUMBER_OF_LIGHTS];

// Each record is written to the device and its light is then left disabled.
void lightsOn(C3DAPIBASE& R, const CLightAPI* lights, int n) {
    for (int i = 0; i < n; i++) {
        const CLightAPI& l = lights[i];
        R.SetLightPoint(i, l.Position, l.Color[0], l.Color[1], l.Color[2], l.Attenuation, l.Range);
        R.DisableLight(i);
    }
}

}  // namespace

void ScriptBoxRefresh() { ScriptBoxRefresh(-1); }

void ScriptBoxRefresh(int single) {
    ZOR* z = ActualScene;
    if (!z) return;
    auto boxes = [&] {
        if (single < 0) z->Boxes();
        else z->BoxesAddedSingle(single);
    };
    // The main scene needs no exchange of lights. For another scene the lights of Render are
    // replaced while the boxes are made and put back afterwards.
    if (z == &Scene) {
        boxes();
        return;
    }
    C3DAPIBASE& R = Render;
    n_lights_save = std::clamp(R.NumberOfLights, 0, NUMBER_OF_LIGHTS);
    std::copy(R.Lights, R.Lights + n_lights_save, lights_save);
    // A scene without light records is treated as having none; n is then 0 and lightsOn does not
    // touch the null pointer.
    const int n = z->LightRecords ? std::clamp(z->NbLights, 0, NUMBER_OF_LIGHTS) : 0;
    lightsOn(R, z->LightRecords, n);
    R.NumberOfLights = n;
    boxes();
    R.NumberOfLights = n_lights_save;
    // The records return to R.Lights and are also sent to the device, which was given the
    // secondary scene's lights above.
    std::copy(lights_save, lights_save + n_lights_save, R.Lights);
    lightsOn(R, lights_save, n_lights_save);
}

// The four forms differ only in the shadow flag and in the mode handed to CreateVertexBufferAdded.
int script_vertexbuffer(Variable* a) { return build(a[0].intValue, false, 0); }
int script_vertexbuffer_noshadow(Variable* a) { return build(a[0].intValue, true, 0); }
int script_vertexbufferblending(Variable* a) { return build(a[0].intValue, false, 666); }
int script_vertexbufferblending_noshadow(Variable* a) { return build(a[0].intValue, true, 666); }

int script_updatevertexbuffer(Variable* a) {
    const int wo = a[0].intValue;
    CObject3D* o = added(wo);
    if (!o) return -1;
    // An object without faces or vertices has nothing to upload, which counts as success.
    if (o->nFaces <= 0 || o->nVertices <= 0) return 0;
    ZOR* z = ActualScene;
    // Super render mode rebuilds the buffers here. Otherwise the work goes to the editor's hook,
    // and without a hook the call is logged and gives -1 with the object's fields unchanged.
    if (z->SuperRenderMode) {
        z->SRCleanWOAdded(wo);
        z->CreateVertexBufferAdded(wo, 0);
    } else if (UPDATE_VERTEX_BUFFER_ADDED) {
        UPDATE_VERTEX_BUFFER_ADDED(wo);
    } else {
        EditorServiceLogLine("UpdateVertexBufferAdded " + std::to_string(wo));
        return -1;
    }
    o->Mode = 0;
    // After an update the centre is back at the object's origin and the radius equals the object's
    // own.
    o->Rare->OccCenter.Init(0, 0, 0);
    o->Rare->OccRadius = o->Radius;
    ScriptBoxRefresh();
    return 0;
}

int script_updatevertexbufferblending(Variable* a) {
    const int wo = a[0].intValue;
    ZOR* z = ActualScene;
    if (!z || wo < 0 || wo >= z->NbAddedObjects) return -1;
    CObject3D* o = z->AddedObjects[wo];
    CVertexBuffer* vb = o ? z->AddedVB[wo] : nullptr;
    // Only the one-vertex-per-vertex layout can be rewritten in place.
    if (vb && z->SuperRenderMode && vb->nVertices == o->nVertices) {
        vb->LockVertices();
        // The loop relies on vertex k of the object being vertex k of the buffer, which is why the
        // counts were compared. With another layout nothing is rewritten, but the boxes are still
        // refreshed and the result is 0.
        for (int k = 0; k < o->nVertices; k++) {
            const CVertex& v = o->Vertices[k];
            vb->SetVertex(k, v.Stok);
            vb->SetNormal(k, v.Norm);
            vb->SetTexCoo(k, v.Map);
            for (int i = 0; i < 4; i++) {
                vb->SetWeights(k, i, v.Weights[i]);
                vb->SetMatrixIndex(k, i, v.Index[i]);
            }
        }
        vb->UnlockVertices();
        if (CVertexBuffer* sv = z->AddedEdgesVB[wo]) {
            // The edge buffer is filled from the reversed object; the second call turns the object
            // back, so the two must stay paired around the fill.
            o->InverseOrientation();
            sv->FillMorphStreamEDGESDG(0, o);
            o->InverseOrientation();
        }
    }
    ScriptBoxRefresh();
    return 0;
}

int script_boxes(Variable*) {
    ScriptBoxRefresh();
    return 0;
}

// ---------------------------------------------------------------- scene backup

unsigned char savedscene = 0;
// The backup owns these copies and shares no object with the scene. Entries up to the saved counts
// are either copies or null.
CObject3D* savedWorldObjects[SCENE_OBJECTS];
CObject3D* savedWorldObjectsAdded[SCENE_OBJECTS];
int savednbWorldObjects = 0, savednbWorldObjectsAdded = 0, savednbLights = 0;
CLightAPI savedLights[NUMBER_OF_LIGHTS];

namespace {

// Takes the slot itself by reference, so that it is null afterwards. The selection is told first,
// while the object still exists.
void freeEntirely(CObject3D*& o) {
    if (!o) return;
    ForgetSelectedObject(o);
    o->Free();
    delete o;
    o = nullptr;
}

void freeBackup() {
    // Runs on the old counts, so it must come before they are overwritten. It zeroes them at the
    // end, which makes a second call harmless.
    for (int i = 0; i < savednbWorldObjects; i++) freeEntirely(savedWorldObjects[i]);
    for (int i = 0; i < savednbWorldObjectsAdded; i++) freeEntirely(savedWorldObjectsAdded[i]);
    savednbWorldObjects = savednbWorldObjectsAdded = savednbLights = 0;
    savedscene = 0;
}

CObject3D* copyOf(CObject3D* o) {
    // An empty slot stays empty in the copy, so objects keep their indices through saving and
    // loading.
    if (!o) return nullptr;
    CObject3D* c = o->Duplicate2();
    c->Coo = o->Coo;
    c->Rot = o->Rot;
    c->Modified = 1;
    return c;
}

}  // namespace

int script_save_scene(Variable*) {
    ZOR* z = ActualScene;
    if (!z) return -1;
    // The former backup is released while its counts still describe it; the next lines replace
    // them.
    freeBackup();
    savednbWorldObjects = std::clamp(z->NbWorldObjects, 0, SCENE_OBJECTS);
    savednbWorldObjectsAdded = std::clamp(z->NbAddedObjects, 0, SCENE_OBJECTS);
    for (int i = 0; i < savednbWorldObjects; i++) savedWorldObjects[i] = copyOf(z->WorldObjects[i]);
    for (int i = 0; i < savednbWorldObjectsAdded; i++) savedWorldObjectsAdded[i] = copyOf(z->AddedObjects[i]);
    // The lights are taken from the render device and not from the scene's own records.
    savednbLights = std::clamp(Render.NumberOfLights, 0, NUMBER_OF_LIGHTS);
    std::copy(Render.Lights, Render.Lights + savednbLights, savedLights);
    savedscene = 1;
    return 0;
}

int script_load_scene(Variable*) {
    ZOR* z = ActualScene;
    if (!z) return -1;
    // The scene's objects are freed by its present counts, before those are replaced by the saved
    // ones.
    for (int i = 0; i < std::min(z->NbWorldObjects, SCENE_OBJECTS); i++) freeEntirely(z->WorldObjects[i]);
    for (int i = 0; i < std::min(z->NbAddedObjects, SCENE_OBJECTS); i++) freeEntirely(z->AddedObjects[i]);
    z->NbWorldObjects = savednbWorldObjects;
    z->NbAddedObjects = savednbWorldObjectsAdded;
    // Copies are placed in the scene and not the saved objects themselves, so one backup can be
    // loaded again and again. Without a backup the saved counts are 0, and the scene ends with no
    // objects.
    for (int i = 0; i < savednbWorldObjects; i++) z->WorldObjects[i] = copyOf(savedWorldObjects[i]);
    for (int i = 0; i < savednbWorldObjectsAdded; i++) z->AddedObjects[i] = copyOf(savedWorldObjectsAdded[i]);
    Render.NumberOfLights = savednbLights;
    std::copy(savedLights, savedLights + savednbLights, Render.Lights);
    return 0;
}

int script_clean_save(Variable*) {
    if (savedscene) freeBackup();
    return 0;
}

// ---------------------------------------------------------------- buffers with flat normals, looks

namespace {
// Faces are taken in order and overwrite each other's values: a vertex shared by faces 2 and 7
// ends with the normal of face 7. A fully flat look needs vertices that are not shared.
void flatNormals(CObject3D* o) {
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k : v)
            if (k >= 0 && k < o->nVertices) o->Vertices[k].Norm = F.Norm;
    }
}

// The added object of a look built-in; the message under its name for a number beyond them.
CObject3D* lookTarget(int n, const char* name) {
    // An empty slot raises the same message as a number out of range, because added gives null for
    // both.
    CObject3D* o = added(n);
    if (!o) ScriptRuntimeError(name, "Number of -Additionnals- is overpassed.");
    return o;
}
}  // namespace

int script_create_vb(Variable* a) {
    // Unlike build, this leaves the shadow flag and the boxes as they are, and a missing object
    // gives 0.
    if (!added(a[0].intValue)) return 0;
    ActualScene->SRCleanWOAdded(a[0].intValue);
    ActualScene->CreateVertexBufferAdded(a[0].intValue, 0);
    return 0;
}
int script_create_vb_facenormals(Variable* a) {
    CObject3D* o = added(a[0].intValue);
    if (!o) return 0;
    // The normals must be replaced before the buffer is built from them. The change stays in the
    // object, so later builds use it too.
    flatNormals(o);
    ActualScene->SRCleanWOAdded(a[0].intValue);
    ActualScene->CreateVertexBufferAdded(a[0].intValue, 0);
    return 0;
}
int script_create_vbwo_facenormals(Variable* a) {
    ZOR* z = ActualScene;
    const int wo = a[0].intValue;
    if (!z || wo < 0 || wo >= z->NbWorldObjects || !z->WorldObjects[wo]) return 0;
    // The normals change even without a render device; only the rebuilding of the buffers depends
    // on it.
    flatNormals(z->WorldObjects[wo]);
    // The builder releases the two buffers it replaces (once when they are one).
    if (z->RenderDevice) z->CalculateBonesDrawingVertexBuffer(wo);
    return 0;
}
int script_set_envtex(Variable* a) {
    CObject3D* o = added(a[0].intValue);
    if (!o) return 0;
    // All faces get the same second texture number, narrowed to a short.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT2 = (short)a[1].intValue;
    o->Modified = 1;
    return 0;
}
int script_set_added_glass(Variable* a) {
    if (CObject3D* o = lookTarget(a[0].intValue, "setAddedGlass")) {
        // Bit 4 of Status and Env together make the look: glass has the bit and Env 0, environment
        // mapping no bit and Env 1, basic neither. Each built-in sets both, so no trace of the
        // former look remains.
        o->Status |= 4;
        o->Env = 0;
        o->Modified = 1;
    }
    return 0;
}
int script_set_added_env(Variable* a) {
    if (CObject3D* o = lookTarget(a[0].intValue, "setAddedEnvMapping")) {
        o->Status &= ~4;
        o->Env = 1;
        o->Modified = 1;
    }
    return 0;
}
int script_set_added_basic(Variable* a) {
    if (CObject3D* o = lookTarget(a[0].intValue, "setAddedBasic")) {
        o->Status &= ~4;
        o->Env = 0;
        o->Modified = 1;
    }
    return 0;
}
int script_set_added_2(Variable* a) {
    if (CObject3D* o = lookTarget(a[0].intValue, "setAddedSecondary")) {
        // Replaces the whole field, the shadow bit 8 of noShadow included; a script that wants to
        // keep it must pass it again.
        o->Status2 = a[1].intValue;
        o->Modified = 1;
    }
    return 0;
}

// ---------------------------------------------------------------- formula surfaces

int script_create_surface(Variable* a) {
    ZOR* z = ActualScene;
    const int add = a[0].intValue;
    if (!z || add < 0 || add >= SCENE_OBJECTS) return 0;
    CSurfaces* s = new CSurfaces;
    if (!s->Init(a[5].text ? a[5].text : "", a[6].text ? a[6].text : "")) {
        delete s;
        return 0;
    }
    // An argument of 10 gives a cell of 1.25; zero and negative arguments give the lower limit
    // 0.5.
    s->cell = std::max(0.5f + 0.075f * (float)a[1].intValue, 0.5f);
    // The level comes in hundredths: 150 means 1.5.
    s->SetEquipotentielle((float)a[2].intValue * 0.01f, 0.0001f);
    s->BufferNormals = 0;
    // The surface's own buffer is never drawn: the added object gets buffers of its own.
    s->VertexBuffer = 0;
    s->Calculate();
    // Regroupe2 yields the object that goes into the scene, so the surface can be freed right
    // after. A formula that produces no faces or vertices gives null, and the scene is left as it
    // was.
    CObject3D* o = s->Object.nVertices > 0 && s->Object.nFaces > 0 ? s->Object.Regroupe2() : nullptr;
    s->Free();
    delete s;
    if (!o) return 0;
    o->InverseOrientation();
    o->SetRefTexture();
    o->Rot.Init(0, 0, 0);
    o->Status = 0;
    o->Status2 = 2;
    const int nt = a[3].intValue, ntenv = a[4].intValue;
    // A positive environment texture number switches the mapping on; with 0 or less the number is
    // still stored in the faces.
    o->Env = ntenv > 0 ? 1 : 0;
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].nT = (short)nt;
        o->Faces[f].nT2 = (short)ntenv;
    }
    o->Modified = 1;
    // The object it replaces is freed; slots it leaves between the old count and add are empty.
    if (add < z->NbAddedObjects) {
        freeEntirely(z->AddedObjects[add]);
    } else {
        // With 3 objects and add 6, slots 3, 4 and 5 become null and the count 7.
        for (int k = std::max(z->NbAddedObjects, 0); k < add; k++) z->AddedObjects[k] = nullptr;
        z->NbAddedObjects = add + 1;
    }
    // The object must be in its slot before the two calls below, which find it by index.
    z->AddedObjects[add] = o;
    z->SRCleanWOAdded(add);
    z->CreateVertexBufferAdded(add, 0);
    return 0;
}

// ---------------------------------------------------------------- objects rendered into scripts' buffers

bool ReDimWH(IMAGE_DATAS* img, int w, int h) {
    // The product is formed in 64 bits, so large sizes cannot overflow before they meet the limit
    // of 2^28 pixels.
    if (!img || !img->data || img->X < 1 || img->Y < 1 || w < 1 || h < 1 || (long long)w * h > (1LL << 28)) return false;
    const int W = img->X, H = img->Y, bpp = img->Grey ? 1 : 4;
    unsigned char* out = (unsigned char*)std::malloc((size_t)w * (size_t)h * (size_t)bpp);
    if (!out) return false;
    const unsigned char* in = img->data;
    for (int i = 0; i < h; i++) {
        // First and last rows map onto each other, with the steps between rounded down: 5 source
        // rows shrunk to 3 use rows 0, 2 and 4. A single target row takes row 0, which also avoids
        // a division by zero.
        const int Y = h > 1 ? (int)((long long)(H - 1) * i / (h - 1)) : 0, Y1 = std::min(Y + 1, H - 1);
        for (int j = 0; j < w; j++) {
            const int X = w > 1 ? (int)((long long)(W - 1) * j / (w - 1)) : 0, X1 = std::min(X + 1, W - 1);
            for (int c = 0; c < bpp; c++) {
                auto at = [&](int x, int y) { return (int)in[((size_t)y * W + x) * bpp + c]; };
                // The mean of a 2 by 2 block, rounded down: 10, 20, 30 and 41 give 25. At the
                // right and lower edges the neighbour is the pixel itself.
                out[((size_t)i * w + j) * bpp + c] = (unsigned char)((at(X, Y) + at(X1, Y) + at(X, Y1) + at(X1, Y1)) >> 2);
            }
        }
    }
    // The old pixels go only once the new ones are complete, so a false result leaves the image
    // untouched. The data must come from malloc.
    std::free(img->data);
    img->data = out;
    img->X = w;
    img->Y = h;
    return true;
}

int script_render_to_texture(Variable* a) {
    CObject3D* o = added(a[0].intValue);
    if (!o) {
        ScriptRuntimeError("renderAddedToTexture", "Number of -Additionnals- is overpassed.");
        return 0;
    }
    // Eye and target must be block variables of structure 0; their first three floats are read as
    // the position.
    float* cam = a[1].type == VAR_BLOCK && a[1].structIndex == 0 ? a[1].floatData : nullptr;
    float* tgt = a[2].type == VAR_BLOCK && a[2].structIndex == 0 ? a[2].floatData : nullptr;
    Fonction* f = function_in_execution;
    Variable* buf = f && a[3].text ? f->QuelleVar(a[3].text) : nullptr;
    const int w = a[4].intValue, h = a[5].intValue;
    if (!cam || !tgt || !buf || buf->type != VAR_STRING || !buf->text || buf->length < 1 || w < 1 || h < 1) return -1;
    if (!CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE) {
        EditorServiceLogLine("CreateNewTextureFromObjectSingle");
        return -1;
    }
    IMAGE_DATAS img = {};
    CVector eye, target;
    eye.Init(cam[0], cam[1], cam[2]);
    target.Init(tgt[0], tgt[1], tgt[2]);
    CREATE_NEW_TEXTURE_FROM_OBJECT_SINGLE(o, &img, eye, target, 1, a[6].intValue);
    if (!img.data) return -1;
    // Makes ReDimWH work with 4 bytes per pixel, which the copied size below counts on.
    img.Grey = 0;
    const bool ok = ReDimWH(&img, w, h);
    // A result of 64 by 64 takes 16,384 bytes; a shorter buffer receives only the first rows, up
    // to its length.
    if (ok) std::memcpy(buf->text, img.data, std::min((size_t)w * (size_t)h * 4, (size_t)buf->length));
    // Whether the resize replaced the pixels or failed, img.data is the one block still held here.
    std::free(img.data);
    return ok ? 0 : -1;
}
