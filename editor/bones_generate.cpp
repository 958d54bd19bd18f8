// The "Bones and Props" commands that generate skeletons: the fixed layouts of temporary nodes
// over the object's box (chains, rings, grids, crosses, curtains), the skeleton generators and
// the automatic weights of the object stage, and the early stage's group weights, shared
// indices, animation copies and the renaming of a tree's nodes to the biped vocabulary.
#include "editor/bones.h"

#include "animation/autoskel.h"
#include "animation/bones/keyslots.h"
#include "animation/bones/tree.h"
#include "animation/poses.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/str.h"
#include "editor/commands.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/morphcompile.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/skinweights.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bonegen {

// Takes the click by clearing the button word. The face-based generators do this before their own
// tests, so a refused command takes the click as well.
void press() { Bouton[0] = 0; }

// Gives a component by index so that the layouts can write along an axis chosen at run time; an
// index other than 0 or 1 means z.
float& axis(CVector& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
float axis(const CVector& v, int a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }

// The layout's start: false, with the message where there is one, when the command does not run.
bool layoutStart(CObject3D** o)
{
    // These two states are reported, and the click is not taken. A missing object further down
    // returns false without a message.
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1) {
        POK_NOTHING();
        return false;
    }
    // Comes after the refusal above and before the object test, so the click is taken even if no
    // object is found.
    press();
    *o = BoneWorldObject(Scene.CurrentWorldObject);
    return *o != nullptr;
}

// The object's box, its extents d and centre c, and the flat layouts' axes: the thinnest one and
// the two of the plane (u, w).
struct Frame {
    // Taken once from the vertices at construction; it does not follow later changes of the mesh.
    CVector mn, mx, d, c;
    int thin, u, w;
    explicit Frame(CObject3D* o)
    {
        Box(o, mn, mx);
        d = vsub(mx, mn);
        c = vscale(vadd(mn, mx), 0.5f);
        // The comparisons are strict, so a cube falls through to 0 and is laid out in the plane of
        // y and z. Extents (4, 2, 1) give thin 2, u 0 and w 1, the plane of x and y.
        thin = (d.z < d.x && d.z < d.y) ? 2 : (d.y < d.x && d.y < d.z) ? 1 : 0;
        u = thin == 0 ? 1 : 0;
        w = thin == 2 ? 1 : 2;
    }
};

// Makes b a son of a. The nodes are not tested, so SetTempNodes must have succeeded for both
// indices.
void link(int object, int a, int b) { Scene.Nodes[object][a]->Add(Scene.Nodes[object][b]); }

// 33537-33539 vertical, 38401-38403 hanging, 33793-33795 along the longest axis.
void chain(CObject3D* o, int object, int kind, int part)
{
    const Frame F(o);
    const CVector &mn = F.mn, &mx = F.mx, &d = F.d, &c = F.c;
    // S counts the segments, so the chain has S + 1 nodes: 4, 6 or 8.
    const int S = part == 1 ? 3 : part == 2 ? 5 : 7;
    int a = 1;
    // The longest axis must be strictly longest; a tie falls back to y.
    if (kind == 2) a = (d.z > d.x && d.z > d.y) ? 2 : (d.y > d.x && d.y > d.z) ? 1 : (d.x > d.y && d.x > d.z) ? 0 : 1;
    const float len = axis(d, a);
    // Refusal comes before the first write, so the vertices keep their bindings.
    if (!SetTempNodes(object, S + 1)) return;
    // Nodes sit on both ends of the box. With y from 0 to 6 and S = 3, kind 0 places them at 6, 4,
    // 2, 0 and kind 1 at 0, 2, 4, 6, so node 0 starts at opposite ends.
    for (int i = 0; i <= S; i++) {
        CVector p = c;
        if (kind == 1)
            p.y = mn.y + (float)i * len / (float)S;
        else
            axis(p, a) = axis(mx, a) - (float)i * len / (float)S;
        Scene.Nodes[object][i]->Pivot = p;
        if (i < S) link(object, i, i + 1);
    }
    // Vertices are bound by slab along the axis, not by nearest node, and the slab is measured
    // from the end where node 0 sits.
    for (int v = 0; v < o->nVertices; v++) {
        const float y = axis(o->Vertices[v].Stok, a);
        // For kind 0, length 6 and S = 3, a vertex at 3 gives (6 - 3) * 3 / 6 = 1.5, cut to node
        // 1. Node S is reached at the far end itself.
        int k = 0;
        // A zero extent binds everything to node 0.
        if (len > 0) k = (int)((kind == 1 ? y - axis(mn, a) : axis(mx, a) - y) * (float)S / len);
        // The clamp catches rounding just outside the box, so the index stays within the nodes
        // made above.
        BindToNode(o->Vertices[v], k < 0 ? 0 : (k > S ? S : k));
    }
}

