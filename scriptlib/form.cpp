// 2D forms, their groups and their booleans.
#include "scriptlib/form.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

CList<CLForm> Formes;
CForm* SelectedCF = nullptr;
CForm* OldCF = nullptr;
CForm Result;
uint8_t BOOLEAN_ADD = 1;

CForm::CForm() {
    pos.Init(0.0f, 0.0f);
    for (int i = 0; i < FORM_MAX_POINTS; i++) {
        pt[i].Init(0.0f, 0.0f);
        len[i] = 1.0f;
    }
}

namespace {

int capped(int n) { return n < 0 ? 0 : n > FORM_MAX_POINTS ? FORM_MAX_POINTS : n; }

void unitLengths(CForm* f) {
    for (int i = 0; i < f->nb; i++) f->len[i] = 1.0f;
}

}  // namespace

void CForm::circle(float radius, int n) {
    const int m = capped(n);
    for (int i = 0; i < m; i++) {
        const float a = ((float)i * 6.2831855f) / (float)n;
        pt[i].Init((float)((double)radius * std::cos((double)a)), (float)((double)radius * std::sin((double)a)));
    }
    nb = m;
    tag = 0;
    unitLengths(this);
}

void CForm::quad(float a, float b) {
    pt[0].Init(-a, -b);
    pt[1].Init(a, -b);
    pt[2].Init(a, b);
    pt[3].Init(-a, b);
    nb = 4;
    tag = 0;
    unitLengths(this);
}

CForm* CForm::tri(float s) {
    pt[0].Init(0.0f, -0.5f * s);
    pt[1].Init(0.5f * s, 0.3660254f * s);
    pt[2].Init(-0.5f * s, 0.3660254f * s);
    nb = 3;
    tag = 0;
    unitLengths(this);
    return this;
}

void CForm::spiral(int n, int turns, float radius) {
    const int m = capped(n);
    const float w = (float)(2 * turns) * 3.1415927f;
    for (int i = 0; i < m; i++) {
        const float r = (float)(i + 1) * radius / (float)n;
        const float a = (float)i * w / (float)n;
        pt[i].Init((float)((double)r * std::cos((double)a)), (float)((double)r * std::sin((double)a)));
    }
    nb = m;
    tag = 1;
    unitLengths(this);
}

CForm* CForm::copy(CForm* src) {
    if (src != this) {
        nb = capped(src->nb);
        for (int i = 0; i < nb; i++) pt[i] = src->pt[i];
    }
    unitLengths(this);
    return this;
}

void CForm::subdivise(CForm* src) {
    // src may be this form: read from a copy of its points.
    const int n = capped(src->nb);
    const int srcTag = src->tag;
    std::vector<CVector2> p(src->pt, src->pt + n);
    const int segments = srcTag == 1 ? (n >= 2 ? n - 1 : 0) : n;
    int m = 0;
    for (int k = 0; k < segments && m < FORM_MAX_POINTS; k++) {
        const CVector2& P = p[k];
        const CVector2& Q = p[(k + 1) % n];
        pt[m++].Init((2.0f * P.x + Q.x) * 0.33333334f, (2.0f * P.y + Q.y) * 0.33333334f);
        if (m < FORM_MAX_POINTS) pt[m++].Init((P.x + 2.0f * Q.x) * 0.33333334f, (P.y + 2.0f * Q.y) * 0.33333334f);
    }
    nb = m;
    tag = srcTag;
    unitLengths(this);
}

void CForm::reverse() {
    for (int i = 0, j = nb - 1; i < j; i++, j--) {
        const CVector2 t = pt[i];
        pt[i] = pt[j];
        pt[j] = t;
    }
}

CForm* CForm::del(int i) {
    if (i < 0 || i >= nb || nb <= 1) return this;
    for (int k = i; k < nb - 1; k++) pt[k] = pt[k + 1];
    nb--;
    return this;
}

