// Vertex attribution and weight smoothing: edge smoothing over the mesh, joint blending around the
// pivots of a tree or of the temporary nodes (at rest or posed), three-node weights and whole
// mapping islands given to one node.
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/degen.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Gives each vertex up to four node indices with weights, by several independent routes. The edge
// smoothing works on a welded copy: it resets the weights, splits them across edges where the node
// changes, builds the neighbour tables, runs the passes over them and hands the arrays back to the
// object. The joint routes work on the object itself: tagVertices first decides who takes part
// through tag, then each node blends the vertices near its pivot. The three pointers here expose
// the file's neighbour tables, valid from InitLinkedVertices until the next FreeLinkedVertices.
int* arraylinkedvertices = nullptr;
int* arraylinkedvertices_nb = nullptr;
int* arraylinkedvertices_start = nullptr;

namespace {

// The lists one after another: vertex v's entries start at linkedStart[v]. Built in two walks over
// the faces (the counts, then the entries), so the table costs what it holds.
std::vector<int> linked, linkedCount, linkedStart;
// True during the first walk, when link only counts. Both walks must make the same link calls, or
// the second one would write outside the room the first one measured.
bool counting = false;

// Appends b to a's list; a full list (LINKED_VERTICES) takes no more.
void link(int a, int b)
{
    if (a < 0 || b < 0 || a >= (int)linkedCount.size()) return;
    // The count is also the write cursor: the next entry goes to linkedStart[a] + n. Duplicates
    // are kept, so a neighbour reached through two faces appears twice.
    int& n = linkedCount[(size_t)a];
    if (n >= LINKED_VERTICES) return;
    if (!counting) linked[(size_t)linkedStart[(size_t)a] + (size_t)n] = b;
    n++;
}

// The corner of face g opposite the edge (p, q) that g shares with a face, or -1.
int opposite(const CFace& g, int p, int q)
{
    const int v[3] = {g.v0, g.v1, g.v2};
    // A neighbour wound the same way runs the shared edge backwards, so the test looks for q
    // followed by p. With p = 1, q = 2 and g = (2, 1, 7) the result is 7; a neighbour wound the
    // other way gives -1.
    for (int r = 0; r < 3; r++)
        if (v[r] == q && v[(r + 1) % 3] == p) return v[(r + 2) % 3];
    return -1;
}

void clearMarks(CObject3D* obj, bool vertices)
{
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].tag = obj->Faces[f].tag2 = 0;
    if (vertices)
        for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = obj->Vertices[v].tag2 = 0;
}

// The vertices that take part: all (selection cleared) or the selected ones.
void tagVertices(CObject3D* obj, int all)
{
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].tag = obj->Faces[f].tag2 = 0;
    for (int v = 0; v < obj->nVertices; v++) {
        CVertex& x = obj->Vertices[v];
        // Only the value 1 means all; any other value takes the selection from tag2. The faces
        // lose both marks in either case.
        if (all == 1) {
            x.tag = 1;
            x.tag2 = 0;
        } else {
            x.tag = x.tag2;
        }
    }
}

// Step 4 of the edge smoothing on the faces that pass.
template <class Pass>
void edgePairs(CObject3D* c, Pass pass)
{
    for (int f = 0; f < c->nFaces; f++) {
        if (!pass(c->Faces[f])) continue;
        CVertex* va = &c->Vertices[c->Faces[f].v0];
        CVertex* vb = &c->Vertices[c->Faces[f].v1];
        CVertex* vc = &c->Vertices[c->Faces[f].v2];
        // Index[0] is read once and never written here, so the result of one face cannot change
        // which node its corners belong to. Only slot 1 and the two weights are overwritten, and
        // the last edge to touch a vertex wins.
        const unsigned short a = va->Index[0], b = vb->Index[0], cc = vc->Index[0];
        auto half = [](CVertex* p, CVertex* q, unsigned short ip, unsigned short iq) {
            p->Weights[0] = p->Weights[1] = q->Weights[0] = q->Weights[1] = 0.5f;
            p->Index[1] = iq;
            q->Index[1] = ip;
        };
        // With corners on nodes 1, 2 and 3, the first corner is paired with 2 and then with 3, the
        // second with 1 and then with 3, the third with 1 and then with 2. All three end at 0.5
        // and 0.5.
        if (a != b) half(va, vb, a, b);
        if (a != cc) half(va, vc, a, cc);
        if (b != cc) half(vc, vb, cc, b);
    }
}

