// The per-mesh hierarchy built by jobs: the same nodes and walk nodes whatever the number of
// threads (splits of many faces partitioned by chunk jobs too), every face in one leaf under boxes
// that hold it, a depth the walk's stack holds on faces spread as unevenly as can be, and the
// preparation jobs themselves (jobs that add jobs, all run once, on kept threads or their own).
#include "softrender/hierarchy.h"

#include "mesh/vecops.h"

#include "../../mesh/tests/cgalmeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The build's reader of face f's corners from corner(f, c).
std::function<void(int, CVector*)> CornersOf(const std::function<CVector(int, int)>& corner) {
    return [corner](int f, CVector* p) {
        for (int c = 0; c < 3; c++) p[c] = corner(f, c);
    };
}

// n faces with corners corner(f, c), built on `threads` threads. Each face's corners are read
// once (its reader's own work for the face is done once).
FaceHierarchy Built(int n, const std::function<CVector(int, int)>& corner, int threads) {
    FaceHierarchy b;
    RayJobs jobs(threads);
    std::vector<std::atomic<int>> reads((size_t)n);
    b.Build(jobs, n, [&corner, &reads](int f, CVector* p) {
        reads[(size_t)f].fetch_add(1, std::memory_order_relaxed);
        for (int c = 0; c < 3; c++) p[c] = corner(f, c);
    });
    jobs.Run();
    b.Finish(true);  // the built nodes kept: the tests read them
    int wrong = 0;
    for (const std::atomic<int>& r : reads) wrong += r.load() != 1;
    EXPECT_EQ(wrong, 0) << "faces whose corners were not read exactly once, of " << n;
    return b;
}

bool SameNodes(const FaceHierarchy& a, const FaceHierarchy& b) {
    if (a.nodes.size() != b.nodes.size() || a.faces != b.faces) return false;
    for (size_t i = 0; i < a.nodes.size(); i++) {
        const FaceHierarchy::Node &x = a.nodes[i], &y = b.nodes[i];
        if (std::memcmp(x.lo, y.lo, sizeof x.lo) || std::memcmp(x.hi, y.hi, sizeof x.hi) || x.left != y.left ||
            x.right != y.right || x.first != y.first || x.count != y.count)
            return false;
    }
    // The walk's nodes too, byte for byte (their subtrees are made by jobs side by side).
    return a.finiteBoxes == b.finiteBoxes && a.wide.size() == b.wide.size() &&
           std::memcmp(a.wide.data(), b.wide.data(), a.wide.size() * sizeof(FaceHierarchy::Wide)) == 0;
}

// Checks that every face lies in exactly one leaf whose box (and its parents') holds its corners;
// returns the depth (levels below the root of the deepest leaf).
int Check(const FaceHierarchy& b, int n, const std::function<CVector(int, int)>& corner, const std::string& what) {
    std::vector<int> seen((size_t)n, 0);
    int deepest = 0;
    struct At {
        int node, depth;
    };
    std::vector<At> stack = {{0, 0}};
    while (!stack.empty()) {
        const At a = stack.back();
        stack.pop_back();
        const FaceHierarchy::Node& nd = b.nodes[(size_t)a.node];
        deepest = std::max(deepest, a.depth);
        if (nd.left >= 0) {
            for (int child : {nd.left, nd.right}) {
                const FaceHierarchy::Node& c = b.nodes[(size_t)child];
                for (int k = 0; k < 3; k++) {
                    // (A box of faces all at one infinity has no extent to widen by: not a number,
                    // which the slab test takes as met.)
                    if (!std::isnan(c.lo[k])) {
                        EXPECT_LE(nd.lo[k], c.lo[k]) << what;
                    }
                    if (!std::isnan(c.hi[k])) {
                        EXPECT_GE(nd.hi[k], c.hi[k]) << what;
                    }
                }
                stack.push_back({child, a.depth + 1});
            }
            continue;
        }
        for (int i = nd.first; i < nd.first + nd.count; i++) {
            const int f = b.faces[(size_t)i];
            seen[(size_t)f]++;
            for (int c = 0; c < 3; c++) {
                const CVector p = corner(f, c);
                const float q[3] = {p.x, p.y, p.z};
                for (int k = 0; k < 3; k++)
                    if (std::isfinite(q[k])) {
                        EXPECT_LE(nd.lo[k], q[k]) << what << " face " << f;
                        EXPECT_GE(nd.hi[k], q[k]) << what << " face " << f;
                    }
            }
        }
    }
    for (int f = 0; f < n; f++) EXPECT_EQ(seen[(size_t)f], 1) << what << " face " << f;
    return deepest;
}

