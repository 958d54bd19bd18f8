/*
 * Builds a surface from a cloud in passes over its marked vertices. The first pass takes their
 * radius and box, from which PointSquareGrid chooses cell counts or refuses. The next sorts the
 * vertices by cell, so a vertex's neighbours are one contiguous run of a list rather than a
 * search. The last pass turns each vertex that has neighbours into four corners and two faces.
 */
#include "pointcloud/pointsquares.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/facedistances.h"
#include "textures/preview.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

bool PointSquareGrid(float dx, float dy, float dz, long long& nx, long long& ny, long long& nz)
{
    const float e[3] = {dx, dy, dz};
    // The negated test refuses NaN along with zero and negative extents; nx, ny and nz stay
    // unwritten on every false return.
    for (float v : e)
        if (!(v > 0) || !std::isfinite(v)) return false;
    // The thinnest axis decides; ties fall to the later axis.
    const int s = dx < dy && dx < dz ? 0 : (dy < dx && dy < dz ? 1 : 2);
    const int a = (s + 1) % 3, b = (s + 2) % 3;
    long long n[3];
    // Extents 1, 2, 4 give 80, 160, 320. Extents 0.1, 2, 3 are thin against both others (0.1 is
    // below 0.25 and 0.375) and give 4, 20, 30.
    if (e[s] >= e[a] / 8 || e[s] >= e[b] / 8) {
        n[s] = 80;
        n[a] = (long long)(80.0 * e[a] / e[s]);
        n[b] = (long long)(80.0 * e[b] / e[s]);
    } else {
        n[s] = 4;
        n[a] = (long long)(10.0 * e[a]);
        n[b] = (long long)(10.0 * e[b]);
    }
    for (long long v : n)
        if (v < 1 || v > POINT_SQUARES_MAX_CELLS) return false;
    // Each factor is at most 2^28 here and the first product is checked before the third factor is
    // applied, so no product passes 2^56.
    if (n[0] * n[1] > POINT_SQUARES_MAX_CELLS || n[0] * n[1] * n[2] > POINT_SQUARES_MAX_CELLS) return false;
    nx = n[0];
    ny = n[1];
    nz = n[2];
    return true;
}

