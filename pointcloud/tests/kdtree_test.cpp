#include "pointcloud/kdtree.h"

#include "cloud_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace kdtree;

namespace {

// The reference answer by hand: every point's squared distance (skipping the window around
// centre when centre > 0), the n smallest, kept sorted as the points go by: n is a dozen at most,
// and in this unoptimised source a vector of all the distances and its partial sort took most of
// the test's time.
std::vector<float> exhaustive(const std::vector<float>& pts, int dim, const float* q, int n, int centre, int window)
{
    if (n <= 0) return {};
    std::vector<float> best((size_t)n);
    float* const low = best.data();
    int kept = 0;
    const float* p = pts.data();
    const int count = (int)(pts.size() / 3);
    for (int i = 0; i < count; i++, p += 3) {
        if (centre > 0 && std::abs(i - centre) < window) continue;
        float s = 0;
        for (int k = 0; k < dim; k++) {
            float e = p[k] - q[k];
            s += e * e;
        }
        if (kept == n && !(s < low[n - 1])) continue;
        int at = kept < n ? kept++ : n - 1;
        for (; at > 0 && s < low[at - 1]; at--) low[at] = low[at - 1];
        low[at] = s;
    }
    best.resize((size_t)kept);
    return best;
}

float dist2(const std::vector<float>& pts, int dim, int i, const float* q)
{
    float s = 0;
    for (int k = 0; k < dim; k++) {
        float e = pts[3 * (size_t)i + k] - q[k];
        s += e * e;
    }
    return s;
}

// The answers match the exhaustive search: same sorted distances, each index at its distance.
void expectSame(const KDTreeResultVector& r, const std::vector<float>& pts, int dim, const float* q,
                const std::vector<float>& ref)
{
    ASSERT_EQ(r.len, (int)ref.size());
    std::vector<float> got;
    for (int i = 0; i < r.len; i++) {
        got.push_back(r.items[i].dist2);
        EXPECT_EQ(r.items[i].dist2, dist2(pts, dim, r.items[i].idx, q));
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, ref);
}

// Clouds of every kind the searches must survive: uniform, clustered, with many exact duplicates,
// on a line, and all coincident.
std::vector<float> makeCloud(int kind, int n, int dim, std::mt19937& rng)
{
    std::uniform_real_distribution<float> u(-10, 10);
    std::normal_distribution<float> g(0, 0.01f);
    std::vector<float> p((size_t)n * 3, 0.0f);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < dim; k++) {
            float v = u(rng);
            if (kind == 1) v = (float)(i % 7) + g(rng);          // clusters
            if (kind == 2) v = (float)((rng() % 5)) * 0.5f;      // duplicates
            if (kind == 3) v = k == 0 ? u(rng) : 1.0f;           // a line
            if (kind == 4) v = 3.0f;                             // one place
            p[3 * (size_t)i + k] = v;
        }
    return p;
}

}  // namespace

TEST(KDTree, SmallTreesAndEdgeCases)
{
    std::vector<float> p = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
    KDTreeArray a{p.data(), 5, 3};
    KDTree t(a, true, -1);
    ASSERT_NE(t.root, nullptr);
    EXPECT_EQ(t.root->left, nullptr);  // five points: one leaf
    KDTreeResultVector r(1);
    float q[3] = {2.2f, 0, 0};
    EXPECT_TRUE(t.n_nearest(q, 1, r));
    ASSERT_EQ(r.len, 1);
    EXPECT_EQ(r.items[0].idx, 2);
    EXPECT_NEAR(r.items[0].dist2, 0.04f, 1e-6f);
    float at[3] = {3, 0, 0};
    t.n_nearest(at, 1, r);
    EXPECT_EQ(r.items[0].idx, 3);
    EXPECT_EQ(r.items[0].dist2, 0.0f);

    // Around a point: window 0 keeps the point itself; centre 0 excludes nothing.
    KDTreeResultVector r3(3);
    t.n_nearest_around_point(2, 0, 3, r3);
    std::vector<int> idx;
    for (int i = 0; i < r3.len; i++) idx.push_back(r3.items[i].idx);
    std::sort(idx.begin(), idx.end());
    EXPECT_EQ(idx, (std::vector<int>{1, 2, 3}));
    t.n_nearest_around_point(0, 3, 3, r3);
    idx.clear();
    for (int i = 0; i < r3.len; i++) idx.push_back(r3.items[i].idx);
    std::sort(idx.begin(), idx.end());
    EXPECT_EQ(idx, (std::vector<int>{0, 1, 2}));
    t.n_nearest_around_point(2, 2, 3, r3);  // skips 1, 2, 3
    idx.clear();
    for (int i = 0; i < r3.len; i++) idx.push_back(r3.items[i].idx);
    std::sort(idx.begin(), idx.end());
    EXPECT_EQ(idx, (std::vector<int>{0, 4}));

    // More neighbours than points: all of them, len below the capacity.
    KDTreeResultVector r9(9);
    t.n_nearest(q, 9, r9);
    EXPECT_EQ(r9.len, 5);

    // A vector smaller than the request is refused rather than filled with wrong answers.
    KDTreeResultVector r2(2);
    EXPECT_FALSE(t.n_nearest(q, 3, r2));
    EXPECT_EQ(r2.len, 0);
    EXPECT_FALSE(t.n_nearest(q, 0, r2));

    // Sorting on request; the brute force sorts always.
    t.sortByDistance = true;
    t.n_nearest(q, 5, r9);
    for (int i = 1; i < r9.len; i++) EXPECT_LE(r9.items[i - 1].dist2, r9.items[i].dist2);
    t.n_nearest_brute_force(q, 5, r9);
    EXPECT_EQ(r9.items[0].idx, 2);
    EXPECT_EQ(r9.len, 5);

    // An empty tree answers nothing.
    KDTreeArray none{nullptr, 0, 3};
    KDTree e(none, true, -1);
    EXPECT_TRUE(e.n_nearest(q, 1, r));
    EXPECT_EQ(r.len, 0);
}

