#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "mesh/pointhash.h"

namespace {

bool same(const CVector& a, const CVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

float dist2(const CVector& a, const CVector& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Random sets of points: repeated positions, points about one radius apart (the callers' float
// test decides at the edge), sets lying across the sorting direction (crowded along it), far
// offsets and points that are not numbers.
std::vector<CVector> randomSet(std::mt19937& rng, int kind, int n, float r)
{
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<CVector> p;
    const float offset = kind % 2 ? 1e4f : 0.0f;
    for (int i = 0; i < n; i++) {
        CVector v;
        if (!p.empty() && u(rng) < 0.2f) {
            v = p[(size_t)(u(rng) * (float)p.size()) % p.size()];  // a repeat
        } else if (!p.empty() && u(rng) < 0.4f) {
            // About a radius from an earlier point.
            const CVector& q = p[(size_t)(u(rng) * (float)p.size()) % p.size()];
            const float a = 6.2831853f * u(rng), s = r * (0.98f + 0.04f * u(rng));
            v.Init(q.x + s * std::cos(a), q.y + s * std::sin(a), q.z);
        } else if (kind == 2) {
            // A plane across the direction (1, 1.07, 0.93) / |.|: every point has one key.
            const float a = 40 * r * u(rng), b = 40 * r * u(rng);
            v.Init(a, b, -(0.5773502691896258f * a + 0.6172133998483676f * b) / 0.5345224838248488f);
        } else {
            const float s = kind == 3 ? 3 * r : 30 * r;
            v.Init(offset + s * u(rng), offset + s * u(rng), s * u(rng));
        }
        if (u(rng) < 0.02f) v.x = u(rng) < 0.5f ? std::numeric_limits<float>::quiet_NaN() : INFINITY;
        p.push_back(v);
    }
    return p;
}

// Classes are the equal positions, numbered by their first point, members in increasing order;
// every pair of classes within the radius (by the float test of squared distances) is listed,
// and none farther than the radius by more than that test's rounding. The last sets crowd so
// many points across the sorting direction that the near classes come from cell lookups.
TEST(NearSets, ClassesAndNeighboursMatchThePairwiseComparison)
{
    std::mt19937 rng(7);
    NearSets near;  // built again and again: the kept working arrays must not leak between sets
    for (int c = 0; c < 43; c++) {
        const int kind = c < 40 ? c % 4 : 2;
        const float r = c % 3 == 0 ? 1e-3f : 0.25f;
        const std::vector<CVector> p = randomSet(rng, kind, c < 40 ? 300 + 40 * c : 3000, r);
        const int n = (int)p.size();
        near.Build(p.data(), sizeof(CVector), n, r);
        SCOPED_TRACE("case " + std::to_string(c));
        int classes = 0;
        for (int i = 0; i < n; i++) {
            const bool finite = std::isfinite(p[i].x) && std::isfinite(p[i].y) && std::isfinite(p[i].z);
            const int k = near.ClassOf(i);
            ASSERT_EQ(k >= 0, finite);
            if (!finite) continue;
            if (k == classes) classes++;
            ASSERT_LT(k, classes);  // numbered by first point
            ASSERT_TRUE(same(p[(size_t)near.Representative(k)], p[i]));
        }
        for (int k = 0; k < classes; k++) {
            for (const int* m = near.MembersBegin(k); m != near.MembersEnd(k); m++) {
                ASSERT_EQ(near.ClassOf(*m), k);
                if (m != near.MembersBegin(k)) {
                    ASSERT_LT(m[-1], m[0]);
                }
            }
            for (const int* d = near.NearBegin(k); d != near.NearEnd(k); d++)
                if (d != near.NearBegin(k)) {
                    ASSERT_LT(d[-1], d[0]);
                }
        }
        int missed = 0;
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                const int a = near.ClassOf(i), b = near.ClassOf(j);
                if (a < 0 || b < 0 || !(dist2(p[i], p[j]) < r * r)) continue;
                missed += !std::binary_search(near.NearBegin(a), near.NearEnd(a), b);
            }
        EXPECT_EQ(missed, 0);
        int far = 0;
        for (int k = 0; k < classes; k++)
            for (const int* d = near.NearBegin(k); d != near.NearEnd(k); d++)
                far += !(dist2(p[(size_t)near.Representative(k)], p[(size_t)near.Representative(*d)]) < 1.001f * r * r);
        EXPECT_EQ(far, 0);
    }
}

// Past the allowed number of near pairs the lists are refused whole; a later build starts afresh.
TEST(NearSets, RefusesListsPastTheAllowedPairs)
{
    std::vector<CVector> p(400);
    for (size_t i = 0; i < p.size(); i++) p[i].Init((float)i, 0, 0);
    NearSets near;
    EXPECT_FALSE(near.Build(p.data(), sizeof(CVector), (int)p.size(), 1000.0f, 10000));
    for (int i = 0; i < (int)p.size(); i++) ASSERT_EQ(near.ClassOf(i), -1);
    EXPECT_TRUE(near.Build(p.data(), sizeof(CVector), (int)p.size(), 1.5f, 10000));
    EXPECT_EQ(near.NearEnd(near.ClassOf(5)) - near.NearBegin(near.ClassOf(5)), 3);
}

// A query lists, in increasing order, every filed index of its range within the radius, and the
// first accepted of them is the one First finds.
TEST(PointHash, QueryHoldsEveryPointWithinTheRadius)
{
    std::mt19937 rng(11);
    for (int c = 0; c < 20; c++) {
        const float r = c % 2 ? 1e-3f : 0.25f;
        const std::vector<CVector> p = randomSet(rng, c % 4, 500, r);
        const int n = (int)p.size();
        PointHash h;
        h.Build(p.data(), sizeof(CVector), n, r);
        std::vector<int> out;
        int missed = 0;
        for (int i = 0; i < n; i++) {
            const int lo = i / 3, hi = n - i / 4;
            out.clear();
            h.Query(p[i], lo, hi, out);
            for (size_t k = 1; k < out.size(); k++) ASSERT_LT(out[k - 1], out[k]);
            for (int j = lo; j < hi; j++)
                if (dist2(p[i], p[j]) < r * r) missed += !std::binary_search(out.begin(), out.end(), j);
            // First takes the same indices in the same order: its answer is the first of the
            // list that the test accepts.
            const auto accept = [&](int j) { return j % 3 != 0 && dist2(p[i], p[j]) < r * r; };
            const auto first = std::find_if(out.begin(), out.end(), accept);
            ASSERT_EQ(h.First(p[i], lo, hi, accept), first == out.end() ? -1 : *first) << "case " << c << " point " << i;
        }
        EXPECT_EQ(missed, 0) << "case " << c;
    }
}

int hashCalls = 0, hashStopAt = 0;
bool hashStop() { return ++hashCalls == hashStopAt; }

// A build asking a stop that never answers true files what the plain build files; one that
// answers true at any of its asks gives false and files nothing.
TEST(PointHash, BuildAskingAStop)
{
    std::vector<CVector> p(200000);
    for (size_t i = 0; i < p.size(); i++) p[i].Init((float)(i % 1000), (float)(i / 1000), 0);
    const int n = (int)p.size();
    PointHash plain, asked;
    plain.Build(p.data(), sizeof(CVector), n, 0.6f);
    hashCalls = 0;
    hashStopAt = -1;
    ASSERT_TRUE(asked.Build(p.data(), sizeof(CVector), n, 0.6f, 4.0, hashStop));
    const int asks = hashCalls;
    EXPECT_GE(asks, 4);
    std::vector<int> a, b;
    for (int i = 0; i < n; i += 997) {
        a.clear();
        b.clear();
        plain.Query(p[(size_t)i], 0, n, a);
        asked.Query(p[(size_t)i], 0, n, b);
        ASSERT_EQ(a, b) << i;
    }
    for (int at = 1; at <= asks; at++) {
        hashCalls = 0;
        hashStopAt = at;
        EXPECT_FALSE(asked.Build(p.data(), sizeof(CVector), n, 0.6f, 4.0, hashStop)) << at;
        EXPECT_TRUE(asked.Empty()) << at;
    }
}

}  // namespace
