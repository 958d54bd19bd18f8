// Deleting and moving objects keeps every parallel table, node list, link and keyframe track in
// step, and every index that names an added object (impostor sources, virtual-object owners)
// following its object: random deletions, moves, impostor groupings and restorings, bank copies,
// virtual objects and scene scalings applied to the scene and to a plain model of it.
#include <gtest/gtest.h>

#include "cmake/test_paths.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/messages.h"
#include "core/tests/tempfolder.h"
#include "core/tests/wait.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "render/3d_api_base.h"
#include "scene/attributetext.h"
#include "scene/banks.h"
#include "scene/deletion.h"
#include "scene/impostors.h"
#include "scene/scaling.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

const int FRAMES = 4;  // tracks of 5 entries
const int SLOTS = 64;  // objects never exceed this in the test

struct Model {
    int id = 0;
    CTree* tree = nullptr;
    std::vector<CNode*> nodes;
    unsigned char visible = 0, smoothing = 0, shape = 0;
    AddedTransform* transform = nullptr;
    // Added objects: the mesh class (identical meshes share one; 0 is the placeholder cube), the
    // name, the IMPOSTORNAME of the attribute text and the id of the live source it links to (0
    // none), the referent of a virtual object ("" none) and whether its row was made, the rotation.
    int mesh = 0;
    bool baked = false;  // the mesh was baked by a scaling: its vertices are not the class's box
    std::string name, impostorName, referent;
    int source = 0;
    bool row = false;
    CVector rot{};
};

float KeyValue(int id, int f) { return (float)(id * 100 + f); }

// Meshes of class k are boxes of side 1 + k; the placeholder cube (class 0) has side 0.5.
float ClassSide(int k) { return k == 0 ? 0.5f : 1.0f + (float)k; }

// A scene-scaling hook for the trees of world objects: the test scales by 1.
void KeepTree(CObject3D*, CTree*, CVector) {}

std::vector<std::string> infos;
void RecordInfo(const char* text) { infos.push_back(text); }

struct Deletion : ::testing::Test {
    TempFolder folder;  // the bank and the referent scene file
    ZOR& z = Scene;
    std::unique_ptr<anim_class> anim{new anim_class()};
    std::vector<Model> world, added;
    std::set<std::tuple<int, int, int>> links;  // kind, parent id, child id
    int nextId = 1;
    std::mt19937 rng{7};

    void (*oldInfo)(const char*) = nullptr;
    std::set<std::string> sourceNames;  // every name a grouping gave a source
    int nextClass = 1000;

