// The keyframe record of the edited scene: sizing, resets, recording, playback, editing tools and
// resampling.
#include <gtest/gtest.h>

#include "animation/bones/animclass.h"
#include "animation/keyframes.h"
#include "core/framestate.h"
#include "core/log.h"
#include "core/editorhooks.h"
#include "core/messages.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "scene/zor.h"
#include "script/runtime_error.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both text hooks, TooltipMessage and POK_INFO, lead here, so one list holds the messages of
// either hook in the order they came. SetUp empties it, and tests that check exact counts clear it
// again first.
std::vector<std::string> messages;
void Record(const char* text) { messages.push_back(text); }

// Morph stands in for the real morphing hook: it deforms nothing and just keeps the arguments of
// the last call. SetUp does not reset these values, so the counter runs on from test to test.
int morphCalls = 0;
int morphA = -1, morphB = -1;
float morphT = -1;
void Morph(ZOR*, int, int a, int b, float t) {
    morphCalls++;
    morphA = a;
    morphB = b;
    morphT = t;
}

// Step counts the script steps of playback. The clock test zeroes the counter right before it
// relies on it.
int scriptSteps = 0;
void Step() { scriptSteps++; }
void Start() {}
void Stop(int) {}

CVector V(float x, float y, float z) { return vmake(x, y, z); }

// Two world objects and two added objects in the edited scene, the record sized to n frames.
struct Keyframes : ::testing::Test {
    // Both references name globals, so whatever a test leaves in the scene or the record outlives
    // it unless SetUp or TearDown clears it.
    ZOR& z = Scene;
    anim_class& a = Anim;
    // Replaces the hooks and sets the global switches, since any of them may hold a value from an
    // earlier test. Playback starts as single shot, stopped, with the clock at 0. World object i
    // stands at (i, 0, 0) and added object i at (0, i, 0), so object 0 of either kind starts at
    // the origin, which later checks use as its start position.
    void SetUp() override {
        messages.clear();
        TooltipMessage = Record;
        POK_INFO = Record;
        DoMorphAdded = Morph;
        PlayScriptAnim = Step;
        StartScriptAnim = Start;
        StopScriptAnim = Stop;
        TAG_ANIM_EXECUTESCRIPT = 0;
        TAG_ANIM_SINGLE = 1;
        TAG_ANIM_CAMERA = 0;
        ANIM = 0;
        ANIM_DT = 0;
        LEVELEDIT_TIME_DT = 1;
        TOGGLE_ADDED = 0;
        TOGGLE_SELECTION = 0;
        ANIM_KillReset();
        z.NbWorldObjects = 2;
        z.NbAddedObjects = 2;
        for (int i = 0; i < 2; i++) {
            z.WorldObjects[i] = new CObject3D;
            z.WorldObjects[i]->Coo.Init((float)i, 0, 0);
            z.AddedObjects[i] = new CObject3D;
            z.AddedObjects[i]->Coo.Init(0, (float)i, 0);
        }
    }
    void TearDown() override {
        ANIM_KillReset();
        z.Clean();
        SHAPING.Free();
    }
    // A record of n frames has entries 0 to n, so loops over it run to n inclusive. Speed 10 moves
    // the clock by 0.01 frame for each unit of LEVELEDIT_TIME_DT, which the clock test counts on.
    void Size(int n) {
        ANIM_SetNbFrames(n);
        a.speed = 10;
    }
};

}  // namespace

