// Procedural placement of copies.
#include "modelling/placement.h"

#include "collision/bspvolumic.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/creation.h"
#include "modelling/genparams.h"
#include "modelling/shaping.h"
#include "scene/banks.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

int POPULATED_scale = 66;
int POPULATED_numbers = 8;
int POPULATED_density = 10;
int POPULATED_seed = 0;
int FRACTAL_DEPTH = 3;
int FRACTAL_NUMBERS = 10;
int FRACTAL_PERCENT = 66;
int FRACTAL_SEED = 0;
int orientationnementfractal = 0;
int orientationnement = 0;

namespace {

// The object a placement would copy, without taking it: the bank's current object, or the current
// object of the active kind. Null when there is none.
CObject3D* candidateSource(bool& fromBank)
{
    fromBank = BANK_OBJ_NUMBER >= 0;
    if (fromBank) return BANK_OBJ_NUMBER < 4 ? Bank_Object[BANK_OBJ_NUMBER] : nullptr;
    const int i = Scene.CurrentWorldObject;
    if (TOGGLE_ADDED == 1) return i >= 0 && i < Scene.NbAddedObjects && i < SCENE_OBJECTS ? Scene.AddedObjects[i] : nullptr;
    return i >= 0 && i < Scene.NbWorldObjects && i < SCENE_OBJECTS ? Scene.WorldObjects[i] : nullptr;
}

// World slots free once the source is taken (deleting a current world object frees one).
long long roomAfterTaking(bool fromBank)
{
    return (long long)SCENE_OBJECTS - Scene.NbWorldObjects + (!fromBank && TOGGLE_ADDED != 1 ? 1 : 0);
}

// Refused before the source is taken: settings that place no copy (a negative count, too few
// lattice points, depth 0, an outline shorter than one step), since taking the source deletes the
// current object and nothing would replace it; or copies past the room.
bool refusedCopies(long long copies, bool fromBank)
{
    if (copies <= 0) {
        POK_INFO("You cannot apply those parameters.");
        return true;
    }
    if (copies <= roomAfterTaking(fromBank)) return false;
    POK_INFO("The copies would not fit in the 8192 world objects: nothing is created.");
    return true;
}

// Takes the source: the bank object as it is, or a copy of the current object, which is deleted.
CObject3D* takeSource(CObject3D* candidate, bool fromBank)
{
    if (fromBank) return candidate;
    CObject3D* copy = candidate->Duplicate2();
    if (TOGGLE_ADDED == 1) DeleteAddedSelected();
    else DeleteWorldSelected();
    return copy;
}

void dropSource(CObject3D* src, bool fromBank)
{
    if (!fromBank && src) ReleaseObject(src);
}

CObject3D* copyOf(CObject3D* src)
{
    CObject3D* c = src->Duplicate2();
    if (TabKeys[329]) c->SetRefTexture();
    return c;
}

void named(CObject3D* o, const char* name)
{
    std::strncpy(o->Name, name, sizeof o->Name - 1);
    o->Name[sizeof o->Name - 1] = 0;
}

// Nodes of a full cluster of the given depth and branching (saturated far above any room).
long long fractalNodes(int depth, int children)
{
    long long total = 0, level = 1;
    for (int d = 0; d < depth; d++) {
        total += level;
        if (total > 1000000) return total;
        level *= children;
    }
    return total;
}

node* genereFractal(int depth, CVector pos, float size, float reach)
{
    if (depth >= FRACTAL_DEPTH) return nullptr;
    node* n = new node;
    n->size = size;
    n->pos = pos;
    std::memset(n->child, 0, sizeof n->child);
    const float rx = (float)(staticrandom() % 360);
    const float ry = (float)(staticrandom() % 360);
    const float rz = (float)(staticrandom() % 360);
    n->rot = vmake(rx, ry, rz);
    for (int k = 0; k < FRACTAL_NUMBERS && k < 128; k++) {
        const float D = ((float)FRACTAL_PERCENT * reach + 1.0f) * size;
        const float a1 = (float)(staticrandom() % 360) * 0.0174532924f;
        const float a2 = (float)(staticrandom() % 360) * 0.0174532924f;
        const CVector p = vadd(pos, vmake(D * std::cos(a1) * std::sin(a2), D * std::sin(a1) * std::sin(a2), D * std::cos(a2)));
        n->child[k] = genereFractal(depth + 1, p, (float)FRACTAL_PERCENT * 0.01f * size, reach);
    }
    return n;
}

}  // namespace

