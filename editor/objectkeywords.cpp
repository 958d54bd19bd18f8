// The object management keywords and the single-word commands (editor/objectkeywords.h).
#include "editor/objectkeywords.h"

#include "animation/objecttags.h"
#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/str.h"
#include "editor/keywordline.h"
#include "editor/macrolog.h"
#include "editor/objectcopies.h"
#include "editor/transformkeywords.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/booleans.h"
#include "modelling/fracture.h"
#include "modelling/welding.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int FULLBOOL_MANIA = 0;

namespace objectrows {

using namespace keywords;

// ------------------------------------------------------------------ the keywords of the chain
bool boolean(const KeywordLine& line)
{
    // Words 0 and 1 are looked up as one entry, joined by a single space, so "BOOLEAN" with
    // another second word gives a different index and the line is answered false.
    char key[MACRO_WORD_SIZE * 2 + 2];
    std::snprintf(key, sizeof key, "%s %s", line[0], line[1]);
    const int index = script_getIdstr(key);
    if (index != 22 && index != 23) return false;
    // While multi-selection is on the line still counts as handled but starts no operation;
    // WAZABOOL behaves the same way.
    if (!TOGGLE_SELECTION) (index == 22 ? BooleanAdd : BooleanSub)(&scene());
    return true;
}

bool wazaBool(const KeywordLine&)
{
    if (!TOGGLE_SELECTION) WazaBool(&scene());
    return true;
}

// A world object of a non-zero kind that a fracture may take.
bool breakable(int i)
{
    int n = 0;
    CObject3D** l = list(false, n);
    // The range test comes before the table is read, so the -1 that stands for a missing index
    // word is refused here.
    return i >= 0 && i < n && l[i] && l[i]->Status != 0;
}

// The pieces a fracture marked 2 become the selection.
void piecesSelected()
{
    // Marks of 1 are left as they are. In BROKEN's loop 1 means still to be fractured and 2 a
    // fresh piece, so this conversion has to wait until the loop has ended.
    for (int& s : WorldObjectSelected)
        if (s == 2) s = 1;
    TOGGLE_SELECTION = 1;
}

bool broken(const KeywordLine& line)
{
    if (TOGGLE_ADDED) return true;
    // The pass count is stored in the global, which is also the fallback: a line without a number
    // reuses the last count given.
    SimiliVoronoiIterations = line.integer(1, SimiliVoronoiIterations);
    ZOR& z = scene();
    bool any = false;
    if (TOGGLE_SELECTION) {
        // A fractured source leaves its slot to the last object, which is examined in its turn
        // (stepping on would skip it when it was selected too).
        for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS;) {
            CObject3D* before = z.WorldObjects[i];
            // Testing for exactly 1 keeps pieces marked 2 from being fractured again when the loop
            // reaches their slots. The object count is read anew on each turn because a fracture
            // changes it.
            if (WorldObjectSelected[i] != 1 || !breakable(i)) {
                i++;
                continue;
            }
            fnSimiliVoronoi(&z, i);
            any = true;
            if (z.WorldObjects[i] == before) i++;
        }
    } else if (breakable(z.CurrentWorldObject)) {
        fnSimiliVoronoi(&z, z.CurrentWorldObject);
        any = true;
    }
    if (!any) return false;
    piecesSelected();
    return true;
}

bool brokePatch(const KeywordLine& line)
{
    const int p = line.integer(1, -1);
    if (TOGGLE_ADDED || !breakable(p)) return false;
    // fnSimiliVoronoi receives just the scene and the index, so the patch settings and the pass
    // count travel through globals and must be stored before the call.
    SimiliVoronoiPatchBroke = p;
    SimiliVoronoiPatch = line.integer(2, SimiliVoronoiPatch);
    SimiliVoronoiIterations = line.integer(3, SimiliVoronoiIterations);
    fnSimiliVoronoi(&scene(), p);
    piecesSelected();
    return true;
}

