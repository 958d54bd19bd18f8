// Face selection by texture colour: the strict and tolerant colour cells, the neighbours that
// must match too, the orientation limit of about 45.6 degrees, the flood and the whole-object
// test on one thread (1000 faces) and on three (1001 faces and more) giving the same selection.
#include "modelfixtures.h"

#include "modelling/colourselect.h"
#include "scene/zor.h"

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace mfix;

namespace {

constexpr int SLOT = 3;

// Slot SLOT: a 4 x 1 texture of the given colours, one texel each (u = (k + 0.5) / 4 reads k).
struct Palette {
    explicit Palette(const std::vector<Col>& colours)
    {
        Scene.Clean();
        InfoTexture& t = Scene.Textures[SLOT];
        t.width = (int)colours.size();
        t.height = 1;
        t.pixels = static_cast<unsigned char*>(std::malloc(colours.size() * 4));
        for (size_t k = 0; k < colours.size(); k++) {
            t.pixels[k * 4] = (unsigned char)colours[k].r;
            t.pixels[k * 4 + 1] = (unsigned char)colours[k].g;
            t.pixels[k * 4 + 2] = (unsigned char)colours[k].b;
            t.pixels[k * 4 + 3] = 255;
        }
        t.used = 1;
    }
    ~Palette() { Scene.Clean(); }
};

// An n x n grid of unit cells (2 n^2 faces) in y = 0 on SLOT, every vertex reading texel
// colour(cell): the two faces of a cell share four vertices of their own, and the cells are
// neighbours by position.
CObject3D* grid(int n, const std::function<int(int, int)>& colour)
{
    CObject3D* o = new CObject3D;
    o->Init(4 * n * n, 2 * n * n);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            const int c = i * n + j, v = 4 * c;
            const float u = ((float)colour(i, j) + 0.5f) / 4;
            const float p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int k = 0; k < 4; k++) {
                o->Vertices[v + k].Stok = vmake((float)i + p[k][0], 0, (float)j + p[k][1]);
                o->Vertices[v + k].Map.Init(u, 0.5f);
            }
            o->Faces[2 * c].Init(v, v + 2, v + 1);
            o->Faces[2 * c + 1].Init(v, v + 3, v + 2);
        }
    for (int f = 0; f < o->nFaces; f++) {
        o->Faces[f].nT = SLOT;
        o->Faces[f].tag2 = 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    return placed(o);
}

int selected(const CObject3D* o)
{
    int n = 0;
    for (int f = 0; f < o->nFaces; f++) n += o->Faces[f].tag2 != 0;
    return n;
}

}  // namespace

// Red (255, 0, 0) under the selection marks cell (23, 0, 0) only; (250, 5, 5) in cell (22, 0, 0)
// is refused when strict and taken when tolerant (its block reaches (23, 1, 1)); blue never.
TEST(ColourSelect, StrictAndTolerantCells)
{
    struct Case {
        int whole, tolerant, want;
    };
    // 6 x 6 cells: column 0 red, columns 1 to 4 near red, column 5 blue. Selected: cell (0, 0).
    // Each cell's first face touches the next column, its second face the previous one and the
    // next cell of its column. Strict: the red cells' second faces (6) and the selection; the
    // flood cannot leave the selection (its neighbours touch near red). Tolerant: columns 0 to
    // 3 (48 faces) and the second faces of column 4 (6), whose first faces touch blue.
    const Case cases[] = {{1, 0, 7}, {1, 1, 54}, {0, 0, 2}, {0, 1, 54}};
    for (const Case& c : cases) {
        Palette p({{255, 0, 0}, {250, 5, 5}, {0, 0, 255}, {0, 0, 0}});
        CObject3D* o = grid(6, [](int i, int) { return i == 0 ? 0 : i == 5 ? 2 : 1; });
        o->Faces[0].tag2 = o->Faces[1].tag2 = 1;
        SelectColoured(o, c.whole, c.tolerant);
        EXPECT_EQ(selected(o), c.want) << c.whole << " " << c.tolerant;
        release(o);
    }
}

