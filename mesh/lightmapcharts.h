// The lightmap charts of a world object: planar charts where its faces are flat, smooth charts
// where it curves, each chart with vertices of its own.
#pragma once

#include "core/maths.h"

#include <vector>

class CObject3D;

// Charts as CalculateLightmapCoordinates(1) gives them (face tags 1 to Count, raw 0..1 lightmap
// coordinates, six frame vectors per chart at 6 j) with two differences:
// - faces of a planar chart that meets a neighbouring chart within LIGHTMAP_SMOOTH_DEGREES (a
//   curved surface, where the planar rule makes one chart per face: a scanned mesh of 75,000 faces
//   gave as many charts and eight pages each) are grouped again into smooth charts: connected
//   faces whose normals lie within LIGHTMAP_CONE_DEGREES of the chart's first face (small ones
//   joined to a neighbour), laid on the plane of their mean normal (axes from that normal alone,
//   the rectangle over all their vertices);
// - a vertex used by several charts is split, each chart's faces taking a copy with that chart's
//   coordinates (the planar rule leaves the last chart's coordinates on all of them, and the
//   earlier charts' faces took coordinates from the wrong page). Copies keep every other field.
// Neighbours and corner normals are found by position: the borders a split left still join the
// surface when the mesh is charted again.
struct LightmapChartSet {
    CVector* Frames = nullptr;           // new[], owned by the caller (delete[])
    int Count = 0;                       // charts 1 to Count
    std::vector<unsigned char> Curved;   // by chart number (0 unused): 1 for a smooth chart
    // Three a face: the surface normal at each corner, the normalised sum of the normals of the
    // faces round the corner's position (of those within LIGHTMAP_SMOOTH_DEGREES of the face's
    // own where the sum leans further from it).
    std::vector<CVector> CornerNormals;
};

constexpr float LIGHTMAP_SMOOTH_DEGREES = 60.0f;  // the crease angle of the drawn copies as well
constexpr float LIGHTMAP_CONE_DEGREES = 40.0f;
constexpr int LIGHTMAP_SMALL_CHART = 8;  // smooth charts of fewer faces join a neighbour
constexpr float LIGHTMAP_ABSORB_DEGREES = 70.0f;

LightmapChartSet WorldLightmapCharts(CObject3D* o);
// The faces of each tag 0 to G in index order, faces[start[g]] to faces[start[g + 1] - 1] (start
// has G + 2 entries); every face's tag lies within 0 to G.
void FacesByTag(const CObject3D* o, int G, std::vector<int>& start, std::vector<int>& faces);
