// One small textured shape on every vertex of a mesh, gathered into one new added object named
// "IMPOSTORS": three crossed double-sided squares (star), two crossed vertical ones, or one quad
// collapsed on the vertex. Main thread (appends to the scene's added objects).
#pragma once

class CObject3D;

// Each builds on the object (level 0), or the object subdivided once (1) or twice (2), leaving
// the object unchanged, and returns the scene's index of the new added object; -1 (with a
// message) when the scene's added-object table is full, the mesh has no vertex, or the result
// would not fit in memory. Squares have the mean longest face edge as their side. Modifier keys
// read when they run: right Shift (star) enlarges by 1.5, scatters along x and z and turns each
// copy at random; left Shift turns at random (star; vertical star within 40 degrees of upright);
// left Control (star) widens the copies by 1.5 in x and z.
int CreateAddedVertexImpostorStar(CObject3D* object, int level);
int CreateAddedVertexImpostorVerticalStar(CObject3D* object, int level);
int CreateAddedVertexImpostorQuad(CObject3D* object, int level);
