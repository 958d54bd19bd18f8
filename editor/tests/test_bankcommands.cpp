// The bank, replicate and level-of-detail commands run as the frame runs them, on small banks (a
// cube, a ball): what they store in the banks and the replicate history, what they refuse and
// with which message, the dialogs they open, the grids and copies they make, the levels of detail
// they build, sweep and delete.
#include "editor/bankbrowser.h"
#include "editor/dialogbridges.h"
#include "editor/tests/meshcommandtests.h"
#include "modelling/genparams.h"
#include "modelling/spray.h"
#include "modelling/replicate.h"
#include "platform/shell/mouse.h"
#include "scene/banks.h"

#include <cstring>
#include <map>

namespace {

using namespace meshcommandtests;
using memoryscene::Added;
using memoryscene::Box;
using memoryscene::World;

const std::string NO_BANK = "You must set up BANK objects first.";

std::map<std::string, int> opened;

struct BankCommandTest : MeshCommandTest {
    void (*saved[9])() = {ShapedC, FractalC, GridC, ImporterBankC, PopulatedC, PMeshesC, MeshImpC, MeshImpSC, ScaleC};
    void SetUp() override
    {
        MeshCommandTest::SetUp();
        opened.clear();
        ShapedC = [] { opened["shaped"]++; };
        FractalC = [] { opened["fractal"]++; };
        GridC = [] { opened["grid"]++; };
        ImporterBankC = [] { opened["importer"]++; };
        PopulatedC = [] { opened["populated"]++; };
        PMeshesC = [] { opened["pmeshes"]++; };
        MeshImpC = [] { opened["meshimp"]++; };
        MeshImpSC = [] { opened["meshimps"]++; };
        emptyBanks();
        BANK_OBJ_NUMBER = -1;
    }
    void TearDown() override
    {
        clearScene();
        emptyBanks();
        void (**bridges[9])() = {&ShapedC, &FractalC, &GridC, &ImporterBankC, &PopulatedC, &PMeshesC, &MeshImpC,
                                 &MeshImpSC, &ScaleC};
        for (int k = 0; k < 9; k++) *bridges[k] = saved[k];
        MeshCommandTest::TearDown();
    }
    // The scene emptied with the levels of detail its added objects carry (the list does not own
    // them).
    static void clearScene()
    {
        for (int i = 0; i < Scene.NbAddedObjects; i++)
            if (Scene.AddedObjects[i]) ReleaseLod(Scene.AddedObjects[i]);
        memoryscene::Clear();
    }
    static void emptyBanks()
    {
        for (CObject3D*& b : Bank_Object) memoryscene::FreeObject(b), b = nullptr;
        for (CObject3D** r : {&ReplicateAdded, &ReplicateAdded2, &ReplicateAdded3, &ReplicateAdded4})
            memoryscene::FreeObject(*r), *r = nullptr;
    }
    static CObject3D* cube(float side = 2.0f)
    {
        CObject3D* o = new CObject3D;
        o->Cube(side, side, side);
        o->Coo = o->Rot = vmake(0, 0, 0);
        std::snprintf(o->Name, sizeof o->Name, "cube");
        return o;
    }
};

// Whether o's first face runs the other way round from the same face of r.
bool reversed(const CObject3D* o, const CObject3D* r)
{
    const CFace& a = o->Faces[0];
    const CFace& b = r->Faces[0];
    return a.v0 == b.v0 && a.v1 == b.v2 && a.v2 == b.v1;
}

TEST_F(BankCommandTest, GetObjectStoresACopyAtTheOriginInvertedForAnExteriorWorldObject)
{
    CObject3D* src = Box(vmake(5, 1, 2), 2);
    src->Rot = vmake(10, 20, 30);
    Scene.CurrentWorldObject = World(src);
    run(259);
    ASSERT_NE(Bank_Object[2], nullptr);
    EXPECT_EQ(BANK_OBJ_NUMBER, 2);
    EXPECT_EQ(Bank_Object[2]->Status, 0);
    EXPECT_TRUE(reversed(Bank_Object[2], src));
    EXPECT_EQ(Bank_Object[2]->Coo.x, 0.0f);
    EXPECT_EQ(Bank_Object[2]->Rot.y, 0.0f);
    EXPECT_EQ(logged("GETBANK 2"), 1);
    // A world object of kind 0 gives a plain copy; a second fill releases the first.
    src->Status = 0;
    run(259);
    EXPECT_FALSE(reversed(Bank_Object[2], src));
    // No current object: refused, the bank kept.
    CObject3D* kept = Bank_Object[2];
    Scene.CurrentWorldObject = 5;
    run(254);
    EXPECT_EQ(str_Attention, NOTHING);
    EXPECT_EQ(Bank_Object[0], nullptr);
    EXPECT_EQ(Bank_Object[2], kept);
}

TEST_F(BankCommandTest, BankDialogsRefuseAnEmptyBankButTheImportBrowserOpens)
{
    struct Case {
        int id;
        const char* dialog;
        bool needsBank;
    };
    const Case cases[] = {{535, "shaped", true},  {693, "fractal", true},     {682, "grid", true},
                          {40174, "importer", false}, {57104, "populated", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        opened.clear();
        run(c.id);
        EXPECT_EQ(opened[c.dialog], c.needsBank ? 0 : 1);
        EXPECT_EQ(str_Attention, c.needsBank ? NO_BANK : "");
    }
    Bank_Object[1] = cube();
    opened.clear();
    run(535);
    EXPECT_EQ(opened["shaped"], 1);
    EXPECT_EQ(BANK_OBJ_NUMBER, 1);
}

TEST_F(BankCommandTest, ProceduralDetailsRecordsTheSettingsAtOpening)
{
    Scene.CurrentWorldObject = World(Box(vmake(0, 0, 0)));
    run(506);
    EXPECT_STREQ(str_Attention, "You must set Bank object relative.");
    Bank_Object[2] = cube();
    pmesh_var_keepmapping = 1;
    pmesh_var_scale = 2000;
    pmesh_var_grid = 150;
    pmesh_var_decal = 40;
    // The dialog's own changes come after the line's settings.
    PMeshesC = [] { pmesh_var_decal = 999; };
    run(506);
    EXPECT_EQ(logged("PROCEDURALBANK3 1 2000 150 40"), 1);
    pmesh_var_keepmapping = 0;
    pmesh_var_decal = 2000;
}

TEST_F(BankCommandTest, BoundedGridOfBankOneAndItsRefusals)
{
    Bank_Object[0] = cube(2.0f);
    // Six wide on x (three banks), two deep on z (one bank): 3 x 1 copies.
    CObject3D* wide = new CObject3D;
    wide->Cube(6.0f, 1.0f, 2.0f);
    wide->Coo = wide->Rot = vmake(0, 0, 0);
    Scene.CurrentWorldObject = World(wide);
    const int undoBefore = nb_Undo;
    run(549);
    EXPECT_STREQ(str_Attention, "");
    ASSERT_EQ(Scene.NbWorldObjects, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(world(i)->Name, "GRID");
        EXPECT_EQ(WorldObjectSelected[i], 1);
    }
    EXPECT_EQ(nb_Undo, undoBefore + 1);
    // A grid that brings the list to 2048 objects: refused, no undo record.
    clearScene();
    CObject3D* huge = new CObject3D;
    huge->Cube(180.0f, 1.0f, 180.0f);
    huge->Coo = huge->Rot = vmake(0, 0, 0);
    Scene.CurrentWorldObject = World(huge);
    const int undoRefused = nb_Undo;
    run(549);
    EXPECT_STREQ(str_Attention, "You can not apply this without overpassing face and vertex limitation.");
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(nb_Undo, undoRefused);
    // Added mode and an empty bank.
    TOGGLE_ADDED = 1;
    run(549);
    EXPECT_EQ(str_Attention, NOTHING);
    TOGGLE_ADDED = 0;
    memoryscene::FreeObject(Bank_Object[0]);
    Bank_Object[0] = nullptr;
    run(549);
    EXPECT_EQ(str_Attention, NO_BANK);
    EXPECT_EQ(nb_Undo, undoRefused);
}

TEST_F(BankCommandTest, ReplicateHistoryHoldsFourNewestFirst)
{
    // 496 five times: the oldest released, four kept, each at the origin.
    for (int k = 0; k < 5; k++) {
        CObject3D* o = Box(vmake((float)k, 0, 0), 0, "r");
        std::snprintf(o->Name, sizeof o->Name, "r%d", k);
        Scene.CurrentWorldObject = World(o);
        NTREP = NFACESREP = 7;
        run(496);
        EXPECT_EQ(NTREP, -1);
        EXPECT_EQ(NFACESREP, -1);
    }
    EXPECT_STREQ(ReplicateAdded->Name, "r4");
    EXPECT_STREQ(ReplicateAdded2->Name, "r3");
    EXPECT_STREQ(ReplicateAdded3->Name, "r2");
    EXPECT_STREQ(ReplicateAdded4->Name, "r1");
    EXPECT_EQ(ReplicateAdded->Coo.x, 0.0f);
    // 15611 with four held: bank 1 pushed with kind 2, the others shifted by one.
    run(15611);
    EXPECT_EQ(str_Attention, NOTHING);
    Bank_Object[1] = cube();
    run(15611);
    EXPECT_STREQ(ReplicateAdded->Name, "cube");
    EXPECT_EQ(ReplicateAdded->Status, 2);
    EXPECT_STREQ(ReplicateAdded2->Name, "r4");
    EXPECT_STREQ(ReplicateAdded4->Name, "r2");
    // 15601 twice: one copy in bank 1, of kind 0 at the origin.
    run(15601);
    CObject3D* first = Bank_Object[1];
    run(15601);
    EXPECT_NE(Bank_Object[1], first);
    EXPECT_EQ(Bank_Object[1]->Status, 0);
    EXPECT_EQ(BANK_OBJ_NUMBER, 1);
}

TEST_F(BankCommandTest, ReplacementByBanksKeepsPlacementAndKind)
{
    // 307 on an empty bank records its line and refuses.
    CObject3D* o = Box(vmake(3, 4, 5), 2, "target");
    o->Rot = vmake(0, 90, 0);
    Scene.CurrentWorldObject = World(o);
    run(307);
    EXPECT_EQ(logged("REPLACE1"), 1);
    EXPECT_EQ(str_Attention, NOTHING);
    Bank_Object[0] = cube(1.0f);
    run(307);
    CObject3D* n = world(0);
    ASSERT_NE(n, o);
    EXPECT_EQ(n->Status, 2);
    EXPECT_STREQ(n->Name, "target");
    EXPECT_EQ(n->Coo.x, 3.0f);
    EXPECT_EQ(n->Rot.y, 90.0f);
    EXPECT_TRUE(reversed(n, Bank_Object[0]));
    EXPECT_STREQ(tooltipmsgstr, "REPLACE WITH BANK 1");
}

TEST_F(BankCommandTest, ReplacementByMatchingBankSize)
{
    Bank_Object[1] = cube(2.0f);  // the size of the target
    Bank_Object[3] = cube(4.0f);
    Scene.CurrentWorldObject = World(Box(vmake(0, 0, 0), 0, "same"));
    World(cube(3.0f));  // within no bank's 5 %
    run(16820);
    EXPECT_EQ(world(0)->nFaces, Bank_Object[1]->nFaces);
    EXPECT_STREQ(world(0)->Name, "same");
    // Shift fits the copy to the target's box: a target 4 % wider takes the bank's cube widened.
    for (int v = 0; v < world(0)->nVertices; v++) world(0)->Vertices[v].Stok.x *= 1.04f;
    run(16820, {meshedit::KEY_LEFT_SHIFT});
    ASSERT_TRUE(SoundObject(world(0)));
    float lo[3] = {1e6f, 1e6f, 1e6f}, hi[3] = {-1e6f, -1e6f, -1e6f};
    for (int v = 0; v < world(0)->nVertices; v++) {
        const CVector& p = world(0)->Vertices[v].Stok;
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; k++) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
    EXPECT_NEAR(hi[0] - lo[0], 2.08f, 1e-5f);
    EXPECT_NEAR(hi[1] - lo[1], 2.0f, 1e-5f);
    EXPECT_NEAR(hi[2] - lo[2], 2.0f, 1e-5f);
    // Four banks empty: refused.
    emptyBanks();
    run(16820);
    EXPECT_EQ(str_Attention, NOTHING);
}

TEST_F(BankCommandTest, SelectedFacesReplacedAndRefused)
{
    Bank_Object[0] = cube(0.5f);
    CObject3D* o = Box(vmake(0, 0, 0));
    Scene.CurrentWorldObject = World(o);
    run(15696);
    EXPECT_STREQ(str_Attention, "You must select faces before applying such an operations.");
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = 1;
    run(15696);
    EXPECT_STREQ(str_Attention, "Too much faces selected.");
    EXPECT_EQ(world(0), o);
    o->Faces[0].tag2 = o->Faces[1].tag2 = 1;
    for (int f = 2; f < o->nFaces; f++) o->Faces[f].tag2 = 0;
    const int faces = o->nFaces;
    run(15696);
    EXPECT_EQ(world(0)->nFaces, faces - 2 + Bank_Object[0]->nFaces);
    EXPECT_TRUE(SoundObject(world(0)));
    run(16200);
    EXPECT_STREQ(str_Attention, "You must insert a valid Replicate.");
    // By the replicate, as by a bank: the replacement is undone (it took no record).
    ReplicateAdded = cube(0.5f);
    const int before = world(0)->nFaces;
    for (int f = 0; f < world(0)->nFaces; f++) world(0)->Faces[f].tag2 = f < 2;
    FreeUndo();
    InitUndo();
    run(16200);
    EXPECT_EQ(world(0)->nFaces, before - 2 + ReplicateAdded->nFaces);
    ASSERT_EQ(UndoRecordCount(), 1);
    execute_undo();
    EXPECT_EQ(world(0)->nFaces, before);
}

TEST_F(BankCommandTest, LevelsOfDetailFromBanksAndReductions)
{
    TOGGLE_ADDED = 1;
    Bank_Object[1] = cube();
    // "From Bank 2" on a grouped added object removes its level of detail and adds none.
    CObject3D* grouped = Ball(1, 12);
    grouped->Referent = 0;
    grouped->Lod = cube();
    Scene.CurrentWorldObject = Added(grouped);
    run(15833);
    EXPECT_EQ(grouped->Lod, nullptr);
    grouped->Referent = -1;
    run(15833);
    ASSERT_NE(grouped->Lod, nullptr);
    EXPECT_EQ(grouped->Lod->nFaces, Bank_Object[1]->nFaces);
    // Halving twice: about a quarter of the object's faces.
    ReleaseLod(grouped);
    run(16052);
    ASSERT_NE(grouped->Lod, nullptr);
    const int half = grouped->Lod->nFaces;
    run(16052);
    EXPECT_LT(grouped->Lod->nFaces, half);
    EXPECT_LE(grouped->Lod->nFaces, grouped->nFaces * 35 / 100);
    EXPECT_STREQ(tooltipmsgstr, "CREATE REDUCE HALF");
    // World mode refuses.
    TOGGLE_ADDED = 0;
    run(16052);
    EXPECT_EQ(str_Attention, NOTHING);
}

TEST_F(BankCommandTest, DepthThirdOverFourAddedObjectsReportsItsProgress)
{
    TOGGLE_ADDED = TOGGLE_SELECTION = 1;
    for (int k = 0; k < 4; k++) {
        WorldObjectSelected[Added(Ball(1, 10, vmake((float)k * 3, 0, 0)))] = 1;
    }
    added(2)->nKeys = 0;
    CObject3D* keyed = added(3);
    CObject3D* keptLod = cube();
    keyed->Lod = keptLod;
    keyed->nKeys = 1;  // counted only: the command reads the count
    static std::vector<float> steps;
    steps.clear();
    void (*savedSet)(float) = SetValueProgressBar;
    SetValueProgressBar = [](float v) { steps.push_back(v); };
    run(16405);
    SetValueProgressBar = savedSet;
    EXPECT_EQ(steps, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.5f, 0.75f}));
    for (int k = 0; k < 3; k++) EXPECT_NE(added(k)->Lod, nullptr) << k;
    EXPECT_EQ(keyed->Lod, keptLod);
    keyed->nKeys = 0;
    EXPECT_STREQ(tooltipmsgstr, "CREATE LOD THIRD");
}

