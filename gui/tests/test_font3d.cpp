// 3D text: parameters, arc flattening, the contour box test, and the glyph meshes of real DejaVu
// glyphs checked by their properties (closed once welded by position, one orientation, no
// non-number, the volume of the prism over the glyph's rendered area, holes kept open in the caps,
// groups), the bevel rings, advances, strings built whole and a headless shot of 3D text.
#include "cmake/test_paths.h"
#include "gui/font3d.h"

#include "core/matrix.h"
#include "gui/tests/guidraw.h"
#include "image/png.h"
#include "mesh/figure.h"
#include "mesh/object3d.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "render/3d_api_base.h"
#include "render/vertexbuffer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char* DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const bool SANITIZED = KESTOMAR_SANITIZED;

// Every printable ASCII character and a few accented ones of the Latin-1 row.
std::string printable() {
    std::string s;
    for (int c = 33; c < 127; c++) s += (char)c;
    for (int c : {0xC0, 0xC9, 0xD6, 0xE7, 0xE9, 0xF1, 0xF8, 0xDF, 0xA9, 0xAE, 0xB5})
        s += (char)c;
    return s;
}

using Point = std::array<float, 3>;

Point at(const CObject3D* o, int v) {
    const CVector& p = o->Vertices[v].Stok;
    return {p.x, p.y, p.z};
}

bool finite(const CObject3D* o) {
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        for (float x : {v.Stok.x, v.Stok.y, v.Stok.z, v.Norm.x, v.Norm.y, v.Norm.z, v.Map.x, v.Map.y})
            if (!std::isfinite(x)) return false;
    }
    return true;
}

// The glyph's area in em² as FreeType's anti-aliased rasteriser covers it at the meshes' 128-pixel
// em (the same hinted outline).
double renderedArea(FT_Face face, unsigned char c) {
    FT_Load_Char(face, c, FT_LOAD_RENDER);
    const FT_Bitmap& b = face->glyph->bitmap;
    double sum = 0;
    for (unsigned y = 0; y < b.rows; y++)
        for (unsigned x = 0; x < b.width; x++) sum += b.buffer[y * b.pitch + x] / 255.0;
    return sum / (128.0 * 128.0);
}

// Connected pieces and boundary loops of the front cap (faces whose corners all lie at y = d).
struct CapShape {
    int pieces = 0;
    int loops = 0;
};

CapShape frontCap(const CObject3D* o, float d) {
    std::map<Point, int> id;
    auto key = [&](int v) {
        auto it = id.emplace(at(o, v), (int)id.size());
        return it.first->second;
    };
    std::vector<std::array<int, 3>> tris;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        if (o->Vertices[f.v0].Stok.y == d && o->Vertices[f.v1].Stok.y == d && o->Vertices[f.v2].Stok.y == d)
            tris.push_back({key(f.v0), key(f.v1), key(f.v2)});
    }
    std::vector<int> parent(id.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::function<int(int)> root = [&](int x) { return parent[(size_t)x] == x ? x : parent[(size_t)x] = root(parent[(size_t)x]); };
    std::map<std::pair<int, int>, int> count;
    for (auto& t : tris)
        for (int e = 0; e < 3; e++) {
            parent[(size_t)root(t[(size_t)e])] = root(t[(size_t)((e + 1) % 3)]);
            count[{t[(size_t)e], t[(size_t)((e + 1) % 3)]}]++;
        }
    // Boundary: directed edges without their reverse; loops: pieces of the boundary graph.
    std::map<int, int> next;
    for (auto& kv : count)
        if (!count.count({kv.first.second, kv.first.first})) next[kv.first.first] = kv.first.second;
    CapShape r;
    std::set<int> roots;
    for (auto& t : tris) roots.insert(root(t[0]));
    r.pieces = (int)roots.size();
    std::set<int> seen;
    for (auto& kv : next) {
        if (seen.count(kv.first)) continue;
        r.loops++;
        for (int v = kv.first; !seen.count(v) && next.count(v); v = next[v]) seen.insert(v);
    }
    return r;
}

class Font3D : public ::testing::Test {
protected:
    CFont3DManager m;
    void SetUp() override {
        m.init(0);
        ASSERT_TRUE(m.load(DEJAVU));
        m.buffers = 0;
    }
};

}  // namespace

