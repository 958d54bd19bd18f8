// Secondary-scene records, their registration list and the ActualScene switch.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "scene/secondary.h"
#include "scene/zor.h"

#include <memory>
#include <vector>

namespace {

std::vector<SecondaryScene*> ListOf(ZOR& z) {
    std::vector<SecondaryScene*> v;
    for (CElement<SecondaryScene*>* e = z.SecondaryScenes.first; e; e = e->next) v.push_back(e->data);
    return v;
}

struct Secondary : ::testing::Test {
    std::unique_ptr<ZOR> main{new ZOR}, other{new ZOR};
    void TearDown() override {
        for (int i = 0; i < SECONDARY_SCENES; i++) {
            delete SCENES[i];
            SCENES[i] = nullptr;
        }
        main->Clean();
        other->Clean();
        ActualScene = &Scene;
    }
};

}  // namespace

TEST_F(Secondary, RecordDefaults) {
    SecondaryScene s;
    EXPECT_EQ(s.Index, -1);
    EXPECT_EQ(s.SourceIndex, -1);
    EXPECT_EQ(s.ReferentSlot, -1);
    EXPECT_EQ(s.LoadValue, -1);
    EXPECT_EQ(s.LoadFinished.load(), 1);
    EXPECT_EQ(s.Scene, nullptr);
    EXPECT_EQ(s.List.count, 0);
    EXPECT_EQ(s.BaseMatrix.m[0][0], 1.0f);
    EXPECT_EQ(s.BaseMatrix.m[3][3], 1.0f);
    EXPECT_EQ(s.BaseMatrix.m[0][1], 0.0f);
    // The destructor frees the buffer and the saved clone copies.
    s.Buffer = malloc(64);
    s.SavedClones = new char*[SCENE_CLONES]();
    s.SavedClones[7] = new char[sizeof(InfoClone) + sizeof(int32_t)]();
}

TEST_F(Secondary, RegisterTwiceDeleteFirst) {
    SecondaryScene a, b;
    main->registerSecondaryScene(&a);
    main->registerSecondaryScene(&b);
    main->registerSecondaryScene(&a);
    EXPECT_EQ(ListOf(*main), (std::vector<SecondaryScene*>{&a, &b, &a}));
    main->deleteSecondaryScene(&a);
    EXPECT_EQ(ListOf(*main), (std::vector<SecondaryScene*>{&b, &a}));
    SecondaryScene c;
    main->SecondaryScenes.Get(1);
    main->deleteSecondaryScene(&c);  // not listed: only the cached index changes
    EXPECT_EQ(main->SecondaryScenes.cached_index, -1);
    EXPECT_EQ(ListOf(*main), (std::vector<SecondaryScene*>{&b, &a}));
    main->Clean();  // resets empty the list and leave the records alone
    EXPECT_EQ(main->SecondaryScenes.count, 0);
    EXPECT_EQ(a.Index, -1);
}

// The switch restores ActualScene and TOGGLE_ADDED on every way out, early returns included, and
// a duplicate shares its source's scene.
TEST_F(Secondary, SwitchRestoresOnEveryPath) {
    SCENES[3] = new SecondaryScene;
    SCENES[3]->Index = 3;
    SCENES[3]->Scene = other.get();
    SCENES[5] = new SecondaryScene;
    SCENES[5]->Index = 5;
    SCENES[5]->Scene = SCENES[3]->Scene;
    SCENES[5]->SourceIndex = 3;
    SCENES[3]->Duplicated = SCENES[5]->Duplicated = 1;
    ActualScene = main.get();
    TOGGLE_ADDED = 1;
    other->ToggleAdded = 0;
    auto run = [&](int slot, bool leaveEarly) -> int {
        SecondarySceneSwitch sw(slot);
        if (!sw.ok()) return -1;
        EXPECT_EQ(ActualScene, other.get());
        EXPECT_EQ(TOGGLE_ADDED, 0);
        TOGGLE_ADDED = 1;  // the scene's work changes its own switch
        if (leaveEarly) return 1;
        return 0;
    };
    EXPECT_EQ(run(3, true), 1);
    EXPECT_EQ(ActualScene, main.get());
    EXPECT_EQ(TOGGLE_ADDED, 1);
    EXPECT_EQ(other->ToggleAdded, 1);
    other->ToggleAdded = 0;
    EXPECT_EQ(run(5, false), 0);
    EXPECT_EQ(ActualScene, main.get());
    EXPECT_EQ(main->ToggleAdded, 1);
    EXPECT_EQ(run(4, false), -1);     // an empty slot switches nothing
    EXPECT_EQ(run(-1, false), -1);
    EXPECT_EQ(run(SECONDARY_SCENES, false), -1);
    EXPECT_EQ(ActualScene, main.get());
    try {
        SecondarySceneSwitch sw(3);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(ActualScene, main.get());
    TOGGLE_ADDED = 0;
}
