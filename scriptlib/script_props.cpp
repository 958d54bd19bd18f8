/*
 * Makes a prop, a world object whose own tree has a single entry, follow the bones of a skinned
 * world object. The script calls check both objects in withBoth and then run one of four routines,
 * which share the skinned tree through bind, write bone indices and weights to the prop's
 * vertices, and rebuild its drawing buffer, in that order. The weights come either from the
 * nearest skinned vertices or from one node for the whole prop. The placed variants compare
 * computed positions and bake the given placement into a temporary copy.
 */
#include "scriptlib/script_props.h"

#include "animation/bones/tree.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "scriptlib/script_bonekeys.h"
#include "scriptlib/scriptargs.h"

namespace {

// Being squared, it limits the search to about 316 units; anything farther counts as no match.
constexpr float FAR_MATCH = 100000.0f;  // initial best squared distance of the nearest searches

// A missing tree or one without a root has 0 entries, which bind refuses.
int entries(CTree* t) {
    int n = 0;
    if (t && t->Root) t->GetNbEntries(t->Root, &n);
    return n;
}

// Gives the whole weight to the first index and points all four at node 0, so no slot keeps an
// index from earlier skinning.
void neutral(CVertex& v) {
    for (int k = 0; k < 4; k++) v.Index[k] = 0;
    v.Diffuse.Init(1, 0, 0, 0);
}

void bindTo(CVertex& v, int node) {
    // The index has 16 bits, so node must lie in 0 to 65535; bindToNode sends negative numbers to
    // neutral instead.
    v.Index[0] = v.Index[1] = (unsigned short)node;
    v.Index[2] = v.Index[3] = 0;
    v.Diffuse.Init(1, 0, 0, 0);
}

void copySkin(CVertex& to, const CVertex& from) {
    for (int k = 0; k < 4; k++) to.Index[k] = from.Index[k];
    to.Diffuse = from.Diffuse;
}

// The prop shares the skinned object's tree (its own stays recorded by the run's start).
bool bind(ZOR& z, int prop, int skinned) {
    // Once bound, the prop's slot leads to the skinned tree, so a second call on the same prop is
    // refused here unless that tree has a single entry too.
    if (entries(z.WorldTrees[prop]) != 1) return false;
    // Only the pointer is copied. From here on two slots name one tree, and freeing it through
    // both would free it twice.
    z.WorldTrees[prop] = z.WorldTrees[skinned];
    return true;
}

void releaseBones(ZOR& z, int prop) {
    // Both slots can name one buffer, so the edge slot is cleared first; otherwise it would point
    // at a released buffer.
    if (z.WorldEdgesVB[prop] == z.WorldBonesVB[prop]) z.WorldEdgesVB[prop] = nullptr;
    ReleaseSceneBuffer(z.WorldBonesVB[prop]);
}

// Candidate marks on S (tag 1 or 0): all, or the vertices strictly inside the box.
void markCandidates(CObject3D* S, bool all, CVector lo, CVector hi, bool computed) {
    for (int j = 0; j < S->nVertices; j++) {
        const CVector& w = computed ? S->Vertices[j].Calc : S->Vertices[j].Stok;
        // A vertex on a side of the box is not marked. Each tag is written as 1 or 0, so marks
        // from an earlier call do not survive.
        S->Vertices[j].tag = all || (lo.x < w.x && w.x < hi.x && lo.y < w.y && w.y < hi.y && lo.z < w.z && w.z < hi.z) ? 1 : 0;
    }
}

// Each prop vertex takes the skinning of its nearest candidate (behind it along its normal with
// the normal test), else neutral skinning.
void nearestSkin(CObject3D* P, CObject3D* S, bool withoutNormalTest, bool computed) {
    const float sign = P->Status == 0 ? -1.0f : 1.0f;
    for (int i = 0; i < P->nVertices; i++) {
        CVertex& pv = P->Vertices[i];
        const CVector p = computed ? pv.Calc : pv.Stok;
        const CVector m = computed ? pv.NormCalc : pv.Norm;
        float best = FAR_MATCH;
        int c = -1;
        for (int j = 0; j < S->nVertices; j++) {
            const CVertex& sv = S->Vertices[j];
            if (!sv.tag) continue;
            const CVector w = computed ? sv.Calc : sv.Stok;
            const CVector d = vsub(p, w);
            // d runs from the candidate to the prop vertex. With Status 0, p (0, 0, 2), w (0, 0,
            // 1) and normal (0, 0, 1), the product is 1 x -1 = -1 and the candidate stays; one in
            // front of the vertex gives a positive product and is skipped.
            if (!withoutNormalTest && !(vdot(d, m) * sign < 0)) continue;
            const float d2 = vdot(d, d);
            // Between candidates at equal distance the one with the lower index stays.
            if (d2 < best) best = d2, c = j;
        }
        if (c >= 0) copySkin(pv, S->Vertices[c]);
        else neutral(pv);
    }
}

void placement(CVector position, CVector rotation, CMatrix* R, CMatrix* M) {
    R->Id();
    R->RotationDegre(rotation);
    *M = *R;
    // The translation goes in after the copy, so R remains a pure rotation for normals while M
    // moves positions.
    M->Translation(position);
}

// Only the computed fields are written; the stored positions and normals stay as they were and can
// be placed again.
void placeComputed(CObject3D* P, const CMatrix& R, const CMatrix& M) {
    for (int i = 0; i < P->nVertices; i++) {
        P->Vertices[i].Calc = vmulPoint(P->Vertices[i].Stok, M);
        P->Vertices[i].NormCalc = vmulDir(P->Vertices[i].Norm, R);
    }
}

// The placement baked into a copy the skinned buffer is built from; the prop itself keeps its
// vertices and stands at the origin (the run's stop puts its recorded placement back).
void bake(ZOR& z, int prop, const CMatrix& R, const CMatrix& M) {
    CObject3D* P = z.WorldObjects[prop];
    releaseBones(z, prop);
    // The copy is taken from the prop as it stands, so the skinning must be on its vertices before
    // bake is called.
    CObject3D* C = P->Duplicate2();
    if (C) {
        for (int i = 0; i < C->nVertices; i++) {
            C->Vertices[i].Stok = vmulPoint(C->Vertices[i].Stok, M);
            C->Vertices[i].Norm = vmulDir(C->Vertices[i].Norm, R);
        }
        for (int f = 0; f < C->nFaces; f++) C->Faces[f].Norm = vmulDir(C->Faces[f].Norm, R);
        z.CalculateBonesDrawingVertexBuffer(prop, C);
        C->Free();
        delete C;
    }
    // The buffer now holds placed positions, and a remaining Coo or Rot would apply a placement a
    // second time.
    P->Coo.Init(0, 0, 0);
    P->Rot.Init(0, 0, 0);
    P->TreePropPlaced = 1;
}

// The id of the skinned tree's node nearest to centre (pivots through W), -1 none within reach.
int nearestNode(CTree* t, CVector centre, const CMatrix* W) {
    const int n = entries(t);
    float best = FAR_MATCH;
    int b = -1;
    for (int i = 0; i < n; i++) {
        CNode* node = t->Node(i);
        if (!node) continue;
        // Without W the pivots are compared as stored, which suits a centre of stored positions;
        // with W they are taken to the world, to match a centre of computed ones.
        const CVector p = W ? vmulPoint(node->Pivot, *W) : node->Pivot;
        const float d = vdist2(p, centre);
        if (d < best) best = d, b = i;
    }
    return b;
}

// A b of -1, from a search with no node in reach, leaves the whole prop with neutral skinning.
void bindToNode(CObject3D* P, int b) {
    for (int i = 0; i < P->nVertices; i++) {
        if (b >= 0) bindTo(P->Vertices[i], b);
        else neutral(P->Vertices[i]);
    }
}

}  // namespace

