// Texture regeneration from a reference object: patches, job slots, point-cloud and projected
// colours, packing and refusals, and real pictures baked onto rebuilt meshes.
#include "pointcloud/colorref.h"

#include "bake_fixtures.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/vecops.h"
#include "modelling/atlastiles.h"
#include "pointcloud/bakeerror.h"
#include "pointcloud/facegroupbake.h"
#include "pointcloud/lightcopies.h"
#include "pointcloud/patchatlas.h"
#include "pointcloud/reduction.h"
#include "pointcloud/retriangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

class ColorRef : public ::testing::Test {
protected:
    void SetUp() override
    {
        CalculateBumpMapColorRef = 0;
        POINTCLOUD_PROJECT_ADDITIONNALS = 0;
        COLREF_NB = -1;
    }
    void TearDown() override
    {
        ReleaseSlots();
        CalculateBumpMapColorRef = 1;
        COLORREF_PATCH_LIMIT = TEXCOO_ROWS;
        ATLAS_LARGEST_SIDE = 16384;
        Scene.NbAddedObjects = 0;
    }
};

// A cube of side 2 at the origin mapped spherically onto the picture's slot.
ObjectPtr TexturedCube(int slot)
{
    ObjectPtr c(new CObject3D());
    c->Cube(2, 2, 2);
    c->CalculateNormals(-1);
    return SphericallyMapped(c.get(), slot);
}

// Corners of the faces (tile row by `row`) whose mapping leaves their tile of texcoo.
int CornersOutsideTheirTiles(const CObject3D* o, int (*row)(const CFace&))
{
    int outside = 0;
    const float slack = 1e-5f;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& F = o->Faces[f];
        const int k = row(F);
        if (k < 0) continue;
        const TexCoo& t = texcoo[k];
        for (const CVertex* v : F.vp)
            if (v->Map.x < t.u - slack || v->Map.x > t.u + t.su + slack || v->Map.y < t.v - slack || v->Map.y > t.v + t.sv + slack)
                outside++;
    }
    return outside;
}

int PatchRow(const CFace& f) { return f.tag > 0 ? f.nL : -1; }
int GroupRow(const CFace& f) { return f.tag > 0 ? f.tag - 1 : -1; }

std::vector<unsigned char> SlotBytes(int s)
{
    const InfoTexture& t = Scene.Textures[s];
    return std::vector<unsigned char>(t.pixels, t.pixels + (size_t)t.width * t.height * 4);
}

}  // namespace

TEST_F(ColorRef, CubeGivesSixPatchesMappedInsideTheirRectangles)
{
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr ref = TexturedCube(slot);
    ObjectPtr cube(new CObject3D());
    cube->Cube(2, 2, 2);
    cube->CalculateNormals(-1);
    ObjectPtr target = WithFarPoint(cube.get(), 6, 0, 0);  // smaller patches
    ASSERT_TRUE(GenerateTextureFromVerticesColorRef(target.get(), ref.get(), 0));
    EXPECT_EQ(COLORREF_PATCHES, 6);
    const int h = target->Faces[0].nT;
    ASSERT_NE(h, slot);
    for (int f = 0; f < target->nFaces; f++) EXPECT_EQ(target->Faces[f].nT, h);
    EXPECT_EQ(CornersOutsideTheirTiles(target.get(), PatchRow), 0);
    EXPECT_EQ(UploadTextureDeferred.load(), h);
    // Each side shows the picture: the error is small against the reference's own colours.
    EXPECT_LT(BakeColourError(target.get(), ref.get(), 2000, 3), 16.0);
}

