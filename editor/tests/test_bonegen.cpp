// Skeleton generators of the "Bones and Props" panel: the layouts of temporary nodes over the
// box, the generators and automatic weights, group weights, shared indices and animation copies,
// the renaming to the biped vocabulary; properties over seeded meshes and libcgal-demo meshes.
#include "animation/anim.h"
#include "animation/keyframes.h"
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "editor/tests/bonecheck.h"
#include "editor/tests/bonekeyscheck.h"
#include "mesh/object3d.h"
#include "mesh/pob.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/replicate.h"
#include "scene/banks.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using bonecheck::Bound;
using bonekeyscheck::ClearBones;

// An object of the given vertices and faces (triangles of vertex indices).
CObject3D* Mesh(const std::vector<CVector>& points, const std::vector<std::array<int, 3>>& faces = {})
{
    CObject3D* o = new CObject3D;
    o->Init((int)points.size(), (int)faces.size());
    if (!points.empty()) std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * points.size());
    if (!faces.empty()) std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * faces.size());
    for (size_t i = 0; i < points.size(); i++) {
        o->Vertices[i].Stok = points[i];
        o->Vertices[i].Index[0] = 77;
        o->Vertices[i].Weights[0] = 0.5f;
    }
    for (size_t f = 0; f < faces.size(); f++) o->Faces[f].Init(faces[f][0], faces[f][1], faces[f][2]);
    if (!faces.empty()) {
        o->SetFaces();
        o->CalculateNormals(-1);
    }
    o->Coo = o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "mesh");
    return o;
}

// A quad strip of `quads` squares along x from x0, at height y, in z from 0 to 1.
void Strip(std::vector<CVector>& p, std::vector<std::array<int, 3>>& f, float x0, int quads, float y = 0)
{
    const int b = (int)p.size();
    for (int i = 0; i <= quads; i++) {
        p.push_back(vmake(x0 + (float)i, y, 0));
        p.push_back(vmake(x0 + (float)i, y, 1));
    }
    for (int i = 0; i < quads; i++) {
        const int a = b + 2 * i;
        f.push_back({a, a + 2, a + 1});
        f.push_back({a + 1, a + 2, a + 3});
    }
}

// A closed box of 8 shared vertices and 12 faces, centred on c with half sizes h.
void Box8(std::vector<CVector>& p, std::vector<std::array<int, 3>>& f, CVector c, float h = 0.5f)
{
    const int b = (int)p.size();
    for (int k = 0; k < 8; k++) p.push_back(vmake(c.x + (k & 1 ? h : -h), c.y + (k & 2 ? h : -h), c.z + (k & 4 ? h : -h)));
    const int q[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& r : q) {
        f.push_back({b + r[0], b + r[1], b + r[2]});
        f.push_back({b + r[0], b + r[2], b + r[3]});
    }
}

// A chain of N nodes along x (node i at x = i, its keys' Euler angles (mark, i, key)), with its
// palette.
CTree* Chain(int N, float mark)
{
    CTree* t = new CTree;
    t->MakeEmpty();
    t->ResetFlags();
    CNode* prev = nullptr;
    for (int i = 0; i < N; i++) {
        CNode* x = new CNode(prev, i);
        x->Pivot = vmake((float)i, 0, 0);
        x->Quaternion.Id();
        x->Euler = x->Translation = vmake(0, 0, 0);
        x->Scale = vmake(1, 1, 1);
        if (prev)
            prev->Add(x);
        else
            t->Root = x;
        for (int k = 0; k < NODE_KEYS; k++) {
            x->KeyEuler[k] = vmake(mark, (float)i, (float)k);
            x->KeyQuaternion[k].Id();
            x->KeyTranslation[k] = vmake(0, 0, 0);
            x->KeyScale[k] = vmake(1, 1, 1);
        }
        prev = x;
    }
    t->Palette = new CMatrix[(size_t)N];
    t->Reference = new CMatrix[(size_t)N];
    for (int i = 0; i < N; i++) t->Palette[i].Id(), t->Reference[i].Id();
    return t;
}

// The eight corners and centre of a box from mn to mx, and points spread inside.
std::vector<CVector> BoxPoints(CVector mn, CVector mx, int inside, unsigned seed)
{
    std::vector<CVector> p;
    for (int k = 0; k < 8; k++)
        p.push_back(vmake(k & 1 ? mx.x : mn.x, k & 2 ? mx.y : mn.y, k & 4 ? mx.z : mn.z));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < inside; i++)
        p.push_back(vmake(mn.x + u(rng) * (mx.x - mn.x), mn.y + u(rng) * (mx.y - mn.y), mn.z + u(rng) * (mx.z - mn.z)));
    return p;
}

class BoneGen : public bonekeyscheck::BoneKeys {
protected:
    int world(CObject3D* o)
    {
        ZOR& z = Scene;
        z.WorldObjects[z.NbWorldObjects] = o;
        z.PreviousWorldObject = z.CurrentWorldObject;
        z.CurrentWorldObject = z.NbWorldObjects;
        return z.NbWorldObjects++;
    }
    CNode* node(int n, int k) { return Scene.Nodes[n][k]; }
    // The number of nodes listing node k among their children.
    int parents(int n, int k)
    {
        int c = 0;
        for (int i = 0; i < TempNodeCount(n); i++)
            for (int s = 0; s < node(n, i)->NbSons; s++) c += node(n, i)->Sons[s] == node(n, k);
        return c;
    }
};

// The layouts' node counts and links; every vertex bound to an existing node with weight 1.
TEST_F(BoneGen, LayoutCountsAndLinks)
{
    struct Case {
        unsigned code;
        int nodes, links;
    } cases[] = {
        {33537, 4, 3},  {33538, 6, 5},  {33539, 8, 7},  {38401, 4, 3},  {38402, 6, 5},
        {38403, 8, 7},  {33793, 4, 3},  {33794, 6, 5},  {33795, 8, 7},  {30209, 8, 8},
        {30210, 9, 12}, {30211, 25, 40}, {30465, 5, 4}, {30466, 5, 4},  {30467, 9, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ClearBones();
        const int n = world(Mesh(BoxPoints(vmake(-1, -3, -0.5f), vmake(1, 2, 0.5f), 200, c.code)));
        ASSERT_TRUE(NewTempNode(n, vmake(5, 5, 5)));  // replaced, not merged
        command_wotree_misc(c.code);
        ASSERT_EQ(TempNodeCount(n), c.nodes);
        int links = 0;
        for (int k = 0; k < c.nodes; k++) {
            EXPECT_EQ(node(n, k)->Id, k);
            EXPECT_EQ(node(n, k)->Father, nullptr);
            links += node(n, k)->NbSons;
        }
        EXPECT_EQ(links, c.links);
        EXPECT_TRUE(Bound(n, c.nodes, true));
        CObject3D* o = Scene.WorldObjects[n];
        for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Weights[0], 1.0f);
        EXPECT_EQ(Bouton[0], 0);
    }
}