TEST(KDTree, EveryPointIsFoundAndSplitsKeepTies)
{
    // A lone point on one side of a split, and 40 coincident points, are still reported.
    std::vector<float> p;
    for (int i = 0; i < 40; i++) p.insert(p.end(), {1, 1, 1});
    p.insert(p.end(), {100, 0, 0});
    KDTreeArray a{p.data(), (int)p.size() / 3, 3};
    KDTree t(a, false, -1);
    KDTreeResultVector r(1);
    float far[3] = {99, 0, 0};
    t.n_nearest(far, 1, r);
    ASSERT_EQ(r.len, 1);
    EXPECT_EQ(r.items[0].idx, 40);
    for (int i = 0; i < a.count; i++) {
        t.n_nearest(&p[3 * (size_t)i], 1, r);
        ASSERT_EQ(r.len, 1);
        EXPECT_EQ(r.items[0].dist2, 0.0f);
    }
    // Points on the split value go left: a partition keeps every tie on the low side.
    std::vector<float> q = {0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0};
    KDTreeArray b{q.data(), 4, 3};
    KDTree u(b, false, -1);
    int last = u.select_on_coordinate_value(0, 1.0f, 0, 3);
    EXPECT_EQ(last, 2);
    for (int i = 0; i <= last; i++) EXPECT_LE(q[3 * (size_t)u.index[i]], 1.0f);
    u.select_on_coordinate(0, 1, 0, 3);
    EXPECT_EQ(q[3 * (size_t)u.index[1]], 1.0f);
    interval s;
    u.spread_in_coordinate(0, 0, 3, s);
    EXPECT_EQ(s.lo, 0.0f);
    EXPECT_EQ(s.hi, 2.0f);
}

// Every search equals the exhaustive one on random 2-D and 3-D clouds of 5 to 100,000 points of
// every kind, with and without the reordered copy and exclusion windows.
TEST(KDTree, SearchesEqualExhaustiveSearch)
{
    SKIP_HEAVY_UNDER_TSAN();
    std::mt19937 rng(2024);
    const int sizes[] = {5, 6, 13, 14, 27, 100, 1000, 20000, 100000 / FIXTURE_SCALE};
    for (int dim = 2; dim <= 3; dim++)
        for (int kind = 0; kind < 5; kind++)
            for (int n : sizes) {
                std::vector<float> p = makeCloud(kind, n, dim, rng);
                KDTreeArray a{p.data(), n, dim};
                KDTree t(a, (n + kind) % 2 == 0, -1);
                const int queries = (n >= 20000 ? 40 : 60) / FIXTURE_SCALE;
                std::uniform_real_distribution<float> u(-12, 12);
                for (int c = 0; c < queries; c++) {
                    const int k = 1 + (int)(rng() % 12);
                    KDTreeResultVector r(k);
                    float q[3] = {u(rng), u(rng), u(rng)};
                    if (c % 3 == 0) {
                        const size_t at = 3 * (size_t)(rng() % n);
                        std::copy(&p[at], &p[at] + 3, q);
                    }
                    if (dim == 2) q[2] = 0;
                    t.n_nearest(q, k, r);
                    expectSame(r, p, dim, q, exhaustive(p, dim, q, k, -1, 0));
                    const int i = (int)(rng() % n), window = (int)(rng() % 4);
                    t.n_nearest_around_point(i, window, k, r);
                    expectSame(r, p, dim, &p[3 * (size_t)i], exhaustive(p, dim, &p[3 * (size_t)i], k, i, window));
                    if (HasFailure()) {
                        ADD_FAILURE() << "dim " << dim << " kind " << kind << " n " << n;
                        return;
                    }
                }
            }
}

// Eight threads search one tree at once and get the answers of a single-threaded run.
TEST(KDTree, ThreadsShareATree)
{
    std::mt19937 rng(99);
    const int n = 50000 / FIXTURE_SCALE, queries = 4000 / FIXTURE_SCALE, k = 8;
    std::vector<float> p = makeCloud(0, n, 3, rng);
    KDTreeArray a{p.data(), n, 3};
    KDTree t(a, true, -1);
    std::uniform_real_distribution<float> u(-10, 10);
    std::vector<float> q((size_t)queries * 3);
    for (float& v : q) v = u(rng);
    std::vector<std::vector<int>> expected(queries);
    KDTreeResultVector r(k);
    for (int i = 0; i < queries; i++) {
        t.n_nearest(&q[3 * (size_t)i], k, r);
        for (int j = 0; j < r.len; j++) expected[i].push_back(r.items[j].idx);
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 8; w++)
        threads.emplace_back([&, w] {
            KDTreeResultVector mine(k);
            for (int i = w; i < queries * 2; i += 3) {
                const int qi = i % queries;
                t.n_nearest(&q[3 * (size_t)qi], k, mine);
                std::vector<int> got;
                for (int j = 0; j < mine.len; j++) got.push_back(mine.items[j].idx);
                if (got != expected[qi]) mismatches++;
                t.n_nearest_around_point(qi % n, 0, k, mine);
                if (mine.len != k) mismatches++;
            }
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
