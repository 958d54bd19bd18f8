/*
 * Turns the current object into the tooltip text in two stages. InformationLabel takes the
 * request, picks the world or added table by TOGGLE_ADDED, checks the index, and hands the object
 * to worldLabel or addedLabel. Those join short pieces from the helpers, which write into local
 * buffers or return literals, into the one shared buffer str_context_help_warning. The tooltip is
 * created last, once that text is complete.
 */
#include "editor/infolabel.h"

#include "core/framestate.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/messages.h"
#include "editor/picking.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"

#include <cstdio>

namespace {

constexpr int LABEL_TEXTURES = 448;  // texture numbers counted: 0 to 447

// "TEXTURE PROBLEM" when a face names a texture the device does not have, else null.
const char* textureProblem(const CObject3D* o) {
    // Stops at the first bad face. The null result, also given for an object without faces, lets
    // both label writers leave the line out.
    for (int f = 0; f < o->nFaces; f++)
        if (!Render.IsActiveTexture(o->Faces[f].nT)) return "TEXTURE PROBLEM";
    return nullptr;
}

void sizeText(const CObject3D* o, char* out, size_t room) {
    if (o->nKeys > 0)
        std::snprintf(out, room, "VERTS:%d FACES:%d KEYS:%d", o->nVertices, o->nFaces, o->nKeys);
    else
        std::snprintf(out, room, "VERTS:%d FACES:%d", o->nVertices, o->nFaces);
}

// The face under the mouse and the count of distinct textures; numbers outside 0 to 447 are
// neither counted nor used as indexes.
void textureText(const CObject3D* o, char* out, size_t room) {
    // Faces with textures 3, 3, 7 and 500 give a count of 2: the second 3 is already marked and
    // 500 is out of range.
    bool used[LABEL_TEXTURES] = {};
    int count = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const int t = o->Faces[f].nT;
        // The range tests must stay ahead of used[t], which would otherwise be read outside the
        // array.
        if (t < 0 || t >= LABEL_TEXTURES || used[t]) continue;
        used[t] = true;
        count++;
    }
    // A negative second pointer means there is no second number to show: 5 and -1 with three
    // textures give "5 of 3", 5 and 6 give "5/6 of 3".
    if (TEXTURE_FACE_POINTER2 >= 0)
        std::snprintf(out, room, "%d/%d of %d", TEXTURE_FACE_POINTER, TEXTURE_FACE_POINTER2, count);
    else
        std::snprintf(out, room, "%d of %d", TEXTURE_FACE_POINTER, count);
}

const char* sceneText(const CObject3D* o) {
    static const char* const names[4] = {"FIRST SCENE", "SECOND SCENE", "THIRD SCENE", "FOURTH SCENE"};
    // A group outside 0 to 3 gives an empty text, so its line stays in the label but blank.
    return o->SceneGroup >= 0 && o->SceneGroup < 4 ? names[o->SceneGroup] : "";
}

void worldLabel(const ZOR& z, int i, const CObject3D* o) {
    char size[96], tex[96];
    sizeText(o, size, sizeof size);
    textureText(o, tex, sizeof tex);
    // Status is compared whole here, while addedLabel reads it as bits.
    const char* kind = o->Status == 1     ? "PLAIN"
                       : o->Status == 2   ? "EXTERIOR"
                       : o->Status == 666 ? "ADD METABALL"
                       : o->Status == 667 ? "SUB METABALL"
                                          : "EMPTY";
    // The toggle table may be null, in which case the object is reported as lightmapped.
    const char* lighting = z.WorldShadowsToggle && z.WorldShadowsToggle[i] ? "DYNAMIC LIGHTING" : "LIGHTMAPS";
    const char* problem = textureProblem(o);
    char* s = str_context_help_warning;
    // Measured on the global because sizeof s would give the size of a pointer.
    const size_t n = sizeof str_context_help_warning;
    // Both formats share every line but the last; a line added to one needs the same change in the
    // other, with its 13, 10 pair in matching order.
    if (problem)
        std::snprintf(s, n, "(%d) \"%s\" %c%cWORLD%c%c%s%c%c%s%c%c%s%c%cnT:%s%c%c%s%c%c%s", i, o->Name, 13, 10, 13, 10,
                      size, 13, 10, kind, 13, 10, lighting, 13, 10, tex, 13, 10, sceneText(o), 13, 10, problem);
    else
        std::snprintf(s, n, "(%d) \"%s\" %c%cWORLD%c%c%s%c%c%s%c%c%s%c%cnT:%s%c%c%s", i, o->Name, 13, 10, 13, 10, size,
                      13, 10, kind, 13, 10, lighting, 13, 10, tex, 13, 10, sceneText(o));
}

