// Tree props of "Bones and Props": an object hung from the previous object's selected node (its
// own one-node tree, or its tree moved with it), and an object given a copy of the previous
// object's skeleton with the skinning of the nearest skeleton vertices; the tree's placement, and
// the refusals that leave everything as it was.
#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "editor/bones.h"
#include "editor/editmodes.h"
#include "editor/tests/bonekeyscheck.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using bonekeyscheck::MakeTree;

// An object of the given vertices, normals along +x unless given, at a placement.
CObject3D* Points(const std::vector<CVector>& p, CVector coo, CVector rot, CVector normal = vmake(1, 0, 0))
{
    CObject3D* o = new CObject3D;
    o->Init((int)p.size(), 0);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * p.size());
    for (size_t i = 0; i < p.size(); i++) {
        o->Vertices[i].Stok = p[i];
        o->Vertices[i].Norm = normal;
        o->Vertices[i].Index[0] = 9;
        o->Vertices[i].Weights[0] = 0.25f;
    }
    o->Coo = coo;
    o->Rot = rot;
    return o;
}

std::vector<CVector> worldOf(CObject3D* o)
{
    o->Calculate();
    std::vector<CVector> w;
    for (int i = 0; i < o->nVertices; i++) w.push_back(o->Vertices[i].Calc);
    return w;
}

void expectNear(CVector a, CVector b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class TreeProps : public bonekeyscheck::BoneKeys {
protected:
    // The skeleton object (0, made previous) and the prop (1, made current).
    void pair(CObject3D* skeleton, CTree* t, CObject3D* prop, CTree* own = nullptr)
    {
        ZOR& z = Scene;
        z.WorldObjects[0] = skeleton;
        z.WorldTrees[0] = t;
        z.WorldObjects[1] = prop;
        z.WorldTrees[1] = own;
        z.NbWorldObjects = 2;
        z.PreviousWorldObject = 0;
        z.CurrentWorldObject = 1;
    }
    // Node i at (0, -2 i, 0), named "b<i>", a chain.
    CTree* chain(int n)
    {
        std::vector<int> parents;
        std::vector<std::string> names;
        std::vector<CVector> pivots;
        for (int i = 0; i < n; i++) {
            parents.push_back(i - 1);
            names.push_back("b" + std::to_string(i));
            pivots.push_back(vmake(0, -2.0f * (float)i, 0));
        }
        return MakeTree(parents, names, pivots);
    }
};

TEST_F(TreeProps, RefusalsChangeNothing)
{
    struct Case {
        int code;
        int selection, added, previous, pivot;
        bool skeletonTree, propTree;
        const char* message;  // null: none
    } cases[] = {
        {38913, 1, 0, 0, 1, true, false, "This applies to bones tree."},
        {38913, 0, 0, 1, 1, true, false, "This affect a world object with a bones tree."},
        {38913, 0, 0, 0, 1, false, false, "This applies to bones tree with world object."},
        {38913, 0, 0, 0, -1, true, false, "No node in selection with bones tree."},
        {38913, 0, 0, 0, 7, true, false, nullptr},  // no node of that id
        {38915, 0, 1, 0, 1, true, false, "This applies to bones tree."},
        {38915, 0, 0, 1, 1, true, false, nullptr},
        {38915, 0, 0, 0, 1, true, true, "This applies to bones tree with basic world object."},
        {38914, 0, 0, 0, 1, false, false, "This applies to bones tree with basic world object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        bonekeyscheck::ClearBones();
        CTree* own = c.propTree ? chain(2) : nullptr;
        pair(Points({vmake(0, 0, 0)}, vmake(1, 2, 3), vmake(0, 0, 0)), c.skeletonTree ? chain(3) : nullptr,
             Points({vmake(5, 0, 0)}, vmake(4, 0, 0), vmake(0, 30, 0)), own);
        Scene.PreviousWorldObject = c.previous;
        PREV_SELECTED_PIVOT = c.pivot;
        TOGGLE_SELECTION = c.selection;
        TOGGLE_ADDED = c.added;
        command_wotree_misc((unsigned)c.code);
        TOGGLE_SELECTION = TOGGLE_ADDED = 0;
        if (c.message) {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0], c.message);
        } else {
            EXPECT_TRUE(messages().empty());
        }
        const CObject3D* p = Scene.WorldObjects[1];
        EXPECT_EQ(p->Coo.x, 4.0f);
        EXPECT_EQ(p->Rot.y, 30.0f);
        EXPECT_EQ(p->Vertices[0].Stok.x, 5.0f);
        EXPECT_EQ(p->Vertices[0].Index[0], 9);
        EXPECT_EQ(Scene.WorldTrees[1], own);
    }
}

