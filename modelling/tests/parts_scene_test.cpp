// The split commands on the edited scene: pieces appended after the kept objects, the source
// deleted with the scene's tables in step, volumes and closedness kept, morph keys following the
// welded vertices, and a full array refusing with nothing lost.
#include "cmake/test_paths.h"
#include "modelfixtures.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "modelling/parts.h"
#include "scene/zor.h"

#include <random>

using namespace mfix;

namespace {

// Moves the vertices rather than the object's placement, so the offset is still in the geometry
// after several solids are joined into one object.
CObject3D* shifted(CObject3D* o, CVector d)
{
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vadd(o->Vertices[i].Stok, d);
    return placed(o);
}

// k separate closed solids in one object, the i-th in the x-z quadrant i % 4 around the origin.
CObject3D* solids(int k, std::mt19937& rng, double& vol)
{
    CObject3D* all = nullptr;
    vol = 0;
    for (int e = 0; e < k; e++) {
        CObject3D* s = e % 3 == 0 ? cube(0.5f + 0.1f * (rng() % 5)) : e % 3 == 1 ? sphere(0.8f, 8) : torus(1, 0.3f, 8);
        // Every four solids move out to a larger ring: solids 0 to 3 sit at distance 3 on each
        // axis, 4 to 7 at 6. Solid 5, for example, lands at x 6 and z -6, away from solid 1 at 3
        // and -3.
        const float r = 3.0f + 3.0f * (float)(e / 4);
        const float x = (e % 2 ? 1 : -1) * r, z = (e % 4 >= 2 ? 1 : -1) * r;
        shifted(s, vmake(x, 0.1f * (float)(rng() % 7), z));
        vol += volume(s);
        if (!all) {
            all = s;
        } else {
            all->Add(s);
            release(s);
        }
    }
    // Two recognisable values, looked for later on the pieces to show what they inherit from the
    // source.
    all->Status = 5;
    all->Status2 = 7;
    return all;
}

int messages = 0;
void countMessage(const char*) { messages++; }

// Runs the commands on the global scene, with the message hook replaced by a counter. Setup and
// teardown both clear the shared state, so no test depends on the one before.
struct SplitCommands : ::testing::Test {
    ZOR& z = Scene;
    void (*savedInfo)(const char*) = nullptr;

    void SetUp() override
    {
        savedInfo = POK_INFO;
        POK_INFO = countMessage;
        reset();
    }
    // Also called between rounds inside a test, which is why it clears the toggles, the selection
    // and the message count along with the scene.
    void reset()
    {
        z.Clean();
        TOGGLE_SELECTION = 0;
        TOGGLE_ADDED = 0;
        std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
        messages = 0;
    }
    void TearDown() override
    {
        z.Clean();
        TOGGLE_SELECTION = 0;
        TOGGLE_ADDED = 0;
        std::memset(WorldObjectSelected, 0, sizeof WorldObjectSelected);
        POK_INFO = savedInfo;
    }

    // Objects "keep0", src, "keep2" in the array of the given kind, the source current; each
    // object's visibility flag tells it apart.
    std::pair<CObject3D*, CObject3D*> put(CObject3D* src, bool added)
    {
        CObject3D* a = cube();
        CObject3D* b = cube();
        std::snprintf(a->Name, sizeof a->Name, "keep0");
        std::snprintf(b->Name, sizeof b->Name, "keep2");
        CObject3D** array = added ? z.AddedObjects : z.WorldObjects;
        unsigned char* visible = added ? z.AddedVisible : z.WorldVisible;
        array[0] = a;
        array[1] = src;
        array[2] = b;
        visible[0] = 10;
        visible[1] = 11;
        visible[2] = 12;
        (added ? z.NbAddedObjects : z.NbWorldObjects) = 3;
        // The source sits between the kept objects, so removing it has to move the third object
        // and its visibility flag down one slot.
        z.CurrentWorldObject = 1;
        // The scene holds these objects now; the pointers are for comparison only and are not to
        // be released by the test.
        return {a, b};
    }

    // The kept objects first (with their own table entries), then `pieces` new objects.
    void checkLayout(bool added, std::pair<CObject3D*, CObject3D*> kept, int pieces)
    {
        CObject3D** array = added ? z.AddedObjects : z.WorldObjects;
        const unsigned char* visible = added ? z.AddedVisible : z.WorldVisible;
        // Three objects less the source, plus the pieces. The assertion stops here on a wrong
        // count, before slots are read that may not be filled.
        ASSERT_EQ(added ? z.NbAddedObjects : z.NbWorldObjects, 2 + pieces);
        EXPECT_EQ(array[0], kept.first);
        EXPECT_EQ(array[1], kept.second);
        EXPECT_EQ(visible[0], 10);
        // The value 12 must have moved from slot 2 to slot 1 with its object; finding 11 would
        // mean that the deleted source's entry stayed behind.
        EXPECT_EQ(visible[1], 12);
    }
};

}  // namespace

