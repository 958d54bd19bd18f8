// Selected-object info text and attribute setters.
#include "scene/objectinfo.h"

#include "core/editorhooks.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>

// Builds a multi-line text about the currently selected object, with its placement, counts, lights
// and estimated memory, and applies small edits to that object. The text builder and the edits
// find their object through one lookup, which reads the selection index and mode flag afresh on
// each call. The builder asks the object for its bounds and radius, formats the sizes through
// shared global buffers, then picks one of several layouts by mode and object status. Callers
// supply the name buffer, while the panel entry point writes the text into a global one.
char AttrString[4096];
// Each size function overwrites its own buffer here and returns a pointer to it, so a result holds
// only until the next call of that function.
char ss_mem_VB[128], ss_mem_TEX[128], ss_mem_BUMP[128];

namespace {

// Bounds every write of the info text, so a caller's buffer must be at least this long; AttrString
// has the same size.
const int INFO_TEXT = 4096;

// CurrentWorldObject indexes a different list depending on TOGGLE_ADDED. An index outside that
// list gives null, so callers must test the result.
CObject3D* Selected() {
    ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    if (TOGGLE_ADDED) return i >= 0 && i < z.NbAddedObjects ? z.AddedObjects[i] : nullptr;
    return i >= 0 && i < z.NbWorldObjects ? z.WorldObjects[i] : nullptr;
}

// The result may point into buf, which must then outlive it. For example 3 gives "LIGHT3", and -1,
// like other negatives except -666, gives "NO".
const char* LightText(int v, char* buf, size_t room) {
    if (v == -666) return "DAYLIGHT";
    if (v >= 0) {
        snprintf(buf, room, "LIGHT%d", v);
        return buf;
    }
    return "NO";
}

const char* GroupName(int g) {
    static const char* names[4] = {"FIRST SCENE", "SECOND SCENE", "THIRD SCENE", "FOURTH SCENE"};
    return g >= 0 && g < 4 ? names[g] : "";
}

// Mip-level bytes of the slots the object's faces use (each slot once).
int SlotsBytes(CObject3D* obj, const InfoTexture* slots) {
    bool used[SCENE_TEXTURES] = {false};
    for (int f = 0; obj && f < obj->nFaces; f++) {
        int n = obj->Faces[f].nT;
        // The range check keeps a face with an out-of-range slot number from writing outside the
        // array; such a face adds nothing to the total.
        if (n >= 0 && n < SCENE_TEXTURES) used[n] = true;
    }
    int total = 0;
    for (int n = 0; n < SCENE_TEXTURES; n++)
        if (used[n]) total += sizetex(slots[n].width, slots[n].height);
    return total;
}

void Record(const char* format, int v) {
    char line[16];
    snprintf(line, sizeof line, format, v);
    ADDSCRIPT_LINE(line);
}

}  // namespace

void printMOKOGO(char* out, int n) {
    const float f = (float)n;
    // The limits sit one above each power of two: 1024 prints as "1024o" and 1025 as "1.001Ko".
    if (n >= 1073741825) sprintf(out, "%3.3fGo", (double)(f * (1.0f / 1073741824.0f)));
    else if (n >= 1048577) sprintf(out, "%3.3fMo", (double)(f * (1.0f / 1048576.0f)));
    else if (n >= 1025) sprintf(out, "%3.3fKo", (double)(f * (1.0f / 1024.0f)));
    else sprintf(out, "%do", n);
}

char* sizeVBKO(CObject3D* obj) {
    // Counts 32 bytes per vertex and 12 per face: 1000 vertices and 500 faces make 38000 bytes,
    // shown as "37.109Ko". A null object shows "0o".
    printMOKOGO(ss_mem_VB, obj ? 32 * obj->nVertices + 12 * obj->nFaces : 0);
    return ss_mem_VB;
}

int sizetex(int w, int h) {
    if (w < 2 || h < 2) return 0;
    int total = 0;
    for (;;) {
        total += w * h * 4;
        // Stops before a side would fall below 2. At 4 bytes per texel, 8x4 adds 128, then 4x2
        // adds 32 and ends the loop, giving 160.
        if (w < 4 || h < 4) break;
        w /= 2;
        h /= 2;
    }
    return total;
}

char* sizeVBTEX(CObject3D* obj) {
    printMOKOGO(ss_mem_TEX, SlotsBytes(obj, Scene.Textures));
    return ss_mem_TEX;
}

char* sizeVBBUMP(CObject3D* obj) {
    // The faces' texture slot numbers index the bump table too, so both estimates cover the same
    // slots.
    printMOKOGO(ss_mem_BUMP, SlotsBytes(obj, Scene.Bumps));
    return ss_mem_BUMP;
}

