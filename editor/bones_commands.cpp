// The command bodies of "Bones Edit" that build a skeleton: the transform buttons, the pivots,
// links and conversions between temporary nodes and a tree, the attribution and smoothing
// buttons, the clean-up and reduction commands and the automatic pivots of the Jacobi boxes.
#include "editor/bones.h"

#include "animation/bones/inversecinematic.h"
#include "animation/bones/tree.h"
#include "animation/skinning.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/closefaces.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/shortcuts.h"
#include "editor/skinnedview.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int BONES_KEY_SPACE = 32, BONES_KEY_LSHIFT = 329, BONES_KEY_RSHIFT = 330, BONES_KEY_LCTRL = 332, BONES_KEY_LOPTION = 335;

int current() { return Scene.CurrentWorldObject; }
CObject3D* object() { return BoneWorldObject(current()); }
// A non-null result also means that the object has left the temporary-node form: commands that
// edit loose pivots, such as newPivot, return at once on it.
CTree* tree() { return Scene.WorldTrees && object() ? Scene.WorldTrees[current()] : nullptr; }

CNode** nodes(int n) { return Scene.Nodes[n]; }

// The selected temporary node of the current object, or null.
CNode* selectedTemp()
{
    const int s = SELECTED_TEMP_NODE;
    return s >= 0 && s < TempNodeCount(current()) ? nodes(current())[s] : nullptr;
}

void press() { Bouton[0] = 0; }

// The centre of the selected faces or vertices (object-local) and their number.
CVector selectionCentre(int* n)
{
    ZOR& z = Scene;
    CObject3D* o = object();
    CVector p = vmake(0, 0, 0);
    *n = 0;
    if (z.FaceSelectionMode)
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            if (!F.tag2) continue;
            const CVector m = vadd(vadd(o->Vertices[F.v0].Stok, o->Vertices[F.v1].Stok), o->Vertices[F.v2].Stok);
            // Each face counts once through its centroid, so a vertex shared by several selected
            // faces weighs more than one used once.
            p = vadd(p, vscale(m, 0.33333334f));
            ++*n;
        }
    if (*n > 0) p = vscale(p, 1.0f / (float)*n);
    // Selected vertices replace the face result instead of being averaged with it. When none is
    // selected, the face centre stays.
    if (z.VertexSelection) {
        CVector q = vmake(0, 0, 0);
        int k = 0;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag2) {
                q = vadd(q, o->Vertices[v].Stok);
                k++;
            }
        if (k > 0) {
            p = vscale(q, 1.0f / (float)k);
            *n = k;
        }
    }
    return p;
}

// Maps the first two bone indices through old id -> new id (entries -1 leave the index).
void mapFirstTwo(CObject3D* o, const std::vector<int>& map)
{
    for (int v = 0; v < o->nVertices; v++)
        for (int j = 0; j < 2; j++) {
            const int i = o->Vertices[v].Index[j];
            if (i < (int)map.size() && map[(size_t)i] >= 0) o->Vertices[v].Index[j] = (unsigned short)map[(size_t)i];
        }
}

// Removes entry s of the temporary nodes (later entries move down) and renumbers ids and the
// first two bone indices; the node itself is freed.
void removeAndRenumber(int n, int s)
{
    ZOR& z = Scene;
    const int N = TempNodeCount(n);
    CNode* S = nodes(n)[s];
    std::vector<int> map((size_t)N, -1);
    std::vector<int> oldIds((size_t)N);
    // Ids are read before anything moves, because the map goes from the old id to the new
    // position.
    for (int i = 0; i < N; i++) oldIds[(size_t)i] = nodes(n)[i]->Id;
    // Every link to S is cut while S still exists, so no son list keeps a pointer to freed memory.
    for (int i = 0; i < N; i++)
        if (nodes(n)[i]) nodes(n)[i]->Del(S);
    for (int i = s; i < N - 1; i++) z.Nodes[n][i] = z.Nodes[n][i + 1];
    z.Nodes[n][N - 1] = nullptr;
    z.NbNodes[n] = (int16_t)(N - 1);
    for (int i = 0; i < N - 1; i++) {
        const int old = oldIds[(size_t)(i < s ? i : i + 1)];
        // With four nodes whose ids match their positions and s = 1, the map is {0, -1, 1, 2}:
        // vertices of old node 3 now name node 2.
        if (old >= 0 && old < N) map[(size_t)old] = i;
        z.Nodes[n][i]->Id = i;
        if (z.Nodes[n][i]->Father == S) z.Nodes[n][i]->Father = nullptr;
    }
    mapFirstTwo(BoneWorldObject(n), map);
    delete S;
    BonesChanged(n);
}

// ---------------------------------------------------------------- pivots, links, conversion
void newPivot()
{
    // Pivots can be added only while the object has no tree.
    if (tree()) return;
    int n = 0;
    const CVector p = selectionCentre(&n);
    if (n == 0) {
        POK_INFO("You must select faces or vertices to local position for new Pivot.");
        return;
    }
    if (!NewTempNode(current(), p)) {
        POK_NOTHING();
        return;
    }
    BonesChanged(current());
}

void replacePivot()
{
    if (tree()) return;
    int n = 0;
    const CVector p = selectionCentre(&n);
    CNode* S = selectedTemp();
    if (!S) {
        POK_INFO("You must select a Pivot to replace it.");
        return;
    }
    if (n == 0) {
        POK_INFO("You must select faces or vertices to new local position for Pivot.");
        return;
    }
    S->Pivot = p;
    BonesChanged(current());
}

// Takes the selected node out and closes the gap. Vertices are handed to a remaining node first,
// with the old ids, and removeAndRenumber then translates those ids to the new positions.
void deletePivot()
{
    const int c = current();
    const int N = TempNodeCount(c);
    if (N < 1) return;
    const int s = SELECTED_TEMP_NODE;
    CNode* S = s >= 0 && s < N ? nodes(c)[s] : nullptr;
    if (S) {
        CNode* P = nullptr;
        for (int i = 0; i < N; i++)
            if (nodes(c)[i]->IndexNode(S) >= 0) P = nodes(c)[i];
        if (s > 0) {
            if (P) {
                P->Del(S);
                for (int k = 0; k < S->NbSons; k++)
                    if (S->Sons[k] && P->IndexNode(S->Sons[k]) < 0) P->Add(S->Sons[k]);
                ReplaceNodingIndex(c, S->Id, P->Id);
            } else {
                // A node without a parent: its vertices go to the first node.
                ReplaceNodingIndex(c, S->Id, 0);
            }
            removeAndRenumber(c, s);
        } else if (S->NbSons == 1 && S->Sons[0]) {
            // The first node can give way to its only son. If that son has id 1, the vertices go
            // to 1, and the renumbering turns that into 0.
            ReplaceNodingIndex(c, S->Id, S->Sons[0]->Id);
            removeAndRenumber(c, 0);
        } else {
            DeleteFirstNode(c);
            BonesChanged(c);
        }
    }
    // Positions in the list have shifted, so both selections are dropped even when nothing was
    // deleted.
    SELECTED_TEMP_NODE = -1;
    SELECTED_PIVOT = -1;
}

