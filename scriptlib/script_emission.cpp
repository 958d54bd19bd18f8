/*
 * Fills a particle system with grids of points spread over mesh faces. Each placing variant writes
 * the vertices' Stok2 and then calls AddParticles, which takes its positions from there and skips
 * faces whose tag is 0. Positions and tags are working state kept in the mesh itself, so a mesh
 * shared by several clones has to be placed and walked for one before the next.
 * script_petals_generate sets the globals that emissionEmit reads, then picks a variant for each
 * visible object and clone. ProcessVertices turns a script function's results into the face tags.
 */
#include "scriptlib/script_emission.h"

#include "core/matrix.h"
#include "fx/particleengine.h"
#include "fx/particles.h"
#include "mesh/object3d.h"
#include "mesh/placementmatrix.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/script_collide.h"
#include "scriptlib/scriptargs.h"

#include <cstring>

int GETMAP_PARTICLES = 0, NT_PARTICLES = 1022;
Fonction* processs_vertices_function = nullptr;

namespace {

// Undoes a face filter that an earlier ProcessVertices left on the mesh; without it AddParticles
// would go on skipping the faces tagged 0.
void emissionTagAll(CObject3D* o) {
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 1;
}

// A morph key's position of vertex k, or null when the mesh has no such key.
const float* emissionKeyOf(CObject3D* o, int key, int k) {
    if (key < 0 || key >= o->nKeys || !o->Keys[key]) return nullptr;
    // A key holds six floats per vertex with the position in the first three, so vertex 10 starts
    // at float 60.
    return o->Keys[key] + 6 * (size_t)k;
}

// The colour of the face's texture under the particle at (e, f) of its edges, tinted.
CVector emissionTexel(const ZOR& z, const CFace& face, float e, float f) {
    const CVector& c = COLOR_PARTICLES;
    if (face.nT < 0 || face.nT >= SCENE_TEXTURES) return c;
    const InfoTexture& t = z.Textures[face.nT];
    // A slot without pixels gives the colour itself.
    if (!t.pixels || t.width <= 0 || t.height <= 0) return c;
    const CVector2 &a = face.p0->Map, &b = face.p1->Map, &d = face.p2->Map;
    // Adding 256 makes coordinates down to -256 positive before the cast, which truncates towards
    // zero, so the remainder wraps them evenly. With a width of 64, a coordinate of 0.25 gives U =
    // 256.25, then 16400 % 64 = column 16.
    const float U = (a.x + 256.0f) + (b.x - a.x) * e + (d.x - a.x) * f;
    const float V = (a.y + 256.0f) + (b.y - a.y) * e + (d.y - a.y) * f;
    int col = (int)(U * (float)t.width) % t.width, row = (int)(V * (float)t.height) % t.height;
    if (col < 0) col += t.width;  // mapping coordinates below -256
    if (row < 0) row += t.height;
    const unsigned char* p = t.pixels + 4 * ((size_t)row * (size_t)t.width + (size_t)col);
    // The factor is 1/255: a texel channel of 255 leaves the tint's channel as it is, and 0
    // removes it.
    const float k = 0.003921569f;
    return vmake((float)p[0] * c.x * k, (float)p[1] * c.y * k, (float)p[2] * c.z * k);
}

void emissionEmit(particules* s, const ZOR& z, const CFace& face, const CVector& P, float e, float f) {
    const int kind = GETMAP_PARTICLES;
    // The sign chooses only the colour: 2 and -2 reach the same call, 2 with the texture's colour
    // and -2 with the plain one. Kind 0 acts as -1.
    const CVector c = kind >= 1 && kind <= 3 ? emissionTexel(z, face, e, f) : COLOR_PARTICLES;
    switch (kind) {
    case 0: case -1: case 1: s->addfire(P.x, P.y, P.z, c.x, c.y, c.z, NT_PARTICLES); break;
    case -2: case 2: s->addfiredtblend(P.x, P.y, P.z, c.x, c.y, c.z, 1.5f, NT_PARTICLES); break;
    case -3: case 3: s->addfiredt(P.x, P.y, P.z, c.x, c.y, c.z, 1.5f, NT_PARTICLES); break;
    default: break;  // no particle of that kind: the faces are still walked
    }
}

}  // namespace