TEST_F(BankCommandTest, SweepDeletionAndReferentsWithLod)
{
    TOGGLE_ADDED = 1;
    const int base = Added(Ball(1, 8));
    const int instance = Added(Ball(1, 8, vmake(4, 0, 0)));
    const int plain = Added(Ball(1, 8, vmake(8, 0, 0)));
    added(instance)->Referent = base;
    added(base)->Lod = cube();
    // "Referents with LOD": only the base of an instance that has a level of detail.
    run(16050);
    EXPECT_EQ(WorldObjectSelected[base], 1);
    EXPECT_EQ(WorldObjectSelected[instance], 0);
    EXPECT_EQ(WorldObjectSelected[plain], 0);
    EXPECT_EQ(TOGGLE_SELECTION, 1);
    TOGGLE_SELECTION = 0;
    // Level 1: the object replaced by its level of detail, keeping its place and name.
    std::snprintf(added(base)->Name, sizeof added(base)->Name, "tree");
    CObject3D* lod = added(base)->Lod;
    run(16370);
    EXPECT_EQ(added(base), lod);
    EXPECT_STREQ(added(base)->Name, "tree");
    EXPECT_EQ(added(base)->Lod, nullptr);
    // "Delete L.O.D." on an object without one.
    Scene.CurrentWorldObject = plain;
    run(15830);
    EXPECT_EQ(str_Attention, NOTHING);
}