void CForm::optimize() {
    const float eps = SMALLF3;
    int i = 0;
    while (i < nb && nb >= 2) {
        const int n = nb;
        const CVector2 prev = pt[(i + n - 1) % n], cur = pt[i], next = pt[(i + 1) % n];
        float dx2 = next.x - cur.x, dy2 = next.y - cur.y;
        const float l2 = std::sqrt(dx2 * dx2 + dy2 * dy2);
        if (l2 < eps) {
            del(i);
            continue;
        }
        float dx1 = cur.x - prev.x, dy1 = cur.y - prev.y;
        const float l1 = std::sqrt(dx1 * dx1 + dy1 * dy1);
        // A point on its predecessor has no direction from it: it goes like a coincident one.
        if (l1 <= 0.0f) {
            del(i);
            continue;
        }
        // A point going straight on, or the tip of a spike folding back on itself, goes when it
        // lies within eps of the line through its predecessor and its successor: a corner turning
        // by a few degrees between long sides, or a thin wedge, is part of the outline (an angle
        // test of 8 degrees cut whole triangles and wedges off the booleans' results).
        const float cx = next.x - prev.x, cy = next.y - prev.y, chord = std::sqrt(cx * cx + cy * cy);
        const bool onLine = chord <= 0.0f || std::fabs(cx * dy1 - cy * dx1) / chord < eps;
        if (onLine) {
            del(i);
            continue;
        }
        i++;
    }
}

CForm* FORM_SCALE(CForm* f, float sx, float sy) {
    for (int i = 0; i < f->nb; i++) f->pt[i].Init(f->pt[i].x * sx, f->pt[i].y * sy);
    return f;
}

void FORM_ROTATE(CForm* f, float degrees) {
    const float a = degrees * 0.017453292f;
    const double c = std::cos((double)a), s = std::sin((double)a);
    for (int i = 0; i < f->nb; i++) {
        const double x = f->pt[i].x, y = f->pt[i].y;
        f->pt[i].Init((float)(c * x + s * y), (float)(c * y - s * x));
    }
}

void FormsDelGroup(int n) {
    if (!Formes.first) return;
    CElement<CLForm>* e = Formes.first;
    for (int i = 0; i < n && e; i++) e = e->next;
    if (!e) return;
    for (CElement<CForm>* f = e->data.List.first; f; f = f->next) {
        if (SelectedCF == &f->data) SelectedCF = nullptr;
        if (OldCF == &f->data) OldCF = nullptr;
    }
    Formes.DelEl(e);
}

// ---------------------------------------------------------------------------------------------
// The tree of an outline and the booleans.

namespace {

// How far from a line a point of coordinates of this size may lie and still be on it: the
// rounding of the coordinates and of the line's terms.
float onLineTolerance(float size) { return SMALLF * (1.0f + 0.1f * size); }

float sizeOf(float x1, float y1, float x2, float y2) {
    return std::max(std::max(std::fabs(x1), std::fabs(y1)), std::max(std::fabs(x2), std::fabs(y2)));
}

}  // namespace

void CBSP2D0::Build(CForm* form, float factor) {
    FreeNode(root);
    root = nullptr;
    std::vector<CSegment2D0> segments;
    const int n = form->nb;
    segments.reserve(n);
    for (int i = 0; i < n; i++) {
        const CVector2& p = form->pt[i];
        const CVector2& q = form->pt[(i + 1) % n];
        CSegment2D0 g = {p.x + form->pos.x, p.y + form->pos.y, q.x + form->pos.x, q.y + form->pos.y, 0.0f, 0.0f, 0.0f};
        float a = (g.y2 - g.y1) * factor, b = (g.x1 - g.x2) * factor;
        const float l = std::sqrt(a * a + b * b);
        // A side of no length gives no line: its normal stays zero and every point lies on it.
        if (l > 0.0f) {
            a /= l;
            b /= l;
        }
        g.nx = a;
        g.ny = b;
        g.dist = -(a * g.x1 + b * g.y1);
        segments.push_back(g);
    }
    // The first side of each list splits it. Taken in the outline's order the sides made a chain
    // as deep as the outline is long (most sides of a round outline lie behind each one), and
    // every piece of the other outline went down most of it: the sides go in an order of their
    // own, the same every time, which keeps the tree about log n deep.
    uint32_t r = 2463534242u;
    for (int i = n - 1; i > 0; i--) {
        r ^= r << 13;
        r ^= r >> 17;
        r ^= r << 5;
        std::swap(segments[i], segments[r % (uint32_t)(i + 1)]);
    }
    root = BuildNode(&segments, factor);
}

