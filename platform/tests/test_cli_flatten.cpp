// The edge flattening through `kestomar macro run`: a terrain made by `gen terrain` from a real
// photograph's grey (assimp-testmodels' earth), saved in a scene, flattened by "Flatten Edges"
// (15843): only the heights near its border change, the border lies on the box's bottom side, and
// x and z stay.
#include "platform/tests/cli_test_util.h"

#include "collision/bspvolumic.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>

using cli_test::run;

TEST(CliFlatten, TerrainBorderOnlyThroughMacroRun)
{
    const char* photo = "/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg";
    ASSERT_EQ(access(photo, R_OK), 0) << "no photograph at " << photo;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string dir = here;
    auto P = [&](const char* name) { return dir + "/" + name; };
    const std::string grey = P("flat_earth.png");
    ASSERT_EQ(std::system(("convert '" + std::string(photo) + "' -colorspace gray -resize 160x160! -depth 8 '" + grey +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    std::string out, err;
    ASSERT_EQ(run({"gen", "terrain", grey, P("flat_terrain.rec")}, &out, &err), 0) << err;
    CObject3D* t = cli_read_record(P("flat_terrain.rec").c_str(), "test");
    ASSERT_NE(t, nullptr);
    std::strcpy(t->Name, "TERRAIN");
    CVector mn, mx;
    Box(t, mn, mx);
    const CVector e = vsub(mx, mn);
    ASSERT_LT(e.y, e.x);  // a height field: y is its thin axis
    ASSERT_LT(e.y, e.z);
    const float R = 0.075f * e.Norme();
    std::map<std::pair<float, float>, float> before;
    for (int i = 0; i < t->nVertices; i++) before[{t->Vertices[i].Stok.x, t->Vertices[i].Stok.z}] = t->Vertices[i].Stok.y;
    Scene.Clean();
    Scene.WorldObjects[0] = t;
    Scene.NbWorldObjects = 1;
    ASSERT_TRUE(Scene.Save(P("flat_scene.zor").c_str(), false, 0, false, 0));
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    ReleaseObject(t);

    cli_test::write_text(P("flat.mac").c_str(), "@select world 0\n@command 15843\n@print\n");
    ASSERT_EQ(run({"macro", "run", P("flat_scene.zor"), P("flat.mac"), P("flat_out.zor")}, &out,
                  &err),
              0)
        << out << err;
    EXPECT_NE(out.find("tooltip: APPLY FLATTEN"), std::string::npos) << out;
    EXPECT_NE(out.find("undo 1\n"), std::string::npos) << out;
    ASSERT_EQ(run({"scene", "extract", P("flat_out.zor"), "TERRAIN", P("flat_after.rec")}, &out, &err), 0) << err;
    CObject3D* a = cli_read_record(P("flat_after.rec").c_str(), "test");
    ASSERT_NE(a, nullptr);
    // The border (the open edges) on the bottom of the box (its largest y: the terrain faces up).
    a->SetF012();
    int border = 0, moved = 0;
    for (int j = 0; j < a->nFaces; j++) {
        const CFace& f = a->Faces[j];
        const int n[3] = {f.f01, f.f12, f.f20};
        for (int k = 0; k < 3; k++)
            if (n[k] < 0) {
                EXPECT_EQ(f.vp[k]->Stok.y, mx.y);
                border++;
            }
    }
    EXPECT_GE(border, 8);  // the quadtree meshes the flat rim coarsely
    for (int i = 0; i < a->nVertices; i++) {
        const CVector& p = a->Vertices[i].Stok;
        auto it = before.find({p.x, p.z});
        ASSERT_NE(it, before.end()) << "x and z stay: " << p.x << " " << p.z;
        const float d = std::fmin(std::fmin(p.x - mn.x, mx.x - p.x), std::fmin(p.z - mn.z, mx.z - p.z));
        if (d >= R) {
            EXPECT_EQ(p.y, it->second) << p.x << " " << p.z;
        } else {
            // Toward the side, never past it.
            EXPECT_LE(p.y, mx.y);
            EXPECT_GE(p.y, std::fmin(it->second, mx.y) - 1e-4f);
            moved += p.y != it->second;
        }
    }
    EXPECT_GT(moved, 0);
    ReleaseObject(a);
    for (const char* f : {"flat_earth.png", "flat_terrain.rec", "flat_scene.zor", "flat.mac", "flat_out.zor", "flat_after.rec"})
        std::remove(P(f).c_str());
}

// The switches of the placing tool's cut, patch, form, warp and flattening rows: their ranges, a
// value beyond one a bad directive.
TEST(CliFlatten, ModesSwitches)
{
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    const std::string mac = std::string(here) + "/flat_switches.mac";
    cli_test::write_text(mac.c_str(),
                         "@set MODECUT 3\n@set CHECK_FLATTEN 1\n@set SPOUZE_FORMS 1\n@set POZADDED_XZWARP 1\n"
                         "@set PATCH_TEXTURE_AND_HEIGHT 3\n@set MODECUT 4\n@set CHECK_FLATTEN -1\n");
    std::string out, err;
    EXPECT_EQ(run({"macro", "run", "-", mac}, &out, &err), 1) << out << err;
    EXPECT_NE(out.find("line 6: bad directive: @set MODECUT 4"), std::string::npos) << out;
    EXPECT_NE(out.find("line 7: bad directive: @set CHECK_FLATTEN -1"), std::string::npos) << out;
    for (int line = 1; line <= 5; line++)
        EXPECT_EQ(out.find("line " + std::to_string(line) + ": bad directive"), std::string::npos) << out;
    std::remove(mac.c_str());
}
