// The baked illumination of the calculate dialog: the same results whichever number of workers
// made them, an empty world, no lights, a cancel during the buffer phase, the added objects'
// texture numbers.
#include "editor/illumination.h"

#include "core/framestate.h"
#include "editor/globals.h"
#include "editor/hooks.h"
#include "editor/init.h"
#include "editor/tests/overlay.h"
#include "editor/vertexbuffers.h"
#include "mesh/object3d.h"
#include "platform/shell/events.h"
#include "render/3d_api_base.h"
#include "scene/tests/levels.h"
#include "scene/texturefill.h"
#include "scene/zor.h"
#include "softrender/raytrace.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

struct Illumination : Overlay {
    // What a computation changes of the process's state, put back at the end.
    const int keptRenderMode = Scene.RenderMode, keptLightmapSize = Scene.LightmapSize;
    const float keptBox = Scene.BoxParameter;
    const unsigned char keptShadows = Scene.ShadowsInLightmap;
    void SetUp() override {
        Overlay::SetUp();
        Scene.LightmapSize = 16;
        Scene.ShadowsInLightmap = 0;
        InitTextureZero(0, 128);
        IlluminationEvents = nullptr;
        THREADSCALC = 1;
        ILLUMINATION_WORKERS = 0;
    }
    void TearDown() override {
        IlluminationEvents = Poll;
        Scene.RenderMode = keptRenderMode;
        Scene.LightmapSize = keptLightmapSize;
        Scene.BoxParameter = keptBox;
        Scene.ShadowsInLightmap = keptShadows;
        Scene.SuperRenderMode = 0;
        Scene.CurrentWorldObject = Scene.PreviousWorldObject = -1;
        SCENE_CALCULATED = 0;
        processing_world_illumination = 0;
        EXITTH.store(0);
        IlluminationResult.clear();
        THREADSCALC = 1;
        ILLUMINATION_WORKERS = 0;
        Render.NumberOfLights = 0;
        Scene.NbLights = 0;
        Render.ReleaseLightmaps();
        Scene.CleanWorldObjects = Scene.CleanAddedObjects = Scene.CleanLights = Scene.CleanVegetals = 1;
        Scene.Clean();
        Overlay::TearDown();
    }
    // A room of 40 x 10 x 20 (faces turned inwards), a row of boxes hanging from its ceiling and
    // `lights` point lights below them.
    void level(int boxes, int lights) {
        Scene.BoxParameter = 100;  // the whole room within the lights' reach
        Scene.WorldSmoothing[levels::AddWorld(Scene, levels::Room(vmake(0, 0, 0), vmake(40, 10, 20)))] = 0;
        for (int b = 0; b < boxes; b++) {
            const CVector lo = vmake(1.0f + 3.5f * b, 6, 8);
            Scene.WorldSmoothing[levels::AddWorld(Scene, levels::Solid(lo, vadd(lo, vmake(2, 4, 3))))] = 0;
        }
        for (int l = 0; l < lights; l++) Render.SetLightPoint(l, vmake(10.5f + 20.0f * l, 2, 9.5f), 1, 1, 1, 0.2f, 100);
        Render.NumberOfLights = Scene.NbLights = lights;
    }
    // The same room holding `boxes` boxes hanging in rows of 8 over its floor (enough of them for
    // its lit copy to be cut into cells), `lights` lights below them.
    void crowded(int boxes, int lights) {
        Scene.BoxParameter = 100;
        Scene.WorldSmoothing[levels::AddWorld(Scene, levels::Room(vmake(0, 0, 0), vmake(40, 10, 20)))] = 0;
        for (int b = 0; b < boxes; b++) {
            const CVector lo = vmake(1.0f + 5.0f * (b % 8), 6, 1.5f + 6.5f * (b / 8));
            Scene.WorldSmoothing[levels::AddWorld(Scene, levels::Solid(lo, vadd(lo, vmake(2, 3, 2))))] = 0;
        }
        for (int l = 0; l < lights; l++) Render.SetLightPoint(l, vmake(6.5f + 13.0f * l, 2, 10.5f), 1, 1, 1, 0.2f, 100);
        Render.NumberOfLights = Scene.NbLights = lights;
    }
    // What a computation leaves: the result's first line, the lightmaps, the failed objects and
    // every world object's lit copy (its faces' shadow tags and lightmap numbers).
    std::string outcome() {
        std::string s = IlluminationResult.substr(0, IlluminationResult.find('\r'));
        s += " lightmaps " + std::to_string(Render.LightmapList ? Render.LightmapList->count : 0);
        for (int n : IlluminationFailed) s += " failed " + std::to_string(n);
        for (int i = 0; i < Scene.NbWorldObjects; i++) {
            const CObject3D* p = Scene.WorldParts[i];
            s += p ? " |" + std::to_string(p->nFaces) : " none";
            for (int f = 0; p && f < p->nFaces; f++)
                s += " " + std::to_string(p->Faces[f].tag) + ":" + std::to_string(p->Faces[f].nL);
            s += Scene.WorldBonesVB[i] ? " vb" : " novb";
        }
        return s;
    }
};

