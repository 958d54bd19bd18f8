/*
 * Reworks the texture coordinates and local positions of an object group by group, and scatters
 * vertices along their normals. The mapping and turning tools follow one course: a labelling call
 * writes group numbers into the face tags, the numbers pass to the vertices, per-group sums or
 * frames are gathered in arrays, and a last loop rewrites the vertices. Labels run from 1 to n -
 * 1. The tag, tag2 and group fields are shared scratch space that the next tool overwrites.
 * Dispatching returns a new object; the other tools change the one passed in.
 */
#include "modelling/groups.h"

#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

void freeObject(CObject3D* o)
{
    if (!o) return;
    o->Free();
    delete o;
}

// The two dispatch forms; `one` chooses the single-direction rule.
CObject3D* dispatch(CObject3D* o, int share, bool one)
{
    for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = o->Faces[i].tag2 != 0 ? 1 : 0;
    CObject3D* sel = o->DuplicateSelected2(1);
    CObject3D* rest = o->DuplicateSelected2(0);
    CObject3D* r;
    if (!sel) {
        freeObject(rest);
        r = o->Duplicate2();
    } else {
        int n = sel->TagSelectingFacesClose();
        for (int i = 0; i < sel->nVertices; i++) sel->Vertices[i].tag = 0;
        std::vector<float> du(n + 1, 0.0f), dv(n + 1, 0.0f);
        float maxU = 0.0f;
        if (one)
            for (int i = 0; i < sel->nVertices; i++) maxU = std::fmax(maxU, sel->Vertices[i].Map.x);
        for (int g = 1; g < n; g++) {
            // Both numbers are drawn for each group even when one goes unused, so the two forms
            // use up the random sequence at the same rate.
            int r1 = staticrandom();
            int r2 = staticrandom();
            if (!one) {
                // The share is the part that stays: with 300, remainders 301 to 999 move, 699
                // cases in 1000, and from 999 up no group moves.
                du[g] = r1 % 1000 > share ? 1.0f : 0.0f;
                dv[g] = r2 % 1000 > share ? 1.0f : 0.0f;
            } else if (maxU < 1.1f) {
                du[g] = r1 % 1000 > share ? 1.0f : 0.0f;
            } else {
                dv[g] = r2 % 1000 > share ? 1.0f : 0.0f;
            }
        }
        for (int i = 0; i < sel->nFaces; i++) {
            CFace& f = sel->Faces[i];
            int g = f.tag >= 0 && f.tag <= n ? f.tag : 0;
            int v[3] = {f.v0, f.v1, f.v2};
            for (int k = 0; k < 3; k++) {
                CVertex& x = sel->Vertices[v[k]];
                // A vertex used by several faces must move once only; without the tag a corner of
                // two triangles would shift by two tiles.
                if (x.tag != 0) continue;
                x.tag = 1;
                x.Map.x += du[g];
                x.Map.y += dv[g];
            }
        }
        if (rest) {
            rest->Add(sel);
            freeObject(sel);
            r = rest;
        } else {
            r = sel;
        }
    }
    for (int i = 0; i < r->nVertices; i++) r->Vertices[i].tag = r->Vertices[i].tag2 = 0;
    for (int i = 0; i < r->nFaces; i++) r->Faces[i].tag = r->Faces[i].tag2 = 0;
    r->Modified = 1;
    return r;
}

// Position key of the scatter: the local position quantised on a 512^3 lattice over the
// object's bounding sphere.
int positionKey(const CVector& p, float E)
{
    // With E = 256 / radius each term lies between 0 and 512, so the key fits an int. For radius
    // 2, E is 128 and the point (1, 0, 0) gives 384, 256, 256 and the key 67240320. Different
    // positions can share a key, so users of it test the distance too.
    int qx = (int)(256.0f + E * p.x), qy = (int)(256.0f + E * p.y), qz = (int)(256.0f + E * p.z);
    return (qz * 512 + qy) * 512 + qx;
}

}  // namespace

