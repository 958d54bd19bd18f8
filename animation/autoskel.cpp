/*
 * Builds a skeleton for a mesh outward from its selected base faces and binds the vertices to its
 * nodes. A build resets the bindings and measures the base, then probes the object with a marker:
 * a group of crossed faces gives a node at its hit point, and a flood from those faces passes
 * vertices to that node. A last step binds what is still unbound and gives the nodes to the scene.
 * The table RNT_Nodes, its count and the face tags are shared working state, so builds cannot
 * overlap. Another entry merges a mesh into an object that already has bones.
 */
#include "animation/autoskel.h"

#include "animation/bones/marker.h"
#include "animation/bones/tree.h"
#include "animation/bones/voxelbind.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/placement.h"
#include "scene/sceneweld.h"
#include "scene/zor.h"

#include <vector>

namespace {

CVector unit(CVector v)
{
    v.Normalise();
    return v;
}

CVector faceCentre(const CFace& f)
{
    return vscale(vadd(vadd(f.p0->Stok, f.p1->Stok), f.p2->Stok), 1.0f / 3.0f);
}

// A new node of the table under parent (appended to its children), or null when the table is
// full.
CNode* makeNode(CNode* parent, CVector pivot, int mark)
{
    if (nRNT_Nodes >= RNT_NODES) return nullptr;
    // The id passed is the slot the node takes below, so the first node made after the count is
    // reset gets 0.
    CNode* node = new CNode(parent, nRNT_Nodes);
    node->Pivot = pivot;
    node->Father = parent;
    node->Mark = mark;
    node->NbSons = 0;
    if (parent) parent->Add(node);
    RNT_Nodes[nRNT_Nodes++] = node;
    return node;
}

void clearVisited(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].visited = 0;
}

void clearSelection(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag2 = 0;
}

// The vertices of the faces visited by a flood from every face of group g take `to` (only those
// bound to `from` when from >= 0).
void passVisited(CObject3D* o, int g, int from, int to, bool spike, CVector hit, CVector u, float size)
{
    // Cleared once for the group, not once per starting face, so the floods from all its faces add
    // up. Marks left by another group would hand over that group's vertices too.
    clearVisited(o);
    CVector unused;
    for (int i = 0; i < o->nFaces; i++) {
        if (o->Faces[i].tag != g + 1) continue;
        // The spike flood also gets the plane through hit with normal u: for u = (0, 1, 0) and hit
        // = (2, 5, 0) the last term is -5, so the plane lies at height 5.
        if (spike)
            recursFacesSpikeSeuil(o, i, to, o->Faces[i].coef, unused, u.x, u.y, u.z, -vdot(u, hit), size, 1);
        else recursFacesSeuil(o, i, to, o->Faces[i].coef, unused, 0, 0, 0, 0, 0, 0);
    }
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        if (!f.visited) continue;
        // Passing the parent's id as from keeps a flood from taking vertices that another branch
        // already holds; with -1 the latest flood wins.
        for (int k = 0; k < 3; k++)
            if (from < 0 || f.vp[k]->Index[0] == from) f.vp[k]->Index[0] = (unsigned short)to;
    }
}

// The result of one marker crossing: the first k entries of the arrays describe its groups.
// Another call of at() overwrites them and the group tags on the object's faces, which passVisited
// reads, so a probe's groups must be passed on before the next probe, even one made by another
// Probe.
struct Probe {
    std::vector<CVector> dirs, hits;
    std::vector<float> ext;
    int k = 0;
    Probe() : dirs(MARKER_GROUPS), hits(MARKER_GROUPS), ext(MARKER_GROUPS) {}
    void at(CVector P, CVector D, float s, CObject3D* marker, CObject3D* object)
    {
        IntersectMarkerFacesRelax(P, D, s, marker, object);
        CVector unused;
        k = GetSelectedGroupNodes(marker, object, dirs.data(), hits.data(), ext.data(), unused, 0);
    }
};

bool validObject(ZOR* scene, int n)
{
    return scene && n >= 0 && n < scene->NbWorldObjects && n < SCENE_OBJECTS && scene->WorldObjects[n] &&
           scene->WorldObjects[n]->nFaces > 0;
}

bool hasBaseFaces(CObject3D* o)
{
    for (int i = 0; i < o->nFaces; i++)
        if (o->Faces[i].tag2 != 0) return true;
    return false;
}

