// Skeleton editing from the "Bones Edit" panel: the command frame's stages and gates, temporary
// nodes with their click modes, node surgery, weights, separation, the transform buttons, pivots
// and conversions, clean-up and the automatic pivots; properties over random trees and meshes
// and over libcgal-demo meshes.
#include "animation/bones/tree.h"
#include "animation/bones/treefile.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "core/random.h"
#include "editor/bones.h"
#include "editor/closefaces.h"
#include "editor/tests/bonecheck.h"
#include "editor/tests/bonekeyscheck.h"
#include "editor/editmodes.h"
#include "editor/globals.h"
#include "editor/objectdrawing.h"
#include "editor/undo.h"
#include "editor/viewframe.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using bonecheck::Bound;
using bonecheck::OneTree;

std::vector<std::string> messages;
void keepMessage(const char* text) { messages.push_back(text); }

// A cylinder of radius 0.3 along x from 0 to length, rings of 8 vertices every 0.25; bent:
// the part beyond x = 1.5 turns by 45 degrees towards -y.
CObject3D* Cylinder(float length = 3, bool bent = false)
{
    const int rings = (int)(length / 0.25f) + 1, around = 8;
    CObject3D* o = new CObject3D;
    o->Init(rings * around, (rings - 1) * around * 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * (size_t)(rings * around));
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (size_t)((rings - 1) * around * 2));
    for (int r = 0; r < rings; r++)
        for (int a = 0; a < around; a++) {
            const float t = 6.2831853f * (float)a / around;
            CVector p = vmake(0.25f * (float)r, 0.3f * std::cos(t), 0.3f * std::sin(t));
            if (bent && p.x > 1.5f) {
                const float d = p.x - 1.5f, c = std::cos(0.785398f), s = std::sin(0.785398f);
                p = vmake(1.5f + d * c + p.y * s, -d * s + p.y * c, p.z);
            }
            CVertex& v = o->Vertices[r * around + a];
            v.Stok = p;
            v.Weights[0] = 1;
        }
    int f = 0;
    for (int r = 0; r + 1 < rings; r++)
        for (int a = 0; a < around; a++) {
            const int v = r * around + a, w = r * around + (a + 1) % around;
            o->Faces[f++].Init(v, v + around, w);
            o->Faces[f++].Init(w, v + around, w + around);
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo = vmake(0, 0, 0);
    o->Rot = vmake(0, 0, 0);
    std::snprintf(o->Name, sizeof o->Name, "cylinder");
    return o;
}

class Bones : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear();
        POK_INFO = keepMessage;
        messages.clear();
    }
    void TearDown() override
    {
        clear();
        POK_INFO = saved;
    }
    // The scene and the bone state emptied, with the tagging switches these tests turn on.
    void clear()
    {
        bonekeyscheck::ClearBones();
        TAG_ACTIVE_CREATELINK = TAG_ACTIVE_DELETELINK = TAG_ACTIVE_OPTIMIZE = 0;
        TOGGLE_PAINTWEIGHTS = 0;
        DONOTAFFECTTEMPNODE = 0;
    }
    int world(CObject3D* o)
    {
        Scene.WorldObjects[Scene.NbWorldObjects] = o;
        Scene.CurrentWorldObject = Scene.NbWorldObjects;
        return Scene.NbWorldObjects++;
    }
    // Temporary nodes at the pivots, each linked under parents[k] (-1: none).
    void temp(int n, const std::vector<CVector>& pivots, const std::vector<int>& parents)
    {
        for (const CVector& p : pivots) ASSERT_TRUE(NewTempNode(n, p));
        for (size_t k = 0; k < parents.size(); k++)
            if (parents[k] >= 0) Scene.Nodes[n][parents[k]]->Add(Scene.Nodes[n][k]);
    }
    CNode* node(int n, int k) { return Scene.Nodes[n][k]; }
    void (*saved)(const char*) = POK_INFO;
};

// The frame: both stages of X+, the XML codes without a tree, the miniplay, added mode, masks.
TEST_F(Bones, FrameStagesGatesAndMasks)
{
    const int n = world(Cylinder());
    temp(n, {vmake(1, 2, 3)}, {-1});
    SELECTED_TEMP_NODE = 0;
    // X+ in stage 4 moves the temporary node by 0.0125.
    EXPECT_TRUE(PressPanelItem("Bones Edit", 257));
    EXPECT_NEAR(node(n, 0)->Pivot.x, 1.0125f, 1e-6f);
    EXPECT_EQ(ACT_SPACE, 1);
    // With a tree whose node 3 is selected, the same press also moves node 3 by the chain.
    CTree* t = new CTree;
    t->MakeEmpty();
    std::vector<CNode*> chain;
    for (int k = 0; k < 4; k++) {
        chain.push_back(new CNode(k ? chain.back() : nullptr, k));
        chain.back()->Pivot = vmake(0.75f * (float)k, 0, 0);
        if (k) chain[(size_t)k - 1]->Add(chain.back());
    }
    t->Root = chain[0];
    t->Palette = new CMatrix[4];
    t->Reference = new CMatrix[4];
    for (int k = 0; k < 4; k++) t->Palette[k].Id(), t->Reference[k].Id();
    Scene.WorldTrees[n] = t;
    SELECTED_PIVOT = 3;
    command_wotree(258);  // Y+: the chain turns
    EXPECT_NEAR(node(n, 0)->Pivot.y, 2.0125f, 1e-6f);
    bool turned = false;
    for (int k = 0; k < 3; k++) turned = turned || chain[(size_t)k]->Quaternion.w != 1;
    EXPECT_TRUE(turned);
    // Masks: New Pivot (1024, no tree) does not react with a tree.
    Scene.VertexSelection = 1;
    for (int v = 0; v < 3; v++) Scene.WorldObjects[n]->Vertices[v].tag2 = 1;
    EXPECT_TRUE(PressPanelItem("Bones Edit", 2305));
    EXPECT_EQ(TempNodeCount(n), 1);
    EXPECT_FALSE(PressPanelItem("Animation", 2305));
    // The miniplay toggle starts and stops the miniplay on a tree.
    T_MINIPLAY = 5;
    PressPanelItem("Bones Edit", 16384);
    EXPECT_EQ(MINIPLAY, 1);
    EXPECT_EQ(T_MINIPLAY, 0);
    PressPanelItem("Bones Edit", 16384);
    EXPECT_EQ(MINIPLAY, 0);
    // Without a tree: XML codes post, the miniplay is forced off.
    DeleteSceneTree(Scene.WorldTrees[n]);
    MINIPLAY = 1;
    BonesEditMiniPlayToggle = 1;
    struct Xml {
        unsigned code;
        int act;
        unsigned char onlyAnim;
    } xml[] = {{13569, 8, 0}, {13570, 9, 0}, {13571, 9, 1}};
    for (const Xml& c : xml) {
        command_act = -1;
        END_XML_SKELETION_ANIM = 5;
        command_wotree(c.code);
        EXPECT_EQ(command_act, c.act) << c.code;
        if (c.code != 13569) {
            EXPECT_EQ(LoadTreeOnlyAnim, c.onlyAnim);
        }
        EXPECT_EQ(END_XML_SKELETION_ANIM, 1024);
        EXPECT_EQ(MINIPLAY, 0);
        EXPECT_EQ(BonesEditMiniPlayToggle, 0);
    }
    // Added mode skips the object and temporary-node stages.
    TOGGLE_ADDED = 1;
    const float x = node(n, 0)->Pivot.x;
    command_wotree(257);
    EXPECT_EQ(node(n, 0)->Pivot.x, x);
    TOGGLE_ADDED = 0;
    // Multi-selection: the gate returns.
    TOGGLE_SELECTION = 1;
    command_wotree(257);
    EXPECT_EQ(node(n, 0)->Pivot.x, x);
}

