// The Silly Replicate tool through `kestomar macro run`: a scene of a floor grid (world) and a cube
// (added) that becomes the replicate (command 496); with the tool on and "Group Single", three
// clicks on the floor pose three cubes into one "SINGLE" added object, each standing on the floor
// where it was clicked; the frame is shot with the preview under the pointer.
#include "platform/tests/cli_test_util.h"

#include "collision/bspvolumic.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

using cli_test::run;

namespace {

// A 10 x 10 floor of unit squares about the origin in y = 0, facing up (-y).
CObject3D* floorGrid()
{
    const int n = 10;
    CObject3D* o = new CObject3D;
    o->Init((n + 1) * (n + 1), 2 * n * n);
    for (int j = 0; j <= n; j++)
        for (int i = 0; i <= n; i++) {
            CVertex& v = o->Vertices[j * (n + 1) + i];
            v.Stok.Init((float)i - 5, 0, (float)j - 5);
            v.Map.Init((float)i / n, (float)j / n);
            v.Diffuse.Init(1, 1, 1, 1);
        }
    int f = 0;
    for (int j = 0; j < n; j++)
        for (int i = 0; i < n; i++) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            const int tris[2][3] = {{a, b, d}, {a, d, c}};
            for (const auto& t : tris) {
                CFace& F = o->Faces[f++];
                F.v0 = t[0];
                F.v1 = t[1];
                F.v2 = t[2];
                F.nT = 0;
            }
        }
    o->SetFaces();
    o->CalculateNormals(-1);
    if (o->Faces[0].Norm.y > 0) {
        CObject3D* up = o->Inverse2();
        ReleaseObject(o);
        o = up;
        o->CalculateNormals(-1);
    }
    std::strcpy(o->Name, "GRID");
    o->Status5 = 1;  // displayed
    return o;
}

// Saves a scene of the floor grid (world 0) and, with a cube, the cube off the floor (added 0), seen
// by the editor's orbit view from above the floor at an angle.
void saveFloorScene(const std::string& path, bool cube)
{
    CObject3D* grid = floorGrid();
    CObject3D* c = nullptr;
    Scene.Clean();
    Scene.WorldObjects[0] = grid;
    Scene.NbWorldObjects = 1;
    if (cube) {
        c = new CObject3D;
        c->Cube(1, 1, 1);
        c->CalculateNormals(-1);
        std::strcpy(c->Name, "CUBE");
        c->Status5 = 1;
        c->Coo = vmake(0, -3, 8);
        Scene.AddedObjects[0] = c;
        Scene.NbAddedObjects = 1;
    }
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -500;
    Scene.ViewDistance = 16;
    ASSERT_TRUE(Scene.Save(path.c_str(), false, 0, false, 0));
    Scene.WorldObjects[0] = Scene.AddedObjects[0] = nullptr;
    Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
    ReleaseObject(grid);
    if (c) ReleaseObject(c);
}

}  // namespace

