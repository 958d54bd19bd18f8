// The scripts' camera: the frame's view composed from the orbit, the focus, the scene's stored
// camera and the attachments; the camera built-ins; the lens and far distances; the view matrices
// and matrix products handed to scripts.
#include <gtest/gtest.h>

#include "core/framestate.h"
#include "fx/particleengine.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "scene/zor.h"
#include "script/program.h"
#include "script/variable.h"
#include "scriptlib/script_anim.h"
#include "platform/shell/window.h"
#include "scriptlib/script_camera.h"
#include "scriptlib/script_renderpass.h"
#include "scriptlib/tests/scriptruns.h"
#include "softrender/raytrace.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

// Wraps Init so that a point can be written inline in the case tables and in the expected
// arguments of the checks.
CVector V(float x, float y, float z) {
    CVector v;
    v.Init(x, y, z);
    return v;
}

// Compares each component on its own with an absolute tolerance of 1e-4, and goes on after a
// mismatch, so one call can report x, y and z. The label is what identifies the row when the check
// runs inside a table loop.
void expectNear(CVector a, CVector b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// A scene of two added objects at (5, 0, 0) and (0, 7, 0), clone 3 at (1, 2, 3), its stored
// camera (9, 9, 9) towards (8, 8, 8) and the editor orbit 10 away on +z; the camera state reset.
struct CameraScene : testing::Test {
    // Owned by the fixture, while the scene holds bare pointers to them. TearDown therefore has to
    // null both slots and the count before the fixture is destroyed.
    CObject3D objects[2];
    // Runs before each test and is also called again inside tests to restart from the same
    // figures. Every value here must therefore be assigned outright, never adjusted from what it
    // was.
    void SetUp() override {
        ZOR& z = Scene;
        // Scripts act on the running scene while the checks read Scene through z, so both have to
        // be the same object.
        ActualScene = &z;
        objects[0].Coo = V(5, 0, 0);
        objects[1].Coo = V(0, 7, 0);
        z.AddedObjects[0] = &objects[0];
        z.AddedObjects[1] = &objects[1];
        // Makes 0 and 1 the valid added indices and 2 the first refused one. With no world objects
        // at all, even focus(0) is refused.
        z.NbAddedObjects = 2;
        z.NbWorldObjects = 0;
        // A target attachment names a clone as -2 minus its index, so this clone is reached with
        // -2 - 3 = -5.
        z.Clones[3].Position = V(1, 2, 3);
        z.SceneCamera = V(9, 9, 9);
        z.SceneTarget = V(8, 8, 8);
        z.ViewAngleA = z.ViewAngleB = 0;
        // With both angles at 0 the orbit places the camera at the target plus (0, 0, 10). The
        // expected cameras of the orbit rows are worked out from that, as (1, 2, 3) giving (1, 2,
        // 13).
        z.ViewDistance = 10;
        z.CurrentWorldObject = -1;
        // The expected views are built without this matrix or EyeMatrix, so both start as the
        // identity.
        z.SceneBaseMatrix.Id();
        z.EyeMatrix.Id();
        TOGGLE_ADDED = 0;
        CameraPosition = 0;
        Decalage = V(0, 0, 0);
        Camera = Target = V(0, 0, 0);
        // In mode 1 this is the camera's offset from the target: target (5, 0, 0) gives camera (5,
        // 0, 10). zobie2 below is the fixed point that becomes the target when ZOBIOS is 1.
        zobie = V(0, 0, 10);
        zobie2 = V(4, 4, 4);
        ResetScriptCamera();
    }
    void TearDown() override {
        ZOR& z = Scene;
        z.AddedObjects[0] = z.AddedObjects[1] = nullptr;
        z.NbAddedObjects = 0;
        z.CurrentWorldObject = -1;
        ResetScriptCamera();
        // The start state other tests read.
        for (CMatrix* m : {&WORLD_VIEW_PROJ_VIEWPORT, &WORLD_VIEW_PROJ, &WORLD_VIEW, &VIEW_PROJ_VIEWPORT, &VIEW_PROJ, &BAKMVIEW})
            m->Id();
    }
};

// Builds the expected view from an eye, a target and a roll alone. View takes a direction, hence
// the subtraction. As the engine's own View computes it, a comparison checks which eye, target and
// roll were used, not the arithmetic of View itself.
CMatrix plainView(CVector eye, CVector target, float roll) {
    CMatrix M;
    M.Id();
    M.View(eye, vsub(target, eye), roll);
    return M;
}

// Labels each of the 16 elements with its row and column, so a wrong translation (row 3) can be
// told from a wrong rotation.
void expectMatrix(const CMatrix& a, const CMatrix& b, const char* what) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) EXPECT_NEAR(a.m[i][j], b.m[i][j], 1e-4f) << what << " [" << i << "][" << j << "]";
}

}  // namespace

