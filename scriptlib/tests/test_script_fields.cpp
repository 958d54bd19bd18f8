// Generated geometry of scene scripts beside the volumes: metaballs with their envelope, the
// implicit surfaces of a script function (closed meshes, the enclosed volume, the limits), the
// marching squares of a grey image with their basement, and the brush scripts.
#include <gtest/gtest.h>

#include "scriptlib/tests/callargs.h"

#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "procedural/metaballs.h"
#include "scene/zor.h"
#include "script/fonction.h"
#include "script/program.h"
#include "script/runtime_error.h"
#include "script/variable.h"
#include "scriptlib/runservices.h"
#include "scriptlib/script_anim.h"
#include "scriptlib/script_brushes.h"
#include "scriptlib/script_drawset.h"
#include "scriptlib/script_metaballs.h"
#include "scriptlib/script_objects.h"
#include "scriptlib/script_run.h"
#include "scriptlib/script_surfaces.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fields_test {

using Args = CallArgs;
std::string takeError() { return TakeCallError(); }

struct Fields : ::testing::Test {
    ZOR scene;
    ZOR* previous = nullptr;
    std::unique_ptr<Program> program;
    void SetUp() override {
        previous = ActualScene;
        ActualScene = &scene;
        ResetMetaballs();
        ClearScriptRuntimeError();
        object_create = nullptr;
        added_create = world_create = -1;
    }
    void TearDown() override {
        for (int k = 0; k < scene.NbAddedObjects; k++) {
            scene.AddedObjects[k]->Free();
            delete scene.AddedObjects[k];
        }
        scene.NbAddedObjects = 0;
        ResetMetaballs();
        CSS.Free();
        CSS.fonction = nullptr;
        CSS.mini = {-4, -4, -4};
        CSS.maxi = {4, 4, 4};
        object_create = nullptr;
        added_create = world_create = -1;
        ActualScene = previous;
        function_in_execution = nullptr;
        ClearScriptRuntimeError();
    }
    // A program of the given functions; the running function becomes its LOOP (the built-ins find
    // the named functions and variables through it).
    void compile(const std::string& functions) {
        InitTranslate();
        program = std::make_unique<Program>();
        const std::string text = functions + "void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n";
        const std::vector<std::string> m = CompileSceneScript(program.get(), text);
        ASSERT_TRUE(m.empty()) << m[0];
        function_in_execution = program->loopFunction;
    }
    CObject3D* added(int n) { return n >= 0 && n < scene.NbAddedObjects ? scene.AddedObjects[n] : nullptr; }
};

TEST_F(Fields, MetaballEnvelopeListsAndMeshes) {
    script_reset_metaball(Args().f(0, 0).f(1, 0).f(2, 0).f(3, 2)());
    EXPECT_EQ(RadiusENV, 4.0f);
    script_add_metaball(Args().f(0, 2).f(1, 0).f(2, 0).f(3, 1)());  // on the sphere: rejected
    EXPECT_EQ(META.nBalls, 0);
    script_add_metaball(Args().f(0, 1.9f).f(1, 0).f(2, 0).f(3, 1)());
    EXPECT_EQ(META.nBalls, 1);
    EXPECT_EQ(META.Balls[0].Radius, 1000.0f);
    script_sub_metaballv(Args().vec(0, 0, 1, 0).f(1, 0.5f)());
    EXPECT_EQ(META.nBalls, 2);
    // A tube with both ends outside is ignored even when its middle crosses the envelope.
    script_add_metaball_tube(Args().vec(0, -5, 0, 0).vec(1, 5, 0, 0).f(2, 1).f(3, 1)());
    EXPECT_EQ(META.nTubes, 0);
    script_add_metaball_tube(Args().vec(0, -1, 0, 0).vec(1, 5, 0, 0).f(2, 1).f(3, 2)());
    EXPECT_EQ(META.nTubes, 1);
    // The reset empties the balls, not the tubes.
    script_reset_metaball(Args().f(0, 0).f(1, 0).f(2, 0).f(3, 100)());
    EXPECT_EQ(META.nBalls, 0);
    EXPECT_EQ(META.nTubes, 1);
    // Past 4,096 balls the adds are ignored.
    for (int k = 0; k < 4100; k++) script_add_metaball(Args().f(0, 0.001f * k).f(1, 0).f(2, 0).f(3, 1)());
    EXPECT_EQ(META.nBalls, 4096);
    // Far from everything the field is about 0; with subtracting balls only, negative.
    ResetMetaballs();
    script_reset_metaball(Args().f(0, 0).f(1, 0).f(2, 0).f(3, 100)());
    script_sub_metaball(Args().f(0, 0).f(1, 0).f(2, 0).f(3, 1)());
    script_sub_metaball(Args().f(0, 3).f(1, 0).f(2, 0).f(3, 2)());
    for (float x : {-5.0f, 0.5f, 1.5f, 20.0f}) EXPECT_LT(script_potentiel_metaball(Args().vec(0, x, 0.3f, 0)()), 0.0f);
    ResetMetaballs();
    script_add_metaball(Args().f(0, 0).f(1, 0).f(2, 0).f(3, 1)());
    EXPECT_NEAR(script_potentiel_metaball(Args().vec(0, 3000, 0, 0)()), 0.0f, 1e-3f);
    Args g;
    g.vec(0, 2, 0, 0).vec(1, 0, 0, 0);
    script_gradiant_metaball(g());
    EXPECT_GT(std::fabs(g.data[1][0]), 0.5f);
    // Uploading before any calculation: -1, nothing added.
    EXPECT_EQ(script_upload_metaball(Args().i(0, 1).i(1, 2)()), -1);
    EXPECT_EQ(scene.NbAddedObjects, 0);
}

