// The "Bones and Props" generators that follow the mesh rather than its box: one temporary node
// per connected piece ("Create Tree Elements", "Nebulate"), per selected vertex joined along the
// mesh edges ("Create Mesh Tree"), per vertex of the replicate object laid into the object
// ("Create Replicate Tree"); and the props of a selection merged into one object with a node per
// prop ("Multi Object Linear Tree", "Create Nodal Tree").
#include "editor/bones.h"

#include "animation/objecttags.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/replicate.h"
#include "modelling/welding.h"
#include "scene/deletion.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace bonestruct {

// Turns a command code into a set of temporary nodes for the current object or for the selected
// props. The mesh generators share one pattern: derive the nodes from faces or vertices, reserve
// them with SetTempNodes, place the pivots and bind each vertex to a node. The props path instead
// collects one record per prop, orders or links the records, merges the meshes into a new object
// and gives it one node per record. Record number and node number are the same there, so the order
// of the records must be final before vertices are bound.
constexpr const char* NEBULATE_REFUSED = "This applies to a group of to be linked props as a tree.";
constexpr const char* RECURSIVE_REFUSED = "This applies to a group of to be linked props as a recursive nodal or vertical.";

// No range check: k has to be below the count given to SetTempNodes.
CNode* at(int object, int k) { return Scene.Nodes[object][k]; }

// 45825, 45826: one unlinked node per piece, node 0 at the bottom centre.
void treeElements(CObject3D* o, int object, bool near)
{
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = o->Faces[f].tag2 = 0;
    // n is used as one more than the last piece tag: tags 1 to n-1 get the node of the same number
    // and node 0 is extra. With no piece found there is still one node.
    const int n = near ? o->TagSelectingFacesCloseNear() : o->TagSelectingFacesClose();
    if (!SetTempNodes(object, n < 1 ? 1 : n)) return;
    CVector mn, mx;
    Box(o, mn, mx);
    const CVector b = o->BoundingCenter();
    // The largest y is the bottom here, so node 0 sits under the middle of the box.
    at(object, 0)->Pivot = vmake(b.x, mx.y, b.z);
    // Everything starts on node 0, and the loop below then changes only index slot 0 for the
    // pieces. Vertices of faces without a piece tag stay bound to node 0.
    for (int v = 0; v < o->nVertices; v++) BindToNode(o->Vertices[v], 0);
    for (int i = 1; i < n; i++) {
        // The piece is extracted only to measure its centre and is deleted straight away.
        CObject3D* piece = o->DuplicateSelected2(i);
        if (!piece) continue;
        at(object, i)->Pivot = piece->BoundingCenter();
        DeleteSceneMesh(piece);
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].tag == i)
                for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2}) o->Vertices[v].Index[0] = (unsigned short)i;
    }
}

// The pieces of the face-neighbour graph numbered 1, 2, ... from the lowest untagged face, as
// face tags; the number of pieces plus one.
int numberPieces(CObject3D* o)
{
    // Flood fill over the neighbour links with its own stack, so a large piece does not deepen the
    // call stack. Faces are tagged when pushed, which keeps each from being pushed twice. Two
    // islands of faces 0-3 and 4-5 get tags 1 and 2, and the result is 3.
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 0;
    int g = 1;
    std::vector<int> stack;
    for (int s = 0; s < o->nFaces; s++) {
        if (o->Faces[s].tag) continue;
        o->Faces[s].tag = g;
        stack.push_back(s);
        while (!stack.empty()) {
            // F refers to the face, not to the stack entry, so it stays valid through the pop and
            // the pushes that follow.
            const CFace& F = o->Faces[stack.back()];
            stack.pop_back();
            for (int nb : {F.f01, F.f12, F.f20})
                if (nb >= 0 && nb < o->nFaces && !o->Faces[nb].tag) {
                    o->Faces[nb].tag = g;
                    stack.push_back(nb);
                }
        }
        g++;
    }
    return g;
}

