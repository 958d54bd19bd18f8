// Deleting the selected plant with stand-in hooks: meshes a clone shares go to that clone, the
// last placement fills the slot, the nearest plant is selected.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/deletion.h"
#include "scene/scaling.h"
#include "scene/vegetal.h"
#include "scene/zor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Plants whose level-0 mesh pointer is a marker of the geometry they share (never drawn or freed);
// releasing frees only the parameter set.
std::vector<CVegetal*> released, deleted;
std::vector<int> buttons;

CObject3D* Geometry(int g) { return reinterpret_cast<CObject3D*>((uintptr_t)(g + 1) * 64); }
CVector* Position(CVegetal* v) { return &v->position; }
bool CloneFlag(CVegetal* v) { return v->Clone != 0; }
bool Shares(CVegetal* a, float sa, CVegetal* b, float sb) { return a->Levels[0] == b->Levels[0] && sa == sb; }
void Delete(CVegetal* v) { deleted.push_back(v); }
void Release(CVegetal* v, bool ownsParameters) {
    if (ownsParameters) delete v->Params;
    v->Params = nullptr;
    released.push_back(v);
}
void Button(int a, int b, int id, int state) { buttons.insert(buttons.end(), {a, b, id, state}); }

struct Plants : ::testing::Test {
    ZOR& z = Scene;
    std::vector<CVegetal> plants = std::vector<CVegetal>(16);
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
            CVegetal& plant = plants[(size_t)(2 * p + k)];
            plant.Init();
            plant.position.Init(x, 0, 0);
            plant.Clone = clone;
            plant.Levels[0] = Geometry(g);
            if (k == 0) plant.Params = new CVegetalParams;  // owned by the first plant
            z.Vegetals[p][k] = &plant;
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
    // The clone still uses the meshes: the plant objects go without being cleaned, and the clone
    // owns the meshes from now on.
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(deleted, (std::vector<CVegetal*>{&plants[0], &plants[1]}));
    EXPECT_EQ(plants[4].Clone, 0);
    EXPECT_EQ(plants[5].Clone, 0);
    EXPECT_EQ(z.NbVegetals, 3);
    EXPECT_EQ(z.Vegetals[0][0], &plants[6]);  // the last placement filled the slot
    EXPECT_EQ(z.Vegetals[3][0], nullptr);
    EXPECT_EQ(z.VegetalRecords[3], nullptr);
    EXPECT_EQ(z.CurrentWorldObject, 1);  // x = 10 is nearest to 0
    // A placement without a later clone of its geometry is freed whole.
    z.CurrentWorldObject = 0;
    DeleteVegetal();
    EXPECT_EQ(released, (std::vector<CVegetal*>{&plants[6], &plants[7]}));
    EXPECT_EQ(z.NbVegetals, 2);
    // The heir is freed whole as well; with the last placement gone plant mode ends.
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

namespace {

struct Drawn {
    CVegetal* plant;
    CVector camera, light, world;
};
std::vector<Drawn> drawn;
void RecordDraw(CVegetal* v, CVector camera, CVector light) {
    drawn.push_back({v, camera, light, Render.World.Translation()});
}

}  // namespace

TEST_F(Plants, DrawnNearInDetailFarCoarse) {
    VEGETAL_DRAW = RecordDraw;
    C3DAPIBASE* device = z.RenderDevice;
    z.RenderDevice = &Render;
    drawn.clear();
    z.DrawGreen(vmake(0, 0, 0));
    EXPECT_TRUE(drawn.empty());  // no plants, nothing drawn
    Place(0, 0, 1, false);
    Place(1, 30, 2, false);
    // From x = 5: plant 0 at 5 (detailed), plant 1 at 25 (coarse: 25 is not nearer than 25).
    z.DrawGreen(vmake(5, 0, 0));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].plant, &plants[0]);
    EXPECT_EQ(drawn[1].plant, &plants[3]);
    EXPECT_FLOAT_EQ(drawn[1].world.x, 30.0f);
    EXPECT_FLOAT_EQ(drawn[0].camera.x, 5.0f);
    EXPECT_FLOAT_EQ(drawn[0].light.y, -20.0f);
    drawn.clear();
    z.DrawGreen(vmake(29, 0, 0));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].plant, &plants[1]);
    EXPECT_EQ(drawn[1].plant, &plants[2]);
    VEGETAL_DRAW = nullptr;
    z.RenderDevice = device;
}
