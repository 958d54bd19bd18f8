/*
 * Compiles an effect text once and keeps the result in the caller's own pointer, so a later call
 * returns at the first test.
 */
#include "scriptlib/script_effect.h"

#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "script/runtime_error.h"
#include "scriptlib/scriptargs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

CVertexBuffer* ScriptOwnEffect(CVertexBuffer*& fx, const char* source, const char* name, const char* fn) {
    if (fx) return fx;
    if (!TheClass3DAPI) {
        if (fn) ScriptRuntimeError(fn, "No render device to draw with.");
        return nullptr;
    }
    CVertexBuffer* e = new CVertexBuffer();
    e->SetAPI(&ScriptRenderDevice());
    e->BasicEffect();
    // A null result means success; otherwise the message belongs to this function, which frees it.
    // fx is set only after this step, so it never holds a half-built effect.
    if (char* message = e->SetVertexProgram(source)) {
        // The text is this program's: the driver's message is for its developers.
        std::fprintf(stderr, "kestomar: the %s effect does not compile: %s\n", name, message);
        std::free(message);
        delete e;
        if (fn) ScriptRuntimeError(fn, ("The " + std::string(name) + " effect does not compile.").c_str());
        return nullptr;
    }
    fx = e;
    return fx;
}