TEST_F(Keyframes, SizingAndResizing) {
    // Moved before the sizing because new tracks are filled from the present placement: every
    // frame of object 1 must then show y = 4.
    z.WorldObjects[1]->Coo.Init(3, 4, 5);
    Size(10);
    EXPECT_EQ(a.active, 1);
    EXPECT_EQ(a.frame, 10);
    EXPECT_EQ(a.nbFrames, 10);
    for (int f = 0; f <= 10; f++) {
        EXPECT_EQ(a.positionKeys[1][f].y, 4.0f);
        EXPECT_EQ(a.poseKeys[1][f], 0.0f);
        EXPECT_EQ(a.quaternionAddedKeys[1][f].w, 1.0f);
    }
    // Each frame gets its own number as x, so the checks below can tell which old frame a value
    // came from after shrinking and growing.
    for (int f = 0; f <= 10; f++) a.positionKeys[0][f].x = (float)f;
    Size(5);
    EXPECT_EQ(a.positionKeys[0][5].x, 5.0f);
    Size(8);
    for (int f = 0; f <= 5; f++) EXPECT_EQ(a.positionKeys[0][f].x, (float)f);
    for (int f = 6; f <= 8; f++) EXPECT_EQ(a.positionKeys[0][f].x, 4.0f);  // the old frame 4
    // Sizing to 0 drops the tracks and the active flag but leaves nbFrames at 8. This is why other
    // tests set nbFrames to 0 by hand after Size(0) before they size the record again.
    ANIM_SetNbFrames(0);
    EXPECT_EQ(a.active, 0);
    EXPECT_EQ(a.positionKeys[0], nullptr);
    EXPECT_EQ(a.nbFrames, 8);  // left to the callers
    // Killing a record whose nbFrames is 0 releases its tracks all the same (ASan checks).
    Size(4);
    a.nbFrames = 0;
    ANIM_KillReset();
    EXPECT_EQ(a.positionKeys[0], nullptr);
}

TEST_F(Keyframes, KillsAndCamera) {
    Size(5);
    z.WorldObjects[0]->Coo.Init(9, 9, 9);
    CameraPosition = 0;
    ANIM_Kill();
    EXPECT_EQ(z.WorldObjects[0]->Coo.x, 0.0f);  // back to its start position
    EXPECT_EQ(a.speed, 10);
    // The camera numbers below fit angles of 4096 units to a turn: 512 is 45 degrees and -128 is
    // -11.25 degrees. At distance 15, y = 15 * sin(-11.25) = -2.9264, and x = z = 15 * cos(11.25)
    // * sin(45) = 10.4028.
    EXPECT_EQ(z.ViewAngleA, 512);
    EXPECT_EQ(z.ViewAngleB, -128);
    EXPECT_EQ(z.ViewDistance, 15.0f);
    EXPECT_NEAR(Camera.x, 10.4028f, 1e-3f);
    EXPECT_NEAR(Camera.y, -2.9264f, 1e-3f);
    EXPECT_NEAR(Camera.z, 10.4028f, 1e-3f);
    // SetCamera raises a distance that is too small to the lower bound of 0.5.
    z.ViewDistance = 0.2f;
    SetCamera();
    EXPECT_EQ(z.ViewDistance, 0.5f);
}

