#include "pointcloud/orientation.h"

#include "pointcloud/planes.h"

#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "modelling/boxes.h"
#include "modelling/cleanup.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Tags the fitted vertices (tag 1) and the faces around them, by the rule of the plane tools.
void chooseVertices(CObject3D* o)
{
    bool anyVertex = false, anyFace = false;
    for (int i = 0; i < o->nVertices; i++) anyVertex = anyVertex || o->Vertices[i].tag2 != 0;
    for (int i = 0; i < o->nFaces; i++) anyFace = anyFace || o->Faces[i].tag2 != 0;
    if (anyVertex) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            if (o->Vertices[f.v0].tag || o->Vertices[f.v1].tag || o->Vertices[f.v2].tag) f.tag = 1;
        }
    } else if (anyFace) {
        // Only the vertices of selected faces: tags left by earlier tools must not join the fit.
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            f.tag = f.tag2;
            if (f.tag) o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = 1;
        }
    } else {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 1;
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 1;
    }
}

// The unit normal (a, b, -1) / |..| of the fitted plane; false when there is none.
bool fitPlane(CObject3D* o, CVector& N, float& a, float& b, float& c)
{
    chooseVertices(o);
    std::vector<CVector> pts;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].tag) pts.push_back(o->Vertices[i].Stok);
    if (!PlaneFitLeastSquares(pts.data(), (int)pts.size(), a, b, c)) return false;
    N.Init(a, b, -1.0f);
    N.Normalise();
    return true;
}

// The basis with rows Base(N, 1), N, Base(N, 0): it carries +y onto N.
CMatrix planeBasis(const CVector& N)
{
    CVector U, V;
    U.Base(N, 1);
    V.Base(N, 0);
    CMatrix B;
    B.Base(U, N, V);
    return B;
}

void setRotation(CObject3D* o, const CMatrix& M)
{
    float x, y, z;
    M.EulersDegrees(&x, &y, &z);
    o->Rot.Init(x, y, z);
}

CMatrix rotationOf(const CObject3D* o)
{
    CMatrix M;
    M.Id();
    M.RotationDegre(o->Rot);
    return M;
}

// A grid coordinate as an integer: truncated, with values far outside any grid clamped first.
inline int gridInt(float v)
{
    if (v > 1e6f) return 1000000;
    if (v < -1e6f) return -1000000;
    return (int)v;
}

}  // namespace

void OrientationPlane(CObject3D* object)
{
    CleanNaN(object);
    CVector N;
    float a, b, c;
    if (!fitPlane(object, N, a, b, c)) return;
    if (N.y < 0) N.Init(-N.x, -N.y, -N.z);
    setRotation(object, planeBasis(N).Inverse4x4());
    object->Modified = 1;
}

CObject3D* OrientationPlaneGrid(CObject3D* object)
{
    CleanNaN(object);
    CVector N;
    float a, b, c;
    if (!fitPlane(object, N, a, b, c)) return nullptr;
    const float r = object->CalculateRadius();
    if (!(r > 0.0f) || !std::isfinite(r)) return nullptr;
    CVector mn, mx;
    Box(object, mn, mx);
    const float cx = (mn.x + mx.x) * 0.5f;
    float cy = (mn.y + mx.y) * 0.5f, cz = (mn.z + mx.z) * 0.5f;
    // The point (cx, cy, cz) of the plane over the box's centre; a plane along y (b = 0) holds
    // every height there, so the box's middle height is kept and z is taken from the plane.
    if (std::fabs(b) > 1e-6f) cy = (cz - c - a * cx) / b;
    else cz = a * cx + b * cy + c;

    CObject3D* quad = new CObject3D;
    CVector p0, p1, p2, p3;
    p0.Init(-r, 0, -r);
    p1.Init(r, 0, -r);
    p2.Init(r, 0, r);
    p3.Init(-r, 0, r);
    quad->Quad(p0, p1, p2, p3);
    std::strcpy(quad->Name, "PLANE");
    quad->SetRefTexture();
    quad->Coo.Init(object->Coo.x + cx, object->Coo.y + cy, object->Coo.z + cz);
    quad->Status = 2;
    for (int i = 0; i < quad->nVertices; i++) quad->Vertices[i].tag = quad->Vertices[i].tag2 = 0;
    for (int i = 0; i < quad->nFaces; i++) {
        quad->Faces[i].tag = 0;
        quad->Faces[i].tag2 = 0;
        quad->Faces[i].Flag = 0;
    }
    // The quad lies in the fitted plane: B carries its normal (+y) onto the plane's.
    setRotation(quad, planeBasis(N));
    return quad;
}

void OrientationView(CObject3D* object, CVector direction)
{
    CleanNaN(object);
    const float l = direction.Norme();
    if (!(l > 0.0f) || !std::isfinite(l)) return;
    CVector origin;
    origin.Init(0, 0, 0);
    CMatrix V;
    V.View(origin, direction, 0.0f);
    setRotation(object, V);
    object->Modified = 1;
}

