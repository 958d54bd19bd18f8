#include "procedural/surfaces.h"

#include "procedural/formula.h"
#include "procedural/interior.h"
#include "script/fonction.h"
#include "script/runtime_error.h"

#include <cmath>
#include <cstring>

void (*surface_fonction_progress_calculate)(float fraction) = nullptr;

CSurfaces::CSurfaces()
{
    search = BISECTION;
    firstCallQuads = true;
    std::strcpy(Object.Name, "Surfaces");
}

CSurfaces::~CSurfaces()
{
    ReleaseWork();
    if (Built) {
        if (VertexBuffer) VB.Release();
        Object.Free();
    }
    Built = 0;
    // The mesh's collision data go with the mesh; the program is destroyed last.
}

bool CSurfaces::Init(const char* formula, const char* declarations, std::vector<std::string>* messages)
{
    if (compiled) {
        program.Release();
        compiled = false;
    }
    const std::string text = std::string("{\nfloat f;\nfloat x;\nfloat y;\nfloat z;\n") + declarations +
                             "\nvoid OPEN()\n{\n\n}\nvoid CLOSE()\n{\n\n}\nvoid LOOP()\n{\nf=" + formula + ";\n}\n}\n";
    if (!CompileFormula(program, text, messages)) return false;
    Fonction* loop = program.loopFunction;
    x = loop->QuelleVariableGlobale("x");
    y = loop->QuelleVariableGlobale("y");
    z = loop->QuelleVariableGlobale("z");
    f = loop->QuelleVariableGlobale("f");
    vertices.clear();
    faces.clear();
    compiled = true;
    return true;
}

void CSurfaces::SetEquipotentielle(float l, float p)
{
    level = l;
    precision = p * 0.01f;
}

float CSurfaces::Potentiel(CVector* p)
{
    // Once the formula has stopped, the rest of the build does not run it again (each run would
    // report the same error).
    if (SCRIPT_RUNTIME_ERROR.load()) return 0.0f;
    Variable* g = program.loopFunction->globals;
    g[x].floatValue = p->x;
    g[y].floatValue = p->y;
    g[z].floatValue = p->z;
    program.loopFunction->floatExecute(nullptr, nullptr);
    return g[f].floatValue;
}

float CSurfaces::Field(const CVector& p)
{
    CVector q = p;
    return Potentiel(&q);
}

void CSurfaces::Slab(int i)
{
    // The window reaches back to the start of the previous slab, which made the vertices this
    // slab shares: n^2 vertices alone fall short of a slab as soon as the surface crosses more
    // than one edge a cell, and the surface then opened between slabs.
    windowStart = slabStart;
    slabStart = VertexCount();
    if (surface_fonction_progress_calculate)
        surface_fonction_progress_calculate((float)(i - imin[0]) / (float)(imax[0] - imin[0]));
}

void CSurfaces::emptyMesh()
{
    ReleaseWork();
    if (Built) Free();
    Object.nVertices = Object.nFaces = 0;
}

int CSurfaces::Calculate()
{
    if (!compiled || !(cell > 0.0f) || 32.0f / cell > (float)MAX_CELLS_PER_AXIS) {
        emptyMesh();
        return 0;
    }
    for (int a = 0; a < 3; a++) {
        imin[a] = (int)std::trunc(-16.0f / cell);
        imax[a] = (int)std::trunc(16.0f / cell);
    }
    const int n = imax[0] - imin[0];
    InitSalesCommunautes();  // the interior-test built-ins read world positions
    vertices.clear();
    faces.clear();
    window = n * n;
    windowStart = slabStart = 0;
    search = BISECTION;
    tolerance = precision;
    firstCallQuads = true;
    parity = 0;
    Polygonise();
    if (SCRIPT_RUNTIME_ERROR.load()) {
        emptyMesh();
        return 0;
    }
    if (Built) Free();
    const int nv = VertexCount(), nf = FaceCount();
    if (VertexBuffer) {
        VB.Type = BufferNormals ? 0x88d : 0x87;
        VB.Init(nv, 3 * nf);
        VB.LockVertices();
        VB.LockIndices();
    }
    Object.Init(nv, nf);
    Built = 1;
    Centroid = CVector{0, 0, 0};
    if (nv > 0) {
        double s[3] = {0, 0, 0};
        for (const CVector& v : vertices) {
            s[0] += v.x;
            s[1] += v.y;
            s[2] += v.z;
        }
        Centroid = CVector{(float)(s[0] / nv), (float)(s[1] / nv), (float)(s[2] / nv)};
    }
    for (int v = 0; v < nv; v++) {
        const CVector& p = vertices[(size_t)v];
        Object.Vertices[v].Stok = CVector{p.x - Centroid.x, p.y - Centroid.y, p.z - Centroid.z};
        if (VertexBuffer) VB.SetVertex(v, Object.Vertices[v].Stok);
    }
    for (int i = 0; i < nf; i++) {
        const int* t = &faces[(size_t)(3 * i)];
        Object.Faces[i].Init(t[0], t[1], t[2]);
        if (VertexBuffer) VB.SetIndices(i, t[0], t[1], t[2]);
    }
    Object.SetFaces();
    if (nf > 0) Object.CalculateNormals(-1);
    for (int v = 0; v < nv; v++) {
        CVertex& vx = Object.Vertices[v];
        vx.Map.Init(vx.Norm.x * 0.5f + 0.5f, vx.Norm.y * 0.5f);
        if (VertexBuffer) {
            if (BufferNormals) VB.SetNormal(v, vx.Norm);
            VB.SetTexCoo(v, vx.Map);
        }
    }
    Object.Coo = Centroid;
    std::strcpy(Object.Name, "Surfaces");
    Object.Radius = -1.0f;
    if (VertexBuffer) {
        VB.UnlockVertices();
        VB.UnlockIndices();
        VB.nVerticesActif = nv;
        VB.nIndicesActif = 3 * nf;
    }
    ReleaseWork();
    return n * n * n;
}

void CSurfaces::Free()
{
    ReleaseWork();
    Built = 0;
    if (VertexBuffer) VB.Release();
    Object.Free();
}