CObject3D* ModelizePointCloudSquares(CObject3D* object)
{
    CObject3D* out = new CObject3D();
    if (!object || object->nVertices <= 0) return out;
    float R = 0;
    CVector lo = vmake(1e7f, 1e7f, 1e7f), hi = vmake(-1e7f, -1e7f, -1e7f);
    int marked = 0;
    for (int i = 0; i < object->nVertices; i++) {
        const CVertex& v = object->Vertices[i];
        if (v.tag == 0) continue;
        marked++;
        R = std::max(R, v.Stok.Norme());
        lo = vmake(std::min(lo.x, v.Stok.x), std::min(lo.y, v.Stok.y), std::min(lo.z, v.Stok.z));
        hi = vmake(std::max(hi.x, v.Stok.x), std::max(hi.y, v.Stok.y), std::max(hi.z, v.Stok.z));
    }
    if (marked == 0) return out;
    // R is measured from the local origin, not from the box centre, so the margin also grows with
    // the cloud's distance from it.
    const float m = 0.1f * R;
    const CVector min = vsub(lo, vmake(m, m, m)), max = vadd(hi, vmake(m, m, m));
    const CVector d = vsub(max, min);
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * R;
    long long nx, ny, nz;
    // This return comes after RAYON_MINIMAL_COLLIDE_REMODEL is set and skips Attribs.
    if (!PointSquareGrid(d.x, d.y, d.z, nx, ny, nz)) return out;
    // Cell (ix, iy, iz) at (iz ny + iy) nx + ix; the margin keeps the points inside, the clamp
    // guards the rounding at the top. Only occupied cells are held: the marked vertices sorted by
    // cell, in vertex order within each.
    auto axis = [](float c, float lo, float n, float extent) {
        const float f = (c - lo) * (n / extent);
        if (!(f > 0)) return 0LL;
        return f >= n - 1 ? (long long)n - 1 : (long long)f;
    };
    std::vector<std::pair<long long, int>> byCell;
    byCell.reserve((size_t)marked);
    for (int i = 0; i < object->nVertices; i++) {
        const CVertex& v = object->Vertices[i];
        if (v.tag == 0) continue;
        const long long ix = axis(v.Stok.x, min.x, (float)nx, d.x), iy = axis(v.Stok.y, min.y, (float)ny, d.y),
                        iz = axis(v.Stok.z, min.z, (float)nz, d.z);
        byCell.push_back({(iz * ny + iy) * nx + ix, i});
    }
    std::sort(byCell.begin(), byCell.end());
    // Each marked vertex's cell as a range of byCell.
    std::vector<std::pair<size_t, size_t>> cellOf((size_t)object->nVertices, {0, 0});
    // Ranges are half open: sorted cells 5, 5, 9 give the first two vertices {0, 2} and the third
    // {2, 3}, a range holding only itself.
    for (size_t a = 0; a < byCell.size();) {
        size_t b = a;
        while (b < byCell.size() && byCell[b].first == byCell[a].first) b++;
        for (size_t k = a; k < b; k++) cellOf[(size_t)byCell[k].second] = {a, b};
        a = b;
    }
    out->Init(4 * marked, 2 * marked);
    // Must run before the loop below, which reads the world values Calc and NormCalc.
    object->Calculate();
    int squares = 0;
    // Squares in vertex order.
    for (int i = 0; i < object->nVertices; i++) {
        const CVertex& v = object->Vertices[i];
        if (v.tag == 0) continue;
        float sum = 0;
        int k = 0;
        for (size_t c = cellOf[(size_t)i].first; c < cellOf[(size_t)i].second; c++)
            if (const int j = byCell[c].second; j != i) {
                sum += vsub(object->Vertices[j].Stok, v.Stok).Norme();
                k++;
            }
        // A vertex alone in its cell has no spacing to measure, and the mean would divide by zero.
        if (k == 0) continue;
        // s is half the side: a mean distance of 2 gives 3.4 each way from the centre.
        const float s = 1.7f * sum / (float)k;
        CVector b0, b1;
        b0.Base(v.NormCalc, 0);
        b1.Base(v.NormCalc, 1);
        const CVector& c = v.Calc;
        const CVector corners[4] = {vsub(c, vscale(vadd(b0, b1), s)), vadd(c, vscale(vsub(b0, b1), s)), vadd(c, vscale(vadd(b0, b1), s)),
                                    vadd(c, vscale(vsub(b1, b0), s))};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int q = 0; q < 4; q++) {
            // Indexed by squares made, not by i, so skipped vertices leave no gaps.
            CVertex& w = out->Vertices[4 * squares + q];
            w = CVertex{};
            w.Stok = corners[q];
            w.Map.Init(uv[q][0], uv[q][1]);
            w.Diffuse.Init(1, 1, 1, 1);
        }
        for (int f = 0; f < 2; f++) {
            CFace& F = out->Faces[2 * squares + f];
            F = CFace{};
            // Square 2 gets faces (8, 9, 10) and (8, 10, 11), sharing the diagonal 8 to 10.
            F.Init(4 * squares, 4 * squares + 1 + f, 4 * squares + 2 + f);
            F.nT = 0;
        }
        squares++;
    }
    if (squares == 0) {
        // The arrays sized for every marked vertex go with the object.
        ReleaseObject(out);
        out = new CObject3D();
    } else {
        // Init sized the arrays for the upper bound; the counts drop to the filled part before
        // SetFaces and CalculateNormals run.
        out->nVertices = 4 * squares;
        out->nFaces = 2 * squares;
        out->SetFaces();
        out->CalculateNormals(-1);
    }
    Attribs(out, object);
    // The corners are already world positions, so a placement kept here would apply twice.
    out->Coo.Init(0, 0, 0);
    out->Rot.Init(0, 0, 0);
    out->Modified = 1;
    return out;
}
