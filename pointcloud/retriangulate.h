// Re-triangulation of a mesh: its surface sampled into a cell grid (a face smaller than a cell
// gives its centroid, a larger one a regular pattern of points), one vertex per occupied cell
// with the mean position, normal and mapping of its samples and the texel colour under its first
// sample, joined by the face-search front.
#pragma once

class CObject3D;
class CGenerator;
struct CloudGrid;

// cells: the most cells across the thinnest extent. textureMode 1: mapping projected from the
// source (ProjectMappingFromSplit, pointcloud/remap.h); 2: a texture of the result's vertex
// colours; 3: a texture projected from the source ("Object is obsolete with this triangulation"
// when it cannot be); other: none. method 0: face-search front; 666: ball pivoting on the cell vertices; other: the
// front, then the faces whose three edges all belong to other faces removed.
// Returns a new object: the welded copy of the source when no face is made, or when the source
// has no face (or none survives the weld), without message or header; null when the editor's
// command is cancelled (pointcloud/cancel.h). The source is
// unchanged but for its face bounds. One call at a time (RemeshLock).
CObject3D* ReModelizeObjectTriangulateMesh(CObject3D* source, int cells, int textureMode, int method);

// Tag 1 on the builder's faces that have a directed edge (v0 -> v1, v1 -> v2 or v2 -> v0) no
// other face has, 0 on the others: the faces method 1 keeps. False once the editor's command is
// cancelled (the tags then partly written).
bool TagFacesWithALoneEdge(CGenerator& builder);

// The face-search front over the builder's cell vertices (a front edge list of its own): faces
// only, made in the builder. The
// right Shift key (keys[330]) refuses gap-closing candidates folding over existing faces. A
// cancel of the editor's command ends it early (what it made is then no result).
void FaceSearchFrontTriangulate(CGenerator& builder, CloudGrid& g, const int* keys);
