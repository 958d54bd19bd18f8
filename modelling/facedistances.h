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

// Rasterises the triangle a, b, c into a size x size row-major depth buffer, each vertex giving
// its column in x, its row in y (truncated to integers) and its depth in z; pixels outside the
// buffer are skipped, a triangle smaller than a pixel covers its corners' pixels. When |sign| >
// SMALLF and the signed area (a to b to c, column and row) times sign is positive, returns true
// at once (the triangle faces away). Mode 0 keeps the smaller of the triangle's depth and the
// stored one in every covered pixel and returns false; mode -2 returns true when more than 90 %
// of the covered pixels have the triangle's depth greater than the stored one (hidden). A
// corner that is not finite covers nothing.
bool TriZ(CVector& a, CVector& b, CVector& c, float* buffer, int size, int mode, float sign);
// Every face's centre (the mean of its local positions) and bounding radius (in its scratch
// float) for the distance queries.
void PrecalcDistFaces(CObject3D* obj);
