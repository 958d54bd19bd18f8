// Slot operations: seamless borders, the clipboard, compaction, duplicates, unsharing vertices.
#include "textures/slotops.h"

#include "fixtures.h"
#include "mesh/object3d.h"

#include <algorithm>
#include <memory>

namespace {

// Empties the slots on both sides of each test, so a test can rely on every slot it did not fill
// being free. The tests also put objects of their own into the scene tables. Those objects die
// with the test body, so the object counts go back to zero here, even when a fatal assertion cut
// the test short.
struct SlotsReset : ::testing::Test {
    void SetUp() override { EmptySlots(); }
    void TearDown() override
    {
        EmptySlots();
        Scene.NbWorldObjects = Scene.NbAddedObjects = 0;
    }
};

using SlotOps = SlotsReset;

// Address of texel (x, y) in a row-major image of 4 bytes per texel; index 3 of the result is the
// alpha. There is no range check, and the pointer holds only until the slot gets another buffer.
const unsigned char* px(const InfoTexture& t, int x, int y) { return t.pixels + ((size_t)y * t.width + x) * 4; }

}  // namespace

TEST_F(SlotOps, SeamlessBordersMeetAndTheMiddleStays)
{
    // p stays untouched throughout and later serves as the reference for what the slot held before
    // the borders were joined.
    const Picture p = Magick("granite: -resize 512x512!");
    ASSERT_EQ(p.width, 512);
    SetSlot(2, p);
    // A height map too: the grey of the picture.
    InfoTexture& b = Scene.Bumps[2];
    // One byte per texel against the texture's four, so the height map is indexed below without a
    // factor of 4.
    b.pixels = (unsigned char*)std::malloc(512 * 512);
    for (int i = 0; i < 512 * 512; i++) b.pixels[i] = p.rgba[4 * i + 1];
    b.width = b.height = 512;
    b.used = 1;
    RaccordTexture(2);
    const InfoTexture& t = Scene.Textures[2];
    for (int y = 0; y < 512; y++) {
        EXPECT_EQ(std::memcmp(px(t, 0, y), px(t, 511, y), 4), 0) << y;
        EXPECT_EQ(b.pixels[y * 512], b.pixels[y * 512 + 511]) << y;
    }
    // Left and right edges must meet in every row, but top and bottom are compared only from
    // column 93 on, leaving out the columns of the left band.
    for (int x = 93; x < 512; x++) {
        EXPECT_EQ(std::memcmp(px(t, x, 0), px(t, x, 511), 4), 0) << x;
        EXPECT_EQ(b.pixels[x], b.pixels[511 * 512 + x]) << x;
    }
    // Outside both bands of 93 nothing moved; inside them something did.
    int changed = 0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 512; x++) {
            const bool same = std::memcmp(px(t, x, y), p.at(x, y), 4) == 0;
            // The bands lie along the left and top edges only: a texel such as (511, 511) belongs
            // to the untouched part. The seam closes because the left and top texels change to
            // meet the opposite edge.
            if (x >= 93 && y >= 93) {
                ASSERT_TRUE(same) << x << "," << y;
            }
            changed += !same;
        }
    // One band holds 512 * 93 = 47616 texels and both together 86583, so changes confined to a
    // single band would not pass.
    EXPECT_GT(changed, 512 * 93);
}

TEST_F(SlotOps, SmallTexturesWithoutBandsStay)
{
    // 5: bands of 0; 8 and 11: bands of one row, which would divide by zero.
    for (int side : {5, 8, 11}) {
        const Picture p = Magick("rose: -resize " + std::to_string(side) + "x" + std::to_string(side) + "!");
        SetSlot(0, p);
        const unsigned char* before = Scene.Textures[0].pixels;
        RaccordTexture(0);
        EXPECT_NE(Scene.Textures[0].pixels, before) << side;  // a new buffer all the same
        EXPECT_EQ(std::memcmp(Scene.Textures[0].pixels, p.rgba.data(), p.rgba.size()), 0) << side;
    }
    RaccordTexture(7);  // a free slot: nothing
    EXPECT_EQ(Scene.Textures[7].pixels, nullptr);
}

