/*
 * Turns script calls into SetParams(group, value) calls on the render device, clears, scene and
 * machine flags, and in-place exchanges on script arrays. Plain switches go through state; those
 * for blending, alpha test, depth, surface and stencil go through flushed. The array functions
 * receive variable names, resolve them with named in the executing function, and work directly on
 * that variable's memory. The mirrored pass is one long ordered sequence: it saves the current
 * surface, redirects drawing, draws the scene, then rebuilds the device states.
 */
#include "scriptlib/script_renderstates.h"

#include "core/framestate.h"
#include "core/random.h"
#include "render/3d_api_base.h"
#include "scene/stencilframe.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/udstructure.h"
#include "script/variable.h"
#include "scriptlib/scriptargs.h"
#include "scriptlib/script_renderpass.h"
#include "scriptlib/script_services.h"
#include "softrender/raytrace.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

int NO_FULL_GPU_SHADOWS = 0;

namespace {

C3DAPIBASE& device() { return ScriptRenderDevice(); }

int state(int group, int value) {
    device().SetParams(group, value);
    return 0;
}

// A state set after the batched immediate primitives are drawn with the states they were made in.
int flushed(int group, Variable* a) {
    device().Flush();
    return state(group, ScriptWhole(a[0]));
}

// The argument holds a variable's name, looked up from the function now executing. Callers test
// for null, which also covers the case where no function runs.
Variable* named(const Variable& v) {
    Fonction* f = function_in_execution;
    return f && v.text ? f->QuelleVar(v.text) : nullptr;
}

// Elements an int or float array holds (both dimensions).
int64_t arrayElements(const Variable& v) {
    // A length of 5 with a dim2 of 3 gives 15; a dim2 of 0 or 1 leaves 5, and a negative length
    // counts as 0.
    int64_t n = v.length > 0 ? v.length : 0;
    if (v.dim2 > 1) n *= v.dim2;
    return n;
}

// A run of nb equal-sized elements to exchange in place; empty when the variable holds none.
struct Elements {
    unsigned char* data = nullptr;
    int64_t count = 0;
    size_t size = 0;
};

// The result points into the variable's own memory, so exchanges through it change the script's
// array. Another type, missing data or an unknown structure leaves count at 0, and loops over it
// do nothing.
Elements elementsOf(Variable& v) {
    Elements e;
    if ((v.type == VAR_INT_ARRAY && v.intData) || (v.type == VAR_FLOAT_ARRAY && v.floatData)) {
        e.data = v.type == VAR_INT_ARRAY ? reinterpret_cast<unsigned char*>(v.intData) : reinterpret_cast<unsigned char*>(v.floatData);
        e.count = arrayElements(v);
        e.size = 4;
    } else if (v.type == VAR_BLOCK && v.floatData) {
        // A block of structures: each the size of its structure type in the running program.
        Fonction* f = function_in_execution;
        Program* p = f ? f->program : nullptr;
        if (!p || v.structIndex < 0 || v.structIndex >= PROGRAM_MAX_STRUCTURES) return e;
        const int size = p->structures[v.structIndex].size;
        if (size <= 0) return e;
        e.data = reinterpret_cast<unsigned char*>(v.floatData);
        e.size = (size_t)size;
        e.count = v.count > 0 ? v.count : 0;
        // Both limits hold: with count 10, length 100 and a structure size of 16, 100 / 16 gives 6
        // whole structures, so count drops to 6.
        if (v.length > 0) e.count = std::min<int64_t>(e.count, v.length / size);
    }
    return e;
}

// The paired sort: Hoare's partition on vals with the first value as pivot, every exchange made
// on inds too. The smaller side is sorted by recursion, the larger by the loop, so the depth
// stays logarithmic; the sides are disjoint, which leaves the result that of any order.
void pairedSort(int* inds, float* vals, int64_t lo, int64_t hi, bool decreasing) {
    while (lo < hi) {
        // Copied because the first exchange can move vals[lo]. Increasing order on 3, 1, 2: the
        // pivot is 3, the first exchange gives 2, 1, 3, then j stops at 1 and i at 2, leaving the
        // parts 0 to 1 and 2 to 2.
        const float pivot = vals[lo];
        int64_t i = lo - 1, j = hi + 1;
        for (;;) {
            do j--;
            while (j > lo && (decreasing ? vals[j] < pivot : vals[j] > pivot));
            do i++;
            while (i < hi && (decreasing ? vals[i] > pivot : vals[i] < pivot));
            if (i >= j) break;
            std::swap(vals[i], vals[j]);
            std::swap(inds[i], inds[j]);
        }
        // j ends below hi: the first round stops i at lo, so a j that stopped at hi is exchanged
        // and then moved down. Both parts are therefore non-empty and shorter than the range,
        // which is what ends the loop.
        if (j - lo < hi - j) {
            pairedSort(inds, vals, lo, j, decreasing);
            lo = j + 1;
        } else {
            pairedSort(inds, vals, j + 1, hi, decreasing);
            hi = j;
        }
    }
}

int sortBy(Variable* a, bool decreasing) {
    Variable* inds = named(a[0]);
    Variable* vals = named(a[1]);
    if (!inds || inds->type != VAR_INT_ARRAY || !inds->intData || !vals || vals->type != VAR_FLOAT_ARRAY || !vals->floatData)
        return -1;
    // Asking for 100 with arrays of 8 and 6 elements sorts 6. A count below 2, negative ones
    // included, changes nothing and still answers 0.
    const int64_t nb = std::min<int64_t>({(int64_t)ScriptWhole(a[2]), arrayElements(*inds), arrayElements(*vals)});
    if (nb >= 2) pairedSort(inds->intData, vals->floatData, 0, nb - 1, decreasing);
    return 0;
}

int cloneCull(int mode) {
    if (ActualScene) ActualScene->ActualCloneCull = mode;
    return 0;
}

}  // namespace