// The prop's vertices stay where they were in the world, now about the node's pivot as placed by
// the skeleton object; a new one-node tree placed there binds every vertex to its root.
TEST_F(TreeProps, CreateTreePropHangsFromTheNode)
{
    CObject3D* skeleton = Points({vmake(0, 0, 0)}, vmake(10, 0, 0), vmake(0, 90, 0));
    pair(skeleton, chain(3), Points({vmake(1, 0, 0), vmake(0, 3, 0), vmake(0, 0, -2)}, vmake(2, 1, 0), vmake(0, 0, 45)));
    const std::vector<CVector> before = worldOf(Scene.WorldObjects[1]);
    PREV_SELECTED_PIVOT = 2;
    command_wotree_misc(38913);
    EXPECT_TRUE(messages().empty());
    CMatrix W;
    W.Id();
    W.RotationDegre(0, 90, 0);
    W.Translation(10, 0, 0);
    const CVector P = vmulPoint(vmake(0, -4, 0), W);
    CObject3D* o = Scene.WorldObjects[1];
    expectNear(o->Coo, P, "position");
    expectNear(o->Rot, vmake(0, 0, 0), "rotation");
    const std::vector<CVector> after = worldOf(o);
    for (size_t i = 0; i < before.size(); i++) expectNear(after[i], before[i], "vertex");
    for (int v = 0; v < o->nVertices; v++) {
        EXPECT_EQ(o->Vertices[v].Index[0], 0);
        EXPECT_EQ(o->Vertices[v].Weights[0], 1.0f);
        EXPECT_EQ(o->Vertices[v].Weights[1], 0.0f);
    }
    CTree* t = Scene.WorldTrees[1];
    ASSERT_TRUE(t && t->Root);
    EXPECT_EQ(t->NbNodes(), 1);
    EXPECT_EQ(t->Skinned, 1);
    expectNear(t->Position, P, "placement");
    expectNear(t->Shift, vmake(0, 0, 0), "placement turn");
    expectNear(t->Root->Pivot, vmake(0, 0, 0), "root");
    EXPECT_EQ(t->Root->KeyScale[1023].y, 1.0f);
}

// An own tree follows the re-expressed vertices: every pivot keeps its place among them.
TEST_F(TreeProps, CreateTreePropMovesAnOwnTree)
{
    CTree* own = chain(2);
    pair(Points({vmake(0, 0, 0)}, vmake(0, 0, 0), vmake(0, 0, 0)), chain(2),
         Points({vmake(0, 0, 0), vmake(0, -2, 0)}, vmake(6, 0, 0), vmake(0, 0, 0)), own);
    PREV_SELECTED_PIVOT = 1;
    command_wotree_misc(38913);
    CObject3D* o = Scene.WorldObjects[1];
    ASSERT_EQ(Scene.WorldTrees[1], own);
    expectNear(o->Coo, vmake(0, -2, 0), "position");
    for (int i = 0; i < 2; i++) expectNear(own->Node(i)->Pivot, o->Vertices[i].Stok, "pivot on its vertex");
    expectNear(o->Vertices[0].Stok, vmake(6, 2, 0), "vertex");
    EXPECT_EQ(own->Skinned, 1);
    expectNear(own->Position, vmake(0, -2, 0), "placement");
}

