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
#include "scriptlib/tests/bonetrees.h"
#include "scriptlib/tests/physicscubes.h"
#include "scriptlib/script_threads.h"
#include "animation/anim.h"
#include "scriptlib/runservices.h"

namespace {

// A strip of n nodes from (0, -4, 0), each 1 along x and 0.5 down from the last.
CTree* strip(int n) {
    std::vector<CVector> p;
    std::vector<int> parent;
    for (int i = 0; i < n; i++) {
        p.push_back(vmake((float)i, -4.0f + 0.5f * (float)i, 0));
        parent.push_back(i - 1);
    }
    return BoneTree(p, parent);
}

struct Deformables : ::testing::Test {
    void SetUp() override {
        InitTranslate();
        ActualScene = &Scene;
        Scene.WorldObjects[0] = PhysicsCube(8, true);
        Scene.NbWorldObjects = 1;
    }
    // World object number of a new object (a small cube) carrying tree t.
    int boned(CTree* t) {
        const int i = Scene.NbWorldObjects++;
        Scene.WorldObjects[i] = PhysicsCube(0.5f, false);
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
        if (!m.empty()) return {};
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
    const int three = boned(BoneTree({vmake(0, -4, 0), vmake(0, -3, 0), vmake(0, 0, 0)}, {-1, 0, 1}));
    const int two = boned(BoneTree({vmake(2, -4, 0), vmake(2, -3, 0)}, {-1, 0}));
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

// A rig whose two joints lie at one point (the bones of assimp's glTF simple skin): the spheres
// take a quarter of the object's size, not none, and fall under gravity.
TEST_F(Deformables, BonesWithoutLengthGiveSpheresThatFall) {
    const int rig = boned(BoneTree({vmake(0, -10, 0), vmake(0, -10, 0)}, {-1, 0}));
    float radius = 0, object = 0, y0 = 0;
    const std::vector<float> out = run(
        script("resetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\n"
               "out[0] = setWOtoDeformable(0, " + std::to_string(rig) + ");\n",
               "calculateEnvPhysic(0, 1.0);"),
        20, 1, [&] {
            radius = Scene.AddedObjects[0]->CalculateRadius();
            object = Scene.WorldObjects[rig]->CalculateRadius();
            y0 = Scene.AddedPhysicBodies[0]->Position.y;
        });
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(radius, 0.7f * 0.25f * object, 1e-3f);
    EXPECT_GT(y0, -10.0f + 0.1f);  // fallen (y grows downwards) since the conversion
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
        CTree* t = BoneTree(c.pivots, c.parent, c.ids);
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

namespace {

// One joint record as a table row sees it.
struct Seen {
    int type;
    int body1, body2;  // added objects, -1 the fixed world
    CVector anchor1, anchor2, point;
    float k;
};

int addedOf(const CPhysicObject* b) {
    for (int a = 0; a < Scene.NbAddedObjects; a++)
        if (Scene.AddedPhysicBodies[a] == b) return a;
    return -1;
}

bool near(const CVector& a, const CVector& b) { return dist(a, b) < 1e-4f; }

}  // namespace

// The link text, case by case: each text read by setLinksAddedString on added object 0 (a cube of
// half size 1 at (0, -2, 0)) gives the joints it names, in its chain, with their kinds, bodies,
// anchors and stiffness; the errors end the reading with their result and keep earlier joints.
TEST_F(Deformables, LinkTextGivesItsJoints) {
    struct Case {
        const char* name;
        const char* text;
        int mode;  // 0 setLinksAddedString, 1 setLinksBallAdded, 2 setLinksSpringAdded (K 7), 3 setLinksAdded
        float result;
        std::vector<Seen> joints;  // the joints of every chain, chain by chain
        int chainOf;        // the added object whose chain starts with the first joint, -1 none
        const char* error;
    };
    const CVector o0 = vmake(0, -2, 0), o3 = vmake(4, -2, 0);
    const std::vector<Case> cases = {
        {"empty text", "", 0, 0, {}, -1, ""},
        {"SLINK at THIS, twice", "SLINK (THIS)\nSLINK (THIS)\n", 0, 0,
         {{JOINT_FIXED, 0, -1, vmake(0, 0, 0), vmake(0, 0, 0), o0, 1}, {JOINT_FIXED, 0, -1, vmake(0, 0, 0), vmake(0, 0, 0), o0, 1}},
         0, ""},
        {"SLINK in spring mode", "SLINK (THIS)\n", 2, 0, {{JOINT_FIXED_SPRING, 0, -1, vmake(0, 0, 0), vmake(0, 0, 0), o0, 2.5f}}, 0,
         ""},
        {"DLINK MIDDLE into object 3's chain", "DLINK [3] (MIDDLE)\n", 0, 0,
         {{JOINT_MOBILE, 0, 3, vmake(2, 0, 0), vmake(-2, 0, 0), vmake(0, 0, 0), 1}}, 3, ""},
        {"DLINK in spring mode takes K", "DLINK [3] (MIDDLE)\n", 2, 0,
         {{JOINT_SPRING, 0, 3, vmake(2, 0, 0), vmake(-2, 0, 0), vmake(0, 0, 0), 7}}, 3, ""},
        {"SSPRING XYZ with a stiffness", "SSPRING XYZ (4.0) (1 2 3)\n", 0, 0,
         {{JOINT_FIXED_SPRING, 0, -1, vmake(1, 4, 3), vmake(1, 4, 3), vmake(1, 2, 3), 4}}, 0, ""},
        {"SSPRING XYZ, empty stiffness", "SSPRING XYZ () (1 2 3)\n", 0, 0,
         {{JOINT_FIXED_SPRING, 0, -1, vmake(1, 4, 3), vmake(1, 4, 3), vmake(1, 2, 3), 1}}, 0, ""},
        {"DBALL MIDDLE", "DBALL [3] (MIDDLE)\n", 0, 0, {{JOINT_BALL, 0, 3, vmake(2, 0, 0), vmake(-2, 0, 0), vmake(0, 0, 0), 1}},
         3, ""},
        {"object [-1] ends the reading", "SLINK (THIS)\nDLINK [-1] (MIDDLE)\nSLINK (THIS)\n", 0, 0,
         {{JOINT_FIXED, 0, -1, vmake(0, 0, 0), vmake(0, 0, 0), o0, 1}}, 0, "Number of -Additionnals- is overpassed."},
        {"object [count] ends the reading", "DLINK [5] (MIDDLE)\n", 0, 0, {}, -1, "Number of -Additionnals- is overpassed."},
        {"object without a body", "DLINK [4] (MIDDLE)\n", 0, -1, {}, -1, "Parameters not initialized."},
        {"no readable [n] skips the keyword", "DBALL (THIS)\nSLINK (THIS)\n", 0, 0,
         {{JOINT_FIXED, 0, -1, vmake(0, 0, 0), vmake(0, 0, 0), o0, 1}}, 0, ""},
        {"a pivot without an axis is skipped", "SPIVOT (THIS)\n", 0, 0, {}, -1, ""},
        {"DPIVOTY about y", "DPIVOTY [3] (MIDDLE)\n", 0, 0, {{JOINT_PIVOT, 0, 3, vmake(2, 0, 0), vmake(-2, 0, 0), vmake(0, 0, 0), 1}},
         3, ""},
        {"ball mode makes DLINK a pivot", "DLINK [3] (MIDDLE)\n", 1, 0,
         {{JOINT_PIVOT, 0, 3, vmake(2, 0, 0), vmake(-2, 0, 0), vmake(0, 0, 0), 1}}, 3, ""},
        {"a line over 256 characters ends the reading", nullptr, 3, 0, {{JOINT_FIXED, 0, -1, vmake(0, 0, 0), vmake(0, 0, 0), o0, 1}},
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The long line goes in the object's attribute text (a script statement holds 255
        // characters at most).
        std::string text = c.text ? c.text : "SLINK (THIS)\nSLINK (THIS) " + std::string(260, 'x') + "\nSLINK (THIS)\n";
        // Added objects 0 to 4: cubes at (0, -2, 0), (0, -6, 0), (0, -6, 3), (4, -2, 0), (8, -2, 0); 4 has no body.
        const CVector at[5] = {o0, vmake(0, -6, 0), vmake(0, -6, 3), o3, vmake(8, -2, 0)};
        for (int a = 0; a < 5; a++) {
            Scene.AddedObjects[a] = PhysicsCube(1, false);
            Scene.AddedObjects[a]->Coo = at[a];
            Anim.startPositionAdded[a] = at[a];
            Anim.startRotationAdded[a] = vmake(0, 0, 0);
        }
        Scene.NbAddedObjects = 5;
        std::string escaped;
        for (char ch : c.text ? text : std::string()) escaped += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        const char* call = c.mode == 1   ? "setLinksBallAdded(0, 0)"
                           : c.mode == 2 ? "setLinksSpringAdded(0, 0, 7.0)"
                           : c.mode == 3 ? "setLinksAdded(0, 0)"
                                         : "setLinksAddedString(0, 0, 0.25, s)";
        if (c.mode != 0) Scene.AddedObjects[0]->KeyNames = strdup(text.c_str());
        std::string error;
        const std::vector<float> out = run(
            "char s[1024];\n" +
                script("createEnvPhysicVoid(0);\nfor (i = 0; i < 4; i++)\n{\naddProp(0, i);\n}\nstrcpy(s, \"" + escaped +
                       "\");\nout[0] = " + call + ";\n"),
            0, 1,
            [&] {
                CPhysic* w = Scene.EnvPhysic[0];
                std::vector<Seen> seen;
                for (int j = 0; j < w->nJoints; j++)
                    for (CPhysicJoint* r = w->Joints[j]; r; r = r->Next)
                        seen.push_back({r->Type, addedOf(r->Obj1), r->TwoBodies() ? addedOf(r->Obj2) : -1, r->Anchor1,
                                        r->Anchor2, r->Point, r->Stiffness});
                ASSERT_EQ(seen.size(), c.joints.size());
                for (size_t k = 0; k < seen.size(); k++) {
                    const Seen &s = seen[k], &e = c.joints[k];
                    EXPECT_EQ(s.type, e.type) << k;
                    EXPECT_EQ(s.body1, e.body1) << k;
                    EXPECT_EQ(s.body2, e.body2) << k;
                    EXPECT_TRUE(near(s.anchor1, e.anchor1)) << k << ": " << s.anchor1.x << " " << s.anchor1.y << " " << s.anchor1.z;
                    EXPECT_TRUE(e.body2 >= 0 ? near(s.anchor2, e.anchor2) : near(s.point, e.point)) << k;
                    EXPECT_TRUE((e.type != JOINT_SPRING && e.type != JOINT_FIXED_SPRING) || s.k == e.k) << k << ": " << s.k;
                }
                // One chain: the first joint heads it and the line's object holds it.
                EXPECT_EQ(w->nJoints, c.joints.empty() ? 0 : 1);
                EXPECT_TRUE(c.chainOf < 0 || Scene.AddedJointChain[c.chainOf] == w->Joints[0]);
                EXPECT_TRUE(c.joints.empty() || c.mode != 0 || Scene.AddedPhysicBodies[0]->LinkFriction == 0.25f);
            },
            &error);
        ASSERT_EQ(out.size(), 1u);
        // An error stops the script at the call: its result is not assigned then.
        EXPECT_TRUE(*c.error || out[0] == c.result) << out[0];
        EXPECT_EQ(error, c.error);
        TearDown();
        SetUp();
    }
}

// The one-joint links and their deletion: setLinkFixed twice (the second joins the chain), the
// limit of setLinkJoint, a deleted chain head taking the joints behind it and every object's
// chain pointer naming them (clean under AddressSanitizer), and the solver settings.
TEST_F(Deformables, LinkJointsAndTheirDeletion) {
    for (int a = 0; a < 3; a++) {
        Scene.AddedObjects[a] = PhysicsCube(1, false);
        Scene.AddedObjects[a]->Coo = vmake(3.0f * (float)a, -2, 0);
    }
    Scene.NbAddedObjects = 3;
    float limit = 0;
    std::string error;
    const std::vector<float> out = run(
        script("createEnvPhysicVoid(0);\nfor (i = 0; i < 3; i++)\n{\naddProp(0, i);\n}\n"
               "p.x = 0;\np.y = -2;\np.z = 0;\n"
               "out[0] = setLinkFixed(0, 0, p);\nout[1] = setLinkFixed(0, 0, p);\n"
               "p.x = 4.5;\nout[2] = setLinkJoint(0, 1, 2, p, 1);\n"
               "p.x = 1.5;\nout[3] = setLinkJointProp(0, 0, 2, p, 0);\n"
               "out[4] = setLinkJoint(0, 7, 2, p, 0);\n"),
        0, 5, [&] {
            CPhysic* w = Scene.EnvPhysic[0];
            ASSERT_EQ(w->nJoints, 2);
            EXPECT_EQ(Scene.AddedJointChain[0], w->Joints[0]);
            EXPECT_EQ(Scene.AddedJointChain[2], w->Joints[1]);
            limit = w->Joints[1]->AngleLimit;
            EXPECT_EQ(w->Joints[1]->Next->AngleLimit, -1.0f);  // the limit goes to the chain's first joint
            // Anchors: the world point in each object's frame.
            EXPECT_TRUE(near(w->Joints[1]->Anchor1, vmake(1.5f, 0, 0)));
            EXPECT_TRUE(near(w->Joints[1]->Anchor2, vmake(-1.5f, 0, 0)));
        },
        &error);
    EXPECT_EQ(error, "Number of -Additionnals- is overpassed.");
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_FLOAT_EQ(limit, 0.19634955f);
}

TEST_F(Deformables, DeletedChainsLeaveNoOwner) {
    for (int a = 0; a < 3; a++) {
        Scene.AddedObjects[a] = PhysicsCube(1, false);
        Scene.AddedObjects[a]->Coo = vmake(3.0f * (float)a, -2, 0);
    }
    Scene.NbAddedObjects = 3;
    int iterations = 0;
    const std::vector<float> out = run(
        script("createEnvPhysicVoid(0);\nfor (i = 0; i < 3; i++)\n{\naddProp(0, i);\n}\n"
               "p.x = 1.5;\np.y = -2;\np.z = 0;\nsetLinkJoint(0, 0, 1, p, 0);\np.x = 4.5;\nsetLinkJoint(0, 2, 1, p, 0);\n"
               "setLinkFixed(0, 2, p);\n"
               "out[0] = deleteLinkJoint(0, 0);\nout[1] = deleteLinkJoint(0, 9);\n"
               // Object 1's chain went with its head: a new link starts a chain of its own.
               "out[2] = setLinkJoint(0, 0, 1, p, 0);\n"
               "setIterations(9);\nsetStaticMinValues(0.5, 0.25);\ncreateEnvPhysicVoid(1);\n",
               "calculateEnvPhysic(0, 1.0);\n"),
        3, 3, [&] {
            CPhysic* w = Scene.EnvPhysic[0];
            ASSERT_EQ(w->nJoints, 2);
            EXPECT_EQ(Scene.AddedJointChain[1], w->Joints[1]);
            EXPECT_EQ(Scene.AddedJointChain[2], w->Joints[0]);
            iterations = Scene.EnvPhysic[1]->Iterations;
            EXPECT_FLOAT_EQ(CONSTANT_STATIC_VELOCITY, 0.5f);
            EXPECT_FLOAT_EQ(CONSTANT_STATIC_TORQUE, 0.25f);
        });
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(iterations, 10);
}

// Deleting: the second joint of a four-joint chain cut out (the rest rebuilt as a new chain of
// the same kinds and anchors, the fixed joints of a fixed-up chain staying fixed), then
// deformable 0 of three deleted (the later ones move down with their spheres, joints and world
// objects' entries, every per-object table kept aligned).
TEST_F(Deformables, DeletingJointsAndDeformables) {
    const int a = boned(strip(5)), b = boned(strip(2)), c = boned(strip(3));
    struct Record {
        int type;
        CVector anchor1;
    };
    std::vector<Record> tail;
    run(script("resetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\n"
               "out[0] = setWOtoDeformableFixedUp(0, " + std::to_string(a) + ");\n"
               "out[1] = deleteLink(0, 0, 9);\n"),  // past the chain's end: nothing
        0, 0, [&] {
            CPhysic* w = Scene.EnvPhysic[0];
            ASSERT_EQ(w->nJoints, 1);
            for (CPhysicJoint* r = w->Joints[0]->Next->Next; r; r = r->Next) tail.push_back({r->Type, r->Anchor1});
            // The cut, here: the second joint out, the last two rebuilt behind a new head.
            Variable v[3];
            v[0].intValue = 0;
            v[1].intValue = 0;
            v[2].intValue = 1;
            EXPECT_EQ(script_delete_link(v), 0);
            ASSERT_EQ(w->nJoints, 2);
            EXPECT_EQ(w->Joints[0]->Type, JOINT_FIXED);
            EXPECT_EQ(w->Joints[0]->Next, nullptr);
            int k = 0;
            for (CPhysicJoint* r = w->Joints[1]; r; r = r->Next, k++) {
                ASSERT_LT(k, (int)tail.size());
                EXPECT_EQ(r->Type, tail[(size_t)k].type);
                EXPECT_TRUE(near(r->Anchor1, tail[(size_t)k].anchor1));
                EXPECT_TRUE(r->Threaded);
            }
            EXPECT_EQ(k, 2);
        });
    std::vector<int> firsts, joints;
    int count = 0, added = 0;
    std::vector<CPhysicObject*> bodies;
    run(script("resetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\nsetDeformablesParams(0, 0);\n"
               "setWOtoDeformable(0, " + std::to_string(a) + ");\nsetWOtoDeformable(0, " + std::to_string(b) +
               ");\nsetWOtoDeformable(0, " + std::to_string(c) + ");\n"
               "out[0] = deleteJointDeformable(3, 0);\nout[1] = deleteDeformable(0);\nout[2] = deleteDeformable(5);\n"
               "out[3] = numberDeformable();\nout[4] = getAddedDeformable(0);\nout[5] = getAddedDeformable(1);\n"
               "out[6] = getStartJointDeformable(1);\nout[7] = getEndJointDeformable(1);\n",
               "calculateEnvPhysic(0, 1.0);\n"),
        2, 0, [&] {
            count = Scene.DeformableCount;
            added = Scene.NbAddedObjects;
            EXPECT_EQ(Scene.WODeformable[b], 0);
            EXPECT_EQ(Scene.WODeformable[c], 1);
            EXPECT_EQ(Scene.WorldTrees[a]->DeformableBase, DEFORMABLE_DELETED);
            CPhysic* w = Scene.EnvPhysic[0];
            EXPECT_EQ(w->nJoints, 3);  // 1 + 2 left of 4 + 1 + 2
            EXPECT_EQ(w->nObjects, 5);
            for (int i = 0; i < Scene.NbAddedObjects; i++) {
                EXPECT_NE(Scene.AddedPhysicBodies[i], nullptr) << i;
                EXPECT_EQ(Scene.AddedPhysicSlot[i], 0) << i;
                EXPECT_GE(w->IndexProp(Scene.AddedPhysicBodies[i]), 0) << i;
            }
            for (int i = Scene.NbAddedObjects; i < 10; i++) EXPECT_EQ(Scene.AddedObjects[i], nullptr);
        });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(added, 5);
}

// The tree built-ins: a random pose from the table's position repeats, the reset, the Euler
// setters and getter, missing nodes, the key slots (a pose outside them changes nothing) and
// the world-count error.
TEST_F(Deformables, TreeBuiltIns) {
    const int wo = boned(strip(4));
    const std::string w = std::to_string(wo);
    std::string error;
    const std::vector<float> out = run(
        script("randomRAZ();\nsetWOTreeRandom(" + w + ", 1, 1);\ngetWOTreeNodeEulersV(" + w + ", 2, p);\n"
               "out[0] = p.x;\nout[1] = p.y;\nout[2] = p.z;\n"
               "randomRAZ();\nsetWOTreeRandom(" + w + ", 1, 30);\ngetWOTreeNodeEulersV(" + w + ", 3, p);\n"
               "randomRAZ();\nsetWOTreeRandom(" + w + ", 1, 30);\ngetWOTreeNodeEulersV(" + w + ", 3, q);\n"
               "out[3] = p.x - q.x + p.y - q.y + p.z - q.z;\n"
               "getWOTreeNodeEulersV(" + w + ", 0, p);\nout[4] = p.x * p.x + p.y * p.y + p.z * p.z;\n"
               "out[5] = setWOTreeRandom(" + w + ", 1, 0);\n"
               "q.x = 7;\nq.y = 8;\nq.z = 9;\nout[6] = getWOTreeNodeEulersV(" + w + ", 9, q);\nout[7] = q.x;\n"
               "out[8] = setWOTreeNodeEulers(" + w + ", 1, 10, 20, 30);\ngetWOTreeNodeEulersV(" + w + ", 1, p);\n"
               "out[9] = p.y;\nout[10] = setWOTreeStoreKey(" + w + ", 5);\nout[11] = setWOTreeStoreKey(" + w + ", 5000);\n"
               "out[12] = setWOTreeReset(" + w + ", 0);\ngetWOTreeNodeEulersV(" + w + ", 1, p);\nout[13] = p.y;\n"
               "out[14] = setWOTreeReadKey(" + w + ", 5);\ngetWOTreeNodeEulersV(" + w + ", 1, p);\nout[15] = p.z;\n"
               "out[16] = setWOTreeReadKey(" + w + ", -1);\nout[17] = setWOTreeNodeEulers(" + w + ", -3, 1, 1, 1);\n"
               "setWOTreeReset(" + w + ", 0);\nsetWOTreeGetNodePosition(" + w + ", 2, p);\nout[18] = p.x;\nout[19] = p.y;\n"
               "out[20] = setWOTreeReset(0, 0);\n"
               "out[21] = getNbTreeBones(" + w + ");\n"
               "out[22] = setWOTreeReset(" + std::to_string(wo + 1) + ", 0);\n"),
        0, 23, nullptr, &error);
    ASSERT_EQ(out.size(), 23u);
    for (int k = 0; k < 3; k++) EXPECT_TRUE(out[k] == -1.0f || out[k] == 0.0f) << k;  // ang 1: -1 to 0
    EXPECT_EQ(out[3], 0.0f);  // the same pose from the same position
    EXPECT_EQ(out[4], 0.0f);  // the root's id is below the given node: untouched
    EXPECT_EQ(out[5], 0.0f);
    EXPECT_EQ(out[6], -1.0f);
    EXPECT_EQ(out[7], 7.0f);  // the vector as it was
    EXPECT_EQ(out[8], 0.0f);
    EXPECT_EQ(out[9], 20.0f);
    EXPECT_EQ(out[10], 0.0f);
    EXPECT_EQ(out[11], 0.0f);
    EXPECT_EQ(out[13], 0.0f);
    EXPECT_EQ(out[15], 30.0f);
    EXPECT_EQ(out[16], 0.0f);
    EXPECT_EQ(out[17], 0.0f);
    EXPECT_NEAR(out[18], 2.0f, 1e-4f);  // node 2's pivot in the rest pose
    EXPECT_NEAR(out[19], -3.0f, 1e-4f);
    EXPECT_EQ(out[20], -1.0f);  // the room has no tree
    EXPECT_EQ(out[21], 4.0f);
    EXPECT_EQ(error, "Number of -World Objects- is overpassed.");
}

// Clone deformables: a tree of ids 0, 1 and 5 gives six bones and six palette entries; a second
// call on the clone does nothing; the palette maps each node's pivot onto its bone's body; the
// settings built-ins keep what they are told to.
TEST_F(Deformables, CloneDeformables) {
    const int wo = boned(BoneTree({vmake(0, -4, 0), vmake(0, -3, 0), vmake(0, -2, 0)}, {-1, 0, 1}, {0, 1, 5}));
    Scene.resetClone(0);
    Scene.resetClone(1);
    Scene.ClonesPrepared = 2;
    Scene.NbClones = 2;
    Scene.Clones[0].WO = (int16_t)wo;
    Scene.Clones[0].Position = vmake(3, 0, 0);
    const std::string w = std::to_string(wo);
    float normal = 0, fixed = 0;
    bool linked = true;
    std::string error;
    const std::vector<float> out = run(
        script("resetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\n"
               "out[0] = setCloneDeformable(0, " + w + ", 0);\nout[1] = numberDeformable();\n"
               "out[2] = getNbAddedDeformable(0);\nout[3] = setCloneDeformable(0, " + w + ", 0);\n"
               "out[4] = numberDeformable();\nout[5] = getCloneDeformablePivot(0, 3);\n"
               "out[6] = setDeformableFriction(-1, 0.5);\nout[7] = setDeformableCollision(2);\n"
               "out[8] = setDrawBonesDeformable(0, 256);\n"
               "out[9] = setCloneDeformable(-1, " + w + ", 0);\n",
               "calculateEnvPhysic(0, 1.0);\nsetCloneDeformableMatrix(0);\n"),
        5, 10,
        [&] {
            normal = DEFORMABLE_FRICTION;
            fixed = DEFORMABLE_FRICTION_FIXED;
            linked = BOOLEAN_LINKED_COLLISION;
            const InfoClone& c = Scene.Clones[0];
            EXPECT_EQ(c.PivotMode, 1);
            EXPECT_EQ(c.ShaderNumber, -1);
            ASSERT_NE(c.Pivots, nullptr);
            CTree* t = Scene.WorldTrees[wo];
            for (int id : {0, 1, 5}) {
                const CPhysicObject* B = Scene.AddedPhysicBodies[c.DeformableData[0] + id];
                ASSERT_NE(B, nullptr);
                EXPECT_LT(dist(vmulPoint(t->Node(id)->Pivot, c.Pivots[id]), B->Position), 0.01f) << id;
            }
            EXPECT_EQ(Scene.AddedVisible[0], 0);  // the low byte of 256
        },
        &error);
    EXPECT_EQ(error, "Overbounds (setCloneDeformable in OPEN) -1 of [0..16384]");
    DEFORMABLE_FRICTION = 0.9f;
    DEFORMABLE_FRICTION_FIXED = 0.1f;
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 6.0f);
    EXPECT_EQ(out[3], -1.0f);
    EXPECT_EQ(out[4], 1.0f);
    EXPECT_EQ(out[5], 3.0f);
    EXPECT_FLOAT_EQ(normal, 0.9f);
    EXPECT_FLOAT_EQ(fixed, 0.5f);
    EXPECT_FALSE(linked);
}

// A deformable stepped on a worker: the mapping of the frame, the rest test and a link made while
// a step runs each wait for the environment's step (clean under ThreadSanitizer), and give the
// figures of the inline steps.
TEST_F(Deformables, ThreadedStepsAndTheMapping) {
    const int wo = boned(strip(5));
    auto once = [&](bool threaded) {
        std::vector<float> palette;
        const std::vector<float> out = run(
            script("resetFixedObjects();\naddFixedObject(0);\ncreateEnvPhysic(0);\n"
                   "d = setWOtoDeformableFixedUp(0, " + std::to_string(wo) + ");\n",
                   std::string(threaded ? "calculateThreadedEnvPhysic(0, 1.0);\n" : "calculateEnvPhysic(0, 1.0);\n") +
                       "out[0] = out[0] + isStaticDeformable(d);\n"
                       "i = i + 1;\nif (i == 20)\n{\ngetPropPosition(getAddedDeformable(d) + 4, p);\n"
                       "setLinkFixed(0, getAddedDeformable(d) + 4, p);\n}\n"
                       "getPropPosition(getAddedDeformable(d) + 3, q);\nout[1] = q.x;\nout[2] = q.y;\n"),
            60, 3, [&] {
                WaitEnvPhysic(&Scene, 0);
                CTree* t = Scene.WorldTrees[wo];
                for (int k = 0; k < 5; k++) palette.push_back(t->Palette[k].m[3][1]);
            });
        std::vector<float> all = out;
        all.insert(all.end(), palette.begin(), palette.end());
        return all;
    };
    const std::vector<float> threaded = once(true), inlined = once(false);
    ASSERT_EQ(threaded.size(), 8u);
    for (size_t k = 0; k < threaded.size(); k++) {
        EXPECT_TRUE(std::isfinite(threaded[k])) << k;
        EXPECT_EQ(threaded[k], inlined[k]) << k;
    }
}
