#include "collision/bsplight.h"

#include "mesh/vecops.h"
#include "scene/stream/datacontainer.h"

#include <cmath>
#include <vector>

bool OPTIMIZE = true;
std::atomic<bool> TRIANGULARISATION_ERROR{false};
thread_local bool TRIANGULARISATION_ERROR_HERE = false;

// ---------------------------------------------------------------------------------------------
// Building

static CBSPLightNode* newLeaf(int kind)
{
    CBSPLightNode* n = new CBSPLightNode();
    n->kind = (signed char)kind;
    return n;
}

// In double precision, as every plane test of the build (see DecoupeTRIANGLE3).
static double centreDistance(const CTriangle& t, float a, float b, float c, float d)
{
    return ((double)t.p0.x + t.p1.x + t.p2.x) * a / 3.0 + ((double)t.p0.y + t.p1.y + t.p2.y) * b / 3.0 +
           ((double)t.p0.z + t.p1.z + t.p2.z) * c / 3.0 + d;
}

bool CotePlusTriangle(CTriangle* t, float a, float b, float c, float d)
{
    return centreDistance(*t, a, b, c, d) > -SMALLF;
}

void DecoupeTRIANGLE3(float k, CTriangles*, CTriangles*, CTriangle* t, float a, float b, float c,
                      float d, CList<CTriangle>* front, CList<CTriangle>* back)
{
    // Plane tests in double precision: in single precision the rounding of a corner's distance
    // leaves sliver fragments on the wrong side, and one such fragment inserts a whole plane
    // into the wrong subtree.
    const double S = SMALLF, S2 = SMALLF2;
    const CVector* V[3] = {&t->p0, &t->p1, &t->p2};
    double e[3], dist[3];
    int m = 0;
    for (int i = 0; i < 3; i++) {
        e[i] = (double)a * V[i]->x + (double)b * V[i]->y + (double)c * V[i]->z;
        dist[i] = e[i] + d;
        if (dist[i] >= k * S) m++;
    }
    if (m == 3) {
        front->Add(*t);
        return;
    }
    if (m == 0) {
        back->Add(*t);
        return;
    }
    double q = (m == 1) ? 1.0 : -1.0;
    double h = -q * S;
    int L = -1;
    for (int i = 0; i < 3; i++) {
        double v = q * dist[i];
        if (v >= h && (L < 0 || v > q * dist[L])) L = i;
    }
    if (L < 0) L = 0;  // not reachable with 1 or 2 front corners; keeps the indices defined
    int A = (L + 1) % 3, B = (L + 2) % 3;
    // Crossings from the corners' own plane values, clamped to the edge.
    double t1 = std::fabs(e[A] - e[L]) > 0.0 ? -dist[L] / (e[A] - e[L]) : 0.0;
    double t2 = std::fabs(e[B] - e[L]) > 0.0 ? -dist[L] / (e[B] - e[L]) : 0.0;
    t1 = t1 < 0.0 ? 0.0 : (t1 > 1.0 ? 1.0 : t1);
    t2 = t2 < 0.0 ? 0.0 : (t2 > 1.0 ? 1.0 : t2);
    // A corner within the tolerance lies on the plane for the tree, so a cut next to it is the
    // corner itself. Placed by the corner's rounding-sized distance instead, the cut leaves a
    // piece between them thinner than the tolerance, which a later plane through the same edge
    // sends away from the rest of its face on its own (see DropFlatPieces).
    if (std::fabs(dist[L]) <= S) {
        t1 = t2 = 0.0;
    } else {
        if (std::fabs(dist[A]) <= S) t1 = 1.0;
        if (std::fabs(dist[B]) <= S) t2 = 1.0;
    }

    auto place = [&](const CTriangle& tri) {
        if (centreDistance(tri, a, b, c, d) > -S) front->Add(tri);
        else back->Add(tri);
    };
    if ((t1 < S2 || 1.0 - t1 < S2) && (t2 < S2 || 1.0 - t2 < S2)) {
        place(*t);
        return;
    }
    const CVector &PL = *V[L], &PA = *V[A], &PB = *V[B];
    auto along = [](const CVector& u, const CVector& v, double k) {
        return vmake((float)((v.x - (double)u.x) * k + u.x), (float)((v.y - (double)u.y) * k + u.y),
                     (float)((v.z - (double)u.z) * k + u.z));
    };
    CVector P1 = t1 == 1.0 ? PA : along(PL, PA, t1);
    CVector P2 = t2 == 1.0 ? PB : along(PL, PB, t2);
    CTriangle r;
    r.p0 = PL; r.p1 = P1; r.p2 = P2;
    place(r);
    r.p0 = P1; r.p1 = PA; r.p2 = PB;
    place(r);
    r.p0 = P1; r.p1 = PB; r.p2 = P2;
    place(r);
}

