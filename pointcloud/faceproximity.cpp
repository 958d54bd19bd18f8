/*
 * Measures faces, tests points against them, reads a face's texture at a point, and floods over
 * face neighbours. The closeness tests and the distance flood read Center and coef or Center
 * alone, so the bounds must have been computed beforehand, in the same space as the point. Texture
 * lookups go from corner weights to a mapping coordinate to a texel. The floods communicate
 * through face tags, and the map-coordinate flood also through the shared MapCoordFaces list and
 * its count.
 */
#include "pointcloud/faceproximity.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/facedistances.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

int MapCoordFaces[MAP_COORD_FACES];
int nbMapCoordFaces = 0;

void PrecalcDistFacesCalc(CObject3D* obj)
{
    for (int j = 0; j < obj->nFaces; j++) {
        CFace& f = obj->Faces[j];
        const CVector &a = obj->Vertices[f.v0].Calc, &b = obj->Vertices[f.v1].Calc, &c = obj->Vertices[f.v2].Calc;
        f.Center = vscale(vadd(vadd(a, b), c), 0.33333334f);
        // The radius reaches the farthest corner. Corners (0,0,0), (3,0,0) and (0,3,0) have centre
        // (1,1,0) and squared distances 2, 5 and 5, so coef is about 2.236.
        f.coef = std::sqrt(std::max(vdist2(a, f.Center), std::max(vdist2(b, f.Center), vdist2(c, f.Center))));
    }
}

namespace {

// Tests each chosen axis on its own, so the accepted region is a box round the centre, not a
// sphere; an axis switched off always passes.
int closie(CObject3D* obj, int face, const CVector& p, bool x, bool y, bool z)
{
    const CFace& f = obj->Faces[face];
    const float M = RAYON_MINIMAL_COLLIDE_REMODEL + f.coef;
    return (!x || std::fabs(f.Center.x - p.x) <= M) && (!y || std::fabs(f.Center.y - p.y) <= M) &&
           (!z || std::fabs(f.Center.z - p.z) <= M);
}

// Weights of p over the face's corners (world or local positions) and their sum.
void weights(CObject3D* obj, int face, const CVector& p, bool local, float w[3], float& s)
{
    const CFace& f = obj->Faces[face];
    const CVector& A = local ? obj->Vertices[f.v0].Stok : obj->Vertices[f.v0].Calc;
    const CVector& B = local ? obj->Vertices[f.v1].Stok : obj->Vertices[f.v1].Calc;
    const CVector& C = local ? obj->Vertices[f.v2].Stok : obj->Vertices[f.v2].Calc;
    // p = w0 A + w1 B + w2 C by cofactors; a singular system gives non-finite weights.
    const float det = vdot(A, vcross(B, C));
    w[0] = vdot(p, vcross(B, C)) / det;
    w[1] = vdot(A, vcross(p, C)) / det;
    w[2] = vdot(A, vcross(B, p)) / det;
    // Dividing by s moves p along the line through the origin onto the face's plane. With corners
    // on the three unit axes, p = (0.5, 0.5, 1) gives s = 2 and normalised weights 0.25, 0.25 and
    // 0.5.
    s = w[0] + w[1] + w[2];
}

CVector2 mapAt(CObject3D* obj, int face, const float w[3], float s)
{
    const CFace& f = obj->Faces[face];
    const CVector2 &a = obj->Vertices[f.v0].Map, &b = obj->Vertices[f.v1].Map, &c = obj->Vertices[f.v2].Map;
    CVector2 r;
    r.Init((w[0] * a.x + w[1] * b.x + w[2] * c.x) / s, (w[0] * a.y + w[1] * b.y + w[2] * c.y) / s);
    return r;
}

// The texel column (or row) of a coordinate, -1 when outside.
int texelOf(float t, int n)
{
    // Non-finite coordinates, such as those of a singular face, stop here, before the conversion
    // to int.
    if (!std::isfinite(t) || n < 1) return -1;
    const float frac = t - std::trunc(t);
    // Coordinates repeat with period 1: for n = 256, 1.25 gives column 64 and -0.25 gives 191.
    const float x = t >= 0 ? n * frac : n * frac + n - 1;
    if (!(x >= 0 && x < (float)n)) return -1;
    return (int)x;
}

void texel(CObject3D* obj, int face, CVector2 uv, int& r, int& g, int& b)
{
    // White is set first, so all the early returns below leave it as the result.
    r = g = b = 255;
    const int slot = obj->Faces[face].nT;
    if (slot < 0 || slot >= SCENE_TEXTURES) return;
    const InfoTexture& t = Scene.Textures[slot];
    if (!t.used || !t.pixels) return;
    const int x = texelOf(uv.x, t.width), y = texelOf(uv.y, t.height);
    if (x < 0 || y < 0) return;
    const unsigned char* px = t.pixels + ((size_t)y * t.width + x) * 4;
    r = px[0];
    g = px[1];
    b = px[2];
}

}  // namespace

