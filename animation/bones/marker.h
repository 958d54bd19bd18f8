// The marker probe of the automatic skeletons: a small sphere mesh (the marker) placed inside an
// object; the object faces whose boxes meet the boxes of the marker's faces show where the mesh
// passes through the sphere, and the hit marker faces form one connected group per opening of the
// mesh around the probe. Beside it, the face floods that decide which faces lie beyond a node and
// the layering of faces by their distance from the base faces.
//
// Per-face values used here (all on the CObject3D being processed):
//   tag      flood results, group numbers (group + 1) and layers
//   tag2     the selection flag: base faces on input; during a probe the hit index (1 + the
//            marker face that last claimed the face); on the marker, 1 when the face was hit
//   Tag3     on the marker, the copy of the hit flags that the grouping consumes
//   coef     the depth ratio: layer / (deepest layer + 2), 0 for faces the base never reaches
//   Flag2    the piece flag: 1 when the face's piece holds a base face (never stored)
//   visited  set by the floods recursFacesSeuil and recursFacesSpikeSeuil, cleared by callers
// Floods follow the edge-neighbour table f01, f12, f20 and use explicit stacks (a long strip of
// faces would otherwise recurse as deep as it is long); the sets they mark do not depend on the
// order of visits.
#pragma once

#include "core/maths.h"

class CObject3D;
class CFace;

// Width of the probe in x and z relative to its height (1.1 at start: an ellipsoid).
extern float KF_IMF;

// Groups a probe reports at most; the callers' arrays hold this many entries.
constexpr int MARKER_GROUPS = 128;

// Every face reachable from `face` through faces of tag 0 gets `tag`; a face whose tag is
// already non-zero stops the flood (and a start face with a tag changes nothing).
void TagCloseToClose(CObject3D* object, int face, int tag);
// The same flood, which also stops at faces whose Tag3 is 0.
void TagCloseToCloseFaces2(CObject3D* object, int face, int tag);

// Box of the face's three vertices at their second positions (Stok2) / local positions (Stok);
// both start from min (10000, 10000, 10000) and max (-10000, -10000, -10000).
void MarkerBox(CFace* face, CVector* min, CVector* max);
void MarkerBoxObj(CFace* face, CVector* min, CVector* max);
// True when the boxes overlap on every axis (closed intervals).
bool MarkerBoxBox(CVector& min1, CVector& max1, CVector& min2, CVector& max2);

// One probe of the object around `centre` with the marker scaled by `size`: returns the mean of
// the centres of the object-face boxes met by the marker faces, or `centre` when none is met.
// Leaves the hit indices in the object's tag2 and the hit flags in the marker's tag2; the
// object's world positions become its local ones. Only faces with the piece flag are probed.
// `direction` takes no part.
CVector IntersectMarkerFaces(CVector& centre, CVector& direction, float size, CObject3D* marker, CObject3D* object);
// Repeats the probe from its last result until the move is below 0.1 * size or stops shrinking;
// returns the settled centre (the flags are those of the last probe).
CVector IntersectMarkerFacesRelax(CVector& centre, CVector& direction, float size, CObject3D* marker, CObject3D* object);
// Groups the hit marker faces of the last probe into connected groups (at most MARKER_GROUPS;
// hit faces past the last group are dropped): per group its direction (mean of its faces' means,
// x and z times KF_IMF), its hit centre (mean of the object faces it claimed, (0, 0, 0) for none)
// and its extent (diagonal of its box, marker units). The object faces claimed by group g get the
// tag g + 1. Returns the group count; the last two arguments are not used.
int GetSelectedGroupNodes(CObject3D* marker, CObject3D* object, CVector* directions, CVector* hitCentres, float* extents,
                          CVector&, float);

// Depth-ratio flood (strict 0, the only form the builds use): marks visited every face reachable
// from `face` along strictly increasing depth ratios; `ratio` is the start face's own ratio.
// `id`, `point`, the plane and `size` take no part in it.
void recursFacesSeuil(CObject3D* object, int face, int id, float ratio, CVector& point, float nx, float ny, float nz,
                      float d, float size, int strict);
// Spike flood (strict 1): from `face` through neighbours whose depth ratio is not below `ratio`
// (the start face's, unchanged) and which have a vertex beyond the plane n.v + d > 0.1 * size.
void recursFacesSpikeSeuil(CObject3D* object, int face, int id, float ratio, CVector& point, float nx, float ny,
                           float nz, float d, float size, int strict);

// Layers the faces outward from the selection over the inverse-orientation welded neighbour
// table: tag = layer (the selection flag first), depth ratio = tag / (deepest layer + 2).
void TagDepthSelectFaces(CObject3D* object);
// Grows the selection along increasing depth ratios, then every selected face gets the flag 1.
void SelectFacesTagDepth(CObject3D* object);
// Distance from p to the line through c along n when |n.(p - c)| < |n|^2 (within one unit of c
// for a unit n), else 0.
float DistancePlan(CVector& p, CVector& c, CVector& n);
// Area of the face over its local positions.
float SArea(CFace* face);
// Clears the face tags and rebuilds the neighbour table as seen on a position-welded copy (tolerance
// SMALLF * SMALLF, mappings 0.1), translated back to the object's own face indices.
void SetF012Near(CObject3D* object);
// Rebuilds the object with its faces of tag 1 (and the vertices they use) first and its faces of
// tag 0 after them; the morph keys follow their vertices. With either set empty the object is
// left as it was.
void ReorderTag10(CObject3D* object);