void PropTree(ZOR& z, int prop, int skinned, bool all, bool withoutNormalTest) {
    // A refused bind leaves the prop entirely unchanged, because nothing has been written before
    // it.
    if (!bind(z, prop, skinned)) return;
    CObject3D *P = z.WorldObjects[prop], *S = z.WorldObjects[skinned];
    CVector lo, hi;
    // Box, marks and search here all use stored positions, so the placements of the two objects
    // have no influence.
    Box(P, lo, hi);
    markCandidates(S, all, lo, hi, false);
    nearestSkin(P, S, withoutNormalTest, false);
    // The old buffer goes before a new one takes its slot, and both steps follow nearestSkin so
    // that the new buffer is built from the finished skinning.
    releaseBones(z, prop);
    z.CalculateBonesDrawingVertexBuffer(prop);
}

void Placed(ZOR& z, int prop, int skinned, CVector position, CVector rotation, bool all, bool withoutNormalTest) {
    CMatrix R, M;
    placement(position, rotation, &R, &M);
    if (!bind(z, prop, skinned)) return;
    CObject3D *P = z.WorldObjects[prop], *S = z.WorldObjects[skinned];
    placeComputed(P, R, M);
    // The skinned object needs current computed positions before the marks and the search read
    // them; the prop's were written by placeComputed.
    S->Calculate();
    CVector lo, hi;
    BoxCalc(P, lo, hi);
    markCandidates(S, all, lo, hi, true);
    nearestSkin(P, S, withoutNormalTest, true);
    bake(z, prop, R, M);
}