// 30209: the ring of eight around the centre of the plane of the two largest extents.
void quad(CObject3D* o, int object)
{
    const Frame F(o);
    const CVector &d = F.d, &c = F.c;
    const int u = F.u, w = F.w;
    if (!SetTempNodes(object, 8)) return;
    int id = 0;
    for (int r = -1; r <= 1; r++)
        for (int col = 0; col < 3; col++) {
            // The skipped centre shifts the numbering: the rows hold nodes 0 1 2, then 3 4, then 5
            // 6 7.
            if (r == 0 && col == 1) continue;
            CVector p = c;
            // The factor 0.4 either side of the centre keeps the nodes a tenth of the extent
            // inside the box.
            axis(p, u) = axis(c, u) + 0.4f * axis(d, u) * (float)(col - 1);
            axis(p, w) = axis(c, w) + 0.4f * axis(d, w) * (float)r;
            Scene.Nodes[object][id++]->Pivot = p;
        }
    // Walks round the edge from node 1; the last pair leads back to it, so the links form a closed
    // loop and no node is without a father.
    const int ring[8][2] = {{1, 2}, {2, 4}, {4, 7}, {7, 6}, {6, 5}, {5, 3}, {3, 0}, {0, 1}};
    for (const auto& l : ring) link(object, l[0], l[1]);
    BindNearestTempNode(o, object);
}

// 30210, 30211: a 3 x 3 or 5 x 5 grid, node 0 at the centre cell (at the object's origin).
void grid(CObject3D* o, int object, int h)
{
    const Frame F(o);
    const CVector &d = F.d, &c = F.c;
    const int u = F.u, w = F.w;
    // h counts the cells on either side of the centre: 1 gives 9 nodes and 2 gives 25.
    const int N = 2 * h + 1;
    if (!SetTempNodes(object, N * N)) return;
    // The zero fill matters: the centre cell is skipped below and so keeps id 0, its node.
    std::vector<int> ids((size_t)(N * N), 0);
    // Shifts both indices by h to make them positive: with h = 1, cell(0, 0) is element 4 and
    // cell(-1, -1) is element 0.
    auto cell = [&](int i, int j) -> int& { return ids[(size_t)((i + h) * N + (j + h))]; };
    // Starts at 1 because node 0 is the centre, whose pivot stays where SetTempNodes put it.
    int next = 1;
    for (int i = -h; i <= h; i++)
        for (int j = -h; j <= h; j++) {
            if (i == 0 && j == 0) continue;
            cell(i, j) = next;
            CVector p = c;
            // The plane's first axis follows the column, the second the row.
            axis(p, u) = axis(c, u) + (float)j * 0.4f * axis(d, u) / (float)h;
            // Dividing by h keeps the outer cells at 0.4 of the extent for both sizes; with h = 2
            // the step is 0.2.
            axis(p, w) = axis(c, w) + (float)i * 0.4f * axis(d, w) / (float)h;
            Scene.Nodes[object][next++]->Pivot = p;
        }
    // Four arms leave the centre first; the loop below lengthens them outwards and does nothing
    // when h is 1.
    link(object, 0, cell(0, 1));
    link(object, 0, cell(0, -1));
    link(object, 0, cell(1, 0));
    link(object, 0, cell(-1, 0));
    for (int k = 1; k < h; k++) {
        link(object, cell(0, k), cell(0, k + 1));
        link(object, cell(0, -k), cell(0, -k - 1));
        link(object, cell(k, 0), cell(k + 1, 0));
        link(object, cell(-k, 0), cell(-k - 1, 0));
    }
    for (int i = -h; i <= h; i++)
        for (int j = -h; j <= h; j++) {
            if (i == 0 || j == 0) continue;
            // An off-axis cell is linked from two neighbours, one a step nearer to each axis. Cell
            // (1, 1) hangs from (1, 0) and from (0, 1), so the result is a net, not a tree with
            // one father per node.
            link(object, cell(i, j > 0 ? j - 1 : j + 1), cell(i, j));
            link(object, cell(i > 0 ? i - 1 : i + 1, j), cell(i, j));
        }
    // Has to come after the pivots are placed, since it measures distances to them.
    BindNearestTempNode(o, object);
}