// The frame's view (SetViewMatrix) in each mode: where the camera and the target come from, the
// scene's stored copy, and the view loaded into the device.
TEST_F(CameraScene, TheFrameViewFollowsTheModes) {
    ZOR& z = Scene;
    // Each row gives the inputs of one composition and the camera and target it must produce. In
    // the last row -2 - SCENE_CLONES stands for clone index SCENE_CLONES, the first one past the
    // table, so the target stays at the origin.
    const struct {
        const char* name;
        int mode, attachCamera, attachTarget, zobios, focus;
        CVector camera, target;
    } cases[] = {
        {"the orbit round the origin", 0, -1, -1, 0, -1, V(0, 0, 10), V(0, 0, 0)},
        {"the scene camera ignores the attachments, ZOBIOS and the focus", 666, 0, 1, 1, 1, V(9, 9, 9), V(8, 8, 8)},
        {"camera on added 0, target on added 1", 0, 0, 1, 0, -1, V(5, 0, 0), V(0, 7, 0)},
        {"target -5: clone 3, the camera behind it", 0, -1, -5, 0, -1, V(1, 2, 13), V(1, 2, 3)},
        {"clone 3 then ZOBIOS: the fixed point wins", 0, -1, -5, 1, -1, V(4, 4, 14), V(4, 4, 4)},
        {"the attach index equal to the count: the orbit stays", 0, 2, -1, 0, -1, V(0, 0, 10), V(0, 0, 0)},
        {"the focused added object is the target, the orbit round it", 0, -1, -1, 0, 1, V(0, 7, 10), V(0, 7, 0)},
        {"offset mode: the camera at zobie from the target", 1, -1, 0, 0, -1, V(5, 0, 10), V(5, 0, 0)},
        {"a clone past the table is ignored", 0, -1, -2 - SCENE_CLONES, 0, -1, V(0, 0, 10), V(0, 0, 0)},
    };
    for (const auto& c : cases) {
        // Needed for every row because SetViewMatrix overwrites the scene's stored camera and
        // target. Without it the second row, mode 666, would read the (0, 0, 10) stored by the
        // first row instead of (9, 9, 9).
        SetUp();
        TAG_CAMERA = c.mode;
        TAG_ATTACH_CAMERA = c.attachCamera;
        TAG_ATTACH_TARGET = c.attachTarget;
        ZOBIOS = c.zobios;
        // Set after SetUp, which puts the focus back to -1 and TOGGLE_ADDED to 0. The two go
        // together: the index is that of an added object when TOGGLE_ADDED is 1.
        z.CurrentWorldObject = c.focus;
        TOGGLE_ADDED = c.focus >= 0;
        SetViewMatrix();
        expectNear(Camera, c.camera, c.name);
        expectNear(Target, c.target, c.name);
        expectNear(TMP_Camera, c.camera, c.name);
        // The composed camera is written back to the scene in every mode, and this stored copy is
        // what getCamera later gives to scripts.
        expectNear(z.SceneCamera, c.camera, c.name);
        expectNear(z.SceneTarget, c.target, c.name);
        // With an identity adjustment the view is the plain one, and it is the device's.
        expectMatrix(MVIEW, plainView(c.camera, c.target, 0), c.name);
        expectMatrix(Render.View, MVIEW, c.name);
    }
}

