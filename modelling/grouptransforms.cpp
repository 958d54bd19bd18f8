/*
 * Scales, waves, turns or shifts the groups of an object one by one; with TOGGLE_SELECTION set,
 * the scale and rotation forms treat selected objects whole instead. The scene forms find the
 * current object and pass it to a per-object form. The scaling and wave forms take a working copy,
 * let label number its groups and fill the per-group tables, rewrite the positions and merge the
 * copy back. Rotation works on the result of ConvertLinear, and the size-keeping shift gathers its
 * own sums. Random factors come from one sequence, so the number and order of draws affect the
 * result.
 */
#include "modelling/groups.h"

#include "core/framestate.h"
#include "core/random.h"
#include "mesh/object3d.h"
#include "mesh/vecops.h"
#include "modelling/welding.h"
#include "scene/zor.h"

#include <cmath>
#include <vector>

namespace {

// Runs from 0.5 * x to 0.9995 * x: with x = 2 and a remainder of 500 it is 1.5 * 2 * 0.5 = 1.5.
float randomFactor(float x) { return (1.0f + (float)(staticrandom() % 1000) * 0.001f) * x * 0.5f; }

CObject3D** activeArray(int& count)
{
    if (TOGGLE_ADDED) {
        count = Scene.NbAddedObjects;
        return Scene.AddedObjects;
    }
    count = Scene.NbWorldObjects;
    return Scene.WorldObjects;
}

CObject3D* currentObject()
{
    int count;
    CObject3D** a = activeArray(count);
    int n = Scene.CurrentWorldObject;
    if (!a || n < 0 || n >= count) return nullptr;
    return a[n];
}

// Selection mode: each selected object of the active kind re-centred and transformed whole.
// kind 0 scale, 1 vertical scale, 2 rotation about y.
void wholeObjects(float x, bool random, int kind, int up)
{
    int count;
    CObject3D** a = activeArray(count);
    if (!a) return;
    for (int i = 0; i < count && i < 8192; i++) {
        CObject3D* o = a[i];
        if (!WorldObjectSelected[i] || !o) continue;
        // The re-centring comes first because the matrix below acts about the local origin, and
        // the offset is added to Coo. Kind 1 differs from kind 0 only in this centre: both scale
        // all three axes alike.
        CVector off = kind == 1 ? o->CenteredVertical(up == 1) : o->Centered();
        o->Coo = vadd(o->Coo, off);
        float s = random ? randomFactor(x) : x;
        CMatrix M, I;
        M.Id();
        I.Id();
        if (kind == 2) M.RotationDegre(0, s, 0);
        else M.Scaling(s, s, s);
        o->Apply(M, I);
        o->CalculateNormals(-1);
        o->Modified = 1;
    }
}

// The per-group tables of the face-mode tools.
struct Groups {
    int n = 0;                        // labelling result (groups 1..n-1)
    std::vector<float> factor;        // per entry 0..n
    std::vector<CVector> all, top;    // averages of all and of the marked vertices
    std::vector<int> nAll, nTop;
    std::vector<float> ymax, ymin;
};

// Top-band mark of a vertex of a face: V - trunc(mean V of the face) > 0.94.
void markFaces(CObject3D* w, bool all, bool fromSecond)
{
    for (int j = 0; j < w->nFaces; j++) {
        CFace& f = w->Faces[j];
        CVertex* v[3] = {&w->Vertices[f.v0], &w->Vertices[f.v1], &w->Vertices[f.v2]};
        for (CVertex* x : v) x->tag = f.tag;
        if (all) {
            for (CVertex* x : v) x->group = 1;
            continue;
        }
        float V[3];
        for (int k = 0; k < 3; k++) V[k] = fromSecond ? v[k]->Stok2.y : v[k]->Map.y;
        // Taking off the whole tiles of the face lets a mapping shifted by tiles work too: V of 3,
        // 3 and 4 has the mean 3.33, so a is 3 and the vertex at 4 counts as 1, inside the band.
        int a = (int)((V[0] + V[1] + V[2]) * 0.33333334f);
        for (int k = 0; k < 3; k++) v[k]->group = V[k] - (float)a > 0.94f ? 1 : 0;
    }
}

// Labels the working copy and fills the tables; random: one factor per entry 0..n.
Groups label(CObject3D* w, bool random, float x, bool fur, int marks)
{
    Groups g;
    for (int i = 0; i < w->nVertices; i++) w->Vertices[i].tag = 0;
    g.n = fur ? MappingInsideGroups(w, -1) : w->TagSelectingFacesCloseNear();
    int E = g.n + 1;
    g.factor.assign(E, x);
    g.all.assign(E, vmake(0, 0, 0));
    g.top.assign(E, vmake(0, 0, 0));
    g.nAll.assign(E, 0);
    g.nTop.assign(E, 0);
    g.ymax.assign(E, -100000.0f);
    g.ymin.assign(E, 100000.0f);
    // Entries 0 and n draw too: three groups give n = 4 and five draws. Fewer draws would change
    // the results of later random calls.
    if (random)
        for (int e = 0; e < E; e++) g.factor[e] = randomFactor(x);
    if (marks >= 0) markFaces(w, marks == 1, fur);
    else
        for (int j = 0; j < w->nFaces; j++) {
            CFace& f = w->Faces[j];
            w->Vertices[f.v0].tag = w->Vertices[f.v1].tag = w->Vertices[f.v2].tag = f.tag;
        }
    for (int i = 0; i < w->nVertices; i++) {
        const CVertex& v = w->Vertices[i];
        int t = v.tag;
        if (t < 0 || t >= E) continue;
        vaccum(g.all[t], v.Stok);
        g.nAll[t]++;
        g.ymax[t] = std::fmax(g.ymax[t], v.Stok.y);
        g.ymin[t] = std::fmin(g.ymin[t], v.Stok.y);
        // With marks at -1 markFaces has not run, so the group values mean nothing here and must
        // not be read.
        if (marks >= 0 && v.group == 1) {
            vaccum(g.top[t], v.Stok);
            g.nTop[t]++;
        }
    }
    for (int t = 1; t < g.n; t++) {
        if (g.nAll[t] > 0) g.all[t] = vscale(g.all[t], 1.0f / g.nAll[t]);
        if (g.nTop[t] > 0) g.top[t] = vscale(g.top[t], 1.0f / g.nTop[t]);
    }
    return g;
}

// T(-c) * R and inverse(R) * T(c) of group g's oriented box: into and out of the box frame.
void boxFrames(CObject3D* w, int g, CMatrix& in, CMatrix& out, CMatrix& R)
{
    // This call resets the group value of every vertex in w to membership of g. Marks made by
    // markFaces are gone afterwards, so they have to be used or copied before.
    CPOB* b = POBFromBaseRaw(w, g);
    R.Id();
    const CVector ax[3] = {b->axis1, b->axis2, b->axis3};
    for (int i = 0; i < 3; i++) {
        R.m[i][0] = ax[i].x;
        R.m[i][1] = ax[i].y;
        R.m[i][2] = ax[i].z;
    }
    CMatrix Tm, Tp;
    Tm.Id();
    Tp.Id();
    Tm.Translation(-b->centre.x, -b->centre.y, -b->centre.z);
    Tp.Translation(b->centre.x, b->centre.y, b->centre.z);
    in = Tm * R;
    // out undoes in, so a scale placed between them acts about the box centre, and a position
    // passed through both alone comes back unchanged.
    out = R.Inverse4x4() * Tp;
    delete b;
}

}  // namespace