// Preparation common to both builds; returns the base centre C and radius R.
void prepare(CObject3D* O, CVector& C, float& R)
{
    O->SetF012Near();
    SetValueProgressBar(0.2f);
    for (int i = 0; i < O->nVertices; i++) {
        CVertex& v = O->Vertices[i];
        // The full weight goes to the first index, so the zeros in the other three do not tie the
        // vertex to bone 0.
        v.Index[0] = BONE_UNBOUND;
        v.Index[1] = v.Index[2] = v.Index[3] = 0;
        v.Weights[0] = 1;
        v.Weights[1] = v.Weights[2] = v.Weights[3] = 0;
    }
    for (int i = 0; i < O->nFaces; i++) O->Faces[i].tag = 0;
    for (int i = 0; i < O->nFaces; i++)
        if (O->Faces[i].tag2 != 0) TagCloseToClose(O, i, 1);
    std::vector<int> layer((size_t)O->nFaces, 0);
    std::vector<int> front, next;
    for (int i = 0; i < O->nFaces; i++) {
        CFace& f = O->Faces[i];
        // Flag2 keeps this mark because tag is cleared further down. The corners of marked faces
        // start on bone 0, the id of the root, which is the first node made.
        f.Flag2 = f.tag == 1 ? 1 : 0;
        if (f.tag2 != 0) {
            layer[(size_t)i] = 1;
            front.push_back(i);
        }
        if (f.Flag2)
            for (int k = 0; k < 3; k++) f.vp[k]->Index[0] = 0;
    }
    // Layers outward from the base: each pass gives the untouched neighbours of layer L the layer
    // L + 1; M is the deepest layer.
    int M = 1;
    for (int L = 1; !front.empty(); L++) {
        M = L;
        next.clear();
        for (int i : front) {
            const CFace& f = O->Faces[i];
            const int nb[3] = {f.f01, f.f12, f.f20};
            for (int j : nb)
                if (j >= 0 && j < O->nFaces && layer[(size_t)j] == 0) {
                    // Set as the face is queued, so a face reached from two neighbours is queued
                    // once.
                    layer[(size_t)j] = L + 1;
                    next.push_back(j);
                }
        }
        if (next.empty()) break;
        front.swap(next);
    }
    for (int i = 0; i < O->nFaces; i++) {
        // With M = 3 the base gets 1/5 and the deepest layer 3/5; faces the layers never reach get
        // 0. The floods take this value from their starting face.
        O->Faces[i].coef = (float)layer[(size_t)i] / (float)(M + 2);
        O->Faces[i].tag = 0;
    }
    C = vmake(0, 0, 0);
    int nb = 0;
    for (int i = 0; i < O->nFaces; i++)
        if (O->Faces[i].tag2 != 0) {
            vaccum(C, faceCentre(O->Faces[i]));
            nb++;
        }
    // nb is at least 1, since both builds return early when no face is selected.
    C = vscale(C, 1.0f / (float)nb);
    R = 0;
    for (int i = 0; i < O->nFaces; i++) {
        const CFace& f = O->Faces[i];
        if (f.tag2 == 0) continue;
        for (int k = 0; k < 3; k++) {
            float d = vsub(f.vp[k]->Stok, C).Norme();
            if (d > R) R = d;
        }
    }
    // The centre and radius are read from the selection, so it can be cleared only after them.
    clearSelection(O);
}

// The caller owns the returned object. One marker serves all the probes of a build, and finish
// releases it.
CObject3D* makeMarker(int segments)
{
    CObject3D* sphere = new CObject3D;
    sphere->Sphere(1.0f, segments);
    sphere->Rotation(90, 0, 0);
    CObject3D* K = _ConvertLinear(sphere, SMALLF, 1000);
    sphere->Free();
    delete sphere;
    K->SetF012();
    for (int i = 0; i < K->nFaces; i++) {
        CFace& f = K->Faces[i];
        f.tag = f.tag2 = f.Tag3 = 0;
    }
    return K;
}

void releaseMarker(CObject3D* K)
{
    K->Free();
    delete K;
}