TEST_F(BankCommandTest, ImpostorBoxAndRestoreOutsideTheEditingView)
{
    TOGGLE_ADDED = 1;
    for (int k = 0; k < 8; k++) Added(Box(vmake((float)k, 0, 0), 0, k == 7 ? "oak tree" : "box"));
    Scene.CurrentWorldObject = 7;
    run(15831);
    ASSERT_EQ(Scene.NbAddedObjects, 9);
    EXPECT_STREQ(added(8)->Name, "IMP7");
    EXPECT_STREQ(added(8)->KeyNames, "IMPOSTORNAME \"oak tree\"");
    EXPECT_EQ(added(8)->Coo.x, 7.0f);
    EXPECT_EQ(Scene.CurrentWorldObject, 8);
    EXPECT_EQ(added(8)->Faces[0].nT, 1023);
    // "Restore Impostors" outside render mode 0: refused, its tooltip all the same.
    Scene.RenderMode = 1;
    tooltipmsgstr[0] = 0;
    run(57003);
    EXPECT_EQ(str_Attention, NOTHING);
    EXPECT_STREQ(tooltipmsgstr, "RESTORE ALL IMPOSTORS");
    Scene.RenderMode = 0;
    EXPECT_EQ(Scene.NbAddedObjects, 9);
}