TEST(Hierarchy, SameNodesWhateverTheThreads) {
    // A real scan (the large one in release only) and faces as unevenly spread as can be: each
    // twice as far out along x as the one before, so that every middle split cuts one face off.
    std::vector<const char*> names = {"knot1", "elephant"};
    if (!cgalmesh::SANITIZED) names.push_back("bunny00");
    for (const char* name : names) {
        CObject3D* o = cgalmesh::Load(name);
        ASSERT_NE(o, nullptr) << name;
        o->Calculate();
        auto corner = [o](int f, int c) { return o->Faces[f].vp[c]->Calc; };
        const FaceHierarchy one = Built(o->nFaces, corner, 1);
        EXPECT_LT(Check(one, o->nFaces, corner, name), 64) << name;
        for (int threads : {2, 8}) EXPECT_TRUE(SameNodes(one, Built(o->nFaces, corner, threads))) << name << " " << threads;
        cgalmesh::Release(o);
    }
    // A sheet of 160,000 small triangles, wavy: its top two levels of splits are partitioned by
    // chunk jobs (the second from the first one's output), and its walk nodes made by several.
    auto sheet = [](int f, int c) {
        const int x = f % 400 + (c == 1), y = f / 400 + (c == 2);
        return vmake((float)x, (float)y, std::sin(0.05f * (float)x) * std::cos(0.07f * (float)y));
    };
    const FaceHierarchy flat = Built(160000, sheet, 1);
    EXPECT_LT(Check(flat, 160000, sheet, "sheet"), 64);
    EXPECT_TRUE(SameNodes(flat, Built(160000, sheet, 8)));

    const int n = cgalmesh::SANITIZED ? 3000 : 12000;
    auto spread = [](int f, int c) {
        const float x = std::ldexp(1.0f, f % 120) * (1.0f + (float)(f / 120) * 1e-3f);
        return vmake(x + (c == 1 ? 0.5f : 0.0f), c == 2 ? 1.0f : 0.0f, 0.0f);
    };
    const FaceHierarchy one = Built(n, spread, 1);
    EXPECT_LT(Check(one, n, spread, "spread"), 64);  // the walk's stack holds 128 entries
    EXPECT_TRUE(SameNodes(one, Built(n, spread, 8)));
}

TEST(Hierarchy, CoincidentAndNonFiniteFaces) {
    struct Case {
        const char* what;
        int n;
        std::function<CVector(int, int)> corner;
        size_t nodes;  // 0: not checked
    } cases[] = {
        {"no face", 0, [](int, int) { return vmake(0, 0, 0); }, 0},
        {"one face", 1, [](int, int c) { return vmake((float)c, 0, 0); }, 1},
        // Centres that all coincide cannot be split: one leaf.
        {"coincident", 5000, [](int, int c) { return vmake((float)c, (float)(c == 2), 0); }, 1},
        {"not a number", 9000,
         [](int f, int c) {
             return f % 7 == 0 ? vmake(std::numeric_limits<float>::quiet_NaN(), 0, 0) : vmake((float)f, (float)c, 0);
         },
         0},
        {"infinite", 9000,
         [](int f, int c) {
             return f % 5 == 0 ? vmake(std::numeric_limits<float>::infinity() * (f % 2 ? 1 : -1), 0, 0)
                               : vmake((float)f, (float)c, 0);
         },
         0},
    };
    for (const Case& c : cases) {
        const FaceHierarchy b = Built(c.n, c.corner, 4);
        if (c.n == 0) {
            EXPECT_TRUE(b.nodes.empty()) << c.what;
            continue;
        }
        if (c.nodes) {
            EXPECT_EQ(b.nodes.size(), c.nodes) << c.what;
        }
        Check(b, c.n, c.corner, c.what);
        EXPECT_TRUE(SameNodes(b, Built(c.n, c.corner, 1))) << c.what;
    }
}

// The faces whose leaf the segment reaches through the built tree's boxes, each tested alone.
std::vector<int> Reached(const FaceHierarchy& b, const CVector& A, const CVector& B) {
    std::vector<int> out;
    if (b.nodes.empty()) return out;
    const float a[3] = {A.x, A.y, A.z};
    const float inv[3] = {1.0f / (B.x - A.x), 1.0f / (B.y - A.y), 1.0f / (B.z - A.z)};
    std::vector<int> stack = {0};
    while (!stack.empty()) {
        const FaceHierarchy::Node& n = b.nodes[(size_t)stack.back()];
        stack.pop_back();
        float t0;
        if (!Slab(n.lo, n.hi, a, inv, 1e7f, &t0)) continue;
        if (n.left >= 0) {
            stack.push_back(n.left);
            stack.push_back(n.right);
            continue;
        }
        for (int i = n.first; i < n.first + n.count; i++) out.push_back(b.faces[(size_t)i]);
    }
    return out;
}

