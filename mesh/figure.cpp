// Outline operations: copying, splicing a hole, orientation and containment, convex reduction
// and the simplification passes that drop needless points.
#include "mesh/figure.h"

#include <cmath>
#include <vector>

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "mesh/triangularisation.h"
#include "mesh/bsp2d.h"

float COEF_MUL_OPTIMIZEFROM_LOCAL = 1.0f;

namespace {

inline float vlen(const CVector& a) { return std::sqrt(vdot(a, a)); }

// Lengths of the two edges at a point and the cosine of the angle between them.
struct Corner {
    float Lp, Ln, cos;
};

// The cosine nears -1 where the outline runs straight on and 1 where it doubles back, as both
// edges point away from cur. An edge of length 0 has no angle and counts as doubling back.
Corner corner(const CVector& prev, const CVector& cur, const CVector& next)
{
    CVector a = vsub(prev, cur), b = vsub(next, cur);
    Corner c;
    c.Lp = vlen(a);
    c.Ln = vlen(b);
    float l = c.Lp * c.Ln;
    c.cos = l > 0.0f ? vdot(a, b) / l : 1.0f;
    return c;
}

}  // namespace

// Frees before it reads, so src must be another figure. BridgeOuter and BridgeHole keep their old
// values.
void CFigure::Copy(CFigure* src)
{
    Free();
    Extra = src->Extra;
    for (int* p = src->List.GetFirst(); p; p = src->List.GetNext()) List.Add(*p);
}

// Each index goes in front of those before it, which reverses the outline's direction; Extra is
// not taken over.
void CFigure::InvCopy(CFigure* src)
{
    Free();
    for (CElement<int>* e = src->List.first; e; e = e->next) List.InsertFirst(e->data);
}

CElement<int>* CFigure::Add(int pos, CFigure* hole, int start)
{
    if (hole->List.count <= 0) return nullptr;  // an empty hole has no point to splice
    int* bp = List.Get(pos);
    if (!bp) return nullptr;
    int b = *bp;
    // Get leaves the node of the position in the index cache.
    List.current = List.cached_node;
    int n = hole->List.count;
    std::vector<int> h;
    h.reserve(n);
    for (CElement<int>* e = hole->List.first; e; e = e->next) h.push_back(e->data);
    if (start < 0) start = 0;
    if (start >= n) start = n - 1;
    CElement<int>* last = nullptr;
    // The hole's entry point and b each end up in the outline twice, so that it walks to the hole,
    // round it and back over the same bridge. Outline A B C with pos 1, hole x y z and start 1
    // becomes A B y z x y B C.
    for (int i = start; i < n; i++) last = List.InsertCurrent(h[i]);
    for (int i = 0; i <= start; i++) last = List.InsertCurrent(h[i]);
    last = List.InsertCurrent(b);
    return last;
}

// Tests the points of other against this outline, not the reverse: one point inside gives 0, none
// gives 1.
int CFigure::Disjoint(CVertex* vertices, CVector normal, CFigure* other)
{
    CBSP2D bsp;
    bsp.Build(this, vertices, normal);
    int inside = 0;
    for (int* p = other->List.GetFirst(); p; p = other->List.GetNext())
        if (bsp.Inside(bsp.Root, vertices[*p].Stok)) inside = 1;
    bsp.Free();
    return inside ? 0 : 1;
}

// Works on a copy because ConvexHull deletes points. The turn at the first point left gives the
// direction: the square (0,0), (1,0), (1,1), (0,1) with normal +z has s = 1, so sign 1 gives true
// and -1 false. Fewer than three points give false for either sign.
bool CFigure::Sens(int sign, CVertex* vertices, CVector normal)
{
    CFigure tmp;
    for (CElement<int>* e = List.first; e; e = e->next) tmp.List.Add(e->data);
    tmp.ConvexHull(vertices, normal);
    int n = tmp.List.count;
    if (n < 3) return false;
    CVector A = vertices[*tmp.List.Get(n - 1)].Stok;
    CVector B = vertices[*tmp.List.Get(0)].Stok;
    CVector C = vertices[*tmp.List.Get(1)].Stok;
    float s = vdot(vcross(vsub(B, A), vsub(C, B)), normal);
    return (float)sign * s > 0.0f;
}

int CFigure::ConvexHull(CVertex* vertices, CVector normal)
{
    int i = 0;
    while (i < List.count) {
        int n = List.count;
        int a = *List.Get(i);
        int b = *List.Get((i + 1) % n);
        // After a deletion i stays, so the point that moved into its place is tested next; edges
        // already passed are not tested again.
        if (TRIANGULARISATION_PlanSecant2(vertices, this, normal, a, b)) List.Del(i);
        else i++;
    }
    return List.count;
}

