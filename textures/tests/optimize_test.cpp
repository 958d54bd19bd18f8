// Island repacking of a mapped object's texture, colour reduction, the tone curve and vertex
// deletion.
#include "textures/optimize.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "fixtures.h"
#include "mesh/tests/cgalmeshes.h"
#include "modelling/seams.h"

#include <set>
#include <string>

namespace {

CVector2 uv(float u, float v)
{
    CVector2 m;
    m.Init(u, v);
    return m;
}

std::vector<std::string>& Infos = InfoCapture::Texts();

// Squares of two triangles, square k at x = 2k with mapping rectangle maps[k] (u0, v0, u1, v1).
ObjectPtr MappedSquares(const std::vector<std::array<float, 4>>& maps, int slot)
{
    ObjectPtr o(new CObject3D());
    const int n = (int)maps.size();
    o->Init(4 * n, 2 * n);
    for (int k = 0; k < n; k++) {
        const auto& m = maps[k];
        const float corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; c++) {
            CVertex& v = o->Vertices[4 * k + c];
            v.Stok.Init(2.0f * k + corner[c][0], corner[c][1], 0);
            v.Map.Init(m[0] + corner[c][0] * (m[2] - m[0]), m[1] + corner[c][1] * (m[3] - m[1]));
            v.tag2 = 0;
        }
        o->Faces[2 * k].Init(4 * k, 4 * k + 1, 4 * k + 2);
        o->Faces[2 * k + 1].Init(4 * k, 4 * k + 2, 4 * k + 3);
        o->Faces[2 * k].nT = o->Faces[2 * k + 1].nT = (short)slot;
    }
    o->SetFaces();
    o->SetMappingFacesFromVertices();
    return o;
}

// A picture whose every texel differs from its neighbours: (x, y, x ^ y).
Picture Coded(int w, int h)
{
    Picture p = Plain(w, h, 0, 0, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned char* t = &p.rgba[4 * ((size_t)y * w + x)];
            t[0] = (unsigned char)x;
            t[1] = (unsigned char)y;
            t[2] = (unsigned char)(x ^ y);
        }
    return p;
}

class Optimize : public ::testing::Test {
protected:
    void SetUp() override
    {
        TabKeys[329] = 0;
    }
    void TearDown() override
    {
        TabKeys[329] = 0;
        EmptySlots();
    }
    InfoCapture infos;
};

TEST(TextureShapes, PolyDegenAreaAndTriMap)
{
    // The two curves of the texture equations keep 0 and 255.
    EXPECT_EQ(poly(-1.42f, -0.031f, 1.451f, 0, 0), 0);
    EXPECT_EQ(poly(-1.42f, -0.031f, 1.451f, 0, 255), 255);
    EXPECT_EQ(poly(0.184f, -0.882f, 0.858f, 0, 255), 255);
    EXPECT_EQ(poly(0, 0, 0, 2.0f, 10), 255);  // clamped
    const struct {
        float a[2], b[2], c[2];
        bool degenerate;
    } cases[] = {{{0, 0}, {1, 0}, {0, 1}, false},     {{0, 0}, {1, 1}, {2, 2}, true},
                 {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}, false},  // every test skipped
                 {{0, 0}, {0, 0}, {1, 1}, true},      {{0, 0}, {1, 0}, {-3, 0}, true}};
    for (const auto& k : cases) {
        CVector2 a = uv(k.a[0], k.a[1]), b = uv(k.b[0], k.b[1]), c = uv(k.c[0], k.c[1]);
        EXPECT_EQ(Degen(a, b, c), k.degenerate) << k.a[0] << " " << k.b[0] << " " << k.c[0];
    }
    CVector2 a = uv(0, 0), b = uv(2, 0), c = uv(0, 3);
    EXPECT_FLOAT_EQ(Area2(a, b, c), 3.0f);
    EXPECT_FLOAT_EQ(Area2(a, c, b), 3.0f);
    // A triangle beyond the unit square reads the wrapped texels; transparent ones are skipped and
    // shifted targets outside the image are dropped.
    Picture src = Coded(16, 16);
    src.rgba[4 * (2 * 16 + 2) + 3] = 0;
    std::vector<char> dst(16 * 16 * 4, 0);
    CVector2 p0 = uv(1.0f, 1.0f), p1 = uv(1.5f, 1.0f), p2 = uv(1.0f, 1.5f);
    TriMap(dst.data(), (char*)src.rgba.data(), 16, 16, p0, p1, p2, 3, 1);
    int copied = 0;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            const unsigned char* d = (const unsigned char*)&dst[4 * (y * 16 + x)];
            if (!d[3]) continue;
            copied++;
            ASSERT_GE(x, 3);
            ASSERT_GE(y, 1);
            EXPECT_EQ(d[0], x - 3);
            EXPECT_EQ(d[1], y - 1);
            EXPECT_LE((x - 3) + (y - 1), 8);  // inside the triangle's half square
        }
    EXPECT_GT(copied, 30);
    EXPECT_EQ(dst[4 * ((2 + 1) * 16 + 2 + 3) + 3], 0);  // the transparent texel stayed behind
}

