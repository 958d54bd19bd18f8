// The vertex selections by mapping and by the faces around the selection.
#include "modelling/vertexselection.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "mesh/tests/mesh_fixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace vertexselection_test {

std::set<int> selected(const CObject3D* o)
{
    std::set<int> s;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag2) s.insert(i);
    return s;
}

void freeObject(CObject3D* o)
{
    o->Free();
    delete o;
}

// A 4 x 4 grid (vertex j * 5 + i at (i, j)); the middle vertex 12.
TEST(VertexSelection, RingsAroundTheSelection)
{
    struct Case {
        const char* what;
        std::vector<int> chosen;
        bool only;
        std::set<int> expected;
    };
    // The triangles of the grid's squares are (a, a + 5, a + 1) and (a + 1, a + 5, a + 6): the
    // middle vertex's triangles reach 7, 8, 11, 13, 16 and 17.
    const Case cases[] = {
        {"grown", {12}, false, {7, 8, 11, 12, 13, 16, 17}},
        {"ring only", {12}, true, {7, 8, 11, 13, 16, 17}},
        {"two selected neighbours: both dropped from the ring", {12, 13}, true, {7, 8, 9, 11, 14, 16, 17, 18}},
        {"none grown", {}, false, {}},
        {"none ring", {}, true, {}},
    };
    for (const Case& c : cases) {
        CObject3D* o = fixtures::squares(4, 4);
        for (int i : c.chosen) o->Vertices[i].tag2 = 1;
        if (c.only) JustOnlyCloseEdgesSelect(o);
        else JustCloseEdgesSelect(o);
        EXPECT_EQ(selected(o), c.expected) << c.what;
        freeObject(o);
    }
}

// Faces meet by position: a second copy of the middle vertex, unwelded, grows the same ring; the
// work marks hold the ring after the call; an object without vertices is left alone.
TEST(VertexSelection, UnweldedCopiesAndEmptyObjects)
{
    CObject3D* o = fixtures::squares(4, 4);
    CObject3D* loose = fixtures::squares(4, 4);
    // Loose's corner 0 laid on the grid's middle vertex.
    for (int i = 0; i < loose->nVertices; i++) loose->Vertices[i].Stok = vmake(loose->Vertices[i].Stok.x + 2, loose->Vertices[i].Stok.y + 2, 0);
    o->Add(loose);
    freeObject(loose);
    o->Vertices[12].tag2 = 1;
    JustOnlyCloseEdgesSelect(o);
    std::set<int> expected = {7, 8, 11, 13, 16, 17, 25 + 1, 25 + 5};
    EXPECT_EQ(selected(o), expected);
    for (int i = 0; i < o->nVertices; i++) EXPECT_EQ(o->Vertices[i].tag, expected.count(i) ? 1 : 0) << i;
    freeObject(o);
    CObject3D empty;
    JustCloseEdgesSelect(&empty);
    JustOnlyCloseEdgesSelect(&empty);
    EXPECT_EQ(empty.nVertices, 0);
}

TEST(VertexSelection, MappingEnds)
{
    const struct {
        int side, wide;
        float v;
        bool chosen;
    } cases[] = {
        {1, 0, 0.95f, false}, {1, 0, 0.951f, true}, {1, 1, 0.76f, true}, {1, 0, 0.76f, false},
        {0, 0, 0.05f, false}, {0, 0, 0.04f, true},  {2, 1, 0.24f, true}, {0, 0, 0.24f, false},
    };
    for (const auto& c : cases) {
        CObject3D* o = fixtures::squares(1, 1);
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].Map.Init(0.5f, 0.5f);
        o->Vertices[1].Map.Init(0.5f, c.v);
        o->Vertices[3].tag2 = 1;  // kept whatever its mapping
        EXPECT_EQ(MapCoordSelect(o, c.side, c.wide), o);
        EXPECT_EQ(o->Vertices[1].tag2 != 0, c.chosen) << c.side << " " << c.wide << " " << c.v;
        EXPECT_EQ(o->Vertices[3].tag2, 1);
        EXPECT_EQ(o->Vertices[0].tag2, 0);
        freeObject(o);
    }
}

TEST(VertexSelection, MeasuredTime)
{
    StartMeasureTime();
    EXPECT_GT(smt_starttime, 0);
    const float t = EndMeasureTime();
    EXPECT_GE(t, 0.0f);
    EXPECT_LT(t, 3600.0f);
}

}  // namespace vertexselection_test