int MappingInsideGroups(CObject3D* o, int a)
{
    int n = a < 0 ? o->TagSelectingFacesCloseNear() : o->TagSelectingFacesClose();
    std::vector<CVector> N(n + 1, vmake(0, 0, 0)), sum(n + 1, vmake(0, 0, 0));
    std::vector<int> count(n + 1, 0);
    // Vertices of no face keep their mapping: their tag is cleared first.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = 0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        // The last face of a group supplies its normal; nothing is averaged, so in a curved group
        // the projection direction depends on face order.
        if (f.tag >= 1 && f.tag < n) N[f.tag] = f.Norm;
        o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = f.tag;
    }
    for (int i = 0; i < o->nVertices; i++) {
        int g = o->Vertices[i].tag;
        if (g < 1 || g >= n) continue;
        vaccum(sum[g], o->Vertices[i].Stok);
        count[g]++;
    }
    CPOB* boxes = POBsFromBase(o, n);
    std::vector<CMatrix> frame(n + 1);
    std::vector<char> flat(n + 1, 0);
    std::vector<CVector> mn(n + 1, vmake(10000, 10000, 10000)), mx(n + 1, vmake(-10000, -10000, -10000));
    for (int g = 1; g < n; g++) {
        frame[g].Id();
        if (count[g] <= 0) continue;
        CVector c = vscale(sum[g], 1.0f / count[g]);
        CPOB& b = boxes[g];
        float hX = b.upper[0], hY = b.upper[1], hZ = b.upper[2];
        CVector A = b.axis1;
        // Picks the axis of the largest half extent, a tie going to the later axis: 1, 3, 2 gives
        // axis2 and 2, 2, 2 gives axis3. JacobiResolve does not sort its rows, so the extents must
        // be compared here.
        if (hX <= hY && hZ <= hY) A = b.axis2;
        if (hX <= hZ && hY <= hZ) A = b.axis3;
        if (A.y < 0) A = vscale(A, -1.0f);
        CMatrix M;
        M.Id();
        // Not normalised: the stretch to 0..1 at the end cancels the length of this row.
        CVector r0 = vcross(A, N[g]);
        const CVector rows[4] = {r0, A, N[g], c};
        for (int i = 0; i < 4; i++) {
            M.m[i][0] = rows[i].x;
            M.m[i][1] = rows[i].y;
            M.m[i][2] = rows[i].z;
        }
        // A frame whose axis runs along the normal (or with no normal) has no inverse.
        if (!(std::fabs(M.Determinant3x3()) > 1e-12f)) {
            flat[g] = 1;
            continue;
        }
        frame[g] = M.Inverse4x4();
    }
    delete[] boxes;
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        int g = v.tag;
        if (g < 1 || g >= n || flat[g]) continue;
        CVector q = vmulPoint(v.Stok, frame[g]);
        v.Calc = q;
        mn[g].x = std::fmin(mn[g].x, q.x);
        mn[g].y = std::fmin(mn[g].y, q.y);
        mn[g].z = std::fmin(mn[g].z, q.z);
        mx[g].x = std::fmax(mx[g].x, q.x);
        mx[g].y = std::fmax(mx[g].y, q.y);
        mx[g].z = std::fmax(mx[g].z, q.z);
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        int g = v.tag;
        if (g < 1 || g >= n) continue;
        float u = 0.0f, w = 0.0f;
        if (!flat[g]) {
            float ru = mx[g].x - mn[g].x, rv = mx[g].y - mn[g].y;
            if (ru > 0.0f) u = (v.Calc.x - mn[g].x) / ru;
            if (rv > 0.0f) w = (v.Calc.y - mn[g].y) / rv;
        }
        // The second position leaves the real mapping untouched; markFaces in the group transforms
        // reads v from there.
        if (a == 0) v.Map.Init(u, w);
        else v.Stok2.Init(u, w, 0.0f);
    }
    o->Modified = 1;
    return n;
}

CObject3D* HorizontalInsideGroups(CObject3D* o, int topOnly)
{
    int n = o->TagSelectingFacesCloseNear();
    std::vector<CVector> N(n + 1, vmake(0, 0, 0)), foot(n + 1, vmake(0, 0, 0)), top(n + 1, vmake(0, 0, 0));
    std::vector<int> nf(n + 1, 0), nt(n + 1, 0);
    // -1 marks the vertices of no selected face, which the later loops pass over, so unselected
    // parts stay put.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = -1;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        if (f.tag < 0 || f.tag > n) continue;
        N[f.tag] = f.Norm;
        if (f.tag2 != 0) o->Vertices[f.v0].tag = o->Vertices[f.v1].tag = o->Vertices[f.v2].tag = f.tag;
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.group = 0;
        int g = v.tag;
        if (g < 0) continue;
        if (v.Map.y < 0.06f) {
            vaccum(foot[g], v.Stok);
            nf[g]++;
            v.group = -1;
        } else if (v.Map.y > 0.94f) {
            vaccum(top[g], v.Stok);
            nt[g]++;
            v.group = 1;
        }
    }
    for (int g = 1; g < n; g++) {
        if (nf[g] > 0) foot[g] = vscale(foot[g], 1.0f / nf[g]);
        if (nt[g] > 0) top[g] = vscale(top[g], 1.0f / nt[g]);
        N[g].Normalise();
    }
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        int g = v.tag;
        if (g < 0 || (topOnly != 0 && v.group <= 0)) continue;
        CVector d = vsub(foot[g], top[g]);
        if (d.Norme() > SMALLF2) d.Normalise();
        else d = vmake(0, 1, 0);
        float dn = vdot(d, N[g]);
        CVector ax = vcross(d, N[g]);
        // Along or against the normal the cross product has no direction: turn about x.
        if (dn > 0.9f || ax.Norme() <= 0.0f) ax = vmake(1, 0, 0);
        ax.Normalise();
        // Clamping keeps a rounded value such as 1.0000001 from giving NaN in acos. Half the angle
        // is applied: a stem at right angles to the normal has dn = 0, an angle of 90 degrees and
        // a turn of 45.
        float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dn)));
        CMatrix R;
        R.Id();
        R.RotationAngleVecteur(ax, angle * -0.5f);
        v.Stok = vadd(top[g], vmulDir(vsub(v.Stok, top[g]), R));
    }
    o->Modified = 1;
    return o;
}