// Nothing is linked here: the command only raises flags. The three delete codes differ in the
// TAG_ACTIVE_OPTIMIZE value they set, 0, 1 or 2.
void armLink(int code)
{
    if (TempNodeCount(current()) < 1 || SELECTED_TEMP_NODE < 0) return;
    if (code == 2816) TAG_ACTIVE_CREATELINK = 1;
    if (code == 3073) TAG_ACTIVE_DELETELINK = 1, TAG_ACTIVE_OPTIMIZE = 0;
    if (code == 3074) TAG_ACTIVE_DELETELINK = 1, TAG_ACTIVE_OPTIMIZE = 1;
    if (code == 3075) TAG_ACTIVE_DELETELINK = 1, TAG_ACTIVE_OPTIMIZE = 2;
}

void deleteTempNodes()
{
    const int c = current();
    if (TempNodeCount(c) < 1) return;
    SELECTED_TEMP_NODE = -1;
    for (int i = 0; i < TempNodeCount(c); i++) {
        delete Scene.Nodes[c][i];
        Scene.Nodes[c][i] = nullptr;
    }
    // The count is cleared after the loop, since the loop reads it on each turn.
    Scene.NbNodes[c] = 0;
    BonesChanged(c);
}

// Copies a node's data and name, ending the name with a zero. The callers build the links between
// the copies themselves.
void copyNode(CNode* to, const CNode* from)
{
    CopyDataNode(to, from);
    std::memcpy(to->Name, from->Name, sizeof to->Name);
    to->Name[NODE_NAME - 1] = 0;
}

void convertToTemporary()
{
    ZOR& z = Scene;
    const int c = current();
    CTree* t = tree();
    if (!t || !t->Root) return;
    const int N = t->NbNodes();
    // Refused before anything is freed, so a tree too large for the temporary list stays as it
    // was.
    if (N < 1 || N > TEMP_NODES_MAX) {
        POK_NOTHING();
        return;
    }
    // The node selected in the tree stays selected in temporary form; without a valid one, node 0
    // is taken.
    int remembered = SELECTED_PIVOT >= 0 && t->Node(SELECTED_PIVOT) ? SELECTED_PIVOT : 0;
    for (int i = 0; i < TempNodeCount(c); i++) delete z.Nodes[c][i];
    // All nodes are created before any is filled, so a link can point at a node with a higher id.
    for (int i = 0; i < N; i++) z.Nodes[c][i] = new CNode(nullptr, i);
    for (int id = 0; id < N; id++) {
        CNode* from = t->Node(id);
        if (!from) continue;
        if (id == remembered) SELECTED_TEMP_NODE = id;
        copyNode(z.Nodes[c][id], from);
        for (int k = 0; k < from->NbSons; k++)
            if (from->Sons[k] && from->Sons[k]->Id >= 0 && from->Sons[k]->Id < N)
                z.Nodes[c][id]->Add(z.Nodes[c][from->Sons[k]->Id]);
    }
    // Fathers are derived from the finished son lists, so they name the new nodes and not those of
    // the tree, which is deleted next.
    for (int id = 0; id < N; id++)
        for (int k = 0; k < z.Nodes[c][id]->NbSons; k++) z.Nodes[c][id]->Sons[k]->Father = z.Nodes[c][id];
    z.NbNodes[c] = (int16_t)N;
    // The tree goes last because data, names and links have just been read from it.
    DeleteSceneTree(z.WorldTrees[c]);
    BonesChanged(c);
}

// Turns the loose nodes into a real tree. The nodes are copied, not reused, so the whole list can
// be checked first and the temporary ones freed once the copies are linked.
void convertToTree()
{
    ZOR& z = Scene;
    const int c = current();
    if (tree()) return;
    const int N = TempNodeCount(c);
    if (N < 1) return;
    CNode** T = nodes(c);
    // The links the tree takes, walked from node 0: a child already reached (a link back to its
    // parent, a second parent) is not followed. Every node must be reached, once: else nothing
    // changes.
    std::vector<std::vector<int>> sons((size_t)N);
    std::vector<char> reached((size_t)N, 0);
    std::vector<int> queue{0};
    reached[0] = 1;
    for (size_t q = 0; q < queue.size(); q++) {
        CNode* X = T[queue[q]];
        for (int k = 0; k < X->NbSons; k++) {
            CNode* s = X->Sons[k];
            if (!s || s == X) continue;
            const int id = s->Id;
            // Also requires that a node's id is its position in this list. For links 0 to 1, 1 to
            // 2 and 2 back to 0, the last one is skipped and the sons are {1}, {2} and none.
            if (id < 0 || id >= N || T[id] != s || reached[(size_t)id]) continue;
            reached[(size_t)id] = 1;
            sons[(size_t)queue[q]].push_back(id);
            queue.push_back(id);
        }
    }
    if ((int)queue.size() != N) {
        POK_NOTHING();
        return;
    }
    SELECTED_TEMP_NODE = -1;
    for (int i = 0; i < N; i++) T[i]->Del(T[i]);
    CTree* t = new CTree;
    t->MakeEmpty();
    t->ResetFlags();
    // Again every copy exists before the links are made, because a son may have any position.
    std::vector<CNode*> made((size_t)N);
    for (int i = 0; i < N; i++) made[(size_t)i] = new CNode(nullptr, i);
    for (int i = 0; i < N; i++) {
        copyNode(made[(size_t)i], T[i]);
        made[(size_t)i]->Id = i;
        for (int s : sons[(size_t)i]) {
            made[(size_t)i]->Add(made[(size_t)s]);
            made[(size_t)s]->Father = made[(size_t)i];
        }
    }
    t->Root = made[0];
    made[0]->Father = nullptr;
    // One matrix per node in each table, set to identity so that neither holds random values
    // before the first real calculation.
    t->Palette = new CMatrix[(size_t)N];
    t->Reference = new CMatrix[(size_t)N];
    for (int i = 0; i < N; i++) {
        t->Palette[i].Id();
        t->Reference[i].Id();
    }
    CObject3D* o = object();
    // The tree takes over the object's place, which the matrix below needs for the approximate
    // cubes.
    t->Position = o->Coo;
    for (int i = 0; i < N; i++) {
        delete z.Nodes[c][i];
        z.Nodes[c][i] = nullptr;
    }
    z.NbNodes[c] = 0;
    z.WorldTrees[c] = t;
    CMatrix M;
    M.Id();
    M.RotationDegre(0, 0, 0);
    M.Translation(t->Position.x, t->Position.y, t->Position.z);
    // Called once root, links and matrices are in place.
    z.CalcApproxCubes(t, M, o, 1.0f);
    t->Skinned = 1;
    BonesChanged(c);
}

// ---------------------------------------------------------------- attribution
void resetAttribution()
{
    CObject3D* o = object();
    for (int v = 0; v < o->nVertices; v++) BindToNode(o->Vertices[v], 0);
    o->Modified = 1;
}

// The return value is passed on by BonesObjectStage: false tells that no node was selected and
// nothing was touched.
bool facesVerticesAttribution()
{
    ZOR& z = Scene;
    const int s = SELECTED_TEMP_NODE;
    if (s < 0) return false;
    CObject3D* o = object();
    o->Modified = 1;
    if (z.FaceSelectionMode) {
        // Face mode goes through vertex tags, so a vertex shared by several selected faces is
        // bound once. Vertex mode is tested separately, and both can act in one call.
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].tag2)
                o->Vertices[o->Faces[f].v0].tag = o->Vertices[o->Faces[f].v1].tag = o->Vertices[o->Faces[f].v2].tag = 1;
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag) BindToNode(o->Vertices[v], s);
    }
    if (z.VertexSelection)
        for (int v = 0; v < o->nVertices; v++)
            if (o->Vertices[v].tag2) BindToNode(o->Vertices[v], s);
    BonesChanged(current());
    return true;
}

