/*
 * Works on objects through vertex tags: a function marks the units or vertices it wants, new
 * objects are built from the tags, and the old object is released once the copies exist. The
 * splits of added objects share one ending, which hands each face the tag of its first vertex and
 * duplicates by face; the world split copies vertices by tag, as its results have no faces. Each
 * split checks its slot number and the room for three more slots before it tags anything. The
 * conversion to a point cloud differs: it edits a duplicate and appends it, leaving its source in
 * place.
 */
#include "pointcloud/splatops.h"

#include "collision/bspvolumic.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Whole units only: 20 vertices give 20 / 9 = 2 units, and vertices 18 and 19 belong to none.
int units(const CObject3D* o) { return o->nVertices > 8 ? o->nVertices / 9 : 0; }

void tagUnit(CObject3D* o, int u, int t)
{
    for (int k = 0; k < 9; k++) o->Vertices[9 * u + k].tag = t;
}

// The faces of tag t (DuplicateSelected2), or an empty object of the same name and kind when
// there is none.
CObject3D* facesOfTag(CObject3D* o, int t)
{
    // The caller gets an object even when no face carries t, so a class without faces still fills
    // its slot instead of leaving a null there.
    if (CObject3D* d = o->DuplicateSelected2(t)) return d;
    CObject3D* e = new CObject3D;
    e->Init(0, 0);
    std::memcpy(e->Name, o->Name, sizeof e->Name);
    e->Status = o->Status;
    e->Coo = o->Coo;
    e->Rot = o->Rot;
    return e;
}

// A slot below the count may hold null, so the pointer is tested as well as the range.
bool validAdded(int n) { return n >= 0 && n < Scene.NbAddedObjects && Scene.AddedObjects[n]; }

// Quarter 1 into slot n, quarters 2 to 4 into the three slots after the count (a, b, c).
void placeQuarters(CObject3D** slots, int& count, int n, CObject3D* const q[4], int& a, int& b, int& c)
{
    // The new indexes come from the count before it grows: with 10 objects a, b, c become 10, 11,
    // 12 and the count 13. Nothing is checked here; threeFree must have passed.
    a = count;
    b = a + 1;
    c = a + 2;
    count += 3;
    slots[n] = q[0];
    slots[a] = q[1];
    slots[b] = q[2];
    slots[c] = q[3];
}

// Quarters 1 to 4 of the faces (by their first vertex's tag) into slot n and three new added
// slots; the old object released.
void splitAdded(int n, int& a, int& b, int& c)
{
    CObject3D* o = Scene.AddedObjects[n];
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        // Classes start at 1, so a face whose first index is out of range gets 0 and lands in none
        // of the four quarters.
        f.tag = f.v0 >= 0 && f.v0 < o->nVertices ? o->Vertices[f.v0].tag : 0;
    }
    CObject3D* q[4];
    for (int k = 0; k < 4; k++) {
        q[k] = facesOfTag(o, k + 1);
        q[k]->Modified = 1;
    }
    // Released only after the fourth copy, since each quarter is read from o.
    ReleaseObject(o);
    placeQuarters(Scene.AddedObjects, Scene.NbAddedObjects, n, q, a, b, c);
}

bool threeFree(int count, int& a, int& b, int& c)
{
    // The last slot may be used: with 8192 slots, 8189 objects still pass and 8190 are refused.
    if (count + 3 <= SCENE_OBJECTS) return true;
    a = b = c = -1;
    return false;
}

// 1 to 4 by the x-z quadrant of p about (cx, cz); 0 for a coordinate that is not a number.
int quadrant(const CVector& p, float cx, float cz)
{
    // Comparisons with a NaN are false, so such a coordinate fails all four tests and falls
    // through to 0.
    if (p.x < cx && p.z < cz) return 1;
    if (p.x >= cx && p.z < cz) return 2;
    if (p.x < cx && p.z >= cz) return 3;
    if (p.x >= cx && p.z >= cz) return 4;
    return 0;
}

}  // namespace

void DecimateSplats(int n, int percent)
{
    if (!validAdded(n)) return;
    CObject3D* o = Scene.AddedObjects[n];
    // Tags left by an earlier operation would keep faces that were not chosen.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    const int U = units(o);
    std::vector<sort_value> keys((size_t)U);
    for (int u = 0; u < U; u++) {
        const CVertex& v = o->Vertices[9 * u];
        const float k = v.Diffuse.a * v.Norm.Max();
        // A NaN key would break the strict ordering the sort needs, so it counts as 0.
        keys[(size_t)u] = {std::isnan(k) ? 0.0f : k, u};
    }
    // Equal keys keep their unit order, so the same object always keeps the same units.
    std::stable_sort(keys.begin(), keys.end(), [](const sort_value& l, const sort_value& r) { return l.key > r.key; });
    // For 7 units and 50 percent the share is 3.5 and 3 units stay. A percent of 100 or more keeps
    // none; a negative one is capped at U.
    const float share = (1.0f - (float)percent * 0.01f) * (float)U;
    const int kept = share > 0 ? std::min(U, (int)share) : 0;
    for (int k = 0; k < kept; k++) tagUnit(o, keys[(size_t)k].index, 1);
    for (int j = 0; j < o->nFaces; j++) {
        CFace& f = o->Faces[j];
        const bool valid = f.v0 >= 0 && f.v1 >= 0 && f.v2 >= 0 && f.v0 < o->nVertices && f.v1 < o->nVertices &&
                           f.v2 < o->nVertices;
        // One tagged corner is enough to keep a face; a face with an index out of range goes.
        f.tag = valid && (o->Vertices[f.v0].tag || o->Vertices[f.v1].tag || o->Vertices[f.v2].tag) ? 1 : 0;
    }
    CObject3D* d = facesOfTag(o, 1);
    d->Modified = 1;
    Scene.AddedObjects[n] = d;
    ReleaseObject(o);
}