// Runs both commands on the same kind of input. The solids are separate, so splitting by elements
// and grouping touching faces must each give k pieces.
TEST_F(SplitCommands, ElementsAndTouchingGroupsReplaceTheSource)
{
    std::mt19937 rng(11);
    const int rounds = KESTOMAR_SANITIZED ? 4 : 12;
    for (int r = 0; r < rounds; r++)
        for (int command = 0; command < 2; command++) {
            // Odd rounds use the added objects, even rounds the world objects. The toggle is set
            // after reset, which would clear it.
            const bool added = r % 2 == 1;
            reset();
            TOGGLE_ADDED = added;
            z.SceneId = 3;
            const int k = 1 + (int)(rng() % 6);
            double vol = 0;
            CObject3D* src = solids(k, rng, vol);
            // One morph key holding twice each position: it must follow the welded and split vertices.
            src->nKeys = 1;
            // The empty parentheses zero the array; the loop fills only the first three of each
            // vertex's six floats.
            src->Keys[0] = new float[(size_t)src->nVertices * 6]();
            for (int i = 0; i < src->nVertices; i++)
                for (int m = 0; m < 3; m++) src->Keys[0][6 * i + m] = 2 * (&src->Vertices[i].Stok.x)[m];
            // From here on the source belongs to the scene and the command deletes it, so src must
            // not be used again.
            auto kept = put(src, added);
            if (command == 0) DissociateElements();
            else DetachAllFacesGroupingSelected();
            checkLayout(added, kept, k);
            CObject3D** array = added ? z.AddedObjects : z.WorldObjects;
            double sum = 0;
            for (int p = 2; p < 2 + k; p++) {
                CObject3D* e = array[p];
                SCOPED_TRACE(testing::Message() << "round " << r << " command " << command << " piece " << p);
                EXPECT_STREQ(e->Name, command == 0 ? "ELEMENTS" : "DETACH");
                EXPECT_EQ(WorldObjectSelected[p], 1);
                EXPECT_EQ(e->SceneGroup, 3);
                valid(e);
                closed(e);
                sum += volume(e);
                if (command == 0) {
                    // Pieces among the added objects get status 2 whatever the source had, while
                    // world pieces keep its 5.
                    EXPECT_EQ(e->Status, added ? 2 : 5);
                    EXPECT_EQ(e->Status2, 7);
                }
                ASSERT_EQ(e->nKeys, 1);
                // Twice a float is exact, so a key value paired with the wrong vertex cannot hide
                // behind a tolerance.
                for (int i = 0; i < e->nVertices; i++)
                    ASSERT_EQ(e->Keys[0][6 * i + 1], 2 * e->Vertices[i].Stok.y) << "vertex " << i;
            }
            EXPECT_EQ(WorldObjectSelected[0] + WorldObjectSelected[1], 0);
            if (command == 0) {
                EXPECT_EQ(TOGGLE_SELECTION, 1);
            }
            EXPECT_NEAR(sum, vol, 1e-4 * std::fabs(vol));
        }
}

// Here the source is the only added object, so replacing it must neither switch the added mode off
// nor send the pieces to the world array.
TEST_F(SplitCommands, OnlyAddedObjectKeepsTheAddedMode)
{
    std::mt19937 rng(3);
    for (int command = 0; command < 2; command++) {
        reset();
        TOGGLE_ADDED = 1;
        double vol = 0;
        z.AddedObjects[0] = solids(2, rng, vol);
        z.NbAddedObjects = 1;
        z.CurrentWorldObject = 0;
        if (command == 0) DissociateElements();
        else DetachAllFacesGroupingSelected();
        EXPECT_EQ(TOGGLE_ADDED, 1);
        ASSERT_EQ(z.NbAddedObjects, 2);
        EXPECT_EQ(z.NbWorldObjects, 0);
        // Nothing is kept, so the two pieces fill slots 0 and 1 and both must be selected.
        EXPECT_EQ(WorldObjectSelected[0] + WorldObjectSelected[1], 2);
    }
}

