// Primitives of the creation commands, plain and bevelled.
#include "modelfixtures.h"

#include "modelling/creation.h"
#include "modelling/edgetable.h"
#include "modelling/genparams.h"
#include "modelling/boxes.h"
#include "modelling/replicate.h"
#include "core/editorhooks.h"
#include "core/framestate.h"
#include "core/messages.h"
#include "scene/banks.h"
#include "scene/zor.h"

using namespace mfix;

namespace {

// Both tests that walk this table expect each id to yield a valid object. The id 12345 must stay
// out of it, since it serves as the unknown one.
const int IDS[] = {40069, 40070, 40071, 40072, 40073, 40074, 40170, 40203, 40212, 342, 592, 593, 626, 15110, 16616, 16708};

// Builds a throwaway object with the given mesh call and returns only its vertex count, so an
// expected count comes from the mesh code itself and not from a literal that would need updating.
int verticesOf(std::function<void(CObject3D*)> build)
{
    CObject3D* o = new CObject3D;
    build(o);
    const int n = o->nVertices;
    release(o);
    return n;
}

}  // namespace

TEST(Creation, EveryPrimitivePlainAndBevelled)
{
    PGActif = PGDefault;
    for (int id : IDS) {
        // Reset in every round: the previous round left style at 1, and without this the plain
        // object of the second id onwards would be built bevelled too.
        PGEdit = PGDefault;
        CObject3D* plain = CreatePrimitiveObject(id);
        ASSERT_TRUE(plain) << id;
        EXPECT_STREQ(plain->Name, "OBJ");
        EXPECT_GT(plain->nFaces, 0) << id;
        // The 32-ring environment sphere's pole triangles are slivers of about 1e-8 area.
        valid(plain, id != 15110);
        // Closedness is taken from the plain shape because some primitives may be open; the
        // bevelled one must have no open edge only where the plain one had none.
        const bool closedPlain = CountOpenEdges(plain) == 0;
        for (int j = 0; j < plain->nFaces; j++) EXPECT_EQ(plain->Faces[j].tag2, 0);
        PGEdit.style = 1;
        CObject3D* bev = CreatePrimitiveObject(id);
        ASSERT_TRUE(bev) << id;
        valid(bev, id != 15110);
        if (closedPlain) {
            EXPECT_EQ(CountOpenEdges(bev), 0) << "bevelled " << id;
        }
        // 40071 and 15110 must keep the plain object's Status even with style 1. Of the ids that
        // do bevel, 592 ends with 1 and the others with 0.
        const bool bevels = id != 40071 && id != 15110;
        EXPECT_EQ(bev->Status, bevels ? (id == 592 ? 1 : 0) : plain->Status) << id;
        release(plain);
        release(bev);
    }
    PGEdit = PGDefault;
    EXPECT_EQ(CreatePrimitiveObject(12345), nullptr);
}

TEST(Creation, DefaultCounts)
{
    PGActif = PGDefault;
    PGEdit = PGDefault;
    // One row: the command id, the num and style put into PGActif, and the direct mesh call that
    // must give the same number of vertices.
    struct Case {
        int id, num, style;
        std::function<void(CObject3D*)> same;
    };
    // For 40071 the last argument of Tunnel is half of num in whole numbers, so 8 gives 4 and 7
    // gives 3; with style 1 the match is Tunnel2 with the full 8.
    for (const Case& c : std::vector<Case>{
             {592, 8, 0, [](CObject3D* o) { o->Tore(4, 2, 12); }},
             {16616, 8, 0, [](CObject3D* o) { o->Disk(8, 32, 8); }},
             {40071, 8, 0, [](CObject3D* o) { o->Tunnel(2, 4, 4, 4); }},
             {40071, 7, 0, [](CObject3D* o) { o->Tunnel(2, 4, 4, 3); }},
             {40071, 8, 1, [](CObject3D* o) { o->Tunnel2(2, 4, 4, 8); }},
             {40069, 8, 0, [](CObject3D* o) { o->Cube2i(4, 4, 4); }},
         }) {
        PGActif.num = c.num;
        PGActif.style = c.style;
        CObject3D* o = CreatePrimitiveObject(c.id);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->nVertices, verticesOf(c.same)) << c.id << " " << c.num;
        release(o);
    }
    // Back to the defaults first, so that the zero p set below is the only thing that differs from
    // an ordinary creation.
    PGActif = PGDefault;
    // Zero depth divisor: an arc of no depth, every face collapsed; no object (it was one without
    // faces, its face array leaked).
    PGActif.p = 0;
    EXPECT_EQ(CreatePrimitiveObject(40212), nullptr);
    PGActif = PGDefault;
}

