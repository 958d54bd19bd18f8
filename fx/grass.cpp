/*
 * Covers the faces of one world object that carry a given texture with grass blades, then bakes
 * them into a static system. The blades are counted first, because the system's capacity must be
 * known before it is created. Each candidate point is then tested for cover by other objects and
 * coloured by daylight before it is added.
 */
#include "fx/grass.h"

#include "core/random.h"
#include "fx/particleengine.h"
#include "mesh/object3d.h"
#include "scene/zor.h"

#include <algorithm>
#include <cmath>

namespace {

CObject3D* worldObject(ZOR& z, int n) { return n >= 0 && n < z.NbWorldObjects ? z.WorldObjects[n] : nullptr; }

// The box of the object's world positions in x and z: min x, max x, min z, max z.
void worldBox(const CObject3D& o, float box[4]) {
    // Starts inverted, so an object without vertices keeps a box that contains no point.
    box[0] = box[2] = 1e30f;
    box[1] = box[3] = -1e30f;
    for (int i = 0; i < o.nVertices; i++) {
        const CVector& p = o.Vertices[i].Calc;
        box[0] = std::min(box[0], p.x);
        box[1] = std::max(box[1], p.x);
        box[2] = std::min(box[2], p.z);
        box[3] = std::max(box[3], p.z);
    }
}

// (t mod 80 + 10) / 100: 0.10 to 0.89.
float weight() { return (float)(staticrandom() % 80 + 10) * 0.01f; }

}  // namespace

bool grassCounts(ZOR& z, int n, int nt, int64_t* perFace, int64_t* faces) {
    CObject3D* o = worldObject(z, n);
    if (!o) return false;
    // Run before worldBox, which reads the Calc positions.
    o->Calculate();
    float box[4];
    worldBox(*o, box);
    // The count comes from the whole object's box, not from each face: a 100 x 100 box gives 488
    // blades on every matching face. Capping while still a double keeps the cast in range.
    const double area = o->nVertices > 0 ? (double)(box[1] - box[0]) * 0.048828125 * (double)(box[3] - box[2]) : 0.0;
    *perFace = area > 0 ? (int64_t)std::min(area, (double)GRASS_MAX_BLADES) : 0;
    *faces = 0;
    for (int i = 0; i < o->nFaces; i++)
        if (o->Faces[i].nT == nt) ++*faces;
    return true;
}

// Tells whether another object covers p, by testing a vertical segment from 2 above to 2 below it.
// For each object only the hit nearest the upper end counts, and a face textured nt there does not
// count as cover.
bool TextureObjectForGrass(ZOR& z, int n, const CVector& p, int nt) {
    CVector A = {p.x, p.y - 2.0f, p.z}, B = {p.x, p.y + 2.0f, p.z};
    for (int k = 0; k < z.NbWorldObjects; k++) {
        CObject3D* o = z.WorldObjects[k];
        if (k == n || !o) continue;
        float box[4];
        worldBox(*o, box);
        if (!(p.x > box[0] && p.x < box[1] && p.z > box[2] && p.z < box[3])) continue;
        float nearest = 1e30f;
        int face = -1;
        CVector hit = {0, 0, 0};
        for (int i = 0; i < o->nFaces; i++) {
            if (!o->IntersectFace(A, B, &o->Faces[i])) continue;
            // HitPoint is read straight after the test because the next successful one may replace
            // it.
            const float d = std::fabs(o->Rare->HitPoint.y - A.y);
            if (d < nearest) {
                nearest = d;
                face = i;
                hit = o->Rare->HitPoint;
            }
        }
        // y points down: a hit of smaller y lies above the point.
        if (face >= 0 && hit.y < p.y && o->Faces[face].nT != nt) return true;
    }
    return false;
}

void grassBlades(particules& s, ZOR& z, int n, int nt, int ntgrass, int64_t perFace) {
    CObject3D* o = worldObject(z, n);
    if (!o) return;
    const float* day = z.DaylightColor;
    for (int f = 0; f < o->nFaces; f++) {
        const CFace& face = o->Faces[f];
        if (face.nT != nt) continue;
        const CVector F = o->Vertices[face.v0].Calc, G = o->Vertices[face.v1].Calc, H = o->Vertices[face.v2].Calc;
        int sheltered = 0;
        // Five sheltered draws in a row end the face, so a fully covered one cannot loop forever;
        // a placed blade restarts the count.
        for (int64_t placed = 0; placed < perFace && sheltered < 5;) {
            const float a = weight(), b = weight(), c = weight();
            CVector P;
            // Blends a point on edge F-H with one on edge F-G, so P stays within the triangle: a =
            // b = c = 0.5 weighs F by 0.5 and G and H by 0.25 each.
            P.x = (F.x * (1 - b) + H.x * b) * (1 - c) + (F.x * (1 - a) + G.x * a) * c;
            P.y = (F.y * (1 - b) + H.y * b) * (1 - c) + (F.y * (1 - a) + G.y * a) * c;
            P.z = (F.z * (1 - b) + H.z * b) * (1 - c) + (F.z * (1 - a) + G.z * a) * c;
            if (TextureObjectForGrass(z, n, P, nt)) {
                sheltered++;
                continue;
            }
            sheltered = 0;
            // Blades outside the exterior light keep 15 % of the daylight colour.
            const float k = z.ExteriorLighted(P) ? 1.0f : 0.15f;
            s.addGrass(P.x, P.y, P.z, day[0] * k, day[1] * k, day[2] * k, ntgrass);
            placed++;
        }
    }
}

bool createFurOrGrass(int cnt, int n, int nt, int ntgrass) {
    if (cnt < 0 || cnt >= PARTICLE_SLOTS) return false;
    ZOR& z = *ActualScene;
    int64_t perFace = 0, faces = 0;
    // An unknown object counts as success and leaves the slot as it was.
    if (!grassCounts(z, n, nt, &perFace, &faces)) return true;
    // The capacity is counted in 64 bits; past the limit each face gets its share of it.
    if (faces > 0 && perFace * faces > GRASS_MAX_BLADES) perFace = GRASS_MAX_BLADES / faces;
    if (!initParticleSystem(cnt, (int)(perFace * faces))) return false;
    particules* s = particleSystem(cnt);
    grassBlades(*s, z, n, nt, ntgrass, perFace);
    // Baking comes last, once all the blades are in.
    makeParticleSystemStatic(s);
    return true;
}