void SetTextForSelectedWorldObject(char* text, char* name) {
    ZOR& z = Scene;
    // Both outputs are set before the selection is tested, so the early return still leaves valid
    // strings.
    text[0] = 0;
    snprintf(name, 1024, "(null)");
    CObject3D* o = Selected();
    if (z.CurrentWorldObject < 0 || !o) return;
    snprintf(name, 1024, "%s", o->Name);
    // One buffer per label, because all the labels must stay alive until the final snprintf reads
    // them.
    char l[5][24];
    const char* lt[5] = {LightText(o->LightSlots[0], l[0], 24), LightText(o->LightSlots[1], l[1], 24),
                         LightText(o->LightSlots[2], l[2], 24), LightText(o->LightSlots[16], l[3], 24),
                         LightText(o->LightSlots[17], l[4], 24)};
    char l18[24];
    const char* lt18 = LightText(o->LightSlots[18], l18, sizeof l18);
    if (!TOGGLE_ADDED) o->Calculate();
    // Must stay ahead of the extents below, which are read from the bounds in Rare.
    if (!z.BoundsFromStorage) o->Bounds();
    const float dx = o->Rare->BoundsMax.x - o->Rare->BoundsMin.x, dy = o->Rare->BoundsMax.y - o->Rare->BoundsMin.y,
                dz = o->Rare->BoundsMax.z - o->Rare->BoundsMin.z;
    char mem[128], tex[128], bump[128];
    snprintf(mem, sizeof mem, "%s", sizeVBKO(o));
    snprintf(tex, sizeof tex, "%s", sizeVBTEX(o));
    snprintf(bump, sizeof bump, "%s", sizeVBBUMP(o));
    const float R = o->CalculateRadius();
    const int i = z.CurrentWorldObject;
    // Carriage return and line feed, passed in pairs to the %c%c in the formats to end each line.
    const char c = 13, n = 10;
    if (!TOGGLE_ADDED) {
        // WorldParts is read with the same index as WorldObjects. When an entry exists, the face
        // and vertex counts are shown as object/part.
        CObject3D* part = z.WorldParts[i];
        if (part)
            snprintf(text, INFO_TEXT,
                     "X:%3.3f , Y:%3.3f , Z:%3.3f %c%cRX:%3.3f , RY:%3.3f , RZ:%3.3f %c%cDX:%3.3f , DY:%3.3f , "
                     "DZ:%3.3f %c%cObject %d [%s]%c%cPlanes:%d Keys:%d%c%cNf=%d/%d Nv=%d/%d%c%cMEM:%s TEX:%s "
                     "BUMP:%s%c%cLights:(%d)[%s][%s][%s]%c%cR=%3.3f%c%c%s",
                     o->Coo.x, o->Coo.y, o->Coo.z, c, n, o->Rot.x, o->Rot.y, o->Rot.z, c, n, dx, dy, dz, c, n, i,
                     o->Name, c, n, o->Rare->nPlanes, o->nKeys, c, n, o->nFaces, part->nFaces, o->nVertices,
                     part->nVertices, c, n, mem, tex, bump, c, n, o->RefObject, lt[0], lt[1], lt[2], c, n, R, c,
                     n, GroupName(o->SceneGroup));
        else
            snprintf(text, INFO_TEXT,
                     "X:%3.3f , Y:%3.3f , Z:%3.3f %c%cRX:%3.3f , RY:%3.3f , RZ:%3.3f %c%cDX:%3.3f , DY:%3.3f , "
                     "DZ:%3.3f %c%cObject %d [%s]%c%cPlanes:%d Keys:%d%c%cNf=%d Nv=%d%c%cMEM:%s TEX:%s "
                     "BUMP:%s%c%cLights:(%d)[%s][%s][%s]%c%cR=%3.3f%c%c%s",
                     o->Coo.x, o->Coo.y, o->Coo.z, c, n, o->Rot.x, o->Rot.y, o->Rot.z, c, n, dx, dy, dz, c, n, i,
                     o->Name, c, n, o->Rare->nPlanes, o->nKeys, c, n, o->nFaces, o->nVertices, c, n, mem, tex, bump, c,
                     n, o->RefObject, lt[0], lt[1], lt[2], c, n, R, c, n, GroupName(o->SceneGroup));
        return;
    }
    const char* shadow = (o->Status2 & 8) ? "DONT CAST SHADOWS" : "CAST SHADOWS";
    const char* ref;
    // RefObject is looked up among the world objects even though the selected object is an added
    // one; an index past the end or an empty entry gives "NO REFERENCE".
    if (o->RefObject < 0) ref = "VOID";
    else if (o->RefObject < z.NbWorldObjects && z.WorldObjects[o->RefObject]) ref = z.WorldObjects[o->RefObject]->Name;
    else ref = "NO REFERENCE";
    char lod[200] = "";
    if (o->Lod) {
        char vb[128];
        printMOKOGO(vb, 32 * o->Lod->nVertices + 12 * o->Lod->nFaces);
        snprintf(lod, sizeof lod, "LOD:(%d,%d) VB:%s", o->Lod->nVertices, o->Lod->nFaces, vb);
    }
    // Indexed by the two low bits of Status2, so it cannot be overrun; bit 8 is independent. A
    // value of 9 reads as "PLAIN" and "DONT CAST SHADOWS".
    static const char* kinds[4] = {"EMPTY", "PLAIN", "EXTERIOR", "EXTERIOR"};
    const char* kind = kinds[o->Status2 & 3];
    const int code = o->Status;
    // Status 88 and above gets an extra line naming the splat kind; 90, for instance, shows the
    // general "SPLATS".
    if (code < 88)
        snprintf(text, INFO_TEXT,
                 "X:%3.3f , Y:%3.3f , Z:%3.3f%c%cRX:%3.3f , RY:%3.3f , RZ:%3.3f%c%cDX:%3.3f , DY:%3.3f , "
                 "DZ:%3.3f%c%cObject %d [%s]%c%cKeys:%d%c%cNf=%d Nv=%d%c%cMEM:%s TEX:%s BUMP:%s%c%cTag:(%s) "
                 "[%s,%s]%c%cLights:[%s,%s,%s]%c%cR=%3.3f%c%c%s%c%c%s%c%c%s%c%c%s",
                 o->Coo.x, o->Coo.y, o->Coo.z, c, n, o->Rot.x, o->Rot.y, o->Rot.z, c, n, dx, dy, dz, c, n, i,
                 o->Name, c, n, o->nKeys, c, n, o->nFaces, o->nVertices, c, n, mem, tex, bump, c, n, ref, lt[0],
                 lt[1], c, n, lt[3], lt[4], lt18, c, n, R, c, n, kind, c, n, shadow, c, n,
                 GroupName(o->SceneGroup), c, n, lod);
    else
        snprintf(text, INFO_TEXT,
                 "X:%3.3f , Y:%3.3f , Z:%3.3f%c%cRX:%3.3f , RY:%3.3f , RZ:%3.3f%c%cDX:%3.3f , DY:%3.3f , "
                 "DZ:%3.3f%c%cObject %d [%s]%c%cKeys:%d%c%cNf=%d Nv=%d%c%c%s%c%cMEM:%s TEX:%s BUMP:%s%c%cTag:(%s) "
                 "[%s,%s]%c%cLights:[%s,%s,%s]%c%cR=%3.3f%c%c%s%c%c%s%c%c%s%c%c%s",
                 o->Coo.x, o->Coo.y, o->Coo.z, c, n, o->Rot.x, o->Rot.y, o->Rot.z, c, n, dx, dy, dz, c, n, i,
                 o->Name, c, n, o->nKeys, c, n, o->nFaces, o->nVertices, c, n,
                 code == 88 ? "GAUSSIAN SPLATS" : code == 99 ? "TEXTURE SPLATS" : "SPLATS", c, n, mem, tex, bump,
                 c, n, ref, lt[0], lt[1], c, n, lt[3], lt[4], lt18, c, n, R, c, n, kind, c, n, shadow, c, n,
                 GroupName(o->SceneGroup), c, n, lod);
}

void GetAttributesInfos(char* name) { SetTextForSelectedWorldObject(AttrString, name); }

// A name too long for the object's Name array is cut to fit. Unlike the other two edits, this one
// records no macro line.
void ModifySelectedWOName(const char* name) {
    CObject3D* o = Selected();
    if (!o || !name) return;
    snprintf(o->Name, sizeof o->Name, "%s", name);
}

void ModifySelectedWOEnv(bool env) {
    if (CObject3D* o = Selected()) {
        o->Env = env ? 1 : 0;
        o->Modified = 1;
    }
    // Recorded even when nothing is selected, as is the attribute edit's line.
    Record("ENV %d", env ? 1 : 0);
}

void ModifySelectedWOAttributes(int a) {
    // Stores the value unchecked; the info text later compares this same Status with 88 to choose
    // its layout.
    if (CObject3D* o = Selected()) o->Status = a;
    Record("ATTR %d", a);
}