void paintWeights()
{
    // Flips the lowest bit: 0 becomes 1 and 1 becomes 0. The object is prepared only when painting
    // is switched on.
    TOGGLE_PAINTWEIGHTS = (~TOGGLE_PAINTWEIGHTS) & 1;
    if (TOGGLE_PAINTWEIGHTS && object()) {
        object()->SetF012();
        object()->Calculate();
    }
}

// Blends vertices along each bone that has a single son, by their projection on the bone. A vertex
// is handled only through its first bone, which is not changed here, so the order of the nodes
// does not matter.
void normalPlanes()
{
    if (POK_WAIT) POK_WAIT();
    const int c = current();
    CObject3D* o = object();
    for (int k = 0; k < TempNodeCount(c); k++) {
        CNode* node = nodes(c)[k];
        if (node->NbSons != 1 || !node->Sons[0]) continue;
        CNode* C = node->Sons[0];
        CVector d = vsub(C->Pivot, node->Pivot);
        const float L = d.Norme();
        // Coincident pivots give no direction, so the bone is skipped before the normalisation.
        if (L <= 0) continue;
        d.Normalise();
        for (int v = 0; v < o->nVertices; v++) {
            CVertex& x = o->Vertices[v];
            if (x.Index[0] != k) continue;
            const float t = vdot(vsub(x.Stok, node->Pivot), d);
            // Vertices behind the pivot keep their weights.
            if (t <= 0) continue;
            if (t < 0.25f * L) {
                x.Index[1] = x.Index[0];
                x.Weights[0] = 1;
            } else {
                x.Index[1] = (unsigned short)C->Id;
                // The first quarter of the bone belongs wholly to its node, then the share of the
                // son rises in a straight line. With L = 4 and t = 2.5, s = (2.5 - 1) / 3 = 0.5;
                // past the son's pivot it is held at 1.
                const float s = std::min(1.0f, std::max(0.0f, (t - 0.25f * L) / (0.75f * L)));
                x.Weights[0] = 1 - s;
                x.Weights[1] = s;
            }
        }
    }
    BonesChanged(c);
}

void namesReset()
{
    CTree* t = tree();
    if (!t) return;
    const int N = t->NbNodes();
    for (int id = 0; id < N; id++)
        if (CNode* n = t->Node(id)) std::snprintf(n->Name, sizeof n->Name, "node%d", id);
}

