// The hover outline, its dashed lines and the circle meshes on a headless 640 x 480 view: the
// lines the device's batch receives and where the orange dashes fall against the silhouette of a
// cube and of a scanned mesh.
#include "editor/hoveroutline.h"

#include "core/framestate.h"
#include "editor/gizmos.h"
#include "editor/globals.h"
#include "editor/overlays.h"
#include "editor/projection.h"
#include "editor/tests/memoryscene.h"
#include "editor/viewframe.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/tests/cgalmeshes.h"
#include "platform/headless/gltest.h"
#include "render/vertexbuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace memoryscene;

constexpr int W = 640, H = 480;

struct HoverOutline : GLTest {
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gltest_window(W, H));
        ASSERT_EQ(Render.InitVideoWindowed(W, H, 0), 1);
        Render.Focal = 768.0f;  // a new scene of an earlier test sets its own from the window width
        Scene.RenderDevice = &Render;
        RENDERX = W;
        RENDERY = H;
        KT = 0;
        KRCT = 2;
    }
    void TearDown() override {
        Clear();
        KT = 0;
        GLTest::TearDown();
    }
    static void begin(int width = W) {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, width, H);
        Look({0, 0, -12}, {0, 0, 0});
        Render.SetViewport(0, 0, width, H);
        Render.UpdateLines();
        Render.Flush();
    }
    // The screen lines queued since the batch was last drawn, in window pixels.
    static std::vector<std::array<float, 4>> lines() {
        const float cx = Render.Viewport.m[3][0], cy = Render.Viewport.m[3][1];
        std::vector<std::array<float, 4>> out;
        for (int v = 0; v + 1 < Render.ScreenLineCount; v += 2) {
            const float* p = Render.ScreenLines.Positions + 3 * v;
            out.push_back({p[0] + cx, p[1] + cy, p[3] + cx, p[4] + cy});
        }
        return out;
    }
    static void end() {
        Render.ScreenLineCount = 0;  // dropped: only counted
        Render.Flush();
        Render.END();
    }
    // One frame cleared to black, draw run, its pixels read back (rows from the top).
    std::vector<unsigned char> frame(const std::function<void()>& draw, const char* name) {
        EXPECT_TRUE(Render.BEGIN());
        Render.SetParams(9, 13);
        Render.SetViewport(0, 0, W, H);
        Render.ClearVideoAndZBuffer(0, 0, 0, 1);
        Render.SetProjection(W, H);
        draw();
        Render.Flush();
        std::vector<unsigned char> p = gltest_read_rgba(0, 0, W, H);
        Render.END();
        std::vector<unsigned char> rows(p.size());
        for (int y = 0; y < H; y++)
            std::copy(&p[4 * (size_t)(H - 1 - y) * W], &p[4 * (size_t)(H - y) * W], &rows[4 * (size_t)y * W]);
        if (const char* folder = std::getenv("KESTOMAR_TEST_SHOTS")) {
            IMAGE_DATAS image = {rows.data(), W, H, 1, 0};
            char path[2048];
            std::snprintf(path, sizeof path, "%s/%s.png", folder, name);
            QUICKSAVE_PNG(path, &image, 0);
        }
        return rows;
    }
};

