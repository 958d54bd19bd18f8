#include "procedural/surfaces.h"

#include "core/parallel.h"
#include "procedural/formula.h"
#include "procedural/interior.h"
#include "modelling/welding.h"
#include "render/3d_api_base.h"
#include "script/fonction.h"
#include "script/runtime_error.h"

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

void (*surface_fonction_progress_calculate)(float fraction) = nullptr;

CVector SurfaceMeshFromResults(const CTetraPolygoniser& p, CObject3D& Object, CVertexBuffer* vb, bool normals)
{
    const int nv = p.VertexCount(), nf = p.FaceCount();
    if (vb) {
        vb->Type = normals ? 0x88d : 0x87;
        vb->Init(nv, 3 * nf);
        vb->LockVertices();
        vb->LockIndices();
    }
    Object.Init(nv, nf);
    CVector centroid = CVector{0, 0, 0};
    if (nv > 0) {
        double s[3] = {0, 0, 0};
        for (const CVector& v : p.vertices) {
            s[0] += v.x;
            s[1] += v.y;
            s[2] += v.z;
        }
        centroid = CVector{(float)(s[0] / nv), (float)(s[1] / nv), (float)(s[2] / nv)};
    }
    for (int v = 0; v < nv; v++) {
        const CVector& q = p.vertices[(size_t)v];
        Object.Vertices[v].Stok = CVector{q.x - centroid.x, q.y - centroid.y, q.z - centroid.z};
        if (vb) vb->SetVertex(v, Object.Vertices[v].Stok);
    }
    for (int i = 0; i < nf; i++) {
        const int* t = &p.faces[(size_t)(3 * i)];
        Object.Faces[i].Init(t[0], t[1], t[2]);
        if (vb) vb->SetIndices(i, t[0], t[1], t[2]);
    }
    Object.SetFaces();
    if (nf > 0) Object.CalculateNormals(-1);
    for (int v = 0; v < nv; v++) {
        CVertex& vx = Object.Vertices[v];
        vx.Map.Init(vx.Norm.x * 0.5f + 0.5f, vx.Norm.y * 0.5f);
        if (vb) {
            if (normals) vb->SetNormal(v, vx.Norm);
            vb->SetTexCoo(v, vx.Map);
        }
    }
    Object.Coo = centroid;
    std::strcpy(Object.Name, "Surfaces");
    Object.Radius = -1.0f;
    if (vb) {
        vb->UnlockVertices();
        vb->UnlockIndices();
        vb->nVerticesActif = nv;
        vb->nIndicesActif = 3 * nf;
    }
    return centroid;
}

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
    source = text;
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

// One copy of the formula program: its globals x, y, z and f.
struct FormulaCopy {
    Program program;
    int x = -1, y = -1, z = -1, f = -1;
    bool Compile(const std::string& text)
    {
        if (!CompileFormula(program, text, nullptr)) return false;
        Fonction* loop = program.loopFunction;
        x = loop->QuelleVariableGlobale("x");
        y = loop->QuelleVariableGlobale("y");
        z = loop->QuelleVariableGlobale("z");
        f = loop->QuelleVariableGlobale("f");
        return true;
    }
    ~FormulaCopy() { program.Release(); }
};

// The threads that sample the planes of one Calculate: each runs its own copy of the program on
// the rows it is given (row r of a plane to thread r mod count), the caller taking its share with
// the surface's own program; a plane is handed over by raising the generation (under the lock)
// and done when every helper has counted itself. Joined when the sampler goes.
struct CSurfaces::Sampler {
    std::vector<std::unique_ptr<FormulaCopy>> copies;  // one per helper
    std::vector<std::thread> threads;
    int count = 1;  // the caller and the helpers started, set before the first plane
    std::mutex lock;
    std::condition_variable started, finished;
    uint64_t generation = 0;
    int done = 0;
    bool stop = false;
    // The plane being sampled.
    float* values = nullptr;
    float x = 0, cell = 0;
    int y0 = 0, z0 = 0, ny = 0, nz = 0;