TEST_F(SlotOps, PasteFillsTheFirstFreeSlotOrRefuses)
{
    const Picture rose = Magick("rose:");
    // The clipboard is empty until the first copy of a used slot.
    CopyTexture(5);
    // Every slot is free at this point, so -1 can only come from the empty clipboard; copying the
    // unused slot 5 must not have filled it.
    EXPECT_EQ(PasteTexture(-1), -1);
    EXPECT_EQ(PasteTextureAlpha(0), -1);
    for (int s = 0; s < 3; s++) SetSlot(s, Plain(4, 4, 9, 9, 9));
    SetSlot(10, rose);
    CopyTexture(10);
    // Slots 0 to 2 and 10 are taken, which makes 3 the lowest free one.
    ASSERT_EQ(PasteTexture(-1), 3);
    const InfoTexture& t = Scene.Textures[3];
    ASSERT_EQ(t.width, rose.width);
    EXPECT_EQ(std::memcmp(t.pixels, rose.rgba.data(), rose.rgba.size()), 0);
    EXPECT_EQ(Scene.Bumps[3].used, 0);
    // Into a used slot: its old content and compressed copies go.
    Scene.Textures[1].png = (unsigned char*)std::malloc(8);
    // These bytes are never decoded: the test only needs a non-null pointer that the paste has to
    // clear.
    Scene.Textures[1].pngSize = 8;
    EXPECT_EQ(PasteTexture(1), 1);
    EXPECT_EQ(Scene.Textures[1].png, nullptr);
    EXPECT_EQ(Scene.Textures[1].width, rose.width);
    // A full table has no free slot.
    for (int s = 0; s < SCENE_TEXTURES; s++)
        if (!Scene.Textures[s].used) SetSlot(s, Plain(1, 1, 0, 0, 0));
    // The clipboard still holds the rose, so this refusal is due to the full table alone.
    EXPECT_EQ(PasteTexture(-1), -1);
}

// The grey is (3 r + 6 g + b) / 10 in integers: pure red gives 765 / 10 = 76, pure green 1530 / 10
// = 153.
TEST_F(SlotOps, PasteAlphaTakesTheGreyOfTheScaledClipboard)
{
    struct Case {
        unsigned r, g, b;
        int alpha;
    } cases[] = {{255, 255, 255, 255}, {255, 0, 0, 76}, {0, 255, 0, 153}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SetSlot(0, Plain(512, 512, c.r, c.g, c.b));
        CopyTexture(0);
        // Refilled on each round with alpha 9, a value no case expects, so an alpha left unwritten
        // or kept from the previous round cannot pass.
        SetSlot(1, Plain(256, 256, 1, 2, 3, 9));
        ASSERT_EQ(PasteTextureAlpha(1), 1);
        const InfoTexture& t = Scene.Textures[1];
        EXPECT_EQ(px(t, 100, 17)[3], c.alpha);
        EXPECT_EQ(px(t, 100, 17)[0], 1);  // colour kept
    }
    // The source texel of target (j, i) is (511 j / 256, 511 i / 256).
    const Picture wiz = Magick("wizard: -resize 512x512!");
    SetSlot(0, wiz);
    CopyTexture(0);
    SetSlot(1, Plain(256, 256, 0, 0, 0));
    ASSERT_EQ(PasteTextureAlpha(1), 1);
    for (int i = 0; i < 256; i += 5)
        for (int j = 0; j < 256; j += 3) {
            // The division truncates and nothing is interpolated: column 3 reads source column
            // 1533 / 256 = 5, and the last column, 255, would read 509, not 511.
            const unsigned char* s = wiz.at(511 * j / 256, 511 * i / 256);
            ASSERT_EQ(px(Scene.Textures[1], j, i)[3], (3 * s[0] + 6 * s[1] + s[2]) / 10) << j << "," << i;
        }
    // A slot without pixels (and n < 0, which names none) has nothing to take the alpha.
    EXPECT_EQ(PasteTextureAlpha(40), -1);
    EXPECT_EQ(PasteTextureAlpha(-1), -1);
}

