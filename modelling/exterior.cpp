// Exterior face selection.
#include "modelling/exterior.h"

#include "core/framestate.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"

#include <cmath>
#include <vector>

namespace {

int neighbourOf(const CFace& f, int k) { return k == 0 ? f.f01 : k == 1 ? f.f12 : f.f20; }

// Grows the marks: an unmarked face whose missing plus marked neighbours reach 2 is marked.
void grow(CObject3D* o)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (int j = 0; j < o->nFaces; j++) {
            CFace& f = o->Faces[j];
            if (f.tag2) continue;
            int n = 0;
            for (int k = 0; k < 3; k++) {
                const int g = neighbourOf(f, k);
                n += g < 0 || o->Faces[g].tag2 != 0;
            }
            if (n >= 2) {
                f.tag2 = 1;
                changed = true;
            }
        }
    }
}

bool blockedByAny(CObject3D* o, int self, CVector A, CVector B)
{
    for (int g = 0; g < o->nFaces; g++)
        if (g != self && o->IntersectFace(A, B, &o->Faces[g])) return true;
    return false;
}

}  // namespace

void SelectExterior(CObject3D* o)
{
    const int nf = o->nFaces;
    o->Calculate();
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        f.f01 = o->Face_01QZ(j, 0, nf);
        f.f12 = o->Face_12QZ(j, 0, nf);
        f.f20 = o->Face_20QZ(j, 0, nf);
    }
    CVector gmin, gmax;
    BoxCalc(o, gmin, gmax);
    gmin = vsub(gmin, vmake(10, 10, 10));
    gmax = vadd(gmax, vmake(10, 10, 10));
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        f.tag2 = 0;
        f.Center = vscale(vadd(vadd(f.p0->Calc, f.p1->Calc), f.p2->Calc), 1.0f / 3.0f);
    }
    const float s = (!TOGGLE_ADDED && o->Status != 0) ? -1.0f : 1.0f;

    std::vector<int> occluders;
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        const CVector P[3] = {f.p0->Calc, f.p1->Calc, f.p2->Calc};
        const CVector c = f.Center, n = f.NormCalc;
        float ext[3];
        for (int a = 0; a < 3; a++) {
            float lo = (&P[0].x)[a], hi = lo;
            for (int k = 1; k < 3; k++) {
                lo = std::fmin(lo, (&P[k].x)[a]);
                hi = std::fmax(hi, (&P[k].x)[a]);
            }
            ext[a] = hi - lo;
        }
        float e = -1;
        for (int a = 0; a < 3; a++)
            if (ext[a] > ext[(a + 1) % 3] && ext[a] > ext[(a + 2) % 3]) e = ext[a];
        const float half = 2 * e;  // negative for two equal largest extents: the corners swap
        const float reach = half + 12;
        occluders.clear();
        for (int g = 0; g < nf; g++) {
            if (g == j) continue;
            const CVector& q = o->Faces[g].Center;
            if (q.x > c.x - reach && q.x < c.x + reach && q.z > c.z - reach && q.z < c.z + reach) occluders.push_back(g);
        }

        if (std::fabs(n.y) > 0.5f) {
            const CVector along = vscale(n, 100 * s);
            CVector from[4] = {c, vscale(vadd(vscale(P[0], 3), c), 0.25f), vscale(vadd(vscale(P[1], 3), c), 0.25f),
                               vscale(vadd(vscale(P[2], 3), c), 0.25f)};
            bool all = true;
            for (int k = 0; k < 4 && all; k++) all = blockedByAny(o, j, from[k], vadd(from[k], along));
            if (all) continue;
        }
        const CVector origins[4] = {c, vscale(vadd(c, P[0]), 0.5f), vscale(vadd(c, P[1]), 0.5f),
                                    vscale(vadd(c, P[2]), 0.5f)};
        const float xs[2] = {c.x - half, c.x + half}, zs[2] = {c.z - half, c.z + half};
        bool free = false;
        for (int k = 0; k < 4 && !free; k++) {
            CVector O = origins[k];
            for (int xi = 0; xi < 2 && !free; xi++)
                for (int zi = 0; zi < 2 && !free; zi++)
                    for (int yi = 0; yi < 2 && !free; yi++) {
                        CVector E = vmake(xs[xi], yi ? gmax.y : gmin.y, zs[zi]);
                        if (vdot(vsub(O, E), n) * s >= 0) continue;
                        bool hit = false;
                        for (int g : occluders)
                            if (o->IntersectFace(O, E, &o->Faces[g])) {
                                hit = true;
                                break;
                            }
                        free = !hit;
                    }
        }
        if (free) f.tag2 = 1;
    }

    grow(o);
    for (int j = 0; j < nf; j++) {
        if (!o->Faces[j].tag2) continue;
        const CVector nfj = o->Faces[j].NormCalc, cf = o->Faces[j].Center;
        const float d = vdot(nfj, cf);
        for (int g = 0; g < nf; g++) {
            CFace& h = o->Faces[g];
            if (h.tag2) continue;
            if (vdot(h.NormCalc, nfj) > 0.99f && std::fabs(vdot(nfj, h.Center) - d) < SMALLF &&
                vdist2(h.Center, cf) < 1.0f)
                h.tag2 = 1;
        }
    }
    grow(o);
    for (int j = 0; j < nf; j++) {
        CFace& f = o->Faces[j];
        if (!f.tag2) continue;
        int n = 0;
        for (int k = 0; k < 3; k++) {
            const int g = neighbourOf(f, k);
            n += g < 0 || o->Faces[g].tag2 == 0;
        }
        if (n == 3) f.tag2 = 0;
    }
}

bool RecursTagExt(int depth, CObject3D* o, int f)
{
    if (f < 0 || f >= o->nFaces) return false;
    CFace& face = o->Faces[f];
    if (depth > 0 || face.tag) return face.tag2 != 0;
    face.tag = 1;
    for (int k = 0; k < 3; k++) {
        const int g = neighbourOf(face, k);
        if (g >= 0 && g < o->nFaces && o->Faces[g].tag2) return true;
    }
    return false;
}