// Names the nodes of a humanoid tree; left and right exchanged when swap (a model facing the
// other way).
void bipedNames(bool swap)
{
    CTree* t = tree();
    CObject3D* o = object();
    if (!t || !t->Root || o->nVertices <= 0) return;
    const int N = t->NbNodes();
    const char* L = swap ? "R_" : "L_";
    const char* Rt = swap ? "L_" : "R_";
    auto name = [](CNode* n, const char* side, const char* what) {
        if (n) std::snprintf(n->Name, sizeof n->Name, "%s%s", side, what);
    };
    float ymin = 100000, ymax = -100000;
    for (int v = 0; v < o->nVertices; v++) {
        ymin = std::min(ymin, o->Vertices[v].Stok.y);
        ymax = std::max(ymax, o->Vertices[v].Stok.y);
    }
    // Nodes more than 2% of the height below the mesh are ignored. For y from -10 to 0 the limit
    // is 0.2, so a base pivot placed well under the feet does not count.
    const float ylim = ymin + 1.02f * (ymax - ymin);
    float xmin = 100000, xmax = -100000, zmin = 100000, zmax = -100000;
    // Widens the horizontal bounds over the sons of branching nodes; these bounds decide which way
    // the model faces.
    auto widen = [&](const CNode* n) {
        xmin = std::min(xmin, n->Pivot.x);
        xmax = std::max(xmax, n->Pivot.x);
        zmin = std::min(zmin, n->Pivot.z);
        zmax = std::max(zmax, n->Pivot.z);
    };
    std::vector<CNode*> candidates;
    for (int id = 0; id < N; id++) {
        CNode* n = t->Node(id);
        if (!n || !(n->Pivot.y < ylim)) continue;
        if (n->Father && n->Father->NbSons >= 3) widen(n);
        if (n->NbSons >= 3) candidates.push_back(n);
    }
    // With at most one node of three sons, the test is relaxed: nodes of two sons directly under
    // the root also qualify, and the sons of any node with two widen the bounds.
    if (candidates.size() <= 1)
        for (int id = 0; id < N; id++) {
            CNode* n = t->Node(id);
            if (!n || !(n->Pivot.y < ylim)) continue;
            if (n->Father && n->Father->NbSons >= 2) widen(n);
            if (n->NbSons >= 2 && n->Father == t->Root &&
                std::find(candidates.begin(), candidates.end(), n) == candidates.end())
                candidates.push_back(n);
        }
    // True when the body spreads more along z than along x. The rotation then lets lateral()
    // measure sideways in both cases; equal spreads count as unturned.
    const bool turned = !(xmax - xmin >= zmax - zmin);
    CMatrix M;
    M.Id();
    if (turned) M.RotationDegre(0, 90, 0);
    auto lateral = [&](const CVector& p) { return vmulPoint(p, M).x; };
    // Largest sideways distance to a son. Candidates whose sons all lie in the middle plane, as in
    // a spine, are rejected with it.
    auto spread = [&](const CNode* n) {
        float s = 0;
        for (int k = 0; k < n->NbSons; k++)
            s = std::max(s, std::fabs(turned ? n->Pivot.z - n->Sons[k]->Pivot.z : n->Pivot.x - n->Sons[k]->Pivot.x));
        return s;
    };
    // A third of the way down from the top: for y from -9 to 0 this is -6. The torso is sought
    // above it and the basin below, the largest DistanceNextNode winning on each side.
    const float ymid = (2 * ymin + ymax) * 0.33333334f;
    CNode *T = nullptr, *B = nullptr;
    float bestT = 0, bestB = 0;
    for (CNode* n : candidates) {
        if (spread(n) <= SMALLF3) continue;
        const float D = DistanceNextNode(n);
        if (n->Pivot.y < ymid) {
            if (D > bestT) bestT = D, T = n;
        } else if (D > bestB) {
            bestB = D, B = n;
        }
    }
    // A torso placed lower than the upper third is still accepted, provided that it is above the
    // basin. The strict comparison keeps the basin from being chosen twice.
    if (!T && B) {
        bestT = 0;
        for (CNode* n : candidates) {
            if (spread(n) <= SMALLF3) continue;
            const float D = DistanceNextNode(n);
            if (n->Pivot.y < B->Pivot.y && D > bestT) bestT = D, T = n;
        }
    }
    if (!T) POK_INFO("Can not find 'torso', check Tree Object RXYZ and Apply.");
    if (!B) POK_INFO("Can not find 'basin', check Tree Object RXYZ and Apply.");
    // No name has been written up to this point, so a failed search leaves the old names.
    if (!T || !B) return;
    const float c = lateral(B->Pivot);
    std::snprintf(B->Name, sizeof B->Name, "basin");
    // The furthest x or z of the nodes below the basin gives a scale for the model; the side tests
    // below use fractions of it.
    float R = 0;
    for (int id = 0; id < N; id++) {
        const CNode* n = t->Node(id);
        if (n && n->Father && n->Pivot.y > B->Pivot.y) R = std::max(R, std::max(std::fabs(n->Pivot.x), std::fabs(n->Pivot.z)));
    }
    std::snprintf(T->Name, sizeof T->Name, "torso");
    const float h = B->Pivot.y + T->Pivot.y;
    // Names the father of a node unless it is the root, the basin or the torso. Those two must
    // therefore be named before this is called.
    auto abdomen = [&](CNode* n) {
        CNode* p = n->Father;
        if (p && p != t->Root && std::strcmp(p->Name, "basin") != 0 && std::strcmp(p->Name, "torso") != 0)
            std::snprintf(p->Name, sizeof p->Name, "abdomen");
    };
    // Walks down single sons, naming as it goes, and stops at a branching or at the end of the
    // chain. Without a clavicle the names start at the shoulder.
    auto arm = [&](CNode* C, const char* side, bool clavicle) {
        static const char* const parts[] = {"clavicle", "shoulder", "elbow", "hand"};
        CNode* x = C;
        for (int k = clavicle ? 0 : 1; k < 4 && x; k++) {
            name(x, side, parts[k]);
            x = x->NbSons == 1 ? x->Sons[0] : nullptr;
        }
    };
    bool armed = false;
    if (T->NbSons >= 2) {
        abdomen(T);
        for (int s = 0; s < T->NbSons; s++) {
            CNode* C = T->Sons[s];
            if (!(C->Pivot.y < T->Pivot.y)) continue;
            const float off = lateral(C->Pivot) - c;
            // Sons close to the middle are the head, or a neck with its first son as the head; the
            // basin itself is passed over.
            if (std::fabs(off) < 0.25f * R) {
                if (std::strcmp(C->Name, "basin") == 0) continue;
                if (C->NbSons == 0) {
                    std::snprintf(C->Name, sizeof C->Name, "head");
                } else {
                    std::snprintf(C->Name, sizeof C->Name, "neck");
                    std::snprintf(C->Sons[0]->Name, sizeof C->Sons[0]->Name, "head");
                }
                continue;
            }
            const int k = CountNextNode(C);
            // Three or more further nodes mean that the chain starts with a clavicle; two mean
            // shoulder, elbow and hand.
            if (off > 0.125f * R && k >= 2) {
                arm(C, L, k >= 3);
                armed = true;
            } else if (off < -0.125f * R && (k == 2 || k == 3)) {
                arm(C, Rt, k == 3);
                armed = true;
            }
        }
    }
    // Fallback when no arm hangs directly from the torso: any single-son chain above the height
    // halfway between basin and torso is tried.
    if (!armed)
        for (int id = 0; id < N; id++) {
            CNode* n = t->Node(id);
            if (!n || n->NbSons != 1 || !n->Father || !(n->Pivot.y < 0.5f * h)) continue;
            const float off = lateral(n->Pivot) - c;
            const int k = CountNextNode(n);
            if (k != 2 && k != 3) continue;
            if (off > 0.125f * R) arm(n, L, k == 3);
            if (off < -0.125f * R) arm(n, Rt, k == 3);
        }
    if (B->NbSons >= 2) {
        abdomen(B);
        for (int s = 0; s < B->NbSons; s++) {
            CNode* C = B->Sons[s];
            // A leg needs at least two nodes after the hip; shorter sons are left unnamed.
            if (CountNextNode(C) < 2) continue;
            const float off = lateral(C->Pivot) - c;
            // Sons within a twelfth of R from the middle belong to neither side and are skipped.
            const char* side = off < -R * 0.083333336f ? Rt : off > R * 0.083333336f ? L : nullptr;
            if (!side) continue;
            name(C, side, "hip");
            CNode* knee = C->NbSons == 1 ? C->Sons[0] : nullptr;
            name(knee, side, "knee");
            name(knee && knee->NbSons == 1 ? knee->Sons[0] : nullptr, side, "foot");
        }
    }
    // The basin becomes the root (or the root's only child) when it hangs just below it.
    CNode* S = t->Root->NbSons == 1 ? t->Root->Sons[0] : t->Root;
    if (std::strcmp(S->Name, "basin") == 0) return;
    CNode* X = nullptr;
    t->GetNodeByName(t->Root, &X, "basin");
    // The exchange is done only when the basin is a direct son of S; a basin deeper in the tree
    // stays where it is.
    if (!X || X->Father != S || S->IndexNode(X) < 0) return;
    // The link is reversed: S becomes a son of the basin, which keeps its other sons.
    S->Del(X);
    X->Add(S);
    S->Father = X;
    // The ids change hands with the places, and the vertex indices must follow. If S had 0 and X
    // had 4, X now has 0, and a vertex that named 4 is rewritten to 0, so it stays with the same
    // node.
    std::swap(S->Id, X->Id);
    for (int v = 0; v < o->nVertices; v++)
        for (int j = 0; j < 2; j++) {
            unsigned short& i = o->Vertices[v].Index[j];
            if (i == S->Id)
                i = (unsigned short)X->Id;
            else if (i == X->Id)
                i = (unsigned short)S->Id;
        }
    // The basin takes the place S had: the root itself, or the only slot under the root.
    if (S == t->Root) {
        X->Father = nullptr;
        t->Root = X;
    } else {
        t->Root->Sons[0] = X;
        X->Father = t->Root;
    }
    t->Skinned = 1;
    BonesChanged(current());
    POK_INFO("'Basin' node has been replaced as 'root'.");
}

// ---------------------------------------------------------------- clean-up
void basePivot()
{
    const int c = current();
    const int N = TempNodeCount(c), s = SELECTED_TEMP_NODE;
    if (N < 1 || s < 0 || s >= N) return;
    CNode** T = nodes(c);
    // Father pointers are rebuilt from the son lists, because the walk upwards depends on them.
    for (int i = 0; i < N; i++) T[i]->Father = nullptr;
    for (int i = 0; i < N; i++)
        for (int k = 0; k < T[i]->NbSons; k++)
            if (T[i]->Sons[k]) T[i]->Sons[k]->Father = T[i];
    std::vector<CNode*> path;
    for (CNode* X = T[s]; X->Father && (int)path.size() <= N; X = X->Father) {
        if (std::find(path.begin(), path.end(), X) != path.end()) break;  // a cycle of links
        path.push_back(X);
    }
    // For a chain 0 to 1 to 2 with node 2 selected, the path is {2, 1} and the links become 2 to 1
    // to 0. Side branches stay on their nodes.
    for (CNode* X : path) {
        CNode* P = X->Father;
        X->Add(P);
        P->Del(X);
    }
    // The list entries are exchanged, then the ids, then all four bone indices of the vertices;
    // the three must agree or vertices would follow the wrong node.
    std::swap(T[0], T[s]);
    T[0]->Id = 0;
    T[s]->Id = s;
    CObject3D* o = object();
    for (int v = 0; v < o->nVertices; v++)
        for (int j = 0; j < 4; j++) {
            unsigned short& i = o->Vertices[v].Index[j];
            if (i == 0)
                i = (unsigned short)s;
            else if (i == s)
                i = 0;
        }
    // The node selected before now sits at position 0.
    SELECTED_TEMP_NODE = 0;
    BonesChanged(c);
}

