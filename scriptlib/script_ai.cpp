// Waypoint and learning built-ins.
#include "scriptlib/script_ai.h"

#include "ai/alphanum.h"
#include "ai/patternfiles.h"
#include "ai/perceptron.h"
#include "ai/recognition.h"
#include "ai/strokes.h"
#include "ai/waypoints.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "scriptlib/script_files.h"
#include "scriptlib/script_net.h"
#include "scene/virtualobjects.h"
#include "script/variable.h"

// The waypoint built-ins read their arguments by position and hand the waypoint function's return
// value straight back to the script; no state is kept on this side.
int script_astar_register_point(Variable* a)
{
    return AstarRegisterPoint(a[0].floatValue, a[1].floatValue, a[2].floatValue);
}
// Passes the script vector's storage as a pointer, where the form above passes three separate
// floats.
int script_astar_register_point_v(Variable* a) { return AstarRegisterPointV(a[0].floatData); }
int script_astar_clear_points(Variable*) { return AstarClearPoints(); }
int script_astar_register_link(Variable* a) { return AstarRegisterLink(a[0].intValue, a[1].intValue); }
int script_astar_clear_links(Variable*) { return AstarClearLinks(); }
int script_astar_nb_points(Variable*) { return AstarNbPoints(); }
int script_astar_nb_links(Variable*) { return AstarNbLinks(); }
int script_astar_get_point(Variable* a) { return AstarGetPoint(a[0].intValue, a[1].floatData); }
int script_astar_link_a(Variable* a) { return AstarLinkA(a[0].intValue); }
int script_astar_link_b(Variable* a) { return AstarLinkB(a[0].intValue); }
int script_astar_closest(Variable* a) { return AstarClosest(a[0].floatData); }
int script_astar_solve(Variable* a) { return AstarSolve(a[0].floatData, a[1].floatData); }
int script_astar_normalize(Variable*) { return AstarNormalize(); }
int script_astar_normalize_coef(Variable* a) { return AstarNormalizeCoef(a[0].intValue); }
int script_astar_push_bank(Variable* a) { return AstarPushBank(a[0].intValue); }
int script_astar_pop_bank(Variable* a) { return AstarPopBank(a[0].intValue); }

namespace {

// The registered drawing: the two arrays' storage and element counts as patternRegister found
// them (the script's current values are read through them).
const CVector* recgstart = nullptr;
// Both pointers refer to the script's own storage, not to a copy, and last from one built-in call
// to the next until a later registration replaces them.
const CVector* recgend = nullptr;
int startCount = 0, endCount = 0;

// Rebuilt at each use from the registered pointers. The smaller count wins, so that every start
// has an end: 5 starts and 3 ends give a drawing of 3 elements.
RecgDrawing drawing()
{
    return {recgstart, recgend, startCount < endCount ? startCount : endCount};
}

// A script array of vectors by name: its storage and element count.
bool vectorArray(const char* name, const CVector** data, int* count)
{
    // The name is looked up from the function now running; with no such function, or a null name,
    // the result is false.
    Fonction* f = function_in_execution;
    Variable* v = f && name ? f->QuelleVar(name) : nullptr;
    // Refuses anything but a block of structIndex 0 with storage. The outputs are written after
    // this test, so a refusal leaves the caller's pointer and count as they were. A count of 0 or
    // 1 is reported as one vector.
    if (!v || v->type != VAR_BLOCK || v->structIndex != 0 || !v->floatData) return false;
    *data = reinterpret_cast<const CVector*>(v->floatData);
    *count = v->count > 1 ? v->count : 1;
    return true;
}

// Bounds-checks the script's set number against MLP_SETS. Null makes the built-ins below return -1
// without raising a run-time error.
MultiLayersPerceptronMultiple* set(const Variable& v)
{
    return v.intValue >= 0 && v.intValue < MLP_SETS ? &MLPs[v.intValue] : nullptr;
}

// The named float array holding at least `needed` floats, or null after the message (when none
// is pending).
const float* array(const char* fn, const Variable& name, long needed, const char* message, int* status)
{
    // The status is written on failure alone, so callers start it at 0 and return it when the
    // pointer is null. An error already pending gives status 0 and keeps its own message instead
    // of being overlaid by this one.
    const float* p = ScriptFloatArray(name.text, needed);
    if (p) return p;
    *status = SCRIPT_RUNTIME_ERROR.load() ? 0 : ScriptRuntimeError(fn, message);
    return nullptr;
}

// These texts also cover an array that is too short, since the lookup fails the same way for a
// wrong name and for too few floats.
constexpr const char* FIRST = "Parameter is not a float array.";
constexpr const char* SECOND = "Second parameter is not a float array.";

// The first network's input count stands for the whole set. An empty set asks for 0 floats, which
// avoids reading networks[0] when there is none.
long inputsOf(const MultiLayersPerceptronMultiple& s) { return s.nb > 0 ? s.networks[0].inputs : 0; }

}  // namespace

