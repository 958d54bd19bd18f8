// The selection walks of both bone panels (next and previous node, down to the child with the
// most children, up to the parent) over the temporary nodes and the tree at once, the faces and
// vertices bound to the selected node, and the ground alignment of an animated skeleton.
#include "editor/bones.h"

#include "animation/bones/tree.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace bonewalks {
namespace {

constexpr int KEY_LSHIFT = 329;
// Index of the last animation key; the loops over keys run up to and including it.
constexpr int LAST = NODE_KEYS - 1;

// The child of n with the most children, the first in child order on a tie.
CNode* busiestChild(CNode* n)
{
    CNode* best = nullptr;
    // Starts at -1 so that a child without children of its own still beats it. A null result
    // therefore means that n has no children or that its child slots are all empty.
    int count = -1;
    for (int i = 0; i < n->NbSons; i++)
        if (n->Sons[i] && n->Sons[i]->NbSons > count) best = n->Sons[i], count = n->Sons[i]->NbSons;
    return best;
}

// The temporary-node half and the tree half of one walk; `strict` reports a negative selection
// ("Bones Edit") where "Bones and Props" passes over it silently.
void walk(unsigned code, bool strict)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    // With no current object, or while TOGGLE_ADDED is set, neither half moves.
    if (!BoneWorldObject(c) || TOGGLE_ADDED) return;
    const int n = TempNodeCount(c);
    if (n > 0) {
        int s = SELECTED_TEMP_NODE;
        if (code == 23809) {
            // Wraps at the end: with n = 4, 3 goes to 0, and -1 (no selection) also goes to 0. An
            // index still negative after the step becomes the last node.
            s = s + 1;
            if (s >= n) s = 0;
            if (s < 0) s = n - 1;
            SELECTED_TEMP_NODE = s;
        } else if (code == 23810) {
            // Wraps the other way: with n = 4, 0 becomes -1 and then 3. An index above n restarts
            // at 0, while one equal to n steps down to n - 1.
            s = s > n ? 0 : s - 1;
            if (s < 0) s = n - 1;
            SELECTED_TEMP_NODE = s;
        } else if (s < 0) {
            if (strict) POK_INFO("No selected node.");
        } else if (s < n) {
            CNode* x = z.Nodes[c][s];
            if (code == 33025) {
                if (x->NbSons == 0)
                    POK_INFO("No single next.");
                else if (CNode* b = busiestChild(x))
                    SELECTED_TEMP_NODE = b->Id;
            } else {
                // The parent is searched in the child lists and not read from Father, which the
                // node surgery clears and rebuilds for temporary nodes. If several nodes list x,
                // the one with the highest index wins.
                int parent = -1;
                for (int i = 0; i < n; i++)
                    for (int k = 0; k < z.Nodes[c][i]->NbSons; k++)
                        if (z.Nodes[c][i]->Sons[k] == x) parent = i;
                if (parent < 0)
                    POK_INFO("Root node.");
                else
                    SELECTED_TEMP_NODE = parent;
            }
        }
    }
    // The same code now drives the tree, so one press can move both selections; they are separate
    // indexes.
    CTree* t = BonesTree();
    if (!t) return;
    const int N = t->NbNodes();
    int p = SELECTED_PIVOT;
    if (code == 23809) {
        p = p + 1;
        if (p >= N) p = 0;
        if (p < 0) p = N - 1;
        SELECTED_PIVOT = p;
    } else if (code == 23810) {
        // With N = 5, 0 or a negative index goes to 4, 3 goes to 2 and 9 restarts at 0.
        SELECTED_PIVOT = p <= 0 ? N - 1 : p > N ? 0 : p - 1;
    } else if (p < 0) {
        if (strict) POK_INFO("No selected node.");
    } else if (CNode* x = t->Node(p)) {
        if (code == 33025) {
            if (x->NbSons == 0)
                POK_INFO("No single next.");
            else if (CNode* b = busiestChild(x))
                SELECTED_PIVOT = b->Id;
        } else if (!x->Father) {
            POK_INFO("Root node.");
        } else {
            SELECTED_PIVOT = x->Father->Id;
        }
    }
}

// The faces (faces) or vertices whose first bone index is the selected node.
void selectWeights(bool faces)
{
    ZOR& z = Scene;
    CObject3D* o = BoneWorldObject(z.CurrentWorldObject);
    if (!o) return;
    // A tree takes precedence; the temporary selection counts when there is none.
    const int id = BonesTree() ? SELECTED_PIVOT : SELECTED_TEMP_NODE;
    // With left shift held the new tags add to the old ones. Otherwise each tag is cleared in the
    // same pass, just before its element is tested.
    const bool keep = TabKeys[KEY_LSHIFT] != 0;
    // The range test must come before the vertex is read, as v may be a face corner. A vertex that
    // names the node in its second slot does not count.
    auto bound = [&](int v) { return v >= 0 && v < o->nVertices && (int)o->Vertices[v].Index[0] == id; };
    if (faces) {
        for (int f = 0; f < o->nFaces; f++) {
            // One bound corner is enough to tag the whole face.
            CFace& x = o->Faces[f];
            if (!keep) x.tag2 = 0;
            if (bound(x.v0) || bound(x.v1) || bound(x.v2)) x.tag2 = 1;
        }
    } else {
        for (int v = 0; v < o->nVertices; v++) {
            if (!keep) o->Vertices[v].tag2 = 0;
            if (bound(v)) o->Vertices[v].tag2 = 1;
        }
    }
}

// Posed y of p under M.
float posedY(const CVector& p, const CMatrix& M)
{
    // Points are row vectors here: y comes from column 1, and the translation sits in row 3.
    return p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1];
}