TEST_F(ColorRef, PatchSizesFollowTheReferenceTexelsAndTheFlag)
{
    // Reference faces naming no slot with pixels give a budget of 0: every patch is one texel, and
    // the faces are not drawn (never read outside the slot table); the flag's budget of 6144
    // gives real rectangles.
    struct Case {
        short texture;
        int flag;
        bool single;
    } cases[] = {{1023, 0, true}, {-5, 0, true}, {447, 0, true}, {1023, 1, false}};
    for (const Case& c : cases) {
        ObjectPtr ref(new CObject3D());
        ref->Cube(2, 2, 2);
        for (int f = 0; f < ref->nFaces; f++) ref->Faces[f].nT = c.texture;
        ObjectPtr cube(new CObject3D());
        cube->Cube(2, 2, 2);
        cube->CalculateNormals(-1);
        ObjectPtr target = WithFarPoint(cube.get(), 60, 0, 0);  // patches of 2 / 60 of the box
        ASSERT_TRUE(GenerateTextureFromVerticesColorRef(target.get(), ref.get(), 0, c.flag)) << c.texture;
        const InfoTexture& a = Scene.Textures[target->Faces[0].nT];
        for (int k = 0; k < 6; k++) {
            const int w = (int)std::lround(texcoo[k].su * a.width), h = (int)std::lround(texcoo[k].sv * a.height);
            if (c.single) {
                EXPECT_EQ(w, 1) << c.texture;
                EXPECT_EQ(h, 1) << c.texture;
            } else {
                EXPECT_GT(w * h, 400);
            }
        }
        ReleaseSlots();
    }
}

TEST_F(ColorRef, AnyNumberOfJobSlotsGivesTheSameBytes)
{
    const int slot = PictureSlot(Picture("wizard:"));
    ObjectPtr sphere(new CObject3D());
    sphere->Sphere(1.0f, cgalmesh::SANITIZED ? 16 : 24);
    ObjectPtr ref = SphericallyMapped(sphere.get(), slot);
    ObjectPtr base = WithFarPoint(sphere.get(), 0, 0, 4);  // smaller patches
    CalculateBumpMapColorRef = 1;  // the depth passes too
    std::vector<unsigned char> first, firstBump;
    std::vector<CVector2> firstMapping;
#if defined(__SANITIZE_THREAD__)
    // Under the thread sanitizer the one slot and eight (fewer than the patches: each slot is
    // handed over again); all at once adds no hand-over and a third of the time.
    const std::vector<int> counts = {1, 8};
#else
    const std::vector<int> counts = {1, 8, 64};
#endif
    for (int slots : counts) {
        COLREF_NB = slots;
        ObjectPtr target(base->Duplicate2());
        target->CalculateNormals(-1);
        ASSERT_TRUE(GenerateTextureFromVerticesColorRef(target.get(), ref.get(), 0, 0));
        const int h = target->Faces[0].nT;
        std::vector<CVector2> mapping;
        for (int v = 0; v < target->nVertices; v++) mapping.push_back(target->Vertices[v].Map);
        const InfoTexture& b = Scene.Bumps[h];
        ASSERT_NE(b.pixels, nullptr);
        std::vector<unsigned char> bump(b.pixels, b.pixels + (size_t)b.width * b.height);
        if (first.empty()) {
            first = SlotBytes(h);
            firstBump = bump;
            firstMapping = mapping;
            EXPECT_GT(COLORREF_PATCHES, 8);
        } else {
            EXPECT_TRUE(SlotBytes(h) == first) << slots << " slots";
            EXPECT_TRUE(bump == firstBump) << slots << " slots";
            ASSERT_EQ(mapping.size(), firstMapping.size());
            for (size_t k = 0; k < mapping.size(); k++) {
                EXPECT_EQ(mapping[k].x, firstMapping[k].x);
                EXPECT_EQ(mapping[k].y, firstMapping[k].y);
            }
        }
        ReleaseSlots();
        ASSERT_EQ(PictureSlot(Picture("wizard:")), slot);
    }
}

