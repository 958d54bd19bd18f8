#include "pointcloud/retriangulate.h"

#include "pointcloud/cancel.h"

#include "core/framestate.h"
#include "core/messages.h"
#include "mesh/generator.h"
#include "mesh/largearrays.h"
#include "mesh/object3d.h"
#include "mesh/polledsort.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "modelling/facedistances.h"
#include "modelling/welding.h"
#include "pointcloud/bpa.h"
#include "pointcloud/cellgrid.h"
#include "pointcloud/colorref.h"
#include "pointcloud/colourtextures.h"
#include "pointcloud/delaunaycorrections.h"
#include "pointcloud/faceproximity.h"
#include "pointcloud/remap.h"
#include "pointcloud/remeshlock.h"
#include "pointcloud/triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

// A result dropped: after a cancel its records are freed behind the command's return.
void dispose(CObject3D* o)
{
    if (!o) return;
    if (CloudCancelled()) FreeObjectLater(o);
    else o->Free();
    delete o;
}

// The grid of the mesh: frame from W, cells at most `cells` across the thinnest extent and
// no more than the faces' mean radius allows. False when it cannot be sized.
bool meshGrid(CObject3D* W, int cells, float meanRadius, CloudGrid& g)
{
    CVector lo, hi;
    Box(W, lo, hi);
    g.R = W->CalculateRadius();
    const float m = 0.1f * g.R;
    g.min = vsub(lo, vmake(m, m, m));
    g.max = vadd(hi, vmake(m, m, m));
    g.d = vsub(g.max, g.min);
    const float ext[3] = {g.d.x, g.d.y, g.d.z};
    for (float e : ext)
        if (!(e > 0) || !std::isfinite(e)) return false;
    if (!(meanRadius > 0) || !std::isfinite(meanRadius)) return false;
    const int s = ext[0] < ext[1] && ext[0] < ext[2] ? 0 : (ext[1] < ext[0] && ext[1] < ext[2] ? 1 : 2);
    long long n[3];
    n[s] = std::min((long long)cells, (long long)(ext[s] / meanRadius + 1.0f));
    for (int a = 0; a < 3; a++)
        if (a != s) n[a] = (long long)((float)n[s] * ext[a] / ext[s]);
    for (long long v : n)
        if (v < 1 || v > CLOUD_GRID_MAX_CELLS) return false;
    if (n[0] > CLOUD_GRID_SLICES || n[0] * n[1] * n[2] > CLOUD_GRID_MAX_CELLS) return false;
    g.nx = (int)n[0];
    g.ny = (int)n[1];
    g.nz = (int)n[2];
    g.kx = g.nx / g.d.x;
    g.ky = g.ny / g.d.y;
    g.kz = g.nz / g.d.z;
    return true;
}

