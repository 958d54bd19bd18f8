// Clones a script makes and places, drawn by the frame's clone pass on the headless context:
// they cover the pixels the object itself covers when drawn at each clone's place; and the
// occlusion tests of scripts against the same view. KESTOMAR_TEST_SHOTS=DIR keeps both frames.
#include "image/png.h"
#include "scene/tests/framescene.h"
#include "scriptlib/tests/scriptruns.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct ScriptClonesDrawn : StencilFrame {
    ZOR* kept = nullptr;
    void SetUp() override {
        StencilFrame::SetUp();
        if (HasFatalFailure()) return;
        Pass(false, nullptr, nullptr);  // the view, the frame's tables and effects
        kept = ActualScene;
        ActualScene = z.get();
    }
    void TearDown() override {
        ActualScene = kept;
        StencilFrame::TearDown();
    }
    // The red channel of `draw` alone on a black window, kept as NAME.png when asked.
    std::vector<unsigned char> Frame(const std::function<void()>& draw, const char* name) {
        Render.BEGIN();
        Render.SetParams(9, 20);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        draw();
        Render.Flush();
        glFinish();
        std::vector<unsigned char> rgba = gltest_read_rgba(0, 0, W, H);
        Render.END();
        KeepShot(rgba, name);
        return rgba;
    }
};

struct Placement {
    float x, y, z, ry;
};

}  // namespace

TEST_F(ScriptClonesDrawn, ClonesCoverTheirObjectsPlaces) {
    const Placement places[] = {{-6.0f, -1.5f, 5.0f, 0.0f}, {6.0f, -1.5f, 2.0f, 45.0f}, {0.0f, -1.5f, -6.0f, 30.0f}};
    std::string body;
    char line[256];
    for (int i = 0; i < 3; i++) {
        std::snprintf(line, sizeof line, "setCloneWOAsAdditionnal(%d, %d);\nsetClonePosition(%d, %g, %g, %g);\n"
                      "setCloneRotation(%d, 0, %g, 0);\n", i, box, i, places[i].x, places[i].y, places[i].z, i, places[i].ry);
        body += line;
    }
    ScriptLoopRuns run;
    ASSERT_EQ(run.run("", body), "");
    ASSERT_EQ(z->NbClones, 3);
    z->CurrentLightSlot = 0;
    const std::vector<unsigned char> clones = Frame([&] { z->ClonesDrawing(z.get()); }, "clones");
    // The box itself, moved to each clone's place and turned as it, drawn by the added objects' draw.
    CObject3D* o = z->AddedObjects[box];
    const CVector home = o->Coo;
    const std::vector<unsigned char> objects = Frame([&] {
        for (const Placement& p : places) {
            CMatrix world;
            world.Id();
            world.RotationDegre(0, p.ry, 0);
            world.Translation(p.x, p.y, p.z);
            CMatrix id;
            id.Id();
            Render.LoadWorldMatrix(world);
            z->CurrentLightSlot = 0;
            z->DrawAdded(box, vmake(p.x, p.y, p.z), world, id, -1, -1, 0, 0, z.get());
        }
    }, "objects");
    o->Coo = home;
    int lit = 0, differ = 0;
    for (size_t i = 0; i < clones.size(); i += 4) {
        const bool a = clones[i] > 20, b = objects[i] > 20;
        lit += b;
        differ += a != b;
    }
    EXPECT_GT(lit, 1500);
    EXPECT_LE(differ, lit / 100) << lit;
    // Each clone's centre is covered, and nothing is drawn at the box's own place.
    Render.LoadWorldMatrixId();
    for (const Placement& p : places) {
        const long i = WindowPixel(vmake(p.x, p.y, p.z));
        ASSERT_GE(i, 0);
        EXPECT_GT(clones[4 * (size_t)i], 20) << p.x;
    }
    const long at = WindowPixel(home);
    ASSERT_GE(at, 0);
    EXPECT_LE(clones[4 * (size_t)at], 20);
    for (int i = 0; i < 3; i++) EXPECT_EQ(z->Clones[i].Visible, 1) << i;
}

// The occlusion tests of scripts answer for the running scene's view: the box and the floor are
// in view, a sphere behind the camera and one far beyond the far distance are not.
TEST_F(ScriptClonesDrawn, OcclusionTestsOfScripts) {
    char body[512];
    std::snprintf(body, sizeof body,
                  "vector v;\nv.x = 0;\nv.y = -1;\nv.z = 0;\na = testOcclusion(v, 1.0);\n"
                  "v.y = -14;\nv.z = -40;\nb = testOcclusion(v, 1.0);\n"
                  "v.y = 0;\nv.z = 20000;\nc = testOcclusion(v, 1.0);\n"
                  "d = testOcclusionAdded(%d);\ne = testOcclusionWorld(0);\n",
                  box);
    ScriptLoopRuns run;
    ASSERT_EQ(run.run("int a;\nint b;\nint c;\nint d;\nint e;\n", body), "");
    EXPECT_EQ(run.global("a").intValue, 1);
    EXPECT_EQ(run.global("b").intValue, 0);
    EXPECT_EQ(run.global("c").intValue, 0);
    EXPECT_EQ(run.global("d").intValue, 1);
    EXPECT_EQ(run.global("e").intValue, 1);
    EXPECT_EQ(run.run("int d;\n", "d = testOcclusionAdded(9);\n"), "Number of -Additionnals- is overpassed.");
    EXPECT_EQ(run.run("int e;\n", "e = testOcclusionWorld(-1);\n"), "Number of -World Objects- is overpassed.");
}
