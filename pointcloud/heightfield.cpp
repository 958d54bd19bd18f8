/*
 * Moves the vertices of a terrain-like mesh in place and finds where vertical lines cross its
 * faces. MergeBordersFromObject and SmoothVertical share one path: heightField tags the
 * participating corners and rasters their faces, vertexPixel finds the pixel of each tagged
 * vertex, and Blurred gives the averaged height to pull it toward. BorderFit works on the vertices
 * alone, while FitCloseVertices takes its snapping distance from the shortest face edge.
 * GetUpperObject runs IntersectFaceApprox face by face and reads the height of each hit from the
 * global upperY.
 */
#include "pointcloud/heightfield.h"

#include "mesh/object3d.h"
#include "modelling/boxes.h"
#include "modelling/facedistances.h"

#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

float upperY = 0.0f;

namespace {

// The four vertices nearest to `near` by |coordinate - near| among those `candidate` accepts,
// found by successive searches (the first of equal distances kept, distances from 100,000 up
// refused); their indices appended to found.
template <class Accept, class Coord>
void nearestFour(CObject3D* o, float near, Accept candidate, Coord coord, std::vector<int>& found)
{
    found.clear();
    // Each search scans the whole mesh, so a call costs up to four passes over the vertices. It
    // stops early when no candidate is left, so found may hold fewer than four, or none.
    for (int s = 0; s < 4; s++) {
        int best = -1;
        float bestD = 100000.0f;
        for (int k = 0; k < o->nVertices; k++) {
            if (!candidate(o->Vertices[k].Stok)) continue;
            bool taken = false;
            for (int f : found) taken = taken || f == k;
            if (taken) continue;
            const float d = std::fabs(near - coord(o->Vertices[k].Stok));
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        if (best < 0) return;
        found.push_back(best);
    }
}

// y of j and of the found vertices set to (2 y + their ys) / (2 + found).
void average(CObject3D* o, int j, float y, const std::vector<int>& found)
{
    // With y = 1 and found heights 2, 3, 4 and 5 all five become 16 / 6, about 2.67. With nothing
    // found the sum is 2 y over 2, and the vertex keeps its height.
    float sum = 2.0f * y;
    for (int k : found) sum += o->Vertices[k].Stok.y;
    const float a = sum / (float)(2 + found.size());
    o->Vertices[j].Stok.y = a;
    for (int k : found) o->Vertices[k].Stok.y = a;
}

bool faceValid(const CObject3D* o, const CFace& f)
{
    return f.v0 >= 0 && f.v1 >= 0 && f.v2 >= 0 && f.v0 < o->nVertices && f.v1 < o->nVertices && f.v2 < o->nVertices;
}

// The shortest face edge (local positions) longer than `above`, from `start` down.
float shortestEdge(const CObject3D* o, float above, float start)
{
    // start doubles as the answer when no edge qualifies, so callers get it back for a mesh
    // without usable faces.
    float d = start;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& F = o->Faces[j];
        if (!faceValid(o, F)) continue;
        const CVector* p[3] = {&o->Vertices[F.v0].Stok, &o->Vertices[F.v1].Stok, &o->Vertices[F.v2].Stok};
        for (int k = 0; k < 3; k++) {
            const CVector &a = *p[k], &b = *p[(k + 1) % 3];
            const float l = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
            if (l > above && l < d) d = l;
        }
    }
    return d;
}

// The height field of the participating faces (see the header); false when there is none.
struct HeightField {
    int N;
    CVector min, max;
    std::vector<float> H;
};

// Leaves its result in two places: the raster in f, and vertex tags that the callers read
// afterwards to know which vertices may move. Earlier tags are lost, even when it returns false.
bool heightField(CObject3D* o, int N, float cull, HeightField& f)
{
    int selected = 0;
    for (int j = 0; j < o->nFaces; j++) selected += o->Faces[j].tag2 != 0;
    const bool onlySelected = selected > 0 && selected < o->nFaces;
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& F = o->Faces[j];
        if (!faceValid(o, F) || (onlySelected && !F.tag2)) continue;
        o->Vertices[F.v0].tag = o->Vertices[F.v1].tag = o->Vertices[F.v2].tag = 1;
    }
    f.N = N;
    // The inverted start box makes the extents negative when no vertex is tagged, which the test
    // below refuses.
    f.min.Init(10000000.0f, 10000000.0f, 10000000.0f);
    f.max.Init(-10000000.0f, -10000000.0f, -10000000.0f);
    for (int i = 0; i < o->nVertices; i++) {
        if (!o->Vertices[i].tag) continue;
        const CVector& p = o->Vertices[i].Stok;
        // fmin and fmax pass over a NaN operand, so one bad coordinate does not spoil the box;
        // vertexPixel later rejects a vertex whose x or z is NaN.
        f.min.Init(std::fmin(f.min.x, p.x), std::fmin(f.min.y, p.y), std::fmin(f.min.z, p.z));
        f.max.Init(std::fmax(f.max.x, p.x), std::fmax(f.max.y, p.y), std::fmax(f.max.z, p.z));
    }
    const float ex = f.max.x - f.min.x, ez = f.max.z - f.min.z;
    // The reciprocals are tested as well because a tiny positive extent can still overflow to
    // infinity when inverted.
    if (!(ex > 0) || !(ez > 0) || !std::isfinite(1.0f / ex) || !std::isfinite(1.0f / ez)) return false;
    try {
        f.H.assign((size_t)N * (size_t)N, f.max.y);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Maps the box onto pixels 0 to N - 1: with N = 256 and an extent of 10 the scale is 25.5, so
    // a point 4 above the minimum lands on 102.
    const float sx = (float)(N - 1) * (1.0f / ex), sz = (float)(N - 1) * (1.0f / ez);
    for (int j = 0; j < o->nFaces; j++) {
        const CFace& F = o->Faces[j];
        if (!faceValid(o, F) || (onlySelected && !F.tag2)) continue;
        CVector c[3];
        const int v[3] = {F.v0, F.v1, F.v2};
        for (int k = 0; k < 3; k++) {
            const CVector& p = o->Vertices[v[k]].Stok;
            // The footprint x and z become the raster axes, and the height y takes the place of
            // depth.
            c[k].Init((p.x - f.min.x) * sx, (p.z - f.min.z) * sz, p.y);
        }
        TriZ(c[0], c[1], c[2], f.H.data(), N, 0, cull);
    }
    return true;
}

// A tagged vertex's pixel; false when it falls outside the raster (a coordinate not a number).
bool vertexPixel(const HeightField& f, const CVector& p, int& px, int& pz)
{
    const float x = (p.x - f.min.x) * (float)(f.N - 1) / (f.max.x - f.min.x);
    const float z = (p.z - f.min.z) * (float)(f.N - 1) / (f.max.z - f.min.z);
    // Tested as floats before the casts and written so that NaN fails. The box maximum gives N -
    // 1, which is still inside.
    if (!(x >= 0 && x < (float)f.N && z >= 0 && z < (float)f.N)) return false;
    px = (int)x;
    pz = (int)z;
    return true;
}

// The blurred field at the pixels asked for only (each computed once): the tools read it at
// their vertices' pixels, and a whole 512 field under a 49 x 49 window would cost 630 million
// weights per call.
class Blurred {
public:
    Blurred(HeightField& f, int radius, bool wrap) : f_(f), r_(radius), wrap_(wrap) {}
    float at(int px, int pz)
    {
        // Unique because px is below N: in a 512 field, px = 3 and pz = 2 give 1027.
        const long long key = (long long)pz * f_.N + px;
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
        const float b = wrap_ ? moyennefloat(f_.H.data(), px, pz, r_, r_, f_.N, f_.N)
                              : moyennefloatclip(f_.H.data(), px, pz, r_, r_, f_.N, f_.N);
        cache_.emplace(key, b);
        return b;
    }

private:
    // Held by reference: the field must outlive this object and stay unchanged, since cached
    // values are not computed again.
    HeightField& f_;
    int r_;
    bool wrap_;
    std::unordered_map<long long, float> cache_;
};

}  // namespace

