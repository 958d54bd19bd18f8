/*
 * Script built-ins that find, compare and read the names of world and added objects, clear the
 * objects' tags and set clipping distances. The world and added versions share the helpers below,
 * with a flag choosing the object list of the scene being run. A search by name leaves its hit in
 * a global, and the matching "next" call resumes just after it, so the two are meant to be called
 * in turn.
 */
#include "scriptlib/script_names.h"

#include "scene/secondary.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/scriptargs.h"

#include <cstdio>
#include <cstring>
#include <string>

// Last hit of each search, -1 after a miss. With the same name on objects 2 and 5, a first search
// gives 2, then "next" gives 5, then -1, and one more "next" starts over and gives 2.
int TAGWOBYNAME = -1, TAGADDBYNAME = -1;

namespace {

const char* const NAMES_WORLD_COUNT = "Number of -World Objects- is overpassed.";
const char* const NAMES_ADDED_COUNT = "Number of -Additionnals- is overpassed.";

int namesCount(bool world) {
    const ZOR& z = ScriptRunScene();
    return world ? z.NbWorldObjects : z.NbAddedObjects;
}
// Object n of the kind, or null outside the objects.
CObject3D* namesObject(bool world, int n) {
    ZOR& z = ScriptRunScene();
    if (n < 0 || n >= namesCount(world)) return nullptr;
    return (world ? z.WorldObjects : z.AddedObjects)[n];
}
// Turns a null text into an empty string, so that strcmp and strstr never receive a null pointer.
const char* namesText(const Variable& v) { return v.text ? v.text : ""; }

// The name into the string argument, cut to its storage; a name holding '%' is copied as it is.
void namesIntoString(Variable& v, const char* name) {
    // The terminating zero counts in the length: with a length of 5, "Table1" arrives as "Tabl".
    // An argument that is not a string, or has no storage, is left alone without an error.
    if (v.type == VAR_STRING && v.text && v.length > 0) std::snprintf(v.text, (size_t)v.length, "%s", name);
}

// "TEXT [NAME]" raised for fn; -1.
int namesNoneMatching(const char* fn, const char* what, const Variable& name) {
    const std::string grr = std::string(what) + " [" + namesText(name) + "]";
    return ScriptRuntimeError(fn, grr.c_str());
}

// The first object from `from` on whose name equals name, else -1.
int namesSearch(bool world, const char* name, int from) {
    const int n = namesCount(world);
    // Starting past the end finds nothing and gives -1. The comparison is exact and
    // case-sensitive.
    for (int i = from < 0 ? 0 : from; i < n; i++)
        if (CObject3D* o = namesObject(world, i))
            if (std::strcmp(o->Name, name) == 0) return i;
    return -1;
}

// A bad index raises an error here but still answers 0, and the string argument keeps its old
// text.
int namesNameOf(Variable* a, bool world, const char* fn) {
    if (CObject3D* o = namesObject(world, a[0].intValue)) namesIntoString(a[1], o->Name);
    else ScriptRuntimeError(fn, world ? NAMES_WORLD_COUNT : NAMES_ADDED_COUNT);
    return 0;
}

// Answers 1 for a hit, 0 for a different name and -1 when there is no such object. With match the
// text may stand anywhere in the name: "Tree" hits "OakTree", which the exact form rejects. Only
// the match form raises an error on an empty list, so the exact callers can pass null for none.
int namesCheck(Variable* a, bool world, bool match, const char* fn, const char* none) {
    if (match && namesCount(world) == 0) return namesNoneMatching(fn, none, a[1]);
    CObject3D* o = namesObject(world, a[0].intValue);
    if (!o) return -1;
    return (match ? std::strstr(o->Name, namesText(a[1])) != nullptr : std::strcmp(o->Name, namesText(a[1])) == 0) ? 1 : 0;
}

int namesGetName(Variable* a, bool world, const char* fn) {
    if (namesCount(world) == 0) return ScriptRuntimeError(fn, "No Added matching.");
    // Unlike namesNameOf, an index outside a non-empty list raises nothing: the string stays
    // unchanged and the answer is 0.
    if (CObject3D* o = namesObject(world, a[0].intValue)) namesIntoString(a[1], o->Name);
    return 0;
}

}  // namespace

int script_name_world(Variable* a) { return namesNameOf(a, true, "nameWorld"); }
int script_name_added(Variable* a) { return namesNameOf(a, false, "nameAdded"); }

int script_reset_tag_world(Variable*) {
    ZOR& z = ScriptRunScene();
    // Clears the tags of all SCENE_OBJECTS slots, not just those of the objects in use; the array
    // must hold that many ints.
    if (z.WorldTags) std::memset(z.WorldTags, 0, sizeof(int) * SCENE_OBJECTS);
    return 0;
}
int script_reset_tag_added(Variable*) {
    ZOR& z = ScriptRunScene();
    if (z.AddedTags) std::memset(z.AddedTags, 0, sizeof(int) * SCENE_OBJECTS);
    return 0;
}

int script_get_wo_by_name(Variable* a) { return TAGWOBYNAME = namesSearch(true, namesText(a[0]), 0); }
int script_get_wo_added_by_name(Variable* a) { return TAGADDBYNAME = namesSearch(false, namesText(a[0]), 0); }
int script_get_wo_by_name_next(Variable* a) { return TAGWOBYNAME = namesSearch(true, namesText(a[0]), TAGWOBYNAME + 1); }
int script_get_wo_added_by_name_next(Variable* a) {
    // With no added objects this raises an error and returns before TAGADDBYNAME is touched,
    // whereas the world version simply stores -1.
    if (namesCount(false) == 0) return namesNoneMatching("getWOAddedByNameNext", "No Added matching", a[0]);
    return TAGADDBYNAME = namesSearch(false, namesText(a[0]), TAGADDBYNAME + 1);
}

int script_check_wo_name(Variable* a) { return namesCheck(a, true, false, "checkWOName", nullptr); }
int script_check_wo_added_name(Variable* a) { return namesCheck(a, false, false, "checkWOAddedName", nullptr); }
int script_check_match_wo_name(Variable* a) { return namesCheck(a, true, true, "checkMatchWOName", "No World matching"); }
int script_check_match_wo_added_name(Variable* a) {
    return namesCheck(a, false, true, "checkMatchWOAddedName", "No Added matching");
}

int script_get_wo_name(Variable* a) { return namesGetName(a, true, "getWOName"); }
int script_get_wo_added_name(Variable* a) { return namesGetName(a, false, "getWOAddedName"); }

int script_set_clipping(Variable* a) {
    ScriptRunScene().Clipping = ScriptNumber(a[0]);
    return 0;
}

int script_secondary_scene_clipping(Variable* a) {
    const char* fn = "secondarySceneClipping";
    const int scn = a[0].intValue;
    // Both range checks must come before SCENES is indexed below.
    if (scn < 0) return ScriptRuntimeError(fn, "Parameters not initialized, negative value.");
    if (scn >= SECONDARY_SCENES) {
        char grr[256];
        const Fonction* f = function_in_execution;
        std::snprintf(grr, sizeof grr, "Overbounds (%s in %s) %d of [0..%d]", fn, f && f->name ? f->name : "?", scn,
                      SECONDARY_SCENES - 1);
        return ScriptRuntimeError(fn, grr);
    }
    SecondaryScene* s = SCENES[scn];
    // A slot within range may still be empty or have no scene attached; both cases end here,
    // before the clipping is written.
    if (!s || !s->Scene) return ScriptRuntimeError(fn, "Parameters not initialized.");
    s->Scene->Clipping = ScriptNumber(a[1]);
    return 0;
}
