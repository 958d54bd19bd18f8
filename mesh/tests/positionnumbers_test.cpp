#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "mesh/positionnumbers.h"
#include "mesh/tests/cgalmeshes.h"

namespace {

// The numbering by a plain ordered map of the bits, for comparison.
int reference(const std::vector<CVector>& p, std::vector<int>& number, std::vector<int>& heads)
{
    std::map<std::array<uint32_t, 3>, int> seen;
    number.clear();
    heads.clear();
    for (size_t i = 0; i < p.size(); i++) {
        const float c[3] = {p[i].x + 0.0f, p[i].y + 0.0f, p[i].z + 0.0f};
        std::array<uint32_t, 3> b;
        std::memcpy(b.data(), c, sizeof c);
        const auto it = seen.emplace(b, (int)seen.size());
        if (it.second) heads.push_back((int)i);
        number.push_back(it.first->second);
    }
    return (int)seen.size();
}

int numbers(const std::vector<CVector>& p, std::vector<int>& number, std::vector<int>& heads)
{
    return PositionNumbers((int)p.size(), [&p](int i) -> const CVector& { return p[(size_t)i]; }, number, &heads);
}

}  // namespace

// Bit-equal points share a number, given in the order of first appearance (or the first point
// itself); -0 is +0; points a bit apart, and not-a-number points of other bits, are apart.
TEST(PositionNumbers, NumbersPointsByTheirBitsInOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), next = std::nextafter(1.0f, 2.0f);
    struct Case {
        const char* what;
        std::vector<CVector> points;
        std::vector<int> numbers, heads;
    } cases[] = {
        {"none", {}, {}, {}},
        {"one", {{1, 2, 3}}, {0}, {0}},
        {"repeats", {{1, 2, 3}, {0, 0, 0}, {1, 2, 3}, {0, 0, 0}, {4, 5, 6}}, {0, 1, 0, 1, 2}, {0, 1, 4}},
        {"minus zero", {{0, -0.0f, 0}, {-0.0f, 0, -0.0f}, {0, 0, 0}}, {0, 0, 0}, {0}},
        {"a bit apart", {{1, 1, 1}, {1, next, 1}, {1, 1, next}, {1, 1, 1}}, {0, 1, 2, 0}, {0, 1, 2}},
        {"not a number", {{nan, 0, 0}, {nan, 0, 0}, {-nan, 0, 0}, {0, 0, 0}}, {0, 0, 1, 2}, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> number = {7, 7, 7, 7, 7, 7, 7, 7}, heads = {9};
        EXPECT_EQ(numbers(c.points, number, heads), (int)c.heads.size()) << c.what;
        EXPECT_EQ(number, c.numbers) << c.what;
        EXPECT_EQ(heads, c.heads) << c.what;
        std::vector<int> first, want;
        for (int k : c.numbers) want.push_back(c.heads[(size_t)k]);
        EXPECT_EQ(PositionNumbers((int)c.points.size(), [&c](int i) -> const CVector& { return c.points[(size_t)i]; }, first,
                                  nullptr, nullptr, true),
                  (int)c.heads.size())
            << c.what;
        EXPECT_EQ(first, want) << c.what << ", numbered by their first points";
    }
    std::vector<int> number;
    EXPECT_EQ(PositionNumbers(-3, [](int) -> const CVector& { std::abort(); }, number), 0);
    EXPECT_TRUE(number.empty());
}

// A face soup of a scanned mesh (three corners a face, each a copy of its vertex, with more copies
// than the table's first guess of room) numbers as the plain map does, as many numbers as the
// mesh's points that faces use.
TEST(PositionNumbers, ASoupOfARealMeshNumbersAsAMapDoes)
{
    CObject3D* o = cgalmesh::Load("elephant");
    ASSERT_NE(o, nullptr);
    std::vector<CVector> soup;
    std::vector<char> used((size_t)o->nVertices, 0);
    for (int f = 0; f < o->nFaces; f++)
        for (int v : {o->Faces[f].v0, o->Faces[f].v1, o->Faces[f].v2}) {
            soup.push_back(o->Vertices[v].Stok);
            used[(size_t)v] = 1;
        }
    int points = 0;
    for (char u : used) points += u;
    std::vector<int> number, heads, wantNumber, wantHeads;
    const int count = numbers(soup, number, heads);
    EXPECT_EQ(count, reference(soup, wantNumber, wantHeads));
    EXPECT_EQ(count, points);
    EXPECT_TRUE(number == wantNumber);
    EXPECT_TRUE(heads == wantHeads);
    cgalmesh::Release(o);
}

namespace {

int numberStops = 0, numberStopAt = -1;
bool countedNumberStop() { return ++numberStops == numberStopAt; }

}  // namespace

// With a stop, 200,000 points (a table of 8 MB, filled in two pieces) ask it before each piece and
// every 65,536 points: one that never says so gives the numbers without it; one that says so at
// any of its calls gives -1.
TEST(PositionNumbers, AsksItsStopWhileTheTableIsFilledAndTheyAreNumbered)
{
    std::vector<CVector> p(200000);
    for (size_t i = 0; i < p.size(); i++) p[i] = CVector{(float)(i % 1000), (float)(i / 1000 % 150), 0.0f};
    const auto at = [&p](int i) -> const CVector& { return p[(size_t)i]; };
    std::vector<int> plain, plainHeads, asked, askedHeads;
    const int count = PositionNumbers((int)p.size(), at, plain, &plainHeads);
    EXPECT_EQ(count, 150000);
    numberStops = 0;
    numberStopAt = -1;
    EXPECT_EQ(PositionNumbers((int)p.size(), at, asked, &askedHeads, countedNumberStop), count);
    EXPECT_EQ(numberStops, 2 + 4);
    EXPECT_TRUE(asked == plain);
    EXPECT_TRUE(askedHeads == plainHeads);
    const int calls = numberStops;
    for (int k = 1; k <= calls; k++) {
        numberStops = 0;
        numberStopAt = k;
        EXPECT_EQ(PositionNumbers((int)p.size(), at, asked, &askedHeads, countedNumberStop), -1) << "stopped at call " << k;
        EXPECT_EQ(numberStops, k);
    }
}