// The camera built-ins of a script: setOwnView keeps ROLL, setCameraV waits for the next
// composition, the retrieves put back the copies, the intrinsics are unit vectors across the view.
TEST_F(CameraScene, TheCameraBuiltIns) {
    ZOR& z = Scene;
    // run returns the error text of the script, so an empty string means it ran through. The
    // script's globals are then read back by name.
    ScriptLoopRuns runs;
    const std::string globals = "vector c;\nvector t;\nvector i0;\nvector i1;\nvector d;\nvector r;\n";
    // Chosen different from the 30 passed to setOwnView, so that the view shows which of the two
    // angles was applied: 30 right after the call, 10 after the next composition.
    ROLL = 10;
    EXPECT_EQ(runs.run(globals,
                           "c.x = 1; c.y = 2; c.z = 3;\nt.x = 1; t.y = 2; t.z = -7;\nsetOwnView(c, t, 30.0);\n"),
              "");
    EXPECT_EQ(ROLL, 10.0f);
    expectNear(Camera, V(1, 2, 3), "setOwnView camera");
    expectNear(z.SceneTarget, V(1, 2, -7), "setOwnView stores the scene's target");
    expectMatrix(MVIEW, plainView(V(1, 2, 3), V(1, 2, -7), 30), "setOwnView rolls by its own angle");
    // A later frame's view rolls by ROLL again.
    SetViewMatrix();
    // Uses whatever Camera and Target the composition arrived at, so this line tests the roll
    // alone and not the position.
    expectMatrix(MVIEW, plainView(Camera, Target, 10), "the next view rolls by ROLL");

    // Puts Camera back to (0, 0, 0) and the stored camera to (9, 9, 9). The two differ from each
    // other and from (3, 3, 3), so the checks below can tell which one setCameraV wrote and which
    // one getCamera read.
    SetUp();
    EXPECT_EQ(runs.run(globals, "c.x = 3; c.y = 3; c.z = 3;\nsetCameraV(c);\ngetCamera(d);\ngetCameraBasic(r);\n"), "");
    // Mode 666 composes from the stored camera, which is why the value given to setCameraV reaches
    // Camera only when resetCameraTargetVIEW composes the view.
    EXPECT_EQ(TAG_CAMERA, 666);
    expectNear(Camera, V(0, 0, 0), "setCameraV leaves Camera");
    const float* d = runs.global("d").floatData;
    expectNear(V(d[0], d[1], d[2]), V(3, 3, 3), "getCamera reads the scene's camera");
    EXPECT_EQ(runs.run(globals, "resetCameraTargetVIEW();\n"), "");
    expectNear(Camera, V(3, 3, 3), "the next composition takes it");
    EXPECT_EQ(runs.run(globals, "retrieveCameraTarget2();\n"), "");
    EXPECT_EQ(TAG_CAMERA, 0);
    expectNear(Camera, V(0, 0, 0), "retrieveCameraTarget2 gives back the camera before the mode");

    SetUp();
    // Looks straight down -z, so perpendicular to the view simply means z = 0, and the dot product
    // of the two vectors needs only x and y. Their signs, and which of them points up, are left
    // open.
    z.SceneCamera = V(0, 0, 10);
    z.SceneTarget = V(0, 0, 0);
    EXPECT_EQ(runs.run(globals, "getCameraIntrinsics(0, i0);\ngetCameraIntrinsics(1, i1);\n"), "");
    const float* a = runs.global("i0").floatData;
    const float* b = runs.global("i1").floatData;
    EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 1.0f, 1e-5f);
    EXPECT_NEAR(b[0] * b[0] + b[1] * b[1] + b[2] * b[2], 1.0f, 1e-5f);
    EXPECT_NEAR(a[2], 0.0f, 1e-5f) << "perpendicular to the view";
    EXPECT_NEAR(b[2], 0.0f, 1e-5f) << "perpendicular to the view";
    EXPECT_NEAR(a[0] * b[0] + a[1] * b[1], 0.0f, 1e-5f) << "perpendicular to each other";
}