// Clicks on temporary nodes with the armed modes.
TEST_F(Bones, ClickModes)
{
    const int n = world(Cylinder());
    temp(n, {vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0)}, {-1, 0, -1});
    SELECTED_TEMP_NODE = 0;
    auto click = [](int k) {
        SELECTIONNODE_TEMP = k;
        Bouton[0] = 1;
        return SelectionTempNode();
    };
    // No button: nothing.
    SELECTIONNODE_TEMP = 1;
    EXPECT_FALSE(SelectionTempNode());
    // Create Link on the selected node itself: consumed, nothing linked, selection kept.
    command_wotree(2816);
    EXPECT_EQ(TAG_ACTIVE_CREATELINK, 1);
    EXPECT_TRUE(click(0));
    EXPECT_EQ(TAG_ACTIVE_CREATELINK, 0);
    EXPECT_EQ(node(n, 0)->NbSons, 1);
    EXPECT_EQ(SELECTED_TEMP_NODE, 0);
    // Create Link on node 2: linked, 2 selected.
    command_wotree(2816);
    EXPECT_TRUE(click(2));
    EXPECT_EQ(node(n, 0)->IndexNode(node(n, 2)), 1);
    EXPECT_EQ(SELECTED_TEMP_NODE, 2);
    // Linking twice is refused with its message.
    SELECTED_TEMP_NODE = 0;
    command_wotree(2816);
    str_Attention[0] = 0;
    click(2);
    EXPECT_STREQ(str_Attention, "You can not link this bone twice.");
    // Delete Link on a node that is no child of the selected one: consumed, then selects it.
    SELECTED_TEMP_NODE = 1;
    command_wotree(3073);
    EXPECT_TRUE(click(2));
    EXPECT_EQ(TAG_ACTIVE_DELETELINK, 0);
    EXPECT_EQ(SELECTED_TEMP_NODE, 2);
    EXPECT_EQ(node(n, 0)->NbSons, 2);
    // Delete Link of a child.
    SELECTED_TEMP_NODE = 0;
    command_wotree(3073);
    click(2);
    EXPECT_EQ(node(n, 0)->NbSons, 1);
    // Merge Son: the clicked son goes into the selected node.
    node(n, 0)->Add(node(n, 2));
    const int before = TempNodeCount(n);
    SELECTED_TEMP_NODE = 0;
    command_wotree(3075);
    EXPECT_TRUE(click(1));
    EXPECT_EQ(TempNodeCount(n), before - 1);
    EXPECT_EQ(TAG_ACTIVE_DELETELINK, 0);
    NewTempNode(n, vmake(1, 0, 0));
    // An armed mode with a selected index that names no node is disarmed.
    command_wotree(2816);
    SELECTED_TEMP_NODE = 7;
    EXPECT_TRUE(click(1));
    EXPECT_EQ(TAG_ACTIVE_CREATELINK, 0);
    EXPECT_EQ(SELECTED_TEMP_NODE, 1);
    // While painting weights or dragging the view, the selection stays.
    TOGGLE_PAINTWEIGHTS = 1;
    click(0);
    EXPECT_EQ(SELECTED_TEMP_NODE, 1);
    TOGGLE_PAINTWEIGHTS = 0;
    DONOTAFFECTTEMPNODE = 1;
    click(0);
    EXPECT_EQ(SELECTED_TEMP_NODE, 1);
    // Animation start refuses while temporary nodes exist.
    EXPECT_TRUE(TemporaryNodesActive());
    command_wotree(3584);  // without a selection the delete of all nodes still acts
    EXPECT_FALSE(TemporaryNodesActive());
}

