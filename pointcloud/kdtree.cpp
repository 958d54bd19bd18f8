/*
 * Builds a k-d tree over a permutation of point indices and answers nearest-point queries by
 * walking it. Construction splits ranges of that permutation with an explicit stack, tightens the
 * boxes from the leaves upwards, and can then copy the points into permutation order. A query
 * fills a search record and descends to the leaf on its own side of each split, stacking the other
 * sides. Leaf scans put answers into the caller's result vector and shrink the record's squared
 * radius, which in turn prunes the stacked sides. The permutation, the boxes and the depth must
 * therefore be complete before a search starts.
 */
#include "pointcloud/kdtree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace kdtree {

// ---------------------------------------------------------------- result vector

KDTreeResultVector::KDTreeResultVector(int cap)
{
    // A negative or zero capacity becomes an empty vector with null items, so later pushes drop
    // their entry instead of writing.
    capacity = cap > 0 ? cap : 0;
    len = 0;
    items = capacity > 0 ? new KDTreeResult[capacity] : nullptr;
    owned = true;
}

KDTreeResultVector::KDTreeResultVector(KDTreeResult* storage, int cap)
    : items(storage), len(0), capacity(cap > 0 ? cap : 0), owned(false)
{
}

KDTreeResultVector::~KDTreeResultVector()
{
    if (owned) delete[] items;
}

void KDTreeResultVector::push_element_and_heapify(const KDTreeResult& e)
{
    if (len < capacity) items[len++] = e;
}

float KDTreeResultVector::replace_maxpri_elt_return_new_maxpri(const KDTreeResult& e)
{
    if (len == 0) return 0.0f;
    int worst = 0;
    // The strict comparison keeps the first of equal distances. The leaf scan for 3 coordinates
    // uses the same rule, so both replace the same entry on a tie.
    for (int i = 1; i < len; i++)
        if (items[i].dist2 > items[worst].dist2) worst = i;
    items[worst] = e;
    return max_value();
}

float KDTreeResultVector::max_value() const
{
    float m = 0.0f;
    for (int i = 0; i < len; i++)
        if (i == 0 || items[i].dist2 > m) m = items[i].dist2;
    return m;
}

// ---------------------------------------------------------------- nodes

KDTreeNode::KDTreeNode(int) {}

KDTreeNode::~KDTreeNode()
{
    // Children are released with an explicit stack: a deep tree must not exhaust the call stack.
    std::vector<KDTreeNode*> pending;
    if (left) pending.push_back(left);
    if (right) pending.push_back(right);
    // Children are detached before any delete, here and in the loop below, so each nested
    // destructor finds null pointers and returns without going deeper.
    left = right = nullptr;
    while (!pending.empty()) {
        KDTreeNode* n = pending.back();
        pending.pop_back();
        if (n->left) pending.push_back(n->left);
        if (n->right) pending.push_back(n->right);
        n->left = n->right = nullptr;
        delete n;
    }
}

namespace {

// True when the squared distance from q to the box exceeds r2 (the sum stops once it does).
inline bool boxBeyond(const interval* b, const float* q, int dim, float r2)
{
    // Coordinates inside the box's interval add nothing. With a box of 0..2 by 0..2 and a query at
    // (5, 6), the gaps are 3 and 4 and the sum is 25, so the box is beyond a squared radius of 24
    // but not beyond 25.
    float d = 0.0f;
    for (int k = 0; k < dim; k++) {
        float e = 0.0f;
        if (q[k] < b[k].lo) e = b[k].lo - q[k];
        else if (q[k] > b[k].hi) e = q[k] - b[k].hi;
        d += e * e;
        if (d > r2) return true;
    }
    return false;
}

// A subtree put aside during the descent, to be tested against the radius when it is popped rather
// than when it is pushed.
struct StackEntry {
    const KDTreeNode* node;
    float gap2;  // squared gap to the node's side of the split; negative: no test
};

}  // namespace

