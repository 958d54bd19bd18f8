#include "pointcloud/planes.h"

#include "pointcloud/cloudselect.h"
#include "pointcloud/planegrow.h"

#include "core/matrixmxn.h"
#include "mesh/object3d.h"

#include <cmath>
#include <vector>

namespace {

bool valid(const CVector& p) { return !__nanish(p.x) && !__nanish(p.y) && !__nanish(p.z); }
bool finite3(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// p moves 80 % of the way to its projection on the plane n . p = d.
void flatten(CVector& p, const CVector& n, float d)
{
    const float s = n.x * p.x + n.y * p.y + n.z * p.z - d;
    p.Init(((p.x - s * n.x) * 4 + p.x) * 0.2f, ((p.y - s * n.y) * 4 + p.y) * 0.2f, ((p.z - s * n.z) * 4 + p.z) * 0.2f);
}

// The selected vertices' least-squares plane as a unit normal (a, b, -1) / |..| and offset d;
// false when there is none.
bool selectedPlane(CObject3D* cloud, CVector& n, float& d)
{
    std::vector<CVector> pts;
    CVector sum;
    sum.Init(0, 0, 0);
    for (int i = 0; i < cloud->nVertices; i++)
        if (cloud->Vertices[i].tag2) {
            const CVector& p = cloud->Vertices[i].Stok;
            pts.push_back(p);
            sum.x += p.x;
            sum.y += p.y;
            sum.z += p.z;
        }
    float a, b, c;
    if (!PlaneFitLeastSquares(pts.data(), (int)pts.size(), a, b, c)) return false;
    n.Init(a, b, -1.0f);
    n.Normalise();
    const float k = 1.0f / (float)pts.size();
    d = n.x * sum.x * k + n.y * sum.y * k + n.z * sum.z * k;
    return finite3(n) && std::isfinite(d);
}

}  // namespace

bool PlaneFitLeastSquares(const CVector* points, int n, float& a, float& b, float& c)
{
    if (n < 3) return false;
    // The normal equations are singular exactly when the points' x-y projections lie on a line
    // (their centred 2 x 2 scatter is singular): tested first, in double precision, since the
    // float inverse of a singular matrix gives finite nonsense as often as infinities.
    double mx = 0, my = 0;
    for (int i = 0; i < n; i++) {
        mx += points[i].x;
        my += points[i].y;
    }
    mx /= n;
    my /= n;
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < n; i++) {
        const double dx = points[i].x - mx, dy = points[i].y - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    if (!(sxx > 0) || !(syy > 0) || !(sxx * syy - sxy * sxy > 1e-9 * sxx * syy)) return false;

    CMatrix_MxN A, Z;
    A.Init(n, 3);
    Z.Init(n, 1);
    for (int i = 0; i < n; i++) {
        A(i, 0) = points[i].x;
        A(i, 1) = points[i].y;
        A(i, 2) = 1.0f;
        Z(i, 0) = points[i].z;
    }
    CMatrix_MxN* At = A.Transpose();
    CMatrix_MxN AtA, inv, P, X;
    AtA.Mul(At, &A);
    inv.Inverse(&AtA);
    P.Mul(&inv, At);
    X.Mul(&P, &Z);
    delete At;
    if (X.rows != 3 || X.columns != 1) return false;
    a = X(0, 0);
    b = X(1, 0);
    c = X(2, 0);
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

void AutoAveragePlane(CObject3D* cloud, CVector n)
{
    CVector sum;
    sum.Init(0, 0, 0);
    int k = 0;
    for (int i = 0; i < cloud->nVertices; i++)
        if (cloud->Vertices[i].tag2) {
            const CVector& p = cloud->Vertices[i].Stok;
            sum.x += p.x;
            sum.y += p.y;
            sum.z += p.z;
            k++;
        }
    if (k == 0) return;
    const float inv = 1.0f / (float)k;
    const float d = n.x * sum.x * inv + n.y * sum.y * inv + n.z * sum.z * inv;
    if (!finite3(n) || !std::isfinite(d)) return;
    for (int i = 0; i < cloud->nVertices; i++)
        if (cloud->Vertices[i].tag2) flatten(cloud->Vertices[i].Stok, n, d);
}

void AutoAveragePlane(CObject3D* cloud)
{
    CVector n;
    float d;
    if (!selectedPlane(cloud, n, d)) return;
    for (int i = 0; i < cloud->nVertices; i++)
        if (cloud->Vertices[i].tag2) flatten(cloud->Vertices[i].Stok, n, d);
}

void DisableNonAveragePlane(CObject3D* cloud, float x)
{
    CVector n;
    float d;
    if (!selectedPlane(cloud, n, d)) return;
    for (int i = 0; i < cloud->nVertices; i++) {
        CVertex& v = cloud->Vertices[i];
        if (v.tag2 && n.x * v.Stok.x + n.y * v.Stok.y + n.z * v.Stok.z - d > x) v.tag2 = 0;
    }
}

void AutoSelectionPlaning(CObject3D* cloud)
{
    // Radius and box of the valid vertices, before anything is written: a cloud without valid
    // vertices, or all at the origin, has no plane and stays as it is.
    float r2 = 0.0f;
    CVector min, max;
    min.Init(10000000.0f, 10000000.0f, 10000000.0f);
    max.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < cloud->nVertices; i++) {
        const CVector& p = cloud->Vertices[i].Stok;
        if (!valid(p)) continue;
        r2 = std::max(r2, p.x * p.x + p.y * p.y + p.z * p.z);
        min.Init(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max.Init(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    const float R = std::sqrt(r2);
    if (!(R > 0.0f) || !std::isfinite(R)) return;
    const float grow = 0.1f * R;
    min.Init(min.x - grow, min.y - grow, min.z - grow);
    max.Init(max.x + grow, max.y + grow, max.z + grow);
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * R;

    // The detection's own index: 50 cells on the smallest extent (4 for a thin box), cell
    // (ix, iy, iz) at (iz ny + iy) nx + ix.
    CVector extent;
    extent.Init(max.x - min.x, max.y - min.y, max.z - min.z);
    long long nx, ny, nz;
    CloudCellCounts(extent, 50.0f, 4.0f, 3.125f, nx, ny, nz);
    std::vector<std::vector<int>> own((size_t)(nx * ny * nz));
    auto ownCell = [&](const CVector& p) {
        auto axis = [](float v, float lo, float hi, long long n) {
            long long i = (long long)((v - lo) * (float)n / (hi - lo));
            return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
        };
        return (axis(p.z, min.z, max.z, nz) * ny + axis(p.y, min.y, max.y, ny)) * nx + axis(p.x, min.x, max.x, nx);
    };
    for (int i = 0; i < cloud->nVertices; i++) {
        CVertex& v = cloud->Vertices[i];
        const bool ok = valid(v.Stok);
        v.tag = ok ? 1 : 0;
        if (!ok) {
            v.group = -1;
            continue;
        }
        own[(size_t)ownCell(v.Stok)].push_back(i);
        const float y = std::fabs(v.Norm.y);
        v.group = y > 0.92f || y < 0.0799999833f ? 0 : 1;
    }

    float radius;
    CList<int>* cells = nullptr;
    long long sx, sy, sz;
    CVector smin, smax;
    OpenCloudSelectPlane(cloud, radius, cells, sx, sy, sz, smin, smax);
    const CloudGrid second{smin, smax, sx, sy, sz};
    const float h = (max.y - min.y) * 0.0833333358f;

    // Vertices only turn from group 0 to 1, so the scan for the next seed resumes where the last
    // one was found; the selection is cleared through the list of what was selected.
    for (int i = 0; i < cloud->nVertices; i++) cloud->Vertices[i].tag2 = 0;
    std::vector<int> selected;
    size_t cell = 0, pos = 0;
    for (;;) {
        int seed = -1;
        for (; cell < own.size(); cell++, pos = 0) {
            for (; pos < own[cell].size(); pos++)
                if (cloud->Vertices[own[cell][pos]].group == 0) {
                    seed = own[cell][pos];
                    break;
                }
            if (seed >= 0) break;
        }
        if (seed < 0) break;

        for (int i : selected) cloud->Vertices[i].tag2 = 0;
        selected.clear();
        const CVertex& s = cloud->Vertices[seed];
        CVector n = s.Norm;
        if (n.y > 0.92f) n.Init(0, 1, 0);
        else if (n.y < -0.92f) n.Init(0, -1, 0);
        else n.y = 0.0f;
        n.Normalise();
        const CVector sp = s.Stok;
        int joined = 0;
        for (int i : own[cell]) {
            CVertex& v = cloud->Vertices[i];
            if (v.group != 0 && v.group != 1) continue;
            const bool close = std::fabs(n.x * (v.Stok.x - sp.x) + n.y * (v.Stok.y - sp.y) + n.z * (v.Stok.z - sp.z)) < h;
            if (i == seed || (n.x * v.Norm.x + n.y * v.Norm.y + n.z * v.Norm.z > 0.92f && close)) {
                v.tag2 = 1;
                selected.push_back(i);
                joined++;
            }
        }
        if (joined > 50) {
            CloudGrowSelection(cloud, cells, second, 0.9f, false, &selected);
            for (int i : selected) cloud->Vertices[i].group = 1;
            AutoAveragePlane(cloud, n);
        } else {
            for (int i : selected) cloud->Vertices[i].group = 1;
        }
    }
    CloseCloudSelectPlane(cloud, radius, cells, sx, sy, sz, smin, smax);
    cloud->Modified = 1;
}