int BorderFit(CObject3D* object)
{
    if (object->nVertices <= 0) return 0;
    object->Modified = 1;
    CVector min, max;
    // Taken once for both passes; this stays valid because only y is changed below.
    Box(object, min, max);
    const float t = 0.15f;
    std::vector<int> found;
    auto X = [](const CVector& p) { return p.x; };
    auto Z = [](const CVector& p) { return p.z; };
    for (int pass = 0; pass < 2; pass++)
        for (int j = 0; j < object->nVertices; j++) {
            // A copy, since average writes to the vertex. On a corner, the z step starts again
            // from this height, read before the x step.
            const CVector p = object->Vertices[j].Stok;
            const bool xSide = pass == 0 ? p.x > max.x - t : p.x < min.x + t;
            const bool zSide = pass == 0 ? p.z > max.z - t : p.z < min.z + t;
            if (xSide) {
                // A vertex on an x border is matched by z, the coordinate running along that
                // border; the z borders below are matched by x.
                if (pass == 0) nearestFour(object, p.z, [&](const CVector& q) { return q.x < min.x + t; }, Z, found);
                else nearestFour(object, p.z, [&](const CVector& q) { return q.x > max.x - t; }, Z, found);
                average(object, j, p.y, found);
            }
            if (zSide) {
                if (pass == 0) nearestFour(object, p.x, [&](const CVector& q) { return q.z < min.z + t; }, X, found);
                else nearestFour(object, p.x, [&](const CVector& q) { return q.z > max.z - t; }, X, found);
                average(object, j, p.y, found);
            }
        }
    return object->nVertices;
}

