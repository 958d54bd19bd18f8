// Solid trees of simple volumes made from a few faces: prisms and pyramids over a face or a quad,
// the cone of a tagged region or of outlines from a point, and the tree of every face plane.
#include "collision/bspvolumic.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Kind 2 marks the space in front of a plane, outside the solid, and kind 3 the space behind it,
// inside; split nodes have kind 1.
static CBSPNode* leaf(int kind)
{
    CBSPNode* n = new CBSPNode();
    n->kind = kind;
    return n;
}

// Unit vector by the reciprocal square root estimate with one Newton-Raphson step; a zero vector
// stays zero instead of becoming not-a-number.
static CVector fastUnit(const CVector& v)
{
    float s = vdot(v, v);
    if (!(s > 0.0f)) return vmake(0, 0, 0);
    int32_t i;
    std::memcpy(&i, &s, sizeof i);
    i = 0x5F3759DF - (i >> 1);
    float r;
    std::memcpy(&r, &i, sizeof r);
    r = r * (1.5f - 0.5f * s * r * r);
    return vscale(v, r);
}

// One split node per edge of the closed outline pts[0..n-1], each node's back being the next;
// inside means behind every plane.
CBSPNode* CBSPVolumic::chain(const CVector* pts, int n, const CVector& normal, bool pyramid, const CVector& c)
{
    CBSPNode* first = nullptr;
    CBSPNode** slot = &first;
    for (int k = 0; k < n; k++) {
        const CVector& A = pts[k];
        const CVector& B = pts[(k + 1) % n];
        CVector nrm;
        float d;
        if (pyramid) {
            nrm = vcross(vsub(B, c), vsub(A, c));
            nrm.Normalise();
            d = -vdot(nrm, c);
        } else {
            // With normal (0, 0, 1), A (0, 0, 0) and B (0, 1, 0) this gives (-1, 0, 0): points
            // with positive x lie behind, so outlines run clockwise seen from the tip of the
            // normal.
            nrm = vcross(normal, vsub(B, A));
            nrm.Normalise();
            d = -vdot(nrm, A);
        }
        CBSPNode* node = new CBSPNode();
        node->kind = 1;
        node->a = nrm.x;
        node->b = nrm.y;
        node->c = nrm.z;
        node->d = d;
        node->front = leaf(2);
        *slot = node;
        slot = &node->back;
    }
    *slot = leaf(3);
    return first;
}

void CBSPVolumic::BuildVolumeFaceNormal(CObject3D* obj, int face, float, float)
{
    const CFace& f = obj->Faces[face];
    CVector p[3] = {obj->Vertices[f.v0].Calc, obj->Vertices[f.v1].Calc, obj->Vertices[f.v2].Calc};
    root = chain(p, 3, f.NormCalc, false, p[0]);
}

void CBSPVolumic::BuildVolumeQuadNormal(CVector& n, CVector& p0, CVector& p1, CVector& p2, CVector& p3, float, float)
{
    CVector p[4] = {p0, p1, p2, p3};
    root = chain(p, 4, n, false, p0);
}

void CBSPVolumic::BuildVolumeFace(CObject3D* obj, int face, float, float, CVector c)
{
    const CFace& f = obj->Faces[face];
    CVector p[3] = {obj->Vertices[f.v0].Calc, obj->Vertices[f.v1].Calc, obj->Vertices[f.v2].Calc};
    root = chain(p, 3, f.NormCalc, true, c);
}