// 30465 the centre and four corners, 30466 the centre and four arm ends, 30467 three chains
// hanging from the top middle node.
void cross(CObject3D* o, int object, int part)
{
    const Frame F(o);
    const CVector &d = F.d, &c = F.c;
    const int u = F.u, w = F.w;
    const int n = part == 3 ? 9 : 5;
    if (!SetTempNodes(object, n)) return;
    const float eu = 0.4f * axis(d, u), ew = 0.4f * axis(d, w);
    // Places node k at an offset from the centre. The axes default to u and w; part 3 passes its
    // own pair.
    auto at = [&](int k, float du, float dw, int a = -1, int b = -1) {
        CVector p = c;
        const int A = a < 0 ? u : a, B = b < 0 ? w : b;
        axis(p, A) += du;
        axis(p, B) += dw;
        Scene.Nodes[object][k]->Pivot = p;
    };
    if (part == 1) {
        at(0, 0, 0);
        at(1, -eu, -ew);
        at(2, -eu, ew);
        at(3, eu, ew);
        at(4, eu, -ew);
    } else if (part == 2) {
        at(0, 0, 0);
        at(1, -eu, 0);
        at(2, 0, ew);
        at(3, eu, 0);
        at(4, 0, -ew);
    } else {
        // Always vertical: the plane XY, or YZ when the object is deeper than wide.
        const int hz = d.x >= d.z ? 0 : 2;
        const float eh = 0.4f * axis(d, hz), ey = 0.4f * d.y;
        // Read together with rows: node 0 is the middle of the -y row, 1 and 2 are its sides, 3 to
        // 5 the middle row and 6 to 8 the +y row.
        const float cols[9] = {0, -eh, eh, -eh, 0, eh, -eh, 0, eh};
        const float rows[9] = {-ey, -ey, -ey, 0, 0, 0, ey, ey, ey};
        for (int k = 0; k < 9; k++) at(k, cols[k], rows[k], hz, 1);
    }
    if (part == 3) {
        // The chains are 0-1-3-6, 0-4-7 and 0-2-5-8. Changing the numbering above means changing
        // these pairs too.
        const int l[8][2] = {{0, 1}, {0, 2}, {1, 3}, {3, 6}, {0, 4}, {4, 7}, {2, 5}, {5, 8}};
        for (const auto& x : l) link(object, x[0], x[1]);
    } else {
        for (int k = 1; k <= 4; k++) link(object, 0, k);
    }
    BindNearestTempNode(o, object);
}

// "Automatic Weights Affectation", the trunk and spike generators, "Affectation spouze".
void progress(void (*build)(int, ZOR*, int), int mode)
{
    // The progress functions are hooks that may be unset, so each is tested; the build runs with
    // or without them.
    if (InitProgressBar) InitProgressBar("");
    if (SetValueProgressBar) SetValueProgressBar(0);
    build(Scene.CurrentWorldObject, &Scene, mode);
    if (EndProgressBar) EndProgressBar();
}

void spouze()
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject, p = z.PreviousWorldObject;
    // Without temporary nodes the command ends silently; the message below concerns the choice of
    // the previous object.
    if (TempNodeCount(c) == 0) return;
    if (!BoneWorldObject(p) || p == c) {
        POK_INFO("Select the bones object and previous to set to.");
        return;
    }
    if (InitProgressBar) InitProgressBar("");
    if (SetValueProgressBar) SetValueProgressBar(0);
    // A duplicate is handed over, so the previous object itself is not passed to the bones.
    AddObjectToBones(c, z.WorldObjects[p]->Duplicate2());
    if (EndProgressBar) EndProgressBar();
    BonesChanged(c);
}

