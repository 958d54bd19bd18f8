// Gaussian-splat objects (io/splats.h): building from decoded splats and the PLY encoding.
#include "io/splats.h"

#include "io/add2basic3d.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace splat {

namespace {

float Clamp01(float x) {
    if (x < 0.0f) return 0.0f;
    return x <= 1.0f ? x : 1.0f;  // NaN fails both tests and becomes 1
}

// Probe directions of the view-dependent term, one per vertex of a splat.
const float PROBE[3][3] = {{0.0f, -0.025f, 0.0f}, {0.025f, 0.025f, 0.025f}, {-0.025f, 0.025f, -0.025f}};

}  // namespace

void Put(CObject3D* object, int k, const Splat& s) {
    CMatrix R;
    R.Id();
    R.Mq(s.q);
    const CVector A = vmulPoint(vmake(2.0f * s.scale.x, 2.0f * s.scale.y, 2.0f * s.scale.z), R);
    for (int i = 0; i < 3; i++) {
        CVertex& v = object->Vertices[3 * k + i];
        v.Stok = s.centre;
        v.Norm = A;
        v.Map.Init(s.map[0], s.map[1]);
        v.Diffuse = s.colour;
        if (s.rest) {
            const float* P = s.rest;  // P0 = P[0..2], P1 = P[3..5], P2 = P[6..8]
            const float* d = PROBE[i];
            float add[3];
            for (int c = 0; c < 3; c++) add[c] = C1 * (P[3 + c] * d[2] - (P[6 + c] * d[0] + P[c] * d[1]));
            v.Diffuse.r += add[0];
            v.Diffuse.g += add[1];
            v.Diffuse.b += add[2];
        }
    }
    object->Faces[k].Init(3 * k, 3 * k + 1, 3 * k + 2);
    object->Faces[k].nT = 0;
}

void Hand(CObject3D* object, BASIC3D* model, const char* name) {
    object->SetFaces();
    object->Status = 88;
    CMatrix id;
    id.Id();
    ADD2BASIC3D(model, 0, name, object, id);
    object->Free();
    delete object;
}

void AddSplitScales(CObject3D* object, int key, BASIC3D* model, CMatrix& matrix) {
    if (!object || !model) return;
    const int n = object->nVertices >= 9 ? object->nVertices / 9 : 0;
    for (int k = 0; k < n; k++) {
        const CVertex* v = object->Vertices + 9 * k;
        const float e = (v[0].Norm.Max() + v[3].Norm.Max() + v[6].Norm.Max()) * 0.33333334f;
        const int size = e >= 0.5f ? 1 : e >= 0.1f ? 2 : e >= 0.04f ? 3 : 4;
        for (int i = 0; i < 9; i++) object->Vertices[9 * k + i].tag = size;
    }
    for (int f = 0; f < object->nFaces; f++) {
        const int v0 = object->Faces[f].v0;
        object->Faces[f].tag = v0 >= 0 && v0 < object->nVertices ? object->Vertices[v0].tag : 0;
    }
    char name[48];  // "Quick Gaussian Splats " and a number
    for (int c = 1; c <= 4; c++) {
        std::snprintf(name, sizeof name, "Quick Gaussian Splats %d", c);
        ADD2BASIC3DTAG(model, key + c, name, object, matrix, c);
    }
}

CRGBA PlyColour(float dc0, float dc1, float dc2, float opacity) {
    CRGBA c;
    c.Init(Clamp01(dc0 * C0 + 0.5f), Clamp01(dc1 * C0 + 0.5f), Clamp01(dc2 * C0 + 0.5f),
           Clamp01(1.0f / (1.0f + std::exp(-opacity))));
    return c;
}

void PlyMapping(const CVector& scale, float map[2]) {
    float s[3] = {scale.x, scale.y, scale.z};
    std::sort(s, s + 3);
    map[0] = s[0] * 1.4142135f / s[2];
    map[1] = s[1] * 1.4142135f / s[2];
}

void Encode(const CVertex& v, float out[14]) {
    out[0] = (v.Diffuse.r - 0.5f) * INV_C0;
    out[1] = (v.Diffuse.g - 0.5f) * INV_C0;
    out[2] = (v.Diffuse.b - 0.5f) * INV_C0;
    out[3] = -std::log(1.0f / v.Diffuse.a - 1.0f);
    // The scales keep the mapping's proportions (u L, v L, L); L and the rotation are chosen so
    // that reading the record back gives the same axis vector A, length and direction.
    CVector A = v.Norm;
    const CVector s0 = vmake(v.Map.x, v.Map.y, 1.0f);
    const float L = A.Norme() / (2.0f * s0.Norme());
    out[4] = std::log(v.Map.x * L);
    out[5] = std::log(v.Map.y * L);
    out[6] = std::log(L);
    // The shortest turn from the scale direction onto A.
    CVector from = s0, to = A;
    from.Normalise();
    to.Normalise();
    CVector axis;
    axis.cross(from, to);
    const float c = from.dot(to);
    CQuaternion q;
    if (axis.Norme() > 1e-6f) q.AxisAngle(axis, std::atan2(axis.Norme(), c));
    else if (c > 0.0f) q.Id();
    else {
        CVector side;
        side.cross(from, vmake(1, 0, 0));  // from.z is never 0: never parallel to x
        q.AxisAngle(side, 3.14159265f);
    }
    out[7] = q.w;
    out[8] = q.x;
    out[9] = q.y;
    out[10] = q.z;
}

}  // namespace splat