// Places the selected pivot under the object's origin, level with the lowest of the other pivots.
void baseUnder()
{
    const int c = current();
    const int N = TempNodeCount(c), s = SELECTED_TEMP_NODE;
    if (N < 1 || s < 0 || s >= N) return;
    CObject3D* o = object();
    CMatrix W;
    W.Id();
    W.RotationDegre(o->Rot.x, o->Rot.y, o->Rot.z);
    W.Translation(o->Coo.x, o->Coo.y, o->Coo.z);
    CMatrix V;
    V.Inverse4x4(W);
    // The comparison is done in world space, so a rotated object still gives the true lowest
    // point. The largest y is the lowest, and V brings the result back to object space.
    float ylow = -100000;
    for (int i = 0; i < N; i++)
        if (i != s) ylow = std::max(ylow, vmulPoint(nodes(c)[i]->Pivot, W).y);
    nodes(c)[s]->Pivot = vmulPoint(vmake(o->Coo.x, ylow, o->Coo.z), V);
    BonesChanged(c);
}

// Removes a node in the middle of a chain. It needs a node whose first son is the selected one,
// and exactly one son below; otherwise nothing happens.
void mergePrevNext()
{
    const int c = current();
    const int N = TempNodeCount(c), s = SELECTED_TEMP_NODE;
    if (N < 1 || s < 0 || s >= N) return;
    CNode* S = nodes(c)[s];
    CNode* P = nullptr;
    for (int i = 0; i < N; i++)
        if (nodes(c)[i]->NbSons > 0 && nodes(c)[i]->Sons[0] == S) P = nodes(c)[i];
    if (!P || S->NbSons != 1) return;
    // The slot and the son C are taken before the deletion, because S is no longer usable after
    // it.
    const int slot = P->IndexNode(S);
    if (slot < 0) {
        POK_INFO("Not attached to a Node.");
        return;
    }
    CNode* C = S->Sons[0];
    DeletePivotAndReplace(c, s);
    // The chain closed over the removed node: P's slot holds C.
    const int at = P->IndexNode(C);
    if (at < 0 && slot < P->NbSons) P->Sons[slot] = C;
    C->Father = P;
    BonesChanged(c);
}

void sanitize()
{
    const int c = current();
    CObject3D* o = object();
    if (TempNodeCount(c) > 0) {
        SanitizerAndCleaning(c);
        BonesChanged(c);
    }
    if (CTree* t = tree()) {
        bool changed = false;
        std::vector<int> map((size_t)TREE_VISITED, 0);
        // Each round fills a map from old to new node ids, and the vertices must be renumbered
        // with it before the next round overwrites it. At most 8 rounds are run.
        for (int round = 0; round < 8 && t->Sanitize(map.data()); round++) {
            changed = true;
            for (int v = 0; v < o->nVertices; v++)
                for (int j = 0; j < 4; j++) {
                    const int i = o->Vertices[v].Index[j];
                    if (i < TREE_VISITED) o->Vertices[v].Index[j] = (unsigned short)map[(size_t)i];
                }
        }
        if (changed) BonesChanged(c);
    }
}

// Reduces each vertex to two bones whose weights sum to 1.
void optimizeWeights()
{
    CObject3D* o = object();
    static const int order[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        // These six comparisons sort the four weights in falling order, each index moving with its
        // weight.
        for (const auto& p : order)
            if (x.Weights[p[0]] < x.Weights[p[1]]) {
                std::swap(x.Weights[p[0]], x.Weights[p[1]]);
                std::swap(x.Index[p[0]], x.Index[p[1]]);
            }
        // The second bone takes over what the two dropped ones had. Weights 0.1, 0.5, 0.1, 0.3
        // sort to 0.5, 0.3, 0.1, 0.1 and end as 0.5 and 0.5.
        const float t = x.Weights[1] + x.Weights[2] + x.Weights[3];
        x.Weights[0] = 1 - t;
        x.Weights[1] = t;
        x.Index[2] = x.Index[3] = 0;
        x.Weights[2] = x.Weights[3] = 0;
    }
    BonesChanged(current());
}

// Ties vertices wholly to their first bone. What is selected decides the scope, whatever the
// selection mode: faces come first, then vertices, and with neither the whole object is treated.
void cleanSecondary()
{
    CObject3D* o = object();
    bool faces = false, vertices = false;
    for (int f = 0; f < o->nFaces && !faces; f++) faces = o->Faces[f].tag2 != 0;
    for (int v = 0; v < o->nVertices && !vertices; v++) vertices = o->Vertices[v].tag2 != 0;
    if (faces) {
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].tag2)
                o->Vertices[o->Faces[f].v0].tag = o->Vertices[o->Faces[f].v1].tag = o->Vertices[o->Faces[f].v2].tag = 1;
    }
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        if (faces ? !x.tag : vertices && !x.tag2) continue;
        // The unused slots repeat the first bone, so they name a node the vertex already uses.
        x.Index[1] = x.Index[2] = x.Index[3] = x.Index[0];
        x.Weights[0] = 1;
        x.Weights[1] = x.Weights[2] = x.Weights[3] = 0;
    }
    BonesChanged(current());
}

// Writes to the working directory, replacing an earlier dump; if the file cannot be opened,
// nothing is reported.
void dump()
{
    CObject3D* o = object();
    FILE* f = std::fopen("dump.txt", "w");
    if (!f) return;
    std::fprintf(f, "Bones: %d\n", TempNodeCount(current()));
    for (int v = 0; v < o->nVertices; v++) {
        const CVertex& x = o->Vertices[v];
        std::fprintf(f, "Vertices [%d]: indices(x4(%d,%d,%d,%d)) weights(%f,%f,%f,%f)\n", v, x.Index[0], x.Index[1],
                     x.Index[2], x.Index[3], x.Weights[0], x.Weights[1], x.Weights[2], x.Weights[3]);
    }
    std::fclose(f);
}

// False only when the separation failed; having no temporary nodes counts as success. The new
// object is the last in the scene and becomes current, with the source as previous.
bool dissociate()
{
    const int c = current();
    if (TempNodeCount(c) < 1) return true;
    const bool made = SeparateTree(c, SELECTED_TEMP_NODE);
    SELECTED_TEMP_NODE = -1;
    if (!made) return false;
    Scene.PreviousWorldObject = c;
    Scene.CurrentWorldObject = Scene.NbWorldObjects - 1;
    return true;
}

// ---------------------------------------------------------------- automatic pivots
struct Chain {
    std::vector<CVector> pivots;
    // The cut plane of each node (point, normal) as the binding uses them.
    std::vector<CVector> points, normals;
};

CVector unit(CVector v)
{
    v.Normalise();
    return v;
}

// The standard planes of a chain N1 -> ... -> Nk.
void standardPlanes(Chain& ch)
{
    const size_t k = ch.pivots.size();
    ch.points.resize(k);
    ch.normals.resize(k);
    for (size_t i = 0; i + 1 < k; i++) {
        ch.normals[i] = unit(vsub(ch.pivots[i + 1], ch.pivots[i]));
        // The cut lies 5% along the bone: for pivots at y = 0 and y = 10, it is at 0.5. The last
        // node has no following bone, so its plane goes through the pivot itself.
        ch.points[i] = vadd(vscale(ch.pivots[i], 0.95f), vscale(ch.pivots[i + 1], 0.05f));
    }
    ch.normals[k - 1] = unit(vsub(ch.pivots[k - 1], ch.pivots[k - 2]));
    ch.points[k - 1] = ch.pivots[k - 1];
}