TEST_F(Keyframes, ResetAndRecording) {
    // The turn must be set before sizing and reset. It is recorded in the quaternion track, while
    // the Euler track of the same object stays 0; q is built from the same angles for comparison.
    z.AddedObjects[0]->Rot.Init(0, 90, 0);
    Size(4);
    ANIM_Reset();
    CQuaternion q;
    q.Id();
    q.SetEuler(0, 90, 0);
    EXPECT_EQ(a.rotationAddedKeys[0][2].y, 0.0f);
    EXPECT_NEAR(a.quaternionAddedKeys[0][2].y, q.y, 1e-6f);
    // Recording a frame takes over placement but must leave pose and morph keys alone, so both get
    // values here that a stray write would destroy.
    a.poseKeys[0][3] = 7;
    a.morphKeys[0][3] = 2;
    ANIM_SetKey(3);
    EXPECT_EQ(a.rotationAddedKeys[0][3].y, 0.0f);
    EXPECT_NEAR(a.quaternionAddedKeys[0][3].w, q.w, 1e-6f);
    EXPECT_EQ(a.poseKeys[0][3], 7.0f);
    EXPECT_EQ(a.morphKeys[0][3], 2.0f);
    ANIM_SetKey(99);  // past the frames: nothing
    z.CurrentWorldObject = 1;
    // ANIM_SetKeyKey writes this number into the pose track of the current world object at the
    // given frame.
    KEYFRAMER_KEYNUM = 12;
    ANIM_SetKeyKey(2);
    EXPECT_EQ(a.poseKeys[1][2], 12.0f);
    z.CurrentWorldObject = 5;
    ANIM_SetKeyKey(2);  // no such object: nothing
    Camera = V(1, 2, 3);
    ANIM_SetCameraKey(1);
    EXPECT_EQ(a.cameraKeys[1].z, 3.0f);
    ANIM = 1;
    ANIM_SetCameraKey(2);  // refused while playing
    EXPECT_NE(a.cameraKeys[2].z, 3.0f);
    z.WorldObjects[0]->Coo.Init(8, 8, 8);
    ANIM_GetKey(-1);  // nothing while playing
    EXPECT_EQ(z.WorldObjects[0]->Coo.x, 8.0f);
    ANIM = 0;
    // With playback off, -1 puts the objects back where they stood when the record was sized, so x
    // goes from 8 to 0.
    ANIM_GetKey(-1);
    EXPECT_EQ(z.WorldObjects[0]->Coo.x, 0.0f);
    a.positionAddedKeys[1][2] = V(6, 6, 6);
    ANIM_GetKey(2);
    EXPECT_EQ(z.AddedObjects[1]->Coo.x, 6.0f);
    EXPECT_EQ(z.AddedObjects[1]->Placed, 512);
}

TEST_F(Keyframes, Blending) {
    Size(10);
    // A skeleton of one node, built by hand: one palette matrix for the one node, and eight key
    // poses whose x angle is ten times the key number, so an angle reads directly as a key
    // position.
    CTree* t = new CTree;
    t->MakeEmpty();
    t->Root = new CNode(nullptr, 0);
    t->Palette = new CMatrix[1];
    for (int k = 0; k < 8; k++) t->Root->KeyEuler[k].Init((float)k * 10, 0, 0);
    z.WorldTrees[0] = t;
    // Neighbouring keys are blended: 3 to 4 at 0.25 gives 30 + 0.25 * 10 = 32.5. Keys further
    // apart are not, so 3 to 7 holds key 3 and gives 30. Fractional keys blend too: 3.5 to 4.5 at
    // 0.5 lands on 4, which is 40. The last row expects 40 again, the angle the row before leaves
    // on the node, so keep the order of the rows.
    struct Pose {
        float ka, kb, t;
        float euler;
    } poses[] = {{3, 4, 0.25f, 32.5f}, {3, 7, 0.6f, 30}, {3.5f, 4.5f, 0.5f, 40}, {2000, 3, 0.5f, 40}};
    for (const Pose& p : poses) {
        a.poseKeys[0][2] = p.ka;
        a.poseKeys[0][3] = p.kb;
        InterpolationAnimationWorldObject(&z, &a, 0, 2, 3, p.t);
        EXPECT_FLOAT_EQ(t->Root->Euler.x, p.euler) << p.ka << " " << p.kb;
    }
    // A tagged frame is shown as it is.
    a.positionKeys[0][2] = V(1, 0, 0);
    a.positionKeys[0][3] = V(3, 0, 0);
    InterpolationAnimationWorldObject(&z, &a, 0, 2, 3, 0.5f);
    EXPECT_EQ(z.WorldObjects[0]->Coo.x, 2.0f);
    a.frameTags[2] = 1;
    InterpolationAnimationWorldObject(&z, &a, 0, 2, 3, 0.5f);
    EXPECT_EQ(z.WorldObjects[0]->Coo.x, 1.0f);
    a.frameTags[2] = 0;
    // Frame 11 lies past the 10 frames, so the call returns without moving the object, which keeps
    // the x = 1 of the tagged frame.
    InterpolationAnimationWorldObject(&z, &a, 0, 2, 11, 0.5f);  // past nbFrames: nothing
    EXPECT_EQ(z.WorldObjects[0]->Coo.x, 1.0f);

    // Added objects: 111 keeps the rotation; morphs within the keys.
    CObject3D* o = z.AddedObjects[0];
    o->Rot.Init(1, 2, 3);
    a.rotationAddedKeys[0][2] = V(50, 0, 0);
    z.AddedAnimated[0] = 111;
    InterpolationAnimationWorldObjectAdded(&z, &a, 0, 2, 3, 0.5f);
    EXPECT_EQ(o->Rot.x, 1.0f);
    z.AddedAnimated[0] = 1;
    o->Init(3, 1);
    // Five morph keys are numbered 0 to 4, which puts key 5 just outside the range.
    o->nKeys = 5;
    a.morphKeys[0][2] = 5;  // key 5 of 5 morph keys: left alone
    a.morphKeys[0][3] = 1;
    InterpolationAnimationWorldObjectAdded(&z, &a, 0, 2, 3, 0.5f);
    EXPECT_EQ(morphCalls, 0);
    a.morphKeys[0][2] = 1;
    a.morphKeys[0][3] = 4;  // not neighbours: keys 1 and 4 at t
    InterpolationAnimationWorldObjectAdded(&z, &a, 0, 2, 3, 0.3f);
    EXPECT_EQ(morphCalls, 1);
    EXPECT_EQ(morphA, 1);
    EXPECT_EQ(morphB, 4);
    EXPECT_FLOAT_EQ(morphT, 0.3f);
    // The test raised nKeys without supplying any morph data, so it goes back to 0 before TearDown
    // cleans the scene.
    o->nKeys = 0;
}

