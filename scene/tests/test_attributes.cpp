// Attribute texts of added objects, the virtual-object table and the referent scene manager.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "core/messages.h"
#include "core/tests/tempfolder.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/attributetext.h"
#include "scene/secondary.h"
#include "scene/virtualobjects.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> messages;
void Record(const char* text) { messages.push_back(text); }

char* Dup(const char* s) {
    char* p = (char*)malloc(strlen(s) + 1);
    strcpy(p, s);
    return p;
}

CObject3D* Box(const char* name, float x) {
    CObject3D* o = new CObject3D;
    o->CubeWorld(-1, -1, -1, 1, 1, 1);
    snprintf(o->Name, sizeof o->Name, "%s", name);
    o->Coo = vmake(x, 0, 0);
    return o;
}

// A stand-in for the script library's on-the-fly loader: fills a scene in memory with a world
// object "tree" and an added object "lamp"; a load finishes after `delay` polls.
int delay = 0;
std::vector<int> loads, opens, frees;
std::vector<int> polls(SECONDARY_SCENES, 0);
void Load(int slot, const char* file) {
    loads.push_back(slot);
    SecondaryScene* s = new SecondaryScene;
    s->Index = slot;
    s->Scene = new ZOR;
    s->Scene->WorldObjects[s->Scene->NbWorldObjects++] = Box("tree", 0);
    s->Scene->AddedObjects[s->Scene->NbAddedObjects++] = Box("lamp", 0);
    snprintf(s->FileName, sizeof s->FileName, "%s", file);
    SCENES[slot] = s;
    polls[slot] = 0;
}
int Finished(int slot) { return ++polls[slot] > delay; }
void Open(int slot) { opens.push_back(slot); }
void Nothing(int) {}
void Place(int, float, float, float) {}
void Free(int slot) {
    frees.push_back(slot);
    SCENES[slot]->Scene->Clean();
    delete SCENES[slot]->Scene;
    delete SCENES[slot];
    SCENES[slot] = nullptr;
}

struct Attributes : ::testing::Test {
    TempFolder folder;  // the referent scene file
    ZOR& z = Scene;
    void SetUp() override {
        messages.clear();
        loads.clear();
        opens.clear();
        frees.clear();
        delay = 0;
        POK_INFO = Record;
        script_snd_scene_load_onthefly = Load;
        script_finished_onthefly = Finished;
        script_snd_scene_open = Open;
        script_snd_scene_register = Nothing;
        script_snd_scene_set_coo = Place;
        script_snd_scene_set_rot = Place;
        script_snd_scene_close = Nothing;
        script_snd_scene_delete = Nothing;
        script_snd_scene_free = Free;
        ASSERT_FALSE(folder.path.empty());
        snprintf(str_directory_zor, sizeof str_directory_zor, "%s", folder.path.c_str());
        FILE* f = fopen((folder / "room.zor").c_str(), "wb");
        fputs("x", f);
        fclose(f);
        z.Clean();
        ResetVirtualObjects();
        oldnbwoadded = -1;
    }
    void TearDown() override {
        ResetVirtualObjects();
        for (int s = 0; s < SECONDARY_SCENES; s++)
            if (SCENES[s]) Free(s);
        z.Clean();
        ActualScene = &Scene;
    }
    CObject3D* Add(const char* text, float x = 0) {
        CObject3D* o = Box("obj", x);
        if (text) o->KeyNames = Dup(text);
        z.AddedObjects[z.NbAddedObjects++] = o;
        return o;
    }
};

}  // namespace