namespace {

CBSP2D0Node* leaf(uint8_t kind) {
    CBSP2D0Node* node = new CBSP2D0Node();
    node->kind = kind;
    return node;
}

}  // namespace

CBSP2D0Node* CBSP2D0::BuildNode(std::vector<CSegment2D0>* segments, float factor) {
    if (segments->empty()) return nullptr;
    // The splitter's line is the line of the side it is a piece of: a short piece's own ends
    // would turn it by their rounding.
    const CSegment2D0 s = segments->front();
    const float a = s.nx, b = s.ny, d = s.dist;
    CBSP2D0Node* node = new CBSP2D0Node();
    node->kind = 1;
    node->nx = a;
    node->ny = b;
    node->dist = d;
    std::vector<CSegment2D0> front, back;
    for (size_t e = 1; e < segments->size(); e++) {
        const CSegment2D0& g = (*segments)[e];
        const float d1 = a * g.x1 + b * g.y1 + d, d2 = a * g.x2 + b * g.y2 + d;
        // Sides are split wherever they cross the line, however near their end: a side put whole
        // on one side though its end lies a little beyond the line leaves the tree's cells there
        // without that end, and pieces of the other outline crossing them were kept or dropped
        // wrongly (a 'g' and an 'm' subtracted kept 55 of 1494 units; tolerance 0.01).
        const float eps = onLineTolerance(sizeOf(g.x1, g.y1, g.x2, g.y2));
        const int s1 = d1 > eps ? 1 : d1 < -eps ? -1 : 0, s2 = d2 > eps ? 1 : d2 < -eps ? -1 : 0;
        if (s1 == 0 && s2 == 0) {
            // On the line: running the same way it is this line already; running the other way
            // it bounds a thin spike (behind) or slit (in front) of the outline, on its side.
            if (g.nx * a + g.ny * b > 0.0f) continue;
            (d1 + d2 > 0.0f ? front : back).push_back(g);
        } else if (s1 + s2 > 0) {
            front.push_back(g);
        } else if (s1 + s2 < 0) {
            back.push_back(g);
        } else {
            const float t = d1 / (d1 - d2);
            const float ix = g.x1 + t * (g.x2 - g.x1), iy = g.y1 + t * (g.y2 - g.y1);
            const CSegment2D0 first = {g.x1, g.y1, ix, iy, g.nx, g.ny, g.dist}, second = {ix, iy, g.x2, g.y2, g.nx, g.ny, g.dist};
            (d1 > 0.0f ? front : back).push_back(first);
            (d1 > 0.0f ? back : front).push_back(second);
        }
    }
    node->front = front.empty() ? leaf(3) : BuildNode(&front, factor);
    node->back = back.empty() ? leaf(2) : BuildNode(&back, factor);
    return node;
}

