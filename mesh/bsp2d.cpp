// 2D BSP of outline segments; the first segment of each list is the splitter (no balancing).
#include "mesh/bsp2d.h"

#include <cmath>

#include "mesh/figure.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

namespace {


// The parentheses after new zero the node, so a leaf has null children and a zero plane.
CBSP2DNode* leaf(unsigned char kind)
{
    CBSP2DNode* n = new CBSP2DNode();
    n->kind = kind;
    return n;
}

}  // namespace

// Joins each outline point to the next and the last back to the first. An empty outline leaves
// Root null, for which Inside answers false.
void CBSP2D::Build(CFigure* figure, CVertex* vertices, CVector& normal)
{
    Free();
    CList<CSegment> segs;
    CList<int>& L = figure->List;
    for (CElement<int>* e = L.first; e; e = e->next) {
        CElement<int>* nx = e->next ? e->next : L.first;
        CSegment s;
        s.a = vertices[e->data].Stok;
        s.b = vertices[nx->data].Stok;
        segs.Add(s);
    }
    // BuildNode reads N for every splitter, so it is set before the call.
    N = normal;
    Root = BuildNode(&segs);
    segs.Free();
}

// The outline must run so that its interior lies on the negative side of each segment. With N =
// (0, 0, 1), a segment from (0, 0, 0) to (0, 1, 0) gives n = (-1, 0, 0), so the interior is
// towards positive x. Each child list is shorter than its parent's, as the splitter drops out and
// a cut leaves one piece per side; that ends the recursion.
CBSP2DNode* CBSP2D::BuildNode(CList<CSegment>* segments)
{
    if (segments->count == 0) return nullptr;
    const float eps = SMALLF3;
    CSegment sp = segments->first->data;
    CVector n = vcross(N, vsub(sp.b, sp.a));
    float l = std::sqrt(vdot(n, n));
    // A segment of no length keeps n at zero; every other segment then goes to neg, and Inside
    // takes the same way.
    if (l > 0.0f) n = {n.x / l, n.y / l, n.z / l};
    CBSP2DNode* node = leaf(1);
    node->a = n.x;
    node->b = n.y;
    node->c = n.z;
    node->d = -vdot(n, sp.a);
    CList<CSegment> pos, neg;
    for (CElement<CSegment>* e = segments->first->next; e; e = e->next) {
        CVector p = e->data.a, q = e->data.b;
        float dp = vdot(n, p) + node->d, dq = vdot(n, q) + node->d;
        int k = (dp > eps) + (dq > eps);
        // No end in front: this also sends segments lying in the splitter's own plane to neg.
        if (k == 0) {
            neg.Add(e->data);
            continue;
        }
        // An end within eps of the plane counts as in front here, so a segment that only touches
        // the plane goes to pos uncut.
        if (dp <= eps && std::fabs(dp) < eps) k++;
        if (dq <= eps && std::fabs(dq) < eps) k++;
        if (k >= 2) {
            pos.Add(e->data);
            continue;
        }
        // The ends are on opposite sides, so the divisor is not zero: dp = 3 and dq = -1 give t =
        // 0.75.
        float t = dp / (dp - dq);
        CVector X = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
        CSegment s1{p, X}, s2{X, q};
        if (dp >= eps) {
            pos.Add(s1);
            neg.Add(s2);
        } else {
            neg.Add(s1);
            pos.Add(s2);
        }
    }
    node->pos = pos.count ? BuildNode(&pos) : leaf(3);
    node->neg = neg.count ? BuildNode(&neg) : leaf(2);
    return node;
}

// A point exactly on a plane goes to neg. The planes contain N, so moving p along N does not
// change the answer.
bool CBSP2D::Inside(CBSP2DNode* node, CVector& p)
{
    if (!node) return false;
    while (node->kind == 1)
        node = (node->a * p.x + node->b * p.y + node->c * p.z + node->d > 0.0f) ? node->pos : node->neg;
    return node->kind == 2;
}

void CBSP2D::Apply(CBSP2DNode* node, CList<CSegmenti>* segments)
{
    if (!node) return;
    if (node->kind != 1) {
        CList<CSegmenti>& out = node->kind == 2 ? InsideSegments : OutsideSegments;
        for (CElement<CSegmenti>* e = segments->first; e; e = e->next) out.Add(e->data);
        out.cached_index = -1;
        out.cached_node = nullptr;
        return;
    }
    const int n = (int)Points.size();
    CList<CSegmenti> pos, neg;
    for (CElement<CSegmenti>* e = segments->first; e; e = e->next) {
        const CSegmenti s = e->data;
        if (s.a < 0 || s.b < 0 || s.a >= n || s.b >= n) continue;
        const CVector p = Points[(size_t)s.a], q = Points[(size_t)s.b];
        const float dp = node->a * p.x + node->b * p.y + node->c * p.z + node->d;
        const float dq = node->a * q.x + node->b * q.y + node->c * q.z + node->d;
        // There is no tolerance here: an end on the plane counts as behind, so dp = 2, dq = 0 is
        // cut at t = 1.
        if (dp > 0.0f && dq > 0.0f) {
            pos.Add(s);
        } else if (!(dp > 0.0f) && !(dq > 0.0f)) {
            neg.Add(s);
        } else {
            const float t = dp / (dp - dq);
            Points.push_back(CVector{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t});
            const int x = (int)Points.size() - 1;
            // The piece on the first end's side goes with it.
            (dp > 0.0f ? pos : neg).Add(CSegmenti{s.a, x, s.value});
            (dp > 0.0f ? neg : pos).Add(CSegmenti{x, s.b, s.value});
        }
    }
    if (pos.count) Apply(node->pos, &pos);
    if (neg.count) Apply(node->neg, &neg);
}

void CBSP2D::FreeNode(CBSP2DNode* node)
{
    if (!node) return;
    if (node->kind == 1) {
        FreeNode(node->pos);
        FreeNode(node->neg);
    }
    delete node;
}

// Resetting Root lets Build and the destructor both call this. Points and the two segment lists
// are left as they are.
void CBSP2D::Free()
{
    FreeNode(Root);
    Root = nullptr;
}