namespace {

// POK_INFO is a plain function pointer and can carry no state, so the captured texts go into this
// variable, emptied in SetUp.
std::vector<std::string> infoMessages;
void captureInfo(const char* text) { infoMessages.push_back(text); }

// An empty world and the editor state the creation command reads, restored afterwards.
struct CreationCommandScene : ::testing::Test {
    // The hook found by SetUp, put back by TearDown so that later tests don't write into
    // infoMessages.
    void (*savedInfo)(const char*) = nullptr;
    void SetUp() override
    {
        clearWorld();
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_TEMPNOADDED = 0;
        PGActif = PGDefault;
        PGEdit = PGDefault;
        LOCAL_CREATE_OBJECT = vmake(0, 0, 0);
        savedInfo = POK_INFO;
        POK_INFO = captureInfo;
        infoMessages.clear();
        ClearEditorServiceLog();
    }
    void TearDown() override
    {
        clearWorld();
        for (int i = 0; i < Scene.NbAddedObjects; i++) {
            release(Scene.AddedObjects[i]);
            Scene.AddedObjects[i] = nullptr;
        }
        Scene.NbAddedObjects = 0;
        // Taken by reference, so that the null is written into the bank slot itself and no
        // released pointer stays there.
        for (CObject3D*& b : Bank_Object) {
            release(b);
            b = nullptr;
        }
        release(obj_generated);
        obj_generated = nullptr;
        CloudsC = nullptr;
        // Only cleared, not released: the test points it at a bank object, which the loop above
        // has already released.
        ReplicateAdded = nullptr;
        TOGGLE_ADDED = TOGGLE_SELECTION = TOGGLE_TEMPNOADDED = 0;
        std::fill(WorldObjectSelected, WorldObjectSelected + 8, 0);
        PGEdit = PGDefault;
        POK_INFO = savedInfo;
    }
    static void clearWorld()
    {
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            release(Scene.WorldObjects[i]);
            Scene.WorldObjects[i] = nullptr;
        }
        Scene.NbWorldObjects = 0;
        // -1 stands for no object. The first creation of a test therefore finds -1 as the previous
        // selection.
        Scene.CurrentWorldObject = -1;
        Scene.SecondSelectedObject = -1;
    }
    static bool logged(const std::string& line)
    {
        for (const std::string& l : EditorServiceLog())
            if (l == line) return true;
        return false;
    }
    // The object just created: last of the world objects and current.
    static CObject3D* created(int count)
    {
        EXPECT_EQ(Scene.NbWorldObjects, count);
        EXPECT_EQ(Scene.CurrentWorldObject, count - 1);
        EXPECT_EQ(TOGGLE_ADDED, 0);
        EXPECT_EQ(Scene.ViewDistance, 10.0f);
        EXPECT_EQ(vdist2(Decalage, vmake(0, 0, 0)), 0.0f);
        return count > 0 ? Scene.WorldObjects[count - 1] : nullptr;
    }
};

}  // namespace

