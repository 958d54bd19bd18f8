// Skin weights from bone trees and the face-group numberings they use (see skinweights.h).
#include "modelling/skinweights.h"

#include "animation/bones/tree.h"
#include "animation/bones/voxelbind.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

inline float vlength(const CVector& a) { return std::sqrt(vdot(a, a)); }

inline CVector faceCentre(const CObject3D* o, int f)
{
    const CFace& F = o->Faces[f];
    return vscale(vadd(vadd(o->Vertices[F.v0].Stok, o->Vertices[F.v1].Stok), o->Vertices[F.v2].Stok), 0.33333334f);
}

inline int neighbourOf(const CObject3D* o, int f, int k)
{
    const CFace& F = o->Faces[f];
    const int h = k == 0 ? F.f01 : k == 1 ? F.f12 : F.f20;
    return h >= 0 && h < o->nFaces ? h : -1;  // a stale table never leads outside the faces
}

inline unsigned short nodeId(const CNode* n) { return (unsigned short)(n->Id & 0xFFFF); }

// Slots 0 and 1 of the three corners of face f; slots 2 and 3 are left as they are.
void bindFace(CObject3D* o, int f, unsigned short a, unsigned short b, float wa, float wb)
{
    const CFace& F = o->Faces[f];
    for (int v : {F.v0, F.v1, F.v2}) {
        CVertex& V = o->Vertices[v];
        V.Index[0] = a;
        V.Index[1] = b;
        V.Weights[0] = wa;
        V.Weights[1] = wb;
    }
}

// The node table of world object i, or an empty one.
struct NodeTable {
    CNode** nodes = nullptr;
    int count = 0;
};

NodeTable tableOf(int i)
{
    NodeTable t;
    if (i < 0 || i >= Scene.NbWorldObjects || !Scene.WorldObjects || !Scene.WorldObjects[i] || !Scene.Nodes) return t;
    t.nodes = Scene.Nodes[i];
    t.count = std::min<int>(Scene.NbNodes[i], RNT_NODES);
    if (t.count < 0) t.count = 0;
    return t;
}

// Nearest node by squared pivot distance strictly below `limit`, first in table order on ties.
CNode* nearestNode(const NodeTable& t, const CVector& p, float limit)
{
    CNode* best = nullptr;
    float bd = limit;
    for (int j = 0; j < t.count; j++) {
        CNode* n = t.nodes[j];
        if (!n) continue;
        const float d = vdist2(n->Pivot, p);
        if (d < bd) {
            bd = d;
            best = n;
        }
    }
    return best;
}

// The state of one binding: the object, its table, and each face's nearest node found once
// (the centres do not move while the binding runs).
class Binding {
public:
    Binding(CObject3D* obj, const NodeTable& table)
        : o(obj), t(table), near((size_t)obj->nFaces, nullptr), found((size_t)obj->nFaces, 0)
    {
    }

    CNode* nearest(int f)
    {
        if (!found[(size_t)f]) {
            near[(size_t)f] = nearestNode(t, faceCentre(o, f), SKIN_NODE_REACH2);
            found[(size_t)f] = 1;
        }
        return near[(size_t)f];
    }

    // Binds face f and grows from it, depth first as the recursive form would.
    void grow(int f, int depth, CNode* N)
    {
        struct Frame {
            int face, depth;
            CNode* node;
        };
        std::vector<Frame> stack{{f, depth, N}};
        while (!stack.empty()) {
            const Frame fr = stack.back();
            stack.pop_back();
            if (o->Faces[fr.face].visited) continue;
            CNode* B = bindOne(fr.face, fr.node);
            // Pushed last to first so that edge 0's subtree is finished before edge 1 is tried;
            // a face reached again by then is skipped when popped, as its visit mark says.
            for (int k = 2; k >= 0; k--) {
                const int h = neighbourOf(o, fr.face, k);
                if (h >= 0 && o->Faces[h].tag > fr.depth) stack.push_back({h, fr.depth + 1, B});
            }
        }
    }