TEST(Font3DParams, TableAndTwoArgumentForms) {
    CFont3DManager m;
    EXPECT_FLOAT_EQ(m.halfDepth, 0.1f);
    EXPECT_EQ(m.textures[3], -1);
    m.setParams(6, 250);
    EXPECT_FLOAT_EQ(m.halfDepth, 0.25f);
    m.setParams(11, 3);
    EXPECT_FLOAT_EQ(m.curveSteps, 3.0f);
    m.setParams(1, 1, 255);
    EXPECT_FLOAT_EQ(m.colours[1].r, 1.0f);
    EXPECT_FLOAT_EQ(m.colours[1].g, 0.0f);
    EXPECT_FLOAT_EQ(m.colours[1].b, 0.0f);
    EXPECT_FLOAT_EQ(m.colours[1].a, 1.0f);
    m.setParams(1, 2);
    EXPECT_EQ(m.textures[1], 0);
    m.setParams(2, 1);
    EXPECT_FLOAT_EQ(m.colours[2].r + m.colours[2].g + m.colours[2].b, 0.0f);
    m.setParams(0, 0, 7);
    EXPECT_EQ(m.values[0], 7);
    m.setParams(3, 5, 9);  // another kind changes nothing
    EXPECT_EQ(m.values[3], 0);
    EXPECT_EQ(m.textures[3], -1);
    struct Case {
        int type, kind;
        float CFont3DManager::*field;
        float expected;
    } cases[] = {{7, 20, &CFont3DManager::bevelSize, 0.02f},
                 {8, 2500, &CFont3DManager::sideRepeat, 2.5f},
                 {10, 700, &CFont3DManager::bevelRatio, 0.7f}};
    for (const Case& c : cases) {
        m.setParams(c.type, c.kind);
        EXPECT_FLOAT_EQ(m.*(c.field), c.expected) << c.type;
    }
    m.setParams(5, 1);
    EXPECT_EQ(m.vertexFormat, 1);
    m.setParams(5, 3);
    EXPECT_EQ(m.vertexFormat, 0);
    m.setParams(9, 1);
    EXPECT_EQ(m.bevelMode, 1);
    // clean resets the slots, not the other parameters.
    m.clean();
    EXPECT_EQ(m.textures[1], -1);
    EXPECT_FLOAT_EQ(m.colours[1].g, 1.0f);
    EXPECT_FLOAT_EQ(m.halfDepth, 0.25f);
    // getVerticalOffsetChar: ascent / 128 minus the bearing in pixels.
    m.ascent = 116;
    m.verticalOffsets[65] = 90;
    EXPECT_FLOAT_EQ(m.getVerticalOffsetChar(65), -89.09375f);
}

TEST(Font3DParams, Bezier3StepsAndBoxes) {
    struct Case {
        float steps;
        std::vector<float> t;
    } cases[] = {{2.0f, {0.0f, 0.5f}}, {2.5f, {0.0f, 0.4f, 0.8f}}, {1.0f, {0.0f}}, {0.5f, {0.0f}}, {NAN, {0.0f}}};
    CVector2 P0, P1, P2;
    P0.Init(0, 0);
    P1.Init(1, 2);
    P2.Init(2, 0);
    for (const Case& c : cases) {
        std::vector<CVertex> V(8);
        CFigure f;
        int n = 0;
        Bezier3(P0, P1, P2, c.steps, &f, V.data(), &n);
        ASSERT_EQ(n, (int)c.t.size()) << c.steps;
        EXPECT_EQ(f.List.count, n);
        for (int k = 0; k < n; k++) {
            const float t = c.t[(size_t)k], s = 1 - t;
            EXPECT_NEAR(V[(size_t)k].Stok.x, 2 * s * t + 2 * t * t, 1e-6) << c.steps;
            EXPECT_NEAR(V[(size_t)k].Stok.z, 4 * s * t, 1e-6) << c.steps;
            EXPECT_EQ(V[(size_t)k].Stok.y, 0.0f);
        }
        f.Free();
    }
    const FONT3D_BOX A{0, 0, 1, 1}, inside{-1, -1, 2, 2}, across{-1.2f, 0, 0.5f, 0.5f};
    EXPECT_TRUE(FONT3D_BOX_Inclusion(A, inside));
    EXPECT_FALSE(FONT3D_BOX_Inclusion(A, across));
    EXPECT_TRUE(FONT3D_BOX_Inclusion_basic(inside, A));
    EXPECT_FALSE(FONT3D_BOX_Inclusion_basic(across, A));
}