// The chains: pivots from the bottom up (vertical), from the top down (down), the indices by
// height; a cube's flat layouts lie in YZ and its linic chain follows Y.
TEST_F(BoneGen, ChainsAndAxes)
{
    const int n = world(Mesh(BoxPoints(vmake(-1, -3, -0.5f), vmake(1, 4, 0.5f), 50, 3)));
    CObject3D* o = Scene.WorldObjects[n];
    command_wotree_misc(33539);
    ASSERT_EQ(TempNodeCount(n), 8);
    for (int i = 0; i < 8; i++) {
        EXPECT_NEAR(node(n, i)->Pivot.y, 4 - (float)i, 1e-5f);
        EXPECT_NEAR(node(n, i)->Pivot.x, 0, 1e-6f);
        if (i < 7) {
            ASSERT_EQ(node(n, i)->NbSons, 1);
            EXPECT_EQ(node(n, i)->Sons[0], node(n, i + 1));
        }
    }
    // Vertex 0 is at the top (y = -3), vertex 2 at the bottom (y = 4).
    EXPECT_EQ(o->Vertices[0].Index[0], 7);
    EXPECT_EQ(o->Vertices[2].Index[0], 0);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[0], (int)((4 - o->Vertices[v].Stok.y) * 7 / 7.0f));
    command_wotree_misc(38401);
    ASSERT_EQ(TempNodeCount(n), 4);
    EXPECT_NEAR(node(n, 0)->Pivot.y, -3, 1e-5f);
    EXPECT_NEAR(node(n, 3)->Pivot.y, 4, 1e-5f);
    EXPECT_EQ(o->Vertices[0].Index[0], 0);
    EXPECT_EQ(o->Vertices[2].Index[0], 3);
    // The longest axis is y: the linic chain starts at its maximum.
    command_wotree_misc(33793);
    EXPECT_NEAR(node(n, 0)->Pivot.y, 4, 1e-5f);

    ClearBones();
    const int m = world(Mesh(BoxPoints(vmake(0, 0, 0), vmake(2, 2, 2), 20, 4)));
    command_wotree_misc(33793);
    EXPECT_NEAR(node(m, 0)->Pivot.y, 2, 1e-5f);
    EXPECT_NEAR(node(m, 0)->Pivot.x, 1, 1e-5f);
    command_wotree_misc(30465);  // the crux's corners in y and z: x stays at the centre
    for (int k = 0; k < 5; k++) EXPECT_NEAR(node(m, k)->Pivot.x, 1, 1e-5f);
    EXPECT_NEAR(node(m, 1)->Pivot.y, 1 - 0.8f, 1e-5f);
    EXPECT_NEAR(node(m, 1)->Pivot.z, 1 - 0.8f, 1e-5f);

    // A flat object (no extent in y) binds every vertex of a vertical chain to node 0.
    ClearBones();
    const int f = world(Mesh({vmake(0, 1, 0), vmake(3, 1, 0), vmake(1, 1, 2)}));
    command_wotree_misc(33537);
    for (int v = 0; v < 3; v++) EXPECT_EQ(Scene.WorldObjects[f]->Vertices[v].Index[0], 0);
}

// The flat layouts: the quad's closed ring, the grid's node 0 at the origin and its corners with
// two parents, the curtains' chains hanging from the top, a tie going to the lower id.
TEST_F(BoneGen, FlatLayouts)
{
    // Thinnest axis y: the plane is XZ.
    const int n = world(Mesh(BoxPoints(vmake(0, 0, 0), vmake(10, 1, 10), 30, 5)));
    command_wotree_misc(30209);
    CNode* x = node(n, 0);
    std::set<CNode*> seen;
    for (int step = 0; step < 8; step++) {
        ASSERT_EQ(x->NbSons, 1);
        EXPECT_TRUE(seen.insert(x).second);
        x = x->Sons[0];
    }
    EXPECT_EQ(x, node(n, 0));
    EXPECT_NEAR(node(n, 0)->Pivot.x, 1, 1e-5f);
    EXPECT_NEAR(node(n, 0)->Pivot.z, 1, 1e-5f);
    EXPECT_NEAR(node(n, 4)->Pivot.x, 9, 1e-5f);
    EXPECT_NEAR(node(n, 4)->Pivot.z, 5, 1e-5f);
    EXPECT_NEAR(node(n, 4)->Pivot.y, 0.5f, 1e-5f);

    command_wotree_misc(30210);
    ASSERT_EQ(TempNodeCount(n), 9);
    EXPECT_EQ(node(n, 0)->Pivot.x, 0);
    EXPECT_EQ(node(n, 0)->Pivot.z, 0);
    EXPECT_EQ(node(n, 0)->NbSons, 4);
    for (int corner : {1, 3, 6, 8}) EXPECT_EQ(parents(n, corner), 2) << corner;
    for (int edge : {2, 4, 5, 7}) EXPECT_EQ(parents(n, edge), 1) << edge;
    command_wotree_misc(30211);
    ASSERT_EQ(TempNodeCount(n), 25);
    for (int k = 1; k < 25; k++) EXPECT_GE(parents(n, k), 1);

    command_wotree_misc(30467);
    ASSERT_EQ(TempNodeCount(n), 9);
    EXPECT_NEAR(node(n, 0)->Pivot.y, 0.5f - 0.4f, 1e-5f);
    EXPECT_NEAR(node(n, 6)->Pivot.y, 0.5f + 0.4f, 1e-5f);
    for (int k = 0; k < 9; k++) EXPECT_NEAR(node(n, k)->Pivot.z, 5, 1e-5f);  // dx >= dz: plane XY

    // A vertex exactly between nodes 1 and 3 of the crux (thinnest z) goes to node 1.
    ClearBones();
    const int m = world(Mesh({vmake(0, 0, 0), vmake(10, 10, 1), vmake(0, 5, 0.5f)}));
    command_wotree_misc(30465);
    EXPECT_NEAR(node(m, 1)->Pivot.x, 1, 1e-5f);
    EXPECT_NEAR(node(m, 2)->Pivot.x, 1, 1e-5f);
    EXPECT_NEAR(std::sqrt(vdist2(node(m, 1)->Pivot, Scene.WorldObjects[m]->Vertices[2].Stok)),
                std::sqrt(vdist2(node(m, 2)->Pivot, Scene.WorldObjects[m]->Vertices[2].Stok)), 1e-6f);
    EXPECT_EQ(Scene.WorldObjects[m]->Vertices[2].Index[0], 1);
}

// Refusals: object selection and added mode show the message and change nothing; no current
// object does nothing.
TEST_F(BoneGen, LayoutRefusals)
{
    const int n = world(Mesh(BoxPoints(vmake(0, 0, 0), vmake(1, 1, 1), 5, 6)));
    ASSERT_TRUE(NewTempNode(n, vmake(0, 0, 0)));
    for (int mode = 0; mode < 2; mode++) {
        (mode ? TOGGLE_ADDED : TOGGLE_SELECTION) = 1;
        messages().clear();
        command_wotree_misc(33537);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], "There is nothing to do with your selection.");
        EXPECT_EQ(TempNodeCount(n), 1);
        EXPECT_EQ(Scene.WorldObjects[n]->Vertices[0].Index[0], 77);
        TOGGLE_ADDED = TOGGLE_SELECTION = 0;
    }
    Scene.CurrentWorldObject = -1;
    messages().clear();
    command_wotree_misc(30210);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(TempNodeCount(n), 1);
}