// Weights: one i0 everywhere, an edge between nodes 3 and 5, the joint blend.
TEST_F(Bones, Weights)
{
    EXPECT_FLOAT_EQ(simpleadapt(0), 0.25f);
    EXPECT_FLOAT_EQ(simpleadapt(1), 1.0f);
    {
        CObject3D* o = Cylinder();
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Index[0] = 2;
        SmoothWeights(o);
        for (int v = 0; v < o->nVertices; v++) {
            EXPECT_EQ(o->Vertices[v].Weights[0], 1);
            EXPECT_EQ(o->Vertices[v].Weights[1], 0);
        }
        DeleteSceneMesh(o);
    }
    {
        // Half the cylinder on node 3, half on 5: vertices of the faces across the border get
        // w0 0.5 and the other node in i1.
        CObject3D* o = Cylinder();
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Index[0] = o->Vertices[v].Stok.x < 1.4f ? 3 : 5;
        SmoothWeights(o);
        int mixed = 0;
        for (int v = 0; v < o->nVertices; v++) {
            const CVertex& x = o->Vertices[v];
            if (x.Index[1] != x.Index[0]) {
                EXPECT_EQ(x.Weights[0], 0.5f);
                EXPECT_TRUE((x.Index[0] == 3 && x.Index[1] == 5) || (x.Index[0] == 5 && x.Index[1] == 3));
                mixed++;
            }
            EXPECT_GE(x.Weights[1], 0);
            EXPECT_LE(x.Weights[1], 1);
        }
        EXPECT_GE(mixed, 16);
        DeleteSceneMesh(o);
    }
    {
        // A vertex at the joint: 0.25 / 0.75; at half the bone or farther: unchanged.
        CObject3D* o = Cylinder();
        CNode a(nullptr, 1), b(nullptr, 2), c(nullptr, 4);
        a.Pivot = vmake(0, 0, 0);
        b.Pivot = vmake(1, 0.3f, 0);
        c.Pivot = vmake(3, 0.3f, 0);
        b.Add(&c);
        for (int v = 0; v < o->nVertices; v++) {
            o->Vertices[v].Index[0] = 2;
            o->Vertices[v].tag = 1;
        }
        const int at = 4 * 8;  // x = 1, angle 0: (1, 0.3, 0)
        const int far = 10 * 8;
        CalcWeights(o, &b, &a);
        EXPECT_NEAR(o->Vertices[at].Weights[0], 0.25f, 1e-6f);
        EXPECT_NEAR(o->Vertices[at].Weights[1], 0.75f, 1e-6f);
        EXPECT_EQ(o->Vertices[at].Index[1], 1);
        EXPECT_EQ(o->Vertices[far].Weights[0], 1);
        DeleteSceneMesh(o);
    }
}

// Node surgery: the chain reduction, detached and leaf deletes, subdivision, nearest nodes.
TEST_F(Bones, Surgery)
{
    const int n = world(Cylinder(3));
    CObject3D* o = Scene.WorldObjects[n];
    // root -> A -> B -> leaf, A to B short and straight (radius about 3: threshold 0.3).
    temp(n, {vmake(0, 0, 0), vmake(1, 0, 0), vmake(1.2f, 0, 0), vmake(3, 0, 0)}, {-1, 0, 1, 2});
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Index[0] = o->Vertices[v].Stok.x > 1.1f && o->Vertices[v].Stok.x < 2 ? 2 : 0;
    SELECTED_TEMP_NODE = 3;
    OPTIMIZEBONES(n);
    ASSERT_EQ(TempNodeCount(n), 3);
    EXPECT_EQ(SELECTED_TEMP_NODE, 0);
    EXPECT_TRUE(OneTree(n));
    ASSERT_EQ(node(n, 1)->NbSons, 1);
    EXPECT_EQ(node(n, 1)->Sons[0]->Pivot.x, 3);
    for (int v = 0; v < o->nVertices; v++)
        if (o->Vertices[v].Stok.x > 1.1f && o->Vertices[v].Stok.x < 2) {
            EXPECT_EQ(o->Vertices[v].Index[0], 1);
        }
    EXPECT_TRUE(Bound(n, 3, false));
    // A detached node is deleted without touching the vertices; a node with children stays.
    NewTempNode(n, vmake(5, 5, 5));
    EXPECT_EQ(DeleteNode(n, 0), 1);
    EXPECT_EQ(DeleteNode(n, 3), 0);
    EXPECT_EQ(TempNodeCount(n), 3);
    // A leaf's vertices go to its parent.
    EXPECT_EQ(DeleteNode(n, 2), 0);
    EXPECT_EQ(TempNodeCount(n), 2);
    EXPECT_TRUE(OneTree(n));
    EXPECT_TRUE(Bound(n, 2, false));
    // Subdivision of N -> C -> G -> H inserts two nodes.
    const int m = world(Cylinder(3));
    temp(m, {vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0), vmake(3, 0, 0)}, {-1, 0, 1, 2});
    EXPECT_TRUE(SUBDIVISEBONES(m));
    EXPECT_EQ(TempNodeCount(m), 6);
    EXPECT_TRUE(OneTree(m));
    EXPECT_NEAR(node(m, 4)->Pivot.x, 2.0f / 3, 1e-5f);
    EXPECT_NEAR(node(m, 1)->Pivot.x, 4.0f / 3, 1e-5f);
    // At the limit the subdivision is refused, nothing changed.
    for (int k = TempNodeCount(m); k < TEMP_NODES_MAX; k++) NewTempNode(m, vmake(9, 9, 9));
    messages.clear();
    EXPECT_FALSE(SUBDIVISEBONES(m));
    EXPECT_EQ(TempNodeCount(m), TEMP_NODES_MAX);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "There is nothing to do with your selection.");
    EXPECT_EQ(NewTempNode(m, vmake(0, 0, 0)), nullptr);
    // One node: every vertex i0 = 0, i1 = -1.
    const int k = world(Cylinder(1));
    temp(k, {vmake(0, 0, 0)}, {-1});
    APPROXBONES(k);
    for (int v = 0; v < Scene.WorldObjects[k]->nVertices; v++) {
        EXPECT_EQ(Scene.WorldObjects[k]->Vertices[v].Index[0], 0);
        EXPECT_EQ(Scene.WorldObjects[k]->Vertices[v].Index[1], 65535);
    }
}

