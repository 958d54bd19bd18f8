// Border edges of a mesh, and the mapping correction of meshes from a depth camera.
#pragma once

class CObject3D;

// Clears every vertex's tag and selection (tag2), then selects the end vertices of the border
// edges (no neighbour face by position): mode 1 every such edge, mode 0 only those lying on an
// edge of another face, other modes none. selectedOnly: only the faces with tag2 set are
// examined.
void FlattenEdgesSelect(CObject3D* object, int mode, int selectedOnly);
// The object's vertex and face arrays replaced by those of its faces tagged k and the vertices
// they use (Modified set); unchanged when no face is tagged k.
void KeepFacesTagged(CObject3D* object, int k);
// The mapping of a depth camera's colour image put right (u x 0.98 + 0.015, v - 0.11), the faces
// with a corner outside the image removed, then one ring of faces along the new border. Sets
// Modified.
void DecalRealSense(CObject3D* object);