// The two arrays are registered independently and the lookup results are not returned: a name that
// is refused keeps that side's earlier registration, and the script still gets 0.
int script_pattern_register(Variable* a)
{
    vectorArray(a[0].text, &recgstart, &startCount);
    vectorArray(a[1].text, &recgend, &endCount);
    return 0;
}

// The drawing is assembled at the time of the call, so values the script has changed in its arrays
// since registering them are the ones used.
int script_pattern_calculate(Variable* a) { return patternCalculate(drawing(), a[0].intValue, a[1].intValue); }
int script_pattern_compare(Variable* a) { return patternCompare(drawing(), a[0].intValue, a[1].intValue); }
int script_pattern_has_intersections(Variable* a) { return patternHasIntersections(drawing(), a[0].intValue); }
int script_pattern_set_affect(Variable* a) { return patternSetAffect(a[0].intValue, a[1].intValue); }
int script_pattern_get_affect(Variable* a) { return patternGetAffect(a[0].intValue); }
int script_pattern_setting(Variable* a) { return patternSetting(a[0].intValue); }

int script_pattern_save_shape(Variable* a)
{
    // An empty project directory is replaced by ".", the current directory, so the path passed on
    // is not empty.
    return patternSaveShape(str_directory_zor[0] ? str_directory_zor : ".", drawing(), a[0].intValue, a[1].intValue,
                            a[2].intValue);
}

int script_pattern_set_numbers(Variable*) { return patternSetNumbers(); }
int script_pattern_drawlines(Variable*) { return patternDrawlines(); }

namespace {

// Hands over the script string's own buffer with its room as the limit, so the variable must
// already be a string with storage; otherwise the result is -1 and no comparison is made.
int compareInto(const Variable& nb, const Variable& name, const char* format)
{
    bool isString = false;
    int room = 0;
    Variable* v = ScriptStringVariable(name.text, &isString, &room);
    if (!v || !isString || !v->text) return -1;
    return compare_alphanum(drawing(), nb.intValue, v->text, room, format);
}

// One call yields both bounds and the flag picks which to return, so the start and end built-ins
// repeat the same lookup. A nonzero return from it becomes -1.
int symbolBound(Variable* a, bool end)
{
    int s = 0, e = 0;
    if (symbol_alphanum(drawing(), a[0].intValue, a[1].intValue, &s, &e) != 0) return -1;
    return end ? e : s;
}

}  // namespace

// The plain form fixes the format to "AZ"; the formatted one below takes it from the script's
// third argument.
int script_pattern_compare_alphanum(Variable* a) { return compareInto(a[0], a[1], "AZ"); }
int script_pattern_compare_formatted_alphanum(Variable* a) { return compareInto(a[0], a[1], a[2].text); }
int script_pattern_delete_last_symbol(Variable* a) { return delete_last_symbol_alphanum(drawing(), a[0].intValue); }
int script_pattern_alphanum_single_start(Variable* a) { return symbolBound(a, false); }
int script_pattern_alphanum_single_end(Variable* a) { return symbolBound(a, true); }
int script_pattern_alphanum_proba(Variable* a) { return patternAlphaNumProba(a[0].intValue); }