std::vector<std::string> barLines() {
    std::vector<std::string> out;
    for (const std::string& l : StandInLog())
        if (l.rfind("SetCalculateBarC", 0) == 0) out.push_back(l);
    return out;
}

// The same outcome from each of the numbers of workers (0: the inline computation): a row of
// boxes under two lights, or (crowd) a room crowded with 16 boxes under three, the fewest for its
// lit copy to be baked in cells shared out among the workers.
void SameResultsOnAnyNumberOfWorkers(Illumination& t, bool crowd, std::initializer_list<int> counts) {
    {
        Render.NumberOfLights = Scene.NbLights = 0;
        Render.ReleaseLightmaps();
        Scene.CleanWorldObjects = Scene.CleanAddedObjects = Scene.CleanLights = 1;
        Scene.Clean();
        if (crowd) t.crowded(16, 3);
        else t.level(6, 2);
        std::string first;
        for (int workers : counts) {
            THREADSCALC = workers == 0 ? 0 : 1;
            ILLUMINATION_WORKERS = workers;
            InitThreadProcessing();
            EXPECT_EQ(processing_world_illumination, -1);
            EXPECT_EQ(EXITTH.load(), 1);
            EXPECT_EQ(Scene.RenderMode, 1);
            EXPECT_EQ(SCENE_CALCULATED, 1);
            const std::string o = t.outcome();
            // The result text names the objects whose cut faces could not be re-triangulated:
            // none in the row (one refused region refused its whole object before).
            if (!crowd) {
                EXPECT_TRUE(IlluminationFailed.empty());
            }
            if (IlluminationFailed.empty())
                EXPECT_EQ(IlluminationResult.rfind("Correct processing !\r\nTime spent: ", 0), 0u) << IlluminationResult;
            else
                EXPECT_EQ(IlluminationResult.rfind("Bugs in trangularisation...\r\nTime spent: ", 0), 0u) << IlluminationResult;
            if (!IlluminationFailed.empty()) {
                EXPECT_NE(IlluminationResult.find("[" + str_error_bspapply + "]"), std::string::npos);
            }
            if (first.empty()) first = o;
            EXPECT_EQ(o, first) << workers << " workers";
        }
        // The boxes' shadows reached the room: its lit copy was cut along them, some of its faces
        // lit by the first light and some not.
        const CObject3D* room = Scene.WorldParts[0];
        ASSERT_NE(room, nullptr);
        EXPECT_GT(room->nFaces, Scene.WorldObjects[0]->nFaces);
        int lit = 0, dark = 0;
        for (int f = 0; f < room->nFaces; f++) (room->Faces[f].tag & 1 ? lit : dark)++;
        EXPECT_GT(lit, 0);
        EXPECT_GT(dark, 0);
    }
}

// The race-checked build, where each computation takes seconds, leaves out the team of two.
TEST_F(Illumination, SameResultsOnAnyNumberOfWorkersInARow) {
#if defined(__SANITIZE_THREAD__)
    SameResultsOnAnyNumberOfWorkers(*this, false, {1, 8, 0});
#else
    SameResultsOnAnyNumberOfWorkers(*this, false, {1, 2, 8, 0});
#endif
}

// The crowd in two halves (the four computations took over 20 s under the thread sanitizer): one
// worker against eight, the inline computation against two.
TEST_F(Illumination, SameResultsOnOneAndEightWorkersInACrowd) { SameResultsOnAnyNumberOfWorkers(*this, true, {1, 8}); }

