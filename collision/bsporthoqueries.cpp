// Queries of the axis-aligned face BSP: the faces near a sphere (shared or per worker slot), the
// faces and face groups in the region spanned by five points, and every group. Positions come in
// world coordinates and are moved into the tree's frame with the inverse of the mesh's matrix.
//
// The walks keep an explicit stack and read the leaves through their element links only, so a
// leaf's cursor is never moved and concurrent slotted queries read the tree safely.
#include "collision/bsportho.h"

#include "mesh/vecops.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

inline float side(const CBSPOrthoNode* n, const CVector& p)
{
    return n->normal.x * p.x + n->normal.y * p.y + n->normal.z * p.z + n->d;
}

// The face numbers already in a result list, one mark per number (the marks of a walk are those
// equal to its stamp), kept per thread: the slotted queries of the physics workers run at once.
struct SeenFaces {
    std::vector<uint32_t> mark;
    uint32_t stamp = 0;

    // A new walk with nothing seen.
    void start()
    {
        if (++stamp == 0) {
            std::fill(mark.begin(), mark.end(), 0u);
            stamp = 1;
        }
    }
    // A new walk that appends to out: what out holds counts as seen.
    void start(const CList<int>* out)
    {
        start();
        for (const CElement<int>* e = out->first; e; e = e->next) add(e->data);
    }
    // True when the number was not seen yet in this walk.
    bool add(int i)
    {
        if (i < 0) return true;  // face numbers are never negative; such an entry is kept as it is
        if ((size_t)i >= mark.size()) mark.resize((size_t)i + 1 + mark.size() / 2, 0u);
        if (mark[i] == stamp) return false;
        mark[i] = stamp;
        return true;
    }
};

thread_local SeenFaces seenFaces;

// Appends the numbers of `from` that the result list does not hold yet, in their order.
void appendNew(CList<int>* out, const CList<int>* from)
{
    if (!from) return;
    for (const CElement<int>* e = from->first; e; e = e->next)
        if (seenFaces.add(e->data)) out->Add(e->data);
}

// The sphere walk; leaf(n) takes each leaf reached, in walk order. Its stack is kept per thread,
// so a query allocates nothing once the deepest walk has run.
template <class Leaf>
void sphereWalk(CBSPOrthoNode* root, const CVector& c, float r, Leaf leaf)
{
    thread_local std::vector<CBSPOrthoNode*> stack;
    stack.clear();
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        CBSPOrthoNode* n = stack.back();
        stack.pop_back();
        if (n->kind != 1) {
            leaf(n);
            continue;
        }
        float s = side(n, c);
        if (s > r) {
            if (n->left) stack.push_back(n->left);
        } else if (s < -r) {
            if (n->right) stack.push_back(n->right);
        } else {
            if (n->right) stack.push_back(n->right);
            if (n->left) stack.push_back(n->left);
        }
    }
}

// The five-point walk; leaf(n) takes each leaf reached, in walk order.
template <class Leaf>
void pointsWalk(CBSPOrthoNode* root, const CVector* q, Leaf leaf)
{
    std::vector<CBSPOrthoNode*> stack;
    if (root) stack.push_back(root);
    while (!stack.empty()) {
        CBSPOrthoNode* n = stack.back();
        stack.pop_back();
        if (n->kind != 1) {
            leaf(n);
            continue;
        }
        // The points on the plane belong to either side: the region lies on one side when no
        // two points are strictly on opposite sides (the first point may lie on the plane), and
        // on the negative side when all lie on the plane.
        float s[5];
        bool anyPos = false, anyNeg = false;
        for (int i = 0; i < 5; i++) {
            s[i] = side(n, q[i]);
            anyPos |= s[i] > 0.0f;
            anyNeg |= s[i] < 0.0f;
        }
        CBSPOrthoNode* first = s[0] >= 0.0f ? n->left : n->right;
        CBSPOrthoNode* second = s[0] >= 0.0f ? n->right : n->left;
        if (!(anyPos && anyNeg)) {
            CBSPOrthoNode* only = anyPos ? n->left : n->right;
            if (only) stack.push_back(only);
            continue;
        }
        if (second) stack.push_back(second);
        if (first) stack.push_back(first);
    }
}

CVector toLocal(const CVector& p, const CMatrix& inv) { return vmulPoint(p, inv); }

}  // namespace

// The sphere walk appending the new faces of each leaf to out.
static void sphereFaces(CBSPOrthoNode* node, const CVector& centre, float radius, CList<int>* out)
{
    seenFaces.start(out);
    sphereWalk(node, centre, radius, [&](CBSPOrthoNode* n) { appendNew(out, n->faces); });
}

