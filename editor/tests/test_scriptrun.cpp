// The scene script played in the editor: compile into the error list (messages, cursor, slots,
// backups), the start's defaults and object preparation, the check of the effects' colour names,
// the frame, the stop with its restore (physics worlds, particles, secondary scenes), the run-time
// error handler's message and line, and the small helpers (play clock, secondary surface size,
// per-face precalculation).
#include "editor/scriptcompile.h"
#include "gui/edit.h"
#include "editor/scriptrun.h"

#include "animation/bones/tree.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "editor/framekeys.h"
#include "editor/globals.h"
#include "editor/prog.h"
#include "editor/scripttexts.h"
#include "editor/init.h"
#include "editor/shadercheck.h"
#include "editor/tests/memoryscene.h"
#include "fx/particleengine.h"
#include "media/music.h"
#include "mesh/vecops.h"
#include "physics/physic.h"
#include "platform/headless/gltest.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"
#include "scene/scriptpaths.h"
#include "scene/secondary.h"
#include "scene/zor.h"
// The script reader names a member TEST, which is gtest's macro here.
#pragma push_macro("TEST")
#undef TEST
#include "script/fonction.h"
#pragma pop_macro("TEST")
#include "script/program.h"
#include "script/runtime_error.h"
#include "scriptlib/fogvars.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_shaders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace memoryscene;

namespace {

// The script editor as the editor's start leaves it: no errors, no undo, an empty text.
void ResetTextEditor() {
    TextEditor.clearErrors();
    TextEditor.resetUndo();
    TextEditor.zero();
    TextEditor.lineOffset = 0;
    TextEditor.refresh = false;
    TextEditor.flash = 0.0f;
    TextEditor.setText("");
}

const char* const COUNTING =
    "int opens;\nint loops;\nint closes;\nvoid OPEN()\n{\nopens = opens + 1;\n}\nvoid LOOP()\n{\nloops = loops + 1;\n}\n"
    "void CLOSE()\n{\ncloses = closes + 1;\n}\n";

int global(const char* name) {
    const int k = AnimProg ? AnimProg->FindGlobal(name) : -1;
    return k >= 0 ? AnimProg->globals[k].intValue : -12345;
}

// What a run sets of the editor's state, set up for a test and put back after it.
struct ScriptRunState {
    void (*keptPlay)() = PlayScriptAnim;
    void (*keptStart)() = StartScriptAnim;
    void (*keptStop)(int) = StopScriptAnim;
    void (*keptSlot)(int) = ChangePanelScriptOptions;
    // Without a window: what earlier tests left of a device (its context gone) is not drawn to.
    int keptDevice = Render.DeviceObjectsCreated;
    // The view state a start and a stop set for the editor's view, kept for the tests after.
    int keptRenderX = RENDERX, keptRenderY = RENDERY, keptThreads = PhysicMultithreadToggle;
    float keptFront = FRONT, keptBack = BACK, keptNear = Render.Near, keptFar = Render.Far, keptDt = LEVELEDIT_TIME_DT;
    CVector keptMulti = VECTOR_MULTI;
    std::string keptPath = current_path;
    // A start fades the command line out (TABCOMMAND -1 until frames finish the fade): the
    // editor's other tools stay held back while it lasts.
    int keptCommandLine = TABCOMMAND;
    float keptFade = INCALPHACOMMAND;
    void begin() {
        keptDevice = Render.DeviceObjectsCreated;
        Render.DeviceObjectsCreated = 0;
        PlayScriptAnim = ScriptRunLoop;
        StartScriptAnim = ScriptRunStart;
        StopScriptAnim = ScriptRunStop;
        ChangePanelScriptOptions = [](int) {};
        TAG_ANIM_EXECUTESCRIPT = 1;
        ANIM = 0;
        edscript = 0;
        ResetTextEditor();
        std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "/a/b/level.zor");
    }
    void end() {
        if (ANIM) ScriptRunStop(1);
        AnimScript(0);
        ClearScriptRuntimeError();
        Clear();
        ANIM_SetNbFrames(0);
        ANIM = 0;
        edscript = 0;
        Text_script_anim[0] = 0;
        PlayScriptAnim = keptPlay;
        StartScriptAnim = keptStart;
        StopScriptAnim = keptStop;
        ChangePanelScriptOptions = keptSlot;
        Render.DeviceObjectsCreated = keptDevice;
        RENDERX = keptRenderX;
        RENDERY = keptRenderY;
        PhysicMultithreadToggle = keptThreads;
        FRONT = keptFront;
        BACK = keptBack;
        Render.Near = keptNear;
        Render.Far = keptFar;
        LEVELEDIT_TIME_DT = keptDt;
        VECTOR_MULTI = keptMulti;
        std::snprintf(current_path, sizeof current_path, "%s", keptPath.c_str());
        TABCOMMAND = keptCommandLine;
        INCALPHACOMMAND = keptFade;
    }
    void compile(const char* text) {
        std::snprintf(Text_script_anim, SCRIPT_TEXT_SIZE, "%s", text);
        ASSERT_TRUE(AnimScript(1)) << (SCRIPT_COMPILE_MESSAGES.empty() ? "" : SCRIPT_COMPILE_MESSAGES[0]);
    }
};

struct ScriptRuns : testing::Test, ScriptRunState {
    // No render device either: a start uploads the textures a script marked through it, and an
    // earlier GL test's device has no context here (a crash inside the GL library).
    C3DAPIBASE* keptSceneDevice = Scene.RenderDevice;
    void SetUp() override {
        Scene.RenderDevice = nullptr;
        begin();
    }
    void TearDown() override {
        end();
        Scene.RenderDevice = keptSceneDevice;
    }
};

// With a render device, for the effects a scene's objects use; the runs themselves draw nothing.
struct ScriptRunsWithEffects : GLTest, ScriptRunState {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_EQ(Render.InitVideoWindowed(GLTest::WIDTH, GLTest::HEIGHT, 0), 1);
        // The scene's built-in effects and their registry, as the editor's start makes them: a
        // test run alone, with no earlier test to make them, found no effect 33 to stand in for.
        C3DAPIBASE* const device = Scene.RenderDevice;
        Scene.RenderDevice = &Render;
        Scene.shaders_init();
        Scene.RenderDevice = device;
        begin();
    }
    void TearDown() override {
        end();
        GLTest::TearDown();
    }
};

