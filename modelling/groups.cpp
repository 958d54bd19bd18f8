/*
 * Builds bounding boxes for tagged parts of an object and manages the working copies that the
 * group tools edit. For an oriented box, the mean and covariance of the face corners are
 * collected, JacobiResolve turns the covariance into axes, and projecting the vertices on these
 * gives the extents and the final centre. Group numbers are read from the face tags, so a
 * labelling call must come first. For editing, GroupCopyTake splits the object, the caller changes
 * the work part, and GroupCopyMerge hands the joined arrays back through TakeOverGeometry.
 */
#include "modelling/groups.h"

#include "mesh/object3d.h"
#include "mesh/vecops.h"

#include <cmath>
#include <vector>

namespace {

void startBox(CVector& min, CVector& max)
{
    min.Init(10000000.0f, 10000000.0f, 10000000.0f);
    max.Init(-10000000.0f, -10000000.0f, -10000000.0f);
}

CPOB* newBox()
{
    CPOB* b = new CPOB();
    b->type = 2;
    return b;
}

void setAxes(CPOB* b, const CMatrix& V)
{
    b->axis1 = V.row(0);
    b->axis2 = V.row(1);
    b->axis3 = V.row(2);
    b->axis1.Normalise();
    b->axis2.Normalise();
    b->axis3.Normalise();
}

CVector& axis(CPOB* b, int k) { return k == 0 ? b->axis1 : k == 1 ? b->axis2 : b->axis3; }

// Covariance of corners about c, divided by count; rows 0..2, columns 0..2 (the rest identity).
void addCovariance(CMatrix& C, const CVector& p, const CVector& c)
{
    // Adds the products of one corner only; the callers divide by the number of corners once all
    // of them are in.
    float d[3] = {p.x - c.x, p.y - c.y, p.z - c.z};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) C.m[i][j] += d[j] * d[i];
}

// Extents of the projections (p - c) . axis collected in mx / mn; the centre moves to their
// middle and the half extents are stored. A box that took no point keeps its centre, size 0.
void finishExtents(CPOB* b, const float mx[3], const float mn[3])
{
    // project updates the three axes together, so the first pair tells for all of them whether a
    // point came in.
    if (mx[0] < mn[0]) {
        for (int k = 0; k < 3; k++) b->upper[k] = b->lower[k] = 0.0f;
        return;
    }
    // Projections from -1 to 3 move the centre by 1 along that axis and give a half extent of 2.
    for (int k = 0; k < 3; k++) b->centre = vadd(b->centre, vscale(axis(b, k), (mx[k] + mn[k]) * 0.5f));
    for (int k = 0; k < 3; k++) {
        b->upper[k] = (mx[k] - mn[k]) * 0.5f;
        b->lower[k] = -b->upper[k];
    }
}

void project(CPOB* b, const CVector& c, const CVector& p, float mx[3], float mn[3])
{
    CVector d = vsub(p, c);
    for (int k = 0; k < 3; k++) {
        float s = vdot(d, axis(b, k));
        if (s > mx[k]) mx[k] = s;
        if (s < mn[k]) mn[k] = s;
    }
}

bool faceBroken(CObject3D* o, const CFace& f)
{
    int v[3] = {f.v0, f.v1, f.v2};
    for (int k = 0; k < 3; k++) {
        const CVector& p = o->Vertices[v[k]].Stok;
        if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return true;
    }
    return false;
}

}  // namespace

int BoxTag(CObject3D* o, int t, CVector& min, CVector& max)
{
    startBox(min, max);
    o->awake();
    int n = 0;
    for (int i = 0; i < o->nVertices; i++) {
        const CVertex& v = o->Vertices[i];
        if (v.tag != t) continue;
        n++;
        const CVector& p = v.Stok;
        // A NaN coordinate fails every comparison and leaves the limits alone, though its vertex
        // is counted in the result.
        if (p.x < min.x) min.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.z < min.z) min.z = p.z;
        if (p.x > max.x) max.x = p.x;
        if (p.y > max.y) max.y = p.y;
        if (p.z > max.z) max.z = p.z;
    }
    return n;
}