void CFigure::optimizePass(CVertex* V, bool preserve, const unsigned char* keep)
{
    if (List.count < 3) return;
    const float t = SMALLF * COEF_MUL_OPTIMIZEFROM_LOCAL;
    const float c = 1.0f - SMALLF * COEF_MUL_OPTIMIZEFROM;
    int i = 0;
    while (i < List.count) {
        List.Get(i);
        CElement<int>* e = List.cached_node;
        CElement<int>* pe = e->prev ? e->prev : List.last;
        CElement<int>* ne = e->next ? e->next : List.first;
        if (preserve) {
            int tp = V[pe->data].tag2, tc = V[e->data].tag2, tn = V[ne->data].tag2;
            bool same = (tp == 1 && tc == 1 && tn == 1) || (tp == 0 && tc == 0 && tn == 0);
            if (!same) {
                i++;
                continue;
            }
        }
        Corner k = corner(V[pe->data].Stok, V[e->data].Stok, V[ne->data].Stok);
        // A keep of 1 shields a point from the angle test alone, 2 from this one too.
        if (k.Ln < t && !(keep && keep[e->data] == 2)) {
            List.DelEl(e);
        } else if (k.Lp <= t) {
            // The short edge behind is the previous point's Ln and is judged there; an angle taken
            // from so short an edge says little.
            i++;
        } else if (std::fabs(k.cos) > c && !(keep && keep[e->data])) {
            List.DelEl(e);
        } else {
            i++;
        }
    }
}

void CFigure::OptimizeFrom(CVertex* vertices, const unsigned char* keep) { optimizePass(vertices, false, keep); }

bool CFigure::KeepsEveryCorner(const CVector& a, const CVector& b, const CVector& c)
{
    // The tests of optimizePass at each corner with its first neighbours (no point dropped, so
    // every corner sees them); a corner stays when neither drop applies, keep or not.
    const float t = SMALLF * COEF_MUL_OPTIMIZEFROM_LOCAL;
    // Tolerances and comparisons must stay those of optimizePass, or a triangle could pass as
    // unchanged that OptimizeFrom would cut.
    const float tc = 1.0f - SMALLF * COEF_MUL_OPTIMIZEFROM;
    const CVector* p[3] = {&a, &b, &c};
    for (int i = 0; i < 3; i++) {
        const Corner k = corner(*p[(i + 2) % 3], *p[i], *p[(i + 1) % 3]);
        if (k.Ln < t) return false;
        if (!(k.Lp <= t) && std::fabs(k.cos) > tc) return false;
    }
    return true;
}

void CFigure::OptimizeFromPreserve(CVertex* vertices, const unsigned char* keep)
{
    optimizePass(vertices, true, keep);
}

void CFigure::preOptimizeFrom(CVertex* V)
{
    if (List.count == 0) return;
    const float s = SMALLF;
    int i = 0;
    while (i < List.count) {
        int n = List.count;
        CVector d = vsub(V[*List.Get((i + 1) % n)].Stok, V[*List.Get(i)].Stok);
        if (vdot(d, d) < s * s) List.Del(i);
        else i++;
    }
    // Points that all coincide are dropped down to the last, which is its own next at distance 0.
    if (List.count == 0) return;
    i = 0;
    while (i < List.count) {
        int n = List.count;
        CVector prev = V[*List.Get((i + n - 1) % n)].Stok;
        CVector next = V[*List.Get((i + 1) % n)].Stok;
        CVector cur = V[*List.Get(i)].Stok;
        Corner k = corner(prev, cur, next);
        // The angle tolerance shrinks as the edges grow, since the same bend strays farther on
        // long ones: a length sum of 4 gives s / 4, while a sum of 0.5 is capped at s.
        float m = 1.0f / (k.Lp + k.Ln);
        if (m > 1.0f) m = 1.0f;
        if (k.Ln < s || std::fabs(k.cos) > 1.0f - s * m) List.Del(i);
        else i++;
    }
}

void CFigure::OptimizeHugeFrom(CVertex* V)
{
    if (List.count == 0) return;
    const float s2 = SMALLF2, s3 = SMALLF3;
    int i = 0;
    while (i < List.count) {
        int n = List.count;
        CVector prev = V[*List.Get((i + n - 1) % n)].Stok;
        CVector next = V[*List.Get((i + 1) % n)].Stok;
        CVector cur = V[*List.Get(i)].Stok;
        Corner k = corner(prev, cur, next);
        float g = s3 / (k.Lp + k.Ln);
        // A point that doubles back goes by its angle alone; one on a straight run goes by angle
        // only if its neighbours are also closer than s2, so straight runs of long edges keep
        // their points.
        if (k.Ln < s2 || k.cos > 1.0f - g || (k.cos < g - 1.0f && vlen(vsub(prev, next)) < s2))
            List.Del(i);
        else
            i++;
    }
}