TEST(ColourSelect, NothingSelectedChangesNothing)
{
    Palette p({{255, 0, 0}, {250, 5, 5}, {0, 0, 255}, {0, 0, 0}});
    CObject3D* o = grid(3, [](int, int) { return 0; });
    for (int f = 0; f < o->nFaces; f++) o->Faces[f].tag = 7;
    o->Faces[4].nT = 400;  // a selected face without a usable texture is no reference
    o->Faces[4].tag2 = 1;
    SelectColoured(o, 1, 1);
    EXPECT_EQ(selected(o), 1);
    for (int f = 0; f < o->nFaces; f++) EXPECT_EQ(o->Faces[f].tag, 7);
    release(o);
}

// Separate faces turned by 0, 45 and 46 degrees about x: with the orientation test the mean
// normal of the selection (the flat face) admits 45 and refuses 46 (cos 45.6 = 0.7).
TEST(ColourSelect, OrientationLimit)
{
    Palette p({{255, 0, 0}, {250, 5, 5}, {0, 0, 255}, {0, 0, 0}});
    const float angles[] = {0, 45, 46, 90};
    CObject3D* o = new CObject3D;
    o->Init(12, 4);
    for (int k = 0; k < 4; k++) {
        const float a = angles[k] * 0.017453292f;
        const float x = 3.0f * (float)k;
        o->Vertices[3 * k].Stok = vmake(x, 0, 0);
        o->Vertices[3 * k + 1].Stok = vmake(x + 1, 0, 0);
        o->Vertices[3 * k + 2].Stok = vmake(x, std::sin(a), std::cos(a));
        for (int v = 0; v < 3; v++) o->Vertices[3 * k + v].Map.Init(0.125f, 0.5f);
        o->Faces[k].Init(3 * k, 3 * k + 2, 3 * k + 1);
        o->Faces[k].nT = SLOT;
        o->Faces[k].tag2 = k == 0;
    }
    o->SetFaces();
    o->CalculateNormals(-1);
    placed(o);
    SelectColouredNorm(o, 1, 0);
    EXPECT_EQ(o->Faces[1].tag2, 1);
    EXPECT_EQ(o->Faces[2].tag2, 0);
    EXPECT_EQ(o->Faces[3].tag2, 0);
    SelectColoured(o, 1, 0);
    EXPECT_EQ(selected(o), 4);
    release(o);
}

// Around the thread threshold and on a large grid the whole-object selection is the one the
// per-face test gives on the calling thread.
TEST(ColourSelect, ThreadedAsOneThread)
{
    for (int cells : {500, 501, 20000}) {
        Palette p({{255, 0, 0}, {250, 5, 5}, {0, 0, 255}, {0, 0, 0}});
        const int n = (int)std::ceil(std::sqrt((double)cells));
        CObject3D* o = grid(n, [](int i, int j) { return (i * 7 + j * 3 + 1) % 5 == 0 ? 2 : ((i + j) % 3 == 1 ? 1 : 0); });
        o->nFaces = 2 * cells;  // 1000, 1002 and 40000 faces
        o->Faces[0].tag2 = o->Faces[1].tag2 = 1;
        // The reference: the cube of the selection and the per-face test, on this thread.
        o->SetF012Near();
        COLORDATA cd;
        cd.Mark({255, 0, 0});
        FaceTheSameColorStrict = 0;
        std::vector<int> want;
        for (int f = 0; f < o->nFaces; f++) want.push_back(f < 2 || FaceTheSameColorCD(o, f, &cd, 0, vmake(0, 1, 0)) ? 1 : 0);
        int taken = 0;
        for (int w : want) taken += w;
        EXPECT_GT(taken, o->nFaces / 10) << cells;
        EXPECT_LT(taken, o->nFaces - o->nFaces / 10) << cells;
        SelectColoured(o, 1, 1);
        for (int f = 0; f < o->nFaces; f++) ASSERT_EQ(o->Faces[f].tag2 != 0, want[(size_t)f] != 0) << cells << " " << f;
        o->nFaces = 2 * n * n;
        release(o);
    }
}

TEST(ColourSelect, Confound2Blocks)
{
    COLORDATA cd;
    cd.Mark({255, 0, 0});
    CList<Col> near, far;
    near.Add({250, 5, 5});
    far.Add({240, 5, 5});  // cell 21: its block reaches 22 only
    EXPECT_TRUE(cd.Confound2(near));
    EXPECT_FALSE(cd.Confound2(far));
    EXPECT_FALSE(cd.Marked({250, 5, 5}));
    EXPECT_TRUE(cd.Marked({255, 10, 10}));
}