// Four passes pulling w1 towards the neighbours'.
template <class Pass>
void passes(CObject3D* c, Pass pass)
{
    for (int round = 0; round < 4; round++)
        for (int m = 0; m < c->nVertices; m++) {
            if (!pass(m) || linkedCount[(size_t)m] == 0) continue;
            // The update is in place, so vertices later in the round already read the new values
            // of earlier ones.
            CVertex& x = c->Vertices[m];
            const unsigned short p = x.Index[0];
            for (int j = 0; j < linkedCount[(size_t)m]; j++) {
                const CVertex& k = c->Vertices[linked[(size_t)linkedStart[(size_t)m] + (size_t)j]];
                // Neighbours on the same node say nothing about a border and are skipped. Each
                // other neighbour replaces the previous result, so the last one in the list
                // decides: with Weights[0] at 1 and the neighbour's Weights[1] at 0.5, the new
                // value is 0.75.
                if (k.Index[0] == p) continue;
                x.Index[1] = k.Index[0];
                x.Weights[1] = (x.Weights[0] + k.Weights[1]) * 0.5f;
            }
        }
}

CObject3D* weldedCopy(CObject3D* obj)
{
    // The mapping goes to the faces before vertices are merged; giveBack makes the reverse call,
    // so the two must stay paired. Callers test the result for null before using it.
    obj->SetMappingFacesFromVertices();
    return ConvertLinear(obj, SMALLF, 100);
}

void giveBack(CObject3D* obj, CObject3D* c)
{
    // The tables describe the copy's vertices, so they go before its arrays are handed to the
    // object.
    FreeLinkedVertices();
    c->SetMappingVerticesFromFaces();
    TakeArraysOf(obj, c);
    obj->Modified = 1;
}

// The joint blend of one vertex at distance t below r from the joint of node and other.
void blend(CVertex& x, float t, float r, const CNode* node, const CNode* other)
{
    // Written as a negation so that a NaN distance is refused too. Past this line t / r lies from
    // 0 up to, but not including, 1.
    if (!(t < r) || r <= 0) return;
    const unsigned short a = (unsigned short)node->Id, b = (unsigned short)other->Id;
    const float w0 = simpleadapt(t / r);
    // The vertex keeps its own node in slot 0 and gets the other side of the joint in slot 1, so
    // the blend works from both sides. A vertex on neither node is left alone.
    if (x.Index[0] == a) {
        x.Index[1] = b;
        x.Weights[0] = w0;
        x.Weights[1] = 1 - w0;
    }
    if (x.Index[0] == b) {
        x.Index[1] = a;
        x.Weights[0] = w0;
        x.Weights[1] = 1 - w0;
    }
}

CNode* treeNode(CTree* tree, int id) { return tree ? tree->Node(id) : nullptr; }

}  // namespace

void InitLinkedVertices(CObject3D* obj)
{
    FreeLinkedVertices();
    // Fills f01, f12 and f20, which the walk below reads as neighbouring face numbers; values
    // outside the face range are taken as open edges.
    obj->SetF012Near();
    linkedCount.assign((size_t)obj->nVertices, 0);
    // One entry more than there are vertices, so the last one holds the total size.
    linkedStart.assign((size_t)obj->nVertices + 1, 0);
    auto walk = [&]() {
        for (int f = 0; f < obj->nFaces; f++) {
            const CFace& F = obj->Faces[f];
            const int a = F.v0, b = F.v1, c = F.v2;
            link(a, b);
            link(b, c);
            link(c, a);
            link(a, c);
            link(b, a);
            link(c, b);
            const int edges[3][3] = {{a, b, F.f01}, {b, c, F.f12}, {c, a, F.f20}};
            for (const auto& e : edges) {
                if (e[2] < 0 || e[2] >= obj->nFaces) continue;
                const int o = opposite(obj->Faces[e[2]], e[0], e[1]);
                if (o < 0) continue;
                link(e[0], o);
                link(e[1], o);
            }
        }
    };
    counting = true;
    walk();
    // Counts of 3, 2 and 4 give starts of 0, 3, 5 and 9.
    for (size_t v = 0; v < linkedCount.size(); v++) linkedStart[v + 1] = linkedStart[v] + linkedCount[v];
    linked.resize((size_t)linkedStart.back());
    // Back to zero because the second walk uses the counts as cursors and rebuilds them to the
    // same values.
    std::fill(linkedCount.begin(), linkedCount.end(), 0);
    counting = false;
    walk();
    // Taken only after the last resize, since a reallocation would leave the pointers dangling.
    arraylinkedvertices = linked.data();
    arraylinkedvertices_nb = linkedCount.data();
    arraylinkedvertices_start = linkedStart.data();
}