// Turns each edge listed from the faces tagged `tag` into its own plane through c. The sign of a
// decides which side of those planes is the front, and b goes on to BuildNode unchanged. With no
// tagged face root becomes null.
void CBSPVolumic::BuildVolume(CObject3D* obj, int, float a, float b, CVector c, int tag)
{
    int n = 0;
    for (int i = 0; i < obj->nFaces; i++)
        if (obj->Faces[i].tag == tag) n++;
    EdgeListD edges;
    edges.Init(3 * n > 0 ? 3 * n : 1);
    for (int i = 0; i < obj->nFaces; i++) {
        const CFace& f = obj->Faces[i];
        if (f.tag != tag) continue;
        edges.AddEdge(f.v0, f.v1);
        edges.AddEdge(f.v1, f.v2);
        edges.AddEdge(f.v2, f.v0);
    }
    CList<CTriangles> groups;
    for (int k = 0; k < edges.nList; k++) {
        const CVector& A = obj->Vertices[edges.List[k].a].Calc;
        const CVector& B = obj->Vertices[edges.List[k].b].Calc;
        CTriangles* g = groups.InsertLast();
        CVector nrm = vcross(vsub(A, c), vsub(B, c));
        nrm.Normalise();
        g->N = vscale(nrm, a);
        g->P = c;
        // Only the outer half of the triangle c, A, B goes in, as two triangles: with c at the
        // origin, A (2, 0, 0) and B (0, 2, 0) the midpoints are (1, 0, 0) and (0, 1, 0).
        CVector cA = vscale(vadd(c, A), 0.5f), cB = vscale(vadd(c, B), 0.5f);
        CTriangle t;
        t.p0 = cA;
        t.p1 = cB;
        t.p2 = B;
        g->Triangles.Add(t);
        t.p0 = cA;
        t.p1 = B;
        t.p2 = A;
        g->Triangles.Add(t);
    }
    root = groups.count > 0 ? BuildNode(&groups, b) : nullptr;
    edges.Free();
}

// Gives each group of faces one plane, taken from its seed face. It overwrites every face's tag,
// which holds the group number afterwards. Positions and normals come from Stok and Norm, not from
// Calc and NormCalc as in the functions above, so the tree lies in the object's Stok coordinates.
void CBSPVolumic::BuildObjectVolume(CObject3D* obj, float a, float b)
{
    for (int i = 0; i < obj->nFaces; i++) obj->Faces[i].tag = 0;
    CList<CTriangles> groups;
    int g = 1;
    int start = 0;
    while (true) {
        int seed = -1;
        for (int i = start; i < obj->nFaces; i++)
            if (obj->Faces[i].tag == 0) {
                seed = i;
                break;
            }
        if (seed < 0) break;
        start = seed;
        obj->TagCoplanarOnlyFaces(seed, g);
        // Marks the seed whatever the call above did, so every round uses up a face and the loop
        // ends.
        obj->Faces[seed].tag = g;
        CTriangles* grp = groups.InsertLast();
        grp->N = vscale(obj->Faces[seed].Norm, a);
        grp->P = obj->Vertices[obj->Faces[seed].v0].Stok;
        for (int i = 0; i < obj->nFaces; i++) {
            const CFace& f = obj->Faces[i];
            if (f.tag != g) continue;
            CTriangle t;
            t.p0 = obj->Vertices[f.v0].Stok;
            t.p1 = obj->Vertices[f.v1].Stok;
            t.p2 = obj->Vertices[f.v2].Stok;
            grp->Triangles.Add(t);
        }
        g++;
    }
    root = groups.count > 0 ? BuildNode(&groups, b) : nullptr;
}

// Labels name a depth and a side: a cut at depth 0 gives 2 to the back and 3 to the front, which
// depth 1 finds with side 0 and 1. Side -1 takes any label but the negative one of a used
// splitter.
bool maskequiv(int side, int depth, int label) { return label >= 0 && (side == -1 || label == side + 2 * depth); }