TEST_F(ScriptRuns, PrecalculationRunsOpenOnceLoopEachFrameCloseOnce) {
    compile(COUNTING);
    EXPECT_STREQ(SCRIPT_INFOS_MISC, "3 Variables, 0 Structures and 3 Functions");
    ANIM_SetNbFrames(3);
    Anim.nbFrames = 3;
    ANIM_Precalc();
    EXPECT_EQ(global("opens"), 1);
    EXPECT_EQ(global("loops"), 3);
    EXPECT_EQ(global("closes"), 1);
    EXPECT_EQ(ANIM, 0);
}

TEST_F(ScriptRuns, PlayKeyCompilesPlaysAndStopsWithTheSceneRestored) {
    const int w = World(Box(vmake(1, 2, 3)));
    const int a = Added(Box(vmake(-4, 0, 0), 0, "crate"));
    TextEditor.setText(COUNTING);
    edscript = 1;
    nstats = 99;
    stats_sat = 7;
    LEVELEDIT_TIME_DT = 1.0f;
    AnimationPlayKey();
    ASSERT_EQ(ANIM, 1);
    EXPECT_EQ(init_anim_prog, 1);
    EXPECT_EQ(edscript, 0);
    EXPECT_STREQ(Scene.ScriptTexts[0], COUNTING);
    EXPECT_EQ(global("opens"), 1);
    EXPECT_EQ(nstats, 0.0f);
    EXPECT_EQ(stats_sat, 0.0f);
    // What a script's built-ins do while it plays: objects moved, a material object and a voxel
    // object made.
    for (int f = 0; f < 4; f++) {
        LEVELEDIT_TIME_DT = 0.5f * (float)(f + 1);
        ScriptRunLoop();
        Scene.WorldObjects[w]->Coo.x += 1;
        Scene.AddedObjects[a]->Rot.y += 30;
    }
    EXPECT_FLOAT_EQ(nstats, 0.5f + 1.0f + 1.5f + 2.0f);
    EXPECT_EQ(global("loops"), 4);
    Scene.MaterialContexts[17] = Box(vmake(0, 0, 0));
    Scene.VoxelMesh = Box(vmake(0, 0, 0));
    AnimationPlayKey();
    EXPECT_EQ(ANIM, 0);
    EXPECT_EQ(global("closes"), 1);
    EXPECT_EQ(Scene.WorldObjects[w]->Coo.x, 1.0f);
    EXPECT_EQ(Scene.AddedObjects[a]->Rot.y, 0.0f);
    EXPECT_EQ(Scene.MaterialContexts[17], nullptr);
    EXPECT_EQ(Scene.VoxelMesh, nullptr);
    EXPECT_EQ(edscript, 1);  // the editor that was open before play opens again
    // The same run starts again from its start values.
    edscript = 0;
    AnimationPlayKey();
    EXPECT_EQ(global("loops"), 0);
    EXPECT_EQ(global("opens"), 1);
}

TEST_F(ScriptRuns, PlayRefusesAScriptThatDoesNotCompile) {
    TextEditor.setText("int a;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\na = b;\n}\nvoid CLOSE()\n{\n}\n");
    edscript = 1;
    AnimationPlayKey();
    EXPECT_EQ(ANIM, 0);
    EXPECT_EQ(init_anim_prog, 0);
    EXPECT_EQ(AnimProg, nullptr);
    // The message reaches the list once the menu's compile shows it.
    EditScriptAnimationClose();
    ASSERT_EQ(TextEditor.errors.size(), 1u);
    EXPECT_EQ(TextEditor.errors[0].line, 6);
    EXPECT_EQ(TextEditor.line, 6);
    EXPECT_NE(TextEditor.errors[0].text.find("\"b\""), std::string::npos) << TextEditor.errors[0].text;
}

TEST_F(ScriptRuns, ErrorListTakesMessagesWithACommaAndAddsTheOffset) {
    SCRIPT_COMPILE_MESSAGES = {"In line 7, In function LOOP, \"x\" -> [unknown]", "no comma at all",
                               "In line 2, -> [Missing OPEN() definition.]"};
    LogScriptErrors();
    ASSERT_EQ(TextEditor.errors.size(), 2u);
    EXPECT_EQ(TextEditor.errors[0].text, " In function LOOP, \"x\" -> [unknown]");
    EXPECT_EQ(TextEditor.errors[1].line, 2);
    EXPECT_EQ(TextEditor.line, 7);
    EXPECT_EQ(TextEditor.currentError, -1);
    EXPECT_EQ(SCRIPT_COMPILE_MESSAGES.size(), 3u);  // kept for the next look
    TextEditor.clearErrors();
    LogScriptErrors(10);
    EXPECT_EQ(TextEditor.errors[0].line, 17);
    EXPECT_EQ(TextEditor.line, 17);
    EXPECT_TRUE(SCRIPT_COMPILE_MESSAGES.empty());
}

TEST_F(ScriptRuns, EmptyScriptsCommentsAndBackups) {
    compile(COUNTING);
    Program* kept = AnimProg;
    Text_script_anim[0] = 0;
    EXPECT_TRUE(AnimScript(1));
    EXPECT_EQ(AnimProg, kept);
    EXPECT_TRUE(AnimScript(0));
    EXPECT_EQ(AnimProg, nullptr);
    EXPECT_STREQ(SCRIPT_INFOS_MISC, "...");
    // "setVRSingleEyeDraw" counts inside a comment too; the compiled text is backed up.
    const std::string text = std::string("// setVRSingleEyeDraw later\n") + COUNTING;
    compile(text.c_str());
    EXPECT_EQ(VR_AVAIABLE, 1);
    EXPECT_EQ(ScriptBackupPath(), std::string(parentdir) + "/bak/level.zor.backup.script.txt");
    // No user data folder: no backup, neither in the root's nor in the current folder's "bak".
    const std::string keptUser = parentdir;
    parentdir[0] = 0;
    std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "C:\\a\\level-%d.zor", (int)getpid());
    const std::string stray = "bak/level-" + std::to_string(getpid()) + ".zor.backup.script.txt";
    EXPECT_EQ(ScriptBackupPath(), "/" + stray);
    compile(text.c_str());
    EXPECT_NE(access(("/" + stray).c_str(), F_OK), 0);
    EXPECT_NE(access(stray.c_str(), F_OK), 0);
    // A user data folder of this process's own (test processes run side by side).
    const std::string folder = testing::TempDir() + "scriptrun-user-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0755);
    std::snprintf(parentdir, sizeof parentdir, "%s", folder.c_str());
    EXPECT_EQ(ScriptBackupPath(), folder + "/" + stray);
    compile(text.c_str());
    FILE* f = std::fopen(ScriptBackupPath().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char back[1024] = {};
    std::fread(back, 1, sizeof back - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(back), text);
    std::remove(ScriptBackupPath().c_str());
    rmdir((folder + "/bak").c_str());
    rmdir(folder.c_str());
    // The scene's name back with the folder: a backup under the stray name in the current folder
    // would be there for the next run of this test in the process.
    std::snprintf(parentdir, sizeof parentdir, "%s", keptUser.c_str());
    std::snprintf(ZOR_FILENAME, sizeof ZOR_FILENAME, "/a/b/level.zor");
    compile(COUNTING);
    EXPECT_EQ(VR_AVAIABLE, 0);
    char dup[64];
    DupScript(dup, "abc");
    EXPECT_STREQ(dup, "{\nabc\n}\n");
}