TEST_F(Attributes, LightsFromInitLines) {
    CObject3D* o = Add("INIT: LIGHT 1 0.5 0.25\n"
                       "INIT: SPOTMAP(TOP) 0.1 0.2 0.3 RANGE 30 NT 7,PENUMBRA5\n"
                       "INIT: LIGHT 9 9 9\n");
    FSM_Execute(&z, 0, 0);
    const CObjectLight& a = o->ObjectLights[0];
    EXPECT_EQ(a.Kind, 0);
    EXPECT_FLOAT_EQ(a.Attenuation, 0.5f);
    EXPECT_FLOAT_EQ(a.Range, 12);
    EXPECT_FLOAT_EQ(a.Penumbra, 0.042f);
    EXPECT_FLOAT_EQ(a.Color.g, 0.5f);
    const CObjectLight& b = o->ObjectLights[1];  // the third INIT line is ignored
    EXPECT_EQ(b.Kind, 666);
    EXPECT_EQ(b.Anchor, 1);
    EXPECT_FLOAT_EQ(b.Range, 30);
    EXPECT_EQ(b.Texture, 7);
    EXPECT_FLOAT_EQ(b.Color.r, 0.1f);
    EXPECT_FLOAT_EQ(b.Position.y, 0);  // "TOP" without a blank before it: anchor only
    EXPECT_FLOAT_EQ(b.Penumbra, 0.042f);  // only " PENUMBRA5" sets the value
    free(o->KeyNames);
    o->KeyNames = Dup("INIT: SPOTMAP 1 1 1 TOP PENUMBRA5\n");
    FSM_Execute(&z, 0, 0);
    EXPECT_EQ(o->ObjectLights[0].Texture, 1023);
    EXPECT_FLOAT_EQ(o->ObjectLights[0].Penumbra, 0.95f);
    EXPECT_FLOAT_EQ(o->ObjectLights[0].Position.y, -1.4f);  // " TOP": smallest y - 0.4
    EXPECT_LT(o->ObjectLights[1].Attenuation, 0);
}

TEST_F(Attributes, SwitchesScaleAndLineLimit) {
    CObject3D* o = Add("NOLODDRAW\n\n\nDRAWFLATAFTER\nSCALE -3\n");
    FSM_Execute(&z, 0, 0);
    EXPECT_FLOAT_EQ(o->Rare->NoLodDraw, 1);
    EXPECT_FLOAT_EQ(o->Rare->LodDistance, 1);
    EXPECT_EQ(o->Rare->DrawFlat, 1);
    EXPECT_EQ(o->Rare->DrawOrder, 1);
    EXPECT_FLOAT_EQ(o->Rare->ObjectScale, 3);  // the sign is not seen
    EXPECT_STREQ(o->KeyNames, "NOLODDRAW\nDRAWFLATAFTER\nSCALE -3\n");  // empty lines dropped
    free(o->KeyNames);
    o->KeyNames = Dup(("NOCOLLIDE\n" + std::string(300, 'x') + "\nONLYSHADOW\nLOD: 40\n").c_str());
    FSM_Execute(&z, 0, 0);
    EXPECT_EQ(o->Rare->NoCollide, 1);
    EXPECT_EQ(o->Rare->OnlyShadow, 0);  // after the long line: not read
    EXPECT_FLOAT_EQ(o->Rare->LodDistance, 1);
    free(o->KeyNames);
    o->KeyNames = Dup("LOD: 40\nSCALE\n");
    FSM_Execute(&z, 0, 0);
    EXPECT_FLOAT_EQ(o->Rare->LodDistance, 40);
    EXPECT_FLOAT_EQ(o->Rare->ObjectScale, 1);
    // Quoted names longer than their room are cut, never written past it.
    std::string big = "SECONDARY \"" + std::string(200, 'a') + "\"\nREF \"" + std::string(240, 'b') + "\"\n";
    free(o->KeyNames);
    o->KeyNames = Dup(big.c_str());
    FSM_Execute(&z, 0, 0);
    EXPECT_EQ(messages.size(), 1u);  // the file does not exist: text dropped
    EXPECT_EQ(o->KeyNames, nullptr);
}

TEST_F(Attributes, NamedNumbers) {
    CObject3D* o = Add("SPEED 12 m/s\nHEALTH -2\n");
    EXPECT_EQ(GetFieldi(o, "HEALTH"), 2);  // stored texts read "-2" as 2
    EXPECT_FLOAT_EQ(GetFieldf(o, "SPEED"), 12);
    EXPECT_EQ(GetFieldi(o, "NONE"), 0);
    SetFieldi(o, "NONE", 4);
    EXPECT_STREQ(o->KeyNames, "SPEED 12 m/s\nHEALTH -2\n");
    SetFieldi(o, "SPEED", 30);
    EXPECT_STREQ(o->KeyNames, "SPEED 30\nHEALTH -2\n");
    SetFieldf(o, "HEALTH", 1.5f);
    EXPECT_STREQ(o->KeyNames, "SPEED 30\nHEALTH 1.500\n");
    // A rebuilt text that would not fit in 8192 bytes leaves the text unchanged.
    std::string longText;
    for (int k = 0; k < 1100; k++) longText += "K\n";
    free(o->KeyNames);
    o->KeyNames = Dup(longText.c_str());
    SetFieldf(o, "K", 1);
    EXPECT_EQ(std::string(o->KeyNames), longText);
    EXPECT_TRUE(FSM_Cmp(&z, 0, "K"));
    EXPECT_FALSE(FSM_Cmp(&z, 0, "w"));
    EXPECT_EQ(str_icmp_match("abcabc", "ca"), 4);
    EXPECT_EQ(str_icmp_match("ab", "abc"), -1);
    float f = 0;
    EXPECT_EQ(str_get_float("x -.5", &f), 1);
    EXPECT_FLOAT_EQ(f, 5);
    char* empty = Dup("");
    EXPECT_EQ(ConvertAnimString(empty), nullptr);
}

