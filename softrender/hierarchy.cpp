// The hierarchy's parallel build and the preparation jobs.
#include "softrender/hierarchy.h"

#include "mesh/vecops.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace {

// Threads kept from one run of jobs to the next, asleep in between. On a busy machine a thread
// started for a run waited long for its first turn on a processor (a new thread queues behind
// the running ones: on eight threads the first jobs of a small mesh's preparation were mostly
// run by the calling thread alone), where a sleeping thread woken is run at once. They are
// joined when the program ends.
struct Helpers {
    std::mutex taken;  // held by the run the helpers work for
    std::mutex lock;
    std::condition_variable wake, finished;
    std::vector<std::thread> threads;
    RayJobs* jobs = nullptr;
    int wanted = 0;   // helpers the run still asks for
    int working = 0;  // helpers in the run's jobs
    bool ending = false;

    void Loop() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            wake.wait(hold, [this] { return ending || wanted > 0; });
            if (ending) return;
            wanted--;
            working++;
            RayJobs* j = jobs;
            hold.unlock();
            j->Work();
            hold.lock();
            if (--working == 0) finished.notify_all();
        }
    }
    ~Helpers() {
        {
            std::lock_guard<std::mutex> hold(lock);
            ending = true;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }
};

Helpers& KeptHelpers() {
    static Helpers helpers;
    return helpers;
}

}  // namespace

void RayJobs::Run() {
    if (threads == 1) {
        Work();
        return;
    }
    Helpers& h = KeptHelpers();
    std::unique_lock<std::mutex> mine(h.taken, std::try_to_lock);
    if (!mine.owns_lock()) {
        // Another run has the kept threads: this one starts its own.
        std::vector<std::thread> own;
        for (int i = 1; i < threads; i++) own.emplace_back(&RayJobs::Work, this);
        Work();
        for (std::thread& t : own) t.join();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(h.lock);
        while ((int)h.threads.size() < threads - 1) h.threads.emplace_back(&Helpers::Loop, &h);
        h.jobs = this;
        h.wanted = threads - 1;
    }
    h.wake.notify_all();
    Work();
    // Every job has finished: helpers not yet woken are no longer asked for; those at work are
    // leaving (Work returns once nothing is left).
    std::unique_lock<std::mutex> hold(h.lock);
    h.wanted = 0;
    h.finished.wait(hold, [&h] { return h.working == 0; });
    h.jobs = nullptr;
}

const bool RAY_AVX = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();

namespace {

// Faces whose corners are read by one job when the face boxes are made.
constexpr int BOX_CHUNK = 4096;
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
// Bounds and Held read four floats from lo, hi and c: each is followed by another field.
static_assert(offsetof(FaceBox, face) == offsetof(FaceBox, c) + 3 * sizeof(float) &&
                  offsetof(FaceBox, face) + sizeof(int) == sizeof(FaceBox),
              "the face boxes' fields lie side by side");

// A face box in three registers: its bytes 0-15, 12-27 and 24-39 (box, centre and number; the
// lanes that overlap hold the same bytes).
struct Held {
    __m128 lo, hi, c;
#if defined(__SANITIZE_THREAD__)
    // The race checker takes an unaligned 16-byte access for a range of bytes, checked several
    // times slower than the four 4-byte fields it covers (half of a build's time under it): field
    // by field there, the same lanes and the same bytes written.
    static Held Of(const FaceBox& b) {
        return {_mm_setr_ps(b.lo[0], b.lo[1], b.lo[2], b.hi[0]), _mm_setr_ps(b.hi[0], b.hi[1], b.hi[2], b.c[0]),
                _mm_castsi128_ps(_mm_setr_epi32(Bits(b.c[0]), Bits(b.c[1]), Bits(b.c[2]), b.face))};
    }
    void Put(FaceBox& b) const {
        const __m128i n = _mm_castps_si128(c);
        Lanes(lo, b.lo);
        Lanes(hi, b.hi);
        Lanes(c, b.c);
        b.face = _mm_cvtsi128_si32(_mm_shuffle_epi32(n, 3));
    }
    static int32_t Bits(float x) {
        int32_t i;
        std::memcpy(&i, &x, sizeof i);
        return i;
    }
    // Lanes 0 to 2 of v into f[0] to f[2].
    static void Lanes(__m128 v, float* f) {
        f[0] = _mm_cvtss_f32(v);
        f[1] = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
        f[2] = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 2));
    }