// Depth-first walk that reaches a nearby leaf early, so that the radius is already small when the
// farther subtrees are popped. Each level of a descent leaves at most one farther sibling waiting,
// which is why the tree's depth bounds the stack.
void KDTreeNode::search(SearchRecord& r)
{
    StackEntry local[64];
    std::vector<StackEntry> heap;
    StackEntry* stack = local;
    // Trees of depth up to 63 use the local array and allocate nothing; a deeper one takes a heap
    // buffer sized before the walk, so pushes need no bounds check.
    if (r.depth + 1 > 64) {
        heap.resize((size_t)r.depth + 1);
        stack = heap.data();
    }
    int sp = 0;
    stack[sp].node = this;
    stack[sp++].gap2 = -1.0f;
    while (sp > 0) {
        // Field by field: a whole entry's load just after its two stores stalls (the stores do
        // not forward to one wider load).
        --sp;
        const KDTreeNode* node = stack[sp].node;
        const float gap2 = stack[sp].gap2;
        if (gap2 >= 0.0f) {
            // The radius may have shrunk since the push. A gap equal to the radius is skipped too,
            // as nothing behind it could be strictly nearer than the worst answer held.
            if (!(gap2 < r.radius2)) continue;
            // The gap covers one coordinate only; the box test adds the others and can reject a
            // subtree that lies close along the split but far to the side.
            if (boxBeyond(node->bounds, r.query, r.dim, r.radius2)) continue;
        }
        while (node && (node->left || node->right)) {
            float v = r.query[node->splitDim];
            const KDTreeNode *closer, *farther;
            float gap;
            // The gap runs to the nearest point extent of the other side, not to the split value.
            // If left ends at 2 and right starts at 6, the split value is 4; a query at 3 goes
            // left with a gap of 3, and right is skipped once the squared radius is 9 or less.
            if (v < node->splitValue) {
                closer = node->left;
                farther = node->right;
                gap = node->splitUpperMin - v;
            } else {
                closer = node->right;
                farther = node->left;
                gap = v - node->splitLowerMax;
            }
            if (farther) {
                stack[sp].node = farther;
                stack[sp++].gap2 = gap * gap;
            }
            node = closer;
        }
        // The cast drops const because the leaf step is a non-const member; it changes the search
        // record and its results, not the node.
        if (node) const_cast<KDTreeNode*>(node)->process_terminal_node(r);
    }
}

namespace {

// The leaf scan of the common case, 3 coordinates of the reordered copy: the same drops and
// answers as the general scan below (a sum of squares exceeds the radius exactly when one of its
// partial sums does), with the coordinates unrolled and the held answer of largest distance kept
// at hand rather than searched twice per replacement. The radius and the record's fields are
// held in locals over the scan (stores into the answers could alias them otherwise, reloading
// them for every point) and written back at its end.
inline void scanLeaf3(const KDTreeNode& node, SearchRecord& r)
{
    const float q0 = r.query[0], q1 = r.query[1], q2 = r.query[2];
    KDTreeResultVector& res = *r.results;
    KDTreeResult* const items = res.items;
    const float* const base = r.data->data;
    const int32_t* const index = r.index;
    const int centre = r.centre, window = r.window, wanted = r.wanted;
    float radius2 = r.radius2;
    // The position of the worst answer carries over from one leaf to the next through the record,
    // so it has to match the result vector between calls.
    int len = res.len, worst = r.worst;
    for (int p = node.first; p <= node.last; p++) {
        const float* pt = base + 3 * (size_t)p;
        const float e0 = pt[0] - q0, e1 = pt[1] - q1, e2 = pt[2] - q2;
        const float d = e0 * e0 + e1 * e1 + e2 * e2;
        if (d > radius2) continue;
        const int idx = index[p];
        if (centre > 0 && std::abs(idx - centre) < window) continue;
        // Field by field: an aggregate goes through a stack temporary that the sanitizer build
        // keeps in memory, stalling on its reload.
        if (len < wanted) {
            items[len].dist2 = d;
            items[len++].idx = idx;
            // Until the wanted number is held, the radius keeps its starting value and prunes next
            // to nothing. From here on it equals the largest distance held, so a replacement can
            // never enlarge it.
            if (len == wanted) {
                worst = 0;
                for (int i = 1; i < len; i++)
                    if (items[i].dist2 > items[worst].dist2) worst = i;
                radius2 = items[worst].dist2;
            }
        } else {
            // Overwrites the first entry of largest distance; the new largest is found in one pass.
            items[worst].dist2 = d;
            items[worst].idx = idx;
            int w = 0;
            for (int i = 1; i < len; i++)
                if (items[i].dist2 > items[w].dist2) w = i;
            worst = w;
            radius2 = items[w].dist2;
        }
    }
    // The next leaf and the pruning tests of the walk read these fields, so they must be current
    // before returning.
    res.len = len;
    r.worst = worst;
    r.radius2 = radius2;
}

}  // namespace

