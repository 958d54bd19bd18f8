#include "core/lcp.h"
#include "core/tests/corecheck.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using corecheck::Fill;
using corecheck::ExpectRows;

// One free variable that does not interact with the complementary ones.
struct Problem {
    CMatrix_MxN A, B, C, D, b, c, x, z, w;
    Problem(std::vector<float> d, std::vector<float> cc)
    {
        int n = (int)cc.size();
        Fill(A, 1, 1, {1});
        B.Init(1, n);
        C.Init(n, 1);
        Fill(D, n, n, d);
        Fill(b, 1, 1, {0});
        Fill(c, n, 1, cc);
    }
    void Solve() { CMatrix_MxN::ResolveLCP(&A, &B, &C, &D, &b, &c, &x, &z, &w, false); }
};

}  // namespace

TEST(LCP, OnePivot)
{
    Problem p({1}, {-2});
    p.Solve();
    ExpectRows(p.z, 1, 1, {2});
    ExpectRows(p.w, 1, 1, {0});
    ExpectRows(p.x, 1, 1, {0});
}

TEST(LCP, TwoVariablesBothActive)
{
    Problem p({2, 1, 1, 2}, {-5, -6});
    p.Solve();
    ExpectRows(p.z, 2, 1, {4.0f / 3, 7.0f / 3});
    ExpectRows(p.w, 2, 1, {0, 0});
}

TEST(LCP, TwoVariablesOneActive)
{
    Problem p({2, 1, 1, 2}, {-5, 6});
    p.Solve();
    ExpectRows(p.z, 2, 1, {2.5f, 0});
    ExpectRows(p.w, 2, 1, {0, 8.5f});
}

TEST(LCP, FeasibleWithoutPivot)
{
    Problem p({2, 1, 1, 2}, {1, 2});
    Fill(p.A, 1, 1, {2});
    Fill(p.b, 1, 1, {3});
    p.Solve();
    ExpectRows(p.z, 2, 1, {0, 0}, 0);
    ExpectRows(p.w, 2, 1, {1, 2}, 0);
    ExpectRows(p.x, 1, 1, {-1.5f});
}

TEST(LCP, CoupledFreeVariable)
{
    // x + z = 1 (A x + B z + b = 0 with b = -1); w = x + 2z - 3.
    // With z = 0, w = -2 < 0; with w = 0: x = 1 - z, 1 + z - 3 = 0, z = 2, x = -1.
    CMatrix_MxN A, B, C, D, b, c, x, z, w;
    Fill(A, 1, 1, {1});
    Fill(B, 1, 1, {1});
    Fill(C, 1, 1, {1});
    Fill(D, 1, 1, {2});
    Fill(b, 1, 1, {-1});
    Fill(c, 1, 1, {-3});
    CMatrix_MxN::ResolveLCP(&A, &B, &C, &D, &b, &c, &x, &z, &w, true);
    ExpectRows(z, 1, 1, {2});
    ExpectRows(w, 1, 1, {0});
    ExpectRows(x, 1, 1, {-1});
}

// w = M z + q with z >= 0, w >= 0 and z.w = 0.
void ExpectComplementary(const std::vector<float> &d, const std::vector<float> &q,
                         const CMatrix_MxN &z, const CMatrix_MxN &w)
{
    int n = (int)q.size();
    for (int i = 0; i < n; i++) {
        float wi = q[i];
        for (int j = 0; j < n; j++) wi += d[i * n + j] * z.data[j];
        EXPECT_NEAR(w.data[i], wi, 1e-3f) << i;
        EXPECT_GE(z.data[i], -1e-5f) << i;
        EXPECT_GE(w.data[i], -1e-4f) << i;
        EXPECT_NEAR(z.data[i] * w.data[i], 0.0f, 1e-3f) << i;
    }
}

TEST(LCP, DegenerateProblemIsSolved)
{
    // A zero basic value appears after the first pivot; a row whose variable grows with the
    // entering one must not be taken as blocking there.
    std::vector<float> d = {4, 1, 0, 1, 1, 5, 1, 0, 0, 1, 6, 2, 1, 0, 2, 3};
    std::vector<float> q = {-1, 2, -7, -3};
    Problem p(d, q);
    p.Solve();
    ExpectRows(p.z, 4, 1, {0.2f, 0, 1.1f, 0.2f});
    ExpectRows(p.w, 4, 1, {0, 3.3f, 0, 0});
}

TEST(LCP, PositiveDefiniteProblemsAreSolved)
{
    // M = G^T G + I is positive definite: the pivoting must always find the solution.
    unsigned seed = 12345;
    auto next = [&seed](int lo, int hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (int)((seed >> 16) % (unsigned)(hi - lo + 1));
    };
    for (int t = 0; t < 200; t++) {
        int n = next(2, 6);
        std::vector<int> g(n * n);
        for (int &v : g) v = next(-3, 3);
        std::vector<float> d(n * n), q(n);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                int s = i == j;
                for (int k = 0; k < n; k++) s += g[k * n + i] * g[k * n + j];
                d[i * n + j] = (float)s;
            }
        for (float &v : q) v = (float)next(-6, 6);
        Problem p(d, q);
        p.Solve();
        SCOPED_TRACE(t);
        ExpectComplementary(d, q, p.z, p.w);
    }
}

TEST(LCP, InvExchangeColumnAndLine)
{
    CMatrix_MxN M, Minv, u, M2, Minv2;
    Fill(M, 2, 2, {1, 0, 0, 1});
    Fill(Minv, 2, 2, {1, 0, 0, 1});
    Fill(u, 2, 1, {2, 1});
    CMatrix_MxN::InvExchangeColumn(0, &M, &Minv, &u, &M2, &Minv2);
    ExpectRows(M2, 2, 2, {2, 0, 1, 1}, 0);
    ExpectRows(Minv2, 2, 2, {0.5f, 0, -0.5f, 1});

    CMatrix_MxN r, M3, Minv3;
    Fill(r, 1, 2, {3, 4});
    CMatrix_MxN::InvExchangeLine(1, &M2, &Minv2, &r, &M3, &Minv3);
    ExpectRows(M3, 2, 2, {2, 0, 3, 4}, 0);
    CMatrix_MxN prod;
    prod.Mul(&M3, &Minv3);
    ExpectRows(prod, 2, 2, {1, 0, 0, 1});
}
