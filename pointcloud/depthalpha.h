// Depth alpha of camera pictures: into the alpha channel of the picture every camera marker of
// the edited scene carries (pointcloud/splats.h), how far behind the picture the points of a cloud
// lie seen from the marker's eye: 255 where no point lies behind it within range, about 254 just
// behind it, falling toward 127 at half the cloud's radius from the eye.
#pragma once

#include "core/matrix.h"

class CObject3D;

// The plane through three points: (a, b, c) = (p1 - p0) x (p2 - p0), not normalised, and
// d = -(a p0.x + b p0.y + c p0.z).
void PlaneFromTri(CVector& p0, CVector& p1, CVector& p2, float& a, float& b, float& c, float& d);
// The picture mapping of the face at the point through the face's barycentric matrix (the inverse
// of the matrix of its three world positions): u and v written, and the texel 0xRRGGBB of the
// face's slot there (coordinates repeat; a negative one counts from the far side); white when the
// slot holds no picture or the weights give no mapping (u and v untouched both), or the texel falls
// outside.
int FaceColorieXYM_Mat(CObject3D* object, int face, CMatrix& toBarycentric, CVector& point, float& u, float& v);
// The barycentric matrix of a face from its world positions; for a face whose plane passes through
// the origin (the matrix of its positions has no inverse) the affine map to its weights in the
// plane, through the translation row.
CMatrix FaceBarycentricMatrix(const CObject3D* object, int face);
// World object n is the cloud; every added object of five vertices whose corners fill the four
// mapping quadrants and whose picture slot holds a picture is a marker. For each, the cloud's
// points inside its view pyramid between the picture and half the cloud's radius are drawn as
// depth dots into a surface of the picture's size (cleared to 255), whose values become the
// picture's alpha; the slot is then re-uploaded. The cloud's second positions and tags keep the
// last marker's camera coordinates and pyramid test. Main thread.
void Create5QuadsAlphaZBuffers(int n);