// The generators' messages: no face edit mode, no temporary nodes, the same previous object; in
// object selection mode nothing runs.
TEST_F(BoneGen, GeneratorMessages)
{
    const int n = world(Mesh(BoxPoints(vmake(0, 0, 0), vmake(1, 1, 1), 5, 7)));
    struct Case {
        unsigned code;
        bool faceMode, nodes;
        const char* message;
    } cases[] = {
        {34306, false, true, "You must select the nodal base faces."},
        {36096, false, true, "You must select the nodal base faces."},
        {34561, false, true, "You must select nodal ball center base faces."},
        {42240, true, false, "This function only apply to noding."},
        {42240, false, true, "You must select some faces for root base."},
        {35072, false, true, "Select the bones object and previous to set to."},
        {35072, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Scene.FaceSelectionMode = c.faceMode;
        Scene.PreviousWorldObject = n;
        if (c.nodes && TempNodeCount(n) == 0) {
            ASSERT_TRUE(NewTempNode(n, vmake(0, 0, 0)));
        }
        if (!c.nodes) {
            ASSERT_TRUE(SetTempNodes(n, 0));
        }
        messages().clear();
        command_wotree_misc(c.code);
        if (c.message) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0], c.message);
        } else {
            EXPECT_TRUE(messages().empty());
        }
        EXPECT_EQ(Scene.WorldObjects[n]->Vertices[0].Index[0], 77);
        EXPECT_FALSE(Scene.WorldTrees[n]);
    }
    TOGGLE_SELECTION = 1;
    messages().clear();
    command_wotree_misc(34306);
    EXPECT_TRUE(messages().empty());
}

// The skeleton generators and automatic weights: the biped and quadruped trees, the trunk from
// the selected faces, and the weights from the temporary nodes bind every vertex of a tube.
TEST_F(BoneGen, GeneratorsBindEveryVertex)
{
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> f;
    const int rings = 12, around = 8;
    for (int r = 0; r < rings; r++)
        for (int a = 0; a < around; a++) {
            const float t = 6.2831853f * (float)a / around;
            p.push_back(vmake(0.3f * std::cos(t), -0.25f * (float)r, 0.3f * std::sin(t)));
        }
    for (int r = 0; r + 1 < rings; r++)
        for (int a = 0; a < around; a++) {
            const int v = r * around + a, w = r * around + (a + 1) % around;
            f.push_back({v, v + around, w});
            f.push_back({w, v + around, w + around});
        }
    void (*keptSend)(int, int, int, int) = SendMessage;
    SendMessage = EditorSendMessage;
    for (unsigned code : {6401u, 6402u}) {
        ClearBones();
        const int n = world(Mesh(p, f));
        command_wotree_misc(code);
        ASSERT_TRUE(Scene.WorldTrees[n]) << code;
        EXPECT_EQ(Scene.WorldTrees[n]->NbNodes(), 17) << code;
    }
    SendMessage = keptSend;
    ClearBones();
    int n = world(Mesh(p, f));
    CObject3D* o = Scene.WorldObjects[n];
    for (int k = 0; k < around; k++) o->Faces[k].tag2 = 1;  // the top ring's faces
    Scene.FaceSelectionMode = 1;
    command_wotree_misc(34305);
    ASSERT_GT(TempNodeCount(n), 0);
    EXPECT_TRUE(Bound(n, TempNodeCount(n), true));
    // The weights from a chain of temporary nodes down the tube.
    command_wotree_misc(33537);
    for (int k = 0; k < around; k++) Scene.WorldObjects[n]->Faces[k].tag2 = 1;
    command_wotree_misc(42240);
    EXPECT_TRUE(Bound(n, 4, true));
}

// Group weights: two strips touching by unwelded, coincident vertices are two groups through
// shared edges and one by position, where 12 corners of bone 3 and 12 of bone 5 give 3; the
// shared index of the selected vertices.
TEST_F(BoneGen, GroupWeightsAndSharedIndices)
{
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> f;
    Strip(p, f, 0, 2);  // vertices 0-5, faces 0-3
    Strip(p, f, 2, 2);  // vertices 6-11, faces 4-7; vertices 6 and 7 lie on 4 and 5
    const int n = world(Mesh(p, f));
    CObject3D* o = Scene.WorldObjects[n];
    auto reset = [&] {
        for (int v = 0; v < o->nVertices; v++) {
            o->Vertices[v].Index[0] = v < 6 ? 3 : 5;
            o->Vertices[v].Index[1] = 2;
            o->Vertices[v].Weights[0] = 0.25f;
            o->Vertices[v].Weights[1] = 0.75f;
        }
        o->Vertices[0].Index[0] = 1;  // one corner less of bone 3 in the first strip
    };
    reset();
    command_wotree_misc(42497);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[0], v < 6 ? 3 : 5) << v;
    EXPECT_TRUE(Bound(n, 6, true));
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[1], 0);
    reset();
    o->Vertices[0].Index[0] = 3;
    command_wotree_misc(42498);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[0], 3) << v;
    // The shared index of the selected vertices (vertex mode): their most common bone, 9.
    for (int v = 0; v < o->nVertices; v++) {
        o->Vertices[v].Index[0] = (unsigned short)(v % 3 == 0 ? 9 : v);
        o->Vertices[v].tag2 = v < 7;
    }
    Scene.VertexSelection = 1;
    command_wotree_misc(43264);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[0], v < 7 ? 9 : (v % 3 == 0 ? 9 : v)) << v;
    EXPECT_EQ(o->Vertices[8].Weights[0], 1.0f);
}

// Animation copies: all keys, the keys from the current one on (1000), between trees of 10 and
// 6 nodes only the common ids; the messages.
TEST_F(BoneGen, AnimationCopies)
{
    auto chain = Chain;
    const int a = bonekeyscheck::WorldWithTree(chain(10, 1));
    const int b = bonekeyscheck::WorldWithTree(chain(6, 2));
    Scene.PreviousWorldObject = a;  // the source
    ASSERT_EQ(Scene.CurrentWorldObject, b);
    KEYFRAMER_KEYNUM = 1000;
    command_wotree_misc(39170);
    CTree* t = Scene.WorldTrees[b];
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(t->Node(i)->KeyEuler[999].x, 2);
        EXPECT_EQ(t->Node(i)->KeyEuler[1000].x, 1);
        EXPECT_EQ(t->Node(i)->KeyEuler[1023].x, 1);
    }
    // The other way: only nodes 0 to 5 of the ten take keys.
    Scene.CurrentWorldObject = a;
    Scene.PreviousWorldObject = b;
    command_wotree_misc(39169);
    CTree* u = Scene.WorldTrees[a];
    for (int i = 0; i < 10; i++) EXPECT_EQ(u->Node(i)->KeyEuler[0].x, i < 6 ? 2 : 1) << i;
    EXPECT_EQ(u->Node(5)->KeyEuler[5].x, 2);

    messages().clear();
    TOGGLE_ADDED = 1;
    command_wotree_misc(39169);
    TOGGLE_ADDED = 0;
    Scene.PreviousWorldObject = a;
    command_wotree_misc(39169);  // the same object: nothing
    const int c = world(Mesh({vmake(0, 0, 0)}));
    Scene.PreviousWorldObject = a;
    Scene.CurrentWorldObject = c;
    command_wotree_misc(39169);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], "This applies to bones trees.");
    EXPECT_EQ(messages()[1], "This applies to two bones trees.");
}