void finish(ZOR* scene, int n, CObject3D* O, CObject3D* K, bool spike)
{
    SetValueProgressBar(0.5f);
    start_percent = 0.6f;
    length_percent = 0.2f;
    // Tags the faces whose three corners are bound before AffectCloseVoxel runs; a single unbound
    // corner leaves the face at 0.
    for (int i = 0; i < O->nFaces; i++) {
        const CFace& f = O->Faces[i];
        bool bound = f.p0->Index[0] != BONE_UNBOUND && f.p1->Index[0] != BONE_UNBOUND && f.p2->Index[0] != BONE_UNBOUND;
        O->Faces[i].tag = bound ? 1 : 0;
    }
    AffectCloseVoxel(O);
    const int N = nRNT_Nodes;
    if (!spike) {
        // Corners of faces for which BoneCleanValue gives no bone are tagged first, which freezes
        // their present binding. In the next loop an untagged corner takes the bone of the first
        // face that offers one and is then frozen too. A spike build skips the tags, so there the
        // last face wins.
        for (int i = 0; i < O->nVertices; i++) O->Vertices[i].tag = 0;
        for (int i = 0; i < O->nFaces; i++) {
            const CFace& f = O->Faces[i];
            if (BoneCleanValue(f.p0->Index[0], f.p1->Index[0], f.p2->Index[0], N) < 0)
                f.p0->tag = f.p1->tag = f.p2->tag = 1;
        }
    }
    for (int i = 0; i < O->nFaces; i++) {
        CFace& f = O->Faces[i];
        int v = BoneCleanValue(f.p0->Index[0], f.p1->Index[0], f.p2->Index[0], N);
        if (v < 0) continue;
        for (int k = 0; k < 3; k++)
            if (spike || !f.vp[k]->tag) f.vp[k]->Index[0] = (unsigned short)v;
        if (!spike) f.p0->tag = f.p1->tag = f.p2->tag = 1;
    }
    // Vertices that no face uses are bound to the root, so that no vertex is left unbound.
    for (int i = 0; i < O->nVertices; i++)
        if (O->Vertices[i].Index[0] >= N) O->Vertices[i].Index[0] = 0;
    // The old node list goes; the table's nodes become the object's.
    ZORFREENODEARRAY(scene->Nodes[n]);
    // Only pointers are copied: from here the nodes belong to the scene object, although the table
    // still lists them.
    for (int i = 0; i < N; i++) scene->Nodes[n][i] = RNT_Nodes[i];
    scene->NbNodes[n] = (int16_t)N;
    releaseMarker(K);
}

}  // namespace

// Grows the tree below node. With walk 2 it first follows a limb: as long as the marker crosses
// the object in exactly two groups, it steps to the one ahead and probes again from there. It then
// makes a child for each group ahead and recurses with walk -1, so only the outermost call follows
// a limb this way. The direction must be of unit length, as it is compared by cosine.
void RecursNodalTree(int depth, int limit, CNode* node, CObject3D* marker, CObject3D* object, CVector centre,
                     float size, CVector direction, int walk, int)
{
    CNode* N = node;
    N->NbSons = 0;
    if (depth >= limit) return;
    const float f = limit <= 16 ? -0.1f : 0.2f;
    const float s = size;
    CVector D = direction;
    Probe p;
    p.at(centre, D, s, marker, object);
    // Captures N and D by reference, so the test follows the walk. The bound is a cosine: -0.1
    // accepts groups up to about 96 degrees off the direction, 0.2 up to about 78.
    auto forward = [&](int g) { return vdot(unit(vsub(p.hits[(size_t)g], N->Pivot)), D) > f; };
    while (walk == 2 && p.k == 2) {
        int g = forward(0) ? 0 : (forward(1) ? 1 : -1);
        if (g < 0) return;
        CVector H = p.hits[(size_t)g];
        N->NbSons = 0;
        CNode* child = makeNode(N, H, depth);  // N's only child
        if (!child) return;
        passVisited(object, g, N->Id, child->Id, false, H, D, s);
        // Must be worked out before N moves on, since it runs from the old node's pivot to the new
        // one.
        D = unit(vsub(H, N->Pivot));
        N = child;
        p.at(H, D, s, marker, object);
    }
    N->NbSons = 0;
    std::vector<CNode*> childOf((size_t)p.k, nullptr);
    std::vector<char> ahead((size_t)p.k, 0);
    for (int g = 0; g < p.k; g++) {
        if (!forward(g)) continue;
        ahead[(size_t)g] = 1;
        CNode* child = makeNode(N, p.hits[(size_t)g], depth + 1);
        if (!child) break;
        childOf[(size_t)g] = child;
        passVisited(object, g, N->Id, child->Id, false, p.hits[(size_t)g], D, s);
    }
    clearSelection(object);
    // A separate pass, because the recursion probes again and replaces the face tags that the loop
    // above needs for its remaining groups. A group left without a node by a full table is
    // skipped.
    for (int g = 0; g < p.k; g++) {
        if (!ahead[(size_t)g] || !childOf[(size_t)g]) continue;
        CVector to = vsub(p.hits[(size_t)g], N->Pivot);
        if (limit >= 16) {
            // For s = 2 only children between 1 and 3.3 away are grown further; the others stay as
            // leaves and keep their vertices.
            float dist = to.Norme();
            if (!(dist > 0.5f * s && dist < 1.65f * s)) continue;
        }
        RecursNodalTree(depth + 1, limit, childOf[(size_t)g], marker, object, p.hits[(size_t)g],
                        0.6f * s * p.ext[(size_t)g], unit(to), -1, 0);
    }
}

