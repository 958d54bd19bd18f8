// Separation of an object's textures into the islands its faces use.
#include "textures/separation.h"

#include "fixtures.h"
#include "scene/textureslots.h"
#include "textures/islands.h"

#include <array>
#include <cmath>

namespace {

// The texture slots are global, so each test starts with them empty and leaves them empty;
// otherwise a slot left over from one test could be taken for a result in the next.
struct Separation : ::testing::Test {
    void SetUp() override { EmptySlots(); }
    void TearDown() override { EmptySlots(); }
};

// Squares of two triangles, one per (u0, v0, u1, v1) window of the mapping, vertices of their
// own, all on texture 0.
ObjectPtr Patches(const std::vector<std::array<float, 4>>& windows)
{
    const int n = (int)windows.size();
    ObjectPtr o(new CObject3D());
    o->Init(4 * n, 2 * n);
    for (int k = 0; k < n; k++) {
        const auto& w = windows[k];
        const float uv[4][2] = {{w[0], w[1]}, {w[2], w[1]}, {w[2], w[3]}, {w[0], w[3]}};
        for (int c = 0; c < 4; c++) {
            // The square of window k is shifted by k in x, so the squares lie apart in space as
            // well as in the mapping.
            o->Vertices[4 * k + c].Stok.Init((float)k + uv[c][0], uv[c][1], 0);
            o->Vertices[4 * k + c].Map.Init(uv[c][0], uv[c][1]);
        }
        // The two triangles share the diagonal from corner 0 to corner 2, while no vertex is
        // shared between squares; that keeps each window an island of its own.
        o->Faces[2 * k].Init(4 * k, 4 * k + 1, 4 * k + 2);
        o->Faces[2 * k + 1].Init(4 * k, 4 * k + 2, 4 * k + 3);
        o->Faces[2 * k].nT = o->Faces[2 * k + 1].nT = 0;
    }
    o->SetFaces();
    return o;
}

// The texels under 16 points of every face, before and after, agree.
void SameTexels(const CObject3D* before, const CObject3D* after)
{
    // Faces are paired by index, so both objects need the same faces in the same order, and the
    // texture the first one uses must still be in its slot.
    int compared = 0;
    for (int f = 0; f < after->nFaces; f++) {
        const InfoTexture& A = Scene.Textures[before->Faces[f].nT];
        const InfoTexture& B = Scene.Textures[after->Faces[f].nT];
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 4; j++) {
                // Barycentric weights: w1 is 0.1, 0.3, 0.5 or 0.7, and w2 takes the same fractions
                // of what is left. For i = j = 3 they are 0.7, 0.21 and 0.09, so all points lie
                // strictly inside the face.
                const float w1 = (0.5f + (float)i) / 5.0f, w2 = (0.5f + (float)j) / 5.0f * (1.0f - w1), w0 = 1 - w1 - w2;
                auto texel = [&](const CObject3D* o, const InfoTexture& t, int& x, int& y) {
                    const CFace& F = o->Faces[f];
                    const CVector2 &a = o->Vertices[F.v0].Map, &b = o->Vertices[F.v1].Map, &c = o->Vertices[F.v2].Map;
                    const float u = (w0 * a.x + w1 * b.x + w2 * c.x) * (float)t.width;
                    const float v = (w0 * a.y + w1 * b.y + w2 * c.y) * (float)t.height;
                    x = (int)u;
                    y = (int)v;
                    // False for a point within 0.01 of a texel border, where float rounding could
                    // pick the neighbouring texel in one of the two textures.
                    return std::fabs(u - std::round(u)) > 0.01f && std::fabs(v - std::round(v)) > 0.01f;
                };
                int x0, y0, x1, y1;
                if (!texel(before, A, x0, y0) || !texel(after, B, x1, y1)) continue;
                ASSERT_EQ(std::memcmp(A.pixels + 4 * ((size_t)y0 * A.width + x0), B.pixels + 4 * ((size_t)y1 * B.width + x1), 4), 0)
                    << "face " << f;
                compared++;
            }
    }
    // More than half of the 16 points per face must have been compared, or skipping points near
    // borders could let the check pass with little tested.
    EXPECT_GT(compared, 8 * after->nFaces);
}

}  // namespace