void FreeLinkedVertices()
{
    linked.clear();
    linked.shrink_to_fit();
    linkedCount.clear();
    linkedCount.shrink_to_fit();
    linkedStart.clear();
    linkedStart.shrink_to_fit();
    arraylinkedvertices = arraylinkedvertices_nb = arraylinkedvertices_start = nullptr;
}

void SmoothWeights(CObject3D* obj)
{
    if (!obj || obj->nFaces <= 0) return;
    clearMarks(obj, true);
    CObject3D* c = weldedCopy(obj);
    if (!c) return;
    // Every vertex starts again fully on its first node, so earlier smoothing in slots 0 and 1
    // does not accumulate.
    for (int v = 0; v < c->nVertices; v++) {
        CVertex& x = c->Vertices[v];
        x.tag = 1;
        x.Index[1] = x.Index[0];
        x.Weights[0] = 1;
        x.Weights[1] = 0;
    }
    edgePairs(c, [](const CFace&) { return true; });
    // Built on the welded copy, not on obj, because the passes index the copy's vertices.
    InitLinkedVertices(c);
    passes(c, [](int) { return true; });
    giveBack(obj, c);
}

void SmoothWeightsFromSelected(CObject3D* obj)
{
    if (!obj || obj->nFaces <= 0) return;
    ZOR& z = Scene;
    if (!z.FaceSelectionMode && !z.VertexSelection) return;
    // The marks are not cleared beforehand, unlike in SmoothWeights: the selection is read from
    // the copy's tag2.
    CObject3D* c = weldedCopy(obj);
    if (!c) return;
    // Face mode takes precedence when both modes are on.
    if (z.FaceSelectionMode) {
        for (int v = 0; v < c->nVertices; v++) c->Vertices[v].tag = 0;
        for (int f = 0; f < c->nFaces; f++) {
            CFace& F = c->Faces[f];
            F.tag = F.tag2;
            if (F.tag) c->Vertices[F.v0].tag = c->Vertices[F.v1].tag = c->Vertices[F.v2].tag = 1;
        }
    } else {
        for (int v = 0; v < c->nVertices; v++) c->Vertices[v].tag = c->Vertices[v].tag2;
        for (int f = 0; f < c->nFaces; f++) {
            CFace& F = c->Faces[f];
            // One selected corner is enough for the face to pass, so the edge step can also write
            // to its unselected corners. The later passes touch tagged vertices only.
            F.tag = c->Vertices[F.v0].tag || c->Vertices[F.v1].tag || c->Vertices[F.v2].tag ? 1 : 0;
        }
    }
    for (int v = 0; v < c->nVertices; v++) {
        CVertex& x = c->Vertices[v];
        if (!x.tag) continue;
        x.Index[1] = x.Index[0];
        x.Weights[0] = 1;
        x.Weights[1] = 0;
    }
    edgePairs(c, [](const CFace& F) { return F.tag != 0; });
    InitLinkedVertices(c);
    passes(c, [&](int m) { return c->Vertices[m].tag != 0; });
    giveBack(obj, c);
}

// Maps a relative distance from 0 to 1 onto a weight from 0.25 to 1, rising fast and then
// flattening: 0 gives 0.25, 0.5 gives 0.90625 and 1 gives 1. The blend therefore meets full weight
// without a step at the edge of its radius.
float simpleadapt(float x)
{
    const float u = 1 - x;
    return 0.25f + 0.75f * (1 - u * u * u);
}

void CalcWeights(CObject3D* obj, CNode* node, CNode* other)
{
    if (!obj || !node || !other || node->NbSons <= 0 || !node->Sons[0]) return;
    const CVector J = node->Pivot;
    // Half the bone to the first son. With a son 10 units away the radius is 5, and a vertex of
    // this node at 2.5 gets 0.90625, the other node 0.09375.
    const float r = vsub(node->Sons[0]->Pivot, J).Norme() * 0.5f;
    for (int v = 0; v < obj->nVertices; v++) {
        CVertex& x = obj->Vertices[v];
        if (x.tag) blend(x, vsub(x.Stok, J).Norme(), r, node, other);
    }
    obj->Modified = 1;
}