// Seeded random balls and tubes give closed meshes, which upload as added objects.
TEST_F(Fields, MetaballsGiveClosedMeshes) {
    std::mt19937 random(106);
    std::uniform_real_distribution<float> at(-1.5f, 1.5f), size(0.3f, 0.9f);
    for (int run = 0; run < 10; run++) {
        ResetMetaballs();
        script_reset_metaball(Args().f(0, 0).f(1, 0).f(2, 0).f(3, 50)());
        const int balls = 1 + run % 4;
        for (int b = 0; b < balls; b++) script_add_metaball(Args().f(0, at(random)).f(1, at(random)).f(2, at(random)).f(3, size(random))());
        if (run % 3 == 0) script_add_metaball_tube(Args().vec(0, at(random), at(random), 0).vec(1, at(random), 0, at(random)).f(2, 0.3f).f(3, 0.5f)());
        script_calculate_metaball(Args().f(0, 1.0f).f(1, 1.0f).i(2, run % 2)());
        ASSERT_GT(META.Object.nFaces, 0) << run;
        EXPECT_TRUE(cgalmesh::ClosedByPosition(&META.Object)) << run;
        // The field's normals, then the faces': no face of two corners at one vertex or of no
        // area, every normal a number.
        for (int v = 0; v < META.Object.nVertices; v++) ASSERT_FALSE(META.Object.Vertices[v].Norm.isNan()) << run;
        META.Object.CalculateNormals(-1);
        for (int f = 0; f < META.Object.nFaces; f++) {
            const CFace& F = META.Object.Faces[f];
            ASSERT_TRUE(F.v0 != F.v1 && F.v1 != F.v2 && F.v0 != F.v2) << run << " face " << f;
            CVector n;
            n.cross(vsub(META.Object.Vertices[F.v1].Stok, META.Object.Vertices[F.v0].Stok),
                    vsub(META.Object.Vertices[F.v2].Stok, META.Object.Vertices[F.v0].Stok));
            ASSERT_GT(vdot(n, n), 0.0f) << run << " face " << f;
            ASSERT_FALSE(F.Norm.isNan()) << run << " face " << f;
        }
        for (int i = 0; i < META.Object.nVertices; i++) {
            const CVector& p = META.Object.Vertices[i].Stok;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << run;
        }
    }
    const int a = script_upload_metaball(Args().i(0, 3).i(1, 4)());
    const int b = script_upload_metaball(Args().i(0, 3).i(1, 4)());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    ASSERT_NE(added(0), nullptr);
    EXPECT_EQ(added(0)->Faces[0].nT, 3);
    EXPECT_EQ(added(0)->Faces[0].nT2, 4);
    EXPECT_EQ(added(0)->Coo.x, META.Object.Coo.x);
    script_free_metaball(Args()());
    EXPECT_EQ(script_upload_metaball(Args().i(0, 1).i(1, 2)()), -1);
}

