// The face normals of triangles alone, for a reader that adds them to its vertices itself as it
// writes the faces.
#pragma once

class CVector;
struct TriangleCorners;

// The face normals TriangleNormals gives n triangles whose vertices stand at positions (the same
// bit for bit, whatever triangles are given together), into out; made[k] says whether triangle
// k's is one that TriangleNormals adds to its corners (a degenerate triangle's, (0, 0, 0), is not).
void TriangleFaceNormals(const TriangleCorners *triangles, int n, const CVector *positions, CVector *out,
                         unsigned char *made);