void MergeBordersFromObject(CObject3D* object, float cull)
{
    HeightField f;
    if (!heightField(object, 512, cull, f)) return;
    // The raster was filled before any vertex moves, so the blurred heights do not depend on the
    // order of the loop.
    Blurred B(f, 24, true);
    int px, pz;
    for (int i = 0; i < object->nVertices; i++) {
        CVertex& v = object->Vertices[i];
        if (!v.tag || !vertexPixel(f, v.Stok, px, pz)) continue;
        // Pixels 0 to 3 and 508 to 511 count as edge; the wider zone takes 24 pixels on each side.
        const bool edge = px < 4 || px > 507 || pz < 4 || pz > 507;
        const bool zone = px < 24 || px > 487 || pz < 24 || pz > 487;
        // Leaves before the blur, so its 49 x 49 window is not computed for inner vertices.
        if (!zone) continue;
        const float b = B.at(px, pz);
        // Edge vertices go through both pulls: from y = 0 with b = 9 the first gives 6 and the
        // second 8, while the rest of the zone stops at 6.
        if (edge) v.Stok.y = (2.0f * b + v.Stok.y) * 0.33333334f;
        v.Stok.y = (2.0f * b + v.Stok.y) * 0.33333334f;
    }
    object->Modified = 1;
}

void SmoothVertical(CObject3D* object, float cull)
{
    HeightField f;
    if (!heightField(object, 256, cull, f)) return;
    Blurred B(f, 16, false);
    int px, pz;
    for (int i = 0; i < object->nVertices; i++) {
        CVertex& v = object->Vertices[i];
        if (!v.tag || !vertexPixel(f, v.Stok, px, pz)) continue;
        // A single pull: y = 3 with a blurred height of 6 becomes 5.
        v.Stok.y = (2.0f * B.at(px, pz) + v.Stok.y) * 0.33333334f;
    }
    object->Modified = 1;
}