void GRID(int nx, int ny, int nz, int pc)
{
    bool fromBank;
    CObject3D* candidate = candidateSource(fromBank);
    if (!candidate) return;
    // Counts past the 8192 objects are refused before the product, which typed counts of
    // 2147483647 overflowed.
    const bool past = nx > SCENE_OBJECTS || ny > SCENE_OBJECTS || nz > SCENE_OBJECTS;
    const long long copies = nx < 0 || ny < 0 || nz < 0 ? 0
                             : past ? LLONG_MAX
                                    : (2LL * nx + 1) * (2LL * ny + 1) * (2LL * nz + 1);
    if (refusedCopies(copies, fromBank)) return;
    CObject3D* src = takeSource(candidate, fromBank);
    const CVector P = ProcessGenerateParameters();
    if (copies > 0) {
        CVector lo = vmake(10000, 10000, 10000), hi = vmake(-10000, -10000, -10000);
        for (int i = 0; i < src->nVertices; i++) {
            const CVector& v = src->Vertices[i].Stok;
            lo = vmake(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
            hi = vmake(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
        }
        const CVector step = vscale(vsub(hi, lo), ((float)pc + 100.0f) * 0.01f);
        for (int i = -nx; i <= nx; i++)
            for (int j = -ny; j <= ny; j++)
                for (int k = -nz; k <= nz; k++) {
                    CObject3D* c = copyOf(src);
                    named(c, "GRID");
                    c->Rot.Init(0, 0, 0);
                    c->Coo = vadd(P, vmake((float)i * step.x, (float)j * step.y, (float)k * step.z));
                    if (fromBank && c->Status != 666 && c->Status != 667) c->Status = 0;
                    AppendWorldObject(c);
                }
    }
    dropSource(src, fromBank);
}

void POPULATED()
{
    bool fromBank;
    CObject3D* candidate = candidateSource(fromBank);
    if (!candidate) return;
    const int n = POPULATED_numbers;
    if (n > 10) {
        POK_INFO("You cannot apply those parameters.");
        return;
    }
    const int c = n > 0 ? n * n * n : 0;
    // Never more copies than lattice points (a density over 100 % would read past them).
    const long long cd = (long long)c * POPULATED_density;
    const int m = cd < 100 ? 0 : (int)std::min<long long>(c, cd / 100);
    if (refusedCopies(m, fromBank)) return;
    CObject3D* src = takeSource(candidate, fromBank);
    const CVector P = ProcessGenerateParameters();
    // The random table turns every 65536 draws: a seed skips as its remainder does, so that a
    // typed 2147483647 takes no seconds of draws.
    for (int k = 0; k < POPULATED_seed % 65536; k++) staticrandom();
    const float s = 0.01f * src->CalculateRadius() * ((float)POPULATED_scale + 100.0f);
    std::vector<CVector> lattice((size_t)c);
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++)
                lattice[(size_t)(i + n * (j + n * k))] = vmake(((float)i - 0.5f * (float)n) * s, ((float)j - 0.5f * (float)n) * s,
                                                              ((float)k - 0.5f * (float)n) * s);
    // The passes' draws, c (c - 1) / 2 a pass, are consecutive entries of the fixed table: they are
    // claimed in one step of its position rather than one a draw (each draw still its own entry).
    // Point g of a pass swaps with each later point p whose draw comes out over 500: the draws are
    // read as bits of the table, 64 at a time, and only the swaps are made (about half the draws),
    // the same swaps in the same order.
    const uint64_t draws = (uint64_t)c * (uint64_t)c * (uint64_t)(c > 0 ? c - 1 : 0) / 2;
    int first = pos_RAND.load(std::memory_order_relaxed);
    while (!pos_RAND.compare_exchange_weak(first, (int)(((uint64_t)first + draws) & 0xFFFF), std::memory_order_relaxed)) {
    }
    std::vector<int> order((size_t)c);
    for (int g = 0; g < c; g++) order[(size_t)g] = g;
    const std::vector<uint64_t> swaps =
        c > 1 ? RandomTableBits([](int e) { return e % 1000 >= 501; }) : std::vector<uint64_t>();
    int* o = order.data();
    unsigned next = (unsigned)first & 0xFFFF;
    for (int pass = 0; pass < c; pass++)
        for (int g = 0; g < c; g++) {
            int held = o[g];
            SwapRandomRow(swaps, held, o, g + 1, c, next);
            o[g] = held;
        }
    const std::vector<CVector> points = lattice;
    for (int g = 0; g < c; g++) lattice[(size_t)g] = points[(size_t)order[(size_t)g]];
    for (int q = 0; q < m; q++) {
        CObject3D* o = copyOf(src);
        const float scale = (float)(staticrandom() % 100) * 0.005f + 1.0f;
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, scale);
        named(o, "POPULATED");
        const float rx = (float)(staticrandom() % 360);
        const float ry = (float)(staticrandom() % 360);
        const float rz = (float)(staticrandom() % 360);
        o->Rot.Init(rx, ry, rz);
        o->Coo = vadd(P, lattice[(size_t)q]);
        AppendWorldObject(o);
    }
    dropSource(src, fromBank);
}