TEST(CliSillyReplicate, GroupSingleClicksPoseThreeCubes)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = here;
    auto P = [&](const char* name) { return dir + "/" + name; };
    CObject3D* grid = floorGrid();
    CObject3D* cube = new CObject3D;
    cube->Cube(1, 1, 1);
    cube->CalculateNormals(-1);
    std::strcpy(cube->Name, "CUBE");
    cube->Status5 = 1;
    cube->Coo = vmake(0, -3, 8);  // off the floor, out of the clicks' way
    Scene.Clean();
    Scene.WorldObjects[0] = grid;
    Scene.NbWorldObjects = 1;
    Scene.AddedObjects[0] = cube;
    Scene.NbAddedObjects = 1;
    // The editor's orbit view: from above the floor at an angle.
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -500;
    Scene.ViewDistance = 16;
    ASSERT_TRUE(Scene.Save(P("silly_scene.zor").c_str(), false, 0, false, 0));
    Scene.WorldObjects[0] = Scene.AddedObjects[0] = nullptr;
    Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
    ReleaseObject(grid);
    ReleaseObject(cube);

    const std::string macro = "@select added 0\n@command 496\n@select world 0\n"
                              "@set TOGGLE_POZADDED 1\n@set POZADDED_SELECTMODE 1\n@set POZADDED_SINGLE 1\n"
                              "@frame 1\n"
                              "@click 430 420\n@frame 1\n@click 580 400\n@frame 1\n@click 520 530\n@frame 1\n"
                              "@mouse 620 470\n@frame 1\n@shot " +
                              P("silly_preview.png") + "\n@print\n";
    cli_test::write_text(P("silly.mac").c_str(), macro);
    std::string out, err;
    ASSERT_EQ(run({"macro", "run", P("silly_scene.zor"), P("silly.mac"), P("silly_out.zor")}, &out, &err), 0)
        << out << err;
    EXPECT_NE(out.find("added 2\n"), std::string::npos) << out;  // the cube and one "SINGLE"
    EXPECT_NE(out.find("undo 3\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("message"), std::string::npos) << out;
    ASSERT_EQ(run({"scene", "info", P("silly_out.zor")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("added 2\n"), std::string::npos) << out;
    ASSERT_EQ(run({"scene", "extract", P("silly_out.zor"), "SINGLE", P("silly_single.rec")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("added 1\n"), std::string::npos) << out;
    ASSERT_EQ(run({"mesh", "info", P("silly_single.rec")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("faces 36\n"), std::string::npos) << out;
    CObject3D* s = cli_read_record(P("silly_single.rec").c_str(), "test");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->nVertices, 24);
    // Each cube (eight vertices, in click order) stands on the floor: its lowest point (largest
    // y, up being -y) within 0.01 of y = 0, its top one unit up; the three apart.
    s->Calculate();
    CVector middles[3];
    for (int k = 0; k < 3; k++) {
        float lowest = -1e9f, top = 1e9f;
        CVector c = vmake(0, 0, 0);
        for (int i = 8 * k; i < 8 * k + 8; i++) {
            const CVector& p = s->Vertices[i].Calc;
            lowest = std::fmax(lowest, p.y);
            top = std::fmin(top, p.y);
            c = vadd(c, vscale(p, 0.125f));
        }
        EXPECT_NEAR(lowest, 0, 0.01f) << k;
        EXPECT_NEAR(top, -1, 0.01f) << k;
        EXPECT_LE(std::fabs(c.x), 5) << k;
        EXPECT_LE(std::fabs(c.z), 5) << k;
        middles[k] = c;
    }
    for (int k = 0; k < 3; k++) EXPECT_GT(vsub(middles[k], middles[(k + 1) % 3]).Norme(), 1.0f) << k;
    ReleaseObject(s);
    // The shot: the yellow spot and the cyan preview under the pointer (620, 470).
    std::string yellow, cyan;
    ASSERT_EQ(cli_test::shell("convert '" + P("silly_preview.png") +
                                  "' -crop 60x60+590+440 -fx '(r>0.55&&g>0.65&&b<0.45)?1:0' -format '%[fx:mean]' info:",
                              &yellow),
              0);
    ASSERT_EQ(cli_test::shell("convert '" + P("silly_preview.png") +
                                  "' -crop 60x60+590+420 -fx '(g-r>0.12&&b-r>0.12)?1:0' -format '%[fx:mean]' info:",
                              &cyan),
              0);
    EXPECT_GT(std::atof(yellow.c_str()), 0.1) << yellow;
    EXPECT_GT(std::atof(cyan.c_str()), 0.02) << cyan;
    for (const char* f : {"silly_scene.zor", "silly.mac", "silly_out.zor", "silly_single.rec"})
        std::remove(P(f).c_str());
}

// The face patch tool on the same floor: `@set ADD_PET_ON_FACE 1` and one click turn the face under
// the pointer into its patch, with one undo record: two of its corners reach the face's own (the
// floor's unit squares are smaller than the corner distance), so the apex and one corner are new
// and the strip faces of no area beside the two are left out (two vertices and four faces more);
// the tool is then off, so a second click changes nothing.
TEST(CliSillyReplicate, FacePatchOnAClick)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = here;
    auto P = [&](const char* name) { return dir + "/" + name; };
    saveFloorScene(P("pet_scene.zor"), false);
    cli_test::write_text(P("pet.mac").c_str(), "@select world 0\n@set ADD_PET_ON_FACE 1\n@frame 1\n@click 520 450\n@frame 1\n"
                                               "@click 580 400\n@frame 1\n@shot " + P("pet.png") + "\n@print\n");
    std::string out, err;
    ASSERT_EQ(run({"macro", "run", P("pet_scene.zor"), P("pet.mac"), P("pet_out.zor")}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("vertices 123\n"), std::string::npos) << out;
    EXPECT_NE(out.find("faces 204\n"), std::string::npos) << out;
    EXPECT_NE(out.find("undo 1\n"), std::string::npos) << out;
    ASSERT_EQ(run({"scene", "extract", P("pet_out.zor"), "GRID", P("pet_grid.rec")}, &out, &err), 0) << err;
    ASSERT_EQ(run({"mesh", "info", P("pet_grid.rec")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("faces 204\n"), std::string::npos) << out;
    EXPECT_NE(out.find("open edges 40\n"), std::string::npos) << out;  // the floor's rim only
    for (const char* f : {"pet_scene.zor", "pet.mac", "pet_out.zor", "pet_grid.rec"}) std::remove(P(f).c_str());
}

// The segment pose tool on the floor with the cube as the replicate: `@set ADD_REP_SEGMENT 1`, a
// click for the first point, the preview shot with the pointer at the second, a click there: one
// added object "SINGLE" of the cube's twelve faces lying along the floor between the two points.
TEST(CliSillyReplicate, SegmentPoseOnTwoClicks)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = here;
    auto P = [&](const char* name) { return dir + "/" + name; };
    saveFloorScene(P("seg_scene.zor"), true);
    const std::string macro = "@select added 0\n@command 496\n@select world 0\n"
                              "@set TOGGLE_POZADDED 1\n@set ADD_REP_SEGMENT 1\n@frame 1\n"
                              "@click 430 430\n@frame 1\n@mouse 640 400\n@frame 2\n@shot " +
                              P("seg_preview.png") + "\n@click 640 400\n@frame 1\n@shot " + P("seg_posed.png") + "\n@print\n";
    cli_test::write_text(P("seg.mac").c_str(), macro);
    std::string out, err;
    ASSERT_EQ(run({"macro", "run", P("seg_scene.zor"), P("seg.mac"), P("seg_out.zor")}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("added 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("undo 1\n"), std::string::npos) << out;
    ASSERT_EQ(run({"scene", "extract", P("seg_out.zor"), "SINGLE", P("seg_single.rec")}, &out, &err), 0) << err;
    CObject3D* s = cli_read_record(P("seg_single.rec").c_str(), "test");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nFaces, 12);
    // Lying along the floor: its long world extent horizontal, its height that of the cube, within
    // the floor.
    s->Calculate();
    CVector mn = vmake(1e9f, 1e9f, 1e9f), mx = vmake(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < s->nVertices; i++) {
        const CVector& p = s->Vertices[i].Calc;
        mn = vmake(std::fmin(mn.x, p.x), std::fmin(mn.y, p.y), std::fmin(mn.z, p.z));
        mx = vmake(std::fmax(mx.x, p.x), std::fmax(mx.y, p.y), std::fmax(mx.z, p.z));
    }
    EXPECT_LT(mx.y - mn.y, 1.05f);
    EXPECT_GT(std::hypot(mx.x - mn.x, mx.z - mn.z), 1.0f);
    EXPECT_LE(std::fabs(mn.x), 5.5f);
    EXPECT_LE(std::fabs(mx.x), 5.5f);
    ReleaseObject(s);
    // The preview: the shaded copy (blue-green, alpha-tested) at the first point, turned towards
    // the pointer.
    std::string cyan;
    ASSERT_EQ(cli_test::shell("convert '" + P("seg_preview.png") +
                                  "' -crop 100x100+360+380 -fx '(g-r>0.08&&b-r>0.08)?1:0' -format '%[fx:mean]' info:",
                              &cyan),
              0);
    EXPECT_GT(std::atof(cyan.c_str()), 0.01) << cyan;
    for (const char* f : {"seg_scene.zor", "seg.mac", "seg_out.zor", "seg_single.rec"}) std::remove(P(f).c_str());
}

// The impostor brushes on the floor: the quad brush ("Flat Texture") lays a square of the radial
// texture where it is clicked, the patch brush ("Sponge Texture") a copy of the faces around its
// click; both on the grid itself, each one undo record.
TEST(CliSillyReplicate, ImpostorBrushesOnClicks)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = here;
    auto P = [&](const char* name) { return dir + "/" + name; };
    saveFloorScene(P("imp_scene.zor"), false);
    const std::string macro = "@select world 0\n@set ADD_REP_SEGMENT 0\n@set POZADDED_SINGLE 0\n@set TOGGLE_POZADDED 1\n@set POZADDED_SELECTMODE 3\n@frame 1\n"
                              "@click 450 430\n@frame 1\n@set POZADDED_SELECTMODE 2\n@frame 1\n@click 600 400\n@frame 1\n"
                              "@mouse 520 470\n@frame 1\n@shot " +
                              P("imp.png") + "\n@print\n";
    cli_test::write_text(P("imp.mac").c_str(), macro);
    std::string out, err;
    ASSERT_EQ(run({"macro", "run", P("imp_scene.zor"), P("imp.mac"), P("imp_out.zor")}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("undo 2\n"), std::string::npos) << out;
    ASSERT_EQ(run({"scene", "extract", P("imp_out.zor"), "GRID", P("imp_grid.rec")}, &out, &err), 0) << err;
    CObject3D* g = cli_read_record(P("imp_grid.rec").c_str(), "test");
    ASSERT_NE(g, nullptr);
    int patch = 0;
    for (int j = 200; j < g->nFaces; j++) patch += g->Faces[j].nT == 1022;
    EXPECT_EQ(patch, g->nFaces - 200);
    EXPECT_GT(patch, 2 + 8);  // the square, and the faces within two units of the second click
    for (int j = 0; j < 200; j++) EXPECT_EQ(g->Faces[j].nT, 0);
    // Every patch vertex floats 0.01 over the floor (up is -y).
    for (int i = 121; i < g->nVertices; i++) EXPECT_NEAR(g->Vertices[i].Stok.y, -0.01f, 1e-4f) << i;
    ReleaseObject(g);
    for (const char* f : {"imp_scene.zor", "imp.mac", "imp_out.zor", "imp_grid.rec"}) std::remove(P(f).c_str());
}