// The walk's wide nodes reach, once each, every face the built tree's boxes reach: on
// random segments, on segments that lie in a plane of a node's box (parallel to it, a direction
// component zero) or start on one, and on trees whose boxes are not finite (faces at infinity).
TEST(Hierarchy, WalkReachesWhatTheTreesBoxesReach) {
    CObject3D* o = cgalmesh::Load("elephant");
    ASSERT_NE(o, nullptr);
    o->Calculate();
    struct Case {
        const char* what;
        int n;
        std::function<CVector(int, int)> corner;
    } cases[] = {
        {"elephant", o->nFaces, [o](int f, int c) { return o->Faces[f].vp[c]->Calc; }},
        {"infinite", 3000,
         [](int f, int c) {
             return f % 5 == 0 ? vmake(std::numeric_limits<float>::infinity() * (f % 2 ? 1 : -1), 0, 0)
                               : vmake((float)(f % 60), (float)(f / 60) + (float)c * 0.5f, (float)(c == 2));
         }},
    };
    for (const Case& c : cases) {
        const FaceHierarchy b = Built(c.n, c.corner, 2);
        ASSERT_FALSE(b.wide.empty()) << c.what;
        EXPECT_EQ(b.finiteBoxes, std::string(c.what) != "infinite");
        std::mt19937 g(3);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::uniform_int_distribution<int> pick(0, (int)b.nodes.size() - 1);
        const FaceHierarchy::Node& root = b.nodes[0];
        auto inRoot = [&](int k, float s) {
            const float lo = std::isfinite(root.lo[k]) ? root.lo[k] : -100.0f, hi = std::isfinite(root.hi[k]) ? root.hi[k] : 100.0f;
            return lo + (hi - lo) * (0.5f + 0.6f * s);
        };
        for (int i = 0; i < 3000; i++) {
            CVector A, B;
            for (int k = 0; k < 3; k++) {
                (&A.x)[k] = inRoot(k, u(g));
                (&B.x)[k] = inRoot(k, u(g));
            }
            if (i % 3) {
                // On the plane of a node's face: the segment's component along that axis fixed at
                // the box's bound (at both ends every third time, at its start otherwise).
                const FaceHierarchy::Node& n = b.nodes[(size_t)pick(g)];
                const int k = i % 3 == 1 ? (i / 3) % 3 : (i / 9) % 3;
                const float plane = i % 2 ? n.lo[k] : n.hi[k];
                if (!std::isfinite(plane)) continue;
                (&A.x)[k] = plane;
                if (i % 3 == 1) (&B.x)[k] = plane;
            }
            std::vector<int> want = Reached(b, A, B), got;
            const float best = 1e7f;
            Walk(b, A, B, best, [&](int first, int count) {
                for (int i = first; i < first + count; i++) got.push_back(b.faces[(size_t)i]);
            });
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end()) << c.what << " segment " << i;
            EXPECT_TRUE(std::includes(got.begin(), got.end(), want.begin(), want.end())) << c.what << " segment " << i;
        }
    }
    cgalmesh::Release(o);
}

