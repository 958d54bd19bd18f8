// Waypoint and learning built-ins.
#include "scriptlib/script_ai.h"

#include "ai/patternfiles.h"
#include "ai/perceptron.h"
#include "ai/recognition.h"
#include "ai/waypoints.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "scriptlib/script_net.h"
#include "scene/virtualobjects.h"
#include "script/variable.h"

int script_astar_register_point(Variable* a)
{
    return AstarRegisterPoint(a[0].floatValue, a[1].floatValue, a[2].floatValue);
}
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
const CVector* recgend = nullptr;
int startCount = 0, endCount = 0;

RecgDrawing drawing()
{
    return {recgstart, recgend, startCount < endCount ? startCount : endCount};
}

// A script array of vectors by name: its storage and element count.
bool vectorArray(const char* name, const CVector** data, int* count)
{
    Fonction* f = function_in_execution;
    Variable* v = f && name ? f->QuelleVar(name) : nullptr;
    if (!v || v->type != VAR_BLOCK || v->structIndex != 0 || !v->floatData) return false;
    *data = reinterpret_cast<const CVector*>(v->floatData);
    *count = v->count > 1 ? v->count : 1;
    return true;
}

MultiLayersPerceptronMultiple* set(const Variable& v)
{
    return v.intValue >= 0 && v.intValue < MLP_SETS ? &MLPs[v.intValue] : nullptr;
}

// The named float array holding at least `needed` floats, or null after the message (when none
// is pending).
const float* array(const char* fn, const Variable& name, long needed, const char* message, int* status)
{
    const float* p = ScriptFloatArray(name.text, needed);
    if (p) return p;
    *status = SCRIPT_RUNTIME_ERROR.load() ? 0 : ScriptRuntimeError(fn, message);
    return nullptr;
}

constexpr const char* FIRST = "Parameter is not a float array.";
constexpr const char* SECOND = "Second parameter is not a float array.";

long inputsOf(const MultiLayersPerceptronMultiple& s) { return s.nb > 0 ? s.networks[0].inputs : 0; }

}  // namespace

int script_pattern_register(Variable* a)
{
    vectorArray(a[0].text, &recgstart, &startCount);
    vectorArray(a[1].text, &recgend, &endCount);
    return 0;
}

int script_pattern_calculate(Variable* a) { return patternCalculate(drawing(), a[0].intValue, a[1].intValue); }
int script_pattern_compare(Variable* a) { return patternCompare(drawing(), a[0].intValue, a[1].intValue); }
int script_pattern_has_intersections(Variable* a) { return patternHasIntersections(drawing(), a[0].intValue); }
int script_pattern_set_affect(Variable* a) { return patternSetAffect(a[0].intValue, a[1].intValue); }
int script_pattern_get_affect(Variable* a) { return patternGetAffect(a[0].intValue); }
int script_pattern_setting(Variable* a) { return patternSetting(a[0].intValue); }

int script_pattern_save_shape(Variable* a)
{
    return patternSaveShape(str_directory_zor[0] ? str_directory_zor : ".", drawing(), a[0].intValue, a[1].intValue,
                            a[2].intValue);
}

int script_pattern_get(Variable* a)
{
    bool isString = false;
    int room = 0;
    Variable* v = ScriptStringVariable(a[1].text, &isString, &room);
    if (!v || !isString || !v->text) return -1;
    return patternGet(a[0].intValue, v->text, room);
}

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

int script_train_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("trainMLP", a[1], inputsOf(*s), FIRST, &status);
    if (!in) return status;
    if (s->nb == 0) return 0;
    for (int i = 0; i < s->nb; i++) {
        s->networks[i].result(in);
        s->networks[i].correction(a[3].floatValue, a[2].floatValue);
    }
    s->reset();
    return 0;
}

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
    if (n < 0 || n >= s->nb) return -1;
    s->networks[n].result(in);
    s->networks[n].corrections(a[4].floatValue, t);
    s->reset(n);
    return 0;
}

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
    if (a[2].intValue < 0 || a[2].intValue >= s->nb) return -1;
    s->bornes(a[2].intValue, in);
    return 0;
}

int script_is_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    int status = 0;
    const float* in = array("isMLP", a[1], inputsOf(*s), FIRST, &status);
    return in ? (s->is(in) ? 1 : 0) : status;
}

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

int script_cst_mlp(Variable* a)
{
    MultiLayersPerceptronMultiple* s = set(a[0]);
    if (!s) return -1;
    for (int i = 0; i < s->nb; i++) s->networks[i].kf = a[1].floatValue;
    return 0;
}