void FitCloseVertices(CObject3D* object)
{
    // Must come first: it renumbers the vertices, and its result sets how far apart in index two
    // vertices are compared.
    const int r = object->ReorderY();
    // Staying under the shortest counted edge keeps the ends of such edges apart at the start: a
    // shortest edge of 0.5 gives a limit of 0.47.
    const float limit = 0.94f * shortestEdge(object, SMALLF3, 10000.0f), limit2 = limit * limit;
    const long long n = object->nVertices, w = 2LL * r;
    for (long long i = 0; i < n; i++) {
        const CVector pi = object->Vertices[i].Stok;
        // The window is half open: r = 3 and i = 10 compare vertices 4 to 15.
        for (long long j = std::max(0LL, i - w); j < std::min(n, i + w); j++) {
            if (j == i) continue;
            CVector& pj = object->Vertices[j].Stok;
            const float dx = pi.x - pj.x, dy = pi.y - pj.y, dz = pi.z - pj.z;
            // Only the position is copied; both vertices remain, and the faces keep their indices.
            // Later turns of i see the moved position.
            if (dx * dx + dy * dy + dz * dz < limit2) pj = object->Vertices[i].Stok;
        }
    }
    object->Modified = 1;
}

float minDistanceVerticesFaces(CObject3D* object) { return shortestEdge(object, SMALLF, 100000.0f); }

bool IntersectFaceApprox(CObject3D*, CVector& a, CVector& b, CFace* face)
{
    const CVector& n = face->Norm;
    const CVector &P0 = face->p0->Stok, &P1 = face->p1->Stok, &P2 = face->p2->Stok;
    const float np = n.x * P0.x + n.y * P0.y + n.z * P0.z;
    const float da = n.x * a.x + n.y * a.y + n.z * a.z - np, db = n.x * b.x + n.y * b.y + n.z * b.z - np;
    // Both ends on one side, or an end exactly on the plane, is no hit. Past this test the signs
    // differ, so da - db is not zero: da = 3 and db = -1 give t = 0.75.
    if (da * db >= 0) return false;
    const float t = da / (da - db);
    CVector p;
    p.Init(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    const CVector* e[3][2] = {{&P0, &P1}, {&P1, &P2}, {&P2, &P0}};
    for (auto& edge : e) {
        const CVector &s = *edge[0], &f = *edge[1];
        const float ux = p.x - s.x, uy = p.y - s.y, uz = p.z - s.z;
        const float vx = f.x - s.x, vy = f.y - s.y, vz = f.z - s.z;
        // Positive inside when the corners run clockwise seen from the side Norm points to; with
        // the opposite order inner points are refused.
        const float triple = (uy * vz - uz * vy) * n.x + (uz * vx - ux * vz) * n.y + (ux * vy - uy * vx) * n.z;
        if (triple < -SMALLF2) return false;
    }
    // Written on a hit only; after a miss it still holds the height of an earlier hit.
    upperY = p.y;
    return true;
}

float GetUpperObject(CObject3D* object, float x, float z, int skip)
{
    const float r = object->Radius;
    CVector a, b;
    a.Init(x, -2.0f * r, z);
    b.Init(x, 2.0f * r, z);
    float best = 1000000.0f;
    for (int j = 0; j < object->nFaces; j++) {
        if (j == skip) continue;
        CFace& F = object->Faces[j];
        if (!faceValid(object, F) || !F.p0 || !F.p1 || !F.p2) continue;
        const float dx = x - F.Center.x, dz = z - F.Center.z;
        // coef is compared with a squared distance, so it acts as a squared radius: a coef of 4
        // keeps centres nearer than 2. It must be filled in before the call.
        if (dx * dx + dz * dz >= F.coef) continue;
        // The order matters: upperY belongs to this face only once the test has returned true.
        if (IntersectFaceApprox(object, a, b, &F) && upperY < best) best = upperY;
    }
    return best;
}