// Sorts one triangle against the plane by labelling it, or cuts it in three when it truly crosses.
// For a cut, arr needs room for two entries from *count on; t may itself lie in arr before that
// point.
void DecoupeTRIANGLE_array(float x, CTriangle2* t, float a, float b, float c, float d, CTriangle2* arr, int* count,
                           int depth, int* back, int* front)
{
    const float T = SMALLF * x;
    const CVector* C[3] = {&t->p0, &t->p1, &t->p2};
    float dist[3];
    int K = 0;
    for (int i = 0; i < 3; i++) {
        dist[i] = a * C[i]->x + b * C[i]->y + c * C[i]->z + d;
        // Corners within T of the plane count as behind, so a coplanar triangle goes to the back.
        if (dist[i] > T) K++;
    }
    const int frontLabel = 2 * depth + 3, backLabel = 2 * depth + 2;
    if (K == 3 || K == 0) {
        t->label = K == 3 ? frontLabel : backLabel;
        (K == 3 ? *front : *back) += 1;
        return;
    }
    int L = 0;
    // Finds the corner alone on its side: the one in front when K is 1, the one behind when K is
    // 2.
    for (int i = 0; i < 3; i++)
        if ((K == 1) == (dist[i] > T)) {
            L = i;
            break;
        }
    int P = (L + 1) % 3, Q = (L + 2) % 3;
    float dL = dist[L];
    // Solves for the zero along the edge from L: plane values 3 and -1 give 3 / 4. Equal values
    // have no crossing and get -1, which the tests below treat as lying at L.
    float s = (dist[P] - dL) != 0.0f ? -dL / (dist[P] - dL) : -1.0f;
    float r = (dist[Q] - dL) != 0.0f ? -dL / (dist[Q] - dL) : -1.0f;
    const float S = SMALLF3;
    const bool lFront = K == 1;
    const int lLabel = lFront ? frontLabel : backLabel, oLabel = lFront ? backLabel : frontLabel;
    int* lCount = lFront ? front : back;
    int* oCount = lFront ? back : front;
    // Both crossings at L would leave only a sliver there, so the triangle goes whole to the side
    // of the other two corners; the next test does the reverse.
    if (s < S && r < S) {
        t->label = oLabel;
        *oCount += 1;
        return;
    }
    if (1.0f - s < S && 1.0f - r < S) {
        t->label = lLabel;
        *lCount += 1;
        return;
    }
    // Crossings from the corners' own plane values, kept on their edges.
    s = std::min(1.0f, std::max(0.0f, s));
    r = std::min(1.0f, std::max(0.0f, r));
    // Copies, because C points into t, whose corners are rewritten below.
    CVector VL = *C[L], VP = *C[P], VQ = *C[Q];
    CVector A = vadd(VL, vscale(vsub(VP, VL), s));
    CVector B = vadd(VL, vscale(vsub(VQ, VL), r));
    CVector N = t->N;
    // t keeps the corner piece, and the remaining quad A, VP, VQ, B is appended as two triangles
    // in the same winding, so N holds for all three.
    t->p0 = VL;
    t->p1 = A;
    t->p2 = B;
    t->label = lLabel;
    CTriangle2& n1 = arr[*count];
    n1.p0 = A;
    n1.p1 = VP;
    n1.p2 = VQ;
    n1.N = N;
    n1.label = oLabel;
    CTriangle2& n2 = arr[*count + 1];
    n2.p0 = A;
    n2.p1 = VQ;
    n2.p2 = B;
    n2.N = N;
    n2.label = oLabel;
    *count += 2;
    *lCount += 1;
    *oCount += 2;
}

namespace {

// The triangle table of one BuildGroupVolume call: at most this many entries, splits included.
const int kGroupTriangles = 512;

struct Node2Job {
    int depth, side;
    CBSPNode** slot;
};

}  // namespace

// Builds from the array with an explicit work list. The array holds `capacity` entries; a split
// that would not fit stops the build (result null) rather than write past the table.
static CBSPNode* buildNode2(CTriangle2* arr, int& count, int capacity, float x, int depth0, int side0, bool& overflow)
{
    CBSPNode* top = nullptr;
    std::vector<Node2Job> jobs;
    jobs.push_back({depth0, side0, &top});
    std::vector<CBSPNode*> made;
    while (!jobs.empty()) {
        // Taking the newest job first is required: cousins at one depth share the same labels, and
        // they stay apart only because the back subtree is finished, its triangles all at -1,
        // before the waiting front job starts.
        Node2Job job = jobs.back();
        jobs.pop_back();
        if (count <= 0) continue;
        int splitter = -1, m = 0;
        // Listed before any cut, since cuts append entries that already carry the children's
        // labels.
        std::vector<int> members;
        for (int i = 0; i < count; i++)
            if (maskequiv(job.side, job.depth, arr[i].label)) {
                if (splitter < 0) splitter = i;
                members.push_back(i);
                m++;
            }
        if (m == 0) continue;
        arr[splitter].label = -1;
        CTriangle2& sp = arr[splitter];
        CBSPNode* node = new CBSPNode();
        node->kind = 1;
        node->a = sp.N.x;
        node->b = sp.N.y;
        node->c = sp.N.z;
        node->d = -(sp.N.x * sp.p0.x + sp.N.y * sp.p0.y + sp.N.z * sp.p0.z);
        *job.slot = node;
        if (m == 1) {
            node->front = leaf(2);
            node->back = leaf(3);
            continue;
        }
        int backCount = 0, frontCount = 0;
        for (int i : members) {
            if (i == splitter) continue;
            // With capacity 512 a count of 510 still fits a cut, in entries 510 and 511; from 511
            // on the trial decides.
            if (count + 2 > capacity) {
                // Full table: only a triangle that the plane splits needs the two new entries.
                CTriangle2 trial = arr[i], spare[2];
                int added = 0, b = 0, f = 0;
                DecoupeTRIANGLE_array(x, &trial, node->a, node->b, node->c, node->d, spare, &added, job.depth, &b, &f);
                if (added > 0) {
                    overflow = true;
                    break;
                }
            }
            DecoupeTRIANGLE_array(x, &arr[i], node->a, node->b, node->c, node->d, arr, &count, job.depth, &backCount,
                                  &frontCount);
        }
        if (overflow) {
            // Leaves keep the partial tree well formed so that it can be released.
            node->front = leaf(2);
            node->back = leaf(3);
            break;
        }
        // Children are labelled for depth + 1 with side 1 front, 0 back.
        if (frontCount > 0) jobs.push_back({job.depth + 1, 1, &node->front});
        else node->front = leaf(2);
        if (backCount > 0) jobs.push_back({job.depth + 1, 0, &node->back});
        else node->back = leaf(3);
    }
    // Slots of jobs left undone after an overflow get leaves too.
    for (const Node2Job& j : jobs) *j.slot = leaf(j.side == 1 ? 2 : 3);
    return top;
}

