/*
 * Moves each vertex of an object to the largest y at which a short vertical segment through it
 * meets the object's own faces. FlattenVerticalPose prepares the faces, copies positions and
 * normals into Calc and NormCalc, then queries that copy while writing only Stok.y, so no vertex
 * sees another's new height. The faces are looked up through a grid over x and z, or one by one
 * through yDown when the grid cannot be made.
 */
#include "modelling/verticalpose.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/facedistances.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

const float NOTHING = -10000.0f;

bool hitAbove(CObject3D* obj, CVector& A, CVector& B, const CVector& p, int j, float& result)
{
    CFace& f = obj->Faces[j];
    const float R = RAYON_MINIMAL_COLLIDE_REMODEL + f.coef;
    if (!(std::fabs(f.Center.z - p.z) <= R && std::fabs(f.Center.x - p.x) <= R)) return false;
    if (!obj->IntersectFace(A, B, &f)) return false;
    // HitPoint belongs to the whole object, so it is read right after the hit; keeping the maximum
    // makes the order of the faces irrelevant.
    result = std::max(result, obj->Rare->HitPoint.y);
    return true;
}

// The faces by cells of their centres in x and z, the cells as wide as the largest square any
// face's test accepts, so that a query looks at the 3 x 3 cells around its point only.
class FaceColumns {
public:
    explicit FaceColumns(CObject3D* obj)
    {
        for (int j = 0; j < obj->nFaces; j++) cell = std::max(cell, RAYON_MINIMAL_COLLIDE_REMODEL + obj->Faces[j].coef);
        // Without a finite width above 0 no cell can be computed; usable stays false and every
        // face is tried.
        if (!(cell > 0) || !std::isfinite(cell)) return;
        for (int j = 0; j < obj->nFaces; j++) {
            const CVector& c = obj->Faces[j].Center;
            if (!std::isfinite(c.x) || !std::isfinite(c.z)) continue;
            cells[key(index(c.x), index(c.z))].push_back(j);
        }
        usable = true;
    }
    bool usable = false;
    template <class F>
    void near(const CVector& p, F f) const
    {
        const long long x = index(p.x), z = index(p.z);
        for (long long dx = -1; dx <= 1; dx++)
            for (long long dz = -1; dz <= 1; dz++) {
                auto it = cells.find(key(x + dx, z + dz));
                if (it != cells.end())
                    for (int j : it->second) f(j);
            }
    }

private:
    float cell = 0;
    std::unordered_map<unsigned long long, std::vector<int>> cells;
    long long index(float v) const { return (long long)std::floor((double)v / cell); }
    // Two cells may share a key; the extra faces then fail hitAbove's own square test or only
    // repeat a hit, which leaves the maximum as it is.
    static unsigned long long key(long long x, long long z) { return (unsigned long long)x * 0x9E3779B97F4A7C15ull ^ (unsigned long long)z; }
};

}  // namespace

float yDown(CObject3D* obj, CVector& p, float d)
{
    CVector A = vmake(p.x, p.y - d, p.z), B = vmake(p.x, p.y + d, p.z);
    float result = NOTHING;
    for (int j = 0; j < obj->nFaces; j++) hitAbove(obj, A, B, p, j, result);
    return result;
}

void FlattenVerticalPose(CObject3D* obj)
{
    const float radius = obj->CalculateRadius();
    // Set before the grid is built, so that a face's square is its coef alone.
    RAYON_MINIMAL_COLLIDE_REMODEL = 0;
    PrecalcDistFaces(obj);
    for (int i = 0; i < obj->nVertices; i++) {
        CVertex& v = obj->Vertices[i];
        v.Calc = v.Stok;
        v.NormCalc = v.Norm;
    }
    for (int j = 0; j < obj->nFaces; j++) obj->Faces[j].NormCalc = obj->Faces[j].Norm;
    const FaceColumns columns(obj);
    // With a radius of 50 a vertex at y 10 is searched from 5 to 15; hits at 10 and 12 put it at
    // 12.
    const float d = 0.1f * radius;
    for (int i = 0; i < obj->nVertices; i++) {
        CVector p = obj->Vertices[i].Calc;
        float y;
        if (columns.usable) {
            CVector A = vmake(p.x, p.y - d, p.z), B = vmake(p.x, p.y + d, p.z);
            y = NOTHING;
            columns.near(p, [&](int j) { hitAbove(obj, A, B, p, j, y); });
        } else {
            y = yDown(obj, p, d);
        }
        // A query that meets no face leaves the vertex where it is.
        if (y != NOTHING) obj->Vertices[i].Stok.y = y;
    }
    obj->Modified = 1;
}
