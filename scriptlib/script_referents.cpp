// Referents of added objects and the copies of objects between the scene a script works on and
// the edited scene (scriptlib/script_objects.h).
#include "scriptlib/script_objects.h"

#include "animation/anim.h"
#include "core/editorhooks.h"
#include "core/maths.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "scene/attributetext.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/editorhooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Null stands for a null scene, a negative number or a number at or past the count. The slot
// itself may also hold null, so callers test the result before using it.
CObject3D* addedOf(ZOR* z, int n) { return z && n >= 0 && n < z->NbAddedObjects ? z->AddedObjects[n] : nullptr; }
CObject3D* worldOf(ZOR* z, int n) { return z && n >= 0 && n < z->NbWorldObjects ? z->WorldObjects[n] : nullptr; }
// A null text reads as the empty string, so the %s formats and strlen below are never given a null
// pointer.
const char* text(const Variable& v) { return v.text ? v.text : ""; }
// Null unless v is a block of struct index 0 with storage. Callers take that as a refusal and
// otherwise read three floats from the result.
float* vec(Variable& v) { return v.type == VAR_BLOCK && v.structIndex == 0 && v.floatData ? v.floatData : nullptr; }

// The attribute text of a referent, composed at its own length (names of any length).
char* referentText(const char* zor, const char* ref, const char* shader, float scale) {
    // The form without a shader has one %s fewer, so each snprintf call below must pass exactly
    // the arguments of the form chosen here.
    const char* form = shader ? "ZOR \"%s\"\nREF \"%s\"\nSHADER \"%s\"\nSCALE %3.3f\n" : "ZOR \"%s\"\nREF \"%s\"\nSCALE %3.3f\n";
    // With a null buffer and size 0, snprintf only measures, not counting the terminator. Names a
    // and b with scale 1 and no shader give 8 + 8 + 12 = 28, so 29 bytes are allocated.
    const int n = shader ? std::snprintf(nullptr, 0, form, zor, ref, shader, scale) : std::snprintf(nullptr, 0, form, zor, ref, scale);
    if (n < 0) return nullptr;
    // The block must come from malloc, because the object that receives it has its text released
    // with free.
    char* t = (char*)std::malloc((size_t)n + 1);
    if (!t) return nullptr;
    if (shader) std::snprintf(t, (size_t)n + 1, form, zor, ref, shader, scale);
    else std::snprintf(t, (size_t)n + 1, form, zor, ref, scale);
    return t;
}

// Replaces o's attribute text by t (the previous one released).
void giveText(CObject3D* o, char* t) {
    // o takes ownership of t, which must come from malloc or be null. A null t leaves the object
    // without text, and freeing a null previous text does nothing.
    std::free(o->KeyNames);
    o->KeyNames = t;
}

// Builds added slot n's buffers as the frame would and its placement as updateVertexBuffer leaves it.
void buildAdded(ZOR* z, int n) {
    // The object is taken from the slot, not passed in, so callers must store it in AddedObjects
    // before calling.
    CObject3D* o = z->AddedObjects[n];
    if (z->SuperRenderMode) {
        z->SRCleanWOAdded(n);
        z->CreateVertexBufferAdded(n, 0);
    } else if (UPDATE_VERTEX_BUFFER_ADDED) {
        UPDATE_VERTEX_BUFFER_ADDED(n);
    } else {
        EditorServiceLogLine("UpdateVertexBufferAdded " + std::to_string(n));
    }
    // These fields are set in every case, even when no editor hook is installed and the call is
    // only logged.
    o->Mode = 0;
    o->Rare->OccCenter.Init(0, 0, 0);
    o->Rare->OccRadius = o->Radius;
}

// Adds a small cube carrying the referent text and returns its slot number, or -1 with the scene
// unchanged. The arguments are position, rotation, two texts, then the scale; with a shader its
// text comes before the scale, which moves from a[4] to a[5].
int upload(Variable* a, bool withShader) {
    ZOR* z = ActualScene;
    float* pos = vec(a[0]);
    float* rot = vec(a[1]);
    // The count is also the next free slot, so it must lie in 0 to SCENE_OBJECTS - 1 before
    // anything is allocated.
    if (!z || !pos || !rot || z->NbAddedObjects < 0 || z->NbAddedObjects >= SCENE_OBJECTS) return -1;
    const float scale = withShader ? a[5].floatValue : a[4].floatValue;
    // The text is composed before the object is created, so a failure here has nothing to undo.
    char* t = referentText(text(a[2]), text(a[3]), withShader ? text(a[4]) : nullptr, scale);
    if (!t) return -1;
    CObject3D* o = new CObject3D;
    o->Cube(0.5f, 0.5f, 0.5f);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 1023;
    std::snprintf(o->Name, sizeof o->Name, "TAG");
    o->nKeys = 0;
    o->Env = 0;
    o->Status = 0;
    o->SceneGroup = Scene.SceneId;
    o->Coo = vmake(pos[0], pos[1], pos[2]);
    o->Rot = vmake(rot[0], rot[1], rot[2]);
    o->KeyNames = t;
    o->Modified = 1;
    // The new number is the old count: with 4 added objects the cube takes slot 4 and the count
    // becomes 5. The slot is filled before buildAdded reads it.
    const int n = z->NbAddedObjects++;
    z->AddedObjects[n] = o;
    buildAdded(z, n);
    ScriptBoxRefresh(n);
    DirtVirtualObjects = 1;
    return n;
}

