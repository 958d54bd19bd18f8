// Gaussian splats held in an ordinary object of Status 88: splat k owns vertices 3k..3k+2 (same
// centre, the axis vector A as normal, two scale ratios as mapping) and face k. The binary splat
// and PLY readers build such objects; the PLY writer encodes their vertices back.
#pragma once

#include "core/maths.h"

class BASIC3D;
class CObject3D;
struct CVertex;

namespace splat {

constexpr float C0 = 0.2820948f;      // degree-0 spherical-harmonic factor
constexpr float INV_C0 = 3.5449076f;  // its inverse, for writing
constexpr float C1 = 0.48860249f;     // degree-1 factor

// One splat as a reader decoded it.
struct Splat {
    CVector centre;
    CVector scale;   // linear scales along the splat's own axes
    CQuaternion q;   // unit, scalar first
    CRGBA colour;    // base colour
    float map[2];    // the reader's two scale ratios
    const float* rest = nullptr;  // nine degree-1 coefficients (PLY) or null
};

// Writes splat k into vertices 3k..3k+2 and face k of an object sized for all splats.
void Put(CObject3D* object, int k, const Splat& s);
// Sets Status 88 and the faces, hands a copy to the model as `name` (key 0, identity) and frees
// the object with its physics trees.
void Hand(CObject3D* object, BASIC3D* model, const char* name);
// The fourteen PLY values f_dc_0..2, opacity, scale_0..2, rot_0..3 of one vertex.
void Encode(const CVertex& v, float out[14]);

// The nine-vertex splat form of the splat tools (splat k owns vertices 9k..9k+8): the splats
// stored as four meshes of the model, keys key + 1 to key + 4, "Quick Gaussian Splats 1" to "4",
// by size e, the mean of the largest normal components of vertices 0, 3 and 6: class 1 from 0.5
// up, 2 from 0.1, 3 from 0.04, 4 below (every splat falls in one class). Vertex and face tags are
// overwritten with the classes; classes without splats add no mesh.
void AddSplitScales(CObject3D* object, int key, BASIC3D* model, CMatrix& matrix);

// PLY decoding of colour (clamped) and proportions.
CRGBA PlyColour(float dc0, float dc1, float dc2, float opacity);
void PlyMapping(const CVector& scale, float map[2]);

}  // namespace splat