class Font3DFaces : public ::testing::TestWithParam<const char*> {};

TEST_P(Font3DFaces, EveryGlyphClosedOrientedWithTheVolumeOfItsArea) {
    if (SANITIZED && std::strcmp(GetParam(), "DejaVuSans.ttf") != 0) GTEST_SKIP() << "one face under the sanitizers";
    const std::string path = std::string("/usr/share/fonts/truetype/dejavu/") + GetParam();
    CFont3DManager m;
    m.init(0);
    ASSERT_TRUE(m.load(path.c_str()));
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face reference;
    ASSERT_EQ(FT_New_Face(lib, path.c_str(), 0, &reference), 0);
    FT_Set_Char_Size(reference, 8192, 0, 0, 0);
    for (int bevel = 0; bevel < 2; bevel++) {
        m.clean();
        m.bevelMode = bevel;
        m.curveSteps = bevel ? 2.0f : 8.0f;  // fine arcs keep the flattened area near the curve's
        for (unsigned char c : printable()) {
            CObject3D* o = m.getChar(c);
            ASSERT_NE(o, nullptr) << c;
            ASSERT_GT(o->nFaces, 0) << c;
            EXPECT_TRUE(finite(o)) << c;
            // Closed, every edge met once each way: one orientation throughout.
            EXPECT_TRUE(cgalmesh::ClosedByPosition(o)) << "glyph " << (int)c << " bevel " << bevel;
            const double v = cgalmesh::Volume(o);
            EXPECT_GT(v, 0.0) << c;
            if (!bevel) {
                // The plain mesh is a prism: its volume is the caps' area times the depth, and the
                // caps cover what the glyph covers (holes open, nothing dropped).
                const double area = renderedArea(reference, c);
                EXPECT_NEAR(v / (2 * m.halfDepth), area, 0.03 * area + 2e-4) << "glyph " << c;
            }
            // The stored advance is the mesh's width and a quarter of the bevel size.
            EXPECT_FLOAT_EQ(m.getHorizontalAdvanceChar(c), o->Bounding(0) + 0.25f * m.bevelSize) << c;
        }
    }
    FT_Done_Face(reference);
    FT_Done_FreeType(lib);
}

INSTANTIATE_TEST_SUITE_P(DejaVu, Font3DFaces,
                         ::testing::Values("DejaVuSans.ttf", "DejaVuSerif.ttf", "DejaVuSans-BoldOblique.ttf",
                                           "DejaVuSansMono.ttf", "DejaVuSerifCondensed-Italic.ttf"));

TEST_F(Font3D, CapsKeepHolesAndGroups) {
    struct Case {
        char c;
        int pieces, loops;
    } cases[] = {{'A', 1, 2}, {'o', 1, 2}, {'8', 1, 3}, {'B', 1, 3}, {'g', 1, 2}, {'i', 2, 2}, {'%', 3, 5}};
    for (int bevel = 0; bevel < 2; bevel++) {
        m.clean();
        m.bevelMode = bevel;
        for (const Case& k : cases) {
            CObject3D* o = m.getChar(k.c);
            ASSERT_NE(o, nullptr);
            const CapShape s = frontCap(o, m.halfDepth);
            EXPECT_EQ(s.pieces, k.pieces) << k.c << " bevel " << bevel;
            EXPECT_EQ(s.loops, k.loops) << k.c << " bevel " << bevel;
        }
    }
}

// DejaVu's "I" is one rectangle: 4 cap vertices and 2 cap triangles a side, rings of 4 + 1
// vertices, 2 side faces an edge between each pair of consecutive rings.
TEST_F(Font3D, RectangleLayoutCounts) {
    struct Case {
        int bevel, vertices, faces;
    } cases[] = {{0, 2 * 4 + 2 * 5, 2 * 2 + 2 * 4}, {1, 2 * 4 + 4 * 5, 2 * 2 + 6 * 4}};
    for (const Case& k : cases) {
        m.clean();
        m.bevelMode = k.bevel;
        CObject3D* o = m.getChar('I');
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->nVertices, k.vertices) << "bevel " << k.bevel;
        EXPECT_EQ(o->nFaces, k.faces) << "bevel " << k.bevel;
        EXPECT_TRUE(cgalmesh::ClosedByPosition(o)) << "bevel " << k.bevel;
    }
}