// 44801-44803: node 0 at the origin, one node per piece under it.
void nebulate(CObject3D* o, int object, unsigned code)
{
    // numberPieces reads the neighbour links, so they are set up first; the code decides which of
    // the two neighbour searches defines a piece.
    if (code == 44801)
        o->SetF012();
    else
        o->SetF012Near();
    // One more than the number of pieces, which is also the node count with node 0 included: three
    // pieces need four nodes.
    const int n = numberPieces(o);
    if (n > TEMP_NODES_MAX) {
        POK_NOTHING();
        return;
    }
    const bool ground = code == 44803;
    std::vector<CVector> sum((size_t)n, vmake(0, 0, 0));
    std::vector<int> count((size_t)n, 0);
    // In ground mode y holds a maximum instead of a sum. A start at 0 would win over pieces that
    // lie wholly at negative y.
    if (ground)
        for (int i = 1; i < n; i++) sum[(size_t)i].y = -100000;
    // A vertex no face uses goes to node 0 (it would keep an index that need not name a node).
    for (int v = 0; v < o->nVertices; v++) BindToNode(o->Vertices[v], 0);
    // A pivot is the mean of the piece's face centres, each face weighing the same whatever its
    // area. In ground mode y is the largest face centre instead: centres at y 2 and 6 give 6
    // rather than 4.
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const CVector m = vscale(vadd(vadd(o->Vertices[F.v0].Stok, o->Vertices[F.v1].Stok), o->Vertices[F.v2].Stok), 0.333333f);
        const int g = F.tag & 0xffff;
        CVector& s = sum[(size_t)g];
        s.x += m.x;
        s.z += m.z;
        if (ground)
            s.y = std::max(s.y, m.y);
        else
            s.y += m.y;
        count[(size_t)g]++;
        // A vertex shared by faces of two pieces ends up with the piece of the later face.
        for (int v : {F.v0, F.v1, F.v2}) BindToNode(o->Vertices[v], g);
    }
    if (!SetTempNodes(object, n)) return;
    for (int i = 1; i < n; i++) {
        CVector s = sum[(size_t)i];
        if (count[(size_t)i] > 0) {
            s.x /= (float)count[(size_t)i];
            s.z /= (float)count[(size_t)i];
            if (!ground) s.y /= (float)count[(size_t)i];
        }
        at(object, i)->Pivot = s;
        at(object, 0)->Add(at(object, i));  // refused past 128 children
    }
}

// 113664: one node per selected vertex, linked along the mesh edges between selected vertices.
void meshTree(CObject3D* o, int object)
{
    o->SetF012();
    CVector mn, mx;
    Box(o, mn, mx);
    // Nodes are numbered by distance from the minimum corner of the box, so node 0 is the selected
    // vertex closest to it. The stable sort keeps vertex order at equal distance.
    std::vector<std::pair<float, int>> sorted;
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].tag2) sorted.push_back({std::sqrt(vdist2(o->Vertices[v].Stok, mn)), v});
    const int m = (int)sorted.size();
    if (!SetTempNodes(object, m)) return;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Maps a vertex to its node, with -1 for unselected ones. The loops below rely on this map and
    // not on the vertex's group field, which can hold an older number.
    std::vector<int> group((size_t)o->nVertices, -1);
    for (int j = 0; j < m; j++) {
        const int v = sorted[(size_t)j].second;
        group[(size_t)v] = j;
        o->Vertices[v].group = (short)j;
        at(object, j)->Pivot = o->Vertices[v].Stok;
    }
    // Each undirected edge once, in the direction first met.
    std::map<std::pair<int, int>, char> met;
    for (int f = 0; f < o->nFaces; f++) {
        const int c[3] = {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2};
        for (int e = 0; e < 3; e++) {
            const int a = c[e], b = c[(e + 1) % 3];
            if (group[(size_t)a] < 0 || group[(size_t)b] < 0) continue;
            // The key is the ordered vertex pair, so 7-3 in one face and 3-7 in its neighbour are
            // the same edge. The first one met decides which node becomes the parent.
            if (!met.emplace(std::make_pair(std::min(a, b), std::max(a, b)), 1).second) continue;
            at(object, group[(size_t)a])->Add(at(object, group[(size_t)b]));
        }
    }
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        int to = group[(size_t)v];
        if (to < 0) {
            // The nearest selected vertex within 1000 units, the lowest index on ties; none:
            // node 0 (the group number the vertex had need not name a node).
            float best = 1000000;
            to = 0;
            for (int w = 0; w < o->nVertices; w++) {
                if (group[(size_t)w] < 0) continue;
                const float d = vdist2(x.Stok, o->Vertices[w].Stok);
                if (d < best) {
                    best = d;
                    to = group[(size_t)w];
                }
            }
        }
        BindToNode(x, to);
    }
}