void AddParticles(particules* s, CObject3D* o, float density) {
    const ZOR& z = ScriptRunScene();
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& face = o->Faces[j];
        if (face.tag == 0) continue;
        const CVector &V0 = face.p0->Stok2, &V1 = face.p1->Stok2, &V2 = face.p2->Stok2;
        const CVector E1 = vsub(V1, V0), E2 = vsub(V2, V0);
        // The product is truncated: an edge of length 2.5 gives 5 rows at density 2, but none at
        // density 0.3, and the face is then skipped. If m comes out as 0, the inner loop does not
        // run, so k / m never divides by zero.
        const int n = (int)(std::sqrt(vdot(E1, E1)) * density);
        if (n <= 0) continue;
        const int m = (int)(std::sqrt(vdot(E2, E2)) * density);
        for (int a = 0; a < n; a++) {
            const float e = (float)a / (float)n, w = 1.0f - e;
            const CVector S = vadd(V0, vscale(E1, e));
            for (int k = 0; k < m; k++) {
                // Scaling by w keeps e + f below 1, hence inside the triangle: with n = m = 4, a =
                // 2 and k = 2 give e = 0.5 and f = 0.25. Each row still has m particles, so they
                // crowd together towards V1.
                const float f = ((float)k / (float)m) * w;
                emissionEmit(s, z, face, vadd(S, vscale(E2, f)), e, f);
            }
        }
    }
}

void AddParticlesCooRot(particules* s, CObject3D* o, float density, CVector coo, CVector rot) {
    emissionTagAll(o);
    const CMatrix M = PlacementMatrix(coo, rot);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2 = vmulPoint(o->Vertices[i].Stok, M);
    AddParticles(s, o, density);
}

// Unlike the other variants it reads Stok2 as well as writing it, so Stok2 must hold local
// positions on entry, and a second call would place them twice. The tags are left alone because
// they carry the filter set by ProcessVertices.
void AddParticlesProcess(particules* s, CObject3D* o, float density, CVector coo, CVector rot) {
    const CMatrix M = PlacementMatrix(coo, rot);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2 = vmulPoint(o->Vertices[i].Stok2, M);
    AddParticles(s, o, density);
}

void AddParticlesMorph(particules* s, CObject3D* o, float density, int key1, int key2, float t, CVector coo, CVector rot) {
    emissionTagAll(o);
    const CMatrix M = PlacementMatrix(coo, rot);
    for (int i = 0; i < o->nVertices; i++) {
        const float* k1 = emissionKeyOf(o, key1, i);
        const float* k2 = emissionKeyOf(o, key2, i);
        // The blend needs both keys; one alone is not used. t is not clamped: coordinates 2 and 6
        // give 3 at t = 0.25, and a t outside 0 to 1 extrapolates.
        const CVector p = k1 && k2 ? vmake(k1[0] + (k2[0] - k1[0]) * t, k1[1] + (k2[1] - k1[1]) * t, k1[2] + (k2[2] - k1[2]) * t)
                                   : o->Vertices[i].Stok;
        o->Vertices[i].Stok2 = vmulPoint(p, M);
    }
    AddParticles(s, o, density);
}

void AddParticlesCalc(particules* s, CObject3D* o, float density) {
    emissionTagAll(o);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2 = o->Vertices[i].Calc;
    AddParticles(s, o, density);
}

namespace {

void emissionBind(Variable& p, float* at) {
    p.floatData = at;
    p.intData = reinterpret_cast<int32_t*>(at);
}

}  // namespace

// A function declared without parameters is still run. Both callers take a result of 0 as the
// order to leave the clone out.
int RunCloneGenerate(Fonction* g, int clone) {
    if (g->nbParams > 0) {
        g->params[0].intValue = clone;
        g->params[0].floatValue = (float)clone;
    }
    return g->intExecute(nullptr, nullptr);
}

void ProcessVertices(Fonction* f, CObject3D* o, bool second) {
    Variable* P = f->params;
    const int n = f->nbParams;
    // A vector parameter's block is read through both pointers.
    float* kept1 = n > 1 ? P[1].floatData : nullptr;
    float* kept2 = n > 2 ? P[2].floatData : nullptr;
    int32_t* keptInts1 = n > 1 ? P[1].intData : nullptr;
    int32_t* keptInts2 = n > 2 ? P[2].intData : nullptr;
    for (int k = 0; k < o->nVertices; k++) {
        CVertex& v = o->Vertices[k];
        if (n > 0) {
            P[0].intValue = k;
            P[0].floatValue = (float)k;
        }
        // The vectors are the vertex's own floats, so the function may move it.
        if (n > 1 && P[1].type == VAR_BLOCK) emissionBind(P[1], second ? &v.Stok2.x : &v.Stok.x);
        if (n > 2 && P[2].type == VAR_BLOCK) emissionBind(P[2], &v.Calc.x);
        v.tag = f->intExecute(nullptr, nullptr);
        // Put back after each call and before the error test can leave the loop, so the function's
        // parameters never stay bound to a mesh that may be freed later.
        if (n > 1) P[1].floatData = kept1, P[1].intData = keptInts1;
        if (n > 2) P[2].floatData = kept2, P[2].intData = keptInts2;
        if (SCRIPT_RUNTIME_ERROR.load()) break;
    }
    for (int j = 0; j < o->nFaces; j++) {
        CFace& face = o->Faces[j];
        face.tag = face.p0->tag != 0 || face.p1->tag != 0 || face.p2->tag != 0 ? 1 : 0;
    }
}