TEST_F(Attributes, FieldsOfTexts) {
    // The quoted value: escapes of line breaks and tabs; \" keeps its backslash and ends nothing.
    std::string v;
    EXPECT_TRUE(GetFields("speed 5\nlabel \"a\\tb\\nc\\\"d\"\n", "label", &v));
    EXPECT_EQ(v, "a\tb\r\nc\\\"d");
    v = "kept";
    EXPECT_FALSE(GetFields("speed 5\nlabel \"open\n", "label", &v));
    EXPECT_FALSE(GetFields("speed 5\n", "speed", &v));
    EXPECT_FALSE(GetFields(nullptr, "speed", &v));
    EXPECT_EQ(v, "kept");
    EXPECT_EQ(GetFieldi("maxspeed -5\n", "speed"), 5);
    EXPECT_FLOAT_EQ(GetFieldf("ratio 0.25", "ratio"), 0.25f);
    // A rewrite keeps a line past 256 characters and everything after it.
    const std::string longLine(300, 'x');
    std::string t = "speed 5\n" + longLine + "\nspeed 6";
    EXPECT_TRUE(SetFieldText(&t, "speed", "speed 9\n", 16384));
    EXPECT_EQ(t, "speed 9\n" + longLine + "\nspeed 6");
    t = "speed 5\ncolor 1";
    EXPECT_FALSE(SetFieldText(&t, "speed", "speed 9\n", 10));
    EXPECT_EQ(t, "speed 5\ncolor 1");
    CObject3D* o = Add(("SPEED 1\n" + longLine + "\nHEALTH 2\n").c_str());
    SetFieldi(o, "SPEED", 3);
    EXPECT_EQ(std::string(o->KeyNames), "SPEED 3\n" + longLine + "\nHEALTH 2\n");
}

TEST_F(Attributes, VirtualObjectRows) {
    CObject3D* a = Add("SECONDARY \"room.zor\"\nREF \"tree\"\nSCALE 2\n");
    CObject3D* b = Add("SCENE \"room.zor\"\nREFERENT \"lamp\"\n");
    FSM_Execute(&z, 0, 0);
    FSM_Execute(&z, 1, 0);
    EXPECT_FLOAT_EQ(a->Rare->ObjectScale, 1);
    ASSERT_EQ(nbOnTheFlyObjects, 2);
    EXPECT_FLOAT_EQ(OnTheFlyObjects[a->VirtualObject].Scale, 2);
    EXPECT_EQ(b->VirtualObject, 1);
    // The same file and referent again: nothing changes.
    FSM_Execute(&z, 1, 0);
    EXPECT_EQ(nbOnTheFlyObjects, 2);
    // Deleting the first row moves the second into row 0 and tells its owner.
    DeleteVirtualObject(0);
    EXPECT_EQ(a->VirtualObject, -1);
    EXPECT_EQ(b->VirtualObject, 0);
    EXPECT_STREQ(OnTheFlyObjects[0].ReferentName, "lamp");
    EXPECT_EQ(OnTheFlyObjects[1].OwnerIndex, -1);
    // Without the REF line: object scale 2, no virtual object.
    free(b->KeyNames);
    b->KeyNames = Dup("SECONDARY \"room.zor\"\nSCALE 2\n");
    FSM_Execute(&z, 1, 0);
    EXPECT_FLOAT_EQ(b->Rare->ObjectScale, 2);
    EXPECT_EQ(nbOnTheFlyObjects, 0);
    EXPECT_EQ(b->VirtualObject, -1);
    // A missing file: one message, the text dropped.
    CObject3D* c = Add("SECONDARY \"gone.zor\"\nREF \"tree\"\n");
    FSM_Execute(&z, 2, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "gone.zor does not exist.");
    EXPECT_EQ(c->KeyNames, nullptr);
    FSM_Execute(&z, 2, 0);
    EXPECT_EQ(messages.size(), 1u);
}