TEST_F(ColorRef, BumpMapAndSecondUploadGoWithTheAtlas)
{
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr ref = TexturedCube(slot);
    int made[2];
    for (int run = 0; run < 2; run++) {
        CalculateBumpMapColorRef = run == 0;
        ObjectPtr cube(new CObject3D());
        cube->Cube(2, 2, 2);
        cube->CalculateNormals(-1);
        ObjectPtr target = WithFarPoint(cube.get(), 12, 0, 0);
        ASSERT_TRUE(GenerateTextureFromVerticesColorRef(target.get(), ref.get(), 0));
        made[run] = target->Faces[0].nT;
    }
    // The first run's slot still waits for the main loop: the second takes the second request.
    EXPECT_EQ(UploadTextureDeferred.load(), made[0]);
    EXPECT_EQ(UploadTextureDeferred2.load(), made[1]);
    const InfoTexture& a = Scene.Textures[made[0]];
    const InfoTexture& b = Scene.Bumps[made[0]];
    ASSERT_NE(b.pixels, nullptr);
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    EXPECT_EQ(UploadTextureBumpDeferred.load(), made[0]);
    EXPECT_EQ(Scene.Bumps[made[1]].pixels, nullptr);  // no height map asked
    EXPECT_EQ(UploadTextureBumpDeferred2.load(), -1);
}