// 42752: the names of the current tree in the biped vocabulary.
void convertNames()
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    if (!BoneWorldObject(c) || !z.WorldTrees || !z.WorldTrees[c] || !z.WorldTrees[c]->Root) return;
    ConvertBoneNames(z.WorldTrees[c]);
}

// 39169, 39170: the previous object's keys into the current one's tree.
void duplicateAnimations(unsigned code)
{
    ZOR& z = Scene;
    if (TOGGLE_SELECTION == 1 || TOGGLE_ADDED == 1) {
        POK_INFO("This applies to bones trees.");
        return;
    }
    const int c = z.CurrentWorldObject, p = z.PreviousWorldObject;
    if (!BoneWorldObject(c) || !BoneWorldObject(p) || c == p) return;
    CTree* a = z.WorldTrees ? z.WorldTrees[c] : nullptr;
    CTree* b = z.WorldTrees ? z.WorldTrees[p] : nullptr;
    if (!a || !b || !a->Root || !b->Root) {
        POK_INFO("This applies to two bones trees.");
        return;
    }
    // 39169 starts at key 0 and 39170 at the current key, clamped to the slots.
    const int k = code == 39169 ? 0 : (KEYFRAMER_KEYNUM < 0 ? 0 : (KEYFRAMER_KEYNUM > 1023 ? 1023 : KEYFRAMER_KEYNUM));
    // Keys keep their slot number and run to the last one: from key 1000, 24 keys are copied.
    CopyKeysLen(a, k, b, k, NODE_KEYS - k);
}

// The editor's new-skeleton commands, run by "Create Biped;Create Quadriped".
void newBiped(int, int) { NewBiped(); }
// Wrapped to fit the two-argument form of a CommandRow, whose values are not needed here.
void newQuadriped(int, int) { NewQuadriped(); }

// The current world object's bone tree, null when it has none.
CTree* currentTree(int& c)
{
    ZOR& z = Scene;
    // c is set even when null is returned. The Root is not tested, so deleteTree accepts a tree
    // without one while treeWeights refuses it.
    c = z.CurrentWorldObject;
    if (!BoneWorldObject(c) || !z.WorldTrees) return nullptr;
    return z.WorldTrees[c];
}

// 40137 "Tree weights": every vertex bound to the tree's three nearest nodes, placed by the root's
// turn and position; the skinned drawing's buffers go, so that the view builds them again.
void treeWeights(int, int)
{
    ZOR& z = Scene;
    int c = -1;
    CTree* t = currentTree(c);
    if (!t || !t->Root) return;
    CMatrix m;
    m.Id();
    m.RotationDegre(t->Root->Euler);
    m.Translation(t->Root->Pivot);
    // The matrix must be complete by now, as it places the nodes against the vertices of the
    // object.
    z.AffectationWeights2(z.WorldObjects[c], t, m);
    BonesChanged(c);
}

// 338 "Delete": the current world object's bone tree.
void deleteTree(int, int)
{
    int c = -1;
    if (!currentTree(c)) return;
    DeleteSceneTree(Scene.WorldTrees[c]);
    BonesChanged(c);
}

// 550 and 40148 are also the numbers BonesGeneratorObjectStage sends for "Create", so the two
// places must agree.
const CommandRow SKELETON_ROWS[] = {{550, newQuadriped, false},
                                    {40148, newBiped, false},
                                    {40137, treeWeights, false},
                                    {338, deleteTree, false},
                                    {269, CompileMorphCommand, false}};

}  // namespace bonegen


const CommandRow* SkeletonCommands(int& count)
{
    // Counted from the array, so a new row needs no other change. The rows are static and are not
    // the caller's to free.
    count = (int)(sizeof bonegen::SKELETON_ROWS / sizeof bonegen::SKELETON_ROWS[0]);
    return bonegen::SKELETON_ROWS;
}

