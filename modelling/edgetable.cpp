// The edge tables' builders, compiled with the library alone: inline in the header, each test
// source that built a table emitted its own unoptimised copy, and the linker took a test
// object's copy for the library's calls as well.
#include "modelling/edgetable.h"

#include <utility>

std::vector<int> positionIds(const CObject3D* o, bool (*stop)(), bool* stopped)
{
    struct Slot {
        std::array<uint32_t, 3> bits;
        int first;  // -1 free
    };
    const size_t nv = (size_t)(o->nVertices > 0 ? o->nVertices : 0);
    size_t size = 16;
    while (size < 2 * nv) size *= 2;
    const size_t mask = size - 1;
    std::vector<Slot> table;
    std::vector<int> id(nv);
    if (!edgeTableFilled(table, size, Slot{{0, 0, 0}, -1}, stop)) {
        if (stopped) *stopped = true;
        return id;
    }
    for (size_t i = 0; i < nv; i++) {
        if (stop && i % 65536 == 0 && stop()) {
            if (stopped) *stopped = true;
            return id;
        }
        const CVector& p = o->Vertices[i].Stok;
        std::array<uint32_t, 3> k;
        // +0.0f folds -0 onto 0.
        const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        std::memcpy(k.data(), c, sizeof c);
        size_t at = edgeTableMix(((uint64_t)k[0] << 32 | k[1]) ^ edgeTableMix(k[2])) & mask;
        while (table[at].first >= 0 && table[at].bits != k) at = (at + 1) & mask;
        if (table[at].first < 0) table[at] = Slot{k, (int)i};
        id[i] = table[at].first;
    }
    return id;
}

DirectedEdgeFaces::DirectedEdgeFaces(const CObject3D* o, std::vector<int> ids, bool (*stop)()) : id(std::move(ids))
{
    const int nf = o->nFaces > 0 ? o->nFaces : 0;
    if (!rehash((size_t)nf * 3, stop)) {
        complete = false;
        return;
    }
    for (int j = 0; j < nf; j++) {
        if (stop && j % 65536 == 0 && stop()) {
            complete = false;
            return;
        }
        const CFace& f = o->Faces[j];
        const int v[3] = {name(f.v0), name(f.v1), name(f.v2)};
        for (int k = 0; k < 3; k++) {
            Slot& s = slots[slotFor(directedEdgeKey(v[k], v[(k + 1) % 3]))];
            const Run r = run(s);
            if (r.empty() || r.last[-1] != j) append(s, j);
        }
    }
}

int CountOpenEdges(const CObject3D* o)
{
    DirectedEdgeFaces edges(o, positionIds(o));
    int open = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {edges.name(f.v0), edges.name(f.v1), edges.name(f.v2)};
        for (int k = 0; k < 3; k++)
            if (edges.faces(v[(k + 1) % 3], v[k]).size() < edges.faces(v[k], v[(k + 1) % 3]).size()) open++;
    }
    return open;
}
