// Directed edge tables of a mesh's faces, for the clean-up tools: which faces run along an edge
// and which run back along it, in constant time instead of a linear search per face.
#pragma once

#include "mesh/object3d.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

// Key of the directed edge a -> b.
inline uint64_t directedEdgeKey(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }

// For each vertex, the lowest vertex at exactly the same position: faces of regions that keep
// their own vertex copies still meet along their shared edges.
inline std::vector<int> positionIds(const CObject3D* o)
{
    struct Hash {
        size_t operator()(const std::array<uint32_t, 3>& k) const
        {
            return (size_t)k[0] * 73856093u ^ (size_t)k[1] * 19349663u ^ (size_t)k[2] * 83492791u;
        }
    };
    std::unordered_map<std::array<uint32_t, 3>, int, Hash> first;
    std::vector<int> id((size_t)(o->nVertices > 0 ? o->nVertices : 0));
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        std::array<uint32_t, 3> k;
        // +0.0f folds -0 onto 0.
        const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
        std::memcpy(k.data(), c, sizeof c);
        id[(size_t)i] = first.emplace(k, i).first->second;
    }
    return id;
}

// For every directed edge a -> b of the faces (v0 -> v1, v1 -> v2, v2 -> v0), the faces that
// contain it, in increasing face index. Vertices are named by ids (their own index when ids is
// empty, else ids[index], for example positionIds).
class DirectedEdgeFaces {
public:
    explicit DirectedEdgeFaces(const CObject3D* o, std::vector<int> ids = {}) : id(std::move(ids))
    {
        edges.reserve((size_t)(o->nFaces > 0 ? o->nFaces : 0) * 3);
        for (int j = 0; j < o->nFaces; j++) {
            const CFace& f = o->Faces[j];
            const int v[3] = {name(f.v0), name(f.v1), name(f.v2)};
            for (int k = 0; k < 3; k++) {
                std::vector<int>& list = edges[directedEdgeKey(v[k], v[(k + 1) % 3])];
                if (list.empty() || list.back() != j) list.push_back(j);
            }
        }
    }
    // Files face j as running along a -> b -> c -> a (named vertices), or takes it out again, for
    // callers that change faces while they walk (a face's edges are filed once each).
    void Add(int j, int a, int b, int c)
    {
        const int v[3] = {a, b, c};
        for (int k = 0; k < 3; k++) {
            std::vector<int>& list = edges[directedEdgeKey(v[k], v[(k + 1) % 3])];
            if (std::find(list.begin(), list.end(), j) == list.end())
                list.insert(std::lower_bound(list.begin(), list.end(), j), j);
        }
    }
    void Remove(int j, int a, int b, int c)
    {
        const int v[3] = {a, b, c};
        for (int k = 0; k < 3; k++) {
            auto it = edges.find(directedEdgeKey(v[k], v[(k + 1) % 3]));
            if (it == edges.end()) continue;
            std::vector<int>& list = it->second;
            list.erase(std::remove(list.begin(), list.end(), j), list.end());
        }
    }
    // The name of vertex v in the table.
    int name(int v) const { return id.empty() || v < 0 || v >= (int)id.size() ? v : id[(size_t)v]; }
    // The faces holding the directed edge a -> b (named vertices); null when none.
    const std::vector<int>* faces(int a, int b) const
    {
        auto it = edges.find(directedEdgeKey(a, b));
        return it == edges.end() ? nullptr : &it->second;
    }
    // The lowest face other than i holding the directed edge a -> b (named); -1 when none.
    int other(int i, int a, int b) const
    {
        const std::vector<int>* list = faces(a, b);
        if (list)
            for (int j : *list)
                if (j != i) return j;
        return -1;
    }
    // The neighbour of face i across its edge k (0: v0-v1, 1: v1-v2, 2: v2-v0): the lowest other
    // face running back along that edge.
    int across(const CObject3D* o, int i, int k) const
    {
        const CFace& f = o->Faces[i];
        const int v[3] = {name(f.v0), name(f.v1), name(f.v2)};
        return other(i, v[(k + 1) % 3], v[k]);
    }

private:
    std::vector<int> id;
    std::unordered_map<uint64_t, std::vector<int>> edges;
};

// Open edges by position: for each directed edge, the times it runs more often than its reverse
// (faces of regions with their own vertex copies still close each other).
inline int CountOpenEdges(const CObject3D* o)
{
    DirectedEdgeFaces edges(o, positionIds(o));
    int open = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        const int v[3] = {edges.name(f.v0), edges.name(f.v1), edges.name(f.v2)};
        for (int k = 0; k < 3; k++) {
            const std::vector<int>* fwd = edges.faces(v[k], v[(k + 1) % 3]);
            const std::vector<int>* back = edges.faces(v[(k + 1) % 3], v[k]);
            if (!back || back->size() < fwd->size()) open++;
        }
    }
    return open;
}