    CObject3D* o;
    NodeTable t;

private:
    // Chooses between N and its children for face f, writes the corners, marks f visited and
    // returns the node its neighbours grow from.
    CNode* bindOne(int f, CNode* N)
    {
        const CVector C = faceCentre(o, f);
        const CVector& n = o->Faces[f].Norm;
        float best = 0, weight = 0;
        CNode* B = N;
        for (int k = 0; k < N->NbSons; k++) {
            CNode* K = N->Sons[k];
            if (!K) continue;
            const CVector D = vsub(K->Pivot, N->Pivot);
            const float L = vlength(D);
            // A bone of no length has no direction: no face can lie past its split plane.
            if (!(L > 0)) continue;
            const CVector d = vscale(D, 1.0f / L);
            const CVector P = vscale(vadd(N->Pivot, vscale(K->Pivot, 4)), 0.2f);
            // At a fork, a child continuing into a single grandchild splits along the bend.
            CNode* G = N->NbSons >= 2 && K->NbSons == 1 ? K->Sons[0] : nullptr;
            CVector v = d;
            if (G) {
                const CVector E = vdirection(vsub(G->Pivot, K->Pivot));
                if (std::fabs(vdot(vcross(E, d), n)) < 0.3f) v = vadd(d, E);
            }
            CVector V = vdirection(v);
            if (vdot(V, C) - vdot(V, P) <= 0) continue;
            if (G) V = vdirection(vadd(V, vscale(vdirection(vsub(G->Pivot, N->Pivot)), 0.5f)));
            const float tt = vdot(V, vsub(C, K->Pivot));
            const float a = vdot(vdirection(vsub(C, N->Pivot)), d);
            if (tt > -0.01f * L) {
                if (a > best) {
                    best = a;
                    weight = 1;
                    B = K;
                }
            } else if (a > best && nearest(f) != K) {
                weight = 1 - vlength(vsub(C, K->Pivot)) / vlength(vsub(P, K->Pivot));
                best = a;
                B = K;
            }
        }
        o->Faces[f].visited = 1;
        if (B != N) {
            bindFace(o, f, nodeId(B), nodeId(N), weight, 1 - weight);
            return B;
        }
        CNode* R = N->Father;
        if (!R) {
            bindFace(o, f, nodeId(N), nodeId(N), 1, 0);
            return B;
        }
        const CVector u = vdirection(vsub(N->Pivot, R->Pivot));
        const CVector Q = vscale(vadd(R->Pivot, vscale(N->Pivot, 4)), 0.2f);
        const float q = vlength(vsub(Q, N->Pivot));
        // A parent at the node's own place leaves nothing to blend along.
        if (vdot(u, vsub(C, N->Pivot)) > 0 || !(q > 0)) {
            bindFace(o, f, nodeId(N), nodeId(N), 1, 0);
            return B;
        }
        const float r = vlength(vsub(C, N->Pivot)) / q, w = 1 - r;
        if (w > 0.5f)
            bindFace(o, f, nodeId(N), nodeId(R), w, r);
        else
            bindFace(o, f, nodeId(R), nodeId(N), r, w);
        return B;
    }

    std::vector<CNode*> near;
    std::vector<char> found;
};

// Per vertex, the faces using it (compressed rows), for the floods through shared vertices.
struct VertexFaces {
    explicit VertexFaces(const CObject3D* o) : start((size_t)o->nVertices + 1, 0)
    {
        for (int j = 0; j < o->nFaces; j++)
            for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2})
                if (v >= 0 && v < o->nVertices) start[(size_t)v + 1]++;
        for (size_t v = 1; v < start.size(); v++) start[v] += start[v - 1];
        faces.resize((size_t)start.back());
        std::vector<int> at(start.begin(), start.end() - 1);
        for (int j = 0; j < o->nFaces; j++)
            for (int v : {o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2})
                if (v >= 0 && v < o->nVertices) faces[(size_t)at[(size_t)v]++] = j;
    }
    std::vector<int> start, faces;
};

// The faces of tag 0 reached from f through edge neighbours or shared vertex indices get g. The
// set is what the face-by-face scan for shared vertices gives, in time linear in its size.
void floodFull(CObject3D* o, const VertexFaces& vf, int f, int g, std::vector<int>& stack)
{
    if (g == 0 || f < 0 || f >= o->nFaces || o->Faces[f].tag != 0) return;
    o->Faces[f].tag = g;
    stack.assign(1, f);
    while (!stack.empty()) {
        const int h = stack.back();
        stack.pop_back();
        auto enter = [&](int e) {
            if (e >= 0 && o->Faces[e].tag == 0) {
                o->Faces[e].tag = g;
                stack.push_back(e);
            }
        };
        for (int k = 0; k < 3; k++) enter(neighbourOf(o, h, k));
        for (int v : {o->Faces[h].v0, o->Faces[h].v1, o->Faces[h].v2})
            if (v >= 0 && v < o->nVertices)
                for (int s = vf.start[(size_t)v]; s < vf.start[(size_t)v + 1]; s++) enter(vf.faces[(size_t)s]);
    }
}