// Deleting every referent resets each row in use (those that attributes made and those filled in
// directly) and tells their owners, whatever rows earlier scenes used.
TEST_F(Attributes, DeletingEveryReferentResetsTheRowsInUse) {
    CObject3D* a = Add("SECONDARY \"room.zor\"\nREF \"tree\"\n");
    CObject3D* b = Add("SCENE \"room.zor\"\nREFERENT \"lamp\"\n");
    FSM_Execute(&z, 0, 0);
    FSM_Execute(&z, 1, 0);
    ASSERT_EQ(nbOnTheFlyObjects, 2);
    VirtualObject& direct = OnTheFlyObjects[2];
    snprintf(direct.ReferentName, sizeof direct.ReferentName, "chair");
    direct.ReferentIndex = direct.ReferentKind = -1;
    direct.OwnerIndex = 7;
    direct.SceneSlot = -1;
    direct.CloneIndex = 3;
    nbOnTheFlyObjects = 3;
    DeleteAllReferentsOntheFly();
    EXPECT_EQ(nbOnTheFlyObjects, 0);
    EXPECT_EQ(a->VirtualObject, -1);
    EXPECT_EQ(b->VirtualObject, -1);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const VirtualObject& r = OnTheFlyObjects[k];
        EXPECT_STREQ(r.SceneFile, "");
        EXPECT_STREQ(r.ReferentName, "");
        EXPECT_EQ(r.ReferentIndex, -1);
        EXPECT_EQ(r.Owner, nullptr);
        EXPECT_EQ(r.OwnerIndex, -1);
        EXPECT_EQ(r.SceneSlot, -1);
        EXPECT_EQ(r.CloneIndex, -1);
        EXPECT_FLOAT_EQ(r.Scale, 1);
    }
}

// The rows are allocated at the first use of one: with no virtual object, the resets, searches,
// deletions and the frame's manager leave them unallocated, and the first row handed out finds
// every row past it zero.
TEST_F(Attributes, TheRowsAreAllocatedAtTheFirstRowHandedOut) {
    const VirtualObjectTable kept = OnTheFlyObjects;
    OnTheFlyObjects = VirtualObjectTable{};
    CObject3D* plain = Add(nullptr);
    ResetVirtualObjects();
    DeleteAllReferentsOntheFly();
    DeleteSceneVirtualObjects(&z);
    DelVirtualObject(&z, 0);
    DeleteReferentOntheFly(&z, 0);
    EXPECT_EQ(IndexVirtualObjects(&z, 0), -1);
    EXPECT_EQ(IndexSceneVirtualObjects(&z, 0), -1);
    bool fromAdded = false;
    float scale = 0;
    EXPECT_EQ(VirtualSource(plain, &fromAdded, &scale), nullptr);
    ManageReferentScenes();
    ResetReferentsOntheFly();
    EXPECT_EQ(OnTheFlyObjects.rows, nullptr);
    CObject3D* a = Add("SECONDARY \"room.zor\"\nREF \"tree\"\n");
    FSM_Execute(&z, 1, 0);
    ASSERT_EQ(nbOnTheFlyObjects, 1);
    ASSERT_NE(OnTheFlyObjects.rows, nullptr);
    EXPECT_EQ(a->VirtualObject, 0);
    EXPECT_STREQ(OnTheFlyObjects[0].ReferentName, "tree");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(OnTheFlyObjects.rows + 1);
    const size_t past = (VIRTUAL_OBJECTS - 1) * sizeof(VirtualObject);
    EXPECT_EQ(std::count(bytes, bytes + past, 0), (std::ptrdiff_t)past);
    ResetVirtualObjects();
    std::free(OnTheFlyObjects.rows);
    OnTheFlyObjects = kept;
}

