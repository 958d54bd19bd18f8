/*
 * Checks reordering of an object's vertices and faces into slices along its longest axis, first
 * through the object's own methods and then through the ReorderYOrders overloads that fill
 * caller-supplied arrays. The helpers build repeatable point clouds and triangle strips, and the
 * expected values come either from independent arithmetic here or from a plain reference call
 * whose results the other ways of calling must match. Range tasks run in reverse order on purpose,
 * so a result that leaned on ascending ranges would differ. Floats are mostly compared bit for
 * bit, because several clouds carry NaN or infinite positions. One test apart from these checks
 * the side vectors of a single face.
 */
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mesh/normals.h"
#include "mesh/reorder.h"
#include "mesh/vecops.h"
#include "mesh/tests/cgalmeshes.h"
#include "mesh/tests/mesh_fixtures.h"

namespace {

// n vertices spread through the box [0, ex] x [0, ey] x [0, ez] (its two corners included) and
// faces (i, i + 1, i + 2); every morph key position starts equal to Stok.
CObject3D* cloud(int n, float ex, float ey, float ez, bool key = false) {
    // The caller owns the result and hands it to fixtures::destroy. n must be at least 3 for there
    // to be a face.
    CObject3D* o = new CObject3D;
    o->Init(n, n - 2);
    // Clears the fields no test sets, so that two clouds made with the same arguments start from
    // the same contents.
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * n);
    std::memset(static_cast<void*>(o->Faces), 0, sizeof(CFace) * (n - 2));
    unsigned s = 12345;
    // A linear congruential step from a fixed seed, wrapping in unsigned arithmetic, so every run
    // sees the same cloud. Bits 8 to 23 divided by 65535 give a value from 0 to 1, both ends
    // possible.
    auto rnd = [&s] {
        s = s * 1103515245u + 12345u;
        return (float)((s >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < n; i++) o->Vertices[i].Stok.Init(rnd() * ex, rnd() * ey, rnd() * ez);
    // Pinning the first and last vertex to opposite corners makes the extents exactly ex, ey and
    // ez, whatever the random points do. The tests rely on that to know which axis is longest.
    o->Vertices[0].Stok.Init(0, 0, 0);
    o->Vertices[n - 1].Stok.Init(ex, ey, ez);
    for (int i = 0; i < n - 2; i++) o->Faces[i].Init(i, i + 1, i + 2);
    // triangles and window_base read corners through p0, p1 and p2, so the pointers have to be in
    // place before the cloud is handed out.
    o->SetFaces();
    if (key) {
        o->nKeys = 1;
        // Six floats per vertex: the position, then the vertex's first index, then two zeros.
        // Vertex 4's record therefore starts at float 24.
        o->Keys[0] = new float[(size_t)n * 6];
        for (int i = 0; i < n; i++) {
            const CVector& p = o->Vertices[i].Stok;
            float r[6] = {p.x, p.y, p.z, (float)i, 0, 0};
            std::memcpy(&o->Keys[0][6 * i], r, sizeof r);
        }
    }
    return o;
}

using Tri = std::array<float, 9>;

// Lists the faces as nine coordinates each and sorts them, so that two objects compare equal when
// they hold the same triangles in another order. Corner order within a face is kept, so a turned
// or flipped face counts as a difference, and repeated triangles stay repeated. Corners are read
// through the pointers, which means pointers left on the wrong vertices show up too.
std::vector<Tri> triangles(CObject3D* o) {
    std::vector<Tri> t;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        const CVertex* c[3] = {f.p0, f.p1, f.p2};
        Tri r;
        for (int k = 0; k < 3; k++) {
            r[3 * k] = c[k]->Stok.x;
            r[3 * k + 1] = c[k]->Stok.y;
            r[3 * k + 2] = c[k]->Stok.z;
        }
        t.push_back(r);
    }
    std::sort(t.begin(), t.end());
    return t;
}

// Any axis other than 0 or 1 reads z.
float along(const CVector& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

TEST(Reorder, SmallOrFlatObjectsStayAsTheyAre) {
    // One vertex short of 256, the count from which orders are made. An object left alone reports
    // its own vertex count.
    CObject3D* o = cloud(255, 10, 1, 1);
    CVertex* v = o->Vertices;
    EXPECT_EQ(o->ReorderY(), 255);
    EXPECT_EQ(o->ReorderYFaces(), 255);
    // The same address shows that the vertex array was not replaced by a reordered one.
    EXPECT_EQ(o->Vertices, v);
    fixtures::destroy(o);

    // Enough vertices this time, but the longest extent is only 0.0002, too little to slice.
    o = cloud(300, 0.0002f, 0.0001f, 0.0001f);
    v = o->Vertices;
    EXPECT_EQ(o->ReorderY(), 300);
    EXPECT_EQ(o->ReorderYFaces(), 300);
    EXPECT_EQ(o->Vertices, v);
    fixtures::destroy(o);

    // Without faces there is nothing to order by, even though these 300 vertices are well spread
    // along x.
    CObject3D* nofaces = new CObject3D;
    nofaces->Init(300, 0);
    for (int i = 0; i < 300; i++) nofaces->Vertices[i].Stok.Init((float)i, 0, 0);
    EXPECT_EQ(nofaces->ReorderY(), 300);
    fixtures::destroy(nofaces);
}

TEST(Reorder, AxisChoiceAndSliceOrder) {
    struct Case {
        float ex, ey, ez;
        // The expected axis. Where two extents tie for longest the earlier axis wins: {2, 2, 1}
        // goes to x and {1, 2, 2} to y.
        int axis;
    } cases[] = {{2, 2, 1, 0}, {1, 2, 2, 1}, {1, 1, 2, 2}, {1, 3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        CObject3D* o = cloud(600, c.ex, c.ey, c.ez, true);
        std::vector<Tri> before = triangles(o);
        int most = o->ReorderY();
        EXPECT_GT(most, 0);
        EXPECT_LE(most, o->nVertices);
        EXPECT_EQ(triangles(o), before);  // same geometry, other order
        float prev = -1e30f;
        for (int i = 0; i < o->nFaces; i++) {
            const CFace& f = o->Faces[i];
            // Index and pointer must name the same vertex after the move; either one left behind
            // would fail here.
            EXPECT_EQ(f.p0, &o->Vertices[f.v0]);
            // Summed in corner order and scaled by this very constant because the comparison below
            // is exact. Another order of additions, or a division by 3, could change the last bit.
            float cc = (along(f.p0->Stok, c.axis) + along(f.p1->Stok, c.axis) +
                        along(f.p2->Stok, c.axis)) * 0.33333334f;
            // Order inside a slice is free, so a centroid may fall a little below an earlier one.
            // The longest range here is 3, a slice of about 0.006, while the smallest allowance is
            // 0.02 (ey = 1).
            EXPECT_EQ(f.coef, cc);
            // Slices of about 1/511 of the range: faces come in non-decreasing slices.
            EXPECT_GE(f.coef, prev - 0.01f * c.ey * 2);
            // Comparing with the highest centroid so far, not just the previous one, keeps a long
            // run of small backward steps from passing.
            prev = std::max(prev, f.coef);
        }
        for (int i = 1; i < o->nVertices; i++) {
            // The last vertex lies in the top slice, so its coordinate stands in for the range.
            // With an extent of 2 the allowance is about 3 / 256 = 0.012, against a slice of about
            // 0.004.
            float range = along(o->Vertices[o->nVertices - 1].Stok, c.axis) + 1;
            EXPECT_GE(along(o->Vertices[i].Stok, c.axis) + range / 256,
                      along(o->Vertices[i - 1].Stok, c.axis));
        }
        // The key follows its vertex.
        for (int i = 0; i < o->nVertices; i++) {
            // Each key position was copied from its vertex, so exact equality at the new index
            // means that both were moved by the same order.
            EXPECT_EQ(o->Keys[0][6 * i], o->Vertices[i].Stok.x);
            EXPECT_EQ(o->Keys[0][6 * i + 2], o->Vertices[i].Stok.z);
        }
        fixtures::destroy(o);
    }
}

namespace {

// The window base of ReorderYFaces: per slice, its faces plus the corner uses of its vertices.
int window_base(CObject3D* o) {
    // Recomputes the expected window from the faces' corners and centroids alone, so the test does
    // not take the number from the code it checks.
    int axis = 0;  // the clouds below are longest along x
    float lo = 1e7f, hi = -1e7f;
    for (int i = 0; i < o->nFaces; i++)
        for (CVertex* v : {o->Faces[i].p0, o->Faces[i].p1, o->Faces[i].p2}) {
            lo = std::min(lo, along(v->Stok, axis));
            hi = std::max(hi, along(v->Stok, axis));
        }
    // The margin keeps the range above zero and the top coordinate under slice 511. For
    // strip(200), x runs from 0 to 199.5: x = 50 gives 50.001 * 511 / 199.502 = 128.07, slice 128,
    // and x = 199.5 gives 510.
    lo -= 0.001f;
    hi += 0.001f;
    auto slice = [&](float c) {
        float s = (c - lo) * 511.0f / (hi - lo);
        // A NaN fails both comparisons and goes to slice 256, so it is never cast to int, which
        // would be undefined.
        return (s >= 0 && s < 512) ? (int)s : 256;
    };
    std::vector<int> count(512, 0);
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        count[slice((along(f.p0->Stok, axis) + along(f.p1->Stok, axis) + along(f.p2->Stok, axis)) *
                    0.33333334f)]++;
        // A vertex counts once for each face using it. In strip(200) an inner vertex has three
        // uses and one face centred on it, and neighbours lie 1.28 slices apart, so the fullest
        // slice holds 4.
        for (CVertex* v : {f.p0, f.p1, f.p2}) count[slice(along(v->Stok, axis))]++;
    }
    return *std::max_element(count.begin(), count.end());
}

// A strip of equal triangles along x: vertices 2i at (i, 0, 0) and 2i + 1 at (i + 0.5, 0.866, 0).
CObject3D* strip(int pairs) {
    // Every edge has length 1, up to rounding, so the edge ratio is known. 200 pairs give 400
    // vertices and 398 faces, above the 256 vertices needed.
    CObject3D* o = new CObject3D;
    o->Init(2 * pairs, 2 * pairs - 2);
    std::memset(static_cast<void*>(o->Vertices), 0, sizeof(CVertex) * 2 * pairs);
    for (int i = 0; i < pairs; i++) {
        o->Vertices[2 * i].Stok.Init((float)i, 0, 0);
        o->Vertices[2 * i + 1].Stok.Init(i + 0.5f, 0.8660254f, 0);
    }
    // The winding alternates from face to face, which does not matter here: only edge lengths,
    // centroids and corner positions are used.
    for (int i = 0; i < 2 * pairs - 2; i++) o->Faces[i].Init(i, i + 1, i + 2);
    o->SetFaces();
    return o;
}

}  // namespace

TEST(Reorder, FacesWindowGrowsWithTheEdgeRatio) {
    CObject3D* o = strip(200);
    int W = window_base(o);
    // With longest and shortest edge alike, 0.01 x longest / shortest is far below 1 and the
    // window stays at its base.
    EXPECT_EQ(o->ReorderYFaces(), W);
    // The call also leaves the vertex's coordinate along the chosen axis in coef.
    EXPECT_EQ(o->Vertices[5].coef, o->Vertices[5].Stok.x);
    fixtures::destroy(o);

    // One vertex pulled close to its neighbour: the shortest edge shrinks and the window grows
    // by the factor 0.01 x longest / shortest.
    o = strip(200);
    // Vertex 3 lands 0.004 above vertex 2 at (1, 0, 0), which makes the shortest edge. The longest
    // then runs from vertex 3 to vertex 5, about 1.73.
    o->Vertices[3].Stok.Init(1.0f, 0.004f, 0);
    float shortest2 = 1e30f, longest2 = 0;
    for (int i = 0; i < o->nFaces; i++) {
        const CFace& f = o->Faces[i];
        for (auto e : {std::make_pair(f.p0, f.p1), std::make_pair(f.p1, f.p2), std::make_pair(f.p2, f.p0)}) {
            float dx = e.first->Stok.x - e.second->Stok.x, dy = e.first->Stok.y - e.second->Stok.y;
            shortest2 = std::min(shortest2, dx * dx + dy * dy);
            longest2 = std::max(longest2, dx * dx + dy * dy);
        }
    }
    // Here 0.01 * 1.73 / 0.004 = 4.3, so k is 4. The assertion below guards against a strip whose
    // factor would be too small to show any growth.
    int k = (int)std::floor(0.01f * std::sqrt(longest2) / std::sqrt(shortest2));
    ASSERT_GE(k, 2);
    // Measured again because the pulled vertex changes the slices: vertices 2 and 3 now share one,
    // with three uses each and one centroid, so W is 7 and the expected window 28.
    W = window_base(o);
    EXPECT_EQ(o->ReorderYFaces(), k * W);
    fixtures::destroy(o);
}

TEST(Reorder, PrecomputeSidesDescribeTheWorldFace) {
    CObject3D* o = fixtures::make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    // The world positions and the world normal are filled in by hand, so that PrecomputeSides has
    // its input without any transform being run.
    for (int i = 0; i < 3; i++) o->Vertices[i].Calc = o->Vertices[i].Stok;
    o->Faces[0].NormCalc.Init(0, 0, -1);  // (v2 - v0) x (v1 - v0)
    o->PrecomputeSides();
    const CFace& f = o->Faces[0];
    // Three side vectors are packed into the face: the first in Center, the other two spread over
    // mp0, mp1 and mp2 in the order unpacked here.
    CVector s0 = f.Center;
    CVector s1, s2;
    s1.Init(f.mp0.x, f.mp0.y, f.mp1.x);
    s2.Init(f.mp1.y, f.mp2.x, f.mp2.y);
    // Each side vector points out of the triangle across one side, so a point is inside when its
    // offset from the corner on that side has a negative product with all three.
    auto inside = [&](float x, float y) {
        CVector q;
        q.Init(x, y, 0);
        auto d = [](CVector a, CVector b, CVector s) {
            return (a.x - b.x) * s.x + (a.y - b.y) * s.y + (a.z - b.z) * s.z;
        };
        return d(q, f.p0->Calc, s0) < 0 && d(q, f.p1->Calc, s1) < 0 && d(q, f.p2->Calc, s2) < 0;
    };
    EXPECT_TRUE(inside(1.0f / 3, 1.0f / 3));
    // Each of these points lies beyond one side only: below y = 0, past the slanted side, and left
    // of x = 0. A single wrong side vector therefore fails its own check.
    EXPECT_FALSE(inside(0.5f, -1));
    EXPECT_FALSE(inside(1, 1));
    EXPECT_FALSE(inside(-1, 0.5f));
    // The side from p0 to p1 lies along y = 0, and its outward direction is -y with length 1.
    EXPECT_EQ(s0.y, -1.0f);
    fixtures::destroy(o);
}

// The slice starts handed over with the orders: each slice's run in the vertex order holds
// exactly the vertices of that slice, whatever the number of ranges (last range run first).
TEST(Reorder, SliceStartsBoundEachSlicesVertices) {
    std::vector<std::pair<std::string, CObject3D*>> cases;
    // A mesh that does not load is left out, and the generated clouds still run.
    if (CObject3D* o = cgalmesh::Load("elephant")) cases.emplace_back("elephant", o);
    cases.emplace_back("cloud", cloud(3001, 3, 1, 2));
    CObject3D* odd = cloud(1000, 1, 2, 3);
    // The longest extent is z, so this NaN sits on an axis other than the one with the longest
    // extent.
    odd->Vertices[17].Stok.y = NAN;
    cases.emplace_back("not finite", odd);
    // Stands in for a parallel runner, on one thread: with 3 ranges it runs 2, 1, 0. A pass that
    // needed an earlier range's result would be caught.
    auto backwards = [](int ranges, const std::function<void(int)>& task) {
        for (int r = ranges - 1; r >= 0; r--) task(r);
    };
    for (auto& [what, o] : cases) {
        const size_t n = (size_t)o->nVertices, nf = (size_t)o->nFaces;
        std::vector<CVector> P(n);
        for (size_t i = 0; i < n; i++) P[i] = o->Vertices[i].Stok;
        for (int ranges : {1, 3, 8}) {
            const std::string at = what + ", " + std::to_string(ranges) + " ranges";
            std::vector<int> vo(n), fo(nf), vs(n), fs(nf);
            std::vector<float> coef(nf);
            // Filled with -1 so that a slice whose start is never written fails the lower bound
            // check below.
            std::vector<int> start(REORDER_SLICES, -1);
            ReorderArrays a{vo.data(), fo.data(), coef.data(), vs.data(), fs.data()};
            a.vertexSliceStart = start.data();
            ReorderYOrders(P.data(), o->nVertices, o->Faces, o->nFaces, a, ranges, backwards);
            ASSERT_TRUE(a.ordersMade) << at;
            for (int k = 0; k < REORDER_SLICES; k++) {
                // A slice runs up to the next one's start, and the last up to the vertex count. An
                // empty slice has its start equal to its end, so the loop over it does nothing.
                const int end = k + 1 < REORDER_SLICES ? start[(size_t)k + 1] : o->nVertices;
                ASSERT_LE(0, start[(size_t)k]) << at << ", slice " << k;
                ASSERT_LE(start[(size_t)k], end) << at << ", slice " << k;
                // vo turns a position in the order into a vertex, and vs turns that vertex into
                // its slice.
                for (int i = start[(size_t)k]; i < end; i++)
                    ASSERT_EQ(vs[(size_t)vo[(size_t)i]], k) << at << ", position " << i;
            }
        }
        fixtures::destroy(o);
    }
}

// A caller's box made as it reads the positions (from infinite bounds, a NaN left out) gives the
// orders they make without it, and the values and centroids asked for come out in the vertex and
// face orders (the face order made by the other placement then): a cloud, the elephant,
// non-finite positions and coordinates beyond the orders' own starting bounds.
TEST(Reorder, GivenBoxAndSortedValuesMatchTheOrdersOwn) {
    std::vector<std::pair<std::string, CObject3D*>> cases;
    if (CObject3D* o = cgalmesh::Load("elephant")) cases.emplace_back("elephant", o);
    cases.emplace_back("cloud", cloud(3001, 3, 1, 2));
    CObject3D* odd = cloud(1000, 1, 2, 3);
    odd->Vertices[17].Stok.y = NAN;
    odd->Vertices[18].Stok.x = INFINITY;
    odd->Vertices[19].Stok.z = -INFINITY;
    cases.emplace_back("not finite", odd);
    CObject3D* far = cloud(1000, 1, 2, 3);
    // Finite, but larger than 1e7, so a search for the box that began at such a bound would miss
    // the true minimum or maximum.
    far->Vertices[5].Stok.x = 3e7f;
    far->Vertices[6].Stok.y = -3e7f;
    cases.emplace_back("far", far);
    auto backwards = [](int ranges, const std::function<void(int)>& task) {
        for (int r = ranges - 1; r >= 0; r--) task(r);
    };
    // Compares bytes because a NaN is unequal to itself under ==, and because 0 and -0 should
    // count as different.
    auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (auto& [what, o] : cases) {
        const size_t n = (size_t)o->nVertices, nf = (size_t)o->nFaces;
        std::vector<CVector> P(n);
        std::vector<CVector2> pairs(n);
        CVector box[2] = {vmake(INFINITY, INFINITY, INFINITY), vmake(-INFINITY, -INFINITY, -INFINITY)};
        for (size_t i = 0; i < n; i++) {
            P[i] = o->Vertices[i].Stok;
            // A different pair for each vertex, so one carried to the wrong place is noticed.
            pairs[i].x = (float)i;
            pairs[i].y = -(float)i;
            const float c[3] = {P[i].x, P[i].y, P[i].z};
            float* lo[3] = {&box[0].x, &box[0].y, &box[0].z};
            float* hi[3] = {&box[1].x, &box[1].y, &box[1].z};
            for (int k = 0; k < 3; k++) {
                // Two separate tests, since the first finite value has to set both ends: 2 makes
                // the box 2 to 2. A NaN fails both and leaves the box alone.
                if (c[k] < *lo[k]) *lo[k] = c[k];
                if (c[k] > *hi[k]) *hi[k] = c[k];
            }
        }
        for (int ranges : {1, 3}) {
            const std::string at = what + ", " + std::to_string(ranges) + " ranges";
            std::vector<int> vo0(n), fo0(nf), vs0(n), fs0(nf);
            std::vector<float> coef0(nf);
            ReorderArrays a0{vo0.data(), fo0.data(), coef0.data(), vs0.data(), fs0.data()};
            // The reference run, with none of the optional inputs or outputs set.
            const int w0 = ReorderYOrders(P.data(), o->nVertices, o->Faces, o->nFaces, a0, ranges, backwards);
            ASSERT_TRUE(a0.ordersMade) << at;
            std::vector<int> vo(n), fo(nf), vs(n), fs(nf);
            std::vector<float> coef(nf);
            std::vector<SortedVertex> sorted(n);
            std::vector<float> sortedCoef(nf);
            ReorderArrays a{vo.data(), fo.data(), coef.data(), vs.data(), fs.data()};
            a.box = box;
            a.pairs = pairs.data();
            a.sortedVertices = sorted.data();
            a.faceCoefSorted = sortedCoef.data();
            EXPECT_EQ(ReorderYOrders(P.data(), o->nVertices, o->Faces, o->nFaces, a, ranges, backwards), w0) << at;
            ASSERT_TRUE(a.ordersMade) << at;
            EXPECT_EQ(fo, fo0) << at;
            EXPECT_EQ(std::memcmp(coef.data(), coef0.data(), nf * sizeof(float)), 0) << at;
            // The sorted centroids follow the face order: place j holds the centroid of face
            // fo0[j].
            for (size_t j = 0; j < nf; j++)
                ASSERT_TRUE(sameBits(sortedCoef[j], coef0[(size_t)fo0[j]])) << at << ", face position " << j;
            for (size_t l = 0; l < n; l++) {
                // In this run the vertex order is read from the index stored with each sorted
                // vertex, not from vo.
                ASSERT_EQ(sorted[l].index, vo0[l]) << at << ", position " << l;
                ASSERT_TRUE(sameBits(sorted[l].p, P[(size_t)vo0[l]])) << at << ", position " << l;
                ASSERT_TRUE(sameBits(sorted[l].m, pairs[(size_t)vo0[l]])) << at << ", position " << l;
            }
        }
        fixtures::destroy(o);
    }
}

// The positions given as x and y side by side and z apart give the orders, centroids, slices and
// sorted values of the positions side by side: clouds whose longest axis is each of x, y and z,
// the elephant, non-finite positions, a flat cloud (no orders) and one under 256 vertices, with
// and without the caller's box, in one and three ranges.
TEST(Reorder, PositionArraysGiveThePositionsOrders) {
    std::vector<std::pair<std::string, CObject3D*>> cases;
    if (CObject3D* o = cgalmesh::Load("elephant")) cases.emplace_back("elephant", o);
    cases.emplace_back("x", cloud(3001, 3, 1, 2));
    cases.emplace_back("y", cloud(3001, 1, 3, 2));
    cases.emplace_back("z", cloud(3001, 2, 1, 3));
    CObject3D* odd = cloud(1000, 1, 2, 3);
    odd->Vertices[17].Stok.y = NAN;
    odd->Vertices[18].Stok.x = INFINITY;
    odd->Vertices[19].Stok.z = -INFINITY;
    cases.emplace_back("not finite", odd);
    // All 600 vertices coincide at the origin, so there is no axis to slice along.
    cases.emplace_back("flat", cloud(600, 0, 0, 0));
    cases.emplace_back("small", cloud(200, 1, 2, 3));
    auto backwards = [](int ranges, const std::function<void(int)>& task) {
        for (int r = ranges - 1; r >= 0; r--) task(r);
    };
    for (auto& [what, o] : cases) {
        const size_t n = (size_t)o->nVertices, nf = (size_t)o->nFaces;
        std::vector<CVector> P(n);
        std::vector<CVector2> pairs(n);
        std::vector<float> x(n), y(n), z(n);
        CVector box[2] = {vmake(INFINITY, INFINITY, INFINITY), vmake(-INFINITY, -INFINITY, -INFINITY)};
        for (size_t i = 0; i < n; i++) {
            P[i] = o->Vertices[i].Stok;
            x[i] = P[i].x;
            y[i] = P[i].y;
            z[i] = P[i].z;
            pairs[i].x = (float)i;
            pairs[i].y = -(float)i;
            // fmin and fmax return the other operand when one is NaN, so a NaN never enters the
            // box.
            box[0] = vmake(std::fmin(box[0].x, P[i].x), std::fmin(box[0].y, P[i].y), std::fmin(box[0].z, P[i].z));
            box[1] = vmake(std::fmax(box[1].x, P[i].x), std::fmax(box[1].y, P[i].y), std::fmax(box[1].z, P[i].z));
        }
        std::vector<TriangleCorners> corners(nf);
        for (size_t j = 0; j < nf; j++) corners[j] = TriangleCorners{o->Faces[j].v0, o->Faces[j].v1, o->Faces[j].v2};
        const PositionArrays arrays{x.data(), y.data(), z.data()};
        for (int ranges : {1, 3})
            for (bool given : {false, true}) {
                const std::string at = what + ", " + std::to_string(ranges) + " ranges" + (given ? ", box and values" : "");
                struct Made {
                    std::vector<int> vo, fo, vs, fs, starts = std::vector<int>(REORDER_SLICES, -1);
                    std::vector<float> coef, sortedCoef;
                    std::vector<SortedVertex> sorted;
                    ReorderArrays a;
                    int w;
                } made[2];
                for (int k = 0; k < 2; k++) {
                    // Each Made owns the vectors that its ReorderArrays points into. The vectors
                    // must get their size before data() is taken, and must not be resized or moved
                    // afterwards.
                    Made& m = made[k];
                    // Both runs start from the same filler. Outputs that a run leaves alone, as
                    // when no orders are made, still compare equal, while an entry written by only
                    // one of them shows.
                    m.vo.assign(n, -1);
                    m.fo.assign(nf, -1);
                    m.vs.assign(n, -1);
                    m.fs.assign(nf, -1);
                    m.coef.assign(nf, -1.0f);
                    m.sortedCoef.assign(nf, -1.0f);
                    m.sorted.assign(n, SortedVertex{vmake(-1, -1, -1), CVector2{-1, -1}, -1});
                    m.a = ReorderArrays{m.vo.data(), m.fo.data(), m.coef.data(), m.vs.data(), m.fs.data()};
                    m.a.faceCoefSorted = m.sortedCoef.data();
                    m.a.vertexSliceStart = m.starts.data();
                    if (given) {
                        m.a.box = box;
                        m.a.pairs = pairs.data();
                        m.a.sortedVertices = m.sorted.data();
                    }
                    // The first run reads whole positions and the second separate x, y and z
                    // arrays; all other arguments match, so a difference comes from the position
                    // layout.
                    m.w = k == 0 ? ReorderYOrders(P.data(), o->nVertices, corners.data(), o->nFaces, m.a, ranges, backwards)
                                 : ReorderYOrders(arrays, o->nVertices, corners.data(), o->nFaces, m.a, ranges, backwards);
                }
                const Made &side = made[0], &apart = made[1];
                EXPECT_EQ(apart.w, side.w) << at;
                ASSERT_EQ(apart.a.ordersMade, side.a.ordersMade) << at;
                ASSERT_EQ(apart.a.coefMade, side.a.coefMade) << at;
                // Two runs that both made nothing would agree on everything, so whether orders are
                // expected is checked for each case.
                if (what == "flat" || what == "small") {
                    EXPECT_FALSE(side.a.ordersMade) << at;
                } else {
                    EXPECT_TRUE(side.a.ordersMade) << at;
                }
                EXPECT_EQ(apart.vo, side.vo) << at;
                EXPECT_EQ(apart.fo, side.fo) << at;
                EXPECT_EQ(apart.vs, side.vs) << at;
                EXPECT_EQ(apart.starts, side.starts) << at;
                EXPECT_EQ(std::memcmp(apart.coef.data(), side.coef.data(), nf * sizeof(float)), 0) << at;
                EXPECT_EQ(std::memcmp(apart.sortedCoef.data(), side.sortedCoef.data(), nf * sizeof(float)), 0) << at;
                EXPECT_EQ(std::memcmp(apart.sorted.data(), side.sorted.data(), n * sizeof(SortedVertex)), 0) << at;
            }
        fixtures::destroy(o);
    }
}

// The orders made in ranges (each range's pass on its own, here run last range first) are those
// of one pass, bit for bit: real meshes (elephant's faces are far from sorted), a cloud, a flat
// object whose faces all lie in one slice (no orders), a cloud with a non-finite position and
// one under 256 vertices.
TEST(Reorder, OrdersInRangesMatchOnePass) {
    std::vector<std::pair<std::string, CObject3D*>> cases;
    for (const char* name : {"elephant", "fandisk"})
        if (CObject3D* o = cgalmesh::Load(name)) cases.emplace_back(name, o);
    cases.emplace_back("cloud", cloud(3001, 3, 1, 2));
    cases.emplace_back("flat", cloud(600, 0, 0, 0));
    CObject3D* odd = cloud(1000, 1, 2, 3);
    odd->Vertices[17].Stok.y = NAN;
    odd->Vertices[18].Stok.x = INFINITY;
    cases.emplace_back("not finite", odd);
    cases.emplace_back("small", cloud(200, 1, 2, 3));
    auto backwards = [](int ranges, const std::function<void(int)>& task) {
        for (int r = ranges - 1; r >= 0; r--) task(r);
    };
    for (auto& [what, o] : cases) {
        std::vector<int> faces0, vertices0;
        std::vector<float> coef0;
        // The overload taking the object gives the reference; the calls below take bare positions
        // and a number of ranges.
        const int w0 = ReorderYOrders(o, faces0, vertices0, coef0);
        std::vector<CVector> P((size_t)o->nVertices);
        for (int i = 0; i < o->nVertices; i++) P[(size_t)i] = o->Vertices[i].Stok;
        for (int ranges : {1, 2, 3, 8}) {
            std::vector<int> faces, vertices;
            std::vector<float> coef;
            const int w = ReorderYOrders(P.data(), o->nVertices, o->Faces, o->nFaces, faces, vertices, coef, ranges,
                                         backwards);
            const std::string at = what + ", " + std::to_string(ranges) + " ranges";
            EXPECT_EQ(w, w0) << at;
            EXPECT_EQ(faces, faces0) << at;
            EXPECT_EQ(vertices, vertices0) << at;
            // The size is settled first because memcmp reads that many floats from both arrays. An
            // empty result is skipped, as its data pointer may be null.
            ASSERT_EQ(coef.size(), coef0.size()) << at;
            if (!coef.empty()) {
                EXPECT_EQ(std::memcmp(coef.data(), coef0.data(), coef.size() * sizeof(float)), 0) << at;
            }
        }
        fixtures::destroy(o);
    }
}

// The orders asking a stop as their passes go: one that never answers true changes nothing;
// answered true at any of its askings (the other ranges' askings then answering false), they
// leave with nothing made.
TEST(Reorder, OrdersAskingTheirStop) {
    // Large enough for the longer passes to ask about stopping more than once.
    CObject3D* o = cloud(140000, 3, 1, 2);
    std::vector<int> faces0, vertices0;
    std::vector<float> coef0;
    const int w0 = ReorderYOrders(o, faces0, vertices0, coef0);
    // Without this, a reference that made no orders would leave nothing to compare with.
    ASSERT_FALSE(vertices0.empty());
    const int nv = o->nVertices, nf = o->nFaces;
    std::vector<CVector> P((size_t)nv);
    for (int i = 0; i < nv; i++) P[(size_t)i] = o->Vertices[i].Stok;
    auto backwards = [](int ranges, const std::function<void(int)>& task) {
        for (int r = ranges - 1; r >= 0; r--) task(r);
    };
    std::vector<int> vo((size_t)nv), fo((size_t)nf), vs((size_t)nv), fs((size_t)nf);
    std::vector<float> fc((size_t)nf);
    int asked = 0, stopAt = -1;
    for (int ranges : {1, 3}) {
        const std::string at = std::to_string(ranges) + " ranges";
        ReorderArrays a{vo.data(), fo.data(), fc.data(), vs.data(), fs.data()};
        // The counters are captured by reference, so resetting them below steers the same
        // callback. It answers true at exactly one asking, so the stop has to be remembered
        // afterwards. With stopAt at -1 it never does, as the count starts from 1.
        a.stop = [&] { return ++asked == stopAt; };
        asked = 0;
        stopAt = -1;
        EXPECT_EQ(ReorderYOrders(P.data(), nv, o->Faces, nf, a, ranges, backwards), w0) << at;
        ASSERT_TRUE(a.ordersMade && a.coefMade) << at;
        EXPECT_FALSE(a.stopped) << at;
        EXPECT_EQ(vo, vertices0) << at;
        EXPECT_EQ(fo, faces0) << at;
        EXPECT_EQ(std::memcmp(fc.data(), coef0.data(), fc.size() * sizeof(float)), 0) << at;
        // Kept before the loop resets asked. If the full run asks 10 times, ten more runs follow,
        // each stopped at a different asking.
        const int calls = asked;
        EXPECT_GE(calls, 8) << at;  // every pass, the longer ones more than once
        for (stopAt = 1; stopAt <= calls; stopAt++) {
            // A new ReorderArrays for each run, so flags set by an earlier one cannot answer for
            // this one. The output vectors are shared, since what a stopped run leaves in them is
            // not looked at.
            ReorderArrays b{vo.data(), fo.data(), fc.data(), vs.data(), fs.data()};
            b.stop = a.stop;
            asked = 0;
            ReorderYOrders(P.data(), nv, o->Faces, nf, b, ranges, backwards);
            EXPECT_TRUE(b.stopped && !b.ordersMade && !b.coefMade) << at << ", stopped at asking " << stopAt;
        }
    }
    fixtures::destroy(o);
}
