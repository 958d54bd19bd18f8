// Deformables, link texts and link joints of the scripts' physics, run in process on the edited
// scene: a room (world object 0, a cube of half size 8, faces inward: its floor's top at y = 8)
// and world objects carrying small bone trees made here (strips, a node with two parents, ids 0,
// 1 and 5). Scripts print nothing: they leave their figures in the float array `out`, which the
// tests read; the worlds themselves are looked at before the run's stop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "animation/bones/tree.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/deformables.h"
#include "scriptlib/physics_deformables.h"
#include "scriptlib/physics_env.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_threads.h"

namespace {

CObject3D* cube(float half, bool inward) {
    CObject3D* o = new CObject3D;
    o->Cube(2 * half, 2 * half, 2 * half);
    if (inward) {
        CObject3D* r = o->Inverse2();
        o->Free();
        delete o;
        o = r;
    }
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

// A tree of nodes with the given pivots; parent[i] is node i's parent (-1 for the root, node 0);
// ids[i] the id of node i (i when empty). The palette holds one entry per id up to the highest.
CTree* tree(const std::vector<CVector>& pivots, const std::vector<int>& parent, std::vector<int> ids = {}) {
    if (ids.empty())
        for (size_t i = 0; i < pivots.size(); i++) ids.push_back((int)i);
    CTree* t = new CTree;
    t->MakeEmpty();
    std::vector<CNode*> nodes;
    int top = 0;
    for (size_t i = 0; i < pivots.size(); i++) {
        CNode* n = new CNode(parent[i] >= 0 ? nodes[(size_t)parent[i]] : nullptr, ids[i]);
        n->Pivot = pivots[i];
        if (parent[i] >= 0) nodes[(size_t)parent[i]]->Add(n);
        else t->Root = n;
        nodes.push_back(n);
        if (ids[i] > top) top = ids[i];
    }
    t->Palette = new CMatrix[(size_t)top + 1];
    t->Reference = new CMatrix[(size_t)top + 1];
    for (int i = 0; i <= top; i++) {
        t->Palette[i].Id();
        t->Reference[i].Id();
    }
    return t;
}

// A strip of n nodes from (0, -4, 0), each 1 along x and 0.5 down from the last.
CTree* strip(int n) {
    std::vector<CVector> p;
    std::vector<int> parent;
    for (int i = 0; i < n; i++) {
        p.push_back(vmake((float)i, -4.0f + 0.5f * (float)i, 0));
        parent.push_back(i - 1);
    }
    return tree(p, parent);
}

struct Deformables : ::testing::Test {
    void SetUp() override {
        InitTranslate();
        ActualScene = &Scene;
        Scene.WorldObjects[0] = cube(8, true);
        Scene.NbWorldObjects = 1;
    }
    // World object number of a new object (a small cube) carrying tree t.
    int boned(CTree* t) {
        const int i = Scene.NbWorldObjects++;
        Scene.WorldObjects[i] = cube(0.5f, false);
        Scene.WorldTrees[i] = t;
        return i;
    }
    void TearDown() override {
        for (int i = 0; i < Scene.NbAddedObjects; i++) DeleteSceneMesh(Scene.AddedObjects[i]);
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            DeleteSceneMesh(Scene.WorldObjects[i]);
            DeleteSceneTree(Scene.WorldTrees[i]);
        }
        for (int i = 0; i < PHYSIC_ENVIRONMENTS; i++) DeleteSceneMesh(Scene.PhysicEnvObjectsVoid[i]);
        Scene.NbAddedObjects = Scene.NbWorldObjects = 0;
        Scene.resetClones();
        ClearScriptRuntimeError();
        REAL_LINK_DEFORM = 1;
        LINK_RELAX = 0;
    }
    // Runs the script's OPEN and `frames` LOOPs the way a run does (with the frame's mapping of
    // the linked trees), lets `look` see the scene before CLOSE and the stop, and returns the
    // float array `out`. The run's pending error, if any, in *error.
    std::vector<float> run(const std::string& source, int frames, int outs, std::function<void()> look = nullptr,
                           std::string* error = nullptr) {
        Program p;
        std::vector<std::string> m = CompileSceneScript(&p, source);
        EXPECT_TRUE(m.empty()) << (m.empty() ? "" : m[0]);
        p.ReInit();
        INITTHREADSZOR();
        ScriptPhysicsStart(Scene);
        if (p.openFunction) p.openFunction->intExecute(nullptr, nullptr);
        for (int n = 0; n < frames && !SCRIPT_RUNTIME_ERROR.load() && p.loopFunction; n++) {
            p.loopFunction->floatExecute(nullptr, nullptr);
            for (int i = 0; i < Scene.NbWorldObjects; i++)
                if (Scene.WorldTrees[i] && Scene.WorldTrees[i]->DeformableBase >= 0) MappingWOTree(i);
        }
        if (look) look();
        if (error) *error = SCRIPT_RUNTIME_ERROR.load() ? SCRIPT_RUNTIME_ERROR.load() : "";
        else EXPECT_EQ(SCRIPT_RUNTIME_ERROR.load(), nullptr) << SCRIPT_RUNTIME_ERROR.load();
        ClearScriptRuntimeError();
        if (p.closeFunction) p.closeFunction->floatExecute(nullptr, nullptr);
        KILLTHREADSZOR();
        ScriptPhysicsStop(Scene);
        function_in_execution = nullptr;
        std::vector<float> out;
        const int g = p.FindGlobal("out");
        for (int k = 0; g >= 0 && k < outs; k++) out.push_back(p.globals[g].floatData[k]);
        p.Release();
        return out;
    }
    static std::string script(const std::string& open, const std::string& loop = "") {
        return "float out[64];\nvector p;\nvector q;\nint i;\nint d;\nvoid OPEN()\n{\n" + open + "\n}\nvoid LOOP()\n{\n" +
               loop + "\n}\nvoid CLOSE()\n{\n}\n";
    }
};

// Where a joint record holds its first body and where it holds the second (or its world point).
void anchors(const CPhysicJoint* r, CVector* a, CVector* b) {
    *a = vadd(r->Obj1->Position, vmulPoint(r->Anchor1, r->Obj1->Orientation));
    *b = r->TwoBodies() ? vadd(r->Obj2->Position, vmulPoint(r->Anchor2, r->Obj2->Orientation)) : r->Point;
}

float dist(const CVector& a, const CVector& b) { return vsub(a, b).Norme(); }

}  // namespace