TEST_F(Attributes, LineTests) {
    CObject3D* o = Add(nullptr);
    o->Coo = vmake(0, 0, 0);
    o->Radius = 2;
    EXPECT_TRUE(ObjTest(vmake(-5, 2, 0), vmake(5, 2, 0), o));   // tangent
    EXPECT_FALSE(ObjTest2(vmake(-5, 2, 0), vmake(5, 2, 0), o));
    EXPECT_FALSE(ObjTest(vmake(-5, 2.1f, 0), vmake(5, 2.1f, 0), o));
    char path[] = "a\\b\\c.zor";
    EXPECT_EQ(ConvertSlashs(path), 9);
    EXPECT_STREQ(path, "a/b/c.zor");
}

// Two objects naming one file share one referent scene and get its clones 0 and 1; a scene that
// loads keeps the rows dirty and opens in the first frame after; a scene no row uses is freed,
// unless it is open in an editor tab.
TEST_F(Attributes, ReferentManager) {
    Add("SECONDARY \"room.zor\"\nREF \"tree\"\n", 3);
    Add("SECONDARY \"room.zor\"\nREF \"lamp\"\n", 5);
    delay = 1;
    EXPECT_EQ(ManageReferentScenes(), 1);
    ASSERT_EQ(loads.size(), 1u);
    const int slot = loads[0];
    EXPECT_EQ(slot, SECONDARY_SCENES - 1);
    EXPECT_EQ(OnTheFlyObjects[1].SceneSlot, slot);
    EXPECT_TRUE(opens.empty());
    EXPECT_EQ(ActualScene, &Scene);
    for (int frame = 0; frame < 4; frame++) ManageReferentScenes();
    EXPECT_EQ(opens.size(), 1u);
    EXPECT_EQ(SCENES[slot]->Ready, 1);
    ZOR* ref = SCENES[slot]->Scene;
    EXPECT_EQ(ref->NbClones, 2);
    EXPECT_EQ(OnTheFlyObjects[0].CloneIndex, 0);
    EXPECT_EQ(OnTheFlyObjects[1].CloneIndex, 1);
    EXPECT_EQ(ref->Clones[1].Type, 2);  // added referent
    EXPECT_FLOAT_EQ(ref->Clones[1].Position.x, 5);
    EXPECT_EQ(ManageReferentScenes(), 0);
    EXPECT_EQ(ActualScene, &Scene);
    // A tab shows the scene: it stays while no row uses it.
    static const char* tab = "room.zor";
    SceneTabPath = [](int) { return tab; };
    NUMBER_OF_FILESBAR = 1;
    DeleteVirtualObject(1);
    DeleteVirtualObject(0);
    for (int frame = 0; frame < 3; frame++) ManageReferentScenes();
    EXPECT_TRUE(frees.empty());
    NUMBER_OF_FILESBAR = 0;
    SceneTabPath = nullptr;
    ManageReferentScenes();
    EXPECT_EQ(frees, std::vector<int>{slot});
    EXPECT_EQ(SCENES[slot], nullptr);
}

// A change of the added-object count rebuilds the rows from the texts in the same pass; a row
// whose scene was freed elsewhere looks for it again; the cursor never hands out slot 0 or an
// occupied slot.
TEST_F(Attributes, ReferentManagerRecovers) {
    Add("SECONDARY \"room.zor\"\nREF \"tree\"\n");
    ManageReferentScenes();
    ASSERT_EQ(nbOnTheFlyObjects, 1);
    int slot = OnTheFlyObjects[0].SceneSlot;
    Free(slot);
    for (int frame = 0; frame < 3; frame++) ManageReferentScenes();
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1], slot);
    EXPECT_EQ(SCENES[slot]->Ready, 1);
    Add("SECONDARY \"room.zor\"\nREF \"lamp\"\n");
    ManageReferentScenes();
    EXPECT_EQ(nbOnTheFlyObjects, 2);
    // Every slot above 0 taken: the row of a new file waits.
    ResetVirtualObjects();
    for (int s = 0; s < SECONDARY_SCENES; s++)
        if (SCENES[s]) Free(s);
    std::vector<SecondaryScene*> fillers;
    for (int s = 1; s < SECONDARY_SCENES; s++) SCENES[s] = new SecondaryScene;
    oldnbwoadded = -1;
    size_t before = loads.size();
    EXPECT_EQ(ManageReferentScenes(), 1);
    EXPECT_EQ(loads.size(), before);
    for (int s = 1; s < SECONDARY_SCENES; s++) {
        delete SCENES[s];
        SCENES[s] = nullptr;
    }
}
