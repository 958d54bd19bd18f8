/*
 * Changes vertex selections by mapping or by closeness, and measures elapsed time. Both ring
 * functions go through markRing, which hashes the selected vertices by cells, walks the faces once
 * and leaves the ring in the work marks. Only then do they rewrite tag2, so the ring is that of
 * the selection as it stood at the call.
 */
#include "modelling/vertexselection.h"

#include "core/framestate.h"
#include "core/vector.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

double smt_starttime = 0;

CObject3D* MapCoordSelect(CObject3D* obj, int side, int wide)
{
    const float up = wide ? 0.75f : 0.95f, down = wide ? 0.25f : 0.05f;
    for (int i = 0; i < obj->nVertices; i++) {
        CVertex& v = obj->Vertices[i];
        if (side == 1 ? v.Map.y > up : v.Map.y < down) v.tag2 = 1;
    }
    return obj;
}

namespace {

// The selected vertices hashed by cells of the touching distance, so that the ring costs one
// look-up a corner rather than a pass over the faces for every selected vertex.
struct SelectedGrid {
    // Not narrower than the touching distance, so touching points lie at most one cell apart on
    // each axis and near's 27 cells hold them; above 0, as at() divides by it.
    float cell;
    std::unordered_map<uint64_t, std::vector<int>> cells;
    static uint64_t key(int64_t x, int64_t y, int64_t z)
    {
        // Each axis keeps its low 21 bits, so cells 2,097,152 apart share a key; near may then
        // pass on a distant vertex, which the caller's own distance test must drop.
        return ((uint64_t)(x & 0x1FFFFF) << 42) | ((uint64_t)(y & 0x1FFFFF) << 21) | (uint64_t)(z & 0x1FFFFF);
    }
    int64_t at(float c) const { return (int64_t)std::floor(c / cell); }
    template <class F>
    void near(const CVector& p, F f) const
    {
        const int64_t x = at(p.x), y = at(p.y), z = at(p.z);
        for (int64_t i = x - 1; i <= x + 1; i++)
            for (int64_t j = y - 1; j <= y + 1; j++)
                for (int64_t k = z - 1; k <= z + 1; k++) {
                    auto it = cells.find(key(i, j, k));
                    if (it != cells.end())
                        for (int s : it->second) f(s);
                }
    }
};

bool touches(const CVector& a, const CVector& b) { return vdist2(a, b) < SMALLF; }

// Work marks 1 on the ring of the selection, 0 elsewhere; false for an object without vertices.
bool markRing(CObject3D* o)
{
    if (o->nVertices <= 0) return false;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    SelectedGrid g;
    g.cell = std::fmax(std::sqrt(SMALLF), 1e-6f);
    bool any = false;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) {
            const CVector& p = o->Vertices[i].Stok;
            g.cells[SelectedGrid::key(g.at(p.x), g.at(p.y), g.at(p.z))].push_back(i);
            any = true;
        }
    if (!any) return true;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        CVertex* c[3] = {&o->Vertices[f.v0], &o->Vertices[f.v1], &o->Vertices[f.v2]};
        // The flags gather over all selected vertices: one on corner 1 alone marks corners 0 and
        // 2, while two on corners 1 and 2 mark all three, selected ones included.
        bool on2 = false, on1 = false, on0 = false;
        // Per selected vertex the first corner it lies on, from corner 2 down, decides.
        for (int k = 2; k >= 0; k--)
            g.near(c[k]->Stok, [&](int s) {
                const CVector& p = o->Vertices[s].Stok;
                if (!touches(p, c[k]->Stok)) return;
                if (k == 2) on2 = true;
                else if (k == 1 && !touches(p, c[2]->Stok)) on1 = true;
                else if (k == 0 && !touches(p, c[2]->Stok) && !touches(p, c[1]->Stok)) on0 = true;
            });
        if (on2) c[0]->tag = c[1]->tag = 1;
        if (on1) c[0]->tag = c[2]->tag = 1;
        if (on0) c[1]->tag = c[2]->tag = 1;
    }
    return true;
}

}  // namespace

void JustCloseEdgesSelect(CObject3D* obj)
{
    if (!markRing(obj)) return;
    for (int i = 0; i < obj->nVertices; i++)
        if (obj->Vertices[i].tag == 1) obj->Vertices[i].tag2 = 1;
}

void JustOnlyCloseEdgesSelect(CObject3D* obj)
{
    if (!markRing(obj)) return;
    for (int i = 0; i < obj->nVertices; i++) {
        CVertex& v = obj->Vertices[i];
        // A selected vertex can be in the ring through another selected one, hence the test of its
        // old mark before it is overwritten.
        v.tag2 = v.tag == 1 && !v.tag2 ? 1 : 0;
    }
}

void StartMeasureTime() { smt_starttime = getRealTime(); }

// The subtraction is made in double before narrowing, as a large clock value held in a float would
// lose short times.
float EndMeasureTime() { return (float)(getRealTime() - smt_starttime); }