void TriSuper(CVector2& a, CVector2& b, CVector2& c, char* grid, int size, int& overlap)
{
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
        !std::isfinite(c.x) || !std::isfinite(c.y))
        return;
    int px[3] = {gridInt(a.x), gridInt(b.x), gridInt(c.x)}, py[3] = {gridInt(a.y), gridInt(b.y), gridInt(c.y)};
    int first = 0;
    for (int k = 1; k < 3; k++)
        if (py[k] < py[first]) first = k;
    const int T = first, P = (first + 1) % 3, Q = (first + 2) % 3;
    const long long tx = px[T], ty = py[T];
    if ((long long)(px[P] - tx) * (py[Q] - ty) > (long long)(px[Q] - tx) * (py[P] - ty)) return;
    // x on the edge from vertex i to vertex j at row y, in integers truncated toward zero.
    auto edgeX = [&](int i, int j, long long y) {
        const long long dy = (long long)py[j] - py[i];
        if (dy == 0) return (long long)px[j];
        return (long long)px[i] + (y - py[i]) * ((long long)px[j] - px[i]) / dy;
    };
    const int bottom = py[P] > py[Q] ? P : Q, middle = bottom == P ? Q : P;
    const long long y0 = ty < 0 ? 0 : ty, y1 = py[bottom] < size ? py[bottom] : size;
    for (long long y = y0; y < y1; y++) {
        const long long xl = edgeX(T, bottom, y);
        const long long xm = y < py[middle] ? edgeX(T, middle, y) : edgeX(middle, bottom, y);
        long long lo = xl < xm ? xl : xm, hi = xl < xm ? xm : xl;
        if (lo < 0) lo = 0;
        if (hi > size) hi = size;
        char* row = grid + y * size;
        for (long long x = lo; x < hi; x++) {
            if (row[x] == 0) row[x] = 1;
            else overlap++;
        }
    }
}

CObject3D* OrientationProj(CObject3D* object)
{
    // NaN repairs rebuild the arrays: done before the neighbour table is made.
    CleanNaN(object);
    const float R = object->CalculateRadius();
    if (!(R > 0.0f) || !std::isfinite(R)) return object;
    const int size = 256;
    std::vector<char> grid((size_t)size * size);
    object->SetF012();

    auto project = [&](const CMatrix& M) {
        std::fill(grid.begin(), grid.end(), 0);
        int overlap = 0;
        for (int i = 0; i < object->nFaces; i++) {
            const CFace& f = object->Faces[i];
            if (f.f01 < 0 || f.f12 < 0 || f.f20 < 0) continue;
            CVector2 g[3];
            const int v[3] = {f.v0, f.v1, f.v2};
            for (int k = 0; k < 3; k++) {
                const CVector& p = object->Vertices[v[k]].Stok;
                const float x = p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0] + M.m[3][0];
                const float y = p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1] + M.m[3][1];
                g[k].Init((x * 0.5f / R + 0.5f) * (float)size, (y * 0.5f / R + 0.5f) * (float)size);
            }
            TriSuper(g[0], g[1], g[2], grid.data(), size, overlap);
            TriSuper(g[0], g[2], g[1], grid.data(), size, overlap);
        }
        return overlap;
    };

    CVector best;
    int bestCount = 65536;
    bool found = false;
    for (int t = 0; t < 48; t++)
        for (int u = -10; u <= 10; u++) {
            const float theta = (float)t * 0.130899698f, phi = (float)u * 0.209439516f;
            CVector D;
            D.Init((float)-(std::cos((double)theta) * std::cos((double)phi)), (float)-std::sin((double)phi),
                   (float)-(std::sin((double)theta) * std::cos((double)phi)));
            D.Normalise();
            OrientationView(object, D);
            const int count = project(rotationOf(object));
            // Strictly fewer overlaps wins (the first of equal counts stays); the first
            // direction is taken whatever its count.
            if (!found || count < bestCount) {
                bestCount = count;
                best = D;
                found = true;
            }
        }
    OrientationView(object, best);
    const CMatrix M = rotationOf(object);

    // Principal axes of the projection, by an oriented box around a flattened copy.
    CObject3D* copy = object->Duplicate2();
    for (int i = 0; i < copy->nVertices; i++) {
        CVector& p = copy->Vertices[i].Stok;
        const float x = p.x * M.m[0][0] + p.y * M.m[1][0] + p.z * M.m[2][0];
        const float y = p.x * M.m[0][1] + p.y * M.m[1][1] + p.z * M.m[2][1];
        p.Init(x, y, 0.0f);
    }
    for (int i = 0; i < copy->nFaces; i++) copy->Faces[i].tag = 0;
    CPOBGenerator gen;
    CPOB* box = gen.POBFrom2(copy, 0, 0);
    CMatrix A;
    A.Id();
    if (box) {
        A.m[0][0] = box->axis1.x;
        A.m[1][0] = box->axis1.y;
        A.m[2][0] = box->axis1.z;
        A.m[0][1] = box->axis2.x;
        A.m[1][1] = box->axis2.y;
        A.m[2][1] = box->axis2.z;
        A.m[0][2] = 0;
        A.m[1][2] = 0;
        A.m[2][2] = 1;
        copy->Physic->FreePob(box);
    }
    copy->Free();
    delete copy;
    setRotation(object, A.Inverse4x4() * M);
    object->Modified = 1;
    return object;
}

int MappingCoordClosed(CObject3D* object)
{
    for (int i = 0; i < object->nVertices; i++) object->Vertices[i].tag = 0;
    for (int i = 0; i < object->nFaces; i++) object->Faces[i].tag = 0;
    object->SetF012Near();
    for (int i = 0; i < object->nFaces; i++)
        if (object->Faces[i].tag2) object->TagMappingCoordiantesFaces(i, i, 1);
    for (int i = 0; i < object->nFaces; i++)
        if (object->Faces[i].tag) object->Faces[i].tag2 = 1;
    object->Modified = 1;
    return object->nFaces;
}