// Each pass turns one pair of axes to reduce their mixed entry, applying the same turn to A and to
// V. On convergence A is nearly diagonal and the rows of V are the directions that make it so. The
// rows are not ordered by eigenvalue, so a caller that wants the longest axis has to compare
// extents.
CMatrix JacobiResolve(CMatrix A)
{
    CMatrix V;
    V.Id();
    for (int counter = 1;; counter++) {
        float mx = 0.0f;
        const int off[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
        for (auto& e : off) mx = std::fmax(mx, std::fabs(A.m[e[0]][e[1]]));
        // Ties go to the later pivot: (1, 2) over (0, 2) over (0, 1).
        int p = -1, q = -1;
        const int piv[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (auto& e : piv)
            if (std::fabs(std::fabs(A.m[e[0]][e[1]]) - mx) < 1e-8f) {
                p = e[0];
                q = e[1];
            }
        // Rounding leaves the rotated matrix slightly unsymmetric: when the largest entry is
        // below the diagonal, its pair above is the pivot (else the loop would turn a zero).
        if (p < 0) {
            float best = -1.0f;
            for (auto& e : piv) {
                float v = std::fmax(std::fabs(A.m[e[0]][e[1]]), std::fabs(A.m[e[1]][e[0]]));
                if (v >= best) {
                    best = v;
                    p = e[0];
                    q = e[1];
                }
            }
        }
        float theta = 0.0f;
        // The angle follows from tan(2 * theta) = 2 * A[p][q] / (A[q][q] - A[p][p]). Diagonal
        // entries 1 and 3 with 1 between them give 22.5 degrees, and the turn leaves about 0.59
        // and 3.41 on the diagonal.
        float diff = A.m[q][q] - A.m[p][p];
        if (std::fabs(diff) > SMALLF) theta = 0.5f * std::atan(2.0f * A.m[p][q] / diff);
        CMatrix R;
        R.Id();
        float c = std::cos(theta), s = std::sin(theta);
        R.m[p][p] = R.m[q][q] = c;
        R.m[p][q] = s;
        R.m[q][p] = -s;
        CMatrix Rt = R.Transpose();
        V = Rt * V;
        A = Rt * A * R;
        CMatrix off0 = A;
        for (int k = 0; k < 3; k++) off0.m[k][k] = 0.0f;
        float n = off0.Norme3x3();
        if (!(n >= 1e-8f)) break;  // converged, or NaN
        if (counter >= 500) break;
    }
    return V;
}

CPOB* POBFromBaseRaw(CObject3D* o, int g)
{
    // POBFromBase picks the vertices to project by this value, so a mark left from another group
    // would widen the box.
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].group = 0;
    int m = 0;
    CVector c = vmake(0, 0, 0);
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        if (f.tag != g) continue;
        m++;
        int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            o->Vertices[v[k]].group = 1;
            vaccum(c, o->Vertices[v[k]].Stok);
        }
    }
    CPOB* b = newBox();
    CMatrix V;
    V.Id();
    if (m > 0) {
        // Three corners per face are averaged, so a vertex shared by four faces of the group
        // weighs four times: this is a corner mean, not a vertex mean.
        c = vscale(c, 1.0f / (3.0f * m));
        CMatrix C;
        C.Id();
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) C.m[i][j] = 0.0f;
        for (int i = 0; i < o->nFaces; i++) {
            CFace& f = o->Faces[i];
            if (f.tag != g) continue;
            int v[3] = {f.v0, f.v1, f.v2};
            for (int k = 0; k < 3; k++) addCovariance(C, o->Vertices[v[k]].Stok, c);
        }
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) C.m[i][j] /= 3.0f * m;
        V = JacobiResolve(C);
    }
    b->centre = c;
    setAxes(b, V);
    return b;
}

CPOB* POBFromBase(CObject3D* o, int g)
{
    CPOB* b = POBFromBaseRaw(o, g);
    float mx[3] = {-10000.0f, -10000.0f, -10000.0f}, mn[3] = {10000.0f, 10000.0f, 10000.0f};
    CVector c = b->centre;
    for (int i = 0; i < o->nVertices; i++)
        if (o->Vertices[i].group == 1) project(b, c, o->Vertices[i].Stok, mx, mn);
    finishExtents(b, mx, mn);
    return b;
}

std::vector<std::vector<int>> GroupVertices(CObject3D* w, int n)
{
    std::vector<std::vector<int>> members(n > 0 ? n : 1);
    // Holds the group that last listed the vertex; 0 matches no group. Faces (0, 1, 2) and (0, 2,
    // 3) of one group list 0, 1, 2, 3.
    std::vector<int> stamp(w->nVertices, 0);
    for (int j = 0; j < w->nFaces; j++) {
        const CFace& f = w->Faces[j];
        if (f.tag < 1 || f.tag >= n) continue;
        for (int v : {f.v0, f.v1, f.v2})
            if (stamp[v] != f.tag) {
                stamp[v] = f.tag;
                members[f.tag].push_back(v);
            }
    }
    return members;
}

