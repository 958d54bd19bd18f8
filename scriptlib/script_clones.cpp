#include "scriptlib/script_clones.h"

#include "animation/keyframes.h"
#include "mesh/object3d.h"
#include "render/vertexbuffer.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CloneBank bnksclns[CLONE_BANKS];

void CleanBanksClones() {
    for (CloneBank& b : bnksclns) {
        for (int i = 0; i < b.Count && b.Clones; i++) delete[] b.Clones[i].Pivots;
        delete[] b.Clones;
        b.Clones = nullptr;
        b.Count = 0;
    }
}

void ScriptDoMorphAdded(ZOR* scene, int i, int a, int b, float t) {
    if (!scene || i < 0 || i >= scene->NbAddedObjects || i >= SCENE_OBJECTS) return;
    CObject3D* o = scene->AddedObjects[i];
    if (!o || o->nKeys <= 0 || a < 0 || b < 0 || a >= o->nKeys || b >= o->nKeys) return;
    const float* ka = o->Keys[a];
    const float* kb = o->Keys[b];
    if (!ka || !kb) return;
    for (int v = 0; v < o->nVertices; v++) {
        const float* p = ka + (size_t)v * 6;
        const float* q = kb + (size_t)v * 6;
        CVertex& x = o->Vertices[v];
        x.Stok.Init(p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2]));
        CVector n;
        n.Init(p[3] + t * (q[3] - p[3]), p[4] + t * (q[4] - p[4]), p[5] + t * (q[5] - p[5]));
        const float s = n.x * n.x + n.y * n.y + n.z * n.z;
        // Opposite key normals can cancel: such a vertex keeps the zero normal.
        if (s > 0.0f) {
            const float r = 1.0f / std::sqrt(s);
            n.Init(n.x * r, n.y * r, n.z * r);
        }
        x.Norm = n;
    }
    if (CVertexBuffer* vb = scene->AddedVB[i]; vb && vb->nMorphStreams > 0) {
        vb->Morph1 = a;
        vb->Morph2 = b;
        vb->Interpolant = t;
    }
    if (CVertexBuffer* edges = scene->AddedEdgesVB[i]) edges->FillMorphStreamEDGESDG(0, o);
    if (CVertexBuffer* edit = scene->AddedEditVB[i]) {
        // The editor's buffer holds no normals: a shade of the world normal stands for them.
        const CMatrix& m = o->MatrixObj;
        const int n = std::min(edit->nVertices, o->nVertices);
        edit->LockVertices();
        for (int v = 0; v < n; v++) {
            const CVector& l = o->Vertices[v].Norm;
            const float wx = l.x * m.m[0][0] + l.y * m.m[1][0] + l.z * m.m[2][0];
            const float wy = l.x * m.m[0][1] + l.y * m.m[1][1] + l.z * m.m[2][1];
            const float wz = l.x * m.m[0][2] + l.y * m.m[1][2] + l.z * m.m[2][2];
            const float c = std::clamp(wx + 0.3f * wy + 0.5f * wz, 0.3f, 1.0f);
            o->Vertices[v].Diffuse.Init(c, c, c, 1.0f);
            edit->SetColor(v, c, c, c);
            edit->SetVertex(v, o->Vertices[v].Stok);
        }
        edit->UnlockVertices();
    }
    o->Rare->Morphed = 1;
}

void ScriptCloneHooks() { DoMorphAdded = ScriptDoMorphAdded; }

int script_set_clone_gen(Variable* a) {
    const char* fn = "setCloneGenerate";
    ZOR* z = ActualScene;
    const int n = a[0].intValue;
    const int used = z ? std::min(z->NbClones, z->ClonesPrepared) : 0;
    if (n < 0 || n >= used) {
        char message[256];
        std::snprintf(message, sizeof message, "Overbounds (clone in %s) %d of [0..%d]", fn, n, used - 1);
        return ScriptRuntimeError(fn, message);
    }
    Fonction* running = function_in_execution;
    Program* p = running ? running->program : nullptr;
    Fonction* f = nullptr;
    if (p && a[1].text)
        for (Fonction* g = p->functions; g && !f; g = g->next)
            if (g->builtinKind == 0 && g->name && std::strcmp(g->name, a[1].text) == 0) f = g;
    if (!f) return ScriptRuntimeError(fn, "Function not referenced.");
    z->Clones[n].GenerateFunction = f;
    return 0;
}
