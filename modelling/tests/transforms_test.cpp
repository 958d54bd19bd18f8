// Scaling an object with its bone tree, and the scene's hooks served by this library.
#include <gtest/gtest.h>

#include "animation/bones/tree.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/tests/shapecheck.h"
#include "modelling/scenehooks.h"
#include "modelling/transforms.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

CVector V(float x, float y, float z) {
    CVector v;
    v.Init(x, y, z);
    return v;
}

// Signed volume: its sign tells whether the faces of a closed mesh face out.
float Volume(CObject3D* o) { return (float)shapecheck::volume(o); }

CTree* TwoNodes() {
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    CNode* c = new CNode(t->Root, 1);
    t->Root->Add(c);
    t->Root->SetPivot(1, 1, 1);
    c->SetPivot(0, 2, 0);
    c->SetTranslate(1, 0, 0);
    c->KeyTranslation[1023].Init(0, 0, 1);
    return t;
}

std::vector<std::string> messages;
void Record(const char* text) { messages.push_back(text); }

TEST(ApplyScalingTree, MeshTreeAndWinding) {
    for (CVector s : {V(2, 2, 2), V(-1, 1, 1), V(-1, -1, 1), V(-1, -1, -1), V(0.5f, -3, 2)}) {
        CObject3D o;
        o.Cube(1, 1, 1);
        const float before = Volume(&o);
        CTree* t = TwoNodes();
        ApplyScalingTree(&o, t, s);
        EXPECT_NEAR(Volume(&o), before * std::fabs(s.x * s.y * s.z), 1e-4f) << s.x << " " << s.y << " " << s.z;
        CNode* c = t->Root->Sons[0];
        EXPECT_FLOAT_EQ(t->Root->Pivot.x, s.x);
        EXPECT_FLOAT_EQ(c->Pivot.y, 2 * s.y);
        EXPECT_FLOAT_EQ(c->Translation.x, s.x);
        EXPECT_FLOAT_EQ(c->KeyTranslation[1023].z, s.z);
        EXPECT_EQ(o.Modified, 1);
        // With the left Shift key held the tree stays.
        TabKeys[329] = 1;
        ApplyScalingTree(&o, t, V(2, 2, 2));
        TabKeys[329] = 0;
        EXPECT_FLOAT_EQ(c->Pivot.y, 2 * s.y);
        EXPECT_NEAR(Volume(&o), 8 * before * std::fabs(s.x * s.y * s.z), 1e-3f);
        t->Free();
        delete t;
        o.Free();
    }
}

// The program's hooks make the scene scaling use this library's tree scaling and NaN repair.
TEST(ApplyScalingTree, SceneScalingThroughTheHooks) {
    ModellingSceneHooks();
    ZOR& z = Scene;
    z.Clean();
    void (*old)(const char*) = POK_INFO;
    POK_INFO = Record;
    CObject3D* w = new CObject3D;
    w->Cube(1, 1, 1);
    const float before = Volume(w);
    z.WorldObjects[0] = w;
    z.WorldTrees[0] = TwoNodes();
    z.NbWorldObjects = 1;
    CObject3D* a = new CObject3D;
    a->Cube(1, 1, 1);
    a->Vertices[0].Stok.x = std::nanf("");
    a->Coo.y = std::nanf("");
    z.AddedObjects[0] = a;
    z.NbAddedObjects = 1;
    FullSceneScaling(1, -1, 2, 1, 0, 0);
    EXPECT_NEAR(Volume(w), 2 * before, 1e-4f);
    EXPECT_FLOAT_EQ(z.WorldTrees[0]->Root->Pivot.y, 2);
    EXPECT_EQ(a->Coo.y, 0.0f);
    for (int v = 0; v < a->nVertices; v++) EXPECT_FALSE(std::isnan(a->Vertices[v].Stok.x));
    EXPECT_LT(a->nFaces, 12);  // the faces of the NaN corner are gone
    ASSERT_EQ(messages.size(), 1u);
    z.Clean();
    POK_INFO = old;
    SCENE_APPLY_SCALING_TREE = nullptr;
    SCENE_CLEAN_NAN = nullptr;
}

}  // namespace