// Compares each vertex with all temporary nodes, so the pivots must already be in place.
void BindNearestTempNode(CObject3D* o, int object)
{
    const int n = TempNodeCount(object);
    for (int v = 0; v < o->nVertices; v++) {
        int best = 0;
        // Acts as a limit too: a vertex with no node nearer than 10000 stays with node 0. The
        // strict comparison below gives a tie to the lower index.
        float d = 10000;
        for (int k = 0; k < n; k++) {
            const float e = std::sqrt(vdist2(o->Vertices[v].Stok, Scene.Nodes[object][k]->Pivot));
            if (e < d) {
                d = e;
                best = k;
            }
        }
        BindToNode(o->Vertices[v], best);
    }
}

// Replaces the object's temporary nodes with n new ones at the origin, which the layouts then
// move. A refusal leaves the old nodes as they were; n = 0 just removes them.
bool SetTempNodes(int object, int n)
{
    ZOR& z = Scene;
    if (!BoneWorldObject(object) || n < 0 || n > TEMP_NODES_MAX) {
        POK_NOTHING();
        return false;
    }
    for (int i = 0; i < TempNodeCount(object); i++) {
        delete z.Nodes[object][i];
        z.Nodes[object][i] = nullptr;
    }
    // Reset after the loop, which still needs the old count, and before NewTempNode adds to the
    // object.
    z.NbNodes[object] = 0;
    for (int i = 0; i < n; i++) NewTempNode(object, vmake(0, 0, 0));
    return true;
}

// Works in place on ASCII letters and returns the length; the text must end with a zero.
int downcase2(char* text)
{
    int n = 0;
    for (; text[n]; n++)
        if (text[n] >= 'A' && text[n] <= 'Z') text[n] = (char)(text[n] - 'A' + 'a');
    return n;
}

void ConvertBoneNames(CTree* t)
{
    const int N = t->NbNodes();
    auto rename = [](CNode* x, const char* prefix, const char* name) {
        std::snprintf(x->Name, sizeof x->Name, "%s%s", prefix, name);
    };
    for (int id = 0; id < N; id++) {
        CNode* x = t->Node(id);
        if (!x) continue;
        char* s = x->Name;
        // Ends the name within its array before the string functions read it.
        s[NODE_NAME - 1] = 0;
        // Changes the stored name itself, so a node that no rule renames still ends up in lower
        // case.
        downcase2(s);
        int side = 0;
        // The four tests all run, so a later match overrides an earlier one.
        if (str_match(s, "left")) side = 1;
        if (str_match(s, "right")) side = 2;
        if (str_match(s, "l_")) side = 1;
        if (str_match(s, "r_")) side = 2;
        // A branching node without a side is judged by its sons and then left: with two sons a hip
        // becomes basin, while with three it keeps its name, because the rules at the end are not
        // reached.
        if (side == 0 && x->NbSons >= 2) {
            if (x->NbSons == 2 && (str_match(s, "hip") || str_match(s, "spine"))) rename(x, "", "basin");
            if (x->NbSons >= 3 && (str_match(s, "spine") || str_match(s, "chest"))) rename(x, "", "torso");
            continue;
        }
        if (side) {
            const char* P = side == 1 ? "L_" : "R_";
            // Stays null when no word matches, and the node then gets no prefix.
            const char* to = nullptr;
            // The order decides between overlapping words. A left node matching leg becomes L_hip
            // if it also matches up and L_knee otherwise; arm works the same way with fore, giving
            // elbow or shoulder.
            if (str_match(s, "hip") || str_match(s, "thigh"))
                to = "hip";
            else if (str_match(s, "hand"))
                to = "hand";
            else if (str_match(s, "foot") || str_match(s, "heel"))
                to = "foot";
            else if (str_match(s, "knee") || str_match(s, "calf"))
                to = "knee";
            else if (str_match(s, "elbow"))
                to = "elbow";
            else if (str_match(s, "leg"))
                to = str_match(s, "up") ? "hip" : "knee";
            else if (str_match(s, "shin"))
                to = "knee";
            else if (str_match(s, "arm"))
                to = str_match(s, "fore") ? "elbow" : "shoulder";
            if (to) rename(x, P, to);
            continue;
        }
        // Reached by nodes with no side and fewer than two sons; here a hip is the basin, not a
        // limb.
        if (str_match(s, "hip"))
            rename(x, "", "basin");
        else if (str_match(s, "head"))
            rename(x, "", "head");
        else if (str_match(s, "lower") || str_match(s, "back"))
            rename(x, "", "abdomen");
        else if (str_match(s, "neck"))
            rename(x, "", "neck");
    }
}

