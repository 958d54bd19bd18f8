// The selection, tagging, pick and face-creation keywords of the macro language
// (editor/selectionkeywords.h).
#include "editor/selectionkeywords.h"

#include "core/framestate.h"
#include "core/matrix.h"
#include "core/str.h"
#include "editor/hooks.h"
#include "editor/scriptcommand.h"
#include "mesh/object3d.h"
#include "modelling/facetags.h"
#include "scene/zor.h"

#include <cstdio>
#include <cstring>

namespace {

bool is(const char* const* words, int i, const char* keyword) { return std::strcmp(words[i], keyword) == 0; }

// The number a word holds ("%d": its leading digits); false when it holds none.
bool integer(const char* text, int& n) { return std::sscanf(text, "%d", &n) == 1; }

// A script can run against a scene of its own, so every function here goes through this one and
// none names Scene directly.
ZOR& scene() { return ScriptCommandScene ? *ScriptCommandScene : Scene; }

// The list the mode points at, with its count cut to SCENE_OBJECTS, the bound used for
// WorldObjectSelected as well. Entries can be null, so callers test each one.
CObject3D** modeList(int& count)
{
    ZOR& z = scene();
    count = TOGGLE_ADDED ? z.NbAddedObjects : z.NbWorldObjects;
    if (count > SCENE_OBJECTS) count = SCENE_OBJECTS;
    return TOGGLE_ADDED ? z.AddedObjects : z.WorldObjects;
}

// CurrentWorldObject is one index shared by both lists: with TOGGLE_ADDED on, 3 means added object
// 3, otherwise world object 3. An index outside the list or an empty slot gives null.
CObject3D* current()
{
    int n = 0;
    CObject3D** list = modeList(n);
    const int c = scene().CurrentWorldObject;
    return c >= 0 && c < n ? list[c] : nullptr;
}

// Reads the world list whatever TOGGLE_ADDED says, unlike current(); createFace depends on that
// for both of its objects.
CObject3D* worldAt(int i)
{
    ZOR& z = scene();
    return i >= 0 && i < z.NbWorldObjects && i < SCENE_OBJECTS ? z.WorldObjects[i] : nullptr;
}

// VERTICES SELECT and FACES SELECT.
void toggleVertexMode()
{
    ZOR& z = scene();
    // Read before the end of the function clears it: this is what tells that face mode is being
    // left.
    const bool faces = z.FaceSelectionMode != 0;
    z.VertexSelection = z.VertexSelection ? 0 : 1;
    CObject3D* o = current();
    if (faces && !TOGGLE_SELECTION && o) {
        // Old vertex marks go first, so the result is exactly the corners of the tagged faces.
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& face = o->Faces[f];
            if (!face.tag2) continue;
            for (int c : {face.v0, face.v1, face.v2})
                if (c >= 0 && c < o->nVertices) o->Vertices[c].tag2 = 1;
        }
    }
    // Cleared on every call, also when vertex mode has just been turned off, so the two modes are
    // never both on afterwards.
    z.FaceSelectionMode = 0;
}

// The mirror of toggleVertexMode, but a face needs only one selected corner. Going there and back
// can therefore grow a selection: face (0,1,2) becomes vertices 0, 1 and 2, and these become every
// face that touches any of them.
void toggleFaceMode()
{
    ZOR& z = scene();
    const bool vertices = z.VertexSelection != 0;
    z.FaceSelectionMode = z.FaceSelectionMode ? 0 : 1;
    CObject3D* o = current();
    if (vertices && !TOGGLE_SELECTION && o) {
        auto selected = [o](int c) { return c >= 0 && c < o->nVertices && o->Vertices[c].tag2 != 0; };
        for (int f = 0; f < o->nFaces; f++) {
            CFace& face = o->Faces[f];
            // Writes 0 as well as 1, so earlier face tags are replaced without a clearing pass.
            face.tag2 = selected(face.v0) || selected(face.v1) || selected(face.v2) ? 1 : 0;
        }
    }
    z.VertexSelection = 0;
}

// TAG and UNTAG: the integer words after the keyword.
void tagList(const char* const* words, int count, bool untag)
{
    ZOR& z = scene();
    CObject3D* o = current();
    if (!o) return;
    for (int w = 1; w < count; w++) {
        int i = 0;
        // A word without a number is skipped and the rest of the list still counts; "12abc" reads
        // as 12.
        if (!integer(words[w], i)) continue;
        // Only tagging reaches the vertices: UNTAG in vertex mode leaves them as they are.
        if (!untag && z.VertexSelection && i >= 0 && i < o->nVertices) o->Vertices[i].tag2 = 1;
        if (z.FaceSelectionMode && i >= 0 && i < o->nFaces) o->Faces[i].tag2 = untag ? 0 : 1;
    }
}