TEST_F(SplitCommands, QuadrantsReplaceObjectI)
{
    std::mt19937 rng(5);
    for (int added = 0; added < 2; added++) {
        reset();
        double vol = 0;
        CObject3D* src = solids(4, rng, vol);  // one solid per quadrant
        auto kept = put(src, added);
        // The current object is deliberately not the one to split: the index passed to the command
        // must decide.
        z.CurrentWorldObject = 0;
        DetachQuads(1, added);
        checkLayout(added, kept, 4);
        CObject3D** array = added ? z.AddedObjects : z.WorldObjects;
        double sum = 0;
        for (int p = 2; p < 6; p++) {
            valid(array[p]);
            closed(array[p]);
            EXPECT_EQ(array[p]->Status2, 7);
            sum += volume(array[p]);
        }
        EXPECT_NEAR(sum, vol, 1e-4 * std::fabs(vol));
        // An index outside the array does nothing.
        DetachQuads(9, added);
        EXPECT_EQ(added ? z.NbAddedObjects : z.NbWorldObjects, 6);
    }
}

TEST_F(SplitCommands, FullArrayRefusesAndNoCurrentObjectDoesNothing)
{
    std::mt19937 rng(2);
    double vol = 0;
    CObject3D* src = solids(3, rng, vol);
    z.WorldObjects[0] = src;
    // Raising the count alone makes the array look nearly full. One slot is left over and deleting
    // the source would free another, which makes two for three pieces.
    z.NbWorldObjects = SCENE_OBJECTS - 1;  // the other slots are empty
    z.CurrentWorldObject = 0;
    for (int command = 0; command < 3; command++) {
        messages = 0;
        if (command == 0) DissociateElements();
        else if (command == 1) DetachAllFacesGroupingSelected();
        else DetachQuads(0, 0);
        EXPECT_EQ(messages, 1) << command;  // three pieces do not fit in the two free slots
        // A refusal must come before the source is touched, or the next command in the loop would
        // have nothing to split.
        EXPECT_EQ(z.WorldObjects[0], src);
    }
    EXPECT_EQ(z.NbWorldObjects, SCENE_OBJECTS - 1);
    z.NbWorldObjects = 1;

    // The index lies past the single object, so both commands must leave the scene as it is.
    z.CurrentWorldObject = 5;  // no object there
    DissociateElements();
    DetachAllFacesGroupingSelected();
    EXPECT_EQ(z.NbWorldObjects, 1);
    EXPECT_EQ(z.WorldObjects[0], src);
}

// Compares the neighbours set for the whole object at once with the answer of a separate search
// for each edge, on random triangles that share positions but never vertices.
TEST(Parts, CloseNeighboursMatchTheFaceScans)
{
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> pick(0, 11);
    int found = 0;
    for (int r = 0; r < 30; r++) {
        // A soup over a few points, some moved by less than the tolerance, some repeated.
        std::vector<CVector> pts;
        // Twelve draws from 4 x 3 x 2 = 24 places, so some points often coincide under different
        // numbers.
        for (int i = 0; i < 12; i++) pts.push_back(vmake((float)(rng() % 4), (float)(rng() % 3), (float)(rng() % 2)));
        const int nf = 10 + (int)(rng() % 30);
        CObject3D* o = new CObject3D;
        // Each face has three vertices of its own, so a shared edge can be found only by comparing
        // positions.
        o->Init(3 * nf, nf);
        for (int j = 0; j < nf; j++) {
            int c[3] = {pick(rng), pick(rng), pick(rng)};
            while (c[1] == c[0]) c[1] = pick(rng);
            while (c[2] == c[0] || c[2] == c[1]) c[2] = pick(rng);
            for (int k = 0; k < 3; k++) {
                CVector p = pts[(size_t)c[k]];
                // Shifts x by -0.0004, 0 or 0.0004. The remainder is made an int before 1 is taken
                // away, since an unsigned 0 would wrap round to a huge number.
                if (rng() % 3 == 0) p.x += 0.0004f * (float)((int)(rng() % 3) - 1);
                o->Vertices[3 * j + k].Stok = p;
            }
            o->Faces[j].Init(3 * j, 3 * j + 1, 3 * j + 2);
        }
        o->SetFaces();
        SetFaceCloseNeighbours(o);
        for (int j = 0; j < nf; j++) {
            // Counts the links found, so that agreement on finding no neighbour anywhere cannot
            // pass the test.
            found += (o->Faces[j].f01 >= 0) + (o->Faces[j].f12 >= 0) + (o->Faces[j].f20 >= 0);
            EXPECT_EQ(o->Faces[j].f01, o->FaceClose_01(j)) << r << " face " << j;
            EXPECT_EQ(o->Faces[j].f12, o->FaceClose_12(j)) << r << " face " << j;
            EXPECT_EQ(o->Faces[j].f20, o->FaceClose_20(j)) << r << " face " << j;
        }
        release(o);
    }
    EXPECT_GT(found, 100);  // the soups do share edges
}