TEST_F(BankCommandTest, PopulationRefusesVertexSelectionFirst)
{
    // The population tools show their messages through the information hook.
    POK_INFO = [](const char* text) { std::snprintf(str_Attention, sizeof str_Attention, "%s", text); };
    Scene.CurrentWorldObject = World(Box(vmake(0, 0, 0)));
    run(15807);
    EXPECT_STREQ(str_Attention, "You can not apply such operation without select vertices.");
    Scene.VertexSelection = 1;
    run(15807);
    EXPECT_STREQ(str_Attention, "You must select a replicate.");
    // The unchecked uses: the replicate rows without a replicate, an empty bank's population.
    for (int id : {16210, 16388, 16389, 16205, 15723, 15670}) {
        SCOPED_TRACE(id);
        run(id);
        EXPECT_EQ(str_Attention, NOTHING);
        EXPECT_EQ(Scene.NbWorldObjects, 1);
    }
}

TEST_F(BankCommandTest, InsideFacesThreeMirrorsBankThreeOnAnExteriorObject)
{
    // Two separate cubes in one object: two groups replaced by copies of bank entry 2.
    CObject3D* two = Box(vmake(0, 0, 0), 2);
    CObject3D* other = cube(1.0f);
    for (int v = 0; v < other->nVertices; v++) other->Vertices[v].Stok.x += 5.0f;
    two->Add(other);
    memoryscene::FreeObject(other);
    Scene.CurrentWorldObject = World(two);
    run(16203);
    EXPECT_STREQ(str_Attention, "Your bank object is not valid.");
    Bank_Object[2] = Ball(0.5f, 6);
    run(16203, {meshedit::KEY_LEFT_SHIFT});
    EXPECT_EQ(BANK_OBJ_NUMBER, 2);
    EXPECT_TRUE(SoundObject(world(0)));
    EXPECT_GT(world(0)->nFaces, 0);
}

