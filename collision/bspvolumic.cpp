#include "collision/bspvolumic.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vector>
#include <xmmintrin.h>

// Length by the processor's reciprocal square root estimate refined by one Newton-Raphson step,
// as the tree builder measures its candidate triangles (no square root, no division).
static inline float fastLength(float s)
{
    if (s == 0.0f) return 0.0f;
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(s)));
    return s * r * (1.5f - 0.5f * s * r * r);
}

void ReleaseObject(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

void CBSPVolumic::Build(CObject3D* obj, float a, float b)
{
    CList<CTriangles> groups;
    obj->Calculate();
    obj->SetF012();
    const int nf = obj->nFaces;
    CFace* F = obj->Faces;
    if (!Coplanar)
        for (int i = 0; i < nf; i++)
            if (F[i].Norm.Norme2() < 0.25f) F[i].tag = -1;

    // Seeds and their fills first; the members of each group are then gathered in one pass by
    // tag, which gives the same groups as scanning the faces after every fill (a fill only tags
    // faces whose tag is 0, so a face's group number never changes once given).
    // The faces are taken in the order of their centres (x, then y, then z), not of their
    // indices: the first face of a group is its plane and the tree splits by the groups in turn,
    // and each split is held to the splitting tolerance, so a tree built in index order cut the
    // same solid differently when its faces came in another order (a seam open or closed).
    std::vector<int> order((size_t)std::max(nf, 0));
    {
        std::vector<std::array<double, 3>> centre(order.size());
        for (int i = 0; i < nf; i++) {
            order[(size_t)i] = i;
            const CVector& p0 = obj->Vertices[F[i].v0].Calc;
            const CVector& p1 = obj->Vertices[F[i].v1].Calc;
            const CVector& p2 = obj->Vertices[F[i].v2].Calc;
            centre[(size_t)i] = {(double)p0.x + p1.x + p2.x, (double)p0.y + p1.y + p2.y, (double)p0.z + p1.z + p2.z};
        }
        std::sort(order.begin(), order.end(), [&](int u, int v) {
            const std::array<double, 3>&cu = centre[(size_t)u], &cv = centre[(size_t)v];
            return cu != cv ? cu < cv : u < v;
        });
    }
    std::vector<int> seeds;  // seeds[g - 1] = seed face of group g
    int start = 0;
    int g = 1;
    while (true) {
        int seed = -1;
        for (int k = start; k < nf; k++) {
            const int i = order[(size_t)k];
            if (F[i].tag != 0) continue;
            if (Coplanar && F[i].Norm.Norme2() < 0.25f) continue;
            seed = i;
            start = k;
            break;
        }
        if (seed < 0) break;
        if (Coplanar) obj->TagSetHCoplanarFaces(seed, seed, g);
        F[seed].tag = g;
        seeds.push_back(seed);
        g++;
    }
    const int nGroups = (int)seeds.size();
    std::vector<std::vector<int>> members(nGroups);
    if (Coplanar) {
        // The seed first: its corner places the group's plane.
        for (int k = 0; k < nGroups; k++) members[(size_t)k].push_back(seeds[(size_t)k]);
        for (int i : order)
            if (F[i].tag >= 1 && F[i].tag <= nGroups && i != seeds[(size_t)F[i].tag - 1]) members[(size_t)F[i].tag - 1].push_back(i);
        // The fill joins faces whose normals agree within SMALLF, which far from the seed can lie
        // well off the seed's plane; the tree cuts with that plane alone for the whole group, so
        // a face stays in it only when its corners lie within a tenth of the splitting tolerance
        // of the plane, and is otherwise a group of its own.
        const double near = 0.1 * (double)SMALLF * b;
        for (int k = 0; k < nGroups; k++) {
            const CFace& sf = F[seeds[k]];
            const CVector& n = sf.NormCalc;
            const CVector& p0 = obj->Vertices[sf.v0].Calc;
            const double d0 = -((double)n.x * p0.x + (double)n.y * p0.y + (double)n.z * p0.z);
            auto off = [&](int v) {
                const CVector& q = obj->Vertices[v].Calc;
                return std::fabs((double)n.x * q.x + (double)n.y * q.y + (double)n.z * q.z + d0) > near;
            };
            size_t kept = 0;
            for (size_t m = 0; m < members[k].size(); m++) {
                const int fi = members[k][m];
                const CFace& f = F[fi];
                if (fi != seeds[k] && (off(f.v0) || off(f.v1) || off(f.v2))) {
                    // A degenerate face, which the fill lets into any group, has no plane of its own.
                    if (f.Norm.Norme2() < 0.25f) continue;
                    seeds.push_back(fi);
                    members.push_back({fi});
                } else {
                    members[k][kept++] = fi;
                }
            }
            members[k].resize(kept);
        }
    } else {
        for (int k = 0; k < nGroups; k++) members[k].push_back(seeds[k]);
    }

    const float S2 = SMALLF2, S3 = SMALLF3;
    for (int k = 0; k < (int)members.size(); k++) {
        CTriangles* group = nullptr;
        for (int fi : members[k]) {
            const CFace& f = F[fi];
            const CVector& v0 = obj->Vertices[f.v0].Calc;
            const CVector& v1 = obj->Vertices[f.v1].Calc;
            const CVector& v2 = obj->Vertices[f.v2].Calc;
            CVector e1 = vsub(v0, v2), e2 = vsub(v1, v0), e3 = vsub(v2, v1);
            float l1 = fastLength(e1.Norme2()), l2 = fastLength(e2.Norme2()), l3 = fastLength(e3.Norme2());
            if (!(l1 > S2 && l2 > S2 && l3 > S2)) continue;
            CVector u1 = vscale(e1, 1.0f / l1), u2 = vscale(e2, 1.0f / l2), u3 = vscale(e3, 1.0f / l3);
            if (!(vdot(u3, u2) < 1.0f - S3 && vdot(u3, u1) < 1.0f - S3 && vdot(u2, u1) < 1.0f - S3)) continue;
            if (!group) {
                group = groups.InsertLast();
                group->N = vscale(F[seeds[k]].NormCalc, a);
                group->P.Init(0, 0, 0);
            }
            CTriangle t;
            t.p0 = v0;
            if (a >= 0.0f) {
                t.p1 = v2;
                t.p2 = v1;
            } else {
                t.p1 = v1;
                t.p2 = v2;
            }
            group->Triangles.Add(t);
        }
    }
    root = groups.count > 0 ? BuildNode(&groups, b) : nullptr;
}

void DecoupeTRIANGLE(float x, CTriangle* t, float a, float b, float c, float d, CList<CTriangle>* front,
                     CList<CTriangle>* back)
{
    // Plane tests in double precision: in single precision the rounding of a corner's distance
    // leaves sliver fragments on the wrong side, and one such fragment carries a whole plane
    // into the wrong subtree.
    const double T = (double)SMALLF * x;
    const CVector* C[3] = {&t->p0, &t->p1, &t->p2};
    double dist[3];
    int K = 0;
    for (int i = 0; i < 3; i++) {
        dist[i] = (double)a * C[i]->x + (double)b * C[i]->y + (double)c * C[i]->z + d;
        if (dist[i] > T) K++;
    }
    if (K == 3) {
        front->Add(*t);
        return;
    }
    if (K == 0) {
        back->Add(*t);
        return;
    }
    int L = 0;
    for (int i = 0; i < 3; i++)
        if ((K == 1) == (dist[i] > T)) {
            L = i;
            break;
        }
    int P = (L + 1) % 3, Q = (L + 2) % 3;
    double dL = dist[L], dP = dist[P], dQ = dist[Q];
    // Crossings from the corners' own plane values, kept on their edges (a threshold behind the
    // plane can leave both ends of an edge on one side of the plane itself).
    double s = std::min(1.0, std::max(0.0, dL / (dL - dP))), r = std::min(1.0, std::max(0.0, dL / (dL - dQ)));
    // A cut within three thousandths of the edges' length from the corners keeps the triangle
    // whole on the side of its larger part: the sliver it would leave at a corner has its corners
    // within the tolerance of the other planes through that corner, which then send it to either
    // side by its rounding. The sliver still goes to its own side too: there it carries the face's
    // plane, without which a cell on that side reaching the face would be bounded by the planes of
    // faces farther off and marked wrongly as far as they reach (the cactus's tree classed points a
    // third of its size from its surface wrongly).
    const double M = 3.0 * (double)SMALLF2;
    CList<CTriangle>* lSide = K == 1 ? front : back;
    CList<CTriangle>* pqSide = K == 1 ? back : front;
    const CVector &VL = *C[L], &VP = *C[P], &VQ = *C[Q];
    auto along = [](const CVector& u, const CVector& v, double k) {
        return vmake((float)(u.x + (v.x - (double)u.x) * k), (float)(u.y + (v.y - (double)u.y) * k),
                     (float)(u.z + (v.z - (double)u.z) * k));
    };
    // A sliver whose corners all lie within the tolerance of the plane lies in it and goes nowhere.
    const double band = std::fabs(T);
    CTriangle n;
    if ((s < M && r < M) || (s < M && 1.0 - r < M) || (1.0 - s < M && r < M)) {
        pqSide->Add(*t);
        if (std::fabs(dL) > band) {
            n.p0 = VL; n.p1 = along(VL, VP, s); n.p2 = along(VL, VQ, r);
            lSide->Add(n);
        }
        return;
    }
    if (1.0 - s < M && 1.0 - r < M) {
        lSide->Add(*t);
        if (std::max(std::fabs(dP), std::fabs(dQ)) > band) {
            const CVector A = along(VL, VP, s), B = along(VL, VQ, r);
            n.p0 = A; n.p1 = VP; n.p2 = VQ;
            pqSide->Add(n);
            n.p0 = A; n.p1 = VQ; n.p2 = B;
            pqSide->Add(n);
        }
        return;
    }
    CVector A = s < M ? VL : (s > 1.0 - M ? VP : along(VL, VP, s));
    CVector B = r < M ? VL : (r > 1.0 - M ? VQ : along(VL, VQ, r));
    n.p0 = VL; n.p1 = A; n.p2 = B;
    lSide->Add(n);
    n.p0 = A; n.p1 = VP; n.p2 = VQ;
    pqSide->Add(n);
    n.p0 = A; n.p1 = VQ; n.p2 = B;
    pqSide->Add(n);
}

// Signed distance of p to a node's plane, in double precision like every plane test of the tree.
double planeDistance(const CBSPNode* n, const CVector& p)
{
    return (double)n->a * p.x + (double)n->b * p.y + (double)n->c * p.z + n->d;
}

// Whether a piece lies in a node's plane as far as the splitting tolerance tells (every corner
// within it): the node's plane then stands for it, facing either way, as for the node's own
// group. Sent to the back instead, a piece that in truth crosses the plane by less than the
// tolerance (a face of a nearly flat side, a sliver at a corner) carries its own plane into the
// cell behind, where that plane, meeting the node's at a tiny angle, marks a wedge far from the
// piece inside or outside wrongly; which wedge depends on which of two such planes is met first.
// A piece facing against the node's plane did the same with the node's own plane turned over: the
// whole cell behind was marked as the far side of that one piece.
static bool liesInPlane(const CTriangle& t, const CBSPNode* n, double T)
{
    for (const CVector* q : {&t.p0, &t.p1, &t.p2})
        if (std::fabs(planeDistance(n, *q)) > T) return false;
    return true;
}

// Drops the pieces after `end` (from the list's start when null) that lie in the node's plane: a
// triangle crossing the plane by less than the tolerance near one of its edges leaves a sliver
// between that edge and the cut, within the tolerance of the plane, on the other side; carried
// there, the sliver's own plane, meeting the node's at the face's angle to it, marks the wedge
// between the two planes far from any face as the face's inside.
static void dropInPlane(CList<CTriangle>& pieces, CElement<CTriangle>* end, const CBSPNode* n, double T)
{
    for (CElement<CTriangle>* e = end ? end->next : pieces.first; e;) {
        CElement<CTriangle>* next = e->next;
        if (liesInPlane(e->data, n, T)) pieces.DelEl(e);
        e = next;
    }
}

static CBSPNode* newLeaf(int kind)
{
    CBSPNode* n = new CBSPNode();
    n->kind = kind;
    return n;
}

// Explicit work list rather than recursion: a tree of many non-convex groups is as deep as it
// has groups.
CBSPNode* CBSPVolumic::BuildNode(CList<CTriangles>* groups, float x)
{
    if (!groups || groups->count == 0) return nullptr;
    struct Job {
        CList<CTriangles>* list;
        bool owned;
        CBSPNode** slot;
    };
    CBSPNode* top = nullptr;
    std::vector<Job> jobs;
    jobs.push_back({groups, false, &top});
    CList<CTriangle> fp, bp;
    while (!jobs.empty()) {
        Job job = jobs.back();
        jobs.pop_back();
        CList<CTriangles>* list = job.list;
        CTriangles& G = list->first->data;
        CBSPNode* node = new CBSPNode();
        node->kind = 1;
        node->a = G.N.x;
        node->b = G.N.y;
        node->c = G.N.z;
        const CVector& c0 = G.Triangles.first->data.p0;
        node->d = -(G.N.x * c0.x + G.N.y * c0.y + G.N.z * c0.z);
        *job.slot = node;
        if (list->count == 1) {
            node->front = newLeaf(2);
            node->back = newLeaf(3);
        } else {
            CList<CTriangles>* front = new CList<CTriangles>();
            CList<CTriangles>* back = new CList<CTriangles>();
            const float T = SMALLF * x;
            const double inPlane = std::fabs((double)T);
            for (CElement<CTriangles>* e = list->first->next; e; e = e->next) {
                CTriangles& H = e->data;
                // A group wholly on one side goes there as it is (the splitter would copy every
                // triangle unchanged); a convex solid sends every group so at every level.
                if (job.owned) {
                    bool allFront = true, allBack = true;
                    for (CElement<CTriangle>* t = H.Triangles.first; t && (allFront || allBack); t = t->next) {
                        const CVector* C[3] = {&t->data.p0, &t->data.p1, &t->data.p2};
                        for (const CVector* q : C) {
                            bool above = planeDistance(node, *q) > (double)T;
                            if (above) allBack = false;
                            else allFront = false;
                        }
                        if (allBack && liesInPlane(t->data, node, inPlane)) allFront = allBack = false;
                    }
                    if (H.Triangles.count > 0 && (allFront || allBack)) {
                        CTriangles* h = (allBack ? back : front)->InsertLast();
                        h->N = H.N;
                        h->P = H.P;
                        h->flag = H.flag;
                        h->Triangles = std::move(H.Triangles);
                        continue;
                    }
                }
                for (CElement<CTriangle>* t = H.Triangles.first; t; t = t->next) {
                    if (liesInPlane(t->data, node, inPlane)) continue;
                    CElement<CTriangle>*const frontEnd = fp.last, *const backEnd = bp.last;
                    const int had = fp.count + bp.count;
                    DecoupeTRIANGLE(x, &t->data, node->a, node->b, node->c, node->d, &fp, &bp);
                    if (fp.count + bp.count > had + 1) {
                        dropInPlane(fp, frontEnd, node, inPlane);
                        dropInPlane(bp, backEnd, node, inPlane);
                    }
                }
                // The splitter snaps cuts next to a corner to it and keeps the
                // resulting flat piece; the tree does not.
                DropFlatPieces(&fp);
                DropFlatPieces(&bp);
                if (bp.count > 0) {
                    CTriangles* h = back->InsertLast();
                    h->N = H.N;
                    h->P = H.P;
                    h->flag = H.flag;
                    h->Triangles = std::move(bp);
                }
                if (fp.count > 0) {
                    CTriangles* h = front->InsertLast();
                    h->N = H.N;
                    h->P = H.P;
                    h->flag = H.flag;
                    h->Triangles = std::move(fp);
                }
                fp.Free();
                bp.Free();
            }
            if (front->count > 0) jobs.push_back({front, true, &node->front});
            else {
                node->front = newLeaf(2);
                delete front;
            }
            if (back->count > 0) jobs.push_back({back, true, &node->back});
            else {
                node->back = newLeaf(3);
                delete back;
            }
        }
        if (job.owned) delete list;
    }
    return top;
}

static const CBSPNode* walkPoint(const CBSPNode* n, const CVector& p)
{
    while (n && n->kind == 1) n = (planeDistance(n, p) > -(double)SMALLF) ? n->front : n->back;
    return n;
}

bool CBSPVolumic::Inside(CVector& p)
{
    if (!root) return false;
    const CBSPNode* leaf = walkPoint(root, p);
    return leaf && leaf->kind == 3;
}

bool CBSPVolumic::Outside(CVector& p)
{
    if (!root) return false;
    const CBSPNode* leaf = walkPoint(root, p);
    return leaf && leaf->kind != 3;
}

// Which side of a node's plane a piece lies on: its centre's, unless the centre lies within the
// tolerance of the plane while a corner does not. A piece the cut left there is a sliver between
// the plane and a corner just beyond it, wholly on that corner's side; taken by its centre and the
// tolerance, which lean one way in one half of a boolean and the other way in the other, the sliver
// was dropped by both halves and left a hole in the seam. Only a piece whose corners all lie within
// the tolerance (one lying in the plane) goes by the tolerance's side.
static bool pieceAhead(const CBSPNode* n, const CVector& centre, const CVector* const corners[3], double T)
{
    const double dc = planeDistance(n, centre);
    const double band = std::fabs(T);
    if (!(std::fabs(dc) <= band)) return dc > T;
    double far = 0.0;
    for (int k = 0; k < 3; k++) {
        const double d = planeDistance(n, *corners[k]);
        if (std::fabs(d) > std::fabs(far)) far = d;
    }
    return std::fabs(far) > band ? far > 0.0 : dc > T;
}

bool CBSPVolumic::FaceInside(CBSPNode* node, CFace* f, float x)
{
    if (node == root) {
        CVector s = vadd(vadd(f->vp[0]->Calc, f->vp[1]->Calc), f->vp[2]->Calc);
        FaceCentre = vscale(s, 0.33333334f);
    }
    const CVector* const corners[3] = {&f->vp[0]->Calc, &f->vp[1]->Calc, &f->vp[2]->Calc};
    const double T = (double)(SMALLF * x);
    const CBSPNode* n = node;
    while (n && n->kind == 1) n = pieceAhead(n, FaceCentre, corners, T) ? n->front : n->back;
    return n && n->kind == 3;
}

// A face walked alone waits on each node's plane test before it reads the next node; a tree of
// a dense convex solid is a chain as deep as its faces, walked to its end by every piece inside
// it (half the time of a box cut by such a mesh). Walked together, the pieces' tests at a node
// do not wait on each other.
void CBSPVolumic::PiecesInside(const CVertex* vertices, const int* corners, int n, float x, std::vector<char>& inside) const
{
    inside.assign(n > 0 ? (size_t)n : 0, 0);
    if (!root || n <= 0) return;
    const double T = (double)(SMALLF * x);
    // The centres with their numbers, moved between two buffers: a node's range in one is split
    // into the same range of the other, those in front from its start and those behind from its
    // end (the ranges of a node's children are its own range's, so no job writes over another's).
    struct Point {
        CVector p;
        int i;
    };
    std::vector<Point> buffers[2] = {std::vector<Point>((size_t)n), std::vector<Point>((size_t)n)};
    for (int i = 0; i < n; i++) {
        const int* c = corners + 3 * (size_t)i;
        buffers[0][(size_t)i] = {vscale(vadd(vadd(vertices[c[0]].Calc, vertices[c[1]].Calc), vertices[c[2]].Calc), 0.33333334f), i};
    }
    struct Job {
        const CBSPNode* node;
        int begin, end, in;
    };
    std::vector<Job> jobs;
    jobs.push_back({root, 0, n, 0});
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        const CBSPNode* node = job.node;
        const Point* from = buffers[job.in].data();
        if (!node) continue;
        if (node->kind != 1) {
            if (node->kind == 3)
                for (int k = job.begin; k < job.end; k++) inside[(size_t)from[k].i] = 1;
            continue;
        }
        Point* to = buffers[job.in ^ 1].data();
        int front = job.begin, back = job.end;
        for (int k = job.begin; k < job.end; k++) {
            const int* c = corners + 3 * (size_t)from[k].i;
            const CVector* const piece[3] = {&vertices[c[0]].Calc, &vertices[c[1]].Calc, &vertices[c[2]].Calc};
            const bool ahead = pieceAhead(node, from[k].p, piece, T);
            to[ahead ? front++ : --back] = from[k];
        }
        if (front > job.begin) jobs.push_back({node->front, job.begin, front, job.in ^ 1});
        if (job.end > front) jobs.push_back({node->back, front, job.end, job.in ^ 1});
    }
}

