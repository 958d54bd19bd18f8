// Deleting and moving objects keeps every parallel table, node list, link and keyframe track in
// step: random deletions and moves applied to the scene and to a plain model of it.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/deletion.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

const int FRAMES = 4;  // tracks of 5 entries
const int SLOTS = 64;  // objects never exceed this in the test

struct Model {
    int id;
    CTree* tree;
    std::vector<CNode*> nodes;
    unsigned char visible, smoothing, shape;
    AddedTransform* transform;
};

float KeyValue(int id, int f) { return (float)(id * 100 + f); }

struct Deletion : ::testing::Test {
    ZOR& z = Scene;
    std::unique_ptr<anim_class> anim{new anim_class()};
    std::vector<Model> world, added;
    std::set<std::tuple<int, int, int>> links;  // kind, parent id, child id
    int nextId = 1;
    std::mt19937 rng{7};

    void SetUp() override {
        z.Clean();
        ResetVirtualObjects();
        TOGGLE_SELECTION = 0;
        TOGGLE_ADDED = 0;
        anim->active = 1;
        anim->frame = FRAMES;
        for (int i = 0; i < SLOTS; i++) {
            anim->positionKeys[i] = new CVector[FRAMES + 1];
            anim->rotationKeys[i] = new CVector[FRAMES + 1];
            anim->poseKeys[i] = new float[FRAMES + 1];
            anim->positionAddedKeys[i] = new CVector[FRAMES + 1];
            anim->rotationAddedKeys[i] = new CVector[FRAMES + 1];
            anim->quaternionAddedKeys[i] = new CQuaternion[FRAMES + 1];
            anim->morphKeys[i] = new float[FRAMES + 1];
        }
        z.AnimContainer = anim.get();
    }
    void TearDown() override {
        z.AnimContainer = nullptr;
        z.Clean();
        for (int i = 0; i < SLOTS; i++) {
            delete[] anim->positionKeys[i];
            delete[] anim->rotationKeys[i];
            delete[] anim->poseKeys[i];
            delete[] anim->positionAddedKeys[i];
            delete[] anim->rotationAddedKeys[i];
            delete[] anim->quaternionAddedKeys[i];
            delete[] anim->morphKeys[i];
        }
        TOGGLE_SELECTION = 0;
        TOGGLE_ADDED = 0;
        memset(WorldObjectSelected, 0, sizeof(WorldObjectSelected));
    }

    CObject3D* Object(int id) {
        CObject3D* o = new CObject3D;
        o->Ref = id;
        o->Coo = vmake((float)(rng() % 50), 0, 0);
        return o;
    }

    void AddWorld() {
        const int i = z.NbWorldObjects, id = nextId++;
        Model m{id, nullptr, {}, (unsigned char)(rng() % 2), (unsigned char)(rng() % 2), 0, nullptr};
        z.WorldObjects[i] = Object(id);
        if (rng() % 2) {
            m.tree = new CTree;
            m.tree->MakeEmpty();
            m.tree->Root = new CNode(nullptr, 0);
        }
        for (int k = 0, n = (int)(rng() % 3); k < n; k++) m.nodes.push_back(new CNode(nullptr, k));
        z.WorldTrees[i] = m.tree;
        z.NbNodes[i] = (int16_t)m.nodes.size();
        for (size_t k = 0; k < m.nodes.size(); k++) z.Nodes[i][k] = m.nodes[k];
        z.WorldVisible[i] = m.visible;
        z.WorldSmoothing[i] = m.smoothing;
        anim->startPosition[i] = vmake((float)id, 0, 0);
        for (int f = 0; f <= FRAMES; f++) {
            anim->positionKeys[i][f] = vmake(KeyValue(id, f), 0, 0);
            anim->rotationKeys[i][f] = vmake(0, KeyValue(id, f), 0);
            anim->poseKeys[i][f] = KeyValue(id, f) + 0.5f;
        }
        z.NbWorldObjects++;
        world.push_back(m);
    }