// The biped vocabulary: the rules' cases, the second press changing only the shoulders.
TEST_F(BoneGen, BoneNames)
{
    struct Case {
        const char* name;
        int children;
        const char* expect;
    } cases[] = {
        {"Root", 1, "root"},           {"Hips", 2, "basin"},          {"Hips", 3, "hips"},
        {"Chest", 2, "chest"},         {"Chest", 3, "torso"},         {"Spine2", 3, "torso"},
        {"Spine", 2, "basin"},         {"LeftUpLeg", 1, "L_hip"},     {"LeftLeg", 1, "L_knee"},
        {"RightForeArm", 1, "R_elbow"}, {"RightArm", 1, "R_shoulder"}, {"LeftForeArm", 1, "L_elbow"},
        {"LeftHand", 1, "L_hand"},     {"LeftHandIndex1", 0, "L_hand"}, {"Neck", 1, "neck"},
        {"HeadTop_End", 0, "head"},    {"LowerBack", 1, "abdomen"},   {"left_r_Thigh", 1, "R_hip"},
        {"RightToeBase", 0, "righttoebase"}, {"mixamorig:LeftFoot", 1, "L_foot"}, {"LeftCalf", 0, "L_knee"},
    };
    const int N = (int)(sizeof cases / sizeof cases[0]);
    // Node 0 the root; node i > 0 gets the case's children as extra leaves (ids from N on).
    CTree* t = new CTree;
    t->MakeEmpty();
    std::vector<CNode*> made;
    for (int i = 0; i < N; i++) made.push_back(new CNode(nullptr, i));
    t->Root = made[0];
    int next = N;
    for (int i = 0; i < N; i++) {
        if (i) {
            made[0]->Add(made[(size_t)i]);
            made[(size_t)i]->Father = made[0];
        }
        std::snprintf(made[(size_t)i]->Name, NODE_NAME, "%s", cases[i].name);
    }
    for (int i = 0; i < N; i++) {
        const int want = cases[i].children - made[(size_t)i]->NbSons;
        for (int k = 0; k < want; k++) {
            CNode* leaf = new CNode(made[(size_t)i], next++);
            std::snprintf(leaf->Name, NODE_NAME, "Leaf");
            made[(size_t)i]->Add(leaf);
        }
    }
    // The root has N - 1 children: its own case asks for 1, so its name must not be a trunk word.
    const int w = bonekeyscheck::WorldWithTree(t);
    command_wotree_misc(42752);
    for (int i = 1; i < N; i++) EXPECT_STREQ(t->Node(i)->Name, cases[i].expect) << cases[i].name;
    EXPECT_STREQ(t->Node(0)->Name, "root");
    std::vector<std::string> first;
    for (int i = 0; i < t->NbNodes(); i++) first.push_back(t->Node(i)->Name);
    command_wotree_misc(42752);
    for (int i = 0; i < t->NbNodes(); i++) {
        std::string want = first[(size_t)i];
        if (want == "R_shoulder") want = "r_shoulder";
        if (want == "L_shoulder") want = "l_shoulder";
        EXPECT_EQ(t->Node(i)->Name, want);
    }
    (void)w;
}

// Nodes from the pieces: three boxes give four nodes both ways (tree elements unlinked with node 0
// at the bottom centre; nebulate with node 0 at the origin over three children); no faces gives
// one node; the ground variant takes the lowest face centre; unwelded pieces are two pieces but
// one for the "Near" commands.
TEST_F(BoneGen, NodesFromPieces)
{
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> f;
    for (int i = 0; i < 3; i++) Box8(p, f, vmake(3.0f * (float)i, (float)i, 0));
    int n = world(Mesh(p, f));
    CObject3D* o = Scene.WorldObjects[n];
    command_wotree_misc(45825);
    ASSERT_EQ(TempNodeCount(n), 4);
    for (int k = 0; k < 4; k++) EXPECT_EQ(node(n, k)->NbSons, 0);
    EXPECT_NEAR(node(n, 0)->Pivot.y, 2.5f, 1e-5f);  // the bottom (largest y)
    EXPECT_NEAR(node(n, 2)->Pivot.x, 3, 1e-4f);
    EXPECT_NEAR(node(n, 2)->Pivot.y, 1, 1e-4f);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[0], v / 8 + 1) << v;
    EXPECT_TRUE(Bound(n, 4, true));
    command_wotree_misc(44801);
    ASSERT_EQ(TempNodeCount(n), 4);
    EXPECT_EQ(node(n, 0)->NbSons, 3);
    EXPECT_EQ(node(n, 0)->Pivot.x, 0);
    EXPECT_EQ(node(n, 0)->Pivot.y, 0);
    EXPECT_NEAR(node(n, 3)->Pivot.x, 6, 1e-4f);
    EXPECT_NEAR(node(n, 3)->Pivot.y, 2, 1e-4f);
    for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].Index[0], v / 8 + 1) << v;
    // The lowest face centre of each box: y + 0.5 (the bottom faces' centres).
    command_wotree_misc(44803);
    EXPECT_NEAR(node(n, 1)->Pivot.y, 0.5f, 1e-4f);
    EXPECT_NEAR(node(n, 3)->Pivot.y, 2.5f, 1e-4f);
    EXPECT_NEAR(node(n, 3)->Pivot.x, 6, 1e-4f);

    ClearBones();
    n = world(Mesh({vmake(0, 0, 0), vmake(1, 1, 1)}));
    command_wotree_misc(44801);
    EXPECT_EQ(TempNodeCount(n), 1);
    EXPECT_TRUE(Bound(n, 1, true));

    ClearBones();
    p.clear();
    f.clear();
    Strip(p, f, 0, 2);
    Strip(p, f, 2, 2);
    n = world(Mesh(p, f));
    for (unsigned code : {44801u, 45825u}) {
        command_wotree_misc(code);
        EXPECT_EQ(TempNodeCount(n), 3) << code;
    }
    for (unsigned code : {44802u, 44803u, 45826u}) {
        command_wotree_misc(code);
        EXPECT_EQ(TempNodeCount(n), 2) << code;
    }

    // In object selection mode: the nebulate message, nothing changed.
    TOGGLE_SELECTION = 1;
    messages().clear();
    command_wotree_misc(44802);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "This applies to a group of to be linked props as a tree.");
    EXPECT_EQ(TempNodeCount(n), 2);
    TOGGLE_SELECTION = 0;

    // More pieces than temporary nodes: refused, nothing changed.
    ClearBones();
    p.clear();
    f.clear();
    for (int i = 0; i < 1100; i++) {
        const int b = (int)p.size();
        p.push_back(vmake((float)i, 0, 0));
        p.push_back(vmake((float)i + 0.5f, 0, 0));
        p.push_back(vmake((float)i, 0, 0.5f));
        f.push_back({b, b + 1, b + 2});
    }
    n = world(Mesh(p, f));
    ASSERT_TRUE(NewTempNode(n, vmake(0, 0, 0)));
    for (unsigned code : {44801u, 45825u}) {
        messages().clear();
        command_wotree_misc(code);
        ASSERT_EQ(messages().size(), 1u) << code;
        EXPECT_EQ(messages()[0], "There is nothing to do with your selection.");
        EXPECT_EQ(TempNodeCount(n), 1);
        EXPECT_EQ(Scene.WorldObjects[n]->Vertices[5].Index[0], 77);
    }
}

