// Builders and checks shared by the core tests: literal vectors, the row-vector point transform
// written out independently of CMatrix, and element-wise comparisons of vectors and MxN matrices.
#pragma once

#include "core/maths.h"
#include "core/matrixmxn.h"

#include <gtest/gtest.h>

#include <vector>

namespace corecheck {

constexpr float PI = 3.14159265f;

inline CVector V(float x, float y, float z)
{
    CVector v;
    v.Init(x, y, z);
    return v;
}

// p' = p.M, the system's row-vector convention.
inline CVector apply(const CVector &p, const CMatrix &m)
{
    return V(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
             p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
             p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

inline void expectVec(const CVector &v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// An MxN matrix of the given shape holding v row by row.
inline void Fill(CMatrix_MxN &m, int rows, int cols, std::vector<float> v)
{
    m.Init(rows, cols);
    for (int i = 0; i < rows * cols; i++) m.data[i] = v[i];
}

inline void ExpectRows(const CMatrix_MxN &m, int rows, int cols, std::vector<float> v, float eps = 1e-5f)
{
    ASSERT_EQ(m.rows, rows);
    ASSERT_EQ(m.columns, cols);
    for (int i = 0; i < rows * cols; i++) EXPECT_NEAR(m.data[i], v[i], eps) << "element " << i;
}

}  // namespace corecheck