void DropFlatPieces(CList<CTriangle>* pieces)
{
    auto same = [](const CVector& u, const CVector& v) { return u.x == v.x && u.y == v.y && u.z == v.z; };
    for (CElement<CTriangle>* e = pieces->first; e;) {
        CElement<CTriangle>* next = e->next;
        const CTriangle& t = e->data;
        if (same(t.p0, t.p1) || same(t.p1, t.p2) || same(t.p2, t.p0)) pieces->DelEl(e);
        e = next;
    }
}

int TestSurface(CTriangles* A, CTriangles* B)
{
    if (B->flag != 0) return 2;
    float s = vdot(A->N, A->P);
    int total = 0, counted = 0;
    for (CElement<CTriangle>* e = B->Triangles.first; e; e = e->next) {
        const CVector* V[3] = {&e->data.p0, &e->data.p1, &e->data.p2};
        for (const CVector* v : V) {
            total++;
            if (vdot(A->N, *v) - s >= -SMALLF) counted++;
        }
    }
    if (total == 0 || counted == 0) return 2;
    return counted == total ? 1 : 3;
}

// Built with an explicit work list instead of recursion: a tree is as deep as its plane list is
// long, and the scene hands in thousands of planes.
CBSPLightNode* CBSPLight::BuildNode(CList<CTriangles>* planes, CVector)
{
    if (!planes || planes->count == 0) return nullptr;
    struct Job {
        CList<CTriangles>* list;
        bool owned;
        CBSPLightNode** slot;
    };
    CBSPLightNode* root = nullptr;
    std::vector<Job> jobs;
    jobs.push_back({planes, false, &root});
    while (!jobs.empty()) {
        Job job = jobs.back();
        jobs.pop_back();
        CList<CTriangles>* list = job.list;
        CTriangles& Q = list->first->data;
        CBSPLightNode* node = new CBSPLightNode();
        node->kind = -1;
        float len = Q.N.Norme();
        CVector n = len > 0.0f ? vmake(Q.N.x / len, Q.N.y / len, Q.N.z / len) : Q.N;
        node->a = n.x;
        node->b = n.y;
        node->c = n.z;
        node->d = -(n.x * Q.P.x + n.y * Q.P.y + n.z * Q.P.z);
        node->flag = (unsigned char)(Q.flag & 0xFF);
        *job.slot = node;
        if (list->count == 1) {
            node->left = newLeaf(0);
            node->right = newLeaf(1);
        } else {
            CList<CTriangles>* F = new CList<CTriangles>();
            CList<CTriangles>* B = new CList<CTriangles>();
            CList<CTriangle> f, b;
            for (CElement<CTriangles>* e = list->first->next; e; e = e->next) {
                CTriangles& T = e->data;
                for (CElement<CTriangle>* t = T.Triangles.first; t; t = t->next)
                    DecoupeTRIANGLE3(-1.0f, &Q, &T, &t->data, node->a, node->b, node->c, node->d, &f, &b);
                DropFlatPieces(&f);
                DropFlatPieces(&b);
                if (f.count > 0) {
                    CTriangles* g = F->InsertLast();
                    g->N = T.N;
                    g->P = T.P;
                    g->flag = T.flag;
                    g->Triangles = std::move(f);
                }
                if (b.count > 0) {
                    CTriangles* g = B->InsertLast();
                    g->N = T.N;
                    g->P = T.P;
                    g->flag = T.flag;
                    g->Triangles = std::move(b);
                }
                f.Free();
                b.Free();
            }
            if (B->count > 0) jobs.push_back({B, true, &node->right});
            else {
                node->right = newLeaf(1);
                delete B;
            }
            if (F->count > 0) jobs.push_back({F, true, &node->left});
            else {
                node->left = newLeaf(0);
                delete F;
            }
        }
        if (job.owned) delete list;
    }
    return root;
}

CBSPLightNode* CBSPLight::Build(CList<CTriangles>* planes, CVector light)
{
    // The previous tree would otherwise be lost: Root belongs to this object alone.
    FreeNode(Root);
    Root = BuildNode(planes, light);
    return Root;
}