int numberGroupsFull(CObject3D* o)
{
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    const VertexFaces vf(o);
    std::vector<int> stack;
    int g = 1;
    for (int seed = 0; seed < o->nFaces; seed++)
        if (o->Faces[seed].tag == 0) floodFull(o, vf, seed, g++, stack);
    return g;
}

// The most frequent of the bone indices below RNT_NODES (the lowest among equals), 0 for none.
class BoneHistogram {
public:
    BoneHistogram() : counts(RNT_NODES, 0) {}
    void add(unsigned short b)
    {
        if (b >= RNT_NODES) return;
        if (counts[b]++ == 0) used.push_back(b);
    }
    // The winner; the counters are cleared for the next use.
    int take()
    {
        int win = 0, most = 0;
        for (int b : used) {
            if (counts[(size_t)b] > most || (counts[(size_t)b] == most && b < win)) {
                most = counts[(size_t)b];
                win = b;
            }
            counts[(size_t)b] = 0;
        }
        used.clear();
        return win;
    }

private:
    std::vector<int> counts;
    std::vector<int> used;
};

void resetSlots(CObject3D* o)
{
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& V = o->Vertices[v];
        V.Index[1] = V.Index[2] = V.Index[3] = 0;
        V.Weights[0] = 1;
        V.Weights[1] = V.Weights[2] = V.Weights[3] = 0;
    }
}

}  // namespace

CNode* NodeClose(int i, CVector p) { return nearestNode(tableOf(i), p, SKIN_NODE_REACH2); }

void recursnodeaffectweights(int i, int f, int depth, CNode* N)
{
    const NodeTable t = tableOf(i);
    if (!t.nodes || !N) return;
    CObject3D* o = Scene.WorldObjects[i];
    if (f < 0 || f >= o->nFaces) return;
    Binding(o, t).grow(f, depth, N);
}

CObject3D* CalculateWeightsTree(int i)
{
    const NodeTable t = tableOf(i);
    if (!t.nodes || t.count == 0 || !t.nodes[0]) return nullptr;
    CObject3D* o = Scene.WorldObjects[i];
    for (int j = 0; j < t.count; j++)
        if (t.nodes[j]) t.nodes[j]->Father = nullptr;
    for (int j = 0; j < t.count; j++)
        if (CNode* n = t.nodes[j])
            for (int s = 0; s < n->NbSons && s < NODE_SONS; s++)
                if (n->Sons[s]) n->Sons[s]->Father = n;
    o->SetF012Near();
    resetSlots(o);
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Index[0] = BONE_UNBOUND;
    // Seeds: the selected faces, bound wholly to node 0, are level 1.
    std::vector<int> level;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        F.visited = 0;
        F.tag = F.tag2 ? 1 : 0;
        if (!F.tag2) continue;
        level.push_back(f);
        for (int v : {F.v0, F.v1, F.v2}) o->Vertices[v].Index[0] = 0;
        F.visited = 1;
    }
    // Levels: the faces of level b tag their untagged neighbours b + 1, level by level.
    std::vector<int> next;
    for (int b = 1; !level.empty(); b++) {
        next.clear();
        for (int f : level)
            for (int k = 0; k < 3; k++) {
                const int h = neighbourOf(o, f, k);
                if (h >= 0 && o->Faces[h].tag == 0) {
                    o->Faces[h].tag = b + 1;
                    next.push_back(h);
                }
            }
        level.swap(next);
    }
    Binding bind(o, t);
    // Leaves claim the faces past their ends that lie nearest to them.
    for (int j = 0; j < t.count; j++) {
        CNode* leaf = t.nodes[j];
        if (!leaf || leaf->NbSons != 0 || !leaf->Father) continue;
        const CVector d = vdirection(vsub(leaf->Pivot, leaf->Father->Pivot));
        const float end = vdot(d, leaf->Pivot);
        for (int f = 0; f < o->nFaces; f++) {
            CFace& F = o->Faces[f];
            if (F.visited || vdot(d, faceCentre(o, f)) - end <= 0 || bind.nearest(f) != leaf) continue;
            for (int v : {F.v0, F.v1, F.v2}) o->Vertices[v].Index[0] = nodeId(leaf);
            F.visited = 1;
        }
    }
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].tag != 1) continue;
        for (int k = 0; k < 3; k++) {
            const int h = neighbourOf(o, f, k);
            if (h >= 0 && !o->Faces[h].visited) bind.grow(h, 2, t.nodes[0]);
        }
    }
    // The rest: the nearest node, however far when none lies within reach.
    for (int f = 0; f < o->nFaces; f++) {
        if (o->Faces[f].visited) continue;
        CNode* Z = bind.nearest(f);
        if (!Z) Z = nearestNode(t, faceCentre(o, f), INFINITY);
        if (!Z) Z = t.nodes[0];  // centres of no finite distance
        bindFace(o, f, nodeId(Z), 0, 1, 0);
    }
    o->Modified = 1;
    return o;
}

