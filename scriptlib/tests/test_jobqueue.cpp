// The work queue of objects: sleep, pack and awake jobs queued on 1, 2 and 8 workers end with
// every object awake and whole, whichever worker runs first; the built-ins that queue them.
#include <gtest/gtest.h>

#include "mesh/object3d.h"
#include "scene/zor.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/jobqueue.h"
#include "scriptlib/runservices.h"

#include <memory>
#include <string>

namespace {

// Both tables hold N separately allocated cubes, so one index i names an added object and a world
// object, and N itself is the first index past either count.
struct Jobs : ::testing::Test {
    std::unique_ptr<ZOR> scene{new ZOR};
    static constexpr int N = 48;
    void SetUp() override {
        for (int i = 0; i < N; i++) {
            for (CObject3D** table : {scene->AddedObjects, scene->WorldObjects}) {
                table[i] = new CObject3D;
                table[i]->Cube(1.0f + i, 2.0f, 3.0f);
            }
        }
        scene->NbAddedObjects = scene->NbWorldObjects = N;
    }
    void TearDown() override {
        // Jobs name objects by index in this scene, so the workers are stopped before any object
        // is deleted. The count goes back to 2 because JOB_WORKERS is global and would carry over
        // into the next test.
        StopJobWorkers();
        JOB_WORKERS = 2;
        for (int i = 0; i < N; i++) {
            for (CObject3D** table : {scene->AddedObjects, scene->WorldObjects}) {
                table[i]->Free();
                delete table[i];
                table[i] = nullptr;
            }
        }
        // Pointers are nulled and counts zeroed first, so Clean meets no deleted object.
        scene->NbAddedObjects = scene->NbWorldObjects = 0;
        scene->Clean();
        ClearScriptRuntimeError();
    }
};

}  // namespace

GTEST_TEST_F(Jobs, EveryObjectEndsAwakeOnAnyNumberOfWorkers) {
    CObject3D reference;
    reference.Cube(1.0f, 2.0f, 3.0f);
    for (int workers : {1, 2, 8}) {
        StopJobWorkers();
        JOB_WORKERS = workers;
        for (int round = 0; round < 3; round++) {
            for (int i = 0; i < N; i++) {
                // Codes 1, 2 and 3 awake, sleep and pack an added object; 4, 5 and 6 do the same
                // for a world object. The awake jobs are queued last, so an object whose jobs ran
                // out of order could end asleep.
                AddToProcess(scene.get(), i, round == 1 ? 3 : 2);  // sleep (pack in round 1)
                AddToProcess(scene.get(), i, round == 1 ? 6 : 5);
                AddToProcess(scene.get(), i, 1);                   // then awake
                AddToProcess(scene.get(), i, 4);
            }
            WaitWorkTerminated();
            EXPECT_EQ(JobsPending(), 0);
            for (int i = 0; i < N; i++)
                for (CObject3D* o : {scene->AddedObjects[i], scene->WorldObjects[i]}) {
                    EXPECT_EQ(o->Asleep, 0) << workers << " " << i;
                    // The cubes differ from the reference in width only, which moves vertices
                    // without changing how many there are, so the counts must match for every i.
                    ASSERT_EQ(o->nVertices, reference.nVertices) << workers << " " << i;
                    ASSERT_EQ(o->nFaces, reference.nFaces);
                    EXPECT_EQ(o->Block, nullptr);
                }
        }
        // Left asleep: the objects give their arrays back.
        for (int i = 0; i < N; i++) AddToProcess(scene.get(), i, 2);
        WaitWorkTerminated();
        for (int i = 0; i < N; i++) EXPECT_EQ(scene->AddedObjects[i]->Asleep, 1);
        // Awake again, so the next worker count starts from whole objects and the check after the
        // refused jobs finds object 0 awake.
        for (int i = 0; i < N; i++) AddToProcess(scene.get(), i, 1);
        WaitWorkTerminated();
    }
    reference.Free();
    // Refused jobs change nothing.
    const int refused[][2] = {{N, 2}, {-1, 2}, {0, 7}, {0, 0}};
    // Index N is one past the end, and codes 7 and 0 lie on either side of the valid 1 to 6.
    for (const auto& r : refused) AddToProcess(scene.get(), r[0], r[1]);
    AddToProcess(nullptr, 0, 2);
    WaitWorkTerminated();
    EXPECT_EQ(scene->AddedObjects[0]->Asleep, 0);
}

