// The hierarchy's parallel build and the preparation jobs.
#include "softrender/hierarchy.h"

#include "mesh/vecops.h"

#include <atomic>
#include <limits>
#include <thread>

void RayJobs::Add(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(lock);
        queue.push_back(std::move(job));
        unfinished++;
    }
    changed.notify_one();
}

void RayJobs::Work() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        // Nothing queued while a job still runs: it may add more.
        changed.wait(hold, [this] { return !queue.empty() || unfinished == 0; });
        if (queue.empty()) return;
        std::function<void()> job = std::move(queue.front());
        queue.pop_front();
        hold.unlock();
        job();
        hold.lock();
        if (--unfinished == 0) changed.notify_all();
    }
}

void RayJobs::Run() {
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; i++) helpers.emplace_back(&RayJobs::Work, this);
    Work();
    for (std::thread& t : helpers) t.join();
}

const bool RAY_AVX = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

namespace {

// Faces whose corners are read by one job when the face boxes are made.
constexpr int BOX_CHUNK = 8192;
// Parts of at most this many faces, or this many levels down, are built in one piece by one job.
constexpr int PIECE_FACES = 2048;
constexpr int SPLIT_LEVELS = 10;
// Splits of at least this many faces are partitioned by jobs of this many.
constexpr int WIDE_FACES = 65536;
constexpr int WIDE_CHUNK = 16384;

// A face's box, centre and number.
struct FaceBox {
    float lo[3], hi[3], c[3];
    int face;
};

// Boxes of faces and of their centres.
struct Bounds {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    float clo[3] = {1e30f, 1e30f, 1e30f}, chi[3] = {-1e30f, -1e30f, -1e30f};
    void Add(const FaceBox& b) {
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], b.lo[k]);
            hi[k] = std::max(hi[k], b.hi[k]);
            clo[k] = std::min(clo[k], b.c[k]);
            chi[k] = std::max(chi[k], b.c[k]);
        }
    }
    void Add(const Bounds& b) {
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], b.lo[k]);
            hi[k] = std::max(hi[k], b.hi[k]);
            clo[k] = std::min(clo[k], b.clo[k]);
            chi[k] = std::max(chi[k], b.chi[k]);
        }
    }
    // The axis along which the centres spread most.
    int Axis() const {
        int axis = 0;
        for (int k = 1; k < 3; k++)
            if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
        return axis;
    }
    // The node's box, widened a little: the slab test must never drop a face the face test would
    // hit.
    FaceHierarchy::Node Node() const {
        FaceHierarchy::Node nd;
        nd.left = nd.right = -1;
        nd.first = nd.count = 0;
        for (int k = 0; k < 3; k++) {
            const float pad = 1e-4f * (hi[k] - lo[k]) + 1e-6f * (std::fabs(lo[k]) + std::fabs(hi[k])) + 1e-7f;
            nd.lo[k] = lo[k] - pad;
            nd.hi[k] = hi[k] + pad;
        }
        return nd;
    }
};

Bounds BoundsOf(const FaceBox* b, int count) {
    Bounds r;
    for (int i = 0; i < count; i++) r.Add(b[i]);
    return r;
}

// Below this depth nodes split at the middle of their centres' extent; from it on at the median,
// which bounds the depth (the walk's stack holds 128 entries) whatever the faces' spread.
constexpr int MIDDLE_DEPTH = 40;