bool PropTreeNode(ZOR& z, int prop, int skinned, int node) {
    CTree* t = z.WorldTrees[skinned];
    // Checked before bind, which already changes the prop's tree slot. False is kept for a node
    // past the tree's end, while a refused bind answers true and does nothing. A negative node
    // passes and asks for the nearest one.
    if (node >= entries(t)) return false;
    if (!bind(z, prop, skinned)) return true;
    CObject3D* P = z.WorldObjects[prop];
    CVector centre = vmake(0, 0, 0);
    for (int i = 0; i < P->nVertices; i++) centre = vadd(centre, P->Vertices[i].Stok);
    // The centre is the average of the vertices; a prop without vertices keeps (0, 0, 0), which
    // avoids a division by zero.
    if (P->nVertices > 0) centre = vscale(centre, 1.0f / (float)P->nVertices);
    bindToNode(P, node >= 0 ? node : nearestNode(t, centre, nullptr));
    releaseBones(z, prop);
    z.CalculateBonesDrawingVertexBuffer(prop);
    return true;
}

bool PlacedNode(ZOR& z, int prop, int skinned, CVector position, CVector rotation, int node) {
    CTree* t = z.WorldTrees[skinned];
    if (node >= entries(t)) return false;
    CMatrix R, M;
    placement(position, rotation, &R, &M);
    if (!bind(z, prop, skinned)) return true;
    CObject3D *P = z.WorldObjects[prop], *S = z.WorldObjects[skinned];
    placeComputed(P, R, M);
    // W is the skinned object's own placement. It brings the pivots into the world, where the
    // prop's centre already lies.
    CMatrix W;
    W.Id();
    W.RotationDegre(S->Rot);
    W.Translation(S->Coo);
    CVector centre = vmake(0, 0, 0);
    for (int i = 0; i < P->nVertices; i++) centre = vadd(centre, P->Vertices[i].Calc);
    if (P->nVertices > 0) centre = vscale(centre, 1.0f / (float)P->nVertices);
    bindToNode(P, node >= 0 ? node : nearestNode(t, centre, &W));
    bake(z, prop, R, M);
    return true;
}

