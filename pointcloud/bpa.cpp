/*
 * Builds a triangle mesh over a point cloud by rolling a ball across it. BPAGrid sorts the points
 * into cells for neighbour searches; findSeedTriangle supplies a first triangle, whose three edges
 * form a closed loop, the front. reconstructBPA then takes front edges in turn: ballPivot finds
 * the next point, join replaces the edge by two new ones, and glue removes pairs that meet back to
 * back. When the front is used up, the next seed starts from cells no triangle has reached. Edge
 * status is 0 while live, 1 once joined or glued, 2 when left as border.
 */
#include "pointcloud/bpa.h"

#include "pointcloud/cancel.h"

#include "mesh/largearrays.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

// Set by reconstructBPA before any pivot and shared by the whole program. They are inverted: 0
// switches a test on, 1 switches it off. bpa_param0 also selects how empty the ball must be.
int bpa_param0 = 0, bpa_param1 = 0, bpa_param2 = 0, bpa_param3 = 0;

BPAGrid::BPAGrid(BPAListPoint& points, float r)
{
    radius = r;
    cellSize = r + r;
    // The square of 0.02 r: points closer together than 2 % of the radius count as the same point.
    same2 = 0.0004f * r * r;
    // Reads the first point unchecked, so the cloud must hold at least one.
    min = max = points.points[0].pos;
    for (int i = 1; i < points.count; i++) {
        const CVector& p = points.points[i].pos;
        min.Init(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max.Init(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    auto count = [&](float extent) {
        const double c = std::ceil((double)(extent * (1.0f / cellSize)));
        return c >= 1.0 ? c : 1.0;
    };
    // Counted in double, so that a huge product is compared with the limit before it can overflow
    // an int. An extent of 10 with radius 1 gives 5 cells; a flat axis still gets one.
    const double cx = count(max.x - min.x), cy = count(max.y - min.y), cz = count(max.z - min.z);
    // A radius too small for the cloud's size would ask for more cells than can be allocated:
    // such a grid is left empty (no seed, no triangle).
    if (!(cx * cy * cz <= (double)BPA_MAX_CELLS)) {
        nx = ny = nz = cellCount = 0;
        return;
    }
    nx = (int)cx;
    ny = (int)cy;
    nz = (int)cz;
    cellCount = nx * ny * nz;
    cells.resize(cellCount);
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                BPACell& c = cells[i + nx * (j + ny * k)];
                c.i = i;
                c.j = j;
                c.k = k;
            }
    // Counted, then placed cell by cell in the cloud's order.
    std::vector<int> cellOfPoint((size_t)points.count);
    for (int n = 0; n < points.count; n++) {
        int i, j, k;
        cellOf(points.points[n].pos, i, j, k);
        cellOfPoint[(size_t)n] = i + nx * (j + ny * k);
        cells[(size_t)cellOfPoint[(size_t)n]].count++;
    }
    // Sized once and not grown afterwards: the cells, the front edges and the seeds all hold
    // pointers into this array.
    store.resize((size_t)points.count);
    size_t next = 0;
    for (BPACell& c : cells) {
        // Counts of 2, 0, 3 give starts 0, 2, 2. The count is then zeroed to serve as the
        // insertion cursor of the pass below, which brings it back to its full value.
        c.first = store.data() + next;
        next += (size_t)c.count;
        c.count = 0;
    }
    for (int n = 0; n < points.count; n++) {
        const BPAInputPoint& in = points.points[n];
        BPACell& c = cells[(size_t)cellOfPoint[(size_t)n]];
        MeshPoint& p = c.first[c.count++];
        p.pos = in.pos;
        p.normal = in.normal;
        p.color = in.color;
    }
}

void BPAGrid::cellOf(const CVector& p, int& i, int& j, int& k) const
{
    auto axis = [&](float v, float lo, int n) {
        const float f = (v - lo) * (1.0f / cellSize);
        // The range is checked before the cast, as converting an out-of-range float to int is
        // undefined. A point on the upper face, such as f = 5 with n = 5, goes into the last cell,
        // and a NaN goes into cell 0.
        int c = f >= 0 ? (f < (float)n ? (int)f : n - 1) : 0;
        return std::min(std::max(c, 0), n - 1);
    };
    i = axis(p.x, min.x, nx);
    j = axis(p.y, min.y, ny);
    k = axis(p.z, min.z, nz);
}

void BPAGrid::sphericalNeighborhood(CVector center, const std::vector<CVector>& excluded, std::vector<MeshPoint*>& result)
{
    int ci, cj, ck;
    cellOf(center, ci, cj, ck);
    // The search distance equals the cell side, so the 27 cells around the centre's own hold every
    // point within reach.
    const float limit = cellSize * cellSize;
    for (int di = -1; di <= 1; di++)
        for (int dj = -1; dj <= 1; dj++)
            for (int dk = -1; dk <= 1; dk++) {
                const int i = ci + di, j = cj + dj, k = ck + dk;
                if (i < 0 || j < 0 || k < 0 || i >= nx || j >= ny || k >= nz) continue;
                for (MeshPoint& p : cells[i + nx * (j + ny * k)]) {
                    if (!(vdist2(p.pos, center) < limit)) continue;
                    bool out = false;
                    for (const CVector& e : excluded)
                        if (vdist2(p.pos, e) < same2) {
                            out = true;
                            break;
                        }
                    if (!out) result.push_back(&p);
                }
            }
}

bool computeBallCenter(MeshFace& face, float radius, CVector* center)
{
    const CVector p0 = face.p[0]->pos;
    const CVector ab = vsub(face.p[1]->pos, p0), ac = vsub(face.p[2]->pos, p0);
    const CVector n = vcross(ab, ac);
    const float n2 = vdot(n, n);
    // The vector from p0 to the centre of the circle through the three corners. For ab = (2, 0, 0)
    // and ac = (0, 2, 0) it is (1, 1, 0); a radius of 2 then leaves h2 = 2, and the ball's centre
    // is raised by about 1.41 along the normal.
    const CVector offset =
        vscale(vadd(vscale(vcross(n, ab), vdot(ac, ac)), vscale(vcross(ac, n), vdot(ab, ab))), 0.5f / n2);
    const float h2 = radius * radius - vdot(offset, offset);
    // Fails when the triangle is too large for the ball. Corners on a line make n2 zero and h2
    // NaN, which the negated test also refuses. center is left unwritten.
    if (!(h2 >= 0.0f)) return false;
    *center = vadd(vadd(p0, offset), vscale(vdirection(n), std::sqrt(h2)));
    return true;
}

bool ballIsEmpty(CVector& center, std::vector<MeshPoint*>& points, float radius)
{
    // Scales the squared radius, so points may come as near as about 0.55 or 0.87 of the radius.
    // The triangle's own corners lie at a full radius and do not count against it.
    const float limit = radius * radius * (bpa_param0 == 0 ? 0.3f : 0.75f);
    for (MeshPoint* p : points)
        if (!(vdist2(p->pos, center) >= limit)) return false;
    return true;
}

bool ballIsEmpty(CVector& center, MeshPoint** points, int count, float radius)
{
    const float limit = radius * radius * BPA_SPHERE_SLACK;
    for (int i = 0; i < count; i++)
        if (!(vdist2(points[i]->pos, center) >= limit)) return false;
    return true;
}

float BPAArea(BPATriangle& t)
{
    const CVector n = vcross(vsub(t.p1, t.p0), vsub(t.p2, t.p0));
    return 0.5f * std::sqrt(vdot(n, n));
}

namespace {

bool outputTriangle(const MeshPoint* a, const MeshPoint* b, const MeshPoint* c, BPAListTriangle& out)
{
    if (out.count >= out.capacity) return false;
    BPATriangle& t = out.items[out.count++];
    t.p0 = a->pos;
    t.p1 = b->pos;
    t.p2 = c->pos;
    t.c0 = a->color;
    t.c1 = b->color;
    t.c2 = c->color;
    return true;
}

// Scans the cells from `from` on and leaves `from` at the seed's cell. Whether a cell gives a
// seed depends on the points' positions alone, so the cells passed over never give one later:
// the next search resumes there instead of retrying every earlier cell.
bool findSeedTriangle(BPAGrid& grid, float R, SeedResult& seed, size_t& from)
{
    std::vector<MeshPoint*> nb;
    for (; from < grid.cells.size(); from++) {
        BPACell& cell = grid.cells[from];
        // A visited cell already has a triangle corner in it. Cells in the lowest layer of an axis
        // start no seed, though their points can still be chosen as neighbours q and r.
        if (cell.empty() || cell.visited || cell.i < 1 || cell.j < 1 || cell.k < 1) continue;
        CVector m = vmake(0, 0, 0);
        for (const MeshPoint& p : cell) vaccum(m, p.normal);
        m = vdirection(m);
        const float bound = m.Norme() < SMALLF2 ? 0.9f : 0.5f;
        for (MeshPoint& p : cell) {
            nb.clear();
            grid.sphericalNeighborhood(p.pos, {p.pos}, nb);
            // Farthest first (the exchange sort of the original order, kept for its ties).
            for (size_t i = 0; i < nb.size(); i++)
                for (size_t j = i + 1; j < nb.size(); j++)
                    if (vdist2(nb[i]->pos, p.pos) < vdist2(nb[j]->pos, p.pos)) std::swap(nb[i], nb[j]);
            for (MeshPoint* q : nb) {
                if (!(vdist2(q->pos, p.pos) > grid.same2)) continue;
                for (MeshPoint* r : nb) {
                    if (r == q || !(vdist2(r->pos, p.pos) >= grid.same2)) continue;
                    const CVector t = vdirection(vcross(vsub(q->pos, p.pos), vsub(r->pos, p.pos)));
                    // Refuses triangles that face along the cell's mean normal: with the bound of
                    // 0.5, those within 60 degrees of it. Seeds are thus wound against the point
                    // normals.
                    if (vdot(t, m) > bound) continue;
                    MeshFace f{{&p, q, r}};
                    CVector c;
                    if (!computeBallCenter(f, R, &c)) continue;
                    const float limit = R * R * BPA_SPHERE_SLACK;
                    bool empty = true;
                    for (MeshPoint* w : nb)
                        if (vdist2(w->pos, c) < limit) {
                            empty = false;
                            break;
                        }
                    if (!empty) continue;
                    p.used = q->used = r->used = 1;
                    seed.p0 = &p;
                    seed.p1 = q;
                    seed.p2 = r;
                    seed.center = c;
                    // from stays on this cell; the caller marks it visited through p, so the next
                    // search passes over it.
                    return true;
                }
            }
        }
    }
    return false;
}

// Rolls the ball about the edge and keeps the acceptable candidate with the smallest theta,
// measured from the direction of the old centre. result is written only when a candidate passes,
// so it is meaningful only on true.
bool ballPivot(MeshEdge* e, BPAGrid& grid, float r, PivotResult* result, float minDot)
{
    const CVector a = e->a->pos, b = e->b->pos;
    const CVector mid = vscale(vadd(a, b), 0.5f);
    const CVector d0 = vdirection(vsub(e->center, mid));
    std::vector<MeshPoint*> cand;
    // Leaving out the opposite corner stops the ball from finding the triangle it has just come
    // from.
    grid.sphericalNeighborhood(mid, {a, b, e->opposite->pos}, cand);
    if (cand.empty()) return false;
    const float emptyLimit = r * r * (bpa_param0 == 0 ? 0.3f : 0.75f);
    float bestAngle = 1000.0f;
    for (MeshPoint* v : cand) {
        // The same orientation as the face {b, a, v} below, so the computed centre lies on the
        // side n points to.
        const CVector n = vdirection(vcross(vsub(v->pos, a), vsub(b, a)));
        if (bpa_param1 == 0 && !(vdot(n, e->normal) > minDot)) continue;
        if (bpa_param0 == 0 && !(vdot(n, v->normal) > minDot)) continue;
        // Without the point normals' own test, the triangle still faces against its new corner's
        // normal, as the seed does: the front otherwise folded over thin parts onto their other
        // side and came out a third inside out (kitten.xyz and oni at 20 cells).
        if (bpa_param0 == 1 && vdot(n, v->normal) > 0) continue;
        MeshFace f{{e->b, e->a, v}};
        CVector c;
        if (!computeBallCenter(f, r, &c)) continue;
        const CVector d = vdirection(vsub(c, mid));
        if (bpa_param2 == 0 && !(vdot(n, d) >= 0)) continue;
        if (bpa_param3 == 0) {
            bool refused = false;
            // A spent edge from v to either end of e already has its triangles, and going through
            // it again would put a further face on that edge.
            for (MeshEdge* ve : v->edges) {
                if (ve->status != 1) continue;
                MeshPoint* other = ve->a == v ? ve->b : ve->a;
                if (other == e->a || other == e->b) {
                    refused = true;
                    break;
                }
            }
            if (refused) continue;
        }
        // Rounding can push the product of two unit vectors slightly past 1, where acos gives NaN.
        float theta = std::acos(std::min(1.0f, std::max(-1.0f, vdot(d, d0))));
        if (vdot(vsub(a, b), vcross(d, d0)) < 0) theta += 3.14159265f;
        // Done before the emptiness scan, since a candidate that cannot win need not be checked
        // against all the others.
        if (!(theta < bestAngle)) continue;
        bool empty = true;
        for (MeshPoint* w : cand)
            if (vdist2(w->pos, c) < emptyLimit) {
                empty = false;
                break;
            }
        if (!empty) continue;
        bestAngle = theta;
        result->point = v;
        result->center = c;
    }
    // Real angles stay below 7, so only the starting value of 1000 fails this.
    return bestAngle < 100.0f;
}

MeshEdge* newEdge(std::deque<MeshEdge>& store, MeshPoint* a, MeshPoint* b, MeshPoint* opposite, const CVector& center,
                  const CVector& normal)
{
    // A deque keeps its elements in place when one is added at the end; the front, the points and
    // the edges themselves hold these addresses.
    store.push_back(MeshEdge{a, b, opposite, center, normal, nullptr, nullptr, 0});
    return &store.back();
}

void join(MeshEdge* e, MeshPoint* v, CVector center, std::deque<MeshEdge*>& front, std::deque<MeshEdge>& store,
          MeshEdge** e1, MeshEdge** e2)
{
    // A loop P, Q, S whose edge PQ is joined to T becomes P, T, Q, S. Each new edge records the
    // third corner of the new triangle as its opposite. The normal taken from e is provisional:
    // the caller replaces it.
    MeshEdge* x = newEdge(store, e->a, v, e->b, center, e->normal);
    MeshEdge* y = newEdge(store, v, e->b, e->a, center, e->normal);
    x->prev = e->prev;
    e->prev->next = x;
    x->next = y;
    y->prev = x;
    y->next = e->next;
    e->next->prev = y;
    e->a->edges.push_back(x);
    e->b->edges.push_back(y);
    v->used = 1;
    v->edges.push_back(x);
    v->edges.push_back(y);
    front.push_back(x);
    front.push_back(y);
    e->status = 1;
    *e1 = x;
    *e2 = y;
}

// Takes two edges running in opposite directions between the same points out of the front. When
// they are neighbours in a loop, only the gap around the pair is closed; otherwise the last case
// relinks both ends, which splits one loop in two or merges two loops.
void glue(MeshEdge* e1, MeshEdge* e2)
{
    if (e1->next == e2 && e1->prev == e2 && e2->next == e1 && e2->prev == e1) {
        // A loop of two: nothing to relink.
    } else if (e1->next == e2 && e2->prev == e1) {
        // X to P, P to Q, Q to P, P to Y shrinks to X to P, P to Y.
        e1->prev->next = e2->next;
        e2->next->prev = e1->prev;
    } else if (e1->prev == e2 && e2->next == e1) {
        e1->next->prev = e2->prev;
        e2->prev->next = e1->next;
    } else {
        e1->prev->next = e2->next;
        e2->next->prev = e1->prev;
        e1->next->prev = e2->prev;
        e2->prev->next = e1->next;
    }
    e1->status = 1;
    e2->status = 1;
}

MeshEdge* findReverseEdgeOnFront(MeshEdge* e)
{
    for (MeshEdge* x : e->a->edges)
        if (x->a == e->b) return x;
    return nullptr;
}

// A used point without a live edge is already surrounded by faces or left on a finished border, so
// the caller must not attach to it.
bool onFront(const MeshPoint* p)
{
    for (const MeshEdge* x : p->edges)
        if (x->status == 0) return true;
    return false;
}

// Marks the cell of p visited; `free` counts the cells with points not visited yet. p's front
// edges are cleared before the next seed: `touched` lists the points that may hold some.
void markVisited(BPAGrid& grid, MeshPoint* p, int& free, std::vector<MeshPoint*>& touched)
{
    int i, j, k;
    grid.cellOf(p->pos, i, j, k);
    BPACell& c = grid.cells[i + grid.nx * (j + grid.ny * k)];
    // Tested before the flag is set, so a cell lowers the count only once however many of its
    // points are reached.
    if (!c.visited && !c.empty()) free--;
    c.visited = 1;
    touched.push_back(p);
}

}  // namespace

void reconstructBPA(BPAListPoint& points, float radius, BPAListTriangle& triangles, bool pointNormals, bool edgeNormals,
                    bool ballSide, bool skipDisabled, float minDot)
{
    // Guards the grid's constructor, which reads the first point.
    if (points.count < 1 || !points.points) return;
    // On the heap: a cancelled pivoting leaves it to be freed behind its return (a cloud of
    // millions of points frees a list of front edges per point, tens of milliseconds).
    std::unique_ptr<BPAGrid> owned(new BPAGrid(points, radius));
    BPAGrid& grid = *owned;
    if (grid.cellCount == 0) return;
    bpa_param0 = pointNormals ? 0 : 1;
    bpa_param1 = edgeNormals ? 0 : 1;
    bpa_param2 = ballSide ? 0 : 1;
    bpa_param3 = skipDisabled ? 0 : 1;

    // Kept up to date instead of recounted over the whole grid before every seed (a sweep of
    // every cell and point per seed dominated large clouds).
    int free = 0;
    for (const BPACell& c : grid.cells)
        if (!c.empty() && !c.visited) free++;
    std::vector<MeshPoint*> touched;
    size_t seedFrom = 0;
    int previousFree = -1;
    bool full = false;
    // The cells seen: the share of the cloud meshed, polled with the cancel every few pivots.
    const int cells = free > 0 ? free : 1;
    CloudProgress progress(0.3f, 0.9f);
    int pivots = 0;
    while (!full && !CloudCancelled()) {
        // Only the corners of the last fronts' triangles carry front edges.
        for (MeshPoint* p : touched) p->edges.clear();
        // The edges just dropped lived in the previous pass's store, which was destroyed with that
        // pass, so they must be gone before any point's list is read again.
        touched.clear();
        // Stops if the last seed reached no new cell, which bounds the number of seeds by the
        // number of cells.
        if (free == previousFree) break;
        previousFree = free;
        SeedResult seed;
        // Seeds use a ball of twice the radius, pivots the radius itself. The seed's centre only
        // gives ballPivot a starting direction, so the two sizes can be mixed.
        if (!findSeedTriangle(grid, 2 * radius, seed, seedFrom)) break;
        if (!outputTriangle(seed.p0, seed.p1, seed.p2, triangles)) break;
        progress(1.0 - (double)free / cells);
        const CVector N = vdirection(vcross(vsub(seed.p1->pos, seed.p0->pos), vsub(seed.p2->pos, seed.p0->pos)));
        markVisited(grid, seed.p0, free, touched);
        markVisited(grid, seed.p1, free, touched);
        markVisited(grid, seed.p2, free, touched);

        std::deque<MeshEdge> store;
        std::deque<MeshEdge*> front;
        MeshEdge* e0 = newEdge(store, seed.p0, seed.p1, seed.p2, seed.center, N);
        MeshEdge* e1 = newEdge(store, seed.p1, seed.p2, seed.p0, seed.center, N);
        MeshEdge* e2 = newEdge(store, seed.p2, seed.p0, seed.p1, seed.center, N);
        // Closes the three edges into a ring; join and glue follow prev and next without null
        // checks and rely on it.
        e0->next = e1;
        e1->next = e2;
        e2->next = e0;
        e0->prev = e2;
        e1->prev = e0;
        e2->prev = e1;
        seed.p0->edges.push_back(e0);
        seed.p0->edges.push_back(e2);
        seed.p1->edges.push_back(e0);
        seed.p1->edges.push_back(e1);
        seed.p2->edges.push_back(e1);
        seed.p2->edges.push_back(e2);
        front.push_back(e0);
        front.push_back(e1);
        front.push_back(e2);

        while (!front.empty()) {
            if ((++pivots & 1023) == 0) {
                progress(1.0 - (double)free / cells);
                if (CloudCancelled()) {
                    // full doubles as the stop signal for the outer loop, on cancel as well as
                    // when the output has no room.
                    full = true;
                    break;
                }
            }
            MeshEdge* e = front.front();
            // Edges spent by join or glue stay in the queue until they reach its head and are
            // dropped here. Those marked as border below leave the same way on the next turn.
            if (e->status != 0) {
                front.pop_front();
                continue;
            }
            PivotResult result{nullptr, vmake(0, 0, 0)};
            if (!ballPivot(e, grid, radius, &result, minDot)) {
                e->status = 2;
                continue;
            }
            MeshPoint* v = result.point;
            if (v->used && !onFront(v)) {
                e->status = 2;
                continue;
            }
            // This order runs along the shared edge from b to a, against the face already there,
            // so neighbouring faces keep one winding.
            if (!outputTriangle(e->a, v, e->b, triangles)) {
                full = true;
                break;
            }
            MeshEdge *x, *y;
            join(e, v, result.center, front, store, &x, &y);
            markVisited(grid, v, free, touched);
            const CVector ref = pointNormals ? v->normal : vdirection(vcross(vsub(v->pos, e->a->pos), vsub(e->b->pos, e->a->pos)));
            x->normal = ref;
            y->normal = ref;
            // If the front already holds an edge from v to a, the new edge from a to v cancels it,
            // which is how gaps close.
            for (MeshEdge* n : {x, y})
                if (MeshEdge* r = findReverseEdgeOnFront(n)) glue(n, r);
        }
        if (full && CloudCancelled()) {
            // The size is taken before the move empties the store.
            const size_t bytes = store.size() * sizeof(MeshEdge);
            DeleteLater(new std::deque<MeshEdge>(std::move(store)), bytes);
        }
    }
    if (CloudCancelled()) {
        const size_t bytes = grid.store.size() * sizeof(MeshPoint) + grid.cells.size() * sizeof(BPACell);
        DeleteLater(owned.release(), bytes);
    }
}