void CBSPVolumic::ListePlans(CBSPNode* node)
{
    std::vector<CBSPNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        CBSPNode* n = stack.back();
        stack.pop_back();
        if (n->kind != 1) continue;
        bool dup = false;
        for (CElement<CPlane>* e = Plans.first; e && !dup; e = e->next) {
            const CPlane& q = e->data;
            float dot = n->a * q.a + n->b * q.b + n->c * q.c;
            if ((dot > 1.0f - SMALLF && f_abs(n->d - q.d) < SMALLF) ||
                (dot < -1.0f + SMALLF && f_abs(q.d + n->d) < SMALLF))
                dup = true;
        }
        if (!dup) {
            CPlane p;
            p.Init(n->a, n->b, n->c, n->d);
            p.Normalise();
            Plans.Add(p);
        }
        if (n->back) stack.push_back(n->back);
        if (n->front) stack.push_back(n->front);
    }
}

void CBSPVolumic::FreeNode(CBSPNode* node)
{
    std::vector<CBSPNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        CBSPNode* n = stack.back();
        stack.pop_back();
        if (n->front) stack.push_back(n->front);
        if (n->back) stack.push_back(n->back);
        delete n;
    }
}

void CBSPVolumic::Free()
{
    Plans.Free();
    FreeNode(root);
    root = nullptr;
}