void CBSPLight::Add(CList<CTriangles>* planes, CVector light)
{
    Trees.Add(BuildNode(planes, light));
}

void CBSPLight::FreeNode(CBSPLightNode* node)
{
    std::vector<CBSPLightNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        CBSPLightNode* n = stack.back();
        stack.pop_back();
        if (n->right) stack.push_back(n->right);
        if (n->left) stack.push_back(n->left);
        delete n;
    }
}

void CBSPLight::Free()
{
    if (!Shared)
        for (CElement<CBSPLightNode*>* e = Trees.first; e; e = e->next) FreeNode(e->data);
    Trees.Free();
    ToCut.Free();
    WorkVertices.Free();
    LitFaces.Free();
    ShadowFaces.Free();
    Pieces.Free();
    Planes.Free();
    Shared = false;
}

void CBSPLight::Duplicate(CBSPLight* other)
{
    if (!other) return;
    // Trees this object owns would be lost by the reset below.
    if (!Shared)
        for (CElement<CBSPLightNode*>* e = Trees.first; e; e = e->next) FreeNode(e->data);
    Trees.Free();
    for (CBSPLightNode** r = other->Trees.GetFirst(); r; r = other->Trees.GetNext()) Trees.Add(*r);
    Shared = true;
    Holder = other->Holder;
}

// ---------------------------------------------------------------------------------------------
// Queries

static inline double nodeDistance(const CBSPLightNode* n, const CVector& p)
{
    return (double)n->a * p.x + (double)n->b * p.y + (double)n->c * p.z + n->d;
}

// The leaf a point falls into; null for a null root or a malformed child.
static const CBSPLightNode* descend(const CBSPLightNode* n, const CVector& p)
{
    while (n && n->kind == -1) n = nodeDistance(n, p) >= -SMALLF ? n->left : n->right;
    return n;
}

static inline bool isLit(const CBSPLightNode* leaf) { return leaf && leaf->kind == 1; }

bool CBSPLight::Lighted(CVector p)
{
    if (Trees.count == 0 || !Trees.first) return true;
    bool lit = true;
    for (CBSPLightNode** r = Trees.GetFirst(); r; r = Trees.GetNext()) {
        if (*r) lit = isLit(descend(*r, p));
        if (!lit) break;
    }
    return lit;
}

bool CBSPLight::RootLight(CBSPLightNode* root, CVector p)
{
    if (!root) return false;
    return isLit(descend(root, p));
}

bool CBSPLight::RootShadow(CBSPLightNode* root, CVector p)
{
    if (!root) return true;
    const CBSPLightNode* leaf = descend(root, p);
    return leaf && leaf->kind == 0;
}

// Segment test without clipping; explicit stack instead of recursion. A missing node counts as
// shadow, as a missing tree does for RootShadow.
static bool rootShadowSegment(const CBSPLightNode* root, const CVector& a, const CVector& b)
{
    std::vector<const CBSPLightNode*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        const CBSPLightNode* n = stack.back();
        stack.pop_back();
        while (true) {
            if (!n) return true;
            if (n->kind != -1) {
                if (n->kind == 0) return true;
                break;
            }
            float da = nodeDistance(n, a), db = nodeDistance(n, b);
            if (da * db >= 0.0f) {
                n = (da > -SMALLF && db > -SMALLF) ? n->left : n->right;
            } else {
                stack.push_back(n->right);
                n = n->left;
            }
        }
    }
    return false;
}

bool __RootShadow(CBSPLightNode* root, CVector a, CVector b) { return rootShadowSegment(root, a, b); }

bool CBSPLight::RootExtShadowVolume(CBSPLightNode* root, CVector p)
{
    std::vector<const CBSPLightNode*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        const CBSPLightNode* n = stack.back();
        stack.pop_back();
        if (!n) continue;
        if (n->kind != -1) {
            if (n->kind == 1) return true;
            continue;
        }
        if (n->flag == 0) {
            stack.push_back(n->right);
            stack.push_back(n->left);
        } else if (n->flag == 1) {
            stack.push_back(nodeDistance(n, p) >= -SMALLF ? n->left : n->right);
        }
    }
    return false;
}

static float lengthOf(const CVector& v)
{
    float s = v.x * v.x + v.y * v.y + v.z * v.z;
    return s == 0.0f ? 0.0f : v.Norme();
}

