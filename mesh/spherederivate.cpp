// The by-value form of the sphere refinement; SphereDerivate2 itself belongs to the refinement
// operations.
#include "mesh/object3d.h"

CObject3D CObject3D::SphereDerivate() { return ObjectByValue(SphereDerivate2()); }