// The mesh tree of the selected vertices and the replicate tree of a box.
TEST_F(BoneGen, MeshAndReplicateTrees)
{
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> f;
    Strip(p, f, 0, 3);
    const int n = world(Mesh(p, f));
    CObject3D* o = Scene.WorldObjects[n];
    command_wotree_misc(113664);
    EXPECT_EQ(TempNodeCount(n), 0);
    for (int v = 0; v < 6; v++) o->Vertices[v].tag2 = 1;  // x = 0, 1, 2
    command_wotree_misc(113664);
    ASSERT_EQ(TempNodeCount(n), 6);
    int links = 0;
    for (int k = 0; k < 6; k++) links += node(n, k)->NbSons;
    EXPECT_EQ(links, 9);  // the edges of the four triangles between them
    EXPECT_EQ(node(n, 0)->Pivot.x, 0);  // nearest the box minimum first
    for (int v = 0; v < 6; v++) EXPECT_EQ(o->Vertices[v].Index[0], o->Vertices[v].group);
    // x = 3: nearest to the selected vertices at x = 2.
    EXPECT_EQ(node(n, o->Vertices[6].Index[0])->Pivot.x, 2);
    EXPECT_EQ(node(n, o->Vertices[6].Index[0])->Pivot.z, 0);
    EXPECT_TRUE(Bound(n, 6, true));

    messages().clear();
    ReplicateAdded = nullptr;
    command_wotree_misc(33282);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "There is nothing to do with your selection.");
    CObject3D* r = new CObject3D;
    r->Cube2i(2, 2, 2);
    ReplicateAdded = r;
    command_wotree_misc(33282);
    ASSERT_EQ(TempNodeCount(n), 8);
    std::set<std::array<float, 3>> corners, pivots;
    for (int v = 0; v < r->nVertices; v++) corners.insert({r->Vertices[v].Stok.x, r->Vertices[v].Stok.y, r->Vertices[v].Stok.z});
    for (int k = 0; k < 8; k++) pivots.insert({node(n, k)->Pivot.x, node(n, k)->Pivot.y, node(n, k)->Pivot.z});
    EXPECT_EQ(corners, pivots);
    int fathers = 0;
    for (int k = 0; k < 8; k++) fathers += node(n, k)->Father != nullptr;
    EXPECT_EQ(fathers, 7);
    EXPECT_TRUE(Bound(n, 8, true));
    // Fitted into the strip's box: every pivot within it.
    command_wotree_misc(33281);
    ASSERT_EQ(TempNodeCount(n), 8);
    for (int k = 0; k < 8; k++) {
        EXPECT_GE(node(n, k)->Pivot.x, -1e-5f);
        EXPECT_LE(node(n, k)->Pivot.x, 3 + 1e-5f);
        EXPECT_NEAR(node(n, k)->Pivot.y, 0, 1e-5f);
    }
    ReplicateAdded = nullptr;
    DeleteSceneMesh(r);
}

// Props merged into one object: three in a row give a chain with nodes at 0, 1 and 3; the
// nodal tree links touching props from the current one; the vertical base roots at the lowest.
TEST_F(BoneGen, NodalTreesOfPropGroups)
{
    auto props = [&](const std::vector<CVector>& at) {
        ClearBones();
        for (const CVector& c : at) {
            std::vector<CVector> p;
            std::vector<std::array<int, 3>> f;
            Box8(p, f, vmake(0, 0, 0));
            const int n = world(Mesh(p, f));
            Scene.WorldObjects[n]->Coo = c;
            WorldObjectSelected[n] = 1;
        }
        TOGGLE_SELECTION = 1;
    };
    props({vmake(4, 0, 0), vmake(0, 0, 0), vmake(2, 0, 0)});
    Scene.CurrentWorldObject = 0;
    command_wotree_misc(25856);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    const int w = Scene.CurrentWorldObject;
    ASSERT_EQ(w, 0);
    CObject3D* o = Scene.WorldObjects[w];
    EXPECT_STREQ(o->Name, "MERGED");
    EXPECT_EQ(o->nVertices, 24);
    EXPECT_EQ(o->Coo.x, 0);
    ASSERT_EQ(TempNodeCount(w), 3);
    EXPECT_NEAR(node(w, 0)->Pivot.x, 0, 1e-6f);
    EXPECT_NEAR(node(w, 1)->Pivot.x, 1, 1e-6f);
    EXPECT_NEAR(node(w, 2)->Pivot.x, 3, 1e-6f);
    EXPECT_EQ(node(w, 0)->Sons[0], node(w, 1));
    EXPECT_EQ(node(w, 1)->Sons[0], node(w, 2));
    // Each prop's vertices on its node: the one at x = 4 (first in the scene) on node 2.
    for (int v = 0; v < o->nVertices; v++) {
        const float x = o->Vertices[v].Stok.x;
        EXPECT_EQ(o->Vertices[v].Index[0], x > 3 ? 2 : (x > 1 ? 1 : 0)) << v;
    }
    EXPECT_EQ(TOGGLE_SELECTION, 0);
    EXPECT_EQ(WorldObjectSelected[0], 0);
    EXPECT_EQ(o->Status, 2);

    // Touching props: a chain from the current one.
    props({vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0)});
    Scene.CurrentWorldObject = 0;
    command_wotree_misc(28417);
    int t = Scene.CurrentWorldObject;
    EXPECT_STREQ(Scene.WorldObjects[t]->Name, "NODALTREE");
    ASSERT_EQ(TempNodeCount(t), 3);
    ASSERT_EQ(node(t, 0)->NbSons, 1);
    EXPECT_EQ(node(t, 0)->Sons[0], node(t, 1));
    ASSERT_EQ(node(t, 1)->NbSons, 1);
    EXPECT_EQ(node(t, 1)->Sons[0], node(t, 2));
    EXPECT_TRUE(bonecheck::OneTree(t));

    // The vertical base: the lowest prop (largest y) is the root even when another is current.
    props({vmake(0, 0, 0), vmake(0, 1, 0), vmake(0, 2, 0)});
    Scene.CurrentWorldObject = 0;
    command_wotree_misc(28418);
    t = Scene.CurrentWorldObject;
    ASSERT_EQ(TempNodeCount(t), 3);
    EXPECT_EQ(node(t, 2)->NbSons, 1);
    EXPECT_EQ(node(t, 0)->NbSons, 0);

    // Not in object selection mode: the message, nothing changed.
    props({vmake(0, 0, 0)});
    TOGGLE_SELECTION = 0;
    messages().clear();
    command_wotree_misc(28417);
    command_wotree_misc(25856);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], "This applies to a group of to be linked props as a recursive nodal or vertical.");
    EXPECT_EQ(messages()[1], "This applies to a group of to be linked props as a tree.");
    EXPECT_EQ(Scene.NbWorldObjects, 1);
}

// A skin of a chain tree: vertices along x from 0 to N - 1 every 0.5, bound to the node below
// them, made current.
int Skin(CTree* t)
{
    const int n = bonekeyscheck::WorldWithTree(t);
    CObject3D* o = Scene.WorldObjects[n];
    DeleteSceneMesh(o);
    std::vector<CVector> p;
    const int N = t->NbNodes();
    for (int i = 0; i < 2 * N - 1; i++) p.push_back(vmake(0.5f * (float)i, 0.25f, 0));
    o = Mesh(p);
    for (int v = 0; v < o->nVertices; v++) {
        BindToNode(o->Vertices[v], v / 2);
        o->Vertices[v].Index[2] = 7;  // kept by the merge
    }
    Scene.WorldObjects[n] = o;
    return n;
}