node* genere_fractal(int depth, CVector pos, float size) { return genereFractal(depth, pos, size, 0.01f); }

node* genere_fractal2(int depth, CVector pos, float size) { return genereFractal(depth, pos, size, 0.02f); }

bool ObjectsFractal(node* n, CObject3D* src)
{
    if (!n) return true;
    if (Scene.NbWorldObjects >= SCENE_OBJECTS) return false;
    CObject3D* o = copyOf(src);
    const float r = o->CalculateRadius();
    // A source with every point at its centre keeps its points there.
    const float k = r > 0 ? n->size / r : 1.0f;
    CMatrix M, I;
    M.Id();
    M.Scaling(k, k, k);
    I.Id();
    o->Apply(M, I);
    named(o, "FRACTAL");
    o->Rot = n->rot;
    o->Coo = n->pos;
    AppendWorldObject(o);
    for (node* c : n->child)
        if (c && !ObjectsFractal(c, src)) return false;
    return true;
}

void free_fractal(node* n)
{
    if (!n) return;
    for (node* c : n->child) free_fractal(c);
    delete n;
}

void FRACTALIZED(int wide)
{
    bool fromBank;
    CObject3D* candidate = candidateSource(fromBank);
    if (!candidate) return;
    if (FRACTAL_NUMBERS > 128) {
        POK_INFO("You cannot apply those parameters.");
        return;
    }
    if (refusedCopies(fractalNodes(FRACTAL_DEPTH, std::max(FRACTAL_NUMBERS, 0)), fromBank)) return;
    CObject3D* src = takeSource(candidate, fromBank);
    const CVector P = ProcessGenerateParameters();
    for (int k = 0; k < FRACTAL_SEED % 65536; k++) staticrandom();  // as the populate's seed
    const float R = src->CalculateRadius();
    node* root = wide ? genere_fractal2(0, P, R) : genere_fractal(0, P, R);
    ObjectsFractal(root, src);
    free_fractal(root);
    dropSource(src, fromBank);
}

int posShape(float* d, float* start)
{
    if (SHAPING.count < 2) return -1;
    *start = 0;
    int i = 0;
    for (const CElement<CVector>* e = SHAPING.first; e && e->next; e = e->next, i++) {
        const float len = std::sqrt(vdist2(e->data, e->next->data));
        if (*start <= *d && *d < *start + len) return i;
        *start += len;
    }
    return -1;
}

void SHAPED(int mode, int pc)
{
    bool fromBank;
    CObject3D* candidate = candidateSource(fromBank);
    if (!candidate) return;
    const float step = ((float)pc + 100.0f) * 0.01f * candidate->CalculateRadius();
    float L = 0;
    std::vector<CVector> pts;
    for (const CElement<CVector>* e = SHAPING.first; e; e = e->next) pts.push_back(e->data);
    for (size_t i = 0; i + 1 < pts.size(); i++) L += std::sqrt(vdist2(pts[i], pts[i + 1]));
    // The count in real arithmetic first: a step of 0 (pc = -100) asks for endless copies.
    const double want = (double)L / (double)step;
    const long long copies = std::isnan(want) || want <= 0 ? 0 : want >= 1e9 ? (long long)1e9 : (long long)want;
    if (refusedCopies(copies, fromBank)) return;
    CObject3D* src = takeSource(candidate, fromBank);
    ProcessGenerateParameters();  // its dialog and bounds refresh; the copies sit on the outline itself
    const int n = (int)copies;
    for (int j = 0; j < n; j++) {
        float d = (float)j * L / (float)n, start = 0;
        const int i = posShape(&d, &start);
        if (i < 0) continue;  // rounding put d past the last segment
        const CVector A = pts[(size_t)i], B = pts[(size_t)(i + 1) % pts.size()];
        const CVector AB = vsub(B, A);
        const float len = std::sqrt(vdot(AB, AB));
        CObject3D* o = copyOf(src);
        named(o, "SHAPED");
        o->Rot.Init(0, 0, 0);
        o->Coo = vadd(A, vscale(AB, (d - start) / len));
        const CVector side = vcross(AB, vmake(0, -1, 0));
        const CVector origin = vmake(0, 0, 0);
        CMatrix M;
        M.Id();
        bool turn = true;
        switch (mode) {
        case 1: M.RotationDegre(90, 0, 0); M.Orientation_y(origin, side); break;
        case 2: M.Orientation_z(origin, side); break;
        case 3: M.RotationDegre(180, 0, 0); M.RotationDegre(0, 180, 0); M.Orientation_x(origin, side); break;
        default: turn = false; break;
        }
        if (turn) o->Apply(M, M);
        AppendWorldObject(o);
    }
    dropSource(src, fromBank);
}