void SplitQuarter(int n, int& a, int& b, int& c)
{
    if (!validAdded(n) || !threeFree(Scene.NbAddedObjects, a, b, c)) return;
    CObject3D* o = Scene.AddedObjects[n];
    CVector min, max;
    Box(o, min, max);
    const float cx = (min.x + max.x) * 0.5f, cz = (min.z + max.z) * 0.5f;
    for (int u = 0; u < units(o); u++)
        if (const int q = quadrant(o->Vertices[9 * u].Stok, cx, cz)) tagUnit(o, u, q);
    splitAdded(n, a, b, c);
}

void SplitScale(int n, int& a, int& b, int& c, float t1, float t2)
{
    if (!validAdded(n) || !threeFree(Scene.NbAddedObjects, a, b, c)) return;
    CObject3D* o = Scene.AddedObjects[n];
    for (int u = 0; u < units(o); u++) {
        const float m = (o->Vertices[9 * u].Norm.Max() + o->Vertices[9 * u + 3].Norm.Max() +
                         o->Vertices[9 * u + 6].Norm.Max()) *
                        0.33333334f;
        // Tested from the largest class down, so the first match wins: with t1 = 1 and t2 = 3, m =
        // 7 gives 1, 5 gives 2, 2 gives 3 and 1 gives 4. A NaN gives 0, which no quarter collects.
        const int k = m > 2 * t2 ? 1 : m > t2 ? 2 : m > t1 ? 3 : m <= t1 ? 4 : 0;
        tagUnit(o, u, k);
    }
    splitAdded(n, a, b, c);
}

void SplitQuarterPointCloud(int n, int& a, int& b, int& c)
{
    if (n < 0 || n >= Scene.NbWorldObjects || !Scene.WorldObjects[n] || !threeFree(Scene.NbWorldObjects, a, b, c))
        return;
    CObject3D* o = Scene.WorldObjects[n];
    CVector min, max;
    Box(o, min, max);
    const float cx = (min.x + max.x) * 0.5f, cz = (min.z + max.z) * 0.5f;
    for (int i = 0; i < o->nVertices; i++)
        if (const int q = quadrant(o->Vertices[i].Stok, cx, cz)) o->Vertices[i].tag = q;
    CObject3D* q[4];
    for (int k = 0; k < 4; k++) q[k] = DupSelVertices(o, k + 1);
    ReleaseObject(o);
    placeQuarters(Scene.WorldObjects, Scene.NbWorldObjects, n, q, a, b, c);
}

void ConvertSplatsToPointCloud(CObject3D* object)
{
    if (Scene.NbWorldObjects >= SCENE_OBJECTS) return;
    CObject3D* C = object->Duplicate2();
    delete[] C->Faces;
    C->Faces = nullptr;
    C->nFaces = 0;
    for (int u = 0; u < units(C); u++) {
        CVertex* v = &C->Vertices[9 * u];
        // Positions and axes are copied first because the writes below overwrite vertices 3 and 6,
        // which are also inputs.
        const CVector P0 = v[0].Stok, P3 = v[3].Stok, P6 = v[6].Stok;
        const CVector A = vscale(v[0].Norm, 0.65f), B = vscale(v[3].Norm, 0.65f), D = vscale(v[6].Norm, 0.65f);
        v[0].Stok = vadd(P0, A);
        v[1].Stok = vsub(P0, A);
        v[2].Stok = vadd(P3, B);
        v[3].Stok = vsub(P3, B);
        v[4].Stok = vadd(P6, D);
        v[5].Stok = vsub(P6, D);
        // The midpoints read the new positions of vertices 1, 2, 4 and 5, so they must come after
        // those six writes.
        v[6].Stok = vscale(vadd(v[4].Stok, v[1].Stok), 0.5f);
        v[7].Stok = vscale(vadd(v[1].Stok, v[2].Stok), 0.5f);
        v[8].Stok = vscale(vadd(v[5].Stok, v[2].Stok), 0.5f);
    }
    std::snprintf(C->Name, sizeof C->Name, "%s", "POINT CLOUD");
    C->Status = 0;
    C->Modified = 1;
    Scene.WorldObjects[Scene.NbWorldObjects++] = C;
}

CObject3D* DupSelVertices(CObject3D* object, int t)
{
    int count = 0;
    // Init needs the final size, so the matches are counted first; the copy loop must use the same
    // condition to fill exactly that many.
    for (int i = 0; i < object->nVertices; i++) count += object->Vertices[i].tag == t;
    CObject3D* d = new CObject3D;
    d->Init(count, 0);
    int k = 0;
    for (int i = 0; i < object->nVertices; i++)
        if (object->Vertices[i].tag == t) d->Vertices[k++] = object->Vertices[i];
    d->Modified = 1;
    d->Coo = object->Coo;
    d->Rot = object->Rot;
    char name[sizeof d->Name + 16];
    // The precision limits how much of the source name is read, so a name filling its field
    // without a terminator is not overrun. "scan" with t = 2 becomes "scan2".
    std::snprintf(name, sizeof name, "%.*s%d", (int)sizeof object->Name - 1, object->Name, t);
    // Cut to the field.
    const size_t len = std::min(std::strlen(name), sizeof d->Name - 1);
    std::memcpy(d->Name, name, len);
    d->Name[len] = 0;
    d->Status = object->Status;
    d->Group = object->Group;
    return d;
}