// The lens and far distances: their stated figures and the resets.
GTEST_TEST(ScriptLens, FocalAndFarDistances) {
    ZOR& z = Scene;
    ActualScene = &z;
    // This test has no fixture, so it saves the globals it changes and puts them back itself at
    // the end.
    const int keptY = RENDERY;
    const float keptFocal = Render.Focal, keptFront = FRONT, keptBack = BACK, keptNear = Render.Near, keptFar = Render.Far;
    // The focal distance is half the render height over the tangent of half the angle: 300 /
    // tan(45°) = 300 for a field of view of 90 degrees.
    RENDERY = 600;
    ScriptLoopRuns runs;
    EXPECT_EQ(runs.run("", "setFov(90.0);\n"), "");
    EXPECT_NEAR(Render.Focal, 300.0f, 1e-3f);
    // Two separate pairs are involved: setNearFar writes the device's Near and Far, while sndnear
    // and sndfar answer FRONT and BACK. The figures 1 and 2 against 0.5 and 900 keep them apart.
    EXPECT_EQ(runs.run("float f;\nfloat n;\nfloat b;\n",
                           "setDistanceToScreen(512.0);\nf = getDistanceToScreen();\nsetFrontBackValues(0.5, 900.0);\n"
                           "setNearFar(1.0, 2.0);\nn = sndnear();\nb = sndfar();\n"),
              "");
    EXPECT_EQ(runs.global("f").floatValue, 512.0f);
    EXPECT_EQ(runs.global("n").floatValue, 0.5f) << "setNearFar leaves FRONT";
    EXPECT_EQ(runs.global("b").floatValue, 900.0f) << "setNearFar leaves BACK";
    EXPECT_EQ(Render.Near, 1.0f);
    EXPECT_EQ(Render.Far, 2.0f);
    // zfarLOD takes a fraction of the far distance, 0.5 * 2000 = 1000, so it has to follow zfar. A
    // later zfar drops the result and leaves -1.
    EXPECT_EQ(runs.run("", "zfar(2000.0);\nzfarLOD(0.5);\n"), "");
    EXPECT_EQ(z.ZFar, 2000.0f);
    EXPECT_EQ(z.ParticlesFar, 2000.0f);
    EXPECT_EQ(ZFARGLOW, 2000.0f);
    EXPECT_EQ(z.LODDistance, 1000.0f);
    EXPECT_EQ(runs.run("", "zfar(3000.0);\n"), "");
    EXPECT_EQ(z.LODDistance, -1.0f) << "zfar resets the level-of-detail distance";
    EXPECT_EQ(runs.run("", "setFourtyAngle(90.0);\n"), "");
    EXPECT_EQ(ANGLE_FOURTY, 90.0f);
    // A negative angle is not stored: -1 brings back 135.
    EXPECT_EQ(runs.run("", "setFourtyAngle(-1.0);\n"), "");
    EXPECT_EQ(ANGLE_FOURTY, 135.0f);
    // Reached even when a check above fails, since those are all EXPECT and not ASSERT, which
    // would return before the restore.
    RENDERY = keptY;
    Render.Focal = keptFocal;
    FRONT = keptFront;
    BACK = keptBack;
    Render.Near = keptNear;
    Render.Far = keptFar;
    // These far distances go to a fixed 10000 rather than to saved values.
    z.ZFar = z.ZFarShadows = z.ParticlesFar = ZFARGLOW = 10000.0f;
}

