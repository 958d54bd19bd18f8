// The k-d tree of the fitting code: the n nearest points to a query over a fixed array of 2-D or
// 3-D points, by squared Euclidean distance.
//
// Nodes split at the mean of the coordinate of largest spread; leaves hold up to 13 points. Every
// point of the array lies in exactly one leaf: a range of one point is a leaf of its own, and a
// range whose points all coincide is one leaf whatever its size.
//
// A built tree is only read: it may be searched from several threads at once, each with its own
// result vector. Construction runs on one thread. The point array must outlive the tree and stay
// unchanged.
#pragma once

#include <cstdint>

namespace kdtree {

// count points of 3 floats each whatever the dimension (a 2-D point has 0 as its third float);
// dim (2 or 3) coordinates are used.
struct KDTreeArray {
    float* data;
    int32_t count;
    int32_t dim;
};

// A query point: its first dim floats are read.
typedef const float* floatvector;

struct KDTreeResult {
    float dist2;  // squared distance over dim coordinates
    int32_t idx;  // index of the point in the caller's array
};

// A caller-sized list of answers. The searches set len to 0 first and never grow the list; a
// search asking for more neighbours than the capacity is refused. Entries are in no particular
// order unless the tree sorts them.
struct KDTreeResultVector {
    KDTreeResult* items;
    int32_t len;
    int32_t capacity;
    bool owned;  // items allocated by the vector itself

    explicit KDTreeResultVector(int capacity);
    // Over the caller's storage of capacity entries (not released by the vector).
    KDTreeResultVector(KDTreeResult* storage, int capacity);
    ~KDTreeResultVector();
    KDTreeResultVector(const KDTreeResultVector&) = delete;
    KDTreeResultVector& operator=(const KDTreeResultVector&) = delete;

    // Appends e while len < capacity, else drops it.
    void push_element_and_heapify(const KDTreeResult& e);
    // Overwrites the entry of largest distance (the first such in storage order) with e and
    // returns the largest distance then held.
    float replace_maxpri_elt_return_new_maxpri(const KDTreeResult& e);
    float max_value() const;  // the largest distance held (0 when empty)
};

struct interval {
    float lo, hi;
};

struct SearchRecord;

struct KDTreeNode {
    int32_t splitDim = 0;
    float splitValue = 0.0f;     // a query below it visits left first
    float splitLowerMax = 0.0f;  // upper end of the left child's extent along splitDim
    float splitUpperMin = 0.0f;  // lower end of the right child's extent along splitDim
    int32_t first = 0, last = 0;  // inclusive range of positions in the tree's permutation
    interval bounds[3] = {};
    KDTreeNode* left = nullptr;   // owned; both children absent in a leaf
    KDTreeNode* right = nullptr;

    explicit KDTreeNode(int dim);
    ~KDTreeNode();  // destroys the children first (without recursion)
    KDTreeNode(const KDTreeNode&) = delete;
    KDTreeNode& operator=(const KDTreeNode&) = delete;

    // The search from this node (an explicit stack, in the order closer child first) and its
    // leaf step.
    void search(SearchRecord& record);
    void process_terminal_node(SearchRecord& record);
};

// The state of one search.
struct SearchRecord {
    float query[3];
    int32_t dim;
    bool reorder;
    int32_t wanted;
    float radius2;     // current squared search radius, 1e38 at start
    int32_t centre;    // point excluded around, -1 for none
    int32_t window;    // exclusion half-width in index units, 0 for none
    KDTreeResultVector* results;
    const KDTreeArray* data;
    const int32_t* index;
    int32_t depth;     // depth of the tree (sizes the search stack)
    int32_t worst;     // the first held answer of largest distance, once wanted are held
};

class KDTree {
public:
    const KDTreeArray& source;
    int32_t count;
    int32_t dim;
    bool sortByDistance;  // searches sort their answers by increasing distance; false at start
    bool reorder;         // the tree keeps its own copy of the points in permutation order
    KDTreeNode* root;
    const KDTreeArray* searchData;  // the reordered copy when reorder is set, else &source
    int32_t* index;       // position p of the tree holds point index[p] of source
    KDTreeArray reordered;
    int32_t depth;        // nodes on the longest root-to-leaf path

    // dimOverride > 0 replaces the array's dim.
    KDTree(const KDTreeArray& array, bool reorder, int dimOverride);
    ~KDTree();
    KDTree(const KDTree&) = delete;
    KDTree& operator=(const KDTree&) = delete;

    // The n points nearest to query. False (no answer) when results cannot hold n entries or
    // n < 1. Fewer than n answers when the tree holds fewer points.
    bool n_nearest(floatvector query, int n, KDTreeResultVector& results) const;
    // The n points nearest to point i of the array itself, skipping points whose index lies
    // strictly within window of i (only when i > 0). False, with no answer, when i is not a
    // point of the array or as for n_nearest.
    bool n_nearest_around_point(int i, int window, int n, KDTreeResultVector& results) const;
    // Exhaustive reference: every point's distance in array order, appended while results has
    // room, then sorted by increasing distance. n is not used.
    void n_nearest_brute_force(floatvector query, int n, KDTreeResultVector& results) const;

    // Resets the permutation to the identity and builds a fresh hierarchy over it.
    void build_tree();
    // Lowest and highest value of coordinate c over permutation positions l..u.
    void spread_in_coordinate(int c, int l, int u, interval& out) const;
    // Positions l..u with coordinate c at most alpha first; returns the last of those positions.
    int select_on_coordinate_value(int c, float alpha, int l, int u);
    // Quick-select: the point at position k gets the k-th smallest coordinate c of l..u.
    void select_on_coordinate(int c, int k, int l, int u);

private:
    float coordinate(int position, int c) const { return source.data[3 * index[position] + c]; }
    KDTreeNode* build(int first, int last, KDTreeNode* parent, int& maxDepth);
    void search(SearchRecord& record) const;
};

}  // namespace kdtree
