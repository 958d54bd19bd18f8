// Re-texturing of reconstructions and the removal of crossing faces.
#include "pointcloud/retexture.h"

#include "image_fixtures.h"
#include "mesh/vecops.h"
#include "remesh_fixtures.h"
#include "scene/textureslots.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Triangles given by their corners, one vertex each corner.
ObjectPtr Soup(const std::vector<std::array<CVector, 3>>& tris)
{
    ObjectPtr o(new CObject3D());
    o->Init(3 * (int)tris.size(), (int)tris.size());
    for (size_t t = 0; t < tris.size(); t++) {
        for (int k = 0; k < 3; k++) {
            o->Vertices[3 * t + k] = CVertex{};
            o->Vertices[3 * t + k].Stok = tris[t][(size_t)k];
        }
        o->Faces[t].Init(3 * (int)t, 3 * (int)t + 1, 3 * (int)t + 2);
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    o->Coo.Init(0, 0, 0);
    o->Rot.Init(0, 0, 0);
    return o;
}

}  // namespace

TEST(SuppressRedondant, CrossingFacesGo)
{
    const std::array<CVector, 3> flat = {vmake(0, 0, 0), vmake(2, 0, 0), vmake(0, 2, 0)};
    const std::array<CVector, 3> higher = {vmake(0, 0, 0.5f), vmake(2, 0, 0.5f), vmake(0, 2, 0.5f)};
    // Upright, its edge from (0.5, 0.5, -1) to (0.5, 0.5, 1) through the flat ones' insides.
    const std::array<CVector, 3> upright = {vmake(0.5f, 0.5f, -1), vmake(0.5f, 0.5f, 1), vmake(0.6f, 0.4f, 1)};
    const std::array<CVector, 3> sharingEdge = {vmake(0, 0, 0), vmake(2, 0, 0), vmake(1, 0, 1)};
    const std::array<CVector, 3> sharingCorner = {vmake(0, 0, 0), vmake(-1, 0, 1), vmake(0, -1, 1)};
    const std::array<CVector, 3> apart = {vmake(5, 5, 5), vmake(6, 5, 5), vmake(5, 6, 5)};
    struct Case {
        const char* what;
        std::vector<std::array<CVector, 3>> faces;
        int kept;
    } cases[] = {
        {"exact duplicates lie in one plane: both kept", {flat, flat}, 2},
        {"a face an earlier one's edge crosses goes", {upright, flat, apart}, 2},
        {"crossed the other way only: kept", {flat, upright, apart}, 3},
        {"every later face crossed by the first: the first alone", {upright, flat, higher}, 1},
        {"faces sharing only an edge or a corner stay", {flat, sharingEdge, sharingCorner}, 3},
    };
    for (const Case& c : cases) {
        ObjectPtr o = Soup(c.faces);
        ObjectPtr r(SuppressRedondant(o.get()));
        EXPECT_EQ(r->nFaces, c.kept) << c.what;
        EXPECT_EQ(o->nFaces, (int)c.faces.size()) << "the input keeps its faces";
    }
    // The earlier face always stays.
    ObjectPtr o = Soup({upright, flat});
    ObjectPtr r(SuppressRedondant(o.get()));
    ASSERT_EQ(r->nFaces, 1);
    EXPECT_FLOAT_EQ(r->Vertices[r->Faces[0].v0].Stok.z, -1.0f) << "the upright face, first in order, stays";
}

TEST(ReTexturing, TheObjectKeepsItsLookThroughTheNewTexture)
{
    // A sphere textured with a picture: its new texture, made from the re-triangulation of its
    // vertices and projected back, shows about the same colours on its faces.
    const RgbaPicture pic = MagickPicture("wizard: -resize 128x128!");
    ASSERT_GT(pic.width, 0);
    const int slot = Scene.GetIndexTextureNotUsed();
    InfoTexture& t = Scene.Textures[slot];
    t.pixels = (unsigned char*)std::malloc(pic.rgba.size());
    std::memcpy(t.pixels, pic.rgba.data(), pic.rgba.size());
    t.width = pic.width;
    t.height = pic.height;
    t.used = 1;
    ObjectPtr sphere(new CObject3D());
    sphere->Sphere(1.0f, 32);
    sphere->SphericalMapping();
    for (int f = 0; f < sphere->nFaces; f++) sphere->Faces[f].nT = (short)slot;
    sphere->Coo.Init(0, 0, 0);
    sphere->Rot.Init(0, 0, 0);
    ReTexturageMappingDelaunay(sphere.get());
    const int made = sphere->Faces[0].nT;
    ASSERT_NE(made, slot) << "a new texture";
    for (int f = 0; f < sphere->nFaces; f++) ASSERT_EQ(sphere->Faces[f].nT, made);
    const InfoTexture& n = Scene.Textures[made];
    ASSERT_TRUE(n.used && n.pixels);
    // Face by face, the new texture at the centroid's mapping against the picture at the
    // sphere's own spherical mapping of that direction.
    int count = 0;
    const double error = SphericalLookError(sphere.get(), n.pixels, n.width, n.height, pic, count);
    ASSERT_GT(count, 0);
    EXPECT_LE(error, 25.0);
    for (int s : {slot, made}) {
        std::free(Scene.Textures[s].pixels);
        Scene.Textures[s].pixels = nullptr;
        Scene.Textures[s].used = 0;
    }
    UploadTextureDeferred.store(-1);
}