TEST_F(Keyframes, PlaybackClock) {
    Size(10);
    // x equals the frame number, except at frame 0, which holds 20. A blend across the loop end
    // therefore gives a value that no blend of two neighbouring frames inside the record can be
    // mistaken for at that clock.
    for (int f = 0; f <= 10; f++) a.positionKeys[0][f] = V((float)f, 0, 0);
    a.positionKeys[0][0] = V(20, 0, 0);
    ANIM = 1;
    TAG_ANIM_SINGLE = 0;
    LEVELEDIT_TIME_DT = 100;  // one frame per step at speed 10
    ANIM_Play();
    EXPECT_FLOAT_EQ(ANIM_DT, 1.0f);
    LEVELEDIT_TIME_DT = 1;
    ANIM_Play();
    EXPECT_NEAR(ANIM_DT, 1.01f, 1e-5f);
    // Frame 4 tagged, 5 not: a step inside frame 4 jumps to 5.
    a.frameTags[4] = 1;
    // The step alone would give 4.31. As frame 4 is tagged and 5 is not, the clock skips to 5.
    // With both tagged, as below, there is no jump and it stays at 4.31.
    ANIM_DT = 4.3f;
    ANIM_Play();
    EXPECT_EQ(ANIM_DT, 5.0f);
    a.frameTags[5] = 1;
    ANIM_DT = 4.3f;
    ANIM_Play();
    EXPECT_NEAR(ANIM_DT, 4.31f, 1e-5f);
    a.frameTags[4] = a.frameTags[5] = 0;
    // Looping: at 10.5 halfway between frame 10 and frame 0; past 11 the clock wraps.
    ANIM_DT = 10.49f;
    // The clock reaches 10.5, and the position is halfway from 10 at frame 10 to 20 at frame 0,
    // which is 15.
    ANIM_Play();
    EXPECT_NEAR(z.WorldObjects[0]->Coo.x, 15.0f, 1e-3f);
    a.loop = 0;
    // A cycle is 11 long, one more than nbFrames, because the blend from the last frame back to
    // frame 0 takes a frame of its own: 11.19 + 0.01 - 11 = 0.2. Each wrap also counts up loop.
    ANIM_DT = 11.19f;
    ANIM_Play();
    EXPECT_NEAR(ANIM_DT, 0.2f, 1e-4f);
    EXPECT_EQ(a.loop, 1);
    // Single shot: stops past 11 and puts the objects back.
    TAG_ANIM_SINGLE = 1;
    z.WorldObjects[0]->Coo.Init(7, 7, 7);
    ANIM_DT = 11.0f;
    ANIM_Play();
    EXPECT_EQ(ANIM, 0);
    EXPECT_EQ(ANIM_DT, 0.0f);
    EXPECT_EQ(z.WorldObjects[0]->Coo.x, 0.0f);
    // ANIM_PlayActual ends as soon as the clock passes 10.
    z.AnimContainer = &a;
    ActualScene = &z;
    // A step adds 0.01, so 10.0 passes the end and returns 1, while 9.0 goes on and returns 0.
    ANIM_DT = 10.0f;
    EXPECT_EQ(ANIM_PlayActual(), 1);
    ANIM_DT = 9.0f;
    EXPECT_EQ(ANIM_PlayActual(), 0);
    // The container is the global record, so it is unhooked before TearDown cleans the scene.
    z.AnimContainer = nullptr;
    // A pending script error ends the step before the clock moves.
    TAG_ANIM_EXECUTESCRIPT = 1;
    // The single shot above has switched playback off, so it must be on again for ANIM_Play to get
    // as far as the error check.
    ANIM = 1;
    scriptSteps = 0;
    ANIM_DT = 2;
    SCRIPT_RUNTIME_ERROR = "boom";
    ANIM_Play();
    EXPECT_EQ(ANIM_DT, 2.0f);
    EXPECT_EQ(scriptSteps, 0);
    SCRIPT_RUNTIME_ERROR = nullptr;
    ANIM_Play();
    EXPECT_EQ(scriptSteps, 1);
    ANIM = 0;
}