CBSPNode* CBSPVolumic::BuildNode2(CTriangle2* arr, int count, float x, int depth, int side)
{
    bool overflow = false;
    int n = count;
    // The caller's array is a triangle table of kGroupTriangles entries, as BuildGroupVolume's.
    CBSPNode* r = buildNode2(arr, n, kGroupTriangles, x, depth, side, overflow);
    if (overflow) {
        FreeNode(r);
        return nullptr;
    }
    return r;
}

// Leaves root null and returns false on a bad vertex index or a full table; a missing group or
// empty outlines return true, also with root null.
bool CBSPVolumic::BuildGroupVolume(CObject3D* obj, CFigureGroup* group, float a, float x, CVector c)
{
    // Per call, not shared: the boolean and modelling tools run on several worker threads.
    std::vector<CTriangle2> tri(kGroupTriangles);
    int n = 0;
    root = nullptr;
    if (!group || !group->Figures) return true;
    for (CElement<CFigure>* fe = group->Figures->first; fe; fe = fe->next) {
        CList<int>& L = fe->data.List;
        std::vector<int> pts;
        for (CElement<int>* e = L.first; e; e = e->next) pts.push_back(e->data);
        int k = (int)pts.size();
        if (n + k > kGroupTriangles) {
            std::fprintf(stderr, "BuildGroupVolume: the outlines have more than %d edges\n", kGroupTriangles);
            return false;
        }
        for (int i = 0; i < k; i++) {
            int ia = pts[i], ib = pts[(i + 1) % k];
            if (ia < 0 || ib < 0 || ia >= obj->nVertices || ib >= obj->nVertices) {
                std::fprintf(stderr, "BuildGroupVolume: outline vertex out of range\n");
                return false;
            }
            const CVector& A = obj->Vertices[ia].Calc;
            const CVector& B = obj->Vertices[ib].Calc;
            CTriangle2& t = tri[n];
            float e = SMALLF;
            // The triangle is a sliver along the edge, in the plane through c, A and B: with e =
            // 0.01, c at the origin and B (1, 0, 0), p0 is (0.99, 0, 0). N is computed from c
            // itself, as these close corners would give a tiny cross product.
            t.p0 = vadd(vscale(B, 1.0f - e), vscale(c, e));
            t.p1 = A;
            t.p2 = B;
            t.N = vscale(fastUnit(vcross(vsub(A, c), vsub(B, c))), a);
            t.label = 0;
            n++;
        }
    }
    bool overflow = false;
    int count = n;
    CBSPNode* r = buildNode2(tri.data(), count, kGroupTriangles, x, 0, -1, overflow);
    if (overflow) {
        std::fprintf(stderr, "BuildGroupVolume: more than %d triangles after splitting\n", kGroupTriangles);
        FreeNode(r);
        return false;
    }
    root = r;
    return true;
}