void ScaleInsideObject(CObject3D* o, float x, int type, bool random)
{
    GroupCopy c;
    if (!GroupCopyTake(o, GROUPCOPY_DROP_BROKEN, c)) return;
    CObject3D* w = c.work;
    // Type 3 marks all vertices, so its nTop counts cover the whole group; types 1 and 2 mark the
    // top band, type 2 from the box mapping made inside label.
    Groups g = label(w, random, x, type == 2, type == 3 ? 1 : 0);
    if (type == 3) {
        std::vector<CMatrix> M(g.n + 1);
        for (int t = 1; t < g.n; t++) {
            CMatrix in, out, R, S;
            boxFrames(w, t, in, out, R);
            S.Id();
            S.Scaling(g.factor[t], g.factor[t], g.factor[t]);
            M[t] = in * S * out;
        }
        for (int i = 0; i < w->nVertices; i++) {
            int t = w->Vertices[i].tag;
            if (t >= 1 && t < g.n && g.nTop[t] > 0) w->Vertices[i].Stok = vmulPoint(w->Vertices[i].Stok, M[t]);
        }
    } else {
        for (int i = 0; i < w->nVertices; i++) {
            CVertex& v = w->Vertices[i];
            int t = v.tag;
            if (t < 1 || t >= g.n) continue;
            bool byAll = type == 0;
            // A group with no vertex in the band has no centre to scale about and stays as it is.
            if ((byAll ? g.nAll[t] : g.nTop[t]) <= 0) continue;
            CVector ctr = byAll ? g.all[t] : g.top[t];
            v.Stok = vadd(ctr, vscale(vsub(v.Stok, ctr), g.factor[t]));
        }
    }
    GroupCopyMerge(o, c, true);
}