// Faces tagged 1 by the selection mode (all faces without one).
void tagSelectedFaces(CObject3D* o)
{
    ZOR& z = Scene;
    for (int f = 0; f < o->nFaces; f++) {
        CFace& F = o->Faces[f];
        if (z.FaceSelectionMode)
            F.tag = F.tag2 ? 1 : 0;
        else if (z.VertexSelection)
            F.tag = o->Vertices[F.v0].tag2 || o->Vertices[F.v1].tag2 || o->Vertices[F.v2].tag2 ? 1 : 0;
        else
            F.tag = 1;
    }
}

// Appends the chain as temporary nodes, binds the vertices beyond each plane and hangs it under
// the selected node; false with nothing changed when the list has no room.
bool makeChain(const Chain& ch)
{
    const int c = current();
    const int s = SELECTED_TEMP_NODE;
    if (TempNodeCount(c) + (int)ch.pivots.size() > TEMP_NODES_MAX) {
        POK_NOTHING();
        return false;
    }
    // Checked before the first node is made, so a refused chain leaves no partial list.
    for (const CVector& p : ch.pivots)
        if (p.isNan()) {
            POK_NOTHING();
            return false;
        }
    std::vector<CNode*> made;
    for (const CVector& p : ch.pivots) made.push_back(NewTempNode(c, p));
    CObject3D* o = object();
    // The nodes are taken in chain order and a later one overrides. A vertex beyond the planes of
    // both node 0 and node 1 ends on node 1; one beyond no plane keeps its binding.
    for (size_t i = 0; i < made.size(); i++) {
        for (int f = 0; f < o->nFaces; f++) {
            const CFace& F = o->Faces[f];
            if (!F.tag) continue;
            for (int v : {F.v0, F.v1, F.v2})
                if (vdot(ch.normals[i], vsub(o->Vertices[v].Stok, ch.points[i])) > 0) BindToNode(o->Vertices[v], made[i]->Id);
        }
    }
    for (size_t i = 0; i + 1 < made.size(); i++) made[i]->Add(made[i + 1]);
    // The selection is compared with the count before the chain was added, so the chain cannot be
    // hung under one of its own nodes.
    if (s >= 0 && s < TempNodeCount(c) - (int)made.size()) nodes(c)[s]->Add(made[0]);
    BonesChanged(c);
    return true;
}

// The four box centres of depth 2 (first-first, first-second, second-first, second-second).
bool fourCentres(CPOB* box, CVector out[4])
{
    if (!box || !box->child1 || !box->child2) return false;
    CPOB* q[4] = {box->child1->child1, box->child1->child2, box->child2->child1, box->child2->child2};
    for (int i = 0; i < 4; i++) {
        if (!q[i]) return false;
        out[i] = q[i]->centre;
    }
    return true;
}