// The samples of W's faces binned; per cell the mapping sum beside the grid's sums. False once
// the command is cancelled (asked every 65,536 faces).
bool sampleSurface(CObject3D* source, CObject3D* W, CloudGrid& g, std::vector<CVector2>& map)
{
    const size_t n = (size_t)g.nx * g.ny * g.nz;
    CloudCell empty{};
    empty.count = -1;
    g.cells.assign(n, empty);
    g.pos.assign(n);
    g.norm.assign(n);
    map.assign(n, CVector2{0, 0});
    const float cx = g.d.x / g.nx, cy = g.d.y / g.ny, cz = g.d.z / g.nz;
    const float T = 0.41666666f * std::max(cx * cy, std::max(cz * cx, cz * cy));
    auto add = [&](int origin, const CVector& p, const CVector2& uv, const CVector& normal, bool normalOk) {
        int ix, iy, iz;
        g.cellOf(p, ix, iy, iz);
        const int c = g.index(ix, iy, iz);
        CloudCell& cell = g.cells[c];
        if (cell.count < 0) {
            cell.count = 1;
            g.pos[c] = p;
            map[c] = uv;
            int r, gg, b;
            FaceColorieStok(source, origin, p, r, gg, b);
            cell.red = (unsigned char)r;
            cell.green = (unsigned char)gg;
            cell.blue = (unsigned char)b;
            g.norm[c] = normalOk ? normal : vmake(0, 0, 0);
        } else {
            cell.count++;
            vaccum(g.pos[c], p);
            map[c].x += uv.x;
            map[c].y += uv.y;
            if (normalOk) vaccum(g.norm[c], normal);
        }
    };
    for (int j = 0; j < W->nFaces; j++) {
        if (j % 65536 == 0 && CloudCancelled()) return false;
        const CFace& f = W->Faces[j];
        // The source face this one came from (the weld's mode 0 records it); valid by construction.
        const int origin = std::min(std::max(f.nL, 0), source->nFaces - 1);
        const CVertex &V0 = W->Vertices[f.v0], &V1 = W->Vertices[f.v1], &V2 = W->Vertices[f.v2];
        const CVector n = f.Norm;
        const bool normalOk = !std::isnan(n.x) && !std::isnan(n.y) && !std::isnan(n.z);
        const CVector cr = vcross(vsub(V1.Calc, V0.Calc), vsub(V2.Calc, V0.Calc));
        const float A = 0.5f * std::sqrt(vdot(cr, cr));
        if (!(A > T)) {
            const CVector p = vscale(vadd(vadd(V0.Stok, V1.Stok), V2.Stok), 0.33333334f);
            CVector2 uv;
            uv.Init((V0.Map.x + V1.Map.x + V2.Map.x) * 0.33333334f, (V0.Map.y + V1.Map.y + V2.Map.y) * 0.33333334f);
            add(origin, p, uv, n, normalOk);
            continue;
        }
        // A huge face against a tiny cell would ask for an unbounded number of samples: the
        // pattern is capped at 4096 x 4096 (finer than any grid of 4096 slices needs).
        const int k = (int)std::min(A / T, 4096.0f);
        for (int i = 0; i <= k; i++)
            for (int jj = 0; jj <= k; jj++) {
                const float s = (float)i / k, t = (float)jj / k;
                const CVector p = vadd(V0.Stok, vscale(vadd(vsub(V1.Stok, V0.Stok), vscale(vsub(V2.Stok, V1.Stok), t)), s));
                CVector2 uv;
                uv.Init(V0.Map.x + s * ((V1.Map.x - V0.Map.x) + t * (V2.Map.x - V1.Map.x)),
                        V0.Map.y + s * ((V1.Map.y - V0.Map.y) + t * (V2.Map.y - V1.Map.y)));
                add(origin, p, uv, n, normalOk);
            }
    }
    return true;
}

// False once the command is cancelled (asked at each slice).
bool cellVertices(CloudGrid& g, const std::vector<CVector2>& map, CGenerator& b)
{
    g.start.assign(CLOUD_GRID_SLICES + 1, 0);
    const float wx = 0.2f / g.kx, wy = 0.2f / g.ky, wz = 0.2f / g.kz;
    std::vector<int> made(g.cells.size(), -1);
    for (int x = 0; x < g.nx; x++) {
        if (CloudCancelled()) return false;
        g.start[x] = b.nVertices;
        for (int y = 0; y < g.ny; y++)
            for (int z = 0; z < g.nz; z++) {
                const int c = g.index(x, y, z);
                CloudCell& cell = g.cells[c];
                if (cell.count <= 0) continue;
                CVector mean;
                mean.Init(g.pos[c].x / cell.count, g.pos[c].y / cell.count, g.pos[c].z / cell.count);
                CVector2 uv;
                uv.Init(map[c].x / cell.count, map[c].y / cell.count);
                CVector normal = g.norm[c];
                normal.Normalise();
                g.pos[c] = mean;
                const bool duplicate = CloudGridNearVertex(g, made, b, x, y, z, mean, wx, wy, wz);
                if (duplicate || b.nVertices >= b.nVerticesMax) {
                    cell.count = -1;
                    continue;
                }
                CVertex& v = b.Vertices[b.nVertices];
                v = CVertex{};
                v.Stok = v.Calc = mean;
                v.Norm = normal;
                v.Map = uv;
                v.Diffuse.Init(cell.red / 255.0f, cell.green / 255.0f, cell.blue / 255.0f, 1.0f);
                made[c] = b.nVertices;
                cell.count = b.nVertices++;
            }
    }
    for (int x = g.nx; x <= CLOUD_GRID_SLICES; x++) g.start[x] = b.nVertices;
    return true;
}

