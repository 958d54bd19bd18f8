// Builds of the axis-aligned face BSP: over faces (3D and horizontal), and over groups of
// coplanar faces with their outlines; release and the cleaning of cached per-light trees.
#include "collision/bsportho.h"

#include "mesh/vecops.h"

#include <cstdio>
#include <vector>

// Compared with the distance from the mean corner, not with the full width: corners evenly spread
// from 0 to 0.8 have mean 0.4 and extent 0.4, so they are not split at 0.5.
float DIM_ORTHOBSP = 0.5f;
unsigned char BUILD_ORHOBSP_2D = 0;

// Each figure is freed by hand before its list goes. The cached trees go through clean(), which
// does nothing if they were already released.
CFaceGROUP::~CFaceGROUP()
{
    delete faces;
    if (figures) {
        for (CElement<CFigure>* e = figures->first; e; e = e->next) e->data.Free();
        delete figures;
    }
    clean();
}

// Each tree is freed before the map that holds it. Nulling the pointer lets clean() run again, as
// it does when the destructor follows an earlier call.
void CFaceGROUP::clean()
{
    if (!volumes) return;
    for (CMapElement<int, CBSPVolumicOld>* e = volumes->first; e; e = e->next) e->data.Free();
    delete volumes;
    volumes = nullptr;
}

// The groups themselves stay with their faces and outlines; only their cached trees go, so the
// node can still be queried.
void CBSPOrthoNode::clean()
{
    if (!groups) return;
    for (CElement<CFaceGROUP>* e = groups->first; e; e = e->next) e->data.clean();
}

namespace {

inline float coord(const CVector& p, int c) { return c == 0 ? p.x : (c == 1 ? p.y : p.z); }

// Needs v0, v1 and v2 to stay adjacent and in this order in CFace, since k steps from v0.
// Positions are the Stok ones, which fixes the frame of the whole tree.
inline const CVector& corner(const CObject3D* obj, const CFace& f, int k)
{
    return obj->Vertices[(&f.v0)[k]].Stok;
}

// Mean corner and extents (largest distance of a corner from the mean, per axis) of faces; false
// for an empty set, whose mean would divide by zero.
struct Spread {
    // Averaged over face corners, so a vertex used by four faces weighs four times and the split
    // leans towards dense areas.
    CVector mean;
    float ext[3];
};

// Two passes, the mean and then the distances from it, so each must visit the same faces both
// times. Corners at x = 0, 0 and 3 give mean 1 and extent 2. When it returns false, s is left
// unwritten.
template <class EachFace>
bool spread(const CObject3D* obj, EachFace each, Spread& s)
{
    double sum[3] = {0, 0, 0};
    int n = 0;
    each([&](int fi) {
        const CFace& f = obj->Faces[fi];
        for (int k = 0; k < 3; k++) {
            const CVector& p = corner(obj, f, k);
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
            n++;
        }
    });
    if (n == 0) return false;
    s.mean.Init((float)(sum[0] / n), (float)(sum[1] / n), (float)(sum[2] / n));
    s.ext[0] = s.ext[1] = s.ext[2] = 0.0f;
    each([&](int fi) {
        const CFace& f = obj->Faces[fi];
        for (int k = 0; k < 3; k++) {
            const CVector& p = corner(obj, f, k);
            for (int c = 0; c < 3; c++) {
                float e = f_abs(coord(s.mean, c) - coord(p, c));
                if (e > s.ext[c]) s.ext[c] = e;
            }
        }
    });
    return true;
}

// Corners of a face strictly on the positive side of the plane through m along axis c.
inline int positiveCorners(const CObject3D* obj, const CFace& f, int c, float m)
{
    int n = 0;
    // The test is strict, so a corner exactly on the plane counts for the negative side.
    for (int k = 0; k < 3; k++) n += coord(corner(obj, f, k), c) > m;
    return n;
}

// The list is copied because callers pass lists that live only during the build. Null gives an
// empty list, so a face leaf has a list even when nothing is in it.
CBSPOrthoNode* faceLeaf(CList<int>* faces)
{
    CBSPOrthoNode* n = new CBSPOrthoNode;
    n->kind = 2;
    n->faces = faces ? new CList<int>(*faces) : new CList<int>();
    return n;
}

CBSPOrthoNode* splitNode(int c, float m)
{
    CBSPOrthoNode* n = new CBSPOrthoNode;
    n->kind = 1;
    n->normal.Init(c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f);
    // With d = -m the signed distance is the coordinate minus m: for m = 2.5 a point at 4 gives
    // 1.5 and lies on the left. This must agree with positiveCorners, which sorts the faces.
    n->d = -m;
    return n;
}

// The face build in 3D (axes x, y, z; measured x, y, z) or horizontally (axes x, z).
CBSPOrthoNode* buildFaces(CBSPOrtho* t, int depth, CList<int>* faces, CObject3D* obj, int axis, bool flat)
{
    if (!faces || faces->count == 0) return nullptr;
    if (depth <= 0 || faces->count == 1) return faceLeaf(faces);
    Spread s;
    if (!spread(obj, [&](auto fn) { for (CElement<int>* e = faces->first; e; e = e->next) fn(e->data); }, s))
        return faceLeaf(faces);
    // In the flat build axis is a step, not a coordinate: 0 is x and 1 is z.
    const int c = flat ? (axis == 0 ? 0 : 2) : axis;
    const int next = flat ? (axis + 1) % 2 : (axis + 1) % 3;
    // Covers the current axis too, but it is only read once that axis has proved too narrow, so by
    // then it speaks for the others. The flat form leaves out y.
    bool otherWide = flat ? (s.ext[0] >= DIM_ORTHOBSP || s.ext[2] >= DIM_ORTHOBSP)
                          : (s.ext[0] >= DIM_ORTHOBSP || s.ext[1] >= DIM_ORTHOBSP || s.ext[2] >= DIM_ORTHOBSP);
    if (s.ext[c] >= DIM_ORTHOBSP) {
        const float m = coord(s.mean, c);
        CList<int> pos, neg;
        for (CElement<int>* e = faces->first; e; e = e->next) {
            // k = 3 puts the face on the positive side only, 0 on the negative side only, and 1 or
            // 2 on both. A face can therefore sit in several leaves, and the queries have to drop
            // repeats.
            int k = positiveCorners(obj, obj->Faces[e->data], c, m);
            if (k > 0) pos.Add(e->data);
            if (k < 3) neg.Add(e->data);
        }
        // Every face straddles the plane, so a node would only hold two equal subtrees and double
        // the work at each level. The next axis is tried instead at the cost of one depth, which
        // ends the cycle if no axis separates them.
        if (pos.count == faces->count && neg.count == faces->count)
            return buildFaces(t, depth - 1, faces, obj, next, flat);
        CBSPOrthoNode* n = splitNode(c, m);
        // buildFaces returns null for an empty list, so an empty side gets an empty leaf here and
        // a split node has both children.
        n->left = pos.count ? buildFaces(t, depth - 1, &pos, obj, next, flat) : faceLeaf(nullptr);
        n->right = neg.count ? buildFaces(t, depth - 1, &neg, obj, next, flat) : faceLeaf(nullptr);
        return n;
    }
    if (otherWide) return buildFaces(t, depth - 1, faces, obj, next, flat);
    return faceLeaf(faces);
}

}  // namespace