// Returns 0 on success and on failure alike; only a number outside the added objects raises a
// runtime error under the given name.
int change(Variable* a, bool withShader, const char* name) {
    ZOR* z = ActualScene;
    const int wo = a[0].intValue;
    if (!z || wo < 0 || wo >= z->NbAddedObjects) {
        ScriptRuntimeError(name, "Number of -Additionnals- is overpassed.");
        return 0;
    }
    CObject3D* o = z->AddedObjects[wo];
    if (!o) return 0;
    const float scale = withShader ? a[4].floatValue : a[3].floatValue;
    char* t = referentText(text(a[1]), text(a[2]), withShader ? text(a[3]) : nullptr, scale);
    if (!t) return 0;
    // The old text is released only once the new one exists, so a failed allocation leaves the
    // object as it was.
    giveText(o, t);
    // The object keeps its entry number, but the entry loses its referent index and kind. The
    // range test is needed because VirtualObject may lie outside the table.
    if (o->VirtualObject >= 0 && o->VirtualObject < nbOnTheFlyObjects) {
        OnTheFlyObjects[o->VirtualObject].ReferentIndex = -1;
        OnTheFlyObjects[o->VirtualObject].ReferentKind = -1;
    }
    FSM_Execute(z, wo, 0);
    DirtVirtualObjects = 1;
    return 0;
}

// The quoted text of the first line of o's attribute text holding a keyword of keys, tried in
// order, copied into out (at most its storage); false when none gives one.
bool quotedField(const CObject3D* o, std::initializer_list<const char*> keys, Variable& out) {
    if (!o || !o->KeyNames) return false;
    const std::string all(o->KeyNames);
    for (const char* key : keys) {
        size_t at = 0;
        // A text ending in a newline gives one last empty line. After it, at becomes size + 1 and
        // the loop ends.
        while (at <= all.size()) {
            size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(at, end - at);
            at = end + 1;
            // The keyword may stand anywhere in the line, so "REF" also finds a line that begins
            // with REFERENT.
            if (line.find(key) == std::string::npos) continue;
            // In the line ZOR "abc" the quotes are at 4 and 8, so the three characters from 5 are
            // taken. A missing first or second quote leaves r at npos.
            const size_t q = line.find('"');
            const size_t r = q == std::string::npos ? q : line.find('"', q + 1);
            if (r == std::string::npos) break;  // that keyword's line has no quoted text
            // A length below 1 has no room even for the terminator, and would make the length - 1
            // below meaningless.
            if (!out.text || out.length < 1) return false;
            const std::string v = line.substr(q + 1, r - q - 1);
            // Longer text is cut to fit: storage of 8 receives at most 7 characters and the
            // terminator.
            const size_t n = std::min(v.size(), (size_t)out.length - 1);
            std::memcpy(out.text, v.data(), n);
            out.text[n] = 0;
            return true;
        }
    }
    return false;
}

// The selection is told to forget o while o still exists, before its contents and then the object
// are released. Null is accepted.
void freeEntirely(CObject3D* o) {
    if (!o) return;
    ForgetSelectedObject(o);
    o->Free();
    delete o;
}

// The referent of added object wo replaced by make(box min, box max), which keeps its text.
template <class Make>
int replaceReferent(int wo, const char* name, Make make) {
    // The box comes from a temporary copy of the referent, which this function owns and deletes on
    // each path. The new object then takes over the old one's text, name, status and placement,
    // and finally its slot.
    ZOR* z = ActualScene;
    if (!z || wo < 0 || wo >= z->NbAddedObjects) {
        ScriptRuntimeError(name, "Number of -Additionnals- is overpassed.");
        return 0;
    }
    CObject3D* old = z->AddedObjects[wo];
    CObject3D* copy = old ? VirtualObjectReferentOf(z, wo) : nullptr;
    if (!copy) return 0;
    if (copy->nVertices <= 0) {  // no box to build
        copy->Free();
        delete copy;
        return 0;
    }
    CVector mini, maxi;
    Box(copy, mini, maxi);
    copy->Free();
    delete copy;
    CObject3D* o = new CObject3D;
    make(o, mini, maxi);
    // The text pointer is moved, not copied. Clearing it in old before old->Free() keeps the two
    // objects from both owning the same block.
    o->KeyNames = old->KeyNames;
    old->KeyNames = nullptr;
    o->VirtualObject = old->VirtualObject;
    o->Status = old->Status;
    o->Status2 = old->Status2;
    std::memcpy(o->Name, old->Name, sizeof o->Name);
    o->Coo = old->Coo;
    o->Rot = old->Rot;
    o->Modified = 1;
    // object_create may point at the object about to be deleted, so it is moved to the replacement
    // first.
    if (old == object_create) object_create = o;
    old->Free();
    delete old;
    z->AddedObjects[wo] = o;
    buildAdded(z, wo);
    return 0;
}