// Splits the faces of a node (bounds b, `depth` levels down) into a first `half` and the rest,
// with their bounds; false for a leaf (at most four faces, or centres that all coincide along
// their longest spread).
bool Halve(FaceBox* f, int count, int depth, const Bounds& b, int* half, Bounds* L, Bounds* R) {
    const int axis = b.Axis();
    if (count <= 4 || !(b.chi[axis] > b.clo[axis])) return false;
    if (depth < MIDDLE_DEPTH) {
        // One pass that moves the centres below the middle to the front and bounds both sides.
        const float middle = 0.5f * (b.clo[axis] + b.chi[axis]);
        int i = 0, j = count;
        Bounds l, r;
        while (i < j) {
            if (f[i].c[axis] < middle) {
                l.Add(f[i++]);
            } else {
                std::swap(f[i], f[--j]);
                r.Add(f[j]);
            }
        }
        if (i > 0 && i < count) {
            *half = i;
            *L = l;
            *R = r;
            return true;
        }
        // The middle rounded onto an end of the spread: the median instead.
    }
    const int mid = count / 2;
    std::nth_element(f, f + mid, f + count, [axis](const FaceBox& a, const FaceBox& c) {
        return a.c[axis] < c.c[axis] || (a.c[axis] == c.c[axis] && a.face < c.face);
    });
    *half = mid;
    *L = BoundsOf(f, mid);
    *R = BoundsOf(f + mid, count - mid);
    return true;
}

}  // namespace

struct FaceHierarchy::Builder {
    // A part of the hierarchy: one split node over two parts, or nodes built in one piece (root
    // first; children by index into `piece`).
    struct Part {
        Node node;
        std::unique_ptr<Part> left, right;
        std::vector<Node> piece;
    };

    int n = 0;
    std::function<CVector(int, int)> corner;
    std::function<void(RayJobs&)> placed;
    std::vector<FaceBox, Unwritten<FaceBox>> boxes;  // each written by the chunk that makes it
    std::vector<Bounds> chunkBounds;
    std::atomic<int> chunksLeft{0};
    std::atomic<int> partsLeft{0};  // split and piece jobs added and not finished
    Part root;
    FaceHierarchy* bvh = nullptr;

    // A split of many faces: its partition made by chunks, side by side.
    struct Wide {
        int first, count, level, axis;
        float middle;
        Bounds b;
        std::vector<int> lefts, leftAt, rightAt;  // per chunk
        std::vector<Bounds> L, R;                  // per chunk
        std::vector<FaceBox, Unwritten<FaceBox>> out;  // each written by the scatter
        std::atomic<int> left{0};
        int chunks() const { return (count + WIDE_CHUNK - 1) / WIDE_CHUNK; }
        int begin(int k) const { return k * WIDE_CHUNK; }
        int end(int k) const { return std::min(count, (k + 1) * WIDE_CHUNK); }
    };

    void MakeBoxes(RayJobs& jobs, int chunk);
    void Split(RayJobs& jobs, Part* part, int first, int count, int level, const Bounds& b, bool wide = true);
    void Halved(RayJobs& jobs, Part* part, int first, int half, int count, int level, const Bounds& b, const Bounds& L,
                const Bounds& R);
    void WideCount(RayJobs& jobs, Part* part, const std::shared_ptr<Wide>& w, int k);
    void WideScatter(RayJobs& jobs, Part* part, const std::shared_ptr<Wide>& w, int k);
    void WideBack(RayJobs& jobs, Part* part, const std::shared_ptr<Wide>& w, int k);
    void Piece(Part* part, int first, int count, int depth, const Bounds& b);
    void PartDone(RayJobs& jobs);
    // The nodes' places: split nodes and the pieces' roots where their parents point, each
    // piece's other nodes after them; the pieces are copied into place by jobs.
    int Place(RayJobs& jobs, Part& part, int slot, int next, bool count);
};

void FaceHierarchy::Builder::MakeBoxes(RayJobs& jobs, int chunk) {
    const int first = chunk * BOX_CHUNK, end = std::min(n, first + BOX_CHUNK);
    Bounds b;
    for (int f = first; f < end; f++) {
        FaceBox& x = boxes[(size_t)f];
        const CVector p[3] = {corner(f, 0), corner(f, 1), corner(f, 2)};
        for (int k = 0; k < 3; k++) {
            x.lo[k] = std::min({(&p[0].x)[k], (&p[1].x)[k], (&p[2].x)[k]});
            x.hi[k] = std::max({(&p[0].x)[k], (&p[1].x)[k], (&p[2].x)[k]});
        }
        const CVector c = vscale(vadd(vadd(p[0], p[1]), p[2]), 1.0f / 3.0f);
        x.c[0] = c.x;
        x.c[1] = c.y;
        x.c[2] = c.z;
        x.face = f;
        b.Add(x);
    }
    chunkBounds[(size_t)chunk] = b;
    // The last chunk done starts the splits.
    if (chunksLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        Bounds all;
        for (const Bounds& c : chunkBounds) all.Add(c);
        partsLeft.store(1, std::memory_order_relaxed);
        Split(jobs, &root, 0, n, 0, all);
    }
}

