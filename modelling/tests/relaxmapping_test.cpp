/*
 * Tests operations on the u, v mapping of small meshes built in place: relaxing edge lengths,
 * laying parts out in a grid of cells, centring, splitting vertices along a face selection, and
 * rescaling into a rectangle. The cases that use MP load it from the object with init, run one
 * step and read the result through u() and v(); the others change the object's own Map values and
 * read those. Random mappings come from fixed seeds, so a failure repeats. The exact comparisons
 * cover values that must not move or must land on a bound.
 */
#include "cmake/test_paths.h"
#include "modelling/mapping.h"
#include "modelling/mp.h"

#include "mesh/object3d.h"
#include "mesh/tests/mesh_fixtures.h"
#include "mesh/tests/shapecheck.h"
#include "mesh/vecops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

// Sanitized builds run slowly, so they do 5 random spheres instead of 40.
static const int CASES = KESTOMAR_SANITIZED ? 5 : 40;

namespace {

using fixtures::destroy;
using fixtures::make;

// n separate small boxes in a row, each with a random mapping.
CObject3D* boxes(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<float> m(-3.0f, 3.0f);
    CObject3D* o = new CObject3D;
    for (int g = 0; g < n; g++) {
        CObject3D* b = new CObject3D;
        b->Cube(1, 1 + 0.1f * g, 2);
        for (int i = 0; i < b->nVertices; i++) {
            // Boxes are 1 wide and start 3 apart, so a gap of 2 keeps them separate parts.
            b->Vertices[i].Stok.x += 3.0f * g;
            b->Vertices[i].Map.Init(m(rng), m(rng));
        }
        if (g == 0) {
            // The first box takes the place of the empty object. Later ones go in through Add and
            // are then destroyed, so this relies on Add keeping nothing of b.
            destroy(o);
            o = b;
        } else {
            o->Add(b);
            destroy(b);
        }
    }
    return o;
}

bool finiteMapping(CObject3D* o)
{
    for (int i = 0; i < o->nVertices; i++)
        if (!std::isfinite(o->Vertices[i].Map.x) || !std::isfinite(o->Vertices[i].Map.y)) return false;
    return true;
}

}  // namespace

TEST(MappingRelaxation, EdgeCases)
{
    // An edge of 2L shrinks to L: its first point moves L/4, its second 3L/4.
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // Edge 0-1 is 2 long and the other two are 1. With L = 1 the ends go to 0 + 0.25 and 2 - 0.75
    // = 1.25, which leaves 1 between them.
    const float uv[3][2] = {{0, 0}, {2, 0}, {1, 0}};
    for (int i = 0; i < 3; i++) o->Vertices[i].Map.Init(uv[i][0], uv[i][1]);
    MP mp;
    mp.init(o);
    mp.iterrelax(1.0f, 1.0f, 0);
    EXPECT_NEAR(mp.u(0), 0.25f, 1e-6f);
    EXPECT_NEAR(mp.u(1), 1.25f, 1e-6f);
    EXPECT_EQ(mp.u(2), 1.0f);
    // The shift of one short edge: every vertex above the edge's low corner moves by the amount.
    mp.init(o);
    CVector2 a, b;
    a.Init(0, 0);
    b.Init(0.5f, 0.2f);
    // The last argument picks u, so v stays. Vertex 0 lies on the low corner, not above it, and
    // keeps its place; vertex 1 goes from 2 to 2.1, which also shows that init reloaded the
    // object's mapping after the relaxation.
    mp.decal(a, b, 0.1f, 0);
    EXPECT_EQ(mp.u(0), 0.0f);
    EXPECT_EQ(mp.v(0), 0.0f);
    EXPECT_NEAR(mp.u(1), 2.1f, 1e-6f);
    EXPECT_EQ(mp.v(1), 0.0f);
    // Edges all of one length: only the fit into the rectangle.
    const float eq[3][2] = {{0, 0}, {1, 0}, {0.5f, 0.8660254f}};
    for (int i = 0; i < 3; i++) o->Vertices[i].Map.Init(eq[i][0], eq[i][1]);
    o->Faces[0].tag = 1;
    mp.init(o);
    mp.act(16, 4, 1, 2, 3, 4, 5);
    // The rectangle runs over u 2 to 4 and v 3 to 5, each axis scaled by itself: u 0, 1 and 0.5
    // become 2, 4 and 3, and the highest v, 0.866, becomes 5.
    EXPECT_NEAR(mp.u(0), 2, 1e-5f);
    EXPECT_NEAR(mp.u(1), 4, 1e-5f);
    EXPECT_NEAR(mp.u(2), 3, 1e-5f);
    EXPECT_NEAR(mp.v(2), 5, 1e-5f);
    // A group whose mapping is one point: the low ends of the rectangle, no division by zero.
    for (int i = 0; i < 3; i++) o->Vertices[i].Map.Init(7, 7);
    mp.init(o);
    mp.act(4, 4, 1, 2, 3, 4, 5);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(mp.u(i), 2.0f);
        EXPECT_EQ(mp.v(i), 3.0f);
    }
    destroy(o);
}

