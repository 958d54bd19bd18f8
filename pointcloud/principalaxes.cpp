#include "pointcloud/principalaxes.h"

#include "collision/tribox.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "pointcloud/trianglegeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The axes from the faces tagged 1 (their vertices tagged 1 too, their view positions in Calc).
CMatrix principalAxes(CObject3D* reference, const CVector& viewMin, const CVector& d,
                      const std::vector<int>* nearVertices = nullptr, const std::vector<int>* nearFaces = nullptr)
{
    // A flat patch box (d 0 on an axis) gives that coordinate no spread rather than a division by 0.
    auto ratio = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    auto normalise = [&](CVertex& v) {
        if (v.tag == 1) v.Stok2 = vmake(ratio(v.Calc.x - viewMin.x, d.x), ratio(v.Calc.y - viewMin.y, d.y), 0.0f);
    };
    if (nearVertices)
        for (int i : *nearVertices) normalise(reference->Vertices[i]);
    else
        for (int i = 0; i < reference->nVertices; i++) normalise(reference->Vertices[i]);
    // The near faces in index order (the sums below are taken in that order).
    const size_t count = nearFaces ? nearFaces->size() : (size_t)reference->nFaces;
    auto face = [&](size_t k) -> const CFace& { return reference->Faces[nearFaces ? (*nearFaces)[k] : (int)k]; };
    double sum[3] = {0, 0, 0}, n = 0;
    for (size_t k = 0; k < count; k++) {
        const CFace& F = face(k);
        if (F.tag != 1) continue;
        for (CVertex* v : F.vp) {
            sum[0] += v->Stok2.x;
            sum[1] += v->Stok2.y;
            sum[2] += v->Stok2.z;
            n++;
        }
    }
    CMatrix R;
    R.Id();
    if (n > 0) {
        const double mean[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
        double c[3][3] = {};
        for (size_t k = 0; k < count; k++) {
            const CFace& F = face(k);
            if (F.tag != 1) continue;
            for (CVertex* v : F.vp) {
                const double p[3] = {v->Stok2.x - mean[0], v->Stok2.y - mean[1], v->Stok2.z - mean[2]};
                for (int i = 0; i < 3; i++)
                    for (int j = 0; j < 3; j++) c[i][j] += p[i] * p[j];
            }
        }
        CMatrix C;
        C.Id();
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) C.m[i][j] = (float)(c[i][j] / n);
        R = JacobiNew(C);
    }
    CVector a = R.row(0), b = R.row(1);
    a.Normalise();
    b.Normalise();
    CMatrix M;
    M.Id();
    M.m[0][0] = a.x;
    M.m[0][1] = a.y;
    M.m[0][2] = a.z;
    M.m[1][0] = b.x;
    M.m[1][1] = b.y;
    M.m[1][2] = b.z;
    return M.Inverse4x4();
}

}  // namespace

CMatrix JacobiRef(CObject3D* reference, CMatrix& view, CVector& viewMin, CVector& viewMax)
{
    const CVector d = vsub(viewMax, viewMin);
    CVector lo = vsub(viewMin, vscale(d, 2.5f)), hi = vadd(viewMax, vscale(d, 2.5f));
    for (int i = 0; i < reference->nVertices; i++) {
        CVertex& v = reference->Vertices[i];
        v.tag = 0;
        v.Calc = vmulPoint(v.Stok, view);
    }
    for (int f = 0; f < reference->nFaces; f++) {
        CFace& F = reference->Faces[f];
        F.tag = 0;
        CVector mn, mx;
        FaceBox(&F, &mn, &mx);
        if (_BoxBox(mn, mx, lo, hi)) F.tag = F.p0->tag = F.p1->tag = F.p2->tag = 1;
    }
    return principalAxes(reference, viewMin, d);
}