void FaceHierarchy::Builder::PartDone(RayJobs& jobs) {
    if (partsLeft.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Every part is built: the faces are in place, the nodes take theirs.
    decltype(boxes)().swap(boxes);
    if (placed) placed(jobs);
    bvh->nodes.resize((size_t)Place(jobs, root, 0, 1, true));
    Place(jobs, root, 0, 1, false);
}

int FaceHierarchy::Builder::Place(RayJobs& jobs, Part& part, int slot, int next, bool count) {
    const int size = (int)part.piece.size();  // 0 for a split part; read before a job frees it
    if (size == 0) {
        if (!count) {
            Node& nd = bvh->nodes[(size_t)slot];
            nd = part.node;
            nd.left = next;
            nd.right = next + 1;
        }
        const int after = Place(jobs, *part.left, next, next + 2, count);
        return Place(jobs, *part.right, next + 1, after, count);
    }
    if (!count) {
        FaceHierarchy* into = bvh;
        Part* p = &part;
        jobs.Add([into, p, slot, next] {
            // The piece's node k > 0 goes to next + k - 1.
            const int base = next - 1;
            auto moved = [base](Node nd) {
                if (nd.left >= 0) {
                    nd.left += base;
                    nd.right += base;
                }
                return nd;
            };
            into->nodes[(size_t)slot] = moved(p->piece[0]);
            for (size_t k = 1; k < p->piece.size(); k++) into->nodes[(size_t)base + k] = moved(p->piece[k]);
            std::vector<Node>().swap(p->piece);
        });
    }
    return next + size - 1;
}

void FaceHierarchy::Builder::Split(RayJobs& jobs, Part* part, int first, int count, int level, const Bounds& b,
                                   bool wide) {
    const int axis = b.Axis();
    if (wide && count >= WIDE_FACES && level < SPLIT_LEVELS && level < MIDDLE_DEPTH && b.chi[axis] > b.clo[axis]) {
        // The middle split of Halve, its partition by chunk jobs: each counts and bounds its
        // faces of either side, then puts them, in their order, where the counts before it say.
        std::shared_ptr<Wide> w = std::make_shared<Wide>();
        w->first = first;
        w->count = count;
        w->level = level;
        w->axis = axis;
        w->middle = 0.5f * (b.clo[axis] + b.chi[axis]);
        w->b = b;
        const int chunks = w->chunks();
        w->lefts.assign((size_t)chunks, 0);
        w->L.resize((size_t)chunks);
        w->R.resize((size_t)chunks);
        w->left.store(chunks, std::memory_order_relaxed);
        for (int k = 0; k < chunks; k++) jobs.Add([this, &jobs, part, w, k] { WideCount(jobs, part, w, k); });
        return;
    }
    int half;
    Bounds L, R;
    if (count <= PIECE_FACES || level >= SPLIT_LEVELS || !Halve(boxes.data() + first, count, level, b, &half, &L, &R)) {
        Piece(part, first, count, level, b);
        PartDone(jobs);
        return;
    }
    Halved(jobs, part, first, half, count, level, b, L, R);
}

void FaceHierarchy::Builder::Halved(RayJobs& jobs, Part* part, int first, int half, int count, int level, const Bounds& b,
                                    const Bounds& L, const Bounds& R) {
    part->node = b.Node();
    part->left.reset(new Part);
    part->right.reset(new Part);
    Part *l = part->left.get(), *r = part->right.get();
    partsLeft.fetch_add(2, std::memory_order_relaxed);
    jobs.Add([this, &jobs, l, first, half, level, L] { Split(jobs, l, first, half, level + 1, L); });
    jobs.Add([this, &jobs, r, first, half, count, level, R] { Split(jobs, r, first + half, count - half, level + 1, R); });
    PartDone(jobs);
}

void FaceHierarchy::Builder::WideCount(RayJobs& jobs, Part* part, const std::shared_ptr<Wide>& w, int k) {
    const FaceBox* f = boxes.data() + w->first;
    int lefts = 0;
    for (int i = w->begin(k); i < w->end(k); i++)
        if (f[i].c[w->axis] < w->middle) {
            lefts++;
            w->L[(size_t)k].Add(f[i]);
        } else {
            w->R[(size_t)k].Add(f[i]);
        }
    w->lefts[(size_t)k] = lefts;
    if (w->left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    const int chunks = w->chunks();
    int total = 0;
    for (int n : w->lefts) total += n;
    if (total == 0 || total == w->count) {  // the middle rounded onto an end: as Halve does
        Split(jobs, part, w->first, w->count, w->level, w->b, false);
        return;
    }
    w->leftAt.resize((size_t)chunks);
    w->rightAt.resize((size_t)chunks);
    int l = 0, r = total;
    for (int c = 0; c < chunks; c++) {
        w->leftAt[(size_t)c] = l;
        w->rightAt[(size_t)c] = r;
        l += w->lefts[(size_t)c];
        r += w->end(c) - w->begin(c) - w->lefts[(size_t)c];
    }
    w->out.resize((size_t)w->count);
    w->left.store(chunks, std::memory_order_relaxed);
    for (int c = 0; c < chunks; c++) jobs.Add([this, &jobs, part, w, c] { WideScatter(jobs, part, w, c); });
}

void FaceHierarchy::Builder::WideScatter(RayJobs& jobs, Part* part, const std::shared_ptr<Wide>& w, int k) {
    const FaceBox* f = boxes.data() + w->first;
    int l = w->leftAt[(size_t)k], r = w->rightAt[(size_t)k];
    for (int i = w->begin(k); i < w->end(k); i++) w->out[(size_t)(f[i].c[w->axis] < w->middle ? l++ : r++)] = f[i];
    if (w->left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    w->left.store(w->chunks(), std::memory_order_relaxed);
    for (int c = 0; c < w->chunks(); c++) jobs.Add([this, &jobs, part, w, c] { WideBack(jobs, part, w, c); });
}

void FaceHierarchy::Builder::WideBack(RayJobs& jobs, Part* part, const std::shared_ptr<Wide>& w, int k) {
    std::copy(w->out.begin() + w->begin(k), w->out.begin() + w->end(k), boxes.begin() + w->first + w->begin(k));
    if (w->left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    Bounds L, R;
    for (const Bounds& c : w->L) L.Add(c);
    for (const Bounds& c : w->R) R.Add(c);
    int half = 0;
    for (int n : w->lefts) half += n;
    decltype(w->out)().swap(w->out);
    Halved(jobs, part, w->first, half, w->count, w->level, w->b, L, R);
}

void FaceHierarchy::Builder::Piece(Part* part, int first, int count, int depth, const Bounds& whole) {
    std::vector<Node>& nodes = part->piece;
    nodes.reserve((size_t)std::max(1, count / 2));
    struct Task {
        int node, first, count, depth;
        Bounds b;
    };
    std::vector<Task> stack;
    nodes.emplace_back();
    stack.push_back({0, first, count, depth, whole});
    while (!stack.empty()) {
        const Task t = stack.back();
        stack.pop_back();
        Node nd = t.b.Node();
        int half;
        Bounds L, R;
        if (!Halve(boxes.data() + t.first, t.count, t.depth, t.b, &half, &L, &R)) {
            nd.first = t.first;
            nd.count = t.count;
            nodes[(size_t)t.node] = nd;
            continue;
        }
        nd.left = (int)nodes.size();
        nd.right = nd.left + 1;
        nodes.emplace_back();
        nodes.emplace_back();
        nodes[(size_t)t.node] = nd;
        stack.push_back({nd.right, t.first + half, t.count - half, t.depth + 1, R});
        stack.push_back({nd.left, t.first, half, t.depth + 1, L});
    }
    for (int k = first; k < first + count; k++) bvh->faces[(size_t)k] = boxes[(size_t)k].face;
}

void FaceHierarchy::Build(RayJobs& jobs, int n, std::function<CVector(int, int)> corner,
                          std::function<void(RayJobs&)> placed) {
    nodes.clear();
    wide.clear();
    faces.clear();
    builder.reset();
    if (n <= 0) return;  // no face: no node, every walk ends at once
    builder = std::make_shared<Builder>();
    Builder& b = *builder;
    b.n = n;
    b.corner = std::move(corner);
    b.placed = std::move(placed);
    b.bvh = this;
    b.boxes.resize((size_t)n);
    faces.resize((size_t)n);
    const int chunks = (n + BOX_CHUNK - 1) / BOX_CHUNK;
    b.chunkBounds.resize((size_t)chunks);
    b.chunksLeft.store(chunks, std::memory_order_relaxed);
    for (int c = 0; c < chunks; c++) jobs.Add([&b, &jobs, c] { b.MakeBoxes(jobs, c); });
}

namespace {

// Half a box's surface (not a number for boxes at infinity, which are then opened last).
float HalfArea(const FaceHierarchy::Node& n) {
    const float x = n.hi[0] - n.lo[0], y = n.hi[1] - n.lo[1], z = n.hi[2] - n.lo[2];
    return x * y + y * z + z * x;
}

}  // namespace

void FaceHierarchy::Finish(bool keepNodes) {
    if (!builder && nodes.empty()) return;  // nothing built since the last call
    builder.reset();
    wide.clear();
    finiteBoxes = true;
    if (nodes.empty()) return;
    // Each walk node takes the children of a built node, then opens the inner child of largest
    // surface in its place until it holds WIDTH (the children a ray is likeliest to enter are
    // then tested together); its inner children become walk nodes in turn.
    wide.reserve(nodes.size() / 4 + 1);
    struct Todo {
        int node, parent, lane;
    };
    std::vector<Todo> todo = {{0, -1, 0}};
    while (!todo.empty()) {
        const Todo t = todo.back();
        todo.pop_back();
        const int at = (int)wide.size();
        if (t.parent >= 0) wide[(size_t)t.parent].child[t.lane] = at;
        int kids[WIDTH] = {t.node}, n = 1;
        while (n < WIDTH) {
            int open = -1;
            for (int c = 0; c < n; c++)
                if (nodes[(size_t)kids[c]].left >= 0 &&
                    (open < 0 || HalfArea(nodes[(size_t)kids[c]]) > HalfArea(nodes[(size_t)kids[open]])))
                    open = c;
            if (open < 0) break;
            const Node& o = nodes[(size_t)kids[open]];
            kids[open] = o.left;
            kids[n++] = o.right;
        }
        Wide w;
        for (int c = 0; c < WIDTH; c++) {
            if (c >= n) {
                for (int k = 0; k < 3; k++) w.lo[k][c] = w.hi[k][c] = std::numeric_limits<float>::infinity();
                w.child[c] = 0;
                w.count[c] = -1;
                continue;
            }
            const Node& d = nodes[(size_t)kids[c]];
            for (int k = 0; k < 3; k++) {
                w.lo[k][c] = d.lo[k];
                w.hi[k][c] = d.hi[k];
                finiteBoxes = finiteBoxes && std::isfinite(d.lo[k]) && std::isfinite(d.hi[k]);
            }
            if (d.left < 0) {
                w.child[c] = d.first;
                w.count[c] = d.count;
            } else {
                w.child[c] = -1;  // set when its own node is made
                w.count[c] = 0;
                todo.push_back({kids[c], at, c});
            }
        }
        wide.push_back(w);
    }
    if (!keepNodes) decltype(nodes)().swap(nodes);
}
