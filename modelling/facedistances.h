// Face rasterising and face distances shared by the point-cloud tools (which complete them) and
// the mesh clean-ups below them: depth rasterising of triangles into a square buffer and each
// face's centre and bounding radius for distance queries.
#pragma once

class CObject3D;
class CVector;

// The margin the face-distance and collision queries of the remeshing tools add to face radii;
// 0.1 at start. The cloud plane detection sets it to 0.01 x the cloud's radius; the vertical pose
// flattening sets it to 0.
extern float RAYON_MINIMAL_COLLIDE_REMODEL;

// Depth raster: width x width floats, row-major (column x of row y at y * width + x), filled by
// the caller with its far value; a smaller depth is nearer. Corners give their column in x, their
// row in y (both truncated toward zero; they may lie off the raster) and their depth in z.
//
// Draws or tests the triangle a, b, c row by row from its topmost corner, the last row (largest
// y) and the last column of every span left out, the depth stepped along each span. When |cull| >
// SMALLF and the truncated signed area (a -> b -> c, column and row) times cull is positive the
// triangle faces away: true at once, nothing touched. Modes: 0 keeps the smaller depth per pixel
// (a NaN on either side is stored), -1 the greater, both true; the tests count the covered pixels
// inside the raster and the hidden ones among them (depth strictly greater than stored): 1 true
// when all are hidden (or none covered), 2 when hidden <= 0.97 covered, 33 when one shows, -2 when
// hidden > 0.9 covered; any other mode does nothing and is true. A NaN corner covers nothing.
bool TriZ(CVector& a, CVector& b, CVector& c, float* raster, int width, int mode, float cull);
// The pixels TriZ may touch for the triangle a, b, c (whatever its mode and facing): columns
// box[0] to box[2] - 1 of rows box[1] to box[3] - 1, inside the raster; false when there is none.
bool TriZBox(const CVector& a, const CVector& b, const CVector& c, int width, int box[4]);
// TriZ's facing test alone: false when the triangle faces away, true otherwise (and whenever
// |cull| <= SMALLF).
bool TriZCull(CVector& a, CVector& b, CVector& c, float cull);
// Weighted mean of a w x h row-major grid over the window of radii rx, ry around column x, row
// y: wrapping at the borders with the weight 8 (1 - s / sqrt 2)^2, s the offset's length in
// radii (8 at the centre, 0 at the window's corners). A radius of 0 (or below) leaves that axis
// to the centre: with both 0 the result is the sample.
float moyennefloat(float* grid, int x, int y, int rx, int ry, int w, int h);
// The same window with the samples off the grid left out and the linear weight 1 - s / sqrt 2;
// 0 when no sample is left.
float moyennefloatclip(float* grid, int x, int y, int rx, int ry, int w, int h);
// Every face's centre (the mean of its local positions) and bounding radius (in its scratch
// float) for the distance queries. With `stop`, asked every 65,536 faces: false once it said so,
// the faces before that point made.
void PrecalcDistFaces(CObject3D* obj);
bool PrecalcDistFaces(CObject3D* obj, bool (*stop)());