TEST_F(Keyframes, Precalc) {
    Size(50);
    for (int i = 0; i < 2; i++) z.AddedPhysicBodies[i] = new CPhysicObject;
    // A mark that recording must not overwrite; the last frame keeps it.
    a.positionAddedKeys[0][50] = V(-1, -1, -1);
    int step = 0;
    // The hook is a plain function pointer, so the lambda can't capture anything and reaches the
    // scene through the global. It moves the physics body and not the object, so the 3 found at
    // frame 10 comes from the body.
    PlayScriptAnim = [] {
        Scene.AddedObjects[0]->Placed = 512;
        Scene.AddedPhysicBodies[0]->Position.Init(1, 2, 3);
    };
    ANIM_Precalc();
    (void)step;
    EXPECT_EQ(a.positionAddedKeys[0][10].z, 3.0f);
    EXPECT_EQ(a.positionAddedKeys[0][50].x, -1.0f);  // frame 50 is not recorded
    EXPECT_EQ(z.AddedObjects[0]->Placed, 0);
    // The test made these bodies, so it deletes them and clears the slots, leaving no dangling
    // pointers for the scene cleanup.
    for (int i = 0; i < 2; i++) {
        delete z.AddedPhysicBodies[i];
        z.AddedPhysicBodies[i] = nullptr;
    }
}

