// The grid-mesh and selection tools through `kestomar macro run` on a scene the test writes:
// libcgal-demo's camel, turned, re-oriented along its principal axes (15769: its longest extent
// along local x, every vertex where it was); a bumpy grid fitted for tiling (16329, then the
// "BORDERING" line: its low sides repeat its high sides' profiles); the top of a sheet's mapping
// selected (16429) and its ring grown (16013) across a seam that is not welded, counted by
// duplicating the selected vertices; the camel duplicated in place by left Shift, left Command
// and D.
#include "platform/tests/cli_test_util.h"

#include "collision/bspvolumic.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using cli_test::run;

namespace {

// A shown grid of cli_test::height_grid's.
CObject3D* grid(int n, const std::function<float(int, int)>& h, const char* name)
{
    CObject3D* o = cli_test::height_grid(n, h, name);
    o->Status5 = 1;
    return o;
}

float bump(int i, int j) { return i == 8 || j == 8 ? 0.3f * std::sin(1.7f * (float)(i + j)) : 0.0f; }

std::vector<CVector> worldOf(CObject3D* o)
{
    o->Calculate();
    std::vector<CVector> w;
    for (int i = 0; i < o->nVertices; i++) w.push_back(o->Vertices[i].Calc);
    return w;
}

}  // namespace

TEST(CliGridTools, ReorientFitRingAndDuplicateThroughMacroRun)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = here;
    auto P = [&](const char* name) { return dir + "/" + name; };
    CObject3D* camel = cgalmesh::Load("camel");
    ASSERT_NE(camel, nullptr);
    std::strcpy(camel->Name, "CAMEL");
    camel->Status5 = 1;
    camel->Rot = vmake(10, 50, 25);
    camel->Coo = vmake(0, -1, 0);
    const std::vector<CVector> before = worldOf(camel);
    CVector mn, mx;
    StokBox(camel, mn, mx);
    const float size = vsub(mx, mn).Norme();
    CObject3D* tile = grid(8, bump, "TILE");
    // Two 4 x 4 sheets side by side, not welded; the second's mapping in the middle, so that
    // 16429 selects the top row of the first only (its last vertex on the second's corner).
    CObject3D* sheet = grid(4, [](int, int) { return 0.0f; }, "SHEET");
    CObject3D* other = grid(4, [](int, int) { return 0.0f; }, "OTHER");
    for (int i = 0; i < other->nVertices; i++) {
        other->Vertices[i].Stok.x += 4;
        other->Vertices[i].Map.y = 0.5f;
    }
    sheet->Add(other);
    ReleaseObject(other);
    Scene.Clean();
    Scene.WorldObjects[0] = camel;
    Scene.WorldObjects[1] = tile;
    Scene.WorldObjects[2] = sheet;
    Scene.NbWorldObjects = 3;
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -500;
    Scene.ViewDistance = 16;
    ASSERT_TRUE(Scene.Save(P("grid_scene.zor").c_str(), false, 0, false, 0));
    for (int i = 0; i < 3; i++) Scene.WorldObjects[i] = nullptr;
    Scene.NbWorldObjects = 0;
    ReleaseObject(camel);
    ReleaseObject(tile);
    ReleaseObject(sheet);

    const std::string macro = "@select world 0\n@command 15769\n@keys shift command d\n@frame 1\n@select world 1\n"
                              "@command 16329\nBORDERING\n@select world 2\n@command 16429\n@command 16013\nVERTICES DUPLICATE\n"
                              "@shot " +
                              P("grid_tools.png") + "\n@print\n";
    cli_test::write_text(P("grid.mac").c_str(), macro);
    std::string out, err;
    ASSERT_EQ(run({"macro", "run", P("grid_scene.zor"), P("grid.mac"), P("grid_out.zor")}, &out, &err), 0) << out << err;
    EXPECT_NE(out.find("tooltip: RE-ORIENTATION"), std::string::npos) << out;
    EXPECT_NE(out.find("tooltip: BORDER FIT"), std::string::npos) << out;
    EXPECT_NE(out.find("tooltip: MAP COORD VERTICES"), std::string::npos) << out;
    EXPECT_NE(out.find("tooltip: JUST CLOSE VERTICES"), std::string::npos) << out;
    EXPECT_NE(out.find("tooltip: DUPLICATE"), std::string::npos) << out;
    EXPECT_NE(out.find("world 4\n"), std::string::npos) << out;
    ASSERT_EQ(run({"scene", "info", P("grid_out.zor")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("world 4\n"), std::string::npos) << out;

    // The camel: longest along local x, every vertex where it was.
    ASSERT_EQ(run({"scene", "extract", P("grid_out.zor"), "CAMEL", P("grid_camel.rec")}, &out, &err), 0) << err;
    CObject3D* c = cli_read_record(P("grid_camel.rec").c_str(), "test");
    ASSERT_NE(c, nullptr);
    StokBox(c, mn, mx);
    const CVector e = vsub(mx, mn);
    EXPECT_GT(e.x, e.y) << e.x << " " << e.y << " " << e.z;
    EXPECT_GT(e.x, e.z);
    const std::vector<CVector> after = worldOf(c);
    ASSERT_EQ(after.size(), before.size());
    float worst = 0;
    for (size_t i = 0; i < after.size(); i++) worst = std::fmax(worst, vsub(after[i], before[i]).Norme());
    EXPECT_LE(worst, 1e-5f * size) << "record placement " << c->Coo.x << " " << c->Rot.y;
    ReleaseObject(c);

    // The tile: its low-x and low-z sides repeat the high sides' heights.
    ASSERT_EQ(run({"scene", "extract", P("grid_out.zor"), "TILE", P("grid_tile.rec")}, &out, &err), 0) << err;
    CObject3D* t = cli_read_record(P("grid_tile.rec").c_str(), "test");
    ASSERT_NE(t, nullptr);
    for (int j = 1; j < 8; j++) {
        EXPECT_FLOAT_EQ(t->Vertices[j].Stok.y, t->Vertices[8 * 9 + j].Stok.y) << j;
        EXPECT_FLOAT_EQ(t->Vertices[j * 9].Stok.y, t->Vertices[j * 9 + 8].Stok.y) << j;
    }
    ReleaseObject(t);

    // The sheet: the top row of the first sheet and its ring, grown across the seam by position
    // (the second sheet's three vertices round the shared corner), duplicated: 50 + 13 vertices.
    ASSERT_EQ(run({"scene", "extract", P("grid_out.zor"), "SHEET", P("grid_sheet.rec")}, &out, &err), 0) << err;
    EXPECT_NE(out.find("vertices 63\n"), std::string::npos) << out;
    for (const char* f : {"grid_scene.zor", "grid.mac", "grid_out.zor", "grid_camel.rec", "grid_tile.rec", "grid_sheet.rec"})
        std::remove(P(f).c_str());
}