namespace {

// The two lookups of the bone-tree key built-ins, prop first, then the routine.
template <class F>
int withBoth(Variable* a, const char* fn, F f) {
    int r = 0;
    const int prop = ScriptWhole(a[0]), wo = ScriptWhole(a[1]);
    ZOR& z = ScriptRunScene();
    auto inRange = [&](int i) { return i >= 0 && i < z.NbWorldObjects && i < SCENE_OBJECTS && z.WorldObjects[i]; };
    // The indices are proved valid before the bone trees are looked up, and an error raised here
    // answers 0.
    if (!inRange(prop) || !inRange(wo)) return ScriptRuntimeError(fn, "Number of -World Objects- is overpassed."), 0;
    // A failed lookup of the prop skips the second one, so one call reports one object. The answer
    // is whatever the failed lookup left in r.
    if (!ScriptBoneTree(fn, prop, &r) || !ScriptBoneTree(fn, wo, &r)) return r;
    // A prop bound to itself would share nothing.
    if (prop == wo) return 0;
    f(z, prop, wo);
    return 0;
}

}  // namespace

int script_create_tree_prop(Variable* a) {
    // The two flags are all and withoutNormalTest: here the candidates are limited to the prop's
    // box and must pass the normal test.
    return withBoth(a, "createPropBonesTree", [](ZOR& z, int p, int w) { PropTree(z, p, w, false, false); });
}
int script_create_tree_prop_full(Variable* a) {
    return withBoth(a, "createPropFullBonesTree", [](ZOR& z, int p, int w) { PropTree(z, p, w, true, false); });
}
int script_create_tree_prop_norm(Variable* a) {
    return withBoth(a, "createPropBonesTreeNoNorm", [](ZOR& z, int p, int w) { PropTree(z, p, w, false, true); });
}
int script_create_tree_prop_full_norm(Variable* a) {
    return withBoth(a, "createPropFullBonesTreeNoNorm", [](ZOR& z, int p, int w) { PropTree(z, p, w, true, true); });
}

namespace {
int placed(Variable* a, const char* fn, bool all, bool noNormal) {
    const CVector coo = ScriptReadVector(a[2]), rot = ScriptReadVector(a[3]);
    // The position and rotation are captured by reference, which holds because withBoth runs the
    // routine before it returns.
    return withBoth(a, fn, [&](ZOR& z, int p, int w) { Placed(z, p, w, coo, rot, all, noNormal); });
}
}  // namespace

int script_create_tree_prop2(Variable* a) { return placed(a, "createPropPlacedBonesTree", false, false); }
int script_create_tree_prop2_full(Variable* a) { return placed(a, "createPropPlacedFullBonesTree", true, false); }
int script_create_tree_prop2_norm(Variable* a) { return placed(a, "createPropPlacedBonesTreeNoNorm", false, true); }
int script_create_tree_prop2_full_norm(Variable* a) { return placed(a, "createPropPlacedFullBonesTreeNoNorm", true, true); }

int script_create_tree_prop2_node(Variable* a) {
    const int node = ScriptWhole(a[2]);
    // withBoth answers 0 whenever the routine has run, so the refusal leaves the lambda through
    // this variable and turns the answer into -1. It stays false if the checks in withBoth fail,
    // and their answer is passed on.
    bool refused = false;
    const int r = withBoth(a, "createPropNodeBonesTree", [&](ZOR& z, int p, int w) { refused = !PropTreeNode(z, p, w, node); });
    return refused ? -1 : r;
}

int script_create_tree_prop2_node_placed(Variable* a) {
    const CVector coo = ScriptReadVector(a[2]), rot = ScriptReadVector(a[3]);
    const int node = ScriptWhole(a[4]);
    bool refused = false;
    const int r = withBoth(a, "createPropPlacedNodeBonesTree",
                           [&](ZOR& z, int p, int w) { refused = !PlacedNode(z, p, w, coo, rot, node); });
    return refused ? -1 : r;
}