bool CBSPLight::RootShadowedQuad(CBSPLightNode* root, CVector a, CVector b, CVector c, CVector d)
{
    float lab = lengthOf(vsub(b, a)), lad = lengthOf(vsub(d, a));
    int S = (int)(lab * 3.0f * lad);
    if (!(lab * 3.0f * lad < 300.0f)) S = 300;  // also caps a length that is not a number
    if (S > 300) S = 300;
    int n = (int)((float)(S * S) * 0.0133333337f);
    if (n < 16) n = 16;
    if (!root) return true;
    for (int i = 0; i < n; i++) {
        float t = (float)i / (float)n;
        CVector R0 = vmake(a.x + t * (d.x - a.x), a.y + t * (d.y - a.y), a.z + t * (d.z - a.z));
        CVector R1 = vmake(b.x + t * (c.x - b.x), b.y + t * (c.y - b.y), b.z + t * (c.z - b.z));
        for (int j = 0; j < n; j++) {
            float u = (float)j / (float)n;
            CVector P = vmake(R0.x + u * (R1.x - R0.x), R0.y + u * (R1.y - R0.y), R0.z + u * (R1.z - R0.z));
            if (!isLit(descend(root, P))) return true;
        }
    }
    return false;
}

bool CBSPLight::ObjectInShadow(CBSPLightNode* root, CObject3D* obj)
{
    obj->Calculate();
    // Without an edge table there are no samples, as for a mesh without edges.
    EdgeListD* edges = obj->EdgesD;
    if (!edges || !edges->List) return false;
    for (int k = 0; k < edges->nList; k++) {
        int ia = edges->List[k].a, ib = edges->List[k].b;
        if (ia < 0 || ib < 0 || ia >= obj->nVertices || ib >= obj->nVertices) continue;
        const CVector& A = obj->Vertices[ia].Calc;
        const CVector& B = obj->Vertices[ib].Calc;
        float len = lengthOf(vsub(A, B)) * 8.0f;
        if (!(len >= 0.0f)) continue;       // a position that is not a number gives no sample
        if (len > 1.0e6f) len = 1.0e6f;     // keeps the truncation defined on huge edges
        int n = (int)len;
        if (!root) return true;
        float step = n > 0 ? 1.0f / (float)n : 0.0f;
        float t = 0.0f;
        for (int s = 0; s <= n; s++) {
            CVector P = vmake(B.x + (A.x - B.x) * t, B.y + (A.y - B.y) * t, B.z + (A.z - B.z) * t);
            if (!isLit(descend(root, P))) return true;
            t += step;
        }
    }
    return false;
}

bool CBSPLight::RootShadowedFace(CBSPLightNode*, CShortFace*) { return true; }

// ---------------------------------------------------------------------------------------------
// Saved form

void CBSPLight::NodeIndice(CBSPLightNode* node)
{
    std::vector<CBSPLightNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        CBSPLightNode* n = stack.back();
        stack.pop_back();
        n->index = (short)(nNodes & 0xFFFF);
        nNodes++;
        if (n->kind == -1) {
            if (n->right) stack.push_back(n->right);
            if (n->left) stack.push_back(n->left);
        }
    }
}

void CBSPLight::getNode(CBSPLightNode* node, int i, CBSPLightNode** out)
{
    std::vector<CBSPLightNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        CBSPLightNode* n = stack.back();
        stack.pop_back();
        if (n->index == (short)i) {
            *out = n;
            return;
        }
        if (n->kind == -1) {
            if (n->right) stack.push_back(n->right);
            if (n->left) stack.push_back(n->left);
        }
    }
}

// Largest node count a saved tree can carry: indices are 16 bits and 0xFFFF means "no child".
static const int kMaxSavedNodes = 0xFFFF;

static int countNodes(const CBSPLightNode* root)
{
    int count = 0;
    std::vector<const CBSPLightNode*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        const CBSPLightNode* n = stack.back();
        stack.pop_back();
        count++;
        if (count > kMaxSavedNodes) return count;
        if (n->kind == -1) {
            if (n->right) stack.push_back(n->right);
            if (n->left) stack.push_back(n->left);
        }
    }
    return count;
}

