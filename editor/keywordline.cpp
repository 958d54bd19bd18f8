// The shared readings, targets and replacements of the macro keyword families
// (editor/keywordline.h).
#include "editor/keywordline.h"

#include "collision/bspvolumic.h"
#include "editor/scriptcommand.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// A word past the end reads as the empty string, so it matches no keyword.
bool KeywordLine::is(int i, const char* word) const { return std::strcmp((*this)[i], word) == 0; }

bool KeywordLine::read(int i, int& value) const
{
    int v = 0;
    // An empty word makes sscanf return EOF and not 0, hence the comparison with 1.
    if (std::sscanf((*this)[i], "%d", &v) != 1) return false;
    value = v;
    return true;
}

bool KeywordLine::read(int i, float& value) const
{
    float v = 0;
    if (std::sscanf((*this)[i], "%f", &v) != 1 || !std::isfinite(v)) return false;
    value = v;
    return true;
}

int KeywordLine::integer(int i, int fallback) const
{
    // fallback is this function's own copy, and read overwrites it only on success, so the result
    // of read need not be tested.
    read(i, fallback);
    return fallback;
}

float KeywordLine::real(int i, float fallback) const
{
    read(i, fallback);
    return fallback;
}

bool RunKeywordRows(const KeywordRow* rows, size_t n, const KeywordLine& line, bool& result)
{
    for (size_t r = 0; r < n; r++) {
        bool match = true;
        // Only the pattern's words are compared; extra words on the line do not prevent a match,
        // and the body can read them as arguments.
        for (int w = 0; w < 4 && rows[r].pattern[w] && match; w++) match = line.is(w, rows[r].pattern[w]);
        if (!match) continue;
        result = rows[r].run(line);
        // True means that a row matched, even when its body answered false, so no later row is
        // tried.
        return true;
    }
    return false;
}

namespace keywords {

ZOR& scene() { return ScriptCommandScene ? *ScriptCommandScene : Scene; }

CObject3D** list(bool added, int& count)
{
    ZOR& z = scene();
    count = added ? z.NbAddedObjects : z.NbWorldObjects;
    if (count > SCENE_OBJECTS) count = SCENE_OBJECTS;
    if (count < 0) count = 0;
    return added ? z.AddedObjects : z.WorldObjects;
}

CObject3D** list(int& count) { return list(TOGGLE_ADDED != 0, count); }

CObject3D* at(int i)
{
    int n = 0;
    CObject3D** l = list(n);
    return l && i >= 0 && i < n ? l[i] : nullptr;
}

CObject3D* current(int& index)
{
    // The index is handed back even when the object is null, and may then be out of range.
    index = scene().CurrentWorldObject;
    return at(index);
}

CObject3D* current()
{
    int i = -1;
    return current(i);
}

CObject3D* previous() { return at(scene().PreviousWorldObject); }

CObject3D* currentWorld()
{
    int n = 0;
    CObject3D** l = list(false, n);
    const int i = scene().CurrentWorldObject;
    return i >= 0 && i < n ? l[i] : nullptr;
}

CObject3D* previousWorld()
{
    int n = 0;
    CObject3D** l = list(false, n);
    const int i = scene().PreviousWorldObject;
    return i >= 0 && i < n ? l[i] : nullptr;
}

bool replace(int i, CObject3D* made, unsigned keep)
{
    int n = 0;
    CObject3D** l = list(n);
    if (!made || !l || i < 0 || i >= n) return false;
    CObject3D* old = l[i];
    // An object rebuilt in place is its own replacement and must not be released. For a different
    // one, everything has to be copied before the release; an empty slot is simply filled.
    if (old && old != made) {
        if (keep & KEEP_PLACEMENT) {
            made->Coo = old->Coo;
            made->Rot = old->Rot;
            made->Status = old->Status;
        }
        if (keep & KEEP_NAME) std::memcpy(made->Name, old->Name, sizeof made->Name);
        if (keep & KEEP_FLAGS) made->Status2 = old->Status2;
        // The scene group carries over whatever keep says.
        made->SceneGroup = old->SceneGroup;
        if (TOGGLE_ADDED) moveanimstring(made, old);
        ReleaseObject(old);
    }
    l[i] = made;
    made->Modified = 1;
    return true;
}

int append(bool added, CObject3D* o)
{
    ZOR& z = scene();
    // A reference, so the increment at the end updates the scene's count: with 3 objects, o goes
    // into slot 3, 3 is returned and the count becomes 4.
    int& n = added ? z.NbAddedObjects : z.NbWorldObjects;
    if (n < 0 || n >= SCENE_OBJECTS) {
        // The function owns o from the call on; after -1 the caller must not use it.
        ReleaseObject(o);
        return -1;
    }
    o->SceneGroup = z.SceneId;
    o->Modified = 1;
    (added ? z.AddedObjects : z.WorldObjects)[n] = o;
    return n++;
}

void clearTags(CObject3D* o)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
}

int copyTags(CObject3D* o)
{
    int k = 0;
    for (int f = 0; f < o->nFaces; f++) {
        // Untagged faces lose an older mark too: tags 0, 5, 0, 2 become the marks and the result
        // is 2.
        o->Faces[f].tag = o->Faces[f].tag2;
        k += o->Faces[f].tag2 != 0;
    }
    return k;
}

}  // namespace keywords
