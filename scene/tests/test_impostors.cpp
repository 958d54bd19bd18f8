// Impostor groups: mesh identity, placeholders linked through their attribute text, and grouping
// then restoring giving back every mesh at its own placement over random scenes.
#include <gtest/gtest.h>

#include "cmake/test_paths.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "scene/deletion.h"
#include "scene/impostors.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> messages;
std::vector<int> buttons;
void Record(const char* text) { messages.push_back(text); }
void Button(int a, int b, int id, int state) { buttons.insert(buttons.end(), {a, b, id, state}); }

// A small random mesh: nv vertices on a grid of quarter units, nf faces, texture numbers 0 to 3.
CObject3D* RandomMesh(std::mt19937& rng, int nv, int nf) {
    CObject3D* o = new CObject3D;
    o->Init(nv, nf);
    std::uniform_int_distribution<int> c(-8, 8), v(0, nv - 1), t(0, 3);
    for (int k = 0; k < nv; k++) o->Vertices[k].Stok.Init(c(rng) * 0.25f, c(rng) * 0.25f, c(rng) * 0.25f);
    for (int f = 0; f < nf; f++) {
        o->Faces[f].Init(v(rng), v(rng), v(rng));
        o->Faces[f].nT = (short)t(rng);
    }
    return o;
}

struct Impostors : ::testing::Test {
    ZOR& z = Scene;
    void (*oldInfo)(const char*) = nullptr;
    void (*oldMessage)(int, int, int, int) = nullptr;
    std::mt19937 rng{20};

    void SetUp() override {
        z.Clean();
        ResetVirtualObjects();
        messages.clear();
        buttons.clear();
        oldInfo = POK_INFO;
        oldMessage = SendMessage;
        POK_INFO = Record;
        SendMessage = Button;
        TOGGLE_SELECTION = 0;
        memset(WorldObjectSelected, 0, sizeof(WorldObjectSelected));
    }
    void TearDown() override {
        z.Clean();
        ResetVirtualObjects();
        POK_INFO = oldInfo;
        SendMessage = oldMessage;
        TOGGLE_SELECTION = 0;
        memset(WorldObjectSelected, 0, sizeof(WorldObjectSelected));
    }
    // Appends a copy of proto named name at a position and rotation of its own.
    int Add(CObject3D* proto, const char* name) {
        const int i = z.NbAddedObjects++;
        CObject3D* o = proto->Duplicate2();
        snprintf(o->Name, sizeof o->Name, "%s", name);
        o->Coo.Init((float)i, 2.0f * i, -1.0f * i);
        o->Rot.Init(10.0f * i, 0, 5.0f);
        o->Status2 = 100 + i;
        z.AddedObjects[i] = o;
        return i;
    }
    CObject3D* A(int i) { return z.AddedObjects[i]; }
};

TEST_F(Impostors, Identity) {
    CObject3D* a = RandomMesh(rng, 12, 20);
    CObject3D* b = a->Duplicate2();
    b->Coo.Init(5, 6, 7);
    b->Rot.Init(90, 0, 0);
    snprintf(b->Name, sizeof b->Name, "other");
    free(b->KeyNames);
    b->KeyNames = strdup("LOD 3");
    EXPECT_TRUE(OBJ_Compare(a, b));
    b->Vertices[3].Stok.x = a->Vertices[3].Stok.x + 1e-6f;  // coordinates are at most 2
    ASSERT_NE(b->Vertices[3].Stok.x, a->Vertices[3].Stok.x);
    EXPECT_FALSE(OBJ_Compare(a, b));
    b->Vertices[3].Stok = a->Vertices[3].Stok;
    b->Env = 1;
    EXPECT_FALSE(OBJ_Compare(a, b));
    b->Env = 0;
    b->Faces[5].nT = (short)(a->Faces[5].nT + 1);
    EXPECT_FALSE(OBJ_Compare(a, b));
    b->Faces[5] = a->Faces[5];
    b->Faces[5].tag = 7;  // other face fields do not count
    b->Vertices[0].Map.x = 0.3f;
    EXPECT_TRUE(OBJ_Compare(a, b));
    EXPECT_FALSE(OBJ_Compare(a, nullptr));
    for (CObject3D* o : {a, b}) {
        o->Free();
        delete o;
    }
}

