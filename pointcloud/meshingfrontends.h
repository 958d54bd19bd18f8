// The editor's point-cloud meshing commands: front ends of the triangulation that fix some of
// its arguments, optionally project the scene's added objects, fix the winding and, while the
// right Shift key is held, double every face so that the result shows from both sides. They
// return the new mesh (null only when the editor's command is cancelled); the cloud is not
// changed (but for its vertex tags).
#pragma once

class CObject3D;

// colour 666: the added objects projected, colour mode 1. Winding reversed.
CObject3D* ModelizePointCloudGrid(CObject3D* cloud, int cells, int colour);
// Ball pivoting (method 1, or 555 for the layered resampling); winding kept.
CObject3D* ModelizePointCloudBPA(CObject3D* cloud, int cells, int colour, int method);
// Refined ball pivoting with the added objects projected; winding reversed.
CObject3D* ModelizePointCloudBPANZAdded(CObject3D* cloud, int cells, int colour);
// Refined ball pivoting; winding reversed.
CObject3D* ModelizePointCloudBPANZ(CObject3D* cloud, int cells, int colour);

// Face doubling: every vertex and face copied, the copies' normals negated and their winding
// reversed.
void DoubleFaces(CObject3D* object);

// The editor's meshing command `command` (16509 ... 16701) on the object, with the key states
// `keys` (512 entries: a copy taken when the command was posted, as a worker thread must not
// read the live table). Null for a command that is not one of them.
CObject3D* PointCloudMeshingCommand(int command, CObject3D* object, const int* keys);