// Places pivots automatically from boxes fitted to the selected faces. Code 17408 looks for joints
// in the vertex density along one box, while the other codes use the centres of a box split twice.
void jacobi(unsigned code)
{
    if (tree()) return;
    CObject3D* o = object();
    tagSelectedFaces(o);
    const CNode* S = selectedTemp();
    // Chains that are ordered by distance start from the selected pivot, or from the object's
    // origin without one.
    const CVector b = S ? S->Pivot : vmake(0, 0, 0);
    CPOBGenerator gen;
    Chain ch;
    CPOB* box = nullptr;
    if (code == 17408) {
        box = gen.POBFrom2F(o, 1, 0);
        tagSelectedFaces(o);  // the generator leaves scratch tags
        const float h[3] = {box->upper[0], box->upper[1], box->upper[2]};
        const CVector axes[3] = {box->axis1, box->axis2, box->axis3};
        int m = 0;
        for (int i = 1; i < 3; i++)
            if (h[i] > h[m]) m = i;
        // Ties of the largest half size, and slabs without vertices, stop the command.
        const bool tie = (m != 0 && h[0] == h[m]) || (m != 1 && h[1] == h[m]) || (m != 2 && h[2] == h[m]);
        CVector a = axes[m];
        // With the axis turned towards +y, T is the upper end of the limb and E the lower one.
        if (a.y < 0) a = vscale(a, -1);
        const CVector T = vsub(box->centre, vscale(a, h[m])), E = vadd(box->centre, vscale(a, h[m]));
        o->Physic->FreePob(box);
        box = nullptr;
        // A level axis, a zero size or equal end heights would make the height fractions below
        // divide by zero.
        if (tie || h[m] <= 0 || a.y == 0 || E.y == T.y) {
            POK_NOTHING();
            return;
        }
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
        for (int f = 0; f < o->nFaces; f++)
            if (o->Faces[f].tag)
                o->Vertices[o->Faces[f].v0].tag = o->Vertices[o->Faces[f].v1].tag = o->Vertices[o->Faces[f].v2].tag = 1;
        // Height as a fraction of the limb, 0 at T and 1 at E. With T.y = -10, h = 5 and a.y = 1,
        // a vertex at y = -5 gives 0.5.
        auto u = [&](const CVertex& x) { return (x.Stok.y - T.y) / (2 * h[m] * a.y); };
        // Counts vertices in 32 height bins and looks for the first dense stretch: i1 is the first
        // bin above the average and i2 the next one below it. False when either is not found, as
        // with an empty range.
        auto profile = [&](auto rel, float lo, float hi, int div, float wa, float wb, float scale, float* f) {
            int counter[32] = {};
            for (int v = 0; v < o->nVertices; v++) {
                if (!o->Vertices[v].tag) continue;
                const float r = rel(o->Vertices[v]);
                if (r > lo && r < hi) counter[std::min(31, std::max(0, (int)(32 * r)))]++;
            }
            int sum = 0;
            for (int k : counter) sum += k;
            const int avg = sum / div;
            int i1 = -1, i2 = -1;
            for (int k = 0; k < 32 && i1 < 0; k++)
                if (counter[k] > avg) i1 = k;
            for (int k = i1 + 1; i1 >= 0 && k < 32 && i2 < 0; k++)
                if (counter[k] < avg) i2 = k;
            if (i1 < 0 || i2 < 0) return false;
            *f = (wa * (float)i1 + wb * (float)i2) * scale;
            return true;
        };
        // Mean of the tagged vertices within 0.05 of the fraction f, which puts the pivot in the
        // middle of the limb and not on its surface.
        auto slab = [&](float f, CVector* mean) {
            CVector sum = vmake(0, 0, 0);
            int n = 0;
            for (int v = 0; v < o->nVertices; v++) {
                const CVertex& x = o->Vertices[v];
                if (x.tag && u(x) > f - 0.05f && u(x) < f + 0.05f) {
                    sum = vadd(sum, x.Stok);
                    n++;
                }
            }
            if (n == 0) return false;
            *mean = vscale(sum, 1.0f / (float)n);
            return true;
        };
        float f1 = 0, f2 = 0;
        CVector P2, P3;
        // Weights of 1 and a scale of 1/64 give the middle of the stretch: bins 14 and 18 make
        // 32/64 = 0.5.
        if (!profile(u, 0.3f, 0.7f, 13, 1, 1, 0.015625f, &f1) || !slab(f1, &P2)) {
            POK_NOTHING();
            return;
        }
        auto u2 = [&](const CVertex& x) { return (x.Stok.y - P2.y) / (E.y - P2.y); };
        // The equality test must come first, because u2 divides by that difference. Here the
        // weights favour the start of the stretch: bins 20 and 25 give (16 + 5) / 32 = 0.656.
        if (E.y == P2.y || !profile(u2, 0.4f, 0.95f, 15, 0.8f, 0.2f, 0.03125f, &f2) || !slab(f2, &P3)) {
            POK_NOTHING();
            return;
        }
        ch.pivots = {T, P2, P3};
        standardPlanes(ch);
        makeChain(ch);
        return;
    }
    box = gen.POBFrom2F(o, 1, 2);
    tagSelectedFaces(o);
    CVector q[4];
    const bool four = fourCentres(box, q);
    // The centres have been copied, so the box can be freed before the result is tested.
    o->Physic->FreePob(box);
    if (!four) {
        POK_NOTHING();
        return;
    }
    if (code == 17152) {
        CVector n[4] = {q[1], q[0], q[2], q[3]};
        for (int i = 0; i < 3; i++)
            for (int j = i + 1; j < 4; j++)
                if (vsub(n[j], b).Norme() < vsub(n[i], b).Norme()) std::swap(n[i], n[j]);
        ch.pivots = {n[0], n[1], n[2], n[3]};
        standardPlanes(ch);
        makeChain(ch);
        return;
    }
    static const int order[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    // Sorts by rising y: q[0] is the highest centre and q[3] the lowest, and the two in the middle
    // are merged into m.
    for (const auto& p : order)
        if (q[p[0]].y > q[p[1]].y) std::swap(q[p[0]], q[p[1]]);
    const CVector m = vscale(vadd(q[1], q[2]), 0.5f);
    if (code == 16897) {
        const CVector A = m, B = q[3];
        // Two pivots only, the nearer one to b becoming the parent.
        if (vsub(B, b).Norme() < vsub(A, b).Norme())
            ch.pivots = {B, A};
        else
            ch.pivots = {A, B};
        standardPlanes(ch);
    } else {
        // The first pivot is moved out past the highest centre by 13% of its distance to m. With
        // q[0].y = 0 and m.y = 10, it lands at -1.3.
        const CVector N1 = vadd(q[0], vscale(vsub(q[0], m), 0.13f));
        ch.pivots = {N1, m, q[3]};
        standardPlanes(ch);
        // Replaces the standard middle plane: the cut goes through the joint itself, square to the
        // bone that arrives there.
        ch.points[1] = m;
        ch.normals[1] = unit(vsub(m, N1));
    }
    makeChain(ch);
}

void deleteSons()
{
    const int c = current();
    const int s = SELECTED_TEMP_NODE;
    if (TempNodeCount(c) < 1 || s < 0 || s >= TempNodeCount(c)) return;
    DeleteWOPivotsAfter(c, s);
}

// Straightens a joint: the bone after the selected node is turned in line with the bone before it.
void alignFather()
{
    CTree* t = tree();
    if (!t || !t->Root) {
        POK_INFO("Must be in edition Bones Tree.");
        return;
    }
    CNode* N = t->Node(SELECTED_PIVOT);
    CMatrix I;
    I.Id();
    t->CalcMatrix(I, t->Root);
    if (!N || !N->Father) return;
    const CVector a = unit(vsub(N->Pivot, N->Father->Pivot));
    CVector b = vmake(0, 0, 0);
    float best = 0;
    for (int k = 0; k < N->NbSons; k++) {
        const CVector d = unit(vsub(N->Sons[k]->Pivot, N->Pivot));
        // Of several sons, the one that points most nearly forward decides. Sons at 90 degrees or
        // more are not considered, as best starts at 0.
        if (vdot(d, a) > best) {
            best = vdot(d, a);
            b = d;
        }
    }
    // Children all pointing backwards: nothing to straighten.
    if (best <= 0) return;
    CVector axis = vcross(a, b);
    if (axis.Norme() < 1e-6f) return;  // already straight
    axis.Normalise();
    // Rounding can push the dot product just past 1, where acos has no result, so it is clamped.
    const float angle = std::acos(std::min(1.0f, std::max(-1.0f, vdot(a, b))));
    CMatrix R;
    R.Id();
    R.RotationAngleVecteur(axis, -angle);
    N->Quaternion.From(R);
    N->Quaternion.Normalise();
    // The rotation is now held by the quaternion, so the Euler angles are cleared to avoid adding
    // a second turn.
    N->Euler.Init(0, 0, 0);
    BonesChanged(current());
}

// ---------------------------------------------------------------- transform buttons
void mirrorTemp(unsigned code)
{
    if (tree()) return;
    CNode* S = selectedTemp();
    if (!S) return;
    CVector p = S->Pivot;
    if (code == 14849)
        p.x = -p.x;
    else
        p.z = -p.z;
    if (!NewTempNode(current(), p)) {
        POK_NOTHING();
        return;
    }
    BonesChanged(current());
}

}  // namespace

// Weight commands that work in both forms of the skeleton: o is known to exist in each case, but t
// may be null and is tested where a tree is needed.
void BonesEarlyStage(unsigned code)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    CObject3D* o = BoneWorldObject(c);
    if (!o) return;
    CTree* t = z.WorldTrees ? z.WorldTrees[c] : nullptr;
    switch (code) {
    case 36352:
        press();
        if (!z.FaceSelectionMode)
            POK_INFO("You must select approximate faces.");
        else if (SELECTED_TEMP_NODE >= 0)
            MappingCoordAffectWeights(o, SELECTED_TEMP_NODE);
        BonesChanged(c);
        return;
    case 37121:
        press();
        SmoothWeights(o);
        BonesChanged(c);
        return;
    case 37122:
        press();
        SmoothWeightsFromSelected(o);
        BonesChanged(c);
        return;
    case 36609:
    case 36610:
        press();
        if (t) SmoothWeightsBonesCalc(o, t, code == 36609 ? 1 : 0);
        return;
    case 36611:
        press();
        if (z.VertexSelection) {
            for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Weights[0] = o->Vertices[v].Weights[1] = 0.5f;
        } else if (z.FaceSelectionMode) {
            for (int f = 0; f < o->nFaces; f++)
                for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2})
                    o->Vertices[v].Weights[0] = o->Vertices[v].Weights[1] = 0.5f;
        } else {
            POK_INFO("You must select faces or vertices.");
            return;
        }
        BonesChanged(c);
        return;
    case 36865:
    case 36866:
        press();
        // With a tree the smoothing follows its bones, without one the temporary nodes.
        if (t)
            SmoothWeightsBones(o, t, code == 36865 ? 1 : 0);
        else
            SmoothWeightsNoding(o, code == 36865 ? 1 : 0);
        return;
    case 44032:
        press();
        if (t) {
            SmoothWeightsBonesMore(o, t, 1);
            BonesChanged(c);
        }
        return;
    case 43008:
        press();
        if (z.VertexSelection) {
            for (int v = 0; v < o->nVertices; v++) std::swap(o->Vertices[v].Index[0], o->Vertices[v].Index[1]);
        } else if (z.FaceSelectionMode) {
            for (int f = 0; f < o->nFaces; f++)
                for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2})
                    std::swap(o->Vertices[v].Index[0], o->Vertices[v].Index[1]);
        } else {
            POK_INFO("You must select faces or vertices.");
            return;
        }
        BonesChanged(c);
        return;
    default:
        return;
    }
}