void CBSP2D0::Apply(CBSP2D0Node* node, std::vector<CSegment2D0i>* segments) {
    if (!node || overflow) return;
    if (node->kind != 1) {
        std::vector<CSegment2D0i>& to = node->kind == 2 ? inside : outside;
        to.insert(to.end(), segments->begin(), segments->end());
        return;
    }
    const float a = node->nx, b = node->ny, d = node->dist;
    std::vector<CSegment2D0i> front, back;
    for (const CSegment2D0i& g : *segments) {
        const CVector2 P1 = pts[g.i1], P2 = pts[g.i2];
        const float e1 = a * P1.x + b * P1.y + d, e2 = a * P2.x + b * P2.y + d;
        // An end within the rounding of coordinates of its size lies on the line. A piece with
        // both ends there lies on a side of the tree's outline: which side it belongs to depends
        // on the operation and on whether it runs the way that side does (sameToFront,
        // oppositeToFront). A piece with one end there lies on the side of its other end (split
        // at that end, it went whole behind the line however far in front the rest lay).
        const float onLine = onLineTolerance(sizeOf(P1.x, P1.y, P2.x, P2.y));
        const int s1 = e1 > onLine ? 1 : e1 < -onLine ? -1 : 0, s2 = e2 > onLine ? 1 : e2 < -onLine ? -1 : 0;
        if (s1 == 0 && s2 == 0) {
            const bool same = b * (P1.x - P2.x) + a * (P2.y - P1.y) > 0.0f;
            ((same ? sameToFront : oppositeToFront) ? front : back).push_back(g);
        } else if (s1 + s2 > 0) {
            front.push_back(g);
        } else if (s1 + s2 < 0) {
            back.push_back(g);
        } else {
            if (npts >= FORM_WORK_POINTS) {
                overflow = true;
                return;
            }
            const float t = e1 / (e1 - e2);
            const int m = npts++;
            pts[m].Init(P1.x + t * (P2.x - P1.x), P1.y + t * (P2.y - P1.y));
            const CSegment2D0i first = {g.i1, m, 0}, second = {m, g.i2, 0};
            (e1 > 0 ? front : back).push_back(first);
            (e1 > 0 ? back : front).push_back(second);
        }
    }
    if (!front.empty()) Apply(node->front, &front);
    if (!back.empty()) Apply(node->back, &back);
}

void CBSP2D0::FreeNode(CBSP2D0Node* node) {
    if (!node) return;
    if (node->kind == 1) {
        FreeNode(node->front);
        FreeNode(node->back);
    }
    delete node;
}

void CSegmentsByStart::Index(int npoints) {
    start.assign(npoints + 2, 0);
    for (const CSegment2D0i& g : segments) start[g.i1 + 2]++;
    for (int p = 2; p < npoints + 2; p++) start[p] += start[p - 1];
    order.resize(segments.size());
    for (int e = 0; e < (int)segments.size(); e++) order[start[segments[e].i1 + 1]++] = e;
}

int GetNext(int index, CSegmentsByStart* segments) {
    // A segment not yet traced first: where more than one kept segment leaves a point (a
    // crossing welded with a corner, a side shared by both forms) the used one would turn the
    // trace back into the loop already traced.
    if (index < 0 || index + 1 >= (int)segments->start.size()) return -1;
    int used = -1;
    for (int o = segments->start[index]; o < segments->start[index + 1]; o++) {
        CSegment2D0i& g = segments->segments[segments->order[o]];
        if (g.used) {
            if (used < 0) used = g.i2;
            continue;
        }
        g.used = 1;
        return g.i2;
    }
    return used;
}