TEST_F(Keyframes, EditingTools) {
    Size(30);
    a.prevKey = 10;
    a.key = 20;
    z.CurrentWorldObject = 0;
    a.positionKeys[0][10] = V(0, 0, 0);
    a.positionKeys[0][20] = V(10, 0, 0);
    ANIM_Interpol();
    EXPECT_EQ(a.positionKeys[0][15].x, 5.0f);
    EXPECT_EQ(a.positionKeys[0][20].x, 10.0f);
    EXPECT_EQ(messages.back(), "INTERPOLATION");
    // Keys 10 and 11 have no frame between them, so nothing is filled in and frame 11 keeps its 9.
    a.key = 11;
    a.positionKeys[0][11] = V(9, 9, 9);
    ANIM_Interpol();
    EXPECT_EQ(a.positionKeys[0][11].x, 9.0f);

    // A linked child keeps its distance from the parent's anchor.
    TOGGLE_ADDED = 1;
    a.prevKey = 0;
    a.key = 10;
    z.CurrentWorldObject = 0;
    z.setlink(0, 1, V(0, 0, 0));
    a.positionAddedKeys[0][0] = V(0, 0, 0);
    a.positionAddedKeys[0][10] = V(10, 0, 0);
    a.positionAddedKeys[1][0] = V(0, 2, 0);
    a.positionAddedKeys[1][10] = V(10, 2, 0);
    // The parent's rotation is identity throughout, so the child's place depends on the parent's
    // movement alone and must stay 2 above it.
    for (int f = 0; f <= 10; f++) a.quaternionAddedKeys[0][f].Id();
    ANIM_Interpol();
    for (int f = 1; f < 10; f++) {
        float d = vsub(a.positionAddedKeys[1][f], a.positionAddedKeys[0][f]).Norme();
        EXPECT_NEAR(d, 2.0f, 1e-4f) << f;
    }

    // Paths along the outline.
    TOGGLE_ADDED = 0;
    // The path is spread by point number and not by length: three points over frames 0 to 4 give
    // half a segment a frame. Frame 2 is at the corner and frame 3 halfway up the second segment
    // at y = 4, though that segment is twice as long as the first.
    SHAPING.Add(V(0, 0, 0));
    SHAPING.Add(V(4, 0, 0));
    SHAPING.Add(V(4, 8, 0));
    a.prevKey = 0;
    a.key = 4;
    ANIM_Shape();
    EXPECT_EQ(a.positionKeys[0][0].x, 0.0f);
    EXPECT_EQ(a.positionKeys[0][2].x, 4.0f);
    EXPECT_EQ(a.positionKeys[0][3].y, 4.0f);
    EXPECT_EQ(a.positionKeys[0][4].y, 8.0f);
    a.prevKey = 5;
    a.key = 8;
    // Goes the other way, from keys to outline: frames 5 to 8 inclusive give four points, which
    // replace the three above.
    ANIM_ToShape();
    EXPECT_EQ(SHAPING.count, 4);
    TOGGLE_ADDED = 1;
    SHAPING.Free();
    // Here the outline is treated as closed. Four points over the eight frames 0 to 7 advance half
    // a point a frame, so the last frames run from point 3 back towards point 0.
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) SHAPING.Add(V(x, 0, x * x));
    a.prevKey = 0;
    a.key = 7;
    ANIM_ShapeOr(0);
    // Frame 7: u = 3.5, between point 3 and point 0.
    EXPECT_NEAR(a.positionAddedKeys[0][7].x, 1.5f, 1e-5f);
    // An empty key range. The tool reports that there is nothing to do and still posts its own
    // title, in that order.
    a.key = a.prevKey;
    messages.clear();
    ANIM_ShapeCamera();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "There is nothing to do with your selection.");
    EXPECT_EQ(messages[1], "CAMERA TO SHAPE");

    // Resets from the present placement.
    TOGGLE_ADDED = 0;
    a.key = 0;
    z.WorldObjects[1]->Coo.Init(0, 5, 0);
    z.AddedObjects[1]->Coo.Init(3, 3, 3);
    // The object goes back to its start position before the key is written, so the y of 5 set
    // above is lost. ANIM_ResetAll below does the opposite: it takes the present placement as the
    // new start and writes it to all frames, which is why y is set to 5 again in between.
    ANIM_ResetThisKey(0);
    EXPECT_EQ(z.WorldObjects[1]->Coo.y, 0.0f);
    EXPECT_EQ(a.positionKeys[1][0].x, a.startPosition[1].x);
    z.WorldObjects[1]->Coo.Init(0, 5, 0);
    ANIM_ResetAll();
    EXPECT_EQ(a.positionKeys[1][30].y, 5.0f);
    EXPECT_EQ(a.startPosition[1].y, 5.0f);
    Size(0);
    a.nbFrames = 0;
    messages.clear();
    ANIM_ResetObjectStart();
    EXPECT_EQ(messages, std::vector<std::string>{"START POSITION"});
}

