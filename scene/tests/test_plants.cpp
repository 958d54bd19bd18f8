// Deleting the selected plant with stand-in plants: shared meshes of a later clone are kept, the
// last placement fills the slot, the nearest plant is selected.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "core/messages.h"
#include "scene/deletion.h"
#include "scene/scaling.h"
#include "scene/zor.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A stand-in plant: its position, clone flag and the geometry it would share.
struct Plant {
    CVector position;
    bool clone;
    int geometry;
};

std::vector<Plant*> released, deleted;
std::vector<int> buttons;

Plant* P(CVegetal* v) { return reinterpret_cast<Plant*>(v); }
CVector* Position(CVegetal* v) { return &P(v)->position; }
bool CloneFlag(CVegetal* v) { return P(v)->clone; }
bool Shares(CVegetal* a, float sa, CVegetal* b, float sb) { return P(a)->geometry == P(b)->geometry && sa == sb; }
void Delete(CVegetal* v) { deleted.push_back(P(v)); }
void Release(CVegetal* v, bool) { released.push_back(P(v)); }
void Button(int a, int b, int id, int state) { buttons.insert(buttons.end(), {a, b, id, state}); }

struct Plants : ::testing::Test {
    ZOR& z = Scene;
    std::vector<Plant> plants = std::vector<Plant>(16);
    void (*oldMessage)(int, int, int, int) = nullptr;

    void SetUp() override {
        z.Clean();
        released.clear();
        deleted.clear();
        buttons.clear();
        VEGETAL_POSITION = Position;
        VEGETAL_CLONE_FLAG = CloneFlag;
        VEGETAL_ISCLONE = Shares;
        VEGETAL_DELETE = Delete;
        VEGETAL_RELEASE = Release;
        oldMessage = SendMessage;
        SendMessage = Button;
        TOGGLE_GREEN = 1;
        BIDULE_SELECTED = 1;
    }
    void TearDown() override {
        z.Clean();
        VEGETAL_POSITION = nullptr;
        VEGETAL_CLONE_FLAG = nullptr;
        VEGETAL_ISCLONE = nullptr;
        VEGETAL_DELETE = nullptr;
        VEGETAL_RELEASE = nullptr;
        SendMessage = oldMessage;
        TOGGLE_GREEN = 0;
        BIDULE_SELECTED = 0;
    }
    // Placement p at x, with the geometry g, a clone or not, plant size 1.
    void Place(int p, float x, int g, bool clone) {
        for (int k = 0; k < 2; k++) {
            Plant& plant = plants[(size_t)(2 * p + k)];
            plant.position.Init(x, 0, 0);
            plant.clone = clone;
            plant.geometry = g;
            z.Vegetals[p][k] = reinterpret_cast<CVegetal*>(&plant);
        }
        z.VegetalRecords[p] = static_cast<unsigned char*>(calloc(VEGETAL_RECORD_BYTES, 1));
        const float size = 1;
        memcpy(z.VegetalRecords[p] + 36, &size, 4);
        if (p >= z.NbVegetals) z.NbVegetals = p + 1;
    }
};

TEST_F(Plants, SharedMeshesKeptAndLastMovesIn) {
    Place(0, 0, 7, false);   // source of the clone 2
    Place(1, 10, 8, false);
    Place(2, 20, 7, true);
    Place(3, 30, 9, false);
    z.CurrentWorldObject = 0;
    DeleteVegetal();
    // The clone still uses the meshes: the plant objects go without being cleaned.
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(deleted, (std::vector<Plant*>{&plants[0], &plants[1]}));
    EXPECT_EQ(z.NbVegetals, 3);
    EXPECT_EQ(P(z.Vegetals[0][0]), &plants[6]);  // the last placement filled the slot
    EXPECT_EQ(z.Vegetals[3][0], nullptr);
    EXPECT_EQ(z.VegetalRecords[3], nullptr);
    EXPECT_EQ(z.CurrentWorldObject, 1);  // x = 10 is nearest to 0
    // A placement without a later clone of its geometry is freed whole.
    z.CurrentWorldObject = 0;
    DeleteVegetal();
    EXPECT_EQ(released, (std::vector<Plant*>{&plants[6], &plants[7]}));
    EXPECT_EQ(z.NbVegetals, 2);
    // A clone is freed whole as well; with the last placement gone plant mode ends.
    z.CurrentWorldObject = 1;
    DeleteVegetal();
    z.CurrentWorldObject = 0;
    DeleteVegetal();
    EXPECT_EQ(released.size(), 6u);
    EXPECT_EQ(z.NbVegetals, 0);
    EXPECT_EQ(TOGGLE_GREEN, 0);
    EXPECT_EQ(BIDULE_SELECTED, 0);
    EXPECT_EQ(buttons, (std::vector<int>{1, 12, 40204, 1}));
    EXPECT_EQ(z.CurrentWorldObject, -1);  // no plant left to select
    z.CurrentWorldObject = 0;
    DeleteVegetal();  // nothing left: nothing happens
    EXPECT_EQ(released.size(), 6u);
}

TEST_F(Plants, Closest) {
    CVector at;
    at.Init(4, 0, 0);
    EXPECT_EQ(VegetalCloser(at), -1);  // no plants
    Place(0, 0, 1, false);
    Place(1, 8, 2, false);  // as near to x = 4 as placement 0
    Place(2, 5, 3, false);
    EXPECT_EQ(VegetalCloser(at), 2);
    at.Init(2e7f, 0, 0);
    EXPECT_EQ(VegetalCloser(at), -1);  // farther than 1e7 from all
    at.Init(4, 0, 0);
    plants[4].position.Init(100, 0, 0);
    EXPECT_EQ(VegetalCloser(at), 0);
}

}  // namespace