// The line-drawing built-ins forward their floats in script order, nine here and in the texture
// forms, ten in the "two" form, so a change in one signature has to be matched in the argument
// list.
int script_draw_line_strength(Variable* a)
{
    return drawLineStrength(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue, a[4].floatValue,
                            a[5].floatValue, a[6].floatValue, a[7].floatValue, a[8].floatValue);
}
int script_draw_line_strength_two(Variable* a)
{
    return drawLineStrengthTwo(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue, a[4].floatValue,
                               a[5].floatValue, a[6].floatValue, a[7].floatValue, a[8].floatValue, a[9].floatValue);
}
int script_draw_line_strength_texture(Variable* a)
{
    return drawLineStrengthTexture(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue,
                                   a[4].floatValue, a[5].floatValue, a[6].floatValue, a[7].floatValue, a[8].floatValue);
}
int script_draw_line_strength_texture_cw(Variable* a)
{
    return drawLineStrengthTextureCW(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue,
                                     a[4].floatValue, a[5].floatValue, a[6].floatValue, a[7].floatValue, a[8].floatValue);
}
int script_draw_line_strength_texture_r(Variable* a)
{
    return drawLineStrengthTextureR(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue,
                                    a[4].floatValue, a[5].floatValue, a[6].floatValue, a[7].floatValue, a[8].floatValue);
}
int script_draw_line_strength_texture_rcw(Variable* a)
{
    return drawLineStrengthTextureRCW(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue,
                                      a[4].floatValue, a[5].floatValue, a[6].floatValue, a[7].floatValue,
                                      a[8].floatValue);
}
int script_draw_circle(Variable* a)
{
    return drawCircle(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue, a[4].floatValue,
                      a[5].floatValue);
}
// Takes seven floats, one more than the plain circle.
int script_draw_circle_solid(Variable* a)
{
    return drawCircleSolid(a[0].floatValue, a[1].floatValue, a[2].floatValue, a[3].floatValue, a[4].floatValue,
                           a[5].floatValue, a[6].floatValue);
}

// The destination is named by the second argument and has to be a string variable with storage;
// its room goes along to bound the text.
int script_pattern_get(Variable* a)
{
    bool isString = false;
    int room = 0;
    Variable* v = ScriptStringVariable(a[1].text, &isString, &room);
    if (!v || !isString || !v->text) return -1;
    return patternGet(a[0].intValue, v->text, room);
}

// Turns init's true or false into the script convention of 0 for success and -1 for failure.
int script_init_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    return s->init(a[1].intValue, a[2].intValue, a[3].intValue, a[4].intValue, a[5].intValue) ? 0 : -1;
}

int script_free_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    s->free();
    return 0;
}

// Gives every network of the set the same input and the same a[2] value: with three networks and
// a[2] = 1, all three are corrected with 1.
int script_train_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("trainMLP", a[1], inputsOf(*s), FIRST, &status);
    if (!in) return status;
    // Comes after the array check, so a bad array name is reported even for an empty set; the set
    // is then left without a reset.
    if (s->nb == 0) return 0;
    for (int i = 0; i < s->nb; i++) {
        // The forward pass has to come first: correction is not given the input and works from
        // what result left in the network.
        s->networks[i].result(in);
        s->networks[i].correction(a[3].floatValue, a[2].floatValue);
    }
    s->reset();
    return 0;
}

// Differs from the form above in taking one value per network: the second array needs at least nb
// floats, and t[i] goes to network i.
int script_train_mlp_multiple(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("trainMLPmultiple", a[1], inputsOf(*s), FIRST, &status);
    if (!in) return status;
    const float* t = array("trainMLPmultiple", a[2], s->nb, SECOND, &status);
    if (!t) return status;
    if (s->nb == 0) return 0;
    for (int i = 0; i < s->nb; i++) {
        s->networks[i].result(in);
        s->networks[i].correction(a[3].floatValue, t[i]);
    }
    s->reset();
    return 0;
}