TEST_F(ScriptRuns, SlotSwitchesRestoreTextCursorAndProgram) {
    compile(COUNTING);
    Program* main = AnimProg;
    TextEditor.setText(COUNTING);
    TextEditor.line = 5;
    TextEditor.col = 3;
    TextEditor.selline1 = 1, TextEditor.selcol1 = 2, TextEditor.selline2 = 4, TextEditor.selcol2 = 1;
    TextEditor.posline = 2;
    TextEditor.scrollh = 9;
    std::snprintf(Text_script_anim_stack[2], SCRIPT_TEXT_SIZE, "panel two");
    AnimProgCheck[2] = nullptr;
    init_anim_prog_check[2] = 0;
    PushTextEditor(0);
    PopTextEditor(2);
    EXPECT_EQ(SCRIPT_CHECK, 2);
    EXPECT_EQ(std::string(TextEditor.text), "panel two");
    EXPECT_EQ(AnimProg, nullptr);
    EXPECT_EQ(TextEditor.flash, 1.0f);
    PushTextEditor(2);
    PopTextEditor(0);
    EXPECT_EQ(std::string(TextEditor.text), COUNTING);
    EXPECT_EQ(TextEditor.line, 5);
    EXPECT_EQ(TextEditor.col, 3);
    EXPECT_EQ(TextEditor.selline2, 4);
    EXPECT_EQ(TextEditor.posline, 2);
    EXPECT_EQ(TextEditor.scrollh, 9);
    EXPECT_EQ(AnimProg, main);
    EXPECT_EQ(init_anim_prog, 1);
}

TEST_F(ScriptRuns, StartLinksNavigationMeshesAndHidesTagsAndNavigation) {
    for (int i = 0; i < 4; i++) World(Box(vmake((float)i, 0, 0)));
    const char* names[] = {"TAG", "NAV3", "XNAVY", "TAGGED", "NAVADD0"};
    for (const char* n : names) Added(Box(vmake(0, 0, 0), 0, n));
    Scene.WorldObjects[1]->Radius = -1;
    compile(COUNTING);
    ScriptRunStart();
    EXPECT_EQ(WorldNavigationLink[3], 1);
    EXPECT_EQ(WorldNavigationLink[2], -1);
    EXPECT_EQ(AddedNavigationLink[0], 4);
    const unsigned char shown[] = {0, 0, 0, 1, 0};
    for (int i = 0; i < 5; i++) EXPECT_EQ(Scene.AddedVisible[i], shown[i]) << names[i];
    EXPECT_GT(Scene.WorldObjects[1]->Radius, 1.0f);
    ScriptRunStop(1);
    EXPECT_EQ(Scene.AddedVisible[0], 1);  // TAG shown after the stop
}

TEST_F(ScriptRuns, EveryStartFindsTheDefaultsAgain) {
    compile(COUNTING);
    ScriptRunStart();
    PHYSIC_ITERATIONS = 3;
    ENV_FRICTION = OBJ_RESPONSE = 7;
    SCALE_DEFORM = 4;
    MUL_ZFAR_REFL = 9;
    K_MUL_MASS = 2;
    Anim.loop = 5;
    TAG_CAMERA = 4;
    SCRIPT_RUNTIME_ERROR_DEBUG[0] = 'x';
    Scene.LightVarsOn = 1;
    Scene.LightVars = vmake(0.5f, 7, 0.75f);
    SHADOW_LENGTH_VALUE = 3;
    ScriptRunStop(1);
    ScriptRunStart();
    EXPECT_EQ(SHADOW_LENGTH_VALUE, 25.0f);
    EXPECT_EQ(Scene.LightVarsOn, 0);
    EXPECT_EQ(Scene.LightVars.x, 0.00125f);  // the shadow-mapping defaults
    EXPECT_EQ(Scene.LightVars.z, 0.00025f);
    EXPECT_EQ(PHYSIC_ITERATIONS, 10);
    EXPECT_EQ(ENV_FRICTION, 0.3f);
    EXPECT_EQ(OBJ_RESPONSE, 0.5f);
    EXPECT_EQ(SCALE_DEFORM, 1.0f);
    EXPECT_EQ(MUL_ZFAR_REFL, 1.5f);
    EXPECT_EQ(K_MUL_MASS, 10.0f);
    EXPECT_EQ(Anim.loop, 0);
    EXPECT_EQ(TAG_CAMERA, 0);
    EXPECT_EQ(SCRIPT_RUNTIME_ERROR_DEBUG[0], 0);
    ScriptRunStop(1);
}

// A script's glow amount and iterations (setGlow) give the frame's glow back to the scene's own at
// the stop, as at the next start.
TEST_F(ScriptRuns, TheStopGivesTheGlowBackToTheScene) {
    compile(COUNTING);
    ScriptRunStart();
    EXPECT_EQ(MEGA_GLOW, -1);
    MEGA_GLOW = 2;
    MEGA_GLOW_FOCUS = 8;
    ScriptRunStop(1);
    EXPECT_EQ(MEGA_GLOW, -1);
    EXPECT_EQ(MEGA_GLOW_FOCUS, -1);
}