void TagCloseToCloseFacesFull(CObject3D* obj, int f, int, int g)
{
    if (!obj || f < 0 || f >= obj->nFaces) return;
    std::vector<int> stack;
    floodFull(obj, VertexFaces(obj), f, g, stack);
}

int TagGroupCloseToCloseObjectTag(CObject3D* obj) { return obj->TagGroupCloseToClose(); }

int TagGroupCloseToCloseObjectTagFull(CObject3D* obj) { return numberGroupsFull(obj); }

void RecalculateIndexAndWeightsGroups(CObject3D* obj, int mode)
{
    if (!obj) return;
    if (mode == 0)
        obj->SetF012();
    else
        obj->SetF012Near();
    const int groups = mode == 2 ? numberGroupsFull(obj) : obj->TagGroupCloseToClose();
    resetSlots(obj);
    // The faces of each group, groups in number order.
    std::vector<int> start((size_t)groups + 1, 0), faces((size_t)obj->nFaces);
    for (int f = 0; f < obj->nFaces; f++) start[(size_t)obj->Faces[f].tag]++;
    for (int g = 0, sum = 0; g <= groups; g++) {
        const int c = start[(size_t)g];
        start[(size_t)g] = sum;
        sum += c;
    }
    std::vector<int> at(start);
    for (int f = 0; f < obj->nFaces; f++) faces[(size_t)at[(size_t)obj->Faces[f].tag]++] = f;
    BoneHistogram h;
    for (int g = 1; g < groups; g++) {
        const int from = start[(size_t)g], to = start[(size_t)g + 1];
        // Counted from the live values: a vertex shared with an earlier group carries its winner.
        for (int s = from; s < to; s++) {
            const CFace& F = obj->Faces[faces[(size_t)s]];
            for (int v : {F.v0, F.v1, F.v2}) h.add(obj->Vertices[v].Index[0]);
        }
        const unsigned short win = (unsigned short)h.take();
        for (int s = from; s < to; s++) {
            const CFace& F = obj->Faces[faces[(size_t)s]];
            for (int v : {F.v0, F.v1, F.v2}) obj->Vertices[v].Index[0] = win;
        }
    }
    obj->Modified = 1;
}

void RecalculateIndexAndWeightsMore(CObject3D* obj, int mode)
{
    if (!obj) return;
    resetSlots(obj);
    if (mode == 0) {
        for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = obj->Vertices[v].tag2;
    } else {
        for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = 0;
        for (int f = 0; f < obj->nFaces; f++)
            if (obj->Faces[f].tag2)
                for (int v : {obj->Faces[f].v0, obj->Faces[f].v1, obj->Faces[f].v2}) obj->Vertices[v].tag = 1;
    }
    BoneHistogram h;
    for (int v = 0; v < obj->nVertices; v++)
        if (obj->Vertices[v].tag) h.add(obj->Vertices[v].Index[0]);
    const unsigned short win = (unsigned short)h.take();
    for (int v = 0; v < obj->nVertices; v++)
        if (obj->Vertices[v].tag) obj->Vertices[v].Index[0] = win;
    obj->Modified = 1;
}