// Bounds: at 1,024 temporary nodes New Pivot, the mirror and the Jacobi commands refuse with
// nothing changed; a separation of more than 256 nodes, a subtree bound to no face and a full world
// table refuse; Arm and Leg on a box whose half sizes tie stops.
TEST_F(Bones, LimitsRefuseWithNothingChanged)
{
    const int n = world(Cylinder(3, true));
    CObject3D* o = Scene.WorldObjects[n];
    for (int k = 0; k < TEMP_NODES_MAX; k++) ASSERT_TRUE(NewTempNode(n, vmake(0.002f * (float)k, 0, 0)));
    Scene.VertexSelection = 1;
    for (int v = 0; v < 3; v++) o->Vertices[v].tag2 = 1;
    SELECTED_TEMP_NODE = 5;
    std::vector<unsigned short> before;
    for (int v = 0; v < o->nVertices; v++) before.push_back(o->Vertices[v].Index[0]);
    for (unsigned code : {2305u, 14849u, 14850u, 16897u, 16898u, 17152u, 17408u}) {
        SCOPED_TRACE(code);
        messages.clear();
        command_wotree(code);
        EXPECT_EQ(TempNodeCount(n), TEMP_NODES_MAX);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "There is nothing to do with your selection.");
        for (int v = 0; v < o->nVertices; v++) ASSERT_EQ(o->Vertices[v].Index[0], before[(size_t)v]);
    }
    // 1,024 nodes in a chain: more than the separation's 256-entry table.
    for (int k = 1; k < TEMP_NODES_MAX; k++) node(n, k - 1)->Add(node(n, k));
    EXPECT_FALSE(SeparateTree(n, 3));
    EXPECT_EQ(TempNodeCount(n), TEMP_NODES_MAX);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    // A subtree bound to no vertex: no mesh for the new object.
    clear();
    const int m = world(Cylinder(6));
    temp(m, {vmake(0, 0, 0), vmake(1, 0, 0)}, {-1, 0});
    for (int v = 0; v < Scene.WorldObjects[m]->nVertices; v++) Scene.WorldObjects[m]->Vertices[v].Index[0] = 0;
    EXPECT_FALSE(SeparateTree(m, 1));
    EXPECT_EQ(TempNodeCount(m), 2);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    // A full world table.
    for (int v = 0; v < Scene.WorldObjects[m]->nVertices; v++)
        Scene.WorldObjects[m]->Vertices[v].Index[0] = Scene.WorldObjects[m]->Vertices[v].Stok.x > 4.5f ? 1 : 0;
    Scene.NbWorldObjects = SCENE_OBJECTS;
    EXPECT_FALSE(SeparateTree(m, 1));
    Scene.NbWorldObjects = 1;
    EXPECT_EQ(TempNodeCount(m), 2);
    EXPECT_TRUE(SeparateTree(m, 1));
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    // Arm and Leg on a cube: the largest half sizes tie.
    clear();
    CObject3D* cube = new CObject3D;
    cube->Cube(2, 2, 2);
    cube->Coo = cube->Rot = vmake(0, 0, 0);
    const int c = world(cube);
    messages.clear();
    command_wotree(17408);
    EXPECT_EQ(TempNodeCount(c), 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "There is nothing to do with your selection.");
}

// Separation: keys of two ancestors, the "SEPARATE" object, index 255, the whole mesh case;
// OBJAdjacent of two cubes.
TEST_F(Bones, Separation)
{
    const int n = world(Cylinder(3));
    CObject3D* o = Scene.WorldObjects[n];
    temp(n, {vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0), vmake(2.5f, 0, 0)}, {-1, 0, 1, 2});
    for (int k = 0; k < 4; k++) node(n, k)->KeyTranslation[7] = vmake((float)(k + 1), 0, 0);
    for (int v = 0; v < o->nVertices; v++) {
        const float x = o->Vertices[v].Stok.x;
        o->Vertices[v].Index[0] = x < 1 ? 0 : x < 2.6f ? 1 : 2;
        o->Vertices[v].Index[3] = v == 0 ? 255 : 0;
    }
    const int faces = o->nFaces;
    ASSERT_TRUE(SeparateTree(n, 2));
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    CObject3D* rest = Scene.WorldObjects[n];
    CObject3D* sep = Scene.WorldObjects[1];
    EXPECT_STREQ(sep->Name, "SEPARATE");
    EXPECT_EQ(rest->nFaces + sep->nFaces, faces);
    EXPECT_GT(rest->nFaces, 0);
    // Node 2 had ancestors 1 and 0: its key translation is 3 + 2 + 1.
    ASSERT_EQ(TempNodeCount(1), 2);
    EXPECT_EQ(node(1, 0)->KeyTranslation[7].x, 6);
    EXPECT_EQ(node(1, 0)->Father, nullptr);
    EXPECT_EQ(TempNodeCount(n), 2);
    EXPECT_TRUE(OneTree(n));
    EXPECT_TRUE(OneTree(1));
    bool kept255 = false;
    for (int v = 0; v < rest->nVertices; v++) kept255 = kept255 || rest->Vertices[v].Index[3] == 255;
    EXPECT_TRUE(kept255);
    // The root cannot be separated.
    messages.clear();
    EXPECT_FALSE(SeparateTree(n, 0));
    EXPECT_EQ(messages.back(), "Root node can not be separated.");
    // Out of range: refused, nothing changed.
    EXPECT_FALSE(SeparateTree(n, 9));
    EXPECT_EQ(TempNodeCount(n), 2);
    // Two cubes sharing a face.
    CObject3D a, b;
    a.Cube(2, 2, 2);
    b.Cube(2, 2, 2);
    a.Coo = vmake(0, 0, 0);
    b.Coo = vmake(2, 0, 0);
    a.Rot = b.Rot = vmake(0, 0, 0);
    EXPECT_TRUE(OBJAdjacent(&a, &b));
    EXPECT_NEAR(OBJAdjacentCorres.x, 1, 1e-5f);
    b.Coo = vmake(20, 0, 0);
    EXPECT_FALSE(OBJNear(&a, &b));
    EXPECT_EQ(OBJAdjacentCorres.x, 0);
    a.Free();
    b.Free();
}