// Ball pivoting over the cell vertices (method 666).
CObject3D* pivotCells(CGenerator& b, const CloudGrid& g)
{
    std::vector<BPAInputPoint> pts((size_t)b.nVertices);
    for (int i = 0; i < b.nVertices; i++) pts[i] = {b.Vertices[i].Stok, b.Vertices[i].Norm, b.Vertices[i].Diffuse};
    if (pts.empty()) return nullptr;
    BPAListPoint list{pts.data(), (int)pts.size()};
    BPATriangleRoom tris((size_t)9 * pts.size());
    BPAListTriangle out{tris.items, (int)tris.size, 0};
    reconstructBPA(list, std::max(std::max(g.d.x / g.nx, g.d.y / g.ny), g.d.z / g.nz), out, false, true, true, true, -0.5f);
    if (CloudCancelled()) {
        // The caller drops the result: none made, and the points and the room go behind the return.
        FreeLargeLater(pts);
        FreeBlockLater(tris.items, tris.size * sizeof(BPATriangle));
        tris.items = nullptr;
        return nullptr;
    }
    return PivotTrianglesToObject(tris.items, out.count);
}

}  // namespace

// The faces holding each edge are counted once over a sorted list of the edges, where a search of
// every face for each edge of each face cost the square of the faces.
bool TagFacesWithALoneEdge(CGenerator& builder)
{
    auto key = [](int a, int b) { return (uint64_t)(uint32_t)a << 32 | (uint32_t)b; };
    // A face's edges, each once (a face with a repeated corner may hold one twice).
    auto edges = [&key](const CFace& f, uint64_t e[3]) {
        e[0] = key(f.v0, f.v1);
        e[1] = key(f.v1, f.v2);
        e[2] = key(f.v2, f.v0);
        return e[1] == e[0] ? (e[2] == e[0] ? 1 : (e[1] = e[2], 2)) : e[2] == e[0] || e[2] == e[1] ? 2 : 3;
    };
    std::vector<uint64_t> all;
    all.reserve((size_t)builder.nFaces * 3);
    uint64_t e[3];
    for (int j = 0; j < builder.nFaces; j++) {
        const int n = edges(builder.Faces[j], e);
        all.insert(all.end(), e, e + n);
    }
    std::vector<uint64_t> scratch;
    if (!PolledSort(all.data(), all.size(), scratch, std::less<uint64_t>(), CloudCancelled)) return false;
    auto others = [&all](uint64_t k) {
        const auto r = std::equal_range(all.begin(), all.end(), k);
        return r.second - r.first > 1;
    };
    for (int j = 0; j < builder.nFaces; j++) {
        if (j % 4096 == 0 && CloudCancelled()) return false;
        CFace& f = builder.Faces[j];
        const int n = edges(f, e);
        bool lone = false;
        for (int k = 0; k < n && !lone; k++) lone = !others(e[k]);
        f.tag = lone ? 1 : 0;
    }
    return true;
}