int ReflectionSurfaceTexture(int surf) {
    // The code goes down as surf goes up: SURFACE_SECONDARY + 3 gives -4.
    return surf >= SURFACE_SECONDARY && surf <= SURFACE_SECONDARY + 20 ? SURFACE_SECONDARY - 1 - surf : -666;
}

int script_clear_stencil(Variable*) {
    C3DAPIBASE& R = device();
    R.ClearStencilBuffer();
    R.SetParams(12, 258);
    R.SetParams(9, 20);
    return 0;
}

int script_clear_zbuffer(Variable*) {
    device().ClearZBuffer();
    return 0;
}

int script_both(Variable*) {
    C3DAPIBASE& R = device();
    R.SetParams(9, 21);
    R.SetParams(12, 29);
    R.SetParams(11, 4);
    return 0;
}

// Group 11 is also written by script_both (4) and script_render (0), so the last call decides the
// value. No flush happens here.
int script_set_zbias(Variable* a) { return state(11, ScriptWhole(a[0])); }

int script_render(Variable*) {
    C3DAPIBASE& R = device();
    R.SetParams(12, 258);
    R.SetParams(9, 20);
    R.SetParams(11, 0);
    return 0;
}

int script_clear_render(Variable*) {
    device().ClearVideoAndZBuffer();
    return 0;
}

int script_clear_render_rgba(Variable* a) {
    device().ClearVideoAndZBuffer(ScriptNumber(a[0]), ScriptNumber(a[1]), ScriptNumber(a[2]), ScriptNumber(a[3]));
    return 0;
}

int script_flush(Variable*) {
    device().Flush();
    return 0;
}

int script_set_alpha_blending(Variable* a) { return flushed(6, a); }
int script_set_alpha_test(Variable* a) { return flushed(21, a); }
int script_set_zbuffer(Variable* a) { return flushed(1, a); }
int script_set_render(Variable* a) { return flushed(9, a); }
int script_set_stencil(Variable* a) { return flushed(12, a); }

int script_set_cull_off(Variable*) { return state(4, 0); }

int script_set_ccw(Variable*) {
    device().SetParams(4, 1);
    return state(4, 5);
}

int script_set_cw(Variable*) {
    device().SetParams(4, 1);
    return state(4, 4);
}

int script_actual_clone_cull_off(Variable*) { return cloneCull(3); }
int script_actual_clone_cull_ccw(Variable*) { return cloneCull(2); }
int script_actual_clone_cull_cw(Variable*) { return cloneCull(1); }

int script_set_machine_state(Variable* a) {
    MACHINE_STATE = ScriptWhole(a[0]) == 1 ? 1 : 0;
    return 0;
}

int script_force_tree_stencil_shadows(Variable* a) {
    NO_FULL_GPU_SHADOWS = ScriptWhole(a[0]) == 1 ? 1 : 0;
    return 0;
}