// Nodal trees of props: cubes in contact linked depth first at their shared corners' mean, a
// near cube attached below a leaf only.
TEST_F(Bones, NodalTreesOfProps)
{
    const float xs[] = {0, 2, 4, 6.5f};
    objtmp records[4] = {};
    for (int k = 0; k < 4; k++) {
        CObject3D* o = new CObject3D;
        o->Cube(2, 2, 2);
        o->Coo = vmake(xs[k], 0, 0);
        o->Rot = vmake(0, 0, 0);
        records[k].object = world(o);
    }
    RecursNodalTreeVoid(0, records, 4);
    EXPECT_EQ(records[0].nchildren, 1);
    EXPECT_EQ(records[0].children[0], 1);
    EXPECT_EQ(records[1].nchildren, 1);
    EXPECT_EQ(records[1].children[0], 2);
    EXPECT_NEAR(records[2].position.x, 3, 1e-5f);
    EXPECT_EQ(records[3].visited, 0);
    while_near_tree_nodal = 0;
    RecursNodalTreeNearX(0, records, 4);
    EXPECT_EQ(while_near_tree_nodal, 1);
    EXPECT_EQ(records[2].nchildren, 1);
    EXPECT_EQ(records[2].children[0], 3);
    EXPECT_EQ(records[0].nchildren, 1);
}

// Transform buttons: steps, rotations with Shift, the mirror, radius 0.
TEST_F(Bones, TransformButtons)
{
    const int n = world(Cylinder());
    temp(n, {vmake(1, 2, 3)}, {-1});
    SELECTED_TEMP_NODE = 0;
    struct Step {
        unsigned code;
        int key;
        CVector delta;
    } steps[] = {{257, 0, {0.0125f, 0, 0}}, {515, 0, {0, 0, -0.0125f}}, {258, 32, {0, 0.25f, 0}}, {513, 335, {-1, 0, 0}}};
    for (const Step& s : steps) {
        const CVector p = node(n, 0)->Pivot;
        if (s.key) TabKeys[s.key] = 1;
        command_wotree(s.code);
        if (s.key) TabKeys[s.key] = 0;
        EXPECT_NEAR(node(n, 0)->Pivot.x - p.x, s.delta.x, 1e-6f) << s.code;
        EXPECT_NEAR(node(n, 0)->Pivot.y - p.y, s.delta.y, 1e-6f) << s.code;
        EXPECT_NEAR(node(n, 0)->Pivot.z - p.z, s.delta.z, 1e-6f) << s.code;
    }
    // Symetry /X appends a mirrored node with the count as id.
    node(n, 0)->Pivot = vmake(1, 2, 3);
    command_wotree(14849);
    ASSERT_EQ(TempNodeCount(n), 2);
    EXPECT_EQ(node(n, 1)->Pivot.x, -1);
    EXPECT_EQ(node(n, 1)->Id, 1);
    EXPECT_EQ(SELECTED_TEMP_NODE, 0);
    // Tree: RY- with Space and right Shift.
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Biped();
    Scene.WorldTrees[n] = t;
    SELECTED_PIVOT = 3;
    PREV_SELECTED_PIVOT = 5;
    TabKeys[32] = TabKeys[330] = 1;
    command_wotree(1282);
    TabKeys[32] = TabKeys[330] = 0;
    EXPECT_EQ(t->Node(3)->Euler.y, -10);
    EXPECT_EQ(t->Node(5)->Euler.y, 10);
    // Symetry on an object with a tree changes nothing.
    command_wotree(14849);
    EXPECT_EQ(TempNodeCount(n), 2);
    // The root's X+ adds radius x 0.005 to its translation; radius 0 gives 0.
    SELECTED_PIVOT = 0;
    const float r = Scene.WorldObjects[n]->CalculateRadius();
    command_wotree(257);
    EXPECT_NEAR(t->Node(0)->Translation.x, r * 0.005f, 1e-6f);
    CObject3D* o = Scene.WorldObjects[n];
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok = vmake(0, 0, 0);
    command_wotree(257);
    EXPECT_NEAR(t->Node(0)->Translation.x, r * 0.005f, 1e-6f);
}

// Presses of X+, Y- and Z+ on the end of a bent chain: its posed pivot moves along the axis until
// the chain from its first turning joint is stretched, bone lengths stay, a branch off the root
// stays.
TEST_F(Bones, InverseKinematicsAlongAnAxis)
{
    struct Case {
        unsigned code;
        int axis;
        float sign;
    } cases[] = {{257, 0, 1}, {514, 1, -1}, {259, 2, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        clear();
        const int n = world(Cylinder());
        CTree* t = new CTree;
        t->MakeEmpty();
        const CVector pivots[] = {{0, 0, 0}, {0, 1, 0}, {1, 1.5f, 0}, {2, 1, 0}, {-1, 0, 0}};
        const int parents[] = {-1, 0, 1, 2, 0};
        std::vector<CNode*> made;
        for (int i = 0; i < 5; i++) {
            CNode* p = parents[i] >= 0 ? made[(size_t)parents[i]] : nullptr;
            made.push_back(new CNode(p, i));
            made.back()->Pivot = pivots[i];
            made.back()->Father = p;
            if (p) p->Add(made.back());
        }
        t->Root = made[0];
        t->Palette = new CMatrix[5];
        t->Reference = new CMatrix[5];
        Scene.WorldTrees[n] = t;
        auto posed = [&](int id) {
            CMatrix I;
            I.Id();
            t->CalcMatrix(I, t->Root);
            return vmulPoint(made[(size_t)id]->Pivot, t->Palette[id]);
        };
        auto length = [&](int a, int b) { return vsub(posed(a), posed(b)).Norme(); };
        const float rest[] = {0, length(1, 0), length(2, 1), length(3, 2)};
        const float reach = rest[2] + rest[3];
        const CVector side = posed(4), joint = posed(1);
        SELECTED_PIVOT = 3;
        const CVector start = posed(3);
        float last = (&start.x)[k.axis] * k.sign;
        for (int press = 0; press < 400; press++) {
            command_wotree(k.code);
            const CVector p = posed(3);
            const float along = (&p.x)[k.axis] * k.sign;
            EXPECT_GE(along, last - 1e-4f) << press;
            last = along;
            for (int b = 1; b <= 3; b++) ASSERT_NEAR(length(b, b - 1), rest[b], 1e-4f) << press;
        }
        EXPECT_NEAR(vsub(posed(3), joint).Norme(), reach, 1e-3f);
        EXPECT_NEAR(vsub(posed(4), side).Norme(), 0, 1e-6f);
    }
}

// The translation buttons on random trees of 2 to 60 nodes made by Convert to Tree over random
// cylinders and over libcgal-demo's man and cow: each press on a node moves it along the axis until
// its chain is stretched, bones keep their lengths, the rest of the tree stays.
TEST_F(Bones, InverseKinematicsOverRandomTrees)
{
    std::mt19937 rng(2024);
    const unsigned codes[] = {257, 258, 259, 513, 514, 515};
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        clear();
        CObject3D* o = round < 8 ? Cylinder(2.0f + (float)(rng() % 5), round % 2 == 1) : cgalmesh::Load(round % 2 ? "man" : "cow");
        ASSERT_TRUE(o);
        const int n = world(o);
        const int N = 2 + (int)(rng() % 59);
        std::vector<CVector> pivots;
        std::vector<int> parents;
        std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
        for (int k = 0; k < N; k++) {
            const CVector p = o->Vertices[rng() % (unsigned)o->nVertices].Stok;
            pivots.push_back(vmake(p.x + jitter(rng), p.y + jitter(rng), p.z + jitter(rng)));
            parents.push_back(k ? (int)(rng() % (unsigned)k) : -1);
        }
        temp(n, pivots, parents);
        command_wotree(4096);
        ASSERT_TRUE(Scene.WorldTrees[n]);
        for (int pick = 0; pick < 3; pick++) {
            const int id = 1 + (int)(rng() % (unsigned)(N - 1));
            const unsigned code = codes[rng() % 6];
            SCOPED_TRACE(testing::Message() << "node " << id << " code " << code);
            EXPECT_TRUE(bonecheck::PressesStretchTheChain(id, code, 3000));
        }
    }
}