TEST_F(ScriptRuns, ALoopErrorStopsThePlayWithoutCloseAndListsItsLine) {
    const char* faulty = "int t[3];\nint n;\nint closes;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nn = n + 1;\nt[n] = 1;\n}\n"
                         "void CLOSE()\n{\ncloses = 1;\n}\n";
    const int w = World(Box(vmake(1, 2, 3)));
    compile(faulty);
    ANIM_Start();
    ANIM = 1;
    ScriptRunStart();
    for (int f = 0; f < 5 && ANIM; f++) {
        Scene.WorldObjects[w]->Coo.y += 1;
        ScriptRunLoop();
    }
    EXPECT_EQ(ANIM, 0);
    EXPECT_EQ(SCRIPT_RUNTIME_ERROR.load(), nullptr);
    EXPECT_EQ(edscript, 1);
    EXPECT_EQ(std::string(TextEditor.text), faulty);
    ASSERT_EQ(TextEditor.errors.size(), 1u);
    EXPECT_NE(TextEditor.errors[0].text.find("Indices are overpassing array boundary."), std::string::npos)
        << TextEditor.errors[0].text;
    EXPECT_EQ(Scene.WorldObjects[w]->Coo.y, 2.0f);
    ScriptRunStop(1);
    EXPECT_EQ(global("closes"), 0);
}

TEST_F(ScriptRuns, RuntimeErrorLinesFromTheText) {
    std::string text;
    for (int k = 1; k <= 45; k++) {
        if (k == 40) text += "void update()\n";
        else if (k == 42 || k == 43) text += "x = GetValue(3);\n";
        else text += "// line\n";
    }
    std::snprintf(Text_script_anim, SCRIPT_TEXT_SIZE, "%s", text.c_str());
    Fonction update;
    update.Init();
    update.InitName("update");
    struct Case {
        const char* fn;
        int reported;
        bool running;
        const char* debug;
        int line;
        const char* message;
    } cases[] = {
        {"getValue", 12, true, "", 42, "boom In calling function \"getValue(...)\"."},
        {"onlyLast", 12, true, "", 12, "boom In calling function \"onlyLast(...)\"."},
        {"getValue", 0, false, "", 0, "boom In calling function \"getValue(...)\"."},
        {nullptr, 12, true, "", 0, "boom."},
        {nullptr, 12, true, "from debug", 0, "from debug."},
    };
    for (const Case& c : cases) {
        edscript = 0;
        ResetTextEditor();
        if (c.fn && std::strcmp(c.fn, "onlyLast") == 0) {
            std::string t = text + "onlyLast(1);";
            std::snprintf(Text_script_anim, SCRIPT_TEXT_SIZE, "%s", t.c_str());
        } else {
            std::snprintf(Text_script_anim, SCRIPT_TEXT_SIZE, "%s", text.c_str());
        }
        std::snprintf(SCRIPT_RUNTIME_ERROR_DEBUG, sizeof SCRIPT_RUNTIME_ERROR_DEBUG, "%s", c.debug);
        SetScriptRuntimeError("boom");
        SCRIPT_RUNTIME_ERROR_FN = c.fn;
        SCRIPT_RUNTIME_ERROR_LINE = c.reported;
        function_in_execution = c.running ? &update : nullptr;
        ANIM = 1;
        ScriptManageDebugMode();
        function_in_execution = nullptr;
        EXPECT_EQ(ANIM, 0) << c.message;
        EXPECT_EQ(edscript, 1) << c.message;
        ASSERT_EQ(TextEditor.errors.size(), 1u) << c.message;
        EXPECT_EQ(TextEditor.errors[0].text, c.message);
        EXPECT_EQ(TextEditor.line, c.line) << c.message;
        EXPECT_EQ(SCRIPT_RUNTIME_ERROR.load(), nullptr);
        EXPECT_EQ(SCRIPT_RUNTIME_ERROR_DEBUG[0], 0);
    }
    update.Release();
}

TEST_F(ScriptRuns, StopRemovesTheScriptsSecondaryScenesButNotAReferent) {
    SecondaryScene loaded, referent;
    ZOR* shown = new ZOR();
    shown->ReferentCount = 1;
    referent.Scene = shown;
    SCENES[40] = &loaded;
    SCENES[41] = &referent;
    Scene.SecondaryScenes.Add(&loaded);
    Scene.SecondaryScenes.Add(&referent);
    compile(COUNTING);
    ScriptRunStart();
    ScriptRunStop(1);
    std::vector<SecondaryScene*> left;
    for (CElement<SecondaryScene*>* e = Scene.SecondaryScenes.first; e; e = e->next) left.push_back(e->data);
    EXPECT_EQ(left, std::vector<SecondaryScene*>{&referent});
    Scene.SecondaryScenes.Free();
    SCENES[40] = SCENES[41] = nullptr;
    referent.Scene = nullptr;
    delete shown;
}

// A world as the script's physics leaves it: stepped once on a pool of two workers, a floor plane,
// a falling sphere (the caller's) and the collision copies given as its meshes.
CPhysic* steppedWorld(CPhysicObject& ball, std::initializer_list<CObject3D*> meshes) {
    CPhysic* w = new CPhysic;
    w->nThreads = 2;
    w->PoolWork = 0;
    w->Reset();
    w->SetIterations(10);
    w->SetGravity(9.81f);
    w->SetTimeInterval(0.035f);
    w->AddPlan(0, -1, 0, 0, 0.3f, 0.3f);
    for (CObject3D* m : meshes) w->AddMesh(m, 0.3f, 0.3f, 1);
    ball.IsASphere();
    ball.InitRadius(1);
    ball.SetMass(1);
    ball.Position = vmake(0, -3, 0);
    ball.Q.Id();
    ball.Reset();
    ball.InertiaTensor();
    ball.Force = vmake(0, 9.81f, 0);
    ball.Sleeping = false;
    ball.AwakeCount = 1;
    w->NewObject(&ball);
    PhysicMultithreadToggle = 1;
    w->CalculateScene();
    return w;
}