bool brokeOne(const KeywordLine& line, int down)
{
    const int i = line.integer(1, -1);
    if (TOGGLE_ADDED || !breakable(i)) return false;
    SimiliVoronoiIterations = line.integer(2, SimiliVoronoiIterations);
    fnSimiliVoronoi(&scene(), i, down);
    piecesSelected();
    return true;
}

bool broke(const KeywordLine& line) { return brokeOne(line, 0); }
bool brokeDown(const KeywordLine& line) { return brokeOne(line, 1); }

bool exchange(const KeywordLine&)
{
    ZOR& z = scene();
    int n = 0;
    CObject3D** l = list(n);
    const int c = z.CurrentWorldObject, p = z.PreviousWorldObject;
    // The line is answered true even when there is nothing to swap: multi-selection on, an index
    // out of range or an empty slot.
    if (TOGGLE_SELECTION || c < 0 || c >= n || p < 0 || p >= n || !l[c] || !l[p]) return true;
    // The objects trade slots while the current and previous indices stay put, so afterwards the
    // current index designates the object that was the previous one.
    std::swap(l[c], l[p]);
    l[c]->Modified = l[p]->Modified = 1;
    return true;
}

const KeywordRow ROWS[] = {
    {{"BOOLEAN"}, boolean},
    {{"WAZABOOL"}, wazaBool},
    {{"BROKEN"}, broken},
    {{"BROKEPATCH"}, brokePatch},
    {{"BROKE"}, broke},
    {{"BROKEDOWN"}, brokeDown},
    {{"XCHG"}, exchange},
};

// ------------------------------------------------------------------ the single-word commands
void optimize(const KeywordLine&)
{
    eachTarget([](int i, CObject3D* o) {
        CObject3D* r = Optimize(o);
        // Without a result the target stays untouched; otherwise the new mesh gets its tags reset
        // before it takes over the slot.
        if (!r) return;
        resetobjecttags(r);
        replace(i, r, KEEP_PLACEMENT | KEEP_NAME);
    });
}

void merge(const KeywordLine&) { MergeWorldObjects(); }

// The added objects merged into one, each placed by its own rotation and position; an instance
// brings its base's mesh.
void mergeAdded(const KeywordLine&)
{
    ZOR& z = scene();
    int n = 0;
    CObject3D** l = list(true, n);
    // The indices are kept in ascending order, which the deletion further down relies on; the
    // branch for the current and previous objects sorts its pair for that reason.
    std::vector<int> sources;
    if (TOGGLE_SELECTION) {
        for (int i = 0; i < n; i++)
            if (WorldObjectSelected[i] && l[i]) sources.push_back(i);
    } else {
        const int c = z.CurrentWorldObject, p = z.PreviousWorldObject;
        if (c < 0 || c >= n || p < 0 || p >= n || c == p || !l[c] || !l[p]) return;
        sources = {std::min(c, p), std::max(c, p)};
    }
    if (sources.empty()) return;
    auto mesh = [&](int i) {
        const int base = l[i]->Referent;
        return base >= 0 && base < n && l[base] ? l[base] : l[i];
    };
    // The generator is sized for the sum of the sources plus a fixed margin. The sums are 64-bit
    // and capped at 1 << 30 before the narrowing to int, so large scenes cannot overflow it.
    long long nv = 150000, nf = 50000;
    for (int i : sources) {
        nv += mesh(i)->nVertices;
        nf += mesh(i)->nFaces;
    }
    CGenerator* gt = new CGenerator((int)std::min<long long>(nv, 1 << 30), (int)std::min<long long>(nf, 1 << 30));
    for (int i : sources) {
        CObject3D* m = mesh(i);
        CMatrix M, R;
        M.Id();
        M.RotationDegre(l[i]->Rot);
        // R is copied before the translation is added, so it holds the rotation alone while M goes
        // on to hold the full placement.
        R = M;
        M.Translation(l[i]->Coo);
        // Calculate and AddCalc must stay paired for each source: two instances of one base share
        // the same mesh, and the second calculation would replace the first before it was
        // collected.
        m->Calculate(&M, &R);
        gt->AddCalc(m);
    }
    CObject3D* built = gt->pResObjet();
    delete gt;
    // The sources go only after the merged mesh is built, since instances read their base until
    // then. Deleting from the highest index down keeps the remaining ones valid: for 2 and 5, slot
    // 5 goes first and 2 still names the same object.
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) DeleteAddedbyNum(*it);
    for (int& s : WorldObjectSelected) s = 0;
    TOGGLE_SELECTION = 0;
    if (!built) return;
    CObject3D* r = built->Duplicate2();
    ReleaseObject(built);
    std::snprintf(r->Name, sizeof r->Name, "MERGED");
    r->Status = 2;
    r->Coo = r->Centered();
    // Each source's rotation is already in the merged vertices, so the new object starts with
    // none.
    r->Rot = vmake(0, 0, 0);
    const int k = append(true, r);
    // A negative index means the object was not added; the current object and category are then
    // left alone.
    if (k >= 0) {
        TOGGLE_ADDED = 1;
        z.CurrentWorldObject = k;
    }
    for (int i = 0; i < z.NbWorldObjects && i < SCENE_OBJECTS; i++)
        if (z.WorldObjects[i]) z.WorldObjects[i]->Modified = 1;
    for (int i = 0; i < z.NbAddedObjects && i < SCENE_OBJECTS; i++)
        if (z.AddedObjects[i]) z.AddedObjects[i]->Modified = 1;
}