TEST_F(BankCommandTest, ColliderOfAThousandFacesMapsOntoTheMostOpaqueTexel)
{
    // Slot 447, which no test fills: no pixel to pick.
    CObject3D* o = Ball(1, 23);
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].nT = 447;
    ASSERT_EQ(Scene.Textures[447].pixels, nullptr);
    ASSERT_GE(o->nFaces, 1000);
    Scene.CurrentWorldObject = World(o);
    // No texture in the slot: every vertex maps onto the texture's middle.
    run(16628);
    CObject3D* c = world(0);
    EXPECT_LE(c->nFaces, 160);
    EXPECT_GT(c->nFaces, 0);
    EXPECT_TRUE(SoundObject(c));
    for (int v = 0; v < c->nVertices; v++) {
        EXPECT_EQ(c->Vertices[v].Map.x, 0.5f);
        EXPECT_EQ(c->Vertices[v].Map.y, 0.5f);
    }
    EXPECT_EQ(logged("TRANSFORM TO COLLIDER"), 1);
    // A 4 x 2 texture whose most opaque texel is (3, 1): u 0.75, v 0.5.
    InfoTexture& t = Scene.Textures[5];
    t.width = 4, t.height = 2;
    t.pixels = static_cast<unsigned char*>(std::calloc(4 * 2 * 4, 1));
    t.pixels[(1 * 4 + 3) * 4 + 3] = 200;
    t.pixels[(1 * 4 + 1) * 4 + 3] = 100;
    for (int f = 0; f < c->nFaces; f++) c->Faces[f].nT = 5;
    run(16628);
    EXPECT_EQ(world(0)->Vertices[0].Map.x, 0.75f);
    EXPECT_EQ(world(0)->Vertices[0].Map.y, 0.5f);
    std::free(t.pixels);
    t.pixels = nullptr;
    t.width = t.height = 0;
}

