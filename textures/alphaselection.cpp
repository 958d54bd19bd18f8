#include "textures/alphaselection.h"

#include "mesh/object3d.h"
#include "scene/zor.h"

#include <cmath>

namespace {

// The picking reads the fractional part: an integer coordinate is the first texel, where UNMOD
// would give the last one.
float Fraction(float v) { return v - std::floor(v); }

}  // namespace

int AlphaTextureSelectionFace(CObject3D* object, int face, CVector& point) {
    if (!object || face < 0 || face >= object->nFaces) return 255;
    const CFace& f = object->Faces[face];
    const CVertex* c[3] = {&object->Vertices[f.v0], &object->Vertices[f.v1], &object->Vertices[f.v2]};
    // point = w0 p0 + w1 p1 + w2 p2: the columns are the corners (Cramer's rule).
    const CVector& a = c[0]->Calc;
    const CVector& b = c[1]->Calc;
    const CVector& d = c[2]->Calc;
    auto det3 = [](const CVector& x, const CVector& y, const CVector& z) {
        return x.x * (y.y * z.z - y.z * z.y) - y.x * (x.y * z.z - x.z * z.y) + z.x * (x.y * y.z - x.z * y.y);
    };
    const float det = det3(a, b, d);
    if (det == 0.0f || !std::isfinite(det)) return 255;
    float w[3] = {det3(point, b, d) / det, det3(a, point, d) / det, det3(a, b, point) / det};
    const float sum = w[0] + w[1] + w[2];
    if (sum == 0.0f || !std::isfinite(sum)) return 255;
    for (float& x : w) x /= sum;
    const int t = f.nT;
    if (t < 0 || t >= SCENE_TEXTURES) return 255;
    const InfoTexture& slot = Scene.Textures[t];
    if (!slot.pixels || slot.width <= 0 || slot.height <= 0) return 255;
    const float u = Fraction(w[0] * c[0]->Map.x + w[1] * c[1]->Map.x + w[2] * c[2]->Map.x);
    const float v = Fraction(w[0] * c[0]->Map.y + w[1] * c[1]->Map.y + w[2] * c[2]->Map.y);
    if (!std::isfinite(u) || !std::isfinite(v)) return 255;
    int x = (int)((float)(slot.width - 1) * u), y = (int)((float)(slot.height - 1) * v);
    // u or v rounding up to 1.0f stays on the last texel.
    if (x > slot.width - 1) x = slot.width - 1;
    if (y > slot.height - 1) y = slot.height - 1;
    return slot.pixels[4 * ((size_t)y * (size_t)slot.width + (size_t)x) + 3];
}
