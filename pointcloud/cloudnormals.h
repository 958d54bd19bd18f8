// Normals of a cloud estimated from its points.
#pragma once

class CObject3D;

// A normal for every vertex from its 5 nearest vertices (least-squares plane over a k-d tree of
// the local positions), its x component negated where x > 0 and its z component where z > 0,
// normalised, into the local normal (mode 1: the world normal, the local one kept); then every
// face's local normal becomes the normalised sum of its corners' local normals.
void ICP_COMPUTE_NORMALS(CObject3D* object, int mode);
