// The animation replay (start state, hidden "TAG" objects, the script restarted, the log that
// writes only while playing), the update button's requests, and the movie capture of k played
// frames as k numbered pictures or a container counting k frames.
#include "editor/replay.h"

#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/globals.h"
#include "editor/tests/memoryscene.h"
#include "editor/tests/overlay.h"
#include "editor/vertexbuffers.h"
#include "image/dispatch.h"
#include "media/movie.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace memoryscene;

namespace {

std::vector<std::string> calls;

struct Replays : testing::Test {
    void (*keptStart)() = StartScriptAnim;
    void (*keptStop)(int) = StopScriptAnim;
    void (*keptSlot)(int) = ChangePanelScriptOptions;
    int keptScript = TAG_ANIM_EXECUTESCRIPT;
    void SetUp() override {
        calls.clear();
        StartScriptAnim = [] { calls.push_back("start"); };
        StopScriptAnim = [](int mode) { calls.push_back("stop " + std::to_string(mode)); };
        ChangePanelScriptOptions = [](int slot) { calls.push_back("slot " + std::to_string(slot)); };
        TAG_ANIM_EXECUTESCRIPT = 0;
        ANIM = 0;
    }
    void TearDown() override {
        Clear();
        ANIM_SetNbFrames(0);
        Anim.nbFrames = 0;
        ANIM = 0;
        FLAG_NEWOBJECT = 0;
        ANIM_Update_Whole = 0;
        StartScriptAnim = keptStart;
        StopScriptAnim = keptStop;
        ChangePanelScriptOptions = keptSlot;
        TAG_ANIM_EXECUTESCRIPT = keptScript;
    }
};

TEST_F(Replays, StartStateAndHiddenTags) {
    const int tag = Added(Box(vmake(1, 0, 0), 0, "TAG"));
    const int tagged = Added(Box(vmake(2, 0, 0), 0, "TAGGED"));
    const int w = World(Box(vmake(3, 0, 0)));
    const CVector marker = vmake(-5, -5, -5);
    for (int frames : {0, 4}) {
        ANIM_SetNbFrames(frames);
        Anim.nbFrames = frames;
        Anim.startPositionAdded[tagged] = Anim.startPosition[w] = marker;
        Scene.AddedAnimationState[0] = 7;
        Anim.key = 3;
        LEVELEDIT_TIME_DT = 5;
        Replay();
        EXPECT_EQ(ANIM, 1);
        EXPECT_EQ(Anim.key, 0);
        EXPECT_EQ(ANIM_DT, 0.0f);
        EXPECT_EQ(LEVELEDIT_TIME_DT, 1.0f);
        EXPECT_EQ(Scene.AddedAnimationState[0], -666);
        // Named exactly "TAG": hidden; a name that only begins so is shown.
        EXPECT_EQ(Scene.AddedVisible[tag], 0);
        EXPECT_EQ(Scene.AddedVisible[tagged], 1);
        EXPECT_EQ(Scene.WorldVisible[w], 1);
        // The objects at the first frame, the start state taken from there; without frames the
        // start state is not touched.
        EXPECT_EQ(Anim.startPositionAdded[tagged].x, frames ? Scene.AddedObjects[tagged]->Coo.x : marker.x) << frames;
        EXPECT_EQ(Anim.startPosition[w].x, frames ? Scene.WorldObjects[w]->Coo.x : marker.x) << frames;
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(Replays, ScriptRunRestartedAndTheLogWritesOnlyWhilePlaying) {
    std::remove("log.txt");
    LL("editing");
    EXPECT_FALSE(std::ifstream("log.txt").good());
    TAG_ANIM_EXECUTESCRIPT = 1;
    SCRIPT_CHECK_START = 2;
    Replay();
    EXPECT_EQ(calls, (std::vector<std::string>{"slot 2", "stop 1", "start"}));
    LL("playing");
    std::stringstream text;
    text << std::ifstream("log.txt").rdbuf();
    EXPECT_NE(text.str().find("...playing"), std::string::npos);
    EXPECT_EQ(text.str().find("editing"), std::string::npos);
}

TEST_F(Replays, WholeUpdateRequests) {
    const int a = Added(Box(vmake(7, 0, 0)));
    const struct {
        int frames;
        int flagAfter, wholeAfter, tracks;
    } cases[] = {
        {0, 0, 0, 0},  // nothing to update
        {1, 0, 0, 1},  // one frame: applied at once, no button
        {5, 888, 1, 5},  // more: the button waits for its click
    };
    for (const auto& c : cases) {
        ANIM_SetNbFrames(c.frames);
        Anim.nbFrames = c.frames;
        Anim.startPositionAdded[a] = vmake(0, 0, 0);
        FLAG_NEWOBJECT = 999;
        xMouse = yMouse = -100;  // away from the button
        AnimationUpdateButton();
        EXPECT_EQ(FLAG_NEWOBJECT, c.flagAfter) << c.frames;
        EXPECT_EQ(ANIM_Update_Whole, c.wholeAfter) << c.frames;
        EXPECT_EQ(Anim.nbFrames, c.tracks) << c.frames;
        if (c.frames == 1) {
            EXPECT_EQ(Anim.startPositionAdded[a].x, 7.0f);
        }
    }
}

// ------------------------------------------------------------------ on the headless context
struct Capture : Overlay {
    void SetUp() override {
        Overlay::SetUp();
        TRI_screen_x = 64;
        TRI_screen_y = 48;
        ANIM = 1;
    }
    void TearDown() override {
        SAVE_ANIM_DIRECTX_RENDERING = 0;
        export_as_sequence = 0;
        ANIM = 0;
        FLAG_NEWOBJECT = 0;
        Overlay::TearDown();
    }
    // k played frames after the start, then the stop frame, each a flat colour.
    void play(int k) {
        SAVE_ANIM_DIRECTX_RENDERING = 1;
        for (int f = 0; f <= k; f++) {
            ANIM = f < k ? 1 : 0;
            const float c = (float)f / (float)(k + 1);
            frame([&] { Render.ClearVideoAndZBuffer(c, 0.5f, 1 - c, 1); });
            MovieCapture();
        }
    }
};

TEST_F(Capture, SequenceOfPictures) {
    export_as_sequence = 1;
    std::snprintf(SAVE_ANIM_DIRECTX_RENDERING_str, sizeof SAVE_ANIM_DIRECTX_RENDERING_str, "%s", "shot");
    for (int k : {1, 4}) {
        for (int i = 0; i < 6; i++) std::remove(("shot" + std::to_string(i) + ".png").c_str());
        play(k);
        EXPECT_EQ(SAVE_ANIM_DIRECTX_RENDERING, 0);
        for (int i = 0; i < 6; i++) {
            IMAGE_DATAS image = {};
            const bool read = READ_IMAGE(("shot" + std::to_string(i) + ".png").c_str(), &image, 0);
            EXPECT_EQ(read, i < k) << k << " " << i;
            if (read) {
                EXPECT_EQ(image.X, 64);
                EXPECT_EQ(image.Y, 48);
            }
            free(image.data);
        }
    }
}

TEST_F(Capture, MovieContainerCountsItsFrames) {
    const int k = 3;
    std::snprintf(SAVE_ANIM_DIRECTX_RENDERING_str, sizeof SAVE_ANIM_DIRECTX_RENDERING_str, "%s", "capture.movie");
    FILE_EXPORT_MOVIE = std::fopen("capture.movie", "wb");
    ASSERT_NE(FILE_EXPORT_MOVIE, nullptr);
    const unsigned char header[9] = {'M', 'O', 'V', 'I', 'E', 99, 0, 0, 0};  // the count is written last
    std::fwrite(header, 1, 9, FILE_EXPORT_MOVIE);
    play(k);
    EXPECT_EQ(FILE_EXPORT_MOVIE, nullptr);  // closed when the animation stopped
    std::stringstream s;
    s << std::ifstream("capture.movie", std::ios::binary).rdbuf();
    const std::string bytes = s.str();
    ASSERT_GT(bytes.size(), 9u);
    EXPECT_EQ(bytes.compare(0, 5, "MOVIE"), 0);
    EXPECT_EQ((unsigned char)bytes[5], k);
    const unsigned char* data = (const unsigned char*)bytes.data();
    EXPECT_EQ(MovieCountFrames(data, (int)bytes.size()), k);
    // The frames in order: the first frame's blue above its red, the last's the other way.
    for (int i : {0, k - 1}) {
        IMAGE_DATAS image = {};
        ASSERT_TRUE(DecodeMovieFrame(data, (int)bytes.size(), i, &image)) << i;
        EXPECT_EQ(image.X, 64);
        EXPECT_EQ(image.Y, 48);
        const unsigned char* p = image.data + 4 * (24 * 64 + 32);
        EXPECT_EQ(p[2] > p[0], i == 0) << i;
        free(image.data);
    }
}

TEST_F(Capture, UpdateButtonClickedOverItsText) {
    const int a = memoryscene::Added(memoryscene::Box(vmake(7, 0, 0)));
    ANIM = 0;
    ANIM_SetNbFrames(5);
    Anim.nbFrames = 5;
    Anim.startPositionAdded[a] = vmake(0, 0, 0);
    FLAG_NEWOBJECT = 999;
    // Drawn in the view's bottom right corner, grey while the mouse is away.
    frame([] { AnimationUpdateButton(); });
    EXPECT_EQ(FLAG_NEWOBJECT, 888);
    EXPECT_GT(count(W / 2, H - 30, W, H, [](std::array<int, 3> p) { return p[0] > 100 && p[0] == p[2]; }), 20);
    EXPECT_EQ(count(0, 0, W / 2, H, [](std::array<int, 3> p) { return p[0] > 0; }), 0);
    // Red under the mouse; a press there applies the update.
    xMouse = W - 20;
    yMouse = H - 8;
    frame([] { AnimationUpdateButton(); });
    EXPECT_EQ(FLAG_NEWOBJECT, 888);
    EXPECT_GT(count(W / 2, H - 30, W, H, [](std::array<int, 3> p) { return p[0] > 150 && p[1] < 40; }), 20);
    Bouton[0] = 1;
    frame([] { AnimationUpdateButton(); });
    EXPECT_EQ(FLAG_NEWOBJECT, 0);
    EXPECT_EQ(Bouton[0], 0);
    EXPECT_EQ(ANIM_Update_Whole, 1);
    EXPECT_EQ(Anim.startPositionAdded[a].x, 7.0f);
    ANIM_Update_Whole = 0;
    memoryscene::Clear();
    ANIM_SetNbFrames(0);
    Anim.nbFrames = 0;
}

}  // namespace