// The view matrices and products a script reads: transposed at the boundary, the bases of two
// vectors, inverses, and products that use the combined matrices last loaded.
TEST_F(CameraScene, MatricesAndProducts) {
    ScriptLoopRuns runs;
    const std::string globals = "matrix m;\nmatrix n;\nvector v;\nvector w;\nvector e;\nvector a;\nvector b;\nfloat z;\n";
    const auto vec = [&](const char* name) {
        const float* f = runs.global(name).floatData;
        return V(f[0], f[1], f[2]);
    };
    // Gives the 16 floats of a script matrix, where element 4 * i + j holds the engine's m[j][i].
    // The engine keeps its translation in row 3, so it arrives in elements 3, 7 and 11.
    const auto mat = [&](const char* name) { return runs.global(name).floatData; };
    // Elements 12 to 14 (a14, a24, a34) are no translation; 3, 7 and 11 are.
    EXPECT_EQ(runs.run(globals, "m.a14 = 4.0;\nm.a24 = 5.0;\nm.a34 = 6.0;\ngetTranslationMatrix(m, v);\n"), "");
    expectNear(vec("v"), V(0, 0, 0), "elements 12 to 14");
    // ux (2, 0, 0), uz (0, 0, 5): the identity; uz (1, 0, 1) still gives Z = (0, 0, 1).
    EXPECT_EQ(runs.run(globals,
                           "a.x = 2.0;\nb.z = 5.0;\ngetMatrixBaseVectors(a, b, m);\nb.x = 1.0;\nb.z = 1.0;\n"
                           "e.x = 7.0;\ngetMatrixBaseVectorsOrigin(e, a, b, n);\ngetTranslationMatrix(n, w);\n"),
              "");
    // The indices divisible by 5 (0, 5, 10 and 15) are the diagonal.
    for (int i = 0; i < 16; i++) EXPECT_NEAR(mat("m")[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-6f) << "element " << i;
    EXPECT_NEAR(mat("n")[2], 0.0f, 1e-6f);
    EXPECT_NEAR(mat("n")[6], 0.0f, 1e-6f);
    EXPECT_NEAR(mat("n")[10], 1.0f, 1e-6f) << "Z made (0, 0, 1)";
    expectNear(vec("w"), V(7, 0, 0), "the origin in elements 3, 7 and 11");

    // A view from (1, 2, 3): its inverse times itself is the identity; loadView's translation is in
    // elements 3, 7 and 11.
    Render.LoadViewMatrix(plainView(V(1, 2, 3), V(-4, 0, 1), 20));
    Render.SetViewport(0, 0, 640, 480);
    RENDERX = 640;
    RENDERY = 480;
    Render.SetProjection(640, 480);
    EXPECT_EQ(runs.run(globals, "getMatrixView(m);\ngetInverseMatrixView(n);\n"), "");
    CMatrix M, N;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            // Undoes the transposition before multiplying with the engine's operator: element 3,
            // with i = 0 and j = 3, goes back to m[3][0].
            M.m[j][i] = mat("m")[4 * i + j];
            N.m[j][i] = mat("n")[4 * i + j];
        }
    CMatrix id;
    id.Id();
    expectMatrix(M * N, id, "the view times its inverse");
    // The script never fills m itself, so what is read from it afterwards was written by loadView.
    EXPECT_EQ(runs.run(globals, "loadView(m);\n"), "");
    EXPECT_NEAR(mat("m")[3], Render.View.m[3][0], 1e-6f);
    EXPECT_NEAR(mat("m")[7], Render.View.m[3][1], 1e-6f);
    EXPECT_NEAR(mat("m")[11], Render.View.m[3][2], 1e-6f);

    // The products use the combined matrices of the last matricesLoad: a new projection is seen
    // only after the next one.
    LoadCombinedMatrices();
    // A copy and not a reference, as the next load of the combined matrices would change a
    // reference along with them.
    const CMatrix before = VIEW_PROJ_VIEWPORT;
    // Changes the device's projection only. VIEW_PROJ_VIEWPORT must still hold the 640 by 480
    // product when the script below runs.
    Render.SetProjection(320, 240);
    // v and w start as the same point. mulViewProjViewportZ moves its argument as
    // mulViewProjViewport does and returns a depth besides.
    EXPECT_EQ(runs.run(globals, "v.x = -4.0;\nv.z = 1.0;\nmulViewProjViewport(v);\nw.x = -4.0;\nw.z = 1.0;\n"
                                       "z = mulViewProjViewportZ(w);\n"),
              "");
    expectNear(vec("v"), vec("w"), "both moved by the same matrix");
    EXPECT_EQ(VIEW_PROJ_VIEWPORT.m[0][0], before.m[0][0]);
    // The point (-4, 0, 1) as a row vector times the third column. The y term is left out because
    // y is 0, and the fourth column gives W for the perspective division. The depth must come from
    // the point before w is overwritten.
    const float Z = -4 * VIEW_PROJ.m[0][2] + VIEW_PROJ.m[2][2] + VIEW_PROJ.m[3][2];
    const float W = -4 * VIEW_PROJ.m[0][3] + VIEW_PROJ.m[2][3] + VIEW_PROJ.m[3][3];
    EXPECT_NEAR(runs.global("z").floatValue, Z / W, 1e-5f) << "the depth of the unmoved point";
    EXPECT_EQ(runs.run(globals, "matricesLoad();\nv.x = -4.0;\nv.y = 0.0;\nv.z = 1.0;\nmulViewProjViewport(v);\n"), "");
    EXPECT_NE(vec("v").x, vec("w").x) << "matricesLoad takes the new projection";

    // interpolation: a at 0, b at 1, extrapolated outside.
    const struct {
        // Each result is a + (b - a) * t without clamping: t = 2 gives x = 1 + 2 * 2 = 5 and z = 3
        // - 4 * 2 = -5.
        float t;
        CVector want;
    } steps[] = {{0, V(1, 2, 3)}, {1, V(3, 6, -1)}, {0.5f, V(2, 4, 1)}, {2, V(5, 10, -5)}, {-1, V(-1, -2, 7)}};
    for (const auto& s : steps) {
        // std::to_string writes six decimals, so 0 and 1 reach the script as the float literals
        // 0.000000 and 1.000000.
        EXPECT_EQ(runs.run(globals + "float t;\n",
                               "a.x = 1.0; a.y = 2.0; a.z = 3.0;\nb.x = 3.0; b.y = 6.0; b.z = -1.0;\nt = " + std::to_string(s.t) +
                                   ";\ninterpolation(v, a, b, t);\n"),
                  "");
        expectNear(vec("v"), s.want, "interpolation");
    }
}