// Conversion: the table's figures, a second conversion, the sphere size from the bone lengths and
// the refusals that change nothing.
TEST_F(Deformables, ConversionFiguresAndRefusals) {
    // Bones of lengths 1 and 3: spheres of radius 0.7 x (0.3 x 3 + 0.7 x 1) x 0.5 = 0.56.
    const int three = boned(tree({vmake(0, -4, 0), vmake(0, -3, 0), vmake(0, 0, 0)}, {-1, 0, 1}));
    const int two = boned(tree({vmake(2, -4, 0), vmake(2, -3, 0)}, {-1, 0}));
    const int bare = boned(nullptr);
    float radius = 0;
    const std::vector<float> out = run(
        script("resetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\n"
               "out[0] = setWOtoDeformable(5, " + std::to_string(two) + ");\n"  // no world at 5
               "out[1] = setWOtoDeformable(0, " + std::to_string(bare) + ");\n"  // no tree
               "out[2] = numberDeformable();\n"
               "out[3] = setWOtoDeformable(0, " + std::to_string(three) + ");\n"
               "out[4] = setWOtoDeformable(0, " + std::to_string(two) + ");\n"
               "out[5] = setWOtoDeformable(0, " + std::to_string(two) + ");\n"  // converted already: 0
               "out[6] = numberDeformable();\n"
               "out[7] = getNbAddedDeformable(1);\n"
               "out[8] = getEndJointDeformable(1) - getStartJointDeformable(1);\n"
               "out[9] = getAddedDeformable(1);\nout[10] = getStartJointAddedDeformable(1);\n"
               "out[11] = getEndJointAddedDeformable(1);\n"
               "out[12] = getAddedDeformable(2);\nout[13] = getNbAddedDeformable(2);\n"
               "out[14] = getStartJointDeformable(2);\nout[15] = getEndJointDeformable(-1);\n"
               "out[16] = isStaticDeformable(2);\nout[17] = isStaticDeformableParam(0, 4.0);\n"
               "out[18] = getEndJointDeformable(0);\nout[19] = getNbTreeBones(" + std::to_string(three) + ");\n"
               "out[20] = getNbTreeBones(" + std::to_string(bare) + ");\n"),
        0, 21, [&] {
            CObject3D* s = Scene.AddedObjects[0];
            radius = s->CalculateRadius();
            EXPECT_EQ(Scene.NbAddedObjects, 5);
            EXPECT_EQ(Scene.AddedVisible[0], 0);
            EXPECT_EQ(Scene.WODeformable[two], 1);
            EXPECT_EQ(Scene.WorldTrees[two]->DeformableBase, 3);
        });
    ASSERT_EQ(out.size(), 21u);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 1.0f);
    EXPECT_EQ(out[5], 0.0f);
    EXPECT_EQ(out[6], 2.0f);
    EXPECT_EQ(out[7], 2.0f);
    EXPECT_EQ(out[8], 1.0f);
    EXPECT_EQ(out[9], 3.0f);
    EXPECT_EQ(out[10], 3.0f);
    EXPECT_EQ(out[11], 5.0f);
    for (int k = 12; k <= 15; k++) EXPECT_EQ(out[k], -1.0f) << k;  // numbers at the count and below 0
    EXPECT_EQ(out[16], 0.0f);
    EXPECT_EQ(out[17], 1.0f);  // nothing moved yet
    EXPECT_EQ(out[18], 1.0f);  // one chain (of two joints)
    EXPECT_EQ(out[19], 3.0f);
    EXPECT_EQ(out[20], 0.0f);
    EXPECT_NEAR(radius, 0.56f, 1e-3f);
    // The stop took the spheres out of the scene and unlinked the trees.
    EXPECT_EQ(Scene.NbAddedObjects, 0);
    EXPECT_EQ(Scene.DeformableCount, 0);
    EXPECT_EQ(Scene.WorldTrees[two]->DeformableBase, -1);
}