// Adds at most one node, at the first group within about 41 degrees of the direction (cosine
// 0.75), and does not recurse. Its flood takes vertices whatever bone they had.
void RecursNodalTreeSpike(int depth, int, CNode* node, CObject3D* marker, CObject3D* object, CVector centre,
                          float size, CVector direction, int, int)
{
    CNode* N = node;
    N->NbSons = 0;
    Probe p;
    p.at(centre, direction, size, marker, object);
    for (int g = 0; g < p.k; g++) {
        CVector u = unit(vsub(p.hits[(size_t)g], N->Pivot));
        if (!(vdot(u, direction) > 0.75f)) continue;
        CNode* child = makeNode(N, p.hits[(size_t)g], depth);
        if (child) passVisited(object, g, -1, child->Id, false, p.hits[(size_t)g], u, size);
        break;
    }
    clearSelection(object);
}

// Makes one child for each group crossed around the base, with no test of direction. From limit 2
// up, a second pass tries to extend each of them by one more node.
void RecursNodalSpike(int depth, int limit, CNode* node, CObject3D* marker, CObject3D* object, CVector centre,
                      float size, int, int)
{
    CNode* N = node;
    N->NbSons = 0;
    Probe p;
    p.at(centre, vmake(0, -1, 0), size, marker, object);
    clearSelection(object);
    std::vector<CNode*> childOf((size_t)p.k, nullptr);
    for (int g = 0; g < p.k; g++) {
        CNode* child = makeNode(N, p.hits[(size_t)g], depth + 1);
        if (!child) break;
        childOf[(size_t)g] = child;
        CVector u = unit(vsub(p.hits[(size_t)g], N->Pivot));
        passVisited(object, g, -1, child->Id, true, p.hits[(size_t)g], u, size);
    }
    clearSelection(object);
    if (limit < 2) return;
    for (int g = 0; g < p.k; g++) {
        if (!childOf[(size_t)g]) continue;
        CVector u = unit(vsub(p.hits[(size_t)g], N->Pivot));
        RecursNodalTreeSpike(depth + 1, 0, childOf[(size_t)g], marker, object, p.hits[(size_t)g],
                             3.0f * size * p.ext[(size_t)g], u, 0, 0);
    }
}

// Up to mode 15 a single tree grows from the base towards the object's centre, with mode as its
// depth limit. Above that the root gets two ends, on opposite sides of the base, and a tree grows
// from each.
void NodalFromSelectedFaces(int n, ZOR* scene, int mode)
{
    if (!validObject(scene, n) || !hasBaseFaces(scene->WorldObjects[n])) return;
    CObject3D* O = scene->WorldObjects[n];
    CVector a, b, c;
    a = b = c = vmake(0, 0, 0);
    CalcJacobiAxes(O, a, b, c);
    CVector A = unit(b);
    CVector C;
    float R;
    prepare(O, C, R);
    CObject3D* K = makeMarker(mode > 15 ? 10 : 16);
    // Only the count is reset: nodes still listed from an earlier build belong to a scene object,
    // so deleting them here would break it.
    nRNT_Nodes = 0;
    CNode* root = makeNode(nullptr, C, 0);
    if (mode <= 15) {
        CVector D = unit(vsub(O->Center(), C));
        RecursNodalTree(0, mode, root, K, O, C, 1.4f * R, D, 2, 0);
    } else {
        CVector E[2] = {vadd(C, vscale(A, 1.68f * R)), vsub(C, vscale(A, 1.68f * R))};
        CNode* ends[2];
        for (int i = 0; i < 2; i++) ends[i] = makeNode(root, E[i], 0);
        for (int i = 0; i < 2; i++) {
            CVector d = unit(vsub(E[i], C));
            // The plane through the end, square to d. With C at the origin, d along x and R = 1 it
            // lies at 1.68: a face centred at x = 2 passes its root-bound corners to the end, one
            // at 1.5 does not.
            float limit = vdot(d, E[i]);
            for (int j = 0; j < O->nFaces; j++) {
                const CFace& f = O->Faces[j];
                if (!(vdot(d, faceCentre(f)) - limit > 0)) continue;
                for (int k = 0; k < 3; k++)
                    if (f.vp[k]->Index[0] == 0) f.vp[k]->Index[0] = (unsigned short)ends[i]->Id;
            }
        }
        clearSelection(O);
        for (int i = 0; i < 2; i++)
            RecursNodalTree(0, mode, ends[i], K, O, E[i], 2.24f * R, unit(vsub(E[i], C)), 2, 0);
    }
    finish(scene, n, O, K, false);
}