TEST_F(Font3D, BevelRingsBlankAndMissingFace) {
    m.bevelMode = 1;
    CObject3D* o = m.getChar('H');
    ASSERT_NE(o, nullptr);
    std::set<float> ys;
    for (int i = 0; i < o->nVertices; i++) ys.insert(std::round(o->Vertices[i].Stok.y * 1e5f) / 1e5f);
    EXPECT_EQ(ys, (std::set<float>{-0.1f, 0.08f, 0.1f, 0.12f}));
    // The bevelled rings lie outside the outline: the mesh is wider than the plain one.
    const float bevelled = o->Bounding(0);
    m.clean();
    m.bevelMode = 0;
    const float plain = m.getChar('H')->Bounding(0);
    EXPECT_NEAR(bevelled - plain, m.bevelSize, 1e-4f);
    // A blank has no mesh and an advance; a manager without a face meshes nothing.
    EXPECT_EQ(m.getChar(' '), nullptr);
    EXPECT_GT(m.getHorizontalAdvanceChar(' '), 0.2f);
    // Choosing a font again keeps the one library and drops the glyphs of the previous face.
    FT_LibraryRec_* library = m.library;
    m.init(0);
    EXPECT_EQ(m.library, library);
    ASSERT_NE(m.getChar('H'), nullptr);
    ASSERT_TRUE(m.load("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    EXPECT_EQ(m.glyphs['H'], nullptr);
    CFont3DManager none;
    none.init(0);
    EXPECT_FALSE(none.load("missing.ttf"));
    EXPECT_EQ(none.getChar('A'), nullptr);
}

TEST_F(Font3D, OverlongFlatteningGetsNoMesh) {
    m.curveSteps = 5000;  // 'O' has far more than four arcs
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.getChar('O'), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no mesh"), std::string::npos);
    m.curveSteps = 2;
    EXPECT_NE(m.getChar('O'), nullptr);
}

// A glyph of more contours than a mesh takes gets none; one of as many meshes whole (the fixture,
// made by tests/data/make-contours-font.py: "A" is 33 squares side by side, "B" 32).
TEST(Font3DLimits, ContoursBeyondTheLimitGetNoMesh) {
    CFont3DManager m;
    m.init(0);
    ASSERT_TRUE(m.load((std::string(KESTOMAR_TEST_DATA) + "/contours.ttf").c_str()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.getChar('A'), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("33 contours"), std::string::npos);
    CObject3D* o = m.getChar('B');
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(cgalmesh::ClosedByPosition(o));
    EXPECT_EQ(frontCap(o, m.halfDepth).pieces, FONT3D_MAX_CONTOURS);
}

TEST_F(Font3D, StringsCentredReusedAndBounded) {
    m.genString("A");
    ASSERT_NE(m.stringMesh, nullptr);
    CVector mn = m.stringMesh->Vertices[0].Stok, mx = mn;
    for (int i = 0; i < m.stringMesh->nVertices; i++) {
        const CVector& p = m.stringMesh->Vertices[i].Stok;
        mn = vmake(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx = vmake(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    }
    EXPECT_NEAR(mn.x + mx.x, 0.0f, 1e-5f);
    EXPECT_NEAR(mn.y + mx.y, 0.0f, 1e-5f);
    EXPECT_NEAR(mn.z + mx.z, 0.0f, 1e-5f);
    EXPECT_TRUE(cgalmesh::ClosedByPosition(m.stringMesh));

    CObject3D* a = m.glyphs['A'];
    m.genString("A A");
    EXPECT_EQ(m.glyphs['A'], a);  // reused
    EXPECT_EQ(m.stringMesh->nFaces, 2 * a->nFaces);
    EXPECT_NEAR(m.stringMesh->Bounding(0), a->Bounding(0) + m.getHorizontalAdvanceChar(' ') + m.getHorizontalAdvanceChar('A'), 1e-4f);
    EXPECT_GT(cgalmesh::Volume(m.stringMesh), 0.0);

    // A string beyond the builder stops at the last glyph that fits.
    const int faces = m.getChar('W')->nFaces;
    testing::internal::CaptureStderr();
    m.genString(std::string(50000 / faces + 5, 'W').c_str());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("full"), std::string::npos);
    EXPECT_EQ(m.stringMesh->nFaces, 50000 / faces * faces);
}

class Font3DDraw : public GuiDraw {
protected:
    // With KESTOMAR_FONT3D_SHOT=PREFIX the frames are written as PREFIX<suffix>.png to look at.
    static void save(const std::vector<unsigned char>& px, const char* suffix) {
        const char* prefix = std::getenv("KESTOMAR_FONT3D_SHOT");
        if (!prefix) return;
        std::vector<unsigned char> flipped(px.size());
        const size_t row = (size_t)GLTest::WIDTH * 4;
        for (int y = 0; y < GLTest::HEIGHT; y++)
            std::memcpy(&flipped[(size_t)y * row], &px[(size_t)(GLTest::HEIGHT - 1 - y) * row], row);
        IMAGE_DATAS image = {flipped.data(), GLTest::WIDTH, GLTest::HEIGHT, 1, 0};
        SAVE_PNG((std::string(prefix) + suffix + ".png").c_str(), &image, 0);
    }
};

TEST_F(Font3DDraw, TextShotInPerspective) {
    // Texture 0, which faces without a texture name, is white as the editor makes it.
    std::vector<unsigned char> white(16 * 16 * 4, 255);
    Render.CreateTexture(0, 16, white.data(), 16, 1);
    CFont3DManager m;
    m.init(0);
    m.set(&Render);
    ASSERT_TRUE(m.load(DEJAVU));
    m.bevelMode = 1;
    m.setParams(0, 1, 0x30A0FF);  // front: orange
    m.setParams(1, 1, 0x303030);
    m.setParams(2, 1, 0x204080);
    m.setParams(3, 1, 0xFFFFFF);
    m.setParams(4, 1, 0x2060C0);
    m.genString("Kestomar 3D");
    ASSERT_NE(m.stringBuffers[0], nullptr);
    EXPECT_NE(m.stringBuffers[2], nullptr) << "edge buffer";
    EXPECT_NE(m.stringEffect, nullptr) << "the glyph effect compiles";
    EXPECT_NE(m.edgeEffect, nullptr) << "the edge effect compiles";

    CMatrix view;
    view.Id();
    view.View(vmake(0, 4.0f, 2.0f), vmake(0, -1.0f, -0.5f), 180.0f);
    Render.Focal = 170.0f;
    Render.Near = 0.5f;
    Render.Far = 100.0f;
    Render.LoadViewMatrix(view);
    Render.SetProjection();
    Render.SetParams(6, 0);
    Render.SetParams(4, 1);  // culling on, clockwise faces in front, as the scene draws meshes
    Render.SetParams(4, 5);
    Render.ClearVideoAndZBuffer(0.1f, 0.1f, 0.1f, 1);
    CMatrix world;
    world.Id();
    world.RotationDegre(0, 0, 15);
    Render.LoadWorldMatrix(world);
    Render.SetEffect(nullptr);
    m.drawPrecalc();
    std::vector<unsigned char> px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    save(px, "");
    // Orange front faces cover part of the middle row band; the corners keep the background.
    int orange = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        if (px[i] > 200 && px[i + 1] > 110 && px[i + 1] < 200 && px[i + 2] < 90) orange++;
    EXPECT_GT(orange, 500);
    EXPECT_LT(px[0], 40);

    // Glyph by glyph, with the side faces textured: the textured part goes through the glyph
    // effect; the string is centred on the matrix's origin.
    m.clean();
    m.setParams(0, 1, 0x30A0FF);
    m.setParams(3, 2, 0);
    Render.ClearVideoAndZBuffer(0.1f, 0.1f, 0.1f, 1);
    EXPECT_EQ(m.drawString_c("Ag", world), 2);
    ASSERT_NE(m.glyphBuffers['A'][0], nullptr);
    ASSERT_NE(m.glyphBuffers['A'][1], nullptr) << "textured side faces";
    EXPECT_NE(m.glyphEffect, nullptr);
    px = gltest_read_rgba(0, 0, GLTest::WIDTH, GLTest::HEIGHT);
    save(px, "-glyphs");
    int left = 0, right = 0;
    for (int y = 0; y < GLTest::HEIGHT; y++)
        for (int x = 0; x < GLTest::WIDTH; x++) {
            const unsigned char* p = &px[((size_t)y * GLTest::WIDTH + x) * 4];
            if (p[0] > 200 && p[1] > 110 && p[1] < 200 && p[2] < 90) (x < GLTest::WIDTH / 2 ? left : right)++;
        }
    EXPECT_GT(left, 100);
    EXPECT_GT(right, 100);
    m.clean();
}