namespace {

// The booleans' scratch, made once and reused by every call.
struct FormBooleanScratch {
    std::vector<CVector2> points, points1, points2, tree;
    int npoints = 0, npoints1 = 0, npoints2 = 0;
    std::vector<CSegment2D0i> seg_in1, seg_in2;
    CSegmentsByStart lseg;
    bool overflow = false;
};

FormBooleanScratch& scratch() {
    static FormBooleanScratch s;
    if (s.points.empty()) {
        s.points.resize(FORM_WORK_POINTS);
        s.points1.resize(FORM_WORK_POINTS);
        s.points2.resize(FORM_WORK_POINTS);
        s.tree.resize(FORM_WORK_POINTS);
    }
    return s;
}

// Classifies the outline of `kept` against the tree of `other`; the pieces outside (or, with
// `insideReversed`, those inside, turned round) go to `into`, the points to `pointsOut`. Pieces
// on a side of `other` go outside when they run the same way as that side (`same`), or the
// other way (`opposite`).
void classify(CForm* other, CForm* kept, bool insideReversed, bool same, bool opposite, std::vector<CSegment2D0i>* into,
              std::vector<CVector2>* pointsOut, int* npointsOut) {
    FormBooleanScratch& s = scratch();
    CBSP2D0 tree;
    tree.sameToFront = same;
    tree.oppositeToFront = opposite;
    tree.pts = s.tree.data();
    const int n = kept->nb;
    for (int i = 0; i < n; i++) tree.pts[i].Init(kept->pt[i].x + kept->pos.x, kept->pt[i].y + kept->pos.y);
    tree.npts = n;
    std::vector<CSegment2D0i> sides(n);
    for (int i = 0; i < n; i++) sides[i] = {i, (i + 1) % n, 0};
    tree.Build(other, 1.0f);
    tree.Apply(tree.root, &sides);
    if (tree.overflow) s.overflow = true;
    if (insideReversed)
        for (const CSegment2D0i& g : tree.inside) into->push_back({g.i2, g.i1, 0});
    else
        for (const CSegment2D0i& g : tree.outside) into->push_back({g.i1, g.i2, 0});
    for (int i = 0; i < tree.npts; i++) (*pointsOut)[i] = tree.pts[i];
    *npointsOut = tree.npts;
}

// Where the points of the first outline lie, by squares of the welding's reach: each point of the
// second looks in the nine squares about its own.
class WeldGrid {
public:
    float cell = 0.0f;
    std::unordered_map<uint64_t, std::vector<int>> squares;

    static uint64_t key(int64_t x, int64_t y) { return ((uint64_t)(uint32_t)x << 32) | (uint32_t)y; }
    // A coordinate's square; one square for every coordinate that is not a number or beyond
    // 1e15 squares (no distance to them passes the reach).
    int64_t at(float v) const {
        const double q = std::floor((double)v / (double)cell);
        return q > -1e15 && q < 1e15 ? (int64_t)q : 0;
    }
};

void finish(CForm* f) {
    f->optimize();
    f->pos.Init(0.0f, 0.0f);
    for (int i = 0; i < f->nb; i++) f->len[i] = 1.0f;
}

}  // namespace