TEST_F(CreationCommandScene, PrimitivesGoToTheWorldAndBecomeCurrent)
{
    // Both buttons are set so that the zero sum below means something: even an unknown id,
    // answered with false, must clear them.
    Bouton[0] = Bouton[1] = 1;
    EXPECT_FALSE(CreateObjectWorldFunction(12345, 0));
    EXPECT_EQ(Bouton[0] + Bouton[1], 0);
    int n = 0;
    for (int id : IDS) {
        // Moved off zero on purpose, since created() expects the creation to bring it back to the
        // origin.
        Decalage = vmake(3, 3, 3);
        Bouton[0] = 1;
        // Read before the call, which must move it to SecondSelectedObject: -1 in the first round,
        // then 0, 1 and so on.
        const int previous = Scene.CurrentWorldObject;
        ASSERT_TRUE(CreateObjectWorldFunction(id, 0)) << id;
        CObject3D* o = created(++n);
        ASSERT_TRUE(o);
        EXPECT_EQ(Scene.SecondSelectedObject, previous);
        EXPECT_EQ(Bouton[0], 0);
        EXPECT_STREQ(o->Name, "OBJ");
        valid(o, id != 15110);
    }
    // The tooltips: the sphere and the environment sphere always; the others only while
    // TOGGLE_TEMPNOADDED is 0, which each creation clears.
    ClearEditorServiceLog();
    // The first cube is silent but resets the flag to 0, so the second, identical call does log
    // its tooltip. The log was emptied just before because the loop had already created a cube.
    TOGGLE_TEMPNOADDED = 1;
    CreateObjectWorldFunction(40069, 0);
    EXPECT_FALSE(logged("tooltip CREATE CUBE"));
    EXPECT_EQ(TOGGLE_TEMPNOADDED, 0);
    CreateObjectWorldFunction(40069, 0);
    EXPECT_TRUE(logged("tooltip CREATE CUBE"));
    TOGGLE_TEMPNOADDED = 1;
    CreateObjectWorldFunction(40074, 0);
    EXPECT_TRUE(logged("tooltip CREATE SPHERE"));
}

TEST_F(CreationCommandScene, NextToTheCurrentAddedObject)
{
    CObject3D* a = cube(1);
    a->Coo.Init(5, 6, 7);
    Scene.AddedObjects[0] = a;
    Scene.NbAddedObjects = 1;
    // With TOGGLE_ADDED at 1 this index refers to the added objects; the world is still empty. The
    // new object must land at (5, 6, 7) + (1, 0, 0) = (6, 6, 7).
    Scene.CurrentWorldObject = 0;
    TOGGLE_ADDED = 1;
    LOCAL_CREATE_OBJECT = vmake(1, 0, 0);
    ASSERT_TRUE(CreateObjectWorldFunction(40069, 0));
    CObject3D* o = created(1);
    EXPECT_LT(vdist2(o->Coo, vmake(6, 6, 7)), 1e-10f);
    EXPECT_EQ(Scene.NbAddedObjects, 1);
}

TEST_F(CreationCommandScene, BankReplicateCloudsAndMetaballs)
{
    // Empty bank, no replicate object: nothing, with the message.
    EXPECT_TRUE(CreateObjectWorldFunction(40101, 0));
    // True means that the command was recognised, not that an object was made; the count and the
    // messages tell the two apart.
    EXPECT_TRUE(CreateObjectWorldFunction(15320, 0));
    EXPECT_EQ(Scene.NbWorldObjects, 0);
    EXPECT_EQ(infoMessages, (std::vector<std::string>{"There is nothing to do with your selection.",
                                                       "There is nothing to do with your selection."}));
    // A bank copy: reversed winding, kind 2, bevelled or not.
    Bank_Object[1] = cube(2);
    // Status and name are given values other than the expected 2 and "OBJ", so a copy that merely
    // kept them would fail.
    Bank_Object[1]->Status = 1;
    std::strcpy(Bank_Object[1]->Name, "BANKED");
    for (int style : {0, 1}) {
        PGEdit.style = style;
        ASSERT_TRUE(CreateObjectWorldFunction(40101, 0));
        CObject3D* o = created(Scene.NbWorldObjects);
        EXPECT_EQ(o->Status, 2);
        EXPECT_STREQ(o->Name, "OBJ");
        valid(o);
        if (!style) {
            EXPECT_EQ(o->Faces[0].v1, Bank_Object[1]->Faces[0].v2);
            EXPECT_EQ(o->Faces[0].v2, Bank_Object[1]->Faces[0].v1);
        }
    }
    // Plain again, so that the first face of the replicate copy can be compared with the bank
    // object corner by corner.
    PGEdit.style = 0;
    // A replicate copy keeps its reference's name and gets kind 0.
    ReplicateAdded = Bank_Object[1];
    ASSERT_TRUE(CreateObjectWorldFunction(15320, 0));
    CObject3D* r = created(3);
    EXPECT_STREQ(r->Name, "BANKED");
    EXPECT_EQ(r->Status, 0);
    EXPECT_EQ(r->Faces[0].v1, Bank_Object[1]->Faces[0].v1);

    // Clouds: no dialog ends as a Cancel; a dialog that made an object gives it once.
    EXPECT_TRUE(CreateObjectWorldFunction(678, 0));
    EXPECT_EQ(Scene.NbWorldObjects, 3);
    CloudsC = [] {
        obj_generated = cube(1);
        RETURNOFTHEREVENANT = 1;
    };
    ClearEditorServiceLog();
    ASSERT_TRUE(CreateObjectWorldFunction(678, 0));
    EXPECT_TRUE(logged("undo 6666667 0"));
    // The generated object now belongs to the world. Were the pointer kept, TearDown would release
    // the same object twice.
    EXPECT_EQ(obj_generated, nullptr);
    valid(created(4));
    CloudsC = [] { RETURNOFTHEREVENANT = 1; };  // OK without a generated object
    EXPECT_TRUE(CreateObjectWorldFunction(678, 0));
    EXPECT_EQ(Scene.NbWorldObjects, 4);
    CloudsC = [] {
        // Reuses an object that is already there instead of overwriting its only pointer. Return
        // value 2 is not an OK, so the world must stay at four.
        obj_generated = obj_generated ? obj_generated : cube(1);
        RETURNOFTHEREVENANT = 2;
    };
    EXPECT_TRUE(CreateObjectWorldFunction(678, 0));
    EXPECT_EQ(Scene.NbWorldObjects, 4);

    // Metaballs: named markers, the subtracted one at the current world object.
    Scene.WorldObjects[3]->Coo.Init(9, 8, 7);
    ASSERT_TRUE(CreateObjectWorldFunction(459, 0));
    CObject3D* b = created(5);
    EXPECT_STREQ(b->Name, "BALL -");
    EXPECT_EQ(b->Status, 667);
    EXPECT_LT(vdist2(b->Coo, vmake(9, 8, 7)), 1e-10f);
    // Zeroed first, so that the 1 found afterwards can only come from creating the added ball.
    CALC_METABALLS = 0;
    ASSERT_TRUE(CreateObjectWorldFunction(345, 0));
    EXPECT_STREQ(created(6)->Name, "BALL +");
    EXPECT_EQ(Scene.WorldObjects[5]->Status, 666);
    EXPECT_EQ(CALC_METABALLS, 1);
    valid(Scene.WorldObjects[5]);
}

