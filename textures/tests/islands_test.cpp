// Coverage masks from mapping triangles, islands of the grid over them and crops.
#include "textures/islands.h"

#include "fixtures.h"
#include "image/image.h"

#include <array>
#include <cmath>

namespace {

// A new zeroed w x h mask as the working set.
void NewMask(int w, int h)
{
    // The mask is a malloc-family block held in a global. Freeing null is harmless, so each test
    // that frees the mask must also null the pointer, or this line would free it a second time.
    std::free(SepMask);
    SepMask = (unsigned char*)std::calloc((size_t)w * h, 1);
    SepMaskW = w;
    SepMaskH = h;
}

// Marks a half-open rectangle: x1 and y1 are excluded. Nothing is clipped, so it must fit inside
// the current mask.
void Block(int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) SepMask[(size_t)y * SepMaskW + x] = 0xFF;
}

CVector2 uv(float u, float v)
{
    CVector2 m;
    m.Init(u, v);
    return m;
}

}  // namespace

TEST(Islands, TrianglesFillTheirRows)
{
    NewMask(64, 64);
    CVector2 a = uv(0, 0), b = uv(1, 1), c = uv(0, 1);
    // In a 64 x 64 mask the diagonal crosses row y at x = y, so row 10 holds texels 0 to 9, a
    // count of 10.
    SepTri(a, b, c);
    for (int y = 0; y < 64; y++) {
        int count = 0;
        for (int x = 0; x < 64; x++) {
            const bool set = SepMask[y * 64 + x] != 0;
            count += set;
            // Only the lower-left half, from the left edge, the right edge excluded.
            if (set) { ASSERT_LT(x, std::max(y, 1)) << x << "," << y; }
        }
        // Row 0 only touches the triangle's tip, so its count is left open; the bound above still
        // lets at most texel 0 be set.
        if (y > 0) { EXPECT_EQ(count, y) << y; }
    }
    std::free(SepMask);
    SepMask = nullptr;
}

TEST(Islands, CellsJoinOnlyAcrossEdges)
{
    struct Case {
        const char* name;
        std::vector<std::array<int, 4>> blocks;
        // A single island yields -1, while several yield their number plus one: two islands give
        // 3. The number of rectangles is read from nSeps instead.
        int result, seps;
    } cases[] = {
        {"one island", {{8, 8, 40, 24}}, -1, 1},
        {"two apart", {{0, 0, 8, 8}, {16, 0, 24, 8}}, 3, 2},
        {"corner only", {{0, 0, 8, 8}, {8, 8, 16, 16}}, 3, 2},
        {"an edge joins", {{0, 0, 8, 8}, {8, 0, 16, 8}}, -1, 1},
    };
    for (const Case& c : cases) {
        NewMask(64, 64);
        for (const auto& b : c.blocks) Block(b[0], b[1], b[2], b[3]);
        // The argument is the number of cells per side, so 64 texels over 8 cells makes each cell
        // 8 texels wide.
        EXPECT_EQ(Calc(8), c.result) << c.name;
        EXPECT_EQ(nSeps, c.seps) << c.name;
    }
    // Rectangles on the cell grid: the first case's block spans cells 1 to 4 by 1 to 2.
    NewMask(64, 64);
    Block(8, 8, 40, 24);
    Calc(8);
    EXPECT_EQ(std::vector<int>(Seps[0], Seps[0] + 4), (std::vector<int>{8, 8, 40, 24}));
    std::free(SepMask);
    SepMask = nullptr;
}

TEST(Islands, NothingIsWrittenPastTheTable)
{
    // A checkerboard of one-texel cells: 32,768 islands touching only at corners.
    NewMask(256, 256);
    for (int y = 0; y < 256; y++)
        for (int x = (y & 1); x < 256; x += 2) SepMask[y * 256 + x] = 0xFF;
    // The return value still counts every island (256 rows of 128 texels, plus one), but nSeps
    // stops at the table's capacity. Loops over Seps must therefore be bounded by nSeps.
    EXPECT_EQ(Calc(256), 32769);
    EXPECT_EQ(nSeps, SEPS_MAX);
    std::free(SepMask);
    SepMask = nullptr;
}

