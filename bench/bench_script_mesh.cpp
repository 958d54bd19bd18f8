// A grid of 100,000 faces (250 x 200 quads, 50,451 vertices) built by a scene script with
// newObject, selectObject, setVertex and setFace, then updateVertexBuffer, against the same grid
// built by a Lua 5.4 script calling C functions that store the same vertices and faces into a
// mesh of the same kind. Reports the times per grid and the ratio ours / Lua (below 1: ours is
// faster); both are checked to build the same mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "mesh/object3d.h"
#include "scene/zor.h"
#include "script/debuglog.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/virtualtextfile.h"
#include "scriptlib/editorhooks.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_objects.h"

namespace {

// Both scripts below spell these sizes out as literals (251 x 201 vertices, 2 * 250 * 200 faces),
// so a change here must be made there too.
constexpr int NX = 250, NY = 200;

// Vertex (i, j) has index j * w + i, and each quad becomes two triangles sharing a diagonal. The
// first quad gives faces (0, 1, 252) and (0, 252, 251). The work is in LOOP, which is what gets
// timed.
const char* const SCRIPT =
    "{\nint n, i, j, k, w = 251, h = 201;\nvector v;\n"
    "void OPEN()\n{\n}\n"
    "void LOOP()\n{\n"
    "n = newObject(w * h, 2 * 250 * 200);\nselectObject(n);\n"
    "for (j = 0; j < h; j++)\n{\nfor (i = 0; i < w; i++)\n{\nv.x = i * 0.1;\nv.y = 0.0;\nv.z = j * 0.1;\n"
    "setVertex(j * w + i, v);\n}\n}\n"
    "k = 0;\nfor (j = 0; j < h - 1; j++)\n{\nfor (i = 0; i < w - 1; i++)\n{\n"
    "setFace(k, j * w + i, j * w + i + 1, (j + 1) * w + i + 1);\n"
    "setFace(k + 1, j * w + i, (j + 1) * w + i + 1, (j + 1) * w + i);\nk = k + 2;\n}\n}\n"
    "updateVertexBuffer(n);\n}\n"
    "void CLOSE()\n{\n}\n}\n";

// Keeps the face order and corner order of the script above, because sameMesh compares faces index
// by index.
const char* const LUA =
    "function run()\n"
    "  local w, h = 251, 201\n"
    "  newObject(w * h, 2 * 250 * 200)\n"
    "  for j = 0, h - 1 do for i = 0, w - 1 do setVertex(j * w + i, i * 0.1, 0.0, j * 0.1) end end\n"
    "  local k = 0\n"
    "  for j = 0, h - 2 do for i = 0, w - 2 do\n"
    "    setFace(k, j * w + i, j * w + i + 1, (j + 1) * w + i + 1)\n"
    "    setFace(k + 1, j * w + i, (j + 1) * w + i + 1, (j + 1) * w + i)\n"
    "    k = k + 2\n"
    "  end end\n"
    "end\n";

// The Lua side's mesh: the same object record, filled by the C functions below.
CObject3D* luaMesh = nullptr;

// Takes the pointer by reference and nulls it, so the Lua mesh and a scene slot can both be
// released this way and a second call does nothing.
void freeMesh(CObject3D*& o) {
    if (!o) return;
    o->Free();
    delete o;
    o = nullptr;
}

// Drops the mesh of the previous run first. The newest one stays in luaMesh after the run, for the
// comparison.
int luaNewObject(lua_State* L) {
    freeMesh(luaMesh);
    const int nv = (int)luaL_checkinteger(L, 1), nf = (int)luaL_checkinteger(L, 2);
    luaMesh = new CObject3D;
    luaMesh->Init(nv, nf);
    // The records are cleared so that fields the script never sets hold zero bytes rather than
    // leftovers.
    std::memset((void*)luaMesh->Vertices, 0, sizeof(CVertex) * (size_t)nv);
    std::memset((void*)luaMesh->Faces, 0, sizeof(CFace) * (size_t)nf);
    lua_pushinteger(L, 0);
    return 1;
}
int luaSetVertex(lua_State* L) {
    const int n = (int)luaL_checkinteger(L, 1);
    if (luaMesh && n >= 0 && n < luaMesh->nVertices)
        luaMesh->Vertices[n].Stok.Init((float)luaL_checknumber(L, 2), (float)luaL_checknumber(L, 3), (float)luaL_checknumber(L, 4));
    return 0;
}
int luaSetFace(lua_State* L) {
    const int n = (int)luaL_checkinteger(L, 1);
    const int a = (int)luaL_checkinteger(L, 2), b = (int)luaL_checkinteger(L, 3), c = (int)luaL_checkinteger(L, 4);
    CObject3D* o = luaMesh;
    // All three corners are checked before any address is taken, as the face keeps pointers into
    // Vertices beside the indices. A bad index leaves the face untouched.
    if (o && n >= 0 && n < o->nFaces && a >= 0 && a < o->nVertices && b >= 0 && b < o->nVertices && c >= 0 && c < o->nVertices) {
        o->Faces[n].Init(a, b, c);
        o->Faces[n].vp[0] = &o->Vertices[a];
        o->Faces[n].vp[1] = &o->Vertices[b];
        o->Faces[n].vp[2] = &o->Vertices[c];
    }
    return 0;
}

// Errors are collected in list_debug_strings, and an empty list means success. Prepare runs only
// if the reading left it empty. The caller gets a program whose OPEN has run, or null, and must
// release and delete it.
Program* compile() {
    Program* p = new Program();
    ActiveDebug(2);
    SetDebugFileName("");
    VirtualTextFile f;
    f.Mem(SCRIPT);
    p->ReadProgramFromFile(&f);
    f.Free();
    if (!list_debug_strings.first) {
        InitTranslate();
        p->Prepare(Translate, ClassPlayRender);
    }
    // Taken before CleanDebug, since the list is what tells success from failure.
    const bool ok = !list_debug_strings.first;
    for (CElement<char*>* e = list_debug_strings.first; e; e = e->next) fprintf(stderr, "%s\n", e->data);
    CleanDebug();
    ActiveDebug(0);
    if (!ok) {
        delete p;
        return nullptr;
    }
    p->ReInit();
    p->openFunction->intExecute(nullptr, nullptr);
    return p;
}

// Processor time of the calling thread, so waiting for a processor does not count against either
// side.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Only x and z are compared, as both scripts write 0 to y. At the far edge x is 250 * 0.1 = 25,
// where neighbouring floats are about 1.9e-6 apart, so the tolerance allows about five steps. Face
// indices must match exactly.
bool sameMesh(const CObject3D* a, const CObject3D* b) {
    if (!a || !b || a->nVertices != b->nVertices || a->nFaces != b->nFaces) return false;
    // Lua multiplies in doubles, the script in floats: the positions agree to the last bits.
    for (int i = 0; i < a->nVertices; i++)
        if (std::fabs(a->Vertices[i].Stok.x - b->Vertices[i].Stok.x) > 1e-5f ||
            std::fabs(a->Vertices[i].Stok.z - b->Vertices[i].Stok.z) > 1e-5f)
            return false;
    for (int f = 0; f < a->nFaces; f++)
        if (a->Faces[f].v0 != b->Faces[f].v0 || a->Faces[f].v1 != b->Faces[f].v1 || a->Faces[f].v2 != b->Faces[f].v2) return false;
    return true;
}

void BM_GridOfFaces(benchmark::State& st) {
    ZOR* z = ActualScene;
    // The buffer rebuild of the editor is not part of either side: the call reaches a no-op.
    UPDATE_VERTEX_BUFFER_ADDED = [](int) {};
    Program* p = compile();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_register(L, "newObject", luaNewObject);
    lua_register(L, "setVertex", luaSetVertex);
    lua_register(L, "setFace", luaSetFace);
    // Running the chunk only defines run(); the grid is built later, in the timed call.
    if (!p || luaL_dostring(L, LUA) != LUA_OK) {
        st.SkipWithError("a program does not compile");
        lua_close(L);
        delete p;
        return;
    }
    // The scene may already hold added objects, so the new one is expected at this index rather
    // than at 0.
    const int base = z->NbAddedObjects;
    double ours = 0, lua = 0;
    bool same = true;
    for (auto _ : st) {
        const double t0 = threadSeconds();
        p->loopFunction->floatExecute(nullptr, nullptr);
        const double t1 = threadSeconds();
        lua_getglobal(L, "run");
        lua_call(L, 0, 0);
        const double t2 = threadSeconds();
        ours += t1 - t0;
        lua += t2 - t1;
        // The count is tested before the slot is read, and one mismatch keeps the flag false for
        // the rest of the run. This and the clean-up below lie outside both timed spans.
        same = same && z->NbAddedObjects == base + 1 && z->AddedObjects[base]->nFaces == 2 * NX * NY &&
               sameMesh(z->AddedObjects[base], luaMesh);
        // The script left this object selected, so the selection is dropped before the memory
        // goes. Restoring the count then lets the next iteration land on the same slot.
        ForgetSelectedObject(z->AddedObjects[base]);
        freeMesh(z->AddedObjects[base]);
        z->NbAddedObjects = base;
    }
    // A runtime error is reported first because it would also explain a differing mesh.
    if (SCRIPT_RUNTIME_ERROR.load()) st.SkipWithError(SCRIPT_RUNTIME_ERROR.load());
    else if (!same) st.SkipWithError("the meshes differ");
    ClearScriptRuntimeError();
    const double n = (double)st.iterations();
    // The benchmark's own time covers both sides and the comparison, so the separate averages are
    // given as counters.
    st.counters["ours_ms"] = ours / n * 1e3;
    st.counters["lua_ms"] = lua / n * 1e3;
    st.counters["ours/lua"] = lua > 0 ? ours / lua : 0;
    lua_close(L);
    freeMesh(luaMesh);
    p->Release();
    delete p;
    UPDATE_VERTEX_BUFFER_ADDED = nullptr;
}
BENCHMARK(BM_GridOfFaces)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