BspSaveResult CBSPLight::SaveBsp(CDataContainer* out)
{
    // Checked before anything is written: a count cut to 16 bits would make a corrupt file.
    if (Trees.count > 0xFFFF) return BSP_SAVE_TOO_MANY_TREES;
    for (CElement<CBSPLightNode*>* e = Trees.first; e; e = e->next)
        if (countNodes(e->data) > kMaxSavedNodes) return BSP_SAVE_TOO_MANY_NODES;

    out->storeWord((unsigned short)Trees.count);
    std::vector<CBSPLightNode*> stack;
    for (CBSPLightNode** r = Trees.GetFirst(); r; r = Trees.GetNext()) {
        nNodes = 0;
        NodeIndice(*r);
        out->storeWord((unsigned short)nNodes);
        // One preorder walk writes the records in index order.
        if (*r) stack.push_back(*r);
        while (!stack.empty()) {
            CBSPLightNode* n = stack.back();
            stack.pop_back();
            bool split = n->kind == -1;
            CBSPLightNode* l = split ? n->left : nullptr;
            CBSPLightNode* rr = split ? n->right : nullptr;
            out->storeChar(split ? (char)0xFF : (char)n->kind);
            out->storeChar((char)n->flag);
            out->storeWord((unsigned short)(l ? (unsigned short)l->index : 0xFFFF));
            out->storeWord((unsigned short)(rr ? (unsigned short)rr->index : 0xFFFF));
            if (l || rr) {
                out->storeFloat(n->a);
                out->storeFloat(n->b);
                out->storeFloat(n->c);
                out->storeFloat(n->d);
            }
            if (rr) stack.push_back(rr);
            if (l) stack.push_back(l);
        }
    }
    return BSP_SAVE_OK;
}

BspLoadResult CBSPLight::LoadBsp(CDataReader* in)
{
    auto remaining = [&]() { return in->size - in->cursor; };
    if (remaining() < 2) return BSP_LOAD_TRUNCATED;
    int trees = in->readWord();
    std::vector<CBSPLightNode*> loaded;  // roots read so far, appended only when all are sound
    auto fail = [&](BspLoadResult r) {
        for (CBSPLightNode* root : loaded) FreeNode(root);
        return r;
    };
    std::vector<CBSPLightNode> scratch;
    std::vector<unsigned char> used;
    for (int t = 0; t < trees; t++) {
        if (remaining() < 2) return fail(BSP_LOAD_TRUNCATED);
        int m = in->readWord();
        if (m == 0) continue;
        if (m > kMaxSavedNodes) return fail(BSP_LOAD_TOO_MANY);
        // Every record has at least 6 bytes: a count the input cannot hold is refused before
        // anything is allocated.
        if (remaining() < 6 * m) return fail(BSP_LOAD_TRUNCATED);
        scratch.assign(m, CBSPLightNode());
        used.assign(m, 0);
        std::vector<int> lefts(m), rights(m);
        bool bad = false;
        for (int k = 0; k < m && !bad; k++) {
            if (remaining() < 6) return fail(BSP_LOAD_TRUNCATED);
            unsigned char kind = in->readChar();
            unsigned char flag = in->readChar();
            int l = in->readWord(), r = in->readWord();
            CBSPLightNode& n = scratch[k];
            n.kind = (signed char)kind;
            n.flag = flag;
            n.index = (short)k;
            if (l != 0xFFFF || r != 0xFFFF) {
                if (remaining() < 16) return fail(BSP_LOAD_TRUNCATED);
                n.a = in->readFloat();
                n.b = in->readFloat();
                n.c = in->readFloat();
                n.d = in->readFloat();
            }
            // A sound tree: split nodes have two children, leaves none, kinds are known, every
            // child comes later in preorder and has one parent (so there is no cycle and no
            // node outside the tree).
            bool split = kind == 0xFF;
            if (!split && kind != 0 && kind != 1) bad = true;
            if (split && (l == 0xFFFF || r == 0xFFFF)) bad = true;
            if (!split && (l != 0xFFFF || r != 0xFFFF)) bad = true;
            for (int c : {l, r}) {
                if (c == 0xFFFF) continue;
                if (c <= k || c >= m || used[c]) bad = true;
                else used[c] = 1;
            }
            lefts[k] = l;
            rights[k] = r;
        }
        for (int k = 1; k < m && !bad; k++)
            if (!used[k]) bad = true;
        if (bad) return fail(BSP_LOAD_MALFORMED);
        std::vector<CBSPLightNode*> nodes(m);
        for (int k = 0; k < m; k++) nodes[k] = new CBSPLightNode(scratch[k]);
        for (int k = 0; k < m; k++) {
            nodes[k]->left = lefts[k] == 0xFFFF ? nullptr : nodes[lefts[k]];
            nodes[k]->right = rights[k] == 0xFFFF ? nullptr : nodes[rights[k]];
        }
        loaded.push_back(nodes[0]);
    }
    for (CBSPLightNode* root : loaded) Trees.Add(root);
    return BSP_LOAD_OK;
}