// setViewForRendering keeps the device's view and saves what resetViewForRendering puts back.
TEST_F(CameraScene, ViewForRenderingAndItsReset) {
    ZOR& z = Scene;
    // Differs from the stored scene camera, (9, 9, 9), so the reset passes only if each of the two
    // was saved separately.
    Camera = V(1, 1, 1);
    Target = V(0, 0, 0);
    MVIEW = plainView(Camera, Target, 0);
    Render.LoadViewMatrix(MVIEW);
    // Copied before the script runs, to show that setViewForRendering changes MVIEW and leaves the
    // device alone.
    const CMatrix device = Render.View;
    ScriptLoopRuns runs;
    const std::string globals = "vector c;\nvector t;\n";
    EXPECT_EQ(runs.run(globals, "c.x = 5.0;\nt.y = 2.0;\nsetViewForRendering(c, t, 15.0);\n"), "");
    expectNear(z.SceneCamera, V(5, 0, 0), "the scene's camera");
    expectNear(Camera, V(5, 0, 0), "the camera");
    expectMatrix(MVIEW, plainView(V(5, 0, 0), V(0, 2, 0), 15), "the pass's view");
    expectMatrix(Render.View, device, "the device's view waits for a pass");
    EXPECT_EQ(runs.run(globals, "resetViewForRendering();\n"), "");
    expectNear(Camera, V(1, 1, 1), "the camera put back");
    expectNear(z.SceneCamera, V(9, 9, 9), "the scene's camera put back");
    expectMatrix(MVIEW, plainView(V(1, 1, 1), V(0, 0, 0), 0), "the view put back");
}

// The tracking switches and the orbit: their stated figures, and the refused indices that change
// nothing and still answer 0.
TEST_F(CameraScene, TrackingSwitchesAndTheOrbit) {
    ZOR& z = Scene;
    ScriptLoopRuns runs;
    objects[1].Rot = V(0, 0, 0);
    ASSERT_EQ(runs.run("", "camerAddedY(1);\n"), "");
    // The offset is the object's Y axis negated. Mode 1, checked next, is the one that places the
    // camera at this offset from the target.
    expectNear(zobie, V(0, -1, 0), "camerAddedY of an unturned object");
    EXPECT_EQ(TAG_CAMERA, 1);
    EXPECT_EQ(z.CurrentWorldObject, 1);
    EXPECT_EQ(TOGGLE_ADDED, 1);
    objects[0].Rot = V(0, 90, 0);
    ASSERT_EQ(runs.run("vector d;\n", "cameraObjectX(0, d);\n"), "");
    const float* d = runs.global("d").floatData;
    // For a unit vector, absolute components summing to 1 mean that it lies on one coordinate
    // axis. With x at 0 that axis is not X, and the sign of the turn stays open.
    EXPECT_NEAR(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]), 1.0f, 1e-5f);
    EXPECT_NEAR(d[0], 0.0f, 1e-5f) << "the X axis turned a quarter about Y";
    ASSERT_EQ(runs.run("", "focusClone(0);\n"), "");
    EXPECT_EQ(TAG_ATTACH_TARGET, -2);
    ASSERT_EQ(runs.run("", "cameraPosition(90.0, 0.0, 30.0, 5.0);\n"), "");
    // A full turn is 4096 units, so 90 degrees is 90 * 4096 / 360 = 1024. camera() below stores
    // its first angle as given: 100 stays 100.
    EXPECT_FLOAT_EQ(XCameraPosition, 1024.0f);
    EXPECT_EQ(ROLL, 5.0f);
    EXPECT_EQ(CameraPosition, 1);
    ASSERT_EQ(runs.run("", "unSetCameraPosition();\ncamera(100, 200, 0);\n"), "");
    EXPECT_EQ(CameraPosition, 0);
    EXPECT_EQ(z.ViewAngleA, 100);
    // The zero is stored as it is. It is raised to 0.5 only when a view is composed, so the two
    // checks need SetViewMatrix between them.
    EXPECT_EQ(z.ViewDistance, 0.0f);
    SetViewMatrix();
    EXPECT_EQ(z.ViewDistance, 0.5f) << "the next orbit raises a zero distance";
    // Packs both getters into one integer, 7 * 100 + 9 = 709, so swapped axes would show as 907.
    ASSERT_EQ(runs.run("int x;\nfloat zoom;\n", "setXYDep(7, 9);\nsetZoom(12.5);\nx = getXCamera() * 100 + getYCamera();\nzoom = getZoomCamera();\n"), "");
    EXPECT_EQ(runs.global("x").intValue, 709);
    EXPECT_EQ(runs.global("zoom").floatValue, 12.5f);
    ASSERT_EQ(runs.run("", "focusXYZ(1.0, 2.0, 3.0);\nfollowClone(0.0, 5.0, 0.0);\n"), "");
    EXPECT_EQ(ZOBIOS, 1);
    expectNear(zobie2, V(1, 2, 3), "focusXYZ");
    expectNear(zobie, V(0, 5, 0), "followClone");

    z.CurrentWorldObject = 1;
    // Each call must be refused before it writes anything. Clone -3, for instance, would turn into
    // target -2 + 3 = 1, which is a valid added object.
    const struct {
        const char* call;
        const char* error;
    } refused[] = {
        {"focus(0);\n", "Number of -World Objects- is overpassed."},
        {"focusAdded(2);\n", "Number of -Additionnals- is overpassed."},
        {"cameraAdded(-1);\n", "Number of -Additionnals- is overpassed."},
        {"targetAdded(2);\n", "Number of -Additionnals- is overpassed."},
        {"camerAddedZ(5);\n", "Number of -Additionnals- is overpassed."},
        {"cameraObjectY(2, v);\n", "Number of -Additionnals- is overpassed."},
        {"focusClone(-3);\n", "Overbounds (clone in focusClone) -3 of [0..16383]"},
    };
    for (const auto& r : refused) {
        // Reset for every row: focusClone(0) above left -2 here, and a write by one refused call
        // must not be blamed on the next.
        TAG_ATTACH_TARGET = TAG_ATTACH_CAMERA = -1;
        EXPECT_EQ(runs.run("vector v;\n", r.call), r.error) << r.call;
        EXPECT_EQ(z.CurrentWorldObject, 1) << r.call;
        EXPECT_EQ(TAG_ATTACH_TARGET, -1) << r.call;
        EXPECT_EQ(TAG_ATTACH_CAMERA, -1) << r.call;
    }
    CameraPosition = 0;
}