// From the current key to the last, takes the node's present translation off its keys and then
// drops the larger horizontal component. With v = (3, 1, 0.5), x is zeroed and (0, 1, 0.5) is
// stored; on a tie z goes. The axis is chosen anew for each key.
void fixAndAdaptGround(CTree* t, CNode* n)
{
    const int K = KEYFRAMER_KEYNUM;
    if (K > LAST) return;
    const CVector d = n->Translation;
    for (int k = std::max(K, 0); k <= LAST; k++) {
        CVector v = vsub(n->KeyTranslation[k], d);
        if (std::fabs(v.x) > std::fabs(v.z))
            v.x = 0;
        else
            v.z = 0;
        n->KeyTranslation[k] = v;
    }
    t->ReadKey(K);
}

// Rewrites the y of n's translation from the current key on. Larger y is lower, so the maximum
// over the pivots is the lowest one, both at rest (ground) and posed (low). With ground = 10 and
// low = 12 the key gets -2.
void applyGround(CTree* t, CNode* n)
{
    const int K = KEYFRAMER_KEYNUM, N = t->NbNodes();
    float ground = -10000;
    for (int i = 0; i < N; i++)
        if (CNode* x = t->Node(i)) ground = std::max(ground, x->Pivot.y);
    for (int k = std::max(K, 0); k <= LAST; k++) {
        t->ReadKey(k);
        t->MatrixPalette();
        float low = -100000;
        for (int i = 0; i < N; i++)
            if (CNode* x = t->Node(i)) low = std::max(low, posedY(x->Pivot, t->Palette[i]));
        n->KeyTranslation[k].y = ground - low;
    }
    // The loop leaves the tree at the last key it read, so the current one is read again.
    t->ReadKey(K);
}

void recenter(CTree* t, CNode* n, CObject3D* o)
{
    // This has to be a copy: n's own pivot becomes zero during the loop, and the nodes after it
    // still need the old value.
    const CVector c = n->Pivot;
    const int N = t->NbNodes();
    for (int i = 0; i < N; i++)
        if (CNode* x = t->Node(i)) x->Pivot = vsub(x->Pivot, c);
    // The mesh shifts by the same vector as the pivots, which keeps the skeleton in place inside
    // it.
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vsub(o->Vertices[v].Stok, c);
    o->Modified = 1;
    t->ReadKey(KEYFRAMER_KEYNUM);
}

// Mesh and pivots moved up by the lowest posed vertex (first bone, full weight) over keys a to b.
void lowerToGround(CTree* t, CObject3D* o, int a, int b)
{
    // An empty range must stop here, or the starting value of low would be subtracted from the
    // mesh. At key 0 the code 47105 passes 0 to -1 and ends here.
    if (a > b) return;
    const int N = t->NbNodes();
    float low = -10000;
    for (int k = std::max(a, 0); k <= std::min(b, LAST); k++) {
        t->ReadKey(k);
        t->MatrixPalette();
        for (int v = 0; v < o->nVertices; v++) {
            const int i = o->Vertices[v].Index[0];
            // A vertex whose first index names no tree node has no palette matrix and is left out
            // of the measure.
            if (i < N) low = std::max(low, posedY(o->Vertices[v].Stok, t->Palette[i]));
        }
    }
    // One offset, taken over all the keys read, is applied to vertices and pivots alike, so joints
    // stay at the same spots in the mesh.
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.y -= low;
    for (int i = 0; i < N; i++)
        if (CNode* x = t->Node(i)) x->Pivot.y -= low;
    o->Modified = 1;
    t->ReadKey(KEYFRAMER_KEYNUM);
}

}  // namespace
}  // namespace bonewalks

// Returns true when the code belongs to this group, even if the selection did not change. The
// weight selections answer only in "Bones Edit"; elsewhere they return false and leave Bouton[0]
// as it was.
bool BonesNavigation(unsigned code, bool bonesEdit)
{
    using namespace bonewalks;
    switch (code) {
    case 23809: case 23810: case 33025: case 33026:
        Bouton[0] = 0;
        walk(code, bonesEdit);
        return true;
    case 24065: case 24066:
        if (!bonesEdit) return false;
        Bouton[0] = 0;
        selectWeights(code == 24065);
        return true;
    default:
        return false;
    }
}

// 47106 measures over the miniplay range, 47105 over the keys before the current one. Without a
// tree the click is left unconsumed.
void BonesGroundEarlyStage(unsigned code)
{
    using namespace bonewalks;
    if (code != 47105 && code != 47106) return;
    CTree* t = BonesTree();
    if (!t) return;
    Bouton[0] = 0;
    CObject3D* o = BoneWorldObject(Scene.CurrentWorldObject);
    if (code == 47106)
        lowerToGround(t, o, START_KEY_MINIPLAY, END_KEY_MINIPLAY);
    else
        lowerToGround(t, o, 0, KEYFRAMER_KEYNUM - 1);
}

// These three codes work on the selected tree node. The click is consumed as soon as there is a
// tree, even if SELECTED_PIVOT then names no node.
void BonesGroundNodeStage(unsigned code)
{
    using namespace bonewalks;
    if (code < 32257 || code > 32259) return;
    CTree* t = BonesTree();
    if (!t) return;
    Bouton[0] = 0;
    CNode* n = t->Node(SELECTED_PIVOT);
    if (!n) return;
    if (code == 32257) fixAndAdaptGround(t, n);
    if (code == 32258) applyGround(t, n);
    if (code == 32259) recenter(t, n, BoneWorldObject(Scene.CurrentWorldObject));
}