// Long runs of one object's jobs between other objects' ones (more than a worker looks ahead):
// each object still sees its own jobs in order, whichever thread takes them, and ends as its
// last job leaves it.
GTEST_TEST_F(Jobs, LongRunsOfOneObjectKeepTheirOrder) {
    for (int workers : {1, 3, 8}) {
        StopJobWorkers();
        JOB_WORKERS = workers;
        // The odd count makes the last job a sleep: k = 40 is even, so object 0 must end with
        // Asleep 1.
        for (int k = 0; k < 41; k++) {
            AddToProcess(scene.get(), 0, k % 2 == 0 ? 2 : 1);  // sleep, awake, ..., sleep
            // k % 47 + 1 never gives 0, so object 0 gets no job here. With k up to 40, objects 1
            // to 41 get one pair each, ending in an awake, and 42 to 47 stay untouched.
            AddToProcess(scene.get(), 1 + k % (N - 1), k % 3 == 0 ? 3 : 1);
            AddToProcess(scene.get(), 1 + k % (N - 1), 1);
        }
        WaitWorkTerminated();
        EXPECT_EQ(scene->AddedObjects[0]->Asleep, 1) << workers;
        for (int i = 1; i < N; i++) EXPECT_EQ(scene->AddedObjects[i]->Asleep, 0) << workers << " " << i;
        AddToProcess(scene.get(), 0, 1);
        WaitWorkTerminated();
        EXPECT_EQ(scene->AddedObjects[0]->Asleep, 0);
    }
}

GTEST_TEST_F(Jobs, BuiltInsQueueOnTheRunningScene) {
    // The built-ins take no scene argument and work on ActualScene, so it is put back at the end,
    // before the fixture's scene is destroyed.
    ZOR* kept = ActualScene;
    ActualScene = scene.get();
    Variable a[20];
    a[0].intValue = 5;
    EXPECT_EQ(script_added_sleep(a), 0);
    EXPECT_EQ(script_world_pack(a), 0);
    EXPECT_EQ(script_wait_works(a), 0);
    EXPECT_EQ(scene->AddedObjects[5]->Asleep, 1);
    EXPECT_EQ(scene->WorldObjects[5]->Asleep, 1);
    // Asleep is 1 after a pack as well as after a sleep; Block shows that the world object was
    // packed.
    EXPECT_NE(scene->WorldObjects[5]->Block, nullptr);
    EXPECT_EQ(script_added_awake(a), 0);
    EXPECT_EQ(script_world_awake(a), 0);
    EXPECT_EQ(script_wait_works(a), 0);
    EXPECT_EQ(scene->AddedObjects[5]->Asleep, 0);
    EXPECT_EQ(scene->WorldObjects[5]->Asleep, 0);
    a[0].intValue = N;
    EXPECT_EQ(script_added_sleep(a), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Number of -Additionnals- is overpassed.");
    // Cleared after each check, so the next comparison cannot pass on an earlier message.
    ClearScriptRuntimeError();
    EXPECT_EQ(script_world_sleep(a), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Number of -World Objects- is overpassed.");
    ClearScriptRuntimeError();
    a[0].intValue = 8192;
    EXPECT_EQ(script_snd_scene_added_sleep(a), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Overbounds (scn in secondarySceneAddedSleep) 8192 of [0..8191]");
    ClearScriptRuntimeError();
    // 9 is within 0 to 8191, but no secondary scene was loaded there, hence a different message
    // from the range error.
    a[0].intValue = 9;
    EXPECT_EQ(script_snd_scene_world_awake(a), -1);
    EXPECT_STREQ(SCRIPT_RUNTIME_ERROR.load(), "Parameters not initialized.");
    ActualScene = kept;
}
