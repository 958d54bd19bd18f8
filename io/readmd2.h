// MD2 and MD3 vertex-animated models (MD2_Load, MD3_Load and MD2_GetPos by name: io/readers.h):
// one object whose morph keys are the frames, named by the frame names.
//
// The files are checked before anything is built: identifier, version, counts within 10,000
// entries (vertices, mapping entries, triangles) and 1,024 frames, and every table inside the
// file. A file that fails gives no object.
#pragma once

class CObject3D;

constexpr int MD2_ENTRIES = 10000;  // vertices after mapping seams are split
constexpr int MD2_FRAMES = 1024;    // the object's key slots

// MD2 without the listed triangles (numbers ended by -1).
CObject3D* MD2_LoadExcluding(const char* path, float scale, const int* excluded);
// Poses the object at key n (its positions and normals into the vertices); n outside the keys
// changes nothing.
void MD2_GetPos(CObject3D* object, int n);
// Key n's name in a static buffer; "UNKNOWN" from the key count on; a negative n leaves the
// buffer as it was.
const char* MD2_GetPosName(CObject3D* object, int n);