#else
    static Held Of(const FaceBox& b) { return {_mm_loadu_ps(b.lo), _mm_loadu_ps(b.hi), _mm_loadu_ps(b.c)}; }
    void Put(FaceBox& b) const {
        _mm_storeu_ps(b.lo, lo);
        _mm_storeu_ps(b.hi, hi);
        _mm_storeu_ps(b.c, c);
    }
#endif
};

// Boxes of faces and of their centres, four lanes each (the last one unused) for the vector
// operations.
struct alignas(16) Bounds {
    float lo[4] = {1e30f, 1e30f, 1e30f, 1e30f}, hi[4] = {-1e30f, -1e30f, -1e30f, -1e30f};
    float clo[4] = {1e30f, 1e30f, 1e30f, 1e30f}, chi[4] = {-1e30f, -1e30f, -1e30f, -1e30f};
    // Lane by lane std::min(lo, x) and std::max(hi, x): x where it lies beyond, else what was
    // (a NaN x is passed over, a NaN held stays).
    static void Widen(float* lo, float* hi, __m128 xlo, __m128 xhi) {
        _mm_store_ps(lo, _mm_min_ps(xlo, _mm_load_ps(lo)));
        _mm_store_ps(hi, _mm_max_ps(xhi, _mm_load_ps(hi)));
    }
    // (The fourth lanes of a face box's registers hold its next fields.)
    void Add(const FaceBox& b) { Add(Held::Of(b)); }
    void Add(const Held& b) {
        Widen(lo, hi, b.lo, b.hi);
        Widen(clo, chi, b.c, b.c);
    }
    void Add(const Bounds& b) {
        Widen(lo, hi, _mm_load_ps(b.lo), _mm_load_ps(b.hi));
        Widen(clo, chi, _mm_load_ps(b.clo), _mm_load_ps(b.chi));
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
        // One pass that moves the centres below the middle to the front and bounds both sides:
        // the face at i, when it lies beyond, trades places with the last one not yet placed,
        // which is looked at next. The face looked at is held in registers, so that no face is
        // read back just after it was written (such a read, of bytes two writes made, waited for
        // both to reach the cache: half of this pass's time). A face brought from the back is
        // written at i once it is placed there.
        const float middle = 0.5f * (b.clo[axis] + b.chi[axis]);
        const __m128 below = _mm_set1_ps(middle);
        int i = 0, j = count;
        Bounds l, r;
        Held at = Held::Of(f[0]);
        bool moved = false;  // `at` came from the back: f[i] does not hold it yet
        while (i < j) {
            if ((_mm_movemask_ps(_mm_cmplt_ps(at.c, below)) >> axis) & 1) {
                l.Add(at);
                if (moved) at.Put(f[i]);
                if (++i < j) at = Held::Of(f[i]);
                moved = false;
            } else {
                const Held back = Held::Of(f[--j]);
                at.Put(f[j]);
                r.Add(at);
                at = back;
                moved = true;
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

// The walk's top nodes are made level by level until there are subtrees enough below them: one
// for this many faces, up to SUBTREES.
constexpr int SUBTREE_FACES = 16384;
constexpr size_t SUBTREES = 64;

// Half a box's surface (not a number for boxes at infinity, which are then opened last).
float HalfArea(const FaceHierarchy::Node& n) {
    const float x = n.hi[0] - n.lo[0], y = n.hi[1] - n.lo[1], z = n.hi[2] - n.lo[2];
    return x * y + y * z + z * x;
}

}  // namespace

struct FaceHierarchy::Builder {
    // A part of the hierarchy: one split node over two parts, or nodes built in one piece (root
    // first; children by index into `piece`).
    struct Part {
        Node node;
        std::unique_ptr<Part> left, right;
        std::vector<Node> piece;
        // Out of line and never inlined: each child's destructor inlined the next level's, and the
        // compiler unrolled that recursion into every place a part is made or freed.
        [[gnu::noinline]] ~Part();
    };
    using Boxes = std::vector<FaceBox, Unwritten<FaceBox>>;

    int n = 0;
    std::function<void(int, CVector*)> corners;
    std::function<void(int, int)> placed;
    // The faces' boxes, and (for meshes with splits partitioned by chunks) as many more: such a
    // split reads its faces from one and puts them in their places in the other, where its two
    // halves go on (no copy back). Each element is written by the job that makes or moves it.
    Boxes boxes[2];
    std::vector<Bounds> chunkBounds;
    std::atomic<int> chunksLeft{0};
    std::atomic<int> partsLeft{0};  // split and piece jobs added and not finished
    Part root;
    FaceHierarchy* bvh = nullptr;

    // A split of many faces: its partition made by chunks, side by side, from boxes[from] into
    // the other.
    struct Partition {
        int from, first, count, level, axis;
        float middle;
        Bounds b;
        std::vector<int> lefts, leftAt, rightAt;  // per chunk
        std::vector<Bounds> L, R;                  // per chunk
        std::atomic<int> left{0};
        int chunks() const { return (count + WIDE_CHUNK - 1) / WIDE_CHUNK; }
        int begin(int k) const { return k * WIDE_CHUNK; }
        int end(int k) const { return std::min(count, (k + 1) * WIDE_CHUNK); }
    };

    // A built node: the split node of a part (i < 0) or node i of its piece.
    struct Ref {
        const Part* part;
        int i;
    };
    static Ref RootOf(const Part* p) { return {p, p->piece.empty() ? -1 : 0}; }
    static const Node& NodeOf(Ref r) { return r.i < 0 ? r.part->node : r.part->piece[(size_t)r.i]; }
    static bool Inner(Ref r) { return r.i < 0 || r.part->piece[(size_t)r.i].left >= 0; }
    static Ref Left(Ref r) { return r.i < 0 ? RootOf(r.part->left.get()) : Ref{r.part, r.part->piece[(size_t)r.i].left}; }
    static Ref Right(Ref r) {
        return r.i < 0 ? RootOf(r.part->right.get()) : Ref{r.part, r.part->piece[(size_t)r.i].right};
    }
    // The built nodes a walk node over `node` takes: the node's children, then the inner child of
    // largest surface opened in its place until it holds WIDTH (the children a ray is likeliest
    // to enter are then tested together). Returns how many.
    static int Opened(Ref node, Ref kids[WIDTH]);
    // The walk node over the built nodes kids[0 .. n); inner(kid, lane) is called for each inner
    // child, which becomes a walk node in turn. `finite` is cleared when a box is not finite.
    template <class Each>
    static FaceHierarchy::Wide WideOf(const Ref* kids, int n, bool* finite, Each inner);

    // The walk's nodes, made from the built parts (read where they were built): the top ones by
    // one job, the subtrees below them by a job each into their own arrays (`made`), which are
    // then copied into place after the top ones.
    struct Pending {
        Ref node;
        int parent, lane;  // the walk node pointing to it, and its lane there
    };
    std::vector<FaceHierarchy::Wide> top;
    bool topFinite = true;
    std::vector<Pending> subtrees;
    std::vector<std::vector<FaceHierarchy::Wide, Unwritten<FaceHierarchy::Wide>>> made;
    std::vector<char> finite;  // per subtree
    std::atomic<int> subtreesLeft{0};

    void MakeBoxes(RayJobs& jobs, int chunk);
    void Split(RayJobs& jobs, Part* part, int from, int first, int count, int level, const Bounds& b, bool wide = true);
    void Halved(RayJobs& jobs, Part* part, int from, int first, int half, int count, int level, const Bounds& b,
                const Bounds& L, const Bounds& R);
    void WideCount(RayJobs& jobs, Part* part, const std::shared_ptr<Partition>& w, int k);
    void WideScatter(RayJobs& jobs, Part* part, const std::shared_ptr<Partition>& w, int k);
    void Piece(Part* part, int from, int first, int count, int depth, const Bounds& b);
    void PartDone(RayJobs& jobs);
    // The built nodes' places in `nodes`: split nodes and the pieces' roots where their parents
    // point, each piece's other nodes after them. Returns the next free place; puts the nodes
    // there when `put` (else only counts).
    int Place(const Part& part, int slot, int next, bool put);
    void Collapse(RayJobs& jobs);
    void Subtree(RayJobs& jobs, int k);
    void Assemble(RayJobs& jobs);
};

void FaceHierarchy::Builder::MakeBoxes(RayJobs& jobs, int chunk) {
    const int first = chunk * BOX_CHUNK, end = std::min(n, first + BOX_CHUNK);
    Bounds b;
    for (int f = first; f < end; f++) {
        FaceBox& x = boxes[0][(size_t)f];
        CVector p[3];
        corners(f, p);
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
        Split(jobs, &root, 0, 0, n, 0, all);
    }
}

void FaceHierarchy::Builder::PartDone(RayJobs& jobs) {
    if (partsLeft.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // Every part is built: the faces are in place, the walk's nodes are made.
    for (Boxes& b : boxes) Boxes().swap(b);
    Collapse(jobs);
}

FaceHierarchy::Builder::Part::~Part() = default;

int FaceHierarchy::Builder::Place(const Part& part, int slot, int next, bool put) {
    const int size = (int)part.piece.size();  // 0 for a split part
    if (size == 0) {
        if (put) {
            Node& nd = bvh->nodes[(size_t)slot];
            nd = part.node;
            nd.left = next;
            nd.right = next + 1;
        }
        const int after = Place(*part.left, next, next + 2, put);
        return Place(*part.right, next + 1, after, put);
    }
    if (put) {
        // The piece's node k > 0 goes to next + k - 1.
        const int base = next - 1;
        auto moved = [base](Node nd) {
            if (nd.left >= 0) {
                nd.left += base;
                nd.right += base;
            }
            return nd;
        };
        bvh->nodes[(size_t)slot] = moved(part.piece[0]);
        for (size_t k = 1; k < part.piece.size(); k++) bvh->nodes[(size_t)base + k] = moved(part.piece[k]);
    }
    return next + size - 1;
}

int FaceHierarchy::Builder::Opened(Ref node, Ref kids[WIDTH]) {
    kids[0] = node;
    int n = 1;
    while (n < WIDTH) {
        int open = -1;
        for (int c = 0; c < n; c++)
            if (Inner(kids[c]) && (open < 0 || HalfArea(NodeOf(kids[c])) > HalfArea(NodeOf(kids[open])))) open = c;
        if (open < 0) break;
        const Ref o = kids[open];
        kids[open] = Left(o);
        kids[n++] = Right(o);
    }
    return n;
}

template <class Each>
FaceHierarchy::Wide FaceHierarchy::Builder::WideOf(const Ref* kids, int n, bool* finite, Each inner) {
    FaceHierarchy::Wide w;
    for (int c = 0; c < WIDTH; c++) {
        if (c >= n) {
            for (int k = 0; k < 3; k++) w.lo[k][c] = w.hi[k][c] = std::numeric_limits<float>::infinity();
            w.child[c] = 0;
            w.count[c] = -1;
            continue;
        }
        const Node& d = NodeOf(kids[c]);
        for (int k = 0; k < 3; k++) {
            w.lo[k][c] = d.lo[k];
            w.hi[k][c] = d.hi[k];
            *finite = *finite && std::isfinite(d.lo[k]) && std::isfinite(d.hi[k]);
        }
        if (!Inner(kids[c])) {
            w.child[c] = d.first;
            w.count[c] = d.count;
        } else {
            w.child[c] = -1;  // set when its own node is made
            w.count[c] = 0;
            inner(kids[c], c);
        }
    }
    return w;
}

void FaceHierarchy::Builder::Collapse(RayJobs& jobs) {
    // The top walk nodes level by level (a walk node's inner children on the next level), so
    // that the subtrees left below them are many, of like sizes.
    const size_t enough = std::min(SUBTREES, (size_t)std::max(1, n / SUBTREE_FACES));
    std::vector<Pending> level = {{RootOf(&root), -1, 0}};
    while (!level.empty() && level.size() < enough) {
        std::vector<Pending> below;
        for (const Pending& p : level) {
            const int at = (int)top.size();
            if (p.parent >= 0) top[(size_t)p.parent].child[p.lane] = at;
            Ref kids[WIDTH];
            const int count = Opened(p.node, kids);
            top.push_back(WideOf(kids, count, &topFinite, [&](Ref kid, int lane) { below.push_back({kid, at, lane}); }));
        }
        level.swap(below);
    }
    subtrees.swap(level);
    made.resize(subtrees.size());
    finite.assign(subtrees.size(), 1);
    subtreesLeft.store((int)subtrees.size(), std::memory_order_relaxed);
    if (subtrees.empty()) {
        Assemble(jobs);
        return;
    }
    if (subtrees.size() == 1) {  // few faces: the one subtree (often the whole hierarchy) made here
        Subtree(jobs, 0);
        return;
    }
    for (size_t k = 0; k < subtrees.size(); k++) jobs.Add([this, &jobs, k] { Subtree(jobs, (int)k); });
}

void FaceHierarchy::Builder::Subtree(RayJobs& jobs, int k) {
    // Its walk nodes root first, each node's inner children after it, in one array of its own
    // (children by index into it).
    auto& out = made[(size_t)k];
    bool fin = true;
    std::vector<Pending> todo = {subtrees[(size_t)k]};
    todo[0].parent = -1;
    while (!todo.empty()) {
        const Pending t = todo.back();
        todo.pop_back();
        const int at = (int)out.size();
        if (t.parent >= 0) out[(size_t)t.parent].child[t.lane] = at;
        Ref kids[WIDTH];
        const int count = Opened(t.node, kids);
        out.push_back(WideOf(kids, count, &fin, [&](Ref kid, int lane) { todo.push_back({kid, at, lane}); }));
    }
    finite[(size_t)k] = fin;
    if (subtreesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) Assemble(jobs);
}

void FaceHierarchy::Builder::Assemble(RayJobs& jobs) {
    // The top nodes first, then the subtrees in order, each by a job.
    std::vector<int> at(subtrees.size());
    size_t total = top.size();
    bool fin = topFinite;
    for (size_t k = 0; k < subtrees.size(); k++) {
        at[k] = (int)total;
        total += made[k].size();
        fin = fin && finite[k];
    }
    bvh->finiteBoxes = fin;
    if (top.empty() && subtrees.size() == 1) {  // the whole hierarchy's walk nodes in one array
        bvh->wide.swap(made[0]);
        return;
    }
    bvh->wide.resize(total);
    std::copy(top.begin(), top.end(), bvh->wide.begin());
    decltype(top)().swap(top);
    for (size_t k = 0; k < subtrees.size(); k++) {
        bvh->wide[(size_t)subtrees[k].parent].child[subtrees[k].lane] = at[k];
        jobs.Add([this, k, base = at[k]] {
            auto& from = made[k];
            FaceHierarchy::Wide* to = bvh->wide.data() + base;
            for (size_t i = 0; i < from.size(); i++) {
                to[i] = from[i];
                for (int c = 0; c < WIDTH; c++)
                    if (to[i].count[c] == 0) to[i].child[c] += base;
            }
            std::remove_reference_t<decltype(from)>().swap(from);
        });
    }
}

void FaceHierarchy::Builder::Split(RayJobs& jobs, Part* part, int from, int first, int count, int level, const Bounds& b,
                                   bool wide) {
    const int axis = b.Axis();
    if (wide && count >= WIDE_FACES && level < SPLIT_LEVELS && level < MIDDLE_DEPTH && b.chi[axis] > b.clo[axis]) {
        // The middle split of Halve, its partition by chunk jobs: each counts and bounds its
        // faces of either side, then puts them, in their order, where the counts before it say.
        std::shared_ptr<Partition> w = std::make_shared<Partition>();
        w->from = from;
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
    if (count <= PIECE_FACES || level >= SPLIT_LEVELS ||
        !Halve(boxes[from].data() + first, count, level, b, &half, &L, &R)) {
        Piece(part, from, first, count, level, b);
        PartDone(jobs);
        return;
    }
    Halved(jobs, part, from, first, half, count, level, b, L, R);
}

void FaceHierarchy::Builder::Halved(RayJobs& jobs, Part* part, int from, int first, int half, int count, int level,
                                    const Bounds& b, const Bounds& L, const Bounds& R) {
    part->node = b.Node();
    part->left.reset(new Part);
    part->right.reset(new Part);
    Part *l = part->left.get(), *r = part->right.get();
    partsLeft.fetch_add(2, std::memory_order_relaxed);
    // The second half by another job, the first one here, on the faces this job has just moved.
    jobs.Add([this, &jobs, r, from, first, half, count, level, R] {
        Split(jobs, r, from, first + half, count - half, level + 1, R);
    });
    PartDone(jobs);
    Split(jobs, l, from, first, half, level + 1, L);
}

void FaceHierarchy::Builder::WideCount(RayJobs& jobs, Part* part, const std::shared_ptr<Partition>& w, int k) {
    const FaceBox* f = boxes[w->from].data() + w->first;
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
        Split(jobs, part, w->from, w->first, w->count, w->level, w->b, false);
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
    w->left.store(chunks, std::memory_order_relaxed);
    for (int c = 0; c < chunks; c++) jobs.Add([this, &jobs, part, w, c] { WideScatter(jobs, part, w, c); });
}

void FaceHierarchy::Builder::WideScatter(RayJobs& jobs, Part* part, const std::shared_ptr<Partition>& w, int k) {
    const FaceBox* f = boxes[w->from].data() + w->first;
    FaceBox* to = boxes[1 - w->from].data() + w->first;
    int l = w->leftAt[(size_t)k], r = w->rightAt[(size_t)k];
    for (int i = w->begin(k); i < w->end(k); i++) to[f[i].c[w->axis] < w->middle ? l++ : r++] = f[i];
    if (w->left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    Bounds L, R;
    for (const Bounds& c : w->L) L.Add(c);
    for (const Bounds& c : w->R) R.Add(c);
    int half = 0;
    for (int n : w->lefts) half += n;
    Halved(jobs, part, 1 - w->from, w->first, half, w->count, w->level, w->b, L, R);
}

void FaceHierarchy::Builder::Piece(Part* part, int from, int first, int count, int depth, const Bounds& whole) {
    std::vector<Node>& nodes = part->piece;
    nodes.reserve((size_t)std::max(1, count / 2));
    struct Task {
        int node, first, count, depth;
        Bounds b;
    };
    FaceBox* boxesIn = boxes[from].data();
    std::vector<Task> stack;
    nodes.emplace_back();
    stack.push_back({0, first, count, depth, whole});
    while (!stack.empty()) {
        const Task t = stack.back();
        stack.pop_back();
        Node nd = t.b.Node();
        int half;
        Bounds L, R;
        if (!Halve(boxesIn + t.first, t.count, t.depth, t.b, &half, &L, &R)) {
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
    for (int k = first; k < first + count; k++) bvh->faces[(size_t)k] = boxesIn[k].face;
    if (placed) placed(first, count);
}

void FaceHierarchy::Build(RayJobs& jobs, int n, std::function<void(int, CVector*)> corners,
                          std::function<void(int, int)> placed) {
    nodes.clear();
    wide.clear();
    faces.clear();
    finiteBoxes = true;
    builder.reset();
    if (n <= 0) return;  // no face: no node, every walk ends at once
    builder = std::make_shared<Builder>();
    Builder& b = *builder;
    b.n = n;
    b.corners = std::move(corners);
    b.placed = std::move(placed);
    b.bvh = this;
    b.boxes[0].resize((size_t)n);
    if (n >= WIDE_FACES) b.boxes[1].resize((size_t)n);
    faces.resize((size_t)n);
    const int chunks = (n + BOX_CHUNK - 1) / BOX_CHUNK;
    b.chunkBounds.resize((size_t)chunks);
    b.chunksLeft.store(chunks, std::memory_order_relaxed);
    for (int c = 0; c < chunks; c++) jobs.Add([&b, &jobs, c] { b.MakeBoxes(jobs, c); });
}

void FaceHierarchy::Finish(bool keepNodes) {
    if (builder && keepNodes) {
        nodes.resize((size_t)builder->Place(builder->root, 0, 1, false));
        builder->Place(builder->root, 0, 1, true);
    }
    builder.reset();
}
