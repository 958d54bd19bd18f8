#include "pointcloud/meshdistance.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cmath>

std::vector<float> PointsToMeshDistances(const std::vector<float>& points, const CObject3D* mesh)
{
    std::vector<float> out;
    if (!mesh || mesh->nFaces <= 0) return out;
    std::vector<MeshNearest> near = PointsToMeshNearest(points, mesh);
    out.resize(near.size());
    for (size_t i = 0; i < near.size(); i++) out[i] = near[i].distance;
    return out;
}

std::vector<MeshNearest> PointsToMeshNearest(const std::vector<float>& points, const CObject3D* mesh)
{
    std::vector<MeshNearest> out;
    if (!mesh || mesh->nFaces <= 0) return out;
    const size_t np = points.size() / 3;
    out.resize(np);
    // A uniform grid over the points and the faces, each face listed in every cell its box
    // meets; a query walks shells of cells outward until no closer face can remain.
    CVector lo = mesh->Vertices[mesh->Faces[0].v0].Stok, hi = lo;
    auto grow = [&](const CVector& p) {
        lo.Init(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi.Init(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    };
    for (int j = 0; j < mesh->nFaces; j++) {
        const CFace& f = mesh->Faces[j];
        grow(mesh->Vertices[f.v0].Stok);
        grow(mesh->Vertices[f.v1].Stok);
        grow(mesh->Vertices[f.v2].Stok);
    }
    for (size_t i = 0; i < np; i++) grow(vmake(points[3 * i], points[3 * i + 1], points[3 * i + 2]));
    const CVector ext = vsub(hi, lo);
    const float big = std::max(std::max(ext.x, ext.y), std::max(ext.z, 1e-6f));
    const double cellsWanted = std::min(2.0e6, std::max(1.0, (double)mesh->nFaces));
    const double volume = std::max((double)ext.x, big * 1e-3) * std::max((double)ext.y, big * 1e-3) * std::max((double)ext.z, big * 1e-3);
    const float h = (float)std::cbrt(volume / cellsWanted);
    auto count = [&](float e) { return std::max(1, std::min(1024, (int)(e / h) + 1)); };
    const int nx = count(ext.x), ny = count(ext.y), nz = count(ext.z);
    // A flat axis (one cell, of no extent) takes the target size as its cell size: the stop test
    // below reads the smallest cell, and a size of nothing never let it pass.
    const float hx = std::max(ext.x / nx, h), hy = std::max(ext.y / ny, h), hz = std::max(ext.z / nz, h);
    const float hmin = std::min(hx, std::min(hy, hz));
    auto cell = [&](float v, float l, float s, int n) { return std::min(n - 1, std::max(0, (int)((v - l) / s))); };
    // Each face's corners side by side, and the cells' face lists in one array (cellStart[k] up
    // to cellStart[k + 1]): a query reads neither the vertex records nor a list of its own.
    std::vector<CVector> corners((size_t)3 * mesh->nFaces);
    struct Span {
        int x0, x1, y0, y1, z0, z1;  // the cells a face's box meets
    };
    std::vector<Span> spans(mesh->nFaces);
    // Each face's box widened past the rounding of its nearest point, and the largest squared
    // distance at which the box may stand for the face: a face whose box lies farther than the
    // nearest face found yet cannot be nearer, so its nearest point is not worked out. Within a
    // hundred lengths of its longest edge, a face not thin (twice its area at least a tenth of
    // that edge squared) has its worked-out nearest point inside the widened box; the sign tests
    // of a thin face, or of a point far off, may err enough to place it elsewhere in the face's
    // plane, so such a face is always measured.
    struct Box {
        float lo[3], hi[3], reach2;
    };
    std::vector<Box> boxes(mesh->nFaces);
    std::vector<size_t> cellStart((size_t)nx * ny * nz + 1, 0);
    for (int j = 0; j < mesh->nFaces; j++) {
        const CFace& f = mesh->Faces[j];
        const CVector& a = corners[3 * (size_t)j] = mesh->Vertices[f.v0].Stok;
        const CVector& b = corners[3 * (size_t)j + 1] = mesh->Vertices[f.v1].Stok;
        const CVector& c = corners[3 * (size_t)j + 2] = mesh->Vertices[f.v2].Stok;
        {
            Box& x = boxes[j];
            const CVector ab = vsub(b, a), ac = vsub(c, a);
            const double l2 = std::max((double)vdot(ab, ab), std::max((double)vdot(ac, ac), (double)vdist2(b, c)));
            const CVector n = vcross(ab, ac);
            const bool thin = !((double)vdot(n, n) >= 1e-2 * l2 * l2);
            x.reach2 = thin ? -1.0f : (float)(1e4 * l2);
            const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
            const float widen = (float)(1e-4 * std::sqrt(l2));
            for (int k = 0; k < 3; k++) {
                const float l = std::min(pa[k], std::min(pb[k], pc[k])), u = std::max(pa[k], std::max(pb[k], pc[k]));
                const float m = widen + 1e-4f * std::max(std::fabs(l), std::fabs(u));
                x.lo[k] = l - m, x.hi[k] = u + m;
            }
        }
        Span& s = spans[j];
        s.x0 = cell(std::min(a.x, std::min(b.x, c.x)), lo.x, hx, nx), s.x1 = cell(std::max(a.x, std::max(b.x, c.x)), lo.x, hx, nx);
        s.y0 = cell(std::min(a.y, std::min(b.y, c.y)), lo.y, hy, ny), s.y1 = cell(std::max(a.y, std::max(b.y, c.y)), lo.y, hy, ny);
        s.z0 = cell(std::min(a.z, std::min(b.z, c.z)), lo.z, hz, nz), s.z1 = cell(std::max(a.z, std::max(b.z, c.z)), lo.z, hz, nz);
        for (int x = s.x0; x <= s.x1; x++)
            for (int y = s.y0; y <= s.y1; y++)
                for (int z = s.z0; z <= s.z1; z++) cellStart[((size_t)z * ny + y) * nx + x + 1]++;
    }
    for (size_t k = 1; k < cellStart.size(); k++) cellStart[k] += cellStart[k - 1];
    std::vector<int> cellFaces(cellStart.back());
    {
        std::vector<size_t> fill(cellStart.begin(), cellStart.end() - 1);
        for (int j = 0; j < mesh->nFaces; j++) {
            const Span& s = spans[j];
            for (int x = s.x0; x <= s.x1; x++)
                for (int y = s.y0; y <= s.y1; y++)
                    for (int z = s.z0; z <= s.z1; z++) cellFaces[fill[((size_t)z * ny + y) * nx + x]++] = j;
        }
    }
    // The query that last measured each face: a face listed in several cells is measured once a
    // query (a second measure gives the same distance and cannot win the tie below).
    std::vector<size_t> measuredBy(mesh->nFaces, (size_t)-1);
    const int maxRing = std::max(nx, std::max(ny, nz));
    for (size_t i = 0; i < np; i++) {
        const CVector p = vmake(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
        const float pp[3] = {p.x, p.y, p.z};
        const int cx = cell(p.x, lo.x, hx, nx), cy = cell(p.y, lo.y, hy, ny), cz = cell(p.z, lo.z, hz, nz);
        float best2 = 3.0e38f;
        MeshNearest& nearest = out[i];
        nearest.face = -1;
        for (int r = 0; r <= maxRing; r++) {
            // The shell's cells inside the grid only: a thin grid has most of a shell outside.
            for (int x = std::max(0, cx - r); x <= std::min(nx - 1, cx + r); x++)
                for (int y = std::max(0, cy - r); y <= std::min(ny - 1, cy + r); y++)
                    for (int z = std::max(0, cz - r); z <= std::min(nz - 1, cz + r); z++) {
                        if (std::max(std::abs(x - cx), std::max(std::abs(y - cy), std::abs(z - cz))) != r) {
                            z = cz + r - 1;  // inside the shell: on to its far side along z
                            continue;
                        }
                        const size_t k = ((size_t)z * ny + y) * nx + x;
                        for (size_t e = cellStart[k]; e < cellStart[k + 1]; e++) {
                            const int j = cellFaces[e];
                            if (measuredBy[j] == i) continue;
                            measuredBy[j] = i;
                            const Box& x = boxes[j];
                            float out2 = 0;
                            for (int k = 0; k < 3; k++) {
                                const float o = std::max(0.0f, std::max(x.lo[k] - pp[k], pp[k] - x.hi[k]));
                                out2 += o * o;
                            }
                            if (out2 <= x.reach2 && out2 * 0.999f > best2) continue;
                            const CVector* t = &corners[3 * (size_t)j];
                            const CVector q = vclosest(p, t[0], t[1], t[2]);
                            const float d2 = vdist2(p, q);
                            // The lower face index among equally near ones, whatever the cell order.
                            if (d2 < best2 || (d2 == best2 && j < nearest.face)) {
                                best2 = d2;
                                nearest.face = j;
                                nearest.point = q;
                            }
                        }
                    }
            // Cells of later shells lie at least r cell widths away.
            const float reach = r * hmin;
            if (best2 <= reach * reach) break;
        }
        nearest.distance = std::sqrt(best2);
    }
    return out;
}

double PointsToMeshRMS(const std::vector<float>& points, const CObject3D* mesh)
{
    if (!mesh || mesh->nFaces <= 0) return -1.0;
    const std::vector<float> d = PointsToMeshDistances(points, mesh);
    if (d.empty()) return 0.0;
    double s = 0;
    for (float v : d) s += (double)v * v;
    return std::sqrt(s / d.size());
}