// A mesh without faces leaves root null, which the walks accept.
void CBSPOrtho::Build(int depth, CObject3D* obj)
{
    CList<int> all;
    for (int i = 0; i < obj->nFaces; i++) all.Add(i);
    root = BUILD_ORHOBSP_2D ? BuildNode2D(depth, &all, obj, 0) : BuildNode(depth, &all, obj, 0);
}

// Recursion depth is bounded by depth: every level spends one.
CBSPOrthoNode* CBSPOrtho::BuildNode(int depth, CList<int>* faces, CObject3D* obj, int axis)
{
    return buildFaces(this, depth, faces, obj, axis, false);
}

CBSPOrthoNode* CBSPOrtho::BuildNode2D(int depth, CList<int>* faces, CObject3D* obj, int axis)
{
    return buildFaces(this, depth, faces, obj, axis, true);
}

// A deep copy, so master and leaf groups are released independently. The target must be newly
// made, as its pointers are overwritten without being freed. Cached volumes are not copied: each
// map has one owner.
void CBSPOrtho::CopyGroup(CFaceGROUP* to, CFaceGROUP* from)
{
    to->faces = new CList<int>(from->faces ? *from->faces : CList<int>());
    to->figures = new CList<CFigure>();
    if (from->figures)
        for (CElement<CFigure>* e = from->figures->first; e; e = e->next) to->figures->InsertLast()->Copy(&e->data);
    to->number = from->number;
    to->texture = from->texture;
    to->faceValue = from->faceValue;
    to->savedTag = from->savedTag;
}