TEST(MappingRelaxation, GridOfParts)
{
    // Rows are part count, columns, rows. The cells cover the count in each row (17 parts get 4 x
    // 5 = 20), and 0 parts still give 1 x 1, so neither number is 0 as a divisor.
    const int table[][3] = {{0, 1, 1}, {1, 1, 1}, {2, 2, 1}, {3, 2, 2}, {4, 2, 2}, {5, 3, 2}, {7, 3, 3}, {9, 3, 3},
                            {10, 4, 3}, {13, 4, 4}, {16, 4, 4}, {17, 4, 5}, {25, 5, 6}};
    for (auto& t : table) {
        int c, r;
        MappingGrid(t[0], c, r);
        EXPECT_EQ(c, t[1]) << t[0];
        EXPECT_EQ(r, t[2]) << t[0];
    }
}

TEST(MappingRelaxation, PartsFillTheirCells)
{
    std::mt19937 rng(21);
    // Both layout functions must keep the same contract: pass 0 runs MappingParadize2, pass 1
    // MappingParts.
    for (int pass = 0; pass < 2; pass++) {
        for (int n : {1, 5, 17}) {
            CObject3D* o = boxes(n, rng);
            if (pass == 0) MappingParadize2(o);
            else MappingParts(o);
            ASSERT_TRUE(finiteMapping(o));
            int cols, rows;
            MappingGrid(n, cols, rows);
            for (int i = 0; i < o->nVertices; i++) {
                int g = i / 8;  // eight vertices per box, parts in order
                // Cells fill row by row. Of 17 parts, g = 6 is in column 2, row 1: u from 0.5 to
                // 0.75, v from 0.2 to 0.4.
                int col = g % cols, row = g / cols;
                const CVector2& m = o->Vertices[i].Map;
                EXPECT_GE(m.x, (float)col / cols - 1e-5f);
                EXPECT_LE(m.x, (float)(col + 1) / cols + 1e-5f);
                EXPECT_GE(m.y, (float)row / rows - 1e-5f);
                EXPECT_LE(m.y, (float)(row + 1) / rows + 1e-5f);
                EXPECT_EQ(o->Vertices[i].tag, g + 1);
            }
            destroy(o);
        }
    }
    // A part whose vertices share one u: the low end of its cell.
    CObject3D* o = boxes(1, rng);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.x = 0.3f;
    MappingParts(o);
    for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].Map.x, 0.0f);
    destroy(o);
}