int script_array_shake(Variable* a) {
    Variable* v = named(a[0]);
    if (!v) return -1;
    const Elements e = elementsOf(*v);
    // The loops take nb * nb draws, 100 for an nb of 10, pairs with i equal to j included. A
    // variable without elements has count 0, so nothing is drawn and the answer is 0.
    const int64_t nb = std::min<int64_t>(ScriptWhole(a[1]), e.count);
    const int pc = ScriptWhole(a[2]);
    std::vector<unsigned char> held(e.size);
    for (int64_t i = 0; i < nb; i++)
        for (int64_t j = 0; j < nb; j++) {
            // pc is how often a pair is left alone: with pc 40 a draw of 140 leaves it and 141
            // exchanges it. A pc of 99 or more exchanges nothing.
            if (staticrandom() % 100 <= pc) continue;
            unsigned char* x = e.data + (size_t)i * e.size;
            unsigned char* y = e.data + (size_t)j * e.size;
            std::memcpy(held.data(), x, e.size);
            std::memmove(x, y, e.size);
            std::memcpy(y, held.data(), e.size);
        }
    return 0;
}

int script_array_max_sort(Variable* a) { return sortBy(a, true); }
int script_array_min_sort(Variable* a) { return sortBy(a, false); }

int script_render_reflection_surface(Variable* a) {
    C3DAPIBASE& R = device();
    ZOR& z = ScriptRunScene();
    const int surf = ScriptWhole(a[0]);
    const float pa = ScriptNumber(a[3]), pb = ScriptNumber(a[4]), pc = ScriptNumber(a[5]), pd = ScriptNumber(a[6]);
    const float rad = ScriptNumber(a[7]);
    // 1-2.
    const int previous = R.States.getState(74);
    const int texture = ReflectionSurfaceTexture(surf);
    R.SetParams(9, surf);
    R.SetParams(1, 1);
    // When this holds, the window's projection size replaces the width and height the script
    // passed.
    const bool screenSized = previous == 13 && z.ForceScale == 0;
    const float width = screenSized ? (float)R.WindowProjWidth : ScriptNumber(a[1]);
    const float height = screenSized ? (float)R.WindowProjHeight : ScriptNumber(a[2]);
    // 3.
    R.SetParams(8, 36);
    R.SetViewport(0, 0, ScriptSurfaceWidth(R), ScriptSurfaceHeight(R));
    R.SetProjection(R.WindowProjWidth, R.WindowProjHeight);
    R.LoadViewMatrix(MVIEW);
    RefreshSurfaceViewProj(z);
    // 4.
    R.SetParams(9, 20);
    R.ClearVideoAndZBuffer();
    R.SetParams(4, 5);
    R.SetParams(18, 65);
    R.SetParams(10, 0);
    R.SetParams(1, 1);
    R.SetParams(1, 259);
    R.SetParams(11, 0);
    // 5-6.
    const CMatrix M = ScriptPlaneReflection(pa, pb, pc, pd);
    R.LoadReflectionMatrix(M);
    refl plane;
    plane.Plane = CPlane{pa, pb, pc, pd};
    plane.Plane.Normalise();
    plane.Index = -1;
    z.DrawSecondReality(&plane, nullptr, M, rad, width, height);
    // 7.
    CMatrix id;
    // The identity replaces the reflection matrix so that drawing after this pass is not mirrored.
    id.Id();
    R.LoadReflectionMatrix(id);
    z.BackToDrawingSurface(previous);
    if (previous == 13) R.SetViewport(0, 0, R.WindowProjWidth, R.WindowProjHeight);
    else R.SetViewport(0, 0, ScriptSurfaceWidth(R), ScriptSurfaceHeight(R));
    R.SetProjection(R.WindowProjWidth, R.WindowProjHeight);
    R.LoadViewMatrix(MVIEW);
    // 8.
    static const int BEFORE[][2] = {{11, 0}, {6, 1}, {4, 5}, {1, 1}, {5, 0}, {27, 103}};
    static const int AFTER[][2] = {{27, 103}, {9, 20}, {4, 5}, {18, 65}, {10, 0}, {1, 0}, {1, 1}, {1, 259}, {6, 0}};
    // Each pair is a group and its value, sent in table order around SetTexture. AFTER writes
    // group 1 three times, with 0, 1 and 259, so its order matters.
    for (const auto& s : BEFORE) R.SetParams(s[0], s[1]);
    R.SetTexture(texture);
    for (const auto& s : AFTER) R.SetParams(s[0], s[1]);
    return 0;
}