TEST_F(Impostors, AllThenRestoreThree) {
    CObject3D* proto = RandomMesh(rng, 10, 16);
    for (int i = 0; i < 3; i++) Add(proto, "rock");
    ImpostorsGroupingAll();
    EXPECT_STREQ(A(0)->Name, "BASEIMP0");
    EXPECT_EQ(A(0)->nFaces, 16);
    for (int i : {1, 2}) {
        EXPECT_STREQ(A(i)->Name, "TAGBASEIMP0");
        EXPECT_STREQ(A(i)->KeyNames, "IMPOSTORNAME \"BASEIMP0\"");
        EXPECT_EQ(A(i)->ImpostorIndex, 0);
        EXPECT_EQ(A(i)->nFaces, 12);
        EXPECT_EQ(A(i)->nVertices, 8);
        EXPECT_EQ(A(i)->Faces[7].nT, proto->Faces[0].nT);
        EXPECT_EQ(A(i)->Status2, 100 + i);
        EXPECT_EQ(A(i)->Coo.y, 2.0f * i);
        EXPECT_EQ(A(i)->Rot.x, 10.0f * i);
    }
    EXPECT_EQ(A(0)->ImpostorIndex, -1);
    RestoreImpostors();
    EXPECT_TRUE(messages.empty());
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(A(i)->Name, "BASEIMP0");
        EXPECT_TRUE(OBJ_Compare(A(i), proto));
        EXPECT_EQ(A(i)->Coo.x, (float)i);
        EXPECT_EQ(A(i)->Rot.x, 10.0f * i);
    }
    proto->Free();
    delete proto;
}

TEST_F(Impostors, NothingToDo) {
    CObject3D* p = RandomMesh(rng, 6, 8);
    CObject3D* q = RandomMesh(rng, 7, 8);
    Add(p, "one");
    Add(q, "two");
    z.CurrentWorldObject = 0;
    ImpostorsGrouping(0);  // no partner: nothing changes, the name included
    ImpostorsGroupingBase(1);
    EXPECT_STREQ(A(0)->Name, "one");
    EXPECT_STREQ(A(1)->Name, "two");
    RestoreImpostors();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "There is nothing to do with your selection.");
    EXPECT_TRUE(OBJ_Compare(A(0), p) && OBJ_Compare(A(1), q));
    // Out-of-range references change nothing either.
    ImpostorsGroupingBase(-1);
    ImpostorsGroupingBase(5000);
    ReplaceAdddedWithTag(0, 7, 1);
    ReplaceAdddedWithTag(0, 0, 1);
    EXPECT_TRUE(OBJ_Compare(A(0), p) && OBJ_Compare(A(1), q));
    for (CObject3D* o : {p, q}) {
        o->Free();
        delete o;
    }
}

TEST_F(Impostors, SelectedSourceAndLongNames) {
    CObject3D* p = RandomMesh(rng, 9, 12);
    CObject3D* q = RandomMesh(rng, 5, 4);
    std::string longName(126, 'n');
    Add(q, "odd");
    Add(p, longName.c_str());
    Add(p, "copy");
    Add(p, "copy2");
    z.CurrentWorldObject = 1;
    z.SceneId = 2;
    ImpostorsGrouping(1);
    // The source's name gets its index (a name of 127 characters would lose it: 128 bytes in
    // all); "TAG" + name is cut at 127 characters.
    EXPECT_EQ(strlen(A(1)->Name), 127u);
    EXPECT_EQ(A(1)->Name[126], '1');
    EXPECT_EQ(strlen(A(2)->Name), 127u);
    EXPECT_EQ(strncmp(A(2)->Name, "TAGnnn", 6), 0);
    EXPECT_EQ(A(2)->SceneGroup, 2);
    EXPECT_EQ(A(2)->ImpostorIndex, 1);
    EXPECT_EQ(A(3)->ImpostorIndex, 1);
    EXPECT_STREQ(A(0)->Name, "odd");
    // A source that is itself an impostor groups nothing.
    z.CurrentWorldObject = 2;
    ImpostorsGrouping(2);
    EXPECT_EQ(A(2)->nFaces, 12);
    EXPECT_EQ(A(2)->ImpostorIndex, 1);
    for (CObject3D* o : {p, q}) {
        o->Free();
        delete o;
    }
}

// A placeholder keeps its source when objects before it are deleted or moved, and loses it (-1)
// when the source itself is deleted: restoring then gives back the source's mesh, never the mesh
// of whatever object came to sit at the source's old index.
TEST_F(Impostors, SourcesFollowDeletionsAndMoves) {
    CObject3D* ball = RandomMesh(rng, 12, 20);
    CObject3D* box = RandomMesh(rng, 7, 10);
    Add(ball, "ball");
    Add(box, "box");
    Add(box, "box2");
    ImpostorsGroupingBase(2);
    ASSERT_EQ(A(1)->ImpostorIndex, 2);
    DeleteAddedbyNum(0);  // the source moves from 2 to 1, the placeholder from 1 to 0
    EXPECT_EQ(A(0)->ImpostorIndex, 1);
    Add(ball, "ball");
    MoveAddedTo(2, 0);  // ball, placeholder, source
    EXPECT_EQ(A(1)->ImpostorIndex, 2);
    TOGGLE_SELECTION = 0;
    RestoreImpostors();
    EXPECT_TRUE(OBJ_Compare(A(1), box));
    // A placeholder whose source is deleted links to nothing and stays a placeholder.
    ImpostorsGroupingBase(2);
    ASSERT_EQ(A(1)->ImpostorIndex, 2);
    DeleteAddedbyNum(2);
    EXPECT_EQ(A(1)->ImpostorIndex, -1);
    RestoreImpostors();
    EXPECT_EQ(A(1)->nVertices, 8);  // the 0.5 cube
    EXPECT_STREQ(A(1)->Name, "TAGBASEIMP2");
    EXPECT_TRUE(OBJ_Compare(A(0), ball));
    for (CObject3D* o : {ball, box}) {
        o->Free();
        delete o;
    }
}

