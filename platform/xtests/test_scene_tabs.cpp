// Scenes in the window: a scene file opened through the open action is drawn from the next frame
// on; a second scene loaded into a new tab shows its own objects, and switching back to the
// first tab shows the first scene's again. The frames are written to the scratch folder.
#include "platform/xtests/harness.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/onglet.h"
#include "editor/sceneload.h"
#include "editor/selectionoverlays.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/scenefile.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The window's pixels of the last frame, written to a PNG file.
struct Frame {
    IMAGE_DATAS image = {nullptr, 0, 0, 0, 0};
    explicit Frame(const std::string& png) {
        Render.GetScreenRAW(&image);
        image.Alpha = 0;
        QUICKSAVE_PNG(png.c_str(), &image, 1);
    }
    ~Frame() { std::free(image.data); }
    // The pixels that differ from another frame's.
    long differing(const Frame& o) const {
        if (!image.data || !o.image.data || image.X != o.image.X || image.Y != o.image.Y) return -1;
        long n = 0;
        for (long i = 0; i < (long)image.X * image.Y; i++)
            n += std::memcmp(image.data + 3 * i, o.image.data + 3 * i, 3) != 0;
        return n;
    }
};

void saveScene(const std::string& path, const std::vector<CVector>& cubes) {
    for (const CVector& at : cubes) {
        CObject3D* c = AddCurrentCube();
        c->Coo = at;
    }
    ASSERT_TRUE(Scene.Save(path.c_str(), false, 0, false, 0));
    for (int i = 0; i < Scene.NbWorldObjects; i++) {
        Scene.WorldObjects[i]->Free();
        delete Scene.WorldObjects[i];
        Scene.WorldObjects[i] = nullptr;
    }
    Scene.NbWorldObjects = 0;
    Scene.CurrentWorldObject = -1;
}

bool open(EditorHarness& h, const std::string& path) {
    command_act = 41;
    std::snprintf(command_str, sizeof command_str, "%s", path.c_str());
    h.Turn();
    return LoadZORFailed.empty() && command_act == -1;
}

TEST(SceneTabsWindow, EachTabShowsItsOwnScene) {
    EditorHarness h;
    ASSERT_TRUE(h.Start());
    // The frames are compared pixel for pixel: without the selected object's pulsing glow.
    CARTOONTAG = 0;
    h.Turn(2);
    const std::string first = h.scratch + "/first.zor", second = h.scratch + "/second.zor";
    saveScene(first, {vmake(0, 0, 0)});
    saveScene(second, {vmake(-4, 0, 0), vmake(4, 0, 0)});

    ASSERT_TRUE(open(h, first)) << LoadZORFailed;
    h.Turn(2);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    Frame one(h.scratch + "/first_tab0.png");

    // A new tab as the files bar makes one, the second scene opened into it.
    Scene.WaitThreads();
    InitSceneOnglet(1);
    ASSERT_TRUE(SaveSceneOnglet(0));
    NUM_SCN_ONGLETS = 1;
    ASSERT_TRUE(LoadSceneOnglet(1, 0));
    NewScene();
    ASSERT_TRUE(SaveSceneOnglet(1));
    ASSERT_TRUE(open(h, second)) << LoadZORFailed;
    h.Turn(2);
    ASSERT_EQ(Scene.NbWorldObjects, 2);
    Frame two(h.scratch + "/second_tab1.png");
    // The cubes cover thousands of pixels: another picture.
    EXPECT_GT(two.differing(one), 5000);

    // Back to tab 0: the first scene as it was drawn, the same picture.
    ASSERT_TRUE(SaveSceneOnglet(1));
    NUM_SCN_ONGLETS = 0;
    ASSERT_TRUE(LoadSceneOnglet(0, 1));
    h.Turn(2);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    Frame again(h.scratch + "/first_again_tab0.png");
    EXPECT_EQ(again.differing(one), 0);
    // And tab 1 once more, its two cubes.
    ASSERT_TRUE(SaveSceneOnglet(0));
    NUM_SCN_ONGLETS = 1;
    ASSERT_TRUE(LoadSceneOnglet(1, 1));
    h.Turn(2);
    EXPECT_EQ(Scene.NbWorldObjects, 2);
    Frame twoAgain(h.scratch + "/second_again_tab1.png");
    EXPECT_EQ(twoAgain.differing(two), 0);
    ASSERT_TRUE(SaveSceneOnglet(1));
    NUM_SCN_ONGLETS = 0;
    ASSERT_TRUE(LoadSceneOnglet(0, 1));

    // Tab 1 closed as the files bar closes a tab: current, saved, freed.
    ASSERT_TRUE(SaveSceneOnglet(0));
    NUM_SCN_ONGLETS = 1;
    ASSERT_TRUE(LoadSceneOnglet(1, 1));
    FreeSO(SCN_ONGLETS[1], 1);
    delete SCN_ONGLETS[1];
    SCN_ONGLETS[1] = nullptr;
    NUM_SCN_ONGLETS = 0;
    ASSERT_TRUE(LoadSceneOnglet(0, 1));
    h.Turn(2);
    EXPECT_EQ(Scene.NbWorldObjects, 1);
    CARTOONTAG = 1;
}

}  // namespace
