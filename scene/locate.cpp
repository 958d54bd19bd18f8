// Which world object a point lies in, from the partition boxes: the plain form for cameras and
// probes, and the careful form for objects that move among rooms and terrain.
#include "scene/zor.h"

#include "mesh/vecops.h"
#include "scene/worldboxes.h"

#include <cmath>

namespace {

// A probe towards target: the distance from p to the first crossing of o's faces, or 10,000.
float Probe(CObject3D* o, CVector p, CVector target) {
    // HitPoint is read only after a reported crossing. The 10,000 for a miss lies above the limit
    // of 1,000 that WO_w_added puts on usable distances.
    return o->IntersectObjet(p, target, p) ? std::sqrt(vdist2(o->Rare->HitPoint, p)) : 10000.0f;
}

}  // namespace

// Tries four tests in turn, from strict to loose; in the box tests the lowest index wins.
int ZOR::WO_w(CVector p) {
    if (NbWorldObjects <= 0) return -1;
    for (int i = 0; i < NbWorldObjects; i++) {
        const CObject3D* o = WorldObjects[i];
        if (o && WorldKind(o) != 2 && InsideBox(p, o->Rare->BoxMinMax, 0.0f)) return i;
    }
    for (int i = 0; i < NbWorldObjects; i++) {
        const CObject3D* o = WorldObjects[i];
        if (!o || WorldKind(o) != 2) continue;
        const float* b = o->Rare->BoxMinMax;
        // The box is extended 4 units downwards: with its bottom at y = 10, a point at y = 7 still
        // counts as inside.
        if (b[0] < p.x && p.x < b[1] && b[2] - 4.0f < p.y && p.y < b[3] && b[4] < p.z && p.z < b[5]) return i;
    }
    for (int i = 0; i < NbWorldObjects; i++) {
        const CObject3D* o = WorldObjects[i];
        if (o && WorldKind(o) != 2 && InsideBoxFloor(p, o->Rare->BoxMinMax, 0.0f) && p.y > o->Rare->BoxMinMax[2]) return i;
    }
    // A point outside the boxes still gets an object, the one whose Coo is nearest. -1 is left
    // only when none lies closer than 10,000,000.
    int best = -1;
    float bestDistance = 10000000.0f;
    for (int i = 0; i < NbWorldObjects; i++) {
        const CObject3D* o = WorldObjects[i];
        if (!o) continue;
        float d = std::sqrt(vdist2(o->Coo, p));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Keeps one candidate of each sort, R among the objects not of kind 2 and X among those of kind 2,
// and lets probes decide when both exist.
int ZOR::WO_w_added(CVector p) {
    if (NbWorldObjects <= 0) return -1;
    auto eligible = [this](int i) {
        const CObject3D* o = WorldObjects[i];
        return o && o->nKeys == 0 && o->nFaces > 0 && !WorldTrees[i];
    };
    int R = -1, X = -1;
    float lowest = 0.0f, nearest = 0.0f;
    for (int i = 0; i < NbWorldObjects; i++) {
        if (!eligible(i)) continue;
        const CObject3D* o = WorldObjects[i];
        const float* b = o->Rare->BoxMinMax;
        if (WorldKind(o) != 2) {
            // The accepted heights are shifted up by 5% of the box: a box from 0 to 100 takes y
            // between 5 and 105. Of several boxes, the one with the highest top is kept.
            const float h = b[3] - b[2];
            if (InsideBoxFloor(p, b, 0.0f) && b[2] + 0.05f * h < p.y && p.y < b[3] + 0.05f * h &&
                (R < 0 || b[3] > lowest)) {
                R = i;
                lowest = b[3];
            }
        } else if (InsideBox(p, b, 2.5f)) {
            float d = std::sqrt(vdist2(o->Coo, p));
            if (X < 0 || d < nearest) {
                X = i;
                nearest = d;
            }
        }
    }
    if (R >= 0 && X < 0) return R;
    if (X >= 0 && R < 0) return X;
    if (R >= 0 && X >= 0) {
        CObject3D* r = WorldObjects[R];
        CObject3D* x = WorldObjects[X];
        CObject3D* N = vdist2(r->Coo, p) < vdist2(x->Coo, p) ? r : x;
        // Both candidates are probed towards the centre of the nearer one, and the face met first
        // decides. An equal distance gives R.
        const CVector t = N->Coo;
        float dR = Probe(r, p, t), dX = Probe(x, p, t);
        if (dX <= 1000.0f && dR <= 1000.0f) return dX < dR ? X : R;
        const float* b = N->Rare->BoxMinMax;
        // The probe targets are drawn in by 15% towards the centre: a side from -10 to 10 around 0
        // gives -8.5 and 8.5.
        const float x0 = 0.85f * b[0] + 0.15f * t.x, x1 = 0.85f * b[1] + 0.15f * t.x;
        const float z0 = 0.85f * b[4] + 0.15f * t.z, z1 = 0.85f * b[5] + 0.15f * t.z;
        const float targets[8][2] = {{x0, z0}, {x1, z0}, {x0, z1}, {x1, z1},
                                     {x0, t.z}, {x1, t.z}, {t.x, z0}, {t.x, z1}};
        // X needs just one target where both are hit and it is strictly nearer; R is the answer
        // when none of the eight gives that.
        for (const float* tz : targets) {
            const CVector T = vmake(tz[0], t.y, tz[1]);
            dR = Probe(r, p, T);
            dX = Probe(x, p, T);
            if (dR <= 1000.0f && dX <= 1000.0f && dX < dR) return X;
        }
        return R;
    }
    // Reached when neither candidate was found: the kind 2 boxes are tried once more with a margin
    // of 6.
    for (int i = 0; i < NbWorldObjects; i++)
        if (eligible(i) && WorldKind(WorldObjects[i]) == 2 && InsideBoxFloor(p, WorldObjects[i]->Rare->BoxMinMax, 6.0f))
            return i;
    return -1;
}