// Hungry Eat: the tree of the previous object with the nearest posed vertices' skinning; the
// previous object deleted and the eater still current; a current object with a tree refused.
TEST_F(BoneGen, HungryEat)
{
    const int b = Skin(Chain(3, 0));
    Scene.WorldObjects[b]->Coo = vmake(10, 0, 0);
    CTree* tb = Scene.WorldTrees[b];
    tb->Node(1)->Translation = vmake(0, 5, 0);  // posed: the far part raised by 5
    const int a = world(Mesh({vmake(10.4f, 0.25f, 0), vmake(11.2f, 5.25f, 0), vmake(100, 100, 100)}));
    Scene.PreviousWorldObject = b;
    ASSERT_EQ(Scene.CurrentWorldObject, a);
    command_wotree_misc(44544);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    ASSERT_EQ(Scene.CurrentWorldObject, 0);
    CTree* t = Scene.WorldTrees[0];
    ASSERT_TRUE(t);
    EXPECT_EQ(t->NbNodes(), 3);
    CObject3D* o = Scene.WorldObjects[0];
    EXPECT_EQ(o->nVertices, 3);
    EXPECT_EQ(o->Vertices[0].Index[0], 0);
    EXPECT_EQ(o->Vertices[1].Index[0], 1);  // near the raised part only
    EXPECT_EQ(o->Vertices[2].Index[0], 2);  // the nearest: the raised tip
    EXPECT_TRUE(Bound(0, 3, true));  // the far vertex too takes the nearest one's skinning
    // A second press: the current object has a tree now.
    messages().clear();
    command_wotree_misc(44544);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "There is nothing to do with your selection.");
    // The eater after the eaten: still current, one index down.
    ClearBones();
    const int e = world(Mesh({vmake(0, 0, 0)}));
    const int d = Skin(Chain(2, 0));
    Scene.CurrentWorldObject = e;
    Scene.PreviousWorldObject = d;
    (void)world(Mesh({vmake(1, 1, 1)}));
    Scene.CurrentWorldObject = 2;
    Scene.PreviousWorldObject = d;
    CObject3D* eater = Scene.WorldObjects[2];
    command_wotree_misc(44544);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(Scene.WorldObjects[Scene.CurrentWorldObject], eater);
    EXPECT_TRUE(Scene.WorldTrees[Scene.CurrentWorldObject]);
}

// Merge: n1 + n2 nodes with the previous tree under the selected node, its vertices' first two
// indices shifted (the others kept), the previous object deleted; -1 refused.
TEST_F(BoneGen, MergeTwoTrees)
{
    const int b = Skin(Chain(2, 0));
    const int a = Skin(Chain(3, 0));
    Scene.PreviousWorldObject = b;
    ASSERT_EQ(Scene.CurrentWorldObject, a);
    messages().clear();
    command_wotree_misc(37888);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "You must select a pivot to apply.");
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    SELECTED_PIVOT = 1;
    command_wotree_misc(37888);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    const int w = Scene.CurrentWorldObject;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(Scene.PreviousWorldObject, w);
    CTree* t = Scene.WorldTrees[w];
    ASSERT_EQ(t->NbNodes(), 5);
    EXPECT_EQ(t->Node(3)->Father, t->Node(1));
    EXPECT_EQ(t->Node(4)->Father, t->Node(3));
    EXPECT_EQ(t->Node(1)->NbSons, 2);
    CObject3D* o = Scene.WorldObjects[w];
    ASSERT_EQ(o->nVertices, 5 + 3);
    for (int v = 5; v < 8; v++) {
        EXPECT_EQ(o->Vertices[v].Index[0], (v - 5) / 2 + 3) << v;
        EXPECT_EQ(o->Vertices[v].Index[1], 3) << v;
        EXPECT_EQ(o->Vertices[v].Index[2], 7) << v;
    }
    EXPECT_TRUE(Bound(w, 5, true));
    // Acyclic: every node reached once from the root.
    std::vector<CNode*> stack{t->Root};
    std::set<CNode*> seen;
    while (!stack.empty()) {
        CNode* x = stack.back();
        stack.pop_back();
        ASSERT_TRUE(seen.insert(x).second);
        for (int k = 0; k < x->NbSons; k++) stack.push_back(x->Sons[k]);
    }
    EXPECT_EQ(seen.size(), 5u);
}

// The added objects made one animated object: "ANIMATED", a node per object under node 0, its
// keys from the tracks; no previous object.
TEST_F(BoneGen, TreeFromAddedObjects)
{
    ZOR& z = Scene;
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> f;
    Box8(p, f, vmake(0, 0, 0));
    const int kept = z.NbAddedObjects;
    for (int i = 0; i < 2; i++) {
        CObject3D* o = Mesh(p, f);
        o->Coo = vmake(3.0f * (float)i, 0, 0);
        z.AddedObjects[z.NbAddedObjects++] = o;
    }
    ANIM_SetNbFrames(4);
    ASSERT_TRUE(Anim.active);
    for (int fr = 0; fr <= 4; fr++) Anim.positionAddedKeys[kept + 1][fr] = vmake(3, (float)fr, 0);
    TOGGLE_ADDED = 1;
    command_wotree_misc(46080);
    EXPECT_EQ(TOGGLE_ADDED, 0);
    const int w = z.CurrentWorldObject;
    ASSERT_GE(w, 0);
    EXPECT_STREQ(z.WorldObjects[w]->Name, "ANIMATED");
    EXPECT_EQ(z.PreviousWorldObject, -1);
    ASSERT_EQ(TempNodeCount(w), kept + 3);
    EXPECT_EQ(node(w, 0)->NbSons, kept + 2);
    CNode* x = node(w, kept + 2);
    EXPECT_EQ(x->Father, node(w, 0));
    EXPECT_NEAR(x->KeyTranslation[3].y, 3, 1e-6f);
    EXPECT_NEAR(z.WorldObjects[w]->Coo.y, 0.5f, 1e-6f);  // the bottom of the boxes
    EXPECT_TRUE(Bound(w, kept + 3, true));
    for (int i = z.NbAddedObjects - 1; i >= kept; i--) DeleteSceneMesh(z.AddedObjects[i]);
    z.NbAddedObjects = kept;
    ANIM_SetNbFrames(0);
}