int script_setfuncvertices(Variable* a) {
    const char* name = a[0].text;
    processs_vertices_function = name && std::strcmp(name, "NULL") != 0 ? RunningScriptFunction(name) : nullptr;
    return 0;
}

int script_petals_generate(Variable* a) {
    particules* s = particleSystem(a[0].intValue);
    // Refused before anything is changed, so a bad slot number leaves the previous colour, kind
    // and texture number in force.
    if (!s) return ScriptRuntimeError("petalsGenerate", "Parameters not initialized.");
    resetParticleSystem(s);
    COLOR_PARTICLES = vmake(ScriptNumber(a[1]), ScriptNumber(a[2]), ScriptNumber(a[3]));
    const float density = ScriptNumber(a[4]);
    GETMAP_PARTICLES = a[5].intValue;
    NT_PARTICLES = a[6].intValue;
    ZOR& z = ScriptRunScene();
    const auto shown = [](const CObject3D* o, const unsigned char* visible, int i) {
        return o && visible && visible[i] != 0 && std::strncmp(o->Name, "NAV", 3) != 0;
    };
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (shown(z.WorldObjects[i], z.WorldVisible, i)) AddParticlesCalc(s, z.WorldObjects[i], density);
    for (int i = 0; i < z.NbAddedObjects; i++) {
        CObject3D* o = z.AddedObjects[i];
        if (!shown(o, z.AddedVisible, i)) continue;
        const int j = o->ImpostorIndex;
        // When ImpostorIndex names a valid slot, the mesh comes from that object and the placement
        // from o. Otherwise the object's own Calc positions are used, which must already be up to
        // date.
        if (j >= 0 && j < z.NbAddedObjects && z.AddedObjects[j]) AddParticlesCooRot(s, z.AddedObjects[j], density, o->Coo, o->Rot);
        else AddParticlesCalc(s, o, density);
    }
    const int clones = z.CloneCount();
    for (int c = 0; c < clones && !SCRIPT_RUNTIME_ERROR.load(); c++) {
        const InfoClone& k = z.Clones[c];
        const int d = k.WO;
        if (d < 0) continue;
        // Type 1 indexes the world objects, types 2 and 3 the added ones. Any other type, or an
        // index past the matching count, gives null and the clone is skipped.
        CObject3D* o = k.Type == 1 ? (d < z.NbWorldObjects ? z.WorldObjects[d] : nullptr)
                                   : (k.Type == 2 || k.Type == 3) && d < z.NbAddedObjects ? z.AddedObjects[d] : nullptr;
        if (!o) continue;
        if (k.Type == 1 || k.Type == 3) {
            // A clone of these types whose mesh has no keys emits nothing, while one with keys but
            // an unusable key number is emitted from its local positions.
            if (o->nKeys > 0) AddParticlesMorph(s, o, density, k.Key1, k.Key2, k.T, k.Position, k.Rotation);
            continue;
        }
        if (k.GenerateFunction && RunCloneGenerate(k.GenerateFunction, c) == 0) continue;
        if (!processs_vertices_function) {
            AddParticlesCooRot(s, o, density, k.Position, k.Rotation);
            continue;
        }
        const CMatrix M = PlacementMatrix(k.Position, k.Rotation);
        // Both arrays are refilled for each clone because clones can share o. The function may
        // move Stok2, which AddParticlesProcess then places; working on this copy keeps Stok
        // intact for the next clone.
        for (int i = 0; i < o->nVertices; i++) {
            o->Vertices[i].Stok2 = o->Vertices[i].Stok;
            o->Vertices[i].Calc = vmulPoint(o->Vertices[i].Stok, M);
        }
        ProcessVertices(processs_vertices_function, o, true);
        AddParticlesProcess(s, o, density, k.Position, k.Rotation);
    }
    return 0;
}