    int parts() const { return count; }

    // Rows z = part, part + parts(), ... of the plane.
    void rows(int part, Program& program, int gx, int gy, int gz, int gf)
    {
        Variable* g = program.loopFunction->globals;
        for (int c = part; c <= nz; c += parts())
            for (int b = 0; b <= ny; b++) {
                float v = 0.0f;
                if (!SCRIPT_RUNTIME_ERROR.load()) {
                    g[gx].floatValue = x;
                    g[gy].floatValue = (float)(y0 + b) * cell;
                    g[gz].floatValue = (float)(z0 + c) * cell;
                    program.loopFunction->floatExecute(nullptr, nullptr);
                    v = g[gf].floatValue;
                }
                values[(size_t)c * (size_t)(ny + 1) + (size_t)b] = v;
            }
    }

    void help(int part, FormulaCopy& copy)
    {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock);
                started.wait(hold, [&] { return stop || generation != seen; });
                if (stop) return;
                seen = generation;
            }
            rows(part, copy.program, copy.x, copy.y, copy.z, copy.f);
            {
                std::lock_guard<std::mutex> hold(lock);
                done++;
            }
            finished.notify_one();
        }
    }

    ~Sampler()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
        }
        started.notify_all();
        for (std::thread& t : threads) t.join();
    }
};

bool CSurfaces::SamplePlane(int i, float* values)
{
    if (!compiled) return false;
    Sampler local;
    Sampler& s = sampler ? *sampler : local;
    s.values = values;
    s.x = (float)i * cell;
    s.cell = cell;
    s.y0 = imin[1];
    s.z0 = imin[2];
    s.ny = imax[1] - imin[1];
    s.nz = imax[2] - imin[2];
    if (s.count > 1) {
        {
            std::lock_guard<std::mutex> hold(s.lock);
            s.done = 0;
            s.generation++;
        }
        s.started.notify_all();
    }
    s.rows(0, program, x, y, z, f);
    if (s.count > 1) {
        std::unique_lock<std::mutex> hold(s.lock);
        s.finished.wait(hold, [&] { return s.done == s.count - 1; });
    }
    return true;
}

void CSurfaces::emptyMesh()
{
    ReleaseWork();
    if (Built) Free();
    Object.nVertices = Object.nFaces = 0;
}

long long CSurfaces::SamplesPerAxis(float c)
{
    if (!(c > 0.0f) || !(16.0f / c < 1e9f)) return -1;
    return 2 * (long long)std::trunc(16.0f / c) + 1;
}

int CSurfaces::Calculate()
{
    const long long side = SamplesPerAxis(cell);
    if (!compiled || side < 2 || (double)side * (double)side * (double)side > (double)MAX_SAMPLES) {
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
    {
        // Helpers for a grid worth them, each with its own copy of the program.
        Sampler threads;
        const long long plane = side * side;
        const int helpers = source.find("rand") != std::string::npos || plane < 4096 ? 0 : AllowedProcessors() - 1;
        for (int h = 0; h < std::min(helpers, 7); h++) {
            auto copy = std::make_unique<FormulaCopy>();
            if (!copy->Compile(source)) break;
            threads.copies.push_back(std::move(copy));
        }
        for (size_t h = 0; h < threads.copies.size(); h++) {
            FormulaCopy* copy = threads.copies[h].get();
            try {
                threads.threads.emplace_back([&threads, h, copy] { threads.help((int)h + 1, *copy); });
            } catch (const std::system_error&) {
                break;  // the others take its rows
            }
        }
        threads.count = (int)threads.threads.size() + 1;
        sampler = &threads;
        Polygonise();
        sampler = nullptr;
    }
    if (SCRIPT_RUNTIME_ERROR.load()) {
        emptyMesh();
        return 0;
    }
    if (Built) Free();
    Centroid = SurfaceMeshFromResults(*this, Object, VertexBuffer ? &VB : nullptr, BufferNormals != 0);
    Built = 1;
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