TEST_F(ScriptRuns, StartAndStopEmptyThePhysicsEnvironmentsAndParticles) {
    const int wo = World(Box(vmake(0, 0, 0)));
    const int add = Added(Box(vmake(0, 0, 0)));
    compile(COUNTING);
    // What a run left behind is found reset by the next start.
    Scene.EnvSubstepTime[5] = Scene.EnvKeyTime[5] = 2.5f;
    Scene.EnvCreation[100] = Scene.EnvCreation[SCENE_ENV_CREATION - 1] = 7;
    Scene.EnvCollisionFunction[5] = AnimProg->loopFunction;
    Scene.AddedPhysicSlot[add] = 5;
    Scene.PhysicsRunning = 1;
    Scene.ForcedShadowMethod = 2;
    Scene.DynamicLightsMethod = 3;
    Scene.WorldObjects[wo]->Rare->InPhysics = 1;
    Scene.WorldTrees[wo] = new CTree;
    Scene.WorldTrees[wo]->MakeEmpty();
    Scene.WorldTrees[wo]->DeformableBase = DEFORMABLE_DELETED;
    ScriptRunStart();
    EXPECT_EQ(Scene.WorldTrees[wo]->DeformableBase, -1);
    EXPECT_EQ(Scene.EnvSubstepTime[5], 0.0f);
    EXPECT_EQ(Scene.EnvKeyTime[5], 0.0f);
    EXPECT_EQ(Scene.EnvCreation[100], 0);
    EXPECT_EQ(Scene.EnvCreation[SCENE_ENV_CREATION - 1], 0);
    EXPECT_EQ(Scene.EnvCollisionFunction[5], nullptr);
    EXPECT_EQ(Scene.AddedPhysicSlot[add], -666);
    EXPECT_EQ(Scene.PhysicsRunning, 0);
    EXPECT_EQ(Scene.ForcedShadowMethod * 10 + Scene.DynamicLightsMethod, -11) << "the methods scripts chose";
    EXPECT_EQ(Scene.WorldObjects[wo]->Rare->InPhysics, 0);

    // Two environments with their workers, bookkeeping and collision copies; a fixed mesh.
    CPhysicObject balls[2];
    Scene.PhysicEnvAdded[add] = Box(vmake(4, 0, 0));
    Scene.PhysicEnvObjects[wo] = Box(vmake(-4, 0, 0));
    CObject3D* fixed = Box(vmake(0, 2, 0));
    Scene.PhysicEnvObjectsVoid[3] = fixed;
    Scene.EnvPhysic[3] = steppedWorld(balls[0], {fixed, Scene.PhysicEnvAdded[add]});
    Scene.EnvPhysic[SCENE_OBJECTS - 1] = steppedWorld(balls[1], {Scene.PhysicEnvObjects[wo]});
    ASSERT_NE(Scene.EnvPhysic[3]->Workers, nullptr);
    for (int e : {3, SCENE_OBJECTS - 1}) {
        Scene.EnvSubstepTime[e] = 0.5f;
        Scene.EnvTransformationWO[e] = e == 3 ? wo : 666;
        Scene.EnvCollisionFunction[e] = AnimProg->loopFunction;
    }
    Scene.AddedPhysicSlot[add] = 3;
    Scene.PhysicsRunning = 1;
    Scene.ForcedShadowMethod = 2;
    Scene.DynamicLightsMethod = 3;
    Scene.WorldObjects[wo]->Rare->InPhysics = 1;
    Scene.WorldTrees[wo]->DeformableBase = 4;
    // Particle systems in two banks.
    for (int bank : {2, 0}) {
        ASSERT_TRUE(switchParticleBank(bank));
        ASSERT_TRUE(initParticleSystem(7, 100));
        particleSystem(7)->addfixed2(1, 2, 3, 1, 1, 1, 1, 0);
    }
    ScriptRunStop(1);
    for (int bank : {2, 0}) {
        switchParticleBank(bank);
        EXPECT_EQ(particleSystem(7), nullptr) << bank;
    }
    for (int e : {3, SCENE_OBJECTS - 1}) {
        EXPECT_EQ(Scene.EnvPhysic[e], nullptr) << e;
        EXPECT_EQ(Scene.EnvSubstepTime[e], 0.0f) << e;
        EXPECT_EQ(Scene.EnvTransformationWO[e], -1) << e;
        EXPECT_EQ(Scene.EnvCollisionFunction[e], nullptr) << e;
    }
    EXPECT_EQ(Scene.AddedPhysicSlot[add], -666);
    EXPECT_EQ(Scene.PhysicsRunning, 0);
    EXPECT_EQ(Scene.ForcedShadowMethod * 10 + Scene.DynamicLightsMethod, -11) << "the methods scripts chose";
    EXPECT_EQ(Scene.WorldObjects[wo]->Rare->InPhysics, 0);
    EXPECT_EQ(Scene.WorldTrees[wo]->DeformableBase, -1);
    EXPECT_EQ(Scene.PhysicEnvAdded[add], nullptr);
    EXPECT_EQ(Scene.PhysicEnvObjects[wo], nullptr);
    EXPECT_EQ(Scene.PhysicEnvObjectsVoid[3], fixed);  // kept for the next run
    DeleteSceneMesh(Scene.PhysicEnvObjectsVoid[3]);

    // A scene let go with a world still in its table takes the world (and its workers) with it.
    ZOR* other = new ZOR();
    CPhysicObject ball;
    other->EnvPhysic[0] = steppedWorld(ball, {});
    delete other;
}

// Objects a script adds: those OPEN adds get their occlusion data and partition boxes, those a
// LOOP adds their boxes only (the occlusion data is the start's, for the objects it found).
TEST_F(ScriptRuns, ObjectsAddedByOpenAndLoopArePrepared) {
    Added(Box(vmake(3, 0, 0)));
    compile("string s;\nint len;\nint made;\nvoid OPEN()\n{\nlen = bufferStoreObjectAdded(0, \"s\");\n"
            "made = bufferReadObjectAdded(\"s\", 0, len);\n}\nvoid LOOP()\n{\n"
            "if (made == 1) made = bufferReadObjectAdded(\"s\", 0, len);\n}\nvoid CLOSE()\n{\n}\n");
    ANIM_Start();
    ANIM = 1;
    ScriptRunStart();
    ASSERT_EQ(global("made"), 1);
    ASSERT_EQ(Scene.NbAddedObjects, 2);
    const CObject3D* opened = Scene.AddedObjects[1];
    EXPECT_NEAR(opened->Rare->OccRadius, std::sqrt(3.0f), 1e-4f);
    EXPECT_GT(opened->BoundingRadius, 1.0f);
    ScriptRunLoop();
    ASSERT_EQ(global("made"), 2);
    ASSERT_EQ(Scene.NbAddedObjects, 3);
    const CObject3D* looped = Scene.AddedObjects[2];
    EXPECT_EQ(looped->Rare->OccRadius, -1.0f);
    EXPECT_GT(looped->BoundingRadius, 1.0f);
    EXPECT_FLOAT_EQ(looped->BoundingRadius, opened->BoundingRadius);
    ScriptRunStop(1);
}