TEST_F(ColorRef, PointCloudReferencePaintsItsColours)
{
    // A flat square of target faces over a cloud whose points are red where x < 0, blue beyond.
    ObjectPtr grid(new CObject3D());
    grid->FlatGrid(2, 2, 4);
    grid->CalculateNormals(-1);
    ObjectPtr target = WithFarPoint(grid.get(), 0, 40, 0);  // about 40 texels a unit
    std::vector<float> pts;
    for (int i = 0; i <= 40; i++)
        for (int j = 0; j <= 40; j++) pts.insert(pts.end(), {-1 + i * 0.05f, 0.0f, -1 + j * 0.05f});
    ObjectPtr cloud = CloudObject(pts, {});
    for (int v = 0; v < cloud->nVertices; v++)
        cloud->Vertices[v].Diffuse.Init(cloud->Vertices[v].Stok.x < 0 ? 1.0f : 0.0f, 0, cloud->Vertices[v].Stok.x < 0 ? 0.0f : 1.0f, 1);
    ASSERT_TRUE(GenerateTextureFromVerticesColorRef(target.get(), cloud.get(), 1));
    EXPECT_EQ(cloud->Grid, nullptr);  // the run's grid is gone
    const InfoTexture& a = Scene.Textures[target->Faces[0].nT];
    int red = 0, blue = 0, wrong = 0;
    for (int f = 0; f < target->nFaces; f++) {
        const CFace& F = target->Faces[f];
        const float x = (F.p0->Stok.x + F.p1->Stok.x + F.p2->Stok.x) / 3;
        const float u = (F.p0->Map.x + F.p1->Map.x + F.p2->Map.x) / 3, v = (F.p0->Map.y + F.p1->Map.y + F.p2->Map.y) / 3;
        const unsigned char* t = a.pixels + ((size_t)(v * a.height) * a.width + (size_t)(u * a.width)) * 4;
        if (x < -0.1f) (t[0] > 200 && t[2] < 50 ? red : wrong)++;
        if (x > 0.1f) (t[2] > 200 && t[0] < 50 ? blue : wrong)++;
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(wrong, 0);
}

TEST_F(ColorRef, ProjectionTakesTheColoursOfTheAddedObjects)
{
    // A projector: its eye (vertex 0) at z = 5 and a picture quad at z = 2 facing it, one
    // uniform colour; the target plane faces away from it, as the projecting commands turn it.
    std::vector<unsigned char> orange(16 * 16 * 4);
    for (size_t k = 0; k < orange.size(); k += 4) {
        orange[k] = 250;
        orange[k + 1] = 120;
        orange[k + 2] = 10;
        orange[k + 3] = 255;
    }
    RgbaPicture pic;
    pic.width = pic.height = 16;
    pic.rgba = orange;
    const int slot = PictureSlot(pic);
    ObjectPtr projector(new CObject3D());
    projector->Init(5, 2);
    projector->Vertices[0].Stok.Init(0, 0, 5);
    const float c[4][2] = {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    for (int k = 0; k < 4; k++) {
        projector->Vertices[1 + k].Stok.Init(c[k][0], c[k][1], 2);
        projector->Vertices[1 + k].Map.Init(k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f);
    }
    projector->Faces[0].Init(1, 2, 3);
    projector->Faces[1].Init(1, 3, 4);
    for (int f = 0; f < 2; f++) {
        projector->Faces[f].nT = (short)slot;
        projector->Faces[f].Norm.Init(0, 0, 1);
    }
    projector->SetFaces();
    projector->Calculate();
    for (int f = 0; f < 2; f++) projector->Faces[f].NormCalc.Init(0, 0, 1);
    CObject3D* added[1] = {projector.get()};
    CObject3D** saved = Scene.AddedObjects;
    Scene.AddedObjects = added;
    Scene.NbAddedObjects = 1;
    ObjectPtr target(new CObject3D());
    target->Init(5, 2);
    const float q[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; k++) target->Vertices[k].Stok.Init(q[k][0], q[k][1], 0);
    target->Vertices[4].Stok.Init(100, 0, 0);  // unused: patches of 2 / 100 of the box
    target->Faces[0].Init(0, 1, 2);
    target->Faces[1].Init(0, 2, 3);
    target->SetFaces();
    for (int f = 0; f < 2; f++) target->Faces[f].Norm.Init(0, 0, -1);
    POINTCLOUD_PROJECT_ADDITIONNALS = 5;
    const bool made = GenerateTextureFromVerticesColorRef(target.get(), nullptr, 0);
    Scene.AddedObjects = saved;
    Scene.NbAddedObjects = 0;
    ASSERT_TRUE(made);
    EXPECT_EQ(POINTCLOUD_PROJECT_ADDITIONNALS, 0);  // left at 0 by a run without reference
    const InfoTexture& a = Scene.Textures[target->Faces[0].nT];
    int lit = 0;
    for (int t = 0; t < a.width * a.height; t++) {
        const unsigned char* p = a.pixels + (size_t)t * 4;
        if (p[0] == 250 && p[1] == 120 && p[2] == 10) lit++;
    }
    EXPECT_GT(lit, a.width * a.height / 2);
}

TEST_F(ColorRef, RefusalsTakeNoSlot)
{
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr ref = TexturedCube(slot);
    auto cube = [] {
        ObjectPtr t(new CObject3D());
        t->Cube(2, 2, 2);
        t->CalculateNormals(-1);
        return t;
    };
    auto usedSlots = [] {
        int n = 0;
        for (int s = 0; s < SCENE_TEXTURES; s++) n += Scene.Textures[s].used;
        return n;
    };
    const int before = usedSlots();
    // No face.
    ObjectPtr empty(new CObject3D());
    empty->Init(3, 0);
    EXPECT_FALSE(GenerateTextureFromVerticesColorRef(empty.get(), ref.get(), 0));
    // More patches than the tile table holds.
    COLORREF_PATCH_LIMIT = 5;
    ObjectPtr t1 = cube();
    EXPECT_FALSE(GenerateTextureFromVerticesColorRef(t1.get(), ref.get(), 0));
    COLORREF_PATCH_LIMIT = TEXCOO_ROWS;
    // Patches too small to shrink into the largest side.
    ATLAS_LARGEST_SIDE = 2;
    ObjectPtr t2 = cube();
    EXPECT_FALSE(GenerateTextureFromVerticesColorRef(t2.get(), ref.get(), 0));
    ATLAS_LARGEST_SIDE = 16384;
    EXPECT_EQ(usedSlots(), before);
    EXPECT_EQ(UploadTextureDeferred.load(), -1);
    // Every slot taken.
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = 1;
    ObjectPtr t3 = cube();
    EXPECT_FALSE(GenerateTextureFromVerticesColorRef(t3.get(), ref.get(), 0));
    for (int s = 0; s < SCENE_TEXTURES; s++) Scene.Textures[s].used = s == slot;
    EXPECT_EQ(UploadTextureDeferred.load(), -1);
}

TEST_F(ColorRef, LargeAtlasesShrinkToTheLargestSide)
{
    const int slot = PictureSlot(Picture("logo:"));
    ObjectPtr ref = TexturedCube(slot);
    ObjectPtr target(new CObject3D());
    target->Cube(2, 2, 2);
    target->CalculateNormals(-1);
    ATLAS_LARGEST_SIDE = 300;
    ASSERT_TRUE(GenerateTextureFromVerticesColorRef(target.get(), ref.get(), 0));
    const InfoTexture& a = Scene.Textures[target->Faces[0].nT];
    EXPECT_LE(a.width, 300);
    EXPECT_LE(a.height, 300);
    EXPECT_EQ(CornersOutsideTheirTiles(target.get(), PatchRow), 0);
    EXPECT_LT(BakeColourError(target.get(), ref.get(), 2000, 3), 24.0);
}

// Real pictures on rebuilt meshes: the reference spherically mapped with ImageMagick's wizard and
// logo; the target its re-triangulation or its reduction to 30 % (a test each), baked by patches
// and by face groups at 256. (About a second each on the elephant: a rebuild and two bakes of a
// real scan are what the bounds are about.)
class ColorRefPictures : public ColorRef,
                         public ::testing::WithParamInterface<std::tuple<const char*, const char*, int>> {};

TEST_P(ColorRefPictures, BakesStayCloseToTheReference)
{
    const std::string mesh = std::get<0>(GetParam());
    const char* picture = std::get<1>(GetParam());
    if (cgalmesh::SANITIZED && std::string(picture) == "logo:") GTEST_SKIP() << "one picture under the sanitizers";
#if defined(__SANITIZE_THREAD__)
    // The job slots' hand-over is what the thread sanitizer checks, on the sphere and in
    // AnyNumberOfJobSlotsGivesTheSameBytes; the elephant's bakes take half a minute under it.
    if (mesh == "elephant") GTEST_SKIP() << "the sphere only under the thread sanitizer";
#endif
    ObjectPtr base;
    if (mesh == "sphere") {
        base.reset(new CObject3D());
        base->Sphere(1.0f, 48);
    } else {
        base.reset(cgalmesh::Load(mesh));
        ASSERT_TRUE(base);
    }
    const int kind = std::get<2>(GetParam());
    const int cells = mesh == "sphere" ? 20 : 30;  // front re-triangulations that close these meshes
    {
        const int slot = PictureSlot(Picture(picture));
        ObjectPtr ref = SphericallyMapped(base.get(), slot);
        ObjectPtr target;
        if (kind == 0) {
            target.reset(ReModelizeObjectTriangulateMesh(ref.get(), cells, 0, 0));
            ASSERT_TRUE(GenerateTextureFromVerticesColorRef(target.get(), ref.get(), 0, 0));
        } else {
            target.reset(ReModelizeObjectReduce(ref.get(), 30, 0));  // baked from ref by patches
            EXPECT_LT(target->nFaces, ref->nFaces / 2);
        }
        const std::string what = mesh + " " + picture + (kind ? " reduced" : " re-triangulated");
        const int h = target->Faces[0].nT;
        EXPECT_LE(Scene.Textures[h].width, 16384) << what;
        EXPECT_LE(Scene.Textures[h].height, 16384) << what;
        EXPECT_EQ(CornersOutsideTheirTiles(target.get(), PatchRow), 0) << what;
        EXPECT_LE(BakeColourError(target.get(), ref.get(), 10000, 1), 16.0) << what;
        const int g = GenerateTextureFromVerticesColorRefTotalBake(target.get(), ref.get(), 256);
        ASSERT_GE(g, 0) << what;
        EXPECT_EQ(CornersOutsideTheirTiles(target.get(), GroupRow), 0) << what << " at 256";
        EXPECT_LE(BakeColourError(target.get(), ref.get(), 10000, 1), 16.0) << what << " at 256";
        ReleaseSlots();
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, ColorRefPictures,
                         ::testing::Combine(::testing::Values("sphere", "elephant"), ::testing::Values("wizard:", "logo:"),
                                            ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<ColorRefPictures::ParamType>& p) {
                             std::string picture = std::get<1>(p.param);
                             picture.pop_back();  // the colon
                             return std::string(std::get<0>(p.param)) + "_" + picture + (std::get<2>(p.param) ? "_reduced" : "_retriangulated");
                         });

TEST_F(ColorRef, PackingPlacesEveryPatchApart)
{
    // Sizes the texture packer sets three of aside (its free rectangles fragment): rows take them.
    const int sizes[][2] = {{242, 239}, {271, 194}, {188, 223}, {227, 186}, {191, 233}, {188, 246}, {168, 213},
                            {174, 226}, {184, 235}, {189, 165}, {209, 189}, {164, 241}, {164, 189}, {165, 138},
                            {165, 242}, {165, 242}, {177, 197}, {195, 244}, {168, 241}, {236, 183}, {168, 235},
                            {196, 193}, {175, 178}, {192, 186}, {173, 204}, {191, 207}, {208, 194}, {184, 173},
                            {182, 166}, {180, 167}, {132, 192}, {85, 137}, {19, 10}};
    std::vector<Texs> images;
    for (const auto& s : sizes) {
        Texs t;
        t.width = s[0];
        t.height = s[1];
        images.push_back(t);
    }
    int W = 0, H = 0;
    std::vector<PatchPlace> places;
    ASSERT_TRUE(PackPatches(images, nullptr, false, false, W, H, places));
    ASSERT_EQ(places.size(), images.size());
    std::vector<unsigned char> used((size_t)W * H, 0);
    int overlaps = 0;
    for (size_t k = 0; k < places.size(); k++) {
        const PatchPlace& p = places[k];
        EXPECT_EQ(p.w * p.h, images[k].width * images[k].height);
        ASSERT_LE(p.x + p.w, W);
        ASSERT_LE(p.y + p.h, H);
        for (int y = p.y; y < p.y + p.h; y++)
            for (int x = p.x; x < p.x + p.w; x++) overlaps += used[(size_t)y * W + x]++ != 0;
    }
    EXPECT_EQ(overlaps, 0);
}

// The cells a worker passes over: every face of the compact copy in exactly one cell, its
// sphere inside its cell's sphere (so a cell that cannot reach a patch holds no face that
// could), the faces whose sphere is no number in no cell; on real meshes and on one with a
// vertex that is no number.
TEST(ColorRefCells, EveryFaceSphereIsInsideItsCellSphere)
{
    for (const char* name : {"elephant", "fandisk", "mushroom"})
        for (bool nan : {false, true}) {
            CObject3D* o = cgalmesh::Load(name);
            ASSERT_NE(o, nullptr) << name;
            if (nan) o->Vertices[0].Stok.x = std::nanf("");
            o->SetFaces();
            for (int f = 0; f < o->nFaces; f++) {
                CFace& F = o->Faces[f];
                F.Center = vscale(vadd(vadd(F.p0->Stok, F.p1->Stok), F.p2->Stok), 1.0f / 3.0f);
                F.coef = std::sqrt(std::max({vdist2(F.Center, F.p0->Stok), vdist2(F.Center, F.p1->Stok),
                                             vdist2(F.Center, F.p2->Stok)}));
            }
            ColorRefCells cells;
            ListColorRefCells(o, cells);
            std::vector<int> seen((size_t)o->nFaces, 0);
            int outside = 0;
            for (size_t c = 0; c + 1 < cells.start.size(); c++)
                for (int k = cells.start[c]; k < cells.start[c + 1]; k++) {
                    const CFace& F = o->Faces[cells.faces[(size_t)k]];
                    seen[(size_t)cells.faces[(size_t)k]]++;
                    outside += std::sqrt(vdist2(F.Center, cells.centre[c])) + F.coef > cells.radius[c];
                }
            for (int f : cells.always) seen[(size_t)f] += 100;
            int once = 0, always = 0;
            for (int s : seen) once += s == 1, always += s == 100;
            EXPECT_EQ(outside, 0) << name;
            EXPECT_EQ(once + always, o->nFaces) << name;
            EXPECT_EQ(always > 0, nan) << name;
            EXPECT_GT(cells.start.size(), 8u) << name;
            cgalmesh::Release(o);
        }
}