// Shifts the stored vertices and leaves Coo alone, so the offset lies in the object's own space
// and its placement is still free to be copied from the old object.
void moveBy(CObject3D* o, const CVector& d) {
    for (int i = 0; i < o->nVertices; i++) {
        CVector& p = o->Vertices[i].Stok;
        p = vmake(p.x + d.x, p.y + d.y, p.z + d.z);
    }
}

}  // namespace

int script_uploadreferent(Variable* a) { return upload(a, false); }
int script_uploadreferent2(Variable* a) { return upload(a, true); }
// The name passed on is the one under which a runtime error is reported.
int script_changereferent(Variable* a) { return change(a, false, "addedChangeReferent"); }
int script_changereferent2(Variable* a) { return change(a, true, "addedChangeReferentFunc"); }
// The keywords are tried in this order over the whole text, so a ZOR line wins over an earlier
// SCENE line. Returns 1 when a[1] was filled; otherwise 0, with a[1] untouched.
int script_getscenereferent(Variable* a) {
    return quotedField(addedOf(ActualScene, a[0].intValue), {"ZOR", "SECONDARY", "SCENE"}, a[1]) ? 1 : 0;
}
int script_getrefreferent(Variable* a) {
    return quotedField(addedOf(ActualScene, a[0].intValue), {"REF", "REFERENT"}, a[1]) ? 1 : 0;
}
int script_resetscenescript(Variable* a) {
    CObject3D* o = addedOf(ActualScene, a[0].intValue);
    if (!o) return 0;
    giveText(o, nullptr);
    FSM_Execute(ActualScene, a[0].intValue, 0);
    return 0;
}
int script_replacereferentbox(Variable* a) {
    return replaceReferent(a[0].intValue, "replaceReferentbyBox", [](CObject3D* o, const CVector& mi, const CVector& ma) {
        // Each side is 0.9 of the box, and the shift is the box's centre: for x from 2 to 12 the
        // size is 9 and the shift 7.
        o->Cube(0.9f * (ma.x - mi.x), 0.9f * (ma.y - mi.y), 0.9f * (ma.z - mi.z));
        moveBy(o, vmake((mi.x + ma.x) * 0.5f, (mi.y + ma.y) * 0.5f, (mi.z + ma.z) * 0.5f));
    });
}
int script_replacereferentcyl(Variable* a) {
    return replaceReferent(a[0].intValue, "replaceReferentbyCylinder", [](CObject3D* o, const CVector& mi, const CVector& ma) {
        const float dx = ma.x - mi.x, dz = ma.z - mi.z;
        // The first size is the box's height, the second 0.3 of its diagonal across x and z: dx =
        // 3 and dz = 4 give 0.3 * 5 = 1.5.
        o->Cylindre2(ma.y - mi.y, 0.3f * std::sqrt(dx * dx + dz * dz), 5);
        moveBy(o, vmake((mi.x + ma.x) * 0.5f, (mi.y + ma.y) * 0.5f, (mi.z + ma.z) * 0.5f));
        o->InverseOrientation();
    });
}
int script_resetreferents(Variable*) {
    DeleteAllReferentsOntheFly();
    oldnbwoadded = -1;
    DirtVirtualObjects = 1;
    return 0;
}
// Does the same as script_resetreferents, then calls ResetReferentsOntheFly once the old entries
// are gone.
int script_cleanreferents(Variable*) {
    DeleteAllReferentsOntheFly();
    oldnbwoadded = -1;
    DirtVirtualObjects = 1;
    ResetReferentsOntheFly();
    return 0;
}

// ---------------------------------------------------------------- copies between scenes

