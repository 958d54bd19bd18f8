// The by-value form of the sphere refinement; SphereDerivate2 itself belongs to the refinement
// operations.
#include "mesh/object3d.h"

CObject3D CObject3D::SphereDerivate() {
    CObject3D* d = SphereDerivate2();
    CObject3D r(*d);
    delete d;  // the arrays belong to r
    return r;
}