// The scene-pass switches and reflections: the plane through P (0, 5, 0) with normal (0, 1, 0)
// mirrors about y = 5, and so does the plane (0, 2, 0, -10), whose normal is not unit; without the
// editor the scene pass fails and says so.
TEST_F(CameraScene, ReflectionsAndPassSwitches) {
    ZOR& z = Scene;
    ScriptLoopRuns runs;
    // The normal has length 3, so a correct mirror also shows that it was normalised: y becomes 2
    // * 5 - y, taking 8 to 2 and leaving 5 in place.
    ASSERT_EQ(runs.run("vector p;\nvector n;\n", "p.y = 5.0;\nn.y = 3.0;\nrenderSetReflection(p, n);\n"), "");
    const struct {
        CVector from, to;
    } points[] = {{V(0, 0, 0), V(0, 10, 0)}, {V(3, 5, -2), V(3, 5, -2)}, {V(1, 8, 4), V(1, 2, 4)}};
    for (const auto& q : points) {
        const CMatrix& M = saREFLECTION;
        const CVector r = V(q.from.x * M.m[0][0] + q.from.y * M.m[1][0] + q.from.z * M.m[2][0] + M.m[3][0],
                            q.from.x * M.m[0][1] + q.from.y * M.m[1][1] + q.from.z * M.m[2][1] + M.m[3][1],
                            q.from.x * M.m[0][2] + q.from.y * M.m[1][2] + q.from.z * M.m[2][2] + M.m[3][2]);
        expectNear(r, q.to, "the mirror about y = 5");
    }
    // Dividing by the normal's length 2 gives (0, 1, 0, -5), and the mirror's translation is -2 *
    // -5 = 10. The plane form writes the device's matrix and the point form saREFLECTION, which
    // must still be the identity after both calls.
    ASSERT_EQ(runs.run("", "renderResetReflection();\nrenderSetReflectionPlane(0.0, 2.0, 0.0, -10.0, 0);\n"), "");
    CMatrix id;
    id.Id();
    expectMatrix(saREFLECTION, id, "renderResetReflection");
    EXPECT_NEAR(z.ScriptReflectionPlane.b, 1.0f, 1e-6f) << "the plane normalised";
    EXPECT_NEAR(z.ScriptReflectionPlane.d, -5.0f, 1e-6f);
    EXPECT_NEAR(Render.Reflection.m[3][1], 10.0f, 1e-5f) << "the device mirrors about y = 5";
    ASSERT_EQ(runs.run("", "renderResetReflectionPlane();\n"), "");
    expectMatrix(Render.Reflection, id, "renderResetReflectionPlane");
    ASSERT_EQ(runs.run("", "renderSkipDraw(1);\nrenderDrawDaylight(0);\nrenderDrawLights(2);\n"), "");
    EXPECT_EQ(SKIP_RENDERSCENE, 1);
    EXPECT_EQ(z.DaylightOn, 0);
    EXPECT_EQ(z.LightsOn, 0) << "only 1 switches the lights on";
    // Besides testing the other values, this leaves drawing, daylight and lights switched on
    // again.
    ASSERT_EQ(runs.run("", "renderSkipDraw(0);\nrenderDrawDaylight(1);\nrenderDrawLights(1);\n"), "");
    EXPECT_EQ(SKIP_RENDERSCENE, 0);
    EXPECT_EQ(runs.run("", "renderDrawScene(1);\n"), "No editor to draw the scene.");
}