void KDTreeNode::process_terminal_node(SearchRecord& r)
{
    if (r.dim == 3 && r.reorder) {
        scanLeaf3(*this, r);
        return;
    }
    const float* q = r.query;
    const int dim = r.dim;
    KDTreeResultVector& res = *r.results;
    for (int p = first; p <= last; p++) {
        const int idx = r.index[p];
        // The reordered copy is addressed by tree position, the caller's array by point index. The
        // answer stores the point index in both cases.
        const float* pt = r.data->data + 3 * (size_t)(r.reorder ? p : idx);
        float d = 0.0f;
        bool beyond = false;
        for (int k = 0; k < dim; k++) {
            float diff = pt[k] - q[k];
            d += diff * diff;
            if (d > r.radius2) {
                beyond = true;
                break;
            }
        }
        if (beyond) continue;
        // The exclusion comes before the entry is stored, so a skipped point neither takes a place
        // nor shrinks the radius. With centre 10 and window 3, points 8 to 12 are passed over.
        if (r.centre > 0 && std::abs(idx - r.centre) < r.window) continue;
        if (res.len < r.wanted) {
            res.push_element_and_heapify({d, idx});
            if (res.len == r.wanted) r.radius2 = res.max_value();
        } else {
            r.radius2 = res.replace_maxpri_elt_return_new_maxpri({d, idx});
        }
    }
}

// ---------------------------------------------------------------- tree

KDTree::KDTree(const KDTreeArray& array, bool reorderPoints, int dimOverride)
    : source(array),
      count(array.count > 0 ? array.count : 0),
      dim(dimOverride > 0 ? dimOverride : array.dim),
      sortByDistance(false),
      reorder(reorderPoints),
      root(nullptr),
      searchData(&array),
      index(nullptr),
      reordered{nullptr, 0, 0},
      depth(0)
{
    // A dimension outside 1 to 3 is clamped here, before the build uses it to index node bounds
    // and point floats.
    if (dim < 1) dim = 1;
    if (dim > 3) dim = 3;  // the point stride and the node bounds hold 3 coordinates
    build_tree();
}

KDTree::~KDTree()
{
    delete root;
    std::free(index);
    std::free(reordered.data);
}

void KDTree::build_tree()
{
    // The permutation buffer is allocated once and reused by a later rebuild, while the old nodes
    // are released below.
    if (!index && count > 0) index = (int32_t*)std::malloc(sizeof(int32_t) * (size_t)count);
    for (int i = 0; i < count; i++) index[i] = i;
    delete root;
    int maxDepth = 0;
    root = build(0, count - 1, nullptr, maxDepth);
    depth = maxDepth;
    if (reorder) {
        std::free(reordered.data);
        // Zero-filled, so coordinates beyond the dimension in use stay 0 while the stride remains
        // 3 floats.
        reordered.data = count > 0 ? (float*)std::calloc((size_t)count * 3, sizeof(float)) : nullptr;
        reordered.count = count;
        reordered.dim = dim;
        // Coordinates are read through the permutation, so this copy must come after the build has
        // finished reordering it.
        for (int p = 0; p < count; p++)
            for (int k = 0; k < dim; k++) reordered.data[3 * (size_t)p + k] = coordinate(p, k);
        searchData = &reordered;
    } else {
        searchData = &source;
    }
}

