/*
 * Turns the depth of cloud points behind a camera picture into that picture's alpha channel. For
 * each marker the points are taken into the camera's frame and tested against the four side planes
 * of its view pyramid. The segment from the eye to a passing point is cut with the picture's two
 * faces, the crossing becomes texture coordinates through the barycentric matrices, and a dot
 * carrying the depth value is drawn there. Planes and matrices are built from the Calc positions,
 * so Calculate has to run on the cloud and the marker first.
 */
#include "pointcloud/depthalpha.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "render/softrenderer.h"
#include "scene/zor.h"
#include "textures/slotreload.h"

#include <cmath>

// The order of the points decides which side is positive: (0, 0, 0), (1, 0, 0), (0, 1, 0) give the
// plane (0, 0, 1, 0), positive for z above 0. Swapping two points flips all four signs.
void PlaneFromTri(CVector& p0, CVector& p1, CVector& p2, float& a, float& b, float& c, float& d)
{
    const CVector n = vcross(vsub(p1, p0), vsub(p2, p0));
    a = n.x;
    b = n.y;
    c = n.z;
    d = -(a * p0.x + b * p0.y + c * p0.z);
}

CMatrix FaceBarycentricMatrix(const CObject3D* object, int face)
{
    const CFace& f = object->Faces[face];
    const CVector* p[3] = {&object->Vertices[f.v0].Calc, &object->Vertices[f.v1].Calc, &object->Vertices[f.v2].Calc};
    // Rows the positions, transposed: Inverse3x3 gives the transposed inverse, so the result is
    // the inverse of the matrix of rows, taking a point to its weights.
    CMatrix T;
    T.Id();
    for (int i = 0; i < 3; i++) {
        T.m[0][i] = p[i]->x;
        T.m[1][i] = p[i]->y;
        T.m[2][i] = p[i]->z;
    }
    // Dividing the determinant by the three lengths would leave that of the unit directions, so
    // the threshold does not depend on the size of the scene. A corner at the origin makes both
    // sides 0 and takes the affine way below.
    const float scale = p[0]->Norme() * p[1]->Norme() * p[2]->Norme();
    if (std::fabs(T.Determinant3x3()) > 1e-5f * scale) {
        CMatrix B;
        B.Inverse3x3(T);
        return B;
    }
    // The face's plane passes through the origin: no linear map gives the weights there, so the
    // matrix takes a point to its weights in the plane by its translation row, w1 = (P - A).g1,
    // w2 = (P - A).g2, w0 = 1 - w1 - w2 (a face without area gives weights of zero).
    const CVector A = *p[0], e1 = vsub(*p[1], A), e2 = vsub(*p[2], A);
    const float d00 = vdot(e1, e1), d01 = vdot(e1, e2), d11 = vdot(e2, e2);
    const float den = d00 * d11 - d01 * d01;
    CMatrix B;
    B.Id();
    if (!(den > 1e-6f * d00 * d11)) {  // |e1 x e2|^2 against |e1|^2 |e2|^2
        for (int i = 0; i < 4; i++)
            for (int j = 0; j < 3; j++) B.m[i][j] = 0;
        return B;
    }
    // g1 and g2 lie in the face's plane and are dual to its edges: g1.e1 = 1 and g1.e2 = 0, and
    // the reverse for g2. Each dot product with P - A therefore reads off one weight without
    // disturbing the other.
    const CVector g1 = vscale(vsub(vscale(e1, d11), vscale(e2, d01)), 1.0f / den);
    const CVector g2 = vscale(vsub(vscale(e2, d00), vscale(e1, d01)), 1.0f / den);
    const CVector g0 = vscale(vadd(g1, g2), -1.0f);
    const CVector* g[3] = {&g0, &g1, &g2};
    for (int j = 0; j < 3; j++) {
        B.m[0][j] = g[j]->x;
        B.m[1][j] = g[j]->y;
        B.m[2][j] = g[j]->z;
        B.m[3][j] = -vdot(A, *g[j]) + (j == 0 ? 1.0f : 0.0f);
    }
    return B;
}