TEST_F(Keyframes, Resampling) {
    Size(3);
    const float xs[4] = {0, 4, 8, 8};
    for (int f = 0; f <= 3; f++) {
        a.positionKeys[0][f] = V(xs[f], 0, 0);
        // The camera's frame 3 gets an odd value to show that it is not read: the camera blend
        // goes from frame 2 straight back to frame 0.
        a.cameraKeys[f] = V(f < 3 ? xs[f] : 99, 0, 0);
        a.poseKeys[0][f] = (float)f;
    }
    ANIM_SmoothAll();
    EXPECT_EQ(a.nbFrames, 6);
    // Each pair of old frames yields points at one quarter and three quarters between them, after
    // the unchanged frame 0: from 0 and 4 come 1 and 3, from 4 and 8 come 5 and 7, and from 8 and
    // 8 come 8 and 8.
    const float smooth[7] = {0, 1, 3, 5, 7, 8, 8};
    for (int f = 0; f < 7; f++) EXPECT_FLOAT_EQ(a.positionKeys[0][f].x, smooth[f]) << f;
    EXPECT_FLOAT_EQ(a.cameraKeys[5].x, 6.0f);  // frame 2 blended with frame 0
    EXPECT_FLOAT_EQ(a.cameraKeys[6].x, 2.0f);
    EXPECT_EQ(a.poseKeys[0][4], 1.0f);  // held, never blended
    EXPECT_EQ(a.frame, 3);              // only nbFrames changes

    Size(0);
    a.nbFrames = 0;
    Size(3);
    const float loopXs[4] = {0, 4, 8, 12};
    for (int f = 0; f <= 3; f++) a.positionKeys[0][f] = V(loopXs[f], 0, 0);
    ANIM_SmoothAllLoop();
    // The looping variant also blends the last frame, 12, with frame 0: three quarters of the way
    // back gives 3, stored at frame 0, and one quarter gives 9, stored at frame 7.
    const float loop[8] = {3, 1, 3, 5, 7, 9, 11, 9};
    for (int f = 0; f < 8; f++) EXPECT_FLOAT_EQ(a.positionKeys[0][f].x, loop[f]) << f;
    EXPECT_EQ(a.nbFrames, 6);

    Size(0);
    a.nbFrames = 0;
    Size(4);
    const float moves[5] = {0, 1, 5, 14, 14};  // steps of 1, 4 and 9
    for (int f = 0; f <= 4; f++) a.positionAddedKeys[0][f] = V(moves[f], 0, 0);
    ANIM_LinearAll();
    EXPECT_EQ(a.nbFrames, 9);
    EXPECT_EQ(messages.back(), "LINEARIZE ANIMATION");
    // Nothing moving at all: bounded, no division by zero.
    Size(0);
    a.nbFrames = 0;
    Size(6);
    ANIM_LinearAll();
    EXPECT_EQ(a.nbFrames, 10);
    Size(0);
    a.nbFrames = 0;
    Size(1);
    ANIM_LinearAll();
    EXPECT_EQ(a.nbFrames, 0);

    Size(0);
    a.nbFrames = 0;
    Size(10);
    for (int f = 0; f <= 10; f++) a.positionKeys[0][f] = V((float)f, 0, 0);
    a.positionKeys[0][0] = V(20, 0, 0);
    // Three frames are added after frame 10, at quarter steps on the way to frame 0, so the loop
    // closes gradually: 12.5, 15 and 17.5.
    ANIM_Repeat();
    EXPECT_EQ(a.nbFrames, 13);
    EXPECT_FLOAT_EQ(a.positionKeys[0][11].x, 10 + (20 - 10) * 0.25f);
    EXPECT_FLOAT_EQ(a.positionKeys[0][13].x, 10 + (20 - 10) * 0.75f);
    Size(0);
    a.nbFrames = 0;
    Size(2);
    ANIM_Repeat();  // below 3 frames: unchanged
    EXPECT_EQ(a.nbFrames, 2);
    EXPECT_EQ(BezierCalc(V(1, 0, 0), V(5, 0, 0), V(9, 0, 0), 3, 0).x, 1.0f);
    // Matches a quadratic curve at t = 1/2, where the end point weighs 0.25: 4 * 0.25 = 1.
    EXPECT_FLOAT_EQ(BezierCalcFloat(0, 0, 4, 1, 1), 1.0f);
}

