// Face-normal routines: each computes one face's normal from its three corners and, depending on
// the routine, adds it to the normals of the corners (or of every vertex standing at a corner).
// The object-level routines built on them are CObject3D's normal members (mesh/normals.cpp).
//
// Face normals are oriented as (v2 - v0) x (v1 - v0).
#pragma once

#include <vector>

class CFace;
class CObject3D;
class CVector;

// A triangle given by its three vertex numbers.
struct TriangleCorners {
    int v0, v1, v2;
};
// The face and vertex normals CalculateNormals(-1) gives an object without morph keys whose
// vertices stand at positions and whose faces are the triangles (the same bit for bit), computed
// apart from the records: for a reader that then writes each record whole once.
void TriangleNormals(const TriangleCorners *triangles, int nf, const CVector *positions, int nv, CVector *faceNormals,
                     CVector *vertexNormals);
// The normals TriangleNormals gives for positions, made in place from faceNormals and
// vertexNormals, the ones it gave for the same triangles at the positions turned by a plain sign
// matrix (axis k times sign[k], each +1 or -1; nothing added, no other terms), without computing
// them again: a component that is not 0 is the turned one times the product of the other two
// axes' signs exactly, as every operation on the way sees the same magnitudes; a vertex sum that
// comes to 0 is +0 either way; a face with a 0 component is computed again (its sign depends on
// the operations). False when that would not be exact (a position not finite, a face component
// below 2^-90 or above 2: the vertex scaling could round a sum to 0); the arrays are then to be
// computed with TriangleNormals.
bool MirrorTriangleNormals(const TriangleCorners *triangles, int nf, const CVector *positions, int nv, const float sign[3],
                           CVector *faceNormals, CVector *vertexNormals);
// CalculateNormals(-1) of an object whose vertices stand at positions (their Stok, the same bit
// for bit), read from that compact copy: the same face and vertex normals, for a caller that has
// just written the positions and kept them.
void CalculateNormalsAt(CObject3D *obj, const CVector *positions);
// The faces of each vertex, in increasing face order (a face once per vertex it has), for
// CalculateNormalsMoved: the faces of vertex v are list[first[v]] to list[first[v + 1] - 1].
struct VertexFaceLists {
    std::vector<int> first, list;
    const void* faces = nullptr;  // the face array they were made from
    int nVertices = 0, nFaces = 0;
    void Make(const CObject3D *obj);
    bool Of(const CObject3D *obj) const;  // made from obj's arrays as they stand
};
// CalculateNormals(-1) of an object whose normals are those CalculateNormals(-1) gave it before
// the vertices `moved` (and only they) moved, its faces unchanged: the same face and vertex
// normals bit for bit, computed again only for the faces at a vertex of a moved vertex's faces
// (lists: the object's, made while its faces stood as they do). An object with morph keys, or one
// CalculateNormals leaves alone, takes CalculateNormals(-1) itself. True when only those normals
// were made again: then vertices and faces (when given) are set to the vertices and the faces
// whose normals were (the moved vertices among them), for a caller that updates what it derived
// from them alone; false after the whole pass or none.
bool CalculateNormalsMoved(CObject3D *obj, const int *moved, int nMoved, const VertexFaceLists &lists,
                           std::vector<int> *vertices = nullptr, std::vector<int> *faces = nullptr);
// Robust unit normal (first corner whose edges are long enough and not parallel) into Norm,
// (0, 0, 0) for a degenerate face; the unit normal is added to Norm of the three corners.
void FaceNormalePrecalc(CFace *face, CObject3D *obj);
// FaceNormalePrecalc of faces [first, end) in order, four at a time where they allow (the same
// results bit for bit).
void FaceNormalePrecalcRange(CObject3D *obj, int first, int end);
// The face normals FaceNormalePrecalcRange makes, into each face's Norm, without adding them to
// the corners: made[k] says whether face first + k's normal is one it adds (a degenerate face's is
// not). first and end within [0, nFaces].
void FaceNormalsRange(CObject3D *obj, int first, int end, unsigned char *made);
// Every vertex normal divided by its length, (0, 0, 0) kept: CalculateNormals(-1) of an object
// without morph keys is the normals set to 0, FaceNormalePrecalcRange over every face, then this.
void NormaliseVertexNormals(CObject3D *obj);
// The same for vertices [first, end).
void NormaliseVertexNormals(CObject3D *obj, int first, int end);
// The same, adding only to corners whose tag is 0.
void FaceNormalePrecalcTag(CFace *face, CObject3D *obj);
// Unit (v2 - v0) x (v1 - v0) from Stok into Norm; corners untouched.
void FaceNormalePrecalcBase(CFace *face, CObject3D *obj);
// Unit (v2 - v0) x (v1 - v0) from Calc into NormCalc; corners untouched.
void FaceNormalePrecalcBase2(CFace *face, CObject3D *obj);
// Adds the unnormalised (v2 - v0) x (v1 - v0) to NormCalc of the three corners.
void FaceNormalePrecalc2(CFace face, CObject3D *obj);
// Unit normal from the longer of the cross products at corners v0 and v1, added to the corners.
void FaceNormalePrecalcXX(CFace *face, CObject3D *obj);
// Unnormalised (v2 - v0) x (v1 - v0) into Norm and added to the corners (area weighting).
void FaceNormalePrecalcXX2(CFace *face, CObject3D *obj);
// Unit normal into Norm, added (tag + 1) to every vertex with tag2 set that coincides with a
// corner: same position key in coef and squared distance below SMALLF, or listed in obj->mcv.
void FaceNormalePrecalc_allsmoothing(CFace *face, CObject3D *obj);
// The same over the index window around the corners that obj->SmoothingGroup gives.
void FaceNormalePrecalc_allsmoothing_a(CFace *face, CObject3D *obj);
// The same over the vertices listed in the obj->Grid cell of the face's centroid.
void FaceNormalePrecalc_allsmoothing_a_grid(CFace *face, CObject3D *obj);