// Covers both lists whatever the current mode, and clears a face's working tag along with its
// selection tag, so no later step finds leftovers in either.
void resetTags()
{
    ZOR& z = scene();
    auto clear = [](CObject3D* o) {
        if (!o) return;
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    };
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++) clear(z.WorldObjects[i]);
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) clear(z.AddedObjects[i]);
}

// TAGCLOSE and FULLTAGCLOSE: the connected part from face n (through shared vertices, or through
// coinciding positions) tagged; a face number outside the object changes nothing.
bool tagClose(const char* const* words, int welded)
{
    CObject3D* o = current();
    int n = 0;
    // Returns true even when nothing could be tagged: the line was recognised, and false would
    // tell the caller otherwise.
    if (!o || !integer(words[1], n) || !TAGCLOSE(o, n, welded)) return true;
    // The result is added to tag2 and nothing is cleared there, so several lines in a row gather
    // several parts.
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].tag) o->Faces[f].tag2 = 1;
    return true;
}

// The objects of one list selected by a test, marked changed; multi-selection on.
template <class Test>
void selectWhere(bool added, Test test)
{
    ZOR& z = scene();
    // TOGGLE_ADDED is left alone here. The flags are indexed alike for both lists, so the mode has
    // to agree with `added` for them to be read against the right objects; ALLWORLD and ALLADDED
    // set it before calling.
    TOGGLE_SELECTION = 1;
    CObject3D** list = added ? z.AddedObjects : z.WorldObjects;
    const int n = added ? z.NbAddedObjects : z.NbWorldObjects;
    for (int i = 0; i < n && i < SCENE_OBJECTS; i++) {
        CObject3D* o = list[i];
        if (!o) {
            // An empty slot drops its flag too, or an old selection would pass to whatever object
            // fills the slot later.
            WorldObjectSelected[i] = 0;
            continue;
        }
        o->Modified = 1;
        WorldObjectSelected[i] = test(o) ? 1 : 0;
    }
}

bool hasTexture(const CObject3D* o, int t)
{
    for (int f = 0; f < o->nFaces; f++)
        if (o->Faces[f].nT == t) return true;
    return false;
}

// The script text of an added object: its attribute text (none for objects with morph keys,
// whose text block holds the key names).
const char* scriptText(const CObject3D* o) { return o->nKeys > 0 ? nullptr : o->KeyNames; }

// SELECTADDEDBYSCRIPT and its two variants: every object marked changed; the matching added
// objects selected, each becoming current, in added-object multi-selection.
template <class Test>
void selectAddedByScript(Test test)
{
    ZOR& z = scene();
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z.AddedObjects[i];
        // Cleared before the null check and the test, so the flags describe this search alone even
        // when nothing matches.
        WorldObjectSelected[i] = 0;
        if (!o) continue;
        o->Modified = 1;
        if (!test(scriptText(o))) continue;
        WorldObjectSelected[i] = 1;
        // Each match overwrites the last: with matches at 2 and 5, both are flagged and 5 ends up
        // current. Without a match, the current index and both modes stay as they were.
        z.CurrentWorldObject = i;
        TOGGLE_ADDED = 1;
        TOGGLE_SELECTION = 1;
    }
}

// Compares whole names, case included, with no pattern matching. The number of matches decides the
// kind of selection, so the flags are set first and settled after the loop.
void selectAddedStrict(const char* name)
{
    ZOR& z = scene();
    int matches = 0, last = -1;
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++) {
        CObject3D* o = z.AddedObjects[i];
        WorldObjectSelected[i] = 0;
        if (!o) continue;
        o->Modified = 1;
        if (std::strcmp(o->Name, name) != 0) continue;
        WorldObjectSelected[i] = 1;
        z.CurrentWorldObject = last = i;
        matches++;
    }
    // Two or more matches switch multi-selection on. A single one is expressed by the current
    // index alone, so its flag is taken back; with none, the current index has not moved.
    if (matches >= 2) TOGGLE_SELECTION = 1;
    else if (matches == 1) WorldObjectSelected[last] = 0;
}

void invertSelection()
{
    int n = 0;
    CObject3D** list = modeList(n);
    TOGGLE_SELECTION = 1;
    for (int i = 0; i < n; i++) {
        // Any nonzero flag counts as selected, so 1 and 3 both become 0, and the stored values are
        // 0 or 1 afterwards. Empty slots are flipped as well.
        WorldObjectSelected[i] = 1 - (WorldObjectSelected[i] ? 1 : 0);
        if (list[i]) list[i]->Modified = 1;
    }
}