    void AddAdded() {
        const int i = z.NbAddedObjects, id = nextId++;
        Model m{id, nullptr, {}, (unsigned char)(rng() % 2), 0, (unsigned char)(rng() % 7), new AddedTransform};
        z.AddedObjects[i] = Object(id);
        z.AddedTransforms[i][0] = m.transform;
        z.AddedVisible[i] = m.visible;
        z.AddedCollisionShape[i] = m.shape;
        anim->startPositionAdded[i] = vmake((float)id, 0, 0);
        for (int f = 0; f <= FRAMES; f++) {
            anim->positionAddedKeys[i][f] = vmake(KeyValue(id, f), 0, 0);
            anim->rotationAddedKeys[i][f] = vmake(0, 0, KeyValue(id, f));
            anim->quaternionAddedKeys[i][f].Init(0, 0, 0, KeyValue(id, f));
            anim->morphKeys[i][f] = KeyValue(id, f) + 0.25f;
        }
        z.NbAddedObjects++;
        added.push_back(m);
    }

    void Link(bool isWorld) {
        std::vector<Model>& t = isWorld ? world : added;
        if (t.size() < 2) return;
        int a = (int)(rng() % t.size()), b = (int)(rng() % t.size());
        if (a == b) return;
        // setlink finds a record by its parent alone: keep parents of one kind apart.
        for (int r = 0; r < z.NbLinks; r++)
            if (z.Links[r].Parent == a && (z.Links[r].WorldLink != 0) != isWorld) return;
        if (z.setlink(a, b, vmake(0, 0, 0), isWorld ? 1.0f : 0.0f))
            links.insert(std::make_tuple(isWorld ? 1 : 0, t[a].id, t[b].id));
    }

    void DropLinks(int kind, int id) {
        for (auto it = links.begin(); it != links.end();)
            if (std::get<0>(*it) == kind && (std::get<1>(*it) == id || std::get<2>(*it) == id)) it = links.erase(it);
            else ++it;
    }

    static void Move(std::vector<Model>& t, int a, int b) {
        const int count = (int)t.size();
        if (a < 0 || a >= count) return;
        int to = b < count ? b : count - 1;
        if (to < 0 || to == a) return;
        Model m = t[a];
        t.erase(t.begin() + a);
        t.insert(t.begin() + to, m);
    }

