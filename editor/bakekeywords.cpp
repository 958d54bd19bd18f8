/*
 * Turns one line of macro words into baking work on the current object. BakeKeywords matches the
 * first word, and the second where a keyword needs it, then fetches its operands from the editor's
 * globals at that moment. A matched line returns true even when no work was possible, so the
 * caller can tell an unknown keyword from one without a target.
 */
#include "editor/bakekeywords.h"

#include "ai/pobnav.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "modelling/current.h"
#include "pointcloud/remap.h"
#include "pointcloud/retexture.h"
#include "scene/zor.h"
#include "textures/cloudhooks.h"

#include <cstdio>
#include <cstring>

namespace {

// The result is never a null pointer, so strcmp and sscanf can take it whatever the length of the
// line.
const char* word(const char* const* words, int count, int i) { return i < count && words[i] ? words[i] : ""; }

bool is(const char* const* words, int count, int i, const char* keyword)
{
    return std::strcmp(word(words, count, i), keyword) == 0;
}

// The number a word holds ("%d": its leading digits), or `fallback` when it holds none.
int number(const char* text, int fallback)
{
    int n = fallback;
    return std::sscanf(text, "%d", &n) == 1 ? n : fallback;
}

// The stored index is checked against the list of the mode now active, since it may lie beyond
// that list's end.
CObject3D* previousObject()
{
    int n = 0;
    CObject3D** list = ModeObjects(n);
    const int p = Scene.PreviousWorldObject;
    return list && p >= 0 && p < n ? list[p] : nullptr;
}

// The impostor of the current object: boxes (level 1) or a star (level 2).
void impostorTexture(int level, int resolution)
{
    CObject3D* o = TOGGLE_SELECTION ? nullptr : CurrentObject();
    if (!o) return;
    const int k = CreateNavMeshPOB2(Scene.CurrentWorldObject, o, level, TOGGLE_ADDED);
    if (k < 0) return;
    CObject3D* hull = Scene.AddedObjects[k];
    hull->InverseOrientation();
    std::snprintf(hull->Name, sizeof hull->Name, "IMPTEX");
    if (GenerateTextureFromVerticesColorRefTotal) GenerateTextureFromVerticesColorRefTotal(hull, o, resolution);
    // k indexes the added objects, so the index and the mode must change together; without the
    // next line it would select an unrelated world object.
    Scene.CurrentWorldObject = k;
    TOGGLE_ADDED = 1;
}

}  // namespace

bool BakeKeywords(const char* const* words, int count)
{
    const bool impostor = is(words, count, 0, "IMPOSTOR"), star = is(words, count, 0, "ETOILE");
    if ((impostor || star) && is(words, count, 1, "TEXTURE")) {
        impostorTexture(impostor ? 1 : 2, number(word(words, count, 2), 0));
        return true;
    }
    if (is(words, count, 0, "MAPPING") && is(words, count, 1, "APPROX")) {
        CObject3D* o = TOGGLE_SELECTION ? nullptr : CurrentObject();
        if (o) ProjectMappingFrom(o, previousObject(), number(word(words, count, 2), 0));
        return true;
    }
    if (is(words, count, 0, "RETEXTURING")) {
        CObject3D* o = TOGGLE_SELECTION ? nullptr : CurrentObject();
        if (o) ReTexturageMappingDelaunay(o);
        return true;
    }
    if (is(words, count, 0, "COLORMAP")) {
        CObject3D* o = TOGGLE_SELECTION ? nullptr : CurrentObject();
        int resolution = 0;
        // The parse result is kept apart from the value because a missing number must stop the
        // work, while a written 0 is still passed on.
        const bool given = std::sscanf(word(words, count, 1), "%d", &resolution) == 1;
        if (o && given && GenerateTextureFromVerticesColorRefTotal)
            GenerateTextureFromVerticesColorRefTotal(o, previousObject(), resolution);
        return true;
    }
    return false;
}
