// The edge tables' builders, compiled with the library alone: inline in the header, each test
// source that built a table emitted its own unoptimised copy, and the linker took a test
// object's copy for the library's calls as well.
#include "modelling/edgetable.h"

#include "mesh/positionnumbers.h"

#include <utility>

// Names vertices by position, files each face under its three directed edges, and counts the edges
// that fail to close. Both counters build a fresh table from positionIds, then look up every face
// edge in both directions, so coincident vertex copies count as one.
std::vector<int> positionIds(const CObject3D* o, bool (*stop)(), bool* stopped)
{
    std::vector<int> id;
    const auto at = [o](int i) -> const CVector& { return o->Vertices[i].Stok; };
    if (PositionNumbers(o->nVertices, at, id, nullptr, stop, true) < 0 && stopped) *stopped = true;
    return id;
}

DirectedEdgeFaces::DirectedEdgeFaces(const CObject3D* o, std::vector<int> ids, bool (*stop)()) : id(std::move(ids))
{
    const int nf = o->nFaces > 0 ? o->nFaces : 0;
    // Reserving three edges per face up front avoids growth while filling: 100 faces need room for
    // 300 edges, which gives 512 slots.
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
            // Faces arrive in increasing order, so comparing with the last entry is enough to file
            // a face once when its corners share a name.
            const Run r = run(s);
            if (r.empty() || r.last[-1] != j) append(s, j);
        }
    }
}

int CountUnpairedEdges(const CObject3D* o)
{
    DirectedEdgeFaces edges(o, positionIds(o));
    int unpaired = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {edges.name(f.v0), edges.name(f.v1), edges.name(f.v2)};
        for (int k = 0; k < 3; k++)
            unpaired += edges.faces(v[k], v[(k + 1) % 3]).size() != 1 || edges.faces(v[(k + 1) % 3], v[k]).size() != 1;
    }
    return unpaired;
}

// A lone triangle gives 3. An edge run twice each way adds nothing here, but adds 4 in
// CountUnpairedEdges.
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