// "Placed": a copy of every node, names and keys; each vertex skinned like the nearest skeleton
// vertex in the skeleton's frame, node 0 beyond about 316 units; the prop stands in the
// skeleton's placement with its vertices where they were.
TEST_F(TreeProps, PlacedCopiesTheSkeletonAndTheSkinning)
{
    CTree* t = chain(4);
    for (int k = 0; k < NODE_KEYS; k++) t->Node(3)->KeyEuler[k] = vmake((float)k, 0, 0);
    CObject3D* skeleton = Points({vmake(0, 0, 0), vmake(0, -2, 0), vmake(0, -4, 0), vmake(0, -6, 0)}, vmake(3, 0, 0),
                                 vmake(0, 90, 0));
    for (int v = 0; v < 4; v++) {
        skeleton->Vertices[v].Index[0] = (unsigned short)v;
        skeleton->Vertices[v].Index[1] = (unsigned short)(3 - v);
        skeleton->Vertices[v].Weights[0] = 0.75f;
        skeleton->Vertices[v].Weights[1] = 0.25f;
    }
    // World: the skeleton's vertex 2 stands at (3, -4, 0); the prop's vertex 0 just beside it.
    pair(skeleton, t, Points({vmake(0.1f, -4.2f, 0), vmake(500, 0, 0)}, vmake(3, 0, 0), vmake(0, 0, 0)));
    const std::vector<CVector> before = worldOf(Scene.WorldObjects[1]);
    command_wotree_misc(38915);
    EXPECT_TRUE(messages().empty());
    CObject3D* o = Scene.WorldObjects[1];
    CTree* c = Scene.WorldTrees[1];
    ASSERT_TRUE(c && c != t);
    ASSERT_EQ(c->NbNodes(), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(c->Node(i)->Name, t->Node(i)->Name);
        EXPECT_NE(c->Node(i), t->Node(i));
    }
    EXPECT_EQ(c->Root->Id, 0);
    EXPECT_EQ(c->Node(3)->Father, c->Node(2));
    EXPECT_EQ(c->Node(3)->KeyEuler[700].x, 700.0f);
    EXPECT_EQ(c->Skinned, 1);
    expectNear(c->Position, vmake(3, 0, 0), "placement");
    expectNear(o->Coo, vmake(3, 0, 0), "position");
    expectNear(o->Rot, vmake(0, 90, 0), "rotation");
    const std::vector<CVector> after = worldOf(o);
    for (size_t i = 0; i < before.size(); i++) expectNear(after[i], before[i], "vertex");
    EXPECT_EQ(o->Vertices[0].Index[0], 2);
    EXPECT_EQ(o->Vertices[0].Index[1], 1);
    EXPECT_EQ(o->Vertices[0].Weights[0], 0.75f);
    EXPECT_EQ(o->Vertices[1].Index[0], 0);  // farther than the search reaches
    EXPECT_EQ(o->Vertices[1].Weights[0], 1.0f);
}

// With the normal test (kind 0) a skeleton vertex counts only behind the prop vertex, against its
// normal, as the scripts' prop bindings take it: a body under a piece of armour; held Shift keeps
// every binding; a skeleton past the copy's table is refused.
TEST_F(TreeProps, PlacedNormalTestShiftAndLimit)
{
    struct Case {
        unsigned code;
        CVector normal;
        bool shift;
        int index;
    } cases[] = {
        {38914, vmake(1, 0, 0), false, 1},   // vertex 0 (at x 0) lies behind
        {38914, vmake(-1, 0, 0), false, 2},  // only vertex 1 (at x 1, the farther) lies behind
        {38914, vmake(0, 1, 0), false, 0},   // both level with it: neither counts, node 0
        {38915, vmake(-1, 0, 0), false, 1},  // no test: the nearest
        {38915, vmake(1, 0, 0), true, 9},    // Shift: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        bonekeyscheck::ClearBones();
        CObject3D* skeleton = Points({vmake(0, 0, 0), vmake(1, 0, 0)}, vmake(0, 0, 0), vmake(0, 0, 0));
        skeleton->Vertices[0].Index[0] = 1;
        skeleton->Vertices[1].Index[0] = 2;
        pair(skeleton, chain(3), Points({vmake(0.4f, 0, 0)}, vmake(0, 0, 0), vmake(0, 0, 0), c.normal));
        TabKeys[329] = c.shift ? 1 : 0;
        command_wotree_misc(c.code);
        ASSERT_TRUE(Scene.WorldTrees[1]);
        EXPECT_EQ(Scene.WorldObjects[1]->Vertices[0].Index[0], c.index);
    }
    TabKeys[329] = 0;
    bonekeyscheck::ClearBones();
    std::vector<int> parents;
    for (int i = 0; i < 1025; i++) parents.push_back(i - 1);
    pair(Points({vmake(0, 0, 0)}, vmake(0, 0, 0), vmake(0, 0, 0)), MakeTree(parents),
         Points({vmake(2, 0, 0)}, vmake(1, 0, 0), vmake(0, 0, 0)));
    command_wotree_misc(38915);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "There is nothing to do with your selection.");
    EXPECT_FALSE(Scene.WorldTrees[1]);
    EXPECT_EQ(Scene.WorldObjects[1]->Vertices[0].Stok.x, 2.0f);
}

}  // namespace