void CBSPOrtho::BuildWithFigures(int depth, CObject3D* obj)
{
    for (int i = 0; i < obj->nFaces; i++) {
        // The build borrows tag for group numbers, 0 meaning not yet grouped, and parks the old
        // value in Tag3. Tags from 0 to 65535 survive: 40000 is held as -25536 and comes back as
        // 40000 through the unsigned cast.
        obj->Faces[i].Tag3 = (short)(obj->Faces[i].tag & 0xFFFF);
        obj->Faces[i].tag = 0;
    }
    buildFigures(obj, 500);
    // The flat build starts at axis 2 to get its one split across y. Leaves take copies, so Groups
    // stays whole.
    root = BUILD_ORHOBSP_2D ? BuildNodeWithFigures2D(depth, Groups, obj, 2) : BuildNodeWithFigures(depth, Groups, obj, 0);
    for (int i = 0; i < obj->nFaces; i++) obj->Faces[i].tag = (unsigned short)obj->Faces[i].Tag3;
}

// Uses tag as a filter and picks the depth itself, ignoring the first argument. It makes the 3D
// tree whatever BUILD_ORHOBSP_2D says.
void CBSPOrtho::BuildWithFigures2(int, CObject3D* obj)
{
    for (int i = 0; i < obj->nFaces; i++) {
        CFace& f = obj->Faces[i];
        f.Tag3 = (short)(f.tag & 0xFFFF);
        // Faces tagged 0 become -1 and stay out of the groups, hence out of the tree; all others
        // become 0 and wait to be grouped.
        f.tag = f.tag == 0 ? -1 : 0;
    }
    buildFigures(obj, 100);
    const int g = Groups->count;
    // The depth grows with the number of groups: 250 groups give 9.
    const int depth = g < 100 ? 3 : g < 200 ? 6 : g < 400 ? 9 : g < 600 ? 12 : 15;
    root = BuildNodeWithFigures(depth, Groups, obj, 0);
    for (int i = 0; i < obj->nFaces; i++) obj->Faces[i].tag = (unsigned short)obj->Faces[i].Tag3;
}

// Groups the faces of tag 0 (coplanar, connected, same nT, nL and saved tag) and traces each
// group's outlines; a walk stops after maxSteps edges.
void CBSPOrtho::buildFigures(CObject3D* obj, int maxSteps)
{
    // The group result points into the master groups: both go together.
    delete GroupList;
    GroupList = nullptr;
    delete Groups;
    Groups = new CList<CFaceGROUP>();
    // Numbers start at 1, so slot 0 is a filler. The pointers stay good while Groups grows because
    // it is a linked list.
    std::vector<CFaceGROUP*> byNumber(1, nullptr);
    int number = 1;
    for (int e = 0; e < obj->nFaces; e++) {
        if (obj->Faces[e].tag != 0) continue;
        CFaceGROUP* g = Groups->InsertLast();
        const CFace& f = obj->Faces[e];
        g->number = (short)number;
        g->texture = f.nT;
        // Read from Tag3, since tag is already in use for grouping; callers must fill Tag3 first.
        g->savedTag = (unsigned short)f.Tag3;
        g->faceValue = (short)(f.nLV - 1);
        g->faces = new CList<int>();
        g->figures = new CList<CFigure>();
        obj->TagCoplanarFaces_nTnLTag3(e, e, number);
        // Numbers the starting face whatever the call above did, so it cannot be taken for
        // ungrouped.
        obj->Faces[e].tag = number;
        byNumber.push_back(g);
        number++;
    }
    // A face's group number never changes once given, so one pass lists every group's faces.
    for (int i = 0; i < obj->nFaces; i++) {
        int t = obj->Faces[i].tag;
        // The range test passes over faces left at -1. Faces enter each group in rising index
        // order.
        if (t >= 1 && t < number) byNumber[t]->faces->Add(i);
    }
    for (int k = 1; k < number; k++) {
        CFaceGROUP* g = byNumber[k];
        EdgeListD edges;
        // Room for three sides per triangle, the most the loop below can add.
        edges.Init(3 * g->faces->count);
        for (CElement<int>* e = g->faces->first; e; e = e->next) {
            const CFace& f = obj->Faces[e->data];
            edges.AddEdge(f.v0, f.v1);
            edges.AddEdge(f.v1, f.v2);
            edges.AddEdge(f.v2, f.v0);
        }
        // Each pass traces one outline from the first unmarked edge, so a group with a hole gets
        // several figures.
        for (;;) {
            int first = -1;
            for (int i = 0; i < edges.nList; i++)
                if (edges.List[i].mark == 0) {
                    first = i;
                    break;
                }
            if (first < 0) break;
            CFigure* fig = g->figures->InsertLast();
            fig->List.Add(edges.List[first].a);
            // The first edge stays unmarked so that the walk can find it again and close.
            int cur = first;
            // Each step adds the start vertex of the next edge: sides 0-1, 1-2, 2-3, 3-0 give 0,
            // 1, 2, 3 and stop on meeting the first edge again. If maxSteps ends the walk early,
            // the edges left unmarked start further figures.
            for (int step = 0; step < maxSteps; step++) {
                int nx = edges.Next(edges.List[cur].b);
                if (nx < 0 || nx == first) break;
                edges.List[nx].mark = 1;
                fig->List.Add(edges.List[nx].a);
                cur = nx;
            }
            // Without this mark the search above would pick the same edge for ever.
            edges.List[first].mark = 1;
            fig->OptimizeFrom(obj->Vertices);
        }
        edges.Free();
    }
}