CObject3D* ReModelizeObjectTriangulateMesh(CObject3D* source, int cells, int textureMode, int method)
{
    std::lock_guard<std::recursive_mutex> hold(RemeshLock());
    // A source without faces has no face radius to size the grid by: its copy is the result.
    if (source->nFaces <= 0) return source->Duplicate2();
    // The cancel is asked between the steps and within the long ones: a cancelled remodelling
    // frees what it built and gives null (the source only gains its scratch fields).
    auto dropped = [](CObject3D* a, CObject3D* b) {
        dispose(a);
        dispose(b);
        return nullptr;
    };
    CObject3D* W = ConvertLinear(source, SMALLF, 100.0f, 0, CloudCancelled);
    if (CloudCancelled()) return dropped(W, nullptr);
    if (!W) return source->Duplicate2(CloudCancelled);
    W->Calculate();
    PrecalcDistFaces(W);
    if (CloudCancelled()) return dropped(W, nullptr);
    PrecalcDistFaces(source);
    if (CloudCancelled()) return dropped(W, nullptr);
    double sum = 0;
    for (int j = 0; j < W->nFaces; j++) sum += W->Faces[j].coef;
    const float meanRadius = (float)(sum / W->nFaces);
    CloudGrid g;
    std::vector<CVector2> map;
    LeftoversIfStopped gridLater(CloudCancelled, [&g, &map] {
        FreeCloudGridLater(g);
        FreeLargeLater(map);
    });
    const bool sized = cells >= 1 && meshGrid(W, cells, meanRadius, g);
    RAYON_MINIMAL_COLLIDE_REMODEL = 0.01f * g.R;
    if (!sized) return W;

    CObject3D* O = nullptr;
    try {
        if (!sampleSurface(source, W, g, map)) return dropped(W, nullptr);
        CloudGridInteriorFilter(g);
        const long long C = std::max(4000LL, (long long)g.nx * g.ny * g.nz);
        if (C > (1LL << 26)) return W;
        CGenerator builder((int)C, (int)C);
        LeftoversIfStopped builderLater(CloudCancelled, [&builder] { builder.FreeLater(); });
        if (!cellVertices(g, map, builder)) return dropped(W, nullptr);
        if (SetValueProgressBar) SetValueProgressBar(0.3f);
        if (method == 666) {
            O = pivotCells(builder, g);
        } else {
            int keys[512];
            std::copy(TabKeys, TabKeys + 512, keys);
            FaceSearchFrontTriangulate(builder, g, keys);
            if (CloudCancelled()) return dropped(W, nullptr);
            for (int i = 0; i < builder.nVertices; i++) builder.Vertices[i].Calc = builder.Vertices[i].Stok;
            if (method == 0) {
                for (int j = 0; j < builder.nFaces; j++) builder.Faces[j].tag = 1;
            } else if (!TagFacesWithALoneEdge(builder)) {
                return dropped(W, nullptr);
            }
            CObject3D* O1 = builder.pResObjet();
            CObject3D* O2 = CloudCancelled() ? nullptr : O1->DuplicateSelected2(1);
            dispose(O1);
            if (O2 && CloudCancelled()) return dropped(W, O2);
            if (O2) {
                O2->CalculateNormals(-1);
                O = DelaunayDoublesCorrections(O2, 0);
                if (O)
                    for (int k = 0; k < 4 && !CloudCancelled(); k++) CompleteEdgesFaces(O);
            }
        }
    } catch (const std::bad_alloc&) {
        dispose(O);
        O = nullptr;
    }
    if (CloudCancelled()) {
        dispose(O);
        dispose(W);
        return nullptr;
    }
    if (!O || O->nFaces == 0) {
        dispose(O);
        return W;
    }
    ClearResultFaces(O, W->Faces[0].nT);
    O->CalculateNormals(-1);
    if (method != 666) O->InverseOrientation();
    if (textureMode == 3) {
        if (!GenerateTextureFromVerticesColorRef(O, source, 0, 0) && !CloudCancelled())
            POK_INFO("Object is obsolete with this triangulation");
    } else if (textureMode == 2) {
        GenerateTextureFromVerticesColor(O);
    } else if (textureMode == 1) {
        O = ProjectMappingFromSplit(O, source, cells);
    }
    O->Coo = W->Coo;
    O->Rot = W->Rot;
    RemeshHeaderTransfer(O, W);
    dispose(W);
    return O;
}