TEST_F(BankCommandTest, ReduceMoreInBothModesAndTheSweepsLevelFour)
{
    // A single object with face selection reduces its selected faces only, recording nothing.
    CObject3D* o = Ball(1, 16);
    for (int f = 0; f < o->nFaces / 2; f++) o->Faces[f].tag2 = 1;
    const int faces = o->nFaces;
    Scene.CurrentWorldObject = World(o);
    Scene.FaceSelectionMode = 1;
    run(15729);
    EXPECT_LT(world(0)->nFaces, faces);
    EXPECT_GT(world(0)->nFaces, faces / 2);
    EXPECT_EQ(logged("REDUCE MORE"), 0);
    EXPECT_STREQ(tooltipmsgstr, "REDUCE MORE");
    Scene.FaceSelectionMode = 0;
    // Multi-selection reduces every selected object whole and records the line ("Reduce Plus"
    // records "REDUCE MORE" too).
    World(Ball(1, 16, vmake(4, 0, 0)));
    TOGGLE_SELECTION = 1;
    WorldObjectSelected[0] = WorldObjectSelected[1] = 1;
    run(16815);
    EXPECT_LT(world(1)->nFaces, faces);
    EXPECT_EQ(logged("REDUCE MORE"), 1);
    TOGGLE_SELECTION = 0;
    // Level 4 replaces an object by its level of detail and builds a new one only when that
    // level has no alpha texture.
    clearScene();
    TOGGLE_ADDED = 1;
    InfoTexture& t = Scene.Textures[6];
    t.used = 1, t.width = t.height = 1;
    t.pixels = static_cast<unsigned char*>(std::calloc(4, 1));  // alpha 0
    CObject3D* clear = Ball(1, 10);
    clear->Lod = Ball(1, 8);
    CObject3D* alpha = Ball(1, 10, vmake(4, 0, 0));
    alpha->Lod = Ball(1, 8);
    for (int f = 0; f < alpha->Lod->nFaces; f++) alpha->Lod->Faces[f].nT = 6;
    CObject3D* keyed = Ball(1, 10, vmake(8, 0, 0));
    CObject3D* keyedLod = Ball(1, 8);
    keyed->Lod = keyedLod;
    keyed->nKeys = 1;
    CObject3D* instance = Ball(1, 10, vmake(12, 0, 0));
    instance->Referent = 0;
    CObject3D* instanceLod = Ball(1, 8);
    instance->Lod = instanceLod;
    for (CObject3D* a : {clear, alpha, keyed, instance}) Added(a);
    run(16373);
    EXPECT_NE(added(0), clear);
    EXPECT_NE(added(0)->Lod, nullptr);
    EXPECT_NE(added(1), alpha);
    EXPECT_EQ(added(1)->Lod, nullptr);
    EXPECT_EQ(added(1)->Coo.x, 4.0f);
    EXPECT_EQ(added(2), keyed);
    EXPECT_EQ(keyed->Lod, keyedLod);
    EXPECT_EQ(added(3), instance);
    EXPECT_EQ(instance->Lod, instanceLod);
    keyed->nKeys = 0;
    std::free(t.pixels);
    t.pixels = nullptr;
    t.used = 0, t.width = t.height = 0;
}

TEST_F(BankCommandTest, JunctionMessagesAndVertexModeAfterwards)
{
    // An open box (its top taken off) to graft; a closed ball has no border to join.
    Bank_Object[1] = Ball(0.3f, 8);
    CObject3D* box = cube(0.5f);
    for (int f = 0; f < box->nFaces; f++) {
        const CFace& q = box->Faces[f];
        box->Faces[f].tag = box->Vertices[q.v0].Stok.y + box->Vertices[q.v1].Stok.y + box->Vertices[q.v2].Stok.y > 0.7f;
    }
    Bank_Object[0] = box->DuplicateSelected2(0);
    memoryscene::FreeObject(box);
    CObject3D* o = Box(vmake(0, 0, 0));
    Scene.CurrentWorldObject = World(o);
    run(16413);
    EXPECT_STREQ(str_Attention, "You must select Faces to replace.");
    Scene.FaceSelectionMode = 1;
    run(16413);
    EXPECT_STREQ(str_Attention, "You must Select Faces to replace.");
    run(16416);
    EXPECT_STREQ(str_Attention, "Object to Add undefined.");
    // The two faces of the cube's top: cut out, the open box grafted there and appended.
    int top = 0;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& q = o->Faces[f];
        const float y = (o->Vertices[q.v0].Stok.y + o->Vertices[q.v1].Stok.y + o->Vertices[q.v2].Stok.y) / 3;
        o->Faces[f].tag2 = y > 0.99f ? 1 : 0;
        top += o->Faces[f].tag2;
    }
    ASSERT_EQ(top, 2);
    const int faces = o->nFaces;
    // The closed ball: refused before the faces are cut.
    run(16414);
    EXPECT_STREQ(str_Attention, "No object can be added.");
    EXPECT_EQ(world(0), o);
    run(16413);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_EQ(world(0)->nFaces, faces - 2);
    EXPECT_STREQ(str_Attention, "");
    EXPECT_EQ(Scene.VertexSelection, 1);
    EXPECT_EQ(Scene.FaceSelectionMode, 0);
    EXPECT_STREQ(tooltipmsgstr, "JUNCTION TO OBJECT");
    EXPECT_TRUE(SoundObject(world(1)));
    // The graft turned over onto the top, its border's mean (0, 0.25, 0) 1.2 times below the top's
    // centre (0, 1, 0). The fixture's run fills the stack with NaN first, so a placement built on
    // an unset matrix shows here on every run.
    EXPECT_NEAR(world(1)->Coo.x, 0.0f, 1e-5f);
    EXPECT_NEAR(world(1)->Coo.y, 1.3f, 1e-5f);
    EXPECT_NEAR(world(1)->Coo.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(world(1)->Rot.x), 180.0f, 1e-3f);
    EXPECT_NEAR(world(1)->Rot.y, 0.0f, 1e-3f);
    EXPECT_NEAR(world(1)->Rot.z, 0.0f, 1e-3f);
}

