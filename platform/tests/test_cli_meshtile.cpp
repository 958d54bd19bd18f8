// `kestomar mesh tile` and the editor's "Make Edges Raccordable" (16016): a 33 x 33 bumpy grid and
// a terrain made by `gen terrain` from a real photograph's grey (assimp-testmodels' earth), tiled
// with and without --fit: copies shifted by the printed extents, welded by position, leave no open
// edge along their shared rims (--fit adds no vertex); the refusals and wrong usages; the command
// through `kestomar macro run` on a scene the test writes.
#include "platform/tests/cli_test_util.h"

#include "collision/bspvolumic.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/tests/tilecheck.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using cli_test::run;

namespace {

std::string tileHere(const char* name)
{
    char dir[4096];
    if (!getcwd(dir, sizeof dir)) return name;
    return std::string(dir) + "/" + name;
}

// An n x n grid of unit squares over XZ, bumpy everywhere, facing up (-y).
CObject3D* tileGrid(int n, const char* name)
{
    return cli_test::height_grid(
        n,
        [](int i, int j) {
            return 0.6f * std::sin(0.37f * (float)i) * std::cos(0.23f * (float)j) + 0.1f * (float)((i * 5 + j * 11) % 7);
        },
        name);
}

struct TilePrinted {
    int before = -1, after = -1;
    float ex = 0, ez = 0;
};

TilePrinted parseTile(const std::string& out)
{
    TilePrinted p;
    const char* s = out.c_str();
    EXPECT_EQ(std::sscanf(s, "vertices %d -> %d\nextent %f %f\n", &p.before, &p.after, &p.ex, &p.ez), 4) << out;
    return p;
}

// Tiles IN into OUT and checks the rims of the copies (rimsMeet: edge to edge): the printed counts
// and extents are those of the record written.
void tiledRepeats(const std::string& in, bool fit, const char* what, bool rimsMeet = true)
{
    const std::string out = tileHere(fit ? "tile_fit.rec" : "tile_out.rec");
    std::vector<std::string> args = {"mesh", "tile", in, out};
    if (fit) args.push_back("--fit");
    std::string o, e;
    ASSERT_EQ(run(args, &o, &e), 0) << what << " " << o << e;
    const TilePrinted p = parseTile(o);
    CObject3D* src = cli_read_record(in.c_str(), "test");
    CObject3D* t = cli_read_record(out.c_str(), "test");
    ASSERT_NE(src, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(p.before, src->nVertices) << what;
    EXPECT_EQ(p.after, t->nVertices) << what;
    if (fit) EXPECT_EQ(p.after, p.before) << what;
    else EXPECT_GT(p.after, p.before) << what;
    CVector mn, mx;
    Box(t, mn, mx);
    EXPECT_NEAR(p.ex, mx.x - mn.x, 1e-4f * (mx.x - mn.x)) << what;
    EXPECT_NEAR(p.ez, mx.z - mn.z, 1e-4f * (mx.z - mn.z)) << what;
    // The source alone does not repeat; the tile does.
    CVector smn, smx;
    Box(src, smn, smx);
    EXPECT_GT(tilecheck::SeamOpenEdges(src, smx.x - smn.x, smx.z - smn.z, 1e-3f), 0) << what;
    if (rimsMeet) {
        EXPECT_EQ(tilecheck::SeamOpenEdges(t, p.ex, p.ez, 1e-3f), 0) << what << (fit ? " --fit" : "");
    } else {
        // Sides of unlike subdivision: without new vertices they cannot meet edge to edge, but every
        // low-side vertex lies on a high-side vertex's place.
        auto onHigh = [&](const CVector& v, float CVector::*across, float high) {
            for (int i = 0; i < t->nVertices; i++) {
                CVector w = t->Vertices[i].Stok;
                if (std::fabs(w.*across - high) > 1e-4f) continue;
                w.*across = v.*across;
                if (vsub(w, v).Norme() < 1e-3f) return true;
            }
            return false;
        };
        for (int i = 0; i < t->nVertices; i++) {
            const CVector& v = t->Vertices[i].Stok;
            if (v.x == mn.x) {
                EXPECT_TRUE(onHigh(v, &CVector::x, mx.x)) << what << " " << v.y << " " << v.z;
            }
            if (v.z == mn.z) {
                EXPECT_TRUE(onHigh(v, &CVector::z, mx.z)) << what << " " << v.x << " " << v.y;
            }
        }
    }
    ReleaseObject(src);
    ReleaseObject(t);
    std::remove(out.c_str());
}

}  // namespace

TEST(CliMeshTile, GridAndPhotographTerrainRepeat)
{
    const std::string grid = tileHere("tile_grid.rec");
    CObject3D* g = tileGrid(32, "GRID");
    ASSERT_TRUE(cli_write_record(g, grid.c_str()));
    ReleaseObject(g);
    tiledRepeats(grid, false, "33 x 33 grid");
    tiledRepeats(grid, true, "33 x 33 grid");

    const char* photo = "/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg";
    ASSERT_EQ(access(photo, R_OK), 0) << "no photograph at " << photo;
    const std::string grey = tileHere("tile_earth.png"), terrain = tileHere("tile_terrain.rec");
    ASSERT_EQ(std::system(("convert '" + std::string(photo) + "' -colorspace gray -resize 256x256! -depth 8 '" + grey +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    std::string o, e;
    ASSERT_EQ(run({"gen", "terrain", grey, terrain}, &o, &e), 0) << e;
    tiledRepeats(terrain, false, "terrain");
    tiledRepeats(terrain, true, "terrain", false);
    for (const std::string& f : {grid, grey, terrain}) std::remove(f.c_str());
}

TEST(CliMeshTile, RefusalsLeaveOutAlone)
{
    // An upper half sphere: the probes near its border miss.
    CObject3D* s = new CObject3D;
    s->Sphere(2.0f, 16);
    for (int i = 0; i < s->nVertices; i++) s->Vertices[i].Stok.y = std::fabs(s->Vertices[i].Stok.y);
    const std::string dome = tileHere("tile_dome.rec"), out = tileHere("tile_kept.rec");
    ASSERT_TRUE(cli_write_record(s, dome.c_str()));
    ReleaseObject(s);
    cli_test::write_text(out.c_str(), "keep");
    std::string o, e;
    EXPECT_EQ(run({"mesh", "tile", dome, out}, &o, &e), 1);
    EXPECT_NE(e.find("Cannot make raccordable other sort of grid mesh."), std::string::npos) << e;
    EXPECT_EQ(o, "");
    EXPECT_EQ(run({"mesh", "tile", tileHere("tile_none.rec"), out}, &o, &e), 1);
    EXPECT_NE(e.find("tile_none.rec"), std::string::npos) << e;
    EXPECT_EQ(cli_test::read_all<char>(out), std::vector<char>({'k', 'e', 'e', 'p'}));
    struct Usage {
        std::vector<std::string> args;
        const char* says;
    } usages[] = {{{"mesh", "tile", dome}, "OUT"},
                  {{"mesh", "tile", dome, out, "--wide"}, "--wide"},
                  {{"mesh", "tile", dome, out, "more"}, "more"}};
    for (const Usage& u : usages) {
        EXPECT_EQ(run(u.args, &o, &e), 2) << u.says;
        EXPECT_NE(e.find(u.says), std::string::npos) << e;
    }
    std::remove(dome.c_str());
    std::remove(out.c_str());
}

// 16016 on a world grid of a scene: the tooltip, one undo step, the saved grid repeats, its strips
// face up as the grid does.
TEST(CliMeshTile, RaccordableThroughMacroRun)
{
    CObject3D* g = tileGrid(12, "GRID");
    const int nv = g->nVertices, nf = g->nFaces;
    Scene.Clean();
    Scene.WorldObjects[0] = g;
    Scene.NbWorldObjects = 1;
    Scene.ViewAngleA = 300;
    Scene.ViewAngleB = -500;
    Scene.ViewDistance = 24;
    const std::string scene = tileHere("tile_scene.zor"), after = tileHere("tile_after.zor"), mac = tileHere("tile.mac"),
                      rec = tileHere("tile_grid_after.rec"), shot = tileHere("tile_shot.png");
    ASSERT_TRUE(Scene.Save(scene.c_str(), false, 0, false, 0));
    Scene.WorldObjects[0] = nullptr;
    Scene.NbWorldObjects = 0;
    ReleaseObject(g);
    cli_test::write_text(mac.c_str(), "@select world 0\n@command 16016\n@shot " + shot + "\n@print\n");
    std::string o, e;
    ASSERT_EQ(run({"macro", "run", scene, mac, after}, &o, &e), 0) << o << e;
    EXPECT_NE(o.find("tooltip: ON EDGES RACCORDABLE"), std::string::npos) << o;
    EXPECT_NE(o.find("undo 1\n"), std::string::npos) << o;
    ASSERT_EQ(run({"scene", "extract", after, "GRID", rec}, &o, &e), 0) << e;
    CObject3D* t = cli_read_record(rec.c_str(), "test");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nFaces, nf + 2 * 12 * 2 + 2);
    EXPECT_EQ(t->nVertices, nv + 3 * (2 * 12 * 2 + 2));
    for (int j = nf; j < t->nFaces; j++) EXPECT_LT(t->Faces[j].Norm.y, 0.0f) << j;
    CVector mn, mx;
    Box(t, mn, mx);
    EXPECT_EQ(tilecheck::SeamOpenEdges(t, mx.x - mn.x, mx.z - mn.z, 1e-3f), 0);
    ReleaseObject(t);
    EXPECT_EQ(access(shot.c_str(), R_OK), 0);
    for (const std::string& f : {scene, after, mac, rec}) std::remove(f.c_str());
}

TEST(CliMeshTile, SteepPhotographTerrainsCloseAndMeet)
{
    // Terrains of three photographs' grey (steep: up to 9 units of height over half a unit): the
    // tile, welded as the commands weld, has no open edge inside its outer rim, and copies shifted
    // by the printed extents meet within that weld's tolerance. (Border edges running up as steeply
    // as an inner edge from their end ran down were taken for seams and left out of the sides: 3,
    // 26 and 3 open edges inside, 12, 122 and 18 on the copies' shared rims; and the extents were
    // printed 3e-4 off.)
    struct Photo {
        const char* path;
        int size;
    } photos[] = {{"/usr/share/assimp/models/IRRMesh/crackedground_1-6.jpg", 256},
                  {"/usr/share/assimp/models/IRRMesh/brownground_1-1.jpg", 300},
                  {"/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg", 512}};
    const std::string grey = tileHere("tile_photo.png"), terrain = tileHere("tile_photo.rec"),
                      out = tileHere("tile_photo_out.rec");
    for (const Photo& ph : photos) {
        SCOPED_TRACE(ph.path);
        ASSERT_EQ(access(ph.path, R_OK), 0) << "no photograph at " << ph.path;
        const std::string size = std::to_string(ph.size);
        ASSERT_EQ(std::system(("convert '" + std::string(ph.path) + "' -colorspace gray -resize " + size + "x" + size +
                               "! -depth 8 '" + grey + "' 2>/dev/null")
                                  .c_str()),
                  0);
        std::string o, e;
        ASSERT_EQ(run({"gen", "terrain", grey, terrain}, &o, &e), 0) << e;
        ASSERT_EQ(run({"mesh", "tile", terrain, out}, &o, &e), 0) << e;
        const TilePrinted p = parseTile(o);
        CObject3D* t = cli_read_record(out.c_str(), "test");
        ASSERT_NE(t, nullptr);
        CVector mn, mx;
        Box(t, mn, mx);
        const float tol = 1e-6f * std::fmax(mx.x - mn.x, std::fmax(mx.y - mn.y, mx.z - mn.z));
        CObject3D* w = cli_welded(t);
        ASSERT_NE(w, nullptr);
        w->SetF012();
        int inside = 0;
        for (int j = 0; j < w->nFaces; j++) {
            const CFace& f = w->Faces[j];
            const int v[3] = {f.v0, f.v1, f.v2}, nb[3] = {f.f01, f.f12, f.f20};
            for (int k = 0; k < 3; k++) {
                if (nb[k] >= 0) continue;
                const CVector a = w->Vertices[v[k]].Stok, b = w->Vertices[v[(k + 1) % 3]].Stok;
                auto on = [&](float pa, float pb, float m) { return std::fabs(pa - m) <= tol && std::fabs(pb - m) <= tol; };
                if (!on(a.x, b.x, mn.x) && !on(a.x, b.x, mx.x) && !on(a.z, b.z, mn.z) && !on(a.z, b.z, mx.z)) inside++;
            }
        }
        EXPECT_EQ(inside, 0);
        EXPECT_EQ(tilecheck::SeamOpenEdges(t, p.ex, p.ez, tol), 0);
        ReleaseObject(w);
        ReleaseObject(t);
    }
    for (const std::string& f : {grey, terrain, out}) std::remove(f.c_str());
}