TEST_F(Fields, ImplicitSurfacesOfAScriptFunction) {
    compile("void ball()\n{\nFXYZ = 1.0 - (X * X + Y * Y + Z * Z);\n}\n");
    // The box's corners are limited to 16.
    script_bornesup(Args().f(0, 20).f(1, 3).f(2, 40)());
    script_borneinf(Args().f(0, -20).f(1, -3).f(2, -40)());
    EXPECT_EQ(CSS.maxi.x, 16.0f);
    EXPECT_EQ(CSS.maxi.y, 3.0f);
    EXPECT_EQ(CSS.mini.z, -16.0f);
    CSS.mini = {-2, -2, -2};
    CSS.maxi = {2, 2, 2};
    // Cells of at least 0.1; two calls give two equal objects, placed at their vertices' mean.
    EXPECT_EQ(script_new_nurbs(Args().f(0, 0.001f).f(1, 0).s(2, "ball")()), 0);
    EXPECT_EQ(CSS.cell, 0.1f);
    EXPECT_EQ(script_new_nurbs(Args().f(0, 0.001f).f(1, 0).s(2, "ball")()), 1);
    ASSERT_NE(added(1), nullptr);
    EXPECT_EQ(added(0)->nVertices, added(1)->nVertices);
    EXPECT_EQ(added(0)->nFaces, added(1)->nFaces);
    EXPECT_STREQ(added(0)->Name, "Surfaces");
    EXPECT_TRUE(cgalmesh::ClosedByPosition(added(0)));
    EXPECT_NEAR(added(0)->Coo.x, 0.0f, 0.02f);
    // Turned over as the formula surfaces' objects are: the field's inside is where the faces
    // look, for the field 1 - r^2 the ball's inside.
    EXPECT_LT(cgalmesh::Volume(added(0)), 0.0);
    // No such function: the message, -1, nothing made.
    EXPECT_EQ(script_new_nurbs(Args().f(0, 0.1f).f(1, 0).s(2, "none")()), -1);
    EXPECT_EQ(takeError(), "Function not referenced.");
    EXPECT_EQ(scene.NbAddedObjects, 2);
    // Replacing an added object; an index outside the added objects computes nothing.
    EXPECT_EQ(script_modify_nurbs(Args().i(0, 7).f(1, 0.1f).f(2, 0).s(3, "ball")()), -1);
    EXPECT_EQ(script_modify_nurbs(Args().i(0, 0).f(1, 0.02f).f(2, 0.5f).s(3, "ball")()), 0);
    EXPECT_LT(added(0)->nFaces, added(1)->nFaces);  // level 0.5: a smaller ball
    // A field that is nowhere above the level: an empty mesh at the origin.
    compile("void none()\n{\nFXYZ = -1.0;\n}\n");
    EXPECT_EQ(script_new_nurbs(Args().f(0, 0.05f).f(1, 0).s(2, "none")()), 2);
    EXPECT_EQ(added(2)->nVertices, 0);
    EXPECT_EQ(added(2)->Coo.x, 0.0f);
}