void addedLabel(const ZOR& z, int i, const CObject3D* o) {
    char size[96], tex[96];
    sizeText(o, size, sizeof size);
    textureText(o, tex, sizeof tex);
    const int flags = o->Status, second = o->Status2;
    // The first match wins, so glass hides environment mapping, and both hide the mode in the low
    // bits of Status2. A Status of 5 reads as GLASS here (5 & 4) and UNBREAKABLE below (5 & 3 is
    // 1).
    const char* shading = (flags & 4) ? "GLASS"
                          : o->Env    ? "ENV MAPPING"
                          : (second & 3) == 1 ? "SPECIFIC"
                          : (second & 3) == 2 ? "NORMAL SHADING"
                                              : "INTERIOR SHADING";
    const char* physics = (flags & 3) == 1 ? "UNBREAKABLE" : (flags & 3) == 2 ? "FIXED" : "DYNAMIC";
    const char* shadows = (second & 8) ? "DO NOT CAST SHADOWS" : "CAST SHADOWS";
    const char* overclass = (second & 3) == 2 ? "OVERCLASS EXTERIOR" : "OVERCLASS INTERIOR";
    const int ref = o->AddedReference;
    // Null for a reference out of range or an empty slot; the lines below index AddedNavMesh by
    // ref only when this is set.
    const CObject3D* refObject = ref >= 0 && ref < z.NbAddedObjects ? z.AddedObjects[ref] : nullptr;
    const char* nav = AddedNavMesh[i] >= 0 ? "NAV MESHED"
                      : refObject          ? (AddedNavMesh[ref] >= 0 ? "IMP NAV MESHED" : "NO NAV")
                                           : "NO NAV";
    const char* lod = o->Lod      ? "WITH L.O.D."
                      : refObject ? (refObject->Lod ? "IMP WITH L.O.D." : "NORMAL")
                                  : "NORMAL";
    const char* attributes = o->KeyNames && o->KeyNames[0] ? o->KeyNames : nullptr;
    const char* problem = textureProblem(o);
    char* s = str_context_help_warning;
    const size_t n = sizeof str_context_help_warning;
    // The quoted attribute line and the problem line only when there is something to show.
    int k = std::snprintf(s, n, "(%d) \"%s\" %c%cADDED%c%c%s%c%c%s", i, o->Name, 13, 10, 13, 10, size, 13, 10, shading);
    // snprintf returns the length it wanted, so k can pass n after a cut. The test then turns
    // later calls into no-ops and keeps n - k from wrapping around.
    auto add = [&](const char* format, const char* text) {
        if (k >= 0 && (size_t)k < n) k += std::snprintf(s + k, n - (size_t)k, format, 13, 10, text);
    };
    if (attributes) add("%c%c\"%s\"", attributes);
    add("%c%c%s", physics);
    add("%c%c%s", shadows);
    add("%c%cnT:%s", tex);
    add("%c%c%s", sceneText(o));
    add("%c%c%s", overclass);
    if (problem) add("%c%c%s", problem);
    add("%c%c%s", nav);
    add("%c%c%s", lod);
}

}  // namespace

void InformationLabel() {
    // Returning before the flag is cleared keeps a request pending while an animation is rendered
    // out.
    if (!TAG_DRAW_TOOLTIP || SAVE_ANIM_DIRECTX_RENDERING) return;
    // Cleared ahead of the index checks, so a request with no valid current object is dropped, not
    // retried each frame.
    TAG_DRAW_TOOLTIP = 0;
    const ZOR& z = Scene;
    const int i = z.CurrentWorldObject;
    if (TOGGLE_ADDED) {
        if (i < 0 || i >= z.NbAddedObjects || !z.AddedObjects[i]) return;
        addedLabel(z, i, z.AddedObjects[i]);
    } else {
        if (i < 0 || i >= z.NbWorldObjects || !z.WorldObjects[i]) return;
        worldLabel(z, i, z.WorldObjects[i]);
    }
    CreateToolTipDynamicInfo();
}
