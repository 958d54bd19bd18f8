// What the rendering built-ins read from their argument records: a number either way, a vector
// or matrix block in place, the scene the run acts on and its render device.
#pragma once

#include "core/framestate.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <cstring>
#include <initializer_list>

inline float ScriptNumber(const Variable& v) { return v.type == VAR_INT ? (float)v.intValue : v.floatValue; }
inline int ScriptWhole(const Variable& v) { return v.type == VAR_FLOAT ? (int)v.floatValue : v.intValue; }
// The floats of a block of the given structure (0 vector, 1 matrix); null for anything else.
inline float* ScriptBlock(Variable& v, int structure) {
    return v.type == VAR_BLOCK && v.structIndex == structure && v.floatData ? v.floatData : nullptr;
}
// A vector argument; (0, 0, 0) when it is none.
inline CVector ScriptReadVector(Variable& v) {
    CVector c;
    const float* f = ScriptBlock(v, 0);
    c.Init(f ? f[0] : 0.0f, f ? f[1] : 0.0f, f ? f[2] : 0.0f);
    return c;
}
// Writes c into a vector argument (nothing for anything else).
inline void ScriptWriteVector(Variable& v, CVector c) {
    if (float* f = ScriptBlock(v, 0)) {
        f[0] = c.x;
        f[1] = c.y;
        f[2] = c.z;
    }
}
// The screen point of (x, y, z, 1) through the device's view, projection and viewport matrices
// (rows times matrices), divided by the fourth component after each product.
inline void ScriptProjectPoint(const C3DAPIBASE& R, float x, float y, float z, float* sx, float* sy) {
    float v[4] = {x, y, z, 1.0f};
    for (const CMatrix* M : {&R.View, &R.Projection, &R.Viewport}) {
        float o[4];
        for (int j = 0; j < 4; j++) o[j] = v[0] * M->m[0][j] + v[1] * M->m[1][j] + v[2] * M->m[2][j] + v[3] * M->m[3][j];
        const float w = o[3] != 0.0f ? o[3] : 1.0f;
        for (int j = 0; j < 4; j++) v[j] = o[j] / w;
    }
    *sx = v[0];
    *sy = v[1];
}
// A script matrix holds the engine's matrix transposed: engine row r, column c is script element
// 4c + r.
inline CMatrix ScriptMatrixToEngine(const float* s) {
    CMatrix m;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m.m[r][c] = s[4 * c + r];
    return m;
}
inline void ScriptMatrixToScript(const CMatrix& m, float* s) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) s[4 * c + r] = m.m[r][c];
}
inline ZOR& ScriptRunScene() { return ActualScene ? *ActualScene : Scene; }
inline C3DAPIBASE& ScriptRenderDevice() { return Scene.RenderDevice ? *Scene.RenderDevice : Render; }

// The records of a variadic call match `kinds`, one letter a parameter: 'i' a whole number and
// 'f' any number (an int or a float record), 'v' a vector, 'm' a matrix, 's' a text; the call
// gives exactly as many. Otherwise "Invalid parameter." is raised for fn and false returned.
inline bool ScriptArgKinds(const char* fn, const Variable* a, const char* kinds) {
    int k = 0;
    for (; kinds[k] && k < VARIADIC_ARGS; k++) {
        const Variable& v = a[k];
        const bool number = v.type == VAR_INT || v.type == VAR_FLOAT;
        const bool ok = kinds[k] == 'i' || kinds[k] == 'f' ? number
                        : kinds[k] == 'v'                  ? v.type == VAR_BLOCK && v.structIndex == 0 && v.floatData
                        : kinds[k] == 'm'                  ? v.type == VAR_BLOCK && v.structIndex == 1 && v.floatData
                                                           : v.type == VAR_STRING;
        if (!ok) break;
    }
    if (kinds[k] == 0 && (k == VARIADIC_ARGS || a[k].type == VAR_EMPTY)) return true;
    ScriptRuntimeError(fn, "Invalid parameter.");
    return false;
}

// The user function called name of the running script's program (the program of the function in
// execution), or null.
inline Fonction* RunningScriptFunction(const char* name) {
    Fonction* running = function_in_execution;
    Program* p = running ? running->program : nullptr;
    if (p && name)
        for (Fonction* g = p->functions; g; g = g->next)
            if (g->builtinKind == 0 && g->name && std::strcmp(g->name, name) == 0) return g;
    return nullptr;
}

// Added (world) object n of the running scene, or null after "Number of -Additionnals- is
// overpassed." ("Number of -World Objects- is overpassed.") raised for fn: n negative, not below
// the count, or an empty slot.
inline CObject3D* ScriptAddedObject(const char* fn, int n) {
    ZOR& z = ScriptRunScene();
    if (n >= 0 && n < z.NbAddedObjects && n < SCENE_OBJECTS && z.AddedObjects[n]) return z.AddedObjects[n];
    ScriptRuntimeError(fn, "Number of -Additionnals- is overpassed.");
    return nullptr;
}
inline CObject3D* ScriptWorldObject(const char* fn, int n) {
    ZOR& z = ScriptRunScene();
    if (n >= 0 && n < z.NbWorldObjects && n < SCENE_OBJECTS && z.WorldObjects[n]) return z.WorldObjects[n];
    ScriptRuntimeError(fn, "Number of -World Objects- is overpassed.");
    return nullptr;
}

// The script variable a `char *` argument names (Fonction::QuelleVar of the running function), or
// null.
inline Variable* ScriptNamedVariable(const Variable& arg) {
    Fonction* f = function_in_execution;
    return f && arg.type == VAR_STRING && arg.text ? f->QuelleVar(arg.text) : nullptr;
}
// The buffer of a string variable holding at least `need` bytes; null otherwise.
inline unsigned char* ScriptStringBuffer(Variable* v, size_t need) {
    if (!v || v->type != VAR_STRING || !v->text || v->length < 0 || (size_t)v->length < need) return nullptr;
    return (unsigned char*)v->text;
}