// Dashes one unit (1/640 of the view's width) long with gaps of one unit, marching with KT.
TEST_F(HoverOutline, DashedLines) {
    const struct {
        const char* name;
        float x1, y1, x2, y2, kt;
        int dashes;       // -1: not checked
        float firstStart;  // x of the first dash's start
    } cases[] = {
        {"wholly left of the view", -50, 10, -1, 300, 0, 0, 0},
        {"wholly above", 10, -5, 300, -1, 0, 0, 0},
        {"wholly right", W + 1.0f, 10, W + 90.0f, 20, 0, 0, 0},
        {"wholly below", 10, H + 2.0f, 300, H + 9.0f, 0, 0, 0},
        {"crossing the view: drawn whole", -100, 100, 100, 100, 0, 100, -100},
        {"KT 0 starts at the first end", 10, 20, 30, 20, 0, 10, 10},
        {"KT 1 shifts by a unit", 10, 20, 30, 20, 1, 10, 11},
        {"shorter than a unit", 10, 20, 10.5f, 20, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        begin();
        KT = c.kt;
        PLine(c.x1, c.y1, c.x2, c.y2, 1, 0.5f, 0);
        const auto got = lines();
        ASSERT_EQ((int)got.size(), c.dashes);
        if (c.dashes > 0) {
            EXPECT_NEAR(got[0][0], c.firstStart, 1e-3f);
            EXPECT_NEAR(got[0][2] - got[0][0], 1.0f, 1e-3f);  // one unit: 640 / 640 pixels
            EXPECT_NEAR(got[1][0] - got[0][0], 2.0f, 1e-3f);
        }
        end();
    }
    KT = 0;
}

// The bands: an edge is rasterised into left and right edges without its end band; bands outside
// 0 to 4095 are skipped.
TEST(HoverBands, Linic) {
    CObject3D o;
    o.Init(4, 0);
    o.Vertices[0].Stok2.Init(100, 10, 1);
    o.Vertices[1].Stok2.Init(200, 14, 1);
    o.Vertices[2].Stok2.Init(50, -3, 1);
    o.Vertices[3].Stok2.Init(60, 5000, 1);
    std::vector<int> left(OUTLINE_BANDS + 8, 10000), right(OUTLINE_BANDS + 8, -1);
    linic(&o, 0, 1, left.data(), right.data());
    for (int r = 10; r < 14; r++) {
        EXPECT_EQ(left[r], 100 + 25 * (r - 10));
        EXPECT_EQ(right[r], 100 + 25 * (r - 10));
    }
    EXPECT_EQ(left[14], 10000);  // the end band
    linic(&o, 2, 3, left.data(), right.data());
    EXPECT_EQ(right[0], 50);  // band 0 reached from -3
    for (int r = OUTLINE_BANDS; r < OUTLINE_BANDS + 8; r++) EXPECT_EQ(left[r], 10000);
    linic(&o, 0, 0, left.data(), right.data());  // no bands crossed
    o.Free();
}

// The outline's gates and bands.
TEST_F(HoverOutline, Gates) {
    const struct {
        const char* name;
        int width;
        CVector at;
        float scale;
        bool drawn;
        float screenY;  // > 0: the object placed at this row of the view
    } cases[] = {
        {"a cube in view", W, {0, 0, 0}, 1, true, 0},
        {"a view under 320 pixels wide", 300, {0, 0, 0}, 1, false, 0},
        {"the camera inside its radius", W, {0, 0, -11.9f}, 1, false, 0},
        {"too large on the screen", W, {0, 0, 0}, 5, false, 0},
        {"all in bands 0 and 1 (rows 0 to 3)", W, {0, 0, 0}, 0.01f, false, 2},
        {"the same across bands 2 to 5", W, {0, 0, 0}, 0.04f, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CVector at = c.at;
        if (c.screenY > 0) at.y = (c.screenY - H / 2.0f) * 12.0f / Render.Focal;
        CObject3D* o = Box(at);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok = vscale(o->Vertices[i].Stok, c.scale);
        o->Radius = o->CalculateRadius();
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Stok2.Init(7, 8, 9);
        begin(c.width);
        RENDERX = c.width;
        DrawCircle(o);
        EXPECT_EQ(!lines().empty(), c.drawn);
        RENDERX = W;
        end();
        // The second positions are borrowed and given back.
        for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].Stok2.x, 7.0f);
        FreeObject(o);
    }
}

// The distance from each orange pixel of the outline to the nearest edge pixel of the object's
// silhouette, as the share of those within 3 pixels, and the count of orange pixels.
struct Fit {
    double within;
    int orange;
};
Fit OutlineFit(const std::vector<unsigned char>& mask, const std::vector<unsigned char>& outline) {
    auto lit = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < W && y < H && mask[4 * ((size_t)y * W + x)] > 128;
    };
    std::vector<std::array<int, 2>> edge;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (lit(x, y) && (!lit(x - 1, y) || !lit(x + 1, y) || !lit(x, y - 1) || !lit(x, y + 1)))
                edge.push_back({x, y});
    int orange = 0, near = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const unsigned char* p = &outline[4 * ((size_t)y * W + x)];
            if (!(p[0] > 200 && p[1] > 90 && p[1] < 160 && p[2] < 40)) continue;
            orange++;
            bool close = false;
            for (const auto& e : edge)
                if (std::abs(e[0] - x) <= 3 && std::abs(e[1] - y) <= 3) {
                    close = true;
                    break;
                }
            near += close;
        }
    return {orange ? (double)near / orange : 0.0, orange};
}