JacobiRefIndex::JacobiRefIndex(CObject3D* reference) : reference(reference)
{
    CVector mn = vmake(0, 0, 0), mx = vmake(0, 0, 0);
    bool any = false;
    for (int i = 0; i < reference->nVertices; i++) {
        const CVector& p = reference->Vertices[i].Stok;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            finite = false;
            continue;
        }
        if (!any) mn = mx = p;
        any = true;
        mn.Init(std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z));
        mx.Init(std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z));
    }
    centre = vscale(vadd(mn, mx), 0.5f);
    extent = std::sqrt(vdist2(mn, mx));
    // Centres and radii; the grid has about one cell for two faces.
    std::vector<CVector> c((size_t)reference->nFaces);
    std::vector<char> placed((size_t)reference->nFaces, 0);
    for (int f = 0; f < reference->nFaces; f++) {
        const CFace& F = reference->Faces[f];
        const CVector &a = F.vp[0]->Stok, &b = F.vp[1]->Stok, &e = F.vp[2]->Stok;
        const CVector m = vscale(vadd(vadd(a, b), e), 1.0f / 3.0f);
        const float r = std::sqrt(std::max({vdist2(a, m), vdist2(b, m), vdist2(e, m)}));
        if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.z) || !std::isfinite(r)) {
            always.push_back(f);
            continue;
        }
        c[(size_t)f] = m;
        placed[(size_t)f] = 1;
        radius = std::max(radius, r);
    }
    const CVector size = vsub(mx, mn);
    const double cells = std::max(1.0, reference->nFaces / 2.0);
    const double side = std::cbrt(std::max((double)size.x, 1e-30) * std::max((double)size.y, 1e-30) *
                                  std::max((double)size.z, 1e-30) / cells);
    const float sz[3] = {size.x, size.y, size.z};
    float* cl = &cell.x;
    for (int k = 0; k < 3; k++) {
        n[k] = side > 0 ? (int)std::min(256.0, std::max(1.0, std::ceil(sz[k] / side))) : 1;
        cl[k] = sz[k] > 0 ? sz[k] / (float)n[k] : 1.0f;
    }
    lo = mn;
    start.assign((size_t)n[0] * n[1] * n[2] + 1, 0);
    std::vector<int> at((size_t)reference->nFaces, 0);
    for (int f = 0; f < reference->nFaces; f++) {
        if (!placed[(size_t)f]) continue;
        const float p[3] = {c[(size_t)f].x - lo.x, c[(size_t)f].y - lo.y, c[(size_t)f].z - lo.z};
        int q[3];
        for (int k = 0; k < 3; k++) q[k] = std::min(n[k] - 1, std::max(0, (int)(p[k] / cl[k])));
        at[(size_t)f] = (q[2] * n[1] + q[1]) * n[0] + q[0];
        start[(size_t)at[(size_t)f] + 1]++;
    }
    for (size_t k = 1; k < start.size(); k++) start[k] += start[k - 1];
    faces.resize((size_t)start.back());
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int f = 0; f < reference->nFaces; f++)
        if (placed[(size_t)f]) faces[(size_t)fill[(size_t)at[(size_t)f]]++] = f;
}