TEST_F(CreationCommandScene, DomeAroundTheSelectionAndFullWorld)
{
    for (int i = 0; i < 2; i++) {
        CObject3D* o = cube(2);
        o->Coo.Init(i ? 4.0f : 0.0f, 0, 0);
        o->Calculate();
        Scene.WorldObjects[i] = o;
        WorldObjectSelected[i] = 1;
    }
    Scene.NbWorldObjects = 2;
    TOGGLE_SELECTION = 1;
    LOCAL_CREATE_OBJECT = vmake(50, 50, 50);  // not used around a selection
    ASSERT_TRUE(CreateObjectWorldFunction(16708, 0));
    CObject3D* d = created(3);
    // Union box x -1..5, y -1..1, z -1..1: centre (2, 1 + 2/16, 0), radius sqrt(36 + 4).
    EXPECT_LT(vdist2(d->Coo, vmake(2, 1.125f, 0)), 1e-8f);
    // The extents of the union box are 6, 2 and 2, hence 36 + 4 under the root and a radius of
    // about 6.32. Sizes are compared, not corners, because the reference stays unplaced.
    CObject3D* ref = new CObject3D;
    ref->Dome(std::sqrt(40.0f), 8);
    CVector mn, mx, rmn, rmx;
    Box(d, mn, mx);
    Box(ref, rmn, rmx);
    EXPECT_NEAR(mx.x - mn.x, rmx.x - rmn.x, 1e-3f);
    EXPECT_NEAR(mx.z - mn.z, rmx.z - rmn.z, 1e-3f);
    release(ref);
    valid(d);

    // A full world array: the command is taken, nothing is created, nothing is written.
    const int saved = Scene.NbWorldObjects;
    // Only the count is raised; just three slots hold objects. The true count must return before
    // TearDown, which walks the array by it.
    Scene.NbWorldObjects = SCENE_OBJECTS;
    infoMessages.clear();
    EXPECT_TRUE(CreateObjectWorldFunction(40069, 0));
    EXPECT_EQ(Scene.NbWorldObjects, SCENE_OBJECTS);
    EXPECT_EQ(infoMessages.size(), 1u);
    Scene.NbWorldObjects = saved;
}