// The tracks of one kind share a block; a slot given an array of its own is released with them,
// and moving the tracks moves the blocks (the leak check and ASan see a lost or doubled release).
TEST(AnimTracks, BlocksOwnArraysAndMoves) {
    // On the heap, since a record holds slots for at least 8192 tracks of several kinds, a lot for
    // the stack.
    std::unique_ptr<anim_class> a(new anim_class()), b(new anim_class());
    ANIM_AllocateTracks(a.get(), 5);
    EXPECT_EQ(a->positionKeys[1] - a->positionKeys[0], 5);
    a->positionKeys[0][4] = vmake(1, 2, 3);
    // The last entry of the last slot checked, so a block that is too short shows up under ASan.
    a->morphKeys[8191][4] = 2;
    EXPECT_FLOAT_EQ(a->positionKeys[1][0].x, 0);
    // Plain allocation leaves zeros, not the identity quaternion with w = 1 that ANIM_SetNbFrames
    // fills in.
    EXPECT_FLOAT_EQ(a->quaternionAddedKeys[8191][4].w, 0);
    // This slot no longer points into the shared block, so its array needs a release of its own
    // after it has moved to b.
    a->poseKeys[7] = new float[9]();
    ANIM_MoveTracks(b.get(), a.get());
    EXPECT_EQ(a->positionKeys[0], nullptr);
    EXPECT_EQ(a->trackBlocks[4], nullptr);
    EXPECT_FLOAT_EQ(b->positionKeys[0][4].z, 3);
    EXPECT_FLOAT_EQ(b->morphKeys[8191][4], 2);
    // The emptied source is released as well: with its slots null this must free nothing, or b's
    // release would free the same memory twice.
    ANIM_ReleaseTracks(a.get());
    ANIM_ReleaseTracks(b.get());
    EXPECT_EQ(b->poseKeys[7], nullptr);
    EXPECT_EQ(b->trackBlocks[9], nullptr);
}

// Every playback step prepares the frame: the shown added objects are drawn, a flat one is not,
// and an exterior world object brings the day light.
TEST_F(Keyframes, PlaybackPreparesTheFrame) {
    Size(10);
    for (int i = 0; i < 2; i++) {
        // Both world boxes lie around 100, far from the added objects near the origin, so no world
        // object contains them and ContainerWO is -1.
        const float box[6] = {100, 101, 100, 101, 100, 101};
        std::copy(box, box + 6, z.WorldObjects[i]->Rare->BoxMinMax);
        z.WorldObjects[i]->Status = i == 0 ? 2 : 0;
        z.AddedObjects[i]->Radius = 1;
    }
    z.AddedObjects[1]->Rare->DrawFlat = 1;
    z.SceneCamera = V(0, 0, -5);
    ANIM = 1;
    ANIM_Play();
    // The per-frame list has one entry for every possible scene object, not just the two in use.
    // It is asserted first because the lines below index into it.
    ASSERT_EQ((int)z.AddedFrame.size(), SCENE_OBJECTS);
    EXPECT_EQ(z.AddedFrame[0].FrameVisible, 1);
    EXPECT_EQ(z.AddedFrame[0].ContainerWO, -1);
    EXPECT_EQ(z.AddedFrame[1].FrameVisible, 0);
    EXPECT_EQ(z.DayLightFlag, 1);
    ANIM = 0;
}