// Added objects are copied too while no world object exists: the command copies them, and its
// recorded line must bring the same copies back.
void duplicate(const KeywordLine& line) { DuplicateObjects(line.is(1, "STAY")); }

// As the command "Delete" deletes (its own undo records aside).
void remove(const KeywordLine&)
{
    // The modes are tested in a fixed order, lights, then plants, then objects, and each returns,
    // so one line deletes from one kind.
    if (TOGGLE_AMPOULES) {
        DeleteAmpoules();
        return;
    }
    if (TOGGLE_GREEN) {
        DeleteVegetal();
        return;
    }
    DeleteSelectedObjects();
}

void step(const KeywordLine& line, bool turn)
{
    // The axis and direction come from the command word itself, which lets one function serve all
    // six words of its kind.
    const int key = StepKey(line[0]);
    if (turn)
        RotateStep(key, line);
    else
        TranslateStep(key, line);
}
void translate(const KeywordLine& line) { step(line, false); }
void rotate(const KeywordLine& line) { step(line, true); }

void ghost(const KeywordLine&) { GHOST_MANIA = 1 - GHOST_MANIA; }
void fullBool(const KeywordLine&) { FULLBOOL_MANIA = 1 - FULLBOOL_MANIA; }

void attribute(const KeywordLine& line)
{
    int i = -1;
    // Without a number the object keeps its present Status; without a current object nothing
    // happens.
    if (CObject3D* o = current(i)) o->Status = line.integer(1, o->Status);
}

struct NamedCommand {
    // Both ends are included.
    int first, last;  // the script_strings indices it answers
    void (*run)(const KeywordLine& line);
};
// These numbers depend on the order of script_strings, as do 22 and 23 in boolean: an entry
// inserted there shifts them all. The ranges must not overlap, because the first match wins.
const NamedCommand NAMED[] = {
    {24, 24, optimize}, {25, 25, merge},  {26, 26, mergeAdded}, {35, 35, duplicate}, {46, 46, remove},
    {60, 65, translate}, {66, 71, rotate}, {84, 84, ghost},     {85, 85, fullBool},  {91, 91, attribute},
};

}  // namespace objectrows

bool ObjectKeywords(const char* const* words, int count)
{
    return RunKeywordRows(objectrows::ROWS, words, count);
}

bool ScriptStringCommands(int index, const char* const* words, int count)
{
    using namespace objectrows;
    using namespace keywords;
    for (const NamedCommand& c : NAMED)
        if (index >= c.first && index <= c.last) {
            // Index 68, for example, falls in 66 to 71 and runs rotate, which then reads word 0 to
            // find its step. The commands return nothing, so a matched index is answered true
            // whatever the command did.
            c.run(KeywordLine{words, count});
            return true;
        }
    return false;
}