// Used slots 0, 5 and 9 close up in order to 0, 1 and 2, and face numbers follow: 9 becomes 2, 5
// becomes 1. The numbers 500 and -1 must come through unchanged.
TEST_F(SlotOps, CompactionMovesSlotsAndRenumbersFaces)
{
    SetSlot(0, Plain(2, 2, 0, 0, 0));
    SetSlot(5, Plain(2, 2, 5, 5, 5));
    SetSlot(9, Plain(3, 3, 9, 9, 9));
    Scene.Bumps[9].pixels = (unsigned char*)std::calloc(9, 1);
    Scene.Bumps[9].width = Scene.Bumps[9].height = 3;
    Scene.Bumps[9].used = 1;
    ObjectPtr w(new CObject3D()), a(new CObject3D()), lod(new CObject3D());
    const short numbers[] = {9, 500, 5, 0, -1};
    for (CObject3D* o : {w.get(), a.get(), lod.get()}) {
        o->Init(3, 5);
        for (int f = 0; f < 5; f++) {
            o->Faces[f].Init(0, 1, 2);
            o->Faces[f].nT = o->Faces[f].nT2 = numbers[f];
        }
    }
    // The lod object is in neither scene table, so its faces are renumbered only if the pass
    // follows this link.
    a->Lod = lod.get();
    Scene.WorldObjects[0] = w.get();
    Scene.AddedObjects[0] = a.get();
    Scene.NbWorldObjects = Scene.NbAddedObjects = 1;
    ReorderingTextures();
    // The ObjectPtr locals own these objects, so the tables let go of them before the locals are
    // destroyed.
    Scene.WorldObjects[0] = Scene.AddedObjects[0] = nullptr;
    EXPECT_EQ(Scene.Textures[1].pixels[0], 5);
    EXPECT_EQ(Scene.Textures[2].width, 3);
    EXPECT_EQ(Scene.Bumps[2].used, 1);
    EXPECT_EQ(Scene.Textures[9].used, 0);
    EXPECT_EQ(Scene.Textures[9].pixels, nullptr);
    EXPECT_EQ(Scene.Bumps[9].pixels, nullptr);
    const short renumbered[] = {2, 500, 1, 0, -1};
    for (int f = 0; f < 5; f++) {
        EXPECT_EQ(w->Faces[f].nT, renumbered[f]);
        EXPECT_EQ(a->Faces[f].nT, renumbered[f]);
        EXPECT_EQ(a->Faces[f].nT2, renumbered[f]);
        EXPECT_EQ(lod->Faces[f].nT, renumbered[f]);
        EXPECT_EQ(w->Faces[f].nT2, numbers[f]);  // a world object's second number is not a slot
    }
}

TEST_F(SlotOps, DuplicatesGoAndTheirFacesFollow)
{
    const Picture rose = Magick("rose:");
    SetSlot(1, rose);
    SetSlot(4, rose);
    SetSlot(6, rose);
    Picture other = rose;
    // Flips the lowest bit of one byte, the red of texel 25. Such a near copy must count as
    // different and survive the deletion below.
    other.rgba[100] ^= 1;
    SetSlot(7, other);
    SetSlot(8, Magick("rose: -resize 50%"));
    struct Case {
        int a, b;
        // Slot 2 is empty and -1 names no slot: neither equals a filled one, while a slot does
        // equal itself.
        bool same;
    } cases[] = {{1, 4, true}, {1, 7, false}, {1, 8, false}, {1, 2, false}, {1, 1, true}, {-1, 1, false}};
    for (const Case& c : cases) EXPECT_EQ(CmpTex(c.a, c.b), c.same) << c.a << " " << c.b;
    ObjectPtr o(new CObject3D());
    o->Init(3, 3);
    const short numbers[] = {4, 6, 7};
    for (int f = 0; f < 3; f++) {
        o->Faces[f].Init(0, 1, 2);
        o->Faces[f].nT = numbers[f];
    }
    Scene.AddedObjects[0] = o.get();
    Scene.NbAddedObjects = 1;
    // Slot 1 is the copy that stays; faces on 4 and 6 must end up on it.
    DeleteDuplicates(1);
    Scene.AddedObjects[0] = nullptr;
    EXPECT_EQ(Scene.Textures[4].used, 0);
    EXPECT_EQ(Scene.Textures[6].used, 0);
    EXPECT_EQ(Scene.Textures[7].used, 1);
    EXPECT_EQ(o->Faces[0].nT, 1);
    EXPECT_EQ(o->Faces[1].nT, 1);
    EXPECT_EQ(o->Faces[2].nT, 7);
}