TEST_F(Illumination, SameResultsInlineAndOnTwoWorkersInACrowd) { SameResultsOnAnyNumberOfWorkers(*this, true, {0, 2}); }

TEST_F(Illumination, EmptyWorldAndNoLights) {
    // No world object: the added objects' buffers, their unknown texture numbers made 0.
    CObject3D* box = levels::Solid(vmake(0, 0, 0), vmake(1, 1, 1), 0);
    for (int f = 0; f < box->nFaces; f++) box->Faces[f].nT = f % 3 == 0 ? 500 : f % 3 == 1 ? 5 : 0;
    levels::AddAdded(Scene, box);
    ClearStandInLog();
    InitThreadProcessing();
    EXPECT_EQ(IlluminationResult.rfind("Correct processing !\r\nTime spent: ", 0), 0u) << IlluminationResult;
    EXPECT_NE(Scene.AddedVB[0], nullptr);
    for (int f = 0; f < box->nFaces; f++) EXPECT_EQ(box->Faces[f].nT, 0) << f;
    EXPECT_TRUE(barLines().empty());  // no world object: no bar moves
    // World objects without lights: bar 1 goes to 1 at once.
    level(2, 0);
    ClearStandInLog();
    InitThreadProcessing();
    const std::vector<std::string> bars = barLines();
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars[0], "SetCalculateBarC 1 1.000");
    int firstBar = 0;
    for (const std::string& b : bars) firstBar += b.rfind("SetCalculateBarC 1 ", 0) == 0;
    EXPECT_EQ(firstBar, 1);
    EXPECT_EQ(IlluminationResult.rfind("Correct processing !", 0), 0u);
}

// A finished computation marks the scene processed, so that the frame's buffer update keeps the lit
// buffers it built: a selection change used to rebuild the objects it touched as editing buffers,
// which carry no light groups, and the rendered view then drew them unlit.
TEST_F(Illumination, TheLitBuffersOutliveASelectionChange) {
    level(1, 1);
    InitThreadProcessing();
    EXPECT_EQ(Scene.SuperRenderMode, 1);
    ASSERT_NE(Scene.WorldBonesVB[0], nullptr);
    const int built = Render.BuffersBuilt;
    Scene.CurrentWorldObject = 0;
    Scene.PreviousWorldObject = 1;
    UpdateSceneVertexBuffers();
    EXPECT_EQ(Render.BuffersBuilt, built);
}

// Cancel pressed while the buffers are made: the workers finish their objects, nothing more is
// built, "Aborted." is shown; a second Cancel closes the dialog.
TEST_F(Illumination, CancelDuringTheBufferPhase) {
    level(11, 1);
    for (int workers : {2, 0}) {
        SCOPED_TRACE(workers);
        THREADSCALC = workers ? 1 : 0;
        ILLUMINATION_WORKERS = workers;
        IlluminationOpen();
        IlluminationEvents = [] {
            const std::vector<std::string> log = StandInLog();
            if (!log.empty() && log.back().rfind("SetCalculateBarC 3 ", 0) == 0) IlluminationCancel();
        };
        ClearStandInLog();
        IlluminationProceed();
        IlluminationEvents = nullptr;
        EXPECT_EQ(IlluminationResult, "Aborted.");
        EXPECT_EQ(EXITTH.load(), 1);
        EXPECT_EQ(processing_world_illumination, -1);
        EXPECT_EQ(Scene.SuperRenderMode, 0);  // an aborted computation leaves the scene unprocessed
        // The last objects were never handed over.
        EXPECT_EQ(Scene.WorldParts[Scene.NbWorldObjects - 1], nullptr);
        // A second Proceed does nothing until the dialog opens again.
        IlluminationProceed();
        EXPECT_EQ(IlluminationResult, "Aborted.");
        ClearStandInLog();
        IlluminationCancel();
        EXPECT_EQ(processing_world_illumination, 0);
        EXPECT_EQ(EXITTH.load(), 0);
        bool closed = false;
        for (const std::string& l : StandInLog()) closed = closed || l == "CloseCalculateC";
        EXPECT_TRUE(closed);
    }
}

}  // namespace