// A flat square whose border runs straight through the middle of each side, as the polygons of a
// COFF file cut it (libcgal-demo's mesh_with_colors), grafted onto itself: the band's
// triangulation met three border points in a row and gave triangles with two corners on one
// point. And a junction that cannot be made (one square onto one square) leaves the scene as it
// was, with no undo record: it cut the faces out and appended the graft before it failed. So
// does a replacement of every face.
TEST_F(BankCommandTest, JunctionOntoStraightBordersAndOneThatCannotBeMade)
{
    CObject3D* square = new CObject3D;
    const float xy[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
    const int corners[6][3] = {{0, 7, 1}, {1, 3, 2}, {5, 7, 6}, {1, 4, 3}, {1, 5, 4}, {1, 7, 5}};
    square->Init(8, 6);
    for (int v = 0; v < 8; v++) {
        std::memset(static_cast<void*>(&square->Vertices[v]), 0, sizeof(CVertex));
        square->Vertices[v].Stok = vmake(xy[v][0], xy[v][1], 0);
    }
    for (int f = 0; f < 6; f++) {
        std::memset(static_cast<void*>(&square->Faces[f]), 0, sizeof(CFace));
        square->Faces[f].Init(corners[f][0], corners[f][1], corners[f][2]);
    }
    square->SetFaces();
    square->CalculateNormals(-1);
    square->Coo = square->Rot = vmake(0, 0, 0);
    // Two strips of four squares, the second's top edge on the first's bottom with corners of its
    // own, the first strip's faces and two of the second's selected: the selection's border is no
    // single loop (libcgal-demo's quads_to_stitch, its first ten faces).
    CObject3D* strips = new CObject3D;
    const int quads[16][3] = {{5, 3, 6},    {5, 4, 3},    {3, 7, 6},    {3, 2, 7},    {1, 7, 2},   {1, 8, 7},
                              {1, 9, 8},    {1, 0, 9},    {15, 13, 16}, {15, 14, 13}, {13, 17, 16}, {13, 12, 17},
                              {11, 17, 12}, {11, 18, 17}, {11, 19, 18}, {11, 10, 19}};
    strips->Init(20, 16);
    for (int v = 0; v < 20; v++) {
        std::memset(static_cast<void*>(&strips->Vertices[v]), 0, sizeof(CVertex));
        const int k = v % 10, row = v / 10;
        const float x = k < 5 ? 1 - 0.25f * (float)k : 0.25f * (float)(k - 5);
        strips->Vertices[v].Stok = vmake(x, k < 5 ? -(float)row : -(float)row - 1, 0);
    }
    for (int f = 0; f < 16; f++) {
        std::memset(static_cast<void*>(&strips->Faces[f]), 0, sizeof(CFace));
        strips->Faces[f].Init(quads[f][0], quads[f][1], quads[f][2]);
    }
    strips->SetFaces();
    strips->CalculateNormals(-1);
    strips->Coo = strips->Rot = vmake(0, 0, 0);
    const struct {
        CObject3D* target;
        int selected;
        bool joined;
    } cases[] = {{square, 6, true}, {memoryscene::MappedGrid(1, 1, 0), 2, false}, {strips, 10, false}};
    for (const auto& c : cases) {
        clearScene();
        FreeUndo();
        InitUndo();
        emptyBanks();
        Bank_Object[0] = c.target->Duplicate2();
        CObject3D* o = c.target == square ? square->Duplicate2() : c.target;
        Scene.CurrentWorldObject = World(o);
        for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag2 = f < c.selected;
        for (int v = 0; v < o->nVertices; v++) o->Vertices[v].tag = 0;
        const int faces = o->nFaces;
        Scene.FaceSelectionMode = 1;
        run(16413);
        if (c.joined) {
            ASSERT_EQ(Scene.NbWorldObjects, 2);
            EXPECT_STREQ(str_Attention, "");
            EXPECT_TRUE(SoundObject(world(1)));
            EXPECT_GT(world(1)->nFaces, faces);
        } else {
            EXPECT_STREQ(str_Attention, "No object can be added.");
            ASSERT_EQ(Scene.NbWorldObjects, 1);
            EXPECT_EQ(world(0), o);
            EXPECT_EQ(world(0)->nFaces, faces);
            EXPECT_EQ(UndoRecordCount(), 0);
            for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag, 0) << f;
            for (int v = 0; v < o->nVertices; v++) EXPECT_EQ(o->Vertices[v].tag, 0) << v;
        }
    }
    // Every face selected for a replacement: refused, the tags left as they were.
    for (int f = 0; f < world(0)->nFaces; f++) world(0)->Faces[f].tag2 = 1;
    run(15696);
    EXPECT_STREQ(str_Attention, "Too much faces selected.");
    for (int f = 0; f < world(0)->nFaces; f++) EXPECT_EQ(world(0)->Faces[f].tag, 0) << f;
    memoryscene::FreeObject(square);
}