    void SetUp() override {
        z.Clean();
        ResetVirtualObjects();
        oldInfo = POK_INFO;
        POK_INFO = RecordInfo;
        SCENE_APPLY_SCALING_TREE = KeepTree;
        ASSERT_FALSE(folder.path.empty());
        snprintf(ExecutablePath, sizeof ExecutablePath, "%s", folder.path.c_str());
        snprintf(str_directory_zor, sizeof str_directory_zor, "%s", folder.path.c_str());
        FILE* f = fopen((folder / "ref.zor").c_str(), "wb");
        if (f) fclose(f);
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
        ResetVirtualObjects();
        POK_INFO = oldInfo;
        SCENE_APPLY_SCALING_TREE = nullptr;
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
        Model m;
        m.id = id;
        m.tree = nullptr;
        m.visible = (unsigned char)(rng() % 2);
        m.smoothing = (unsigned char)(rng() % 2);
        m.shape = 0;
        m.transform = nullptr;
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

    // Appends an added object: o (its mesh of class `mesh`) or a new box of a random class (a
    // third of them shared, the others of their own), named "o<id>_", turned.
    void AddAdded(CObject3D* o = nullptr, int mesh = -1) {
        const int i = z.NbAddedObjects, id = nextId++;
        Model m;
        m.id = id;
        m.tree = nullptr;
        m.visible = (unsigned char)(rng() % 2);
        m.smoothing = 0;
        m.shape = (unsigned char)(rng() % 7);
        m.transform = new AddedTransform;
        if (!o) {
            mesh = rng() % 3 == 0 ? 1 + (int)(rng() % 3) : nextClass++;
            o = new CObject3D;
            const float side = ClassSide(mesh);
            o->Cube(side, side, side);
        }
        m.mesh = mesh;
        o->Ref = id;
        o->Coo = vmake((float)(rng() % 50), 0, 0);
        o->Rot = vmake(10.0f + (float)(rng() % 90), 5, 0);
        m.rot = o->Rot;
        m.name = "o" + std::to_string(id) + "_";
        snprintf(o->Name, sizeof o->Name, "%s", m.name.c_str());
        z.AddedObjects[i] = o;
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

    int IndexOfId(int id) const {
        for (int i = 0; i < (int)added.size(); i++)
            if (added[i].id == id) return i;
        return -1;
    }
    int IndexOfName(const std::string& name) const {
        int found = -1;
        for (int i = 0; i < (int)added.size(); i++)
            if (added[i].name == name) found = i;
        return found;
    }

    // What names an added object by index names the model's object: every placeholder links to
    // its source (the object its IMPOSTORNAME line names, -1 once that is deleted), every virtual
    // object row to its own object; names, meshes and rotations are the model's.
    void CheckIndices() {
        int rows = 0;
        for (int i = 0; i < (int)added.size(); i++) {
            const Model& m = added[i];
            CObject3D* o = z.AddedObjects[i];
            const int source = m.source ? IndexOfId(m.source) : -1;
            ASSERT_EQ(o->ImpostorIndex, source) << "added slot " << i << " (" << m.name << ")";
            if (source >= 0) {
                EXPECT_EQ(added[source].name, m.impostorName);
                EXPECT_STREQ(z.AddedObjects[source]->Name, m.impostorName.c_str());
            }
            EXPECT_EQ(std::string(o->Name), m.name) << "added slot " << i;
            if (!m.baked) {
                ASSERT_EQ(o->nVertices, 8) << "added slot " << i;
                EXPECT_EQ(std::fabs(o->Vertices[0].Stok.x), ClassSide(m.mesh) / 2) << "added slot " << i;
            }
            EXPECT_EQ(o->Rot.x, m.rot.x) << "added slot " << i;
            EXPECT_EQ(o->Rot.y, m.rot.y) << "added slot " << i;
            const int row = IndexVirtualObjects(&z, i);
            if (m.row) {
                rows++;
                ASSERT_GE(row, 0) << "added slot " << i;
                EXPECT_EQ(o->VirtualObject, row);
                EXPECT_EQ(OnTheFlyObjects[row].Owner, &z);
                EXPECT_STREQ(OnTheFlyObjects[row].ReferentName, m.referent.c_str()) << "added slot " << i;
            } else {
                EXPECT_EQ(row, -1) << "added slot " << i;
                EXPECT_EQ(o->VirtualObject, -1) << "added slot " << i;
            }
        }
        EXPECT_EQ(nbOnTheFlyObjects, rows);
    }

    // The model of FSM_Execute on added object i: its impostor source by name, its row.
    void Executed(int i) {
        Model& m = added[i];
        const int s = m.impostorName.empty() ? -1 : IndexOfName(m.impostorName);
        m.source = s >= 0 && s != i ? added[s].id : 0;
        m.row = !m.referent.empty();
    }
    void ExecuteAll() {
        for (int i = 0; i < z.NbAddedObjects; i++) FSM_Execute(&z, i, 0);
        for (int i = 0; i < (int)added.size(); i++) Executed(i);
    }
    // Deleting an added object drops every virtual-object row (they are made again by the next
    // pass over the objects) and unlinks the placeholders of a deleted source.
    void AddedDeleted() {
        for (Model& m : added) {
            m.row = false;
            if (m.source && IndexOfId(m.source) < 0) m.source = 0;
        }
    }

    // Groups the identical objects around added object r (base: "BASEIMP<r>").
    void Group(int r, bool base) {
        // Around a placeholder whose source went, the names of sources and of placeholders ("TAG"
        // and a source's name) could meet: the test leaves those out too.
        if (r < 0 || r >= (int)added.size() || added[r].name.rfind("TAG", 0) == 0) return;
        const std::string name = base ? "BASEIMP" + std::to_string(r) : added[r].name + std::to_string(r);
        // A name given twice would make the name lookups ambiguous: the test leaves those out.
        if (sourceNames.count(name) || IndexOfName(name) >= 0) return;
        std::vector<int> marked;
        for (int i = 0; i < (int)added.size(); i++)
            if (i != r && !added[i].source && added[i].mesh == added[r].mesh) marked.push_back(i);
        if (added[r].source) marked.clear();
        if (base) ImpostorsGroupingBase(r);
        else {
            z.CurrentWorldObject = r;
            ImpostorsGrouping(r);
        }
        if (marked.empty()) return;
        sourceNames.insert(name);
        added[r].name = name;
        for (int i : marked) {
            Model& m = added[i];
            m.mesh = 0;
            m.baked = false;
            m.name = "TAG" + name;
            m.impostorName = name;
            m.referent.clear();
            z.AddedObjects[i]->Ref = m.id;  // a new object in the slot
        }
        for (int i = 0; i < (int)added.size(); i++) Executed(i);
    }

    void Restore() {
        TOGGLE_SELECTION = 0;
        std::vector<int> restored;
        for (int i = 0; i < (int)added.size(); i++)
            if (added[i].source) restored.push_back(i);
        RestoreImpostors();
        for (int i : restored) {
            Model& m = added[i];
            const Model& s = added[IndexOfId(m.source)];
            m.mesh = s.mesh;
            m.baked = s.baked;
            m.impostorName = s.impostorName;
            m.referent = s.referent;
            m.source = 0;
            m.row = false;
            // A full copy of the source, named as it: the user names it anew.
            CObject3D* o = z.AddedObjects[i];
            ASSERT_EQ(std::string(o->Name), s.name);
            o->Ref = m.id;
            m.name = "o" + std::to_string(m.id) + "_r";
            snprintf(o->Name, sizeof o->Name, "%s", m.name.c_str());
        }
    }

    // Added object i through bank 0 (its file written and read back) into a new added object.
    void ThroughBank(int i) {
        if (i < 0 || i >= (int)added.size() || added.size() >= SLOTS - 2) return;
        Bank_Object[0] = z.AddedObjects[i]->Duplicate2();
        SaveBank(0);
        Bank_Object[0]->Free();
        delete Bank_Object[0];
        Bank_Object[0] = nullptr;
        CObject3D* o = LoadBank(0);
        ASSERT_NE(o, nullptr);
        const Model copied = added[i];
        AddAdded(o, copied.mesh);
        Model& m = added.back();
        m.baked = copied.baked;
        m.impostorName = copied.impostorName;
        m.referent = copied.referent;
        FSM_Execute(&z, z.NbAddedObjects - 1, 0);
        Executed((int)added.size() - 1);
    }

    // Added object i becomes a virtual object of its own referent.
    void MakeVirtual(int i) {
        if (i < 0 || i >= (int)added.size()) return;
        Model& m = added[i];
        m.referent = "lamp" + std::to_string(m.id);
        m.impostorName.clear();
        CObject3D* o = z.AddedObjects[i];
        free(o->KeyNames);
        o->KeyNames = strdup(("SCENE \"ref.zor\"\nREFERENT \"" + m.referent + "\"\n").c_str());
        FSM_Execute(&z, i, 0);
        Executed(i);
    }

    // The whole scene scaled by 1: the sources of impostor groups are baked (rotation into the
    // mesh), placeholders only move, other objects keep their rotation.
    void ScaleByOne() {
        std::set<int> sources;
        for (const Model& m : added)
            if (m.source) sources.insert(m.source);
        FullSceneScaling(1, 1, 1, 1, 0, 1);
        for (Model& m : added)
            if (sources.count(m.id)) {
                m.rot = vmake(0, 0, 0);
                if (!m.baked) {
                    m.baked = true;
                    m.mesh = nextClass++;  // no longer identical to its class
                }
            }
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
        CheckIndices();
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
    const int steps = KESTOMAR_SANITIZED ? 150 : 600;
    for (int k = 0; k < 12; k++) {
        AddWorld();
        AddAdded();
    }
    for (int step = 0; step < steps; step++) {
        const int op = (int)(rng() % 16);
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
                AddedDeleted();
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
            const bool gone = t.size() != kept.size();
            t = kept;
            if (!isWorld && gone) AddedDeleted();
            Check(isWorld ? "DeleteWorld" : "DeleteAdded");
        } else if (op == 8) {
            Link(rng() % 2 == 0);
        } else if (op == 9 || op == 10) {
            Group((int)(rng() % (ac + 1)), op == 10);
            Check("grouping");
        } else if (op == 11) {
            Restore();
            Check("RestoreImpostors");
        } else if (op == 12) {
            ThroughBank((int)(rng() % (ac + 1)));
            Check("bank copy");
        } else if (op == 13) {
            MakeVirtual((int)(rng() % (ac + 1)));
            Check("virtual object");
        } else if (op == 14) {
            ExecuteAll();
            Check("attribute texts executed");
        } else {
            ScaleByOne();
            Check("FullSceneScaling");
        }
        if (HasFailure()) return;  // the first step that fails tells the story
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

// A level of detail goes with the last object that carries it: deleting one of two objects that
// share one keeps it for the other, and the scene's clean frees the rest once each (the sanitizer
// build sees a leak or a double free).
TEST_F(Deletion, LevelsOfDetailGoWithTheirLastObject) {
    auto lod = [] {
        CObject3D* l = new CObject3D;
        l->Init(3, 1);
        return l;
    };
    TOGGLE_ADDED = 1;
    for (int k = 0; k < 3; k++) AddAdded();
    AddWorld();
    CObject3D* shared = lod();
    z.AddedObjects[0]->Lod = z.AddedObjects[1]->Lod = shared;
    z.AddedObjects[2]->Lod = lod();
    z.WorldObjects[0]->Lod = lod();
    DeleteAddedbyNum(0);
    ASSERT_EQ(z.AddedObjects[0]->Lod, shared);
    EXPECT_EQ(shared->nFaces, 1);  // still whole
    z.Clean();
    EXPECT_EQ(z.NbAddedObjects, 0);
}

// A script's physics environment destroyed while a threaded step of it still runs on a worker: the
// destruction waits for the step's end asleep, then frees the world.
TEST(EnvPhysicDeletion, DestroyingWaitsAsleepForARunningStep) {
    constexpr int E = 5;
    ASSERT_EQ(Scene.EnvPhysic[E], nullptr);
    CPhysic* w = new CPhysic;
    Scene.EnvPhysic[E] = w;
    w->Ready.store(false);  // a threaded step started
    std::atomic<pid_t> destroyer{0};
    std::atomic<bool> done{false};
    std::thread t([&] {
        destroyer.store(ThreadId());
        Scene.DestroyEnvPhysic(E);
        done.store(true);
    });
    ASSERT_TRUE(WaitUntil([&] { return destroyer.load() != 0; }));
    const bool asleep = WaitsAsleep(destroyer.load());
    EXPECT_FALSE(done.load());
    w->Ready.store(true);  // the step's last write to the world
    t.join();
    EXPECT_TRUE(asleep);
    EXPECT_TRUE(done.load());
    EXPECT_EQ(Scene.EnvPhysic[E], nullptr);
}

// The scene's clean waits, asleep, for a splat sort still rewriting an added object's buffer on a
// worker, and frees the buffer once it is done.
TEST_F(Deletion, CleanWaitsAsleepForARunningSplatSort) {
    TOGGLE_ADDED = 1;
    AddAdded();
    CVertexBuffer* vb = new CVertexBuffer;
    vb->Type = VB_POSITIONS;
    vb->Init(3, 1);
    vb->SortState.store(-1);  // a sort started
    ASSERT_EQ(z.AddedVB[0], nullptr);
    z.AddedVB[0] = vb;
    const pid_t cleaner = ThreadId();
    std::atomic<bool> waitedAsleep{false};
    std::thread sorter([&] {
        waitedAsleep = WaitsAsleep(cleaner);
        vb->SortState.store(1);  // the sort's last write
    });
    z.Clean();
    sorter.join();
    EXPECT_TRUE(waitedAsleep);
    EXPECT_EQ(z.NbAddedObjects, 0);
    EXPECT_EQ(z.AddedVB[0], nullptr);
}