// Dispatches the commands on the current object, which must exist because most of them use it
// untested. The result is false only when the attribution has no selected node or the separation
// fails; unknown codes return true.
bool BonesObjectStage(unsigned code)
{
    const int c = current();
    switch (code) {
    case 2305: press(); newPivot(); break;
    case 2306: press(); replacePivot(); break;
    case 2560: press(); deletePivot(); break;
    case 2816: case 3073: case 3074: case 3075: press(); armLink((int)code); break;
    case 3584: press(); deleteTempNodes(); break;
    case 3840: press(); convertToTemporary(); break;
    case 4096: press(); if (TempNodeCount(c) >= 1) convertToTree(); break;
    case 4608: press(); resetAttribution(); BonesChanged(c); break;
    case 4864: press(); return facesVerticesAttribution();
    // The message hook may be unset, so it is tested before the call.
    case 5120: press(); if (SendMessage) SendMessage(0, 666, 40137, 0); break;
    case 31744: press(); paintWeights(); break;
    case 37376: press(); normalPlanes(); break;
    case 32001: press(); bipedNames(false); break;
    case 32002: press(); bipedNames(true); break;
    case 32003: press(); namesReset(); break;
    case 34049: press(); basePivot(); break;
    case 34050: press(); baseUnder(); break;
    case 14081: press(); SUBDIVISEBONES(c); break;
    case 14082: press(); APPROXBONES(c); break;
    case 14083: press(); mergePrevNext(); break;
    case 14337: press(); OPTIMIZEBONES(c); BonesChanged(c); break;
    case 14338: press(); OPTIMIZEBONESMORE(c); BonesChanged(c); break;
    case 14592: press(); sanitize(); break;
    case 32512: press(); optimizeWeights(); break;
    case 12032: press(); cleanSecondary(); break;
    case 12289: press(); dump(); break;
    case 12290: press(); if (SendMessage) SendMessage(0, 666, 284, 0); break;
    case 23040: press(); return dissociate();
    // The reduction commands from here to 35840 leave Bouton[0] as it is, unlike the cases above.
    case 32768: ReduceTreeStrictClose(c); BonesChanged(c); break;
    case 25601: ReduceTreeStrict(c, 52); BonesChanged(c); break;
    case 25602: ReduceTreeStrict(c, -1); BonesChanged(c); break;
    case 35585: ReduceTreeEnding(c, false, 0); BonesChanged(c); break;
    case 35586: ReduceTreeEnding(c, true, 0); BonesChanged(c); break;
    case 35587: ReduceTreeEnding(c, true, 52); BonesChanged(c); break;
    case 38657: ReduceTreeEndingFromSelected(c, false, 0, SELECTED_TEMP_NODE); BonesChanged(c); break;
    case 38658: ReduceTreeEndingFromSelectedLast(c, false, 0, SELECTED_TEMP_NODE); BonesChanged(c); break;
    case 35840: ReduceTreeSons(c); BonesChanged(c); break;
    case 6656: press(); TOGGLE_SHOWBONESANDJOINTS = (~TOGGLE_SHOWBONESANDJOINTS) & 1; break;
    case 28928: press(); TOGGLE_TRANSLATEBONES = (~TOGGLE_TRANSLATEBONES) & 1; break;
    case 16897: case 16898: case 17152: case 17408: press(); jacobi(code); break;
    case 17664: press(); deleteSons(); break;
    case 113920: press(); alignFather(); break;
    default: break;
    }
    return true;
}

void BonesTempNodeStage(unsigned code)
{
    CNode* S = selectedTemp();
    if (!S) return;
    if ((code >= 257 && code <= 259) || (code >= 513 && code <= 515)) {
        // Option gives a step of 1 and wins over space, which gives 0.25; the plain step is
        // 0.0125.
        const float step = TabKeys[BONES_KEY_LOPTION] == 1 ? 1.0f : (TabKeys[BONES_KEY_SPACE] ? 0.25f : 0.0125f);
        const float s = code >= 513 ? -step : step;
        // Codes 257 to 259 move along +x, +y and +z, and 513 to 515 the other way: 514 gives axis
        // 1, so y decreases by the step.
        const int axis = (int)(code - (code >= 513 ? 513 : 257));
        if (axis == 0) S->Pivot.x += s;
        if (axis == 1) S->Pivot.y += s;
        if (axis == 2) S->Pivot.z += s;
        ACT_SPACE = 1;
        press();
        BonesChanged(current());
        return;
    }
    if (code == 14849 || code == 14850) {
        press();
        mirrorTemp(code);
    }
}

void BonesNodeStage(unsigned code)
{
    CTree* t = tree();
    CObject3D* o = object();
    if (!t || !o) return;
    // This is a divisor, so holding space makes the step larger: with a radius of 10 it is 0.1 /
    // 0.25 = 0.4 instead of 0.05.
    const float d = TabKeys[BONES_KEY_SPACE] == 1 ? 0.25f : 2.0f;
    const bool shift = TabKeys[BONES_KEY_LSHIFT] == 1 || TabKeys[BONES_KEY_RSHIFT] == 1;
    const float r = o->CalculateRadius();
    if ((code >= 257 && code <= 259) || (code >= 513 && code <= 515)) {
        const float s = r * 0.01f / d * (code >= 513 ? -1.0f : 1.0f);
        const int axis = (int)(code - (code >= 513 ? 513 : 257));
        const CVector v = vmake(axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0);
        // The first node has nothing above it to bend, so it is translated directly; control
        // forces the same on any node. Otherwise the chain is solved to follow the movement.
        if (SELECTED_PIVOT == 0 || TabKeys[BONES_KEY_LCTRL]) {
            if (CNode* n = t->Node(SELECTED_PIVOT)) n->Translation = vadd(n->Translation, v);
        } else {
            DoInverseCinematic(t, SELECTED_PIVOT, v.x, v.y, v.z);
            if (shift) DoInverseCinematic(t, PREV_SELECTED_PIVOT, v.x, v.y, v.z);
        }
        ACT_SPACE = 1;
        press();
        o->Modified = 1;
        return;
    }
    if ((code >= 1025 && code <= 1027) || (code >= 1281 && code <= 1283)) {
        const float angle = (TabKeys[BONES_KEY_SPACE] ? 10.0f : 2.0f) * (code >= 1281 ? -1.0f : 1.0f);
        const int axis = (int)(code - (code >= 1281 ? 1281 : 1025));
        auto turn = [&](CNode* n, float a) {
            if (!n) return;
            if (axis == 0) n->Euler.x += a;
            if (axis == 1) n->Euler.y += a;
            if (axis == 2) n->Euler.z += a;
        };
        turn(t->Node(SELECTED_PIVOT), angle);
        // With shift the previously selected node turns too: by the same angle with the left key,
        // by the opposite one with the right, which suits paired limbs.
        if (shift) turn(t->Node(PREV_SELECTED_PIVOT), angle * (TabKeys[BONES_KEY_RSHIFT] == 1 ? -1.0f : 1.0f));
        ACT_SPACE = 1;
        press();
        o->Modified = 1;
        return;
    }
    if (code == 1793 || code == 1794) {
        if (CNode* n = t->Node(SELECTED_PIVOT)) t->AddLengthBonesAfterNode(n, code == 1793 ? 0.05f : -0.05f);
    }
}
