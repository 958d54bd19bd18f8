// Interior tests against the scene's objects. A line through the point along one axis collects
// where it crosses the faces, with the side it enters by; the sorted crossings, runs of entries
// and of exits merged, read as inside intervals.
#include "procedural/interior.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "procedural/formula.h"
#include "scene/zor.h"
#include "script/variable.h"

namespace {

// Half length of the lines cast through the point.
constexpr float REACH = 1000000.0f;
// How far outside an edge (in units of its length times the distance) a crossing still counts,
// so that a line through an edge shared by two faces hits both.
constexpr double EDGE_SLACK = -0.1;

struct Point {
    double x, y, z;
};
Point point(const CVector& v) { return {v.x, v.y, v.z}; }
double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float along(const CVector& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// Sorts the crossings by coordinate, each sign with its value; equal coordinates keep their
// order. Insertion: the counts are small and the lists nearly sorted in face order.
void sortCrossings(float* values, int* signs, int count)
{
    for (int i = 1; i < count; i++) {
        const float v = values[i];
        const int s = signs[i];
        int j = i;
        for (; j > 0 && v < values[j - 1]; j--) {
            values[j] = values[j - 1];
            signs[j] = signs[j - 1];
        }
        values[j] = v;
        signs[j] = s;
    }
}

// Of a run of entries the first is kept, of a run of exits the last; returns the new count.
int mergeRuns(float* values, int* signs, int count)
{
    int kept = 0;
    for (int i = 0; i < count; i++) {
        if (kept > 0 && signs[kept - 1] == signs[i]) {
            if (signs[i] > 0) continue;  // a second entry: the first stays
            kept--;                      // a second exit replaces the first
        }
        values[kept] = values[i];
        signs[kept] = signs[i];
        kept++;
    }
    return kept;
}

int worldFlag(const CObject3D* o) { return o->Status == 0 ? 1 : 0; }

bool interiorAny(CObject3D** table, int count, float x, float y, float z, bool world)
{
    bool inside = false;
    for (int i = 0; table && i < count; i++)  // every object tested: each leaves its last hit
        if (table[i] && Interior(table[i], x, y, z, world ? worldFlag(table[i]) : 0)) inside = true;
    return inside;
}

// Object n of the table, every one for -1; an index outside the table is never inside.
float interiorOf(CObject3D** table, int count, Variable* a, bool world)
{
    const float x = a[0].floatValue, y = a[1].floatValue, z = a[2].floatValue;
    const int n = a[3].intValue;
    if (n == -1) return interiorAny(table, count, x, y, z, world) ? 1.0f : 0.0f;
    if (!table || n < 0 || n >= count || !table[n]) return 0.0f;
    return Interior(table[n], x, y, z, world ? worldFlag(table[n]) : 0) ? 1.0f : 0.0f;
}

}  // namespace

void InitSalesCommunautes()
{
    for (int i = 0; Scene.WorldObjects && i < Scene.NbWorldObjects; i++)
        if (Scene.WorldObjects[i]) Scene.WorldObjects[i]->Calculate();
    for (int i = 0; Scene.AddedObjects && i < Scene.NbAddedObjects; i++)
        if (Scene.AddedObjects[i]) Scene.AddedObjects[i]->Calculate();
}

int RaycastHorizontal(CObject3D* obj, int face, CVector a, CVector b, float* values, int* signs, int count, int flag,
                      int axis)
{
    // In double: the lines run two million units, where a float position keeps steps of 1/16.
    const CFace& f = obj->Faces[face];
    const CVector N = f.NormCalc;
    const Point n = point(N), A = point(a), B = point(b);
    const Point V[3] = {point(f.p0->Calc), point(f.p1->Calc), point(f.p2->Calc)};
    const double d = dot(n, V[0]);
    const double na = dot(n, A), nb = dot(n, B);
    const double sa = na - d, sb = nb - d;
    if (!(sa * sb < 0.0)) return count;
    const double t = sa / (na - nb);
    const Point P = {A.x + (B.x - A.x) * t, A.y + (B.y - A.y) * t, A.z + (B.z - A.z) * t};
    for (int e = 0; e < 3; e++) {
        const Point& Vi = V[e];
        const Point& Vj = V[(e + 1) % 3];
        const Point u = {P.x - Vi.x, P.y - Vi.y, P.z - Vi.z}, w = {Vj.x - Vi.x, Vj.y - Vi.y, Vj.z - Vi.z};
        const Point c = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        if (dot(c, n) < EDGE_SLACK) return count;
    }
    obj->Rare->HitPoint = vmake((float)P.x, (float)P.y, (float)P.z);
    obj->Rare->HitNorm = N;
    if (axis < 0 || axis > 2) return count;
    const int s = flag ? 1 : -1;
    values[count] = along(obj->Rare->HitPoint, axis);
    signs[count] = along(N, axis) >= 0.0f ? s : -s;
    return count + 1;
}

int RaycastHorizontalx(CObject3D* obj, int face, CVector a, CVector b, float* values, int* signs, int count, int flag)
{
    return RaycastHorizontal(obj, face, a, b, values, signs, count, flag, 0);
}

int RaycastHorizontaly(CObject3D* obj, int face, CVector a, CVector b, float* values, int* signs, int count, int flag)
{
    return RaycastHorizontal(obj, face, a, b, values, signs, count, flag, 1);
}

int RaycastHorizontalz(CObject3D* obj, int face, CVector a, CVector b, float* values, int* signs, int count, int flag)
{
    return RaycastHorizontal(obj, face, a, b, values, signs, count, flag, 2);
}

bool Interior(CObject3D* obj, float x, float y, float z, int flag)
{
    float values[INTERIOR_CROSSINGS];
    int signs[INTERIOR_CROSSINGS];
    const CVector p = vmake(x, y, z);
    for (int axis = 0; axis < 3; axis++) {
        CVector a = p, b = p;
        (axis == 0 ? a.x : axis == 1 ? a.y : a.z) = -REACH;
        (axis == 0 ? b.x : axis == 1 ? b.y : b.z) = REACH;
        int count = 0;
        for (int f = 0; f < obj->nFaces && count < INTERIOR_CROSSINGS; f++)
            count = RaycastHorizontal(obj, f, a, b, values, signs, count, flag, axis);
        sortCrossings(values, signs, count);
        count = mergeRuns(values, signs, count);
        const float c = along(p, axis);
        // Complete pairs only: an odd last crossing has no partner.
        for (int k = 0; k + 1 < count; k += 2)
            if (values[k] < c && c < values[k + 1]) return true;
    }
    return false;
}

float InteriorScene(Variable* a)
{
    const bool world = interiorAny(Scene.WorldObjects, Scene.NbWorldObjects, a[0].floatValue, a[1].floatValue,
                                   a[2].floatValue, true);
    const bool added = interiorAny(Scene.AddedObjects, Scene.NbAddedObjects, a[0].floatValue, a[1].floatValue,
                                   a[2].floatValue, false);
    return world || added ? 1.0f : 0.0f;
}

float InteriorWorld(Variable* a) { return interiorOf(Scene.WorldObjects, Scene.NbWorldObjects, a, true); }

float InteriorAdded(Variable* a) { return interiorOf(Scene.AddedObjects, Scene.NbAddedObjects, a, false); }