void BonesMiscEarlyStage(unsigned code)
{
    ZOR& z = Scene;
    CObject3D* o = BoneWorldObject(z.CurrentWorldObject);
    switch (code) {
    case 42497: case 42498: case 42499:
        // The three codes become modes 0, 1 and 2.
        if (o) RecalculateIndexAndWeightsGroups(o, (int)(code - 42497));
        BonesChanged(z.CurrentWorldObject);
        return;
    case 43264:
        // Mode 0 goes with a vertex selection and mode 1 without one.
        if (o) RecalculateIndexAndWeightsMore(o, z.VertexSelection ? 0 : 1);
        BonesChanged(z.CurrentWorldObject);
        return;
    case 42752: bonegen::convertNames(); return;
    case 39169: case 39170: bonegen::duplicateAnimations(code); return;
    default: return;
    }
}

void BonesLayoutStage(unsigned code)
{
    const bool layout = (code >= 33537 && code <= 33539) || (code >= 38401 && code <= 38403) ||
                        (code >= 33793 && code <= 33795) || (code >= 30209 && code <= 30211) ||
                        (code >= 30465 && code <= 30467);
    // Must come before layoutStart(), which would otherwise take the click or show its message for
    // commands of other stages.
    if (!layout) return;
    CObject3D* o = nullptr;
    if (!bonegen::layoutStart(&o)) return;
    const int c = Scene.CurrentWorldObject;
    // The low byte is the part: 33539 is 131 * 256 + 3, so part 3 and a chain of seven segments.
    const int part = (int)(code & 255);
    if (code >= 33537 && code <= 33539) bonegen::chain(o, c, 0, part);
    if (code >= 38401 && code <= 38403) bonegen::chain(o, c, 1, part);
    if (code >= 33793 && code <= 33795) bonegen::chain(o, c, 2, part);
    if (code == 30209) bonegen::quad(o, c);
    if (code == 30210) bonegen::grid(o, c, 1);
    if (code == 30211) bonegen::grid(o, c, 2);
    if (code >= 30465 && code <= 30467) bonegen::cross(o, c, part);
}

void BonesGeneratorObjectStage(unsigned code)
{
    ZOR& z = Scene;
    const int c = z.CurrentWorldObject;
    CObject3D* o = BoneWorldObject(c);
    if (!o) return;
    switch (code) {
    case 6401: case 6402:
        // The new skeleton is not made here: its command number goes out as a message, if the hook
        // is set.
        if (SendMessage) SendMessage(0, 666, code == 6401 ? 40148 : 550, 0);
        bonegen::press();
        return;
    case 34305: case 34306: case 34817: case 34818: case 36096: {
        bonegen::press();
        if (!z.FaceSelectionMode) {
            POK_INFO("You must select the nodal base faces.");
            return;
        }
        // The two codes of 34305 and of 34817 give modes 1 to 4, and 36096 gives 32.
        const int mode = code == 34305 ? 1 : code == 34306 ? 2 : code == 34817 ? 3 : code == 34818 ? 4 : 32;
        bonegen::progress(NodalFromSelectedFaces, mode);
        BonesChanged(c);
        return;
    }
    case 34561: case 34562:
        bonegen::press();
        if (!z.FaceSelectionMode) {
            POK_INFO("You must select nodal ball center base faces.");
            return;
        }
        bonegen::progress(NodalForSpike, code == 34561 ? 1 : 2);
        BonesChanged(c);
        return;
    case 42240:
        bonegen::press();
        // Nodes are tested before faces, so the first message shown names the first thing missing.
        if (TempNodeCount(c) == 0) {
            POK_INFO("This function only apply to noding.");
            return;
        }
        if (!z.FaceSelectionMode) {
            POK_INFO("You must select some faces for root base.");
            return;
        }
        // Smoothing works on the weights just calculated, so the order matters.
        CalculateWeightsTree(c);
        SmoothWeights(z.WorldObjects[c]);
        BonesChanged(c);
        return;
    case 35072:
        bonegen::press();
        // Makes its own tests and calls BonesChanged itself when it succeeds.
        bonegen::spouze();
        return;
    default: return;
    }
}