// 33281, 33282: the replicate object's welded vertices as nodes, linked along its facets'
// outlines.
void replicateTree(CObject3D* o, int object, bool scale)
{
    CVector bmin, bmax, rmin, rmax;
    Box(o, bmin, bmax);
    // R is a working mesh owned by this function, so both ways out from here on delete it.
    CObject3D* R = ConvertLinear(ReplicateAdded, SMALLF, 100);
    if (!R) return;
    Box(R, rmin, rmax);
    // Vertex tags mark the vertices that a face uses. Only those receive a node further down.
    for (int v = 0; v < R->nVertices; v++) R->Vertices[v].tag = 0;
    for (int f = 0; f < R->nFaces; f++) {
        for (int v : {R->Faces[f].v0, R->Faces[f].v1, R->Faces[f].v2}) R->Vertices[v].tag = 1;
        R->Faces[f].tag = 0;
    }
    R->SetF012();
    std::vector<std::pair<int, int>> E;
    // Each round takes the lowest untagged face and numbers its coplanar facet. The seed is tagged
    // explicitly, so every round uses up at least one face and the loop ends.
    for (int g = 1;; g++) {
        int seed = -1;
        for (int f = 0; f < R->nFaces && seed < 0; f++)
            if (!R->Faces[f].tag) seed = f;
        if (seed < 0) break;
        R->TagCoplanarFaces(seed, seed, g);
        R->Faces[seed].tag = g;
        // The facet's outline: its directed edges whose reverse it does not hold, in face order.
        std::vector<std::pair<int, int>> d;
        // An edge inside the facet occurs once in each direction and cancels out. For a square
        // made of triangles (0,1,2) and (0,2,3), 2-0 and 0-2 drop out and the four sides 0-1, 1-2,
        // 2-3 and 3-0 remain.
        for (int f = 0; f < R->nFaces; f++)
            if (R->Faces[f].tag == g) {
                const int c[3] = {R->Faces[f].v0, R->Faces[f].v1, R->Faces[f].v2};
                for (int e = 0; e < 3; e++) d.push_back({c[e], c[(e + 1) % 3]});
            }
        for (const auto& e : d)
            if (std::find(d.begin(), d.end(), std::make_pair(e.second, e.first)) == d.end()) E.push_back(e);
    }
    // Used vertices are numbered densely in vertex order, so the node count n can be smaller than
    // the vertex count.
    std::vector<int> nodeOf((size_t)R->nVertices, -1);
    int n = 0;
    for (int v = 0; v < R->nVertices; v++)
        if (R->Vertices[v].tag) nodeOf[(size_t)v] = n++;
    if (!SetTempNodes(object, n)) {
        DeleteSceneMesh(R);
        return;
    }
    for (int v = 0; v < R->nVertices; v++) {
        if (nodeOf[(size_t)v] < 0) continue;
        CVector p = R->Vertices[v].Stok;
        if (scale) {
            // Maps the replicate's box linearly onto the object's: 5 in the range 0 to 10 becomes
            // 200 in the range 100 to 300. An axis on which the replicate is flat would divide by
            // zero, so it goes to the lower bound.
            auto map = [](float x, float r0, float r1, float b0, float b1) { return r1 > r0 ? b0 + (x - r0) / (r1 - r0) * (b1 - b0) : b0; };
            p = vmake(map(p.x, rmin.x, rmax.x, bmin.x, bmax.x), map(p.y, rmin.y, rmax.y, bmin.y, bmax.y),
                      map(p.z, rmin.z, rmax.z, bmin.z, bmax.z));
        }
        at(object, nodeOf[(size_t)v])->Pivot = p;
    }
    bool warn = false;
    std::vector<char> taken(E.size(), 0);
    for (int a = 0; a < R->nVertices; a++) {
        if (nodeOf[(size_t)a] < 0) continue;
        for (size_t e = 0; e < E.size(); e++) {
            if (taken[e] || E[e].first != a) continue;
            CNode* A = at(object, nodeOf[(size_t)a]);
            CNode* B = at(object, nodeOf[(size_t)E[e].second]);
            if (A->IndexNode(B) >= 0) continue;
            // B may already have a father, since several outline edges can end at one vertex. The
            // latest link then sets Father, and the user is told once at the end.
            if (B->Father) warn = true;
            // Two facets that share an edge list it in opposite directions. Without this test the
            // second listing would make the child the parent of its own parent.
            if (B->IndexNode(A) < 0 && A != B) {
                A->Add(B);
                B->Father = A;
            }
            taken[e] = 1;
        }
    }
    DeleteSceneMesh(R);
    // Runs last because it needs the final pivots to find the nearest node for each vertex.
    BindNearestTempNode(o, object);
    if (warn) POK_INFO("Such a deformable must be real linked in physic.");
}

