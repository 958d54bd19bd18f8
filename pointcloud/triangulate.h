// Point-cloud triangulation: a triangle mesh from the vertices of an object (a scanned cloud or
// the vertices of a mesh to remesh), thinned to one representative per grid cell and joined by
// the grid front or by ball pivoting, cleaned, oriented and given the source's header.
#pragma once

class CMatrix;
class CObject3D;

// cells: cells across the thinnest extent (method 555: horizontal layers). colourMode < 0: no
// colour step; 0: a texture of the result's vertex colours; 1: a texture projected from the
// source; other: only the placement step. method 0: grid front; 555: layered resampling then
// ball pivoting; other: ball pivoting on the cell vertices. normalCheck: keep only the points
// whose normal agrees with an estimate. keepColours: with colourMode 1 on a cloud, project from
// a texture of the result's vertex colours. refine: drop isolated cells, pull representatives
// toward their cell centres, refined pivoting settings.
// Returns a new object: on failure ("The Point Cloud is not enough defined.", also for a cloud
// that cannot be binned) a full copy of the source; null when the editor's command is cancelled
// (pointcloud/cancel.h), what it built freed. The source's vertex tags are
// overwritten. Writes RAYON_MINIMAL_COLLIDE_REMODEL and the globals above: one call at a time
// (RemeshLock, pointcloud/remeshlock.h).
CObject3D* ReModelizeObjectTriangulateOnlyVertices(CObject3D* source, int cells, int colourMode, int method,
                                                   int normalCheck, int keepColours, int refine);
// Whether the last call on this thread made no mesh (and returned the source's copy): a command
// that replaces its object keeps the object then.
bool CloudTriangulationFailed();

struct BPATriangle;

// The object of a ball-pivoting soup: three vertices a triangle (positions, colours), normals
// computed, shared corners welded; null for no triangle, and once the command worker's cancel
// came (polled as the soup is made).
CObject3D* PivotTrianglesToObject(const BPATriangle* triangles, int count);
// A remesher's result faces: tag, selection mark and the byte after the texture number cleared,
// the texture number set.
void ClearResultFaces(CObject3D* result, short texture);
// A welded volume's result placed by M, every field the weld leaves unset cleared (vertex
// colours set to the grey level diffuse, faces as ClearResultFaces gives them), so that the same
// input gives the same record whatever the heap held.
void PlaceResultRecords(CObject3D* result, const CMatrix& M, float diffuse, short texture);

// The header every remesher gives its result: name, placement and the settings of
// CarryRebuildSettings (all of them).
void RemeshHeaderTransfer(CObject3D* result, const CObject3D* source);