    void Check(const char* op) {
        SCOPED_TRACE(op);
        ASSERT_EQ(z.NbWorldObjects, (int)world.size());
        ASSERT_EQ(z.NbAddedObjects, (int)added.size());
        for (int i = 0; i < (int)world.size(); i++) {
            const Model& m = world[i];
            ASSERT_NE(z.WorldObjects[i], nullptr);
            ASSERT_EQ(z.WorldObjects[i]->Ref, m.id) << "world slot " << i;
            EXPECT_EQ(z.WorldTrees[i], m.tree);
            ASSERT_EQ(z.NbNodes[i], (int)m.nodes.size());
            for (size_t k = 0; k < m.nodes.size(); k++) EXPECT_EQ(z.Nodes[i][k], m.nodes[k]);
            EXPECT_EQ(z.Nodes[i][m.nodes.size()], nullptr);
            EXPECT_EQ(z.WorldVisible[i], m.visible);
            EXPECT_EQ(z.WorldSmoothing[i], m.smoothing);
            EXPECT_EQ(anim->startPosition[i].x, (float)m.id);
            for (int f = 0; f <= FRAMES; f++) {
                EXPECT_EQ(anim->positionKeys[i][f].x, KeyValue(m.id, f));
                EXPECT_EQ(anim->rotationKeys[i][f].y, KeyValue(m.id, f));
                EXPECT_EQ(anim->poseKeys[i][f], KeyValue(m.id, f) + 0.5f);
            }
        }
        EXPECT_EQ(z.WorldObjects[world.size()], nullptr);
        for (int i = 0; i < (int)added.size(); i++) {
            const Model& m = added[i];
            ASSERT_NE(z.AddedObjects[i], nullptr);
            ASSERT_EQ(z.AddedObjects[i]->Ref, m.id) << "added slot " << i;
            EXPECT_EQ(z.AddedTransforms[i][0], m.transform);
            EXPECT_EQ(z.AddedVisible[i], m.visible);
            EXPECT_EQ(z.AddedCollisionShape[i], m.shape);
            EXPECT_EQ(anim->startPositionAdded[i].x, (float)m.id);
            for (int f = 0; f <= FRAMES; f++) {
                EXPECT_EQ(anim->positionAddedKeys[i][f].x, KeyValue(m.id, f));
                EXPECT_EQ(anim->rotationAddedKeys[i][f].z, KeyValue(m.id, f));
                EXPECT_EQ(anim->quaternionAddedKeys[i][f].z, KeyValue(m.id, f));
                EXPECT_EQ(anim->morphKeys[i][f], KeyValue(m.id, f) + 0.25f);
            }
        }
        EXPECT_EQ(z.AddedObjects[added.size()], nullptr);
        std::set<std::tuple<int, int, int>> seen;
        for (int r = 0; r < z.NbLinks; r++) {
            const LinkRecord& l = z.Links[r];
            const int kind = l.WorldLink != 0 ? 1 : 0;
            const std::vector<Model>& t = kind ? world : added;
            ASSERT_GE(l.Parent, 0);
            ASSERT_LT(l.Parent, (int)t.size());
            for (int k = 0; k < l.NbChildren; k++) {
                ASSERT_GE(l.Children[k], 0);
                ASSERT_LT(l.Children[k], (int)t.size());
                seen.insert(std::make_tuple(kind, t[l.Parent].id, t[l.Children[k]].id));
            }
        }
        EXPECT_EQ(seen, links);
    }
};

}  // namespace

TEST_F(Deletion, RandomDeletionsAndMovesStayInStep) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int steps = 150;
#else
    const int steps = 600;
#endif
    for (int k = 0; k < 12; k++) {
        AddWorld();
        AddAdded();
    }
    for (int step = 0; step < steps; step++) {
        const int op = (int)(rng() % 9);
        const int wc = (int)world.size(), ac = (int)added.size();
        if (op == 0 && wc < SLOTS - 2) {
            AddWorld();
            Link(true);
            Check("add world");
        } else if (op == 1 && ac < SLOTS - 2) {
            AddAdded();
            Link(false);
            Check("add added");
        } else if (op == 2) {
            const int n = (int)(rng() % (wc + 2)) - 1;
            DeleteWorldbyNum(n);
            if (n >= 0 && n < wc) {
                DropLinks(1, world[n].id);
                world.erase(world.begin() + n);
            }
            Check("DeleteWorldbyNum");
        } else if (op == 3) {
            const int n = (int)(rng() % (ac + 2)) - 1;
            DeleteAddedbyNum(n);
            if (n >= 0 && n < ac) {
                DropLinks(0, added[n].id);
                added.erase(added.begin() + n);
            }
            Check("DeleteAddedbyNum");
        } else if (op == 4) {
            const int a = (int)(rng() % (wc + 1)), b = (int)(rng() % (wc + 4));
            MoveWorldTo(a, b);
            Move(world, a, b);
            Check("MoveWorldTo");
        } else if (op == 5) {
            const int a = (int)(rng() % (ac + 1)), b = (int)(rng() % (ac + 4));
            MoveAddedTo(a, b);
            Move(added, a, b);
            Check("MoveAddedTo");
        } else if (op == 6 || op == 7) {
            const bool isWorld = op == 6;
            std::vector<Model>& t = isWorld ? world : added;
            std::vector<Model> kept;
            for (int i = 0; i < (int)t.size(); i++) {
                WorldObjectSelected[i] = rng() % 4 == 0;
                if (WorldObjectSelected[i]) DropLinks(isWorld ? 1 : 0, t[i].id);
                else kept.push_back(t[i]);
            }
            TOGGLE_SELECTION = 1;
            if (isWorld) DeleteWorld();
            else DeleteAdded();
            EXPECT_EQ(TOGGLE_SELECTION, 0);
            t = kept;
            Check(isWorld ? "DeleteWorld" : "DeleteAdded");
        } else {
            Link(rng() % 2 == 0);
        }
    }
}