namespace {

// The figure build in 3D (axes x, y, z) or horizontally (axes 0 x, 1 z, 2 y, alternating x and
// z below a first split across y).
CBSPOrthoNode* groupLeaf(CBSPOrtho* t, CList<CFaceGROUP>* groups)
{
    CBSPOrthoNode* n = new CBSPOrthoNode;
    n->kind = 2;
    n->groups = new CList<CFaceGROUP>();
    // The leaf also lists the faces of its groups, so the plain face queries work on a figure tree
    // too.
    n->faces = new CList<int>();
    for (CElement<CFaceGROUP>* e = groups->first; e; e = e->next) {
        t->CopyGroup(n->groups->InsertLast(), &e->data);
        if (e->data.faces)
            for (CElement<int>* f = e->data.faces->first; f; f = f->next) n->faces->Add(f->data);
    }
    return n;
}

// Unlike faceLeaf(nullptr), this leaves both faces and groups null, so readers of a leaf must test
// them.
CBSPOrthoNode* bareLeaf()
{
    CBSPOrthoNode* n = new CBSPOrthoNode;
    n->kind = 2;
    return n;
}

CBSPOrthoNode* buildGroups(CBSPOrtho* t, int depth, CList<CFaceGROUP>* groups, CObject3D* obj, int axis, bool flat)
{
    if (!groups || groups->count == 0) return nullptr;
    if (depth <= 0 || groups->count <= 2) return groupLeaf(t, groups);
    Spread s;
    auto each = [&](auto fn) {
        for (CElement<CFaceGROUP>* g = groups->first; g; g = g->next)
            if (g->data.faces)
                for (CElement<int>* e = g->data.faces->first; e; e = e->next) fn(e->data);
    };
    // Groups without faces have no mean to split by.
    if (!spread(obj, each, s)) return groupLeaf(t, groups);
    int c;
    bool wide;
    if (flat) {
        c = axis == 0 ? 0 : (axis == 1 ? 2 : 1);
        wide = axis == 2 || s.ext[c] >= DIM_ORTHOBSP;  // the first split across y is unconditional
    } else {
        c = axis;
        wide = s.ext[c] >= DIM_ORTHOBSP;
    }
    // From axis 2 the flat order is y, z, x, z, x: (2 + 1) % 2 is 1, and y never comes back.
    const int next = flat ? (axis + 1) % 2 : (axis + 1) % 3;
    if (wide) {
        const float m = coord(s.mean, c);
        CList<CFaceGROUP> pos, neg;
        for (CElement<CFaceGROUP>* g = groups->first; g; g = g->next) {
            bool anyPos = false, anyNeg = false;
            if (g->data.faces)
                for (CElement<int>* e = g->data.faces->first; e; e = e->next) {
                    int k = positiveCorners(obj, obj->Faces[e->data], c, m);
                    anyPos |= k > 0;
                    anyNeg |= k < 3;
                }
            // Groups are never cut: one with faces on both sides is copied whole to each, under
            // the same number, by which the group query drops repeats. A group without faces has
            // neither flag set and goes to the positive side.
            if (!anyNeg) t->CopyGroup(pos.InsertLast(), &g->data);
            else if (!anyPos) t->CopyGroup(neg.InsertLast(), &g->data);
            else {
                t->CopyGroup(pos.InsertLast(), &g->data);
                t->CopyGroup(neg.InsertLast(), &g->data);
            }
        }
        // Every group on both sides: the plane separates nothing; drop the node as the face
        // build does, so that the build stays linear in the depth.
        if (pos.count == groups->count && neg.count == groups->count)
            return buildGroups(t, depth - 1, groups, obj, next, flat);
        CBSPOrthoNode* n = splitNode(c, m);
        n->left = pos.count ? buildGroups(t, depth - 1, &pos, obj, next, flat) : bareLeaf();
        n->right = neg.count ? buildGroups(t, depth - 1, &neg, obj, next, flat) : bareLeaf();
        return n;
    }
    bool otherWide = flat ? (s.ext[0] >= DIM_ORTHOBSP || s.ext[2] >= DIM_ORTHOBSP)
                          : (s.ext[0] >= DIM_ORTHOBSP || s.ext[1] >= DIM_ORTHOBSP || s.ext[2] >= DIM_ORTHOBSP);
    if (otherWide) return buildGroups(t, depth - 1, groups, obj, next, flat);
    return groupLeaf(t, groups);
}

}  // namespace