TEST_F(Separation, TwoCornersOfALargePictureMakeASmallAtlas)
{
    SetSlot(0, Magick("wizard: -resize 1024x1024!"));
    ObjectPtr o = Patches({{0.02f, 0.03f, 0.21f, 0.18f}, {0.74f, 0.77f, 0.97f, 0.96f}});
    // The copy must be taken first, because the separation rewrites the slots and mapping of o
    // itself.
    ObjectPtr before(o->Duplicate2());
    ASSERT_EQ(SeparateTexturesObject(o.get(), 0), 0);
    const int slot = o->Faces[0].nT;
    ASSERT_GT(slot, 0);
    const InfoTexture& t = Scene.Textures[slot];
    // Only the two parts (whole grid cells around them) with their rim.
    EXPECT_LT((double)t.width * t.height, 0.25 * 1024 * 1024);
    ASSERT_EQ(nSeps, 2);
    SameTexels(before.get(), o.get());
    // Texels outside both crops are transparent black.
    size_t opaque = 0;
    for (size_t i = 0; i < (size_t)t.width * t.height; i++) opaque += t.pixels[4 * i + 3] != 0;
    // The window sides, each raised by 0.01, give 0.08 * 1024 * 1024 = 83886 texels; 4096 more
    // allow for the rims.
    EXPECT_LT(opaque, (size_t)(0.2f * 1024 * 0.16f * 1024 + 0.24f * 1024 * 0.2f * 1024) + 4 * 1024);
}

TEST_F(Separation, ManyTexturesAndTheirRefusals)
{
    SetSlot(0, Magick("rose: -resize 256x256!"));
    SetSlot(1, Magick("granite: -resize 256x256!"));
    ObjectPtr o = Patches({{0.1f, 0.1f, 0.4f, 0.4f}, {0.6f, 0.6f, 0.9f, 0.9f}});
    o->Faces[2].nT = o->Faces[3].nT = 1;
    ObjectPtr before(o->Duplicate2());
    // Faces on two different textures are refused with -1 by both single-texture functions; the
    // multi version puts them into one common slot.
    EXPECT_EQ(SeparateTexturesObject(o.get(), 0), -1);
    EXPECT_EQ(SeparateTexturesObjectParts(o.get()), -1);
    ASSERT_EQ(SeparateTexturesObjectMulti(o.get()), 0);
    EXPECT_EQ(o->Faces[0].nT, o->Faces[3].nT);
    SameTexels(before.get(), o.get());
    // One island: no parts.
    ObjectPtr one = Patches({{0.1f, 0.1f, 0.4f, 0.4f}});
    EXPECT_EQ(SeparateTexturesObjectParts(one.get()), -1);
    // A refused call must leave the faces on their old slot.
    EXPECT_EQ(one->Faces[0].nT, 0);
}

TEST_F(Separation, PartsAndHalvesGetTheirOwnTexels)
{
    SetSlot(0, Magick("logo: -resize 512x512!"));
    ObjectPtr o = Patches({{0.05f, 0.05f, 0.3f, 0.3f}, {0.6f, 0.55f, 0.95f, 0.9f}});
    ObjectPtr before(o->Duplicate2());
    ASSERT_EQ(SeparateTexturesObjectParts(o.get()), 0);
    EXPECT_NE(o->Faces[0].nT, o->Faces[2].nT);
    SameTexels(before.get(), o.get());
    // The halves: each queued slot holds its atlas (the reserved slot is filled).
    EmptySlots();
    SetSlot(0, Magick("logo: -resize 512x512!"));
    ObjectPtr h = Patches({{0.05f, 0.05f, 0.3f, 0.3f}, {0.6f, 0.55f, 0.95f, 0.9f}});
    // The first patch now spans x = -1.95 to -1.7 and the second 1.6 to 1.95, so each half gets
    // one patch. Only positions move; the mapping, which SameTexels reads, is unchanged.
    for (int i = 0; i < 4; i++) h->Vertices[i].Stok.x -= 2.0f;  // the first patch left of the origin
    ObjectPtr hb(h->Duplicate2());
    // Both queue variables start at -1, so a value of 1 or more afterwards shows that this call
    // queued a slot; slot 0 holds the source picture.
    UploadTextureDeferred = -1;
    UploadTextureDeferred2 = -1;
    SubdiviseHalfWithObject(h.get(), 0);
    EXPECT_GE(UploadTextureDeferred.load(), 1);
    EXPECT_GE(UploadTextureDeferred2.load(), 1);
    for (int f = 0; f < 4; f++) ASSERT_TRUE(Scene.Textures[h->Faces[f].nT].pixels) << f;
    EXPECT_NE(h->Faces[0].nT, h->Faces[2].nT);
    SameTexels(hb.get(), h.get());
    // Reset so that no queued index remains for slots that TearDown is about to empty.
    UploadTextureDeferred = -1;
    UploadTextureDeferred2 = -1;
}