// Pivots and conversions: New Pivot at (1, 1, 0), Delete Pivot renumbering, the round trip.
TEST_F(Bones, PivotsAndConversions)
{
    const int n = world(Cylinder());
    CObject3D* o = Scene.WorldObjects[n];
    Scene.VertexSelection = 1;
    o->Vertices[0].Stok = vmake(0, 0, 0);
    o->Vertices[1].Stok = vmake(3, 0, 0);
    o->Vertices[2].Stok = vmake(0, 3, 0);
    for (int v = 0; v < 3; v++) o->Vertices[v].tag2 = 1;
    command_wotree(2305);
    ASSERT_EQ(TempNodeCount(n), 1);
    EXPECT_NEAR(node(n, 0)->Pivot.x, 1, 1e-6f);
    EXPECT_NEAR(node(n, 0)->Pivot.y, 1, 1e-6f);
    EXPECT_EQ(node(n, 0)->Id, 0);
    // Nothing selected: the message.
    for (int v = 0; v < 3; v++) o->Vertices[v].tag2 = 0;
    command_wotree(2305);
    EXPECT_EQ(messages.back(), "You must select faces or vertices to local position for new Pivot.");
    // Delete Pivot of node 2 under 0 with children 3 and 4.
    command_wotree(3584);
    temp(n, {vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0), vmake(3, 0, 0), vmake(4, 0, 0)}, {-1, 0, 0, 2, 2});
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Index[0] = (unsigned short)(v % 5);
    SELECTED_TEMP_NODE = 2;
    command_wotree(2560);
    ASSERT_EQ(TempNodeCount(n), 4);
    EXPECT_EQ(SELECTED_TEMP_NODE, -1);
    EXPECT_EQ(node(n, 0)->NbSons, 3);
    EXPECT_TRUE(OneTree(n));
    for (int v = 0; v < o->nVertices; v++) {
        const int was = v % 5;
        const int want = was == 2 ? 0 : was > 2 ? was - 1 : was;
        EXPECT_EQ(o->Vertices[v].Index[0], want);
    }
    // A parentless node's vertices go to index 0.
    NewTempNode(n, vmake(9, 0, 0));
    o->Vertices[0].Index[0] = 4;
    SELECTED_TEMP_NODE = 4;
    command_wotree(2560);
    EXPECT_EQ(o->Vertices[0].Index[0], 0);
    EXPECT_TRUE(Bound(n, 4, false));
    // The round trip through a tree: ids, pivots, names, keys.
    std::snprintf(node(n, 2)->Name, NODE_NAME, "elbow");
    node(n, 3)->KeyEuler[12] = vmake(1, 2, 3);
    node(n, 1)->Add(node(n, 0));  // linked both ways: only parent to child in the tree
    command_wotree(4096);
    ASSERT_TRUE(Scene.WorldTrees[n]);
    EXPECT_EQ(TempNodeCount(n), 0);
    CTree* t = Scene.WorldTrees[n];
    EXPECT_EQ(t->NbNodes(), 4);
    EXPECT_STREQ(t->Node(2)->Name, "elbow");
    EXPECT_EQ(t->Node(1)->NbSons, 0);
    std::vector<char> first((size_t)TreeStoredSize(t->NbNodes()));
    const int size = t->Store(first.data());
    SELECTED_PIVOT = 2;
    command_wotree(3840);
    EXPECT_FALSE(Scene.WorldTrees[n]);
    EXPECT_EQ(TempNodeCount(n), 4);
    EXPECT_EQ(SELECTED_TEMP_NODE, 2);
    EXPECT_EQ(node(n, 3)->KeyEuler[12].y, 2);
    command_wotree(4096);
    ASSERT_TRUE(Scene.WorldTrees[n]);
    std::vector<char> second((size_t)TreeStoredSize(Scene.WorldTrees[n]->NbNodes()));
    ASSERT_EQ(Scene.WorldTrees[n]->Store(second.data()), size);
    EXPECT_EQ(std::memcmp(first.data(), second.data(), (size_t)size), 0);
    // Convert to Tree on an object with a tree does nothing.
    temp(n, {vmake(0, 0, 0)}, {-1});
    command_wotree(4096);
    EXPECT_EQ(TempNodeCount(n), 1);
}