TEST(MappingRelaxation, WholeMeshCentred)
{
    std::mt19937 rng(4);
    for (int n = 0; n < CASES; n++) {
        CObject3D* c = new CObject3D;
        c->Sphere(1 + n % 3, 6 + n % 5);
        std::uniform_real_distribution<float> m(0.0f, 1.0f);
        for (int i = 0; i < c->nVertices; i++) c->Vertices[i].Map.Init(m(rng), m(rng));
        MappingParadize(c);
        ASSERT_TRUE(finiteMapping(c));
        // Summed in double, so rounding over the vertices stays far below the 1e-4 allowed.
        double su = 0, sv = 0;
        for (int i = 0; i < c->nVertices; i++) {
            su += c->Vertices[i].Map.x;
            sv += c->Vertices[i].Map.y;
        }
        EXPECT_NEAR(su / c->nVertices, 0.0, 1e-4);
        EXPECT_NEAR(sv / c->nVertices, 0.0, 1e-4);
        destroy(c);
    }
}

TEST(MappingRelaxation, DissociateSelectedVertices)
{
    CObject3D* o = fixtures::cube();
    o->nKeys = 1;
    o->Keys[0] = new float[8 * 6];
    // Six floats per vertex, numbered through, so the first value of a record divided by 6 names
    // the vertex it came from.
    for (int i = 0; i < 8 * 6; i++) o->Keys[0][i] = (float)i;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = j % 3 == 0 ? 1 : 0;
    DissociateVerticesMappingSelected(o);
    EXPECT_EQ(o->nFaces, 12);
    EXPECT_GT(o->nVertices, 8);
    // Faces 0, 3, 6 and 9 were selected; the operation puts those four behind the eight others.
    for (int j = 0; j < o->nFaces; j++) EXPECT_EQ(o->Faces[j].tag2 != 0, j >= 8) << j;
    shapecheck::checkValid(o);
    shapecheck::checkClosed(o);
    // One key record per vertex, the source's.
    ASSERT_EQ(o->nKeys, 1);
    for (int i = 0; i < o->nVertices; i++) {
        const float* k = &o->Keys[0][i * 6];
        int src = (int)k[0] / 6;
        EXPECT_EQ(k[0], (float)(src * 6));
        // The bits of the source index give the cube corner: a record starting with 30 is from
        // vertex 5, at (1, 0, 1).
        EXPECT_EQ(vdist2(o->Vertices[i].Stok, fixtures::V(src & 1, (src >> 1) & 1, src >> 2)), 0.0f);
    }
    // Everything selected: nothing changes.
    int nv = o->nVertices;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag2 = 1;
    DissociateVerticesMappingSelected(o);
    EXPECT_EQ(o->nVertices, nv);
    destroy(o);
}

TEST(MappingRelaxation, Rescales)
{
    CObject3D* o = make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    const float uv[3][2] = {{0, 0}, {2, 0}, {1, 4}};
    for (int i = 0; i < 3; i++) o->Vertices[i].Map.Init(uv[i][0], uv[i][1]);
    EXPECT_NEAR(lenFace(o, 0), std::sqrt(17.0f), 1e-5f);
    // The mapping's box, u 0 to 2 and v 0 to 4, is fitted to low corner 1, 1 and size 2, 2, so
    // both highest values become 3.
    MappingCooOfs(o, 1, 1, 2, 2);
    EXPECT_EQ(o->Vertices[1].Map.x, 3.0f);
    EXPECT_EQ(o->Vertices[2].Map.y, 3.0f);
    for (int i = 0; i < 3; i++) o->Vertices[i].tag = i == 2 ? 0 : 5;
    DecalMapping(o, 5, 0, 0, 1, 1);  // both tagged vertices share v: the low end
    EXPECT_EQ(o->Vertices[1].Map.x, 1.0f);
    EXPECT_EQ(o->Vertices[1].Map.y, 0.0f);
    // Vertex 2 has tag 0, so it neither moves nor counts in the range.
    EXPECT_EQ(o->Vertices[2].Map.y, 3.0f);
    destroy(o);
}