void SmoothWeightsBones(CObject3D* obj, CTree* tree, int all)
{
    if (!obj || !tree || !tree->Root) return;
    tagVertices(obj, all);
    const int n = tree->NbNodes();
    for (int id = 0; id < n; id++) {
        CNode* node = tree->Node(id);
        // Only links of a chain qualify: a fork, a leaf or the root has no single bone on each
        // side. Where the reaches of two joints overlap, the higher id is applied last and wins.
        if (node && node->NbSons == 1 && node->Father) CalcWeights(obj, node, node->Father);
    }
}

void SmoothWeightsNoding(CObject3D* obj, int all)
{
    ZOR& z = Scene;
    const int cur = z.CurrentWorldObject;
    if (!obj || cur < 0 || cur >= z.NbWorldObjects) return;
    tagVertices(obj, all);
    const int n = z.NbNodes[cur] > TEMP_NODES_MAX ? TEMP_NODES_MAX : z.NbNodes[cur];
    for (int k = 0; k < n; k++) {
        CNode* node = z.Nodes[cur][k];
        if (!node || node->NbSons != 1) continue;
        // The Father link is only the starting value: a temporary node of this object that lists
        // the node through IndexNode replaces it, the last match winning.
        CNode* parent = node->Father;
        for (int j = 0; j < n; j++)
            if (z.Nodes[cur][j] && z.Nodes[cur][j]->IndexNode(node) >= 0) parent = z.Nodes[cur][j];
        if (parent) CalcWeights(obj, node, parent);
    }
}

CObject3D* SmoothWeightsBonesCalc(CObject3D* obj, CTree* tree, int all)
{
    if (!obj || !tree || !tree->Root || !tree->Palette) return obj;
    tagVertices(obj, all);
    const int n = tree->NbNodes();
    // An index outside the palette gives null, and the vertex then counts at its rest position.
    auto matrix = [&](int id) -> const CMatrix* { return id >= 0 && id < n ? &tree->Palette[id] : nullptr; };
    for (int v = 0; v < obj->nVertices; v++) {
        CVertex& x = obj->Vertices[v];
        const CMatrix* a = matrix(x.Index[0]);
        const CMatrix* b = matrix(x.Index[1]);
        const CVector pa = a ? vmulPoint(x.Stok, *a) : x.Stok;
        const CVector pb = b ? vmulPoint(x.Stok, *b) : x.Stok;
        // The posed position is computed for all vertices before any blend changes a weight, so
        // every joint below measures against the same pose. The second share is taken as 1 -
        // Weights[0], not read from Weights[1].
        x.Calc = vadd(vscale(pa, x.Weights[0]), vscale(pb, 1 - x.Weights[0]));
    }
    // All pivots are posed first, because the radius below also needs the son's posed point.
    for (int id = 0; id < n; id++)
        if (CNode* node = tree->Node(id)) node->SmoothPoint = vmulPoint(node->Pivot, tree->Palette[id]);
    for (int id = 0; id < n; id++) {
        CNode* node = tree->Node(id);
        if (!node || node->NbSons != 1 || !node->Father || !node->Sons[0]) continue;
        const float r = vsub(node->Sons[0]->SmoothPoint, node->SmoothPoint).Norme() * 0.5f;
        for (int v = 0; v < obj->nVertices; v++) {
            CVertex& x = obj->Vertices[v];
            if (x.tag) blend(x, vsub(x.Calc, node->SmoothPoint).Norme(), r, node, node->Father);
        }
    }
    obj->Modified = 1;
    // The caller gets back the object it passed in, changed in place, not a copy.
    return obj;
}