// The water, reflection and stereo settings: their stated figures.
TEST_F(CameraScene, WaterReflectionAndStereoSettings) {
    ZOR& z = Scene;
    ScriptLoopRuns runs;
    ASSERT_EQ(runs.run("", "setWaterEffect(1);\n"), "");
    EXPECT_EQ(z.WaterEffect, 1);
    ASSERT_EQ(runs.run("", "setWaterEffect(3);\n"), "");
    EXPECT_EQ(z.WaterEffect, 0) << "3 turns the water off like 0";
    EXPECT_EQ(z.WaterEffectBump, 0);
    ASSERT_EQ(runs.run("", "setReflectionEffectDetails(-2);\nsetReflectionEffectDetails(5);\n"), "");
    EXPECT_EQ(z.ReflectionMode, 2);
    EXPECT_EQ(z.ReflectionSurfaceState, 50045);
    EXPECT_EQ(z.ReflectionTexture, -8);
    ASSERT_EQ(runs.run("", "setReflectionEffectDetails(0);\n"), "");
    EXPECT_EQ(z.ReflectionMode, 0);
    EXPECT_EQ(z.ReflectionSurfaceState, 50045) << "mode 0 keeps the surface";
    // The order matters: the reset comes after the second speed, whose three nines must survive it
    // and sum to 27, and before the aspect, whose 3 is stored negated.
    ASSERT_EQ(runs.run("", "setWaterEffectSpeedSecond(9.0, 9.0, 9.0);\nsetWaterEffectMove(1.0, 2.0);\nsetWaterEffectReset();\n"
                           "setWaterEffectAspect(2.0, 3.0);\n"),
              "");
    EXPECT_EQ(z.WaterParams3.x + z.WaterParams3.y + z.WaterParams3.z, 27.0f) << "the second speed is kept";
    EXPECT_FLOAT_EQ(z.WaterParams.x, 0.05f);
    EXPECT_FLOAT_EQ(z.WaterParams2.w, 5.0f);
    EXPECT_EQ(z.WaterScale[0], 2.0f);
    EXPECT_EQ(z.WaterScale[1], -3.0f);
    EXPECT_EQ(z.WaterScale[2], TIME_WATER);
    const float keptNear = Render.Near, keptFar = Render.Far, keptFocal = Render.Focal;
    const int keptWY = WY;
    // getQ is Far / (Far - Near), so these two give 1000 / 999.
    Render.Near = 1;
    Render.Far = 1000;
    WY = 1080;
    ASSERT_EQ(runs.run("float q;\n", "q = getQ();\nsetDistancePerspective(-1.0);\n"), "");
    EXPECT_FLOAT_EQ(runs.global("q").floatValue, 1000.0f / 999.0f);
    EXPECT_FLOAT_EQ(Render.Focal, 768.0f);
    Render.Near = keptNear;
    Render.Far = keptFar;
    Render.Focal = keptFocal;
    WY = keptWY;
    // Eye 1 gets the offset negated, and a negative argument counts as 0 for both. On the second
    // pass the -5 call has to clear the 7 left by eye 0.
    for (int eye : {0, 1}) {
        EYE_TYPE_VR = eye;
        ASSERT_EQ(runs.run("", "setVRQuadsDecal(-5);\n"), "");
        EXPECT_EQ(Render.QuadOffset[0], 0.0f) << "eye " << eye;
        ASSERT_EQ(runs.run("", "setVRQuadsDecal(7);\n"), "");
        EXPECT_EQ(Render.QuadOffset[0], eye ? -7.0f : 7.0f) << "eye " << eye;
    }
    EYE_TYPE_VR = 0;
    Render.SetQuadDecals(0, 0);
    // With no added objects, the finger position asked for below is the scene camera's own.
    z.NbAddedObjects = 0;
    z.SceneCamera = V(1, 2, 3);
    z.SceneTarget = V(11, 2, 3);
    ASSERT_EQ(runs.run("vector p;\nvector e;\n", "getVRHandsPosition(0, 3, p);\ngetVRHandEulers(0, e);\n"), "");
    const float* p = runs.global("p").floatData;
    const float* e = runs.global("e").floatData;
    expectNear(V(p[0], p[1], p[2]), V(1, 2, 3), "finger 3 is the scene camera");
    EXPECT_NEAR(e[1], 360.0f, 1e-3f) << "along +x the second formula";
    // The script declares no function of this name. Unlike the registrations that stop with an
    // error, this call lets the run succeed, and the pointer is null afterwards.
    ASSERT_EQ(runs.run("", "setVRSingleEyeDraw(\"nothing\");\n"), "");
    EXPECT_EQ(function_singleeye_draw, nullptr);
}