CMatrix JacobiRefIndex::Axes(CMatrix& view, CVector& viewMin, CVector& viewMax)
{
    const CVector d = vsub(viewMax, viewMin);
    CVector blo = vsub(viewMin, vscale(d, 2.5f)), bhi = vadd(viewMax, vscale(d, 2.5f));
    if (!called) {
        // The first call clears every mark, as JacobiRef does.
        for (int i = 0; i < reference->nVertices; i++) reference->Vertices[i].tag = 0;
        for (int f = 0; f < reference->nFaces; f++) reference->Faces[f].tag = 0;
    } else {
        for (int i : tagged) reference->Vertices[i].tag = 0;
        for (int f : taggedFaces) reference->Faces[f].tag = 0;
    }
    called = true;
    last = view;
    tagged.clear();
    taggedFaces.clear();
    // The box in world space: its corners taken back, widened by the largest face's sphere, its
    // diagonal and a margin for the rounding of both ways. That holds for a view that only turns
    // and moves; a patch whose normals cancel out makes one that flattens space, the boxes of
    // faces far beyond 10,000 are not their own (FaceBox starts from there), a number that is
    // none compares unlike one: those calls test every face.
    bool rigid = true;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            const float dot = view.m[i][0] * view.m[j][0] + view.m[i][1] * view.m[j][1] + view.m[i][2] * view.m[j][2];
            if (!(std::fabs(dot - (i == j ? 1.0f : 0.0f)) < 1e-4f)) rigid = false;
        }
        if (view.m[i][3] != 0.0f) rigid = false;
    }
    if (view.m[3][3] != 1.0f) rigid = false;
    const CVector vc = vmulPoint(centre, view);
    const float reach = 0.5f * extent + radius;
    bool every = !rigid || !finite || !always.empty() || !(std::fabs(vc.x) + reach < 9000.0f) ||
                 !(std::fabs(vc.y) + reach < 9000.0f) || !(std::fabs(vc.z) + reach < 9000.0f);
    CVector wlo = vmake(0, 0, 0), whi = vmake(0, 0, 0);
    float tolerance = 0;
    if (!every) {
        const CMatrix back = view.Inverse4x4();
        for (int k = 0; k < 8; k++) {
            const CVector corner = vmake(k & 1 ? bhi.x : blo.x, k & 2 ? bhi.y : blo.y, k & 4 ? bhi.z : blo.z);
            const CVector w = vmulPoint(corner, back);
            if (k == 0) wlo = whi = w;
            wlo.Init(std::min(wlo.x, w.x), std::min(wlo.y, w.y), std::min(wlo.z, w.z));
            whi.Init(std::max(whi.x, w.x), std::max(whi.y, w.y), std::max(whi.z, w.z));
        }
        tolerance = 1e-3f * (extent + std::sqrt(vdist2(blo, bhi)) + std::fabs(vc.x) + std::fabs(vc.y) + std::fabs(vc.z));
        const float margin = 2.0f * radius + tolerance;
        wlo = vsub(wlo, vmake(margin, margin, margin));
        whi = vadd(whi, vmake(margin, margin, margin));
        every = !std::isfinite(wlo.x) || !std::isfinite(wlo.y) || !std::isfinite(wlo.z) || !std::isfinite(whi.x) ||
                !std::isfinite(whi.y) || !std::isfinite(whi.z);
    }
    near.clear();
    if (every) {
        for (int f = 0; f < reference->nFaces; f++) near.push_back(f);
    } else {
        const float a[3] = {wlo.x - lo.x, wlo.y - lo.y, wlo.z - lo.z}, b[3] = {whi.x - lo.x, whi.y - lo.y, whi.z - lo.z};
        const float* cl = &cell.x;
        // The cells as the listing clamps them: a centre past the grid's edge is in its edge cell.
        int q0[3], q1[3];
        for (int k = 0; k < 3; k++) {
            q0[k] = (int)std::max(0.0f, std::min((float)(n[k] - 1), std::floor(a[k] / cl[k])));
            q1[k] = (int)std::max(0.0f, std::min((float)(n[k] - 1), std::floor(b[k] / cl[k])));
        }
        // A cell whose centres' faces cannot reach the box in the view is passed over: its
        // centre seen through the view, widened by the cell's half diagonal, the largest face's
        // sphere and the rounding (the world box of a flat patch's turned box is mostly empty).
        const bool upright = blo.x <= bhi.x && blo.y <= bhi.y && blo.z <= bhi.z;
        const float reach = 0.5f * std::sqrt(cl[0] * cl[0] + cl[1] * cl[1] + cl[2] * cl[2]) + radius + tolerance;
        for (int z = q0[2]; z <= q1[2]; z++)
            for (int y = q0[1]; y <= q1[1]; y++)
                for (int x = q0[0]; x <= q1[0]; x++) {
                    const int c = (z * n[1] + y) * n[0] + x;
                    if (start[(size_t)c] == start[(size_t)c + 1]) continue;
                    if (upright) {
                        const CVector m = vmake(lo.x + (x + 0.5f) * cl[0], lo.y + (y + 0.5f) * cl[1], lo.z + (z + 0.5f) * cl[2]);
                        const CVector q = vmulPoint(m, view);
                        if (q.x + reach < blo.x || q.x - reach > bhi.x || q.y + reach < blo.y || q.y - reach > bhi.y ||
                            q.z + reach < blo.z || q.z - reach > bhi.z)
                            continue;
                    }
                    near.insert(near.end(), faces.begin() + start[(size_t)c], faces.begin() + start[(size_t)c + 1]);
                }
    }
    // The test of JacobiRef on the near faces; the others cannot meet the box.
    std::vector<int> kept;
    kept.reserve(near.size());
    for (int f : near) {
        CFace& F = reference->Faces[f];
        for (CVertex* v : F.vp) v->Calc = vmulPoint(v->Stok, view);
        CVector mn, mx;
        FaceBox(&F, &mn, &mx);
        if (!_BoxBox(mn, mx, blo, bhi)) continue;
        kept.push_back(f);
    }
    // In face order, as JacobiRef sums them.
    std::sort(kept.begin(), kept.end());
    for (int f : kept) {
        CFace& F = reference->Faces[f];
        F.tag = 1;
        taggedFaces.push_back(f);
        for (CVertex* v : F.vp)
            if (v->tag != 1) {
                v->tag = 1;
                tagged.push_back((int)(v - reference->Vertices));
            }
    }
    return principalAxes(reference, viewMin, d, &tagged, &kept);
}

void JacobiRefIndex::Finish()
{
    if (!called) return;
    for (int i = 0; i < reference->nVertices; i++) reference->Vertices[i].Calc = vmulPoint(reference->Vertices[i].Stok, last);
}