// The banks: a posed capture named Morph5 in slot 1 with its lowest point at 0; the bone groups
// replaced by a bank object within 5 % of their size; the stick puppets' thickness; "PUPPET".
TEST_F(BoneGen, BanksAndPuppets)
{
    CObject3D* keptBanks[4];
    for (int s = 0; s < 4; s++) keptBanks[s] = Bank_Object[s], Bank_Object[s] = nullptr;
    const int n = Skin(Chain(3, 0));
    KEYFRAMER_KEYNUM = 5;
    Scene.WorldTrees[n]->Node(0)->KeyTranslation[5] = vmake(0, 2, 0);
    command_wotree_misc(22274);
    ASSERT_TRUE(Bank_Object[1]);
    EXPECT_STREQ(Bank_Object[1]->Name, "Morph5");
    EXPECT_EQ(BANK_OBJ_NUMBER, 1);
    float ymax = -1e9f;
    for (int v = 0; v < Bank_Object[1]->nVertices; v++) ymax = std::max(ymax, Bank_Object[1]->Vertices[v].Stok.y);
    EXPECT_NEAR(ymax, 0, 1e-6f);
    EXPECT_EQ(Bank_Object[1]->Coo.x, 0);
    EXPECT_NEAR(Scene.WorldTrees[n]->Node(0)->Translation.y, 2, 1e-6f);  // posed at key 5
    // A second capture replaces the first.
    command_wotree_misc(22274);
    EXPECT_STREQ(Bank_Object[1]->Name, "Morph5");

    // Replace nodes by banks: the groups of two vertices (0.5 apart along x) against a bank of
    // that size; the last group, one vertex, is too small.
    ClearBones();
    DeleteSceneMesh(Bank_Object[1]);
    messages().clear();
    const int r = Skin(Chain(3, 0));
    command_wotree_misc(46337);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "No bank objects are defined.");
    CObject3D* bank = new CObject3D;
    bank->Cube(0.5f, 0.001f, 0.001f);
    Bank_Object[3] = bank;
    command_wotree_misc(46337);
    CObject3D* o = Scene.WorldObjects[r];
    EXPECT_EQ(o->nVertices, 2 * 8);
    EXPECT_TRUE(Bound(r, 3, true));
    EXPECT_TRUE(Scene.WorldTrees[r]);

    // Stick puppets: a node with three children gives three sticks from its pivot.
    for (unsigned code : {8961u, 8962u, 9474u}) {
        SCOPED_TRACE(code);
        ClearBones();
        const int m = world(Mesh({vmake(0, 0, 0)}));
        ASSERT_TRUE(NewTempNode(m, vmake(0, 0, 0)));
        for (const CVector& c : {vmake(10, 0, 0), vmake(0, 5, 0), vmake(0, 0, 4)}) {
            CNode* x = NewTempNode(m, c);
            ASSERT_TRUE(x);
            node(m, 0)->Add(x);
        }
        if (code == 9474) {
            DeleteSceneMesh(Bank_Object[3]);
            Bank_Object[3] = new CObject3D;
            Bank_Object[3]->Cube(2, 2, 2);
        }
        command_wotree_misc(code);
        ASSERT_EQ(Scene.NbWorldObjects, 3);
        CObject3D* s0 = Scene.WorldObjects[0];
        CVector a, b;
        Box(s0, a, b);
        const float t = code == 8961 ? 0.75f : code == 8962 ? 0.2f : 1.0f;
        EXPECT_NEAR(b.y - a.y, t, 1e-4f);
        EXPECT_NEAR(b.z - a.z, t, 1e-4f);
        EXPECT_NEAR(b.x - a.x, 10, 1e-4f);
        EXPECT_NEAR(s0->Coo.x, 5, 1e-4f);
        EXPECT_EQ(TempNodeCount(0), 0);
        EXPECT_EQ(SELECTED_TEMP_NODE, -1);
        if (code == 9474) {
            EXPECT_STREQ(Bank_Object[3]->Name, "PUPPET");
        }
    }

    // Replace object: the bank copy takes the nearest vertices' skinning and the placement.
    ClearBones();
    const int q = Skin(Chain(3, 0));
    Scene.WorldObjects[q]->Coo = vmake(1, 2, 3);
    ASSERT_TRUE(NewTempNode(q, vmake(0, 0, 0)));
    command_wotree_misc(11265);  // slot 2 empty: only marked as modified
    EXPECT_STREQ(Scene.WorldObjects[q]->Name, "mesh");
    command_wotree_misc(11266);
    CObject3D* c = Scene.WorldObjects[q];
    EXPECT_STREQ(c->Name, "PUPPET");
    EXPECT_EQ(c->Coo.z, 3);
    EXPECT_TRUE(Bound(q, 3, true));
    for (int s = 0; s < 4; s++) {
        DeleteSceneMesh(Bank_Object[s]);
        Bank_Object[s] = keptBanks[s];
    }
}

// Props at the selected temporary node: in the world (the prop stays where it was) or at the
// node; the messages.
TEST_F(BoneGen, PropsAtPivot)
{
    const int b = world(Mesh({vmake(0, 0, 0), vmake(1, 0, 0)}));
    Scene.WorldObjects[b]->Coo = vmake(5, 0, 0);
    const int a = world(Mesh({vmake(0, 0, 0)}));
    Scene.WorldObjects[a]->Coo = vmake(2, 0, 0);
    Scene.PreviousWorldObject = b;
    messages().clear();
    command_wotree_misc(19457);
    ASSERT_TRUE(NewTempNode(a, vmake(0, 1, 0)));
    ASSERT_TRUE(NewTempNode(a, vmake(0, 3, 0)));
    SELECTED_TEMP_NODE = 1;
    Scene.PreviousWorldObject = a;
    command_wotree_misc(19457);
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], "You must select a pivot.");
    EXPECT_EQ(messages()[1], "You must select two objects.");
    Scene.PreviousWorldObject = b;
    command_wotree_misc(19457);
    CObject3D* o = Scene.WorldObjects[a];
    ASSERT_EQ(o->nVertices, 3);
    EXPECT_NEAR(o->Vertices[1].Stok.x, 3, 1e-5f);  // world 5, less the object's 2
    EXPECT_EQ(o->Vertices[2].Index[0], 1);
    EXPECT_EQ(o->Vertices[2].Weights[0], 1);
    command_wotree_misc(19458);
    o = Scene.WorldObjects[a];
    ASSERT_EQ(o->nVertices, 5);
    EXPECT_NEAR(o->Vertices[3].Stok.y, 3, 1e-5f);
    EXPECT_NEAR(o->Vertices[4].Stok.x, 1, 1e-5f);
    EXPECT_EQ(Scene.NbWorldObjects, 2);  // the prop stays
}

// The spare operations: no temporary-node pick on an object with a tree, the ball table's limit,
// the node copy, the re-rooting, the weight reset, the marker objects, the lower-casing, the print.
TEST_F(BoneGen, SpareOperations)
{
    const int n = Skin(Chain(3, 4));
    ASSERT_TRUE(NewTempNode(n, vmake(0, 0, 0)));
    EXPECT_EQ(TestSelectionTempNode(), -1);
    nBallsTree = 0;
    for (int i = 0; i < BALLS_MAX; i++) ASSERT_TRUE(AddSphere(vmake((float)i, 0, 0), 1, i, 0));
    EXPECT_FALSE(AddSphere(vmake(0, 0, 0), 1, 0, 0));
    EXPECT_EQ(nBallsTree, BALLS_MAX);
    EXPECT_EQ(BallsTree[200].centre.x, 200);
    nBallsTree = 0;

    CTree* t = Scene.WorldTrees[n];
    CNode copy(nullptr, 9);
    std::snprintf(copy.Name, NODE_NAME, "kept");
    CopyDataNode(&copy, t->Node(2));
    EXPECT_EQ(copy.Id, 9);
    EXPECT_STREQ(copy.Name, "kept");
    EXPECT_EQ(copy.Pivot.x, 2);
    EXPECT_EQ(copy.KeyEuler[1023].x, 4);
    EXPECT_EQ(copy.KeyEuler[1023].z, 1023);
    EXPECT_EQ(copy.NbSons, 0);

    // The chain 0 -> 1 -> 2 re-rooted at 2: 2 -> 1 -> 0.
    CNode* a = t->Node(0);
    CNode* b = t->Node(1);
    CNode* c = t->Node(2);
    RecursReaffectPrev(c, c->Father);
    EXPECT_EQ(c->Father, nullptr);
    ASSERT_EQ(c->NbSons, 1);
    EXPECT_EQ(c->Sons[0], b);
    EXPECT_EQ(b->Father, c);
    ASSERT_EQ(b->NbSons, 1);
    EXPECT_EQ(b->Sons[0], a);
    EXPECT_EQ(a->Father, b);
    EXPECT_EQ(a->NbSons, 0);
    t->Root = c;

    FormatIndicesAndWeights(n);
    CObject3D* o = Scene.WorldObjects[n];
    for (int v = 0; v < o->nVertices; v++) {
        EXPECT_EQ(o->Vertices[v].Index[0], 0);
        EXPECT_EQ(o->Vertices[v].Weights[0], 0);
        EXPECT_EQ(o->Vertices[v].Index[2], 7);
    }

    char text[] = "MiXed_CASE 42";
    EXPECT_EQ(downcase2(text), 13);
    EXPECT_STREQ(text, "mixed_case 42");

    const int s = AddSphereWO(vmake(1, 2, 3), 0.5f);
    ASSERT_EQ(s, n + 1);
    EXPECT_STREQ(Scene.WorldObjects[s]->Name, "BONES");
    EXPECT_EQ(Scene.WorldObjects[s]->Status, 1);
    EXPECT_EQ(Scene.WorldObjects[s]->Coo.z, 3);
    EXPECT_EQ(Scene.CurrentWorldObject, n);
    CPOB box;
    box.centre = vmake(4, 5, 6);
    box.axis1 = vmake(0, 1, 0);
    box.axis2 = vmake(-1, 0, 0);
    box.axis3 = vmake(0, 0, 1);
    box.upper[0] = 2, box.upper[1] = 1, box.upper[2] = 0.5f;
    const int k = AddCube(&box);
    ASSERT_EQ(k, n + 2);
    EXPECT_EQ(Scene.CurrentWorldObject, k);
    EXPECT_EQ(Scene.PreviousWorldObject, n);
    EXPECT_STREQ(Scene.WorldObjects[k]->Name, "POB");
    EXPECT_NEAR(std::fabs(Scene.WorldObjects[k]->Rot.z), 90, 1e-3f);

    testing::internal::CaptureStdout();
    log(1, 2, b);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Node: 1 -> 2 id:1\n0\nfather 2\n");
}