void ScaleInsideObjectVertical(CObject3D* o, float x, int up, bool random)
{
    GroupCopy c;
    if (!GroupCopyTake(o, GROUPCOPY_DROP_BROKEN, c)) return;
    CObject3D* w = c.work;
    Groups g = label(w, random, x, false, -1);
    for (int i = 0; i < w->nVertices; i++) {
        CVertex& v = w->Vertices[i];
        int t = v.tag;
        if (t < 1 || t >= g.n || g.nAll[t] <= 0) continue;
        // The chosen end stays fixed: with up 0, a largest y of 10 and s = 0.5, a vertex at 6 goes
        // to 8 while one at 10 stays.
        float s = g.factor[t], y0 = up == 0 ? g.ymax[t] : g.ymin[t];
        const CVector& ctr = g.all[t];
        v.Stok.Init(ctr.x + (v.Stok.x - ctr.x) * s, y0 + (v.Stok.y - y0) * s, ctr.z + (v.Stok.z - ctr.z) * s);
    }
    GroupCopyMerge(o, c, true);
}

void AlterInsideObject(CObject3D* o, float x, int mapcoord)
{
    GroupCopy c;
    if (!GroupCopyTake(o, GROUPCOPY_DROP_BROKEN, c)) return;
    CObject3D* w = c.work;
    Groups g = label(w, false, x, false, mapcoord == 1 ? 0 : 1);
    // The marked vertices are listed before boxFrames runs, because it overwrites the group values
    // that serve as marks here.
    std::vector<std::vector<int>> listed(g.n + 1);
    for (int i = 0; i < w->nVertices; i++) {
        int t = w->Vertices[i].tag;
        if (t >= 1 && t < g.n && w->Vertices[i].group == 1) listed[t].push_back(i);
    }
    CVector S = vmake(0, 0, 0);
    int counted = 0;
    for (int t = 0; t <= g.n; t++) {
        CVector mn, mx;
        if (BoxTag(w, t, mn, mx) < 2) continue;
        vaccum(S, vsub(mx, mn));
        counted++;
    }
    if (counted > 0) {
        S = vscale(S, 1.0f / counted);
        // A mean extent of (3, 4, 0) has the length 5, so x = 0.1 gives offsets of up to 0.5 per
        // direction.
        float A = x * S.Norme();
        const float K = 2.7646017f;
        // A direction without extent adds nothing to the phase (no division by zero).
        auto step = [](float p, float s) { return s != 0.0f ? (float)(int)(p / s) : 0.0f; };
        for (int t = 1; t < g.n; t++) {
            CMatrix in, out, R;
            boxFrames(w, t, in, out, R);
            for (int i : listed[t]) {
                CVertex& v = w->Vertices[i];
                const CVector& p = v.Stok;
                float n = step(p.x, S.x) + step(p.y, S.y) + step(p.z, S.z);
                float u = v.Map.x, vv = v.Map.y;
                CVector d = vmake(A * std::sin((u + n) * K), A * std::sin((n + vv) * K), A * std::sin((u + n + vv) * K));
                // in and out cancel for the position itself, so what is added is d turned by the
                // box axes.
                v.Stok = vmulPoint(vadd(vmulPoint(p, in), d), out);
            }
        }
    }
    GroupCopyMerge(o, c, true);
}

void RotateInsideObject(CObject3D* o, float x, int mode)
{
    // The mapping is stored on the faces before ConvertLinear and goes back to the vertices after
    // the turn, so the two calls belong together.
    o->SetMappingFacesFromVertices();
    CObject3D* w = ConvertLinear(o, SMALLF, 100, 1);
    if (!w) return;  // nothing left of the object to turn
    int k = w->TagSelectingFacesClose();
    if (k >= 2) {
        std::vector<std::vector<int>> members = GroupVertices(w, k);
        for (int g = 1; g < k; g++) {
            CVector c = vmake(0, 0, 0);
            for (int v : members[g]) vaccum(c, w->Vertices[v].Stok);
            if (!members[g].empty()) c = vscale(c, 1.0f / members[g].size());
            CMatrix R;
            R.Id();
            if (mode == 0) R.RotationDegre(0, randomFactor(x), 0);
            for (int v : members[g]) {
                CVertex& p = w->Vertices[v];
                if (mode != 0) {
                    // m is the horizontal part of the normal. For n = (0.6, 0.8, 0) it becomes (1,
                    // 0, 0) and the angle is acos(0.6), about 53 degrees; a horizontal normal
                    // equals m and gives no turn.
                    CVector n = p.Norm, m = vmake(n.x, 0, n.z);
                    CVector axis = vcross(n, m);
                    R.Id();
                    // A vertical normal has no tilt to take back: the vertex stays.
                    if (m.Norme() > 0.0f && axis.Norme() > 0.0f) {
                        m.Normalise();
                        axis = vcross(n, m);
                        axis.Normalise();
                        R.RotationAngleVecteur(axis, std::acos(std::fmax(-1.0f, std::fmin(1.0f, vdot(m, n)))));
                    }
                }
                p.Stok = vadd(c, vmulDir(vsub(p.Stok, c), R));
            }
        }
    }
    w->SetMappingVerticesFromFaces();
    TakeOverGeometry(o, w);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = o->Faces[j].tag2 = 0;
    o->Modified = 1;
}