// A strip of five nodes pinned at the top swings down under gravity and hangs: every joint's two
// anchors meet, no body holds a NaN, and the mapped palette puts each bone point on its sphere.
TEST_F(Deformables, PinnedStripHangsAndTheSkinFollows) {
    const int wo = boned(strip(5));
    float before = 0;
    run(script("resetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\n"
               "d = setWOtoDeformableFixedUp(0, " + std::to_string(wo) + ");\n",
               "calculateEnvPhysic(0, 1.0);\n"),
        300, 0, [&] {
            CPhysic* w = Scene.EnvPhysic[0];
            ASSERT_NE(w, nullptr);
            ASSERT_GT(w->nJoints, 0);
            int records = 0;
            for (int j = 0; j < w->nJoints; j++)
                for (CPhysicJoint* r = w->Joints[j]; r; r = r->Next, records++) {
                    CVector a, b;
                    anchors(r, &a, &b);
                    EXPECT_LT(dist(a, b), 0.01f) << "joint " << j;
                }
            EXPECT_EQ(records, 4);
            CTree* t = Scene.WorldTrees[wo];
            for (int i = 0; i < 5; i++) {
                const CPhysicObject* B = Scene.AddedPhysicBodies[i];
                ASSERT_NE(B, nullptr);
                EXPECT_TRUE(std::isfinite(B->Position.x) && std::isfinite(B->Position.y) && std::isfinite(B->Position.z));
                CNode* n = t->Node(i);
                EXPECT_LT(dist(vmulPoint(n->Pivot, t->Palette[i]), B->Position), 0.01f) << i;
            }
            // It swung down: the last sphere hangs below where it started (y 0 + 0.5 x 4 ... -2).
            before = Scene.AddedPhysicBodies[4]->Position.y;
        });
    EXPECT_GT(before, -1.0f);
}

// The tree check: a node with two parents clears the chain even with real links, and gets a
// joint to each parent; real links off put the limit pi/16 on the base links; a root without
// children makes no joint; a node id past the check's table gets no joints at all.
TEST_F(Deformables, TreeCheckAndJointKinds) {
    struct Case {
        const char* name;
        std::vector<CVector> pivots;
        std::vector<int> parent, ids;
        int realLink;
        int chains, records;
        float limit;
        bool plain;
    };
    // Node 3 is a child of nodes 1 and 2 (added below for the shared case).
    const std::vector<Case> cases = {
        {"chain of three", {vmake(0, -4, 0), vmake(0, -3, 0), vmake(0, -2, 0)}, {-1, 0, 1}, {}, 1, 1, 2, -1.0f, true},
        {"limited links", {vmake(0, -4, 0), vmake(0, -3, 0), vmake(0, -2, 0)}, {-1, 0, 1}, {}, 0, 2, 2,
         DEFORMABLE_ANGLE_LIMIT, true},
        {"root alone", {vmake(0, -4, 0)}, {-1}, {}, 1, 0, 0, -1.0f, true},
        {"id past the table", {vmake(0, -4, 0), vmake(0, -3, 0)}, {-1, 0}, {0, 3000}, 1, 0, 0, -1.0f, true},
        {"shared node", {vmake(0, -4, 0), vmake(-1, -3, 0), vmake(1, -3, 0), vmake(0, -2, 0)}, {-1, 0, 0, 1}, {}, 1, 4, 4,
         -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTree* t = tree(c.pivots, c.parent, c.ids);
        if (!c.plain) t->Node(2)->Add(t->Node(3));
        const int wo = boned(t);
        REAL_LINK_DEFORM = c.realLink;
        run(script("resetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\nsetWOtoDeformable(0, " +
                   std::to_string(wo) + ");\n"),
            0, 0, [&] {
                CPhysic* w = Scene.EnvPhysic[0];
                EXPECT_EQ(w->nJoints, c.chains);
                int records = 0;
                for (int j = 0; j < w->nJoints; j++)
                    for (CPhysicJoint* r = w->Joints[j]; r; r = r->Next, records++) {
                        EXPECT_EQ(r->AngleLimit, c.limit);
                        EXPECT_EQ(r->Type, JOINT_MOBILE);
                    }
                EXPECT_EQ(records, c.records);
                EXPECT_EQ(PLOUM, c.plain ? 1 : 0);
                if (!c.plain) {
                    // The shared node is joined to both parents, its child slot in each set.
                    EXPECT_NE(t->Node(1)->ChildJoint[0], nullptr);
                    EXPECT_NE(t->Node(2)->ChildJoint[0], nullptr);
                    EXPECT_EQ(previousnode(t, t->Root, t->Root), nullptr);
                    EXPECT_EQ(previousnode(t, t->Root, t->Node(3)), t->Node(1));
                }
                if (c.records == 0) {
                    EXPECT_EQ(t->Root->ChildJoint[0], nullptr);
                }
            });
        TearDown();
        SetUp();
    }
}