// The eight-box pass (processors with AVX) gives the four-box passes' mask and entries, bit for
// bit, on random segments through random walk nodes of a real mesh, some of them starting on a
// plane of a child's box.
TEST(Hierarchy, EightBoxesAtOnceAsFourAtATime) {
    if (!RAY_AVX) GTEST_SKIP() << "no AVX on this processor";
    CObject3D* o = cgalmesh::Load("elephant");
    ASSERT_NE(o, nullptr);
    o->Calculate();
    const FaceHierarchy b = Built(o->nFaces, [o](int f, int c) { return o->Faces[f].vp[c]->Calc; }, 2);
    ASSERT_TRUE(b.finiteBoxes);
    std::mt19937 g(5);
    std::uniform_real_distribution<float> u(-1.5f, 1.5f);
    std::uniform_int_distribution<int> pick(0, (int)b.wide.size() - 1), lane(0, FaceHierarchy::WIDTH - 1);
    int met = 0;
    for (int i = 0; i < 20000; i++) {
        const FaceHierarchy::Wide& w = b.wide[(size_t)pick(g)];
        // Near the centre of the node's first child, from up to three times its extent away.
        float a[3], e[3];
        for (int k = 0; k < 3; k++) {
            const float c = 0.5f * (w.lo[k][0] + w.hi[k][0]), r = w.hi[k][0] - w.lo[k][0] + 1e-3f;
            a[k] = c + 3.0f * r * u(g);
            e[k] = 2.0f * c - a[k] + r * u(g);
        }
        if (i % 4 == 0) {
            const int c = lane(g), k = i / 4 % 3;
            if (w.count[c] >= 0) a[k] = i % 8 ? w.lo[k][c] : w.hi[k][c];
        }
        const float inv[3] = {1.0f / (e[0] - a[0]), 1.0f / (e[1] - a[1]), 1.0f / (e[2] - a[2])};
        bool exact = true;
        for (int k = 0; k < 3; k++) exact = exact && std::isfinite(inv[k]) && inv[k] != 0.0f;
        if (!exact) continue;
        const float best = i % 3 ? 1e7f : 0.5f;
        float four[FaceHierarchy::WIDTH], eight[FaceHierarchy::WIDTH];
        const int m4 = FourByFour(w, a, inv, best, four), m8 = EightChildren(w, a, inv, best, eight);
        ASSERT_EQ(m4, m8) << "segment " << i;
        ASSERT_EQ(std::memcmp(four, eight, sizeof four), 0) << "segment " << i;
        met += m4 != 0;
    }
    EXPECT_GT(met, 5000);
    cgalmesh::Release(o);
}

// Finish frees the built nodes; the walk's own nodes stay, and a second Finish keeps them.
TEST(Hierarchy, FinishFreesTheBuiltNodes) {
    auto sheet = [](int f, int c) {
        return vmake((float)(f % 50 + (c == 1)), (float)(f / 50 + (c == 2)), 0.1f * (float)(f % 7));
    };
    const FaceHierarchy kept = Built(5000, sheet, 2);
    FaceHierarchy b;
    RayJobs jobs(2);
    b.Build(jobs, 5000, CornersOf(sheet));
    jobs.Run();
    b.Finish();
    EXPECT_TRUE(b.nodes.empty());
    ASSERT_EQ(b.wide.size(), kept.wide.size());
    b.Finish();
    ASSERT_EQ(b.wide.size(), kept.wide.size());
    for (const CVector& A : {vmake(-5, 10.5f, 0.3f), vmake(25.2f, -3, 5), vmake(60, 101, -1)}) {
        const CVector B = vmake(49.9f - A.x, 99.7f - A.y, 0.2f - A.z);
        std::vector<int> got, want;
        auto into = [](const FaceHierarchy& h, std::vector<int>& out) {
            return [&h, &out](int first, int count) {
                for (int i = first; i < first + count; i++) out.push_back(h.faces[(size_t)i]);
            };
        };
        Walk(b, A, B, 1e7f, into(b, got));
        Walk(kept, A, B, 1e7f, into(kept, want));
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, want);
    }
}

TEST(Hierarchy, JobsThatAddJobsAllRunOnce) {
    // A binary tree of jobs 12 levels deep, each adding its two children, on `threads`; the first
    // job that did not run once, 0 when all did.
    auto tree = [](int threads) {
        std::vector<std::atomic<int>> runs(1 << 12);
        RayJobs jobs(threads);
        std::function<void(int)> node = [&](int i) {
            runs[(size_t)i].fetch_add(1);
            for (int c : {2 * i, 2 * i + 1})
                if (c < (1 << 12)) jobs.Add([&node, c] { node(c); });
        };
        jobs.Add([&node] { node(1); });
        jobs.Run();
        int wrong = 0;
        for (int i = 1; i < (1 << 12) && !wrong; i++)
            if (runs[(size_t)i].load() != 1) wrong = i;
        jobs.Run();  // nothing left: returns at once
        return wrong;
    };
    // The kept threads serve runs of more threads, then fewer.
    for (int threads : {1, 3, 8, 2}) EXPECT_EQ(tree(threads), 0) << threads << " threads";
    // Runs on several threads at once: those that do not get the kept threads start their own.
    std::atomic<int> good{0};
    std::vector<std::thread> runs;
    for (int k = 0; k < 3; k++)
        runs.emplace_back([&] {
            for (int again = 0; again < 5; again++) good += tree(4) == 0;
        });
    for (std::thread& t : runs) t.join();
    EXPECT_EQ(good.load(), 15);
}

}  // namespace
