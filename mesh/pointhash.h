// Buckets of point indices by cubic cell, so that the points lying within a radius of a position
// can be listed without comparing against every point. The welds, the coincident-vertex table and
// the smoothing of seams use it to give exactly the answers of their all-pairs definitions (they
// still apply their own tests, in index order, to the candidates) in close to linear time.
#pragma once

#include "core/maths.h"
#include "mesh/keyranges.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PointHash {
public:
    // Files n points read at `first`, `stride` bytes apart. Every point closer than `radius` to a
    // query position is listed by Query; farther ones may be listed too. Points with a
    // coordinate that is not finite are not filed (no distance test can accept them). A radius
    // that is not above 0 or not finite files nothing: Query then lists nothing. Cells are
    // `cellRadii` radii wide: where the points lie far apart compared with the radius (copies of
    // points matched within a small tolerance), wide cells let most queries look at one cell.
    // `stop` (null: never asked) is asked every 65,536 points: once it says so, Build gives
    // false and files nothing.
    bool Build(const CVector *first, size_t stride, int n, float radius, double cellRadii = 4.0,
               bool (*stop)() = nullptr);
    // Appends to out, in increasing order, the filed indices in [lo, hi) that may lie within the
    // radius of p.
    void Query(const CVector &p, int lo, int hi, std::vector<int> &out) const;
    // The first of the indices Query would list for (p, lo, hi) for which accept(index) holds,
    // taking them in increasing order; -1 when none does. The cells' runs are merged as they
    // are read, so a match found early costs no more than the indices before it (a weld whose
    // vertices lie in dense cells listed and sorted hundreds of candidates per vertex).
    template <class Accept>
    int First(const CVector &p, int lo, int hi, Accept accept) const
    {
        const int *head[RUNS_MAX], *end[RUNS_MAX];
        const int runs = Runs(p, lo, head, end);
        for (;;) {
            int best = -1;
            for (int r = 0; r < runs; r++)
                if (head[r] != end[r] && *head[r] < hi && (best < 0 || *head[r] < *head[best])) best = r;
            if (best < 0) return -1;
            const int k = *head[best]++;
            if (accept(k)) return k;
        }
    }
    bool Empty() const { return sorted.empty(); }

private:
    double cell = 0.0;
    double margin = 0.0;
    std::vector<int> sorted;  // point indices grouped by cell key, increasing within a cell
    KeyRanges cells;          // each cell's range of sorted

    // Cells are at least four radii wide and the margin 1.5 radii, so at most two cells per axis
    // lie near a position: eight runs.
    static constexpr int RUNS_MAX = 8;
    // The runs of the non-empty cells near p (each bucket once), each from its first index not
    // below lo; returns their count.
    int Runs(const CVector &p, int lo, const int **head, const int **end) const;
    static uint64_t key(int64_t x, int64_t y, int64_t z);
};

// The points of a set grouped by position, with the groups that may lie within a radius of
// each other: points at equal positions form one class; every class lists the classes that may
// lie within `radius` of it (every one that does, itself included, and maybe others farther by no
// more than the rounding of a float test of squared distances). Points with a coordinate that is
// not finite belong to no class. Made by sorting the points along one direction and comparing the
// classes that lie within the radius along it, so that matching every point of a large set
// against the others reads memory in order instead of looking each one up.
class NearSets {
public:
    // False (and no class at all) when more than maxPairs pairs of classes lie near each other:
    // a radius spanning much of the set makes the lists quadratic in size.
    bool Build(const CVector *first, size_t stride, int n, float radius, size_t maxPairs = SIZE_MAX);
    int ClassOf(int i) const { return classOf[(size_t)i]; }  // -1: not finite
    // Members of class c, in increasing order, and the classes near it, in increasing order.
    const int *MembersBegin(int c) const { return members.data() + memberStart[(size_t)c]; }
    const int *MembersEnd(int c) const { return members.data() + memberStart[(size_t)c + 1]; }
    const int *NearBegin(int c) const { return nearList.data() + nearStart[(size_t)c]; }
    const int *NearEnd(int c) const { return nearList.data() + nearStart[(size_t)c + 1]; }
    // A point of class c (all of them lie at one position).
    int Representative(int c) const { return members[(size_t)memberStart[(size_t)c]]; }

private:
    struct Keyed {
        uint32_t q;  // position along the direction, quantised
        float x, y, z;
        int i;
    };
    std::vector<int> classOf, memberStart, members, nearStart, nearList;
    // Working arrays, kept between builds (a caller building twice reuses their memory).
    std::vector<Keyed> order, sortTmp;
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> runStart, renum, byNew, work, work2;
    void sortByKey();
    bool refuse();
};