void CBSPOrtho::RecursGetFaceList(CBSPOrthoNode* node, CVector& centre, float radius)
{
    if (!FaceList) FaceList = new CList<int>();
    sphereFaces(node, centre, radius, FaceList);
}

void CBSPOrtho::RecursGetFaceList(CBSPOrthoNode* node, CVector& centre, float radius, int slot)
{
    if (slot < 0 || slot >= Slots) return;
    if (!SlotLists[slot]) SlotLists[slot] = new CList<int>();
    sphereFaces(node, centre, radius, SlotLists[slot]);
}

void CBSPOrtho::RecursFrustumGetFaceList(CBSPOrthoNode* node, CVector* points)
{
    if (!FaceList) FaceList = new CList<int>();
    seenFaces.start(FaceList);
    pointsWalk(node, points, [&](CBSPOrthoNode* n) { appendNew(FaceList, n->faces); });
}

void CBSPOrtho::RecursFrustumGetGroupList(CBSPOrthoNode* node, CVector* points)
{
    if (!GroupList) GroupList = new CList<CFaceGROUP*>();
    pointsWalk(node, points, [&](CBSPOrthoNode* n) {
        if (!n->groups) return;
        for (CElement<CFaceGROUP>* g = n->groups->first; g; g = g->next) {
            bool seen = false;
            for (CElement<CFaceGROUP*>* r = GroupList->first; r && !seen; r = r->next) seen = r->data->number == g->data.number;
            if (!seen) GroupList->Add(&g->data);
        }
    });
}

CList<int>* CBSPOrtho::GetFaceList(CVector& centre, float radius, CMatrix& matrix)
{
    delete FaceList;
    FaceList = new CList<int>();
    CVector c = toLocal(centre, matrix.Inverse4x4());
    RecursGetFaceList(root, c, radius);
    return FaceList;
}

CList<int>* CBSPOrtho::GetFaceList(CVector& centre, float radius, CMatrix& matrix, int slot)
{
    if (slot < 0 || slot >= Slots) {
        std::fprintf(stderr, "CBSPOrtho::GetFaceList: slot %d outside 0 to %d\n", slot, Slots - 1);
        return nullptr;
    }
    delete SlotLists[slot];
    SlotLists[slot] = new CList<int>();
    CVector c = toLocal(centre, matrix.Inverse4x4());
    RecursGetFaceList(root, c, radius, slot);
    return SlotLists[slot];
}

const std::vector<int>* CBSPOrtho::GetSlotFaces(CVector& centre, float radius, CMatrix& matrix, int slot)
{
    if (slot < 0 || slot >= Slots) {
        std::fprintf(stderr, "CBSPOrtho::GetSlotFaces: slot %d outside 0 to %d\n", slot, Slots - 1);
        return nullptr;
    }
    std::vector<int>& out = SlotFaces[slot];
    out.clear();
    CVector c = toLocal(centre, matrix.Inverse4x4());
    seenFaces.start();
    sphereWalk(root, c, radius, [&](CBSPOrthoNode* n) {
        if (!n->faces) return;
        for (const CElement<int>* e = n->faces->first; e; e = e->next)
            if (seenFaces.add(e->data)) out.push_back(e->data);
    });
    return &out;
}

CList<int>* CBSPOrtho::FrustumGetFaceList(CVector* points, CMatrix& matrix)
{
    delete FaceList;
    FaceList = new CList<int>();
    CMatrix inv = matrix.Inverse4x4();
    CVector q[5];
    for (int i = 0; i < 5; i++) q[i] = toLocal(points[i], inv);
    RecursFrustumGetFaceList(root, q);
    return FaceList;
}

CList<CFaceGROUP*>* CBSPOrtho::FrustumGetGroupList(CVector* points, CMatrix& matrix)
{
    delete GroupList;
    GroupList = new CList<CFaceGROUP*>();
    CMatrix inv = matrix.Inverse4x4();
    CVector q[5];
    for (int i = 0; i < 5; i++) q[i] = toLocal(points[i], inv);
    RecursFrustumGetGroupList(root, q);
    return GroupList;
}

CList<CFaceGROUP*>* CBSPOrtho::GetGroupList()
{
    delete GroupList;
    GroupList = new CList<CFaceGROUP*>();
    if (Groups)
        for (CElement<CFaceGROUP>* g = Groups->first; g; g = g->next) GroupList->Add(&g->data);
    return GroupList;
}
