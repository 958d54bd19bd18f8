/*
 * Replaces selected groups of faces by copies of another object. Each function splits the object
 * into a working copy of the selection and the rest, numbers the groups or treats the selection as
 * one, and derives a placement for each from its oriented box or its mapping. The placed copies
 * are then joined to the rest and handed back to the object. The pieces are owned here until
 * takeParts receives them, so every early return has to release what it holds.
 */
#include "modelling/groups.h"

#include "core/random.h"
#include "mesh/generator.h"
#include "mesh/object3d.h"
#include "mesh/pobgenerator.h"
#include "mesh/vecops.h"
#include "modelling/boxes.h"

#include <cmath>
#include <vector>

namespace {

void freeObject(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// The object becomes `rest` followed by `added` (either may be null); both are released.
void takeParts(CObject3D* o, CObject3D* rest, CObject3D* added)
{
    CObject3D* keep = added;
    if (rest) {
        if (added && added->nVertices > 0) rest->Add(added);
        freeObject(added);
        keep = rest;
    }
    // With neither part present the object still receives valid, empty geometry.
    if (!keep) {
        keep = new CObject3D;
        keep->Init(0, 0);
    }
    TakeOverGeometry(o, keep);
}

// Points are multiplied as rows, so row r is where the local axis r ends up, and row 3 holds the
// translation.
void setRow(CMatrix& M, int r, const CVector& v)
{
    M.m[r][0] = v.x;
    M.m[r][1] = v.y;
    M.m[r][2] = v.z;
}

}  // namespace

void ReplaceInsideReplicate(CObject3D* o, CObject3D* rep, int random, int bottom, int flat)
{
    if (!o || !rep) return;
    CObject3D* w = rep->Duplicate2();
    CVector rmn, rmx;
    Box(rep, rmn, rmx);
    float L = rep->nVertices > 0 ? vsub(rmx, rmn).Norme() : 0.0f;
    CMatrix N;
    N.Id();
    // This brings the diagonal of the replicate's box to 2, a half diagonal of 1, so that the
    // later factor K directly sets the half diagonal of the copy.
    if (L > 0.0f) N.Scaling(2 / L, 2 / L, 2 / L);  // a point-like replicate keeps its size
    // The replicate's low-v vertices, for the bottom turn.
    std::vector<int> low;
    for (int i = 0; i < rep->nVertices; i++)
        if (rep->Vertices[i].Map.y < 0.25f) low.push_back(i);
    GroupCopy c;
    if (!GroupCopyTake(o, GROUPCOPY_DROP_BROKEN, c)) {
        freeObject(w);
        return;
    }
    CObject3D* sel = c.work;
    int n = sel->TagSelectingFacesCloseNear();
    // The groups are numbered 1 to n - 1.
    CGenerator gen((n + 1) * rep->nVertices + 10000, (n + 1) * rep->nFaces + 10000);
    CPOBGenerator pg;
    for (int g = 1; g < n; g++) {
        CPOB* b = pg.POBFrom2(sel, g, 0);
        float hX = b->upper[0], hY = b->upper[1], hZ = b->upper[2];
        CVector main = vscale(b->axis1, hX), side = vscale(b->axis3, hZ), third = vscale(b->axis2, hY);
        // main becomes the thinnest axis of the box and later the replicate's y. Both tests accept
        // ties and the second one wins: half sizes 3, 1, 1 satisfy both and end with axis3.
        if (hY <= hX && hY <= hZ) main = vscale(b->axis2, hY), side = vscale(b->axis1, hX), third = vscale(b->axis3, hZ);
        if (hZ <= hY && hZ <= hX) main = vscale(b->axis3, hZ), side = vscale(b->axis2, hY), third = vscale(b->axis1, hX);
        // The lengths are taken before the flat turn replaces the vectors, so the copy's size
        // still comes from the box.
        float ls = side.Norme(), lm = main.Norme(), lt = third.Norme();
        if (flat) {
            // t is horizontal and at right angles to main. Taking side as their cross product
            // keeps the three axes perpendicular.
            CVector t = vmake(main.z, 0, -main.x);
            // A vertical thinnest axis has no horizontal turn: the box's own axes stay.
            if (t.Norme() > 0.0f) {
                third = t;
                side = vcross(main, third);
            }
        }
        side.Normalise();
        main.Normalise();
        third.Normalise();
        CMatrix R;
        R.Id();
        setRow(R, 0, side);
        setRow(R, 1, main);
        setRow(R, 2, third);
        // A remainder from 0 to 999 gives a scale from 0.5 to 0.9995.
        float s = random ? (float)(staticrandom() % 1000) * 0.0005f + 0.5f : 1.0f;
        // Lengths 2, 1 and 2 at s = 1 give K = 3; with a replicate diagonal of 4 the total scale
        // is 2 / 4 * 3 = 1.5, and the copy's diagonal is 6.
        float K = vmake(ls * s, lm * s, lt * s).Norme();
        CVector ctr = vmake(0, 0, 0), foot = vmake(0, 0, 0);
        int nt = 0, nf = 0, last = -1;
        for (int i = 0; i < sel->nVertices; i++) {
            const CVertex& v = sel->Vertices[i];
            // Tag 1 stands for the current group whatever its number g; the marks come from the
            // POBFrom2 call above, which must run first.
            if (v.tag != 1) continue;
            vaccum(ctr, v.Stok);
            nt++;
            last = i;
            if (v.Map.y < 0.25f) {
                vaccum(foot, v.Stok);
                nf++;
            }
        }
        delete b;
        // A group without vertices, or without low-v vertices when the bottom has to be matched,
        // gets no copy.
        if (nt == 0 || (bottom && nf == 0)) continue;
        ctr = vscale(ctr, 1.0f / nt);
        if (nf > 0) foot = vscale(foot, 1.0f / nf);
        CMatrix T;
        T.Id();
        if (bottom && !low.empty()) {
            float best = 10000.0f;
            int bestM = 0;
            // Twelve turns of 30 degrees about the replicate's own y are tried, and the one that
            // brings its low-v vertices nearest to the group's is kept, the earliest on a tie. The
            // trial leaves out the scaling.
            for (int m = 0; m < 12; m++) {
                CMatrix P;
                P.Id();
                P.RotationDegre(0, 30.0f * m, 0);
                P = P * R;
                CVector a = vmake(0, 0, 0);
                for (int i : low) vaccum(a, vmulPoint(rep->Vertices[i].Stok, P));
                a = vadd(vscale(a, 1.0f / low.size()), ctr);
                float d = std::sqrt(vdist2(a, foot));
                if (d < best) {
                    best = d;
                    bestM = m;
                }
            }
            T.RotationDegre(0, 30.0f * bestM, 0);
        }
        CMatrix S;
        S.Id();
        S.Scaling(K, K, K);
        // The leftmost matrix acts first: the turn about y, the scaling to unit size and then to
        // the group's, and last the box axes. The centre is added afterwards so that it is neither
        // scaled nor turned.
        CMatrix F = T * N * S * R;
        F.m[3][0] += ctr.x;
        F.m[3][1] += ctr.y;
        F.m[3][2] += ctr.z;
        const CVertex& src = sel->Vertices[last];
        for (int i = 0; i < w->nVertices; i++) {
            CVertex& v = w->Vertices[i];
            // Positions are computed from rep, because w still holds the previous group's
            // placement.
            v.Stok = vmulPoint(rep->Vertices[i].Stok, F);
            v.Diffuse = src.Diffuse;
            for (int q = 0; q < 4; q++) v.Index[q] = src.Index[q];
        }
        gen.Add(w);
    }
    freeObject(w);
    CObject3D* res = gen.pResObjet();
    freeObject(sel);
    takeParts(o, c.rest, res);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 = 0;
    o->Modified = 1;
}

void ReplaceInsideQuads(CObject3D* o, int random, int flat)
{
    CObject3D* quad = new CObject3D;
    // The quad lies in the plane y = 0, so once placed its flat side faces along the thinnest axis
    // of the group.
    quad->Quad(vmake(-1, 0, -1), vmake(1, 0, -1), vmake(1, 0, 1), vmake(-1, 0, 1));
    ReplaceInsideReplicate(o, quad, random, 1, flat);
    freeObject(quad);
}

void ReplaceLeavesByReplicate(CObject3D* o, CObject3D* rep, int mapcoord)
{
    if (!o || !rep) return;
    GroupCopy c;
    if (!GroupCopyTake(o, GROUPCOPY_PARTIAL, c)) return;
    CObject3D* sel = c.work;
    int n = sel->TagSelectingFacesCloseNear();
    std::vector<std::vector<int>> members = GroupVertices(sel, n);
    // Colour of the first vertex of each group's last face.
    std::vector<int> colourOf(n > 0 ? n : 1, -1);
    for (int j = 0; j < sel->nFaces; j++)
        if (sel->Faces[j].tag >= 1 && sel->Faces[j].tag < n) colourOf[sel->Faces[j].tag] = sel->Faces[j].v0;
    std::vector<CMatrix> M(n > 0 ? n : 1), M2(n > 0 ? n : 1);
    CPOBGenerator pg;
    for (int g = 1; g < n; g++) {
        M[g].Id();
        M2[g].Id();
        if (mapcoord == 1) {
            CVector bot = vmake(0, 0, 0), top = vmake(0, 0, 0);
            int nb = 0, nt = 0;
            for (int v : members[g]) {
                const CVertex& x = sel->Vertices[v];
                // The lowest and highest twentieth of v mark the two ends of a leaf; the line
                // between their means gives its direction.
                if (x.Map.y < 0.05f) vaccum(bot, x.Stok), nb++;
                if (x.Map.y > 0.95f) vaccum(top, x.Stok), nt++;
            }
            if (nb == 0 || nt == 0) {  // a group without stem or tip: nothing changes
                // One such group cancels the whole replacement. The object's geometry has not been
                // touched yet, so releasing both pieces and clearing the face tags is enough.
                freeObject(c.work);
                freeObject(c.rest);
                for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
                return;
            }
            bot = vscale(bot, 1.0f / nb);
            top = vscale(top, 1.0f / nt);
            CVector d = vsub(top, bot);
            d.Normalise();
            M[g].Orientation_y(bot, d);
            M2[g].Orientation_y(vmake(0, 0, 0), d);
        } else {
            CPOB* b = pg.POBFrom2zero(sel, g, 0);
            setRow(M[g], 0, b->axis1);
            setRow(M[g], 1, b->axis2);
            setRow(M[g], 2, b->axis3);
            // Copied before the centre goes into row 3, so M2 turns normals without moving them.
            M2[g] = M[g];
            setRow(M[g], 3, b->centre);
            sel->Physic->FreePob(b);
        }
    }
    CObject3D* wr = rep->Duplicate2();
    CGenerator gen(2 * (n > 0 ? n : 1) * rep->nVertices, 2 * (n > 0 ? n : 1) * rep->nFaces);
    for (int g = 1; g < n; g++) {
        const CVertex* src = colourOf[g] >= 0 ? &sel->Vertices[colourOf[g]] : nullptr;
        for (int i = 0; i < wr->nVertices; i++) {
            CVertex& v = wr->Vertices[i];
            // The results go to Calc and NormCalc, which AddCalc reads, so the replicate's own
            // positions stay intact for the next group.
            v.Calc = vmulPoint(v.Stok, M[g]);
            v.NormCalc = vmulDir(v.Norm, M2[g]);
            if (src) {
                v.Diffuse = src->Diffuse;
                for (int q = 0; q < 4; q++) v.Index[q] = src->Index[q];
            }
        }
        for (int j = 0; j < wr->nFaces; j++) wr->Faces[j].NormCalc = vmulDir(wr->Faces[j].Norm, M2[g]);
        gen.AddCalc(wr);
    }
    freeObject(wr);
    CObject3D* res = gen.pResObjet();
    // The new copies end up selected, while the vertices of the rest are deselected below.
    for (int i = 0; i < res->nVertices; i++) res->Vertices[i].tag2 = 1;
    for (int j = 0; j < res->nFaces; j++) res->Faces[j].tag2 = 1;
    for (int i = 0; i < c.rest->nVertices; i++) c.rest->Vertices[i].tag2 = 0;
    freeObject(sel);
    takeParts(o, c.rest, res);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
    o->Modified = 1;
}

int ReplaceGroupByReplicate(CObject3D* o, CObject3D* rep)
{
    if (!o || !rep) return 0;
    GroupCopy c;
    if (!GroupCopyTake(o, GROUPCOPY_PARTIAL, c)) return 0;
    CObject3D* sel = c.work;
    // The whole selection counts as one group, connected or not, and gets a single copy.
    for (int j = 0; j < sel->nFaces; j++) sel->Faces[j].tag = 1;
    CPOBGenerator pg;
    CPOB* b = pg.POBFrom2zero(sel, 1, 0);
    CVector smn, smx;
    Box(rep, smn, smx);
    CVector s = vsub(smx, smn);
    const float h[3] = {b->upper[0], b->upper[1], b->upper[2]};
    const CVector ax[3] = {b->axis1, b->axis2, b->axis3};
    // Longest (or, for a replicate flattest along y, shortest) box axis; the first one on ties.
    bool longest = s.y >= s.x || s.y >= s.z;
    int k = 0;
    for (int a = 1; a < 3; a++)
        if (longest ? h[a] > h[k] : h[a] < h[k]) k = a;
    CVector d = ax[k];
    d.Normalise();
    CVector out = b->centre;
    out.Normalise();
    // The direction is turned so that it does not point away from the object's origin, as seen
    // from the group's centre.
    if (vdot(out, d) > 0) d = vscale(d, -1.0f);
    CMatrix M, M2;
    M.Id();
    M2.Id();
    M.Orientation_y(b->centre, d);
    M2.Orientation_y(vmake(0, 0, 0), d);
    sel->Physic->FreePob(b);
    CObject3D* copy = rep->Duplicate2();
    copy->Apply(M, M2);
    // The counts must be read before takeParts consumes the rest. The copy is appended after it,
    // so vertices from t on and faces from f on are the new ones and become the selection.
    int t = c.rest->nVertices, f = c.rest->nFaces;
    freeObject(sel);
    takeParts(o, c.rest, copy);
    for (int i = 0; i < o->nVertices; i++) {
        o->Vertices[i].tag = 0;
        o->Vertices[i].tag2 = i >= t ? 1 : 0;
    }
    for (int j = 0; j < o->nFaces; j++) {
        o->Faces[j].tag = 0;
        o->Faces[j].tag2 = j >= f ? 1 : 0;
    }
    o->Modified = 1;
    return 1;
}
