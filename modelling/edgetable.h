// Directed edge tables of a mesh's faces, for the clean-up tools: which faces run along an edge
// and which run back along it, in constant time instead of a linear search per face.
#pragma once

#include "mesh/largearrays.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

// Key of the directed edge a -> b.
inline uint64_t directedEdgeKey(int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; }

// A 64-bit mix for the tables' slots.
inline uint64_t edgeTableMix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    return x ^ (x >> 33);
}

// For each vertex, the lowest vertex at exactly the same position: faces of regions that keep
// their own vertex copies still meet along their shared edges (PositionNumbers, by the first
// vertex). With `stop`, asked every 65,536 vertices: once it says so, *stopped is set and the ids
// are incomplete.
std::vector<int> positionIds(const CObject3D* o, bool (*stop)() = nullptr, bool* stopped = nullptr);

// For every directed edge a -> b of the faces (v0 -> v1, v1 -> v2, v2 -> v0), the faces that
// contain it, in increasing face index. Vertices are named by ids (their own index when ids is
// empty, else ids[index], for example positionIds). One open-addressed table of the edges, each
// holding its face in place (nearly every edge of a mesh has one) or the index of a list: a list
// per edge in a map cost a heap block an edge, to make and to free.
class DirectedEdgeFaces {
public:
    // The faces of one edge, in increasing index; valid until the table next changes.
    struct Run {
        const int* first = nullptr;
        const int* last = nullptr;
        const int* begin() const { return first; }
        const int* end() const { return last; }
        size_t size() const { return (size_t)(last - first); }
        bool empty() const { return first == last; }
        int front() const { return *first; }
    };

    // With `stop`, asked every 65,536 faces: once it says so the table stays incomplete.
    explicit DirectedEdgeFaces(const CObject3D* o, std::vector<int> ids = {}, bool (*stop)() = nullptr);
    // Whether the table holds every face (no stop cut it short).
    bool Complete() const { return complete; }
    // Empties the table, its memory freed behind the caller's return (FreeLargeLater): for a
    // caller that a stop ended.
    void FreeLater()
    {
        FreeLargeLater(slots);
        FreeLargeLater(lists);
        FreeLargeLater(id);
        used = 0;
    }
    // Files face j as running along a -> b -> c -> a (named vertices), or takes it out again, for
    // callers that change faces while they walk (a face's edges are filed once each).
    void Add(int j, int a, int b, int c)
    {
        const int v[3] = {a, b, c};
        for (int k = 0; k < 3; k++) {
            Slot& s = slots[slotFor(directedEdgeKey(v[k], v[(k + 1) % 3]))];
            const Run r = run(s);
            if (std::find(r.begin(), r.end(), j) != r.end()) continue;
            if (s.count == 0) {
                s.data = j;
                s.count = 1;
            } else if (s.count == 1) {
                lists.push_back({std::min(s.data, j), std::max(s.data, j)});
                s.data = (int)lists.size() - 1;
                s.count = LIST;
            } else {
                std::vector<int>& list = lists[(size_t)s.data];
                list.insert(std::lower_bound(list.begin(), list.end(), j), j);
            }
        }
    }
    void Remove(int j, int a, int b, int c)
    {
        const int v[3] = {a, b, c};
        for (int k = 0; k < 3; k++) {
            const size_t at = find(directedEdgeKey(v[k], v[(k + 1) % 3]));
            if (at == NONE) continue;
            Slot& s = slots[at];
            if (s.count == LIST) {
                std::vector<int>& list = lists[(size_t)s.data];
                list.erase(std::remove(list.begin(), list.end(), j), list.end());
            } else if (s.count == 1 && s.data == j) {
                s.count = 0;
            }
        }
    }
    // The name of vertex v in the table.
    int name(int v) const { return id.empty() || v < 0 || v >= (int)id.size() ? v : id[(size_t)v]; }
    // The faces holding the directed edge a -> b (named vertices); empty when none.
    Run faces(int a, int b) const
    {
        const size_t at = find(directedEdgeKey(a, b));
        return at == NONE ? Run{} : run(slots[at]);
    }
    // The lowest face other than i holding the directed edge a -> b (named); -1 when none.
    int other(int i, int a, int b) const
    {
        for (int j : faces(a, b))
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
    // count: FREE, 0 or 1 (the face in data), or LIST (data is the index of the edge's list).
    struct Slot {
        uint64_t key;
        int count;
        int data;
    };
    static constexpr int FREE = -1, LIST = -2;
    static constexpr size_t NONE = ~(size_t)0;

    std::vector<int> id;
    std::vector<Slot> slots;
    std::vector<std::vector<int>> lists;
    size_t used = 0;
    bool complete = true;

    size_t home(uint64_t key) const { return (size_t)edgeTableMix(key) & (slots.size() - 1); }
    size_t find(uint64_t key) const
    {
        for (size_t at = home(key);; at = (at + 1) & (slots.size() - 1)) {
            if (slots[at].count == FREE) return NONE;
            if (slots[at].key == key) return at;
        }
    }
    // The slot of key, made (empty) when the edge is new; the table grows past three quarters.
    size_t slotFor(uint64_t key)
    {
        if (4 * (used + 1) > 3 * slots.size()) rehash(2 * used + 2);
        size_t at = home(key);
        while (slots[at].count != FREE && slots[at].key != key) at = (at + 1) & (slots.size() - 1);
        if (slots[at].count == FREE) {
            slots[at] = Slot{key, 0, 0};
            used++;
        }
        return at;
    }
    // Room for n edges within three quarters of the slots, the edges filed so far moved over;
    // false once `stop` said so while the slots were made, the table then as it was.
    bool rehash(size_t n, bool (*stop)() = nullptr)
    {
        size_t size = 16;
        while (4 * n > 3 * size) size *= 2;
        if (size <= slots.size()) return true;
        std::vector<Slot> old;
        if (!FillLarge(old, size, Slot{0, FREE, 0}, stop)) return false;
        old.swap(slots);
        for (const Slot& s : old) {
            if (s.count == FREE) continue;
            size_t at = home(s.key);
            while (slots[at].count != FREE) at = (at + 1) & (slots.size() - 1);
            slots[at] = s;
        }
        return true;
    }
    Run run(const Slot& s) const
    {
        if (s.count == LIST) {
            const std::vector<int>& list = lists[(size_t)s.data];
            return Run{list.data(), list.data() + list.size()};
        }
        return Run{&s.data, &s.data + (s.count > 0 ? 1 : 0)};
    }
    void append(Slot& s, int j)
    {
        if (s.count == 0) {
            s.data = j;
            s.count = 1;
        } else if (s.count == 1) {
            lists.push_back({s.data, j});
            s.data = (int)lists.size() - 1;
            s.count = LIST;
        } else {
            lists[(size_t)s.data].push_back(j);
        }
    }
};

// Open edges by position: for each directed edge, the times it runs more often than its reverse
// (faces of regions with their own vertex copies still close each other).
int CountOpenEdges(const CObject3D* o);
// Edges by position that do not close the surface as one: the corners of the faces whose edge
// runs other than once, or whose reverse runs other than once (borders, and edges of three or
// more faces).
int CountUnpairedEdges(const CObject3D* o);
