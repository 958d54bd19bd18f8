#include "modelling/mapping.h"

#include "core/framestate.h"
#include "image/image.h"
#include "image/png.h"
#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "scene/zor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>

namespace {

using fixtures::destroy;
using fixtures::make;

const unsigned char* pixel(const IMAGE_DATAS& im, int x, int y) { return im.data + ((size_t)y * im.X + x) * 4; }

int countFiles(const char* prefix)
{
    int n = 0;
    DIR* d = opendir(".");
    while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, prefix, std::strlen(prefix)) == 0) n++;
    closedir(d);
    return n;
}

}  // namespace

TEST(ButcherMapping, CubeAtlasOfNineCells)
{
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    IMAGE_DATAS im;
    ASSERT_EQ(ButcherAtlas(o, false, &im), 6);
    ASSERT_EQ(im.X, 4096);
    shapecheck::checkValid(o);
    shapecheck::checkClosed(o);
    EXPECT_EQ(o->nVertices, 24);  // four corners per side
    // Six cells of a 3 x 3 grid painted, the last three black and clear.
    const int side = 4096 / 3;
    for (int c = 0; c < 9; c++) {
        const unsigned char* p = pixel(im, (c % 3) * side + side / 2 + 7, (c / 3) * side + side / 2 + 3);
        if (c < 6) {
            EXPECT_EQ(p[3], 255) << c;
            EXPECT_GT(p[0] + p[1] + p[2], 0) << c;
        } else {
            EXPECT_EQ(p[0] + p[1] + p[2] + p[3], 0) << c;
        }
    }
    // Every face's mapping lies in the cell of its patch; the edges are white.
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& f = o->Faces[j];
        EXPECT_NE(f.visited, 0);
        EXPECT_EQ(f.tag3, 1);
        EXPECT_EQ(f.tag2, 0);
        const CVector2* m[3] = {&f.p0->Map, &f.p1->Map, &f.p2->Map};
        // Cell c spans the pixels c * 4096 / 3 to (c + 1) * 4096 / 3 - 1.
        auto cell = [](float w) {
            int px = (int)(w * 4096), c = 0;
            while ((c + 1) * 4096 / 3 <= px) c++;
            return c;
        };
        int col = cell(m[0]->x), row = cell(m[0]->y);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(cell(m[k]->x), col);
            EXPECT_EQ(cell(m[k]->y), row);
        }
        const unsigned char* p = pixel(im, (int)(m[0]->x * 4096), (int)(m[0]->y * 4096));
        EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255) << j;
    }
    delete[] im.data;
    destroy(o);
}

TEST(ButcherMapping, DirectionCodesAndSixCells)
{
    // Normal (0.95, 1, 0) normalised: y wins, being later and within the factor.
    CObject3D* t = make({{0, 0, 0}, {1, -0.95f, 0}, {0, 0, 1}}, {{0, 1, 2}});
    t->CalculateNormals(-1);
    IMAGE_DATAS im;
    ASSERT_EQ(ButcherAtlas(t, false, &im), 1);
    EXPECT_EQ(t->Faces[0].visited, 2);
    // One patch: a 2 x 2 grid, the patch in cell (0, 0).
    for (int i = 0; i < t->nVertices; i++) EXPECT_LT(t->Vertices[i].Map.x, 0.5f);
    delete[] im.data;
    destroy(t);
    // Six cells on a sphere: every cell painted, every vertex inside its direction's cell.
    CObject3D* s = new CObject3D;
    s->Sphere(2, 12);
    s->CalculateNormals(-1);
    ASSERT_GT(ButcherAtlas(s, true, &im), 5);
    ASSERT_EQ(im.X, 3072);
    ASSERT_EQ(im.Y, 2048);
    for (int c = 0; c < 6; c++) EXPECT_EQ(pixel(im, (c % 3) * 1024 + 1, (c / 3) * 1024 + 1)[3], 255);
    shapecheck::checkValid(s);
    shapecheck::checkClosed(s);
    for (int i = 0; i < s->nVertices; i++) {
        EXPECT_GE(s->Vertices[i].Map.x, 0.0f);
        EXPECT_LT(s->Vertices[i].Map.x, 1.0f);
        EXPECT_LT(s->Vertices[i].Map.y, 1.0f);
    }
    delete[] im.data;
    destroy(s);
}

TEST(ButcherMapping, LinesAndSlots)
{
    // A vertical line fills a column from the first end to the row before the second.
    std::string img(8 * 8 * 4, '\0');
    CVector2 a, b;
    a.Init(0.25f, 0.75f);
    b.Init(0.25f, 0.125f);
    butcherline(&img[0], 8, 8, a, b);
    for (int y = 0; y < 8; y++) EXPECT_EQ((unsigned char)img[(y * 8 + 2) * 4], y >= 1 && y < 6 ? 255 : 0) << y;
    // Every slot in use: nothing changes.
    for (int s = 0; s < 448; s++) Scene.Textures[s].used = 1;
    CObject3D* o = fixtures::cube();
    o->CalculateNormals(-1);
    MappingButcher(o);
    EXPECT_EQ(o->nVertices, 8);
    EXPECT_EQ(o->Faces[0].nT, 0);
    for (int s = 0; s < 448; s++) Scene.Textures[s].used = 0;
    destroy(o);
}

TEST(MappingPictures, OneFilePerSlotAlphaKept)
{
    std::strcpy(current_path, ".");
    // Slots 3 and 7: 16 x 16 pixels, alpha 77.
    for (int t : {3, 7}) {
        InfoTexture& s = Scene.Textures[t];
        s.width = s.height = 16;
        s.pixels = static_cast<unsigned char*>(std::malloc(16 * 16 * 4));
        std::memset(s.pixels, 200, 16 * 16 * 4);
        for (int i = 0; i < 256; i++) s.pixels[i * 4 + 3] = 77;
    }
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3, 2}});
    o->Vertices[0].Map.Init(0, 0);
    o->Vertices[1].Map.Init(0.5f, 0);
    o->Vertices[2].Map.Init(0, 0.5f);
    o->Vertices[3].Map.Init(5, 5);  // the second face lies mostly outside
    o->Faces[0].nT = 3;
    o->Faces[1].nT = 7;
    GenereMappingPicture(o);
    EXPECT_EQ(countFiles("mapping_edges_"), 2);
    IMAGE_DATAS im;
    READ_PNG("mapping_edges_3.png", &im, 0);
    ASSERT_EQ(im.X, 16);
    EXPECT_EQ(pixel(im, 3, 0)[0], 0);     // on the edge from (0, 0) to (8, 0)
    EXPECT_EQ(pixel(im, 3, 0)[3], 77);    // alpha kept under the line
    EXPECT_EQ(pixel(im, 12, 12)[0], 200);
    std::free(im.data);
    std::remove("mapping_edges_3.png");
    std::remove("mapping_edges_7.png");
    // A folder name that leaves no room: skipped, nothing written.
    std::memset(current_path, 'a', 1020);
    current_path[1020] = 0;
    GenereMappingPicture(o);
    std::strcpy(current_path, ".");
    EXPECT_EQ(countFiles("mapping_edges_"), 0);
    for (int t : {3, 7}) {
        std::free(Scene.Textures[t].pixels);
        Scene.Textures[t].pixels = nullptr;
        Scene.Textures[t].width = Scene.Textures[t].height = 0;
    }
    destroy(o);
}