// Does for all groups what POBFromBase does for one, without walking the object once per group.
// Where two groups share a vertex, its corners count in the sums of both, but it widens only the
// box of the last face that uses it, since vg has one entry per vertex.
CPOB* POBsFromBase(CObject3D* o, int n)
{
    if (n < 1) n = 1;
    CPOB* boxes = new CPOB[n]();
    std::vector<CVector> sum(n, vmake(0, 0, 0));
    std::vector<int> count(n, 0);
    std::vector<CMatrix> C(n);
    for (int i = 0; i < o->nVertices; i++) o->Vertices[i].group = 0;
    // Vertices used by no face of a group 1..n-1 take no part (their tag is left as it was).
    std::vector<int> vg(o->nVertices, 0);
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) {
            o->Vertices[v[k]].tag = f.tag;
            vg[v[k]] = f.tag;
        }
        if (f.tag < 1 || f.tag >= n) continue;
        for (int k = 0; k < 3; k++) vaccum(sum[f.tag], o->Vertices[v[k]].Stok);
        count[f.tag]++;
    }
    for (int g = 1; g < n; g++) {
        C[g].Id();
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) C[g].m[i][j] = 0.0f;
        if (count[g] > 0) sum[g] = vscale(sum[g], 1.0f / (3.0f * count[g]));
    }
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        if (f.tag < 1 || f.tag >= n) continue;
        int v[3] = {f.v0, f.v1, f.v2};
        for (int k = 0; k < 3; k++) addCovariance(C[f.tag], o->Vertices[v[k]].Stok, sum[f.tag]);
    }
    std::vector<float> mx((size_t)n * 3, -10000.0f), mn((size_t)n * 3, 10000.0f);
    for (int g = 1; g < n; g++) {
        CMatrix V;
        V.Id();
        if (count[g] > 0) {
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) C[g].m[i][j] /= 3.0f * count[g];
            V = JacobiResolve(C[g]);
        }
        boxes[g].type = 2;
        boxes[g].centre = sum[g];
        setAxes(&boxes[g], V);
    }
    for (int i = 0; i < o->nVertices; i++) {
        int g = vg[i];
        if (g < 1 || g >= n) continue;
        project(&boxes[g], sum[g], o->Vertices[i].Stok, &mx[(size_t)g * 3], &mn[(size_t)g * 3]);
    }
    for (int g = 1; g < n; g++) finishExtents(&boxes[g], &mx[(size_t)g * 3], &mn[(size_t)g * 3]);
    return boxes;
}

// The arrays change owner instead of being copied. s must be a separate object made with new, and
// neither it nor pointers into o's old arrays may be used afterwards.
void TakeOverGeometry(CObject3D* o, CObject3D* s)
{
    if (o->Vertices && o->nVertices > 0) delete[] o->Vertices;
    if (o->Faces && o->nFaces > 0) delete[] o->Faces;
    for (int k = 0; k < o->nKeys && k < 1024; k++) {
        delete[] o->Keys[k];
        o->Keys[k] = nullptr;
    }
    o->Vertices = s->Vertices;
    o->Faces = s->Faces;
    o->nVertices = s->nVertices;
    o->nFaces = s->nFaces;
    o->nKeys = s->nKeys;
    for (int k = 0; k < s->nKeys && k < 1024; k++) {
        o->Keys[k] = s->Keys[k];
        s->Keys[k] = nullptr;
    }
    // s lets go of the arrays before Free, so that Free finds nothing that o now owns.
    s->Vertices = nullptr;
    s->Faces = nullptr;
    s->nVertices = s->nFaces = s->nKeys = 0;
    s->Free();
    delete s;
    o->SetFaces();
    o->NeighboursValid = 0;
}

bool GroupCopyTake(CObject3D* o, int options, GroupCopy& c)
{
    c.work = c.rest = nullptr;
    int sel = 0;
    for (int i = 0; i < o->nFaces; i++) {
        CFace& f = o->Faces[i];
        // Any non-zero mark selects: both copies together always hold every face.
        f.tag = f.tag2 != 0 ? 1 : 0;
        // A broken face goes with the rest and returns unedited: of 10 faces with 4 selected and 1
        // of those broken, 3 are worked on and 7 are set aside.
        if ((options & GROUPCOPY_DROP_BROKEN) && f.tag && faceBroken(o, f)) f.tag = 0;
        if (f.tag) sel++;
    }
    if (options & GROUPCOPY_PARTIAL) {
        if (sel == 0)
            for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = 1;
        c.work = o->DuplicateSelected2(1);
        c.rest = o->DuplicateSelected2(0);
        if (!c.work || !c.rest) {
            // One of the two may have been made, so it is released here and the caller has nothing
            // to free.
            for (CObject3D* p : {c.work, c.rest})
                if (p) {
                    p->Free();
                    delete p;
                }
            c.work = c.rest = nullptr;
            return false;
        }
    } else if (sel > 0 && sel < o->nFaces) {
        // Only a proper part is split. With no or all faces selected the whole object is copied
        // and rest stays null, which GroupCopyMerge takes as nothing to join.
        c.work = o->DuplicateSelected2(1);
        c.rest = o->DuplicateSelected2(0);
    } else {
        c.work = o->Duplicate2();
    }
    if (!c.work) return false;
    for (int i = 0; i < c.work->nFaces; i++) c.work->Faces[i].tag = c.work->Faces[i].tag2 = 0;
    return true;
}

// Ends what GroupCopyTake began and runs once per successful take. When there was a rest, its
// faces come first in the result, so vertex and face indices kept from before no longer fit.
void GroupCopyMerge(CObject3D* o, GroupCopy& c, bool clear)
{
    CObject3D* keep = c.work;
    if (c.rest) {
        c.rest->Add(c.work);
        c.work->Free();
        delete c.work;
        keep = c.rest;
    }
    c.work = c.rest = nullptr;
    TakeOverGeometry(o, keep);
    if (clear) {
        for (int i = 0; i < o->nVertices; i++) o->Vertices[i].tag = o->Vertices[i].tag2 = 0;
        for (int i = 0; i < o->nFaces; i++) o->Faces[i].tag = o->Faces[i].tag2 = 0;
    }
    o->Modified = 1;
}