// Biped naming: basin, torso, neck and head, arms and legs by side; the other orientation
// exchanges the sides; a tree without branching nodes gets both messages and no names.
TEST_F(Bones, BipedNames)
{
    const int n = world(Cylinder());
    CObject3D* o = Scene.WorldObjects[n];
    for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Stok.y = v % 2 ? -1.4f : 1.6f;
    CTree* t = new CTree;
    t->MakeEmpty();
    struct Joint {
        int parent;
        CVector pivot;
        const char* left;
        const char* right;
    } joints[] = {
        {-1, {0, 0, 0}, "basin", "basin"},          {0, {0.3f, 0.5f, 0}, "L_hip", "R_hip"},
        {1, {0.3f, 1.0f, 0}, "L_knee", "R_knee"},   {2, {0.3f, 1.5f, 0}, "L_foot", "R_foot"},
        {0, {-0.3f, 0.5f, 0}, "R_hip", "L_hip"},    {4, {-0.3f, 1.0f, 0}, "R_knee", "L_knee"},
        {5, {-0.3f, 1.5f, 0}, "R_foot", "L_foot"},  {0, {0, -0.5f, 0}, "torso", "torso"},
        {7, {0, -1.0f, 0}, "neck", "neck"},         {8, {0, -1.3f, 0}, "head", "head"},
        {7, {0.3f, -0.9f, 0}, "L_shoulder", "R_shoulder"}, {10, {0.7f, -0.9f, 0}, "L_elbow", "R_elbow"},
        {11, {1.1f, -0.9f, 0}, "L_hand", "R_hand"}, {7, {-0.3f, -0.9f, 0}, "R_shoulder", "L_shoulder"},
        {13, {-0.7f, -0.9f, 0}, "R_elbow", "L_elbow"}, {14, {-1.1f, -0.9f, 0}, "R_hand", "L_hand"},
    };
    const int N = (int)(sizeof joints / sizeof joints[0]);
    std::vector<CNode*> made;
    for (int k = 0; k < N; k++) {
        CNode* p = joints[k].parent >= 0 ? made[(size_t)joints[k].parent] : nullptr;
        made.push_back(new CNode(p, k));
        made.back()->Pivot = joints[k].pivot;
        made.back()->Father = p;
        if (p) p->Add(made.back());
    }
    t->Root = made[0];
    Scene.WorldTrees[n] = t;
    command_wotree(32001);
    for (int k = 0; k < N; k++) EXPECT_STREQ(made[(size_t)k]->Name, joints[k].left) << k;
    command_wotree(32002);
    for (int k = 0; k < N; k++) EXPECT_STREQ(made[(size_t)k]->Name, joints[k].right) << k;
    command_wotree(32003);
    EXPECT_STREQ(made[5]->Name, "node5");
    // A chain: no candidate.
    DeleteSceneTree(Scene.WorldTrees[n]);
    t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    CNode* c = new CNode(t->Root, 1);
    t->Root->Add(c);
    c->Father = t->Root;
    Scene.WorldTrees[n] = t;
    messages.clear();
    command_wotree(32001);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Can not find 'torso', check Tree Object RXYZ and Apply.");
    EXPECT_EQ(messages[1], "Can not find 'basin', check Tree Object RXYZ and Apply.");
    EXPECT_STREQ(c->Name, "node1");
}

// Clean-up: the weight optimisation, Base Under, clean secondary weights.
TEST_F(Bones, CleanUp)
{
    const int n = world(Cylinder());
    CObject3D* o = Scene.WorldObjects[n];
    temp(n, {vmake(0, 5, 0)}, {-1});
    for (int v = 0; v < o->nVertices; v++) {
        CVertex& x = o->Vertices[v];
        const float w[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        for (int j = 0; j < 4; j++) x.Weights[j] = w[j], x.Index[j] = (unsigned short)(j + 1);
    }
    command_wotree(32512);
    EXPECT_EQ(o->Vertices[0].Index[0], 4);
    EXPECT_EQ(o->Vertices[0].Index[1], 3);
    EXPECT_EQ(o->Vertices[0].Index[2], 0);
    EXPECT_NEAR(o->Vertices[0].Weights[0], 0.4f, 1e-6f);
    EXPECT_NEAR(o->Vertices[0].Weights[1], 0.6f, 1e-6f);
    EXPECT_EQ(o->Vertices[0].Weights[2], 0);
    command_wotree(12032);
    EXPECT_EQ(o->Vertices[0].Index[1], 4);
    EXPECT_EQ(o->Vertices[0].Weights[0], 1);
    // Base Under with a single node: the object's axis at world y -100000.
    SELECTED_TEMP_NODE = 0;
    command_wotree(34050);
    EXPECT_NEAR(node(n, 0)->Pivot.y, -100000, 1);
    EXPECT_NEAR(node(n, 0)->Pivot.x, 0, 1e-3f);
}

// The automatic pivots on a bent cylinder: the new chain hangs under the selected node, ids
// follow the count, every vertex names a node.
TEST_F(Bones, AutomaticPivots)
{
    for (unsigned code : {16897u, 16898u, 17152u, 17408u}) {
        SCOPED_TRACE(code);
        clear();
        const int n = world(Cylinder(3, true));
        temp(n, {vmake(-1, 0, 0), vmake(0, 0, 0)}, {-1, 0});
        SELECTED_TEMP_NODE = 1;
        command_wotree(code);
        const int made = code == 16897 ? 2 : code == 17152 ? 4 : 3;
        ASSERT_EQ(TempNodeCount(n), 2 + made);
        EXPECT_EQ(node(n, 1)->IndexNode(node(n, 2)), 0);
        EXPECT_TRUE(OneTree(n));
        EXPECT_TRUE(Bound(n, 2 + made, true));
    }
    // Delete Pivot's Sons gives the vertices of every node below to it.
    const int n = Scene.CurrentWorldObject;
    SELECTED_TEMP_NODE = 1;
    command_wotree(17664);
    EXPECT_EQ(TempNodeCount(n), 2);
    EXPECT_TRUE(Bound(n, 2, true));
    EXPECT_TRUE(OneTree(n));
}

// Random trees on random meshes: every surgery, reduction, separation and conversion leaves one
// tree and bound vertices.
TEST_F(Bones, RandomSequencesKeepOneTree)
{
    std::mt19937 rng(1234);
    const unsigned ops[] = {2560, 14081, 14082, 14337, 14338, 14592, 34049, 17664, 4096, 3840, 32512, 12032, 37121, 23040};
    for (int round = 0; round < 12; round++) {
        clear();
        const int n = world(Cylinder(3, round % 2 == 1));
        CObject3D* o = Scene.WorldObjects[n];
        const int N = 2 + (int)(rng() % 59);
        std::vector<CVector> pivots;
        std::vector<int> parents;
        for (int k = 0; k < N; k++) {
            pivots.push_back(vmake(3.0f * (float)(rng() % 1000) / 1000, 0.3f * ((float)(rng() % 1000) / 500 - 1), 0));
            parents.push_back(k ? (int)(rng() % (unsigned)k) : -1);
        }
        temp(n, pivots, parents);
        APPROXBONES(n);
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].Weights[0] = 1, o->Vertices[v].Weights[1] = 0;
        for (int step = 0; step < 10; step++) {
            Scene.CurrentWorldObject = (int)(rng() % (unsigned)Scene.NbWorldObjects);
            const int c = Scene.CurrentWorldObject;
            SELECTED_TEMP_NODE = TempNodeCount(c) ? (int)(rng() % (unsigned)TempNodeCount(c)) : -1;
            const unsigned code = ops[rng() % (sizeof ops / sizeof ops[0])];
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step << " code " << code);
            command_wotree(code);
            for (int i = 0; i < Scene.NbWorldObjects; i++) {
                EXPECT_TRUE(OneTree(i));
                const int nodes = Scene.WorldTrees[i] ? Scene.WorldTrees[i]->NbNodes() : TempNodeCount(i);
                if (nodes) {
                    EXPECT_TRUE(Bound(i, nodes, false));
                }
            }
        }
    }
}