// Cloth: the checks' messages; 127 keys of the double command give 254 morph keys; an all-fixed
// cloth keeps its rest shape in every key (and the sine wave is flat); the new object "MORPH" at
// the node's pivot plus the body's position; free vertices stay finite and keep near their edges.
TEST_F(BoneGen, Cloth)
{
    const int body = Skin(Chain(3, 0));
    Scene.WorldObjects[body]->Coo = vmake(0, 0, 2);
    CTree* t = Scene.WorldTrees[body];
    for (int k = 0; k < NODE_KEYS; k++) t->Node(1)->KeyEuler[k] = vmake(0, 0, 0.2f * (float)k);
    std::vector<CVector> p;
    std::vector<std::array<int, 3>> f;
    Strip(p, f, 1, 2, 0.5f);
    const int cloth = world(Mesh(p, f));
    CObject3D* C = Scene.WorldObjects[cloth];
    Scene.CurrentWorldObject = body;
    Scene.PreviousWorldObject = cloth;
    struct Case {
        unsigned code;
        int keys, pivot;
        bool fixedOnes;
        const char* message;
    } cases[] = {
        {18176, 0, 1, true, "You must select an interval of keyframes."},
        {18432, 128, 1, true, "You must select an interval of keyframes inferior to 128 (x2)."},
        {18176, 256, 1, true, "You must select an interval of keyframes inferior to 128 (x2)."},
        {18176, 3, 1, false, "You must select fixed vertices on second object."},
        {18176, 3, -1, true, "You must select a node in Tree object."},
        {18176, 3, 0, true, "You must select a node in Tree object."},  // the root: no bone
        {18176, 3, 9, true, "You must select a node in Tree object."},  // no such node
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        KEYFRAMER_KEYNUM = c.keys;
        SELECTED_PIVOT = c.pivot;
        for (int v = 0; v < C->nVertices; v++) C->Vertices[v].tag2 = c.fixedOnes && C->Vertices[v].Stok.x < 1.5f;
        messages().clear();
        command_wotree_misc(c.code);
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_EQ(messages()[0], c.message);
        EXPECT_EQ(Scene.NbWorldObjects, 2);
    }
    // Free vertices at x > 1.5: the double command over 127 keys.
    SELECTED_PIVOT = 1;
    KEYFRAMER_KEYNUM = 127;
    for (int v = 0; v < C->nVertices; v++) C->Vertices[v].tag2 = C->Vertices[v].Stok.x < 1.5f;
    const std::vector<CVector> rest = p;
    command_wotree_misc(18432);
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    CObject3D* R = Scene.WorldObjects[2];
    EXPECT_STREQ(R->Name, "MORPH");
    EXPECT_EQ(R->Status, 1);
    EXPECT_EQ(R->nKeys, 254);
    EXPECT_NEAR(R->Coo.x, 1, 1e-6f);
    EXPECT_NEAR(R->Coo.z, 2, 1e-6f);
    for (int v = 0; v < C->nVertices; v++) EXPECT_EQ(C->Vertices[v].Stok.x, rest[(size_t)v].x);  // the cloth as it was
    for (int k = 0; k < R->nKeys; k++)
        for (int v = 0; v < R->nVertices; v++)
            for (int j = 0; j < 3; j++) ASSERT_TRUE(std::isfinite(R->Keys[k][v * 6 + j])) << k << " " << v;
    // The fixed vertices follow the node: in R's frame they keep near their rest places (the last
    // edge pass moves them a little; the next iteration would put them back).
    for (int k = 0; k < R->nKeys; k += 17)
        for (int v = 0; v < R->nVertices; v++)
            if (C->Vertices[v].tag2 == 1) {
                EXPECT_NEAR(R->Keys[k][v * 6], rest[(size_t)v].x, 0.15f) << k;
                EXPECT_NEAR(R->Keys[k][v * 6 + 1], rest[(size_t)v].y, 0.15f) << k;
            }
    // All fixed, the sine wave too: every key is the rest shape; K x m keys.
    for (int v = 0; v < C->nVertices; v++) C->Vertices[v].tag2 = 1;
    KEYFRAMER_KEYNUM = 5;
    command_wotree_misc(18944);
    ASSERT_EQ(Scene.NbWorldObjects, 4);
    R = Scene.WorldObjects[3];
    ASSERT_EQ(R->nKeys, 10);
    for (int k = 0; k < R->nKeys; k++)
        for (int v = 0; v < R->nVertices; v++) {
            EXPECT_NEAR(R->Keys[k][v * 6], rest[(size_t)v].x, 1e-4f);
            EXPECT_NEAR(R->Keys[k][v * 6 + 1], rest[(size_t)v].y, 1e-4f);
            EXPECT_NEAR(R->Keys[k][v * 6 + 2], rest[(size_t)v].z, 1e-4f);
        }
    // The body's keys are as they were.
    EXPECT_EQ(t->Node(1)->KeyEuler[NODE_KEYS - 1].z, 0.2f * (float)(NODE_KEYS - 1));
}

// Seeded meshes and the libcgal-demo meshes: every layout binds every vertex to an existing node
// with weights summing to 1.
TEST_F(BoneGen, LayoutsOverRealAndRandomMeshes)
{
    const unsigned codes[] = {33537, 33538, 33539, 38401, 38402, 38403, 33793, 33794, 33795, 30209,
                              30210, 30211, 30465, 30466, 30467, 45825, 45826, 44801, 44802, 44803};
    std::vector<CObject3D*> meshes;
    std::mt19937 rng(11);
    for (int k = 0; k < 4; k++) {
        std::uniform_real_distribution<float> s(0.1f, 10);
        meshes.push_back(Mesh(BoxPoints(vmake(-s(rng), -s(rng), -s(rng)), vmake(s(rng), s(rng), s(rng)), 300, rng())));
    }
    for (const char* name : {"man", "camel", "cow", "elephant"}) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_TRUE(o) << name;
        meshes.push_back(o);
    }
    for (size_t m = 0; m < meshes.size(); m++) {
        ClearBones();
        const int n = world(meshes[m]);
        for (unsigned code : codes) {
            command_wotree_misc(code);
            EXPECT_TRUE(Bound(n, TempNodeCount(n), true)) << m << " " << code;
        }
    }
}

}  // namespace
