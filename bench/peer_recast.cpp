// Recast and Detour for the navigation benchmark.
#include "peer_recast.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <cmath>
#include <cstring>
#include <vector>

// What one build hands to every later query: Detour's mesh, the query that refers to it, and two
// result buffers sized once by PeerNavMeshBuild and overwritten by each PeerNavMeshPath. Two
// queries must therefore not run on the same object at once.
struct PeerNavMesh {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    std::vector<dtPolyRef> polys;
    std::vector<float> straight;
};

namespace {

// Owns the intermediate results of a build. Recast's free functions accept null, so a return at
// any stage releases just what was allocated by then.
struct Stages {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~Stages()
    {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(cset);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

}  // namespace

PeerNavMesh* PeerNavMeshBuild(const float* vertices, int nv, const int* triangles, int nt, float cell, int* polygons)
{
    rcContext ctx(false);
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof cfg);
    // cs and ch are world units; the walkable height and climb below count voxels of ch, the
    // radius and edge length cells of cs.
    cfg.cs = cell;
    cfg.ch = cell * 0.5f;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = 4;
    cfg.walkableClimb = 2;
    cfg.walkableRadius = 1;
    cfg.maxEdgeLen = 40;
    cfg.maxSimplificationError = 1.3f;
    // Both region limits go unchanged to rcBuildRegions, which reads them as numbers of cells, not
    // as side lengths.
    cfg.minRegionArea = 8;
    cfg.mergeRegionArea = 20;
    // Six is also Detour's limit: dtCreateNavMeshData refuses polygons of more vertices.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cell * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    // Reads the first vertex unconditionally, so nv must be at least 1. The grid size needs these
    // bounds.
    rcCalcBounds(vertices, nv, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    Stages s;
    s.solid = rcAllocHeightfield();
    if (!rcCreateHeightfield(&ctx, *s.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return nullptr;
    // Zero is Recast's unwalkable area. The marking below only sets the triangles that are flat
    // enough, so the rest must start at zero.
    std::vector<unsigned char> areas((size_t)nt, 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, vertices, nv, triangles, nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, vertices, nv, triangles, areas.data(), nt, *s.solid, cfg.walkableClimb)) return nullptr;
    // This filter makes spans walkable and the next two only clear them; run after them it could
    // bring back spans they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *s.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *s.solid);
    s.chf = rcAllocCompactHeightfield();
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *s.solid, *s.chf)) return nullptr;
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *s.chf)) return nullptr;
    // The regions grow from this distance field, so it comes after the erosion, on the area
    // already shrunk by the radius.
    if (!rcBuildDistanceField(&ctx, *s.chf)) return nullptr;
    if (!rcBuildRegions(&ctx, *s.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return nullptr;
    s.cset = rcAllocContourSet();
    if (!rcBuildContours(&ctx, *s.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *s.cset)) return nullptr;
    s.pmesh = rcAllocPolyMesh();
    if (!rcBuildPolyMesh(&ctx, *s.cset, cfg.maxVertsPerPoly, *s.pmesh)) return nullptr;
    s.dmesh = rcAllocPolyMeshDetail();
    if (!rcBuildPolyMeshDetail(&ctx, *s.pmesh, *s.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *s.dmesh))
        return nullptr;
    // The default dtQueryFilter passes only polygons with some flag bit set; left at 0, none could
    // be found or crossed.
    for (int i = 0; i < s.pmesh->npolys; i++)
        if (s.pmesh->areas[i] == RC_WALKABLE_AREA) s.pmesh->flags[i] = 1;

    dtNavMeshCreateParams p;
    // Zeroing also declares that there are no off-mesh connections and puts the single tile at 0,
    // 0.
    std::memset(&p, 0, sizeof p);
    p.verts = s.pmesh->verts;
    p.vertCount = s.pmesh->nverts;
    p.polys = s.pmesh->polys;
    p.polyAreas = s.pmesh->areas;
    p.polyFlags = s.pmesh->flags;
    p.polyCount = s.pmesh->npolys;
    p.nvp = s.pmesh->nvp;
    p.detailMeshes = s.dmesh->meshes;
    p.detailVerts = s.dmesh->verts;
    p.detailVertsCount = s.dmesh->nverts;
    p.detailTris = s.dmesh->tris;
    p.detailTriCount = s.dmesh->ntris;
    // Detour wants world units: with cell 0.5, ch is 0.25, so height is 4 * 0.25 = 1, radius 0.5
    // and climb 2 * 0.25 = 0.5.
    p.walkableHeight = (float)cfg.walkableHeight * cfg.ch;
    p.walkableRadius = (float)cfg.walkableRadius * cfg.cs;
    p.walkableClimb = (float)cfg.walkableClimb * cfg.ch;
    std::memcpy(p.bmin, s.pmesh->bmin, sizeof p.bmin);
    std::memcpy(p.bmax, s.pmesh->bmax, sizeof p.bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    // Copies the arrays into one block, so the stages may be freed on return. It also fails when
    // no polygon came out.
    if (!dtCreateNavMeshData(&p, &data, &size)) return nullptr;
    PeerNavMesh* m = new PeerNavMesh;
    m->mesh = dtAllocNavMesh();
    // With this flag the mesh frees the block itself once init succeeds; after a failure the block
    // is still the caller's.
    if (dtStatusFailed(m->mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        PeerNavMeshFree(m);
        return nullptr;
    }
    m->query = dtAllocNavMeshQuery();
    // The search may use at most 4096 nodes.
    if (dtStatusFailed(m->query->init(m->mesh, 4096))) {
        PeerNavMeshFree(m);
        return nullptr;
    }
    m->polys.resize(4096);
    m->straight.resize(3 * 4096);
    *polygons = s.pmesh->npolys;
    return m;
}

void PeerNavMeshFree(PeerNavMesh* m)
{
    if (!m) return;
    // The query refers to the mesh, so it goes first. It is still null when the build failed
    // before allocating it.
    dtFreeNavMeshQuery(m->query);
    dtFreeNavMesh(m->mesh);
    delete m;
}

int PeerNavMeshPath(PeerNavMesh* m, const float* start, const float* goal, float* length)
{
    // Half sizes of the search box: 2 units either way in x and z, 4 in y. With no polygon in it
    // the call still succeeds but gives reference 0, hence the second test below.
    const float extents[3] = {2.0f, 4.0f, 2.0f};
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    *length = 0.0f;
    if (dtStatusFailed(m->query->findNearestPoly(start, extents, &m->filter, &a, pa)) || !a) return 0;
    if (dtStatusFailed(m->query->findNearestPoly(goal, extents, &m->filter, &b, pb)) || !b) return 0;
    int n = 0;
    m->query->findPath(a, b, pa, pb, &m->filter, m->polys.data(), &n, (int)m->polys.size());
    if (n == 0) return 0;
    int k = 0;
    // The capacity is in points, not floats: 3 * 4096 floats hold 4096 points. The null arguments
    // decline the per-point flags and polygons.
    m->query->findStraightPath(pa, pb, m->polys.data(), n, m->straight.data(), nullptr, nullptr, &k,
                               (int)m->straight.size() / 3);
    // Points (0,0,0), (3,0,0), (3,0,4) add 3 and 4: length 7, return value 3. A single point
    // leaves the length 0.
    for (int i = 1; i < k; i++) {
        const float* p = &m->straight[(size_t)(3 * (i - 1))];
        const float* q = &m->straight[(size_t)(3 * i)];
        *length += std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]));
    }
    return k;
}