CBSPOrthoNode* CBSPOrtho::BuildNodeWithFigures(int depth, CList<CFaceGROUP>* groups, CObject3D* obj, int axis)
{
    return buildGroups(this, depth, groups, obj, axis, false);
}

CBSPOrthoNode* CBSPOrtho::BuildNodeWithFigures2D(int depth, CList<CFaceGROUP>* groups, CObject3D* obj, int axis)
{
    return buildGroups(this, depth, groups, obj, axis, true);
}

// Appends to edges, so passing one list for several groups also finds the segments they share. The
// entries point at the group's figures and are valid only while the group lives.
void CBSPOrtho::EdgesGroup(CFaceGROUP* group, CList<EdgeG>* edges, CVertex* vertices)
{
    if (!group->figures) return;
    const float tol2 = SMALLF2 * SMALLF2;
    // Ends are matched by position, not index, so vertices duplicated along a seam still count as
    // one.
    auto near = [&](int i, int j) { return vdist2(vertices[i].Stok, vertices[j].Stok) < tol2; };
    for (CElement<CFigure>* fe = group->figures->first; fe; fe = fe->next) {
        CFigure* fig = &fe->data;
        int pos = 0;
        for (CElement<int>* p = fig->List.first; p; p = p->next, pos++) {
            const int a = p->data;
            // The last point joins back to the first, closing the outline.
            const int b = p->next ? p->next->data : fig->List.first->data;
            EdgeG* shared = nullptr;
            // Both directions are tried, since two neighbouring outlines may run along a common
            // segment in opposite senses.
            for (CElement<EdgeG>* e = edges->first; e && !shared; e = e->next)
                if ((near(e->data.a, a) && near(e->data.b, b)) || (near(e->data.a, b) && near(e->data.b, a)))
                    shared = &e->data;
            if (shared) {
                shared->state = 2;
                shared->figure2 = fig;
                shared->position2 = pos;
            } else {
                EdgeG* e = edges->InsertLast();
                e->a = a;
                e->b = b;
                e->state = 1;
                e->figure1 = fig;
                e->position1 = pos;
            }
        }
    }
}

// Without recursion: the caller's depth bounds a build, not the release of a tree made by hand.
void CBSPOrtho::FreeNode(CBSPOrthoNode* node)
{
    std::vector<CBSPOrthoNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        CBSPOrthoNode* n = stack.back();
        stack.pop_back();
        // The children must be stacked before the node is deleted.
        if (n->left) stack.push_back(n->left);
        if (n->right) stack.push_back(n->right);
        delete n->groups;
        delete n->faces;
        delete n;
    }
}

// Lists returned by earlier queries die here. Each pointer is nulled, so the destructor can follow
// an explicit call. GroupList holds only pointers, and deleting it frees no group.
void CBSPOrtho::Free()
{
    delete Groups;
    Groups = nullptr;
    delete GroupList;
    GroupList = nullptr;
    FreeNode(root);
    root = nullptr;
    delete FaceList;
    FaceList = nullptr;
    for (CList<int>*& l : SlotLists) {
        delete l;
        l = nullptr;
    }
    // Swapping with an empty vector gives the storage back, which clear() would keep.
    for (std::vector<int>& v : SlotFaces) std::vector<int>().swap(v);
}

void CBSPOrtho::cleanNode(CBSPOrthoNode* node)
{
    std::vector<CBSPOrthoNode*> stack;
    if (node) stack.push_back(node);
    while (!stack.empty()) {
        CBSPOrthoNode* n = stack.back();
        stack.pop_back();
        if (n->kind == 1) {
            if (n->right) stack.push_back(n->right);
            if (n->left) stack.push_back(n->left);
        }
        // Split nodes made by the builds have no groups, so for them this returns at once.
        n->clean();
    }
}

// Reaches the group copies in the leaves, not the master groups in Groups. The tree keeps its
// shape.
void CBSPOrtho::clean() { cleanNode(root); }