TEST_F(BankCommandTest, RefusalsOfEmptyBanksAndInvalidIndices)
{
    struct Case {
        int id;
        bool added;
        const char* text;
    };
    const Case cases[] = {
        {15832, true, "You must set up BANK objects first."},  // level of detail from an empty bank
        {15835, true, "You must set up BANK objects first."},
        {57215, true, "There is nothing to do with your selection."},  // the current index past the list
        {15831, true, "There is nothing to do with your selection."},
        {16205, false, "There is nothing to do with your selection."},  // no replicate
        {16254, false, "There is nothing to do with your selection."},
        {57161, false, "You must set up BANK objects first."},
        {15873, false, ""},  // an outline of fewer than two points: nothing
    };
    Added(Box(vmake(0, 0, 0)));
    World(Box(vmake(0, 0, 0)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TOGGLE_ADDED = c.added;
        Scene.CurrentWorldObject = c.id == 57215 || c.id == 15831 ? 5 : 0;
        run(c.id);
        EXPECT_STREQ(str_Attention, c.text);
        EXPECT_EQ(Scene.NbAddedObjects, 1);
        EXPECT_EQ(Scene.NbWorldObjects, 1);
        EXPECT_EQ(added(0)->Lod, nullptr);
    }
    // A scale whose dialog answers 0: nothing, no tooltip.
    TOGGLE_ADDED = 0;
    ScaleC = [] {
        choice_value = 0.0f;
        RETURNOFTHEREVENANT = 1;
    };
    run(15683);
    EXPECT_STREQ(tooltipmsgstr, "");
}

TEST_F(BankCommandTest, MatchingSizeDrawsAmongEqualBanks)
{
    Bank_Object[0] = cube(2.0f);
    Bank_Object[2] = Ball(1.0f, 6);  // the same box as the cube
    std::srand(7);
    for (int k = 0; k < 40; k++) World(Box(vmake((float)k * 3, 0, 0)));
    TOGGLE_SELECTION = 1;
    for (int k = 0; k < 40; k++) WorldObjectSelected[k] = 1;
    run(16820);
    int cubes = 0, balls = 0;
    for (int k = 0; k < 40; k++) {
        cubes += world(k)->nFaces == Bank_Object[0]->nFaces;
        balls += world(k)->nFaces == Bank_Object[2]->nFaces;
        EXPECT_EQ(world(k)->Coo.x, (float)k * 3);
    }
    EXPECT_EQ(cubes + balls, 40);
    // The first matching bank unless a draw above 70 (about 29 in 100) takes the later one.
    EXPECT_GT(cubes, balls);
    EXPECT_GT(balls, 0);
}

TEST_F(BankCommandTest, GroupsByShiftLeavesWithoutAndTheQuadRefusalAfterTheBusyCursor)
{
    // Three separate cubes in one object of kind 2, two of them selected: bank 1 placed turned
    // inside out on each selected leaf group, or with Shift one copy for the whole selection.
    auto twoCubes = [] {
        CObject3D* three = Box(vmake(0, 0, 0), 2);
        for (float dx : {5.0f, 10.0f}) {
            CObject3D* other = cube(1.0f);
            for (int v = 0; v < other->nVertices; v++) other->Vertices[v].Stok.x += dx;
            three->Add(other);
            memoryscene::FreeObject(other);
        }
        for (int f = 0; f < three->nFaces; f++) three->Faces[f].tag2 = f < 24 ? 1 : 0;
        return three;
    };
    Bank_Object[0] = Ball(0.5f, 6);
    Scene.CurrentWorldObject = World(twoCubes());
    run(16201);
    const int leaves = world(0)->nFaces;
    EXPECT_TRUE(SoundObject(world(0)));
    clearScene();
    Scene.CurrentWorldObject = World(twoCubes());
    run(16201, {meshedit::KEY_LEFT_SHIFT});
    const int groups = world(0)->nFaces;
    EXPECT_TRUE(SoundObject(world(0)));
    EXPECT_NE(leaves, groups);
    EXPECT_EQ(BANK_OBJ_NUMBER, 0);
    // The quad replacement with an empty bank: the busy cursor first, then the refusal.
    CursorShape = 0;
    run(16251);
    EXPECT_STREQ(str_Attention, NOTHING.c_str());
    EXPECT_EQ(CursorShape, 1);
    ChangeCursor(0);
}

TEST_F(BankCommandTest, DepthThicknessRefusesAFullList)
{
    CObject3D* o = Box(vmake(0, 0, 0));
    Scene.CurrentWorldObject = World(o);
    Scene.NbWorldObjects = SCENE_OBJECTS;  // the other places empty: the list counts as full
    tooltipmsgstr[0] = 0;
    run(16824);
    EXPECT_STREQ(str_Attention, NOTHING.c_str());
    EXPECT_STREQ(tooltipmsgstr, "");
    EXPECT_EQ(world(0), o);
    Scene.NbWorldObjects = 1;
    run(16824);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    EXPECT_STREQ(tooltipmsgstr, "SYMETRY /Y");
}

}  // namespace