// Undo after an object snapshot gives the mesh record and the stored tree back exactly.
TEST_F(Bones, UndoGivesTheObjectBack)
{
    InitUndo();
    for (unsigned code : {4096u, 37121u, 37122u, 14082u, 14081u, 14337u, 14592u, 32512u, 12032u, 34049u, 17664u, 16897u,
                          17408u, 37376u, 23040u, 2560u, 3840u, 36865u, 44032u, 4608u}) {
        SCOPED_TRACE(code);
        clear();
        const int n = world(Cylinder(3, true));
        temp(n, {vmake(0, 0, 0), vmake(1, 0, 0), vmake(2, 0, 0)}, {-1, 0, 1});
        APPROXBONES(n);
        SELECTED_TEMP_NODE = 1;
        if (code == 3840 || code == 36865 || code == 44032) command_wotree(4096);
        CObject3D* o = Scene.WorldObjects[n];
        std::vector<CVertex> vertices(o->Vertices, o->Vertices + o->nVertices);
        std::vector<char> treeBytes;
        if (Scene.WorldTrees[n]) {
            treeBytes.resize((size_t)TreeStoredSize(Scene.WorldTrees[n]->NbNodes()));
            treeBytes.resize((size_t)Scene.WorldTrees[n]->Store(treeBytes.data()));
        }
        backup_undo_editor(249, 0);
        command_wotree(code);
        execute_undo();
        CObject3D* back = Scene.WorldObjects[n];
        ASSERT_EQ(back->nVertices, (int)vertices.size());
        for (int v = 0; v < back->nVertices; v++) {
            EXPECT_EQ(std::memcmp(&back->Vertices[v].Stok, &vertices[(size_t)v].Stok, sizeof(CVector)), 0);
            EXPECT_EQ(std::memcmp(back->Vertices[v].Index, vertices[(size_t)v].Index, sizeof vertices[0].Index), 0);
            EXPECT_EQ(std::memcmp(back->Vertices[v].Weights, vertices[(size_t)v].Weights, sizeof vertices[0].Weights), 0);
        }
        if (treeBytes.empty()) {
            EXPECT_FALSE(Scene.WorldTrees[n]);
        } else {
            ASSERT_TRUE(Scene.WorldTrees[n]);
            std::vector<char> now((size_t)TreeStoredSize(Scene.WorldTrees[n]->NbNodes()));
            ASSERT_EQ((size_t)Scene.WorldTrees[n]->Store(now.data()), treeBytes.size());
            EXPECT_EQ(std::memcmp(now.data(), treeBytes.data(), treeBytes.size()), 0);
        }
    }
    FreeUndo();
}

// Real meshes: nearest-node attribution and smoothing of man and cow keep every vertex bound.
TEST_F(Bones, RealMeshes)
{
    for (const char* name : {"man", "cow"}) {
        SCOPED_TRACE(name);
        clear();
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_TRUE(o);
        const int n = world(o);
        std::mt19937 rng(7);
        const int N = 12;
        std::vector<CVector> pivots;
        std::vector<int> parents;
        for (int k = 0; k < N; k++) {
            pivots.push_back(o->Vertices[rng() % (unsigned)o->nVertices].Stok);
            parents.push_back(k ? (int)(rng() % (unsigned)k) : -1);
        }
        temp(n, pivots, parents);
        command_wotree(14082);
        EXPECT_TRUE(Bound(n, N, true));
        command_wotree(37121);
        o = Scene.WorldObjects[n];
        EXPECT_TRUE(Bound(n, N, false));
        command_wotree(4096);
        ASSERT_TRUE(Scene.WorldTrees[n]);
        EXPECT_EQ(Scene.WorldTrees[n]->NbNodes(), N);
        command_wotree(3840);
        EXPECT_TRUE(OneTree(n));
    }
}

}  // namespace