TEST_F(ScriptRuns, HotReplacementKeepsTheFunctionAndRefusesWhatDoesNotCompile) {
    compile("int calls;\nint add(int k)\n{\nreturn k + 1;\n}\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\ncalls = add(calls);\n}\n"
            "void CLOSE()\n{\n}\n");
    ScriptRunStart();
    ScriptRunLoop();
    ScriptRunLoop();
    EXPECT_EQ(global("calls"), 2);
    Fonction* add = AnimProg->functions;
    ASSERT_TRUE(EditScriptAnimationCloseHot("add", "int add(int k)\n{\nreturn k + 10;\n}\n"));
    EXPECT_EQ(AnimProg->functions, add);  // the same record: LOOP's call reaches the new code
    ScriptRunLoop();
    EXPECT_EQ(global("calls"), 12);
    Fonction* loop = AnimProg->loopFunction;
    ASSERT_TRUE(EditScriptAnimationCloseHot("LOOP", "void LOOP()\n{\ncalls = calls + 100;\n}\n"));
    EXPECT_EQ(AnimProg->loopFunction, loop);
    ScriptRunLoop();
    EXPECT_EQ(global("calls"), 112);
    // No such function: nothing changes.
    EXPECT_FALSE(EditScriptAnimationCloseHot("missing", "int missing()\n{\nreturn 0;\n}\n"));
    // A text that does not compile is listed (from the edited function's line) and not applied.
    TextEditor.lineOffset = 20;
    EXPECT_TRUE(EditScriptAnimationCloseHot("add", "int add(int k)\n{\nreturn k + nothing;\n}\n"));
    ASSERT_FALSE(TextEditor.errors.empty());
    EXPECT_GT(TextEditor.errors[0].line, 20);
    ScriptRunLoop();
    EXPECT_EQ(global("calls"), 212);
    ScriptRunStop(1);
    AnimScript(0);
    EXPECT_FALSE(EditScriptAnimationCloseHot("add", "int add(int k)\n{\nreturn k;\n}\n"));
}

// A scratch scene folder for effect files, the folder the scripts' file built-ins read, and the
// render device as the script library's: put back when it goes.
struct EffectFolder {
    char path[32] = "/tmp/kestomar_effects_XXXXXX";
    char kept[sizeof the_name_of_the_bisounours];
    C3DAPIBASE* keptApi = TheClass3DAPI;
    std::vector<std::string> files;
    EffectFolder() {
        if (!mkdtemp(path)) ADD_FAILURE() << "no scratch folder";
        std::snprintf(kept, sizeof kept, "%s", the_name_of_the_bisounours);
        std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%s/", path);
        SCRIPT_ALLOWED_DIRS.push_back(path);
        TheClass3DAPI = &Render;
        files.push_back("shader_debug.log");
    }
    ~EffectFolder() {
        TheClass3DAPI = keptApi;
        SCRIPT_ALLOWED_DIRS.pop_back();
        std::snprintf(the_name_of_the_bisounours, sizeof the_name_of_the_bisounours, "%s", kept);
        for (const std::string& f : files) std::remove((std::string(path) + "/" + f).c_str());
        rmdir(path);
    }
    std::string write(const char* name, const std::string& text) {
        const std::string full = std::string(path) + "/" + name;
        FILE* f = std::fopen(full.c_str(), "wb");
        EXPECT_NE(f, nullptr) << full;
        if (f) {
            std::fputs(text.c_str(), f);
            std::fclose(f);
        }
        files.push_back(name);
        return full;
    }
};

// Colour parameters are mixed case now: a start whose OPEN makes a slot effect that declares
// "COLOR" or "AMBIENT" alone and sets it as an object's context stops the play with the message
// after OPEN; one that declares the mixed-case names too plays on.
TEST_F(ScriptRunsWithEffects, UpperCaseColourNamesStopThePlayAfterOpen) {
    const struct {
        const char* declares;
        bool stops;
    } cases[] = {{"\tVECTOR COLOR;\n", true},
                 {"\tVECTOR AMBIENT;\n", true},
                 {"\tVECTOR COLOR;\n\tVECTOR Color;\n\tVECTOR AMBIENT;\n\tVECTOR Ambient;\n", false}};
    const int add = Added(Box(vmake(0, 0, 0)));
    EffectFolder folder;
    const std::string script = "int opens;\nint loops;\nvoid OPEN()\n{\nopens = opens + 1;\ncreateShader(5, \"water.fx\");\n"
                               "setAddedShaderContextAmbient(" + std::to_string(add) + ", 5);\n}\n"
                               "void LOOP()\n{\nloops = loops + 1;\n}\nvoid CLOSE()\n{\n}\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declares);
        const std::string source = std::string("[VERTEXFORMAT]\n\tXYZ DIFFUSE\n[DEFINES]\n\tMATRIX VIEWPROJ;\n") +
                                   c.declares +
                                   "[TECHNIQUE]\n[PASS0]\n\t[POSITION]\n\t\toPos = iPos *4 VIEWPROJ;\n\t[DIFFUSE]\n"
                                   "\t\toDiffuse = iDiffuse;\n\t[SHADER]\n\t\tOut = Diffuse;\n[END]\n";
        folder.write("water.fx", source);
        ResetTextEditor();
        compile(script.c_str());
        ANIM_Start();
        ANIM = 1;
        ScriptRunStart();
        EXPECT_EQ(global("opens"), 1);
        EXPECT_EQ(ANIM, c.stops ? 0 : 1);
        if (c.stops) {
            ASSERT_EQ(TextEditor.errors.size(), 1u);
            EXPECT_NE(TextEditor.errors[0].text.find("Shader parameters 'COLOR' or 'AMBIENT' in upcase are now invalid."),
                      std::string::npos)
                << TextEditor.errors[0].text;
            EXPECT_NE(TextEditor.errors[0].text.find("\"OPEN(...)\""), std::string::npos) << TextEditor.errors[0].text;
        } else {
            EXPECT_TRUE(TextEditor.errors.empty());
            EXPECT_NE(Scene.UserShaders[5], nullptr);
            EXPECT_EQ(Scene.AddedObjects[add]->Effects[0], Scene.UserShaders[5]);
            ScriptRunLoop();
            EXPECT_EQ(global("loops"), 1);
        }
        ScriptRunStop(1);
        // The stop frees the slot and clears the context that held it.
        EXPECT_EQ(Scene.UserShaders[5], nullptr);
        EXPECT_EQ(Scene.AddedObjects[add]->Effects[0], nullptr);
    }
}