TEST_F(Optimize, AnIslandAtTheBottomRightStaysAndTheTextureIsCut)
{
    for (int shift : {0, 1}) {
        TabKeys[329] = shift;  // without the margin the island still stays
        SetSlot(2, Coded(64, 64));
        ObjectPtr o = MappedSquares({{0.5f, 0.0f, 1.0f, 0.5f}}, 2);
        OptimizeTexture(o.get());
        EXPECT_TRUE(Infos.empty());
        const InfoTexture& t = Scene.Textures[2];
        ASSERT_EQ(t.width, 64);
        ASSERT_EQ(t.height, 32);
        // The island's texels are where they were; v now spans the cut texture.
        for (int y = 0; y < 32; y++)
            for (int x = 32; x < 64; x++) {
                EXPECT_EQ(t.pixels[4 * (y * 64 + x)], x);
                EXPECT_EQ(t.pixels[4 * (y * 64 + x) + 1], y);
            }
        float top = 0, right = 0;
        for (int v = 0; v < o->nVertices; v++) {
            top = std::max(top, o->Vertices[v].Map.y);
            right = std::max(right, o->Vertices[v].Map.x);
        }
        EXPECT_FLOAT_EQ(top, 1.0f);
        EXPECT_FLOAT_EQ(right, 1.0f);
    }
}

TEST_F(Optimize, RefusalsLeaveTextureAndMappingAlone)
{
    // A whole-square island reaches the top; a degenerate mapping has no island; a face 0
    // without a slot has no texels.
    const struct {
        const char* name;
        std::vector<std::array<float, 4>> maps;
        int slot;
        bool message;
    } cases[] = {{"fills the square", {{0, 0, 1, 1}}, 1, true},
                 {"collinear", {{0.1f, 0.1f, 0.5f, 0.1f}}, 1, false},
                 {"free slot", {{0.5f, 0, 1, 0.5f}}, 7, false}};
    for (const auto& k : cases) {
        Infos.clear();
        SetSlot(1, Coded(32, 32));
        ObjectPtr o = MappedSquares(k.maps, k.slot);
        std::vector<CVector2> maps;
        for (int v = 0; v < o->nVertices; v++) maps.push_back(o->Vertices[v].Map);
        OptimizeTexture(o.get());
        EXPECT_EQ(Infos.size(), k.message ? 1u : 0u) << k.name;
        if (k.message) {
            EXPECT_EQ(Infos[0], "Optimize Texture processing is not Efficient. Try to Invert Vertically.");
        }
        EXPECT_EQ(Scene.Textures[1].height, 32) << k.name;
        EXPECT_EQ(Scene.Textures[1].pixels[4 * (5 * 32 + 7)], 7) << k.name;
        ASSERT_EQ(o->nVertices, (int)maps.size()) << k.name;
        for (int v = 0; v < o->nVertices; v++) {
            EXPECT_EQ(o->Vertices[v].Map.x, maps[v].x) << k.name;
            EXPECT_EQ(o->Vertices[v].Map.y, maps[v].y) << k.name;
        }
    }
}