// Same frame as the other build, but with spikes rooted at the base; below mode 2 each spike stays
// a single node.
void NodalForSpike(int n, ZOR* scene, int mode)
{
    if (!validObject(scene, n) || !hasBaseFaces(scene->WorldObjects[n])) return;
    CObject3D* O = scene->WorldObjects[n];
    CVector C;
    float R;
    prepare(O, C, R);
    CObject3D* K = makeMarker(24);
    nRNT_Nodes = 0;
    CNode* root = makeNode(nullptr, C, 0);
    RecursNodalSpike(0, mode, root, K, O, C, 0.55f * R, 0, 0);
    finish(scene, n, O, K, true);
}

// Takes ownership of added, which is freed on the failure path as well, so the caller must not use
// it afterwards.
void AddObjectToBones(int n, CObject3D* added)
{
    ZOR& z = Scene;
    if (!added) return;
    if (n < 0 || n >= z.NbWorldObjects || n >= SCENE_OBJECTS || !z.WorldObjects[n]) {
        added->Free();
        delete added;
        return;
    }
    CObject3D* W = z.WorldObjects[n];
    CMatrix Wm, T;
    Wm.Id();
    Wm.RotationDegre(W->Rot.x, W->Rot.y, W->Rot.z);
    Wm.Translation(W->Coo.x, W->Coo.y, W->Coo.z);
    CMatrix I = Wm.Inverse4x4();
    T.Id();
    T.RotationDegre(added->Rot.x, added->Rot.y, added->Rot.z);
    T.Translation(added->Coo.x, added->Coo.y, added->Coo.z);
    // First to the world by added's placement, then into W's own space: without rotations, with W
    // at x = 10 and added at x = 12, a vertex at 0 ends up at 2.
    CMatrix M = T * I;
    CMatrix Rm = M.Transform();
    for (int i = 0; i < added->nVertices; i++) {
        CVertex& v = added->Vertices[i];
        v.Stok = vmulPoint(v.Stok, M);
        v.Norm = vmulDir(v.Norm, Rm);
    }
    for (int i = 0; i < added->nFaces; i++) added->Faces[i].Norm = vmulDir(added->Faces[i].Norm, Rm);
    start_percent = 0;
    length_percent = 0.5f;
    int count = z.NbNodes[n];
    if (count > RNT_NODES) count = RNT_NODES;
    if (count < 0) count = 0;
    nRNT_Nodes = count;
    // Loads the object's present nodes, so that N below counts the bones its vertices already
    // refer to.
    for (int i = 0; i < count; i++) RNT_Nodes[i] = z.Nodes[n][i];
    // Done before the merge, while the new vertices are still apart from W's, whose bindings must
    // survive.
    for (int i = 0; i < added->nVertices; i++) {
        CVertex& v = added->Vertices[i];
        v.Index[0] = BONE_UNBOUND;
        v.Index[1] = v.Index[2] = v.Index[3] = 0;
        v.Weights[0] = 1;
        v.Weights[1] = v.Weights[2] = v.Weights[3] = 0;
    }
    W->Add(added);
    // The appended faces' neighbours are those of the copy; the floods need the whole object's.
    W->SetF012Near();
    for (int i = 0; i < W->nFaces; i++) {
        const CFace& f = W->Faces[i];
        bool bound = f.p0->Index[0] != BONE_UNBOUND && f.p1->Index[0] != BONE_UNBOUND && f.p2->Index[0] != BONE_UNBOUND;
        W->Faces[i].tag = bound ? 1 : 0;
    }
    AffectCloseVoxel(W);
    const int N = nRNT_Nodes;
    // No corner is frozen here, so a corner shared by several faces keeps the bone of the last one
    // that gives a value.
    for (int i = 0; i < W->nFaces; i++) {
        CFace& f = W->Faces[i];
        int v = BoneCleanValue(f.p0->Index[0], f.p1->Index[0], f.p2->Index[0], N);
        if (v < 0) continue;
        f.p0->Index[0] = f.p1->Index[0] = f.p2->Index[0] = (unsigned short)v;
    }
    added->Free();
    delete added;
}