TEST_F(Deletion, SelectionAfterDeletion) {
    for (int k = 0; k < 5; k++) AddWorld();
    z.CurrentWorldObject = 4;
    DeleteWorldbyNum(2);  // the last index: it becomes 2
    EXPECT_EQ(z.CurrentWorldObject, 2);
    z.CurrentWorldObject = 3;
    AddWorld();
    DeleteWorldbyNum(2);  // decremented
    EXPECT_EQ(z.CurrentWorldObject, 2);
    while (z.NbWorldObjects > 1) DeleteWorldbyNum(0);
    z.CurrentWorldObject = 0;
    z.SecondSelectedObject = 0;
    DeleteWorldSelected();
    EXPECT_EQ(z.NbWorldObjects, 0);
    EXPECT_EQ(z.CurrentWorldObject, -1);
    EXPECT_EQ(z.SecondSelectedObject, -1);
    // Moving object 5 of 10 to index 99 puts it last and selects it; every object is rebuilt.
    for (int k = 0; k < 10; k++) AddWorld();
    for (int k = 0; k < 10; k++) z.WorldObjects[k]->Modified = 0;
    const int id = z.WorldObjects[5]->Ref;
    MoveWorldTo(5, 99);
    EXPECT_EQ(z.WorldObjects[9]->Ref, id);
    EXPECT_EQ(z.CurrentWorldObject, 9);
    for (int k = 0; k < 10; k++) EXPECT_EQ(z.WorldObjects[k]->Modified, 1);
    // The nearest other added object is selected under its new index.
    TOGGLE_ADDED = 1;
    for (int k = 0; k < 4; k++) AddAdded();
    const float xs[4] = {0, 10, 30, 12};
    for (int k = 0; k < 4; k++) z.AddedObjects[k]->Coo = vmake(xs[k], 0, 0);
    const int nearest = z.AddedObjects[3]->Ref;
    z.CurrentWorldObject = 1;
    DeleteAddedSelected();
    EXPECT_EQ(z.CurrentWorldObject, 2);
    EXPECT_EQ(z.AddedObjects[2]->Ref, nearest);
    while (z.NbAddedObjects > 1) DeleteAddedbyNum(0);
    DeleteAddedbyNum(0);
    EXPECT_EQ(TOGGLE_ADDED, 0);
}

TEST_F(Deletion, LightsDeletion) {
    std::unique_ptr<C3DAPIBASE> device(new C3DAPIBASE);
    C3DAPIBASE& render = *device;
    z.RenderDevice = &render;
    render.NumberOfLights = 3;
    for (int k = 0; k < 3; k++) render.Lights[k].Range = (float)k;
    SelectedLight = 0;
    DeleteAmpoules();
    EXPECT_EQ(render.NumberOfLights, 2);
    EXPECT_EQ(z.NbLights, 2);
    EXPECT_EQ(render.Lights[0].Range, 2.0f);
    SelectedLight = 1;
    DeleteAmpoules();
    EXPECT_EQ(render.NumberOfLights, 1);
    EXPECT_EQ(render.Lights[0].Range, 2.0f);
    SelectedLight = 5;
    DeleteAmpoules();
    EXPECT_EQ(render.NumberOfLights, 1);
    z.RenderDevice = nullptr;
}