// The scanned bunny cut into groups and mapped with one checkerboard tile per group: after the
// packing no texel centre lies in two islands, the texture is no taller, and sample points of
// every face read the texel they read before.
TEST_F(Optimize, TheMappedBunnyPacksWithoutOverlapAndKeepsItsLook)
{
    CObject3D* o = cgalmesh::Load("bunny00");
    ASSERT_NE(o, nullptr);
    const int slot = Scene.GetIndexTextureNotUsed();
    ASSERT_GT(MappingCoordsSeams(o, 0.95f, false), 1);
    const InfoTexture& t = Scene.Textures[slot];
    const int W = t.width, H = t.height;
    const std::vector<unsigned char> old(t.pixels, t.pixels + (size_t)W * H * 4);
    const int faces = o->nFaces;
    std::vector<CVector2> before(3 * (size_t)faces);
    for (int f = 0; f < faces; f++) {
        const CFace& face = o->Faces[f];
        before[3 * f] = o->Vertices[face.v0].Map;
        before[3 * f + 1] = o->Vertices[face.v1].Map;
        before[3 * f + 2] = o->Vertices[face.v2].Map;
    }
    OptimizeTexture(o);
    ASSERT_TRUE(Infos.empty()) << Infos[0];
    ASSERT_EQ(o->nFaces, faces);
    EXPECT_EQ(t.width, W);
    EXPECT_LE(t.height, H);
    const int H2 = t.height;
    // Face centres lying inside a face of another island, as island pairs: before the packing a
    // group's mapping may fold onto itself; after it no other pair may appear.
    auto overlapping = [&](auto mapOf) {
        constexpr int G = 128;
        std::vector<std::vector<int>> cells(G * G);
        auto cell = [](float t) { return std::min(G - 1, std::max(0, (int)(t * G))); };
        for (int f = 0; f < faces; f++) {
            if (o->Faces[f].tag <= 0) continue;
            const CVector2* m = mapOf(f);
            const float u0 = std::min({m[0].x, m[1].x, m[2].x}), u1 = std::max({m[0].x, m[1].x, m[2].x});
            const float v0 = std::min({m[0].y, m[1].y, m[2].y}), v1 = std::max({m[0].y, m[1].y, m[2].y});
            for (int y = cell(v0); y <= cell(v1); y++)
                for (int x = cell(u0); x <= cell(u1); x++) cells[y * G + x].push_back(f);
        }
        std::map<std::pair<int, int>, std::set<int>> pairs;  // the centres of each pair
        for (int f = 0; f < faces; f++) {
            const int island = o->Faces[f].tag;
            if (island <= 0) continue;
            const CVector2* m = mapOf(f);
            const float u = (m[0].x + m[1].x + m[2].x) / 3.0f, v = (m[0].y + m[1].y + m[2].y) / 3.0f;
            for (int g : cells[cell(v) * G + cell(u)]) {
                const int other = o->Faces[g].tag;
                if (other == island) continue;
                const CVector2* n = mapOf(g);
                auto side = [&](const CVector2& p, const CVector2& q) {
                    return (q.x - p.x) * (v - p.y) - (q.y - p.y) * (u - p.x);
                };
                const float s0 = side(n[0], n[1]), s1 = side(n[1], n[2]), s2 = side(n[2], n[0]);
                const float e = 1e-7f;  // on an edge is not inside
                if ((s0 > e && s1 > e && s2 > e) || (s0 < -e && s1 < -e && s2 < -e))
                    pairs[{std::min(island, other), std::max(island, other)}].insert(f);
            }
        }
        return pairs;
    };
    const auto sharedBefore = overlapping([&](int f) { return &before[3 * f]; });
    std::vector<CVector2> after(3 * (size_t)faces);
    for (int f = 0; f < faces; f++) {
        const CFace& face = o->Faces[f];
        after[3 * f] = o->Vertices[face.v0].Map;
        after[3 * f + 1] = o->Vertices[face.v1].Map;
        after[3 * f + 2] = o->Vertices[face.v2].Map;
    }
    size_t overlaps = 0;
    for (const auto& p : overlapping([&](int f) { return &after[3 * f]; }))
        if (!sharedBefore.count(p.first)) overlaps += p.second.size();
    // Samples: 16 barycentric points inside each face.
    long samples = 0, exact = 0, near = 0;
    for (int f = 0; f < faces; f++) {
        const CFace& face = o->Faces[f];
        if (face.tag < 0) continue;
        const CVector2 now[3] = {o->Vertices[face.v0].Map, o->Vertices[face.v1].Map, o->Vertices[face.v2].Map};
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                const float a = (i + 0.5f) / 4.0f, b = (1 - a) * (j + 0.5f) / 4.0f, c = 1 - a - b;
                auto at = [&](const CVector2* m, int w, int h) {
                    const float u = a * m[0].x + b * m[1].x + c * m[2].x, v = a * m[0].y + b * m[1].y + c * m[2].y;
                    return std::make_pair(std::min(w - 1, std::max(0, (int)(u * w))),
                                          std::min(h - 1, std::max(0, (int)(v * h))));
                };
                const auto p = at(&before[3 * f], W, H), q = at(now, W, H2);
                const unsigned char* want = &old[4 * ((size_t)p.second * W + p.first)];
                const unsigned char* got = &t.pixels[4 * ((size_t)q.second * W + q.first)];
                samples++;
                if (std::memcmp(want, got, 3) == 0) exact++;
                bool close = false;
                for (int dy = -1; dy <= 1 && !close; dy++)
                    for (int dx = -1; dx <= 1 && !close; dx++) {
                        const int x = p.first + dx, y = p.second + dy;
                        close = x >= 0 && y >= 0 && x < W && y < H && std::memcmp(&old[4 * ((size_t)y * W + x)], got, 3) == 0;
                    }
                near += close;
            }
    }
    // The outline crossing test cannot see an island slip into a part of another island whose
    // mapping folds over itself (its outline crosses itself there): on the bunny a few dozen face
    // centres of one island end in such a fold of the largest one.
    EXPECT_LE(overlaps, (size_t)faces / 1000);
    // The v stretch to the cut height moves a sample by less than a texel, so a sample on a
    // checker edge may read its neighbour: every sample reads its texel or one beside it, bar a
    // few thousandths of a percent where the 10 % grown copies of neighbouring faces meet.
    EXPECT_GE(near, samples - samples / 10000);
    EXPECT_GE(exact, samples * 99 / 100);
    if (const char* dir = std::getenv("KESTOMAR_LOOK")) {  // a copy to look at, on request
        const std::string path = std::string(dir) + "/bunny-packed.pam";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", W, H2);
            std::fwrite(t.pixels, 4, (size_t)W * H2, f);
            std::fclose(f);
        }
    }
    cgalmesh::Release(o);
}

