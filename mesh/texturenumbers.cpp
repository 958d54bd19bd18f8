// Whole-mesh setters: texture numbers, the plain untextured state, and the two-matrix blend.
#include "mesh/object3d.h"
#include "mesh/refine.h"

// Overwrites fields on every vertex or face, with no selection test. SetBlend ramps position into
// one of four weight channels, and ApplyBlending reads channel 0 alone, so that channel must be
// filled first.
void CObject3D::SetRefTexture()
{
    for (int i = 0; i < nVertices; i++) Vertices[i].tag = 0;
    for (int i = 0; i < nFaces; i++) {
        CFace& f = Faces[i];
        f.flag = 0;
        f.tag = 0;
        f.tag2 = 0;
        f.nT = 0;
        f.nT2 = 0;
        f.nL = 0;
        f.nLV = 0;
    }
}

void CObject3D::SetTexture(int t)
{
    // Only the low 16 bits survive: 65535 is stored as -1 and 65536 as 0.
    for (int i = 0; i < nFaces; i++) Faces[i].nT = (short)(uint16_t)t;
}

void CObject3D::SetTexture2(int t)
{
    for (int i = 0; i < nFaces; i++) Faces[i].nT2 = (short)(uint16_t)t;
}

void CObject3D::SetBlend(int channel, char axis)
{
    // Another channel addresses none of the four weights.
    if (channel < 0 || channel > 3) return;
    CVector mn, mx;
    StokBox(this, mn, mx);
    float dmin = 10000000.0f, dmax = -10000000.0f;
    for (int i = 0; i < nVertices; i++) {
        float d = Vertices[i].Stok.Norme();
        if (d < dmin) dmin = d;
        if (d > dmax) dmax = d;
    }
    // A ramp over no range gives every vertex 0.
    auto ramp = [](float v, float lo, float hi) { return hi > lo ? (v - lo) / (hi - lo) : 0.0f; };
    for (int i = 0; i < nVertices; i++) {
        CVertex& v = Vertices[i];
        switch (axis) {
        // Distance is taken from the local origin: with distances from 2 to 6, a vertex at 3 gets
        // 0.25.
        case 'R': v.Weights[channel] = ramp(v.Stok.Norme(), dmin, dmax); break;
        case 'X': v.Weights[channel] = ramp(v.Stok.x, mn.x, mx.x); break;
        case 'Y': v.Weights[channel] = ramp(v.Stok.y, mn.y, mx.y); break;
        case 'Z': v.Weights[channel] = ramp(v.Stok.z, mn.z, mx.z); break;
        // An unknown axis returns at the first vertex, before any weight is written.
        default: return;
        }
    }
}

// Weight 1 follows M1 and weight 0 follows M2. Stok is overwritten, so repeated calls accumulate;
// normals stay unchanged.
void CObject3D::ApplyBlending(int, CMatrix M1, CMatrix M2)
{
    for (int i = 0; i < nVertices; i++) {
        CVertex& v = Vertices[i];
        float w = v.Weights[0];
        CVector a = vmulPoint(v.Stok, M1), b = vmulPoint(v.Stok, M2);
        // With w 0.25, a.x 8 and b.x 4, x becomes 5.
        v.Stok = vmake(b.x * (1.0f - w) + a.x * w, b.y * (1.0f - w) + a.y * w, b.z * (1.0f - w) + a.z * w);
    }
}
