// The relief mesh of a bump map.
#include "modelfixtures.h"

#include "modelling/bumprelief.h"
#include "scene/zor.h"

using namespace mfix;

TEST(BumpRelief, HeightsFollowTheMapAndBadMapsAreRefused)
{
    std::vector<unsigned char> px(64 * 48);
    // Darkness, 255 minus the pixel, is 4 * c here: it grows from 0 at column 0 to 252 at column
    // 63 and is the same in every row. With 32 vertices across 64 columns, each height averages
    // two columns.
    for (int r = 0; r < 48; r++)
        for (int c = 0; c < 64; c++) px[(size_t)(r * 64 + c)] = (unsigned char)(255 - 4 * c);
    InfoTexture bump;
    bump.pixels = px.data();
    bump.width = 64;
    bump.height = 48;
    for (int threshold : {0, 100, 256}) {
        CObject3D* o = BumpReliefObject(bump, threshold, 7);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->nVertices, 32 * 32);
        EXPECT_EQ(o->nFaces, 2 * 31 * 31);
        valid(o);
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < o->nVertices; i++) {
            lo = std::fmin(lo, o->Vertices[i].Stok.y);
            hi = std::fmax(hi, o->Vertices[i].Stok.y);
        }
        // No 8-bit darkness reaches 256, so nothing rises. At threshold 0 the lightest cell
        // (columns 0 and 1, mean 2) rises too, leaving a span of 248 / 64; at 100 the light cells
        // stay at the base and the span is the full 250 / 64.
        if (threshold >= 256) {
            EXPECT_EQ(hi - lo, 0.0f) << "flat";
        } else {
            // Darkest cell: columns 62, 63 give a mean darkness of 250 -> 250 / 64 higher.
            EXPECT_NEAR(hi - lo, 250.0f / 64 - (threshold > 0 ? 0 : 2.0f / 64), 1e-3f);
        }
        for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].nT, 7);
        // Turned to face up (-y) on the whole.
        double ny = 0;
        for (int j = 0; j < o->nFaces; j++) ny += shapecheck::normalOf(o, o->Faces[j]).y;
        EXPECT_LT(ny, 0);
        release(o);
    }
    // The buffer stays valid, so the refusal comes from the size alone.
    bump.width = 16;
    bump.height = 16;
    EXPECT_EQ(BumpReliefObject(bump, 0, 0), nullptr);
    InfoTexture none;
    EXPECT_EQ(BumpReliefObject(none, 0, 0), nullptr);
    bump.pixels = nullptr;
}

TEST(BumpRelief, AppendedAsCurrentWorldObject)
{
    std::vector<unsigned char> px(32 * 32, 0);
    unsigned char* saved = Scene.Bumps[3].pixels;
    const int w = Scene.Bumps[3].width, h = Scene.Bumps[3].height;
    Scene.Bumps[3].pixels = px.data();
    Scene.Bumps[3].width = Scene.Bumps[3].height = 32;
    // Selects the bump slot to read and becomes the texture number of the new faces.
    TEXTURE_NT = 3;
    Scene.NbWorldObjects = 0;
    Scene.CurrentWorldObject = -1;
    DumpBump3D(0);
    ASSERT_EQ(Scene.NbWorldObjects, 1);
    EXPECT_EQ(Scene.CurrentWorldObject, 0);
    EXPECT_EQ(Scene.SecondSelectedObject, -1);
    EXPECT_EQ(Scene.ViewDistance, 10.0f);
    EXPECT_EQ(Scene.WorldObjects[0]->Faces[0].nT, 3);
    release(Scene.WorldObjects[0]);
    Scene.WorldObjects[0] = nullptr;
    // Only the count says full; the slots hold no objects, so it must return to 0 afterwards.
    Scene.NbWorldObjects = SCENE_OBJECTS;  // a full array: refused, nothing written
    DumpBump3D(0);
    EXPECT_EQ(Scene.NbWorldObjects, SCENE_OBJECTS);
    Scene.NbWorldObjects = 0;
    // px dies with this test, so the global slot must not keep pointing at it.
    Scene.Bumps[3].pixels = saved;
    Scene.Bumps[3].width = w;
    Scene.Bumps[3].height = h;
    TEXTURE_NT = 0;
}