void FlatMask(CObject3D* o) {
    Render.SetParams(1, 0);
    Render.SetParams(4, 0);
    Render.SetParams(6, 0);
    Render.LoadWorldMatrixId();
    o->Calculate();
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        Render.Tri_Flat(o->Vertices[f.v0].Calc, o->Vertices[f.v1].Calc, o->Vertices[f.v2].Calc, 1, 1, 1);
    }
}

TEST_F(HoverOutline, DashesLieOnTheSilhouette) {
    struct Case {
        const char* name;
        CObject3D* object;
        double within;
    };
    CObject3D* cube = Box({0.5f, 0.3f, 0});
    cube->Rot = vmake(25, 35, 0);
    CObject3D* scan = cgalmesh::Load("elephant");
    ASSERT_NE(scan, nullptr);
    // The scan two units across, turned to show its profile.
    CVector lo = scan->Vertices[0].Stok, hi = lo;
    for (int i = 0; i < scan->nVertices; i++) {
        const CVector& p = scan->Vertices[i].Stok;
        lo = vmake(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = vmake(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    const float size = std::max(hi.x - lo.x, std::max(hi.y - lo.y, hi.z - lo.z));
    for (int i = 0; i < scan->nVertices; i++)
        scan->Vertices[i].Stok = vscale(vsub(scan->Vertices[i].Stok, vscale(vadd(lo, hi), 0.5f)), 3.0f / size);
    scan->Coo = vmake(0, 0, 0);
    scan->Rot = vmake(180, 60, 0);
    scan->Radius = -1;
    // The scan's outer profile: where a band's extent jumps (the trunk, the ears) the joining line
    // crosses open ground.
    const Case cases[] = {{"cube", cube, 0.99}, {"elephant scan", scan, 0.9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mask = frame([&] {
            Look({0, 0, -12}, {0, 0, 0});
            FlatMask(c.object);
        }, (std::string(c.name) + "-mask").c_str());
        const auto drawn = frame([&] {
            Look({0, 0, -12}, {0, 0, 0});
            FlatMask(c.object);
            DrawCircle(c.object);
        }, (std::string(c.name) + "-outline").c_str());
        const Fit fit = OutlineFit(mask, drawn);
        EXPECT_GT(fit.orange, 200);
        EXPECT_GE(fit.within, c.within) << fit.orange;
    }
    FreeObject(cube);
    cgalmesh::Release(scan);
}

// The disc and the ring: their vertices and faces.
TEST_F(HoverOutline, CircleMeshes) {
    GenereCercles();
    ASSERT_NE(Cercle1, nullptr);
    ASSERT_NE(Cercle2, nullptr);
    EXPECT_EQ(Cercle1->nVertices, 33);
    EXPECT_EQ(Cercle1->nIndices, 96);
    EXPECT_EQ(Cercle2->nVertices, 64);
    EXPECT_EQ(Cercle2->nIndices, 192);
    const float* p = Cercle1->Positions;
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_FLOAT_EQ(p[3], 1.0f);               // vertex 1 on +x
    EXPECT_NEAR(p[9 * 3 + 1], 1.0f, 1e-6f);    // vertex 9 a quarter turn on
    EXPECT_EQ(Cercle1->Colors[3], 1.0f);       // the centre opaque
    EXPECT_EQ(Cercle1->Colors[4 + 3], 0.0f);   // the rim transparent
    const uint32_t* i1 = Cercle1->Indices;
    EXPECT_EQ(i1[0], 0u);
    EXPECT_EQ(i1[1], 2u);
    EXPECT_EQ(i1[2], 1u);
    EXPECT_EQ(i1[93], 0u);
    EXPECT_EQ(i1[94], 1u);
    EXPECT_EQ(i1[95], 32u);
    const uint32_t* i2 = Cercle2->Indices;
    const uint32_t last[6] = {31, 0, 32, 31, 32, 63};
    for (int k = 0; k < 6; k++) EXPECT_EQ(i2[186 + k], last[k]) << k;
    EXPECT_FLOAT_EQ(Cercle2->Positions[32 * 3], 2.0f);
    EXPECT_EQ(Cercle2->Colors[32 * 4 + 3], 0.0f);
}

}  // namespace
