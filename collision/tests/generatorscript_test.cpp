#include "cmake/test_paths.h"
#include "collision/bspvolumic.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// Runs the script on a fresh builder and leaves what it appended there.
struct ScriptRun {
    CGenerator gen{20000, 20000};
    explicit ScriptRun(std::string text, CObject3D* a = nullptr, CObject3D* b = nullptr)
    {
        gen.ReadScript(&text[0], a, b);
    }
};

// An object of three vertices (one face) at the given heights.
CObject3D* heights(float y0, float y1, float y2)
{
    CObject3D* o = new CObject3D;
    o->Init(3, 1);
    const float y[3] = {y0, y1, y2};
    for (int i = 0; i < 3; i++) {
        o->Vertices[i].Stok = V((float)i, y[i], 0);
        o->Vertices[i].Norm = V(0, 0, 1);
        o->Vertices[i].Diffuse.Init(1, 1, 1, 1);
    }
    o->Faces[0].Init(0, 1, 2);
    o->Faces[0].Norm = V(0, 0, 1);
    o->SetFaces();
    return o;
}

void release(CObject3D* o)
{
    o->Free();
    delete o;
}

TEST(GeneratorScript, RegistersAndEnd)
{
    EXPECT_EQ(ScriptRun("A0 MOV 2\nA1 MUL A0 3\nEND\n").gen.nVertices, 0);
    EXPECT_EQ(ScriptRun("END\nOBJ1 CUBE 1 1 1\nRES DUPLICATE OBJ1\n").gen.nVertices, 0);

    // Registers through DIFFUSE: A1 = 2 x 3 = 6 is the top of the gradient, so a vertex at 4 is
    // half way from A0 = 2.
    CObject3D* o = heights(2, 4, 6);
    ScriptRun r("RGB0 1 0 0\nRGB1 0 0 1\nA0 MOV 2\nA1 MUL A0 3\nOBJ1 DIFFUSE Y A0 A1 RGB0 RGB1\nRES DUPLICATE OBJ1\nEND", o);
    ASSERT_EQ(r.gen.nVertices, 3);
    EXPECT_FLOAT_EQ(r.gen.Vertices[1].Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(r.gen.Vertices[1].Diffuse.b, 0.5f);
    EXPECT_EQ(o->Vertices[1].Diffuse.r, 1.0f);  // the argument itself is never changed

    // RADIUS of an empty slot before any RADIUS: the last radius, 1.
    ScriptRun q("RGB0 1 0 0\nRGB1 0 0 1\nA0 RADIUS OBJ2\nA1 MUL A0 11\nOBJ1 DIFFUSE Y A0 A1 RGB0 RGB1\nRES DUPLICATE OBJ1\nEND",
          o);
    ASSERT_EQ(q.gen.nVertices, 3);
    EXPECT_NEAR(q.gen.Vertices[2].Diffuse.r, 1.0f - 0.5f, 1e-6f);  // 6 is half way from 1 to 11
    release(o);
}

TEST(GeneratorScript, DoubledCubeAndColours)
{
    ScriptRun r("OBJ1 CUBE 2 2 2\nOBJ1 POS 5 0 0\nRES ADD OBJ1 OBJ1\nEND");
    EXPECT_EQ(r.gen.nVertices, 48);
    EXPECT_EQ(r.gen.nFaces, 24);
    for (int i = 0; i < r.gen.nVertices; i++) EXPECT_NEAR(std::fabs(r.gen.Vertices[i].Stok.x - 5), 1.0f, 1e-5f);

    CObject3D* o = heights(5, -3, 12);
    ScriptRun d("RGB0 1 0 0\nRGB1 0 0 1\nOBJ1 DIFFUSE Y 0 10 RGB0 RGB1\nRES DUPLICATE OBJ1\nEND", o);
    ASSERT_EQ(d.gen.nVertices, 3);
    const float expect[3][4] = {{0.5f, 0, 0.5f, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(d.gen.Vertices[i].Diffuse[k], expect[i][k]) << i << " " << k;
    // Only the coloured copy: nothing appended.
    EXPECT_EQ(ScriptRun("RGB0 1 0 0\nRGB1 0 0 1\nOBJ1 DIFFUSE Y 0 10 RGB0 RGB1\nEND", o).gen.nVertices, 0);
    // lo = hi: a vertex exactly there takes the first colour, never NaN.
    ScriptRun e("RGB0 1 0 0\nRGB1 0 0 1\nOBJ1 DIFFUSE Y 5 5 RGB0 RGB1\nRES DUPLICATE OBJ1\nEND", o);
    EXPECT_EQ(e.gen.Vertices[0].Diffuse.r, 1.0f);
    release(o);
}

TEST(GeneratorScript, TagsBooleansAndBadText)
{
    CObject3D* o = new CObject3D;
    o->Cube2(2, 2, 2);
    for (int i = 0; i < o->nFaces; i++) {
        o->Faces[i].nT = (short)(i % 2 ? 3 : 4);
        o->Faces[i].tag = 9;
    }
    ScriptRun t("OBJ1 TAG_NT 3\nRES DUPLICATE OBJ1\nEND", o);
    ASSERT_EQ(t.gen.nFaces, 12);
    for (int i = 0; i < 12; i++) EXPECT_EQ(t.gen.Faces[i].tag, t.gen.Faces[i].nT == 3 ? 0 : 9);

    // BOOLEEN with an empty operand, or one slot twice: nothing changes.
    EXPECT_EQ(ScriptRun("RES BOOLEEN OBJ1 OBJ2\nRES DUPLICATE OBJ1\nEND", o).gen.nFaces, 12);
    EXPECT_EQ(ScriptRun("RES BOOLEEN OBJ1 OBJ1\nRES DUPLICATE OBJ1\nEND", o).gen.nFaces, 12);
    // Two overlapping cubes: each keeps its part outside the other.
    ScriptRun b("OBJ1 CUBE 2 2 2\nOBJ2 CUBE 2 2 2\nOBJ2 POS 1 0 0\nSUB BOOLEEN OBJ1 OBJ2\nRES ADD OBJ1 OBJ2\nEND");
    EXPECT_GT(b.gen.nFaces, 12);

    // No END, words past the scratch buffer, names where the tables do not expect them, an
    // unknown operator: the reading stops at the text's end and stays in bounds.
    std::string longWord(5000, 'A');
    ScriptRun l("OBJ1 CUBE 2 2 2\n" + longWord + " MOV 3\nX CUBE 1 1 1\nRGB7 1 2 3\nA9 MOV 4\nOBJ1 FROB\nOBJ1 DIFFUSE W 0 1 OBJ1 A0\nRES DUPLICATE OBJ1");
    EXPECT_EQ(l.gen.nVertices, 24);  // the last result: the copy of OBJ1
    EXPECT_EQ(std::strlen(TemporaryString) < sizeof TemporaryString, true);
    release(o);
}

// Random texts, from the vocabulary (without the tessellations, which grow a mesh fourfold each)
// and from raw bytes: no crash, no overflow, no leak.
TEST(GeneratorScript, Fuzz)
{
    static const char* const words[] = {"OBJ1", "OBJ2", "OBJ3", "OBJ4", "A0", "A1", "A3", "X", "Y", "Z", "RGB0", "RGB3",
                                        "ADD", "SUB", "END", "CUBE", "SPHERE", "PLANE", "CYLINDER", "CENTER",
                                        "INVERSE", "DUPLICATE", "BOOLEEN", "DUPLICATE_SELECTED", "TAG_NT",
                                        "POS", "ROT", "RESET", "TEXTURE", "NORMALIZE", "RADIUS",
                                        "DIFFUSE", "NEG", "MUL", "DIV", "MOV", "1", "2", "0.5", "-3", "7", "", "RES"};
    std::mt19937 rng(5);
    const int runs = KESTOMAR_ADDRESS_CHECKED ? 30 : 120;
    CObject3D* arg = new CObject3D;
    arg->Cube2(1, 1, 1);
    for (int r = 0; r < runs; r++) {
        std::string text;
        const int n = (int)(rng() % 40);
        for (int i = 0; i < n; i++) {
            if (r % 4 == 3) {
                text += (char)(rng() % 256);
            } else {
                text += words[rng() % (sizeof words / sizeof words[0])];
                text += rng() % 5 ? ' ' : '\n';
            }
        }
        CGenerator gen(150000, 50000);
        text += '\0';
        gen.ReadScript(&text[0], arg, r % 2 ? arg : nullptr);
        EXPECT_LE(gen.nVertices, gen.nVerticesMax);
    }
    release(arg);
}

}  // namespace