// The effect file of the recompilation tests: a colour a script sets (COL), then the same with a
// statement added; and one whose vertex statement calls a function that does not exist.
const char* const COLOUR_EFFECT = "[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tPSVECTOR COL;\n[TECHNIQUE]\n\tModel3\n"
                                  "[PASS0]\n\t[POSITION]\n\t\ttmp = iPos *4 WORLD;\n\t\toPos = tmp *4 VIEWPROJ;\n"
                                  "\t[SHADER]\n\t\tOut = COL;\n%s[END]\n";
std::string ColourEffect(const char* more) {
    char text[1024];
    std::snprintf(text, sizeof text, COLOUR_EFFECT, more);
    return text;
}
const char* const BROKEN_EFFECT = "[DEFINES]\n\tMATRIX VIEWPROJ;\n[TECHNIQUE]\n[PASS0]\n\t[POSITION]\n"
                                  "\t\toPos = frobnicate(iPos);\n\t[SHADER]\n\t\tOut = 1.0;\n[END]\n";

// A saved shader compiled again in place while the scene plays: every reference the script gave
// the slot (contexts of world and added objects, a depth context, a material's context, the quad
// override, a built-in effect it stands in for) moves to the new effect, which keeps the slot's
// sharpening levels, texture associations and parameters (an array of no element too); the
// play goes on and the caller's sharpening levels are put back. A name no slot uses changes
// nothing while the play goes on. A text that no longer compiles stops the play; the reset that
// follows (also with no play) leaves objects the user placed since where they are.
TEST_F(ScriptRunsWithEffects, SavedShaderRecompiledInPlaceWhileThePlayGoesOn) {
    const int w = World(Box(vmake(0, 0, 0)));
    const int add = Added(Box(vmake(3, 0, 0)));
    EffectFolder folder;
    const std::string file = folder.write("col.fx", ColourEffect(""));
    int panelSlot = -1;
    static int* slotSeen;
    slotSeen = &panelSlot;
    ChangePanelScriptOptions = [](int slot) { *slotSeen = slot; };
    const std::string W = std::to_string(w), A = std::to_string(add);
    compile(("void OPEN()\n{\nFSRShader(0, 2);\nFSRShader(1, 1);\ncreateShaderNormal(5, \"col.fx\");\nFSRShader(0, 0);\n"
             "FSRShader(1, 0);\nsetVectorXYZ(5, \"COL\", 1.0, 0.5, 0.0);\nsetWorldShaderContextAmbient(" + W + ", 5);\n"
             "setAddedShaderContextLight(" + A + ", 5);\nsetWorldShaderContextZBuffer(" + W + ", 5);\n"
             "setMaterialShaderContextAmbient(2, 5);\nsetQuadShader(5);\nsetShaderReference(33, 5);\n}\n"
             "void LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n").c_str());
    ANIM_Start();
    ANIM = 1;
    ScriptRunStart();
    ASSERT_EQ(ANIM, 1);
    ASSERT_TRUE(TextEditor.errors.empty()) << TextEditor.errors[0].text;
    ZOR& z = Scene;
    CVertexBuffer* old = z.UserShaders[5];
    ASSERT_NE(old, nullptr);
    ASSERT_NE(z.effectRegistry[33], nullptr);
    old->setTextureAssociation("Tex", 1);
    old->setTextureAssociation("Env", 17);
    old->getName("ARR")->Kind = 4;  // an array of no element
    FSRSampleLevel0 = 7;
    FSRSampleLevel1 = 8;
    z.AddedVisible[add] = 0;  // the play's, left alone while it goes on
    folder.write("col.fx", ColourEffect("\t\tOut.g = 1.0;\n"));
    std::snprintf(filename_shader, sizeof filename_shader, "%s", file.c_str());
    UpdateShader(&z, "col.fx");
    CVertexBuffer* fresh = z.UserShaders[5];
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(ANIM, 1);
    EXPECT_EQ(z.WorldObjects[w]->Effects[0], fresh);
    EXPECT_EQ(z.WorldObjects[w]->EffectIds[0], 5);
    EXPECT_EQ(z.AddedObjects[add]->Effects[1], fresh);
    EXPECT_EQ(z.WorldObjects[w]->ShadowBuffers[0], fresh);
    ASSERT_NE(z.MaterialContexts[2], nullptr);
    EXPECT_EQ(z.MaterialContexts[2]->Effects[0], fresh);
    EXPECT_EQ(Render.OverrideQuadEffect, fresh);
    EXPECT_EQ(*z.effectRegistry[33], fresh);
    EXPECT_EQ(fresh->SampleLevel[0], 2);
    EXPECT_EQ(fresh->SampleLevel[1], 1);
    EXPECT_EQ(FSRSampleLevel0, 7);
    EXPECT_EQ(FSRSampleLevel1, 8);
    ASSERT_NE(fresh->AssociationNames[1], nullptr);
    EXPECT_STREQ(fresh->AssociationNames[1], "Tex");
    ASSERT_NE(fresh->AssociationNames[17], nullptr);
    EXPECT_STREQ(fresh->AssociationNames[17], "Env");
    std::vector<std::string> records;
    for (CElement<ShaderElement>* e = fresh->Elements.first; e; e = e->next)
        records.push_back(std::string(e->data.Name) + " " + std::to_string(e->data.Kind) + " " + std::to_string(e->data.HighestIndex));
    EXPECT_EQ(records, (std::vector<std::string>{"COL 2 0", "ARR 4 0"}));
    EXPECT_FLOAT_EQ(fresh->getName("COL")->Vector.y, 0.5f);
    EXPECT_EQ(z.AddedVisible[add], 0);
    EXPECT_EQ(panelSlot, -1);
    UpdateShader(&z, "other.fx");
    EXPECT_EQ(z.UserShaders[5], fresh);
    EXPECT_EQ(ANIM, 1);

    // A text that no longer compiles: the slot empties and the play stops with its reset.
    z.WorldObjects[w]->Coo.x = 9.0f;  // moved by the play
    ANIM_DT = 12.0f;
    Anim.key = 3;
    folder.write("col.fx", BROKEN_EFFECT);
    UpdateShader(&z, "col.fx");
    EXPECT_EQ(ANIM, 0);
    EXPECT_EQ(z.UserShaders[5], nullptr);
    EXPECT_STREQ(z.UserShaderNames[5], "col.fx");
    EXPECT_EQ(z.WorldObjects[w]->Effects[0], nullptr);
    EXPECT_EQ(z.WorldObjects[w]->ShadowBuffers[0], nullptr);
    EXPECT_EQ(Render.OverrideQuadEffect, nullptr);
    EXPECT_EQ(*z.effectRegistry[33], z.effectBackup[33]);
    EXPECT_EQ(z.AddedVisible[add], 1);
    EXPECT_EQ(ANIM_DT, 0.0f);
    EXPECT_EQ(Anim.key, 0);
    EXPECT_EQ(z.PlayState, 0);
    EXPECT_EQ(panelSlot, SCRIPT_CHECK_START);
    EXPECT_EQ(z.WorldObjects[w]->Coo.x, 0.0f);  // back where the play found it
    // With no play the reset runs again: an object placed since stays where it is.
    z.WorldObjects[w]->Coo.x = 4.0f;
    panelSlot = -1;
    UpdateShader(&z, "other.fx");
    EXPECT_EQ(panelSlot, SCRIPT_CHECK_START);
    EXPECT_EQ(z.WorldObjects[w]->Coo.x, 4.0f);
    filename_shader[0] = 0;
}

