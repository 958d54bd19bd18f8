// Face lookup of the curved-patch refinement.
#pragma once

class CObject3D;

// Index of the first face of obj holding the directed edge b -> a (the face across the edge
// a -> b), -1 when there is none.
int EDGEN(CObject3D& obj, int a, int b);