// CREATEFACE i0 i1 i2: false, changing nothing, when a corner names no vertex.
bool createFace(const char* const* words)
{
    ZOR& z = scene();
    int corner[3];
    for (int k = 0; k < 3; k++)
        if (!integer(words[k + 1], corner[k])) return false;
    CObject3D* a = worldAt(z.CurrentWorldObject);
    // Without a current world object there is nothing to extend; the line still counts as handled.
    if (!a) return true;
    CObject3D* b = worldAt(z.PreviousWorldObject);
    // All three corners are checked before the first write, which is what lets a false return
    // promise that nothing changed. For a negative index, -1 is vertex 0 of the previous object
    // and -3 its vertex 2. The count reserves one new vertex for each negative corner, so the same
    // index given twice yields two copies.
    int negatives = 0;
    for (int c : corner) {
        if (c >= 0 && c >= a->nVertices) return false;
        if (c < 0 && (!b || -c - 1 >= b->nVertices)) return false;
        negatives += c < 0;
    }
    // Calc must be current for both objects, since the borrowed corners are taken from their world
    // positions below.
    a->Calculate();
    if (b) b->Calculate();
    // Done before the vertices are copied, so the new object starts without selected vertices too.
    for (CObject3D* o : {a, b})
        if (o)
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 0;
    CMatrix m;
    m.Id();
    m.RotationDegre(a->Rot);
    m.Translation(a->Coo);
    // The inverse of the current object's placement takes a world point into its local space,
    // where vertices are stored.
    CMatrix inv;
    inv.Inverse4x4(m);
    CObject3D* n = new CObject3D;
    n->Init(a->nVertices + negatives, a->nFaces + 1);
    if (a->nVertices > 0) std::memcpy(n->Vertices, a->Vertices, sizeof(CVertex) * (size_t)a->nVertices);
    if (a->nFaces > 0) std::memcpy(n->Faces, a->Faces, sizeof(CFace) * (size_t)a->nFaces);
    int next = a->nVertices;
    // By reference, because each negative corner is replaced by the index of its copy. With 8
    // vertices in the current object, corners 0, -1, -3 become 0, 8, 9.
    for (int& c : corner) {
        if (c >= 0) continue;
        const CVector w = b->Vertices[-c - 1].Calc;
        CVertex& v = n->Vertices[next];
        // The whole vertex is copied for its other attributes; then the position is replaced by
        // the world point multiplied, as a row vector, by the inverse. Row 3 holds the
        // translation.
        v = b->Vertices[-c - 1];
        v.Stok.Init(w.x * inv.m[0][0] + w.y * inv.m[1][0] + w.z * inv.m[2][0] + inv.m[3][0],
                    w.x * inv.m[0][1] + w.y * inv.m[1][1] + w.z * inv.m[2][1] + inv.m[3][1],
                    w.x * inv.m[0][2] + w.y * inv.m[1][2] + w.z * inv.m[2][2] + inv.m[3][2]);
        v.tag = v.tag2 = 0;
        c = next++;
    }
    // The new face's record is cleared whole (allocation leaves most of it as it found it).
    CFace& f = n->Faces[a->nFaces];
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f.v0 = corner[0];
    f.v1 = corner[1];
    f.v2 = corner[2];
    f.ref = 0;
    f.tag = 0;
    f.tag2 = 0;
    f.nT = a->nFaces > 0 ? a->Faces[a->nFaces - 1].nT : 0;
    // Needs every face and vertex in place, so it comes after the new triangle is filled in.
    n->SetFaces();
    n->CalculateNormals(-1);
    n->Coo = a->Coo;
    n->Rot = a->Rot;
    n->Status = a->Status;
    std::memcpy(n->Name, a->Name, sizeof n->Name);
    n->Modified = 1;
    // The slot takes the new mesh before the old one is deleted, so the list never holds a freed
    // pointer. Nothing may read `a` after that, nor `b`, which is the same object when both
    // indices are equal.
    z.WorldObjects[z.CurrentWorldObject] = n;
    DeleteSceneMesh(a);
    return true;
}

}  // namespace

// Copies zeros too, so working tags from an earlier operation do not survive. The object must not
// be null.
int setTagsBeforeApply(CObject3D* object)
{
    int tagged = 0;
    for (int f = 0; f < object->nFaces; f++) {
        object->Faces[f].tag = object->Faces[f].tag2;
        tagged += object->Faces[f].tag2 != 0;
    }
    return tagged;
}