void Boolean(CForm* A, CForm* B) {
    FormBooleanScratch& s = scratch();
    s.seg_in1.clear();
    s.seg_in2.clear();
    s.lseg.segments.clear();
    s.overflow = false;
    Result.nb = 0;
    Result.pos.Init(0.0f, 0.0f);
    if (!A || !B || A->nb <= 0 || B->nb <= 0) return;
    // Sides the two outlines share are kept once: A's where both run the same way in a union,
    // A's where they run opposite ways in a subtraction; the others bound nothing.
    const bool unite = BOOLEAN_ADD != 0;
    classify(A, B, !unite, !unite, !unite, &s.seg_in2, &s.points2, &s.npoints2);
    if (!s.overflow) classify(B, A, false, unite, !unite, &s.seg_in1, &s.points1, &s.npoints1);
    std::vector<int> remap(s.npoints2 > 0 ? s.npoints2 : 1);
    if (!s.overflow) {
        for (int i = 0; i < s.npoints1; i++) s.points[i] = s.points1[i];
        s.npoints = s.npoints1;
        // A crossing is computed once on each outline; the two results differ by rounding,
        // more than SMALLF where the sides meet at a shallow angle or far from the origin, and
        // an unwelded pair stops the trace there. A point takes the last point of the first
        // outline closer than SMALLF, failing that the nearest (the first of equals) within ten
        // times that.
        const float reach = 10.0f * SMALLF;
        WeldGrid grid;
        grid.cell = reach;
        for (int k = 0; k < s.npoints1; k++) grid.squares[WeldGrid::key(grid.at(s.points1[k].x), grid.at(s.points1[k].y))].push_back(k);
        for (int i = 0; i < s.npoints2 && !s.overflow; i++) {
            const CVector2 p = s.points2[i];
            int j = -1, nearest = -1;
            float nearestDistance = reach;
            const int64_t cx = grid.at(p.x), cy = grid.at(p.y);
            for (int64_t x = cx - 1; x <= cx + 1; x++)
                for (int64_t y = cy - 1; y <= cy + 1; y++) {
                    const auto square = grid.squares.find(WeldGrid::key(x, y));
                    if (square == grid.squares.end()) continue;
                    for (int k : square->second) {
                        const float dx = s.points[k].x - p.x, dy = s.points[k].y - p.y;
                        const float d = std::sqrt(dx * dx + dy * dy);
                        if (d < SMALLF && k > j) j = k;
                        if (d < nearestDistance || (d == nearestDistance && nearest >= 0 && k < nearest)) {
                            nearestDistance = d;
                            nearest = k;
                        }
                    }
                }
            if (j < 0) j = nearest;
            if (j < 0) {
                if (s.npoints >= FORM_WORK_POINTS) {
                    s.overflow = true;
                    break;
                }
                j = s.npoints;
                s.points[s.npoints++] = p;
            }
            remap[i] = j;
        }
    }
    if (s.overflow) {
        s.seg_in1.clear();
        s.seg_in2.clear();
        return;
    }
    std::vector<CSegment2D0i>& lseg = s.lseg.segments;
    lseg = s.seg_in1;
    for (const CSegment2D0i& g : s.seg_in2) lseg.push_back({remap[g.i1], remap[g.i2], 0});
    s.lseg.Index(s.npoints);
    if (!lseg.empty()) {
        // The trace starts at the kept point farthest left (then lowest): it lies on the outer
        // outline of the result, where the first kept segment may lie on a hole's.
        int start = lseg.front().i1;
        for (const CSegment2D0i& g : lseg) {
            const CVector2& p = s.points[g.i1];
            const CVector2& q = s.points[start];
            if (p.x < q.x || (p.x == q.x && p.y < q.y)) start = g.i1;
        }
        Result.pt[0] = s.points[start];
        Result.nb = 1;
        // A crossing that the welding left as two points (their two computations differ by more
        // than its tolerance) ends the kept pieces at one and starts them at the other: a trace
        // that stops there goes on from the nearest untraced piece starting within SMALLF3.
        const auto across = [&](int from) {
            int best = -1;
            float bestDistance = SMALLF3;
            for (const CSegment2D0i& g : lseg) {
                if (g.used) continue;
                const float dx = s.points[g.i1].x - s.points[from].x, dy = s.points[g.i1].y - s.points[from].y;
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < bestDistance) bestDistance = d, best = g.i1;
            }
            return best;
        };
        int last = start;
        int v = GetNext(start, &s.lseg);
        while (Result.nb < FORM_MAX_POINTS) {
            if (v == -1) {
                const int next = across(last);
                v = next < 0 ? -1 : GetNext(next, &s.lseg);
            }
            if (v == -1 || v == start) break;
            Result.pt[Result.nb++] = s.points[v];
            last = v;
            v = GetNext(v, &s.lseg);
        }
    }
    finish(&Result);
    s.seg_in1.clear();
    s.seg_in2.clear();
    lseg.clear();
}

void Add(CForm* A, CForm* B) {
    int m = 0;
    for (CForm* f : {A, B})
        for (int i = 0; f && i < f->nb && m < FORM_MAX_POINTS; i++) Result.pt[m++] = f->pt[i];
    Result.nb = m;
    finish(&Result);
}
