#include "pointcloud/icpfit.h"

#include "pointcloud/icp.h"

void ICP_FIT_ARRAY(float* M, int nM, float* T, int nT, CMatrix& Rout, CMatrix& Tout)
{
    Matrix R = Matrix::eye(3), t(3, 1);
    {
        IcpPointToPoint icp(M, nM, 3);
        icp.fit(T, nT, R, t, -1.0f);
    }
    FitterMatrices(R, t, Rout, Tout);
}

void FitterMatrices(const Matrix& R, const Matrix& t, CMatrix& Rout, CMatrix& Tout)
{
    Rout.Id();
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) Rout.m[i][j] = R(i, j);
    // The translation row is -t carried by Rout, so that Rout then Tout undoes x -> R x + t
    // exactly (a row of -t alone would leave an error of (I - R') t whenever R turns).
    Tout.Id();
    for (int j = 0; j < 3; j++) {
        float s = 0.0f;
        for (int i = 0; i < 3; i++) s += -t(i, 0) * R(i, j);
        Tout.m[3][j] = s;
    }
}
