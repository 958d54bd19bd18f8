// Flattening the selected points of a scan onto their average plane, and the clean figure of a
// selection: flattened, triangulated and lifted back toward the scanned points over its faces.
//
// Taking part: the vertices whose selection mark is set, or all when none is (vertex tag 1);
// vertices with a coordinate that is not finite never move nor count. Flattening with strength
// t moves each taking part p to (p - d n) (1 - t) + p t, d its signed distance to the plane of
// unit normal n through their centroid: t = 0 projects onto the plane, 1 leaves p.
#pragma once

class CObject3D;

// Faces on NaN vertices removed (CleanNaN); the plane's normal the normalised sum of the local
// normals taking part (a zero sum moves nothing).
void AveragePlane(CObject3D* object, float t);
// The plane z = a x + b y + c fitted by least squares; with fewer than three points or points
// whose (x, y) lie on a line (a singular fit) nothing moves.
void AveragePlaneNoNormals(CObject3D* object, float t);
// A new object: the selected, finite vertices copied, flattened onto their plane (least squares
// for a Gaussian-splat object, status 88), triangulated with cellCount cells and turned over;
// then each figure vertex moves along its face's normal by the mean height over that face of the
// selected points it is strictly the nearest corner to. Null, nothing changed, when no finite
// vertex is selected. object keeps its geometry; its tags and world positions are overwritten.
CObject3D* PCPastaFigure(CObject3D* object, int cellCount);