// Trains one network with a whole vector of values, hence a second array of s->outputs floats
// rather than nb.
int script_train_mlp_single(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("trainMLPsingle", a[1], inputsOf(*s), FIRST, &status);
    if (!in) return status;
    const float* t = array("trainMLPsingle", a[2], s->outputs, SECOND, &status);
    if (!t) return status;
    if (s->nb == 0) return 0;
    const int n = a[3].intValue;
    // The network number is checked after both arrays, so a bad array raises its message before a
    // bad number can return -1.
    if (n < 0 || n >= s->nb) return -1;
    s->networks[n].result(in);
    s->networks[n].corrections(a[4].floatValue, t);
    // Resets the trained network alone, where the two forms above reset the set once after their
    // loop.
    s->reset(n);
    return 0;
}

// Applies bornes to the set as a whole with one input vector; the next built-in does so for a
// single network.
int script_fix_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("fixMLP", a[1], inputsOf(*s), FIRST, &status);
    if (!in) return status;
    s->bornes(in);
    return 0;
}

int script_fixn_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("fixnMLP", a[1], inputsOf(*s), FIRST, &status);
    if (!in) return status;
    // With an empty set nb is 0, so every number is refused here and the result is -1.
    if (a[2].intValue < 0 || a[2].intValue >= s->nb) return -1;
    s->bornes(a[2].intValue, in);
    return 0;
}

// The script sees 1 or 0 for the answer and -1 for a bad set number. A 0 can also mean that an
// error was already pending when the array lookup failed.
int script_is_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("isMLP", a[1], inputsOf(*s), FIRST, &status);
    return in ? (s->is(in) ? 1 : 0) : status;
}

// Same results as above, but the test is narrowed by a[2]; the isnk form narrows it further with
// a[3].
int script_isn_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("isnMLP", a[1], inputsOf(*s), FIRST, &status);
    return in ? (s->is(in, a[2].intValue) ? 1 : 0) : status;
}

int script_isnk_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("isnkMLP", a[1], inputsOf(*s), FIRST, &status);
    return in ? (s->is(in, a[2].intValue, a[3].intValue) ? 1 : 0) : status;
}

// Writes kf into the networks the set holds at this moment; an empty set has nothing to change and
// still returns 0.
int script_cst_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    for (int i = 0; i < s->nb; i++) s->networks[i].kf = a[1].floatValue;
    return 0;
}

namespace {

// The open file of handle a, or null after "Problem accessing file." (status: -1, or 0 with a
// message already pending).
WARPFILE* openFile(const char* fn, const Variable& a, int* status)
{
    // Follows the same status rule as the array helper: written on failure alone, and 0 when an
    // error is already pending.
    WARPFILE* wf = ScriptFile(a.intValue);
    if (!wf) *status = SCRIPT_RUNTIME_ERROR.load() ? 0 : ScriptRuntimeError(fn, "Problem accessing file.");
    return wf;
}

}  // namespace

// The file handle is the first argument and the set the second, unlike the other MLP built-ins.
// The set is checked first, so a bad set number returns -1 without the file message.
int script_file_read_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[1]);
    if (!s) return -1;
    int status = 0;
    WARPFILE* wf = openFile("fileReadMLP", a[0], &status);
    if (!wf) return status;
    return s->load(wf) ? 0 : -1;
}

int script_file_write_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[1]);
    if (!s) return -1;
    int status = 0;
    WARPFILE* wf = openFile("fileWriteMLP", a[0], &status);
    if (!wf) return status;
    // Saving needs the underlying file, while loading above works through the WARPFILE itself. A
    // handle without one gives -1 and no message.
    if (!wf->file) return -1;
    // Has to stay ahead of the save, which is handed wf->file directly and so bypasses the
    // WARPFILE wrapper.
    WARPsettle(wf);
    return s->save(wf->file) ? 0 : -1;
}