TEST(ReMakeVertices, SelectedCornersGetOneVertexPerFace)
{
    ObjectPtr cube(new CObject3D());
    cube->Cube(1, 1, 1);
    cube->SetFaces();
    const int nv = cube->nVertices;
    for (int v = 0; v < nv; v++) cube->Vertices[v].tag2 = 0;
    // With no vertex selected through tag2 there is nothing to split, and the result is null
    // rather than a plain copy.
    EXPECT_EQ(ReMakeVertices(cube.get()), nullptr);
    for (int v = 0; v < nv; v++) {
        int uses = 0;
        for (int f = 0; f < cube->nFaces; f++) {
            const CFace& F = cube->Faces[f];
            uses += (F.v0 == v) + (F.v1 == v) + (F.v2 == v);
        }
        for (int k = 0; k < nv; k++) cube->Vertices[k].tag2 = k == v;
        ObjectPtr r(ReMakeVertices(cube.get()));
        ASSERT_TRUE(r);
        // The selected vertex gives way to one vertex per corner using it: with 5 uses the count
        // grows by 4.
        ASSERT_EQ(r->nVertices, nv - 1 + uses) << v;
        ASSERT_EQ(r->nFaces, cube->nFaces);
        // Every corner sits where it sat; the split vertex's corners are all different.
        std::vector<int> seen;
        for (int f = 0; f < r->nFaces; f++) {
            const int src[3] = {cube->Faces[f].v0, cube->Faces[f].v1, cube->Faces[f].v2};
            const int dst[3] = {r->Faces[f].v0, r->Faces[f].v1, r->Faces[f].v2};
            for (int k = 0; k < 3; k++) {
                const CVector& a = cube->Vertices[src[k]].Stok;
                const CVector& b = r->Vertices[dst[k]].Stok;
                // Exact float equality is intended, as positions are to be carried over, not
                // recomputed.
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z);
                if (src[k] == v) seen.push_back(dst[k]);
            }
        }
        // std::unique only drops adjacent equals, so the sort must come first for it to prove that
        // all indices differ.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ((int)seen.size(), uses);
    }
    EXPECT_EQ(ReMakeVertices(nullptr), nullptr);
}

TEST(ReMakeVertices, ACornerOfThreeFacesGivesTenVerticesForEight)
{
    // Corner (0, 0, 0) is vertex 0; each quad through it is split along the diagonal that
    // avoids it, so three triangles use it.
    ObjectPtr cube(new CObject3D());
    cube->Init(8, 12);
    for (int v = 0; v < 8; v++) {
        // The bits of v are the coordinates: vertex 6 is (0, 1, 1).
        cube->Vertices[v].Stok.Init((float)(v & 1), (float)(v >> 1 & 1), (float)(v >> 2 & 1));
        cube->Vertices[v].tag2 = v == 0;
    }
    const int quads[6][4] = {{0, 2, 6, 4}, {0, 1, 5, 4}, {0, 1, 3, 2}, {1, 3, 7, 5}, {2, 3, 7, 6}, {4, 5, 7, 6}};
    for (int q = 0; q < 6; q++) {
        const int* c = quads[q];
        // The cut runs from c[1] to c[3], so c[0] is in the first triangle only. Quad {0, 2, 6, 4}
        // gives 0 2 4 and 2 6 4. Vertex 0 must therefore stay first in its three quads.
        cube->Faces[2 * q].Init(c[0], c[1], c[3]);
        cube->Faces[2 * q + 1].Init(c[1], c[2], c[3]);
    }
    cube->SetFaces();
    ObjectPtr r(ReMakeVertices(cube.get()));
    ASSERT_TRUE(r);
    // 8 - 1 + 3: vertex 0 is replaced by three, one for each triangle using it.
    EXPECT_EQ(r->nVertices, 10);
}