// A slot whose recompilation fails, with no script playing: nothing refers to its effect any
// more (the objects fall back to the built-in effects, the built-in effect it stood in for and
// the quad effect come back) and the keyframe playback stops; the script is not stopped.
TEST_F(ScriptRunsWithEffects, FailedRecompilationLeavesNoReferenceToTheOldEffect) {
    const int add = Added(Box(vmake(3, 0, 0)));
    EffectFolder folder;
    const std::string file = folder.write("col.fx", ColourEffect(""));
    // The scene's built-in effects as a start makes them; the slot made as a script makes it.
    compile(COUNTING);
    ANIM_Start();
    ANIM = 1;
    ScriptRunStart();
    ASSERT_EQ(ANIM, 1);
    ZOR& z = Scene;
    const int keptKind = z.UserShaderKinds[9];
    z.UserShaderKinds[9] = 0;
    std::snprintf(z.UserShaderNames[9], sizeof z.UserShaderNames[9], "col.fx");
    ASSERT_EQ(ShaderQuickCompile(&z, 9, file.c_str()), 1);
    CVertexBuffer* e = z.UserShaders[9];
    z.AddedObjects[add]->Effects[0] = e;
    z.AddedObjects[add]->EffectIds[0] = 9;
    z.AddedObjects[add]->ShadowBuffers[2] = e;
    ASSERT_EQ(z.setShaderReference(33, 9), 0);
    Render.SetOverClassQuadEffect(e);
    static int stops;
    stops = 0;
    StopScriptAnim = [](int) { stops++; };
    TAG_ANIM_EXECUTESCRIPT = 0;
    ANIM = 1;
    folder.write("col.fx", BROKEN_EFFECT);
    std::snprintf(filename_shader, sizeof filename_shader, "%s", file.c_str());
    UpdateShader(&z, "col.fx");
    EXPECT_EQ(z.UserShaders[9], nullptr);
    EXPECT_EQ(z.AddedObjects[add]->Effects[0], nullptr);
    EXPECT_EQ(z.AddedObjects[add]->EffectIds[0], -1);
    EXPECT_EQ(z.AddedObjects[add]->ShadowBuffers[2], nullptr);
    EXPECT_EQ(*z.effectRegistry[33], z.effectBackup[33]);
    EXPECT_NE(*z.effectRegistry[33], nullptr);
    EXPECT_EQ(z.effectReplacement[33], -1);
    EXPECT_EQ(Render.OverrideQuadEffect, nullptr);
    EXPECT_EQ(ANIM, 0);
    EXPECT_EQ(stops, 0);
    TAG_ANIM_EXECUTESCRIPT = 1;
    StopScriptAnim = ScriptRunStop;
    ScriptRunStop(1);
    z.UserShaderNames[9][0] = 0;
    z.UserShaderKinds[9] = keptKind;
    filename_shader[0] = 0;
}

TEST(ScriptRunHelpers, PlayClockSecondarySurfaceAndFaceRadii) {
    double (*kept)() = FrameClock;
    static double now = 5.0;
    FrameClock = [] { return now; };
    TimeInitPLAY();
    EXPECT_NEAR(TimeGetPLAY(), 0.0f, 1e-3f);
    now += 0.016;
    EXPECT_NEAR(TimeGetPLAY(), 16.0f, 1e-3f);
    FrameClock = kept;
    struct {
        int w, h, wx, size;
    } sizes[] = {{1600, 900, 2000, 2048}, {1024, 1024, 0, 1536}, {7000, 100, 0, 1024}, {100, 7000, 0, 1024}, {800, 600, 0, 1024}};
    for (auto& s : sizes) EXPECT_EQ(SecondaryTextureSize(s.w, s.h, s.wx), s.size) << s.w << " " << s.h;
    CObject3D* o = Box(vmake(10, 0, 0));
    PrecalcObjCoef1(o);
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        const CVector m = vscale(vadd(vadd(o->Vertices[f.v0].Stok, o->Vertices[f.v1].Stok), o->Vertices[f.v2].Stok), 1.0f / 3);
        float r = 0;
        for (int v : {f.v0, f.v1, f.v2}) r = std::max(r, vsub(o->Vertices[v].Stok, m).Norme());
        EXPECT_NEAR(f.coef, r, 1e-4f);
        EXPECT_NEAR(f.Centre.x, m.x + 10, 1e-4f);
    }
    FreeObject(o);
}

}  // namespace