TEST_F(Impostors, SelectGroupAndRestoreSelection) {
    CObject3D* p = RandomMesh(rng, 9, 12);
    CObject3D* q = RandomMesh(rng, 6, 6);
    for (int i = 0; i < 5; i++) Add(i % 2 ? q : p, "x");
    z.CurrentWorldObject = 2;
    WorldObjectSelected[1] = 1;
    ImpostorsGroupingSelect();
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    EXPECT_EQ(buttons, (std::vector<int>{1, 12, 40179, 3}));
    for (int i = 0; i < 5; i++) EXPECT_EQ(WorldObjectSelected[i], i % 2 ? 0 : 1) << i;
    // With multiple selection on, selected objects take no part in the grouping of the scene.
    ImpostorsGroupingAll();
    EXPECT_STREQ(A(1)->Name, "BASEIMP1");
    EXPECT_EQ(A(3)->ImpostorIndex, 1);
    for (int i : {0, 2, 4}) EXPECT_EQ(A(i)->ImpostorIndex, -1);
    TOGGLE_SELECTION = 0;
    ImpostorsGroupingAll();
    EXPECT_STREQ(A(0)->Name, "BASEIMP0");
    EXPECT_EQ(A(2)->ImpostorIndex, 0);
    EXPECT_EQ(A(4)->ImpostorIndex, 0);
    // Restoring the selection only.
    memset(WorldObjectSelected, 0, sizeof(WorldObjectSelected));
    WorldObjectSelected[4] = 1;
    TOGGLE_SELECTION = 1;
    RestoreImpostors();
    EXPECT_EQ(A(2)->nFaces, 12);
    EXPECT_TRUE(OBJ_Compare(A(4), p));
    EXPECT_EQ(A(3)->ImpostorIndex, 1);  // not selected: still a placeholder
    EXPECT_EQ(A(3)->nVertices, 8);
    for (CObject3D* o : {p, q}) {
        o->Free();
        delete o;
    }
}

// Grouping the whole scene then restoring gives every object its mesh back at its own placement;
// in between every object is a lone mesh, a source (lowest index of its class) or a placeholder
// linked to its source.
TEST_F(Impostors, GroupThenRestoreRandomScenes) {
    const int rounds = KESTOMAR_SANITIZED ? 10 : 40;
    for (int round = 0; round < rounds; round++) {
        z.Clean();
        std::vector<CObject3D*> protos;
        const int kinds = std::uniform_int_distribution<int>(1, 5)(rng);
        for (int k = 0; k < kinds; k++) {
            std::uniform_int_distribution<int> nv(3, 12), nf(1, 14);
            protos.push_back(RandomMesh(rng, nv(rng), nf(rng)));
            // Near copies: one vertex moved a little, or the env flag set; never identical.
            CObject3D* near = protos.back()->Duplicate2();
            if (rng() % 2) near->Vertices[0].Stok.y += 0.125f;
            else near->Env = 1;
            protos.push_back(near);
        }
        const int n = std::uniform_int_distribution<int>(1, 30)(rng);
        std::vector<CObject3D*> originals;
        for (int i = 0; i < n; i++) {
            CObject3D* proto = protos[rng() % protos.size()];
            Add(proto, ("obj" + std::to_string(i)).c_str());
            originals.push_back(proto);
        }
        ImpostorsGroupingAll();
        int impostors = 0;
        for (int i = 0; i < n; i++) {
            int first = i;
            for (int j = 0; j < n; j++)
                if (OBJ_Compare(originals[j], originals[i])) {
                    first = j;
                    break;
                }
            if (first == i) {
                EXPECT_EQ(A(i)->ImpostorIndex, -1);
                EXPECT_TRUE(OBJ_Compare(A(i), originals[i]));
            } else {
                impostors++;
                EXPECT_EQ(A(i)->ImpostorIndex, first);
                EXPECT_EQ(std::string(A(i)->Name), "TAGBASEIMP" + std::to_string(first));
                EXPECT_EQ(A(i)->nFaces, 12);
            }
            EXPECT_EQ(A(i)->Coo.x, (float)i);
            EXPECT_EQ(A(i)->Modified, 1);
        }
        messages.clear();
        RestoreImpostors();
        EXPECT_EQ(messages.size(), impostors ? 0u : 1u);
        for (int i = 0; i < n; i++) {
            EXPECT_TRUE(OBJ_Compare(A(i), originals[i])) << "round " << round << " object " << i;
            EXPECT_EQ(A(i)->Coo.x, (float)i);
            EXPECT_EQ(A(i)->Coo.y, 2.0f * i);
            EXPECT_EQ(A(i)->Rot.x, 10.0f * i);
        }
        for (CObject3D* o : protos) {
            o->Free();
            delete o;
        }
    }
}

}  // namespace