// The field 1 - r^2 at cell 0.05 encloses the unit ball's volume within 3 %; seeded random balls
// give closed meshes.
TEST_F(Fields, ImplicitBallsAreClosedAndOfTheirVolume) {
    compile("float cx;\nfloat cy;\nfloat cz;\nfloat r;\nvoid ball()\n{\n"
            "FXYZ = r * r - ((X - cx) * (X - cx) + (Y - cy) * (Y - cy) + (Z - cz) * (Z - cz));\n}\n");
    auto global = [&](const char* n) -> float& { return program->globals[program->FindGlobal(n)].floatValue; };
    Fonction* f = program->loopFunction->FonctionAt(program->loopFunction->QuelleFonction("ball"));
    ASSERT_NE(f, nullptr);
    // Every cell of the box is sampled: the unit ball's fine grid gets a box a little larger than
    // the ball (the same grid points, i * cell, near its surface), the random balls one that holds
    // the largest of them.
    auto run = [&](float cell, float half) {
        CSS.fonction = f;
        CSS.cell = cell;
        CSS.SetEquipotentielle(0.0f, 0.0001f);
        CSS.tolerance = 0.000001f;
        CSS.mini = {-half, -half, -half};
        CSS.maxi = {half, half, half};
        CSS.Calculate();
    };
    global("r") = 1.0f;
    run(0.05f, 1.25f);
    const double volume = cgalmesh::Volume(&CSS.Object);
    EXPECT_NEAR(volume, 4.0 / 3.0 * M_PI, 0.03 * 4.0 / 3.0 * M_PI);
    EXPECT_TRUE(cgalmesh::ClosedByPosition(&CSS.Object));
    std::mt19937 random(104);
    std::uniform_real_distribution<float> at(-0.7f, 0.7f), size(0.4f, 1.1f);
    for (int k = 0; k < 8; k++) {
        global("cx") = at(random);
        global("cy") = at(random);
        global("cz") = at(random);
        global("r") = size(random);
        run(0.1f + 0.05f * (float)(k % 3), 2.0f);
        ASSERT_GT(CSS.Object.nFaces, 0) << k;
        EXPECT_TRUE(cgalmesh::ClosedByPosition(&CSS.Object)) << k;
    }
    // Past the vertex or face limit the mesh stops growing, with a message.
    compile("void waves()\n{\nFXYZ = sin(40.0 * X) + sin(40.0 * Y) + sin(40.0 * Z);\n}\n");
    f = program->loopFunction->FonctionAt(program->loopFunction->QuelleFonction("waves"));
    CSS.fonction = f;
    CSS.cell = 0.1f;
    CSS.mini = {-4, -4, -4};
    CSS.maxi = {4, 4, 4};
    testing::internal::CaptureStdout();
    CSS.Calculate();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(CSS.stopped);
    EXPECT_NE(said.find("Surface stopped"), std::string::npos);
    EXPECT_LE(CSS.Object.nFaces, CSurfacesScript::MAX_FACES + 20000);
    CSS.Free();
}

TEST_F(Fields, MarchingSquaresAndTheBasement) {
    compile("char img[4096];\n");
    // Before any selection: -666.
    EXPECT_EQ(script_update_marching(Args().s(0, "img").i(1, 64).i(2, 64).i(3, 4).i(4, 0).i(5, 0)()), -666);
    Variable* img = program->loopFunction->QuelleVar("img");
    ASSERT_NE(img, nullptr);
    ASSERT_GE(img->length, 4096);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) img->text[y * 64 + x] = (char)((x - 32) * (x - 32) + (y - 32) * (y - 32) < 400 ? 255 : 0);
    EXPECT_EQ(script_new_marching(Args().s(0, "missing").i(1, 64).i(2, 64).i(3, 4).i(4, 0).i(5, 0)()), -1);
    EXPECT_EQ(script_new_marching(Args().s(0, "img").i(1, 64).i(2, 100).i(3, 4).i(4, 0).i(5, 0)()), -1);  // past the text
    script_set_marching(Args().f(0, 0.000001f)());
    const int flat = script_new_marching(Args().s(0, "img").i(1, 64).i(2, 64).i(3, 4).i(4, 5).i(5, 0)());
    ASSERT_EQ(flat, 0);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < added(0)->nVertices; i++) {
        lo = std::fmin(lo, added(0)->Vertices[i].Stok.y);
        hi = std::fmax(hi, added(0)->Vertices[i].Stok.y);
    }
    EXPECT_EQ(lo, hi);  // no basement below 1e-5
    script_set_marching(Args().f(0, 0.5f)());
    script_select_object(Args().i(0, 0)());
    ASSERT_EQ(added_create, 0);
    EXPECT_EQ(script_update_marching(Args().s(0, "img").i(1, 64).i(2, 64).i(3, 4).i(4, 5).i(5, 0)()), 0);
    lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < added(0)->nVertices; i++) {
        lo = std::fmin(lo, added(0)->Vertices[i].Stok.y);
        hi = std::fmax(hi, added(0)->Vertices[i].Stok.y);
    }
    EXPECT_NEAR(hi - lo, 0.5f, 1e-3f);  // the rim sunk by the depth
    EXPECT_EQ(added(0)->Faces[0].nT, 5);
    TAG_MARCHING2D_BASEMENT = 0.0f;
    // Separate triangles have no neighbours: nothing moves.
    CObject3D t;
    t.Init(6, 2);
    for (int i = 0; i < 6; i++) t.Vertices[i].Stok = CVector{(float)i, (float)(i % 2), 0};
    t.Faces[0].Init(0, 1, 2);
    t.Faces[1].Init(3, 4, 5);
    t.SetFaces();
    t.CalculateNormals(-1);
    DoBasement(&t, 1.0f);
    for (int i = 0; i < 6; i++) EXPECT_EQ(t.Vertices[i].Stok.z, 0.0f);
    t.Free();
}