TEST(MinimalColors, BudgetsErrorsAndPlainImages)
{
    for (const char* source : {"rose:", "logo: -resize 25%", "wizard: -resize 25%", "granite:"}) {
        const Picture p = Magick(source);
        ASSERT_GT(p.width, 0);
        double previous = 1e9;
        bool exhausted = false;
        for (int budget : {1, 2, 8, 12}) {
            char* out = MinimalColors((char*)p.rgba.data(), p.width, p.height, budget);
            ASSERT_NE(out, nullptr);
            std::set<unsigned> colours;
            double error = 0;
            const unsigned char* o = (const unsigned char*)out;
            for (size_t i = 0; i < (size_t)p.width * p.height; i++) {
                colours.insert(o[4 * i] | o[4 * i + 1] << 8 | o[4 * i + 2] << 16);
                for (int k = 0; k < 3; k++) error += std::abs((int)o[4 * i + k] - (int)p.rgba[4 * i + k]);
                EXPECT_EQ(o[4 * i + 3], p.rgba[4 * i + 3]);
            }
            error /= (double)p.width * p.height;
            EXPECT_LE((int)colours.size(), budget) << source;
            // Once the palette of similar colours is smaller than the budget nothing is merged.
            if (budget <= 2 || !exhausted) {
                EXPECT_LT(error, previous) << source << " " << budget;
            } else {
                EXPECT_EQ(error, previous) << source << " " << budget;
            }
            exhausted = (int)colours.size() < budget;
            previous = error;
            std::free(out);
        }
    }
    // One colour stays; a transparent image keeps its bytes.
    for (unsigned alpha : {255u, 0u}) {
        const Picture one = Plain(8, 8, 12, 200, 99, alpha);
        char* out = MinimalColors((char*)one.rgba.data(), 8, 8, 1);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::memcmp(out, one.rgba.data(), one.rgba.size()), 0);
        std::free(out);
    }
}

TEST(DeleteVertices, FacesUsingASelectedVertexGo)
{
    ObjectPtr o = MappedSquares({{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}, 0);
    DeleteVerticesSelected(o.get());  // nothing selected
    EXPECT_EQ(o->nFaces, 6);
    EXPECT_EQ(o->nVertices, 12);
    o->Vertices[4].tag2 = 1;  // the second square's corner used by both its faces
    o->Vertices[11].tag2 = 1;  // the third square's corner used by one face
    DeleteVerticesSelected(o.get());
    EXPECT_EQ(o->nFaces, 3);
    EXPECT_EQ(o->nVertices, 7);
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        for (int v : {face.v0, face.v1, face.v2}) {
            ASSERT_LT(v, o->nVertices);
            EXPECT_EQ(o->Vertices[v].tag2, 0);
        }
    }
}

}  // namespace