// Tries the keywords in turn and returns true for a recognised one, even if it had no effect, and
// false when none fits. The second word is read even for keywords that take none, so the array
// needs a readable second entry whatever `count` says.
bool SelectionKeywords(const char* const* words, int count)
{
    ZOR& z = scene();
    if (is(words, 0, "SELECTED")) {
        int n = z.CurrentWorldObject;
        // A word without a number leaves n at the current index, so current and previous become
        // equal. The range is not checked here; current() and worldAt() do that on use.
        integer(words[1], n);
        z.PreviousWorldObject = z.CurrentWorldObject;
        z.CurrentWorldObject = n;
        return true;
    }
    if (is(words, 0, "VERTICES") && is(words, 1, "SELECT")) {
        toggleVertexMode();
        return true;
    }
    if (is(words, 0, "FACES") && is(words, 1, "SELECT")) {
        toggleFaceMode();
        return true;
    }
    if (is(words, 0, "TAG")) {
        tagList(words, count, false);
        return true;
    }
    if (is(words, 0, "TAGALL")) {
        // Follows whichever mode is on; with neither on, nothing is marked.
        if (CObject3D* o = current()) {
            if (z.VertexSelection)
                for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag2 = 1;
            if (z.FaceSelectionMode)
                for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
        }
        return true;
    }
    if (is(words, 0, "UNTAG")) {
        tagList(words, count, true);
        return true;
    }
    if (is(words, 0, "TAGS") && is(words, 1, "RESET")) {
        resetTags();
        return true;
    }
    if (is(words, 0, "TAGCLOSE")) return tagClose(words, 1);
    if (is(words, 0, "FULLTAGCLOSE")) return tagClose(words, 0);
    const char* w = words[1];
    if (is(words, 0, "SELECTBYNAMES") || is(words, 0, "SELECTADDEDBYNAMES")) {
        selectWhere(is(words, 0, "SELECTADDEDBYNAMES"), [w](CObject3D* o) { return str_cmp_match(o->Name, w) != 0; });
        return true;
    }
    if (is(words, 0, "SELECTBYTEXTURE") || is(words, 0, "SELECTADDEDBYTEXTURE")) {
        // Stays -1 when the word holds no number, so only faces whose nT is -1 match.
        int t = -1;
        integer(w, t);
        selectWhere(is(words, 0, "SELECTADDEDBYTEXTURE"), [t](CObject3D* o) { return hasTexture(o, t); });
        return true;
    }
    if (is(words, 0, "SELECTADDEDSTRICT")) {
        selectAddedStrict(w);
        return true;
    }
    if (is(words, 0, "SELECTADDEDBASE")) {
        if (TOGGLE_ADDED == 1)
            if (CObject3D* o = current())
                if (o->ImpostorIndex >= 0) z.CurrentWorldObject = o->ImpostorIndex;
        return true;
    }
    if (is(words, 0, "SELECTADDEDBYSCRIPT")) {
        // The null test keeps objects without script text out of this search and also out of the
        // opposite one below; they are found by SELECTADDEDWITHOUTSCRIPT alone.
        selectAddedByScript([w](const char* s) { return s && str_cmp_match(s, w); });
        return true;
    }
    if (is(words, 0, "SELECTADDEDBYSCRIPTLESS")) {
        selectAddedByScript([w](const char* s) { return s && !str_cmp_match(s, w); });
        return true;
    }
    if (is(words, 0, "SELECTADDEDWITHOUTSCRIPT")) {
        // Objects with morph keys land here too, since scriptText gives null for them. A text that
        // exists but is empty does not.
        selectAddedByScript([](const char* s) { return s == nullptr; });
        return true;
    }
    if (is(words, 0, "ALLWORLD") || is(words, 0, "ALLINTERIOR")) {
        const bool interior = is(words, 0, "ALLINTERIOR");
        TOGGLE_ADDED = 0;
        selectWhere(false, [interior](CObject3D* o) { return !interior || o->Status != 2; });
        return true;
    }
    if (is(words, 0, "ALLADDED")) {
        TOGGLE_ADDED = 1;
        selectWhere(true, [](CObject3D*) { return true; });
        return true;
    }
    if (is(words, 0, "INVSELECTION")) {
        invertSelection();
        return true;
    }
    return false;
}

bool PickKeywords(const char* const* words, int)
{
    if (is(words, 0, "WOS")) {
        int n = 0;
        if (!integer(words[1], n) || n < 0 || n >= SCENE_OBJECTS) return true;
        // Looks at the lowest bit only and stores 0 or 1: 1 and 3 become 0, 2 becomes 1. The flag
        // changes even when the slot is empty or past the list's end; only the Modified mark needs
        // an object.
        WorldObjectSelected[n] = (WorldObjectSelected[n] & 1) == 0 ? 1 : 0;
        int count = 0;
        CObject3D** list = modeList(count);
        if (n < count && list[n]) list[n]->Modified = 1;
        return true;
    }
    // A recognised CREATEFACE can still return false, for a bad corner, so false from here does
    // not always mean an unknown keyword.
    if (is(words, 0, "CREATEFACE")) return createFace(words);
    return false;
}