TEST(Islands, MaskedCropsKeepARim)
{
    const Picture p = Magick("granite:");
    NewMask(128, 128);
    Block(40, 40, 60, 50);
    Block(100, 100, 110, 110);
    // Cells are 128 / 16 = 8 texels wide. The blocks fall in columns 5 to 7 and 12 to 13, so they
    // stay separate islands.
    ASSERT_EQ(Calc(16), 3);
    ASSERT_EQ(nSeps, 2);
    IMAGE_DATAS plain, masked;
    SepCalcTexturesOnly((char*)p.rgba.data(), 128, 128, 0, &plain);
    SepCalcTexturesOnlyMask((char*)p.rgba.data(), 128, 128, 0, &masked);
    ASSERT_TRUE(plain.data && masked.data);
    ASSERT_EQ(plain.X, masked.X);
    const int x0 = Seps[0][0], y0 = Seps[0][1];
    for (int y = 0; y < masked.Y; y++)
        for (int x = 0; x < masked.X; x++) {
            const int X = x + x0, Y = y + y0;
            // The block covers 40 to 59 by 40 to 49. The rim adds one texel on each side but not
            // diagonally, hence the four excluded corners.
            const bool near = X >= 39 && X <= 60 && Y >= 39 && Y <= 50 && !((X == 39 || X == 60) && (Y == 39 || Y == 50));
            const unsigned char* m = masked.data + 4 * ((size_t)y * masked.X + x);
            EXPECT_EQ(std::memcmp(plain.data + 4 * ((size_t)y * plain.X + x), p.at(X, Y), 4), 0);
            if (near)
                ASSERT_EQ(std::memcmp(m, p.at(X, Y), 4), 0) << X << "," << Y;
            else
                ASSERT_EQ(m[0] + m[1] + m[2] + m[3], 0) << X << "," << Y;
        }
    std::free(plain.data);
    std::free(masked.data);
    std::free(SepMask);
    SepMask = nullptr;
}

TEST(Islands, SelectedFacesMaskAndComparisons)
{
    EmptySlots();
    SetSlot(2, Plain(32, 32, 9, 9, 9));
    ObjectPtr o(new CObject3D());
    o->Init(3, 2);
    o->Vertices[0].Map.Init(0, 0);
    o->Vertices[1].Map.Init(1, 0);
    o->Vertices[2].Map.Init(1, 1);
    o->Faces[0].Init(0, 1, 2);
    o->Faces[1].Init(0, 1, 2);
    o->Faces[0].nT = 2;
    o->Faces[1].nT = 2;
    o->Faces[0].tag2 = 0;
    o->Faces[1].tag2 = 0;
    o->SetFaces();
    // The masks are the caller's: the working mask is left as it was (none here), and the
    // region tests read the mask returned.
    unsigned char* none = MaskSelectedFacesTexture(2, o.get());
    ASSERT_TRUE(none);
    EXPECT_EQ(SepMask, nullptr);
    SepMask = none;
    // The size has to be set along with the pointer, because the globals may still describe an
    // earlier test's mask.
    SepMaskW = SepMaskH = 32;
    EXPECT_FALSE(SepPlain(0, 0, 32, 32));
    std::free(none);
    SepMask = nullptr;
    o->Faces[1].tag2 = 1;
    unsigned char* mask = MaskSelectedFacesTexture(2, o.get());
    SepMask = mask;
    // The triangle covers the half where x exceeds y. This rectangle lies wholly within it and the
    // next wholly outside, both clear of the diagonal.
    EXPECT_TRUE(SepPlain(16, 0, 32, 16));
    EXPECT_FALSE(SepPlain(0, 20, 8, 32));
    // A face whose mapping is not numbers covers nothing.
    o->Vertices[2].Map.x = std::nanf("");
    unsigned char* skipped = MaskSelectedFacesTexture(2, o.get());
    EXPECT_EQ(SepMask, mask);
    // The previous mask stays reachable through its local pointer, so both buffers can be freed
    // below.
    SepMask = skipped;
    EXPECT_FALSE(SepPlain(0, 0, 32, 32));
    std::free(skipped);
    std::free(mask);
    SepMask = nullptr;
    EXPECT_EQ(MaskSelectedFacesTexture(5, o.get()), nullptr);
    EmptySlots();
    unsigned char grey[16], black[16] = {};
    std::memset(grey, 100, sizeof grey);
    // Each buffer is compared with itself as 1 x 4 texels of four bytes, yet the results differ:
    // the value depends on the content, not just on equality.
    EXPECT_EQ(ComparePTex(grey, grey, 1, 4), -5);
    EXPECT_EQ(ComparePTex(black, black, 1, 4), 4);
}