void AdaptToClamp2(CObject3D* o)
{
    int n = o->TagSelectingFacesClose();
    std::vector<int> vg(o->nVertices, -1);
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        vg[f.v0] = vg[f.v1] = vg[f.v2] = f.tag;
    }
    std::vector<double> su(n + 1, 0.0), sv(n + 1, 0.0);
    std::vector<int> cnt(n + 1, 0);
    for (int i = 0; i < o->nVertices; i++) {
        int g = vg[i];
        if (g < 1 || g >= n) continue;
        su[g] += o->Vertices[i].Map.x;
        sv[g] += o->Vertices[i].Map.y;
        cnt[g]++;
    }
    float k = 1.0f - SMALLF2;
    for (int i = 0; i < o->nVertices; i++) {
        int g = vg[i];
        if (g < 1 || g >= n) continue;
        // The count cannot be zero here, because this very vertex was counted in the loop above.
        // With a mean of 0.5, u = 1 becomes 0.9995.
        float mu = (float)(su[g] / cnt[g]), mv = (float)(sv[g] / cnt[g]);
        CVector2& m = o->Vertices[i].Map;
        m.x = mu + (m.x - mu) * k;
        m.y = mv + (m.y - mv) * k;
    }
}

CObject3D* DispatchMapCoord(CObject3D* o, int share) { return dispatch(o, share, false); }

CObject3D* DispatchMapCoord1(CObject3D* o, int share) { return dispatch(o, share, true); }

// Replaces any earlier selection. With n = 2 a separate quad of two triangles is selected, a group
// of twelve faces is not; n = 0 selects nothing.
void Isolated(CObject3D* o, int n)
{
    int k = o->TagSelectingFacesCloseNear();
    std::vector<int> faces(k + 1, 0);
    for (int i = 0; i < o->nFaces; i++) {
        int g = o->Faces[i].tag;
        if (g >= 0 && g <= k) faces[g]++;
    }
    for (int i = 0; i < o->nFaces; i++) {
        int g = o->Faces[i].tag;
        o->Faces[i].tag2 = g >= 0 && g <= k && faces[g] <= n ? 1 : 0;
    }
}

int Randomize(CObject3D* o, float x)
{
    if (o->nVertices <= 0) return 0;
    CVector mn, mx;
    StokBox(o, mn, mx);
    float dx = mx.x - mn.x, dy = mx.y - mn.y, dz = mx.z - mn.z;
    // Twice the smallest extent plus the largest: a box of 1 by 2 by 4 gives 6. With a unit normal
    // the largest draw, 9999, then moves a vertex by about x * W / 60, here 0.1 for x = 1.
    float W = 2.0f * std::fmin(dx, std::fmin(dy, dz)) + std::fmax(dx, std::fmax(dy, dz));
    float R2 = 0.0f;
    for (int i = 0; i < o->nVertices; i++) R2 = std::fmax(R2, o->Vertices[i].Stok.Norme2());
    // All vertices at the origin: one key for all, the distance test decides.
    float E = R2 > 0.0f ? 256.0f / std::sqrt(R2) : 0.0f;
    // Vertices of one key, in index order: the partners of a vertex are found without a scan of
    // the whole array; the order of the moves is that of the full scan.
    std::unordered_map<int, std::vector<int>> byKey;
    // Distances are measured between starting positions, since a vertex already moved would no
    // longer match the partners it started with.
    std::vector<CVector> was(o->nVertices);
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        v.tag2 = positionKey(v.Stok, E);
        v.tag = 0;
        was[i] = v.Stok;
        byKey[v.tag2].push_back(i);
    }
    float amplitude = x * 1.6666667e-6f * W;
    for (int i = 0; i < o->nVertices; i++) {
        int r = staticrandom();
        CVector off = vscale(o->Vertices[i].Norm, (float)(r % 10000) * amplitude);
        // The list holds vertex i itself, at distance zero. Partners take the offset of i, not one
        // along their own normals, which keeps them together.
        for (int j : byKey[o->Vertices[i].tag2]) {
            CVertex& w = o->Vertices[j];
            if (w.tag != 0 || vdist2(was[j], was[i]) >= SMALLF) continue;
            w.Stok = vadd(w.Stok, off);
            w.tag = 1;
        }
    }
    o->CalculateNormals(-1);
    return o->nVertices;
}

// Expects position keys in tag2 and cleared tags. Both vectors arrive by value, so a caller can
// pass a vertex's own position: p does not shift when that vertex moves.
CObject3D* Decalouze(CObject3D* o, CVector p, CVector d, float f, int key)
{
    for (int i = 0; i < o->nVertices; i++) {
        CVertex& v = o->Vertices[i];
        if (v.tag2 != key || v.tag != 0 || vdist2(v.Stok, p) >= SMALLF) continue;
        v.Stok = vadd(v.Stok, vscale(d, f));
        v.tag = 1;
    }
    return o;
}