TEST_F(Fields, BrushPushesAndRefines) {
    CObject3D* o = new CObject3D;
    o->Sphere(1.0f, 16);
    o->CalculateNormals(-1);
    ASSERT_EQ(AppendSceneObject(&scene, o, false), 0);
    // Before any brushSet nothing happens.
    INITZOZIZUZAZESCRIPTS();
    EXPECT_EQ(BRUSH_OBJECT_IN_PROCESS, -1);
    script_brush_mania(Args().vec(0, 0, 1, 0)());
    script_brush_set(Args().i(0, 0)());
    o = added(0);
    ASSERT_NE(o, nullptr);
    const float radius = o->Radius;
    // A point farther than the brush from every vertex changes nothing.
    const int nv = o->nVertices;
    script_brush_mania_FACE(Args().i(0, 0).vec(1, 30, 30, 30)());
    EXPECT_EQ(added(0)->nVertices, nv);
    EXPECT_EQ(ScaleZozizUzaze, 0.4f);
    // The vertex at the brush point moves by the force along its normal.
    int top = 0;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].Stok.y > o->Vertices[top].Stok.y) top = i;
    o->Calculate();
    const CVector p = o->Vertices[top].Calc, n = o->Vertices[top].Norm, before = o->Vertices[top].Stok;
    script_brush_setforce(Args().f(0, 0.05f)());
    script_brush_mania_koef(Args().f(0, 100.0f)());  // no refinement: the vertex keeps its index
    script_brush_mania(Args().vec(0, p.x, p.y, p.z)());
    o = added(0);
    EXPECT_EQ(o->nVertices, nv);
    const CVector moved = vsub(o->Vertices[top].Stok, before);
    EXPECT_NEAR(vdot(moved, n), 0.05f, 1e-4f);
    EXPECT_LT(ScaleZozizUzaze, 0.4f);  // the object grew: the same brush in scene units
    EXPECT_NEAR(ScaleZozizUzaze * o->Radius, 0.4f * radius, 1e-4f);
    // A strong push with the plain factor refines the stretched faces.
    script_brush_mania_koef(Args().f(0, 1.2f)());
    script_brush_setforce(Args().f(0, 0.6f)());
    script_brush_mania(Args().vec(0, p.x, p.y, p.z)());
    EXPECT_GT(added(0)->nFaces, 0);
    EXPECT_GT(added(0)->nVertices, nv);
    // Faces outside the object are refused; the getters answer what was set.
    script_brush_mania_FACE(Args().i(0, 1 << 20).vec(1, p.x, p.y, p.z)());
    EXPECT_EQ(script_brush_mania_get_FACE(Args()()), 1 << 20);
    Args q;
    q.vec(0, 0, 0, 0);
    script_brush_mania_pi(q());
    EXPECT_EQ(q.data[0][0], p.x);
    EXPECT_EQ(script_brush_force(Args()()), 0.6f);
    // The script start puts the size, force, radius and object back.
    INITZOZIZUZAZESCRIPTS();
    EXPECT_EQ(ScaleZozizUzaze, 0.4f);
    EXPECT_EQ(ForceZozizUzaze, 0.02f);
    EXPECT_EQ(BRUSH_OBJECT_IN_PROCESS, -1);
    EXPECT_EQ(ZozizUzazeGloubiboulGa, 1.2f);  // the factor stays
    ZozizUzazeGloubiboulGa = 1.73f;
}

}  // namespace fields_test