namespace {

// A copy of o in the state of an object entering a world (or added) list.
CObject3D* entering(CObject3D* o, bool world) {
    CObject3D* c = o->Duplicate2();
    c->Coo = o->Coo;
    c->Rot = o->Rot;
    c->Status = 0;
    c->Status2 = world ? 0 : 2;
    c->Env = 0;
    c->Modified = 1;
    return c;
}

// Appends a copy of src to the world or added list of to; its number, -1 when full or no source.
int appendCopy(CObject3D* src, ZOR* to, bool world, const float* p = nullptr, const float* r = nullptr) {
    // A pointer to the chosen count lets one path test and raise either list. It stays null for a
    // null scene, which the next line refuses before reading it.
    int* count = to ? (world ? &to->NbWorldObjects : &to->NbAddedObjects) : nullptr;
    if (!src || src->nVertices <= 0 || !count || *count < 0 || *count >= SCENE_OBJECTS) return -1;
    CObject3D* c = entering(src, world);
    const int n = (*count)++;
    (world ? to->WorldObjects : to->AddedObjects)[n] = c;
    // Only placed() passes a position and rotation, and it always targets Scene. The start arrays
    // in Anim are therefore written under the copy's number in that scene; other copies keep the
    // source's placement.
    if (p && r) {
        c->Coo = vmake(p[0], p[1], p[2]);
        c->Rot = vmake(r[0], r[1], r[2]);
        (world ? Anim.startPosition : Anim.startPositionAdded)[n] = c->Coo;
        (world ? Anim.startRotation : Anim.startRotationAdded)[n] = c->Rot;
    }
    return n;
}

// Returns the new number in Scene, or -1 when either vector is unusable, the source is missing or
// empty, or the list is full.
int placed(Variable* a, bool world) {
    float* p = vec(a[1]);
    float* r = vec(a[2]);
    if (!p || !r) return -1;
    return appendCopy(addedOf(ActualScene, a[0].intValue), &Scene, world, p, r);
}

// Returns 1 after a replacement and 0 when the destination or source is refused. The source comes
// from the running scene, the destination is always in Scene.
int replaceIn(Variable* a, bool world) {
    CObject3D* src = addedOf(ActualScene, a[0].intValue);
    const int dest = a[1].intValue;
    const int count = world ? Scene.NbWorldObjects : Scene.NbAddedObjects;
    if (dest < 0 || dest >= count || !src || src->nVertices <= 0) return 0;
    // slot is a reference into the list, so assigning it changes the scene. The copy goes in
    // before the old object is released, and the list never holds a released one.
    CObject3D*& slot = (world ? Scene.WorldObjects : Scene.AddedObjects)[dest];
    CObject3D* c = entering(src, world);
    CObject3D* old = slot;
    slot = c;
    if (old && old != src) freeEntirely(old);
    return 1;
}

// The new text is copied before the old one is released. A null argument gives the object an empty
// text, not a null one.
int animText(ZOR* z, Variable* a) {
    CObject3D* o = addedOf(z, a[0].intValue);
    if (!o) return -1;
    const char* s = text(a[1]);
    const size_t n = std::strlen(s) + 1;
    char* t = (char*)std::malloc(n);
    if (!t) return -1;
    std::memcpy(t, s, n);
    std::free(o->KeyNames);
    o->KeyNames = t;
    return 0;
}

}  // namespace

// The upload functions copy from the running scene into Scene, the download functions the other
// way. The last flag picks the receiving list, world for true and added for false, whichever list
// the source came from.
int script_uploadadded(Variable* a) { return appendCopy(addedOf(ActualScene, a[0].intValue), &Scene, true); }
int script_uploadadded2(Variable* a) { return appendCopy(addedOf(ActualScene, a[0].intValue), &Scene, false); }
int script_uploadaddedplaced(Variable* a) { return placed(a, true); }
int script_uploadaddedplaced2(Variable* a) { return placed(a, false); }
int script_replaceadded(Variable* a) { return replaceIn(a, true); }
int script_replaceadded2(Variable* a) { return replaceIn(a, false); }
int script_downloadadded(Variable* a) { return appendCopy(addedOf(&Scene, a[0].intValue), ActualScene, true); }
int script_downloadadded2(Variable* a) { return appendCopy(addedOf(&Scene, a[0].intValue), ActualScene, false); }
int script_downloadworld(Variable* a) { return appendCopy(worldOf(&Scene, a[0].intValue), ActualScene, true); }
int script_downloadworld2(Variable* a) { return appendCopy(worldOf(&Scene, a[0].intValue), ActualScene, false); }
int script_animscript(Variable* a) { return animText(&Scene, a); }
int script_animscript2(Variable* a) { return animText(ActualScene, a); }
int script_gettextureindex(Variable*) {
    if (TEXTURE_FROM_WINDOW_TEXTURE) return TEXTURE_FROM_WINDOW_TEXTURE();
    EditorServiceLogLine("TextureFromWindowTexture");
    return 0;
}