void KDTree::spread_in_coordinate(int c, int l, int u, interval& out) const
{
    float lo = coordinate(l, c), hi = lo;
    for (int p = l + 1; p <= u; p++) {
        float v = coordinate(p, c);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    out.lo = lo;
    out.hi = hi;
}

// Two-ended partition of the permutation; the points themselves do not move. For values 5, 1, 4, 2
// and alpha 3, the 5 is exchanged with the 2, then the scan stops at the 4, giving 2, 1, 4, 5 and
// a return of l + 1.
int KDTree::select_on_coordinate_value(int c, float alpha, int l, int u)
{
    int a = l, b = u;
    while (a < b) {
        if (coordinate(a, c) <= alpha) a++;
        else std::swap(index[a], index[b--]);
    }
    // The loop ends with one position not yet tested. The result is l - 1 when no value is at most
    // alpha, and u when all are, and the build checks for both.
    return coordinate(a, c) <= alpha ? a : a - 1;
}

void KDTree::select_on_coordinate(int c, int k, int l, int u)
{
    while (l < u) {
        int m = l;
        const float pivot = coordinate(l, c);
        for (int i = l + 1; i <= u; i++)
            if (coordinate(i, c) < pivot) std::swap(index[i], index[++m]);
        // Puts the pivot between the smaller values and the rest, which is its final place. When
        // that place is k, both tests below fire, l passes u and the loop ends.
        std::swap(index[l], index[m]);
        if (m <= k) l = m + 1;
        if (m >= k) u = m - 1;
    }
}

namespace {

// One pending node of the build. Stage 0 creates the node and chooses its split, stage 1 starts
// the right child, and stage 2 joins the finished children; slot is where the finished node's
// pointer is written.
struct BuildFrame {
    int first, last;
    KDTreeNode* parent;
    KDTreeNode** slot;
    KDTreeNode* node;
    int m;
    int stage;
    int depth;
};

}  // namespace

// Post-order build with an explicit stack: a node is finished once both children are.
KDTreeNode* KDTree::build(int first, int last, KDTreeNode* parent, int& maxDepth)
{
    KDTreeNode* result = nullptr;
    std::vector<BuildFrame> stack;
    stack.push_back({first, last, parent, &result, nullptr, 0, 0, 1});
    while (!stack.empty()) {
        // A copy, because the pushes below may reallocate the stack while its fields are still
        // being read.
        BuildFrame f = stack.back();
        if (f.stage == 0) {
            if (f.last < f.first) {
                *f.slot = nullptr;
                stack.pop_back();
                continue;
            }
            if (f.depth > maxDepth) maxDepth = f.depth;
            KDTreeNode* node = new KDTreeNode(dim);
            node->first = f.first;
            node->last = f.last;
            bool leaf = f.last - f.first <= 12;
            int c = -1;
            if (!leaf) {
                float best = 0.0f;
                for (int k = 0; k < dim; k++) {
                    // Only the coordinate the parent was split on is measured again; the others
                    // take the parent's extent to save a scan. These bounds just guide the choice
                    // of split and are replaced by exact ones when the node is finished.
                    if (!f.parent || k == f.parent->splitDim) spread_in_coordinate(k, f.first, f.last, node->bounds[k]);
                    else node->bounds[k] = f.parent->bounds[k];
                    float extent = node->bounds[k].hi - node->bounds[k].lo;
                    if (extent > best) {
                        best = extent;
                        c = k;
                    }
                }
                leaf = c < 0;  // every coordinate of zero extent: the points coincide
            }
            int m = 0;
            if (!leaf) {
                float sum = 0.0f;
                for (int p = f.first; p <= f.last; p++) sum += coordinate(p, c);
                // The mean does not halve the range when values are skewed, so the depth can
                // exceed that of a balanced tree; this is why it is recorded for the search.
                float alpha = sum / (float)(f.last - f.first + 1);
                m = select_on_coordinate_value(c, alpha, f.first, f.last);
                if (m < f.first || m >= f.last) {
                    // One side came out empty (the extents copied from the parent are looser
                    // than the range's own, or rounding put the mean at an end): split at the
                    // lowest value of a coordinate that really varies, or make a leaf when none
                    // does.
                    c = -1;
                    float best = 0.0f;
                    interval own[3];
                    for (int k = 0; k < dim; k++) {
                        spread_in_coordinate(k, f.first, f.last, own[k]);
                        if (own[k].hi - own[k].lo > best) {
                            best = own[k].hi - own[k].lo;
                            c = k;
                        }
                    }
                    if (c < 0) leaf = true;
                    else m = select_on_coordinate_value(c, own[c].lo, f.first, f.last);
                }
            }
            if (leaf) {
                // Measures every coordinate afresh, as the extents copied from the parent may be
                // too wide. The exact boxes of inner nodes are built from these.
                for (int k = 0; k < dim; k++) spread_in_coordinate(k, f.first, f.last, node->bounds[k]);
                *f.slot = node;
                stack.pop_back();
                continue;
            }
            node->splitDim = c;
            // This reference must be used before the push below, which may move the stack's
            // storage. The child's slot points into the heap-allocated node, so it stays valid.
            BuildFrame& top = stack.back();
            top.node = node;
            top.m = m;
            top.stage = 1;
            stack.push_back({f.first, m, node, &node->left, nullptr, 0, 0, f.depth + 1});
        } else if (f.stage == 1) {
            stack.back().stage = 2;
            stack.push_back({f.m + 1, f.last, f.node, &f.node->right, nullptr, 0, 0, f.depth + 1});
        } else {
            KDTreeNode* node = f.node;
            const int c = node->splitDim;
            if (node->left && node->right) {
                // Both children are finished by now, so their bounds are exact and the space
                // between them along the split coordinate is known.
                node->splitLowerMax = node->left->bounds[c].hi;
                node->splitUpperMin = node->right->bounds[c].lo;
                node->splitValue = (node->splitLowerMax + node->splitUpperMin) * 0.5f;
                for (int k = 0; k < dim; k++) {
                    node->bounds[k].lo = std::min(node->left->bounds[k].lo, node->right->bounds[k].lo);
                    node->bounds[k].hi = std::max(node->left->bounds[k].hi, node->right->bounds[k].hi);
                }
            } else {
                const KDTreeNode* child = node->left ? node->left : node->right;
                for (int k = 0; k < dim; k++) node->bounds[k] = child->bounds[k];
                node->splitValue = node->splitLowerMax = node->splitUpperMin = child->bounds[c].hi;
            }
            *f.slot = node;
            stack.pop_back();
        }
    }
    return result;
}

void KDTree::search(SearchRecord& r) const
{
    if (root) root->search(r);
    // Sorted once after the walk, by exchanges in place; the cost grows with the square of the
    // number of answers.
    if (sortByDistance) {
        KDTreeResultVector& res = *r.results;
        for (int i = 0; i < res.len; i++)
            for (int j = i + 1; j < res.len; j++)
                if (res.items[j].dist2 < res.items[i].dist2) std::swap(res.items[i], res.items[j]);
    }
}

bool KDTree::n_nearest(floatvector query, int n, KDTreeResultVector& results) const
{
    // Cleared before the checks, so a refused call also leaves an empty list rather than the
    // answers of an earlier query.
    results.len = 0;
    if (n < 1 || results.capacity < n) return false;
    SearchRecord r;
    r.query[0] = r.query[1] = r.query[2] = 0.0f;
    for (int k = 0; k < dim; k++) r.query[k] = query[k];
    r.dim = dim;
    r.reorder = reorder;
    r.wanted = n;
    r.radius2 = 1e38f;
    // The leaf scans apply the index window only for a centre above 0, so -1 turns it off.
    r.centre = -1;
    r.window = 0;
    r.results = &results;
    r.data = searchData;
    r.index = index;
    r.depth = depth;
    r.worst = 0;
    search(r);
    return true;
}

bool KDTree::n_nearest_around_point(int i, int window, int n, KDTreeResultVector& results) const
{
    results.len = 0;
    if (n < 1 || results.capacity < n || i < 0 || i >= count) return false;
    SearchRecord r;
    r.query[0] = r.query[1] = r.query[2] = 0.0f;
    // Read from the caller's array because i is a point index; the reordered copy is laid out by
    // tree position.
    for (int k = 0; k < dim; k++) r.query[k] = source.data[3 * (size_t)i + k];
    r.dim = dim;
    r.reorder = reorder;
    r.wanted = n;
    r.radius2 = 1e38f;
    r.centre = i;
    // With a window of 0 nothing is excluded, so the point itself can be returned at distance 0; a
    // window of 1 drops just that point when i is above 0.
    r.window = window;
    r.results = &results;
    r.data = searchData;
    r.index = index;
    r.depth = depth;
    r.worst = 0;
    search(r);
    return true;
}

void KDTree::n_nearest_brute_force(floatvector query, int, KDTreeResultVector& results) const
{
    results.len = 0;
    for (int i = 0; i < count; i++) {
        float d = 0.0f;
        for (int k = 0; k < dim; k++) {
            float diff = source.data[3 * (size_t)i + k] - query[k];
            d += diff * diff;
        }
        results.push_element_and_heapify({d, i});
    }
    // A stable sort, so points at equal distance stay in array order; the tree searches give no
    // such order for ties.
    std::stable_sort(results.items, results.items + results.len,
                     [](const KDTreeResult& a, const KDTreeResult& b) { return a.dist2 < b.dist2; });
}

}  // namespace kdtree
