// Posing of skinned world objects: the world positions and normals of a world object's vertices
// from its bone tree's current pose, each vertex blended between its two bones. Main thread.
#pragma once

// Poses world object n of the edited scene by its bone tree (which must exist): vertex world
// positions w·A + (1 - w)·B of bone A (weight w, the first colour float) and bone B, or, for a
// vertex of more influences (a third or fourth weight), the sum of its four bones by their
// weights (SkinnedPoint), normals blended the same way and made unit (a blend of zero length takes
// bone A's normal), then the face normals from the posed positions. A bone index past the tree's
// entries poses by entry 0.
void AltDOFrame(int n);
