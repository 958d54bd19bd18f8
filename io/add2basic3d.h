// The hand-over of a reader's scratch objects into the intermediate model. Each call but
// ADD2BASIC3DTAKE copies what it is given (object, name, text): the reader keeps and frees its
// own. A mesh entry is found by key (the first one holding it) or appended; a reused entry
// releases the object and name it held and keeps its other fields (keys, clusters, limbs).
//
// Numbering: ADD2BASIC3DMATERIAL appends one material and one texture with the same number;
// readers call it with 0, 1, 2... in order, so positions and numbers agree (io/basic3d.h).
#pragma once

#include "core/maths.h"
#include "mesh/normals.h"

#include <vector>

class BASIC3D;
class BASIC3D_Mesh;
class CObject3D;

// A copy of the object transformed by the matrix (normals by its rotation part, not
// renormalised) becomes the mesh's object; the entry is a plain mesh (flags 1, parent 0) placed
// at the origin with identity rotation and unit scale, as is the copy itself.
BASIC3D_Mesh* ADD2BASIC3D(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix transform);
// The same for an object the caller gives up (made with new): the mesh's object is what
// ADD2BASIC3D's copy would be, with the object's arrays moved into it instead of copied (no second
// mesh in memory); the object given is released. cornersSet: its faces already point at its own
// vertices (SetFaces since its arrays were last made), so that pass is left out.
BASIC3D_Mesh* ADD2BASIC3DTAKE(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix transform,
                              bool cornersSet = false);
// ADD2BASIC3DTAKE with the identity transform, for a reader that wrote every record whole as that
// call leaves it (each position through vmulPoint and each vertex and face normal through vmulDir
// with the identity matrix, the faces' corner pointers set, as SetFaces sets them): the object's
// arrays are moved in without a further pass over them.
BASIC3D_Mesh* ADD2BASIC3DPLACED(BASIC3D* model, int key, const char* name, CObject3D* object);
// A mesh made from compact arrays by ADD2BASIC3DPLACED: positions, triangles (corners in range),
// optional colours (4 floats a vertex; white without) and optional mappings (one a vertex, also
// given to the faces' corners). Each record is written whole once, its normals computed
// beforehand from the arrays: the object ADD2BASIC3DTAKE with the identity makes of cleared
// records after SetFaces and CalculateNormals(-1). Null when there is no vertex or no triangle
// or the counts do not fit.
BASIC3D_Mesh* ADD2BASIC3DCOMPACT(BASIC3D* model, int key, const char* name, const std::vector<CVector>& positions,
                                 const std::vector<TriangleCorners>& triangles, const std::vector<float>& rgba = {},
                                 const std::vector<CVector2>& maps = {});
// The same with the faces of one tag and the vertices they use; when no face carries the tag
// nothing is added and the result is null.
BASIC3D_Mesh* ADD2BASIC3DTAG(BASIC3D* model, int key, const char* name, CObject3D* object, CMatrix transform,
                             int tag);
// A placeholder entry: an empty object whose key-name text is a copy of text.
BASIC3D_Mesh* ADD2BASICVOID(BASIC3D* model, int key, const char* name, const char* text);
// Appends a material and a texture numbered n (texture name copied, tiling 8 and 8).
void ADD2BASIC3DMATERIAL(BASIC3D* model, int n, const char* textureName);