void BasicRotationInsideObjectsRandom(float x, int mode)
{
    if (TOGGLE_SELECTION) return wholeObjects(x, true, 2, 0);
    if (CObject3D* o = currentObject()) RotateInsideObject(o, x, mode);
}

void BasicScaleInsideObjects(float x, int type)
{
    if (TOGGLE_SELECTION) return wholeObjects(x, false, 0, 0);
    if (CObject3D* o = currentObject()) ScaleInsideObject(o, x, type, false);
}

void BasicScaleInsideObjectsRandom(float x, int type)
{
    if (TOGGLE_SELECTION) return wholeObjects(x, true, 0, 0);
    if (CObject3D* o = currentObject()) ScaleInsideObject(o, x, type, true);
}

void BasicScaleInsideObjectsVertical(float x, int up)
{
    if (TOGGLE_SELECTION) return wholeObjects(x, false, 1, up);
    if (CObject3D* o = currentObject()) ScaleInsideObjectVertical(o, x, up, false);
}

void BasicScaleInsideObjectsRandomVertical(float x, int up)
{
    if (TOGGLE_SELECTION) return wholeObjects(x, true, 1, up);
    if (CObject3D* o = currentObject()) ScaleInsideObjectVertical(o, x, up, true);
}

void BasicAlterInsideObjects(float x, int mapcoord)
{
    // Has no whole-object form: it takes the current object even when TOGGLE_SELECTION is set.
    if (CObject3D* o = currentObject()) AlterInsideObject(o, x, mapcoord);
}

void ScaleKeepingInsideObjectsBasic(CObject3D* o, float a, float b, float c, int bottom)
{
    float X = 0, Y = 0, Z = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVector& p = o->Vertices[i].Stok;
        X = std::fmax(X, std::fabs(p.x));
        Y = std::fmax(Y, std::fabs(p.y));
        Z = std::fmax(Z, std::fabs(p.z));
    }
    CMatrix G;
    G.Id();
    // The growth is about the local origin: a reach X of 4 and a = 1 give the factor 1.25, so a
    // group averaged at x = 2 shifts by 0.5 in one piece. A direction with next to no reach keeps
    // the factor 1, which avoids a division by zero.
    G.Scaling(X > SMALLF2 ? (a + X) / X : 1.0f, Y > SMALLF2 ? (b + Y) / Y : 1.0f, Z > SMALLF2 ? (c + Z) / Z : 1.0f);
    GroupCopy gc;
    if (!GroupCopyTake(o, GROUPCOPY_PARTIAL, gc)) return;
    CObject3D* w = gc.work;
    int n = w->TagSelectingFacesCloseNear();
    // The vertices of each group, from its faces (each once).
    std::vector<int> vg(w->nVertices, 0);
    for (int j = 0; j < w->nFaces; j++) {
        const CFace& f = w->Faces[j];
        vg[f.v0] = vg[f.v1] = vg[f.v2] = f.tag;
    }
    std::vector<CVector> sum(n + 1, vmake(0, 0, 0));
    std::vector<int> cnt(n + 1, 0);
    for (int i = 0; i < w->nVertices; i++) {
        int t = vg[i];
        // With bottom set only low-v vertices make up the average, but the loop below moves the
        // whole group by it; a group without such vertices stays in place.
        if (t < 1 || t >= n || (bottom && !(w->Vertices[i].Map.y < 0.05f))) continue;
        vaccum(sum[t], w->Vertices[i].Stok);
        cnt[t]++;
    }
    for (int i = 0; i < w->nVertices; i++) {
        int t = vg[i];
        if (t < 1 || t >= n || cnt[t] == 0) continue;
        CVector ctr = vscale(sum[t], 1.0f / cnt[t]);
        w->Vertices[i].Stok = vadd(w->Vertices[i].Stok, vsub(vmulPoint(ctr, G), ctr));
    }
    // The face selection marks are kept: the copies keep theirs, only the tags are cleared.
    for (int j = 0; j < w->nFaces; j++) w->Faces[j].tag2 = 1;
    GroupCopyMerge(o, gc, false);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
    for (int j = 0; j < o->nFaces; j++) o->Faces[j].tag = 0;
}

void ScaleKeepingInsideObjects(float a, float b, float c, int bottom)
{
    CObject3D* o = currentObject();
    if (!o) return;
    ScaleKeepingInsideObjectsBasic(o, a, b, c, bottom);
    // The child grows by the same amounts, but from its own reach and its own selection, so its
    // factors can differ.
    if (o->Child2) ScaleKeepingInsideObjectsBasic(o->Child2, a, b, c, bottom);
}