// 25856, 28417, 28418: the selected props merged into one object, one node per prop.
void propsTree(unsigned code)
{
    ZOR& z = Scene;
    if (!TOGGLE_SELECTION || TOGGLE_ADDED == 1) {
        POK_INFO(code == 25856 ? NEBULATE_REFUSED : RECURSIVE_REFUSED);
        return;
    }
    Bouton[0] = 0;
    std::vector<objtmp> records;
    for (int i = 0; i < z.NbWorldObjects; i++)
        if (WorldObjectSelected[i] && z.WorldObjects[i]) {
            // Value-initialised, so nchildren and visited start at 0 as the linking functions
            // need.
            objtmp r{};
            r.position = z.WorldObjects[i]->Coo;
            r.object = i;
            records.push_back(r);
        }
    const int k = (int)records.size();
    // No prop, more props than nodes, or no room for the merged object: nothing changes.
    if (k == 0 || k > TEMP_NODES_MAX || z.NbWorldObjects - k + 1 > SCENE_OBJECTS) {
        POK_NOTHING();
        return;
    }
    int root = 0;
    // The linear tree orders the props along the longest side of their common box. Extents of 4,
    // 10 and 3 sort them by y.
    if (code == 25856) {
        CVector mn = vmake(100000, 100000, 100000), mx = vmake(-100000, -100000, -100000);
        for (const objtmp& r : records) {
            CObject3D* o = z.WorldObjects[r.object];
            o->Calculate();
            CVector a, b;
            if (BoxCalc(o, a, b) <= 0) continue;
            mn = vmake(std::min(mn.x, a.x), std::min(mn.y, a.y), std::min(mn.z, a.z));
            mx = vmake(std::max(mx.x, b.x), std::max(mx.y, b.y), std::max(mx.z, b.z));
        }
        const CVector d = vsub(mx, mn);
        const int ax = (d.z > d.x && d.z > d.y) ? 2 : (d.y > d.x && d.y > d.z) ? 1 : 0;
        for (objtmp& r : records) r.key = ax == 0 ? r.position.x : ax == 1 ? r.position.y : r.position.z;
        for (int i = 0; i < k; i++)
            for (int j = i + 1; j < k; j++)
                if (records[(size_t)i].key > records[(size_t)j].key) std::swap(records[(size_t)i], records[(size_t)j]);
    } else {
        // Picks the record the tree grows from. Code 28417 takes the current object, or record 0
        // if it is not selected; 28418 takes the prop with the largest y, the side that
        // treeElements treats as the bottom.
        float best = -100000000;
        for (int i = 0; i < k; i++) {
            z.WorldObjects[records[(size_t)i].object]->Calculate();
            if (code == 28417 && records[(size_t)i].object == z.CurrentWorldObject) root = i;
            if (code == 28418 && records[(size_t)i].position.y > best) {
                best = records[(size_t)i].position.y;
                root = i;
            }
        }
    }
    // Vertices take their record number as node number while the props are still separate meshes,
    // because nothing binds them again after the merge. It has to follow the sort, which renumbers
    // the records.
    for (int c = 0; c < k; c++) {
        CObject3D* o = z.WorldObjects[records[(size_t)c].object];
        for (int v = 0; v < o->nVertices; v++) BindToNode(o->Vertices[v], c);
    }
    // Contact decides first. If it linked anything, leaf props reach for the nearby ones until a
    // pass adds none; if nothing touches the root, the whole tree is built by proximity. Linking
    // also moves a child's position to its contact point, which later becomes its pivot.
    if (code != 25856) {
        RecursNodalTreeVoid(root, records.data(), k);
        bool linked = false;
        for (const objtmp& r : records) linked = linked || r.nchildren > 0;
        if (linked) {
            do {
                while_near_tree_nodal = 0;
                RecursNodalTreeNearX(root, records.data(), k);
            } while (while_near_tree_nodal);
        } else {
            RecursNodalTreeNear(root, records.data(), k);
        }
    }
    int kind = 1;
    int V = 0, F = 0;
    for (const objtmp& r : records) {
        CObject3D* o = z.WorldObjects[r.object];
        if (o->Status == 2) kind = 2;
        V += o->nVertices;
        F += o->nFaces;
    }
    // A separate loop, so that one prop with status 0 overrides the rest whatever the order.
    // Below, only zero or non-zero matters.
    for (const objtmp& r : records)
        if (z.WorldObjects[r.object]->Status == 0) kind = 0;
    CGenerator* G = new CGenerator(V + 150000, F + 50000);
    for (int i = 0; i < z.NbWorldObjects; i++) {
        if (!WorldObjectSelected[i] || !z.WorldObjects[i]) continue;
        CObject3D* o = z.WorldObjects[i];
        o->Set();
        // Props with a non-zero status are flipped for the merge and flipped back right after it.
        // The scene order used here need not match the record order, since node numbers already
        // sit in the vertices.
        if (o->Status != 0) o->InverseOrientation();
        G->Add(o);
        if (o->Status != 0) o->InverseOrientation();
    }
    // Buffers are released and their pointers cleared before DeleteWorld changes the object list.
    // After that call the records' object numbers are no longer used, only their positions and
    // children.
    for (int i = 0; i < z.NbWorldObjects; i++) {
        if (z.WorldMorphVB[i]) ReleaseSceneBuffer(z.WorldMorphVB[i]);
        z.WorldMorphVB[i] = nullptr;
    }
    DeleteWorld();
    CObject3D* merged = G->pResObjet();
    delete G;
    std::snprintf(merged->Name, sizeof merged->Name, "%s", code == 25856 ? "MERGED" : "NODALTREE");
    // Either branch yields an object of its own, so the merged mesh is deleted next.
    CObject3D* made = kind != 0 ? merged->Inverse2() : merged->Duplicate2();
    DeleteSceneMesh(merged);
    resetobjecttags(made);
    made->Group = z.SceneId;
    const int w = z.NbWorldObjects;
    z.WorldObjects[w] = made;
    z.CurrentWorldObject = w;
    z.NbWorldObjects++;
    made->Status = 2;
    made->Modified = 1;
    made->Coo = made->Rot = vmake(0, 0, 0);
    made->InverseOrientation();
    SetTempNodes(w, k);
    if (code == 25856) {
        at(w, 0)->Pivot = records[0].position;
        // Each later node sits halfway between its prop and the one before it. Props at x 0, 10
        // and 30 give pivots at 0, 5 and 20, chained in that order.
        for (int i = 1; i < k; i++) at(w, i)->Pivot = vscale(vadd(records[(size_t)i - 1].position, records[(size_t)i].position), 0.5f);
        for (int i = 0; i + 1 < k; i++) at(w, i)->Add(at(w, i + 1));
    } else {
        for (int c = 0; c < k; c++) {
            at(w, c)->Pivot = records[(size_t)c].position;
            for (int j = 0; j < records[(size_t)c].nchildren; j++) at(w, c)->Add(at(w, records[(size_t)c].children[j]));
        }
    }
    BonesChanged(w);
    // The flags are indexed by world object, and those indices no longer match after the merge.
    std::memset(WorldObjectSelected, 0, sizeof(int) * SCENE_OBJECTS);
    TOGGLE_SELECTION = 0;
    if (SendMessage) SendMessage(1, 12, 40179, 1);
}

}  // namespace bonestruct

// The three prop codes branch off first because they need an active selection, while the mesh
// generators below refuse to run with one. Unknown codes return without a message, and the mesh
// generators work on the current world object only.
void BonesStructureStage(unsigned code)
{
    using namespace bonestruct;
    ZOR& z = Scene;
    const bool nebula = code >= 44801 && code <= 44803;
    const bool elements = code == 45825 || code == 45826;
    const bool replicate = code == 33281 || code == 33282;
    if (code == 25856 || code == 28417 || code == 28418) {
        propsTree(code);
        return;
    }
    if (!nebula && !elements && !replicate && code != 113664) return;
    if (elements) Bouton[0] = 0;
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1) {
        if (nebula)
            POK_INFO(NEBULATE_REFUSED);
        else
            POK_NOTHING();
        return;
    }
    if (replicate && !ReplicateAdded) {
        POK_NOTHING();
        return;
    }
    Bouton[0] = 0;
    const int c = z.CurrentWorldObject;
    CObject3D* o = BoneWorldObject(c);
    if (!o) return;
    if (elements) treeElements(o, c, code == 45826);
    if (nebula) nebulate(o, c, code);
    if (code == 113664) meshTree(o, c);
    if (replicate) replicateTree(o, c, code == 33281);
}