namespace {

// The texel column (row) of a coordinate: the fractional part of a positive one, one texel less
// from the far side for a negative one.
int wrap(float t, int n)
{
    // With n = 8, 0.25 gives column 2 and -0.25 gives 8 * -0.25 + 7 = 5. A coordinate just above
    // -1 gives a value between -1 and 0, which the cast brings to column 0, hence the lower bound
    // of -1. Anything outside the range returns -1, which the caller takes as no texel.
    const float f = t >= 0 ? (float)n * (t - std::trunc(t)) : (float)n * (t + std::trunc(-t)) + (float)(n - 1);
    return f > -1.0f && f < (float)n ? (int)f : -1;
}

}  // namespace

int FaceColorieXYM_Mat(CObject3D* object, int face, CMatrix& toBarycentric, CVector& point, float& u, float& v)
{
    const CFace& f = object->Faces[face];
    if (f.nT < 0 || f.nT >= SCENE_TEXTURES) return 0xFFFFFF;
    const InfoTexture& t = Scene.Textures[f.nT];
    if (!t.used || !t.pixels) return 0xFFFFFF;
    const CVector w = vmulPoint(point, toBarycentric);
    // The weights add up to 1 for a point on the face's plane; the division corrects a point
    // slightly off it. The all-zero matrix of a face without area makes this infinite and the
    // products below not a number, which the finite test catches.
    const float s = 1.0f / (w.x + w.y + w.z);
    const CVector2 &a = object->Vertices[f.v0].Map, &b = object->Vertices[f.v1].Map, &c = object->Vertices[f.v2].Map;
    const float mu = s * (w.x * a.x + w.y * b.x + w.z * c.x), mv = s * (w.x * a.y + w.y * b.y + w.z * c.y);
    if (!std::isfinite(mu) || !std::isfinite(mv)) return 0xFFFFFF;  // weights of no face: no mapping
    u = mu;
    v = mv;
    const int x = wrap(u, t.width), y = wrap(v, t.height);
    if (x < 0 || y < 0 || x >= t.width || y >= t.height) return 0xFFFFFF;
    const unsigned char* p = t.pixels + 4 * ((size_t)y * t.width + x);
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

void Create5QuadsAlphaZBuffers(int n)
{
    if (n < 0 || n >= Scene.NbWorldObjects || n >= SCENE_OBJECTS || !Scene.WorldObjects[n]) return;
    CObject3D* cloud = Scene.WorldObjects[n];
    cloud->Calculate();
    const float R = cloud->CalculateRadius();
    if (Scene.NbAddedObjects <= 0) return;
    const float Rh = 0.5f * R;
    for (int k = 0; k < Scene.NbAddedObjects && k < SCENE_OBJECTS; k++) {
        CObject3D* m = Scene.AddedObjects[k];
        if (!m || m->nVertices != 5 || m->nFaces < 2 || !m->Vertices || !m->Faces) continue;
        m->Calculate();
        int label[4] = {-1, -1, -1, -1};
        // Vertex 0 is the eye and 1 to 4 are the picture's corners. They are sorted by mapping
        // quadrant so that C runs round the picture, whatever order the vertices are stored in. A
        // corner with a coordinate of exactly 0.5 gets no label, and the marker is skipped if a
        // quadrant stays empty.
        for (int i = 1; i <= 4; i++) {
            const CVector2& q = m->Vertices[i].Map;
            if (q.x < 0.5f && q.y < 0.5f) label[0] = i;
            if (q.x > 0.5f && q.y < 0.5f) label[1] = i;
            if (q.x > 0.5f && q.y > 0.5f) label[2] = i;
            if (q.x < 0.5f && q.y > 0.5f) label[3] = i;
        }
        const int slot = m->Faces[0].nT;
        if (label[0] < 0 || label[1] < 0 || label[2] < 0 || label[3] < 0 || slot < 0 || slot >= SCENE_TEXTURES) continue;
        InfoTexture& tex = Scene.Textures[slot];
        if (!tex.used || !tex.pixels) continue;
        const int W = tex.width, H = tex.height;
        CVector E = m->Vertices[0].Calc;
        CVector C[4];
        for (int c = 0; c < 4; c++) C[c] = m->Vertices[label[c]].Calc;
        const CVector Q = vscale(vadd(vadd(C[0], C[1]), vadd(C[2], C[3])), 0.25f);
        const float dist = vsub(Q, E).Norme();
        CSoftwareRenderer sr;
        sr.SetScreen(W, H);
        sr.AddSurface();
        sr.SetRenderTarget(0);
        sr.Clear(255, 100.0f);
        CMatrix V;
        V.Id();
        V.View(E, vsub(Q, E), 0);
        if (cloud->nVertices > 0) {
            float plane[4][4];
            // Each side plane goes through the eye and two neighbouring corners. Taking the
            // corners in one rotation keeps the four normals consistent, so a single sign test
            // serves all of them; a point exactly on a plane keeps its tag.
            for (int e = 0; e < 4; e++) PlaneFromTri(E, C[e], C[(e + 1) % 4], plane[e][0], plane[e][1], plane[e][2], plane[e][3]);
            for (int i = 0; i < cloud->nVertices; i++) {
                CVertex& v = cloud->Vertices[i];
                v.Stok2 = vmulPoint(v.Calc, V);
                v.tag = 1;
                for (const float* p : plane)
                    if (p[0] * v.Calc.x + p[1] * v.Calc.y + p[2] * v.Calc.z + p[3] < 0) v.tag = 0;
            }
            CMatrix bary[2] = {FaceBarycentricMatrix(m, 0), FaceBarycentricMatrix(m, 1)};
            // The factor is 1/24 of the geometric mean of the picture's sides, and the dot size K
            // / z shrinks with depth: for a 512 x 512 picture K is about 21.3, so a point at depth
            // 2 gets size 10.
            const float K = std::sqrt((float)W * (float)H) * 0.041666668f;
            for (int i = 0; i < cloud->nVertices; i++) {
                CVertex& v = cloud->Vertices[i];
                if (v.tag != 1) continue;
                const float z = v.Stok2.z;
                // This also keeps the divisor Rh - dist below positive: when the picture lies at
                // or beyond Rh, no z can pass. The negated form skips a z that is not a number.
                if (!(dist < z && z < Rh)) continue;
                float u = 0, w = 0;
                bool hit = false;
                // Both faces are tried, and on a crossing of both the second one's coordinates
                // stand. HitPoint is read straight after the test because the next call may
                // replace it.
                for (int f = 0; f < 2; f++)
                    if (m->IntersectFace(E, v.Calc, &m->Faces[f])) {
                        FaceColorieXYM_Mat(m, f, bary[f], m->Rare->HitPoint, u, w);
                        hit = true;
                    }
                if (!hit) continue;
                // The value falls linearly from 255 at the picture to 0 at Rh. With dist = 1 and
                // Rh = 5, z = 3 gives 127.5, cut to 127.
                const float value = std::trunc(255 + (dist - z) * 255 / (Rh - dist));
                if (!(value >= 0 && value <= 255)) continue;
                CVector dot = vmake(u * (float)W, w * (float)H, z);
                sr.PrimitiveFlatDot(dot, (unsigned)value, (int)(K / z));
            }
        }
        // Just the fourth byte of a texel is replaced, so the picture's colours survive. Texels no
        // dot reached take the cleared 255.
        if (W >= 1 && H >= 1)
            for (int j = 0; j < H; j++)
                for (int x = 0; x < W; x++) tex.pixels[4 * ((size_t)j * W + x) + 3] = (unsigned char)(sr.GetValue(x, j) & 0xFF);
        ReloadTexture11(slot);
        sr.Free();
    }
}