void CalcWeightsMore(CObject3D* obj, CNode* node, CNode* parent, CNode* child)
{
    // At least one neighbour is required, which lets the last branch below use child without
    // testing it.
    if (!obj || !node || (!parent && !child)) return;
    // Each region is centred half-way along its bone.
    const float rp = parent ? vsub(node->Pivot, parent->Pivot).Norme() * 0.5f : 0;
    const float rc = child ? vsub(node->Pivot, child->Pivot).Norme() * 0.5f : 0;
    const CVector cp = parent ? vscale(vadd(node->Pivot, parent->Pivot), 0.5f) : node->Pivot;
    const CVector cc = child ? vscale(vadd(node->Pivot, child->Pivot), 0.5f) : node->Pivot;
    const unsigned short id = (unsigned short)node->Id;
    for (int v = 0; v < obj->nVertices; v++) {
        CVertex& x = obj->Vertices[v];
        // Unlike blend, only vertices whose first node is this one are changed.
        if (!x.tag || x.Index[0] != id) continue;
        float B = 0, D = 0;
        if (parent && rp > 0) {
            const float dp = vsub(x.Stok, cp).Norme();
            // Zero at the middle of the bone, rising towards 3 near its ends and zero again
            // outside the sphere. The child's term works the same way but rises only towards 1.
            if (dp < rp) B = 3 * dp / rp;
        }
        if (child && rc > 0) {
            const float dc = vsub(x.Stok, cc).Norme();
            if (dc < rc) D = dc / rc;
        }
        // Normalises the shares 5, B and D to a sum of 1; the divisor is at least 5. With B = 1.5
        // and D = 0 the node keeps about 0.77 and the parent gets about 0.23.
        const float E = 1 / (5 + B + D);
        x.Index[2] = x.Index[3] = 0;
        x.Weights[2] = x.Weights[3] = 0;
        x.Weights[0] = 5 * E;
        if (parent && child) {
            x.Index[1] = (unsigned short)parent->Id;
            x.Index[2] = (unsigned short)child->Id;
            x.Weights[1] = B * E;
            x.Weights[2] = D * E;
        } else if (parent) {
            x.Index[1] = (unsigned short)parent->Id;
            x.Weights[1] = B * E;
        } else {
            x.Index[1] = (unsigned short)child->Id;
            x.Weights[1] = D * E;
        }
    }
}

void SmoothWeightsBonesMore(CObject3D* obj, CTree* tree, int all)
{
    if (!obj || !tree || !tree->Root) return;
    tagVertices(obj, all);
    for (int v = 0; v < obj->nVertices; v++) {
        CVertex& x = obj->Vertices[v];
        // The reset does not look at tag, so vertices outside the selection also return to their
        // first node alone.
        x.Weights[0] = 1;
        x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
        x.Index[1] = x.Index[2] = x.Index[3] = 0;
    }
    const int n = tree->NbNodes();
    for (int id = 0; id < n; id++) {
        CNode* node = treeNode(tree, id);
        if (!node) continue;
        // The root comes with a null father and a fork or leaf with a null child; a node lacking
        // both is turned away by the callee.
        CalcWeightsMore(obj, node, node->Father, node->NbSons == 1 ? node->Sons[0] : nullptr);
    }
    obj->Modified = 1;
}

void MappingCoordAffectWeights(CObject3D* obj, int node)
{
    if (!obj || node < 0) return;
    // The face marks must start at zero, since any face tagged after the search counts as part of
    // an island.
    for (int v = 0; v < obj->nVertices; v++) obj->Vertices[v].tag = 0;
    for (int f = 0; f < obj->nFaces; f++) obj->Faces[f].tag = 0;
    obj->SetF012Near();
    for (int f = 0; f < obj->nFaces; f++)
        if (obj->Faces[f].tag2) obj->TagMappingCoordiantesFaces(f, f, f + 1);
    for (int f = 0; f < obj->nFaces; f++) {
        const CFace& F = obj->Faces[f];
        if (F.tag) obj->Vertices[F.v0].tag = obj->Vertices[F.v1].tag = obj->Vertices[F.v2].tag = 1;
    }
    for (int v = 0; v < obj->nVertices; v++) {
        CVertex& x = obj->Vertices[v];
        if (!x.tag) continue;
        // All four slots are rewritten, so no share of an earlier node remains.
        x.Index[0] = (unsigned short)node;
        x.Index[1] = x.Index[2] = x.Index[3] = 0;
        x.Weights[0] = 1;
        x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
    }
    obj->Modified = 1;
}

void ReplaceNodingIndex(int object, int from, int to)
{
    CObject3D* o = BoneWorldObject(object);
    if (!o) return;
    const unsigned short a = (unsigned short)from, b = (unsigned short)to;
    for (int v = 0; v < o->nVertices; v++) {
        // The two slots are renamed independently and the weights stay. A vertex held by both from
        // and to ends with to in both slots and the same total weight.
        if (o->Vertices[v].Index[0] == a) o->Vertices[v].Index[0] = b;
        if (o->Vertices[v].Index[1] == a) o->Vertices[v].Index[1] = b;
    }
}