int ClosieFace(CObject3D* obj, int face, CVector& p) { return closie(obj, face, p, true, true, false); }
int ClosieFaceX(CObject3D* obj, int face, CVector& p) { return closie(obj, face, p, false, true, true); }
int ClosieFaceY(CObject3D* obj, int face, CVector& p) { return closie(obj, face, p, true, false, true); }
int ClosieFaceZ(CObject3D* obj, int face, CVector& p) { return closie(obj, face, p, true, true, false); }
int ClosieFaceXYZ(CObject3D* obj, int face, CVector& p) { return closie(obj, face, p, true, true, true); }

CVector2 FaceMapCoord(CObject3D* obj, int face, CVector& p)
{
    float w[3], s;
    weights(obj, face, p, false, w, s);
    return mapAt(obj, face, w, s);
}

// The normalised weights sum to 1, so the largest is about 1/3 at the centre and 1 at a corner.
// Above 1 the point is outside the face, but a smaller value does not prove it inside: 0.6, 0.6,
// -0.2.
CVector2 FaceMapCoordRemap(CObject3D* obj, int face, CVector& p, float* weight)
{
    float w[3], s;
    weights(obj, face, p, false, w, s);
    *weight = std::max(w[0] / s, std::max(w[1] / s, w[2] / s));
    return mapAt(obj, face, w, s);
}

int FaceColorie(CObject3D* obj, int face, CVector p)
{
    float w[3], s;
    weights(obj, face, p, false, w, s);
    int r, g, b;
    texel(obj, face, mapAt(obj, face, w, s), r, g, b);
    return (r << 16) | (g << 8) | b;
}

void FaceColorieStok(CObject3D* obj, int face, CVector p, int& r, int& g, int& b)
{
    float w[3], s;
    weights(obj, face, p, true, w, s);
    texel(obj, face, mapAt(obj, face, w, s), r, g, b);
}

void TagCloseFaceDistance(int depth, CObject3D*& obj, int& face, CVector& p, float& r2)
{
    if (depth > 255) return;
    CFace& f = obj->Faces[face];
    // The starting face gets its tag without a distance test. Faces already tagged 1 or -1 stop
    // the walk, and faces past the depth limit keep their 0.
    if (f.tag != 0) return;
    f.tag = 1;
    int around[3] = {f.f01, f.f12, f.f20};
    for (int& n : around) {
        if (n < 0) continue;
        const float d2 = vdist2(obj->Faces[n].Center, p);
        if (d2 >= r2) obj->Faces[n].tag = -1;
        else TagCloseFaceDistance(depth + 1, obj, n, p, r2);
    }
}

void TagCloseFaceMapCoord(CObject3D* obj, int face)
{
    // The third neighbour continues the walk in place of a call (a long strip would otherwise
    // nest one call per face).
    int f = face;
    while (f >= 0) {
        CFace& F = obj->Faces[f];
        // Checked before the tag, so a marked face ends the walk and is appended each time it is
        // reached; one bordering the region on two edges can be listed twice.
        if (F.visited) {
            if (nbMapCoordFaces < MAP_COORD_FACES) MapCoordFaces[nbMapCoordFaces++] = f;
            F.tag = 1;
            return;
        }
        if (F.tag != 0) return;
        F.tag = 1;
        if (F.f01 >= 0) TagCloseFaceMapCoord(obj, F.f01);
        if (F.f12 >= 0) TagCloseFaceMapCoord(obj, F.f12);
        f = F.f20;
    }
}

int TagSelectingFacesCloseNear(CObject3D* obj)
{
    for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].tag = 0;
    if (obj->nFaces <= 0) return 1;
    obj->SetF012Near();
    int k = 1;
    for (int j = 0; j < obj->nFaces; j++) {
        if (obj->Faces[j].tag != 0) continue;
        obj->TagCloseToCloseFaces2(j, j, k);
        // Tagging the starting face here ensures that it counts as grouped whatever the fill did.
        // Two separate pieces get 1 and 2, and the function returns 3.
        obj->Faces[j].tag = k;
        k++;
    }
    return k;
}

CVector2 MapSpherie(float x, float y, float z)
{
    const float PI = 3.14159265f;
    const float len = std::sqrt(x * x + y * y + z * z);
    // The arcsine runs from -PI/2 to PI/2, so straight down gives 0, level 0.5 and straight up 1.
    const float v = (std::asin(y / len) + PI / 2) / PI;
    float a;
    // The arctangent covers half a turn, so the sign of z picks the half. For (x, z), (1, 1) gives
    // u = 0.125, (1, -1) 0.375, (-1, -1) 0.625 and (-1, 1) 0.875.
    if (z > 0) {
        a = std::atan(x / z);
        if (a < 0) a += 2 * PI;
    } else if (z < 0) {
        a = PI - std::atan(x / -z);
    } else {
        // With z = 0 the quotient is undefined, so u is 0.25 for positive x and 0.75 otherwise,
        // including straight up and down.
        a = x > 0 ? PI / 2 : 3 * PI / 2;
    }
    CVector2 r;
    r.Init(a / (2 * PI), v);
    return r;
}
